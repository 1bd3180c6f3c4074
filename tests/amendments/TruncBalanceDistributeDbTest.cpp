// Distribution of an amount over an operation's rows, and forming,
// recalculating and binding operation data, through the registered names and
// the demo screen "Демо.ТаблицаБалансировки" for request 8671150. The
// expenditure basis "Демо.Расходы.ГРБС" has section 1 at 1000 here, and the
// request's operation 8671160 (number 1) adds 200 to it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceDistribute.h"
#include "lib/amendments/TruncBalanceOpers.h"
#include "lib/amendments/TruncTableOperationForm.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"
#include "amendments/BalancingScreenCase.h"

namespace vt {
namespace {

// The comma expression runs setenv during static initialization, before the tests start, so Qt
// finds the platform name when it is first used. The last argument 0 keeps a value already present
// in the environment. SetUp asserts the constant, which also keeps it in use.
const bool kOffscreenDistribute = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Common start of the controller names. Run() and the registration test append the short name to
// it.
const std::string kDistrPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";

// Changes applied to the template's data for these tests. In the inserted row IntField00 is the
// section, FloatField00 the sum and UpdateGroupIndex the operation, the same columns that Stored()
// reads back.
const char* const kDistrTestSql[] = {
    "UPDATE LayerData SET FloatField00 = 1000 WHERE ID = 8671045",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, UpdateStatus, UpdateGroupIndex) "
    "VALUES (8800900, 8671040, 1, 200, 1, 8671160)",
};

// Returns the message of what fn raises, or "<no error>", so one comparison covers both the
// failure and its text.
std::string ErrorOfDistr(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A dataset of n rows: "Сумма" (given or empty) and "Вес".
Ptr<TStaticSet> Rows(const std::vector<double>& weights, const Variant& sum = Variant::Null()) {
  auto d = Make<TStaticSet>();
  d->AddFieldDef("Сумма", TFieldType::ftFloat);
  d->AddFieldDef("Вес", TFieldType::ftFloat);
  d->Open();
  for (double w : weights) {
    d->Append();
    // The sum is Null unless the caller gives one, so most cases also check that the distribution
    // copes with rows whose sum was never filled in.
    d->FieldByName("Сумма")->SetValue(sum);
    d->FieldByName("Вес")->SetValue(Variant(w));
    d->Post();
  }
  return d;
}

// Sums are compared as whole cents, rounded with llround, because a double such as 33.34 times 100
// need not be exactly 3334. An empty sum becomes -999999, which keeps it apart from a real 0. The
// walk leaves the dataset at its end.
std::vector<long long> Cents(TStaticSet& d) {
  std::vector<long long> out;
  for (d.First(); !d.Eof(); d.Next())
    out.push_back(d.FieldByName("Сумма")->IsNull() ? -999999 : std::llround(d.FieldByName("Сумма")->AsFloat() * 100));
  return out;
}

// An empty row enters the total as -999999, so a row left without a sum also breaks the comparison
// with the amount.
long long Total(TStaticSet& d) {
  long long t = 0;
  for (long long c : Cents(d)) t += c;
  return t;
}

TEST(FieldSumDistributor, SharesAreCentsThatAddUpToTheAmount) {
  struct TCase {
    const char* what;
    bool even;
    std::vector<double> weights;
    double amount;
    // Expected sums in row order. Equal shares are rounded and the first row takes the difference:
    // 100.00 / 3 is 33.33, three make 99.99, so the first gets 33.34; 200.00 / 3 is 66.67, three
    // make 200.01, so the first gets 66.66. Proportionally, 10.01 over 0.75 and 0.25 is 7.5075 and
    // 2.5025, that is 7.51 and 2.50.
    std::vector<long long> cents;
  } cases[] = {
      {"equal 100.00 / 3", true, {0, 0, 0}, 100.00, {3334, 3333, 3333}},
      {"equal 0.10 / 3", true, {0, 0, 0}, 0.10, {4, 3, 3}},
      {"equal 200.00 / 3", true, {0, 0, 0}, 200.00, {6666, 6667, 6667}},
      {"proportional 0.03 over halves", false, {0.5, 0.5}, 0.03, {1, 2}},
      {"proportional, weights 0: nothing", false, {0, 0}, 50.00, {0, 0}},
      {"proportional, a row of weight 0 keeps its sum", false, {0.75, 0.25, 0}, 10.01, {751, 250, 0}},
      {"no rows", true, {}, 10.00, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows start with empty sums, so the zeros expected for rows of weight 0 mean that an
    // empty sum has turned into 0.
    Ptr<TStaticSet> d = Rows(c.weights);
    if (c.even)
      TFieldSumDistributor::EvenBalanceSum(*d, "Сумма", c.amount);
    else
      TFieldSumDistributor::ProportionalBalanceSum(*d, "Сумма", "Вес", c.amount);
    EXPECT_EQ(Cents(*d), c.cents);
  }
  // Equal shares add to the rows' sums.
  Ptr<TStaticSet> d = Rows({0, 0}, Variant(1.0));
  TFieldSumDistributor::EvenBalanceSum(*d, "Сумма", 0.01);
  // Half of 0.01 rounds to a cent in both rows, one cent too many, and the first row gives it
  // back: 1.00 and 1.01.
  EXPECT_EQ(Cents(*d), (std::vector<long long>{100, 101}));
}

TEST(FieldSumDistributor, WeightsBelowAHalfCentStillEndToTheCent) {
  // 10.00 over 300 equal rows: shares of 0.03 leave 1.00 that every
  // proportional step rounds to 0; 1.00 over 300 rows: every share is 0.
  for (double amount : {10.00, 1.00, -1.00, 1234.56}) {
    SCOPED_TRACE(amount);
    Ptr<TStaticSet> d = Rows(std::vector<double>(300, 1.0 / 300));
    TFieldSumDistributor::ProportionalBalanceSum(*d, "Сумма", "Вес", amount);
    // The total is compared in cents, so the amount is reached exactly and not merely within a
    // tolerance. The negative amount checks that the remainder is also worked off downwards.
    EXPECT_EQ(Total(*d), std::llround(amount * 100));
    // Keeps the remainder from piling up on one row. For 10.00 the integer share is 1000 / 300 = 3
    // cents, which leaves 100 cents to spread, and a row may differ from 3 by at most one. For
    // 1.00 the share is 0, so a row holds at most one cent.
    for (long long c : Cents(*d)) EXPECT_LE(std::llabs(c - std::llround(amount * 100) / 300), 1);
  }
  // Mixed signs and tiny weights: ends, to the cent.
  Ptr<TStaticSet> d = Rows({0.9, -0.4, 0.3, 0.0001, 0.1999});
  // The weights add up to 1 although one is negative, and 0.0001 of 77.77 is less than a cent. The
  // last row, with weight 0.1999, must still receive a sum, so the distribution has to reach the
  // end of the set.
  TFieldSumDistributor::ProportionalBalanceSum(*d, "Сумма", "Вес", 77.77);
  EXPECT_EQ(Total(*d), 7777);
  d->Last();
  EXPECT_NE(d->FieldByName("Сумма")->AsFloat(), 0.0);
}

// Fixture for tests over the demo screen. The inherited list_, man_ and ui_ are used by most
// helpers, so a test calls OpenScreen() before them. The registration test needs none of these and
// leaves the screen closed.
class TruncBalanceDistributeDb : public balancetest::TBalancingScreenCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-distribute"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenDistribute);
    StartEngine(template_, {std::begin(kDistrTestSql), std::end(kDistrTestSql)});
  }
  Ptr<ICompositeView> Screen() { return Query<ICompositeView>(ui_->Get_View()); }
  TStaticSet& List() { return *list_->GetData(); }
  // A detail of the operations list, so it holds the rows of the operation the list stands on.
  // Moving the list changes what this returns.
  TStaticSet& Data() { return *list_->GetDetail("ОписаниеОперации")->GetData(); }
  TStaticSet& Basis() { return *man_->Get_BasisCurrent()->GetData(); }
  // Adds an operation through the controller, not by writing to the list. Tests go on with Data()
  // and SetProp() at once, so the new operation must be the list's current row afterwards. The
  // default code 5 is the subtype whose data handler the recalculation tests replace.
  void AddOperation(const std::string& name, int code = 5) {
    Ptr<IParamValues> bag = NewParams({{"Поправка", Variant(Ptr<IInterface>(man_->Get_Correction()))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"ИмяОперации", Variant(name)},
                                       {"ОписанияОпераций", Variant(Ptr<IInterface>(man_->Get_OpersDescription()))},
                                       {"Таблица", Variant(Ptr<IInterface>(man_->Get_BasisCurrent()))},
                                       {"КодОперации", Variant(code)}});
    MakeAddOperationController()->Perform(bag.get());
  }
  // Puts one value into all three sums, so 5.0 in section 1 shows as "1:5.00/5.00/5.00". Without a
  // value the sums stay empty, as in rows that hold only their key.
  void AddOperData(int section, const Variant& sum = Variant::Null()) {
    TStaticSet& d = Data();
    d.Append();
    d.FieldByName("Раздел")->SetValue(Variant(section));
    for (const char* f : {"Сумма", "Сумма1", "Сумма2"}) d.FieldByName(f)->SetValue(sum);
    d.Post();
  }
  // Updates the property if its name exists and appends it otherwise. Repeated Props() calls thus
  // keep one row per name, and the controller cannot meet an older value beside the new one.
  void SetProp(const std::string& name, const Variant& value) {
    TStaticSet& p = *list_->GetDetail("Свойства")->GetData();
    if (p.LocateText("Имя", name)) {
      p.Edit();
    } else {
      p.Append();
      p.FieldByName("Имя")->SetValue(Variant(name));
    }
    p.FieldByName("Значение")->SetValue(value);
    p.Post();
  }
  // Writes the full set of properties the distribution asks for. The algorithm is a "code=caption"
  // text: the code selects the way of sharing, the caption appears in the error for an unknown
  // code.
  void Props(double a0, double a1, double a2, const std::string& algorithm, const std::string& type) {
    SetProp("Сумма", Variant(a0));
    SetProp("Сумма1", Variant(a1));
    SetProp("Сумма2", Variant(a2));
    SetProp("Алгоритм", Variant(algorithm));
    SetProp("ТипСуммы", Variant(type));
  }
  // Built anew for each Run() without a bag, so "Таблица" is the basis current at that moment and
  // not one remembered from an earlier step.
  Ptr<IParamValues> Bag() {
    return NewParams({{"МенеджерТаблицы", Variant(Ptr<IInterface>(man_))},
                      {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                      {"Таблица", Variant(Ptr<IInterface>(man_->Get_BasisCurrent()))},
                      {"ПодТипыОпераций", ui_->Get_PropertyValue("ПодТипыОпераций")}});
  }
  void Run(const std::string& name, Ptr<IParamValues> bag = nullptr) {
    if (!bag) bag = Bag();
    CreateController(kDistrPrefix + name)->Perform(bag.get());
  }
  // Section:Сумма/Сумма1/Сумма2 of the current operation's rows.
  std::vector<std::string> OperData() {
    // Reads the dataset, so unsaved rows are included; Stored() shows only what reached the
    // database. An empty sum appears as "-", which keeps it apart from "0.00".
    std::vector<std::string> out;
    TStaticSet& d = Data();
    auto text = [&](const char* f) {
      TField* field = d.FieldByName(f);
      if (field->IsNull()) return std::string("-");
      char text[64];
      std::snprintf(text, sizeof text, "%.2f", field->AsFloat());
      return std::string(text);
    };
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Раздел")->AsString() + ":" + text("Сумма") + "/" + text("Сумма1") + "/" + text("Сумма2"));
    return out;
  }
  // Takes a copy and orders it as text. Used where a controller replaces the rows, since their
  // order is then not part of what the test checks.
  std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // The stored rows of an operation: "section:sum".
  std::vector<std::string> Stored(std::int64_t operation) {
    // Reads the table by SQL, past the dataset, so it shows what a commit really wrote. Sums keep
    // their plain text form: 10.00 in OperData() is "10" here.
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, "SELECT IntField00, FloatField00 FROM LayerData WHERE LayerRef = 8671040 AND UpdateGroupIndex = " +
                               std::to_string(operation) + " ORDER BY IntField00, FloatField00");
    Ptr<TStaticSet> rows = qm->GetSource();
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next())
      out.push_back(rows->Fields(0)->AsVariant().AsString() + ":" + rows->Fields(1)->AsVariant().AsString());
    return out;
  }
  // Null when the view is missing or its control is not a TCoolGrid. Callers assert the result
  // before touching the selection.
  TCoolGrid* BasisGrid() {
    auto v = Query<IViewControl>(Ptr<IInterface>(Screen()->FindView("Базис")));
    return v ? dynamic_cast<TCoolGrid*>(v->Get_Control()) : nullptr;
  }

