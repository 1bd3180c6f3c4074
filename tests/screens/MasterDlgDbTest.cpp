// Wizards over the demo database: the described wizard made by name through
// the object factory, its window, its navigation and events, the system
// buttons placed by their controller, and the wizard controllers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/MasterDlg.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Layout.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Runs wizards over the demo database, from creation by name through modal shows and button clicks
// to the controllers that add steps and build wizards over a layer. The fixture sets up a project
// and layers manager for each test, and finalizes the wizards before dropping that manager. Modal
// windows do not wait for a user: a scripted answerer runs while the window is open, inspects or
// drives the wizard and returns the modal result. Controllers take their arguments from a
// named-value bag and put results back into it. The offscreen platform is set before any test
// starts, unless the environment already names one.
const bool kOffscreenMasterDlgDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Common prefix of the wizard controllers' names; tests append the last part.
const std::string kMaster = "Платформа.Мастера.";

// Records the event names and bags it gets.
class TEventLog : public TBaseObject, public virtual IController {
 public:
  // The log is held by reference and may be shared by several handlers, which is how the order of
  // different events is seen. It has to outlive the events.
  explicit TEventLog(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void Perform(IParamValues* p) override {
    log_.push_back(name_);
    // A copy keeps the values as they were when the event fired, whatever is done to the bag
    // afterwards.
    bags.push_back(p->CloneBag());
  }
  std::vector<Ptr<IParamValues>> bags;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class MasterDlgDb : public dbtest::DbSuite {
 protected:
  // Runs once for each suite built on this fixture, so changes a test commits to the database stay
  // visible to the tests after it unless it undoes them.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    // Saved before the new manager is made, so TearDown puts back the hooks that were in force
    // before this test.
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    ScriptedDialogs()->Reset();
  }
  // The order matters: wizards are finalized while the layers manager still exists, then the
  // manager is dropped, and the saved hooks come back last.
  void TearDown() override {
    ScriptedDialogs()->Reset();
    for (auto& m : made_) m->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // A failed creation is recorded and null is returned, so callers assert the result before using
  // it. Wizards made here are registered for TearDown.
  Ptr<IMasterDlg> Create(const std::string& name, IParamValues* params = nullptr) {
    Ptr<IMasterDlg> m;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IMasterDlg>(name, m, params)) << name;
    if (m) made_.push_back(m);
    return m;
  }
  static void Perform(const std::string& name, IParamValues* bag) { CreateController(name)->Perform(bag); }
  // Gives an empty string when nothing is thrown; a search for the expected text then fails, so a
  // missing error is noticed as well as a wrong one.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // Null when the step has no button of that name.
  static Ptr<ILayoutControl> Button(const Ptr<IMasterDlgStep>& step, const char* name) {
    const Variant v = step->GetButtons()->Get(name);
    return v.IsInterface() ? v.AsItf<ILayoutControl>() : nullptr;
  }
  // Null when the wizard has no window screen, or when the screen's control is not a form.
  static TCustomForm* FormOf(const Ptr<IMasterDlg>& m) {
    auto vc = m->GetMasterDlgItf() ? Query<IViewControl>(m->GetMasterDlgItf()->Get_View()) : nullptr;
    return vc ? dynamic_cast<TCustomForm*>(vc->Get_Control()) : nullptr;
  }
  // The screen in the frame's area, as the parent of the step's control.
  static bool StepShown(const Ptr<IMasterDlgStep>& step) {
    auto lc = Query<ILayoutControl>(step->GetStepItf()->Get_View());
    // Each link is checked first, so a step whose screen has no layout control counts as not
    // shown.
    return lc && lc->Get_Control() && lc->Get_Control()->Parent();
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  // Wizards to finalize in TearDown. Those not made through Create have to be added by the test
  // itself.
  std::vector<Ptr<IMasterDlg>> made_;
};

// The described wizard: settings, steps by name and number, the system
// buttons placed by the described handler.
TEST_F(MasterDlgDb, DescribedWizardIsMadeByName) {
  // Written in lower case on purpose: the described name is Демо.МастерАнкеты, and the lookup must
  // ignore case for Cyrillic too.
  Ptr<IMasterDlg> m = Create("демо.мастеранкеты", NewParams({{"Добавка", Variant(7)}}).get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetCaption(), "Анкета участника: мастер");
  EXPECT_EQ(m->GetWidth(), 560);
  EXPECT_EQ(m->GetHeight(), 380);
  EXPECT_FALSE(m->GetSizeble());
  EXPECT_EQ(m->GetCountSteps(), 2);
  EXPECT_EQ(m->GetSteps()->Keys(), (std::vector<std::string>{"Начало", "Анкета"}));
  EXPECT_EQ(m->GetStep(2)->GetName(), "Анкета");
  // Steps are numbered from 1, so with two of them number 3 gives null and not an error.
  EXPECT_FALSE(m->GetStep(3));
  EXPECT_EQ(m->Get_PropValue("Добавка").AsInt(), 7) << "the creation bag goes into the named values";
  // The wizard can be reached through its own named values, while a name that was never set reads
  // as Null, as the next check shows.
  EXPECT_EQ(m->Get_PropValue("Мастер").AsItf<IMasterDlg>().get(), m.get());
  EXPECT_TRUE(m->Get_PropValue("Никогда").IsNull());
  EXPECT_EQ(FindValueInObjects(Variant(m->GetStep(2)), "Номер").AsInt(), 2);
  // System buttons: left to right, top 12, 70 x 25; back off on step 1,
  // next off and Ok on only on the last step.
  struct Row {
    const char* name;
    // The buttons stand edge to edge: 5, then 5 + 70 = 75, 145 and 215.
    int left;
    bool onFirst, onLast;
  } rows[] = {{kBtnBack, 5, false, true}, {kBtnNext, 75, true, false}, {kBtnCancel, 145, true, true}, {kBtnOk, 215, false, true}};
  for (const Row& r : rows) {
    // Each step has its own set of buttons, so place and state are checked on both.
    for (int n : {1, 2}) {
      Ptr<ILayoutControl> b = Button(m->GetStep(n), r.name);
      ASSERT_TRUE(b) << r.name;
      EXPECT_EQ(b->Get_Left(), r.left) << r.name;
      EXPECT_EQ(b->Get_Top(), 12) << r.name;
      EXPECT_EQ(b->Get_Width(), 70) << r.name;
      EXPECT_EQ(b->Get_Height(), 25) << r.name;
      EXPECT_EQ(b->Get_Control()->Enabled(), n == 1 ? r.onFirst : r.onLast) << r.name << " on step " << n;
    }
  }
  // Paths through a step reach its buttons by name.
  EXPECT_EQ(FindValueInObjects(Variant(m->GetStep(1)), "КнопкаНазад.Подпись").AsString(), "<Назад");
  EXPECT_EQ(FindValueInObjects(Variant(m->GetStep(1)), "КнопкаВперед.Подпись").AsString(), "Вперед>");
}

TEST_F(MasterDlgDb, UnknownOrEmptyNamesAreRefused) {
  auto factory = ObjectFactory().GetFactory("System.MasterDlg");
  ASSERT_TRUE(factory);
  // Through the factory, an empty name and an unknown one end in the same error; the controller
  // tried below reports the wizard's name instead.
  for (const char* name : {"", "Демо.НетТакогоМастера"}) {
    const std::string e = ErrorOf([&] { factory->CreateObject(name, nullptr); });
    EXPECT_NE(e.find("Описание мастера отсутвует"), std::string::npos) << "'" << name << "': " << e;
  }
  auto bag = NewParams({{"ИмяМастера", Variant("Демо.НетТакогоМастера")}});
  const std::string e = ErrorOf([&] { Perform(kMaster + "СоздатьМастерПоИмени", bag.get()); });
  EXPECT_NE(e.find("Мастер с именем \"Демо.НетТакогоМастера\" не зарегистрирован"), std::string::npos) << e;
  // The failed controller still leaves "Мастер" in the bag, but cleared, so a caller cannot pick
  // up a wizard from it.
  ASSERT_TRUE(bag->CheckValue("Мастер"));
  EXPECT_TRUE(bag->Get_Value("Мастер").IsClear());
  const auto names = factory->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Демо.МастерАнкеты"), names.end());
}

// The modal show: window placement from the wizard, step 1 in the frame,
// the events in order, the closing events with the show bag, and a new show
// starting clean after the window was closed by its own button.
TEST_F(MasterDlgDb, ModalShowPlacesTheWindowAndShowsStepOne) {
  auto bag = NewParams({{"ИмяМастера", Variant("Демо.МастерАнкеты")}});
  Perform(kMaster + "СоздатьМастерПоИмени", bag.get());
  Ptr<IMasterDlg> m = bag->Get_Value("Мастер").AsItf<IMasterDlg>();
  ASSERT_TRUE(m);
  // Made by the controller and not by Create, so it has to be registered for TearDown here.
  made_.push_back(m);
  std::vector<std::string> log;
  std::vector<Ptr<TEventLog>> handlers;
  // The handlers are indexed below by their place in this list: 2 is after the next step, 3 is
  // after cancel. The list is not in firing order; the log shows that order.
  for (const char* e : {kMasterBeforeShow, kMasterBeforeNextStep, kMasterAfterNextStep, kMasterAfterCancel,
                        kMasterAfterFinish, kMasterAfterClose, kMasterBeforeClose}) {
    handlers.push_back(Make<TEventLog>(e, log));
    Query<IEventedObject>(m)->ConnectController(e, handlers.back());
  }
  int top = 0, left = 0, width = 0, height = 0;
  std::string caption, help;
  bool step1 = false, step2 = false;
  // Values are copied into locals while the window is open, because the step has left the frame by
  // the time the show returns.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    TCustomForm* form = FormOf(m);
    top = form->Top();
    left = form->Left();
    width = form->Width();
    height = form->Height();
    caption = form->Caption();
    // Reads the help text through the frame on the wizard's window, so it proves the text of step
    // 1 got onto the screen and not only into the step.
    help = FindValueInObjects(Variant(m->GetMasterDlgItf()), "Фрейм.Элемент[Справка].Текст").AsString();
    step1 = StepShown(m->GetStep(1));
    step2 = StepShown(m->GetStep(2));
    return static_cast<int>(mrCancel);
  });
  EXPECT_EQ(m->ShowMasterModal(), mrCancel);
  EXPECT_EQ(top, 100);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(caption, "Анкета участника: мастер");
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 380);
  EXPECT_EQ(Trim(help), "Прочтите подсказку и нажмите «Вперед>».");
  EXPECT_TRUE(step1);
  EXPECT_FALSE(step2);
  EXPECT_EQ(FormOf(m)->BorderStyle(), bsSingle) << "\"Граница\" false fixes the border";
  EXPECT_EQ(m->GetCurStep(), 0);
  EXPECT_FALSE(StepShown(m->GetStep(1))) << "the step leaves the frame when the window closes";
  // Before-close comes ahead of the cancel event, and after-close is last. The finish event is
  // connected but must not appear, since the window was cancelled.
  const std::vector<std::string> expected = {kMasterBeforeShow, kMasterBeforeNextStep, kMasterAfterNextStep,
                                             kMasterBeforeClose, kMasterAfterCancel, kMasterAfterClose};
  EXPECT_EQ(log, expected);
  // The closing events get the show bag ("Форма" and the modal result).
  for (auto& h : handlers)
    for (auto& b : h->bags)
      if (b->CheckValue("МодальныйРезультат")) {
        EXPECT_TRUE(b->CheckValue("Форма"));
      }
  // The cancel handler ran once, and its bag holds the form but no wizard. The step event's bag is
  // a different one and carries "Шаг".
  EXPECT_EQ(handlers[3]->bags.size(), 1u);
  EXPECT_TRUE(handlers[3]->bags[0]->CheckValue("Форма"));
  EXPECT_FALSE(handlers[3]->bags[0]->CheckValue("Мастер"));
  EXPECT_TRUE(handlers[2]->bags[0]->CheckValue("Шаг"));
  // A second show starts at step 1 with nothing left of the first.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    step1 = StepShown(m->GetStep(1));
    step2 = StepShown(m->GetStep(2));
    return static_cast<int>(mrCancel);
  });
  // The flags are overwritten by the second answerer, so these results belong to the second show
  // alone.
  EXPECT_EQ(m->ShowMasterModal(), mrCancel);
  EXPECT_TRUE(step1);
  EXPECT_FALSE(step2);
}

