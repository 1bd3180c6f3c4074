/*
 * Computes the text key of a record from its layer's key fields and puts it in the record's
 * new-data buffer during a save or a pumping. The builder turns the layer description into a query
 * object holding one parameter per key field, a list of watched fields and the index of the target
 * column. The processor later reads those parameters for a given buffer, joins their texts and
 * writes the result. Both sides share only the query object, so the builder has to run first. The
 * pump controller drives the same pair over a whole dataset, and the last controller adds that
 * step to a pipeline's step list.
 */
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/layer/LayerCommit.h"

#include <algorithm>

#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kEnumFieldType = 8;
constexpr int kReferenceFieldTypeNaturalKeyOnSave = 13;

// Only a blank or a comma counts; a tab or a double quote alone leaves the text unquoted.
bool needsQuotes(const std::string& text) {
  return text.find(' ') != std::string::npos || text.find(',') != std::string::npos;
}

}  // namespace

// One instance per process, made on the first call. The builder reads it on each run, so a hook
// set later affects only the queries built after that.
TNaturalKeyHooks& NaturalKeyHooks() {
  static TNaturalKeyHooks hooks;
  return hooks;
}

std::string QuoteNaturalKeyComponent(const std::string& text) {
  return needsQuotes(text) ? "\"" + text + "\"" : text;
}

std::string JoinNaturalKeyComponents(const std::vector<std::string>& components) {
  std::string key;
  for (const std::string& value : components) {
    // The test is on the text built so far, not on the position. Empty components are therefore
    // dropped at the front but kept later: "", "A", "", "B" gives "A", then "A,", then "A,,B".
    if (key.empty())
      key = value;
    else
      key += "," + value;
  }
  return key;
}

// ---------------------------------------------------------------- query, processor

TCalculateNauralKeyQuery::TCalculateNauralKeyQuery()
    : components_(Make<TInterfaceListEx>()), watched_(Make<TInterfaceListEx>()) {}

// The dataset is a plain pointer that the query does not own, so it is only forgotten here. The
// processor checks it for null and then does nothing.
void TCalculateNauralKeyQuery::DoFinalize() {
  components_->Clear();
  watched_->Clear();
  dataSet_ = nullptr;
  TUpdateQuery::DoFinalize();
}

// Answers true on every path, including those where nothing is written. A negative buffer number
// stands for an absent buffer.
bool TDoInsertRecordUpdateNaturalKeyLayerProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                                                 TQueryRecordBuffer oldData) {
  auto nk = Query<TCalculateNauralKeyQuery>(query);
  if (!nk || !nk->DataSet() || nk->GetNaturalKeyStore().IsEmpty() || newData < 0) return true;
  Ptr<TInterfaceListEx> watched = nk->GetStoredKeyFields();
  // The comparison runs only with watched fields and an old buffer at hand. With an empty watch
  // list the key is computed every time.
  if (watched->Count() > 0 && oldData >= 0) {
    bool changed = false;
    for (int i = 0; i < watched->Count() && !changed; ++i) {
      auto p = watched->GetAs<IQueryParam>(i);
      if (!p) continue;
      const bool newNull = p->ValueIsNull(newData), oldNull = p->ValueIsNull(oldData);
      // Null and empty text count as different here, so a field going from null to "" still
      // triggers a new key. The texts are compared only when both sides hold a value.
      if (newNull != oldNull)
        changed = true;
      else if (!newNull && p->GetValueAsString(newData) != p->GetValueAsString(oldData))
        changed = true;
    }
    if (!changed) return true;
  }
  std::vector<std::string> components;
  Ptr<TInterfaceListEx> params = nk->FieldValues();
  for (int i = 0; i < params->Count(); ++i)
    if (auto p = params->GetAs<IQueryParam>(i)) components.push_back(p->GetValueAsString(newData));
  // The store value is a sector index in the dataset's relation, as the builder set it, not a
  // field name.
  TSector& store = nk->DataSet()->Relation().Sector(nk->GetNaturalKeyStore().AsInt());
  RememberSaveWrite(*nk->DataSet(), store.Index(), newData);
  store.SetBufString(newData, JoinNaturalKeyComponents(components));
  return true;
}

// ---------------------------------------------------------------- components

