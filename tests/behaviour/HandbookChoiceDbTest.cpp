// Handbook values typed, chosen and copied over the demo database: the
// validation of a typed value with its pending clear or record, the
// validity dates, the copy of a chosen record with the auto-fill list, the
// selection form shown for a field (single and multiple choice), the hint of
// a handbook-linked cell, and the same validation reached through the
// layer's own field handling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/controls/Forms.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

// A namespace-scope initializer, so the variable is set before main and therefore before any test
// can create the Qt application. The comma expression yields true only to give the constant a
// value; the 0 leaves a platform chosen in the environment untouched.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;
using S = std::vector<std::string>;

// The year in UTC, not local time. tm_year counts from 1900, so 130 becomes 2030.
int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return t.tm_year + 1900;
}

// Turns a lambda into a controller that a layer can call. The body must be assigned before the
// first Perform, because calling an empty std::function throws. The tests' lambdas capture locals
// by reference, so they are meant to run only while the test body is active.
struct TLambdaController : TBaseObject, virtual IController {
  std::function<void(IParamValues*)> body;
  void Perform(IParamValues* params) override { body(params); }
};

// The current user, in no group.
struct TOneUser : TBaseObject, virtual IUserAndGroupsManager {
  // The same login that SetUp puts into the project configuration, so the project and this manager
  // agree on who is working.
  std::string GetCurrentUserLogin() override { return "ivanov"; }
  bool UserExists(const std::string& login) override { return SameText(login, "ivanov"); }
  bool GroupExists(const std::string&) override { return false; }
  Ptr<IList> GetUsers() override { return nullptr; }
  Ptr<IList> GetGroups() override { return nullptr; }
  Ptr<IList> FindUsersInGroup(const std::string&) override { return nullptr; }
  // An empty list, where the other list getters return null: the groups of a user can be walked
  // and simply contain nothing.
  Ptr<IList> FindGroupsForUser(const std::string&) override { return Ptr<IList>(Make<TArrayList>()); }
  std::string GetUserLoginById(std::int64_t) override { return {}; }
  std::string GetGroupNameById(std::int64_t) override { return {}; }
};

// One demo database serves the whole suite, while project, manager and dialog scripts are set up
// anew for each test. Changes made through Exec therefore outlive a test and have to be undone by
// it, whereas edits in an open dataset are dropped with Cancel or Rollback.
class HandbookChoiceDb : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each suite, also for a fixture that inherits it, so every suite
  // creates its own demo database and stores the path in path_ again.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("handbook_choice"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    // Copied before InstallLayersManagerDataAccess runs, so that TearDown can put back exactly
    // what was there before the test.
    hooks_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    alerts_ = NewAlertJournal();
    project_->SetAlerts(alerts_);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    // The users and groups behind the handbooks' rights filter.
    ObjectFactory().RegisterObject(kUserAndGroupsManagerName,
                                   Ptr<IInterface>(static_cast<IUserAndGroupsManager*>(Make<TOneUser>().get())));
    // The dialog script and the picks are shared by the whole process. They are cleared before and
    // after each test because some tests end with a pick still waiting, such as the one where a
    // single choice takes one of two, and the next form would otherwise consume it.
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
  }
  void TearDown() override {
    ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    // The fixture lets go of its own manager reference before DropManager, and of the project only
    // after that, so the manager is given up before the project it was obtained from. The hooks
    // come last, once nothing of this test is in use.
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
  }
  // Creates the layer by alias and opens it with the given variables; the default argument is
  // evaluated at each call, so every layer gets a fresh set. A failed creation is reported with
  // EXPECT, as ASSERT cannot be used in a function that returns a value, and null is returned.
  Ptr<ILayer> Open(const std::string& alias, const Ptr<IVariables>& context = CoVariables::Create()) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(context, false);
    return layer;
  }
  // Runs a statement against the database itself, between BeginUpdates and EndUpdates of the
  // manager's query manager. Tests call it before they open the layers that must see the change,
  // and again at the end to take the change back.
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  // The link that the layer's customizer holds for the field, taken from the layer's own
  // description. KindsLink below, by contrast, assembles a separate link that the layer knows
  // nothing about.
  static Ptr<TLayerHandbookObject> LinkOf(ILayer& layer, const std::string& field) {
    return Query<TLayerHandbookObject>(layer.GetCustomizer()->GetLinkedFieldInfo(field));
  }
  // Writes a value into the current record without the layer's field
  // handling (the value a user typed, before it is validated).
  static TField& Put(TStaticSet& data, const std::string& field, const Variant& value) {
    // Edit is called only from the browse state, so several Put calls gather in one edit and a row
    // being appended stays appended. The record remains in edit until the test calls Cancel or
    // Post.
    if (data.State() == TDataSetState::dsBrowse) data.Edit();
    TField* f = data.FieldByName(field);
    // The value goes straight into the buffer of the current record. The field is returned so that
    // a call of Put can stand as the first argument of ValidateFieldChange, which then sees the
    // value as just typed.
    f->Sector()->SetBufVariant(data.ActiveBuffer(), value);
    return *f;
  }
  // A link of ВидРасходов of the request lines built by hand: the key ID,
  // the name stored in Примечание, the code in КодВидаРасходов.
  Ptr<TLayerHandbookObject> KindsLink(ILayer& lines, const std::string& context = "") {
    auto link = Make<TLayerHandbookObject>();
    link->SetParentField("ВидРасходов");
    link->Init(lines, "НСИ.ВидыРасходов", false);
    link->AddLinkedField("ID", "ВидРасходов", lfActive);
    // Links().back() is the entry added by the line before, so each InitField has to follow its
    // own AddLinkedField directly.
    link->InitField(link->Links().back().get(), true);
    // With a context mapping the link consists of the key alone and the mapping narrows the
    // handbook. Without one, the name and the code are linked too, which lets a typed name find
    // its record and lets the record fill all three fields.
    if (!context.empty()) {
      link->SetContextMapping(context);
      return link;
    }
    link->AddLinkedField("Наименование", "Примечание", lfActive);
    link->InitField(link->Links().back().get(), true);
    link->AddLinkedField("Код", "КодВидаРасходов", lfActive);
    link->InitField(link->Links().back().get(), true);
    return link;
  }
  std::vector<std::string> AlertTexts() {
    std::vector<std::string> out;
    for (const auto& a : alerts_->Alerts()) out.push_back(a.message);
    return out;
  }

  // Static because SetUpTestSuite has no fixture object to store it in. HandbookCaptionDb also
  // uses it to open the same database and add its layers.
  static std::string path_;
  Ptr<IProject> project_;
  Ptr<IAlertJournal> alerts_;
  Ptr<TLayersManager> manager_;
  TLayersManagerHooks hooks_;
};

