// The synchronization manager's export and the controllers that answer its
// questions, over the demo database and a few test layers, reached the way
// callers reach them: the prototype of the object factory, the controllers
// registered at the layers manager's start-up, the manager's events.

#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "lib/exchange/ReferenceControllers.h"
#include "controllers/DemoDbSuite.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using namespace exchangetest;

// Test layers: a document (9100) with references, linked fields and two
// details (9300 lines, 9500 totals, multi-budget), a handbook (9200) with a
// natural key of three fields, and a versioned multi-budget layer (9400).
const char* const kTestLayers[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9100, 'Тестовый документ', 2, 'LayerData', 0, 0, 'Тест.Документ', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9200, 'Тестовый справочник', 1, 'LayerData', 0, 0, 'Тест.Справочник', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9300, 'Строки тестового документа', 3, 'LayerData', 0, 0, 'Тест.Документ.Строки', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9400, 'Версионный слой', 2, 'LayerData', 0, 1, 'Тест.Версии', 1)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9500, 'Итоги тестового документа', 3, 'LayerData', 0, 0, 'Тест.Документ.Итоги', 1)",
    // The document.
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (9101, 9100, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (9102, 9100, 'Орг', 'IntField00', 13, 1, 'НСИ.Организации', 1, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, LinkedField, "
    "LinkedName, FieldPosition) VALUES (9103, 9100, 'ОргИНН', 'StrField01', 3, 1, 12, 9102, 'ИНН', 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, LinkedField, "
    "LinkedName, FieldPosition) VALUES (9104, 9100, 'ОргНаим', 'StrField02', 3, 2, 255, 9102, 'Наименование', 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (9105, 9100, 'Спр', 'IntField01', 13, 1, 'Тест.Справочник', 1, 50)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, LinkedField, LinkedName, "
    "FieldPosition) VALUES (9106, 9100, 'СпрОрг', 'IntField03', 1, 1, 9105, 'Орг', 60)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (9107, 9100, 'Сумма', 'FloatField00', 2, 2, 70)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9108, 9100, 'Примечание', 'StrField04', 3, 0, 255, 80)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (9109, 9100, 'Вид', 'IntField02', 15, 1, 90)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, LinkedName, "
    "AggregationType, FieldPosition) VALUES (9110, 9100, 'Строки', 14, 4, 'Тест.Документ.Строки', 'Документ', 2, 100)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, LinkedName, "
    "AggregationType, FieldPosition) VALUES (9111, 9100, 'Итоги', 14, 3, 'Тест.Документ.Итоги', 'Документ', 2, 110)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (9112, 9100, 'Файл', 'BLOB1', 16, 2, 120)",
    "INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) VALUES (99001, 1, 'AB')",
    // The handbook: a key of two texts and a reference.
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (9201, 9200, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (9202, 9200, 'Имя', 'StrField01', 3, 1, 40, 20, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition, NaturalKey) VALUES (9203, 9200, 'Ссылка', 'IntField01', 13, 1, 'НСИ.Организации', 1, 30, 3)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (9204, 9200, 'Орг', 'IntField00', 13, 1, 'НСИ.Организации', 1, 40)",
    // The lines: the link to the document, a field shown through it.
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition, Hidden) VALUES (9301, 9300, 'Документ', 'IntField00', 13, 1, 'Тест.Документ', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, LinkedField, "
    "LinkedName, FieldPosition) VALUES (9302, 9300, 'ДокКод', 'StrField01', 3, 1, 20, 9301, 'Код', 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (9303, 9300, 'Поз', 'StrField00', 3, 1, 20, 30, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (9304, 9300, 'Кол', 'FloatField00', 2, 2, 40)",
    // The totals (multi-budget detail) and the versioned layer.
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition, Hidden) VALUES (9501, 9500, 'Документ', 'IntField00', 13, 1, 'Тест.Документ', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (9502, 9500, 'Итог', 'FloatField00', 2, 2, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (9401, 9400, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    // A layer whose field names no XML reader takes, or that stand for the
    // null list.
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (9600, 'Слой с трудными именами', 1, 'LayerData', 0, 0, 'Тест.Имена', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9601, 9600, 'Имя с пробелом', 'StrField00', 3, 1, 20, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9602, 9600, 'Internal_NullFields', 'StrField01', 3, 1, 20, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9603, 9600, '1Код', 'StrField02', 3, 1, 20, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9606, 9600, 'Код:1', 'StrField05', 3, 1, 20, 60)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9604, 9600, 'Знак中', 'StrField03', 3, 1, 20, 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (9605, 9600, 'Код', 'StrField04', 3, 1, 20, 50)",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04) "
    "VALUES (99601, 9600, 'a', 'b', 'c', 'd', 'e')",
    // One document with three lines (two of one position).
    "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01, FloatField00) "
    "VALUES (99001, 9100, 'Т-1', 10102, NULL, 10)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, FloatField00) "
    "VALUES (99011, 9300, 99001, 'b', 'Т-1', 1)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, FloatField00) "
    "VALUES (99012, 9300, 99001, 'a', 'Т-1', 2)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, FloatField00) "
    "VALUES (99013, 9300, 99001, 'b', 'Т-1', 3)",
};

// An empty result means that nothing was thrown; the last check of the failing-record test relies
// on this. An exception with an empty message would look the same.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Gives the tests one database with the extra layers, inserted once for the suite, and a started
// manager for each test. Open reads layers with optional conditions, Requests changes records of
// an opened layer, Perform runs a controller by name, and Itf wraps layers and descriptions for a
// parameter bag.
class SynchronizationExportDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // The order of the statements is kept as listed: layers come before the fields that name them
    // in RecordIndex, and fields before the data rows.
    for (const char* sql : kTestLayers) Exec(sql);
  }
  void SetUp() override {
    // The exchange units are part of the process: their routines run at
    // the manager's start-up.
    SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager);
    SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef);
    // The hooks are process-wide and one test replaces SolveOperations. They are saved before the
    // base SetUp and restored after the base TearDown, so the replacement does not reach the next
    // test.
    savedSolver_ = LayerSolverHooks();
    DemoDbSuite::SetUp();
  }
  void TearDown() override {
    DemoDbSuite::TearDown();
    LayerSolverHooks() = savedSolver_;
  }

  Ptr<ILayer> Open(const std::string& alias, std::vector<std::string> names = {},
                   std::vector<std::string> values = {}) {
    // Names and values pair by position: {"Номер"} with {"З-002"} asks for the one request of that
    // number, and two empty lists set no condition.
    return OpenLayerWhere(*manager_, alias, names, values);
  }
  // The requests with their fields set in memory, record by record.
  Ptr<ILayer> Requests(const std::vector<std::vector<std::pair<std::string, Variant>>>& rows) {
    Ptr<ILayer> layer = Open("Бюджет.Заявки");
    TStaticSet& data = *layer->GetData();
    // The rows are laid over the records from the first one on. Fields a row does not name keep
    // their database values, and records beyond the last row stay as they were read. This is why
    // expected documents show values such as "З-002" or 42000 that no test sets.
    data.First();
    for (const auto& row : rows) {
      data.Edit();
      for (const auto& [name, value] : row) layertest::SetAny(data.FieldByName(name), value);
      data.Post();
      // Moves on only after Post has ended the edit, so the next row of values goes to the next
      // record.
      data.Next();
    }
    return layer;
  }
  static std::string Perform(const std::string& name, IParamValues* bag, const std::string& answer) {
    CreateController(name)->Perform(bag);
    // The answer is read from the same bag the caller passed, so the caller can go on to check its
    // other entries.
    return bag->AsString(answer);
  }
  static Variant Itf(const Ptr<ILayer>& layer) { return Variant(static_cast<IInterface*>(layer.get())); }
  static Variant Itf(const Ptr<ILayerDescription>& d) { return Variant(static_cast<IInterface*>(d.get())); }

  TLayerSolverHooks savedSolver_;
};

