// Editing the amendments table over the demo register and "Демо.Расходы",
// through the registered names: operations of a request (amendment
// 8669100: request 8669110 with the operations 8669121-8669123, 8669111
// with 8669124, 8669112 with an operation of another layer, 8669113 with
// 8669126), requests appended, accepted, locked, deleted and moved, the
// request dialog with its account check, the confirmation of unsaved
// edits and the indexing operations. Dialogs are answered by the scripted
// dialog service.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Set during static initialisation, so the platform plugin is chosen before a test creates a form
// or grid. The 0 keeps a value already present in the environment, and the comma expression yields
// true whatever setenv returns.
const bool kTruncEditOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kEditTable = "Демо.Расходы";
// Also the document class name that the workflow action reports for a request, which is why the
// acceptance test compares it with the action's Seen list.
constexpr const char* kEditRequests = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr std::int64_t kEditAmendment = 8669100;

// Returns the text of the exception, or a marker no controller message equals, so one EXPECT_EQ
// checks both that the call failed and with which message. Something thrown that does not derive
// from std::exception passes through.
std::string ErrorOfTruncEdit(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Layers travel in the parameter bag as plain interface values; the explicit Ptr<IInterface> picks
// that form of Variant for an ILayer.
Variant ItfOfTruncEdit(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }

// A workflow action as the screen passes it: it sets the state of every
// document it is given and keeps what it saw.
class TTruncEditAction : public TBaseObject, public virtual IAction {
 public:
  std::string GetName() override { return "Утвердить"; }
  std::string GetPictureName() override { return ""; }
  std::string GetDescription() override { return ""; }
  void MakeMultiple(IList* documents) override {
    // Taken before any document is touched: comparing this count with the journal shows whether a
    // question was put before or after the action started.
    ShownBefore.push_back(ScriptedDialogs()->Journal().size());
    for (int i = 0; i < documents->Count(); ++i) {
      auto doc = documents->Get(i).AsItf<IStatefulDocument>();
      Seen.push_back(doc->GetDocClassName());
      // The tests look for this same number in DocStateRef afterwards. The action only changes the
      // document, so finding it in the database means that the controller saved after running the
      // action.
      doc->SetState(8890203);
    }
  }
  bool CheckMultiple(IList*) override { return true; }
  Ptr<IList> GetAvailableJumps() override { return Make<TArrayList>(); }
  Ptr<IList> GetJumps() override { return Make<TArrayList>(); }
  std::vector<std::string> Seen;
  std::vector<std::size_t> ShownBefore;  // the dialogs shown when each run began
};

// The screen's binding of the save-query controller to the table's save;
// counts the saves it serves.
class TTruncEditSaveBinding : public TBaseObject, public virtual IController {
 public:
  TTruncEditSaveBinding(Ptr<ILayer> requests, Ptr<ILayer> bindings) : requests_(std::move(requests)), bindings_(std::move(bindings)) {}
  // Adds the requests, the bindings and the shown sums to the caller's own bag and passes that bag
  // on, so whatever the registered controller writes into it reaches the caller. The counter rises
  // before the call, so a save that throws is counted too.
  void Perform(IParamValues* params) override {
    ++Saves;
    params->Set_Value(kTruncRequestsParam, ItfOfTruncEdit(requests_));
    params->Set_Value(kTruncBindingsParam, ItfOfTruncEdit(bindings_));
    params->Set_Value(kTruncShownSumsParam, Variant(std::string("Сумма")));
    CreateController(kCreateModifyQueryForTruncTableName)->Perform(params);
  }
  int Saves = 0;

 private:
  Ptr<ILayer> requests_, bindings_;
};

// Each test works on its own copy of one demo database built for the suite. Prepare opens the
// requests, the bindings and the table and adds the amendment's columns to the table; Run and
// RunOn then perform a controller by its registered name on those layers, and Select and its
// wrappers read the result back by SQL. Checks through SQL see only what was saved, while checks
// through the layers also see pending edits. Answers and texts for dialogs have to be queued
// before the controller that shows them runs.
class TruncTableEditDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-table-edit"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kTruncEditOffscreen);
    // The conditions, the layer save access and the save builders are installed by the callback
    // handed to Start, not by the tests, so every controller here finds them in place.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // The dialog journal, the queued answers and the queued texts are reached through global
    // accessors and outlive the fixture. Without the reset, an answer left over from one test
    // would be taken by the first dialog of the next, and Shown would not start at 0.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    TDemoManagerCase::TearDown();
  }
  // For statements that return no rows. The change goes past the open layers: a layer opened
  // earlier does not show it, so tests open the layers concerned after the Exec, or open them
  // again.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The rows of a query as "a|b|..." lines.
  std::vector<std::string> Select(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string line;
      for (int i = 0; i < rows->FieldCount(); ++i) line += (i ? "|" : "") + rows->Fields(i)->AsString();
      out.push_back(line);
    }
    return out;
  }
  // The stored operations of a request as "ИД:номер".
  std::vector<std::string> StoredOperations(std::int64_t request) {
    // Sorting by number and then by ID keeps the lines in a fixed order even if two operations
    // were to share a number.
    return Select("select IntField00 || ':' || IntField04 from LayerData where LayerRef = 8664300 and IntField01 = " +
                  std::to_string(request) + " order by IntField04, IntField00");
  }
  Ptr<ILayer> Open(const std::string& alias, std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    // The variables have to be filled before Open, which receives them as the context of the
    // layer; for the requests this is how the amendment is chosen.
    for (const auto& [n, v] : context) vars->SetValue(n, v);
    layer->Open(vars, false);
    return layer;
  }
  // Requests, bindings and the table of an amendment, the table prepared.
  void Prepare(std::int64_t amendment = kEditAmendment, const std::string& shown = "Сумма") {
    requests_ = Open(kEditRequests, {{"$Layer.Поправка_ИД", Variant(amendment)}});
    bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
    // Opened by the member, not by the constant, so that Prepare follows RenameTable.
    table_ = Open(tableAlias_);
    Run(kPrepareTruncTableName, {{kTruncRequestsParam, ItfOfTruncEdit(requests_)},
                                 {kTruncTableParam, ItfOfTruncEdit(table_)},
                                 {kTruncShownSumsParam, Variant(shown)},
                                 {kTruncAllSumsParam, Variant(std::string("Сумма,Сумма1,Сумма2"))}});
  }
  // Returns the bag that was passed in, since controllers put their results beside their inputs.
  // If Perform throws, the bag is lost and the test sees only the exception.
  static Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // The operation controllers over the current column.
  Ptr<IParamValues> RunOn(const char* name, const std::string& column,
                          std::initializer_list<std::pair<std::string, Variant>> more = {}) {
    Ptr<IParamValues> bag = NewParams({{kTruncRequestsParam, ItfOfTruncEdit(requests_)},
                                       {kTruncBindingsParam, ItfOfTruncEdit(bindings_)},
                                       {kTruncTableParam, ItfOfTruncEdit(table_)},
                                       {"ИмяПоля", Variant(column)}});
    // Set after the common values, so a test can also replace one of them.
    for (const auto& [n, v] : more) bag->Set_Value(n, v);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Requests of a fresh copy of the amendment as "ИД:Приоритет".
  std::vector<std::string> StoredPriorities(std::int64_t amendment = kEditAmendment) {
    return Select("select IntField00 || ':' || coalesce(IntField03, 0) from LayerData where LayerRef = 8664200 and "
                  "IntField01 = " +
                  std::to_string(amendment) + " order by IntField00");
  }
  // Counts from the reset in SetUp, so within a test the number only grows.
  static std::size_t Shown() { return ScriptedDialogs()->Journal().size(); }
  // The indexing amounts of an operation of request 8669110 over the
  // table's keys and its shown sum.
  void CalcIndexing(std::int64_t operation, bool save) {
    Run(kTruncCalcIndexingName, {{"МаппингКлючи", Variant(std::string("Раздел=Раздел,Статья=Статья"))},
                                 {"СписокОпераций", Variant()},
                                 {kTruncRequestsParam, ItfOfTruncEdit(requests_)},
                                 {kTruncShownSumsParam, Variant(std::string("Сумма"))},
                                 {kTruncTableParam, ItfOfTruncEdit(table_)},
                                 {"МаппингСуммы", Variant(std::string("Сумма"))},
                                 {"ОписаниеОпераций", ItfOfTruncEdit(bindings_)},
                                 {"ТекЗаявкаИД", Variant(8669110)},
                                 {"ОперИД", Variant(operation)},
                                 {"Сохранять", Variant(save)}});
  }
  // Gives the table layer another alias everywhere the register and the
  // bindings name it (a new manager reads it).
  void RenameTable(const std::string& alias) {
    auto qm = manager_->GetQueryManager();
    for (const char* sql :
         {"update Vozadi set Alias = ~pNew where Alias = ~pOld",
          "update LayerData set StrField00 = ~pNew where LayerRef in (8664600, 8664700) and StrField00 = ~pOld",
          "update LayerData set StrField01 = ~pNew where LayerRef in (8664600, 8664300) and StrField01 = ~pOld",
          "update LayerData set StrField02 = ~pNew where LayerRef = 8664300 and StrField02 = ~pOld"}) {
      // The statements share one query manager, so the parameters of the previous one are cleared
      // first. Both aliases are bound as parameters, which lets them contain quotes without
      // changing the SQL.
      qm->ResetParams();
      qm->ClearParamValues();
      qm->SetParam("pNew", Variant(alias));
      qm->SetParam("pOld", Variant(tableAlias_));
      qm->ProcessQuery(false, sql);
    }
    qm->ClearParamValues();
    // Changed only after the loop, because each statement still looks for the old alias through
    // this member.
    tableAlias_ = alias;
    Restart();
  }

  std::string tableAlias_ = kEditTable;
  Ptr<ILayer> requests_, bindings_, table_;
  static inline std::string template_;
};

