// Grouping and pumping of the in-memory dataset: mapping strings as the
// callers write them, over small fixtures.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/dataset/GroupData.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using Fields = std::vector<std::pair<std::string, TFieldType>>;
using Rows = std::vector<std::vector<Variant>>;
// The null cell of the fixtures. DumpGroup_tests prints such a value as "~", which keeps it apart
// from an empty string.
const Variant NGroup_tests = Variant::Null();

// Each row lists its values in the order of the fields, since AppendRecord is given no names. With
// cached set, the rows are committed after loading, so they start at status 0 and a later non-zero
// digit from StatusesGroup_tests comes from the call under test.
Ptr<TStaticSet> MakeSetgrouptests(const Fields& fields, const Rows& rows, bool cached = false) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  // String fields get a size of 100, the others 0. The fields are defined before Open, which the
  // rest of the set-up depends on.
  for (const auto& f : fields) ds->AddFieldDef(f.first, f.second, f.second == TFieldType::ftString ? 100 : 0);
  ds->Open();
  // Cached updates go on before the first append, so that the CommitUpdates below covers all the
  // fixture rows.
  if (cached) ds->SetCachedUpdates(true);
  for (const auto& r : rows) ds->AppendRecord(r);
  if (cached) ds->CommitUpdates();
  return ds;
}

// Rows of the view: values of the fields joined by "|", rows by ";"; null
// shows as "~".
std::string DumpGroup_tests(TStaticSet& ds, const std::string& fieldList) {
  std::vector<std::string> names = Split(fieldList, ',', true, true);
  std::string out;
  // The walk covers the view, so rows hidden by a filter are missing from the text. Tests that
  // want to see them switch the filter off before dumping.
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    TRecordBuffer b = ds.VisibleBuffer(i);
    if (i) out += ";";
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k) out += "|";
      // The value is read from the row's own buffer, so no row has to be made current for the
      // dump.
      Variant v = ds.FieldByName(names[k])->GetBufValue(b);
      // Null and the empty string stay distinct: a null Name gives "~", while an empty one gives
      // nothing between the bars, as in "2|0||0".
      out += v.IsClear() ? std::string("~") : v.AsString();
    }
  }
  return out;
}

// One digit for each row of the view, in view order and without separators. "102" reads as a first
// row of status 1, a second of 0 and a third of 2.
std::string StatusesGroup_tests(TStaticSet& ds) {
  std::string out;
  for (int i = 0; i < ds.VisibleCount(); ++i) out += std::to_string(ds.UpdateStatusOf(ds.VisibleBuffer(i)));
  return out;
}

// Source: three rows, two of code "A".
Ptr<TStaticSet> Source() {
  // Grouped by Code this gives "A" with 10 + 5.5 = 15.5 over two rows and "B" with 7 over one.
  // Grouping by Year splits the rows the same way. The null Name in row 3 lets a test tell a count
  // of rows from a count of values. Changing a value here shifts the expected strings of many
  // tests below.
  return MakeSetgrouptests({{"ID", TFieldType::ftInteger},
                  {"Code", TFieldType::ftString},
                  {"Year", TFieldType::ftInteger},
                  {"Сумма", TFieldType::ftFloat},
                  {"Name", TFieldType::ftString}},
                 {{1, "A", 2024, 10.0, "x"}, {2, "A", 2024, 5.5, "y"}, {3, "B", 2025, 7.0, NGroup_tests}});
}

// The five fields of Source() plus Расходы, Cnt and Flag, which the source lacks and which
// therefore change just when a mapping names them. Target rows must give eight values in this
// order, with Расходы in front of Name.
const Fields kTargetFields = {{"ID", TFieldType::ftInteger},   {"Code", TFieldType::ftString},
                              {"Year", TFieldType::ftInteger}, {"Сумма", TFieldType::ftFloat},
                              {"Расходы", TFieldType::ftFloat}, {"Name", TFieldType::ftString},
                              {"Cnt", TFieldType::ftInteger},  {"Flag", TFieldType::ftInteger}};

// ---------------------------------------------------------------------------
// Mapping strings of the callers and their effect on a target.

struct GroupCase {
  const char* title;
  Rows before;          // target rows (fields of kTargetFields)
  // keys= names the target fields a group is matched on, and keys=* adds a new row for each source
  // row. default=true also fills fields of the same name that the mapping doesn't mention. insert
  // and update decide whether new rows are added and matched rows written. A new group row
  // receives its key value even with default=false, as "sum by key" shows for Code.
  const char* mapping;
  const char* fields;   // fields shown by Dump
  // Compared as text, so the order of the rows and the way numbers print count too: 10.0 must show
  // as "10".
  const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GroupCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.title; }
class GroupMappingTest : public ::testing::TestWithParam<GroupCase> {};

// Both sets are built anew for each case, because GroupData changes the target and a sum would
// otherwise build on the case before it.
TEST_P(GroupMappingTest, GivesTheStatedRows) {
  const GroupCase& c = GetParam();
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, c.before);
  dst->GroupData(src.get(), c.mapping);
  EXPECT_EQ(DumpGroup_tests(*dst, c.fields), c.expected) << c.title << ": " << c.mapping;
}

// The values differ from those of the source row "A", so a changed field can be told from a kept
// one: ID 9 against 1, Name "old" against "x". Расходы starts at 100, so a sum of 15.5 added to it
// gives 115.5.
const Rows kOneA = {{9, "A", 2024, 1.0, 100.0, "old", 0, 1}};

