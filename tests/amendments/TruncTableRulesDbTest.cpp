// Edit rules of the amendments table, the records inserted in its
// insertion mode and the other amendments applied before it opens, over
// the demo register and "Демо.Расходы", through the registered names: the
// lock rules built from the deployment's lock descriptions, the described
// pipeline that switches insertion on, inserted records moved into the
// operations' data (amendment 8669100: operations 8669121-8669123 of
// request 8669110, 8669124 of 8669111, 8669126 of 8669113), natural keys,
// key changes carried over, and the aspect that lays the project's other
// amendments onto the table when it opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableEdit.h"
#include "lib/amendments/TruncTableEntry.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Runs during static initialization, so the platform plugin is chosen before a test body can
// create a Qt object. The overwrite argument 0 keeps a value the environment already has. The
// comma operator makes the constant true whatever setenv returns, and SetUp asserts it.
const bool kTruncRulesOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kRulesTable = "Демо.Расходы";
constexpr std::int64_t kRulesAmendment = 8669100;

// Turns the outcome of a call into text, so a test can compare a message whole or search it for
// parts. Exceptions not derived from std::exception pass through. A call that returns normally
// gives "<no error>", which the natural key tests compare with as the sign of success.
std::string ErrorOfTruncRules(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Takes the interface pointer by its base type, so layers, schemas and caches convert to
// IInterface before they are wrapped as a parameter value.
Variant ItfOfTruncRules(const Ptr<IInterface>& p) { return Variant(p); }

// The names of the rules of a schema, in decision order.
std::vector<std::string> RuleNames(ILockSchema& schema) {
  std::vector<std::string> out;
  for (int i = 0; i < schema.GetLockCount(); ++i) out.push_back(schema.GetLock(i)->GetName());
  return out;
}

// The field entries of a rule as "name:type".
std::vector<std::string> RuleFields(ILockInfo& lock) {
  // An entry for the field "Раздел" with lock type 2 reads "Раздел:2". Tests that need the bare
  // name cut it at the last colon.
  std::vector<std::string> out;
  for (int i = 0; i < lock.GetFieldCount(); ++i)
    out.push_back(lock.GetField(i)->GetFieldName() + ":" + std::to_string(lock.GetField(i)->GetLockType()));
  return out;
}

// Stands for a registered controller while a test runs, and puts the
// registered one back.
class TSwapController {
 public:
  TSwapController(const std::string& name, Ptr<IController> stand) : name_(name), old_(CreateController(name)) {
    RegisterController(name_, std::move(stand));
  }
  // Runs on scope exit, so the registered controller comes back also when an assertion returns
  // early or an exception leaves the scope.
  ~TSwapController() { RegisterController(name_, old_); }

 private:
  std::string name_;
  Ptr<IController> old_;
};

// Succeeds on calls one and two, throws on the third and would succeed again from the fourth. A
// final count of 3 therefore shows that the caller stopped at the exception.
class TFailOnThird : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {
    if (++Calls == 3) throw Exception("обновление блокировок не удалось");
  }
  int Calls = 0;
};

