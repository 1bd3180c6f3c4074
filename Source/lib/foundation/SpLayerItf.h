#pragma once
// The parameter panel of a layer as the controllers see it (its conditions
// interface): the conditions its parameters give for a name.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/Interface.h"

namespace vt {

struct IVariables;

struct IspLayer : virtual IInterface {
  // A new host variables object with the panel's conditions for the name
  // (the parameters whose names begin with it, with their operators).
  virtual Ptr<IVariables> Get_ConditionFor(const std::string& name) = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IspLayer, "{C042E69D-5324-455E-863C-E6786D648AA9}")