// Held rows come first in the expected strings, then new groups in the order the source first
// shows them. A plain field item takes the value of the group's first row, so Name=Name gives "x"
// for "A". A sum runs over the whole group and adds to what a matched row holds: 100 + 10 + 5.5 =
// 115.5. With update=false that row stays at 100 and "B" is still added. In "ternary against dest"
// the held ID 5 differs from the source's 1 and gives null, while 3 equals 3 and stays.
INSTANTIATE_TEST_SUITE_P(
    Corpus, GroupMappingTest,
    ::testing::Values(
        // One for one.
        GroupCase{"all rows, all fields", {}, "keys=*;insert=true;default=true", "ID,Code,Year,Сумма,Name",
                  "1|A|2024|10|x;2|A|2024|5.5|y;3|B|2025|7|~"},
        GroupCase{"star with spaces", {}, "keys=*; default=false; insert=true; update=true; ID=ID;", "ID,Code",
                  "1|~;2|~;3|~"},
        GroupCase{"star never matches", kOneA, "keys=*;", "ID,Code", "9|A;1|A;2|A;3|B"},
        GroupCase{"constants, NULL, quoted text", {},
                  "keys=*; insert=true; default=true; ID=NULL; Flag=1; Name=\"q;r\"; Cnt=-1", "ID,Code,Name,Cnt,Flag",
                  "~|A|q;r|-1|1;~|A|q;r|-1|1;~|B|q;r|-1|1"},
        GroupCase{"null keyword in lower case", {}, "keys=*;default=false;Code=Code;Name=null", "Code,Name",
                  "A|~;A|~;B|~"},
        GroupCase{"negated field", {}, "keys=*;default=false;Сумма=-Сумма", "Сумма", "-10;-5.5;-7"},
        GroupCase{"concatenation", {}, "keys=*;default=false;Name=Code+\".Уровень01\"", "Name",
                  "A.Уровень01;A.Уровень01;B.Уровень01"},
        GroupCase{"renamed copy", {}, "keys=*;Cnt=ID;default=false", "ID,Cnt", "~|1;~|2;~|3"},
        // Groups.
        GroupCase{"sum by key", {}, "default=false;keys=Code;Расходы=Sum(Сумма)", "Code,Расходы", "A|15.5;B|7"},
        GroupCase{"sum adds to the matched row", kOneA, "default=false;keys=Code;Расходы=Sum(Сумма)", "Code,Расходы",
                  "A|115.5;B|7"},
        GroupCase{"sum in lower case", kOneA, "keys=Code;default=false;Расходы=sum(Сумма)", "Code,Расходы",
                  "A|115.5;B|7"},
        GroupCase{"two-field key", {}, "keys=Code,Year;Code=Code;Year=Year;default=false;insert=true",
                  "Code,Year,Сумма", "A|2024|~;B|2025|~"},
        GroupCase{"integer sum stays integer", {}, "default=false;keys=Code;Cnt=Sum(ID);Flag=sum(-ID)", "Code,Cnt,Flag",
                  "A|3|-3;B|3|-3"},
        GroupCase{"text sum appends to the held text", kOneA,
                  "keys=Year;insert=false;default=false;Name=Sum(Name);Code=Code", "Code,Name", "A|oldxy"},
        GroupCase{"sum of nulls keeps the held value", {{9, "Z", 2025, 1.0, 100.0, "old", 0, 1}},
                  "keys=Year;insert=false;default=false;Name=Sum(Name);Code=Code", "Code,Name", "B|old"},
        GroupCase{"Sum(1) counts", {}, "default=false;keys=Code;Cnt=Sum(1)", "Code,Cnt", "A|2;B|1"},
        GroupCase{"count of a field", {}, "keys=Code; default=false; Cnt=count(ID);", "Code,Cnt", "A|2;B|1"},
        GroupCase{"count(*)", {}, "keys=Code; default=false; Cnt=count(*);", "Code,Cnt", "A|2;B|1"},
        GroupCase{"count skips nulls", {}, "keys=Year; default=false; Cnt=Count(Name);", "Year,Cnt",
                  "2024|2;2025|0"},
        GroupCase{"min and max", {}, "keys=Code;default=false;ID=min(ID);Cnt=max(ID)", "Code,ID,Cnt", "A|1|2;B|3|3"},
        GroupCase{"empty key list: one group", {}, "keys=; Сумма=max(Сумма);", "Сумма", "10"},
        GroupCase{"empty key list updates the first row", kOneA, "keys=;ID=min(ID);", "ID,Code", "1|A"},
        GroupCase{"sum over text joins", {}, "keys=Code;default=false;Name=sum(Name+\"$\")", "Code,Name",
                  "A|x$y$;B|~"},
        GroupCase{"list", {}, "keys=Code; IDs=LIST(ID); default=false; Name=LIST(ID); Cnt=Count(ID)",
                  "Code,Name,Cnt", "A|1,2|2;B|3|1"},
        GroupCase{"items joined by comma", {}, "keys=Code;default=false;Расходы=Sum(Сумма),Cnt=Count(ID)",
                  "Code,Расходы,Cnt", "A|15.5|2;B|7|1"},
        GroupCase{"default=true copies the first row", {}, "keys=Code; default=true;", "ID,Code,Year,Name",
                  "1|A|2024|x;3|B|2025|~"},
        // Switches.
        GroupCase{"insert=false", kOneA, "insert=false;default=false;keys=Code;Расходы=Sum(Сумма)", "Code,Расходы",
                  "A|115.5"},
        GroupCase{"Insert=false, either case", kOneA, "Insert=False;Default=FALSE;Keys=Code;Name=Name", "Code,Name",
                  "A|x"},
        GroupCase{"update=false keeps matched rows", kOneA, "default=false;update=false;keys=Code;Расходы=Sum(Сумма)",
                  "Code,Расходы", "A|100;B|7"},
        GroupCase{"numeric switches", kOneA, "keys=Code;Code=Code;Name=Name;default=0;insert=1;update=0", "Code,Name",
                  "A|old;B|~"},
        GroupCase{"default=false leaves other fields", kOneA, "keys=Code;insert=false;default=false;Cnt=Count(ID)",
                  "ID,Code,Year,Name,Cnt", "9|A|2024|old|2"},
        GroupCase{"default=true overwrites same names", kOneA, "keys=Code;insert=false;default=true;",
                  "ID,Code,Year,Name,Flag", "1|A|2024|x|1"},
        // Keys taken from source expressions.
        GroupCase{"key renamed", {{0, "z", 0, 0.0, 0.0, "old", 2, 0}}, "keys=Cnt;Cnt=ID;insert=false;default=false;Name=Name",
                  "Cnt,Name", "2|y"},
        GroupCase{"key from a constant", kOneA, "keys=Code,Flag; insert=false; default=false; Code=Code; Flag=1; Cnt=count(ID)",
                  "Code,Flag,Cnt", "A|1|2"},
        GroupCase{"key text against number", {{0, "2", 0, 0.0, 0.0, "old", 0, 0}},
                  "keys=Code;Code=ID;insert=false;default=false;Name=Name", "Code,Name", "2|y"},
        // Formulas.
        GroupCase{"dest value or-ed", {{0, "A", 0, 0.0, 0.0, "", 0, 1}},
                  "keys=Code; default=false; insert=false; Code=Code; Flag=dest.Flag|4; ", "Code,Flag", "A|5"},
        GroupCase{"ternary against dest", {{5, "A", 0, 0.0, 0.0, "", 0, 0}, {3, "B", 0, 0.0, 0.0, "", 0, 0}},
                  "keys=Code; default=false; insert=false; Code=Code; ID=(dest.ID=ID)?ID:NULL;", "ID,Code",
                  "~|A;3|B"},
        GroupCase{"ternary inside sum", {},
                  "insert=true;default=false;keys=Code;Code=Code;Name=Sum((Name=\"\")?(\"\"):(Name + \",\"))",
                  "Code,Name", "A|x,y,;B|~"},
        GroupCase{"braces around the mapping", {}, "{keys=Code;default=false;Cnt=Max(ID)}", "Code,Cnt", "A|2;B|3"},
        GroupCase{"targets the dataset lacks are left out", {}, "keys=Code;default=false;Nowhere=ID;Cnt=ID", "Code,Cnt",
                  "A|1;B|3"}));

