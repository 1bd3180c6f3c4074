// Texts of the pool's query managers and connections: statements read back
// into kind and table, conditions translated for the data service and the
// script workplace, update parameters as XML, login texts, and the kind of
// a connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/dataaccess/MultiDb.h"
#include "lib/dataaccess/ServiceQueryManagers.h"
#include "lib/dataaccess/ServiceQueryText.h"
#include "lib/dataaccess/WebDataAccess.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/servers/DataSetStream.h"

namespace vt {
namespace {

// Each test feeds literal input to the conversion functions and compares the result with an exact
// expected value. The tests share no state: each builds its own cases, variables or in-memory
// sets. Where a test loops over a table of cases, the input text is also the failure message, so a
// failing row can be told from its neighbours. Failures are checked through their message text,
// which this helper returns in place of the exception. Order matters in the last two tests, where
// columns precede rows and one mapping is applied before another.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  // Reached only when nothing was thrown. The text differs from every expected message, so a
  // missing exception fails the comparison instead of passing unnoticed.
  return "(no error)";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Kinds are 0 for select, 1 for update, 2 for delete, 3 for insert and -1 for a statement of
// another sort. An empty table alone does not mean an unknown statement: "select 1" has kind 0 and
// no table.
TEST(ServiceQueryTextTest, StatementKindAndTable) {
  struct Case {
    const char* sql;
    int kind;
    const char* table;
  };
  // The first case puts a comment and line breaks around the keywords. A quoted table name loses
  // its quotes but keeps its backslashes, parentheses and dots, and the alias after it is dropped.
  const Case cases[] = {
      {"/*Демо.Валюты*/\r\nselect\r\n    ld.IntField00,\r\n    ld.StrField00\r\nfrom\r\n    LayerData ld\r\n where x",
       0, "LayerData"},
      {"SELECT a FROM \"%root%\\Сценарии\\Макрос\" ld", 0, "%root%\\Сценарии\\Макрос"},
      {"select * from \"GetTable(A.B)\" ld", 0, "GetTable(A.B)"},
      {"update T set A = 1", 1, "T"},
      {"delete from T where ID = 1", 2, "T"},
      {"insert into T (A) values (1)", 3, "T"},
      {"select 1", 0, ""},
      {"commit", -1, ""},
  };
  for (const auto& c : cases) {
    const TParsedServiceQuery q = ParseServiceQuery(c.sql);
    EXPECT_EQ(q.Kind, c.kind) << c.sql;
    EXPECT_EQ(q.Table, c.table) << c.sql;
  }
}

// The condition is the text after "where", or empty without one. The prefix "ld." goes, and the
// two text searches become "like" with asterisks put inside the quotes: starting 'abc' gives
// 'abc*', containing 'abc' gives '*abc*'.
TEST(ServiceQueryTextTest, ConditionsForTheServiceAndTheWorkplace) {
  struct Case {
    const char* sql;
    const char* web;
  };
  const Case cases[] = {
      {"select *\r\nfrom T ld\r\nwhere (ld.A = 1) and (ld.B between 2 and 5)", "(A = 1) and (B between 2 and 5)"},
      // Commas inside the condition stay; "ld." inside a quoted value stays.
      {"select * from T ld where (ld.ID in (1,2))", "(ID in (1,2))"},
      {"select * from T ld where (ld.N = 'ld.x y')", "(N = 'ld.x y')"},
      {"select * from T ld where (ld.N starting 'abc')", "(N like 'abc*')"},
      {"select * from T ld where (ld.N containing 'abc')", "(N like '*abc*')"},
      {"select * from T ld where ld.N starting", "N like"},
      {"select * from T ld", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebServiceCriteria(c.sql), c.web) << c.sql;
  // In the workplace form the "and" between conditions becomes a comma, while the one inside
  // "between 2 and 5" belongs to the range and gives 2-5. Splitting at each "and" would cut that
  // range in two.
  EXPECT_EQ(DravoCriteria("select *\r\nfrom T ld\r\nwhere (ld.A = 1) and (ld.B between 2 and 5)"), "A=1,B=2-5");
}

TEST(ServiceQueryTextTest, LiteralsForTheServices) {
  // Four question marks meet three values. The quoted one must not use up a value, or null would
  // land in c and nothing would be left for d.
  EXPECT_EQ(RenderLiterals("a = ? and b = ? and c = '?' and d = ?",
                           {Variant(1), Variant(std::string("O'Brien")), Variant::Null()}),
            "a = 1 and b = 'O''Brien' and c = '?' and d = null");
  // A mark without a value throws here, whereas a named mark without a value is left in the text.
  EXPECT_THROW(RenderLiterals("a = ?", {}), EBaseException);
}

TEST(ServiceQueryTextTest, NamedLiteralsOfAConditionForTheServices) {
  // Names are listed without their colon or tilde. The true value of p4 is rendered as 1, not as a
  // word.
  const std::vector<std::pair<std::string, Variant>> params = {
      {"p1", Variant(1)}, {"p2", Variant(std::string("O'Brien"))}, {"p3", Variant::Null()}, {"p4", Variant(true)}};
  struct TCase {
    const char* text;
    const char* rendered;
  } cases[] = {
      {"(A = :p1) and (B = :p2)", "(A = 1) and (B = 'O''Brien')"},
      // Marks inside quoted texts and names without a value stay; letter
      // case of a name is ignored; a name is read whole.
      {"C = ':p1' and D = \":p2\" and E = :p9", "C = ':p1' and D = \":p2\" and E = :p9"},
      {"F = :P3 and G = :p4 and H = :p10", "F = null and G = 1 and H = :p10"},
      {"I = 'it''s :p1' or J = :p1", "I = 'it''s :p1' or J = 1"},
      {"K = : p1", "K = : p1"},
      // The data access's marks.
      {"ld.L = ~p1 and M = '~p1'", "ld.L = 1 and M = '~p1'"},
  };
  // In the third case :p10 must stay although p1 has a value; replacing by prefix would turn it
  // into 10.
  for (const auto& c : cases) EXPECT_EQ(RenderNamedLiterals(c.text, params), c.rendered) << c.text;
}

TEST(ServiceQueryTextTest, UpdateParametersAsXml) {
  // An empty value still gets its element, but an empty list gives an empty text rather than an
  // empty Record.
  EXPECT_EQ(SerializeServiceParams({{"A", "1"}, {"B", ""}}), "<?xml version=\"1.0\"?><Record><A>1</A><B></B></Record>");
  EXPECT_EQ(SerializeServiceParams({}), "");
  // Values are escaped; a name given twice is written once with its first value.
  EXPECT_EQ(SerializeServiceParams({{"A", "x<y&z"}, {"A", "2"}}),
            "<?xml version=\"1.0\"?><Record><A>x&lt;y&amp;z</A></Record>");
}

TEST(ServiceQueryTextTest, OleDbLoginTextQuotesValuesAndReplacesItemsIgnoringCase) {
  // The password holds separators and both kinds of quote, so reading the text back shows whether
  // the quoting keeps it in one piece.
  const std::string password = "p$a,s;s'w\"d";
  const std::string text =
      OleDbLoginText("Provider=SQLOLEDB;Data Source=srv$1;user$id=old;password=old", "user one", password);
  const auto items = ParseConnectionString(text);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Provider", "SQLOLEDB"}, {"Data Source", "srv$1"}, {"USER ID", "user one"}, {"PASSWORD", password}};
  EXPECT_EQ(items, expected) << text;
  // An empty user removes its item.
  const auto noUser = ParseConnectionString(OleDbLoginText("Provider=SQLOLEDB;User ID=old", "", "p"));
  for (const auto& [name, value] : noUser) EXPECT_NE(name, "User ID");
  // The provider and the new password make up the two items. The count also catches a user item
  // left under another letter case, which the exact comparison above would miss.
  EXPECT_EQ(noUser.size(), 2u);
}

TEST(ServiceQueryTextTest, DatabaseLoginTextNumbersTheAlias) {
  // USER NAME is replaced in its place, and the items that were not there before follow the
  // existing ones. The number 1 gives the alias QvDb1.
  const auto lines = ParseLoginLines(BdeLoginText("\"SERVER NAME=/data/x.fdb\",\"USER NAME=old\"", "INTRBASE", 1, "u", "p"));
  std::vector<std::pair<std::string, std::string>> expected = {{"SERVER NAME", "/data/x.fdb"},
                                                               {"USER NAME", "u"},
                                                               {"DATABASENAME", "QvDb1"},
                                                               {"DRIVERNAME", "INTRBASE"},
                                                               {"PASSWORD", "p"}};
  EXPECT_EQ(lines, expected);
  const std::string noPassword = BdeLoginText("\"SERVER NAME=/x.fdb\",PASSWORD=old", "", 7, "u", "");
  // An empty password removes the old item instead of leaving it or writing it empty.
  EXPECT_FALSE(contains(noPassword, "PASSWORD")) << noPassword;
  EXPECT_TRUE(contains(noPassword, "DATABASENAME=QvDb7\r\n"));
}

// The driver decides first for two kinds, whatever the type says. REMOTEDB counts only with a
// known driver, so OTHER falls back to the default, as does INTRBASE without a type. Letter case
// is ignored in both.
TEST(ServiceQueryTextTest, KindOfAConnection) {
  struct Case {
    const char* driver;
    const char* type;
    TMDbKind kind;
  };
  const Case cases[] = {
      {"DRAVO", "WEBSERVICE", TMDbKind::Dravo},  // the workplace, not the web service
      {"dravo", "", TMDbKind::Dravo},
      {"ServicePort", "WEBSERVICE", TMDbKind::ServicePort},
      {"ORACLE", "REMOTEDB", TMDbKind::RemoteDb},
      {"intrbase", "remotedb", TMDbKind::RemoteDb},
      {"MSSQL", "REMOTEDB", TMDbKind::RemoteDb},
      {"OTHER", "REMOTEDB", TMDbKind::Default},
      {"HTTP", "WebService", TMDbKind::Web},
      {"INTRBASE", "", TMDbKind::Default},
  };
  for (const auto& c : cases) EXPECT_EQ(MDbKindOf(c.driver, c.type), c.kind) << c.driver << "/" << c.type;
}

TEST(ServiceQueryTextTest, ServiceAnswersAndStreams) {
  EXPECT_EQ(errorOf([] { CheckServiceAnswer(AutoVariant::Null(), "GetTable"); }),
            "Запрашиваемый метод GetTable вернул NULL");
  // A text in place of the expected answer is taken as the service's error message and quoted
  // after the line break.
  EXPECT_EQ(errorOf([] { CheckServiceAnswer(AutoVariant(std::string("нет такой")), "GetDataSourcesInfo"); }),
            "Запрашиваемый метод GetDataSourcesInfo вернул сообщение \r\nнет такой");
  // A stream: an object, or a file inside the data folder only.
  const std::string bad = "Недопустимое значение параметра";
  EXPECT_EQ(errorOf([] { Var2StreamText(AutoVariant(12345), "/tmp"); }), bad);
  EXPECT_EQ(errorOf([] { Var2StreamText(AutoVariant(std::string("../x.txt")), "/tmp"); }), bad);
  EXPECT_EQ(errorOf([] { Var2StreamText(AutoVariant(std::string("/etc/passwd")), "/tmp"); }), bad);
  EXPECT_EQ(errorOf([] { Var2StreamText(AutoVariant(static_cast<IInterface*>(nullptr)), "/tmp"); }), bad);
  // An object is read directly, so the empty data folder does not matter here.
  EXPECT_EQ(Var2StreamText(AutoVariant(NewDataStream("VTDATASET 1\nA:I\n1\n")), ""), "VTDATASET 1\nA:I\n1\n");
  const std::vector<TDbColumn> columns = {{"A", TDbFieldType::Integer}, {"B", TDbFieldType::String}, {"C", TDbFieldType::Float}};
  auto rows = Make<TStaticSet>();
  rows->Open();
  {
    TDataSetLoader loader(*rows);
    loader.Columns(columns);
    // The line break inside the value would end the row if it were written plainly, so it has to
    // survive an encoding in the stream.
    loader.Row({Variant(1), Variant(std::string("x\ty\\z\n")), Variant(2.5)});
    loader.Row({Variant::Null(), Variant(std::string()), Variant(-1e-9)});
  }
  auto back = Make<TStaticSet>();
  back->Open();
  {
    TDataSetLoader loader(*back);
    ReadDataSetStream(DataSetStreamText(columns, *rows), loader);
  }
  // Stops the test on a wrong count, since the checks below read rows 0 and 1.
  ASSERT_EQ(back->RecordCount(), 2);
  EXPECT_EQ(back->Value(0, 1).AsString(), "x\ty\\z\n");
  EXPECT_TRUE(back->Value(1, 0).IsNull());
  EXPECT_EQ(back->Value(1, 2).AsDouble(), -1e-9);
  // A text of another form reaches nothing.
  auto none = Make<TStaticSet>();
  none->Open();
  {
    TDataSetLoader loader(*none);
    EXPECT_ANY_THROW(ReadDataSetStream("VTDATASET 1\nA:I\nx\n", loader));
  }
  // The header is valid and only the row fails, yet no field was created: the text has to be read
  // through before the loader is given its columns.
  EXPECT_EQ(none->FieldCount(), 0);
}

TEST(ServiceQueryTextTest, WebParameterMappings) {
  Ptr<IVariables> ctx = CoVariables::Create();
  ctx->SetValue("$Web.service", Variant(std::string("https://a")));
  ctx->SetValue("Токен", Variant(std::string("t1")));
  // Passed to both calls, so the second one knows which names the first removed.
  std::vector<std::string> nulls;
  // The URL record's mapping comes first: it removes "Токен" and shields it.
  ApplyWebParamMapping(*ctx, "Токен=<!--NULL-->,Копия=$Web.service,Глубина=-7,Вид=const(a b),Пусто=нечто", nulls);
  // Neither item takes effect: the first name is in the list of removed ones, and the second
  // already has the value -7.
  ApplyWebParamMapping(*ctx, "Токен=const(x),Глубина=3", nulls);
  EXPECT_FALSE(ctx->Has("Токен"));
  EXPECT_EQ(ctx->Value("Копия").AsString(), "https://a");
  EXPECT_EQ(ctx->Value("Глубина").AsString(), "-7");
  EXPECT_EQ(ctx->Value("Вид").AsString(), "a b");
  // The right side is neither a constant, a number nor a known variable, so no variable is
  // created, not even an empty one.
  EXPECT_FALSE(ctx->Has("Пусто"));
  EXPECT_EQ(nulls, std::vector<std::string>{"Токен"});
}

}  // namespace
}  // namespace vt
