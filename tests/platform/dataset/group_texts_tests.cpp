// The mapping strings and filter texts of the amendment, summary-form and
// balancing code, exactly as those callers compose them, each over a small
// fixture shaped like the caller's data, with the rows the caller relies
// on; then the hostile texts a mapping or filter may carry.

#include <gtest/gtest.h>

#include <functional>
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

using MtRows = std::vector<std::vector<Variant>>;
// Stands for an empty cell in the fixture rows. MtDump prints such a value as "~", so the expected
// strings tell a null from a zero.
const Variant MtN = Variant::Null();

// A dataset from "Name:t,..." (t: i integer, s text, f float), its rows
// committed (read, not modified).
Ptr<TStaticSet> MtMakeSet(const std::string& spec, const MtRows& rows) {
  // Each call builds a new dataset, so a test may change its rows without touching another test's
  // data. Field definitions come first, then Open, then the rows; the cells of a row follow the
  // order of the fields in the spec.
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  for (const std::string& item : Split(spec, ',', true, true)) {
    // The item is cut at its last colon: the letter after it picks the field type and the text
    // before it is the name. "S:f" gives the name "S" and the kind 'f'.
    const std::size_t colon = item.rfind(':');
    const std::string name = item.substr(0, colon);
    switch (item[colon + 1]) {
      case 'i': ds->AddFieldDef(name, TFieldType::ftInteger); break;
      case 's': ds->AddFieldDef(name, TFieldType::ftString, 255); break;
      case 'f': ds->AddFieldDef(name, TFieldType::ftFloat); break;
      // ADD_FAILURE marks the test as failed but does not stop it, so the loop goes on and the
      // dataset simply lacks this field.
      default: ADD_FAILURE() << "field kind " << item;
    }
  }
  ds->Open();
  // Caching goes on before the rows are appended, and CommitUpdates settles them after the last
  // one. The fixture rows therefore start with status 0, and any other digit printed by MtStatuses
  // comes from the steps of the case.
  ds->SetCachedUpdates(true);
  for (const auto& r : rows) ds->AppendRecord(r);
  ds->CommitUpdates();
  return ds;
}

// Rows of the view: values joined by "|", rows by ";"; null "~".
std::string MtDump(TStaticSet& ds, const std::string& fieldList) {
  std::vector<std::string> names = Split(fieldList, ',', true, true);
  std::string out;
  // Only visible rows are walked, in the order of the view, so a filter or an index still set on
  // the dataset shapes the text. A view without rows gives an empty string.
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    TRecordBuffer b = ds.VisibleBuffer(i);
    if (i) out += ";";
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k) out += "|";
      // The value is taken from the buffer of row i, not from a current record, so the loop itself
      // makes no cursor moves. Whole floats come out without a fraction: 15.0 prints as "15" and
      // 0.5 as "0.5", and the expected strings are written that way.
      Variant v = ds.FieldByName(names[k])->GetBufValue(b);
      out += v.IsClear() ? std::string("~") : v.AsString();
    }
  }
  return out;
}

// Update statuses of every row (deleted ones included), in view order.
std::string MtStatuses(TStaticSet& ds) {
  // The dataset's own choice of record types is kept here and put back before returning. Without
  // that, a dump made after this call could also show the deleted rows.
  const int types = ds.UpdateRecordTypes();
  ds.SetUpdateRecordTypes(rtAll);
  std::string out;
  // The statuses are joined without a separator, one number per row: "02" means a first row with
  // status 0 and a second row with status 2.
  for (int i = 0; i < ds.VisibleCount(); ++i) out += std::to_string(ds.UpdateStatusOf(ds.VisibleBuffer(i)));
  ds.SetUpdateRecordTypes(types);
  return out;
}

// One step of a caller, on the datasets it holds (by index).
struct MtStep {
  // Group, PumpMapped and Pump may read the dataset at `from`; the other kinds work on the dataset
  // at `into` alone. A new kind also needs a branch in MtRun, whose switch has no default and
  // would pass over it silently.
  enum Kind { Group, PumpMapped, Pump, Filter, Unfilter, Index, Empty };
  Kind kind;
  int from;  // source dataset; -1: a grouping without one
  int into;  // the dataset worked on
  // Its meaning follows the kind: a mapping for Group, a field list for PumpMapped, a condition
  // for Filter, field names for Index. The remaining kinds do not read it.
  std::string text;
  // Read for PumpMapped only. Pump passes usUnmodified by itself, and the other kinds have no use
  // for it.
  int status = usUnmodified;
};

// These short builders keep the case tables readable. Their dataset arguments are positions in
// MtCase::sets, source first and target second, so MtG(1, 0, ...) groups dataset 1 into dataset 0.
MtStep MtG(int from, int into, std::string mapping) { return {MtStep::Group, from, into, std::move(mapping)}; }
MtStep MtPM(int from, int into, std::string list, int status = usUnmodified) {
  return {MtStep::PumpMapped, from, into, std::move(list), status};
}
MtStep MtP(int from, int into) { return {MtStep::Pump, from, into, ""}; }
// The steps without a source fill `from` with -1, which MtRun does not look at for these kinds.
// Only for Group does -1 carry a meaning there.
MtStep MtF(int set, std::string filter) { return {MtStep::Filter, -1, set, std::move(filter)}; }
MtStep MtU(int set) { return {MtStep::Unfilter, -1, set, ""}; }
MtStep MtI(int set, std::string index) { return {MtStep::Index, -1, set, std::move(index)}; }
MtStep MtE(int set) { return {MtStep::Empty, -1, set, ""}; }

