// The basis of the balancing table kept right row by row, through the
// registered names and the demo screen "Демо.ТаблицаБалансировки" for
// request 8671150 (expenditure basis "Демо.Расходы.ГРБС", keyed by
// "Раздел"): operation-data edits, removals and shown or hidden
// operations, basis edits written into the operation, cancels and notes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceIncremental.h"
#include "lib/amendments/TruncBalanceOpers.h"
#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"
#include "amendments/BalancingScreenCase.h"

namespace vt {
namespace {

const bool kOffscreenIncremental = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kIncPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";

std::string ErrorOfInc(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

class TruncBalanceIncrementalDb : public balancetest::TBalancingScreenCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-incremental"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenIncremental);
    StartEngine(template_);
    OpenScreen();
  }
  void OpenScreen() {
    TBalancingScreenCase::OpenScreen();
    if (HasFatalFailure()) return;
    basis_ = man_->Get_BasisCurrent();
    ASSERT_TRUE(basis_ && basis_->GetData());
  }
  TStaticSet& List() { return *list_->GetData(); }
  TStaticSet& Basis() { return *basis_->GetData(); }
  Ptr<ILayer> OperLayer() { return list_->GetDetail("ОписаниеОперации"); }
  TStaticSet& Oper() { return *OperLayer()->GetData(); }
  Variant ManValue() { return Variant(Ptr<IInterface>(man_)); }
  // "Раздел:СуммаUpd:Count:ЗаписьВставлена" of every basis row, in order of
  // the section.
  std::string Row(int section) {
    TStaticSet& b = Basis();
    const bool filtered = b.Filtered();
    b.SetFiltered(false);
    std::string out = "-";
    for (b.First(); !b.Eof(); b.Next()) {
      if (b.FieldByName("Раздел")->AsInteger() != section) continue;
      auto text = [&](const char* f) {
        TField* field = b.FindField(f);
        return !field || field->IsNull() ? std::string("-") : field->AsVariant().AsString();
      };
      out = text("СуммаUpd") + ":" + text("Count") + ":" + text("ЗаписьВставлена");
      break;
    }
    b.SetFiltered(filtered);
    return out;
  }
  Ptr<IParamValues> Bag(std::initializer_list<std::pair<const char*, Variant>> extra = {}) {
    Ptr<IParamValues> bag = NewParams({{"МенеджерТаблицы", ManValue()},
                                       {"Базис", Variant(Ptr<IInterface>(basis_))},
                                       {"ДанныеОперации", Variant(Ptr<IInterface>(OperLayer()))},
                                       {"Событие", Variant(std::string("x"))}});
    for (const auto& [k, v] : extra) bag->Set_Value(k, v);
    return bag;
  }
  void Run(const std::string& name, IParamValues* bag) { CreateController(kIncPrefix + name)->Perform(bag); }
  // Appends an operation of type 2 to the current basis as a button does.
  void AddOperation(const std::string& name, int code) {
    Ptr<IParamValues> bag = NewParams({{"Поправка", Variant(Ptr<IInterface>(man_->Get_Correction()))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"ИмяОперации", Variant(name)},
                                       {"ОписанияОпераций", Variant(Ptr<IInterface>(man_->Get_OpersDescription()))},
                                       {"Таблица", Variant(Ptr<IInterface>(basis_))},
                                       {"КодОперации", Variant(code)}});
    MakeAddOperationController()->Perform(bag.get());
  }
  static double VarToDouble(const Variant& v) { return v.IsClear() ? 0.0 : v.AsDouble(); }

