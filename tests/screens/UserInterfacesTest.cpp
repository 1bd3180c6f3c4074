// User interfaces built by name from the descriptions of a demo database
// through the layers manager, their lifecycle and the controllers that
// create, place and remove them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <map>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/admin/DeveloperForms.h"
#include "lib/com/VizaZover.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/UserOptions.h"
#include "platform/controls/SectionFrame.h"
#include "lib/handbooks/LayerModalForm.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/HostMessages.h"
#include "platform/host/IniFile.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/UserInterfacesDef.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/db/Database.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/db/DbFixture.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreenUserInterfacesTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Counts its runs and keeps the last bag's "Интерфейс".
class TCounter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    ++runs;
    if (params && params->CheckValue("Результат")) params->Set_Value("Результат", Variant(answer));
    if (answerAlways && params) params->Set_Value("Результат", Variant(answer));
  }
  int runs = 0;
  bool answer = false;
  bool answerAlways = false;
};

const char* kCounterName = "Тест.Интерфейсы.Счетчик";

class UserInterfacesDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    // A described controller of the counter; screens over "Демо.Анкета"
    // (38061): one with an inner constant, its own listener, a property
    // value and an init step; one without structure rows; one without a
    // view; one whose view cannot be made; one with a property value and
    // no connections of its own.
    for (const char* sql : {
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8249001, 99000300, 8249001, 'Тест.Интерфейсы.Счетчик', 0, 0)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249010, 37031, 8249010, 'Тест.Экран', 38061)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, StrField02) values (8249011, 37032, 8249011, 8249010, 'Число', '42', 0, 0, 'Константа')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02) values (8249012, 8150000, 8249012, 8249010, '', 'ПослеУстановки', 8249001)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (8249013, 37033, 8249013, 8249010, 'Заголовок', 'Экран')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03) values (8249014, 99000302, 8249014, 8249010, 8249001, 'Счет', 0)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249020, 37031, 8249020, 'Тест.БезСтруктуры', 38061)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02) values (8249021, 8150000, 8249021, 8249020, '', 'ДоУдаления', 8249001)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249030, 37031, 8249030, 'Тест.БезПредставления', NULL)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249041, 37001, 8249041, 'Тест.НетТакого', 0)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249040, 37031, 8249040, 'Тест.ЧужоеПредставление', 8249041)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01) values (8249050, 37048, 8249050, 'Тест.Место', 'Тест.МестоКельв')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8249060, 37031, 8249060, 'Тест.БезПодключений', 38061)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (8249061, 37033, 8249061, 8249060, 'Заголовок', 'Без подключений')",
         })
      qm->ProcessQuery(false, sql);
  }

  void SetUp() override {
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    counter_ = Make<TCounter>();
    RegisterController(kCounterName, counter_);
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    counter_ = nullptr;
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  static Ptr<IUserInterface> Ui(const std::string& name, IParamValues* init = nullptr) {
    Ptr<IUserInterface> ui;
    ObjectFactory().CreateObjectGetItf<IUserInterface>(name, ui, init);
    return ui;
  }
  static std::string Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<TCounter> counter_;
};

TEST_F(UserInterfacesDb, RegistrationsOfTheTwoUnits) {
  std::vector<std::string> run = LastModuleInitRun();
  auto at = [&](const char* n) { return std::find(run.begin(), run.end(), n) - run.begin(); };
  EXPECT_LT(at("uLayerViews"), at("uUserInterfacesDef"));
  EXPECT_LT(at("uUserInterfacesDef"), at("uUserInterfacesStd"));
  EXPECT_TRUE(ObjectFactory().GetFactory("System.UserInterfaces"));
  EXPECT_TRUE(ObjectFactory().GetFactory("System.KelvWorkplaces"));
  for (const char* c : {kConnectToObjFromItfDefName, kCreateAndInstallInterfaceName, kUninstallAndFreeInterfaceName,
                        kInstallInterfaceName, kUninstallInterfaceName, kNotifyInterfaceName, kShowComponentsListName,
                        kShowPropertyTreeName})
    EXPECT_TRUE(ControllerRegistered(c)) << c;
  auto names = ObjectFactory().GetFactory("System.UserInterfaces")->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Тест.Экран"), names.end());
}

TEST_F(UserInterfacesDb, ANameInOtherLetterCaseFindsItsDescriptionAndBuildsTheScreen) {
  Ptr<IUserInterface> ui = Ui("тест.ЭКРАН");
  ASSERT_TRUE(ui);
  auto* declared = dynamic_cast<TDeclaredUserInterface*>(ui.get());
  ASSERT_TRUE(declared);
  EXPECT_EQ(declared->Name(), "Тест.Экран");
  // Inner object, own property value, init step; the listener waits.
  EXPECT_EQ(ui->Get_PropertyValue("Число").AsString(), "42");
  EXPECT_EQ(ui->Get_PropertyValue("Заголовок").AsString(), "Экран");
  EXPECT_EQ(counter_->runs, 1) << "the init pipeline ran once";
  EXPECT_EQ(ui->Get_PropertyValue("Интерфейс").AsItf<IUserInterface>().get(), ui.get());
  ASSERT_TRUE(ui->Get_View());
  TControl* control = Query<IViewControl>(ui->Get_View())->Get_Control();
  EXPECT_EQ(control->Parent(), nullptr) << "taken off the hidden form after the build";
  // Install fires "ПослеУстановки".
  auto* host = new TPanel();
  ui->Install(host, alClient);
  EXPECT_EQ(control->Parent(), host);
  EXPECT_EQ(control->Align(), alClient);
  EXPECT_EQ(counter_->runs, 2);
  ui->Uninstall(nullptr);
  EXPECT_EQ(control->Parent(), nullptr);
  ui->Finalize();
  EXPECT_EQ(declared->Connections(), nullptr);
  FreeControl(host);
}

TEST_F(UserInterfacesDb, EmptyStructureRowsRunNoFillerAndKeepOnlyTheOwnConnections) {
  Ptr<IUserInterface> ui = Ui("Тест.БезСтруктуры");
  ASSERT_TRUE(ui);
  auto* declared = dynamic_cast<TDeclaredUserInterface*>(ui.get());
  ASSERT_TRUE(declared->Connections());
  EXPECT_EQ(declared->Connections()->Count(), 1);
  EXPECT_EQ(declared->GetInternalObjectsName(), "Интерфейс,Представление");
  EXPECT_EQ(counter_->runs, 0) << "no init pipeline";
  ui->Uninstall(nullptr);
  EXPECT_EQ(counter_->runs, 1) << "own listener on ДоУдаления";
  ui->Finalize();
}

TEST_F(UserInterfacesDb, AScreenWithoutConnectionsGoesWithItsLastReferenceAndTakesItsViewAlong) {
  // The screen answers itself from its cache, yet the cache does not keep
  // it: dropping the last reference frees it, and its cache finalizes the
  // view it owns. (A screen with listeners of its own is held by their
  // callers until it is finalized.)
  for (const char* name : {"Тест.БезПодключений"}) {
    Ptr<IUserInterface> ui = Ui(name);
    ASSERT_TRUE(ui) << name;
    EXPECT_EQ(ui->Get_PropertyValue("Интерфейс").AsItf<IUserInterface>().get(), ui.get()) << name;
    Ptr<IObjectCache> cache = dynamic_cast<TStdUserInterface*>(ui.get())->Cache();
    Ptr<IObject> view = Query<IObject>(ui->Get_View());
    ASSERT_TRUE(view) << name;
    ui = nullptr;
    EXPECT_FALSE(cache->Contains("Интерфейс")) << name << ": the screen outlived its last reference";
    EXPECT_TRUE(cache->Get("Интерфейс").IsClear()) << name;
    EXPECT_FALSE(view->Finalized()) << name << ": the cache still holds the view";
    cache = nullptr;
    EXPECT_TRUE(view->Finalized()) << name;
  }
}

