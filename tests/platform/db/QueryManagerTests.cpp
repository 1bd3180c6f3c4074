#include <gtest/gtest.h>

#include "DbFixture.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/SqlDialect.h"

#include <set>

namespace vt::dbtest {
namespace {

class QueryManagerTest : public DbSuite {};

std::int64_t CountOf(const std::string& table, const std::string& where = "") {
  return DbSuite::Scalar("select count(*) from " + table + (where.empty() ? "" : " where " + where)).AsInt64();
}

TEST_F(QueryManagerTest, EmbeddedEngineRunsWithOurConfiguration) {
  EXPECT_FALSE(FirebirdConfigDir().empty());
  EXPECT_TRUE(Db()->Connected());
  for (const char* table : {"Vozadi", "LayerFields", "LayerNeedControl", "LayerBlobs", "LayerFieldTypes",
                            "LayerFieldTypesDetail", "Enums", "EnumValues", "LayerData", "CalcData", "LayerTasks"})
    EXPECT_EQ(CountOf(table), 0) << table;
  EXPECT_EQ(CountOf("Single"), 1);
}

TEST_F(QueryManagerTest, DbTypeProbeAnswersZero) {
  auto qm = NewManager();
  qm->ProcessQuery(true, "/*$T-*/ select case when '' is null then 1 else 0 end DBType from Single /*$T=*/");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  EXPECT_EQ(qm->GetSourceColumns()[0].Name, "DBTYPE");
  EXPECT_EQ(r->Fields(0)->FieldName(), "DBTYPE");
  EXPECT_EQ(r->Value(0, "DBType").AsInt(), 0);
}

TEST_F(QueryManagerTest, SharedGeneratorAdvances) {
  auto a = Scalar("select Gen_Id(G_Shared, 1) Gen from Single").AsInt64();
  auto b = Scalar("select Gen_Id(G_Shared, 1) Gen from Single").AsInt64();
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
  EXPECT_TRUE(qm->EndUpdates());
  EXPECT_TRUE(qm->InTransaction());
  // A second connection does not see uncommitted rows.
  auto other = Make<TDatabase>(SettingsFor(DbPath()));
  auto otherQm = Make<TQueryManager>(other);
  otherQm->ProcessQuery(true, "select count(*) from Enums where ID = 601");
  EXPECT_EQ(otherQm->GetSource()->Value(0, 0).AsInt(), 0);
  EXPECT_TRUE(qm->EndUpdates());
  otherQm->ProcessQuery(true, "select count(*) from Enums where ID = 601");
  EXPECT_EQ(otherQm->GetSource()->Value(0, 0).AsInt(), 1);
}

TEST_F(QueryManagerTest, RollbackInsideBracketDiscardsLaterStatementsToo) {
  auto qm = NewManager();
  qm->BeginUpdates();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (701, 'a')");
  qm->Rollback();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (702, 'b')");
  EXPECT_FALSE(qm->EndUpdates());
  EXPECT_EQ(CountOf("Enums", "ID in (701, 702)"), 0);
}

TEST_F(QueryManagerTest, ValuesAreBoundNotSpliced) {
  const std::string nasty = "O'Brien'); delete from Enums; -- ~pID ? @pTable";
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (801, 'keep')");
  qm->SetParam("pTable", "Enums");
  qm->SetParam("pName", nasty);
  qm->SetParam("pID", 802);
  qm->ProcessQuery(false, "insert into @pTable (ID, Name) values (~pID, ~pName)");
  qm->ResetParams();
  qm->CheckParamData("Name", TDbFieldType::String, 255, nasty);
  qm->ProcessQuery(true, "select ID, Name from Enums where Name = ?");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  EXPECT_EQ(r->Value(0, "Name").AsString(), nasty);
  EXPECT_EQ(CountOf("Enums", "ID = 801"), 1);
}

TEST_F(QueryManagerTest, MissingNamedParameterIsReported) {
  auto qm = NewManager();
  EXPECT_THROW(qm->ProcessQuery(true, "select * from Enums where ID = ~pNowhere"), ERequiredParamMissing);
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
  EXPECT_NEAR(r->Value(0, "TS").AsDate(), stamp, 1e-8);
  EXPECT_EQ(r->Value(0, "M").AsString(), memo);
  EXPECT_EQ(r->Value(0, "B").AsString(), binary);
  EXPECT_EQ(r->Value(0, "N").AsCurrencyUnits(), 123456700);
  EXPECT_EQ(r->Value(0, "C").AsString(), "ab");
  for (int i = 1; i < 9; ++i) EXPECT_TRUE(r->Value(1, i).IsNull()) << cols[i].name;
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
  EXPECT_EQ(r->Value(0, "CreaterUser").AsString(), kDefaultDbUser);
  EXPECT_FALSE(r->Value(0, "CreateDate").IsNull());
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'b' where ID = 1001");
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'c' where ID = 1001");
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
    return [&, k](int count) {
      ++draws[k];
      managers[k]->ProcessQuery(true, GeneratorSelectText(TSqlDialect::InterBase, "G_Shared", count));
      return managers[k]->GetSource()->Value(0, "Gen").AsInt64();
    };
  };
  constexpr int kEach = 3000;
  std::set<std::int64_t> seen;
  std::int64_t highest = 0;
  for (int i = 0; i < kEach; ++i)
    for (int k : {0, 1}) {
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
  EXPECT_EQ(blocks.Next("g_other", [](int count) { return std::int64_t{100} + count; }), 101);
  EXPECT_EQ(blocks.Next("G_OTHER", [](int) -> std::int64_t { throw EDatabaseError("", "", "no draw expected"); }), 102);
  for (auto& m : managers) m->Finalize();
  other->Close();
}

}  // namespace
}  // namespace vt::dbtest