  static std::string template_;
};
std::string TruncBalanceDistributeDb::template_;

TEST_F(TruncBalanceDistributeDb, TheControllersAreRegistered) {
  for (const char* name : {"ОперацияРаспределениеСуммПоСтрокам", "СформироватьДанныеОперацииПоВыделеннымЗаписямБазисаБезДельт",
                           "ПересчитатьДанныеОперации", "СвязатьДанныеОперацииСБазисом"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ControllerRegistered(kDistrPrefix + name));
    // Checks the other side too: a registered name must not also remain in the list of pending
    // names.
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, kDistrPrefix + name);
  }
}

TEST_F(TruncBalanceDistributeDb, EqualSharesAddProportionalSharesReplaceByTheBasisValues) {
  OpenScreen();
  AddOperation("Распределение");
  Props(100, 0.10, 200, "0=Равными долями", "Суммы");
  Run("ОперацияРаспределениеСуммПоСтрокам");
  // An operation without rows is not an error: the properties are complete, yet nothing is
  // distributed and no row is created.
  EXPECT_TRUE(OperData().empty());
  AddOperData(1, Variant(5.0));
  AddOperData(2, Variant(5.0));
  Props(100, 0.10, 200, "0=Равными долями", "Суммы");
  Run("ОперацияРаспределениеСуммПоСтрокам");
  // Each amount is halved and added to the 5.00 already there: 5 + 50, 5 + 0.05 and 5 + 100.
  EXPECT_EQ(OperData(), (std::vector<std::string>{"1:55.00/5.05/105.00", "2:55.00/5.05/105.00"}));
  // Proportional to the basis: section 1 has 1000, section 2 has 300.
  Props(13, 0, 0, "1=Пропорционально", "Суммы");
  Run("ОперацияРаспределениеСуммПоСтрокам");
  // 13 * 1000 / 1300 = 10 and 13 * 300 / 1300 = 3. The earlier 55.00 is gone, so proportional
  // shares replace the sums, and the amounts of 0 clear the other two columns.
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:10.00/0.00/0.00", "2:3.00/0.00/0.00"}));
  Props(1.3, 0, 0, "1=Пропорционально", "конечные СУММЫ");
  Run("ОперацияРаспределениеСуммПоСтрокам");
  // 1.3 splits into 1.00 and 0.30 by the same weights. The other sum type, written in mixed case,
  // must be recognised as well.
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:1.00/0.00/0.00", "2:0.30/0.00/0.00"}));
  // Rows without a basis row take nothing; a table total of 0 distributes
  // nothing and corrects nothing.
  AddOperData(7);
  Props(2.6, 0, 0, "1=Пропорционально", "Суммы");
  Run("ОперацияРаспределениеСуммПоСтрокам");
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:2.00/0.00/0.00", "2:0.60/0.00/0.00", "7:0.00/0.00/0.00"}));
  // Deletes from the front until the set is empty, instead of stepping with Next, because a
  // deletion itself changes the current row.
  while (!Data().IsEmpty()) {
    Data().First();
    Data().Delete();
  }
  AddOperData(7);
  AddOperData(8);
  Run("ОперацияРаспределениеСуммПоСтрокам");
  // The amount is still 2.6, but neither section has a basis row. Without a check for the zero
  // total, the step that settles rounding differences would push the whole 2.6 into these rows.
  EXPECT_EQ(OperData(), (std::vector<std::string>{"7:0.00/0.00/0.00", "8:0.00/0.00/0.00"}));
}

