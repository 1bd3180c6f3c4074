// Query objects, their SQL processors and the update run, against the
// embedded database.

#include <gtest/gtest.h>

#include <functional>

#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/DbFixture.h"

namespace vt {
namespace {

using dbtest::DbSuite;

// Exercises update queries from single statements up to whole save runs. A query names a table,
// maps columns to parameter objects and may carry a condition; its processor builds the SQL, keeps
// it in the query's processor data and takes the values from the record buffers passed to each
// call. ProcessUpdates runs a list of queries for one record and applies failure actions and spare
// queries, while ProcessUpdatesInBracket puts several such runs into one transaction. The
// fixture's dataset supplies the buffers; rows get into the table through the queries or through
// direct SQL.
const char* const kTable = "UQ_Items";

// A controller running a function over the bag.
class TFuncControllerUpdateQueryTest : public TBaseObject, public virtual IController {
 public:
  explicit TFuncControllerUpdateQueryTest(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* params) override {
    // Counted before the function runs, so a call that ends in an exception is counted as well.
    ++Calls;
    f_(params);
  }
  int Calls = 0;

 private:
  std::function<void(IParamValues*)> f_;
};

// Makes a controller that writes a fixed answer under the result key. The flag is captured by copy
// because the controller is called after this function has returned.
Ptr<TFuncControllerUpdateQueryTest> Answering(bool allow) {
  return Make<TFuncControllerUpdateQueryTest>([allow](IParamValues* p) { p->Set_Value(kCanProcessQueryResult, Variant(allow)); });
}

class UpdateQueryTest : public DbSuite {
 protected:
  // Hides the base version and therefore calls it first, so that the suite's database is set up
  // before the table is created. The table is made once per suite; SetUp just empties it.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteImmediate(
        "CREATE TABLE UQ_Items (ID INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(100), Amount NUMERIC(15,2), "
        "Note BLOB SUB_TYPE TEXT, Qty INTEGER)");
  }

  void SetUp() override {
    qm = NewManager();
    // Tests reuse small IDs such as 1 and 2, and ID is the primary key, so rows left by an earlier
    // test would make inserts fail.
    qm->ProcessQuery(false, "delete from UQ_Items");
    ds = Make<TStaticSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 100);
    ds->AddFieldDef("Amount", TFieldType::ftCurrency);
    ds->AddFieldDef("Note", TFieldType::ftMemo);
    ds->AddFieldDef("Qty", TFieldType::ftInteger);
    ds->Open();
    // From here on changes are kept in the update log, which OldOf searches for the values before
    // an edit.
    ds->SetCachedUpdates(true);
  }

  // A new (inserted) record; its buffer.
  TRecordBuffer Add(const std::vector<Variant>& values) {
    // Values follow the field order of SetUp: ID, Name, Amount, Note, Qty. So {1, "a", 1.5, "n",
    // 2} puts 1.5 into Amount and 2 into Qty.
    ds->AppendRecord(values);
    return ds->CurrentBuffer();
  }
  // A record as read from the database (unchanged).
  TRecordBuffer AddRead(const std::vector<Variant>& values) {
    // Cached updates are off just for the append, so the record does not count as a pending
    // insert. They go back on afterwards, because a later Edit has to be logged together with its
    // old buffer.
    ds->SetCachedUpdates(false);
    TRecordBuffer b = Add(values);
    ds->SetCachedUpdates(true);
    return b;
  }
  // Buffer with the values read before the record's change.
  TRecordBuffer OldOf(TRecordBuffer buffer) {
    // Matches the buffer against the after side of the log entries and returns the before side of
    // the first hit. Without a matching entry the result is NoBuffer, which callers have to check.
    for (auto& e : ds->UpdateLog())
      if (e.After == buffer) return e.Before;
    return NoBuffer;
  }

  // Builds "ID = ?" with the parameter bound to the ID sector. With fromOld set the value comes
  // from the old buffer, so the row is found by the key it had before the change.
  Ptr<IDocCondition> IdEquals(bool fromOld = false) {
    auto cc = NewConditionConstructor();
    Ptr<IQueryParam> p = Make<TSectorQueryParam>(*ds, "ID", fromOld);
    return cc->Operation(coEqual, {Variant(cc->FieldOperand("ID")), Variant(cc->ParamOperand(Variant(p)))});
  }

  // Put order decides column order: ID, Name, Amount, Qty, and then Note, although the table
  // declares Note before Qty. Note is added separately because a memo column takes the blob kind
  // of parameter.
  Ptr<TInsertRecordQuery> InsertQuery(int rowsExpected = 1) {
    auto q = Make<TInsertRecordQuery>(kTable);
    for (const char* f : {"ID", "Name", "Amount", "Qty"}) q->FieldValues()->Put(f, Make<TSectorQueryParam>(*ds, f));
    q->FieldValues()->Put("Note", Make<TBlobSectorQueryParam>(*ds, "Note"));
    q->Set_Processor(Make<TInsertSQLQueryProcessor>(qm));
    q->Set_RowsExpected(rowsExpected);
    return q;
  }
  // Sets Name and Qty of the row whose ID the old data holds.
  Ptr<TModifyRecordQuery> ModifyQuery(int rowsExpected = 1) {
    auto q = Make<TModifyRecordQuery>(kTable);
    q->FieldValues()->Put("Name", Make<TSectorQueryParam>(*ds, "Name"));
    q->FieldValues()->Put("Qty", Make<TSectorQueryParam>(*ds, "Qty"));
    // The condition reads old data, so callers pass an old buffer as the third argument of
    // ProcessQuery; for an unchanged record that is the same buffer twice.
    q->Set_Condition(IdEquals(true));
    q->Set_Processor(Make<TModifySQLQueryProcessor>(qm));
    q->Set_RowsExpected(rowsExpected);
    return q;
  }
  // The default of -1 accepts whatever row count the delete reports. The exist and count
  // processors do compare with -1, so a query meant for them needs a real expected number.
  Ptr<TDeleteRecordQuery> DeleteQuery(int rowsExpected = -1) {
    auto q = Make<TDeleteRecordQuery>(kTable);
    q->Set_Condition(IdEquals(true));
    q->Set_Processor(Make<TDeleteSQLQueryProcessor>(qm));
    q->Set_RowsExpected(rowsExpected);
    return q;
  }
  // A fixed row inserted whatever the record.
  Ptr<TInsertRecordQuery> FixedInsert(int id) {
    auto q = Make<TInsertRecordQuery>(kTable);
    // Both values are fixed in the parameters, so the row is the same for whichever record the run
    // is handling.
    q->FieldValues()->Put("ID", Make<TValueQueryParam>("ID", Variant(id)));
    q->FieldValues()->Put("Name", Make<TValueQueryParam>("Name", Variant("запасной")));
    q->Set_Processor(Make<TInsertSQLQueryProcessor>(qm));
    q->Set_RowsExpected(1);
    return q;
  }

  // Reads the statement text stored in the processor data, so the query has to have been run, or
  // given its data, beforehand.
  static std::string SqlOf(IUpdateQuery* q) { return q->Get_ProcessorData()->AsString(kProcessorSqlText); }
  static std::vector<std::string> ParamNamesOf(IUpdateQuery* q) {
    std::vector<std::string> names;
    auto list = q->Get_ProcessorData()->AsItf<IList>(kProcessorSqlParams);
    // The list may be null, as it is for a statement without parameters; the loop then does
    // nothing and the result is empty.
    for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->Get(i).AsItf<IQueryParam>()->Get_Name());
    return names;
  }
  // The where text goes into the statement as raw SQL, without the keyword; an empty string counts
  // the whole table.
  static std::int64_t Rows(const std::string& where = "") {
    return Scalar(std::string("select count(*) from UQ_Items") + (where.empty() ? "" : " where " + where)).AsInt64();
  }
  static Ptr<IList> ListOf(std::initializer_list<Ptr<IUpdateQuery>> queries) {
    auto list = Make<TArrayList>();
    for (auto& q : queries) list->Add(Variant(q));
    return list;
  }

  Ptr<TQueryManager> qm;
  Ptr<TStaticSet> ds;
};

