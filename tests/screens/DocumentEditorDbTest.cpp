// The detail area of document editors and the decorations of layer grids,
// on layers made by the layers manager over the demo database with a few
// test layers, through the controllers' registered names: detail tabs and
// blocks, the current detail, the split panes around a detail, the detail
// button, workplace blocks, the name-space filter, fixed total rows,
// selection sums, selection values and change colours.

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/handbooks/DetailControllers.h"
#include "lib/handbooks/GridTotals.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/UserInterfacesStd.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/SplitPanel.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;
using layertest::SetAny;

// The variable exists for its side effect: setenv runs during static initialization, before any Qt
// application object is made, and Qt chooses its platform plugin when that object is constructed.
// The last argument 0 keeps a value already present in the environment, so a developer can still
// run the tests on a real display. The comma expression yields true, which SetUp asserts.
const bool kOffscreenDocumentEditorDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Both aliases repeat literals from the rows inserted by AddTestLayers. Changing one side alone
// leaves Open or Totals asking the manager for a layer that is not described.
constexpr const char* kDocAlias = "Тест.Документ";
constexpr const char* kTotalsAlias = "Тест.ИтогиДокумента";

// "Тест.Документ": Номер, Сумма (money), the details Строки (visible, ID
// 8880102), Итоги (visible, 8880103) and Скрытая (hidden, 8880104), all of
// "Тест.СтрокиДокумента". "Тест.ИтогиДокумента": Сумма (money, summed) and
// Количество (money, not summed).
void AddTestLayers(TDatabase& db) {
  // The statements are collected in one string and sent to the database in a single ExecuteScript
  // at the end: layers first, then their fields, then the records.
  std::string sql;
  // The six layers share the table LayerData and are told apart by LayerRef. Layer IDs are 100
  // apart, and a field's ID is its layer's ID plus a small number, such as 8880102 for "Строки" of
  // 8880000. The tests compare these IDs literally, so renumbering here means changing the
  // expectations too.
  const char* layers[] = {
      "(8880000, 'Документ', 2, 'LayerData', 0, 0, 'Тест.Документ', 0)",
      "(8880100, 'Строки документа', 3, 'LayerData', 0, 0, 'Тест.СтрокиДокумента', 0)",
      "(8880200, 'Итоги документа', 1, 'LayerData', 0, 0, 'Тест.ИтогиДокумента', 0)",
      "(8880300, 'Рабочее место', 2, 'LayerData', 0, 0, 'Тест.РабочееМесто', 0)",
      "(8880400, 'Интерфейсы места', 3, 'LayerData', 0, 0, 'Тест.ИнтерфейсыМеста', 0)",
      "(8880500, 'История', 1, 'LayerData', 0, 0, 'Тест.История', 0)",
  };
  // A tuple is pasted behind the column list as it stands, so the order of its values must follow
  // that list exactly.
  for (const char* l : layers)
    sql += std::string("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
                       "VALUES ") + l + ";\n";
  // RecordIndex, the second value, is the ID of the layer owning the field. The detail fields have
  // no DBName, since they store nothing in the master's record; they name the detail layer in
  // ClsName and, in LinkedName, the field of that layer which refers back. So "Строки" points to
  // "Тест.СтрокиДокумента", whose field "Документ" (8880111) points to "Тест.Документ".
  const char* fields[] = {
      "(8880101, 8880000, 'Номер', 'Номер', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL)",
      "(8880105, 8880000, 'Сумма', 'Сумма', 'FloatField00', 4, 2, NULL, 15, 0, NULL, NULL, NULL, NULL)",
      "(8880102, 8880000, 'Строки', 'Строки', NULL, 14, 3, NULL, 20, 0, 'Тест.СтрокиДокумента', NULL, 'Документ', NULL)",
      "(8880103, 8880000, 'Итоги', 'Итоги', NULL, 14, 3, NULL, 30, 0, 'Тест.СтрокиДокумента', NULL, 'Документ', NULL)",
      "(8880104, 8880000, 'Скрытая', 'Скрытая', NULL, 14, 3, NULL, 40, 1, 'Тест.СтрокиДокумента', NULL, 'Документ', NULL)",
      "(8880111, 8880100, 'Документ', 'Документ', 'IntField00', 13, 1, NULL, 10, 2, 'Тест.Документ', NULL, NULL, NULL)",
      "(8880112, 8880100, 'Строка', 'Строка', 'IntField01', 1, 1, NULL, 20, 0, NULL, NULL, NULL, NULL)",
      "(8880201, 8880200, 'Сумма', 'Сумма', 'FloatField00', 4, 2, NULL, 10, 0, NULL, NULL, NULL, 'sum')",
      "(8880202, 8880200, 'Количество', 'Количество', 'FloatField01', 4, 2, NULL, 20, 0, NULL, NULL, NULL, NULL)",
      "(8880301, 8880300, 'Имя', 'Имя', 'StrField00', 3, 1, 255, 10, 0, NULL, NULL, NULL, NULL)",
      "(8880302, 8880300, 'Интерфейсы', 'Интерфейсы', NULL, 14, 3, NULL, 20, 0, 'Тест.ИнтерфейсыМеста', NULL, 'Место', NULL)",
      "(8880401, 8880400, 'Место', 'Место', 'IntField00', 13, 1, NULL, 10, 2, 'Тест.РабочееМесто', NULL, NULL, NULL)",
      "(8880402, 8880400, 'ИДИнтерфейса', 'ИДИнтерфейса', 'IntField01', 1, 1, NULL, 20, 0, NULL, NULL, NULL, NULL)",
      "(8880403, 8880400, 'ИДЗаглавногоИнтерфейса', 'Заглавный', 'IntField02', 1, 1, NULL, 30, 0, NULL, NULL, NULL, NULL)",
      "(8880404, 8880400, 'Позиция', 'Позиция', 'IntField03', 1, 1, NULL, 40, 0, NULL, NULL, NULL, NULL)",
      "(8880405, 8880400, 'Заголовок', 'Заголовок', 'StrField00', 3, 1, 255, 50, 0, NULL, NULL, NULL, NULL)",
      "(8880406, 8880400, 'ИмяИнтерфейса', 'Имя', 'StrField01', 3, 1, 255, 60, 0, NULL, NULL, NULL, NULL)",
      "(8880501, 8880500, 'Номер', 'Номер', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL)",
      "(8880502, 8880500, '_History_UpdateStatus', 'Статус', 'IntField01', 1, 1, NULL, 20, 0, NULL, NULL, NULL, NULL)",
  };
  for (const char* f : fields)
    sql += std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                       "FieldSize, FieldPosition, Hidden, ClsName, LinkedField, LinkedName, AggregateFunc) VALUES ") +
           f + ";\n";
  // The values go into the generic columns named by DBName above: for the document IntField00 is
  // "Номер" and FloatField00 is "Сумма". The numbers matter to the tests: 1000 + 234.5 makes the
  // selection sum 1234.5, with 7 as the record left out, and the history records 1, 2 and 3 carry
  // the statuses 1, 5 and 4.
  sql +=
      "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00) VALUES (8880010, 8880000, 1, 1000);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00) VALUES (8880011, 8880000, 2, 234.5);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00) VALUES (8880012, 8880000, 3, 7);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8880510, 8880500, 1, 1);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8880511, 8880500, 2, 5);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8880512, 8880500, 3, 4);\n";
  db.ExecuteScript(sql);
}

