#pragma once
// TQueryManager: runs the SQL of the data layer against a TDatabase.
// Parameters are bound, never spliced; the rows of a select go into an
// in-memory dataset (GetSource, or a dataset the caller gives); an update bracket
// (BeginUpdates/EndUpdates) is one transaction that commits only when no
// statement inside it failed. Data statements (select, insert, update,
// delete) stay prepared on their connection and are reused when the same
// text runs again; any other statement first drops the prepared ones.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/db/Database.h"
#include "platform/db/IdBlocks.h"
#include "platform/dataset/DataLoader.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/SqlText.h"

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

// The base of every query manager: the parameters of a statement (bound,
// never spliced), its run, the update bracket and the result of the last
// select. The data access, the datasets and the save run only use this
// face, so a layer of another database reads and saves through the query
// manager of that database whatever its kind. TQueryManager is the one over
// an embedded Firebird database; the managers of the multi-database pool
// (application server, script workplace, data service) derive from it too.
// Every query manager also loads selects into datasets (TStaticSet::Open
// runs its SQL text and "[PumpData]" script lines through it).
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

  // A fetched row read where the client put it, column by column. The typed
  // reads are for columns of that kind (TDbColumn::FieldType): Integer for
  // Integer, Real for Float, Text for String (a CHAR without its padding),
  // DateTime for Date, DateTime and Time; Value gives any column as the row
  // of variants has it. Valid during the sink's FetchedRow call only.
  class TFetchedRow {
   public:
    virtual bool IsNull(std::size_t column) const = 0;
    virtual std::int64_t Integer(std::size_t column) const = 0;
    virtual double Real(std::size_t column) const = 0;
    virtual std::string_view Text(std::size_t column) const = 0;
    virtual double DateTime(std::size_t column) const = 0;
    virtual void Value(std::size_t column, Variant& out) const = 0;
    // Every column as a variant (a vector reused between rows).
    virtual const std::vector<Variant>& Values() const = 0;

   protected:
    ~TFetchedRow() = default;
  };
  // Receives the rows of a select as they are fetched. The row vector is
  // reused between calls.
  struct TRowSink {
    virtual ~TRowSink() = default;
    virtual void Columns(const std::vector<TDbColumn>& columns) = 0;
    virtual void Row(const std::vector<Variant>& row) = 0;
    // A row of a manager that reads the fetched row in place; by default
    // its values go to Row as variants.
    virtual void FetchedRow(const TFetchedRow& row) { Row(row.Values()); }
  };
  // Runs a select handing its rows to sink (GetSource is left as it was);
  // otherwise as ProcessQuery.
  virtual bool ProcessQuery(const std::string& text, TRowSink& sink) = 0;
  virtual std::int64_t RowsAffected() const { return rowsAffected_; }
  // The result dataset of the last ProcessQuery(true, ...): open, the cursor
  // on its first row, one field per column (a repeated column name gets
  // "_1", "_2", ...). Values: Integer, Float, Currency (numerics of up to
  // four decimals), String (UTF-8; memo and binary blobs too), Date,
  // Boolean, Null. Empty (no fields) before the first select.
  virtual Ptr<TStaticSet> GetSource() const { return result_; }
  // The columns of that select as the engine described them.
  virtual const std::vector<TDbColumn>& GetSourceColumns() const { return resultColumns_; }

  // Update bracket: one transaction. Brackets nest; the outermost EndUpdates
  // commits when no failure was marked and rolls back otherwise, and answers
  // whether it committed.
  virtual bool BeginUpdates() = 0;
  virtual bool EndUpdates() = 0;
  virtual bool GetUpdateError() const { return updateError_; }
  virtual void SetUpdateError(bool value);
  virtual int UpdatesLevel() const { return updatesLevel_; }
  // How many outermost update brackets were opened so far: what one bracket
  // found stays true for the rest of it only (it tells two brackets apart).
  std::uint64_t UpdatesSerial() const noexcept { return updatesSerial_; }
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
  // fields gets one field per column. params is the dataset's store: its
  // entries answer "@name" and "~name" of this statement (before the
  // manager's own named values) and are not kept. The rows go straight into
  // the dataset; GetSource is left as it was.
  void LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) override;
  // As LoadInto, the rows handed to sink as they are fetched: the
  // statement's placeholders are answered from params.
  void StreamRows(const std::string& sql, IParamValues* params, TRowSink& sink);

  // The statement as it goes to the engine (placeholders resolved).
  std::string PrepareText(const std::string& text) const;

  // The identifiers of new records this connection has reserved and not
  // handed out yet (see TIdBlocks).
  TIdBlocks& NewRecordIds() { return newRecordIds_; }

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
  // Reads the rows run hands to its sink into a new result dataset
  // (GetSource, GetSourceColumns); the previous result stays when run raises.
  void ReadResult(const std::function<void(TRowSink&)>& run);

  TSqlDialect dialect_ = TSqlDialect::InterBase;
  std::vector<TParam> params_;
  std::vector<std::pair<std::string, Variant>> values_;
  // The store of the statement being loaded (LoadInto), nil otherwise.
  IParamValues* callValues_ = nullptr;
  Ptr<TStaticSet> result_ = Make<TStaticSet>();
  std::vector<TDbColumn> resultColumns_;
  std::int64_t rowsAffected_ = 0;
  // Texts without "@name" placeholders as the engine takes them: a save
  // runs the same few statements for every record.
  mutable std::unordered_map<std::string, TPreparedSql> preparedTexts_;
  int updatesLevel_ = 0;
  std::uint64_t updatesSerial_ = 0;
  bool updateError_ = false;
  int execLevel_ = 0;
  TIdBlocks newRecordIds_;
};

