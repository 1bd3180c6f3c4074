// The layer grid over a dataset: reading without copies, edits through the
// dataset, the state text, selection walks, summaries, paste.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/grid/Grid.h"

namespace vt {
namespace {

// Drives a TCoolGrid bound to a small in-memory dataset and checks both ends: what the grid and
// its Qt model show, and what reaches the records. The fixture makes a new dataset, form and grid
// for each test, and the tests act through the grid's methods, its model, its header or the
// dataset itself. Grid and dataset share one cursor, so a test positions the dataset before it
// reads a field. Records count from 1 in the dataset and rows from 0 in the grid. The platform
// variable has to be set before the Qt application is created, and a value already in the
// environment is kept.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The form owns the grid, so grid_ is a plain pointer that is valid until form_ is reset. The
// dataset is held separately by ds_.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    // The scripted dialogs outlive a single test. Clearing them here lets a test count the journal
    // entries and rely on the default answers.
    ScriptedDialogs()->Reset();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->AddFieldDef("Sum", TFieldType::ftFloat);
    ds_->Open();
    // Other tests depend on these numbers: the sums add up to 180, and each ID equals its record
    // number.
    const std::vector<std::pair<const char*, double>> rows = {
        {"Оплата труда", 100}, {"Услуги связи", 20.5}, {"Транспорт", 7}, {"Аренда", 50}, {"Прочие", 2.5}};
    int id = 1;
    for (auto& [name, sum] : rows) ds_->AppendRecord({Variant(id++), Variant(name), Variant(sum)});
    // Appending leaves the cursor on the new record, so it goes back to the first one, where the
    // tests expect to start.
    ds_->First();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 500, 300);
    grid_ = NewControl<TCoolGrid>(form_.get(), "Grid");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(ds_.get());
  }
  void TearDown() override {
    // The grid goes with the form while the dataset it is bound to still exists.
    form_.reset();
    ScriptedDialogs()->Reset();
  }
  TColumn* col(const char* name) { return grid_->ColumnByFieldName(name); }
  // Moves the shared cursor to the record and leaves it there.
  std::string nameAt(int recNo) {
    ds_->SetRecNo(recNo);
    return ds_->FieldByName("Name")->AsString();
  }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
};

TEST_F(GridTest, TheModelReadsTheDatasetWhereItLies) {
  QAbstractItemModel* m = grid_->View()->model();
  EXPECT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->columnCount(), 3);
  // Model row 1 is record 2, and section 1 is the Name column.
  EXPECT_EQ(m->index(1, 1).data().toString().toStdString(), "Услуги связи");
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString().toStdString(), "Sum");
  EXPECT_EQ(ds_->RecNo(), 1) << "reading cells does not move the cursor";

  // A change made through the dataset is what the grid shows next.
  ds_->SetRecNo(3);
  // The record stays in edit until Post below, so the model has to read the edit buffer to show
  // the new text.
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("Транспортные расходы");
  EXPECT_EQ(m->index(2, 1).data().toString().toStdString(), "Транспортные расходы") << "the edit copy is shown";
  ds_->Post();
  ds_->AppendRecord({Variant(6), Variant("Новая"), Variant(1.0)});
  EXPECT_EQ(m->rowCount(), 6);
  // The appended record is number 6, which is row 5 in the grid.
  EXPECT_EQ(grid_->CurrentRow(), 5) << "the grid follows the cursor";
  ds_->First();
  EXPECT_EQ(grid_->View()->currentIndex().row(), 0);
  // Hidden columns are left out of the view.
  col("ID")->SetVisible(false);
  grid_->ColumnsChanged();
  EXPECT_EQ(m->columnCount(), 2);
  // CellText takes the column object, so it still finds Name although hiding ID moved Name to
  // section 0.
  EXPECT_EQ(grid_->CellText(0, col("Name")), "Оплата труда");
}

