// The linked-field kinds of the hierarchical form on the demo database:
// modal handbooks (the host's handbook form and a form of the test that
// counts what is asked of it), the reference-data kinds over the
// workplace's budget services, made through the registration routine the
// form's factory uses, and the user's limits from the registry and the
// database's rights.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layeradmin/BudgetLinkedFields.h"
#include "lib/layeradmin/HierarchyClasses.h"
#include "lib/layeradmin/LimitUtils.h"
#include "lib/layeradmin/LinkedFieldsModal.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/core/BaseObject.h"
#include "platform/db/DbFixture.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Registry.h"

namespace vt::la::budget_test {
namespace {

// Runs during static initialisation, before SetUp creates the application, because the platform is
// chosen at that moment. The last argument 0 keeps a platform already set in the environment.
// SetUp checks the constant, which ties the fixture to it.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Turns a thrown std::exception into its text, so a test can compare messages in one line. A call
// that throws nothing gives "(no error)", which makes a failed comparison readable. Other
// exception types pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// A dataset with the fields, open, with one record holding the values
// ("" null); posted, in browse state.
Ptr<TStaticSet> Record(const std::vector<std::pair<std::string, TFieldType>>& fields,
                       const std::vector<std::string>& values) {
  auto ds = Make<TStaticSet>();
  // String fields get a size of 255, the rest 0, since only strings take a length here.
  for (const auto& [name, type] : fields) ds->AddFieldDef(name, type, type == TFieldType::ftString ? 255 : 0);
  ds->Open();
  ds->Append();
  // Values go to the fields by position. The list may be shorter than the fields, and what it
  // leaves out stays null, as with the seven fields and five values of the organisation test. It
  // must not be longer.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!values[i].empty()) ds->Fields(static_cast<int>(i))->SetAsString(values[i]);
  // Posting returns the record to browse state, so a test can later tell from dsEdit that a kind
  // has begun an edit.
  ds->Post();
  return ds;
}

// ---- a modal form of the test: counts its actions, answers as told ----------

constexpr TGuid kTestForm = TGuid::Parse("{3E1B7A60-0C2D-4B8E-9F11-5A6C7D8E9F01}");
constexpr TGuid kBareForm = TGuid::Parse("{3E1B7A61-0C2D-4B8E-9F11-5A6C7D8E9F01}");

// Forms are created inside the registered factories, where a test cannot reach the instance. It
// therefore sets the answer and the selection here beforehand and reads the counters here
// afterwards.
struct TFormScript {
  // Result of ShowModal: the tests use 1 for an accepted dialog and 2 for a cancelled one.
  int answer = 1;
  std::vector<std::string> items;  // the "ID" of each selection item
  int primary = 0, deactivate = 0, refresh = 0, shown = 0;
  std::vector<std::pair<std::string, Variant>> params;
};
// Counts add up over all form instances until a new TFormScript is assigned. SetUp does that for
// each test, and loops over several cases do it for each case.
TFormScript g_form;

class TTestForm : public TBaseObject,
                  public virtual IModalForm,
                  public virtual IModalFormParams,
                  public virtual IModalFormSelection,
                  public virtual IAxObject {
 public:
  std::string Caption() override { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  TStaticSet* DataSet(const std::string&) override { return nullptr; }
  // Both ways of asking for an action end in DoAction, so an action is counted the same whichever
  // interface the caller uses.
  void PerformAction(int a, int) override { DoAction(a); }
  void Refresh() override { ++g_form.refresh; }
  int State() override { return 0; }
  int ShowModal() override {
    ++g_form.shown;
    return g_form.answer;
  }
  TCustomForm* Form() override { return nullptr; }
  void SetProject(IProject*) override {}
  void Clear() override { g_form.params.clear(); }
  void SetParam(const std::string& n, const Variant& v) override { g_form.params.emplace_back(n, v); }
  Variant Param(const std::string&) override { return Variant::Null(); }
  int SelectionCount() override { return static_cast<int>(g_form.items.size()); }
  // Builds a new one-record dataset for each call, and answers null outside the selection. Item
  // "8" carries the value "v8", so a test can see from which record a linked value was taken.
  Ptr<TStaticSet> SelectionItem(int i) override {
    if (i < 0 || i >= SelectionCount()) return nullptr;
    return Record({{"ID", TFieldType::ftString}, {"Value", TFieldType::ftString}},
                  {g_form.items[i], "v" + g_form.items[i]});
  }
  void DoAction(int a) override {
    // Action 1 is counted as primary and 5 as deactivation; other actions leave no trace in the
    // script.
    if (a == 1) ++g_form.primary;
    if (a == 5) ++g_form.deactivate;
  }

 private:
  std::string caption_;
};

// Implements IModalForm and nothing more, so asking it for parameters, a selection or access
// rights fails. The tests use it to reach the messages about missing interfaces.
class TBareForm : public TBaseObject, public virtual IModalForm {
 public:
  std::string Caption() override { return {}; }
  void SetCaption(const std::string&) override {}
  TStaticSet* DataSet(const std::string&) override { return nullptr; }
  void PerformAction(int, int) override {}
  void Refresh() override {}
  int State() override { return 0; }
  int ShowModal() override { return 1; }
  TCustomForm* Form() override { return nullptr; }
  void SetProject(IProject*) override {}
};

class TTestRef : public TLinkedFieldInfoRef {
 public:
  TGuid GetObjectGUID() override { return guid; }
  // Open to the tests, which put kBareForm here before showing the handbook to get the form
  // without parameters.
  TGuid guid = kTestForm;
};

// Form resources whose handler puts a value into the third argument (or
// answers nothing).
class TTestResources : public TBaseObject, public virtual IFormResources {
 public:
  explicit TTestResources(int third, bool answers = true) : third_(third), answers_(answers) {}
  // Stands in for a script handler of the form. The event is logged before the answer is decided,
  // so a call shows up in events even when no handler is said to exist. The at calls throw if
  // fewer than three arguments arrive.
  bool DoEvent(const std::string& name, std::vector<Variant>& args, Variant&) override {
    events.push_back(name + ":" + args.at(0).AsString());
    if (!answers_) return false;
    args.at(2) = Variant(third_);
    return true;
  }
  std::vector<std::string> events;

 private:
  int third_;
  bool answers_;
};

class BudgetLinkedFieldsDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Created once for the suite because the tests share one database file, so a change a test
    // commits to it is visible to those after it.
    path_ = dbtest::CreateDemoDatabase("budgetlinked");
    RegisterModalForm("fTestRef", kTestForm, [] { return Ptr<IModalForm>(Make<TTestForm>()); });
    RegisterModalForm("fTestBare", kBareForm, [] { return Ptr<IModalForm>(Make<TBareForm>()); });
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    // Each test has its own factory, so the kinds are registered for each one anew.
    RegisterBudgetLinkedFields(factory_);
    g_form = TFormScript();
    // A pick left over from an earlier test would otherwise be taken by the first dialog of this
    // one.
    DialogPicks::Clear();
  }
  void TearDown() override {
    DialogPicks::Clear();
    if (Ptr<IScriptedDialogs> d = ScriptedDialogs()) d->Reset();
  }
  // A project of the login with the database's rights, modal forms and
  // the budget services.
  static Ptr<IProject> ProjectOf(const std::string& login, bool admin = false) {
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = login;
    config.Admin = admin;
    // Takes rights from the demo database, so what ivanov and sidorova may see in the tests below
    // depends on the rows stored there.
    config.DatabaseRights = true;
    Ptr<IProject> p = OpenDatabaseProject(config);
    // The reference kinds look for their modal forms in the project, so they have to be offered
    // before a kind is given this project.
    OfferModalForms(*p);
    return p;
  }
  // Builds a kind the way a level does: made by its type name, then given project, parent field,
  // links and attributes. Errors thrown on the way reach the caller, which is how the tests check
  // for missing attributes. The flags apply to each of the links alike.
  template <class T>
  Ptr<T> Kind(const std::string& type, const Ptr<IProject>& project, const std::string& parent,
              const std::vector<std::pair<std::string, std::string>>& links,
              const std::vector<std::pair<std::string, std::string>>& attributes = {}, std::uint8_t flags = 0) {
    Ptr<TLinkedFieldInfo> info = factory_.CreateLinkedFieldInfo(type);
    Ptr<T> kind = Query<T>(info);
    EXPECT_TRUE(kind) << type;
    // The failure has been recorded above; returning null spares the rest of the setup from using
    // a missing kind.
    if (!kind) return nullptr;
    // Only kinds derived from TLinkedFieldInfoEx take a project and a query manager, and they get
    // both before links and attributes.
    if (auto* ex = dynamic_cast<TLinkedFieldInfoEx*>(info.get())) {
      ex->SetProject(Ptr<IInterface>(project));
      ex->SetQueryManager(project->QueryManager());
    }
    kind->SetParentField(parent);
    for (const auto& [k, field] : links) kind->AddLinkedField(k, field, flags);
    for (const auto& [n, v] : attributes) kind->SetCustomAttribute(n, v);
    // Has to come last, since it evaluates the attributes stored by the loop above.
    kind->ReadCustomAttributes();
    return kind;
  }
  // Opens the project on first use and keeps it for the rest of the test. GoogleTest makes a new
  // fixture object for each test, so the project, unlike the database file, is not shared between
  // tests.
  Ptr<IProject> Ivanov() {
    if (!ivanov_) ivanov_ = ProjectOf("ivanov");
    return ivanov_;
  }