// ---- query objects --------------------------------------------------------------------

TEST_F(UpdateQueryTest, NewQueryDefaultsAndProcessorCache) {
  auto q = Make<TModifyRecordQuery>(kTable);
  EXPECT_EQ(q->Get_Priority(), 0);
  EXPECT_EQ(q->Get_UpdateFailAction(), 0);
  EXPECT_EQ(q->Get_RowsExpected(), -1);
  EXPECT_FALSE(q->Get_AskCanProcess());
  EXPECT_FALSE(q->Get_ProcessorData());
  EXPECT_FALSE(q->Get_Processor());
  EXPECT_FALSE(q->Get_SpareQuery());
  EXPECT_FALSE(q->Get_Condition());
  EXPECT_EQ(q->Get_TableName(), kTable);
  EXPECT_EQ(q->FieldValues()->Count(), 0);

  Ptr<IUpdateQueryProcessor> p1 = Make<TModifySQLQueryProcessor>(qm);
  q->Set_Processor(p1);
  // Put in after the processor on purpose: a change of processor drops the data, so the opposite
  // order would lose it.
  q->Set_ProcessorData(NewParams({{kProcessorSqlText, Variant("x")}}));
  q->Set_Processor(p1);
  EXPECT_TRUE(q->Get_ProcessorData()) << "the same processor keeps the cached statement";
  // A second object of the same class counts as another processor: the comparison is by object,
  // not by type.
  q->Set_Processor(Make<TModifySQLQueryProcessor>(qm));
  EXPECT_FALSE(q->Get_ProcessorData()) << "another processor drops it";

  std::vector<std::string> points;
  auto list = q->EnumConnectionPoints();
  for (int i = 0; i < list->Count(); ++i)
    points.push_back(list->Get(i).AsItf<IParamValues>()->AsString(kConnectionPointName));
  // The order matters here too: the event asked before the statement is listed ahead of the one
  // raised after it.
  EXPECT_EQ(points, (std::vector<std::string>{"МожноВыполнятьЗапрос", "ПослеВыполненияЗапроса"}));
}

