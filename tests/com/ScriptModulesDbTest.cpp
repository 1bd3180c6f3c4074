// The script modules "Versions" and "LayersDataFlow" by their registered
// names on the demo database and its second file, as the host runs them:
// the versions helper and its entities, transactions, statements, tables
// and record locks on the project's connection and on the pool's.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DravoTestSupport.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/ImportModule.h"
#include "lib/com/LayersDataFlowModule.h"
#include "lib/com/OpsModule.h"
#include "lib/com/VersionsModule.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/ImportItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/ModificationEntityAdapters.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/script/ScriptEngine.h"
#include "platform/servers/AppServer.h"
#include "platform/servers/DemoSecondDatabase.h"
#include "platform/servers/OleQueryManager.h"
#include "platform/servers/Servers.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using dravotest::TContext;
using layertest::DropManager;

// Only the beginning of a conflict message; further text follows it, so the tests match it as a
// prefix.
constexpr const char* kLocked = "Одна или несколько записей уже заблокированы для изменения другим пользователем\r\n";

// The statement runs on a connection of its own, apart from the project's and the pool's. It is
// closed before returning, so that nothing of it stays open on the file while a test works there.
void exec(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(false, sql);
  qm->Finalize();
  db->Close();
}
// Asks the file through a fresh connection, and so shows what the connection under test really
// left behind. The query has to return a row, since the first column of the first row is read
// without a check.
std::int64_t count(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(true, sql);
  const std::int64_t n = qm->GetSource()->Value(0, 0).AsInt64();
  qm->Finalize();
  db->Close();
  return n;
}
// Turns the outcome of a call into text that can be compared. "(no error)" stands for success, so
// the same helper serves tests that expect a failure and tests that expect none.
std::string errorOfScriptModulesDbTest(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}
Variant text(const std::string& s) { return Variant(s); }

class ScriptModulesDbTest : public ::testing::Test {
 protected:
  // The rows go in before any project is opened, so the layers find them on their first read. Both
  // files serve the whole suite, and whatever a test commits is there for the next one.
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("scriptmodules");
    second_ = SecondDemoDatabasePath(path_);
    // Assembly type 3 with assemblies 3001 (holding Тест.Семь 7, not to be
    // copied) and its child 3002 (holding Тест.Семь 7); versions 1 and 2
    // (current) of Тест.В3, two current ones of Тест.ДваТекущих.
    for (const char* sql : {
             "insert into LayerData (ID, LayerRef, IntField20, StrField20) values (8179001, 99000110, 3, 'Тестовая')",
             "insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values "
             "(8179011, 99000111, 3001, 3, 1, 'Первая')",
             "insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values "
             "(8179012, 99000111, 3002, 3, 2, 'Дочерняя')",
             "insert into LayerData (ID, LayerRef, IntField20, IntField21) values (8179013, 99000114, 3001, 3002)",
             "insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21, IntField22) values "
             "(8179021, 99000113, 3001, 'Тест.Семь', 7, 1)",
             "insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values "
             "(8179022, 99000113, 3002, 'Тест.Семь', 7)",
             "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values "
             "(8179031, 99000112, 'Тест.Семь', 7, 'В7', 0)",
             "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values "
             "(8179032, 99000112, 'Тест.В3', 1, 'В1', 0)",
             "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values "
             "(8179033, 99000112, 'Тест.В3', 2, 'В2', 1)",
             "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values "
             "(8179034, 99000112, 'Тест.ДваТекущих', 1, 'Д1', 1)",
             "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values "
             "(8179035, 99000112, 'Тест.ДваТекущих', 2, 'Д2', 1)",
         })
      exec(path_, sql);
    // A view of the second file: no table to lock.
    exec(second_, "create view VLayerData as select ID from LayerData");
  }
  static void TearDownTestSuite() {
    std::remove(path_.c_str());
    std::remove(second_.c_str());
  }

  void SetUp() override {
    RegisterVersionsModule();
    RegisterLayersDataFlowModule();
    // The manager is dropped before the new project is opened, so that none is carried over from
    // an earlier test.
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    RegisterOutsideServers(VANTOR_DEMO_CONFIG);
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    versions_ = Query<IDravoModule>(ClassRegistry().CreateObject("Vozadi.Versions"));
    flow_ = Query<IDravoModule>(ClassRegistry().CreateObject("Vozadi.LayersDataFlow"));
    // A failed check here skips the test's body, but TearDown still runs. That is why TearDown
    // must cope with members that were not all filled.
    ASSERT_TRUE(versions_ && flow_);
  }
  void TearDown() override {
    // A test that stops early may leave the second connection inside its transaction with rows
    // locked. Ending it with false rolls it back, so the next test does not meet those locks on
    // the shared file.
    if (other_) other_->AS_EndTransaction(false);
    other_ = nullptr;
    // The modules go before the manager, and the manager before its project, so that nothing is
    // released after the object it was working on.
    versions_ = flow_ = nullptr;
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = saved_;
  }

  // Type 0 with no self reaches the module's own functions; the members of an object need its type
  // and the object as self. The optional served receives whether the module answered that id,
  // which a plain result would not show.
  Variant call(IDravoModule& m, int type, int id, std::vector<Variant> params, Ptr<IInterface> self = nullptr,
               bool* served = nullptr) {
    return dravotest::Call(m, type, id, std::move(params), std::move(self), served);
  }
  // The value is separate from params, which carry the property's own arguments, such as the
  // connection alias of the error flag.
  bool assign(IDravoModule& m, int type, int id, const Variant& value, Ptr<IInterface> self,
              std::vector<Variant> params = {}) {
    return dravotest::Assign(m, type, id, value, std::move(self), std::move(params));
  }
  // "Ветрица" and its members.
  Ptr<IInterface> vetritsa() { return call(*flow_, 0, 1, {}).AsInterface(); }
  // The ids used below are: 1 opens a bracket, 2 closes it and tells whether it was kept, 3 runs a
  // statement, 4 makes a table, 5 is the error flag, 6 condemns the bracket to rollback, 7 locks
  // rows. An optional last argument names the connection; without it the project's is used.
  Variant flow(int id, std::vector<Variant> params) { return call(*flow_, kVetritsaType, id, std::move(params), vetritsa()); }

  // A second connection to the second file: a database server of its own.
  Ptr<IAppServer> otherConnection() {
    Ptr<IInterface> object = ClassRegistry().CreateObject(kDefaultDbServerProgId);
    Ptr<IDispatch> d = Query<IDispatch>(object);
    // The login parameters have to be in place before Active is set, because setting it is what
    // opens the connection.
    DispPut(d.get(), "LoginParams", AutoVariant("SERVER NAME=" + second_ + "\r\nUSER NAME=SYSDBA"));
    DispPut(d.get(), "Active", AutoVariant(true));
    // Kept in the fixture and not just returned, so that TearDown can end its transaction when a
    // test breaks off.
    other_ = Query<IAppServer>(object);
    return other_;
  }
  // Builds the ids in ascending order, as in "10,11,12". The lock member takes its list in this
  // form, and the lock test cuts the first and the last id out of it.
  std::string secondIds() {
    auto db = Make<TDatabase>(dbtest::SettingsFor(second_));
    db->Open();
    auto qm = Make<TQueryManager>(db);
    qm->ProcessQuery(true, "select ID from LayerData where LayerRef = 8170100 order by ID");
    std::string ids;
    TStaticSet& rows = *qm->GetSource();
    for (rows.First(); !rows.Eof(); rows.Next()) ids += (ids.empty() ? "" : ",") + rows.Fields(0)->AsString();
    qm->Finalize();
    db->Close();
    return ids;
  }

  static std::string path_, second_;
  // Initialised when the fixture is constructed, and therefore before SetUp installs its own
  // hooks.
  TLayersManagerHooks saved_ = LayersManagerHooks();
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  Ptr<IDravoModule> versions_, flow_;
  Ptr<IAppServer> other_;
};