  static std::string path_;
  TLinkedFieldInfoFactory factory_;
  Ptr<IProject> ivanov_;
};
std::string BudgetLinkedFieldsDbTest::path_;

const std::vector<std::pair<std::string, std::string>> kHBAttrs = {
    {"HBTable", "YardSticks"}, {"HBID", "1"}, {"HBTitle", "Показатели"}};

// ---- HandBook ------------------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, HandBookAttributesAreRequiredAndTheTableMustExist) {
  Ptr<IProject> p = Ivanov();
  // Each call leaves out one required attribute, and the message names the one that is missing.
  EXPECT_EQ(ErrorOf([&] { Kind<THBLinkedFieldInfo>("HandBook", p, "P", {}, {{"HBID", "1"}, {"HBTitle", "T"}}); }),
            "THBLinkedFieldInfo: отсутствует обязательный атрибут HBTable.");
  EXPECT_EQ(ErrorOf([&] { Kind<THBLinkedFieldInfo>("HandBook", p, "P", {}, {{"HBTable", "T"}, {"HBID", "1"}}); }),
            "THBLinkedFieldInfo: отсутствует обязательный атрибут HBTitle.");
  auto hb = Kind<THBLinkedFieldInfo>("HandBook", p, "P", {{"NAME", "N"}},
                                     {{"HBTable", "  YardSticks "}, {"HBID", " 1"}, {"HBTitle", "Показатели "}});
  // Blanks around the attribute values are trimmed, so padded text in a description still finds
  // its table.
  EXPECT_EQ(hb->HBTable(), "YardSticks");
  EXPECT_EQ(hb->HandbookCaption(), "Показатели");
  // A table name that is no plain name of a table of the database never
  // reaches the statement.
  for (const std::string bad : {"YardSticks where 1=1 --", "NoSuchTable", "RDB$RELATIONS"}) {
    auto k = Kind<THBLinkedFieldInfo>("HandBook", p, "P", {{"NAME", "N"}},
                                      {{"HBTable", bad}, {"HBID", "1"}, {"HBTitle", "T"}});
    // The attributes are accepted as they stand, and the table is looked up only when the inner
    // data is set up. RDB$RELATIONS does exist in Firebird, but as a system table it is turned
    // down like an unknown name.
    EXPECT_NE(ErrorOf([&] { k->InitInnerData("8770801"); }).find("не найдена в базе данных"), std::string::npos) << bad;
    // Closes the inner data even though setting it up failed, so the pair of calls stays complete.
    k->DoneInnerData();
  }
  // Without project services the kind cannot be set up.
  auto bare = Make<THBLinkedFieldInfo>();
  // The kind is made without the factory here, because Kind needs a project with a query manager
  // and an empty project stands for the opposite case.
  EXPECT_EQ(ErrorOf([&] { bare->SetProject(Ptr<IInterface>(NewEmptyProject())); }),
            "Не удается получить интерфейс модальной формы IModalFormX");
}

