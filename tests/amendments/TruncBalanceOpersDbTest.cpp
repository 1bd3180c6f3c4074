// Operations on a basis of the balancing table through the registered names
// and the demo screen "Демо.ТаблицаБалансировки" for request 8671150: the
// operation record the buttons append, the operations panel's set-up, the
// index dialog, the data handlers of indexing, indexing by years and
// equalizing, and the operation buttons with their click. The expenditure
// basis "Демо.Расходы.ГРБС" has section 1 at 1000 here, and the request's
// operation 8671160 (number 1) adds 200 to it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceOpers.h"
#include "lib/amendments/TruncTableOperationForm.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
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
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"
#include "amendments/BalancingScreenCase.h"

namespace vt {
namespace {

// A namespace-scope constant is initialised before main runs, so the variable is set before a Qt
// application object can read it. The overwrite flag 0 keeps a platform already chosen in the
// environment. The comma expression yields true whatever setenv returns, and SetUp asserts the
// constant.
const bool kOffscreenTruncBalanceOpers = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kOpersPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";

// Both statements touch section 1 of the layer 8671040. The indexing tests calculate from the
// total, 1000 + 200 = 1200, so 5 percent gives 60 and 10 percent gives 120. Changing either number
// changes those expected values.
const char* const kOpersTestSql[] = {
    "UPDATE LayerData SET FloatField00 = 1000 WHERE ID = 8671045",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, UpdateStatus, UpdateGroupIndex) "
    "VALUES (8750900, 8671040, 1, 200, 1, 8671160)",
};

// Turns an expected failure into text that can be compared. The marker "<no error>" makes a call
// that unexpectedly succeeds fail an equality check against a message. Something thrown that is
// not a std::exception passes through to the test framework.
std::string ErrorOfOpers(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The length is compared first because the subtraction is unsigned and would wrap round for a text
// shorter than the tail. It serves messages that may carry a prefix, such as a class and method
// name, before the part the test cares about.
bool Ends(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Records that it ran; answers "Рез" or fails as told.
class TTestHandler : public TBaseObject, public virtual IController {
 public:
  int runs = 0;
  bool answer = true;
  std::string failure;
  // The run is counted before the failure is raised, so a failing handler still shows up in runs.
  // The answer is written only when the bag passes the check for "Рез", which lets one class serve
  // both as an operation handler and as a data handler.
  void Perform(IParamValues* params) override {
    ++runs;
    if (!failure.empty()) throw Exception(failure);
    if (params->CheckValue("Рез")) params->Set_Value("Рез", Variant(answer));
  }
};

class TruncBalanceOpersDb : public balancetest::TBalancingScreenCase {
 protected:
  // The demo database is built once for the suite and its path kept in template_; SetUp then
  // starts the engine from it for each test and applies kOpersTestSql.
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-opers"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenTruncBalanceOpers);
    StartEngine(template_, {std::begin(kOpersTestSql), std::end(kOpersTestSql)});
  }
  Ptr<ICompositeView> Screen() { return Query<ICompositeView>(ui_->Get_View()); }
  Ptr<IView> View(const std::string& path) {
    Ptr<ICompositeView> at = Screen();
    Ptr<IView> v;
    for (const std::string& part : {path.substr(0, path.find('.')), path.substr(path.find('.') + 1)}) {
      v = at ? at->FindView(part) : nullptr;
      at = Query<ICompositeView>(Ptr<IInterface>(v));
      if (path.find('.') == std::string::npos) break;
    }
    return v;
  }
  // Reads list_ afresh on each call, so after a test points list_ at another basis's operations
  // this gives the new data set. A reference taken earlier still belongs to the old list.
  TStaticSet& List() { return *list_->GetData(); }
  // Appends an operation of type 2 to the current basis as a button does.
  void AddOperation(const std::string& name, int code = 1) {
    // The bag carries what the controller needs to fill the row: the request, the list to append
    // to, the descriptions to look the operation up in, and the current basis, whose alias ends up
    // in the row. On success the list stands on the new operation, which the detail helpers below
    // rely on.
    Ptr<IParamValues> bag = NewParams({{"Поправка", Variant(Ptr<IInterface>(man_->Get_Correction()))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"ИмяОперации", Variant(name)},
                                       {"ОписанияОпераций", Variant(Ptr<IInterface>(man_->Get_OpersDescription()))},
                                       {"Таблица", Variant(Ptr<IInterface>(man_->Get_BasisCurrent()))},
                                       {"КодОперации", Variant(code)}});
    MakeAddOperationController()->Perform(bag.get());
  }
  // The rows of the current operation's data: section and the three sums.
  std::vector<std::string> OperData() {
    std::vector<std::string> out;
    // The detail belongs to the row the list stands on, so the operation under test must be
    // current when this is called. The walk leaves the detail's cursor at its end.
    TStaticSet& d = *list_->GetDetail("ОписаниеОперации")->GetData();
    auto text = [&](const char* f) {
      TField* field = d.FieldByName(f);
      // An empty sum is shown as "-", which keeps "no change" apart from a change of zero. A row
      // of section 1 with 60 in the first sum and nothing in the others reads "1:60/-/-".
      return field->IsNull() ? std::string("-") : field->AsVariant().AsString();
    };
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(text("Раздел") + ":" + text("Сумма") + "/" + text("Сумма1") + "/" + text("Сумма2"));
    return out;
  }
  // A row of the current operation's data: the keys, and the sums when
  // given (the forming of operation data leaves them empty).
  void AddOperData(int section, const Variant& sum = Variant::Null()) {
    TStaticSet& d = *list_->GetDetail("ОписаниеОперации")->GetData();
    d.Append();
    d.FieldByName("Раздел")->SetValue(Variant(section));
    // FindField is used because the article column need not exist in the basis at hand; where it
    // is missing, the section alone identifies the row.
    if (TField* article = d.FindField("Статья")) article->SetValue(Variant(1));
    // The same value goes into all three sums, so a test that passes 40 can tell afterwards which
    // of them the handler rewrote, emptied or left.
    for (const char* f : {"Сумма", "Сумма1", "Сумма2"}) d.FieldByName(f)->SetValue(sum);
    d.Post();
  }
  // Properties are the parameters of the current operation, one row per name. The indexing
  // handlers look up their percentage here: ("Сумма", 5) means 5 percent for the column "Сумма",
  // and ("Индекс2", 10) means 10 percent for the year sum "Сумма2".
  void AddProp(const std::string& name, int value) {
    TStaticSet& p = *list_->GetDetail("Свойства")->GetData();
    p.Append();
    p.FieldByName("Имя")->SetValue(Variant(name));
    p.FieldByName("Значение")->SetValue(Variant(value));
    p.Post();
  }
  // Runs a data handler as the program would, by its registered name. The handler works on the
  // list's current operation and the manager's current basis, so both have to be in place before
  // the call.
  void RunData(const std::string& name) {
    Ptr<IParamValues> bag = NewParams({{"МенеджерТаблицы", Variant(Ptr<IInterface>(man_))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"Таблица", Variant(Ptr<IInterface>(man_->Get_BasisCurrent()))}});
    CreateController(kOpersPrefix + name)->Perform(bag.get());
  }
  int Count() { return List().RecordCount(); }

  static std::string template_;
};
std::string TruncBalanceOpersDb::template_;

TEST_F(TruncBalanceOpersDb, NamesAreRegisteredAndTheMergeOptionsAreAsWritten) {
  for (const char* name : {"ОбработкаВставкиЗАписиВСписокОпераций", "НастроитьПредставленияСпискаОпераций",
                           "ПоказатьФормуВводаДляИндексации", "РазорватьСоединениеСвязиПриУдаленииОперации",
                           "ОперацияПлюсМинус", "ОперацияИдексация", "ОперацияИндексацияПоГодам",
                           "ОперацияВыравниваниеСуммПоДетализации", "ДобавитьКнопкиОпераций", "УдалитьКнопкиОпераций",
                           "БлокироватьКнопкуПоказаСпискаОпераций"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ControllerRegistered(kOpersPrefix + name));
    // A name can be registered and still be listed as pending, so both are checked: none of these
    // names may remain among the pending ones.
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, kOpersPrefix + name);
  }
  // The bag is empty on purpose: this controller has to accept a call without any parameter.
  EXPECT_NO_THROW(CreateController(kOpersPrefix + "БлокироватьКнопкуПоказаСпискаОпераций")->Perform(NewParams().get()));
  // The first number given to BaseMergeOptions picks the column each sum is read from: 0 adds up
  // the "EndBefore" column, 1 takes the plain sum, 2 takes the "NotDist" column. The left names of
  // the key pairs form the keys= list, and the pairs themselves follow. EarlierOperationsOptions
  // writes the list without the pairs, as its two sides share their key names.
  const std::string keys = "A=X,B=Y", sums = "Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2";
  EXPECT_EQ(BaseMergeOptions(0, keys, sums),
            "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=Sum(СуммаEndBefore);Сумма1=Sum(Сумма1EndBefore);"
            "Сумма2=Sum(Сумма2EndBefore)");
  EXPECT_EQ(BaseMergeOptions(1, keys, sums),
            "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=Сумма;Сумма1=Сумма1;Сумма2=Сумма2");
  EXPECT_EQ(BaseMergeOptions(2, keys, sums),
            "default=false;Insert=false;keys=A,B;A=X;B=Y;Сумма=СуммаNotDist;Сумма1=Сумма1NotDist;Сумма2=Сумма2NotDist");
  EXPECT_EQ(EarlierOperationsOptions(keys, sums),
            "default=false;Insert=false;keys=A,B;Сумма=Sum(Сумма);Сумма1=Sum(Сумма1);Сумма2=Sum(Сумма2)");
}

TEST_F(TruncBalanceOpersDb, AnOperationIsNumberedAfterTheLastAndFindsItsDescriptionInAnyCase) {
  OpenScreen();
  struct TMoves : TBaseObject, IController {
    int count = 0;
    void Perform(IParamValues*) override { ++count; }
  };
  auto moves = Make<TMoves>();
  // The handler is connected before the append, so that the cursor move caused by the new row
  // reaches it. The check below asks for at least one call and leaves the exact number of moves
  // open.
  list_->ConnectController("СмещениеКурсора", moves);
  // The basis's operation 8671160 has number 1; numbers go on from the last.
  AddOperation("Вторая");
  EXPECT_EQ(List().FieldByName("НомерОперации")->AsInteger(), 2);
  EXPECT_EQ(List().FieldByName("ИмяОперации")->AsString(), "Вторая");
  EXPECT_EQ(List().FieldByName("ТипОперации")->AsInteger(), 2);
  EXPECT_EQ(List().FieldByName("ПодТипОперации")->AsInteger(), 1);
  EXPECT_EQ(List().FieldByName("Показать_Скрыть")->AsInteger(), 1);
  EXPECT_EQ(List().FieldByName("Слой_Алиас")->AsString(), "Демо.Расходы.ГРБС");
  EXPECT_EQ(List().FieldByName("СлойОписания")->AsString(), "Демо.Расходы.ГРБС");
  EXPECT_GE(moves->count, 1);
  // Raising the stored number from 2 to 3 shows where the next one comes from. It becomes 3 + 1 =
  // 4, while a counter that ignored the stored value would give 3 again.
  List().Edit();
  List().FieldByName("НомерОперации")->SetValue(Variant(3));
  List().Post();
  AddOperation("Четвёртая");
  EXPECT_EQ(List().FieldByName("НомерОперации")->AsInteger(), 4);

  // The description found in other letter case; without one the row stays
  // unposted.
  TStaticSet& descr = *man_->Get_OpersDescription()->GetData();
  // Finds the description used by AddOperation: type 2 and the alias of the current basis. The
  // edits below change this same row, first the case of its alias and then its type.
  ASSERT_TRUE(descr.Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(2), Variant("Демо.Расходы.ГРБС")}));
  descr.Edit();
  descr.FieldByName("АлиасСлоя")->SetValue(Variant(std::string("ДЕМО.расходы.грбс")));
  descr.Post();
  const int before = Count();
  AddOperation("Регистр");
  EXPECT_EQ(Count(), before + 1);
  descr.Edit();
  // With type 99 no description matches an operation of type 2 on this basis any more, so the
  // append has to stop with an error.
  descr.FieldByName("ТипОперации")->SetValue(Variant(99));
  descr.Post();
  const std::string error = ErrorOfOpers([&] { AddOperation("Без описания"); });
  EXPECT_NE(error.find("внутренняя ошибка"), std::string::npos) << error;
  EXPECT_EQ(List().State(), TDataSetState::dsInsert);
  // The failed append leaves the list in insert mode, so the test cancels the row itself; only
  // then can the count be compared with the one before.
  List().Cancel();
  EXPECT_EQ(Count(), before + 1);
}

