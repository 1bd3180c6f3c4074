#pragma once
// Shared routines of the layer behaviour that many subsystems call.

#include "platform/conditions/Conditions.h"

namespace vt {

// The process-wide condition constructor (the object factory's named object
// "DocumentConditions.ConditionConstructor"). Raises vt::Exception
// "uLayerHelpers.ConditionConstructor = nil" when it is missing or is no
// condition constructor.
Ptr<IAdvancedConditionConstructor> ConditionConstructor();

}  // namespace vt
