#pragma once
// Budgets of a multi-budget database: the current budget of the process and
// of one layer, the restriction of multi-budget layers to the current
// budget, and the stamping of new records with it.
//
// Budget values: -1 no budget restriction, 2147483647 no budget chosen,
// -2 in a layer's "$BudgetRef" the current budget.

#include <cstdint>
#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr int kNoBudgetChosen = 2147483647;
inline constexpr const char* kCurrentBudgetProperty = "Платформа.ТекущийБюджет";
inline constexpr const char* kCurrentBudgetExtProperty = "Платформа.ТекущийБюджетВнешнийИД";
inline constexpr const char* kBudgetRefParam = "$BudgetRef";
inline constexpr const char* kVersionDescriptionsAlias = "Платформа.Версионность.ОписаниеВерсий";

// "Платформа.ТекущийБюджет" when it is not blank, else the user's option
// "ТекущийБюджет" (-1 without one). A property that is no integer raises.
int GetCurrentBudgetID();
// -1 for a layer that is not multi-budget; the layer context's "$BudgetRef"
// when set and not -2; else GetCurrentBudgetID().
int GetCurrentBudgetIDForLayer(ILayer& layer);
// SQL restriction on BudgetRef for code that writes its own SQL: empty for
// -1; "(BudgetRef is NULL) or (BudgetRef in (0,E))" for Null, 0 or the
// external identifier E ("Платформа.ТекущийБюджетВнешнийИД", -1 when blank);
// "(BudgetRef=B) or (BudgetRef=0)" otherwise. Budget and E must read as
// integers (raises otherwise), so the text holds nothing but numbers.
std::string GetBudgetSQLCondition(const Variant& budget);
// The aliases of multi-version single-budget layers ("Платформа.Слои.
// ОписанияСлоев"), each in double quotes, joined by ","; empty when none.
std::string GetMonobudgetVersionLayerList();

// Restricts a multi-budget layer to the current budget (and the records of
// budget 0): (BUDGETREF = b) OR (BUDGETREF = 0); for b < 1 with an external
// identifier E: BUDGETREF IS NULL OR BUDGETREF IN (0, E).
class TBudgetConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;

 private:
  bool listRead_ = false;
  std::string monobudgetList_;
};

// "НоваяЗапись": stamps the new record's BudgetRef with the layer's budget;
// raises "Не выбран текущий бюджет!" when none is chosen.
class TBudgetInitController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void RegisterBudgetControllers();

}  // namespace vt
