// Component panels built from their description layers of a demo database,
// through the layers manager, the two factories and the three controllers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <QMenuBar>
#include <functional>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayersManager.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/screens/ComponentsPanels.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Set before main so that no window system is needed for the controls. A platform chosen in the
// environment beforehand is kept.
const bool kOffscreenPanelsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Several of these share one log string, so the log shows the order of calls across controllers
// and not just how often each was called. The string is not owned and must outlive the calls.
class TClicksPanelsDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TClicksPanelsDbTest(std::string tag, std::string* log) : tag_(std::move(tag)), log_(log) {}
  void Perform(IParamValues*) override { *log_ += tag_ + ";"; }

 private:
  std::string tag_;
  std::string* log_;
};

// Lets a test handle an event with a lambda. The lambda gets the bag the event was fired with, so
// it can read the arguments, write an answer into it, or throw into the code that fired the event.
class TAnswerPanelsDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TAnswerPanelsDbTest(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* p) override { f_(p); }

 private:
  std::function<void(IParamValues*)> f_;
};

// The demo data and the rows below are loaded once for the suite, while each test gets a new
// layers manager over them. Tests change models and views in memory, so the rows can be shared.
class PanelsDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    // The base set-up comes first because the scripts and queries below need its database.
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    // The stored order differs from the expected one. The composition lists panel 8459327 before
    // 8459323, and the buttons of 8459323 come with indexes 2, 0, 1. Each panel has a button
    // "Один", so a name alone does not identify an element. The group "Тест.Пусто" has no
    // composition rows.
    for (const char* sql : {
             // Groups (37045: ИД, Name), composition (8450001: ИД, ИДГруппы,
             // ИдПанели), panels (8450002: ИД, Name), buttons (8450003: ИД,
             // ИдПанели, Name, Note, Подсказка, Картинка, Стиль, Нажата, Индекс).
             "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8459301, 37045, 8459301, 'Тест.Группа')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8459302, 37045, 8459302, 'Тест.Пусто')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02) values (8459311, 8450001, 8459311, 8459301, 8459327)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02) values (8459312, 8450001, 8459312, 8459301, 8459323)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8459323, 8450002, 8459323, 'Тест.Три')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8459327, 8450002, 8459327, 'Тест.Семь')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField02, IntField02, IntField03, IntField04, IntField05) values (8459331, 8450003, 8459331, 8459323, 'Два', 'п2', 2, 0, 0, 2)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField02, IntField02, IntField03, IntField04, IntField05) values (8459332, 8450003, 8459332, 8459323, 'Ноль', 'п0', 0, 1, 1, 0)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField02, IntField02, IntField03, IntField04, IntField05) values (8459333, 8450003, 8459333, 8459323, 'Один', 'п1', 1, 0, 0, 1)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField02, IntField02, IntField03, IntField04, IntField05) values (8459334, 8450003, 8459334, 8459327, 'Один', 'с1', 1, 0, 0, 1)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField02, IntField02, IntField03, IntField04, IntField05) values (8459335, 8450003, 8459335, 8459327, 'Пять', 'с5', 5, 0, 0, 5)",
         })
      qm->ProcessQuery(false, sql);
  }

  void SetUp() override {
    // Taken before the new manager is put to use, so TearDown can put back the hooks as they were
    // before this test.
    saved_ = LayersManagerHooks();
    manager_ = GetLayersManager(layertest::NewFullAccessProject(NewManager()));
    manager_->UseManager();
  }
  void TearDown() override {
    // Views are finalised while the manager and the parent panels still exist. The manager is let
    // go after that, and the saved hooks go back last, once dropping the manager can no longer
    // touch them.
    for (auto& v : made_)
      if (auto o = Query<IObject>(v)) o->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  Ptr<IComponentsPanels> Model(const std::string& name) {
    // The factory's result is not checked here. If creation returns without an object the pointer
    // stays null, so callers assert it before use.
    Ptr<IComponentsPanels> m;
    ObjectFactory().CreateObjectGetItf<IComponentsPanels>("Платформа.ПанелиИнструментов." + name, m);
    return m;
  }
  static std::string Names(IComponentsPanels* m) {
    // Gives one text for the whole model, such as "Тест.Три(0):Ноль,Один,Два,;", where the number
    // is the panel's position. One comparison then covers panels, positions and button order.
    std::string s;
    for (auto& p : m->GetPanels()) {
      s += p->GetName() + "(" + std::to_string(p->Get_X()) + "):";
      for (auto& e : p->GetComponents()) s += e->GetName() + ",";
      s += ";";
    }
    return s;
  }
  // A tool bar view with its layout manager inside a panel (a form when
  // asked).
  Ptr<IInterface> Bar(bool inForm) {
    // The view goes into made_ to be finalised in TearDown. The panel under it belongs to form_
    // when inForm is true and to loose_ otherwise, and host_ only points to it. A second call with
    // false destroys the previous loose panel.
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.ПанельИнструментов", v));
    made_.push_back(Ptr<IInterface>(v));
    Ptr<ILayoutManager> m;
    ObjectFactory().GetFactory("System.Layouts")->CreateObjectGetItf<ILayoutManager>(kToolBarLayoutName, m);
    // The layout manager is attached before the bar gets its parent and before a test runs an
    // injection, which places elements through the container.
    Query<ILayoutContainer>(v)->Set_LayoutManager(m);
    host_ = NewControl<TPanel>(inForm ? form_.get() : nullptr, "Хозяин");
    if (!inForm) loose_.reset(host_);
    Query<IViewControl>(v)->Get_Control()->SetParent(host_);
    return Ptr<IInterface>(v);
  }
  // Reads the child controls of the bar, not the model, so it shows what was really placed and in
  // which order.
  static std::string Placed(const Ptr<IInterface>& bar) {
    std::string s;
    for (TControl* c : dynamic_cast<TWinControl*>(Query<IViewControl>(bar)->Get_Control())->ChildControls())
      s += c->Name() + ";";
    return s;
  }
  // Asks for the controller by name on each call. What two runs have in common is carried by the
  // bag, for example the cache in it.
  static void Run(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<IInterface>> made_;
  std::unique_ptr<TForm> form_{new TForm()};
  std::unique_ptr<TPanel> loose_;
  TPanel* host_ = nullptr;
};

constexpr const char* kInject = "Платформа.Интерфейсы.ПанелиИнструментов.СоздатьПредставление";
constexpr const char* kReInject = "Платформа.Интерфейсы.ПанелиИнструментов.УдалитьПредставление";
constexpr const char* kReplace = "Платформа.Интерфейсы.ПанелиИнструментов.ПодменитьОбработчикКнопки";

TEST_F(PanelsDb, GroupsYieldPanelsInListOrderAndButtonsByIndex) {
  // The group is stored as "Тест.Группа" and asked for in lower case: group names are found
  // without regard to case, unlike the panel names used as properties further down.
  Ptr<IComponentsPanels> m = Model("тест.группа");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetName(), "Тест.Группа");
  // Panels follow the panel list, so "Тест.Три" (8459323) comes before "Тест.Семь" (8459327)
  // although the composition has them the other way round. Buttons follow their index.
  EXPECT_EQ(Names(m.get()), "Тест.Три(0):Ноль,Один,Два,;Тест.Семь(1):Один,Пять,;");
  auto zero = m->GetPanels()[0]->GetComponents()[0];
  EXPECT_EQ(zero->GetTypeName(), kToolButtonViewName);
  Ptr<IParamValues> p = zero->GetProperties();
  EXPECT_EQ(p->GetNamesText(), "Caption,Down,Hint,ImageIndex,Style");
  EXPECT_EQ(p->Get_Value("Hint").AsString(), "п0");
  EXPECT_EQ(p->Get_Value("Down").AsInt(), 1);
  // Paths: model, panel, element.
  auto e = FindValueInObjects(Variant(Ptr<IInterface>(m)), "\"Тест.Семь\".Пять").AsItf<IComponentsPanelElement>();
  // The quotes in the path keep the dot inside "Тест.Семь" from splitting the name into two steps.
  ASSERT_TRUE(e);
  // An element's X is its stored index, here 5, and not its place in the panel, which is 1.
  EXPECT_EQ(e->Get_X(), 5);
  EXPECT_TRUE(Query<IObject>(m)->Get_PropValue("тест.семь").IsNull()) << "names are matched exactly";
  // A known group without panels is a valid empty model. An unknown name, tried below, raises an
  // exception instead.
  Ptr<IComponentsPanels> empty = Model("Тест.Пусто");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->GetPanels().empty());
  EXPECT_TRUE(Query<IObject>(empty)->Get_PropValue("Тест.Три").IsNull());
  Ptr<IComponentsPanel> panel;
  EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IComponentsPanel>("Тест.Семь", panel)) << "bare panel names";
  // The group route and the panel route report an unknown name with the same text.
  for (const char* bad : {"Платформа.ПанелиИнструментов.Нет", "Платформа.ПанельИнструментов.Нет"}) {
    try {
      ObjectFactory().CreateObject(bad);
      FAIL() << bad;
    } catch (const Exception& ex) {
      EXPECT_STREQ(ex.what(), kNoPanelDescription);
    }
  }
  EXPECT_THROW(ObjectFactory().GetFactory("Платформа.ПанелиИнструментов")->CreateObject("", nullptr), Exception);
}