  Ptr<ILayer> basis_;
  static std::string template_;
};
std::string TruncBalanceIncrementalDb::template_;

TEST_F(TruncBalanceIncrementalDb, OperationDataEditsMoveTheirBasisRowsAtOnce) {
  for (const char* name : {"ГруппироватьДанныеОперацииВБазис", "ВычестьДанныеОперацийИзБазиса",
                           "ПоказатьСкрытьОперацииВБазисе", "СохранитьИзменениеБазисаВОперации",
                           "БазисСохранитьИзменения", "ОтменитьИзмененияЗаписиДанныхОперацииВБазисе",
                           "СохранитьПримечаниеВОперации", "ОбновитьПолеПримечаниеВБазисе"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ControllerRegistered(kIncPrefix + name));
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, kIncPrefix + name);
  }
  ASSERT_EQ(Row(1), "0:3:-");
  AddOperation("Ручная", 1);
  TStaticSet& o = Oper();
  // Posted on the screen, a new record goes into the row of its keys, or a row added for them.
  o.Append();
  o.FieldByName("Раздел")->SetValue(Variant(1));
  o.FieldByName("Сумма")->SetValue(Variant(10.0));
  o.Post();
  EXPECT_EQ(Row(1), "10:4:-");
  o.Append();
  o.FieldByName("Раздел")->SetValue(Variant(7));
  o.FieldByName("Сумма")->SetValue(Variant(4.0));
  o.Post();
  EXPECT_EQ(Row(7), "4:1:1");
  // An amount changed: the row moves by the difference.
  ASSERT_TRUE(o.LocateInt("Раздел", 1));
  o.Edit();
  o.FieldByName("Сумма")->SetValue(Variant(15.0));
  o.Post();
  EXPECT_EQ(Row(1), "15:4:-");
  // A key changed: the old row gives the amount back (its Count stays), the
  // row of the new keys takes it, added when missing.
  o.Edit();
  o.FieldByName("Раздел")->SetValue(Variant(8));
  o.Post();
  EXPECT_EQ(Row(1), "0:4:-");
  EXPECT_EQ(Row(8), "15:1:-");
  o.Edit();
  o.FieldByName("Раздел")->SetValue(Variant(2));
  o.Post();
  EXPECT_EQ(Row(8), "0:1:-");
  EXPECT_EQ(Row(2), "15:3:-");
  // An empty amount before the edit takes nothing from the old row.
  // (Emptied while the guard is held: the basis keeps the 4.)
  ASSERT_TRUE(o.LocateInt("Раздел", 7));
  truncbalance::SetEditGuard(ManValue(), true);
  o.Edit();
  o.FieldByName("Сумма")->SetValue(Variant::Null());
  o.Post();
  truncbalance::SetEditGuard(ManValue(), false);
  o.Edit();
  o.FieldByName("Раздел")->SetValue(Variant(1));
  o.FieldByName("Сумма")->SetValue(Variant(1.0));
  o.Post();
  EXPECT_EQ(Row(7), "4:1:1");
  EXPECT_EQ(Row(1), "1:5:-");
  // With the guard held, or the operation hidden: nothing moves.
  truncbalance::SetEditGuard(ManValue(), true);
  o.Edit();
  o.FieldByName("Сумма")->SetValue(Variant(100.0));
  o.Post();
  EXPECT_TRUE(truncbalance::EditGuardSet(ManValue()));
  truncbalance::SetEditGuard(ManValue(), false);
  EXPECT_EQ(Row(1), "1:5:-");
  List().Edit();
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(0));
  List().Post();
  // Hidden: its rows come out (the 100 typed under the guard with them).
  EXPECT_EQ(Row(1), "-99:4:-");
  o.Edit();
  o.FieldByName("Сумма")->SetValue(Variant(200.0));
  o.Post();
  EXPECT_EQ(Row(1), "-99:4:-");
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  EXPECT_FALSE(Basis().ControlsDisabled());
  EXPECT_TRUE(Basis().EventsEnabled(ekCursorMove));
  EXPECT_TRUE(Basis().Filtered());
}