TEST_F(GridTest, AnEditInTheGridReachesTheDatasetThroughEditAndPost) {
  QAbstractItemModel* m = grid_->View()->model();
  // One setData call does the whole round: it moves the cursor to record 4, opens the edit, sets
  // the field and, with auto-post on, posts.
  ASSERT_TRUE(m->setData(m->index(3, 1), "Аренда помещений", Qt::EditRole));
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse) << "posted";
  EXPECT_EQ(ds_->RecNo(), 4) << "the cursor is on the edited record";
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Аренда помещений");
  ASSERT_TRUE(grid_->SetCellText(0, col("Sum"), "150.25"));
  EXPECT_DOUBLE_EQ(ds_->FieldByName("Sum")->AsFloat(), 150.25);

  // Without auto-post the edit waits; cancelling it leaves the record as it was.
  grid_->SetOptions(grid_->Options() & ~cgoAutoPost);
  ASSERT_TRUE(grid_->SetCellText(1, col("Name"), "Изменено"));
  EXPECT_EQ(ds_->State(), TDataSetState::dsEdit);
  // The model shows the unposted text, so the change is visible before the record is saved.
  EXPECT_EQ(m->index(1, 1).data().toString().toStdString(), "Изменено");
  grid_->CancelEdit();
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(nameAt(2), "Услуги связи");

  // A value the field refuses: nothing changes, the error is shown.
  EXPECT_FALSE(grid_->SetCellText(2, col("ID"), "не число"));
  // The refused value must not leave the record in edit, or the next cursor move would act on a
  // half-made change.
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse);
  ds_->SetRecNo(3);
  EXPECT_EQ(ds_->FieldByName("ID")->AsInteger(), 3);
  // Exactly one entry: the successful edits above raised no dialog, and the refused one raised a
  // single error.
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].type, TMsgDlgType::Error);

  // Read-only columns and read-only grids refuse edits.
  col("Name")->ReadOnly = true;
  // The column refuses the call itself, and below the model withholds the editable flag, so
  // neither code nor an editor gets past it.
  EXPECT_FALSE(grid_->SetCellText(0, col("Name"), "x"));
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, StateTextRestoresLayoutWidthsAndSorting) {
  // Names and captions with commas, blanks, semicolons and backslashes.
  auto ds = Make<TStaticSet>();
  // The field names contain the characters that separate the parts of the state text, so a state
  // written without escaping could not be read back.
  ds->AddFieldDef("a,b", TFieldType::ftInteger);
  ds->AddFieldDef("c d", TFieldType::ftString, 10);
  ds->AddFieldDef("e\\f;g", TFieldType::ftString, 10);
  ds->Open();
  ds->AppendRecord({Variant(2), Variant("x"), Variant("p")});
  ds->AppendRecord({Variant(1), Variant("y"), Variant("q")});
  grid_->SetDataSet(nullptr);
  // Drops the fixture's columns, so that the three counted below are made from the fields of the
  // new dataset.
  grid_->ClearColumns();
  grid_->SetDataSet(ds.get());
  ASSERT_EQ(grid_->ColumnCount(), 3);
  TColumn* c0 = grid_->Columns(0);
  TColumn* c2 = grid_->Columns(2);
  // The trailing blank is part of the test: reading the state must not trim it.
  c0->Title.Caption = "Код, \\номер ";
  c0->Width = 111;
  c0->Title.Sort = sdDescending;
  c2->Width = 33;
  grid_->Columns(1)->SetVisible(false);
  // The order is now "e\f;g", "a,b", "c d", with the last one hidden. The checks on the other grid
  // expect the same order.
  grid_->MoveColumn(c2, 0);
  grid_->ResortColumns();
  const std::string state = grid_->SaveState();

  auto form = std::make_unique<TForm>();
  auto* other = NewControl<TCoolGrid>(form.get(), "Other");
  auto ds2 = Make<TStaticSet>();
  ds2->AssignFields(*ds);
  ds2->Open();
  ds2->AppendRecord({Variant(2), Variant("x"), Variant("p")});
  ds2->AppendRecord({Variant(1), Variant("y"), Variant("q")});
  // This record is in the second dataset alone. It comes first in descending order, which shows
  // that loading the state sorted the dataset it was loaded into.
  ds2->AppendRecord({Variant(3), Variant("z"), Variant("r")});
  other->SetDataSet(ds2.get());
  other->LoadState(state);
  // Saving right after loading must give the same text, which covers the properties not checked
  // one by one below.
  EXPECT_EQ(other->SaveState(), state);
  ASSERT_EQ(other->Columns(0)->FieldName, "e\\f;g");
  EXPECT_EQ(other->Columns(0)->Width, 33);
  EXPECT_EQ(other->Columns(1)->FieldName, "a,b");
  EXPECT_EQ(other->Columns(1)->Title.Caption, "Код, \\номер ");
  EXPECT_EQ(other->Columns(1)->Title.Sort, sdDescending);
  EXPECT_FALSE(other->Columns(2)->Visible());
  // The minus sign marks descending order. The comma here belongs to the field name and does not
  // separate two fields.
  EXPECT_EQ(ds2->IndexFieldNames(), "-a,b");
  ds2->First();
  EXPECT_EQ(ds2->FieldByName("a,b")->AsInteger(), 3) << "sorted descending";
  EXPECT_EQ(other->View()->model()->columnCount(), 2);

  // Texts that are not a state change nothing.
  for (const char* bad : {"", "garbage", "2;x", "1;a\\,b,short"}) {
    other->LoadState(bad);
    // The comparison is with the state loaded before, so a text that is applied in part and then
    // given up would be noticed.
    EXPECT_EQ(other->SaveState(), state) << bad;
  }
}

TEST_F(GridTest, ForSelectionVisitsEachSelectedRecordOncePositionedOnIt) {
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  ds_->SetRecNo(3);
  const TBookmark current = ds_->GetBookmark();
  std::vector<TBookmark> marks;
  // VisibleBuffer counts from 0, so rows 1, 3 and 4 are the records with IDs 2, 4 and 5.
  for (int r : {1, 3, 4}) marks.push_back(ds_->VisibleBuffer(r));
  for (TBookmark bm : marks) grid_->SelectBookmark(bm);
  grid_->SelectBookmark(marks[0]);  // twice: still one
  EXPECT_TRUE(grid_->HasSelection());
  EXPECT_EQ(grid_->SelectionCount(), 3);
  EXPECT_TRUE(grid_->IsBookmarkSelected(marks[1]));
  // The cursor stands on record 3, which was not selected: being current does not make a record
  // part of the selection.
  EXPECT_FALSE(grid_->IsBookmarkSelected(current));

  std::vector<int> ids;
  std::vector<TBookmark> seen;
  // The first callback gets the dataset already positioned on the record, the second gets the
  // bookmark. Both follow the same order, as the two checks below show.
  grid_->ForSelection([&](TStaticSet& ds) { ids.push_back(ds.FieldByName("ID")->AsInteger()); },
                      [&](TBookmark bm) { seen.push_back(bm); });
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(grid_->SelectionCount(), 3) << "the walk keeps the selection";
  EXPECT_EQ(seen, marks);
  EXPECT_EQ(ds_->GetBookmark(), current) << "the cursor comes back";

  // Returns the number of records written. IDs 2, 4 and 5 now have the sum 1, while 1 and 3 keep
  // 100 and 7, so the total is 110.
  EXPECT_EQ(grid_->ForMultiAssign("Sum", Variant(1.0)), 3);
  double total = 0;
  for (ds_->First(); !ds_->Eof(); ds_->Next()) total += ds_->FieldByName("Sum")->AsFloat();
  EXPECT_DOUBLE_EQ(total, 100 + 1 + 7 + 1 + 1);

  // Without a selection the current record is the one visited.
  grid_->ClearSelection();
  ds_->SetRecNo(3);
  ids.clear();
  grid_->ForSelection([&](TStaticSet& ds) { ids.push_back(ds.FieldByName("ID")->AsInteger()); });
  EXPECT_EQ(ids, (std::vector<int>{3}));
}

