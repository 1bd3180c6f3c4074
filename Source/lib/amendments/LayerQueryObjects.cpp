// Layer modify queries and their in-memory processor.

#include "lib/amendments/LayerQueryObjects.h"

#include <algorithm>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

// Name of the variable through which GetLayer hands the query's condition to the target layer when
// opening it.
constexpr const char* kLayerQueryConditionVar = "Condition";

// Throws instead of returning null, so GetLayer can use the new layer without a check.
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

// Keys A and B give "A;B". ProcessQuery builds its scope values in this same order, so the two
// must stay in step.
std::string LayerQueryKeyNames(TInterfaceMap* map) {
  std::string names;
  for (int i = 0; map && i < map->Count(); ++i) {
    if (i > 0) names += ';';
    names += map->NameAt(i);
  }
  return names;
}

// Turns the untyped list into typed mappings. A null list gives no mappings, and a foreign element
// throws with its zero-based index.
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

// A target record as it was before the processor changed it, put back when
// the save that runs the query fails: the processor's writes are made in
// memory, and the target layer's own save would otherwise carry the values
// of a save that did not happen.
struct TLayerQueryRecordState {
  // The kind selects the undo: kChanged writes the old values back into the same buffer, kRemoved
  // appends the row again, kAppended takes the new row out.
  enum Kind { kChanged, kRemoved, kAppended };
  Ptr<TStaticSet> Data;
  TRecordBuffer Buffer = NoBuffer;
  Kind What = kChanged;
  int Status = usUnmodified;
  std::vector<Variant> Values;  // one per sector; Null for a null value

  // The record's values and status before a change.
  static TLayerQueryRecordState Before(TStaticSet& set, TRecordBuffer buffer) {
    // Must run before Edit or Delete, since it reads the values and the update status straight
    // from the record's buffer.
    TLayerQueryRecordState state;
    state.Data = Ptr<TStaticSet>(&set);
    state.Buffer = buffer;
    state.Status = set.UpdateStatusOf(buffer);
    TRelation& relation = set.Relation();
    state.Values.reserve(static_cast<std::size_t>(relation.SectorCount()));
    for (int i = 0; i < relation.SectorCount(); ++i) {
      const TSector& sector = relation.Sector(i);
      state.Values.push_back(sector.BufIsNull(buffer) ? Variant::Null() : sector.GetBufVariant(buffer));
    }
    return state;
  }

  void WriteValues(TRecordBuffer buffer) const {
    TRelation& relation = Data->Relation();
    // Values are matched to sectors by index, so the loop stops at the shorter of the two.
    const int count = std::min(relation.SectorCount(), static_cast<int>(Values.size()));
    for (int i = 0; i < count; ++i) {
      TSector& sector = relation.Sector(i);
      if (Values[static_cast<std::size_t>(i)].IsNull())
        sector.BufClear(buffer);
      else
        sector.SetBufVariant(buffer, Values[static_cast<std::size_t>(i)]);
    }
  }

  void Restore() const {
    TStaticSet& set = *Data;
    // A closed dataset has no rows left to put back.
    if (!set.Active()) return;
    switch (What) {
      case kAppended:
        // The appended row may be gone or out of the cursor's reach by now; then there is nothing
        // to take out.
        if (!set.Relation().BufferInUse(Buffer) || !set.GotoBookmark(Buffer)) return;
        // With cached updates a row that is still a pending insert is reverted; in other cases it
        // is deleted like an ordinary row.
        if (set.CachedUpdates() && set.UpdateStatus() == usInserted)
          set.RevertRecord();
        else
          set.Delete();
        return;
      case kRemoved:
        // A pending insert that the processor deleted: it comes back as it
        // was, still to be inserted.
        WriteValues(set.AppendBuffer(Status));
        break;
      case kChanged:
        // A row deleted by the processor also comes here if its buffer stayed in use. Putting the
        // old status back then undoes the deletion along with the values.
        if (!set.Relation().BufferInUse(Buffer)) return;
        set.BeginBufferChange(Buffer);
        WriteValues(Buffer);
        if (set.CachedUpdates()) set.SetUpdateStatus(Buffer, Status);
        break;
    }
    set.RefreshView();
  }
};