class TruncTableRulesDbTest : public layertest::TDemoManagerCase {
 protected:
  // One template database is built per suite, and SetUp starts each test on its own copy, so the
  // updates and deletes sent through Exec do not reach other tests. The derived fixture is a suite
  // of its own and builds the template again.
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-table-rules"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kTruncRulesOffscreen);
    SetModuleInitRoutine("ULocks", &InitModule_ULocks);
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // Clears parameters left by an earlier query on the shared query manager before running the
  // statement. The tests change stored data behind the layers' backs this way, so they call
  // Restart afterwards and open the layers anew.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The context pairs become the variables the layer is opened with, for example "$Layer.ИД" =
  // 8664111 to open the register for one amendment. Tests that need a layer not yet opened call
  // Layer(alias) instead.
  Ptr<ILayer> Open(const std::string& alias, std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    for (const auto& [n, v] : context) vars->SetValue(n, v);
    layer->Open(vars, false);
    return layer;
  }
  // The table of amendment 8669100 prepared for editing, as the screen
  // opens it, with the bindings.
  void Prepare() {
    // Replaces the three layers but not schema_, so rules added before a Restart are still there
    // after a second Prepare. The missing-description test depends on this.
    TTruncEntryTable t = PrepareTruncTableForEntry(*manager_, kRulesTable, kRulesAmendment, "Сумма", true);
    table_ = t.Table;
    requests_ = t.Requests;
    bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  }
  // Returns the parameter bag after the call, because controllers also write their results into
  // it; the key-change test reads "Результат" from there.
  static Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Passes the table together with the requests and bindings, which Prepare sets; a test has to
  // call Prepare first. Extra values are added to the same bag after these three.
  Ptr<IParamValues> RunOnTable(const char* name, std::initializer_list<std::pair<std::string, Variant>> more = {}) {
    Ptr<IParamValues> bag = NewParams({{"Слой", ItfOfTruncRules(table_)},
                                       {kTruncRequestsParam, ItfOfTruncRules(requests_)},
                                       {kTruncBindingsParam, ItfOfTruncRules(bindings_)}});
    for (const auto& [n, v] : more) bag->Set_Value(n, v);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  Variant Schema() { return ItfOfTruncRules(schema_); }
  // Records may be inserted and their keys typed, as in the insertion mode.
  void OpenForInsertion() {
    // Two separate locks have to go: the first controller sets the layer's edit mode to 1, the
    // second clears the read-only flag on the table's own fields, without which the key columns
    // could stay closed to typing.
    Run(kTruncAllowInsertDeleteName, {{"Слой", ItfOfTruncRules(table_)}});
    Run(kTruncUnlockAllFieldsName, {{"Слой", ItfOfTruncRules(table_)}});
  }
  // Appends a record marked as inserted by the table: keys and the values
  // of operation data columns.
  void AppendInserted(int section, int article, std::initializer_list<std::pair<std::string, double>> values) {
    TStaticSet& d = *table_->GetData();
    d.Append();
    d.FieldByName("Раздел")->SetValue(Variant(section));
    d.FieldByName("Статья")->SetValue(Variant(article));
    // The mark is set while the record is still being inserted, so the single Post below stores
    // keys, mark and amounts together. The mark is UpdateGroupIndex = -1, as the key-change test
    // checks.
    RunOnTable(kTruncMarkInsertedName);
    for (const auto& [column, value] : values) d.FieldByName(column)->SetValue(Variant(value));
    d.Post();
  }
  // The data rows of an operation as "Раздел/Статья=Сумма", in order.
  std::vector<std::string> OperationRows(std::int64_t request, std::int64_t operation) {
    TStaticSet& reqs = *requests_->GetData();
    // Detail layers follow the current record of their master, so the request must be located
    // before its operations are fetched, and the operation before its rows. The cursors of the
    // requests and operations stay on the records found here.
    EXPECT_TRUE(reqs.Locate("ИД", Variant(request)));
    Ptr<ILayer> ops = requests_->GetDetail("Операции");
    // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
    // result.
    EXPECT_TRUE(ops && ops->GetData()->Locate("ИД", Variant(operation)));
    TStaticSet& rows = *ops->GetDetail("ОписаниеОперации")->GetData();
    std::vector<std::string> out;
    for (rows.First(); !rows.Eof(); rows.Next())
      out.push_back(rows.FieldByName("Раздел")->AsString() + "/" + rows.FieldByName("Статья")->AsString() + "=" +
                    rows.FieldByName("Сумма")->AsString());
    // Sorting makes the result independent of the order in which rows were appended, so lists
    // taken before and after a controller run can be compared directly.
    std::sort(out.begin(), out.end());
    return out;
  }

  Ptr<ILayer> table_, requests_, bindings_;
  // gtest builds a new fixture object for each test, so a test starts with an empty schema; within
  // the test the same schema lives on through Prepare and Restart.
  Ptr<ILockSchema> schema_ = Make<TEntityBasedLockSchema>();
  static inline std::string template_;
};

TEST_F(TruncTableRulesDbTest, TheNamesAreRegisteredAndNoLongerPending) {
  for (const char* name :
       {kTruncUnlockKeysName, kTruncAllowInsertDeleteName, kTruncUnlockAllFieldsName, kTruncUnlockModifFieldsName,
        kTruncCanModifyKeysName, kTruncUnlockInsertionName, kTruncInsertionModeName, kTruncInsertRecordsName,
        kTruncMarkInsertedName, kTruncCheckNaturalKeysName, kTruncCarryKeyChangesName, kTruncApplyBeforeName}) {
    EXPECT_TRUE(ControllerRegistered(name)) << name;
    // A name must be both registered and absent from the pending list; one that is in both fails
    // here.
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, name);
  }
}

// ---- edit rules ------------------------------------------------------------------------