TEST_F(TruncTableEditDbTest, TheEditingNamesAreRegisteredAndNoLongerPending) {
  const std::vector<const char*> names = {
      kTruncAppendModificationName, kTruncAcceptModificationName, kTruncAcceptLockName,
      kTruncDeleteModificationName, kTruncAppendOperationName,    kTruncDeleteOperationName,
      kTruncMoveOperationName,      kTruncColumnIdsName,          kTruncMoveModificationName,
      kTruncInitAppendDialogName,   kTruncAcceptActionName,       kTruncUserAgreementName,
      kTruncAppendIndexingName,     kTruncCalcIndexingName};
  for (const char* name : names) {
    EXPECT_TRUE(ControllerRegistered(name)) << name;
    // A name must have left the pending list as well as entered the registry; being found in both
    // fails the test.
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, name);
  }
}

// ---- operations of a request -------------------------------------------------------------

TEST_F(TruncTableEditDbTest, ColumnsOutsideOperationsChangeNothingAndNameNoOperation) {
  Prepare();
  // A base sum, the title of a request block and the common title: none of them belongs to an
  // operation. The controllers have to leave quietly on these, with neither an exception nor a
  // change.
  for (const char* column : {"Сумма", "_mod8669110", "_modifications_title"}) {
    RunOn(kTruncAppendOperationName, column, {{"ТипОперации", Variant(2)}});
    RunOn(kTruncDeleteOperationName, column);
    RunOn(kTruncMoveOperationName, column, {{"Смещение", Variant(1)}});
    Ptr<IParamValues> ids = RunOn(kTruncColumnIdsName, column);
    EXPECT_EQ(ids->Get_Value("ОперИД").AsInt64(), -1) << column;
    // The title of a block names its request although it names no operation, so only the operation
    // is -1 there; the other two columns give -1 for both.
    EXPECT_EQ(ids->Get_Value("ЗаявкаИД").AsInt64(), column == std::string("_mod8669110") ? 8669110 : -1) << column;
  }
  // Append would ask for a name, so no dialog shown means that the column is checked before the
  // question.
  EXPECT_EQ(Shown(), 0u);
  EXPECT_EQ(StoredOperations(8669110), (std::vector<std::string>{"8669121:1", "8669122:2", "8669123:3"}));
  // The request comes from the block the column stands in: 8669124 lies under 8669111, although no
  // test step has moved the requests to it.
  Ptr<IParamValues> ids = RunOn(kTruncColumnIdsName, "Сумма_opd_8669124");
  EXPECT_EQ(ids->Get_Value("ОперИД").AsInt64(), 8669124);
  EXPECT_EQ(ids->Get_Value("ЗаявкаИД").AsInt64(), 8669111);
}