std::string HandbookChoiceDb::path_;

TEST_F(HandbookChoiceDb, ValueMissingFromTheHandbookIsRefusedWithItsContext) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  Ptr<TLayerHandbookObject> link = KindsLink(*lines, "Наименование=НаименованиеВида");
  std::string message;
  // The mapped owner field is emptied first, and its null is what the expected message prints as
  // {NULL} in the context line.
  Put(d, "НаименованиеВида", Variant::Null());
  EXPECT_FALSE(link->ValidateFieldChange(Put(d, "ВидРасходов", Variant(99999LL)), message));
  EXPECT_EQ(message,
            "В справочнике \"Виды расходов\" отсутствует указанное значение: ID = 99999\r\n"
            "[Контекст] Наименование: {NULL}");
  // Drops both values written by Put, so the next check starts from the stored row in browse
  // state.
  d.Cancel();

  // A record that is only among the rejected documents is not offered.
  Ptr<TLayerHandbookObject> programs = LinkOf(*lines, "Программа");
  ASSERT_TRUE(programs);
  // The string is reused, so it is emptied to make sure the text compared below comes from this
  // call.
  message.clear();
  EXPECT_FALSE(programs->ValidateFieldChange(Put(d, "Программа", Variant(8230103LL)), message));
  EXPECT_EQ(message, "В справочнике \"Программы\" отсутствует указанное значение: ID = 8230103");
  d.Cancel();
  // Nor one not yet accepted; an accepted one is found.
  EXPECT_FALSE(programs->ValidateFieldChange(Put(d, "Программа", Variant(8230102LL)), message));
  d.Cancel();
  EXPECT_TRUE(programs->ValidateFieldChange(Put(d, "Программа", Variant(8230101LL)), message));
  // Acceptance leaves more than a true result: the record found is kept in the link as pending,
  // and a later call copies it into the owner's fields.
  EXPECT_TRUE(programs->PendingRecord());
  d.Cancel();
}

TEST_F(HandbookChoiceDb, PendingClearOrRecordIsAppliedAtTheNextParentUpdate) {
  // Makes the name ambiguous: the demo data has 10003 with code 3 under this name, and now 10019
  // with code 9 as well. The code stored in the row must decide, so 7 fits neither record and 9
  // fits the new one.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10019, 1000, 9, 'Услуги связи')");
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11102LL)));
  Ptr<TLayerHandbookObject> link = KindsLink(*lines);
  // Only the first of the three links is passed to GetParentValueByChild below, yet the checks
  // cover all three fields: what is pending belongs to the whole link and is applied to every
  // linked field at once.
  TFieldLinkInfo& any = *link->Links().front();
  std::string message;
  // Reference, name and code joined by bars, so "|Услуги связи|" means that only the name is
  // filled and "||" that all three are empty.
  auto values = [&] {
    return d.FieldByName("ВидРасходов")->AsString() + "|" + d.FieldByName("Примечание")->AsString() + "|" +
           d.FieldByName("КодВидаРасходов")->AsString();
  };
  // Two records carry the name and the stored code matches neither: the
  // other fields are cleared, the typed one stays.
  Put(d, "КодВидаРасходов", Variant(7LL));
  EXPECT_TRUE(link->ValidateFieldChange(Put(d, "Примечание", Variant("Услуги связи")), message));
  EXPECT_TRUE(link->PendingClear());
  // Validation has only noted the clear; this call carries it out and takes the mark away, as the
  // check of PendingClear after it shows.
  link->GetParentValueByChild(d, any);
  EXPECT_EQ(values(), "|Услуги связи|");
  EXPECT_FALSE(link->PendingClear());
  // The stored code picks one of the two: it is copied.
  Put(d, "КодВидаРасходов", Variant(9LL));
  EXPECT_TRUE(link->ValidateFieldChange(Put(d, "Примечание", Variant("Услуги связи")), message));
  ASSERT_TRUE(link->PendingRecord());
  // The call copies the pending record into the row and returns the value of the link passed in,
  // here the key 10019.
  EXPECT_EQ(link->GetParentValueByChild(d, any), "10019");
  EXPECT_EQ(values(), "10019|Услуги связи|9");
  // An empty text matches nothing and clears the others.
  EXPECT_TRUE(link->ValidateFieldChange(Put(d, "Примечание", Variant("")), message));
  EXPECT_TRUE(link->PendingClear());
  link->GetParentValueByChild(d, any);
  EXPECT_EQ(values(), "||");
  d.Cancel();
  // Cancel undid only the dataset's edit. The row inserted at the start is in the shared database
  // and would keep the name ambiguous for the tests that follow.
  Exec("DELETE FROM LayerData WHERE ID = 10019");
}

TEST_F(HandbookChoiceDb, ValidityDatesOfTheChosenRecord) {
  // The dates are counted from the present year Y, so the outcome does not depend on when the test
  // runs. The record opens on 1 June of Y + 1: not in force today, but in force for the plan year
  // Y + 2.
  const int year = ThisYear();
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, DateOpen) VALUES (8230109, 8230010, 9, "
       "'Будущая программа', '" + std::to_string(year + 1) + "-06-01')");
  // An empty message means that the value is expected to be accepted, and planYear 0 that no plan
  // year is put into the context. The two cases with Y + 2 differ only in versionedOwner, which
  // shows that the plan year counts for a versioned owner alone.
  struct Case {
    const char* title;
    long long id;
    bool versionedOwner;
    int planYear;
    std::string message;
  } cases[] = {
      {"closed", 8230104, false, 0,
       "Указано значение из справочника \"Программы\" с оконченным сроком действия: ID = 8230104"},
      {"not yet open", 8230109, false, 0,
       "Указано значение из справочника \"Программы\", не вступившее в силу: ID = 8230109"},
      {"open in the plan year of a versioned owner", 8230109, true, year + 2, ""},
      {"plan year ignored without versions", 8230109, false, year + 2,
       "Указано значение из справочника \"Программы\", не вступившее в силу: ID = 8230109"},
      {"open", 8230101, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Ptr<IVariables> context = CoVariables::Create();
    if (c.planYear) context->SetValue("ГодПланирования", Variant(c.planYear));
    // Opened anew for each case because the plan year reaches the layer through the variables
    // given at opening.
    Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки", context);
    TStaticSet* desc = lines->GetDescription()->GetData();
    // The version flag is changed in the description of this opened layer, not in the database,
    // and it is set before the link is fetched and used.
    desc->Edit();
    desc->FieldByName("UseVersions")->SetAsInteger(c.versionedOwner ? 1 : 0);
    desc->Post();
    TStaticSet& d = *lines->GetData();
    d.First();
    Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
    std::string message;
    // The return value and the message must agree: true goes with an empty message, false with the
    // full text of the refusal.
    EXPECT_EQ(link->ValidateFieldChange(Put(d, "Программа", Variant(c.id)), message), c.message.empty());
    EXPECT_EQ(message, c.message);
    d.Cancel();
  }
  Exec("DELETE FROM LayerData WHERE ID = 8230109");
}