TEST_F(TruncTableRulesDbTest, KeysAreUnlockedByTheKeyMappingOfTheMoneyChangeBinding) {
  table_ = Open(kRulesTable);
  Run(kTruncUnlockKeysName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  ASSERT_EQ(RuleNames(*schema_), std::vector<std::string>{kTruncKeysLockName});
  // The field names come from the binding's key mapping, not from the test: the controller was
  // given just the layer and the schema.
  EXPECT_EQ(RuleFields(*schema_->GetLock(0)), (std::vector<std::string>{"Раздел:2", "Статья:2"}));
  // A second run adds a second rule of the name.
  Run(kTruncUnlockKeysName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  EXPECT_EQ(schema_->GetLockCount(), 2);
  // A layer without a binding of type 2 gets nothing.
  Ptr<ILayer> other = Open("НСИ.ВидыРасходов");
  const std::string error = ErrorOfTruncRules(
      [&] { Run(kTruncUnlockKeysName, {{"Слой", ItfOfTruncRules(other)}, {"СхемаБлокировок", Schema()}}); });
  EXPECT_NE(error.find("Не найдена привязка операции к слою"), std::string::npos) << error;
  EXPECT_NE(error.find("TUnlockKeyFields"), std::string::npos) << error;
  // The count is still 2 from the runs above, so the failing run added no partial rule.
  EXPECT_EQ(schema_->GetLockCount(), 2);
}

TEST_F(TruncTableRulesDbTest, AMissingLockDescriptionFailsByNameAndLeavesTheSchema) {
  Prepare();
  // Puts a rule in place while its description still exists. A rerun of this controller replaces
  // its own rule, so if it removed the old one before finding the description missing, the check
  // at the end of the test would see an empty schema.
  Run(kTruncUnlockModifFieldsName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  ASSERT_EQ(schema_->GetLockCount(), 1);
  // Removes the lock descriptions from the stored data. Restart and the second Prepare then work
  // without them, while schema_ still holds the rule added above.
  Exec("delete from LayerData where ID in (8704001, 8704002, 8704003)");
  Restart();
  Prepare();
  for (const char* name : {kTruncUnlockKeysName, kTruncUnlockModifFieldsName, kTruncUnlockInsertionName}) {
    const std::string error = ErrorOfTruncRules(
        [&] { Run(name, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}}); });
    EXPECT_NE(error.find("Блокировка под названием РеестрПоправок.ТаблицаПоправок.Разблокировать"), std::string::npos)
        << name << ": " << error;
    EXPECT_NE(error.find("отсутствует"), std::string::npos) << error;
  }
  // The request-columns rule in place stays.
  EXPECT_EQ(RuleNames(*schema_), std::vector<std::string>{kTruncModifFieldsLockName});
}

TEST_F(TruncTableRulesDbTest, InsertDeleteOpenAndAllBaseFieldsUnlocked) {
  Prepare();
  // Confirms that the mode is not 1 beforehand, so the check after the call proves that the
  // controller changed it.
  EXPECT_NE(table_->GetCustomizer()->GetEditMode(), 1);
  Run(kTruncAllowInsertDeleteName, {{"Слой", ItfOfTruncRules(table_)}});
  EXPECT_EQ(table_->GetCustomizer()->GetEditMode(), 1);

  Ptr<ILayerFieldsDescription> f = table_->GetDescription()->GetFieldsDescription();
  // Own fields read-only, and generated columns: the title of a block and
  // a data column made read-only.
  for (const char* name : {"Раздел", "Сумма", "_mod8669110", "Сумма_opd_8669121"}) {
    // Find also moves the description to the field, and Edit, SetReadOnly and Post then act on
    // that current field; a failed Find would leave the change on another one.
    ASSERT_TRUE(f->Find(name)) << name;
    f->Edit();
    f->SetReadOnly(true);
    f->Post();
  }
  Run(kTruncUnlockAllFieldsName, {{"Слой", ItfOfTruncRules(table_)}});
  int generatedReadOnly = 0;
  for (f->First(); !f->GetEOF(); f->Next()) {
    // Positions below kTruncBase belong to the table's own fields, which must all be writable now.
    // Positions from kTruncBase up are generated columns, whose read-only flags must survive.
    if (f->GetFieldPosition() < kTruncBase)
      EXPECT_FALSE(f->GetReadOnly()) << f->GetFieldName();
    else if (f->GetReadOnly())
      ++generatedReadOnly;
  }
  for (const char* name : {"_mod8669110", "Сумма_opd_8669121"}) {
    ASSERT_TRUE(f->Find(name));
    EXPECT_TRUE(f->GetReadOnly()) << name;
  }
  // The two generated columns made read-only above guarantee at least 2. The bound is not exact
  // because the table may have other read-only generated columns.
  EXPECT_GE(generatedReadOnly, 2);
}

TEST_F(TruncTableRulesDbTest, RequestColumnsRuleHoldsTheOpenBlocksOnlyAndReplacesItsPredecessor) {
  Prepare();
  Ptr<ILayerFieldsDescription> f = table_->GetDescription()->GetFieldsDescription();
  // The block of request 8669111 is accepted: its title is read-only.
  ASSERT_TRUE(f->Find("_mod8669111"));
  // The flag is set on the block's title alone, yet the data column "Сумма_opd_8669124" of the
  // same request is expected to be left out below: the title decides for its whole block.
  f->Edit();
  f->SetReadOnly(true);
  f->Post();
  // A hidden column and a role-5 column of an open block get no entry.
  ASSERT_TRUE(f->Find("_op_sumСумма_8669122"));
  f->Edit();
  f->SetHidden(true);
  f->Post();
  ASSERT_TRUE(f->Find("_oper_titleСумма_8669110"));
  f->Edit();
  f->SetFieldRole(5);
  f->Post();
  // Run twice on purpose: the keys rule gains a second copy on a rerun, while this one replaces
  // its predecessor, so one rule must remain.
  Run(kTruncUnlockModifFieldsName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  Run(kTruncUnlockModifFieldsName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  ASSERT_EQ(RuleNames(*schema_), std::vector<std::string>{kTruncModifFieldsLockName});
  const std::vector<std::string> entries = RuleFields(*schema_->GetLock(0));
  // Looks for the name with lock type 2, so an entry of another type counts as absent.
  auto has = [&](const std::string& name) {
    return std::find(entries.begin(), entries.end(), name + ":2") != entries.end();
  };
  // Operations 8669121 and 8669123 belong to request 8669110 and 8669126 to 8669113, so the rule
  // has to reach more than one open block.
  for (const char* open : {"Сумма_opd_8669121", "Сумма_opd_8669123", "Сумма_opd_8669126"})
    EXPECT_TRUE(has(open)) << open;
  // The block titles are captions (role 5).
  for (const char* closed : {"_mod8669110", "_mod8669111", "Сумма_opd_8669124", "_op_sumСумма_8669122", "_oper_titleСумма_8669110",
                             "Сумма", "Раздел", "_modifications_title"})
    EXPECT_FALSE(has(closed)) << closed;
  // Only columns of the request blocks, each once.
  for (const std::string& e : entries) {
    // Cuts off the type at the last colon: "Сумма_opd_8669121:2" becomes "Сумма_opd_8669121".
    const std::string name = e.substr(0, e.rfind(':'));
    ASSERT_TRUE(f->Find(name)) << name;
    // Find has moved the description to this field, whose position is read here. The lower bound
    // excludes the table's own fields and the generated columns placed before the first request
    // block.
    EXPECT_GE(f->GetFieldPosition(), kTruncBase + kTruncBlockStep) << name;
    EXPECT_LT(f->GetFieldPosition(), 1000000000) << name;
  }
}

TEST_F(TruncTableRulesDbTest, KeysMayChangeOnRecordsInsertedByTheTableOnly) {
  Prepare();
  // The answer concerns the current record of the table, so each cursor move or change of edit
  // state below can change it.
  auto canModify = [&] { return RunOnTable(kTruncCanModifyKeysName)->Get_Value("Результат").AsBool(); };
  TStaticSet& d = *table_->GetData();
  d.First();
  EXPECT_FALSE(canModify());
  OpenForInsertion();
  // The record carries no mark yet. While it is in the insert state that alone is enough for its
  // keys to be open.
  d.Append();
  EXPECT_TRUE(canModify());  // being inserted
  d.FieldByName("Раздел")->SetValue(Variant(9));
  d.FieldByName("Статья")->SetValue(Variant(9));
  RunOnTable(kTruncMarkInsertedName);
  d.Post();
  // After Post the record is no longer in the insert state, so the next answer rests on this
  // stored -1.
  EXPECT_EQ(d.FieldByName("UpdateGroupIndex")->AsInteger(), -1);
  EXPECT_TRUE(canModify());  // marked
  d.First();
  // Opening the table for insertion does not open the keys of records that were there before.
  EXPECT_FALSE(canModify());
}

TEST_F(TruncTableRulesDbTest, InsertionModeSwitchesTheTwoRulesAndRefreshesEveryRecord) {
  Prepare();
  TStaticSet& d = *table_->GetData();
  // The failing controller at the end throws on its third call, so with fewer than three records
  // the failure would not occur.
  ASSERT_GE(d.RecordCount(), 3);
  // The lock cache fields, filled as a grid leaves them.
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  Run(locks::kPrepareLayer, {{"Слой", ItfOfTruncRules(table_)}, {"Модель", Schema()}, {"Кэш", ItfOfTruncRules(cache)}});
  // Writes a non-empty text into the cache field of each record; a record counts as refreshed once
  // that text is gone. The walk ends past the last record, so callers that care about the position
  // must set it again.
  auto fillCache = [&] {
    for (d.First(); !d.Eof(); d.Next()) WriteCacheText(*d.FieldByName(locks::kCacheField), "DDDD");
  };
  // Counts the records whose cache text has been cleared; equality with RecordCount means the
  // refresh missed none. It too leaves the cursor at the end.
  auto emptied = [&] {
    int n = 0;
    for (d.First(); !d.Eof(); d.Next()) n += d.FieldByName(locks::kCacheField)->AsString().empty() ? 1 : 0;
    return n;
  };
  // Runs the controller on the shared schema, so each switch builds on the rules the previous one
  // left.
  auto mode = [&](bool on) {
    RunOnTable(kTruncInsertionModeName, {{"СхемаБлокировок", Schema()}, {"Включить", Variant(on)}});
  };
  // Off without the rules: nothing removed, every record refreshed, the
  // position kept.
  Run(kTruncUnlockModifFieldsName, {{"Слой", ItfOfTruncRules(table_)}, {"СхемаБлокировок", Schema()}});
  fillCache();
  d.First();
  d.Next();
  // Taken on the second record, not the first, so that a walk which merely went back to the start
  // would be noticed.
  const TBookmark second = d.GetBookmark();
  mode(false);
  EXPECT_EQ(RuleNames(*schema_), std::vector<std::string>{kTruncModifFieldsLockName});
  EXPECT_EQ(emptied(), d.RecordCount());
  // On: the described pipeline adds both rules.
  d.GotoBookmark(second);
  fillCache();
  // fillCache has moved the cursor to the end, so the position is set again before the call that
  // has to keep it.
  d.GotoBookmark(second);
  mode(true);
  EXPECT_EQ(d.GetBookmark(), second);
  EXPECT_FALSE(d.ControlsDisabled());
  EXPECT_EQ(emptied(), d.RecordCount());
  std::vector<std::string> names = RuleNames(*schema_);
  // The order in which the pipeline adds its rules is not under test. The expected list is written
  // in the sorted order of the names, which the comparison needs.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kTruncInsertionLockName, kTruncModifFieldsLockName, kTruncKeysLockName}));
  // The insertion rule allows inserting records; the keys rule holds the
  // key fields.
  for (int i = 0; i < schema_->GetLockCount(); ++i) {
    Ptr<ILockInfo> lock = schema_->GetLock(i);
    if (lock->GetName() == kTruncKeysLockName)
      EXPECT_EQ(RuleFields(*lock), (std::vector<std::string>{"Раздел:2", "Статья:2"}));
    if (lock->GetName() == kTruncInsertionLockName) {
      ASSERT_EQ(lock->GetActionCount(), 1);
      EXPECT_EQ(lock->GetAction(0)->GetLayerAction(), 1);
      EXPECT_EQ(lock->GetAction(0)->GetLockType(), 2);
    }
  }
  // Off: both go, the other rule stays.
  mode(false);
  EXPECT_EQ(RuleNames(*schema_), std::vector<std::string>{kTruncModifFieldsLockName});
  // A failure in the walk still gives back the position and the controls.
  d.GotoBookmark(second);
  auto failing = Make<TFailOnThird>();
  {
    // The swap covers just the failing call; the registered controller is back before the checks
    // that follow.
    TSwapController swap(locks::kFieldChange, failing);
    EXPECT_EQ(ErrorOfTruncRules([&] { mode(false); }), "обновление блокировок не удалось");
  }
  // Exactly three calls: the walk ended at the exception instead of going on with the remaining
  // records.
  EXPECT_EQ(failing->Calls, 3);
  EXPECT_EQ(d.GetBookmark(), second);
  EXPECT_FALSE(d.ControlsDisabled());
}

// ---- inserted records ----------------------------------------------------------------------

TEST_F(TruncTableRulesDbTest, InsertedRecordsGoIntoTheOperationsTheyChange) {
  Prepare();
  OpenForInsertion();
  // The demo's own rows are read before the insertion, so the expectations below state just what
  // is added and do not depend on the demo's contents.
  const auto before121 = OperationRows(8669110, 8669121);
  const auto before124 = OperationRows(8669111, 8669124);
  const auto before122 = OperationRows(8669110, 8669122);
  AppendInserted(9, 1, {{"Сумма_opd_8669121", 100}});
  // One record spread over three operations: 5 goes to 8669121 and 7 to 8669124, while the 0 for
  // 8669122 is no change and must produce no row there.
  AppendInserted(9, 2, {{"Сумма_opd_8669121", 5}, {"Сумма_opd_8669124", 7}, {"Сумма_opd_8669122", 0}});
  RunOnTable(kTruncInsertRecordsName);
  // Sorts again after adding the expected rows, because OperationRows returns its result sorted.
  auto with = [](std::vector<std::string> rows, std::initializer_list<const char*> more) {
    for (const char* m : more) rows.push_back(m);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(OperationRows(8669110, 8669121), with(before121, {"9/1=100", "9/2=5"}));
  EXPECT_EQ(OperationRows(8669111, 8669124), with(before124, {"9/2=7"}));
  EXPECT_EQ(OperationRows(8669110, 8669122), before122);
  // The records moved are not written to the layer.
  TStaticSet& d = *table_->GetData();
  for (d.First(); !d.Eof(); d.Next())
    if (d.FieldByName("Раздел")->AsInteger() == 9) EXPECT_EQ(d.UpdateStatus(), usUnmodified);
  for (const auto& e : d.UpdateLog()) EXPECT_NE(e.Kind, ukInserted);
}

TEST_F(TruncTableRulesDbTest, AnEmptyInsertedRecordFailsTheMoveAndAppendsNothing) {
  Prepare();
  OpenForInsertion();
  const auto before121 = OperationRows(8669110, 8669121);
  AppendInserted(9, 1, {{"Сумма_opd_8669121", 100}});
  // The first record is valid and this one holds just a zero. The move must reject the pair before
  // it writes "9/1=100", not halfway through.
  AppendInserted(9, 3, {{"Сумма_opd_8669121", 0}});
  // The second attempt shows that the first failure left nothing behind that would let the move
  // pass or append rows.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(ErrorOfTruncRules([&] { RunOnTable(kTruncInsertRecordsName); }),
              "Необходимо ввести во вставляемой записи хотя бы одно изменение суммы");
    EXPECT_EQ(OperationRows(8669110, 8669121), before121);
  }
  TStaticSet& d = *table_->GetData();
  int inserted = 0;
  for (const auto& e : d.UpdateLog()) inserted += e.Kind == ukInserted ? 1 : 0;
  // Both records, the valid one included, are still pending inserts after the two failures.
  EXPECT_EQ(inserted, 2);
  EXPECT_FALSE(d.ControlsDisabled());
}

TEST_F(TruncTableRulesDbTest, KeyChangesOfInsertedRecordsAreCarriedIntoEveryOperation) {
  Prepare();
  OpenForInsertion();
  // This record feeds two operations, so its new key has to be carried into both; a walk that
  // stopped at the first match would miss 8669124.
  AppendInserted(9, 1, {{"Сумма_opd_8669121", 100}, {"Сумма_opd_8669124", 3}});
  AppendInserted(9, 2, {{"Сумма_opd_8669121", 5}});
  RunOnTable(kTruncInsertRecordsName);
  const auto before126 = OperationRows(8669113, 8669126);
  TStaticSet& d = *table_->GetData();
  // Both inserted records get new keys; an ordinary record too.
  auto rekey = [&](int section, int article, int newArticle) {
    // A failed ASSERT inside the lambda returns from the lambda, not from the test, which then
    // goes on and reports the failure.
    ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(section), Variant(article)}));
    d.Edit();
    d.FieldByName("Статья")->SetValue(Variant(newArticle));
    d.Post();
  };
  rekey(9, 1, 11);
  rekey(9, 2, 12);
  d.First();
  // The keys are read before rekey changes them, because Locate has to find the record by its old
  // pair.
  const int ordinarySection = d.FieldByName("Раздел")->AsInteger();
  const int ordinaryArticle = d.FieldByName("Статья")->AsInteger();
  rekey(ordinarySection, ordinaryArticle, 77);
  // Taken after the table's keys changed but before they are carried over; its size is compared
  // below to show that rows are rewritten in place rather than added.
  const auto unrelated121 = OperationRows(8669110, 8669121);
  RunOnTable(kTruncCarryKeyChangesName);
  std::vector<std::string> rows121 = OperationRows(8669110, 8669121);
  // Traced: 9/1 became 9/11 and 9/2 became 9/12, so "9/1=100" turns into "9/11=100" and "9/2=5"
  // into "9/12=5", with the amounts kept.
  EXPECT_NE(std::find(rows121.begin(), rows121.end(), "9/11=100"), rows121.end());
  EXPECT_NE(std::find(rows121.begin(), rows121.end(), "9/12=5"), rows121.end());
  EXPECT_EQ(std::find(rows121.begin(), rows121.end(), "9/1=100"), rows121.end());
  EXPECT_EQ(rows121.size(), unrelated121.size());
  std::vector<std::string> rows124 = OperationRows(8669111, 8669124);
  EXPECT_NE(std::find(rows124.begin(), rows124.end(), "9/11=3"), rows124.end());
  // The ordinary record's key change touches no operation.
  EXPECT_EQ(OperationRows(8669113, 8669126), before126);
  // The slash and equals sign tie the search to the whole article number; a plain "77" could also
  // match inside an amount or a longer article.
  for (const std::string& r : rows121) EXPECT_EQ(r.find("/77="), std::string::npos) << r;
}

