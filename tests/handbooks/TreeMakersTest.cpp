// Trees over in-memory datasets: the code-mask makers and the maker by
// identifiers, over a dataset bound to a grid with a node column, the way
// the handbook forms and the record-links window use them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/handbooks/TreeMakers.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {
namespace {

// Builds trees over small in-memory sets and checks the state number written to each record, the
// records left visible by the filter, and the images and node states given to the grid column. A
// test fills the dataset, binds a grid to it, creates a maker over the column and the _Tree field,
// and calls BuildTree before expanding or collapsing nodes. The dataset, grid, column and maker
// are shared through the fixture and must be taken down in a fixed order. The variable here exists
// for its initializer, which selects the offscreen platform before main runs; the 0 keeps a value
// already set outside.
const bool kOffscreenTreeMakersTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class TreeMakers : public ::testing::Test {
 protected:
  // A set of codes with their names "N<code>" and a grid over it.
  void MakeCodes(const std::vector<std::string>& codes) {
    // A test may call MakeCodes several times, so the old maker and grid go before the dataset
    // they work on is replaced.
    TearDown();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("Код", TFieldType::ftString, 10);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->AddFieldDef("_Tree", TFieldType::ftInteger);
    ds_->Open();
    for (const auto& c : codes) ds_->AppendRecord({Variant(c), Variant("N" + c), Variant()});
    Bind();
  }
  void Bind() {
    grid_ = std::make_unique<TCoolGrid>();
    grid_->SetDataSet(ds_.get());
    column_ = grid_->AddNodeColumn("_Tree");
  }
  // The maker goes first: its destructor clears the handlers on the column, and the column belongs
  // to the grid. The grid is then detached from the dataset and destroyed. The null check is
  // needed because MakeCodes calls this before a grid exists.
  void TearDown() override {
    maker_.reset();
    if (grid_) grid_->SetDataSet(nullptr);
    grid_.reset();
  }
  template <class M>
  M& CodeMaker(const std::string& mask) {
    auto m = std::make_unique<M>(column_, ds_->FieldByName("_Tree"), mask);
    m->CodeFieldName = "Код";
    // The reference outlives the move below, since moving the pointer leaves the object where it
    // is. It is valid until maker_ is reset or replaced.
    M& ref = *m;
    maker_ = std::move(m);
    return ref;
  }
  // Every record (the filter ignored) as code -> tree state.
  std::map<std::string, int> States() {
    // Reads the raw buffers, so hidden records are included, while those marked deleted are
    // skipped. The filter setting is put back at the end, which lets a test call this between two
    // checks of Shown.
    std::map<std::string, int> out;
    const bool filtered = ds_->Filtered();
    ds_->SetFiltered(false);
    TRelation& rel = ds_->Relation();
    TSector& code = rel.SectorByName("Код");
    TSector& tree = rel.SectorByName("_Tree");
    for (int i = 0; i < rel.RecordCount(); ++i)
      if (rel.UpdateStatus(rel.Buffer(i)) != usDeleted)
        out[code.GetBufString(rel.Buffer(i))] = tree.GetBufInteger(rel.Buffer(i));
    ds_->SetFiltered(filtered);
    return out;
  }
  // The shown codes in order.
  std::string Shown() {
    std::string out;
    for (ds_->First(); !ds_->Eof(); ds_->Next()) out += ds_->FieldByName("Код")->AsString() + " ";
    return out;
  }
  void Go(const std::string& code) { ASSERT_TRUE(ds_->Locate("Код", Variant(code))) << code; }
  int Image() {
    // Calls the handler the maker put on the column, as the grid would for the current record. The
    // -1 remains if the handler sets nothing, and no test expects it.
    int image = -1;
    column_->OnGetNodeImage(column_, image);
    return image;
  }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TCoolGrid> grid_;
  TNodeColumn* column_ = nullptr;
  std::unique_ptr<TTreeMakerBase> maker_;
};

TEST_F(TreeMakers, MaskGivesLevelsCutsAndWidth) {
  MakeCodes({});
  auto& m = CodeMaker<TTreeMaker>("0.00.0");
  EXPECT_EQ(m.LevelCount(), 3);
  // The mask has groups of 1, 2 and 1 digits. The second and third cuts are the digits to the
  // right of levels 1 and 2: 4 - 1 = 3 and 4 - 1 - 2 = 1.
  EXPECT_EQ(m.LevelCuts(), (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(m.CodeWidth(), 4);
  // The level is that of the group holding the last nonzero digit: "1200" ends in the second group
  // and gives 2, "0001" gives 3 although its upper groups are zero. A code shorter than the mask
  // gets a level too: "10" gives 2, where "1000" gives 1.
  const std::pair<const char*, int> levels[] = {{"0000", 0}, {"1000", 1}, {"1230", 2}, {"1234", 3},
                                                {"1200", 2}, {"0001", 3}, {"10", 2},    {"", 0}};
  for (const auto& [code, level] : levels) EXPECT_EQ(m.GetLevelByValue(code), level) << code;
  // The state field joins the index.
  EXPECT_EQ(ds_->IndexFieldNames(), "_Tree");
}

TEST_F(TreeMakers, MissingGroupsAndTheRootAreInserted) {
  MakeCodes({"1990", "1234"});
  CodeMaker<TTreeMaker>("0.00.0").BuildTree(true);
  // The state is read by decimal digits. Thousands are the level; hundreds are 1 for collapsed, 2
  // for expanded, 3 for no children; tens are 1 for an inserted group; units are 1 for a visible
  // record. So 1111 is a visible, collapsed, inserted group of level 1, and 3300 a hidden leaf of
  // level 3. The inserted root, 201, has no mark in the tens.
  const std::map<std::string, int> expected = {
      {"0000", 201}, {"1000", 1111}, {"1230", 2110}, {"1234", 3300}, {"1990", 2300}};
  EXPECT_EQ(States(), expected);
  EXPECT_EQ(Shown(), "0000 1000 ");
  EXPECT_EQ(ds_->IndexFieldNames(), "Код;_Tree");
  // The root is named as unknown, a group after the first record below it.
  Go("0000");
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Неуказанное значение");
  EXPECT_EQ(Image(), 0);
  Go("1000");
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "N1234");
  EXPECT_EQ(Image(), 4);  // an inserted group, collapsed
  // Expanding the group shows its children, by the grid's request.
  column_->OnNodeStateChange(column_, true);
  // Only the direct children appear: 1234 stays hidden because its parent 1230 is still collapsed.
  EXPECT_EQ(Shown(), "0000 1000 1230 1990 ");
  Go("1000");
  EXPECT_EQ(Image(), 5);
  Go("1990");
  EXPECT_EQ(Image(), 3);

  // ResetTree removes the inserted groups only; the inserted root stays.
  static_cast<TTreeMaker*>(maker_.get())->ResetTree(false);
  EXPECT_FALSE(ds_->Filtered());
  EXPECT_EQ(Shown(), "0000 1234 1990 ");
}

TEST_F(TreeMakers, DataRecordWithTheZeroCodeIsTheRoot) {
  MakeCodes({"0000", "1000", "2000", "1230"});
  CodeMaker<TTreeMaker2>("0.00.0").BuildTree(true);
  // Here 1000 is a data record, so its tens digit is 0 and its collapsed image is 1, not the 4 of
  // an inserted group.
  const std::map<std::string, int> expected = {{"0000", 201}, {"1000", 1101}, {"1230", 2300}, {"2000", 1301}};
  EXPECT_EQ(States(), expected);
  Go("1000");
  EXPECT_EQ(Image(), 1);
  bool children = false, expanded = true;
  column_->OnGetNodeState(column_, children, expanded);
  EXPECT_TRUE(children);
  EXPECT_FALSE(expanded);
}

TEST_F(TreeMakers, CollapsedBranchKeepsItsInnerExpansion) {
  MakeCodes({"1000", "1230", "1231", "1232", "2000"});
  CodeMaker<TTreeMaker2>("0.00.0").BuildTree(true);
  Go("1000");
  // 2 expands the current node and 1 collapses it, the same values as the hundreds digit of the
  // state.
  maker_->NodeSetNodeState(2);
  Go("1230");
  maker_->NodeSetNodeState(2);
  EXPECT_EQ(Shown(), "0000 1000 1230 1231 1232 2000 ");
  Go("1000");
  maker_->NodeSetNodeState(1);
  EXPECT_EQ(Shown(), "0000 1000 2000 ");
  // 1230 is hidden now but still marked expanded, which is why opening 1000 again brings 1231 and
  // 1232 back without another step.
  EXPECT_EQ(TTreeMakerBase::NodeState(States()["1230"]), 2);
  Go("1000");
  maker_->NodeSetNodeState(2);
  EXPECT_EQ(Shown(), "0000 1000 1230 1231 1232 2000 ");
  // Other values do nothing.
  Go("1000");
  maker_->NodeSetNodeState(3);
  EXPECT_EQ(Shown(), "0000 1000 1230 1231 1232 2000 ");
}

TEST_F(TreeMakers, WholeTreeOperationsAndOneBranch) {
  MakeCodes({"1000", "1230", "1231", "2000", "2230", "2231"});
  auto& m = CodeMaker<TTreeMaker2>("0.00.0");
  m.BuildTree(true);
  // The level counts what is on view: 1000 and 2000 show under the expanded root, so it is 1.
  EXPECT_EQ(m.GetMaximumVisibleTreeLevel(), 1);  // the root only
  m.FullExpand(true);
  EXPECT_EQ(Shown(), "0000 1000 1230 1231 2000 2230 2231 ");
  EXPECT_EQ(m.GetMaximumVisibleTreeLevel(), 3);
  // Collapsing one branch leaves the other as it was.
  Go("1000");
  // The argument false limits the work to the branch of the current record, true takes the whole
  // tree. Unlike NodeSetNodeState(1), this also collapses the inner node 1230, and the cursor
  // stays on 1000.
  m.FullCollapse(false);
  EXPECT_EQ(ds_->FieldByName("Код")->AsString(), "1000");
  EXPECT_EQ(Shown(), "0000 1000 2000 2230 2231 ");
  auto s = States();
  EXPECT_EQ(TTreeMakerBase::NodeState(s["1230"]), 1);
  EXPECT_EQ(TTreeMakerBase::NodeState(s["2230"]), 2);
  // Expanding one branch.
  Go("1000");
  m.FullExpand(false);
  EXPECT_EQ(Shown(), "0000 1000 1230 1231 2000 2230 2231 ");
  // Collapsing the whole tree, the root included.
  m.FullCollapse(true);
  EXPECT_EQ(Shown(), "0000 ");
  EXPECT_EQ(m.GetMaximumVisibleTreeLevel(), 0);
}

TEST_F(TreeMakers, ExpandToCurrentRecordOpensEveryAncestor) {
  MakeCodes({"1000", "1100", "1101", "1230", "1231"});
  auto& m = CodeMaker<TTreeMaker2>("0.00.0");
  m.BuildTree(true);
  ds_->SetFiltered(false);
  Go("1231");
  // The filter is off so that the hidden 1231 can be made current. Its ancestors 1000 and 1230 are
  // opened; 1100 appears as a child of 1000 but is not opened itself, so 1101 stays hidden.
  m.ExpandToCurrentRecord();
  ds_->SetFiltered(true);
  EXPECT_EQ(Shown(), "0000 1000 1100 1230 1231 ");
}

TEST_F(TreeMakers, EmptySetsAndMissingFields) {
  MakeCodes({});
  CodeMaker<TTreeMaker>("0.00.0").BuildTree(true);
  // With no records, BuildTree inserts no root and leaves neither a filter nor a filter handler
  // behind.
  EXPECT_FALSE(ds_->Filtered());
  EXPECT_FALSE(ds_->OnFilterRecord());

  // No mask: the filter is installed but no state computed.
  MakeCodes({"1234"});
  CodeMaker<TTreeMaker>("").BuildTree(false);
  EXPECT_TRUE(ds_->Filtered());
  EXPECT_EQ(States()["1234"], 0);

  MakeCodes({"1234"});
  auto& m = CodeMaker<TTreeMaker>("0.00.0");
  m.CodeFieldName = "Шифр";
  try {
    m.BuildTree(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Немогу построить дерево классификатора : не найдено поле Шифр");
  }

  // A state field computed from an expression keeps no values in the
  // records: both makers refuse to build over it.
  for (int kind = 0; kind < 2; ++kind) {
    TearDown();
    ds_ = Make<TStaticSet>();
    auto code = std::make_unique<TStringField>();
    code->SetFieldName("Код");
    code->SetSize(10);
    ds_->AddField(std::move(code));
    auto state = std::make_unique<TExpressionField>();
    state->SetFieldName("_Tree");
    state->SetExpression("1");
    ds_->AddField(std::move(state));
    // Made over the closed set, as a form makes it before the data come.
    Bind();
    // The casts give both branches of the conditional one type, as the two makers are different
    // classes.
    TTreeMakerBase& maker = kind == 0 ? static_cast<TTreeMakerBase&>(CodeMaker<TTreeMaker>("0.00.0"))
                                      : static_cast<TTreeMakerBase&>(CodeMaker<TTreeMaker2>("0.00.0"));
    ds_->Open();
    ds_->AppendRecord({Variant("1234")});
    try {
      maker.BuildTree(true);
      // ADD_FAILURE lets the loop go on to the second maker, where FAIL would leave the test.
      ADD_FAILURE() << "built over a calculated state field, maker " << kind;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Дерево не создано : сектор с именем _Tree не найден") << kind;
    }
  }
}

// A code spread over one field per level, each with its own name field.
TEST_F(TreeMakers, CodeOverSeveralFieldsInsertsNamedGroups) {
  TearDown();
  ds_ = Make<TStaticSet>();
  for (const char* f : {"К1", "К2", "К3", "Н1", "Н2", "Н3", "_Name"}) ds_->AddFieldDef(f, TFieldType::ftString, 20);
  ds_->AddFieldDef("_Tree", TFieldType::ftInteger);
  ds_->Open();
  ds_->AppendRecord({Variant("1"), Variant("23"), Variant("4"), Variant("A"), Variant("B"), Variant("C"), Variant("x")});
  ds_->AppendRecord({Variant("1"), Variant("99"), Variant("0"), Variant("D"), Variant("E"), Variant("F"), Variant("y")});
  // The test sets the order by code itself; in the code-mask tests the index is set by the maker.
  ds_->SetIndexFieldNames("К1;К2;К3");
  Bind();
  auto m = std::make_unique<TTreeMakerByManyFields>(column_, ds_->FieldByName("_Tree"), "К1;К2;К3", "Н1;Н2;Н3",
                                                     "0;00;0");
  EXPECT_EQ(m->LevelCount(), 3);
  // The first cut is the full width, 4, where the code-mask maker has 0 for the same groups.
  EXPECT_EQ(m->LevelCuts(), (std::vector<int>{4, 3, 1}));
  m->BuildTree(true);
  ds_->SetFiltered(false);
  std::map<std::string, std::pair<int, std::string>> rows;
  for (ds_->First(); !ds_->Eof(); ds_->Next())
    rows[ds_->FieldByName("К1")->AsString() + ds_->FieldByName("К2")->AsString() + ds_->FieldByName("К3")->AsString()] =
        {ds_->FieldByName("_Tree")->AsInteger(), ds_->FieldByName("_Name")->AsString()};
  // An inserted group takes its name from the name field of its own level in the first record
  // below it: 1000 gets "A" from Н1, 1230 gets "B" from Н2. Data records keep their _Name.
  const std::map<std::string, std::pair<int, std::string>> expected = {
      {"0000", {201, "Неуказанное значение"}}, {"1000", {1111, "A"}}, {"1230", {2110, "B"}},
      {"1234", {3300, "x"}},                  {"1990", {2300, "y"}}};
  EXPECT_EQ(rows, expected);
  ds_->SetFiltered(true);
  maker_ = std::move(m);

  // A null column is accepted here; the build stops at К9, the first field of the list that the
  // dataset lacks.
  auto bad = std::make_unique<TTreeMakerByManyFields>(nullptr, ds_->FieldByName("_Tree"), "К1;К9", "", "0;00");
  try {
    bad->BuildTree(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Не могу построить дерево классификации: не найдено поле К9");
  }
}

TEST_F(TreeMakers, ParentsByIdentifierAndOrphansStayHidden) {
  ds_ = Make<TStaticSet>();
  ds_->AddFieldDef("ID_", TFieldType::ftInteger);
  ds_->AddFieldDef("ParentID", TFieldType::ftInteger);
  ds_->AddFieldDef("_Tree", TFieldType::ftInteger);
  ds_->Open();
  // A parent of 0 is stored as null, which makes record 1 the root. Record 5 points to 99, which
  // does not exist, and 6 hangs below 5.
  const std::vector<std::pair<int, int>> rows = {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 99}, {6, 5}};
  for (const auto& [id, parent] : rows)
    ds_->AppendRecord({Variant(id), parent ? Variant(parent) : Variant(), Variant()});
  ds_->SetIndexFieldNames("ID_");
  Bind();
  auto m = std::make_unique<TIDParentIDTreeMaker>(column_, ds_->FieldByName("_Tree"));
  auto* maker = m.get();
  maker_ = std::move(m);
  maker->BuildTree(true);
  std::map<int, int> states;
  ds_->SetFiltered(false);
  TRelation& rel = ds_->Relation();
  for (int i = 0; i < rel.RecordCount(); ++i)
    states[rel.SectorByName("ID_").GetBufInteger(rel.Buffer(i))] = rel.SectorByName("_Tree").GetBufInteger(rel.Buffer(i));
  // Records 5 and 6 are not reached from the root and keep state 0, whose units digit hides them.
  // That leaves 1, 2 and 4 visible, and full expansion adds only 3.
  const std::map<int, int> expected = {{1, 201}, {2, 1101}, {3, 2300}, {4, 1301}, {5, 0}, {6, 0}};
  EXPECT_EQ(states, expected);
  ds_->SetFiltered(true);
  EXPECT_EQ(ds_->RecordCount(), 3);
  maker->FullExpand(true);
  EXPECT_EQ(ds_->RecordCount(), 4);

  // The maker's end takes its filter and handlers away.
  maker_.reset();
  EXPECT_FALSE(ds_->Filtered());
  EXPECT_FALSE(column_->OnGetLevel);
  EXPECT_FALSE(column_->OnGetNodeImage);

  auto noParents = Make<TStaticSet>();
  noParents->AddFieldDef("ID_", TFieldType::ftInteger);
  noParents->AddFieldDef("_Tree", TFieldType::ftInteger);
  noParents->Open();
  TIDParentIDTreeMaker noParent(nullptr, noParents->FieldByName("_Tree"));
  try {
    noParent.BuildTree(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Немогу построить дерево, т.к. не заданы поля ID, ParentID");
  }
}

}  // namespace
}  // namespace vt