TEST_F(HandbookChoiceDb, TypedReferenceIsRefusedByTheLayersFieldHandling) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  d.Edit();
  try {
    // SetStoredValue runs the layer's field handling, unlike Put, and a refused value comes out as
    // an exception instead of a false result. ADD_FAILURE is therefore reached only if the value
    // was taken.
    SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(99999LL));
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("В справочнике \"Виды расходов\" отсутствует указанное значение: ID = 99999"),
              std::string::npos)
        << e.what();
  }
  // A valid one fills the derived fields.
  SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(10004LL));
  EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "4");
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "Коммунальные услуги");
  d.Cancel();
}

TEST_F(HandbookChoiceDb, AutoFillListKeepsChangedTargetsAndNeverWritesNull) {
  // A record without a name, needed to see what each form of the list does when the source is
  // null.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10018, 1000, 8, NULL)");
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField("ВидРасходов");
  link->Init(*lines, "НСИ.ВидыРасходов", false);
  link->AddLinkedField("ID", "ВидРасходов", lfActive);
  link->InitField(link->Links().back().get(), true);
  // The records are fetched once and reused for every case; SetValues takes one of them directly,
  // so no dialog is involved.
  Ptr<IList> records = link->GetEntityList();
  auto record = [&](long long id) {
    // A plain search by identifier. An unknown identifier gives a null entity, so the cases name
    // only records that exist in the demo data or were inserted above.
    for (int i = 0; i < records->Count(); ++i)
      if (Ptr<IEntity> e = records->Get(i).AsItf<IEntity>(); e && e->Get_AttributeValue("ID").AsInt64() == id) return e;
    return Ptr<IEntity>();
  };
  // The mark before the source name decides. With "!" a filled target keeps its "своё" and only a
  // null one takes the name. With "~" a null source leaves "было" in place. Without a mark the
  // source is always copied, so the nameless record 10018 empties the target.
  struct Case {
    const char* list;
    long long id;
    Variant before;
    std::string after;
  } cases[] = {
      {"Примечание=!Наименование", 10003, Variant("своё"), "своё"},
      {"Примечание=!Наименование", 10003, Variant::Null(), "Услуги связи"},
      {"Примечание=~Наименование", 10018, Variant("было"), "было"},
      {"Примечание=Наименование", 10018, Variant("было"), ""},
      {"Примечание=Наименование", 10004, Variant("было"), "Коммунальные услуги"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.id));
    link->SetAutoFillList(c.list);
    Put(d, "Примечание", c.before);
    link->SetValues(record(c.id));
    // The reference itself is copied in every case, whatever the list does with the target.
    EXPECT_EQ(d.FieldByName("ВидРасходов")->AsLargeInt(), c.id);
    EXPECT_EQ(d.FieldByName("Примечание")->AsString(), c.after);
    d.Cancel();
  }
  // A target the owner lacks stops the list with a warning, not an error.
  link->SetAutoFillList("НетТакого=Наименование,Примечание=Наименование");
  // The unknown target stands first in the list, so an unchanged value here shows that the valid
  // entry after it was not carried out either.
  Put(d, "Примечание", Variant("было"));
  EXPECT_NO_THROW(link->SetValues(record(10003)));
  EXPECT_EQ(d.FieldByName("Примечание")->AsString(), "было");
  d.Cancel();
  Exec("DELETE FROM LayerData WHERE ID = 10018");
}

TEST_F(HandbookChoiceDb, FormChoosesOneRecordOrReturnsTheTickedOnes) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  // Multi-select allowed, nothing ticked: the current record is copied.
  std::string caption;
  // The selection form arrives as a Custom dialog and is confirmed; any other dialog gets the
  // answer that fits its buttons. The conversion to int gives both returns of the lambda the same
  // type, which its deduced return type requires.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    caption = r.text;
    return int(mrOk);
  });
  // A single pick only makes the record current, while several picks tick their records. This
  // difference leads to the two outcomes checked in this test.
  DialogPicks::Push(10003);
  Ptr<IList> chosen;
  link->ShowHandbookForMultiselect(d, chosen, nullptr, true);
  ASSERT_TRUE(chosen);
  // The one record copied is also handed back, so the list holds one entry here and not zero.
  EXPECT_EQ(chosen->Count(), 1);
  EXPECT_EQ(caption, "Виды расходов");
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10003");
  EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "3");
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "Услуги связи");
  // Puts the reference back to 10001, which the second part relies on when it checks that nothing
  // was copied.
  d.Cancel();
  // Several picks tick the records: they are returned, nothing is copied.
  for (long long id : {10001LL, 10002LL, 10005LL}) DialogPicks::Push(id);
  link->ShowHandbookForMultiselect(d, chosen, nullptr, true);
  ASSERT_EQ(chosen->Count(), 3);
  S ids;
  for (int i = 0; i < chosen->Count(); ++i) ids.push_back(chosen->Get(i).AsItf<IEntity>()->Get_AttributeValue("ID").AsString());
  EXPECT_EQ(ids, (S{"10001", "10002", "10005"}));
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10001");  // unchanged
  // The form remembers its state for the link.
  EXPECT_EQ(link->FormState().Flags & 0xFF, 1u);
  // Cancel leaves the record alone.
  ScriptedDialogs()->SetAnswerer(nullptr);
  link->ShowHandbook();
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10001");
}

