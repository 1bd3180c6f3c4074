// The view controllers: placing views into composite views and taking them
// out, binding a view to a model, finalizing views, and the popup menus
// whose choice comes from the dialog service.

#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/foundation/ObjectCache.h"
#include "lib/handbooks/LayerViews.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {
namespace {

// The comma expression runs setenv during static initialization, before main, because Qt reads the
// platform name when its application object is constructed. The last argument 0 keeps a value
// already set in the environment, so a run can still pick another platform.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Notes the last constraint it was given and otherwise lays out like its base. Implementing
// IAreaLayoutManager is what distinguishes it from the plain TLayoutManager used in the other case
// of the placing test.
class TAreaManager : public TLayoutManager, public virtual IAreaLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override {
    added = constraint;
    TLayoutManager::AddLayoutControl(control, constraint);
  }
  std::string added;
};

// The manager is set before a view is placed, so the placing controller finds it on the host.
Ptr<TControlCompositeView> Host(Ptr<ILayoutManager> manager) {
  auto host = Make<TControlCompositeView>(new TPanel(), true);
  host->Set_LayoutManager(manager);
  return host;
}

// The bounds start at 40 by 30 so that a later width of 0 can only come from the placing.
Ptr<TControlView> Child(const std::string& name) {
  auto v = NewControlView(new TPanel(), true);
  v->Set_Name(name);
  v->Get_Control()->SetBounds(0, 0, 40, 30);
  return v;
}

// Entries are written in list order. An entry left out is absent from the bag, which the tests
// keep apart from one given as Variant::Null().
Ptr<IParamValues> Bag(std::initializer_list<std::pair<const char*, Variant>> items) {
  auto b = Make<TParamValues>();
  for (auto& [n, v] : items) b->Set_Value(n, v);
  return b;
}

// The bag is borrowed for the call only. Callers may pass Bag(...).get() directly, since the
// temporary lives until the end of the full expression that holds the call.
void Perform(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }

// The scripted dialogs and the dialog texts are shared by the whole process, so both are emptied
// before and after each test. Otherwise an answer left unused by one test would be taken by the
// next menu.
class ViewControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLayerViewControllers();
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
};

// Runs the same placing and removal twice: with a plain manager the control must end up in the
// host's own control, with an area manager it must stay in the panel that already holds it.
TEST_F(ViewControllers, PlaceViewAddsTheControlUnlessAnAreaManagerTakesIt) {
  struct Case {
    bool area;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    auto area = Make<TAreaManager>();
    auto host = c.area ? Host(area) : Host(Make<TLayoutManager>());
    // An area container inside the host, where the area puts controls.
    auto* areaPanel = NewControl<TPanel>(dynamic_cast<TWinControl*>(host->Get_Control()), "area");
    auto child = Child("Старое");
    auto bag = Bag({{"Представление", Variant(Ptr<IView>(child))},
                    {"Подложка", Variant(Ptr<IView>(host))},
                    {"СвойстваРаскладки", Variant("EAST")},
                    {"ИмяПредставления", Variant("Новое")}});
    // The fake manager moves nothing into an area itself, so the test puts the control there by
    // hand. The parent check after the placing then shows whether the controller left it alone.
    if (c.area) child->Get_Control()->SetParent(areaPanel);
    // The host sits in a window, so that removing takes the view out of it.
    auto* window = new TForm();
    host->Get_Control()->SetParent(window);
    Perform("Платформа.Представления.ПоместитьПредставление", bag.get());
    // The view entered as "Старое"; the "ИмяПредставления" entry renames it, and the composite
    // finds it under the new name.
    EXPECT_EQ(child->Get_Name(), "Новое");
    EXPECT_EQ(child->Get_Width(), 0) << "placed at size 0 by 0";
    EXPECT_EQ(host->FindView("Новое").get(), static_cast<IView*>(child.get()));
    EXPECT_EQ(child->Get_Control()->Parent(), c.area ? static_cast<TWinControl*>(areaPanel)
                                                     : dynamic_cast<TWinControl*>(host->Get_Control()));
    // The text of "СвойстваРаскладки" reaches the manager unchanged as the constraint.
    if (c.area) EXPECT_EQ(area->added, "EAST");
    // Remove: out of the composite and out of its container.
    Perform("Платформа.Представления.УбратьПредставление", bag.get());
    EXPECT_FALSE(host->FindView("Новое"));
    EXPECT_EQ(child->Get_Control()->Parent(), nullptr);
    child->Finalize();
    // The host leaves the window before it is finalized, so its control is no longer a child when
    // the window is freed.
    host->Get_Control()->SetParent(nullptr);
    host->Finalize();
    FreeControl(window);
  }
}

