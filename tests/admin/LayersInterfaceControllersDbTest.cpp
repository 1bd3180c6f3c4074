// The controllers of the layer-description editor, through their
// registered names, over the demo database made by the layers manager: the
// lock checks and the clearing of locked attributes, the value setters, the
// column hooks and the paste handling of the field grid, the checks before
// saving and the link editor with its working copy. No window is shown: the
// scripted dialog service answers for the user.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/admin/LayerLinkEditor.h"
#include "lib/admin/LayersInterfaceControllers.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreenLayersInterface = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

const std::string kPrefix = "Платформа.Слои.Интерфейс.";

// Layer А: a key, a name, an object link with a filter and an owner link,
// a detail with a wrong inclusion type, a free link, a field whose main
// field is a field of another layer that А has too ("Вид"), and one whose
// main field А lacks ("Лимит"). Layer Б: two fields with the same key
// number. Layer "Тест.Редактор.Описания": layer records over Vozadi with
// their database table.
const char* const kSeedSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8700200, 'Редактор А', 1, 'LayerData', 0, 0, 'Тест.Редактор.А', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, NaturalKey) "
    "VALUES (8700201, 8700200, 'Код', 'IntField00', 1, 1, 10, 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, NaturalKey) "
    "VALUES (8700202, 8700200, 'Имя', 'StrField00', 3, 2, 20, 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, AggregationType, Formula1, "
    "LinkedName, FieldPosition) VALUES (8700203, 8700200, 'Вид', 13, 5, 'НСИ.ВидыРасходов', 1, '@Код=КодВида;Имя', "
    "'Наименование', 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName, "
    "FieldPosition) VALUES (8700204, 8700200, 'КодВида', 'IntField01', 1, 1, 8877101, 'Код', 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (8700205, 8700200, 'Хозяин', 13, 5, 'Тест.Редактор.Б', 3, 50)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (8700206, 8700200, 'Плохой', 13, 5, 'Тест.Редактор.Б', 2, 60)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1, HandlerName, "
    "FieldPosition) VALUES (8700207, 8700200, 'Свободная', 'IntField02', 1, 2, '@X:A=B,C', 'LayerData', 70)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName, "
    "FieldPosition) VALUES (8700208, 8700200, 'Сирота', 'FloatField00', 2, 4, 8877103, 'Лимит', 80)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8700220, 'Редактор Б', 1, 'LayerData', 0, 0, 'Тест.Редактор.Б', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, NaturalKey) "
    "VALUES (8700221, 8700220, 'К1', 'IntField00', 1, 1, 10, 3)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition, NaturalKey) "
    "VALUES (8700222, 8700220, 'К2', 'IntField01', 1, 1, 20, 3)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8700240, 'Описания слоёв', 99000000, 'Vozadi', 0, 0, 'Тест.Редактор.Описания', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8700241, 8700240, 'АлиасСлоя', 'Alias', 3, 1, 255, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8700242, 8700240, 'ТаблицаБД', 'TableName', 3, 1, 255, 20)",
};

class LayersInterfaceDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("layers_interface");
    seeded_ = false;
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    Start(path_, "");
    if (!seeded_) {
      for (const char* sql : kSeedSql) {
        auto qm = manager_->GetQueryManager();
        qm->ResetParams();
        qm->ProcessQuery(false, sql);
      }
      seeded_ = true;
      Restart();
    }
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    TDemoManagerCase::TearDown();
  }

  // The field descriptions of one layer record.
  Ptr<ILayer> Fields(int layerId) {
    Ptr<ILayer> layer = Layer(kFieldsDescrAlias);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.СлойИД", Variant(layerId));
    layer->Open(context, true);
    return layer;
  }
  static void Perform(const std::string& name, IParamValues* bag) { CreateController(kPrefix + name)->Perform(bag); }
  static Variant Itf(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }
  static bool Go(TStaticSet& ds, const std::string& name) { return ds.LocateText("ИмяПоля", name); }
  static std::string Journal() {
    std::string r;
    for (const auto& rec : ScriptedDialogs()->Journal()) r += rec.text + "\n";
    return r;
  }

  static inline std::string path_;
  static inline bool seeded_ = false;
};

// An in-memory field-description dataset.
Ptr<TStaticSet> DescrSet() {
  auto ds = Make<TStaticSet>();
  for (const char* s : {"ID", "СлойИД", "РольПоля", "ТипПоля", "НатуральныйКлюч", "ГлавноеПолеИД", "РазмерПоля",
                        "Перечисление", "ТипВключения"})
    ds->AddFieldDef(s, TFieldType::ftInteger);
  for (const char* s : {"ИмяПоля", "ГлавноеПолеИмя", "Маска", "ИмяСубТипа", "АгрегирующаяФункция",
                        "ИмяХранимогоСправочника", "Редактируемость", "Обязательное", "ОбработчикРазыменовок"})
    ds->AddFieldDef(s, TFieldType::ftString, 255);
  ds->Open();
  ds->SetCachedUpdates(true);
  return ds;
}

void Row(TStaticSet& ds, const Variant& role, const Variant& type) {
  ds.Append();
  ds.FieldByName("РольПоля")->SetValue(role);
  ds.FieldByName("ТипПоля")->SetValue(type);
  ds.Post();
}

// --- the role × type table ---------------------------------------------------

TEST(LayersInterface, CanModifyColumnFollowsRoleAndType) {
  struct Case {
    Variant role, type;
    std::string editable;  // the ten attributes in order: 1 editable, 0 locked
  } cases[] = {
      // Редактируемость Обязательное РазмерПоля Маска Перечисление
      // АгрегирующаяФункция ИмяСубТипа ТипВключения НатуральныйКлюч ИмяХранимогоСправочника
      {Variant(3), Variant(2), "0001010000"},
      {Variant::Null(), Variant::Null(), "0000000000"},
      {Variant(1), Variant(15), "1100001000"},
      {Variant(5), Variant(15), "0000001000"},
      {Variant(2), Variant(3), "1111010110"},
      {Variant(5), Variant(13), "0000001111"},
      {Variant(5), Variant(8), "0000100000"},
      {Variant(4), Variant(19), "1000001100"},
  };
  const std::vector<std::string> names = {"Редактируемость", "Обязательное", "РазмерПоля", "Маска", "Перечисление",
                                          "АгрегирующаяФункция", "ИмяСубТипа", "ТипВключения", "НатуральныйКлюч",
                                          "ИмяХранимогоСправочника"};
  ASSERT_EQ(DescrLockableAttributes(), names);
  for (const Case& c : cases) {
    auto ds = DescrSet();
    Row(*ds, c.role, c.type);
    std::string got;
    for (const auto& n : names) got += CanModifyDescrColumn(n, *ds) ? '1' : '0';
    EXPECT_EQ(got, c.editable) << c.role.AsString() << "/" << c.type.AsString();
    EXPECT_TRUE(CanModifyDescrColumn("Формула", *ds));  // outside the ten
  }
}

