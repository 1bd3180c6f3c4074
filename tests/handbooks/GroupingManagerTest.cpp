// The grouping manager through its registered controllers: group rows with
// their aggregates in their own cells, values typed or checked in a group
// row spread over the group's records, the grid's handlers given back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Collections.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Dialogs.h"

namespace vt {
namespace {

// Groups a five-record dataset in a real grid and checks what the user would see and change in the
// group rows. The fixture builds form, grid and dataset, gets the manager from the creating
// controller through the parameter bag, and groups by State. Cases then type into cells, call the
// sort, filter-list and free controllers, or make them fail, and compare the dataset's rows with
// the expected ones. Group rows are extra rows of the same dataset, told apart by a mark field and
// kept in view by a record filter. Row numbers may move after a regrouping, so cases look rows up
// again before use.
const bool kOffscreenGroupingManagerTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kCreate = "Платформа.Представления.Грид.Группировка.СоздатьМенеджерГруппировок";
constexpr const char* kFree = "Платформа.Представления.Грид.Группировка.УдалитьМенеджерГруппировок";
constexpr const char* kSort = "Платформа.Представления.Грид.Группировка.СортировкаПоКолонкам";
constexpr const char* kFilterList = "Платформа.Представления.Грид.Группировка.ПостроитьСписокЗначенийДляАвтоФильтра";

class GroupingManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreenGroupingManagerTest);
    // Widgets need an application object, so it has to exist before the form and the grid are
    // created.
    EnsureApplication();
    ScriptedDialogs()->Reset();
    // The controllers come from the unit's row of the start-up table.
    bool registered = false;
    for (const auto& row : ModuleInitTable())
      if (row.Name == "uAutoGroupOnGrid") {
        // A placeholder row would register nothing, and the cases would then fail later with a
        // less clear message.
        ASSERT_FALSE(row.Placeholder);
        row.Routine();
        registered = true;
      }
    // Catches a row that was renamed or dropped from the table, which the loop alone would pass
    // over in silence.
    ASSERT_TRUE(registered);
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("State", TFieldType::ftString, 40);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->AddFieldDef("Sum", TFieldType::ftFloat);
    ds_->AddFieldDef("Flag", TFieldType::ftInteger);
    ds_->Open();
    // The states are mixed on purpose, so grouping has to gather them. B has three records with
    // the sum 60 and A has two with the sum 3; the expected values below follow from these.
    const std::vector<std::tuple<const char*, const char*, double>> rows = {
        {"B", "b1", 10}, {"A", "a1", 1}, {"B", "b2", 20}, {"A", "a2", 2}, {"B", "b3", 30}};
    int id = 1;
    for (auto& [state, name, sum] : rows)
      ds_->AppendRecord({Variant(id++), Variant(state), Variant(name), Variant(sum), Variant(0)});
    ds_->First();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 600, 300);
    grid_ = NewControl<TCoolGrid>(form_.get(), "Grid");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(ds_.get());
    // The caption differs from the field name so that a case can tell which of them the group
    // row's note uses.
    grid_->ColumnByFieldName("State")->Title.Caption = "Состояние";
    // The kind of summary decides what typing in a group row does: Sum is split over the records,
    // while Name, which has no summary, is copied.
    grid_->ColumnByFieldName("Sum")->Summary.Kind = skSum;
    grid_->ColumnByFieldName("Flag")->Options |= coCheckBox;
    grid_->ColumnByFieldName("Flag")->Summary.Kind = skSum;
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid_)}});
    CreateController(kCreate)->Perform(bag.get());
    // The controller returns the manager in the same bag it was called with. The fixture holds it
    // from here on, and TearDown hands it back.
    manager_ = bag->Get_Value("МенеджерГруппировки").AsItf<IGroupingManager>();
    ASSERT_TRUE(manager_);
    // The grouping fields are set by property name through the general object interface, after the
    // grid is fully set up, so captions and summaries are known when the groups are built.
    Query<IObject>(manager_)->Set_PropValue("ПоляГруппировки", Variant("State"));
  }
  void TearDown() override {
    // Null when the case has already freed the manager or let it go, so it is not freed a second
    // time.
    if (manager_) {
      Ptr<IParamValues> bag =
          NewParams({{"Грид", ObjectValue(grid_)}, {"МенеджерГруппировки", Variant(Ptr<IInterface>(manager_))}});
      // Must run before the form is reset: the controller gives the handlers back to the grid, and
      // the form owns that grid.
      CreateController(kFree)->Perform(bag.get());
      manager_ = nullptr;
    }
    form_.reset();
    ScriptedDialogs()->Reset();
  }
  TColumn* col(const char* name) { return grid_->ColumnByFieldName(name); }
  // The row of the group row of a state (shown rows).
  int groupRow(const std::string& state) {
    // Walks the shown rows, which hold records and group rows together. The mark field tells them
    // apart, since a group row carries its group's State as well. Returns -1 when there is no such
    // group.
    for (int r = 0; r < ds_->VisibleCount(); ++r)
      if (IsGroupRow(ds_->Value(r, kAutoGroupDataField)) && ds_->Value(r, "State").AsString() == state) return r;
    return -1;
  }
  int memberRow(const std::string& name) {
    for (int r = 0; r < ds_->VisibleCount(); ++r)
      if (!IsGroupRow(ds_->Value(r, kAutoGroupDataField)) && ds_->Value(r, "Name").AsString() == name) return r;
    return -1;
  }
  std::vector<std::string> members(const std::string& state, const char* field) {
    std::vector<std::string> out;
    for (int r = 0; r < ds_->VisibleCount(); ++r)
      if (!IsGroupRow(ds_->Value(r, kAutoGroupDataField)) && ds_->Value(r, "State").AsString() == state)
        out.push_back(ds_->Value(r, field).AsString());
    // Sorted as text, so the result does not depend on row order, but "100" comes before "20".
    std::sort(out.begin(), out.end());
    return out;
  }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  Ptr<IGroupingManager> manager_;
};

