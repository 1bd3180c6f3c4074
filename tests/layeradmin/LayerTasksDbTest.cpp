// The layer tasks form on the demo database, embedded as the host embeds
// it: the project with the host's panel, Vantor's LayersMan and layer panel,
// the rights the database keeps and the demo configuration's description of
// the tasks. The task's layer in the frame, its edit mode, the controllers on
// the layer's events, saving in one bracket, the rights of rows and columns,
// the panel's filter with bound values, and the user handbook by right.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>

#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/LayerFormServicesItf.h"
#include "lib/handbooks/LayerRemoteReg.h"
#include "lib/layeradmin/LayerTasks.h"
#include "platform/controls/StdCtrls.h"
#include "lib/params/SpLayer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/MasterDetail.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/WorkPlaceNotif.h"
#include "platform/host/Project.h"
#include "support/LayerTestSupport.h"

#ifndef VANTOR_DEMO_CONFIG
#error "VANTOR_DEMO_CONFIG must name db/demo-config.xml"
#endif

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr std::int64_t kTask1 = 8920001, kTask2 = 8920002, kTask3 = 8920003, kTask4 = 8920004;
constexpr std::int64_t kIvanov = 8780101, kPetrov = 8780102, kSidorova = 8780103;
// The task states of the demo: in work (the executer fills the layer and
// adds controls) and in review (the owner checks).
constexpr std::int64_t kInWork = 8970011, kInReview = 8970012;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

class LayerTasksDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("layertasks");
    registry_ = path_ + ".config.xml";
    std::filesystem::copy_file(VANTOR_DEMO_CONFIG, registry_, std::filesystem::copy_options::overwrite_existing);
    // A layer of the test with "TaskRef" and no "FacialAccCls": the needed
    // controls of a layer.
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    auto qm = Make<TQueryManager>(db);
    Ptr<IQueryManager> host = NewHostQueryManager(*qm);
    host->QM_BeginUpdates();
    host->QM_Execute("insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
                     "values (8920900, 'Контроли слоя', 2, 'LayerNeedControl', 0, 0, 'Тест.Задачи.Контроли', 0)",
                     {}, nullptr);
    host->QM_Execute("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                     "FieldPosition, Width) values (8920901, 8920900, 'ControlRef', 'Контроль', 'ControlRef', 1, 1, 10, 10)",
                     {}, nullptr);
    host->QM_Execute("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                     "FieldPosition, Width) values (8920902, 8920900, 'TaskRef', 'Задача', 'TaskRef', 1, 2, 20, 10)",
                     {}, nullptr);
    ASSERT_TRUE(host->QM_EndUpdates());
  }
  // A statement on a connection of its own (as another user would).
  static void ExecElsewhere(const std::string& sql) {
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    auto qm = Make<TQueryManager>(db);
    Ptr<IQueryManager> host = NewHostQueryManager(*qm);
    host->QM_Execute(sql, {}, nullptr);
    host = nullptr;
    qm->Finalize();
  }
  // The names the state lets be modified at detail 2 (the task's layer).
  static void WriteLayerStateNames(std::int64_t state, const std::vector<std::string>& names) {
    ExecElsewhere("delete from State_ModifiableNames where StateRef = " + std::to_string(state) + " and DetNumber = 2");
    static int next = 8979100;
    for (const std::string& n : names)
      ExecElsewhere("insert into State_ModifiableNames (ID, StateRef, DetNumber, Name) values (" +
                    std::to_string(++next) + ", " + std::to_string(state) + ", 2, '" + n + "')");
  }
  static void TearDownTestSuite() {
    std::remove(path_.c_str());
    std::remove(registry_.c_str());
  }

  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    DropManager(true);
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    vz::RegisterLayersManClasses();
    vz::RegisterSpLayerClass();
    RegisterHostModalForms();
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    Close();
    DropManager(true);
    ScriptedDialogs()->Reset();
  }

  void Open(const std::string& login, bool admin = false, bool withLayersMan = true) {
    Close();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.RegistryFile = registry_;
    config.UserLogin = login;
    config.DatabaseRights = true;
    config.Admin = admin;
    config.UserIDOfLogin = [](TQueryManager& qm, const std::string& login) -> std::int64_t {
      Ptr<TStaticSet> users = LayerColumns(qm, kUsersLayerAlias, {"ЛогинПользователя"});
      for (int i = 0; users && i < users->RecordCount(); ++i)
        if (users->Value(i, "C0").AsString() == login) return users->Value(i, "ID").AsInt64();
      return 0;
    };
    project_ = OpenDatabaseProject(config);
    // The modal forms come from the project, as the host offers them.
    OfferModalForms(*project_);
    panel_ = NewParamsPanel(true);
    project_->SetService(kParamsCollectionService, panel_);
    lm_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    lm_->Set_Project(project_);
    lm_->ExecAction(paInit, AutoVariant());
    if (withLayersMan) project_->SetService("ILayersMan", lm_);
    sp_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
    sp_->Set_Project(project_);
    sp_->ExecAction(paInit, AutoVariant());
    project_->SetService("IspLayer", sp_);
    form_ = Ptr<la::TaxLayerTasks>(new la::TaxLayerTasks(nullptr));
    form_->Set_Project(project_);
  }
  void Close() {
    if (form_) {
      form_->ExecAction(paDone, AutoVariant());
      form_->Finalize();
    }
    form_ = nullptr;
    if (sp_) sp_->ExecAction(paDone, AutoVariant());
    if (lm_) lm_->ExecAction(paDone, AutoVariant());
    if (project_) {
      project_->SetService("ILayersMan", nullptr);
      project_->SetService("IspLayer", nullptr);
      project_->SetService(kParamsCollectionService, nullptr);
    }
    sp_ = lm_ = nullptr;
    panel_ = nullptr;
    project_ = nullptr;
  }
  // The host's road: Init, Activate, the primary action.
  void Show(const std::string& login, bool admin = false) {
    Open(login, admin);
    form_->ExecAction(paInit, AutoVariant());
    form_->ExecAction(paActivate, AutoVariant());
    form_->ExecAction(paDoPrimary, AutoVariant());
  }
  TStaticSet& Caption() { return *form_->CaptionSet(); }
  void GoTo(std::int64_t task) { ASSERT_TRUE(Caption().Locate("ID", Variant(static_cast<long long>(task)))); }
  TStaticSet& LayerData() { return *form_->CurrentLayer()->GetData(); }
  std::vector<std::int64_t> TaskIDs() {
    std::vector<std::int64_t> out;
    // The demo's tasks (a test may add its own).
    for (int i = 0; i < Caption().RecordCount(); ++i)
      if (const std::int64_t id = Caption().Value(i, "ID").AsInt64(); id >= 8920000 && id <= 8929999) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
  }
  Variant ReadBack(const std::string& sql) {
    Ptr<IQueryManager> qm = project_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
    auto rows = Make<TStaticSet>();
    rows->Open();
    TDataSetLoader loader(*rows);
    qm->QM_Execute(sql, {}, &loader);
    loader.Finish();
    return rows->Active() && rows->RecordCount() > 0 ? rows->Value(0, 0) : Variant::Null();
  }
  void SetPanel(int number, const std::string& value, bool exact = false) {
    Ptr<IParam> p = panel_->ParamByName(std::to_string(number));
    ASSERT_TRUE(p) << number;
    p->Set_Value(value);
    p->Set_Checked(exact);
  }

  static std::string path_, registry_;
  Ptr<IProject> project_;
  Ptr<IParamsCollection> panel_;
  Ptr<IProjectItem> lm_, sp_;
  Ptr<la::TaxLayerTasks> form_;
};
std::string LayerTasksDbTest::path_, LayerTasksDbTest::registry_;

