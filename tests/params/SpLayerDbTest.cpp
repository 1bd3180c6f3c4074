// The layer parameter panel "Vozadi.spLayer" on the demo database, as the
// host runs it: made by its ProgID, given a project that answers the host's
// parameter panel, the LayersMan and the modal forms; parameters filled from
// a layer, typed through their events, the layer chosen in its parameter or
// its handbook form, and the condition variables that a layer's field
// conditions bind when it opens.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/SpLayerItf.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/SpLayer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ConnectionPoints.h"
#include "platform/automation/HostAdapters.h"
#include "platform/automation/ProjectItem.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"
#include "support/LayersLibrary.h"

namespace vt {
namespace {

using layertest::DropManager;

// The assignment runs while the program's globals are initialised, ahead of EnsureApplication in
// SetUp, so Qt finds a platform that needs no display. The third argument 0 keeps a value already
// set in the environment. The comma expression only gives the constant something to hold.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Each call opens its own connection and closes it again, so no connection from here is left on
// the file when SetUp opens the project on it.
void exec(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(false, sql);
  qm->Finalize();
  db->Close();
}

// Runs f and turns its outcome into text that a test can compare or search. EOleException is tried
// first so that its Description is used rather than what(). A run that throws nothing gives "(no
// error)", so a test for inequality with that text means that something was thrown.
std::string ErrorOfSpLayerDbTest(const std::function<void()>& f) {
  try {
    f();
  } catch (const EOleException& e) {
    return e.Description();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Keeps three states apart that would otherwise look alike in a comparison: Null gives "NULL", an
// unset variant gives "(empty)", and an empty string stays an empty string.
std::string Text(const Variant& v) { return v.IsNull() ? "NULL" : v.IsEmpty() ? "(empty)" : v.AsString(); }

// A layer of every kind of field the panel knows, with an enumeration a=1,
// b=2 and three rows.
const char* kPanelLayer[] = {
    "INSERT INTO Enums (ID, Name) VALUES (8600, 'ТестПанели')",
    "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8601, 8600, 1, 'a')",
    "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8602, 8600, 2, 'b')",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8610, 'Панель параметров', 1, 'LayerData', 0, 0, 'Тест.Панель', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8611, 8610, 'Код', 'Код строки', 'IntField00', 1, 1, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8612, 8610, 'Имя', 'Имя', 'StrField00', 3, 1, 100, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8613, 8610, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8614, 8610, 'Флаг', 'Признак', 'IntField01', 7, 2, 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, "
    "FieldPosition) VALUES (8615, 8610, 'Вид', 'Вид', 'IntField02', 8, 2, 8600, 50)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Hidden, "
    "FieldPosition) VALUES (8616, 8610, 'Скрытое', 'Скрытое', 'IntField03', 1, 1, 1, 60)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, "
    "FieldPosition) VALUES (8617, 8610, 'КБК', 'КБК', 'IntField04', 6, 2, '000.00', 70)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8618, 8610, 'Обычное', 'Обычное', 'StrField01', 3, 0, 80)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, Mask, "
    "HandlerName, ClsName, FieldPosition) VALUES (8620, 8610, 'Подстатья', 'Подстатья', 'IntField05', 6, 2, '000', "
    "'Cls', 'SubKESR', 90)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) VALUES (8619001, 8610, 1, 'Первая', 10)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) VALUES (8619002, 8610, 2, 'Вторая', 20)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) VALUES (8619003, 8610, 3, 'Третья', 30)",
};

// The current user, in no group (the handbooks' rights filter asks).
struct TOneUserSpLayerDbTest : TBaseObject, virtual IUserAndGroupsManager {
  std::string GetCurrentUserLogin() override { return "ivanov"; }
  bool UserExists(const std::string& login) override { return login == "ivanov"; }
  bool GroupExists(const std::string&) override { return false; }
  Ptr<IList> GetUsers() override { return nullptr; }
  Ptr<IList> GetGroups() override { return nullptr; }
  Ptr<IList> FindUsersInGroup(const std::string&) override { return nullptr; }
  // An empty list, unlike the nullptr of the other lists, is the answer that says the user belongs
  // to no group.
  Ptr<IList> FindGroupsForUser(const std::string&) override { return Ptr<IList>(Make<TArrayList>()); }
  std::string GetUserLoginById(std::int64_t) override { return {}; }
  std::string GetGroupNameById(std::int64_t) override { return {}; }
};

// The database is built once for the suite, while the project, the panel and the panel object are
// made anew for each test. Rows that a test wrote to the database would therefore still be there
// for the tests after it.
class SpLayerDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("splayer");
    // The statements run in array order, which puts the enumeration before its values and the
    // layer before its fields and rows, so a row's references already exist when it is inserted.
    for (const char* sql : kPanelLayer) exec(path_, sql);
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  // The order matters: the classes and data access are registered before the project is opened and
  // before Attach creates objects by ProgID. Attach itself needs project_, so it comes after
  // OpenDatabaseProject.
  void SetUp() override {
    EnsureApplication();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    vz::RegisterLayersManClasses();
    vz::RegisterSpLayerClass();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    // The queues of dialog answers and picks do not belong to the fixture. They are emptied here
    // and again in TearDown, so that an answer one test left unused is not taken by a dialog of
    // the next.
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    Attach(project_, true);
    // After the manager's start: a workflow unit linked into the program
    // registers the users of the database under the same name.
    ObjectFactory().RegisterObject(kUserAndGroupsManagerName,
                                   Ptr<IInterface>(static_cast<IUserAndGroupsManager*>(Make<TOneUserSpLayerDbTest>().get())));
  }
  // Detach comes first because it takes the services off project_, which must still be set then.
  // The hooks go back to the copy taken when the fixture was constructed, which is before SetUp
  // installed anything.
  void TearDown() override {
    Detach();
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    SetHostFormsBeforeShow(nullptr);
  }

  // The host's side of a project: its panel, its LayersMan, its forms; and
  // the panel object made by its ProgID.
  void Attach(const Ptr<IProject>& project, bool withHostParams) {
    // With false the panel comes without the host's own parameters, among them "СлоиТип". One test
    // uses this to see how filling the panel reports the gap.
    panel_ = NewParamsPanel(withHostParams);
    project->SetService(kParamsCollectionService, panel_);
    lmItem_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    lmItem_->Set_Project(project);
    // The LayersMan gets its project and its paInit before it is published as a service, so
    // whoever asks the project for it finds it already initialised.
    lmItem_->ExecAction(paInit, AutoVariant());
    project->SetService("ILayersMan", lmItem_);
    OfferModalForms(*project);
    // The layer handbook comes with the layer-administration library.
    layertest::LoadLayersLibrary();
    item_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
    // A fatal assertion leaves only this function. When SetUp is the caller, the framework then
    // skips the test body, but a test that calls Attach itself would go on with the lines after
    // the call.
    ASSERT_TRUE(item_);
    item_->Set_Project(project);
    item_->ExecAction(paInit, AutoVariant());
    // Two interfaces of the same short name are taken from one object: vz::IspLayer fills and
    // clears the parameters, and the other IspLayer answers Get_ConditionFor.
    sp_ = Query<vz::IspLayer>(item_);
    conditions_ = Query<IspLayer>(item_);
    ASSERT_TRUE(sp_ && conditions_);
  }
  // Ends the panel object before the LayersMan, then takes the services off the project, then lets
  // go of the pointers. The null checks allow a second call, which happens when a test detaches by
  // itself and TearDown follows. A test that has already sent paDone sets item_ to null so that it
  // is not sent twice.
  void Detach() {
    if (item_) item_->ExecAction(paDone, AutoVariant());
    if (lmItem_) lmItem_->ExecAction(paDone, AutoVariant());
    if (project_) {
      project_->SetService("ILayersMan", nullptr);
      project_->SetService(kParamsCollectionService, nullptr);
      project_->SetService(kModalFormService, nullptr);
    }
    sp_ = nullptr;
    conditions_ = nullptr;
    item_ = lmItem_ = nullptr;
    panel_ = nullptr;
  }

  // The names come in panel order, so a comparison with an expected list checks the positions as
  // well as the set of parameters.
  std::vector<std::string> Names(bool visibleOnly = false) {
    std::vector<std::string> names;
    for (int i = 0; i < panel_->Count(); ++i)
      if (!visibleOnly || panel_->ParamAt(i)->Get_Visible()) names.push_back(panel_->ParamAt(i)->Get_Name());
    return names;
  }
  Ptr<IParam> P(const std::string& name) {
    Ptr<IParam> p = panel_->ParamByName(name);
    EXPECT_TRUE(p) << name;
    return p;
  }
  // Conditions as "name=value" lines in their order.
  std::vector<std::string> Lines(const Ptr<IVariables>& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->Count(); ++i) out.push_back(v->NameAt(i) + "=" + Text(v->ValueAt(i)));
    return out;
  }
  // Asks for the conditions afresh on each call, so it sees what was typed last. A variable that
  // is not there gives an unset variant, which Text shows as "(empty)", while a variable that
  // holds Null shows as "NULL".
  Variant Cond(const std::string& name) {
    Ptr<IVariables> v = conditions_->Get_ConditionFor("$Layer");
    return v->Has(name) ? v->Value(name) : Variant();
  }

  static std::string path_;
  // The initialiser runs when the fixture object is constructed, ahead of SetUp, so this copy
  // holds the hooks as they were before the test changed them.
  TLayersManagerHooks saved_ = LayersManagerHooks();
  Ptr<IProject> project_;
  Ptr<IParamsCollection> panel_;
  Ptr<IProjectItem> item_, lmItem_;
  Ptr<vz::IspLayer> sp_;
  Ptr<IspLayer> conditions_;
};

std::string SpLayerDbTest::path_;

// The parameters a full panel starts with, in order. There are four of them, at indices 0 to 3, so
// the index 4 that many tests pass is the first place after them.
const std::vector<std::string> kHostParams = {"СлоиТип", "ТипДатыУнивер", "НачальнаяДата", "КонечнаяДата"};

std::vector<std::string> WithHost(std::vector<std::string> more) {
  std::vector<std::string> all = kHostParams;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST_F(SpLayerDbTest, CreatedByProgIdWithItsDispatchFace) {
  Ptr<IDispatch> d = Query<IDispatch>(item_);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetTypeDescription()->Name(), "IspLayer");
  // Before the first filling there is no layer, and this shows as Null rather than as an error or
  // a zero.
  EXPECT_TRUE(DispGet(d.get(), "LayerId").IsNull());
  DispCall(d.get(), "AddParams", {AutoVariant("Тест.Панель"), AutoVariant("Код"), AutoVariant("$Layer"), 4, 1});
  // One field gives a pair of parameters: first the operator with the suffix ".Ограничение", then
  // the value under the field's own name.
  EXPECT_EQ(Names(), WithHost({"$Layer.Код.Ограничение", "$Layer.Код"}));
  EXPECT_EQ(DispGet(d.get(), "LayerId").AsString(), "Тест.Панель");
}

TEST_F(SpLayerDbTest, AddParamsFieldListsChooseTheFields) {
  // "all" lists what is inserted and "visible" the part that is shown. With "*" the field marked
  // Hidden is inserted but not shown, and "Обычное", whose role is 0, gets no parameter. With an
  // empty list the role-2 fields also lose their extras: "Сумма" has no operator and "Вид" has no
  // member parameters. Names in a list match without regard to case and to the blank after a
  // comma, as "имя, Флаг" shows.
  struct Case {
    const char* list;
    std::vector<std::string> all, visible;
  } cases[] = {
      {"*",
       {"$Layer.Код.Ограничение", "$Layer.Код", "$Layer.Имя.Ограничение", "$Layer.Имя", "$Layer.Сумма.Ограничение",
        "$Layer.Сумма", "$Layer.Флаг", "$Layer.Вид", "$Layer.Вид.a", "$Layer.Вид.b", "$Layer.Скрытое", "$Layer.КБК",
        "$Layer.Подстатья"},
       {"$Layer.Код.Ограничение", "$Layer.Код", "$Layer.Имя.Ограничение", "$Layer.Имя", "$Layer.Сумма.Ограничение",
        "$Layer.Сумма", "$Layer.Флаг", "$Layer.Вид", "$Layer.Вид.a", "$Layer.Вид.b", "$Layer.КБК",
        "$Layer.Подстатья"}},
      // Only role-1 fields are shown; the others are inserted invisible.
      {"",
       {"$Layer.Код.Ограничение", "$Layer.Код", "$Layer.Имя.Ограничение", "$Layer.Имя", "$Layer.Сумма", "$Layer.Флаг",
        "$Layer.Вид", "$Layer.Скрытое", "$Layer.КБК", "$Layer.Подстатья"},
       {"$Layer.Код.Ограничение", "$Layer.Код", "$Layer.Имя.Ограничение", "$Layer.Имя"}},
      {"имя, Флаг", {"$Layer.Имя.Ограничение", "$Layer.Имя", "$Layer.Флаг"},
       {"$Layer.Имя.Ограничение", "$Layer.Имя", "$Layer.Флаг"}},
      // Comma text: quotes dropped; names that are no field select nothing.
      {"\"Код\",'; drop table Vozadi --,\"\"\"", {"$Layer.Код.Ограничение", "$Layer.Код"},
       {"$Layer.Код.Ограничение", "$Layer.Код"}},
      {"Нет, Такого", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Each case gets a new panel and a new panel object. On a shared one the parameters of the
    // case before would still stand in the list of names.
    Detach();
    Attach(project_, true);
    sp_->AddParams(AutoVariant("Тест.Панель"), c.list, "$Layer", 4, 1);
    EXPECT_EQ(Names(), WithHost(c.all));
    EXPECT_EQ(Names(true), WithHost(c.visible));
  }
}

TEST_F(SpLayerDbTest, OperatorValueAndMemberParameters) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  // The pair is nested: the operator carries the field's label at level 1, and the value below it
  // at level 2 is captioned "Значение".
  Ptr<IParam> op = P("$Layer.Код.Ограничение");
  EXPECT_EQ(op->Get_Caption(), "Код строки");
  EXPECT_EQ(op->Get_Value(), "Равно");
  EXPECT_EQ(op->Get_Level(), 1);
  EXPECT_EQ(op->Get_EditorKind(), 2);
  Ptr<IParam> v = P("$Layer.Код");
  EXPECT_EQ(v->Get_Caption(), "Значение");
  EXPECT_EQ(v->Get_Level(), 2);
  EXPECT_EQ(v->Get_Property("ValueType").AsInt(), 1);
  // The starting operator depends on the kind of field: the number field begins with "Равно", the
  // text field with "Содержит строку". Get_Value is the wording shown to the user, Get_Result the
  // token that goes into the condition.
  EXPECT_EQ(P("$Layer.Имя.Ограничение")->Get_Value(), "Содержит строку");
  EXPECT_EQ(P("$Layer.Имя.Ограничение")->Get_Result(), "containing");
  EXPECT_EQ(P("$Layer.Флаг")->Get_Value(), "Не ограничивать");
  // A flag has three choices and not two, because it can also be left unrestricted.
  EXPECT_EQ(P("$Layer.Флаг")->Get_PickList()->Count(), 3);
  Ptr<IParam> kind = P("$Layer.Вид");
  EXPECT_EQ(kind->Get_PickList()->Count(), 2);
  // The tag holds the enumeration's Val and not the row's ID: member b is stored as ID 8602 with
  // Val 2, and its tag is 2. The checked tags later make up the result of "$Layer.Вид".
  EXPECT_EQ(P("$Layer.Вид.a")->Get_Tag(), 1);
  EXPECT_EQ(P("$Layer.Вид.b")->Get_Tag(), 2);
  EXPECT_EQ(P("$Layer.Вид.b")->Get_Level(), 2);
  EXPECT_EQ(P("$Layer.Вид.a")->Get_EditorKind(), 1);
  // The layer's mask "000.00" becomes the editor's mask by turning each 0 into a 9 and keeping the
  // dot.
  EXPECT_EQ(P("$Layer.КБК")->Get_EditMask(), "999.99");
  // The layer type stands in the host's parameter, formatted.
  EXPECT_EQ(P("СлоиТип")->Get_Value(), "00.00.00.01");
}

TEST_F(SpLayerDbTest, RefillingAPrefixRestoresTypedValuesAndClearingIsHarmless) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  P("$Layer.Код")->Set_Value("2");
  P("$Layer.Имя")->Set_Value("Вто");
  // Clearing takes the parameters off the panel, but the panel object keeps what was typed and the
  // layer's id. The next filling under the same prefix puts "2" and "Вто" back into the new
  // parameters.
  sp_->ClearParams();
  EXPECT_EQ(Names(), kHostParams);
  // A second clearing finds no field parameters left and must leave the host's own ones in place.
  sp_->ClearParams();
  EXPECT_EQ(Names(), kHostParams);
  EXPECT_EQ(sp_->Get_LayerId().AsString(), "Тест.Панель");
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  EXPECT_EQ(P("$Layer.Код")->Get_Value(), "2");
  EXPECT_EQ(P("$Layer.Имя")->Get_Value(), "Вто");
}

TEST_F(SpLayerDbTest, LayerParameterAndTheMissingPieces) {
  // A layer id without a prototype adds nothing.
  sp_->AddLayerParam("", 0, AutoVariant(987654), false);
  EXPECT_EQ(Names(), kHostParams);
  // Without an id: the selector with the history as its pick list.
  sp_->AddLayerParam("", 1, AutoVariant::Null(), false);
  Ptr<IParam> layer = P("$Layer");
  // The selector goes exactly where it was asked for, here between the first and the second host
  // parameter.
  EXPECT_EQ(layer->Get_Index(), 1);
  EXPECT_EQ(layer->Get_Value(), "");
  EXPECT_EQ(layer->Get_PickList()->Count(), 1);
  // The entries of the pick list have the form name=id. The clearing entry has nothing after the
  // sign because it stands for no layer; a chosen layer is added later as "Панель
  // параметров=8610".
  EXPECT_EQ(layer->Get_PickList()->Item(0), "Очистить=");
  EXPECT_EQ(layer->Get_EditorKind(), 6);
  // With a prototype: its name and identifier, read-only.
  sp_->ClearParams();
  sp_->AddLayerParam("Отбор", 0, AutoVariant(8610), true);
  // A prefix is put in front of the name with a dot, while an empty prefix leaves plain "$Layer".
  Ptr<IParam> named = P("Отбор.$Layer");
  EXPECT_EQ(named->Get_Value(), "Панель параметров");
  // The id is kept twice, as a number in the tag and as text in the result, while the value shows
  // the layer's name.
  EXPECT_EQ(named->Get_Tag(), 8610);
  EXPECT_EQ(named->Get_EditorKind(), 0);
  EXPECT_EQ(named->Get_Result(), "8610");
  // No layer for the id.
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp_->AddParams(AutoVariant(987654), "*", "$Layer", 0, 1); }).find("987654"),
            std::string::npos);
}