TEST_F(GroupingManagerTest, GroupRowsCarryAggregatesInTheirOwnCells) {
  EXPECT_EQ(Query<IObject>(manager_)->Get_PropValue("ПоляГруппировки").AsString(), "State");
  EXPECT_TRUE(grid_->Options() & cgoGroupingManager);
  auto* manager = dynamic_cast<TGroupHelperEx*>(manager_.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Grid(), grid_);
  // With this option at level 0 the aggregates are put into the summed fields themselves, which is
  // why "Sum" can be read from the group row below.
  EXPECT_EQ(manager->GroupHelper()->GetOptions(0), ghoValuesInFields);
  const int b = groupRow("B");
  ASSERT_GE(b, 0);
  // 10 + 20 + 30 of the B records.
  EXPECT_DOUBLE_EQ(ds_->Value(b, "Sum").AsDouble(), 60);
  // Built from the column's caption, not the field name, followed by the group's value.
  EXPECT_EQ(ds_->Value(b, kAutoGroupNoteField).AsString(), "Состояние: B");
  EXPECT_EQ(ds_->Value(b, kAutoGroupCounterField).AsInt(), 3);
  // A group row shows nothing in a column without summary except its own
  // grouping column.
  EXPECT_EQ(grid_->CellText(b, col("Name")), "");
  // The grouping column is the exception: it has no summary, yet the group row shows its value.
  EXPECT_EQ(grid_->CellText(b, col("State")), "B");
  EXPECT_EQ(grid_->CellText(memberRow("b1"), col("Name")), "b1");
  Ptr<IList> points = manager_->EnumConnectionPoints();
  ASSERT_EQ(points->Count(), 1);
}

