// The layer screen "Демо.Заявки" of the demo database shown as a user
// interface in the project section: it opens its own layer, its grids show
// the requests and the current request's lines, and the Ctrl keys typed in
// its grids reach the screen-key routines through the grid view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <cstdlib>
#include <map>

#include "lib/com/VizaZover.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/controls/ObjectRefs.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreenLayerScreenDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class TFuncControllerLayerScreenDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TFuncControllerLayerScreenDbTest(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* p) override { f_(p); }

 private:
  std::function<void(IParamValues*)> f_;
};

class LayerScreenDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }

  void SetUp() override {
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    // The screen's side pictures come from the demo configuration registry.
    std::string config = VANTOR_DB_DEMO;
    config = config.substr(0, config.rfind('/') + 1) + "demo-config.xml";
    Ptr<IRegistry> registry = NewRegistry(config);
    registry->Load();
    p->SetRegistry(registry);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    if (section_) section_->Finalize();
    section_ = nullptr;
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // Shows the screen in a new section; initial values as a caller gives them.
  void Show(IParamValues* initial = nullptr) {
    section_ = Make<TaxVizaZover>();
    section_->SwitchTo("Демо.Заявки", initial);
    section_->Control()->Widget()->resize(760, 480);
    section_->Control()->Widget()->show();
    ProcessMessages();
    Ptr<IUserInterface> ui = section_->Current();
    ASSERT_TRUE(ui);
    view_ = ui->Get_View();
    ASSERT_TRUE(view_);
    main_ = GridAt("grid");
    lines_ = GridAt("stroki.grid");
    ASSERT_TRUE(main_ && lines_);
  }
  TCoolGrid* GridAt(const std::string& path) {
    auto vc = Query<IViewControl>(FindValueInObjects(Variant(Ptr<IInterface>(view_)), path).AsInterface());
    return vc ? dynamic_cast<TCoolGrid*>(vc->Get_Control()) : nullptr;
  }
  TControl* Named(TControl* root, const std::string& name) {
    if (root->Name() == name) return root;
    if (auto* w = dynamic_cast<TWinControl*>(root))
      for (TControl* c : w->ChildControls())
        if (TControl* found = Named(c, name)) return found;
    return nullptr;
  }
  // The "Заявка" of every line the lines grid shows.
  static std::vector<int> RequestsOfLines(TCoolGrid* grid) {
    std::vector<int> out;
    TStaticSet* set = grid->DataSet();
    if (!set || !set->Active()) return out;
    for (int r = 0; r < set->VisibleCount(); ++r) {
      set->SetRecNo(r + 1);
      out.push_back(set->FieldByName("Заявка")->AsInteger());
    }
    if (set->VisibleCount() > 0) set->First();
    return out;
  }
  // A key typed in the grid's table, as the user types it.
  static void Type(TCoolGrid* grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(grid->View(), &press);
  }
  static bool HasFocus(TCoolGrid* grid) {
    QWidget* f = QApplication::focusWidget();
    return f && (f == grid->Widget() || grid->Widget()->isAncestorOf(f));
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<TaxVizaZover> section_;
  Ptr<IView> view_;
  TCoolGrid* main_ = nullptr;
  TCoolGrid* lines_ = nullptr;
};

// Without initial values the screen makes its own layer, opens it and
// shows the requests above and the lines of the current request below;
// moving to another request shows that request's lines.
TEST_F(LayerScreenDb, OpensItsLayerAndShowsTheCurrentRequestsLines) {
  Show();
  ASSERT_TRUE(main_->DataSet() && main_->DataSet()->Active());
  TStaticSet* requests = main_->DataSet();
  ASSERT_EQ(requests->VisibleCount(), 2);
  const int first = requests->FieldByName("ID")->AsInteger();
  std::vector<int> shown = RequestsOfLines(lines_);
  ASSERT_FALSE(shown.empty()) << "the first request has lines";
  for (int r : shown) EXPECT_EQ(r, first);
  EXPECT_TRUE(main_->DataSet() != lines_->DataSet());

  requests->Next();
  const int second = requests->FieldByName("ID")->AsInteger();
  ASSERT_NE(second, first);
  shown = RequestsOfLines(lines_);
  ASSERT_FALSE(shown.empty()) << "the second request has lines";
  for (int r : shown) EXPECT_EQ(r, second);
  requests->First();
  for (int r : RequestsOfLines(lines_)) EXPECT_EQ(r, first);

  // The navigator and the grid's "Слой" are the screen's layer's.
  Ptr<IObject> grid = Query<IObject>(FindValueInObjects(Variant(Ptr<IInterface>(view_)), "grid").AsInterface());
  Ptr<ILayer> layer = section_->Current()->Get_PropertyValue("Слой").AsItf<ILayer>();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetAlias(), "Бюджет.Заявки");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Get_PropValue("Слой").AsItf<ILayer>(), layer);
  EXPECT_EQ(main_->DataSet(), layer->GetData());
  auto* nav = dynamic_cast<TDBNavigatorEx*>(Named(section_->Control(), "navigatordannyh"));
  ASSERT_TRUE(nav);
  EXPECT_EQ(nav->DataSet(), layer->GetData());
  // The detail selector names the lines.
  auto* tabs = dynamic_cast<TTabControl*>(Named(section_->Control(), kDetailSelectorName));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->Tabs(), std::vector<std::string>{"Строки заявки"});
}