TEST_F(BudgetLinkedFieldsDbTest, HandBookTwoReadsTheYardsticksWhateverTheTable) {
  Ptr<IProject> p = Ivanov();
  // With HBID 2 the kind reads yardsticks by its own select, so the table name, which would be
  // refused for HBID 1, plays no part.
  auto hb = Kind<THBLinkedFieldInfo>("HandBook", p, "YS", {{"NAME", "YSName"}, {"DemandName", "Demand"}},
                                     {{"HBTable", "NoSuchTable"}, {"HBID", "2"}, {"HBTitle", "Показатели"}});
  // A yardstick with a demand (the two identifiers joined), one without,
  // a text that is no number (no record), a yardstick of another type.
  auto data = Record({{"YS", TFieldType::ftString}, {"YSName", TFieldType::ftString}, {"Demand", TFieldType::ftString}},
                     {"87708018770802"});
  // The parent holds two seven-digit identifiers in a row: 87708018770802 is yardstick 8770801
  // with demand 8770802. A shorter value such as 8770804 is a yardstick alone.
  hb->SynchronizeValues(*data);
  EXPECT_EQ(data->FieldByName("YSName")->AsString(), "Численность учащихся");
  EXPECT_EQ(data->FieldByName("Demand")->AsString(), "Учащиеся начальных классов");
  // Posts the pending edit, so that the dsEdit state checked further down can come only from the
  // handbook.
  data->CheckBrowseMode();
  for (const auto& [value, name] : std::vector<std::pair<std::string, std::string>>{
           {"8770804", "Площадь зданий"}, {"8770801 or 1=1", ""}, {"8770805", ""}}) {
    // This record has no Demand field although the kind links one, so synchronisation has to cope
    // with a linked field the dataset lacks.
    auto one = Record({{"YS", TFieldType::ftString}, {"YSName", TFieldType::ftString}}, {value});
    hb->SynchronizeValues(*one);
    EXPECT_EQ(one->FieldByName("YSName")->AsString(), name) << value;
  }
  // A whole dataset: both selects of a batch take the same bound values.
  {
    // Size 20 leaves room for the fourteen digits of a joined identifier.
    auto all = Make<TStaticSet>();
    all->AddFieldDef("YS", TFieldType::ftString, 20);
    all->AddFieldDef("YSName", TFieldType::ftString, 255);
    all->AddFieldDef("Demand", TFieldType::ftString, 255);
    all->Open();
    for (const char* v : {"87708018770803", "8770804", "8770805"}) all->AppendRecord({Variant(v)});
    hb->FullSynchronizeValues(*all);
    // Three distinct parent values fit into one batch, whether they carry a demand or not.
    EXPECT_EQ(hb->Batches(), (std::vector<int>{3}));
    std::vector<std::string> got;
    for (all->First(); !all->Eof(); all->Next())
      got.push_back(all->FieldByName("YSName")->AsString() + "/" + all->FieldByName("Demand")->AsString());
    EXPECT_EQ(got, (std::vector<std::string>{"Численность учащихся/Учащиеся старших классов", "Площадь зданий/", "/"}));
  }
  // The host's handbook form: DoPrimary reads the yardsticks, the pick
  // chooses a row and its ID goes into the parent.
  DialogPicks::Push(87708018770803);
  hb->ShowHandbook(*data, "YS", nullptr);
  EXPECT_EQ(data->FieldByName("YS")->AsString(), "87708018770803");
  // The handbook leaves the record in edit state and does not post, so the caller can still cancel
  // the choice.
  EXPECT_EQ(data->State(), TDataSetState::dsEdit);
  DialogPicks::Push(8770804);  // a yardstick without demands
  hb->ShowHandbook(*data, "YS", nullptr);
  EXPECT_EQ(data->FieldByName("YS")->AsString(), "8770804");
  DialogPicks::Push(8770805);  // of another type: not offered
  // A pick that is not among the offered rows raises an error with its identifier, which shows
  // that the form's filter was applied.
  EXPECT_NE(ErrorOf([&] { hb->ShowHandbook(*data, "YS", nullptr); }).find("ID=8770805"), std::string::npos);
}

TEST_F(BudgetLinkedFieldsDbTest, FullSynchronisationRunsBatchesOfAHundredAndUpdatesOnly) {
  Ptr<IProject> p = Ivanov();
  auto hb = Kind<THBLinkedFieldInfo>("HandBook", p, "YSID", {{"NAME", "YSName"}}, kHBAttrs);
  auto data = Make<TStaticSet>();
  data->AddFieldDef("YSID", TFieldType::ftInteger);
  data->AddFieldDef("YSName", TFieldType::ftString, 255);
  data->Open();
  // 250 distinct values (5 of them yardsticks), some repeated, one null.
  for (int i = 0; i < 245; ++i) data->AppendRecord({Variant(i + 1), Variant::Null()});
  // The values 1 to 245 above match no yardstick. These five do, which brings the distinct values
  // to 250.
  for (int id = 8770801; id <= 8770805; ++id) data->AppendRecord({Variant(id), Variant::Null()});
  data->AppendRecord({Variant(8770801), Variant::Null()});
  data->AppendRecord({Variant::Null(), Variant::Null()});
  const int rows = data->RecordCount();
  hb->FullSynchronizeValues(*data);
  // The repeated 8770801 and the null add nothing to the batches: 250 distinct values make 100,
  // 100 and 50.
  EXPECT_EQ(hb->Batches(), (std::vector<int>{100, 100, 50}));
  // Synchronisation fills existing records only, so the number of rows must not change.
  EXPECT_EQ(data->RecordCount(), rows);
  int named = 0;
  for (data->First(); !data->Eof(); data->Next()) {
    const std::string name = data->FieldByName("YSName")->AsString();
    if (data->FieldByName("YSID")->AsInteger() == 8770804) {
      EXPECT_EQ(name, "Площадь зданий");
    }
    if (!name.empty()) ++named;
  }
  // Five yardsticks and the repeated one. 8770805 counts here, unlike in the test with HBID 2,
  // which leaves out yardsticks of its type.
  EXPECT_EQ(named, 6);
  // The same through a level read from its description: the level makes
  // the kind by its Type and synchronises its handbook links.
  TForm form;
  auto set = Make<TStaticSet>();
  auto* grid = NewControl<TCoolGrid>(&form, "cgLevel");
  grid->SetDataSet(set.get());
  TDetailViewInfo level(0, Ptr<IInterface>(p), set.get(), grid, &form);
  // Reads the fields, the columns and the linked field from the description. The kind is made
  // through factory_, so the type name "HandBook" has to be registered there.
  level.LoadInterface(1, 0, "Показатели",
                      "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"YSID\" "
                      "Type=\"Integer\"/><Field Name=\"YSName\" Type=\"String\" Size=\"255\"/></DataSet><Grid>"
                      "<Column FieldName=\"YSID\"/><Column FieldName=\"YSName\"/></Grid><LinkedFields><LinkedField "
                      "Type=\"HandBook\" ParentName=\"YSID\" HBTable=\"YardSticks\" HBID=\"1\" HBTitle=\"Показатели\">"
                      "<Link Kind=\"NAME\" Name=\"YSName\"/></LinkedField></LinkedFields></Interface>",
                      1, &factory_, p->QueryManager());
  ASSERT_TRUE(dynamic_cast<THBLinkedFieldInfo*>(level.FindLinkedField("YSID")));
  // Opened only if loading has not done so, since the records below need an active dataset.
  if (!set->Active()) set->Open();
  set->AppendRecord({Variant(1), Variant(8770801), Variant::Null()});
  set->AppendRecord({Variant(2), Variant(8770804), Variant::Null()});
  level.SynchronizeValuesLinkedFields(false);
  set->First();
  EXPECT_EQ(set->FieldByName("YSName")->AsString(), "Численность учащихся");
  set->Next();
  EXPECT_EQ(set->FieldByName("YSName")->AsString(), "Площадь зданий");
  // set is declared after form and is released before it, so the grid, which belongs to the form,
  // is detached first.
  grid->SetDataSet(nullptr);
}

