// Enumeration names in a layer's data: the dereference objects over the
// manager's enum store and the registered controller that hands the host a
// copy of a layer's rows with names in place of codes, on a real embedded
// database.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/EnumDereference.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/DataSetAdapter.h"

namespace vt {
namespace {

// Enumeration 8210000 "Тест.Цвета": 10 Красный, 20 Зелёный, 30 Синий.
// Layer 8210001 "Тест.Перечисления": Код, Цвет (type 8), Цвета (type 18),
// Примечание; its rows: (1, 20, 5), (2, 99, 0), (3, NULL, 7).
// Layer 8210002 "Тест.БезПеречислений": Код, Название; one row.
class EnumDereferenceTest : public ManagerDbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    auto run = [&](const std::string& sql) { qm->ProcessQuery(false, sql); };
    run("insert into Enums (ID, Name) values (8210000, 'Тест.Цвета')");
    run("insert into EnumValues (ID, EnumRef, Val, Name) values (8210010, 8210000, 30, 'Синий')");
    run("insert into EnumValues (ID, EnumRef, Val, Name) values (8210011, 8210000, 10, 'Красный')");
    run("insert into EnumValues (ID, EnumRef, Val, Name) values (8210012, 8210000, 20, 'Зелёный')");
    run("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8210001, 'Перечисления', 1, "
        "'LayerData', 'Тест.Перечисления')");
    run("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8210002, 'БезПеречислений', 1, "
        "'LayerData', 'Тест.БезПеречислений')");
    const char* fields[] = {
        "(8210101, 8210001, 'Код', 'IntField00', 1, 1, NULL)",
        "(8210102, 8210001, 'Цвет', 'IntField01', 8, 2, 8210000)",
        "(8210103, 8210001, 'Цвета', 'IntField02', 18, 2, 8210000)",
        "(8210104, 8210001, 'Примечание', 'StrField00', 3, 2, NULL)",
        "(8210105, 8210002, 'Код', 'IntField00', 1, 1, NULL)",
        "(8210106, 8210002, 'Название', 'StrField00', 3, 2, NULL)",
    };
    for (const char* f : fields)
      run(std::string("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, EnumRef) "
                      "values ") +
          f);
    run("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00) values "
        "(8210201, 8210001, 1, 20, 5, 'первая')");
    run("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00) values "
        "(8210202, 8210001, 2, 99, 0, 'вторая')");
    run("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00) values "
        "(8210203, 8210001, 3, NULL, 7, 'третья')");
    run("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8210204, 8210002, 1, 'Одна')");
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    manager_ = GetLayersManager(project_);
  }
  void TearDown() override {
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }
  Ptr<ILayer> OpenLayer(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(nullptr, false);
    layer->GetData()->SetIndexFieldNames("Код");
    return layer;
  }
  // The registered controller run on the layer: its "Результат".
  static Ptr<TDataSetAdapter> Dereference(const Ptr<ILayer>& layer) {
    Ptr<IController> c = CreateController(kEnumDereferenceControllerName);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
    c->Perform(bag.get());
    return bag->Get_Value("Результат").AsItf<TDataSetAdapter>();
  }
  // Rows of a dataset's view: fields joined by "|", rows by ";", null "~".
  static std::string Dump(const TStaticSet& ds, const std::vector<std::string>& names) {
    std::string out;
    for (int i = 0; i < ds.VisibleCount(); ++i) {
      if (i) out += ";";
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (k) out += "|";
        const Variant v = ds.Value(i, names[k]);
        out += v.IsClear() ? std::string("~") : v.AsString();
      }
    }
    return out;
  }

  Ptr<TLayersManager> manager_;
};

TEST_F(EnumDereferenceTest, TheControllerIsTheFirstOfItsUnit) {
  Ptr<TDataSetAdapter> probe = Dereference(OpenLayer("Тест.БезПеречислений"));
  ASSERT_TRUE(probe);
  std::vector<std::string> names = ControllerFactory()->GetSupportedClassNames();
  auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_LT(at(kEnumDereferenceControllerName), static_cast<long>(names.size()));
  EXPECT_LT(at(kEnumDereferenceControllerName),
            at("Платформа.Слои.РазрешитьВыборНепринятыхДокументовИзСправочника"));
}