TEST_F(TruncBalanceOpersDb, ThePanelsButtonsAndPropertiesFollowTheListAndTheEditAnswer) {
  OpenScreen();
  Ptr<IViewControl> panel = Query<IViewControl>(Ptr<IInterface>(Screen()->FindView("Операции")));
  ASSERT_TRUE(panel);
  auto* form = dynamic_cast<TTruncTableOperationForm*>(panel->Get_Control());
  ASSERT_TRUE(form && form->PropertiesLink());
  auto customize = [&] {
    Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                       {"Представление", Variant(Ptr<IInterface>(panel))}});
    CreateController(kOpersPrefix + "НастроитьПредставленияСпискаОпераций")->Perform(bag.get());
  };
  // Adds up the enabled states, where true counts as 1, so 4 means that all the buttons are on and
  // 0 that all are off. A partly enabled panel gives a number in between and fails both checks.
  auto enabled = [&] {
    int n = 0;
    for (TToolButton* b : {form->btnUpOper, form->btnDownOper, form->btnDelOper, form->btnRecalcOper}) n += b->Enabled();
    return n;
  };
  // The screen set the panel up with its list.
  EXPECT_TRUE(form->PropertiesLink()->Connected());
  // The grid may be bound to a data set directly or through a data source, and either satisfies
  // the test.
  EXPECT_TRUE(form->cgOpersProperties->DataSet() || form->cgOpersProperties->DataSource());
  // Rows, but nobody answers whether the name may change.
  ASSERT_FALSE(List().IsEmpty());
  customize();
  EXPECT_EQ(enabled(), 0);
  EXPECT_TRUE(form->PropertiesLink()->Connected());
  // Both sides are queried for the same interface before they are compared. Pointers to different
  // interfaces of one object can differ in C++, so comparing them as they come could report two
  // objects where there is one.
  EXPECT_EQ(Query<IObject>(form->PropertiesLink()->Get_Obj("Модель")),
            Query<IObject>(Ptr<IInterface>(list_->GetDetail("Свойства"))));
  TCoolGrid* props = form->cgOpersProperties;
  EXPECT_TRUE(props->DataSet() || props->DataSource());
  std::vector<std::string> shown;
  // Each visible column becomes "name:width", with ":ro" added when it is read-only. The expected
  // list therefore fixes the order, the widths and that the name is locked while the value can be
  // edited.
  for (TColumn* c : props->ActiveColumns())
    if (c->Visible()) shown.push_back(c->FieldName + ":" + std::to_string(c->Width) + (c->ReadOnly ? ":ro" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"Имя:90:ro", "Значение:100"}));
  struct TAllow : TBaseObject, IController {
    void Perform(IParamValues* p) override { p->Set_Value("Результат", Variant(true)); }
  };
  // This handler stays connected to the end of the test. When the buttons go off again below, the
  // cause is the empty list and not a missing answer.
  list_->ConnectController("МожноРедактироватьПоле", Make<TAllow>());
  customize();
  EXPECT_EQ(enabled(), 4);
  // An empty list: the buttons off, the properties unbound.
  List().SetFilter("ИД = -1");
  List().SetFiltered(true);
  ASSERT_TRUE(List().IsEmpty());
  customize();
  EXPECT_EQ(enabled(), 0);
  EXPECT_FALSE(form->PropertiesLink()->Connected());
}