TEST_F(UserInterfacesDb, FailuresOfTheDescriptionCreateNothing) {
  EXPECT_FALSE(Ui("Тест.НетТакогоИнтерфейса"));
  EXPECT_EQ(Message([] { Ui("Тест.БезПредставления"); }), "Не задано представление интерфейса \"Тест.БезПредставления\"");
  EXPECT_EQ(Message([] { Ui("Тест.ЧужоеПредставление"); }),
            "Представление с именем \"Тест.НетТакого\" не зарегистрировано");
  TWinControl* fictive = FictiveFormOfFactory();
  ASSERT_TRUE(fictive);
  EXPECT_EQ(fictive->ControlCount(), 0);
}

TEST_F(UserInterfacesDb, WrittenHasChangesIsStoredButReadingAnswersUpdatesPending) {
  Ptr<IUserInterface> ui = Ui("Тест.Экран");
  ui->Set_PropertyValue("ЕстьИзменения", Variant(true));
  auto* std = dynamic_cast<TStdUserInterface*>(ui.get());
  EXPECT_TRUE(std->Cache()->Get("ЕстьИзменения").AsBool());
  EXPECT_FALSE(ui->Get_PropertyValue("ЕстьИзменения").AsBool());
  ui->Finalize();
}

TEST_F(UserInterfacesDb, InitWithABagReplacesSameNamedValues) {
  auto first = Make<TParamValues>();
  first->Set_Value("А", Variant(1));
  Ptr<IUserInterface> ui = Ui("Тест.Экран", first.get());
  EXPECT_EQ(ui->Get_PropertyValue("А").AsInt(), 1);
  ui->Init(nullptr);
  EXPECT_EQ(ui->Get_PropertyValue("А").AsInt(), 1);
  auto bag = Make<TParamValues>();
  bag->Set_Value("А", Variant(2));
  bag->Set_Value("Интерфейс", Variant("заменён"));
  ui->Init(bag.get());
  EXPECT_EQ(ui->Get_PropertyValue("А").AsInt(), 2);
  EXPECT_EQ(ui->Get_PropertyValue("Интерфейс").AsString(), "заменён");
  EXPECT_EQ(ui->Get_PropertyValue("Число").AsString(), "42");
  ui->Finalize();
}

TEST_F(UserInterfacesDb, ControllerErrorsNameTheirObject) {
  auto container = NewControlView(new TPanel(), true);
  auto bag = Make<TParamValues>();
  bag->Set_Value("ИмяИнтерфейса", Variant("Тест.Нет"));
  bag->Set_Value("Подложка", Variant(Ptr<IView>(container)));
  EXPECT_EQ(Message([&] { CreateController(kCreateAndInstallInterfaceName)->Perform(bag.get()); }),
            "Интерфейс с именем \"Тест.Нет\" не зарегистрирован");
  auto cache = Make<TObjectCache>();
  cache->Put("Тест.Нет", Variant("строка"), false);
  bag->Set_Value("Кэш", Variant(Ptr<IObjectCache>(cache)));
  EXPECT_EQ(Message([&] { CreateController(kCreateAndInstallInterfaceName)->Perform(bag.get()); }),
            "Не могу получить интерфейс с именем \"Тест.Нет\" из кэша");
  auto props = Make<TParamValues>();
  props->Set_Value("Объект", Variant("Тест.НеОбъект"));
  EXPECT_EQ(Message([&] { CreateController(kShowPropertyTreeName)->Perform(props.get()); }),
            "Невозможно создать объект \"Тест.НеОбъект\"");
  auto connect = Make<TParamValues>();
  connect->Set_Value("Объект", Variant(Ptr<IObject>(cache)));
  connect->Set_Value("ИмяИнтерфейса", Variant("Тест.Нет"));
  connect->Set_Value("ИмяОбъекта", Variant("Число"));
  EXPECT_EQ(Message([&] { CreateController(kConnectToObjFromItfDefName)->Perform(connect.get()); }),
            "Описание интерфейса с именем \"Тест.Нет\" не найдено");
  // An inner object without settings rows connects nothing.
  connect->Set_Value("ИмяИнтерфейса", Variant("тест.экран"));
  CreateController(kConnectToObjFromItfDefName)->Perform(connect.get());
  EXPECT_TRUE(connect->Get_Value("Подключения").IsClear() ||
              connect->Get_Value("Подключения").AsItf<IList>()->Count() == 0);
  container->Finalize();
}

TEST_F(UserInterfacesDb, ACachedScreenIsInstalledTwiceWithoutItsInitialValues) {
  auto host = NewControlView(new TPanel(), true);
  auto* container = dynamic_cast<ILayoutContainer*>(host.get());
  ASSERT_TRUE(container);
  container->Set_LayoutManager(Make<TLayoutManager>());
  auto cache = Make<TObjectCache>();
  auto init = Make<TParamValues>();
  init->Set_Value("Метка", Variant(1));
  auto bag = Make<TParamValues>();
  bag->Set_Value("ИмяИнтерфейса", Variant("Тест.Экран"));
  bag->Set_Value("Подложка", Variant(Ptr<IView>(host)));
  bag->Set_Value("Кэш", Variant(Ptr<IObjectCache>(cache)));
  bag->Set_Value("ПараметрыИнициализации", Variant(Ptr<IParamValues>(init)));
  CreateController(kCreateAndInstallInterfaceName)->Perform(bag.get());
  Ptr<IUserInterface> first = bag->Get_Value("Интерфейс").AsItf<IUserInterface>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Get_PropertyValue("Метка").AsInt(), 1);
  first->Set_PropertyValue("Метка", Variant(5));
  CreateController(kCreateAndInstallInterfaceName)->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("Интерфейс").AsItf<IUserInterface>().get(), first.get());
  EXPECT_EQ(first->Get_PropertyValue("Метка").AsInt(), 5);
  TControl* control = Query<IViewControl>(first->Get_View())->Get_Control();
  EXPECT_EQ(control->Parent(), host->Get_Control());
  // Uninstall and free through a path; the holder's value becomes Null.
  auto remove = Make<TParamValues>();
  remove->Set_Value("Владелец", Variant(Ptr<IObjectCache>(cache)));
  remove->Set_Value("Подложка", Variant(Ptr<IView>(host)));
  remove->Set_Value("ПутьКИнтерфейсу", Variant("\"Тест.Экран\""));
  CreateController(kUninstallAndFreeInterfaceName)->Perform(remove.get());
  EXPECT_TRUE(first->Finalized());
  EXPECT_FALSE(cache->Contains("Тест.Экран"));
  // A path to Null changes nothing.
  CreateController(kUninstallAndFreeInterfaceName)->Perform(remove.get());
  cache->Finalize();
  host->Finalize();
}

TEST_F(UserInterfacesDb, UninstallWithNullDoesNothingButAMissingEntryFails) {
  auto host = NewControlView(new TPanel(), true);
  auto bag = Make<TParamValues>();
  bag->Set_Value("Подложка", Variant(Ptr<IView>(host)));
  EXPECT_THROW(CreateController(kUninstallInterfaceName)->Perform(bag.get()), ERequiredParamMissing);
  bag->Set_Value("Интерфейс", Variant::Null());
  EXPECT_NO_THROW(CreateController(kUninstallInterfaceName)->Perform(bag.get()));
  host->Finalize();
}

TEST_F(UserInterfacesDb, KelvWorkplacesListOneColumnAndCreateByTheOther) {
  auto f = ObjectFactory().GetFactory("System.KelvWorkplaces");
  auto names = f->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Тест.МестоКельв"), names.end());
  EXPECT_TRUE(f->CreateObject("тест.место", nullptr));
  EXPECT_FALSE(f->CreateObject("Тест.МестоКельв", nullptr));
}