// ---------------------------------------------------------------------------
// The view, the update status, hooks and the current row.

TEST(GroupData, MatchesOnlyRowsInTheCurrentView) {
  Ptr<TStaticSet> src = Source();
  // The two held sums differ, so the result shows which row was added to: "B" becomes 50 + 7 = 57,
  // and "A" must keep its 100.
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{9, "A", 0, 0.0, 100.0, "", 0, 0}, {8, "B", 0, 0.0, 50.0, "", 0, 0}});
  dst->SetFilter("Code = 'B'");
  dst->SetFiltered(true);
  // ID is neither mapped nor a key, and default=false copies nothing, so the new "A" row has a
  // null ID.
  dst->GroupData(src.get(), "keys=Code;default=false;Расходы=Sum(Сумма)");
  // The filter has to go before the dump, or the untouched "A" row would not be listed.
  dst->SetFiltered(false);
  // The hidden "A" row is untouched; "A" comes again as a new row.
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Code,Расходы"), "9|A|100;8|B|57;~|A|15.5");
}

TEST(GroupData, ReadsOnlyTheSourceView) {
  Ptr<TStaticSet> src = Source();
  // This hides the first of the two "A" rows, so "A" counts 1 here where the full source would
  // give 2.
  src->SetFilter("ID > 1");
  src->SetFiltered(true);
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {});
  dst->GroupData(src.get(), "keys=Code;default=false;Cnt=Sum(1)");
  EXPECT_EQ(DumpGroup_tests(*dst, "Code,Cnt"), "A|1;B|1");
}

// Integer keys whose values lie close together are looked up by their
// value, others hashed: either way the same groups in order of appearance,
// a null key its own group, and target rows whose keys the source lacks
// (below or above the source's values) left as they were.
TEST(GroupData, IntegerKeysCloseTogetherOrFarApartGiveTheSameGroups) {
  struct {
    const char* title;
    int spread;
  } cases[] = {{"close together", 1}, {"far apart", 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Spread 1 puts the keys between -5 and 7, spread 100000 between -500000 and 700000. The sign
    // and order of the keys stay the same, so one expected pattern serves both cases.
    auto key = [&](int k) { return Variant(k * c.spread); };
    auto shown = [&](int k) { return std::to_string(k * c.spread); };
    // Keys 3 and null each come twice and not side by side, so their sums need real grouping: 1 +
    // 8 = 9 and 4 + 16 = 20.
    Ptr<TStaticSet> src =
        MakeSetgrouptests({{"Year", TFieldType::ftInteger}, {"Сумма", TFieldType::ftFloat}},
                {{key(3), 1.0}, {key(-2), 2.0}, {NGroup_tests, 4.0}, {key(3), 8.0}, {NGroup_tests, 16.0}, {key(0), 32.0}});
    // Key -5 lies below and key 7 above all source keys, while key 3 is matched and holds 1, which
    // the source's 9 raises to 10.
    Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{1, "a", key(-5), NGroup_tests, 100.0, "", 0, 0},
                                                  {2, "b", key(3), NGroup_tests, 1.0, "", 0, 0},
                                                  {3, "c", key(7), NGroup_tests, 5.0, "", 0, 0}});
    dst->GroupData(src.get(), "default=false;keys=Year;Расходы=Sum(Сумма)");
    // The three held rows keep their places, followed by -2, null and 0 in the order the source
    // first shows them.
    EXPECT_EQ(DumpGroup_tests(*dst, "Year,Расходы"), shown(-5) + "|100;" + shown(3) + "|10;" + shown(7) + "|5;" + shown(-2) +
                                              "|2;~|20;" + shown(0) + "|32");
  }
}