TEST_F(GridTest, SummariesOverTheRowsShown) {
  struct Case {
    TSummaryKind kind;
    const char* format;
    std::string text;
  };
  // The average is 180 / 5 = 36. An empty format shows the plain number, and skNone gives an empty
  // text.
  const std::vector<Case> cases = {{skSum, "#,##0.00", "180.00"}, {skAverage, "0.0", "36.0"}, {skMax, "", "100"},
                                   {skMin, "0.00", "2.50"},      {skCount, "", "5"},          {skNone, "", ""}};
  for (const auto& c : cases) {
    col("Sum")->Summary = {c.kind, c.format};
    EXPECT_EQ(grid_->SummaryText(col("Sum")), c.text) << c.kind;
  }
  col("Sum")->Summary = {skSum, "#,##0.00"};
  ds_->SetRecNo(1);
  ds_->Edit();
  ds_->FieldByName("Sum")->SetAsFloat(1234567);
  ds_->Post();
  // The other four rows add up to 80, so the total is 1234567 + 80 = 1234647. The comma in the
  // format asks for groups, which are shown parted by a space.
  EXPECT_EQ(grid_->SummaryText(col("Sum")), "1 234 647.00");
  ds_->SetFilter("Sum < 10");
  ds_->SetFiltered(true);
  // The filter leaves 7 and 2.5, so the summary follows the filtered rows and not the whole
  // dataset.
  EXPECT_EQ(grid_->SummaryText(col("Sum")), "9.50");
  EXPECT_EQ(grid_->View()->model()->rowCount(), 2);
}

TEST_F(GridTest, OwnFilterListOffersEachValueOnceAndSetsTheTitleFilter) {
  // The new row repeats the sum 7, so the list below can show that a value is offered once. Its
  // name holds an apostrophe to test the quoting.
  ds_->AppendRecord({Variant(6), Variant("O'Neil; drop table LayerData"), Variant(7.0)});
  std::vector<std::string> items;
  ASSERT_TRUE(grid_->DropDownFilter(col("Sum"), items));
  // Items 0 and 1 are the fixed commands and the values start at 2. They are sorted as numbers: as
  // text, "100" would come before "2.5".
  EXPECT_EQ(items, (std::vector<std::string>{kGridFilterCancelText, kGridFilterCustomText, "2.5", "7", "20.5", "50",
                                             "100"}));
  // The value chosen becomes the column's title filter; without a handler
  // of the columns' filter the grid filters its own rows.
  ASSERT_TRUE(grid_->CloseUpFilter(col("Sum"), items, 3));
  // Item 3 is the value 7, which records 3 and 6 share, hence the count of 2 below.
  EXPECT_EQ(col("Sum")->Title.Filter, "(Sum=7)");
  EXPECT_TRUE(col("Sum")->Title.Options & ctoFiltered);
  EXPECT_EQ(grid_->GetColumnsFilter(), "(Sum=7)");
  EXPECT_EQ(ds_->RecordCount(), 2);
  // Another column's list is over the rows the first one lets through; a
  // hostile text stays a quoted value.
  ASSERT_TRUE(grid_->DropDownFilter(col("Name"), items));
  ASSERT_EQ(items, (std::vector<std::string>{kGridFilterCancelText, kGridFilterCustomText,
                                             "O'Neil; drop table LayerData", "Транспорт"}));
  ASSERT_TRUE(grid_->CloseUpFilter(col("Name"), items, 2));
  // The apostrophe is doubled, so the text after it stays inside the quoted value and is not read
  // as part of the condition.
  EXPECT_EQ(col("Name")->Title.Filter, "(Name='O''Neil; drop table LayerData')");
  EXPECT_EQ(ds_->RecordCount(), 1);
  // The custom item is the caller's; the cancel item clears the column.
  EXPECT_FALSE(grid_->CloseUpFilter(col("Name"), items, 1));
  // Clearing goes column by column, and the six records are back once both title filters are gone.
  ASSERT_TRUE(grid_->CloseUpFilter(col("Name"), items, 0));
  ASSERT_TRUE(grid_->CloseUpFilter(col("Sum"), items, 0));
  EXPECT_FALSE(col("Sum")->Title.Options & ctoFiltered);
  EXPECT_EQ(grid_->GetColumnsFilter(), "");
  EXPECT_EQ(ds_->RecordCount(), 6);
  // The list has four items, so index 9 is out of range and is refused.
  EXPECT_FALSE(grid_->CloseUpFilter(col("Sum"), items, 9));
  // A value title filter keeps its form; handlers answer in the grid's place.
  col("ID")->Title.Filter = "3";
  // A title filter that is a bare value is joined to its field name. Filters chosen from the list
  // are already whole conditions in parentheses.
  EXPECT_EQ(grid_->GetColumnsFilter(), "ID=3");
  // Returning true tells the grid that the handler filled the list, so the grid's own items are
  // left out.
  grid_->OnDropDownFilter = [](TCoolGrid*, TColumn*, std::vector<std::string>& list) {
    list = {"own"};
    return true;
  };
  ASSERT_TRUE(grid_->DropDownFilter(col("Sum"), items));
  EXPECT_EQ(items, std::vector<std::string>{"own"});
}

