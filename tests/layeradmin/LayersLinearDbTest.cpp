// The linear layer form on the demo database, embedded as the host embeds
// it: a project that answers the host's parameter panel, Vantor's LayersMan
// and layer panel (the ones the data engine registers), the rights the
// database keeps; the fixed alias, the panel's layer and version, the edit
// mode by rights, the new record's users and the cache items.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layeradmin/LayersLinear.h"
#include "lib/params/SpLayer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/db/Database.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Sets up a project, its LayersMan, the layer panel and a form for each test over one database
// file made for the suite, then drives the form through ExecAction and reads back its layer,
// conditions and edit mode. Control runs from Open, through any extra set-up such as panel
// parameters or default access, to Show, which sends the form's actions in their fixed order.
// Table tests call Open again for each row, so no row sees the previous row's form or panel. The
// platform variable is set during static initialisation, before main, and a value already in the
// environment is kept.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// These must match the demo database: alias look-up, the panel parameter's tag and the rights
// checks are all compared with them.
constexpr std::int64_t kKindsOfExpenses = 1000;  // "НСИ.ВидыРасходов"
constexpr std::int64_t kOrganisations = 1010;    // "НСИ.Организации"

// Gives the text of the error f raises. EOleException is caught first so that its Description is
// compared and not what(); the marker text makes a call that raised nothing fail the comparison
// legibly.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EOleException& e) {
    return e.Description();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LayersLinearDbTest : public ::testing::Test {
 protected:
  // The file is created once and every test opens the same one, so a test has to leave the stored
  // data as it found it.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("layerslinear"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    DropManager(true);
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    // Open creates both objects by name through ClassRegistry, so their classes have to be
    // registered before it runs.
    vz::RegisterLayersManClasses();
    vz::RegisterSpLayerClass();
    // WithoutLayersManNoFixedLayerAndAMessage searches the dialog journal, so texts left by an
    // earlier test must not be in it.
    ScriptedDialogs()->Reset();
    Open("ivanov");
  }
  void TearDown() override {
    Close();
    DropManager(true);
    ScriptedDialogs()->Reset();
  }

  // A project of the user with the host's side: its panel, the LayersMan
  // and the layer panel of the data engine, the database's rights.
  void Open(const std::string& login, bool withLayersMan = true) {
    // SetUp has already opened a project for ivanov, and many tests open another, so the earlier
    // form and project are ended first.
    Close();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = login;
    config.DatabaseRights = true;
    // The host's way from the login to the user's record.
    config.UserIDOfLogin = [](TQueryManager& qm, const std::string& login) -> std::int64_t {
      // The requested column comes back as C0 beside ID. Logins are compared exactly here, and a
      // login without a row, or a missing users set, gives 0.
      Ptr<TStaticSet> users = LayerColumns(qm, kUsersLayerAlias, {"ЛогинПользователя"});
      for (int i = 0; users && i < users->RecordCount(); ++i)
        if (users->Value(i, "C0").AsString() == login) return users->Value(i, "ID").AsInt64();
      return 0;
    };
    project_ = OpenDatabaseProject(config);
    panel_ = NewParamsPanel(true);
    project_->SetService(kParamsCollectionService, panel_);
    lm_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    lm_->Set_Project(project_);
    lm_->ExecAction(paInit, AutoVariant());
    // Without the flag lm_ is still created and initialised but not published, so a look-up of the
    // service finds nothing.
    if (withLayersMan) project_->SetService("ILayersMan", lm_);
    sp_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
    sp_->Set_Project(project_);
    sp_->ExecAction(paInit, AutoVariant());
    project_->SetService("IspLayer", sp_);
    // The form only receives its project here. Initialisation is left to the test, which can first
    // fix an alias, add panel parameters, set default access or withdraw a service.
    form_ = Ptr<la::TaxLayersLinear>(new la::TaxLayersLinear(nullptr));
    form_->Set_Project(project_);
  }
  void Close() {
    // The checks are needed because the first Open calls Close before anything exists. The form is
    // ended first, while the panel, LayersMan and project it works with are still there.
    if (form_) {
      form_->ExecAction(paDone, AutoVariant());
      form_->Finalize();
    }
    form_ = nullptr;
    if (sp_) sp_->ExecAction(paDone, AutoVariant());
    if (lm_) lm_->ExecAction(paDone, AutoVariant());
    // The project holds these items as services and the items were given the project, so the links
    // are cut before the references are dropped.
    if (project_) {
      project_->SetService("ILayersMan", nullptr);
      project_->SetService("IspLayer", nullptr);
      project_->SetService(kParamsCollectionService, nullptr);
    }
    sp_ = lm_ = nullptr;
    panel_ = nullptr;
    project_ = nullptr;
  }
  // The host's road: the fixed alias, Init, Activate, the primary action.
  void Show(const std::string& alias) {
    // The alias has to arrive before paInit, since initialisation is what turns it into
    // FixedLayerID. An empty alias sends no alias action, which leaves the choice to the panel.
    if (!alias.empty()) form_->ExecAction(la::kActionFixedAlias, AutoVariant(alias));
    form_->ExecAction(paInit, AutoVariant());
    form_->ExecAction(paActivate, AutoVariant());
    form_->ExecAction(paDoPrimary, AutoVariant());
  }
  Ptr<IParam> AddPanelParam(const std::string& name, const std::string& value) {
    // Inserting at Count() appends, so parameters keep the order in which a test adds them.
    Ptr<IParam> p = panel_->InsertParam(panel_->Count());
    p->Set_Name(name);
    p->Set_Value(value);
    return p;
  }

  static std::string path_;
  Ptr<IProject> project_;
  Ptr<IParamsCollection> panel_;
  Ptr<IProjectItem> lm_, sp_;
  Ptr<la::TaxLayersLinear> form_;
};
std::string LayersLinearDbTest::path_;

