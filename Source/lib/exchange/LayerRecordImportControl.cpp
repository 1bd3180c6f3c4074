/*
 * Counts natural keys during a record import, as four controllers that share one dataset through
 * an entry in the caller's cache. The create step must come first, since counting raises when the
 * entry is clear; the get step hands the data out and the delete step closes it and clears the
 * entry. Counting builds a text key from the layer's current record, preceded by the keys of its
 * captions, and then raises the count of that key or adds it with 1. The controllers hold no state
 * of their own, so separate caches give separate counts.
 */
#include "lib/exchange/LayerRecordImportControl.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/StandardControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kCacheParam = "Кэш";
constexpr const char* kLayerEntry = "Слой";
constexpr const char* kDataParam = "ДанныеНатКлючей";
constexpr const char* kKeyField = "NAT_KEY";
constexpr const char* kCountField = "COUNT";

Variant CacheOf(IParamValues* params) { return params->Get_Value(kCacheParam); }

Variant ReadEntry(const Variant& cache) { return FindValueInObjects(cache, kNatKeysCacheEntry); }

// The dataset behind the entry's value (nil for null and for anything that
// is no dataset adapter).
TStaticSet* DataOfEntry(const Variant& entry) {
  // An interface value may still hold a null pointer, so both are tested before the adapter is
  // unwrapped.
  if (!entry.IsInterface() || !entry.InterfaceRaw()) return nullptr;
  return DataSetOfAdapter(entry.InterfaceRaw());
}

}  // namespace

// The fields have to be added before Open, which makes the dataset ready for the Locate and Append
// calls of the counting step.
Ptr<TStaticSet> NewNatKeysData() {
  auto data = Make<TStaticSet>();
  // The key is kept whole: a text of any length, so that long keys that
  // differ only beyond some length are told apart and counted.
  TField* key = AddFieldToDataSet<TLongStringField>(*data, kKeyField);
  key->SetRequired(true);
  TField* count = AddFieldToDataSet<TIntegerField>(*data, kCountField);
  count->SetRequired(true);
  data->Open();
  return data;
}

void TLayerRecordImportControlCreateNatKeys::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRecordImportControlCreateNatKeys", params, {kCacheParam});
  Ptr<TStaticSet> data = NewNatKeysData();
  Ptr<TDataSetAdapter> adapter = GetDataSetAdapter(Ptr<IInterface>(GetProjectItf()), data, true);
  // The cache receives the adapter rather than the dataset itself; DataOfEntry makes the way back
  // from it.
  SetValueInObjects(CacheOf(params), kNatKeysCacheEntry, Variant(Ptr<IInterface>(adapter)));
}

void TLayerRecordImportControlDeleteNatKeys::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRecordImportControlDeleteNatKeys", params, {kCacheParam});
  const Variant cache = CacheOf(params);
  const Variant entry = ReadEntry(cache);
  if (entry.IsClear()) return;
  // The data is closed before the entry is overwritten, because the entry is the way to reach it.
  // An entry that holds no dataset is just set to null.
  if (TStaticSet* data = DataOfEntry(entry)) data->Close();
  SetValueInObjects(cache, kNatKeysCacheEntry, Variant::Null());
}

void TLayerRecordImportControlGetNatKeys::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRecordImportControlGetNatKeys", params, {kCacheParam});
  const Variant entry = ReadEntry(CacheOf(params));
  // The parameter is set in both cases, so a value left from an earlier call can't be mistaken for
  // the current data.
  params->Set_Value(kDataParam, entry.IsClear() ? Variant(static_cast<IInterface*>(nullptr)) : entry);
}

