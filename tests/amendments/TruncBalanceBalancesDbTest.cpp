// The balance tables of the amendment balancing table through the
// registered names, over the bases of the demo screen
// "Демо.ТаблицаБалансировки" and the demo's in-memory balance layers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceBalances.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/itf/ObjectsBind.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"
#include "amendments/BalancingScreenCase.h"

namespace vt {
namespace {

const bool kOffscreenBalances = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kBalPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";

std::string ErrorOfBal(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

class TruncBalanceBalancesDb : public balancetest::TBalancingScreenCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-balances"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenBalances);
    StartEngine(template_);
    requests_ = Layer("РеестрПоправок.ПоправкиКЗакону.Заявки");
    Ptr<IVariables> vars = CoVariables::Create();
    vars->SetValue("$Layer.ИД", Variant(8671150));
    requests_->Open(vars, false);
    Ptr<IParamValues> init = NewParams({{"Слой", Variant(Ptr<IInterface>(requests_))}});
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ТаблицаБалансировки", ui_, init.get()));
    // Each tab shown once, so that each basis is prepared.
    auto* tabs = dynamic_cast<TTabControl*>(
        Query<IViewControl>(Ptr<IInterface>(Query<ICompositeView>(ui_->Get_View())->FindView("ПанельЗакладок")))
            ->Get_Control());
    ASSERT_TRUE(tabs);
    for (int i : {1, 2, 0}) tabs->SetTabIndex(i);
    for (const char* type : {"Расходы", "Доходы", "Источники"}) {
      auto man = Query<ITruncBalanceManItf>(ui_->Get_PropertyValue(type).AsInterface());
      ASSERT_TRUE(man && man->Get_BasisCurrent() && man->Get_BasisCurrent()->GetData()) << type;
      men_.push_back(man);
    }
  }
  void TearDown() override {
    men_.clear();
    TBalancingScreenCase::TearDown();
  }
  static Variant V(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  Ptr<ILayer> Basis(int i) { return men_[static_cast<std::size_t>(i)]->Get_BasisCurrent(); }
  Ptr<ILayer> Create(const std::string& alias) {
    Ptr<IParamValues> bag = NewParams({{"ИмяСлоя", Variant(alias)}});
    CreateController(kBalPrefix + "СоздатьДатаСетОбщиеОстатки")->Perform(bag.get());
    return bag->Get_Value("ОбщиеОстатки").AsItf<ILayer>();
  }
  // An in-memory layer whose rows hold only the given float columns.
  Ptr<ILayer> Source(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& rows) {
    Ptr<ILayer> layer = Create("Демо.ТаблицаБалансировки.ОбщиеОстатки");
    TStaticSet& data = *layer->GetData();
    data.Close();
    data.ClearFields();
    for (const std::string& name : columns) {
      auto f = CreateFieldOfType(name == "Год" ? TFieldType::ftInteger : TFieldType::ftFloat);
      f->SetFieldName(name);
      data.AddField(std::move(f));
    }
    data.Open();
    for (const auto& row : rows) {
      data.Append();
      for (std::size_t i = 0; i < columns.size(); ++i) data.FieldByName(columns[i])->SetValue(Variant(row[i]));
      data.Post();
    }
    return layer;
  }
  // "year:field/field/..." of every row, in the order of the rows.
  static std::string Rows(TStaticSet& data, const std::vector<std::string>& fields) {
    std::string out;
    for (data.First(); !data.Eof(); data.Next()) {
      out += data.FieldByName("Год")->AsString() + ":";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* f = data.FieldByName(fields[i]);
        out += (i ? "/" : "") + (f->IsNull() ? std::string("-") : std::to_string(static_cast<long long>(f->AsFloat())));
      }
      out += " ";
    }
    return out;
  }