// Sums of stored float columns are added apart from the other aggregates
// of a mapping: whatever the key, the same groups, sums and nulls as the
// general sum of an expression ("(A)"), beside integer sums and counts, and
// added to what the rows of the target hold.
TEST(GroupData, FloatColumnSumsGiveWhatTheGeneralSumGives) {
  const Fields fields = {{"ID", TFieldType::ftInteger}, {"Code", TFieldType::ftString},
                         {"Year", TFieldType::ftInteger}, {"Far", TFieldType::ftInteger},
                         {"A", TFieldType::ftFloat},      {"B", TFieldType::ftFloat},
                         {"N", TFieldType::ftInteger},    {"Flag", TFieldType::ftInteger}};
  // N and Flag are null in the source because the mapping fills them from ID and Code. The codes
  // include "B" beside "b" and "A" beside "A " with a trailing space. How those group is not fixed
  // here, just that both kinds of sum agree on it.
  const Rows source = {{1, "A", 2024, 0, 1.5, NGroup_tests, NGroup_tests, NGroup_tests},          {2, "B", NGroup_tests, 5000000, NGroup_tests, 2.25, NGroup_tests, NGroup_tests},
                       {3, "A", 2024, 0, 2.5, 4.0, NGroup_tests, NGroup_tests},        {4, "b", 2025, -7000000, NGroup_tests, NGroup_tests, NGroup_tests, NGroup_tests},
                       {5, NGroup_tests, NGroup_tests, 5000000, 0.125, NGroup_tests, NGroup_tests, NGroup_tests},       {6, "B", 2025, 5000000, 1024.0, 8.0, NGroup_tests, NGroup_tests},
                       {7, "A ", 2024, 0, -0.5, NGroup_tests, NGroup_tests, NGroup_tests}};
  struct {
    const char* keys;
    const char* expected;  // "" where only the two ways are compared
  } cases[] = {
      {"Year", "2024|103.5|4|12|3;~|0.125|2.25|7|1;2025|1024|8|10|2"},
      {"Far", ""},
      {"Code", ""},
      {"Year,Far", ""},
      {"*", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("keys=") + c.keys);
    // Index 0 holds the result of the plain column sums, index 1 that of the same sums with the
    // column in parentheses.
    std::string dumps[2];
    for (int general = 0; general < 2; ++general) {
      // Source and target are rebuilt for each pass. If the second pass wrote into the first one's
      // target, its sums would be added on top.
      Ptr<TStaticSet> src = MakeSetgrouptests(fields, source);
      Ptr<TStaticSet> dst = MakeSetgrouptests(fields, {{0, "A", 2024, 0, 100.0, NGroup_tests, 1, 0}});
      // The text is placed behind "A=" below, which is why it starts with a bare Sum and names
      // just the second target itself.
      const std::string sum = general ? "Sum((A));B=Sum((B))" : "Sum(A);B=sum(B)";
      // For keys=Year the group 2024 takes rows 1, 3 and 7: A is 100 + 1.5 + 2.5 - 0.5 = 103.5, B
      // is 4 from the one value present, N is 1 + 1 + 3 + 7 = 12 and Flag is 3. In the null year,
      // rows 2 and 5 give a Flag of 1, because the code of row 5 is null. An empty key text yields
      // "keys=", which makes a single group.
      dst->GroupData(src.get(), std::string("default=false;keys=") + c.keys + ";A=" + sum + ";N=Sum(ID);Flag=Count(Code)");
      dumps[general] = DumpGroup_tests(*dst, "Year,A,B,N,Flag");
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // The first character is the terminating zero when no text was stated, so those cases rest on
    // the comparison above alone.
    if (*c.expected) EXPECT_EQ(dumps[0], c.expected);
  }
}

// A single integer key with float column sums and nothing else: the same
// groups, the same sums to the bit (values of every sign and size, -0.0,
// nulls, a group without values) and the same target rows matched as the
// general sum of an expression, wherever the key's values lie (widening
// their range either way, far apart, at the ends of the integers).
TEST(GroupData, OneIntegerKeyWithFloatSumsAloneGivesWhatTheGeneralSumGives) {
  // The distance between these two does not fit a signed 64-bit integer, so the case "at both
  // ends" also covers key ranges whose width cannot be computed in that type.
  const std::int64_t top = std::numeric_limits<std::int64_t>::max(), bottom = std::numeric_limits<std::int64_t>::min();
  // std::int64_t is long on some platforms and long long on others. The cast hands Variant the
  // same type on all of them.
  auto k = [](std::int64_t v) { return Variant(static_cast<long long>(v)); };
  // Rows 0 and 3 share their key, and rows 1 and 9, so that no group sums
  // -0.0 alone (the general sum keeps it, a column sum starts at +0.0); rows
  // 2 and 6 make a group without values.
  const std::vector<Variant> a = {1.5, 2.0, NGroup_tests, -0.0, 0.1, -1e300, NGroup_tests, 0.25, 0.2, -0.0, -2.5, 1e300};
  // 1e-310 lies below the smallest normal double, so it would be lost if such values were flushed
  // to zero. In "widening either way" the null key has rows 2 and 6: A has no value there and
  // stays null, while B gives 2.25 + 5.0, which with the held 8.0 makes 15.25.
  const std::vector<Variant> b = {NGroup_tests, -3.0, 2.25, NGroup_tests, 5.0, NGroup_tests, 5.0, 1e-310, NGroup_tests, -0.0, NGroup_tests, -4.0};
  struct {
    const char* title;
    // Each list needs twelve entries, one for each index of a and b, because the loop below reads
    // all three by the same index.
    std::vector<Variant> keys;  // one a row
  } cases[] = {
      {"close together", {k(3), k(-2), NGroup_tests, k(3), k(5), NGroup_tests, k(0), k(4), k(3), k(-2), k(70), k(-60)}},
      {"widening either way", {k(100), k(50), NGroup_tests, k(100), k(400), k(-300), NGroup_tests, k(700), k(-900), k(50), k(0), k(200)}},
      {"far apart", {k(3), k(9000000), NGroup_tests, k(3), k(-9000000), k(5), NGroup_tests, k(7), k(5), k(9000000), k(1), k(2)}},
      {"at the top",
       {k(top), k(top - 1), NGroup_tests, k(top), k(top - 5), k(top - 200), NGroup_tests, k(1), k(top), k(top - 1), k(top - 5), k(top)}},
      {"at the bottom",
       {k(bottom), k(bottom + 1), NGroup_tests, k(bottom), k(bottom + 7), k(bottom + 100), NGroup_tests, k(-1), k(bottom), k(bottom + 1),
        k(bottom + 2), k(bottom)}},
      {"at both ends", {k(top), k(bottom), NGroup_tests, k(top), k(0), k(1), NGroup_tests, k(-1), k(top), k(bottom), k(-1), k(0)}},
  };
  // Writes the floats as the integers that share their bits, so -0.0 and 0.0 differ and so do sums
  // that are off in the last place. Printed as decimals, such differences could vanish. The key is
  // written as plain text and nulls as "~".
  auto bits = [](TStaticSet& ds) {
    std::string out;
    for (int i = 0; i < ds.VisibleCount(); ++i) {
      const TRecordBuffer buf = ds.VisibleBuffer(i);
      for (const char* name : {"K", "A", "B"}) {
        const Variant v = ds.FieldByName(name)->GetBufValue(buf);
        if (v.IsClear())
          out += "~";
        else if (*name == 'K')
          out += v.AsString();
        else
          out += std::to_string(std::bit_cast<std::uint64_t>(v.AsDouble()));
        out += "|";
      }
      out += ";";
    }
    return out;
  };
  // The key is a 64-bit field, since the cases reach both ends of that range.
  const Fields fields = {{"K", TFieldType::ftLargeint}, {"A", TFieldType::ftFloat}, {"B", TFieldType::ftFloat}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Rows rows;
    for (std::size_t i = 0; i < c.keys.size(); ++i) rows.push_back({c.keys[i], a[i], b[i]});
    // Target rows: one whose key the source holds, one it lacks, one of a
    // null key.
    const Rows held = {{c.keys[0], 100.0, NGroup_tests}, {k(12345), 1.0, 2.0}, {NGroup_tests, NGroup_tests, 8.0}};
    std::string dumps[2];
    for (int general = 0; general < 2; ++general) {
      Ptr<TStaticSet> src = MakeSetgrouptests(fields, rows);
      Ptr<TStaticSet> dst = MakeSetgrouptests(fields, held);
      // The two mappings differ just in the parentheses around the column. The held rows include
      // key 12345, which none of the lists contains, so that row must keep 1.0 and 2.0 in both
      // passes.
      dst->GroupData(src.get(), general ? "default=false;keys=K;A=Sum((A));B=Sum((B))"
                                        : "default=false;keys=K;A=Sum(A);B=Sum(B)");
      dumps[general] = bits(*dst);
    }
    // No sums are written out here: the parenthesised form is the reference, and the order of the
    // rows has to agree as well.
    EXPECT_EQ(dumps[0], dumps[1]);
  }
}

TEST(GroupData, RepeatedMergesAccumulate) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {});
  // The first call creates the two rows and the later two match them and add. "A" reaches 3 * 15.5
  // = 46.5 with a count of 3 * 2 = 6, and "B" reaches 21 with 3.
  for (int i = 0; i < 3; ++i) dst->GroupData(src.get(), "default=false;keys=Code;Расходы=Sum(Сумма);Cnt=Sum(1)");
  EXPECT_EQ(DumpGroup_tests(*dst, "Code,Расходы,Cnt"), "A|46.5|6;B|21|3");
}