TEST_F(SpLayerDbTest, APanelWithoutTheLayerTypeParameterSaysSo) {
  // SetUp has already attached a panel that has the host's parameters, so it is taken off before
  // the one without them is attached.
  Detach();
  Attach(project_, false);
  EXPECT_EQ(ErrorOfSpLayerDbTest([&] { sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 0, 1); }),
            "LayerParamEvents.GetLayerTypeParam: Параметр с табом СлоиТип на найден");
  // A project without the panel or the LayersMan names what it lacks.
  Detach();
  project_->SetService("ILayersMan", nullptr);
  // This object is kept in a local variable, out of Detach's reach, so the test has to send its
  // paDone itself at the end.
  auto item = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
  item->Set_Project(project_);
  item->ExecAction(paInit, AutoVariant());
  auto sp = Query<vz::IspLayer>(item);
  // Both services are absent here. AddParams names the LayersMan, ClearParams names the panel, and
  // Get_ConditionFor names the prefix it was asked for.
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp->AddParams(AutoVariant("Тест.Панель"), "*", "", 0, 1); }).find("(ILayersMan)"),
            std::string::npos);
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp->ClearParams(); }).find("(IParamsCollection)"), std::string::npos);
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { Query<IspLayer>(item)->Get_ConditionFor("$Layer"); }).find("$Layer"), std::string::npos);
  item->ExecAction(paDone, AutoVariant());
}