std::string TSectorQueryParamWithQuote::GetValueAsString(TQueryRecordBuffer buffer) {
  return QuoteNaturalKeyComponent(TSectorQueryParam::GetValueAsString(buffer));
}

TEnumSectorQueryParam::TEnumSectorQueryParam(TStaticSet& dataSet, Ptr<TStaticSet> values,
                                             const std::string& fieldName)
    : TSectorQueryParam(dataSet, fieldName, false), values_(std::move(values)) {}

std::string TEnumSectorQueryParam::GetValueAsString(TQueryRecordBuffer buffer) {
  // An empty text is still a component: between "A" and "B" it yields "A,,B".
  if (Sector().BufIsNull(buffer)) return {};
  const std::int64_t code = Sector().GetBufInt64(buffer);
  // The name is used only if the enumeration is open, has both columns and holds the code.
  // Otherwise control falls through to the decimal code, which needs no quoting.
  if (values_ && values_->Active() && values_->FindField("Val") && values_->FindField("Name") &&
      values_->Locate("Val", Variant(static_cast<long long>(code))))
    return QuoteNaturalKeyComponent(values_->FieldByName("Name")->AsString());
  return std::to_string(code);
}

// Splits the link into two parallel lists: column names in the handbook, and the sectors of this
// layer's record that hold the values to look for. The lookup pairs them by position, so both must
// be filled in the same pass.
TLinkedFieldQueryParam::TLinkedFieldQueryParam(ILayer& layer, const std::string& fieldName)
    : TSectorQueryParam(*layer.GetData(), fieldName, false), customizer_(layer.GetCustomizer()), fieldName_(fieldName) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IList> linked = fields ? fields->GetLinkedFieldList(fieldName) : nullptr;
  TStaticSet& data = *layer.GetData();
  for (int i = 0; linked && i < linked->Count(); ++i) {
    auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
    // Linked fields with a role of 3 or more take no part in the lookup.
    if (!entry || entry->GetFieldRole() >= 3) continue;
    keyNames_ += entry->GetLinkedName() + ";";
    keyList_.push_back(entry->GetLinkedName());
    TField* f = data.FieldByName(entry->GetFieldName());
    keyColumns_.push_back(&data.Relation().SectorByName(f->FieldName()));
  }
  // Drops the last separator: "A;B;" becomes "A;B".
  if (!keyNames_.empty()) keyNames_.pop_back();
}

// Keeps the link information between calls, so a run over many records asks the customizer once
// unless a lookup misses. A refresh asks the customizer again as well.
Ptr<ILayerHandbookObject> TLinkedFieldQueryParam::info(bool refresh) {
  // A refresh makes the link read its handbook anew (a record saved since
  // it was read is then found).
  if (refresh && info_)
    if (Ptr<IRefreshable> r = Query<IRefreshable>(info_)) r->Refresh();
  if ((!info_ || refresh) && customizer_) info_ = customizer_->GetLinkedFieldInfo(fieldName_);
  return Query<ILayerHandbookObject>(info_);
}

// Looks in the handbook at most twice: first as it was last read, then once more after a refresh.
// A record still not found stops the work with an exception rather than giving an incomplete key.
std::string TLinkedFieldQueryParam::GetValueAsString(TQueryRecordBuffer buffer) {
  std::vector<Variant> values;
  bool allNull = true;
  for (TSector* column : keyColumns_) {
    values.push_back(column->GetBufVariant(buffer));
    if (!column->BufIsNull(buffer)) allNull = false;
  }
  // Only a wholly null reference gives an empty component; a partly null one is still looked up.
  // With no key columns the flag stays true, so the result is empty too.
  if (allNull) return {};

  // Hands the source layer back even when the record is not found, because the error message below
  // names its alias.
  auto locate = [&](ILayerHandbookObject* handbook, Ptr<ILayer>& source) -> bool {
    source = handbook ? handbook->GetSourceLayer() : nullptr;
    TStaticSet* data = source ? source->GetData() : nullptr;
    return data && data->Active() && data->Locate(keyNames_, values, loCaseInsensitive);
  };
  Ptr<ILayer> source;
  bool found = locate(info(false).get(), source);
  if (!found) {
    Ptr<ILayerHandbookObject> refreshed = info(true);
    // Without the linked-field information there is no handbook to look
    // in: that is a missing part of the system, not a missing record.
    if (!refreshed)
      throw Exception("Натуральный ключ: нет сведений о справочнике поля-ссылки " + fieldName_ +
                      " (настройщик слоя не дал GetLinkedFieldInfo)");
    found = locate(refreshed.get(), source);
  }
  if (found) {
    // The handbook's key is taken as it stands, without quoting: key "A,B" after a component "X"
    // gives "X,A,B".
    TField* key = source->GetData()->FindField(kNaturalKeyField);
    return key ? key->AsString() : std::string();
  }
  std::string message = kRefIntegrityMissingRecordMessage + (source ? source->GetAlias() : std::string()) + "]:";
  for (std::size_t i = 0; i < keyList_.size(); ++i)
    message += "\r\n" + keyList_[i] + " = " + (i < values.size() ? values[i].AsString() : std::string());
  throw Exception(message);
}