TEST_F(HandbookChoiceDb, OwnerPreparesTheFormAndContextColumnsAreHidden) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  // The handbook is narrowed by this value through the context mapping, so it has to be in the row
  // before the form is shown.
  Put(d, "НаименованиеВида", Variant("Коммунальные услуги"));
  Ptr<TLayerHandbookObject> link = KindsLink(*lines, "Наименование=НаименованиеВида");
  auto before = Make<TLambdaController>();
  std::vector<std::string> asked;
  // Called before the form appears. The controller reads the name of the main field and writes
  // MultiSelect back into the same parameters, which is how an owner can influence the form.
  before->body = [&](IParamValues* p) {
    asked.push_back(p->Get_Value("ИмяГлавногоПоля").AsString());
    p->Set_Value("MultiSelect", Variant(true));
  };
  lines->ConnectController("ПередПоказомСправочника", Ptr<IController>(before));
  // The starting values are the opposite of what is expected, so the test also fails if the form
  // never appeared and the answerer was not asked.
  bool multi = false, hidden = false;
  int rows = -1;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    // The answerer runs while the form is open, which makes it the place to look inside. The form
    // is found among the top-level widgets by its class, and its state is copied into locals for
    // the checks after the call.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TfLayerHandbookForm*>(w)) {
        multi = form->MultiSelect();
        rows = form->ActiveData()->RecordCount();
        Ptr<ILayerFieldsDescription> fields = form->Layer()->GetDescription()->GetFieldsDescription();
        // Find moves the description to the named field and GetHidden then reads that field, so
        // the order of the two matters; if the field is not found, the result stays false.
        hidden = fields->Find("Наименование") && fields->GetHidden();
      }
    return int(mrCancel);
  });
  Ptr<IList> chosen;
  link->ShowHandbookForMultiselect(d, chosen, nullptr, true);
  // Equality with a list of one also states that the controller was asked exactly once.
  EXPECT_EQ(asked, S{"ВидРасходов"});
  EXPECT_TRUE(multi);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(rows, 1);  // the handbook narrowed to the context value
  // A cancelled form still gives a list, only an empty one, so a caller can tell the outcome by
  // the count.
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->Count(), 0);
  d.Cancel();
}

TEST_F(HandbookChoiceDb, HintOfAHandbookLinkedCell) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11102LL)));
  Ptr<TLayerHandbookObject> kinds = LinkOf(*lines, "ВидРасходов");
  std::vector<std::string> names;
  std::vector<Variant> values;
  std::string hint;
  // GetHintStr fills three results: the names, the values belonging to them and the finished text.
  // Here the record's code alone makes the hint, so both lists have one entry.
  ASSERT_TRUE(kinds->GetHintStr(d, names, hint, values));
  EXPECT_EQ(hint, "Код: " + d.FieldByName("КодВидаРасходов")->AsString());
  EXPECT_EQ(names, S{"Код"});
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].AsInt64(), d.FieldByName("КодВидаРасходов")->AsLargeInt());
  // A rejected document is still named by the hint.
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  Ptr<TLayerHandbookObject> programs = LinkOf(*lines, "Программа");
  ASSERT_TRUE(programs->GetHintStr(d, names, hint, values));
  // The same variables are passed again and the text is exactly the new hint, so earlier content
  // is replaced and not added to.
  EXPECT_EQ(hint, "Код: 3");
  // Nothing named: no hint.
  Put(d, "Программа", Variant(1LL));
  EXPECT_FALSE(programs->GetHintStr(d, names, hint, values));
  d.Cancel();
}

// A caption whose lines are a detail chosen by the caption's own field
// ("ВидСтрок" names the lines' alias): the lines carry the caption's
// reference and two stored fields taken from it (its number and year).
class HandbookCaptionDb : public HandbookChoiceDb {
 protected:
  // This static method hides the one of the base class, so the base is called explicitly; it
  // creates the database and sets path_. The project and its manager exist only from SetUp on,
  // hence the separate connection for the script.
  static void SetUpTestSuite() {
    HandbookChoiceDb::SetUpTestSuite();
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    std::string sql =
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) VALUES "
        "(8975000, 'Заголовок видов', 1, 'LayerData', 0, 0, 'Тест.ЗаголовокВидов', 0);\n"
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) VALUES "
        "(8975100, 'Строки видов', 3, 'LayerData', 0, 0, 'Тест.СтрокиВидов', 0);\n";
    // Each row supplies one VALUES list in the column order of the INSERT below. The number and
    // year of the lines both name 8975101, the reference to the caption, as linked field, and that
    // makes them stored copies of its fields.
    const char* fields[] = {
        // ID, layer, name, column, type, role, size, position, cls, linked field, linked name, aggregation
        "(8975001, 8975000, 'Номер', 'StrField00', 3, 1, 20, 10, NULL, NULL, NULL, NULL)",
        "(8975002, 8975000, 'Год', 'IntField00', 1, 1, NULL, 20, NULL, NULL, NULL, NULL)",
        "(8975003, 8975000, 'ВидСтрок', 'StrField01', 3, 1, 64, 30, NULL, NULL, NULL, NULL)",
        "(8975004, 8975000, 'Строки', NULL, 19, 3, NULL, 40, 'ВидСтрок', NULL, '\"Заголовок\"', 2)",
        "(8975101, 8975100, 'Заголовок', 'IntField00', 13, 1, NULL, 10, 'Тест.ЗаголовокВидов', NULL, NULL, 3)",
        "(8975102, 8975100, 'НомерЗаголовка', 'StrField00', 3, 1, 20, 20, NULL, 8975101, 'Номер', NULL)",
        "(8975103, 8975100, 'ГодЗаголовка', 'IntField01', 1, 1, NULL, 30, NULL, 8975101, 'Год', NULL)",
        "(8975104, 8975100, 'Сумма', 'FloatField00', 2, 2, NULL, 40, NULL, NULL, NULL, NULL)",
    };
    // Only the values differ between the fields, so the common head of the statement is put in
    // front of each row, and everything goes to the database as one script.
    for (const char* f : fields)
      sql += std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, "
                         "FieldPosition, ClsName, LinkedField, LinkedName, AggregationType) VALUES ") +
             f + ";\n";
    // Two captions numbered N1 in 2024, only one of them with these lines.
    sql +=
        "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01) VALUES "
        "(8975011, 8975000, 'N1', 2024, 'Другой.Вид');\n"
        "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01) VALUES "
        "(8975012, 8975000, 'N1', 2024, 'Тест.СтрокиВидов');\n"
        "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01) VALUES "
        "(8975013, 8975000, 'N2', 2024, 'Тест.СтрокиВидов');\n"
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, FloatField00) VALUES "
        "(8975021, 8975100, 8975013, 'N2', 2024, 5);\n";
    db->ExecuteScript(sql);
  }
  // The lines of caption N2 as its detail.
  Ptr<ILayer> Lines(Ptr<ILayer>& caption) {
    // The caption is handed back through the parameter so that the caller keeps the master layer
    // while it works with the detail.
    caption = Open("Тест.ЗаголовокВидов");
    // The caption must stand on N2 before its detail is taken, because the lines belong to the
    // current caption.
    EXPECT_TRUE(caption->GetData()->Locate("ID", Variant(8975013LL)));
    Ptr<ILayer> lines = caption->GetDetail("Строки");
    EXPECT_TRUE(lines);
    // The detail may come already open, and it is opened here only if it is not.
    if (lines && !lines->GetData()->Active()) lines->Open(CoVariables::Create(), false);
    return lines;
  }
};

