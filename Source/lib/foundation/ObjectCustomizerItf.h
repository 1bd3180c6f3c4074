#pragma once
// An object that customizes another once it is made: a factory hands it
// out with the object (a layer keeps such objects in its customizers list)
// and whoever applies the list calls Customize.

#include "platform/core/Interface.h"

namespace vt {

struct IObjectCustomizer : virtual IInterface {
  virtual void Customize(const Ptr<IInterface>& object) = 0;
};

}  // namespace vt
