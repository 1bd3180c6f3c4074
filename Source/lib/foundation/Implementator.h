#pragma once
// The wrapped-object face: an object of the framework that has a separate
// automation face for scripts (a layer, a painter, a parameter-passing event)
// answers IImplementator. GetImplementator gives the face scripts see,
// GetObject the framework object behind it. The value conversions between
// parameter bags and variables objects (VariablesObject.h) go through it.

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct IImplementator : virtual IInterface {
  // The automation face of the object, as a value for scripts.
  virtual Variant GetImplementator() = 0;
  // The framework object behind the face.
  virtual Variant GetObject() = 0;
};

}  // namespace vt