// Lets a test answer or watch a layer's event with a lambda in place of a registered controller.
// The function works directly on the caller's bag, so what it sets there is the answer. It is
// stored and called later, therefore anything it captures by reference must live as long as the
// layer may raise the event.
class TFuncController : public TBaseObject, public virtual IController {
 public:
  explicit TFuncController(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* p) override { f_(p); }

 private:
  std::function<void(IParamValues*)> f_;
};

// The database content is loaded once for the suite, while the project, the layers manager and the
// form are made anew for each test. Tests open layers with Open, wrap controls with ViewOf and
// call controllers by registered name through Run; the vectors below keep those layers and views
// alive until TearDown.
class DocumentEditorDb : public dbtest::DbSuite {
 protected:
  // The order is fixed: the base call comes before the first use of Db(), and the test layers come
  // after the demo script because their INSERTs need tables that AddTestLayers does not create.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    AddTestLayers(*Db());
  }

  void SetUp() override {
    ASSERT_TRUE(kOffscreenDocumentEditorDbTest);
    EnsureApplication();
    // The hooks are global state, so they are copied before the project and manager of this test
    // are made. TearDown writes the copy back, and a later test starts from the same hooks.
    saved_ = LayersManagerHooks();
    project_ = layertest::NewFullAccessProject(NewManager());
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
    project_->SetRightInfo(NewRightInfo("ivanov", 1, true));
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 900, 400);
  }
  // Things are released in the order of who refers to whom. Views stand over controls of the form,
  // grids on the form show data sets of the layers, and the layers come from the manager, so each
  // group goes before the one it depends on. The hooks are restored last, when nothing made under
  // the test's own hooks is held here.
  void TearDown() override {
    views_.clear();
    form_.reset();
    layers_.clear();
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = saved_;
  }

  // Creates the layer by alias and opens it with an empty set of variables. A failed creation is
  // recorded as a test failure but does not stop the test, and the null pointer is returned, so a
  // caller that dereferences the result relies on the alias being known. The layer is also kept in
  // layers_: grids hold plain pointers to its data set, which would otherwise dangle once the
  // test's local pointer is gone.
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(CoVariables::Create(), false);
    layers_.push_back(layer);
    return layer;
  }
  // A view over a control of the test form.
  Variant ViewOf(TControl* control) {
    auto view = NewControlView(control, false);
    // The cast goes through IView so that the stored IInterface is the one of the view. Keeping it
    // in views_ lets callers pass the result of ViewOf as a temporary inside a parameter list.
    views_.push_back(Ptr<IInterface>(static_cast<IView*>(view.get())));
    return Variant(views_.back());
  }
  static Variant Layer(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  // Controllers take their input from the bag and write their results into the same bag, so
  // returning it gives the test access to outputs such as "Результат". The call is synchronous; an
  // exception from the controller passes through, which is what ErrorOf catches.
  static Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Gives the message of a thrown std::exception, or a marker text when nothing was thrown. The
  // marker matches none of the expected messages, so a missing error fails both the EXPECT_EQ
  // checks and the checks that search for a part of the message.
  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<нет ошибки>";
  }
  // The answer "ИменаДеталей" of the layer to the tab question.
  static void AnswerTabs(ILayer& layer, const std::string& names) {
    // The names are captured by value because the controller runs later, when FillTabs makes the
    // layer ask for its tabs, and by then the argument is gone.
    layer.ConnectController("СозданиеЗакладокДетализации",
                            Make<TFuncController>([names](IParamValues* p) { p->Set_Value("ИменаДеталей", names); }));
  }
  TTabControl* NewTabs() {
    auto* tabs = new TTabControl();
    tabs->SetParent(form_.get());
    return tabs;
  }
  // The two flags give three modes used by the tests: create shows the visible details plus those
  // named by the layer, update narrows the tabs to the named ones, and neither empties the
  // control. The returned bag matters after an update, as it may hold "ИДДетализации".
  Ptr<IParamValues> FillTabs(TTabControl* tabs, const Ptr<ILayer>& layer, bool create, bool update) {
    return Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьТабыДетализаций",
               {{"ПанельЗакладок", ViewOf(tabs)}, {"Слой", Layer(layer)}, {"Создать", Variant(create)},
                {"Обновление", Variant(update)}, {"Представление", ViewOf(form_.get())}});
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  // Keeps the opened layers alive for grids and binds that refer to their data sets without owning
  // them.
  std::vector<Ptr<ILayer>> layers_;
  std::vector<Ptr<IInterface>> views_;
  std::unique_ptr<TForm> form_;
};

// ---- detail tabs and blocks -----------------------------------------------------------