TEST_F(TruncTableEditDbTest, OperationsAreAppendedDeletedAndMovedByTheirNumbers) {
  Prepare();
  // The name dialog cancelled, and confirmed empty.
  EXPECT_EQ(ErrorOfTruncEdit([&] { RunOn(kTruncAppendOperationName, "Сумма_opd_8669122", {{"ТипОперации", Variant(2)}}); }),
            "Добавление операции отменено: не указано имя операции.");
  ASSERT_EQ(Shown(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Введите имя операции");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("");
  EXPECT_EQ(ErrorOfTruncEdit([&] { RunOn(kTruncAppendOperationName, "Сумма_opd_8669122", {{"ТипОперации", Variant(2)}}); }),
            "Добавление операции отменено: не указано имя операции.");
  // Moving: by 0 nothing; the last one right: nothing, committed; the
  // first one right exchanges with the second; the last one two places
  // left.
  auto order = [&] { return StoredOperations(8669110); };
  RunOn(kTruncMoveOperationName, "Сумма_opd_8669121", {{"Смещение", Variant(0)}});
  // Five places right of the last operation is past the end; the numbers stay 1, 2, 3 and do not
  // become larger or gain a gap.
  RunOn(kTruncMoveOperationName, "Сумма_opd_8669123", {{"Смещение", Variant(5)}});
  EXPECT_EQ(order(), (std::vector<std::string>{"8669121:1", "8669122:2", "8669123:3"}));
  RunOn(kTruncMoveOperationName, "Сумма_opd_8669121", {{"Смещение", Variant(1)}});
  EXPECT_EQ(order(), (std::vector<std::string>{"8669122:1", "8669121:2", "8669123:3"}));
  // From 8669122, 8669121, 8669123 the last goes to the front and the two it passes each shift one
  // place right in their old order. A plain exchange of the ends would have given 8669121 as the
  // second.
  RunOn(kTruncMoveOperationName, "Сумма_opd_8669123", {{"Смещение", Variant(-2)}});
  EXPECT_EQ(order(), (std::vector<std::string>{"8669123:1", "8669122:2", "8669121:3"}));
  // Deleting the middle of three leaves 1 and 2.
  RunOn(kTruncDeleteOperationName, "Сумма_opd_8669122");
  EXPECT_EQ(order(), (std::vector<std::string>{"8669123:1", "8669121:2"}));
  // Appended after a move to the left (the detail ordered downwards): n + 1,
  // the others unchanged.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Новая правка");
  // The column given belongs to the operation with number 1, yet the new one gets 3: it goes after
  // the two existing ones and not next to the current one.
  RunOn(kTruncAppendOperationName, "Сумма_opd_8669123", {{"ТипОперации", Variant(2)}});
  const auto stored = order();
  // Stops the test here if the count differs, since the next check takes begin() + 2. Only the
  // first two are compared because the ID of the new operation is generated.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 2),
            (std::vector<std::string>{"8669123:1", "8669121:2"}));
  // StrField01 and StrField02 hold the source and the target layer of the operation; with the
  // demo's binding both are the table itself.
  EXPECT_EQ(Select("select StrField00 || '|' || StrField01 || '|' || StrField02 from LayerData where LayerRef = "
                   "8664300 and IntField01 = 8669110 and IntField04 = 3"),
            std::vector<std::string>{"Новая правка|Демо.Расходы|Демо.Расходы"});
}

TEST_F(TruncTableEditDbTest, RenumberingKeepsTheFreeNumberAndTheSourceAliasNamesTheNewOperation) {
  Prepare();
  // The operations are a detail of the requests, so the request has to be current before the
  // detail's data are the operations meant.
  ASSERT_TRUE(requests_->GetData()->Locate("ИД", Variant(8669110)));
  TStaticSet& ops = *requests_->GetDetail("Операции")->GetData();
  // Keyed by ID, so the comparison does not depend on the order in which the records come after
  // their numbers have changed.
  auto numbers = [&] {
    std::map<std::int64_t, std::int64_t> out;
    for (ops.First(); !ops.Eof(); ops.Next())
      out[ops.FieldByName("ИД")->AsInteger()] = ops.FieldByName("НомерОперации")->AsInteger();
    return out;
  };
  // Keeps 2 free: the first operation stays 1 and the next ones get 3 and 4.
  RenumberRecords(ops, "НомерОперации", 2);
  EXPECT_EQ(numbers(), (std::map<std::int64_t, std::int64_t>{{8669121, 1}, {8669122, 3}, {8669123, 4}}));
  // The run with -1 starts from 1, 3, 4 and closes the gap. With 1 the numbering still begins at
  // 1, and with 4, one past the last of three, there is nothing to shift.
  for (int k : {-1, 1, 4}) {
    RenumberRecords(ops, "НомерОперации", k);
    EXPECT_EQ(numbers(), (std::map<std::int64_t, std::int64_t>{{8669121, 1}, {8669122, 2}, {8669123, 3}})) << k;
  }
  // Drops the renumbering, which was made only in memory; otherwise the append below would work on
  // requests with pending edits.
  requests_->Rollback(false);

  // "Данные.Источник" of the binding of money changes; a quote in the
  // alias stays inside the value.
  Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) values "
       "(8669160, 8664700, 2, 2, 'Демо.Расходы', 'Данные.Источник', 'Демо.\"Источник')");
  // The operation types describe the data of money changes on that alias.
  Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values "
       "(8669161, 8664600, 8669161, 2, 'Демо.\"Источник', 'Демо.Расходы')");
  // The bindings were read by Prepare, before the two rows above were inserted.
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Из источника");
  RunOn(kTruncAppendOperationName, "Сумма_opd_8669124", {{"ТипОперации", Variant(2)}});
  // 8669111 had the single operation 8669124, so the new one is found under number 2. Its source
  // alias is the one the binding gives for "Данные.Источник", with the quote intact.
  EXPECT_EQ(Select("select StrField01 from LayerData where LayerRef = 8664300 and IntField01 = 8669111 and "
                   "IntField04 = 2"),
            std::vector<std::string>{"Демо.\"Источник"});
  // A type without a binding to the table.
  EXPECT_EQ(ErrorOfTruncEdit([&] { RunOn(kTruncAppendOperationName, "Сумма_opd_8669124", {{"ТипОперации", Variant(3)}}); }),
            "TAppendOperationInTruncTable: не найдена привязка операций к слою Демо.Расходы");
}

// ---- requests -------------------------------------------------------------------------------

