#pragma once
// The split panel: the bar between two neighbouring controls. Dragging it
// shares the space between them (a rubber band shows where the bar goes;
// the pointer is held where both keep their minimum sizes). Its split
// button collapses one neighbour and restores it on the next click,
// optionally animated: the steps run on the UI loop from a timer, each step
// as many pixels as one step took milliseconds on average (the clock can be
// replaced). The split pane holds two components with a split panel
// between them.

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "platform/controls/StdCtrls.h"

class QRubberBand;
class QTimer;

namespace vt {

enum TSplitType : int { stVertical = 0, stHorizontal = 1 };
enum TSplitButtonType : int { sbtTop = 0, sbtLeft = 1, sbtBottom = 2, sbtRight = 3 };
enum TTextOrientation : int { toBefore = 0, toAfter = 1, toUnder = 2, toAbove = 3, toHigher = 4, toLower = 5 };

class TSplitPanel;

// Colours of the split button (class-library colour values).
struct TSplitButtonColors {
  int Border = 0x808080;       // gray
  int DownState = 0xFF0000;    // blue: pressed
  int NormalState = 0xC0C0C0;  // silver
  int UpState = 0x808000;      // teal: hovered
};

// The triangle on the bar.
class TSplitButton {
 public:
  explicit TSplitButton(TSplitPanel* panel);

  // Button states.
  enum State : int { bsPressed = 0, bsNormal = 1, bsHovered = 2 };

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  TSplitButtonType Vector() const { return vector_; }
  // Ignored when equal or when the direction does not suit the panel's
  // split type.
  void SetVector(TSplitButtonType v);
  bool Centered() const { return centered_; }
  void SetCentered(bool v);
  bool StoreControlSize() const { return storeSize_; }
  void SetStoreControlSize(bool v);
  bool FixedSize() const { return fixedSize_; }
  void SetFixedSize(bool v);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Index 0 Left, 1 Top, 2 Width, 3 Height; sizes are kept while FixedSize.
  void SetConstraint(int index, int value);
  void SetLeft(int v) { SetConstraint(0, v); }
  void SetTop(int v) { SetConstraint(1, v); }
  void SetWidth(int v) { SetConstraint(2, v); }
  void SetHeight(int v) { SetConstraint(3, v); }
  const TSplitButtonColors& Colors() const { return colors_; }
  void SetColors(const TSplitButtonColors& c);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  TTextOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTextOrientation o);

  State ButtonState() const { return state_; }
  // The distance kept for the next restore; -1 when none.
  int StoredDistance() const { return stored_; }

  // Centres the button along the bar (a position below 0 stands at 0).
  void Center();
  // Hit test (edges included); sets the panel's cursor.
  bool CheckMouseOver(int x, int y);
  // Each answers whether the point lies over the button. MouseUp over a
  // pressed button collapses or restores.
  bool MouseDown(TMouseButton button, unsigned shift, int x, int y);
  bool MouseMove(unsigned shift, int x, int y);
  bool MouseUp(TMouseButton button, unsigned shift, int x, int y);

 private:
  friend class TSplitPanel;
  void setState(State s);
  void applyFixedSize();
  void refresh();
  TSplitPanel* panel_;
  bool visible_ = false;
  TSplitButtonType vector_ = sbtTop;
  bool centered_ = true;
  bool storeSize_ = true;
  bool fixedSize_ = true;
  int left_ = 0, top_ = 0, width_ = 18, height_ = 7;
  TSplitButtonColors colors_;
  std::string caption_;
  TTextOrientation orientation_ = toAfter;
  State state_ = bsNormal;
  int stored_ = -1;
};

// The bar. Its own mouse handling runs from the widget's events; the
// methods below may be called directly.
class TSplitPanel : public TPanel {
 public:
  TSplitPanel();
  ~TSplitPanel() override;
  const char* ClassName() const override { return "TSplitPanel"; }