TEST_F(TruncBalanceIncrementalDb, RemovedRowsAndShownOrHiddenOperationsComeOutAndGoBack) {
  AddOperation("Ручная", 1);
  TStaticSet& o = Oper();
  for (auto [section, sum] : {std::pair{1, 10.0}, std::pair{9, 6.0}}) {
    o.Append();
    o.FieldByName("Раздел")->SetValue(Variant(section));
    o.FieldByName("Сумма")->SetValue(Variant(sum));
    o.Post();
  }
  ASSERT_EQ(Row(1), "10:4:-");
  ASSERT_EQ(Row(9), "6:1:1");
  auto showHide = [&](const Ptr<ILayer>& basis) {
    Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"Базис", Variant(Ptr<IInterface>(basis))},
                                       {"МаппигКлючи", Variant(man_->Get_KeysMapping())},
                                       {"МаппингСуммы", Variant(man_->Get_SumMapping())},
                                       {"МенеджерТаблицы", ManValue()}});
    Run("ПоказатьСкрытьОперацииВБазисе", bag.get());
  };
  // The operation's flag posted on the screen: only a change moves rows.
  auto post = [&](std::initializer_list<std::pair<const char*, Variant>> values) {
    List().Edit();
    for (const auto& [f, v] : values) List().FieldByName(f)->SetValue(v);
    List().Post();
  };
  // Hidden: the rows it added go, the stored row gets its amounts back.
  post({{"Показать_Скрыть", Variant(0)}});
  EXPECT_EQ(Row(1), "0:3:-");
  EXPECT_EQ(Row(9), "-");
  // Hidden again, or another field posted: nothing more comes out.
  post({{"Показать_Скрыть", Variant(0)}});
  post({{"Комментарий", Variant(std::string("скрыта"))}});
  EXPECT_EQ(Row(1), "0:3:-");
  // Shown and hidden within one edit, then cancelled: nothing moves.
  List().Edit();
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(1));
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(0));
  List().Post();
  List().Edit();
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(1));
  List().Cancel();
  EXPECT_EQ(Row(1), "0:3:-");
  EXPECT_EQ(Row(9), "-");
  // Shown again: added back with Count 1 and marked inserted, once however
  // often the flag is set within the edit or posted again.
  List().Edit();
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(1));
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(1));
  List().Post();
  post({{"Показать_Скрыть", Variant(1)}});
  EXPECT_EQ(Row(1), "10:4:-");
  EXPECT_EQ(Row(9), "6:1:1");
  // The operations panel's double click: hidden and shown again.
  Ptr<IInterface> panelView(Query<ICompositeView>(ui_->Get_View())->FindView("Операции"));
  auto* panel = dynamic_cast<TTruncTableOperationFormView*>(panelView.get());
  ASSERT_TRUE(panel);
  panel->DoubleClick();
  EXPECT_EQ(Row(1), "0:3:-");
  EXPECT_EQ(Row(9), "-");
  panel->DoubleClick();
  EXPECT_EQ(Row(1), "10:4:-");
  EXPECT_EQ(Row(9), "6:1:1");
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  // A record removed on the screen: out of its row; the last one of an added row takes
  // the row with it.
  ASSERT_TRUE(o.LocateInt("Раздел", 9));
  truncbalance::SetEditGuard(ManValue(), true);
  Run("ВычестьДанныеОперацийИзБазиса", Bag().get());
  truncbalance::SetEditGuard(ManValue(), false);
  EXPECT_EQ(Row(9), "6:1:1");
  o.Delete();
  EXPECT_EQ(Row(9), "-");
  ASSERT_TRUE(o.LocateInt("Раздел", 1));
  o.Delete();
  EXPECT_EQ(Row(1), "0:3:-");
  EXPECT_EQ(Basis().UpdateCount(), 0);
  // Another basis than the operation's: nothing changes there (the
  // manager moves down to it).
  Ptr<ILayer> lower = man_->Get_PropValue("СледующийБазис").AsItf<ILayer>();
  ASSERT_TRUE(lower && lower->GetData() && lower.get() != basis_.get());
  const int lowerRows = lower->GetData()->RecordCount();
  showHide(lower);
  EXPECT_EQ(lower->GetData()->RecordCount(), lowerRows);
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
}

