/*
 * Runs the query manager against a real Firebird database and checks what statements leave behind
 * and what selects bring back: update brackets, bound and spliced parameters, column types as
 * variants, Cyrillic text, columns the database fills in itself, and record numbers reserved in
 * blocks. The tests share one database copy, so rows committed by one are still there for the
 * next; those that insert rows use IDs or tables of their own. CountOf checks through a manager
 * other than the one under test.
 */
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/SqlDialect.h"

#include <set>

namespace vt::dbtest {
namespace {

// The class name matters: the fixture names the database copy after the running suite, so this
// suite gets a file separate from other suites on the same fixture.
class QueryManagerTest : public DbSuite {};

// Table and condition go into the statement text as they are, so pass constants only. An empty
// condition counts the whole table.
std::int64_t CountOf(const std::string& table, const std::string& where = "") {
  return DbSuite::Scalar("select count(*) from " + table + (where.empty() ? "" : " where " + where)).AsInt64();
}

// The tables are expected empty, so this test has to run before those that add rows to Enums,
// LayerBlobs and LayerData in the same copy. GoogleTest runs tests in the order of definition
// unless told to shuffle.
TEST_F(QueryManagerTest, EmbeddedEngineRunsWithOurConfiguration) {
  EXPECT_FALSE(FirebirdConfigDir().empty());
  EXPECT_TRUE(Db()->Connected());
  for (const char* table : {"Vozadi", "LayerFields", "LayerNeedControl", "LayerBlobs", "LayerFieldTypes",
                            "LayerFieldTypesDetail", "Enums", "EnumValues", "LayerData", "CalcData", "LayerTasks"})
    EXPECT_EQ(CountOf(table), 0) << table;
  // Exactly one row matters here: the later "select ... from Single" statements rely on it to
  // return one value.
  EXPECT_EQ(CountOf("Single"), 1);
}

TEST_F(QueryManagerTest, DbTypeProbeAnswersZero) {
  auto qm = NewManager();
  qm->ProcessQuery(true, "/*$T-*/ select case when '' is null then 1 else 0 end DBType from Single /*$T=*/");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  // Firebird folds an unquoted alias to upper case, so DBType is reported as DBTYPE. Value still
  // finds it by the mixed-case spelling, because its name lookup ignores case.
  EXPECT_EQ(qm->GetSourceColumns()[0].Name, "DBTYPE");
  EXPECT_EQ(r->Fields(0)->FieldName(), "DBTYPE");
  // In Firebird an empty string is not NULL, so the case expression takes its else branch and
  // gives 0.
  EXPECT_EQ(r->Value(0, "DBType").AsInt(), 0);
}

TEST_F(QueryManagerTest, SharedGeneratorAdvances) {
  auto a = Scalar("select Gen_Id(G_Shared, 1) Gen from Single").AsInt64();
  auto b = Scalar("select Gen_Id(G_Shared, 1) Gen from Single").AsInt64();
  // Only the difference between two neighbouring draws is checked, since the generator's absolute
  // value depends on what ran before. Each draw uses its own manager, so the step made by the
  // first must be visible to the second.
  EXPECT_EQ(b, a + 1);
}

TEST_F(QueryManagerTest, FailureInsideUpdateBracketLeavesDatabaseUnchanged) {
  auto qm = NewManager();
  ASSERT_TRUE(qm->BeginUpdates());
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 501);
  qm->CheckParamData("Name", TDbFieldType::String, 255, "first");
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
  EXPECT_EQ(qm->RowsAffected(), 1);
  // Same key again: the statement fails.
  EXPECT_THROW(qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)"), EDatabaseError);
  EXPECT_TRUE(qm->GetUpdateError());
  // The caller swallows the error and goes on: still nothing is kept.
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 502);
  qm->CheckParamData("Name", TDbFieldType::String, 255, "second");
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
  // The failed insert marked the whole bracket, so a later successful statement does not clear it.
  // The closing call returns false and ends the transaction, and neither 501, inserted before the
  // failure, nor 502, inserted after it, is left in the table.
  EXPECT_FALSE(qm->EndUpdates());
  EXPECT_FALSE(qm->InTransaction());
  EXPECT_EQ(CountOf("Enums", "ID in (501, 502)"), 0);
}

