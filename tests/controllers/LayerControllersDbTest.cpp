// The layer controllers' unit over the demo database, through the layers
// manager and the names it registers: the table in order under each system
// type, shared instances asked twice, the raised error, registry values,
// the report-panel context, the amendment-operation controllers through the
// host project, and the shared routines (versions by a source version,
// natural-key values, document names).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../platform/db/DbFixture.h"
#include "DemoDbSuite.h"
#include "lib/controllers/AmendmentOperationControllers.h"
#include "lib/controllers/LayerControllers.h"
#include "lib/controllers/ReportRegistryErrorControllers.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/SpLayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/Progress.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// Turns a throw into text so a test can compare it. The fixed "<no error>" keeps a call that did
// not throw apart from one that threw an empty text, which the raised-error test needs. Only
// std::exception is caught; anything else passes through to the test.
std::string ErrorOfLayerControllersDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A parameter panel with fixed variables, or one that fails.
class TPanelLayerControllersDbTest : public TBaseObject, public virtual IspLayer {
 public:
  explicit TPanelLayerControllersDbTest(bool fails = false) : fails_(fails) {}
  Ptr<IVariables> Get_ConditionFor(const std::string& name) override {
    // Recorded before the possible throw, so a failing request is counted as well.
    asked.push_back(name);
    if (fails_) throw Exception("панель недоступна");
    Ptr<IVariables> v = CoVariables::Create();
    // The first two names start with the requested prefix and the last two do not, so one answer
    // shows both what a renaming must change and what it must leave alone.
    v->SetValue(name + ".Год", 2024);
    v->SetValue(name + ".Год.Ограничение", "=");
    v->SetValue("Прочее", "x");
    v->SetValue("Д" + name + ".Код", 7);  // the prefix inside, not at the start
    return v;
  }
  std::vector<std::string> asked;

 private:
  bool fails_;
};

// Sorted, so the tests compare the set of names and do not depend on the order in which the
// variables are kept.
std::vector<std::string> NamesOf(IVariables& v) {
  std::vector<std::string> r;
  for (int i = 0; i < v.Count(); ++i) r.push_back(v.NameAt(i));
  std::sort(r.begin(), r.end());
  return r;
}