TEST_F(UserInterfacesDb, TheDescriptionAnswersItsViewSettingsAndSourceFacesOfTheScreenDescriptions) {
  Ptr<IUserInterfaceDef> def = FindUserInterfaceDef("Тест.Экран");
  ASSERT_TRUE(def);
  // The view reference is the view description itself.
  Ptr<IViewDef> view = def->Get_View();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Get_Name(), "Демо.Анкета");
  EXPECT_TRUE(Query<ICompositeViewDef>(view));
  EXPECT_THROW(def->Set_View(view), ENotImplemented);
  // The settings of the screen are the record, seen as the settings that
  // view components answer; their property values are one interface.
  Ptr<IComponentSettingsDef> settings = def->Get_TypeSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(Query<IUserInterfaceDef>(settings).get(), def.get());
  EXPECT_FALSE(settings->Get_ExtConnectionPoints());
  // The inner-object rows of the foundation answer the same settings.
  Ptr<IList> inner = def->Get_Properties();
  ASSERT_EQ(inner->Count(), 1);
  EXPECT_TRUE(inner->Get(0).AsItf<IComponentSettingsDef>());
  EXPECT_EQ(inner->Get(0).AsItf<IObjectCompositionDef>()->Get_ChildObjectName(), "Число");
  Ptr<IList> own = settings->Get_PropValues();
  ASSERT_EQ(own->Count(), 1);
  auto value = own->Get(0).AsItf<IPropertyValueDef>();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Get_PropertyName(), "Заголовок");
  EXPECT_EQ(value->Get_Value(), "Экран");
  Ptr<IList> children = Query<ICompositeViewDef>(view)->Get_ChildViews();
  ASSERT_GT(children->Count(), 0);
  Ptr<IComponentSettingsDef> child = children->Get(0).AsItf<IViewComponentDef>()->Get_ComponentSettings();
  Ptr<IList> childValues = child->Get_PropValues();
  ASSERT_GT(childValues->Count(), 0);
  auto childValue = childValues->Get(0).AsItf<IPropertyValueDef>();
  ASSERT_TRUE(childValue);
  EXPECT_FALSE(childValue->Get_PropertyName().empty());
  EXPECT_THROW(childValue->Set_PropertyName("Другое"), ENotImplemented) << "named by its property row";
  // Both factories tell their description layer and name column.
  struct Case {
    const char* factory;
    const char* layer;
    const char* column;
  };
  for (const Case& c : {Case{"System.UserInterfaces", kUserInterfacesAlias, "Наименование"},
                        Case{"System.KelvWorkplaces", kKelvWorkplacesAlias, "ИмяРабочегоМестаКельв"}}) {
    auto source = Query<IDescriptionSourceFactory>(ObjectFactory().GetFactory(c.factory));
    ASSERT_TRUE(source) << c.factory;
    EXPECT_EQ(source->GetComponentClassName(), c.layer);
    EXPECT_EQ(source->GetComponentNameAttribute(), c.column);
  }
}

TEST_F(UserInterfacesDb, TheSectionAnswersTheProjectItemActionsAndShowsTheRememberedScreenAtInit) {
  auto section = Make<TaxVizaZover>();
  // Before the project: only the screen name and the close question pass.
  EXPECT_FALSE(section->CanAction(paInit, AutoVariant()));
  EXPECT_TRUE(section->CanAction(vzSetScreenName, AutoVariant()));
  EXPECT_EQ(Message([&] { section->ExecAction(paDoPrimary, AutoVariant()); }), "Не установлена ссылка на project");
  EXPECT_EQ(section->ExecAction(vzSetScreenName, AutoVariant("Тест.Экран")).AsString(), "Тест.Экран");
  EXPECT_TRUE(section->ExecAction(vzSetScreenName, AutoVariant::Null()).IsNull()) << "a copy of the parameter";
  EXPECT_EQ(section->ScreenName(), "Тест.Экран") << "Null keeps the name";
  EXPECT_EQ(section->ExecAction(vzCanClose, AutoVariant()).AsString(), "");
  EXPECT_FALSE(section->Current()) << "nothing is made before Init";

  Ptr<IProject> project = NewProject();
  project->SetQueryManager(NewManager());
  section->Set_Project(Ptr<IInterface>(project));
  struct Can {
    int action;
    bool answer;
  };
  for (const Can& c : {Can{paDoPrimary, false}, Can{paInit, true}, Can{paDone, true}, Can{paActivate, false},
                       Can{paDeActivate, false}})
    EXPECT_EQ(section->CanAction(c.action, AutoVariant()), c.answer) << c.action;
  EXPECT_EQ(Message([&] { section->ExecAction(paActivate, AutoVariant()); }),
            "Объект \"TaxVizaZover\" не был инициализирован");

  const int uses = manager_->UseCount();
  EXPECT_TRUE(section->ExecAction(paInit, AutoVariant()).AsBool());
  EXPECT_EQ(manager_->UseCount(), uses + 1) << "one use from Init to Done";
  Ptr<IUserInterface> ui = section->Current();
  ASSERT_TRUE(ui) << section->InitError();
  EXPECT_EQ(Query<IViewControl>(ui->Get_View())->Get_Control()->Parent(), section->ClientPanel());
  EXPECT_TRUE(section->ExecAction(paInit, AutoVariant("не число")).AsBool()) << "a second Init does nothing";
  EXPECT_EQ(section->ScreenCount(), 1);
  EXPECT_EQ(manager_->UseCount(), uses + 1);

  // Primary refreshes; Activate and DeActivate answer True; a menu command
  // finds no item; an unknown code answers Unassigned.
  auto refreshed = Make<TCounter>();
  Query<IEventedObject>(ui)->ConnectController(kUiEventRefresh, refreshed);
  EXPECT_TRUE(section->ExecAction(paDoPrimary, AutoVariant()).AsBool());
  EXPECT_EQ(refreshed->runs, 1);
  EXPECT_TRUE(section->ExecAction(paActivate, AutoVariant()).AsBool());
  EXPECT_TRUE(section->Active());
  EXPECT_TRUE(section->ExecAction(paDeActivate, AutoVariant()).AsBool());
  EXPECT_TRUE(section->ExecAction(paDeActivate, AutoVariant()).AsBool());
  EXPECT_FALSE(section->Active());
  EXPECT_FALSE(section->ExecAction(vzMenuCommand, AutoVariant(3)).AsBool());
  EXPECT_TRUE(section->ExecAction(7, AutoVariant()).IsEmpty());

  // Unsaved changes of the current screen keep the section open.
  auto pending = Make<TCounter>();
  pending->answer = pending->answerAlways = true;
  Query<IEventedObject>(ui)->ConnectController(kUiEventAskUpdates, pending);
  EXPECT_EQ(section->ExecAction(vzCanClose, AutoVariant()).AsString(), "Нельзя закрыть интерфейс");

  EXPECT_TRUE(section->ExecAction(paDone, AutoVariant()).AsBool());
  EXPECT_FALSE(section->Initialized());
  EXPECT_EQ(section->ScreenCount(), 0);
  EXPECT_TRUE(ui->Finalized());
  EXPECT_EQ(manager_->UseCount(), uses) << "the use is given back";
  EXPECT_EQ(section->ExecAction(vzCanClose, AutoVariant()).AsString(), "") << "no screen after Done";

  // A remembered name that nothing registers: Init shows the error and
  // succeeds; Done before a new Init is allowed.
  ScriptedDialogs()->ClearJournal();
  section->ExecAction(vzSetScreenName, AutoVariant("Тест.Нет"));
  EXPECT_TRUE(section->ExecAction(paInit, AutoVariant()).AsBool());
  EXPECT_TRUE(section->Initialized());
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text,
            "Ошибка инициализации интерфейса: Интерфейс с именем Тест.Нет не зарегистрирован");
  EXPECT_FALSE(section->Current());
  EXPECT_TRUE(section->ExecAction(paDone, AutoVariant()).AsBool());
  EXPECT_TRUE(section->ExecAction(paDone, AutoVariant()).AsBool());
  EXPECT_EQ(manager_->UseCount(), uses);
  section->Finalize();
}