TEST_F(TruncTableEditDbTest, AppendedRequestsAreNumberedAndGetTheOperationsOfBoundTypes) {
  // The codes are passed as strings, as the controller takes them; this is also what makes a code
  // such as "x" possible.
  auto types = [](std::vector<std::string> codes) {
    auto list = Make<TArrayList>();
    for (const auto& c : codes) list->Add(Variant(c));
    return Variant(Ptr<IInterface>(Ptr<IList>(list)));
  };
  // The account 1010000 is handed over in every call, so what ends up in IntField04 shows whether
  // the controller decided to write it, not whether it was given one.
  auto append = [&](const Ptr<ILayer>& requests, const Variant& list, bool setAccount, const char* base) {
    Run(kTruncAppendModificationName, {{kTruncRequestsParam, ItfOfTruncEdit(requests)},
                                       {kTruncBindingsParam, ItfOfTruncEdit(bindings_)},
                                       {kTruncTableParam, ItfOfTruncEdit(table_)},
                                       {"СписокПоправок", list},
                                       {"ИмяПоправки", Variant(std::string(base))},
                                       {"ПроставитьЛС", Variant(setAccount)},
                                       {"ИмяОперации", Variant(std::string("Операция"))},
                                       {"ЛСЗаявки", Variant(1010000)}});
  };
  Prepare();
  // The first request of an amendment gets 1.
  Ptr<ILayer> empty = Open(kEditRequests, {{"$Layer.Поправка_ИД", Variant(8669149)}});
  append(empty, types({}), false, "Первая заявка");
  EXPECT_EQ(Select("select IntField02 || '|' || coalesce(IntField04, 0) from LayerData where LayerRef = 8664200 and "
                   "StrField00 = 'Первая заявка'"),
            std::vector<std::string>{"1|0"});
  // After 1, 2 and 5 the next is 6; the code 3 has no binding: the others
  // keep their places; a required account is written.
  Exec("update LayerData set IntField02 = 5 where ID = 8669113");
  Exec("delete from LayerData where ID = 8669112");
  Ptr<ILayer> requests = Open(kEditRequests, {{"$Layer.Поправка_ИД", Variant(kEditAmendment)}});
  // The flag passed below is false; the account is written all the same because the field is
  // required. This and the first request, with the same flag and no requirement, cover both sides.
  requests->GetData()->FieldByName("FacialAccCls")->SetRequired(true);
  append(requests, types({"2", "3", "1"}), false, "Шестая");
  const auto rows = Select("select IntField00 || '|' || IntField02 || '|' || IntField04 from LayerData where LayerRef "
                           "= 8664200 and StrField00 = 'Шестая'");
  // Guards the access to rows[0] that follows.
  ASSERT_EQ(rows.size(), 1u);
  // The ID is generated, so it is cut off before the first "|", used to find the operations, and
  // only the remainder of the line is compared.
  const std::string id = rows[0].substr(0, rows[0].find('|'));
  EXPECT_EQ(rows[0].substr(id.size()), "|6|1010000");
  // The number of an operation is its position in the list of types: code 2 is first and gets 1,
  // code 1 is third and gets 3. Number 2, the place of the unbound code 3, stays unused.
  EXPECT_EQ(Select("select IntField04 || '|' || IntField02 || '|' || StrField00 || '|' || StrField01 || '|' || "
                   "StrField02 from LayerData where LayerRef = 8664300 and IntField01 = " +
                   id + " order by IntField04"),
            (std::vector<std::string>{"1|2|Операция|Демо.Расходы|Демо.Расходы", "3|1|Операция|Демо.Расходы|Демо.Расходы"}));
  // A code that is no number changes nothing.
  EXPECT_EQ(ErrorOfTruncEdit([&] { append(requests, types({"2", "x"}), true, "Седьмая"); }),
            "TAppendModificationInTruncTable.Perform: \"x\" не является кодом типа операции");
  EXPECT_TRUE(Select("select ID from LayerData where StrField00 = 'Седьмая'").empty());
}

TEST_F(TruncTableEditDbTest, ARequestWhoseOperationFailsIsNotSavedWithoutThem) {
  Prepare();
  const auto requestsBefore = Select("select count(*) from LayerData where LayerRef = 8664200");
  const auto operationsBefore = Select("select count(*) from LayerData where LayerRef = 8664300");
  // Adds the rows 8669161 and 8669164, which give type 1 a source layer that does not exist. Type
  // 2 keeps its working binding.
  for (int binding : {1, 4})
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) values (" +
         std::to_string(8669160 + binding) + ", 8664700, " + std::to_string(binding) +
         ", 1, 'Демо.Расходы', 'Данные.Источник', 'Демо.НетТакого')");
  bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  auto list = Make<TArrayList>();
  // The working type stands first, so the failure comes when the request and one operation already
  // exist. With the order reversed the test would not show that a finished operation is taken back
  // too.
  list->Add(Variant("2"));
  list->Add(Variant("1"));
  EXPECT_EQ(ErrorOfTruncEdit([&] {
              Run(kTruncAppendModificationName, {{kTruncRequestsParam, ItfOfTruncEdit(requests_)},
                                                 {kTruncBindingsParam, ItfOfTruncEdit(bindings_)},
                                                 {kTruncTableParam, ItfOfTruncEdit(table_)},
                                                 {"СписокПоправок", Variant(Ptr<IInterface>(Ptr<IList>(list)))},
                                                 {"ИмяПоправки", Variant(std::string("Сбойная"))},
                                                 {"ПроставитьЛС", Variant(false)},
                                                 {"ИмяОперации", Variant(std::string("Операция"))},
                                                 {"ЛСЗаявки", Variant(0)}});
            }),
            "TAppendModificationInTruncTable: внутренняя ошибка: слой Демо.НетТакого не найден в описании операции");
  EXPECT_EQ(Select("select count(*) from LayerData where LayerRef = 8664200"), requestsBefore);
  EXPECT_EQ(Select("select count(*) from LayerData where LayerRef = 8664300"), operationsBefore);
  // The failed request must also be gone from the open layer, not only from the database, or the
  // next Commit would write it.
  EXPECT_FALSE(requests_->GetData()->Locate("Основание", Variant("Сбойная")));
  // The layer saves its later changes without the failed request.
  requests_->Commit(false);
  EXPECT_EQ(Select("select count(*) from LayerData where LayerRef = 8664200"), requestsBefore);
}

