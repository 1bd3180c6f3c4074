// Grids over layers made by the layers manager on the demo database with a
// few test layers: the grid set-up of the layer's customizer (columns,
// system columns, hidden columns, title levels, colours, the modify query
// and the navigator), the cell hints, the grid-binding controllers with the
// column filters kept across an unbinding, the layer visualizer and the
// buffered edit-mode switch, all through their registered names.

#include <QAbstractItemModel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/GridViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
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

const bool kOffscreenGridSetUpDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kGridAlias = "Тест.Грид";

// "Тест.Грид" (a document): Дата (position 1, level 4),
// Сумма (money, label with a blank, position 100, level 3), Скрытое5
// (hidden, role 5), Скрытое1 (hidden, role 1), Формула (role 3, Сумма*2),
// Тихая (role 3, formula hidden by its linked name; Скрытое1 is the natural
// key), Ссылка (a reference
// to "Тест.СправочникБ") and ИмяС (taken through Ссылка from the handbook's
// own ИмяС, which comes from "Тест.СправочникС" through its reference).
// "Тест.СДеталью" has one visible detail, "Тест.СоСкрытойДеталью" one hidden.
template <class Db>
void AddTestLayersGridSetUpDbTest(Db& db) {
  std::string sql;
  const char* layers[] = {
      "(8870000, 'Грид', 2, 'LayerData', 0, 0, 'Тест.Грид', 0)",
      "(8870100, 'Справочник Б', 1, 'LayerData', 0, 0, 'Тест.СправочникБ', 0)",
      "(8870200, 'Справочник С', 1, 'LayerData', 0, 0, 'Тест.СправочникС', 0)",
      "(8870300, 'С деталью', 2, 'LayerData', 0, 0, 'Тест.СДеталью', 0)",
      "(8870400, 'Со скрытой деталью', 2, 'LayerData', 0, 0, 'Тест.СоСкрытойДеталью', 0)",
      "(8870500, 'Деталь', 3, 'LayerData', 0, 0, 'Тест.Деталь', 0)",
  };
  for (const char* l : layers)
    sql += std::string("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
                       "VALUES ") + l + ";\n";
  const char* fields[] = {
      // ID, layer, name, label, column, type, role, size, position, hidden, cls, linked field, linked name, formula, nk
      "(8870001, 8870000, 'Дата', 'Дата', 'DateField00', 5, 0, NULL, 1, 0, NULL, NULL, NULL, NULL, NULL)",
      "(8870002, 8870000, 'Сумма', 'Сумма заявки', 'FloatField00', 4, 2, NULL, 100, 0, NULL, NULL, NULL, NULL, NULL)",
      "(8870003, 8870000, 'Скрытое5', 'Скрытое5', 'IntField00', 1, 5, NULL, 10000000, 1, NULL, NULL, NULL, NULL, NULL)",
      "(8870004, 8870000, 'Скрытое1', '', 'IntField01', 1, 1, NULL, 10000010, 1, NULL, NULL, NULL, NULL, 1)",
      "(8870005, 8870000, 'Формула', 'Формула', 'FloatField01', 2, 3, NULL, 300, 0, NULL, NULL, NULL, 'Сумма*2', NULL)",
      "(8870006, 8870000, 'Тихая', 'Тихая', 'FloatField02', 2, 3, NULL, 400, 0, NULL, NULL, 'СкрытьФормулу', 'Сумма*3', NULL)",
      "(8870007, 8870000, 'Ссылка', 'Ссылка', 'IntField02', 13, 0, NULL, 500, 0, 'Тест.СправочникБ', NULL, NULL, NULL, NULL)",
      "(8870008, 8870000, 'ИмяС', 'Имя С', NULL, 3, 4, 255, 600, 0, NULL, 8870007, 'ИмяС', NULL, NULL)",
      "(8870009, 8870000, 'Примечание', 'Примечание', 'StrField00', 3, 0, 1000, 700, 0, NULL, NULL, NULL, NULL, NULL)",
      "(8870101, 8870100, 'Код', 'Код', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL, 1)",
      "(8870102, 8870100, 'СсылкаС', 'Ссылка С', 'IntField01', 13, 0, NULL, 20, 0, 'Тест.СправочникС', NULL, NULL, NULL, NULL)",
      "(8870103, 8870100, 'ИмяС', 'Имя С', NULL, 3, 4, 255, 30, 0, NULL, 8870102, 'Name', NULL, NULL)",
      "(8870201, 8870200, 'Код', 'Код', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL, 1)",
      "(8870202, 8870200, 'Name', 'Наименование', 'StrField00', 3, 0, 255, 20, 0, NULL, NULL, NULL, NULL, NULL)",
      "(8870301, 8870300, 'Номер', 'Номер', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL, 1)",
      "(8870302, 8870300, 'Строки', 'Строки', NULL, 14, 3, NULL, 20, 0, 'Тест.Деталь', NULL, 'Заголовок', NULL, NULL)",
      "(8870401, 8870400, 'Номер', 'Номер', 'IntField00', 1, 1, NULL, 10, 0, NULL, NULL, NULL, NULL, 1)",
      "(8870402, 8870400, 'Строки', 'Строки', NULL, 14, 3, NULL, 20, 1, 'Тест.Деталь', NULL, 'Заголовок', NULL, NULL)",
      "(8870501, 8870500, 'Заголовок', 'Заголовок', 'IntField00', 13, 1, NULL, 10, 2, 'Тест.СДеталью', NULL, NULL, NULL, NULL)",
      "(8870502, 8870500, 'Строка', 'Строка', 'IntField01', 1, 1, NULL, 20, 0, NULL, NULL, NULL, NULL, NULL)",
  };
  for (const char* f : fields)
    sql += std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                       "FieldSize, FieldPosition, Hidden, ClsName, LinkedField, LinkedName, Formula1, NaturalKey) VALUES ") +
           f + ";\n";
  sql +=
      "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8870210, 8870200, 7, 'Третий уровень');\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8870110, 8870100, 5, 8870210);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField01, DateField00, FloatField00, IntField02) "
      "VALUES (8870010, 8870000, 1, '2024-01-05', 1234.50, 8870110);\n"
      "INSERT INTO LayerData (ID, LayerRef, IntField01, DateField00, FloatField00) "
      "VALUES (8870011, 8870000, 2, '2024-02-01', 10);\n";
  db.ExecuteScript(sql);
}

class TFuncControllerGridSetUpDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TFuncControllerGridSetUpDbTest(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* p) override { f_(p); }

 private:
  std::function<void(IParamValues*)> f_;
};

class GridSetUpDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    AddTestLayersGridSetUpDbTest(*Db());
  }

  void SetUp() override {
    ASSERT_TRUE(kOffscreenGridSetUpDbTest);
    EnsureApplication();
    saved_ = LayersManagerHooks();
    programPath_ = ProgramFilePath();
    project_ = layertest::NewFullAccessProject(NewManager());
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
    alerts_ = NewAlertJournal();
    project_->SetAlerts(alerts_);
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 900, 400);
    grid_ = new TCoolGrid();
    grid_->SetName("Грид");
    grid_->SetParent(form_.get());
    grid_->SetAlign(alClient);
    view_ = Make<TCoolGridView>(grid_, false);
  }
  void TearDown() override {
    KeyboardState::Set(false, false);
    if (view_) view_->Finalize();
    view_ = nullptr;
    form_.reset();
    layers_.clear();
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = saved_;
    SetProgramFilePath(programPath_);
    if (!ini_.empty()) std::filesystem::remove_all(ini_);
    for (const std::string& name : registered_) UnregisterController(name);
  }

  // Options of the application's INI file ("[Vozadi]" lines) for the
  // manager started next.
  void Options(const std::string& lines) {
    ini_ = (std::filesystem::temp_directory_path() / ("vt_gridsetup_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(ini_);
    SetProgramFilePath(ini_ + "/host.exe");
    std::ofstream(ini_ + "/host.ini") << "[Vozadi]\n" << lines;
  }
  void Start(const std::string& login = "ivanov") {
    project_->SetRightInfo(NewRightInfo(login, 1, true));
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  Ptr<ILayer> Open(const std::string& alias) {
    if (!manager_) Start();
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(CoVariables::Create(), false);
    layers_.push_back(layer);
    return layer;
  }
  // Binds the test grid to the layer by the registered name.
  void Bind(const Ptr<ILayer>& layer) { Run("Платформа.Слои.Грид.СвязатьСлойСГридом", {{"Слой", Layer(layer)}}); }
  Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> entries,
                        bool withGrid = true) {
    Ptr<IParamValues> bag = NewParams(entries);
    if (withGrid) bag->Set_Value("Грид", Variant(Ptr<IInterface>(static_cast<IView*>(view_.get()))));
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  static Variant Layer(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  static TLayerCustomizer& Customizer(ILayer& layer) {
    return *dynamic_cast<TLayerCustomizer*>(layer.GetCustomizer().get());
  }
  TColumn* Col(const char* name) { return grid_->ColumnByFieldName(name); }
  std::string Hint(const char* field) {
    TColumn* c = Col(field);
    if (!c || !c->OnGetHint) return "<нет>";
    std::string hint;
    c->OnGetHint(c, hint);
    return hint;
  }
  void Register(const std::string& name, std::function<void(IParamValues*)> f) {
    RegisterController(name, Make<TFuncControllerGridSetUpDbTest>(std::move(f)));
    registered_.push_back(name);
  }

  TLayersManagerHooks saved_;
  std::string programPath_, ini_;
  Ptr<IProject> project_;
  Ptr<IAlertJournal> alerts_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<ILayer>> layers_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  Ptr<TCoolGridView> view_;
  std::vector<std::string> registered_;
};

TEST(PositionToLevel, LastNonZeroDigitOfNinePlaces) {
  const std::pair<int, int> cases[] = {{100, 3}, {1, 4}, {10000000, 0}, {0, 0},       {100000000, 0},
                                       {1000000, 1}, {100000, 1}, {10000, 2}, {1000, 2}, {10, 3},
                                       {-5, 0},  {1000000000, 0}, {999999999, 4}};
  for (auto [position, level] : cases) EXPECT_EQ(PositionToLevel(position), level) << position;
}

// The group operation of a field among a calculation's operations: the
// field alone, first, in the middle or last of the comma list, compared as
// a value (pattern characters in names match nothing else).
TEST(FindFieldGroupOperation, ComparesNamesAsValues) {
  auto ops = Make<TStaticSet>();
  ops->AddFieldDef("FieldName", TFieldType::ftString, 100);
  ops->AddFieldDef("OperationType", TFieldType::ftInteger);
  ops->Open();
  ops->AppendRecord({Variant(std::string("ABC")), Variant(1)});
  ops->AppendRecord({Variant(std::string("X%Y,Z_W")), Variant(1)});
  ops->AppendRecord({Variant(std::string("Сумма, Итог ,Прочее")), Variant(1)});
  ops->AppendRecord({Variant(std::string("Только2")), Variant(2)});
  struct Case {
    const char* field;
    bool found;
  } cases[] = {{"ABC", true},  {"A", false},      {"A_C", false},  {"%", false},     {"X%Y", true},
               {"Z_W", true},  {"ZAW", false},    {"Сумма", true}, {"Итог", true},   {"Прочее", true},
               {"Только2", false}, {"", false},   {"A%", false},   {"\"\"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(TLayerCustomizer::FindFieldGroupOperation(*ops, c.field), c.found) << c.field;
    if (c.found) EXPECT_EQ(ops->FieldByName("OperationType")->AsInteger(), 1);
  }
}

// The system columns of the set-up: options without "editable" and
// "hidden column" and with "left out of copying", their widths, captions
// and the teal titles of the control and audit columns.
TEST_F(GridSetUpDb, SystemColumnsFollowTheirTable) {
  Options("ShowDocStateRef=1\nShowNaturalKey=1\nShowAcceptDate=1\nShowRejectDate=1\nShowUpdateGroupIndex=1\n");
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  struct Case {
    const char* field;
    int width;
    const char* caption;
    bool teal;
    int level;
  } cases[] = {
      {"DocStateRef", 70, "DocStateRef", false, 0},
      {"NaturalKey", 100, "NaturalKey", false, 0},
      {"AcceptDate", 70, "AcceptDate", false, 0},
      {"RejectDate", 70, "RejectDate", false, 0},
      {"UpdateGroupIndex", 70, "UpdateGroupIndex", false, 0},
      {"ControlMessage", 200, "Результат контроля", true, 0},
      {"Author", 70, "Авторизация", true, 0},
      {"CreaterUser", 70, "Автор", true, 1},
      {"CreateDate", 70, "Дата создания", true, 1},
      {"UpdaterUser", 70, "Изменил", true, 1},
      {"UpdateDate", 70, "Дата изменения", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The system column comes after the field columns.
    TColumn* column = nullptr;
    for (int i = 0; i < grid_->ColumnCount(); ++i)
      if (grid_->Columns(i)->FieldName == c.field && grid_->Columns(i)->Visible()) column = grid_->Columns(i);
    ASSERT_TRUE(column);
    // "Авторизация" only heads the audit columns: no cells of its own.
    EXPECT_EQ(column->Options & (coEditable | coHidden | coNoCopy | coTitleOverSubColumns),
              unsigned(coNoCopy) | (std::string(c.field) == "Author" ? unsigned(coTitleOverSubColumns) : 0u));
    // The described width at least, and never narrower than its caption.
    EXPECT_GE(column->Width, c.width);
    EXPECT_GT(column->Width, grid_->View()->fontMetrics().horizontalAdvance(QString::fromUtf8(c.caption)));
    EXPECT_EQ(column->Title.Caption, c.caption);
    EXPECT_EQ(column->Title.Color, c.teal ? 0x808000 : clDefault);
    EXPECT_EQ(column->Title.Level, c.level);
  }
  // Options that are off give no column, nor does the version of a layer
  // without versions.
  for (const char* off : {"BudgetRef", "RVersion", "FacialAccCls", "LayerVersion"}) {
    TColumn* c = Col(off);
    EXPECT_TRUE(!c || !c->Visible()) << off;
  }
  // Only the author columns hint with the user's name.
  EXPECT_TRUE(Col("CreaterUser")->OnGetHint);
  EXPECT_FALSE(grid_->Columns(grid_->ColumnCount() - 1)->FieldName == "UpdateDate" &&
               grid_->Columns(grid_->ColumnCount() - 1)->OnGetHint);
  EXPECT_EQ(grid_->KeyFieldText, "[NaturalKey]");
}

TEST_F(GridSetUpDb, FieldColumnsTitleLevelsHiddenColumnsAndFormulas) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  EXPECT_EQ(Col("Дата")->Title.Level, 4);
  EXPECT_EQ(Col("Сумма")->Title.Level, 3);
  EXPECT_TRUE(Col("Сумма")->Title.Options & ctoFieldColumn);
  EXPECT_TRUE(Col("Сумма")->Options & coEditable);
  // Hidden fields give no column without "ShowHiddenColumns".
  EXPECT_FALSE(Col("Скрытое5"));
  EXPECT_FALSE(Col("Скрытое1"));
  // A formula column of role 3 is read-only (its column not editable); only
  // a field of role 3 without formula heads its columns without cells.
  EXPECT_FALSE(Col("Формула")->Options & coEditable);
  EXPECT_FALSE(Col("Формула")->Options & coTitleOverSubColumns);
  EXPECT_FALSE(Col("Сумма")->Options & coTitleOverSubColumns);
  // The first column shown is the selected one.
  ASSERT_TRUE(grid_->SelectedColumn());
  EXPECT_EQ(grid_->SelectedColumn()->FieldName, "Дата");
  // The view knows the layer.
  EXPECT_EQ(view_->Get_PropValue("Слой").AsInterface().get(), static_cast<IInterface*>(layer.get()));
  EXPECT_TRUE(Customizer(*layer).GridCustomized());
}

TEST_F(GridSetUpDb, ShowHiddenColumnsRevealsAHiddenKeyButNotARole5Field) {
  Options("ShowHiddenColumns=1\n");
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  ASSERT_TRUE(Col("Скрытое5"));
  EXPECT_FALSE(Col("Скрытое5")->Visible()) << "role 5 stays a hidden column";
  ASSERT_TRUE(Col("Скрытое1"));
  EXPECT_TRUE(Col("Скрытое1")->Visible());
  EXPECT_EQ(Col("Скрытое1")->Title.Color, 0x808080);
  EXPECT_EQ(Col("Скрытое1")->Title.FontColor, 0xFFFFFF);
  EXPECT_EQ(Col("Скрытое1")->Title.Caption, "Скрытое1") << "the name stands for an empty label";
  EXPECT_TRUE(Col("Скрытое1")->Options & coNoCopy);
}

// The administrators' logins see the identifiers (kept as hidden columns
// the user may reveal); other logins do not.
TEST_F(GridSetUpDb, AdministratorLoginsGetTheIdentifierColumn) {
  for (const char* login : {"kovrat", "ivanov"}) {
    SCOPED_TRACE(login);
    view_->Finalize();
    Start(login);
    Ptr<ILayer> layer = Open(kGridAlias);
    view_ = Make<TCoolGridView>(grid_, false);
    Bind(layer);
    TColumn* id = Col("ID");
    if (std::string(login) == "kovrat") {
      ASSERT_TRUE(id);
      // Hidden, left out of copies, never edited, and no check box: shown,
      // its cells read the identifiers.
      EXPECT_EQ(id->Options, unsigned(coNoCopy | coHidden));
      EXPECT_TRUE(id->ReadOnly);
      EXPECT_EQ(id->Title.Color, 0x808000);
      EXPECT_GE(id->Width, 70);
      id->SetVisible(true);
      grid_->ColumnsChanged();
      ASSERT_GE(id->ActiveIndex(), 0);
      QAbstractItemModel* model = grid_->View()->model();
      const QModelIndex cell = model->index(0, id->ActiveIndex());
      EXPECT_FALSE(model->data(cell, Qt::CheckStateRole).isValid());
      EXPECT_FALSE(model->flags(cell) & Qt::ItemIsUserCheckable);
      EXPECT_EQ(model->data(cell, Qt::DisplayRole).toString().toStdString(),
                layer->GetData()->FieldByName("ID")->AsString());
      EXPECT_FALSE(grid_->SetCellCheckState(0, id, 1));
    } else {
      EXPECT_FALSE(id);
    }
    layers_.clear();
    manager_ = nullptr;
    DropManager();
    project_ = layertest::NewFullAccessProject(NewManager());
  }
}

// A multi-enumeration is a check list: its lines are checked from the
// value's bits, a checked line sets its bit through the grid.
TEST_F(GridSetUpDb, MultiEnumerationColumnsAreCheckLists) {
  Ptr<ILayer> layer = Open("Демо.Отчетность");
  Bind(layer);
  TColumn* kinds = Col("Виды");
  ASSERT_TRUE(kinds);
  EXPECT_TRUE(kinds->Options & coCheckList);
  EXPECT_FALSE(kinds->Options & coCheckBox);
  EXPECT_FALSE(Col("Основной")->Options & coCheckList) << "a plain enumeration is no check list";
  TStaticSet& data = *layer->GetData();
  ASSERT_TRUE(data.Locate("Код", Variant(1)));  // Виды = 5: the first and the third
  EXPECT_EQ((std::vector<int>{grid_->ListCheckState(kinds, 0), grid_->ListCheckState(kinds, 1),
                              grid_->ListCheckState(kinds, 2)}),
            (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(kinds->ViewText(), "Квартальная; Месячная");
  grid_->SetSelectedColumn(kinds);
  EXPECT_FALSE(grid_->SetListCheckState(kinds, 1, 1)) << "not in the edit mode";
  EXPECT_EQ(data.FieldByName("Виды")->AsInteger(), 5);
  layer->SetEditMode(1);
  Customizer(*layer).SetEditMode(1);
  ASSERT_TRUE(grid_->SetListCheckState(kinds, 1, 1));
  EXPECT_EQ(data.FieldByName("Виды")->AsInteger(), 7);
  ASSERT_TRUE(grid_->SetListCheckState(kinds, 0, 0));
  EXPECT_EQ(data.FieldByName("Виды")->AsInteger(), 6);
  EXPECT_EQ(kinds->ViewText(), "Годовая; Месячная");
  data.Cancel();
}

// State 4 of a reference draws its columns maroon and bold; 8 leaves the
// font; a column the user may not change is drawn in the button face.
TEST_F(GridSetUpDb, DrawInformationFollowsTheStateAndThePermission) {
  Ptr<ILayer> layer = Open(kGridAlias);
  layer->SetEditMode(1);
  Customizer(*layer).SetEditMode(1);
  Bind(layer);
  TStaticSet& data = *layer->GetData();
  data.First();
  TField* state = data.FindField("Ссылка$State");
  ASSERT_TRUE(state);
  struct Case {
    int state;
    int color;
    unsigned style;
  } cases[] = {{4, 0x000080, fsBold}, {8, clDefault, 0}, {1, clBlue, 0}, {2, clRed, fsStrikeOut}, {5, clDefault, fsBold}};
  data.Edit();
  for (const Case& c : cases) {
    layertest::SetAny(state, Variant(c.state));
    TCellDrawInfo info;
    Col("Ссылка")->OnGetDrawInfo(Col("Ссылка"), info);
    EXPECT_EQ(info.TextColor, c.color) << c.state;
    EXPECT_EQ(info.FontStyle, c.style) << c.state;
  }
  data.Cancel();
  TCellDrawInfo formula;
  Col("Формула")->OnGetDrawInfo(Col("Формула"), formula);
  EXPECT_EQ(formula.Color, clBtnFace);
  TCellDrawInfo sum;
  Col("Сумма")->OnGetDrawInfo(Col("Сумма"), sum);
  EXPECT_EQ(sum.Color, clDefault);
}

// The modify query of each kind under the edit modes: only mode 1 lets a
// record be added or deleted; editing follows the column's permission.
TEST_F(GridSetUpDb, ModifyQueryKindsUnderEditModes) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  grid_->SetSelectedColumn(Col("Сумма"));
  struct Case {
    int mode;
    bool insert, remove, edit, add;
  } cases[] = {{0, false, false, false, false}, {1, true, true, true, true}, {2, false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Customizer(*layer).SetEditMode(static_cast<TLayerEditMode>(c.mode));
    EXPECT_EQ(grid_->ModifyQuery(0), c.insert);
    EXPECT_EQ(grid_->ModifyQuery(1), c.remove);
    EXPECT_EQ(grid_->ModifyQuery(2), c.edit);
    EXPECT_EQ(grid_->ModifyQuery(3), c.add);
  }
  // While the customizer's events are suspended the answer is left alone.
  Customizer(*layer).SetEditMode(0);
  Customizer(*layer).SetEventsSuspended(true);
  EXPECT_TRUE(grid_->ModifyQuery(0));
  Customizer(*layer).SetEventsSuspended(false);
}

// A refusal with a lock hint shows it as an alert; the navigator's buttons
// follow the answers, and code 18 after a cursor move asks the delete
// permission again.
TEST_F(GridSetUpDb, LockAlertsAndTheNavigatorsButtons) {
  Ptr<ILayer> layer = Open(kGridAlias);
  auto* navigator = NewControl<TDBNavigatorEx>(form_.get(), "Навигатор");
  navigator->SetDataSet(layer->GetData());
  Bind(layer);
  int resets = 0;
  Register("Платформа.Подсказки.СброситьКонтекст", [&](IParamValues* p) {
    ++resets;
    EXPECT_EQ(p->Get_Value("Контекст").AsString(), "$Locks");
  });
  Register("Платформа.Подсказки.ПолучитьТекст", [&](IParamValues* p) {
    EXPECT_EQ(p->Get_Value("Сбросить").AsInt(), 1);
    p->Set_Value("Результат", Variant(std::string("запись подписана")));
  });
  Customizer(*layer).SetEditMode(0);
  EXPECT_FALSE(grid_->ModifyQuery(0));
  ASSERT_EQ(alerts_->Alerts().size(), 1u);
  EXPECT_EQ(alerts_->Alerts()[0].message, "Добавление блокировано: запись подписана");
  EXPECT_EQ(alerts_->Alerts()[0].timeMs, 5000);
  EXPECT_FALSE(grid_->ModifyQuery(1));
  EXPECT_EQ(alerts_->Alerts().back().message, "Удаление блокировано: запись подписана");
  EXPECT_EQ(resets, 2);
  EXPECT_FALSE(navigator->ButtonEnabled(nbInsert));
  EXPECT_FALSE(navigator->ButtonEnabled(nbDelete));

  // Allowed again: code 18 of a cursor move enables the delete button.
  Customizer(*layer).SetEditMode(1);
  alerts_->Clear();
  layer->GetData()->First();
  layer->GetData()->Next();
  EXPECT_TRUE(navigator->ButtonEnabled(nbDelete));
  EXPECT_FALSE(navigator->ButtonEnabled(nbInsert)) << "only the delete permission is asked again";
  EXPECT_TRUE(alerts_->Alerts().empty());

  // Edit mode 2 lets a record be edited but gives no insert and no delete.
  Customizer(*layer).SetEditMode(2);
  grid_->SetSelectedColumn(Col("Сумма"));
  for (int kind : {0, 1, 2}) grid_->ModifyQuery(kind);
  EXPECT_FALSE(navigator->ButtonEnabled(nbInsert));
  EXPECT_FALSE(navigator->ButtonEnabled(nbDelete));
  EXPECT_TRUE(navigator->ButtonEnabled(nbEdit));
}

TEST_F(GridSetUpDb, HintsOfCells) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  TStaticSet& data = *layer->GetData();
  ASSERT_TRUE(data.Locate("ID", Variant(8870010)));
  EXPECT_EQ(Hint("Сумма"), "Одна тысяча двести тридцать четыре рубля 50 копеек");
  EXPECT_EQ(Hint("Дата"), "5 января 2024 г.");
  // The readable formula: the label with a blank in square brackets.
  EXPECT_EQ(Hint("Формула"), Hint("Формула").substr(0, Hint("Формула").find('\r')) + "\r\nФОРМУЛА= [Сумма заявки] *2");
  EXPECT_EQ(Hint("Тихая").find("ФОРМУЛА="), std::string::npos);
  // The reference hint goes through both handbooks.
  EXPECT_EQ(Hint("ИмяС"), "Третий уровень");
  // A record without a reference shows the field's text.
  ASSERT_TRUE(data.Locate("ID", Variant(8870011)));
  EXPECT_EQ(Hint("ИмяС"), "");
  // The author columns: an unknown login shows itself.
  data.Edit();
  layertest::SetAny(data.FieldByName("CreaterUser"), Variant(std::string("никто")));
  EXPECT_EQ(Hint("CreaterUser"), "никто");
  data.Cancel();
}

TEST_F(GridSetUpDb, HintsAreWrappedAtAHundredCharacters) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  // A long text of the field is wrapped.
  TStaticSet& data = *layer->GetData();
  data.First();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "слово ";
  TColumn* key = Col("Примечание");
  ASSERT_TRUE(key);
  data.Edit();
  layertest::SetAny(data.FieldByName("Примечание"), Variant(text));
  std::string hint;
  Customizer(*layer).StdGridHint(key, hint);
  data.Cancel();
  EXPECT_NE(hint.find("\r\n"), std::string::npos);
  for (const std::string& line : Split(ReplaceAll(hint, "\r\n", "\n"), '\n')) EXPECT_LE(Utf8Length(line), 100u);
}

// Unbinding keeps the column filters and the dataset's filter in the
// layer's context; binding again restores both. Without filters nothing is
// restored and nothing fails.
TEST_F(GridSetUpDb, ColumnFiltersSurviveAnUnbinding) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  Run("Платформа.Слои.Грид.ОтвязатьСлойОтГрида", {{"Слой", Layer(layer)}});
  Bind(layer);
  for (TColumn* c : grid_->ActiveColumns()) EXPECT_TRUE(c->Title.Filter.empty());
  EXPECT_EQ(layer->GetData()->Filter(), "");

  Col("Сумма")->Title.Filter = "F";
  layer->GetData()->SetFilter("Сумма>5");
  Run("Платформа.Слои.Грид.ОтвязатьСлойОтГрида", {{"Слой", Layer(layer)}});
  EXPECT_EQ(grid_->ColumnCount(), 0);
  EXPECT_EQ(layer->GetData()->Filter(), "");
  EXPECT_EQ(layer->GetContextParams()->Value("$Grid.ColumnFiltersStr").AsString(), "Сумма>5");
  Bind(layer);
  EXPECT_EQ(Col("Сумма")->Title.Filter, "F");
  EXPECT_EQ(layer->GetData()->Filter(), "Сумма>5");
  // The filter-reset button shows while a filter is set.
  auto* button = NewControl<TToolButton>(form_.get(), "Сброс");
  Ptr<IView> buttonView(static_cast<IView*>(NewControlView(button, false).get()));
  Run("Платформа.Представления.Грид.ВидимостьКнопкиСбросаФильтраНаГриде", {{"Кнопка", Variant(Ptr<IInterface>(buttonView))}});
  EXPECT_TRUE(button->Visible());
  Col("Сумма")->Title.Filter = "  ";
  Run("Платформа.Представления.Грид.ВидимостьКнопкиСбросаФильтраНаГриде", {{"Кнопка", Variant(Ptr<IInterface>(buttonView))}});
  EXPECT_FALSE(button->Visible());
}

TEST_F(GridSetUpDb, NoCopyColumnsAndConstantsInCaptions) {
  ContextualProperties::Set("Платформа.НастройкаНекопируемыхПолей", Variant(), Variant(std::string("Сумма, Дата")));
  ContextualProperties::Set("Год", Variant(), Variant(std::string("2025")));
  Ptr<ILayer> layer = Open(kGridAlias);
  Bind(layer);
  Col("Дата")->Options &= ~coNoCopy;
  Run("Платформа.Интерфейсы.НастроитьНекопируемыеПоляИнтерфейса", {{"Слой", Layer(layer)}});
  EXPECT_TRUE(Col("Сумма")->Options & coNoCopy);
  EXPECT_TRUE(Col("Дата")->Options & coNoCopy);
  EXPECT_TRUE(view_->Get_PropValue("Слой").IsNull());

  layer->GetData()->FieldByName("Сумма")->SetDisplayLabel("Сумма на <Год>");
  layer->GetData()->FieldByName("Дата")->SetDisplayLabel("Дата <Нет такой>");
  Run("Платформа.Слои.Грид.ПодставитьКонстантыВЗаголовкиКолонок",
      {{"Слой", Layer(layer)}, {"Грид", ObjectValue(static_cast<TControl*>(grid_))}}, false);
  EXPECT_EQ(Col("Сумма")->Title.Caption, "Сумма на 2025");
  EXPECT_EQ(Col("Дата")->Title.Caption, "Дата");
  ContextualProperties::Clear();
}

TEST_F(GridSetUpDb, VisualizerPicksTheEditorByVisibleDetails) {
  Start();
  Ptr<IParamValues> bag =
      Run("Платформа.Слои.СоздатьВизуализаторСлоя", {{"Модель", Variant::Null()}}, false);
  EXPECT_TRUE(bag->Get_Value("Представление").IsNull());
  EXPECT_TRUE(bag->Get_Value("Связь").IsNull());
  // A view name without a bind name creates nothing.
  Ptr<ILayer> layer = Open(kGridAlias);
  try {
    Run("Платформа.Слои.СоздатьВизуализаторСлоя",
        {{"Модель", Layer(layer)}, {"ИмяПредставления", Variant(std::string("Платформа.Представления.РедакторТаблицы"))}},
        false);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TCreateLayerVisualizer: не определено имя связи модели с визуализатором");
  }
  try {
    Run("Платформа.Слои.СоздатьВизуализаторСлоя",
        {{"Модель", Layer(layer)}, {"ИмяПредставления", Variant(std::string("Нет.Такого"))},
         {"ИмяСвязи", Variant(std::string("Нет.Такой"))}},
        false);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Представление с именем \"Нет.Такого\" не зарегистрировано");
  }
  struct Case {
    const char* alias;
    bool level;
  } cases[] = {{kGridAlias, false}, {"Тест.СДеталью", true}, {"Тест.СоСкрытойДеталью", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    Ptr<ILayer> model = Open(c.alias);
    Ptr<IParamValues> made = Run("Платформа.Слои.СоздатьВизуализаторСлоя", {{"Модель", Layer(model)}}, false);
    auto view = made->Get_Value("Представление").AsItf<IView>();
    auto bind = made->Get_Value("Связь").AsItf<IObjectsBind>();
    ASSERT_TRUE(view && bind);
    EXPECT_EQ(view->Get_Name(), c.level ? "ПредставлениеУровня" : "РедакторТаблицы");
    EXPECT_TRUE(bind->Connected());
    EXPECT_EQ(bind->Get_Obj("Модель").get(), static_cast<IInterface*>(model.get()));
    // The editor's grid shows the layer.
    auto composite = Query<ICompositeView>(Ptr<IInterface>(view));
    auto gridView = Query<IViewControl>(Ptr<IInterface>(composite->FindView("Грид")));
    auto* grid = dynamic_cast<TCoolGrid*>(gridView->Get_Control());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->DataSet(), model->GetData());
    EXPECT_GT(grid->ColumnCount(), 0);
    // Removal through an owner's paths finalizes both.
    auto owner = CoVariables::Create();
    owner->SetValue("Вид", Variant(Ptr<IInterface>(view)));
    owner->SetValue("Связь", Variant(Ptr<IInterface>(bind)));
    auto substrate = Make<TControlCompositeView>(new TPanel(), true);
    Run("Платформа.Слои.УдалитьВизуализаторСлоя",
        {{"Владелец", Variant(Ptr<IInterface>(owner))},
         {"Подложка", Variant(Ptr<IInterface>(static_cast<IView*>(substrate.get())))},
         {"ПутьКПредставлению", Variant(std::string("Вид"))},
         {"ПутьКСвязи", Variant(std::string("Связь"))}},
        false);
    EXPECT_TRUE(owner->Value("Вид").IsNull());
    EXPECT_TRUE(owner->Value("Связь").IsNull());
    EXPECT_FALSE(bind->Connected());
    substrate->Finalize();
  }
}

// The buffered edit mode: the button down enters it, up merges, up with
// Ctrl discards; leaving without a buffer does nothing; a pending edit that
// cannot be posted springs the button back.
TEST_F(GridSetUpDb, EditModeSwitchEntersMergesAndDiscards) {
  Ptr<ILayer> layer = Open(kGridAlias);
  Customizer(*layer).SetEditMode(1);
  Bind(layer);
  auto* button = NewControl<TToolButton>(form_.get(), "Режим");
  button->SetStyle(tbsCheck);
  Ptr<IView> buttonView(static_cast<IView*>(NewControlView(button, false).get()));
  auto toggle = [&](bool down) {
    button->SetDown(down);
    Run("Платформа.Слои.ПереключитьРежимРедактирования",
        {{"Слой", Layer(layer)}, {"Кнопка", Variant(Ptr<IInterface>(buttonView))}});
  };
  TStaticSet* data = layer->GetData();
  ASSERT_TRUE(data->Locate("ID", Variant(8870011)));
  const double before = data->FieldByName("Сумма")->AsFloat();

  // Up without a buffer: nothing happens.
  toggle(false);
  EXPECT_EQ(grid_->DataSet(), data);
  EXPECT_FALSE(layer->GetContextParams()->Has("$System.LayerViewIsBuffer"));

  for (bool ctrl : {true, false}) {
    SCOPED_TRACE(ctrl ? "Ctrl: discard" : "merge");
    toggle(true);
    ASSERT_NE(grid_->DataSet(), data);
    EXPECT_EQ(grid_->Color(), 16759739);
    EXPECT_EQ(layer->GetContextParams()->Value("$System.LayerViewIsBuffer").AsInt(), 1);
    EXPECT_FALSE(view_->Get_PropValue("Буфер").IsNull());
    TStaticSet* buffer = grid_->DataSet();
    ASSERT_TRUE(buffer->Locate("ID", Variant(8870011)));
    buffer->Edit();
    buffer->FieldByName("Сумма")->SetAsFloat(before + 5);
    buffer->Post();
    KeyboardState::Set(false, ctrl);
    toggle(false);
    KeyboardState::Set(false, false);
    EXPECT_EQ(grid_->DataSet(), data);
    EXPECT_EQ(grid_->Color(), 0xFFFFFF);
    EXPECT_FALSE(layer->GetContextParams()->Has("$System.LayerViewIsBuffer"));
    EXPECT_TRUE(view_->Get_PropValue("Буфер").IsNull());
    ASSERT_TRUE(data->Locate("ID", Variant(8870011)));
    EXPECT_DOUBLE_EQ(data->FieldByName("Сумма")->AsFloat(), ctrl ? before : before + 5);
  }

  // A pending edit that fails to post: the button springs back.
  TOperationHook previous;
  previous = data->SetOnOperation([&previous](TStaticSet& set, int op, bool after) {
    if (op == dsoPost && !after) throw Exception("запись отклонена");
    if (previous) previous(set, op, after);
  });
  data->Edit();
  data->FieldByName("Сумма")->SetAsFloat(1);
  button->SetDown(true);
  EXPECT_THROW(Run("Платформа.Слои.ПереключитьРежимРедактирования",
                   {{"Слой", Layer(layer)}, {"Кнопка", Variant(Ptr<IInterface>(buttonView))}}),
               std::exception);
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(grid_->DataSet(), data) << "the grid stays in its mode";
  data->SetOnOperation(previous);
  data->Cancel();

  // A merge that fails cancels the layer's pending edit and leaves the grid
  // on the buffer with the button down.
  toggle(true);
  TStaticSet* buffer = grid_->DataSet();
  ASSERT_NE(buffer, data);
  ASSERT_TRUE(buffer->Locate("ID", Variant(8870011)));
  buffer->Edit();
  buffer->FieldByName("Сумма")->SetAsFloat(99);
  buffer->Post();
  previous = data->SetOnOperation([&previous](TStaticSet& set, int op, bool after) {
    if (op == dsoPost && !after) throw Exception("запись отклонена");
    if (previous) previous(set, op, after);
  });
  button->SetDown(false);
  EXPECT_THROW(Run("Платформа.Слои.ПереключитьРежимРедактирования",
                   {{"Слой", Layer(layer)}, {"Кнопка", Variant(Ptr<IInterface>(buttonView))}}),
               std::exception);
  data->SetOnOperation(previous);
  EXPECT_TRUE(button->Down());
  EXPECT_EQ(grid_->DataSet(), buffer);
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(data->Locate("ID", Variant(8870011)));
  EXPECT_NE(data->FieldByName("Сумма")->AsFloat(), 99);
  // Discarded with Ctrl, the grid is back on the layer.
  KeyboardState::Set(false, true);
  toggle(false);
  KeyboardState::Set(false, false);
  EXPECT_EQ(grid_->DataSet(), data);
  // Neither a button nor a mode: nothing at all.
  Run("Платформа.Слои.ПереключитьРежимРедактирования", {{"Слой", Layer(layer)}});
  EXPECT_EQ(grid_->DataSet(), data);
}

}  // namespace
}  // namespace vt