// ---- the reference dialog -------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, ReferenceDialogSelectionDeactivationAndResources) {
  Ptr<IProject> p = Ivanov();
  // A new kind for each case, so that flags and resources set in one do not carry over to the
  // next.
  auto make = [&] {
    auto k = Make<TTestRef>();
    k->SetProject(Ptr<IInterface>(p));
    k->SetParentField("P");
    return k;
  };
  auto data = [] { return Record({{"P", TFieldType::ftString}, {"V", TFieldType::ftString}}, {""}); };
  // The detail index takes the chosen record only from a selection of the
  // right size.
  struct Case {
    // Index 0 takes the record of a one-item selection, and with two items or none the parent
    // stays null. Index 1 takes the second of two items, here "8". Index -1 states no size and
    // takes the first, so {"7", "8"} gives "7".
    int index;
    std::vector<std::string> items;
    std::string parent;
  } cases[] = {{0, {"7"}, "7"}, {0, {"7", "8"}, ""}, {0, {}, ""}, {-1, {"7", "8"}, "7"}, {1, {"7", "8"}, "8"}};
  for (const Case& c : cases) {
    g_form = TFormScript();
    g_form.items = c.items;
    auto d = data();
    make()->ShowHandbookForReference(*d, "P", c.index, "ID", nullptr);
    EXPECT_EQ(d->FieldByName("P")->AsString(), c.parent) << c.index << " " << c.items.size();
  }
  // The master/detail dialog: the parent from the master, the link of the
  // value kind from the detail record.
  {
    g_form = TFormScript();
    // Item 0 acts as the master and item 1 as the detail, so the parent gets "7" and the linked
    // field "v8".
    g_form.items = {"7", "8"};
    auto k = make();
    k->AddLinkedField("Value", "V", 0);
    auto d = data();
    k->ShowHandbookMDReference(*d, "P", 1, "ID", "Value");
    EXPECT_EQ(d->FieldByName("P")->AsString(), "7");
    EXPECT_EQ(d->FieldByName("V")->AsString(), "v8");
  }
  // Every closed dialog deactivates the form item in the remote-workplace
  // edition, none in the main one; also a cancelled one.
  for (bool remote : {false, true})
    for (int answer : {1, 2}) {
      g_form = TFormScript();
      g_form.answer = answer;
      g_form.items = {"7"};
      auto k = make();
      k->SetRemoteWorkplace(remote);
      auto d = data();
      k->ShowHandbook(*d, "P", nullptr);
      // The edition alone decides: the form counts one deactivation for the remote workplace after
      // answer 1 and after answer 2, and none otherwise.
      EXPECT_EQ(g_form.deactivate, remote ? 1 : 0) << remote << answer;
      EXPECT_EQ(g_form.shown, 1);
    }
  // Form resources: a handler putting 0 into the third element skips
  // DoPrimary (the host's call still comes); a handler leaving 1 runs it;
  // resources without a handler run it; without resources nothing runs.
  struct Res {
    // The refresh count follows the handler, not the primary action. A handler that answers brings
    // one refresh even when its 0 suppresses the action, while resources without a handler run the
    // action and refresh nothing.
    Ptr<TTestResources> resources;
    int primary, refresh;
  } res[] = {{Make<TTestResources>(0), 0, 1}, {Make<TTestResources>(1), 1, 1},
             {Make<TTestResources>(0, false), 1, 0}, {nullptr, 0, 0}};
  for (const Res& r : res) {
    g_form = TFormScript();
    auto k = make();
    k->SetFormResources(r.resources);
    auto d = data();
    k->ShowHandbook(*d, "P", nullptr);
    EXPECT_EQ(g_form.primary, r.primary);
    EXPECT_EQ(g_form.refresh, r.refresh);
    if (r.resources) {
      // The event is raised once for each dialog and carries the parent field's name as its first
      // argument.
      EXPECT_EQ(r.resources->events, (std::vector<std::string>{"НаПолучениеОграниченийМФ:P"}));
    }
  }
  // A form without parameters: the two messages, as the host spells them;
  // the item is still deactivated after the error.
  auto bare = make();
  bare->guid = kBareForm;
  auto d = data();
  // These texts are compared letter by letter. The second message comes from the master/detail
  // method but names the other one, so the two differ only in the interface at the end.
  EXPECT_EQ(ErrorOf([&] { bare->ShowHandbookForReference(*d, "P", -1, "ID", nullptr); }),
            "TLinkedFieldInfoRef.ShowHandbookForReference: не могу получить интерфейс модальной формы ISetParams");
  EXPECT_EQ(ErrorOf([&] { bare->ShowHandbookMDReference(*d, "P", -1, "ID", "Value"); }),
            "TLinkedFieldInfoRef.ShowHandbookForReference: не могу получить интерфейс модальной формы ISerParams");
  // Both attempts failed before a value was written, so the shared record is unchanged.
  EXPECT_TRUE(d->FieldByName("P")->IsNull());
}