TEST_F(TruncTableEditDbTest, AcceptanceAsksOnlyForTrueAndRunsTheActionBeforeSaving) {
  Prepare();
  ASSERT_TRUE(requests_->GetData()->Locate("ИД", Variant(8669111)));
  auto action = Make<TTruncEditAction>();
  const Variant actionValue{Ptr<IInterface>(Ptr<IAction>(action))};
  // The column is a base sum and belongs to no request, so the request that gets accepted is the
  // one the cursor stands on. Each call therefore needs the Locate before it.
  auto accept = [&](bool value) {
    Run(kTruncAcceptModificationName, {{kTruncRequestsParam, ItfOfTruncEdit(requests_)},
                                       {kTruncTableParam, ItfOfTruncEdit(table_)},
                                       {"ТекущееПоле", Variant(std::string("Сумма"))},
                                       {"Значение", Variant(value)},
                                       {"ДействиеУтвердить", actionValue}});
  };
  // With no queued answer the question counts as refused, and the action must not run at all.
  accept(true);  // answered No
  ASSERT_EQ(Shown(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text,
            "Перед принятием поправки убедитесь в принятости необходимых заявок на изменение данных!! Продолжить?");
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].buttons, mbYesNo);
  EXPECT_TRUE(action->Seen.empty());
  // Withdrawing acceptance puts no question, so the journal stays at one entry while the action
  // runs for the first time. The stored state is the same as for acceptance because the test's
  // action sets one fixed state.
  accept(false);
  EXPECT_EQ(Shown(), 1u);
  EXPECT_EQ(action->Seen, std::vector<std::string>{kEditRequests});
  EXPECT_EQ(Select("select DocStateRef from LayerData where ID = 8669111"), std::vector<std::string>{"8890203"});
  // Answered Yes: the action runs after the question.
  ASSERT_TRUE(requests_->GetData()->Locate("ИД", Variant(8669112)));
  ScriptedDialogs()->PushAnswer(mrYes);
  accept(true);
  ASSERT_EQ(Shown(), 2u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[1].text, ScriptedDialogs()->Journal()[0].text);
  EXPECT_EQ(action->Seen, (std::vector<std::string>{kEditRequests, kEditRequests}));
  // The first run began with one dialog in the journal, the earlier refusal; the second began with
  // two, so its own question had already been answered.
  EXPECT_EQ(action->ShownBefore, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(Select("select DocStateRef from LayerData where ID = 8669112"), std::vector<std::string>{"8890203"});
  // The request of a column: through the block's title.
  ASSERT_TRUE(requests_->GetData()->Locate("ИД", Variant(8669110)));
  Run(kTruncAcceptActionName, {{"Заявки", ItfOfTruncEdit(requests_)},
                               {kTruncTableParam, ItfOfTruncEdit(table_)},
                               {"ТекущееПоле", Variant(std::string("Сумма_opd_8669126"))},
                               {"Значение", Variant()},
                               {"ДействиеУтвердить", actionValue}});
  EXPECT_EQ(Select("select DocStateRef from LayerData where ID = 8669113"), std::vector<std::string>{"8890203"});
  // The request of the current record keeps its state (the demo's draft).
  EXPECT_EQ(Select("select coalesce(DocStateRef, 0) from LayerData where ID = 8669110"), std::vector<std::string>{"8860201"});
  // Columns outside the request blocks give -1, the same value for "none" as the column IDs
  // controller uses.
  EXPECT_EQ(GetActionModifIDByColumnName(*table_, "Сумма"), -1);
  EXPECT_EQ(GetActionModifIDByColumnName(*table_, "_modifications_title"), -1);
  EXPECT_EQ(GetActionModifIDByColumnName(*table_, "Сумма_opd_8669124"), 8669111);
}

TEST_F(TruncTableEditDbTest, TheLockAnswersForRequestBlocksOnlyAndDeletingNeedsTheRequest) {
  Prepare();
  for (const char* column : {"Сумма", "_modifications_title", "__Сумма"}) {
    Ptr<IParamValues> bag = Run(kTruncAcceptLockName, {{"Слой", ItfOfTruncEdit(table_)}, {"ИмяПоля", Variant(std::string(column))}});
    // For these columns the lock controller leaves no answer in the bag at all. This differs from
    // an answer of false, which the locked block below gets, so a caller has to test for presence
    // first.
    EXPECT_FALSE(bag->CheckValue("Результат")) << column;
  }
  Ptr<IParamValues> bag =
      Run(kTruncAcceptLockName, {{"Слой", ItfOfTruncEdit(table_)}, {"ИмяПоля", Variant(std::string("Сумма_opd_8669121"))}});
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  // A locked block: its title read-only.
  Ptr<ILayerFieldsDescription> fields = table_->GetDescription()->GetFieldsDescription();
  // Find also makes the field current, and the Edit, SetReadOnly and Post that follow act on that
  // field.
  ASSERT_TRUE(fields->Find("_mod8669113"));
  fields->Edit();
  fields->SetReadOnly(true);
  fields->Post();
  bag = Run(kTruncAcceptLockName, {{"Слой", ItfOfTruncEdit(table_)}, {"ИмяПоля", Variant(std::string("Сумма_opd_8669126"))}});
  EXPECT_FALSE(bag->Get_Value("Результат").AsBool());
  // The same read-only title that gives the answer false also stops the deletion, without an
  // exception and with the operation still stored.
  RunOn(kTruncDeleteOperationName, "Сумма_opd_8669126");
  EXPECT_EQ(StoredOperations(8669113), std::vector<std::string>{"8669126:1"});

  const auto before = StoredPriorities();
  RunOn(kTruncDeleteModificationName, "Сумма");
  EXPECT_EQ(StoredPriorities(), before);
  ASSERT_TRUE(fields->Find("_mod8669111"));
  fields->Edit();
  // The ID is read from the name of the block's title, so after the renaming the column of 8669124
  // leads to request 9, which does not exist. This reaches the message without removing the
  // request itself.
  fields->SetFieldName("_mod9");
  fields->Post();
  EXPECT_EQ(ErrorOfTruncEdit([&] { RunOn(kTruncDeleteModificationName, "Сумма_opd_8669124"); }),
            "TDeleteModificationInTruncTable: не найдена поправка: ИД=9");
  // Any operation column of the block is enough to delete the whole request; the other three keep
  // their records and priorities.
  RunOn(kTruncDeleteModificationName, "Сумма_opd_8669121");
  EXPECT_EQ(StoredPriorities(), (std::vector<std::string>{"8669111:0", "8669112:0", "8669113:0"}));
}

TEST_F(TruncTableEditDbTest, RequestsMoveByExchangingPrioritiesAmongThoseWithOperationsOnTheTable) {
  struct TCase {
    const char* title;
    const char* current;  // the request the requests' cursor stands on
    const char* column;
    int offset;
    std::vector<std::string> expected;
  };
  // All four requests start with priority 0; 8669112 has no operation on
  // the table.
  const std::vector<TCase> cases = {
      {"the first right", "8669110", "Сумма_opd_8669121", 1, {"8669110:0", "8669111:4", "8669112:0", "8669113:0"}},
      {"the last left", "8669113", "Сумма_opd_8669126", -1, {"8669110:4", "8669111:0", "8669112:0", "8669113:3"}},
      {"the first left", "8669110", "Сумма_opd_8669121", -1, {"8669110:0", "8669111:0", "8669112:0", "8669113:0"}},
      {"the last right: no later one", "8669113", "Сумма_opd_8669126", 1,
       {"8669110:4", "8669111:0", "8669112:0", "8669113:3"}},
      {"by 0", "8669110", "Сумма_opd_8669121", 0, {"8669110:0", "8669111:0", "8669112:0", "8669113:0"}},
      {"a base column", "8669110", "Сумма", 1, {"8669110:0", "8669111:0", "8669112:0", "8669113:0"}},
  };
  for (const TCase& c : cases) {
    // Runs before Prepare so that the layers read the zeros; without it each case would start from
    // the priorities left by the previous one.
    Exec("update LayerData set IntField03 = 0 where LayerRef = 8664200 and IntField01 = 8669100");
    Prepare();
    ASSERT_TRUE(requests_->GetData()->Locate("ИД", Variant(std::stoll(c.current)))) << c.title;
    RunOn(kTruncMoveModificationName, c.column, {{"Смещение", Variant(c.offset)}});
    EXPECT_EQ(StoredPriorities(), c.expected) << c.title;
  }
}