TEST_F(LayersLinearDbTest, FixedAliasByActionAndEmptyValueClearsIt) {
  EXPECT_TRUE(form_->CanAction(la::kActionFixedAlias, AutoVariant()));
  // Surrounding blanks are cut off, and the action returns the alias as it is kept.
  EXPECT_EQ(form_->ExecAction(la::kActionFixedAlias, AutoVariant("  НСИ.ВидыРасходов ")), AutoVariant("НСИ.ВидыРасходов"));
  EXPECT_EQ(form_->FixedAlias(), "НСИ.ВидыРасходов");
  // The alias is fixed again before each empty value, so every round shows a real clearing and not
  // the state left by the round before.
  for (const AutoVariant& empty : {AutoVariant(""), AutoVariant::Null(), AutoVariant("   ")}) {
    form_->ExecAction(la::kActionFixedAlias, AutoVariant("НСИ.ВидыРасходов"));
    EXPECT_EQ(form_->ExecAction(la::kActionFixedAlias, empty), AutoVariant(""));
    EXPECT_EQ(form_->FixedAlias(), "");
  }
  // A later initialisation keeps no fixed layer: the panel's choice rules.
  form_->ExecAction(paInit, AutoVariant());
  // Null means that no alias was looked up; an alias that was looked up and not found gives -1
  // instead.
  EXPECT_TRUE(form_->FixedLayerID().IsNull());
  EXPECT_TRUE(form_->GetCurrentLayerIdent().IsNull());
}

TEST_F(LayersLinearDbTest, FixedAliasShowsItsLayerReadOnlyOnThePanel) {
  Show("НСИ.ВидыРасходов");
  // ILayersMan.GetLayerIDByAlias gave the identifier.
  EXPECT_EQ(form_->FixedLayerID().AsInt64(), kKindsOfExpenses);
  ASSERT_TRUE(form_->Layer());
  EXPECT_EQ(form_->Layer()->GetLayerID(), kKindsOfExpenses);
  EXPECT_GT(form_->Layer()->GetData()->RecordCount(), 0);
  // IspLayer.AddLayerParamEx put the layer's parameter on the panel, read-only.
  Ptr<IParam> layer = panel_->ParamByName("$Layer");
  ASSERT_TRUE(layer);
  // The parameter's tag carries the layer's identifier.
  EXPECT_EQ(layer->Get_Tag(), kKindsOfExpenses);
  EXPECT_EQ(layer->Get_EditorKind(), 0);
  // The form's menu goes to the frame while it is active.
  ASSERT_TRUE(form_->MainMenu());
  EXPECT_EQ(form_->MainMenu()->Items().Items(0)->Caption(), "Слои");
  EXPECT_EQ(form_->MainMenu()->Items().Items(0)->Count(), 4);
}