TEST_F(LayerTasksDbTest, TheTaskLayerOpensWithTheTaskAndFollowsTheCaption) {
  Show("petrov");
  ASSERT_TRUE(form_->LayerView());
  // Without the rejection right the rejected task is not listed.
  EXPECT_EQ(TaskIDs(), (std::vector<std::int64_t>{kTask1, kTask2, kTask4}));
  GoTo(kTask1);
  Ptr<ILayer> first = form_->CurrentLayer();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetAlias(), "Демо.Задачи.Сведения");
  EXPECT_EQ(LayerData().RecordCount(), 2);
  EXPECT_EQ(first->GetContextParams()->Value("$Layer.TaskRef").AsInt64(), kTask1);
  EXPECT_EQ(first->GetContextParams()->Value("ЛицевойСчетЗадачи").AsInt64(), 1010000);
  EXPECT_EQ(form_->LayerView()->Layer().get(), first.get());
  // The executer in state 1 with right 7 edits the layer.
  EXPECT_EQ(first->GetEditMode(), 1);
  // The same task again keeps the layer and opens it again.
  form_->OpenDetail(la::kLayerDetailPage);
  EXPECT_EQ(form_->CurrentLayer().get(), first.get());
  // Another task on the same layer: the same layer with that task's rows,
  // read-only for a user who is neither its owner nor its executer.
  GoTo(kTask2);
  EXPECT_EQ(form_->CurrentLayer().get(), first.get());
  EXPECT_EQ(LayerData().RecordCount(), 1);
  EXPECT_EQ(first->GetEditMode(), 0);
  // A versioned layer opens with the task's version, named in the caption.
  GoTo(kTask4);
  ASSERT_TRUE(form_->CurrentLayer());
  EXPECT_EQ(form_->CurrentLayer()->GetAlias(), "Демо.ПланРасходов");
  EXPECT_EQ(form_->CurrentLayer()->GetContextParams()->Value("$Version.ВерсияДанных").AsInt64(), 2);
  EXPECT_EQ(form_->LayerVersionNameText(), "Версия 2");
  const std::vector<std::string> versions = form_->LayerVersionDropDownList();
  EXPECT_EQ(versions, (std::vector<std::string>{"1 - Версия 1", "2 - Версия 2"}));
  form_->LayerVersionCloseUpList("1 - Версия 1");
  EXPECT_EQ(Caption().FieldByName("LayerVersion")->AsVariant().AsInt64(), 1);
  Caption().Cancel();
  // The version column only for a layer with versions.
  TColumn* version = form_->GridNo(0)->ColumnByFieldName("LayerVersion");
  ASSERT_TRUE(version);
  EXPECT_TRUE(form_->CanModifyColumn(version) || !form_->HasLayerRight(la::kLayerTaskRight, Variant(8160000)));
  GoTo(kTask1);
  EXPECT_FALSE(form_->CanModifyColumn(version));
  EXPECT_EQ(form_->LayerVersionNameText(), "");
}

struct EditModeCase {
  const char* login;
  std::int64_t task;
  std::vector<std::string> inWork;  // what the state in work lets be modified in the layer
  bool admin;
  int mode;
};