TEST_F(GroupingManagerTest, TypedSumSplitsOverMembersAndRecomputes) {
  ASSERT_TRUE(grid_->SetCellText(groupRow("B"), col("Sum"), "90"));
  // 90 is divided equally over three records, not in proportion to the earlier 10, 20 and 30.
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"30", "30", "30"}));
  EXPECT_DOUBLE_EQ(ds_->Value(groupRow("B"), "Sum").AsDouble(), 90);
  // The other group must not be touched by the spreading.
  EXPECT_EQ(members("A", "Sum"), (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(grid_->SetCellText(groupRow("A"), col("Sum"), "100"));
  // The divisor is the group's own record count: 100 over two records gives 50 each.
  EXPECT_EQ(members("A", "Sum"), (std::vector<std::string>{"50", "50"}));
  EXPECT_FALSE(ds_->UpdatesPending() && ds_->UpdateStatus() == usInserted);
}

TEST_F(GroupingManagerTest, TypedTextCopiesAndEmptyTextClears) {
  ASSERT_TRUE(grid_->SetCellText(groupRow("A"), col("Name"), "same"));
  EXPECT_EQ(members("A", "Name"), (std::vector<std::string>{"same", "same"}));
  EXPECT_EQ(members("B", "Name"), (std::vector<std::string>{"b1", "b2", "b3"}));
  ASSERT_TRUE(grid_->SetCellText(groupRow("B"), col("Sum"), ""));
  // Empty text clears the values even in a summed column. Splitting zero would have given "0" in
  // the records instead of nothing.
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"", "", ""}));
}

TEST_F(GroupingManagerTest, CheckBoxOfGroupRow) {
  ASSERT_TRUE(grid_->SetCellCheckState(groupRow("B"), col("Flag"), 1));
  // A check mark is copied, not split: the column has a sum, but each record gets 1 and not a
  // third of it.
  EXPECT_EQ(members("B", "Flag"), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(members("A", "Flag"), (std::vector<std::string>{"0", "0"}));
  // The group row's sum follows the members once a member is posted.
  ASSERT_TRUE(grid_->SetCellCheckState(memberRow("b2"), col("Flag"), 0));
  // The members are now 1, 0 and 1, so the group row reads neither 0 nor 1.
  EXPECT_EQ(grid_->CellCheckState(groupRow("B"), col("Flag")), 8);
  ASSERT_TRUE(grid_->SetCellCheckState(memberRow("b2"), col("Flag"), 1));
  // With the three members at 1 again the sum equals the record count, and the group row is back
  // to checked.
  EXPECT_EQ(grid_->CellCheckState(groupRow("B"), col("Flag")), 1);
  EXPECT_EQ(grid_->CellCheckState(groupRow("A"), col("Flag")), 0);
}

TEST_F(GroupingManagerTest, UnsupportedSummaryIsRefusedWithItsType) {
  col("Sum")->Summary.Kind = skMax;
  // The error does not reach the caller as an exception. The grid reports it in a dialog and
  // returns false, so the text is looked for in the journal.
  EXPECT_FALSE(grid_->SetCellText(groupRow("B"), col("Sum"), "5"));
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_NE(ScriptedDialogs()->Journal()[0].text.find(
                "TSetValueInFictiveRecordInTruncTable: тип группировки не поддерживается: 2"),
            std::string::npos);
  // The refusal comes before any record is changed, so the group is not left half written.
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"10", "20", "30"}));
  // The failed round gave back update mode, events, controls and filter.
  EXPECT_EQ(ds_->UpdateCount(), 0);
  EXPECT_TRUE(ds_->EventsEnabled(ekCreateRecord));
  EXPECT_TRUE(ds_->EventsEnabled(ekOperation));
  EXPECT_FALSE(ds_->ControlsDisabled());
  EXPECT_TRUE(static_cast<bool>(ds_->OnFilterRecord()));
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse);
  // and the next edit runs as usual.
  col("Sum")->Summary.Kind = skSum;
  // Switching the kind back is enough: 3 over three records gives 1 each, so the manager was not
  // left busy by the failure.
  ASSERT_TRUE(grid_->SetCellText(groupRow("B"), col("Sum"), "3"));
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"1", "1", "1"}));
}

