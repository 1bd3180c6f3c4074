/*
 * Turns insert, modify and delete query objects into positional-parameter statements, runs them
 * for one record at a time and decides what a failed result means. ProcessUpdatesInBracket opens
 * the transaction and calls ProcessUpdates per record, which passes each query to its processor
 * and follows the failure action when the answer is false. The processor builds text and parameter
 * list on the first run and keeps them in the query's processor data; later runs only bind new
 * values. Placeholders are matched by position, so every builder must append parameters in the
 * order its question marks appear.
 */
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/SystemFieldsReread.h"

#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"

namespace vt {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kIndent = "    ";
// The limit counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8 but counts
// once.
constexpr std::size_t kMaxParamNameLength = 30;

// The type a value of a dataset field is bound as.
TDbFieldType dbTypeOf(TFieldType t) {
  switch (t) {
    case TFieldType::ftString: return TDbFieldType::String;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return TDbFieldType::Integer;
    case TFieldType::ftBoolean: return TDbFieldType::Boolean;
    case TFieldType::ftFloat: return TDbFieldType::Float;
    case TFieldType::ftCurrency: return TDbFieldType::Numeric;
    case TFieldType::ftDate: return TDbFieldType::Date;
    case TFieldType::ftDateTime: return TDbFieldType::DateTime;
    case TFieldType::ftMemo: return TDbFieldType::Memo;
    case TFieldType::ftBlob: return TDbFieldType::Blob;
    // A field type without a case of its own raises nothing here; it goes to the query manager as
    // Unknown.
    default: return TDbFieldType::Unknown;
  }
}

// Number of characters of a UTF-8 text, and the byte length of its first n
// characters.
std::size_t charCount(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), that is, one lead byte per
  // character.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Stops at the lead byte of the character after the last one wanted, so the continuation bytes of
// the last kept character stay in. For "Код" and 2 characters it answers 4. A text shorter than
// asked gives its whole size.
std::size_t bytesOfChars(const std::string& s, std::size_t chars) {
  std::size_t i = 0, n = 0;
  while (i < s.size()) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) break;
      ++n;
    }
    ++i;
  }
  return i;
}

// Table and column names come from the metadata and go into the statement
// as they are: a plain name (points allowed between parts) or a name in
// double quotes with inner quotes doubled.
bool isSafeIdentifier(const std::string& name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] != '"') continue;
      // The bound i + 2 keeps the closing quote from serving as the second half of a pair: "a""b"
      // in quotes passes, while a name ending in a lone inner quote just before the closing one is
      // refused.
      if (i + 2 < name.size() && name[i + 1] == '"') {
        ++i;
        continue;
      }
      return false;
    }
    // Two quotes with nothing between them pass the loop untouched, so the empty name is refused
    // here.
    return name.size() > 2;
  }
  return IsValidFieldName(name);
}

void checkIdentifier(IInterface* sender, const std::string& name, const char* what) {
  if (!isSafeIdentifier(name))
    throw EIllegalArgumentException(sender, "BuildQuery",
                                    std::string("недопустимое имя ") + what + " \"" + name + "\"");
}

// An empty parameter list is stored as nil; paramsOf reads nil as no parameters.
Ptr<IList> listOrNil(const Ptr<TArrayList>& list) { return list->Count() > 0 ? Ptr<IList>(list) : Ptr<IList>(); }

