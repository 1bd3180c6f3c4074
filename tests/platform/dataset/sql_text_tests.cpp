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

}  // namespace
}  // namespace vt
