// The small controllers of layer screens and the alert store, performed by
// their registered names through a layers manager over the demo database:
// alerts shown and collected under contexts, the save question, emptiness,
// sorting, the control picture, text editors, tool bar buttons and check
// lists. Dialogs answer through the scripted dialog service.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/behaviour/LayerChecker.h"
#include "lib/handbooks/AlertControllers.h"
#include "lib/handbooks/ControlForm.h"
#include "lib/handbooks/GridCopyDetails.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/MetadataCache.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Runs with the static initializers, ahead of the test bodies, so Qt finds a platform that needs
// no display. The zero keeps a platform already set in the environment, and the comma expression
// makes the constant true whatever setenv returns.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kKinds = "НСИ.ВидыРасходов";

// Loads the demo script once for the suite, while project, manager and dialog script are set up
// anew for each test. SetUp does not reload the script, so a row that a test saves is not undone
// here; a test that inserts rows has to remove them itself.
class LayerViewControllersDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    // The base goes first: the script below runs on the database that Db() hands out.
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    // Copied before a project is made and put back as the last step of TearDown, so changes to
    // these hooks do not reach later tests.
    saved_ = LayersManagerHooks();
    layertest::NewFullAccessProject(NewManager());
    // A user of the demo with its configuration: the layers are editable.
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(DbPath());
    config.UserLogin = "ivanov";
    config.RegistryFile = VANTOR_DEMO_CONFIG;
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    // The alert service is taken off through the project, so this has to come before the reference
    // to the project is dropped.
    project_->SetAlerts(nullptr);
    // The fixture's own references go before DropManager, and the manager before the project it
    // was taken from.
    manager_ = nullptr;
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // Creates a layer by its alias and opens it with a fresh set of variables, ready for Locate,
  // Edit and Post. Edits posted to its dataset stay in memory until a controller or the layer
  // saves them.
  Ptr<ILayer> Opened(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(CoVariables::Create(), true);
    // Ordering by ID makes First() land on the same record in every run; the control picture and
    // detail tests rely on that.
    layer->GetData()->SetIndexFieldNames("ID");
    // The name is edited as a screen in edit mode lets it be.
    if (TField* name = layer->GetData()->FindField("Наименование")) name->SetReadOnly(false);
    return layer;
  }
  // Performs a registered controller on a new bag and returns that same bag, so a test reads the
  // results from the entries the controller wrote. The entries come as a list of pairs, which lets
  // a call leave one out to exercise a missing parameter or its default.
  static Ptr<IParamValues> Perform(const char* name, std::vector<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams();
    for (auto& [k, v] : entries) bag->Set_Value(k, v);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Turns an exception into its text. An empty result stands for "nothing was thrown", so tests
  // compare with "" for success and search the text for failure. Exceptions not derived from
  // std::exception pass through.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  static Variant LayerValue(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  template <class V>
  static Ptr<V> View(const char* name) {
    // EXPECT is used because the ASSERT macros only work in functions returning void. A failed
    // creation therefore does not stop the test here, and callers assert the returned pointer
    // themselves.
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>(name, v)) << name;
    return Query<V>(v);
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

// ---------------------------------------------------------------------------
// Alerts

TEST_F(LayerViewControllersDb, AnAlertGoesToTheHostServiceElseToAMessageOrAnError) {
  Ptr<IAlertJournal> alerts = NewAlertJournal();
  project_->SetAlerts(alerts);
  Perform(kShowAlertControllerName, {{"Текст", Variant("Готово")}, {"Заголовок", Variant("Импорт")}});
  Perform(kShowAlertControllerName, {{"Текст", Variant("Быстро")}, {"Время", Variant(700)}});
  ASSERT_EQ(alerts->Alerts().size(), 2u);
  EXPECT_EQ(alerts->Alerts()[0].message, "Готово");
  // The first call gave no time, so 5000 is the controller's default; the second one's 700 is kept
  // as given.
  EXPECT_EQ(alerts->Alerts()[0].timeMs, 5000);
  EXPECT_EQ(alerts->Alerts()[1].timeMs, 700);

  // With no service installed the error flag decides: set, the text is thrown; left out, it
  // becomes a message dialog.
  project_->SetAlerts(nullptr);
  EXPECT_NE(ErrorOf([] { Perform(kShowAlertControllerName, {{"Текст", Variant("Сбой")}, {"ВызватьОшибку", Variant(true)}}); })
                .find("Сбой"),
            std::string::npos);
  Perform(kShowAlertControllerName, {{"Текст", Variant("Сообщение")}});
  // Exactly one record also shows that the call that threw, made just before, opened no dialog.
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Сообщение");
  // The text is required: without it the controller throws, and the error names the missing entry.
  EXPECT_NE(ErrorOf([] { Perform(kShowAlertControllerName, {}); }).find("Текст"), std::string::npos);
}

// The four controllers share the store of the registered show controller.
TEST_F(LayerViewControllersDb, AlertsAreCollectedByContextAndHandedOverOnce) {
  // The temporary reference is gone after this statement. The raw pointer stays usable because the
  // store is one shared object, the same one the alert manager returns on the next lines.
  auto* store = dynamic_cast<TShowAlertController*>(CreateController(kShowAlertControllerName).get());
  ASSERT_TRUE(store);
  EXPECT_EQ(GetLayerAlertManager().get(), static_cast<ILayerAlertManager*>(store));
  const auto save = [](const char* text, const char* context, const char* source, bool noDuplicates) {
    Perform(kSaveAlertControllerName, {{"Текст", Variant(text)},
                                       {"Контекст", Variant(context)},
                                       {"Источник", Variant(source)},
                                       {"БезДублирования", Variant(noDuplicates)}});
  };
  // An empty variant leaves the reset entry out altogether, so the controller's default applies;
  // Variant(false) passes an explicit "keep".
  const auto get = [](const char* context, const Variant& reset) {
    std::vector<std::pair<std::string, Variant>> entries{{"Контекст", Variant(context)}};
    if (!reset.IsEmpty()) entries.emplace_back("Сбросить", reset);
    return Perform(kGetAlertControllerName, entries)->Get_Value("Результат").AsString();
  };
  // A context never saved: nothing, and nothing made.
  const int before = store->ContextCount();
  EXPECT_EQ(get("Никогда", Variant()), "");
  EXPECT_EQ(store->ContextCount(), before);

  // No duplicates: the same text and source (case ignored) once; another
  // source is another entry.
  save("Строка 1 пропущена", "Импорт", "Файл", true);
  // Dropped, as it differs from the first entry only in case. The next call is kept for its other
  // source, and the last one, equal to the first, is kept because its flag is off: three entries
  // from four saves.
  save("строка 1 ПРОПУЩЕНА", "Импорт", "файл", true);
  save("Строка 1 пропущена", "Импорт", "Другой", true);
  save("Строка 1 пропущена", "Импорт", "Файл", false);
  // Entries come back in one string in the order saved, joined by a line feed followed by a
  // carriage return, in that order.
  EXPECT_EQ(get("Импорт", Variant(false)),
            "Строка 1 пропущена\n\rСтрока 1 пропущена\n\rСтрока 1 пропущена");
  // Not reset: still there; the default resets.
  EXPECT_EQ(get("Импорт", Variant()), "Строка 1 пропущена\n\rСтрока 1 пропущена\n\rСтрока 1 пропущена");
  // Empty because the get just before left the reset entry out and so cleared the context.
  EXPECT_EQ(get("Импорт", Variant()), "");

  // An empty context is "Default" for saving and getting, not for flushing.
  save("Общее", "", "", false);
  EXPECT_EQ(get("Default", Variant(false)), "Общее");
  // The flush with an empty context must not touch "Default": the text is still there on the next
  // line and goes only when the context is named in full.
  Perform(kFlushAlertControllerName, {{"Контекст", Variant("")}});
  EXPECT_EQ(get("", Variant(false)), "Общее");
  Perform(kFlushAlertControllerName, {{"Контекст", Variant("Default")}});
  EXPECT_EQ(get("", Variant(false)), "");
  // A missing context is not the same as an empty one: the empty one was accepted above, the
  // missing one throws and is named in the error.
  EXPECT_NE(ErrorOf([] { Perform(kFlushAlertControllerName, {}); }).find("Контекст"), std::string::npos);
}

// The data access warns of a stored field whose column the table lacks
// through the show controller: with it registered the warning reaches the
// host's alert service.
TEST_F(LayerViewControllersDb, AMissingColumnIsShownAsAnAlertWhenTheLayerOpens) {
  Ptr<IAlertJournal> alerts = NewAlertJournal();
  project_->SetAlerts(alerts);
  auto qm = NewManager();
  // Describes an additional field whose column the table does not have. The ID is repeated in the
  // delete below, so the two must change together.
  qm->ProcessQuery(false,
                   "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                   "FieldPosition) values (9990001, 1000, 'Пропавшее', 'Пропавшее', 'NoSuchColumn', 1, 0, 90)");
  // A new cache, refreshed below once the row is in place, so the layer is described from rows
  // that include the inserted field.
  SetMetadataCache(Make<TMetadataCache>());
  // The clean-up sits in a destructor because a failed ASSERT returns from the test at once. It
  // takes out both the test's cache and the inserted row, which would otherwise raise the warning
  // in later openings of this layer.
  struct TRestore {
    Ptr<TQueryManager> qm;
    ~TRestore() {
      SetMetadataCache(nullptr);
      qm->ProcessQuery(false, "delete from LayerFields where ID = 9990001");
    }
  } restore{qm};
  manager_->RefreshCache();
  Ptr<ILayer> kinds = Opened(kKinds);
  // The missing column costs only the field: the layer still opens with all five records, and one
  // alert is raised.
  EXPECT_EQ(kinds->GetData()->RecordCount(), 5);
  ASSERT_EQ(alerts->Alerts().size(), 1u);
  EXPECT_EQ(alerts->Alerts()[0].message, "Поле NoSuchColumn не найдено в таблице LayerData");
}

// ---------------------------------------------------------------------------
// Layer actions

TEST_F(LayerViewControllersDb, TheSaveQuestionSavesOnYesOnlyAndReportsCancel) {
  // Pairs the dialog's answer with what must follow: Yes stores the edit, No stores nothing and
  // lets the caller go on, Cancel stores nothing and sets the cancel entry.
  struct Case {
    int answer;
    bool saved, cancel;
  };
  int round = 0;
  for (const Case c : {Case{mrYes, true, false}, Case{mrNo, false, false}, Case{mrCancel, false, true}}) {
    // The layer is opened anew in each round, so an edit left unsaved by No does not mix with the
    // next round.
    Ptr<ILayer> kinds = Opened(kKinds);
    TStaticSet& d = *kinds->GetData();
    ASSERT_TRUE(d.Locate("ID", Variant(10002)));
    // Each round has its own name, which tells this round's save from an earlier one: after Yes
    // the table holds "Вопрос 1", so finding that in the second round means "Вопрос 2" was not
    // saved.
    const std::string name = "Вопрос " + std::to_string(++round);
    d.Edit();
    d.FieldByName("Наименование")->SetAsString(name);
    d.Post();
    ScriptedDialogs()->Reset();
    ScriptedDialogs()->PushAnswer(c.answer);
    Ptr<IParamValues> bag = Perform("Платформа.Слои.ЗапросНаСохранениеИзменений",
                                    {{"Слой", LayerValue(kinds)}, {"ЕстьИзменения", Variant(true)}});
    ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
    EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Сохранить изменения?");
    EXPECT_EQ(ScriptedDialogs()->Journal()[0].buttons, mbYesNoCancel);
    EXPECT_EQ(bag->Get_Value("Отмена").AsBool(), c.cancel) << c.answer;
    // Read from the table, since the dataset was given the new name whatever the answer.
    EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 10002").AsString() == name, c.saved) << c.answer;
  }
  // Without changes nothing is asked.
  ScriptedDialogs()->Reset();
  Ptr<IParamValues> bag = Perform("Платформа.Слои.ЗапросНаСохранениеИзменений",
                                  {{"Слой", LayerValue(Opened(kKinds))},
                                   {"ЕстьИзменения", Variant(false)},
                                   {"Сообщение", Variant("Другое")}});
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  EXPECT_FALSE(bag->CheckValue("Отмена"));
}

TEST_F(LayerViewControllersDb, ApplyCancelAndTheGridSaveActionReachTheLayer) {
  // Changes the name in the dataset only; the table keeps the old one until something saves it. A
  // failed ASSERT in here leaves the lambda, not the test.
  const auto edit = [&](const Ptr<ILayer>& layer, const char* name) {
    TStaticSet& d = *layer->GetData();
    ASSERT_TRUE(d.Locate("ID", Variant(10004)));
    d.Edit();
    d.FieldByName("Наименование")->SetAsString(name);
    d.Post();
  };
  const auto stored = [&] { return Scalar("select StrField00 from LayerData where ID = 10004").AsString(); };
  const std::string original = stored();
  Ptr<ILayer> kinds = Opened(kKinds);
  edit(kinds, "Отменённое");
  Perform("Платформа.Слои.ОтменитьИзменения", {{"Слой", LayerValue(kinds)}});
  // Cancelling must do both: leave nothing pending in the layer and leave the table as it was.
  EXPECT_FALSE(kinds->GetUpdatesPending());
  EXPECT_EQ(stored(), original);
  edit(kinds, "Принятое");
  Perform("Платформа.Слои.ПринятьИзменения", {{"Слой", LayerValue(kinds)}});
  EXPECT_EQ(stored(), "Принятое");
  // Another grid action is left to the grid.
  edit(kinds, "Клавиша");
  // Action 3 is not marked as handled and the edit stays pending. That same edit is what action 0
  // saves below, so no new one is made in between.
  Ptr<IParamValues> bag =
      Perform("Платформа.Слои.Грид.ОбработкаДействияГрида", {{"Слой", LayerValue(kinds)}, {"Действие", Variant(3)}});
  EXPECT_FALSE(bag->CheckValue("Обработано"));
  EXPECT_EQ(stored(), "Принятое");
  bag = Perform("Платформа.Слои.Грид.ОбработкаДействияГрида", {{"Слой", LayerValue(kinds)}, {"Действие", Variant(0)}});
  EXPECT_TRUE(bag->Get_Value("Обработано").AsBool());
  EXPECT_EQ(stored(), "Клавиша");
}

TEST_F(LayerViewControllersDb, ClosedAndRecordlessLayersAreEmpty) {
  // The controller reports two opposite flags. Checking that they differ on each call covers both,
  // so the tests need only the first.
  const auto empty = [](const Ptr<ILayer>& layer) {
    Ptr<IParamValues> bag = Perform("Платформа.Слои.ПроверитьСлойНаПустоту", {{"Слой", LayerValue(layer)}});
    EXPECT_NE(bag->Get_Value("СлойПустой").AsBool(), bag->Get_Value("СлойНеПустой").AsBool());
    return bag->Get_Value("СлойПустой").AsBool();
  };
  Ptr<ILayer> closed;
  manager_->CreateLayer(Variant(kKinds), 0, closed);
  EXPECT_TRUE(empty(closed));
  Ptr<ILayer> none;
  manager_->CreateLayer(Variant(kKinds), 0, none);
  none->OpenEmpty();
  EXPECT_TRUE(empty(none));
  Ptr<ILayer> one = Opened(kKinds);
  // Narrows the layer to one ID, the smallest case that must count as not empty.
  one->GetData()->SetFilter("ID = 10003");
  one->GetData()->SetFiltered(true);
  one->GetData()->First();
  EXPECT_FALSE(empty(one));
  // Opened through the registered open controller, only when not open.
  Perform("Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты", {{"Слой", LayerValue(closed)}});
  // This is the layer that was reported empty at the start, so the change comes from the open
  // controller alone.
  EXPECT_FALSE(empty(closed));
}

TEST_F(LayerViewControllersDb, StatesSortByTheirNamesAndOtherIndexesAsGiven) {
  Ptr<ILayer> kinds = Opened(kKinds);
  TStaticSet& d = *kinds->GetData();
  ASSERT_TRUE(d.FindField("DocStateRef"));
  // The name of the state beside its number, as a grid with states shows it.
  d.Close();
  TLayerFieldAttrs stateName;
  stateName.FieldName = "DocStateRefName";
  stateName.FieldType = 3;
  stateName.FieldRole = 1;
  stateName.FieldSize = 50;
  CreateLayerField(d, stateName);
  d.Open();
  d.FieldByName("DocStateRef")->SetReadOnly(false);
  struct Row {
    int state;
    const char* name;
    const char* code;
  };
  // The names are chosen so that their order differs from the numbers: alphabetically Отклонен
  // (2), Принят (1), Черновик (3). Sorting by name gives 213 and descending 312, while sorting by
  // number would give 123 and 321.
  for (const Row r : {Row{1, "Принят", "1"}, Row{2, "Отклонен", "2"}, Row{3, "Черновик", "3"}}) {
    d.Append();
    d.FieldByName("Код")->SetAsString(r.code);
    d.FieldByName("Наименование")->SetAsString(r.name);
    d.FieldByName("DocStateRef")->SetValue(Variant(r.state));
    d.FieldByName("DocStateRefName")->SetAsString(r.name);
    d.Post();
  }
  // Walks the dataset in its current order and joins the state numbers, so three rows read as one
  // string. The cursor is left at the end.
  const auto order = [&] {
    std::string s;
    for (d.First(); !d.Eof(); d.Next()) s += d.FieldByName("DocStateRef")->AsString();
    return s;
  };
  struct Case {
    const char* index;
    const char* used;
    const char* order;
  };
  // A state index is replaced by its name field and keeps its leading minus, which means
  // descending. The code index passes unchanged, and codes 3, 2, 1 give 321.
  for (const Case c : {Case{"-DocStateRef", "-DocStateRefName", "312"}, Case{"DocStateRef", "DocStateRefName", "213"},
                       Case{"-Код", "-Код", "321"}}) {
    Ptr<IParamValues> bag =
        Perform("Платформа.Слои.СортироватьДанные", {{"Слой", LayerValue(kinds)}, {"Индекс", Variant(c.index)}});
    // The controller writes the index it really used back into the entry it was given, so the
    // caller can tell that it was replaced.
    EXPECT_EQ(bag->Get_Value("Индекс").AsString(), c.used);
    EXPECT_EQ(d.IndexFieldNames(), c.used);
    EXPECT_EQ(order(), c.order) << c.index;
  }
}

TEST_F(LayerViewControllersDb, TheControlResultGivesThePictureAndTheHint) {
  Ptr<ILayer> kinds = Opened(kKinds);
  TStaticSet& d = *kinds->GetData();
  d.First();
  TField* result = d.FieldByName("ControlResult");
  // The field is read-only in the opened layer, so the lock is lifted to let the test write
  // results by hand.
  result->SetReadOnly(false);
  struct Case {
    Variant result;
    int index;
    const char* hint;
  };
  // Results 1 to 4 have a picture and a hint, and the picture is not simply the result less one: 4
  // gives 9. Zero, null and the out-of-range 5 give neither entry; a null hint marks those rows,
  // and their -1 is not compared.
  const Case cases[] = {{Variant(1), 0, "Запись успешно прошла контроль"},
                        {Variant(2), 1, "Запись не прошла предупреждающий контроль"},
                        {Variant(3), 2, "Запись не прошла контроль"},
                        {Variant(4), 9, "Контроль по записи не производился"},
                        {Variant(0), -1, nullptr},
                        {Variant(5), -1, nullptr},
                        {Variant::Null(), -1, nullptr}};
  for (const Case& c : cases) {
    d.Edit();
    result->SetValue(c.result);
    d.Post();
    Ptr<IParamValues> bag =
        Perform("Платформа.Слои.Грид.ПолучениеИндексаКартинкиКонтроля", {{"Слой", LayerValue(kinds)}});
    if (!c.hint) {
      EXPECT_FALSE(bag->CheckValue("Индекс")) << c.result.AsString();
      EXPECT_FALSE(bag->CheckValue("Хинт"));
      continue;
    }
    EXPECT_EQ(bag->Get_Value("Индекс").AsInt(), c.index);
    EXPECT_EQ(bag->Get_Value("Хинт").AsString(), c.hint);
  }
}

// The control of the request lines by kind of expenses, shown in the
// control form when it fails or when asked to.
TEST_F(LayerViewControllersDb, TheControlFormIsShownOnlyWhenTheControlFailsOrAlwaysShowIsSet) {
  TLayerChecker& checker = GetLayerChecker();
  const int control = manager_->GetLayerIDByAlias("Демо.Контроль.РасходыПоВидам", true);
  Ptr<IScriptedDialogs> dialogs = ScriptedDialogs();
  ASSERT_TRUE(dialogs);
  struct Case {
    double sum;
    bool alwaysShow;
    bool ok;
    bool shown;
  };
  // The sum decides the outcome: 12000 passes and 160000 fails. The passing sum is tried twice, as
  // only the always-show flag then brings up the form; the failing one shows it without the flag.
  for (const Case c : {Case{12000, false, true, false}, Case{12000, true, true, true}, Case{160000, false, false, true}}) {
    Ptr<ILayer> lines = Opened("Бюджет.Заявки.Строки");
    lines->GetData()->SetFilter("ID = 11104");
    lines->GetData()->SetFiltered(true);
    TStaticSet& d = *lines->GetData();
    ASSERT_TRUE(d.Locate("ID", Variant(11104)));
    d.Edit();
    d.FieldByName("Сумма")->SetAsFloat(c.sum);
    d.Post();
    dialogs->Reset();
    TfControlForm form;
    // While shown, the form's recompute runs the control again.
    int refreshed = 0;
    // Called while the form counts as shown, which is the only time its refresh can be tried. It
    // holds references to this round's form and counter, so it must not be called once the round
    // is over.
    dialogs->SetAnswerer([&](const TDialogRecord& request) {
      form.Refresh();
      ++refreshed;
      return SafeAnswer(request.buttons);
    });
    Ptr<ILayer> out;
    EXPECT_EQ(checker.ControlLayerData(lines, control, &form, c.alwaysShow, nullptr, 2, &out), c.ok) << c.sum;
    EXPECT_EQ(dialogs->Journal().size(), c.shown ? 1u : 0u) << c.sum << " " << c.alwaysShow;
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetAlias(), "Демо.Контроль.РасходыПоВидам");
    // The refresh callback is cleared once the check returns, so the form keeps no call into a
    // finished control.
    EXPECT_FALSE(form.OnRefresh);
    EXPECT_EQ(refreshed, c.shown ? 1 : 0);
    // The outcome is also written to the record: 1 for passed and 3 for failed, the same numbers
    // the picture controller reads.
    if (c.shown) EXPECT_EQ(d.FieldByName("ControlResult")->AsInteger(), c.ok ? 1 : 3);
  }
  // The last answerer refers to a form and a counter that went out of scope with the loop.
  dialogs->Reset();
}