TEST_F(HandbookCaptionDb, CaptionsOfOtherDetailsAreLeftOutOfTheCandidates) {
  Ptr<ILayer> caption;
  Ptr<ILayer> lines = Lines(caption);
  ASSERT_TRUE(lines);
  Ptr<IObject> props = Query<IObject>(lines);
  ASSERT_TRUE(props);
  // The property starts with the field that the caption's detail definition names. The cases below
  // overwrite it, and it is set again before the last check.
  EXPECT_EQ(props->Get_PropValue("CaptionAliasField").AsString(), "ВидСтрок");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(8975021LL)));
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Заголовок");
  ASSERT_TRUE(link);
  ASSERT_TRUE(link->IsCaptionLink());
  // Typing N1 with the year 2024 fits 8975011 and 8975012. The alias field drops the first, whose
  // lines are of another kind, and leaves one record. Without it both remain and nothing is
  // decided. With 2023 no caption fits, and the other fields are cleared.
  struct Case {
    const char* title;
    const char* aliasField;  // the owner's caption-alias field
    long long year;
    std::string reference;   // what the reference holds afterwards
    bool clear;
  } cases[] = {
      // Two captions numbered N1 in 2024: the one whose lines these are.
      {"narrowed by the alias field", "ВидСтрок", 2024, "8975012", false},
      // Without the alias field both stay and the null reference picks none.
      {"no alias field", "", 2024, "", false},
      // The year matches neither: the other fields are cleared.
      {"no caption of that year", "ВидСтрок", 2023, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    props->Set_PropValue("CaptionAliasField", Variant(std::string(c.aliasField)));
    // The stored reference to N2 is removed first, so it cannot help to decide between the
    // candidates.
    Put(d, "Заголовок", Variant::Null());
    Put(d, "ГодЗаголовка", Variant(c.year));
    std::string message;
    // The typed number is accepted in all three cases, even if no caption fits. What differs is
    // the state left in the link: a pending record, a pending clear, or neither.
    EXPECT_TRUE(link->ValidateFieldChange(Put(d, "НомерЗаголовка", Variant("N1")), message)) << message;
    EXPECT_EQ(link->PendingClear(), c.clear);
    EXPECT_EQ(bool(link->PendingRecord()), !c.reference.empty());
    // The base's lookup applies it (as after the field changed).
    link->LookupByActiveField(d, "НомерЗаголовка");
    EXPECT_EQ(d.FieldByName("Заголовок")->AsString(), c.reference);
    EXPECT_EQ(d.FieldByName("НомерЗаголовка")->AsString(), "N1");
    EXPECT_EQ(d.FieldByName("ГодЗаголовка")->AsString(), c.clear ? "" : std::to_string(c.year));
    d.Cancel();
  }
  // Typed through the layer's own field handling, the number fills the
  // reference of the right caption.
  props->Set_PropValue("CaptionAliasField", Variant(std::string("ВидСтрок")));
  // The year of the stored line is 2024 again after the Cancel, so number, year and alias field
  // together leave 8975012 alone.
  Put(d, "Заголовок", Variant::Null());
  SetStoredValue(*d.FieldByName("НомерЗаголовка"), Variant("N1"));
  EXPECT_EQ(d.FieldByName("Заголовок")->AsString(), "8975012");
  d.Cancel();
}

}  // namespace
}  // namespace vt

// ---------------------------------------------------------------------------
// The edit buttons of a layer grid

namespace vt {
namespace {

// Adds a grid to the base fixture. A test opens a layer, calls Bind and presses an edit button or
// opens a cell editor; the handlers installed by the customizer then do the work, and the result
// is read from the layer's dataset.
class GridHandbookDb : public HandbookChoiceDb {
 protected:
  // The lines in a grid set up by their customizer.
  void Bind(ILayer& lines) {
    grid_ = std::make_unique<TCoolGrid>();
    // The dataset is attached first, so the customizer gets a grid that is already bound to the
    // lines.
    grid_->SetDataSet(lines.GetData());
    Query<ILayerCustomizerServices>(lines.GetCustomizer())->CustomizeGrid(*grid_);
  }
  void TearDown() override {
    // The grid is detached and destroyed before the base class releases the manager and the
    // project, so it never outlasts the data it shows.
    if (grid_) grid_->SetDataSet(nullptr);
    grid_.reset();
    HandbookChoiceDb::TearDown();
  }
  TColumn* Column(const std::string& field) {
    // A missing column is reported and null is returned, since the function has a result and
    // cannot use ASSERT.
    TColumn* c = grid_->ColumnByFieldName(field);
    EXPECT_TRUE(c) << field;
    return c;
  }
  std::unique_ptr<TCoolGrid> grid_;
};

TEST_F(GridHandbookDb, SeveralChosenRecordsFillTheRowAndAddCopies) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  // Count, request and amount are read before the button is pressed, as the expected rows are
  // built from them.
  const int before = d.RecordCount();
  const std::string request = d.FieldByName("Заявка")->AsString();
  const std::string amount = d.FieldByName("Количество")->AsString();
  // Three picks for one row: the first record goes into the current row and the other two into
  // added copies, which is why the count grows by 2.
  for (long long id : {10001LL, 10002LL, 10005LL}) DialogPicks::Push(id);
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("ВидРасходов"));
  ASSERT_EQ(d.RecordCount(), before + 2);
  std::vector<std::string> rows;
  std::set<std::string> ids;
  for (d.First(); !d.Eof(); d.Next()) {
    // Lines of other requests are skipped; the copies are recognised by carrying the same request
    // as the row they came from.
    if (d.FieldByName("Заявка")->AsString() != request) continue;
    ids.insert(d.FieldByName("ID")->AsString());
    rows.push_back(d.FieldByName("ВидРасходов")->AsString() + " " + d.FieldByName("КодВидаРасходов")->AsString() +
                   " " + d.FieldByName("Количество")->AsString());
  }
  std::sort(rows.begin(), rows.end());
  // Each text is reference, code and amount. The reference and code come from the chosen record,
  // the amount from the copied row.
  const std::vector<std::string> kinds{"10001 1 " + amount, "10002 2 " + amount, "10005 5 " + amount};
  // The first row of the request (11101) and two new ones, each with an
  // identifier of its own; the other lines of the request stay.
  for (const std::string& k : kinds) EXPECT_NE(std::find(rows.begin(), rows.end(), k), rows.end()) << k;
  // A set drops duplicates, so equal sizes mean that no two rows share an identifier.
  EXPECT_EQ(ids.size(), rows.size());
  lines->Rollback(false);
}