TEST_F(SpLayerDbTest, SinksNormalizeWhatIsTyped) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  // Setting a value raises an event whose sink may rewrite it; "value" is what then stands in the
  // parameter and "result" its machine form. In the amount field a single comma is the decimal
  // sign, so "12,5" becomes "12.5", but "12,5,6" has two and is emptied. In the integer field
  // commas separate a list, so "1, 2,3" stays, while "1.5" is emptied. Under a mask a blank
  // becomes an underscore. An unknown operator keeps its text but gives an empty result.
  struct Case {
    const char* param;
    const char* typed;
    const char* value;
    const char* result;
  } cases[] = {
      {"$Layer.Код", "12", "12", "12"},
      {"$Layer.Код", "1, 2,3", "1, 2,3", "1, 2,3"},
      {"$Layer.Код", "двенадцать", "", ""},
      {"$Layer.Код", "1.5", "", ""},
      {"$Layer.Сумма", "12,5", "12.5", "12.5"},
      {"$Layer.Сумма", "12.5", "12.5", "12.5"},
      {"$Layer.Сумма", "12,5,6", "", ""},
      {"$Layer.Сумма", "1e3", "1e3", "1e3"},
      {"$Layer.Сумма", "abc", "", ""},
      {"$Layer.Флаг", "Да", "Да", "1"},
      {"$Layer.Флаг", "нет", "нет", "0"},
      {"$Layer.Флаг", "Не ограничивать", "Не ограничивать", ""},
      {"$Layer.КБК", "1 2.34", "1_2.34", "1_2.34"},
      {"$Layer.Код.Ограничение", "Больше", "Больше", ">"},
      {"$Layer.Код.Ограничение", "Нет такого", "Нет такого", ""},
      // Hostile texts stay plain texts.
      {"$Layer.Имя", "'; drop table Vozadi; --", "'; drop table Vozadi; --", "'; drop table Vozadi; --"},
  };
  // The cases share one panel and run in order, each overwriting what the one before left in the
  // same parameter.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " <- " + c.typed);
    Ptr<IParam> p = P(c.param);
    p->Set_Value(c.typed);
    EXPECT_EQ(p->Get_Value(), c.value);
    EXPECT_EQ(p->Get_Result(), c.result);
  }
  // Checked members give their tags in pick-list order.
  P("$Layer.Вид.b")->Set_Checked(true);
  EXPECT_EQ(P("$Layer.Вид")->Get_Result(), "2");
  P("$Layer.Вид.a")->Set_Checked(true);
  EXPECT_EQ(P("$Layer.Вид")->Get_Result(), "1,2");
  // The check state is saved and read back through the events.
  EXPECT_EQ(P("$Layer.Вид.a")->GetCheckState(), 1);  // members have no sink: their own mark
  P("$Layer.КБК")->Set_Checked(true);
  EXPECT_EQ(P("$Layer.КБК")->GetCheckState(), 1);
  // "Очистить" in any field parameter removes the field parameters.
  P("$Layer.Имя")->Set_Value("Очистить");
  EXPECT_EQ(Names(), kHostParams);
}

