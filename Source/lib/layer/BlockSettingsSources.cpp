// The settings layers of the block descriptors as contextual properties.

#include "lib/layer/ComponentReplacement.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/PropertiesStoredInLayer.h"
#include "platform/text/Text.h"

namespace vt {

void AddBlockSettingsSources(TLayersManager&) {
  Ptr<ILayersEntityManager> entities = SystemLayersEntityManager();
  Ptr<ILayerEntityListEx> list = entities ? entities->GetEntities(kBlockDescriptorDefAlias) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    auto d = list->Get(i).AsItf<IBlockDescriptorDef>();
    // A descriptor whose properties class is blank after trimming adds no source. Without an
    // entity manager the list stays null and the loop does not run, so descriptors bound later
    // need another call.
    if (!d || Trim(d->Get_PropertiesClass()).empty()) continue;
    ContextualProperties::AddSource(Make<TLayerContextualPropertiesSource>(Trim(d->Get_PropertiesClass())));
  }
}

}  // namespace vt