// ---------------------------------------------------------------------------
// View and control actions

TEST_F(LayerViewControllersDb, AnUnknownLayoutIsNamedAndAnUnwantedOneNotLookedFor) {
  Ptr<IView> panel;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Панель", panel));
  const Variant view{Ptr<IInterface>(panel)};
  EXPECT_NE(ErrorOf([&] {
              Perform("Платформа.Представления.УстановитьРаскладку",
                      {{"Представление", view}, {"ИмяРаскладки", Variant("Нет.Такой")}});
            }).find("Описание раскладки с именем \"Нет.Такой\" не найдено"),
            std::string::npos);
  // The same unknown name with the change flag off raises nothing, so the flag is looked at before
  // the name. Left out, as above, the flag counts as on.
  EXPECT_EQ(ErrorOf([&] {
              Perform("Платформа.Представления.УстановитьРаскладку", {{"Представление", view},
                                                                      {"ИмяРаскладки", Variant("Нет.Такой")},
                                                                      {"ИзменитьРаскладку", Variant(false)}});
            }),
            "");
}

TEST_F(LayerViewControllersDb, TextEditorsWriteOnEnterOnlyAndShowTheField) {
  Ptr<ILayer> kinds = Opened(kKinds);
  TStaticSet& d = *kinds->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(10001)));
  const std::string name = d.FieldByName("Наименование")->AsString();
  // Plays one key press in the editor: the text it holds, the field it edits and the key code, 9
  // for Tab and 13 for Enter.
  const auto type = [&](const char* text, int key) {
    Perform("Платформа.Представления.РедакторТекста.ИзменитьЗначениеВПоле", {{"Слой", LayerValue(kinds)},
                                                                           {"Текст", Variant(text)},
                                                                           {"ИмяПоля", Variant("Наименование")},
                                                                           {"КодКлавиши", Variant(key)}});
  };
  type("Табуляция", 9);
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), name);
  // Has to run before the real edit below: once that is written, the layer has pending changes and
  // this check could no longer show anything.
  type(name.c_str(), 13);
  EXPECT_FALSE(kinds->GetUpdatesPending()) << "the same text writes nothing";
  type("Ввод", 13);
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Ввод");
  EXPECT_TRUE(kinds->GetUpdatesPending());

  auto memo = View<IViewControl>("Платформа.Представления.РедакторТекста");
  ASSERT_TRUE(memo);
  auto* control = dynamic_cast<TMemo*>(memo->Get_Control());
  ASSERT_TRUE(control);
  const auto show = [&](const Ptr<ILayer>& layer) {
    Perform("Платформа.Представления.РедакторТекста.ВывестиЗначениеПоля",
            {{"Слой", LayerValue(layer)},
             {"РедакторТекста", Variant(Ptr<IInterface>(memo))},
             {"ИмяПоля", Variant("Наименование")}});
  };
  show(kinds);
  // The memo shows the value of the current record as edited, although it has not been saved.
  EXPECT_EQ(control->Caption(), "Ввод");
  Ptr<ILayer> none;
  manager_->CreateLayer(Variant(kKinds), 0, none);
  none->OpenEmpty();
  // The memo still holds "Ввод" from the call before, so the empty caption shows that a layer
  // without records clears the editor rather than leaving it alone.
  show(none);
  EXPECT_EQ(control->Caption(), "");
}