TEST_F(SpLayerDbTest, ChoosingALayerRefillsThePanel) {
  sp_->AddLayerParam("", 4, AutoVariant::Null(), false);
  Ptr<IParam> layer = P("$Layer");
  // Through the handbook form: the layer (and with it its type) is picked.
  Ptr<IModalFormX> forms = project_->GetServiceAs<IModalFormX>(kModalFormService);
  std::string shownCaption;
  forms->SetBeforeShow([&](IModalForm& f) { shownCaption = f.Caption(); });
  // The form is modal, so the record to pick and the closing answer must be queued before the
  // click that opens it; the click returns when the form has closed.
  DialogPicks::Push(8610);
  ScriptedDialogs()->PushAnswer(mrOk);
  layer->EditButtonClick();
  EXPECT_EQ(shownCaption, "Справочник слоев");
  EXPECT_EQ(layer->Get_Value(), "Панель параметров");
  EXPECT_EQ(layer->Get_Tag(), 8610);
  // The chosen layer has joined the history behind the clearing entry, which keeps place 0. This
  // entry is what lets the name alone be typed later on.
  EXPECT_EQ(layer->Get_PickList()->Item(1), "Панель параметров=8610");
  // Role-1 fields shown right below the selector.
  EXPECT_EQ(Names(true), WithHost({"$Layer", "$Layer.Код.Ограничение", "$Layer.Код",
                                   "$Layer.Имя.Ограничение", "$Layer.Имя"}));
  // From the pick list: the history item refills the panel under the
  // selector's name.
  layer->Set_Value("Очистить");
  EXPECT_EQ(Names(), WithHost({"$Layer"}));
  EXPECT_TRUE(sp_->Get_LayerId().IsNull());
  layer->Set_Value("Панель параметров");
  // Five more than the host's own: the selector and the operator and value of "Код" and of "Имя".
  // The role-2 fields are on the panel too, but not visible.
  EXPECT_EQ(Names(true).size(), kHostParams.size() + 5);
  EXPECT_EQ(Query<IspLayer>(item_)->Get_ConditionFor("$Layer")->Has("$Layer.Код"), true);
  // The layer type chosen in its handbook empties the selector.
  forms->SetBeforeShow(nullptr);
  DialogPicks::Push(2);
  ScriptedDialogs()->PushAnswer(mrOk);
  P("СлоиТип")->EditButtonClick();
  EXPECT_EQ(P("СлоиТип")->Get_Value(), "00.00.00.02");
  EXPECT_EQ(layer->Get_Value(), "");
  EXPECT_EQ(Names(), WithHost({"$Layer"}));
  // Cancelled: nothing changes.
  ScriptedDialogs()->PushAnswer(mrCancel);
  layer->EditButtonClick();
  EXPECT_EQ(layer->Get_Value(), "");
}

