/*
 * Puts a query manager behind the interface that the host offers as a project service, and builds
 * helpers on it. QM_Execute binds the values by position, runs the statement and feeds any rows to
 * a sink; SelectRows uses it with a loader to fill a dataset, and FindLayerColumns calls
 * SelectRows twice to find a layer's table and columns. Record locking checks its texts first and
 * then goes to the same underlying manager.
 */
#include "platform/host/HostQueryManager.h"

#include <algorithm>
#include <charconv>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Forwards each call to the wrapped manager through active, which raises once the object has been
// finalized. The owned flag decides whether finalizing also finalizes the wrapped manager: true
// for one made by NewHostQueryManager, false for one passed to HostQueryManagerOf.
class THostQueryManager : public TBaseObject, public virtual IQueryManager, public virtual IRecordLocker {
 public:
  THostQueryManager(Ptr<TQueryManager> qm, bool owned) : qm_(std::move(qm)), owned_(owned) {}

  std::int64_t QM_Execute(const std::string& text, const std::vector<Variant>& values,
                          TImplQueryManager::TRowSink* sink) override {
    TQueryManager& qm = active();
    // The values are added without names, so their order alone ties them to the marks. Parameters
    // left from earlier work would shift that order and must go first.
    qm.ResetParams();
    for (const Variant& v : values) qm.CheckParamData("", TDbFieldType::Unknown, 0, v);
    try {
      if (sink) qm.ProcessQuery(text, *sink);
      else qm.ProcessQuery(false, text);
    } catch (...) {
      // Cleared on failure too, so that the values of a failed statement do not stay in the
      // manager.
      qm.ResetParams();
      throw;
    }
    qm.ResetParams();
    return qm.RowsAffected();
  }
  bool QM_BeginUpdates() override { return active().BeginUpdates(); }
  bool QM_EndUpdates() override { return active().EndUpdates(); }
  int QM_UpdatesLevel() override { return active().UpdatesLevel(); }
  bool QM_GetUpdateError() override { return active().GetUpdateError(); }
  void QM_SetUpdateError(bool value) override { active().SetUpdateError(value); }
  bool QM_InTransaction() override { return active().InTransaction(); }
  void QM_Rollback() override { active().Rollback(); }
  std::int64_t QM_RowsAffected() override { return active().RowsAffected(); }
  TSqlDialect QM_Dialect() override { return active().GetDialect(); }
  std::string QM_ConnectionName() override { return active().ConnectionName(); }
  void LockRecords(const std::string& table, const std::string& ids, const std::string& keyField,
                   const std::string& dateField) override {
    LockRecordsOf(active(), table, ids, keyField, dateField);
  }

 protected:
  void DoFinalize() override {
    if (qm_ && owned_) qm_->Finalize();
    qm_ = nullptr;
  }

 private:
  TQueryManager& active() {
    if (!qm_) throw EBaseException("THostQueryManager", "", "менеджер запросов проекта закрыт");
    return *qm_;
  }
  Ptr<TQueryManager> qm_;
  bool owned_;
};

}  // namespace

// Parses the complete list and checks the field name before it locks, so a bad entry raises with
// no row locked.
void LockRecordsOf(TQueryManager& qm, const std::string& table, const std::string& ids, const std::string& keyField,
                   const std::string& dateField) {
  std::vector<std::int64_t> keys;
  for (const std::string& item : Split(ids, ',', true)) {
    std::int64_t key = 0;
    const auto r = std::from_chars(item.data(), item.data() + item.size(), key);
    // The number must use up the whole item: "12" passes, while "12a" stops at the letter and is
    // refused, as is a value too large for 64 bits.
    if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size())
      throw EIllegalArgumentException("LockRecords", "", "перечень идентификаторов \"" + ids +
                                                            "\" должен быть списком целых чисел через запятую");
    keys.push_back(key);
  }
  // Explicit ranges keep the test independent of the locale. The check for an empty name is needed
  // because all_of is true for an empty range.
  const bool plain = !dateField.empty() && std::all_of(dateField.begin(), dateField.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
  if (!plain) throw EIllegalArgumentException("LockRecords", "", "имя поля \"" + dateField + "\" не простой идентификатор");
  qm.LockRows(table, keyField, keys);
}

