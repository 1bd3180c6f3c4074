// Grouping a grid over its dataset: group rows before their groups, their
// counters, captions and aggregates, the selection walk over group rows,
// rebuilding a group after a post, grouping off; spreading a value typed
// for a group over its real records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/handbooks/GroupHelper.h"
#include "lib/handbooks/RecordValueRedistributor.h"
#include "platform/controls/Forms.h"

namespace vt {
namespace {

// Checks how a helper groups a grid's dataset in place: group rows are put among the real records,
// and service fields carry node data, caption and counter. The fixture builds one dataset, form
// and grid per test; a test fills records, sets any aggregates, attaches the helper, then sets the
// grouping fields. Expectations are read by walking the dataset, so the reading methods move its
// cursor and a test has to find its row again before acting on the current record. The last tests
// spread a value over the records of a group, starting from its group row.
const bool kOffscreenGroupingTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

struct TRow {
  const char* State;
  const char* Name;
  double Sum;
};

// Tests that loop over cases call SetUp and TearDown themselves, on top of the framework's calls.
// That works because SetUp replaces the dataset, form and grid, and resetting an empty pointer in
// TearDown does nothing.
class GroupingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The constant is initialized before main, so the platform variable is in place by the time
    // EnsureApplication runs. The zero passed to setenv keeps a platform already chosen in the
    // environment.
    ASSERT_TRUE(kOffscreenGroupingTest);
    EnsureApplication();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("State", TFieldType::ftString, 40);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->AddFieldDef("Sum", TFieldType::ftFloat);
    ds_->AddFieldDef("Base", TFieldType::ftFloat);
    ds_->Open();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 600, 300);
    grid_ = NewControl<TCoolGrid>(form_.get(), "Grid");
    grid_->SetAlign(alClient);
    // The selection and copy tests mark several rows, so multiple selection is switched on for the
    // whole fixture.
    grid_->SetOptions(grid_->Options() | cgoMultiSelect);
    grid_->SetDataSet(ds_.get());
    // Group captions start with the column title, not the field name, which is why the expected
    // texts read "Title: A".
    col("State")->Title.Caption = "Title";
  }
  // The helper goes first because it was attached to a grid that lives on the form.
  void TearDown() override {
    helper_.reset();
    form_.reset();
  }
  void fill(const std::vector<TRow>& rows) {
    int id = 1;
    // ID counts from 1 in the order of the rows, and Base is 1.0 in each record, so a split in
    // proportion to Base gives equal shares.
    for (auto& r : rows) ds_->AppendRecord({Variant(id++), Variant(r.State), Variant(r.Name), Variant(r.Sum), Variant(1.0)});
    ds_->First();
  }
  // The helper has to be attached before the grouping text is set. Aggregate kinds are set by the
  // tests before this call, so the first captions already contain them.
  void group(unsigned char options, const std::string& fields = "State") {
    helper_ = std::make_unique<TGroupHelper>();
    helper_->Add(grid_, options);
    grid_->SetGroupingText(fields);
  }
  TColumn* col(const char* name) { return grid_->ColumnByFieldName(name); }
  // Every record in order, the record filter off: "#note|counter" for group
  // rows, the name for real records.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // The hook hides members of collapsed groups, so it is lifted for the walk and put back
    // afterwards. A filter expression set with SetFilter still applies. The walk leaves the cursor
    // at the end of the dataset.
    TFilterRecordHook saved = ds_->OnFilterRecord();
    ds_->SetOnFilterRecord(nullptr);
    for (ds_->First(); !ds_->Eof(); ds_->Next()) {
      if (IsGroupRow(ds_->FieldByName(kAutoGroupDataField)->Value()))
        out.push_back("#" + ds_->FieldByName(kAutoGroupNoteField)->AsString() + "|" +
                      ds_->FieldByName(kAutoGroupCounterField)->AsString());
      else
        out.push_back(ds_->FieldByName("Name")->AsString());
    }
    ds_->SetOnFilterRecord(saved);
    return out;
  }
  // Stops with the cursor on the first real record of that name. The filter hook stays on, so a
  // member of a collapsed group is not found and the result is false.
  bool gotoName(const std::string& name) {
    for (ds_->First(); !ds_->Eof(); ds_->Next())
      if (!IsGroupRow(ds_->FieldByName(kAutoGroupDataField)->Value()) && ds_->FieldByName("Name")->AsString() == name)
        return true;
    return false;
  }
  // Relies on group rows carrying the grouping value in the State field itself. With nested
  // grouping it would stop at the outermost row of that state, as that one comes first.
  bool gotoGroupRow(const std::string& state) {
    for (ds_->First(); !ds_->Eof(); ds_->Next())
      if (IsGroupRow(ds_->FieldByName(kAutoGroupDataField)->Value()) &&
          ds_->FieldByName("State")->AsString() == state)
        return true;
    return false;
  }
  // Lists Sum for the real records of one state, including those in collapsed groups. For "B" in
  // kFive the identifiers are 1, 3 and 5, so the result follows b1, b2, b3.
  std::vector<double> sums(const std::string& state) {
    std::vector<double> out;
    TFilterRecordHook saved = ds_->OnFilterRecord();
    ds_->SetOnFilterRecord(nullptr);
    // In the order of the records' identifiers (posts may reorder equal keys).
    std::map<int, double> byId;
    for (ds_->First(); !ds_->Eof(); ds_->Next())
      if (!IsGroupRow(ds_->FieldByName(kAutoGroupDataField)->Value()) && ds_->FieldByName("State")->AsString() == state)
        byId[ds_->FieldByName("ID")->AsInteger()] = ds_->FieldByName("Sum")->AsFloat();
    for (auto& [id, sum] : byId) out.push_back(sum);
    ds_->SetOnFilterRecord(saved);
    return out;
  }

  // Members are destroyed in reverse order, so the dataset outlives the form and the helper.
  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  std::unique_ptr<TGroupHelper> helper_;
};

