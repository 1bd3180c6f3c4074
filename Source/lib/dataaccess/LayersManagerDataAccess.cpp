// The data access of the layers manager: the manager (layer model) owns a
// layer data access and a system-layer data access but cannot make them
// itself; this unit gives it both when the data-access library is part of
// the process, and opens the system layers the manager makes at start-up.

#include "lib/dataaccess/LayersManagerDataAccess.h"

#include "lib/layer/LayerExtensions.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/MultiDb.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"

namespace vt {

void InstallLayersManagerDataAccess() {
  auto& hooks = LayersManagerHooks();
  hooks.NewLayerDataAccess = [] { return std::make_shared<TLayerDataAccess>(); };
  hooks.NewSystemLayerDataAccess = [] { return std::make_shared<TSystemLayerDataAccess>(); };
  hooks.RefreshSystemLayerDataAccess = [](ILayerDataAccess& access) {
    static_cast<TSystemLayerDataAccess&>(access).Refresh();
  };
  hooks.OpenSystemLayer = [](TLayersManager& manager, ILayer& layer) {
    auto* access = static_cast<TSystemLayerDataAccess*>(manager.SystemDataAccess());
    if (!access) throw Exception("TLayersManager: нет доступа к данным системных слоёв");
    access->OpenSystemData(layer.GetDescription().get(), layer.GetData());
  };
  // The data of system layers gets its extensions.
  TSystemLayerDataAccess::SetExtensionsHook([](TStaticSet& data, const std::string& alias) {
    CustomizeLayerDescription_Extensions(-1, data, alias, false);
  });
  // Layers of other databases through the multi-database pool.
  InitModule_MultiDb();
  // The quiet column check of a layer that opens empty.
  LayerOpenHooks().CheckFieldsInTable = [](ILayerDescription& description, Ptr<IInterface> queryManager) {
    CheckFieldsInTable(&description, std::move(queryManager), true);
  };
  // The assembly a data version was taken from, through the versions helper.
  hooks.SourceAssemblyOfVersion = [](const std::string& alias, int version) {
    Ptr<IVersionDef> def;
    Make<TVersionsHelper>()->GetVersionDef(alias, version, def);
    Ptr<IAssemblyDef> assembly = def ? def->Get_SourceAssembly() : nullptr;
    return assembly ? assembly->Get_Code() : -1;
  };
  // The data versions of a layer, through the versions helper.
  hooks.DataVersionsOfLayer = [](const std::string& alias) {
    std::vector<TLayerDataVersion> r;
    Ptr<IList> list;
    Make<TVersionsHelper>()->GetVersionsList(alias, list);
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto v = list->Get(i).AsItf<IVersionDef>()) r.push_back({v->Get_Number(), v->Get_Name(), v->Get_IsCurrentVersion()});
    return r;
  };
}

namespace {
// Installed when the library is loaded.
const bool kInstalledLayersManagerDataAccess = (InstallLayersManagerDataAccess(), true);
}  // namespace

}  // namespace vt
