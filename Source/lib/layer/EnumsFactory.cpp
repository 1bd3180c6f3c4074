// "System.LayerEnums": the enumerations of the process's layers manager as
// datasets by name.
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"

namespace vt {

Ptr<IInterface> TEnumsFactory::CreateObject(const std::string& className, IParamValues* params) {
  Ptr<TLayersManager> manager = FindLayersManager();
  // Without a layers manager the base factory handles the request, and params matter in that case
  // alone.
  if (!manager) return TDynamicObjectFactory::CreateObject(className, params);
  // className is an enumeration name here. An unknown one gives an empty dataset, not nil, because
  // the store resolves it to -1.
  return Ptr<IInterface>(manager->GetEnumStore().GetEnum(className).get());
}

Ptr<IInterface> TEnumsFactory::CreateObjectGetItf(const std::string&) {
  throw ENotImplemented(this, "CreateObjectGetItf", "не поддерживается");
}

std::vector<std::string> TEnumsFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayersEntityManager> system = SystemLayersEntityManager();
  // Without a system manager or its list, the base's names alone are answered.
  Ptr<ILayerEntityListEx> list = system ? system->GetEntities(kEnumDescriptionsAlias) : nullptr;
  if (!list) return names;
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IEntity> e = list->Get(i).AsItf<IEntity>();
    if (e) names.push_back(e->Get_AttributeValue(kEnumDescriptionNameAttribute).AsString());
  }
  return names;
}

void InitModule_uLayerEnums() { ObjectFactory().RegisterFactory(kLayerEnumsFactoryName, Make<TEnumsFactory>()); }

namespace {
// Static initialisation just records the routine; the factory is registered when
// InitModule_uLayerEnums runs.
const bool kRoutineSet = (SetModuleInitRoutine("uLayerEnums", &InitModule_uLayerEnums), true);
}  // namespace

}  // namespace vt