TEST_F(TruncBalanceDistributeDb, SavedRowsWithTheirOwnIdsDistributeAsUnsavedRows) {
  OpenScreen();
  AddOperation("Распределение");
  AddOperData(1);
  AddOperData(2);
  Props(13, 0, 0, "1=Пропорционально", "Суммы");
  // Saving gives the rows ids of their own, which the lines below verify. The test needs that
  // difference: a grouping that took the id in as a key could treat saved rows differently from
  // unsaved ones.
  list_->GetDetail("ОписаниеОперации")->Commit(false);
  const std::int64_t id = List().FieldByName("ИД")->AsLargeInt();
  ASSERT_EQ(Stored(id).size(), 2u);
  std::vector<std::int64_t> ids;
  for (Data().First(); !Data().Eof(); Data().Next()) ids.push_back(Data().FieldByName("ID")->AsLargeInt());
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  Run("ОперацияРаспределениеСуммПоСтрокам");
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:10.00/0.00/0.00", "2:3.00/0.00/0.00"}));
  // Saved, the old rows go and the new ones stay.
  list_->GetDetail("ОписаниеОперации")->Commit(false);
  // Exactly two stored rows: the second commit also has to delete the rows saved earlier with
  // empty sums, or they would appear here beside the new ones.
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:10", "2:3"}));
}