// ---------------------------------------------------------------------------
// The controllers of keys, field lists and system fields.

TEST_F(SynchronizationExportDbTest, NaturalKeyOfADescription) {
  // The handbook numbers its key fields Код 1, Имя 2, Ссылка 3. Its fourth field Орг has no number
  // and must be missing from the answer.
  Ptr<ILayerDescription> handbook = manager_->GetLayerPrototype(Variant("Тест.Справочник"))->GetDescription();
  Ptr<ILayerFieldsDescription> fields = handbook->GetFieldsDescription();
  // Find moves the cursor of the shared fields description to Имя. The check after the call uses
  // this place to show that the controller puts the cursor back after its own walk.
  ASSERT_TRUE(fields->Find("Имя"));
  Ptr<IParamValues> bag = NewParams({{"Описание", Itf(handbook)}});
  EXPECT_EQ(Perform(kNaturalKeyControllerName, bag.get(), "Ключ"), "Код,Имя,Ссылка");
  EXPECT_EQ(fields->GetFieldName(), "Имя");  // the cursor stays where it stood

  Ptr<ILayerDescription> none = manager_->GetLayerPrototype(Variant("Платформа.Свойства"))->GetDescription();
  Ptr<IParamValues> noKey = NewParams({{"Описание", Itf(none)}});
  EXPECT_EQ(ErrorOf([&] { CreateController(kNaturalKeyControllerName)->Perform(noKey.get()); }),
            "TLayerDescriptionKey.Perform: Для слоя: Платформа.Свойства не определенн натуральный ключ.");
  // A refusal must not leave an answer in the bag, where a caller that catches the error could
  // take it for a key.
  EXPECT_FALSE(noKey->CheckValue("Ключ"));
}

TEST_F(SynchronizationExportDbTest, FieldListsLeaveOutTheCaptionAndWhatOnlyRepeatsAReference) {
  Ptr<ILayer> document = Open("Тест.Документ");
  ASSERT_EQ(document->GetData()->RecordCount(), 1);
  // The same layer is reached twice: as a detail, with the document as its caption, and opened
  // alone, without one. The alias is equal in both cases, so only the caption can make the lists
  // differ.
  Ptr<ILayer> lines = document->GetDetail("Строки");
  ASSERT_TRUE(lines && lines->GetCaption());
  Ptr<ILayer> standalone = Open("Тест.Документ.Строки");
  ASSERT_FALSE(standalone->GetCaption());
  struct Case {
    const char* name;
    Ptr<ILayer> layer;
    const char* fields;
  } cases[] = {
      // References first; the linked field of a value-carrying reference
      // (СпрОрг shows a reference of the handbook) kept, those repeating
      // the organisation's key and name left out; role 0 and type 15 never;
      // every detail.
      {"document", document, "Орг,Спр,Код,СпрОрг,Сумма,Строки,Итоги,Файл"},
      // The link to the own caption and the field shown through it left out.
      {"detail with its caption", lines, "Поз,Кол"},
      {"the same layer without a caption", standalone, "Документ,Поз,Кол"},
  };
  // For the document, the references Орг (position 20) and Спр (50) come before Код (10). The rest
  // follows by position: СпрОрг 60, Сумма 70, Строки 100, Итоги 110, Файл 120.
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"Описание", Itf(c.layer->GetDescription())}, {"Слой", Itf(c.layer)}});
    EXPECT_EQ(Perform(kFieldListControllerName, bag.get(), "Поля"), c.fields) << c.name;
  }
  // One instance answers its first list for an alias whatever the caption;
  // every request of the registered name gets a fresh instance.
  Ptr<IController> one = CreateController(kFieldListControllerName);
  Ptr<IController> other = CreateController(kFieldListControllerName);
  EXPECT_FALSE(one.get() == other.get());
  Ptr<IParamValues> first = NewParams({{"Описание", Itf(lines->GetDescription())}, {"Слой", Itf(lines)}});
  one->Perform(first.get());
  Ptr<IParamValues> second = NewParams({{"Описание", Itf(standalone->GetDescription())}, {"Слой", Itf(standalone)}});
  // The instance has already stored "Поз,Кол" for this alias, so the layer without a caption gets
  // that list too, without Документ. One instance should therefore not serve both uses of a layer.
  one->Perform(second.get());
  EXPECT_EQ(second->AsString("Поля"), "Поз,Кол");
  // The same bag is used again; the answer of the fresh instance replaces the stored list that the
  // first one put there.
  other->Perform(second.get());
  EXPECT_EQ(second->AsString("Поля"), "Документ,Поз,Кол");
}

