/*
 * Gives constraint parameters the child rows that go with their kind, such as a condition type,
 * date bounds or one flag per enumeration item. Initialisation takes the description under
 * "Параметр" and makes the children through CreateChildParam, passing over those that come back as
 * nil. The date interval also acts later: its controller is connected to the condition child, and
 * a new choice there comes back into the same Perform with "ТипВызова" 1, which adds or removes
 * the second date.
 */
#include "lib/params/ConstraintParamInit.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Inspector.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// An item reads caption=code, so "Равно==" is the caption "Равно" with the code "=", and "Больше
// или равно=>=" below has the code ">=".
const char* const kStringConditions = "\"Содержит строку=containing\",\"Начинается с=starting\",\"Равно==\"";
const char* const kFloatConditions =
    "\"Равно==\",\"Больше=>\",\"Меньше=<\",\"Больше или равно=>=\",\"Меньше или равно=<=\",\"Не равно=<>\"";
const char* const kDateConditions =
    "\"Равна==\",\"Не позднее=<=\",\"Ранее=<\",\"Не ранее=>=\",\"Позднее=>\",\"Интервал=between\"";
const char* const kDateTypes = "\"Не ограничивать=0\",\"Дата принятия=4\"";

Ptr<IParamDescription> paramOf(IParamValues* params, const char* name = "Параметр") {
  return ItfCast<IParamDescription>(params->Get_Value(name), "IParamDescription");
}

void connect(IParamDescription* param, const char* event, const Ptr<IController>& c) {
  if (auto e = Query<IConnectionPoints>(Ptr<IInterface>(param))) e->ConnectController(event, c);
}

void setPickList(IParamDescription* p, const std::string& list) {
  // Setting a pick list appends to it: clear it first.
  p->Set_PickList("");
  p->Set_PickList(list);
}

// The condition-type child "X.Ограничение"; nil when it existed.
Ptr<IParamDescription> conditionChild(IParamDescription* parent, const char* list, const char* initial) {
  // On a repeated initialisation no child comes back, so the condition the user has chosen since
  // is not reset to the initial one.
  Ptr<IParamDescription> child = parent->CreateChildParam(parent->Get_Name() + ".Ограничение");
  if (!child) return nullptr;
  child->Set_DisplayName("Тип ограничения");
  child->Set_Level(parent->Get_Level() + 1);
  child->Set_ReadOnly(true);
  child->Set_PropertyValue("ЭтоСписок", Variant(true));
  setPickList(child.get(), list);
  // The value is a code from the list, not a caption, and it is stored before the pick-list
  // controllers are connected, so neither acts on this first assignment.
  child->Set_Value(Variant(std::string(initial)));
  ConnectPickListControllers(child.get());
  return child;
}

}  // namespace

void ConnectPickListControllers(IParamDescription* param) {
  connect(param, "ПолучитьЗначение", Make<TGetValueParamPickListController>());
  connect(param, "УстановитьЗначение", Make<TSetValueParamPickListController>());
}

// ---- String and numeric parameters -------------------------------------------------------

void TInitParamStringController::SetPropertiesParam(IParamDescription* parent, IParamDescription*) {
  conditionChild(parent, kStringConditions, "containing");
}

void TInitParamStringController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitParamStringController", params, {"Параметр"});
  SetPropertiesParam(paramOf(params).get(), nullptr);
}

void TInitParamFloatController::SetPropertiesParam(IParamDescription* parent, IParamDescription*) {
  conditionChild(parent, kFloatConditions, "=");
}

void TInitParamFloatController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitParamFloatController", params, {"Параметр"});
  SetPropertiesParam(paramOf(params).get(), nullptr);
}

// ---- Date parameters -------------------------------------------------------------------

void TInitParamDateRangeController::Perform(IParamValues* params) {
  // One controller serves two calls: "ТипВызова" 1, the constant in the connection made below,
  // marks a new choice of the condition; when that value is absent, clear or different, the
  // parameter is initialised.
  if (params->CheckValue("ТипВызова") && !params->Get_Value("ТипВызова").IsClear() &&
      params->AsInteger("ТипВызова") == 1)
    return OnSelectingConditionType(params);
  CheckRequiredParams("TInitParamDateRangeController", params, {"Параметр"});
  Ptr<IParamDescription> date = paramOf(params);
  Ptr<IParamDescription> child = conditionChild(date.get(), kDateConditions, "=");
  if (!child) return;
  // A new choice of the condition type adds or takes away the second date.
  // The date parameter is reached as the child's owner, so that the
  // connection does not hold the parameter that holds it.
  Ptr<IController> self;
  if (!ObjectFactory().ClassSupported(kInitParamDateRangeControllerName) ||
      !ObjectFactory().CreateObjectGetItf<IController>(kInitParamDateRangeControllerName, self))
    self = Make<TInitParamDateRangeController>();
  // The string fills the parameters of the later call: "Параметр", "Текст" and "Объект" are passed
  // on from the event and "ТипВызова" is set to 1. "Владелец" is not among them, so
  // OnSelectingConditionType asks the child for its owner.
  auto caller = Make<TStdControllerCaller>(
      nullptr, self, "Параметр<Параметры:Параметр,Текст<Параметры:Текст,Объект<Параметры:Объект,ТипВызова<Константа:1");
  // Connected after the pick-list controllers of conditionChild: OnSelectingConditionType compares
  // with the code "between", so the caption must already have been turned into its code when the
  // value is read.
  connect(child.get(), "УстановитьЗначение", Ptr<IController>(caller));
}