TEST_F(PanelsDb, PropertyWritesCheckTheirValueReplaceSilentlyAppendWithAnEvent) {
  Ptr<IComponentsPanels> m = Model("Тест.Группа");
  auto obj = Query<IEventedObject>(m);
  // Counts insert events, which tells an appended panel from a replaced one.
  int inserted = 0;
  obj->ConnectController(kAfterInsertEvent, Make<TAnswerPanelsDbTest>([&](IParamValues* b) {
    ++inserted;
    EXPECT_TRUE(b->Get_Value("Модель").AsItf<IComponentsPanels>());
    EXPECT_TRUE(b->Get_Value("Панель").AsItf<IComponentsPanel>());
  }));
  Ptr<IComponentsPanel> other;
  ObjectFactory().CreateObjectGetItf<IComponentsPanel>("Платформа.ПанельИнструментов.Тест.Семь", other);
  // "Тест.Три" exists, so the new panel takes over its place at position 0. The count stays 2 and
  // no event is fired, even though the panel's own name is "Тест.Семь".
  Query<IObject>(m)->Set_PropValue("Тест.Три", Variant(Ptr<IInterface>(other)));
  EXPECT_EQ(inserted, 0);
  EXPECT_EQ(m->GetPanels().size(), 2u);
  EXPECT_EQ(m->GetPanels()[0].get(), other.get());
  // The name is not in the model, so the panel is added as the third and the event fires once.
  Query<IObject>(m)->Set_PropValue("Новая", Variant(Ptr<IInterface>(other)));
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(m->GetPanels().size(), 3u);
  // Neither the name of an existing panel nor an interface of the wrong kind is accepted: the last
  // value is the model itself. The value must be an object that is a panel, or an element when
  // written to a panel.
  for (const Variant& bad : {Variant(5), Variant("Тест.Семь"), Variant::Null(), Variant(Ptr<IInterface>(obj))}) {
    try {
      Query<IObject>(m)->Set_PropValue("Тест.Три", bad);
      FAIL();
    } catch (const EBaseException& e) {
      // The text is searched for both the cause and the operation that failed, because the message
      // holds more than either of them.
      EXPECT_NE(std::string(e.what()).find("Не верный тип свойства."), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("Установка свойства"), std::string::npos);
    }
    EXPECT_THROW(Query<IObject>(other)->Set_PropValue("Один", bad), EBaseException);
  }
  // The refused writes neither removed the old panel nor added one.
  EXPECT_EQ(m->GetPanels().size(), 3u);
}

