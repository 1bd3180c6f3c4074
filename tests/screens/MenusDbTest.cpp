// Menus built from the menu and item layers of a demo database, through the
// layers manager, the view names, "System.PopupMenu" and object paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <QMenuBar>
#include <functional>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/MenuDef.h"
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

// A namespace-scope initialiser runs before main, so the variable is in place before a Qt
// application object can read it. The comma expression exists only to give the constant a value,
// and the last argument 0 leaves a platform already set in the environment untouched.
const bool kOffscreenMenusDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Appends its tag and a semicolon to a shared string on each Perform, so the log shows which items
// fired and in what order. The string is borrowed, so no item holding this controller may be
// clicked once the test's local log is gone.
class TClicks : public TBaseObject, public virtual IController {
 public:
  explicit TClicks(std::string tag, std::string* log) : tag_(std::move(tag)), log_(log) {}
  void Perform(IParamValues*) override { *log_ += tag_ + ";"; }

 private:
  std::string tag_;
  std::string* log_;
};

class MenusDb : public dbtest::DbSuite {
 protected:
  // Runs once for the whole suite: every test reads the same menu rows, so a test that changed
  // them would affect those after it. The layer manager used for the inserts is local to this
  // method; SetUp makes another for each test.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    // Menus (37041: ИД, Название) and items (37042: ИД, ИДМеню, ИДПодменю,
    // Позиция, Имя, Текст).
    const char* menu = "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (%d, 37041, %d, '%s')";
    // The submenu column takes a bare %s, unlike the quoted name and text, so that "NULL" arrives
    // as an SQL null and "8459004" as a number.
    const char* item =
        "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00, StrField01) "
        "values (%d, 37042, %d, %d, %s, %d, '%s', '%s')";
    struct M {
      int id;
      const char* name;
    } menus[] = {{8459001, "Тест.Порядок"}, {8459002, "Тест.Пустое"}, {8459003, "Тест.Верх"}, {8459004, "Тест.Низ"},
                 {8459005, "Тест.Второе"},  {8459006, "Тест.КругА"},  {8459007, "Тест.КругБ"}};
    // The rows cover particular cases. Menu 8459001 gets positions 3, 1, 2, 1 in insertion order,
    // so it needs sorting and has a tie. Item 8459113 opens 8459999, which no menu row has. Items
    // 8459141 and 8459151 open each other's menus, which makes a cycle. The name "c" occurs both
    // in menu 8459003 and in its submenu 8459004.
    struct I {
      int id, menu;
      const char* sub;
      int pos;
      const char* name;
      const char* text;
    } items[] = {
        {8459101, 8459001, "NULL", 3, "Три", "3"},        {8459102, 8459001, "NULL", 1, "А", "A"},
        {8459103, 8459001, "NULL", 2, "Два", "2"},        {8459104, 8459001, "NULL", 1, "Б", "B"},
        {8459111, 8459003, "8459004", 1, "a", "Раздел"}, {8459112, 8459003, "NULL", 2, "c", "Другой"},
        {8459113, 8459003, "8459999", 3, "d", "БезПодменю"},
        {8459121, 8459004, "NULL", 1, "b", "Пункт"},      {8459122, 8459004, "NULL", 2, "c", "Ещё"},
        {8459131, 8459005, "NULL", 1, "x", "Икс"},
        {8459141, 8459006, "8459007", 1, "в", "ВБ"},      {8459151, 8459007, "8459006", 1, "в", "ВА"},
    };
    char sql[512];
    for (const auto& m : menus) {
      // The id goes in twice, as the row's ID and as IntField00, the menu's own id field.
      std::snprintf(sql, sizeof sql, menu, m.id, m.id, m.name);
      qm->ProcessQuery(false, sql);
    }
    for (const auto& i : items) {
      std::snprintf(sql, sizeof sql, item, i.id, i.id, i.menu, i.sub, i.pos, i.name, i.text);
      qm->ProcessQuery(false, sql);
    }
  }

  void SetUp() override {
    // The hooks are shared beyond this fixture, so they are copied before the manager is obtained
    // and put back as the last step of TearDown.
    saved_ = LayersManagerHooks();
    manager_ = GetLayersManager(layertest::NewFullAccessProject(NewManager()));
    manager_->UseManager();
  }
  void TearDown() override {
    // Views are finalised while the manager still exists, and only then released. The fixture's
    // own manager reference is dropped before DropManager runs.
    for (auto& v : made_)
      if (auto o = Query<IObject>(v)) o->Finalize();
    made_.clear();
    // Scripted answers and dialog texts outlive a test, so leftovers would answer a dialog in the
    // next one.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // A new menu view of the view name.
  TMenuView* NewView(const char* viewName) {
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>(viewName, v)) << viewName;
    made_.push_back(v);
    return dynamic_cast<TMenuView*>(v.get());
  }
  // Unlike NewView, the menu name is part of the factory path, so the view comes back already
  // built. Nothing is checked here: callers assert on the result, which is null if no menu view
  // was made.
  TMenuView* Popup(const std::string& name) {
    Ptr<IView> v;
    ObjectFactory().CreateObjectGetItf<IView>("System.PopupMenu." + name, v);
    made_.push_back(v);
    return dynamic_cast<TMenuView*>(v.get());
  }
  // Reads one level only; a submenu is checked by passing its opening item as the root.
  static std::string Captions(TMenuItem& root) {
    std::string s;
    for (int i = 0; i < root.Count(); ++i) s += root.Items(i)->Caption() + ";";
    return s;
  }
  // Resolves the key through an object path, for example "Элемент[a.b]", starting at the view. A
  // key that is not in the item map gives an empty pointer, and several tests rely on that to show
  // an item is absent.
  static Ptr<IEventedObject> Item(TMenuView* view, const std::string& key) {
    return FindValueInObjects(Variant(Ptr<IInterface>(static_cast<IView*>(view))), "Элемент[" + key + "]")
        .AsItf<IEventedObject>();
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  // Owns the views that the helpers hand out as raw pointers. A test that ends a view early must
  // finalise it and also remove its entry here, or TearDown would finalise it again.
  std::vector<Ptr<IView>> made_;
};