TEST_F(TruncBalanceOpersDb, TheIndexDialogWritesThreeIndexesAndItsCancelDropsOnlyTheNewOperation) {
  OpenScreen();
  // A pending edit of the existing operation, then a new one.
  ASSERT_TRUE(List().LocateInt("ИД", 8671160));
  // This edit is what a too wide cancel would destroy. If the dialog's cancel threw away every
  // pending change of the list, the comment "изменено" would be lost together with the new
  // operation.
  List().Edit();
  List().FieldByName("Комментарий")->SetValue(Variant(std::string("изменено")));
  List().Post();
  const int before = Count();
  AddOperation("Индексация", 2);
  ASSERT_EQ(Count(), before + 1);
  auto show = [&] {
    Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(list_))}});
    CreateController(kOpersPrefix + "ПоказатьФормуВводаДляИндексации")->Perform(bag.get());
  };
  ScriptedDialogs()->PushAnswer(mrCancel);
  EXPECT_EQ(ErrorOfOpers(show), "TShowIndexesFormController.Perform: Индексы  не былии введены, создание операции отменено");
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Заполение имени операции");
  EXPECT_EQ(Count(), before);
  ASSERT_TRUE(List().LocateInt("ИД", 8671160));
  EXPECT_EQ(List().FieldByName("Комментарий")->AsString(), "изменено");

  AddOperation("Индексация", 2);
  // One of the three properties exists beforehand with the value 7. The dialog has to overwrite it
  // in place, which is why "Индекс1" comes first in the expected rows with its new value 6, and
  // the other two are added after it.
  AddProp("Индекс1", 7);
  ScriptedDialogs()->PushAnswer(mrOk);
  // The texts are handed out in the order of the inputs: 5 goes to "Индекс", 6 to "Индекс1" and 10
  // to "Индекс2".
  for (const char* t : {"5", "6", "10"}) DialogTexts::Push(t);
  show();
  TStaticSet& p = *list_->GetDetail("Свойства")->GetData();
  std::vector<std::string> rows;
  for (p.First(); !p.Eof(); p.Next())
    rows.push_back(p.FieldByName("Имя")->AsString() + "=" + p.FieldByName("Значение")->AsVariant().AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"Индекс1=6", "Индекс=5", "Индекс2=10"}));
  // A text that is no integer: the indexes before it stay.
  ScriptedDialogs()->PushAnswer(mrOk);
  // "8" is stored in "Индекс" before "x" fails to convert. The final check on the state makes sure
  // that the failure does not leave a property row in the middle of an edit or insert.
  for (const char* t : {"8", "x", "9"}) DialogTexts::Push(t);
  EXPECT_NE(ErrorOfOpers(show), "<no error>");
  ASSERT_TRUE(p.LocateText("Имя", "Индекс"));
  EXPECT_EQ(p.FieldByName("Значение")->AsInteger(), 8);
  EXPECT_TRUE(p.State() != TDataSetState::dsInsert && p.State() != TDataSetState::dsEdit);
}

