/*
 * Checks the handling of SQL text that needs no server: filling in placeholders, cutting scripts
 * into statements, telling remote database paths from local ones, and the scanner that splits a
 * text into pieces. One rule runs through these tests: quoted texts, quoted names and comments are
 * passed on unchanged, and marks or terminators count only in the code between them. An unclosed
 * quote or comment reaches to the end of the text.
 */
#include <gtest/gtest.h>

#include "platform/db/Database.h"
#include "platform/db/SqlText.h"
#include "platform/text/SqlScan.h"

namespace vt {
namespace {

// The names hold one entry for each ? that stands in code, in order, so values can be bound by
// position. A bare ? gives an empty name, as in {"A", "", "B"}.
struct TPlaceholderCase {
  const char* text;
  const char* expected;
  std::vector<std::string> names;
};

TEST(SqlPlaceholders, ResolvesTextAndParameterMarks) {
  // No value and an empty value differ: @unknown stays in the text as written, while @pEmpty is
  // replaced by nothing. The text for pWhere has a parameter mark of its own, so inserted text
  // must be resolved too: "@pWhere" becomes "ID = ~pID" and then "ID = ?" with the name pID.
  auto textOf = [](const std::string& n) -> std::optional<std::string> {
    if (n == "pWhere") return std::string("ID = ~pID");
    if (n == "pTable") return std::string("Enums");
    if (n == "pEmpty") return std::string();
    return std::nullopt;
  };
  const TPlaceholderCase cases[] = {
      {"select * from @pTable where @pWhere", "select * from Enums where ID = ?", {"pID"}},
      {"insert into T values (~A, ?, ~B)", "insert into T values (?, ?, ?)", {"A", "", "B"}},
      {"select '@pTable ~x ?' from Single", "select '@pTable ~x ?' from Single", {}},
      {"select \"~odd\" from Single", "select \"~odd\" from Single", {}},
      {"/*$T-*/ select 1 from Single /*$T=*/", "/*$T-*/ select 1 from Single /*$T=*/", {}},
      {"select 1 -- ~a ?\nfrom Single", "select 1 -- ~a ?\nfrom Single", {}},
      {"select @unknown from Single", "select @unknown from Single", {}},
      {"x@pEmpty y", "x y", {}},
      {"where Name = ~pИмя", "where Name = ?", {"pИмя"}},
      {"select 'it''s ~a' || ~b from Single", "select 'it''s ~a' || ? from Single", {"b"}},
      // "@a" inside a literal and a comment is left alone, outside it is put in.
      {"select '@pTable' /* @pTable */ from @pTable -- @pTable", "select '@pTable' /* @pTable */ from Enums -- @pTable",
       {}},
      // An unclosed literal or comment runs to the end and is never searched.
      {"select 1 from @pTable where a = 'x @pTable", "select 1 from Enums where a = 'x @pTable", {}},
      {"select ~a /* ~b", "select ? /* ~b", {"a"}},
  };
  for (const auto& c : cases) {
    auto r = PrepareSqlText(c.text, textOf);
    EXPECT_EQ(r.Text, c.expected) << c.text;
    EXPECT_EQ(r.ParamNames, c.names) << c.text;
  }
}

TEST(SqlScript, SplitsStatementsAndHonoursSetTerm) {
  const char* script =
      "/* head */ create table A (S varchar(10) default ';');\n"
      "-- a comment; with a semicolon\n"
      "insert into A values ('x;y');\n"
      "SET TERM ^ ;\n"
      "create trigger T for A before insert as begin new.S = 'a'; end^\n"
      "set term ; ^\n"
      "commit;\n"
      "  ;  \n"
      "/* trailing comment */";
  auto st = SplitSqlScript(script);
  // Four statements remain because the SET TERM lines only switch the terminator, and the lone
  // semicolon and the closing comment hold no code. While ^ is in force, the semicolon inside the
  // trigger body does not split it. A comment ahead of a statement stays with it.
  ASSERT_EQ(st.size(), 4u);
  EXPECT_EQ(st[0], "/* head */ create table A (S varchar(10) default ';')");
  EXPECT_EQ(st[1], "-- a comment; with a semicolon\ninsert into A values ('x;y')");
  EXPECT_EQ(st[2], "create trigger T for A before insert as begin new.S = 'a'; end");
  EXPECT_EQ(st[3], "commit");
}

// The script reader looks for terminators in code only, with the one SQL
// scanner: a terminator inside a quoted text, a quoted name or a comment
// never ends a statement, also after SET TERM changed it.
TEST(SqlScript, TerminatorsCountInCodeOnly) {
  struct {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
  } cases[] = {
      {"QuotedName", "create table \"A;B\" (X integer); drop table \"A;B\";",
       {"create table \"A;B\" (X integer)", "drop table \"A;B\""}},
      {"DoubledQuote", "insert into T values ('it''s; fine'); commit;",
       {"insert into T values ('it''s; fine')", "commit"}},
      {"BlockCommentAcrossLines", "select 1 /* a;\n b; */ from Single; select 2 from Single",
       {"select 1 /* a;\n b; */ from Single", "select 2 from Single"}},
      {"NewTerminatorInsideText", "set term ^ ;\nselect '^' from Single^\nselect 2 from Single^",
       {"select '^' from Single", "select 2 from Single"}},
      {"UnclosedTextRunsToTheEnd", "select 1 from Single; select 'a;b", {"select 1 from Single", "select 'a;b"}},
      {"OnlyCommentsAndBlanks", "  -- nothing;\n /* ; */ ;  ", {}},
  };
  // The last statement needs no terminator, and the terminator itself is not part of the result.
  for (const auto& c : cases) EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.name;
}

TEST(SqlScript, SettingsKeepTheDefaultCredentialsInOnePlace) {
  TDbSettings s;
  EXPECT_EQ(s.User, kDefaultDbUser);
  EXPECT_EQ(s.Password, kDefaultDbPassword);
  EXPECT_EQ(s.CharSet, "UTF8");
  // A colon alone does not make a path remote. "C:" is a drive and "/data/a:b.fdb" has the colon
  // inside a local file name, while "server/3051:" names a host and port.
  struct {
    const char* db;
    bool remote;
  } cases[] = {{"/var/db/a.fdb", false}, {"server:/var/db/a.fdb", true}, {"server/3051:/db/a.fdb", true},
               {"C:\\db\\a.fdb", false}, {"/data/a:b.fdb", false}, {"a.fdb", false}};
  for (auto& c : cases) {
    s.Database = c.db;
    EXPECT_EQ(s.IsRemote(), c.remote) << c.db;
  }
}

// The scanner's pieces join to the text again and tell code from the rest.
TEST(SqlScanner, CutsCodeQuotedTextsAndComments) {
  const std::string text = "select 'a''b', \"N\" -- c\nfrom /* d */ T where x = 'open";
  std::string joined, kinds;
  ScanSqlText(text, [&](const TSqlPiece& p) {
    joined.append(p.text);
    // Offsets count from the start of the whole text, so a caller can map a piece back to its
    // place. Pieces must come in order and without gaps for the joined text to match.
    EXPECT_EQ(text.substr(p.offset, p.text.size()), p.text);
    // C is code, Q a closed quoted piece, q an unclosed one and M a comment. The doubled quote in
    // 'a''b' does not end its piece, so it gives a single Q, and 'open at the end gives the q.
    kinds += p.kind == TSqlPiece::Code ? 'C' : (p.kind == TSqlPiece::Quoted ? (p.closed ? 'Q' : 'q') : 'M');
  });
  EXPECT_EQ(joined, text);
  EXPECT_EQ(kinds, "CQCQCMCMCq");
}

}  // namespace
}  // namespace vt