TEST_F(UpdateQueryTest, StatementsOfTheProcessors) {
  TRecordBuffer b = Add({1, "a", 1.5, "n", 2});
  auto ins = InsertQuery();
  ASSERT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), b, NoBuffer));
  // One marker per column, in the order of the field map; the blob column gets a plain marker like
  // the others.
  EXPECT_EQ(SqlOf(ins.get()),
            "insert into UQ_Items(\r\n    ID,\r\n    Name,\r\n    Amount,\r\n    Qty,\r\n    Note\r\n) values (\r\n"
            "    ?,\r\n    ?,\r\n    ?,\r\n    ?,\r\n    ?\r\n)");
  EXPECT_EQ(ParamNamesOf(ins.get()), (std::vector<std::string>{"ID", "Name", "Amount", "Qty", "Note"}));

  // A constant goes into the statement as it is; parameters keep map order.
  auto mod = ModifyQuery();
  mod->FieldValues()->Put("Amount", Make<TConstantQueryValue>("NULL"));
  Ptr<IList> params;
  std::string sql;
  // BuildQuery is called directly and hands its result back through params and sql, so nothing is
  // executed here and the statement can be checked as text.
  TModifySQLQueryProcessor(qm).BuildQuery(mod.get(), params, sql);
  const std::string cond = mod->Get_Condition()->GetSQL({"p", 1, true}).text;
  EXPECT_EQ(cond, "ID = ?");
  EXPECT_EQ(sql, "update UQ_Items set\r\n    Name = ?,\r\n    Qty = ?,\r\n    Amount = NULL\r\nwhere\r\n    ID = ?");
  ASSERT_TRUE(params);
  // Four markers' worth of places but three parameters: Name, Qty and then the condition's ID.
  // Amount is the constant NULL and adds none. The markers are positional, so the list has to keep
  // the order in which they appear in the text.
  ASSERT_EQ(params->Count(), 3);
  EXPECT_EQ(params->Get(2).AsItf<IQueryParam>()->Get_Name(), "ID");
  EXPECT_TRUE(params->Get(2).AsItf<IQueryParam>()->Get_FromOldData());

  auto del = DeleteQuery();
  TDeleteSQLQueryProcessor(qm).BuildQuery(del.get(), params, sql);
  EXPECT_EQ(sql, "delete from UQ_Items where ID = ?");
  // The delete query lends its table and condition. Because the condition sits inside exists, cnt
  // does not depend on how many rows match.
  TExistSQLQueryProcessor(qm).BuildQuery(del.get(), params, sql);
  EXPECT_EQ(sql, "select Count(*) cnt from Single where exists (select ID from UQ_Items where ID = ?)");
  // A modify query is accepted as well, but just its table and condition are used. The values for
  // Name, Qty and Amount play no part, so one parameter remains of the three above.
  TCountRecordsQueryProcessor(qm).BuildQuery(mod.get(), params, sql);
  EXPECT_EQ(sql, "select Count(*) cnt from UQ_Items where ID = ?");
  ASSERT_TRUE(params);
  EXPECT_EQ(params->Count(), 1);

  // A condition without parameters gives no parameter list.
  auto cc = NewConditionConstructor();
  auto plain = Make<TDeleteRecordQuery>(kTable);
  plain->Set_Condition(cc->Operation(coIsNull, {Variant(cc->FieldOperand("Qty"))}));
  TDeleteSQLQueryProcessor(qm).BuildQuery(plain.get(), params, sql);
  EXPECT_EQ(sql, "delete from UQ_Items where Qty IS NULL");
  // The list still held the one parameter of the count statement, so the builder has to clear it
  // and not merely leave it alone.
  EXPECT_FALSE(params);
}

