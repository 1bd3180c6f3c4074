// Data versions through the layers manager over the demo database: the
// versions helper and its copies, the version locker, version resolution
// and the version condition of a layer's query, passing versions to related
// layers, the version controllers, registering a layer in versioning and
// the wiring of every layer the manager creates.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DbProject.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

constexpr const char* kPlan = "Демо.ПланРасходов";
constexpr const char* kV3 = "Тест.В3";
// The four version layers share the table LayerData and are told apart by LayerRef. The insert
// helpers of the fixture spell the same numbers inside their SQL text, so a change here has to be
// made there too.
constexpr int kVersionsRef = 99000112, kEntriesRef = 99000113, kAssembliesRef = 99000111, kLinksRef = 99000114;

// Builds one set of test layers, versions, assemblies, entries and links for the whole suite and
// gives each test a fresh helper. Expected numbers in the tests follow from the rows inserted in
// SetUpTestSuite, so adding a version or an assembly there can shift a "greatest" or "next free"
// result elsewhere.
class LayerVersionsDbTest : public demotest::DemoDbSuite {
 protected:
  // Inserts one version row: the alias, the number, a name made of "В" and the number (7 gives
  // "В7"), the current flag and the code of the source assembly. That last argument is text put in
  // unquoted, so "NULL" writes a real null for a version without a source.
  static void Version(int id, const char* alias, int number, int current, const char* assembly) {
    Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values (" +
         std::to_string(id) + ", 99000112, '" + alias + "', " + std::to_string(number) + ", 'В" +
         std::to_string(number) + "', " + std::to_string(current) + ", " + assembly + ")");
  }
  // Places version `number` of the layer `alias` in an assembly. The tie goes by the assembly's
  // code, not by its record ID: 3001 here means the assembly of record 8169221.
  static void Entry(int id, int code, const char* alias, int number) {
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values (" + std::to_string(id) +
         ", 99000113, " + std::to_string(code) + ", '" + alias + "', " + std::to_string(number) + ")");
  }
  // The type matters for numbering: a copy takes the next number among assemblies of its type,
  // which is why each scenario below uses a type of its own.
  static void Assembly(int id, int code, int type, int number, const char* note) {
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values (" +
         std::to_string(id) + ", 99000111, " + std::to_string(code) + ", " + std::to_string(type) + ", " +
         std::to_string(number) + ", '" + note + "')");
  }
  // Parent and child are assembly codes, as in Entry, not record IDs.
  static void Link(int id, int parent, int child) {
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21) values (" + std::to_string(id) +
         ", 99000114, " + std::to_string(parent) + ", " + std::to_string(child) + ")");
  }
  // Registers a layer with a single integer field. Several layers may name the same table, because
  // their rows are separated by LayerRef, which equals the layer's ID here.
  static void Layer(int id, const char* alias, int useVersions, const char* table = "LayerData") {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, UseVersions, Alias) values (" + std::to_string(id) +
         ", 'Т', 1, '" + table + "', " + std::to_string(useVersions) + ", '" + alias + "')");
    // The field's ID is derived from the layer's, so 816900 gives 8169001 and layers with
    // different IDs cannot clash.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (" + std::to_string(id * 10 + 1) + ", " + std::to_string(id) +
         ", 'Код', 'Код', 'IntField30', 1, 1, 1)");
  }

  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20) values (8169001, 99000110, 3, 'Тестовая')");
    Layer(816900, kV3, 1);
    Layer(816901, "Тест.ДваТекущих", 1);
    Layer(816902, "Тест.Контроль7", 1);
    Layer(816903, "Тест.База", 1);
    Layer(816904, "Тест.Новый", 1);
    Layer(816905, "Тест.Пустой", 1);
    Layer(816906, "Тест.БезВерсий", 0);
    // Each row carries its own version number in "Код", so reading that column tells directly
    // which versions an opened layer shows.
    for (int v = 1; v <= 3; ++v)
      Exec("insert into LayerData (ID, LayerRef, LayerVersion, IntField30) values (" + std::to_string(8169100 + v) +
           ", 816900, " + std::to_string(v) + ", " + std::to_string(v) + ")");
    // Versions 1, 2 (current), 3 of Тест.В3; version 3 comes from assembly 12.
    Assembly(8169201, 12, 7, 12, "Двенадцатая");
    Version(8169211, kV3, 1, 0, "NULL");
    Version(8169212, kV3, 2, 1, "NULL");
    // Version 3 names assembly 12 as its source, yet assembly 12 gets no entry of this layer.
    // Tests use the gap to tell "came from the assembly" apart from "is contained in the
    // assembly".
    Version(8169213, kV3, 3, 0, "12");
    // Two versions flagged as current, the state that resolution must refuse.
    Version(8169214, "Тест.ДваТекущих", 2, 1, "NULL");
    Version(8169215, "Тест.ДваТекущих", 3, 1, "NULL");
    Version(8169216, "Тест.БезТекущей", 1, 0, "NULL");
    // Neither version of this alias is current, so the choice falls to the greatest number. The
    // alias has no layer record here; the helper works from the version rows.
    Version(8169217, "Тест.Семь", 4, 0, "NULL");
    Version(8169218, "Тест.Семь", 7, 0, "NULL");
    // Version 5 has no data rows in the layer. It separates the greatest registered version (5)
    // from the greatest one present in the data (3).
    Version(8169219, kV3, 5, 0, "NULL");
    // Assemblies of type 3 up to number 3; one holding a layer twice with one number.
    Assembly(8169221, 3001, 3, 1, "Первая тестовая");
    // Holds the greatest number of type 3, so a copy of 3001, which has number 1 itself, must
    // become number 4.
    Assembly(8169222, 3003, 3, 3, "Третья тестовая");
    Entry(8169223, 3001, "Тест.Семь", 7);
    Assembly(8169224, 3002, 3, 2, "Дочерняя");
    Link(8169225, 3001, 3002);
    // The same version once more, reached through the subordinate 3002, so the tree of 3001 meets
    // 7 twice.
    Entry(8169226, 3002, "Тест.Семь", 7);
    // Children numbered 2, 5, 5 of assembly 4001.
    Assembly(8169231, 4001, 4, 1, "Родитель");
    Assembly(8169232, 4002, 4, 2, "Два");
    Assembly(8169233, 4005, 4, 5, "Пять первая");
    Assembly(8169234, 4905, 4, 5, "Пять вторая");
    Link(8169235, 4001, 4002);
    Link(8169236, 4001, 4005);
    Link(8169237, 4001, 4905);
    // Control layers: 7 built from version 2 of Тест.В3, 10 and 9 from 5.
    Assembly(8169241, 31, 5, 31, "К31");
    Assembly(8169242, 32, 5, 32, "К32");
    Assembly(8169243, 33, 5, 33, "К33");
    // A control version is linked to its origin in two steps: version 10 names source assembly 32,
    // and the entry of 32 holds version 5 of Тест.В3. Versions 7 and 9 go the same way through 31
    // and 33.
    Version(8169244, "Тест.Контроль7", 7, 0, "31");
    Version(8169245, "Тест.Контроль7", 10, 0, "32");
    Version(8169246, "Тест.Контроль7", 9, 0, "33");
    Entry(8169247, 31, kV3, 2);
    Entry(8169248, 32, kV3, 5);
    Entry(8169249, 33, kV3, 5);
    // The base layer of a registration: 1 (current) in 10, 2 in 11.
    Assembly(8169251, 10, 6, 10, "Десятая");
    Assembly(8169252, 11, 6, 11, "Одиннадцатая");
    Version(8169253, "Тест.База", 1, 1, "10");
    Version(8169254, "Тест.База", 2, 0, "11");
    Entry(8169255, 10, "Тест.База", 1);
    Entry(8169256, 11, "Тест.База", 2);
    // Locks of Тест.Л: 3 and 5 locked, 4 not.
    for (auto [id, v, lock] : {std::tuple{8169261, 3, 1}, {8169262, 4, 0}, {8169263, 5, 1}})
      Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, IntField22) values (" + std::to_string(id) +
           ", 8160030, 'Тест.Л', " + std::to_string(v) + ", " + std::to_string(lock) + ")");
  }

  // Runs before each test, after the base set-up, since project_ must exist before its generator
  // can be replaced.
  void SetUp() override {
    DemoDbSuite::SetUp();
    // New records get their identifiers from the database's generator.
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
    helper_ = Make<TVersionsHelper>();
  }
  // Releases the helper before the base class tears down and puts the scheme switch back to "да",
  // because several tests set it to "нет" and the others count on the new scheme.
  void TearDown() override {
    helper_ = nullptr;
    SystemProperties::Set(kNewVersionsProperty, "да");
    DemoDbSuite::TearDown();
  }

  // Creates the layer through the manager, so it comes with the handlers of the scheme the manager
  // wired it under, but it is not opened yet.
  Ptr<ILayer> NewLayer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    return layer;
  }
  // Builds a context from name and value pairs. A name left out is absent rather than null, a
  // difference that several rules below depend on.
  static Ptr<IVariables> Ctx(std::initializer_list<std::pair<const char*, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (auto& [n, x] : values) v->SetValue(n, x);
    return v;
  }
  // Collects an integer field over the rows the dataset currently shows. The values are sorted so
  // that comparisons do not depend on fetch order, and the dataset's cursor is left at the end.
  static std::vector<int> Column(ILayer& layer, const char* field) {
    std::vector<int> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName(field)->AsInteger());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs the action and returns the text of its exception. When nothing is thrown it returns a
  // fixed text, so a missing error shows up as a mismatch instead of passing unnoticed.
  static std::string Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
  // Counts the stored rows of one layer in the database itself, without going through cached
  // entities.
  static int Rows(int layerRef) {
    return static_cast<int>(Scalar("select count(*) from LayerData where LayerRef = " + std::to_string(layerRef)).AsInt64());
  }

  Ptr<TVersionsHelper> helper_;
};