TEST_F(DocumentEditorDb, DetailTabsFollowTheVisibleDetailsList) {
  // On creation a list of names adds tabs and does not narrow them: "Итоги, Скрытая" still gives
  // "Строки" as well. The update test below shows the other behaviour, where the same names leave
  // just two tabs.
  struct Case {
    const char* answer;  // "" leaves the layer's "*"
    std::vector<std::string> tabs;
  } cases[] = {{"", {"Строки", "Итоги"}},
               {"*", {"Строки", "Итоги"}},
               {"-", {}},
               // Creating shows the visible details; a hidden one named in
               // the list gets a tab as well.
               {"Скрытая", {"Строки", "Итоги", "Скрытая"}},
               {"Итоги, Скрытая", {"Строки", "Итоги", "Скрытая"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Ptr<ILayer> layer = Open(kDocAlias);
    if (*c.answer) AnswerTabs(*layer, c.answer);
    TTabControl* tabs = NewTabs();
    // "-" removes even the tabs that were there.
    tabs->AddTab("Старая", Variant(1));
    // For the other answers the old tab is cleared beforehand, so that just the "-" case depends
    // on the controller removing what it did not put there.
    if (std::string(c.answer) != "-") tabs->SetTabs({});
    int changes = 0;
    // The counter is attached after the tabs have been prepared, so the changes it counts come
    // from the filling.
    tabs->OnChange = [&](TControl*) { ++changes; };
    FillTabs(tabs, layer, true, false);
    EXPECT_EQ(tabs->Tabs(), c.tabs);
    if (!c.tabs.empty()) {
      EXPECT_EQ(tabs->TabIndex(), 0);
      EXPECT_GT(changes, 0);
      // A tab's object holds the ID of the detail's field, which is how a tab leads back to its
      // detail. With three tabs the last one is the hidden detail 8880104, with two it is "Итоги",
      // 8880103.
      EXPECT_EQ(tabs->TabObject(0).AsInt(), 8880102);
      EXPECT_EQ(tabs->TabObject(static_cast<int>(c.tabs.size()) - 1).AsInt(), c.tabs.size() == 3 ? 8880104 : 8880103);
    }
  }
}

TEST_F(DocumentEditorDb, UpdateThatDropsTheCurrentTabSelectsTheFirstAndReportsTheDetail) {
  Ptr<ILayer> layer = Open(kDocAlias);
  TTabControl* tabs = NewTabs();
  FillTabs(tabs, layer, true, false);
  ASSERT_EQ(tabs->Tabs(), (std::vector<std::string>{"Строки", "Итоги"}));
  tabs->SetTabIndex(0);
  // The answer is connected after the first filling, which therefore worked with the default list.
  // The new list lacks "Строки", the current tab, so the update has to choose another one. The
  // list has no space after the comma here, while the creation test has one; both forms must be
  // understood.
  AnswerTabs(*layer, "Итоги,Скрытая");
  Ptr<IParamValues> bag = FillTabs(tabs, layer, false, true);
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Итоги", "Скрытая"}));
  EXPECT_EQ(tabs->TabIndex(), 0);
  // When the update changes the current detail by itself, the caller learns it from this value:
  // "Строки" is gone, "Итоги" is now first, and its field ID is 8880103.
  EXPECT_EQ(bag->Get_Value("ИДДетализации").AsInt(), 8880103);
  // An update that keeps the current tab reports nothing.
  Ptr<IParamValues> again = FillTabs(tabs, layer, false, true);
  // FillTabs makes a new bag for the call, so a value left from the update before cannot be
  // mistaken for an answer of this one.
  EXPECT_FALSE(again->CheckValue("ИДДетализации"));
  // A tab control that refuses the change is left alone.
  tabs->OnChanging = [](TControl*, bool& allow) { allow = false; };
  FillTabs(tabs, layer, false, false);
  // With both flags false the same call would empty the control, as the last check shows. The two
  // tabs are still here because OnChanging refused, and it must be reset before the last filling.
  EXPECT_EQ(tabs->Tabs().size(), 2u);
  tabs->OnChanging = nullptr;
  // Neither create nor update clears the tabs.
  FillTabs(tabs, layer, false, false);
  EXPECT_TRUE(tabs->Tabs().empty());
}

TEST_F(DocumentEditorDb, BlocksCountAndTheCurrentDetail) {
  Ptr<ILayer> layer = Open(kDocAlias);
  auto* tree = new TBlockTree();
  tree->SetParent(form_.get());
  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьСписокДетализаций",
      {{"ДеревоБлоков", ViewOf(tree)}, {"Слой", Layer(layer)}, {"Создать", Variant(true)}});
  // The tree takes in the hidden detail too, unlike the tabs, which show it just when the layer
  // names it.
  ASSERT_EQ(tree->NodeCount(), 3);  // hidden ones included
  ASSERT_TRUE(tree->Selected());
  EXPECT_EQ(TTreeView::NodeData(tree->Selected()), 8880102);
  EXPECT_EQ(Run("Платформа.Слои.ПолучитьКоличествоДетализаций", {{"Слой", Layer(layer)}})->Get_Value("Результат").AsInt(), 3);

  // The selected tree node is passed as an object; its node data, the field ID 8880102, decides
  // which detail comes back.
  Ptr<IParamValues> byBlock = Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДеталь",
                                  {{"Модель", Layer(layer)}, {"Блок", ObjectValue(tree->Selected())}});
  Ptr<ILayer> detail = byBlock->Get_Value("Детализация").AsItf<ILayer>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->GetAlias(), "Тест.СтрокиДокумента");
  // The pointers are compared, not the aliases: "Строки", "Итоги" and "Скрытая" share one alias,
  // so the alias alone would not tell which of them was found.
  EXPECT_EQ(detail.get(), layer->GetDetail("Строки").get());

  struct Case {
    Variant id;
    const char* error;  // nullptr: Null comes back
    // Separates the two outcomes without an error: false expects Null, true expects a detail.
    // Zero, negative and Null IDs mean that no detail is chosen and give Null quietly, while a
    // positive ID that belongs to no detail, such as 7, is an error naming the ID.
    bool found;
  } cases[] = {{Variant(0), nullptr, false},
               {Variant(-3), nullptr, false},
               {Variant::Null(), nullptr, false},
               {Variant(7), "Не найдена детализация слоя: ИД=7", false},
               {Variant(8880103), nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.AsString());
    if (c.error) {
      EXPECT_EQ(ErrorOf([&] {
                  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД",
                      {{"Модель", Layer(layer)}, {"ИДДетализации", c.id}});
                }),
                c.error);
      continue;
    }
    Ptr<IParamValues> bag = Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД",
                                {{"Модель", Layer(layer)}, {"ИДДетализации", c.id}});
    EXPECT_EQ(bag->Get_Value("Детализация").IsNull(), !c.found);
  }
  // "ИДДетализации" 0 does not look at the layer at all.
  EXPECT_TRUE(Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД",
                  {{"Модель", Variant(std::string("не слой"))}, {"ИДДетализации", Variant(0)}})
                  ->Get_Value("Детализация")
                  .IsNull());
  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьСписокДетализаций",
      {{"ДеревоБлоков", ViewOf(tree)}, {"Слой", Layer(layer)}, {"Создать", Variant(false)}});
  // With "Создать" false the filling leaves the tree empty, so the three nodes made above must be
  // gone.
  EXPECT_EQ(tree->NodeCount(), 0);
}

TEST_F(DocumentEditorDb, TheTabOfTheCurrentDetailNamesItsLayer) {
  Ptr<ILayer> layer = Open(kDocAlias);
  TTabControl* tabs = NewTabs();
  FillTabs(tabs, layer, true, false);
  // The bag holds the tab control and two aliases but no layer, so the tabs filled beforehand are
  // what the controller has to start from. Both aliases must fit: the first is compared with the
  // layer of the current detail, the second with the layer that owns it. A mismatch in either one
  // gives false.
  struct Case {
    const char* alias;
    const char* caption;
    bool answer;
  } cases[] = {{"Тест.СтрокиДокумента", kDocAlias, true},
               {"Тест.СтрокиДокумента", "Нет.Такого", false},
               {"Тест.Другой", kDocAlias, false}};
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьСлойТекущейДетали",
                                {{"Объект", ObjectValue(tabs)},
                                 {"АлиасСлоя", Variant(std::string(c.alias))},
                                 {"АлиасСлояЗаголовка", Variant(std::string(c.caption))}});
    EXPECT_EQ(bag->Get_Value("РезультатКонтроля").AsBool(), c.answer) << c.alias << " " << c.caption;
  }
}