Ptr<IQueryManager> NewHostQueryManager(const TQueryManager& over) {
  if (!over.Database()) throw EIllegalArgumentException("NewHostQueryManager", "", "нет базы данных");
  // A separate manager over the same database, so the parameter resets in QM_Execute do not touch
  // parameters being collected in the given one. The constructor receives only the database, hence
  // the dialect is copied after it.
  auto qm = Make<TQueryManager>(over.Database());
  qm->SetDialect(over.GetDialect());
  return Ptr<IQueryManager>(Make<THostQueryManager>(qm, true));
}

Ptr<IQueryManager> HostQueryManagerOf(Ptr<TQueryManager> qm) {
  if (!qm) throw EIllegalArgumentException("HostQueryManagerOf", "", "нет менеджера запросов");
  return Ptr<IQueryManager>(Make<THostQueryManager>(std::move(qm), false));
}

void OfferHostQueryManager(IProject& project) {
  Ptr<TQueryManager> own = ProjectQueryManager(&project);
  // A project without a manager or database gets no service and no error, so users of the service
  // must expect it to be absent.
  if (!own || !own->Database()) return;
  project.SetService(kHostQueryManagerService, NewHostQueryManager(*own));
}

// Splits a table name of the form "prefix.number@table": "main.15@Points" gives Criterion 15 and
// Table "Points". Without "@" the criterion is the layer's own identifier, so "Points" for layer 7
// gives 7. A bad part only clears Valid and the rest is still filled in, so callers must test
// Valid before using the result.
TLayerStore LayerStoreOf(const std::string& tableName, std::int64_t layerID) {
  TLayerStore st;
  std::string rest = tableName;
  if (auto dot = rest.find('.'); dot != std::string::npos) rest = rest.substr(dot + 1);
  st.Criterion = layerID;
  if (auto at = rest.find('@'); at != std::string::npos) {
    try {
      std::size_t used = 0;
      st.Criterion = std::stoll(rest.substr(0, at), &used);
      // stoll stops at the first character that is no digit: for "15x@T" it uses 2 characters of
      // 3, which makes the store invalid. An empty number, as in "@T", throws and ends up invalid
      // as well.
      if (used != at) st.Valid = false;
    } catch (const std::exception&) {
      st.Valid = false;
    }
    rest = rest.substr(at + 1);
  }
  st.Table = rest;
  if (!IsSqlIdentifier(st.Table)) st.Valid = false;
  return st;
}

Ptr<TStaticSet> SelectRows(IQueryManager& qm, const std::string& text, const std::vector<Variant>& values) {
  auto rows = Make<TStaticSet>();
  rows->Open();
  TDataSetLoader loader(*rows);
  qm.QM_Execute(text, values, &loader);
  loader.Finish();
  // Callers read the result at once, so it is opened here if loading left it closed.
  if (!rows->Active()) rows->Open();
  return rows;
}

TLayerStoreColumns FindLayerColumns(IQueryManager& qm, const std::string& alias, const std::vector<std::string>& fields) {
  TLayerStoreColumns out;
  Ptr<TStaticSet> layer = SelectRows(qm, "select ID, TableName from Vozadi where upper(Alias) = ?", {Variant(UpperCase(alias))});
  // An unknown alias returns with Found still false. If several layers share the alias, the first
  // row returned is used.
  if (layer->RecordCount() == 0) return out;
  out.Found = true;
  const std::int64_t id = layer->Value(0, "ID").AsInt64();
  out.Store = LayerStoreOf(layer->Value(0, "TableName").AsString(), id);
  Ptr<TStaticSet> rows = SelectRows(qm, "select FieldName, DBName from LayerFields where RecordIndex = ?",
                                    {Variant(static_cast<long long>(id))});
  for (int i = 0; i < rows->RecordCount(); ++i) {
    const std::string column = Trim(rows->Value(i, "DBName").AsString());
    // Column names that are no identifiers are skipped, so a requested field can be missing from
    // Columns even when Found is true.
    if (!IsSqlIdentifier(column)) continue;
    const std::string field = Trim(rows->Value(i, "FieldName").AsString());
    // Field names are compared exactly, letter case included, unlike the alias. If a field occurs
    // twice, the later row wins.
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) out.Columns[field] = column;
  }
  return out;
}

}  // namespace vt