  bool FixedSize() const { return fixedSize_; }
  void SetFixedSize(bool v) { fixedSize_ = v; }
  TSplitType SplitType() const { return splitType_; }
  void SetSplitType(TSplitType t);
  int MinLeftConrolSize() const { return minLeft_; }
  void SetMinLeftConrolSize(int v) { minLeft_ = v; }
  int MinRightConrolSize() const { return minRight_; }
  void SetMinRightConrolSize(int v) { minRight_ = v; }
  TControl* LeftControl() const;
  void SetLeftControl(TControl* c);
  TControl* RightControl() const;
  void SetRightControl(TControl* c);
  bool SlowResize() const { return slowResize_; }
  void SetSlowResize(bool v) { slowResize_ = v; }
  TSplitButton* SplitButton() const { return button_.get(); }
  // Fired after a drag has moved the bar.
  TNotifyEvent OnNewPosition;

  // Mouse handling (panel coordinates).
  void MouseDown(TMouseButton button, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(TMouseButton button, unsigned shift, int x, int y);
  // The application lost the focus during a drag.
  void ApplicationDeactivated();
  bool Dragging() const { return dragging_; }
  // Where the pointer is held during a drag (screen coordinates) and the
  // outline drawn (screen coordinates); empty when no drag runs.
  QRect ClipRect() const { return clip_; }
  QRect Outline() const { return outline_; }

  // The clock of the animation in whole milliseconds (replaceable).
  std::function<long long()> Clock;
  bool AnimationRunning() const { return static_cast<bool>(anim_); }
  // Runs one step of the running animation; answers its pixels (0 when no
  // animation runs). The timer calls it on the UI loop.
  int AnimationStep();
  // Runs the remaining steps at once.
  void FinishAnimation();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class TSplitButton;
  struct Animation {
    int total = 0, done = 0, step = 0, count = 1;
    long long timeSum = 0;
    TSplitButtonType vector = sbtTop;
  };
  // Collapse or restore by the vector (the button's click).
  void Collapse(TSplitButtonType vector);
  void StartAnimation(int distance, TSplitButtonType vector);
  void EndResize(int distance);
  void ResizeStep(TSplitButtonType vector, int d);
  void MoveBy(int d);
  void ReleaseClipCursor();
  void eraseOutline();
  void drawOutline();
  TWinControl* alignParent() const;

  bool fixedSize_ = true;
  TSplitType splitType_ = stHorizontal;
  int minLeft_ = 0, minRight_ = 0;
  QPointer<QWidget> left_, right_;
  bool slowResize_ = true;
  std::unique_ptr<TSplitButton> button_;
  bool dragging_ = false;
  int startX_ = 0, startY_ = 0;
  QRect clip_, outline_;
  QPointer<QRubberBand> band_;
  QMetaObject::Connection deactivation_;
  std::unique_ptr<Animation> anim_;
  QTimer* timer_ = nullptr;
  bool parentAlignDisabled_ = false;
};

// The pane of two components with a split panel between them.
class TSplitPane : public TPanel {
 public:
  static constexpr int VERTICAL_SPLIT = 0;
  static constexpr int HORIZONTAL_SPLIT = 1;

  TSplitPane();
  // Orientation and both components; the right (lower) one fills.
  TSplitPane(int orientation, TControl* left, TControl* right);
  const char* ClassName() const override { return "TSplitPane"; }

  TSplitPanel* SplitPanel() const { return panel_; }
  TControl* LeftComponent() const;
  TControl* RightComponent() const;
  void setLeftComponent(TControl* c);
  void setRightComponent(TControl* c);
  int Orientation() const { return orientation_; }
  void SetOrientation(int v);
  int ClientComponent() const { return client_; }
  void setClientComponent(int v) { client_ = v; }
  bool ShowButton() const { return showButton_; }
  void SetShowButton(bool v) { showButton_ = v; }
  // Docks the components and the bar by orientation and client component.
  void UpdateUI();

 private:
  TSplitPanel* panel_ = nullptr;
  QPointer<QWidget> left_, right_;
  int orientation_ = VERTICAL_SPLIT;
  int client_ = 0;
  bool showButton_ = false;
};

}  // namespace vt
