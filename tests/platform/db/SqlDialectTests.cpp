/*
 * Checks the SQL texts built for the three dialects and, against a live test database, how a
 * connection keeps prepared statements for reuse. The text tests compare strings and need no
 * server. The database tests bind values with ResetParams and CheckParamData, run them through
 * ProcessQuery, and read rows back from GetSource or a row sink. The statement cache belongs to
 * the connection, so tests look at it through Statements().Size() on the database, not on the
 * manager. BeginUpdates and EndUpdates bracket several statements into one transaction, which also
 * decides how long some statements stay kept.
 */
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "platform/db/BoundRowsTable.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/StatementCache.h"

namespace vt::dbtest {
namespace {

// The step goes into the text for InterBase and MSSQL, but the Oracle text is the same for 1 and
// 10. A caller that asks for a block of 10 numbers there gets whatever increment the sequence
// itself was created with.
TEST(SqlDialectTexts, GeneratorSelectPerDialect) {
  const struct {
    TSqlDialect dialect;
    const char* name;
    int step;
    const char* expected;
  } cases[] = {
      {TSqlDialect::InterBase, "G_Shared", 1, "select Gen_Id(G_Shared, 1) Gen from Single"},
      {TSqlDialect::InterBase, "G_LD_BACKUP", 25, "select Gen_Id(G_LD_BACKUP, 25) Gen from Single"},
      {TSqlDialect::Oracle, "G_Shared", 1, "select G_Shared.NextVal Gen from Single"},
      {TSqlDialect::Oracle, "G_Shared", 10, "select G_Shared.NextVal Gen from Single"},  // a sequence has its own step
      {TSqlDialect::MSSQL, "G_Shared", 2, "select Gen_Id(G_Shared, 2) Gen from Single"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GeneratorSelectText(c.dialect, c.name, c.step), c.expected) << SqlDialectName(c.dialect);
}

// The name is written straight into the statement, where no parameter can stand, so a name that is
// not a plain identifier must throw before any text is built. Blanks, quotes, punctuation, a
// leading digit and non-Latin letters are all refused.
TEST(SqlDialectTexts, GeneratorNamesMustBeIdentifiers) {
  for (const char* bad : {"", "1G", "G Shared", "G_Shared, 1) Gen from Single; delete from Vozadi --", "Г_Общий",
                          "\"G_Shared\"", "G;"}) {
    EXPECT_FALSE(IsSqlIdentifier(bad)) << bad;
    EXPECT_THROW(GeneratorSelectText(TSqlDialect::InterBase, bad, 1), EIllegalArgumentException) << bad;
    EXPECT_THROW(GeneratorSelectText(TSqlDialect::Oracle, bad, 1), EIllegalArgumentException) << bad;
  }
  for (const char* good : {"G_Shared", "g", "RDB$DB_KEY", "G_LD_BACKUP2"}) EXPECT_TRUE(IsSqlIdentifier(good)) << good;
  // Every character here is allowed, so only the length of 64 can make this name fail.
  EXPECT_FALSE(IsSqlIdentifier(std::string(64, 'G')));
}

TEST(SqlDialectTexts, DbTypeProbeAndDialectSetting) {
  // The probe tells servers apart by behaviour: Oracle treats '' as null and answers 1, the others
  // answer 0. DbTypeOfDialect has to give the same numbers, or a probed type and a configured
  // dialect could not be compared.
  EXPECT_EQ(DbTypeProbeText(), "/*$T-*/ select case when '' is null then 1 else 0 end DBType from Single /*$T=*/");
  EXPECT_EQ(DbTypeOfDialect(TSqlDialect::InterBase), 0);
  EXPECT_EQ(DbTypeOfDialect(TSqlDialect::MSSQL), 0);
  EXPECT_EQ(DbTypeOfDialect(TSqlDialect::Oracle), 1);

  const struct {
    const char* text;
    TSqlDialect dialect;
  } names[] = {{"InterBase", TSqlDialect::InterBase}, {"firebird", TSqlDialect::InterBase},
               {"ORACLE", TSqlDialect::Oracle},       {"MSSQL", TSqlDialect::MSSQL},
               {"SqlServer", TSqlDialect::MSSQL}};
  // Parsing takes more than one spelling per dialect, and "firebird" and "ORACLE" show that case
  // varies. An unknown name throws instead of falling back to a default.
  for (const auto& n : names) EXPECT_EQ(ParseSqlDialect(n.text), n.dialect) << n.text;
  EXPECT_THROW(ParseSqlDialect("Paradox"), EIllegalArgumentException);
  for (auto d : {TSqlDialect::InterBase, TSqlDialect::Oracle, TSqlDialect::MSSQL})
    EXPECT_EQ(ParseSqlDialect(SqlDialectName(d)), d);

  // A manager takes the dialect of its connection's settings.
  TDbSettings s = SettingsFor("/nowhere/never-opened.fdb");
  s.Dialect = TSqlDialect::Oracle;
  // The path leads to no database, so the dialect must come from the settings alone. The first
  // query is what needs a connection, and it fails with EDatabaseError.
  auto qm = Make<TQueryManager>(Make<TDatabase>(s));
  EXPECT_EQ(qm->GetDialect(), TSqlDialect::Oracle);
  EXPECT_THROW(qm->ProcessQuery(true, GeneratorSelectText(qm->GetDialect(), "G_Shared", 1)), EDatabaseError);
}

// The tests on Enums use separate ID ranges (9100, 9200, 9300 and 9600 upwards), so rows left by
// one cannot upset the counts of another. Keep new tests out of these ranges.
class StatementReuseTest : public DbSuite {};

TEST_F(StatementReuseTest, RepeatedStatementsGiveFreshResults) {
  auto qm = NewManager();
  ASSERT_TRUE(qm->BeginUpdates());
  for (int i = 0; i < 5; ++i) {
    qm->ResetParams();
    qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9100 + i);
    // Null and text alternate on the same parameter: i = 0 binds a text, 1 a null, 2 a text again.
    // A null mark or an old value left over from the previous run would show up in the select
    // below.
    qm->CheckParamData("Name", TDbFieldType::String, 255, i % 2 ? Variant::Null() : Variant("имя " + std::to_string(i)));
    qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
    EXPECT_EQ(qm->RowsAffected(), 1);
  }
  ASSERT_TRUE(qm->EndUpdates());
  for (int i = 0; i < 5; ++i) {
    qm->ResetParams();
    qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9100 + i);
    qm->ProcessQuery(true, "select ID, Name from Enums where ID = ?");
    auto r = qm->GetSource();
    ASSERT_EQ(r->RecordCount(), 1);
    EXPECT_EQ(r->Value(0, "ID").AsInt(), 9100 + i);
    if (i % 2) EXPECT_TRUE(r->Value(0, "Name").IsNull());
    else EXPECT_EQ(r->Value(0, "Name").AsString(), "имя " + std::to_string(i));
  }
  // No rows, then rows again, through the same statement.
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 1);
  qm->ProcessQuery(true, "select ID, Name from Enums where ID = ?");
  EXPECT_EQ(qm->GetSource()->RecordCount(), 0);
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9100);
  qm->ProcessQuery(true, "select ID, Name from Enums where ID = ?");
  EXPECT_EQ(qm->GetSource()->RecordCount(), 1);
  EXPECT_GT(Db()->Statements().Size(), 0u);
}