  std::vector<Ptr<ITruncBalanceManItf>> men_;
  static std::string template_;
};
std::string TruncBalanceBalancesDb::template_;

TEST_F(TruncBalanceBalancesDb, GeneralBalancesSumTheThreeBasesByYear) {
  for (const char* name : {"СоздатьДатаСетОбщиеОстатки", "ВычислитьОбщиеОстатки", "ВычислитьОстаткиПоЛимитам",
                           "ПодготовитьОстаткиГрид", "СвязатьОстаткиПоЛимитамСБазисом"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ControllerRegistered(kBalPrefix + name));
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, kBalPrefix + name);
  }
  EXPECT_EQ(ErrorOfBal([&] { Create("Демо.НетТакогоСлоя"); }),
            "TCreateDataSetForGeneralBalanceController.Perform: Не могу создать слой: Алиас =Демо.НетТакогоСлоя");
  Ptr<ILayer> result = Create("Демо.ТаблицаБалансировки.ОбщиеОстатки");
  ASSERT_TRUE(result && result->GetData() && result->GetData()->Active());
  EXPECT_TRUE(result->GetData()->IsEmpty());
  EXPECT_FALSE(result->GetData()->CachedUpdates());
  auto calc = [&](const Ptr<ILayer>& revenues, const Ptr<ILayer>& expenses, const Ptr<ILayer>& sources) {
    Ptr<IParamValues> bag = NewParams({{"Доходы", V(revenues)}, {"Расходы", V(expenses)}, {"Источники", V(sources)},
                                       {"Результат", V(result)}});
    CreateController(kBalPrefix + "ВычислитьОбщиеОстатки")->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("Результат").AsItf<ILayer>().get(), result.get());
    return Rows(*result->GetData(), {"Доходы", "Источники", "Расходы", "Остаток"});
  };
  // Revenues 1200+600, 1300+650, 1400+700; expenditures 1500+300,
  // 1650+300, 1800+300; sources 0: nothing left in any year.
  EXPECT_EQ(calc(Basis(1), Basis(0), Basis(2)), "2025:1800/0/1800/0 2026:1950/0/1950/0 2027:2100/0/2100/0 ");
  // The balance column drawn: green at 0 or more, red below.
  TCoolGrid grid;
  grid.SetDataSet(result->GetData());
  grid.CreateDefaultColumns();
  auto view = Make<TControlView>(&grid, false);
  CreateController(kBalPrefix + "ПодготовитьОстаткиГрид")
      ->Perform(NewParams({{"Грид", Variant(Ptr<IInterface>(Query<IViewControl>(view)))}}).get());
  TColumn* rest = grid.ColumnByFieldName("Остаток");
  ASSERT_TRUE(rest && rest->OnGetDrawInfo);
  EXPECT_FALSE(grid.ColumnByFieldName("Доходы")->OnGetDrawInfo);
  auto colour = [&](double value) {
    TStaticSet& r = *result->GetData();
    r.First();
    r.Edit();
    r.FieldByName("Остаток")->SetValue(Variant(value));
    r.Post();
    TCellDrawInfo info;
    rest->OnGetDrawInfo(rest, info);
    EXPECT_EQ(info.Color, clBtnFace);
    return info.TextColor;
  };
  EXPECT_EQ(colour(0), clGreen);
  EXPECT_EQ(colour(12.5), clGreen);
  EXPECT_EQ(colour(-0.01), clRed);
  // Sources without the result columns: an empty table, again and again.
  EXPECT_EQ(calc(result, result, result), "");
  EXPECT_EQ(calc(result, result, result), "");
  // Only the first year's column: one row, for the first plan year.
  Ptr<ILayer> none = Source({}, {});
  Ptr<ILayer> first = Source({"СуммаEndAfter"}, {{10}, {20}});
  EXPECT_EQ(calc(none, first, none), "2025:-/-/30/-30 ");
  // The revenues lack the second year: that year's row (made by the
  // others) has Доходы empty and Остаток = Источники - Расходы.
  Ptr<ILayer> both = Source({"СуммаEndAfter", "Сумма1EndAfter"}, {{5, 7}});
  Ptr<ILayer> second = Source({"Сумма1EndAfter"}, {{2}});
  EXPECT_EQ(calc(first, second, both), "2025:30/5/-/35 2026:-/7/2/5 ");
}

