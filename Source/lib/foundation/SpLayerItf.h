#pragma once
// The parameter panel of a layer as the controllers see it: the conditions
// its parameters give for a name.

#include <string>

#include "platform/core/Interface.h"

namespace vt {

struct IVariables;

struct IspLayer : virtual IInterface {
  // A new host variables object with the panel's conditions for the name
  // (the parameters whose names begin with it, with their operators).
  virtual Ptr<IVariables> Get_ConditionFor(const std::string& name) = 0;
};

}  // namespace vt
