/*
 * Supplies a connection list to in-memory parameter records and makes a panel model by assembly
 * name through a registered factory.
 */
#include "lib/foundation/ParamBaseDefImpl.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

Ptr<IList> TParamBaseDefImpl::GetConnections() { return connections_ ? connections_ : Ptr<IList>(Make<TArrayList>()); }

Ptr<IParamsConstraint> CreateParamsConstraint(const std::string& assembly) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kParamsConstraintFactoryName);
  if (!factory) throw Exception("Фабрика " + std::string(kParamsConstraintFactoryName) + " не зарегистрирована");
  // No child factory for the name gives nil, while the missing parent above raises.
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild(assembly));
  return child ? Query<IParamsConstraint>(child->CreateObject(assembly, nullptr)) : nullptr;
}

}  // namespace vt