// Fixture whose rows are inserted once for the whole suite, while the layers manager can be
// started again inside a test. The tests share these rows, so one that fills fields must not leave
// them stored. The ids sit in the 8662000 range, and a new layer needs ids that do not collide
// with those below.
class LayerControllersDbTest : public demotest::DemoDbSuite {
 protected:
  // The alias is pasted into the SQL between quotes without escaping, so it must not hold a single
  // quote. The layer type and the table are fixed, so the records of such a layer go to LayerData
  // with LayerRef equal to this id.
  static void Layer(int id, const char* alias) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", 'Т', 1, " +
         "'LayerData', '" + alias + "')");
  }
  // Describes one field of a layer: the name serves as the label too, and db is the LayerData
  // column that holds the value. Type 3, used here for the StrField columns, gets size 64; other
  // types get NULL. A naturalKey of 1 makes the field part of the document name and of the key
  // values.
  static void Field(int id, int layer, const char* name, const char* db, int type, int naturalKey, int position) {
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldSize, FieldPosition, NaturalKey) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', '" + db + "', " +
         std::to_string(type) + ", 1, " + (type == 3 ? "64" : "NULL") + ", " + std::to_string(position) + ", " +
         std::to_string(naturalKey) + ")");
  }
  // The assembly is text, not a number, because it is pasted unquoted: "8601" becomes an integer
  // and "NULL" becomes an SQL NULL, a version without a source assembly.
  static void Version(int id, const char* alias, int number, const char* assembly) {
    Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values (" +
         std::to_string(id) + ", 99000112, '" + alias + "', " + std::to_string(number) + ", 'В', 0, " + assembly +
         ")");
  }
  // Writes two rows, with ids id and id + 1, so callers must step by two: 8662201, 8662203,
  // 8662205. The first row is the assembly itself, the second says which version of which source
  // layer it contains; the code joins them, and a version row refers to the same code.
  static void Assembly(int id, int code, const char* alias, int version) {
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values (" +
         std::to_string(id) + ", 99000111, " + std::to_string(code) + ", 5, " + std::to_string(code) + ", 'С')");
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values (" +
         std::to_string(id + 1) + ", 99000113, " + std::to_string(code) + ", '" + alias + "', " +
         std::to_string(version) + ")");
  }

  static void SetUpTestSuite() {
    // The base set-up comes first because the inserts below need its database.
    DemoDbSuite::SetUpTestSuite();
    Layer(8662000, "Тест.Документ");
    Field(8662001, 8662000, "Код", "StrField00", 3, 1, 1);
    Field(8662002, 8662000, "Наименование", "StrField01", 3, 0, 2);
    Exec("insert into LayerData (ID, LayerRef, StrField00, StrField01) values (8662101, 8662000, '01', 'Первый')");
    Layer(8662010, "Тест.ДваКлюча");
    // An integer and a string key, in this order of position, to show that both come back as
    // strings and in field order.
    Field(8662011, 8662010, "Год", "IntField00", 1, 1, 1);
    Field(8662012, 8662010, "Код", "StrField00", 3, 1, 2);
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8662111, 8662010, 2024, 'А-7')");
    Layer(8662020, "Тест.БезКлюча");
    Field(8662021, 8662020, "Код", "IntField00", 1, 0, 1);
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8662121, 8662020, 5)");
    Layer(8662030, "Тест.Операции");
    Field(8662031, 8662030, "Номер", "IntField00", 1, 0, 1);
    Field(8662032, 8662030, "ТипОперации", "IntField01", 1, 0, 2);
    Field(8662033, 8662030, "ТипОперации_Имя", "StrField00", 3, 0, 3);
    Field(8662034, 8662030, "НачальноеСостояние", "IntField02", 1, 0, 4);
    Field(8662035, 8662030, "Автор", "StrField01", 3, 0, 5);
    // Only the number and DocStateRef are given. The operation type, its name, the initial state
    // and the author stay NULL, so a test can tell whether the controller filled them.
    Exec("insert into LayerData (ID, LayerRef, IntField00, DocStateRef) values (8662131, 8662030, 1, 4)");
    Layer(8662040, "Тест.Сборки");
    Field(8662041, 8662040, "Сборка_Код", "IntField00", 1, 0, 1);
    // The code 77 is the value expected later in "$Version.Сборка".
    Exec("insert into LayerData (ID, LayerRef, IntField00) values (8662141, 8662040, 77)");
    // Versions of Тест.Отчет built from Тест.Ист: 1 and 3 from its version
    // 2, version 2 from its version 3; Тест.БезСборки has a version 2
    // without a source assembly.
    Version(8662221, "Тест.Ист", 2, "NULL");
    Version(8662222, "Тест.Ист", 3, "NULL");
    Assembly(8662201, 8601, "Тест.Ист", 2);
    Assembly(8662203, 8602, "Тест.Ист", 3);
    Assembly(8662205, 8603, "Тест.Ист", 2);
    Version(8662211, "Тест.Отчет", 1, "8601");
    Version(8662212, "Тест.Отчет", 2, "8602");
    Version(8662213, "Тест.Отчет", 3, "8603");
    // The version without an assembly lies between two versions that do match source version 2, so
    // a lookup that merely skipped it would still return a plausible list.
    Version(8662214, "Тест.БезСборки", 1, "8601");
    Version(8662215, "Тест.БезСборки", 2, "NULL");
    Version(8662216, "Тест.БезСборки", 3, "8603");
  }

  void TearDown() override {
    // The system type outlives the test object, so it is put back before the next test starts its
    // manager.
    SetSystemType(stUndecided);
    DemoDbSuite::TearDown();
  }

  // The manager started again over the project under the system type.
  void Restart(std::uint8_t systemType, Ptr<IProject> project = nullptr) {
    // The fixture's own reference goes first, so that it does not keep the old manager alive past
    // DropManager. The system type is set before the new manager is obtained, because registration
    // at start-up depends on it. With no project given, the current one is used again.
    manager_ = nullptr;
    demotest::DropManager();
    SetSystemType(systemType);
    if (project) project_ = project;
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }

  Ptr<ILayer> Open(const std::string& alias) { return OpenLayerWhere(*manager_, alias, {}, {}); }

  static std::vector<std::string> RegisteredOfTable() {
    // Used only for membership; the order of the result comes from the factory's list, not from
    // the table.
    std::set<std::string> table;
    for (const TLayerControllerRow& row : LayerControllerTable()) table.insert(row.Name);
    // The factory lists the names registered by code, then the names of
    // the controller descriptions; a described name of the table (the demo
    // describes some, for pipelines to call) counts at its first place.
    std::vector<std::string> r;
    // Insertion fails for a name already met, which keeps its first place and drops the later
    // repeat.
    std::set<std::string> seen;
    for (const std::string& n : ObjectFactory().GetFactory(kControllersFactoryName)->GetSupportedClassNames())
      if (table.count(n) && seen.insert(n).second) r.push_back(n);
    return r;
  }
};