TEST_F(SynchronizationExportDbTest, SystemFieldsInTheirOrders) {
  // The layer is created but not opened: the list of system fields depends on how the layer is
  // described, not on its records.
  Ptr<ILayer> versioned;
  manager_->CreateLayer(Variant("Тест.Версии"), 0, versioned);
  Ptr<ILayer> document = Open("Тест.Документ");
  Ptr<ILayer> totals = document->GetDetail("Итоги");
  ASSERT_TRUE(totals && totals->GetCaption());
  Ptr<ILayer> lines = document->GetDetail("Строки");
  // The common part for a layer without a caption. LayerVersion and BudgetRef follow it for the
  // versioned multi-budget layer, while a detail gets just ID and FUID, with BudgetRef if it is
  // multi-budget.
  const std::string top = "ID,FacialAccCls,DocStateRef,AcceptDate,RejectDate,RejectCause,LockStatus,LockInfo,FUID,"
                          "DateOpen,DateClose";
  struct Case {
    const char* name;
    Ptr<ILayer> layer;
    const char* given;
    std::uint32_t options;
    std::string fields;
  } cases[] = {
      {"multi-budget versioned top layer", versioned, "", 0, top + ",LayerVersion,BudgetRef"},
      {"top layer after a list", document, "Код,Сумма", 0, "Код,Сумма," + top},
      {"multi-budget detail", totals, "", 0, "ID,FUID,BudgetRef"},
      {"detail, option bit 0", lines, "Поз", 1, "Поз,ID,FUID,NaturalKey"},
      {"no check for names present", lines, "ID", 0, "ID,ID,FUID"},
  };
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(c.layer)}, {"Поля", Variant(c.given)}});
    // The registered name stands for options 0, so other options need an instance built by hand.
    // With bit 0 set, NaturalKey is appended: "Поз" becomes "Поз,ID,FUID,NaturalKey".
    if (c.options == 0) {
      EXPECT_EQ(Perform(kSystemFieldsControllerName, bag.get(), "Поля"), c.fields) << c.name;
    } else {
      Make<TAppendSystemFieldsForExport>(c.options)->Perform(bag.get());
      EXPECT_EQ(bag->AsString("Поля"), c.fields) << c.name;
    }
  }
}