// The column lines of a fields query: "column" or "column = value" per
// entry, joined by ",\r\n"; parameters appended in map order.
std::string fieldLines(IInterface* sender, ITableRecordFieldsUpdateQuery* query, bool assignments,
                       std::string* values, TArrayList& params) {
  Ptr<TInterfaceMap> map = query->FieldValues();
  std::string columns;
  // A nil map runs no iteration and gives empty text.
  for (int i = 0; map && i < map->Count(); ++i) {
    const std::string& column = map->NameAt(i);
    checkIdentifier(sender, column, "поля");
    Ptr<IInterface> item = map->ItemAt(i);
    std::string text;
    // The parameter test comes first, so an item that also answers IObject is still bound through
    // a placeholder. Any other object goes into the statement as its own text and adds nothing to
    // params.
    if (auto param = Query<IQueryParam>(item)) {
      text = "?";
      params.Add(Variant(param));
    } else if (auto value = Query<IObject>(item)) {
      text = value->ToString();
    } else {
      throw EIllegalArgumentException(sender, "BuildQuery", "значение поля \"" + column + "\" не задано");
    }
    // Columns and values get their separators in the same pass, which keeps the two lists of an
    // insert in step: the third value belongs to the third column.
    if (i > 0) {
      columns += ",";
      columns += kCrLf;
      if (values) {
        *values += ",";
        *values += kCrLf;
      }
    }
    columns += kIndent;
    columns += column;
    if (assignments) {
      columns += " = ";
      columns += text;
    } else if (values) {
      *values += kIndent;
      *values += text;
    }
  }
  return columns;
}

// The text of a condition with "?" placeholders; its parameters (query
// parameters as they are, constants as fixed values) appended in order.
std::string conditionText(IInterface* sender, IDocCondition* condition, TArrayList& params) {
  // A nil condition raises an error instead of yielding a statement that covers the whole table.
  if (!condition) throw EIllegalArgumentException(sender, "BuildQuery", "Condition = nil");
  TSqlOptions options;
  options.positional = true;
  TSqlCondition sql = condition->GetSQL(options);
  for (auto& [name, value] : sql.params) {
    // A constant is wrapped as a fixed-value parameter, so the run can treat every list item
    // alike. An interface value that is not a query parameter is refused while building, before
    // anything is executed.
    if (value.IsInterface()) {
      auto param = value.AsItf<IQueryParam>();
      if (!param)
        throw EIllegalArgumentException(sender, "BuildQuery", "параметр условия " + name + " не является IQueryParam");
      params.Add(Variant(param));
    } else {
      params.Add(Variant(Ptr<IQueryParam>(Make<TValueQueryParam>(name, value))));
    }
  }
  return sql.text;
}

// The table and the condition of the query a check processor counts over:
// a delete query when the object is one, else a modify query.
bool checkedQuery(IUpdateQuery* query, std::string& table, Ptr<IDocCondition>& condition) {
  // The delete interface is asked first, so an object answering both is counted as a delete. On a
  // false answer table and condition are left unset.
  if (auto del = Query<IDeleteRecordQuery>(query)) {
    table = del->Get_TableName();
    condition = del->Get_Condition();
    return true;
  }
  if (auto mod = Query<IModifyRecordQuery>(query)) {
    table = mod->Get_TableName();
    condition = mod->Get_Condition();
    return true;
  }
  return false;
}

Ptr<IUpdateQuery> queryAt(IList* list, int index, const char* method) {
  auto q = list->Get(index).AsItf<IUpdateQuery>();
  if (!q)
    throw EIllegalArgumentException("", method, "элемент " + std::to_string(index) + " списка не является IUpdateQuery");
  return q;
}

}  // namespace

// ---------------------------------------------------------------- base processor

TAbstractSQLQueryProcessor::TAbstractSQLQueryProcessor(Ptr<TImplQueryManager> queryManager)
    : qm_(std::move(queryManager)) {
  if (!qm_) throw EIllegalArgumentException(this, "Create", "QM = nil");
}

TAbstractSQLQueryProcessor::~TAbstractSQLQueryProcessor() = default;

void TAbstractSQLQueryProcessor::DoFinalize() {
  // After this ProcessQuery refuses to run with "QM = nil". The parameter cache goes too, as it
  // holds references to the list and its items.
  qm_ = nullptr;
  paramList_ = nullptr;
  params_.clear();
}