TEST_F(UserInterfacesDb, TheSectionKeepsScreensByNameAndSwitchesBetweenThem) {
  auto section = Make<TaxVizaZover>();
  EXPECT_EQ(section->Control()->Name(), "axVizaZover");
  EXPECT_STREQ(section->Control()->ClassName(), "TaxVizaZover");
  EXPECT_EQ(section->ClientPanel()->Name(), "pVizaZover");
  section->SwitchTo("Тест.Экран");
  Ptr<IUserInterface> first = section->Current();
  ASSERT_TRUE(first);
  TControl* firstControl = Query<IViewControl>(first->Get_View())->Get_Control();
  EXPECT_EQ(firstControl->Parent(), section->ClientPanel());
  EXPECT_EQ(firstControl->Align(), alClient);
  section->SwitchTo("Тест.БезСтруктуры");
  EXPECT_EQ(firstControl->Parent(), nullptr) << "the current one is uninstalled";
  section->SwitchTo("тест.экран");
  EXPECT_EQ(section->Current().get(), first.get()) << "reused by name";
  EXPECT_EQ(section->ScreenCount(), 2);
  // The primary action refreshes the current screen.
  auto refreshed = Make<TCounter>();
  first->Get_View();  // keeps the screen alive across the calls below
  Query<IEventedObject>(first)->ConnectController(kUiEventRefresh, refreshed);
  section->DoPrimary();
  EXPECT_EQ(refreshed->runs, 1);
  section->SwitchTo("");
  EXPECT_FALSE(section->Current());
  EXPECT_EQ(firstControl->Parent(), nullptr);
  EXPECT_EQ(Message([&] { section->SwitchTo("Тест.Нет"); }), "Интерфейс с именем Тест.Нет не зарегистрирован");
  // A failing start is shown, not raised.
  ScriptedDialogs()->ClearJournal();
  EXPECT_FALSE(section->Start("Тест.БезПредставления"));
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text,
            "Ошибка инициализации интерфейса: Не задано представление интерфейса \"Тест.БезПредставления\"");
  section->End();
  EXPECT_EQ(section->ScreenCount(), 0);
  EXPECT_TRUE(first->Finalized());
  section->Finalize();
}

TEST_F(UserInterfacesDb, PropertiesMessageOnlyWithTheUserOption) {
  struct TDialogs : TBaseObject, IDeveloperDialogs {
    int ShowComponentsList(const Ptr<IList>&) override { return 0; }
    int ShowPropertyTree(int mode, const Ptr<IObject>& root) override {
      ++runs;
      lastMode = mode;
      last = root;
      return 0;
    }
    int runs = 0, lastMode = -1;
    Ptr<IObject> last;
  };
  Ptr<IDeveloperDialogs> saved = DeveloperDialogs();
  auto dialogs = Make<TDialogs>();
  SetDeveloperDialogs(dialogs);
  // The two screen hosts: the project section and the layer modal form
  // (made as the control of "_Платформа.Представления.Форма").
  auto section = Make<TaxVizaZover>();
  Ptr<IViewControl> made;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IViewControl>("_Платформа.Представления.Форма", made));
  auto* form = dynamic_cast<TLayerModalForm*>(dynamic_cast<TControlHolder*>(made.get())->Take());
  ASSERT_TRUE(form);
  EXPECT_STREQ(form->ClassName(), "TLayerModalForm");
  auto* inside = NewControl<TPanel>(form);
  EXPECT_EQ(GetWaferObj(inside), form) << "the screen-key routines find the form as the host";
  struct Host {
    TControl* control;
    std::function<Ptr<IUserInterface>()> place;
  };
  Ptr<IUserInterface> modal = Ui("Тест.БезСтруктуры");
  ASSERT_TRUE(modal);
  for (const Host& h : {Host{section->Control(),
                             [&] {
                               section->SwitchTo("Тест.Экран");
                               return section->Current();
                             }},
                        Host{form, [&] {
                               form->SetUserInterface(modal);
                               return modal;
                             }}}) {
    dialogs->runs = 0;
    // Without a screen nothing is asked.
    SendHostMessage(h.control, kMsgShowProperties, 0, nullptr);
    Ptr<IUserInterface> shown = h.place();
    SendHostMessage(h.control, kMsgShowProperties, 0, nullptr);
    EXPECT_EQ(dialogs->runs, 0) << "the option is off";
    // The option lives in the program's INI file.
    auto dir = std::filesystem::temp_directory_path() / ("vt_ui_options_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetProgramFilePath((dir / "host.exe").string());
    for (const char* value : {"1", "0"}) {
      WriteFileAtomically((dir / "host.ini").string(), std::string("[Vozadi]\nInterfaceProperties=") + value + "\n");
      manager_->UserOptions().Refresh();
      SendHostMessage(h.control, kMsgShowProperties, 0, nullptr);
    }
    EXPECT_EQ(dialogs->runs, 1) << "once, with the option on";
    EXPECT_EQ(dialogs->lastMode, 1);
    EXPECT_EQ(Query<IUserInterface>(dialogs->last).get(), shown.get());
    std::filesystem::remove_all(dir);
    SetProgramFilePath("");
    manager_->UserOptions().Refresh();
    dialogs->last = nullptr;
  }
  form->SetUserInterface(nullptr);
  modal->Finalize();
  FreeControl(form);
  section->Finalize();
  SetDeveloperDialogs(saved);
}

TEST_F(UserInterfacesDb, DeveloperDialogsShowTheStructureAndTheProperties) {
  Ptr<IUserInterface> ui = Ui("Тест.Экран");
  std::string structure, properties, caption;
  bool choice = false;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) -> int {
    caption = r.text;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = dynamic_cast<TfControlsListForm*>(w)) structure = f->TreeText();
      if (auto* f = dynamic_cast<TfPropView*>(w)) {
        properties = f->TreeText();
        choice = f->Choice() != nullptr;
      }
    }
    return mrCancel;
  });
  auto bag = Make<TParamValues>();
  bag->Set_Value("Интерфейс", Variant(ui));
  CreateController(kShowComponentsListName)->Perform(bag.get());
  EXPECT_EQ(caption, "Структура интерфейса");
  EXPECT_EQ(structure.rfind("Список объектов интерфейса\n", 0), 0u) << structure;
  EXPECT_NE(structure.find("омпонент типа: TDeclaredUserInterface"), std::string::npos) << structure;
  EXPECT_NE(structure.find("Точка подключения: ПослеУстановки. Подключено контроллеров: "), std::string::npos)
      << structure;
  // Another object: a list of that one object.
  auto cache = Make<TObjectCache>();
  bag->Set_Value("Интерфейс", Variant(Ptr<IObject>(cache)));
  structure.clear();
  CreateController(kShowComponentsListName)->Perform(bag.get());
  // Not an evented object: nothing under the root.
  EXPECT_EQ(structure, "Список объектов интерфейса\n") << structure;

  auto props = Make<TParamValues>();
  props->Set_Value("Объект", Variant(ui));
  CreateController(kShowPropertyTreeName)->Perform(props.get());
  EXPECT_EQ(caption, "Свойства объекта");
  EXPECT_NE(properties.find("ЕстьИзменения {"), std::string::npos) << properties;
  EXPECT_NE(properties.find("Элемент {"), std::string::npos) << properties;
  EXPECT_FALSE(choice);
  // Mode 0 without an object: the dialog offers its own choice.
  auto empty = Make<TParamValues>();
  empty->Set_Value("ТипВыбора", Variant(0));
  properties = "?";
  CreateController(kShowPropertyTreeName)->Perform(empty.get());
  EXPECT_EQ(properties, "");
  EXPECT_TRUE(choice);
  ScriptedDialogs()->Reset();
  cache->Finalize();
  ui->Finalize();
}

// ---------------------------------------------------------------------------
// Lifecycle over hand-made views (no descriptions needed).

// An object whose every property answers one value and counts the reads.
class TProbe : public TBaseObject {
 public:
  explicit TProbe(Variant v) : value(std::move(v)) {}
  int MapPropName(const std::string&) override { return 0; }
  Variant Get_PropValue(const std::string&) override {
    ++reads;
    return value;
  }
  Variant value;
  int reads = 0;
};