// Pins the size of the table, the uniqueness of its names and a sample of rows by position.
// Inserting a row in the middle shifts the numbers of those after it, so the cases and the two
// indexes further down must move with it.
TEST_F(LayerControllersDbTest, TableHoldsTheUnitsNamesInOrder) {
  const auto& rows = LayerControllerTable();
  ASSERT_EQ(rows.size(), 74u);
  std::set<std::string> names;
  for (const TLayerControllerRow& row : rows) EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
  struct Case {
    int number;
    const char* name;
    const char* className;
  };
  for (const Case& c : {Case{1, "Платформа.Слои.СброситьКэш", "TLayerManagerCacheThrowDownController"},
                        Case{3, "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки", "TLayerDereferenceController"},
                        Case{4, "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовкиСОбновлениемКэша",
                             "TLayerDereferenceController"},
                        Case{6, "Платформа.Слои.ФормированиеДанных.ПрименитьФильтрПоОграничениям",
                             "TLayerFilterController"},
                        Case{9, "Платформа.Слои.ВычислитьФормулу", "TCalcFormulaInLayers"},
                        Case{56, "Платформа.Слои.ПостроитьЗапросОписанияСлоев", "TLayerDescriptionBuildQueryController"},
                        Case{62, "Платформа.Отчеты.ПолучитьКонтекстИзПанелиОтчета", "TGetCustomConditionFromSPLayer"},
                        Case{63, "Платформа.Системные.СкомпилироватьУсловиеВызова", "TCompileControllerCondition"},
                        Case{64, "Платформа.ПолучитьЗначениеИзРеестра", "TGetRegistryValue"},
                        Case{65, "Платформа.ВызватьОшибку", "TThrowExceptionController"},
                        Case{72, "Платформа.ЗадатьСимволыПоля", "TSetFieldValidChars"},
                        Case{73, "РеестрПоправок.ПоправкиКЗакону.ПередачаПараметровФормам", "TAssignParamsToFormController"},
                        Case{74, "РеестрПоправок.ПоправкиКЗакону.ЗаполнитьСистемныеПоляНовойОперации",
                             "TFillSystemFieldsForNewOper"}}) {
    // Case numbers count from 1 and the vector from 0: number 9 is rows[8].
    const TLayerControllerRow& row = rows[static_cast<std::size_t>(c.number - 1)];
    EXPECT_EQ(std::string(row.Name), c.name) << c.number;
    EXPECT_EQ(std::string(row.ClassName), c.className) << c.number;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Index 8 is row 9, the formula calculation, the single Prototype of the table.
    EXPECT_EQ(rows[i].Kind == TLayerControllerKind::Prototype, i == 8) << rows[i].Name;
    // Index 72 is row 73, the passing of parameters to forms, the single ServerOnly row.
    EXPECT_EQ(rows[i].When == TLayerControllerWhen::ServerOnly, i == 72) << rows[i].Name;
  }
  // What is left out is what info --pending lists.
  std::vector<std::string> pending;
  // The pending names of this unit must equal the rows without a Create function, in the same
  // order, so filling a row and removing it from the pending list have to go together.
  for (const TPendingName& p : PendingNames())
    if (p.Unit == kLayerControllersUnit) pending.push_back(p.Name);
  std::vector<std::string> empty;
  for (const TLayerControllerRow& row : rows)
    if (!row.Create) empty.push_back(row.Name);
  EXPECT_EQ(pending, empty);
  // The comparison above would also hold if this controller were missing from the code and listed
  // as pending, so its presence is checked separately.
  EXPECT_EQ(std::count(pending.begin(), pending.end(), "Платформа.ВызватьОшибку"), 0);
}