TEST_F(TruncBalanceIncrementalDb, BasisEditsGoIntoTheLastPlusMinusOperation) {
  auto edit = [&](int section, double sum, double sum1 = 0) {
    TStaticSet& b = Basis();
    ASSERT_TRUE(b.LocateInt("Раздел", section));
    b.Edit();
    b.FieldByName("СуммаUpd")->SetValue(Variant(VarToDouble(b.FieldByName("СуммаUpd")->Value()) + sum));
    b.FieldByName("Сумма1Upd")->SetValue(Variant(VarToDouble(b.FieldByName("Сумма1Upd")->Value()) + sum1));
    b.Post();
  };
  auto rows = [&] {
    std::string out;
    TStaticSet& o = Oper();
    for (o.First(); !o.Eof(); o.Next())
      out += o.FieldByName("Раздел")->AsString() + ":" + o.FieldByName("Сумма")->AsVariant().AsString() + "/" +
             o.FieldByName("Сумма1")->AsVariant().AsString() + " ";
    return out;
  };
  // The last operation of another subtype: the edit stays in the basis.
  AddOperation("Индексация", 2);
  edit(1, 5);
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(Row(1), "5:3:-");
  // The first edit of a row appends a record with the difference; Count + 1.
  AddOperation("Ручная", 1);
  edit(1, 7);
  EXPECT_EQ(rows(), "1:7/0 ");
  EXPECT_EQ(Row(1), "12:4:-");
  // Later edits move the record; a difference below 0.005 leaves its sum.
  edit(1, 3, 0.004);
  EXPECT_EQ(rows(), "1:10/0 ");
  EXPECT_EQ(Row(1), "15:4:-");
  // With the guard held nothing is written.
  truncbalance::SetEditGuard(ManValue(), true);
  edit(1, 1);
  truncbalance::SetEditGuard(ManValue(), false);
  EXPECT_EQ(rows(), "1:10/0 ");
  // An operation that refuses inserts: no record, the basis post refused.
  struct TRefuse : TBaseObject, IController {
    void Perform(IParamValues* p) override { p->Set_Value("ВставкаРазрешена", Variant(false)); }
  };
  OperLayer()->ConnectController("МожноВставить", Make<TRefuse>());
  TStaticSet& b = Basis();
  ASSERT_TRUE(b.LocateInt("Раздел", 2));
  b.Edit();
  b.FieldByName("СуммаUpd")->SetValue(Variant(9.0));
  const std::string error = ErrorOfInc([&] { b.Post(); });
  EXPECT_EQ(error,
            "TSaveUpdateBasisToOperController.Perform: операция \"Ручная\" не допускает добавления записей, "
            "изменение базиса не сохранено");
  EXPECT_EQ(b.State(), TDataSetState::dsEdit);
  b.Cancel();
  EXPECT_EQ(rows(), "1:10/0 ");
  EXPECT_EQ(Row(2), "0:2:-");
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  EXPECT_FALSE(List().ControlsDisabled());
  EXPECT_EQ(Oper().UpdateCount(), 0);
}

TEST_F(TruncBalanceIncrementalDb, CommittingABasisLeavesNoChangeAndTellsOnce) {
  struct TCount : TBaseObject, IController {
    int runs = 0;
    void Perform(IParamValues*) override { ++runs; }
  };
  auto saved = Make<TCount>();
  basis_->ConnectController("ПослеСохраненияИзменений", saved);
  TStaticSet& b = Basis();
  ASSERT_TRUE(b.LocateInt("Раздел", 1));
  b.Edit();
  b.FieldByName("СуммаUpd")->SetValue(Variant(3.0));
  b.Post();
  ASSERT_TRUE(b.UpdatesPending());
  Run("БазисСохранитьИзменения", NewParams({{"Слой", Variant(Ptr<IInterface>(basis_))}}).get());
  EXPECT_FALSE(b.UpdatesPending());
  EXPECT_EQ(saved->runs, 1);
}