TEST_F(UpdateQueryTest, WrongKindsAndBadArguments) {
  auto ins = InsertQuery();
  auto del = DeleteQuery();
  Ptr<IList> params;
  std::string sql;
  struct Case {
    Ptr<TAbstractSQLQueryProcessor> processor;
    // A plain pointer is enough, since ins and del own the queries for the whole test.
    IUpdateQuery* query;
    std::string message;
  };
  // Insert queries have no condition, so the four processors that need one refuse them; the insert
  // processor in turn refuses a delete query. The messages carry class and method in front.
  const Case cases[] = {
      {Make<TInsertSQLQueryProcessor>(qm), del.get(), "TInsertSQLQueryProcessor.BuildQuery: Query not support IInsertRecordQuery"},
      {Make<TModifySQLQueryProcessor>(qm), ins.get(), "TModifySQLQueryProcessor.BuildQuery: Query not support IModifyRecordQuery"},
      {Make<TDeleteSQLQueryProcessor>(qm), ins.get(), "TDeleteSQLQueryProcessor.BuildQuery: Query not support IDeleteRecordQuery"},
      {Make<TExistSQLQueryProcessor>(qm), ins.get(),
       "TExistSQLQueryProcessor.BuildQuery: Query not support IDeleteRecordQuery or IModifyRecordQuery"},
      {Make<TCountRecordsQueryProcessor>(qm), ins.get(),
       "TCountRecordsQueryProcessor.BuildQuery: Query does not support neither IDeleteRecordQuery nor IModifyRecordQuery"},
  };
  for (const auto& c : cases) {
    try {
      c.processor->BuildQuery(c.query, params, sql);
      // Does not end the test, so the remaining cases are still tried after one that failed to
      // throw.
      ADD_FAILURE() << c.message;
    } catch (const EIllegalArgumentException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  try {
    Make<TInsertSQLQueryProcessor>(nullptr);
    ADD_FAILURE();
  } catch (const EIllegalArgumentException& e) {
    EXPECT_EQ(e.BareMessage(), "QM = nil");
    EXPECT_EQ(e.MethodName(), "Create");
  }
  // Names that are not identifiers never reach the statement.
  auto bad = Make<TInsertRecordQuery>("UQ_Items; drop table UQ_Items");
  // The name is checked when the statement is built; making the query with such a table name
  // raises nothing by itself.
  EXPECT_THROW(TInsertSQLQueryProcessor(qm).BuildQuery(bad.get(), params, sql), EIllegalArgumentException);
  auto badColumn = Make<TInsertRecordQuery>(kTable);
  badColumn->FieldValues()->Put("ID) values (1); --", Make<TConstantQueryValue>("1"));
  EXPECT_THROW(TInsertSQLQueryProcessor(qm).BuildQuery(badColumn.get(), params, sql), EIllegalArgumentException);
  // A modify without a condition would change every row.
  auto noCond = Make<TModifyRecordQuery>(kTable);
  noCond->FieldValues()->Put("Qty", Make<TConstantQueryValue>("0"));
  EXPECT_THROW(TModifySQLQueryProcessor(qm).BuildQuery(noCond.get(), params, sql), EIllegalArgumentException);
  // A failed build is not cached as an empty statement.
  noCond->Set_Processor(Make<TModifySQLQueryProcessor>(qm));
  EXPECT_THROW(noCond->Get_Processor()->ProcessQuery(noCond.get(), NoBuffer, NoBuffer), EIllegalArgumentException);
  EXPECT_FALSE(noCond->Get_ProcessorData());
  // The second call has to raise again. Had the first one left an empty statement behind, this
  // call would answer true without running anything, as an empty cached statement does.
  EXPECT_THROW(noCond->Get_Processor()->ProcessQuery(noCond.get(), NoBuffer, NoBuffer), EIllegalArgumentException);
}

TEST_F(UpdateQueryTest, ParameterNamesAreCutToThirtyCharacters) {
  int counter = 0;
  EXPECT_EQ(PrepareQueryParamName("Short", counter), "Short");
  EXPECT_EQ(PrepareQueryParamName(std::string(30, 'x'), counter), std::string(30, 'x'));
  // Names of up to 30 characters pass unchanged and use up no number.
  EXPECT_EQ(counter, 0);
  const std::string long35(35, 'A');
  // The suffix counts towards the limit: 28 letters and "_1" make 30. The number comes from the
  // shared counter, so the same long name gives "_2" next time and the two parameters stay
  // distinct.
  EXPECT_EQ(PrepareQueryParamName(long35, counter), std::string(28, 'A') + "_1");
  EXPECT_EQ(PrepareQueryParamName(long35, counter), std::string(28, 'A') + "_2");
  counter = 9;
  // The counter goes from 9 to 10, the suffix grows to three characters, and one letter fewer is
  // kept: 27 + 3 = 30.
  EXPECT_EQ(PrepareQueryParamName(long35, counter), std::string(27, 'A') + "_10");
  // Characters, not bytes.
  std::string cyr;
  for (int i = 0; i < 35; ++i) cyr += "Ж";
  counter = 0;
  std::string expected;
  for (int i = 0; i < 28; ++i) expected += "Ж";
  // The letter takes two bytes in UTF-8, so a cut by bytes would keep about half as many letters
  // or split one in the middle.
  EXPECT_EQ(PrepareQueryParamName(cyr, counter), expected + "_1");
}

TEST_F(UpdateQueryTest, SectorParametersReadTheGivenBuffer) {
  TRecordBuffer b = Add({7, "Имя", Variant::Null(), "", Variant::Null()});
  TSectorQueryParam id(*ds, "ID");
  // Starts at a value no size can have, so the checks below show that the call really set it.
  int size = -1;
  EXPECT_EQ(id.GetParamValue(b, size).AsInt(), 7);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(id.ToString(), "?");
  EXPECT_EQ(id.Get_Name(), "ID");
  TSectorQueryParam qty(*ds, "Qty");
  EXPECT_TRUE(qty.GetParamValue(b, size).IsNull());
  // Null is reported as a null value with size 0, whereas a filled integer has size 4.
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(qty.ValueIsNull(b));
  EXPECT_EQ(qty.GetValueAsString(b), "");
  TNullableSectorQueryParam nullable(*ds, "Qty");
  // This kind of parameter sends 0 in place of null, with the full size of 4, and consistently
  // says that the value is not null.
  EXPECT_EQ(nullable.GetParamValue(b, size).AsInt(), 0);
  EXPECT_EQ(size, 4);
  EXPECT_FALSE(nullable.ValueIsNull(b));
  // The last argument tells whether the source is a memo. A memo is sent as a string and a string
  // field as a blob, so the reported data type is the opposite of the field's own.
  TBlobStringSectorQueryParam memo(*ds, "Note", false, true);
  EXPECT_TRUE(memo.GetParamValue(b, size).IsNull()) << "an empty memo sends no value";
  EXPECT_EQ(memo.GetDataType(), TFieldType::ftString);
  TBlobStringSectorQueryParam str(*ds, "Name", false, false);
  EXPECT_EQ(str.GetParamValue(b, size).AsString(), "Имя");
  // The size is in bytes: three Cyrillic letters of two bytes each.
  EXPECT_EQ(size, 6);
  EXPECT_EQ(str.GetDataType(), TFieldType::ftBlob);
  EXPECT_THROW(TSectorQueryParam(*ds, "Нет"), EDataSetError);

  struct Case {
    // Construction is wrapped in a function so that the exception comes up inside the try block of
    // the loop and not while the table is being filled.
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {[&] { TBlobSectorQueryParam(*ds, "Name"); },
       "TBlobSectorQueryParam.Create: указанное поле \"Name\" не является блоб-полем"},
      {[&] { TBlobStringSectorQueryParam(*ds, "Qty", false, true); },
       "TBlobStringSectorQueryParam.Create: указанное поле \"Qty\" не является BLOB-полем"},
      {[&] { TBlobStringSectorQueryParam(*ds, "Note", false, false); },
       "TBlobStringSectorQueryParam.Create: указанное поле \"Note\" не является строковым полем"},
  };
  for (const auto& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// ---- running queries ------------------------------------------------------------------

TEST_F(UpdateQueryTest, ValuesFromRecordFieldsIncludingNullAndCyrillic) {
  TRecordBuffer b = Add({1, "Привет, мир", Variant::Null(), "Примечание к записи", Variant::Null()});
  // The two records complement each other: where the first has Amount and Qty null, this one has
  // Name and Note null. Each of the four columns is thus stored once with a value and once
  // without.
  TRecordBuffer c = Add({2, Variant::Null(), Variant::FromCurrency(12.34), Variant::Null(), 5});
  auto ins = InsertQuery();
  EXPECT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), b, NoBuffer));
  // The same query serves both records; its statement stays, and the parameters are read again
  // from the new buffer.
  EXPECT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), c, NoBuffer));
  qm->ProcessQuery(true, "select ID, Name, Amount, Note, Qty from UQ_Items order by ID");
  auto r = qm->GetSource();
  // Fatal on purpose: the lines below read row 1, which exists only if both inserts arrived.
  ASSERT_EQ(r->RecordCount(), 2);
  EXPECT_EQ(r->Value(0, "Name").AsString(), "Привет, мир");
  EXPECT_TRUE(r->Value(0, "Amount").IsNull());
  EXPECT_EQ(r->Value(0, "Note").AsString(), "Примечание к записи");
  EXPECT_TRUE(r->Value(0, "Qty").IsNull());
  EXPECT_TRUE(r->Value(1, "Name").IsNull());
  EXPECT_DOUBLE_EQ(r->Value(1, "Amount").AsDouble(), 12.34);
  EXPECT_TRUE(r->Value(1, "Note").IsNull());
  EXPECT_EQ(r->Value(1, "Qty").AsInt(), 5);
}

