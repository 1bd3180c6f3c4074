#pragma once
// The face of an object factory whose names are the records of a system
// layer: the layer's alias and the column that holds the names. Tools that
// list or edit what such a factory hands out reach the layer through it.

#include <string>

#include "platform/core/Interface.h"

namespace vt {

struct ILayerBackedFactory : virtual IInterface {
  // The alias of the layer whose records the factory hands out.
  virtual std::string GetComponentClassName() = 0;
  // The column of that layer holding the names.
  virtual std::string GetComponentNameAttribute() = 0;
};

}  // namespace vt