TEST(LayersInterface, DatabaseColumnsMapToFieldTypes) {
  struct Case {
    TFieldType type;
    std::string name;
    int code;  // -1: no code
  } cases[] = {
      {TFieldType::ftInteger, "KESR", 6},       {TFieldType::ftInteger, "kesr", 1},
      {TFieldType::ftInteger, "SUBKESR", 6},    {TFieldType::ftFloat, "DATE_BEGIN", 5},
      {TFieldType::ftFloat, "STRSUM", 4},       {TFieldType::ftFloat, "SUMMA", 2},
      {TFieldType::ftString, "NAME", 3},        {TFieldType::ftBoolean, "FLAG", 7},
      {TFieldType::ftDateTime, "CREATED", 5},   {TFieldType::ftUnknown, "X", 0},
      {TFieldType::ftBlob, "DATA", -1},
  };
  for (const Case& c : cases) {
    int code = -1;
    const bool mapped = MapDataSetFieldTypeAndNameIntoLayerFieldType(c.type, c.name, code);
    EXPECT_EQ(mapped ? code : -1, c.code) << c.name;
  }
}

TEST(LayersInterface, ClassifierTableAndMasks) {
  ASSERT_EQ(LayerClsTable().size(), 25u);
  EXPECT_EQ(GetClsList().substr(0, 19), "KFSR,KVSR,KVR,KCSR,");
  SystemProperties::Set("Классификаторы.Маска.47", "999.99");
  std::string mask;
  EXPECT_TRUE(GetClsMaskByClsName("OperationTypeCls", mask));  // the second row of code 47
  EXPECT_EQ(mask, "000.00");
  EXPECT_TRUE(GetClsMaskByClsName("KD", mask));
  EXPECT_EQ(mask, "0 00 00000 00 0000 000");
  EXPECT_FALSE(GetClsMaskByClsName("kd", mask));  // exact names only
  EXPECT_EQ(mask, "");
  SystemProperties::Set("Классификаторы.Маска.47", "");
}

TEST(LayersInterface, LinkListsParseAndRoundTrip) {
  struct Case {
    std::string text, parsed, written;
    char separator;
  } cases[] = {
      {"A=B;C", "A>B|C", "A=B;C", ';'},
      {"A=B,C", "A>B|C", "A=B,C", ','},
      {"\"a b\"=X, C ,", "a b>X|C", "\"a b=X\",C", ','},
      {"A=1,A=2", "A>1|A>2", "A=2", ','},  // keyed by source: the later target stays
      {"", "", "", ','},
      {",,;", "", "", ','},
      {"\"unterminated", "unterminated", "unterminated", ','},
  };
  for (const Case& c : cases) {
    const auto items = ParseLinkList(c.text);
    std::string parsed;
    for (const auto& it : items) parsed += (parsed.empty() ? "" : "|") + it.Source + (it.HasTarget ? ">" + it.Target : "");
    EXPECT_EQ(parsed, c.parsed) << c.text;
    EXPECT_EQ(FormatLinkList(items, c.separator), c.written) << c.text;
  }
}

// --- grid hooks over an in-memory dataset ------------------------------------

class LayersInterfaceGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    InitModule_uLayersInterfaceControllers();
    ds = DescrSet();
    grid = std::make_unique<TCoolGrid>();
    for (int i = 0; i < ds->FieldCount(); ++i) grid->AddColumn(ds->Fields(i)->FieldName());
    grid->SetDataSet(ds.get());
  }
  void TearDown() override { grid->SetDataSet(nullptr); }
  void Perform(const std::string& name) {
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid.get())}});
    CreateController(kPrefix + name)->Perform(bag.get());
  }
  void Add(const std::string& name, int id, const std::string& mainName = "", Variant mainId = Variant()) {
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(id);
    ds->FieldByName("ИмяПоля")->SetAsString(name);
    if (!mainName.empty()) ds->FieldByName("ГлавноеПолеИмя")->SetAsString(mainName);
    ds->FieldByName("ГлавноеПолеИД")->SetValue(mainId);
    ds->Post();
  }
  std::string Main(const std::string& name) {
    if (!ds->LocateText("ИмяПоля", name)) return "<нет>";
    return ds->FieldByName("ГлавноеПолеИД")->AsString() + "/" + ds->FieldByName("ГлавноеПолеИмя")->AsString();
  }
  Ptr<TStaticSet> ds;
  std::unique_ptr<TCoolGrid> grid;
};

TEST_F(LayersInterfaceGrid, PastedRowsAreRelinkedByMainFieldName) {
  Add("Вид", 1);
  Add("Старое", 2, "Нет", Variant(77));  // not pasted: kept as it is
  ds->CommitUpdates();
  Perform("НастроитьГридДляПолейСлоя");
  // Pasted rows: ИмяПоля and ГлавноеПолеИмя (the grid's columns from
  // "ИмяПоля" on); ID given as the grid's new records get none here.
  TOperationHook gridHook;
  gridHook = ds->SetOnOperation([&gridHook](TStaticSet& d, int op, bool after) {
    if (gridHook) gridHook(d, op, after);
    if (after && op == dsoInsert) d.FieldByName("ID")->SetAsInteger(100 + d.RecordCount());
  });
  Add("", 100);  // the row the paste starts on (a new one)
  ds->Last();
  bool pasteSeen = false;
  auto inner = grid->OnNotification;
  grid->OnNotification = [&](TCoolGrid* g, int code) {
    if (code == gnPasteBegin) pasteSeen = true;
    inner(g, code);
    if (code == gnPasteBegin) {
      EXPECT_EQ(g->DataSet()->GetParam("InPasteMode"), "1");
    }
  };
  // Paste from the "ИмяПоля" column on the new row and one past it.
  const auto cols = grid->ActiveColumns();
  int col = 0;
  while (cols[col]->FieldName != "ИмяПоля") ++col;
  ASSERT_EQ(cols[col + 1]->FieldName, "ГлавноеПолеИмя");
  grid->SetSelectedColumn(cols[col]);
  EXPECT_EQ(grid->PasteText("Код\tВид\nСумма\tНетТакого\n"), 2);
  EXPECT_TRUE(pasteSeen);
  EXPECT_EQ(Main("Код"), "1/Вид");
  EXPECT_EQ(Main("Сумма"), "/");
  EXPECT_EQ(Main("Старое"), "77/Нет");
  EXPECT_NE(ds->GetParam("InPasteMode"), "1");
  ds->SetOnOperation(gridHook);
}

TEST_F(LayersInterfaceGrid, NaturalKeyBoxStoresTheFirstFreeNumber) {
  for (int key : {1, 2, 4}) {
    ds->Append();
    ds->FieldByName("НатуральныйКлюч")->SetAsInteger(key);
    ds->Post();
  }
  Row(*ds, Variant(1), Variant(1));
  Perform("НастроитьПолеНатуральныйКлюч");
  TColumn* c = grid->ColumnByFieldName("НатуральныйКлюч");
  ASSERT_TRUE(c->Options & coCheckBox);
  ds->Last();
  c->OnSetCheckState(c, 1);
  EXPECT_EQ(ds->FieldByName("НатуральныйКлюч")->AsInteger(), 3);
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  c->OnSetCheckState(c, 0);
  EXPECT_TRUE(ds->FieldByName("НатуральныйКлюч")->IsNull());
  // Without the column: the framework's error naming it.
  grid->ClearColumns();
  try {
    Perform("НастроитьПолеНатуральныйКлюч");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Поле НатуральныйКлюч не найдено."), std::string::npos) << e.what();
  }
}

