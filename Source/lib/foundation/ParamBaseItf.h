#pragma once
// The parameter model behind a row of a parameter panel. The parameter
// subsystem implements it; the panels only hold it and hand it back.

#include "platform/core/BaseObject.h"

namespace vt {

struct IParamBase : virtual IObject {};

}  // namespace vt
