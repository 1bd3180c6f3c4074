#pragma once
// TQueryManager: runs the SQL of the data layer against a TDatabase.
// Parameters are bound, never spliced; the result of a select is handed out
// as column metadata and rows of variants (TQueryResult); an update bracket
// (BeginUpdates/EndUpdates) is one transaction that commits only when no
// statement inside it failed. Data statements (select, insert, update,
// delete) stay prepared on their connection and are reused when the same
// text runs again; any other statement first drops the prepared ones.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/db/Database.h"
#include "platform/dataset/DataLoader.h"

namespace vt {

enum class TDbFieldType : int {
  Unknown = 0,
  Integer,   // SMALLINT, INTEGER, BIGINT
  Float,     // FLOAT, DOUBLE PRECISION
  String,    // CHAR, VARCHAR
  Date,      // DATE
  DateTime,  // TIMESTAMP
  Time,      // TIME
  Memo,      // text BLOB (sub type 1)
  Blob,      // binary BLOB
  Numeric,   // NUMERIC/DECIMAL with decimals
  Boolean,   // BOOLEAN
};

const char* DbFieldTypeName(TDbFieldType t);

struct TDbColumn {
  std::string Name;
  TDbFieldType FieldType = TDbFieldType::Unknown;
  int Size = 0;   // characters for texts, bytes otherwise
  int Scale = 0;  // decimals of numerics
};

// Result of a statement: columns and rows. Values: Integer, Float (Currency
// for numerics of up to four decimals), String (UTF-8; memo and binary blobs
// too), Date (day number), Boolean, Null.
class TQueryResult : public TBaseObject {
 public:
  std::vector<TDbColumn> Columns;
  std::vector<std::vector<Variant>> Rows;

  int ColumnCount() const { return static_cast<int>(Columns.size()); }
  int RecordCount() const { return static_cast<int>(Rows.size()); }
  // Column number by name ignoring case, -1 when absent.
  int FindColumn(const std::string& name) const;
  // Raises EDatabaseError for an unknown column or a row out of range.
  const Variant& Value(int row, const std::string& column) const;
  const Variant& Value(int row, int column) const;
};

// The base of every query manager: the parameters of a statement (bound,
// never spliced), its run, the update bracket and the result of the last
// select. The data access, the datasets and the save run only use this
// face, so a layer of another database reads and saves through the query
// manager of that database whatever its kind. TQueryManager is the one over
// an embedded Firebird database; the managers of the multi-database pool
// (application server, script workplace, data service) derive from it too.
class TImplQueryManager : public TBaseObject, public virtual IDataLoader {
 public:
  ~TImplQueryManager() override;

  // The connection in messages ("" when the kind has no name for it).
  virtual std::string ConnectionName() const { return {}; }

  TSqlDialect GetDialect() const { return dialect_; }
  void SetDialect(TSqlDialect d) { dialect_ = d; }

  // Named values: the text of "@name" placeholders and the value of "~name"
  // parameters (when no positional parameter of that name was given).
  void SetParam(const std::string& name, const Variant& value);
  Variant GetParam(const std::string& name) const;
  void ClearParamValues();

  // Positional parameters, in the order of the "?" (and "~name") marks.
  void ResetParams();
  // Adds one parameter; an empty or null data means NULL.
  void CheckParamData(const std::string& name, TDbFieldType fieldType, int size, const Variant& data = Variant());
  int ParamCount() const { return static_cast<int>(params_.size()); }

  // Bracket one statement. The flag is set by the callers before a statement
  // and is not read here.
  void BeginExec();
  void EndExec(int updateStatus = 0);
  bool ExecFlag = false;

  // Runs a statement; with openResult the rows are read into GetSource.
  virtual bool ProcessQuery(bool openResult, const std::string& text) = 0;

