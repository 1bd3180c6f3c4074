/*
 * Computes the next number of a record's group and writes it into the layer's field. The largest
 * number is the greater of two results: a max query restricted by the group's keys and a scan of
 * the records in memory. For one record that result plus one is written directly; for all
 * unnumbered records a cache per group lives through the run, so that the database is asked once
 * for each group and later records count on from there. Both the scan and the run lift the
 * dataset's filter and range and put the view back, also when an exception passes through.
 */
#include "lib/controllers/LastNumberController.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerCommit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLastNumberSender = "TSetLastNumberInLayer";
// Bytes of a group's key kept in the lock table (a longer key is cut: two
// groups may then share a lock row, which only makes one wait for the other).
constexpr std::size_t kNumberLockKeyBytes = 250;

[[noreturn]] void LastNumberFieldNotFound(const std::string& field, ILayer& layer) {
  throw Exception("Поле \"" + field + "\" не найдено в слое " + layer.GetAlias());
}

// Chooses the type under which a key value is bound. Booleans go as integers, and a type not
// listed goes as a string, which the caller must then give a size.
TDbFieldType LastNumberDbType(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean:
      return TDbFieldType::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return TDbFieldType::Float;
    case TFieldType::ftDate:
      return TDbFieldType::Date;
    case TFieldType::ftDateTime:
      return TDbFieldType::DateTime;
    default:
      return TDbFieldType::String;
  }
}

// Two nulls belong to the same group, a null and a value do not. Numbers are compared as doubles,
// so an integer 5 equals a float 5.0; other values are compared as text.
bool SameGroupValue(const Variant& a, const Variant& b) {
  if (a.IsClear() || b.IsClear()) return a.IsClear() && b.IsClear();
  if (a.IsNumeric() && b.IsNumeric()) return a.AsDouble() == b.AsDouble();
  return a.AsString() == b.AsString();
}

// A name that goes into the statement's text.
const std::string& LastNumberSqlName(const std::string& name, const char* what) {
  // Table and column names cannot be bound like values, so they are joined into the text and have
  // to pass this check first.
  if (!IsPlainSqlIdentifier(name))
    throw Exception(std::string(kLastNumberSender) + ".GetLastNumber: недопустимое имя " + what + " \"" + name + "\"");
  return name;
}

