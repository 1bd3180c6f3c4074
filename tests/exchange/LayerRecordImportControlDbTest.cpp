// Natural keys counted during an import, over layers of the demo database:
// the four controllers the record-import unit registers, called by their
// registered names with a variables object as the caller's cache.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/exchange/LayerRecordImportControl.h"
#include "lib/foundation/LayerItf.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// The first part of two records' keys. kLongB1 and kLongB2 agree in their first 149 characters and
// differ in the 150th, so two composed keys part only after 150 + 9 ("(Часть1),") + 149 = 308
// characters. A key cut shorter would merge the two records into one count.
const std::string kLongA(150, 'x');
const std::string kLongB1 = std::string(149, 'y') + "1";
const std::string kLongB2 = std::string(149, 'y') + "2";

// Drives the four controllers through one shared cache_: Call packs the cache and an optional
// layer into a parameter bag, CountAt puts a layer on a record and counts it, Counts reads the
// totals back. The data of the keys must be created in the cache before a record is counted.
class LayerRecordImportControlDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // A document with the natural key Код, Год and its lines (natural key
    // Строка) as a detail; a handbook whose key is two long texts.
    const char* layers[] = {
        "(8839100, 'Тест натуральных ключей', 2, 'LayerData', 0, 0, 'Тест.НК', 0)",
        "(8839110, 'Строки теста натуральных ключей', 3, 'LayerData', 0, 0, 'Тест.НК.Строки', 0)",
        "(8839120, 'Длинные натуральные ключи', 1, 'LayerData', 0, 0, 'Тест.НКДлинный', 0)",
    };
    for (const char* l : layers)
      Exec(std::string("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
                       "VALUES ") + l);
    // The last value of a row is NaturalKey, the place of the field in the key: Код is 1 and Год
    // is 2, which gives "15(Код),2021(Год);". The detail and reference fields hold NULL there and
    // stay out of the key.
    const char* fields[] = {
        "(8839101, 8839100, 'Код', 'Код', 'IntField00', 1, 1, NULL, NULL, NULL, NULL, 10, 1)",
        "(8839102, 8839100, 'Год', 'Год', 'IntField01', 1, 0, NULL, NULL, NULL, NULL, 20, 2)",
        "(8839103, 8839100, 'Строки', 'Строки', NULL, 14, 3, NULL, 'Тест.НК.Строки', 'Заголовок', 2, 30, NULL)",
        "(8839111, 8839110, 'Заголовок', 'Заголовок', 'IntField00', 13, 1, NULL, 'Тест.НК', NULL, NULL, 10, NULL)",
        "(8839112, 8839110, 'Строка', 'Строка', 'IntField01', 1, 1, NULL, NULL, NULL, NULL, 20, 1)",
        "(8839121, 8839120, 'Часть1', 'Часть1', 'StrField00', 3, 1, 255, NULL, NULL, NULL, 10, 1)",
        "(8839122, 8839120, 'Часть2', 'Часть2', 'StrField01', 3, 1, 255, NULL, NULL, NULL, 20, 2)",
    };
    for (const char* f : fields)
      Exec(std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                       "FieldRole, FieldSize, ClsName, LinkedName, AggregationType, FieldPosition, NaturalKey) VALUES ") +
           f);
    // Records 8839150 and 8839151 share the key 15, 2021; 8839153 has no Код. The two lines point
    // to their owner 8839150 through IntField00. The handbook rows differ by letter case alone, or
    // by the last character of a long text.
    const std::vector<std::string> rows = {
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839150, 8839100, 15, 2021)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839151, 8839100, 15, 2021)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839152, 8839100, 16, 2021)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839153, 8839100, NULL, 2021)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839160, 8839110, 8839150, 7)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8839161, 8839110, 8839150, 8)",
        "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8839170, 8839120, 'abc', 'x')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8839171, 8839120, 'ABC', 'x')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8839172, 8839120, '" + kLongA + "', '" +
            kLongB1 + "')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01) VALUES (8839173, 8839120, '" + kLongA + "', '" +
            kLongB2 + "')",
    };
    for (const std::string& r : rows) Exec(r);
  }

  void SetUp() override {
    // Set before the base SetUp because the registered controllers come from this routine at
    // start-up; later, CreateController would not find their names.
    SetModuleInitRoutine("uLayerRecordImportControl", &InitModule_uLayerRecordImportControl);
    DemoDbSuite::SetUp();
    // A new cache for each test keeps the counts of one test out of the next.
    cache_ = CoVariables::Create();
  }
  void TearDown() override {
    cache_ = nullptr;
    DemoDbSuite::TearDown();
  }

  Ptr<ILayer> Opened(const std::string& alias) {
    Ptr<ILayer> layer = manager_->CreateLayer(alias, 0);
    layer->Open(CoVariables::Create(), false);
    return layer;
  }

  // Runs a registered controller with the cache (and the layer).
  Ptr<IParamValues> Call(const char* name, const Ptr<ILayer>& layer = nullptr) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Кэш", Variant(Ptr<IInterface>(cache_)));
    // The controllers that create, hand out and delete the data are called without a layer, so the
    // entry is left out of the bag and not set to a null interface.
    if (layer) bag->Set_Value("Слой", Variant(Ptr<IInterface>(layer)));
    CreateController(name)->Perform(bag.get());
    return bag;
  }

  void CountAt(const Ptr<ILayer>& layer, int id) {
    // The controller counts the record under the cursor, so the layer has to be placed first. A
    // failed ASSERT leaves this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    Call(kLayerRecordImportControlName, layer);
  }

  // The counted keys (key -> count) of the data the getter hands out.
  std::map<std::string, int> Counts() {
    Ptr<IParamValues> bag = Call(kGetNatKeysControllerName);
    TStaticSet* data = DataSetOfAdapter(bag->Get_Value("ДанныеНатКлючей").InterfaceRaw());
    std::map<std::string, int> out;
    // Without a data set the answer is an empty map, the same as for a data set without rows.
    // Tests that must tell the two apart look at the variant itself.
    if (!data) return out;
    // The walk leaves the cursor of the handed-out data set past its last row. Should a key stand
    // in two rows, the later count would replace the earlier one in the map, and the comparison of
    // counts would show it.
    for (data->First(); !data->Eof(); data->Next())
      out[data->FieldByName("NAT_KEY")->AsString()] = data->FieldByName("COUNT")->AsInteger();
    return out;
  }

  // Returns a fixed text when nothing is thrown, so a test can require some failure by comparing
  // with "no error" without fixing the message.
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  Ptr<IVariables> cache_;
};