TEST_F(SpLayerDbTest, InvokeTakesPositionalArgumentsAndWritesReferencesBack) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  Ptr<IParam> p = P("$Layer.Сумма");
  auto cp = Query<IConnectionPointContainer>(p)->FindConnectionPoint(kParamEventsIid);
  ASSERT_TRUE(cp);
  auto sinks = cp->Connections();
  // One filling connects exactly one sink to a parameter; with a second one the same event would
  // be handled twice.
  ASSERT_EQ(sinks.size(), 1u);
  Ptr<IDispatch> sink = Query<IDispatch>(sinks[0]);
  ASSERT_TRUE(sink);
  EXPECT_TRUE(SupportsGuid(sinks[0].get(), kParamEventsIid));
  // By reference: the text comes back normalized, in the target's kind.
  AutoVariant text("7,25");
  // The arguments stand in reading order, first the parameter and then its text. The second refers
  // to the local variable "text", which is where the rewritten value must arrive.
  std::vector<AutoVariant> args = {AutoVariant(p), AutoVariant::ByRef(&text)};
  DispParams dp{args, {}};
  EXPECT_EQ(sink->Invoke(peSetValue, dispMethod, dp, nullptr, nullptr), kOk);
  EXPECT_EQ(text.AsString(), "7.25");
  // By value: nothing is written.
  std::vector<AutoVariant> byValue = {AutoVariant(p), AutoVariant("8,5")};
  DispParams dv{byValue, {}};
  EXPECT_EQ(sink->Invoke(peSetValue, dispMethod, dv, nullptr, nullptr), kOk);
  EXPECT_EQ(byValue[1].AsString(), "8,5");
  // Named arguments are refused.
  const DispId named[] = {1};
  DispParams dn{args, named};
  EXPECT_EQ(sink->Invoke(peSetValue, dispMethod, dn, nullptr, nullptr), kNoNamedArgs);
  // An unknown event does nothing.
  EXPECT_EQ(sink->Invoke(99, dispMethod, dp, nullptr, nullptr), kOk);
  // The check state is written back as an integer.
  AutoVariant state(5);
  P("$Layer.Сумма")->Set_Checked(true);
  std::vector<AutoVariant> check = {AutoVariant(p), AutoVariant::ByRef(&state)};
  DispParams dc{check, {}};
  EXPECT_EQ(sink->Invoke(peGetCheckState, dispMethod, dc, nullptr, nullptr), kOk);
  EXPECT_EQ(state.type(), AutoType::I4);
  EXPECT_EQ(state.AsInt(), 1);
}

TEST_F(SpLayerDbTest, AnEventAfterThePanelEndedDoesNothing) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  Ptr<IParam> p = P("$Layer.Код");
  // The test ends the object itself and then drops the three pointers to it. Because item_ is
  // null, TearDown's Detach does not send paDone again.
  item_->ExecAction(paDone, AutoVariant());
  sp_ = nullptr;
  conditions_ = nullptr;
  item_ = nullptr;  // the panel object is gone; its sinks stay on the parameters
  p->Set_Value("abc");
  // A live sink would have emptied this integer field, as it does with "двенадцать" in the test of
  // typed values.
  EXPECT_EQ(p->Get_Value(), "abc");  // not checked any more
  p->Set_Value("Очистить");
  EXPECT_EQ(p->Get_Result(), "Очистить");
  // More than the four host parameters are left, so "Очистить" was taken as plain text and removed
  // nothing.
  EXPECT_GT(panel_->Count(), 4);
}