// ---------------------------------------------------------------------------
// The helper

TEST_F(LayerVersionsDbTest, TheCurrentVersionIsTheOneMarkedAndExactlyOne) {
  // Of versions 1, 2, 3 and 5 just number 2 carries the flag; the greater numbers do not matter
  // here.
  EXPECT_EQ(helper_->GetCurrentVersion(kV3), 2);
  EXPECT_THROW(helper_->GetCurrentVersion("Тест.ДваТекущих"), EDoubleCurrentVersion);
  EXPECT_EQ(Message([&] { helper_->GetCurrentVersion("Тест.ДваТекущих"); }),
            "Для слоя Тест.ДваТекущих не определена текущая версия данных: две или более версии помечены как текущие");
  // No flagged version is an error of its own type, distinct from having two, so callers can tell
  // the cases apart.
  EXPECT_THROW(helper_->GetCurrentVersion("Тест.БезТекущей"), ECurrentVersionNotFound);
  EXPECT_EQ(Message([&] { helper_->GetCurrentVersion("Тест.БезТекущей"); }),
            "Не определена текущая версия данных для слоя Тест.БезТекущей");
}

TEST_F(LayerVersionsDbTest, TheVersionOfAnAssemblyComesFromItsTree) {
  // Assembly 1002 holds version 2 of the plan and, through its subordinate
  // 2001, version 1: two different versions of one layer.
  EXPECT_EQ(Message([&] { helper_->GetVersionForAssembly(kPlan, 1002); }),
            "Сборка \"Основная\" с номером 2 включает две разные версии слоя Демо.ПланРасходов");
  EXPECT_THROW(helper_->GetVersionForAssembly(kPlan, 1002), EDoubleVersionInAssembly);
  // 3001 holds 7 itself and through 3002: one number twice is accepted.
  EXPECT_EQ(helper_->GetVersionForAssembly("Тест.Семь", 3001), 7);
  EXPECT_EQ(helper_->GetVersionForAssembly("тест.семь", 3001), 7);  // alias in another case
  EXPECT_EQ(helper_->GetVersionForAssembly(kPlan, 1001), 1);
  // Unknown assembly, or one without the layer: the current version.
  EXPECT_EQ(helper_->GetVersionForAssembly(kPlan, 9999), 2);
  EXPECT_EQ(helper_->GetVersionForAssembly(kV3, 1001), 2);
  EXPECT_TRUE(helper_->IsLayerInAssembly(3001, "Тест.Семь", 7));
  EXPECT_FALSE(helper_->IsLayerInAssembly(3001, "тест.семь", 7));  // case counts here
}