const std::vector<Ptr<IQueryParam>>& TAbstractSQLQueryProcessor::paramsOf(const Ptr<IList>& list) {
  // The cache holds for one list only, recognised by being the same object with the same count.
  // Keeping a reference in paramList_ means another list cannot turn up at the same address and be
  // mistaken for it.
  if (list && list == paramList_ && static_cast<int>(params_.size()) == list->Count()) return params_;
  paramList_ = nullptr;
  params_.clear();
  for (int i = 0; list && i < list->Count(); ++i) {
    auto param = list->Get(i).AsItf<IQueryParam>();
    if (!param)
      throw EIllegalArgumentException(this, "ProcessQuery", "SQLParams[" + std::to_string(i) + "] <> IQueryParam");
    params_.push_back(std::move(param));
  }
  // Remembered only after every item has been converted: if one raises, paramList_ is still nil
  // and the half-filled vector is not reused.
  paramList_ = list;
  return params_;
}

void TAbstractSQLQueryProcessor::CheckQuery(IUpdateQuery* query) {
  // The statement belongs to the query, not to the processor, so one processor can alternate
  // between many queries without rebuilding them.
  if (query->Get_ProcessorData()) return;
  Ptr<IList> params;
  std::string sql;
  BuildQuery(query, params, sql);
  // The cache is set only once the statement is built: a query whose build
  // failed must fail again, not pass as an empty statement.
  auto data = NewParams();
  data->Set_Value(kProcessorSqlText, Variant(sql));
  data->Set_Value(kProcessorSqlParams, Variant(params));
  query->Set_ProcessorData(data);
}

bool TAbstractSQLQueryProcessor::CheckResult(IUpdateQuery* query) {
  const int expected = query->Get_RowsExpected();
  // With 1 row expected and 0 affected, for instance because the record is already gone, the
  // answer is false and the query's failure action decides what follows.
  return expected == -1 || qm_->RowsAffected() == expected;
}

bool TAbstractSQLQueryProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                              TQueryRecordBuffer oldData) {
  if (!query) throw EIllegalArgumentException(this, "ProcessQuery", "Query = nil");
  if (!qm_) throw EIllegalArgumentException(this, "ProcessQuery", "QM = nil");
  // The local reference keeps the manager usable for the event and the error path below, even if
  // DoFinalize clears qm_ meanwhile.
  Ptr<TImplQueryManager> qm = qm_;
  try {
    CheckQuery(query);
    Ptr<IParamValues> data = query->Get_ProcessorData();
    const std::string sql = data->Get_Value(kProcessorSqlText).AsString();
    // Leaves before BeginExec, so an empty statement also fires no event.
    if (sql.empty()) return true;
    Ptr<IList> params = data->Get_Value(kProcessorSqlParams).AsItf<IList>();

    // Values of the previous statement are dropped before the new ones are bound.
    qm->ResetParams();
    qm->BeginExec();
    bool result = false;
    try {
      // Restarted for each run, so a long parameter name is shortened to the same result for
      // record after record.
      int counter = 0;
      for (const Ptr<IQueryParam>& param : paramsOf(params)) {
        // One statement can mix both buffers, for example new values in the set part and the old
        // key in the condition.
        const TQueryRecordBuffer buffer = param->Get_FromOldData() ? oldData : newData;
        int size = 0;
        Variant value = param->GetParamValue(buffer, size);
        qm->CheckParamData(PrepareQueryParamName(param->Get_Name(), counter), dbTypeOf(param->GetDataType()), size,
                           value);
      }
      qm->ExecFlag = true;
      // The first argument is true just for the checks (status 0), whose select yields a row that
      // CheckResult reads through GetSource.
      qm->ProcessQuery(UpdateStatus() == 0, sql);
      result = CheckResult(query);
    } catch (...) {
      // EndExec closes BeginExec on the error path as well; the normal path has its own call
      // below.
      qm->EndExec(UpdateStatus());
      throw;
    }
    qm->EndExec(UpdateStatus());

    // An event nobody listens to makes no bag.
    if (query->GetDelegate(kAfterProcessQueryEvent)) {
      auto bag = NewParams({{kQueryNewData, Variant(newData)},
                            {kQueryOldData, Variant(oldData)},
                            {kQueryRowsChanged, Variant(static_cast<long long>(qm->RowsAffected()))}});
      query->FireEvent(kAfterProcessQueryEvent, bag.get());
    }
    return result;
  } catch (...) {
    // Nothing of a bracket in which a query failed may be committed.
    if (qm->UpdatesLevel() > 0) qm->SetUpdateError(true);
    throw;
  }
}