std::string ScriptModulesDbTest::path_, ScriptModulesDbTest::second_;

// ---------------------------------------------------------------------------
// Versions

TEST_F(ScriptModulesDbTest, VersionsHelpersLookUpsAndErrors) {
  Ptr<IInterface> a = call(*versions_, 0, 1, {}).AsInterface();
  Ptr<IInterface> b = call(*versions_, 0, 1, {}).AsInterface();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);  // a new helper each time, answering alike
  EXPECT_EQ(call(*versions_, vtVersionsHelper, 3, {text("Тест.В3")}, a).AsInt(), 2);
  EXPECT_EQ(call(*versions_, vtVersionsHelper, 3, {text("Тест.В3")}, b).AsInt(), 2);
  // The helper's errors pass unchanged.
  const std::string direct = errorOfScriptModulesDbTest([] { Make<TVersionsHelper>()->GetCurrentVersion("Тест.ДваТекущих"); });
  // Without this check the comparison below would also hold if both calls succeeded, each giving
  // "(no error)". The error arises because the alias has two rows marked as current.
  EXPECT_NE(direct, "(no error)");
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { call(*versions_, vtVersionsHelper, 3, {text("Тест.ДваТекущих")}, a); }), direct);
  // An argument count outside the declared range answers False.
  struct Count {
    int type, id;
    std::vector<Variant> params;
  };
  const std::vector<Count> outside = {
      {vtVersionsHelper, 8, {}},
      {vtVersionsHelper, 7, {text("Тест.Семь"), Variant(7), text("x"), text("y")}},
      {vtVersionsHelper, 11, {Variant(1), text(""), Variant(0), Variant(1), Variant(1)}},
      {vtVersionsHelper, 10, {Variant(1)}},
      {vtVersionsHelper, 3, {}},
  };
  // GetResult is called directly here, with a context built by hand, because the refusal has two
  // sides: the answer is False and no result is set in the context.
  for (const Count& c : outside) {
    SCOPED_TRACE(c.id);
    bool served = true;
    TContext ctx;
    ctx.self = a;
    ctx.params = c.params;
    // The argument count is passed apart from the parameters, and it is this count that the module
    // holds against the declared range.
    served = versions_->GetResult(ctx, c.id, c.type, static_cast<int>(c.params.size()));
    EXPECT_FALSE(served);
    EXPECT_FALSE(ctx.set);
  }
  // The version's properties; a non-version object answers False there.
  Ptr<IInterface> v2 = call(*versions_, vtVersionsHelper, 4, {text("Тест.В3"), Variant(2)}, a).AsInterface();
  ASSERT_TRUE(v2);
  // Name and current mark are those of the row inserted as number 2 of Тест.В3: "В2" and 1.
  EXPECT_EQ(call(*versions_, vtVersion, 3, {}, v2).AsString(), "В2");
  EXPECT_EQ(call(*versions_, vtVersion, 4, {}, v2).AsInt(), 1);
  EXPECT_TRUE(assign(*versions_, vtVersion, 3, text("Вторая"), v2));
  // The new name is read through another interface of the same object, which shows that the
  // assignment reached the version itself and not a copy made for the script.
  EXPECT_EQ(Query<IVersionDef>(v2)->Get_Name(), "Вторая");
  bool served = true;
  call(*versions_, vtVersion, 1, {}, a, &served);
  EXPECT_FALSE(served);
  // One argument of НайтиСборкиПоПодчиненной: every type, recursively.
  Ptr<IList> parents = Query<IList>(call(*versions_, vtVersionsHelper, 11, {Variant(3002)}, a).AsInterface());
  ASSERT_TRUE(parents);
  // One row links 3001 as the parent of 3002, and 3001 has no parent itself, so the recursive
  // search ends with a single assembly.
  ASSERT_EQ(parents->Count(), 1);
  EXPECT_EQ(call(*versions_, vtAssembly, 1, {}, parents->Get(0).AsInterface()).AsInt(), 3001);
  // The locker is the process's named object.
  EXPECT_EQ(call(*versions_, 0, 2, {}).AsInterface(), ObjectFactory().GetObject(kVersionLockerName));
}