TEST_F(LayerVersionsDbTest, TheDefaultStrategyTakesTheCurrentElseTheGreatest) {
  Ptr<IList> versions;
  // The list comes back through the second argument; it holds versions 4 and 7, neither of them
  // current.
  helper_->GetVersionsList("Тест.Семь", versions);
  ASSERT_EQ(versions->Count(), 2);
  auto strategy = Make<TDefaultSelectVersionStrategy>();
  EXPECT_EQ(strategy->SelectVersion(versions.get()), 7);
  // The variable is reused for versions 1, 2, 3 and 5. The flagged 2 wins over the greater 5, so
  // the flag is looked at before the number.
  helper_->GetVersionsList(kV3, versions);
  EXPECT_EQ(strategy->SelectVersion(versions.get()), 2);
}

TEST_F(LayerVersionsDbTest, ParentsAndChildrenOfAssemblies) {
  Ptr<IAssemblyDef> found;
  // With number 0 the child with the greatest number is taken. Codes 4005 and 4905 both have
  // number 5, and the tie goes to the first.
  helper_->FindAssemblyByParent(4001, 0, false, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Get_Code(), 4005);  // children 2, 5, 5: the first 5
  // No child has number 9. The output still held 4005 from the call before, so it must be cleared
  // on a miss.
  helper_->FindAssemblyByParent(4001, 9, false, found);
  EXPECT_FALSE(found);
  Ptr<IList> parents;
  // The search goes the other way, from the subordinate 2001 up to its single parent 1002.
  helper_->FindAssemblyByChild(2001, "", 0, false, parents);
  ASSERT_EQ(parents->Count(), 1);
  EXPECT_EQ(parents->Get(0).AsItf<IAssemblyDef>()->Get_Code(), 1002);
  Ptr<IList> byChild;
  // Versions 10 and 9 of the control layer qualify, as their source assemblies 32 and 33 both hold
  // version 5 of Тест.В3. Version 7 drops out because assembly 31 holds version 2.
  helper_->FindVersionsByChildVersion("Тест.Контроль7", kV3, 5, byChild);
  EXPECT_EQ(byChild->Count(), 2);
}

TEST_F(LayerVersionsDbTest, CopiesTakeTheNextFreeNumbersAndTheSourcesNote) {
  Ptr<IVersionDef> copy;
  // The greatest number of the alias is 7, so the copy gets 8. With an empty name argument it
  // keeps the source's name "В7".
  helper_->CopyVersionWithNewNum("Тест.Семь", 7, "", copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Get_Number(), 8);
  EXPECT_EQ(copy->Get_Name(), "В7");
  EXPECT_FALSE(copy->Get_IsCurrentVersion());
  // Reads the table directly, which proves that the copy was written and does not exist just as an
  // object in memory.
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 99000112 and StrField20 = 'Тест.Семь' and "
                   "IntField20 = 8").AsInt64(),
            1);
  // A missing source raises no error: the output, still holding the previous copy, comes back
  // empty.
  helper_->CopyVersionWithNewNum("Тест.Семь", 99, "", copy);
  EXPECT_FALSE(copy);

  // Assembly 3001 (type 3, greatest number 3) with its versions and its child.
  Ptr<IAssemblyDef> made;
  // The two flags ask for the subordinate assemblies and the versions to be copied as well, so the
  // new tree has versions of its own instead of pointing at those of 3001.
  helper_->CopyAssemblyWithNewNum(3001, "", kCopyAssemblyChildren | kCopyAssemblyVersions, made);
  ASSERT_TRUE(made);
  // Assemblies of type 3 have the numbers 1, 2 and 3, so the next free one is 4, although the
  // source is number 1.
  EXPECT_EQ(made->Get_Number(), 4);
  EXPECT_EQ(made->Get_Note(), "Первая тестовая");
  Ptr<IList> own = made->Get_SelfVersions();
  ASSERT_EQ(own->Count(), 1);
  Ptr<IVersionDef> v = own->Get(0).AsItf<IVersionInAssemblyDef>()->Get_Version();
  EXPECT_EQ(v->Get_Number(), 9);                 // after 7 and 8
  EXPECT_EQ(v->Get_Name(), "Первая тестовая");   // named after the source's note
  Ptr<IList> children = made->Get_Childs();
  ASSERT_EQ(children->Count(), 1);
  Ptr<IAssemblyDef> child = children->Get(0).AsItf<IAssemblyTreeDef>()->Get_Child();
  EXPECT_NE(child->Get_Code(), 3002);            // the child was copied too
  // The note of the top source assembly is handed down: the copied child does not keep its own
  // "Дочерняя".
  EXPECT_EQ(child->Get_Note(), "Первая тестовая");
  EXPECT_EQ(child->Get_SelfVersions()->Count(), 1);
}

