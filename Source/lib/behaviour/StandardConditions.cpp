/*
 * Builds the restrictions that are added to a layer's selection, one controller for each kind of
 * rule. A controller takes its input from the event: the context values, the sending layer or the
 * mode; the constant restrictions come from the system entity manager instead. It answers through
 * the condition argument, and the early returns leave that argument as it was passed in. The
 * controllers keep no state between calls, and registration ties each one's name to a creator.
 */
#include "lib/behaviour/StandardConditions.h"

#include <cstdint>

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityItf.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Empty, interface and array values all read as empty text, so callers can trim and parse the
// result without checking the type first.
std::string textOfStandardConditions(const Variant& v) {
  if (v.IsClear() || v.IsInterface() || v.IsArray()) return "";
  return v.AsString();
}

Variant fieldOp(IAdvancedConditionConstructor& cc, const char* name) { return Variant(cc.FieldOperand(name)); }

// A date of the context as a date value; a text that is no date raises the
// date reader's error.
Variant dateValue(IVariables& params, const char* name) {
  const Variant v = params.Value(name);
  if (v.type() == VarType::Date) return v;
  // Text is converted in two steps: the reader gives an integer date, which is then turned into
  // the day number that a date value is made from.
  return Variant::FromDate(IntDateToDayNumber(StringToDateEx(Trim(textOfStandardConditions(v)))));
}

// A null condition means "no restriction" here: one null side gives the other side unchanged, and
// two give null, which the caller has to test for.
Ptr<IDocCondition> joinAnd(IAdvancedConditionConstructor& cc, const Ptr<IDocCondition>& a, const Ptr<IDocCondition>& b) {
  if (!a) return b;
  if (!b) return a;
  return cc.Operation(coAnd, {Variant(a), Variant(b)});
}

// A missing layer, description or field list counts as "no such field" and is not an error.
bool layerHasField(ILayer* layer, const std::string& name) {
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  return f && f->Find(name);
}

}  // namespace

Ptr<IDocCondition> ParseConditionText(const std::string& text) {
  return ConditionConstructor()->ParseCondition(text);
}

// ---------------------------------------------------------------------------
// TStateConditionController

void TStateConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  Ptr<IVariables> params = event ? event->Get_Params() : nullptr;
  if (!params) return;
  auto cc = ConditionConstructor();

  // State part.
  Ptr<IDocCondition> state;
  const char* stateName = kStateParam;
  // The event is known to be set here because params came from it. A sender that is no layer has
  // no fields to look in, so the alternative spelling is then accepted.
  if (!CheckParam(params.get(), stateName) && CheckParam(params.get(), kStateParamAlt) &&
      !layerHasField(Query<ILayer>(event->Get_Sender()).get(), "Состояние"))
    stateName = kStateParamAlt;
  int code = 0;
  if (GetIntParam(params.get(), stateName, code)) {
    // Code 1 asks for an acceptance date, 2 for no rejection date, 3 for neither date and 4 for a
    // rejection date. Any other code leaves state null, so the switch for rejected records below
    // still has its say.
    switch (code) {
      case 1: state = cc->Operation(coIsNotNull, {fieldOp(*cc, "AcceptDate")}); break;
      case 2: state = cc->Operation(coIsNull, {fieldOp(*cc, "RejectDate")}); break;
      case 3:
        state = cc->Operation(coAnd, {Variant(cc->Operation(coIsNull, {fieldOp(*cc, "RejectDate")})),
                                      Variant(cc->Operation(coIsNull, {fieldOp(*cc, "AcceptDate")}))});
        break;
      case 4: state = cc->Operation(coIsNotNull, {fieldOp(*cc, "RejectDate")}); break;
      default: break;
    }
  }
  int selectRejected = 1;
  // A state chosen above takes precedence: with code 4 and this value 0 the rejected records are
  // still selected. Without a state, only an explicit 0 hides them.
  if (!state && GetIntParam(params.get(), kSelectRejectedParam, selectRejected) && selectRejected == 0)
    state = cc->Operation(coIsNull, {fieldOp(*cc, "RejectDate")});

  // Date part: the period applies to the acceptance date unless the date
  // kind names the rejection date (-4) or no date (anything but 4).
  const char* dateField = "AcceptDate";
  int kind = 0;
  // Without a readable kind the period stays on AcceptDate. A kind such as 7 makes the field null,
  // and start and end dates are then ignored even when both are given.
  if (GetIntParam(params.get(), kDateKindParam, kind)) dateField = kind == -4 ? "RejectDate" : kind == 4 ? "AcceptDate" : nullptr;
  Ptr<IDocCondition> date;
  if (dateField) {
    const bool hasStart = CheckParam(params.get(), kStartDateParam);
    const bool hasEnd = CheckParam(params.get(), kEndDateParam);
    if (hasStart && hasEnd)
      date = cc->Operation(coBetween, {fieldOp(*cc, dateField), dateValue(*params, kStartDateParam),
                                       dateValue(*params, kEndDateParam)});
    else if (hasStart)
      date = cc->Operation(coGreaterOrEqual, {fieldOp(*cc, dateField), dateValue(*params, kStartDateParam)});
    else if (hasEnd)
      date = cc->Operation(coLessOrEqual, {fieldOp(*cc, dateField), dateValue(*params, kEndDateParam)});
  }

  Ptr<IDocCondition> result = joinAnd(*cc, date, state);
  // With neither a period nor a state the method stops here, so the DocStateRef test is never set
  // as a restriction of its own.
  if (!result) return;
  // Records that carry no document state always pass.
  condition = cc->Operation(coOr, {Variant(cc->Operation(coIsNull, {fieldOp(*cc, "DocStateRef")})), Variant(result)});
}