// Navigation by the system buttons' clicks: next, back, Ok; the boundary
// moves fire nothing.
TEST_F(MasterDlgDb, ButtonsDriveTheNavigation) {
  Ptr<IMasterDlg> m = Create("Демо.МастерАнкеты");
  ASSERT_TRUE(m);
  std::vector<std::string> log;
  for (const char* e : {kMasterBeforeNextStep, kMasterBeforePrevStep, kMasterBeforeFinish})
    Query<IEventedObject>(m)->ConnectController(e, Make<TEventLog>(e, log));
  // Fires the click event on the button's own view, so the handler attached to the button does the
  // work and no wizard method is called directly.
  auto click = [&](int step, const char* name) {
    Ptr<IView> b = m->GetStep(step)->GetButtons()->Get(name).AsItf<IView>();
    b->Get_EventedObject()->FireEvent("Клик", nullptr);
  };
  int seen = 0;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    // The show has already moved to step 1, firing the first next event. Going back fires one
    // previous event, then NextStep and the click on the next button fire two more next events,
    // and Ok fires finish. The two moves at the ends add nothing, which gives the five entries
    // expected below.
    m->PreviousStep();  // at 1: to 0
    m->PreviousStep();  // at 0: nothing
    EXPECT_EQ(m->GetCurStep(), 0);
    m->NextStep();
    click(1, kBtnNext);
    seen = m->GetCurStep();
    m->NextStep();  // on the last step: nothing
    click(2, kBtnOk);
    // Passes on what the Ok click left on the form, so the mrOk checked after the show comes from
    // the wizard and not from the script.
    return FormOf(m)->ModalResult();
  });
  EXPECT_EQ(m->ShowMasterModal(), mrOk);
  EXPECT_EQ(seen, 2);
  const std::vector<std::string> expected = {kMasterBeforeNextStep, kMasterBeforePrevStep, kMasterBeforeNextStep,
                                             kMasterBeforeNextStep, kMasterBeforeFinish};
  EXPECT_EQ(log, expected);
  // Closing by Ok resets the position as well, although the wizard was on step 2.
  EXPECT_EQ(m->GetCurStep(), 0);
  // Commands by name.
  const std::string e =
      ErrorOf([&] { Perform(kMaster + "ВыполнитьКоманду", NewParams({{"Мастер", Variant(m)}, {"Команда", Variant("Прыжок")}}).get()); });
  EXPECT_NE(e.find("Неверная команда мастера: Прыжок"), std::string::npos) << e;
}