TEST_F(TruncBalanceDistributeDb, PropertiesAreCheckedBeforeTheDataAreTouched) {
  OpenScreen();
  AddOperation("Распределение");
  AddOperData(1, Variant(5.0));
  struct TCase {
    // Properties the operation gets in this case; the one left out, or the odd algorithm, causes
    // the error. An empty expected text accepts any error, as for the code "x", which is no
    // number.
    std::vector<std::pair<std::string, std::string>> props;
    std::string error;
  } cases[] = {
      {{{"Сумма1", "1"}, {"Сумма2", "1"}, {"Алгоритм", "0=Р"}, {"ТипСуммы", "Суммы"}},
       "в свойствах операции не найдена распределяемая сумма"},
      {{{"Сумма", "1"}, {"Сумма1", "1"}, {"Сумма2", "1"}, {"ТипСуммы", "Суммы"}},
       "в свойствах операции не найден алгоритм распределения сумм"},
      {{{"Сумма", "1"}, {"Сумма1", "1"}, {"Сумма2", "1"}, {"Алгоритм", "0=Р"}},
       "в свойствах операции не задан тип суммы по которому будет вестись распределение"},
      {{{"Сумма", "1"}, {"Сумма1", "1"}, {"Сумма2", "1"}, {"Алгоритм", "2=По весу"}, {"ТипСуммы", "Суммы"}},
       "не известный алгоритм распределения, Наименование алгоритма:По весу"},
      {{{"Сумма", "1"}, {"Сумма1", "1"}, {"Сумма2", "1"}, {"Алгоритм", "x=Р"}, {"ТипСуммы", "Суммы"}}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.error);
    TStaticSet& p = *list_->GetDetail("Свойства")->GetData();
    // All properties are removed first, since SetProp() only updates or appends. A value left by
    // the previous case would hide the missing one.
    while (!p.IsEmpty()) {
      p.First();
      p.Delete();
    }
    for (const auto& [name, value] : c.props) SetProp(name, Variant(value));
    const std::string error = ErrorOfDistr([&] { Run("ОперацияРаспределениеСуммПоСтрокам"); });
    if (c.error.empty())
      EXPECT_NE(error, "<no error>");
    else
      EXPECT_EQ(error, c.error);
    EXPECT_EQ(OperData(), (std::vector<std::string>{"1:5.00/5.00/5.00"}));
  }
}