std::string CutUtf8LastNumber(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back over UTF-8 continuation bytes so that a character is dropped whole. With a limit of
  // 63 and a two-byte character at offsets 62 and 63, the cut moves from 63 to 62.
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The group key of the current record (each key's text followed by ",";
// "Номер" without keys).
std::string NumberGroupKey(TStaticSet& data, const std::vector<std::string>& keys) {
  // Values 5 and 7 give "5,7,". This text is only the key of the run's cache; the key of the lock
  // table is built separately, with field names.
  std::string key;
  for (const std::string& name : keys)
    if (TField* f = data.FindField(name)) key += f->AsString() + ",";
  return keys.empty() ? std::string("Номер") : key;
}

// Counts the rows and keeps the first value of the latest one, so the caller can insist on exactly
// one row.
struct TMaxSink : TImplQueryManager::TRowSink {
  int rows = 0;
  Variant value;
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override {
    ++rows;
    value = row.empty() ? Variant() : row.front();
  }
};

// Runs body over every record of the dataset whatever its filter and range
// (the view is put back after); in edit or insert state, where the view
// cannot change without posting the record, over the records in view.
template <class Fn>
void ForAllNumberedRecords(TStaticSet& data, Fn body) {
  // The state is read once, so that a pushed view is popped on each way out and an unpushed one is
  // not.
  const bool browse = data.State() == TDataSetState::dsBrowse;
  if (browse) {
    data.PushView();
    try {
      data.ResetView(vrFilter | vrRange);
    } catch (...) {
      data.PopView();
      throw;
    }
  }
  try {
    // The count is taken before the loop, so the body must not change which records are visible.
    const int n = data.VisibleCount();
    for (int i = 0; i < n; ++i) body(data.VisibleBuffer(i));
  } catch (...) {
    if (browse) data.PopView();
    throw;
  }
  if (browse) data.PopView();
}

}  // namespace

std::vector<std::string> TSetLastNumberInLayer::CreateArrayListFromString(const std::string& text) {
  std::vector<std::string> list;
  // Empty items are dropped, so a doubled or trailing comma does not ask for a field without a
  // name.
  for (std::string& item : CommaTextToStrings(text))
    if (!item.empty()) list.push_back(std::move(item));
  return list;
}

// Returns the greater of the stored and the in-memory maximum, or 0 when the group has no number
// yet. With 7 stored and 9 in an unsaved record the answer is 9, and the caller writes 10.
int TSetLastNumberInLayer::GetLastNumber(ILayer& layer, const std::string& fieldName,
                                         const std::vector<std::string>& keys) {
  Ptr<TImplQueryManager> qm = LayerQueryManager(layer);
  if (!qm) throw Exception(std::string(kLastNumberSender) + ".GetLastNumber: в Layer.Customizer.QueryManager требуется TQueryManager");
  TStaticSet& data = *layer.GetData();
  Ptr<ILayerDescription> description = layer.GetDescription();
  if (!description) throw Exception(std::string(kLastNumberSender) + ".GetLastNumber: у слоя нет описания");
  // Find selects the field that GetDbName and GetFieldRole then read, so each of those calls
  // depends on the Find before it. Working on a clone keeps these moves off the layer's own
  // description.
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
  auto columnOf = [&](const std::string& name) {
    std::string column = fields->GetDbName();
    return column.empty() ? name : column;
  };
  if (!fields->Find(fieldName)) LastNumberFieldNotFound(fieldName, layer);
  const std::string column = LastNumberSqlName(columnOf(fieldName), "столбца");
  const std::string table = LastNumberSqlName(description->GetTableName(), "таблицы");

  std::string sql = "select max(" + column + ") as Res from " + table;
  std::vector<std::pair<TDbFieldType, Variant>> values;
  if (layer.FromLayerData()) {
    sql += " where (LayerRef=?)";
    TField* ref = data.FindField("LayerRef");
    // The record's own reference goes first; the description's identifier stands in when the field
    // is absent or null.
    values.emplace_back(TDbFieldType::Integer,
                        ref && !ref->IsNull() ? ref->Value() : Variant(static_cast<long long>(description->GetId())));
  } else {
    // A condition that is always true lets the key conditions below be appended with "and" in both
    // cases.
    sql += " where (1=1)";
  }
  // The keys that restrict the group: stored fields with a value.
  std::vector<TField*> restricting;
  for (const std::string& key : keys) {
    if (!fields->Find(key)) LastNumberFieldNotFound(key, layer);
    const int role = fields->GetFieldRole();
    if (role < 0 || role > 2) continue;
    TField* f = data.FindField(key);
    // A null key widens the group: with the first key 5 and the second null, the maximum is taken
    // over the rows where the first is 5, whatever the second holds.
    if (!f || f->IsNull()) continue;
    sql += " and (" + LastNumberSqlName(columnOf(key), "столбца") + " = ?)";
    // Values are added in the same order as the question marks, since binding goes by position.
    values.emplace_back(LastNumberDbType(*f), f->Value());
    restricting.push_back(f);
  }

  // Inside a save: the group's lock row first, so that a second save of the
  // same group waits for this one.
  if (qm->UpdatesLevel() > 0) {
    // Built from the restricting fields alone, for example "A=5,B=7,", so the lock covers the same
    // group as the query.
    std::string group;
    for (TField* f : restricting) group += f->FieldName() + "=" + f->AsString() + ",";
    qm->ResetParams();
    qm->CheckParamData("LayerRef", TDbFieldType::Integer, 0, Variant(static_cast<long long>(description->GetId())));
    qm->CheckParamData("FieldName", TDbFieldType::String, 63, Variant(CutUtf8LastNumber(UpperCase(fieldName), 63)));
    qm->CheckParamData("GroupKey", TDbFieldType::String, static_cast<int>(kNumberLockKeyBytes),
                       Variant(CutUtf8LastNumber(group, kNumberLockKeyBytes)));
    qm->ProcessQuery(false, std::string("update or insert into ") + kNumberLocksTable +
                                " (LayerRef, FieldName, GroupKey, TakenAt) values (?, ?, ?, current_timestamp)"
                                " matching (LayerRef, FieldName, GroupKey)");
  }

  // Both statements go through one query manager, so the lock's parameters must be gone before the
  // query's own are set.
  qm->ResetParams();
  int n = 0;
  for (const auto& [type, value] : values) {
    const int size = type == TDbFieldType::String ? std::max<int>(1, static_cast<int>(value.AsString().size())) : 0;
    qm->CheckParamData("p" + std::to_string(++n), type, size, value);
  }
  TMaxSink sink;
  qm->ProcessQuery(sql, sink);
  qm->ResetParams();
  // The maximum over no rows comes back as one row holding null, which becomes 0, so numbering
  // starts at 1.
  int result = sink.rows == 1 && !sink.value.IsClear() ? static_cast<int>(sink.value.AsInt64()) : 0;

  // The records in memory, unsaved ones included, of the same group.
  if (data.RecordCount() > 1) {
    TField* number = data.FindField(fieldName);
    const TRecordBuffer current = data.ActiveBuffer();
    std::vector<Variant> keyValues;
    for (TField* f : restricting) keyValues.push_back(f->Value());
    ForAllNumberedRecords(data, [&](TRecordBuffer b) {
      // The current record is left out, so a number it already holds does not push its own next
      // number up.
      if (b == current || !number || number->GetBufValue(b).IsClear()) return;
      for (std::size_t k = 0; k < restricting.size(); ++k)
        if (!SameGroupValue(restricting[k]->GetBufValue(b), keyValues[k])) return;
      result = std::max(result, static_cast<int>(number->GetBufValue(b).AsInt64()));
    });
  }
  return result;
}

// The first record of a group asks GetLastNumber, later ones count on from the cache: with 7 as
// the largest, three records get 8, 9 and 10 after one read.
int TSetLastNumberInLayer::GenNumberInContext(ILayer& layer, const std::string& fieldName,
                                              std::map<std::string, int>& cache, const std::vector<std::string>& keys) {
  const std::string key = NumberGroupKey(*layer.GetData(), keys);
  auto it = cache.find(key);
  const int last = it != cache.end() ? it->second : GetLastNumber(layer, fieldName, keys);
  cache[key] = last + 1;
  return last + 1;
}

void TSetLastNumberInLayer::Perform(IParamValues* params) {
  CheckRequiredParams(kLastNumberSender, params, {kLayerParam, "ИмяПоля"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  const int multiplier = ParamPresent(params, "Множитель") ? params->AsInteger("Множитель") : 0;
  TStaticSet* data = layer->GetData();
  // A closed dataset, or an empty one that is not inserting, ends the call quietly; a null dataset
  // passes on to the exception below.
  if (data && (!data->Active() || (data->Bof() && data->Eof() && data->State() != TDataSetState::dsInsert))) return;
  if (!data) throw Exception(std::string(kLastNumberSender) + ".Perform: в Layer.Data требуется TStaticSet");
  const std::string fieldName = params->AsString("ИмяПоля");
  TField* field = data->FindField(fieldName);
  if (!field) LastNumberFieldNotFound(fieldName, *layer);
  const bool all = ParamPresent(params, "ПроверитьВсеЗаписи") && params->AsBoolean("ПроверитьВсеЗаписи");
  if (!field->IsNull() && !all) return;
  const std::vector<std::string> keys =
      ParamPresent(params, "ПоляОграничений") ? CreateArrayListFromString(params->AsString("ПоляОграничений"))
                                              : std::vector<std::string>{};
  // With a multiplier of 100, number 1 is written as 100 and number 3 as 102; 0 and 1 leave the
  // number as it is.
  auto written = [&](int n) { return multiplier == 0 || multiplier == 1 ? n : multiplier + n - 1; };

  if (!all) {
    SetStoredValue(*field, Variant(static_cast<long long>(written(GetLastNumber(*layer, fieldName, keys) + 1))));
    return;
  }
  // The run changes the view and the current record, so a pending edit has to be settled before
  // that.
  data->CheckBrowseMode();
  Ptr<TImplQueryManager> qm = LayerQueryManager(*layer);
  const bool saving = qm && qm->UpdatesLevel() > 0 && field->Sector();
  std::map<std::string, int> cache;
  const TBookmark position = data->GetBookmark();
  data->BeginUpdate();
  data->PushView();
  // The view returns before the position, because the bookmark has to be valid in the view the
  // user had. EndUpdate comes last, so these moves stay inside the update bracket.
  auto restore = [&] {
    data->PopView();
    if (position != NoBuffer && data->BookmarkValid(position)) data->GotoBookmark(position);
    data->EndUpdate();
  };
  try {
    data->ResetView(vrFilter | vrRange);
    // The list of buffers is copied because editing and posting inside the loop may change the
    // dataset's own list.
    std::vector<TRecordBuffer> buffers(data->VisibleBuffers(), data->VisibleBuffers() + data->VisibleCount());
    for (TRecordBuffer b : buffers) {
      // Making the buffer current has to come first: the field and the update status are both read
      // from the current record.
      if (!data->SetCurrentBuffer(b) || !field->IsNull() || data->UpdateStatus() == usDeleted) continue;
      const int n = GenNumberInContext(*layer, fieldName, cache, keys);
      // Inside a save the number goes back to null when the save fails.
      if (saving) RememberSaveWrite(*data, field->Sector()->Index(), b);
      data->Edit();
      // Only the written value is shifted by the multiplier; the cache keeps the plain number.
      SetStoredValue(*field, Variant(static_cast<long long>(written(n))));
      data->Post();
    }
  } catch (...) {
    // Numbers posted before the error are not taken back here; only the view, the position and the
    // update bracket are restored.
    restore();
    throw;
  }
  restore();
}

}  // namespace vt
