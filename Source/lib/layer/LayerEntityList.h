#pragma once
// The layer as an entity list: the entity interfaces (IEntity,
// ILayerEntityList, ILayerEntityListEx) and list classes of the
// foundation, and the registration that gives every layer whose alias the
// factory "Vozadi.EntityListFactory" does not know a plain TLayerEntityList
// as its inner list.

#include "lib/foundation/EntityItf.h"
#include "lib/foundation/EntityLists.h"

namespace vt {

struct ILayer;

// The plain entity list of a layer (TLayerEntityList over it, initialised).
Ptr<ILayerEntityList> NewPlainLayerEntityList(ILayer& layer);

// Registers "Vozadi.EntityListFactory" and installs the plain list as the
// layers' default inner list (LayerServiceHooks().NewEntityList).
void InitModule_LayerEntityList();

}  // namespace vt