// A step row whose screen is missing, or names a screen that cannot be
// made, fails the wizard's creation naming the step or the screen.
TEST_F(MasterDlgDb, StepWithoutItsScreenIsRefused) {
  Db()->ExecuteScript(
      "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, IntField03)"
      "  VALUES (8619000, 37047, 8619000, 'Тест.МастерБезЭкрана', 'x', 100, 100, 2);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)"
      "  VALUES (8619001, 8610010, 8619001, 8619000, NULL, 1, 'Пустой');\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01, IntField02, IntField03)"
      "  VALUES (8619010, 37047, 8619010, 'Тест.МастерСЧужимЭкраном', 'x', 100, 100, 1);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)"
      "  VALUES (8619011, 8610010, 8619011, 8619010, 8619099, 1, 'Чужой');\n");
  auto factory = ObjectFactory().GetFactory("System.MasterDlg");
  std::string e = ErrorOf([&] { factory->CreateObject("Тест.МастерБезЭкрана", nullptr); });
  EXPECT_NE(e.find("Не найден интерфейс шага мастера: Пустой"), std::string::npos) << e;
  e = ErrorOf([&] { factory->CreateObject("Тест.МастерСЧужимЭкраном", nullptr); });
  EXPECT_NE(e.find("Не найден интерфейс шага мастера: Чужой"), std::string::npos) << e;
  // The demo data is loaded once for the suite, so the rows are removed by their id range. The
  // checks above do not leave the test on failure, so this line is still reached after them.
  Db()->ExecuteScript("DELETE FROM LayerData WHERE ID BETWEEN 8619000 AND 8619099;\n");
}

