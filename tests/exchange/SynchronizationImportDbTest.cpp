// The synchronization manager's import over the demo database and a few
// test layers, reached as callers reach it: the prototype of the object
// factory with the standard import handlers connected by name, the
// documents read into the layers of the manager's cache, saved or not.

#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "controllers/DemoDbSuite.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/exchange/BlobText.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/Text.h"

namespace vt {
namespace importtest {
namespace {

using namespace exchangetest;

// Test layers: nodes (8718500) with a reference to a node, a blob and a
// detail of lines (8718510) that show their node's code and compute a
// double of their quantity; a layer without natural key (8718520); a layer
// whose sum is computed from quantity and price (8731010).
const char* const kTestLayers[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8718500, 'Узлы', 1, 'LayerData', 0, 0, 'Тест.Обмен.Узлы', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8718510, 'Строки узла', 3, 'LayerData', 0, 0, 'Тест.Обмен.Узлы.Строки', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8718520, 'Без ключа', 1, 'LayerData', 0, 0, 'Тест.Обмен.БезКлюча', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8718501, 8718500, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8718502, 8718500, 'Имя', 'StrField01', 3, 2, 40, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (8718503, 8718500, 'Родитель', 'IntField00', 13, 1, 'Тест.Обмен.Узлы', 1, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8718504, 8718500, 'Файл', 'BLOB1', 16, 2, 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, LinkedName, "
    "AggregationType, FieldPosition) VALUES (8718505, 8718500, 'Строки', 14, 3, 'Тест.Обмен.Узлы.Строки', 'Узел', 2, "
    "50)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition, Hidden) VALUES (8718511, 8718510, 'Узел', 'IntField00', 13, 1, 'Тест.Обмен.Узлы', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8718512, 8718510, 'Поз', 'StrField00', 3, 1, 20, 20, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8718513, 8718510, 'Кол', 'FloatField00', 2, 2, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8718521, 8718520, 'Текст', 'StrField00', 3, 2, 40, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, LinkedField, "
    "LinkedName, FieldPosition) VALUES (8731001, 8718510, 'КодУзла', 'StrField01', 3, 2, 20, 8718511, 'Код', 15)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1, FieldPosition) "
    "VALUES (8731002, 8718510, 'Двойное', 'FloatField01', 2, 2, 'Кол*2', 40)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8731010, 'Расчёт', 1, 'LayerData', 0, 0, 'Тест.Обмен.Расчёт', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8731011, 8731010, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8731012, 8731010, 'Кол', 'FloatField00', 2, 2, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8731013, 8731010, 'Цена', 'FloatField01', 2, 2, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1, FieldPosition) "
    "VALUES (8731014, 8731010, 'Сумма', 'FloatField02', 2, 2, 'Кол*Цена', 40)",
    // Node N4 with two lines "e".
    "INSERT INTO LayerData (ID, LayerRef, StrField00, NaturalKey) VALUES (8731100, 8718500, 'N4', 'N4')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, FloatField00, NaturalKey) "
    "VALUES (8731101, 8718510, 8731100, 'e', 'N4', 5, 'e')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, FloatField00, NaturalKey) "
    "VALUES (8731102, 8718510, 8731100, 'e', 'N4', 6, 'e')",
    // Node N1 with lines a..d; node N2 whose parent is N1.
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8718600, 8718500, 'N1', 'n1', "
    "'N1')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, NaturalKey) "
    "VALUES (8718610, 8718500, 'N2', 'n2', 8718600, 'N2')",
    // N3's parent is missing.
    "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, NaturalKey) "
    "VALUES (8718620, 8718500, 'N3', 99999999, 'N3')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8718601, 8718510, 8718600, 'a', 1, 'a')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8718602, 8718510, 8718600, 'b', 2, 'b')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8718603, 8718510, 8718600, 'c', 3, 'c')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8718604, 8718510, 8718600, 'd', 4, 'd')",
};

// Must stay equal to the alias inserted for layer 8718500. The documents below spell that alias
// out in their own attributes, so a change here alone would leave documents and expectations
// naming different layers.
constexpr const char* kNodes = "Тест.Обмен.Узлы";

// The body goes into the root element as raw XML, so a caller escapes special characters itself,
// as the test with &lt;a&gt; does. A given rootAttributes replaces the whole default: a caller
// that passes a class alone also drops version 100, and with it the rule that an absent attribute
// keeps the stored value. A text that doesn't parse is recorded as a failure of the test, but the
// document is still returned.
Ptr<IXmlDocument> Doc(const std::string& body, const std::string& rootAttributes =
                                                   "Класс=\"Тест.Обмен.Узлы\" "
                                                   "ВерсияСинхронизатора=\"100\"") {
  Ptr<IXmlDocument> doc = NewXmlDocument();
  const std::string text = "<Компонент " + rootAttributes + ">" + body + "</Компонент>";
  EXPECT_TRUE(doc->LoadXML(text)) << doc->ParseError() << " in " << text;
  return doc;
}

// Keeps the method apart from the bare message, so a test can compare the message exactly without
// the method's name in front of it.
struct TFailure {
  std::string method, message, what;
};

TFailure FailureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EBaseException& e) {
    return {e.MethodName(), e.BareMessage(), e.what()};
  } catch (const std::exception& e) {
    return {"", e.what(), e.what()};
  }
  return {"<none>", "<none>", "<none>"};
}

// The test layers are inserted once for the suite, while each test gets a manager of its own from
// the factory. Rows that a test saves therefore outlive it, and a test that saves has to delete
// them again. Most tests read without saving and look only at the layers in the manager's cache.
class SynchronizationImportDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Runs after the base's set-up, since the statements need the demo database. They go one by
    // one in the array's order.
    for (const char* sql : kTestLayers) Exec(sql);
  }
  void SetUp() override {
    // Both init routines are set before the base's SetUp runs, and the factory is asked for the
    // manager by name only after it. Keep this order when adding a unit.
    SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager);
    SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef);
    DemoDbSuite::SetUp();
    ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, manager_itf_);
    ASSERT_TRUE(manager_itf_);
    // The tests also need members of the class itself, such as CommitList, CachedCount and
    // EntityManager. The cast gives a second, non-owning view of the object that manager_itf_
    // holds.
    sync_ = dynamic_cast<TSynchronizationManager*>(manager_itf_.get());
    ASSERT_TRUE(sync_);
    // Connects the standard import handlers. ClearConnectionPoints takes them away together with a
    // test's own, so a test that clears midway must call this again before its next import.
    InitSynchronizationManagerForImport(manager_itf_.get());
  }
  void TearDown() override {
    // gtest runs TearDown even when an ASSERT stopped SetUp, so the manager may never have been
    // created.
    if (manager_itf_) {
      // Handlers connected by the tests capture local variables of the test body by reference.
      // Those are gone by now, so the handlers are dropped first, before the cache is emptied and
      // the manager released.
      manager_itf_->ClearConnectionPoints();
      sync_->ClearCache();
    }
    // Cleared before the owning pointer lets go, so the raw pointer is never left pointing at a
    // released manager. Both go before the base's TearDown.
    sync_ = nullptr;
    manager_itf_ = nullptr;
    DemoDbSuite::TearDown();
  }

  // Reads the document without saving; the root's layer.
  Ptr<ILayer> Read(const Ptr<IXmlDocument>& doc, std::vector<std::pair<std::string, Variant>> extra = {}) {
    // One bag carries the input and the answer: ImportData takes the document and the switches
    // from it and leaves the root's layer under "Слой". The extra values join the same bag before
    // the import starts.
    Ptr<IParamValues> bag = NewParams(
        {{"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))}, {"СохранятьВБазуДанных", Variant(false)}});
    for (auto& [n, v] : extra) bag->Set_Value(n, v);
    manager_itf_->ImportData(bag.get());
    return bag->AsItf<ILayer>("Слой");
  }
  // Leaves "СохранятьВБазуДанных" out, and the import then saves. The layer is not handed back;
  // callers check the result in the database through Scalar or in the commit list.
  void Save(const Ptr<IXmlDocument>& doc) {
    manager_itf_->ImportData(NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))}}).get());
  }
  // Reads the database and not the manager's cache, so it shows what was really stored. Parameters
  // are reset first because the query manager is shared and may still hold those of an earlier
  // query. Gives the first column of the first row, or an empty Variant when there is no row.
  Variant Scalar(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->IsEmpty() ? Variant() : rows->Fields(0)->Value();
  }
  // Tells a missing record ("<no record>") from an empty field ("<null>"), so a failed comparison
  // says which it was. Locate moves the layer's cursor to the record of this key; a value wanted
  // from another record should be copied out before the call.
  static std::string Text(ILayer& layer, const std::string& key, const std::string& field) {
    TStaticSet& d = *layer.GetData();
    if (!d.Locate("NaturalKey", Variant(key))) return "<no record>";
    TField* f = d.FieldByName(field);
    return f->IsNull() ? "<null>" : f->AsString();
  }
  // The detail's visible records' positions, in order.
  static std::string Positions(ILayer& detail) {
    // Walks the records with the layer's own cursor and leaves it at the end, so a caller must
    // locate again before reading a field.
    TStaticSet& d = *detail.GetData();
    std::vector<std::string> out;
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Поз")->AsString());
    // Sorted so that the result doesn't depend on the order of the records in the set. Repeated
    // positions are kept: two lines "a" would give "a,a", which is how the duplicates case can
    // tell one line from two.
    std::sort(out.begin(), out.end());
    return Join(out, ",");
  }

  // The owning reference; it keeps the object behind sync_ alive.
  Ptr<ISynchronizationManager> manager_itf_;
  TSynchronizationManager* sync_ = nullptr;
};

