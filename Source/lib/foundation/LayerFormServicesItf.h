#pragma once
// Services of the data engine for the forms of the libraries the host
// loads, made or found through the object factory.
//
// The layer view frame: a tool
// bar, the grid of a layer's rows and a status bar, made by the object
// factory under kLayerViewFrameClass (no parameters). The object owns its
// frame until the frame's parent goes; Frame() is nil after that.
//
//   Ptr<ILayerViewFrame> view;
//   ObjectFactory().CreateObjectGetItf(kLayerViewFrameClass, view);
//   view->SetParentControl(page);   // fills the page
//   view->Init(layer, 63);          // the options of the frame
//   view->Refresh();

#include <string>

#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/host/Variables.h"

namespace vt {

class TCoolGrid;
class TPanel;
class TWinControl;

inline constexpr const char* kLayerViewFrameClass = "TfLayerView";

struct ILayerViewFrame : virtual IInterface {
  virtual TPanel* Frame() = 0;
  virtual TCoolGrid* Grid() = 0;
  virtual void SetParentControl(TWinControl* control) = 0;
  // Shows the layer (nil clears the frame) with the frame's options.
  virtual void Init(const Ptr<ILayer>& layer, unsigned options) = 0;
  virtual Ptr<ILayer> Layer() = 0;
  // The grid's modify queries, then the record counters.
  virtual void Refresh() = 0;
  // The grid's settings of the shown layer kept for the user in the
  // host's registry: saved, deleted (with their messages).
  virtual void SaveLayerRegNode() = 0;
  virtual void DeleteLayerRegNode() = 0;
};

// The filter of a layer's SELECT under a context, as the layer builds it
// when it opens (the condition events asked): found in the object factory
// under kLayerQueryFilterBuilderName. The text holds ":name" marks whose
// values come in params, in text order; "" when the layer has no filter.
inline constexpr const char* kLayerQueryFilterBuilderName = "LayerQueryFilterBuilder";
struct ILayerQueryFilterBuilder : virtual IInterface {
  virtual std::string BuildQueryFilter(const Ptr<ILayer>& layer, const Ptr<IVariables>& context,
                                       std::vector<std::pair<std::string, Variant>>& params) = 0;
};

}  // namespace vt