TEST_F(LayersInterfaceGrid, DropDownsFollowTheRecord) {
  Perform("НастроитьПолеИмениСубТипа");
  Perform("НастроитьПолеТипВключения");
  Perform("НастроитьПолеОбработчикаРазыменовок");
  TColumn* sub = grid->ColumnByFieldName("ИмяСубТипа");
  TColumn* incl = grid->ColumnByFieldName("ТипВключения");
  struct Case {
    int role, type;
    std::size_t subItems;
    std::string inclFirst;
  } cases[] = {{5, 6, 26, "Очистить,Объект"}, {2, 3, 1, "Очистить,Контекст"}, {5, 3, 1, "<прежний>"}};
  for (const Case& c : cases) {
    Row(*ds, Variant(c.role), Variant(c.type));
    std::vector<std::string> list;
    sub->OnDropDownList(sub, list);
    EXPECT_EQ(list.size(), c.subItems);
    EXPECT_EQ(list.front(), "Очистить");
    std::vector<std::string> inclList = {"<прежний>"};
    incl->OnDropDownList(incl, inclList);
    std::string first = inclList[0] + (inclList.size() > 1 ? "," + inclList[1] : "");
    EXPECT_EQ(first, c.inclFirst) << c.role << "/" << c.type;
  }
  // Close-up: positions and the three fixed values; display texts.
  const std::vector<std::string> items = {"Очистить", "Объект", "Элемент", "Владелец", "Вирт.объект", "Вирт.элемент"};
  for (int i : {1, 3, 4, 5}) {
    incl->OnCloseUpList(incl, items, i);
    ds->Post();
    std::string text;
    incl->OnGetText(incl, text);
    EXPECT_EQ(text, items[i]);
  }
  incl->OnCloseUpList(incl, items, 0);
  EXPECT_TRUE(ds->FieldByName("ТипВключения")->IsNull());
  ds->Post();
  EXPECT_EQ(grid->ColumnByFieldName("ОбработчикРазыменовок")->PickList.front(), "Очистить");
}

TEST_F(LayersInterfaceGrid, CellEditorsHandleTheirCellsAndKeepUnchangedFormulas) {
  ScriptedDialogs()->Reset();
  Row(*ds, Variant(2), Variant(6));
  ds->Edit();
  ds->FieldByName("ИмяПоля")->SetAsString("Поле");
  ds->FieldByName("ИмяСубТипа")->SetAsString("KESR");
  ds->Post();
  ds->CommitUpdates();
  struct Case {
    std::string cell;
    bool handled;
  } cases[] = {{"ИмяСубТипа", true}, {"Формула", true}, {"Маска", false}};
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"ИмяПоля", Variant(c.cell)},
                                       {"ДатаСет", Variant(Ptr<IInterface>(static_cast<IObject*>(ds.get())))}});
    CreateController(kPrefix + "ПоказатьФормуРедактирования")->Perform(bag.get());
    EXPECT_EQ(bag->CheckValue("ОбработчикСработал") && bag->Get_Value("ОбработчикСработал").AsBool(), c.handled)
        << c.cell;
  }
  // Type 6: no layer choice; the formula editor answered Cancel: nothing
  // changed.
  EXPECT_FALSE(ds->UpdatesPending());
  EXPECT_EQ(ds->FieldByName("ИмяСубТипа")->AsString(), "KESR");
  ScriptedDialogs()->Reset();
}

// --- over the demo database ---------------------------------------------------

TEST_F(LayersInterfaceDb, RegistrationListsTheNames) {
  for (const auto& n : PendingNames()) EXPECT_NE(n.Unit, "uLayersInterfaceControllers") << n.Name;
  for (const char* n : {"Платформа.Контроллеры.Макросы_РаспаковатьАрхив", "Платформа.Контроллеры.Макросы_СформироватьАрхив"})
    EXPECT_TRUE(ControllerRegistered(n)) << n;
  for (const char* n : {"КонтроллерБлокировкиПоляИмяХранимогоСубТипа", "ПроверитьУникатьностьНатуральныхКлючей",
                        "ПроверитьИзменениеТаблицИПолей", "ПроверитьИзменениеТаблицИПолейБезЗапроса", "ПеренестиДанныеВСлое",
                        "РедакторСсылок", "ПроверитьГлавноеПоле", "УстановитьЗначениеПользовательскогоТипа"})
    EXPECT_TRUE(ControllerRegistered(kPrefix + n)) << n;
  // The grid's paste handling is a class: a new instance per use.
  EXPECT_NE(CreateController(kPrefix + "НастроитьГридДляПолейСлоя").get(),
            CreateController(kPrefix + "НастроитьГридДляПолейСлоя").get());
  EXPECT_EQ(CreateController(kPrefix + "ПроверитьФормулу").get(), CreateController(kPrefix + "ПроверитьФормулу").get());
}

TEST_F(LayersInterfaceDb, LockChecksAnswerForTheFieldsLayerOnly) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  ASSERT_TRUE(Go(ds, "Имя"));
  ds.Edit();
  ds.FieldByName("РольПоля")->SetAsInteger(3);
  ds.FieldByName("ТипПоля")->SetAsInteger(2);
  ds.Post();
  auto locked = [&](const Ptr<ILayer>& layer, const char* suffix) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(layer)}});
    Perform(std::string("КонтроллерБлокировкиПоля") + suffix, bag.get());
    return bag->Get_Value("Результат").AsBool();
  };
  EXPECT_FALSE(locked(fields, "АгрегирующаяФункция"));
  EXPECT_FALSE(locked(fields, "Маска"));
  EXPECT_TRUE(locked(fields, "Обязательное"));
  EXPECT_TRUE(locked(fields, "ТипВключения"));
  Ptr<ILayer> other = Layer("Демо.ЛимитыПоВидам");
  other->Open(nullptr, true);
  EXPECT_TRUE(locked(other, "АгрегирующаяФункция"));
  Ptr<IParamValues> empty = NewParams();
  EXPECT_THROW(Perform("КонтроллерБлокировкиПоляМаска", empty.get()), std::exception);
}