// The document editor of a layer with details, refreshed through its bind:
// the layer is read again and the column filters come back.
TEST_F(DocumentEditorDb, RefreshingTheLevelKeepsTheColumnFilters) {
  Ptr<ILayer> layer = Open(kDocAlias);
  // The controller builds the view and the bind together and hands both over in the bag. They are
  // not among the fixture's own views, so the test finalizes them itself at its end.
  Ptr<IParamValues> made = Run("Платформа.Слои.СоздатьВизуализаторСлоя", {{"Модель", Layer(layer)}});
  auto view = made->Get_Value("Представление").AsItf<IView>();
  auto bind = made->Get_Value("Связь").AsItf<IObjectsBind>();
  ASSERT_TRUE(view && bind);
  EXPECT_EQ(view->Get_Name(), "ПредставлениеУровня");
  auto composite = Query<ICompositeView>(Ptr<IInterface>(view));
  auto* grid = dynamic_cast<TCoolGrid*>(Query<IViewControl>(composite->FindView("Грид"))->Get_Control());
  auto* tabs = dynamic_cast<TTabControl*>(Query<IViewControl>(composite->FindView("ПанельЗакладок"))->Get_Control());
  auto* detailGrid = dynamic_cast<TCoolGrid*>(Query<IViewControl>(composite->FindView("ГридДетали"))->Get_Control());
  ASSERT_TRUE(grid && tabs && detailGrid);
  // The view as its description lays it out: the level's editor above the
  // split, the tabs over the detail's editor in the main part below.
  auto* pane = dynamic_cast<TSplitPane*>(grid->Parent() ? grid->Parent()->Parent() : nullptr);
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->Name(), "РазделительДетализации");
  EXPECT_EQ(grid->Parent()->Name(), "РедакторТаблицы");
  ASSERT_TRUE(tabs->Parent());
  EXPECT_EQ(tabs->Parent()->Parent(), pane);
  EXPECT_EQ(detailGrid->Parent()->Parent(), tabs->Parent());
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Строки", "Итоги"}));
  EXPECT_EQ(detailGrid->DataSet(), layer->GetDetail("Строки")->GetData());
  // Another tab shows its own detail.
  tabs->SetTabIndex(1);
  EXPECT_EQ(detailGrid->DataSet(), layer->GetDetail("Итоги")->GetData());
  // Another record of the level shows its own detail.
  TStaticSet* first = detailGrid->DataSet();
  // Moves through the Qt view, as a user's click would, so the path from the grid to the layer's
  // data set is covered. Model rows count from 0 and RecNo from 1, hence row 1 gives record 2.
  grid->View()->setCurrentIndex(grid->View()->model()->index(1, 0));
  EXPECT_EQ(layer->GetData()->RecNo(), 2);
  EXPECT_NE(detailGrid->DataSet(), first);
  EXPECT_EQ(detailGrid->DataSet(), layer->GetDetail("Итоги")->GetData());

  // The filter text is written straight into the column title. The refresh has to store it in the
  // variables passed as "Параметры" and put it back after reconnecting; finding
  // "$Grid.ColumnFilters" in the caller's own object shows that no copy was used.
  grid->ColumnByFieldName("Номер")->Title.Filter = "Ф";
  Ptr<IVariables> given = CoVariables::Create();
  Ptr<IParamValues> bag = Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ОбновитьТекущуюДеталь",
                              {{"Связь", Variant(Ptr<IInterface>(bind))}, {"Параметры", Variant(Ptr<IInterface>(given))}});
  EXPECT_TRUE(bind->Connected());
  EXPECT_TRUE(given->Has("$Grid.ColumnFilters"));
  EXPECT_EQ(grid->ColumnByFieldName("Номер")->Title.Filter, "Ф");
  EXPECT_EQ(grid->DataSet(), layer->GetData());
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  // A Null bind does nothing; a bind without a layer fails.
  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ОбновитьТекущуюДеталь", {{"Связь", Variant::Null()}});
  // The bind is still a valid object in the next call, so the controller gets past the Null case
  // above and fails on the missing layer.
  bind->Disconnect();
  bind->Set_Obj("Модель", nullptr);
  EXPECT_NE(ErrorOf([&] {
              Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ОбновитьТекущуюДеталь",
                  {{"Связь", Variant(Ptr<IInterface>(bind))}});
            }).find("Слой не задан. Укажите слой на панели параметров"),
            std::string::npos);
  // The bind goes before the view it connects. IObject is asked for through Query, and an object
  // without it is passed over.
  if (auto o = Query<IObject>(bind)) o->Finalize();
  if (auto o = Query<IObject>(view)) o->Finalize();
}

// A view made for a detail is announced to the detail's caption layer.
TEST_F(DocumentEditorDb, DetailViewCreationReachesTheCaption) {
  Ptr<ILayer> layer = Open(kDocAlias);
  Ptr<ILayer> detail = layer->GetDetail("Итоги");
  ASSERT_TRUE(detail);
  std::vector<std::string> seen;
  // The handler is connected to the master layer, although the call below names the detail: the
  // event has to travel from the detail up to its owner. One string joins the path with a mark
  // telling whether the view came as an interface, so a single comparison checks both.
  layer->ConnectController("СозданиеПредставленияДетализации", Make<TFuncController>([&](IParamValues* p) {
                             seen.push_back(p->AsString("ПутьДетализации") + ":" +
                                            (p->Get_Value("Представление").IsInterface() ? "вид" : "нет"));
                           }));
  const Variant view = ViewOf(form_.get());
  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ВызватьСобытиеСозданиеДетализации",
      {{"Детализация", Layer(detail)}, {"Представление", view}, {"Связь", Variant::Null()}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "ИТОГИ:вид");  // the path names the detail in upper case
  // Without a detail nothing is announced.
  Run("Платформа.Интерфейсы.РедакторДокументов.Слои.ВызватьСобытиеСозданиеДетализации",
      {{"Детализация", Variant::Null()}, {"Представление", view}, {"Связь", Variant::Null()}});
  EXPECT_EQ(seen.size(), 1u);
}

// ---- split panes and the detail button -------------------------------------------------

// A form holding a horizontal split pane whose lower part holds another
// one, whose lower part is the detail view with its table editor and grid.
struct TPanes {
  // The pointers do not own anything. They point into the tree of controls under the form given to
  // MakePanes and must not be used after that form is gone.
  TSplitPane* outer = nullptr;
  TSplitPane* inner = nullptr;
  TPanel* detail = nullptr;
  TCoolGrid* grid = nullptr;
};

// Gives both panes the same button direction, so a test can see a pressed button by its direction
// differing from this one. The height is that of the detail view, the value from which the
// controllers decide how many panes to press.
TPanes MakePanes(TForm& form, TSplitButtonType vector, int detailHeight) {
  TPanes p;
  auto* top1 = new TPanel();
  auto* rest = new TPanel();
  p.outer = new TSplitPane(TSplitPane::HORIZONTAL_SPLIT, top1, rest);
  p.outer->SetParent(&form);
  p.outer->SetBounds(0, 0, 900, 1000);
  auto* top2 = new TPanel();
  p.detail = new TPanel();
  p.detail->SetName("Деталь");
  p.inner = new TSplitPane(TSplitPane::HORIZONTAL_SPLIT, top2, p.detail);
  p.inner->SetParent(rest);
  for (TSplitPane* pane : {p.outer, p.inner}) {
    pane->SetShowButton(true);
    pane->setClientComponent(vector == sbtTop ? 1 : 0);
    pane->UpdateUI();
    // The tests read the state of the buttons as soon as the controller returns, so slow resizing
    // is switched off.
    pane->SplitPanel()->SetSlowResize(false);
    pane->SplitPanel()->SplitButton()->SetVector(vector);
    pane->SplitPanel()->SplitButton()->SetVisible(true);
  }
  auto* editor = new TPanel();
  editor->SetName("РедакторТаблицы");
  editor->SetParent(p.detail);
  p.grid = new TCoolGrid();
  p.grid->SetName("Грид");
  p.grid->SetParent(editor);
  // Done last, and without alignment, so that the detail keeps exactly the requested height
  // whatever the panes would give it. A height of 2000 inside an outer pane of 1000 is possible
  // just because of this.
  p.detail->SetAlign(alNone);
  p.detail->SetBounds(0, 0, 900, detailHeight);
  return p;
}