TEST_F(GridHandbookDb, RequiredFieldsEmptyFallBackToASingleChoice) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  d.Append();
  Ptr<ILayerFieldsDescription> fields = lines->GetDescription()->GetFieldsDescription();
  // The new row has no request yet, and that required field is what makes the result false;
  // filling it is enough to turn it true.
  EXPECT_FALSE(HasRequiredValues(d, *fields, "ВидРасходов"));
  SetStoredValue(*d.FieldByName("Заявка"), Variant(11001LL));
  EXPECT_TRUE(HasRequiredValues(d, *fields, "ВидРасходов"));  // the handbook field itself may be empty
  d.Cancel();
  // The filled row was cancelled and a new one appended, so the button meets a row that again
  // lacks its request.
  d.Append();
  // Taken after Append, so an equal count at the end means that the choice itself added no row.
  const int before = d.RecordCount();
  for (long long id : {10003LL, 10004LL}) DialogPicks::Push(id);
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("ВидРасходов"));
  // A single choice takes one pick and fills the new row alone.
  EXPECT_EQ(DialogPicks::Pending(), 1);
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10003");
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "Услуги связи");
  EXPECT_EQ(d.RecordCount(), before);
  d.Cancel();
}

TEST_F(GridHandbookDb, PlaneViewCopiesTheChoiceToTheSelectedRows) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  grid_->SetPlaneView();
  // The option is added to those already set, so what the customizer configured stays in force.
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  for (long long id : {11101LL, 11102LL}) {
    // SelectBookmark takes the bookmark of the current record, so each row has to be located
    // before it is selected. After the loop the cursor stands on the second row.
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    grid_->SelectBookmark(d.GetBookmark());
  }
  DialogPicks::Push(10005);
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("ВидРасходов"));
  for (long long id : {11101LL, 11102LL}) {
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    // The code is checked along with the reference, because the derived field must follow in each
    // selected row and not only in the current one.
    EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10005") << id;
    EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "5") << id;
  }
  // A row outside the selection shows that the choice went to the selected rows only.
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  EXPECT_NE(d.FieldByName("ВидРасходов")->AsString(), "10005");
  lines->Rollback(false);
}

TEST_F(GridHandbookDb, SingleChoiceWorksOnTheWholeViewAndGivesTheFilterBack) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  grid_->SetPlaneView();
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  // The filter leaves just the two rows to be selected. Its text and state are compared after the
  // button to see that both are restored.
  d.SetFilter("(ID = 11101) or (ID = 11102)");
  d.SetFiltered(true);
  for (long long id : {11101LL, 11102LL}) {
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    grid_->SelectBookmark(d.GetBookmark());
  }
  const int depth = d.ViewDepth();
  // Set to values the checks would reject, so an answerer that is never called cannot pass
  // unnoticed.
  bool filteredMeanwhile = true;
  int depthMeanwhile = -1;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    // Read while the form is open: the filter is off then and the view lies one level deeper. Both
    // must be back to their earlier state when the click returns.
    filteredMeanwhile = d.Filtered();
    depthMeanwhile = d.ViewDepth();
    return int(mrOk);
  });
  DialogPicks::Push(10005);
  grid_->EditButtonClick(Column("ВидРасходов"));
  EXPECT_FALSE(filteredMeanwhile);
  EXPECT_EQ(depthMeanwhile, depth + 1);
  EXPECT_TRUE(d.Filtered());
  EXPECT_EQ(d.Filter(), "(ID = 11101) or (ID = 11102)");
  EXPECT_EQ(d.ViewDepth(), depth);
  // Zero means that each update begun on the dataset was also ended, here and again after the
  // exception below.
  EXPECT_EQ(d.UpdateCount(), 0);
  for (long long id : {11101LL, 11102LL}) {
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "5") << id;
  }
  // A failing form gives the view back as well.
  DialogPicks::Push(99999);
  EXPECT_ANY_THROW(grid_->EditButtonClick(Column("ВидРасходов")));
  EXPECT_TRUE(d.Filtered());
  EXPECT_EQ(d.ViewDepth(), depth);
  EXPECT_EQ(d.UpdateCount(), 0);
  lines->Rollback(false);
}

TEST_F(GridHandbookDb, EditorDialogsAssignToEverySelectedRowInMultiAssignMode) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  items->SetEditMode(1);
  TStaticSet& d = *items->GetData();
  Bind(*items);
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  // The first and third of three neighbouring rows are selected; the middle one stays out to show
  // that a value does not spread further.
  for (long long id : {8950013LL, 8950015LL}) {
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    grid_->SelectBookmark(d.GetBookmark());
  }
  // Reading the names moves the cursor and leaves it on 8950015, so every step after a call has to
  // locate 8950013 again before it presses a button.
  auto names = [&] {
    S out;
    for (long long id : {8950013LL, 8950014LL, 8950015LL}) {
      EXPECT_TRUE(d.Locate("ID", Variant(id)));
      out.push_back(d.FieldByName("Name")->AsString());
    }
    return out;
  };
  // Without the mode the current row alone takes the text.
  ASSERT_TRUE(d.Locate("ID", Variant(8950013LL)));
  DialogTexts::Push("Своё");
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("Name"));
  EXPECT_EQ(names(), (S{"Своё", "Услуги связи", "Транспорт"}));
  // In multi-assign mode every selected row does.
  grid_->SetOptions(grid_->Options() | cgoMultiAssign);
  ASSERT_TRUE(d.Locate("ID", Variant(8950013LL)));
  DialogTexts::Push("Общее");
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("Name"));
  EXPECT_EQ(names(), (S{"Общее", "Услуги связи", "Общее"}));
  // The multi-number dialog too.
  ASSERT_TRUE(d.Locate("ID", Variant(8950013LL)));
  // The row gets its months first, with a blank in the text. The dialog is then confirmed without
  // a pushed text, so it passes on the value it opened with, in canonical form: "2, 3" becomes
  // "2,3".
  d.Edit();
  SetStoredValue(*d.FieldByName("Месяцы"), Variant("2, 3"));
  d.Post();
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("Месяцы"));
  for (long long id : {8950013LL, 8950015LL}) {
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    EXPECT_EQ(d.FieldByName("Месяцы")->AsString(), "2,3") << id;
  }
  // The fixture clears the picks but not the texts, so a test that pushes texts clears them
  // itself.
  DialogTexts::Clear();
  items->Rollback(false);
}