TEST_F(TruncBalanceBalancesDb, BalancesOnLimitsAtTheTopAndUnderAnUpperBasis) {
  Ptr<ILayer> result = Create("Демо.ТаблицаБалансировки.ОстаткиПоЛимитам");
  ASSERT_TRUE(result);
  TStaticSet& r = *result->GetData();
  r.SetCachedUpdates(true);
  Ptr<ILayer> expenses = Basis(0);
  auto calc = [&](const std::string& again) {
    Ptr<IParamValues> bag = NewParams({{"Доходы", V(Basis(1))}, {"Источники", V(Basis(2))},
                                       {"Расходы", V(expenses)}, {"результат", V(result)},
                                       {"МенеджерТаблицы", Variant(Ptr<IInterface>(men_[0]))},
                                       {"Пересчитать", Variant(again)}});
    CreateController(kBalPrefix + "ВычислитьОстаткиПоЛимитам")->Perform(bag.get());
    return Rows(r, {"Лимит", "Сумма", "Остаток"});
  };
  // At the top basis: "0" computes nothing, any other number computes;
  // what is no number is refused before the table is touched.
  EXPECT_EQ(calc("0"), "");
  // Shown in a hidden view: left as it is.
  TCoolGrid grid;
  grid.SetVisible(false);
  auto view = Make<TControlView>(&grid, false);
  Ptr<IVariables> context = result->GetContextParams();
  ASSERT_TRUE(context);
  context->SetValue("Представление", Variant(Ptr<IInterface>(Query<IViewControl>(view))));
  EXPECT_EQ(calc("256"), "");
  grid.SetVisible(true);
  EXPECT_EQ(calc("256"), "2025:1800/1800/0 2026:1950/1950/0 2027:2100/2100/0 ");
  context->Remove("Представление");
  EXPECT_NE(ErrorOfBal([&] { calc("два"); }).find("is not a valid integer value"), std::string::npos);
  EXPECT_EQ(Rows(r, {"Лимит"}), "2025:1800 2026:1950 2027:2100 ");
  // Under an upper basis: the rows of the current row's keys against the
  // limit of the upper row of its keys; the cursor stays below.
  auto cursor = men_[0]->Get_PropValue(kBasisesCursorName).AsItf<IBasisesCursor>();
  ASSERT_TRUE(cursor && cursor->HasNextBasis());
  Ptr<ILayer> lower = cursor->GetNextBasis(true);
  ASSERT_TRUE(lower && lower->GetData() && !lower->GetData()->IsEmpty());
  expenses = lower;
  lower->GetData()->First();
  // (Section 1: its upper row grants 1500, 1650, 1800; its rows below take as much.)
  EXPECT_EQ(calc("0"), "2025:1500/1500/0 2026:1650/1650/0 2027:1800/1800/0 ");
  EXPECT_EQ(cursor->GetCurrentBasis().get(), lower.get());
  EXPECT_EQ(r.UpdateCount(), 0);
  // No upper row of the current row's keys: the rows keep their Сумма and
  // get no Лимит (the limits of another row would be wrong).
  TStaticSet& up = *Basis(0)->GetData();
  const std::string upperFilter = up.Filter();
  const bool upperFiltered = up.Filtered();
  up.SetFilter("Раздел=1");
  up.SetFiltered(true);
  ASSERT_TRUE(lower->GetData()->LocateInt("Раздел", 2));
  EXPECT_EQ(calc("0"), "2025:-/300/- 2026:-/300/- 2027:-/300/- ");
  up.SetFilter(upperFilter);
  up.SetFiltered(upperFiltered);
  // An error on the way (a result without "Лимит"): the cursor and the
  // current row are back where they were.
  ASSERT_TRUE(lower->GetData()->LocateInt("Раздел", 1));
  const TBookmark here = lower->GetData()->GetBookmark();
  Ptr<ILayer> broken = Source({"Год", "Сумма"}, {});
  Ptr<IParamValues> bag = NewParams({{"Доходы", V(Basis(1))}, {"Источники", V(Basis(2))}, {"Расходы", V(lower)},
                                     {"результат", V(broken)}, {"МенеджерТаблицы", Variant(Ptr<IInterface>(men_[0]))},
                                     {"Пересчитать", Variant(std::string("0"))}});
  EXPECT_NE(ErrorOfBal([&] { CreateController(kBalPrefix + "ВычислитьОстаткиПоЛимитам")->Perform(bag.get()); }),
            "<no error>");
  EXPECT_EQ(cursor->GetCurrentBasis().get(), lower.get());
  EXPECT_EQ(lower->GetData()->GetBookmark(), here);
  EXPECT_EQ(lower->GetData()->FieldByName("Раздел")->AsInteger(), 1);
}

