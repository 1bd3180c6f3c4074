#pragma once
// The host's query manager as the host hands it to the libraries it loads:
// a project answers it (itself, or its service "IQueryManager") and the
// libraries wrap it in a query manager of their own (TOleQueryManager), so
// their statements run on the host's connection and inside the host's
// update bracket. Values travel bound, never spliced into the text.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db/QueryManager.h"

namespace vt {

struct IProject;

inline constexpr const char* kHostQueryManagerService = "IQueryManager";

struct IQueryManager : virtual IInterface {
  // Runs one statement whose "?" marks take values in order; the rows of a
  // select go to sink (nil: none read). Answers the rows affected (for a
  // select, the rows read).
  virtual std::int64_t QM_Execute(const std::string& text, const std::vector<Variant>& values,
                                  TImplQueryManager::TRowSink* sink) = 0;
  // The host's update bracket: brackets nest; the outermost end commits
  // when no failure was marked (rolls back otherwise) and answers whether
  // it committed.
  virtual bool QM_BeginUpdates() = 0;
  virtual bool QM_EndUpdates() = 0;
  virtual int QM_UpdatesLevel() = 0;
  virtual bool QM_GetUpdateError() = 0;
  virtual void QM_SetUpdateError(bool value) = 0;
  virtual bool QM_InTransaction() = 0;
  // Rolls back the open transaction (inside a bracket the bracket is marked
  // failed).
  virtual void QM_Rollback() = 0;
  // The rows affected by the last statement.
  virtual std::int64_t QM_RowsAffected() = 0;
  virtual TSqlDialect QM_Dialect() = 0;
  // The connection in messages (the database, never a password).
  virtual std::string QM_ConnectionName() = 0;
};

// The record lock of a connection (answered by the server objects behind
// the host's and the application servers' query managers): locks the rows
// of table whose keyField is one of ids (integers separated by commas) in
// the connection's open transaction. The table must be a plain identifier
// naming a table of the connection and the list hold integers only; anything
// else raises EIllegalArgumentException before any statement. A row another
// user holds raises the database's error at once. dateField names the field
// of the last change; it is checked as an identifier and not read.
struct IRecordLocker : virtual IInterface {
  virtual void LockRecords(const std::string& table, const std::string& ids, const std::string& keyField,
                           const std::string& dateField) = 0;
};
// The lock above on a connection.
void LockRecordsOf(TQueryManager& qm, const std::string& table, const std::string& ids, const std::string& keyField,
                   const std::string& dateField);

// The host's query manager over the database of a query manager of ours:
// one query manager of its own on the same connection (so the statements
// of the libraries never disturb the values and results of the project's
// own manager, while both share its transaction).
Ptr<IQueryManager> NewHostQueryManager(const TQueryManager& over);
// The host's query manager face of qm itself: its statements, update
// bracket and transaction are qm's, so work a library brackets on qm takes
// the host's statements in. Finalizing the face leaves qm open.
Ptr<IQueryManager> HostQueryManagerOf(Ptr<TQueryManager> qm);

// Makes the project answer the host's query manager over its own query
// manager (nothing when the project holds none of ours).
void OfferHostQueryManager(IProject& project);

// Where a layer keeps its rows, by the layer's "TableName"
// "[db.][criterion@]table": the table and the LayerRef of its rows (the
// layer's own ID unless given). Not valid when the criterion is no number
// or the table no plain identifier.
struct TLayerStore {
  std::string Table;
  std::int64_t Criterion = 0;
  bool Valid = true;
};
TLayerStore LayerStoreOf(const std::string& tableName, std::int64_t layerID);

// The rows of one statement run on the host's query manager (values bound),
// as a new open dataset whose fields are the statement's columns.
Ptr<TStaticSet> SelectRows(IQueryManager& qm, const std::string& text, const std::vector<Variant>& values);

// Where the layer of an alias keeps its rows and the database columns of
// some of its fields by name (only columns that are plain identifiers, so
// they may stand in a statement's text). Found false when no layer has the
// alias.
struct TLayerStoreColumns {
  bool Found = false;
  TLayerStore Store;
  std::map<std::string, std::string> Columns;  // field name -> column
  std::string Column(const std::string& field) const {
    auto it = Columns.find(field);
    return it == Columns.end() ? std::string() : it->second;
  }
};
TLayerStoreColumns FindLayerColumns(IQueryManager& qm, const std::string& alias, const std::vector<std::string>& fields);

}  // namespace vt