// ---------------------------------------------------------------------------
// TStatesGetTaskCondition

void TStatesGetTaskCondition::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  Ptr<IVariables> params = event ? event->Get_Params() : nullptr;
  if (!CheckParam(params.get(), kStateCodesParam)) return;
  auto cc = ConditionConstructor();
  Ptr<IDocCondition> result;
  for (const std::string& item : CommaTextToStrings(textOfStandardConditions(params->Value(kStateCodesParam)))) {
    std::int64_t code = 0;
    // The list "10,x,20" gives DOCSTATEREF = 10 OR DOCSTATEREF = 20.
    if (!TryTextToInt64(Trim(item), code)) continue;
    Ptr<IDocCondition> single =
        cc->Operation(coEqual, {fieldOp(*cc, "DOCSTATEREF"), Variant(cc->ValueOperand(Variant(static_cast<long long>(code))))});
    result = result ? cc->Operation(coOr, {Variant(result), Variant(single)}) : single;
  }
  // A list without a single integer assigns null here, not a condition that matches nothing.
  condition = result;
}

// ---------------------------------------------------------------------------
// TDateOpenConditionController

void TDateOpenConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  Ptr<IVariables> params = event ? event->Get_Params() : nullptr;
  // The event is tested before its mode is read, and the order of these tests must stay. In other
  // modes the condition is left alone even if the value is set.
  if (!event || event->Get_Mode() != 1 || !CheckParam(params.get(), kOpenTodayParam)) return;
  int value = 0;
  GetIntParam(params.get(), kOpenTodayParam, value);
  if (value != 1) return;
  auto cc = ConditionConstructor();
  const Variant today = Variant::FromDate(IntDateToDayNumber(TodayIntDate()));
  // The opening day counts as open and the closing day does not. With today as day 100, a record
  // with DateOpen 100 passes, DateClose 100 is left out and DateClose 101 passes. A missing date
  // leaves its side unbounded.
  Ptr<IDocCondition> open =
      AddNullValuesInCondition(cc->Operation(coLessOrEqual, {fieldOp(*cc, "DateOpen"), today}), "DateOpen");
  Ptr<IDocCondition> close =
      AddNullValuesInCondition(cc->Operation(coGreater, {fieldOp(*cc, "DateClose"), today}), "DateClose");
  condition = cc->Operation(coAnd, {Variant(open), Variant(close)});
}

// ---------------------------------------------------------------------------
// TDummyDeleteConditionController

void TDummyDeleteConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  if (!event || !event->Get_Sender())
    throw Exception("TDummyDeleteConditionController.GetCondition: не задан вызывающий объект (Sender)");
  Ptr<ILayer> layer = Query<ILayer>(event->Get_Sender());
  // A missing sender is an error, but a sender that is no layer simply gets no restriction.
  if (!layer) return;
  if (layer->GetDummyDelete() && layer->FromLayerData() && !layer->IsCalculatedLayer())
    condition = ParseConditionText("IsDeleted <> 1");
}

// ---------------------------------------------------------------------------
// TUserConditionController

void TUserConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  Ptr<IVariables> params = event ? event->Get_Params() : nullptr;
  if (!params || !params->Has(kUserConditionParam)) return;
  const Variant value = params->Value(kUserConditionParam);
  if (value.IsClear()) return;
  // Two shapes are accepted, a text and a condition object. An empty value or blank text means no
  // restriction, while any other type, such as a number, ends in the exception at the bottom.
  if (value.IsString()) {
    const std::string text = Trim(value.AsString());
    if (text.empty()) return;
    try {
      condition = ParseConditionText(text);
    } catch (const EConditionError& e) {
      // The parser's error is raised again as a general exception that keeps its reason, so the
      // caller learns which part of its text was refused.
      throw Exception(std::string("TBaseConditionController.GetCondition: неверный синтаксис ограничения: ") +
                      e.what());
    }
    return;
  }
  if (value.IsInterface()) {
    Ptr<IDocCondition> given = Query<IDocCondition>(value.AsInterface());
    if (!given) throw Exception("TBaseConditionController.GetCondition: pnCondition <> IDocCondition");
    condition = given->CloneCondition();
    return;
  }
  throw Exception("TBaseConditionController.GetCondition: pnCondition - неизвестный тип");
}

// ---------------------------------------------------------------------------
// TConstantConditionController

void TConstantConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  if (!event || !event->Get_Sender())
    throw Exception("TConstantConditionController.GetCondition: не задан вызывающий объект (Sender)");
  Ptr<ILayer> layer = Query<ILayer>(event->Get_Sender());
  if (!layer) return;
  Ptr<ILayersEntityManager> manager = SystemLayersEntityManager();
  Ptr<ILayerEntityListEx> list = manager ? manager->GetEntities(kConstantConditionsLayer) : nullptr;
  // Without the entity manager or its list there are no constant restrictions to apply, and the
  // condition stays as passed in.
  if (!list) return;
  const std::string alias = UpperCase(layer->GetAlias());
  const int mode = event->Get_Mode();
  auto cc = ConditionConstructor();
  Ptr<IDocCondition> result;
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IEntity> entity = list->Get(i).AsItf<IEntity>();
    if (!entity) continue;
    const std::string owner = textOfStandardConditions(entity->Get_AttributeValue("АлиасСлоя"));
    // Both aliases are compared in upper case, and the stored one is also trimmed, so case and
    // outer blanks in the description do not matter.
    if (UpperCase(Trim(owner)) != alias) continue;
    const Variant kind = entity->Get_AttributeValue("ТипФильтра");
    std::int64_t k = -1;
    // A row whose filter type is empty, not an integer or different from the event's mode is
    // skipped silently.
    if (kind.IsClear() || !TryTextToInt64(Trim(kind.AsString()), k) || k != mode) continue;
    const std::string filter = textOfStandardConditions(entity->Get_AttributeValue("Фильтр"));
    // Only rows that match both alias and mode are parsed, so a malformed filter of another layer
    // does no harm here. One malformed filter among the matching rows refuses the whole request,
    // and the message names the layer and the text.
    try {
      Ptr<IDocCondition> c = ParseConditionText(filter);
      result = result ? cc->Operation(coAnd, {Variant(result), Variant(c)}) : c;
    } catch (const std::exception&) {
      throw Exception("Ошибка в строке постоянного ограничения для слоя " + owner + ": неверный синтаксис: " + filter);
    }
  }
  // When no row matches, this assigns null, also over a condition that was passed in.
  condition = result;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterStandardConditionControllers() {
  // The text keys are what a creator is registered under and do not follow the class names: after
  // renaming a class the key must stay, or lookups by the old name no longer find it. Each call of
  // a creator makes a new controller.
  SetLayerHandlerCreator("TStateConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TStateConditionController>(); });
  SetLayerHandlerCreator("TStatesGetTaskCondition",
                         [](ILayer&) -> Ptr<IController> { return Make<TStatesGetTaskCondition>(); });
  SetLayerHandlerCreator("TDateOpenConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TDateOpenConditionController>(); });
  SetLayerHandlerCreator("TDummyDeleteConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TDummyDeleteConditionController>(); });
  SetLayerHandlerCreator("TUserConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TUserConditionController>(); });
  SetLayerHandlerCreator("TConstantConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TConstantConditionController>(); });
}

}  // namespace vt