TEST_F(PanelsDb, InjectionPlacesElementsAndSeparatorsAndReusesTheCache) {
  Ptr<IComponentsPanels> m = Model("Тест.Группа");
  int customized = 0;
  Query<IEventedObject>(m)->ConnectController(kCustomizeButtonEvent, Make<TAnswerPanelsDbTest>([&](IParamValues* b) {
    ++customized;
    // The handler answers through the bag: "Видимость" set to false hides "Два". The exception for
    // "Пять" must stay inside the injection, otherwise that button and the separator after it
    // would be missing.
    if (b->Get_Value("Имя").AsString() == "Два") b->Set_Value("Видимость", Variant(false));
    if (b->Get_Value("Имя").AsString() == "Пять") throw Exception("отказ обработчика");
  }));
  Ptr<IInterface> bar = Bar(true);
  auto cache = Make<TObjectCache>();
  auto bag = NewParams({{"Модель", Variant(Ptr<IInterface>(m))}, {"Подложка", Variant(bar)},
                        {"Кэш", Variant(Ptr<IInterface>(static_cast<IObjectCache*>(cache.get())))}});
  Run(kInject, bag.get());
  EXPECT_EQ(Placed(bar), "Ноль;Один;Два;separator0;Один;Пять;separator1;");
  // Three buttons and two buttons make five events. The separators raise none.
  EXPECT_EQ(customized, 5);
  // The cache holds the five buttons and the two separators.
  EXPECT_EQ(cache->Get_Count(), 7);
  auto* two = dynamic_cast<TWinControl*>(Query<IViewControl>(bar)->Get_Control())->ChildControls()[2];
  EXPECT_FALSE(two->Visible()) << "\"Видимость\" false hides the button";
  // Buttons are cached under panel and element name, which keeps the two buttons "Один" apart.
  // Separators have just their numbered name.
  auto five = cache->Get("Тест.Семь.Пять").AsItf<IViewControl>();
  EXPECT_EQ(five->Get_Control()->Caption(), "Пять") << "a failing handler leaves the described properties";
  EXPECT_FALSE(cache->Get("separator0").AsItf<IViewControl>()->Get_Control()->Enabled());
  // Plain pointers, kept to compare identity later. They stay valid because the cache still holds
  // the views while they are off the bar.
  std::vector<IInterface*> first;
  for (const char* k : {"Тест.Три.Ноль", "Тест.Семь.Один", "separator1"}) first.push_back(cache->Get(k).AsInterface().get());
  // Removal takes the controls off the bar but leaves the views in the cache, which is what lets
  // the next injection reuse them.
  Run(kReInject, bag.get());
  EXPECT_EQ(Placed(bar), "");
  Run(kInject, bag.get());
  EXPECT_EQ(Placed(bar), "Ноль;Один;Два;separator0;Один;Пять;separator1;");
  EXPECT_EQ(customized, 5) << "views from the cache are placed as they are";
  int i = 0;
  for (const char* k : {"Тест.Три.Ноль", "Тест.Семь.Один", "separator1"})
    EXPECT_EQ(cache->Get(k).AsInterface().get(), first[i++]) << k;
  // Empties the bar again, so the runs without a cache start from nothing.
  Run(kReInject, bag.get());
  // Without a cache new views each run, the separators counted from 0.
  auto noCache = NewParams({{"Модель", Variant(Ptr<IInterface>(m))}, {"Подложка", Variant(bar)}});
  Run(kInject, noCache.get());
  // Injection does not clear the bar first: a second run appends another seven controls, and their
  // separators repeat the names of the first run.
  Run(kInject, noCache.get());
  EXPECT_EQ(Placed(bar), "Ноль;Один;Два;separator0;Один;Пять;separator1;Ноль;Один;Два;separator0;Один;Пять;separator1;");
  // The cached run and the two runs without a cache raised five events each, 15 in all.
  EXPECT_EQ(customized, 15);
  // The cache is not in made_, so TearDown would not finalise it.
  cache->Finalize();
}