TEST_F(DocumentEditorDb, ExpandingPressesAsManyBottomButtonsAsRowsLeaveRoom) {
  // R is records times row height, and the number of buttons is (height - R - 65) div 180, limited
  // by the number of panes. For 2000 this is 1881 div 180 = 10, of which two can be pressed. In
  // the last case R = 20 * 18 = 360, so 400 - 360 - 65 is negative and nothing is pressed.
  struct Case {
    int records, rowHeight, height, pressed;
  } cases[] = {{3, 18, 400, 1},   // R = 54: (400 - 54 - 65) div 180 = 1
               {3, 18, 600, 2},   // 481 div 180 = 2, both panes
               {3, 18, 2000, 2},  // more than there are panes
               {3, 18, 200, 0},   // 81 div 180 = 0
               {20, 18, 400, 0}}; // R + 40 is not below H + 20
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " " + std::to_string(c.height));
    // A new form for each case, because a pressed button stays pressed and would falsify the count
    // of the next case.
    TForm form;
    TPanes p = MakePanes(form, sbtBottom, c.height);
    auto data = Make<TStaticSet>();
    data->AddFieldDef("ID", TFieldType::ftInteger);
    data->Open();
    for (int i = 0; i < c.records; ++i) data->AppendRecord({Variant(i)});
    p.grid->SetDataSet(data.get());
    p.grid->SetRowHeight(c.rowHeight);
    OpenCollapsedItemsIfPossible(ViewOf(p.detail).AsInterface());
    // A pressed button points the other way; the nearest pane is pressed
    // first.
    int pressed = 0;
    if (p.inner->SplitPanel()->SplitButton()->Vector() != sbtBottom) ++pressed;
    // The outer pane pressed alone would also give a count of 1, so the order is checked
    // separately from the number: the inner one must have been counted already.
    if (p.outer->SplitPanel()->SplitButton()->Vector() != sbtBottom) {
      EXPECT_EQ(pressed, 1);
      ++pressed;
    }
    EXPECT_EQ(pressed, c.pressed);
    // The grid keeps a plain pointer to the data set. The data is declared after the form and so
    // is destroyed before it, which would leave the grid with a dangling pointer while the form
    // goes down.
    p.grid->SetDataSet(nullptr);
  }
}

TEST_F(DocumentEditorDb, ALowDetailCollapsesTheOutermostTopPane) {
  // The two heights stand on both sides of the limit: 119 collapses, 120 does not. The inner
  // button must stay as it was in both cases, since one press on the outermost pane is all the
  // controller does here.
  for (int height : {119, 120}) {
    SCOPED_TRACE(height);
    TForm form;
    TPanes p = MakePanes(form, sbtTop, height);
    Run("Платформа.Интерфейсы.РедакторДокументов.СкрытьДетализацииВерхнегоУровняЕслиНужно",
        {{"ПредставлениеДетали", ViewOf(p.detail)}});
    EXPECT_EQ(p.outer->SplitPanel()->SplitButton()->Vector() != sbtTop, height < 120);
    EXPECT_EQ(p.inner->SplitPanel()->SplitButton()->Vector(), sbtTop);
  }
  EXPECT_NE(ErrorOf([&] {
              Run("Платформа.Интерфейсы.РедакторДокументов.СкрытьДетализацииВерхнегоУровняЕслиНужно",
                  {{"ПредставлениеДетали", Variant(std::string("текст"))}});
            }).find("Не удалось получить интерфейс IViewControl у представления детали"),
            std::string::npos);
}

TEST_F(DocumentEditorDb, DetailButtonTakesTheHintAndPictureOfItsState) {
  auto* bar = new TToolBar();
  bar->SetParent(form_.get());
  auto* button = new TToolButton();
  button->SetParent(bar);
  button->SetStyle(tbsCheck);
  // A starting picture that no case expects, so the first case passes only if the controller
  // really sets one.
  button->SetImageIndex(9);
  // The cases share one button, so their order matters: the picture is 2 after the first case and
  // 1 after the second. The last two give -1 or Null as the picture of their state and expect 1,
  // which the button already has from the second case. The hint follows the state in all four.
  struct Case {
    bool down;
    Variant captionImage, detailImage;
    const char* hint;
    int image;
  } cases[] = {{true, Variant(1), Variant(2), "Деталь", 2},
               {false, Variant(1), Variant(2), "Заголовок", 1},
               {true, Variant(1), Variant(-1), "Деталь", 1},
               {false, Variant::Null(), Variant(2), "Заголовок", 1}};
  for (const Case& c : cases) {
    button->SetDown(c.down);
    Run("Платформа.Интерфейсы.РедакторДокументов.НастроитьКнопкуДетализации",
        {{"Кнопка", ViewOf(button)},
         {"ХинтЗаголовка", Variant(std::string("Заголовок"))},
         {"ХинтДетали", Variant(std::string("Деталь"))},
         {"ИндексКартинкиЗаголовка", c.captionImage},
         {"ИндексКартинкиДетализации", c.detailImage}});
    EXPECT_EQ(button->Hint(), c.hint);
    EXPECT_EQ(button->ImageIndex(), c.image);
  }
}

// ---- a user interface in a detail area -----------------------------------------------

// The interface put into an area replaces the one shown there before (that
// one leaves the area and is finalized); none given empties the area.
TEST_F(DocumentEditorDb, AnInterfacePutIntoADetailAreaReplacesTheOneShown) {
  auto* area = new TPanel();
  area->SetParent(form_.get());
  area->SetBounds(0, 0, 400, 300);
  // The controller needs a container that supports ILayoutContainer, which is asserted below. Init
  // is called before the view is handed out.
  auto areaView = Make<TControlCompositeView>(area, false);
  areaView->Init();
  views_.push_back(Ptr<IInterface>(static_cast<IView*>(areaView.get())));
  const Variant container(views_.back());
  ASSERT_TRUE(container.AsItf<ILayoutContainer>());
  // The screen whose value keeps the interface shown.
  auto made = [] {
    Ptr<IUserInterface> ui;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.Подсказка", ui));
    return ui;
  };
  // Three separate objects of one registered interface: the first plays the screen that remembers
  // what is shown, the other two are put into the area in turn.
  Ptr<IUserInterface> screen = made(), first = made(), second = made();
  ASSERT_TRUE(screen && first && second);
  const Variant cache(Ptr<IInterface>(static_cast<IObject*>(screen.get())));
  // With given false the parameter "Интерфейс" is missing from the bag altogether, which is a
  // different input from a Null value; both are tried below. "ПутьВКэше" names the property of the
  // screen in which the controller stores what it shows, and shown() reads the same property back.
  auto put = [&](const Variant& itf, bool given = true) {
    Ptr<IParamValues> bag = NewParams(
        {{"Кэш", cache}, {"ПутьВКэше", Variant(std::string("ПоказанныйИнтерфейс"))}, {"Подложка", container}});
    if (given) bag->Set_Value("Интерфейс", itf);
    CreateController("Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь")->Perform(bag.get());
  };
  auto shown = [&] { return screen->Get_PropertyValue("ПоказанныйИнтерфейс"); };
  auto controlOf = [](const Ptr<IUserInterface>& ui) {
    auto vc = Query<IViewControl>(Ptr<IInterface>(ui->Get_View()));
    return vc ? vc->Get_Control() : nullptr;
  };

  put(Variant(Ptr<IInterface>(static_cast<IObject*>(first.get()))));
  EXPECT_EQ(shown().AsItf<IUserInterface>().get(), first.get());
  ASSERT_TRUE(controlOf(first));
  EXPECT_EQ(controlOf(first)->Parent(), area);
  // The area lays nothing out: the interface fills it at once.
  EXPECT_EQ(controlOf(first)->Width(), area->ClientWidth());
  EXPECT_EQ(controlOf(first)->Height(), area->ClientHeight());

  put(Variant(Ptr<IInterface>(static_cast<IObject*>(second.get()))));
  // The test still holds its own reference to the first interface, so the object can be asked
  // about its state after the area has let it go.
  EXPECT_TRUE(first->Finalized());
  EXPECT_EQ(shown().AsItf<IUserInterface>().get(), second.get());
  ASSERT_EQ(area->ControlCount(), 1);
  EXPECT_EQ(area->Controls(0), controlOf(second));

  // None given, or Null: the area is emptied and the path holds Null.
  put(Variant(), false);
  EXPECT_TRUE(second->Finalized());
  EXPECT_TRUE(shown().IsNull());
  EXPECT_EQ(area->ControlCount(), 0);
  // Emptying an area that is already empty must work as well: the property stays Null and nothing
  // is left to finalize.
  put(Variant::Null());
  EXPECT_TRUE(shown().IsNull());
  EXPECT_EQ(area->ControlCount(), 0);

  // The required parameters are checked first.
  EXPECT_NE(ErrorOf([&] {
              Run("Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь",
                  {{"Кэш", cache}, {"ПутьВКэше", Variant(std::string("ПоказанныйИнтерфейс"))}});
            }).find("TPutItfAsDetailView"),
            std::string::npos);
  // Finalized by the test because the screen was never put into the area. The other two were
  // finalized by the controller when they were replaced or removed.
  screen->Finalize();
}