// ---------------------------------------------------------------- statements

void TInsertSQLQueryProcessor::BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) {
  auto q = Query<IInsertRecordQuery>(query);
  if (!q) throw EIllegalArgumentException(this, "BuildQuery", "Query not support IInsertRecordQuery");
  const std::string table = q->Get_TableName();
  checkIdentifier(this, table, "таблицы");
  auto list = Make<TArrayList>();
  std::string values;
  std::string columns = fieldLines(this, q.get(), false, &values, *list);
  // For columns A and B, both parameters, this gives "insert into T(A, B) values (?, ?)", spread
  // over lines.
  sql = "insert into " + table + "(" + kCrLf + columns + kCrLf + ") values (" + kCrLf + values + kCrLf + ")";
  params = listOrNil(list);
}

void TModifySQLQueryProcessor::BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) {
  auto q = Query<IModifyRecordQuery>(query);
  if (!q) throw EIllegalArgumentException(this, "BuildQuery", "Query not support IModifyRecordQuery");
  const std::string table = q->Get_TableName();
  checkIdentifier(this, table, "таблицы");
  auto list = Make<TArrayList>();
  // The set part must be built before the condition, since both append to the same list. "set A =
  // ?, B = ? where ID = ?" needs the parameters A, B, ID in that order.
  std::string sets = fieldLines(this, q.get(), true, nullptr, *list);
  std::string where = conditionText(this, q->Get_Condition().get(), *list);
  sql = "update " + table + " set" + kCrLf + sets + kCrLf + "where" + kCrLf + kIndent + where;
  params = listOrNil(list);
}

void TDeleteSQLQueryProcessor::BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) {
  auto q = Query<IDeleteRecordQuery>(query);
  if (!q) throw EIllegalArgumentException(this, "BuildQuery", "Query not support IDeleteRecordQuery");
  const std::string table = q->Get_TableName();
  checkIdentifier(this, table, "таблицы");
  auto list = Make<TArrayList>();
  std::string where = conditionText(this, q->Get_Condition().get(), *list);
  sql = "delete from " + table + " where " + where;
  params = listOrNil(list);
}

void TExistSQLQueryProcessor::BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) {
  std::string table;
  Ptr<IDocCondition> condition;
  if (!checkedQuery(query, table, condition))
    throw EIllegalArgumentException(this, "BuildQuery", "Query not support IDeleteRecordQuery or IModifyRecordQuery");
  checkIdentifier(this, table, "таблицы");
  auto list = Make<TArrayList>();
  std::string where = conditionText(this, condition.get(), *list);
  // With one row in Single, cnt is 1 when at least one record matches and 0 when none does,
  // however many there are. Expecting 1 therefore asks for presence and expecting 0 for absence.
  sql = "select Count(*) cnt from Single where exists (select ID from " + table + " where " + where + ")";
  params = listOrNil(list);
}

bool TExistSQLQueryProcessor::CheckResult(IUpdateQuery* query) {
  Ptr<TStaticSet> result = QueryManager()->GetSource();
  // No result set, no row or no "cnt" column counts as a failed check, not as a count of zero.
  // Unlike in the base check, -1 has no special meaning here.
  if (!result || result->RecordCount() == 0 || !result->FindField("cnt")) return false;
  const Variant cnt = result->Value(0, "cnt");
  return !cnt.IsClear() && cnt.AsInt64() == query->Get_RowsExpected();
}