// ---------------------------------------------------------------- builder

void TCreateInsertQueryCreateNaturalKeyForLayer::Perform(IParamValues* params) {
  constexpr const char* kPlace = "TCreateInsertQueryCreateNaturalKeyForLayer";
  CheckRequiredParams(kPlace, params, {kSaveLayerEntry, kSaveQueriesEntry, kSaveRecordStatusEntry});
  auto queries = params->AsItf<IParamValues>(kSaveQueriesEntry);
  auto layer = params->AsItf<ILayer>(kSaveLayerEntry);
  if (!queries || !layer)
    throw EIllegalArgumentException(kPlace, "Perform", "параметры \"Слой\" и \"Запросы\" должны быть объектами");
  const int options = layer->GetLayerOptions();
  // A layer with this option gets a query only when the caller asks for one through the bag;
  // otherwise the query list is left untouched.
  if ((options & kLayerOptionKeyOnRequestOnly) && !params->CheckValue(kCreateQueryEntry)) return;
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* data = layer->GetData();
  if (!description || !data) throw EIllegalArgumentException(kPlace, "Perform", "у слоя нет описания или данных");

  auto q = Make<TCalculateNauralKeyQuery>();
  q->Set_Priority(kNaturalKeyQueryPriority);
  q->Set_Note(kNaturalKeyQueryNote + layer->GetAlias());
  q->Set_UpdateFailAction(ufaFail);
  q->Set_RowsExpected(1);
  q->Set_AskCanProcess(false);
  q->Set_Processor(Make<TDoInsertRecordUpdateNaturalKeyLayerProcessor>(description->GetTableName()));
  q->SetDataSet(data);
  // A dataset without the column gets no key written.
  if (TField* store = data->FindField(kNaturalKeyField))
    q->SetNaturalKeyStore(Variant(data->Relation().SectorByName(store->FieldName()).Index()));

  // Watched fields are collected only for a modification without the recalculation option. For an
  // insert the list stays empty, which makes the processor compute the key unconditionally.
  if (params->AsInteger(kSaveRecordStatusEntry) == kSaveStatusModify && !(options & kLayerOptionRecalcKeyOnEveryModify)) {
    for (const std::string& item : CommaTextToStrings(description->GetNaturalKeyStoreList())) {
      const std::string name = Trim(item);
      // Names the dataset lacks are skipped. If none remain, the key is computed on each
      // modification.
      if (!name.empty() && data->FindField(name)) q->GetStoredKeyFields()->Add(Make<TSectorQueryParam>(*data, name));
    }
  }

  struct TKeyField {
    int position;
    int type;
    int enumId;
    std::string name;
  };
  std::vector<TKeyField> keyFields;
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  for (const std::string& item : CommaTextToStrings(description->GetNaturalKeyList(false))) {
    const std::string name = Trim(item);
    if (name.empty() || !fields || !fields->Find(name)) continue;
    keyFields.push_back({fields->GetNaturalKey(), fields->GetFieldType(), fields->GetEnumId(), fields->GetFieldName()});
  }
  // The position in the description decides the order, not the order of the list. Fields with
  // equal positions keep their list order: A at 2, B at 1, C at 2 gives B, A, C.
  std::stable_sort(keyFields.begin(), keyFields.end(),
                   [](const TKeyField& a, const TKeyField& b) { return a.position < b.position; });
  if (!q->Get_ProcessorData()) q->Set_ProcessorData(NewParams());
  // Parameters are added in sorted order, and the processor joins them in that same order.
  // Changing the order here changes the text of newly computed keys.
  for (const TKeyField& f : keyFields) {
    Ptr<IInterface> param;
    if (f.type == kEnumFieldType) {
      // Unset: the enumeration of the layers manager's enum store.
      Ptr<TStaticSet> values;
      // A hook that is set takes precedence over the layers manager. If it returns nil, the
      // parameter falls back to the decimal code.
      if (NaturalKeyHooks().GetEnumValues) {
        values = NaturalKeyHooks().GetEnumValues(f.enumId);
      } else if (Ptr<TLayersManager> manager = FindLayersManager()) {
        values = manager->GetEnumStore().GetEnum(f.enumId);
      } else {
        throw Exception("TCreateInsertQueryCreateNaturalKeyForLayer: нет менеджера слоёв и GetEnumValues не задан, "
                        "перечисление " + std::to_string(f.enumId) + " поля " + f.name + " не получить");
      }
      param = Make<TEnumSectorQueryParam>(*data, values, f.name);
    } else if (f.type == kReferenceFieldTypeNaturalKeyOnSave) {
      param = Make<TLinkedFieldQueryParam>(*layer, f.name);
    } else {
      param = Make<TSectorQueryParamWithQuote>(*data, f.name);
    }
    q->FieldValues()->Add(param);
  }
  // The query is published last, so an exception above leaves no half-built query in the list. The
  // pump controller fetches it under this same name.
  queries->Set_Value(kNaturalKeyQueryName, Variant(Ptr<IUpdateQuery>(q)));
}

