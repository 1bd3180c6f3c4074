// The layers manager: start-up (system type, registration table, project
// binding), the use count, the alias index, prototypes and creating layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/DetailControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/UserOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Sets only the name and the type; the other members of the spec keep the values the struct starts
// with.
desctest::TFieldSpec SpecLayersManagerTest(const std::string& name, int type) {
  desctest::TFieldSpec f;
  f.Name = name;
  f.Type = type;
  return f;
}

// Compares exactly, case included, so callers must pass the alias or unit name just as it is
// stored.
bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Replaces the routines of the units with ones that report the unit and then
// run the routine the table had; puts the table's routines back when it goes.
class WatchedRoutinesLayersManagerTest {
 public:
  // The matching rows are copied before any routine is replaced, so saved_ holds what was in force
  // when the guard was made. Rows are gathered in table order whatever the order of units, and a
  // name the table does not have is skipped silently.
  WatchedRoutinesLayersManagerTest(std::vector<std::string> units, std::function<void(const std::string&)> seen) {
    for (const TModuleInitEntry& row : ModuleInitTable())
      if (Contains(units, row.Name)) saved_.push_back(row);
    // The name, the old routine and the callback are captured by value, so a wrapper stored in the
    // table does not depend on the row it was made from.
    for (const TModuleInitEntry& row : saved_)
      SetModuleInitRoutine(row.Name, [name = row.Name, routine = row.Routine, seen] {
        seen(name);
        routine();
      });
  }
  // Goes by the Placeholder flag as it was copied before the replacement: a unit that had no
  // routine of its own is reset by name, while the others get their copied routine back.
  ~WatchedRoutinesLayersManagerTest() {
    for (const TModuleInitEntry& row : saved_) {
      if (row.Placeholder)
        ResetModuleInitRoutine(row.Name);
      else
        SetModuleInitRoutine(row.Name, row.Routine);
    }
  }

 private:
  // Rows as they stood before the replacement. The destructor restores from them, so they must
  // stay unchanged while the guard lives.
  std::vector<TModuleInitEntry> saved_;
};

// The manager, the hooks and the command line belong to the process, not to a test. The fixture
// therefore drops any manager on both sides of a test and restores the hooks, so the tests do not
// depend on their order.
class LayersManagerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // LayersManagerHooks gives access to the shared hooks themselves, so a full copy is kept here
    // for TearDown to assign back.
    saved_ = LayersManagerHooks();
    DropManager(true);
    // A command line that does not name qwarta.exe, so a test that leaves it alone starts with
    // system type 1.
    SetProcessCommandLine("/opt/vantor/vantor info");
  }
  void TearDown() override {
    // The manager goes first, while the hooks it was started with are still in place; only then
    // are the saved ones put back.
    DropManager(true);
    LayersManagerHooks() = saved_;
  }
  TLayersManagerHooks saved_;
};