TEST_F(GridTest, PasteEditsRowsFromTheCurrentOneAndAppendsTheRest) {
  std::vector<int> notes;
  std::vector<std::string> modeSeen;
  grid_->OnNotification = [&](TCoolGrid*, int code) { notes.push_back(code); };
  // The handler runs for each cell set in this column and records the dataset parameter at that
  // moment, which shows that the paste mode is on while the values are written.
  col("Name")->OnSetText = [&](TColumn*, const std::string&, bool&) { modeSeen.push_back(ds_->GetParam("InPasteMode")); };
  ds_->SetRecNo(4);
  grid_->SetSelectedColumn(col("Name"));
  notes.clear();  // the column selection reported itself
  // The paste starts at record 4 in the Name column, so the tab moves on to Sum. Both kinds of
  // line ending are accepted, and the final one does not add a third row.
  EXPECT_EQ(grid_->PasteText("Аренда-2\t60\r\nНовая\t8\n"), 2);
  EXPECT_EQ(notes, (std::vector<int>{gnPasteBegin, gnPasteEnd}));
  EXPECT_EQ(modeSeen, (std::vector<std::string>{"1", "1"}));
  // The parameter must be empty again after the paste, or later edits would be taken for pasted
  // ones.
  EXPECT_EQ(ds_->GetParam("InPasteMode"), "");
  EXPECT_EQ(ds_->RecordCount(), 5);
  ds_->SetRecNo(4);
  EXPECT_DOUBLE_EQ(ds_->FieldByName("Sum")->AsFloat(), 60);
  ds_->SetRecNo(5);
  EXPECT_DOUBLE_EQ(ds_->FieldByName("Sum")->AsFloat(), 8);
  EXPECT_EQ(ds_->FieldByName("ID")->AsInteger(), 5) << "columns left of the paste keep their values";

  col("Name")->OnSetText = nullptr;
  ds_->SetRecNo(5);
  grid_->SetSelectedColumn(col("Name"));
  // The first line goes into record 5, the last one, so the second line finds no record and is
  // appended as the sixth.
  EXPECT_EQ(grid_->PasteText("Ещё\t1\nИ ещё\t2"), 2);
  EXPECT_EQ(ds_->RecordCount(), 6) << "one row edited, one appended";

  // Copy leaves out the columns marked so.
  col("ID")->Options |= coNoCopy;
  ds_->First();
  // With no rows selected the copy holds the current record: cells parted by tabs and a line end
  // after them.
  EXPECT_EQ(grid_->CopyText(), "Оплата труда\t100\n");
}

TEST_F(GridTest, TitleClickSortsAndGroupingFiresItsPhases) {
  std::vector<int> phases;
  grid_->OnModifyQuery = [&](TCoolGrid*, int phase, bool&) { phases.push_back(phase); };
  // Emitting the header's signal directly stands for a click on the Name title and needs no
  // visible window. A second click on the same title turns the order round.
  grid_->View()->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(ds_->IndexFieldNames(), "Name");
  ds_->First();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Аренда");
  grid_->View()->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(ds_->IndexFieldNames(), "-Name");

  grid_->GroupByColumns({col("Sum")});
  // The handler has been collecting since before the title clicks, so this list covers the clicks
  // as well as the grouping.
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(grid_->GroupingList().size(), 1u);
  EXPECT_EQ(grid_->GroupingList()[0].Column, col("Sum"));
  bool handled = true;
  grid_->OnSortByColumns = [&](TCoolGrid*, const std::vector<TColumn*>& cols, bool& h) {
    // Setting the flag to true tells the grid that the sorting is done, so it must leave
    // IndexFieldNames as it was.
    h = handled;
    EXPECT_EQ(cols.size(), 1u);
  };
  const std::string before = ds_->IndexFieldNames();
  grid_->GroupByColumns({col("ID")});
  EXPECT_EQ(ds_->IndexFieldNames(), before) << "the handler sorted";
}

TEST_F(GridTest, NodeColumnAndPlaneView) {
  TNodeColumn* node = grid_->AddNodeColumn("Name", "Дерево");
  // The handler reads the dataset's current record, so the grid has to make the row it asks about
  // current before the call. ID 1 gives level 1 and ID 2 gives level 0.
  node->OnGetLevel = [&](TNodeColumn*, int& level) { level = ds_->FieldByName("ID")->AsInteger() % 2; };
  node->OnGetNodeState = [&](TNodeColumn*, bool& children, bool& expanded) {
    children = ds_->FieldByName("ID")->AsInteger() == 2;
    expanded = true;
  };
  EXPECT_EQ(grid_->Columns(0), node);
  // Row 0 is at level 1 and has no children, so blanks stand where row 1 shows its expand mark.
  EXPECT_EQ(grid_->CellText(0, node), "     Оплата труда");
  EXPECT_EQ(grid_->CellText(1, node), "▾ Услуги связи");
  std::vector<std::string> changes;
  node->OnNodeStateChange = [&](TNodeColumn*, bool expand) {
    changes.push_back(ds_->FieldByName("Name")->AsString() + (expand ? " +" : " -"));
  };
  // Only a real change of state reaches the handler. OnGetNodeState reports the node as expanded
  // each time, so folding is a change and expanding is not.
  grid_->ToggleNode(1, false);
  grid_->ToggleNode(1, true);  // already expanded: nothing
  grid_->ToggleNode(0, false);  // no children: nothing
  EXPECT_EQ(changes, (std::vector<std::string>{"Услуги связи -"}));
  grid_->SetPlaneView();
  // The plane view shows the bare value, without indent or mark.
  EXPECT_EQ(grid_->CellText(0, node), "Оплата труда");
  grid_->ResetPlaneView();
  EXPECT_FALSE(grid_->PlaneView());
}

TEST_F(GridTest, NavigatorMovesAndDeletesAfterAsking) {
  auto* nav = NewControl<TDBNavigatorEx>(form_.get(), "Nav");
  nav->SetDataSet(ds_.get());
  nav->BtnClick(nbLast);
  EXPECT_EQ(ds_->RecNo(), 5);
  EXPECT_EQ(grid_->CurrentRow(), 4);
  nav->BtnClick(nbDelete);
  // No answer was queued, so the confirmation is declined and the record stays.
  EXPECT_EQ(ds_->RecordCount(), 5) << "the batch default answers No";
  // Queues the answer for the next dialog. The cursor is still on record 5, so that is the record
  // deleted.
  ScriptedDialogs()->PushAnswer(mrYes);
  nav->BtnClick(nbDelete);
  EXPECT_EQ(ds_->RecordCount(), 4);
  EXPECT_EQ(grid_->View()->model()->rowCount(), 4);
}

