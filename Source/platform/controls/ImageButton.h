#pragma once
// A windowless push button painted from image lists: the normal pictures,
// the hot ones (mouse over a flat button) and the disabled ones, each with
// its own index. It can be flat with hot tracking, transparent, and latched
// down in a group of which one button at a time is down; the caption sits
// beside the picture in one of four layouts.
//
//   auto* b = NewControl<TImageButton>(panel, "btnAll");
//   b->SetImages(&images); b->SetImageIndex(4);
//   b->SetMargin(10); b->SetSpacing(0); b->SetCaption("Выделить все");
//
// An image list that goes away is dropped by the button (the property reads
// nil). A missing hot or disabled list falls back to Images, an index below
// 0 to ImageIndex; an index outside the list draws no picture.
//
// The caption's accelerator ("&Выделить все": Alt+В) clicks the button
// while it is enabled, shown and its parent is showing. A linked action
// gives the button its caption, hint, state and, where the button has none,
// its picture index; a click without an OnClick handler runs the action.

#include <memory>
#include <string>

#include <QRect>
#include <QWidget>

#include "platform/controls/Action.h"
#include "platform/controls/StdCtrls.h"

class QShortcut;

namespace vt {

class TImageList;

enum TButtonLayout : int { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

class TImageButton : public TControlT<QWidget, TGraphicControl>, public IActionLink {
  VT_CONTROL_CLASS(TImageButton)
 public:
  // Up, disabled, pressed while the mouse is held, latched down.
  enum TState : int { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };
  // Where the picture and the caption go inside a client rectangle.
  struct TPlacement {
    QRect Picture;  // empty without picture
    QRect Caption;  // empty without caption
  };

  TImageButton();
  ~TImageButton() override;

  void SetCaption(const std::string& text) override;
  // The character after the caption's single "&" (empty without one).
  std::string Accelerator() const;
  // A dialog character typed in the button's window: the accelerator
  // (letters compared ignoring case) of an enabled, visible button whose
  // parent is showing clicks it and answers true (handled); any other
  // character is passed on (false).
  bool DialogChar(const std::string& character);

  // The linked action (nil: none, or once the action is gone).
  TAction* Action() const;
  void SetAction(TAction* action);
  // The action's properties taken over: caption, hint, enabled, visible;
  // when the action's list holds its image index and the button's
  // ImageIndex is below 0, that index becomes ImageIndex, and HotImageIndex
  // and DisabledImageIndex where they are below 0.
  void ActionChange(TAction* action, bool checkDefaults) override;
  // OnClick, or without one the linked action.
  void Click() override;

  TImageList* Images() const;
  TImageList* HotImages() const;
  TImageList* DisabledImages() const;
  void SetImages(TImageList* list);
  void SetHotImages(TImageList* list);
  void SetDisabledImages(TImageList* list);
  int ImageIndex() const { return imageIndex_; }
  int HotImageIndex() const { return hotImageIndex_; }
  int DisabledImageIndex() const { return disabledImageIndex_; }
  void SetImageIndex(int v);
  void SetHotImageIndex(int v);
  void SetDisabledImageIndex(int v);

  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  // Down only in a group; a down button of a group that does not allow all
  // up stays down. Going down releases the other down button of the group.
  void SetDown(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  // -1: automatic. Values below -1 are refused.
  int Margin() const { return margin_; }
  void SetMargin(int v);
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool RightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(bool v);

  TState State() const { return state_; }
  bool MouseInControl() const { return mouseInControl_; }
  bool Tracking() const { return tracking_; }

  // The mouse as the class library reports it (the Qt events come here).
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  void MouseEnter();
  void MouseLeave();
  void DblClick();

  // The client rectangle the picture and caption are placed in (after the
  // frame) and the placement the next paint uses.
  QRect ContentRect() const;
  TPlacement CalcButtonLayout(const QRect& client, int offset) const;
  // The placement for the current state.
  TPlacement Placement() const;
  // Whether the next paint draws the picture greyed (disabled without a
  // disabled list or index).
  bool DrawsGreyed() const;

  // Another button of the parent latched down in the group.
  void ButtonPressed(int group, TImageButton* sender);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct TListRef {
    TImageList* List = nullptr;
    std::weak_ptr<void> Life;
    TImageList* Get() const { return List && !Life.expired() ? List : nullptr; }
  };
  void repaint();
  void syncState();
  void updateExclusive();
  void updateHot();
  // The list and index the picture comes from in the current state.
  std::pair<TImageList*, int> picture() const;

  void updateShortcut();
  TListRef images_, hotImages_, disabledImages_;
  TAction* action_ = nullptr;
  std::weak_ptr<void> actionLife_;
  QShortcut* shortcut_ = nullptr;
  int imageIndex_ = -1, hotImageIndex_ = -1, disabledImageIndex_ = -1;
  bool allowAllUp_ = false;
  int groupIndex_ = 0;
  bool down_ = false;
  bool flat_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  bool transparent_ = true;
  bool rightToLeft_ = false;
  TState state_ = bsUp;
  bool mouseInControl_ = false;
  bool tracking_ = false;
};

}  // namespace vt