TEST_F(LayerTasksDbTest, TheLayerIsEditableByOwnerExecuterStateRightAndAdminMode) {
  const std::vector<std::string> demo{"LayerDataForExecuter", "Lock"};
  const EditModeCase cases[] = {
      {"petrov", kTask1, demo, false, 1},                    // the executer in work
      {"ivanov", kTask1, demo, false, 0},                    // the owner, the state is the executer's
      {"ivanov", kTask1, {"LayerDataForOwner"}, false, 1},
      {"sidorova", kTask1, demo, false, 0},                  // right 7, not involved
      {"sidorova", kTask1, {"LayerData"}, false, 1},         // the state opens it to all with right 7
      {"sidorova", kTask1, {}, false, 1},                    // a state in work naming nothing allows all
      {"sidorova", kTask1, demo, true, 1},                   // admin mode
      {"ivanov", kTask2, demo, false, 1},                    // the owner in review
      {"sidorova", kTask2, demo, false, 0},                  // the executer in review
      {"ivanov", kTask4, {"LayerData"}, true, 0},            // no right 7 on the plan
  };
  for (const EditModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.task) + (c.admin ? " admin" : ""));
    WriteLayerStateNames(kInWork, c.inWork);
    Show(c.login);
    ASSERT_EQ(form_->StateMode(), 3);
    form_->SetAdminMode(c.admin);
    GoTo(c.task);
    form_->UpdateLayerEditMode();
    ASSERT_TRUE(form_->CurrentLayer());
    EXPECT_EQ(form_->CurrentLayer()->GetEditMode(), c.mode);
    EXPECT_EQ(form_->LayerView()->Grid()->ReadOnly(), c.mode == 0);
  }
  WriteLayerStateNames(kInWork, demo);
  // The names are the states' at detail 2, not at the other numbers.
  Show("ivanov");
  GoTo(kTask1);
  EXPECT_TRUE(form_->StateAllows("LayerDataForExecuter", la::kLayerStateDetail));
  EXPECT_FALSE(form_->StateAllows("LayerDataForExecuter", la::kControlsStateDetail));
  EXPECT_TRUE(form_->StateAllows("ControlName", la::kControlsStateDetail));
  EXPECT_FALSE(form_->StateAllows("ControlName", la::kLayerStateDetail));
  GoTo(kTask2);
  EXPECT_EQ(Caption().FieldByName("DocStateRef")->AsVariant().AsInt64(), kInReview);
  EXPECT_FALSE(form_->StateAllows("ControlName", la::kControlsStateDetail));
}

TEST_F(LayerTasksDbTest, NewLayerRecordsTakeTheTaskAndTheAccountStaysInTheTasksRange) {
  Show("petrov");
  GoTo(kTask1);
  TStaticSet& data = LayerData();
  data.Append();
  EXPECT_EQ(data.FieldByName("TaskRef")->AsVariant().AsInt64(), kTask1);
  EXPECT_EQ(data.FieldByName("FacialAccCls")->AsVariant().AsInt64(), 1010000);
  EXPECT_EQ(data.FieldByName("OwnerUser")->AsVariant().AsInt64(), kIvanov);
  EXPECT_EQ(data.FieldByName("ExecuterUser")->AsVariant().AsInt64(), kPetrov);
  // The account must lie in the task's account and its level.
  EXPECT_EQ(ErrorOf([&] { data.FieldByName("FacialAccCls")->SetValue(Variant(1020001)); }), la::kFacialMismatch);
  EXPECT_EQ(ErrorOf([&] { data.FieldByName("FacialAccCls")->SetValue(Variant(1015555)); }), "(no error)");
  data.Cancel();
  EXPECT_EQ(la::CodeUpperBound(1010000, la::kFacialAccMask), 1019999);
  EXPECT_EQ(la::CodeUpperBound(1000000, la::kFacialAccMask), 1999999);
  EXPECT_EQ(la::CodeUpperBound(1020304, la::kFacialAccMask), 1020304);

  // A layer without "TaskRef" takes neither; one with "TaskRef" and no
  // "FacialAccCls" the task alone.
  auto appendWith = [&](const std::string& alias) {
    Ptr<ILayer> layer;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) && layer) << alias;
    auto controller = Make<la::TLayerNewRecordController>(form_.get());
    layer->ConnectController("НоваяЗапись", Ptr<IController>(controller));
    layer->OpenEmpty();
    layer->GetData()->Append();
    controller->Forget();
    return layer;
  };
  Ptr<ILayer> none = appendWith("Платформа.Синхронизация.События");
  EXPECT_FALSE(none->GetData()->FindField("TaskRef"));
  EXPECT_FALSE(none->GetData()->FindField("FacialAccCls"));
  none->GetData()->Cancel();
  Ptr<ILayer> taskOnly = appendWith("Тест.Задачи.Контроли");
  ASSERT_TRUE(taskOnly->GetData()->FindField("TaskRef"));
  EXPECT_EQ(taskOnly->GetData()->FieldByName("TaskRef")->AsVariant().AsInt64(), kTask1);
  EXPECT_FALSE(taskOnly->GetData()->FindField("FacialAccCls"));
  taskOnly->GetData()->Cancel();
}