TEST_F(UpdateQueryTest, QuotesAndSqlInValuesStayParameters) {
  const std::string evil = "O'Brien'); delete from UQ_Items; -- \"x\" ? @p ~q";
  // The row at stake: if the delete inside the other record's text were executed, this row would
  // vanish and the count of 2 would not hold.
  TRecordBuffer keep = Add({1, "остаётся", Variant::Null(), Variant::Null(), 1});
  TRecordBuffer b = Add({2, evil, Variant::Null(), evil, 2});
  auto ins = InsertQuery();
  ASSERT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), keep, NoBuffer));
  ASSERT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), b, NoBuffer));
  // The text is missing from the statement itself, which shows that it travelled as a parameter
  // and was not escaped into the SQL.
  EXPECT_EQ(SqlOf(ins.get()).find("Brien"), std::string::npos);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Scalar("select Name from UQ_Items where ID = 2").AsString(), evil);
  EXPECT_EQ(Scalar("select Note from UQ_Items where ID = 2").AsString(), evil);

  // The same value as a mass-update value and as a condition constant.
  auto cc = NewConditionConstructor();
  auto mod = Make<TModifyRecordQuery>(kTable);
  // The exclamation mark makes the new value differ from the old one, so the later read proves
  // that the update took place.
  mod->FieldValues()->Put("Name", Make<TValueQueryParam>("Name", Variant(evil + "!")));
  // The value is handed over bare, without a parameter operand around it, and still must not show
  // up in the statement text.
  mod->Set_Condition(cc->Operation(coEqual, {Variant(cc->FieldOperand("Name")), Variant(evil)}));
  mod->Set_Processor(Make<TModifySQLQueryProcessor>(qm));
  mod->Set_RowsExpected(1);
  // No buffers are needed, since the new name and the condition value are both fixed.
  EXPECT_TRUE(mod->Get_Processor()->ProcessQuery(mod.get(), NoBuffer, NoBuffer));
  EXPECT_EQ(SqlOf(mod.get()).find("Brien"), std::string::npos);
  EXPECT_EQ(Scalar("select Name from UQ_Items where ID = 2").AsString(), evil + "!");
  EXPECT_EQ(Rows(), 2);
}

TEST_F(UpdateQueryTest, ExpectedRowsDecideTheAnswer) {
  TRecordBuffer b = Add({1, "a", Variant::Null(), Variant::Null(), 1});
  auto ins = InsertQuery(2);
  EXPECT_FALSE(ins->Get_Processor()->ProcessQuery(ins.get(), b, NoBuffer)) << "one row, two expected";
  // A false answer undoes nothing: the row stays, and undoing is left to the bracket around a run.
  // The cases below rely on this row with ID 1.
  EXPECT_EQ(Rows(), 1);

  struct Case {
    const char* name;
    int id, expected;
    bool answer;
  };
  // Row 1 exists and row 99 does not. An expected count of -1 switches the check off, while 0 is a
  // real expectation that is met when nothing changes.
  const Case cases[] = {
      {"one row changed, one expected", 1, 1, true},
      {"nothing changed, one expected", 99, 1, false},
      {"nothing changed, not checked", 99, -1, true},
      {"nothing changed, none expected", 99, 0, true},
  };
  for (const auto& c : cases) {
    TRecordBuffer r = AddRead({c.id, "x", Variant::Null(), Variant::Null(), 1});
    auto mod = ModifyQuery(c.expected);
    EXPECT_EQ(mod->Get_Processor()->ProcessQuery(mod.get(), r, r), c.answer) << c.name;
  }

  // Exist and count: "cnt" against the expected rows; -1 never matches.
  TRecordBuffer one = AddRead({1, "", Variant::Null(), Variant::Null(), 1});
  TRecordBuffer none = AddRead({50, "", Variant::Null(), Variant::Null(), 1});
  // The query is not executed as a delete; it lends its condition and expected count to the
  // checks. Expecting 0 means that no such row may exist: ID 1 gives cnt 1 and false, ID 50 gives
  // cnt 0 and true.
  auto del = DeleteQuery(0);
  auto exist = Make<TExistSQLQueryProcessor>(qm);
  auto count = Make<TCountRecordsQueryProcessor>(qm);
  EXPECT_FALSE(exist->ProcessQuery(del.get(), one, one)) << "a duplicate gives cnt 1";
  EXPECT_TRUE(exist->ProcessQuery(del.get(), none, none));
  auto del2 = DeleteQuery(1);
  EXPECT_TRUE(count->ProcessQuery(del2.get(), one, one));
  auto never = DeleteQuery(-1);
  EXPECT_FALSE(exist->ProcessQuery(never.get(), one, one));
  // The delete queries were passed to the checking processors, so the row they point at must still
  // be there.
  EXPECT_EQ(Rows(), 1) << "checks change nothing";
}

TEST_F(UpdateQueryTest, CachedStatementIsNotRebuilt) {
  TRecordBuffer b = Add({1, "a", Variant::Null(), Variant::Null(), 1});
  auto ins = InsertQuery();
  ASSERT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), b, NoBuffer));
  const std::string first = SqlOf(ins.get());
  // Changes the map after the statement was built. A rebuild would drop the column and the second
  // record's note would be lost; the stored "note" shows that the old statement was used.
  ins->FieldValues()->Remove("Note");
  TRecordBuffer c = Add({2, "b", Variant::Null(), "note", 1});
  ASSERT_TRUE(ins->Get_Processor()->ProcessQuery(ins.get(), c, NoBuffer));
  EXPECT_EQ(SqlOf(ins.get()), first);
  EXPECT_EQ(Scalar("select Note from UQ_Items where ID = 2").AsString(), "note");
  // An empty statement answers true and runs nothing.
  auto empty = Make<TInsertRecordQuery>(kTable);
  empty->Set_ProcessorData(NewParams({{kProcessorSqlText, Variant("")}}));
  EXPECT_TRUE(TInsertSQLQueryProcessor(qm).ProcessQuery(empty.get(), b, NoBuffer));
}