TEST_F(GridTest, InPlaceEditorsFollowTheColumnsEditStyle) {
  // A pick list makes the in-place editor a combo box, and an ellipsis button makes it a line edit
  // with one action that serves as the button.
  col("Name")->PickList = {"Оплата труда", "Услуги связи", "Аренда"};
  col("Sum")->ButtonStyle = cbsEllipsis;
  int clicked = 0;
  col("Sum")->OnEditButtonClick = [&](TColumn*) { ++clicked; };
  QAbstractItemModel* m = grid_->View()->model();
  QStyleOptionViewItem opt;
  // The editor is created through the delegate directly and not by the view, so the test has to
  // delete it itself.
  auto* combo = qobject_cast<QComboBox*>(
      grid_->View()->itemDelegate()->createEditor(grid_->View()->viewport(), opt, m->index(0, 1)));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->completer()->filterMode(), Qt::MatchContains) << "the list is searched by any part";
  combo->setCurrentText("Аренда");
  // Does what the view does when an editor closes: the text goes through the model and so through
  // the dataset's edit and post.
  grid_->View()->itemDelegate()->setModelData(combo, m, m->index(0, 1));
  EXPECT_EQ(nameAt(1), "Аренда");
  delete combo;
  auto* edit = qobject_cast<QLineEdit*>(
      grid_->View()->itemDelegate()->createEditor(grid_->View()->viewport(), opt, m->index(0, 2)));
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->actions().size(), 1);
  edit->actions()[0]->trigger();
  EXPECT_EQ(clicked, 1);
  delete edit;
}

TEST_F(GridTest, PictureColumnShowsTheImageOfItsValue) {
  TImageList pictures(8, 8);
  // The cell value is used as the image index. Two glyphs take indexes 0 and 1, so ID 1 has a
  // picture and ID 3 in row 2 has none.
  pictures.AddGlyph(clRed);
  pictures.AddGlyph(clGreen);
  ds_->First();
  ds_->Edit();
  ds_->FieldByName("ID")->SetAsInteger(1);
  ds_->Post();
  col("ID")->Pictures = &pictures;
  QAbstractItemModel* m = grid_->View()->model();
  EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  // The picture replaces the number, so the display text must be empty.
  EXPECT_TRUE(m->index(0, 0).data(Qt::DisplayRole).toString().isEmpty());
  EXPECT_TRUE(m->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull()) << "no picture 3";
  // The image list is a local variable while the grid lives until TearDown, so the column must let
  // go of it first.
  col("ID")->Pictures = nullptr;
}

TEST_F(GridTest, GridClassesCanBeMadeByName) {
  for (const char* name : {"TCoolGrid", "TDBNavigatorEx", "TGridToolButton", "TBlockTree", "TButtonEdit",
                           "TParamsObjectInspector"}) {
    TControl* c = ControlClasses::Create(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(std::string(c->ClassName()), name);
    // The control was created without a parent, so no form would free it.
    FreeControl(c);
  }
}

TEST_F(GridTest, BigDatasetOpensWithoutCopyingRows) {
  auto big = Make<TStaticSet>();
  big->AddFieldDef("N", TFieldType::ftInteger);
  big->Open();
  // The bracket holds back the dataset's notifications while 100000 rows are added.
  big->BeginUpdate();
  for (int i = 0; i < 100000; ++i) {
    // The rows are written straight into their record buffers, without an edit and post for each,
    // and are marked as unmodified.
    TRecordBuffer b = big->AppendBuffer(usUnmodified);
    big->Relation().Sector(0).SetBufInteger(b, i);
  }
  big->EndUpdate();
  big->First();
  grid_->SetDataSet(nullptr);
  grid_->ClearColumns();
  grid_->SetDataSet(big.get());
  EXPECT_EQ(grid_->View()->model()->rowCount(), 100000);
  big->Last();
  EXPECT_EQ(grid_->CurrentRow(), 99999);
  EXPECT_EQ(grid_->View()->model()->index(99999, 0).data().toString().toStdString(), "99999");
  // The big dataset ends with this function, before the form and its grid do, so the grid is
  // detached first.
  grid_->SetDataSet(nullptr);
}


// Code 18 tells that the current record or the rows shown changed.
TEST_F(GridTest, Code18FollowsTheCursorPostsDeletesAndReopens) {
  std::vector<int> codes;
  grid_->OnNotification = [&](TCoolGrid*, int code) {
    // Other codes also reach this handler and are left out, so that a step cannot pass because of
    // some unrelated notification.
    if (code == gnRecordsChanged) codes.push_back(code);
  };
  // The steps run in order on the same dataset, and each one starts where the one before left it:
  // the edit and the delete both act on record 2, reached by the first step.
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"cursor move", [&] { ds_->Next(); }},
      {"post", [&] {
         ds_->Edit();
         ds_->FieldByName("Sum")->SetAsFloat(1);
         ds_->Post();
       }},
      {"delete", [&] { ds_->Delete(); }},
      {"reopen", [&] {
         ds_->Close();
         ds_->Open();
       }},
      {"grouping set", [&] { grid_->SetGroupingText("Name"); }},
  };
  for (const Step& s : steps) {
    codes.clear();
    s.run();
    // At least one notification is required. Several for one step are accepted.
    EXPECT_FALSE(codes.empty()) << s.what;
  }
  // Not while the grid's updates are bracketed.
  codes.clear();
  grid_->BeginUpdate();
  ds_->First();
  ds_->Next();
  grid_->EndUpdate();
  // Checked after EndUpdate, so the bracket must not send a delayed notification for the moves
  // made inside it either.
  EXPECT_TRUE(codes.empty());
}

TEST_F(GridTest, ModifyQueryGuardsCellEditsAndAnswersTrueWithoutHandler) {
  // Without a handler the answer is yes, so a grid that nobody guards can be edited.
  EXPECT_TRUE(grid_->ModifyQuery(1));
  std::vector<int> kinds;
  // The handler reads this variable by reference, so one handler serves both the refusal and the
  // later permission.
  bool allow = false;
  grid_->OnModifyQuery = [&](TCoolGrid*, int kind, bool& allowed) {
    kinds.push_back(kind);
    allowed = allow;
  };
  EXPECT_FALSE(grid_->SetCellText(0, col("Name"), "Запрещено"));
  // A cell edit asks once, with kind 2, and the refusal must come before the dataset is changed.
  EXPECT_EQ(kinds, std::vector<int>{2});
  ds_->First();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Оплата труда");
  allow = true;
  EXPECT_TRUE(grid_->SetCellText(0, col("Name"), "Разрешено"));
  ds_->First();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Разрешено");
}