// These names are strings resolved at run time, so a lost registration shows up here and not when
// compiling.
TEST_F(MenusDb, TheUnitsOfMenusToolBarsAndPanelsRegisterTheirNames) {
  for (const auto& row : ModuleInitTable())
    for (const char* unit : {"uMenuDef", "UColCtxtMenu", "UToolBarDef", "uComponentsPanels"})
      if (row.Name == unit) EXPECT_FALSE(row.Placeholder) << unit;
  for (const char* f : {"System.PopupMenu", "System.ToolBars", "Платформа.ПанелиИнструментов", "Платформа.ПанельИнструментов"})
    EXPECT_TRUE(ObjectFactory().GetFactory(f)) << f;
  for (const char* c : {"Платформа.Представления.Меню.УстановитьКонтекстноеМеню",
                        "Платформа.Интерфейсы.Грид.ВызовКонтекстногоМенюКолонки",
                        "Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок",
                        "Платформа.Интерфейсы.ПанелиИнструментов.СоздатьПредставление",
                        "Платформа.Интерфейсы.ПанелиИнструментов.УдалитьПредставление",
                        "Платформа.Интерфейсы.ПанелиИнструментов.ПодменитьОбработчикКнопки"})
    EXPECT_TRUE(CreateController(c)) << c;
  for (const char* a : {kMenuDefsAlias, kMenuItemDefsAlias}) EXPECT_TRUE(SystemEntityList(a)) << a;
}

TEST_F(MenusDb, ItemsComeByPositionKeepingTheOrderOfEqualOnes) {
  TMenuView* v = Popup("Тест.Порядок");
  ASSERT_TRUE(v);
  // Inserted as 3, A, 2, B with positions 3, 1, 2, 1. Sorting gives A and B first, in their
  // insertion order, then 2 and 3. The captions come from the text column, while item keys come
  // from the name column.
  EXPECT_EQ(Captions(v->Get_Obj()->Items()), "A;B;2;3;");
  EXPECT_EQ(v->Get_PropValue("Имя").AsString(), "Тест.Порядок");
  EXPECT_EQ(v->ItemPoints()->Count(), 4);
}

TEST_F(MenusDb, MenuWithoutItemsLeavesAnEmptyItemMap) {
  // The row says "Тест.Пустое"; the lower-case spelling must find it too, so the lookup ignores
  // case for Cyrillic letters as well.
  TMenuView* v = Popup("тест.пустое");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Get_Obj()->Items().Count(), 0);
  // The map must exist even with no items, so that code reading it needs no null check.
  ASSERT_TRUE(v->ItemPoints());
  EXPECT_EQ(v->ItemPoints()->Count(), 0);
}

