// Views built by name from the descriptions of a demo database, through the
// layers manager and the registered factories.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/db/DbFixture.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewStd.h"
#include "lib/layer/Layer.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/TabControlView.h"
#include <functional>
#include <typeinfo>
#include "platform/controls/SplitPanel.h"
#include "platform/controls/FramerControl.h"
#include "lib/screens/TreeModelDef.h"
#include <map>
#include <memory>
#include "platform/conditions/Conditions.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/db/Database.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Set during static initialization, ahead of main, because Qt reads the variable when its
// application object is made. A value already present is kept.
const bool kOffscreenViewsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The database is filled once for the suite, while every test gets its own project and layers
// manager. Rows a test adds would therefore be seen by the tests after it, which is why such tests
// delete them at the end.
class ViewsDb : public dbtest::DbSuite {
 protected:
  // The base prepares the database first, then the demo script runs, and the extra rows follow
  // because they refer to layers and descriptions of the demo.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    // Views of kinds 2 and NULL and an unregistered simple view (layer
    // 37001: ИД, ИмяПредставления, Вид); global styles with a parent
    // (37014: ИД, ИмяСтиля, ИДПредка) and their settings (37015: ИД,
    // ИДСтиля, ИмяСвойства, Значение); a style that is its own ancestor.
    for (const char* sql : {
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39901, 37001, 39901, 'Тест.ВидДва', 2)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39902, 37001, 39902, 'Тест.ВидПустой', NULL)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39903, 37001, 39903, 'Тест.Простой', 0)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39904, 37001, 39904, 'Тест.БезРаскладки', 1)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39911, 37014, 39911, 'Тест.Родитель', NULL)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39912, 37014, 39912, 'Тест.Потомок', 39911)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (39913, 37014, 39913, 'Тест.Круг', 39913)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (39921, 37015, 39921, 39911, 'A', '1')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (39922, 37015, 39922, 39911, 'B', '2')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (39923, 37015, 39923, 39912, 'a', '3')",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values (39924, 37015, 39924, 39912, 'C', '4')",
             // A composite (layout 8259930, border) whose second component is
             // the unregistered simple view "Тест.Простой" (37004: ИД, Имя,
             // ИДПредставления, ИДТипа; 37022: ИД, ИДРаскладки, Имя, Тип,
             // Класс, Источник, ИДВложенной, ИДСвойства).
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8259930, 37021, 8259930, 'Тест.СПропуском.Раскладка', 38001)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8259905, 37001, 8259905, 'Тест.СПропуском', 1, 8259930)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8259931, 37004, 8259931, 'Метка1', 8259905, 38012)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8259932, 37004, 8259932, 'Пропуск', 8259905, 39903)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField04) values (8259933, 37022, 8259933, 8259930, 'Метка1', 0, '', 'Представление', 38005)",
             "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField04) values (8259934, 37022, 8259934, 8259930, 'Пропуск', 0, '', 'Представление', 38009)",
         })
      qm->ProcessQuery(false, sql);
  }

  // The hooks are copied before the manager is created, so that TearDown can put back the state
  // from before the test.
  void SetUp() override {
    saved_ = LayersManagerHooks();
    // The project brings its own query manager, separate from the one that wrote the suite's rows.
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  // The test's own reference is released before DropManager, so it does not keep the manager
  // alive. The hooks are restored last, after the manager is gone.
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // The flag returned by the factory is dropped, so a view that was not made shows as an empty
  // pointer. Tests assert the result before using it.
  static Ptr<IView> View(const std::string& name) {
    Ptr<IView> v;
    ObjectFactory().CreateObjectGetItf<IView>(name, v);
    return v;
  }
  static std::string Caption(const Ptr<IView>& v) { return Query<IObject>(v)->Get_PropValue("Подпись").AsString(); }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

// Checks the order in which the modules registered themselves and that their factories and shared
// objects can be found afterwards.
TEST_F(ViewsDb, RegistrationRoutinesRunInTheManagersOrder) {
  std::vector<std::string> run = LastModuleInitRun();
  // Gives the position in the run. A name that did not run gives run.size(), which is greater than
  // the position of any name that did.
  auto at = [&](const char* n) { return std::find(run.begin(), run.end(), n) - run.begin(); };
  // The two comparisons chain: uViewDef before uLayerViews before uLayerLayouts.
  EXPECT_LT(at("uViewDef"), at("uLayerViews"));
  EXPECT_LT(at("uLayerViews"), at("uLayerLayouts"));
  for (const char* f : {"System.Views", "System.StyleSheetDefs", "System.GlobalStyleDefs", "System.LayoutsDef",
                        "System.Layouts"})
    EXPECT_TRUE(ObjectFactory().GetFactory(f)) << f;
  // These are single objects registered by name, in contrast to the factories checked above.
  EXPECT_TRUE(ObjectFactory().GetObject("FictiveForm"));
  EXPECT_TRUE(ObjectFactory().GetObject("FictiveDataset"));
  EXPECT_TRUE(ObjectFactory().CreateObject("Платформа.Представления.УстановитьРаскладку") ||
              CreateController("Платформа.Представления.УстановитьРаскладку"));
}

// The stored kind decides which interfaces a description has. Kind 1 adds ICompositeViewDef; kind
// 2 and NULL, inserted by the suite, are treated like 0. The last name is in lower case although
// the row is not, so the search ignores case as well.
TEST_F(ViewsDb, KindOneIsCompositeEveryOtherKindSimple) {
  struct Case {
    const char* name;
    bool composite;
  } cases[] = {{"Демо.Анкета", true}, {"Платформа.Представления.Метка", false}, {"Тест.ВидДва", false},
               {"тест.видпустой", false}};
  for (const auto& c : cases) {
    Ptr<IEntity> e = FindDescription(kViewsAlias, "ИмяПредставления", c.name);
    ASSERT_TRUE(e) << c.name;
    EXPECT_TRUE(Query<IViewDef>(e)) << c.name;
    // The simple kinds must fail this query, so the table compares the presence of the interface
    // with the expected flag.
    EXPECT_EQ(static_cast<bool>(Query<ICompositeViewDef>(e)), c.composite) << c.name;
  }
}

// The parent has A=1 and B=2, the child a=3 and C=4. The child's "a" matches "A" ignoring case and
// takes its first place with its own spelling and value, B is inherited, and C is appended, giving
// a=3, B=2, C=4.
TEST_F(ViewsDb, InheritedStyleValuesMergeByNameInTheParentsPlaces) {
  auto child = Query<IViewStyleDef>(FindDescription(kGlobalStylesAlias, "ИмяСтиля", "Тест.Потомок"));
  auto parent = Query<IViewStyleDef>(FindDescription(kGlobalStylesAlias, "ИмяСтиля", "Тест.Родитель"));
  ASSERT_TRUE(child && parent);
  Ptr<IList> merged = child->Get_PropValuesWithInherited();
  std::string text;
  for (int i = 0; i < merged->Count(); ++i) {
    auto v = merged->Get(i).AsItf<IPropertyValueDef>();
    text += v->Get_PropertyName() + "=" + v->Get_Value() + ";";
  }
  EXPECT_EQ(text, "a=3;B=2;C=4;");
  // A style without a parent has nothing to merge and returns its own list, the same object rather
  // than a copy.
  EXPECT_EQ(parent->Get_PropValuesWithInherited().get(), parent->Get_PropertyValues().get());
  // This row names itself as parent (39913), so following the ancestors would not end. The merge
  // must notice the repeat and raise an error naming the style.
  auto loop = Query<IViewStyleDef>(FindDescription(kGlobalStylesAlias, "ИмяСтиля", "Тест.Круг"));
  try {
    loop->Get_PropValuesWithInherited();
    // FAIL returns from the test instead of throwing, so the handler below sees only an exception
    // from the merge.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Циклическое наследование стиля \"Тест.Круг\"");
  }
  Ptr<IViewStyleDef> byFactory;
  // The factory finds the style by a name in another case, as the search by description does.
  EXPECT_TRUE(ObjectFactory().GetFactory("System.GlobalStyleDefs")->CreateObjectGetItf<IViewStyleDef>("тест.потомок", byFactory));
}

// Builds one screen from its stored description and checks each source of its look in turn: the
// components and their order, global, type and named styles, values computed from other
// components, and the nesting of containers.
TEST_F(ViewsDb, DescribedCompositeViewIsBuiltWithLayoutStylesAndSettings) {
  Ptr<IView> v = View("демо.анкета");
  ASSERT_TRUE(v);
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  ASSERT_TRUE(cv);
  std::string names;
  for (int i = 0; i < cv->ViewCount(); ++i) names += cv->Views(i)->Get_Name() + ";";
  // The views are listed flat in the order of the description, including those that sit inside
  // other containers.
  EXPECT_EQ(names, "Заголовок;Флаги;Согласие;Рассылка;ВариантДа;ВариантНет;Пояснение;Прокрутка;Подвал;");
  Ptr<IView> title = cv->FindView("Заголовок");
  EXPECT_EQ(Caption(title), "Анкета участника");
  // Global base (size 10) < its child (bold) < the named style (size 14).
  auto* label = dynamic_cast<TControlView*>(title.get());
  // The base style sets 10 and the named style 14; the one applied last wins. The bold flag comes
  // from the style in between, which the named style does not override.
  EXPECT_EQ(label->Get_PropValue("Шрифт.Размер").AsInt(), 14);
  EXPECT_EQ(label->Get_PropValue("Шрифт.Стиль").AsInt(), 1);
  EXPECT_EQ(Query<IViewControl>(title)->Get_Control()->Align(), alTop);
  // Type style of the check boxes; the value string reads the title.
  Ptr<IView> agree = cv->FindView("Согласие");
  // The height comes from the style for the type of control, not from the component itself.
  EXPECT_EQ(Query<IObject>(agree)->Get_PropValue("Высота").AsInt(), 22);
  // The tooltip is described as a value string that reads the title, so it equals the caption
  // checked above.
  EXPECT_EQ(Query<IObject>(agree)->Get_PropValue("Подсказка").AsString(), "Анкета участника");
  // Nested containers: the check boxes sit in the panel of "Флаги", the
  // second-row band of the cool bar starts a new row.
  TControl* flags = Query<IViewControl>(cv->FindView("Флаги"))->Get_Control();
  EXPECT_EQ(Query<IViewControl>(agree)->Get_Control()->Parent(), flags);
  TControl* footer = Query<IViewControl>(cv->FindView("Подвал"))->Get_Control();
  // The footer's parent is the cool bar itself, so its bands can be read from there.
  auto* cool = dynamic_cast<TCoolBar*>(footer->Parent());
  ASSERT_TRUE(cool);
  EXPECT_TRUE(cool->Bands().back().Break);
  // The area declared in the layout puts the area manager outside.
  auto container = Make<TLayoutContainer>(dynamic_cast<TWinControl*>(cv->Get_Control()), false);
  EXPECT_EQ(cv->Get_Control()->Parent(), nullptr) << "the form is left after the build";
  // The test holds the view, so it also has to end it; finalizing the composite closes the whole
  // screen.
  Query<IObject>(v)->Finalize();
}

// Checks a cheap question asked before a layer is read: could a stored description have this name?
// A "no" spares the read, so it must be right; a "yes" only means that the layer has to be looked
// at.
TEST_F(ViewsDb, ANameNoStoredDescriptionHoldsLeavesTheLayerUnreadAndARowWrittenSinceIsFound) {
  // FindCache belongs to the implementation class, so the shared manager is cast down to it.
  auto* system = dynamic_cast<TLayersEntityManagerImpl*>(SystemEntities().get());
  ASSERT_TRUE(system);
  Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views");
  Ptr<IObjectFactory> layouts = ObjectFactory().GetFactory("System.LayoutsDef");
  ASSERT_TRUE(views && layouts);
  // An earlier step may already have loaded the layouts layer. The check therefore compares the
  // state before and after instead of demanding that it is not loaded.
  const bool layoutsHeld = static_cast<bool>(system->FindCache(kLayoutsAlias));
  EXPECT_FALSE(layouts->ClassSupported("Тест.НетТакой"));
  EXPECT_EQ(static_cast<bool>(system->FindCache(kLayoutsAlias)), layoutsHeld)
      << "a name none of the stored layouts holds leaves their layer as it was";
  EXPECT_TRUE(layouts->ClassSupported("тест.спропуском.РАСКЛАДКА")) << "the stored names compare ignoring case";
  EXPECT_FALSE(StoredDescriptionMayHold(kViewsAlias, "ИмяПредставления", "Тест.Позже"));
  EXPECT_TRUE(StoredDescriptionMayHold(kViewsAlias, "ИмяПредставления", "тест.видДВА"));
  // When the field or the layer is unknown, nothing can be ruled out, so the answer is yes and the
  // reading of the layer decides.
  EXPECT_TRUE(StoredDescriptionMayHold(kViewsAlias, "НетТакогоПоля", "Тест.Позже")) << "the layer's read tells";
  EXPECT_TRUE(StoredDescriptionMayHold("Тест.НетТакогоСлоя", "Имя", "Тест.Позже"));
  // A row written since the names were read is found at the next question.
  auto qm = NewManager();
  qm->ProcessQuery(false,
                   "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) "
                   "values (8989701, 37001, 8989701, 'Тест.Позже', 0)");
  // The same question about the same name was answered with no a few lines above. The new row must
  // turn it to yes without a refresh in between.
  EXPECT_TRUE(StoredDescriptionMayHold(kViewsAlias, "ИмяПредставления", "Тест.Позже"));
  // The factory is asked only if the views layer is not held, because a layer already in memory
  // was read before the row was written.
  if (!system->FindCache(kViewsAlias)) EXPECT_TRUE(views->ClassSupported("Тест.Позже"));
  // The row is deleted and the system entities are refreshed, so that later tests find the suite's
  // own data.
  qm->ProcessQuery(false, "delete from LayerData where ID = 8989701");
  SystemEntityManagerRefresh();
}

// Each simple view starts with the defaults its description gives. The label has a caption, while
// the panel's default consists of blanks and is skipped, leaving the caption empty.
TEST_F(ViewsDb, SimpleViewsGetTheirDescribedDefaults) {
  Ptr<IView> label = View("Платформа.Представления.Метка");
  ASSERT_TRUE(label);
  EXPECT_EQ(Caption(label), "Метка");
  Ptr<IView> panel = View("Платформа.Представления.Панель");
  ASSERT_TRUE(panel);
  EXPECT_EQ(Caption(panel), "") << "a default of blanks is not written";
  // The row "Тест.Простой" exists, but no class is registered for it. The factory counts the name
  // as supported because it is described, and fails only when it has to make the view.
  EXPECT_THROW(ObjectFactory().GetFactory("System.Views")->CreateObject("Тест.Простой", nullptr), EClassNotSupported);
  EXPECT_TRUE(ObjectFactory().GetFactory("System.Views")->ClassSupported("Тест.Простой"));
  Query<IObject>(label)->Finalize();
  Query<IObject>(panel)->Finalize();
}

// The row has kind 1 but no layout, so the build fails after it has begun. The error must name the
// view, and no control may stay behind on the shared form.
TEST_F(ViewsDb, CompositeWithoutLayoutIsFinalizedAndLeavesNothingOnTheForm) {
  try {
    ObjectFactory().GetFactory("System.Views")->CreateObject("Тест.БезРаскладки", nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Не задана раскладка для составного представления: Тест.БезРаскладки");
  }
  // The build places controls on this form for the time being, so a count of 0 shows that the
  // failed one cleaned up after itself.
  auto* form = dynamic_cast<TWinControl*>(FictiveFormControl());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->ControlCount(), 0);
}

// Two requests for the same layout must not share a manager, since a manager serves the one view
// it is set on. An unknown name returns false instead of throwing.
TEST_F(ViewsDb, EachLayoutRequestGetsItsOwnManager) {
  auto layouts = ObjectFactory().GetFactoryAs<ILayoutFactory>("System.Layouts");
  Ptr<ILayoutManager> a, b;
  ASSERT_TRUE(layouts->CreateLayoutManager(kBorderLayoutName, a));
  ASSERT_TRUE(layouts->CreateLayoutManager(kBorderLayoutName, b));
  EXPECT_NE(a.get(), b.get());
  EXPECT_FALSE(layouts->CreateLayoutManager("Нет.Такого", a));
  Ptr<ILayoutStyle> layout;
  // The description of a layout comes from a different factory than the manager. It stores the
  // name of the manager to be made, here the border layout.
  ASSERT_TRUE(ObjectFactory().GetFactory("System.LayoutsDef")->CreateObjectGetItf<ILayoutStyle>("демо.анкета.раскладка", layout));
  EXPECT_EQ(layout->StyleVersion(), 100);
  EXPECT_EQ(layout->Get_LayoutManager(), kBorderLayoutName);
  EXPECT_EQ(layout->Get_Items()->Count(), 5);
  EXPECT_EQ(layout->Get_Items().get(), layout->Get_Items().get()) << "items are kept until the item layer changes";
  // At least one of the five items declares an area, which makes the area manager necessary for
  // this layout.
  EXPECT_TRUE(AreasExist(layout.get()));
}

// Reads the stored listener of the check box "Согласие" through the interfaces for controller
// connections. The row maps its parameter "Значение" to the container's "Рассылка.Доступность",
// which the click test further down uses.
TEST_F(ViewsDb, ListenerRowsAreControllerConnectionsOnTheirComponent) {
  auto component = Query<IComponentSettingsDef>(FindDescription(kViewStructureAlias, "ИмяКомпонента", "Согласие"));
  ASSERT_TRUE(component);
  Ptr<IList> listeners = component->Get_Listeners();
  ASSERT_EQ(listeners->Count(), 1);
  // One item answers to both interfaces: as a connection of a controller to a point, and as a
  // listener with its target and parameters.
  auto conn = listeners->Get(0).AsItf<IControllerConnectionDef>();
  auto listener = listeners->Get(0).AsItf<IListenerConnectionDef>();
  ASSERT_TRUE(conn && listener);
  EXPECT_EQ(conn->Get_ObjectPath(), "");
  EXPECT_EQ(conn->Get_PointName(), "Клик");
  EXPECT_EQ(conn->Get_ControllerName(), "Платформа.КонтроллерОтрицания");
  EXPECT_FALSE(conn->Get_Disabled());
  EXPECT_EQ(conn->Get_Priority(), 0);
  // Priority and condition can be set without an error, but the values are dropped and read as 0
  // and blank. The point name and the controller name refuse to be set at all.
  conn->Set_Priority(5);
  conn->Set_Condition("x");
  EXPECT_EQ(conn->Get_Priority(), 0);
  EXPECT_EQ(conn->Get_Condition(), "");
  EXPECT_THROW(conn->Set_PointName("Другое"), ENotImplemented);
  EXPECT_THROW(conn->Set_ControllerName("Другое"), ENotImplemented);
  EXPECT_EQ(listener->Get_Target()->Get_Name(), "Платформа.Представления.Чек");
  // Both getters return the same list, so the mapping seen by the controller side is the one
  // stored for the listener.
  EXPECT_EQ(listener->Get_ParamsPass().get(), conn->Get_ParamsMapping().get());
  auto pass = conn->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>();
  auto passDef = conn->Get_ParamsMapping()->Get(0).AsItf<IListenerParamPassDef>();
  ASSERT_TRUE(pass && passDef);
  EXPECT_EQ(pass->Get_ParamName(), "Значение");
  EXPECT_EQ(pass->Get_SourceName(), "Контейнер");
  EXPECT_EQ(pass->Get_SourceString(), "Рассылка.Доступность");
  // Direction 2 passes the value in and writes the result back, which is how the negation reaches
  // the other control.
  EXPECT_EQ(pass->Get_Direction(), 2);
  EXPECT_EQ(pass->Get_Converter(), "");
  // The parameter leads back to the very listener it was read from, not to a second object for the
  // same row.
  EXPECT_EQ(passDef->Get_ListenerConnection().get(), listener.get());
  // A simple view's settings have a new empty list of listeners each time.
  auto label = Query<IComponentSettingsDef>(FindDescription(kViewsAlias, "ИмяПредставления", "Платформа.Представления.Метка"));
  ASSERT_TRUE(label);
  // Both temporary lists live until the end of the comparison, so different addresses really mean
  // two lists.
  EXPECT_NE(label->Get_Listeners().get(), label->Get_Listeners().get());
  EXPECT_EQ(label->Get_Listeners()->Count(), 0);
}

// Three rows with the codes 0, 1 and 7 are read back as 0, 1 and 2: a code outside the known ones
// counts as 2.
TEST_F(ViewsDb, DirectionCodesReadAsZeroOneOrTwo) {
  auto qm = NewManager();
  for (const char* sql : {
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values (39931, 37007, 39931, 8140080, 9111, 0)",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values (39932, 37007, 39932, 8140080, 9111, 1)",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values (39933, 37007, 39933, 8140080, 9111, 7)"})
    qm->ProcessQuery(false, sql);
  // The directions are gathered by row number because the list also contains the parameters of the
  // demo, in an order the test does not rely on.
  std::map<long long, int> codes;
  auto list = SystemEntityList(kViewParamPassAlias);
  ASSERT_TRUE(list);
  for (int i = 0; i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    codes[e->Get_AttributeValue("ИД").AsInt64()] = Query<ICallerParamMappingDef>(e)->Get_Direction();
  }
  EXPECT_EQ(codes[39931], 0);
  EXPECT_EQ(codes[39932], 1);
  EXPECT_EQ(codes[39933], 2);
  // The parameter rows belong to a component of the demo, so they are removed before the next test
  // reads it.
  qm->ProcessQuery(false, "delete from LayerData where ID in (39931, 39932, 39933)");
}

// A click on "Согласие" runs the described controller: it receives the availability of "Рассылка",
// negates it and writes it back. The control starts enabled, the first click disables it and the
// second enables it again.
TEST_F(ViewsDb, ADescribedListenerRunsItsControllerWithTheContainersValues) {
  Ptr<IView> v = View("Демо.Анкета");
  ASSERT_TRUE(v);
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  TControl* agree = Query<IViewControl>(cv->FindView("Согласие"))->Get_Control();
  TControl* mail = Query<IViewControl>(cv->FindView("Рассылка"))->Get_Control();
  // The expected values below depend on this starting state, as each click only reverses what it
  // finds.
  ASSERT_TRUE(mail->Enabled());
  agree->Click();
  EXPECT_FALSE(mail->Enabled()) << "the negation wrote the availability back";
  agree->Click();
  EXPECT_TRUE(mail->Enabled());
  Query<IObject>(v)->Finalize();
}

// Every request must give a separate model without a root, so that filling one tree does not show
// up in another.
TEST_F(ViewsDb, TreeModelsComeEmptyFromTheRegisteredPrototype) {
  auto a = Query<ITreeModel>(ObjectFactory().CreateObject(kTreeModelName));
  auto b = Query<ITreeModel>(ObjectFactory().CreateObject(kTreeModelName));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_FALSE(a->GetRoot());
  // The view classes of the groups are registered under their names.
  for (const char* name : {"Дерево", "ДеревоБлоков", "ОкноВвода", "РедакторТекста", "ОкноСписка", "ОкноСпискаЧек",
                           "ОкноВводаСВыбором", "КнопкаСКартинкой", "ОффисныйБраузер", "КонтейнерРазделитель"}) {
    const std::string full = std::string("Платформа.Представления.") + name;
    Ptr<IView> view = View(full);
    ASSERT_TRUE(view) << full;
    // The name with a leading underscore stands for the bare control, the plain name for the view
    // around it. Both must be known to the factory.
    EXPECT_TRUE(ObjectFactory().GetFactory("System.Views")->ClassSupported("_" + full)) << full;
    Query<IObject>(view)->Finalize();
  }
  Ptr<IView> framer = View("Платформа.Представления.ОффисныйБраузер");
  // The value is written through the view and checked twice, once by reading the property back and
  // once on the control itself, to show that it was passed on.
  Query<IObject>(framer)->Set_PropValue("ПоказыватьМеню", Variant(false));
  EXPECT_FALSE(Query<IObject>(framer)->Get_PropValue("ПоказыватьМеню").AsBool());
  EXPECT_FALSE(dynamic_cast<TFramerControl*>(Query<IViewControl>(framer)->Get_Control())->Menubar());
  Query<IObject>(framer)->Finalize();
}

// Builds the explorer screen and checks three things: the two halves of the split pane, the
// settings each input control received, and the place and order of the controls in the bar below.
TEST_F(ViewsDb, ExplorerHasASplitPaneWithTreeAndMemoAboveTheInputControls) {
  Ptr<ILayoutManager> split;
  ASSERT_TRUE(ObjectFactory().GetFactoryAs<ILayoutFactory>("System.Layouts")->CreateLayoutManager(kSplitPaneLayoutName, split));
  EXPECT_TRUE(dynamic_cast<TSplitPaneLayout*>(split.get()));

  Ptr<IView> v = View("Демо.Проводник");
  ASSERT_TRUE(v);
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  ASSERT_TRUE(cv);
  // Looks up a component by its described name and returns the control inside its view.
  auto control = [&](const char* name) { return Query<IViewControl>(cv->FindView(name))->Get_Control(); };
  auto* pane = dynamic_cast<TSplitPane*>(control("Разделитель"));
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->Align(), alClient);
  // The description places the tree and the text in the pane's two sides; the pane must know
  // exactly these controls as its components.
  EXPECT_EQ(pane->LeftComponent(), control("Дерево"));
  EXPECT_EQ(pane->RightComponent(), control("Текст"));
  EXPECT_EQ(control("Текст")->Align(), alClient);
  EXPECT_EQ(control("Дерево")->Width(), 200);
  EXPECT_EQ(pane->SplitPanel()->Width(), 9);
  EXPECT_TRUE(pane->SplitPanel()->SplitButton()->Visible());
  EXPECT_EQ(pane->SplitPanel()->SplitButton()->Vector(), sbtLeft);
  // The described defaults and settings.
  auto* memo = dynamic_cast<TMemo*>(control("Текст"));
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "\"ПанелиПрокрутки\" = \"Обе\"";
  EXPECT_EQ(dynamic_cast<TEdit*>(control("Поиск"))->Caption(), "Поиск");
  // The index counts from 0, so the second entry is chosen. Its text, "Раскладки", is checked in
  // the test of the tool bars.
  EXPECT_EQ(dynamic_cast<TComboBox*>(control("Раздел"))->ItemIndex(), 1);
  EXPECT_EQ(dynamic_cast<TListBox*>(control("Список"))->Items(),
            (std::vector<std::string>{"Заявки", "Строки заявок", "Виды расходов"}));
  EXPECT_EQ(dynamic_cast<TCheckListBox*>(control("Флажки"))->ItemCount(), 2);
  EXPECT_EQ(control("Кнопка")->Caption(), "Обновить");
  // The input controls stand in the bar below in the described order.
  TWinControl* bar = control("Поиск")->Parent();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Align(), alBottom);
  std::string order;
  // The children are listed in the order the bar holds them, so the text fails on a wrong order as
  // well as on a missing or extra control.
  for (TControl* c : bar->ChildControls()) order += c->Name() + ";";
  EXPECT_EQ(order, "Поиск;Раздел;Список;Флажки;Кнопка;");
  for (const char* n : {"Раздел", "Список", "Флажки", "Кнопка"})
    EXPECT_EQ(control(n)->Parent(), bar) << n;
  Query<IObject>(v)->Finalize();
}

// Shown on a form as the host shows them, the tool bars of the explorer and
// of the bars view lie within their parents and hold their controls whole:
// tool buttons as high as the bar's buttons, other controls at their own
// height or, taller than the bar, at the height it has room for; the combo
// box shows its text from the first letter.
TEST_F(ViewsDb, ToolBarsOfTheScreensHoldTheirControlsWhole) {
  // Each case names a view, a control that is the bar or stands directly in it, and the heights
  // expected of single controls.
  struct Case {
    const char* view;
    const char* bar;
    // The heights the controls' classes give them; -1: cut to the bar's room.
    std::vector<std::pair<const char*, int>> ownHeights;
  } cases[] = {
      {"Демо.Проводник", "Поиск", {{"Поиск", 21}, {"Раздел", 21}, {"Список", -1}, {"Флажки", -1}, {"Кнопка", 22}}},
      {"Демо.Панели", "Инструменты", {{"Навигатор", 25}, {"Применить", 25}}},
  };
  for (const Case& c : cases) {
    Ptr<IView> v = View(c.view);
    ASSERT_TRUE(v) << c.view;
    auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
    ASSERT_TRUE(cv) << c.view;
    // Returns null for a name the view does not have, because "Раздел" is asked of both screens
    // and exists only in the explorer.
    auto control = [&](const char* name) -> TControl* {
      Ptr<IView> child = cv->FindView(name);
      return child ? Query<IViewControl>(child)->Get_Control() : nullptr;
    };
    auto form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 640, 420);
    TControl* screen = cv->Get_Control();
    // The screen fills a form of 640 by 420. Only then do the bars get their final sizes, so
    // everything is measured after this.
    screen->SetParent(form.get());
    screen->SetAlign(alClient);
    TControl* named = control(c.bar);
    ASSERT_TRUE(named) << c.view;
    // "Инструменты" is the tool bar itself, while "Поиск" is a control standing in one. In the
    // second case the parent is taken.
    auto* bar = dynamic_cast<TToolBar*>(named) ? dynamic_cast<TToolBar*>(named) : dynamic_cast<TToolBar*>(named->Parent());
    ASSERT_TRUE(bar) << c.view;
    const TBounds room = bar->Parent()->ClientRect();
    EXPECT_GE(bar->Top(), room.Top) << c.view;
    EXPECT_LE(bar->Top() + bar->Height(), room.Top + room.Height) << c.view << ": the bar is cut";
    EXPECT_LE(bar->Left() + bar->Width(), room.Left + room.Width) << c.view << ": the bar is cut";
    // The lowest line a control may reach: the client height, less 2 if the bar draws a bottom
    // edge. With a height of 30 that is 28 with the edge and 30 without it.
    const int bottom = bar->ClientHeight() - (bar->EdgeBorders() & ebBottom ? 2 : 0);
    for (TControl* child : bar->ChildControls()) {
      // Hidden controls take no room in the bar, so their bounds say nothing.
      if (!child->Visible()) continue;
      EXPECT_GE(child->Top(), 0) << c.view << " " << child->Name();
      EXPECT_LE(child->Top() + child->Height(), bottom) << c.view << " " << child->Name() << ": cut by the bar";
      if (dynamic_cast<TToolButton*>(child)) EXPECT_EQ(child->Height(), bar->ButtonHeight()) << child->Name();
    }
    for (const auto& [name, own] : c.ownHeights) {
      ASSERT_TRUE(control(name)) << c.view << " " << name;
      // A positive entry must match exactly. With -1 the control is taller than the bar and is cut
      // to bottom - 2, so a bottom of 28 gives 26.
      EXPECT_EQ(control(name)->Height(), own > 0 ? own : bottom - 2) << c.view << " " << name;
    }
    if (auto* combo = dynamic_cast<TComboBox*>(control("Раздел"))) {
      EXPECT_EQ(combo->Caption(), "Раскладки");
      ASSERT_TRUE(combo->lineEdit());
      EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0) << "the combo box shows its text from the first letter";
    }
    // The screen is taken off the form before either is destroyed, since the view ends its own
    // control and the form goes at the end of the loop.
    screen->SetParent(nullptr);
    Query<IObject>(v)->Finalize();
  }
}