// The second case shows that the program name is matched whatever its case and after a forward
// slash as well as a backslash. The third has another program name and falls to type 1.
TEST_F(LayersManagerStartTest, SystemTypeFromTheCommandLine) {
  struct Case {
    const char* commandLine;
    int type;
    const char* name;
  } cases[] = {
      {"C:\\Host\\qwarta.exe /project", 2, "Кельв"},
      {"/opt/host/QwArTa.ExE", 2, "Кельв"},
      {"/opt/vantor/vantor info", 1, "Толвар"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // The system type is decided once and outlives the manager, so without this reset the second
    // and third cases would still see the type of the first.
    DropManager(true);
    SetProcessCommandLine(c.commandLine);
    Ptr<TLayersManager> m = GetLayersManager(nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(GetSystemType(), c.type);
    EXPECT_EQ(SystemProperties::Get("ТипСистемы"), c.name);
  }
}

TEST_F(LayersManagerStartTest, EditionSetByTheHostIsKept) {
  SetProcessCommandLine("qwarta.exe");
  // Must come before the first GetLayersManager: start-up reads the command line only while the
  // type is undecided. Here qwarta.exe alone would lead to "Кельв", yet the value set beforehand
  // wins.
  SetSystemType(stServerKelv);
  GetLayersManager(nullptr);
  EXPECT_EQ(GetSystemType(), stServerKelv);
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "СерверКельв");
  EXPECT_TRUE(IsServerKelv());
}

// The server row and the three client rows exclude each other. Type 3 runs uLongTimePOPControllers
// and skips uViewDef, uLayerEnums and uDeveloperInterfaceControllers; types 1, 2 and 4 do the
// reverse. The five units of the inner loop run for all four types.
TEST_F(LayersManagerStartTest, RegistrationTableFollowsTheSystemType) {
  struct Case {
    std::uint8_t type;
    bool serverRow;
    bool clientRows;
  } cases[] = {{1, false, true}, {2, false, true}, {3, true, false}, {4, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    DropManager(true);
    SetSystemType(c.type);
    GetLayersManager(nullptr);
    // Taken after the start, this holds the units that really ran for the type, unlike
    // ModuleInitTable, which holds every row.
    auto run = LastModuleInitRun();
    EXPECT_EQ(Contains(run, "uLongTimePOPControllers"), c.serverRow);
    EXPECT_EQ(Contains(run, "uViewDef"), c.clientRows);
    EXPECT_EQ(Contains(run, "uLayerEnums"), c.clientRows);
    EXPECT_EQ(Contains(run, "uDeveloperInterfaceControllers"), c.clientRows);
    for (const char* always : {"uLayerEntityAdapters", "uLayer", "System.Vozadi", "uBufferControllers",
                               "uNoActionController"})
      EXPECT_TRUE(Contains(run, always)) << always;
    EXPECT_EQ(run.back(), "uNoActionController");
  }
}

// The size and the indices 0, 5 and 8 are literal, so a unit added to the table changes the size
// and, if it is put in front of one of these rows, its index as well.
TEST_F(LayersManagerStartTest, TableOrderAndReplacedRoutines) {
  auto table = ModuleInitTable();
  // An ASSERT, because the fixed indices below would run past the end of a shorter table.
  ASSERT_EQ(table.size(), 78u);  // 77 units and the factory row
  EXPECT_EQ(table[0].Name, "uLayerEntityAdapters");
  EXPECT_EQ(table[5].Name, "System.Vozadi");
  EXPECT_EQ(table[8].Name, "uLayer");
  EXPECT_FALSE(table[8].Placeholder);
  EXPECT_EQ(table.back().Name, "uNoActionController");

  // Each of the three units is watched around whatever routine the program
  // has linked for it (a placeholder, or the subsystem's own, whose
  // registrations the units after it may need); the guard puts them back.
  std::vector<std::string> calls;
  {
    // The inner block ends the guard's life before the checks that follow. The calls vector is
    // declared outside it because the callback appends to it by reference.
    WatchedRoutinesLayersManagerTest watched(
        {"uLayerHelpers", "uViewDef", "uNoActionController"}, [&](const std::string& unit) {
          calls.push_back(unit);
          if (unit == "uLayerHelpers") {
            // The factory row ran before, and the manager is registered.
            EXPECT_TRUE(ObjectFactory().GetFactory("System.Vozadi"));
            EXPECT_TRUE(ObjectFactory().GetObject("TLayersManager"));
          }
        });
    GetLayersManager(nullptr);
  }
  // Comparing the whole vector checks more than the order: three entries also mean that each
  // watched routine ran exactly once.
  EXPECT_EQ(calls, (std::vector<std::string>{"uLayerHelpers", "uViewDef", "uNoActionController"}));
  // Two different refusals with one exception type: the first name has no row at all, while
  // "System.Vozadi" has one, the factory row, whose routine cannot be replaced.
  EXPECT_THROW(SetModuleInitRoutine("uNoSuchUnit", [] {}), EIllegalArgumentException);
  EXPECT_THROW(SetModuleInitRoutine("System.Vozadi", [] {}), EIllegalArgumentException);
}

TEST_F(LayersManagerStartTest, PendingNamesByUnitInTheTablesOrderThenTheCalledUnits) {
  // A unit another routine calls has no row: its names come after the
  // table's units; each unit lists its rows in their order.
  SetPendingNamesTable({{"uCalledUnit", "Проба.Вызываемый", "TCalled"},
                        {"uNoActionController", "Проба.Последний.1", "TLastOne"},
                        {"uLayerHelpers", "Проба.Первый", "TFirst"},
                        {"uNoActionController", "Проба.Последний.2", "TLastTwo"}});
  std::vector<std::string> listed;
  // PendingNames may also hold names from the units linked into the program, so only those with
  // the test's prefix are kept. Calling rfind with position 0 can match only at the start of the
  // string.
  for (const TPendingName& p : PendingNames())
    if (p.Name.rfind("Проба.", 0) == 0) listed.push_back(p.Unit + " " + p.Name + " " + p.ClassName);
  // The pending names outlive the test, so each unit gets an empty list, which removes its rows.
  // This is done before the comparison, which needs only the strings already copied into listed;
  // the last loop checks that nothing stayed behind.
  for (const char* unit : {"uCalledUnit", "uNoActionController", "uLayerHelpers"}) SetPendingNamesSource(unit, {});
  EXPECT_EQ(listed, (std::vector<std::string>{"uLayerHelpers Проба.Первый TFirst",
                                              "uNoActionController Проба.Последний.1 TLastOne",
                                              "uNoActionController Проба.Последний.2 TLastTwo",
                                              "uCalledUnit Проба.Вызываемый TCalled"}));
  for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name.rfind("Проба.", 0), 0u) << p.Name;
}

TEST_F(LayersManagerStartTest, FailingRegistrationLeavesNoManager) {
  // Any routine of the table may throw during the start; the exception has to reach the caller of
  // GetLayersManager and take the half-started manager with it.
  SetModuleInitRoutine("uObjectCache", [] { throw Exception("сбой регистрации"); });
  EXPECT_THROW(GetLayersManager(nullptr), Exception);
  // The replaced routine sits in the process-wide table and would make every later start fail, so
  // it is reset before the check.
  ResetModuleInitRoutine("uObjectCache");
  EXPECT_FALSE(FindLayersManager());
}

TEST_F(LayersManagerStartTest, ProjectWithoutDatabaseIsRefusedAndLeavesNoManager) {
  try {
    // The empty project carries no query manager, so the failure comes while the project is bound,
    // not while the units register.
    GetLayersManager(NewEmptyProject());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayersManager.SetProject: Не могу получить интерфейс IQueryManager");
  }
  // Three places can keep a trace of the failed start: the current manager, the object registered
  // under "TLayersManager" and the system-layers entity manager. A remnant in the first would be
  // returned by the next GetLayersManager as if it had started.
  EXPECT_FALSE(FindLayersManager());
  EXPECT_FALSE(ObjectFactory().GetObject("TLayersManager"));
  EXPECT_FALSE(SystemLayersEntityManager());
  // The next call starts afresh.
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  EXPECT_TRUE(m);
  // Started with a null project, the new manager has none, so the refused project was not
  // remembered.
  EXPECT_FALSE(m->Project());
}

TEST_F(LayersManagerStartTest, OneManagerPerProcessAndItsFactory) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  // The same kind of empty project makes a first call throw; on a later call it is not looked at,
  // so no exception comes.
  EXPECT_EQ(GetLayersManager(NewEmptyProject()).get(), m.get());  // the project of a later call is ignored
  EXPECT_FALSE(m->Project());
  // CreateObject does not make a second manager but returns the living one. The cast goes through
  // IObject to choose one IInterface base, because comparing pointers needs the same subobject on
  // both sides.
  EXPECT_EQ(ObjectFactory().CreateObject("TLayersManager").get(),
            static_cast<IInterface*>(static_cast<IObject*>(m.get())));
  EXPECT_TRUE(ObjectFactory().GetFactory("System.Vozadi"));
  EXPECT_TRUE(SystemLayersEntityManager());
  // The first unit registered the named entity managers.
  EXPECT_TRUE(ObjectFactory().GetObject("LayersEntityManager"));
  EXPECT_TRUE(ObjectFactory().GetObject("LayersEntityManagerCustomized"));
}