// Ctrl+S is the save action: the owner's handler takes it first; without
// one the record being edited is posted; in browse state nothing is done.
TEST_F(GridTest, SaveKeyPostsTheEditedRecordUnlessItsOwnerTakesIt) {
  // False means that the key was not used, so it can go on to whoever else handles it.
  EXPECT_FALSE(grid_->KeyDown('S', ssCtrl));
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("Связь");
  EXPECT_TRUE(grid_->KeyDown('S', ssCtrl));
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Связь");
  std::vector<int> actions;
  grid_->OnKeyMission = [&](TCoolGrid*, int action) {
    actions.push_back(action);
    // Returning true claims the key. The grid then leaves the record in edit, as checked below.
    return action == gkmSave;
  };
  ds_->Edit();
  EXPECT_TRUE(grid_->KeyDown('S', ssCtrl));
  EXPECT_EQ(ds_->State(), TDataSetState::dsEdit);  // the owner took it
  ds_->Cancel();
  EXPECT_EQ(actions, std::vector<int>{gkmSave});
}

TEST_F(GridTest, ACellStartsWithItsRecordsColourAndMayPaintItselfOtherwise) {
  // Colours the records whose sum is above 10, which are rows 0, 1 and 3. Row 2, with the sum 7,
  // keeps no colour of its own.
  grid_->OnDrawRecord = [](TCoolGrid* g, TRecordDrawInfo& info) {
    if (g->DataSet()->FieldByName("Sum")->AsFloat() > 10) info.Color = 0x9EEEEF;
  };
  col("Name")->OnGetDrawInfo = [](TColumn* c, TCellDrawInfo& info) {
    if (c->Field()->AsString() == "Транспорт") info.Color = 0xE8EF9E;
  };
  // A handler that leaves the colour as it comes.
  col("Sum")->OnGetDrawInfo = [](TColumn*, TCellDrawInfo&) {};
  QAbstractItemModel* m = grid_->View()->model();
  // The model takes a section number, so ActiveIndex turns the column into its position among the
  // visible ones.
  auto colour = [&](int row, const char* column) {
    return m->data(m->index(row, col(column)->ActiveIndex()), Qt::BackgroundRole);
  };
  // The colour number holds blue in its high byte and red in its low one, so 0x9EEEEF becomes red
  // EF, green EE and blue 9E.
  EXPECT_EQ(colour(0, "Name").value<QColor>(), QColor(0xEF, 0xEE, 0x9E));  // the record's
  EXPECT_EQ(colour(0, "Sum").value<QColor>(), QColor(0xEF, 0xEE, 0x9E));
  EXPECT_EQ(colour(2, "Name").value<QColor>(), QColor(0x9E, 0xEF, 0xE8));  // the cell's own
  // Neither handler set a colour, so the model returns an invalid value and Qt paints its own
  // background.
  EXPECT_FALSE(colour(2, "Sum").isValid());                                 // neither
  EXPECT_EQ(colour(0, "ID").value<QColor>(), QColor(0xEF, 0xEE, 0x9E));   // no handler
}