TEST_F(GridHandbookDb, CellHintsNameTheHandbookRecordThroughTheLink) {
  // A handbook name that looks like filter text is only ever a value.
  Exec("UPDATE LayerData SET StrField00 = 'О''Нил \"x\" or 1=1' WHERE ID = 10004");
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  // Asks the column's handler as the grid would for a hint. The text starts empty and stays so if
  // the column has no handler.
  auto hint = [&](const char* field) {
    std::string text;
    TColumn* c = Column(field);
    if (c && c->OnGetHint) c->OnGetHint(c, text);
    return text;
  };
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  d.Edit();
  SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(10004LL));
  d.Post();
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "О'Нил \"x\" or 1=1");
  // The reference and the field filled through it: the handbook's hint of
  // the record (its natural key).
  EXPECT_EQ(hint("ВидРасходов"), "Код: 4");
  EXPECT_EQ(hint("НаименованиеВида"), "Код: 4");
  // A rejected document is still named.
  ASSERT_TRUE(d.Locate("ID", Variant(11103LL)));
  EXPECT_EQ(hint("Программа"), "Код: 3");
  // A reference naming nothing: the cell's own text.
  d.Edit();
  // Written past the checks on purpose, because the layer's field handling refuses a reference
  // that the handbook does not contain.
  layertest::SetUnchecked(d.FieldByName("Программа"), Variant(1LL));
  EXPECT_EQ(hint("Программа"), "1");
  d.Cancel();
  lines->Rollback(false);
  // The name was changed in the database, which Rollback of the layer does not touch, and other
  // tests expect the original name.
  Exec("UPDATE LayerData SET StrField00 = 'Коммунальные услуги' WHERE ID = 10004");
}

TEST_F(GridHandbookDb, EditButtonEventMayTakeOver) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  auto handler = Make<TLambdaController>();
  std::vector<std::string> seen;
  // The event passes the field name and the grid object; the suffix in the recorded text shows
  // that the grid really came along.
  handler->body = [&](IParamValues* p) {
    seen.push_back(p->Get_Value("ИмяПоля").AsString() + (p->Get_Value("Грид").AsItf<IInterface>() ? " грид" : ""));
    // This answer tells the button that the event has dealt with the click.
    p->Set_Value("ОбработчикСработал", Variant(true));
  };
  lines->ConnectController("НажатиеКнопкиРедактирования", Ptr<IController>(handler));
  DialogPicks::Push(10005);
  grid_->EditButtonClick(Column("ВидРасходов"));
  EXPECT_EQ(seen, S{"ВидРасходов грид"});
  EXPECT_EQ(DialogPicks::Pending(), 1);  // no form was shown
}

TEST_F(GridHandbookDb, LongTextsAndMultiNumbersGetTheirEditorsUnlessReadOnly) {
  Ptr<ILayer> items = Open("Демо.СтатьиРасходов");
  items->SetEditMode(1);
  TStaticSet& d = *items->GetData();
  Bind(*items);
  ASSERT_TRUE(d.Locate("ID", Variant(8950014LL)));
  // A string of 255 characters: the text editor, its text right-trimmed.
  DialogTexts::Push("Связь и интернет   ");
  // The pushed text and the pushed answer work together: the text is what the editor will contain,
  // and mrOk confirms it.
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("Name"));
  EXPECT_EQ(d.FieldByName("Name")->AsString(), "Связь и интернет");
  // back() on an empty journal is undefined, so the test stops here if no dialog was recorded.
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Редактирование: \"Наименование\"");
  // Cancelled: the text stays.
  DialogTexts::Push("другое");
  // No answer is pushed this time, so the dialog counts as cancelled and the text prepared for it
  // must not arrive.
  grid_->EditButtonClick(Column("Name"));
  EXPECT_EQ(d.FieldByName("Name")->AsString(), "Связь и интернет");
  DialogTexts::Clear();
  // A multi-number value: its own dialog gives the canonical text back.
  ScriptedDialogs()->PushAnswer(mrOk);
  grid_->EditButtonClick(Column("Месяцы"));
  EXPECT_EQ(d.FieldByName("Месяцы")->AsString(), "1,4,9");
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Ввод числовых значений");
  // A read-only column has no editor; a short text field has none either.
  Column("Name")->ReadOnly = true;
  // The journal grows with each dialog shown, so an unchanged size after two clicks proves that
  // neither column opened one.
  const std::size_t asked = ScriptedDialogs()->Journal().size();
  grid_->EditButtonClick(Column("Name"));
  grid_->EditButtonClick(Column("Код"));
  EXPECT_EQ(ScriptedDialogs()->Journal().size(), asked);
  items->Rollback(false);
}

TEST_F(GridHandbookDb, InPlaceListOffersTheHandbookAndTakesTheChosenCode) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  lines->SetEditMode(1);
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  // The list methods are called on the concrete customizer class, so the test depends on the layer
  // having exactly this kind of customizer.
  auto* customizer = dynamic_cast<TLayerCustomizer*>(lines->GetCustomizer().get());
  ASSERT_TRUE(customizer);
  std::vector<std::string> list;
  // The code of the kind of expenses: the kinds' codes with their names.
  ASSERT_TRUE(customizer->StdEditingForEllipsis(Column("КодВидаРасходов"), list));
  EXPECT_EQ(list, (S{"1 - Оплата труда", "2 - Начисления на выплаты по оплате труда", "3 - Услуги связи", "4 - Коммунальные услуги",
                  "5 - Приобретение основных средств"}));
  // The result is a zero-based line: code 4 stands on the fourth line, hence 3. Code 9 is on no
  // line, and the first one is taken.
  EXPECT_EQ(FindEllipsisItem(list, "4", 1), 3);
  EXPECT_EQ(FindEllipsisItem(list, "9", 1), 0);
  // Index 2 is the line "3 - Услуги связи". Only the code before the dash goes into the field, and
  // through the link the reference and the name follow.
  customizer->CloseUpListForEllipsis(Column("КодВидаРасходов"), list, 2);
  EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "3");
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10003");
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "Услуги связи");
  // A column without a handbook has no list.
  list.clear();
  EXPECT_FALSE(customizer->StdEditingForEllipsis(Column("Количество"), list));
  lines->Rollback(false);
}

