#pragma once
// SQL processors of query objects and the update run.
//
// A processor turns an insert, modify or delete query into one statement
// with positional parameters and runs it through a query manager; the exist
// and count processors turn a modify or delete query into a counting
// statement used as a check. The statement and its parameter list are built
// once per query object and kept in its processor data ("SQLText",
// "SQLParams"); every run binds the values of the record at hand.
//
// The update run takes the query list of one kind of change (sorted by
// priority) and runs it for one record, honouring each query's ask-before
// event, expected rows and failure action. ProcessUpdatesInBracket runs the
// updates of many records as one transaction of the query manager.

#include <string>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/core/Exceptions.h"

namespace vt {

class TImplQueryManager;
struct IDocCondition;

// Errors of the update run (failure actions 1 and 3, a failed record).
VT_DECLARE_EXCEPTION(EUpdateQueryError, Exception)

// Raised by failure action 3.
inline constexpr const char* kUpdateQueryFailedMessage =
    "Выполнение запроса на изменение данных завершилось неудачей: измененные данные не сохранены или сохранены не "
    "полностью.";
// Raised by failure action 1.
inline constexpr const char* kRollbackNotSupportedMessage =
    "uQueryObjectsStd.ProcessUpdates: Откат операций обновления не поддерживается";
// Raised when the run of a record answers false.
inline constexpr const char* kSaveFailedMessage =
    "Не удалось сохранить данные. Возможно, другой пользователь уже изменил или удалил сохраняемые данные.";

// Base of the SQL processors. One processor may serve many query objects.
class TAbstractSQLQueryProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  // A nil manager raises EIllegalArgumentException "QM = nil" (method "Create").
  explicit TAbstractSQLQueryProcessor(Ptr<TImplQueryManager> queryManager);
  ~TAbstractSQLQueryProcessor() override;

  // Runs the query for one record: binds its parameters (each from the old
  // or the new data), runs the statement, checks the result, then fires the
  // query's "ПослеВыполненияЗапроса" whatever the check answered. An empty
  // statement answers true without touching the database. Errors of the
  // statement pass on unchanged; inside an update bracket any error marks
  // the bracket failed.
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;

  // Builds and caches the statement when the query has no processor data.
  void CheckQuery(IUpdateQuery* query);
  // The statement of a query and its parameters in placeholder order (nil
  // when there are none). A query of the wrong kind raises
  // EIllegalArgumentException (method "BuildQuery").
  virtual void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) = 0;
  // Update status of the statement: 2 insert, 1 modify, 3 delete, 0 a check.
  virtual int UpdateStatus() = 0;
  // True when the expected rows are -1 or equal the affected rows.
  virtual bool CheckResult(IUpdateQuery* query);

  const Ptr<TImplQueryManager>& QueryManager() const { return qm_; }

 protected:
  void DoFinalize() override;

 private:
  // The parameters of the list last run, as query parameters: a save runs
  // the same statement for record after record.
  const std::vector<Ptr<IQueryParam>>& paramsOf(const Ptr<IList>& list);

  Ptr<TImplQueryManager> qm_;
  Ptr<IList> paramList_;
  std::vector<Ptr<IQueryParam>> params_;
};

class TInsertSQLQueryProcessor : public TAbstractSQLQueryProcessor {
 public:
  using TAbstractSQLQueryProcessor::TAbstractSQLQueryProcessor;
  void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) override;
  int UpdateStatus() override { return 2; }
};

class TModifySQLQueryProcessor : public TAbstractSQLQueryProcessor {
 public:
  using TAbstractSQLQueryProcessor::TAbstractSQLQueryProcessor;
  void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) override;
  int UpdateStatus() override { return 1; }
};

class TDeleteSQLQueryProcessor : public TAbstractSQLQueryProcessor {
 public:
  using TAbstractSQLQueryProcessor::TAbstractSQLQueryProcessor;
  void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) override;
  int UpdateStatus() override { return 3; }
};

// "select Count(*) cnt from Single where exists (select ID from T where C)"
// over a delete query (else a modify query); the result matches when "cnt"
// equals the expected rows.
class TExistSQLQueryProcessor : public TAbstractSQLQueryProcessor {
 public:
  using TAbstractSQLQueryProcessor::TAbstractSQLQueryProcessor;
  void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) override;
  int UpdateStatus() override { return 0; }
  bool CheckResult(IUpdateQuery* query) override;
};

// "select Count(*) cnt from T where C".
class TCountRecordsQueryProcessor : public TExistSQLQueryProcessor {
 public:
  using TExistSQLQueryProcessor::TExistSQLQueryProcessor;
  void BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) override;
};

// The update run of one record: the queries of the list in order while each
// succeeds. A query whose CanProcessQuery answers false is skipped. A query
// that answers false is treated by its failure action (TUpdateFailAction).
// Answers true when every query succeeded or its failure was absorbed.
bool ProcessUpdates(IList* queries, TQueryRecordBuffer newData, TQueryRecordBuffer oldData);

// Inserts the source's queries into the target by descending priority;
// equal priorities keep their order, after those already in the target.
// Every item must be an IUpdateQuery (EIllegalArgumentException otherwise).
void SortQueriesByPriority(IList* source, IList* target);

// A new list with every interface value of the bag, in the bag's order.
Ptr<IList> FillQueryListFromParams(IParamValues* params);

// The query parameters of a condition, depth-first in operand order.
Ptr<IList> GetConditionParams(IDocCondition* condition);
void GetParamsRecursive(IInterface* operand, IList* params);

// Hands a parameter list to a query manager for a statement another
// component runs: every value is read from the given buffer.
void LoadParamData(TImplQueryManager& queryManager, TQueryRecordBuffer buffer, IList* params);

// The name of a parameter towards the query manager: up to 30 characters
// as it is; a longer one takes the next counter value and becomes its head,
// "_" and the counter, 30 characters in all.
std::string PrepareQueryParamName(const std::string& name, int& counter);

// The changes of one record: its query list (sorted) and its buffers.
struct TRecordUpdates {
  Ptr<IList> Queries;
  TQueryRecordBuffer NewData = -1;
  TQueryRecordBuffer OldData = -1;
};

// Runs the updates of every record inside one update bracket of the query
// manager. A run that answers false raises kSaveFailedMessage; any error
// marks the bracket failed and passes on after the bracket is closed, so
// that nothing of the records is committed. Answers what EndUpdates
// answers (inside an outer bracket: whether the bracket is still sound).
bool ProcessUpdatesInBracket(TImplQueryManager& queryManager, const std::vector<TRecordUpdates>& records);

}  // namespace vt