// ---- workplace blocks ----------------------------------------------------------------

// A workplace model whose detail "Интерфейсы" holds the rows given as
// (ID, ИДИнтерфейса, ИДЗаглавногоИнтерфейса, Позиция, Заголовок).
struct TInterfaceRow {
  // The parent is the interface number of the parent row, not its ID: a row with parent 10 hangs
  // under the row whose itf is 10, and 0 marks a top-level block. The position orders the blocks
  // of one level.
  int id, itf, parent, position;
  const char* caption;
};

TEST_F(DocumentEditorDb, WorkplaceBlocksFormATreeAndStopAtALoop) {
  Ptr<ILayer> workplace = Open("Тест.РабочееМесто");
  TStaticSet& places = *workplace->GetData();
  // A record is appended and posted first, so that the detail asked for below belongs to an
  // existing current record of the workplace.
  places.Append();
  SetAny(places.FieldByName("Имя"), Variant(std::string("Место")));
  places.Post();
  ASSERT_TRUE(workplace->GetDetail("Интерфейсы"));
  // Replaces the whole content of the detail. It is opened empty on first use and cleared of
  // earlier rows on the next, so the second set of rows in this test does not mix with the first.
  // The interface name is derived from the caption, "Имя" + "Б1" for example, which lets a name be
  // traced back to its row.
  auto fill = [&](const std::vector<TInterfaceRow>& rows) {
    Ptr<ILayer> d = workplace->GetDetail("Интерфейсы");
    TStaticSet& ds = *d->GetData();
    if (!ds.Active()) d->OpenEmpty();
    while (!ds.IsEmpty()) ds.Delete();
    for (const TInterfaceRow& r : rows) {
      ds.Append();
      SetAny(ds.FieldByName("ID"), Variant(r.id));
      SetAny(ds.FieldByName("ИДИнтерфейса"), Variant(r.itf));
      SetAny(ds.FieldByName("ИДЗаглавногоИнтерфейса"), Variant(r.parent));
      SetAny(ds.FieldByName("Позиция"), Variant(r.position));
      SetAny(ds.FieldByName("Заголовок"), Variant(std::string(r.caption)));
      SetAny(ds.FieldByName("ИмяИнтерфейса"), Variant(std::string("Имя") + r.caption));
      ds.Post();
    }
  };
  // The rows come in a different order from their positions: "А" has position 1 and must stand
  // before "Б" with position 2, although it was added later. "Б1" has parent 10, the interface
  // number of "Б", and becomes its child.
  fill({{1, 10, 0, 2, "Б"}, {2, 20, 0, 1, "А"}, {3, 30, 10, 1, "Б1"}});
  auto* tree = new TBlockTree();
  tree->SetParent(form_.get());
  Run("Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки", {{"Модель", Layer(workplace)}, {"Селектор", ViewOf(tree)}});
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(TTreeView::NodeText(tree->topLevelItem(0)), "А");
  EXPECT_EQ(TTreeView::NodeText(tree->topLevelItem(1)), "Б");
  ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
  // The node data is the ID of the detail row, 3, and not the interface number, 30. The next
  // controller uses it to find the row again.
  EXPECT_EQ(TTreeView::NodeData(tree->topLevelItem(1)->child(0)), 3);
  Ptr<IParamValues> name = Run("Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса",
                               {{"Модель", Layer(workplace)}, {"Блок", ObjectValue(tree->topLevelItem(1)->child(0))}});
  EXPECT_EQ(name->Get_Value("ИмяИнтерфейса").AsString(), "ИмяБ1");
  tree->ClearNodes();
  // No row of the detail has the ID 99, so the search for the block's name must end in an error
  // that names the ID.
  tree->AddNode(nullptr, "Чужой", 99);
  EXPECT_EQ(ErrorOf([&] {
              Run("Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса",
                  {{"Модель", Layer(workplace)}, {"Блок", ObjectValue(tree->topLevelItem(0))}});
            }),
            "Не найден интерфейс на рабочем месте: ИД=99");
  // Interfaces that name each other as parents.
  fill({{1, 10, 0, 1, "А"}, {2, 20, 10, 1, "Б"}, {3, 10, 20, 1, "В"}});
  tree->ClearNodes();
  EXPECT_NE(ErrorOf([&] {
              Run("Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки",
                  {{"Модель", Layer(workplace)}, {"Селектор", ViewOf(tree)}});
            }).find("образуют цикл"),
            std::string::npos);
}

// ---- totals, selection, highlighting -----------------------------------------------