TEST_F(TruncTableRulesDbTest, NaturalKeysMustStayUniqueAmongChangedInsertedAndUntouchedRecords) {
  // The register's settings: natural key "Ключ".
  table_ = Open(kTruncSettingsAlias);
  OpenForInsertion();
  TStaticSet& d = *table_->GetData();
  // Passes an empty "Грид", so the check has to work from the layer's data alone, without a grid.
  auto check = [&] {
    return ErrorOfTruncRules(
        [&] { Run(kTruncCheckNaturalKeysName, {{"Слой", ItfOfTruncRules(table_)}, {"Грид", Variant()}}); });
  };
  const std::string head = "Нарушена уникальность натурального ключа в слое \"Настройки реестра поправок\":\r\nКлюч = ";
  EXPECT_EQ(check(), "<no error>");
  // An inserted record of the key of an untouched one.
  d.Append();
  d.FieldByName("Ключ")->SetAsString(kTruncOnlyApprovedKey);
  d.FieldByName("Значение")->SetAsString("1");
  d.Post();
  // The cursor stands on the new record. The check has to look at other records to find the clash
  // and must still come back here.
  const TBookmark inserted = d.GetBookmark();
  EXPECT_EQ(check(), head + kTruncOnlyApprovedKey);
  EXPECT_EQ(d.GetBookmark(), inserted);
  EXPECT_FALSE(d.ControlsDisabled());
  // Keys holding double quotes are compared as values: a quote closing a
  // condition matches nothing, two equal ones collide.
  d.Edit();
  // The cursor is still on the inserted record, so this renames it and ends the first clash.
  d.FieldByName("Ключ")->SetAsString("Ключ \"с кавычкой\"");
  d.Post();
  d.Append();
  // Put raw into a condition text, this value would end the quoted literal early and bring in 1=1,
  // which holds for each record. Expecting "<no error>" shows that it is compared as one value.
  d.FieldByName("Ключ")->SetAsString("Ключ \"с кавычкой\") or (1=1");
  d.Post();
  EXPECT_EQ(check(), "<no error>");
  d.Append();
  d.FieldByName("Ключ")->SetAsString("Ключ \"с кавычкой\"");
  d.Post();
  EXPECT_EQ(check(), head + "Ключ \"с кавычкой\"");
  // Deletes the duplicate just appended, which is current because the check restored the position.
  // A deleted record no longer counts against uniqueness.
  d.Delete();
  EXPECT_EQ(check(), "<no error>");
}

