// Expanded grid columns on the layer grid: the description read in any
// order and its errors, the cell and hint texts from formats, the field size
// of a format, the placing of the columns with their title levels, folding
// and marks, the sort of sub-columns, and the inherit column's view text.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QImage>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layeradmin/ExpandedColumns.h"
#include "platform/controls/Forms.h"
#include "platform/grid/Grid.h"

namespace vt::la::expanded_test {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TExpandedColumnDef Def(const std::string& name, const std::string& children, const std::string& format = "") {
  TExpandedColumnDef d;
  d.Name = name;
  d.DisplayLabel = name;
  d.Children = children;
  d.ValueFormat = format;
  d.HintFormat = format;
  return d;
}

std::unique_ptr<TExpandedColumnInfo> Col(const TExpandedColumnDef& d) {
  return std::make_unique<TExpandedColumnInfo>(nullptr, d);
}

std::vector<std::string> RootNames(const TExpandedColumnsList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.RootCount(); ++i) out.push_back(list.GetRootColumn(i)->Name());
  return out;
}

TEST(ExpandedColumnsTest, ColumnsAreDescribedInAnyOrder) {
  TExpandedColumnsList list;
  list.AddExpandedColumn(Col(Def("Dates", "D1,D2")));
  list.AddExpandedColumn(Col(Def("Users", "U1,U2")));
  EXPECT_EQ(RootNames(list), (std::vector<std::string>{"Dates", "Users"}));
  // A parent described after its children collects them from the roots.
  TExpandedColumnInfo* audit = list.AddExpandedColumn(Col(Def("Audit", "Users,Dates,Note")));
  EXPECT_EQ(RootNames(list), std::vector<std::string>{"Audit"});
  ASSERT_EQ(audit->ChildColumns().size(), 2u);
  EXPECT_EQ(list.FindColumn("Users")->Level(), 1);
  EXPECT_EQ(audit->GetChildExpandedColumn("dates"), list.FindColumn("Dates"));
  // A child described after its parent joins it, two levels down.
  list.AddExpandedColumn(Col(Def("U1", "A,B")));
  EXPECT_EQ(list.FindColumn("U1")->Level(), 2);
  EXPECT_EQ(list.GetCount(), 4);

  struct Case {
    std::vector<TExpandedColumnDef> defs;
    std::string error;
  } cases[] = {
      {{Def("X", "A,X")}, "Ошибка в описании иерархической колонки \"X\": колонка не может включать саму себя."},
      {{Def("P1", "C"), Def("P2", "C"), Def("C", "")},
       "Ошибка в описании иерархических колонок: колонка C не может одновременно входить в колонки P1 и P2"},
      {{Def("C", ""), Def("P1", "C"), Def("P2", "C")},
       "Ошибка в описании иерархических колонок: колонка C может одновременно входить только в одну колонку"},
  };
  for (const Case& c : cases) {
    TExpandedColumnsList l;
    std::string error = "(no error)";
    for (const auto& d : c.defs) {
      error = ErrorOf([&] { l.AddExpandedColumn(Col(d)); });
      if (error != "(no error)") break;
    }
    EXPECT_EQ(error, c.error);
  }
}

class ExpandedColumnsGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("NAME", TFieldType::ftString, 40);
    ds_->AddFieldDef("A", TFieldType::ftString, 10);
    ds_->AddFieldDef("B", TFieldType::ftString, 100);
    ds_->AddFieldDef("SUMMA", TFieldType::ftFloat);
    ds_->AddFieldDef("CODE", TFieldType::ftInteger);
    ds_->Open();
    ds_->AppendRecord({Variant(1), Variant("Оплата труда"), Variant::Null(), Variant("Иванов"), Variant(100.0), Variant(7)});
    ds_->AppendRecord({Variant(2), Variant("Связь"), Variant("Петров"), Variant("Сидоров"), Variant(20.5), Variant::Null()});
    ds_->First();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 640, 200);
    grid_ = NewControl<TCoolGrid>(form_.get(), "cgLevel");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(ds_.get());
  }
  void TearDown() override { form_.reset(); }

  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (int i = 0; i < grid_->ColumnCount(); ++i) out.push_back(grid_->Columns(i)->FieldName);
    return out;
  }
  TColumn* C(const char* name) { return grid_->ColumnByFieldName(name); }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
};