TEST_F(StatementReuseTest, AStatementWithBlobParametersIsKeptWithinItsBracket) {
  auto qm = NewManager();
  qm->ProcessQuery(false, "create table BlobProbe (ID integer, B blob sub_type 0, T blob sub_type 1)");
  // The lengths matter: without the 3, the first text would end at its zero byte. The second is
  // longer than the 65535 bytes one Firebird blob segment can hold, so it has to be written and
  // read in pieces.
  const std::string values[] = {std::string("a\0b", 3), std::string(100000, 'x') + "конец", std::string(), "текст",
                                "ещё"};
  const auto insert = [&](int i) {
    qm->ResetParams();
    qm->CheckParamData("ID", TDbFieldType::Integer, 4, i);
    qm->CheckParamData("B", TDbFieldType::Blob, 0, Variant(values[i]));
    // T takes the values in reverse order, so the long text passes through B in row 1 and through
    // T in row 3. Row 2 gets the empty text in both columns.
    qm->CheckParamData("T", TDbFieldType::Blob, 0, i == 1 ? Variant::Null() : Variant(values[4 - i]));
    qm->ProcessQuery(false, "insert into BlobProbe (ID, B, T) values (?, ?, ?)");
    EXPECT_EQ(qm->RowsAffected(), 1);
  };
  // Each in a transaction of its own, then three in one bracket (the
  // statement kept for all of them), then one after the bracket.
  insert(0);
  EXPECT_EQ(Db()->Statements().Size(), 0u) << "not kept past its transaction";
  ASSERT_TRUE(qm->BeginUpdates());
  for (int i = 1; i < 4; ++i) {
    insert(i);
    EXPECT_EQ(Db()->Statements().Size(), 1u) << "kept within the bracket";
  }
  ASSERT_TRUE(qm->EndUpdates());
  // The bracket has ended its transaction, so this insert has to work with a newly prepared
  // statement.
  insert(4);
  qm->ProcessQuery(true, "select ID, B, T from BlobProbe order by ID");
  auto r = qm->GetSource();
  ASSERT_EQ(r->RecordCount(), 5);
  for (int i = 0; i < 5; ++i) {
    // An empty text is stored as no blob at all.
    if (values[i].empty()) EXPECT_TRUE(r->Value(i, "B").IsNull());
    else EXPECT_EQ(r->Value(i, "B").AsString(), values[i]) << i;
    // T is null in row 1, where null was bound, and in row 2, where values[4 - 2] is the empty
    // text.
    if (i == 1 || values[4 - i].empty()) EXPECT_TRUE(r->Value(i, "T").IsNull()) << i;
    else EXPECT_EQ(r->Value(i, "T").AsString(), values[4 - i]) << i;
  }
}

