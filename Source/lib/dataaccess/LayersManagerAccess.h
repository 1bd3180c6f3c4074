#pragma once
// What the save checks of the data layer need of the layers manager: the
// kind of the database, fresh copies of the all-layers and all-fields
// descriptions and new live layers. The layers manager (the object
// factory's "TLayersManager", which every layer keeps as its manager)
// implements this interface.

#include <string>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"
#include "lib/layer/LayersManager.h"  // kLayersManagerName

namespace vt {

class TStaticSet;
struct ILayer;


struct ILayersManagerDataAccess : virtual IInterface {
  // 1 when the database treats an empty string as NULL, else 0.
  virtual int DBType() = 0;
  // Fresh copies of the all-layers description (table Vozadi) and of the
  // all-fields description (table LayerFields); the caller owns them.
  virtual Ptr<TStaticSet> GetLayersDescription() = 0;
  virtual Ptr<TStaticSet> GetLayerFieldsDescription() = 0;
  // A new live layer (not opened) by identifier (integer) or alias (text);
  // raises "Не удалось создать слой: " + alias or name when it cannot.
  virtual Ptr<ILayer> CreateLayer(const Variant& idOrAlias, int options) = 0;
};

// The layer's manager when it implements the interface, else the object
// factory's "TLayersManager"; nil when neither does.
Ptr<ILayersManagerDataAccess> LayersManagerDataAccess(ILayer* layer);

}  // namespace vt