// The composite inserted by the suite has two components, of which "Пропуск" refers to a view
// without a registered class. The build must go on and put an empty panel in its place.
TEST_F(ViewsDb, AComponentOfAnUnregisteredSimpleViewIsLeftOut) {
  Ptr<IView> v = View("Тест.СПропуском");
  ASSERT_TRUE(v) << "the rest of the screen is built";
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  ASSERT_EQ(cv->ViewCount(), 2);
  EXPECT_EQ(cv->Views(0)->Get_Name(), "Метка1");
  EXPECT_EQ(Query<IViewControl>(cv->Views(0))->Get_Control()->Align(), alTop);
  // The left-out component is a hidden empty panel where the layout puts it.
  TControl* standIn = Query<IViewControl>(cv->FindView("Пропуск"))->Get_Control();
  EXPECT_STREQ(standIn->ClassName(), "TPanel");
  EXPECT_FALSE(standIn->Visible());
  EXPECT_EQ(standIn->Parent(), cv->Get_Control());
  Query<IObject>(v)->Finalize();
}

// The layer screen: the standard names in their containers, the grid view
// of the registered group, and the dataset written through the object path
// the screen's init pipeline uses.
TEST_F(ViewsDb, LayerScreenNamesItsPartsAndTakesTheDatasetThroughAPath) {
  Ptr<IView> v = View("Демо.Заявки.Представление");
  ASSERT_TRUE(v);
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  // Returns null for a missing component, so the assertions below can report it by name.
  auto control = [&](const char* name) -> TControl* {
    Ptr<IView> child = cv->FindView(name);
    return child ? Query<IViewControl>(child)->Get_Control() : nullptr;
  };
  Ptr<IView> grid = cv->FindView("grid");
  ASSERT_TRUE(grid);
  ASSERT_TRUE(control("grid"));
  EXPECT_STREQ(control("grid")->ClassName(), "TCoolGrid") << "the group \"Грид\" makes the grid view";
  TControl* table = control("ryedaktortablicy");
  ASSERT_TRUE(table);
  // The nesting goes from the grid to the table editor and from there to the screen itself.
  EXPECT_EQ(control("grid")->Parent(), table);
  EXPECT_EQ(table->Parent(), cv->Get_Control());
  ASSERT_TRUE(control("panyeltmdyetalizacij"));
  EXPECT_EQ(control("panyeltmdyetalizacij")->Parent(), cv->Get_Control());
  EXPECT_EQ(control("panyeltmdyetalizacij")->Align(), alBottom);
  // Parts of groups this build does not register are left out; the others
  // sit where the layout puts them.
  Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views");
  for (const char* name : {"panyeltminstrymyentov", "knopka_pokazdyetalizacii", "navigatordannyh", "panyeltmstatusa",
                           "syelyektordyetalizacii"}) {
    ASSERT_TRUE(control(name)) << name;
    EXPECT_TRUE(control(name)->Parent()) << name;
  }
  EXPECT_EQ(control("panyeltminstrymyentov")->Parent(), table);
  EXPECT_EQ(control("syelyektordyetalizacii")->Parent(), control("panyeltmdyetalizacij"));
  EXPECT_TRUE(views->ClassSupported("Платформа.Представления.Грид.КнопкаУправления"));

  Ptr<ILayer> layer;
  // Creates the layer by name through the manager set up for this test. It is opened before its
  // dataset is handed to the grid.
  manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, layer);
  layer->Open(CoVariables::Create(), false);
  // The path starts at the screen in "ИсходныйОбъект". Its first step, "grid", finds the
  // component, and the second, "Dataset", names the property that receives the value.
  Ptr<IParamValues> bag = NewParams({{"ИсходныйОбъект", Variant(Ptr<IInterface>(v))},
                                     {"Маршрут", Variant("grid.Dataset")},
                                     {"Значение", Variant(static_cast<IInterface*>(static_cast<IObject*>(layer->GetData())))}});
  CreateController("Платформа.ЗаписатьОбъект")->Perform(bag.get());
  // The dataset has several interface bases, so both the written and the expected pointer take the
  // same way through IObject to IInterface. Otherwise the addresses could differ for the same
  // object.
  EXPECT_EQ(Query<IObject>(grid)->Get_PropValue("Dataset").AsInterface().get(),
            static_cast<IInterface*>(static_cast<IObject*>(layer->GetData())));
  EXPECT_EQ(layer->GetData()->RecNo(), 1) << "a browsing set starts at its first record";
  Query<IObject>(v)->Finalize();
}