TEST_F(TruncTableEditDbTest, RequestsMoveAlikeWhenTheTableAliasHasQuotes) {
  // 8669111 moved right passes over 8669112 (no operation on the table) to
  // 8669113; the filter of the operations by the table's alias holds the
  // alias as a value whatever quotes it has.
  auto move = [&] {
    Exec("update LayerData set IntField03 = 0 where LayerRef = 8664200 and IntField01 = 8669100");
    Prepare();
    EXPECT_TRUE(requests_->GetData()->Locate("ИД", Variant(8669111)));
    RunOn(kTruncMoveModificationName, "Сумма_opd_8669124", {{"Смещение", Variant(1)}});
    return StoredPriorities();
  };
  // The result with the unquoted alias is the measure for the others. The two checks after it make
  // sure that the move really skipped 8669112 and reached 8669113, so that equal results mean
  // something.
  const std::vector<std::string> plain = move();
  EXPECT_EQ(plain[2], "8669112:0");
  EXPECT_NE(plain[3], "8669113:0");
  // A single quote, a double quote, and both followed by a condition that is true for every row.
  // If the alias were read as part of the filter, 8669112 would no longer be skipped or the filter
  // would fail. Each renaming starts from the alias of the previous round.
  for (const char* alias : {"Демо.Расходы'Копия", "Демо.Расходы\"Копия", "Демо.'Расходы\" or 1=1"}) {
    RenameTable(alias);
    EXPECT_EQ(move(), plain) << alias;
    EXPECT_EQ(table_->GetAlias(), alias);
  }
}

TEST_F(TruncTableEditDbTest, TheRequestDialogChecksNamesAndTheAccountAmongOpenAccounts) {
  EXPECT_EQ(FacialAccCodeOfText("000.00.000.0"), 0);
  EXPECT_EQ(FacialAccCodeOfText("001.00.000.5"), 1000005);
  EXPECT_EQ(FacialAccCodeOfText("  1.0 .   .5"), 1000005);
  EXPECT_NE(ErrorOfTruncEdit([] { FacialAccCodeOfText("0x1.00.000.0"); }), "<no error>");
  // Texts go to the fields in the order request name, operation name, account. A shorter list
  // leaves the later fields at their initial text, while an empty string is a text of its own and
  // clears the field.
  auto dialog = [&](std::vector<std::string> texts, int answer = mrOk) {
    ScriptedDialogs()->PushAnswer(answer);
    for (const auto& t : texts) DialogTexts::Push(t);
    return Run(kTruncInitAppendDialogName, {});
  };
  Ptr<IController> controller = CreateController(kTruncInitAppendDialogName);
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({}, mrCancel); }), "Создание заявки отменено.");
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Создание заявки");
  // The initial text gives account 0, which is no account.
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({"Основание", "Операция"}); }),
            "Лицевой счет с кодом 0 отсутствует в справочнике");
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({"Основание", "Операция", "000.00.000.5"}); }),
            "Лицевой счет с кодом 5 отсутствует в справочнике");
  // A closed account is not offered.
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({"Основание", "Операция", "003.00.000.0"}); }),
            "Лицевой счет с кодом 3000000 отсутствует в справочнике");
  // The account is a valid one here, so only the empty name can cause the refusal; the same holds
  // for the operation name below.
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({"", "Операция", "002.01.000.0"}); }),
            "Создание заявки отменено: не указано имя заявки.");
  EXPECT_EQ(ErrorOfTruncEdit([&] { dialog({"Основание", "", "002.01.000.0"}); }),
            "Создание заявки отменено: не указано имя операции.");
  Ptr<IParamValues> bag = dialog({"Письмо", "Рост", "002.01.000.0"});
  EXPECT_EQ(bag->Get_Value("ЛСЗаявки").AsInt64(), 2010000);
  EXPECT_EQ(bag->Get_Value("ИмяПоправки").AsString(), "Письмо");
  EXPECT_EQ(bag->Get_Value("ИмяОперации").AsString(), "Рост");
  auto list = bag->Get_Value("СписокПоправок").AsItf<IList>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 1);
  // The dialog creates a request with a single operation of type 2, passed as a string in the form
  // the append controller expects in this same parameter.
  EXPECT_EQ(list->Get(0).AsString(), "2");
}

TEST_F(TruncTableEditDbTest, TheAccountButtonPutsTheChosenOpenAccountIntoTheDialog) {
  // These two variables restrict the list to accounts without a closing date. The check that
  // follows confirms that the closed account 3000000 is missing from the list the form is given.
  Ptr<ILayer> accounts = Open(kFacialAccountsAlias, {{"$Layer.DATECLOSE", Variant("1")},
                                                     {"$Layer.DATECLOSE.Ограничение", Variant("null")}});
  EXPECT_FALSE(accounts->GetData()->Locate("Код", Variant(3000000)));
  // Built directly on the opened accounts and not through the controller, so that the button and
  // the text of the edit can be examined while the form exists.
  TAppendModificationForm form(accounts);
  EXPECT_EQ(form.facEdit->displayText().toStdString(), "000.00.000.0");
  // Cancelled: the text stays.
  form.ChooseButton->Click();
  EXPECT_EQ(form.facEdit->displayText().toStdString(), "000.00.000.0");
  ScriptedDialogs()->PushAnswer(mrOk);
  // The pick is given as a code, and the form writes it in the groups of the mask: 2010000 is
  // padded to 002010000 and shown as 002.01.000.0. The last check turns the text back into the
  // code.
  DialogPicks::Push(2010000);
  form.ChooseButton->Click();
  EXPECT_EQ(form.facEdit->displayText().toStdString(), "002.01.000.0");
  EXPECT_EQ(FacialAccCodeOfText(form.facEdit->displayText().toStdString()), 2010000);
}