TEST_F(SynchronizationExportDbTest, ParameterAnswerers) {
  struct Case {
    const char* controller;
    const char* asked;
    const char* valueName;
    Variant value;
    bool answers;
  } cases[] = {
      {kRootNameControllerName, "ИмяКорневогоЭлемента", "ИмяКорневогоЭлемента", Variant("Документ"), true},
      {kRootNameControllerName, "имякорневогоэлемента", "ИмяКорневогоЭлемента", Variant("Документ"), true},
      {kRootNameControllerName, "ОпцииСлоя", "ИмяКорневогоЭлемента", Variant("Документ"), false},
      {kOpenOptionsControllerName, "ОпцииСлоя", "ОпцииСлоя", Variant("5"), true},
      {kOpenOptionsControllerName, "ИмяКорневогоЭлемента", "ОпцииСлоя", Variant(5), false},
  };
  // The bag carries the name asked for and the value the controller may answer with. A controller
  // answers its own name, whatever the letter case, and leaves "Результат" unset for another name,
  // so that a different handler of the same event can answer.
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"ИмяПараметра", Variant(c.asked)}, {c.valueName, c.value}});
    CreateController(c.controller)->Perform(bag.get());
    EXPECT_EQ(bag->CheckValue("Результат"), c.answers) << c.controller << " " << c.asked;
    // The options arrive as the text "5" and must come back as the number 5; the root name comes
    // back unchanged.
    if (c.answers) EXPECT_EQ(bag->Get_Value("Результат"), std::string(c.valueName) == "ОпцииСлоя" ? Variant(5) : c.value);
  }
  Ptr<IParamValues> missing = NewParams({{"ИмяПараметра", Variant("ИмяКорневогоЭлемента")}});
  EXPECT_NE(ErrorOf([&] { CreateController(kRootNameControllerName)->Perform(missing.get()); })
                .find("TGetExportRootElementName"),
            std::string::npos);
  // The name asked for is not this controller's own, and still the call fails, because the bag has
  // no "ОпцииСлоя". The value is required before the name matters; the last case above supplies it
  // and passes quietly.
  EXPECT_NE(ErrorOf([&] { CreateController(kOpenOptionsControllerName)->Perform(missing.get()); }).find("TCreateByteValue"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The export.

TEST_F(SynchronizationExportDbTest, FieldValuesAsTheyAreWritten) {
  // The first record gets a text with control characters, a known state and a null sum. The second
  // gets an unknown state and another organisation, and keeps its number, sum and date from the
  // database.
  Ptr<ILayer> layer = Requests({
      {{"Номер", Variant("a\fb\tc\nd\re\x01")}, {"Состояние", Variant(3)}, {"Сумма", Variant::Null()}},
      {{"Состояние", Variant(9)}, {"Организация", Variant(10101)}},
  });
  TExportRun run;
  // The list sets the order of the attributes. "Нет" is no field of the layer and "Строки" is a
  // detail; both are listed to show that they are dropped without an error.
  run.Fields("Номер,Сумма,Нет,Состояние,Дата,Организация,Строки");
  run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  ASSERT_EQ(run.Docs.size(), 1u);
  // A file that holds several records has no single natural key to be named by, so the flag is off
  // here. In an export with a document per record it is on.
  EXPECT_FALSE(run.Docs[0].HasKey);
  // A form feed and the other control characters become blanks; tab, line
  // feed and carriage return stay. An enumeration value writes its entry's
  // name, an unknown one its text. Null fields are listed last,
  // comma-joined. The detail of role 3 and the unknown name are left out.
  EXPECT_EQ(run.Root(),
            "<Компонент Класс=\"Бюджет.Заявки\" ВерсияСинхронизатора=\"100\">"
            "<Объект Номер=\"a b&#09;c&#10;d&#13;e \" Состояние=\"Утверждена\" Дата=\"15.01.2024\" "
            "Организация=\"10102\" Internal_NullFields=\"Сумма\"/>"
            "<Объект Номер=\"З-002\" Сумма=\"42000\" Состояние=\"9\" Дата=\"01.02.2024\" Организация=\"10101\"/>"
            "</Компонент>");
  ASSERT_EQ(run.After.size(), 1u);
  // The first member tells whether failures were gathered during the export, the second holds
  // their texts. A clean run gives false and an empty text.
  EXPECT_FALSE(run.After[0].first);
  EXPECT_EQ(run.After[0].second, "");
}

// Amounts are decimals, never with an exponent; what the export changed or
// left out without failing is noted after it.
TEST_F(SynchronizationExportDbTest, AmountsAsDecimalsAndNotesOfWhatWasChanged) {
  // The literal is split after \x01 because a hexadecimal escape takes all hexadecimal digits that
  // follow, and "b" is one of them. Both records get the key "К-1", so the second is skipped and
  // its sum does not reach the file.
  Ptr<ILayer> layer = Requests({
      {{"Номер", Variant("a\x01" "b")}, {"Сумма", Variant(500000.0)}, {"NaturalKey", Variant("К-1")}},
      {{"Сумма", Variant(1234567.891)}, {"NaturalKey", Variant("К-1")}},
  });
  TExportRun run;
  run.Fields("Номер,Сумма");
  run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  ASSERT_EQ(run.Docs.size(), 1u);
  EXPECT_NE(run.Root().find("Номер=\"a b\" Сумма=\"500000\""), std::string::npos) << run.Root();
  // One event carries all the remarks of an export: the changed text of Номер and the skipped
  // repetition of the key stand in the same note.
  ASSERT_EQ(run.Notes.size(), 1u);
  EXPECT_NE(run.Notes[0].find("поле \"Номер\""), std::string::npos) << run.Notes[0];
  EXPECT_NE(run.Notes[0].find("управляющие символы заменены пробелами"), std::string::npos) << run.Notes[0];
  EXPECT_NE(run.Notes[0].find("натуральный ключ \"К-1\""), std::string::npos) << run.Notes[0];
  EXPECT_NE(run.Notes[0].find("повторяется, запись пропущена"), std::string::npos) << run.Notes[0];

  // With null keys neither record counts as a repetition, so both sums can be checked. They are
  // chosen because usual short number formatting would turn them into 1.23457e+06 and 1e-06.
  Ptr<ILayer> keyless = Requests({{{"Сумма", Variant(1234567.891)}, {"NaturalKey", Variant::Null()}},
                                   {{"Сумма", Variant(0.000001)}, {"NaturalKey", Variant::Null()}}});
  TExportRun plain;
  plain.Fields("Сумма");
  plain.Export(keyless, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  EXPECT_NE(plain.Root().find("Сумма=\"1234567.891\""), std::string::npos) << plain.Root();
  EXPECT_NE(plain.Root().find("Сумма=\"0.000001\""), std::string::npos) << plain.Root();
  ASSERT_EQ(plain.Notes.size(), 1u);
  // Records without a key are summed up in one line instead of being listed one by one.
  EXPECT_EQ(plain.Notes[0], "записей без натурального ключа: 2");
}

// A field name no reader takes, or one that stands for another field or the
// null list, fails the record with the field named; the file never holds
// such a name.
TEST_F(SynchronizationExportDbTest, FieldNamesAreCheckedAsXmlNames) {
  Ptr<ILayer> layer = Open("Тест.Имена");
  ASSERT_EQ(layer->GetData()->RecordCount(), 1);
  // Each entry breaks a different rule: a blank, the name reserved for the null list, a leading
  // digit, a character outside windows-1251, a colon, and one good name listed twice. The stored
  // record has no value for "Код:1", so the name is checked for a null field as well.
  for (const char* name : {"Имя с пробелом", "Internal_NullFields", "1Код", "Знак中", "Код:1", "Код,Код"}) {
    SCOPED_TRACE(name);
    TExportRun run;
    run.Fields(name);
    const std::string error = ErrorOf([&] { run.Export(layer, {{"ОстановитьсяНаОшибку", Variant(true)}}); });
    // Split takes the part before the comma, which matters only for "Код,Код": the message names
    // the single field, not the pair. For the other entries it gives the whole name.
    EXPECT_NE(error.find(std::string("поле \"") + Split(name, ',')[0] + "\" слоя \"Тест.Имена\" не выгружается"),
              std::string::npos)
        << error;
    // The same fields without stopping on an error: the failure is gathered, and the one file is
    // still handed over, with its root but without any record element.
    TExportRun gathered;
    gathered.Fields(name);
    gathered.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
    ASSERT_EQ(gathered.After.size(), 1u);
    EXPECT_TRUE(gathered.After[0].first);
    ASSERT_EQ(gathered.Docs.size(), 1u);
    EXPECT_EQ(gathered.Docs[0].Doc->SelectNodes("//Объект").size(), 0u);
  }
  TExportRun good;
  // The layer still has its difficult names, but they are not in the list and do not hinder the
  // export of Код.
  good.Fields("Код");
  good.Export(layer);
  ASSERT_EQ(good.Docs.size(), 1u);
  EXPECT_EQ(good.Docs[0].Doc->DocumentElement()->FirstChild()->Xml(), "<Объект Код=\"e\"/>");
}

TEST_F(SynchronizationExportDbTest, AllEmptyRecordCarriesOnlyTheNullList) {
  // Only the first request is changed. The second keeps its values and makes the second document,
  // so the check of the empty element looks at the first document.
  Ptr<ILayer> layer = Requests({{{"Сумма", Variant::Null()}, {"Состояние", Variant::Null()}}});
  TExportRun run;
  run.Fields("Сумма,Состояние");
  run.Export(layer);
  ASSERT_EQ(run.Docs.size(), 2u);  // a document per record
  EXPECT_EQ(run.Docs[0].Doc->DocumentElement()->FirstChild()->Xml(), "<Объект Internal_NullFields=\"Сумма,Состояние\"/>");
  EXPECT_TRUE(run.Docs[0].HasKey);
  // The first child of the document is the XML declaration, not the root; this is why the root is
  // reached through DocumentElement in the other checks.
  EXPECT_EQ(run.Docs[0].Doc->FirstChild()->NodeValue(), "version=\"1.0\" encoding=\"windows-1251\"");
}

TEST_F(SynchronizationExportDbTest, ExportedKeysWriteANaturalKeyOncePerExport) {
  // Both requests get the same key. The first record met wins, so the document holds З-001 and
  // nothing is written for the second.
  Ptr<ILayer> layer = Requests({{{"NaturalKey", Variant("К-1")}}, {{"NaturalKey", Variant("К-1")}}});
  TExportRun run;
  run.Fields("Номер");
  run.Export(layer);
  ASSERT_EQ(run.Docs.size(), 1u);
  EXPECT_EQ(run.Docs[0].Key, "К-1");
  EXPECT_NE(run.Root().find("З-001"), std::string::npos);
  // The keys already written are forgotten when an export ends. run collects documents over all
  // its exports, hence the sizes 1, 2 and 3 after the three calls.
  run.Export(layer);  // the next export writes it again
  EXPECT_EQ(run.Docs.size(), 2u);
  // In one file the second record leaves no element behind.
  run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  ASSERT_EQ(run.Docs.size(), 3u);
  EXPECT_EQ(run.Docs[2].Doc->SelectNodes("//Объект").size(), 1u);
  // A record without a natural key is written every time it is met.
  Ptr<ILayer> keyless = Requests({{{"NaturalKey", Variant::Null()}}, {{"NaturalKey", Variant::Null()}}});
  TExportRun plain;
  plain.Fields("Номер");
  plain.Export(keyless);
  plain.Export(keyless);
  // Two records in two exports make four documents: an absent key is not compared with another
  // absent key.
  ASSERT_EQ(plain.Docs.size(), 4u);
  EXPECT_EQ(plain.Docs[0].Key, "");
}

TEST_F(SynchronizationExportDbTest, OneFileOfFixedLineRecordsWithoutIdHandsOverAnEmptyRoot) {
  // The id is looked up before the hook is set and copied into it, since the hook runs later. It
  // answers for the requests layer alone and gives an empty list for others.
  const int id = manager_->GetLayerIDByAlias("Бюджет.Заявки", true);
  LayerSolverHooks().SolveOperations = [id](int layerId) {
    std::vector<TSolveOperationInfo> ops;
    if (layerId == id) ops.push_back({1, true, "НСИ.ВидыРасходов"});
    return ops;
  };
  Ptr<ILayer> layer = Requests({{{"ID", Variant::Null()}}, {{"ID", Variant::Null()}}});
  // Checks that the replaced hook took effect. Without it the layer would be an ordinary one, and
  // the empty root below would prove nothing about fixed lines.
  ASSERT_TRUE(IsFixedLineLayer(*layer));
  TExportRun run;
  run.Fields("Номер");
  run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  ASSERT_EQ(run.Docs.size(), 1u);
  EXPECT_EQ(run.Root(), "<Компонент Класс=\"Бюджет.Заявки\" ВерсияСинхронизатора=\"100\"/>");
  TExportRun perRecord;
  perRecord.Fields("Номер");
  perRecord.Export(layer);
  // With a document per record there is no common file to hand over, so skipping both records
  // leaves no document at all.
  EXPECT_EQ(perRecord.Docs.size(), 0u);
}

TEST_F(SynchronizationExportDbTest, AFailingRecordIsGatheredAndLeavesNoPartialElement) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  // Throws when the second request's Сумма is reached. Номер comes before it in the list, so the
  // element has already been begun, which is what could leave a partial one behind.
  auto failOnSecond = Fn([](IParamValues* p) {
    Ptr<ILayer> l = p->AsItf<ILayer>("Слой");
    if (p->AsString("Поле") == "Сумма" && l->GetData()->FieldByName("Номер")->AsString() == "З-002")
      throw Exception("сумма не читается");
  });
  // Both modes must end with one document and one element. In one file the begun element is taken
  // out again; with a document per record the document of the failed one is not handed over.
  for (bool oneFile : {true, false}) {
    TExportRun run;
    run.Fields("Номер,Сумма");
    run.Manager->ConnectController("ОбработатьСсылку", failOnSecond);
    run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(oneFile)}});
    ASSERT_EQ(run.Docs.size(), 1u) << oneFile;
    EXPECT_EQ(run.Docs[0].Doc->SelectNodes("//Объект").size(), 1u) << oneFile;
    EXPECT_EQ(run.Root().find("З-002"), std::string::npos) << oneFile;
    ASSERT_EQ(run.After.size(), 1u);
    EXPECT_TRUE(run.After[0].first);
    // Each gathered message ends with a line break, so several failures can be put one after
    // another.
    EXPECT_EQ(run.After[0].second, "сумма не читается\r\n");
  }
  // Stopping on the first error: given once, it stays for later exports.
  TExportRun run;
  run.Fields("Номер,Сумма");
  run.Manager->ConnectController("ОбработатьСсылку", failOnSecond);
  EXPECT_EQ(ErrorOf([&] { run.Export(layer, {{"ОстановитьсяНаОшибку", Variant(true)}}); }), "сумма не читается");
  EXPECT_EQ(ErrorOf([&] { run.Export(layer); }), "сумма не читается");
  ASSERT_EQ(run.After.size(), 2u);  // fired also by a failed export
  // The second export failed by throwing, not by gathering, so its end event reports no gathered
  // errors. A handler of this event cannot take false for success when stopping on errors is on.
  EXPECT_FALSE(run.After[1].first);
  // The option has to be given again as false to be switched off. The failing record is then
  // gathered and no exception reaches the caller.
  EXPECT_EQ(ErrorOf([&] { run.Export(layer, {{"ОстановитьсяНаОшибку", Variant(false)}}); }), "");
}

