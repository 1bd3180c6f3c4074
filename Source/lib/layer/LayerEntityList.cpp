/*
 * Wraps a layer in a plain entity list and plugs that wrapping into the layer service hooks.
 */
#include "lib/layer/LayerEntityList.h"

#include "lib/layer/LayerItf.h"

namespace vt {

Ptr<ILayerEntityList> NewPlainLayerEntityList(ILayer& layer) {
  return Ptr<ILayerEntityList>(TLayerEntityList::New<TLayerEntityList>(&layer).get());
}

void InitModule_LayerEntityList() {
  InitModule_LayerEntityAdapters();
  // Assignment replaces any factory the hook held before.
  LayerServiceHooks().NewEntityList = [](ILayer& layer) { return NewPlainLayerEntityList(layer); };
}

}  // namespace vt