TEST_F(GroupingManagerTest, FailingFilterListRestoresTheDataSet) {
  col("State")->Title.Options |= ctoFiltered;
  // A filter that can't be parsed, placed on another column than the one asked for. The list for
  // "Sum" takes in the other columns' filters, so it fails halfway through its work.
  col("State")->Title.Filter = "State = = (";
  // The dataset's own filter is set too, because the controller replaces it while it runs and has
  // to put both the text and the switch back.
  ds_->SetFilter("Sum > 1");
  ds_->SetFiltered(true);
  Ptr<IList> list = Make<TArrayList>();
  Ptr<IParamValues> bag = NewParams(
      {{"Объект", ObjectValue(grid_)}, {"Поле", Variant("Sum")}, {"Список", Variant(Ptr<IInterface>(list))}});
  EXPECT_THROW(CreateController(kFilterList)->Perform(bag.get()), std::exception);
  EXPECT_EQ(ds_->Filter(), "Sum > 1");
  EXPECT_TRUE(ds_->Filtered());
  EXPECT_EQ(ds_->UpdateCount(), 0);
  EXPECT_TRUE(ds_->EventsEnabled(ekCreateRecord));
  EXPECT_TRUE(ds_->EventsEnabled(ekPumpRecord));
  // The result entry is written on success, so a caller must not find one after a failure.
  EXPECT_FALSE(bag->CheckValue("результат"));
  // The grouping's record filter is back: group rows are among the rows.
  int groupRows = 0;
  for (int r = 0; r < ds_->VisibleCount(); ++r) groupRows += IsGroupRow(ds_->Value(r, kAutoGroupDataField));
  EXPECT_EQ(groupRows, 2);
}

TEST_F(GroupingManagerTest, ColumnHandlerOfAnotherSubsystemRunsInstead) {
  struct TCounting : TBaseObject, virtual IController {
    int calls = 0;
    void Perform(IParamValues* params) override {
      ++calls;
      // The handler gets the typed text unconverted and the group row's value from before the
      // edit, here the sum 60.
      EXPECT_EQ(params->Get_Value("НовоеЗначениеТекст").AsString(), "7");
      EXPECT_EQ(params->Get_Value("СтароеЗначение").AsDouble(), 60);
    }
  };
  auto handler = Make<TCounting>();
  manager_->Set_ChangeFictiveValueHandler("Sum", handler);
  // The handler is compared as the same object, so the manager must return what it was given and
  // not a wrapper.
  EXPECT_EQ(manager_->Get_ChangeFictiveValueHandler("Sum"), Ptr<IController>(handler));
  ASSERT_TRUE(grid_->SetCellText(groupRow("B"), col("Sum"), "7"));
  EXPECT_EQ(handler->calls, 1);
  // The records keep their values because the handler takes the place of the built-in splitting
  // and does not change them itself.
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"10", "20", "30"}));
}

TEST_F(GroupingManagerTest, SortKeepsGroupsAndFreeGivesHandlersBack) {
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid_)},
                                     {"МенеджерГруппировки", Variant(Ptr<IInterface>(manager_))},
                                     {"Индекс", Variant("-Sum")}});
  CreateController(kSort)->Perform(bag.get());
  // The controller puts the grouping field and the group mark before the requested order. Groups
  // therefore stay together, and the request sorts the records inside them.
  EXPECT_EQ(bag->Get_Value("Индекс").AsString(), "State;_AutoGroupData;-Sum");
  bag = NewParams({{"Грид", ObjectValue(grid_)}, {"МенеджерГруппировки", Variant(Ptr<IInterface>(manager_))}});
  CreateController(kFree)->Perform(bag.get());
  // Freed just above, so TearDown must not free it again.
  manager_ = nullptr;
  EXPECT_FALSE(grid_->Options() & cgoGroupingManager);
  // The two group rows are gone and the five records remain.
  EXPECT_EQ(ds_->RecordCount(), 5);
  // The fixture set no handlers of its own, so giving back the earlier state means that these are
  // empty again.
  EXPECT_FALSE(static_cast<bool>(col("Sum")->OnSetText));
  EXPECT_FALSE(static_cast<bool>(grid_->OnGroupByColumns));
  EXPECT_FALSE(static_cast<bool>(ds_->OnFilterRecord()));
}

