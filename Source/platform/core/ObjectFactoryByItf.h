#pragma once
// Factories that make their objects only when asked for an interface: their
// CreateObject refuses, so the object factory's name lookup cannot reach
// them. CreateObjectByItf asks such a factory registered under the name
// first and falls back to the object factory's CreateObject for any other
// name.

#include <string>

#include "platform/core/ObjectFactory.h"

namespace vt {

struct IObjectFactoryByItf : virtual IInterface {
  // A new object for the name; nil when the factory cannot make it.
  virtual Ptr<IInterface> CreateObjectGetItf(const std::string& className, IParamValues* params) = 0;
};

inline Ptr<IInterface> CreateObjectByItf(const std::string& name, IParamValues* params = nullptr) {
  if (auto byItf = Query<IObjectFactoryByItf>(ObjectFactory().GetFactory(name)))
    return byItf->CreateObjectGetItf(name, params);
  return ObjectFactory().CreateObject(name, params);
}

}  // namespace vt