// Steps added by the controller: a step found by number keeps its key; the
// system buttons come with the new step; a gap in the numbers shows nothing.
TEST_F(MasterDlgDb, StepsAddedByNumber) {
  // Created directly, without a description, so the wizard has no steps but those added below.
  auto m = Make<TMasterDlg>();
  made_.push_back(Ptr<IMasterDlg>(m));
  auto screen = [&](const char* name) {
    Ptr<IUserInterface> ui;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>(name, ui));
    return ui;
  };
  // Each call goes through the controller with a full bag, as a script would do it, and not
  // through the wizard's methods.
  auto add = [&](int number, const char* name, const char* screenName) {
    Perform(kMaster + "ДобавитьШагМастера", NewParams({{"Мастер", Variant(Ptr<IMasterDlg>(m))},
                                                       {"Интерфейс", Variant(screen(screenName))},
                                                       {"Номер", Variant(number)},
                                                       {"Имя", Variant(name)},
                                                       {"Помощь", Variant("помощь")}})
                                                .get());
  };
  add(1, "Первый", "Демо.Подсказка");
  add(3, "Третий", "Демо.ЭкранАнкеты");
  // Number 1 exists already, so this changes that step instead of adding one: it is now called
  // "Снова" but is still listed under the key "Первый".
  add(1, "Снова", "Демо.Подсказка");
  EXPECT_EQ(m->GetSteps()->Keys(), (std::vector<std::string>{"Первый", "Третий"}));
  EXPECT_EQ(m->GetStep(1)->GetName(), "Снова");
  EXPECT_TRUE(m->GetStep(3)->GetButtons()->Contains(kBtnOk));
  std::vector<std::string> log;
  m->ConnectController(kMasterAfterNextStep, Make<TEventLog>("после", log));
  // The event log is already connected here, so a direct jump that fired the after-step event
  // would show up in the final count.
  m->SetCurStep(1);
  m->SetCurStep(5);
  EXPECT_EQ(m->GetCurStep(), 1) << "a number above the count is not taken";
  // Back to 0, so that the show makes the move to step 1 itself.
  m->SetCurStep(0);
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    m->NextStep();  // position 2: the gap
    EXPECT_FALSE(StepShown(m->GetStep(1)));
    EXPECT_FALSE(StepShown(m->GetStep(3)));
    return static_cast<int>(mrCancel);
  });
  m->ShowMasterModal();
  // One entry is from the show moving to step 1, the other from the move to the empty position 2.
  // The direct jumps above added none.
  EXPECT_EQ(log.size(), 2u) << "the events fire at the gap too";
}