TEST_F(UpdateQueryTest, EventsOfAQuery) {
  TRecordBuffer r = AddRead({1, "a", Variant::Null(), Variant::Null(), 1});
  qm->ProcessQuery(false, "insert into UQ_Items (ID, Name) values (1, 'a')");
  auto mod = ModifyQuery();
  auto ask = Answering(false);
  mod->ConnectController(kCanProcessQueryEvent, ask);
  // The connected controller would refuse, so the true answer shows that it was not consulted.
  EXPECT_TRUE(mod->CanProcessQuery(r, r));
  EXPECT_EQ(ask->Calls, 0) << "not asked while the switch is off";

  mod->Set_AskCanProcess(true);
  EXPECT_FALSE(mod->CanProcessQuery(r, r));
  // Disconnecting takes the same controller object that was connected, which is why it was kept in
  // a variable.
  mod->DisconnectController(kCanProcessQueryEvent, ask);
  EXPECT_FALSE(mod->CanProcessQuery(r, r)) << "no answer: not allowed";
  Variant seenNew, seenOld;
  mod->ConnectController(kCanProcessQueryEvent, Make<TFuncControllerUpdateQueryTest>([&](IParamValues* p) {
                           seenNew = p->Get_Value(kQueryNewData);
                           seenOld = p->Get_Value(kQueryOldData);
                           p->Set_Value(kCanProcessQueryResult, Variant(true));
                         }));
  mod->ConnectController(kCanProcessQueryEvent, Answering(true));
  // 42 is no real buffer. The check just passes both numbers on to the controllers, and a value
  // different from r shows that new and old are not swapped.
  EXPECT_TRUE(mod->CanProcessQuery(r, 42));
  EXPECT_EQ(seenNew.AsInt(), r);
  EXPECT_EQ(seenOld.AsInt(), 42);
  // Joins two controllers that allow, so the answers are combined and the last refusal outweighs
  // them.
  mod->ConnectController(kCanProcessQueryEvent, Answering(false));
  EXPECT_FALSE(mod->CanProcessQuery(r, r)) << "one refusal is enough";

  // Errors of every controller are gathered and raised together.
  auto failing = [](const char* msg) {
    return Make<TFuncControllerUpdateQueryTest>([msg](IParamValues*) { throw Exception(msg); });
  };
  auto q2 = ModifyQuery();
  q2->Set_AskCanProcess(true);
  q2->ConnectController(kCanProcessQueryEvent, failing("первая ошибка"));
  q2->ConnectController(kCanProcessQueryEvent, failing("вторая ошибка"));
  try {
    q2->CanProcessQuery(r, r);
    ADD_FAILURE();
  } catch (const Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("первая ошибка"), std::string::npos);
    // The second message is there only if the second controller was still called after the first
    // one had thrown.
    EXPECT_NE(m.find("вторая ошибка"), std::string::npos);
  }

  // After the statement, whatever the check answered.
  std::vector<long long> changed;
  std::vector<int> records;
  auto after = Make<TFuncControllerUpdateQueryTest>([&](IParamValues* p) {
    changed.push_back(p->AsInt64(kQueryRowsChanged));
    records.push_back(p->AsInteger(kQueryNewData));
  });
  auto q3 = ModifyQuery();
  q3->ConnectController(kAfterProcessQueryEvent, after);
  EXPECT_TRUE(q3->Get_Processor()->ProcessQuery(q3.get(), r, r));
  TRecordBuffer missing = AddRead({77, "", Variant::Null(), Variant::Null(), 1});
  EXPECT_FALSE(q3->Get_Processor()->ProcessQuery(q3.get(), missing, missing));
  // Row 1 was updated and row 77 does not exist. The event came in both cases, the second time
  // with 0 rows and although the query itself answered false.
  EXPECT_EQ(changed, (std::vector<long long>{1, 0}));
  EXPECT_EQ(records, (std::vector<int>{r, missing}));
}

// ---- the update run ---------------------------------------------------------------------

TEST_F(UpdateQueryTest, SortByPriorityIsStable) {
  auto make = [](int priority, const char* note) {
    auto q = Make<TUpdateQuery>();
    q->Set_Priority(priority);
    q->Set_Note(note);
    return Ptr<IUpdateQuery>(q);
  };
  // Higher priority goes first: d has 1000, b has 10, and a and c share 5 and keep their source
  // order, which gives "dbac".
  auto source = ListOf({make(5, "a"), make(10, "b"), make(5, "c"), make(1000, "d")});
  auto target = Make<TArrayList>();
  SortQueriesByPriority(source.get(), target.get());
  std::string order;
  for (int i = 0; i < target->Count(); ++i) order += target->Get(i).AsItf<IUpdateQuery>()->Get_Note();
  EXPECT_EQ(order, "dbac");

  // Equal priorities go after those already in the target.
  SortQueriesByPriority(ListOf({make(5, "e"), make(10, "f")}).get(), target.get());
  order.clear();
  for (int i = 0; i < target->Count(); ++i) order += target->Get(i).AsItf<IUpdateQuery>()->Get_Note();
  // The second call merges into the sorted target: f with 10 goes behind b, and e with 5 behind a
  // and c, hence "dbface".
  EXPECT_EQ(order, "dbface");

  auto bad = Make<TArrayList>();
  bad->Add(Variant(Ptr<IParamValues>(NewParams())));
  // An element that is not an update query is an error for the sort and is not passed over.
  EXPECT_THROW(SortQueriesByPriority(bad.get(), target.get()), EIllegalArgumentException);

  // Every interface of a bag, in the bag's order.
  auto bag = NewParams({{"Основной", Variant(make(1, "x"))}, {"Число", Variant(3)}, {"Второй", Variant(make(2, "y"))}});
  auto list = FillQueryListFromParams(bag.get());
  // The number is left out because it holds no interface, so the second query moves up to index 1.
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(1).AsItf<IUpdateQuery>()->Get_Note(), "y");
}