TEST_F(TruncTableRulesDbTest, AHandbookLinkAddsOnlyTheFieldsThatCopyItsNaturalKey) {
  table_ = Open(kRulesTable);
  Ptr<ILayerFieldsDescription> f = table_->GetDescription()->GetFieldsDescription();
  // A link to the settings handbook (natural key "Ключ") in the caption
  // context; "Сумма1" copies its key, "Сумма2" its value.
  f->Append();
  // The two fields changed below refer to the link by this ID, so the value there must stay the
  // same.
  f->SetID(-8704900);
  f->SetFieldName("НастройкаСсылка");
  f->SetFieldType(13);
  f->SetFieldRole(0);
  f->SetClsName(kTruncSettingsAlias);
  f->SetAggregateType(3);
  f->SetFieldPosition(900);
  f->Post();
  // Both fields go through the same link and differ just in the handbook field they copy, so the
  // linked name alone decides which one joins the natural key.
  for (const auto& [name, linked] : {std::pair<const char*, const char*>{"Сумма1", "Ключ"}, {"Сумма2", "Значение"}}) {
    ASSERT_TRUE(f->Find(name));
    f->Edit();
    f->SetLinkedField(-8704900);
    f->SetLinkedName(linked);
    f->Post();
  }
  // The layer has no natural key of its own.
  EXPECT_EQ(TruncNaturalKeyFields(*table_), (std::vector<std::string>{"Сумма1"}));
  OpenForInsertion();
  TStaticSet& d = *table_->GetData();
  d.First();
  // Read while the cursor is on the first record; Append below moves it away.
  const Variant sum1 = d.FieldByName("Сумма1")->Value();
  d.Append();
  d.FieldByName("Раздел")->SetValue(Variant(9));
  d.FieldByName("Статья")->SetValue(Variant(9));
  // First a value meant to be unlike the existing ones, so the check passes; it is later replaced
  // by the first record's own value to force a clash.
  d.FieldByName("Сумма1")->SetValue(Variant(987654.0));
  d.Post();
  auto check = [&] {
    return ErrorOfTruncRules([&] { Run(kTruncCheckNaturalKeysName, {{"Слой", ItfOfTruncRules(table_)}, {"Грид", Variant()}}); });
  };
  EXPECT_EQ(check(), "<no error>");
  d.Edit();
  d.FieldByName("Сумма1")->SetValue(sum1);
  // "Сумма2" gets a value of its own, and the clash must still be reported. If that field were
  // part of the key, the two records would differ and pass.
  d.FieldByName("Сумма2")->SetValue(Variant(123456.0));
  d.Post();
  const std::string error = check();
  EXPECT_NE(error.find("\r\nСумма1 = "), std::string::npos) << error;
  EXPECT_EQ(error.find("Сумма2"), std::string::npos) << error;
}