// Checks that a copy is all or nothing, both in the database and in the entity manager's list,
// when an insert fails after the work has begun.
TEST_F(LayerVersionsDbTest, AFailingCopyLeavesTheVersionLayersAsTheyWere) {
  const int refs[] = {kAssembliesRef, kVersionsRef, kEntriesRef, kLinksRef};
  std::vector<int> before;
  for (int r : refs) before.push_back(Rows(r));
  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  // The list held by the entity manager is counted too, since undoing the database changes would
  // not by itself remove entities already added to it.
  const int listed = entities->GetEntities(kVersionsAlias)->Count();
  Exec("create exception E_TEST_LINK 'ссылки запрещены'");
  // Rejects inserts into the links layer alone. Assembly 1002 has the subordinate 2001, so copying
  // its children has to write a link and runs into the trigger.
  Exec("create trigger T_TEST_LINK for LayerData before insert as begin if (new.LayerRef = 99000114) then "
       "exception E_TEST_LINK; end");
  Ptr<IAssemblyDef> made;
  // A non-fatal expectation is used so that the test goes on to drop the trigger even when no
  // exception arrives; left in place, it would block link inserts in later copies.
  EXPECT_ANY_THROW(helper_->CopyAssemblyWithNewNum(1002, "Копия", kCopyAssemblyChildren | kCopyAssemblyVersions, made));
  // The trigger goes first, because the database refuses to drop an exception that a trigger still
  // refers to.
  Exec("drop trigger T_TEST_LINK");
  Exec("drop exception E_TEST_LINK");
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Rows(refs[i]), before[i]) << refs[i];
  EXPECT_EQ(entities->GetEntities(kVersionsAlias)->Count(), listed);
  Ptr<IAssemblyDef> none;
  helper_->GetAssemblyDef(1003, none);
  EXPECT_FALSE(none);
}

TEST_F(LayerVersionsDbTest, ReplacingAVersionInAnAssemblyCopiesItOnce) {
  Ptr<IVersionDef> made;
  helper_->ReplaceVersionInAssembly(12, kV3, -1, made);
  EXPECT_FALSE(made);  // assembly 12 has no entry of the layer
  // Asks for version 4 in place of 7 throughout the tree of 3001, which holds 7 both directly and
  // in the subordinate 3002.
  helper_->ReplaceVersionInAssembly(3001, "Тест.Семь", 4, made);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Get_Number(), 4);
  // Had just one of the two entries changed, the tree would hold both 4 and 7, and this call would
  // throw EDoubleVersionInAssembly instead of returning 4.
  EXPECT_EQ(helper_->GetVersionForAssembly("Тест.Семь", 3001), 4);  // both entries replaced
}

// ---------------------------------------------------------------------------
// The locker

TEST_F(LayerVersionsDbTest, TheLockerAnswersFromAssembliesAndListsTheLayersOwnLocks) {
  Ptr<IVersionLocker> locker = GetVersionLocker();
  ASSERT_TRUE(locker);
  EXPECT_TRUE(locker->GetLockByAliasNVersion(kPlan, 1));   // in 1001, which is locked for the plan
  EXPECT_FALSE(locker->GetLockByAliasNVersion(kPlan, 2));
  // Version 3 has its own lock flag set, but this question is answered from assemblies, so the
  // flag does not count. The list below reads the flags and does include 3.
  EXPECT_FALSE(locker->GetLockByAliasNVersion("Тест.Л", 3));  // a version of no assembly
  std::string locked;
  // The result is one string of numbers in ascending order separated by commas, without blanks.
  locker->GetLockedVersionsByAlias("Тест.Л", locked);
  EXPECT_EQ(locked, "3,5");
  locker->GetLockedVersionsByAlias("тест.л", locked);
  EXPECT_EQ(locked, "3,5");
  // The percent sign is a wildcard of SQL's LIKE. If it acted as one here, the locks of Тест.Л
  // would be returned for an alias that does not exist.
  locker->GetLockedVersionsByAlias("Тест.%", locked);  // a pattern is no alias
  EXPECT_EQ(locked, "");
  locker->SetLockByAliasNVersion("Тест.Л", 4, true);
  locker->GetLockedVersionsByAlias("Тест.Л", locked);
  EXPECT_EQ(locked, "3,4,5");
  // Setting a lock must reach the stored row, not just the list answered from memory.
  EXPECT_EQ(Scalar("select IntField22 from LayerData where ID = 8169262").AsInt64(), 1);
  // Unlocks version 4 again, returning the row to its seeded state.
  locker->SetLockByAliasNVersion("Тест.Л", 4, false);
}

// ---------------------------------------------------------------------------
// Resolution and conditions

TEST_F(LayerVersionsDbTest, TheSwitchReadsYesIgnoringCaseButNotWithABlank) {
  // Each pair holds a setting and the expected answer, "1" for the new scheme. The value with a
  // trailing blank reads as "no" because the text is compared without trimming.
  const char* cases[][2] = {{"ДА", "1"}, {"да", "1"}, {"да ", "0"}, {"нет", "0"}};
  for (auto& c : cases) {
    SystemProperties::Set(kNewVersionsProperty, c[0]);
    EXPECT_EQ(UseNewVersions(), std::string(c[1]) == "1") << c[0];
  }
  SystemProperties::Set(kNewVersionsProperty, "да");
  // The name of the context variable itself depends on the switch, so code that builds a context
  // must ask for it rather than keep a fixed name.
  EXPECT_EQ(paramVersion(), "$Version.ВерсияДанных");
  SystemProperties::Set(kNewVersionsProperty, "нет");
  EXPECT_EQ(paramVersion(), "СлоиВерсия");
  EXPECT_EQ(paramSelectAllVer(), "НеОграничиватьПоВерсии");
}

