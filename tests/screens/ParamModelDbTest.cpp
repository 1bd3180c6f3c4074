// The parameter model of screens over the demo database: the controllers
// that add typed parameters to a screen's "МодельПараметров", tie the model
// to the panel "ПанельПараметров" and answer the choose buttons of folder
// and file parameters; the demo screen and wizard that use them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/MasterDlg.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Evaluated before main, so the screens built here need no display. With 0 as the last argument a
// platform from the environment wins.
const bool kOffscreenParamModelDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Has to stay above kAdd and kTie: they are built from it at start-up, in the order of definition
// within the file.
const std::string kPO = "Платформа.ПараметрыОграничений.";
const std::string kAdd = kPO + "Параметр.ДобавитьПараметрВМодель";
const std::string kTie = kPO + "ИнициализацияИСвязьМоделиИПредставленияПараметров";
// The flag prototype's pick list in this suite's data: it tells the flag
// prototype from the empty one.
const char* const kFlagMark = "Да,Нет";

// Records the name of every parameter whose event it gets.
class TLog : public TBaseObject, public virtual IController {
 public:
  // Keeps a reference, so the vector has to outlive every event that can still reach this
  // controller.
  explicit TLog(std::vector<std::string>& log) : log_(log) {}
  void Perform(IParamValues* p) override {
    auto param = p->Get_Value("Параметр").AsItf<IParamDescription>();
    // An event without a parameter is logged as "-", so it still shows up in the comparison
    // instead of being lost.
    log_.push_back(param ? param->Get_Name() : "-");
  }

 private:
  std::vector<std::string>& log_;
};

// Connected to an initialisation event to make the tie fail halfway, after the panel has been
// moved.
class TFail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { throw Exception("сбой инициализации"); }
};

// A dialog service that runs the file and folder choices itself and keeps
// what it was asked.
class TChooser : public TBaseObject, public virtual IDialogs, public virtual IModalRunner {
 public:
  // Message boxes and modal forms are answered with Cancel, so a dialog that a test did not expect
  // cannot block the run.
  int MessageDlg(const std::string&, TMsgDlgType, unsigned, const std::string&) override { return mrCancel; }
  void ShowMessage(const std::string&) override {}
  int RunModal(TCustomForm&) override { return mrCancel; }
  // The filter is recorded before the answer is looked at, so a cancelled choice is recorded too.
  // On cancel the caller's file name is left as it was.
  bool ChooseFile(bool save, const std::string& title, const std::string& filter, std::string& fileName) override {
    filters.push_back(filter);
    if (answer.empty()) return false;
    fileName = answer;
    return true;
  }
  // Folder choices have no filter and are just counted.
  bool ChooseFolder(const std::string&, std::string& folder) override {
    ++folders;
    if (answer.empty()) return false;
    folder = answer;
    return true;
  }
  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
  std::vector<std::string> filters;
  int folders = 0;
  // Empty means that the user cancels. Any other text is returned as the chosen file or folder.
  std::string answer;
};