TEST_F(ScriptModulesDbTest, CopyOptionsAndTheNotCopiedFlag) {
  Ptr<IInterface> helper = call(*versions_, 0, 1, {}).AsInterface();
  // Reads a property that takes no arguments; the type has to be that of the object passed as
  // self.
  auto member = [&](int type, int id, const Ptr<IInterface>& self) { return call(*versions_, type, id, {}, self); };
  // What the copy holds: the number of its version of Тест.Семь and the
  // code of its child.
  auto copy = [&](int options) {
    // Each call makes one more copy of 3001 and gives back the new assembly, from which the lists
    // below are read.
    Ptr<IInterface> made = call(*versions_, vtVersionsHelper, 8, {Variant(3001), text("Копия"), Variant(options)}, helper)
                               .AsInterface();
    EXPECT_TRUE(made);
    Ptr<IList> own = Query<IList>(member(vtAssembly, 6, made).AsInterface());
    Ptr<IList> children = Query<IList>(member(vtAssembly, 7, made).AsInterface());
    EXPECT_EQ(own->Count(), 1);
    EXPECT_EQ(children->Count(), 1);
    Ptr<IInterface> entry = own->Get(0).AsInterface();
    // An entry of an assembly only refers to its version, so two steps are needed: first the
    // version object, then its number. The child's code in the next line is reached in the same
    // way.
    const int version = member(vtVersion, 2, member(vtVersionInAssembly, 2, entry).AsInterface()).AsInt();
    const int child = member(vtAssembly, 1, member(vtChildAssembly, 2, children->Get(0).AsInterface()).AsInterface()).AsInt();
    EXPECT_EQ(member(vtVersionInAssembly, 3, entry).AsInt(), 1);  // the flag goes with the copy
    EXPECT_EQ(member(vtAssembly, 4, made).AsString(), "Копия");
    return std::pair{version, child};
  };
  // The three copies are compared with the source's values, 7 and 3002. A changed number means
  // that the part was duplicated, an equal one that the copy refers to the original.
  const auto both = copy(3), versionsOnly = copy(2), neither = copy(4);
  EXPECT_NE(both.first, 7);
  EXPECT_NE(both.second, 3002);
  EXPECT_NE(versionsOnly.first, 7);
  EXPECT_EQ(versionsOnly.second, 3002);
  EXPECT_EQ(neither.first, 7);
  EXPECT_EQ(neither.second, 3002);
  EXPECT_EQ(IntToCopyAssemblyOptions(3), kCopyAssemblyChildren | kCopyAssemblyVersions);
  // 6 is 4 + 2. The 4 adds no option, which fits the copy made with 4 alone, where neither part
  // was duplicated; only the 2 for versions is left.
  EXPECT_EQ(IntToCopyAssemblyOptions(6), kCopyAssemblyVersions);

  // "Некопируемая" reads 0 or 1; its assignment answers False.
  Ptr<IInterface> child = call(*versions_, vtVersionsHelper, 6, {Variant(3002)}, helper).AsInterface();
  Ptr<IList> entries = Query<IList>(member(vtAssembly, 6, child).AsInterface());
  ASSERT_EQ(entries->Count(), 1);
  // The row behind this entry was inserted without a value for the flag, so an unset field reads
  // as 0 and not as Null.
  EXPECT_EQ(member(vtVersionInAssembly, 3, entries->Get(0).AsInterface()).AsInt(), 0);
  EXPECT_FALSE(assign(*versions_, vtVersionInAssembly, 3, Variant(1), entries->Get(0).AsInterface()));
  // Read-only properties and the helper answer False to assignments.
  EXPECT_FALSE(assign(*versions_, vtAssembly, 1, Variant(5), child));
  EXPECT_FALSE(assign(*versions_, vtVersionsHelper, 1, Variant(5), helper));
  // An entity value that is no assembly is refused.
  EXPECT_NE(errorOfScriptModulesDbTest([&] { assign(*versions_, vtChildAssembly, 1, Variant(helper), entries->Get(0).AsInterface()); }),
            "(no error)");
}

// ---------------------------------------------------------------------------
// LayersDataFlow