// A view whose "Элемент" is a cache of elements.
class TFakeView : public TEventedObject, public virtual IView {
 public:
  TFakeView() : elements(Make<TObjectCache>()) {}
  std::string Get_Name() override { return "Вид"; }
  void Set_Name(const std::string&) override {}
  Ptr<IEventedObject> Get_EventedObject() override { return Ptr<IEventedObject>(this); }
  int MapPropName(const std::string&) override { return 0; }
  Variant Get_PropValue(const std::string& name) override {
    return name == "Элемент" ? Variant(Ptr<IObjectCache>(elements)) : Variant::Null();
  }
  Ptr<TObjectCache> elements;
};

Ptr<TStdUserInterface> WithModel(Variant model) {
  auto ui = Make<TStdUserInterface>(Make<TFakeView>(), true, nullptr);
  if (!model.IsEmpty()) ui->Set_PropertyValue("Модель", Variant(Ptr<IObject>(Make<TProbe>(model))));
  return ui;
}

TEST(UserInterfaceUpdates, SaveButtonThenModel) {
  struct Case {
    const char* what;
    Variant button;  // Empty: no button
    Variant model;   // Empty: no model
    bool expected;
    int eventRuns;
  } cases[] = {
      {"button false, model true", Variant(false), Variant(true), true, 0},
      {"button true", Variant(true), Variant(false), true, 0},
      {"no button, handler answers nothing, model false", Variant(), Variant(false), false, 1},
      {"no button, no model", Variant(), Variant(), false, 1},
  };
  for (const auto& c : cases) {
    auto ui = WithModel(c.model);
    auto* view = dynamic_cast<TFakeView*>(ui->Get_View().get());
    if (!c.button.IsEmpty())
      view->elements->Put("Кнопка_Сохранение", Variant(Ptr<IObject>(Make<TProbe>(c.button))), false);
    auto counter = Make<TCounter>();
    ui->ConnectController(kUiEventAskUpdates, counter);
    EXPECT_EQ(ui->UpdatesPending(), c.expected) << c.what;
    EXPECT_EQ(counter->runs, c.eventRuns) << c.what;
    ui->Finalize();
  }
}

TEST(UserInterfaceUpdates, HandlerAnswerAndFailingProbes) {
  auto ui = WithModel(Variant());
  auto counter = Make<TCounter>();
  counter->answerAlways = true;
  counter->answer = true;
  ui->ConnectController(kUiEventAskUpdates, counter);
  EXPECT_TRUE(ui->UpdatesPending());
  // A model whose value is no Boolean is a failing probe: no error.
  ui->Set_PropertyValue("Модель", Variant(Ptr<IObject>(Make<TProbe>(Variant("не число")))));
  counter->answer = false;
  EXPECT_NO_THROW(ui->UpdatesPending());
  EXPECT_FALSE(ui->UpdatesPending());
  ui->Finalize();
}

TEST(UserInterfaceUpdates, CacheOfScreensIsFinal) {
  struct Case {
    bool first, second, expected;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    auto ui = WithModel(Variant(true));
    auto a = WithModel(Variant(c.first));
    auto b = WithModel(Variant(c.second));
    auto screens = Make<TObjectCache>();
    screens->Put("А", Variant(Ptr<IUserInterface>(a)), false);
    screens->Put("Б", Variant(Ptr<IUserInterface>(b)), false);
    auto link = Make<TObjectCache>();
    auto inner = Make<TObjectCache>();
    inner->Put("КэшИнтерфейсов", Variant(Ptr<IObjectCache>(screens)), false);
    link->Put("Кэш", Variant(Ptr<IObjectCache>(inner)), false);
    ui->Set_PropertyValue("Связь", Variant(Ptr<IObjectCache>(link)));
    EXPECT_EQ(ui->UpdatesPending(), c.expected);
    auto* model = dynamic_cast<TProbe*>(ui->Get_PropertyValue("Модель").AsItf<IObject>().get());
    EXPECT_EQ(model->reads, 0) << "the cache's answer is final";
    for (auto& u : {ui, a, b}) u->Finalize();
    for (auto& x : {screens, link, inner}) x->Finalize();
  }
}

TEST(UserInterfaceLifecycle, ShowModalSizesTheFormAndUninstallsWhenTheLoopRaises) {
  auto* panel = new TPanel();
  panel->SetBounds(0, 0, 321, 123);
  auto ui = Make<TStdUserInterface>(Ptr<IView>(NewControlView(panel, true)), true, nullptr);
  int width = 0, height = 0;
  std::string caption;
  ScriptedDialogs()->Reset();
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) -> int {
    caption = r.text;
    if (TCustomForm* form = panel->GetParentForm()) {
      width = form->ClientWidth();
      height = form->ClientHeight();
    }
    return mrOk;
  });
  EXPECT_EQ(ui->ShowModal("Окно"), mrOk);
  EXPECT_EQ(caption, "Окно");
  EXPECT_EQ(width, 321);
  EXPECT_EQ(height, 123);
  EXPECT_EQ(panel->Parent(), nullptr);
  const auto before = QApplication::topLevelWidgets().size();
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord&) -> int { throw Exception("сбой цикла"); });
  EXPECT_THROW(ui->ShowModal("Окно"), Exception);
  EXPECT_EQ(panel->Parent(), nullptr);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "the form is freed";
  ScriptedDialogs()->Reset();
  ui->Finalize();
}

TEST(UserInterfaceLifecycle, FinalizeTwiceFinalizesOnceAndAnInstalledScreenKeepsItsEvents) {
  auto* panel = new TPanel();
  auto installed = Make<TStdUserInterface>(Ptr<IView>(NewControlView(panel, false)), false, nullptr);
  auto* host = new TPanel();
  installed->Install(host, alClient);
  installed->ConnectController(kUiEventRefresh, Make<TCounter>());
  installed->Finalize();
  EXPECT_FALSE(installed->GetDelegateNames().empty()) << "the evented part stays";
  EXPECT_TRUE(installed->Finalized());
  FreeControl(host);

  auto* panel2 = new TPanel();
  auto loose = Make<TStdUserInterface>(Ptr<IView>(NewControlView(panel2, true)), true, nullptr);
  auto counter = Make<TCounter>();
  loose->ConnectController(kUiEventRefresh, counter);
  loose->Finalize();
  EXPECT_TRUE(loose->GetDelegateNames().empty());
  EXPECT_NO_THROW(loose->Finalize());
  loose->Refresh();
  EXPECT_EQ(counter->runs, 0);
}

TEST(UserInterfaceLifecycle, NoViewAndAViewWithoutLayoutControlFailWithTheirTexts) {
  auto none = Make<TStdUserInterface>(nullptr, false, nullptr);
  try {
    none->Install(nullptr, alClient);
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_STREQ(e.what(),
                 "TStdUserInterface.GetViewControl: Попытка получить интерфейс ILayoutControl у неописанного представления");
  }
  auto fake = Make<TStdUserInterface>(Make<TFakeView>(), true, nullptr);
  try {
    fake->Uninstall(nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TStdUserInterface.Install: представление не поддерживает интерфейс ILayoutControl");
  }
  none->Finalize();
  fake->Finalize();
}

// A manager that owns areas: the control is left to it.
class TFakeAreaManager : public TLayoutManager, public virtual IAreaLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override {
    added = constraint;
    TLayoutManager::AddLayoutControl(control, constraint);
  }
  std::string added;
};

TEST(UserInterfaceLifecycle, InstallToLayoutLeavesTheControlToAnAreaManager) {
  struct Case {
    bool area;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    auto host = NewControlView(new TPanel(), true);
    auto* container = dynamic_cast<ILayoutContainer*>(host.get());
    Ptr<TFakeAreaManager> area = Make<TFakeAreaManager>();
    if (c.area) container->Set_LayoutManager(area);
    else container->Set_LayoutManager(Make<TLayoutManager>());
    auto* panel = new TPanel();
    panel->SetBounds(0, 0, 50, 60);
    auto ui = Make<TStdUserInterface>(Ptr<IView>(NewControlView(panel, true)), true, nullptr);
    ui->InstallToLayout(Ptr<ILayoutContainer>(container), "ОБЛАСТЬ");
    EXPECT_EQ(panel->Parent() == host->Get_Control(), !c.area);
    if (c.area) EXPECT_EQ(area->added, "ОБЛАСТЬ");
    ui->Uninstall(Ptr<ILayoutContainer>(container));
    EXPECT_EQ(panel->Parent(), nullptr);
    ui->Finalize();
    host->Finalize();
  }
}