// Two uses are taken, so the first DoneLayersManager brings the count from 2 to 1 and the manager
// stays; the second brings it to 0 and the manager is finalized and unregistered. The local
// pointer is not a use: it keeps only the memory alive, which is why Finalized can still be asked
// afterwards.
TEST_F(LayersManagerStartTest, UseCountFreesTheManagerAtTheLastDone) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  m->UseManager();
  m->UseManager();
  DoneLayersManager();
  EXPECT_EQ(FindLayersManager().get(), m.get());
  EXPECT_FALSE(m->Finalized());
  DoneLayersManager();
  EXPECT_FALSE(FindLayersManager());
  EXPECT_TRUE(m->Finalized());
  EXPECT_FALSE(SystemLayersEntityManager());
  DoneLayersManager();  // nothing left: nothing happens
}

TEST_F(LayersManagerStartTest, ManagerServicesWithoutProject) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  // Without a project the alias index has no such row, and the lookup answers -1 instead of
  // throwing, even with true as second argument.
  EXPECT_EQ(m->GetLayerIDByAlias("Что.Угодно", true), -1);
  EXPECT_FALSE(m->LayerExists("Что.Угодно"));
  EXPECT_FALSE(m->GetLayersDescription());
  Ptr<ILayer> none;
  // An unknown system layer leaves the result empty without an error, whereas CreateLayer throws
  // for an unknown alias.
  m->CreateSystemLayer(Variant("Что.Угодно"), none);
  EXPECT_FALSE(none);
  try {
    m->GetScriptExecutor();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Сервер Драво не доступен");
  }
  // A variable that was never set reads as a null Variant, so callers can tell it from a stored
  // zero.
  EXPECT_TRUE(m->Get_VariableValue("Период").IsNull());
  m->Set_VariableValue("Период", 2024);
  m->Set_VariableValue("Бюджет", 7);
  EXPECT_EQ(m->Get_VariableValue("Период").AsInt(), 2024);
  // An empty name asks for the names themselves, joined by commas in the order in which they were
  // first set.
  EXPECT_EQ(m->Get_VariableValue("").AsString(), "Период,Бюджет");
  EXPECT_TRUE(m->CheckVariable("Бюджет"));
  // Refreshing the caches also drops the variables, so values set through Set_VariableValue do not
  // last beyond it.
  m->RefreshCache();
  EXPECT_FALSE(m->CheckVariable("Бюджет"));
  EXPECT_FALSE(m->GetBudgetsList());  // not a multi-budget system
}

// The counter belongs to the process and runs downwards. Prototypes made by earlier tests may
// already have moved it, so the first value is checked only as a bound (-10001 or lower), and the
// second as exactly one less.
TEST_F(LayersManagerStartTest, PrototypeIdentifiersCountDown) {
  const int a = TLayersManager::GenPrototypeID();
  const int b = TLayersManager::GenPrototypeID();
  EXPECT_LE(a, -10001);
  EXPECT_EQ(b, a - 1);
}

