// The dataset's SQL texts: "@name" texts and "[PumpData] {...}" sections are
// found in code only, the way the query manager finds its placeholders.
#include <gtest/gtest.h>

#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

TEST(DataSetSqlText, AtNamesInsideLiteralsAndCommentsStay) {
  auto ds = Make<TStaticSet>();
  ds->SetSQL("select '@a', \"@a\" /* @a */ from T where @a -- @a");
  ds->SetParam("a", "X = 1");
  EXPECT_EQ(ds->ExpandSQL(), "select '@a', \"@a\" /* @a */ from T where X = 1 -- @a");
}

struct PumpCase {
  const char* name;
  const char* script;
  std::vector<std::string> selects;  // empty with error: the text is refused
  bool error = false;
};

void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

class PumpDataSections : public ::testing::TestWithParam<PumpCase> {};

TEST_P(PumpDataSections, AreCutByCodeBracesOnly) {
  const PumpCase& c = GetParam();
  if (c.error) {
    EXPECT_THROW(ExtractPumpDataSelects(c.script), EDataSetError);
  } else {
    EXPECT_EQ(ExtractPumpDataSelects(c.script), c.selects);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PumpDataSections,
    ::testing::Values(
        PumpCase{"BraceInLiteral", "[PumpData] { select '}' as c from Single }", {"select '}' as c from Single"}},
        PumpCase{"OpenBraceInLiteral", "[PumpData]{select '{' from A}[PumpData]{select 2 from B}",
                 {"select '{' from A", "select 2 from B"}},
        PumpCase{"BraceInComment", "[PumpData] {select 1 /* } */ from A -- }\n}", {"select 1 /* } */ from A -- }"}},
        PumpCase{"MarkInLiteralIsNoSection", "select '[PumpData] {x}' from A", {}},
        PumpCase{"MarkInComment", "/* [PumpData] {x} */ [PumpData] {select 3 from C}", {"select 3 from C"}},
        PumpCase{"NestedBraces", "[pumpdata] {select {fn x} from A}", {"select {fn x} from A"}},
        PumpCase{"Unclosed", "[PumpData] {select 1 from A", {}, true},
        PumpCase{"ClosedOnlyInLiteral", "[PumpData] {select '}' from A", {}, true},
        PumpCase{"NoBrace", "[PumpData] select 1 from A", {}, true}),
    [](const ::testing::TestParamInfo<PumpCase>& i) { return std::string(i.param.name); });

// A script of a master/detail form: every section with its statements, the
// sections in any order, several statements after one mark.
TEST(DataSetScriptSections, EverySectionWithItsStatements) {
  const std::string script =
      "[PumpData] {select ID, NAME from ENUMS}\n"
      "[InsertData] {insert into ENUMS (ID, NAME) values (~ID, ~NAME)} {update Single set X = 1}\n"
      "[ModifyData] {update ENUMS set NAME = ~NAME where ID = ~ID}\n"
      "[DeleteData] {delete from ENUMS where ID = ~ID /* } */}\n"
      "[GroupData] {keys=ID;}";
  EXPECT_EQ(ScriptSectionStatements(script, TScriptSection::PumpData),
            std::vector<std::string>{"select ID, NAME from ENUMS"});
  EXPECT_EQ(ScriptSectionStatements(script, TScriptSection::InsertData),
            (std::vector<std::string>{"insert into ENUMS (ID, NAME) values (~ID, ~NAME)", "update Single set X = 1"}));
  EXPECT_EQ(ScriptSectionStatements(script, TScriptSection::ModifyData),
            std::vector<std::string>{"update ENUMS set NAME = ~NAME where ID = ~ID"});
  EXPECT_EQ(ScriptSectionStatements(script, TScriptSection::DeleteData),
            std::vector<std::string>{"delete from ENUMS where ID = ~ID /* } */"});
  EXPECT_EQ(ScriptSectionStatements(script, TScriptSection::GroupData), std::vector<std::string>{"keys=ID;"});
  EXPECT_TRUE(IsSectionedScript(script));
  EXPECT_FALSE(IsSectionedScript("select '[InsertData] {x}' from A"));
  // A brace after other code is no statement of the section before it.
  EXPECT_EQ(ScriptSectionStatements("[DeleteData] {delete from A} x {select 1}", TScriptSection::DeleteData),
            std::vector<std::string>{"delete from A"});
  for (const char* bad : {"[ModifyData] update A", "[InsertData] {insert into A", "[GroupData]"})
    EXPECT_THROW(ExtractScriptSections(bad), EDataSetError) << bad;
}

struct PartCase {
  const char* script;
  const char* expected;  // nullptr: refused
};

// "[$p ...]" parts stay only when p is set (here: "a" set, "b" not);
// marks inside quoted texts and comments are text.
TEST(DataSetScriptSections, OptionalPartsFollowTheirParameters) {
  auto isSet = [](const std::string& name) { return name == "a"; };
  const PartCase cases[] = {
      {"select 1 from A where 1=1 [$a and X = ~a]", "select 1 from A where 1=1  and X = ~a"},
      {"select 1 from A where 1=1 [$b and Y = ~b]", "select 1 from A where 1=1 "},
      {"x [$a 1 [$b 2] 3]", "x  1  3"},
      {"x [$b ']' 2]y", "x y"},
      {"select '[$b' from A /* [$b */", "select '[$b' from A /* [$b */"},
      {"x [$a 1", nullptr},
      {"x [$ 1]", nullptr},
  };
  for (const PartCase& c : cases) {
    if (!c.expected) {
      EXPECT_THROW(KeepSetParts(c.script, isSet), EDataSetError) << c.script;
    } else {
      EXPECT_EQ(KeepSetParts(c.script, isSet), c.expected) << c.script;
    }
  }
}

}  // namespace
}  // namespace vt