// ---- Cls, FacialAcc ---------------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, ClassifiersByNameAndPersonalAccountsByRights) {
  Ptr<IProject> p = Ivanov();
  auto cls = Kind<TClsLinkedFieldInfo>("Cls", p, "KESR_REF", {{"Code", "KESR_CODE"}, {"Name", "KESR_NAME"}},
                                       {{"ClsName", "kesr"}});
  // The classifier name is matched without regard to case, so "kesr" in lower case finds number 7.
  EXPECT_EQ(cls->ClsNumber(), 7);
  auto data = Record({{"KESR_REF", TFieldType::ftInteger}, {"KESR_CODE", TFieldType::ftString},
                      {"KESR_NAME", TFieldType::ftString}},
                     {"8770501"});
  // The reference 8770501 in the parent is the input; code and name are filled from the classifier
  // record it points to.
  cls->SynchronizeValues(*data);
  EXPECT_EQ(data->FieldByName("KESR_CODE")->AsString(), "211");
  EXPECT_EQ(data->FieldByName("KESR_NAME")->AsString(), "Заработная плата");
  EXPECT_TRUE(cls->CanShowHandbook("KESR_REF"));
  DialogPicks::Push(8770502);
  cls->ShowHandbook(*data, "KESR_REF", nullptr);
  EXPECT_EQ(data->FieldByName("KESR_REF")->AsInteger(), 8770502);
  // A name outside the table stops the level's loading, naming the name,
  // the interface and the level.
  EXPECT_NE(ErrorOf([&] { Kind<TClsLinkedFieldInfo>("Cls", p, "R", {}, {{"ClsName", "KOSGU"}}); }).find("KOSGU"),
            std::string::npos);
  {
    TForm form;
    auto set = Make<TStaticSet>();
    auto* grid = NewControl<TCoolGrid>(&form, "cgLevel");
    grid->SetDataSet(set.get());
    TDetailViewInfo level(0, Ptr<IInterface>(p), set.get(), grid, &form);
    const std::string xml =
        "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"R\" Type=\"Integer\"/></DataSet>"
        "<Grid><Column FieldName=\"R\"/></Grid><LinkedFields><LinkedField Type=\"Cls\" ParentName=\"R\" "
        "ClsName=\"KOSGU\"/></LinkedFields></Interface>";
    // The error has to leave LoadInterface with both the level's caption and the bad classifier
    // name, so that a faulty description can be found.
    const std::string e = ErrorOf([&] { level.LoadInterface(1, 0, "Заявки", xml, 1, &factory_, p->QueryManager()); });
    EXPECT_NE(e.find("Заявки"), std::string::npos) << e;
    EXPECT_NE(e.find("KOSGU"), std::string::npos) << e;
  }
  // FacialAcc: always classifier 41; the handbook for the parent and the
  // personal-account code only; the filter from the user's rights.
  auto facial = Kind<TFacialLinkedFieldInfo>("FacialAcc", ProjectOf("sidorova"), "ACC",
                                             {{"FacialCode", "CODE"}, {"Acc", "NUM"}}, {{"ClsName", "KESR"}}, lfHandbook);
  // The ClsName attribute given above names another classifier and has no effect on this kind.
  EXPECT_EQ(facial->ClsNumber(), 41);
  EXPECT_TRUE(facial->CanShowHandbook("CODE"));
  // Both links carry the handbook flag, so the flag alone is not enough: the account number still
  // opens no dialog.
  EXPECT_FALSE(facial->CanShowHandbook("NUM"));
  // The condition lists the accounts the login may see, for sidorova only 12. It starts with a
  // true term, to which the list is joined by "and".
  EXPECT_EQ(facial->GetHandbookFilter(), "(1 = 1) and (Id in (12))");
  auto acc = Record({{"ACC", TFieldType::ftInteger}, {"CODE", TFieldType::ftString}, {"NUM", TFieldType::ftString}}, {});
  DialogPicks::Push(11);  // not among the accounts she may see
  EXPECT_NE(ErrorOf([&] { facial->ShowHandbook(*acc, "ACC", nullptr); }).find("ID=11"), std::string::npos);
  DialogPicks::Push(12);
  facial->ShowHandbook(*acc, "ACC", nullptr);
  EXPECT_EQ(acc->FieldByName("ACC")->AsInteger(), 12);
  facial->SynchronizeValues(*acc);
  EXPECT_EQ(acc->FieldByName("CODE")->AsString(), "01100002");
  auto admin = Kind<TFacialLinkedFieldInfo>("FacialAcc", ProjectOf("ivanov", true), "ACC", {});
  // An administrator gets an empty filter, that is, no restriction by account.
  EXPECT_EQ(admin->GetHandbookFilter(), "");
  auto none = Kind<TFacialLinkedFieldInfo>("FacialAcc", p, "ACC", {});
  // A login without accounts gets a list holding only -1. An empty filter here would mean the
  // opposite, as it does for the administrator above.
  EXPECT_EQ(none->GetHandbookFilter(), "(1 = 1) and (Id in (-1))");
  // A project without the classifier selection.
  auto c = Make<TClsLinkedFieldInfo>();
  Ptr<IProject> empty = NewEmptyProject();
  // The classifier service is looked up when the project is set, so a project lacking it fails at
  // once and not at the first dialog.
  EXPECT_NE(ErrorOf([&] { c->SetProject(Ptr<IInterface>(empty)); }).find("IClsSelect"), std::string::npos);
}