// ---- other amendments before opening --------------------------------------------------------

class TContextSpy : public TBaseObject, public virtual IController {
 public:
  // Notes the state variable of a layer that has just been opened. A layer opened without that
  // variable adds no entry, so States lists just the opens that were given a state.
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    Ptr<IVariables> c = layer->GetContextParams();
    if (c && c->Has("$Layer.Сотояние")) States.push_back(c->Value("$Layer.Сотояние").AsString());
  }
  std::vector<std::string> States;
};

class TruncTableApplyBeforeDbTest : public TruncTableRulesDbTest {
 protected:
  // The current amendment, and the table with its open parameters.
  Ptr<IParamValues> ApplyBefore(std::int64_t amendment) {
    // The amendments layer is opened, but the table below is merely obtained: the controller runs
    // before the table opens and fills the parameters for that later open. These parameters are
    // created anew on each call, so a second call does not see the values of the first.
    amendments_ = Open("РеестрПоправок.ПоправкиКЗакону.Поправки", {{"$Layer.ИД", Variant(amendment)}});
    table_ = Layer(kRulesTable);
    openParams_ = CoVariables::Create();
    return Run(kTruncApplyBeforeName, {{kTruncRequestsParam, ItfOfTruncRules(amendments_)},
                                       {kTruncTableParam, ItfOfTruncRules(table_)},
                                       {"ПараметрыОткрытияТаблицы", ItfOfTruncRules(openParams_)}});
  }
  // The states the register was opened with.
  std::vector<std::string> StatesSeen(std::int64_t amendment) {
    auto spy = Make<TContextSpy>();
    Ptr<ILayer> prototype = manager_->GetLayerPrototype(Variant(std::string("РеестрПоправок.ПоправкиКЗакону.Поправки")));
    // The spy is connected to the prototype before ApplyBefore, so that layers opened from it
    // during the call report to it. The open made by ApplyBefore itself passes "$Layer.ИД" and no
    // state, so the recorded entry comes from the controller's own open.
    prototype->ConnectController(kAfterOpenEvent, spy);
    ApplyBefore(amendment);
    prototype->DisconnectController(kAfterOpenEvent, spy);
    return spy->States;
  }
  // Same row format as OperationRows, read from the table itself, and sorted so that two tables
  // can be compared whatever their record order.
  static std::vector<std::string> Rows(ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Раздел")->AsString() + "/" + d.FieldByName("Статья")->AsString() + "=" +
                    d.FieldByName("Сумма")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  }
  Ptr<ILayer> amendments_;
  Ptr<IVariables> openParams_;
};