// ---------------------------------------------------------------------------
// Registration: one table of 30 rows in the unit's order.

TEST_F(SynchronizationImportDbTest, TheUnitsTableOfThirtyRows) {
  // The positions checked below (0, 1, 3, 23 and 29) pin the order of the table. A row inserted in
  // the middle shifts them, so the indexes and the count must change together.
  const auto& rows = SynchronizationDefTable();
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_STREQ(rows[0].Name, kNaturalKeyControllerName);
  EXPECT_STREQ(rows[1].Name, kOwnerControllerName);
  EXPECT_STREQ(rows[3].Name, kLinkDataControllerName);
  EXPECT_STREQ(rows[23].Name, kSaveBlobControllerName);
  EXPECT_STREQ(rows[29].Name, "Платформа.Синхронизация.ОпределитьПутьВыгрузкиДляБлока");
  // Names of this unit that are announced but have no creator yet; pending names of other units
  // are left out.
  std::vector<std::string> pending;
  for (const TPendingName& p : PendingNames())
    if (p.Unit == "uSynchronizationDef") pending.push_back(p.Name);
  int filled = 0;
  for (const auto& row : rows) {
    const bool listed = std::find(pending.begin(), pending.end(), row.Name) != pending.end();
    // Ties three sources together for each row: a name is registered exactly when its row has a
    // creator, and is listed as pending exactly when it has none.
    EXPECT_EQ(ControllerRegistered(row.Name), row.Create != nullptr) << row.Name;
    EXPECT_EQ(listed, row.Create == nullptr) << row.Name;
    filled += row.Create != nullptr;
  }
  // With 30 rows in the table, 30 filled ones mean that no row lacks a creator and, by the checks
  // in the loop, that none of them is pending.
  EXPECT_EQ(filled, 30);
  // The prototype hands out fresh instances; shared rows one.
  EXPECT_NE(CreateController(kFieldListControllerName).get(), CreateController(kFieldListControllerName).get());
  EXPECT_EQ(CreateController(kLinkDataControllerName).get(), CreateController(kLinkDataControllerName).get());
}