// The open controllers by their registered names: "…ЕслиНеОткрыты" leaves
// an open layer as it is (its unsaved row stays); "Параметры" that is not a
// set of named values is refused before the layer is touched.
TEST_F(LayerScreenDb, OpenControllersOpenOnlyWhatIsNotOpen) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, layer);
  ASSERT_TRUE(layer);
  ASSERT_FALSE(layer->GetData()->Active());
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
  CreateController("Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты")->Perform(bag.get());
  ASSERT_TRUE(layer->GetData()->Active());
  EXPECT_EQ(layer->GetData()->VisibleCount(), 2);
  TStaticSet* data = layer->GetData();
  auto numbers = [&] {
    std::string text;
    for (int r = 1; r <= data->VisibleCount(); ++r) {
      data->SetRecNo(r);
      text += data->FieldByName("Номер")->AsString() + ";";
    }
    return text;
  };
  data->First();
  data->Edit();
  data->FieldByName("Номер")->SetValue(Variant("З-099"));
  data->Post();
  CreateController("Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты")->Perform(bag.get());
  EXPECT_EQ(numbers(), "З-099;З-002;") << "an open layer is not opened again";
  CreateController("Платформа.Слои.ОткрытьДанные")->Perform(bag.get());
  EXPECT_EQ(numbers(), "З-001;З-002;") << "opened again from the database";

  bag->Set_Value("Параметры", Variant(Ptr<IInterface>(NewParams())));
  EXPECT_THROW(CreateController("Платформа.Слои.ОткрытьДанные")->Perform(bag.get()), Exception);
  Ptr<IParamValues> none = NewParams();
  EXPECT_THROW(CreateController("Платформа.Слои.ОткрытьДанные")->Perform(none.get()), Exception);
}

// A caller's layer (here opened on the second request only) is the one the
// screen shows: it is not replaced and not opened again.
TEST_F(LayerScreenDb, ACallersLayerIsKept) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {"Номер"}, {"З-002"});
  ASSERT_EQ(layer->GetData()->VisibleCount(), 1);
  const int id = layer->GetData()->FieldByName("ID")->AsInteger();
  Ptr<IParamValues> initial = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
  Show(initial.get());
  EXPECT_EQ(main_->DataSet(), layer->GetData());
  EXPECT_EQ(layer->GetData()->VisibleCount(), 1);
  std::vector<int> shown = RequestsOfLines(lines_);
  ASSERT_FALSE(shown.empty());
  for (int r : shown) EXPECT_EQ(r, id);
}

// A caller's layer in which nothing was found: the screen is shown empty,
// the requests grid without rows and the lines grid without data.
TEST_F(LayerScreenDb, ALayerWithoutRowsGivesAnEmptyScreen) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {"Номер"}, {"З-999"});
  ASSERT_EQ(layer->GetData()->VisibleCount(), 0);
  Ptr<IParamValues> initial = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
  Show(initial.get());
  EXPECT_EQ(main_->DataSet(), layer->GetData());
  EXPECT_TRUE(RequestsOfLines(lines_).empty());
}