TEST_F(QueryManagerTest, UpdateBracketsNestAndCommitOnce) {
  auto qm = NewManager();
  qm->BeginUpdates();
  qm->BeginUpdates();
  qm->SetParam("pID", 601);
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (~pID, 'nested')");
  // Two brackets are open, so this call closes only the inner one: it reports success but leaves
  // the transaction running. The commit comes with the second EndUpdates below.
  EXPECT_TRUE(qm->EndUpdates());
  EXPECT_TRUE(qm->InTransaction());
  // A second connection does not see uncommitted rows.
  auto other = Make<TDatabase>(SettingsFor(DbPath()));
  auto otherQm = Make<TQueryManager>(other);
  otherQm->ProcessQuery(true, "select count(*) from Enums where ID = 601");
  EXPECT_EQ(otherQm->GetSource()->Value(0, 0).AsInt(), 0);
  EXPECT_TRUE(qm->EndUpdates());
  // The same manager that just counted 0 must now count 1, so its earlier select may not hold on
  // to a snapshot that hides the commit.
  otherQm->ProcessQuery(true, "select count(*) from Enums where ID = 601");
  EXPECT_EQ(otherQm->GetSource()->Value(0, 0).AsInt(), 1);
}

TEST_F(QueryManagerTest, RollbackInsideBracketDiscardsLaterStatementsToo) {
  auto qm = NewManager();
  qm->BeginUpdates();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (701, 'a')");
  // The rollback drops 701 but does not close the bracket. The insert of 702 still runs without an
  // error, yet EndUpdates must return false and discard it too, or half of the caller's work would
  // be kept.
  qm->Rollback();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (702, 'b')");
  EXPECT_FALSE(qm->EndUpdates());
  EXPECT_EQ(CountOf("Enums", "ID in (701, 702)"), 0);
}

TEST_F(QueryManagerTest, ValuesAreBoundNotSpliced) {
  // The value contains a quote, a statement end, a comment start and all three parameter markers.
  // Were it pasted into the text, or scanned for markers after being put in, the statement would
  // break or change.
  const std::string nasty = "O'Brien'); delete from Enums; -- ~pID ? @pTable";
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (801, 'keep')");
  qm->SetParam("pTable", "Enums");
  qm->SetParam("pName", nasty);
  qm->SetParam("pID", 802);
  // The two kinds of marker differ: @pTable becomes part of the statement text, here Enums, while
  // ~pID and ~pName are passed as values.
  qm->ProcessQuery(false, "insert into @pTable (ID, Name) values (~pID, ~pName)");
  qm->ResetParams();
  qm->CheckParamData("Name", TDbFieldType::String, 255, nasty);
  qm->ProcessQuery(true, "select ID, Name from Enums where Name = ?");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  EXPECT_EQ(r->Value(0, "Name").AsString(), nasty);
  // Row 801 is still there, so the delete inside the value was stored as text and did not run.
  EXPECT_EQ(CountOf("Enums", "ID = 801"), 1);
}

TEST_F(QueryManagerTest, MissingNamedParameterIsReported) {
  auto qm = NewManager();
  EXPECT_THROW(qm->ProcessQuery(true, "select * from Enums where ID = ~pNowhere"), ERequiredParamMissing);
  // The select is valid for the connected database, so the dialect setting alone makes the manager
  // refuse it.
  qm->SetDialect(TSqlDialect::Oracle);
  EXPECT_THROW(qm->ProcessQuery(true, "select 1 from Single"), EDatabaseError);
}