// A null view makes the placing a no-op, and a missing view does the same for the removal. Only
// when a view is present does the removal require the host.
TEST_F(ViewControllers, NullsAndMissingEntriesDoNothing) {
  auto host = Host(Make<TLayoutManager>());
  auto child = Child("В");
  EXPECT_NO_THROW(Perform("Платформа.Представления.ПоместитьПредставление",
                      Bag({{"Представление", Variant::Null()}, {"Подложка", Variant(Ptr<IView>(host))}}).get()));
  EXPECT_NO_THROW(Perform("Платформа.Представления.УбратьПредставление", Bag({}).get()))
      << "no view: nothing, even without the host";
  // The view is given and "Подложка" is not, so this call gets past the check for a view and fails
  // on the missing host.
  EXPECT_THROW(Perform("Платформа.Представления.УбратьПредставление",
                   Bag({{"Представление", Variant(Ptr<IView>(child))}}).get()),
               ERequiredParamMissing);
  Perform("Платформа.ФинализироватьПредставление", Bag({{"Представление", Variant(Ptr<IView>(child))}}).get());
  EXPECT_FALSE(child->Finalized()) << "without \"Объект\" nothing is finalized";
  // The controller left the view alive, so the test has to finalize it itself.
  child->Finalize();
  host->Finalize();
}

// Without a window around the host, removal takes only the control away and the composite still
// lists the view. In the placing test, where the host has a parent, the view leaves the composite
// too.
TEST_F(ViewControllers, RemovingFromAHostWithoutParentGoesThroughTheHiddenForm) {
  auto host = Host(Make<TLayoutManager>());
  auto child = Child("В");
  auto bag = Bag({{"Представление", Variant(Ptr<IView>(child))}, {"Подложка", Variant(Ptr<IView>(host))}});
  Perform("Платформа.Представления.ПоместитьПредставление", bag.get());
  // The case depends on this state: a host with a parent would take the other way.
  ASSERT_EQ(host->Get_Control()->Parent(), nullptr);
  Perform("Платформа.Представления.УбратьПредставление", bag.get());
  EXPECT_EQ(child->Get_Control()->Parent(), nullptr);
  EXPECT_TRUE(host->FindView("В")) << "only the control leaves a host without parent";
  EXPECT_EQ(host->Get_Control()->Parent(), nullptr) << "the host leaves the hidden form again";
  child->Finalize();
  host->Finalize();
}

// One cache holds a view, an object that is no view, and a string, so each kind of entry can be
// tried. The calls that must change nothing come first, because the last one removes "Вид".
TEST_F(ViewControllers, FinalizeAndDestroyViewsKeptInACache) {
  auto cache = Make<TObjectCache>();
  auto view = Child("В");
  cache->Put("Вид", Variant(Ptr<IView>(view)), false);
  cache->Put("Не вид", Variant(Ptr<IObject>(Make<TObjectCache>())), false);
  cache->Put("Текст", Variant("строка"), false);
  const Variant c{Ptr<IObjectCache>(cache)};
  // A path to Null or to an object that is no view changes nothing.
  Perform("Платформа.Представления.УдалитьПредставлениеВКэше", Bag({{"Кэш", c}, {"ПутьВКэше", Variant("Нет")}}).get());
  // The key contains a space, so its path is written in quotes.
  Perform("Платформа.Представления.УдалитьПредставлениеВКэше",
      Bag({{"Кэш", c}, {"ПутьВКэше", Variant("\"Не вид\"")}}).get());
  EXPECT_TRUE(cache->Contains("Не вид"));
  EXPECT_ANY_THROW(Perform("Платформа.Представления.УдалитьПредставлениеВКэше",
                       Bag({{"Кэш", c}, {"ПутьВКэше", Variant("Текст")}}).get()))
      << "a value without an interface fails the conversion";
  // A null cache is passed over, which leaves "Вид" in place for the next call to finalize and
  // remove.
  Perform("Платформа.Представления.УдалитьПредставлениеВКэше", Bag({{"Кэш", Variant::Null()}, {"ПутьВКэше", Variant("Вид")}}).get());
  Perform("Платформа.Представления.УдалитьПредставлениеВКэше", Bag({{"Кэш", c}, {"ПутьВКэше", Variant("Вид")}}).get());
  EXPECT_TRUE(view->Finalized());
  EXPECT_FALSE(cache->Contains("Вид"));

  auto other = Child("Г");
  cache->Put("Другой", Variant(Ptr<IView>(other)), false);
  // Here "Объект" is present, the entry whose absence kept the view alive in the earlier test.
  // With the cache and path also given, the view is finalized and its entry dropped in one call.
  Perform("Платформа.ФинализироватьПредставление",
      Bag({{"Представление", Variant(Ptr<IView>(other))}, {"Объект", Variant(1)}, {"Кэш", c},
           {"ПутьВКэше", Variant("Другой")}})
          .get());
  EXPECT_TRUE(other->Finalized());
  EXPECT_FALSE(cache->Contains("Другой"));
  cache->Finalize();
}