// The Ctrl keys typed in the screen's grids: Ctrl+L opens the details and
// moves to the lines grid, Ctrl+; and Ctrl+' move between the grids, and
// Ctrl+] and Ctrl+[ typed in the lines grid change the detail tab through
// the section's message, stopping at the ends.
TEST_F(LayerScreenDb, CtrlKeysOpenTheDetailsMoveBetweenTheGridsAndChangeTheTab) {
  Show();
  auto* button = dynamic_cast<TToolButton*>(Named(section_->Control(), kShowDetailsButtonName));
  auto* tabs = dynamic_cast<TTabControl*>(Named(section_->Control(), kDetailSelectorName));
  ASSERT_TRUE(button && tabs);
  EXPECT_FALSE(button->Down());

  main_->SetFocus();
  Type(main_, Qt::Key_L);
  EXPECT_TRUE(button->Down()) << "Ctrl+L presses the show-details button";
  EXPECT_TRUE(HasFocus(lines_)) << "opened: the lines grid";
  Type(lines_, Qt::Key_Semicolon);
  EXPECT_TRUE(HasFocus(main_)) << "Ctrl+; goes to the main grid";
  Type(main_, Qt::Key_Apostrophe);
  EXPECT_TRUE(HasFocus(lines_)) << "Ctrl+' goes to the lines grid";
  Type(main_, Qt::Key_L);
  EXPECT_FALSE(button->Down());
  EXPECT_TRUE(HasFocus(main_)) << "closed: back to the main grid";

  // A second tab beside the lines, written through the selector's view.
  Ptr<IObject> selector =
      Query<IObject>(FindValueInObjects(Variant(Ptr<IInterface>(view_)), kDetailSelectorName).AsInterface());
  ASSERT_TRUE(selector);
  selector->Set_PropValue("Закладки", Variant("\"Строки заявки\",Итоги"));
  ASSERT_EQ(tabs->Tabs().size(), 2u);
  tabs->SetTabIndex(0);
  struct Case {
    Qt::Key key;
    int expected;
  } cases[] = {{Qt::Key_BracketRight, 1}, {Qt::Key_BracketRight, 1}, {Qt::Key_BracketLeft, 0},
               {Qt::Key_BracketLeft, 0}};
  for (const auto& c : cases) {
    Type(lines_, c.key);
    ProcessMessages();
    EXPECT_EQ(tabs->TabIndex(), c.expected) << c.key;
  }
  // Typed in the main grid (no detail selector above it) the tab stays.
  Type(main_, Qt::Key_BracketRight);
  ProcessMessages();
  EXPECT_EQ(tabs->TabIndex(), 0);

  // Without Ctrl the keys are the grid's own.
  Type(main_, Qt::Key_L, Qt::NoModifier);
  EXPECT_FALSE(button->Down());
}