TEST_F(PanelsDb, ContainerOutsideAFormHangsOnTheHiddenFormDuringTheRun) {
  Ptr<IComponentsPanels> m = Model("Тест.Группа");
  // The host panel has no form above it here, which is the case that needs the hidden form.
  Ptr<IInterface> bar = Bar(false);
  TControl* fictive = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm")->Get_Control();
  int seen = 0;
  Query<IEventedObject>(m)->ConnectController(kCustomizeButtonEvent, Make<TAnswerPanelsDbTest>([&](IParamValues*) {
    // Samples the parent each time a button is customised, because the move is undone before the
    // controller returns. All five samples must find the hidden form.
    seen += host_->Parent() == fictive ? 1 : 0;
  }));
  auto bag = NewParams({{"Модель", Variant(Ptr<IInterface>(m))}, {"Подложка", Variant(bar)}});
  Run(kInject, bag.get());
  EXPECT_EQ(seen, 5);
  // The host had no parent before the run and has none again after it.
  EXPECT_EQ(host_->Parent(), nullptr);
  // A container without parent: nothing is done.
  Query<IViewControl>(bar)->Get_Control()->SetParent(nullptr);
  Run(kInject, bag.get());
  // The count did not move, so no button was customised and the run ended before building views.
  EXPECT_EQ(seen, 5);
  Query<IViewControl>(bar)->Get_Control()->SetParent(host_);
}