// Remembers the change of a record in the running save (nothing outside a
// save): kChanged and kRemoved from the state taken before the change,
// kAppended with the new record's buffer.
void LayerQueryRemember(TLayerQueryRecordState state) {
  // The buffer is checked after the change: if the deletion released it, Restore cannot write into
  // it and has to append a new one.
  if (state.What != TLayerQueryRecordState::kAppended && !state.Data->Relation().BufferInUse(state.Buffer))
    state.What = TLayerQueryRecordState::kRemoved;
  // The closure owns the saved values and a reference to the dataset, so it does not depend on the
  // processor's local variables.
  RememberSaveUndo([state = std::move(state)] { state.Restore(); });
}

}  // namespace

// ---------------------------------------------------------------- the query

TLayerModifyQuery::TLayerModifyQuery(std::string tableName)
    : TModifyRecordQuery(std::move(tableName)), keys_(Make<TInterfaceMap>()) {}

// Releases the key values before the base class finalizes its own part; the map object itself
// stays in place.
void TLayerModifyQuery::DoFinalize() {
  if (keys_) keys_->Clear();
  TModifyRecordQuery::DoFinalize();
}

std::string GetStringFromValue(IInterface* value, TQueryRecordBuffer record) {
  if (!value) return {};
  // The parameter test comes first, so a value that is both a parameter and an object is read from
  // the record. A null value, or one of neither kind, gives an empty text.
  if (auto param = Query<IQueryParam>(value)) return param->GetValueAsString(record);
  if (auto object = Query<IObject>(value)) return object->ToString();
  return {};
}

// ---------------------------------------------------------------- the processor