// The demo database is prepared once, each test gets its own manager, and the dialog script is
// emptied around each test. The helpers below wrap the add controller and read its result back
// from the model.
class ParamModelDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    // Changes a row that the demo script has just loaded, so it must run after it. Without the
    // mark a flag parameter built from the wrong prototype would look the same in the pick list.
    Db()->ExecuteScript(std::string("UPDATE LayerData SET StrField04 = '") + kFlagMark + "' WHERE ID = 8610530;");
  }
  void SetUp() override {
    // The application object has to exist before any screen creates controls.
    EnsureApplication();
    // Saved before the manager is put to use, since these hooks are shared and have to be given
    // back unchanged.
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    // Queued answers and queued texts are two separate stores, so both are emptied. A text left
    // behind would otherwise answer the next test's dialog.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    // Screens and models are finalised while their manager is still there. The manager is dropped
    // next and the hooks are restored at the end.
    for (auto& m : made_) m->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // A screen holding a new, empty described collection as its model.
  Ptr<IParamValues> ModelScreen() {
    Ptr<IConstraintParams> model;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IConstraintParams>("Демо.ПараметрыВыгрузки", model));
    made_.push_back(Query<IObject>(model));
    // A plain bag is enough as a screen here, because the add controller finds the model by the
    // name "МодельПараметров" and needs no view.
    return NewParams({{"МодельПараметров", Variant(model)}});
  }
  Ptr<IUserInterface> Screen(const std::string& name) {
    Ptr<IUserInterface> ui;
    // A failure is reported but does not stop the test, so a null result can be returned. Callers
    // assert it.
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>(name, ui)) << name;
    if (ui) made_.push_back(Query<IObject>(ui));
    return ui;
  }
  static Ptr<IConstraintParams> ModelOf(const Variant& screen) {
    // Works for a bag, a real screen and a wizard step alike, because the model is found by path.
    // Null when the value is there but is not a parameter model.
    return FindValueInObjects(screen, "МодельПараметров").AsItf<IConstraintParams>();
  }
  static Ptr<IParamDescription> Add(const Ptr<IParamValues>& screen,
                                    std::initializer_list<std::pair<std::string, Variant>> entries) {
    // The entries must include "Идентификатор", since the new parameter is read back under it. The
    // lookup covers top parameters only, so an entry "Владелец" would give null here.
    Ptr<IParamValues> bag = NewParams(entries);
    bag->Set_Value("Представление", Variant(screen));
    CreateController(kAdd)->Perform(bag.get());
    return ModelOf(Variant(screen))->Get_PropertyValue(bag->AsString("Идентификатор")).AsItf<IParamDescription>();
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    // An empty text means that nothing was thrown. Searching it for a word then finds nothing, so
    // a missing exception fails the check as a wrong message does.
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  static std::vector<std::string> Names(const Ptr<IConstraintParams>& model) {
    // Reads the names from the model's own cache, in the order in which that cache gives them.
    return FindValueInObjects(Variant(model), "Кэш").AsItf<IObjectCache>()->GetValues()->GetNames();
  }
  // The choice a parameter's choose button gives.
  static Variant Choose(const Ptr<IParamDescription>& p) {
    // Fires the event that the choose button raises. The handler writes its choice into the same
    // bag as "Значение", and that is what the method returns.
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
    Query<IConnectionPoints>(p)->FireEvent(kParamChooseEvent, bag.get());
    return bag->Get_Value("Значение");
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<IObject>> made_;
};

// The kinds: the prototype, the value type and the settings each gives.
TEST_F(ParamModelDb, KindsGiveTypeAndSettings) {
  // "Расширение" depends on the kind: a file keeps it as "МаскаФайлов" in its context, a list
  // takes it as the pick list, a string ignores it. A date ignores the mask given, "00.00.0000",
  // and has "99/99/9999". Without a kind the parameter comes out like a string.
  struct Row {
    const char* kind;  // nullptr: no "Тип"
    const char* mask;
    const char* extension;
    int type;
    bool list, handbook;
    const char* wantMask;
    const char* pickList;
    bool chooses;
  } rows[] = {
      {"Целое", nullptr, nullptr, 1, false, false, "", "", false},
      {"Вещественное", "0.00", nullptr, 2, false, false, "0.00", "", false},
      {"Дата", "00.00.0000", nullptr, 4, true, false, "99/99/9999", "", false},
      {"Флаг", nullptr, nullptr, 5, false, false, "", kFlagMark, false},
      {"Папка", nullptr, nullptr, 0, false, true, "", "", true},
      {"Файл", nullptr, "*.xml", 0, false, true, "", "", true},
      {"Список", nullptr, "первый,второй", 0, true, false, "", "первый,второй", false},
      {"Список", nullptr, nullptr, 0, true, false, "", "", false},
      {"Строка", "AAA", "*.txt", 0, false, false, "AAA", "", false},
      {nullptr, nullptr, nullptr, 0, false, false, "", "", false},
  };
  int n = 0;
  for (const Row& r : rows) {
    // A new model for each row, so no setting can carry over from the row before.
    Ptr<IParamValues> screen = ModelScreen();
    const std::string id = "П" + std::to_string(++n);
    Ptr<IParamValues> bag = NewParams({{"Имя", Variant("Параметр " + id)}, {"Идентификатор", Variant(id)}});
    // A null column leaves the entry out of the bag altogether, which tests the default and not an
    // empty value.
    if (r.kind) bag->Set_Value("Тип", Variant(r.kind));
    if (r.mask) bag->Set_Value("Маска", Variant(r.mask));
    if (r.extension) bag->Set_Value("Расширение", Variant(r.extension));
    bag->Set_Value("Представление", Variant(screen));
    CreateController(kAdd)->Perform(bag.get());
    const std::string what = r.kind ? r.kind : "(без типа)";
    Ptr<IParamDescription> p = ModelOf(Variant(screen))->Get_PropertyValue(id).AsItf<IParamDescription>();
    ASSERT_TRUE(p) << what;
    EXPECT_EQ(p->Get_Name(), id) << what;
    EXPECT_EQ(p->Get_DisplayName(), "Параметр " + id) << what;
    EXPECT_EQ(p->Get_ValueType(), r.type) << what;
    EXPECT_EQ(p->Get_IsPickList(), r.list) << what;
    EXPECT_EQ(p->Get_IsHandBook(), r.handbook) << what;
    EXPECT_EQ(p->Get_Mask(), r.wantMask) << what;
    EXPECT_EQ(p->Get_PickList(), r.pickList) << what;
    EXPECT_FALSE(p->Get_ReadOnly()) << what;
    // A kind without a choose button may have no delegate at all, so the pointer is tested before
    // its listeners are counted.
    auto choose = Query<IConnectionPoints>(p)->GetDelegate(kParamChooseEvent);
    EXPECT_EQ(choose && choose->ListenerCount() > 0, r.chooses) << what;
    const bool file = r.kind && std::string(r.kind) == "Файл";
    // Checks the absence as well: a string given "*.txt" must not get a file mask.
    EXPECT_EQ(p->Get_Context()->Has("МаскаФайлов"), file) << what;
    if (file) EXPECT_EQ(p->Get_Context()->Value("МаскаФайлов").AsString(), "*.xml");
  }
}

// Read-only, value and owner; a missing model or owner fails.
TEST_F(ParamModelDb, ValueOwnerAndFailures) {
  Ptr<IParamValues> screen = ModelScreen();
  // Becomes the owner of the next parameter. It has no "Тип", and its value is stored as given.
  Ptr<IParamDescription> top = Add(screen, {{"Имя", Variant("Слой")}, {"Идентификатор", Variant("Слой")},
                                            {"ТолькоЧтение", Variant(true)}, {"Значение", Variant("Бюджет.Заявки")}});
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->Get_ReadOnly());
  EXPECT_EQ(top->Get_Value().AsString(), "Бюджет.Заявки");
  std::vector<std::string> added;
  // The listener sits on the owner, and the parameter it logs is the new child, so the log holds
  // "Поле" and not "Слой".
  Query<IConnectionPoints>(top)->ConnectController(kParamChildAddedEvent, Make<TLog>(added));
  Ptr<IParamValues> bag = NewParams({{"Представление", Variant(screen)}, {"Имя", Variant("Поле")},
                                     {"Идентификатор", Variant("Поле")}, {"Тип", Variant("Целое")},
                                     {"Владелец", Variant("Слой")}});
  CreateController(kAdd)->Perform(bag.get());
  EXPECT_TRUE(ModelOf(Variant(screen))->Get_PropertyValue("Поле").IsClear()) << "a child is not a top parameter";
  // A child is kept in its owner's own collection under its identifier, and it points back to the
  // same owner object.
  Ptr<IParamDescription> child = top->Get_ChildParams()->Get("Поле").AsItf<IParamDescription>();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Get_ValueType(), 1);
  EXPECT_EQ(added, (std::vector<std::string>{"Поле"}));
  EXPECT_EQ(child->GetOwnerParam().get(), top.get());

  // The same bag again with one entry changed, so the unknown owner is the one cause of the error.
  // Its wording is left open.
  bag->Set_Value("Владелец", Variant("НетТакого"));
  EXPECT_FALSE(ErrorOf([&] { CreateController(kAdd)->Perform(bag.get()); }).empty());
  // An empty bag as the screen has no model, and the message names the interface that was looked
  // for.
  auto noModel = NewParams({{"Представление", Variant(NewParams())}, {"Имя", Variant("А")}, {"Идентификатор", Variant("А")}});
  EXPECT_NE(ErrorOf([&] { CreateController(kAdd)->Perform(noModel.get()); }).find("IConstraintParams"), std::string::npos);
  // "Имя" is required even when an identifier is given, and the message names the missing entry.
  auto noName = NewParams({{"Представление", Variant(screen)}, {"Идентификатор", Variant("А")}});
  EXPECT_NE(ErrorOf([&] { CreateController(kAdd)->Perform(noName.get()); }).find("Имя"), std::string::npos);
}

