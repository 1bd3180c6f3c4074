// Pick lists of enumerations on the layer grid, the enumerations read from
// the demo database through the enum store: one value, a set of values as
// bits, and periods of a year with the year field's change.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layeradmin/EnumPickLists.h"
#include "platform/controls/Forms.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"

namespace vt::la::picklist_test {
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

class EnumPickListsDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("enumpicklists");
    db_ = Make<TDatabase>(dbtest::SettingsFor(path_));
    db_->Open();
  }
  static void TearDownTestSuite() {
    db_ = nullptr;
    std::remove(path_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    ScriptedDialogs()->Reset();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("STATE", TFieldType::ftInteger);
    ds_->AddFieldDef("KINDS", TFieldType::ftInteger);
    ds_->AddFieldDef("YEAR", TFieldType::ftInteger);
    ds_->AddFieldDef("PERIOD", TFieldType::ftInteger);
    ds_->Open();
    ds_->AppendRecord({Variant(1), Variant(20), Variant(5), Variant::Null(), Variant::Null()});
    ds_->AppendRecord({Variant(2), Variant::Null(), Variant(-1), Variant(2025), Variant(2025307)});
    ds_->First();
    ds_->FieldByName("YEAR")->SetDisplayLabel("Год");
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 600, 200);
    grid_ = NewControl<TCoolGrid>(form_.get(), "cgLevel");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(ds_.get());
  }
  void TearDown() override {
    form_.reset();
    ScriptedDialogs()->Reset();
  }
  Ptr<IInterface> Qm() { return Ptr<IInterface>(Make<TQueryManager>(db_).get()); }
  TColumn* C(const char* name) { return grid_->ColumnByFieldName(name); }
  TField* F(const char* name) { return ds_->FieldByName(name); }
  std::string Text(const char* column) { return C(column)->ViewText(); }

  static std::string path_;
  static Ptr<TDatabase> db_;
  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
};
std::string EnumPickListsDbTest::path_;
Ptr<TDatabase> EnumPickListsDbTest::db_;