// The loader of fetched rows into a dataset: the one way rows of a select
// reach memory (GetSource, LoadInto, a dataset's Open). A dataset without
// fields gets one field per column (a repeated name gets "_1", "_2", ...)
// and column k goes to field k; otherwise columns go to the fields of the
// same name (ignoring case) and other columns are dropped. Rows are
// appended with update status 0 inside one BeginUpdate/EndUpdate, which
// Finish (or the destructor) ends.
class TDataSetLoader : public TImplQueryManager::TRowSink {
 public:
  explicit TDataSetLoader(TStaticSet& target) : target_(target) {}
  ~TDataSetLoader() override;
  void Columns(const std::vector<TDbColumn>& columns) override;
  void Row(const std::vector<Variant>& row) override;
  // Each value goes straight into its field's column where the column's
  // type takes it as the variant would go; other values as variants.
  void FetchedRow(const TImplQueryManager::TFetchedRow& row) override;
  void Finish();
  // After Finish: appends the rows that follow inside another update, to
  // the same fields.
  void Resume();
  const std::vector<TDbColumn>& LoadedColumns() const { return columns_; }

 private:
  // How a fetched column goes into its sector.
  enum class TPut : std::uint8_t { Skip, Integer, Real, Text, DateTime, Variant };
  TStaticSet& target_;
  std::vector<TSector*> sectors_;
  std::vector<TPut> puts_;
  Variant value_;
  std::vector<TDbColumn> columns_;
  bool updating_ = false;
};

// The query manager over an embedded Firebird database.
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

  // Locks the rows of table whose keyField is one of keys in the open
  // transaction (SELECT ... WITH LOCK). The table and the key field must be
  // plain identifiers and the table one of the database; else
  // EIllegalArgumentException before any statement; without an open
  // transaction EBaseException. Never waits for another transaction: a row
  // another one holds (locked or changed) raises EDatabaseError with the
  // engine's text at once, and no row is locked then; rows this transaction
  // holds already stay held. Keys travel bound.
  void LockRows(const std::string& table, const std::string& keyField, const std::vector<std::int64_t>& keys);

 protected:
  void DoFinalize() override;

 private:
  void execute(bool openResult, const std::string& text, TRowSink& sink);
  void run(bool openResult, const std::string& sql, const std::vector<Variant>& values, TRowSink& sink);

  Ptr<TDatabase> db_;
};

}  // namespace vt