TEST_F(LayersInterfaceDb, ChangedTypeClearsLockedAttributesAndSettersFillValues) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  ASSERT_TRUE(Go(ds, "Имя"));
  ds.Edit();
  ds.FieldByName("РазмерПоля")->SetAsInteger(50);
  ds.FieldByName("Маска")->SetAsString("@@");
  ds.FieldByName("Перечисление")->SetAsInteger(7);
  ds.FieldByName("ТипПоля")->SetAsInteger(8);
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(fields)}, {"ИмяПоля", Variant(std::string("ТипПоля"))}});
  Perform("ОчиститьНередактируемыеПоля", bag.get());
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("РазмерПоля")->IsNull());
  EXPECT_TRUE(ds.FieldByName("Маска")->IsNull());
  EXPECT_EQ(ds.FieldByName("Перечисление")->AsInteger(), 7);

  // "Очистить" in the sub-type drop-down clears the name and the mask.
  ds.Edit();
  ds.FieldByName("ТипПоля")->SetAsInteger(6);
  ds.FieldByName("Маска")->SetAsString("999");
  ds.FieldByName("ИмяСубТипа")->SetAsString("Очистить");
  Ptr<IParamValues> cls = NewParams({{"Слой", Itf(fields)},
                                     {"Поле", Variant(NewLayerFieldRef(*ds.FieldByName("ИмяСубТипа")))},
                                     {"ИмяПоля", Variant(std::string("ИмяСубТипа"))}});
  Perform("УстановитьМаскуПоКлассификатору", cls.get());
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("ИмяСубТипа")->IsNull());
  EXPECT_TRUE(ds.FieldByName("Маска")->IsNull());

  // The field type from the database column: a new record only; idle while
  // the grid pastes.
  auto names = Make<TStaticSet>();
  names->AddFieldDef("KESR", TFieldType::ftInteger);
  names->AddFieldDef("STRSUM", TFieldType::ftFloat);
  names->Open();
  auto setType = [&](const std::string& column) {
    ds.FieldByName("ИмяПоляБД")->SetAsString(column);
    Ptr<IParamValues> b = NewParams({{"Слой", Itf(fields)},
                                     {"Поле", Variant(NewLayerFieldRef(*ds.FieldByName("ИмяПоляБД")))},
                                     {"ИмяПоля", Variant(std::string("ИмяПоляБД"))},
                                     {"ИменаПолейБД", Variant(Ptr<IInterface>(static_cast<IObject*>(names.get())))}});
    Perform("УстановитьТипПоляПоИмениПоляБД", b.get());
    return ds.FieldByName("ТипПоля")->AsString();
  };
  ds.Append();
  ds.FieldByName("СлойИД")->SetAsInteger(8700200);
  EXPECT_EQ(setType("KESR"), "6");
  ds.FieldByName("ТипПоля")->Clear();
  EXPECT_EQ(setType("strsum"), "4");  // the column is found ignoring case
  ds.FieldByName("ТипПоля")->Clear();
  EXPECT_EQ(setType("NoSuchColumn"), "");
  ds.FieldByName("ТипПоля")->Clear();
  ds.SetParam("InPasteMode", "1");
  EXPECT_EQ(setType("KESR"), "");
  ds.SetParam("InPasteMode", "0");
  ds.Cancel();
  ASSERT_TRUE(Go(ds, "Код"));  // a saved type stays
  ds.Edit();
  EXPECT_EQ(setType("STRSUM"), "1");
  ds.Cancel();
}

TEST_F(LayersInterfaceDb, NaturalKeyCheckRefusesRepeatedNumbers) {
  Ptr<IParamValues> a = NewParams({{"Слой", Itf(Fields(8700200))}});  // 0 twice
  EXPECT_NO_THROW(Perform("ПроверитьУникатьностьНатуральныхКлючей", a.get()));
  Ptr<IParamValues> b = NewParams({{"Слой", Itf(Fields(8700220))}});  // 3 twice
  try {
    Perform("ПроверитьУникатьностьНатуральныхКлючей", b.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find(kDuplicateNaturalKeys) != std::string::npos, true) << e.what();
  }
}

TEST_F(LayersInterfaceDb, FormulaCheckShowsItsVerdict) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(fields)}});
  ASSERT_TRUE(Go(ds, "Код"));
  Perform("ПроверитьФормулу", bag.get());
  ASSERT_TRUE(Go(ds, "Имя"));
  ds.Edit();
  ds.FieldByName("Формула")->SetAsString("Код * 2");
  ds.Post();
  Perform("ПроверитьФормулу", bag.get());
  EXPECT_EQ(Journal(), std::string(kNoFormula) + "\n" + kFormulaCorrect + "\n");
  ds.Edit();
  ds.FieldByName("Формула")->SetAsString("Код * (");
  ds.Post();
  EXPECT_THROW(Perform("ПроверитьФормулу", bag.get()), std::exception);
}

TEST_F(LayersInterfaceDb, MainFieldsIntoAnotherLayerAreRelinkedByName) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(fields)}});
  Perform("ПроверитьГлавноеПоле", bag.get());
  ASSERT_TRUE(Go(ds, "КодВида"));
  EXPECT_EQ(ds.FieldByName("ГлавноеПолеИД")->AsInteger(), 8700203);  // А's own "Вид"
  ASSERT_TRUE(Go(ds, "Сирота"));
  EXPECT_TRUE(ds.FieldByName("ГлавноеПолеИД")->IsNull());  // А has no "Лимит"
  EXPECT_NE(Journal().find("Не найдено главное поле для поля Сирота, слой 8700200\r\nЗначение сброшено"),
            std::string::npos)
      << Journal();
  // Another layer is left alone.
  Ptr<ILayer> other = Layer("Демо.ЛимитыПоВидам");
  other->Open(nullptr, true);
  Ptr<IParamValues> o = NewParams({{"Слой", Itf(other)}});
  EXPECT_NO_THROW(Perform("ПроверитьГлавноеПоле", o.get()));
}

TEST_F(LayersInterfaceDb, DatabaseColumnsListedOnceAndOnlyForKnownTables) {
  Ptr<ILayer> layers = Layer("Тест.Редактор.Описания");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.АлиасСлоя", Variant(std::string("Тест.Редактор.А")));
  layers->Open(context, true);
  TStaticSet& main = *layers->GetData();
  ASSERT_EQ(main.RecordCount(), 1);
  Ptr<ILayer> fields = Fields(8700200);
  TCoolGrid grid;
  grid.AddColumn("ИмяПоляБД");
  auto cache = Make<TObjectCache>();
  auto setUp = [&] {
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)},
                                       {"Слой", Itf(fields)},
                                       {"ГлавныйСлой", Itf(layers)},
                                       {"Кэш", Variant(Ptr<IInterface>(static_cast<IObjectCache*>(cache.get())))}});
    Perform("НастроитьСписокИменПолейБД", bag.get());
    return bag;
  };
  setUp();
  Ptr<IParamValues> bag = setUp();  // a second set-up
  const auto& list = grid.ColumnByFieldName("ИмяПоляБД")->PickList;
  EXPECT_EQ(std::count(list.begin(), list.end(), "INTFIELD00") + std::count(list.begin(), list.end(), "IntField00"), 1)
      << list.size();
  EXPECT_TRUE(bag->Get_Value("ИменаПолейБД").IsInterface());
  EXPECT_TRUE(cache->Contains("ИменаПолейБД"));
  // A table name that is no known table, or holds a dot or SQL: nothing.
  for (const char* table : {"LayerData where 1=1 --", "a.b", "NoSuchTable", ""}) {
    main.Edit();
    main.FieldByName("ТаблицаБД")->SetAsString(table);
    main.Post();
    TCoolGrid g;
    g.AddColumn("ИмяПоляБД");
    Ptr<IParamValues> b = NewParams({{"Грид", ObjectValue(&g)}, {"Слой", Itf(fields)}, {"ГлавныйСлой", Itf(layers)}});
    Perform("НастроитьСписокИменПолейБД", b.get());
    EXPECT_TRUE(g.ColumnByFieldName("ИмяПоляБД")->PickList.empty()) << table;
    EXPECT_FALSE(b->CheckValue("ИменаПолейБД")) << table;
  }
  TCoolGrid none;
  Ptr<IParamValues> b = NewParams({{"Грид", ObjectValue(&none)}, {"Слой", Itf(fields)}, {"ГлавныйСлой", Itf(layers)}});
  EXPECT_THROW(Perform("НастроитьСписокИменПолейБД", b.get()), std::exception);
}

