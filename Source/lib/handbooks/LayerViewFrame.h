#pragma once
// Registers the layer view frame with the object factory under
// kLayerViewFrameClass and the layers' filter builder under
// kLayerQueryFilterBuilderName (lib/foundation/LayerFormServicesItf.h).

namespace vt {
void RegisterLayerViewFrame();
}  // namespace vt