TEST_F(ScriptModulesDbTest, VetritsaIsTheLayersManagerAndConnectionsAreChosenByAlias) {
  EXPECT_EQ(vetritsa().get(), static_cast<IInterface*>(manager_.get()));
  // An empty alias and none: the project's connection.
  EXPECT_TRUE(flow(1, {text("")}).AsBool());
  // The level is read from the manager's own query manager. This proves that the empty alias
  // opened the bracket on the project's connection and not on one of the pool.
  EXPECT_EQ(manager_->GetQueryManager()->UpdatesLevel(), 1);
  EXPECT_TRUE(flow(3, {text("insert into LayerData (ID, LayerRef) values (8179901, 8170100)")}).AsBool());
  // This call succeeds but does not close anything. The bracket stays open until member 2, whose
  // False then reports the rollback.
  EXPECT_TRUE(flow(6, {}).AsBool());
  EXPECT_FALSE(flow(2, {}).AsBool());  // the bracket was rolled back
  EXPECT_EQ(count(path_, "select count(*) from LayerData where ID = 8179901"), 0);
  // A database the pool does not know: the pool's own error.
  EXPECT_NE(errorOfScriptModulesDbTest([&] { flow(1, {text("НетТакой")}); }).find("Невозможно создать адаптер"), std::string::npos);
  // A web connection has no query manager.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(1, {text("ДемоВеб")}); }), "Отсутствует объект менеджера запросов");
  // A plain connection cannot lock: the project's and the workplace's.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), text("1")}); }), "Тип подключения не поддерживает данный метод (1)");
  // The alias is the third argument here, after the table and the ids, and the answer is the same
  // as for the project's own connection.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), text("1"), text("ДемоСкрипт")}); }),
            "Тип подключения не поддерживает данный метод (1)");
  // An empty table bound to the chosen connection.
  Ptr<IInterface> table = flow(4, {text("ДемоВторая")}).AsInterface();
  ASSERT_TRUE(Query<IDispatch>(table));
  // This is a plain pointer into the adapter, so it can be used only while table holds the object.
  TStaticSet* data = DataSetOfAdapter(table.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->FieldCount(), 0);
  // Pointers to different interfaces of one object need not be equal. Both sides are therefore
  // brought to the same IInterface base before they are compared.
  EXPECT_EQ(data->QueryManager().get(),
            static_cast<IInterface*>(
                dynamic_cast<TImplQueryManager*>(manager_->GetDataAccess("ДемоВторая")->GetQueryManager().get())));
}

TEST_F(ScriptModulesDbTest, StatementsAndTheErrorFlagOfAnAliasedConnection) {
  const std::string second = "ДемоВторая";
  // One statement serves every round below. It works only while the row is absent, so each round
  // has to end in a rollback or in the delete further down.
  const std::string insert = "insert into LayerData (ID, LayerRef) values (8179902, 8170100)";
  // Begin, a statement and rollback leave the table as it was.
  EXPECT_TRUE(flow(1, {text(second)}).AsBool());
  EXPECT_TRUE(flow(3, {text(insert), text(second)}).AsBool());
  EXPECT_TRUE(flow(6, {text(second)}).AsBool());
  EXPECT_FALSE(flow(2, {text(second)}).AsBool());
  EXPECT_EQ(count(second_, "select count(*) from LayerData where ID = 8179902"), 0);
  // The flag assigned with an alias is that connection's: its bracket then
  // rolls back, the project's flag stays clear.
  EXPECT_TRUE(flow(1, {text(second)}).AsBool());
  EXPECT_TRUE(flow(3, {text(insert), text(second)}).AsBool());
  // A statement that succeeded leaves the flag at 0, so the 1 read later can only come from the
  // assignment.
  EXPECT_EQ(flow(5, {text(second)}).AsInt(), 0);
  EXPECT_TRUE(assign(*flow_, kVetritsaType, 5, Variant(1), vetritsa(), {text(second)}));
  EXPECT_EQ(flow(5, {text(second)}).AsInt(), 1);
  // Connections keep separate flags: 1 on the aliased one, still 0 on the project's.
  EXPECT_EQ(flow(5, {}).AsInt(), 0);
  EXPECT_FALSE(flow(2, {text(second)}).AsBool());
  EXPECT_EQ(count(second_, "select count(*) from LayerData where ID = 8179902"), 0);
  // Without an alias the project's flag.
  EXPECT_TRUE(flow(1, {}).AsBool());
  EXPECT_TRUE(assign(*flow_, kVetritsaType, 5, Variant(1), vetritsa()));
  // Set without an alias and read with an empty one: both ways lead to the project's flag.
  EXPECT_EQ(flow(5, {text("")}).AsInt(), 1);
  EXPECT_FALSE(flow(2, {}).AsBool());
  // A committed statement stays.
  EXPECT_TRUE(flow(1, {text(second)}).AsBool());
  EXPECT_TRUE(flow(3, {text(insert), text(second)}).AsBool());
  EXPECT_TRUE(flow(2, {text(second)}).AsBool());
  EXPECT_EQ(count(second_, "select count(*) from LayerData where ID = 8179902"), 1);
  // The row really was committed to a file that later tests share. Left there, it would join the
  // rows that secondIds lists, and the lock test counts on exactly three of them.
  exec(second_, "delete from LayerData where ID = 8179902");
  // Other ids and types answer False.
  bool served = true;
  // The ids used in these tests end at 7, so 8 shows that an unknown id is left unanswered and
  // raises no error.
  call(*flow_, kVetritsaType, 8, {}, vetritsa(), &served);
  EXPECT_FALSE(served);
  EXPECT_FALSE(assign(*flow_, kVetritsaType, 1, Variant(1), vetritsa()));
}

