#pragma once
// Tool buttons and status panels that a project section hands to the
// workplace's frame: the frame shows them in its own tool bar and status
// bar while the section is active, and a click on a button comes back to
// the list.
//
//   auto list = Make<TButtonList>();
//   list->SetImages(&images);
//   TButtonListItem& b = list->Add("btSave");
//   b.Caption = "Сохранить"; b.ImageIndex = 0; b.OnClick = [](TButtonListItem&) { ... };
//   manager->AddToolButtons(list);           // the frame calls Click(i)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/AutoVariant.h"
#include "platform/core/BaseObject.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

struct TButtonListItem {
  std::string Name, Caption, Hint;
  int ImageIndex = -1;
  bool Enabled = true;
  // Shown pressed (while the button's drop-down is open).
  bool Down = false;
  std::function<void(TButtonListItem&)> OnClick;
};

// What the frame reads of a button list.
struct IToolButtonList : virtual IInterface {
  virtual int ButtonCount() = 0;
  virtual std::string ButtonCaption(int index) = 0;
  virtual std::string ButtonHint(int index) = 0;
  virtual QIcon ButtonImage(int index) = 0;
  virtual bool ButtonEnabled(int index) = 0;
  virtual bool ButtonDown(int index) = 0;
  virtual void ClickButton(int index) = 0;
  // The object the buttons belong to (the section), as set by it.
  virtual Ptr<IInterface> Owner() = 0;
  // Told when the buttons change (the frame redraws its tool bar).
  virtual void SetOnChange(std::function<void()> onChange) = 0;
};

class TButtonList : public TBaseObject, public virtual IToolButtonList {
 public:
  TButtonList() = default;
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images) { images_ = images; }
  // A new button at the end.
  TButtonListItem& Add(const std::string& name);
  // The button of that name (nil: none).
  TButtonListItem* Find(const std::string& name);
  // Removes the button of that name; false when there is none.
  bool Remove(const std::string& name);
  // The owner is not counted: it outlives its list's use in the frame.
  void SetOwner(IInterface* owner) { owner_ = owner; }
  void SetDown(const std::string& name, bool down);
  void Changed();

  int ButtonCount() override { return static_cast<int>(items_.size()); }
  std::string ButtonCaption(int index) override { return at(index).Caption; }
  std::string ButtonHint(int index) override { return at(index).Hint; }
  QIcon ButtonImage(int index) override;
  bool ButtonEnabled(int index) override { return at(index).Enabled; }
  bool ButtonDown(int index) override { return at(index).Down; }
  void ClickButton(int index) override;
  Ptr<IInterface> Owner() override { return Ptr<IInterface>(owner_); }
  void SetOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }

 protected:
  void DoFinalize() override;

 private:
  TButtonListItem& at(int index);
  std::vector<std::unique_ptr<TButtonListItem>> items_;
  TImageList* images_ = nullptr;
  IInterface* owner_ = nullptr;
  std::function<void()> onChange_;
};

enum TStatusPanelAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TStatusPanelStyle : int { psText = 0, psOwnerDraw = 1 };
enum TStatusPanelBevel : int { pbNone = 0, pbLowered = 1, pbRaised = 2 };

struct TStatusBarPanel {
  std::string Text;
  int Width = 50;
  TStatusPanelAlignment Alignment = taLeftJustify;
  TStatusPanelBevel Bevel = pbLowered;
  TStatusPanelStyle Style = psText;
};

// The status panels of a section.
class TStatusBarWrapper {
 public:
  std::vector<TStatusBarPanel>& Panels() { return panels_; }
  TStatusBarPanel& AddPanel(const std::string& text, int width);
  // One five-element array per panel: text, width, alignment, bevel, style.
  AutoVariant StatusVariant() const;

 private:
  std::vector<TStatusBarPanel> panels_;
};

}  // namespace vt