// The choose buttons: the folder or file chosen comes back as "Значение",
// a cancel gives an empty text; the file dialog's filter is the
// parameter's "Расширение" (empty without one).
TEST_F(ParamModelDb, ChooseButtonsAnswerTheChoice) {
  Ptr<IParamValues> screen = ModelScreen();
  Ptr<IParamDescription> folder = Add(screen, {{"Имя", Variant("Папка")}, {"Идентификатор", Variant("Папка")}, {"Тип", Variant("Папка")}});
  Ptr<IParamDescription> file = Add(screen, {{"Имя", Variant("Файл")}, {"Идентификатор", Variant("Файл")}, {"Тип", Variant("Файл")}});
  Ptr<IParamDescription> xml = Add(screen, {{"Имя", Variant("Схема")}, {"Идентификатор", Variant("Схема")},
                                            {"Тип", Variant("Файл")}, {"Расширение", Variant("XML (*.xml)")}});
  // The scripted dialog service: OK takes the next text, else cancelled.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/данные/выгрузка");
  EXPECT_EQ(Choose(folder).AsString(), "/данные/выгрузка");
  ScriptedDialogs()->PushAnswer(mrCancel);
  const Variant cancelled = Choose(folder);
  // A cancel must give an empty string and not a null value, so the type is checked before the
  // text.
  EXPECT_TRUE(cancelled.IsString());
  EXPECT_EQ(cancelled.AsString(), "");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/данные/схема.xml");
  EXPECT_EQ(Choose(file).AsString(), "/данные/схема.xml");
  EXPECT_EQ(Choose(file).AsString(), "") << "no answer: cancelled";

  // Kept so that the scripted service can be put back. The tests after this one rely on it.
  Ptr<IDialogs> old = Dialogs();
  auto chooser = Make<TChooser>();
  SetDialogs(Ptr<IDialogs>(chooser));
  // Restores the service in its destructor, so this also happens when an exception leaves the test
  // early.
  struct TBack {
    Ptr<IDialogs> d;
    ~TBack() { SetDialogs(d); }
  } back{old};
  chooser->answer = "/tmp/a.xml";
  EXPECT_EQ(Choose(file).AsString(), "/tmp/a.xml");
  // Gives the same path as the parameter before it. The difference lies in the filter, which is
  // checked below.
  EXPECT_EQ(Choose(xml).AsString(), "/tmp/a.xml");
  chooser->answer.clear();
  EXPECT_EQ(Choose(xml).AsString(), "");
  // Three file choices were made: "Файл" without an extension gives an empty filter, "Схема" gives
  // its own, and the cancelled third choice gives it again.
  EXPECT_EQ(chooser->filters, (std::vector<std::string>{"", "XML (*.xml)", "XML (*.xml)"}));
  chooser->answer = "/tmp";
  EXPECT_EQ(Choose(folder).AsString(), "/tmp");
  EXPECT_EQ(chooser->folders, 1);
  // The file controller needs the parameter.
  auto empty = NewParams();
  // With an empty bag the controller cannot know whose filter to use, and its error names the
  // entry "Параметр".
  EXPECT_NE(ErrorOf([&] { CreateController(kPO + "Параметр.ВызватьДиалогВыбораФайла")->Perform(empty.get()); })
                .find("Параметр"),
            std::string::npos);
}

