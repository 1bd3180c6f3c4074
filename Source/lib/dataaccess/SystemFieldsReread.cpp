/*
 * Makes one extra query per layer save that reads columns back from the database into the buffers
 * of the records just written. TCreateUpdateAfterModifyQuery::Perform builds the query, gives it a
 * processor and puts that processor into a registry kept per layer. Three controllers on the
 * layer's save events share the registry and switch its processors between waiting, reading and
 * forgetting. While a save runs, ProcessQuery only gathers pairs of identifier and buffer, and
 * readRecords later turns them into one select and copies the columns back. The start event has to
 * come before the records' queries, or each record costs its own select.
 */
#include "lib/dataaccess/SystemFieldsReread.h"

#include <map>
#include <memory>
#include <set>

#include "lib/layer/LayerCommit.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/BoundRowsTable.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerEntry = "Слой";
constexpr const char* kQueriesEntry = "Запросы";

constexpr const char* kBeforeSaveEvent = "ДоСохраненияИзменений";
constexpr const char* kBeforeCloseTransactionEvent = "ПередЗакрытиемТранзакции";
constexpr const char* kSaveErrorEvent = "ОшибкаСохраненияИзменений";

// Gathers the rows of the select.
class TRereadSink : public TImplQueryManager::TRowSink {
 public:
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override { rows.push_back(row); }
  // Column 0 of a row is the ID and the mapped columns follow it. readRecords keeps pointers to
  // these rows, so the sink has to outlive their use and take no more rows meanwhile.
  std::vector<std::vector<Variant>> rows;
};

// The re-read processors of a layer's save lists, by field list (a list
// made anew replaces the processor of the old one), and what a save's start
// and end do with them: forget, or read what waits.
struct TRereadProcessors {
  std::map<std::string, Ptr<TUpdateAfterModifyProcessor>> byFields;
  // Between a save's start and its end: a processor made meanwhile (the
  // save's first building of its queries) waits like the others.
  bool inSave = false;
};

enum class TRereadStep { Begin, Read, Forget };

// One object is connected per save event, with its step fixed when it is made; the objects of a
// layer hold the same registry, so a processor added later is reached by each of them.
class TRereadSaveController : public TBaseObject, public virtual IController {
 public:
  TRereadSaveController(std::shared_ptr<TRereadProcessors> processors, TRereadStep step)
      : processors_(std::move(processors)), step_(step) {}
  void Perform(IParamValues*) override {
    // Only the Begin step leaves the flag on; Perform of the query creator reads it to decide
    // whether a new processor must wait.
    processors_->inSave = step_ == TRereadStep::Begin;
    for (auto& [fields, processor] : processors_->byFields) {
      if (step_ == TRereadStep::Begin) processor->BeginSave();
      else if (step_ == TRereadStep::Read) processor->ReadPending();
      else processor->ForgetPending();
    }
  }
  const std::shared_ptr<TRereadProcessors>& Processors() const { return processors_; }

 private:
  std::shared_ptr<TRereadProcessors> processors_;
  TRereadStep step_;
};

// The layer's registry of re-read processors when it has one.
std::shared_ptr<TRereadProcessors> ConnectedRereadProcessors(ILayer& layer) {
  // The registry is stored nowhere but in the connected controllers. Looking at one event is
  // enough, because the three controllers are connected together; the cast passes over listeners
  // of other kinds.
  if (Ptr<IControllerDelegate> d = layer.GetDelegate(kBeforeCloseTransactionEvent))
    for (int i = 0; i < d->ListenerCount(); ++i)
      if (auto* c = dynamic_cast<TRereadSaveController*>(d->GetListener(i).get())) return c->Processors();
  return nullptr;
}