TEST_F(TruncBalanceIncrementalDb, ACancelTakesBackWhatThePendingChangeBrought) {
  AddOperation("Ручная", 1);
  TStaticSet& o = Oper();
  auto add = [&](int section, double sum) {
    o.Append();
    o.FieldByName("Раздел")->SetValue(Variant(section));
    o.FieldByName("Сумма")->SetValue(Variant(sum));
    o.Post();
  };
  auto change = [&](int section, const char* field, const Variant& v) {
    ASSERT_TRUE(o.LocateInt("Раздел", section));
    o.Edit();
    o.FieldByName(field)->SetValue(v);
    o.Post();
  };
  // The screen's cancel of the current record.
  auto cancel = [&] { o.RevertRecord(); };
  add(1, 10);
  add(8, 20);
  o.CommitUpdates();  // as saved
  ASSERT_EQ(Row(1), "10:4:-");
  // 10 to 15, cancelled: back by 5.
  change(1, "Сумма", Variant(15.0));
  ASSERT_EQ(Row(1), "15:4:-");
  ASSERT_TRUE(o.LocateInt("Раздел", 1));
  cancel();
  EXPECT_EQ(Row(1), "10:4:-");
  // Keys 8 to 2 with 20, cancelled: 8 gets 20 back, 2 gives it up.
  change(8, "Раздел", Variant(2));
  ASSERT_EQ(Row(2), "20:3:-");
  ASSERT_TRUE(o.LocateInt("Раздел", 2));
  cancel();
  EXPECT_EQ(Row(8), "20:1:1");
  EXPECT_EQ(Row(2), "0:3:-");
  // A cancelled insert: the row it made goes, a stored row stays.
  add(6, 5);
  ASSERT_EQ(Row(6), "5:1:1");
  cancel();
  EXPECT_EQ(Row(6), "-");
  // (The key change counted one more row into 2; its cancel leaves Count.)
  add(2, 5);
  ASSERT_EQ(Row(2), "5:4:-");
  cancel();
  EXPECT_EQ(Row(2), "0:3:-");
  // A cancelled deletion whose row is gone: made again.
  ASSERT_TRUE(o.LocateInt("Раздел", 8));
  o.Delete();
  ASSERT_EQ(Row(8), "-");
  o.SetUpdateRecordTypes(o.UpdateRecordTypes() | rtDeleted);
  ASSERT_TRUE(o.LocateInt("Раздел", 8));
  ASSERT_EQ(o.UpdateStatus(), usDeleted);
  cancel();
  EXPECT_EQ(Row(8), "20:1:1");
  // With the guard held, or hidden: nothing changes.
  o.SetUpdateRecordTypes(o.UpdateRecordTypes() & ~rtDeleted);
  change(8, "Сумма", Variant(30.0));
  ASSERT_EQ(Row(8), "30:1:1");
  truncbalance::SetEditGuard(ManValue(), true);
  ASSERT_TRUE(o.LocateInt("Раздел", 8));
  cancel();
  truncbalance::SetEditGuard(ManValue(), false);
  EXPECT_EQ(Row(8), "30:1:1");
  change(8, "Сумма", Variant(40.0));
  ASSERT_EQ(Row(8), "50:1:1");
  List().Edit();
  List().FieldByName("Показать_Скрыть")->SetValue(Variant(0));
  List().Post();
  // Hidden, the operation's 40 leave the row, and with them the row it added.
  ASSERT_EQ(Row(8), "-");
  ASSERT_TRUE(o.LocateInt("Раздел", 8));
  cancel();
  EXPECT_EQ(Row(8), "-");
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  EXPECT_EQ(Basis().UpdateCount(), 0);
}


TEST_F(TruncBalanceIncrementalDb, GroupRowsOfAGroupedBasisGiveWayToTheirMembers) {
  // The basis grouped by section in a grid of its own.
  auto form = std::make_unique<TForm>();
  form->SetBounds(0, 0, 600, 300);
  TCoolGrid* grid = NewControl<TCoolGrid>(form.get(), "Grid");
  grid->SetAlign(alClient);
  grid->SetDataSet(&Basis());
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid)}});
  CreateController("Платформа.Представления.Грид.Группировка.СоздатьМенеджерГруппировок")->Perform(bag.get());
  auto grouping = bag->Get_Value("МенеджерГруппировки").AsItf<IGroupingManager>();
  ASSERT_TRUE(grouping);
  Query<IObject>(grouping)->Set_PropValue("ПоляГруппировки", Variant("Раздел"));
  TStaticSet& b = Basis();
  ASSERT_TRUE(b.FindField(kAutoGroupDataField));
  auto member = [&](int section) {
    for (int r = 0; r < b.VisibleCount(); ++r)
      if (!IsGroupRow(b.Value(r, kAutoGroupDataField)) && b.Value(r, "Раздел").AsInt() == section)
        return b.Value(r, "СуммаUpd").AsString() + ":" + b.Value(r, "Count").AsString();
    return std::string("-");
  };
  int group = -1;
  for (int r = 0; r < b.VisibleCount() && group < 0; ++r)
    if (IsGroupRow(b.Value(r, kAutoGroupDataField)) && b.Value(r, "Раздел").AsInt() == 1) group = r;
  ASSERT_GE(group, 0);
  ASSERT_EQ(member(1), "0:3");
  AddOperation("Ручная", 1);
  TStaticSet& o = Oper();
  // Posted operation data and their cancel go to the member, not the group row.
  o.Append();
  o.FieldByName("Раздел")->SetValue(Variant(1));
  o.FieldByName("Сумма")->SetValue(Variant(10.0));
  o.Post();
  EXPECT_EQ(member(1), "10:4");
  o.CommitUpdates();
  o.Edit();
  o.FieldByName("Сумма")->SetValue(Variant(25.0));
  o.Post();
  EXPECT_EQ(member(1), "25:4");
  o.RevertRecord();
  EXPECT_EQ(member(1), "10:4");
  // A basis edit on a group row is written into no operation.
  b.SetRecNo(group + 1);
  ASSERT_TRUE(IsGroupRow(b.FieldByName(kAutoGroupDataField)->Value()));
  Run("СохранитьИзменениеБазисаВОперации", Bag().get());
  EXPECT_EQ(o.RecordCount(), 1);
  EXPECT_EQ(o.FieldByName("Сумма")->AsFloat(), 10.0);
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  grid->SetDataSet(nullptr);
}