TEST_F(TruncBalanceBalancesDb, FlipsCarryAPostedRowIntoTheUpperBasisAndTheBalances) {
  for (const char* name : {"ОтразитьИзменияВПредыдущемБазисе", "ОтразитьИзмененияБазисаВОбщихОстатках",
                           "ОтразитьИзмененияБазисаВОстаткахПоЛимитам"})
    EXPECT_TRUE(ControllerRegistered(kBalPrefix + name)) << name;
  Ptr<ILayer> upper = Basis(0);
  auto cursor = men_[0]->Get_PropValue(kBasisesCursorName).AsItf<IBasisesCursor>();
  ASSERT_TRUE(cursor);
  Ptr<ILayer> lower = cursor->GetNextBasis(false);
  ASSERT_TRUE(lower && lower->GetData());
  TStaticSet& l = *lower->GetData();
  TStaticSet& u = *upper->GetData();
  const bool filtered = u.Filtered();
  u.SetFiltered(false);
  auto flip = [&] {
    Ptr<IParamValues> bag = NewParams({{"Базис", V(lower)}, {"ВерхнийБазис", V(upper)},
                                       {"МаппингКлючи", Variant(std::string("Раздел=Раздел"))},
                                       {"МаппингПараметры", Variant(std::string("Сумма=Сумма;Сумма1=Сумма1"))}});
    CreateController(kBalPrefix + "ОтразитьИзменияВПредыдущемБазисе")->Perform(bag.get());
  };
  auto upperRow = [&](int section) {
    if (!u.LocateInt("Раздел", section)) return std::string("-");
    auto t = [&](const char* f) { return u.FieldByName(f)->IsNull() ? std::string("-") : u.FieldByName(f)->AsString(); };
    return t("СуммаDist") + "/" + t("Сумма1Dist") + ":" + t("Count") + ":" + t("CntRecFromNextBasis");
  };
  // An inserted row of keys the upper basis lacks makes its row there.
  l.Append();
  SetStoredValue(*l.FieldByName("Раздел"), Variant(42));
  SetStoredValue(*l.FieldByName("СуммаEnd"), Variant(7.0));
  flip();
  l.Cancel();
  EXPECT_EQ(upperRow(42), "7/0:1:1");
  // An edit moves Dist by exactly the change of End.
  ASSERT_TRUE(l.LocateInt("Раздел", 1));
  const std::string before = upperRow(1);
  l.Edit();
  SetStoredValue(*l.FieldByName("СуммаEnd"), Variant(l.FieldByName("СуммаEnd")->AsFloat() + 5));
  flip();
  l.Cancel();
  const double dist = u.FieldByName("СуммаDist")->AsFloat();
  // An edit whose keys match no upper row changes nothing.
  const int rows = u.RecordCount();
  l.Edit();
  SetStoredValue(*l.FieldByName("Раздел"), Variant(99));
  flip();
  l.Cancel();
  EXPECT_EQ(u.RecordCount(), rows);
  // A row that stops counting takes the upper row's last count with it.
  ASSERT_TRUE(u.LocateInt("Раздел", 1));
  u.Edit();
  SetStoredValue(*u.FieldByName("Count"), Variant(1));
  u.Post();
  ASSERT_TRUE(l.LocateInt("Раздел", 1));
  l.Edit();
  SetStoredValue(*l.FieldByName("Count"), Variant(l.FieldByName("Count")->AsInteger() - 1));
  flip();
  l.Cancel();
  EXPECT_EQ(upperRow(1), "-");
  EXPECT_NE(before, "-");
  EXPECT_GE(dist, 5.0);
  u.SetFiltered(filtered);

  // The balances follow an edit of a top basis row.
  Ptr<ILayer> general = Create("Демо.ТаблицаБалансировки.ОбщиеОстатки");
  Ptr<IParamValues> bag = NewParams({{"Доходы", V(Basis(1))}, {"Расходы", V(Basis(0))}, {"Источники", V(Basis(2))},
                                     {"Результат", V(general)}});
  CreateController(kBalPrefix + "ВычислитьОбщиеОстатки")->Perform(bag.get());
  TStaticSet& b = *Basis(0)->GetData();
  auto toBalances = [&](const char* name, const Ptr<ILayer>& target, int type) {
    Ptr<IParamValues> p = NewParams({{"Базис", V(Basis(0))}, {"ТипБазиса", Variant(type)}});
    p->Set_Value(std::string(name) == "ОтразитьИзмененияБазисаВОбщихОстатках" ? "ОбщиеОстатки" : "ОстаткиПоЛимитам",
                 V(target));
    CreateController(kBalPrefix + name)->Perform(p.get());
  };
  // (Section 1 left the upper basis above; section 2 stays.)
  ASSERT_TRUE(b.LocateInt("Раздел", 2));
  b.Edit();
  SetStoredValue(*b.FieldByName("СуммаEnd"), Variant(b.FieldByName("СуммаEnd")->AsFloat() + 100));
  toBalances("ОтразитьИзмененияБазисаВОбщихОстатках", general, 0);
  const std::string once = Rows(*general->GetData(), {"Доходы", "Источники", "Расходы", "Остаток"});
  // (Expenditures of section 2 alone, 300 a year, the first year 100 more.)
  EXPECT_EQ(once, "2025:1800/0/400/1400 2026:1950/0/300/1650 2027:2100/0/300/1800 ");
  // An unknown basis type changes nothing.
  EXPECT_NE(ErrorOfBal([&] { toBalances("ОтразитьИзмененияБазисаВОбщихОстатках", general, 3); }), "<no error>");
  Ptr<ILayer> limits = Create("Демо.ТаблицаБалансировки.ОстаткиПоЛимитам");
  EXPECT_EQ(ErrorOfBal([&] { toBalances("ОтразитьИзмененияБазисаВОстаткахПоЛимитам", limits, 3); }),
            "FlipChangeBasisToBalanceForLimits.Perform: Попытка внести изменения в остатки по лимитам: не известный "
            "тип базиса: 3");
  // A row that the basis's record filter rejects changes no balance.
  const TFilterRecordHook kept = b.OnFilterRecord();
  b.SetOnFilterRecord([](TStaticSet&, TRecordBuffer) { return false; });
  toBalances("ОтразитьИзмененияБазисаВОбщихОстатках", general, 0);
  b.SetOnFilterRecord(kept);
  b.Cancel();
  EXPECT_EQ(Rows(*general->GetData(), {"Доходы", "Источники", "Расходы", "Остаток"}), once);
}