// The aspect of the fields detail: each performance binds the demo's
// "Платформа.Слои.Интерфейс.АспектКСлою" under a new key of the cache; the
// bind's handlers tune the grid the layer sets up, clear an attribute the
// new type locks and refuse to save repeated natural keys. Another layer
// gets nothing.
TEST_F(LayersInterfaceDb, AspectOfTheFieldsDetailTunesAndChecksIt) {
  auto cache = Make<TObjectCache>();
  const Variant cacheValue(Ptr<IInterface>(static_cast<IObjectCache*>(cache.get())));
  Ptr<ILayer> other = Layer("Демо.ЛимитыПоВидам");
  other->Open(nullptr, true);
  Ptr<IParamValues> o = NewParams({{"Слой", Itf(other)}, {"Кэш", cacheValue}, {"ГлавныйСлой", Itf(other)}});
  EXPECT_NO_THROW(Perform("ПодключитьАспектКДетализации", o.get()));
  EXPECT_FALSE(o->CheckValue("КлючСвязи"));
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  std::vector<std::string> keys;
  for (int i = 0; i < 2; ++i) {
    Ptr<IParamValues> f = NewParams({{"Слой", Itf(fields)}, {"Кэш", cacheValue}, {"ГлавныйСлой", Itf(other)}});
    Perform("ПодключитьАспектКДетализации", f.get());
    ASSERT_TRUE(f->CheckValue("КлючСвязи"));
    keys.push_back(f->Get_Value("КлючСвязи").AsString());
    EXPECT_EQ(keys.back().rfind("DetailBind", 0), 0u) << keys.back();
    EXPECT_TRUE(cache->Contains(keys.back()));
  }
  EXPECT_NE(keys[0], keys[1]);
  // The grid the layer sets up is tuned.
  TCoolGrid grid;
  grid.SetDataSet(&ds);
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(fields->GetCustomizer());
  ASSERT_TRUE(services);
  services->CustomizeGrid(grid);
  ASSERT_TRUE(grid.ColumnByFieldName("НатуральныйКлюч"));
  EXPECT_TRUE(grid.ColumnByFieldName("НатуральныйКлюч")->Options & coCheckBox);
  ASSERT_TRUE(grid.ColumnByFieldName("ИмяСубТипа"));
  EXPECT_TRUE(static_cast<bool>(grid.ColumnByFieldName("ИмяСубТипа")->OnDropDownList));
  EXPECT_EQ(grid.ColumnByFieldName("ОбработчикРазыменовок")->PickList.front(), "Очистить");
  grid.SetDataSet(nullptr);
  // A type that locks the mask clears it.
  ASSERT_TRUE(Go(ds, "Имя"));
  ds.Edit();
  ds.FieldByName("Маска")->SetAsString("##");
  ds.FieldByName("ТипПоля")->SetAsInteger(8);
  EXPECT_TRUE(ds.FieldByName("Маска")->IsNull());
  ds.Cancel();
  // Repeated natural keys are not saved.
  for (const char* name : {"Код", "Имя"}) {
    ASSERT_TRUE(Go(ds, name));
    ds.Edit();
    ds.FieldByName("НатуральныйКлюч")->SetAsInteger(3);
    ds.Post();
  }
  try {
    fields->Commit(true);
    ADD_FAILURE() << "saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(kDuplicateNaturalKeys), std::string::npos) << e.what();
  }
  fields->Rollback(true);
  // A bind's connections refer back to it: finalizing lets it go.
  for (const auto& key : keys)
    if (Ptr<IObject> bind = Query<IObject>(cache->Get(key).AsInterface())) bind->Finalize();
  cache->Clear();
  // A missing entry: the required-parameter error names the class.
  Ptr<IParamValues> none = NewParams({{"Слой", Itf(other)}});
  try {
    Perform("ПодключитьАспектКДетализации", none.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("TConnectAspectToDetailController"), std::string::npos) << e.what();
  }
}

// --- the link editor ------------------------------------------------------------

std::string LinkRows(TfrmLayersLinkEditor& f) {
  std::string r;
  TStaticSet& l = *f.Links();
  for (l.First(); !l.Eof(); l.Next())
    r += l.FieldByName("LinkName")->AsString() + ":" + l.FieldByName("LinkType")->AsString() + ":" +
         l.FieldByName("Alias")->AsString() + ";";
  return r;
}
std::string FieldRows(TfrmLayersLinkEditor& f) {
  std::string r;
  TStaticSet& s = *f.Fields();
  for (s.First(); !s.Eof(); s.Next())
    r += s.FieldByName("MatchType")->AsString() + ":" + s.FieldByName("Source")->AsString() + ">" +
         s.FieldByName("TargetField")->AsString() + ";";
  return r;
}

TEST_F(LayersInterfaceDb, LinkEditorListsLinksAndTheirFields) {
  Ptr<ILayer> fields = Fields(8700200);
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->PushAnswer(mrOk);      // the warning on "Плохой"
  ScriptedDialogs()->PushAnswer(mrCancel);  // the form
  EXPECT_EQ(form.ShowEditor(fields), mrCancel);
  EXPECT_EQ(LinkRows(form), "Вид:0:НСИ.ВидыРасходов;Хозяин:6:Тест.Редактор.Б;Плохой::Тест.Редактор.Б;Свободная:5:X;");
  EXPECT_NE(Journal().find("Неправильный тип включения у записи слоя Плохой"), std::string::npos);
  TStaticSet& l = *form.Links();
  l.First();  // "Вид": the filter list written with ";"
  form.ShowLinkFields();
  EXPECT_EQ(FieldRows(form), "2:Код>КодВида;2:Имя>;3:Наименование>Наименование;");
  ASSERT_TRUE(l.LocateText("LinkName", "Свободная"));
  form.ShowLinkFields();
  EXPECT_EQ(FieldRows(form), "0:>Свободная;2:A>B;2:C>;");
}