// Builds the step's screen for the layer-view wizard: "Интерфейс" from the
// screen of the name, and notes the positions it was given.
class TStepScreenMaker : public TBaseObject, public virtual IController {
 public:
  std::vector<std::string> positions;
  void Perform(IParamValues* p) override {
    // Joined as position, number and name, for example "2/2/Второй шаг".
    positions.push_back(p->AsString("Позиция") + "/" + p->AsString("Номер") + "/" + p->AsString("Имя"));
    Ptr<IUserInterface> ui;
    ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.Подсказка", ui);
    // The calling controller takes the screen from the bag it passed in.
    p->Set_Value("Интерфейс", Variant(ui));
  }
};

// Adds open layers to the wizard fixture. The layers are rolled back before the base TearDown
// drops the manager they came from, so edits made in a test do not stay.
class MasterLayerDb : public MasterDlgDb {
 protected:
  // Remembers the layer for the rollback; callers do not close it themselves.
  Ptr<ILayer> Open(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer);
    layer->Open(nullptr, true);
    layers_.push_back(layer);
    return layer;
  }
  void TearDown() override {
    for (auto& l : layers_) l->Rollback(false);
    layers_.clear();
    MasterDlgDb::TearDown();
  }
  std::vector<Ptr<ILayer>> layers_;
};

// The fields of positions: groups are FieldPosition div 10000000, read as
// whole numbers; roles -1 and 0 are left out; the shared description's
// cursor stays where it was.
TEST_F(MasterLayerDb, FieldsOfPositions) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  fields->First();
  // The cursor is moved off the first field, so a controller that simply went back to the start
  // would be caught by the name check.
  fields->Next();
  const std::string before = fields->GetFieldName();
  struct Case {
    const char* position;
    const char* fields;
  } cases[] = {{"1", "Номер,Дата"},
               {"2", "Организация,Состояние"},
               {"3", "Сумма,Строки"},
               {"1,3", "Номер,Дата,Сумма,Строки"},
               {"3 1", "Сумма,Строки,Номер,Дата"},
               {"0", ""},  // the system fields
               {"", ""},
               {"4", ""}};
  for (const Case& c : cases) {
    // Groups are listed in the order asked for, so "3 1" gives the fields of group 3 first; a
    // comma and a space both separate numbers.
    auto bag = NewParams({{"Слой", Variant(layer)}, {"Позиция", Variant(c.position)}});
    Perform(kMaster + "МастерПредставленияСлоя.РазделениеОписанияПолей", bag.get());
    EXPECT_EQ(bag->AsString("СписокПолей"), c.fields) << c.position;
    EXPECT_EQ(fields->GetFieldName(), before) << c.position;
  }
  // Refused input must leave no trace: no field list in the bag, and the shared cursor where it
  // was even though the run ended in an error.
  for (const char* bad : {"x", "1.5", "1;2", "\"FieldPosition\""}) {
    auto bag = NewParams({{"Слой", Variant(layer)}, {"Позиция", Variant(bad)}});
    const std::string e = ErrorOf([&] { Perform(kMaster + "МастерПредставленияСлоя.РазделениеОписанияПолей", bag.get()); });
    EXPECT_NE(e.find("Неверный номер группы полей: "), std::string::npos) << bad << ": " << e;
    EXPECT_FALSE(bag->CheckValue("СписокПолей")) << bad;
    EXPECT_EQ(fields->GetFieldName(), before) << bad;
  }
}