// The grids of the screen are set up by the layers' customizers: the
// columns of the described fields in field order with their labels (a
// reference shows through its linked fields), the hidden (system) fields
// without a visible column, so the first column shown is a user field.
// A set-up of its own fires "ДоНастройкиГрида" and "ПослеНастройкиГрида"
// with the layer and the grid, and replaces the columns, not adds to them.
TEST_F(LayerScreenDb, GridsAreSetUpFromTheLayersFields) {
  Show();
  auto shown = [](TCoolGrid* g) {
    std::string text;
    for (TColumn* c : g->ActiveColumns()) text += c->Caption() + ";";
    return text;
  };
  EXPECT_EQ(shown(main_).rfind("Номер;Дата;Организация;Состояние;Сумма, руб.;", 0), 0u) << shown(main_);
  EXPECT_EQ(shown(lines_).rfind("Наименование вида расходов;Код вида расходов;", 0), 0u) << shown(lines_);
  for (TCoolGrid* g : {main_, lines_})
    for (const char* system : {"ID", "TaskRef", "AcceptDate", "RejectDate", "DateOpen", "DateClose", "AttachedFiles"}) {
      TColumn* c = g->ColumnByFieldName(system);
      EXPECT_TRUE(!c || !c->Visible()) << system << ": a hidden field shows no column";
    }
  ASSERT_TRUE(lines_->ColumnByFieldName("ВидРасходов"));
  EXPECT_FALSE(lines_->ColumnByFieldName("ВидРасходов")->Visible()) << "the reference itself is a hidden column";
  ASSERT_TRUE(main_->ColumnByFieldName("Номер"));
  EXPECT_GT(main_->ColumnByFieldName("Номер")->Width, 40);

  Ptr<ILayer> layer = section_->Current()->Get_PropertyValue("Слой").AsItf<ILayer>();
  ASSERT_TRUE(layer);
  struct TSeen : TBaseObject, IController {
    std::string events;
    ILayer* layer = nullptr;
    TCoolGrid* grid = nullptr;
    int columns = -1;
    explicit TSeen(std::string name) : name_(std::move(name)) {}
    void Perform(IParamValues* p) override {
      events += name_ + ";";
      layer = p->Get_Value("Слой").AsItf<ILayer>().get();
      grid = ObjectOf<TCoolGrid>(p->Get_Value("Грид"));
      columns = grid ? grid->ColumnCount() : -1;
    }
    std::string name_;
  };
  auto before = Make<TSeen>("до");
  auto after = Make<TSeen>("после");
  layer->ConnectController("ДоНастройкиГрида", before);
  layer->ConnectController("ПослеНастройкиГрида", after);
  // The state-name column the screen adds after its set-up is not the
  // layer's: a set-up again gives the layer's columns alone.
  const int count = main_->ColumnCount() - 1;
  ASSERT_EQ(main_->ActiveColumns().back()->Title.Caption, "Состояние документа");
  auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer());
  ASSERT_TRUE(services);
  services->CustomizeGrid(*main_);
  EXPECT_EQ(before->events, "до;");
  EXPECT_EQ(after->events, "после;");
  EXPECT_EQ(after->layer, layer.get());
  EXPECT_EQ(after->grid, main_);
  EXPECT_EQ(after->columns, count) << "the set-up is done when the layer hears of it";
  EXPECT_EQ(main_->ColumnCount(), count) << "a second set-up replaces the columns";

  // Handing the grid the dataset it already shows keeps the columns as the
  // user left them; no set-up runs.
  main_->ColumnByFieldName("Номер")->Width = 222;
  Ptr<IInterface> gridView = FindValueInObjects(Variant(Ptr<IInterface>(view_)), "grid").AsInterface();
  CreateController("Платформа.Представления.Навигатор.ПривязкаДанныхКСлою")
      ->Perform(NewParams({{"Навигатор", Variant(gridView)}, {"Слой", Variant(Ptr<IInterface>(layer))}}).get());
  EXPECT_EQ(main_->ColumnByFieldName("Номер")->Width, 222);
  EXPECT_EQ(after->events, "после;");
}