TEST_F(LayerRecordImportControlDbTest, KeysOfRecordsAreCounted) {
  Call(kCreateNatKeysControllerName);
  EXPECT_TRUE(Counts().empty());
  Ptr<ILayer> doc = Opened("Тест.НК");
  CountAt(doc, 8839150);
  CountAt(doc, 8839151);
  // The same record is counted a second time: visits are counted, not distinct records. Two visits
  // of 8839150 and one of 8839151 make the 3 expected for 15, 2021.
  CountAt(doc, 8839150);
  CountAt(doc, 8839152);
  CountAt(doc, 8839153);
  Ptr<ILayer> longKeys = Opened("Тест.НКДлинный");
  for (int id : {8839170, 8839171, 8839172, 8839173}) CountAt(longKeys, id);
  const std::string longKey1 = kLongA + "(Часть1)," + kLongB1 + "(Часть2);";
  const std::string longKey2 = kLongA + "(Часть1)," + kLongB2 + "(Часть2);";
  // Guards the test data: the two texts alone make 300, and the field names in brackets carry the
  // key past it.
  EXPECT_GT(longKey1.size(), 300u);
  EXPECT_EQ(Counts(), (std::map<std::string, int>{
                          {"15(Код),2021(Год);", 3},
                          {"16(Код),2021(Год);", 1},
                          // A null value is an empty text.
                          {"(Код),2021(Год);", 1},
                          // Letter case counts.
                          {"abc(Часть1),x(Часть2);", 1},
                          {"ABC(Часть1),x(Часть2);", 1},
                          // Long keys are kept whole: they differ past 250 characters.
                          {longKey1, 1},
                          {longKey2, 1},
                      }));
  // Creating again starts empty.
  Call(kCreateNatKeysControllerName);
  EXPECT_TRUE(Counts().empty());
}

