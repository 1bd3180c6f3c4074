#pragma once
// The sums of a layer's money fields (type 4) over all its records or over a
// list of record IDs, shown in the modal window "Суммы": a copy of the layer
// reduced to the summed fields and their column groups, holding one record.
// Made by the object factory under kLayerCalculatorClass with the layer in
// the bag entry "Слой".
//
//   auto calc = Make<TLayerCalculator>(layer);
//   calc->CalcSumLayer("5,15");        // "" sums all records
//   calc->ShowModal("Суммы");          // -1 and "Нет данных" when nothing to show

#include <memory>
#include <string>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/core/BaseObject.h"

namespace vt {

class TStaticSet;
class TForm;
class TfLayerView;

class TLayerCalculator : public TBaseObject, public virtual ILayerSumCalculator {
 public:
  explicit TLayerCalculator(Ptr<ILayer> layer);
  ~TLayerCalculator() override;

  void CalcSumLayer(const std::string& idList) override;
  int ShowModal(const std::string& caption) override;

  // The totals: one field per summed field, one record after summing.
  TStaticSet& Result() { return *result_; }
  // The window with the frame bound to the prepared copy, not shown; nil
  // when there is nothing to show. The frame is answered through frame.
  std::unique_ptr<TForm> MakeSumsForm(const std::string& caption, TfLayerView*& frame);

  // The position with its lowest non-zero group cleared: 1234 -> 1230,
  // 1230 -> 1000, 1000 -> -1 (none).
  static int GetGeneralFieldPosition(int position);

 private:
  void InitDataSetSumData(class TCalcSumms& sums);
  void ProcessLayer(ILayer& copy);
  Ptr<ILayer> layer_;
  Ptr<TStaticSet> result_;
  Ptr<ILayer> shown_;  // the prepared copy while a window is made
};

// Registers the calculator's factory under kLayerCalculatorClass.
void RegisterLayerCalculator();

}  // namespace vt