TEST_F(TruncTableApplyBeforeDbTest, TheOtherAmendmentsOfTheProjectGoIntoTheOpenParameters) {
  ApplyBefore(8664111);
  EXPECT_EQ(openParams_->Value("Документ.ИД").AsString(), "8664001");
  // The bill 8664001 has one more amendment besides the current 8664111, and the current one must
  // not appear in its own list.
  EXPECT_EQ(openParams_->Value("Поправки.Список").AsString(), "8664112");
  EXPECT_FALSE(openParams_->Value("ВыполнитьРазыменовки").AsBool());
  ApplyBefore(8669100);
  const std::string list = openParams_->Value("Поправки.Список").AsString();
  EXPECT_NE(list.find("8669010"), std::string::npos) << list;
  EXPECT_EQ(list.find("8669100"), std::string::npos) << list;
}

TEST_F(TruncTableApplyBeforeDbTest, RequestsOpenedByTheirAmendmentGiveItsBillThroughTheRegister) {
  // The requests of 8669100, opened on their own: the register gives the
  // amendment's bill; requests of no amendment add nothing.
  amendments_ = Open("РеестрПоправок.ПоправкиКЗакону.Заявки", {{"$Layer.Поправка_ИД", Variant(8669100)}});
  // Checks the setup, not a result: with no caption on the requests layer, the bill cannot come
  // from one and has to be looked up.
  ASSERT_FALSE(amendments_->GetCaption());
  for (std::int64_t owner : {8669100, 8704998}) {
    // The first pass uses the layer opened above; the second opens it for 8704998, which belongs
    // to no amendment.
    if (owner != 8669100) amendments_ = Open("РеестрПоправок.ПоправкиКЗакону.Заявки", {{"$Layer.Поправка_ИД", Variant(owner)}});
    table_ = Layer(kRulesTable);
    openParams_ = CoVariables::Create();
    Run(kTruncApplyBeforeName, {{kTruncRequestsParam, ItfOfTruncRules(amendments_)},
                                {kTruncTableParam, ItfOfTruncRules(table_)},
                                {"ПараметрыОткрытияТаблицы", ItfOfTruncRules(openParams_)}});
    if (owner == 8669100) {
      EXPECT_EQ(openParams_->Value("Документ.ИД").AsString(), "8669001");
      EXPECT_EQ(openParams_->Value("Поправки.Список").AsString(), "8669010");
    } else {
      // The parameters must stay entirely empty, not merely hold an empty list.
      EXPECT_EQ(openParams_->Count(), 0);
    }
  }
}

