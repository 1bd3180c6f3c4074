/*
 * Fills the destination parameters of an assignment event from its source parameters, mainly the
 * date, state and user filters. Each controller reacts only to certain numbers of the assign
 * variant and otherwise leaves the destination untouched. Two controllers instead work on a
 * parameter bag and relax the state filter, one for listed handbook fields and one for
 * calculation. RegisterAssignParamsControllers must run before any of them can be found by name.
 */
#include "lib/behaviour/AssignParamsControllers.h"

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/behaviour/StandardConditions.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Copies the value of the name, in any state, when the source has it.
void copyValue(IAssignParamsEvent& e, const char* name) {
  // A name the source lacks is skipped, so a value already in the destination survives.
  Ptr<IVariables> s = e.Get_SourceParams();
  Ptr<IVariables> t = e.Get_DestParams();
  if (s && t && s->Has(name)) t->SetValue(name, s->Value(name));
}

std::string textOf(const Variant& v) {
  // Clear values, interfaces and arrays have no usable text and give an empty string, so AsString
  // is never asked of them.
  if (v.IsClear() || v.IsInterface() || v.IsArray()) return "";
  return v.AsString();
}

bool valueIs(IVariables* vars, const char* name, int expected) {
  if (!CheckParam(vars, name)) return false;
  std::int64_t v = 0;
  // The comparison goes through text, so the number 1 and the string " 1 " both match 1. Text that
  // does not parse as an integer matches nothing.
  return TryTextToInt64(Trim(textOf(vars->Value(name))), v) && v == expected;
}

}  // namespace

void TDateAssignParamsController::AssignParams(IAssignParamsEvent* e) {
  if (!e || e->Get_AssignVariant() != 1) return;
  for (const char* name : {kDateKindParam, kStartDateParam, kEndDateParam}) copyValue(*e, name);
}

void TStateAssignParamsController::AssignParams(IAssignParamsEvent* e) {
  if (!e) return;
  Ptr<IVariables> s = e->Get_SourceParams();
  Ptr<IVariables> t = e->Get_DestParams();
  if (!s || !t) return;
  const int v = e->Get_AssignVariant();
  // A date kind in the source suppresses the state filter altogether. Otherwise the state starts
  // at 1 and is raised to 2 when the source asks for not accepted records, and only then is that
  // flag passed on.
  if (v == 1 && !CheckParam(s.get(), kDateKindParam)) {
    t->SetValue(kStateParam, Variant(1));
    if (valueIs(s.get(), kShowNotAcceptedParam, 1)) {
      t->SetValue(kStateParam, Variant(2));
      t->SetValue(kShowNotAcceptedParam, Variant(1));
    }
  }
  if (v == 3) {
    constexpr const char* kNoStateFilterAll = "$Filter.ОтключитьФильтрациюСправочниковПоСостоянию";
    constexpr const char* kNoStateFilter = "$Filter.ОтключитьФильтрациюСправочникаПоСостоянию";
    constexpr const char* kNoDateFilter = "$Filter.ОтключитьФильтрациюСправочникаПоДатам";
    // Only an asterisk counts here. It is turned into the value 1 under both names, the general
    // one and the one for a single handbook.
    if (CheckParam(s.get(), kNoStateFilterAll) && Trim(textOf(s->Value(kNoStateFilterAll))) == "*") {
      t->SetValue(kNoStateFilterAll, Variant(1));
      t->SetValue(kNoStateFilter, Variant(1));
    }
    // The source's own value is not looked at beyond CheckParam: the destination receives 1, not a
    // copy.
    if (CheckParam(s.get(), kNoDateFilter)) t->SetValue(kNoDateFilter, Variant(1));
  }
  // These variants set the state to 1 without consulting the source, overwriting what the
  // destination held.
  if (v == 2 || v == 4) t->SetValue(kStateParam, Variant(1));
}

void TRejectDocAssignParamsController::AssignParams(IAssignParamsEvent* e) {
  if (e && e->Get_AssignVariant() == 1) copyValue(*e, kSelectRejectedParam);
}

void TTaskFacialAccClsAssignParamsController::AssignParams(IAssignParamsEvent* e) {
  if (!e) return;
  const int v = e->Get_AssignVariant();
  if (v < 1 || v > 4) return;
  Ptr<IVariables> s = e->Get_SourceParams();
  Ptr<IVariables> t = e->Get_DestParams();
  // The value changes its name on the way, which is why copyValue does not serve here.
  if (t && CheckParam(s.get(), "ЛицевойСчетЗадачи")) t->SetValue("$Layer.FacialAccCls", s->Value("ЛицевойСчетЗадачи"));
}