TEST_F(LayerTasksDbTest, TheTaskAndItsLayerAreSavedTogetherOrNotAtAll) {
  Show("petrov");
  GoTo(kTask1);
  TStaticSet& data = LayerData();
  ASSERT_TRUE(data.Locate("ID", Variant(8920112)));
  data.Edit();
  data.FieldByName("Сумма")->SetValue(Variant(5000.0));
  form_->ApplyTaskAndLayer();
  EXPECT_EQ(form_->SavedRecordID(), 8920112);
  EXPECT_DOUBLE_EQ(ReadBack("select FloatField00 from LayerData where ID = 8920112").AsDouble(), 5000.0);
  // Back to the task after another one: the record saved last.
  GoTo(kTask2);
  GoTo(kTask1);
  EXPECT_EQ(LayerData().FieldByName("ID")->AsVariant().AsInt64(), 8920112);

  // A layer commit that fails saves neither the layer nor the task (the
  // owner, who may change the task, in admin mode that opens the layer).
  Show("ivanov");
  form_->SetAdminMode(true);
  GoTo(kTask1);
  form_->UpdateLayerEditMode();
  Ptr<IWorkPlaceNotif> notif = Query<IWorkPlaceNotif>(panel_);
  ASSERT_TRUE(notif);
  const int heard = notif->NotificationCount();
  Caption().Edit();
  Caption().FieldByName("DateClose")->SetAsString("30.12.2026");
  Caption().Post();
  TStaticSet& again = LayerData();
  again.Append();
  again.FieldByName("Показатель")->SetAsString("Дубль");
  SetStoredValue(*again.FieldByName("ID"), Variant(8920111));  // the key of another row
  again.Post();
  EXPECT_NE(ErrorOf([&] { form_->ApplyTaskAndLayer(); }), "(no error)");
  EXPECT_EQ(notif->NotificationCount(), heard + 1);  // before the save only
  EXPECT_TRUE(ReadBack("select DateClose from LayerTasks where ID = 8920001").IsNull());
  EXPECT_EQ(ReadBack("select count(*) from LayerData where LayerRef = 8920100 and TaskRef = 8920001").AsInt64(), 2);
  EXPECT_TRUE(form_->CurrentLayer()->GetUpdatesPending());
  EXPECT_TRUE(form_->UpdatesPending());
  form_->CancelTaskAndLayer();
  EXPECT_FALSE(form_->CurrentLayer()->GetUpdatesPending());
  EXPECT_FALSE(form_->UpdatesPending());

  // A task that cannot be saved leaves the layer's change unwritten; both
  // stay pending and are saved together once the task can be.
  ASSERT_TRUE(LayerData().Locate("ID", Variant(8920112)));
  LayerData().Edit();
  LayerData().FieldByName("Сумма")->SetValue(Variant(7777.0));
  LayerData().Post();
  TStaticSet& controls = *form_->DataSetNo(1);
  controls.Append();
  SetStoredValue(*controls.FieldByName("ID"), Variant(8630121));  // the key of another layer's control
  controls.FieldByName("ControlRef")->SetValue(Variant(8630100));
  controls.Post();
  EXPECT_NE(ErrorOf([&] { form_->ApplyTaskAndLayer(); }), "(no error)");
  EXPECT_DOUBLE_EQ(ReadBack("select FloatField00 from LayerData where ID = 8920112").AsDouble(), 5000.0);
  EXPECT_EQ(ReadBack("select count(*) from LayerNeedControl where TaskRef = 8920001").AsInt64(), 1);
  EXPECT_TRUE(form_->CurrentLayer()->GetUpdatesPending());
  EXPECT_TRUE(form_->UpdatesPending());
  ASSERT_TRUE(controls.Locate("ID", Variant(8630121)));
  controls.Edit();
  SetStoredValue(*controls.FieldByName("ID"), Variant(8979001));
  controls.Post();
  EXPECT_EQ(ErrorOf([&] { form_->ApplyTaskAndLayer(); }), "(no error)");
  EXPECT_DOUBLE_EQ(ReadBack("select FloatField00 from LayerData where ID = 8920112").AsDouble(), 7777.0);
  EXPECT_EQ(ReadBack("select count(*) from LayerNeedControl where TaskRef = 8920001").AsInt64(), 2);
  EXPECT_FALSE(form_->CurrentLayer()->GetUpdatesPending());
  EXPECT_FALSE(form_->UpdatesPending());
  EXPECT_FALSE(form_->UpdateConflict());
  EXPECT_EQ(notif->NotificationCount(), heard + 4);  // before and after the save that ran
  ExecElsewhere("delete from LayerNeedControl where ID = 8979001");
}