// The demo screen: its init pipeline adds the five parameters and ties the
// model to the panel; the panel keeps its parent.
TEST_F(ParamModelDb, DemoScreenBuildsItsModel) {
  Ptr<IUserInterface> ui = Screen("Демо.ЭкранВыгрузки");
  ASSERT_TRUE(ui);
  Ptr<IConstraintParams> model = ModelOf(Variant(ui));
  ASSERT_TRUE(model);
  // The order counts as well as the names, since the vectors are compared element by element.
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Строк", "Дата", "ТолькоУтвержденные", "Папка", "Схема"}));
  struct Row {
    const char* name;
    int type;
    const char* caption;
  } rows[] = {{"Строк", 1, "Количество строк"},
              {"Дата", 4, "Дата выгрузки"},
              {"ТолькоУтвержденные", 5, "Только утверждённые"},
              {"Папка", 0, "Папка выгрузки"},
              {"Схема", 0, "Файл схемы"}};
  for (const Row& r : rows) {
    auto p = model->Get_PropertyValue(r.name).AsItf<IParamDescription>();
    ASSERT_TRUE(p) << r.name;
    EXPECT_EQ(p->Get_ValueType(), r.type) << r.name;
    EXPECT_EQ(p->Get_DisplayName(), r.caption) << r.name;
  }
  // Follows the path from the parameter through its context to the mask. The text holds a caption
  // and a pattern separated by a bar, and it arrives unchanged.
  EXPECT_EQ(FindValueInObjects(Variant(model), "Схема.Контекст.МаскаФайлов").AsString(), "Схемы выгрузки (*.xml)|*.xml");
  Ptr<IObjectsBind> bind = FindValueInObjects(Variant(ui), "СвязьПараметров").AsItf<IObjectsBind>();
  ASSERT_TRUE(bind);
  // The bind exists and is also switched on. The two checks below show that its ends are this
  // model and this panel.
  EXPECT_TRUE(bind->Connected());
  const Variant panel = FindValueInObjects(Variant(ui), "Представление.Элемент[ПанельПараметров]");
  // Both sides are asked for IObject before comparing, because two interface pointers to one
  // object may differ in address.
  EXPECT_EQ(Query<IObject>(bind->Get_Obj("Модель")).get(), Query<IObject>(model).get());
  EXPECT_EQ(Query<IObject>(bind->Get_Obj("Представление")).get(), Query<IObject>(panel.AsInterface()).get());
  auto vc = panel.AsItf<IViewControl>();
  ASSERT_TRUE(vc);
  auto view = Query<IViewControl>(ui->Get_View());
  ASSERT_TRUE(view);
  // The tie moves the panel to another parent while it works, so the parent is checked against the
  // screen's own view.
  EXPECT_EQ(vc->Get_Control()->Parent(), view->Get_Control()) << "the panel is back in its screen";
}