TEST_F(LayersInterfaceDb, LinkEditorSavesOnlyChangesAndNeverTwice) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  const int before = ds.RecordCount();
  {
    // OK without a change touches nothing.
    TfrmLayersLinkEditor form;
    ScriptedDialogs()->SetAnswerer([](const TDialogRecord&) { return mrOk; });
    EXPECT_EQ(form.ShowEditor(fields), mrOk);
    EXPECT_FALSE(ds.UpdatesPending());
    ScriptedDialogs()->Reset();
  }
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  form.Init(fields);  // loaded as OK finds it, the form not shown
  ScriptedDialogs()->Reset();
  // A new link, and a changed record that the layer has not: the save
  // writes the link, fails on the other and keeps the link's identifier.
  TStaticSet& l = *form.Links();
  l.Append();
  l.FieldByName("LinkName")->SetAsString("Новая");
  l.FieldByName("LinkType")->SetAsInteger(2);
  l.FieldByName("Alias")->SetAsString("Тест.Редактор.Б");
  l.FieldByName("Filter")->SetAsString("К1=Код");
  l.Post();
  EXPECT_EQ(l.FieldByName("ID")->AsInteger(), -1);
  TStaticSet& c = *form.FieldsCopy();
  ASSERT_TRUE(c.LocateText("ИмяПоля", "Новая"));
  EXPECT_EQ(c.FieldByName("ТипПоля")->AsInteger(), 14);
  EXPECT_EQ(c.FieldByName("ТипВключения")->AsInteger(), 1);
  EXPECT_EQ(c.FieldByName("ТипРазыменовки")->AsString(), "К1=Код");
  ASSERT_TRUE(c.LocateText("ИмяПоля", "Имя"));
  c.Edit();
  c.FieldByName("ID")->SetAsInteger(8700299);
  c.FieldByName("ГлавноеПолеИД")->SetAsInteger(8700201);  // walked after the new link
  c.Post();
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_FALSE(form.CanSave());
  EXPECT_NE(Journal().find("Не найдена запись с ID 8700299"), std::string::npos) << Journal();
  EXPECT_EQ(ds.RecordCount(), before + 1);
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_FALSE(form.CanSave());
  EXPECT_EQ(ds.RecordCount(), before + 1);  // found again by its NewID
  // Undo the failing change: the save goes through.
  c.Edit();
  c.FieldByName("ID")->SetAsInteger(8700202);
  c.FieldByName("ГлавноеПолеИД")->Clear();
  c.Post();
  EXPECT_TRUE(form.CanSave());
  EXPECT_EQ(ds.RecordCount(), before + 1);
  ASSERT_TRUE(Go(ds, "Новая"));
  EXPECT_EQ(ds.FieldByName("ИмяСубТипа")->AsString(), "Тест.Редактор.Б");
}

TEST_F(LayersInterfaceDb, DeletingALinkAndKeepingItsFieldsClearsTheirMainField) {
  // "Вид" gets a key field in the working copy: "КодВида" points at it.
  Ptr<ILayer> fields = Fields(8700200);
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  form.ShowEditor(fields);
  TStaticSet& c = *form.FieldsCopy();
  ASSERT_TRUE(c.LocateText("ИмяПоля", "КодВида"));
  c.Edit();
  c.FieldByName("ГлавноеПолеИД")->SetAsInteger(8700203);
  c.Post();
  TStaticSet& l = *form.Links();
  ASSERT_TRUE(l.LocateText("LinkName", "Вид"));
  form.ShowLinkFields();
  EXPECT_EQ(FieldRows(form).find("0:Код>КодВида;"), 0u) << FieldRows(form);
  ScriptedDialogs()->Reset();
  ScriptedDialogs()->PushAnswer(mrNo);
  form.DeleteLinkRow();
  ASSERT_TRUE(c.LocateText("ИмяПоля", "КодВида"));
  EXPECT_TRUE(c.FieldByName("ГлавноеПолеИД")->IsNull());
  EXPECT_FALSE(l.LocateText("LinkName", "Вид"));
}

TEST_F(LayersInterfaceDb, LinkEditorControllerGivenTheFieldsNeverCommits) {
  Ptr<ILayer> fields = Fields(8700200);
  TStaticSet& ds = *fields->GetData();
  ASSERT_TRUE(Go(ds, "Имя"));
  ds.Edit();
  ds.FieldByName("Маска")->SetAsString("##");
  ds.Post();
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord&) { return mrOk; });
  Ptr<IParamValues> bag = NewParams({{"ОписаниеПолей", Itf(fields)}});
  Perform("РедакторСсылок", bag.get());
  EXPECT_EQ(bag->Get_Value("Результат").AsInt(), mrOk);
  EXPECT_TRUE(ds.UpdatesPending());  // not committed
  // An alias that gives no layer record: the error names it.
  Ptr<IParamValues> none = NewParams({{"АлиасСлоя", Variant(std::string("Нет.Такого"))}});
  try {
    Perform("РедакторСсылок", none.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("TLayersLinkEditor: Не удалось найти слой с алиасом Нет.Такого"),
              std::string::npos)
        << e.what();
  }
}

// Given an alias, the controller opens the demo's layer record
// ("Платформа.Слои.ОписанияСлоев" over the table of layers) and edits its
// detail "Поля": the fields it loads are that layer's ("Плохой" is warned
// about); OK without a change saves and answers OK, cancel answers cancel.
TEST_F(LayersInterfaceDb, LinkEditorControllerGivenTheAliasEditsTheLayersFieldsDetail) {
  for (const int answer : {mrOk, mrCancel}) {
    ScriptedDialogs()->Reset();
    ScriptedDialogs()->PushAnswer(mrOk);  // the warning on "Плохой"
    ScriptedDialogs()->PushAnswer(answer);
    Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(std::string("Тест.Редактор.А"))}});
    std::string error;
    try {
      Perform("РедакторСсылок", bag.get());
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "") << answer;
    EXPECT_EQ(bag->Get_Value("Результат").AsInt(), answer);
    EXPECT_NE(Journal().find("Неправильный тип включения у записи слоя Плохой"), std::string::npos) << Journal();
  }
}