// A task another user deleted meanwhile: the change of the task finds no
// row, nothing of the save is written (its layer rows neither), both keep
// their changes and the workplace shows the conflict as an alert.
TEST_F(LayerTasksDbTest, ATaskChangedElsewhereSavesNothingAndAlerts) {
  ExecElsewhere("insert into LayerTasks (ID, LayerRef, TaskNumber, StrTaskNumber, OwnerUser, ExecuterUser, DocStateRef) "
                "values (8979002, 8920100, 1090, '000.000.001.09.0', 8780101, 8780101, 8970011)");
  Show("ivanov");
  Ptr<IAlertJournal> alerts = NewAlertJournal();
  project_->SetAlerts(alerts);
  GoTo(8979002);
  form_->UpdateLayerEditMode();
  ASSERT_EQ(form_->CurrentLayer()->GetEditMode(), 1);  // the owner and executer in work
  Caption().Edit();
  Caption().FieldByName("DateClose")->SetAsString("30.12.2026");
  Caption().Post();
  LayerData().Append();
  LayerData().FieldByName("Показатель")->SetAsString("Новая строка");
  LayerData().Post();
  ExecElsewhere("delete from LayerTasks where ID = 8979002");
  EXPECT_EQ(ErrorOf([&] { form_->ApplyTaskAndLayer(); }), "(no error)");
  EXPECT_TRUE(form_->UpdateConflict());
  ASSERT_EQ(alerts->Alerts().size(), 1u);
  EXPECT_EQ(alerts->Alerts()[0].message, kRecordConflictText);
  EXPECT_EQ(alerts->Alerts()[0].flags, 0x101);
  EXPECT_EQ(ReadBack("select count(*) from LayerData where TaskRef = 8979002").AsInt64(), 0);
  EXPECT_TRUE(form_->CurrentLayer()->GetUpdatesPending());
  EXPECT_TRUE(form_->UpdatesPending());
  form_->CancelTaskAndLayer();
}

TEST_F(LayerTasksDbTest, TasksArePostedAndDeletedByRight6AndTheirState) {
  // petrov has no right 6 on the layer.
  Show("petrov");
  form_->NavigatorNo(0)->BtnClick(nbInsert);
  Caption().FieldByName("TaskNumber")->SetValue(Variant(1005));
  Caption().FieldByName("LayerRef")->SetValue(Variant(8920100));
  EXPECT_EQ(Caption().FieldByName("OwnerUser")->AsVariant().AsInt64(), kPetrov);
  EXPECT_EQ(ErrorOf([&] { Caption().Post(); }), la::kNoTaskRight);
  Caption().Cancel();
  GoTo(kTask1);
  EXPECT_FALSE(form_->CanDeleteRow(&Caption()));

  // ivanov manages the tasks of every layer: a task without executer is
  // his own.
  Show("ivanov");
  form_->NavigatorNo(0)->BtnClick(nbInsert);
  Caption().FieldByName("TaskNumber")->SetValue(Variant(1006));
  Caption().FieldByName("LayerRef")->SetValue(Variant(8920100));
  // The layer kind fills the layer's name, alias and versions from the
  // description query of layers.
  EXPECT_EQ(Caption().FieldByName("LayerName")->AsString(), "Сведения по задачам");
  EXPECT_EQ(Caption().FieldByName("LayerAlias")->AsString(), "Демо.Задачи.Сведения");
  EXPECT_EQ(Caption().FieldByName("UseVersions")->AsVariant().AsInt64(), 0);
  Caption().Post();
  EXPECT_EQ(Caption().FieldByName("ExecuterUser")->AsVariant().AsInt64(), kIvanov);
  EXPECT_EQ(Caption().FieldByName("StrTaskNumber")->AsString(), "000.000.001.00.6");
  form_->ApplyTaskAndLayer();
  EXPECT_EQ(ReadBack("select ExecuterUser from LayerTasks where TaskNumber = 1006").AsInt64(), kIvanov);
  GoTo(kTask1);
  EXPECT_TRUE(form_->CanDeleteRow(&Caption()));
  // An accepted task goes only after it was rejected.
  GoTo(kTask2);
  EXPECT_FALSE(form_->CanDeleteRow(&Caption()));
  Caption().Edit();
  Caption().FieldByName("RejectDate")->SetAsString("01.12.2026");
  EXPECT_TRUE(form_->CanDeleteRow(&Caption()));
  Caption().Cancel();
  // The controls of a task are added as the state allows: not in review.
  EXPECT_FALSE(form_->CanInsertRow(form_->DataSetNo(1)));
  GoTo(kTask1);
  EXPECT_TRUE(form_->CanInsertRow(form_->DataSetNo(1)));
  // The task states are offered on the panel with states.
  ASSERT_TRUE(panel_->ParamByName(std::to_string(la::ltpDocStates)));
  EXPECT_TRUE(panel_->ParamByName(std::to_string(la::ltpDocStates))->Get_Visible());

  EXPECT_EQ(form_->GetCurrentUserGroups(), "-1,8780201,8780202");

  // The executer's handbook lists the users with right 7 on the task's
  // layer; the chosen one becomes the executer, shown by name.
  GoTo(kTask1);
  Caption().Edit();
  TColumn* executer = form_->GridNo(0)->ColumnByFieldName("ExecuterUserName");
  ASSERT_TRUE(executer);
  DialogPicks::Push(kSidorova);
  EXPECT_TRUE(form_->StdGridHandBookByCol(*form_->GridNo(0), executer));
  EXPECT_EQ(Caption().FieldByName("ExecuterUser")->AsVariant().AsInt64(), kSidorova);
  EXPECT_EQ(Caption().FieldByName("ExecuterUserName")->AsString(), "Сидорова Анна Павловна");
  Caption().Cancel();
  // Nobody holds right 7 on the plan: nobody to choose.
  GoTo(kTask4);
  Caption().Edit();
  DialogPicks::Push(kSidorova);
  EXPECT_NE(ErrorOf([&] { form_->StdGridHandBookByCol(*form_->GridNo(0), executer); }), "(no error)");
  EXPECT_EQ(Caption().FieldByName("ExecuterUser")->AsVariant().AsInt64(), kIvanov);
  Caption().Cancel();
  DialogPicks::Clear();

  // Control and approval of the task's layer by its control record.
  GoTo(kTask1);
  ASSERT_TRUE(form_->DataSetNo(1)->Active());
  EXPECT_EQ(form_->DataSetNo(1)->RecordCount(), 1);
  bool passed = false;
  const std::string control = ErrorOf([&] { passed = form_->btnControlClick(); });
  EXPECT_EQ(control, "(no error)");
  EXPECT_TRUE(passed);
  // The checker carried its result back into the task's layer.
  EXPECT_EQ(LayerData().FieldByName("ControlResult")->AsString(), "1");

  // An administrator sees the rejected tasks too; a task number read
  // without its text shows it in the mask, and reading changes nothing.
  project_->GetServiceAs<IQueryManager>(kHostQueryManagerService)
      ->QM_Execute("update LayerTasks set StrTaskNumber = null where ID = 8920004", {}, nullptr);
  Show("ivanov", true);
  EXPECT_EQ(TaskIDs(), (std::vector<std::int64_t>{kTask1, kTask2, kTask3, kTask4}));
  GoTo(kTask4);
  EXPECT_EQ(Caption().FieldByName("StrTaskNumber")->AsString(), "000.000.001.00.4");
  EXPECT_FALSE(form_->UpdatesPending());
}