  // Receives the rows of a select as they are fetched. The row vector is
  // reused between calls.
  struct TRowSink {
    virtual ~TRowSink() = default;
    virtual void Columns(const std::vector<TDbColumn>& columns) = 0;
    virtual void Row(const std::vector<Variant>& row) = 0;
  };
  // Runs a select handing its rows to sink (GetSource is left as it was).
  virtual bool ProcessQuery(const std::string& text, TRowSink& sink) = 0;
  virtual std::int64_t RowsAffected() const { return rowsAffected_; }
  virtual Ptr<TQueryResult> GetSource() const { return result_; }

  // Update bracket: one transaction. Brackets nest; the outermost EndUpdates
  // commits when no failure was marked and rolls back otherwise, and answers
  // whether it committed.
  virtual bool BeginUpdates() = 0;
  virtual bool EndUpdates() = 0;
  virtual bool GetUpdateError() const { return updateError_; }
  virtual void SetUpdateError(bool value);
  virtual int UpdatesLevel() const { return updatesLevel_; }
  virtual bool InTransaction() const { return false; }
  // Rolls back the open transaction; inside a bracket the bracket is marked
  // failed so that nothing after it can be committed by EndUpdates.
  virtual void Rollback();
  // Transactions outside the update bracket and keys: nothing by default.
  virtual int StartTransaction() { return 0; }
  virtual int EndTransaction() { return 0; }
  virtual int GenerateKey() { return 0; }

  // Runs a select and appends its rows to target with update status 0:
  // columns matched to fields by name (ignoring case); a dataset with no
  // fields gets one field per column. Entries of params are bound by name
  // ("~name" placeholders). The rows go straight into the dataset;
  // GetSource is left as it was.
  void LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) override;

  // The statement as it goes to the engine (placeholders resolved).
  std::string PrepareText(const std::string& text) const;

  struct TParam {
    std::string Name;
    TDbFieldType FieldType = TDbFieldType::Unknown;
    int Size = 0;
    Variant Data;
  };
  // The statement with "@name" texts filled and the values of its "~name"
  // and "?" marks in their order (ERequiredParamMissing for a mark without
  // a value); the marks themselves stay in the text as "?".
  struct TBoundStatement {
    std::string Text;
    std::vector<std::string> Names;  // "" for a "?" mark
    std::vector<Variant> Values;
  };
  TBoundStatement BindStatement(const std::string& text) const;
  const std::vector<TParam>& Params() const { return params_; }
  const std::vector<std::pair<std::string, Variant>>& ParamValues() const { return values_; }

 protected:
  TSqlDialect dialect_ = TSqlDialect::InterBase;
  std::vector<TParam> params_;
  std::vector<std::pair<std::string, Variant>> values_;
  Ptr<TQueryResult> result_;
  std::int64_t rowsAffected_ = 0;
  int updatesLevel_ = 0;
  bool updateError_ = false;
  int execLevel_ = 0;
};

// The query manager over an embedded Firebird database.
// The query manager also loads selects into datasets (TStaticSet::Open runs
// its SQL text and "[PumpData]" script lines through it).
class TQueryManager : public TImplQueryManager {
 public:
  explicit TQueryManager(Ptr<TDatabase> database);
  ~TQueryManager() override;

  Ptr<TDatabase> Database() const { return db_; }
  std::string ConnectionName() const override;

  // Outside an update bracket the statement is committed on its own (rolled
  // back when it fails). Inside a bracket a failure marks the bracket failed.
  bool ProcessQuery(bool openResult, const std::string& text) override;
  bool ProcessQuery(const std::string& text, TRowSink& sink) override;

  bool BeginUpdates() override;
  bool EndUpdates() override;
  bool InTransaction() const override;
  void Rollback() override;

 protected:
  void DoFinalize() override;

 private:
  void execute(bool openResult, const std::string& text, TRowSink& sink);
  void run(bool openResult, const std::string& sql, const std::vector<Variant>& values, TRowSink& sink);

  Ptr<TDatabase> db_;
};

}  // namespace vt