TEST_F(SpLayerDbTest, ConditionVariables) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  // The pairs in "typed" are set in order, and "op" is the operator variable expected, with "-"
  // when it must be absent. A list such as "1,3" turns the default equality into "in", but a
  // chosen "Больше" stays. An incomplete masked code becomes a LIKE pattern without the dot and
  // leading zeros: "__1.20" gives "%120", "0_1.20" gives "_120" and "012.3_" gives "123_". The
  // complete "012.30" passes as typed with no operator.
  struct Case {
    std::vector<std::pair<const char*, const char*>> typed;
    const char* name;
    const char* value;
    const char* op;  // "-" for none
  } cases[] = {
      {{}, "$Layer.Код", "", "-"},
      {{{"$Layer.Код", "1,3"}}, "$Layer.Код", "1,3", "in"},
      {{{"$Layer.Код", "1,3"}, {"$Layer.Код.Ограничение", "Больше"}}, "$Layer.Код", "1,3", ">"},
      {{{"$Layer.Код", "2"}}, "$Layer.Код", "2", "="},
      {{{"$Layer.Имя", "Втор"}}, "$Layer.Имя", "Втор", "containing"},
      {{{"$Layer.Имя", "Вт"}, {"$Layer.Имя.Ограничение", "Начинается с"}}, "$Layer.Имя", "Вт", "starting"},
      {{{"$Layer.Флаг", "Не ограничивать"}}, "$Layer.Флаг", "", "-"},
      {{{"$Layer.Флаг", "Да"}}, "$Layer.Флаг", "1", "-"},
      {{{"$Layer.КБК", "__1.20"}}, "$Layer.КБК", "%120", "LIKE"},
      {{{"$Layer.КБК", "0_1.20"}}, "$Layer.КБК", "_120", "LIKE"},
      {{{"$Layer.КБК", "012.3_"}}, "$Layer.КБК", "123_", "LIKE"},
      {{{"$Layer.КБК", "012.30"}}, "$Layer.КБК", "012.30", "-"},
      // Invisible parameters give Null.
      {{}, "$Layer.Скрытое", "NULL", "-"},
      {{}, "$Layer.Обычное", "NULL", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one panel, so values and operators are first put back to their starting
    // state. Otherwise "Больше" from the third case would still rule in the fourth.
    for (auto n : {"$Layer.Код", "$Layer.Имя", "$Layer.Флаг", "$Layer.КБК"}) P(n)->Set_Value("");
    P("$Layer.Код.Ограничение")->Set_Value("Равно");
    P("$Layer.Имя.Ограничение")->Set_Value("Содержит строку");
    P("$Layer.Флаг")->Set_Value("Не ограничивать");
    for (auto& [n, t] : c.typed) P(n)->Set_Value(t);
    Ptr<IVariables> v = conditions_->Get_ConditionFor("$Layer");
    EXPECT_EQ(Text(v->Value(c.name)), c.value);
    const std::string op = std::string(c.name) + ".Ограничение";
    EXPECT_EQ(v->Has(op) ? Text(v->Value(op)) : "-", c.op);
  }
  // Several chosen codes: "in" and the unmasked codes.
  Ptr<IParam> kbk = P("$Layer.КБК");
  // With the check mark and check kind 16 the text is taken as several codes. Each loses its dot
  // and leading zeros, so "001.20,012.30" becomes "120,1230", unlike the single complete code
  // above. The edit button leaves the same two settings after a choice of several records.
  kbk->Set_Value("001.20,012.30");
  kbk->Set_Checked(true);
  kbk->Set_CheckKind(16);
  EXPECT_EQ(Text(Cond("$Layer.КБК")), "120,1230");
  EXPECT_EQ(Text(Cond("$Layer.КБК.Ограничение")), "in");
  // The panel-wide names never carry the prefix.
  P("НачальнаяДата")->Set_Value("01.01.2024");
  Ptr<IVariables> v = conditions_->Get_ConditionFor("$Layer");
  EXPECT_EQ(Text(v->Value("НачальнаяДата")), "01.01.2024");
  EXPECT_TRUE(v->Has("ТипДатыУнивер"));
  EXPECT_TRUE(v->Has("КонечнаяДата"));
  EXPECT_FALSE(v->Has("СлоиВерсия"));
  EXPECT_FALSE(v->Has("$Version.ВерсияДанных"));
  // A version parameter given to the panel: its value is passed, and the
  // next clearing removes it with the field parameters.
  Ptr<IParam> version = panel_->InsertParam(panel_->Count());
  version->Set_Name("$Version.ВерсияДанных");
  version->Set_Value("2");
  // The version parameter was inserted by the test and not by AddParams. Handing it over here is
  // what makes the panel object pass its value on and remove it with its own parameters.
  sp_->AddChildParam(version);
  EXPECT_EQ(Text(conditions_->Get_ConditionFor("$Layer")->Value("$Version.ВерсияДанных")), "2");
  // A set of variables is an object with a dispatch face but not a parameter, and it must be
  // refused with an error.
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp_->AddChildParam(Ptr<IDispatch>(Query<IDispatch>(CoVariables::Create()))); }), "(no error)");
  // The loop goes over v, which was fetched before the version parameter was handed over, so that
  // name does not come up. Each name must either begin with the prefix or be one of the three
  // panel-wide ones, never both and never neither.
  for (int i = 0; i < v->Count(); ++i) {
    const std::string n = v->NameAt(i);
    const bool panelWide = n == "ТипДатыУнивер" || n == "НачальнаяДата" || n == "КонечнаяДата";
    EXPECT_EQ(n.rfind("$Layer.", 0) == 0, !panelWide) << n;
  }
  // The dispatch face answers the same variables.
  Ptr<IDispatch> d = sp_->Get_Condition();
  ASSERT_TRUE(d);
  EXPECT_TRUE(Query<IVariables>(Ptr<IInterface>(d))->Has("$Layer.Код"));
  sp_->ClearParams();
  EXPECT_FALSE(panel_->Exists("$Version.ВерсияДанных"));
}

TEST_F(SpLayerDbTest, ConditionsOpenOnlyTheMatchingRows) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  P("$Layer.Код")->Set_Value("1,3");
  P("$Layer.Имя")->Set_Value("' or 1=1 --");
  Ptr<TLayersManager> m = GetLayersManager(project_);
  // Creates and opens a new layer on each call, so the conditions are read from the panel as it
  // stands at that moment.
  auto open = [&]() {
    Ptr<ILayer> layer;
    m->CreateLayer(Variant("Тест.Панель"), 0, layer);
    layer->Open(conditions_->Get_ConditionFor("$Layer"), false);
    return layer->GetData()->RecordCount();
  };
  // The two conditions are joined: codes 1 and 3 would match two rows, but no name contains the
  // typed text, so nothing is left.
  EXPECT_EQ(open(), 0);  // the hostile text is a value, never SQL
  P("$Layer.Имя")->Set_Value("");
  // An empty value lifts its restriction although its operator parameter is still set. The rows
  // with codes 1 and 3 remain.
  EXPECT_EQ(open(), 2);
  P("$Layer.Код.Ограничение")->Set_Value("Больше");
  P("$Layer.Код")->Set_Value("1");
  // Two rows again, but other ones: codes 2 and 3 are greater than 1.
  EXPECT_EQ(open(), 2);
  P("$Layer.Код")->Set_Value("");
  P("$Layer.Имя")->Set_Value("Втор");
  // The operator "Больше" is still chosen for the code but has no value, so it restricts nothing.
  // Only "Вторая" contains "Втор".
  EXPECT_EQ(open(), 1);
}