// ---------------------------------------------------------------------------
// The two passes.

TEST_F(SynchronizationImportDbTest, AReferenceToARecordLaterInTheDocumentIsResolvedInPassTwo) {
  // X names Y as its parent while Y stands after it and has no stored record either. The reference
  // can only be set once Y has been read and has a record, which is what the second pass is for.
  Ptr<ILayer> layer = Read(Doc("<Объект Код=\"X\" Имя=\"x\" Родитель=\"Y\"/><Объект Код=\"Y\" Имя=\"y\"/>"));
  ASSERT_TRUE(layer);
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("Y")));
  // Copied before Text is called, because Text moves the cursor from Y to X. The next check shows
  // that a new record has its ID even though nothing is saved.
  const Variant y = d.FieldByName("ID")->Value();
  ASSERT_FALSE(y.IsClear());
  EXPECT_EQ(Text(*layer, "X", "Родитель"), y.AsString());
  EXPECT_EQ(Text(*layer, "X", "Имя"), "x");
  // The existing record N2 keeps its reference to N1 when it is named.
  Ptr<ILayer> again = Read(Doc("<Объект Код=\"N2\" Родитель=\"N1\"/>"));
  EXPECT_EQ(Text(*again, "N2", "Родитель"), "8718600");
  // Both imports work on the nodes layer, both as the root's class and as the target of the
  // reference, yet it stands in the commit list once.
  ASSERT_EQ(sync_->CommitList().size(), 1u);
  EXPECT_EQ(sync_->CommitList()[0]->GetAlias(), kNodes);
}

TEST_F(SynchronizationImportDbTest, TwoObjectsOfOneIdentityStopWithTheImportStack) {
  // Two objects with the key Z don't fail while they are being read. The error comes from the pass
  // that sets the references, as the method and the stack's line show, and the stack names the
  // layer and the key of the object at fault.
  const TFailure f = FailureOf([&] { Read(Doc("<Объект Код=\"Z\"/><Объект Код=\"Z\"/>")); });
  EXPECT_EQ(f.method, "Проставление ссылок в документе: ");
  EXPECT_EQ(f.message,
            "\r\nВнутренняя ошибка импорта: не удалось найти запись для проставления ссылок\r\n\r\nСтек импорта: \r\n"
            "Проставление ссылок в документе [Тест.Обмен.Узлы]: Z\r\n\r\n");
  EXPECT_EQ(sync_->CachedCount(), 0);  // a failure empties the cache
}

TEST_F(SynchronizationImportDbTest, VersionAndNullFieldsDecideWhatAnAbsentAttributeDoes) {
  // Stored, N1 has the name "n1". Under version 99, or with no version at all, an absent attribute
  // empties the field. From version 100 it leaves "n1" in place, and a field is emptied only when
  // Internal_NullFields names it. An attribute that is present sets its value.
  struct Case {
    const char* root;
    const char* object;
    const char* name;
  } cases[] = {
      {"Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"99\"", "<Объект Код=\"N1\"/>", "<null>"},
      {"Класс=\"Тест.Обмен.Узлы\"", "<Объект Код=\"N1\"/>", "<null>"},
      {"Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"100\"", "<Объект Код=\"N1\"/>", "n1"},
      {"Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"100\"", "<Объект Код=\"N1\" Internal_NullFields=\"Имя\"/>",
       "<null>"},
      {"Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"100\"", "<Объект Код=\"N1\" Имя=\"новое\"/>", "новое"},
  };
  for (const Case& c : cases) {
    // The cache would hand back the layer as the previous case left it. Without this, the third
    // case could meet the empty name left by the second instead of the stored "n1".
    sync_->ClearCache();
    Ptr<ILayer> layer = Read(Doc(c.object, c.root));
    EXPECT_EQ(Text(*layer, "N1", "Имя"), c.name) << c.root << " " << c.object;
  }
}

