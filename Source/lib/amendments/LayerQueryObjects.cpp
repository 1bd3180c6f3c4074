// Layer modify queries and their in-memory processor.

#include "lib/amendments/LayerQueryObjects.h"

#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kLayerQueryConditionVar = "Condition";

Ptr<ILayer> LayerQueryCreate(const std::string& alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TCalcLayerToSourceQueryProcessor", "GetLayer", "нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 0, layer);
  if (!layer)
    throw EBaseException("TCalcLayerToSourceQueryProcessor", "GetLayer", "не удалось создать слой " + alias);
  return layer;
}

// One mapping per entry of the map, in its order, to the dataset's field of
// the entry's name (the dataset's error for a name it lacks).
Ptr<IList> LayerQueryMappings(TStaticSet& data, TInterfaceMap* map) {
  auto list = Make<TArrayList>();
  for (int i = 0; map && i < map->Count(); ++i) {
    TField* field = data.FieldByName(map->NameAt(i));
    list->Add(Variant(Ptr<ISectorToValueMapping>(Make<TSectorToValueMapping>(field, map->ItemAt(i)))));
  }
  return list;
}

std::string LayerQueryKeyNames(TInterfaceMap* map) {
  std::string names;
  for (int i = 0; map && i < map->Count(); ++i) {
    if (i > 0) names += ';';
    names += map->NameAt(i);
  }
  return names;
}

std::vector<Ptr<ISectorToValueMapping>> LayerQueryItems(IList* list) {
  std::vector<Ptr<ISectorToValueMapping>> out;
  for (int i = 0; list && i < list->Count(); ++i) {
    auto m = list->Get(i).AsItf<ISectorToValueMapping>();
    if (!m)
      throw EIllegalArgumentException("TCalcLayerToSourceQueryProcessor", "GetLayer",
                                      "элемент " + std::to_string(i) + " списка полей не является ISectorToValueMapping");
    out.push_back(std::move(m));
  }
  return out;
}

// Writes each mapping's value text on the record into its field of the
// current row; an empty text clears the field.
void LayerQueryCopy(const std::vector<Ptr<ISectorToValueMapping>>& mappings, TQueryRecordBuffer record) {
  for (const auto& m : mappings) {
    const std::string text = GetStringFromValue(m->GetValue().get(), record);
    if (text.empty()) m->GetField()->Clear();
    else m->GetField()->SetAsString(text);
  }
}

}  // namespace

// ---------------------------------------------------------------- the query

TLayerModifyQuery::TLayerModifyQuery(std::string tableName)
    : TModifyRecordQuery(std::move(tableName)), keys_(Make<TInterfaceMap>()) {}

void TLayerModifyQuery::DoFinalize() {
  if (keys_) keys_->Clear();
  TModifyRecordQuery::DoFinalize();
}

std::string GetStringFromValue(IInterface* value, TQueryRecordBuffer record) {
  if (!value) return {};
  if (auto param = Query<IQueryParam>(value)) return param->GetValueAsString(record);
  if (auto object = Query<IObject>(value)) return object->ToString();
  return {};
}

// ---------------------------------------------------------------- the processor

Ptr<ILayer> TCalcLayerToSourceQueryProcessor::GetLayer(IUpdateQuery* query, Ptr<IList>& keys, Ptr<IList>& fields) {
  auto q = Query<ILayerModifyQuery>(query);
  if (!q) throw EIllegalArgumentException(this, "GetLayer", kLayerQueryNotSupported);
  Ptr<IParamValues> data = q->Get_ProcessorData();
  if (!data) {
    data = NewParams();
    q->Set_ProcessorData(data);
  }

  Ptr<ILayer> layer = data->Get_Value(kLayerQueryLayerEntry).AsItf<ILayer>();
  if (!layer) {
    layer = LayerQueryCreate(q->Get_TableName());
    if (Ptr<IDocCondition> condition = q->Get_Condition()) {
      Ptr<IVariables> context = CoVariables::Create();
      context->SetValue(kLayerQueryConditionVar, Variant(Ptr<IInterface>(Query<IInterface>(condition))));
      layer->Open(context, true);
    } else {
      layer->Open(nullptr, true);
    }
    layer->GetData()->SetIndexFieldNames(LayerQueryKeyNames(q->KeyValues().get()));
    data->Set_Value(kLayerQueryLayerEntry, Variant(Ptr<IInterface>(layer)));
  }
  TStaticSet* set = layer->GetData();
  if (!set) throw EIllegalArgumentException(this, "GetLayer", "у слоя " + layer->GetAlias() + " нет данных");

  keys = data->Get_Value(kLayerQueryKeysEntry).AsItf<IList>();
  if (!keys) {
    keys = LayerQueryMappings(*set, q->KeyValues().get());
    data->Set_Value(kLayerQueryKeysEntry, Variant(keys));
  }
  fields = data->Get_Value(kLayerQueryFieldsEntry).AsItf<IList>();
  if (!fields) {
    fields = LayerQueryMappings(*set, q->FieldValues().get());
    data->Set_Value(kLayerQueryFieldsEntry, Variant(fields));
  }
  return layer;
}

bool TCalcLayerToSourceQueryProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                                    TQueryRecordBuffer /*oldData*/) {
  if (!Query<ILayerModifyQuery>(query)) throw EIllegalArgumentException(this, "ProcessQuery", kLayerQueryNotSupported);
  Ptr<IList> keyList, fieldList;
  Ptr<ILayer> layer = GetLayer(query, keyList, fieldList);
  TStaticSet& set = *layer->GetData();
  const std::vector<Ptr<ISectorToValueMapping>> keys = LayerQueryItems(keyList.get());
  const std::vector<Ptr<ISectorToValueMapping>> fields = LayerQueryItems(fieldList.get());

  const bool scoped = !keys.empty();
  if (scoped) {
    std::vector<Variant> values;
    values.reserve(keys.size());
    for (const auto& k : keys) {
      std::string text = GetStringFromValue(k->GetValue().get(), newData);
      values.push_back(text.empty() ? Variant::Null() : Variant(std::move(text)));
    }
    set.SetScope(values);
  }

  bool result = false;
  try {
    bool empty = DeleteWhenEmpty;
    for (std::size_t i = 0; empty && i < fields.size(); ++i)
      empty = GetStringFromValue(fields[i]->GetValue().get(), newData).empty();

    const int expected = query->Get_RowsExpected();
    const int count = set.RecordCount();
    if (count > 0) {
      result = expected == -1 || expected == count;
      set.First();
      while (!set.Eof()) {
        if (empty) {
          const int before = set.RecordCount();
          set.Delete();
          if (set.RecordCount() == before) set.Next();
          if (set.RecordCount() == 0) break;
        } else {
          set.Edit();
          LayerQueryCopy(fields, newData);
          set.Post();
          set.Next();
        }
      }
    } else {
      result = expected == -1 || expected == 1;
      if (!empty) {
        set.Append();
        LayerQueryCopy(fields, newData);
        LayerQueryCopy(keys, newData);
        set.Post();
      }
    }
  } catch (...) {
    if (set.State() == TDataSetState::dsEdit || set.State() == TDataSetState::dsInsert) set.Cancel();
    if (scoped) set.CancelRange();
    throw;
  }
  if (scoped) set.CancelRange();
  return result;
}

}  // namespace vt