// The states are interleaved so that grouping has to bring records together. Group A totals 3 over
// two records and group B 60.5 over three; with two group rows the dataset shows seven rows.
const std::vector<TRow> kFive = {
    {"B", "b1", 10}, {"A", "a1", 1}, {"B", "b2", 20}, {"A", "a2", 2}, {"B", "b3", 30.5}};

TEST_F(GroupingTest, GroupRowsStandBeforeTheirGroupsWithCountersAndCaptions) {
  fill(kFive);
  group(0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: A|2", "a1", "a2", "#Title: B|3", "b1", "b2", "b3"}));
  // Five fields from SetUp plus the three service fields for node data, note and counter.
  EXPECT_EQ(ds_->FieldCount(), 8);
  ASSERT_NE(col(kAutoGroupDataField), nullptr);
  EXPECT_TRUE(col(kAutoGroupDataField)->IsNodeColumn());
  EXPECT_EQ(col(kAutoGroupDataField)->Summary.DisplayFormat, "Записей: %s");
  EXPECT_EQ(grid_->Columns(0), col(kAutoGroupDataField));
  // The node data: the level from bit 20, group rows marked.
  ASSERT_TRUE(gotoGroupRow("A"));
  const auto data = ds_->FieldByName(kAutoGroupDataField)->AsLargeInt();
  EXPECT_EQ(GetGroupNodeInfo(data, gniLevel), 0);
  EXPECT_EQ(GetGroupNodeInfo(data, gniGroupRow), 1);
  ASSERT_TRUE(gotoName("a1"));
  // The value is 1310723. Its part from bit 20 up is 1, so a real record lies one level below its
  // group row, which has level 0.
  EXPECT_EQ(ds_->FieldByName(kAutoGroupDataField)->AsLargeInt(), (1 << 20) + 0x40003);
  // The node column shows the caption of a group row, nothing on a real row.
  auto* node = static_cast<TNodeColumn*>(col(kAutoGroupDataField));
  std::string text;
  ASSERT_TRUE(gotoGroupRow("B"));
  // The handler is called directly, so the caption is checked without painting the grid.
  node->OnGetNodeText(node, text);
  EXPECT_EQ(text, "Title: B");
  // Group rows are not saved as records of the dataset.
  EXPECT_FALSE(ds_->UpdatesPending());
}

// Group A holds 1 and 2, giving sum 3.00, average 1.50, maximum 2.00, minimum 1.00 and count 2.
// For a string column skSum joins the values into a quoted list, and skNone adds nothing to the
// caption.
TEST_F(GroupingTest, AggregatesGoIntoTheCaptionByKind) {
  struct TCase {
    const char* column;
    TSummaryKind kind;
    const char* a;  // the caption of group A
  };
  const std::vector<TCase> cases = {
      {"Sum", skSum, "Title: A (Sum: 3.00)"},
      {"Sum", skAverage, "Title: A (Sum: 1.50)"},
      {"Sum", skMax, "Title: A (Sum: 2.00)"},
      {"Sum", skMin, "Title: A (Sum: 1.00)"},
      {"Sum", skCount, "Title: A (Sum: 2)"},
      {"Name", skSum, "Title: A (Name: \"a1, a2\")"},
      {"Name", skNone, "Title: A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.kind));
    // Each case needs an ungrouped dataset and a column without an earlier aggregate.
    SetUp();
    fill(kFive);
    col(c.column)->Summary.Kind = c.kind;
    group(0);
    EXPECT_EQ(rows().front(), std::string("#") + c.a + "|2");
    TearDown();
  }
}

TEST_F(GroupingTest, AverageHasThousandsAndTwoDecimals) {
  fill({{"A", "a1", 1000}, {"A", "a2", 2001}});
  col("Sum")->Summary.Kind = skAverage;
  col("Name")->Summary.Kind = skCount;
  group(0);
  // (1000 + 2001) / 2 is 1500.50. Name stands before Sum although its kind is set second, so the
  // caption does not follow the order of setting.
  EXPECT_EQ(rows().front(), "#Title: A (Name: \"2\"; Sum: 1 500.50)|2");
}

// A group of one record gets no group row; the record itself takes level 0, where a group row
// would stand. Group B has two records and keeps its row.
TEST_F(GroupingTest, SingleRecordGroupMovesUpWithoutGroupRow) {
  fill({{"A", "a1", 1}, {"B", "b1", 2}, {"B", "b2", 3}});
  group(ghoSingleUp);
  EXPECT_EQ(rows(), (std::vector<std::string>{"a1", "#Title: B|2", "b1", "b2"}));
  ASSERT_TRUE(gotoName("a1"));
  const auto data = ds_->FieldByName(kAutoGroupDataField)->AsLargeInt();
  EXPECT_EQ(GetGroupNodeInfo(data, gniLevel), 0);
  EXPECT_EQ(GetGroupNodeInfo(data, gniNodeState), 3);
}

TEST_F(GroupingTest, TwoLevelsNestGroupRows) {
  fill({{"A", "x", 1}, {"A", "y", 2}, {"A", "x", 3}, {"B", "x", 4}});
  col("Name")->Title.Caption = "Name";
  group(0, "State,Name");
  // Counters count real records, not nested group rows: A has 3, although two group rows lie below
  // it. A group of one still gets a row here because ghoSingleUp is not set.
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: A|3", "#Name: x|2", "x", "x", "#Name: y|1", "y",
                                              "#Title: B|1", "#Name: x|1", "x"}));
}