TEST_F(SynchronizationImportDbTest, DeletionMarks) {
  // Only a capital "Y" deletes. With "y" or "N" the object is read like any other, which the new
  // name of N2 proves. A mark on a key that doesn't exist, "Нет", is no error and leaves N2 with
  // its "n2". In insert-only mode even a good key is refused.
  struct Case {
    const char* body;
    bool insertOnly;
    const char* n2;  // N2's name afterwards, "<deleted>" when gone
    const char* error;
  } cases[] = {
      {"<Объект Код=\"N2\" Internal_DeleteRecord=\"Y\"/>", false, "<deleted>", ""},
      {"<Объект Код=\"N2\" Имя=\"y\" Internal_DeleteRecord=\"y\"/>", false, "y", ""},
      {"<Объект Код=\"N2\" Имя=\"N\" Internal_DeleteRecord=\"N\"/>", false, "N", ""},
      {"<Объект Код=\"Нет\" Internal_DeleteRecord=\"Y\"/>", false, "n2", ""},
      {"<Объект Код=\"N2\" Internal_DeleteRecord=\"Y\"/>", true, "",
       "\r\nПопытка удалить запись без натурального ключа или в режиме только вставки"},
  };
  for (const Case& c : cases) {
    sync_->ClearCache();
    if (*c.error) {
      // Allowing duplicate headings is what puts the import into insert-only mode: records are not
      // matched with existing ones, so there is nothing a deletion could apply to.
      const TFailure f = FailureOf([&] { Read(Doc(c.body), {{"РазрешитьДублированиеЗаголовков", Variant(true)}}); });
      EXPECT_EQ(f.message, c.error) << c.body;
      continue;
    }
    Ptr<ILayer> layer = Read(Doc(c.body));
    TStaticSet& d = *layer->GetData();
    // Looks for N2 in each case, also where the document names another key. That way the case with
    // "Нет" shows that the deletion didn't hit a neighbour.
    const bool there = d.Locate("NaturalKey", Variant("N2"));
    EXPECT_EQ(there ? d.FieldByName("Имя")->AsString() : std::string("<deleted>"), c.n2) << c.body;
  }
  // A layer without natural key cannot take a deletion not matched by FUID.
  sync_->ClearCache();
  const TFailure f = FailureOf(
      [&] { Read(Doc("<Объект Текст=\"t\" Internal_DeleteRecord=\"Y\"/>", "Класс=\"Тест.Обмен.БезКлюча\"")); });
  EXPECT_EQ(f.message, "\r\nПопытка удалить запись без натурального ключа или в режиме только вставки");
}

// ---------------------------------------------------------------------------
// Details.

TEST_F(SynchronizationImportDbTest, DetailsEndUpAsInTheDocument) {
  // N1 is stored with the lines a, b, c and d. Lines that the element doesn't name are removed, so
  // a, b, c drops d, and a, e drops three and adds one. Leaving out the whole element empties the
  // detail, unlike an absent attribute, which under version 100 keeps the field.
  struct Case {
    const char* name;
    const char* lines;  // the "Строки" element, "" for none
    // Two elements "a" end in one line. Without the switch the import stops because the numbers of
    // elements and records differ; with it the single line "a" is accepted.
    bool duplicates;
    const char* positions;
    // The stack's line tells which pass failed: the count of the lines is checked while the
    // references are set, whereas an element other than "Объект" is already refused while the
    // document is imported.
    const char* error;
  } cases[] = {
      {"three of four match", "<Строки><Объект Поз=\"a\" Кол=\"10\"/><Объект Поз=\"b\"/><Объект Поз=\"c\"/></Строки>",
       false, "a,b,c", ""},
      {"a new one", "<Строки><Объект Поз=\"a\"/><Объект Поз=\"e\"/></Строки>", false, "a,e", ""},
      {"no element", "", false, "", ""},
      {"duplicates refused", "<Строки><Объект Поз=\"a\"/><Объект Поз=\"a\"/></Строки>", false, "",
       "\r\nВнутренняя ошибка синхронизатора: число элементов не совпадает с числом записей в детализации "
       "\"Строки\"\r\n\r\nСтек импорта: \r\nПроставление ссылок в документе [Тест.Обмен.Узлы]: N1\r\n\r\n"},
      {"duplicates allowed", "<Строки><Объект Поз=\"a\"/><Объект Поз=\"a\"/></Строки>", true, "a", ""},
      {"not an object", "<Строки><Запись Поз=\"a\"/></Строки>", false, "",
       "\r\nФормат описания докуента не поддерживается.\r\n\r\nСтек импорта: \r\n"
       "Импорт документа [Тест.Обмен.Узлы]: N1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    sync_->ClearCache();
    const std::string body = std::string("<Объект Код=\"N1\">") + c.lines + "</Объект>";
    if (*c.error) {
      const TFailure f = FailureOf([&] { Read(Doc(body), {{"РазрешитьДублированиеЗаписей", Variant(c.duplicates)}}); });
      EXPECT_EQ(f.message, c.error) << c.name;
      continue;
    }
    Ptr<ILayer> layer = Read(Doc(body), {{"РазрешитьДублированиеЗаписей", Variant(c.duplicates)}});
    // The detail shows the lines of the master's current record, so the cursor must stand on N1
    // before the detail is taken and read.
    ASSERT_TRUE(layer->GetData()->Locate("NaturalKey", Variant("N1"))) << c.name;
    Ptr<ILayer> lines = layer->GetDetail("Строки");
    ASSERT_TRUE(lines) << c.name;
    EXPECT_EQ(Positions(*lines), c.positions) << c.name;
    // The only case whose document gives a quantity. Line "a" is stored with 1, so 10 shows that
    // the matched line was updated and not just kept.
    if (std::string(c.name) == "three of four match") {
      ASSERT_TRUE(lines->GetData()->Locate("NaturalKey", Variant("a")));
      EXPECT_EQ(lines->GetData()->FieldByName("Кол")->AsInteger(), 10);
    }
  }
}

TEST_F(SynchronizationImportDbTest, ADetailRecordIsMatchedByItsOwnersKeyWhenTheElementNamesTheOwner) {
  // N4's lines 8731101 and 8731102, both "e" and showing their node's
  // code N4. An element that names its node is matched among the lines of
  // that node only.
  struct Case {
    const char* owner;  // the attribute naming the line's node
    const char* id;     // the line that takes the element: "first" the first
                        // of the identity, "new" one appended
  } cases[] = {
      {"", "first"},                 // no owner named: by the identity alone
      {"Узел=\"N4\"", "first"},      // the node's own code
      {"Узел=\"N4,x\"", "first"},    // more values than the node's key has: not narrowed
      {"Узел=\"N9\"", "new"},        // another node: no line of N4 is taken
      {"Узел=\"N1\"", "new"},
  };
  // Lives outside the loop on purpose. Which of the two equal lines is taken is not laid down, but
  // it has to be the same one in each case that expects "first".
  std::string first;
  for (const Case& c : cases) {
    sync_->ClearCache();
    Ptr<ILayer> layer =
        Read(Doc(std::string("<Объект Код=\"N4\"><Строки><Объект Поз=\"e\" ") + c.owner + " Кол=\"9\"/></Строки></Объект>"));
    ASSERT_TRUE(layer->GetData()->Locate("NaturalKey", Variant("N4"))) << c.owner;
    Ptr<ILayer> lines = layer->GetDetail("Строки");
    ASSERT_TRUE(lines) << c.owner;
    TStaticSet& d = *lines->GetData();
    int count = 0;
    for (d.First(); !d.Eof(); d.Next()) ++count;
    ASSERT_EQ(count, 1) << c.owner;  // the line no element took is deleted
    // The counting loop has run to the end of the set, so the cursor goes back to the one line
    // left.
    d.First();
    const std::string id = d.FieldByName("ID")->AsString();
    // The ID must be neither of the stored ones: both old lines were deleted and the element got a
    // record of its own.
    if (std::string(c.id) == "new") {
      EXPECT_TRUE(id != "8731101" && id != "8731102") << c.owner << ": " << id;
    } else if (std::string(c.id) == "first") {
      EXPECT_TRUE(id == "8731101" || id == "8731102") << c.owner << ": " << id;
      if (first.empty()) first = id;
      EXPECT_EQ(id, first) << c.owner;
    } else {
      EXPECT_EQ(id, c.id) << c.owner;
    }
    EXPECT_EQ(d.FieldByName("Кол")->AsInteger(), 9) << c.owner;
    // The owner's fields are filled again from the node; the computed
    // field follows the quantity.
    EXPECT_EQ(d.FieldByName("КодУзла")->AsString(), "N4") << c.owner;
    // The quantity 9 gives 18 through the formula Кол*2. The code N4 checked just before holds for
    // the elements naming N9 and N1 too: the new line belongs to the node that encloses it, and
    // the attribute serves for matching only.
    EXPECT_EQ(d.FieldByName("Двойное")->AsInteger(), 18) << c.owner;
  }
}

// ---------------------------------------------------------------------------
// Calculated fields.

TEST_F(SynchronizationImportDbTest, ComputedFieldsFollowTheReadRecord) {
  // The document's sum is not what quantity and price give: the second
  // pass computes it again.
  Ptr<ILayer> layer = Read(Doc("<Объект Код=\"R1\" Кол=\"2\" Цена=\"3\" Сумма=\"999\"/>",
                               "Класс=\"Тест.Обмен.Расчёт\" ВерсияСинхронизатора=\"100\""));
  ASSERT_TRUE(layer);
  // 2 * 3 = 6 replaces the 999 of the document, so a value read into a computed field doesn't
  // survive the import.
  EXPECT_EQ(Text(*layer, "R1", "Сумма"), "6");
  // A cached layer follows a change through its calculated fields.
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("R1")));
  // An ordinary edit outside any import: with the price still 3, the quantity 5 must give 15 once
  // the record is posted.
  d.Edit();
  d.FieldByName("Кол")->SetAsFloat(5);
  d.Post();
  EXPECT_EQ(Text(*layer, "R1", "Сумма"), "15");
}

