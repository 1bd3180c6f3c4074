/*
 * Passes what happens on a row to its parameter and brings the parameter's answer back. The
 * controllers take the parameter from the caller's bag, fire one of its events and fall back on
 * the parameter's own fields where no handler has answered. Question and answer travel in a second
 * bag made by fire, so what a handler leaves there reaches the caller or the row only where a
 * controller copies it. The layer button at the end fires nothing: it asks the layer handbook
 * itself and answers with the chosen name.
 */
#include "lib/params/ConstraintParamValues.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Inspector.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "platform/itf/EventedObject.h"

namespace vt {

namespace {

// A cleared value becomes the empty text, so the callers can store or show a missing answer
// without testing for it first.
std::string valueTextConstraintParamValues(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

Ptr<IParamDescription> paramOfConstraintParamValues(IParamValues* params) {
  return ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
}

// Fires the event on the parameter with a new bag and hands the bag back.
Ptr<IParamValues> fire(const Ptr<IParamDescription>& param, const char* event,
                       std::initializer_list<std::pair<std::string, Variant>> entries) {
  // A parameter without events returns the bag with just the entries given here, which the callers
  // read as "no handler answered".
  Ptr<IParamValues> bag = NewParams(entries);
  if (auto e = Query<IEventedObject>(param)) e->FireEvent(event, bag.get());
  return bag;
}

Variant paramValue(const Ptr<IParamDescription>& p) { return Variant(Ptr<IInterface>(p)); }

}  // namespace

void TGetValueParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetValueParamController", params, {"Объект", "Параметр"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  // The stored value goes in first as the default; a "Текст" answered by a handler then replaces
  // it.
  params->SetAsString("Текст", valueTextConstraintParamValues(param->Get_Value()));
  Ptr<IParamValues> bag = fire(param, "ПолучитьЗначение", {{"Параметр", paramValue(param)}});
  if (bag->CheckValue("Текст")) params->Set_Value("Текст", bag->Get_Value("Текст"));
}

void TSetValueParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueParamController", params, {"Объект", "Текст", "Параметр"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  const Variant text = params->Get_Value("Текст");
  const Variant row = params->Get_Value("Объект");
  Ptr<IParamValues> bag =
      fire(param, "УстановитьЗначение", {{"Параметр", paramValue(param)}, {"Текст", text}, {"Объект", row}});
  // An answer counts as done only when it is there, not cleared and true. The clear test stands
  // before AsBool, so a cleared answer is never converted.
  const bool handled = bag->CheckValue("Результат") && !bag->Get_Value("Результат").IsClear() &&
                       bag->Get_Value("Результат").AsBool();
  // The value is kept as text whatever kind came in, and a cleared one is stored as the empty
  // text.
  if (!handled) param->Set_Value(Variant(valueTextConstraintParamValues(text)));
  // An expanded row rebuilds its children for the new value.
  if (TProperty* r = ObjectOf<TProperty>(row))
    if (!r->Collapsed && r->OnCollapse) r->OnCollapse(r, 2);
}

void TEditButtonClickParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TEditButtonClickParamController", params, {"Параметр", "Объект"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  const Variant row = params->Get_Value("Объект");
  Ptr<IParamValues> bag = fire(param, "ВызватьСправочник", {{"Параметр", paramValue(param)}, {"Объект", row}});
  // Without an answer the row keeps its value. An answered value is set on the row here, not on
  // the parameter.
  if (!bag->CheckValue("Значение")) return;
  if (TProperty* r = ObjectOf<TProperty>(row)) r->SetValue(valueTextConstraintParamValues(bag->Get_Value("Значение")));
}

void TDropDownListParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TDropDownListParamController", params, {"Параметр", "Список"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  TPickList* list = ObjectOf<TPickList>(params->Get_Value("Список"));
  if (!list) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс TStrings");
  // Emptied before the event, so the items of an earlier opening do not stay in front of the new
  // ones.
  list->Items.clear();
  Ptr<IParamValues> bag = fire(param, "РаскрытьСписок", {{"Параметр", paramValue(param)}});
  if (bag->CheckValue("СписокЗначений")) {
    // A handler's items are shown whole; the part after "=" is cut off only for the parameter's
    // own pick list below.
    list->Items = CommaTextToStrings(valueTextConstraintParamValues(bag->Get_Value("СписокЗначений")));
    return;
  }
  // Each item is cut at its first "=": the pick list "Лес=1,Поле=2" shows "Лес" and "Поле", and an
  // item without "=" is shown as it is.
  for (const std::string& item : CommaTextToStrings(param->Get_PickList())) {
    const auto eq = item.find('=');
    list->Items.push_back(eq == std::string::npos ? item : item.substr(0, eq));
  }
}

void TGetCheckStateParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetCheckStateParamController", params, {"Объект", "Параметр", "Состояние"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  Ptr<IParamValues> bag = fire(param, "ПолучитьСостояниеЧек", {{"Параметр", paramValue(param)}});
  // A handler's state is passed on as text, the parameter's own as an integer.
  if (bag->CheckValue("Состояние"))
    params->SetAsString("Состояние", valueTextConstraintParamValues(bag->Get_Value("Состояние")));
  else
    params->SetAsInteger("Состояние", param->Get_CheckState());
}

void TSetCheckStateParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetCheckStateParamController", params, {"Состояние", "Параметр"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  // Stored before the event, so a handler that reads the parameter already sees the new state.
  // Unlike the setting of a value, no answer of the handler is looked at.
  param->Set_CheckState(params->AsInteger("Состояние"));
  fire(param, "УстановитьСостояниеЧек",
       {{"Параметр", paramValue(param)}, {"Состояние", params->Get_Value("Состояние")},
        {"Объект", params->Get_Value("Объект")}});
}

std::string TEditButtonClickLayerParamController::EditButtonClickProc(IParamDescription* param) {
  int layerId = 0;
  std::string name;
  // Nothing chosen gives the empty name and leaves the pick list as it was.
  if (!ChooseLayerInHandbook(GetProjectItf().get(), IsKelv(), layerId, name)) return "";
  const std::string id = std::to_string(layerId);
  // The item "NAME=ID", in double quotes, once.
  std::string quoted;
  // Inner quotes are doubled: the layer Лес with the id 12 gives "Лес=12", and А"Б gives
  // "А""Б=12". The outer quotes keep a comma in a name from splitting the item.
  for (char ch : name + "=" + id) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  quoted = "\"" + quoted + "\"";
  // The search includes the outer quotes, so "Лес=1" is not taken for present when the list holds
  // "Лес=12".
  const std::string list = param->Get_PickList();
  // Setting a pick list appends to it.
  if (list.find(quoted) == std::string::npos) param->Set_PickList(quoted);
  return name;
}

void TEditButtonClickLayerParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TEditButtonClickLayerParamController", params, {"Параметр"});
  Ptr<IParamDescription> param = paramOfConstraintParamValues(params);
  // "Значение" is the entry TEditButtonClickParamController looks for in its bag. It is written
  // also when no layer was chosen, then as the empty text.
  params->SetAsString("Значение", EditButtonClickProc(param.get()));
}

}  // namespace vt