// Steps over positions: one per text ending with ";", named Шаг1, Шаг2, ...
// or by "ИменаШагов"; fewer names than positions stop the build.
TEST_F(MasterLayerDb, LayerWizardStepsByPositions) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  const std::string maker = kMaster + "МастерПредставленияСлоя.СозданиеПредставления";
  auto screens = Make<TStepScreenMaker>();
  // Puts the recording maker under the name the layer wizard calls for each step's screen. The
  // registration is outside the fixture, so the test removes it at the end.
  RegisterController(maker, screens);
  struct Case {
    // A position counts only once ";" closes it: "1;2;" makes two steps, "1;2" only one, and an
    // empty text none.
    const char* positions;
    // Null leaves "ИменаШагов" out of the bag, which makes the wizard number the names itself. A
    // name with a space is given in quotes, which are not part of the name.
    const char* names;
    std::vector<std::string> keys;
  } cases[] = {{"1;2;", nullptr, {"Шаг1", "Шаг2"}},
               {"1;2", nullptr, {"Шаг1"}},
               {"", nullptr, {}},
               {"1,3;2;", "Первый,\"Второй шаг\"", {"Первый", "Второй шаг"}}};
  for (const Case& c : cases) {
    auto m = Make<TMasterDlg>();
    made_.push_back(Ptr<IMasterDlg>(m));
    auto bag = NewParams({{"ПозицииШагов", Variant(c.positions)}, {"Мастер", Variant(Ptr<IMasterDlg>(m))}, {"Слой", Variant(layer)}});
    if (c.names) bag->SetAsString("ИменаШагов", c.names);
    Perform(kMaster + "МастерПредставленияСлоя.СоздатьМастерСлоя", bag.get());
    EXPECT_EQ(m->GetSteps()->Keys(), c.keys) << c.positions;
  }
  // The last step of the last case: position 2 of "1,3;2;", step number 2, with its quotes
  // removed.
  EXPECT_EQ(screens->positions.back(), "2/2/Второй шаг");
  auto m = Make<TMasterDlg>();
  made_.push_back(Ptr<IMasterDlg>(m));
  auto bag = NewParams({{"ПозицииШагов", Variant("1;2;3;")}, {"ИменаШагов", Variant("Один")},
                        {"Мастер", Variant(Ptr<IMasterDlg>(m))}, {"Слой", Variant(layer)}});
  // Three positions but one name: the first step is built, and the second fails for want of a
  // name.
  EXPECT_THROW(Perform(kMaster + "МастерПредставленияСлоя.СоздатьМастерСлоя", bag.get()), std::exception);
  EXPECT_EQ(m->GetSteps()->Keys(), (std::vector<std::string>{"Один"})) << "the steps added so far stay";
  UnregisterController(maker);
}