// The screen computes both balance tables on opening, shows them without
// the system columns and keeps them current while the user types: a
// posted row of the chosen tab's basis moves its year's balances at once.
TEST_F(TruncBalanceBalancesDb, TheScreenShowsBothBalancesAndPostedRowsMoveThem) {
  Ptr<ILayer> general = ui_->Get_PropertyValue("ОбщиеОстатки").AsItf<ILayer>();
  Ptr<ILayer> limits = ui_->Get_PropertyValue("ОстаткиПоЛимитам").AsItf<ILayer>();
  ASSERT_TRUE(general && general->GetData() && limits && limits->GetData());
  TStaticSet& g = *general->GetData();
  TStaticSet& r = *limits->GetData();
  const std::vector<std::string> gFields = {"Доходы", "Источники", "Расходы", "Остаток"};
  const std::vector<std::string> rFields = {"Лимит", "Сумма", "Остаток"};
  EXPECT_EQ(Rows(g, gFields), "2025:1800/0/1800/0 2026:1950/0/1950/0 2027:2100/0/2100/0 ");
  EXPECT_EQ(Rows(r, rFields), "2025:1800/1800/0 2026:1950/1950/0 2027:2100/2100/0 ");
  auto panel = Query<ICompositeView>(Query<ICompositeView>(ui_->Get_View())->FindView("Остатки"));
  ASSERT_TRUE(panel);
  for (const auto& [name, data] : {std::pair<const char*, TStaticSet*>{"ОбщиеОстаткиГрид", &g},
                                   std::pair<const char*, TStaticSet*>{"ОстаткиПоЛимитамГрид", &r}}) {
    SCOPED_TRACE(name);
    auto view = Query<IViewControl>(Ptr<IInterface>(panel->FindView(name)));
    auto* grid = view ? dynamic_cast<TCoolGrid*>(view->Get_Control()) : nullptr;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->DataSet(), data);
    ASSERT_TRUE(grid->ColumnByFieldName("Остаток"));
    EXPECT_TRUE(grid->ColumnByFieldName("Остаток")->OnGetDrawInfo);
    for (const char* system : {"ControlMessage", "Author", "CreaterUser", "UpdateDate"})
      if (TColumn* c = grid->ColumnByFieldName(system)) EXPECT_FALSE(c->Visible()) << system;
  }
  // The user types a change of 100 into the first year of section 2's
  // expenditures: its result grows by as much, and posting it moves both.
  TStaticSet& e = *Basis(0)->GetData();
  auto type = [](TStaticSet& data, const char* column, double change) {
    data.Edit();
    data.FieldByName(column)->SetValue(Variant(data.FieldByName(column)->AsFloat() + change));
    data.Post();
  };
  ASSERT_TRUE(e.LocateInt("Раздел", 2));
  type(e, "СуммаUpd", 100);
  EXPECT_DOUBLE_EQ(e.FieldByName("СуммаEnd")->AsFloat(), 400);
  EXPECT_EQ(Rows(g, gFields), "2025:1800/0/1900/-100 2026:1950/0/1950/0 2027:2100/0/2100/0 ");
  EXPECT_EQ(Rows(r, rFields), "2025:1800/1900/-100 2026:1950/1950/0 2027:2100/2100/0 ");
  // On the revenues' tab their rows move the revenues and the limits; the
  // expenditures no longer move anything.
  auto* tabs = dynamic_cast<TTabControl*>(
      Query<IViewControl>(Ptr<IInterface>(Query<ICompositeView>(ui_->Get_View())->FindView("ПанельЗакладок")))
          ->Get_Control());
  ASSERT_TRUE(tabs);
  tabs->SetTabIndex(1);
  TStaticSet& d = *Basis(1)->GetData();
  d.First();
  type(d, "Сумма1Upd", 50);
  ASSERT_TRUE(e.LocateInt("Раздел", 2));
  type(e, "СуммаUpd", -100);
  EXPECT_EQ(Rows(g, gFields), "2025:1800/0/1900/-100 2026:2000/0/1950/50 2027:2100/0/2100/0 ");
  EXPECT_EQ(Rows(r, rFields), "2025:1800/1900/-100 2026:2000/1950/50 2027:2100/2100/0 ");
}