TEST_F(LayerVersionsDbTest, ALayerOpensInItsResolvedVersion) {
  Ptr<ILayer> layer = NewLayer(kV3);
  layer->Open(Ctx({}), false);
  EXPECT_EQ(Column(*layer, "Код"), (std::vector<int>{2}));
  // Opening writes the resolved version back into the layer's context, where later steps such as
  // stamping a new record find it.
  EXPECT_EQ(layer->GetContextParams()->Value(kVerDataVersion).AsInt64(), 2);

  // An explicit version overrides the current one, which is 2.
  layer->Open(Ctx({{kVerDataVersion, Variant(3)}}), false);
  EXPECT_EQ(Column(*layer, "Код"), (std::vector<int>{3}));

  // All versions: the explicit version goes.
  Ptr<IVariables> all = Ctx({{kVerSelectAll, Variant(1)}, {kVerDataVersion, Variant(5)}});
  layer->Open(all, false);
  EXPECT_EQ(Column(*layer, "Код"), (std::vector<int>{1, 2, 3}));
  // Resolving once more on the same context must not bring a version back.
  PrepareVersionParams(*layer, *layer->GetContextParams());
  EXPECT_FALSE(layer->GetContextParams()->Has(kVerDataVersion));

  // A blank "all versions" counts as absent.
  layer->Open(Ctx({{kVerSelectAll, Variant(" ")}, {kVerAssembly, Variant(12)}}), false);
  EXPECT_EQ(Column(*layer, "Код"), (std::vector<int>{2}));  // 12 holds no entry: the current one

  // Only from the assembly, which has no entry of the layer.
  Ptr<IVariables> only = Ctx({{kVerAssembly, Variant(12)}, {kVerOnlyFromAssembly, Variant(1)}});
  // With the strict flag there is no fallback to the current version. The context gets -1, which
  // matches no row, and a separate mark tells later code why the layer is empty.
  layer->Open(only, false);
  EXPECT_TRUE(Column(*layer, "Код").empty());
  EXPECT_EQ(layer->GetContextParams()->Value(kVerDataVersion).AsInt64(), -1);
  EXPECT_EQ(layer->GetContextParams()->Value(kVerNotInAssembly).AsInt64(), 1);
  // The demo plan with an entry in 1001.
  Ptr<IVariables> plan = Ctx({{kVerAssembly, Variant(1001)}, {kVerOnlyFromAssembly, Variant(1)}});
  Ptr<ILayer> p = NewLayer(kPlan);
  // The counterpart of the strict case: assembly 1001 does hold the plan, so its version 1 is used
  // although 2 is current, and the "not in assembly" mark stays absent.
  p->Open(plan, false);
  EXPECT_EQ(p->GetContextParams()->Value(kVerDataVersion).AsInt64(), 1);
  EXPECT_FALSE(p->GetContextParams()->Has(kVerNotInAssembly));
  EXPECT_EQ(p->GetData()->RecordCount(), 2);

  Ptr<ILayer> two = NewLayer("Тест.ДваТекущих");
  // Ambiguity is not settled silently by taking the greater number; the helper's error comes out
  // of Open unchanged.
  EXPECT_EQ(Message([&] { two->Open(Ctx({}), false); }),
            "Для слоя Тест.ДваТекущих не определена текущая версия данных: две или более версии помечены как текущие");
}

TEST_F(LayerVersionsDbTest, OnlyADatabaseQueryGetsTheVersionCondition) {
  Ptr<ILayer> layer = NewLayer(kV3);
  auto listener = Make<TLayerVersionConditionListener>();
  // The mode is the third argument of the event. The same layer and version give no condition for
  // 0 and an equality for 1.
  for (int mode : {0, 1}) {
    Ptr<IVariables> context = Ctx({{kVerDataVersion, Variant(3)}});
    auto event = Make<TConditionEvent>(Ptr<IInterface>(layer.get()), context, static_cast<std::uint8_t>(mode));
    Ptr<IDocCondition> condition;
    listener->GetCondition(event.get(), condition);
    if (mode == 0) {
      EXPECT_FALSE(condition);
    } else {
      ASSERT_TRUE(condition);
      EXPECT_EQ(condition->OperationCode(), coEqual);
      // The version travels as a bound parameter, so the check reads the parameter's value instead
      // of searching the SQL text.
      TSqlCondition sql = condition->GetSQL();
      ASSERT_EQ(sql.params.size(), 1u);
      EXPECT_EQ(sql.params[0].second.AsInt64(), 3);
    }
  }
}