TEST_F(SpLayerDbTest, ScriptHandlersRunInOrderAndOnlyBelowTheMacroRoot) {
  auto ex = Query<TDravoScriptExecutor>(project_->ScriptExecutor());
  ASSERT_TRUE(ex);
  std::vector<std::string> log;
  // Makes a handler that logs what it was given and how many parameters the panel held at that
  // moment, which shows when it ran. The tag is copied because the handler outlives this call; the
  // log is used by reference.
  auto routine = [&](const std::string& tag) {
    return [&, tag](Variant& args) {
      // The first argument is reached through the array's own lower bound, so the handler does not
      // depend on where the counting starts.
      Ptr<IVariables> a = args.At(args.ArrayLow()).AsItf<IVariables>();
      std::string line = tag;
      if (a->Has("LayerID")) line += " LayerID=" + a->Value("LayerID").AsString();
      if (a->Has("Слой")) line += " Слой=" + a->Value("Слой").AsString();
      line += " params=" + std::to_string(panel_->Count());
      log.push_back(line);
      return Variant();
    };
  };
  ex->RegisterRoutine("ПриОчистке", routine("clear"));
  ex->RegisterRoutine("ПриЗаполнении", routine("add"));
  // Four ways of leaving the macro root: a step to the parent, a leading backslash, a drive
  // letter, and a path that begins properly but climbs out further on.
  for (const char* bad : {"..\\Чужое", "\\Корень", "C:\\Чужое", "Обработчики\\..\\..\\x"})
    EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp_->ConnectEventHandler(1, bad, "ПриОчистке", AutoVariant()); })
                  .find("недопустимое имя обработчика"),
              std::string::npos)
        << bad;
  sp_->AddLayerParam("", 4, AutoVariant(8610), false);  // clears the registry first
  auto params = CoVariables::Create();
  params->SetValue("Слой", Variant("Тест.Панель"));
  // Handlers connected before AddLayerParam would be lost with the registry it clears, so they are
  // connected after it.
  sp_->ConnectEventHandler(vz::txhClearParams, "Обработчики", "ПриОчистке", AutoVariant());
  sp_->ConnectEventHandler(vz::txhAddParams, "Обработчики", "ПриЗаполнении", ToAutoVariant(Variant(params)));
  P("$Layer")->Set_Value("Панель параметров");
  ASSERT_EQ(log.size(), 2u);
  // Choosing a layer runs the clearing handler before the filling one. The first sees five
  // parameters, the four of the host and the selector.
  EXPECT_EQ(log[0], "clear params=" + std::to_string(kHostParams.size() + 1));
  // Only the beginning is compared, since the number of parameters follows it. The LayerID comes
  // from the panel object and "Слой" from the variables given when the handler was connected, and
  // both reach the handler in one set.
  EXPECT_EQ(log[1].rfind("add LayerID=8610 Слой=Тест.Панель", 0), 0u) << log[1];
  // A handler that fails ends the run.
  ex->RegisterRoutine("Сбой", [](Variant&) -> Variant { throw Exception("сбой обработчика"); });
  // This handler joins "ПриОчистке" on the same event. Its exception is not swallowed but reaches
  // the caller of ClearParams.
  sp_->ConnectEventHandler(vz::txhClearParams, "Обработчики", "Сбой", AutoVariant());
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { sp_->ClearParams(); }).find("сбой обработчика"), std::string::npos);
}

TEST_F(SpLayerDbTest, ConnectionScriptsRegisterTheHandlersOfTheLayerParameter) {
  auto ex = Query<TDravoScriptExecutor>(project_->ScriptExecutor());
  ASSERT_TRUE(ex);
  // The macro's text is just a comment line; the work is done by the routine registered below
  // under the same name, "Подключить".
  project_->Registry()->WriteMacro(
      "Толвар\\Ресурсы\\Макросы\\Слои\\Обработчики\\ПанельПараметров\\Подключение", "Подключить", "// routine");
  std::vector<std::string> log;
  // The connection script: gets the panel and the handler parameters, and
  // registers a handler of the filling.
  ex->RegisterRoutine("Подключить", [&](Variant& args) {
    Ptr<IDispatch> panel = args.At(args.ArrayLow()).AsItf<IDispatch>();
    Ptr<IVariables> hp = args.At(args.ArrayLow() + 1).AsItf<IVariables>();
    // The handler parameters can be nil, as in the second half of this test, and are then logged
    // as "-".
    log.push_back("connect " + (hp ? hp->Value("Режим").AsString() : std::string("-")));
    // The filling handler is registered while the selector is still being added, and it already
    // runs for that same call: the log shows "connect" and then "filled".
    DispCall(panel.get(), "ConnectEventHandler",
             {AutoVariant(0), AutoVariant("Обработчики"), AutoVariant("ПриЗаполнении"), AutoVariant()});
    return Variant();
  });
  ex->RegisterRoutine("ПриЗаполнении", [&](Variant& args) {
    Ptr<IVariables> a = args.At(args.ArrayLow()).AsItf<IVariables>();
    log.push_back("filled " + std::string(a->Has("LayerID") ? a->Value("LayerID").AsString() : "-") +
                  (a->Value("Sender").IsInterface() ? " sender" : ""));
    return Variant();
  });
  auto hp = CoVariables::Create();
  hp->SetValue("Режим", Variant("просмотр"));
  auto params = CoVariables::Create();
  params->SetValue("ParamPrefix", Variant("Отбор"));
  // The index and the read-only mark are given as text on purpose. They must still be understood
  // as numbers, which the index 2 and the editor kind 0 below confirm.
  params->SetValue("FirstIndex", Variant("2"));
  params->SetValue("ReadOnly", Variant("1"));
  params->SetValue("LayerID", Variant(8610));
  params->SetValue("HandlersParams", Variant(hp));
  sp_->AddLayerParamEx(Query<IDispatch>(params));
  EXPECT_EQ(log, (std::vector<std::string>{"connect просмотр", "filled 8610 sender"}));
  Ptr<IParam> layer = P("Отбор.$Layer");
  EXPECT_EQ(layer->Get_Index(), 2);
  EXPECT_EQ(layer->Get_EditorKind(), 0);
  // No variables: a failing result; nil: no prefix, index 0, no layer.
  EXPECT_NE(ErrorOfSpLayerDbTest([&] { DispCall(Query<IDispatch>(item_).get(), "AddLayerParamEx", {AutoVariant(Query<IDispatch>(item_))}); }),
            "(no error)");
  sp_->ClearParams();
  log.clear();
  sp_->AddLayerParamEx(nullptr);
  EXPECT_EQ(P("$Layer")->Get_Index(), 0);
  // Without a layer the handler still gets a LayerID, and it is 0 rather than missing, which would
  // have been logged as "-".
  EXPECT_EQ(log, (std::vector<std::string>{"connect -", "filled 0 sender"}));
}