TEST_F(GroupingTest, GroupingOffRemovesGroupRowsAndKeepsUserFilter) {
  fill(kFive);
  group(0);
  ds_->SetFilter("Sum > 1.5");
  ds_->SetFiltered(true);
  grid_->SetGroupingText("");
  // The user filter drops a1, whose Sum is 1, and the other records are back in the order they
  // were appended.
  EXPECT_EQ(rows(), (std::vector<std::string>{"b1", "b2", "a2", "b3"}));
  EXPECT_FALSE(static_cast<bool>(ds_->OnFilterRecord()));
  EXPECT_TRUE(ds_->Filtered());
  EXPECT_EQ(ds_->Filter(), "Sum > 1.5");
  // The service column is only hidden when grouping goes off; it can still be looked up by its
  // field name.
  EXPECT_FALSE(col(kAutoGroupDataField)->Visible());
}

TEST_F(GroupingTest, CollapsedGroupHidesMembersAndExpandShowsThem) {
  fill(kFive);
  group(0);
  ASSERT_TRUE(gotoGroupRow("A"));
  helper_->SetNodeState(0, ds_->GetBookmark(), false);
  // Collapsing A takes its two members out of the seven rows, while both group rows stay.
  EXPECT_EQ(ds_->RecordCount(), 5);  // group row A, group row B, b1..b3
  ASSERT_TRUE(gotoGroupRow("A"));
  helper_->SetNodeState(0, ds_->GetBookmark(), true);
  EXPECT_EQ(ds_->RecordCount(), 7);
}