Ptr<ILayer> TCalcLayerToSourceQueryProcessor::GetLayer(IUpdateQuery* query, Ptr<IList>& keys, Ptr<IList>& fields) {
  auto q = Query<ILayerModifyQuery>(query);
  if (!q) throw EIllegalArgumentException(this, "GetLayer", kLayerQueryNotSupported);
  // The processor data carries the layer and both lists from one record to the next; without it
  // each record would open the target again.
  Ptr<IParamValues> data = q->Get_ProcessorData();
  if (!data) {
    data = NewParams();
    q->Set_ProcessorData(data);
  }

  Ptr<ILayer> layer = data->Get_Value(kLayerQueryLayerEntry).AsItf<ILayer>();
  if (!layer) {
    layer = LayerQueryCreate(q->Get_TableName());
    // The condition travels as a variable of the opening context; a query without one opens the
    // layer with no context.
    if (Ptr<IDocCondition> condition = q->Get_Condition()) {
      Ptr<IVariables> context = CoVariables::Create();
      context->SetValue(kLayerQueryConditionVar, Variant(Ptr<IInterface>(Query<IInterface>(condition))));
      layer->Open(context, true);
    } else {
      layer->Open(nullptr, true);
    }
    // The index is set once, when the layer is opened, and the scope that ProcessQuery sets for
    // each record relies on its field order.
    layer->GetData()->SetIndexFieldNames(LayerQueryKeyNames(q->KeyValues().get()));
    data->Set_Value(kLayerQueryLayerEntry, Variant(Ptr<IInterface>(layer)));
  }
  TStaticSet* set = layer->GetData();
  if (!set) throw EIllegalArgumentException(this, "GetLayer", "у слоя " + layer->GetAlias() + " нет данных");

  // The mappings hold pointers to fields of this layer's dataset, so the lists must be kept and
  // replaced together with the layer.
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

// Narrows the target to the rows of the record's key values, then edits or deletes each of them,
// or appends one row if there are none. Each change is remembered for undo right after it is made.
bool TCalcLayerToSourceQueryProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                                    TQueryRecordBuffer /*oldData*/) {
  if (!Query<ILayerModifyQuery>(query)) throw EIllegalArgumentException(this, "ProcessQuery", kLayerQueryNotSupported);
  Ptr<IList> keyList, fieldList;
  Ptr<ILayer> layer = GetLayer(query, keyList, fieldList);
  TStaticSet& set = *layer->GetData();
  const std::vector<Ptr<ISectorToValueMapping>> keys = LayerQueryItems(keyList.get());
  const std::vector<Ptr<ISectorToValueMapping>> fields = LayerQueryItems(fieldList.get());

  // Without key values no scope is set, and the loop below runs over the rows of the whole
  // dataset.
  const bool scoped = !keys.empty();
  if (scoped) {
    std::vector<Variant> values;
    values.reserve(keys.size());
    for (const auto& k : keys) {
      std::string text = GetStringFromValue(k->GetValue().get(), newData);
      // An empty key text becomes Null, matching LayerQueryCopy, which clears the field for an
      // empty text.
      values.push_back(text.empty() ? Variant::Null() : Variant(std::move(text)));
    }
    set.SetScope(values);
  }

  bool result = false;
  try {
    // Stays true only while each written text is empty: "" and "" delete the row, "" and "0" edit
    // it. With DeleteWhenEmpty off it starts false and the fields are not examined.
    bool empty = DeleteWhenEmpty;
    for (std::size_t i = 0; empty && i < fields.size(); ++i)
      empty = GetStringFromValue(fields[i]->GetValue().get(), newData).empty();

    const int expected = query->Get_RowsExpected();
    const int count = set.RecordCount();
    if (count > 0) {
      // Expected rows of -1 accept any number. The count only decides the answer: with 1 expected
      // and 3 found the result is false, yet all 3 rows are processed.
      result = expected == -1 || expected == count;
      set.First();
      while (!set.Eof()) {
        TLayerQueryRecordState state = TLayerQueryRecordState::Before(set, set.CurrentBuffer());
        if (empty) {
          // If the count fell, the cursor already stands on the following row and Next would skip
          // it. If the count is unchanged, the loop has to step on itself.
          const int before = set.RecordCount();
          set.Delete();
          LayerQueryRemember(std::move(state));
          if (set.RecordCount() == before) set.Next();
          if (set.RecordCount() == 0) break;
        } else {
          set.Edit();
          LayerQueryCopy(fields, newData);
          set.Post();
          LayerQueryRemember(std::move(state));
          set.Next();
        }
      }
    } else {
      // Here the answer describes one row to append. It is the same when all written values are
      // empty and nothing is appended.
      result = expected == -1 || expected == 1;
      if (!empty) {
        set.Append();
        // The buffer is taken while the new row is active, because Restore later finds the row by
        // it.
        const TRecordBuffer appended = set.ActiveBuffer();
        LayerQueryCopy(fields, newData);
        // Keys are written after the fields, so for a field present in both lists the key value
        // wins and the row fits its own scope.
        LayerQueryCopy(keys, newData);
        set.Post();
        TLayerQueryRecordState state;
        state.Data = Ptr<TStaticSet>(&set);
        state.Buffer = appended;
        state.What = TLayerQueryRecordState::kAppended;
        LayerQueryRemember(std::move(state));
      }
    }
  } catch (...) {
    // The dataset is kept for later records, so an open edit is cancelled and the scope lifted
    // before the error goes on. Rows already posted are left to the remembered undo steps.
    if (set.State() == TDataSetState::dsEdit || set.State() == TDataSetState::dsInsert) set.Cancel();
    if (scoped) set.CancelRange();
    throw;
  }
  if (scoped) set.CancelRange();
  return result;
}

}  // namespace vt