TEST_F(TruncBalanceOpersDb, IndexingCountsTheEarlierOperationsAndLeavesSumsWithoutIndexEmpty) {
  OpenScreen();
  AddOperation("Индексация", 2);
  AddOperData(1);
  // All three sums of this row start at 40. "Сумма" becomes 40 * 5 / 100 = 2, while the other two
  // end up empty and do not keep their 40.
  AddOperData(7, Variant(40.0));  // no basis row
  AddProp("Сумма", 5);
  RunData("ОперацияИдексация");
  // (1000 + 200) * 5 / 100; the row without a basis row from its own 40;
  // the sums without an index get no change.
  EXPECT_EQ(OperData(), (std::vector<std::string>{"1:60/-/-", "7:2/-/-"}));
}

TEST_F(TruncBalanceOpersDb, IndexingByYearsTakesTheFirstYearAndLeavesItUnchanged) {
  OpenScreen();
  AddOperation("По годам", 3);
  AddOperData(1);
  // "Индекс2" applies to the third sum, yet the amount it multiplies comes from the first year's
  // column "Сумма", where the basis and the earlier operation give 1200.
  AddProp("Индекс2", 10);
  RunData("ОперацияИндексацияПоГодам");
  // "Сумма2" = (1000 + 200) * 10 / 100; no "Индекс1"; "Сумма" untouched.
  EXPECT_EQ(OperData(), (std::vector<std::string>{"1:-/-/120"}));
}