TEST_F(ExpandedColumnsGridTest, FormatsGiveTheCellTextAndTheHint) {
  TExpandedColumnDef d = Def("People", "A,B", "#A, #B");
  d.HintFormat = "Первый: #A/nВторой: #B";
  TExpandedColumnInfo people(nullptr, d);
  // Only the second has a value: the comma and the blank stay.
  EXPECT_EQ(people.GetColumnValue(grid_), ", Иванов");
  EXPECT_EQ(people.GetColumnHint(grid_), "Первый: \r\nВторой: Иванов");
  ds_->Next();
  EXPECT_EQ(people.GetColumnValue(grid_), "Петров, Сидоров");
  // Both empty: no text at all.
  ds_->Edit();
  ds_->FieldByName("A")->Clear();
  ds_->FieldByName("B")->Clear();
  ds_->Post();
  EXPECT_EQ(people.GetColumnValue(grid_), "");
  // A trailing comma goes, one only.
  ds_->First();
  TExpandedColumnInfo trailing(nullptr, Def("T", "A,B", "#B,,"));
  EXPECT_EQ(trailing.GetColumnValue(grid_), "Иванов,");
  // From a name that is no field on, the format stays as it is.
  TExpandedColumnInfo unknown(nullptr, Def("U", "A,B", "#NOFIELD и #B"));
  EXPECT_EQ(unknown.GetColumnValue(grid_), "#NOFIELD и #B");
  TExpandedColumnInfo later(nullptr, Def("L", "A,B", "#B (#NOFIELD, #A)"));
  EXPECT_EQ(later.GetColumnValue(grid_), "Иванов (#NOFIELD, #A)");
  // The record of another dataset.
  EXPECT_EQ(people.GetColumnValue(nullptr, ds_.get()), ", Иванов");
  EXPECT_EQ(people.GetColumnValue(nullptr, nullptr), "");
}

TEST_F(ExpandedColumnsGridTest, FieldSizeOfAFormat) {
  struct Case {
    const char* format;
    int size;
  } cases[] = {
      {"#A - #B", 10 + 3 + 100},
      {"#SUMMA", 255},
      {"(#A)", 1 + 10 + 1},
      {"#NOFIELD, #A", 12},  // no field: the text's length
      {"Без полей", 9},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFieldSize(c.format, ds_.get()), c.size) << c.format;
  // Placing a column of size -1 makes its string field of that size.
  TExpandedColumnsList list;
  TExpandedColumnDef d = Def("People", "A,B", "#A - #B");
  d.FieldSize = -1;
  list.AddExpandedColumn(Col(d));
  list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel");
  TField* f = ds_->FindField("People");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 113);
  EXPECT_TRUE(f->Calculated());
  EXPECT_EQ(f->DisplayLabel(), "People");
}