TEST_F(TruncBalanceIncrementalDb, TheScreenFollowsTheChosenTab) {
  Ptr<ICompositeView> screen = Query<ICompositeView>(ui_->Get_View());
  auto* tabs = dynamic_cast<TTabControl*>(
      Query<IViewControl>(Ptr<IInterface>(screen->FindView("ПанельЗакладок")))->Get_Control());
  ASSERT_TRUE(tabs);
  tabs->SetTabIndex(1);
  auto income = Query<ITruncBalanceManItf>(ui_->Get_PropertyValue("Доходы").AsInterface());
  ASSERT_TRUE(income);
  Ptr<ILayer> incomeBasis = income->Get_BasisCurrent();
  ASSERT_TRUE(incomeBasis && incomeBasis->GetData() && !incomeBasis->GetData()->IsEmpty());
  TStaticSet& ib = *incomeBasis->GetData();
  ib.First();
  const Variant code = ib.FieldByName("КодДохода")->Value();
  const double before = VarToDouble(ib.FieldByName("СуммаUpd")->Value());
  // An operation of the income basis: its data move the income basis alone.
  list_ = income->Get_OpersList();
  basis_ = incomeBasis;
  man_ = income;
  AddOperation("Доходы вручную", 1);
  TStaticSet& o = Oper();
  o.Append();
  o.FieldByName("КодДохода")->SetValue(code);
  o.FieldByName("Сумма")->SetValue(Variant(10.0));
  o.Post();
  ASSERT_TRUE(ib.Locate("КодДохода", code));
  EXPECT_EQ(VarToDouble(ib.FieldByName("СуммаUpd")->Value()), before + 10);
  // Back on the expenditure tab, its own operation data move its basis.
  tabs->SetTabIndex(0);
  man_ = Query<ITruncBalanceManItf>(ui_->Get_PropertyValue("Расходы").AsInterface());
  list_ = man_->Get_OpersList();
  basis_ = man_->Get_BasisCurrent();
  AddOperation("Расходы вручную", 1);
  Oper().Append();
  Oper().FieldByName("Раздел")->SetValue(Variant(2));
  Oper().FieldByName("Сумма")->SetValue(Variant(7.0));
  Oper().Post();
  EXPECT_EQ(Row(2), "7:3:-");
  ASSERT_TRUE(ib.Locate("КодДохода", code));
  EXPECT_EQ(VarToDouble(ib.FieldByName("СуммаUpd")->Value()), before + 10);
}