TEST_F(LayerControllersDbTest, RegistrationFollowsTheTableAndTheSystemType) {
  // The names expected for a system type: rows with a Create function, and ServerOnly ones just
  // for type 3. Types 1 and 2 therefore give the same list, and type 3 adds row 73.
  auto expectedFor = [](std::uint8_t type) {
    std::vector<std::string> r;
    for (const TLayerControllerRow& row : LayerControllerTable())
      if (row.Create && (row.When == TLayerControllerWhen::Always || type == 3)) r.push_back(row.Name);
    return r;
  };
  TModuleInitRoutine routine;
  for (const TModuleInitEntry& e : ModuleInitTable())
    if (e.Name == kLayerControllersUnit) routine = e.Routine;
  // Stops the test if the unit has no start-up entry, since the routine is called directly below.
  ASSERT_TRUE(routine);
  for (std::uint8_t type : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)}) {
    // Through the manager's start-up under the type.
    Restart(type);
    EXPECT_EQ(ControllerRegistered(kAssignParamsToFormControllerName), type == 3) << int(type);
    EXPECT_TRUE(ControllerRegistered(kFillSystemFieldsForNewOperControllerName)) << int(type);
    // The unit's routine alone: its filled rows in table order, nothing of
    // the empty ones (other units may register some of those names).
    for (const TLayerControllerRow& row : LayerControllerTable()) UnregisterController(row.Name);
    // Runs under the system type that Restart has just set, which decides whether the ServerOnly
    // row is registered.
    routine();
    EXPECT_EQ(RegisteredOfTable(), expectedFor(type)) << "system type " << int(type);
  }
}

TEST_F(LayerControllersDbTest, FilledNamesGiveOneSharedInstance) {
  // Type 3, because under the others the ServerOnly row would not be registered and could not be
  // created.
  Restart(3);
  for (const TLayerControllerRow& row : LayerControllerTable()) {
    if (!row.Create) continue;
    // Both pointers are held at once. If the first were released before the second call, a new
    // object could take the same address and a prototype would look shared.
    Ptr<IController> a = CreateController(row.Name), b = CreateController(row.Name);
    ASSERT_TRUE(a && b) << row.Name;
    if (row.Kind == TLayerControllerKind::Prototype)
      EXPECT_NE(a.get(), b.get()) << row.Name;
    else
      EXPECT_EQ(a.get(), b.get()) << row.Name;
  }
}

TEST_F(LayerControllersDbTest, RaisedErrorCarriesExactlyItsText) {
  Ptr<IController> c = CreateController(kThrowExceptionControllerName);
  // The text must come back unchanged, with no place or class name added, including an empty one
  // and one with a line break.
  for (const char* text : {"X", "Второй текст", "", "строка 1\nстрока 2"}) {
    auto bag = NewParams({{kErrorTextParam, text}});
    EXPECT_EQ(ErrorOfLayerControllersDbTest([&] { c->Perform(bag.get()); }), text);
  }
  // A missing parameter differs from an empty text: the error then names the parameter.
  auto none = NewParams();
  EXPECT_NE(ErrorOfLayerControllersDbTest([&] { c->Perform(none.get()); }).find("ТекстОшибки"), std::string::npos);
}