TEST_F(LayerVersionsDbTest, TheOldSchemeTakesTheGreatestVersionOfTheTable) {
  SystemProperties::Set(kNewVersionsProperty, "нет");
  auto listener = Make<TLayerOldVersionConditionListener>();
  // Asks the listener directly, without opening the layer, and returns an empty pointer when it
  // adds no condition.
  auto conditionOf = [&](const char* alias, Ptr<IVariables> context) {
    Ptr<ILayer> layer = NewLayer(alias);
    auto event = Make<TConditionEvent>(Ptr<IInterface>(layer.get()), context, 1);
    Ptr<IDocCondition> condition;
    listener->GetCondition(event.get(), condition);
    return condition;
  };
  Ptr<IDocCondition> empty = conditionOf("Тест.Пустой", Ctx({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->OperationCode(), coIn);
  EXPECT_EQ(empty->GetSQL().params.at(0).second.AsInt64(), 0);  // no rows: IN (0)
  Ptr<IDocCondition> three = conditionOf(kV3, Ctx({}));
  ASSERT_TRUE(three);
  // The answer is 3 although version 5 is registered: the old scheme looks at the data rows, where
  // 3 is the greatest LayerVersion.
  EXPECT_EQ(three->GetSQL().params.at(0).second.AsInt64(), 3);
  // Three ways to get no condition: an explicit "no restriction", a task version in the context,
  // and a layer that does not use versions.
  EXPECT_FALSE(conditionOf(kV3, Ctx({{kOldNoRestrict, Variant(1)}})));
  EXPECT_FALSE(conditionOf(kV3, Ctx({{kOldTaskVersion, Variant(1)}})));
  EXPECT_FALSE(conditionOf("Тест.БезВерсий", Ctx({})));
  Ptr<IVariables> none;
  // A missing parameter set is an error, unlike an empty one, which the cases above accept.
  auto noParams = Make<TConditionEvent>(Ptr<IInterface>(NewLayer(kV3).get()), none, 1);
  Ptr<IDocCondition> c;
  EXPECT_EQ(Message([&] { listener->GetCondition(noParams.get(), c); }),
            "TLayerOldVersionConditionListener.GetConditionConditionEvent.Params = nil");

  // Opened under the old scheme: the greatest version's rows.
  Ptr<ILayer> layer = NewLayer(kV3);
  layer->Open(Ctx({}), false);
  EXPECT_EQ(Column(*layer, "Код"), (std::vector<int>{3}));
}

TEST_F(LayerVersionsDbTest, ANewRecordTakesTheContextsVersion) {
  Ptr<ILayer> layer = NewLayer(kV3);
  // Assembly 12 holds no entry of this layer, so opening resolves to the current version 2. A 3 on
  // the new record would mean that version 3's source assembly had been mistaken for its contents.
  layer->Open(Ctx({{kVerAssembly, Variant(12)}}), false);
  TStaticSet& d = *layer->GetData();
  d.Append();
  EXPECT_EQ(d.FieldByName("LayerVersion")->AsInteger(), 2);  // resolved into the context at open
  d.Cancel();
  // Under the old scheme a present "no restriction" blocks the stamp, even 0.
  SystemProperties::Set(kNewVersionsProperty, "нет");
  Ptr<ILayer> old = NewLayer(kV3);
  old->Open(Ctx({{kOldVersion, Variant(2)}, {kOldNoRestrict, Variant(0)}}), false);
  old->GetData()->Append();
  EXPECT_TRUE(old->GetData()->FieldByName("LayerVersion")->IsNull());
  old->GetData()->Cancel();
}

// ---------------------------------------------------------------------------
// Passing versions

TEST_F(LayerVersionsDbTest, VersionsPassToRelatedLayersByKind) {
  Ptr<ILayer> layer = NewLayer(kV3);
  // Sends one assign event of the given kind from the layer. `source` stands for the opening
  // layer's context and `dest` for the related layer's, which the listener fills in place.
  auto pass = [&](int kind, Ptr<IVariables> source, Ptr<IVariables> dest) {
    auto listener = Make<TLayerVersionAssignParamsListener>();
    auto event = Make<TAssignParamsEvent>(Query<IObject>(layer), source, dest, kind);
    listener->AssignParams(event.get());
  };
  // Kind 5 from version 3, which came from assembly 12.
  Ptr<IVariables> dest = Ctx({});
  pass(5, Ctx({{kVerDataVersion, Variant(3)}}), dest);
  EXPECT_EQ(dest->Value(kVerAssembly).AsInt64(), 12);
  // Kind 1 only from an assembly: the flags and the assembly are copied.
  dest = Ctx({});
  // Version 3 comes from assembly 12, but the context names 31 and asks for "only from assembly",
  // so 31 is what gets passed on.
  pass(1, Ctx({{kVerDataVersion, Variant(3)}, {kVerAssembly, Variant(31)}, {kVerOnlyFromAssembly, Variant(1)}}),
       dest);
  EXPECT_EQ(dest->Value(kVerAssembly).AsInt64(), 31);
  EXPECT_EQ(dest->Value(kVerOnlyFromAssembly).AsInt64(), 1);
  // Kind 2: control versions 10 and 9 built from version 5; the current one,
  // else the greatest.
  dest = Ctx({{"$System.ControlLayerAlias", Variant("Тест.Контроль7")}});
  pass(2, Ctx({{kVerDataVersion, Variant(5)}}), dest);
  EXPECT_EQ(dest->Value(kVerDataVersion).AsInt64(), 10);
  Ptr<IVersionDef> nine;
  helper_->GetVersionDef("Тест.Контроль7", 9, nine);
  // With 9 flagged as current it must win over the greater 10, the same preference the default
  // strategy shows.
  nine->Set_IsCurrentVersion(true);
  dest = Ctx({{"$System.ControlLayerAlias", Variant("Тест.Контроль7")}});
  pass(2, Ctx({{kVerDataVersion, Variant(5)}}), dest);
  EXPECT_EQ(dest->Value(kVerDataVersion).AsInt64(), 9);
  // Takes the mark off again, so that version 9 is left as it was seeded.
  nine->Set_IsCurrentVersion(false);
  // Kind 7 over the versions 2 and 5 of the checked rows.
  dest = Ctx({{"$System.ControlLayerAlias", Variant("Тест.Контроль7")}});
  pass(7, Ctx({{kVerSelectAll, Variant(1)}, {"$Layer.LayerVersion", Variant("2,5")}}), dest);
  // Version 2 leads to control version 7, version 5 to 10 and 9. The joined list is in text order,
  // where "10" comes before "7".
  EXPECT_EQ(dest->Value("$Layer.LayerVersion").AsString(), "10,7,9");
  EXPECT_EQ(dest->Value("$Layer.LayerVersion.Ограничение").AsString(), "in");
  EXPECT_EQ(dest->Value(kVerSelectAll).AsInt64(), 1);
  dest = Ctx({{"$System.ControlLayerAlias", Variant("Тест.Контроль7")}});
  // A single match is passed as a plain value without the "in" restriction: version 2 leads to 7
  // alone.
  pass(7, Ctx({{kVerDataVersion, Variant(2)}}), dest);
  EXPECT_EQ(dest->Value("$Layer.LayerVersion").AsString(), "7");
  EXPECT_FALSE(dest->Has("$Layer.LayerVersion.Ограничение"));
  dest = Ctx({{"$System.ControlLayerAlias", Variant("Тест.Контроль7")}});
  // No control version was built from version 1. The result is -1, not an absent variable, so the
  // related layer is still restricted and shows nothing instead of everything.
  pass(7, Ctx({{kVerDataVersion, Variant(1)}}), dest);
  EXPECT_EQ(dest->Value("$Layer.LayerVersion").AsString(), "-1");
  // Kind 0 and kinds above 8 change nothing.
  for (int kind : {0, 9}) {
    dest = Ctx({});
    pass(kind, Ctx({{kVerDataVersion, Variant(3)}}), dest);
    EXPECT_EQ(dest->Count(), 0) << kind;
  }
}

TEST_F(LayerVersionsDbTest, ADetailOpensInTheVersionOfItsCaptionsAssembly) {
  Ptr<ILayer> plan = NewLayer(kPlan);
  plan->Open(Ctx({{kVerAssembly, Variant(1001)}}), false);
  ASSERT_EQ(plan->GetData()->RecordCount(), 2);
  // The detail belongs to the current record, so the plan has to stand on a known row before
  // GetDetail is called.
  ASSERT_TRUE(plan->GetData()->LocateInt("ID", 8160101));
  Ptr<ILayer> lines = plan->GetDetail("Строки");
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->GetContextParams()->Value(kVerAssembly).AsInt64(), 1001);
  EXPECT_EQ(lines->GetData()->RecordCount(), 1);
  // The detail resolves its own version from the assembly passed down to it, and 1001 gives 1 here
  // as well.
  EXPECT_EQ(lines->GetContextParams()->Value(kVerDataVersion).AsInt64(), 1);
}

// ---------------------------------------------------------------------------
// Controllers

TEST_F(LayerVersionsDbTest, TheNoAssemblyGroupFilterKeepsItsTwoBlanks) {
  // The filter is compared character by character, so the number of blanks around "or" is part of
  // the expected text.
  EXPECT_EQ(MultiVersionGroupFilter("5", true), "(LayerVersion in [5]) or  (LayerVersion is null)");
  EXPECT_EQ(MultiVersionGroupFilter("2,3", false), "(LayerVersion in [2,3])");
  // With no version numbers the "in" part is left out entirely, as an empty list in brackets would
  // not form a usable filter; the leading blank remains.
  EXPECT_EQ(MultiVersionGroupFilter("", true), " (LayerVersion is null)");
}

// Records what the layer's context holds at each calculation.
class TCalcProbe : public TBaseObject, public virtual IController {
 public:
  explicit TCalcProbe(ILayer* layer) : layer_(layer) {}
  // Notes one line per calculation: the assembly or "-", then "н" if stamping is suppressed, then
  // the number of visible rows. "12/н/1" reads as assembly 12, no stamping, one row.
  void Perform(IParamValues*) override {
    Ptr<IVariables> c = layer_->GetContextParams();
    seen.push_back((c->Has(kVerAssembly) ? c->Value(kVerAssembly).AsString() : std::string("-")) + "/" +
                   (c->Has(kVerDontStamp) ? "н" : "") + "/" + std::to_string(layer_->GetData()->RecordCount()));
  }
  std::vector<std::string> seen;

 private:
  // A plain pointer that does not own the layer. The probe is connected to that very layer, so a
  // counted reference back could keep both alive; the layer must outlive the probe.
  ILayer* layer_;
};

TEST_F(LayerVersionsDbTest, TheMultiVersionRunCalculatesEachAssemblyGroupAndRestoresTheContext) {
  Ptr<ILayer> layer = NewLayer(kV3);
  layer->Open(Ctx({{kVerSelectAll, Variant(1)}}), false);
  ASSERT_EQ(layer->GetData()->RecordCount(), 3);
  auto probe = Make<TCalcProbe>(layer.get());
  // The probe sits on the calculate event, so it sees the context exactly as a real calculation
  // would during the run.
  layer->ConnectController(kCalculateEvent, probe);
  Ptr<IController> run = CreateController(kMultiVersionsCalcControllerName);
  Ptr<IParamValues> bag = NewParams({{"Layer", Variant(layer)}});
  run->Perform(bag.get());
  // Versions 1 and 2 have no source assembly, 3 comes from 12.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"-/н/2", "12/н/1"}));
  // After the run the group filter is gone and the variables set for the groups are removed,
  // leaving "all versions" as the caller had it.
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  Ptr<IVariables> c = layer->GetContextParams();
  EXPECT_EQ(c->Value(kVerSelectAll).AsInt64(), 1);
  EXPECT_FALSE(c->Has(kVerDataVersion));
  EXPECT_FALSE(c->Has(kVerAssembly));
  EXPECT_FALSE(c->Has(kVerDontStamp));
}

TEST_F(LayerVersionsDbTest, ContextControllersAndPermissions) {
  Ptr<ILayer> layer = NewLayer(kV3);
  layer->Open(Ctx({{kVerDataVersion, Variant(3)}}), false);
  // The extended context of version 3: its source assembly.
  Ptr<IVariables> target = Ctx({{kVerDataVersion, Variant(3)}});
  Exec("update LayerData set StrField21 = 'Год=2025,Бюджет=7' where ID = 8169201");
  // The update above went straight to the table, past the entity manager, so its cached assemblies
  // must be reloaded before the controller can see the new text.
  ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName)->RefreshCache(kAssembliesAlias);
  Make<TGetExtendedVersionContext>()->Perform(
      NewParams({{"ПараметрыКонтекста", Variant(target)}, {"Слой", Variant(layer)}}).get());
  // The assembly's context text is split at commas and then at "=", and each part becomes a
  // variable of its own in the target.
  EXPECT_EQ(target->Value("Год").AsString(), "2025");
  EXPECT_EQ(target->Value("Бюджет").AsString(), "7");
  EXPECT_EQ(target->Value(kVerAssembly).AsInt64(), 12);
  Exec("update LayerData set StrField21 = NULL where ID = 8169201");

  // A version context of 0 reads as an empty text.
  Exec("update LayerData set StrField22 = '0' where ID = 8169213");
  ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName)->RefreshCache(kVersionsAlias);
  Make<TGetATContextForVersion>()->Perform(NewParams({{"Слой", Variant(layer)}}).get());
  // The variable has to be present even though its text is empty: "0" is turned into an empty
  // value, not skipped.
  EXPECT_TRUE(layer->GetContextParams()->Has(kVerContext));
  EXPECT_EQ(layer->GetContextParams()->Value(kVerContext).AsString(), "");
  Exec("update LayerData set StrField22 = NULL where ID = 8169213");

  // Stamping: "do not stamp" wins.
  layer->GetContextParams()->SetValue(kVerDontStamp, Variant(1));
  Make<TSetVersionController>()->Perform(NewParams({{"Layer", Variant(layer)}}).get());
  EXPECT_FALSE(layer->GetUpdatesPending());
  layer->GetContextParams()->Remove(kVerDontStamp);
  // Version 4 differs from the row's own 3, so a stamp becomes visible as a change.
  layer->GetContextParams()->SetValue(kVerDataVersion, Variant(4));
  Make<TSetVersionController>()->Perform(NewParams({{"Layer", Variant(layer)}}).get());
  EXPECT_EQ(Column(*layer, "LayerVersion"), (std::vector<int>{4}));
  // Drops the stamped value, so the pending change is not saved.
  layer->Rollback(false);

  // All versions shown: no edits, no inserts.
  Ptr<IParamValues> modify = NewParams({{"Слой", Variant(layer)}});
  Make<TCanModifyFldForSelectAllVerController>()->Perform(modify.get());
  EXPECT_TRUE(modify->Get_Value("Результат").AsBool());
  Ptr<IParamValues> insert = NewParams({{"Слой", Variant(layer)}});
  Make<TCanInsertForSelectAllVerController>()->Perform(insert.get());
  EXPECT_FALSE(insert->CheckValue("ВставкаРазрешена"));
  layer->GetContextParams()->SetValue(kVerSelectAll, Variant(1));
  // The same parameter set is used again and still holds the earlier yes, so the controller must
  // overwrite it with a no.
  Make<TCanModifyFldForSelectAllVerController>()->Perform(modify.get());
  EXPECT_FALSE(modify->Get_Value("Результат").AsBool());
  Make<TCanInsertForSelectAllVerController>()->Perform(insert.get());
  EXPECT_FALSE(insert->Get_Value("ВставкаРазрешена").AsBool());
  Ptr<IParamValues> empty = NewParams();
  // Without a layer no permission can be worked out; the controller raises an error instead of
  // answering by default.
  EXPECT_THROW(Make<TCanModifyFldForSelectAllVerController>()->Perform(empty.get()), ERequiredParamMissing);
}