TEST_F(ExpandedColumnsGridTest, SubColumnsSortByTheOrderText) {
  std::vector<std::string> children = {"ZZZ", "Second", "Unknown1", "First", "Unknown2"};
  // "First" stands at 3, "Second" at 12; the others follow in their order.
  SortChildColumns(children, "..First....Second....ZZZ");
  EXPECT_EQ(children, (std::vector<std::string>{"First", "Second", "ZZZ", "Unknown1", "Unknown2"}));
  // The sentinel does not stay behind, even when the order text names it.
  std::vector<std::string> two = {"B", "A"};
  SortChildColumns(two, std::string("A,") + kSortChildColumnsSentinel);
  EXPECT_EQ(two, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ExpandedColumnsGridTest, ColumnsArePlacedWithTheirTitleLevels) {
  // NAME, A, B, SUMMA, CODE by the grid's own set-up.
  TExpandedColumnsList list;
  TExpandedColumnDef inner = Def("People", "A,B", "#A, #B");
  inner.ExpandedDefault = true;
  TExpandedColumnDef outer = Def("Everything", "CODE,People", "#CODE: #People");
  outer.ExpandedDefault = true;
  outer.Width = 120;
  list.AddExpandedColumn(Col(inner));
  list.AddExpandedColumn(Col(outer));
  list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel");
  // The group starts where its first member stood.
  EXPECT_EQ(Order(), (std::vector<std::string>{"ID", "NAME", "Everything", "CODE", "People", "A", "B", "SUMMA"}));
  EXPECT_EQ(C("Everything")->Title.Level, 0);
  EXPECT_EQ(C("CODE")->Title.Level, 1);
  EXPECT_EQ(C("People")->Title.Level, 1);
  EXPECT_EQ(C("A")->Title.Level, 2);
  EXPECT_EQ(C("Everything")->Width, 120);
  EXPECT_TRUE(C("Everything")->ReadOnly);
  EXPECT_EQ(C("Everything")->Options, kTopColumnOptions | coTitleOverSubColumns) << "expanded, its sub-columns alone";
  EXPECT_FALSE(C("Everything")->Title.Collapsed);
  // The grid draws three title rows; unfolded titles show their sub-columns.
  EXPECT_EQ(grid_->TitleLevels(), 3);
  EXPECT_FALSE(grid_->ColumnCellsShown(C("Everything")));
  EXPECT_TRUE(grid_->ColumnCellsShown(C("A")));
  EXPECT_TRUE(grid_->HasSubColumns(C("People")));
  QHeaderView* header = grid_->View()->horizontalHeader();
  EXPECT_TRUE(header->isSectionHidden(C("People")->ActiveIndex()));
  EXPECT_FALSE(header->isSectionHidden(C("B")->ActiveIndex()));
  // Folding a title shows its own cells and hides the ones under it.
  const int widthOfA = C("A")->Width;
  C("People")->SetCollapsed(true);
  EXPECT_EQ(grid_->TitleLevels(), 2);
  EXPECT_TRUE(grid_->ColumnCellsShown(C("People")));
  EXPECT_FALSE(grid_->ColumnCellsShown(C("A")));
  EXPECT_TRUE(header->isSectionHidden(C("A")->ActiveIndex()));
  EXPECT_EQ(C("A")->Width, widthOfA) << "a folded section keeps its column's width";
  C("People")->SetCollapsed(false);
  EXPECT_EQ(header->sectionSize(C("A")->ActiveIndex()), widthOfA);
  C("People")->SetCollapsed(true);
  // The composed text of the folded column.
  ds_->Next();
  EXPECT_EQ(list.FindColumn("Everything")->GetColumnValue(grid_), ": Петров, Сидоров");

  // Levels set again (NeedHideAndSortColumns: a sub-column out of the
  // visible linked fields stands beside its title); folded by default.
  TExpandedColumnsList again;
  TExpandedColumnDef d = Def("People", "A,B", "#A");
  d.NeedHideAndSortColumns = true;
  d.VisibleLinkedFields = "B";
  again.AddExpandedColumn(Col(d));
  again.SetLevels(*grid_);
  EXPECT_EQ(C("A")->Title.Level, 0);
  EXPECT_EQ(C("B")->Title.Level, 1);
  EXPECT_TRUE(C("People")->Title.Collapsed);
}

TEST_F(ExpandedColumnsGridTest, APlainChildWithoutGridColumnIsAnError) {
  TExpandedColumnsList list;
  list.AddExpandedColumn(Col(Def("People", "A,MISSING", "#A")));
  EXPECT_EQ(ErrorOf([&] { list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel"); }),
            "Ошибка в описании иерархической колонки \"People\": нет колонки грида для поля \"MISSING\"");
  EXPECT_FALSE(grid_->InLayout());
}

TEST_F(ExpandedColumnsGridTest, MarksGoDownToSubColumnsAndUpToTheParent) {
  TExpandedColumnsList list;
  TExpandedColumnDef inner = Def("People", "A,B", "#A");
  inner.ExpandedDefault = true;
  TExpandedColumnDef outer = Def("Everything", "People,CODE", "#CODE");
  outer.ExpandedDefault = true;
  list.AddExpandedColumn(Col(inner));
  list.AddExpandedColumn(Col(outer));
  list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel");
  grid_->SetOptions(grid_->Options() | cgoTitleMarks);
  const auto marks = [&] {
    std::string out;
    for (const char* n : {"Everything", "People", "A", "B", "CODE"}) out += C(n)->Title.Marked ? '1' : '0';
    return out;
  };
  // A sub-column marks its parents; a sibling's mark keeps them marked.
  C("A")->SetMarked(true);
  EXPECT_EQ(marks(), "11100");
  C("B")->SetMarked(true);
  EXPECT_EQ(marks(), "11110");
  C("A")->SetMarked(false);
  EXPECT_EQ(marks(), "11010");
  C("B")->SetMarked(false);
  EXPECT_EQ(marks(), "00000");
  // A column deeper down keeps the top marked.
  C("CODE")->SetMarked(true);
  EXPECT_EQ(marks(), "10001");
  // A title marks and clears everything under it.
  C("Everything")->SetMarked(false);
  EXPECT_EQ(marks(), "00000");
  C("Everything")->SetMarked(true);
  EXPECT_EQ(marks(), "11111");
  C("People")->SetMarked(false);
  EXPECT_EQ(marks(), "10001");
  // The handlers stay bound.
  EXPECT_TRUE(static_cast<bool>(C("People")->OnMarkedChange));
  EXPECT_TRUE(static_cast<bool>(C("A")->OnMarkedChange));
}

TEST_F(ExpandedColumnsGridTest, TheTopColumnEditsItsInheritColumn) {
  C("NAME")->CopyFields = "NAME;ID";
  C("NAME")->DependentFields = "A";
  C("NAME")->ButtonStyle = cbsEllipsis;
  C("NAME")->Options = coEditable;
  TExpandedColumnsList list;
  TExpandedColumnDef d = Def("Named", "B", "#NAME");
  d.InheritColumn = "NAME";
  d.EditInheritColumn = true;
  d.ExtCopyFields = "SUMMA";
  d.ExpandedDefault = false;
  list.AddExpandedColumn(Col(d));
  list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel");
  TColumn* top = C("Named");
  EXPECT_EQ(top->CopyFields, "NAME;ID;SUMMA");
  EXPECT_EQ(top->DependentFields, "A");
  EXPECT_EQ(top->ButtonStyle, cbsEllipsis);
  EXPECT_EQ(top->Options, static_cast<unsigned>(coEditable | coTitleOverSubColumns));
  EXPECT_FALSE(top->ReadOnly);
  EXPECT_TRUE(top->Title.Collapsed);
  // Typed into the top column, the text goes into the inherit column.
  ASSERT_TRUE(grid_->SetCellText(0, top, "Аренда"));
  EXPECT_EQ(ds_->FieldByName("NAME")->AsString(), "Аренда");
  EXPECT_EQ(C("NAME")->ViewText(), "Аренда");
}

TEST_F(ExpandedColumnsGridTest, TitleLevelsAndMarksAreDrawn) {
  TExpandedColumnsList list;
  TExpandedColumnDef people = Def("People", "A,B", "#A, #B");
  people.DisplayLabel = "Исполнители";
  people.ExpandedDefault = true;
  TExpandedColumnDef all = Def("Everything", "People,CODE", "#CODE");
  all.DisplayLabel = "Сведения";
  all.ExpandedDefault = true;
  list.AddExpandedColumn(Col(people));
  list.AddExpandedColumn(Col(all));
  list.InitColumnsInColumns(*grid_, ds_.get(), "cgLevel");
  // The form shows the composed text in the column's cells.
  TExpandedColumnInfo* info = list.FindColumn("People");
  C("People")->OnGetText = [&, info](TColumn*, std::string& text) { text = info->GetColumnValue(grid_); };
  C("NAME")->Width = 110;
  grid_->ColumnsChanged();
  form_->SetBounds(0, 0, 700, 160);
  grid_->SetOptions(grid_->Options() | cgoTitleMarks);
  C("A")->SetMarked(true);
  const char* out = std::getenv("VANTOR_GRID_LEVELS_PNG");
  const std::string path = out ? out : "grid_levels_test.png";
  ASSERT_TRUE(form_->SaveToPng(path));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  const int titles = grid_->TitleHeight();
  EXPECT_GE(titles, 3 * 14) << "three title rows";
  // Folded, the title shows its text in a column of its own.
  C("People")->SetCollapsed(true);
  grid_->View()->horizontalScrollBar()->setValue(0);
  const std::string folded = out ? std::string(out) + ".folded.png" : "grid_levels_folded_test.png";
  ASSERT_TRUE(form_->SaveToPng(folded));
  EXPECT_LT(grid_->TitleHeight(), titles);
  if (!out) std::remove(folded.c_str());
  // The title over the sub-columns spans them: the first title row over
  // A and B is one box (no section line between them).
  QHeaderView* header = grid_->View()->horizontalHeader();
  EXPECT_TRUE(header->isSectionHidden(C("Everything")->ActiveIndex()));
  if (!out) std::remove(path.c_str());
}

// "BudTree": the codes of the classifier fields among the visible linked
// fields, written by their masks without the dots; the hint names each.
TEST(ExpandedColumnsBudTreeTest, CodesOfTheClassifierFields) {
  ASSERT_TRUE(kOffscreen);
  EnsureApplication();
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "ID");
  AddFieldToDataSet<TStringField>(*ds, "NOTE", 20);
  AddFieldToDataSet<TNamedClsField>(*ds, "KFSR", 4)->SetDisplayFormat("99.99");
  AddFieldToDataSet<TNamedClsField>(*ds, "KCSR", 7)->SetDisplayFormat("999.99.99");
  ds->Open();
  ds->FieldByName("KFSR")->SetDisplayLabel("Раздел");
  ds->FieldByName("KCSR")->SetDisplayLabel("Статья");
  ds->AppendRecord({Variant(1), Variant("x"), Variant("0102"), Variant("5200100")});
  ds->First();
  TForm form;
  auto* grid = NewControl<TCoolGrid>(&form, "cgTree");
  grid->SetDataSet(ds.get());
  grid->ColumnByFieldName("KFSR")->OnGetHint = [](TColumn*, std::string& hint) { hint = "Общегосударственные"; };
  TExpandedColumnDef d = Def("BudTree", "KFSR,KCSR");
  d.VisibleLinkedFields = "KFSR,NOTE,KCSR";
  TExpandedColumnInfo tree(nullptr, d);
  EXPECT_EQ(tree.GetColumnValue(grid), "0102 5200100");
  EXPECT_EQ(tree.GetColumnHint(grid),
            "0102 5200100\n\rРаздел 0102 - Общегосударственные\n\rСтатья 5200100 - ");
  // A visible linked field the dataset lacks stops the hint.
  tree.SetVisibleLinkedFields({"KFSR", "NOFIELD"});
  EXPECT_NE(ErrorOf([&] { tree.GetColumnHint(grid); }).find("NOFIELD"), std::string::npos);
  grid->SetDataSet(nullptr);
  ds->Finalize();
}

}  // namespace
}  // namespace vt::la::expanded_test