TEST_F(QueryManagerTest, FieldTypesRoundTrip) {
  Db()->ExecuteImmediate(
      "create table TypeProbe (ID integer, F double precision, S varchar(40), D date, TS timestamp, "
      "M blob sub_type text, B blob, N numeric(15,2), C char(5))");
  auto qm = NewManager();
  const double day = EncodeDate(2024, 2, 29);
  const double stamp = EncodeDateTime(2023, 12, 31, 23, 59, 58);
  const std::string memo = std::string(20000, 'x') + " конец";
  // The length is given because the data starts with a zero byte; without it the string would end
  // there and be empty.
  const std::string binary("\x00\x01\xFF\x7F", 4);
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 7);
  qm->CheckParamData("F", TDbFieldType::Float, 8, 2.5);
  qm->CheckParamData("S", TDbFieldType::String, 40, "текст");
  qm->CheckParamData("D", TDbFieldType::Date, 4, Variant::FromDate(day));
  qm->CheckParamData("TS", TDbFieldType::DateTime, 8, Variant::FromDate(stamp));
  qm->CheckParamData("M", TDbFieldType::Memo, 0, memo);
  qm->CheckParamData("B", TDbFieldType::Blob, 0, binary);
  qm->CheckParamData("N", TDbFieldType::Numeric, 8, Variant::FromCurrency(12345.67));
  qm->CheckParamData("C", TDbFieldType::String, 5, "ab");
  // The insert names no columns, so the nine values are tied to the columns only by the order of
  // the CheckParamData calls, which must follow the create statement.
  qm->ProcessQuery(false, "insert into TypeProbe values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 8);
  // No data: NULL.
  qm->CheckParamData("F", TDbFieldType::Float, 8);
  qm->CheckParamData("S", TDbFieldType::String, 40);
  qm->CheckParamData("D", TDbFieldType::Date, 4);
  qm->CheckParamData("TS", TDbFieldType::DateTime, 8, Variant::Null());
  qm->CheckParamData("M", TDbFieldType::Memo, 0);
  qm->CheckParamData("B", TDbFieldType::Blob, 0);
  qm->CheckParamData("N", TDbFieldType::Numeric, 8);
  qm->CheckParamData("C", TDbFieldType::String, 5);
  qm->ProcessQuery(false, "insert into TypeProbe values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  qm->ProcessQuery(true, "select ID, F, S, D, TS, M, B, N, C from TypeProbe order by ID");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 2);
  struct {
    const char* name;
    TDbFieldType type;
    // A size of 0 means the reported size is not checked for that column.
    int size;
  } cols[] = {{"ID", TDbFieldType::Integer, 4},  {"F", TDbFieldType::Float, 8},     {"S", TDbFieldType::String, 40},
              {"D", TDbFieldType::Date, 0},      {"TS", TDbFieldType::DateTime, 0}, {"M", TDbFieldType::Memo, 0},
              {"B", TDbFieldType::Blob, 0},      {"N", TDbFieldType::Numeric, 8},   {"C", TDbFieldType::String, 5}};
  ASSERT_EQ(r->FieldCount(), 9);
  const auto& columns = qm->GetSourceColumns();
  ASSERT_EQ(columns.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(columns[i].Name, cols[i].name);
    EXPECT_EQ(columns[i].FieldType, cols[i].type) << cols[i].name;
    if (cols[i].size) {
      EXPECT_EQ(columns[i].Size, cols[i].size) << cols[i].name;
    }
  }
  EXPECT_EQ(columns[7].Scale, 2);
  EXPECT_EQ(r->Value(0, "ID").type(), VarType::Integer);
  EXPECT_EQ(r->Value(0, "ID").AsInt(), 7);
  EXPECT_DOUBLE_EQ(r->Value(0, "F").AsDouble(), 2.5);
  EXPECT_EQ(r->Value(0, "S").AsString(), "текст");
  EXPECT_EQ(r->Value(0, "D").type(), VarType::Date);
  EXPECT_DOUBLE_EQ(r->Value(0, "D").AsDate(), day);
  // The tolerance is in days: 1e-8 of a day is just under a millisecond.
  EXPECT_NEAR(r->Value(0, "TS").AsDate(), stamp, 1e-8);
  EXPECT_EQ(r->Value(0, "M").AsString(), memo);
  EXPECT_EQ(r->Value(0, "B").AsString(), binary);
  // Currency units are ten-thousandths, so 12345.67 is stored as 123456700.
  EXPECT_EQ(r->Value(0, "N").AsCurrencyUnits(), 123456700);
  // A char(5) column pads "ab" with blanks to its full width; the manager is expected to hand it
  // back without them.
  EXPECT_EQ(r->Value(0, "C").AsString(), "ab");
  // The loop starts at 1 because column 0 is the ID, the one value the second row has. The columns
  // given no data and the one given an explicit null must read back alike.
  for (int i = 1; i < 9; ++i) EXPECT_TRUE(r->Value(1, i).IsNull()) << cols[i].name;
}

// The same value: its kind and its stored bits (a date to the second, a
// text byte for byte).
::testing::AssertionResult SameValue(const Variant& got, const Variant& want) {
  if (got.type() != want.type())
    return ::testing::AssertionFailure() << "kind " << static_cast<int>(got.type()) << " for "
                                         << static_cast<int>(want.type()) << " (" << got.AsString() << ")";
  bool same = true;
  switch (want.type()) {
    case VarType::Integer: same = got.AsInt64() == want.AsInt64(); break;
    case VarType::Currency: same = got.AsCurrencyUnits() == want.AsCurrencyUnits(); break;
    case VarType::Float:
    // Floats and dates are compared exactly, so the expected values must be built with the same
    // arithmetic as the ones read.
    case VarType::Date: same = got.AsDouble() == want.AsDouble(); break;
    case VarType::String: same = got.AsString() == want.AsString(); break;
    // Other kinds, null among them, count as the same once the kinds match.
    default: break;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.AsString() << " for " << want.AsString();
}

// Every column kind a select reads comes out of the fetched row (read where
// the client put it) as the variant of its value, on the first row (which
// SOCI fetches) and on the later ones alike; loaded into a dataset, each
// value goes into a field of its own type or of another as that variant
// would go.
TEST_F(QueryManagerTest, FetchedRowsGiveEveryKindOfColumnAsItsVariant) {
  const std::string memo = std::string(20000, 'x') + " Ёё «конец»";
  const std::string binary("\x00\x01\xFF\x7F", 4);
  // Numeric columns split by their scale. With one, two or four decimals they are expected as
  // currency, which keeps four decimals; numeric(18,6) would lose digits that way, so 123.456789
  // is expected as a plain double.
  const struct {
    const char* column;
    const char* type;
    const char* first;  // literals of the first and third row (the second is all nulls)
    const char* third;
    // Fractions of a second are cut off, not rounded: 23:59:58.7654 is expected as 23:59:58. A
    // time without a date lands on 30 December 1899, day zero of the date count. The float
    // column's -0.1 is expected as the nearest single-precision number widened to double, which is
    // not the same as the double -0.1. An empty string stays an empty string and does not become
    // null.
    Variant firstValue;
    Variant thirdValue;
    TFieldType other;  // a field of another type, loaded as the variant goes
  } cases[] = {
      {"SI", "smallint", "-32768", "123", Variant(-32768LL), Variant(123LL), TFieldType::ftString},
      {"II", "integer", "2147483647", "-5", Variant(2147483647LL), Variant(-5LL), TFieldType::ftFloat},
      {"BI", "bigint", "9223372036854775807", "-9000000000000", Variant(9223372036854775807LL),
       Variant(-9000000000000LL), TFieldType::ftString},
      {"N41", "numeric(4,1)", "-12.3", "999.9", Variant::FromCurrency(-123 / 10.0),
       Variant::FromCurrency(9999 / 10.0), TFieldType::ftFloat},
      {"N92", "numeric(9,2)", "1234567.89", "-0.01", Variant::FromCurrency(123456789 / 100.0),
       Variant::FromCurrency(-1 / 100.0), TFieldType::ftInteger},
      {"N184", "numeric(18,4)", "12345678901234.5678", "-0.0001",
       Variant::FromCurrency(static_cast<double>(123456789012345678LL) / 10000.0), Variant::FromCurrency(-1 / 10000.0),
       TFieldType::ftString},
      {"N186", "numeric(18,6)", "123.456789", "-1.000001", Variant(123456789 / 1000000.0),
       Variant(-1000001 / 1000000.0), TFieldType::ftCurrency},
      {"FL", "float", "1.5", "-0.1", Variant(1.5), Variant(static_cast<double>(-0.1f)), TFieldType::ftString},
      {"DP", "double precision", "1e300", "-2.5", Variant(1e300), Variant(-2.5), TFieldType::ftString},
      {"DT", "date", "'2024-02-29'", "'1800-01-01'", Variant::FromDate(EncodeDate(2024, 2, 29)),
       Variant::FromDate(EncodeDate(1800, 1, 1)), TFieldType::ftFloat},
      {"TS", "timestamp", "'2023-12-31 23:59:58.7654'", "'1850-06-15 06:30:00'",
       Variant::FromDate(EncodeDateTime(2023, 12, 31, 23, 59, 58)),
       Variant::FromDate(EncodeDateTime(1850, 6, 15, 6, 30, 0)), TFieldType::ftCurrency},
      {"TM", "time", "'13:45:30.5'", "'00:00:01'", Variant::FromDate(EncodeDateTime(1899, 12, 30, 13, 45, 30)),
       Variant::FromDate(EncodeDateTime(1899, 12, 30, 0, 0, 1)), TFieldType::ftString},
      {"VS", "varchar(20)", "'Ёлка «ёж» €'", "''", Variant("Ёлка «ёж» €"), Variant(""), TFieldType::ftMemo},
      {"VN", "varchar(10)", "'42'", "'-7'", Variant("42"), Variant("-7"), TFieldType::ftInteger},
      {"CH", "char(6)", "'ab'", "'абвгде'", Variant("ab"), Variant("абвгде"), TFieldType::ftVariant},
      {"ME", "blob sub_type text", "?", "''", Variant(memo), Variant(""), TFieldType::ftString},
      {"BL", "blob", "x'0001FF7F'", "x'00'", Variant(binary), Variant(std::string(1, '\0')), TFieldType::ftString},
  };
  const std::size_t n = std::size(cases);
  // The table and the select list are built from the same entries in the same order, so column 0
  // is the ID and cases[k] is found at column k + 1.
  std::string create = "create table FetchProbe (ID integer", columns = "ID";
  for (const auto& c : cases) {
    create += std::string(", ") + c.column + " " + c.type;
    columns += std::string(", ") + c.column;
  }
  Db()->ExecuteImmediate(create + ")");
  auto qm = NewManager();
  auto insertRow = [&](int id, bool first) {
    std::string text = "insert into FetchProbe values (" + std::to_string(id);
    for (const auto& c : cases) text += std::string(", ") + (first ? c.first : c.third);
    qm->ResetParams();
    // The memo is the only bound value; the other literals are written into the text. Only the
    // first form has a question mark for it, as its ME literal.
    qm->CheckParamData("ME", TDbFieldType::Memo, 0, memo);
    qm->ProcessQuery(false, text + ")");
  };
  insertRow(1, true);
  qm->ResetParams();
  // Naming only the ID leaves every other column null, which gives the all-null second row.
  qm->ProcessQuery(false, "insert into FetchProbe (ID) values (2)");
  // The fourth row repeats the third, the fifth the first.
  insertRow(3, false);
  insertRow(4, false);
  insertRow(5, true);
  qm->ResetParams();
  const std::string select = "select " + columns + " from FetchProbe order by ID";
  // The row is counted from 0: row 1 is all nulls, rows 0 and 4 hold the first values, rows 2 and
  // 3 the third ones.
  auto want = [&](int row, std::size_t k) {
    if (row == 1) return Variant::Null();
    return row == 0 || row == 4 ? cases[k].firstValue : cases[k].thirdValue;
  };

  // The row as variants (what a sink without a reading of its own gets).
  struct TVariantRows : TImplQueryManager::TRowSink {
    std::vector<std::vector<Variant>> rows;
    void Columns(const std::vector<TDbColumn>&) override {}
    // Each row is copied, so all five can be compared and replayed into a loader after the query
    // has ended.
    void Row(const std::vector<Variant>& row) override { rows.push_back(row); }
  } variants;
  qm->ProcessQuery(select, variants);
  ASSERT_EQ(variants.rows.size(), 5u);
  for (int row = 0; row < 5; ++row)
    for (std::size_t k = 0; k < n; ++k)
      EXPECT_TRUE(SameValue(variants.rows[row][k + 1], want(row, k))) << cases[k].column << " row " << row + 1;

  // Loaded into fields of the columns' own types (the select's result) and
  // of other types: each as the variant goes into that field.
  qm->ProcessQuery(true, select);
  // The descriptions are copied rather than referenced, because the dataset opened below runs
  // another select through the same manager.
  const std::vector<TDbColumn> described = qm->GetSourceColumns();
  Ptr<TStaticSet> own = qm->GetSource();
  auto others = Make<TStaticSet>();
  others->AddFieldDef("ID", TFieldType::ftInteger);
  // String fields get room for 40000 because the memo column is also loaded into one, and its text
  // is a little over 20000 bytes long.
  for (const auto& c : cases) others->AddFieldDef(c.column, c.other, c.other == TFieldType::ftString ? 40000 : 0);
  others->SetQueryManager(qm);
  others->SetSQL(select);
  others->Open();
  for (Ptr<TStaticSet> loaded : {own, others}) {
    // The reference dataset has the same fields as the loaded one but is filled from the collected
    // variants. Comparing the two shows that reading straight from the fetched row converts
    // exactly as going through a variant does, without a second table of expected values.
    auto reference = Make<TStaticSet>();
    for (int f = 0; f < loaded->FieldCount(); ++f)
      reference->AddFieldDef(loaded->Fields(f)->FieldName(), loaded->Fields(f)->DataType(), loaded->Fields(f)->Size());
    reference->Open();
    {
      TDataSetLoader byVariants(*reference);
      // The columns must be announced before the first row is passed.
      byVariants.Columns(described);
      for (const auto& row : variants.rows) byVariants.Row(row);
    }
    ASSERT_EQ(loaded->RecordCount(), 5);
    ASSERT_EQ(reference->RecordCount(), 5);
    for (int row = 0; row < 5; ++row)
      for (int f = 0; f < loaded->FieldCount(); ++f)
        EXPECT_TRUE(SameValue(loaded->Value(row, f), reference->Value(row, f)))
            << loaded->Fields(f)->FieldName() << " (" << FieldTypeName(loaded->Fields(f)->DataType()) << ") row "
            << row + 1;
  }
  // A failure while fetching a later row reads as one on the first row.
  auto failure = [&](int atId) {
    try {
      // The division fails on the row whose ID equals atId. With 4, rows 1 to 3 divide by -3, -2
      // and -1 and are fetched normally, and the fourth divides by zero.
      qm->ProcessQuery(true, "select 1 / (ID - " + std::to_string(atId) + ") from FetchProbe order by ID");
    } catch (const EDatabaseError& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  const std::string onFirst = failure(1);
  EXPECT_NE(onFirst.find("divide by zero"), std::string::npos) << onFirst;
  // The two statements differ in their text and in the failing row, so equal messages mean that
  // neither shows up in the error.
  EXPECT_EQ(failure(4), onFirst);
  EXPECT_EQ(qm->GetSource()->RecordCount(), 5);  // the result before the failures stays
}

TEST_F(QueryManagerTest, CyrillicRoundTripsThroughTextAndMemo) {
  const std::string name = "Платформа.Слои.ОписанияПеречислений — «Ёё»";
  auto qm = NewManager();
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 901);
  qm->CheckParamData("Name", TDbFieldType::String, 255, name);
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
  qm->ResetParams();
  qm->CheckParamData("Data", TDbFieldType::Memo, 0, name);
  qm->ProcessQuery(false, "insert into LayerBlobs (RecordID, ValueIndex, ValueData) values (901, 0, ?)");
  qm->ResetParams();
  // The search text is the stored name in capitals, so the row is found only if the database's
  // upper function handles Cyrillic, including the letter ё. The name and the memo are then both
  // compared in their original case.
  qm->CheckParamData("Name", TDbFieldType::String, 255, "ПЛАТФОРМА.СЛОИ.ОПИСАНИЯПЕРЕЧИСЛЕНИЙ — «ЁЁ»");
  qm->ProcessQuery(true, "select e.Name, b.ValueData from Enums e join LayerBlobs b on b.RecordID = e.ID "
                         "where upper(e.Name) = ?");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  EXPECT_EQ(r->Value(0, "Name").AsString(), name);
  EXPECT_EQ(r->Value(0, "ValueData").AsString(), name);
}

TEST_F(QueryManagerTest, LayerDataKeepsItsBookkeepingColumns) {
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into LayerData (ID, LayerRef, StrField00) values (1001, 5, 'a')");
  qm->ProcessQuery(true, "select RVersion, CreaterUser, CreateDate from LayerData where ID = 1001");
  auto r = qm->GetSource();
  EXPECT_TRUE(r->Value(0, "RVersion").IsNull());
  // The insert above sets neither the user nor the creation date, so both come from the database
  // itself. The user is the default one because the fixture's settings leave the login unchanged.
  EXPECT_EQ(r->Value(0, "CreaterUser").AsString(), kDefaultDbUser);
  EXPECT_FALSE(r->Value(0, "CreateDate").IsNull());
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'b' where ID = 1001");
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'c' where ID = 1001");
  // The version is null after the insert and 2 after two updates, so the first update has to count
  // from null as from zero.
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 1001").AsInt(), 2);
}

TEST_F(QueryManagerTest, NewRecordIdsComeInBlocksThatNeverCollide) {
  // Two connections to one file hand out identifiers in turn: every value
  // once, each from a block its own connection reserved, in a few draws.
  auto other = Make<TDatabase>(SettingsFor(DbPath()));
  other->Open();
  Ptr<TQueryManager> managers[] = {NewManager(), Make<TQueryManager>(other)};
  int draws[] = {0, 0};
  auto drawOn = [&](int k) {
    // The returned function outlives this call, so k is captured by value; the counters and
    // managers live in the test body and are captured by reference.
    return [&, k](int count) {
      ++draws[k];
      // One draw moves the generator forward by count and returns the new value, which is the last
      // number of the reserved block.
      managers[k]->ProcessQuery(true, GeneratorSelectText(TSqlDialect::InterBase, "G_Shared", count));
      return managers[k]->GetSource()->Value(0, "Gen").AsInt64();
    };
  };
  constexpr int kEach = 3000;
  std::set<std::int64_t> seen;
  std::int64_t highest = 0;
  for (int i = 0; i < kEach; ++i)
    for (int k : {0, 1}) {
      // The two connections take turns on every step, so their blocks are reserved in between one
      // another, and the set would catch any overlap.
      const std::int64_t id = managers[k]->NewRecordIds().Next("G_Shared", drawOn(k));
      EXPECT_TRUE(seen.insert(id).second) << "value " << id << " handed out twice";
      highest = std::max(highest, id);
    }
  EXPECT_EQ(seen.size(), 2u * kEach);
  // 8 + 16 + ... + 1024 and then blocks of 1024.
  EXPECT_LE(draws[0], 9);
  EXPECT_LE(draws[1], 9);
  // Every value handed out was reserved in the database, and plain draws go
  // past them.
  EXPECT_GE(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), highest);
  EXPECT_EQ(seen.count(Scalar("select Gen_Id(G_Shared, 1) from Single").AsInt64()), 0u);
  // A failed draw hands out nothing and spoils no later one; names ignore case.
  TIdBlocks blocks;
  EXPECT_THROW(blocks.Next("G_Other", [](int) -> std::int64_t { throw EDatabaseError("", "", "no generator"); }),
               EDatabaseError);
  // The draw returns the block's last number, so its first is that minus count plus 1: for a count
  // of 8 it returns 108 and the block runs from 101 to 108. The result is 101 whatever the count.
  EXPECT_EQ(blocks.Next("g_other", [](int count) { return std::int64_t{100} + count; }), 101);
  // 102 comes from the block already held, so this draw, which would throw, must not be called.
  EXPECT_EQ(blocks.Next("G_OTHER", [](int) -> std::int64_t { throw EDatabaseError("", "", "no draw expected"); }), 102);
  // Both managers are finalized before the second connection, which one of them uses, is closed.
  for (auto& m : managers) m->Finalize();
  other->Close();
}

}  // namespace
}  // namespace vt::dbtest
