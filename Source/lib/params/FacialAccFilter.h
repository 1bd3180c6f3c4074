#pragma once
// The rights filter of personal-account parameters: the handbook of
// personal accounts that a parameter offers shows the current user only the
// accounts of his rights, each with its classifier subtree. The accounts
// come from the service "FacialAccsRightInfoProvider" (registered by the
// personal-account rights unit; absent in the server edition).

#include <string>

namespace vt {

// The filter of the handbook's records, in the dataset filter language:
// "ID" between an account and its upper value (GetFacialUpperValue), one
// range per account in the order of the user's rights, joined by or. Empty
// when the service is missing, when the user has no rights rows (he is not
// limited) and when one of his accounts is 0 (every account); rights rows
// without an account grant none ("ID" is null: no record).
std::string GetFilter();

}  // namespace vt