TEST_F(UpdateQueryTest, FailureActions) {
  // The first query changes no row although one is expected; the second
  // inserts the record when the run goes on; the spare inserts row 900.
  struct Case {
    const char* name;
    // Failure action of the first query, the one that changes no row.
    int action;
    int spareAction;  // -1: no spare query
    bool spareFails;
    const char* raises;  // nullptr: no error
    // Compared only when no error is expected, since a run that raises returns nothing.
    bool answer;
    bool secondRan;
    bool spareRan;
  };
  // Action 0 lets the run go on, 1 and 3 raise with different messages, and 2 and unlisted values
  // end it with false. Action 4 tries the spare: its success replaces the failure, otherwise the
  // spare's own action decides.
  const Case cases[] = {
      {"0 counts as done", 0, -1, false, nullptr, true, true, false},
      {"1 raises", 1, -1, false, kRollbackNotSupportedMessage, false, false, false},
      {"2 fails quietly", 2, -1, false, nullptr, false, false, false},
      {"3 raises", 3, -1, false, kUpdateQueryFailedMessage, false, false, false},
      {"4 without spare fails", 4, -1, false, nullptr, false, false, false},
      {"4 takes the spare's success", 4, 2, false, nullptr, true, true, true},
      {"4 spare fails, its action 0", 4, 0, true, nullptr, true, true, false},
      {"4 spare fails, its action 3", 4, 3, true, kUpdateQueryFailedMessage, false, false, false},
      {"4 spare fails, its action 2", 4, 2, true, nullptr, false, false, false},
      {"other values fail", 9, -1, false, nullptr, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qm->ProcessQuery(false, "delete from UQ_Items");
    // This record is not in the table, so the update finds no row with ID 10. The second query
    // inserts from the same buffer, which makes row 10 the sign that the run went on.
    TRecordBuffer r = AddRead({10, "x", Variant::Null(), Variant::Null(), 1});
    auto first = ModifyQuery(1);
    first->Set_UpdateFailAction(c.action);
    if (c.spareAction >= 0) {
      auto spare = FixedInsert(900);
      spare->Set_UpdateFailAction(c.spareAction);
      // The insert still adds its single row, but 1 is not 5, so the spare counts as failed.
      if (c.spareFails) spare->Set_RowsExpected(5);
      // The spare's own ask-before event is not asked.
      spare->Set_AskCanProcess(true);
      spare->ConnectController(kCanProcessQueryEvent, Answering(false));
      first->Set_SpareQuery(spare);
    }
    auto second = InsertQuery();
    auto list = ListOf({first, second});
    if (c.raises) {
      try {
        ProcessUpdates(list.get(), r, r);
        ADD_FAILURE() << "no error";
      } catch (const EUpdateQueryError& e) {
        EXPECT_EQ(std::string(e.what()), c.raises);
      }
    } else {
      EXPECT_EQ(ProcessUpdates(list.get(), r, r), c.answer);
    }
    EXPECT_EQ(Rows("ID = 10") == 1, c.secondRan);
    // A failing spare has inserted row 900 before its count was found wrong, and no bracket undoes
    // it here, so the row says nothing about the outcome in that case.
    if (!c.spareFails) {
      EXPECT_EQ(Rows("ID = 900") == 1, c.spareRan);
    }
  }
}

TEST_F(UpdateQueryTest, SkippedQueriesAndSpareLoops) {
  TRecordBuffer r = Add({3, "x", Variant::Null(), Variant::Null(), 1});
  auto skipped = ModifyQuery(1);
  // Would raise if the query ran and failed. The run goes on regardless, because a refused query
  // is passed over and is not treated as a failure.
  skipped->Set_UpdateFailAction(3);
  skipped->Set_AskCanProcess(true);
  skipped->ConnectController(kCanProcessQueryEvent, Answering(false));
  auto ins = InsertQuery();
  auto list = ListOf({skipped, ins});
  EXPECT_TRUE(ProcessUpdates(list.get(), r, NoBuffer));
  EXPECT_EQ(Rows("ID = 3"), 1);

  // A spare query that leads back to itself ends the chain as a failure.
  auto a = ModifyQuery(1);
  auto b = ModifyQuery(1);
  a->Set_UpdateFailAction(4);
  b->Set_UpdateFailAction(4);
  a->Set_SpareQuery(b);
  b->Set_SpareQuery(a);
  TRecordBuffer missing = AddRead({404, "", Variant::Null(), Variant::Null(), 1});
  // The path is a, then its spare b, then a again; there the chain stops with false and does not
  // go round forever.
  EXPECT_FALSE(ProcessUpdates(ListOf({a}).get(), missing, missing));
  // Unlinks the pair, since two queries that own each other through their spares could not be
  // released by reference counting.
  a->Set_SpareQuery(nullptr);
  b->Set_SpareQuery(nullptr);
}

TEST_F(UpdateQueryTest, RunInOneBracketCommitsAllOrNothing) {
  TRecordBuffer r1 = Add({1, "первая", Variant::Null(), Variant::Null(), 1});
  TRecordBuffer r2 = Add({2, "вторая", Variant::Null(), Variant::Null(), 2});
  // Has the same ID as the first record. The dataset accepts it, but the primary key of the table
  // does not.
  TRecordBuffer dup = Add({1, "повтор", Variant::Null(), Variant::Null(), 3});
  auto ins = InsertQuery();
  auto inserts = ListOf({ins});

  // A failing statement in the second record: nothing of the first is kept.
  EXPECT_THROW(ProcessUpdatesInBracket(*qm, {{inserts, r1, NoBuffer}, {inserts, r2, NoBuffer}, {inserts, dup, NoBuffer}}),
               EDatabaseError);
  // The bracket has closed its transaction even though it left through an exception, so the next
  // one can start.
  EXPECT_FALSE(qm->InTransaction());
  EXPECT_EQ(Rows(), 0);

  // A run answering false (failure action 2) raises the save error.
  auto mod = ModifyQuery(1);
  // On its own this action makes a run return false without an error. The bracket turns that into
  // an exception, because the insert that already succeeded for the first record has to be undone.
  mod->Set_UpdateFailAction(2);
  TRecordBuffer missing = AddRead({55, "", Variant::Null(), Variant::Null(), 1});
  try {
    ProcessUpdatesInBracket(*qm, {{inserts, r1, NoBuffer}, {ListOf({mod}), missing, missing}});
    ADD_FAILURE();
  } catch (const EUpdateQueryError& e) {
    EXPECT_EQ(std::string(e.what()), kSaveFailedMessage);
  }
  EXPECT_EQ(Rows(), 0);

  // A check that raises (not a database error) undoes the bracket too.
  auto checked = InsertQuery();
  checked->Set_AskCanProcess(true);
  // The first record is allowed and inserted; the exception comes when the second one is checked,
  // so there is something to roll back.
  checked->ConnectController(kCanProcessQueryEvent, Make<TFuncControllerUpdateQueryTest>([&](IParamValues* p) {
                               if (p->AsInteger(kQueryNewData) == r2) throw Exception("проверка не пройдена");
                               p->Set_Value(kCanProcessQueryResult, Variant(true));
                             }));
  EXPECT_THROW(ProcessUpdatesInBracket(*qm, {{ListOf({checked}), r1, NoBuffer}, {ListOf({checked}), r2, NoBuffer}}),
               Exception);
  EXPECT_EQ(Rows(), 0);

  // Failure action 3 in the middle of a run.
  auto raising = ModifyQuery(1);
  // In the run below the insert for the second record succeeds with the new data. This query then
  // looks for ID 55 from the old buffer, changes no row and raises, which must remove both
  // inserted rows.
  raising->Set_UpdateFailAction(3);
  EXPECT_THROW(ProcessUpdatesInBracket(*qm, {{inserts, r1, NoBuffer}, {ListOf({ins, raising}), r2, missing}}),
               EUpdateQueryError);
  EXPECT_EQ(Rows(), 0);

  // An error in the after-event of an executed statement.
  auto after = InsertQuery();
  // By the time this event is raised the insert has been executed, so the empty table afterwards
  // can only come from the rollback.
  after->ConnectController(kAfterProcessQueryEvent,
                           Make<TFuncControllerUpdateQueryTest>([](IParamValues*) { throw Exception("после запроса"); }));
  EXPECT_THROW(ProcessUpdatesInBracket(*qm, {{ListOf({after}), r1, NoBuffer}}), Exception);
  EXPECT_EQ(Rows(), 0);

  // A sound run commits every record at once.
  EXPECT_TRUE(ProcessUpdatesInBracket(*qm, {{inserts, r1, NoBuffer}, {inserts, r2, NoBuffer}}));
  EXPECT_FALSE(qm->InTransaction());
  // The same two records went through the failed runs above. Their keys are free again because
  // each of those runs left the table empty.
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Scalar("select Name from UQ_Items where ID = 2").AsString(), "вторая");
}