void TCountRecordsQueryProcessor::BuildQuery(IUpdateQuery* query, Ptr<IList>& params, std::string& sql) {
  std::string table;
  Ptr<IDocCondition> condition;
  if (!checkedQuery(query, table, condition))
    throw EIllegalArgumentException(this, "BuildQuery",
                                    "Query does not support neither IDeleteRecordQuery nor IModifyRecordQuery");
  checkIdentifier(this, table, "таблицы");
  auto list = Make<TArrayList>();
  std::string where = conditionText(this, condition.get(), *list);
  // The full number of matches is compared: three matching records give 3 here, where the exist
  // check would see 1. CheckResult and status 0 are inherited from that check.
  sql = "select Count(*) cnt from " + table + " where " + where;
  params = listOrNil(list);
}

// ---------------------------------------------------------------- the run

namespace {

// Runs one query and, on failure, its spare queries by recursion. The chain lists the queries
// already tried for this record; its raw pointers stay valid because each caller up the stack
// still holds its query.
bool runQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
              std::vector<IUpdateQuery*>& chain) {
  Ptr<IUpdateQueryProcessor> processor = query->Get_Processor();
  if (!processor) throw EIllegalArgumentException("", "ProcessUpdates", "у запроса не задан обработчик");
  if (processor->ProcessQuery(query, newData, oldData)) return true;
  // Reached only when the processor answered false; exceptions from the statement pass by the
  // failure action altogether, even ufaIgnore.
  switch (query->Get_UpdateFailAction()) {
    case ufaIgnore: return true;
    case ufaRollbackUnsupported: throw EUpdateQueryError(kRollbackNotSupportedMessage);
    case ufaFail: return false;
    case ufaRaise: throw EUpdateQueryError(kUpdateQueryFailedMessage);
    case ufaSpareQuery: {
      Ptr<IUpdateQuery> spare = query->Get_SpareQuery();
      if (!spare) return false;
      // A spare query met again in its own chain would run forever.
      for (IUpdateQuery* q : chain)
        if (Ptr<IUpdateQuery>(q) == spare) return false;
      chain.push_back(spare.get());
      // The spare's own result and failure action now decide. If A falls back to B and B back to
      // A, the chain is A, B when A turns up again, and the answer is false.
      return runQuery(spare.get(), newData, oldData, chain);
    }
    default: return false;
  }
}

}  // namespace

bool ProcessUpdates(IList* queries, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  bool answer = true;
  for (int i = 0; queries && answer && i < queries->Count(); ++i) {
    Ptr<IUpdateQuery> query = queryAt(queries, i, "ProcessUpdates");
    // Asked right before the query's turn, when the earlier queries of the list have already run.
    // A skipped query leaves the answer true, so a nil list, an empty one or one skipped
    // throughout succeeds.
    if (!query->CanProcessQuery(newData, oldData)) continue;
    std::vector<IUpdateQuery*> chain{query.get()};
    answer = runQuery(query.get(), newData, oldData, chain);
  }
  return answer;
}

// An insertion sort that relies on the target already being in descending order. With priorities
// 5, 3 in the target, a new 4 goes to position 1 and a new 3 to position 2, after its equal.
void SortQueriesByPriority(IList* source, IList* target) {
  if (!source || !target) return;
  for (int i = 0; i < source->Count(); ++i) {
    Ptr<IUpdateQuery> query = queryAt(source, i, "SortQueriesByPriority");
    const int priority = query->Get_Priority();
    int pos = 0;
    const int count = target->Count();
    while (pos < count && queryAt(target, pos, "SortQueriesByPriority")->Get_Priority() >= priority) ++pos;
    if (pos >= count) target->Add(Variant(query));
    else target->Insert(pos, Variant(query));
  }
}

Ptr<IList> FillQueryListFromParams(IParamValues* params) {
  auto list = Make<TArrayList>();
  if (!params) return list;
  for (const auto& name : params->GetNames()) {
    Variant v = params->Get_Value(name);
    // Plain values and nil interfaces are passed over. Whether an interface really is an update
    // query is not checked here; SortQueriesByPriority and ProcessUpdates raise on one that is
    // not.
    if (v.IsInterface() && v.InterfaceRaw()) list->Add(v);
  }
  return list;
}