TEST_F(TruncBalanceOpersDb, EqualizingTakesAwayTheNotDistributedPartOnlyAboveALowerBasis) {
  OpenScreen();
  AddOperation("Выравнивание", 4);
  AddOperData(2);
  TStaticSet& basis = *man_->Get_BasisCurrent()->GetData();
  // The loop stops on the row of section 2 and leaves the cursor there for the edit; reaching the
  // end would mean that the section is missing, which the assertion catches.
  for (basis.First(); !basis.Eof(); basis.Next())
    if (basis.FieldByName("Раздел")->AsInteger() == 2) break;
  ASSERT_FALSE(basis.Eof());
  basis.Edit();
  // The amounts go in through SetStoredValue and give all three sums 300 not yet distributed.
  // Equalizing has to answer with the opposite sign, so each change in the operation becomes -300.
  for (const char* f : {"СуммаNotDist", "Сумма1NotDist", "Сумма2NotDist"}) SetStoredValue(*basis.FieldByName(f), Variant(300.0));
  basis.Post();
  RunData("ОперацияВыравниваниеСуммПоДетализации");
  EXPECT_EQ(OperData(), (std::vector<std::string>{"2:-300/-300/-300"}));

  // On the lowest basis: the error, nothing changed.
  ASSERT_TRUE(man_->Get_PropValue("СледующийБазис").AsItf<ILayer>());
  // Reading "СледующийБазис" has moved the manager to the next basis, which has its own operations
  // list. Without taking that list again the helpers would go on writing to the operations of the
  // upper basis.
  list_ = man_->Get_OpersList();
  AddOperation("Внизу", 4);
  AddOperData(2, Variant(5.0));
  EXPECT_EQ(ErrorOfOpers([&] { RunData("ОперацияВыравниваниеСуммПоДетализации"); }),
            "TEqualizeForDetailOperController.Perform: Отсутствует детализация для выравнивания сумм.");
  EXPECT_EQ(OperData(), (std::vector<std::string>{"2:5/5/5"}));
}