// ---------------------------------------------------------------------------
// The entity manager of the cache.

TEST_F(SynchronizationImportDbTest, CachedLayersShareTheManagersEntityManagerWhichAResetRefreshes) {
  Ptr<ILayer> nodes = manager_itf_->GetCachedData(kNodes, nullptr);
  Ptr<ILayersEntityManager> entities = sync_->EntityManager();
  ASSERT_TRUE(entities);
  // The same object, not an equal one. Layers hold on to it, which is why the reset checked below
  // has to refresh it in place.
  EXPECT_EQ(nodes->GetEntityManager().get(), entities.get());
  Ptr<IVariables> context = CoVariables::Create();
  const Variant key(static_cast<IInterface*>(context.get()));
  // GetCachedData fills the entry under this key, and FindCachedData only looks it up. The lookup
  // has to succeed here, or its failure after the reset would prove nothing.
  ASSERT_TRUE(entities->GetCachedData(kNodes, key));
  ASSERT_TRUE(entities->FindCachedData(kNodes, key));
  // A document of nothing: without the reset the entity manager keeps
  // what it holds; with it, it is refreshed (and the layer cache emptied).
  Read(Doc("", "ВерсияСинхронизатора=\"100\""));
  EXPECT_TRUE(entities->FindCachedData(kNodes, key));
  EXPECT_GT(sync_->CachedCount(), 0);
  // The root names no class. That is accepted because the document is empty; an object under such
  // a root is refused, as the test of hostile documents shows.
  Read(Doc("", "ВерсияСинхронизатора=\"100\""), {{"СброситьКэшДанных", Variant("1")}});
  EXPECT_FALSE(entities->FindCachedData(kNodes, key));
  EXPECT_EQ(sync_->CachedCount(), 0);
  // The entity manager was emptied but not replaced, so a pointer taken before the reset is still
  // the current one.
  EXPECT_EQ(sync_->EntityManager().get(), entities.get());
}

// ---------------------------------------------------------------------------
// References.

TEST_F(SynchronizationImportDbTest, AMissingReferenceNamesKeyContextAndLayer) {
  // "Нет" is neither in the document nor in the database. The stack names X, the object that holds
  // the reference, while the first line names the key that was looked for.
  const TFailure f = FailureOf([&] { Read(Doc("<Объект Код=\"X\" Родитель=\"Нет\"/>")); });
  EXPECT_EQ(f.message,
            "\r\nНе найден объект с натуральным ключем [Нет], контекст [] в слое {Тест.Обмен.Узлы}\r\n\r\n"
            "Стек импорта: \r\nПроставление ссылок в документе [Тест.Обмен.Узлы]: X\r\n\r\n");
}

