#pragma once
// Tree views: the block tree ("Платформа.Представления.ДеревоБлоков") and
// the standard tree ("Платформа.Представления.Дерево"), with the delegates
// of their own events. Nodes travel as the integer value of their
// reference; "Объект" is always the tree control.

#include <functional>
#include <vector>

#include "platform/controls/ControlViews.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TBlockTree;

// Casts the view's control; the invalid-cast error when it is of another
// class.
template <class C>
C* ViewControlAs(TControlView* view, const char* viewClass) {
  auto* c = dynamic_cast<C*>(view->Get_Control());
  if (!c) throw EBaseException(viewClass, "Get_Obj", "Invalid class typecast");
  return c;
}

// The delegate of the standard tree's own events: the action is allowed
// only when no controller refused it ("РазрешитьДействие"), and "Текст"
// carries the text the last controller wrote. Each controller gets a copy
// of the bag as gathered so far.
class TStdTreeViewEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
  void Perform(IParamValues* params) override;
};

// The block tree's click on a block: "Объект", "Блок", "ИмяБлока".
class TBlockClickEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

// Base of the views that hook events of their own on the control: the
// hooks come off with the view.
class TOwnEventsView : public TControlView {
 public:
  using TControlView::TControlView;
  ~TOwnEventsView() override;

 protected:
  void DoFinalize() override;
  // Keeps the undo of a hook.
  void AddUnhook(std::function<void()> undo) { unhooks_.push_back(std::move(undo)); }
  // A property number for the view's own names (after the frame's).
  static int OwnPropId(int index) { return 2000 + index; }

 private:
  void unhookAll();
  std::vector<std::function<void()>> unhooks_;
};

class TBlockTreeView : public TOwnEventsView {
 public:
  using TOwnEventsView::TOwnEventsView;
  TBlockTree* Get_Obj();
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

 private:
  int blockHeight_ = 0;
};

class TStdTreeView : public TOwnEventsView {
 public:
  using TOwnEventsView::TOwnEventsView;
  TTreeView* Get_Obj();
  std::vector<std::string> EventNames() override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

}  // namespace vt