TEST_F(TruncBalanceOpersDb, TheScreensButtonsComeInOrderWithTheirPicturesAndGoExactly) {
  OpenScreen();
  Ptr<IView> barView = Screen()->FindView("ПанельОпераций");
  ASSERT_TRUE(barView);
  auto* bar = dynamic_cast<TToolBar*>(Query<IViewControl>(Ptr<IInterface>(barView))->Get_Control());
  ASSERT_TRUE(bar && bar->Images());
  auto bars = Query<ICompositeView>(Ptr<IInterface>(barView));
  // Buttons are found by the name "button" and the operation code. A missing view gives null, so
  // the same helper also proves that a button has gone.
  auto button = [&](int code) -> TToolButton* {
    auto v = Query<IViewControl>(Ptr<IInterface>(bars->FindView("button" + std::to_string(code))));
    return v ? dynamic_cast<TToolButton*>(v->Get_Control()) : nullptr;
  };
  // Pictures 0-4 of the collection's eight, appended to the bar's empty list.
  ASSERT_EQ(bar->Images()->Count(), 8);
  for (int code = 1; code <= 5; ++code) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(button(code));
    EXPECT_EQ(button(code)->ImageIndex(), code - 1);
    EXPECT_EQ(button(code)->Parent(), bar);
  }
  EXPECT_EQ(button(1)->Hint(), "Операция плюс/минус");
  EXPECT_LT(button(1)->Left(), button(2)->Left());
  EXPECT_LT(button(4)->Left(), button(5)->Left());
  // A tab change makes them again for its manager: still eight pictures.
  auto* tabs = dynamic_cast<TTabControl*>(Query<IViewControl>(Ptr<IInterface>(Screen()->FindView("ПанельЗакладок")))->Get_Control());
  ASSERT_TRUE(tabs);
  // Going to the other tab and back runs removal and creation again. If removal left the old
  // pictures behind, the list would grow beyond 8.
  tabs->SetTabIndex(1);
  tabs->SetTabIndex(0);
  EXPECT_EQ(bar->Images()->Count(), 8);
  ASSERT_TRUE(button(3));

  // Removal takes exactly the counted pictures away; a cache without the
  // count removes no picture, only the buttons.
  bar->Images()->AddGlyph(clRed);
  // The screen's own subtypes and cache are used, because the number of pictures added earlier is
  // kept in that cache and the removal reads it from there.
  Ptr<IInterface> subtypes = ui_->Get_PropertyValue("ПодТипыОпераций").AsInterface();
  Ptr<IInterface> cache = ui_->Get_PropertyValue("КэшКнопокОпераций").AsInterface();
  ASSERT_TRUE(subtypes && cache);
  auto run = [&](const char* name, Ptr<IInterface> withCache) {
    Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(man_))},
                                       {"Представление", Variant(Ptr<IInterface>(barView))},
                                       {"ПанельКнопок", Variant(Ptr<IInterface>(barView))},
                                       {"ПодТипыОпераций", Variant(subtypes)},
                                       {"ПутьККартинкам", Variant(std::string(kOperationPicturesPath))},
                                       {"Кэш", Variant(withCache)}});
    CreateController(kOpersPrefix + name)->Perform(bag.get());
  };
  run("УдалитьКнопкиОпераций", cache);
  EXPECT_EQ(bar->Images()->Count(), 1);
  for (int code = 1; code <= 5; ++code) EXPECT_FALSE(button(code)) << code;
  run("ДобавитьКнопкиОпераций", cache);
  EXPECT_EQ(bar->Images()->Count(), 9);
  EXPECT_EQ(button(2)->ImageIndex(), 2);
  // A fresh cache holds no count, so removal cannot tell which pictures are the operations' own
  // and leaves all 9, though the buttons still go.
  run("УдалитьКнопкиОпераций", Ptr<IInterface>(Make<TObjectCache>()));
  EXPECT_EQ(bar->Images()->Count(), 9);
  EXPECT_FALSE(button(2));
}