// Follows one identifier through its life: registered, refused a second time without replace,
// replaced, and then used by alias and by identifier to make layers.
TEST_F(LayersManagerStartTest, RegisteredPrototypesWithoutDatabase) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  const int id = TLayersManager::GenPrototypeID();
  auto d = desctest::MakeDescription(id, "LayerData", false, 0, "Сводный.Слой");
  desctest::AddField(*d, SpecLayersManagerTest("Сумма", 4));
  Ptr<ILayer> first, second;
  m->RegisterPrototype(d, false, true, first);
  ASSERT_TRUE(first);
  // The alias was registered in mixed case; the upper-case lookup shows that run-time prototypes
  // enter the same case-insensitive index as database layers.
  EXPECT_EQ(m->GetLayerIDByAlias("СВОДНЫЙ.СЛОЙ", false), id);

  // Again without replace: refused, with the identifier.
  auto again = desctest::MakeDescription(id, "LayerData", false, 0, "Сводный.Слой");
  desctest::AddField(*again, SpecLayersManagerTest("Сумма", 4));
  try {
    m->RegisterPrototype(again, false, true, second);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "TLayersManager.RegisterPrototype: прототип с идентификатором " + std::to_string(id) +
                  " уже зарегистрирован.");
  }
  // The refused registration must not have touched the stored prototype.
  EXPECT_EQ(m->GetPrototypeByID(Variant(id)).get(), first.get());
  // With replace the second takes the first one's place.
  m->RegisterPrototype(again, true, false, second);
  // The variable first still holds the old layer, so the new one cannot have been given the same
  // address and the comparison means something.
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(m->GetPrototypeByID(Variant(id)).get(), second.get());
  EXPECT_EQ(m->GetPrototypeByID(Variant("сводный.слой")).get(), second.get());
  // Replacing does not add: one identifier keeps one prototype.
  EXPECT_EQ(m->PrototypeCount(), 1);

  // The layer factory serves the alias: a new layer copying the prototype.
  Ptr<ILayer> layer;
  // Works with no database at all, because the description comes from the registered prototype.
  // The copy keeps the negative identifier and the fields.
  m->CreateLayer(Variant("Сводный.Слой"), layer);
  ASSERT_TRUE(layer);
  EXPECT_NE(layer.get(), second.get());
  EXPECT_EQ(layer->GetLayerID(), id);
  EXPECT_TRUE(layer->GetData()->FindField("Сумма"));
  // By identifier too.
  Ptr<ILayer> byId;
  m->CreateLayer(Variant(id), byId);
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->GetAlias(), "Сводный.Слой");
}

TEST_F(LayersManagerStartTest, ProcessSettingsSurviveTheManager) {
  SetProcessCommandLine("C:\\QWARTA\\qwarta.exe");
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  EXPECT_EQ(GetSystemType(), stKelv);
  SetBudgetAdminLogins({"ADMIN"});
  SetExportRedirectFolder("/tmp");
  m->UseManager();
  // UseManager took the only use, so giving it back here brings the count from 1 to 0.
  m->FreeManager();  // the last user: the manager goes
  // Releases the local reference too, so the second start below shares nothing with the old
  // object.
  m = nullptr;
  EXPECT_FALSE(FindLayersManager());
  EXPECT_EQ(GetSystemType(), stKelv);
  EXPECT_EQ(BudgetAdminLogins(), std::vector<std::string>{"ADMIN"});
  EXPECT_EQ(ExportRedirectFolder(), "/tmp");
  // A second start keeps the edition decided once, whatever the command line.
  SetProcessCommandLine("/opt/vantor/vantor");
  m = GetLayersManager(nullptr);
  EXPECT_EQ(GetSystemType(), stKelv);
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "Кельв");
  // Only the tests' reset puts them back.
  ResetProcessSettings();
  // After the reset the type is undecided again, so the next start would read the command line
  // anew.
  EXPECT_EQ(GetSystemType(), stUndecided);
  EXPECT_EQ(BudgetAdminLogins(), std::vector<std::string>{"KOVRAT"});
  EXPECT_EQ(ExportRedirectFolder(), "");
}

TEST_F(LayersManagerStartTest, ReplacedPrototypeIsTheOneCreatedByAlias) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  const int oldId = TLayersManager::GenPrototypeID();
  auto first = desctest::MakeDescription(oldId, "LayerData", false, 0, "Сводный.Замена");
  desctest::AddField(*first, SpecLayersManagerTest("Старое", 4));
  Ptr<ILayer> registered;
  m->RegisterPrototype(first, false, true, registered);
  // The same alias under a new identifier.
  const int newId = TLayersManager::GenPrototypeID();
  auto second = desctest::MakeDescription(newId, "LayerData", false, 0, "Сводный.Замена");
  desctest::AddField(*second, SpecLayersManagerTest("Новое", 4));
  // Replacement goes by alias as well as by identifier: the new description has another
  // identifier, yet the old prototype is removed. The count therefore stays 1 and the alias leads
  // to newId.
  m->RegisterPrototype(second, true, true, registered);
  EXPECT_EQ(m->GetLayerIDByAlias("СВОДНЫЙ.ЗАМЕНА", false), newId);
  EXPECT_EQ(m->PrototypeCount(), 1);
  Ptr<ILayer> layer;
  m->CreateLayer(Variant("Сводный.Замена"), layer);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetLayerID(), newId);
  EXPECT_TRUE(layer->GetData()->FindField("Новое"));
  // The replaced identifier has no description any more: no empty layer.
  Ptr<ILayer> old;
  // The old identifier was known only through its prototype, so creating by it must fail and leave
  // the result empty.
  EXPECT_THROW(m->CreateLayer(Variant(oldId), old), Exception);
  EXPECT_FALSE(old);
}

TEST_F(LayersManagerStartTest, NoLayerOverAnEmptyDescription) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  auto empty = Make<TLayerDescription>(true);
  // Both datasets, that of the layer and that of its fields, are opened but get no row, so the
  // refusal comes from the missing description and not from a closed dataset.
  empty->DataSet().Open();
  empty->Fields().DataSet().Open();
  Ptr<ILayer> layer;
  // The explicit conversion picks the CreateLayer overload that takes a description, not the one
  // that takes a Variant.
  EXPECT_THROW(m->CreateLayer(Ptr<ILayerDescription>(empty), layer), EIllegalArgumentException);
  EXPECT_FALSE(layer);
}