TEST_F(GroupingTest, GotoBookmarkExpandsTheGroupAboveTheRecord) {
  fill(kFive);
  group(0);
  ASSERT_TRUE(gotoName("a2"));
  const TBookmark a2 = ds_->GetBookmark();
  ASSERT_TRUE(gotoGroupRow("A"));
  helper_->SetNodeState(0, ds_->GetBookmark(), false);
  // While its group is collapsed, a2 must be out of reach for the dataset itself, either as an
  // invalid bookmark or as a failed move.
  EXPECT_FALSE(ds_->BookmarkValid(a2) && ds_->GotoBookmark(a2));
  ds_->First();
  // Going through the helper opens the collapsed group first, so all seven rows are back
  // afterwards.
  helper_->GotoBookmark(*ds_, a2);
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "a2");
  EXPECT_EQ(ds_->RecordCount(), 7);
}

TEST_F(GroupingTest, PostingMovesRecordIntoItsGroupAndLeavesOthers) {
  fill(kFive);
  col("Sum")->Summary.Kind = skSum;
  group(0);
  ASSERT_TRUE(gotoName("b3"));
  ds_->Edit();
  ds_->FieldByName("State")->SetAsString("A");
  ds_->Post();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "b3");
  // Only the group that receives the record is rebuilt: A becomes 1 + 2 + 30.5 = 33.50. The row of
  // B keeps 60.50 and 3, with two records below it, until a later post into B.
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: A (Sum: 33.50)|3", "a1", "a2", "b3", "#Title: B (Sum: 60.50)|3",
                                              "b1", "b2"}));
  // A new record gets the real node data before it is posted.
  ds_->Append();
  ds_->FieldByName("State")->SetAsString("B");
  ds_->FieldByName("Name")->SetAsString("b4");
  ds_->FieldByName("Sum")->SetAsFloat(1);
  ds_->Post();
  // The post into B now refreshes its row: 10 + 20 + 1 = 31.00 over three records.
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: A (Sum: 33.50)|3", "a1", "a2", "b3", "#Title: B (Sum: 31.00)|3",
                                              "b1", "b2", "b4"}));
}

TEST_F(GroupingTest, SelectionWalkTurnsGroupRowIntoItsRecordsOnce) {
  fill(kFive);
  group(0);
  ASSERT_TRUE(gotoGroupRow("B"));
  // b2 is selected twice over, by its group row and by itself, yet the walk may visit it only
  // once.
  grid_->SelectBookmark(ds_->GetBookmark());
  ASSERT_TRUE(gotoName("b2"));
  grid_->SelectBookmark(ds_->GetBookmark());
  ASSERT_TRUE(gotoName("a1"));
  grid_->SelectBookmark(ds_->GetBookmark());
  std::vector<std::string> seen;
  grid_->ForSelection([&](TStaticSet& ds) { seen.push_back(ds.FieldByName("Name")->AsString()); });
  // Sorting keeps the test independent of the order in which the selection is walked.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2", "b3"}));
}

TEST_F(GroupingTest, DeletingGroupRowDeletesItsRecordsAndKeepsNoDeletionOfItself) {
  fill(kFive);
  col("Sum")->Summary.Kind = skSum;
  // With cached updates a deleted record keeps its buffer and a deleted status, which the count at
  // the end of the test depends on.
  ds_->SetCachedUpdates(true);
  group(0);
  ASSERT_TRUE(gotoGroupRow("A"));
  helper_->SetNodeState(0, ds_->GetBookmark(), false);  // members hidden
  ASSERT_TRUE(gotoGroupRow("A"));
  // Deleting the group row has to reach its members even though the collapsed group hides them.
  ds_->Delete();
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: B (Sum: 60.50)|3", "b1", "b2", "b3"}));
  // The two records are deleted; the group row never was a stored record.
  int deleted = 0;
  // The scan goes over raw buffers because deleted records no longer appear in a walk. Buffers not
  // in use are skipped before their status is asked for.
  for (TRecordBuffer b = 0; b < static_cast<TRecordBuffer>(ds_->Relation().Capacity()); ++b)
    if (ds_->Relation().BufferInUse(b) && ds_->UpdateStatusOf(b) == usDeleted) ++deleted;
  EXPECT_EQ(deleted, 2);
}