// Tying again: the parameters are initialised; a failing initialisation
// passes on and the panel gets its parent back; a screen without its bind
// fails before the panel is moved.
TEST_F(ParamModelDb, TieRestoresThePanelAfterAFailure) {
  Ptr<IUserInterface> ui = Screen("Демо.ЭкранВыгрузки");
  ASSERT_TRUE(ui);
  Ptr<IConstraintParams> model = ModelOf(Variant(ui));
  TControl* panel = FindValueInObjects(Variant(ui), "Представление.Элемент[ПанельПараметров]")
                        .AsItf<IViewControl>()
                        ->Get_Control();
  // Remembered before any further tie, to compare with after the successful run, the failing run
  // and the runs that stop early.
  TWinControl* parent = panel->Parent();
  ASSERT_TRUE(parent);
  // Connected after the screen was built, so the initialisation done while building it is not in
  // the log.
  std::vector<std::string> inits;
  Query<IConnectionPoints>(model->Get_PropertyValue("Дата").AsItf<IParamDescription>())
      ->ConnectController("ДоИнициализации", Make<TLog>(inits));
  auto bag = NewParams({{"Представление", Variant(ui)}});
  CreateController(kTie)->Perform(bag.get());
  // One entry: a single tie initialises the parameter once.
  EXPECT_EQ(inits, (std::vector<std::string>{"Дата"}));
  EXPECT_EQ(panel->Parent(), parent);

  TWinControl* during = nullptr;
  // Notes the panel's parent at the moment of the event. It writes through the pointer into the
  // test's own variable, because the parent is back to normal once the controller has returned.
  struct TSeeParent : TBaseObject, virtual IController {
    TControl* c;
    TWinControl** seen;
    TSeeParent(TControl* control, TWinControl** s) : c(control), seen(s) {}
    void Perform(IParamValues*) override { *seen = c->Parent(); }
  };
  // Connected before TFail, so the parent has been noted by the time the exception is thrown.
  Query<IConnectionPoints>(model)->ConnectController("ДоИнициализации", Make<TSeeParent>(panel, &during));
  Query<IConnectionPoints>(model)->ConnectController("ДоИнициализации", Make<TFail>());
  // The error reaches the caller with its text. It must not be swallowed by the step that gives
  // the panel back.
  EXPECT_NE(ErrorOf([&] { CreateController(kTie)->Perform(bag.get()); }).find("сбой инициализации"), std::string::npos);
  EXPECT_NE(during, parent) << "the panel sits elsewhere while the model is initialised";
  EXPECT_TRUE(during);
  EXPECT_EQ(panel->Parent(), parent);

  // Without the bind, or without a model.
  auto noBind = NewParams({{"МодельПараметров", Variant(model)}, {"Представление", Variant(ui->Get_View())}});
  auto b1 = NewParams({{"Представление", Variant(noBind)}});
  EXPECT_NE(ErrorOf([&] { CreateController(kTie)->Perform(b1.get()); }).find("СвязьПараметров"), std::string::npos);
  // This screen lacks the model and the bind, and the error names the model: the model is looked
  // for first.
  auto b2 = NewParams({{"Представление", Variant(NewParams())}});
  EXPECT_NE(ErrorOf([&] { CreateController(kTie)->Perform(b2.get()); }).find("МодельПараметров"), std::string::npos);
  // Neither of the two early failures has moved the panel.
  EXPECT_EQ(panel->Parent(), parent);
}