// Looks at the kind of the children only, so a root that is itself a parameter adds nothing. A
// parameter used twice is listed twice, and a parameter operand whose value is no IQueryParam is
// passed over silently.
void GetParamsRecursive(IInterface* operand, IList* params) {
  auto op = Query<IConditionOperand>(operand);
  if (!op || !params) return;
  for (int i = 0; i < op->OperandCount(); ++i) {
    Ptr<IConditionOperand> sub = op->Operand(i);
    if (!sub) continue;
    if (sub->Kind() == okParam) {
      Variant v = sub->Value();
      if (v.IsInterface())
        if (auto param = v.AsItf<IQueryParam>()) params->Add(Variant(param));
    } else {
      GetParamsRecursive(sub.get(), params);
    }
  }
}

Ptr<IList> GetConditionParams(IDocCondition* condition) {
  auto list = Make<TArrayList>();
  GetParamsRecursive(condition, list.get());
  return list;
}

void LoadParamData(TImplQueryManager& queryManager, TQueryRecordBuffer buffer, IList* params) {
  // Shortens names with the same counter scheme as ProcessQuery, but reads every value from the
  // one buffer without asking Get_FromOldData. Resetting old parameters and running the statement
  // stay with the caller.
  int counter = 0;
  for (int i = 0; params && i < params->Count(); ++i) {
    auto param = params->Get(i).AsItf<IQueryParam>();
    if (!param) throw EIllegalArgumentException("", "LoadParamData", "элемент " + std::to_string(i) + " <> IQueryParam");
    int size = 0;
    Variant value = param->GetParamValue(buffer, size);
    queryManager.CheckParamData(PrepareQueryParamName(param->Get_Name(), counter), dbTypeOf(param->GetDataType()),
                                size, value);
  }
}

std::string PrepareQueryParamName(const std::string& name, int& counter) {
  if (charCount(name) <= kMaxParamNameLength) return name;
  ++counter;
  const std::string digits = std::to_string(counter);
  // Room is left for "_" and the digits. A 35-character name with the counter at 1 keeps 28
  // characters plus "_1"; at 10 it keeps 27 plus "_10". The counter keeps shortened names with
  // equal heads apart.
  const std::size_t head = kMaxParamNameLength - (digits.size() + 1);
  return name.substr(0, bytesOfChars(name, head)) + "_" + digits;
}

bool ProcessUpdatesInBracket(TImplQueryManager& queryManager, const std::vector<TRecordUpdates>& records) {
  std::vector<Ptr<IList>> lists;
  for (const auto& r : records) lists.push_back(r.Queries);
  // Collected from all records' lists before the bracket opens, so that rereading can be put off
  // until every record has been written.
  const std::vector<Ptr<TUpdateAfterModifyProcessor>> rereads = RereadProcessorsOf(lists);
  queryManager.BeginUpdates();
  for (const auto& p : rereads) p->BeginSave();
  try {
    for (const auto& r : records)
      if (!ProcessUpdates(r.Queries.get(), r.NewData, r.OldData)) throw EUpdateQueryError(kSaveFailedMessage);
    // Pending rereads run after the last record but still inside the bracket, so an error while
    // reading also marks the whole save failed.
    for (const auto& p : rereads) p->ReadPending();
  } catch (...) {
    for (const auto& p : rereads) p->ForgetPending();
    // The mark must be set before EndUpdates, which would otherwise close the bracket as a
    // successful one.
    queryManager.SetUpdateError(true);
    try {
      queryManager.EndUpdates();
    } catch (...) {
      // The error of the run is the one to report.
    }
    // Rethrows the error that broke the run; one raised by EndUpdates was swallowed above and does
    // not replace it.
    throw;
  }
  return queryManager.EndUpdates();
}

}  // namespace vt