TEST_F(LayersManagerStartTest, UnknownAliasCannotBeCreated) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  Ptr<ILayer> layer;
  try {
    m->CreateLayer(Variant("Нет.Такого"), layer);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message is searched rather than compared, since only this part, with the alias in it, is
    // fixed by the test.
    EXPECT_NE(std::string(e.what()).find("Не удалось создать слой: Нет.Такого"), std::string::npos) << e.what();
  }
  EXPECT_THROW(m->GetLayerPrototype(Variant("Нет.Такого")), Exception);
}

TEST_F(LayersManagerStartTest, LayerOverAGivenDescription) {
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  auto d = desctest::MakeDescription(77, "LayerData", false, 0, "Свой.Слой");
  desctest::AddField(*d, SpecLayersManagerTest("Имя", 3));
  int connected = 0;
  // Starts as true so that the EXPECT_FALSE below passes only if the hook was called and wrote the
  // value.
  bool asSystem = true;
  LayersManagerHooks().ConnectConditionControllers = [&](ILayer&, bool systemLayer) {
    ++connected;
    asSystem = systemLayer;
  };
  Ptr<ILayer> layer;
  m->CreateLayer(Ptr<ILayerDescription>(d), layer);
  ASSERT_TRUE(layer);
  // The layer must not share the caller's object, or later changes to the one would show in the
  // other.
  EXPECT_NE(layer->GetDescription().get(), static_cast<ILayerDescription*>(d.get()));  // a clone
  EXPECT_EQ(connected, 1);
  EXPECT_FALSE(asSystem);
  // A layer made straight from a description is not registered, so it cannot be found afterwards
  // as a prototype.
  EXPECT_EQ(m->PrototypeCount(), 0);
}

// ---------------------------------------------------------------------------
// With a database.

// A component customization that keeps the bags of the layers made.
struct TBagRecorder : TBaseObject, IComponentCustomization {
  // One bag for each layer made with parameters, in the order of creation; the test reads them by
  // index.
  std::vector<Ptr<IParamValues>> bags;
  // Returns the name unchanged, so the factory still creates the usual class and only Customize
  // has an effect here.
  std::string ReplaceClassName(const std::string& className) override { return className; }
  // Objects that are not layers and layers without parameters are passed over. The bag is cloned
  // so that what was recorded does not follow later changes to the caller's bag.
  void Customize(const std::string&, IInterface* obj, IParamValues* params) override {
    if (Query<ILayer>(obj) && params) bags.push_back(params->CloneBag());
  }
};

// The system-layers entity manager of the tests: answers one layer for the
// description of child layers.
struct TFakeSystemManager : TBaseObject, ILayersEntityManager {
  // May be null, in which case GetCachedData answers nothing. The test clears it before finalizing
  // the layer.
  Ptr<ILayer> children;
  Ptr<ILayerEntityListEx> GetEntities(const std::string&) override { return nullptr; }
  Ptr<IList> SelectEntities(const std::string&, const Variant&) override { return nullptr; }
  void RegisterExternalLayer(ILayerStub*) override {}
  void NotifyUnsavedChanges(ILayerStub*) override {}
  // The one method with a real answer; the parameters are ignored and any alias but this one gets
  // null.
  Ptr<ILayer> GetCachedData(const std::string& alias, const Variant&) override {
    return SameText(alias, "Платформа.Слои.ОписаниеПодключенияСлоевПотомков") ? children : nullptr;
  }
  void RefreshCache(const std::string&) override {}
  Ptr<ILayer> FindCachedData(const std::string&, const Variant&) override { return nullptr; }
  void PutDataToCache(const std::string&, const Variant&, const Ptr<ILayer>&) override {}
  void RefreshIfNeeded() override {}
};

// The rows are inserted once for the whole suite, while the hooks, the manager and the project are
// made anew for each test.
class LayersManagerDbTest : public dbtest::DbSuite {
 protected:
  // This static function hides the one of the base, which gtest would then not call, so it is
  // called here explicitly, ahead of the first insert.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 5000, "Тест.Свойства.Платформы", "", 99000010);
    AddLayer(*qm, 5001, "Платформа.Свойства", "", 99000010);
    // The two field names must match those that the OpenSystemLayer hook in SetUp writes to; a
    // name changed in one place only would break every start with a database.
    AddField(*qm, 50011, 5001, "Ключ", "StrField00", 3);
    AddField(*qm, 50012, 5001, "Значение", "StrField01", 3);
    AddLayer(*qm, 5100, "Тест.Организации", "", 0);
    AddField(*qm, 51001, 5100, "Имя", "StrField00", 3);
    // The version text marks this layer as the generalized one. The identifiers 5201 and 5202 of
    // its children reappear in the expected field names LayerRef_5201 and LayerRef_5202.
    AddLayer(*qm, 5200, "Тест.Обобщенный", "Generalized", 0);
    AddField(*qm, 52001, 5200, "Сумма", "FloatField00", 4);
    AddLayer(*qm, 5201, "Тест.Потомок1", "", 0);
    AddLayer(*qm, 5202, "Тест.Потомок2", "", 0);
    // A header whose detail field aggregates by link fields.
    AddLayer(*qm, 5400, "Тест.Заголовок", "", 0);
    AddField(*qm, 54001, 5400, "Номер", "StrField00", 3);
    AddField(*qm, 54002, 5400, "Строки", "StrField01", 14);
    // AddField has no parameter for the aggregation type, so it is set afterwards for this one
    // field. LayerBuiltAnewFollowsItsDetailsLinks depends on it.
    qm->ProcessQuery(false, "update LayerFields set AggregationType = 2 where ID = 54002");
  }

  // The parameters are added in the order of the five question marks; TableName is a literal and
  // takes none. They are reset before and after, so nothing is left over for the next statement.
  // The alias also serves as the name.
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias, const std::string& version,
                       int layerType) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("LayerType", TDbFieldType::Integer, 4, layerType);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Version", TDbFieldType::String, 255, version);
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, Alias, Version) values (?, ?, ?, "
                    "'LayerData', ?, ?)");
    qm.ResetParams();
  }

  // RecordIndex holds the identifier of the owning layer. The six parameters follow the question
  // marks in order, and the role 2 and the position 1 are the same for every field added here.
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, FieldPosition) values (?, ?, ?, ?, ?, ?, 2, 1)");
    qm.ResetParams();
  }

  void SetUp() override {
    saved_ = LayersManagerHooks();
    DropManager(true);
    SetProcessCommandLine("/opt/vantor/vantor");
    // The properties layer is opened with two rows.
    LayersManagerHooks().OpenSystemLayer = [this](TLayersManager&, ILayer& layer) {
      ++opened_;
      layer.OpenEmpty();
      TStaticSet& d = *layer.GetData();
      for (auto [k, v] : {std::pair{"Установка.Название", "Тестовая база"}, {"Установка.Версия", "1"}}) {
        d.Append();
        d.FieldByName("Ключ")->SetAsString(k);
        d.FieldByName("Значение")->SetAsString(v);
        d.Post();
      }
    };
  }
  void TearDown() override {
    // Covers a test that ended early with its recorder still installed, which would otherwise go
    // on customizing the objects of later tests.
    ObjectFactory().SetCustomization(nullptr);
    DropManager(true);
    LayersManagerHooks() = saved_;
  }

  Ptr<IProject> NewDbProject() {
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(NewManager());
    return p;
  }

  TLayersManagerHooks saved_;
  // Calls of the OpenSystemLayer hook. gtest makes a new fixture for each test, so it starts at 0
  // every time.
  int opened_ = 0;
};