TEST_F(TruncBalanceDistributeDb, FormingGroupsTheSelectedBasisRowsByTheirKeys) {
  OpenScreen();
  AddOperation("Распределение");
  TCoolGrid* grid = BasisGrid();
  ASSERT_TRUE(grid);
  Ptr<IInterface> view = Screen()->FindView("Базис");
  // The key mapping can come from the manager or directly as "МаппингКлючи". Leaving out both
  // gives the first refusal below. "Формировать" switches the whole action on or off.
  auto form = [&](bool on, bool withManager, const std::string& mapping = "") {
    Ptr<IParamValues> bag = NewParams({{"Представление", Variant(view)},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"Формировать", Variant(on)}});
    if (withManager) bag->Set_Value("МенеджерТаблицы", Variant(Ptr<IInterface>(man_)));
    if (!mapping.empty()) bag->Set_Value("МаппингКлючи", Variant(mapping));
    Run("СформироватьДанныеОперацииПоВыделеннымЗаписямБазисаБезДельт", bag);
  };
  grid->SetOptions(grid->Options() | cgoMultiSelect);
  grid->ClearSelection();
  // Switched off, the controller returns quietly even though nothing is selected.
  EXPECT_NO_THROW(form(false, true));
  // Nothing is selected here either, yet the missing mapping is what gets reported, so it is
  // checked before the selection.
  EXPECT_EQ(ErrorOfDistr([&] { form(true, false); }),
            "TGenerateOperDataForSelectionBasis не задан маппнг ключейдля группировки данных в данные операции");
  // Sets an unusual order and a row other than the first, so that the checks after the failed call
  // can tell whether the controller put both back.
  Basis().SetIndexFieldNames("-Раздел");
  Basis().Last();
  const int current = Basis().FieldByName("Раздел")->AsInteger();
  EXPECT_EQ(ErrorOfDistr([&] { form(true, true); }), "TGenerateOperDataForSelectionBasis.Perform: нет выделенных записей");
  EXPECT_EQ(Basis().IndexFieldNames(), "-Раздел");
  EXPECT_EQ(Basis().FieldByName("Раздел")->AsInteger(), current);
  EXPECT_TRUE(OperData().empty());
  grid->SelectAll();
  form(true, true);
  // Only the keys are carried over; the sums stay empty, to be filled by a later distribution.
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:-/-/-", "2:-/-/-"}));
  EXPECT_EQ(Basis().IndexFieldNames(), "-Раздел");
  // Rows with equal keys give one row.
  while (!Data().IsEmpty()) {
    Data().First();
    Data().Delete();
  }
  form(true, false, "BudgetRef=BudgetRef");
  // Both selected sections have the same BudgetRef, so grouping by that field alone leaves one row
  // where the manager's key mapping gave two.
  EXPECT_EQ(Data().RecordCount(), 1);
}