// The requests grid shows the side pictures of the schema
// "Демо.СостоянияЗаявок": the picture "Рассмотрение" answers by the
// acceptance and rejection dates of each request, its images (rejected,
// accepted) join the grid's record images, and the screen's cache keeps
// the bind of the picture; the lines grid has none. The tool bar's
// pictures come from the registry too.
TEST_F(LayerScreenDb, RequestsShowTheirSidePicturesAndToolBarPictures) {
  Show();
  ASSERT_TRUE(main_->RecordImages());
  // The review picture's two images and the request states' seven.
  EXPECT_EQ(main_->RecordImages()->Count(), 9);
  TStaticSet* requests = main_->DataSet();
  std::map<std::string, std::string> answers;
  for (int r = 0; r < requests->VisibleCount(); ++r) {
    std::vector<int> images;
    std::string hint;
    main_->RecordImageIndexes(r, images, hint);
    requests->SetRecNo(r + 1);
    std::string shown;
    for (int i : images) shown += std::to_string(i) + " ";
    answers[requests->FieldByName("Номер")->AsString()] = shown + hint;
  }
  // The demo's requests have no state: the state picture answers nothing.
  EXPECT_EQ(answers["З-001"], "1 -1 Документ принят;");
  EXPECT_EQ(answers["З-002"], "0 -1 Документ отклонен;");
  EXPECT_EQ(lines_->RecordImages(), nullptr);

  Ptr<IUserInterface> ui = section_->Current();
  Ptr<IObjectCache> binds = Query<IObject>(ui)->Get_PropValue("КэшБоковыхКартинок").AsItf<IObjectCache>();
  ASSERT_TRUE(binds);
  EXPECT_TRUE(binds->Contains("SidePicturesBind0"));
  EXPECT_TRUE(binds->Contains("SidePicturesBind1"));
  EXPECT_FALSE(binds->Contains("SidePicturesBind2"));
  EXPECT_FALSE(binds->Contains("OldImages")) << "the grid had no record images of its own";

  // The tool bar's pictures are the registry collection "Грид"; the
  // details button shows "Строки" beside its caption.
  auto* bar = dynamic_cast<TToolBar*>(Named(main_->Parent(), "panyeltminstrymyentov"));
  ASSERT_TRUE(bar);
  TPictureResource* pictures = PictureCollection("%root%\\Ресурсы\\Наборы картинок\\Грид");
  // The bar's own copy of them, the request states' pictures after them.
  ASSERT_TRUE(bar->Images());
  EXPECT_EQ(bar->Images()->Count(), pictures->Images()->Count() + 7);
  auto* details = dynamic_cast<TToolButton*>(Named(bar, "knopka_pokazdyetalizacii"));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->ImageIndex(), pictures->GetImageIndexByName("Строки"));
  EXPECT_FALSE(details->icon().isNull());
  EXPECT_EQ(details->Caption(), "Строки");
  // The buttons of the button set show the collection's pictures of their
  // names (the pictures come after the buttons).
  for (const char* name : {"Отменить", "Сохранить", "Обновить"}) {
    auto* button = dynamic_cast<TToolButton*>(Named(bar, name));
    ASSERT_TRUE(button) << name;
    EXPECT_EQ(button->ImageIndex(), pictures->GetImageIndexByName(name)) << name;
    EXPECT_FALSE(button->icon().isNull()) << name;
  }
}

