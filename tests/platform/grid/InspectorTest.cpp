// The parameter inspector: rows with levels, check marks and pick lists;
// values written back into the bound bag.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "platform/controls/Forms.h"
#include "platform/grid/Inspector.h"

namespace vt {
namespace {

// This initialiser runs before main, so the Qt platform is already in the environment when a test
// body calls EnsureApplication. The final 0 leaves a value that is already set alone, and the
// comma operator makes the constant true whatever setenv returns.
const bool kOffscreenInspectorTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

TEST(InspectorTest, EditStylesAndOptionsFromTheirNames) {
  EXPECT_EQ(EditStyleOfText("ebsEllipsis,ebsCheck"), 5u);
  EXPECT_EQ(EditStyleOfText(""), 0u);
  // Spaces around a name are dropped, and an unknown name adds no bits instead of failing the
  // whole text.
  EXPECT_EQ(EditStyleOfText(" ebsCalendar , nonsense"), unsigned(ebsCalendar));
  EXPECT_EQ(PropOptionsOfText("poPickListNames,poLocked"), unsigned(poPickListNames | poLocked));
}

class InspectorRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreenInspectorTest);
    EnsureApplication();
    insp_ = std::make_unique<TParamsObjectInspector>();
  }
  std::unique_ptr<TParamsObjectInspector> insp_;
};

TEST_F(InspectorRowsTest, RowsNestByLevelAndRaiseTheirEvents) {
  TProperties& props = insp_->Properties();
  insp_->BeginUpdate();
  TParamsProperty* year = props.Add();
  year->Tab = "Год";
  year->Name = "Год бюджета";
  year->SetValueText("2026");
  TParamsProperty* op = props.Add();
  op->Tab = "Год.Ограничение";
  op->Name = "Тип ограничения";
  // Level 1 hangs this row under the level 0 row added before it, so the order of the Add calls
  // matters. Three rows therefore give two top-level items, the first with one child.
  op->Level = 1;
  op->EditStyle = ebsPickList;
  op->Options = poPickListNames;
  // Each entry is a name and a value joined by "=". "Больше=>" splits into the name "Больше" and
  // the value ">", so setting ">" below makes the tree show "Больше".
  op->PickItems = {"Равно==", "Больше=>"};
  op->SetValueText(">");
  TParamsProperty* flag = props.Add();
  flag->Tab = "Утверждено";
  flag->EditStyle = ebsCheck;
  insp_->EndUpdate();

  ASSERT_EQ(insp_->topLevelItemCount(), 2);
  QTreeWidgetItem* top = insp_->topLevelItem(0);
  EXPECT_EQ(top->text(0).toStdString(), "Год бюджета");
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(1).toStdString(), "Больше") << "pick names shown for values";
  EXPECT_TRUE(year->HasChildren());
  EXPECT_FALSE(op->HasChildren());
  // The tab was stored as "Год.Ограничение", so the lookup has to ignore case for Cyrillic letters
  // too.
  EXPECT_EQ(props.FindByTab("год.ограничение"), op);

  std::vector<std::string> log;
  year->OnSetValue = [&](TProperty*, const std::string& v) { log.push_back("set " + v); };
  // This handler changes what GetValue returns, not what gets stored: after "2027" is set, the
  // reader sees "[2027]" while the setter logged the bare text.
  year->OnGetValue = [&](TProperty*, std::string& v) { v = "[" + v + "]"; };
  flag->OnSetCheckState = [&](TProperty*, int s) { log.push_back("check " + std::to_string(s)); };
  insp_->OnPropertyChange = [&](TObjectInspector*, TProperty* p) { log.push_back("changed " + p->Tab); };
  year->SetValue("2027");
  EXPECT_EQ(year->GetValue(), "[2027]");
  // Ticking the tree item takes the same route as calling SetCheckState on the row: the state is
  // stored and both events fire.
  insp_->topLevelItem(1)->setCheckState(1, Qt::Checked);
  EXPECT_TRUE(flag->Checked());
  flag->SetCheckState(mcsHorizontal);
  // The order is part of the check. For each edit the row's own event comes first and the
  // inspector's OnPropertyChange second. mcsHorizontal reaches the handler as its ordinal, 4.
  const std::vector<std::string> expected{"set 2027", "changed Год", "check 1", "changed Утверждено", "check 4",
                                          "changed Утверждено"};
  EXPECT_EQ(log, expected);

  int collapsed = 0;
  year->OnCollapse = [&](TProperty*, int code) { collapsed = code; };
  // Here control runs from the widget back to the row: collapsing the item calls the row's
  // OnCollapse and sets its Collapsed flag.
  insp_->collapseItem(insp_->topLevelItem(0));
  EXPECT_EQ(collapsed, 2);
  EXPECT_TRUE(year->Collapsed);
}

