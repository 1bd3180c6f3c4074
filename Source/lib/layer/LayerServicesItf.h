#pragma once
// What the component faces ask of the units that come after the layer
// model: the full customizer of a layer (rights on records and fields, the
// grid's set-up, linked-field data and the handbook cache) and the sum
// calculator of a layer's grid. The units that build them answer these
// interfaces; until then the faces' members fail naming what is missing.

#include <string>

#include "platform/core/Interface.h"
#include "platform/host/Variables.h"

namespace vt {

class TCoolGrid;
class TStaticSet;
struct IDispatch;

// The full customizer, asked of a layer's customizer by interface.
struct ILayerCustomizerServices : virtual IInterface {
  virtual bool CanInsertRecords() = 0;
  virtual bool CanModifyField(const std::string& fieldName, TStaticSet* data, bool checkRecord) = 0;
  virtual bool CanDeleteRecords() = 0;
  // Columns, events and painting of the grid set up for the layer.
  virtual void CustomizeGrid(TCoolGrid& grid) = 0;
  // The script face of a linked field's data (nil when the field has none).
  virtual Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string& fieldName) = 0;
  // The handbook layers cached by the customizer (nil when none).
  virtual Ptr<IVariables> GetHandbookCache() = 0;
};

// The sum calculator of a layer's grid, made by the object factory under
// kLayerCalculatorClass with the layer in the bag entry "Слой": sums the
// layer's rows whose ID is in the comma list (all rows for an empty list)
// and shows the sums.
inline constexpr const char* kLayerCalculatorClass = "TLayerCalculator";
inline constexpr const char* kLayerCalculatorLayerParam = "Слой";
struct ILayerSumCalculator : virtual IInterface {
  virtual void CalcSumLayer(const std::string& idList) = 0;
  virtual int ShowModal(const std::string& caption) = 0;
};

}  // namespace vt