// The screen's main menu, column menu and tool-bar buttons come from their
// descriptions; the menu item "Данные.Обновить" refreshes the screen.
TEST_F(LayerScreenDb, MenusAndButtonsComeFromTheirDescriptions) {
  Show();
  auto menuView = Query<IViewControl>(FindValueInObjects(Variant(Ptr<IInterface>(view_)), "glavnoyemenyu").AsInterface());
  ASSERT_TRUE(menuView);
  auto* main = dynamic_cast<TMainMenuControl*>(menuView->Get_Control());
  ASSERT_TRUE(main);
  EXPECT_EQ(MenuItemsText(main->Items(), 0),
            "menu \"Данные\"\n  menu \"Обновить\"\n  menu \"Сохранить\"\n  menu \"Отменить\"\nmenu \"Справка\"\n");
  auto columnsView = Query<IViewControl>(FindValueInObjects(Variant(Ptr<IInterface>(view_)), "menyukolonok").AsInterface());
  ASSERT_TRUE(columnsView);
  auto* columns = dynamic_cast<TPopupMenuControl*>(columnsView->Get_Control());
  ASSERT_TRUE(columns);
  ASSERT_FALSE(main_->ActiveColumns().empty());
  for (TColumn* c : main_->ActiveColumns()) EXPECT_EQ(c->PopupMenu(), columns->Menu()) << c->FieldName;
  // A right click on a column opens the column menu for the grid.
  int opened = 0;
  columns->Menu()->OnPopup = [&](TControl*) { ++opened; };
  const QPoint at(main_->View()->x() + 20, main_->TitleHeight() / 2);
  ASSERT_EQ(main_->ColumnAt(at.x(), at.y()), main_->ActiveColumns()[0]);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, main_->Widget()->mapToGlobal(at));
  QApplication::sendEvent(main_->Widget(), &click);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(columns->Menu()->PopupComponent(), main_);
  columns->Menu()->Menu()->hide();
  columns->Menu()->OnPopup = nullptr;
  TControl* bar = Named(section_->Control(), "panyeltminstrymyentov");
  ASSERT_TRUE(bar);
  std::string buttons;
  for (TControl* c : dynamic_cast<TWinControl*>(bar)->ChildControls()) buttons += c->Name() + ";";
  EXPECT_EQ(buttons,
            "knopka_pokazdyetalizacii;navigatordannyh;Отменить;Сохранить;Обновить;IncidentSeparator1;buttonIncidents;"
            "IncidentSeparator2;button1;button2;button3;");
  // The refresh item reaches the screen.
  int refreshed = 0;
  Ptr<IUserInterface> ui = section_->Current();
  Query<IEventedObject>(ui)->ConnectController(kUiEventRefresh, Make<TFuncControllerLayerScreenDbTest>([&](IParamValues*) { ++refreshed; }));
  main->Items().Items(0)->Items(0)->Click();
  EXPECT_EQ(refreshed, 1);
  main->Items().Items(0)->Items(1)->Click();
  EXPECT_EQ(refreshed, 1);
  // The component panels in the second tool bar, each followed by its
  // separator, their views kept in the screen's cache; the standard names
  // are still found.
  TControl* panels = Named(section_->Control(), "panyeltkomponyentov");
  ASSERT_TRUE(panels);
  std::string placed;
  for (TControl* c : dynamic_cast<TWinControl*>(panels)->ChildControls()) placed += c->Name() + ";";
  EXPECT_EQ(placed, "Просмотр;Печать;separator0;Выгрузить;Загрузить;separator1;");
  auto cache = Query<IObjectCache>(Query<IObject>(ui)->Get_PropValue("КэшПанелей").AsInterface());
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->Get_Count(), 6);
  EXPECT_TRUE(cache->Contains("Демо.Панель.Обмен.Выгрузить"));
  EXPECT_TRUE(dynamic_cast<TToolButton*>(Named(Named(section_->Control(), "panyeltminstrymyentov"), "knopka_pokazdyetalizacii")));
}

// Under the requests grid the totals grid shows one line of totals (the
// number of requests, their sum) in the grid's columns, and keeps in step
// with the grid when its columns are resized, moved or hidden; its titles
// keep the grid's title height.
TEST_F(LayerScreenDb, TheTotalsGridFollowsTheRequestsGrid) {
  Show();
  TCoolGrid* totals = GridAt("itogi");
  ASSERT_TRUE(totals);
  ASSERT_TRUE(totals->DataSet() && totals->DataSet()->Active());
  ASSERT_NE(totals->DataSet(), main_->DataSet()) << "the totals are not the requests";
  ASSERT_EQ(totals->DataSet()->VisibleCount(), 1);
  EXPECT_EQ(totals->CellText(0, totals->ColumnByFieldName("Номер")), "2");
  EXPECT_EQ(totals->CellText(0, totals->ColumnByFieldName("Сумма")), "192 000.00");
  EXPECT_EQ(totals->TitleHeight(), main_->TitleHeight());
  EXPECT_FALSE(totals->Options() & cgoEditing);
  auto layout = [](TCoolGrid* g) {
    std::string out;
    for (TColumn* c : g->ActiveColumns()) out += c->FieldName + "=" + std::to_string(c->Width) + ";";
    return out;
  };
  EXPECT_EQ(layout(totals), layout(main_));
  // A column resized as the user drags its title's edge.
  const std::vector<TColumn*> shown = main_->ActiveColumns();
  int index = 0;
  while (index < static_cast<int>(shown.size()) && shown[static_cast<std::size_t>(index)]->FieldName != "Сумма") ++index;
  main_->View()->horizontalHeader()->resizeSection(index, 171);
  ASSERT_EQ(main_->ColumnByFieldName("Сумма")->Width, 171);
  EXPECT_EQ(layout(totals), layout(main_));
  // A column moved first.
  main_->MoveColumn(main_->ColumnByFieldName("Сумма"), 0);
  ASSERT_EQ(main_->ActiveColumns()[0]->FieldName, "Сумма");
  EXPECT_EQ(layout(totals), layout(main_));
  // A column hidden.
  main_->ColumnByFieldName("Дата")->SetVisible(false);
  ASSERT_FALSE(main_->ColumnByFieldName("Дата")->Visible());
  EXPECT_EQ(layout(totals), layout(main_));
  EXPECT_EQ(totals->TitleHeight(), main_->TitleHeight()) << "the titles stay readable";
  // The totals grid lies between the requests grid and the status bar.
  TControl* podval = Named(section_->Control(), "podval");
  ASSERT_TRUE(podval);
  EXPECT_EQ(totals->Parent(), podval);
  EXPECT_EQ(Named(podval, "panyeltmstatusa")->Parent(), podval);
  EXPECT_EQ(podval->Parent(), main_->Parent());
  EXPECT_GE(podval->Top(), main_->Top() + main_->Height());
}