// The layer's registry of re-read processors, connected on first use.
std::shared_ptr<TRereadProcessors> RereadProcessorsOfLayer(ILayer& layer) {
  // Without this lookup a second call would connect another three controllers with a registry of
  // their own, and the layer's processors would be split between the two.
  if (auto connected = ConnectedRereadProcessors(layer)) return connected;
  auto processors = std::make_shared<TRereadProcessors>();
  layer.ConnectController(kBeforeSaveEvent, Make<TRereadSaveController>(processors, TRereadStep::Begin));
  layer.ConnectController(kBeforeCloseTransactionEvent, Make<TRereadSaveController>(processors, TRereadStep::Read));
  layer.ConnectController(kSaveErrorEvent, Make<TRereadSaveController>(processors, TRereadStep::Forget));
  return processors;
}

}  // namespace

// Builds name-to-index pairs: for "RVersion, UpdaterUser" and a dataset without UpdaterUser, the
// map holds RVersion alone. A null layer or one without data gives an empty map, which
// ProcessQuery takes as nothing to read.
Ptr<IParamValues> GetFieldsList(const std::string& fieldList, ILayer* layer) {
  auto map = NewParams();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return map;
  for (const std::string& item : CommaTextToStrings(fieldList)) {
    const std::string name = Trim(item);
    if (name.empty()) continue;
    TField* field = data->FindField(name);
    if (!field) continue;
    // The check follows the field lookup, so a name the dataset lacks is skipped without an error,
    // while a known field whose name cannot stand in the select as a bare column raises. A dot is
    // refused separately.
    if (!IsValidFieldName(name) || name.find('.') != std::string::npos)
      throw EIllegalArgumentException("", "GetFieldsList", "недопустимое имя поля \"" + name + "\"");
    map->Set_Value(name, Variant(data->Relation().SectorByName(field->FieldName()).Index()));
  }
  return map;
}

TUpdateAfterModifyProcessor::TUpdateAfterModifyProcessor(Ptr<TImplQueryManager> queryManager)
    : qm_(std::move(queryManager)) {
  if (!qm_) throw EIllegalArgumentException(this, "Create", "QM = nil");
}

TUpdateAfterModifyProcessor::~TUpdateAfterModifyProcessor() = default;

void TUpdateAfterModifyProcessor::DoFinalize() {
  // With the manager gone, a later ProcessQuery answers true and keeps nothing.
  qm_ = nullptr;
  dataSet_ = nullptr;
  fieldMap_ = nullptr;
  pending_.clear();
}

bool TUpdateAfterModifyProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer) {
  auto tableQuery = Query<ITableRecordUpdateQuery>(query);
  Ptr<IParamValues> data = query ? query->Get_ProcessorData() : nullptr;
  // A query of another kind, or one without processor data, is passed over silently and does not
  // stop the save.
  if (!tableQuery || !data || !qm_) return true;
  auto dataSet = Query<TStaticSet>(data->AsInterface(kRereadDataSet));
  Ptr<IParamValues> fieldMap = data->AsItf<IParamValues>(kRereadFieldMap);
  if (!dataSet || !fieldMap || fieldMap->GetNames().empty()) return true;
  // The name is checked here because readRecords joins it into the SQL text and cannot bind it as
  // a parameter.
  const std::string table = tableQuery->Get_TableName();
  if (!IsValidFieldName(table))
    throw EIllegalArgumentException(this, "ProcessQuery", "недопустимое имя таблицы \"" + table + "\"");
  // Records of another dataset or table are never mixed in one statement.
  if (!pending_.empty() && (dataSet != dataSet_ || fieldMap != fieldMap_ || table != table_)) readRecords();
  // Replaced only after the flush above, since readRecords still needs the old dataset, map and
  // table for the records that waited.
  dataSet_ = dataSet;
  fieldMap_ = fieldMap;
  table_ = table;
  // The identifier is taken now, so the new data must already hold it when this query runs.
  const std::int64_t id = dataSet->Relation().Sector(data->AsInteger(kRereadIDStore)).GetBufInt64(newData);
  pending_.emplace_back(id, newData);
  // In a save of 300 records of one table the select runs at the 128th and the 256th record, and
  // the last 44 wait for ReadPending. Outside a save the list never grows past one.
  if (!inSave_ || pending_.size() >= static_cast<std::size_t>(kRereadSliceSize)) readRecords();
  return true;
}