void TInitParamDateRangeController::OnSelectingConditionType(IParamValues* params) {
  Ptr<IParamDescription> condition = paramOf(params);
  Ptr<IParamDescription> date =
      ParamPresent(params, "Владелец") ? paramOf(params, "Владелец") : condition->GetOwnerParam();
  if (!date) return;
  const Variant v = condition->Get_Value();
  const std::string value = v.IsClear() ? std::string() : v.AsString();
  const std::string name = date->Get_Name() + ".dateTo";
  Ptr<IStringKeyMap> children = date->Get_ChildParams();
  Ptr<IParamDescription> second =
      children && children->ContainsKey(name) ? children->Get(name).AsItf<IParamDescription>() : nullptr;
  // Choosing "between" again keeps the second date as it is; any other condition, an empty one
  // included, removes it.
  if (value == "between" && !second) {
    Ptr<IParamDescription> made;
    if (!ObjectFactory().ClassSupported(kDateDescriptionName) ||
        !ObjectFactory().CreateObjectGetItf<IParamDescription>(kDateDescriptionName, made))
      return;
    made->Set_Level(condition->Get_Level());
    made->Set_Name(name);
    made->Set_DisplayName("и не позднее");
    made->Set_ActiveParam(true);
    int index = 0;
    if (ParamPresent(params, "Объект"))
      if (TProperty* row = ObjectOf<TProperty>(params->Get_Value("Объект"))) index = row->Index();
    // With the inspector row at index 5 the position is 4; without a row it is -1.
    made->Set_Position(index - 1);
    made->Init(nullptr);
    date->AddChildParam(made);
  } else if (value != "between" && second) {
    date->DeleteChildParam(second);
  }
}

void TInitParamAcceptDateController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitParamAcceptDateController", params, {"Параметр"});
  Ptr<IParamDescription> parent = paramOf(params);
  const int level = parent->Get_Level() + 1;
  // These names carry no parent prefix, unlike "X.Ограничение", so the children are found by the
  // bare name. A child that exists is skipped alone; the other one is still made.
  for (const auto& [name, caption] : {std::pair{"КонечнаяДата", "По"}, std::pair{"НачальнаяДата", "С"}}) {
    Ptr<IParamDescription> c = parent->CreateChildParam(name);
    if (!c) continue;
    c->Set_DisplayName(caption);
    c->Set_Level(level);
    c->Set_ValueType(4);
    c->Set_PropertyValue("ЭтоСписок", Variant(true));
    c->Set_Mask("99/99/9999");
  }
  Ptr<IParamDescription> types = parent->CreateChildParam("Даты");
  if (!types) return;
  types->Set_DisplayName("Тип даты");
  types->Set_Level(level);
  types->Set_ReadOnly(true);
  types->Set_ValueType(1);
  // 0 is "Не ограничивать" in kDateTypes; a pick list of the parent's own replaces those items,
  // but the value starts at 0 there as well.
  types->Set_Value(Variant(0));
  types->Set_PropertyValue("ЭтоСписок", Variant(true));
  const std::string own = parent->Get_PickList();
  setPickList(types.get(), own.empty() ? std::string(kDateTypes) : own);
  ConnectPickListControllers(types.get());
}

// ---- Enumerations and layers -----------------------------------------------------------------

void TInitParamEnumController::SetPropertiesParam(IParamDescription* parent, IParamDescription* child,
                                                  const std::string& caption, const std::string& value) {
  child->Set_DisplayName(caption);
  child->Set_Level(parent->Get_Level() + 1);
  child->Set_ReadOnly(true);
  child->Set_ValueType(5);
  child->Set_Value(Variant(Variant(value).AsInt()));
  // The flag text controller, when its unit has registered it.
  Ptr<IController> flagText;
  if (ObjectFactory().ClassSupported(kGetValueFlagParamControllerName) &&
      ObjectFactory().CreateObjectGetItf<IController>(kGetValueFlagParamControllerName, flagText))
    connect(child, "ПолучитьЗначение", flagText);
}

void TInitParamEnumController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitParamEnumController", params, {"Параметр"});
  Ptr<IParamDescription> parent = paramOf(params);
  // For a parameter X the list "Открыт=1,Закрыт=2," gives the children X.Открыт with 1 and
  // X.Закрыт with 2. A caption that occurs twice gives one child, which keeps the first value.
  for (const std::string& item : CommaTextToStrings(parent->Get_PickList())) {
    // The comma that ends a pick list built from an enumeration gives no
    // item.
    if (item.empty()) continue;
    const auto eq = item.find('=');
    const std::string caption = eq == std::string::npos ? item : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    Ptr<IParamDescription> child = parent->CreateChildParam(parent->Get_Name() + "." + caption);
    if (child) SetPropertiesParam(parent.get(), child.get(), caption, value);
  }
}

void TInitParamLayerController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitParamLayerController", params, {"Параметр"});
  // Only the mark is set here; no child is made.
  paramOf(params)->Set_Expandable(true);
}

}  // namespace vt