// The built-in link handler is not asked for a field it cannot answer
// for, and the built-in field lists answer once for a description; beside
// a handler of another kind every handler is asked for every record and
// field, and the document is the same either way.
TEST_F(SynchronizationExportDbTest, HandlersBesideTheBuiltInOnesAreAskedForEveryRecordAndField) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  const int records = layer->GetData()->RecordCount();
  // The order of the first two controllers matters: the first makes the list "Поля" and the second
  // appends the system fields to the list it finds there.
  const auto connect = [](TExportRun& run) {
    run.Manager->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
    run.Manager->ConnectController("ПолучитьСписокПолей", CreateController(kSystemFieldsControllerName));
    run.Manager->ConnectController("ОбработатьСсылку", CreateController(kLinkDataControllerName));
  };
  // Holds the document made with the built-in controllers alone, as the measure for the second
  // run. The inner scope ends that manager before the next one is set up.
  std::string alone;
  {
    TExportRun run;
    connect(run);
    run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
    alone = run.Root();
  }
  TExportRun run;
  connect(run);
  int lists = 0, links = 0;
  // The counting handlers answer nothing and so do not change the document. Their presence is
  // enough to make the manager ask every time.
  run.Manager->ConnectController("ПолучитьСписокПолей", Fn([&](IParamValues*) { ++lists; }));
  run.Manager->ConnectController("ОбработатьСсылку", Fn([&](IParamValues*) { ++links; }));
  run.Export(layer, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  EXPECT_EQ(lists, records);
  EXPECT_GT(links, 10 * records);
  // The same fields are asked about for each record, so the total divides evenly by the number of
  // records. The list handler, asked once for a record, gives exactly that number.
  EXPECT_EQ(links % records, 0);
  EXPECT_EQ(run.Root(), alone);
  // Makes sure the compared documents contain null fields, so their equality covers the null list
  // too.
  EXPECT_NE(alone.find("Internal_NullFields"), std::string::npos);
}