TEST_F(TruncTableEditDbTest, TheConfirmationIsAskedOnlyWithPendingChanges) {
  Prepare();
  auto ask = [&] { return Run(kTruncUserAgreementName, {{kTruncTableParam, ItfOfTruncEdit(table_)}}); };
  Ptr<IParamValues> bag = ask();
  // With nothing pending the controller sets no result and shows nothing, so callers cannot expect
  // the parameter to be there.
  EXPECT_FALSE(bag->CheckValue("Результат"));
  EXPECT_EQ(Shown(), 0u);
  TStaticSet& data = *table_->GetData();
  data.First();
  // The edit goes straight to the data set, so the field is made writable first. Post completes
  // the record, and the change is then pending in the table without being saved.
  data.FieldByName("Сумма")->SetReadOnly(false);
  data.Edit();
  data.FieldByName("Сумма")->SetValue(Variant(1.0));
  data.Post();
  // Refusal is reported by an exception, which also stops the operation that asked; only
  // confirmation puts true into the result.
  EXPECT_EQ(ErrorOfTruncEdit([&] { ask(); }), "Сохраните данные и повторите прерванную операцию.");
  ASSERT_EQ(Shown(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "  Внимание!");
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_TRUE(ask()->Get_Value("Результат").AsBool());
}

// ---- indexing ------------------------------------------------------------------------------

TEST_F(TruncTableEditDbTest, AnIndexingOperationNeedsASelectionAndKeepsThePercentagesOfKnownFields) {
  Prepare();
  // The grid of the screen, handed over as its automation adapter.
  TForm form;
  auto* grid = NewControl<TCoolGrid>(&form, "Грид");
  grid->SetAlign(alClient);
  grid->SetDataSet(table_->GetData());
  // The controller takes the rows to index from the grid's selection, so the grid needs multiple
  // selection and the same data set as the table.
  grid->SetOptions(grid->Options() | cgoMultiSelect);
  auto append = [&] {
    // "НетТакого" is no field of the table and has to be dropped, leaving two fields to ask
    // percentages for.
    return RunOn(kTruncAppendIndexingName, "Сумма_opd_8669123",
                 {{"СписокПолейИндексации", Variant(std::string("Сумма,НетТакого,Сумма1"))},
                  {"Грид", Variant(Ptr<IInterface>(GetControlAdapter(grid)))}});
  };
  // The selection is checked before the dialog opens, as the unchanged journal shows.
  EXPECT_EQ(ErrorOfTruncEdit([&] { append(); }), "Нет выделенных записей, создание операции индексации отменено");
  EXPECT_EQ(Shown(), 0u);
  table_->GetData()->First();
  grid->SelectBookmark(table_->GetData()->GetBookmark());
  ASSERT_EQ(grid->SelectionCount(), 1);
  EXPECT_EQ(ErrorOfTruncEdit([&] { append(); }), "Добавление операции отменено: не указано имя операции.");
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Введите имя операции и проценты индексации");
  ScriptedDialogs()->PushAnswer(mrOk);
  // One text for the name and one for each known field in order: 10 for Сумма and 5,5 for Сумма1.
  // Had the unknown field kept its place, 5,5 would have gone to it.
  for (const char* t : {"Индексация", "10", "5,5"}) DialogTexts::Push(t);
  Ptr<IParamValues> bag = append();
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  EXPECT_EQ(bag->Get_Value("ЗаявкаИД").AsInt64(), 8669110);
  const std::string id = std::to_string(bag->Get_Value("ОперИД").AsInt64());
  // Stored as type 2, with 2 in IntField03, the mark of an indexing operation, and with number 4
  // after the three operations of request 8669110.
  EXPECT_EQ(Select("select IntField02 || '|' || IntField03 || '|' || IntField04 || '|' || StrField00 from LayerData "
                   "where LayerRef = 8664300 and IntField00 = " + id),
            std::vector<std::string>{"2|2|4|Индексация"});
  // The percentages are kept as the text that was typed, decimal comma included, one record per
  // field.
  EXPECT_EQ(Select("select StrField00 || '=' || StrField01 from LayerData where LayerRef = 8664400 and IntField00 = " +
                   id + " order by StrField00"),
            (std::vector<std::string>{"Сумма=10", "Сумма1=5,5"}));
}

TEST_F(TruncTableEditDbTest, IndexingAmountsAreAPercentOfTheRunningSumBeforeTheOperation) {
  // The first operation of the table indexes by 10 percent, its
  // description names the row 1/1.
  Exec("update LayerData set IntField03 = 2 where ID = 8669121");
  Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01) values (8669170, 8664400, 8669121, "
       "'Сумма', '10')");
  // UpdateGroupIndex ties the row to operation 8669121; IntField00 and IntField01 are the keys
  // Раздел and Статья. The amount starts at 0, so a saved result would be noticed.
  Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
       "UpdateStatus, UpdateGroupIndex) values (8669171, 8990000, 1, 1, 0, 0, 0, 1, 8669121)");
  Prepare(kEditAmendment, "Сумма,Сумма1");
  // No operation stands before the first one, so the base columns themselves are summed. Only the
  // part of each item before "=" is used as a field name; the numbers behind it have no influence.
  EXPECT_EQ(GetSumsMapping(*table_, *requests_, *bindings_, 8669121, 8669110, "Сумма=1,Сумма1=2"),
            "Сумма=Sum(Сумма);Сумма1=Sum(Сумма1)");
  // A later operation: the running sum of the one before it, of another
  // request too; a field without that column gives no item.
  EXPECT_EQ(GetSumsMapping(*table_, *requests_, *bindings_, 8669124, 8669111, "Сумма,Сумма2"),
            "Сумма=Sum(_op_sumСумма_8669123)");
  TStaticSet& data = *table_->GetData();
  ASSERT_TRUE(data.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  // Writes the base sum into the buffer of the current record, without Edit and Post, to get a
  // round amount: 10 percent of 250 is 25.
  data.FieldByName("Сумма")->Sector()->SetBufVariant(data.CurrentBuffer(), Variant(250.0));
  auto calc = [&](std::int64_t operation, bool save) { CalcIndexing(operation, save); };
  // An ID of -1 stands for no operation. This call and the next have to leave the amounts empty
  // without failing, even with saving requested.
  calc(-1, true);
  calc(8669122, true);  // not an indexing operation
  EXPECT_TRUE(data.FieldByName("Сумма_opd_8669121")->IsNull());
  // 8669124 exists, but under 8669111, and the helper names 8669110 as the current request; the
  // search covers only that request's operations.
  EXPECT_EQ(ErrorOfTruncEdit([&] { calc(8669124, false); }), "Не могу найти операцию с ИД:8669124");
  calc(8669121, false);
  // Located again because the calculation may leave the cursor on another row.
  ASSERT_TRUE(data.Locate("Раздел;Статья", std::vector<Variant>{Variant(1), Variant(1)}));
  EXPECT_DOUBLE_EQ(data.FieldByName("Сумма_opd_8669121")->AsFloat(), 25);
  // The 25 stands only in the open table; without saving, the stored amount is still 0.
  EXPECT_EQ(Select("select FloatField00 from LayerData where ID = 8669171"), std::vector<std::string>{"0"});
}