// The wizard unit's fifteen names are registered; the demo wizard's step
// is the screen with its model.
TEST_F(ParamModelDb, WizardUnitNamesAndTheExportWizard) {
  // Both names are declared in one statement, and v is built from m, so m has to stay first.
  const std::string m = "Платформа.Мастера.", v = m + "МастерПредставленияСлоя.";
  // The controllers are created but not performed, so this checks that the names are known and not
  // what they do.
  for (const std::string& name :
       {m + "СоздатьМастерПоИмени", m + "ПоказатьМастер", m + "ВыполнитьКоманду", m + "НастроитьСистемныеКнопки",
        m + "ДобавитьШагМастера", v + "РазделениеОписанияПолей", v + "ПостроитьПредставлениеПоПолям",
        v + "СоздатьМастерСлоя", v + "СохранитьЗначенияПолей", v + "ВосстановитьЗначенияПолей",
        v + "ПоказатьМастерРедактированияСлоя", kAdd, kTie, kPO + "Параметр.ВызватьДиалогВыбораПапок",
        kPO + "Параметр.ВызватьДиалогВыбораФайла"})
    EXPECT_NO_THROW(CreateController(name)) << name;
  Ptr<IMasterDlg> dlg;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IMasterDlg>("Демо.МастерВыгрузки", dlg));
  // Registered at once, so the wizard is finalised in TearDown before the manager goes, even if an
  // assertion below ends the test.
  made_.push_back(Query<IObject>(dlg));
  EXPECT_EQ(dlg->GetCaption(), "Выгрузка: мастер");
  EXPECT_EQ(dlg->GetCountSteps(), 1);
  // Steps are numbered from 1: with one step in the wizard, 1 is both the first and the last.
  Ptr<IMasterDlgStep> step = dlg->GetStep(1);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->GetName(), "Параметры");
  // The step's interface is a screen, so the model is found in it by the same path as in a screen
  // opened on its own.
  Ptr<IConstraintParams> model = ModelOf(Variant(step->GetStepItf()));
  ASSERT_TRUE(model);
  // Five, as in the demo screen, so the parameters were also added when the screen was created as
  // a wizard step.
  EXPECT_EQ(Names(model).size(), 5u);
}

}  // namespace
}  // namespace vt