TEST_F(GroupingManagerTest, AutoFilterListsRealValuesOnceSortedUnderOtherFilters) {
  // Turns a list into short texts: "*" after a value chosen by the column's filter, "!" after a
  // fixed item such as cancel or custom. One comparison then covers content, order and marks.
  const auto listOf = [&](const char* field) {
    Ptr<IList> list = Make<TArrayList>();
    Ptr<IParamValues> bag = NewParams(
        {{"Объект", ObjectValue(grid_)}, {"Поле", Variant(field)}, {"Список", Variant(Ptr<IInterface>(list))}});
    CreateController(kFilterList)->Perform(bag.get());
    EXPECT_TRUE(bag->Get_Value("результат").AsBool());
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) {
      Ptr<IParamValues> item = list->Get(i).AsItf<IParamValues>();
      out.push_back(item->Get_Value(kFilterItemCaption).AsString() +
                    (item->Get_Value(kFilterItemChosen).AsBool() ? "*" : "") +
                    (item->Get_Value(kFilterItemFixed).AsBool() ? "!" : ""));
    }
    return out;
  };
  const std::string cancel = std::string(kGridFilterCancelText) + "!", custom = std::string(kGridFilterCustomText) + "!";
  EXPECT_EQ(listOf("State"), (std::vector<std::string>{cancel, custom, "A", "B"}));
  // Sorted as numbers, since text order would put "10" before "2". The group sums 3 and 60 are
  // missing because group rows are left out.
  EXPECT_EQ(listOf("Sum"), (std::vector<std::string>{cancel, custom, "1", "2", "10", "20", "30"}));
  // Another column's filter narrows the list; the column's own filter marks
  // its chosen values.
  col("State")->Title.Options |= ctoFiltered;
  col("State")->Title.Filter = "(State='B')";
  col("Sum")->Title.Filter = "(Sum in (10,30))";
  // State='B' leaves 10, 20 and 30. The filter of "Sum" itself does not narrow its own list, so 20
  // is still offered, without a mark.
  EXPECT_EQ(listOf("Sum"), (std::vector<std::string>{cancel, custom, "10*", "20", "30*"}));
  // The grid's rows and its record filter are as they were.
  EXPECT_EQ(ds_->RecordCount(), 7);
  EXPECT_TRUE(static_cast<bool>(ds_->OnFilterRecord()));
  EXPECT_EQ(ds_->Filter(), "");
}

TEST_F(GroupingManagerTest, GridsOwnFilterListFeedsTheAutoFilterList) {
  // The grid's own list over the grouped rows: a value chosen there is the
  // column's title filter with the filtered option.
  std::vector<std::string> items;
  ASSERT_TRUE(grid_->DropDownFilter(col("State"), items));
  ASSERT_EQ(items, (std::vector<std::string>{kGridFilterCancelText, kGridFilterCustomText, "A", "B"}));
  // Index 3 is "B": the cancel and custom items take 0 and 1, and the values start at 2.
  ASSERT_TRUE(grid_->CloseUpFilter(col("State"), items, 3));
  EXPECT_EQ(col("State")->Title.Filter, "(State='B')");
  EXPECT_TRUE(col("State")->Title.Options & ctoFiltered);
  Ptr<IList> list = Make<TArrayList>();
  Ptr<IParamValues> bag = NewParams(
      {{"Объект", ObjectValue(grid_)}, {"Поле", Variant("Name")}, {"Список", Variant(Ptr<IInterface>(list))}});
  CreateController(kFilterList)->Perform(bag.get());
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i)
    if (!list->Get(i).AsItf<IParamValues>()->Get_Value(kFilterItemFixed).AsBool())
      names.push_back(list->Get(i).AsItf<IParamValues>()->Get_Value(kFilterItemCaption).AsString());
  // Names of group A are kept out by the filter just chosen, and group rows add no empty name.
  EXPECT_EQ(names, (std::vector<std::string>{"b1", "b2", "b3"}));
  // Its own list marks the chosen value; the cancel item lets every row in.
  list = Make<TArrayList>();
  bag = NewParams({{"Объект", ObjectValue(grid_)}, {"Поле", Variant("State")}, {"Список", Variant(Ptr<IInterface>(list))}});
  CreateController(kFilterList)->Perform(bag.get());
  // Two fixed items and both states: the list of the filtered column still offers "A", so the user
  // can change the choice.
  ASSERT_EQ(list->Count(), 4);
  EXPECT_TRUE(list->Get(3).AsItf<IParamValues>()->Get_Value(kFilterItemChosen).AsBool());
  EXPECT_FALSE(list->Get(2).AsItf<IParamValues>()->Get_Value(kFilterItemChosen).AsBool());
  ASSERT_TRUE(grid_->CloseUpFilter(col("State"), items, 0));
  EXPECT_EQ(col("State")->Title.Filter, "");
  EXPECT_FALSE(col("State")->Title.Options & ctoFiltered);
  EXPECT_EQ(ds_->RecordCount(), 7);
}