TEST_F(ScriptModulesDbTest, RecordLocksBetweenTwoConnections) {
  const std::string second = "ДемоВторая";
  const std::string ids = secondIds();
  // Two commas mean three rows. The test needs a first and a last row that differ, so that one can
  // be held elsewhere while the other is free.
  ASSERT_EQ(std::count(ids.begin(), ids.end(), ','), 2) << ids;
  const std::string first = ids.substr(0, ids.find(','));
  const std::string last = ids.substr(ids.rfind(',') + 1);
  // Outside a bracket there is no transaction to lock in.
  EXPECT_NE(errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), text(first), text(second)}); }).find("открытой транзакции"),
            std::string::npos);
  // Another connection holds the first row.
  Ptr<IAppServer> other = otherConnection();
  // The other connection opens its transaction explicitly, and its lock lasts until
  // AS_EndTransaction further down.
  other->AS_StartTransaction();
  Query<IRecordLocker>(other)->LockRecords("LayerData", first, "ID", "UpdateDate");

  EXPECT_TRUE(flow(1, {text(second)}).AsBool());
  // The list holds all the rows and only the first is taken, yet the whole call is refused.
  const std::string conflict = errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), Variant(ids), text(second)}); });
  // rfind with position 0 finds the text only at the very beginning, so this is a prefix check.
  // The cause, which mentions the lock, comes after it.
  EXPECT_EQ(conflict.rfind(kLocked, 0), 0u) << conflict;
  EXPECT_NE(conflict.find("lock"), std::string::npos) << conflict;
  // Rows nobody else holds lock, again and again within the transaction.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), Variant(last), text(second)}); }), "(no error)");
  // The table's name is accepted in lower case, and blanks around the ids as well as a repeated id
  // do no harm. The row is already locked by this transaction, which is no conflict either.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(7, {text("layerdata"), Variant(" " + last + " , " + last), text(second)}); }),
            "(no error)");
  // Now the other connection meets this one's lock.
  const std::string back = errorOfScriptModulesDbTest([&] { Query<IRecordLocker>(other)->LockRecords("LayerData", last, "ID", "UpdateDate"); });
  // The conflict works in the other direction too: the last row now belongs to this bracket, and
  // the other connection is told so at once.
  EXPECT_NE(back.find("lock"), std::string::npos) << back;
  // Once the other lets go, the first row locks here too.
  other->AS_EndTransaction(false);
  // The same list that was refused above now passes in the same bracket, so a conflict does not
  // spoil the transaction it happened in.
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { flow(7, {text("LayerData"), Variant(ids), text(second)}); }), "(no error)");
  // Locking needs no lasting change, so the bracket is rolled back, which also frees the rows.
  EXPECT_TRUE(flow(6, {text(second)}).AsBool());
  EXPECT_FALSE(flow(2, {text(second)}).AsBool());
  // The rows are as they were.
  EXPECT_EQ(secondIds(), ids);
}

TEST_F(ScriptModulesDbTest, LockArgumentsAreRefusedBeforeAnyStatement) {
  const std::string second = "ДемоВторая";
  // A bracket is opened first, so that the refusals below cannot come from a missing transaction.
  EXPECT_TRUE(flow(1, {text(second)}).AsBool());
  struct Case {
    const char* table;
    const char* ids;
    const char* message;
  };
  // There are three kinds of refusal: a name that is not a plain identifier, where quotes, an
  // empty string and Cyrillic letters count as such; a plain name that is no user table, such as a
  // system table or a view; and ids that are not whole numbers. The id of twenty nines has the
  // right form but does not fit into 64 bits.
  const std::vector<Case> cases = {
      {"LayerData; drop table LayerData", "1", "не простой идентификатор"},
      {"LayerData where 1=1 --", "1", "не простой идентификатор"},
      {"\"LayerData\"", "1", "не простой идентификатор"},
      {"", "1", "не простой идентификатор"},
      {"ТаблицаНет", "1", "не простой идентификатор"},
      {"NoSuchTable", "1", "нет таблицы NoSuchTable"},
      {"rdb$relations", "1", "нет таблицы rdb$relations"},
      {"VLayerData", "1", "нет таблицы VLayerData"},
      {"LayerData", "", "списком целых чисел"},
      {"LayerData", "1;2", "списком целых чисел"},
      {"LayerData", "1) or (1=1", "списком целых чисел"},
      {"LayerData", "1,,2", "списком целых чисел"},
      {"LayerData", "1.5", "списком целых чисел"},
      {"LayerData", "99999999999999999999", "списком целых чисел"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + std::string(" / ") + c.ids);
    const std::string error = errorOfScriptModulesDbTest([&] { flow(7, {text(c.table), text(c.ids), text(second)}); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A refused argument must not look like a conflict, because a caller could take the latter as
    // a reason to try again later.
    EXPECT_EQ(error.find("уже заблокированы"), std::string::npos) << error;
  }
  // The bracket was not spoiled by the refusals.
  EXPECT_EQ(flow(5, {text(second)}).AsInt(), 0);
  EXPECT_TRUE(flow(6, {text(second)}).AsBool());
  flow(2, {text(second)});
  // Firebird keeps unquoted names in capitals in its system tables, hence 'LAYERDATA'. One row
  // found means that the table is still there.
  EXPECT_EQ(count(second_, "select count(*) from rdb$relations where rdb$relation_name = 'LAYERDATA'"), 1);
}

// The host's query manager answers the same lock on the project's own
// connection.
TEST_F(ScriptModulesDbTest, TheHostQueryManagerLocksInItsConnectionsTransaction) {
  Ptr<IQueryManager> host = HostQueryManagerOf(project_.get());
  ASSERT_TRUE(host);
  // Through "Ветрица" the project's connection refuses to lock. Here the host's query manager is
  // asked for the locker interface itself, and it has one.
  Ptr<IRecordLocker> locker = Query<IRecordLocker>(host);
  ASSERT_TRUE(locker);
  // The wrapper is used to open and close the bracket, while the lock is taken through the host's
  // object. Both work on one connection, so the lock falls into the wrapper's transaction.
  auto ole = Make<TOleQueryManager>(host);
  ASSERT_TRUE(ole->BeginUpdates());
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { locker->LockRecords("LayerData", "8179011,8179012", "ID", "UpdateDate"); }), "(no error)");
  // A connection of its own to the file meets the lock.
  auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->BeginUpdates();
  // 8179012 is in the list locked above and conflicts, while 8179013 is not and can be locked
  // next. The lock therefore covers single rows and not the whole table.
  const std::string conflict = errorOfScriptModulesDbTest([&] { qm->LockRows("LayerData", "ID", {8179012}); });
  EXPECT_NE(conflict.find("lock"), std::string::npos) << conflict;
  EXPECT_EQ(errorOfScriptModulesDbTest([&] { qm->LockRows("LayerData", "ID", {8179013}); }), "(no error)");
  // Setting the error flag makes EndUpdates roll back, so neither connection leaves a trace in the
  // shared file.
  qm->SetUpdateError(true);
  qm->EndUpdates();
  qm->Finalize();
  db->Close();
  ole->SetUpdateError(true);
  ole->EndUpdates();
  ole->Finalize();
}