TEST_F(LayersManagerDbTest, StartUpBindsTheProjectAndLoadsTheProperties) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  ASSERT_TRUE(m->GetQueryManager());
  EXPECT_EQ(ObjectFactory().GetObject("TQueryManager").get(),
            static_cast<IInterface*>(static_cast<IObject*>(m->GetQueryManager().get())));
  EXPECT_EQ(GetProjectQueryManager().get(), m->GetQueryManager().get());
  // The properties layer is opened once during the start; the values checked next come from the
  // two rows of the hook.
  EXPECT_EQ(opened_, 1);
  EXPECT_EQ(SystemProperties::Get("Установка.Название"), "Тестовая база");
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "Толвар");
  EXPECT_EQ(m->DBType(), 0);
  EXPECT_FALSE(m->GetScriptExecutor() == nullptr);
  // The description of all layers is read when it is asked for.
  Ptr<TStaticSet> all = m->GetLayersDescription();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->Locate("ID", Variant(5100)));
  Ptr<TStaticSet> fields = m->GetLayerFieldsDescription();
  ASSERT_TRUE(fields);
  // A lower bound: the suite inserts six fields, so adding more does not disturb the check.
  EXPECT_GE(fields->RecordCount(), 4);
}

// The hook count tells the story: 0 after the two listing starts, 1 after the first full start,
// still 1 after the second, and 2 once the manager was dropped and started again. A listing start
// binds the project and reads the aliases but leaves the properties layer unopened.
TEST_F(LayersManagerDbTest, AManagerStartedForListingReadsThePropertiesWhenAFullStartFindsIt) {
  Ptr<IProject> project = NewDbProject();
  Ptr<TLayersManager> m = GetLayersManager(project, TManagerStart::Listing);
  ASSERT_TRUE(m->GetQueryManager());
  EXPECT_TRUE(Contains(m->LayerAliases(), "Тест.Организации"));
  EXPECT_EQ(m->GetLayerIDByAlias("платформа.свойства", false), 5001);
  EXPECT_EQ(opened_, 0);
  EXPECT_FALSE(SystemProperties::Has("Установка.Название"));
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "Толвар");
  // Another listing start finds it as it is.
  EXPECT_EQ(GetLayersManager(nullptr, TManagerStart::Listing).get(), m.get());
  EXPECT_EQ(opened_, 0);
  // A full start finds the same manager and reads what it left, once.
  EXPECT_EQ(GetLayersManager(nullptr).get(), m.get());
  EXPECT_EQ(opened_, 1);
  EXPECT_EQ(SystemProperties::Get("Установка.Название"), "Тестовая база");
  EXPECT_EQ(GetLayersManager(nullptr).get(), m.get());
  EXPECT_EQ(opened_, 1);
  // Let go, the next start is a full one from the beginning.
  m = nullptr;
  DropManager();
  // The installation properties go with the manager, unlike the process settings, which stay.
  EXPECT_FALSE(SystemProperties::Has("Установка.Название"));
  m = GetLayersManager(NewDbProject());
  EXPECT_EQ(opened_, 2);
  EXPECT_EQ(SystemProperties::Get("Установка.Версия"), "1");
}