// Each event gets its own builder object. Builders keep no state between runs; they take all they
// need from the bag.
bool ConnectNaturalKeyBuilderToLayer(ILayer* layer) {
  if (!layer || !layer->FromLayerData() || layer->IsCalculatedLayer()) return false;
  layer->ConnectController(kInsertQueriesEvent, Make<TCreateInsertQueryCreateNaturalKeyForLayer>());
  layer->ConnectController(kModifyQueriesEvent, Make<TCreateInsertQueryCreateNaturalKeyForLayer>());
  return true;
}

void TCalculateNaturalKeyOnPumpRecord::Perform(IParamValues* params) {
  CheckRequiredParams("Вычисление натурального ключа для слоя", params, {kSaveLayerEntry});
  auto layer = params->AsItf<ILayer>(kSaveLayerEntry);
  if (!layer || !layer->GetData()) return;
  auto queries = NewParams();
  // The bag imitates an insert with an explicit request: the status keeps the watch list empty,
  // and the 1 gets past the on-request-only option.
  auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(layer))},
                        {kSaveQueriesEntry, Variant(queries)},
                        {kSaveRecordStatusEntry, Variant(kSaveStatusInsert)},
                        {kCreateQueryEntry, Variant(1)}});
  Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
  auto q = queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName);
  if (!q || !q->Get_Processor()) return;
  TRelation& relation = layer->GetData()->Relation();
  for (int i = 0; i < relation.RecordCount(); ++i) {
    const TRecordBuffer buffer = relation.Buffer(i);
    // The same buffer serves as new and old data. A watch list would never see a change here,
    // which is why the insert status above matters.
    q->Get_Processor()->ProcessQuery(q.get(), buffer, buffer);
  }
}

void TSetCalculateNaturalKeyOnPumpRecord::Perform(IParamValues* params) {
  CheckRequiredParams("Установка запроса на вычисление натурального ключа", params, {"Описание"});
  Ptr<IList> steps = params->Get_Value("Описание").AsItf<IList>();
  if (!steps)
    throw EIllegalArgumentException("TSetCalculateNaturalKeyOnPumpRecord", "Perform",
                                    "параметр \"Описание\" не является списком");
  auto step = Make<TPipelineControllerDefImpl>(kCalculateNaturalKeysController, "", kCalculateNaturalKeysStepOrder);
  // The mapping must be in place for the step to work, since the pump controller requires the
  // layer in its bag.
  step->Get_ParamsMapping()->Add(
      Variant(Ptr<IInterface>(Make<TCallerParamMappingDefImpl>("Слой", "Параметры", "Layer", mdIn, ""))));
  steps->Add(Variant(Ptr<IInterface>(step)));
}

}  // namespace vt