// The fields grid of a link: the linked layer gives the source list, the
// working copy's fields that are no links the target list; an unknown alias
// gives none.
TEST_F(LayersInterfaceDb, LinkedLayerFillsThePickLists) {
  Ptr<ILayer> fields = Fields(8700200);
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  form.Init(fields);
  TStaticSet& l = *form.Links();
  struct Case {
    const char* link;
    bool linked;
    std::vector<std::string> sources;
  } cases[] = {{"Хозяин", true, {"К1", "К2"}}, {"Свободная", false, {}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(l.LocateText("LinkName", c.link));
    form.ShowLinkFields();
    EXPECT_EQ(static_cast<bool>(form.LinkedLayer()), c.linked) << c.link;
    EXPECT_EQ(form.SourceList(), c.sources) << c.link;
    EXPECT_EQ(form.TargetList(), (std::vector<std::string>{"Имя", "Код", "КодВида", "Свободная", "Сирота"})) << c.link;
  }
  // The alias as the description spells it.
  ASSERT_TRUE(l.LocateText("LinkName", "Вид"));
  l.Edit();
  l.FieldByName("Alias")->SetAsString("нси.видырасходов");
  l.Post();
  form.ShowLinkFields();
  ASSERT_TRUE(form.LinkedLayer());
  EXPECT_EQ(l.FieldByName("Alias")->AsString(), "НСИ.ВидыРасходов");
  EXPECT_FALSE(form.SourceList().empty());
}

// Key fields: a taken name gets "_" until it is free; each source field is
// listed once; a new object link with an alias brings the linked layer's
// natural keys in.
TEST_F(LayersInterfaceDb, LinkedFieldsAndKeyFieldsAreAddedOnce) {
  Ptr<ILayer> fields = Fields(8700200);
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  form.Init(fields);
  TStaticSet& c = *form.FieldsCopy();
  for (const char* taken : {"К1", "К1_"}) {
    c.Append();
    c.FieldByName("ID")->SetAsInteger(form.NewTempID());
    c.FieldByName("ИмяПоля")->SetAsString(taken);
    c.FieldByName("РольПоля")->SetAsInteger(2);
    c.Post();
  }
  TStaticSet& l = *form.Links();
  ASSERT_TRUE(l.LocateText("LinkName", "Хозяин"));
  form.ShowLinkFields();
  ASSERT_TRUE(form.LinkedLayer());
  Ptr<ILayerDescription> d = form.LinkedLayer()->GetDescription();
  TStaticSet& lf = *d->GetFieldsDescription()->GetData();
  ASSERT_TRUE(lf.LocateText("FieldName", "К1"));
  EXPECT_TRUE(form.AddLinkedField(lf, 0));
  EXPECT_FALSE(form.AddLinkedField(lf, 0));
  EXPECT_EQ(FieldRows(form), "0:К1>К1__;");
  ASSERT_TRUE(c.LocateText("ИмяПоля", "К1__"));
  EXPECT_EQ(c.FieldByName("ГлавноеПолеИД")->AsInteger(), 8700205);
  EXPECT_EQ(c.FieldByName("ТипРазыменовки")->AsString(), "К1");
  EXPECT_EQ(c.FieldByName("ТипВключения")->AsInteger(), 1);
  EXPECT_EQ(c.FieldByName("ТипПоля")->AsInteger(), 1);
  EXPECT_LT(c.FieldByName("ID")->AsInteger(), 0);
  form.AddAllKeyFields(*form.LinkedLayer(), true);
  EXPECT_EQ(FieldRows(form), "0:К1>К1__;0:К2>К2;");
  // A new object link: the keys come with the alias.
  l.Append();
  l.FieldByName("LinkName")->SetAsString("НоваяСсылка");
  l.FieldByName("LinkType")->SetAsInteger(0);
  l.FieldByName("Alias")->SetAsString("Тест.Редактор.Б");
  l.Post();
  const int link = l.FieldByName("ID")->AsInteger();
  form.ShowLinkFields();
  EXPECT_EQ(FieldRows(form), "0:К1>К1___;0:К2>К2_;");
  ASSERT_TRUE(c.LocateText("ИмяПоля", "К2_"));
  EXPECT_EQ(c.FieldByName("ГлавноеПолеИД")->AsInteger(), link);
  ASSERT_TRUE(c.LocateText("ИмяПоля", "НоваяСсылка"));
  EXPECT_EQ(c.FieldByName("ТипПоля")->AsInteger(), 13);
  EXPECT_EQ(c.FieldByName("ИмяСубТипа")->AsString(), "Тест.Редактор.Б");
}

// Editing the fields grid: a key row re-binds when its target changes (the
// dialog's own description goes, a field with another main field asks
// first), a source copies the linked field's type, filter rows rebuild the
// link's list, a deleted key row takes its description along.
TEST_F(LayersInterfaceDb, FieldsRowsRebindTheirDescriptions) {
  Ptr<ILayer> fields = Fields(8700200);
  TfrmLayersLinkEditor form;
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  form.Init(fields);
  TStaticSet& l = *form.Links();
  TStaticSet& f = *form.Fields();
  TStaticSet& c = *form.FieldsCopy();
  ASSERT_TRUE(l.LocateText("LinkName", "Хозяин"));
  form.ShowLinkFields();
  form.AddAllKeyFields(*form.LinkedLayer(), true);
  ASSERT_TRUE(f.LocateText("TargetField", "К1"));
  const int own = f.FieldByName("ID")->AsInteger();
  // К1 now fills "Код": "Код" is bound, the dialog's own К1 is gone.
  f.Edit();
  f.FieldByName("TargetField")->SetAsString("Код");
  f.Post();
  EXPECT_EQ(f.FieldByName("ID")->AsInteger(), 8700201);
  ASSERT_TRUE(c.LocateText("ИмяПоля", "Код"));
  EXPECT_EQ(c.FieldByName("ГлавноеПолеИД")->AsInteger(), 8700205);
  EXPECT_EQ(c.FieldByName("ТипРазыменовки")->AsString(), "К1");
  EXPECT_FALSE(c.LocateInt("ID", own) && c.UpdateStatus() != usDeleted);
  // "КодВида" has another main field: No keeps the row as it was.
  ScriptedDialogs()->Reset();
  ScriptedDialogs()->PushAnswer(mrNo);
  f.Edit();
  f.FieldByName("TargetField")->SetAsString("КодВида");
  f.Post();
  EXPECT_NE(Journal().find("Для поля КодВида уже задано другое главное поле. Заменить"), std::string::npos) << Journal();
  EXPECT_EQ(f.FieldByName("TargetField")->AsString(), "Код");
  EXPECT_EQ(f.FieldByName("ID")->AsInteger(), 8700201);
  ASSERT_TRUE(c.LocateText("ИмяПоля", "КодВида"));
  EXPECT_EQ(c.FieldByName("ГлавноеПолеИД")->AsInteger(), 8877101);
  // A new dereference row: its description takes the source field's type.
  ScriptedDialogs()->SetAnswerer([](const TDialogRecord& r) { return SafeAnswer(r.buttons); });
  f.Append();
  f.FieldByName("MatchType")->SetAsInteger(1);
  f.FieldByName("Source")->SetAsString("К2");
  f.FieldByName("TargetField")->SetAsString("ВторойКлюч");
  f.Post();
  ASSERT_TRUE(c.LocateText("ИмяПоля", "ВторойКлюч"));
  EXPECT_EQ(c.FieldByName("ТипПоля")->AsInteger(), 1);
  EXPECT_EQ(c.FieldByName("РольПоля")->AsInteger(), 4);
  EXPECT_EQ(c.FieldByName("ГлавноеПолеИД")->AsInteger(), 8700205);
  const int second = c.FieldByName("ID")->AsInteger();
  // A source the linked layer lacks: a description without a type gets 1
  // and the source as its caption.
  f.Append();
  f.FieldByName("MatchType")->SetAsInteger(0);
  f.FieldByName("Source")->SetAsString("Нет");
  f.FieldByName("TargetField")->SetAsString("Третий");
  f.Post();
  ASSERT_TRUE(c.LocateText("ИмяПоля", "Третий"));
  EXPECT_EQ(c.FieldByName("ТипПоля")->AsInteger(), 1);
  EXPECT_EQ(c.FieldByName("НазваниеКолонки")->AsString(), "Нет");
  EXPECT_EQ(c.FieldByName("РольПоля")->AsInteger(), 1);
  // Filter rows: the owner link's list is rebuilt (a later item of a
  // source wins), and no description is left for a value.
  for (const char* target : {"4", "5"}) {
    f.Append();
    f.FieldByName("MatchType")->SetAsInteger(2);
    f.FieldByName("Source")->SetAsString("К2");
    f.FieldByName("TargetField")->SetAsString(target);
    f.Post();
  }
  EXPECT_FALSE(c.LocateText("ИмяПоля", "5") && c.UpdateStatus() != usDeleted);
  EXPECT_EQ(l.FieldByName("Filter")->AsString(), "К2=5");
  ASSERT_TRUE(c.LocateText("ИмяПоля", "Хозяин"));
  EXPECT_EQ(c.FieldByName("Формула")->AsString(), "@К2=5");
  // Deleting the dereference row deletes its description.
  ASSERT_TRUE(f.LocateText("TargetField", "ВторойКлюч"));
  f.Delete();
  EXPECT_FALSE(c.LocateInt("ID", second) && c.UpdateStatus() != usDeleted);
  EXPECT_EQ(l.FieldByName("Filter")->AsString(), "К2=5");
}

// --- the cell editors ------------------------------------------------------------

// The dereferenced-field drop-down: the fields of the layer the main field
// refers to; for a detail the reference fields of the detail pointing back
// (values bound: a hostile alias finds nothing); nothing without a main
// field or sub-type.
TEST_F(LayersInterfaceDb, DereferencedFieldDropDownListsTheLinkedLayersFields) {
  auto ds = Make<TStaticSet>();
  for (const char* n : {"ТипПоля", "ГлавноеПолеИД"}) ds->AddFieldDef(n, TFieldType::ftInteger);
  for (const char* n : {"ГлавноеПолеИмя", "ИмяСубТипа", "СлойАлиас", "ТипРазыменовки"})
    ds->AddFieldDef(n, TFieldType::ftString, 255);
  ds->Open();
  TCoolGrid grid;
  grid.AddColumn("ТипРазыменовки");
  grid.SetDataSet(ds.get());
  Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(&grid)}});
  Perform("НастроитьПолеТипРазыменовок", bag.get());
  TColumn* col = grid.ColumnByFieldName("ТипРазыменовки");
  ASSERT_TRUE(col->OnDropDownList);
  struct Case {
    int type;
    Variant mainId;
    std::string mainName, subType, captionAlias;
    std::vector<std::string> list;
  } cases[] = {
      {1, Variant(8877101), "Вид", "", "", {}},  // filled below: the kinds' fields
      {1, Variant(), "", "", "", {}},
      {1, Variant(8877102), "КодВида", "", "", {}},  // not a reference
      {14, Variant(), "", "Тест.Редактор.А", "тест.редактор.б", {"Плохой", "Хозяин"}},
      {14, Variant(), "", "Тест.Редактор.А", "x') or (1=1", {}},
  };
  // The described fields of the kinds of expenses, read as the drop-down
  // reads them.
  {
    Ptr<TStaticSet> kf = Make<TStaticSet>();
    kf->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(manager_->GetQueryManager().get())));
    kf->SetSQL("[PumpData]{select FieldName from LayerFields where RecordIndex = 1000}");
    kf->Open();
    for (kf->First(); !kf->Eof(); kf->Next()) cases[0].list.push_back(kf->Fields(0)->AsString());
    std::sort(cases[0].list.begin(), cases[0].list.end());
    ASSERT_GE(cases[0].list.size(), 3u);
  }
  for (const Case& c : cases) {
    ds->EmptyDataSet();
    ds->Append();
    ds->FieldByName("ТипПоля")->SetAsInteger(c.type);
    ds->FieldByName("ГлавноеПолеИД")->SetValue(c.mainId);
    if (!c.mainName.empty()) ds->FieldByName("ГлавноеПолеИмя")->SetAsString(c.mainName);
    if (!c.subType.empty()) ds->FieldByName("ИмяСубТипа")->SetAsString(c.subType);
    if (!c.captionAlias.empty()) ds->FieldByName("СлойАлиас")->SetAsString(c.captionAlias);
    ds->Post();
    std::vector<std::string> list = {"прежний"};
    col->OnDropDownList(col, list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, c.list) << c.type << " " << c.mainName << " " << c.captionAlias;
  }
  grid.SetDataSet(nullptr);
}