TEST_F(SpLayerDbTest, EditButtonOfALinkedFieldChoosesInItsHandbook) {
  // The demo's request lines: the name of the expense kind is linked to the
  // reference field "ВидРасходов"; its handbook gives the names.
  sp_->AddParams(AutoVariant("Бюджет.Заявки.Строки"), "*", "$Layer", 4, 1);
  Ptr<IParam> name = P("$Layer.НаименованиеВида");
  EXPECT_EQ(name->Get_EditorKind(), 4);
  EXPECT_EQ(P("$Layer.КодВидаРасходов")->Get_EditorKind(), 3 + 4);  // linked: the button added
  // Answers by the type of dialog instead of from a queue, so the number and order of the dialogs
  // need not be known. The custom ones are closed with OK and the others get the default for their
  // buttons.
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) {
    return r.type == TMsgDlgType::Custom ? int(mrOk) : SafeAnswer(r.buttons);
  });
  // Both picks are queued ahead of a single click, which makes it a choice of two records in one
  // opening of the form.
  for (long long id : {10001LL, 10003LL}) DialogPicks::Push(id);
  name->EditButtonClick();
  // Several names are joined by commas and each stands in quotes; a single name, as further down,
  // is written bare.
  EXPECT_EQ(name->Get_Value(), "\"Оплата труда\",\"Услуги связи\"");
  EXPECT_TRUE(name->Get_Checked());
  EXPECT_EQ(name->Get_CheckKind(), 16);
  // The text field's operator parameter has the last word.
  EXPECT_EQ(Text(Cond("$Layer.НаименованиеВида.Ограничение")), "containing");
  DialogPicks::Push(10004);
  name->EditButtonClick();
  EXPECT_EQ(name->Get_Value(), "Коммунальные услуги");
  // Choosing one record must also take back the check mark of the earlier multiple choice, or the
  // single name would still be taken as a list.
  EXPECT_FALSE(name->Get_Checked());
  // Cancelled: nothing changes.
  ScriptedDialogs()->SetAnswerer(nullptr);
  DialogPicks::Clear();
  name->EditButtonClick();
  EXPECT_EQ(name->Get_Value(), "Коммунальные услуги");
}

TEST_F(SpLayerDbTest, EditButtonOfAClassifierFieldAndOfAFieldWithoutLink) {
  sp_->AddParams(AutoVariant("Тест.Панель"), "*", "$Layer", 4, 1);
  // No linked-field information: nothing happens.
  Ptr<IParam> kbk = P("$Layer.КБК");
  kbk->Set_Value("001.20");
  kbk->EditButtonClick();
  EXPECT_EQ(kbk->Get_Value(), "001.20");
  // A classifier: the workplace's collection offers its records; the
  // marked ones are the codes, formatted with the mask.
  Ptr<IParam> sub = P("$Layer.Подстатья");
  EXPECT_EQ(sub->Get_EditorKind(), 4);
  std::string table;
  // This form is reached through the hook for the host's forms and not through the project's form
  // service. The hook refers to the local variable "table", so it has to be removed before the
  // test ends.
  SetHostFormsBeforeShow([&](IModalForm& f) {
    table = f.Caption();
    TStaticSet* rows = f.DataSet("ssCaption");
    // Marks each record of the form's set, with an Edit and a Post around the change so that it is
    // stored before moving on.
    for (rows->First(); !rows->Eof(); rows->Next()) {
      rows->Edit();
      rows->FieldByName("Выбран")->SetValue(Variant(true));
      rows->Post();
    }
  });
  ScriptedDialogs()->PushAnswer(mrOk);
  sub->EditButtonClick();
  EXPECT_EQ(table, "Выбор из классификатора KESRSubCode");
  EXPECT_EQ(sub->Get_Value(), "1,2");  // written by the mask from the left
  EXPECT_TRUE(sub->Get_Checked());
  EXPECT_EQ(sub->Get_CheckKind(), 16);
  // The codes go into the condition as a list with "in", the same outcome as for a masked field
  // whose codes were typed and checked by hand.
  EXPECT_EQ(Text(Cond("$Layer.Подстатья")), "1,2");
  EXPECT_EQ(Text(Cond("$Layer.Подстатья.Ограничение")), "in");
  SetHostFormsBeforeShow(nullptr);
  ScriptedDialogs()->PushAnswer(mrOk);  // the current record alone
  // With the hook gone no record is marked, so OK takes the current one, and the check mark left
  // by the multiple choice is removed.
  sub->EditButtonClick();
  EXPECT_EQ(sub->Get_Value(), "1");
  EXPECT_FALSE(sub->Get_Checked());
  ScriptedDialogs()->PushAnswer(mrCancel);
  sub->EditButtonClick();
  EXPECT_EQ(sub->Get_Value(), "1");
}

}  // namespace
}  // namespace vt