TEST_F(LayerViewControllersDb, AGridRedrawsOverItsDatasetAndOtherViewsAreRefused) {
  auto grid = View<IViewControl>("Платформа.Представления.Грид");
  ASSERT_TRUE(grid);
  auto* control = dynamic_cast<TCoolGrid*>(grid->Get_Control());
  ASSERT_TRUE(control);
  Ptr<ILayer> kinds = Opened(kKinds);
  control->SetDataSet(kinds->GetData());
  Perform("Платформа.Представления.Грид.ОбновитьПредставление", {{"Таблица", Variant(Ptr<IInterface>(grid))}});
  // A redraw has to leave things as it found them: the dataset's controls enabled and the grid
  // still attached to the same dataset.
  EXPECT_FALSE(kinds->GetData()->ControlsDisabled());
  EXPECT_EQ(control->DataSet(), kinds->GetData());
  auto panel = View<IViewControl>("Платформа.Представления.Панель");
  EXPECT_NE(ErrorOf([&] {
              Perform("Платформа.Представления.Грид.ОбновитьПредставление",
                      {{"Таблица", Variant(Ptr<IInterface>(panel))}});
            }),
            "");
  // Locals are destroyed in reverse order, so the layer goes before the grid view; detaching first
  // keeps the grid from pointing at a dataset that is gone.
  control->SetDataSet(nullptr);
}