TEST_F(TruncBalanceDistributeDb, RecalculationReplacesTheStoredRowsThroughTheSubtypesHandler) {
  OpenScreen();
  AddOperation("Распределение");
  AddOperData(1, Variant(7.0));
  AddOperData(2, Variant(7.0));
  Props(10, 0, 0, "0=Равными долями", "Суммы");
  list_->GetDetail("ОписаниеОперации")->Commit(false);
  const std::int64_t id = List().FieldByName("ИД")->AsLargeInt();
  ASSERT_EQ(Stored(id), (std::vector<std::string>{"1:7", "2:7"}));
  Run("ПересчитатьДанныеОперации");
  // 5.00 and not 12.00: equal shares add to what a row holds, so the old 7.00 must have been
  // dropped before the handler ran. The other two columns go from 7.00 to 0.00 for the same
  // reason.
  EXPECT_EQ(OperData(), (std::vector<std::string>{"1:5.00/0.00/0.00", "2:5.00/0.00/0.00"}));
  // No Commit is called by the test after the recalculation, so the controller saves the new rows
  // itself.
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:5", "2:5"}));

  // A handler name nobody registered: the stored and the shown rows stay.
  TStaticSet& st = *ItfCast<ILayer>(ui_->Get_PropertyValue("ПодТипыОпераций"), "ILayer")->GetData();
  // The set stays on this subtype, and the later st.Edit() calls rely on that to change the
  // handler of the same row.
  ASSERT_TRUE(st.Locate("Код", Variant(5)));
  st.Edit();
  st.FieldByName("ОбработчикДанных")->SetValue(Variant(std::string("Тест.НетТакогоОбработчика")));
  st.Post();
  EXPECT_NE(ErrorOfDistr([&] { Run("ПересчитатьДанныеОперации"); }), "<no error>");
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:5", "2:5"}));
  EXPECT_EQ(OperData(), (std::vector<std::string>{"1:5.00/0.00/0.00", "2:5.00/0.00/0.00"}));
  // A failing handler: the rows back, nothing saved.
  struct TFail : TBaseObject, IController {
    void Perform(IParamValues*) override { throw Exception("сбой обработчика"); }
  };
  // The registry outlives the test, so the name is taken out again below, once the failing handler
  // is no longer needed.
  RegisterController("Тест.СбойОбработчика", Make<TFail>());
  st.Edit();
  st.FieldByName("ОбработчикДанных")->SetValue(Variant(std::string("Тест.СбойОбработчика")));
  st.Post();
  // An unsaved change and an unsaved row come back too.
  ASSERT_TRUE(Data().LocateInt("Раздел", 1));
  Data().Edit();
  Data().FieldByName("Сумма")->SetValue(Variant(6.0));
  Data().Post();
  AddOperData(2, Variant(1.0));
  EXPECT_EQ(ErrorOfDistr([&] { Run("ПересчитатьДанныеОперации"); }), "сбой обработчика");
  // The database still has the two rows of 5, while the dataset shows the edited 6.00 and the
  // unsaved row beside the saved 5.00. The rollback thus returns the shown state from before the
  // call and does not reload the stored one.
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:5", "2:5"}));
  EXPECT_EQ(Sorted(OperData()),
            (std::vector<std::string>{"1:6.00/0.00/0.00", "2:1.00/1.00/1.00", "2:5.00/0.00/0.00"}));
  UnregisterController("Тест.СбойОбработчика");
  // No data handler: nothing changes; an unknown subtype is named.
  st.Edit();
  st.FieldByName("ОбработчикДанных")->SetValue(Variant(std::string()));
  st.Post();
  // An empty handler name is a valid setting: the recalculation ends without an error and keeps
  // the unsaved rows.
  Run("ПересчитатьДанныеОперации");
  EXPECT_EQ(Sorted(OperData()),
            (std::vector<std::string>{"1:6.00/0.00/0.00", "2:1.00/1.00/1.00", "2:5.00/0.00/0.00"}));
  List().Edit();
  // No subtype has the code 42. The message must carry both the operation's number, read from the
  // list below, and the code.
  List().FieldByName("ПодТипОперации")->SetValue(Variant(42));
  List().Post();
  const std::string number = List().FieldByName("НомерОперации")->AsString();
  EXPECT_EQ(ErrorOfDistr([&] { Run("ПересчитатьДанныеОперации"); }),
            "Попытка пересчитать операцию:" + number + " не известный тип операции 42");
}