// The section in the workplace's frame: the frame is the project manager
// the section finds on its project.
class SectionInFrame : public UserInterfacesDb {
 protected:
  void SetUp() override {
    UserInterfacesDb::SetUp();
    for (const char* name : {kMultiBudget, kCurrentBudget, kCurrentBudgetExt}) saved_[name] = SystemProperties::Get(name);
    project_ = manager_->Project();
    rights_ = NewRightInfo("ivanov", 7, false);
    project_->SetRightInfo(rights_);
    frame_ = Make<TSectionFrame>("Тест");
    project_->SetService(kProjectManagerService, Ptr<IInterface>(static_cast<IProjectManager*>(frame_.get())));
    section_ = Make<TaxVizaZover>();
    section_->Set_Project(Ptr<IInterface>(project_));
    settingsRefresh_ = ObjectFactory().AddRefreshHandler([this] { ++settingsRefreshes_; });
  }
  void TearDown() override {
    ObjectFactory().RemoveRefreshHandler(settingsRefresh_);
    section_->Finalize();
    section_ = nullptr;
    project_->SetService(kProjectManagerService, nullptr);
    project_->SetService(kMessengerHostService, nullptr);
    project_->SetRightInfo(nullptr);
    delete frame_->Form();
    frame_->Finalize();
    frame_ = nullptr;
    for (const auto& [name, value] : saved_) SystemProperties::Set(name, value);
    SetContextForCurrentUser("");
    SetUserOptionInRegistryBool(kSuppressCommitProgressOption, false);
    project_ = nullptr;
    UserInterfacesDb::TearDown();
  }

  // A menu click as the frame reports it.
  AutoVariant Click(TMenuItem* item) {
    return section_->ExecAction(vzMenuCommand, AutoVariant(item ? item->Command() : 0));
  }
  TMenuItem* Budget(int tag) const {
    TMenuItem* list = section_->MenuItem("miSelectBudget");
    for (int i = 0; i < list->Count(); ++i)
      if (list->Items(i)->Tag == tag) return list->Items(i);
    return nullptr;
  }
  // The captions of the frame's menu bar items.
  std::vector<std::string> BarCaptions() const {
    std::vector<std::string> out;
    for (int i = 0; i < frame_->MenuBar()->Items().Count(); ++i) out.push_back(frame_->MenuBar()->Items().Items(i)->Caption());
    return out;
  }
  // The current screen with unsaved changes.
  void MarkChanged() {
    auto pending = Make<TCounter>();
    pending->answer = pending->answerAlways = true;
    Query<IEventedObject>(section_->Current())->ConnectController(kUiEventAskUpdates, pending);
  }
  void MultiBudget(const std::vector<int>& allowed, bool all) {
    SystemProperties::Set(kMultiBudget, "1");
    rights_->SetRightCheck(nullptr);
    if (all) rights_->Grant(kBudgetRight, kBudgetClassID);
    for (int id : allowed) rights_->Grant(kBudgetRight, kBudgetClassID, id);
    manager_->RefreshCache();  // the budgets list is read anew
  }

  static constexpr const char* kMultiBudget = "Платформа.ВключитьМногобюджетность";
  static constexpr const char* kCurrentBudget = "Платформа.ТекущийБюджет";
  static constexpr const char* kCurrentBudgetExt = "Платформа.ТекущийБюджетВнешнийИД";
  static constexpr int kRoot = 8420101, kCity = 8420102, kDistrict = 8420103;
  std::map<std::string, std::string> saved_;
  Ptr<IProject> project_;
  Ptr<IRightInfoSetup> rights_;
  Ptr<TSectionFrame> frame_;
  Ptr<TaxVizaZover> section_;
  int settingsRefresh_ = 0;
  int settingsRefreshes_ = 0;
};

TEST_F(SectionInFrame, MenuAndButtonsReachTheFrameOnlyBetweenActivateAndDeActivate) {
  section_->ExecAction(vzSetScreenName, AutoVariant("Тест.Экран"));
  ASSERT_TRUE(section_->ExecAction(paInit, AutoVariant()).AsBool());
  ASSERT_TRUE(section_->Current()) << section_->InitError();
  EXPECT_EQ(section_->ProjectManager().get(), static_cast<IProjectManager*>(frame_.get())) << "held from Init";
  // A menu set while inactive reaches the frame only at Activate.
  section_->SetMainMenu(section_->LayersMenu());
  EXPECT_EQ(frame_->MenuCount(), 0);
  EXPECT_EQ(frame_->ButtonListCount(), 0);
  EXPECT_EQ(BarCaptions(), (std::vector<std::string>{"Окно"}));

  EXPECT_TRUE(section_->ExecAction(paActivate, AutoVariant()).AsBool());
  ASSERT_EQ(frame_->MenuCount(), 1);
  EXPECT_NE(section_->MenuHandle(), 0);
  EXPECT_EQ(frame_->ButtonListCount(), 1);
  EXPECT_EQ(BarCaptions(), (std::vector<std::string>{"Окно", "Слои"}));
  const AutoVariant merged = frame_->MenuVariant(section_->MenuHandle());
  const AutoVariant layers = merged.At({6}).At({0});
  EXPECT_EQ(layers.At({0}).AsString(), "Слои");
  std::vector<std::string> captions;
  for (const AutoVariant& item : layers.At({6}).Items()) captions.push_back(item.At({0}).AsString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Сбросить кэш", "-", "Сбросить кэш слоев", "Сбросить кэш настроек",
                                                "Выбрать контекст", "Текущий бюджет", "-", "Скрыть прогресс сохранения"}));
  EXPECT_EQ(layers.At({6}).At({5}).At({2}).AsInt(), -1) << "no budgets: \"Текущий бюджет\" is hidden";
  // Without multi-budget mode and without a messenger both buttons go.
  EXPECT_EQ(section_->Buttons()->ButtonCount(), 0);
  EXPECT_EQ(SystemProperties::Get(kCurrentBudget), "-1");

  // A click on the frame's item comes back as action 20 with its command:
  // hiding the commit progress checks the item, switches the manager and
  // the user option, and the menu is sent again.
  TMenuItem* barLayers = frame_->MenuBar()->Items().Items(1);
  TMenuItem* barHide = barLayers->Find("Скрыть прогресс сохранения");
  ASSERT_TRUE(barHide);
  barHide->Click();
  QApplication::processEvents();
  EXPECT_TRUE(section_->MenuItem("miHideCommitProgress")->Checked());
  EXPECT_TRUE(manager_->SuppressCommitProgress());
  EXPECT_TRUE(GetUserOptionFromRegistryBool(kSuppressCommitProgressOption));
  EXPECT_EQ(frame_->MenuVariant(section_->MenuHandle()).At({6}).At({0}).At({6}).At({7}).At({2}).AsInt(), 8);
  EXPECT_TRUE(frame_->MenuBar()->Items().Items(1)->Find("Скрыть прогресс сохранения")->Checked());
  EXPECT_TRUE(Click(section_->MenuItem("miHideCommitProgress")).AsBool());
  EXPECT_FALSE(manager_->SuppressCommitProgress());

  // The cache items: the settings refresh the object factory, "Сбросить
  // кэш" both; a command no item has answers False.
  struct Case {
    const char* item;
    int settings;
  };
  for (const Case& c : {Case{"miRefresh", 1}, Case{"miRefreshMeta", 0}, Case{"miRefreshAll", 1}}) {
    settingsRefreshes_ = 0;
    EXPECT_TRUE(Click(section_->MenuItem(c.item)).AsBool()) << c.item;
    EXPECT_EQ(settingsRefreshes_, c.settings) << c.item;
  }
  EXPECT_FALSE(section_->ExecAction(vzMenuCommand, AutoVariant(3)).AsBool());
  EXPECT_FALSE(Click(nullptr).AsBool());

  // The status bar of a section: shown while active.
  TStatusBarWrapper status;
  status.AddPanel("Готово", 90);
  section_->SetStatusBarWrapper(&status);
  ASSERT_EQ(frame_->StatusBar()->Panels().size(), 1u);
  EXPECT_EQ(frame_->StatusBar()->PanelText(0), "Готово");

  EXPECT_TRUE(section_->ExecAction(paDeActivate, AutoVariant()).AsBool());
  EXPECT_EQ(frame_->MenuCount(), 0);
  EXPECT_EQ(section_->MenuHandle(), 0);
  EXPECT_EQ(frame_->ButtonListCount(), 0);
  EXPECT_TRUE(frame_->StatusBar()->Panels().empty());
  EXPECT_EQ(BarCaptions(), (std::vector<std::string>{"Окно"}));
  section_->SetStatusBarWrapper(nullptr);
  EXPECT_TRUE(section_->ExecAction(paDone, AutoVariant()).AsBool());
  EXPECT_FALSE(section_->ProjectManager()) << "released at Done";
}