TEST(GroupData, TheSameMappingCallsAFunctionAsItStandsAtEachCall) {
  // The same text is used for all three calls, so anything kept from an earlier parse of it must
  // not hold on to the function it found then.
  const std::string mapping = "default=false;keys=Code;Расходы=Sum(Наценка(Сумма))";
  Ptr<TStaticSet> src = Source();
  // Doubling is applied to each row before the sum: 20 + 11 = 31 for "A" and 14 for "B".
  RegisterExprFunction("Наценка", 1, 1, [](const std::vector<Variant>& a) { return Variant(a[0].AsDouble() * 2); });
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {});
  dst->GroupData(src.get(), mapping);
  EXPECT_EQ(DumpGroup_tests(*dst, "Code,Расходы"), "A|31;B|14");
  // Registering the name again replaces the function. Now "A" gives 11 + 6.5 = 17.5 and "B" gives
  // 8; the old function would give 31 and 14 again.
  RegisterExprFunction("Наценка", 1, 1, [](const std::vector<Variant>& a) { return Variant(a[0].AsDouble() + 1); });
  // An empty target is needed here, as the sums would otherwise be added to the 31 and 14 already
  // held.
  dst = MakeSetgrouptests(kTargetFields, {});
  dst->GroupData(src.get(), mapping);
  EXPECT_EQ(DumpGroup_tests(*dst, "Code,Расходы"), "A|17.5;B|8");
  // Asserted rather than expected, because the check for an exception below has no meaning while
  // the name is still registered. It also keeps the function from reaching later tests.
  ASSERT_TRUE(UnregisterExprFunction("Наценка"));
  dst = MakeSetgrouptests(kTargetFields, {});
  EXPECT_THROW(dst->GroupData(src.get(), mapping), EExpressionError);
}