TEST_F(GridTest, ColumnSetUpMembersAndDropDownHandlers) {
  TColumn* c = col("Name");
  c->Title.Level = 3;
  c->Title.Color = 0x808080;
  c->Title.FontColor = 0xFFFFFF;
  c->Title.Options |= ctoFieldColumn;
  c->WordWrap = true;
  c->DependentFields = "Name;Sum";
  c->CopyFields = "Name;Sum";
  grid_->KeyFieldText = "[NaturalKey]";
  QAbstractItemModel* m = grid_->View()->model();
  const int section = c->ActiveIndex();
  EXPECT_EQ(m->headerData(section, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(m->headerData(section, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_FALSE(m->headerData(col("Sum")->ActiveIndex(), Qt::Horizontal, Qt::BackgroundRole).isValid());
  // A hidden column (0x080) is kept and can be shown again.
  col("Sum")->SetVisible(false);
  EXPECT_EQ(grid_->ColumnCount(), 3);
  // A hidden column stays in the list of columns but has no place in the view, which -1 stands
  // for. Code that uses ActiveIndex as a section number has to check for it.
  EXPECT_EQ(col("Sum")->ActiveIndex(), -1);
  col("Sum")->SetVisible(true);
  EXPECT_GE(col("Sum")->ActiveIndex(), 0);

  std::vector<std::string> list;
  // There is neither a handler nor a pick list, so there is nothing to drop down.
  EXPECT_FALSE(grid_->DropDownList(c, list));
  c->OnDropDownList = [](TColumn*, std::vector<std::string>& l) { l = {"Очистить"}; };
  int chosen = -1;
  // Gets the list as it was offered together with the chosen index, so the handler can look up the
  // text without building the list again.
  c->OnCloseUpList = [&](TColumn*, const std::vector<std::string>& l, int index) {
    chosen = index;
    EXPECT_EQ(l.size(), 1u);
  };
  EXPECT_TRUE(grid_->DropDownList(c, list));
  EXPECT_EQ(list, std::vector<std::string>{"Очистить"});
  EXPECT_TRUE(grid_->CloseUpList(c, 0));
  EXPECT_EQ(chosen, 0);
}

TEST_F(GridTest, NavigatorButtonsFollowTheirEnabledBits) {
  auto* nav = NewControl<TDBNavigatorEx>(form_.get(), "Nav");
  nav->SetDataSet(ds_.get());
  EXPECT_TRUE(nav->ButtonEnabled(nbDelete));
  nav->SetButtonEnabled(nbDelete, false);
  nav->SetButtonEnabled(nbInsert, false);
  // Refreshing works out the buttons again from the dataset and must not bring back those switched
  // off by hand.
  nav->RefreshState();
  EXPECT_FALSE(nav->ButtonEnabled(nbDelete));
  EXPECT_FALSE(nav->ButtonEnabled(nbInsert));
  EXPECT_TRUE(nav->ButtonEnabled(nbEdit));
  // The button's number is its bit position, so the mask holds two bits here and enabling Delete
  // again clears one of them.
  EXPECT_EQ(nav->DisabledButtons(), (1u << nbDelete) | (1u << nbInsert));
  nav->SetButtonEnabled(nbDelete, true);
  EXPECT_TRUE(nav->ButtonEnabled(nbDelete));
}

// Title levels: the columns after a column of a lower level are its
// sub-columns; the user folds and marks titles in the title rows.
TEST_F(GridTest, TitleLevelsAreFoldedAndMarkedByTheUser) {
  // ID is the title over Name and Sum alone (its own cells only folded).
  col("ID")->Options |= coTitleOverSubColumns;
  // ID stays at level 0, so Name and Sum after it become its sub-columns and the header needs two
  // title rows.
  col("Name")->Title.Level = 1;
  col("Sum")->Title.Level = 1;
  grid_->SetOptions(grid_->Options() | cgoTitleMarks);
  grid_->ColumnsChanged();
  form_->SetBounds(0, 0, 500, 300);
  // The clicks below need real section positions and heights, which the header has after the form
  // is shown and the pending events are handled.
  form_->Show();
  QApplication::processEvents();
  QHeaderView* header = grid_->View()->horizontalHeader();
  EXPECT_EQ(grid_->TitleLevels(), 2);
  // ID stands over its sub-columns alone, so its own section is hidden while it is unfolded.
  EXPECT_TRUE(header->isSectionHidden(0));
  EXPECT_GE(header->height(), 2 * 20);
  std::vector<std::pair<std::string, bool>> changes;
  for (const char* n : {"ID", "Name"})
    col(n)->OnMarkedChange = [&](TColumn* c, bool marked) { changes.emplace_back(c->FieldName, marked); };
  // Sends a press and a release to the header's viewport. sendEvent delivers at once, so the
  // result can be checked on the next line.
  const auto click = [&](int x, int y) {
    const QPoint at(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
  };
  // With two title rows this is the height of one: a y of line / 2 hits the upper title, and line
  // + line / 2 the lower one.
  const int line = header->height() / 2;
  // ID's own section is hidden, so its title starts at the left edge of the Name section.
  const int nameX = header->sectionViewportPosition(1);
  // The mark box of the title over the row, then of a sub-column's title.
  click(nameX + 8, line / 2);
  EXPECT_TRUE(col("ID")->Title.Marked);
  click(nameX + 8, line + line / 2);
  EXPECT_TRUE(col("Name")->Title.Marked);
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{{"ID", true}, {"Name", true}}));
  EXPECT_EQ(col("ID")->Title.Sort, sdNone) << "a title over sub-columns does not sort";
  // The fold box: the title's own cells come, the sub-columns go.
  click(nameX + 8 + 17, line / 2);
  EXPECT_TRUE(col("ID")->Title.Collapsed);
  EXPECT_FALSE(header->isSectionHidden(0));
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_TRUE(header->isSectionHidden(2));
  // With the sub-columns gone one title row is left, so the row height worked out above no longer
  // applies.
  EXPECT_EQ(grid_->TitleLevels(), 1);
  EXPECT_TRUE(grid_->ColumnCellsShown(col("ID")));
  col("ID")->SetCollapsed(false);
  EXPECT_TRUE(header->isSectionHidden(0));
  EXPECT_EQ(header->sectionSize(1), col("Name")->Width);
  // Folded inside a layout bracket (as a loaded state folds it).
  grid_->BeginLayout();
  // Sets the bare field without SetCollapsed. EndLayout has to notice the change and hide the
  // sub-columns.
  col("ID")->Title.Collapsed = true;
  grid_->EndLayout();
  EXPECT_TRUE(header->isSectionHidden(1));
  form_->Hide();
}

// Which cells the title levels show: an unfolded title keeps its own cells
// left of its sub-columns unless it stands over the sub-columns alone.
TEST_F(GridTest, UnfoldedTitlesKeepTheirOwnCellsUnlessOverSubColumnsOnly) {
  struct Case {
    const char* what;
    int levels[3];          // ID, Name, Sum
    const char* overOnly;   // the column with coTitleOverSubColumns
    const char* folded;     // the column folded
    int shown[3];
    int rows;
  };
  // An example: with levels 0, 1, 2 and Name folded, ID and Name keep their cells, Sum goes, and
  // the third title row goes with it, leaving two. With equal levels no column has sub-columns, so
  // the option and the fold on ID change nothing.
  const Case cases[] = {
      {"a title keeps its cells", {0, 1, 1}, "", "", {1, 1, 1}, 2},
      {"a title over its sub-columns only", {0, 1, 1}, "ID", "", {0, 1, 1}, 2},
      {"folded", {0, 1, 1}, "", "ID", {1, 0, 0}, 1},
      {"folded, over sub-columns only", {0, 1, 1}, "ID", "ID", {1, 0, 0}, 1},
      {"a title at the right edge", {0, 0, 1}, "", "", {1, 1, 1}, 2},
      {"the same folded", {0, 0, 1}, "", "Name", {1, 1, 0}, 1},
      {"nested titles", {0, 1, 2}, "", "", {1, 1, 1}, 3},
      {"nested, the inner one over its sub-column only", {0, 1, 2}, "Name", "", {1, 0, 1}, 3},
      {"nested, the inner one folded", {0, 1, 2}, "", "Name", {1, 1, 0}, 2},
      {"nested, the outer one folded", {0, 1, 2}, "", "ID", {1, 0, 0}, 1},
      {"no levels", {0, 0, 0}, "ID", "ID", {1, 1, 1}, 1},
  };
  form_->Show();
  QApplication::processEvents();
  QHeaderView* header = grid_->View()->horizontalHeader();
  const char* names[] = {"ID", "Name", "Sum"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bracket lets the three columns change together, so the grid does not lay out a mixture
    // of the old case and the new one.
    grid_->BeginLayout();
    for (int i = 0; i < 3; ++i) {
      TColumn* column = col(names[i]);
      column->Title.Level = c.levels[i];
      column->Title.Collapsed = std::string(c.folded) == names[i];
      // Level, fold and options are assigned anew for each column, so nothing is carried over from
      // the case before.
      column->Options = std::string(c.overOnly) == names[i] ? coTitleOverSubColumns : 0u;
    }
    grid_->EndLayout();
    grid_->ColumnsChanged();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
      // The grid's own answer and the header's hidden sections are checked separately, since they
      // could drift apart.
      EXPECT_EQ(grid_->ColumnCellsShown(col(names[i])), c.shown[i] == 1) << names[i];
      EXPECT_EQ(header->isSectionHidden(i), c.shown[i] == 0) << names[i];
    }
    EXPECT_EQ(grid_->TitleLevels(), c.rows);
  }
  form_->Hide();
}

// The title over its own column and sub-columns: the fold box stands at
// the column's left; the own column's section under it sorts, the title
// itself does not; the column's cells read as before.
TEST_F(GridTest, ATitleOverItsOwnColumnFoldsAndItsSectionSorts) {
  // Unlike the fold test above, ID does not get coTitleOverSubColumns here, so its own cells stay
  // visible next to those of Name and Sum.
  col("Name")->Title.Level = 1;
  col("Sum")->Title.Level = 1;
  grid_->ColumnsChanged();
  form_->Show();
  QApplication::processEvents();
  QHeaderView* header = grid_->View()->horizontalHeader();
  ASSERT_FALSE(header->isSectionHidden(0));
  EXPECT_EQ(grid_->CellText(0, col("ID")), "1");
  const auto click = [&](int x, int y) {
    const QPoint at(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
  };
  const int line = header->height() / 2;
  // Title marks are off in this test, so the fold box takes the first place at the title's left, 8
  // pixels in. With marks on it stands 17 pixels further right.
  const int idX = header->sectionViewportPosition(0);
  // The title's row over the own column: no sorting.
  click(idX + header->sectionSize(0) / 2 + 10, line / 2);
  // The click lands right of the section's middle, clear of the fold box, so it must neither sort
  // nor fold.
  EXPECT_EQ(col("ID")->Title.Sort, sdNone);
  EXPECT_FALSE(col("ID")->Title.Collapsed);
  // The own column's section under the title sorts by it.
  click(idX + header->sectionSize(0) / 2, line + line / 2);
  // The same column sorts when the lower row is clicked, because that part belongs to the column's
  // own section.
  EXPECT_EQ(col("ID")->Title.Sort, sdAscending);
  // The fold box at the title's left.
  click(idX + 8, line / 2);
  // Folding takes Name and Sum away and keeps ID's own section, which was visible before as well.
  EXPECT_TRUE(col("ID")->Title.Collapsed);
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_FALSE(header->isSectionHidden(0));
  form_->Hide();
}

TEST_F(GridTest, ReadOnlyListColumnsEditThroughTheirListsAndViewText) {
  TColumn* c = col("Sum");
  // Read-only blocks typed text, but the list still opens because its handler does the writing.
  c->ReadOnly = true;
  c->PickList = {"Ноль", "Один"};
  c->OnCloseUpList = [](TColumn* column, const std::vector<std::string>& list, int index) {
    EXPECT_EQ(list.size(), 2u);
    // The handler has to open the edit itself before it sets the field. The grid posts afterwards,
    // as the state check below shows.
    column->Field()->DataSet()->Edit();
    column->Field()->SetAsFloat(index);
  };
  // Typing is refused; the list opens and its choice is stored.
  EXPECT_FALSE(grid_->SetCellText(0, c, "5"));
  ASSERT_TRUE(grid_->EditCell(c));
  auto* combo = qobject_cast<QComboBox*>(grid_->View()->indexWidget(grid_->View()->currentIndex()));
  // The editor may not be registered as the widget of the cell, so the view's children are
  // searched as well.
  if (!combo) combo = grid_->View()->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->count(), 2);
  // Stands for the user picking the second line. The handler stores the index, so the sum becomes
  // 1.
  emit combo->activated(1);
  EXPECT_EQ(ds_->FieldByName("Sum")->AsFloat(), 1.0);
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse) << "posted as the grid posts its edits";
  grid_->CloseEditor(false);

  // A check list: each line's check state comes from the handlers.
  TColumn* n = col("ID");
  n->ReadOnly = true;
  n->Options |= coCheckList;
  n->PickList = {"a", "b", "c"};
  n->OnGetListCheckState = [](TColumn* column, int index, int& state) {
    state = (column->Field()->AsInteger() >> index) & 1;
  };
  n->OnSetListCheckState = [](TColumn* column, int index, int state) {
    TField* f = column->Field();
    f->DataSet()->Edit();
    const int bits = f->AsInteger();
    f->SetAsInteger(state ? bits | (1 << index) : bits & ~(1 << index));
  };
  EXPECT_EQ(grid_->ListCheckState(n, 0), 1);  // ID 1
  EXPECT_TRUE(grid_->SetListCheckState(n, 2, 1));
  EXPECT_EQ(ds_->FieldByName("ID")->AsInteger(), 5);
  // Ends the edit opened by the check list's handler, so that the dsEdit state expected below
  // comes from SetViewText.
  ds_->Post();

  // View text: what the cell shows, and the text put in as typed.
  EXPECT_EQ(col("Name")->ViewText(), "Оплата труда");
  ASSERT_TRUE(col("Name")->SetViewText("Оплата"));
  // Unlike SetCellText with auto-post, SetViewText leaves the record in edit, and the caller has
  // to post it.
  EXPECT_EQ(ds_->State(), TDataSetState::dsEdit);
  ds_->Post();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "Оплата");
}

}  // namespace
}  // namespace vt