TEST_F(LayersLinearDbTest, WithoutLayerOnThePanelThePrimaryActionRaises) {
  // Initialisation and activation both pass without a layer; the primary action is the first step
  // that demands one.
  form_->ExecAction(paInit, AutoVariant());
  form_->ExecAction(paActivate, AutoVariant());
  EXPECT_EQ(ErrorOf([&] { form_->ExecAction(paDoPrimary, AutoVariant()); }),
            "Слой не задан. Укажите слой на панели параметров.");
  // An alias the database does not know gives the identifier -1: no layer.
  Open("ivanov");
  EXPECT_EQ(ErrorOf([&] { Show("Нет.ТакогоСлоя"); }), "Не удалось создать слой Нет.ТакогоСлоя");
  // The failed look-up stays visible as -1 after the error, and no layer object is left behind.
  EXPECT_EQ(form_->FixedLayerID().AsInt64(), -1);
  EXPECT_FALSE(form_->Layer());
}

TEST_F(LayersLinearDbTest, ChosenOnThePanelByIdentifier) {
  form_->ExecAction(paInit, AutoVariant());
  form_->ExecAction(paActivate, AutoVariant());
  // The panel's layer parameter (IspLayer.Get_LayerID answers what the
  // panel chose) names the layer; its alias comes from the prototype.
  Ptr<vz::IspLayer> sp = Query<vz::IspLayer>(sp_);
  // No alias is fixed, so the panel is the only source of the layer. It is filled after
  // activation, and the primary action then picks up the identifier.
  sp->ClearParams();
  sp->AddLayerParam("", 0, AutoVariant(static_cast<int>(kOrganisations)), false);
  form_->ExecAction(paDoPrimary, AutoVariant());
  ASSERT_TRUE(form_->Layer());
  EXPECT_EQ(form_->Layer()->GetLayerID(), kOrganisations);
  EXPECT_EQ(form_->PanelLayerID().AsInt64(), kOrganisations);
}

// One row gives the panel's texts and what must reach the conditions; a null passed means the
// version must be absent. For {"3", ""} the empty "all" parameter counts as not set and version 3
// goes through. For {"3", "1"} the "all" parameter wins, so the version is dropped. "abc" is no
// number, so neither entry is passed.
struct VersionCase {
  const char* version;
  const char* all;  // nullptr: no such parameter
  const char* passed;
  bool allPassed;
};

TEST_F(LayersLinearDbTest, VersionOfThePanelIsPassedOnlyAsANumberAndNotForAll) {
  const VersionCase cases[] = {
      {"3", nullptr, "3", false},
      {"3", "", "3", false},
      {"3", "1", nullptr, true},
      {"abc", nullptr, nullptr, false},
      {"", nullptr, nullptr, false},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " / " + (c.all ? c.all : "-"));
    Open("ivanov");
    // Open has just made a new panel, so the parameters go in after it and before Show, which
    // reads them.
    AddPanelParam("$Version.ВерсияДанных", c.version);
    if (c.all) AddPanelParam("$Version.ВыбратьБезОграничений", c.all);
    Show("НСИ.ВидыРасходов");
    const Ptr<IVariables>& cond = form_->LastConditions();
    ASSERT_TRUE(cond);
    if (c.passed) {
      ASSERT_TRUE(cond->Has("$Version.ВерсияДанных"));
      EXPECT_EQ(cond->Value("$Version.ВерсияДанных").AsString(), c.passed);
    } else {
      EXPECT_FALSE(cond->Has("$Version.ВерсияДанных"));
    }
    EXPECT_EQ(cond->Has("$Version.ВыбратьБезОграничений"), c.allPassed);
    if (c.allPassed) {
      // The panel held the text "1"; the condition is read as a number.
      EXPECT_EQ(cond->Value("$Version.ВыбратьБезОграничений").AsInt(), 1);
    }
  }
}

