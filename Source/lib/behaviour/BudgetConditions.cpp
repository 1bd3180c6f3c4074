/*
 * Works out which budget applies to the process or to one layer, and turns it into a restriction
 * on records and a stamp on new ones. A layer's own "$BudgetRef" comes first, then the process
 * property, then the user's option. The condition and stamping controllers both start from
 * GetCurrentBudgetIDForLayer, so what is shown and what is written follow the same number.
 * GetBudgetSQLCondition gets its budget from the caller and builds text instead of condition
 * objects. The condition controller keeps the list of single-budget versioned layers between
 * calls.
 */
#include "lib/behaviour/BudgetConditions.h"

#include <climits>

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The text as a 32-bit integer; raises naming what was read.
int strictInt(const std::string& text, const std::string& what) {
  // Parsed as 64 bits first, so that a number too large for int raises instead of wrapping:
  // "2147483648" parses but fails the range test.
  std::int64_t v = 0;
  if (!TryTextToInt64(Trim(text), v) || v < INT_MIN || v > INT_MAX)
    throw Exception("\"" + text + "\" не является целым числом (" + what + ")");
  return static_cast<int>(v);
}

// The external identifier of the current budget; empty text when blank.
std::string externalBudgetText() { return Trim(SystemProperties::Get(kCurrentBudgetExtProperty)); }

// A missing attribute, a cleared value or text that is no integer reads as false; any nonzero
// integer, 1 or -1 alike, reads as true.
bool entityFlag(IEntity& e, const char* name) {
  if (!e.HasAttribute(name)) return false;
  const Variant v = e.Get_AttributeValue(name);
  if (v.IsClear()) return false;
  std::int64_t i = 0;
  return TryTextToInt64(Trim(v.AsString()), i) && i != 0;
}

}  // namespace

int GetCurrentBudgetID() {
  const std::string prop = Trim(SystemProperties::Get(kCurrentBudgetProperty));
  if (!prop.empty()) return strictInt(prop, kCurrentBudgetProperty);
  const std::int64_t option = GetBudgetForCurrentUser();
  // An option outside the int range becomes -1, no restriction, whereas an unreadable property
  // raises in strictInt.
  return option < INT_MIN || option > INT_MAX ? -1 : static_cast<int>(option);
}

int GetCurrentBudgetIDForLayer(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  // Tested before the context is read, so a "$BudgetRef" set on a layer that is not multi-budget
  // has no effect.
  if (!d || !d->GetMultiBudget()) return -1;
  if (Ptr<IVariables> context = layer.GetContextParams(); context && context->Has(kBudgetRefParam)) {
    const Variant v = context->Value(kBudgetRefParam);
    // Values that cannot name a budget are passed over here, because strictInt would raise on text
    // that is no number; they lead to the current budget, as -2 does.
    if (!v.IsClear() && !v.IsInterface() && !v.IsArray() && !Trim(v.AsString()).empty()) {
      const int b = strictInt(v.AsString(), kBudgetRefParam);
      if (b != -2) return b;
    }
  }
  return GetCurrentBudgetID();
}

// With E = 7, budget 5 gives "(BudgetRef=5) or (BudgetRef=0)", while budget 7 gives "(BudgetRef is
// NULL) or (BudgetRef in (0,7))". The text is an OR without outer brackets, so a caller joining it
// to other conditions with AND must bracket it.
std::string GetBudgetSQLCondition(const Variant& budget) {
  const bool isNull = budget.IsClear();
  const int b = isNull ? 0 : strictInt(budget.AsString(), "BudgetRef");
  if (!isNull && b == -1) return "";
  const std::string extText = externalBudgetText();
  const int ext = extText.empty() ? -1 : strictInt(extText, kCurrentBudgetExtProperty);
  if (isNull || b == 0 || b == ext)
    return "(BudgetRef is NULL) or (BudgetRef in (0," + std::to_string(ext) + "))";
  return "(BudgetRef=" + std::to_string(b) + ") or (BudgetRef=0)";
}

