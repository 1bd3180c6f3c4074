/*
 * Carries a layer's events to their listeners, either through a parameter bag or, for the question
 * whether a field may be modified, through a direct call. The connectors of
 * TLayerControllerDelegate fill a bag and pass it to Perform, which adds the layer and event name,
 * settles logging and lets the base class run the event. TCanModifyFieldDelegate replaces that
 * path: its Perform unpacks the bag for PerformNative, which asks the listeners one by one and
 * joins their answers.
 */
#include "lib/layer/LayerDelegates.h"

#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

TLayerControllerDelegate::TLayerControllerDelegate(std::string eventName, ILayer* layer, int logThreshold)
    : TControllerDelegate(std::move(eventName), dkPlain), layer_(layer), threshold_(logThreshold) {}

void TLayerControllerDelegate::PutLayer(IParamValues* params) {
  params->Set_Value(kLayerParam, layer_ ? Variant(static_cast<IInterface*>(layer_)) : Variant::Null());
}

void TLayerControllerDelegate::Perform(IParamValues* params) {
  Ptr<IParamValues> own;
  // A caller without a bag gets a temporary one, held by own until the event has run.
  if (!params) {
    own = NewParams();
    params = own.get();
  }
  PutLayer(params);
  params->Set_Value(kEventNameParam, Get_EventName());
  const int level = LayerLogLevel();
  // With a threshold of 4, level 3 switches logging off for this event through the bag, while
  // level 4 writes the two lines below.
  if (level < threshold_) {
    params->Set_Value(kDisableLogParam, true);
  } else {
    // Logged at the level in force, so the lines pass the log's own level
    // check; the empty line is kind 1, the event line kind 5.
    LogEvent("", level, 1);
    LogEvent("Событие датасета " + Get_EventName(), level, 5);
  }
  TControllerDelegate::Perform(params);
}

void TLayerControllerDelegate::DataSetNotifyEventConnector() {
  Ptr<IParamValues> params = NewParams();
  PutLayer(params.get());
  Perform(params.get());
}

void TLayerControllerDelegate::PumpRecordEventConnector(TStaticSet& data, int index, int count) {
  Ptr<IParamValues> params = NewParams();
  PutLayer(params.get());
  params->Set_Value(kPumpDataParam, Variant(static_cast<IInterface*>(static_cast<IObject*>(&data))));
  params->Set_Value(kPumpIndexParam, index);
  params->Set_Value(kPumpCountParam, count);
  Perform(params.get());
}

void TCanModifyFieldDelegate::Perform(IParamValues* params) {
  // The answer goes back in the bag, so without one there is nothing to do.
  if (!params) return;
  const bool isCurrent = params->Get_Value(kIsCurrentRecordParam).AsBool();
  const std::string fieldName = params->AsString(kFieldNameParam);
  params->Set_Value(kResultParam, PerformNative(Layer(), fieldName, isCurrent));
}

bool TCanModifyFieldDelegate::PerformNative(ILayer* layer, const std::string& fieldName, bool isCurrentRecord) {
  // A disabled delegate forbids nothing.
  if (Get_Disabled()) return true;
  bool answer = true;
  for (const Ptr<IController>& listener : Listeners()) {
    if (Ptr<ICanModifyField> native = listener.as<ICanModifyField>()) {
      // Once the answer is false, native listeners are no longer asked, but bag listeners still
      // run. A false is final: native false followed by a bag's true stays false.
      if (answer) answer = native->PerformNative(layer, fieldName, isCurrentRecord);
      continue;
    }
    // Each listener gets a fresh bag, so it cannot see another's result; one that sets no result
    // leaves the answer unchanged.
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(kLayerParam, layer ? Variant(static_cast<IInterface*>(layer)) : Variant::Null());
    bag->Set_Value(kFieldNameParam, fieldName);
    bag->Set_Value(kIsCurrentRecordParam, isCurrentRecord);
    if (LayerLogLevel() < 4) bag->Set_Value(kDisableLogParam, true);
    listener->Perform(bag.get());
    if (bag->CheckValue(kResultParam)) answer = answer && bag->Get_Value(kResultParam).AsBool();
  }
  return answer;
}

namespace {
bool blank(const std::string& s) { return TrimView(s).empty(); }
}  // namespace

std::string TCanModifyFieldDelegate::GetHint(ILayer* layer, const std::string& fieldName) {
  std::string hint;
  if (Get_Disabled()) return hint;
  for (const Ptr<IController>& listener : Listeners()) {
    Ptr<ILayerFieldHint> h = listener.as<ILayerFieldHint>();
    if (!h) continue;
    std::string text = h->GetHint(layer, fieldName);
    // Blank texts add no empty lines; hints "a", " " and "b" give "a" and "b" on two lines.
    if (blank(text)) continue;
    if (!hint.empty()) hint += "\r\n";
    hint += text;
  }
  return hint;
}

}  // namespace vt