TEST_F(LayerControllersDbTest, RegistryValuesByKindAndPlaceholder) {
  Ptr<IRegistry> reg = project_->Registry();
  ASSERT_TRUE(reg);
  // The values are written under the full root path and read back through placeholders: %ПРОЕКТ%
  // gives the root itself, %НАСТРОЙКИ% the root followed by "\Настройки".
  const std::string root = GetRemoteReestrRootName();
  reg->WriteInteger(root + "\\Демо", "Число", 42);
  reg->WriteString(root + "\\Настройки\\Отчеты", "Заголовок", "Отчёт «А»");
  reg->WriteBool(root + "\\Демо", "Флаг", true);
  Ptr<IController> c = CreateController(kRegistryValueControllerName);
  struct Case {
    const char* branch;
    const char* name;
    Variant expected;
  };
  // The second case repeats the first in lower case, so neither the placeholder nor the branch
  // depends on case. An unknown branch, an unknown name, and a branch or name with ".." steps all
  // give Null, not an error.
  for (const Case& k : {Case{"%ПРОЕКТ%\\Демо", "Число", Variant(42LL)},
                        Case{"%проект%\\демо", "Число", Variant(42LL)},
                        Case{"%НАСТРОЙКИ%\\Отчеты", "Заголовок", Variant("Отчёт «А»")},
                        Case{"%ПРОЕКТ%\\Демо", "Флаг", Variant(true)},
                        Case{"%ПРОЕКТ%\\Демо", "Нет", Variant::Null()},
                        Case{"%ПРОЕКТ%\\НетВетви", "Число", Variant::Null()},
                        Case{"%ПРОЕКТ%\\..\\..\\etc", "passwd", Variant::Null()},
                        Case{"%ПРОЕКТ%\\Демо", "..\\Демо\\Число", Variant::Null()}}) {
    auto bag = NewParams({{kRegistryBranchParam, k.branch}, {kRegistryNameParam, k.name}});
    c->Perform(bag.get());
    const Variant got = bag->Get_Value(kResultParam);
    // Null is compared first and the text only for real values, so a missing value cannot pass as
    // an empty string. Comparing as text leaves the exact integer type open.
    EXPECT_EQ(got.IsNull(), k.expected.IsNull()) << k.branch << " " << k.name;
    if (!k.expected.IsNull()) EXPECT_EQ(got.AsString(), k.expected.AsString()) << k.branch << " " << k.name;
  }
  // Leaving the name parameter out is an error, unlike asking for a name that does not exist.
  auto missing = NewParams({{kRegistryBranchParam, "%ПРОЕКТ%"}});
  EXPECT_NE(ErrorOfLayerControllersDbTest([&] { c->Perform(missing.get()); }).find("Имя"), std::string::npos);
}

TEST_F(LayerControllersDbTest, ReportPanelContextRenamesOnlyWhenAsked) {
  Ptr<IController> c = CreateController(kReportPanelContextControllerName);
  auto panel = Make<TPanelLayerControllersDbTest>();
  {
    // The rename parameter is left out here: without it the names stay as the panel gave them.
    auto bag = NewParams({{kPanelPrefixParam, "Отчет"}, {kPanelParam, Variant(Ptr<IInterface>(panel))}});
    c->Perform(bag.get());
    Ptr<IVariables> v = bag->Get_Value(kPanelContextParam).AsItf<IVariables>();
    ASSERT_TRUE(v);
    EXPECT_EQ(NamesOf(*v), (std::vector<std::string>{"ДОтчет.Код", "Отчет.Год", "Отчет.Год.Ограничение", "Прочее"}));
  }
  // The flag is accepted as a boolean, a number or text.
  for (Variant rename : {Variant(true), Variant(1LL), Variant("true")}) {
    auto bag = NewParams({{kPanelPrefixParam, "Отчет"},
                          {kPanelParam, Variant(Ptr<IInterface>(panel))},
                          {kPanelRenameParam, rename}});
    c->Perform(bag.get());
    Ptr<IVariables> v = bag->Get_Value(kPanelContextParam).AsItf<IVariables>();
    ASSERT_TRUE(v);
    // Only a leading prefix is replaced: "Отчет.Год" becomes "$Layer.Год", while "ДОтчет.Код" has
    // the prefix inside and is kept. The "$" names come first because the sorting goes by bytes.
    EXPECT_EQ(NamesOf(*v), (std::vector<std::string>{"$Layer.Год", "$Layer.Год.Ограничение", "ДОтчет.Код", "Прочее"}));
    EXPECT_EQ(v->Value("$Layer.Год").AsInt(), 2024);
  }
  // A second prefix on the same shared instance: nothing of the first stays.
  auto bag = NewParams({{kPanelPrefixParam, "Форма"},
                        {kPanelParam, Variant(Ptr<IInterface>(panel))},
                        {kPanelRenameParam, false}});
  c->Perform(bag.get());
  Ptr<IVariables> v = bag->Get_Value(kPanelContextParam).AsItf<IVariables>();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Has("Форма.Год"));
  EXPECT_FALSE(v->Has("$Layer.Год"));
  // One request to the panel for each Perform, with the prefix as given: one without the flag,
  // three with it, one for the second prefix.
  EXPECT_EQ(panel->asked, (std::vector<std::string>{"Отчет", "Отчет", "Отчет", "Отчет", "Форма"}));
}