// In Firebird a prepared statement keeps the tables it uses marked as in use, which can make alter
// or drop fail. Kept selects therefore have to be let go before such a change runs.
TEST_F(StatementReuseTest, KeptStatementsDoNotHoldBackMetadataChanges) {
  auto qm = NewManager();
  qm->ProcessQuery(false, "create table ReuseProbe (ID integer, S varchar(10))");
  qm->ProcessQuery(false, "insert into ReuseProbe (ID, S) values (1, 'a')");
  qm->ProcessQuery(true, "select ID, S from ReuseProbe");
  EXPECT_EQ(qm->GetSource()->RecordCount(), 1);
  // The table is changed and dropped while selects on it were kept.
  qm->ProcessQuery(false, "alter table ReuseProbe add N integer");
  qm->ProcessQuery(true, "select ID, S from ReuseProbe");
  EXPECT_EQ(qm->GetSource()->RecordCount(), 1);
  // This drop goes through the connection and not through a manager, so releasing kept statements
  // cannot be left to ProcessQuery alone. The select after it must fail and not be answered from
  // an old prepared statement.
  Db()->ExecuteImmediate("drop table ReuseProbe");
  EXPECT_THROW(qm->ProcessQuery(true, "select ID, S from ReuseProbe"), EDatabaseError);
}

TEST_F(StatementReuseTest, FailedStatementIsNotKeptAndBracketStillRollsBack) {
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (9200, 'kept')");
  ASSERT_TRUE(qm->BeginUpdates());
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9201);
  qm->ProcessQuery(false, "insert into Enums (ID) values (?)");
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9200);
  // ID 9200 already exists, so the insert breaks the key. The text is the one that has just
  // succeeded for 9201, so the failure hits a statement that may already be kept.
  EXPECT_THROW(qm->ProcessQuery(false, "insert into Enums (ID) values (?)"), EDatabaseError);
  EXPECT_FALSE(qm->EndUpdates());
  // One row is left: 9200 was stored before the bracket and stays, while 9201 was inserted inside
  // it and is rolled back with the failure.
  EXPECT_EQ(Scalar("select count(*) from Enums where ID in (9200, 9201)").AsInt(), 1);
  // The same text works again afterwards.
  qm->ResetParams();
  qm->CheckParamData("ID", TDbFieldType::Integer, 4, 9202);
  qm->ProcessQuery(false, "insert into Enums (ID) values (?)");
  EXPECT_EQ(Scalar("select count(*) from Enums where ID = 9202").AsInt(), 1);
}