void TUpdateAfterModifyProcessor::ReadPending() {
  // Cleared before the select, so that the processor has left the save even if the statement
  // raises.
  inSave_ = false;
  readRecords();
}

void TUpdateAfterModifyProcessor::readRecords() {
  if (pending_.empty() || !qm_ || !dataSet_ || !fieldMap_) {
    pending_.clear();
    return;
  }
  // The waiting list is emptied before the statement runs, so records of a failed select are not
  // tried again by the next call. The clear after the move gives the moved-from vector a definite
  // empty state.
  const std::vector<std::pair<std::int64_t, TQueryRecordBuffer>> records = std::move(pending_);
  pending_.clear();
  const std::vector<std::string> names = fieldMap_->GetNames();
  // ID goes first, which puts names[i] at position i + 1 of each row; the copy loop at the end
  // relies on this.
  std::string columns = "ID";
  for (const std::string& name : names) columns += ", " + name;
  // Each identifier once (a record saved twice in the slice reads its row
  // once).
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> listed;
  // Identifiers 7, 9, 7 give the list 7, 9, but records keeps all three entries, so both buffers
  // of record 7 are filled.
  for (const auto& record : records)
    if (listed.insert(record.first).second) ids.push_back(record.first);
  // Drops parameters left from an earlier statement; the new ones are added in the order of ids,
  // which is also the order of the placeholders.
  qm_->ResetParams();
  for (std::size_t i = 0; i < ids.size(); ++i)
    qm_->CheckParamData("ID" + std::to_string(i), TDbFieldType::Integer, 8, Variant(static_cast<long long>(ids[i])));
  // The identifiers as rows joined to the table where the manager runs
  // that form: "ID in (...)" compares every row found with the whole list.
  std::string sql;
  if (TakesBoundRowsTable(qm_.get()) && IsPlainSqlIdentifier(table_)) {
    const std::string rows = BoundRowsTableText(table_, {"ID"}, ids.size());
    if (!rows.empty())
      sql = "select " + columns + " from " + rows + " join " + table_ + " on " + table_ + ".ID = " + BoundRowsColumn(0);
  }
  // Reached with empty text when the manager or the table name does not suit the join, or when no
  // rows text could be built. Three identifiers then give "ID in (?, ?, ?)".
  if (sql.empty()) {
    std::string marks;
    for (std::size_t i = 0; i < ids.size(); ++i) marks += i == 0 ? "?" : ", ?";
    sql = "select " + columns + " from " + table_ + " where ID in (" + marks + ")";
  }
  TRereadSink sink;
  try {
    qm_->ProcessQuery(sql, sink);
  } catch (...) {
    // Cleared on failure too, or the bound identifiers would stay in the manager for its next
    // statement.
    qm_->ResetParams();
    throw;
  }
  qm_->ResetParams();
  std::map<std::int64_t, const std::vector<Variant>*> rows;
  std::set<std::int64_t> twice;
  for (const auto& row : sink.rows) {
    if (row.empty() || row[0].IsClear()) continue;
    const std::int64_t id = row[0].AsInt64();
    // emplace keeps the first row of an identifier and reports a repeat. Such an identifier is
    // skipped entirely below, as nothing tells which of its rows belongs to the record.
    if (!rows.emplace(id, &row).second) twice.insert(id);
  }
  TRelation& relation = dataSet_->Relation();
  for (const auto& [id, buffer] : records) {
    auto it = rows.find(id);
    // A buffer may have been given up while its record waited, so it is written only if the
    // relation still reports it in use. A record whose row was not found keeps its values.
    if (it == rows.end() || twice.count(id) || !relation.BufferInUse(buffer)) continue;
    const std::vector<Variant>& row = *it->second;
    // The second bound stops at the end of a row that has fewer columns than asked for.
    for (std::size_t i = 0; i < names.size() && i + 1 < row.size(); ++i) {
      const int sector = fieldMap_->AsInteger(names[i]);
      // A save that fails later gets the values back (the database forgets
      // this write).
      RememberSaveWrite(*dataSet_, sector, buffer);
      // Comes after the call above, so that the value to be restored is noted before it is
      // overwritten.
      relation.Sector(sector).SetBufVariant(buffer, row[i + 1]);
    }
  }
}