// ---- Organization -------------------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, OrganisationSectorsAccountsAndTheInnKppPair) {
  Ptr<IProject> p = Ivanov();
  // The link kinds are written in mixed case on purpose, since "inn" and "accref" must work like
  // "INN" and "AccRef".
  auto org = Kind<TOrgLinkedFieldInfo>(
      "Organization", p, "ORG",
      {{"inn", "INN"}, {"KPP", "KPP"}, {"NAME", "NAME"}, {"accref", "ACCREF"}, {"mfo", "MFO"}, {"ShortName", "SHORT"}});
  auto data = Record({{"ORG", TFieldType::ftInteger}, {"INN", TFieldType::ftString}, {"KPP", TFieldType::ftString},
                      {"NAME", TFieldType::ftString}, {"ACCREF", TFieldType::ftInteger}, {"MFO", TFieldType::ftString},
                      {"SHORT", TFieldType::ftString}},
                     {"2", "", "", "", "12"});
  org->SynchronizeValues(*data);
  EXPECT_EQ(data->FieldByName("INN")->AsString(), "7701000002");
  EXPECT_EQ(data->FieldByName("KPP")->AsString(), "770101002");
  EXPECT_EQ(data->FieldByName("NAME")->AsString(), "Школа № 1");
  EXPECT_EQ(data->FieldByName("SHORT")->AsString(), "Школа 1");
  EXPECT_EQ(data->FieldByName("MFO")->AsString(), "042809001");  // through account 12
  // Posting makes the present values the stored ones. The lookup by INN and KPP compares against
  // them to see whether the pair has changed.
  data->Post();
  std::string v;
  // Three outcomes are kept apart: an unknown identifier and an unknown sector throw with
  // different messages, while a key that is no number answers false.
  EXPECT_EQ(ErrorOf([&] { org->GetLinkedValue("NAME", "999", *data, v); }),
            "Ошибка. Значение отсутствует в справочнике");
  EXPECT_NE(ErrorOf([&] { org->GetLinkedValue("PHONE", "2", *data, v); })
                .find("Сектор \"PHONE\" не найден в справочнике организаций"),
            std::string::npos);
  EXPECT_FALSE(org->GetLinkedValue("NAME", "2 or 1=1", *data, v));
  // A nine-digit INN has lost its leading zero, and formatting puts it back to make ten digits.
  EXPECT_EQ(FormatINN("501000004"), "0501000004");
  // Only the KPP changed: the organisation is looked up again.
  data->Edit();
  data->FieldByName("KPP")->SetAsString("770102002");
  // The INN 7701000002 belongs to organisations 2 and 3, and the KPP tells them apart: 770101002
  // is 2 and 770102002 is 3.
  EXPECT_EQ(org->GetParentValueByChild(*data, *org->GetLinkedFields("KPP")), "3");
  data->FieldByName("KPP")->SetAsString("000000000");
  EXPECT_EQ(ErrorOf([&] { org->GetParentValueByChild(*data, *org->GetLinkedFields("KPP")); }),
            "Организация с указанными атрибутами не существует");
  // Cancelling restores the stored KPP, so the next call finds nothing changed and answers the
  // present parent.
  data->Cancel();
  EXPECT_EQ(org->GetParentValueByChild(*data, *org->GetLinkedFields("KPP")), "2");  // unchanged
  auto noInn = Kind<TOrgLinkedFieldInfo>("Organization", p, "ORG", {{"KPP", "KPP"}});
  // The KPP alone does not identify an organisation, so a kind without an INN link refuses the
  // lookup.
  EXPECT_EQ(ErrorOf([&] { noInn->GetParentValueByChild(*data, *noInn->GetLinkedFields("KPP")); }),
            "TOrgLinkedFieldInfo.GetParentValueByChild: не найдено поле ИНН");
  // The dialogs: the parent never opens one; a link with the flag does.
  auto dlg = Kind<TOrgLinkedFieldInfo>("Organization", p, "ORG", {{"NAME", "NAME"}, {"AccRef", "ACCREF"}}, {},
                                       lfHandbook);
  EXPECT_FALSE(dlg->CanShowHandbook("ORG"));
  DialogPicks::Push(1);
  dlg->ShowHandbook(*data, "NAME", nullptr);
  EXPECT_EQ(data->FieldByName("ORG")->AsInteger(), 1);
  // Choosing an organisation also sets the account reference, here account 11 of organisation 1.
  EXPECT_EQ(data->FieldByName("ACCREF")->AsInteger(), 11);
  data->Post();
  DialogPicks::Push(4);  // an organisation without an account clears it
  dlg->ShowHandbook(*data, "NAME", nullptr);
  EXPECT_EQ(data->FieldByName("ORG")->AsInteger(), 4);
  EXPECT_TRUE(data->FieldByName("ACCREF")->IsNull());
  data->Post();
  // With the INN known, the KPP offers the organisations of that INN and
  // the account the accounts of the organisation in the parent.
  auto pair = Kind<TOrgLinkedFieldInfo>("Organization", p, "ORG",
                                        {{"INN", "INN"}, {"KPP", "KPP"}, {"ACC", "MFO"}, {"AccRef", "ACCREF"}}, {},
                                        lfHandbook);
  data->Edit();
  data->FieldByName("INN")->SetAsString("7701000002");
  // The account dialog further down offers the accounts of the organisation in the parent, and the
  // KPP dialog those with the INN set above, so both fields must be filled first.
  data->FieldByName("ORG")->SetAsInteger(2);
  DialogPicks::Push(1);  // not of that INN
  EXPECT_NE(ErrorOf([&] { pair->ShowHandbook(*data, "KPP", nullptr); }).find("ID=1"), std::string::npos);
  DialogPicks::Push(3);
  pair->ShowHandbook(*data, "KPP", nullptr);
  EXPECT_EQ(data->FieldByName("ORG")->AsInteger(), 3);
  // The KPP dialog has just put 3 into the parent. Account 13 belongs to organisation 2, so the
  // parent is set back before the account is picked.
  data->FieldByName("ORG")->SetAsInteger(2);
  DialogPicks::Push(13);
  pair->ShowHandbook(*data, "MFO", nullptr);
  EXPECT_EQ(data->FieldByName("ACCREF")->AsInteger(), 13);
  // Picking an account changes the account reference and leaves the organisation alone.
  EXPECT_EQ(data->FieldByName("ORG")->AsInteger(), 2);
  data->Cancel();
}