// The operation metadata through "Ops" over the customized entity manager.
TEST_F(ScriptModulesDbTest, OpsListsFindsReadsAndAssignsOperationRecords) {
  RegisterOpsModule();
  Ptr<IDravoModule> ops = Query<IDravoModule>(ClassRegistry().CreateObject("Vozadi.Ops"));
  ASSERT_TRUE(ops);
  // A value that holds no interface becomes null, so a wrong answer ends in the checks that follow
  // and not in a failed conversion.
  auto obj = [](const Variant& v) { return v.IsInterface() ? v.AsInterface() : nullptr; };
  // Two helpers, one manager.
  const Ptr<IInterface> h1 = obj(call(*ops, 0, 1, {})), h2 = obj(call(*ops, 0, 1, {}));
  ASSERT_TRUE(h1 && h2);
  EXPECT_NE(h1.get(), h2.get());
  // The helpers are separate objects over one shared manager. The next check shows which: the one
  // registered under the customized name, not the plain one.
  EXPECT_EQ(Query<IOpsHelper>(h1)->EntityManager().get(), Query<IOpsHelper>(h2)->EntityManager().get());
  EXPECT_EQ(Query<IOpsHelper>(h1)->EntityManager().get(),
            ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerCustomizedName).get());

  // A plain pointer to another interface of the module, valid as long as ops holds the object.
  auto* typer = dynamic_cast<IDravoObjectTypes*>(ops.get());
  const Ptr<IInterface> types = obj(call(*ops, opHelper, 1, {}, h1));
  const Ptr<IInterface> binds = obj(call(*ops, opHelper, 2, {}, h1));
  const Ptr<IInterface> params = obj(call(*ops, opHelper, 3, {}, h1));
  ASSERT_TRUE(types && binds && params);
  // The three lists carry different kinds of records but have one script type, so the members of
  // the list type are called on each of them alike.
  for (const auto& l : {types, binds, params}) EXPECT_EQ(typer->DravoTypeOf(l.get()), opEntityList);
  ASSERT_GT(Query<IList>(types)->Count(), 0);

  // A type found by its code, read property by property.
  const Ptr<IInterface> first = Query<IList>(types)->Get(0).AsInterface();
  EXPECT_EQ(typer->DravoTypeOf(first.get()), opOperationType);
  // The code is taken from the first record and not written as a number, so the search below does
  // not depend on what the demo data contains.
  const int code = call(*ops, opOperationType, 1, {}, first).AsInt();
  const Variant found = call(*ops, opEntityList, 2, {Variant(std::string("Код")), Variant(code)}, types);
  ASSERT_TRUE(found.IsInterface());
  EXPECT_EQ(call(*ops, opOperationType, 2, {}, found.AsInterface()).AsString(),
            call(*ops, opOperationType, 2, {}, first).AsString());
  // No match: Unassigned, not Null.
  const Variant none = call(*ops, opEntityList, 2, {Variant(std::string("Код")), Variant(-5)}, types);
  EXPECT_TRUE(none.IsEmpty()) << none.AsString();
  const Ptr<IList> filtered =
      Query<IList>(obj(call(*ops, opEntityList, 1, {Variant("Код=" + std::to_string(code))}, types)));
  ASSERT_TRUE(filtered);
  // Exactly one record is left, so the filter compares for equality and the code occurs only once.
  EXPECT_EQ(filtered->Count(), 1);
  // Ids of "Список" and "Коллекция" are left to CoreBase.
  bool served = true;
  call(*ops, opEntityList, 11, {}, types, &served);
  EXPECT_FALSE(served);

  // A binding: its parameters; "Код", declared read-only, is still written.
  const Ptr<IInterface> bind = Query<IList>(binds)->Get(0).AsInterface();
  EXPECT_EQ(typer->DravoTypeOf(bind.get()), opBindToLayer);
  const Ptr<IList> bindParams = Query<IList>(obj(call(*ops, opBindToLayer, 5, {}, bind)));
  ASSERT_TRUE(bindParams);
  // Each parameter refers to its binding by the binding's code, so the two numbers have to agree
  // throughout the list.
  for (int i = 0; i < bindParams->Count(); ++i)
    EXPECT_EQ(call(*ops, opBindParams, 3, {}, bindParams->Get(i).AsInterface()).AsInt(),
              call(*ops, opBindToLayer, 1, {}, bind).AsInt());
  // The overwrite has to come after the loop, which needs the code that the parameters refer to.
  EXPECT_TRUE(assign(*ops, opBindToLayer, 1, Variant(987), bind));
  EXPECT_EQ(call(*ops, opBindToLayer, 1, {}, bind).AsInt(), 987);
  EXPECT_TRUE(assign(*ops, opBindToLayer, 3, Variant(std::string("Демо.Другой")), bind));
  EXPECT_EQ(call(*ops, opBindToLayer, 3, {}, bind).AsString(), "Демо.Другой");
  // The list of parameters is derived from the binding and cannot be replaced, so the assignment
  // is not served.
  EXPECT_FALSE(assign(*ops, opBindToLayer, 5, Variant(), bind));
  const Ptr<IInterface> param = Query<IList>(params)->Get(0).AsInterface();
  EXPECT_TRUE(assign(*ops, opBindParams, 2, Variant(std::string("Сумма")), param));
  EXPECT_EQ(call(*ops, opBindParams, 2, {}, param).AsString(), "Сумма");
  EXPECT_TRUE(assign(*ops, opBindParams, 5, Variant(std::string("Демо.Х")), param));
  EXPECT_EQ(call(*ops, opBindParams, 5, {}, param).AsString(), "Демо.Х");
  // A record of another kind is refused.
  EXPECT_NE(errorOfScriptModulesDbTest([&] { call(*ops, opBindParams, 1, {}, bind); }).find("параметра операции"),
            std::string::npos);

  // The customized manager lays the system-data extensions onto what it opens.
  Ptr<ILayerEntityListEx> props = Query<IOpsHelper>(h1)->EntityManager()->GetEntities("Платформа.Свойства");
  ASSERT_TRUE(props);
  Ptr<IEntity> added;
  EXPECT_TRUE(props->FindEntity("Ключ", {Variant(std::string("Демо.Расширение"))}, added));
  ASSERT_TRUE(added);
  // The value itself tells where the record comes from: it was laid on by the extension. The plain
  // manager below, asked for the same key, does not find it.
  EXPECT_EQ(added->Get_AttributeValue("Значение").AsString(), "Строка добавлена расширением");
  // The plain manager reads the rows as they are stored.
  Ptr<ILayerEntityListEx> plain =
      ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName)->GetEntities("Платформа.Свойства");
  ASSERT_TRUE(plain);
  Ptr<IEntity> stored;
  EXPECT_FALSE(plain->FindEntity("Ключ", {Variant(std::string("Демо.Расширение"))}, stored));
}