// Save, edit, restore: the saved texts come back (an empty one too); a
// second restore changes nothing; restore before any save is refused.
TEST_F(MasterLayerDb, SavedFieldValuesComeBack) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  auto m = Make<TMasterDlg>();
  made_.push_back(Ptr<IMasterDlg>(m));
  auto bag = NewParams({{"Мастер", Variant(Ptr<IMasterDlg>(m))}, {"Слой", Variant(layer)}});
  const std::string e = ErrorOf([&] { Perform(kMaster + "МастерПредставленияСлоя.ВосстановитьЗначенияПолей", bag.get()); });
  EXPECT_NE(e.find("Нет списка сохраненных значений полей"), std::string::npos) << e;
  TStaticSet* data = layer->GetData();
  data->First();
  const std::string number = data->FieldByName("Номер")->AsString();
  Perform(kMaster + "МастерПредставленияСлоя.СохранитьЗначенияПолей", bag.get());
  // The saved values are kept in the wizard under this name, so save and restore have to be given
  // the same wizard.
  EXPECT_TRUE(m->Get_PropValue("ЗначенияПолей").IsInterface());
  data->Edit();
  data->FieldByName("Номер")->SetAsString("З-999");
  Perform(kMaster + "МастерПредставленияСлоя.ВосстановитьЗначенияПолей", bag.get());
  EXPECT_EQ(data->FieldByName("Номер")->AsString(), number);
  Perform(kMaster + "МастерПредставленияСлоя.ВосстановитьЗначенияПолей", bag.get());
  EXPECT_EQ(data->FieldByName("Номер")->AsString(), number);
  // Ends the edit without posting, so the read-only part below starts from a record in browse.
  data->Cancel();
  // A read-only field the engine wrote meanwhile (the requests' lock cache)
  // is given back too, in edit as in browse, marking nothing changed.
  TField* cache = data->FindField("LockCacheField");
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(cache->ReadOnly());
  WriteStoredQuietly(*cache, Variant(std::string("E")));
  Perform(kMaster + "МастерПредставленияСлоя.СохранитьЗначенияПолей", bag.get());
  // The quiet write changes the stored value without going through an edit. The record is still in
  // browse here, and restoring must neither need an edit nor mark the record as changed.
  WriteStoredQuietly(*cache, Variant(std::string("DD")));
  Perform(kMaster + "МастерПредставленияСлоя.ВосстановитьЗначенияПолей", bag.get());
  EXPECT_EQ(cache->AsString(), "E");
  EXPECT_EQ(data->UpdateStatus(), usUnmodified);
  data->Edit();
  // Taken after Edit but before the quiet write, so the comparison below shows whether restoring
  // altered the flag.
  const bool modified = data->Modified();
  WriteStoredQuietly(*cache, Variant(std::string("DD")));
  Perform(kMaster + "МастерПредставленияСлоя.ВосстановитьЗначенияПолей", bag.get());
  EXPECT_EQ(cache->AsString(), "E");
  EXPECT_EQ(data->Modified(), modified);
  data->Cancel();
}

// A step's view reduced to the fields of its position: the layer's name in
// the title, the grid over the layer with only those columns; an empty list
// leaves the view as it was.
TEST_F(MasterLayerDb, ViewReducedToTheListedFields) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  Ptr<IUserInterface> ui;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ЭкранШагаЗаявки", ui));
  const Variant screen(ui);
  auto* grid = dynamic_cast<TCoolGrid*>(
      FindValueInObjects(screen, "Представление.Элемент[Грид]").AsItf<IViewControl>()->Get_Control());
  ASSERT_TRUE(grid);
  const std::string title = FindValueInObjects(screen, "Представление.Элемент[ЗаголовокСлоя].Подпись").AsString();
  auto run = [&](const char* list) {
    Perform(kMaster + "МастерПредставленияСлоя.ПостроитьПредставлениеПоПолям",
            NewParams({{"СписокПолей", Variant(list)}, {"Слой", Variant(layer)}, {"Представление", screen}}).get());
  };
  // The empty list is run first, while the view is untouched, so both the missing dataset and the
  // old title show that nothing was built.
  run("");
  EXPECT_EQ(grid->DataSet(), nullptr);
  EXPECT_EQ(FindValueInObjects(screen, "Представление.Элемент[ЗаголовокСлоя].Подпись").AsString(), title);
  run("Номер,Сумма");
  // The grid works on the layer's own dataset and not on a copy; only the columns are reduced.
  EXPECT_EQ(grid->DataSet(), layer->GetData());
  EXPECT_EQ(FindValueInObjects(screen, "Представление.Элемент[ЗаголовокСлоя].Подпись").AsString(), "Бюджетные заявки");
  std::vector<std::string> columns;
  for (int i = 0; i < grid->ColumnCount(); ++i) columns.push_back(grid->Columns(i)->FieldName);
  EXPECT_EQ(columns, (std::vector<std::string>{"Номер", "Сумма"}));
  // This screen belongs to no wizard in made_, so the test finalizes it itself, before the layer
  // is rolled back and the manager dropped.
  ui->Finalize();
}

}  // namespace
}  // namespace vt