TEST_F(GroupingTest, DeletingRecordRebuildsItsGroup) {
  fill(kFive);
  col("Sum")->Summary.Kind = skSum;
  group(0);
  ASSERT_TRUE(gotoName("b2"));
  ds_->Delete();
  // Without b2 the group holds 10 + 30.5 = 40.50 over two records.
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Title: A (Sum: 3.00)|2", "a1", "a2", "#Title: B (Sum: 40.50)|2", "b1",
                                              "b3"}));
}

TEST_F(GroupingTest, CopyOfSelectedGroupRowCopiesItsRecords) {
  fill(kFive);
  group(0);
  ASSERT_TRUE(gotoGroupRow("A"));
  grid_->SelectBookmark(ds_->GetBookmark());
  ASSERT_TRUE(gotoName("b2"));
  grid_->SelectBookmark(ds_->GetBookmark());
  const std::string text = grid_->CopyText();
  // The selected group row is replaced by its records 2 and 4. Each line holds the five original
  // fields separated by tabs, without the service fields.
  EXPECT_EQ(text, "2\tA\ta1\t1\t1\n4\tA\ta2\t2\t1\n3\tB\tb2\t20\t1\n");
}

// With ghoNoFictive no rows are added: a1 takes level 0 as the node of its group and a2 lies below
// it at level 1.
TEST_F(GroupingTest, WithoutFictiveRecordsFirstMemberIsTheGroupNode) {
  fill(kFive);
  group(ghoNoFictive);
  EXPECT_EQ(rows(), (std::vector<std::string>{"a1", "a2", "b1", "b2", "b3"}));
  const auto data = [&](const char* name) {
    // EXPECT is used because ASSERT returns without a value and cannot compile in a lambda that
    // returns one.
    EXPECT_TRUE(gotoName(name));
    return ds_->FieldByName(kAutoGroupDataField)->AsLargeInt();
  };
  EXPECT_EQ(GetGroupNodeInfo(data("a1"), gniLevel), 0);
  EXPECT_EQ(GetGroupNodeInfo(data("a1"), gniNodeState), 1);
  EXPECT_EQ(GetGroupNodeInfo(data("b1"), gniLevel), 0);
  EXPECT_EQ(GetGroupNodeInfo(data("a2"), gniLevel), 1);
  // Nothing to delete, and no edit of a record is limited.
  EXPECT_EQ(helper_->DeleteFictiveNodes(0), 0);
  ASSERT_TRUE(gotoName("a1"));
  EXPECT_TRUE(grid_->ModifyQuery(2));
  grid_->SetGroupingText("");
  EXPECT_EQ(ds_->RecordCount(), 5);
}

TEST_F(GroupingTest, GroupRowUnitesItsCellsUnlessValuesGoIntoItsFields) {
  struct TCase {
    unsigned char options;
    bool united;
  };
  for (const TCase& c : {TCase{0, true}, TCase{ghoSingleUp, true}, TCase{ghoValuesInFields, false}}) {
    SCOPED_TRACE(static_cast<int>(c.options));
    // Only the first case fills the dataset; turning grouping off leaves the five records for the
    // next one.
    if (ds_->RecordCount() == 0) fill(kFive);
    group(c.options);
    const int all = static_cast<int>(grid_->ActiveColumns().size());
    int groupRows = 0;
    for (int r = 0; r < ds_->VisibleCount(); ++r) {
      const bool groupRow = IsGroupRow(ds_->Value(r, kAutoGroupDataField));
      groupRows += groupRow;
      // A united group row spans all active columns. Real rows, and group rows that show values in
      // their own fields, report a span of 1.
      EXPECT_EQ(grid_->UnitedColumns(r), groupRow && c.united ? all : 1) << "row " << r;
    }
    // Guards against the loop passing without having met a group row.
    EXPECT_EQ(groupRows, 2);
    grid_->SetGroupingText("");
    for (int r = 0; r < ds_->VisibleCount(); ++r) EXPECT_EQ(grid_->UnitedColumns(r), 1);
    helper_.reset();
    // Destroying the helper must also detach its handler from the grid, which is still alive here.
    EXPECT_FALSE(static_cast<bool>(grid_->OnUnionColumns));
  }
}