TEST_F(InspectorRowsTest, BoundBagReceivesTheEdits) {
  Ptr<IParamValues> bag = NewParams({{"Бюджет", Variant("Областной")}, {"Итоги", Variant(true)}});
  insp_->BindParams(bag);
  ASSERT_EQ(insp_->Properties().Count(), 2);
  TProperty* budget = insp_->Properties().FindByTab("Бюджет");
  TProperty* totals = insp_->Properties().FindByTab("Итоги");
  EXPECT_EQ(budget->Value(), "Областной");
  // The row takes its editor from the type of the bag's value: a boolean Variant gives a check
  // box, already ticked because the value is true.
  EXPECT_EQ(totals->EditStyle, unsigned(ebsCheck));
  EXPECT_TRUE(totals->Checked());
  // Each edit goes straight through to the bag, with no separate apply step. The tree cell follows
  // as well, without a call to Refresh.
  budget->SetValue("Городской");
  totals->SetCheckState(mcsUnchecked);
  EXPECT_EQ(bag->AsString("Бюджет"), "Городской");
  EXPECT_FALSE(bag->AsBoolean("Итоги"));
  EXPECT_EQ(insp_->topLevelItem(0)->text(1).toStdString(), "Городской");
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The new panel's inspector: rows of its own class, 18 pixels high.
TEST(InspectorExTest, RowsAreEighteenHighAndShowTheirCollapseMark) {
  ASSERT_TRUE(kOffscreenInspectorTest);
  EnsureApplication();
  TParamsObjectInspectorEx insp;
  EXPECT_EQ(insp.RowHeight(), 18);
  insp.BeginUpdate();
  // Add returns a pointer to a base type, so the cast succeeds only if this inspector creates its
  // rows as TParamsPropertyEx. The plain inspector at the end of the test gives null for the same
  // cast.
  auto* parent = dynamic_cast<TParamsPropertyEx*>(insp.Properties().Add());
  ASSERT_NE(parent, nullptr) << "the rows of the new panel are TParamsPropertyEx";
  parent->Tab = "Бюджет";
  auto* plain = dynamic_cast<TParamsPropertyEx*>(insp.Properties().Add());
  plain->Tab = "Год";
  insp.EndUpdate();
  EXPECT_EQ(insp.ShownRowHeight(), 18);
  EXPECT_FALSE(parent->HasChildren());
  // The flag alone makes HasChildren true, though no row of a deeper level exists. Refresh then
  // carries it to the tree item, which shows the expand mark with a child count of 0.
  parent->HasChildParams = true;
  insp.Refresh();
  EXPECT_TRUE(parent->HasChildren()) << "the mark comes before any child row";
  EXPECT_EQ(insp.topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(insp.topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_NE(insp.topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

  // A plain inspector keeps the style's height.
  TParamsObjectInspector old;
  EXPECT_EQ(old.RowHeight(), 0);
  EXPECT_EQ(dynamic_cast<TParamsPropertyEx*>(old.Properties().Add()), nullptr);
}

TEST_F(InspectorRowsTest, TheNameColumnWidensToShowNamesWholeUntilItIsSet) {
  insp_->resize(900, 300);
  TParamsProperty* row = insp_->Properties().Add();
  row->Tab = "Очень длинное наименование параметра панели";
  TParamsProperty* child = insp_->Properties().Add();
  child->Tab = "Ещё более длинное наименование подчинённого параметра";
  child->Level = 1;
  insp_->Refresh();
  const QFontMetrics fm(insp_->font());
  // The lower bound is what the deepest name needs: two indentation steps for a level 1 row plus
  // the pixel width of its text. The upper bound below is 900 * 3 / 5 = 540 pixels.
  EXPECT_GE(insp_->SplitSize(), insp_->indentation() * 2 + fm.horizontalAdvance(QString::fromStdString(child->Tab)));
  EXPECT_LE(insp_->SplitSize(), 900 * 3 / 5) << "the value column keeps two fifths";

  // Setting the width by hand ends the automatic fitting. Both events that could recompute it
  // follow, a refresh and a resize, and 90 must survive them.
  insp_->SetSplitSize(90);
  insp_->Refresh();
  insp_->resize(800, 300);
  EXPECT_EQ(insp_->SplitSize(), 90) << "a width set by the screen stays";
}

TEST(InspectorExTest, CheckStatesKeepTheirElevenOrdinals) {
  const std::pair<TMultiCheckState, int> states[] = {
      {mcsUnchecked, 0}, {mcsChecked, 1},    {mcsLeftArrow, 2}, {mcsUpArrow, 3},   {mcsHorizontal, 4}, {mcsVertical, 5},
      {mcsRightArrow, 6}, {mcsDownArrow, 7}, {mcsBullet, 8},    {mcsRequired, 9}, {mcsCancel, 10}};
  // The ordinals must stay fixed because OnSetCheckState hands the state over as a plain int, so
  // renumbering would change what handlers receive.
  for (auto [state, ordinal] : states) EXPECT_EQ(static_cast<int>(state), ordinal);
}

TEST_F(InspectorRowsTest, DropDownCloseUpMarksAndMoves) {
  TProperties& props = insp_->Properties();
  TParamsProperty* a = props.Add();
  a->Tab = "a";
  a->EditStyle = ebsPickList;
  a->Options = poPickListNames;
  a->PickItems = {"Один=1", "Два=2"};
  TParamsProperty* b = props.Add();
  b->Tab = "b";
  insp_->Refresh();

  // The list shows the names; a choice nobody takes sets the item's value.
  TPickList* list = a->DropDown();
  EXPECT_EQ(list->Items, (std::vector<std::string>{"Один", "Два"}));
  // The index counts from 0 in the list DropDown has just filled: 1 is "Два", whose value "2" is
  // stored. With no OnCloseUp handler the result is false.
  EXPECT_FALSE(a->CloseUp(1));
  EXPECT_EQ(a->Value(), "2");
  // A handler that takes the choice keeps the value; one that fills the list
  // is seen by the close.
  a->OnDropDown = [](TProperty*, TPickList* l) { l->Items.push_back("Три"); };
  a->OnCloseUp = [](TProperty*, TPickList* l, int i) {
    return i >= 0 && i < static_cast<int>(l->Items.size()) && l->Items[static_cast<std::size_t>(i)] == "Три";
  };
  // DropDown rebuilds the list on each call before the handler adds to it: two names plus "Три"
  // make 3. If old entries stayed, the count would grow with each opening.
  EXPECT_EQ(a->DropDown()->Items.size(), 3u);
  // Index 2 is the handler's own "Три", which has no entry in PickItems. The handler returns true,
  // so CloseUp stores nothing and "2" remains.
  EXPECT_TRUE(a->CloseUp(2));
  EXPECT_EQ(a->Value(), "2");
  EXPECT_FALSE(a->CloseUp(-1)) << "no choice changes nothing";

  // A setter may change the text being set.
  b->OnSetValue = [](TProperty*, std::string& v) { v += "!"; };
  b->SetValue("x");
  EXPECT_EQ(b->Value(), "x!");
  // The mark and its events.
  std::vector<std::string> log;
  b->OnSetMark = [&](TProperty*, bool m) { log.push_back(m ? "mark" : "clear"); };
  // The handler inverts the mark on reading. Checked returns the stored state, true, while
  // GetChecked passes it through the handler and returns false.
  b->OnGetMark = [&](TProperty*, bool& m) { m = !m; };
  b->SetChecked(true);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(b->GetChecked());
  EXPECT_EQ(log, std::vector<std::string>{"mark"});

  // Moving a row; a position past the end puts it last.
  b->SetIndex(0);
  EXPECT_EQ(props.Items(0), b);
  EXPECT_EQ(insp_->topLevelItem(0)->text(0).toStdString(), "b");
  // With two rows the last position is 1, so 99 is cut down to 1 instead of being refused.
  b->SetIndex(99);
  EXPECT_EQ(b->Index(), 1);
  props.Remove(b);
  EXPECT_EQ(props.Count(), 1);
}

}  // namespace
}  // namespace vt
