#pragma once
// Delegates of a layer's own events. TLayerControllerDelegate puts the layer
// and the event name into every bag and decides whether the run is logged;
// the layer's dataset and customizer call it directly through its two
// connectors (cursor moves and new records, pumped records).
// TCanModifyFieldDelegate answers whether a field may be edited.

#include <string>

#include "lib/layer/LayerItf.h"
#include "platform/itf/Delegates.h"

namespace vt {

// Bag entries of the can-modify-field question.
inline constexpr const char* kIsCurrentRecordParam = "ЭтоТекущаяЗапись";
inline constexpr const char* kDisableLogParam = "$Платформа.DisableLog";

// Answers natively whether a field of a layer may be edited.
struct ICanModifyField : virtual IController {
  virtual bool PerformNative(ILayer* layer, const std::string& fieldName, bool isCurrentRecord) = 0;
};

// Gives a hint text for a field of a layer.
struct ILayerFieldHint : virtual IInterface {
  virtual std::string GetHint(ILayer* layer, const std::string& fieldName) = 0;
};

class TLayerControllerDelegate : public TControllerDelegate {
 public:
  // The layer is not counted: the delegate lives inside the layer's event.
  TLayerControllerDelegate(std::string eventName, ILayer* layer, int logThreshold);

  // "Слой" = the layer, "$EventName" = the event; below the threshold
  // "$Платформа.DisableLog" = true, else the run is logged; then the
  // connected controllers run with the same bag.
  void Perform(IParamValues* params) override;

  // Runs Perform with a new bag holding only "Слой".
  void DataSetNotifyEventConnector();
  // Runs Perform with "Слой", "Данные", "ИндексЗаписи", "КоличествоЗаписей".
  void PumpRecordEventConnector(TStaticSet& data, int index, int count);

  ILayer* Layer() const noexcept { return layer_; }
  int LogThreshold() const noexcept { return threshold_; }
  // The layer drops its reference before it goes.
  void DetachLayer() noexcept { layer_ = nullptr; }

 protected:
  void PutLayer(IParamValues* params);

 private:
  ILayer* layer_;
  int threshold_;
};

class TCanModifyFieldDelegate : public TLayerControllerDelegate,
                                public virtual ICanModifyField,
                                public virtual ILayerFieldHint {
 public:
  TCanModifyFieldDelegate(std::string eventName, ILayer* layer, int logThreshold = 3)
      : TLayerControllerDelegate(std::move(eventName), layer, logThreshold) {}

  // Reads "ЭтоТекущаяЗапись" and "ИмяПоля", writes the answer of
  // PerformNative under "Результат".
  void Perform(IParamValues* params) override;
  // True when disabled. Otherwise the answer starts true; a listener that
  // answers ICanModifyField is asked while the answer is still true; any
  // other runs on a new bag and, when it writes "Результат", the answer
  // becomes the AND of both.
  bool PerformNative(ILayer* layer, const std::string& fieldName, bool isCurrentRecord) override;
  // The non-blank hints of the listeners that give hints, one a line.
  std::string GetHint(ILayer* layer, const std::string& fieldName) override;
};

}  // namespace vt