TEST_F(GridHandbookDb, InPlaceEditorOffersTheHandbookWhileTheUserTypes) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  lines->SetEditMode(1);
  TStaticSet& d = *lines->GetData();
  Bind(*lines);
  ASSERT_TRUE(d.Locate("ID", Variant(11101LL)));
  TColumn* code = Column("КодВидаРасходов");
  ASSERT_TRUE(code->OnEditing);
  // The editor opens with the handbook's lines.
  ASSERT_TRUE(grid_->EditCell(code));
  // The list belongs to the open editor. It is asked for after EditCell and must not be used once
  // CloseEditor has run, when InplaceList gives null.
  TInplaceEditList* list = grid_->InplaceList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Column(), code);
  EXPECT_TRUE(list->Filled());
  EXPECT_EQ(list->Items(), (S{"1 - Оплата труда", "2 - Начисления на выплаты по оплате труда", "3 - Услуги связи", "4 - Коммунальные услуги",
                               "5 - Приобретение основных средств"}));
  EXPECT_FALSE(list->DroppedDown());
  // Dropped down, the list follows the typed text; no match takes the
  // first line, a text of filter or pattern characters matches nothing.
  list->DropDown();
  ASSERT_TRUE(list->DroppedDown());
  // The expected lines are zero-based. The last entry matters beyond the loop: it leaves "5" in
  // the editor, which the next check reads.
  struct Typed {
    const char* text;
    int line;
  } typed[] = {{"4", 3}, {"9", 0}, {"2", 1}, {"[*", 0}, {"\"\" or 1=1", 0}, {"5", 4}};
  for (const auto& t : typed) {
    list->TypeText(t.text);
    EXPECT_EQ(list->ItemIndex(), t.line) << t.text;
  }
  // Esc keeps the editor's text; the choice replaces it.
  list->CloseUp(false);
  EXPECT_EQ(list->Text(), "5");
  list->DropDown();
  list->SetItemIndex(2);
  list->CloseUp(true);
  EXPECT_FALSE(list->DroppedDown());
  EXPECT_EQ(list->Text(), "3");
  EXPECT_TRUE(list->Modified());
  EXPECT_NE(d.FieldByName("КодВидаРасходов")->AsString(), "3");  // not before the editor is done
  grid_->CloseEditor(true);
  EXPECT_FALSE(grid_->InplaceList());
  EXPECT_EQ(d.FieldByName("КодВидаРасходов")->AsString(), "3");
  EXPECT_EQ(d.FieldByName("ВидРасходов")->AsString(), "10003");
  EXPECT_EQ(d.FieldByName("НаименованиеВида")->AsString(), "Услуги связи");
  // A column without a handbook has a plain editor.
  EXPECT_FALSE(Column("Количество")->OnEditing);
  // This column has no OnEditing handler, so the cell can be edited but no list is created for it.
  ASSERT_TRUE(grid_->EditCell(Column("Количество")));
  EXPECT_FALSE(grid_->InplaceList());
  grid_->CloseEditor(false);
  lines->Rollback(false);
}

// The column of a classifier-identifier field ("Cls" link) shows the
// classifier's code of the record and turns a typed code back into the
// record's identifier; the income code ("KD" link) keeps its identifier.
TEST_F(GridHandbookDb, ClassifierIdentifierColumnShowsAndTakesTheCode) {
  Ptr<ILayer> payments = Open("Демо.ПлатежиОрганизаций");
  payments->SetEditMode(1);
  TStaticSet& d = *payments->GetData();
  Bind(*payments);
  TColumn* kesr = Column("КЭСР");
  ASSERT_TRUE(kesr);
  ASSERT_TRUE(d.Locate("ID", Variant(8960451LL)));
  const int row = grid_->CurrentRow();
  // The field stores the identifier 1 and the cell shows 211, the code of that record; the
  // conversion happens between dataset and grid.
  EXPECT_EQ(d.FieldByName("КЭСР")->AsInteger(), 1);
  EXPECT_EQ(grid_->CellText(row, kesr), "211");
  EXPECT_EQ(grid_->CellText(row, Column("КД")), "1");
  // The cases build on each other. 213 gives identifier 2, and 211 with blanks around it returns
  // to 1. The unknown 999 is refused, so the 1 of the previous case stays. An empty text is
  // accepted and stores null.
  struct Case {
    std::string typed;
    bool taken;
    Variant id;
  } cases[] = {{"213", true, Variant(2LL)}, {" 211 ", true, Variant(1LL)}, {"999", false, Variant(1LL)},
               {"", true, Variant::Null()}};
  for (const Case& c : cases) {
    // Emptied for each case, so the last entry checked below can only stem from this one.
    ScriptedDialogs()->ClearJournal();
    EXPECT_EQ(grid_->SetCellText(row, kesr, c.typed), c.taken) << c.typed;
    // A taken code leaves the row in edit and needs a Post, while a refused one may leave nothing
    // to post.
    if (d.State() != TDataSetState::dsBrowse) d.Post();
    EXPECT_EQ(d.FieldByName("КЭСР")->Value(), c.id) << c.typed;
    if (!c.taken) {
      ASSERT_FALSE(ScriptedDialogs()->Journal().empty()) << c.typed;
      EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Код 999 не найден в классификаторе KESRSubCode");
    }
  }
  // An identifier the classifier lacks is shown as such.
  Put(d, "КЭСР", Variant(77LL));
  EXPECT_EQ(grid_->CellText(grid_->CurrentRow(), kesr), "Ошибка! Не найден ID=77");
  d.Cancel();
  payments->Rollback(false);
}

TEST(GridHandbookList, SearchTextAndItemLines) {
  struct Case {
    std::string typed;
    int type;
    std::string text;
    int mode;
  } cases[] = {{"12_4", 6, "12?4*", 2}, {"1__", 22, "1??*", 2}, {"12_4", 3, "12_4", 0}, {"", 6, "*", 2}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the function has to set the mode every time.
    int mode = -1;
    EXPECT_EQ(EllipsisSearchText(c.typed, c.type, mode), c.text) << c.typed;
    EXPECT_EQ(mode, c.mode) << c.typed;
  }
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("A", TFieldType::ftString, 40);
  ds->AddFieldDef("B", TFieldType::ftInteger);
  ds->Open();
  // The line break inside the text must vanish, as each record takes one line of the list; the
  // fields are then joined with " - ".
  ds->AppendRecord({Variant("две\r\nстроки"), Variant(7LL)});
  EXPECT_EQ(GetItemText({ds->FieldByName("A"), ds->FieldByName("B")}), "двестроки - 7");
  // Classifier codes by wildcard, other texts by their beginning.
  const S codes{"1201 - А", "1234 - Б", "1244 - В"};
  EXPECT_EQ(FindEllipsisItem(codes, "12_4", 6), 1);
  EXPECT_EQ(FindEllipsisItem(codes, "1_44", 6), 2);
  EXPECT_EQ(FindEllipsisItem(codes, "123", 3), 1);
  EXPECT_EQ(FindEllipsisItem(codes, "99", 22), 0);
  // Pattern and expression characters typed are plain characters.
  for (const char* hostile : {"[12", "1(", "\\", ".*", "12_4)"})
    for (int type : {3, 6}) EXPECT_EQ(FindEllipsisItem(codes, hostile, type), 0) << hostile << " " << type;
  // An empty list has no first line to fall back on, so the result is -1 and a caller must check
  // it before using it as an index.
  EXPECT_EQ(FindEllipsisItem({}, "1", 3), -1);
}

}  // namespace
}  // namespace vt