TEST_F(LayerControllersDbTest, ReportPanelContextNeverFailsSilently) {
  Ptr<IController> c = CreateController(kReportPanelContextControllerName);
  const std::string place = "TGetCustomConditionFromSPLayer.Perform: ";
  // A blank prefix or no panel: nothing written, no error.
  for (const char* prefix : {"", "   "}) {
    // The panel value 5 is no panel, yet no error comes, which shows that a blank prefix ends the
    // work before the panel is looked at.
    auto bag = NewParams({{kPanelPrefixParam, prefix}, {kPanelParam, 5}});
    c->Perform(bag.get());
    EXPECT_FALSE(bag->CheckValue(kPanelContextParam)) << "[" << prefix << "]";
  }
  // A panel given as Null is a quiet no-op; a panel parameter that is absent, as in the last check
  // of this test, is an error.
  auto none = NewParams({{kPanelPrefixParam, "Отчет"}, {kPanelParam, Variant::Null()}});
  c->Perform(none.get());
  EXPECT_FALSE(none->CheckValue(kPanelContextParam));
  // Something that is no panel, and a panel that fails: the cause is told.
  for (Variant notPanel : {Variant(5LL), Variant("панель"), Variant(Ptr<IInterface>(NewParams()))}) {
    auto bag = NewParams({{kPanelPrefixParam, "Отчет"}, {kPanelParam, notPanel}});
    const std::string e = ErrorOfLayerControllersDbTest([&] { c->Perform(bag.get()); });
    // A match at position 0 means that the error begins with the place; the rest of the text is
    // left open.
    EXPECT_EQ(e.rfind(place, 0), 0u) << e;
    EXPECT_FALSE(bag->CheckValue(kPanelContextParam));
  }
  auto failing = NewParams({{kPanelPrefixParam, "Отчет"}, {kPanelParam, Variant(Ptr<IInterface>(Make<TPanelLayerControllersDbTest>(true)))}});
  // The panel's own message is kept whole after the place, so the cause is not lost.
  EXPECT_EQ(ErrorOfLayerControllersDbTest([&] { c->Perform(failing.get()); }), place + "панель недоступна");
  auto missing = NewParams({{kPanelPrefixParam, "Отчет"}});
  EXPECT_NE(ErrorOfLayerControllersDbTest([&] { c->Perform(missing.get()); }).find("SPLayer"), std::string::npos);
}