TEST(GroupData, NoSourceAssignsEveryVisibleRow) {
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{1, "A", 0, 2.0, 0.0, "", 0, 0},
                                                {2, "B", 0, 3.0, 0.0, "", 0, 0},
                                                {3, "C", 0, 4.0, 0.0, "", 0, 0}});
  // Row 2 is outside the view during the call, so it must come out with its zeros and its empty
  // Name.
  dst->SetFilter("ID <> 2");
  dst->SetFiltered(true);
  // Without a source, the names in the expressions read the target's own row: 2 * 2 = 4 for row 1
  // and 4 * 2 = 8 for row 3. ControlResult is not a field of the target and is passed over without
  // an error.
  dst->GroupData(nullptr, "keys=ID;ControlResult=1;Flag=7;Name=\"ok\";Расходы=Сумма*2");
  dst->SetFiltered(false);
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Flag,Name,Расходы"), "1|7|ok|4;2|0||0;3|7|ok|8");
}

struct StatusCase {
  const char* mapping;
  const char* expected;  // statuses of the view after the call
};
// Shows the mapping itself as the parameter in failure output, as these cases have no title.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.mapping; }
class GroupStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GroupStatusTest, MarksWrittenRows) {
  Ptr<TStaticSet> src = Source();
  // The source matches "A" and lacks "C", and its "B" is missing here. One mapping thus shows a
  // matched row, an untouched row and a new row, in that order. The last argument commits the two
  // held rows, so both start at 0.
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{9, "A", 0, 0.0, 0.0, "", 0, 0}, {8, "C", 0, 0.0, 0.0, "", 0, 0}}, true);
  // The view is opened to all record types before the call, so that a row given status 3 is still
  // among the digits, as "30" expects.
  dst->SetUpdateRecordTypes(rtAll);
  dst->GroupData(src.get(), GetParam().mapping);
  EXPECT_EQ(StatusesGroup_tests(*dst), GetParam().expected) << GetParam().mapping;
}

// Without $updatestatus a matched row that is written gets 1 and a new one 2, hence "102". A
// stated status goes to both kinds, so 2 gives "202" and 1 gives "101", while the untouched "C"
// stays 0. With update=false the matched row is not marked even when a status is stated, hence
// "002". keys=* leaves both held rows alone and appends three, hence "00222".
INSTANTIATE_TEST_SUITE_P(
    Corpus, GroupStatusTest,
    ::testing::Values(
        StatusCase{"keys=Code;default=false;Cnt=Count(ID)", "102"},
        StatusCase{"keys=Code;default=false;Cnt=Count(ID);$updatestatus=2", "202"},
        StatusCase{"keys=Code;default=false;Cnt=Count(ID); $UpdateStatus=1;", "101"},
        StatusCase{"keys=Code; insert=false; default=false; Cnt=1; $updatestatus=3;", "30"},
        StatusCase{"keys=Code; insert=false; update=true; default=false; $updatestatus=0; ", "00"},
        StatusCase{"keys=Code; insert=true; update=false; default=false; $updatestatus=2;", "002"},
        StatusCase{"keys=*; insert=true; default=true; ID=NULL; $updatestatus=2", "00222"}));

TEST(GroupData, PumpHookSeesEachWrittenRowAsCurrent) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{9, "A", 0, 0.0, 0.0, "", 0, 0}});
  std::vector<std::string> seen;
  // The field reads in the hook take no buffer and so use the current row. They are right because
  // the written row has been made current, which the first check confirms.
  dst->SetOnPumpRecord([&](TStaticSet& ds, TRecordBuffer buf) {
    EXPECT_EQ(ds.CurrentBuffer(), buf);
    seen.push_back(ds.FieldByName("Code")->AsString() + "=" + ds.FieldByName("Cnt")->AsString());
  });
  dst->GroupData(src.get(), "keys=Code;default=false;Cnt=Count(ID)");
  // The counts are already in the row when the hook runs, and the hook runs in the order of the
  // groups: first the matched "A", then the new "B".
  EXPECT_EQ(seen, (std::vector<std::string>{"A=2", "B=1"}));
  // The appended row is current afterwards.
  EXPECT_EQ(dst->FieldByName("Code")->AsString(), "B");
}

TEST(GroupData, UpdateFalseFiresNoHookForMatchedRows) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{9, "A", 0, 0.0, 0.0, "", 0, 0}});
  int calls = 0;
  dst->SetOnPumpRecord([&](TStaticSet&, TRecordBuffer) { ++calls; });
  dst->GroupData(src.get(), "keys=Code;update=false;default=false;Cnt=Count(ID)");
  // The one call is for the new row "B". The matched "A" is not written and so does not count.
  EXPECT_EQ(calls, 1);
}