TEST_F(TruncBalanceDistributeDb, BindingOnlyWhenTheBasisStoresItsOperationsInTheData) {
  OpenScreen();
  auto bind = Query<IObjectsBind>(ui_->Get_PropertyValue("СвязьДанныеОперацийСБазисом").AsInterface());
  ASSERT_TRUE(bind);
  // The screen may already have connected this link, so it is disconnected first; a connection
  // seen later then comes from the controller alone.
  bind->Disconnect();
  auto run = [&](const Ptr<ILayer>& view) {
    Ptr<IParamValues> bag = NewParams({{"Представление", Variant(Ptr<IInterface>(view))},
                                       {"Модель", Variant(Ptr<IInterface>(man_->Get_BasisCurrent()))},
                                       {"Связь", Variant(Ptr<IInterface>(bind))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"МенеджерТаблицы", Variant(Ptr<IInterface>(man_))}});
    Run("СвязатьДанныеОперацииСБазисом", bag);
  };
  EXPECT_EQ(GetLayerAliasStoregeOpers(*man_->Get_OpersDescription(), "Демо.Расходы.ГРБС"), "Демо.Расходы.ГРБС");
  // The alias is matched with regard to case, and a layer without a matching description gives an
  // empty text, not an error.
  EXPECT_EQ(GetLayerAliasStoregeOpers(*man_->Get_OpersDescription(), "демо.расходы.грбс"), "");
  // The view handed over is the requests layer instead of the basis, so the controller has to
  // leave the link alone.
  run(requests_);
  EXPECT_FALSE(bind->Connected());
  run(man_->Get_BasisCurrent());
  EXPECT_TRUE(bind->Connected());
  // The link's model end is the operation's detail layer, although the bag named the basis as
  // "Модель". Both sides are queried for IObject, so that pointers to different interfaces of one
  // object compare equal.
  EXPECT_EQ(Query<IObject>(bind->Get_Obj("Модель")), Query<IObject>(Ptr<IInterface>(list_->GetDetail("ОписаниеОперации"))));
}

