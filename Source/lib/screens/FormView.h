#pragma once
// The form view ("Платформа.Представления.Форма"): a screen shown as a
// window of its own. Another view's control is placed on the form through
// "Представление" and marked as the form's content; the caption, the screen
// position, the size and the modal result are properties, and the form's
// events (shown, hidden, closed, close query, activated, keys, mouse) are
// connection points whose controllers replace the form's own handlers.
//
//   view->Set_PropValue("Представление", ObjectValue(content->Get_Control()));
//   view->Set_PropValue("ПозицияНаЭкране", Variant("ЦентрЭкрана"));

#include "platform/controls/ControlViews.h"

namespace vt {

// The mark of the control placed on a form through "Представление".
inline constexpr int kFormContentTag = 654987;

// The screen positions by name, in the order of TPosition.
inline constexpr const char* kFormPositionNames[] = {
    "Разработка",           "ПоУмолчанию",         "ПоУмолчаниюТолькоПозиция", "ПоУмолчаниюТолькоРазмер",
    "ЦентрЭкрана",          "ЦентрРабочегоСтола", "ПоЦентруГлавнойФормы",     "ПоЦентруФормыВладельца"};

class TFormView : public TControlCompositeView {
 public:
  using TControlCompositeView::TControlCompositeView;
  // The wrapped control as a form; the invalid-cast error when it is none.
  TCustomForm* Get_Obj();
  // The form's content control: its first direct child marked with
  // kFormContentTag; nil when there is none.
  TControl* FindFormControl();

  std::string MapPropertyName(const std::string& name) override;
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;
  // Installs a border layout on the form.
  void Init() override;
  // The 25 event names of a form view, in their order.
  static const std::vector<std::string>& FormEventNames();

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

}  // namespace vt