TEST(GroupData, CreateHandlerNumbersNewRowsAndCanBeSwappedForTheCall) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {{9, "A", 0, 0.0, 0.0, "", 0, 0}});
  int original = 0;
  dst->SetOnCreateRecord([&](TStaticSet&, TStaticSet*, TRecordBuffer) { ++original; });
  // A caller swaps in its own handler that numbers the rows and chains.
  int counter = 0;
  // Setting a handler returns the one it replaces. Passing nullptr first gets hold of the original
  // before the new handler, which refers to saved, is put in place.
  TCreateRecordHandler saved = dst->SetOnCreateRecord(nullptr);
  dst->SetOnCreateRecord([&](TStaticSet& t, TStaticSet* s, TRecordBuffer buf) {
    EXPECT_EQ(s, src.get());
    EXPECT_EQ(t.CurrentBuffer(), buf);
    // The number goes straight into the buffer of the new row, so the ID appears in the dump
    // although the mapping doesn't set it.
    t.FieldByName("ID")->Sector()->SetBufInteger(buf, ++counter);
    if (saved) saved(t, s, buf);
  });
  // keys=* matches nothing, so the handler runs for three new rows even though a row "A" exists.
  // They get IDs 1 to 3, and the original handler is reached three times through the chain.
  dst->GroupData(src.get(), "keys=*;default=false;Code=Code");
  // The original handler is put back once the call is done, so the numbering stops and further new
  // rows count in original alone.
  dst->SetOnCreateRecord(saved);
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Code"), "9|A;1|A;2|A;3|B");
  EXPECT_EQ(original, 3);
  // Every key is present now: rows are matched, none is created.
  dst->GroupData(src.get(), "keys=Code;default=false;Cnt=Count(ID)");
  EXPECT_EQ(original, 3);
  // No held row has the year 2024 or 2025: the first has 0, and the three created above have null
  // because just Code was mapped. Two rows are created, which takes the count from 3 to 5.
  dst->GroupData(src.get(), "keys=Year;default=false;Year=Year");
  EXPECT_EQ(original, 5);
}

TEST(GroupData, NamesWithUnderscoresDollarsAndCyrillic) {
  // The names have to be read as single names in both the key list and the expressions. One starts
  // with "$", as the $updatestatus switch does, yet is an ordinary field.
  Fields f = {{"__BUF_ID__", TFieldType::ftInteger},
              {"_DeleteRecord_", TFieldType::ftInteger},
              {"$NSI_CaptionContext", TFieldType::ftString},
              {"ИмяПоля", TFieldType::ftString}};
  Ptr<TStaticSet> src = MakeSetgrouptests(f, {{1, 0, "c", "Поле"}, {2, 0, "c", "Поле"}});
  Ptr<TStaticSet> dst = MakeSetgrouptests(f, {{1, 0, "c", "Поле"}, {3, 0, "d", "Другое"}});
  // ID 1 is matched and gets 147, ID 3 is missing from the source and keeps 0, and ID 2 is
  // appended with 147.
  dst->GroupData(src.get(), "keys=__BUF_ID__; default=false; _DeleteRecord_=147;");
  EXPECT_EQ(DumpGroup_tests(*dst, "__BUF_ID__,_DeleteRecord_"), "1|147;3|0;2|147");
  // Both source rows share the two key values and form one group with a count of 2, which goes to
  // row 1. Row 2 was appended without these fields, so its null keys do not match and it keeps
  // 147.
  dst->GroupData(src.get(), "keys=ИмяПоля,$NSI_CaptionContext; insert=false; default=false; _DeleteRecord_=count(ИмяПоля)");
  EXPECT_EQ(DumpGroup_tests(*dst, "__BUF_ID__,_DeleteRecord_"), "1|2;3|0;2|147");
}

TEST(GroupData, Errors) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests(kTargetFields, {});
  // An unknown name is an error as a key and inside an expression, unlike an unknown target, which
  // is left out. A key field cannot be filled by an aggregate either. A switch value that cannot
  // be read raises a different exception type, the one the parser throws.
  EXPECT_THROW(dst->GroupData(src.get(), "keys=Nowhere;"), EDataSetError);
  EXPECT_THROW(dst->GroupData(src.get(), "keys=Code;Cnt=Nowhere"), EDataSetError);
  EXPECT_THROW(dst->GroupData(src.get(), "keys=Code;insert=maybe"), EIllegalArgumentException);
  EXPECT_THROW(dst->GroupData(src.get(), "keys=Code;Code=Sum(ID)"), EDataSetError);
  // The set has a field but is not opened, so the call has to fail for that reason.
  Ptr<TStaticSet> closed = Make<TStaticSet>();
  closed->AddFieldDef("ID", TFieldType::ftInteger);
  EXPECT_THROW(closed->GroupData(src.get(), "keys=*"), EDataSetError);
  // The failed calls must not leave a partly written row behind.
  EXPECT_EQ(dst->VisibleCount(), 0);
}

// ---------------------------------------------------------------------------
// Pumping.