TEST_F(EnumPickListsDbTest, AValueOfAnEnumeration) {
  // "ВидыОтчетности": 10 Квартальная, 20 Годовая, 30 Месячная.
  auto list = std::make_unique<TPickListEnums>(Qm(), C("STATE"), "ВидыОтчетности");
  EXPECT_EQ(C("STATE")->PickList, (std::vector<std::string>{"Квартальная", "Годовая", "Месячная"}));
  EXPECT_EQ(list->Values(), (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(C("STATE")->ReadOnly);
  EXPECT_EQ(C("STATE")->ButtonStyle, cbsDropDown);
  EXPECT_EQ(Text("STATE"), "Годовая");
  // Only the list edits: the grid opens it on the read-only column.
  EXPECT_TRUE(grid_->EditCell(C("STATE")));
  grid_->CloseEditor(false);
  ASSERT_TRUE(grid_->CloseUpList(C("STATE"), 2));
  EXPECT_EQ(F("STATE")->AsInteger(), 30);
  // Typed text: a name in any case sets its value, anything else nothing.
  bool handled = false;
  C("STATE")->OnSetText(C("STATE"), "квартальная", handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(F("STATE")->AsInteger(), 10);
  C("STATE")->OnSetText(C("STATE"), "Нет такого", handled);
  EXPECT_EQ(F("STATE")->AsInteger(), 10);
  ds_->Post();
  // A value without a name and an empty one show nothing.
  ds_->Next();
  EXPECT_EQ(Text("STATE"), "");
  ds_->First();
  ds_->Edit();
  F("STATE")->SetAsInteger(15);
  EXPECT_EQ(Text("STATE"), "");
  ds_->Cancel();
  // An unknown enumeration: an empty list.
  TPickListEnums unknown(Qm(), C("KINDS"), "НетТакогоПеречисления");
  EXPECT_TRUE(C("KINDS")->PickList.empty());
  // Freeing the handler unhooks the column.
  list.reset();
  EXPECT_FALSE(static_cast<bool>(C("STATE")->OnGetText));
  EXPECT_FALSE(static_cast<bool>(C("STATE")->OnCloseUpList));
  EXPECT_FALSE(static_cast<bool>(C("STATE")->OnSetText));
  EXPECT_EQ(Text("STATE"), "10");
}

TEST_F(EnumPickListsDbTest, ASetOfValuesAsBits) {
  // "СостоянияЗаявки": Черновик, Отправлена, Утверждена.
  auto set = std::make_unique<TCheckPickListEnums>(Qm(), C("KINDS"), "СостоянияЗаявки");
  EXPECT_TRUE(C("KINDS")->Options & coCheckList);
  EXPECT_EQ(Text("KINDS"), "Черновик; Утверждена");
  EXPECT_EQ(grid_->ListCheckState(C("KINDS"), 0), 1);
  EXPECT_EQ(grid_->ListCheckState(C("KINDS"), 1), 0);
  EXPECT_EQ(grid_->ListCheckState(C("KINDS"), 2), 1);
  // Typed back with blanks around the names: the same bits.
  bool handled = false;
  C("KINDS")->OnSetText(C("KINDS"), "  Утверждена ;черновик;  лишнее ", handled);
  EXPECT_EQ(F("KINDS")->AsInteger(), 5);
  C("KINDS")->OnSetText(C("KINDS"), "ничего", handled);
  EXPECT_EQ(F("KINDS")->AsInteger(), 0);
  EXPECT_EQ(Text("KINDS"), "");
  // Checking and clearing entries; other states change nothing.
  ASSERT_TRUE(grid_->SetListCheckState(C("KINDS"), 1, 1));
  EXPECT_EQ(F("KINDS")->AsInteger(), 2);
  grid_->SetListCheckState(C("KINDS"), 2, 1);
  grid_->SetListCheckState(C("KINDS"), 1, 0);
  grid_->SetListCheckState(C("KINDS"), 2, 8);
  EXPECT_EQ(F("KINDS")->AsInteger(), 4);
  EXPECT_EQ(Text("KINDS"), "Утверждена");
  // Closing the list changes nothing.
  grid_->CloseUpList(C("KINDS"), 0);
  EXPECT_EQ(F("KINDS")->AsInteger(), 4);
  ds_->Post();
  // The highest bit set: a negative value shows nothing.
  ds_->Next();
  EXPECT_EQ(Text("KINDS"), "");
  set.reset();
  EXPECT_FALSE(static_cast<bool>(C("KINDS")->OnGetListCheckState));
  EXPECT_FALSE(static_cast<bool>(C("KINDS")->OnSetListCheckState));
}

TEST_F(EnumPickListsDbTest, PeriodListsFollowTheKind) {
  struct Case {
    int kind;
    std::size_t entries;
    const char* first;
    const char* last;
  } cases[] = {
      {7, 17, "Год", "Декабрь"}, {6, 16, "I квартал", "Декабрь"}, {2, 4, "I квартал", "IV квартал"},
      {1, 1, "Год", "Год"},      {4, 12, "Январь", "Декабрь"},     {0, 0, "", ""},
  };
  for (const Case& c : cases) {
    TPeriodEnums p(C("PERIOD"), "YEAR", c.kind);
    ASSERT_EQ(C("PERIOD")->PickList.size(), c.entries) << c.kind;
    if (c.entries == 0) continue;
    EXPECT_EQ(C("PERIOD")->PickList.front(), c.first);
    EXPECT_EQ(C("PERIOD")->PickList.back(), c.last);
  }
  TPeriodEnums two(C("PERIOD"), "YEAR", 2);
  EXPECT_EQ(C("PERIOD")->PickList, (std::vector<std::string>{"I квартал", "II квартал", "III квартал", "IV квартал"}));
  EXPECT_EQ(ErrorOf([&] { TPeriodEnums bad(C("PERIOD"), "НЕТ", 7); }), "TPeriodEnums.Create: не найдено поле НЕТ");
}

TEST_F(EnumPickListsDbTest, PeriodValuesAndTheirNames) {
  struct Case {
    int value;
    int index;
    const char* name;
  } cases[] = {
      {2025000, 0, "Год"},        {2025100, 1, "I квартал"},  {2025101, 2, "Январь"},   {2025103, 4, "Март"},
      {2025204, 6, "Апрель"},     {2025300, 9, "III квартал"}, {2025307, 10, "Июль"},   {2025400, 13, "IV квартал"},
      {2025412, 16, "Декабрь"},
  };
  TPeriodEnums p(C("PERIOD"), "YEAR", 2);  // the names do not depend on the kind
  ds_->Edit();
  for (const Case& c : cases) {
    EXPECT_EQ(TPeriodEnums::Period2Index(c.value), c.index) << c.value;
    F("PERIOD")->SetAsInteger(c.value);
    EXPECT_EQ(Text("PERIOD"), c.name) << c.value;
  }
  F("PERIOD")->SetAsInteger(0);
  EXPECT_EQ(Text("PERIOD"), "");
  F("PERIOD")->Clear();
  EXPECT_EQ(Text("PERIOD"), "");
  ds_->Cancel();
}

TEST_F(EnumPickListsDbTest, AChangedYearSetsThePeriod) {
  struct Case {
    int kind;
    int year;
    int period;
  } cases[] = {
      {7, 2026, 2026205},  // this year, in May: the month with its quarter
      {7, 2027, 2027101},  // another year: its first month
      {2, 2026, 2026200}, {2, 2027, 2027100}, {1, 2026, 2026000},
      {4, 2026, 2026205},  // months without quarters: still its quarter digit
      {4, 2027, 2027101}, {6, 2026, 2026205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.year));
    TPeriodEnums p(C("PERIOD"), "YEAR", c.kind);
    p.Today = [](int& y, int& m) { y = 2026, m = 5; };
    ds_->First();
    ds_->Edit();
    F("PERIOD")->Clear();
    F("YEAR")->SetAsInteger(c.year);
    EXPECT_EQ(F("PERIOD")->AsInteger(), c.period);
    ds_->Cancel();
  }
  // A period with a value keeps its code.
  TPeriodEnums p(C("PERIOD"), "YEAR", 7);
  ds_->Next();
  ds_->Edit();
  F("YEAR")->SetAsInteger(2030);
  EXPECT_EQ(F("PERIOD")->AsInteger(), 2030307);
  ds_->Cancel();
}

TEST_F(EnumPickListsDbTest, APeriodIsChosenForItsYear) {
  auto p = std::make_unique<TPeriodEnums>(C("PERIOD"), "YEAR", 6, grid_);
  ds_->Last();
  // "Май" in the list of kind 6 (I квартал, Январь, Февраль, Март, II квартал, Апрель, Май ...).
  ASSERT_TRUE(grid_->CloseUpList(C("PERIOD"), 6));
  EXPECT_EQ(F("PERIOD")->AsInteger(), 2025205);
  EXPECT_EQ(Text("PERIOD"), "Май");
  ds_->Post();
  // Without a year: the period is cleared and the year asked for.
  ds_->First();
  EXPECT_EQ(ErrorOf([&] { grid_->CloseUpList(C("PERIOD"), 0); }), "Необходимо ввести значение в поле \"Год\"");
  EXPECT_TRUE(F("PERIOD")->IsNull());
  ds_->Cancel();
  // Freeing the handler gives the year field its own change handler back.
  int seen = 0;
  p.reset();
  F("YEAR")->OnChange = [&](TField&) { ++seen; };
  {
    TPeriodEnums again(C("PERIOD"), "YEAR", 7);
    ds_->Edit();
    F("YEAR")->SetAsInteger(2024);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(F("PERIOD")->IsNull());
    ds_->Cancel();
  }
  ds_->Edit();
  F("PERIOD")->Clear();
  F("YEAR")->SetAsInteger(2023);
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(F("PERIOD")->IsNull());
  ds_->Cancel();
  EXPECT_FALSE(static_cast<bool>(C("PERIOD")->OnCloseUpList));
}

TEST_F(EnumPickListsDbTest, TheSecondGridGetsTheSameColumn) {
  auto* other = NewControl<TCoolGrid>(form_.get(), "cgOther");
  other->SetDataSet(ds_.get());
  {
    TPickListEnums list(Qm(), C("STATE"), "ВидыОтчетности", other);
    TColumn* copy = other->ColumnByFieldName("STATE");
    EXPECT_EQ(copy->PickList, C("STATE")->PickList);
    EXPECT_TRUE(copy->ReadOnly);
    EXPECT_EQ(copy->ViewText(), "Годовая");
  }
  EXPECT_FALSE(static_cast<bool>(other->ColumnByFieldName("STATE")->OnGetText));
}

}  // namespace
}  // namespace vt::la::picklist_test