TEST_F(LayerViewControllersDb, ToolBarButtonsAreHiddenByTheirNames) {
  auto bar = View<IViewControl>("Платформа.Представления.ПанельИнструментов");
  ASSERT_TRUE(bar);
  auto* toolbar = dynamic_cast<TToolBar*>(bar->Get_Control());
  ASSERT_TRUE(toolbar);
  std::vector<TToolButton*> buttons;
  for (const char* name : {"Сохранить", "Отменить", "Сохранить"}) {
    auto* b = NewControl<TToolButton>(toolbar);
    // Buttons carry the transliterated form of the Russian name, while the controller below is
    // given the Russian names themselves.
    b->SetName(TransliterateText(name));
    buttons.push_back(b);
  }
  // Names other than the first match stay; so do the names not listed.
  buttons[2]->SetName(TransliterateText("Сохранить") + "2");
  // "Нет" matches no button and is passed over without an error. The third button, now with a "2"
  // at its end, stays visible, so the whole name has to match and not just its beginning.
  Perform("Платформа.Представления.ОтключитьВидимостьКнопок",
          {{"Представление", Variant(Ptr<IInterface>(bar))}, {"Имена", Variant("Сохранить, Нет")}});
  EXPECT_FALSE(buttons[0]->Visible());
  EXPECT_TRUE(buttons[1]->Visible());
  EXPECT_TRUE(buttons[2]->Visible());
  auto panel = View<IViewControl>("Платформа.Представления.Панель");
  EXPECT_NE(ErrorOf([&] {
              Perform("Платформа.Представления.ОтключитьВидимостьКнопок",
                      {{"Представление", Variant(Ptr<IInterface>(panel))}, {"Имена", Variant("Сохранить")}});
            }).find("Невозможно получить панель инструментов"),
            std::string::npos);
}