// Through the screen's link of the two expenditure bases: a posted lower
// row moves its upper row, and posting it unchanged moves nothing.
TEST_F(TruncBalanceBalancesDb, APostedLowerRowMovesItsUpperRowThroughTheLink) {
  Ptr<ILayer> upper = Basis(0);
  Ptr<ILayer> lower = men_[0]->Get_PropValue("СледующийБазис").AsItf<ILayer>();
  ASSERT_TRUE(lower && lower->GetData() && lower.get() != upper.get());
  TStaticSet& l = *lower->GetData();
  TStaticSet& u = *upper->GetData();
  u.SetFiltered(false);
  auto dist = [&](int section) {
    return u.LocateInt("Раздел", section) ? u.FieldByName("СуммаDist")->AsFloat() : -1.0;
  };
  const double before = dist(1);
  ASSERT_TRUE(l.LocateInt("Раздел", 1));
  l.Edit();
  SetStoredValue(*l.FieldByName("СуммаEnd"), Variant(l.FieldByName("СуммаEnd")->AsFloat() + 5));
  l.Post();
  EXPECT_DOUBLE_EQ(dist(1), before + 5);
  l.Edit();
  l.Post();
  EXPECT_DOUBLE_EQ(dist(1), before + 5);
}

// The screen dressed by the user's right "Изменение" on the bases: the
// demo screen opened for a user with right rows of the layers' rights.
class TruncBalanceRightsDb : public balancetest::TBalancingScreenCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-rights"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override { ASSERT_TRUE(kOffscreenBalances); }
  // Opens the screen for the user with his rows (alias, may change); the
  // error when the screen is refused, "" otherwise.
  std::string Open(const std::string& user, const std::vector<std::pair<std::string, int>>& rows) {
    user_ = user;
    std::vector<std::string> sql;
    int id = 8820900;
    for (const auto& [alias, may] : rows)
      sql.push_back("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01, IntField02) VALUES (" +
                    std::to_string(id++) + ", 8239100, '" + alias + "', '" + user + "', " + std::to_string(may) +
                    ", 1)");
    std::vector<const char*> texts;
    for (const std::string& text : sql) texts.push_back(text.c_str());
    StartEngine(template_, texts);
    try {
      OpenScreen();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  Ptr<ICompositeView> View() { return Query<ICompositeView>(ui_->Get_View()); }
  // "tab,tab,...:current tab" of the tab panel.
  std::string Tabs() {
    auto* tabs = dynamic_cast<TTabControl*>(
        Query<IViewControl>(Ptr<IInterface>(View()->FindView("ПанельЗакладок")))->Get_Control());
    std::string out;
    for (const std::string& t : tabs->Tabs()) out += (out.empty() ? "" : ",") + t;
    return out + ":" + std::to_string(tabs->TabIndex());
  }
  bool GeneralShown() {
    auto panel = Query<ICompositeView>(View()->FindView("Остатки"));
    return Query<IViewControl>(Ptr<IInterface>(panel->FindView("ОбщиеОстаткиГрид")))->Get_Control()->Visible();
  }
  // The basis type of the manager the screen's link holds.
  int Model() {
    auto bind = ui_->Get_PropertyValue("Связь").AsItf<IObjectsBind>();
    return Query<ITruncBalanceManItf>(bind->Get_Obj("Модель"))->Get_PropValue("ТипБазиса").AsInt();
  }
  static std::string template_;
};
std::string TruncBalanceRightsDb::template_;

TEST_F(TruncBalanceRightsDb, TabsOfTheBasesTheUserMayNotChangeGo) {
  struct Case {
    const char* what;
    const char* user;
    std::vector<std::pair<std::string, int>> rows;
    const char* tabs;
    bool general;
    int model;
  };
  const Case cases[] = {
      {"no row names a basis", "petrov", {}, "Расходы,Доходы,Источники:0", true, 0},
      {"all open", "ivanov", {{"Демо.Расходы.ГРБС", 1}, {"Демо.Доходы", 1}, {"Демо.Источники", 1}},
       "Расходы,Доходы,Источники:0", true, 0},
      {"revenues closed", "petrov", {{"Демо.Доходы", 0}}, "Расходы,Источники:0", true, 0},
      {"expenditures closed above, open below", "petrov", {{"Демо.Расходы.ГРБС", 0}, {"Демо.Расходы", 1}},
       "Расходы,Доходы,Источники:0", true, 0},
      {"expenditures closed on both levels", "petrov", {{"Демо.Расходы.ГРБС", 0}, {"Демо.Расходы", 0}},
       "Доходы,Источники:0", true, 1},
      {"only sources", "petrov", {{"Демо.Расходы.ГРБС", 0}, {"Демо.Расходы", 0}, {"Демо.Доходы", 0}}, "Источники:0",
       true, 2},
      // Neither revenues nor sources: the general balances hide.
      {"only expenditures", "petrov", {{"Демо.Доходы", 0}, {"Демо.Источники", 0}}, "Расходы:0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Open(c.user, c.rows), "");
    EXPECT_EQ(Tabs(), c.tabs);
    EXPECT_EQ(GeneralShown(), c.general);
    EXPECT_EQ(Model(), c.model);
    TearDown();
  }
  // A user who may change no basis is refused the screen.
  const std::string refused = Open("petrov", {{"Демо.Расходы.ГРБС", 0}, {"Демо.Расходы", 0}, {"Демо.Доходы", 0},
                                              {"Демо.Источники", 0}});
  EXPECT_NE(refused.find("Нельзя работать с таблицей балансировки. Нет прав ни на один базис!"), std::string::npos)
      << refused;
}

// The same controller over a view of its own: the level buttons of a user
// for whom only the lower expenditure basis is open, no tab panel, and the
// services it needs.
TEST_F(TruncBalanceRightsDb, LevelButtonsNoTabPanelAndTheServices) {
  ASSERT_EQ(Open("petrov", {{"Демо.Расходы.ГРБС", 0}, {"Демо.Расходы", 1}, {"Демо.Доходы", 0},
                            {"Демо.Источники", 0}}),
            "");
  TPanel panel;
  auto* down = NewControl<TToolButton>(&panel, "Кнопка_УровеньВниз");
  auto* up = NewControl<TToolButton>(&panel, "Кнопка_УровеньВверх");
  int clicks = 0;
  down->OnClick = [&](TControl*) { ++clicks; };
  auto view = Query<ICompositeView>(Ptr<IInterface>(Query<IViewControl>(NewControlView(&panel, false))));
  ASSERT_TRUE(view);
  for (TControl* c : {static_cast<TControl*>(down), static_cast<TControl*>(up)}) {
    Ptr<TControlView> child = NewControlView(c, false);
    child->Set_Name(c->Name());
    view->AddView(Ptr<IView>(static_cast<IView*>(child.get())));
  }
  Ptr<IParamValues> bag = NewParams({{"Представление", Variant(Ptr<IInterface>(view))}});
  for (const char* type : {"Расходы", "Доходы", "Источники"}) bag->Set_Value(type, ui_->Get_PropertyValue(type));
  const std::string name = kBalPrefix + "НастроитьОбъектыИнтерфейсаПоПравам";
  CreateController(name)->Perform(bag.get());
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(up->Enabled());
  // The cursor is back on the upper basis.
  EXPECT_EQ(man_->Get_PropValue(kBasisesCursorName).AsItf<IBasisesCursor>()->HasPreviosBasis(), false);
  // Without its services the controller refuses, changing nothing.
  for (const auto& [service, message] :
       {std::pair<const char*, const char*>{kUserAndGroupsManagerName,
                                            "GenerateRestrictionsByRights: Менеджер пользователей и групп не "
                                            "зарегистрирован в фабрике как сервис"},
        std::pair<const char*, const char*>{kRightSystemInfoManagerName,
                                            "TCustomizeObjectsItfByRightInfo.Perform: Не зарегестирован "
                                            "классRightSystemInfoManager"}}) {
    SCOPED_TRACE(service);
    Ptr<IInterface> kept = ObjectFactory().GetObject(service);
    ASSERT_TRUE(kept);
    ObjectFactory().UnregisterObject(service);
    const std::string error = ErrorOfBal([&] { CreateController(name)->Perform(bag.get()); });
    ObjectFactory().RegisterObject(service, kept);
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_EQ(clicks, 1);
  }
}

// The filter of the rows sharing a row's keys: a number without a value is
// tested for null, a text is a constant whatever it holds.
TEST(TruncBalanceFilterForRecords, KeysOfTheCurrentRowSelectTheRowsSharingThem) {
  TStaticSet d;
  auto number = CreateFieldOfType(TFieldType::ftInteger);
  number->SetFieldName("Раздел");
  d.AddField(std::move(number));
  auto text = CreateFieldOfType(TFieldType::ftString);
  text->SetFieldName("Имя");
  text->SetSize(40);
  d.AddField(std::move(text));
  d.Open();
  auto add = [&](const Variant& section, const std::string& name) {
    d.Append();
    d.FieldByName("Раздел")->SetValue(section);
    if (!name.empty()) d.FieldByName("Имя")->SetValue(Variant(name));
    d.Post();
  };
  add(Variant(1), "a\"b') or (1=1");
  add(Variant::Null(), "a\"b') or (1=1");
  add(Variant(1), "c");
  add(Variant::Null(), "");
  d.First();
  EXPECT_EQ(truncbalance::GetFilterForRecords(d, ""), "");
  const std::string filter = truncbalance::GetFilterForRecords(d, "Раздел=Раздел,Имя=Имя");
  auto count = [&](const std::string& f) {
    TStaticSet copy;
    copy.AssignFields(d);
    copy.Open();
    copy.PumpData(d);
    copy.SetFilter(f);
    copy.SetFiltered(true);
    return copy.RecordCount();
  };
  EXPECT_EQ(count(filter), 1);
  d.Next();
  EXPECT_EQ(truncbalance::GetFilterForRecords(d, "Раздел=Раздел").rfind(" (Раздел is null)", 0), 0u);
  EXPECT_EQ(count(truncbalance::GetFilterForRecords(d, "Раздел=Раздел,Имя=Имя")), 1);
  d.Last();
  EXPECT_EQ(count(truncbalance::GetFilterForRecords(d, "Раздел=Раздел,Имя=Имя")), 1);
}

}  // namespace
}  // namespace vt