TEST_F(MenusDb, SubmenuItemsAreKeyedThroughTheOpeningItemAndClickAlone) {
  TMenuView* v = NewView(kMainMenuViewName);
  ASSERT_TRUE(v);
  // Setting the name is what builds the items; until then the view has no menu.
  v->Set_PropValue("Имя", Variant("Тест.Верх"));
  TMenuItem& root = v->Get_Obj()->Items();
  EXPECT_EQ(Captions(root), "Раздел;Другой;БезПодменю;");
  EXPECT_EQ(Captions(*root.Items(0)), "Пункт;Ещё;");
  EXPECT_EQ(root.Items(2)->Count(), 0) << "a submenu id that names no menu gives no submenu";
  std::string log;
  // One key for each of the five items. Those in the submenu carry the name of the item that opens
  // it, which keeps "c" and "a.c" apart.
  for (const char* key : {"a", "a.b", "a.c", "c", "d"}) {
    Ptr<IEventedObject> points = Item(v, key);
    ASSERT_TRUE(points) << key;
    points->ConnectController("Клик", Make<TClicks>(key, &log));
  }
  root.Items(0)->Items(1)->Click();
  // The exact log shows that neither the opening item "a" nor the top-level "c" fired along with
  // "a.c".
  EXPECT_EQ(log, "a.c;");
  root.Items(1)->Click();
  EXPECT_EQ(log, "a.c;c;");
  EXPECT_FALSE(Item(v, "b")) << "a submenu item is not keyed by its own name alone";
}

TEST_F(MenusDb, NameTwiceAppendsAndOldItemsStillClickSafely) {
  TMenuView* v = NewView(kPopupMenuViewName);
  v->Set_PropValue("Имя", Variant("Тест.Второе"));
  std::string log;
  // Connected before the second build, to show that this link survives when the item map is
  // replaced.
  Item(v, "x")->ConnectController("Клик", Make<TClicks>("old", &log));
  v->Set_PropValue("Имя", Variant("Тест.Порядок"));
  EXPECT_EQ(Captions(v->Get_Obj()->Items()), "Икс;A;B;2;3;");
  EXPECT_FALSE(Item(v, "x")) << "only the second build is in \"Элемент\"";
  EXPECT_TRUE(Item(v, "А"));
  // Item 0 is still "Икс" from the first build: it can no longer be reached by key, but its
  // controller must still run.
  v->Get_Obj()->Items().Items(0)->Click();
  EXPECT_EQ(log, "old;");
}

TEST_F(MenusDb, UnknownNameRaisesAndKeepsTheMenu) {
  TMenuView* v = NewView(kPopupMenuViewName);
  v->Set_PropValue("Имя", Variant("Тест.Второе"));
  // The trailing space shows that names are not trimmed before the lookup, and the text with a
  // quote must be treated as just another name that is not found.
  for (const char* bad : {"Нет.Такого", "", "Тест.Второе ", "'; drop table LayerData; --"}) {
    try {
      v->Set_PropValue("Имя", Variant(bad));
      FAIL() << bad;
    } catch (const EBaseException& e) {
      EXPECT_NE(std::string(e.what()).find(kMenuNotFound), std::string::npos) << e.what();
    }
    // After a failure the property holds the rejected name, while the items and their map remain
    // those of the last successful build.
    EXPECT_EQ(v->Get_PropValue("Имя").AsString(), bad);
    EXPECT_EQ(Captions(v->Get_Obj()->Items()), "Икс;");
    EXPECT_TRUE(Item(v, "x"));
  }
  // The factory builds the menu during creation, so the error comes out of CreateObject itself.
  EXPECT_THROW(ObjectFactory().CreateObject("System.PopupMenu.Нет.Такого"), EBaseException);
}