TEST_F(GroupingManagerTest, ManagerKeptPastItsGridTouchesNothingOfIt) {
  // A screen keeps its manager in its cache, which may go after the view.
  form_.reset();
  // Releasing the manager now must not reach for the destroyed grid. It also makes TearDown skip
  // the free controller, which would need that grid.
  manager_ = nullptr;
  // The dataset lives on with its own hooks and no record filter of the
  // grouping: a post groups nothing.
  EXPECT_FALSE(static_cast<bool>(ds_->OnFilterRecord()));
  ds_->Append();
  ds_->FieldByName("ID")->SetValue(Variant(9));
  ds_->FieldByName("State")->SetValue(Variant("C"));
  ds_->Post();
  int groupRows = 0;
  TFilterRecordHook saved;
  // Puts in a filter that hides the group rows and keeps the former one in "saved". The count is
  // then five records plus the new one.
  ShowOnlyRealRecord(*ds_, saved);
  EXPECT_EQ(ds_->RecordCount(), 6);
  ds_->SetOnFilterRecord(saved);
  for (int r = 0; r < ds_->VisibleCount(); ++r) groupRows += IsGroupRow(ds_->Value(r, kAutoGroupDataField));
  // The group rows made earlier stay in the dataset, but the new state "C" gets none, as nothing
  // handles the post any more.
  EXPECT_EQ(groupRows, 2);
}

TEST_F(GroupingManagerTest, PostsWhileAChangeIsHandledStartNoSecondRound) {
  // A handler that posts the group row again and edits a member: the busy
  // manager lets those posts through without handling them.
  struct TPosting : TBaseObject, virtual IController {
    // A plain pointer is enough, since the fixture's dataset outlives the handler in this case.
    TStaticSet* ds = nullptr;
    int calls = 0;
    void Perform(IParamValues* params) override {
      // Ends a nested call at once. If the manager did start a second round, the case would fail
      // on the count instead of recursing without end.
      if (++calls > 1) return;
      // The handler moves the cursor to another record, so the group row's place is kept and
      // restored before control returns to the manager.
      const TBookmark row = ds->GetBookmark();
      ds->Edit();
      ds->Post();
      // Group rows have to be skipped, because the search is for the record named b1 and the rows
      // are mixed.
      ds->First();
      while (!ds->Eof() && (IsGroupRow(ds->FieldByName(kAutoGroupDataField)->Value()) ||
                            ds->FieldByName("Name")->AsString() != "b1"))
        ds->Next();
      ds->Edit();
      ds->FieldByName("Sum")->SetAsFloat(100);
      ds->Post();
      ds->GotoBookmark(row);
      // Asks the manager to regroup after the handler. The posts made inside it were let through
      // without a recount, so the sum would otherwise be out of date.
      params->Set_Value(kRegroupAnswer, Variant(true));
    }
  };
  auto handler = Make<TPosting>();
  handler->ds = ds_.get();
  manager_->Set_ChangeFictiveValueHandler("Sum", handler);
  ASSERT_TRUE(grid_->SetCellText(groupRow("B"), col("Sum"), "1"));
  EXPECT_EQ(handler->calls, 1);
  // In text order, hence "100" first. b1 went from 10 to 100, and the typed 1 was not spread over
  // the group.
  EXPECT_EQ(members("B", "Sum"), (std::vector<std::string>{"100", "20", "30"}));
  // The one regrouping at the end of the round recomputed the group row.
  EXPECT_DOUBLE_EQ(ds_->Value(groupRow("B"), "Sum").AsDouble(), 150);
  // The next post of a member is handled again.
  ASSERT_TRUE(grid_->SetCellText(memberRow("b2"), col("Sum"), "0"));
  // b2 went from 20 to 0, so 150 becomes 130. The manager is no longer busy and recomputes on an
  // ordinary post.
  EXPECT_DOUBLE_EQ(ds_->Value(groupRow("B"), "Sum").AsDouble(), 130);
}