TEST_F(TruncBalanceOpersDb, AClickNamesAppendsAndHandsTheOperationToItsHandlers) {
  OpenScreen();
  auto click = [&](const Ptr<IController>& c) { c->Perform(NewParams().get()); };
  // Builds the click handler of one button. An empty handler or data name means that this step is
  // absent, so the cases below can switch on each step separately.
  auto redirect = [&](const std::string& handler, const std::string& data, int code) {
    return MakeRedirectButtonClick(man_, handler, data, code, Screen()->FindView("ПанельОпераций"));
  };
  const int start = Count();
  // Plus/minus: no dialog, the date and time in the name.
  click(redirect("", "", 1));
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  ASSERT_EQ(Count(), start + 1);
  const std::string name = List().FieldByName("ИмяОперации")->AsString();
  EXPECT_EQ(name.rfind("Операция Плюс/Минус ", 0), 0u) << name;
  // The prefix must be followed by more than ten characters, which is more than a date such as
  // dd.mm.yyyy takes, so a time has to be there too. The exact text depends on the clock and is
  // not compared.
  EXPECT_GT(name.size(), std::string("Операция Плюс/Минус ").size() + 10);

  // The name dialog: cancelled adds nothing and says nothing; empty fails.
  auto data = Make<TTestHandler>();
  RegisterController("Тест.ДанныеОперации", data);
  ScriptedDialogs()->PushAnswer(mrCancel);
  click(redirect("", "Тест.ДанныеОперации", 2));
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Заполнение имени операции");
  EXPECT_EQ(Count(), start + 1);
  EXPECT_EQ(data->runs, 0);
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("");
  EXPECT_TRUE(Ends(ErrorOfOpers([&] { click(redirect("", "Тест.ДанныеОперации", 2)); }), "Введите имя операции"));
  // Without a handler the data handler runs after the record is appended.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("С данными");
  click(redirect("", "Тест.ДанныеОперации", 4));
  EXPECT_EQ(data->runs, 1);
  EXPECT_EQ(Count(), start + 2);
  EXPECT_EQ(List().FieldByName("ИмяОперации")->AsString(), "С данными");

  // A handler answering false: the record goes, the data handler does not run.
  auto refuse = Make<TTestHandler>();
  refuse->answer = false;
  RegisterController("Тест.Отказ", refuse);
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Отказ");
  // With both names given, the handler decides whether the data handler is reached. Its count
  // stays at 1 from the previous click, and the row appended before the refusal is taken out
  // again.
  click(redirect("Тест.Отказ", "Тест.ДанныеОперации", 2));
  EXPECT_EQ(refuse->runs, 1);
  EXPECT_EQ(data->runs, 1);
  EXPECT_EQ(Count(), start + 2);
  // A failing data handler: the record goes and its own message is raised.
  auto broken = Make<TTestHandler>();
  broken->failure = "сбой данных операции";
  RegisterController("Тест.Сбой", broken);
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Сбой");
  // Compared for equality and not by its ending: the handler's message must arrive without
  // anything put in front of it.
  EXPECT_EQ(ErrorOfOpers([&] { click(redirect("", "Тест.Сбой", 2)); }), "сбой данных операции");
  EXPECT_EQ(Count(), start + 2);
  // The demo's indexing button: the index dialog cancelled drops the new
  // operation with the dialog's message.
  Ptr<IView> b2 = Query<ICompositeView>(Ptr<IInterface>(Screen()->FindView("ПанельОпераций")))->FindView("button2");
  ASSERT_TRUE(b2);
  // Answers are used in the order of the dialogs: the name dialog is confirmed with its text, then
  // the index dialog is cancelled.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Индексация 5%");
  ScriptedDialogs()->PushAnswer(mrCancel);
  Ptr<IParamValues> none = NewParams();
  EXPECT_TRUE(Ends(ErrorOfOpers([&] { b2->Get_EventedObject()->FireEvent("Клик", none.get()); }),
                   "Индексы  не былии введены, создание операции отменено"));
  EXPECT_EQ(Count(), start + 2);
  // An approved amendment takes no new operation.
  struct TRefuseInsert : TBaseObject, IController {
    void Perform(IParamValues* p) override { p->Set_Value("ВставкаРазрешена", Variant(false)); }
  };
  list_->ConnectController("МожноВставить", Make<TRefuseInsert>());
  EXPECT_TRUE(Ends(ErrorOfOpers([&] { click(redirect("", "", 1)); }),
                   "Невозможно добавить операцию в утвержденной поправке"));
  EXPECT_EQ(Count(), start + 2);
  // The three names are taken out of the registry again, so these test handlers do not stay
  // registered for tests that follow in the same process.
  for (const char* n : {"Тест.ДанныеОперации", "Тест.Отказ", "Тест.Сбой"}) UnregisterController(n);
}