// Records' values as the rows of a derived table, joined to a table: the
// join finds a row exactly when "(Name = ? AND ID <> ?) OR ..." does, texts
// bound as the column's own type; hostile names and sizes give no text.
TEST_F(StatementReuseTest, ValuesJoinedAsRowsFindWhatTheirTermsFind) {
  auto qm = NewManager();
  for (int id : {9600, 9601}) {
    qm->ResetParams();
    qm->CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm->CheckParamData("Name", TDbFieldType::String, 255, Variant("имя " + std::to_string(id)));
    qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
  }
  const std::string rows = BoundRowsTableText("Enums", {"Name", "ID"}, 2);
  ASSERT_FALSE(rows.empty());
  // The row texts carry bare ? marks for two rows of (Name, ID), and the join compares them by
  // column position: 0 is Name, 1 is ID.
  const std::string sql = "select count(*) from " + rows + " join Enums on Enums.Name = " + BoundRowsColumn(0) +
                          " AND Enums.ID <> " + BoundRowsColumn(1);
  struct TCase {
    const char *first, *second;
    int firstId, secondId;
    int found;
  };
  // In the second case, "имя 9600" with ID 9601 finds row 9600, while "имя 9601" with 9601 finds
  // only itself and is excluded, so the count is 1. The third case finds nothing because the
  // comparison respects letter case and no row is named "имя 9602".
  for (const TCase& c : {TCase{"имя 9600", "имя 9601", 9600, 9601, 0}, TCase{"имя 9600", "имя 9601", 9601, 9601, 1},
                         TCase{"ИМЯ 9600", "имя 9602", 1, 2, 0}, TCase{"имя 9601", "имя 9600", 1, 2, 2}}) {
    // The parameters have no names, so values meet the ? marks in the order of these calls: name
    // and ID of the first row, then of the second.
    qm->ResetParams();
    qm->CheckParamData("", TDbFieldType::String, 255, Variant(c.first));
    qm->CheckParamData("", TDbFieldType::Integer, 4, c.firstId);
    qm->CheckParamData("", TDbFieldType::String, 255, Variant(c.second));
    qm->CheckParamData("", TDbFieldType::Integer, 4, c.secondId);
    qm->ProcessQuery(true, sql);
    EXPECT_EQ(qm->GetSource()->Value(0, 0).AsInt(), c.found) << c.first << " " << c.firstId;
  }
  EXPECT_TRUE(TakesBoundRowsTable(qm.get()));
  // Unlike GeneratorSelectText, a refusal here is an empty text and not an exception. Callers must
  // test for it before joining the result into a statement.
  EXPECT_EQ(BoundRowsTableText("Enums", {"Name"}, 0), "");
  EXPECT_EQ(BoundRowsTableText("Enums", {"Name"}, kBoundRowsTableMaxRows + 1), "");
  EXPECT_EQ(BoundRowsTableText("Enums", {}, 1), "");
  for (const char* bad : {"Enums e", "Enums;", "a.b", "\"Enums\"", "Enums)--", ""}) {
    EXPECT_EQ(BoundRowsTableText(bad, {"Name"}, 1), "") << bad;
    EXPECT_EQ(BoundRowsTableText("Enums", {"ID", bad}, 1), "") << bad;
  }
  // A text past the statement's room: none.
  EXPECT_EQ(BoundRowsTableText("Enums", std::vector<std::string>(40, "Name"), 128), "");
}

TEST_F(StatementReuseTest, ClosingTheConnectionDropsKeptStatements) {
  // A connection of its own, so closing it leaves the one behind Db() and its kept statements
  // alone.
  auto db = Make<TDatabase>(SettingsFor(DbPath()));
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(true, "select count(*) from Single");
  EXPECT_EQ(db->Statements().Size(), 1u);
  db->Close();
  EXPECT_EQ(db->Statements().Size(), 0u);
  qm->ProcessQuery(true, "select count(*) from Single");  // reconnects
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsInt(), 1);
}

// Row reads the second column, so a query sent to this sink must return at least two.
struct TCountingSink : TQueryManager::TRowSink {
  std::vector<TDbColumn> Cols;
  std::vector<std::string> Names;
  void Columns(const std::vector<TDbColumn>& columns) override { Cols = columns; }
  void Row(const std::vector<Variant>& row) override { Names.push_back(row[1].AsString()); }
};

TEST_F(StatementReuseTest, RowsStreamToASink) {
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (9301, 'первый')");
  qm->ProcessQuery(false, "insert into Enums (ID, Name) values (9302, 'второй')");
  TCountingSink sink;
  qm->ProcessQuery("select ID, Name from Enums where ID between 9301 and 9302 order by ID", sink);
  ASSERT_EQ(sink.Cols.size(), 2u);
  EXPECT_EQ(sink.Cols[1].FieldType, TDbFieldType::String);
  EXPECT_EQ(sink.Names, (std::vector<std::string>{"первый", "второй"}));
  // For a streamed select, RowsAffected gives the number of rows handed to the sink.
  EXPECT_EQ(qm->RowsAffected(), 2);
}

}  // namespace
}  // namespace vt::dbtest

namespace vt {

TEST(SqlCommentTextTest, NoTextEndsItsCommentEarly) {
  const std::pair<std::string, std::string> cases[] = {
      {"Демо.Регистр", "Демо.Регистр"},
      {"a*/ delete from LayerData /*", "a* / delete from LayerData /*"},
      {"*/*/", "* /* /"},
      {"**/", "** /"},
      {std::string("x\0*/", 4), std::string("x\0* /", 5)},
  };
  for (const auto& [text, expected] : cases) {
    const std::string out = SqlCommentText(text);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.find("*/"), std::string::npos);
  }
}

}  // namespace vt