TEST_F(PanelsDb, ReplacementReachesTheElementInBothPanels) {
  Ptr<IComponentsPanels> m = Model("Тест.Группа");
  std::string log;
  RegisterController("Тест.Старый", Make<TClicksPanelsDbTest>("старый", &log));
  RegisterController("Тест.Новый", Make<TClicksPanelsDbTest>("новый", &log));
  // The old handler is attached to the elements of the model before any view exists. The buttons
  // created later by the injection pass their clicks on to it.
  for (auto& p : m->GetPanels())
    for (auto& e : p->GetComponents())
      e->ConnectController("Клик", Make<TStdControllerCaller>(nullptr, CreateController("Тест.Старый")));
  // The controller needs an object as "Представление". A plain cache serves, since nothing of a
  // real view is used here.
  Ptr<IInterface> owner = Ptr<IInterface>(Make<TObjectCache>());
  auto bag = NewParams({{"Панель", Variant(Ptr<IInterface>(m))}, {"Представление", Variant(owner)},
                        {"Кнопка", Variant("Один")}, {"НовыйОбработчик", Variant("Тест.Новый")}});
  // The button is given by its name alone, so the element "Один" is changed in each of the two
  // panels.
  Run(kReplace, bag.get());
  // Leaves out "Представление" and "НовыйОбработчик". The call must fail, and the log checked
  // below shows that it changed no handler.
  auto missing = NewParams({{"Панель", Variant(Ptr<IInterface>(m))}, {"Кнопка", Variant("Один")}});
  EXPECT_THROW(Run(kReplace, missing.get()), Exception);
  Ptr<IInterface> bar = Bar(true);
  auto inject = NewParams({{"Модель", Variant(Ptr<IInterface>(m))}, {"Подложка", Variant(bar)}});
  Run(kInject, inject.get());
  // Clicks the separators too. They are disabled and log nothing, so seven clicks give five
  // entries.
  for (TControl* c : dynamic_cast<TWinControl*>(Query<IViewControl>(bar)->Get_Control())->ChildControls()) c->Click();
  // In bar order: Ноль, Один, Два, then Один, Пять. The second and fourth clicks, the two buttons
  // "Один", reach the new handler.
  EXPECT_EQ(log, "старый;новый;старый;новый;старый;");
  // An element type nothing creates.
  m->GetPanels()[0]->GetComponents()[0]->SetTypeName("Нет.ТакогоВида");
  try {
    Run(kInject, inject.get());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Представление не найдено: Нет.ТакогоВида");
  }
}

}  // namespace
}  // namespace vt