// ---- BudTree ----------------------------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, BudgetTreeListsItsClassifiersAndFillsTheLevels) {
  Ptr<IProject> p = Ivanov();
  auto tree = Kind<TBudTreeLinkedFieldInfo>("BudTree", p, "BK",
                                            {{"KFSR", "F"}, {"KCSR", "C"}, {"KVR", "R"}, {"ORG_REF", "O"}});
  // Only classifier links go into the list, in the order they were added. ORG_REF is a link too
  // but no classifier, so it is left out.
  EXPECT_EQ(tree->ClsList(), "KFSR,KCSR,KVR");
  EXPECT_EQ(tree->GetVisibleExpandedColumnLinkedFieldList("BK"), "KFSR,KCSR,KVR");
  EXPECT_TRUE(tree->CanShowHandbook("BK"));
  // The tree opens from the parent column only, not from the levels it fills.
  EXPECT_FALSE(tree->CanShowHandbook("F"));
  auto data = Record({{"BK", TFieldType::ftInteger}, {"F", TFieldType::ftInteger}, {"C", TFieldType::ftInteger},
                      {"R", TFieldType::ftInteger}, {"O", TFieldType::ftInteger}},
                     {"", "8770201", "", "", "2"});
  // The pick is a node of the tree. Its path supplies the three level fields, with the section
  // 8770201 agreeing with the value already in the record.
  DialogPicks::Push(8770713);
  tree->ShowHandbook(*data, "BK", nullptr);
  EXPECT_EQ(data->FieldByName("F")->AsInteger(), 8770201);
  EXPECT_EQ(data->FieldByName("C")->AsInteger(), 8770301);
  EXPECT_EQ(data->FieldByName("R")->AsInteger(), 8770401);
  auto t = Make<TBudTreeLinkedFieldInfo>();
  Ptr<IProject> empty = NewEmptyProject();
  EXPECT_EQ(ErrorOf([&] { t->SetProject(Ptr<IInterface>(empty)); }),
            "Не могу получить интерфейс дерева бюджетной классификации IHandbook");
}

// ---- BuhOperationCls ----------------------------------------------------------------

TEST_F(BudgetLinkedFieldsDbTest, AccountingOperationsOfTheInterface) {
  Ptr<IProject> p = Ivanov();
  auto make = [&](const std::vector<std::pair<std::string, std::string>>& attrs) {
    return Kind<TBuhOpLinkedField>("BuhOperationCls", p, "OP", {}, attrs);
  };
  auto op = [] { return Record({{"OP", TFieldType::ftInteger}}, {""}); };
  // No document class: the workplace's setting, no query.
  {
    auto k = make({});
    auto d = op();
    EXPECT_TRUE(k->SetDefaultValues(*d));
    EXPECT_EQ(d->FieldByName("OP")->AsInteger(), 99999);
    // No list of operations is read without a document class, and the filter then holds only 0 and
    // the workplace's 99999.
    EXPECT_EQ(k->Operations(), nullptr);
    EXPECT_EQ(k->HandbookFilter(), "BuhOperationCls in [0,99999]");
  }
  struct Case {
    // The filter lists the operations of the document class and detail, followed by 0 and 99999.
    // For detail 0 these are 10 and 20, and 10 becomes the default. Operation 30 of detail 1 has
    // no priority, so 99999 is used. Without a detail number the filter covers both details but
    // picks no default from them. A class that is unknown or no number leaves only the two fixed
    // values.
    std::string docID, detail, filter;
    int def;
  } cases[] = {{"8770001", "0", "BuhOperationCls in [10,20,0,99999]", 10},
               {"8770001", "1", "BuhOperationCls in [30,0,99999]", 99999},  // no priority
               {"8770001", "", "BuhOperationCls in [30,10,20,0,99999]", 99999},
               {"1", "0", "BuhOperationCls in [0,99999]", 99999},
               {"8770001 or 1=1", "0", "BuhOperationCls in [0,99999]", 99999}};
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> attrs{{"DocID", c.docID}};
    // An empty detail means that the attribute is absent, which is a case of its own and not the
    // same as detail "0".
    if (!c.detail.empty()) attrs.emplace_back("DetailNumber", c.detail);
    auto k = make(attrs);
    EXPECT_EQ(k->HandbookFilter(), c.filter) << c.docID << "/" << c.detail;
    auto d = op();
    EXPECT_TRUE(k->SetDefaultValues(*d));
    EXPECT_EQ(d->FieldByName("OP")->AsInteger(), c.def) << c.docID << "/" << c.detail;
    // A default is written only into a null parent, so the second call must report that nothing
    // was done.
    EXPECT_FALSE(k->SetDefaultValues(*d));  // filled already
  }
  auto k = make({{"DocID", "8770001"}, {"DetailNumber", "0"}});
  auto d = op();
  std::string message;
  EXPECT_TRUE(k->ValidateParentChange(*d, message));  // null
  d->Edit();
  // Operation 30 belongs to detail 1, so it is turned down for this kind, which was made for
  // detail 0. Operation 20 passes just below.
  d->FieldByName("OP")->SetAsInteger(30);
  EXPECT_FALSE(k->ValidateParentChange(*d, message));
  EXPECT_EQ(message, "Неверное значение бух. операции.");
  d->FieldByName("OP")->SetAsInteger(20);
  EXPECT_TRUE(k->ValidateParentChange(*d, message));
  // The filtered handbook 71 offers only the interface's operations.
  DialogPicks::Push(8770903);
  EXPECT_NE(ErrorOf([&] { k->ShowHandbook(*d, "OP", nullptr); }).find("ID=8770903"), std::string::npos);
  DialogPicks::Push(8770901);
  k->ShowHandbook(*d, "OP", nullptr);
  // The pick 8770901 identifies the handbook record, but the field receives the operation's code,
  // 10.
  EXPECT_EQ(d->FieldByName("OP")->AsInteger(), 10);
  // The host's filtered handbook takes only its one form of filter.
  for (const std::string& bad : std::vector<std::string>{"BuhOperationCls in [1; delete from BuhOperations]", "Name in [1]",
                                "BuhOperationCls in [1,2", std::string("BuhOperationCls in [1\0,2]", 25)}) {
    // The filter must be a bracketed list of numbers for the one known field. Other text inside
    // the brackets, another field, a missing bracket and a zero character are all refused. The
    // length 25 in the last string keeps the part after the zero, which would be cut off
    // otherwise.
    Variant chosen;
    EXPECT_NE(ErrorOf([&] { PrjFilteredHandbook(p.get(), 71, bad, chosen); }).find("Недопустимый фильтр"),
              std::string::npos);
  }
  auto bare = Make<TBuhOpLinkedField>();
  Ptr<IProject> empty = NewEmptyProject();
  EXPECT_EQ(ErrorOf([&] { bare->SetProject(Ptr<IInterface>(empty)); }),
            "TBuhOpLinkedField.Create: не удается получить интерфейс IDBTools");
}

