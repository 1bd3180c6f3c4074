/*
 * Looks up the condition constructor in the object factory on each call and throws instead of
 * returning nil, so callers can dereference the result unchecked.
 */
#include "lib/behaviour/LayerHelpers.h"

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

Ptr<IAdvancedConditionConstructor> ConditionConstructor() {
  auto constructor = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  if (!constructor) throw Exception("uLayerHelpers.ConditionConstructor = nil");
  return constructor;
}

}  // namespace vt