class GridDecorDb : public DocumentEditorDb {
 protected:
  // The base part comes first because the grid is placed on its form. The view is made directly,
  // not through ViewOf, so that its concrete type is at hand for TearDown.
  void SetUp() override {
    DocumentEditorDb::SetUp();
    grid_ = new TCoolGrid();
    grid_->SetName("Грид");
    grid_->SetParent(form_.get());
    grid_->SetAlign(alClient);
    view_ = Make<TCoolGridView>(grid_, false);
  }
  // The view is finalized and released before the base destroys the form, because it stands over a
  // grid that lives on that form.
  void TearDown() override {
    if (view_) view_->Finalize();
    view_ = nullptr;
    DocumentEditorDb::TearDown();
  }
  Variant Grid() { return Variant(Ptr<IInterface>(static_cast<IView*>(view_.get()))); }
  // Gives the grid the layer's data and its columns, so ColumnByFieldName must not be asked for a
  // layer's field before this call.
  void Bind(const Ptr<ILayer>& layer) {
    Run("Платформа.Слои.Грид.СвязатьСлойСГридом", {{"Грид", Grid()}, {"Слой", Layer(layer)}});
  }
  // Builds a totals layer in memory: it is opened without reading and gets one record per number.
  // Both fields receive the same number, so the fields differ just in their description, where
  // "Сумма" has the aggregate function and "Количество" has none. The last record is the current
  // one on return.
  Ptr<ILayer> Totals(std::initializer_list<double> sums) {
    Ptr<ILayer> totals;
    manager_->CreateLayer(Variant(std::string(kTotalsAlias)), 0, totals);
    totals->OpenEmpty();
    TStaticSet& ds = *totals->GetData();
    for (double s : sums) {
      ds.Append();
      SetAny(ds.FieldByName("Сумма"), Variant(s));
      SetAny(ds.FieldByName("Количество"), Variant(s));
      ds.Post();
    }
    layers_.push_back(totals);
    return totals;
  }
  TCoolGrid* grid_ = nullptr;
  Ptr<TCoolGridView> view_;
};