// A bind that remembers its ends.
class TFakeBind : public TBaseObject, public virtual IObjectsBind {
 public:
  std::vector<std::string> ObjectNames() override { return {"Представление", "Модель"}; }
  // Every name other than "Модель" stands for the view end, here and in Set_Obj.
  Ptr<IInterface> Get_Obj(const std::string& name) override { return name == "Модель" ? model : view; }
  void Set_Obj(const std::string& name, const Ptr<IInterface>& obj) override {
    (name == "Модель" ? model : view) = obj;
  }
  // The assignment is also the result, so connecting sets the flag and reports success.
  bool Connect() override { return connected = true; }
  void Disconnect() override { connected = false; }
  bool Connected() override { return connected; }
  void ReconnectObjects(const std::string&) override {}
  void DisconnectObjects(const std::string&) override {}
  void Clear() override {}
  Ptr<IList> Get_ChildObjectsBind() override { return Make<TArrayList>(); }
  Ptr<IInterface> view, model;
  bool connected = false;
};

// The controller must write both ends and then call Connect; the fake records each step.
TEST_F(ViewControllers, BindToModelGivesTheBindItsEndsAndConnectsIt) {
  auto bind = Make<TFakeBind>();
  auto view = Child("В");
  auto model = Make<TObjectCache>();
  Perform("Платформа.Представления.СвязатьСМоделью",
      Bag({{"Представление", Variant(Ptr<IView>(view))},
           {"Модель", Variant(Ptr<IObject>(model))},
           {"Связь", Variant(Ptr<IObjectsBind>(bind))}})
          .get());
  EXPECT_TRUE(bind->connected);
  // The ends are kept as IInterface, and pointers to different bases of one object can differ.
  // Both sides are therefore brought to IObject before comparing.
  EXPECT_EQ(Query<IObject>(bind->view).get(), static_cast<IObject*>(view.get()));
  EXPECT_EQ(Query<IObject>(bind->model).get(), static_cast<IObject*>(model.get()));
  view->Finalize();
}

// Builds the numbered lists the menus read: the key is the item's number as text, the value its
// caption or group.
Ptr<IParamValues> NamesViewControllersTest(std::initializer_list<std::pair<const char*, const char*>> items) {
  auto b = Make<TParamValues>();
  for (auto& [k, v] : items) b->Set_Value(k, Variant(v));
  return b;
}

// A path queues an OK answer together with the menu item to pick; a null path queues nothing, so
// the menu is dismissed. The result is read back from the "Индекс" entry the controller writes
// into the same bag.
int Choose(const char* controller, IParamValues* bag, const char* path) {
  // Leftovers of the previous choice go first, since a path that matches no item might leave its
  // answer unused.
  ScriptedDialogs()->Reset();
  DialogTexts::Clear();
  if (path) {
    ScriptedDialogs()->PushAnswer(mrOk);
    DialogTexts::Push(path);
  }
  CreateController(controller)->Perform(bag);
  return bag->Get_Value("Индекс").AsInt();
}

// The list has the numbers 0, 1 and 3. Reading stops at the missing 2, so "Четвертый" never
// becomes an item and choosing it gives -1, the same result as dismissing the menu.
TEST_F(ViewControllers, MenuOfStringsStopsAtTheFirstMissingNumber) {
  const char* name = "Платформа.Представления.Меню.СоздатьИПоказатьМенюСНаборомСтрок";
  auto bag = Bag({{"СписокИмен", Variant(NamesViewControllersTest({{"0", "Первый"}, {"1", "Второй"}, {"3", "Четвертый"}}))}});
  struct Case {
    const char* path;
    int expected;
  } cases[] = {{"Второй", 1}, {"Первый", 0}, {"Четвертый", -1}, {nullptr, -1}};
  // The bag is shared by the cases, so each run has to overwrite the "Индекс" of the one before:
  // 1, 0, -1, -1.
  for (const auto& c : cases) EXPECT_EQ(Choose(name, bag.get(), c.path), c.expected) << (c.path ? c.path : "dismissed");
  // This looks at the last case run, so the null path must stay at the end of the table.
  const auto& journal = ScriptedDialogs()->Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().answer, mrCancel) << "a batch run dismisses the menu";
}

// Item 1 has group "А" and is reached as "А.Второй". Items 0 and 4 share the path "А.Первый", and
// the later one wins with 4. Item 2 has a blank group and stays at the top level; item 3 has no
// group entry, and the dot in its own caption "Б.В" forms the path.
TEST_F(ViewControllers, ExtendedMenuGroupsByDottedPaths) {
  const char* name = "Платформа.Представления.Меню.СоздатьИПоказатьМенюРасширенное";
  auto bag = Bag({{"СписокИмен", Variant(NamesViewControllersTest({{"0", "Первый"}, {"1", "Второй"}, {"2", "Третий"}, {"3", "Б.В"},
                                                {"4", "Первый"}}))},
                  {"НастройкаГрупп", Variant(NamesViewControllersTest({{"0", "А"}, {"1", "А"}, {"2", ""}, {"4", "А"}}))}});
  // "А" names a group rather than an item, and "Первый" lacks its group, so both give -1.
  struct Case {
    const char* path;
    int expected;
  } cases[] = {{"А.Второй", 1}, {"А.Первый", 4}, {"Третий", 2}, {"Б.В", 3}, {"А", -1}, {"Первый", -1}, {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(Choose(name, bag.get(), c.path), c.expected) << (c.path ? c.path : "dismissed");
}

}  // namespace
}  // namespace vt