TEST_F(UpdateQueryTest, ModifyAndDeleteUseOldAndNewData) {
  AddRead({1, "было", Variant::Null(), Variant::Null(), 1});
  AddRead({2, "второе", Variant::Null(), Variant::Null(), 2});
  // Brings the table to the state the dataset claims to have read, since the queries find their
  // rows by the old IDs.
  qm->ProcessQuery(false, "insert into UQ_Items (ID, Name, Qty) values (1, 'было', 1)");
  qm->ProcessQuery(false, "insert into UQ_Items (ID, Name, Qty) values (2, 'второе', 2)");
  ds->First();
  ds->Edit();
  ds->FieldByName("Name")->SetAsString("стало");
  ds->FieldByName("Qty")->Clear();
  ds->Post();
  TRecordBuffer now = ds->CurrentBuffer();
  // The edited record now has two buffers: the current one with the new name and this one with the
  // values before the edit.
  TRecordBuffer before = OldOf(now);
  ASSERT_NE(before, NoBuffer);
  ds->Next();
  // Taken before Delete, because afterwards the dataset no longer stands on this record.
  TRecordBuffer second = ds->CurrentBuffer();
  ds->Delete();
  TRecordBuffer secondOld = OldOf(second);
  // If the log gives no old buffer for the deleted record, its own buffer serves, as it still
  // holds the ID the delete needs.
  if (secondOld == NoBuffer) secondOld = second;

  auto mod = ModifyQuery(1);
  auto del = DeleteQuery(1);
  // The update takes Name and Qty from the current buffer and the ID from the one before the edit;
  // the delete takes its ID from the old data. Both expect exactly one row.
  EXPECT_TRUE(ProcessUpdatesInBracket(*qm, {{ListOf({mod}), now, before}, {ListOf({del}), second, secondOld}}));
  EXPECT_EQ(Scalar("select Name from UQ_Items where ID = 1").AsString(), "стало");
  EXPECT_TRUE(Scalar("select Qty from UQ_Items where ID = 1").IsNull());
  EXPECT_EQ(Rows(), 1);

  // Handing the parameters of a list to another runner: every value from the
  // one buffer given.
  qm->ResetParams();
  // The condition's parameter was made to read old data, but here it takes the value from the
  // given buffer. The edit left the ID at 1, so the renamed row is found.
  LoadParamData(*qm, now, GetConditionParams(mod->Get_Condition().get()).get());
  // Just the condition's single parameter is loaded, matching the one marker in the select;
  // ResetParams beforehand removed whatever earlier statements had left.
  ASSERT_EQ(qm->ParamCount(), 1);
  qm->ProcessQuery(true, "select Name from UQ_Items where ID = ?");
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsString(), "стало");
}

}  // namespace
}  // namespace vt