// Layer choice: only for reference and detail fields; OK stores the alias
// of the layer the handbook stands on (an unknown value leaves it on a
// layer that exists), Cancel changes nothing.
TEST_F(LayersInterfaceDb, LayerChoiceStoresTheChosenAlias) {
  auto ds = DescrSet();
  struct Case {
    int type, answer;
    const char* cell;
    bool changed;
  } cases[] = {{6, mrOk, "ИмяСубТипа", false},
               {13, mrCancel, "ИмяСубТипа", false},
               {13, mrOk, "ИмяСубТипа", true},
               {14, mrOk, "ИмяХранимогоСправочника", true}};
  for (const Case& c : cases) {
    ds->EmptyDataSet();
    ds->Append();
    ds->FieldByName("ТипПоля")->SetAsInteger(c.type);
    ds->FieldByName(c.cell)->SetAsString("Нет.Такого");
    ds->Post();
    ScriptedDialogs()->Reset();
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) { return c.answer; });
    Ptr<IParamValues> bag = NewParams(
        {{"ИмяПоля", Variant(std::string(c.cell))}, {"ДатаСет", Variant(Ptr<IInterface>(static_cast<IObject*>(ds.get())))}});
    Perform("ПоказатьФормуРедактирования", bag.get());
    EXPECT_TRUE(bag->Get_Value("ОбработчикСработал").AsBool());
    const std::string value = ds->FieldByName(c.cell)->AsString();
    EXPECT_EQ(value != "Нет.Такого", c.changed) << c.type << " " << value;
    EXPECT_EQ(Journal().find("Выбор слоя") != std::string::npos, c.type != 6) << Journal();
    if (c.changed) {
      EXPECT_FALSE(value.empty());
      EXPECT_NE(manager_->GetLayerIDByAlias(value, true), -1) << value;
    }
    if (ds->State() != TDataSetState::dsBrowse) ds->Post();
  }
}

// Take-from and conditional grouping: each opens its editor over the
// current record; Cancel, and OK with the formula unchanged, leave the
// record untouched; without "Слой" the class is named.
TEST_F(LayersInterfaceDb, TakeFromAndConditionalGroupEditorsKeepUnchangedRecords) {
  Ptr<ILayer> fields = Fields(8686100);
  TStaticSet& ds = *fields->GetData();
  ASSERT_TRUE(Go(ds, "Группа"));
  const std::string formula = ds.FieldByName("Формула")->AsString();
  struct Case {
    const char* name;
    const char* caption;
    int answer;
  } cases[] = {{"ПоказатьРедакторУсловныхГруппировок", "Редактор формул условной группировки", mrOk},
               {"ПоказатьРедакторУсловныхГруппировок", "Редактор формул условной группировки", mrCancel},
               {"ПоказатьРедакторВзятьИз", "Получить данные из слоя", mrCancel}};
  for (const Case& c : cases) {
    ScriptedDialogs()->Reset();
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
      return r.type == TMsgDlgType::Custom ? c.answer : SafeAnswer(r.buttons);
    });
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(fields)}});
    Perform(c.name, bag.get());
    EXPECT_NE(Journal().find(c.caption), std::string::npos) << c.name << "\n" << Journal();
    EXPECT_FALSE(ds.UpdatesPending()) << c.name;
    EXPECT_EQ(ds.FieldByName("Формула")->AsString(), formula) << c.name;
    Ptr<IParamValues> none = NewParams({});
    try {
      Perform(c.name, none.get());
      ADD_FAILURE() << c.name;
    } catch (const std::exception& e) {
      const std::string cls = std::string(c.name) == "ПоказатьРедакторВзятьИз" ? "TShowFormGetInController"
                                                                                 : "TShowFormConventionalGroupController";
      EXPECT_NE(std::string(e.what()).find(cls), std::string::npos) << e.what();
    }
  }
  ScriptedDialogs()->Reset();
}

}  // namespace
}  // namespace vt