TEST_F(SynchronizationExportDbTest, ParametersAreAskedOncePerExport) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  TExportRun run;
  run.Fields("Номер");
  run.Export(layer);
  EXPECT_EQ(run.Docs.size(), 2u);
  // Two documents were written and each needs the root name, yet the handler was asked once. The
  // second export asks again, which makes 2.
  EXPECT_EQ(run.RootNameAsked, 1);
  run.Export(layer);
  EXPECT_EQ(run.RootNameAsked, 2);
  // Asked outside an export, a value stays cached until the next one ends.
  EXPECT_EQ(run.Manager->GetParam("ИмяКорневогоЭлемента").AsString(), "Компонент");
  EXPECT_EQ(run.Manager->GetParam("ИмяКорневогоЭлемента").AsString(), "Компонент");
  // The last export dropped its stored value, so the first of the two reads asks the handler and
  // the second finds the answer stored: 2 + 1 = 3.
  EXPECT_EQ(run.RootNameAsked, 3);
  EXPECT_TRUE(run.Manager->GetParam("Другое").IsNull());
  // A name nobody answers gives null, or the value passed as the default.
  EXPECT_EQ(run.Manager->GetParam("Другое", Variant(7)), Variant(7));
  Ptr<IObject> object = Query<IObject>(run.Manager);
  Ptr<IList> props = object->EnumProps();
  // The stored names can be seen only through the property list. The value must equal the root
  // name alone, so it also shows that "Другое", which got no answer, was not stored.
  bool cachedNamesListed = false;
  for (int i = 0; i < props->Count(); ++i)
    if (Ptr<IParamValues> row = props->Get(i).AsItf<IParamValues>())
      if (row->AsString("Name") == "СохраненныеПараметры")
        cachedNamesListed = row->AsString("Value") == "ИмяКорневогоЭлемента";
  EXPECT_TRUE(cachedNamesListed);
}

// A caller exporting records one at a time keeps the set-up between the
// exports: the same documents, the parameters asked once; other options
// drop it, and so does turning it off.
TEST_F(SynchronizationExportDbTest, AKeptSetUpServesTheNextExportsUntilOptionsChangeOrItIsOff) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки", {"Номер"}, {"З-002"});
  TExportRun run;
  run.Fields("Номер,Дата,Сумма,ID");
  // KeepSetUp is called on the class itself, so the test asks the interface for the object behind
  // it first.
  Ptr<TSynchronizationManager> manager = Query<TSynchronizationManager>(run.Manager);
  ASSERT_TRUE(manager);
  const std::string whole = "<Объект Номер=\"З-002\" Дата=\"01.02.2024\" Сумма=\"42000\" ID=\"11002\"/>";
  const std::string readOnlyLeftOut = "<Объект Номер=\"З-002\" Дата=\"01.02.2024\" Сумма=\"42000\"/>";
  // Reads the newest document, so the same check serves after each export.
  const auto object = [&] { return run.Docs.back().Doc->DocumentElement()->FirstChild()->Xml(); };
  manager->KeepSetUp(true);
  run.Export(layer);
  EXPECT_EQ(object(), whole);
  run.Export(layer);
  EXPECT_EQ(object(), whole);
  // The second export used the stored root name. It still wrote the record again: keeping the
  // set-up does not keep the natural keys already written.
  EXPECT_EQ(run.RootNameAsked, 1);
  run.Export(layer, {{"ИсключитьТолькоДляЧтения", Variant(true)}});
  EXPECT_EQ(object(), readOnlyLeftOut);
  // The changed option leaves ID out at once, which shows that the stored field list was dropped
  // and not reused, and the root name is asked for a second time.
  EXPECT_EQ(run.RootNameAsked, 2);
  manager->KeepSetUp(false);
  run.Export(layer);
  run.Export(layer);
  EXPECT_EQ(object(), whole);
  // With keeping turned off both exports ask: 2 + 1 + 1 = 4. ID is back in the document, so the
  // exclusion did not outlive the export it was given for.
  EXPECT_EQ(run.RootNameAsked, 4);
  EXPECT_EQ(run.Docs.size(), 5u);
}