// ---- limits ----------------------------------------------------------------------------

const std::string kHead = "VTDATASET 1\nParamTab:I\tFieldName:S\tRequired:I\tVisible:I\tDefaultVisible:I\tModifyType:I\n";

// Grants one named right and denies the rest, so a change in the visible users can come only from
// that right.
class TAccess : public TBaseObject, public virtual IAxAccess {
 public:
  bool HasAccess(const std::string& name) override { return name == kAccessOthersData; }
};

TEST_F(BudgetLinkedFieldsDbTest, LimitsFromTheRegistryAndTheUsersRights) {
  // Writes the same settings for either login: general limits, one user's choices for the
  // interface "Заявки", and the additional parameters. The function returns the project so that
  // the call can wrap its creation.
  auto withSettings = [](const Ptr<IProject>& p) {
    Ptr<IRegistry> r = p->Registry();
    // Only under the document class: that entry is used.
    r->WriteData(kLimitSettingsPath, "8770001",
                 kHead + "1\tСостояние\t1\t1\t1\t0\n2\tСумма\t0\t1\t1\t0\n3\tОрганизация\t0\t0\t0\t0\n");
    // The first two rows change the visibility of existing parameters, and \N leaves a column
    // null. Row 4 is a new parameter. The last row repeats number 1 under another name and must
    // not replace or double the first.
    r->WriteData(kUserLimitSettingsPath, "8770001_Заявки",
                 kHead + "1\tСостояние\t\\N\t0\t\\N\t0\n2\tСумма\t\\N\t0\t\\N\t0\n4\tДата\t0\t1\t1\t1\n1\tДубль\t0\t1\t1\t1\n");
    // Parameter 9 is visible and 10 is not, which is why AdditionalParams answers only "9".
    r->WriteData(kUserLimitSettingsPath, "8770001_ДополнительныеПараметры",
                 kHead + "9\tПримечание\t0\t1\t1\t1\n10\tАвтор\t0\t0\t0\t1\n");
    return p;
  };
  Ptr<IProject> ivanov = withSettings(Ivanov());
  auto limits = Make<TLimitInfo>(Ptr<IInterface>(ivanov), 8770001, "Заявки");
  TStaticSet& l = limits->Limits();
  // Looks up a row by its number, since the order of the merged rows is not part of the check.
  // "(none)" marks a missing row, so it cannot be mistaken for an empty value.
  auto row = [&](int tab, const char* field) {
    for (int i = 0; i < l.VisibleCount(); ++i)
      if (l.Value(i, "ParamTab").AsInt() == tab) return l.Value(i, field).AsString();
    return std::string("(none)");
  };
  EXPECT_EQ(row(1, "Visible"), "1");  // required: kept
  EXPECT_EQ(row(1, "FieldName"), "Состояние");
  EXPECT_EQ(row(2, "Visible"), "0");  // the user's choice
  EXPECT_EQ(row(4, "FieldName"), "Дата");
  EXPECT_EQ(row(9, "FieldName"), "Примечание");
  // Three general rows, one added by the user and two additional parameters; the repeated number 1
  // is not counted.
  EXPECT_EQ(l.VisibleCount(), 6);
  EXPECT_EQ(limits->AdditionalParams(), "9");
  EXPECT_EQ(limits->GetParams()->Value("_LimitInfo_ОбязательныеОграничения").AsString(), "@Пользователь,МультиБюджет");
  EXPECT_EQ(limits->Mode(), 3);
  // Ivanov sees the data of his group, that is of every user.
  EXPECT_EQ(limits->VisibleUsers(), "");
  EXPECT_EQ(limits->ClsTypes(), "1,2");
  EXPECT_EQ(limits->BudgetIDs(), "8770101");
  // Document class 8770001 has two denied states; class 0, checked below, adds 8770021, a state
  // that belongs to another class.
  EXPECT_EQ(limits->DeniedDocStates(), "8890203,8890204");
  EXPECT_TRUE(limits->StateLimit());
  // Document class 0 reads every state.
  EXPECT_EQ(GetLimitDeniedDocStates(*ivanov, 0), "8770021,8890203,8890204");
  EXPECT_FALSE(NeedDocStateLimit(*ivanov, 8770003));

  Ptr<IProject> sidorova = withSettings(ProjectOf("sidorova"));
  auto hers = Make<TLimitInfo>(Ptr<IInterface>(sidorova), 8770001, "Другой");
  // Each login in the list ends with a line feed, while an empty text, as for ivanov, means no
  // restriction.
  EXPECT_EQ(hers->VisibleUsers(), "sidorova\n");
  // With no rights to classifiers or budgets the lists hold -1, as an empty list would not
  // restrict anything.
  EXPECT_EQ(hers->ClsTypes(), "-1");
  EXPECT_EQ(hers->BudgetIDs(), "-1");
  // No user settings of that interface; the additional parameters are the document class's.
  EXPECT_EQ(hers->Limits().VisibleCount(), 5);
  EXPECT_EQ(hers->AdditionalParams(), "9");
  // The access to others' data: no restriction.
  auto seeing = Make<TLimitInfo>(Ptr<IInterface>(sidorova), 8770001, "Другой", Ptr<IInterface>(Make<TAccess>()));
  // The same login is no longer limited to her own data once the form's access object grants the
  // right.
  EXPECT_EQ(seeing->VisibleUsers(), "");
  EXPECT_EQ(ErrorOf([&] { Make<TLimitInfo>(Ptr<IInterface>(sidorova), 7, "Заявки"); }),
            "TLimitInfo: В реестре нет информации о параметрах ограничения интерфейса (7)");
  // A form object without the access interface.
  EXPECT_NE(ErrorOf([&] {
              // TBareForm offers no IAxAccess. An access object that is passed must support the
              // interface, whereas leaving it out, as above, is allowed.
              Make<TLimitInfo>(Ptr<IInterface>(sidorova), 8770001, "Заявки", Ptr<IInterface>(Make<TBareForm>()));
            }).find("IAxAccess"),
            std::string::npos);
}

}  // namespace
}  // namespace vt::la::budget_test