std::string TLayerRecordImportControl::GetNatKey(ILayer& layer, ILayer* detail) {
  std::string text;
  // Recursion climbs to the outermost caption first, so the text runs from master to detail. For a
  // row 7 under document 15 of 2021 the caption yields "15(Код),2021(Год);" and this layer then
  // appends "7(Строка);".
  if (Ptr<ILayer> caption = layer.GetCaption()) text = GetNatKey(*caption, &layer);

  TStaticSet* data = layer.GetData();
  bool moved = false;
  TBookmark mark = NoBuffer;
  // Only a caption reached from its detail is moved. The layer passed in by Perform has no detail
  // and is read where it stands, so its bookmark and controls are left alone.
  if (detail && data) {
    mark = data->GetBookmark();
    data->DisableControls();
    moved = true;
    if (auto* own = dynamic_cast<TLayer*>(&layer)) own->LocateForDetail(*detail);
  }
  // Used on both the normal and the failing way out of the block below. Clearing the flag first
  // makes a second call do nothing, so EnableControls is called once for the one DisableControls.
  auto restore = [&] {
    if (!moved) return;
    moved = false;
    if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
    data->EnableControls();
  };
  try {
    Ptr<ILayerDescription> description = layer.GetDescription();
    const std::string list = description ? description->GetNaturalKeyStoreList() : std::string();
    std::vector<std::string> names = Split(list, ',', true, true);
    // An empty list can't be let through: records would then share one key, and own.back() below
    // needs a non-empty text.
    if (names.empty())
      throw Exception("TLayerRecordImportControl.GetNatKey: в слое " + (description ? description->GetAlias() : std::string()) +
                      " не указан натуральный ключ!");
    std::string own;
    for (const std::string& name : names) {
      TField* f = data ? data->FieldByName(name) : nullptr;
      // A null still contributes its field name, so the parts keep their places: a null year gives
      // "15(Код),(Год);". Null and empty text therefore give the same key.
      own += (f && !f->IsNull() ? f->AsString() : std::string()) + "(" + name + "),";
    }
    // Replaces the trailing comma, turning "15(Код),2021(Год)," into "15(Код),2021(Год);", which
    // marks where one layer's part ends.
    own.back() = ';';
    text += own;
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return text;
}

void TLayerRecordImportControl::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerRecordImportControl", params, {kLayerEntry, kCacheParam});
  Ptr<ILayer> layer = params->Get_Value(kLayerEntry).AsItf<ILayer>();
  if (!layer) throw EBaseException(this, "Perform", "параметр \"Слой\" не является слоем");
  const Variant entry = ReadEntry(CacheOf(params));
  if (entry.IsClear()) throw Exception("TLayerRecordImportControl.Perform: В кэше отсутвуют данные натуральных ключей!");
  TStaticSet* data = DataOfEntry(entry);
  if (!data) throw EBaseException(this, "Perform", "данные натуральных ключей не являются набором данных");

  // The key is built before the counts are touched, so a layer without a natural key raises and
  // leaves them as they were.
  const std::string key = GetNatKey(*layer);
  // Locate leaves the found row current, and Edit then changes that row. A key met three times is
  // appended with 1, then raised to 2 and 3, so a final count above 1 means a duplicate.
  if (data->Locate(kKeyField, Variant(key), 0)) {
    data->Edit();
    TField* count = data->FieldByName(kCountField);
    count->SetAsInteger(count->AsInteger() + 1);
    data->Post();
  } else {
    data->Append();
    data->FieldByName(kKeyField)->SetAsString(key);
    data->FieldByName(kCountField)->SetAsInteger(1);
    data->Post();
  }
}

void InitModule_uLayerRecordImportControl() {
  RegisterController(kCreateNatKeysControllerName, Make<TLayerRecordImportControlCreateNatKeys>());
  RegisterController(kDeleteNatKeysControllerName, Make<TLayerRecordImportControlDeleteNatKeys>());
  RegisterController(kGetNatKeysControllerName, Make<TLayerRecordImportControlGetNatKeys>());
  RegisterController(kLayerRecordImportControlName, Make<TLayerRecordImportControl>());
}

namespace {
// Runs during static initialization and only records the init routine under the module's name; the
// controllers are registered when that routine is called. The comma expression gives the constant
// its value.
const bool kRoutineSetLayerRecordImportControl =
    (SetModuleInitRoutine("uLayerRecordImportControl", &InitModule_uLayerRecordImportControl), true);
}  // namespace

}  // namespace vt