TEST_F(SynchronizationExportDbTest, MissingLayerAndMissingRootName) {
  TExportRun run;
  Ptr<IParamValues> empty = NewParams();
  EXPECT_EQ(ErrorOf([&] { run.Manager->ExportData(empty.get()); }),
            "Экспорт описаний: не задан обязательный параметр \"Слой\"");
  EXPECT_TRUE(run.After.empty());  // no "ПослеЭкспорта" without the layer
  // No root name: the export ends at once, after its end event.
  Ptr<ISynchronizationManager> bare;
  // This manager comes straight from the factory without the handlers TExportRun connects, so
  // nobody answers the question for the root name.
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, bare));
  int after = 0;
  bare->ConnectController("ПослеЭкспорта", Fn([&](IParamValues*) { ++after; }));
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(layer)}});
  EXPECT_NE(ErrorOf([&] { bare->ExportData(bag.get()); }).find("корневой элемент"), std::string::npos);
  EXPECT_EQ(after, 1);
  // A root name that is no XML name fails the same way.
  TExportRun bad("Не имя");
  bad.Fields("Номер");
  // "Не имя" contains a blank. An answer that cannot be an element name is treated like no answer,
  // before any record is written.
  EXPECT_NE(ErrorOf([&] { bad.Export(layer); }).find("корневой элемент"), std::string::npos);
}

TEST_F(SynchronizationExportDbTest, DetailRecordsOrderedByTheirIdentity) {
  Ptr<ILayer> document = Open("Тест.Документ");
  TExportRun run;
  run.Manager->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
  // Stands in for the built-in link controller and hands over the detail layer under "Свойства"
  // for Строки alone. Итоги gets no answer and therefore has no element in the document.
  run.Manager->ConnectController("ОбработатьСсылку", Fn([](IParamValues* p) {
    if (p->AsString("Поле") == "Строки")
      p->Set_Value("Свойства", Variant(static_cast<IInterface*>(p->AsItf<ILayer>("Слой")->GetDetail("Строки").get())));
  }));
  run.Export(document, {{"ЭкспортироватьВОдинФайл", Variant(true)}});
  ASSERT_EQ(run.Docs.size(), 1u);
  // The lines are stored as b 1, a 2, b 3 and written by their key Поз: a 2, b 1, b 3. The two
  // lines of equal key are both kept, in their stored order. Спр and СпрОрг are null and stand in
  // the null list.
  EXPECT_EQ(run.Root(),
            "<Компонент Класс=\"Тест.Документ\" ВерсияСинхронизатора=\"100\">"
            "<Объект Орг=\"10102\" Код=\"Т-1\" Сумма=\"10\" Internal_NullFields=\"Спр,СпрОрг\">"
            "<Строки Класс=\"Тест.Документ.Строки\">"
            "<Объект Поз=\"a\" Кол=\"2\"/><Объект Поз=\"b\" Кол=\"1\"/><Объект Поз=\"b\" Кол=\"3\"/>"
            "</Строки><Файл>ГД</Файл></Объект></Компонент>");
}

TEST_F(SynchronizationExportDbTest, ExclusionsOfReadOnlyAndNonCopyableFields) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки", {"Номер"}, {"З-002"});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Variant>> params;
    const char* object;
  } cases[] = {
      {"none", {}, "<Объект Номер=\"З-002\" Дата=\"01.02.2024\" Сумма=\"42000\" ID=\"11002\"/>"},
      // Fields of role 0 (the system field ID) go with the read-only ones.
      {"read-only", {{"ИсключитьТолькоДляЧтения", Variant(true)}},
       "<Объект Номер=\"З-002\" Дата=\"01.02.2024\" Сумма=\"42000\"/>"},
      {"non-copyable", {{"ИсключитьНекопируемыеПоля", Variant(true)}}, "<Объект Номер=\"З-002\" ID=\"11002\"/>"},
  };
  // The blanks and the small first letter are there on purpose: the setting still has to match
  // Сумма and Дата. It is in force for all three cases, and the first shows that it does nothing
  // without its option.
  ContextualProperties::Set("Платформа.НастройкаНекопируемыхПолей", Variant(), Variant(" сумма , Дата "));
  for (const Case& c : cases) {
    TExportRun run;
    run.Fields("Номер,Дата,Сумма,ID");
    run.Export(layer, c.params);
    ASSERT_EQ(run.Docs.size(), 1u) << c.name;
    EXPECT_EQ(run.Docs[0].Doc->DocumentElement()->FirstChild()->Xml(), c.object) << c.name;
  }
  // The property is shared beyond this test, so it is set back to an empty list for those that
  // follow.
  ContextualProperties::Set("Платформа.НастройкаНекопируемыхПолей", Variant(), Variant(""));
}