TEST_F(LayersManagerDbTest, AliasLookupIgnoresCase) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  EXPECT_EQ(m->GetLayerIDByAlias("платформа.свойства", false), 5001);
  EXPECT_EQ(m->GetLayerIDByAlias("ПЛАТФОРМА.СВОЙСТВА", false), 5001);
  EXPECT_EQ(m->GetLayerIDByAlias("Тест.организации", true), 5100);
  // Only case is ignored; the trailing space is not trimmed, so the lookup fails.
  EXPECT_EQ(m->GetLayerIDByAlias("Платформа.Свойства ", false), -1);
  auto aliases = m->LayerAliases();
  EXPECT_TRUE(Contains(aliases, "Платформа.Свойства"));
  EXPECT_EQ(m->GetAllLayerAliases()->Count(), static_cast<int>(aliases.size()));
  EXPECT_TRUE(LayerExists("Тест.Организации"));
}

TEST_F(LayersManagerDbTest, NewAliasesNeedARefreshAndKeepRunTimePrototypes) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  const int protoId = TLayersManager::GenPrototypeID();
  Ptr<ILayer> proto;
  m->RegisterPrototype(desctest::MakeDescription(protoId, "LayerData", false, 0, "Тест.ВПамяти"), false, false,
                       proto);
  // LayerExistsNow looks only at the index as it stands, where registering the prototype has
  // already put the alias.
  EXPECT_TRUE(m->LayerExistsNow("Тест.ВПамяти"));

  // The row is inserted through a separate query manager, so the layers manager gets no sign that
  // the table has changed.
  auto qm = NewManager();
  AddLayer(*qm, 5300, "Тест.Добавленный", "", 0);
  EXPECT_FALSE(m->LayerExistsNow("Тест.Добавленный"));
  // LayerExists reads the aliases again when it does not find one, which is what makes the
  // LayerExistsNow after it succeed.
  EXPECT_TRUE(m->LayerExists("Тест.Добавленный"));
  EXPECT_TRUE(m->LayerExistsNow("Тест.Добавленный"));
  // The run-time row survived the new reading.
  EXPECT_EQ(m->GetLayerIDByAlias("тест.впамяти", false), protoId);
  // And a refresh of every cache.
  m->RefreshCache();
  EXPECT_EQ(m->GetLayerIDByAlias("Тест.ВПамяти", false), protoId);
  // The refresh drops the prototype itself but keeps its alias row, so the alias still resolves
  // while no prototype is held.
  EXPECT_EQ(m->PrototypeCount(), 0);
}

TEST_F(LayersManagerDbTest, CreateLayerPassesTheOptions) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  auto recorder = Make<TBagRecorder>();
  ObjectFactory().SetCustomization(recorder);
  Ptr<ILayer> plain, customized;
  // The alias is given in lower case here and as stored below, yet both calls end at the same
  // prototype, 5100.
  m->CreateLayer(Variant("тест.организации"), 0, plain);
  m->CreateLayer(Variant("Тест.Организации"), 128 | 1, customized);
  // Taken out before the assertions: a failing ASSERT returns at once, and the prototype lookup
  // below should not be recorded.
  ObjectFactory().SetCustomization(nullptr);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(customized);
  // Two bags for two layers, so building the shared prototype recorded none. The first holds
  // nothing but the options; the second, made with 128 | 1 = 129, also carries the customize
  // entry.
  ASSERT_EQ(recorder->bags.size(), 2u);
  EXPECT_EQ(recorder->bags[0]->GetNames(), std::vector<std::string>{"Опции"});
  EXPECT_EQ(recorder->bags[0]->AsInteger("Опции"), 0);
  EXPECT_EQ(recorder->bags[1]->AsInteger("Опции"), 129);
  EXPECT_EQ(recorder->bags[1]->AsInteger("$CustomizeComponent"), 6);
  // One prototype serves both; neither layer is it.
  EXPECT_EQ(m->PrototypeCount(), 1);
  Ptr<ILayer> proto = m->GetPrototypeByID(Variant(5100));
  ASSERT_TRUE(proto);
  EXPECT_NE(plain.get(), proto.get());
  EXPECT_NE(customized.get(), proto.get());
  EXPECT_EQ(customized->GetLayerOptions(), 129);
  EXPECT_TRUE(plain->GetData()->FindField("Имя"));
  EXPECT_TRUE(customized->GetData()->FindField("Имя"));
}

// A layer the factory builds anew over its description (option 128) gets
// the reference-correction controller of its details, as every copy of a
// prototype does; a layer without such a detail gets none.
TEST_F(LayersManagerDbTest, LayerBuiltAnewFollowsItsDetailsLinks) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  // Counts the reference-correction controllers among the listeners of four events. A layer
  // without connection points, or without a delegate for an event, simply adds nothing.
  auto correctors = [](const Ptr<ILayer>& layer) {
    int n = 0;
    for (const char* event : {"ДоПринятияИзменений", "ПослеПринятияИзменений", "ДоОтменыИзмененийЗаписи",
                              "ДоОтменыИзменений"}) {
      Ptr<IConnectionPoints> points = layer->Get_ConnectionPoints();
      Ptr<IControllerDelegate> d = points ? points->GetDelegate(event) : nullptr;
      for (int i = 0; d && i < d->ListenerCount(); ++i)
        if (dynamic_cast<TLayerReferenceCorrectController*>(d->GetListener(i).get())) ++n;
    }
    return n;
  };
  // Option 0 copies the prototype, while 128 and 129 build the layer anew; the count must not
  // depend on the way taken.
  for (int options : {0, 128, 129}) {
    SCOPED_TRACE(options);
    Ptr<ILayer> header, plain;
    m->CreateLayer(Variant("Тест.Заголовок"), options, header);
    m->CreateLayer(Variant("Тест.Организации"), options, plain);
    ASSERT_TRUE(header);
    ASSERT_TRUE(plain);
    // One controller for each of the four events; a higher number would mean that it was connected
    // twice.
    EXPECT_EQ(correctors(header), 4);
    EXPECT_EQ(correctors(plain), 0);
  }
}