// The demo's import scheme through "Import".
TEST_F(ScriptModulesDbTest, ImportSchemesAndParitiesByName) {
  RegisterImportModule();
  Ptr<IDravoModule> imp = Query<IDravoModule>(ClassRegistry().CreateObject("Vozadi.Import"));
  ASSERT_TRUE(imp);
  const Ptr<IInterface> helper = call(*imp, 0, 1, {}).AsInterface();
  // A name that is not found answers Null here, unlike the search in "Ops", which answers
  // Unassigned. A script has to test for the right one of the two.
  EXPECT_TRUE(call(*imp, imHelper, 3, {text("Нет такой схемы")}, helper).IsNull());
  EXPECT_TRUE(call(*imp, imHelper, 5, {text("Нет такого соответствия")}, helper).IsNull());
  const Variant scheme = call(*imp, imHelper, 3, {text("Импорт.Сметы")}, helper);
  ASSERT_TRUE(scheme.IsInterface());
  EXPECT_EQ(call(*imp, imScheme, 2, {}, scheme.AsInterface()).AsString(), "Импорт.Сметы");
  Ptr<IList> schemes = Query<IList>(call(*imp, imHelper, 2, {}, helper).AsInterface());
  ASSERT_TRUE(schemes);
  EXPECT_EQ(schemes->Count(), 1);
  const Variant parity = call(*imp, imHelper, 5, {text("Импорт.Сметы.Заявки")}, helper);
  ASSERT_TRUE(parity.IsInterface());
  // "Имя" is the document parity's; "ИД" is passed on as "Соответствие".
  bool served = false;
  // served starts as false, so the True checked next can only have been set by this call.
  EXPECT_EQ(call(*imp, imDocsParity, 10, {}, parity.AsInterface(), &served).AsString(), "Импорт.Сметы.Заявки");
  EXPECT_TRUE(served);
  EXPECT_EQ(call(*imp, imDocsParity, 20, {}, parity.AsInterface()).AsString(), "Бюджет.Заявки");
  const Variant id = call(*imp, imDocsParity, 1, {}, parity.AsInterface(), &served);
  EXPECT_TRUE(served);
  EXPECT_EQ(id.AsInt(), Query<IParityDef>(parity.AsInterface())->Get_ID());
  // Within the document parity's type an id that is neither its own nor passed on stays
  // unanswered.
  call(*imp, imDocsParity, 5, {}, parity.AsInterface(), &served);
  EXPECT_FALSE(served);
  // The same object is addressed here as the more general parity type, because the list of field
  // mappings belongs to that type.
  Ptr<IList> fields = Query<IList>(call(*imp, imParity, 6, {}, parity.AsInterface()).AsInterface());
  ASSERT_TRUE(fields);
  ASSERT_GT(fields->Count(), 0);
  const Ptr<IInterface> field = fields->Get(0).AsInterface();
  EXPECT_EQ(Query<IDravoObjectTypes>(Ptr<IInterface>(imp))->DravoTypeOf(field.get()), imFieldsMapping);
  // The mapping points back to its parity: its second property holds the id that was read above.
  EXPECT_EQ(call(*imp, imFieldsMapping, 2, {}, field).AsInt(), id.AsInt());
}