// adminAccess is the default access set for the administrator right, and mode is the expected
// GetEditMode: 1 for editing, 0 for reading only. The rows show that both rights are needed:
// ivanov with right 7 but "0" gets 0, and with "1" on a layer where he lacks right 7 he also gets
// 0. KOVRAT gets 1 even with "0".
struct EditCase {
  const char* login;
  const char* alias;
  const char* adminAccess;
  int mode;
};

TEST_F(LayersLinearDbTest, EditModeFollowsRightSevenAndTheAdministratorRight) {
  const EditCase cases[] = {
      // ivanov: right 7 on "НСИ.Организации" through the economists.
      {"ivanov", "НСИ.Организации", "1", 1},
      {"ivanov", "НСИ.Организации", "0", 0},
      {"ivanov", "НСИ.ВидыРасходов", "1", 0},
      // sidorova: right 7 of her own on "НСИ.ВидыРасходов".
      {"sidorova", "НСИ.ВидыРасходов", "1", 1},
      {"sidorova", "НСИ.Организации", "1", 0},
      {"petrov", "НСИ.Организации", "1", 1},
      // The host's administrator login edits without rights.
      {"KOVRAT", "НСИ.ВидыРасходов", "0", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.alias + " " + c.adminAccess);
    Open(c.login);
    // The default access belongs to the form, so it is set again after each Open, and before Show
    // settles the edit mode.
    form_->SetDefaultAccess(kAdminRightName, c.adminAccess);
    Show(c.alias);
    ASSERT_TRUE(form_->Layer());
    EXPECT_EQ(form_->Layer()->GetEditMode(), c.mode);
    EXPECT_EQ(form_->Grid()->ReadOnly(), c.mode == 0);
  }
  // A login of the setting, not the default one.
  const auto saved = BudgetAdminLogins();
  // The new list replaces the old one: petrov now edits by his login, and KOVRAT, no longer
  // listed, falls back to the rights and gets mode 0.
  SetBudgetAdminLogins({"petrov"});
  Open("petrov");
  Show("НСИ.ВидыРасходов");
  EXPECT_EQ(form_->Layer()->GetEditMode(), 1);
  Open("KOVRAT");
  Show("НСИ.ВидыРасходов");
  EXPECT_EQ(form_->Layer()->GetEditMode(), 0);
  // The list is not part of the form or project and would outlive this test, so the saved one is
  // put back.
  SetBudgetAdminLogins(saved);
}