TEST_F(SynchronizationImportDbTest, AReferenceLoadedThroughTheLoaderJoinsTheCommitListAndKeepsTheOuterSettings) {
  // Counts the calls of the loader. W is unknown and has to be loaded; N1 is stored already, so
  // its reference must not ask the loader, and the count stays at one.
  int loads = 0;
  // Called for a key that was not found. It gets the class and the key in the bag and answers by
  // putting a document into that same bag, which the manager then imports before it sets the
  // reference.
  manager_itf_->ConnectController("ЗагрузкаОписаний", Fn([&](IParamValues* p) {
                                    ++loads;
                                    EXPECT_EQ(p->AsString("Класс"), kNodes);
                                    // The inner document names no version and no matching switches.
                                    Ptr<IXmlDocument> inner =
                                        Doc("<Объект Код=\"" + p->AsString("НатуральныйКлюч") + "\" Имя=\"loaded\"/>",
                                            "Класс=\"Тест.Обмен.Узлы\"");
                                    p->Set_Value("ХМЛДокумент", Variant(static_cast<IInterface*>(inner.get())));
                                  }));
  Ptr<ILayer> layer = Read(Doc("<Объект Код=\"X\" Родитель=\"W\"/><Объект Код=\"Y\" Родитель=\"N1\"/>"));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Text(*layer, "W", "Имя"), "loaded");
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("W")));
  EXPECT_EQ(Text(*layer, "X", "Родитель"), d.FieldByName("ID")->AsString());
  // The object after the loaded document is read with the outer document's
  // numbering: its reference is set.
  EXPECT_EQ(Text(*layer, "Y", "Родитель"), "8718600");
  // The loaded document is of the same class, so its record W lands in the layer of the outer
  // document, and the list keeps a single entry.
  ASSERT_EQ(sync_->CommitList().size(), 1u);

  // A loader that always answers a document with a missing reference of
  // its own: the chain is cut, not followed until the stack runs out.
  manager_itf_->ClearConnectionPoints();
  // The clearing before removed the standard handlers along with the first loader, so they are
  // connected again before the second loader is added.
  InitSynchronizationManagerForImport(manager_itf_.get());
  int chain = 0;
  manager_itf_->ConnectController(
      "ЗагрузкаОписаний", Fn([&](IParamValues* p) {
        // The first answer is L1 with the parent L2, which is missing too; the second is L2 with
        // the parent L3, and so on. Each answer thus causes the next call, and only the limit on
        // nesting ends the chain.
        ++chain;
        Ptr<IXmlDocument> inner =
            Doc("<Объект Код=\"L" + std::to_string(chain) + "\" Родитель=\"L" + std::to_string(chain + 1) + "\"/>");
        p->Set_Value("ХМЛДокумент", Variant(static_cast<IInterface*>(inner.get())));
      }));
  sync_->ClearCache();
  const TFailure f = FailureOf([&] { Read(Doc("<Объект Код=\"X\" Родитель=\"L0\"/>")); });
  EXPECT_NE(f.message.find("вложены глубже 16 уровней"), std::string::npos) << f.message;
  // The limit is 16 levels; one more call is allowed for the step at which it is noticed.
  EXPECT_LE(chain, 17);
}

TEST_F(SynchronizationImportDbTest, ReferenceDataForExport) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, kNodes, {}, {});
  TStaticSet& d = *layer->GetData();
  // The bag names only the layer and the field, so the controller works on the layer's current
  // record. The cursor decides whose reference is followed, here N2's to N1.
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("N2")));
  Ptr<IParamValues> bag =
      NewParams({{"Слой", Variant(static_cast<IInterface*>(layer.get()))}, {"Поле", Variant("Родитель")}});
  CreateController(kLinkDataControllerName)->Perform(bag.get());
  Ptr<ILayer> referenced = bag->AsItf<ILayer>("Ссылка");
  ASSERT_TRUE(referenced);
  // The answer is a layer that already stands on the referenced record, so its key can be read
  // without a search.
  EXPECT_EQ(referenced->GetData()->FieldByName("NaturalKey")->AsString(), "N1");
  // The detail field of aggregation 2 is written nested.
  Ptr<IParamValues> detail =
      NewParams({{"Слой", Variant(static_cast<IInterface*>(layer.get()))}, {"Поле", Variant("Строки")}});
  CreateController(kLinkDataControllerName)->Perform(detail.get());
  // For a nested detail the answer comes under "Свойства", not under "Ссылка" as for a plain
  // reference.
  EXPECT_TRUE(detail->CheckValue("Свойства"));
  // N1 has no parent: no answer.
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("N1")));
  Ptr<IParamValues> none =
      NewParams({{"Слой", Variant(static_cast<IInterface*>(layer.get()))}, {"Поле", Variant("Родитель")}});
  CreateController(kLinkDataControllerName)->Perform(none.get());
  EXPECT_FALSE(none->CheckValue("Ссылка"));
  // A field without a handbook; a reference whose record is missing.
  EXPECT_EQ(FailureOf([&] { TGetLayerLinkData::LocateReferenced(*layer, "Имя"); }).message,
            "Не удалось получить справочник \"Имя\" для слоя \"Тест.Обмен.Узлы\"");
  ASSERT_TRUE(d.Locate("NaturalKey", Variant("N3")));
  // The first bag is used again: it still names the layer and the field "Родитель", while the
  // cursor now stands on N3, whose parent 99999999 has no record. Unlike the empty reference of
  // N1, this one is an error.
  const TFailure f = FailureOf([&] { CreateController(kLinkDataControllerName)->Perform(bag.get()); });
  // rfind with position 0 tests only the start of the text. The end varies, so the missing ID is
  // looked for separately.
  EXPECT_EQ(f.message.rfind("Нарушение ссылочной целостности: не найдена запись в слое [Тест.Обмен.Узлы]:", 0), 0u)
      << f.message;
  EXPECT_NE(f.message.find("99999999"), std::string::npos) << f.message;
}