void TUserAssignParamsController::AssignParams(IAssignParamsEvent* e) {
  if (!e || e->Get_AssignVariant() != 1) return;
  copyValue(*e, "$Layer.OwnerUser");
  copyValue(*e, "$Layer.ExecuterUser");
}

void TStatesAssignParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TStatesAssignParamsController", params, {kAssignParamsEventParam});
  Ptr<IAssignParamsEvent> e = params->AsItf<IAssignParamsEvent>(kAssignParamsEventParam);
  if (!e) return;
  const int v = e->Get_AssignVariant();
  if (v == 1 || v == 4) copyValue(*e, kStateCodesParam);
}

void TAllowNotAcceptedStateForHandbook::Perform(IParamValues* params) {
  // A missing bag or event ends the call quietly, unlike in the controllers that check their
  // required parameters.
  if (!params) return;
  // The bag of the event that called the description's controller; a
  // controller run on the event's own bag finds its entries there.
  Ptr<IParamValues> eventBag = params->CheckValue("ПараметрыСобытия") ? params->AsItf<IParamValues>("ПараметрыСобытия")
                                                                      : Ptr<IParamValues>(params);
  if (!eventBag) return;
  Ptr<IAssignParamsEvent> e = eventBag->AsItf<IAssignParamsEvent>(kAssignParamsEventParam);
  if (!e || e->Get_AssignVariant() != 3) return;
  Ptr<IVariables> t = e->Get_DestParams();
  if (!t) return;
  // The field name comes from the event's bag, but the list of allowed fields from the
  // controller's own. The two differ when the event's bag is nested.
  const std::string fieldName = textOf(eventBag->Get_Value("ИмяПоля"));
  const std::string fields = textOf(params->Get_Value("ДоступныеПоля"));
  // Without this test an empty name would search for ",," and be found in an empty list, which
  // also becomes ",,".
  if (Trim(fieldName).empty()) return;
  // The added commas force whole-name matches, and case is ignored. With the list "Ab,Cd", the
  // name "cd" is found as ",CD,", while "C" is not. Spaces are not trimmed, so "Ab, Cd" would not
  // match "Cd".
  if (UpperCase("," + fields + ",").find(UpperCase("," + fieldName + ",")) != std::string::npos)
    t->SetValue(kShowNotAcceptedParam, Variant(1));
}

void TAllowNotAcceptedStateForCalulate::Perform(IParamValues* params) {
  CheckRequiredParams("TAllowNotAcceptedStateForCalulate", params, {"ВариантПрисвоения", "ПараметрыПриемника"});
  const Variant variant = params->Get_Value("ВариантПрисвоения");
  std::int64_t v = 0;
  if (variant.IsClear() || !TryTextToInt64(Trim(textOf(variant)), v) || v != 1) return;
  Ptr<IVariables> t = params->AsItf<IVariables>("ПараметрыПриемника");
  // A date kind already in the destination wins and nothing is changed. Otherwise the state is
  // removed and the date kind becomes 0, so a repeated call does nothing more.
  if (!t || t->Has(kDateKindParam)) return;
  t->Remove(kStateParam);
  t->SetValue(kDateKindParam, Variant(0));
}

void RegisterAssignParamsControllers() {
  // The layer handlers are registered as factories that make a new controller on each call and
  // ignore the layer passed in.
  SetLayerHandlerCreator("TDateAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TDateAssignParamsController>(); });
  SetLayerHandlerCreator("TStateAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TStateAssignParamsController>(); });
  SetLayerHandlerCreator("TRejectDocAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TRejectDocAssignParamsController>(); });
  SetLayerHandlerCreator("TTaskFacialAccClsAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TTaskFacialAccClsAssignParamsController>(); });
  SetLayerHandlerCreator("TUserAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TUserAssignParamsController>(); });
  SetLayerHandlerCreator("TStatesAssignParamsController",
                         [](ILayer&) -> Ptr<IController> { return Make<TStatesAssignParamsController>(); });
  // These two are registered as single ready instances, so they must keep no state between calls.
  // Their Perform methods work on local variables only.
  RegisterController(kAllowNotAcceptedForHandbookName, Make<TAllowNotAcceptedStateForHandbook>());
  RegisterController(kAllowNotAcceptedForCalculateName, Make<TAllowNotAcceptedStateForCalulate>());
}

}  // namespace vt