// The workplace "Экономист": its interfaces as blocks (a parent's children
// under it, collapsed), the requests' screen in the area beside them at the
// start; a click on a block shows that block's screen in its place, and
// the screen shown before is finalized.
TEST_F(LayerScreenDb, AWorkplaceShowsTheScreenOfTheClickedBlock) {
  Ptr<IUserInterface> ui;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.РабочееМесто", ui));
  auto composite = Query<ICompositeView>(Ptr<IInterface>(ui->Get_View()));
  ASSERT_TRUE(composite);
  auto selectorView = Query<IViewControl>(composite->FindView("Селектор"));
  auto* tree = selectorView ? dynamic_cast<TBlockTree*>(selectorView->Get_Control()) : nullptr;
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(TTreeView::NodeText(tree->topLevelItem(0)), "Заявки");
  EXPECT_EQ(TTreeView::NodeText(tree->topLevelItem(1)), "Справочники");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(TTreeView::NodeText(tree->topLevelItem(0)->child(0)), "Заявки по состояниям");
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
  auto layerOfShown = [&] {
    auto shown = ui->Get_PropertyValue("ПоказанныйИнтерфейс").AsItf<IUserInterface>();
    auto layer = shown ? shown->Get_PropertyValue("Слой").AsItf<ILayer>() : nullptr;
    return layer ? layer->GetAlias() : std::string("<нет>");
  };
  EXPECT_EQ(layerOfShown(), "Бюджет.Заявки");
  auto first = ui->Get_PropertyValue("ПоказанныйИнтерфейс").AsItf<IUserInterface>();
  tree->ClickBlock(tree->FindBlock(8680254));
  EXPECT_EQ(layerOfShown(), "НСИ.ВидыРасходов");
  EXPECT_TRUE(first->Finalized());
  auto second = ui->Get_PropertyValue("ПоказанныйИнтерфейс").AsItf<IUserInterface>();
  tree->ClickBlock(tree->FindBlock(8680252));
  EXPECT_EQ(layerOfShown(), "Бюджет.Заявки");
  EXPECT_TRUE(second->Finalized());
  // A record naming no screen: a clear error, the screen shown stays.
  auto third = ui->Get_PropertyValue("ПоказанныйИнтерфейс").AsItf<IUserInterface>();
  Ptr<ILayer> interfaces = ui->Get_PropertyValue("Слой").AsItf<ILayer>()->GetDetail("Интерфейсы");
  ASSERT_TRUE(interfaces);
  TStaticSet& rows = *interfaces->GetData();
  ASSERT_TRUE(rows.Locate("ID", Variant(8680253)));
  rows.Edit();
  rows.FieldByName("ИмяИнтерфейса")->SetAsString("Нет.ТакогоЭкрана");
  rows.Post();
  std::string error;
  try {
    tree->ClickBlock(tree->FindBlock(8680253));
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("Нет.ТакогоЭкрана"), std::string::npos) << error;
  EXPECT_EQ(ui->Get_PropertyValue("ПоказанныйИнтерфейс").AsItf<IUserInterface>().get(), third.get());
  EXPECT_FALSE(third->Finalized());
  ui->Finalize();
}

}  // namespace
}  // namespace vt