TEST_F(LayersManagerDbTest, SystemLayersAreNotPrototypes) {
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  Ptr<ILayer> layer;
  m->CreateSystemLayer(Variant("Тест.Свойства.Платформы"), layer);
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->GetSystemLayer());
  EXPECT_EQ(m->PrototypeCount(), 0);
  // The variable still holds the layer made above, so this also shows that a failed call clears
  // its result instead of leaving the old one.
  m->CreateSystemLayer(Variant("Нет.Такого"), layer);
  EXPECT_FALSE(layer);
}

TEST_F(LayersManagerDbTest, GeneralizedLayerGetsAFieldPerChild) {
  // The description of child layers: two rows of the generalized layer, one
  // of another; the alias is compared as a value, quotes and all.
  auto d = desctest::MakeDescription(-1, "LayerData", false, 0, "Платформа.Слои.ОписаниеПодключенияСлоевПотомков");
  for (const char* name : {"АлиасСлоя", "АлиасСлояПотомка", "Ключи", "Маппинг", "Фильтр"})
    desctest::AddField(*d, SpecLayersManagerTest(name, 3));
  // Made directly through TLayer, since no manager exists yet at this point.
  Ptr<ILayer> children = TLayer::Create(Ptr<ILayerDescription>(d), 0);
  children->OpenEmpty();
  TStaticSet& data = *children->GetData();
  struct Row {
    const char *parent, *child, *keys, *mapping, *filter;
  } rows[] = {
      {"Тест.Обобщенный", "Тест.Потомок1", "", "", ""},
      {"Тест.Обобщенный\" or \"1\"=\"1", "Тест.Потомок1", "", "", ""},
      {"Тест.Обобщенный", "Тест.Потомок2", " ID ", "Сумма=Сумма", "Сумма > 1"},
      {"Тест.Организации", "Тест.Потомок2", "", "", ""},
  };
  for (const auto& r : rows) {
    data.Append();
    data.FieldByName("АлиасСлоя")->SetAsString(r.parent);
    data.FieldByName("АлиасСлояПотомка")->SetAsString(r.child);
    data.FieldByName("Ключи")->SetAsString(r.keys);
    data.FieldByName("Маппинг")->SetAsString(r.mapping);
    data.FieldByName("Фильтр")->SetAsString(r.filter);
    data.Post();
  }
  auto fake = Make<TFakeSystemManager>();
  fake->children = children;
  // Installed before the start, because the manager obtains its entity manager while starting. The
  // lambda holds its own reference to the fake.
  LayersManagerHooks().NewSystemLayersEntityManager = [fake](TLayersManager&) {
    return Ptr<ILayersEntityManager>(fake.get());
  };
  Ptr<TLayersManager> m = GetLayersManager(NewDbProject());
  Ptr<ILayer> proto = m->GetLayerPrototype(Variant("Тест.Обобщенный"));
  Ptr<ILayerFieldsDescription> f = proto->GetDescription()->GetFieldsDescription();
  std::vector<std::string> refs;
  // Collects the names in the order of the fields, so the comparison also checks that they follow
  // the order of the child rows.
  for (f->First(); !f->GetEOF(); f->Next())
    if (StartsWith(f->GetFieldName(), "LayerRef_")) refs.push_back(f->GetFieldName());
  EXPECT_EQ(refs, (std::vector<std::string>{"LayerRef_5201", "LayerRef_5202"}));

  // Find also moves the description to the found field, and the getters below read that current
  // field.
  ASSERT_TRUE(f->Find("LayerRef_5201"));
  EXPECT_EQ(f->GetFieldType(), 4);
  EXPECT_EQ(f->GetFieldRole(), 3);
  EXPECT_EQ(f->GetAggregateFunc(), "sum");
  EXPECT_EQ(f->GetFieldPosition(), 990000000);
  EXPECT_EQ(f->GetWidth(), 90);
  EXPECT_FALSE(f->GetReadOnly());
  // Without keys: "ID," and the field list as it was before the child fields.
  EXPECT_EQ(f->GetFormula(), "ВзятьИзСингл(\"Тест.Потомок1\",\"LayerRef_5201=5201\",\"ID,Сумма,LayerRef\",1,\"\",-1)");
  ASSERT_TRUE(f->Find("LayerRef_5202"));
  EXPECT_TRUE(f->GetReadOnly());
  // The keys " ID " are trimmed and replace the default list, the row's mapping comes first with
  // the child's own pair joined by a semicolon, and the filter is passed on unchanged.
  EXPECT_EQ(f->GetFormula(),
            "ВзятьИзСингл(\"Тест.Потомок2\",\"Сумма=Сумма;LayerRef_5202=5202\",\"ID\",1,\"Сумма > 1\",-1)");
  // Layers made from the prototype have the fields.
  Ptr<ILayer> layer;
  m->CreateLayer(Variant("Тест.Обобщенный"), layer);
  EXPECT_TRUE(layer->GetData()->FindField("LayerRef_5201"));
  EXPECT_TRUE(layer->GetData()->FindField("LayerRef_5202"));
  // The hook keeps the fake alive until TearDown, so the fake lets go of the layer before it is
  // finalized and cannot hand out a finalized one.
  fake->children = nullptr;
  Query<IObject>(children)->Finalize();
}

}  // namespace
}  // namespace vt