// ---------------------------------------------------------------------------
// The cache.

TEST_F(SynchronizationImportDbTest, TheCacheGivesOneLayerPerKeyButCalculatedLayersAnew) {
  Ptr<ILayer> one = manager_itf_->GetCachedData(kNodes, nullptr);
  Ptr<ILayer> two = manager_itf_->GetCachedData(kNodes, nullptr);
  EXPECT_EQ(one.get(), two.get());
  // Layers from the cache carry these two additional fields, which are not among the layer's
  // fields in the tables above.
  ASSERT_TRUE(one->GetData()->FindField("$FieldProcessedNum"));
  ASSERT_TRUE(one->GetData()->FindField("$FieldProcessed"));
  Ptr<IVariables> other = CoVariables::Create();
  // The budget is part of the key: with a $BudgetRef in the context the cache gives another layer
  // than without one.
  other->SetValue("$BudgetRef", Variant(5));
  EXPECT_NE(manager_itf_->GetCachedData(kNodes, other.get()).get(), one.get());
  // Keys that never tell layers apart are dropped.
  Ptr<IVariables> shown = CoVariables::Create();
  shown->SetValue("ПоказыватьНеутвержденныеДокументыВСправочнике", Variant(1));
  EXPECT_EQ(manager_itf_->GetCachedData(kNodes, shown.get()).get(), one.get());
  // An assembly names the data version of a versioned layer in it; a
  // layer without versions drops it.
  Ptr<IVariables> assembly = CoVariables::Create();
  assembly->SetValue("$Version.Сборка", Variant("1001"));
  Ptr<IVariables> version = CoVariables::Create();
  version->SetValue("$Version.ВерсияДанных", Variant("1"));
  Ptr<ILayer> byAssembly = manager_itf_->GetCachedData("Демо.ПланРасходов", assembly.get());
  // In the demo data the assembly 1001 stands for data version 1 of this layer, so both contexts
  // lead to one key and one layer.
  EXPECT_EQ(byAssembly.get(), manager_itf_->GetCachedData("Демо.ПланРасходов", version.get()).get());
  EXPECT_EQ(manager_itf_->GetCachedData(kNodes, assembly.get()).get(), one.get());
  // A calculated layer is made anew each time; its sources come from the
  // cache (filed once).
  Ptr<ILayer> c1 = manager_itf_->GetCachedData("Демо.Контроль.РасходыПоВидам", nullptr);
  // Counted after the first calculated layer, when its sources are in the cache already. Making
  // the second must add nothing: neither the sources again nor the calculated layer itself.
  const int cached = sync_->CachedCount();
  Ptr<ILayer> c2 = manager_itf_->GetCachedData("Демо.Контроль.РасходыПоВидам", nullptr);
  ASSERT_TRUE(c1 && c2);
  EXPECT_NE(c1.get(), c2.get());
  EXPECT_EQ(sync_->CachedCount(), cached);
  // The calculated layers are not kept in the cache, so emptying it in TearDown doesn't reach them
  // and the test disconnects them itself.
  c1->ClearConnectionPoints();
  c2->ClearConnectionPoints();
  // A caption the caller holds: the root names its version afterwards.
  Ptr<ILayer> caption = OpenLayerWhere(*manager_, kNodes, {}, {});
  caption->GetContextParams()->SetValue("$Version.ВерсияДанных", Variant("7"));
  Ptr<IXmlDocument> doc = Doc("<Объект Код=\"N1\" Имя=\"в заголовке\"/>");
  Read(doc, {{"СлойЗаголовков", Variant(static_cast<IInterface*>(caption.get()))}});
  // The import writes into the caller's document: the version 7 from the caption's context turns
  // up as an attribute of the root.
  EXPECT_EQ(doc->DocumentElement()->GetAttribute("LayerVersion"), "7");
  // The record was read into the caller's own layer, so the new name is visible there without
  // asking the cache.
  EXPECT_EQ(Text(*caption, "N1", "Имя"), "в заголовке");
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(SynchronizationImportDbTest, SavingIsAllOrNothing) {
  // Joins the number of nodes and the name of N1 into one text, "4:n1" with the rows inserted
  // above. One comparison thus notices both an added record and a changed one.
  const auto names = [&] {
    return Scalar("select count(*) from LayerData where LayerRef = 8718500").AsString() + ":" +
           Scalar("select StrField01 from LayerData where ID = 8718600").AsString();
  };
  const std::string before = names();
  // Not saving writes nothing.
  Read(Doc("<Объект Код=\"S1\" Имя=\"s\"/><Объект Код=\"N1\" Имя=\"не сохранено\"/>"));
  EXPECT_EQ(names(), before);

  // A failure while saving the second layer: nothing stored, the property
  // restored, the cache empty.
  SystemProperties::Set(kDisableRefIntegrityProperty, "");
  std::string seen;
  manager_itf_->ConnectController("ПередКомитом", Fn([&](IParamValues* p) {
                                    // The property is "1" only while the import saves, so the
                                    // handler is the place to observe it.
                                    seen = SystemProperties::Get(kDisableRefIntegrityProperty);
                                    // Fails for the nodes only. The collection's layer is saved
                                    // before the root's, so its record has already had its turn
                                    // when the error comes.
                                    if (p->AsItf<ILayer>("Слой")->GetAlias() == kNodes)
                                      throw Exception("сбой при сохранении");
                                  }));
  sync_->ClearCache();
  const TFailure f = FailureOf([&] {
    Save(
        Doc("<Коллекция Класс=\"Тест.Обмен.БезКлюча\"><Объект Текст=\"сохранить\"/></Коллекция>"
            "<Объект Код=\"S1\" Имя=\"s\"/>"));
  });
  EXPECT_EQ(f.message, "сбой при сохранении");
  EXPECT_EQ(seen, "1");
  EXPECT_EQ(SystemProperties::Get(kDisableRefIntegrityProperty), "");
  EXPECT_EQ(sync_->CachedCount(), 0);
  EXPECT_EQ(names(), before);
  // The proof of all or nothing: the layer that was saved without an error before the failing one
  // has no record left either.
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 8718520").AsInt(), 0);

  // Saved: the collection's layer first, then the root's.
  manager_itf_->ClearConnectionPoints();
  InitSynchronizationManagerForImport(manager_itf_.get());
  Save(
      Doc("<Коллекция Класс=\"Тест.Обмен.БезКлюча\"><Объект Текст=\"сохранить\"/></Коллекция>"
          "<Объект Код=\"S1\" Имя=\"s\" Родитель=\"N1\"/>"));
  ASSERT_EQ(sync_->CommitList().size(), 2u);
  EXPECT_EQ(sync_->CommitList()[0]->GetAlias(), "Тест.Обмен.БезКлюча");
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 8718520").AsInt(), 1);
  // S1 is stored with the ID of N1 in its reference column, so the link set in memory reached the
  // database.
  EXPECT_EQ(Scalar("select IntField00 from LayerData where LayerRef = 8718500 and NaturalKey = 'S1'").AsInt(), 8718600);
  // The database is shared by the whole suite. Left in place, these rows would change the number
  // of nodes and the count of the layer without key that this test starts from.
  Exec("delete from LayerData where LayerRef = 8718520 or (LayerRef = 8718500 and NaturalKey = 'S1')");
}

// ---------------------------------------------------------------------------
// Hostile documents.

TEST_F(SynchronizationImportDbTest, HostileDocumentsStopWithAClearError) {
  // 100 levels lie well above the limit of 64. The collections hold no objects, so the nesting
  // alone must stop the import.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "<Коллекция Класс=\"Тест.Обмен.Узлы\">";
  for (int i = 0; i < 100; ++i) deep += "</Коллекция>";
  struct Case {
    const char* name;
    std::string body, root;
    // A part of the expected message. Empty means that either outcome will do, as for the 100000
    // characters given to a field of size 40.
    const char* contains;
  } cases[] = {
      {"collections nested 100 deep", deep, "Класс=\"Тест.Обмен.Узлы\"", "вложены глубже 64 уровней"},
      {"an object under a root without class", "<Объект Код=\"X\"/>", "ВерсияСинхронизатора=\"100\"",
       "под корнем \"Компонент\" без атрибута \"Класс\""},
      {"FUID not a number", "<Объект Код=\"X\" FUID=\"12abc\"/>", "Класс=\"Тест.Обмен.Узлы\" MatchByFUID=\"1\"",
       "не является целым числом"},
      {"version not a number", "<Объект Код=\"X\"/>", "Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"1e9\"",
       "не является целым числом"},
      {"a class that is no layer", "<Объект Код=\"X\"/>", "Класс=\"Нет.ТакогоСлоя\"", "Нет.ТакогоСлоя"},
      {"a value longer than its field", "<Объект Код=\"X\" Имя=\"" + std::string(100000, 'z') + "\"/>",
       "Класс=\"Тест.Обмен.Узлы\" ВерсияСинхронизатора=\"100\"", ""},
  };
  for (const Case& c : cases) {
    // Needed for the check of the count below: an empty cache after a failure should be the work
    // of this case, not a leftover of the one before.
    sync_->ClearCache();
    const TFailure f = FailureOf([&] { Read(Doc(c.body, c.root)); });
    if (*c.contains) {
      EXPECT_NE(f.message.find(c.contains), std::string::npos) << c.name << ": " << f.message;
      EXPECT_EQ(sync_->CachedCount(), 0) << c.name;
    } else {
      // Read or refused, never a crash.
      SUCCEED() << c.name << ": " << f.message;
    }
  }
  // Odd characters and Cyrillic come through as text; an empty blob
  // element empties the blob, a blob element decodes.
  sync_->ClearCache();
  std::string ab;
  // The text of the blob is made by the platform's own encoder, so the test checks the way there
  // and back without fixing the encoding. N1 is stored without a blob, so "AB" can only come from
  // the document.
  StreamToText(NewDataStream("AB").get(), ab);
  Ptr<ILayer> layer = Read(Doc("<Объект Код=\"N1\" Имя=\"&lt;a&gt; &amp; 中 €\"><Файл>" + ab + "</Файл></Объект>"));
  EXPECT_EQ(Text(*layer, "N1", "Имя"), "<a> & 中 €");
  EXPECT_EQ(Text(*layer, "N1", "Файл"), "AB");
  sync_->ClearCache();
  layer = Read(Doc("<Объект Код=\"N1\"><Файл></Файл></Объект>"));
  EXPECT_EQ(Text(*layer, "N1", "Файл"), "<null>");
}

}  // namespace
}  // namespace importtest
}  // namespace vt