// Controls and views of the registered names are made by the class factory
// of their kind; the composite factory answers only described composites.
TEST_F(ViewsDb, RegisteredNamesAreMadeByTheirKindsFactories) {
  auto views = ObjectFactory().GetFactory("System.Views");
  ASSERT_TRUE(views);
  // Each row links a registered name to the class of its control and to a test for the class of
  // its view.
  struct TCase {
    const char* element;
    const char* controlClass;
    std::function<bool(IView*)> isView;
  };
  // The label's test compares the exact type, because a dynamic_cast to TControlView would also
  // accept a class derived from it. The other rows ask for their special view class.
  const TCase cases[] = {
      {"Кнопка", "TButton", [](IView* v) { return dynamic_cast<TButtonView*>(v) != nullptr; }},
      {"ПанельИнструментов.Кнопка", "TToolButton", [](IView* v) { return dynamic_cast<TToolButtonView*>(v) != nullptr; }},
      {"ПанельИнструментов", "TToolBar", [](IView* v) { return dynamic_cast<TToolBarView*>(v) != nullptr; }},
      {"ПанельСтатуса", "TStatusBar", [](IView* v) { return dynamic_cast<TStatusBarView*>(v) != nullptr; }},
      {"НавигаторДанных", "TDBNavigatorEx", [](IView* v) { return dynamic_cast<TDBNavigatorView*>(v) != nullptr; }},
      {"ПанельЗакладок", "TTabControl", [](IView* v) { return dynamic_cast<TTabControlView*>(v) != nullptr; }},
      {"Метка", "TLabel", [](IView* v) { return typeid(*v) == typeid(TControlView); }},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("Платформа.Представления.") + c.element;
    EXPECT_TRUE(views->ClassSupported(name)) << name;
    EXPECT_TRUE(views->ClassSupported("_" + name)) << name;
    // With the underscore the factory makes only a holder with the control in it, without a view.
    Ptr<IViewControl> control = Query<IViewControl>(ObjectFactory().CreateObject("_" + name));
    ASSERT_TRUE(control && control->Get_Control()) << name;
    EXPECT_STREQ(control->Get_Control()->ClassName(), c.controlClass);
    // Take moves the control out of the holder, so the test becomes responsible for freeing it.
    FreeControl(dynamic_cast<TControlHolder*>(control.get())->Take());
    Ptr<IView> v = View(name);
    ASSERT_TRUE(v) << name;
    EXPECT_TRUE(c.isView(v.get())) << name;
    EXPECT_STREQ(Query<IViewControl>(v)->Get_Control()->ClassName(), c.controlClass);
    Query<IObject>(v)->Finalize();
  }
  // Described composites are supported; names described nowhere are not.
  EXPECT_TRUE(views->ClassSupported("Демо.Панели"));
  // This name is neither registered nor described, in contrast to the composite above, which is
  // known only through its description.
  EXPECT_FALSE(views->ClassSupported("Демо.НетТакого"));
}