TEST_F(TruncTableEditDbTest, SavedIndexingAmountsAreCommittedOnceAfterAllRowsAndAFailureSavesNone) {
  // The first operation of request 8669110 indexes by 10 percent the rows
  // 1/1 (1000) and 1/2 (500) its description names.
  Exec("update LayerData set IntField03 = 2 where ID = 8669121");
  Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01) values (8679001, 8664400, 8669121, "
       "'Сумма', '10')");
  // Gives 8679002 the keys 1/1 and 8679003 the keys 1/2, both tied to operation 8669121 and both
  // with amount 0.
  for (const auto& [id, article] : {std::pair{8679002, 1}, std::pair{8679003, 2}})
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
         "UpdateStatus, UpdateGroupIndex) values (" + std::to_string(id) + ", 8990000, 1, " + std::to_string(article) +
         ", 0, 0, 0, 1, 8669121)");
  auto stored = [&] {
    return Select("select ID || '=' || cast(FloatField00 as integer) from LayerData where UpdateGroupIndex = 8669121 "
                  "order by ID");
  };
  // Every run starts from the database with new layers. The binding is created after Prepare
  // because it keeps the layers it is given, and the optional step runs last before the
  // calculation, when requests_ already is the layer that the save will use.
  auto run = [&](bool save, const std::function<void()>& before = {}) {
    Prepare();
    auto binding = Make<TTruncEditSaveBinding>(requests_, bindings_);
    // From here on a save of the table asks this binding for its queries, so its counter equals
    // the number of saves the calculation starts.
    table_->ConnectController(kModifyQueriesEvent, Ptr<IController>(binding));
    if (before) before();
    const std::string error = ErrorOfTruncEdit([&] { CalcIndexing(8669121, save); });
    return std::pair{error, binding->Saves};
  };
  // Not saved: the amounts stay in the table.
  EXPECT_EQ(run(false), (std::pair<std::string, int>{"<no error>", 0}));
  EXPECT_TRUE(table_->GetData()->UpdatesPending());
  EXPECT_EQ(stored(), (std::vector<std::string>{"8679002=0", "8679003=0"}));
  // Saved: one save after both rows.
  EXPECT_EQ(run(true), (std::pair<std::string, int>{"<no error>", 1}));
  EXPECT_FALSE(table_->GetData()->UpdatesPending());
  // The save wrote the operations' data; they reach the database with the
  // requests.
  EXPECT_EQ(stored(), (std::vector<std::string>{"8679002=0", "8679003=0"}));
  // The amounts, 10 percent of 1000 and of 500, arrive only now: the table's save places them in
  // the operation's detail data, and the commit of the requests writes those details out.
  requests_->Commit(false);
  EXPECT_EQ(stored(), (std::vector<std::string>{"8679002=100", "8679003=50"}));
  // 20 percent, and the row 1/2 twice in the operation's data: the save of
  // the second row fails and neither row's new amount is saved. A pending
  // edit of another request stays pending.
  Exec("update LayerData set StrField01 = '20' where ID = 8679001");
  Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
       "UpdateStatus, UpdateGroupIndex) values (8679004, 8990000, 1, 2, 50, 0, 0, 1, 8669121)");
  const auto [error, saves] = run(true, [&] {
    TStaticSet& reqs = *requests_->GetData();
    ASSERT_TRUE(reqs.Locate("ИД", Variant(8669113)));
    reqs.Edit();
    reqs.FieldByName("Основание")->SetValue(Variant(std::string("Правка до индексации")));
    reqs.Post();
  });
  EXPECT_NE(error, "<no error>");
  // The counter rises before the save is carried out, so the failed attempt counts. One attempt,
  // not one per row, shows that both rows were handled in a single save.
  EXPECT_EQ(saves, 1);
  // The calculated amounts are not thrown away with the failure: they stay pending in the table,
  // while the operation's data are put back.
  EXPECT_TRUE(table_->GetData()->UpdatesPending());
  EXPECT_EQ(stored(), (std::vector<std::string>{"8679002=100", "8679003=50", "8679004=50"}));
  // The operation's data hold their amounts from before the failed save,
  // unchanged: the requests' next save (a move of the request) does not
  // write the failed ones, and writes the pending edit.
  TStaticSet& reqs = *requests_->GetData();
  ASSERT_TRUE(reqs.Locate("ИД", Variant(8669110)));
  // Two levels of details hang on the cursors above them: first the request has to be current,
  // then the operation, before the description data are those of 8669121.
  Ptr<ILayer> operations = requests_->GetDetail("Операции");
  ASSERT_TRUE(operations && operations->GetData()->Locate("ИД", Variant(8669121)));
  TStaticSet& amounts = *operations->GetDetail("ОписаниеОперации")->GetData();
  // Fixes the order of the records by ID for the comparison.
  amounts.SetIndexFieldNames("ID");
  std::vector<std::string> held;
  for (amounts.First(); !amounts.Eof(); amounts.Next())
    held.push_back(amounts.FieldByName("ID")->AsString() + "=" + amounts.FieldByName("Сумма")->AsString());
  EXPECT_EQ(held, (std::vector<std::string>{"8679002=100", "8679003=50", "8679004=50"}));
  // Equal amounts alone would not be enough: records still marked as changed would be written by
  // the next save of the requests.
  EXPECT_FALSE(amounts.UpdatesPending());
  // Moving a request saves the requests layer, and with it anything pending in its details. The
  // priorities are those of the first request moved right in the moving test, so the failed save
  // has not affected the move.
  RunOn(kTruncMoveModificationName, "Сумма_opd_8669121", {{"Смещение", Variant(1)}});
  EXPECT_EQ(StoredPriorities(), (std::vector<std::string>{"8669110:0", "8669111:4", "8669112:0", "8669113:0"}));
  EXPECT_EQ(stored(), (std::vector<std::string>{"8679002=100", "8679003=50", "8679004=50"}));
  // The edit of 8669113, made before the failed calculation, was neither lost nor undone with it
  // and is written by the move's save.
  EXPECT_EQ(Select("select StrField00 from LayerData where ID = 8669113"),
            std::vector<std::string>{"Правка до индексации"});
  EXPECT_FALSE(requests_->GetUpdatesPending());
}

}  // namespace
}  // namespace vt