TEST_F(EnumDereferenceTest, CopyWithNamesInPlaceOfCodes) {
  Ptr<ILayer> layer = OpenLayer("Тест.Перечисления");
  TStaticSet& data = *layer->GetData();
  Ptr<TDataSetAdapter> adapter = Dereference(layer);
  ASSERT_TRUE(adapter);
  EXPECT_TRUE(adapter->OwnsDataSet());
  TStaticSet* copy = adapter->DataSet();
  ASSERT_NE(copy, &data);
  // 20 is named; 99 names no item and keeps the pumped code; a null stays
  // null. 5 = bits 0 and 2: the first and third items in value order; 0:
  // empty; 7: all three.
  EXPECT_EQ(Dump(*copy, {"Код", "Цвет", "Цвета", "Примечание"}),
            "1|Зелёный|Красный; Синий|первая;2|99|~|вторая;3|~|Красный; Зелёный; Синий|третья");
  // The names are text fields of 8192 in the layer's field order; the copy
  // holds no pending changes; the layer keeps its codes.
  std::vector<std::string> layerNames = data.FieldNames();
  EXPECT_EQ(copy->FieldNames(), layerNames);
  EXPECT_EQ(copy->FieldByName("Цвет")->DataType(), TFieldType::ftString);
  EXPECT_EQ(copy->FieldByName("Цвета")->Size(), kEnumNamesFieldSize);
  EXPECT_FALSE(copy->UpdatesPending());
  EXPECT_EQ(data.Value(0, "Цвет").AsInt(), 20);
  // The host's scripts reach the copy through the dataset face.
  Ptr<IStaticSet> face = Query<IStaticSet>(Ptr<IInterface>(adapter));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->Get_RecordCount(), 3);
  face->First();
  EXPECT_EQ(face->Get_FieldValue("Цвета").AsString(), "Красный; Синий");
  // The copy goes with the adapter; the layer stays.
  Ptr<TStaticSet> held(copy);
  face = nullptr;
  adapter = nullptr;
  EXPECT_FALSE(held->Active());
  EXPECT_TRUE(data.Active());
}

TEST_F(EnumDereferenceTest, LayerWithoutEnumerationsGivesItsOwnDataset) {
  Ptr<ILayer> layer = OpenLayer("Тест.БезПеречислений");
  Ptr<TDataSetAdapter> adapter = Dereference(layer);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->DataSet(), layer->GetData());
  EXPECT_FALSE(adapter->OwnsDataSet());
  // A change through the adapter reaches the layer.
  Ptr<IStaticSet> face = Query<IStaticSet>(Ptr<IInterface>(adapter));
  ASSERT_TRUE(face);
  face->First();
  face->Set_FieldValue("Название", AutoVariant(std::string("Другая")));
  face->Post();
  EXPECT_EQ(layer->GetData()->FieldByName("Название")->AsString(), "Другая");
  face = nullptr;
  adapter = nullptr;
  EXPECT_TRUE(layer->GetData()->Active());
}

TEST_F(EnumDereferenceTest, LayerIsRequired) {
  Ptr<IController> c = CreateController(kEnumDereferenceControllerName);
  Ptr<IParamValues> bag = NewParams({});
  try {
    c->Perform(bag.get());
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("TLayerEnumDereferenceController"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Слой"), std::string::npos) << e.what();
  }
}

// The dereference objects on their own, over the store's items.
TEST_F(EnumDereferenceTest, DereferenceObjects) {
  TEnumStore& store = manager_->GetEnumStore();
  const int id = store.GetEnumIDByName("Тест.Цвета");
  ASSERT_EQ(id, 8210000);
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("Код", TFieldType::ftInteger);
  ds->AddFieldDef("Имя", TFieldType::ftString, 100);
  ds->Open();
  TEnumList list;
  list.Add(std::make_unique<TEnumDereference>(8, ds->FieldByName("Код"), ds->FieldByName("Имя"), store.GetEnum(id)));
  struct Case {
    int code;
    const char* before;
    const char* single;  // after TEnumDereference
    const char* multi;   // after TMultiEnumDereference
  };
  const std::vector<Case> cases = {
      {10, "x", "Красный", "Зелёный"},  // 10 = bits 1 and 3: only the second item exists at a set bit
      {5, "x", "x", "Красный; Синий"},  // no item 5: unchanged
      {0, "x", "x", ""},
      {7, "x", "x", "Красный; Зелёный; Синий"},
      {8, "x", "x", ""},                // bit 3: no fourth item
  };
  for (const Case& c : cases) {
    ds->AppendRecord({c.code, c.before});
    ds->Edit();
    list.CalcValues(*ds);
    EXPECT_EQ(ds->FieldByName("Имя")->AsString(), c.single) << c.code;
    ds->Post();
    TMultiEnumDereference multi(18, ds->FieldByName("Код"), ds->FieldByName("Имя"), store.GetEnum(id));
    ds->Edit();
    multi.CalcValue();
    EXPECT_EQ(ds->FieldByName("Имя")->AsString(), c.multi) << c.code;
    ds->Post();
  }
  // An empty enumeration (unknown identifier) finds nothing.
  ds->Edit();
  ds->FieldByName("Имя")->SetValue(Variant("keep"));
  TEnumDereference none(8, ds->FieldByName("Код"), ds->FieldByName("Имя"), store.GetEnum(-77));
  none.CalcValue();
  EXPECT_EQ(ds->FieldByName("Имя")->AsString(), "keep");
  ds->Cancel();
}

}  // namespace
}  // namespace vt