TEST_F(GroupingTest, ModifyQueryRefusesEditsOfGroupRows) {
  fill(kFive);
  group(0);
  ASSERT_TRUE(gotoGroupRow("A"));
  EXPECT_FALSE(grid_->ModifyQuery(2));
  ASSERT_TRUE(gotoName("a1"));
  EXPECT_TRUE(grid_->ModifyQuery(2));
}

TEST_F(GroupingTest, RedistributionOverGroupRow) {
  struct TCase {
    const char* what;
    double value;
    std::vector<double> expected;
  };
  const std::vector<TCase> cases = {
      {"equal", 100, {33.34, 33.33, 33.33}},
      {"equal negative", -100, {-33.34, -33.33, -33.33}},
      {"equal exact", 90, {30, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    fill(kFive);
    group(ghoValuesInFields);
    ASSERT_TRUE(gotoGroupRow("B"));
    TRecordValueRedistributor::DivSumByCount(col("Sum"), Variant(c.value));
    const auto got = sums("B");
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
    // The other group must keep its values.
    EXPECT_EQ(sums("A"), (std::vector<double>{1, 2}));
    TearDown();
  }
}

TEST_F(GroupingTest, ProportionalSplitAndFallback) {
  fill(kFive);
  group(ghoValuesInFields);
  ASSERT_TRUE(gotoGroupRow("B"));
  // Each record has Base 1 out of a total of 3, so 10 is split into 3.33 each and the missing cent
  // goes to the first record.
  TRecordValueRedistributor::BalanceSum(col("Sum"), ds_->FieldByName("Base"), Variant(10.0), Variant(3.0));
  EXPECT_EQ(sums("B"), (std::vector<double>{3.34, 3.33, 3.33}));
  // Reading the sums moved the cursor to the end, and the split works from the current group row.
  ASSERT_TRUE(gotoGroupRow("B"));
  // A base total this close to zero is not used as a divisor. In proportion each record would get
  // 100 * 1 / 0.004 = 25000; the value is split equally instead.
  TRecordValueRedistributor::BalanceSum(col("Sum"), ds_->FieldByName("Base"), Variant(100.0), Variant(0.004));
  // The earlier posts reordered the walk: one cent lands on its first record.
  auto got = sums("B");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<double>{33.33, 33.33, 33.34}));
}

TEST_F(GroupingTest, CopyAndClearOverGroupRow) {
  fill(kFive);
  group(ghoValuesInFields);
  ASSERT_TRUE(gotoGroupRow("A"));
  TRecordValueRedistributor::CopyValue(col("Name"), Variant("same"));
  ASSERT_TRUE(gotoGroupRow("A"));
  TRecordValueRedistributor::ClearValues(col("Sum"));
  int same = 0, nulls = 0;
  // The hook is dropped so that the count covers each real record; the test ends without needing
  // it again.
  ds_->SetOnFilterRecord(nullptr);
  for (ds_->First(); !ds_->Eof(); ds_->Next()) {
    if (IsGroupRow(ds_->FieldByName(kAutoGroupDataField)->Value())) continue;
    if (ds_->FieldByName("Name")->AsString() == "same") ++same;
    if (ds_->FieldByName("Sum")->IsNull()) ++nulls;
  }
  // Group A has two records and kFive has no such name and no null sums, so exactly 2 of each also
  // shows that group B was left alone.
  EXPECT_EQ(same, 2);
  EXPECT_EQ(nulls, 2);
}

}  // namespace
}  // namespace vt