TEST_F(LayerRecordImportControlDbTest, ADetailIsCountedWithItsCaptionsKey) {
  Call(kCreateNatKeysControllerName);
  Ptr<ILayer> doc = Opened("Тест.НК");
  ASSERT_TRUE(doc->GetData()->Locate("ID", Variant(8839150)));
  Ptr<ILayer> lines = doc->GetDetail("Строки");
  ASSERT_TRUE(lines);
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(8839160)));
  Call(kLayerRecordImportControlName, lines);
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(8839161)));
  // The caption's cursor moved elsewhere meanwhile: the line is counted
  // with the key of the record that owns it, and the caption is put back.
  ASSERT_TRUE(doc->GetData()->Locate("ID", Variant(8839152)));
  // Moving the document must not have moved the lines. Otherwise the next call would count another
  // line and the test would not show how the owner's key is found.
  ASSERT_EQ(lines->GetData()->FieldByName("ID")->AsInteger(), 8839161);
  Call(kLayerRecordImportControlName, lines);
  EXPECT_EQ(Counts(), (std::map<std::string, int>{{"15(Код),2021(Год);7(Строка);", 1},
                                                   {"15(Код),2021(Год);8(Строка);", 1}}));
  // The caption stands where it stood.
  EXPECT_EQ(doc->GetData()->FieldByName("ID")->AsInteger(), 8839152);
  EXPECT_EQ(lines->GetData()->FieldByName("ID")->AsInteger(), 8839161);
}

TEST_F(LayerRecordImportControlDbTest, LifecycleAndRefusals) {
  Ptr<ILayer> doc = Opened("Тест.НК");
  ASSERT_TRUE(doc->GetData()->Locate("ID", Variant(8839150)));
  // Nothing made yet: getting answers an empty dispatch value, destroying
  // does nothing, counting is refused.
  Variant none = Call(kGetNatKeysControllerName)->Get_Value("ДанныеНатКлючей");
  // The value is of the interface kind although its pointer is null, which is not the same as an
  // empty variant; callers can read InterfaceRaw without checking the kind first.
  EXPECT_TRUE(none.IsInterface());
  EXPECT_EQ(none.InterfaceRaw(), nullptr);
  EXPECT_NO_THROW(Call(kDeleteNatKeysControllerName));
  EXPECT_EQ(ErrorOf([&] { Call(kLayerRecordImportControlName, doc); }),
            "TLayerRecordImportControl.Perform: В кэше отсутвуют данные натуральных ключей!");

  Call(kCreateNatKeysControllerName);
  Variant made = Call(kGetNatKeysControllerName)->Get_Value("ДанныеНатКлючей");
  // data is a bare pointer, so made stays in scope to the end of the test, where the data set is
  // still asked whether it is active after it has left the cache.
  TStaticSet* data = DataSetOfAdapter(made.InterfaceRaw());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->FieldNames(), (std::vector<std::string>{"NAT_KEY", "COUNT"}));
  EXPECT_TRUE(data->Active());
  // A layer without a natural key.
  Ptr<ILayer> props = Opened("Платформа.Свойства");
  props->GetData()->First();
  EXPECT_EQ(ErrorOf([&] { Call(kLayerRecordImportControlName, props); }),
            "TLayerRecordImportControl.GetNatKey: в слое Платформа.Свойства не указан натуральный ключ!");
  // A refused record leaves no row behind, not even one with an empty key.
  EXPECT_TRUE(Counts().empty());
  // Missing entries.
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Кэш", Variant(Ptr<IInterface>(cache_)));
  // The bag has the cache but no "Слой". Only the failure is required here, not its wording.
  EXPECT_NE(ErrorOf([&] { CreateController(kLayerRecordImportControlName)->Perform(bag.get()); }), "no error");

  // Destroyed: closed and gone from the cache; getting answers an empty
  // dispatch value again.
  Call(kDeleteNatKeysControllerName);
  EXPECT_FALSE(data->Active());
  EXPECT_TRUE(cache_->Value("КонтрольИмпортаЗаписейСлоя_ДанныеНатКлючей").IsNull());
  Variant after = Call(kGetNatKeysControllerName)->Get_Value("ДанныеНатКлючей");
  EXPECT_TRUE(after.IsInterface());
  EXPECT_EQ(after.InterfaceRaw(), nullptr);
}

}  // namespace
}  // namespace vt