TEST_F(TruncBalanceOpersDb, AnInsertionKeepsTheRowAndOnlyADeletionBreaksTheLink) {
  OpenScreen();
  AddOperation("Новая");
  const int number = List().FieldByName("НомерОперации")->AsInteger();
  // Handlers of the cursor move that move the cursor and fail: the row is
  // found again.
  struct TMoveAway : TBaseObject, IController {
    TStaticSet* data = nullptr;
    bool failed = false;
    void Perform(IParamValues*) override {
      // First() moves the cursor and so calls this handler again. The flag is set before that
      // move, which stops the recursion and keeps the later moves, including the one that restores
      // the row, from failing.
      if (failed) return;  // the cursor's later moves
      failed = true;
      data->First();
      throw Exception("обработчик упал");
    }
  };
  auto away = Make<TMoveAway>();
  away->data = &List();
  list_->ConnectController("СмещениеКурсора", away);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(list_))}});
  // Two things are expected together: the handler's error reaches the caller, and the list stands
  // on the new operation again although the handler had moved to the first row.
  EXPECT_EQ(ErrorOfOpers([&] { CreateController(kOpersPrefix + "ОбработкаВставкиЗАписиВСписокОпераций")->Perform(bag.get()); }),
            "обработчик упал");
  EXPECT_EQ(List().FieldByName("НомерОперации")->AsInteger(), number);

  auto link = Query<IObjectsBind>(ui_->Get_PropertyValue("СвязьСпискаОперацийСДанными").AsInterface());
  ASSERT_TRUE(link && link->Connected());
  auto disconnect = [&] {
    Ptr<IParamValues> b = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(list_))},
                                     {"Связь", Variant(Ptr<IInterface>(link))}});
    CreateController(kOpersPrefix + "РазорватьСоединениеСвязиПриУдаленииОперации")->Perform(b.get());
  };
  ASSERT_TRUE(List().LocateInt("ИД", 8671160));
  List().Edit();
  List().FieldByName("Комментарий")->SetValue(Variant(std::string("изменено")));
  List().Post();
  // The row has a pending change but is not deleted, so the controller must leave the link
  // connected.
  disconnect();
  EXPECT_TRUE(link->Connected());
  // Deleted rows are hidden from the data set by default. Adding rtDeleted keeps the row reachable
  // after Delete(), so that the list can stand on it with the status usDeleted, which is the
  // condition for breaking the link.
  List().SetUpdateRecordTypes(List().UpdateRecordTypes() | rtDeleted);
  ASSERT_TRUE(List().LocateInt("ИД", 8671160));
  List().Delete();
  ASSERT_TRUE(List().LocateInt("ИД", 8671160));
  ASSERT_EQ(List().UpdateStatus(), usDeleted);
  disconnect();
  EXPECT_FALSE(link->Connected());
}

}  // namespace
}  // namespace vt