TEST_F(GroupingManagerTest, FailingControllersLeaveGridAndDataSetAsTheyWere) {
  // Creating: a dataset in edit state takes no new fields.
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->Open();
  ds->AppendRecord({Variant(1)});
  // The filter text is set without switching it on, so the check below can tell a restored switch
  // from a restored text.
  ds->SetFilter("ID > 0");
  TCoolGrid* other = NewControl<TCoolGrid>(form_.get(), "Other");
  other->SetDataSet(ds.get());
  // Edit state makes the controller fail when it tries to add its fields, after it may already
  // have started changing the grid and the dataset.
  ds->Edit();
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(other)}});
  EXPECT_THROW(CreateController(kCreate)->Perform(bag.get()), std::exception);
  EXPECT_FALSE(other->Options() & cgoGroupingManager);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ(ds->Filter(), "ID > 0");
  EXPECT_FALSE(bag->CheckValue("МенеджерГруппировки"));
  EXPECT_FALSE(static_cast<bool>(other->OnGroupByColumns));
  EXPECT_EQ(other->ColumnByFieldName(kAutoGroupDataField), nullptr);
  // Leaves edit state before a record is appended for the next check.
  ds->Cancel();
  // The grid still follows its dataset (its own hook is in place).
  ds->AppendRecord({Variant(2)});
  // One record plus the appended one. A hook lost in the failed creation would leave the grid at
  // its old row count.
  EXPECT_EQ(other->View()->model()->rowCount(), 2);
  // Sorting by a field that is not there: the order and the groups stay.
  const std::string index = ds_->IndexFieldNames();
  bag = NewParams({{"Грид", ObjectValue(grid_)},
                   {"МенеджерГруппировки", Variant(Ptr<IInterface>(manager_))},
                   {"Индекс", Variant("НетТакогоПоля")}});
  EXPECT_THROW(CreateController(kSort)->Perform(bag.get()), std::exception);
  EXPECT_EQ(ds_->IndexFieldNames(), index);
  // The entry is rewritten with the grouping fields on success; after a failure the caller finds
  // its own text.
  EXPECT_EQ(bag->Get_Value("Индекс").AsString(), "НетТакогоПоля");
  EXPECT_GE(groupRow("A"), 0);
  // Removing with a grid entry that is no grid: the manager keeps working.
  bag = NewParams({{"Грид", Variant("grid")}, {"МенеджерГруппировки", Variant(Ptr<IInterface>(manager_))}});
  EXPECT_THROW(CreateController(kFree)->Perform(bag.get()), std::exception);
  EXPECT_TRUE(grid_->Options() & cgoGroupingManager);
  // Typing still spreads over the group, 10 over two records giving 5 each, which needs the
  // manager's handlers to be in place.
  ASSERT_TRUE(grid_->SetCellText(groupRow("A"), col("Sum"), "10"));
  EXPECT_EQ(members("A", "Sum"), (std::vector<std::string>{"5", "5"}));
}

TEST_F(GroupingManagerTest, ControllersCheckTheirEntries) {
  Ptr<IParamValues> bag = NewParams();
  EXPECT_THROW(CreateController(kCreate)->Perform(bag.get()), std::exception);
  // Here the grid is right and the manager entry is a number. The refused call leaves the real
  // manager for TearDown to free.
  bag = NewParams({{"Грид", ObjectValue(grid_)}, {"МенеджерГруппировки", Variant(1)}});
  EXPECT_THROW(CreateController(kFree)->Perform(bag.get()), std::exception);
}

}  // namespace
}  // namespace vt
