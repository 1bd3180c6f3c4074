// Layer dependencies, calculation sources and the dependency sort over the
// demo database, through the names the layer controllers' unit registers:
// the order of referenced layers and captions, the options of the sort, a
// dataset of aliases numbered in place, aliases ending other aliases, a
// cycle of details, and the aliases a layer depends on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/controllers/LayerDependencyControllers.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

constexpr const char* kSort = "Платформа.Слои.СортировкаСлоевПоЗависимостям";

struct Options {
  bool addAll = false, recursive = false, reverse = false;
};

class LayerDependencyDbTest : public demotest::DemoDbSuite {
 protected:
  static void Layer(int id, const char* alias) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) +
         ", 'Т', 1, 'LayerData', '" + alias + "')");
  }
  // A field of the layer: type 3 text, 13 reference, 14 detail.
  static void Field(int id, int layer, const char* name, int type, const char* cls, const char* handler = "",
                    const char* formula = "") {
    static int column = 0;
    const std::string db = type == 14 ? "NULL" : "'StrField0" + std::to_string(column++ % 10) + "'";
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldSize, FieldPosition, ClsName, HandlerName, Formula1) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', " + db + ", " +
         std::to_string(type) + ", 1, 64, " + std::to_string(id % 100) + ", '" + cls + "', '" + handler + "', '" +
         formula + "')");
  }

  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Сорт.X refers to Сорт.Y; Сорт.H has the detail Сорт.D; Сорт.A and
    // Сорт.B stand alone; Сорт.W refers to Сорт.XY, an alias ending in Y.
    Layer(8670100, "Сорт.X");
    Field(8670101, 8670100, "Код", 3, "");
    Field(8670102, 8670100, "Ссылка", 13, "Сорт.Y");
    Layer(8670110, "Сорт.Y");
    Field(8670111, 8670110, "Код", 3, "");
    Layer(8670120, "Сорт.H");
    Field(8670121, 8670120, "Код", 3, "");
    Field(8670122, 8670120, "Строки", 14, "Сорт.D");
    Layer(8670130, "Сорт.D");
    Field(8670131, 8670130, "Код", 3, "");
    Layer(8670140, "Сорт.A");
    Field(8670141, 8670140, "Код", 3, "");
    Layer(8670150, "Сорт.B");
    Field(8670151, 8670150, "Код", 3, "");
    Layer(8670160, "Сорт.W");
    Field(8670161, 8670160, "Ссылка", 13, "Сорт.XY");
    Layer(8670170, "Сорт.XY");
    Field(8670171, 8670170, "Код", 3, "");
    // Сорт.Q has the detail Сорт.C1; Сорт.C1 and Сорт.C2 are details of
    // each other.
    Layer(8670180, "Сорт.Q");
    Field(8670181, 8670180, "Строки", 14, "Сорт.C1");
    Layer(8670190, "Сорт.C1");
    Field(8670191, 8670190, "Строки", 14, "Сорт.C2");
    Layer(8670200, "Сорт.C2");
    Field(8670201, 8670200, "Строки", 14, "Сорт.C1");
    // Зав.Л: a reference to Сорт.A, links to Сорт.B (with a filter) and
    // Сорт.C (without), a link of another handler, a repeated reference.
    Layer(8670300, "Зав.Л");
    Field(8670301, 8670300, "Ссылка", 13, "Сорт.A");
    Field(8670302, 8670300, "ИзБ", 3, "", "LayerData", "@Сорт.B:Код=1");
    Field(8670303, 8670300, "ИзС", 3, "", "layerdata", "@Сорт.C");
    Field(8670304, 8670300, "Чужое", 3, "", "Other", "@Сорт.Z");
    Field(8670305, 8670300, "Ещё", 13, "Сорт.A");
  }

  static std::string Sort(const std::string& layers, Options o = Options()) {
    auto bag = NewParams({{"Слои", Variant(layers)}});
    if (o.addAll) bag->SetAsBoolean("ДобавитьВсе", true);
    if (o.recursive) bag->SetAsBoolean("Рекурсивно", true);
    if (o.reverse) bag->SetAsBoolean("Обратить", true);
    CreateController(kSort)->Perform(bag.get());
    EXPECT_TRUE(Query<TDataSetAdapter>(bag->AsInterface("Список")));
    return bag->AsString("Слои");
  }
};