TEST_F(SectionInFrame, TheMessengerButtonStaysOnlyWhenTheHostOffersAMessenger) {
  for (bool offered : {false, true}) {
    Ptr<TAlertMessenger> messenger;
    if (offered) {
      messenger = Make<TAlertMessenger>();
      project_->SetService(kMessengerHostService, Ptr<IInterface>(static_cast<IMessengerHost*>(messenger.get())));
      messenger->ShowAlert("Данные сохранены", 0, 3000);
    }
    auto section = Make<TaxVizaZover>();
    section->Set_Project(Ptr<IInterface>(project_));
    section->ExecAction(paInit, AutoVariant());
    TButtonListItem* button = section->Buttons()->Find("btMessenger");
    EXPECT_EQ(button != nullptr, offered);
    if (button) {
      EXPECT_EQ(button->Hint, "Окно сообщений");
      section->ExecAction(paActivate, AutoVariant());
      // The frame's tool button opens the message window.
      ASSERT_TRUE(frame_->ToolBar());
      // The frame's own "Обновить", a separator, then the section's button.
      std::vector<TControl*> shown = frame_->ToolBar()->ChildControls();
      ASSERT_EQ(shown.size(), 3u);
      EXPECT_EQ(shown[0]->Caption(), "Обновить");
      EXPECT_EQ(shown[2]->Hint(), "Окно сообщений");
      shown[2]->Click();
      ASSERT_TRUE(messenger->Window());
      auto* memo = dynamic_cast<TMemo*>(messenger->Window()->FindChildControl("Messages"));
      ASSERT_TRUE(memo);
      EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"Данные сохранены"}));
      section->ExecAction(paDeActivate, AutoVariant());
    }
    section->ExecAction(paDone, AutoVariant());
    section->Finalize();
    project_->SetService(kMessengerHostService, nullptr);
    if (messenger) messenger->Finalize();
  }
}

TEST_F(SectionInFrame, TheBudgetListDecidesTheCurrentBudget) {
  struct Case {
    const char* name;
    std::vector<int> allowed;
    bool all;
    int stored;
    int current;          // the user's budget after Init
    const char* external; // "Платформа.ТекущийБюджетВнешнийИД"
    bool choice;          // "Текущий бюджет" shown and the button kept
    const char* caption;  // of the button
    const char* error;
  };
  const Case cases[] = {
      {"all, the stored budget missing: budget 0", {}, true, 999, 0, "8420101", true, "Областной бюджет", ""},
      {"all, the stored budget listed", {}, true, kDistrict, kDistrict, "8420103", true, "Бюджет района", ""},
      {"one item: made current, no choice", {kCity}, false, -1, kCity, "8420102", false, "", ""},
      {"the stored budget missing, no budget 0: the last item", {kCity, kDistrict}, false, 999, kDistrict, "8420103",
       true, "Бюджет района", ""},
      {"none allowed", {}, false, kCity, kCity, nullptr, false, "", "Перечень бюджетов пуст для текущего пользователя!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rights_ = NewRightInfo("ivanov", 7, false);
    project_->SetRightInfo(rights_);
    MultiBudget(c.allowed, c.all);
    SetBudgetForCurrentUser(c.stored, c.stored);
    ScriptedDialogs()->ClearJournal();
    auto section = Make<TaxVizaZover>();
    section->Set_Project(Ptr<IInterface>(project_));
    section->ExecAction(vzSetScreenName, AutoVariant("Тест.Экран"));
    EXPECT_TRUE(section->ExecAction(paInit, AutoVariant()).AsBool());
    EXPECT_EQ(GetBudgetForCurrentUser(), c.current);
    if (*c.error) {
      EXPECT_EQ(section->InitError(), c.error);
      EXPECT_EQ(SystemProperties::Get(kCurrentBudget), "2147483647");
      ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
      EXPECT_EQ(ScriptedDialogs()->Journal().back().text, std::string("Ошибка инициализации интерфейса: ") + c.error);
      EXPECT_FALSE(section->Current()) << "the later steps are skipped";
    } else {
      EXPECT_EQ(section->InitError(), "");
      EXPECT_EQ(SystemProperties::Get(kCurrentBudget), std::to_string(c.current));
      EXPECT_EQ(SystemProperties::Get(kCurrentBudgetExt), c.external);
      TMenuItem* list = section->MenuItem("miSelectBudget");
      EXPECT_EQ(list->Visible(), c.choice);
      TButtonListItem* button = section->Buttons()->Find("btCurrentBudget");
      EXPECT_EQ(button != nullptr, c.choice);
      if (button) EXPECT_EQ(button->Caption, c.caption);
      // The budget 0 stands for the root; level 0 gets no item.
      for (int i = 0; i < list->Count(); ++i) {
        EXPECT_NE(list->Items(i)->Caption(), "Консолидированный бюджет");
        // (The hidden single item is made current without a check mark.)
        if (c.choice) EXPECT_EQ(list->Items(i)->Checked(), list->Items(i)->Tag == c.current) << list->Items(i)->Caption();
      }
      if (c.all) EXPECT_EQ(section->RootExternalID(), kRoot);
    }
    section->ExecAction(paDone, AutoVariant());
    section->Finalize();
  }
}

TEST_F(SectionInFrame, ChangingTheBudgetAsksAboutUnsavedChangesAndRefreshesTheFrame) {
  MultiBudget({}, true);
  SetBudgetForCurrentUser(0, kRoot);
  section_->ExecAction(vzSetScreenName, AutoVariant("Тест.Экран"));
  section_->ExecAction(paInit, AutoVariant());
  ASSERT_TRUE(section_->Current()) << section_->InitError();
  section_->ExecAction(paActivate, AutoVariant());
  ASSERT_TRUE(Budget(kCity));
  EXPECT_TRUE(Budget(0)->Checked());

  // Unsaved changes and the answer No: nothing changes.
  MarkChanged();
  ScriptedDialogs()->ClearJournal();
  ScriptedDialogs()->PushAnswer(mrNo);
  EXPECT_TRUE(Click(Budget(kCity)).AsBool());
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].caption, "Несохранённые изменения");
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text,
            "На интерфейсе Тест.Экран есть несохранённые изменения, которые будут утрачены. Все равно продолжить?");
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].buttons, mbYesNo);
  EXPECT_EQ(GetBudgetForCurrentUser(), 0);
  EXPECT_FALSE(Budget(kCity)->Checked());
  EXPECT_EQ(frame_->Refreshes(), 0);
  // The batch answer is No as well.
  EXPECT_TRUE(Click(Budget(kCity)).AsBool());
  EXPECT_EQ(GetBudgetForCurrentUser(), 0);

  // Yes: the budget changes, its item alone is checked, the frame
  // refreshes its sections.
  ScriptedDialogs()->PushAnswer(mrYes);
  EXPECT_TRUE(Click(Budget(kCity)).AsBool());
  EXPECT_EQ(GetBudgetForCurrentUser(), kCity);
  EXPECT_EQ(SystemProperties::Get(kCurrentBudgetExt), "8420101") << "the root's external identifier";
  EXPECT_TRUE(Budget(kCity)->Checked());
  EXPECT_FALSE(Budget(0)->Checked());
  EXPECT_EQ(frame_->Refreshes(), 1);
  // The checked budget again: nothing.
  ScriptedDialogs()->PushAnswer(mrYes);
  EXPECT_TRUE(Click(Budget(kCity)).AsBool());
  EXPECT_EQ(frame_->Refreshes(), 1);

  // The button "Бюджет" offers copies of the items in a popup, pressed
  // while it is open; a copy changes the budget as its item does.
  TButtonListItem* button = section_->Buttons()->Find("btCurrentBudget");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->Caption, "Областной бюджет") << "the name of the budget current at Init";
  // Clicked in the frame's tool bar, which is built anew after the click.
  auto frameButton = [&]() -> TControl* {
    for (TControl* c : frame_->ToolBar()->ChildControls())
      if (c->Caption() == button->Caption) return c;
    return nullptr;
  };
  ASSERT_TRUE(frameButton());
  frameButton()->Click();
  QApplication::processEvents();
  ASSERT_TRUE(frameButton());
  EXPECT_TRUE(dynamic_cast<TToolButton*>(frameButton())->Down()) << "shown pressed while the popup is open";
  ASSERT_TRUE(section_->BudgetPopup());
  TMenuItem& popup = section_->BudgetPopup()->Items();
  ASSERT_EQ(popup.Count(), Budget(0)->Parent()->Count());
  EXPECT_TRUE(button->Down);
  TMenuItem* district = nullptr;
  for (int i = 0; i < popup.Count(); ++i) {
    EXPECT_EQ(popup.Items(i)->Checked(), popup.Items(i)->Tag == kCity);
    if (popup.Items(i)->Tag == kDistrict) district = popup.Items(i);
  }
  ASSERT_TRUE(district);
  ScriptedDialogs()->PushAnswer(mrYes);
  district->Click();
  EXPECT_EQ(GetBudgetForCurrentUser(), kDistrict);
  EXPECT_TRUE(Budget(kDistrict)->Checked());
  EXPECT_FALSE(Budget(kCity)->Checked());
  EXPECT_EQ(frame_->Refreshes(), 2);
  section_->BudgetPopup()->Menu()->hide();
  EXPECT_FALSE(button->Down);
  section_->ExecAction(paDeActivate, AutoVariant());
  section_->ExecAction(paDone, AutoVariant());
}