TEST_F(LayerViewControllersDb, CheckListsAreFilledAndToggled) {
  auto list = View<IViewControl>("Платформа.Представления.ОкноСпискаЧек");
  ASSERT_TRUE(list);
  auto* box = dynamic_cast<TCheckListBox*>(list->Get_Control());
  ASSERT_TRUE(box);
  box->AddCheckItem("Был");
  // The strings are split at the comma only, so "Первый пункт" stays one item despite its space.
  // New items go after the one already in the list.
  Perform("Платформа.Представления.ОкноСпискаЧек.СоздатьСписокЧек", {{"Строки", Variant("Первый пункт,Второй")},
                                                                      {"ОкноСпискаЧек", Variant(Ptr<IInterface>(list))},
                                                                      {"Ширина", Variant(210)},
                                                                      {"Высота", Variant(90)}});
  EXPECT_EQ(box->Items(), (std::vector<std::string>{"Был", "Первый пункт", "Второй"}));
  EXPECT_EQ(box->Width(), 210);
  EXPECT_EQ(box->Height(), 90);

  // The button edit's comma list: an item toggled twice is as it was.
  auto* edit = NewControl<TEdit>(nullptr);
  edit->SetCaption("Был");
  // The state passed is the same on each call, so adding or removing follows from whether the item
  // is already in the edit's text. From "Был", index 2 gives "Был,Второй" and then "Был" again;
  // index 0 gives an empty text and then "Был".
  const auto toggle = [&](int index) {
    Perform("Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке", {{"Объект", ObjectValue(edit)},
                                                                           {"Список", ObjectValue(box)},
                                                                           {"Индекс", Variant(index)},
                                                                           {"Состояние", Variant(1)}});
  };
  toggle(2);
  EXPECT_EQ(edit->Caption(), "Был,Второй");
  toggle(2);
  EXPECT_EQ(edit->Caption(), "Был");
  toggle(0);
  EXPECT_EQ(edit->Caption(), "");
  toggle(0);
  EXPECT_EQ(edit->Caption(), "Был");
  FreeControl(edit);
}