TEST_F(SynchronizationExportDbTest, DeepExportWritesTheLayersAnsweredAsObjects) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки", {"Номер"}, {"З-001"});
  Ptr<ILayer> units = Open("НСИ.ЕдиницыИзмерения");
  const int unitCount = units->GetData()->RecordCount();
  // An empty handbook would make the two modes give the same number of documents, and the test
  // would show no difference.
  ASSERT_GT(unitCount, 0);
  for (bool deep : {false, true}) {
    TExportRun run;
    run.Fields("Номер,Организация");
    // The handler answers with the units layer in both modes, so the difference in the documents
    // comes from the option alone.
    run.Manager->ConnectController("ОбработатьСсылку", Fn([&](IParamValues* p) {
      if (p->AsString("Поле") != "Организация") return;
      // The option given as "ТипЭкспорта" reaches the handler as "ГлубокаяВыгрузка", so a handler
      // can spare itself the work when the layers are not wanted.
      EXPECT_EQ(p->AsBoolean("ГлубокаяВыгрузка"), deep);
      Ptr<IList> objects = Make<TArrayList>();
      objects->Add(Variant(static_cast<IInterface*>(units.get())));
      p->Set_Value("Объекты", Variant(static_cast<IInterface*>(objects.get())));
    }));
    run.Export(layer, {{"ТипЭкспорта", Variant(deep)}, {"ЭкспортироватьВОдинФайл", Variant(true)}});
    // The layers answered go first, a document per record; the field
    // itself is written as usual.
    ASSERT_EQ(run.Docs.size(), static_cast<std::size_t>(deep ? unitCount + 1 : 1)) << deep;
    if (deep) {
      EXPECT_EQ(run.Docs[0].Doc->DocumentElement()->GetAttribute("Класс"), "НСИ.ЕдиницыИзмерения");
      // The answered layers get a document per record, with a key, although the main layer goes
      // into one file. With N units there are N + 1 documents, and the last one is that file.
      EXPECT_TRUE(run.Docs[0].HasKey);
    }
    EXPECT_EQ(run.Docs.back().Doc->DocumentElement()->FirstChild()->Xml(),
              "<Объект Номер=\"З-001\" Организация=\"10102\"/>")
        << deep;
  }
}

TEST_F(SynchronizationExportDbTest, BlobFieldsAsBlobText) {
  Ptr<ILayer> document = Open("Тест.Документ");
  // The cases run in order over one open document, each replacing the value of the one before. The
  // bytes are given with their length 4 because the first is zero and would end a plain literal.
  // Byte 200 is written as two characters, the lower ones as one each.
  struct Case {
    const char* name;
    Variant value;
    const char* object;
  } cases[] = {
      {"stored", Variant(), "<Объект><Файл>ГД</Файл></Объект>"},  // "AB": 65, 66
      {"bytes", Variant(std::string("\0\t\n\x7f", 4)), "<Объект><Файл>09A.</Файл></Объект>"},
      {"high bytes", Variant(std::string("\xc8")), "<Объект><Файл>:К</Файл></Объект>"},
      {"null", Variant::Null(), "<Объект Internal_NullFields=\"Файл\"/>"},
  };
  for (const Case& c : cases) {
    TStaticSet& data = *document->GetData();
    // An empty variant means that the stored bytes are left as they are. Null is not empty: it is
    // written to the field and moves it to the null list.
    if (!c.value.IsEmpty()) {
      data.Edit();
      layertest::SetAny(data.FieldByName("Файл"), c.value);
      data.Post();
    }
    TExportRun run;
    run.Fields("Файл");
    run.Export(document);
    ASSERT_EQ(run.Docs.size(), 1u) << c.name;
    EXPECT_EQ(run.Docs[0].Doc->DocumentElement()->FirstChild()->Xml(), c.object) << c.name;
  }
}

TEST_F(SynchronizationExportDbTest, IdentityOfAnElement) {
  // The layer is not opened, since the identity is made from its described key fields and the
  // attributes of the element.
  Ptr<ILayer> handbook;
  manager_->CreateLayer(Variant("Тест.Справочник"), 0, handbook);
  Ptr<ISynchronizationManager> m;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, m));
  // A comma is added only when something has been collected before it. Код="1" alone gives 1, then
  // a comma for the missing Имя and another for Ссылка: "1,,". With Код empty and Имя "a b", the
  // first comma falls away and the one before Ссылка stays.
  struct Case {
    const char* element;
    const char* identity;
  } cases[] = {
      // An empty first value leaves no comma; a blank quotes the value.
      {"<Объект Код=\"\" Имя=\"a b\"/>", "\"a b\","},
      {"<Объект Имя=\"a b\" Ссылка=\"К 1\"/>", "\"a b\",К 1"},  // a reference is never quoted
      {"<Объект Код=\"x,y\" Имя=\"z\" Ссылка=\"r\"/>", "\"x,y\",z,r"},
      {"<объект Код=\"1\"/>", "1,,"},  // element names ignore case; absent values are empty
      {"<Объект/>", ""},
  };
  for (const Case& c : cases) {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    ASSERT_TRUE(doc->LoadXML(c.element));
    EXPECT_EQ(m->GetRecordID(doc->DocumentElement().get(), handbook.get()), c.identity) << c.element;
  }
  Ptr<IXmlDocument> other = NewXmlDocument();
  ASSERT_TRUE(other->LoadXML("<Коллекция/>"));
  // An element with another name is refused, not answered with an empty identity, which is already
  // the answer for an object without any key values.
  EXPECT_EQ(ErrorOf([&] { m->GetRecordID(other->DocumentElement().get(), handbook.get()); }),
            "TSynchronizationManager.Вычисление натурального ключа: Формат описания докуента не поддерживается.");
}

TEST_F(SynchronizationExportDbTest, PrototypeGivesFreshManagers) {
  Ptr<ISynchronizationManager> a, b;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, a));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, b));
  EXPECT_FALSE(a.get() == b.get());
  // Only the first manager gets a handler that answers any parameter name, which makes it visible
  // whether a copy shares it.
  a->ConnectController("ПолучениеПараметра", Fn([](IParamValues* p) { p->SetAsString("Результат", "x"); }));
  Ptr<IObject> copy = Query<IObject>(a)->Clone();
  Ptr<ISynchronizationManager> c = Query<ISynchronizationManager>(copy);
  ASSERT_TRUE(c);
  // The original still answers after it was cloned, so the copy neither took its controllers over
  // nor shares them.
  EXPECT_EQ(a->GetParam("П").AsString(), "x");
  EXPECT_TRUE(c->GetParam("П").IsNull());  // no controllers copied
  EXPECT_TRUE(c->GetDelegateNames().empty());
  // An import with an empty bag is refused by the name of the entry it needs, as the export is
  // without its layer.
  EXPECT_EQ(ErrorOf([&] { a->ImportData(NewParams().get()); }),
            "Импорт описаний: не задан обязательный параметр \"ХМЛДокумент\"");
}

}  // namespace
}  // namespace vt