TEST_F(SectionInFrame, TheContextsComeFromTheEnumerationAndTheDefaultStoresAnEmptyOne) {
  SetContextForCurrentUser("");
  section_->ExecAction(paInit, AutoVariant());
  EXPECT_EQ(section_->InitError(), "");
  EXPECT_FALSE(section_->Current()) << "no screen name: no screen";
  TMenuItem* contexts = section_->MenuItem("miSelectContext");
  std::vector<std::string> captions;
  for (int i = 0; i < contexts->Count(); ++i) captions.push_back(contexts->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"По умолчанию", "Планирование", "Исполнение"}));
  EXPECT_TRUE(section_->MenuItem("miDefaultContext")->Checked());

  settingsRefreshes_ = 0;
  EXPECT_TRUE(Click(contexts->Items(1)).AsBool());
  EXPECT_EQ(GetContextForCurrentUser(), "Планирование");
  EXPECT_TRUE(contexts->Items(1)->Checked());
  EXPECT_FALSE(section_->MenuItem("miDefaultContext")->Checked());
  EXPECT_EQ(settingsRefreshes_, 1) << "every cache is reset";
  EXPECT_EQ(frame_->Refreshes(), 1);
  // The checked one again: nothing.
  EXPECT_TRUE(Click(contexts->Items(1)).AsBool());
  EXPECT_EQ(frame_->Refreshes(), 1);
  // "По умолчанию" stores an empty context.
  EXPECT_TRUE(Click(section_->MenuItem("miDefaultContext")).AsBool());
  EXPECT_EQ(GetContextForCurrentUser(), "");
  EXPECT_EQ(frame_->Refreshes(), 2);

  // A user with a stored context finds it checked at the next Init.
  SetContextForCurrentUser("Исполнение");
  section_->ExecAction(paDone, AutoVariant());
  section_->ExecAction(paInit, AutoVariant());
  contexts = section_->MenuItem("miSelectContext");
  EXPECT_FALSE(section_->MenuItem("miDefaultContext")->Checked());
  EXPECT_TRUE(contexts->Items(2)->Checked());
  EXPECT_EQ(contexts->Count(), 3) << "built anew, not added twice";
  section_->ExecAction(paDone, AutoVariant());
}

TEST_F(SectionInFrame, TheFrameWithASectionRendersItsMenuBar) {
  section_->ExecAction(vzSetScreenName, AutoVariant("Тест.Экран"));
  section_->ExecAction(paInit, AutoVariant());
  section_->ExecAction(paActivate, AutoVariant());
  frame_->Embed(section_->Control());
  EXPECT_EQ(section_->Control()->Parent()->Name(), "SectionHost");
  auto png = std::filesystem::temp_directory_path() / ("vt_frame_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(frame_->Form()->SaveToPng(png.string()));
  QImage img(QString::fromStdString(png.string()));
  ASSERT_FALSE(img.isNull());
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
  EXPECT_GE(colours.size(), 16u) << "not blank";
  // The menu bar stands on top and holds the section's menu.
  QMenuBar* bar = frame_->MenuBar()->Bar();
  EXPECT_TRUE(bar->isVisibleTo(frame_->Form()));
  EXPECT_GT(bar->height(), 0);
  std::vector<std::string> titles;
  for (QAction* a : bar->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Окно", "Слои"}));
  std::filesystem::remove(png);
  // The frame's own button refreshes the open sections: their screens.
  auto refreshed = Make<TCounter>();
  Query<IEventedObject>(section_->Current())->ConnectController(kUiEventRefresh, refreshed);
  std::vector<TControl*> buttons = frame_->ToolBar()->ChildControls();
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(buttons[0]->Name(), "RefreshButton");
  buttons[0]->Click();
  EXPECT_EQ(frame_->Refreshes(), 1);
  EXPECT_EQ(refreshed->runs, 1);
  section_->Control()->SetParent(nullptr);
  section_->ExecAction(paDeActivate, AutoVariant());
  section_->ExecAction(paDone, AutoVariant());
}


// A layers manager without a database has no store of descriptions: asked
// for a name they do not know, the screens' factories that read the store
// answer no instead of raising, and so does the object factory as a whole
// with every subsystem this program links (the registers, the parameter
// descriptions): an unknown alias ends in the manager's own error.
TEST(ScreensFactoriesWithoutAStore, AnswerNoForAnUnknownName) {
  DropManager(true);
  SetProcessCommandLine("/opt/vantor/vantor info");
  Ptr<TLayersManager> m = GetLayersManager(nullptr);
  ASSERT_TRUE(m);
  for (const char* name : {"System.Views", "System.StyleSheetDefs", "System.GlobalStyleDefs", "System.MasterDlg",
                           "System.UserInterfaces", "System.KelvWorkplaces", "Платформа.ПанельИнструментов",
                           "System.LayoutsDef"}) {
    SCOPED_TRACE(name);
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(name);
    ASSERT_TRUE(factory);
    EXPECT_FALSE(factory->ClassSupported("Нет.Такого"));
  }
  auto composite = Query<IObjectFactory>(ObjectFactory().GetFactory("System.Views")->GetChild("Нет.Такого"));
  ASSERT_TRUE(composite);
  EXPECT_FALSE(composite->ClassSupported("Нет.Такого"));
  EXPECT_FALSE(ObjectFactory().ClassSupported("Нет.Такого"));
  Ptr<ILayer> layer;
  try {
    m->CreateLayer(Variant("Нет.Такого"), layer);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Не удалось создать слой: Нет.Такого"), std::string::npos) << e.what();
  }
  m = nullptr;
  DropManager(true);
}

}  // namespace
}  // namespace vt