TEST_F(MenusDb, PopupFactoryAnswersBuiltViewsAndListsTheMenus) {
  // Two prefixes lead to the same factory result. The menu name contains a dot itself, so
  // everything after the prefix has to be taken as the name.
  for (const char* path : {"System.PopupMenu.Тест.Второе", "КонтекстноеМеню.Тест.Второе"}) {
    Ptr<IView> v;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>(path, v)) << path;
    made_.push_back(v);
    auto* menu = dynamic_cast<TMenuView*>(v.get());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(dynamic_cast<TPopupMenuControl*>(menu->Get_Obj()));
    EXPECT_EQ(Captions(menu->Get_Obj()->Items()), "Икс;");
  }
  // The list gives bare menu names, both from the demo script and from the inserted rows, although
  // ClassSupported below rejects a name without its prefix.
  std::vector<std::string> names = ObjectFactory().GetFactory("System.PopupMenu")->GetSupportedClassNames();
  for (const char* n : {"Демо.ГлавноеМеню", "Демо.МенюКолонок", "Тест.Порядок", "Тест.КругБ"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  EXPECT_FALSE(ObjectFactory().GetFactory("System.PopupMenu")->ClassSupported("Тест.Порядок"))
      << "a bare menu name is not a popup menu";
}

TEST_F(MenusDb, SubmenuChainBackToAMenuBeingBuiltIsRefused) {
  TMenuView* v = NewView(kPopupMenuViewName);
  try {
    // КругА opens КругБ, whose item opens КругА again while it is still being built. The error
    // names the menu that was reached for the second time.
    v->Set_PropValue("Имя", Variant("Тест.КругА"));
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("Циклическая ссылка в описании меню \"Тест.КругА\""), std::string::npos)
        << e.what();
  }
}

TEST_F(MenusDb, MainMenuShowsInTheBarOfItsForm) {
  TMenuView* v = NewView(kMainMenuViewName);
  auto* control = dynamic_cast<TMainMenuControl*>(v->Get_Obj());
  ASSERT_TRUE(control);
  std::unique_ptr<TForm> form(new TForm());
  auto* panel = NewControl<TPanel>(form.get(), "Хозяин");
  // The control is placed under the form before the name is set, so the menu built next can be
  // shown in that form.
  control->SetParent(panel);
  v->Set_PropValue("Имя", Variant("Демо.ГлавноеМеню"));
  EXPECT_EQ(form->Menu(), control->Menu());
  EXPECT_EQ(MenuItemsText(form->Menu()->Items(), 0),
            "menu \"Данные\"\n  menu \"Обновить\"\n  menu \"Сохранить\"\n  menu \"Отменить\"\nmenu \"Справка\"\n");
  // The view goes first: the form forgets the menu with its control.
  control->SetParent(nullptr);
  // The view made last is the one at the back. After the pop, v must not be used again.
  Query<IObject>(made_.back())->Finalize();
  made_.pop_back();
  EXPECT_EQ(form->Menu(), nullptr);
  // A form holding a menu control gets its menu when asked.
  TMenuView* again = NewView(kMainMenuViewName);
  again->Get_Obj()->SetParent(panel);
  again->Set_PropValue("Имя", Variant("Демо.ГлавноеМеню"));
  // Clearing the form's menu leaves AttachMainMenus to find the control by itself, here nested
  // inside a panel.
  form->SetMenu(nullptr);
  EXPECT_TRUE(AttachMainMenus(form.get()));
  TMainMenu* screenMenu = dynamic_cast<TMainMenuControl*>(again->Get_Obj())->Menu();
  EXPECT_EQ(form->Menu(), screenMenu);
  // A window with a menu of its own keeps it; the screen's items follow.
  TMainMenu own;
  own.Items().Add("Окно")->Add("Закрыть");
  form->SetMenu(&own);
  EXPECT_TRUE(AttachMainMenus(form.get()));
  EXPECT_EQ(form->Menu(), &own);
  EXPECT_EQ(MenuBarText(own, 0), "menu \"Окно\"\n  menu \"Закрыть\"\n" + MenuItemsText(screenMenu->Items(), 0));
  // One entry of the window's own, "Окно", plus the screen's "Данные" and "Справка" make three;
  // once the screen's view is finalised, one is left.
  EXPECT_EQ(own.Bar()->actions().size(), 3);
  // The screen going takes its items out of the window's bar.
  Query<IObject>(made_.back())->Finalize();
  made_.pop_back();
  EXPECT_EQ(form->Menu(), &own);
  EXPECT_TRUE(own.Merged().empty());
  EXPECT_EQ(own.Bar()->actions().size(), 1);
  // The menu is a local declared after the form and is destroyed first, so the form must let go of
  // it here.
  form->SetMenu(nullptr);
}

