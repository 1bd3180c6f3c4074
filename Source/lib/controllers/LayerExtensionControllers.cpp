#include "lib/controllers/LayerExtensionControllers.h"

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"

namespace vt {

void TApplyExtensionsToLayerController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TApplyExtensionsToLayerController";
  if (!params || !params->CheckValue("Слой")) throw EBaseException(kSender, "Perform", "не задан параметр \"Слой\"");
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data) return;
  bool mark = false;
  if (params->CheckValue("ОтметитьИзменения")) {
    const Variant v = params->Get_Value("ОтметитьИзменения");
    mark = !v.IsClear() && v.AsBool();
  }
  const Ptr<IInterface> own = data->QueryManager();
  if (own) {
    CustomizeLayerDescription_Extensions(-1, *data, layer->GetAlias(), mark);
    return;
  }
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  if (!qm) return;
  data->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(qm.get())));
  try {
    CustomizeLayerDescription_Extensions(-1, *data, layer->GetAlias(), mark);
  } catch (...) {
    data->SetQueryManager(nullptr);
    throw;
  }
  data->SetQueryManager(nullptr);
}

}  // namespace vt