TEST_F(TruncBalanceDistributeDb, OnTheScreenSelectedRowsAreDistributedAndSavedByTheRecalculation) {
  OpenScreen();
  TCoolGrid* grid = BasisGrid();
  ASSERT_TRUE(grid);
  // The user selects the two sections of the basis.
  grid->SelectAll();
  ASSERT_EQ(grid->SelectionCount(), 2);
  // The distribution button: a named operation without rows or properties.
  const int before = List().RecordCount();
  // The button sits inside the operations panel, itself a composite view, so it is looked up in
  // two steps.
  Ptr<IView> b5 = Query<ICompositeView>(Ptr<IInterface>(Screen()->FindView("ПанельОпераций")))->FindView("button5");
  ASSERT_TRUE(b5);
  // The answer and the typed name are queued before the click, because the dialogs ask for them
  // while FireEvent is still running.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Распределение 13");
  Ptr<IParamValues> none = NewParams();
  b5->Get_EventedObject()->FireEvent("Клик", none.get());
  ASSERT_EQ(List().RecordCount(), before + 1);
  EXPECT_EQ(List().FieldByName("ИмяОперации")->AsString(), "Распределение 13");
  EXPECT_EQ(List().FieldByName("ПодТипОперации")->AsInteger(), 5);
  EXPECT_TRUE(OperData().empty());
  // The amounts and the algorithm in "Свойства", then "Пересчитать".
  Props(13, 2.6, 0, "1=Пропорционально", "Суммы");
  auto panel = Query<IViewControl>(Ptr<IInterface>(Screen()->FindView("Операции")));
  auto* form = panel ? dynamic_cast<TTruncTableOperationForm*>(panel->Get_Control()) : nullptr;
  // The handler is checked as well as the form, since the next line calls it directly, with the
  // button as its sender, as a click would.
  ASSERT_TRUE(form && form->btnRecalcOper->OnClick);
  form->btnRecalcOper->OnClick(form->btnRecalcOper);
  // The operation had no rows, so these come from the selected sections. 13 splits 10 to 3 by
  // "Сумма", but 2.6 splits 2.20 to 0.40, that is 11 to 2: the shares of one amount are not reused
  // for the next.
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:10.00/2.20/0.00", "2:3.00/0.40/0.00"}));
  const std::int64_t id = List().FieldByName("ИД")->AsLargeInt();
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:10", "2:3"}));
  // Without a selection the recalculation keeps the rows it has.
  grid->ClearSelection();
  Props(1.3, 0, 0, "0=Равными долями", "Суммы");
  form->btnRecalcOper->OnClick(form->btnRecalcOper);
  // 1.3 / 2 = 0.65 for each kept row, not added to the earlier 10.00 and 3.00. The second column
  // falls to 0.00 because its amount is now 0.
  EXPECT_EQ(Sorted(OperData()), (std::vector<std::string>{"1:0.65/0.00/0.00", "2:0.65/0.00/0.00"}));
  EXPECT_EQ(Stored(id), (std::vector<std::string>{"1:0.65", "2:0.65"}));
}

}  // namespace
}  // namespace vt