TEST_F(LayerTasksDbTest, ThePanelFiltersWithBoundValues) {
  EXPECT_EQ(ErrorOf([] {}), "(no error)");
  Show("sidorova");
  EXPECT_EQ(form_->GetUserIDByName("PETROV"), kPetrov);
  EXPECT_EQ(form_->GetUserIDByName("nobody"), -1);
  EXPECT_EQ(form_->GetUserIDByName("pe'trov\""), -1);
  EXPECT_EQ(form_->GetCurrentUserGroups(), "-1");  // sidorova is in no group
  struct Case {
    int number;
    const char* value;
    bool exact;
    std::vector<std::int64_t> tasks;
  };
  const Case cases[] = {
      {la::ltpUserName, "petrov", false, {kTask1}},
      {la::ltpUserName, "sidorova", false, {kTask2}},
      {la::ltpUserName, "nobody", false, {}},                 // -1: no user
      {la::ltpUserName, "x') or (1=1) --\"", false, {}},      // a quote is a value
      {la::ltpDocStates, "8970012", false, {kTask2}},
      {la::ltpDocStates, "8970011, 8970012", false, {kTask1, kTask2, kTask4}},
      {la::ltpDocStates, "1) or (1=1", false, {kTask1, kTask2, kTask4}},  // not integers: left out
      {la::ltpFacialAcc, "001.01.000.0", false, {kTask1}},  // the account and its level
      {la::ltpFacialAcc, "001.00.000.0", false, {kTask1}},
      {la::ltpFacialAcc, "001.00.000.0", true, {}},          // exactly that account
      {la::ltpFacialAcc, "001.02.000.0", false, {}},
      {la::ltpLayerVersion, "2", false, {kTask4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.value);
    for (int n : {la::ltpUserName, la::ltpDocStates, la::ltpFacialAcc, la::ltpLayerVersion}) SetPanel(n, "");
    SetPanel(c.number, c.value, c.exact);
    la::TSQLParam params;
    params.Name = "Params";
    form_->GetSQLParametr(params, -1);
    ASSERT_TRUE(params.Handled);
    // Only marks go into the text.
    if (c.number == la::ltpUserName) {
      EXPECT_EQ(params.Value.find(c.value), std::string::npos) << params.Value;
    }
    form_->OpenCaption();
    EXPECT_EQ(TaskIDs(), c.tasks);
  }
  la::TSQLParam budget, kelv, detail;
  budget.Name = "pBudget";
  budget.Kind = 3;
  kelv.Name = "pKelv";
  kelv.Kind = 3;
  detail.Name = "DetailParams";
  for (la::TSQLParam* p : {&budget, &kelv, &detail}) form_->GetSQLParametr(*p, -1);
  EXPECT_TRUE(budget.Handled);
  EXPECT_EQ(budget.Value, "1");
  EXPECT_FALSE(kelv.Handled);
  // No layer on the panel: nothing to add.
  EXPECT_FALSE(detail.Handled);
}

TEST_F(LayerTasksDbTest, DetailParamsCarryThePanelLayersFilter) {
  Open("ivanov");
  form_->ExecAction(paInit, AutoVariant());
  form_->ExecAction(paActivate, AutoVariant());
  Ptr<vz::IspLayer> sp = Query<vz::IspLayer>(sp_);
  sp->AddLayerParam("", 0, AutoVariant(8920100), false);
  EXPECT_EQ(form_->PanelLayerID().AsInt64(), 8920100);
  la::TSQLParam detail;
  detail.Name = "DetailParams";
  form_->GetSQLParametr(detail, -1);
  // The layer's own filter of its rows, its values as marks of the form.
  ASSERT_TRUE(detail.Handled);
  EXPECT_EQ(detail.Value, " and (ld.UpdateGroupIndex IS NULL)");
  // The panel's layer is a piece of the task filter.
  la::TSQLParam params;
  params.Name = "Params";
  form_->GetSQLParametr(params, -1);
  EXPECT_NE(params.Value.find("lt.LayerRef = ~"), std::string::npos) << params.Value;
}

TEST_F(LayerTasksDbTest, ScriptObjectsAndTheUserHandbookByRight) {
  Show("petrov");
  GoTo(kTask1);
  Ptr<IInterface> data = form_->FindObject("LayerData");
  ASSERT_TRUE(data);
  EXPECT_EQ(DataSetOfAdapter(data.get()), &LayerData());
  EXPECT_TRUE(form_->FindObject("LayerGrid"));
  EXPECT_TRUE(form_->FindObject("btnControl"));
  EXPECT_FALSE(form_->FindObject(".Caller"));
  Ptr<IInterface> out;
  EXPECT_EQ(form_->GetDravoForm()->FindObject("LayerData", out), kOk);
  EXPECT_TRUE(out);
  // The column menu fixes the selected column of the layer grid.
  TCoolGrid* grid = form_->LayerView()->Grid();
  grid->SetSelectedColumn(grid->Columns(0));
  form_->miFixedColumnClick();
  EXPECT_TRUE(grid->Columns(0)->Fixed);
  form_->miUnFixedColumnClick();
  EXPECT_FALSE(grid->Columns(0)->Fixed);
  // The grid's look is kept for the user in the host's registry.
  TLayerRemoteReg reg;
  reg.SetLayer(form_->CurrentLayer());
  const std::string node = reg.GetRemouteRegUserOptPath();
  ASSERT_FALSE(node.empty());
  form_->SaveLayerSettings();
  EXPECT_TRUE(project_->Registry()->GetEntry(node, "cgLayerView_State")) << node;
  form_->DeleteLayerSettings();
  EXPECT_FALSE(project_->Registry()->GetEntry(node, "cgLayerView_State")) << node;

  // The user handbook lists only the users holding the right asked for.
  auto users = [&](const std::vector<std::pair<std::string, std::string>>& params) {
    Ptr<IModalForm> form = Query<IModalForm>(ClassRegistry().CreateObject(Class_fUserHandbook_Tolvar));
    EXPECT_TRUE(form);
    form->SetProject(project_.get());
    Ptr<IModalFormParams> p = ModalFormPart<IModalFormParams>(form);
    EXPECT_TRUE(p);
    for (const auto& [name, value] : params) p->SetParam(name, Variant(value));
    form->Refresh();
    std::vector<std::int64_t> ids;
    TStaticSet* ds = form->DataSet("ssCaption");
    for (int i = 0; i < ds->RecordCount(); ++i) ids.push_back(ds->Value(i, "ID").AsInt64());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(users({}).size(), 3u);
  EXPECT_EQ(users({{"FilterByRight", "7"}, {"FilterByRightObj", "1000"}, {"FilterByRightObjKind", "14000000"}}),
            (std::vector<std::int64_t>{kSidorova}));
  EXPECT_EQ(users({{"FilterByRight", "7"}, {"FilterByRightObj", "8920100"}, {"FilterByRightObjKind", "14000000"}}),
            (std::vector<std::int64_t>{kIvanov, kPetrov, kSidorova}));
  EXPECT_EQ(users({{"FilterByRight", "6"}, {"FilterByRightObj", "8920100"}, {"FilterByRightObjKind", "14000000"}}),
            (std::vector<std::int64_t>{kIvanov}));
  EXPECT_TRUE(ClassRegistry().CreateObject(Class_fUserHandbook_Kelv));
}

// Without the data engine's LayersMan (after its message) and without a
// panel the form still lists the tasks: no versions, an empty layer page,
// no panel layer, control doing nothing.
// The user clicks a detail page's tab. Leaving a page posts the edits of
// its grids (a post that fails keeps the page and says why); leaving the
// layer's page leaves the layer's edit open, to be saved with the task.
TEST_F(LayerTasksDbTest, LeavingADetailPagePostsItsEditsButTheLayersPageKeepsThem) {
  Show("petrov");
  GoTo(kTask1);
  TPageControl* pages = form_->DetailPageControl();
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->ActivePageIndex(), la::kLayerDetailPage);
  QTabBar* bar = pages->tabBar();
  auto click = [&](int tab) {
    const QPoint at = bar->tabRect(tab).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(bar, &e);
    }
  };
  TStaticSet& data = LayerData();
  ASSERT_EQ(form_->LayerView()->Grid()->DataSet(), &data);
  ASSERT_TRUE(data.Locate("ID", Variant(8920112)));
  data.Edit();
  data.FieldByName("Сумма")->SetValue(Variant(4321.0));
  click(0);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(data.State(), TDataSetState::dsEdit);
  EXPECT_DOUBLE_EQ(data.FieldByName("Сумма")->AsVariant().AsDouble(), 4321.0);

  // The controls' page: an edit that cannot be posted keeps the page.
  TStaticSet& controls = *form_->DataSetNo(1);
  ASSERT_EQ(controls.RecordCount(), 1);
  TField* control = controls.FieldByName("ControlRef");
  const Variant kept = control->AsVariant();
  control->SetRequired(true);
  controls.Edit();
  control->SetValue(Variant::Null());
  ScriptedDialogs()->ClearJournal();
  click(1);
  control->SetRequired(false);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(controls.State(), TDataSetState::dsEdit);
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_NE(ScriptedDialogs()->Journal()[0].text.find("ControlRef"), std::string::npos)
      << ScriptedDialogs()->Journal()[0].text;
  // One that can be is posted, and the layer's page is shown.
  control->SetValue(kept);
  click(1);
  EXPECT_EQ(pages->ActivePageIndex(), la::kLayerDetailPage);
  EXPECT_EQ(controls.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(controls.UpdatesPending());
  EXPECT_EQ(data.State(), TDataSetState::dsEdit);
  EXPECT_DOUBLE_EQ(data.FieldByName("Сумма")->AsVariant().AsDouble(), 4321.0);
  form_->CancelTaskAndLayer();
  EXPECT_FALSE(form_->UpdatesPending());
}

TEST_F(LayerTasksDbTest, WithoutLayersManOrPanelTheTasksStillShow) {
  Open("petrov", false, false);
  project_->SetService("IspLayer", nullptr);
  form_->ExecAction(paInit, AutoVariant());
  form_->ExecAction(paActivate, AutoVariant());
  form_->ExecAction(paDoPrimary, AutoVariant());
  bool shown = false;
  for (const TDialogRecord& r : ScriptedDialogs()->Journal())
    shown = shown || r.text.find("TaxLayersLinear.axTemplateDBInitializeItf: Не могу получить интерфейс ILayersMan") !=
                         std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(TaskIDs(), (std::vector<std::int64_t>{kTask1, kTask2, kTask4}));
  EXPECT_FALSE(form_->VersionsLayer());
  EXPECT_FALSE(form_->CurrentLayer());
  EXPECT_TRUE(form_->PanelLayerID().IsNull());
  EXPECT_FALSE(form_->btnControlClick());
  la::TSQLParam detail;
  detail.Name = "DetailParams";
  form_->GetSQLParametr(detail, -1);
  EXPECT_FALSE(detail.Handled);
  // Without a layer the task alone is saved in the bracket (by its owner,
  // who may change it).
  Open("ivanov", false, false);
  form_->ExecAction(paInit, AutoVariant());
  form_->ExecAction(paDoPrimary, AutoVariant());
  GoTo(kTask4);
  Caption().Edit();
  Caption().FieldByName("DateClose")->SetAsString("31.12.2026");
  Caption().Post();
  EXPECT_EQ(ErrorOf([&] { form_->ApplyTaskAndLayer(); }), "(no error)");
  EXPECT_FALSE(form_->UpdatesPending());
  EXPECT_FALSE(ReadBack("select DateClose from LayerTasks where ID = 8920004").IsNull());
  ExecElsewhere("update LayerTasks set DateClose = null where ID = 8920004");
}

// The hierarchical form of the demo's plans runs the control of its
// documents through the engine: the plans' layer ("СлойДокументов") over
// the selected plans, version by version, its registered control
// "Демо.Контроль.ПланРасходов" (a kind's plans over 100 000), and the plans
// it finds fault with in the control results with their numbers; a double
// click finds the plan.
TEST_F(LayerTasksDbTest, TheHierarchicalFormControlsItsDocuments) {
  Open("petrov");
  auto plans = Ptr<la::TaxHierarchical>(new la::TaxHierarchical(nullptr));
  plans->Set_Project(project_);
  plans->ExecAction(paInit, AutoVariant());
  plans->ExecAction(paActivate, AutoVariant());
  plans->ExecAction(paDoPrimary, AutoVariant());
  struct TDone {
    Ptr<la::TaxHierarchical>& form;
    ~TDone() {
      form->ExecAction(paDone, AutoVariant());
      form->Finalize();
    }
  } done{plans};
  TStaticSet& caption = *plans->CaptionSet();
  TStaticSet& results = plans->ControlResult();
  ASSERT_TRUE(plans->ControlButton());
  EXPECT_EQ(plans->ControlButton()->Caption(), "Контроль");
  // A plan of a kind within its sum passes.
  ASSERT_TRUE(caption.Locate("ID", Variant(8160102)));
  EXPECT_TRUE(plans->RunDocumentControl());
  EXPECT_TRUE(results.IsEmpty());
  // Version 2 of kind 10001 (120 000) breaks it, version 1 (100 000) holds:
  // each plan is controlled in its version. The button's road.
  TCoolGrid& grid = *plans->GridNo(0);
  for (int id : {8160101, 8160102, 8160103}) {
    ASSERT_TRUE(caption.Locate("ID", Variant(id)));
    grid.SelectBookmark(caption.GetBookmark());
  }
  ScriptedDialogs()->Reset();
  plans->ControlButton()->Click();
  for (const TDialogRecord& r : ScriptedDialogs()->Journal())
    EXPECT_EQ(r.text.find("пройден"), std::string::npos) << r.text;
  std::vector<std::string> found;
  for (results.First(); !results.Eof(); results.Next())
    found.push_back(results.FieldByName("ID")->AsString() + ":" + results.FieldByName("Number")->AsString() + ":" +
                    results.FieldByName("ControlMessage")->AsString());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("8160103:8160103:", 0), 0u) << found[0];
  EXPECT_NE(found[0].find("Сумма планов по виду расходов больше 100 000"), std::string::npos) << found[0];
  EXPECT_TRUE(plans->ControlResultPanel()->Visible());
  results.First();
  ASSERT_TRUE(plans->LocateControlResult());
  EXPECT_EQ(caption.FieldByName("ID")->AsInteger(), 8160103);
  // Nothing is left to save: the control reads, it does not change.
  EXPECT_FALSE(caption.UpdatesPending());
  // While a plan is edited the control waits.
  caption.Edit();
  EXPECT_EQ(ErrorOf([&] { plans->RunDocumentControl(); }), "Операция невыполнима в настоящий момент");
  caption.Cancel();
}

}  // namespace
}  // namespace vt