TEST_F(TruncBalanceIncrementalDb, NotesGoIntoTheRequestsNoteOperationAndComeBackFromIt) {
  TStaticSet& b = Basis();
  ASSERT_TRUE(b.FindField("Примечание"));
  // Typed into the basis on the screen: the note is saved as it is typed.
  auto note = [&](int section, const std::string& text) {
    ASSERT_TRUE(b.LocateInt("Раздел", section));
    b.Edit();
    SetStoredText(*b.FieldByName("Примечание"), text);
    b.Post();
  };
  auto notes = [&] {
    std::string out;
    TStaticSet& o = Oper();
    for (o.First(); !o.Eof(); o.Next())
      out += o.FieldByName("Раздел")->AsString() + "=" + o.FieldByName("Примечание")->AsString() + " ";
    return out;
  };
  auto opers = [&] {
    std::string out;
    for (List().First(); !List().Eof(); List().Next())
      out += List().FieldByName("ТипОперации")->AsString() + "/" + List().FieldByName("НомерОперации")->AsString() + " ";
    return out;
  };
  // The request without operations on this basis.
  ASSERT_EQ(opers(), "2/1 ");
  List().First();
  List().Delete();
  ASSERT_TRUE(List().IsEmpty());
  // Typed while another edit holds the guard: not saved.
  truncbalance::SetEditGuard(ManValue(), true);
  note(1, "потерянное");
  truncbalance::SetEditGuard(ManValue(), false);
  EXPECT_EQ(opers(), "");
  // The first note makes the note operation, number 0, with one row; the
  // row counts one more.
  note(1, "первое");
  EXPECT_EQ(opers(), "4/0 ");
  EXPECT_EQ(List().FieldByName("ИмяОперации")->AsString().rfind("Примечание ", 0), 0u);
  EXPECT_EQ(List().FieldByName("Показать_Скрыть")->AsInteger(), 1);
  EXPECT_EQ(List().FieldByName("Слой_Алиас")->AsString(), "Демо.Расходы.ГРБС");
  EXPECT_EQ(notes(), "1=первое ");
  EXPECT_EQ(Row(1), "0:4:-");
  // A second note reuses it; a changed note changes its row and no Count.
  note(2, "второе");
  note(1, "исправленное");
  EXPECT_EQ(opers(), "4/0 ");
  EXPECT_EQ(notes(), "1=исправленное 2=второе ");
  EXPECT_EQ(Row(1), "0:4:-");
  EXPECT_EQ(Row(2), "0:3:-");
  // A note operation that takes no more rows gets a successor.
  struct TRefuse : TBaseObject, IController {
    bool refuse = true;
    void Perform(IParamValues* p) override {
      if (refuse) p->Set_Value("ВставкаРазрешена", Variant(false));
    }
  };
  auto refuse = Make<TRefuse>();
  OperLayer()->ConnectController("МожноВставить", refuse);
  note(2, "новое");
  refuse->refuse = false;
  EXPECT_EQ(opers(), "4/0 4/1 ");
  List().Last();
  EXPECT_EQ(notes(), "2=новое ");
  // The notes of the basis filled again from the note operations.
  // (Cleared under the guard, so that the clearing is not saved itself;
  // the screen fills them again when its tab shows the basis.)
  truncbalance::SetEditGuard(ManValue(), true);
  for (int section : {1, 2}) {
    ASSERT_TRUE(b.LocateInt("Раздел", section));
    b.Edit();
    SetStoredText(*b.FieldByName("Примечание"), "");
    b.Post();
  }
  truncbalance::SetEditGuard(ManValue(), false);
  auto* tabs = dynamic_cast<TTabControl*>(
      Query<IViewControl>(Ptr<IInterface>(Query<ICompositeView>(ui_->Get_View())->FindView("ПанельЗакладок")))
          ->Get_Control());
  ASSERT_TRUE(tabs);
  tabs->SetTabIndex(1);
  tabs->SetTabIndex(0);
  ASSERT_EQ(man_->Get_BasisCurrent().get(), basis_.get());
  ASSERT_TRUE(b.LocateInt("Раздел", 1));
  EXPECT_EQ(b.FieldByName("Примечание")->AsString(), "исправленное");
  ASSERT_TRUE(b.LocateInt("Раздел", 2));
  EXPECT_EQ(b.FieldByName("Примечание")->AsString(), "новое");
  EXPECT_FALSE(truncbalance::EditGuardSet(ManValue()));
  EXPECT_EQ(List().UpdateCount(), 0);
}

}  // namespace
}  // namespace vt