// ---------------------------------------------------------------------------
// Registration and wiring

TEST_F(LayerVersionsDbTest, RegisteringALayerCopiesTheBaseLayersVersionsAndEntries) {
  Ptr<IController> reg = CreateController(kRegLayerInVersioningName);
  EXPECT_EQ(Message([&] { reg->Perform(NewParams({{"АлиасСлоя", Variant("Тест.Новый")}}).get()); }),
            "TRegLayerInVersioning: Не задан алиас слоя, который берётся за основу для регистрации в версионности");
  // The underscore is SQL's pattern for one character; like the percent sign for the locker, it
  // has to be taken literally in an alias.
  EXPECT_EQ(Message([&] {
              reg->Perform(
                  NewParams({{"АлиасСлоя", Variant("Тест.Новый")}, {"АлиасИсточника", Variant("Тест.Н_")}}).get());
            }),
            "TRegLayerInVersioning: не найдено описание версий слоя Тест.Н_");
  const int versionsBefore = Rows(kVersionsRef), entriesBefore = Rows(kEntriesRef);
  // The base alias is given in lower case and is still found. Its two versions and two entries are
  // repeated under the new alias.
  reg->Perform(NewParams({{"АлиасСлоя", Variant("Тест.Новый")}, {"АлиасИсточника", Variant("тест.база")}}).get());
  EXPECT_EQ(Rows(kVersionsRef), versionsBefore + 2);
  EXPECT_EQ(Rows(kEntriesRef), entriesBefore + 2);
  // The current mark is copied along with the versions: 1 is current in the base layer and so in
  // the new one.
  EXPECT_EQ(helper_->GetCurrentVersion("Тест.Новый"), 1);
  // The new entries sit in the same assemblies as the base layer's, so 11 gives 2. Falling back to
  // the current version would have given 1.
  EXPECT_EQ(helper_->GetVersionForAssembly("Тест.Новый", 11), 2);
  EXPECT_EQ(helper_->GetVersionForAssembly("Тест.Новый", 10), 1);
  // Registered already: untouched.
  reg->Perform(NewParams({{"АлиасСлоя", Variant("ТЕСТ.НОВЫЙ")}, {"АлиасИсточника", Variant("Тест.База")}}).get());
  EXPECT_EQ(Rows(kVersionsRef), versionsBefore + 2);
  EXPECT_EQ(Rows(kEntriesRef), entriesBefore + 2);
}