// Builds the second demo screen and checks how described settings arrive in the bars: sets of
// flags, styles of buttons, lists of tabs and panels, and a text computed from the view.
TEST_F(ViewsDb, BarsViewHasToolBarTabsAndStatusBar) {
  Ptr<IView> v = View("Демо.Панели");
  ASSERT_TRUE(v);
  auto* cv = dynamic_cast<TControlCompositeView*>(v.get());
  ASSERT_TRUE(cv);
  auto control = [&](const char* name) { return Query<IViewControl>(cv->FindView(name))->Get_Control(); };
  auto* bar = dynamic_cast<TToolBar*>(control("Инструменты"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->EdgeBorders(), unsigned(ebTop | ebBottom));
  EXPECT_EQ(bar->EdgeInner(), esRaised);
  EXPECT_EQ(bar->EdgeOuter(), esLowered);
  std::string order;
  for (TControl* c : bar->ChildControls()) order += c->Name() + ";";
  // The navigator and an ordinary button stand among the tool buttons, and all five keep the order
  // of the description.
  EXPECT_EQ(order, "Добавить;Удалить;Отметка;Навигатор;Применить;");
  auto* check = dynamic_cast<TToolButton*>(control("Отметка"));
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Style(), tbsCheck);
  EXPECT_TRUE(check->Down());
  EXPECT_EQ(dynamic_cast<TButton*>(control("Применить"))->ModalResult(), 1);
  // The visible buttons are stored as a set of bits; the five chosen here add up to 527.
  EXPECT_EQ(Query<IObject>(cv->FindView("Навигатор"))->Get_PropValue("VisibleButtons").AsInt(), 1 | 2 | 4 | 8 | 512);
  auto* tabs = dynamic_cast<TTabControl*>(control("Закладки"));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Общие", "Строки", "История"}));
  EXPECT_EQ(tabs->Align(), alClient);
  auto* status = dynamic_cast<TStatusBar*>(control("Статус"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Align(), alBottom);
  // Asserted rather than expected, because the lines below read the panels 0 to 2 by index.
  ASSERT_EQ(status->Panels().size(), 3u);
  EXPECT_EQ(status->PanelText(0), "Готово");
  EXPECT_EQ(status->PanelText(1), "Записей: 0");
  // The last panel shows the name of the screen it belongs to.
  EXPECT_EQ(status->PanelText(2), "Демо.Панели");
  EXPECT_EQ(status->Panels()[1].Width, 150);
  Query<IObject>(v)->Finalize();
}

}  // namespace
}  // namespace vt