std::string GetMonobudgetVersionLayerList() {
  Ptr<ILayersEntityManager> manager = SystemLayersEntityManager();
  if (!manager) return "";
  Ptr<ILayerEntityListEx> list = manager->GetEntities(kLayersHandbookAlias);
  std::string out;
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<IEntity> e = list->Get(i).AsItf<IEntity>();
    // Keeps layers flagged multi-version and not multi-budget; either flag missing reads as false.
    if (!e || !entityFlag(*e, "Многоверсионный") || entityFlag(*e, "Многобюдж")) continue;
    const Variant alias = e->Get_AttributeValue("АлиасСлоя");
    out += "\"" + (alias.IsClear() ? std::string() : alias.AsString()) + "\",";
  }
  // Each alias is added with a comma after it, so the last one is cut: A and B give "A","B".
  if (!out.empty()) out.pop_back();
  return out;
}

// ---------------------------------------------------------------------------

void TBudgetConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  Ptr<ILayer> layer = event ? Query<ILayer>(event->Get_Sender()) : nullptr;
  if (!layer) return;
  const int b = GetCurrentBudgetIDForLayer(*layer);
  // Returning here, or for want of a layer or external identifier, leaves the caller's condition
  // untouched, so this controller adds no restriction.
  if (b == -1) return;
  auto cc = ConditionConstructor();
  Ptr<IDocCondition> result;
  if (b < 1) {
    const std::string extText = externalBudgetText();
    if (extText.empty()) return;
    const int ext = strictInt(extText, kCurrentBudgetExtProperty);
    result = cc->Operation(
        coOr, {Variant(cc->Operation(coIsNull, {Variant(cc->FieldOperand("BUDGETREF"))})),
               Variant(cc->Operation(coIn, {Variant(cc->FieldOperand("BUDGETREF")), Variant::ArrayOf({Variant(0), Variant(ext)})}))});
  } else {
    // kNoBudgetChosen also lands here, being positive: it is compared as an ordinary number beside
    // budget 0.
    result = cc->Operation(
        coOr, {Variant(cc->Operation(coEqual, {Variant(cc->FieldOperand("BUDGETREF")), Variant(cc->ValueOperand(Variant(b)))})),
               Variant(cc->Operation(coEqual, {Variant(cc->FieldOperand("BUDGETREF")), Variant(cc->ValueOperand(Variant(0)))}))});
  }
  // Version descriptions of multi-version single-budget layers pass
  // whatever their budget.
  if (layer->GetAlias() == kVersionDescriptionsAlias) {
    // Read once per controller, on first need; later changes to the handbook are not seen by this
    // instance. The separate flag is needed because an empty list is a valid result and must not
    // cause another read.
    if (!listRead_) {
      monobudgetList_ = GetMonobudgetVersionLayerList();
      listRead_ = true;
    }
    // With no such layers the budget restriction stands alone, and no IN over an empty list is
    // built.
    if (!monobudgetList_.empty()) {
      std::vector<Variant> aliases;
      for (const std::string& a : CommaTextToStrings(monobudgetList_)) aliases.emplace_back(a);
      result = cc->Operation(coOr, {Variant(result), Variant(cc->Operation(coIn, {Variant(cc->FieldOperand("АлиасСлоя")),
                                                                                  Variant::ArrayOf(std::move(aliases))}))});
    }
  }
  condition = result;
}

void TBudgetInitController::Perform(IParamValues* params) {
  CheckRequiredParams("TBudgetInitController", params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  if (!layer) return;
  const int b = GetCurrentBudgetIDForLayer(*layer);
  if (b <= 0) return;
  // kNoBudgetChosen is a large positive number and passes the test above, so it must be stopped
  // before it is written as a budget.
  if (b == kNoBudgetChosen) throw Exception("Не выбран текущий бюджет!");
  // A system field: read-only for the user, written here all the same.
  TField* field = layer->GetData()->FieldByName("BudgetRef");
  SetStoredValue(*field, Variant(b));
}

void RegisterBudgetControllers() {
  // The creator makes a new controller per call, so each instance has its own cached alias list.
  SetLayerHandlerCreator("TBudgetConditionController",
                         [](ILayer&) -> Ptr<IController> { return Make<TBudgetConditionController>(); });
  SetLayerHandlerCreator("TBudgetInitController",
                         [](ILayer&) -> Ptr<IController> { return Make<TBudgetInitController>(); });
}

}  // namespace vt