TEST_F(LayerControllersDbTest, NewOperationGetsItsSystemFieldsFromTheHostProject) {
  TProjectConfig config;
  config.Database = dbtest::SettingsFor(DbPath());
  config.UserLogin = "petrov";
  // The manager is started over the host project under type 1, since under type 3 the controller
  // leaves the fields alone.
  Restart(1, OpenDatabaseProject(config));
  // The host project offers its connection and a progress indicator.
  EXPECT_TRUE(GetProjectProgress().as<IProgress>());
  ASSERT_TRUE(ProjectDataBaseConnect(GetProjectItf().get()));
  EXPECT_EQ(GetUserLogin(GetProjectItf().get()), "petrov");

  Ptr<IController> c = CreateController(kFillSystemFieldsForNewOperControllerName);
  // The second round runs the same controller object on a layer opened anew and must give the same
  // values.
  for (int round = 0; round < 2; ++round) {
    Ptr<ILayer> layer = Open("Тест.Операции");
    TStaticSet& data = *layer->GetData();
    // The controller fills the current record, so the data must stand on one before the call.
    data.First();
    auto bag = NewParams({{kOperationsLayerParam, Variant(Ptr<IInterface>(layer))}});
    c->Perform(bag.get());
    EXPECT_EQ(data.FieldByName("ТипОперации")->AsInteger(), 2);
    EXPECT_EQ(data.FieldByName("ТипОперации_Имя")->AsString(), "Поправки  (плюс/минус)");
    EXPECT_EQ(data.FieldByName("НачальноеСостояние")->AsInteger(), 4) << "no caption: its own DocStateRef";
    EXPECT_EQ(data.FieldByName("Автор")->AsString(), "petrov");
    // Drops the filled values without storing them. The last part of this test expects the same
    // record to have empty fields.
    data.Cancel();
  }
  // Without the connection interface: the error, and nothing changed.
  GetProjectItf()->SetService(kDataBaseConnectService, nullptr);
  Ptr<ILayer> layer = Open("Тест.Операции");
  TStaticSet& data = *layer->GetData();
  data.First();
  auto bag = NewParams({{kOperationsLayerParam, Variant(Ptr<IInterface>(layer))}});
  // The service was removed just above. The connection has to be obtained before the first field
  // is written, otherwise the two fields checked next would not be Null.
  EXPECT_EQ(ErrorOfLayerControllersDbTest([&] { c->Perform(bag.get()); }),
            "TFillSystemFieldsForNewOper: не могу получить интерфейс IDataBaseConnect");
  EXPECT_TRUE(data.FieldByName("ТипОперации")->IsNull());
  EXPECT_TRUE(data.FieldByName("Автор")->IsNull());
  auto wrong = NewParams({{kOperationsLayerParam, 1}});
  EXPECT_NE(ErrorOfLayerControllersDbTest([&] { c->Perform(wrong.get()); }).find("СлойОпераций"), std::string::npos);
}

TEST_F(LayerControllersDbTest, ServerFillsNoSystemFieldsAndPassesTheAssembly) {
  Restart(3);
  Ptr<ILayer> operations = Open("Тест.Операции");
  operations->GetData()->First();
  auto fill = NewParams({{kOperationsLayerParam, Variant(Ptr<IInterface>(operations))}});
  // Under type 3 the controller is still registered and runs without an error, but writes nothing.
  CreateController(kFillSystemFieldsForNewOperControllerName)->Perform(fill.get());
  EXPECT_TRUE(operations->GetData()->FieldByName("Автор")->IsNull());

  Ptr<IController> c = CreateController(kAssignParamsToFormControllerName);
  Ptr<ILayer> layer = Open("Тест.Сборки");
  // The assembly code is taken from the layer's current record, so the position matters here too.
  layer->GetData()->First();
  struct Case {
    int variant;
    bool sets;
  };
  // Only variant 5 passes the assembly. It comes again after 0 to show that the shared instance
  // carries nothing over from the call before.
  for (const Case& k : {Case{4, false}, Case{5, true}, Case{0, false}, Case{5, true}}) {
    Ptr<IVariables> source = CoVariables::Create(), dest = CoVariables::Create();
    // A variable already there must survive: the count is 2 when the assembly is added and stays 1
    // otherwise.
    dest->SetValue("Было", 1);
    auto bag = NewParams({{kAssignVariantParam, k.variant},
                          {kSourceParamsParam, Variant(Ptr<IInterface>(source))},
                          {kDestParamsParam, Variant(Ptr<IInterface>(dest))},
                          {kLayerParam, Variant(Ptr<IInterface>(layer))}});
    c->Perform(bag.get());
    EXPECT_EQ(dest->Count(), k.sets ? 2 : 1) << k.variant;
    if (k.sets) EXPECT_EQ(dest->Value("$Version.Сборка").AsInt(), 77);
    EXPECT_EQ(source->Count(), 0);
  }
  auto missing = NewParams({{kAssignVariantParam, 5}});
  EXPECT_NE(ErrorOfLayerControllersDbTest([&] { c->Perform(missing.get()); }).find("ПараметрыИсточника"), std::string::npos);
}