// ---------------------------------------------------------------------------
// A described controller of the demo database called from a macro

// "Демо.Удвоить" read from the demo's descriptions is served in the
// caller's engine; its description renamed in the layer's data ends the
// next run in the host's error, its name back serves it again, and so does
// the descriptions' cache refreshed (read again from the database).
TEST_F(ScriptModulesDbTest, ADescribedControllerOfTheDatabaseFollowsItsDescriptionsLayer) {
  RegisterCoreBaseModule();
  // The macro doubles its input: 21 gives 42 and the message "Удвоено: 21". The second macro calls
  // it five times in a loop, which is what the counts below are based on.
  project_->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Демо", "Удвоить",
                                   "Результат = Число * 2;\nСообщение = 'Удвоено: ' + Число;\n");
  project_->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Тест", "Вызовы",
                                   "for (var i = 0; i < 5; ++i) ВызватьКонтроллер('Демо.Удвоить', Параметры);");
  Ptr<IController> caller = CreateDravoController("Тест.Вызовы", {"Результат", "Сообщение"}, false);
  // Each run gets a new set of parameters with cleared results, so a value left from an earlier
  // run cannot pass for a fresh one. The counter only grows, so the calls of one run are found as
  // a difference.
  auto run = [&](std::uint64_t& served) {
    Ptr<IParamValues> bag = NewParams({{"Число", Variant(21)}, {"Результат", Variant(0)}, {"Сообщение", Variant("")}});
    const std::uint64_t before = ScriptCallsServedInEngine();
    caller->Perform(bag.get());
    served = ScriptCallsServedInEngine() - before;
    return bag->AsString("Результат") + "|" + bag->AsString("Сообщение");
  };
  std::uint64_t served = 0;
  EXPECT_EQ(run(served), "42|Удвоено: 21");
  // Of the five calls the first two still go by the host's road, and the remaining three are
  // served in the engine. In the next run nothing has changed, so all five are.
  EXPECT_EQ(served, 3u);
  EXPECT_EQ(run(served), "42|Удвоено: 21");
  EXPECT_EQ(served, 5u);
  Ptr<ILayerEntityListEx> defs = SystemEntityList(kControllerDefsAlias);
  ASSERT_TRUE(defs && defs->GetLayer());
  Ptr<IControllerDef> def;
  // The search fills def, which is checked as well because the steps below write through it.
  ASSERT_TRUE(defs->FindEntityAs<IControllerDef>(kControllerDefNameField, {Variant("Демо.Удвоить")}, def) && def);
  // Renamed in the layer's data: the name is described nowhere.
  const std::uint64_t changes = ControllerDefsChanges();
  def->Set_Name("Демо.Другое");
  // The changed counter is what tells the engine that the descriptions it remembers are out of
  // date. Only the difference matters, not the number itself.
  EXPECT_NE(ControllerDefsChanges(), changes);
  const std::uint64_t before = ScriptCallsServedInEngine();
  EXPECT_THROW(run(served), EBaseException);
  // The exception leaves run before it assigns served, so the counter is read directly here. It
  // shows that not one call was answered from the remembered description.
  EXPECT_EQ(ScriptCallsServedInEngine(), before);
  // Its name back: found twice by the host's road, then served.
  def->Set_Name("Демо.Удвоить");
  EXPECT_EQ(run(served), "42|Удвоено: 21");
  // Back to 3 and not 5: after a change of the descriptions the controller has to be found twice
  // by the host again before the engine serves it.
  EXPECT_EQ(served, 3u);
  // The descriptions' cache refreshed: read again from the database.
  const std::uint64_t beforeRefresh = ControllerDefsChanges();
  // A refresh counts as a change even when the data is the same, so the engine starts over as it
  // does after a rename: 3 calls served in the first run and 5 in the second.
  SystemEntities()->RefreshCache(kControllerDefsAlias);
  EXPECT_NE(ControllerDefsChanges(), beforeRefresh);
  EXPECT_EQ(run(served), "42|Удвоено: 21");
  EXPECT_EQ(served, 3u);
  EXPECT_EQ(run(served), "42|Удвоено: 21");
  EXPECT_EQ(served, 5u);
  // The caller is let go first, before the description and its list, which are released at the end
  // of the scope.
  caller = nullptr;
}

}  // namespace
}  // namespace vt