// Counts the version listeners over all events of a layer. A listener attached to two events
// counts twice, so the result is a number of attachments, not of distinct objects.
int VersionHandlers(ILayer& layer) {
  int n = 0;
  for (const std::string& event : layer.GetDelegateNames()) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(event);
    // The delegate is tested in the loop condition, so an event without one adds nothing to the
    // count.
    for (int i = 0; d && i < d->ListenerCount(); ++i) {
      IInterface* l = d->GetListener(i).get();
      // Handlers are recognised by concrete type. A new kind of version handler has to be added to
      // this list, or the expected counts will not notice it.
      if (dynamic_cast<TLayerVersionConditionListener*>(l) || dynamic_cast<TLayerOldVersionConditionListener*>(l) ||
          dynamic_cast<TLayerVersionAssignParamsListener*>(l) ||
          dynamic_cast<TLayerOldVersionAssignParamsListener*>(l) || dynamic_cast<TInitVersionController*>(l) ||
          dynamic_cast<TGetExtendedVersionContext*>(l) || dynamic_cast<TCanModifyFldForSelectAllVerController*>(l) ||
          dynamic_cast<TCanInsertForSelectAllVerController*>(l) || dynamic_cast<TGetATContextForVersion*>(l))
        ++n;
    }
  }
  return n;
}

TEST_F(LayerVersionsDbTest, EveryLayerGetsTheHandlersOfTheSchemeAtItsCreation) {
  EXPECT_EQ(VersionHandlers(*NewLayer(kV3)), 7);
  // Under the new scheme a layer that does not use versions gets no handlers at all.
  EXPECT_EQ(VersionHandlers(*NewLayer("Тест.БезВерсий")), 0);
  EXPECT_EQ(VersionHandlers(*NewLayer("Платформа.Свойства")), 0);
  SystemProperties::Set(kNewVersionsProperty, "нет");
  manager_->RefreshCache();  // prototypes are made again under the old scheme
  EXPECT_EQ(VersionHandlers(*NewLayer(kV3)), 3);
  // The old scheme attaches its handlers regardless of the layer's version flag; the condition
  // listener itself then returns nothing for a layer without versions.
  EXPECT_EQ(VersionHandlers(*NewLayer("Тест.БезВерсий")), 3);
  EXPECT_EQ(VersionHandlers(*NewLayer("Платформа.Свойства")), 0);
}

}  // namespace
}  // namespace vt