TEST_F(TruncTableApplyBeforeDbTest, TheSettingChoosesTheStateOfTheRegister) {
  // The demo applies every amendment ("0"): state 2.
  EXPECT_EQ(StatesSeen(8664111), std::vector<std::string>{"2"});
  // Turns the setting from "0" to "1", which moves the expected state from "2" to "1". Deleting
  // the record later gives "1" as well, so a missing setting acts like "1" and not like "0".
  Exec("update LayerData set StrField01 = '1' where ID = 8664961");
  Restart();
  EXPECT_EQ(StatesSeen(8664111), std::vector<std::string>{"1"});
  // A missing setting counts as true.
  Exec("delete from LayerData where ID = 8664961");
  Restart();
  EXPECT_EQ(StatesSeen(8664111), std::vector<std::string>{"1"});
}

TEST_F(TruncTableApplyBeforeDbTest, ASingleAmendmentLeavesTheParametersAndConnectsNothing) {
  // Gives 8664111 a value of its own in this column, so 8664112 is no longer found beside it and
  // the list of others would be empty.
  Exec("update LayerData set IntField01 = 8704999 where ID = 8664111 and LayerRef = 8664100");
  Restart();
  ApplyBefore(8664111);
  EXPECT_EQ(openParams_->Count(), 0);
  Ptr<IControllerDelegate> d = table_->GetDelegate(kAfterOpenEvent);
  // Either no delegate or one without listeners counts as nothing connected.
  EXPECT_TRUE(!d || d->ListenerCount() == 0);
}

TEST_F(TruncTableApplyBeforeDbTest, TheTableOpenedThroughTheAspectShowsTheOtherAmendmentsApplied) {
  // The scripts call controllers through the platform's script module and
  // meet layers through the project's LayersMan, as in the workplace.
  RegisterTypeLibrary(&vz::TypeLibrary());
  // The classes have to be registered before CreateObject below can find "Vozadi.LayersMan" by
  // name.
  vz::RegisterLayersManClasses();
  vz::RunComClassRegistrations();
  RegisterCoreBaseModule();
  Ptr<IProjectItem> layersMan = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
  ASSERT_TRUE(layersMan);
  // The item gets its project before it is initialized, and it is published as a service after
  // that.
  layersMan->Set_Project(project_);
  layersMan->ExecAction(paInit, AutoVariant());
  project_->SetService("ILayersMan", Ptr<IInterface>(layersMan));
  // Undoes the setup on scope exit, also after a failed ASSERT, which returns from the test early:
  // the item is shut down first, then its service entry is cleared. It holds its own pointers, so
  // both objects still exist at that time.
  struct TLayersManGone {
    Ptr<IProject> project;
    Ptr<IProjectItem> item;
    ~TLayersManGone() {
      item->ExecAction(paDone, AutoVariant());
      project->SetService("ILayersMan", nullptr);
    }
  } gone{project_, layersMan};
  ApplyBefore(8664111);

  // As the screen opens the table: its open parameters, and the open
  // attaches the aspect.
  openParams_->SetValue(kAttachAspectParam, Variant(1));
  // A new layer replaces the one ApplyBefore gave to the controller, so what is applied to it can
  // come just from its open parameters and the open itself.
  table_ = Layer(kRulesTable);
  table_->Open(openParams_, false);
  // The value was passed in as 1; finding 2 in the context shows that the open acted on the
  // parameter.
  EXPECT_EQ(table_->GetContextParams()->Value(kAttachAspectParam).AsInt(), 2);
  const std::vector<std::string> shown = Rows(*table_);
  // The same amendments laid on by the register's controller directly.
  Ptr<ILayer> direct = Open(kRulesTable);
  // The unamended rows are kept for the last check. Without it, the comparison of the two tables
  // would also hold if neither had been changed.
  const std::vector<std::string> plain = Rows(*direct);
  Run("РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки", {{"Слой", ItfOfTruncRules(direct)},
                                                          {"Документ.ИД", Variant(8664001)},
                                                          {"Поправки.Список", Variant(std::string("8664112"))}});
  EXPECT_EQ(shown, Rows(*direct));
  EXPECT_NE(shown, plain);
}

}  // namespace
}  // namespace vt