TEST_F(MenusDb, ContextMenuTakesItsChoiceFromTheDialogService) {
  TMenuView* v = Popup("Тест.Верх");
  std::string log;
  Item(v, "a.c")->ConnectController("Клик", Make<TClicks>("a.c", &log));
  Ptr<IController> show = CreateController("Платформа.Представления.Меню.УстановитьКонтекстноеМеню");
  ASSERT_TRUE(show);
  auto bag = NewParams({{"Меню", Variant(Ptr<IInterface>(static_cast<IView*>(v)))}});
  show->Perform(bag.get());  // no script: dismissed
  EXPECT_EQ(log, "");
  ScriptedDialogs()->PushAnswer(mrOk);
  // The choice is scripted as a path of captions, "Раздел.Ещё", whereas the controller was
  // connected by the key "a.c". The empty Pending count afterwards shows that the text was
  // consumed.
  DialogTexts::Push("Раздел.Ещё");
  show->Perform(bag.get());
  EXPECT_EQ(log, "a.c;");
  EXPECT_EQ(DialogTexts::Pending(), 0);
  // A main menu cannot pop up.
  TMenuView* main = NewView(kMainMenuViewName);
  auto mainBag = NewParams({{"Меню", Variant(Ptr<IInterface>(static_cast<IView*>(main)))}});
  EXPECT_THROW(show->Perform(mainBag.get()), EBaseException);
  auto empty = NewParams();
  EXPECT_THROW(show->Perform(empty.get()), Exception);
}

TEST_F(MenusDb, EveryActiveColumnGetsTheColumnMenu) {
  TMenuView* menu = Popup("Демо.МенюКолонок");
  Ptr<IView> gridView;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Грид", gridView));
  made_.push_back(gridView);
  auto* grid = dynamic_cast<TCoolGrid*>(Query<IViewControl>(gridView)->Get_Control());
  ASSERT_TRUE(grid);
  Ptr<IController> c = CreateController("Платформа.Интерфейсы.Грид.ВызовКонтекстногоМенюКолонки");
  ASSERT_TRUE(c);
  auto bag = NewParams({{"Грид", Variant(Ptr<IInterface>(gridView))},
                        {"Меню", Variant(Ptr<IInterface>(static_cast<IView*>(menu)))}});
  c->Perform(bag.get());  // no columns: nothing changes
  grid->AddColumn("А", "А");
  grid->AddColumn("Б", "Б");
  grid->AddColumn("В", "В")->SetVisible(false);
  c->Perform(bag.get());
  auto* popup = dynamic_cast<TPopupMenuControl*>(menu->Get_Obj())->Menu();
  // Only the columns that ActiveColumns returns are checked, so nothing is demanded of a column it
  // leaves out.
  for (TColumn* col : grid->ActiveColumns()) EXPECT_EQ(col->PopupMenu(), popup) << col->FieldName;
  // A menu that is no control view is ignored.
  auto other = NewParams({{"Грид", Variant(Ptr<IInterface>(gridView))}, {"Меню", Variant("Демо.МенюКолонок")}});
  // Here "Меню" holds a name and not a view, which is passed over quietly. A "Грид" that is not a
  // grid, as in the next case, raises instead.
  EXPECT_NO_THROW(c->Perform(other.get()));
  auto swapped = NewParams({{"Грид", Variant(Ptr<IInterface>(static_cast<IView*>(menu)))},
                            {"Меню", Variant(Ptr<IInterface>(static_cast<IView*>(menu)))}});
  EXPECT_THROW(c->Perform(swapped.get()), EBaseException);
  // The columns forget a menu that is gone.
  bag->Clear();
  // Both parameter sets hold references to the menu view, so they are emptied before it is
  // finalised and dropped.
  swapped->Clear();
  Query<IObject>(Ptr<IInterface>(static_cast<IView*>(menu)))->Finalize();
  // The grid view was added after the menu, so pop_back would remove the wrong entry; the menu is
  // found by pointer instead.
  std::erase_if(made_, [&](const Ptr<IView>& v) { return v.get() == static_cast<IView*>(menu); });
  for (TColumn* col : grid->ActiveColumns()) EXPECT_EQ(col->PopupMenu(), nullptr) << col->FieldName;
}

}  // namespace
}  // namespace vt