TEST_F(GridDecorDb, TotalsBecomeFixedRowsOfTheSummedColumns) {
  Ptr<ILayer> layer = Open(kDocAlias);
  Bind(layer);
  Ptr<ILayer> totals = Totals({10, 20, 30});
  // The grid shows the document layer while the totals come from another one; the field "Сумма" of
  // the totals meets the grid's column of the same name. Three totals records give three fixed
  // rows, the first in default colours and the following ones highlighted.
  Run("Платформа.Слои.Грид.ПоказатьИтогиВГриде", {{"Грид", Grid()}, {"Слой", Layer(totals)}});
  EXPECT_TRUE(grid_->Options() & (1u << 28));
  TColumn* sum = grid_->ColumnByFieldName("Сумма");
  ASSERT_TRUE(sum);
  ASSERT_EQ(sum->FixedRows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const TColumnFixedRow& r = sum->FixedRows[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.Alignment, 1);
    EXPECT_EQ(r.FontStyle, static_cast<unsigned>(fsBold));
    EXPECT_EQ(r.Color, i == 0 ? clDefault : clHighlight) << i;
    EXPECT_EQ(r.FontColor, i == 0 ? clDefault : clHighlightText) << i;
  }
  EXPECT_EQ(grid_->FooterLines(), 3);
  // The rows are drawn under the records.
  const std::string png = (std::filesystem::temp_directory_path() /
                           ("vt_totals_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(form_->SaveToPng(png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  if (!std::getenv("VT_KEEP_PNG")) std::filesystem::remove(png);
  // Showing again starts the rows anew.
  Run("Платформа.Слои.Грид.ПоказатьИтогиВГриде", {{"Грид", Grid()}, {"Слой", Layer(totals)}});
  // Three rows and not six: the second call replaces the rows. The column pointer taken before
  // that call is used again, so the columns themselves must outlive it.
  EXPECT_EQ(sum->FixedRows.size(), 3u);
  const std::string second = sum->FixedRows[1].Text;
  // Updating the total of the second record; the fourth has no row.
  TStaticSet& ds = *totals->GetData();
  // The controller takes the row from the current record of the totals, so the data set is moved
  // to the second record, which belongs to FixedRows[1]. After Post this record is still current,
  // and its display text is what the row must show.
  ds.First();
  ds.Next();
  ds.Edit();
  SetAny(ds.FieldByName("Сумма"), Variant(25.0));
  ds.Post();
  Run("Платформа.Слои.Грид.ОбновитьЗначениеИтогаВГриде",
      {{"Грид", Grid()}, {"Слой", Layer(totals)}, {"Поле", Variant(std::string("Сумма"))}});
  EXPECT_NE(sum->FixedRows[1].Text, second);
  EXPECT_EQ(sum->FixedRows[1].Text, ds.FieldByName("Сумма")->DisplayText());
  // The fourth record becomes current but has no fixed row, since the rows were made when there
  // were three. The update must leave the existing rows alone and not reach past the end of the
  // list.
  ds.Append();
  SetAny(ds.FieldByName("Сумма"), Variant(99.0));
  ds.Post();
  std::vector<std::string> before;
  for (const auto& r : sum->FixedRows) before.push_back(r.Text);
  Run("Платформа.Слои.Грид.ОбновитьЗначениеИтогаВГриде",
      {{"Грид", Grid()}, {"Слой", Layer(totals)}, {"Поле", Variant(std::string("Сумма"))}});
  std::vector<std::string> after;
  for (const auto& r : sum->FixedRows) after.push_back(r.Text);
  EXPECT_EQ(after, before);
  Run("Платформа.Слои.Грид.ОчиститьИтогиВГриде", {{"Грид", Grid()}});
  EXPECT_FALSE(grid_->Options() & (1u << 28));
  // With no grid in the bag the call has nothing to clear; the test asks just that it does not
  // throw.
  Run("Платформа.Слои.Грид.ОчиститьИтогиВГриде", {});
}

TEST_F(GridDecorDb, SelectionSumsGoIntoTheBottomTitles) {
  Ptr<ILayer> layer = Open(kDocAlias);
  Bind(layer);
  TColumn* sum = grid_->ColumnByFieldName("Сумма");
  ASSERT_TRUE(sum);
  // The bottom title is made visible before the calculation, because the sum is looked for in a
  // column whose title shows.
  sum->BottomTitle.Visible = true;
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  auto calc = [&] {
    Run("Платформа.Представления.Грид.ПересчитатьСуммуВыделенныхЗаписей", {{"Грид", Grid()}, {"Таблица", Layer(layer)}});
  };
  calc();  // nothing selected
  EXPECT_FALSE(grid_->Options() & (1u << 23));
  TStaticSet& ds = *layer->GetData();
  // Selects the records 1 and 2, whose sums are 1000 and 234.5. Record 3 with its 7 stays out, so
  // a sum over the whole table would give 1241.5 and be noticed.
  for (ds.First(); !ds.Eof(); ds.Next())
    if (ds.FieldByName("Номер")->AsInteger() != 3) grid_->SelectBookmark(ds.GetBookmark());
  calc();
  EXPECT_TRUE(grid_->Options() & (1u << 23));
  // The first comparison ties the caption to the grid's number formatter, the second pins the text
  // that this formatter must give, so a change in the format itself is noticed too.
  EXPECT_EQ(sum->BottomTitle.Caption, FormatGridNumber(1234.5, ",0.00"));
  EXPECT_EQ(sum->BottomTitle.Caption, "1 234.50");
  grid_->ClearSelection();
  calc();
  EXPECT_FALSE(grid_->Options() & (1u << 23));
}

TEST_F(GridDecorDb, SelectedValuesAreJoinedAndQuoted) {
  auto data = Make<TStaticSet>();
  data->AddFieldDef("A", TFieldType::ftString, 40);
  data->AddFieldDef("B", TFieldType::ftString, 40);
  data->Open();
  data->AppendRecord({Variant(std::string("a b")), Variant(std::string("c"))});
  data->AppendRecord({Variant(std::string("x,y")), Variant(std::string("z"))});
  data->AppendRecord({Variant(std::string("p;q")), Variant(std::string("r"))});
  grid_->SetDataSet(data.get());
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  // The extra entries add the separators to the bag; without them both the fields and the rows are
  // separated by commas.
  auto values = [&](std::initializer_list<std::pair<std::string, Variant>> extra) {
    Ptr<IParamValues> bag = NewParams({{"Грид", Grid()}, {"Поля", Variant(std::string("A, B"))}});
    for (const auto& [k, v] : extra) bag->Set_Value(k, v);
    CreateController("Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам")->Perform(bag.get());
    return bag->Get_Value("результат").AsString();
  };
  data->First();
  EXPECT_EQ(values({}), "\"a b\",c");  // the current record without a selection
  data->First();
  grid_->SelectBookmark(data->GetBookmark());
  data->Next();
  grid_->SelectBookmark(data->GetBookmark());
  data->Next();
  grid_->SelectBookmark(data->GetBookmark());
  // A value is quoted if it contains a space or a separator in use. With commas "x,y" needs quotes
  // and p;q does not. In the next check the separators are a tab and a semicolon, so the two
  // change places, while "a b" stays quoted because of its space.
  EXPECT_EQ(values({}), "\"a b\",c,\"x,y\",z,p;q,r");
  EXPECT_EQ(values({{"РазделительПолей", Variant(std::string("\t"))}, {"РазделительСтрок", Variant(std::string(";"))}}),
            "\"a b\"\tc;x,y\tz;\"p;q\"\tr");
  // The data set belongs to this test and is released at its end, while the grid lives until
  // TearDown, so the grid has to let go of it here.
  grid_->SetDataSet(nullptr);
  EXPECT_EQ(ErrorOf([&] {
              Run("Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам",
                  {{"Грид", Variant(std::string("нет"))}, {"Поля", Variant(std::string("A"))}});
            }),
            "TGetSelectionValuesInGrid: в параметре Грид передан нулевой указатель");
}

TEST_F(GridDecorDb, ChangeStatusesColourTheCellsUnderAHistory) {
  // The value -1 means that the status has no colour of its own. It applies to status 4 as well as
  // to 0, which the last history record relies on below.
  const std::pair<int, int> colours[] = {{1, 0x9EEDEF}, {2, 0x89EB7F}, {3, 0x88AAF4}, {5, 0x4040FF}, {4, -1}, {0, -1}};
  for (auto [status, colour] : colours) EXPECT_EQ(ChangeStatusColor(status), colour) << status;

  Ptr<ILayer> layer = Open("Тест.История");
  Bind(layer);
  TStaticSet& ds = *layer->GetData();
  // Sorting by "Номер" fixes the order of the records, so that rows 0, 1 and 2 surely have the
  // statuses 1, 5 and 4.
  ds.SetIndexFieldNames("Номер");
  Run("Платформа.Интерфейсы.ПодсветкаИзмененийВСлое", {{"Грид", ObjectValue(grid_)}, {"Слой", Layer(layer)}});
  TColumn* column = grid_->ColumnByFieldName("Номер");
  ASSERT_TRUE(column && column->OnGetDrawInfo);
  // The draw handler looks at the current record, so the data set is moved first; RecNo counts
  // from 1, the row from 0. A new TCellDrawInfo for each call keeps the colour of one row from
  // leaking into the next.
  auto colourOf = [&](int row) {
    ds.SetRecNo(row + 1);
    TCellDrawInfo info;
    column->OnGetDrawInfo(column, info);
    return info.Color;
  };
  // Without a history the colours stay those of the grid's set-up.
  const int plain[] = {colourOf(0), colourOf(1), colourOf(2)};
  EXPECT_EQ(plain[0], plain[1]);
  // The handlers were attached before this parameter was set, and nothing is attached again. They
  // must therefore look for the history each time they are called. Row 2 has status 4, which has
  // no colour, and so keeps the one it had before.
  layer->GetContextParams()->SetValue("$LayerDocChanges.Data", Variant(1));
  EXPECT_EQ(colourOf(0), 0x9EEDEF);
  EXPECT_EQ(colourOf(1), 0x4040FF);
  EXPECT_EQ(colourOf(2), plain[2]);
  // A Null grid does nothing.
  Run("Платформа.Интерфейсы.ПодсветкаИзмененийВСлое", {{"Грид", Variant::Null()}, {"Слой", Layer(layer)}});
}

// The developer's name-space filter: the grid of a screen over the layer
// descriptions filters its aliases by the typed text, quotes included.
TEST_F(GridDecorDb, NameSpaceFilterLooksForTheTypedTextInTheNamingAttribute) {
  Ptr<ILayer> layer = Open("Платформа.Слои.ОписанияСлоев");
  ASSERT_TRUE(layer);
  TStaticSet& ds = *layer->GetData();
  // One alias has the text searched for, one has quotes inside, and one has neither, so the
  // filters below can be told apart by the number of records left.
  for (const char* alias : {"Бюджет.Заявки", "НСИ.\"Кавычки\"", "Прочее"}) {
    ds.Append();
    SetAny(ds.FieldByName("АлиасСлоя"), Variant(std::string(alias)));
    ds.Post();
  }
  Bind(layer);
  // Counted before any filter is set and with the three new records included, as the number to
  // which an empty filter must return.
  const int all = ds.RecordCount();
  Ptr<IObjectsBind> bind;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf("Платформа.Представления.РедакторТаблицы.СвязьСоСлоем", bind));
  bind->Set_Obj("Представление", Grid().AsInterface());
  // The screen gets no view of its own; the model and the bind, which knows the grid's view, come
  // in its parameters. The filter controller finds this screen through the owner's variables, by
  // the path "Экран" set below.
  auto ui = Make<TStdUserInterface>(Ptr<IView>(), false,
                                    NewParams({{"Модель", Layer(layer)}, {"Связь", Variant(Ptr<IInterface>(bind))}}).get());
  Ptr<IVariables> owner = CoVariables::Create();
  owner->SetValue("Экран", Variant(Ptr<IInterface>(static_cast<IUserInterface*>(ui.get()))));
  auto filter = [&](const std::string& typed) {
    Run("Платформа.Разработка.УстановитьФильтрНаИнтерфейс",
        {{"Фильтр", Variant(typed)}, {"Владелец", Variant(Ptr<IInterface>(owner))},
         {"ПутьКИнтерфейсу", Variant(std::string("Экран"))}});
    return ds.RecordCount();
  };
  EXPECT_EQ(filter("Заявки"), 8);  // with the seven demo layers whose alias has it
  EXPECT_EQ(ds.Filter(), "(АлиасСлоя like \"*Заявки*\")");
  EXPECT_TRUE(ds.Filtered());
  // The quote in the typed text has to be escaped inside the quoted filter expression. The single
  // record found shows that it is matched as an ordinary character.
  EXPECT_EQ(filter("НСИ.\"Кав"), 1);
  EXPECT_EQ(ds.FieldByName("АлиасСлоя")->AsString(), "НСИ.\"Кавычки\"");
  // Pasted in unchanged, this text would end the quoted pattern and add a condition that holds for
  // all records. Taken as plain text it occurs in no alias, so the count must be 0.
  EXPECT_EQ(filter("\") or (1=1"), 0);
  // An empty text lifts the filter instead of looking for an empty name, and the full count is
  // back.
  EXPECT_EQ(filter(""), all);
  ui->Finalize();
}

}  // namespace
}  // namespace vt