// ---------------------------------------------------------------------------
// Copying a record with its details

class TEventRecorder : public TBaseObject, public virtual IController {
 public:
  // Holds a clone of each bag in the order of the calls, so later changes to the caller's bag do
  // not alter what was recorded.
  std::vector<Ptr<IParamValues>> bags;
  void Perform(IParamValues* p) override { bags.push_back(p->CloneBag()); }
};

TEST_F(LayerViewControllersDb, TheDetailCommandsFireOnTheTopmostLayerAndPlainTextIsTheGridsToPaste) {
  // The lines of the first request, shown in a grid without a menu.
  Ptr<ILayer> requests = Opened("Бюджет.Заявки");
  requests->GetData()->First();
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  ASSERT_GT(lines->GetData()->RecordCount(), 0);
  auto copied = Make<TEventRecorder>(), pasted = Make<TEventRecorder>();
  // The recorders listen on the requests while the commands are installed for the lines, so a
  // recorded event proves that it was raised on the topmost layer.
  requests->ConnectController(kCopyDetailsEvent, copied);
  requests->ConnectController(kPasteDetailsEvent, pasted);
  auto* grid = NewControl<TCoolGrid>(nullptr);
  grid->SetDataSet(lines->GetData());
  int gridPastes = 0;
  // Counts the pastes the grid begins by itself, which is how plain text is told from a document
  // handed to the event.
  grid->OnNotification = [&](TCoolGrid*, int code) {
    if (code == gnPasteBegin) ++gridPastes;
  };
  const auto install = [&](const Ptr<ILayer>& layer) {
    Perform(kGridCopyDetailHandlerName, {{"Слой", LayerValue(layer)}, {"Грид", ObjectValue(grid)}});
  };
  install(lines);
  // Installed a second time on purpose: the menu must still have two items, not four.
  install(lines);
  ASSERT_TRUE(grid->PopupMenu());
  TMenuItem& items = grid->PopupMenu()->Items();
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Items(0)->Caption(), kCopyDetailsItemCaption);
  EXPECT_EQ(items.Items(1)->Caption(), kPasteDetailsItemCaption);

  // Copy: on the request, with the lines and the grid's adapter.
  items.Items(0)->Click();
  ASSERT_EQ(copied->bags.size(), 1u);
  // The event is raised on the requests but carries the lines, so the listener knows which detail
  // is meant. The grid travels as an adapter, which is turned back into the control for the
  // comparison.
  EXPECT_EQ(copied->bags[0]->Get_Value("Слой").AsItf<ILayer>().get(), lines.get());
  EXPECT_EQ(GridOfAdapter(copied->bags[0]->Get_Value("Грид").AsInterface().get()), grid);

  // Paste: the clipboard decides. The text is handed on, never read here.
  struct Case {
    std::string text;
    bool document;
  };
  const std::string marker = kExchangeDocumentsMarker;
  const std::string head = "<?xml version=\"1.0\"?>" + marker;
  // A text counts as a document only when it is longer than 128 bytes and the marker ends within
  // the first 127 characters. With 116 characters before it the marker just fits; with 117 it ends
  // at 128 and the text is plain.
  const Case cases[] = {
      {"plain text", false},
      {head, false},                                         // a block of 128 bytes or less
      {head + std::string(200, ' '), true},
      {std::string(116, 'x') + marker + std::string(50, ' '), true},   // ends at character 127
      {std::string(117, 'x') + marker + std::string(50, ' '), false},  // past character 127
      {std::string(300, 'x'), false},
      {"", false},
  };
  for (const Case& c : cases) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text.c_str()));
    // Both counters run on through the loop, so each case compares with the value from before its
    // own click.
    const std::size_t before = pasted->bags.size();
    const int pastesBefore = gridPastes;
    items.Items(1)->Click();
    EXPECT_EQ(pasted->bags.size() - before, c.document ? 1u : 0u) << c.text;
    // There are three outcomes: a document goes to the event alone, other text to the grid's own
    // paste alone, and an empty clipboard to neither.
    EXPECT_EQ(gridPastes - pastesBefore, !c.document && !c.text.empty() ? 1 : 0) << c.text;
  }
  // Calling back() on an empty vector is undefined, so the check must stop the test here.
  ASSERT_FALSE(pasted->bags.empty());
  EXPECT_EQ(pasted->bags.back()->Get_Value("Слой").AsItf<ILayer>().get(), lines.get());
  // The plain pastes went to the grid over these lines, so edits they may have left are dropped
  // before the layer is used no further.
  lines->Rollback(false);

  // An empty layer copies nothing; a menu given is the one filled.
  Ptr<ILayer> none;
  manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, none);
  none->OpenEmpty();
  auto noneCopied = Make<TEventRecorder>();
  none->ConnectController(kCopyDetailsEvent, noneCopied);
  auto* other = NewControl<TCoolGrid>(nullptr);
  // Filled in place of a menu made for the grid: its own item stays first and the two commands
  // follow, which makes three items, while the grid itself gets no menu.
  TPopupMenu given;
  given.Items().Add("Своё");
  Perform(kGridCopyDetailHandlerName,
          {{"Слой", LayerValue(none)}, {"Грид", ObjectValue(other)}, {"Меню", ObjectValue(&given)}});
  EXPECT_FALSE(other->PopupMenu());
  ASSERT_EQ(given.Items().Count(), 3);
  // Item 0 is the menu's own entry, so the copy command is item 1. The layer has no records, and
  // the click must raise no event.
  given.Items().Items(1)->Click();
  EXPECT_TRUE(noneCopied->bags.empty());
  // The items are cleared while the grid they were installed for still exists, so no command
  // outlives it.
  given.Items().Clear();
  FreeControl(other);
  // Freed by hand, as it has no parent, and while the layer whose dataset it shows is still alive.
  FreeControl(grid);
  requests->DisconnectController(kCopyDetailsEvent, copied);
  requests->DisconnectController(kPasteDetailsEvent, pasted);
}

}  // namespace
}  // namespace vt