// Only the connecting side effect is wanted; on a layer already connected the call changes
// nothing.
void ConnectRereadToLayerSaves(ILayer& layer) { RereadProcessorsOfLayer(layer); }

void ReadWaitingRereadsOf(ILayer& layer) {
  if (auto processors = ConnectedRereadProcessors(layer))
    for (auto& [fields, processor] : processors->byFields)
      if (processor->PendingCount() > 0) processor->ReadWaiting();
}

// Keeps the order in which processors are first met; null lists, entries that are not update
// queries and queries with another kind of processor are passed over.
std::vector<Ptr<TUpdateAfterModifyProcessor>> RereadProcessorsOf(const std::vector<Ptr<IList>>& queryLists) {
  std::vector<Ptr<TUpdateAfterModifyProcessor>> out;
  std::set<const void*> seen;
  for (const Ptr<IList>& list : queryLists)
    for (int i = 0; list && i < list->Count(); ++i) {
      const Variant v = list->Get(i);
      auto query = v.IsInterface() ? v.AsItf<IUpdateQuery>() : nullptr;
      auto processor = query ? Query<TUpdateAfterModifyProcessor>(query->Get_Processor()) : nullptr;
      if (processor && seen.insert(processor.get()).second) out.push_back(processor);
    }
  return out;
}

void TCreateUpdateAfterModifyQuery::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateUpdateAfterModifyQuery", params, {kLayerEntry, kQueriesEntry});
  auto queries = params->AsItf<IParamValues>(kQueriesEntry);
  auto layer = params->AsItf<ILayer>(kLayerEntry);
  // An entry can be present and still hold something of another type, so the converted pointers
  // are tested as well.
  if (!queries || !layer)
    throw EIllegalArgumentException(this, "Perform", "параметры \"Слой\" и \"Запросы\" должны быть объектами");
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* dataSet = layer->GetData();
  if (!description || !dataSet) throw EIllegalArgumentException(this, "Perform", "у слоя нет описания или данных");

  auto query = Make<TTableRecordUpdateQuery>(description->GetTableName());
  query->Set_Note(kRereadQueryNote + layer->GetAlias());
  auto processor = Make<TUpdateAfterModifyProcessor>(LayerQueryManager(*layer));
  query->Set_Processor(processor);
  std::shared_ptr<TRereadProcessors> processors = RereadProcessorsOfLayer(*layer);
  processors->byFields[fieldList_] = processor;
  // A processor made during a save has missed the start event; without this call it would select
  // every record separately until the next save.
  if (processors->inSave) processor->BeginSave();
  auto data = NewParams();
  // Stored as an index, which ProcessQuery turns back into a sector of the dataset kept in the
  // same data.
  data->Set_Value(kRereadIDStore, Variant(dataSet->Relation().SectorByName("ID").Index()));
  data->Set_Value(kRereadFieldMap, Variant(GetFieldsList(fieldList_, layer.get())));
  data->Set_Value(kRereadDataSet, Variant(Ptr<IInterface>(dataSet)));
  // Set after the processor, because Set_Processor drops the data when the processor changes.
  query->Set_ProcessorData(data);
  queries->Set_Value(kRereadQueryName, Variant(Ptr<IUpdateQuery>(query)));
}

}  // namespace vt