TEST_F(LayerControllersDbTest, NaturalKeysOfTheCurrentRecord) {
  Ptr<ILayer> doc = Open("Тест.Документ");
  doc->GetData()->First();
  // Only natural-key fields enter the name, so "Наименование" is absent. Each part is written as
  // name=value; and the parts are separated by a space.
  EXPECT_EQ(GetDocName(doc.get()), "Код=01;");
  Variant one = GetNaturalKeyValues(doc.get());
  ASSERT_TRUE(one.IsArray());
  ASSERT_EQ(one.ArrayCount(), 1);
  EXPECT_EQ(one.At(0).AsString(), "01");

  Ptr<ILayer> two = Open("Тест.ДваКлюча");
  two->GetData()->First();
  Variant values = GetNaturalKeyValues(two.get());
  ASSERT_TRUE(values.IsArray());
  ASSERT_EQ(values.ArrayLow(), 0);
  ASSERT_EQ(values.ArrayCount(), 2);
  // The year is stored as an integer but comes back as a string.
  EXPECT_EQ(values.At(0).type(), VarType::String);
  EXPECT_EQ(values.At(0).AsString(), "2024");
  EXPECT_EQ(values.At(1).AsString(), "А-7");
  EXPECT_EQ(GetDocName(two.get()), "Год=2024; Код=А-7;");

  Ptr<ILayer> none = Open("Тест.БезКлюча");
  none->GetData()->First();
  EXPECT_EQ(GetDocName(none.get()), "");
  // Without key fields the result is still an array, with no elements, so a caller can loop over
  // it without a Null check.
  Variant empty = GetNaturalKeyValues(none.get());
  ASSERT_TRUE(empty.IsArray());
  EXPECT_EQ(empty.ArrayCount(), 0);
  EXPECT_NE(ErrorOfLayerControllersDbTest([] { GetDocName(nullptr); }), "<no error>");
}

TEST_F(LayerControllersDbTest, VersionsOfALayerBuiltFromASourceVersion) {
  // Unpacks the list of boxed integers, keeping its order, so the comparisons below also fix the
  // order of the versions.
  auto numbers = [](const Ptr<IList>& list) {
    std::vector<std::int64_t> r;
    for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i).AsItf<TIntegerValue>()->Value());
    return r;
  };
  // Source version 2 is in assemblies 8601 and 8603, which versions 1 and 3 were built from.
  // Source version 3 is only in 8602, which leads to version 2.
  EXPECT_EQ(numbers(GetVersionListForLayer("Тест.Отчет", "Тест.Ист", 2)), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(numbers(GetVersionListForLayer("Тест.Отчет", "Тест.Ист", 3)), (std::vector<std::int64_t>{2}));
  // An unknown source, or a layer without versions, gives an empty list, not an error.
  EXPECT_TRUE(numbers(GetVersionListForLayer("Тест.Отчет", "Тест.Другой", 2)).empty());
  EXPECT_TRUE(numbers(GetVersionListForLayer("Тест.НетВерсий", "Тест.Ист", 2)).empty());
  // Versions 1 and 3 would match, but version 2 has no assembly, and that fails the whole call.
  // The message names the version and the layer to correct.
  EXPECT_EQ(ErrorOfLayerControllersDbTest([] { GetVersionListForLayer("Тест.БезСборки", "Тест.Ист", 2); }),
            "Не задана сборка для источников в версии 2 слоя Тест.БезСборки");
}

}  // namespace
}  // namespace vt