TEST(PumpData, AppendsEveryRowByNameWithTheStatus) {
  Ptr<TStaticSet> src = Source();
  // The fields stand in a different order than in the source, so a copy by position would mix up
  // Name and ID. Other has no counterpart and stays null, and source fields missing here are
  // dropped.
  Ptr<TStaticSet> dst = MakeSetgrouptests({{"Name", TFieldType::ftString}, {"ID", TFieldType::ftInteger}, {"Other", TFieldType::ftString}},
                                {}, true);
  int hooks = 0;
  dst->SetOnPumpRecord([&](TStaticSet& ds, TRecordBuffer buf) {
    EXPECT_EQ(ds.CurrentBuffer(), buf);
    ++hooks;
  });
  dst->PumpData(*src, usUnmodified);
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Name,Other"), "1|x|~;2|y|~;3|~|~");
  EXPECT_EQ(StatusesGroup_tests(*dst), "000");
  // Rows pumped as unmodified count as already stored, so cached updates see nothing to send.
  EXPECT_FALSE(dst->UpdatesPending());
  EXPECT_EQ(hooks, 3);
  // Pumping does no matching: the same three rows are appended again behind the first three, this
  // time marked as inserted.
  dst->PumpData(*src, usInserted);
  EXPECT_EQ(StatusesGroup_tests(*dst), "000222");
}

TEST(PumpMappedData, CopiesMappedFields) {
  Ptr<TStaticSet> src = Source();
  Ptr<TStaticSet> dst = MakeSetgrouptests({{"Name", TFieldType::ftString}, {"ID", TFieldType::ftInteger}, {"Cnt", TFieldType::ftInteger}},
                                {}, true);
  // The part "*=-" turns off copying by equal names, so ID and Name stay null and Cnt alone is
  // filled.
  dst->PumpMappedData(*src, "Cnt=ID;*=-", -1, usInserted);
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Name,Cnt"), "~|~|1;~|~|2;~|~|3");
  EXPECT_EQ(StatusesGroup_tests(*dst), "222");
  // The rows go but the fields remain, so the next dump shows just the rows of the second call.
  dst->EmptyDataSet();
  // Without "*=-" the fields of the same name are copied as well, beside the mapped Cnt.
  dst->PumpMappedData(*src, "Cnt=ID", -1, usInserted);
  EXPECT_EQ(DumpGroup_tests(*dst, "ID,Name,Cnt"), "1|x|1;2|y|2;3|~|3");
}

// ---------------------------------------------------------------------------
// Parsing.

TEST(GroupMapping, Parse) {
  // The text packs in the loose forms callers use: a leading space, a trailing comma in the key
  // list and a doubled semicolon. None of them may yield an empty key or item. The semicolon
  // inside the quotes must not end its item, and the quotes stay in the expression.
  TGroupMapping m = ParseGroupMapping(
      " keys=ID,DocStateRef,REG_DATE,; insert=false;update=true;default=true;$UpdateStatus=1;;ИДКопии=\"a;b\";x=sum(y)");
  EXPECT_TRUE(m.KeysGiven);
  EXPECT_EQ(m.Keys, (std::vector<std::string>{"ID", "DocStateRef", "REG_DATE"}));
  EXPECT_FALSE(m.Insert);
  EXPECT_TRUE(m.Update);
  EXPECT_TRUE(m.Default);
  EXPECT_TRUE(m.HasUpdateStatus);
  EXPECT_EQ(m.UpdateStatus, 1);
  // Asserted because the checks below index the list. The count of 2 also shows that keys and
  // switches are not stored as items.
  ASSERT_EQ(m.Items.size(), 2u);
  EXPECT_EQ(m.Items[0].Target, "ИДКопии");
  EXPECT_EQ(m.Items[0].Expression, "\"a;b\"");
  EXPECT_EQ(m.Items[1].Aggregate, TGroupAggregate::Sum);
  EXPECT_EQ(m.Items[1].Expression, "y");

  // An empty mapping is valid: no keys are given, and insert, update and default are on.
  TGroupMapping d = ParseGroupMapping("");
  EXPECT_FALSE(d.KeysGiven);
  EXPECT_TRUE(d.Insert && d.Update && d.Default);

  EXPECT_TRUE(ParseGroupMapping("keys=*").OneForOne);
  // An empty key list is accepted and stays empty, which GroupData takes as one group over all
  // rows.
  EXPECT_TRUE(ParseGroupMapping("keys=; a=max(b)").Keys.empty());
  EXPECT_EQ(ParseGroupMapping("$updatestatus=3").UpdateStatus, 3);
  // Just the outer parentheses of the aggregate are removed; the inner pairs and the quoted comma
  // stay as written.
  EXPECT_EQ(ParseGroupMapping("a=Sum((b=\"\")?(\"\"):(b + \",\"))").Items[0].Expression, "(b=\"\")?(\"\"):(b + \",\")");
  // An aggregate is recognised when its call makes up the whole expression. With "+1" behind it
  // the item counts as an ordinary expression.
  EXPECT_EQ(ParseGroupMapping("a=sum(b)+1").Items[0].Aggregate, TGroupAggregate::None);
  // Commas inside parentheses belong to the call, so this is one item. In the next line the comma
  // stands outside them with a new "name=" after it, and so it separates two items.
  EXPECT_EQ(ParseGroupMapping("a=Switch((x=1),2,3)").Items.size(), 1u);
  EXPECT_EQ(ParseGroupMapping("a=b,c=Count(d)").Items.size(), 2u);

  // These cover a switch value that cannot be read, a part without "=", an open quote, an open
  // parenthesis, a status that is no number, one out of range, a missing target and a missing
  // expression.
  for (const char* bad : {"insert=maybe", "keys=ID;novalue", "a=\"open", "a=(b", "$updatestatus=x",
                          "$updatestatus=9", "=b", "a="})
    EXPECT_THROW(ParseGroupMapping(bad), EIllegalArgumentException) << bad;
}

}  // namespace
}  // namespace vt
