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

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

TEST(InspectorTest, EditStylesAndOptionsFromTheirNames) {
  EXPECT_EQ(EditStyleOfText("ebsEllipsis,ebsCheck"), 5u);
  EXPECT_EQ(EditStyleOfText(""), 0u);
  EXPECT_EQ(EditStyleOfText(" ebsCalendar , nonsense"), unsigned(ebsCalendar));
  EXPECT_EQ(PropOptionsOfText("poPickListNames,poLocked"), unsigned(poPickListNames | poLocked));
}

class InspectorRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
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
  op->Level = 1;
  op->EditStyle = ebsPickList;
  op->Options = poPickListNames;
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
  EXPECT_EQ(props.FindByTab("год.ограничение"), op);

  std::vector<std::string> log;
  year->OnSetValue = [&](TProperty*, const std::string& v) { log.push_back("set " + v); };
  year->OnGetValue = [&](TProperty*, std::string& v) { v = "[" + v + "]"; };
  flag->OnSetCheckState = [&](TProperty*, int s) { log.push_back("check " + std::to_string(s)); };
  insp_->OnPropertyChange = [&](TObjectInspector*, TProperty* p) { log.push_back("changed " + p->Tab); };
  year->SetValue("2027");
  EXPECT_EQ(year->GetValue(), "[2027]");
  insp_->topLevelItem(1)->setCheckState(1, Qt::Checked);
  EXPECT_TRUE(flag->Checked());
  flag->SetCheckState(mcsSeveral);
  const std::vector<std::string> expected{"set 2027", "changed Год", "check 1", "changed Утверждено", "check 4",
                                          "changed Утверждено"};
  EXPECT_EQ(log, expected);

  int collapsed = 0;
  year->OnCollapse = [&](TProperty*, int code) { collapsed = code; };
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
  EXPECT_EQ(totals->EditStyle, unsigned(ebsCheck));
  EXPECT_TRUE(totals->Checked());
  budget->SetValue("Городской");
  totals->SetCheckState(mcsUnchecked);
  EXPECT_EQ(bag->AsString("Бюджет"), "Городской");
  EXPECT_FALSE(bag->AsBoolean("Итоги"));
  EXPECT_EQ(insp_->topLevelItem(0)->text(1).toStdString(), "Городской");
}

}  // namespace
}  // namespace vt