TEST_F(LayerDependencyDbTest, SortPutsReferencedLayersAndCaptionsFirst) {
  struct Case {
    const char* input;
    Options options;
    const char* expected;
  } cases[] = {
      {"Сорт.X,Сорт.Y", {}, "Сорт.Y,Сорт.X"},
      {"Сорт.X,Сорт.Y", {.reverse = true}, "Сорт.X,Сорт.Y"},
      {"Сорт.Y,Сорт.X", {}, "Сорт.Y,Сорт.X"},
      {"Сорт.H,Сорт.D", {}, "Сорт.H,Сорт.D"},
      {"Сорт.D,Сорт.H", {}, "Сорт.H,Сорт.D"},
      {"Сорт.A,Сорт.B", {}, "Сорт.A,Сорт.B"},
      {"Сорт.B Сорт.A", {}, "Сорт.B,Сорт.A"},
      {"Сорт.A,Сорт.A", {}, "Сорт.A"},
      {"Сорт.A,сорт.a", {}, "Сорт.A"},
      {"Сорт.X", {}, "Сорт.X"},
      {"Сорт.X", {.recursive = true}, "Сорт.X"},
      {"Сорт.X", {.addAll = true, .recursive = true}, "Сорт.Y,Сорт.X"},
      {"Сорт.H", {}, "Сорт.H"},
      {"Сорт.H", {.addAll = true}, "Сорт.H,Сорт.D"},
      // Сорт.W refers to Сорт.XY only: Сорт.Y does not move before it.
      {"Сорт.W,Сорт.Y", {}, "Сорт.W,Сорт.Y"},
      {"Сорт.W,Сорт.XY", {}, "Сорт.XY,Сорт.W"},
      // Details of each other reached only by following: the walk ends.
      {"Сорт.Q", {.recursive = true}, "Сорт.Q"},
      // Taken in, the pair has no order that holds: the later one moves
      // before the earlier.
      {"Сорт.Q", {.addAll = true}, "Сорт.Q,Сорт.C2,Сорт.C1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sort(c.input, c.options), c.expected) << c.input;
}

TEST_F(LayerDependencyDbTest, SortNumbersTheRecordsOfADataset) {
  auto set = Make<TStaticSet>();
  AddFieldToDataSet<TStringField>(*set, "Alias", 64);
  set->Open();
  for (const char* a : {"Сорт.B", "Сорт.A", "Сорт.B"}) set->AppendRecord({Variant(a)});
  auto bag = NewParams({{"Датасет", Variant(Ptr<IInterface>(set))}, {"ИмяПоля", Variant("Alias")}});
  CreateController(kSort)->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Слои"), "Сорт.B,Сорт.A");
  std::vector<int> orders;
  for (set->First(); !set->Eof(); set->Next()) orders.push_back(set->FieldByName("Layers_DependencyOrder")->AsInteger());
  EXPECT_EQ(orders, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(set->RecordCount(), 3);

  // Numbered again in place once the field is there.
  auto again = NewParams({{"Датасет", Variant(Ptr<IInterface>(set))}, {"ИмяПоля", Variant("Alias")},
                          {"Обратить", Variant(true)}});
  CreateController(kSort)->Perform(again.get());
  orders.clear();
  for (set->First(); !set->Eof(); set->Next()) orders.push_back(set->FieldByName("Layers_DependencyOrder")->AsInteger());
  EXPECT_EQ(orders, (std::vector<int>{1, 0, 1}));
}

TEST_F(LayerDependencyDbTest, SortErrors) {
  auto noLayers = NewParams();
  EXPECT_THROW(CreateController(kSort)->Perform(noLayers.get()), ERequiredParamMissing);
  auto set = Make<TStaticSet>();
  auto noField = NewParams({{"Датасет", Variant(Ptr<IInterface>(set))}});
  EXPECT_THROW(CreateController(kSort)->Perform(noField.get()), ERequiredParamMissing);
  auto unknown = NewParams({{"Слои", Variant("Сорт.НетТакого")}});
  EXPECT_THROW(CreateController(kSort)->Perform(unknown.get()), Exception);
  EXPECT_FALSE(unknown->CheckValue("Список"));
}

TEST_F(LayerDependencyDbTest, DependenciesOfALayer) {
  struct Case {
    const char* alias;
    const char* expected;
  } cases[] = {
      {"Зав.Л", "Сорт.A,Сорт.B,Сорт.C"},
      {"Сорт.X", "Сорт.Y"},
      {"Сорт.A", ""},
  };
  for (const Case& c : cases) {
    auto bag = NewParams({{"АлиасСлоя", Variant(c.alias)}});
    CreateController(kGetDependenciesControllerName)->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Результат"), c.expected) << c.alias;
  }
  EXPECT_EQ(TGetDependenciesForLayer::ExtractAliasFromFormula("@C"), "C");
  EXPECT_EQ(TGetDependenciesForLayer::ExtractAliasFromFormula("@B:x:y"), "B");
  auto none = NewParams();
  EXPECT_THROW(CreateController(kGetDependenciesControllerName)->Perform(none.get()), ERequiredParamMissing);
}

TEST_F(LayerDependencyDbTest, SourcesOutsideACalculationAreNone) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Сорт.A", {}, {});
  auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer.get()))}});
  CreateController(kGetCalcSourcesControllerName)->Perform(bag.get());
  EXPECT_TRUE(bag->CheckValue("Источники"));
  EXPECT_TRUE(bag->Get_Value("Источники").IsClear() || !bag->AsInterface("Источники"));
  auto info = NewParams({{"Слой", Variant(Ptr<IInterface>(layer.get()))}});
  CreateController(kGetCalcSolveInfoControllerName)->Perform(info.get());
  Ptr<TDataSetAdapter> adapter = Query<TDataSetAdapter>(info->AsInterface("Алгоритм"));
  ASSERT_TRUE(adapter);
  EXPECT_TRUE(adapter->DataSet()->FindField("OperationType"));
}

}  // namespace
}  // namespace vt