TEST_F(LayersLinearDbTest, NewRecordGetsItsUsers) {
  Show("НСИ.ВидыРасходов");
  Ptr<ILayer> layer = form_->Layer();
  TStaticSet* data = layer->GetData();
  // At least one of the two fields has to exist, otherwise the loop below would pass without
  // checking anything.
  ASSERT_TRUE(data->FindField("OwnerUser") || data->FindField("ExecuterUser"));
  data->Append();
  auto bag = Make<TParamValues>();
  bag->Set_Value("Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get()))));
  // The event is fired by hand with the layer in the bag, and its handling must fill the user
  // fields of the record still being inserted.
  layer->FireEvent("НоваяЗапись", bag.get());
  const std::int64_t ivanov = project_->CurrentUserID();
  // Pins the real user, so that the fields are not compared with the 0 that the login look-up
  // gives for an unknown user.
  EXPECT_EQ(ivanov, 8780101);
  for (const char* name : {"OwnerUser", "ExecuterUser"})
    if (TField* f = data->FindField(name)) {
      EXPECT_EQ(f->AsVariant().AsInt64(), ivanov) << name;
    }
  // The record is dropped without a post, so nothing from it reaches the shared database.
  data->Cancel();
}

TEST_F(LayersLinearDbTest, CacheItems) {
  Show("НСИ.ВидыРасходов");
  // ILayersMan.RefreshCache through the project's manager.
  EXPECT_NO_THROW(form_->RefreshMeta());
  EXPECT_NO_THROW(form_->RefreshSettings());
  EXPECT_NO_THROW(form_->RefreshAll());
  // Without the project's manager.
  project_->SetService("ILayersMan", nullptr);
  EXPECT_EQ(ErrorOf([&] { form_->RefreshMeta(); }), "модуль TaxLayersLinear: не могу получить интерфейс ILayerMan");
  EXPECT_EQ(ErrorOf([&] { form_->RefreshAll(); }), "модуль TaxLayersLinear: не могу получить интерфейс ILayerMan");
  EXPECT_NO_THROW(form_->RefreshSettings());
}

TEST_F(LayersLinearDbTest, WithoutLayersManNoFixedLayerAndAMessage) {
  Open("ivanov", false);
  form_->ExecAction(la::kActionFixedAlias, AutoVariant("НСИ.ВидыРасходов"));
  // A missing LayersMan does not stop initialisation: the problem is shown as a dialog and the
  // fixed layer stays null, not -1, as no look-up took place.
  form_->ExecAction(paInit, AutoVariant());
  EXPECT_TRUE(form_->FixedLayerID().IsNull());
  bool shown = false;
  for (const TDialogRecord& r : ScriptedDialogs()->Journal())
    shown = shown || Has(r.text, "TaxLayersLinear.axTemplateDBInitializeItf: Не могу получить интерфейс ILayersMan");
  EXPECT_TRUE(shown);
}

TEST_F(LayersLinearDbTest, WithoutPanelActivationRaises) {
  // Withdrawn before paInit to show that initialisation passes without the panel and that
  // activation is the step that raises.
  project_->SetService("IspLayer", nullptr);
  form_->ExecAction(paInit, AutoVariant());
  EXPECT_EQ(ErrorOf([&] { form_->ExecAction(paActivate, AutoVariant()); }),
            "TaxLayerLinear.axTemplateDBActivateInterface: отсутствует интерфейс IspLayer");
}

// One question to the stored rights: whether the login holds the right with this number on this
// object.
struct GrantCase {
  const char* login;
  int right;
  std::int64_t object;
  bool granted;
};

TEST_F(LayersLinearDbTest, RightsOfUsersAndOfTheirGroupsAsTheDatabaseKeepsThem) {
  // A connection of its own, so the grants are read directly, without the form or the project's
  // rights object in between.
  auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  const GrantCase cases[] = {
      {"sidorova", 7, kKindsOfExpenses, true},   // her own row
      {"sidorova", 7, kOrganisations, false},
      {"SIDOROVA", 7, kKindsOfExpenses, true},   // logins ignore letter case
      {"ivanov", 7, kOrganisations, true},       // the economists
      {"ivanov", 6, 12345, true},                // the administrators, every layer
      {"ivanov", 7, kKindsOfExpenses, false},
      {"petrov", 7, kOrganisations, true},
      {"petrov", 6, kOrganisations, false},
      {"nobody", 7, kOrganisations, false},
      {"", 7, kOrganisations, false},
  };
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.right) + " " + std::to_string(c.object));
    // The grants are read by login and then matched against right, object and object kind. Rights
    // are told apart by number: petrov holds 7 on the organisations layer but not 6. Unknown and
    // empty logins hold nothing.
    EXPECT_EQ(GrantsHold(DatabaseRightGrants(*qm, c.login), c.right, c.object, la::kLayerObjectKind), c.granted);
  }
  // The project's rights object answers the same.
  Open("ivanov");
  Ptr<IRightInfo> rights = form_->GetRightInfo();
  EXPECT_TRUE(rights->CheckRight(7, Variant::Null(), kOrganisations, la::kLayerObjectKind, 0));
  EXPECT_FALSE(rights->CheckRight(7, Variant::Null(), kKindsOfExpenses, la::kLayerObjectKind, 0));
  // The query manager was built on this database, so it is released before the connection closes.
  qm = nullptr;
  db->Close();
}

}  // namespace
}  // namespace vt