// One scenario: the datasets to build, the steps to run on them in order, and the rows that must
// be left. The indexes in `steps` and `shown` are not range-checked, so they have to fit the
// number of entries in `sets`.
struct MtCase {
  const char* title;
  // Each pair holds a field spec for MtMakeSet and the rows to load. An empty row list gives an
  // open dataset with fields and no rows, as the cases use for copies and for targets filled from
  // nothing.
  std::vector<std::pair<std::string, MtRows>> sets;  // dataset 0, 1, ...
  std::vector<MtStep> steps;
  int shown;           // the dataset whose rows are compared
  const char* fields;  // and its fields
  // Written in the format of MtDump, so both the order of the rows and the order of `fields`
  // matter.
  const char* expected;
  const char* statuses = nullptr;  // its update statuses, when the caller relies on them
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
// It has to stay in the namespace of MtCase; otherwise the output falls back to a raw byte dump of
// the struct.
void PrintTo(const MtCase& c, std::ostream* os) { *os << c.title; }
class MappingTextTest : public ::testing::TestWithParam<MtCase> {};

void MtRun(std::vector<Ptr<TStaticSet>>& sets, const MtStep& s) {
  TStaticSet& ds = *sets[s.into];
  switch (s.kind) {
    // A negative index becomes a null source. The mapping then has no rows to read and sets its
    // constants on the rows of the target that are in view, which is why such steps usually follow
    // a Filter.
    case MtStep::Group: ds.GroupData(s.from < 0 ? nullptr : sets[s.from].get(), s.text); break;
    case MtStep::PumpMapped: ds.PumpMappedData(*sets[s.from], s.text, -1, s.status); break;
    case MtStep::Pump: ds.PumpData(*sets[s.from], usUnmodified); break;
    case MtStep::Filter:
      // The text is set before filtering is switched on. The filter then stays in force for the
      // later steps, groupings included, until another Filter replaces it or an Unfilter removes
      // it.
      ds.SetFilter(s.text);
      ds.SetFiltered(true);
      break;
    case MtStep::Unfilter:
      // Filtering goes off before the text is cleared, so the step ends with the whole dataset in
      // view, ready for a dump or for the next grouping.
      ds.SetFiltered(false);
      ds.SetFilter("");
      break;
    case MtStep::Index: ds.SetIndexFieldNames(s.text); break;
    case MtStep::Empty:
      // Closing and reopening drops the rows but keeps the field definitions. A case that first
      // pumps the rows into a copy can thus rebuild the same dataset from that copy.
      ds.Close();
      ds.Open();
      break;
  }
}

TEST_P(MappingTextTest, GivesTheRowsTheCallerReliesOn) {
  const MtCase& c = GetParam();
  std::vector<Ptr<TStaticSet>> sets;
  // The datasets are built anew for each parameter, since the steps change them in place. They are
  // pushed in the order of `sets`, which gives them the indexes the steps use.
  for (const auto& [spec, rows] : c.sets) sets.push_back(MtMakeSet(spec, rows));
  for (const MtStep& s : c.steps) MtRun(sets, s);
  // The dataset is compared as the last step left it. A case that ends with a filter still on
  // compares only the rows that pass it; a case that needs them all ends with an Unfilter.
  TStaticSet& shown = *sets[c.shown];
  EXPECT_EQ(MtDump(shown, c.fields), c.expected) << c.title;
  // A null `statuses` means the caller does not rely on them and the check is skipped. MtStatuses
  // returns a std::string, so the comparison is by text and not by pointer.
  if (c.statuses) EXPECT_EQ(MtStatuses(shown), c.statuses) << c.title;
}

// An amendment layer: keys A, B, data S, versions; the amendment copy has
// the layer's fields.
const char* kMtLayer = "A:s,B:s,S:f,LayerVersion:i,LayerRef:i,UpdateStatus:i,UpdateGroupIndex:i,ID:i";
// Two rows that differ in A and share the version 1 and the reference 5. Their UpdateStatus is 0
// and their IDs start at 100, so a changed status or an ID from 900 up shows at once which rows an
// operation has reached.
const MtRows kMtBase = {{"a", "1", 10.0, 1, 5, 0, MtN, 100}, {"b", "1", 20.0, 1, 5, 0, MtN, 101}};
// The first row meets the base row "a" on A, B, LayerVersion and LayerRef, and the second, "c",
// has no counterpart. One mapping thus exercises both the matched and the unmatched path.
const MtRows kMtCopy = {{"a", "1", 15.0, 1, 5, MtN, MtN, 900}, {"c", "1", 7.0, 1, 5, MtN, MtN, 901}};
// Leaves out B, LayerVersion and LayerRef, which are the same in all the rows of both fixtures and
// would only lengthen the expected strings.
const char* kMtLayerShown = "A,S,UpdateStatus,UpdateGroupIndex,ID";

// A basis of the balancing table with its change columns.
const char* kMtBasis =
    "K:s,Сумма:f,СуммаUpdBefore:f,СуммаEndBefore:f,СуммаUpd:f,СуммаEnd:f,СуммаUpdAfter:f,СуммаEndAfter:f,"
    "СуммаDist:f,СуммаNotDist:f";

// The splitting layer of layer balancing and its source row.
const char* kMtSplit =
    "ID:i,КодБК:s,Сумма:f,Поле_Статус:i,Статус_в_группе:i,Группа:i,Поле_Видимость:i,Поле_Состояние:i";
// Lists Статус_в_группе before Группа, as the spec does. In an expected row such as
// "50|101|100|~|1|4|1|1" the fifth value is therefore the place in the group and the sixth is the
// group number.
const char* kMtSplitShown = "ID,КодБК,Сумма,Поле_Статус,Статус_в_группе,Группа,Поле_Видимость,Поле_Состояние";

// insert=false skips source rows without a match, and update=false leaves matched target rows
// alone: "a" stays 10 and only "c" arrives. A plain item replaces the target's value, while Sum
// adds to it: 100 + 5 - 2 gives 103. A field that is mapped but is not a key takes the first
// source row of its group, so A2 becomes "h2" while the sum is 1 + 5 + 2 = 8. Without keys each
// source row is appended, and with default=false and no items it stays "~|~".
INSTANTIATE_TEST_SUITE_P(
    Amendments, MappingTextTest,
    ::testing::Values(
        // Amendment rows laid onto a layer by kind.
        MtCase{"modified, base rows present: matched rows take the copy, none added",
               {{kMtLayer, kMtBase}, {kMtLayer, kMtCopy}},
               {MtG(1, 0,
                  "default=false;insert=false;keys=A,B,LayerVersion,LayerRef;A=A;B=B;S=S;LayerVersion=LayerVersion;"
                  "LayerRef=LayerRef;;UpdateStatus=1;UpdateGroupIndex=17;ID=ID")},
               0, kMtLayerShown, "a|15|1|17|900;b|20|0|~|101"},
        MtCase{"modified, no source data: unmatched copies are inserted",
               {{kMtLayer, kMtBase}, {kMtLayer, kMtCopy}},
               {MtG(1, 0,
                  "default=false;insert=true;keys=A,B,LayerVersion,LayerRef;A=A;B=B;S=S;LayerVersion=LayerVersion;"
                  "LayerRef=LayerRef;;UpdateStatus=1;UpdateGroupIndex=17;ID=ID")},
               0, kMtLayerShown, "a|15|1|17|900;b|20|0|~|101;c|7|1|17|901"},
        MtCase{"inserted: present rows untouched, absent ones added",
               {{kMtLayer, kMtBase}, {kMtLayer, kMtCopy}},
               {MtG(1, 0,
                  "default=false;update=false;keys=A,B,LayerVersion,LayerRef;A=A;B=B;S=S;LayerVersion=LayerVersion;"
                  "LayerRef=LayerRef;;UpdateStatus=2;UpdateGroupIndex=17;ID=ID")},
               0, kMtLayerShown, "a|10|0|~|100;b|20|0|~|101;c|7|2|17|901"},
        MtCase{"deleted: matched rows get only the three items",
               {{kMtLayer, kMtBase}, {kMtLayer, kMtCopy}},
               {MtG(1, 0,
                  "insert=false;default=false;keys=A,B,LayerVersion,LayerRef;UpdateStatus=3;UpdateGroupIndex=17;ID=ID")},
               0, kMtLayerShown, "a|10|3|17|900;b|20|0|~|101"},
        // Operation content: the operation's own fields onto its content rows.
        MtCase{"content: operation fields by the operation key, nothing added",
               {{"UpdateGroupIndex:i,Modif_ИДЗаявки:i,Операция:s,Заявка:s", {{17, 5, MtN, MtN}, {18, 5, MtN, MtN}}},
                {"UpdateGroupIndex:i,Наименование:s", {{17, "оп17"}, {19, "оп19"}}},
                {"Modif_ИДЗаявки:i,Номер:s", {{5, "З-5"}}}},
               {MtG(1, 0, "keys=UpdateGroupIndex; insert=false; default=false; Операция=Наименование"),
                MtG(2, 0, "keys=Modif_ИДЗаявки; insert=false; default=false; Заявка=Номер")},
               0, "UpdateGroupIndex,Операция,Заявка", "17|оп17|З-5;18|~|З-5"},
        // Relative changes: sums of the content per key onto the layer.
        MtCase{"relative change: the content's sum adds to the layer's value",
               {{"A:s,B:s,S:f", {{"a", "b", 100.0}, {"a", "c", 1.0}}},
                {"A:s,B:s,T:f", {{"a", "b", 5.0}, {"a", "b", -2.0}, {"x", "y", 3.0}}}},
               {MtG(1, 0, "default=false;keys=A,B;A=A;B=B;S=sum(T)")},
               0, "A,B,S", "a|b|103;a|c|1;x|y|3"},
        MtCase{"note: matched rows take the content's texts, none added",
               {{"A:s,B:s,Прим:s,Прим2:s", {{"a", "b", "old", MtN}, {"a", "c", "keep", MtN}}},
                {"A:s,B:s,Текст:s,Текст2:s", {{"a", "b", "new", "n2"}, {"z", "z", "x", "y"}}}},
               {MtG(1, 0, "insert=false;default=false;keys=A,B;A=A;B=B;Прим=Текст,Прим2=Текст2")},
               0, "A,B,Прим,Прим2", "a|b|new|n2;a|c|keep|~"},
        MtCase{"indexing: the percent field from the content, empty items around",
               {{"A:s,S:f,S_S:f", {{"a", 100.0, MtN}, {"b", 50.0, MtN}}}, {"A:s,S:f", {{"a", 10.0}, {"q", 1.0}}}},
               {MtG(1, 0, "insert=false;default=false;keys=A;S_S=S;;A=A;;")},
               0, "A,S,S_S", "a|100|10;b|50|~"},
        MtCase{"map layer: rows of the given layer by ID",
               {{"ID:i,Name:s", {{1, "a"}}}, {"ID:i,Name:s", {{1, "A"}, {2, "b"}}}},
               {MtG(1, 0, "keys=ID")},
               0, "ID,Name", "1|A;2|b"},
        // Amendments table: the operations' sums into their column blocks.
        MtCase{"amendments table: a hidden key item is carried, not matched",
               {{"A1:s,A2:s,C1_opd_57:f", {{"x", "h", 1.0}}},
                {"B1:s,B2:s,D1:f", {{"x", "h2", 5.0}, {"x", "h3", 2.0}, {"y", "h", 4.0}}}},
               {MtG(1, 0, "insert=true;default=false;keys=A1;A1=B1;A2=B2;C1_opd_57=Sum(D1)")},
               0, "A1,A2,C1_opd_57", "x|h2|8;y|h|4"},
        MtCase{"amendments table: next version and next version with amendments",
               {{"K:s,_Сумма:f,_Сумма1:f,_Сумма2:f,_СуммаПопр:f,_Сумма1Попр:f,_Сумма2Попр:f",
                 {{"a", MtN, MtN, MtN, MtN, MtN, MtN}}},
                {"K:s,Сумма:f,Сумма1:f,Сумма2:f", {{"a", 1.0, 2.0, 3.0}, {"a", 1.0, 1.0, 1.0}, {"b", 5.0, 6.0, 7.0}}}},
               {MtG(1, 0, "insert=true;default=false;keys=K;K=K;_Сумма=Sum(Сумма);_Сумма1=Sum(Сумма1);_Сумма2=Sum(Сумма2)"),
                MtG(1, 0,
                  "insert=true;default=false;keys=K;K=K;_СуммаПопр=Sum(Сумма);_Сумма1Попр=Sum(Сумма1);"
                  "_Сумма2Попр=Sum(Сумма2)")},
               0, "K,_Сумма,_Сумма1,_Сумма2,_СуммаПопр,_Сумма2Попр", "a|2|3|4|2|4;b|5|6|7|5|7"},
        MtCase{"amendments table: no next-version keys, rows are appended as they come",
               {{"K:s,_Сумма:f", {{"a", 1.0}}}, {"K:s,Сумма:f", {{"a", 2.0}}}},
               {MtG(1, 0, "insert=true;default=false;")},
               0, "K,_Сумма", "a|1;~|~"},
        MtCase{"amendments table: the working set of an indexing operation",
               {{"КодБК:s,Год:i,Сумма:f,Прим:s", {{"101", 2025, 5.0, "p"}, {"102", 2025, 7.0, "q"}}},
                {"КодБК:s,Год:i,Сумма:f,Прим:s", {}},
                {"КодБК:s,Год:i,Сумма:f,_op_sumСумма_1:f",
                 {{"101", 2025, 100.0, 3.0}, {"101", 2025, 50.0, 4.0}, {"103", 2025, 1.0, 1.0}}}},
               {MtPM(0, 1, "КодБК=КодБК,Год=Год,*=-"),
                MtG(2, 1, "default=false;Insert=false;keys=КодБК,Год;КодБК=КодБК;Год=Год;Сумма=Sum(_op_sumСумма_1)")},
               1, "КодБК,Год,Сумма,Прим", "101|2025|7|~;102|2025|~|~"}));

// Quoted text in an item is a constant and may fill a key, as 'A' does for Ист; the two rows of
// "101" then meet in one group, 10 + 5 = 15. In contrast, keys=* appends each source row as it
// comes. In the re-pointing case the filter LeftID=7 picks two rows, and both become 42 although
// the first change already takes a row out of the filter. The Unfilter at the end brings them back
// into view beside the untouched row.
INSTANTIATE_TEST_SUITE_P(
    SummaryForms, MappingTextTest,
    ::testing::Values(
        MtCase{"source of a summary form: formatted keys, a designation constant and a sum",
               {{"КодБК:s,Год:i,Ист:s,Сумма:f", {}},
                {"КодБК:s,Год:i,СуммаИсх:f", {{"101", 2025, 10.0}, {"101", 2025, 5.0}, {"102", 2025, 1.0}}}},
               {MtG(1, 0, ";keys=КодБК,Год,Ист;КодБК=КодБК;Год=Год;Ист='A';Сумма=sum(СуммаИсх)")},
               0, "КодБК,Год,Ист,Сумма", "101|2025|A|15;102|2025|A|1"},
        MtCase{"formatted star keys: every row as it comes",
               {{"КодБК:s,Сумма:f", {}}, {"КодБК:s,Сумма:f", {{"101", 1.0}, {"101", 2.0}}}},
               {MtG(1, 0, ";keys=*")},
               0, "КодБК,Сумма", "101|1;101|2"},
        MtCase{"record links of the calculation rows re-pointed to the new summary row",
               {{"LeftID:i,LeftVersion:i,RightID:i", {{7, 1, 100}, {8, 1, 101}, {7, 1, 102}}}},
               {MtF(0, "LeftID=7"), MtG(-1, 0, "LeftID=42; LeftVersion=3;"), MtU(0)},
               0, "LeftID,LeftVersion,RightID", "42|3|100;8|1|101;42|3|102"},
        MtCase{"link dataset moved to the summary layer",
               {{"LeftLayer:i,RightID:i", {{5, 1}, {6, 2}}}},
               {MtF(0, "LeftLayer=5"), MtG(-1, 0, "LeftLayer=9"), MtU(0)},
               0, "LeftLayer,RightID", "9|1;6|2"},
        MtCase{"balancing of summary forms: distributed sums, no rows added",
               {{"КодБК:s,Сумма:f,СуммаDist:f,Сумма1:f,Сумма1Dist:f", {{"101", MtN, MtN, MtN, MtN}, {"109", 1.0, MtN, 1.0, MtN}}},
                {"КодБК:s,Сумма:f,Сумма1:f", {{"101", 30.0, 3.0}, {"102", 5.0, 5.0}}}},
               {MtG(1, 0, "insert=false;default=false;keys=КодБК;СуммаDist=Сумма;Сумма1Dist=Сумма1")},
               0, "КодБК,СуммаDist,Сумма1Dist", "101|30|3;109|~|~"}));

// A grouping looks for key matches only among the rows its target's filter leaves in view. In the
// splitting case the filter for status 3 shows nothing, so source row 50 is inserted; the filter
// for status 1 then hides that new row, so the same ID is inserted a second time instead of being
// updated. Without those filter steps the two rows would fall together. The last index and filter
// show status 1 before status 3 and hide the children, whose Поле_Видимость is 0. Null group
// numbers sort ahead of 6.
INSTANTIATE_TEST_SUITE_P(
    LayerBalancing, MappingTextTest,
    ::testing::Values(
        MtCase{"first preparation marks every row a visible-less child",
               {{kMtSplit, {{1, "101", 10.0, MtN, MtN, MtN, MtN, MtN}, {2, "102", 20.0, 1, 1, 1, 1, 1}}}},
               {MtG(-1, 0, "Поле_Статус= 0;Статус_в_группе= 2;Поле_Видимость= 0;Поле_Состояние= -1")},
               0, kMtSplitShown, "1|101|10|0|2|~|0|-1;2|102|20|0|2|1|0|-1"},
        MtCase{"splitting one source row: children, remainder and header of its group",
               {{kMtSplit,
                 {{1, "101", 10.0, 0, 2, MtN, 0, -1}, {2, "102", 20.0, 0, 2, MtN, 0, -1}, {3, "101", 5.0, 0, 2, MtN, 0, -1}}},
                {"ID:i,КодБК:s,Сумма:f", {{50, "101", 100.0}}}},
               {MtF(0, "(КодБК=101)"),
                MtG(-1, 0, "Группа= 4;Статус_в_группе= 2;Поле_Видимость= 0;Поле_Состояние= -1"),
                MtF(0, "(Группа=4)and(Статус_в_группе=3)"),
                MtG(1, 0,
                  "keys = ID;Сумма=Сумма;КодБК=КодБК;Группа= 4;Статус_в_группе= 3;Поле_Видимость= 1;Поле_Состояние= -1"),
                MtF(0, "(Группа=4)and(Статус_в_группе=1)"),
                MtG(1, 0,
                  "keys = ID;Сумма=Сумма;КодБК=КодБК;Группа= 4;Статус_в_группе= 1;Поле_Видимость= 1;Поле_Состояние= 1"),
                MtI(0, "Группа;Статус_в_группе"), MtF(0, "Поле_Видимость='1'")},
               0, kMtSplitShown, "50|101|100|~|1|4|1|1;50|101|100|~|3|4|1|-1"},
        MtCase{"splitting: a classification value compared with ''",
               {{kMtSplit, {{1, "101", 10.0, 0, 2, MtN, 0, -1}, {2, "", 20.0, 0, 2, MtN, 0, -1}, {3, MtN, 5.0, 0, 2, MtN, 0, -1}}}},
               {MtF(0, "(КодБК='')"), MtG(-1, 0, "Группа= 6;Статус_в_группе= 2;Поле_Видимость= 0;Поле_Состояние= -1"), MtU(0),
                MtI(0, "Группа;Статус_в_группе;Поле_Статус")},
               0, "ID,Группа", "1|~;3|~;2|6"}));

// Null amounts add nothing: 100 + 1 + 2 + 3 gives 106 for "a", and "b" stays 50; less the
// distributed 40, "a" keeps 66. Sum(1) counts source rows on top of the stored count, so 1 becomes
// 3 after two rows. Successive groupings pile up in one row: Лимит is 10 + 1, then + 100 = 111.
// Rows with a null ID share one key, so 15 and 1 merge into 16. $updatestatus=2 marks the inserted
// row, and the untouched one keeps 0, hence "02".
INSTANTIATE_TEST_SUITE_P(
    BalancingTable, MappingTextTest,
    ::testing::Values(
        MtCase{"basis regrouped by its keys after reopening",
               {{"K:s,Сумма:f,Прим:s", {{"a", 10.0, "n1"}, {"a", 5.0, "n2"}, {"b", 1.0, "n3"}}}, {"K:s,Сумма:f,Прим:s", {}}},
               {MtP(0, 1), MtE(0), MtG(1, 0, "insert=true;keys=K;K=K;Сумма=Sum(Сумма)")},
               0, "K,Сумма,Прим", "a|15|n1;b|1|n3"},
        MtCase{"requests before: a hidden key set to its constant, rows counted",
               {{"K:s,H:i,S:f,SUpdBefore:f,Count:i", {{"a", 0, 100.0, MtN, 1}}},
                {"K:s,H:i,S:f", {{"a", 7, 5.0}, {"a", 8, 2.0}, {"c", 1, 4.0}}}},
               {MtG(1, 0, "default=false;insert=true;keys=K;K=K;H=0;SUpdBefore=Sum(S);Count=Sum(1)")},
               0, "K,H,S,SUpdBefore,Count", "a|0|100|7|3;c|0|~|4|1"},
        MtCase{"computed sums recalculated from a copy, without a lower basis",
               {{kMtBasis, {{"a", 100.0, 1.0, MtN, 2.0, MtN, 3.0, MtN, MtN, MtN}, {"b", 50.0, MtN, MtN, MtN, MtN, MtN, MtN, MtN, MtN}}},
                {kMtBasis, {}}},
               {MtP(0, 1),
                MtG(1, 0,
                  "insert=false;default=false;keys=K;K=K;СуммаEndBefore=Sum(Сумма+СуммаUpdBefore);"
                  "СуммаEnd=Sum(Сумма+СуммаUpdBefore+СуммаUpd);"
                  "СуммаEndAfter=Sum(Сумма+СуммаUpdBefore+СуммаUpd+СуммаUpdAfter)")},
               0, "K,СуммаEndBefore,СуммаEnd,СуммаEndAfter", "a|101|103|106;b|50|50|50"},
        MtCase{"computed sums recalculated from a copy, with a lower basis",
               {{kMtBasis, {{"a", 100.0, 1.0, MtN, 2.0, MtN, 3.0, MtN, 40.0, MtN}, {"b", 50.0, MtN, MtN, MtN, MtN, MtN, MtN, MtN, MtN}}},
                {kMtBasis, {}}},
               {MtP(0, 1),
                MtG(1, 0,
                  "insert=false;default=false;keys=K;K=K;СуммаEndBefore=Sum(Сумма+СуммаUpdBefore);"
                  "СуммаEnd=Sum(Сумма+СуммаUpdBefore+СуммаUpd);"
                  "СуммаEndAfter=Sum(Сумма+СуммаUpdBefore+СуммаUpd+СуммаUpdAfter);"
                  "СуммаNotDist=Sum(Сумма+СуммаUpdBefore+СуммаUpd+СуммаUpdAfter-СуммаDist)")},
               0, "K,СуммаEndAfter,СуммаNotDist", "a|106|66;b|50|50"},
        MtCase{"operation data and the lower basis grouped into the basis",
               {{"A:s,B:s,Сумма:f,СуммаUpd:f,Count:i,ID:i,UpdateGroupIndex:i,СуммаDist:f,CntRecFromNextBasis:i",
                 {{"a", "1", 100.0, MtN, 1, 10, MtN, MtN, MtN}, {"b", "1", 50.0, MtN, 1, 11, MtN, MtN, MtN}}},
                {"X:s,Y:s,Сумма:f,ID:i,UpdateGroupIndex:i", {{"a", "1", 5.0, 900, 17}, {"c", "1", 4.0, 902, 17}}},
                {"A:s,B:s,СуммаEndAfter:f,Count:i,CntRecFromNextBasis:i",
                 {{"a", "1", 30.0, 2, 1}, {"b", "1", 20.0, 1, 1}, {"a", "1", 5.0, 1, MtN}}}},
               {MtG(1, 0,
                  "default=false;keys=A,B;A=X;B=Y;СуммаUpd=Sum(Сумма);Count=Sum(1);ID=ID;LayerVersion=LayerVersion;"
                  "LayerRef=LayerRef;UpdateGroupIndex=UpdateGroupIndex"),
                MtF(2, "(Count > CntRecFromNextBasis)"),
                MtG(2, 0,
                  "default=false;keys=A,B;A=A;B=B;СуммаDist=Sum(СуммаEndAfter);Count=Sum(Count);"
                  "CntRecFromNextBasis=Sum(Count)")},
               0, "A,B,Сумма,СуммаUpd,Count,ID,UpdateGroupIndex,СуммаDist,CntRecFromNextBasis",
               "a|1|100|5|4|900|17|30|2;b|1|50|~|1|11|~|~|~;c|1|~|4|1|902|17|~|~"},
        MtCase{"one edited operation-data row merged with its status",
               {{"K:s,СуммаUpd:f,Count:i", {{"a", 1.0, 2}}},
                {"ID:i,K:s,Сумма:f", {{900, "a", 5.0}, {901, "b", 7.0}}}},
               {MtF(1, "id=901"),
                MtG(1, 0, "default=false;keys=K;K=K;СуммаUpd=Sum(Сумма);Count=Sum(1);$updatestatus=2")},
               0, "K,СуммаUpd,Count", "a|1|2;b|7|1", "02"},
        MtCase{"equalizing by detail: the detail's parameters onto the basis",
               {{"A:s,Прим:s", {{"a", MtN}, {"b", MtN}}}, {"X:s,Прим:s", {{"a", "p"}, {"z", "q"}}}},
               {MtG(1, 0, "insert=false;default=false;keys=A;A=X;Прим=Прим")},
               0, "A,Прим", "a|p;b|~"},
        MtCase{"indexing: base before the operation, then the earlier operations",
               {{"A:s,B:s,Сумма:f,Сумма1:f,Сумма2:f", {{"a", "1", MtN, MtN, MtN}, {"b", "1", MtN, MtN, MtN}}},
                {"X:s,Y:s,СуммаEndBefore:f,Сумма1EndBefore:f,Сумма2EndBefore:f",
                 {{"a", "1", 100.0, 110.0, 120.0}, {"q", "1", 1.0, 1.0, 1.0}}},
                {"A:s,B:s,Сумма:f,Сумма1:f,Сумма2:f", {{"a", "1", 5.0, 6.0, 7.0}, {"a", "1", 1.0, 1.0, 1.0}}}},
               {MtG(1, 0,
                  "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=Sum(СуммаEndBefore);Сумма1=Sum(Сумма1EndBefore);"
                  "Сумма2=Sum(Сумма2EndBefore)"),
                MtG(2, 0, "default=false;Insert=false;keys=A,B;Сумма=Sum(Сумма);Сумма1=Sum(Сумма1);Сумма2=Sum(Сумма2)")},
               0, "A,B,Сумма,Сумма1,Сумма2", "a|1|106|117|128;b|1|~|~|~"},
        MtCase{"indexing by years and equalizing: the base values set, not added",
               {{"A:s,B:s,Сумма:f,Сумма1:f,Сумма2:f", {{"a", "1", 9.0, 9.0, 9.0}}},
                {"X:s,Y:s,Сумма:f,Сумма1:f,Сумма2:f,СуммаNotDist:f,Сумма1NotDist:f,Сумма2NotDist:f",
                 {{"a", "1", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0}}}},
               {MtG(1, 0, "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=Сумма;Сумма1=Сумма1;Сумма2=Сумма2"),
                MtG(1, 0,
                  "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=СуммаNotDist;Сумма1=Сумма1NotDist;"
                  "Сумма2=Сумма2NotDist")},
               0, "A,B,Сумма,Сумма1,Сумма2", "a|1|4|5|6"},
        MtCase{"equalizing: the weight totals, then one row per operation row ID",
               {{"K:s,ID:i,Сумма:f,Сумма1:f", {{"a", MtN, MtN, MtN}, {"b", MtN, MtN, MtN}}},
                {"K:s,СуммаEnd:f,Сумма1End:f", {{"a", 10.0, 1.0}, {"a", 5.0, 2.0}, {"b", 1.0, 1.0}, {"z", 7.0, 7.0}}},
                {"K:s,ID:i,Сумма:f,Сумма1:f", {}}},
               {MtG(1, 0, "Insert=false;default=false;keys=K;Сумма=Sum(СуммаEnd);Сумма1=Sum(Сумма1End)"), MtP(0, 2), MtE(0),
                MtG(2, 0, "Insert=true;default=false;keys=ID;Сумма=Sum(Сумма);Сумма1=Sum(Сумма1)")},
               0, "K,ID,Сумма,Сумма1", "~|~|16|4"},
        MtCase{"equalizing: shares refilled with only the mapped fields",
               {{"K:s,ВесСумма:f,ВесСумма1:f,ВесСумма2:f,Сумма:f", {{"a", 0.5, 0.25, 1.0, 99.0}}},
                {"K:s,ВесСумма:f,ВесСумма1:f,ВесСумма2:f,Сумма:f", {{"x", 1.0, 1.0, 1.0, 1.0}}}},
               {MtE(1), MtPM(0, 1, "K=K,ВесСумма=ВесСумма,ВесСумма1=ВесСумма1,ВесСумма2=ВесСумма2,*=-")},
               1, "K,ВесСумма,ВесСумма1,ВесСумма2,Сумма", "a|0.5|0.25|1|~", "0"},
        MtCase{"selection of rows: keys only, one row per distinct key",
               {{"A:s,B:s,Сумма:f", {}}, {"X:s,Y:s,Сумма:f", {{"a", "1", 5.0}, {"a", "1", 6.0}, {"b", "2", 7.0}}}},
               {MtG(1, 0, "default=false;keys=A,B;A=X;B=Y")},
               0, "A,B,Сумма", "a|1|~;b|2|~"},
        MtCase{"operation copy with only the key fields",
               {{"A:s,B:s,Сумма:f", {{"a", "1", 5.0}}}, {"A:s,B:s,Сумма:f", {}}},
               {MtPM(0, 1, "A=A,B=B,*=-")},
               1, "A,B,Сумма", "a|1|~", "0"},
        MtCase{"balances: revenues, sources and expenditures by year; the limit adds two sources",
               {{"Год:i,Доходы:f,Источники:f,Расходы:f,Лимит:f,Сумма:f", {}},
                {"СуммаEndAfter:f,Сумма1EndAfter:f", {{10.0, 20.0}, {1.0, 2.0}}},
                {"СуммаEndAfter:f,Сумма1EndAfter:f", {{100.0, 200.0}}},
                {"СуммаEndAfter:f,Сумма1EndAfter:f,Сумма:f", {{3.0, 4.0, 9.0}}}},
               {MtG(1, 0, "default=false;keys=Год;Год=2025;Доходы=Sum(СуммаEndAfter)"),
                MtG(1, 0, "default=false;keys=Год;Год=2026;Доходы=Sum(Сумма1EndAfter)"),
                MtG(2, 0, "default=false;keys=Год;Год=2025;Источники=Sum(СуммаEndAfter)"),
                MtG(3, 0, "default=false;keys=Год;Год=2025;Расходы=Sum(Сумма)"),
                MtG(1, 0, "default=false;keys=Год;Год=2025;Лимит=Sum(СуммаEndAfter)"),
                MtG(2, 0, "default=false;keys=Год;Год=2025;Лимит=Sum(СуммаEndAfter)"),
                MtG(3, 0, "default=false;keys=Год;Год=2025;Сумма=Sum(СуммаEndAfter)"),
                MtG(3, 0, "default=false;keys=Год;Год=2026;Сумма=Sum(Сумма1EndAfter)")},
               0, "Год,Доходы,Источники,Расходы,Лимит,Сумма", "2025|11|100|9|111|3;2026|22|~|~|~|4"}));

// ---------------------------------------------------------------------------
// Filters and orders of the same callers: the rows left in view.

struct MtViewCase {
  // A simpler scenario than MtCase: one dataset, an optional order, an optional filter and the
  // rows then in view. Nothing changes the data, so no steps or statuses are needed.
  const char* title;
  const char* spec;
  MtRows rows;
  // An empty string means that no filter is set at all; `index` follows the same rule. Neither may
  // be a null pointer, since the test reads the first character of both.
  const char* filter;
  // Field names joined by ";", sorted from the first to the last. A leading "-" turns one field
  // around: "-Приоритет;Номер" puts the highest priority first and, within it, the lowest number.
  const char* index;
  const char* fields;
  const char* expected;
};

// A separate overload is needed because GoogleTest picks the printer by the parameter type.
void PrintTo(const MtViewCase& c, std::ostream* os) { *os << c.title; }
class FilterTextTest : public ::testing::TestWithParam<MtViewCase> {};

TEST_P(FilterTextTest, ShowsTheRowsTheCallerReliesOn) {
  const MtViewCase& c = GetParam();
  Ptr<TStaticSet> ds = MtMakeSet(c.spec, c.rows);
  // Tests the first character, so an empty text leaves the rows in the order in which the fixture
  // appended them. Most expected strings here rest on that order.
  if (*c.index) ds->SetIndexFieldNames(c.index);
  if (*c.filter) {
    ds->SetFilter(c.filter);
    ds->SetFiltered(true);
  }
  EXPECT_EQ(MtDump(*ds, c.fields), c.expected) << c.title << ": " << c.filter;
}

const char* kMtFieldDescr = "FieldName:s,FieldType:i,FieldPosition:i,ReadOnly:i,FieldRole:i,РольПоля:i";
// Positions below and above 990000000 part the base fields from the rest, and types 13 and 14
// occur only above it. Each filter on this table therefore has rows to keep and rows to drop: of
// the four high positions, the first case drops Ссылка (13) and Деталь (14) and keeps the other
// two.
const MtRows kMtFieldRows = {{"Код", 1, 10, 1, 1, 1},           {"Сумма", 4, 20, 0, 2, 2},
                             {"Сумма_op", 4, 990201010, 1, 4, 2}, {"Ссылка", 13, 990000000, 1, 5, 5},
                             {"Деталь", 14, 990000001, 0, -2, 5}, {"Заголовок", 1, 990000002, 1, 3, 3}};
const char* kMtOpers = "Слой_Алиас:s,ТипОперации:i,АлиасСлоя:s,Показать_Скрыть:i,НомерОперации:i";
// The last column numbers the rows 1 to 4, and the cases list those numbers. Rows 2 and 4 differ
// from row 1 in type, row 4 also in the shown flag, and row 3 in the layer, so dropping any one
// condition from a combined filter would change the answer.
const MtRows kMtOperRows = {{"Б1", 1, "Б1", 1, 1}, {"Б1", 4, "Б1", 1, 2}, {"Б2", 2, "Б2", 0, 3}, {"Б1", 2, "Б1", 0, 4}};

// Comparisons bind tighter than `and`, so the filter without brackets reads like the bracketed
// ones. A quoted number matches an integer field (ID="5") and a bare one a text field (КодБК=101).
// A comparison with null does not pass: of the lower-basis rows, "a" (2 > 1) and "d" (3 > 0) stay,
// while "c", with nothing to compare against, drops out. Null rows are reached by "is null"
// instead. In the request case 20250101 removes row 3, and priority 5 before 1 gives 2;5;1;4.
INSTANTIATE_TEST_SUITE_P(
    Callers, FilterTextTest,
    ::testing::Values(
        MtViewCase{"generated columns to delete, references and details stay", kMtFieldDescr, kMtFieldRows,
                   "((FieldType <> 13) and (FieldType <> 14)) and (FieldPosition >=990000000)", "", "FieldName",
                   "Сумма_op;Заголовок"},
        MtViewCase{"read-only base fields to unlock", kMtFieldDescr, kMtFieldRows,
                   "(ReadOnly=1) and (FieldPosition<990000000)", "", "FieldName", "Код"},
        MtViewCase{"data rows of the field mapping", kMtFieldDescr, kMtFieldRows, "РольПоля = 2", "", "FieldName",
                   "Сумма;Сумма_op"},
        MtViewCase{"index items of the field mapping", kMtFieldDescr, kMtFieldRows, "РольПоля=2", "", "FieldName",
                   "Сумма;Сумма_op"},
        MtViewCase{"fields marked for removal", kMtFieldDescr, kMtFieldRows, "FieldRole=-2", "", "FieldName",
                   "Деталь"},
        MtViewCase{"title columns to remove", kMtFieldDescr, kMtFieldRows, "FieldRole=3", "", "FieldName",
                   "Заголовок"},
        MtViewCase{"shown rows of the splitting layer, in group order",
                   "Группа:i,Статус_в_группе:i,Поле_Видимость:i",
                   {{2, 3, 1}, {1, 2, 0}, {1, 3, 1}, {1, 1, 1}, {2, 1, 1}, {MtN, 2, MtN}}, "Поле_Видимость='1'",
                   "Группа;Статус_в_группе", "Группа,Статус_в_группе", "1|1;1|3;2|1;2|3"},
        MtViewCase{"lower-basis rows not yet taken over", "K:s,Count:i,CntRecFromNextBasis:i",
                   {{"a", 2, 1}, {"b", 1, 1}, {"c", 1, MtN}, {"d", 3, 0}}, "(Count > CntRecFromNextBasis)", "", "K",
                   "a;d"},
        MtViewCase{"operations of a layer, indexing ones left out", kMtOpers, kMtOperRows,
                   "(Слой_Алиас = \"Б1\") and (ТипОперации <> 4)", "", "НомерОперации", "1;4"},
        MtViewCase{"operations of the current basis", kMtOpers, kMtOperRows, "Слой_Алиас = \"Б1\"", "",
                   "НомерОперации", "1;2;4"},
        MtViewCase{"shown operations of the basis", kMtOpers, kMtOperRows,
                   "(Слой_Алиас = \"Б1\") and (Показать_Скрыть = 1)", "", "НомерОперации", "1;2"},
        MtViewCase{"bindings of type 2 to the layer", kMtOpers, kMtOperRows, "(ТипОперации=2) and (АлиасСлоя=\"Б1\")",
                   "", "НомерОперации", "4"},
        MtViewCase{"bindings of type 1 to the layer, without brackets", kMtOpers, kMtOperRows,
                   "ТипОперации=1 and АлиасСлоя=\"Б1\"", "", "НомерОперации", "1"},
        MtViewCase{"live requests by priority, then number", "Номер:i,Приоритет:i,RejectDate:i",
                   {{1, 1, MtN}, {2, 5, MtN}, {3, 5, 20250101}, {4, 1, MtN}, {5, 5, MtN}}, "RejectDate is null",
                   "-Приоритет;Номер", "Номер", "2;5;1;4"},
        MtViewCase{"rows appended without an ID", "ID:i,NaturalKey:s", {{1, "a"}, {MtN, MtN}, {2, MtN}}, "ID is null",
                   "", "ID,NaturalKey", "~|~"},
        MtViewCase{"rows without a natural key", "ID:i,NaturalKey:s", {{1, "a"}, {MtN, MtN}, {2, MtN}},
                   "NaturalKey is null", "", "ID", "~;2"},
        MtViewCase{"natural key of a changed row, values in double quotes", "ID:i,Код:s",
                   {{5, "a"}, {5, "b"}, {6, "a"}, {5, "a"}}, "(ID=\"5\") and (Код=\"a\")", "", "ID,Код", "5|a;5|a"},
        MtViewCase{"one operation-data row by its id", "ID:i,K:s", {{900, "a"}, {901, "b"}}, "id=901", "", "K", "b"},
        MtViewCase{"a group's remainder row", "Группа:i,Статус_в_группе:i,ID:i", {{4, 3, 1}, {4, 1, 2}, {5, 3, 3}},
                   "(Группа=4)and(Статус_в_группе=3)", "", "ID", "1"},
        MtViewCase{"splitting rows of a classification, the empty one compared with ''", "КодБК:s,Год:s,ID:i",
                   {{"101", "", 1}, {"101", "2025", 2}, {"102", "", 3}, {"101", MtN, 4}}, "(КодБК=101)and(Год='')", "",
                   "ID", "1"},
        MtViewCase{"primary form of the current table row", "Код:s,Год:i,ID:i",
                   {{"101", MtN, 1}, {"101", 2025, 2}, {"102", MtN, 3}}, "(Код='101') and (Год is null) ", "", "ID",
                   "1"},
        MtViewCase{"designation and the given filter combined", "Ист:s,Год:i,ID:i",
                   {{"A", 2025, 1}, {"B", 2025, 2}, {"A", 2024, 3}}, "(Ист='A')and(Год=2025)", "", "ID", "1"},
        MtViewCase{"expenditures of the current row's keys, a numeric key without a value",
                   "КодБК:s,Год:i,Пусто:s,ID:i",
                   {{"101", MtN, "", 1}, {"101", 2025, "", 2}, {"102", MtN, "", 3}, {"101", MtN, "x", 4}},
                   " (КодБК=\"101\") and (Год is null) and (Пусто=\"\") ", "", "ID", "1"}));

// In a sum of a chain of amounts an empty amount adds nothing; a row whose
// amounts are all empty is skipped; a formula that tests for null still
// sees the null, and a quotient or a text is left as it is.
TEST(MappingTexts, EmptyAmountsInASumOfAmounts) {
  // Group "a" has one row with no amounts and one with S = 2 and U null, and group "b" has only an
  // empty row. This separates a row that is skipped from a group that never gets a value.
  Ptr<TStaticSet> src = MtMakeSet("K:s,S:f,U:i,Имя:s", {{"a", MtN, MtN, "x"}, {"a", 2.0, MtN, MtN}, {"b", MtN, MtN, "y"}});
  Ptr<TStaticSet> dst = MtMakeSet("K:s,S:f,N:i,Имя:s,Q:f", {});
  // For S the first "a" row is skipped and the second gives -(2 - 0) + 0 = -2; "b" stays null. N
  // tests S itself and so counts the empty row: 1 + 0 = 1. The null name yields no text, leaving
  // "x$" alone. S/U stays null because U is. K has no item of its own, yet as a key it is filled
  // from the source field of the same name.
  dst->GroupData(src.get(),
                 "keys=K;default=false;S=Sum(-(S-U)+0);N=Sum(IIF(S is null, 1, 0));Имя=Sum(Имя+\"$\");Q=Sum(S/U)");
  EXPECT_EQ(MtDump(*dst, "K,S,N,Имя,Q"), "a|-2|1|x$|~;b|~|1|y$|~");
}

// The record store's order of the balancing rows and a lookup by the key
// names joined by ";".
TEST(MappingTexts, LocateByKeysJoinedBySemicolons) {
  Ptr<TStaticSet> ds = MtMakeSet("A:s,B:i,S:f", {{"a", 1, 1.0}, {"a", 2, 2.0}, {"b", 1, 3.0}});
  // An assertion, because the next check reads the record that Locate has moved to and would mean
  // nothing after a miss. The values follow the order of the names: "a" for A and 2 for B.
  ASSERT_TRUE(ds->Locate("A;B", std::vector<Variant>{Variant("a"), Variant(2)}));
  // 2.0 belongs to the row (a, 2). A lookup that compared only the first key would have stopped at
  // (a, 1) and given 1.0.
  EXPECT_EQ(ds->FieldByName("S")->AsFloat(), 2.0);
  // Both values occur in the fixture, "b" in the third row and 2 in the second, but not in the
  // same row, so there is no match.
  EXPECT_FALSE(ds->Locate("A;B", std::vector<Variant>{Variant("b"), Variant(2)}));
}

// ---------------------------------------------------------------------------
// Hostile mapping and filter texts: each is either read as written or
// refused with the dataset's error, and a refused text changes nothing.

TEST(MappingTexts, EmptyPartsAndSeparatorsAlone) {
  for (const char* text : {"", ";", ";;", " ; ; ", ";;;;;;;;;;", "{}", "{ ; }"}) {
    // The parser is called directly, without a dataset, so the checks see its result and not the
    // effect of a grouping. KeysGiven tells a text without a keys item from one that has it.
    TGroupMapping m = ParseGroupMapping(text);
    EXPECT_FALSE(m.KeysGiven) << text;
    EXPECT_TRUE(m.Items.empty()) << text;
  }
  // Doubled separators between real items change nothing.
  Ptr<TStaticSet> src = MtMakeSet("K:s,S:f", {{"a", 1.0}, {"a", 2.0}});
  Ptr<TStaticSet> dst = MtMakeSet("K:s,S:f", {});
  // The target is empty, so the sum 1 + 2 is the whole value of the new row.
  dst->GroupData(src.get(), ";;keys=K;;;S=Sum(S);; ;");
  EXPECT_EQ(MtDump(*dst, "K,S"), "a|3");
  // Empty key names in the list are passed over.
  dst->GroupData(src.get(), "keys=,K,,;default=false;insert=false;S=Sum(S)");
  EXPECT_EQ(MtDump(*dst, "K,S"), "a|6");
}

TEST(MappingTexts, UnknownNamesAreRefusedOrLeftOut) {
  Ptr<TStaticSet> src = MtMakeSet("K:s,S:f", {{"a", 1.0}});
  Ptr<TStaticSet> dst = MtMakeSet("K:s,S:f", {{"b", 5.0}});
  // A key or a source field the datasets lack: refused, the target unchanged.
  for (const char* text : {"keys=Нет;S=S", "keys=K;S=Sum(Нет)", "keys=K;S=Нет+1", "keys=K;K=Нет",
                           "keys=K;S=S+", "keys=K;S=Sum(S", "keys=K;S=\"a", "keys=K;S", "keys=K;=S"}) {
    // Takes in unknown names in the key list and in expressions as well as broken syntax: a
    // dangling operator, an open bracket or quote, an item without "=" and one without a target.
    // Any exception type satisfies the check.
    EXPECT_ANY_THROW(dst->GroupData(src.get(), text)) << text;
    // The source key "a" is absent from the target, so a grouping that failed halfway could leave
    // a new row behind. The dump after each refusal shows that only b|5 is there.
    EXPECT_EQ(MtDump(*dst, "K,S"), "b|5") << text;
  }
  // A target the dataset lacks is left out.
  dst->GroupData(src.get(), "keys=K;default=false;Нет=S;S=S");
  EXPECT_EQ(MtDump(*dst, "K,S"), "b|5;a|1");
  // Filters naming an unknown field or broken: refused, the filter kept.
  dst->SetFilter("K='a'");
  dst->SetFiltered(true);
  for (const char* bad : {"Нет=1", "(K='a'", "K=", "() and (S = 1)", "K = 'a"}) {
    EXPECT_ANY_THROW(dst->SetFilter(bad)) << bad;
    // The text and the visible rows are both checked, since a setter could restore one and lose
    // the other.
    EXPECT_EQ(dst->Filter(), "K='a'");
    EXPECT_EQ(MtDump(*dst, "K"), "a") << bad;
  }
}

TEST(MappingTexts, NulAndOddBytes) {
  Ptr<TStaticSet> src = MtMakeSet("K:s,S:f", {{"a", 1.0}});
  Ptr<TStaticSet> dst = MtMakeSet("K:s,S:f", {});
  // The length is given because a string built from a plain literal would end at the NUL and hold
  // only "keys=K", a valid text. The 12 bytes are "keys=K", the NUL and "X;S=S"; the counts
  // further down must be kept in step with their literals in the same way.
  const std::string nulKey("keys=K\0X;S=S", 12);
  EXPECT_ANY_THROW(dst->GroupData(src.get(), nulKey));
  const std::string nulExpr("keys=K;S=S\0+1", 13);
  EXPECT_ANY_THROW(dst->GroupData(src.get(), nulExpr));
  // Inside quotes a NUL is ordinary text, unlike in a name or between the parts of an expression,
  // where the calls above are refused.
  const std::string nulText("keys=K;default=false;K=\"a\0b\"", 28);
  dst->GroupData(src.get(), nulText);
  // The earlier groupings were refused, so the single row comes from this one. The assertion ends
  // the test if there is no such row to read from.
  ASSERT_EQ(dst->VisibleCount(), 1);
  // The expected value also needs an explicit length; otherwise it would be just "a", and a text
  // cut at the NUL would pass.
  EXPECT_EQ(dst->FieldByName("K")->AsString(), std::string("a\0b", 3));
  // The bytes 0xFF and 0xFE do not occur in valid UTF-8. They are tried as a source expression, a
  // key name and a filter operand, since each of these is a place where a name is read.
  EXPECT_ANY_THROW(dst->GroupData(src.get(), "keys=K;S=\xff\xfe"));
  EXPECT_ANY_THROW(dst->GroupData(src.get(), "keys=\xff;S=S"));
  EXPECT_ANY_THROW(dst->SetFilter(std::string("K='a'\0 or 1=1", 13)));
  EXPECT_ANY_THROW(dst->SetFilter("K=\xff\xfe"));
  EXPECT_EQ(dst->Filter(), "");
}

TEST(MappingTexts, VeryLongTexts) {
  // Ten thousand items, most naming fields the target lacks.
  std::string text = "keys=K;default=false;";
  // The names F0 to F9999 are not in the target, so each item is read and then left out. The one
  // real item is appended last, and the result 3 can only come about if the text is read to its
  // end.
  for (int i = 0; i < 10000; ++i) text += "F" + std::to_string(i) + "=Sum(S);";
  text += "S=Sum(S)";
  Ptr<TStaticSet> src = MtMakeSet("K:s,S:f", {{"a", 1.0}, {"a", 2.0}});
  Ptr<TStaticSet> dst = MtMakeSet("K:s,S:f", {});
  dst->GroupData(src.get(), text);
  EXPECT_EQ(MtDump(*dst, "K,S"), "a|3");
  // A long chain of sums and a deep nesting: read, or refused with an error.
  std::string chain = "keys=K;default=false;S=Sum(S";
  // The chain holds 2001 terms: the first S and 2000 more. The two source rows give 2001 * 1 +
  // 2001 * 2 = 6003, and with the 3 already in the target the row becomes 6006.
  for (int i = 0; i < 2000; ++i) chain += "+S";
  chain += ")";
  dst->GroupData(src.get(), chain);
  EXPECT_EQ(MtDump(*dst, "K,S"), "a|6006");
  std::string deep = "keys=K;S=Sum(" + std::string(100000, '(') + "S" + std::string(100000, ')') + ")";
  // A hundred thousand nested brackets must end in an exception that the caller can catch, not in
  // an exhausted stack. The long chain above is accepted, so length alone is no reason to refuse.
  EXPECT_ANY_THROW(dst->GroupData(src.get(), deep));
  EXPECT_EQ(MtDump(*dst, "K,S"), "a|6006");
  std::string deepFilter = std::string(100000, '(') + "S=1" + std::string(100000, ')');
  // Filters are held to the same demand as mappings, with the same depth of nesting.
  EXPECT_ANY_THROW(dst->SetFilter(deepFilter));
  std::string longText(1 << 20, 'x');
  // The text has 1,048,576 characters, while K is declared with size 255. Both source rows take
  // this constant as their key and form one group, which does not match "a" and so adds one row.
  dst->GroupData(src.get(), "keys=K;default=false;K=\"" + longText + "\"");
  // Row "a" and the new one make two. Only the number of rows is compared, so the test says
  // nothing about how much of the long text is stored.
  EXPECT_EQ(dst->VisibleCount(), 2);
}

}  // namespace
}  // namespace vt
