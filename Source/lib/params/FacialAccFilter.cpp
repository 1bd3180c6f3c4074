/*
 * Turns the current user's rights rows into one condition tree and returns its text; an empty text
 * means no limit, so rows that name no account must still yield a condition.
 */
#include "lib/params/FacialAccFilter.h"

#include <cstdint>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/FacialAccRightsItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

std::string GetFilter() {
  Ptr<IFacialAccsRightInfoProvider> provider =
      ObjectFactory().GetObjectAs<IFacialAccsRightInfoProvider>(kFacialAccsRightInfoProviderName);
  if (!provider) return std::string();
  Ptr<IList> accounts = provider->GetCurrentUserRightInfo();
  if (!accounts) return std::string();
  Ptr<IAdvancedConditionConstructor> cc;
  Ptr<IDocCondition> filter;
  for (int i = 0; i < accounts->Count(); ++i) {
    std::int64_t code = 0;
    if (!FacialAccountOf(accounts->Get(i), code)) continue;
    // Zero also discards the ranges gathered so far: rows 5, 0, 7 give an empty text.
    if (code == 0) return std::string();  // every account
    if (!cc) cc = ConditionConstructor();
    Ptr<IDocCondition> range =
        cc->Operation(coBetween, {Variant(cc->FieldOperand("ID")), Variant(static_cast<long long>(code)),
                                  Variant(static_cast<long long>(GetFacialUpperValue(code)))});
    // Accounts 5 and 7 give range(5), then range(5) or range(7); a single account stays without an
    // or.
    filter = filter ? cc->Operation(coOr, {Variant(filter), Variant(range)}) : range;
  }
  // Rights rows none of which names an account grant no account.
  if (!filter) {
    if (!cc) cc = ConditionConstructor();
    filter = cc->Operation(coIsNull, {Variant(cc->FieldOperand("ID"))});
  }
  return GetFilterText(filter.get());
}

}  // namespace vt
