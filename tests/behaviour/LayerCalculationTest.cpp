// The calculation of calculated layers through the layers manager on a real
// embedded database: the required-fields cut, where the sources come from
// (the caller, a handler, the entity manager, opened and calculated in
// turn), control sources, the contexts handed to sources, new identifiers,
// a failed calculation, recursion through a source, record links and the
// records sources of a consist analysis.
//
// A layer's calculation reaches the solver through the data-forming
// pipeline of the layer controllers; the stand-in below does what its
// formulas step does: a fresh solve context, then the solver's Calculate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

constexpr const char* kLines = "Тест.Расчёт.Строки";
constexpr const char* kTotals = "Тест.Расчёт.Итоги";
constexpr const char* kShare = "Тест.Расчёт.Доля";
constexpr const char* kOver = "Тест.Расчёт.Поверх";
constexpr const char* kLoopA = "Тест.Расчёт.ПетляА";
constexpr const char* kLoopB = "Тест.Расчёт.ПетляБ";
constexpr const char* kFormulasStep = "Платформа.Слои.ФормированиеДанных.ВычислитьФормулы";

// The formulas step of the data-forming pipeline: a fresh solve context in
// the asked consist-analysis mode, then the solver.
class TCalculateStandIn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* p) override {
    Ptr<ILayer> layer = p->AsItf<ILayer>("Layer");
    auto context = Make<TLayerSolveContext>();
    context->SetConsistAnalizeMode(p->CheckValue("ConsistAnalizeMode") && p->Get_Value("ConsistAnalizeMode").AsBool());
    layer->SetSolveContext(nullptr);
    layer->SetSolveContext(Ptr<ILayerSolveContext>(context));
    Ptr<ILayer> control = p->CheckValue("ControlSource") ? p->AsItf<ILayer>("ControlSource") : nullptr;
    Ptr<TInterfaceMap> sources =
        p->CheckValue("SourceLayers") ? Query<TInterfaceMap>(p->Get_Value("SourceLayers").AsInterface()) : nullptr;
    bool used = false;
    GetLayerSolver().Calculate(*layer, control, used, sources ? sources : Make<TInterfaceMap>());
    p->Set_Value("ControlSourceUsed", used);
  }
};

// The pipeline description of a calculated layer: the formulas step with
// the layer and the calculation's arguments.
class TDescribeStandIn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* p) override {
    Ptr<IList> steps = p->Get_Value("Описание").AsItf<IList>();
    Ptr<ILayer> layer = p->AsItf<ILayer>("Слой");
    if (!steps || !layer || !layer->IsCalculatedLayer()) return;
    auto step = Make<TPipelineControllerDefImpl>(kFormulasStep, "", 90);
    auto map = [&](const char* name, int direction) {
      step->Get_ParamsMapping()->Add(
          Variant(Ptr<IInterface>(Make<TCallerParamMappingDefImpl>(name, "Параметры", name, direction, ""))));
    };
    map("Layer", mdIn);
    map("ConsistAnalizeMode", mdIn);
    map("ControlSource", mdIn);
    map("SourceLayers", mdIn);
    map("ControlSourceUsed", mdOut);
    steps->Add(Variant(Ptr<IInterface>(step)));
  }
};

void Insert(TQueryManager& qm, const std::string& sql) { qm.ProcessQuery(false, sql); }

// Layers (identifiers 8310001...):
//   Строки (LayerData): Код, Сумма, Кол; rows in the database
//   Итоги (CalcData): Сумма, Кол taken from Строки by Код (inserting),
//     Цена = Разделить(Сумма, Кол) "0.00", Двойная = Сумма * 2
//   Доля (CalcData): Сумма taken from Строки by Код, not inserting;
//     Доля = Сумма / 100
//   Поверх (CalcData): Сумма taken from Итоги (itself calculated)
//   ПетляА / ПетляБ (CalcData): each takes from the other
//   Платформа.СвязиЗаписей: the record-links layer
class LayerCalculationTest : public ManagerDbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    auto layer = [&](int id, const char* table, const char* alias) {
      Insert(*qm, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", '" +
                      alias + "', 1, '" + table + "', '" + alias + "')");
    };
    int fid = 0;
    auto field = [&](int layerId, const char* name, const char* db, int type, int role, const char* mask,
                     const std::string& formula) {
      ++fid;
      Insert(*qm, "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Mask, Formula1, "
                  "FieldPosition) values (" +
                      std::to_string(layerId * 100 + fid % 100) + ", " + std::to_string(layerId) + ", '" + name +
                      "', '" + db + "', " + std::to_string(type) + ", " + std::to_string(role) + ", " +
                      (mask ? "'" + std::string(mask) + "'" : std::string("NULL")) + ", " +
                      (formula.empty() ? std::string("NULL") : "'" + formula + "'") + ", " + std::to_string(fid) +
                      ")");
    };
    layer(8310001, "LayerData", kLines);
    field(8310001, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310001, "Сумма", "FloatField00", 2, 2, nullptr, "");
    field(8310001, "Кол", "FloatField01", 2, 2, nullptr, "");
    for (const auto& [id, code, sum, count] : std::vector<std::tuple<int, int, double, double>>{
             {8310101, 1, 100, 4}, {8310102, 1, 50, 1}, {8310103, 2, 10, 5}})
      Insert(*qm, "insert into LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01) values (" +
                      std::to_string(id) + ", 8310001, " + std::to_string(code) + ", " + std::to_string(sum) + ", " +
                      std::to_string(count) + ")");
    layer(8310002, "CalcData", kTotals);
    field(8310002, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310002, "Сумма", "FloatField00", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.Строки\",\"Сумма\",\"Код\",да)");
    field(8310002, "Кол", "FloatField01", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.Строки\",\"Кол\",\"Код\",да)");
    field(8310002, "Цена", "FloatField02", 4, 3, "0.00", "Разделить(Сумма, Кол)");
    field(8310002, "Двойная", "FloatField03", 2, 3, nullptr, "Сумма * 2");
    layer(8310003, "CalcData", kShare);
    field(8310003, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310003, "Сумма", "FloatField00", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.Строки\",\"Сумма\",\"Код\",нет)");
    field(8310003, "Доля", "FloatField01", 2, 3, nullptr, "Сумма / 100");
    layer(8310004, "CalcData", kOver);
    field(8310004, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310004, "Сумма", "FloatField00", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.Итоги\",\"Двойная\",\"Код\",да)");
    layer(8310005, "CalcData", kLoopA);
    field(8310005, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310005, "А", "FloatField00", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.ПетляБ\",\"Б\",\"Код\",да)");
    layer(8310006, "CalcData", kLoopB);
    field(8310006, "Код", "IntField00", 1, 1, nullptr, "");
    field(8310006, "Б", "FloatField00", 2, 2, nullptr, "ВзятьИз(\"Тест.Расчёт.ПетляА\",\"А\",\"Код\",да)");
    Insert(*qm, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (99000020, 'Связи записей', "
                "99000000, 'LayerData', 'Платформа.СвязиЗаписей')");
    int col = 0;
    for (const char* f : {"LeftID", "LeftLayer", "LeftVersion", "RightID", "RightLayer", "RightVersion", "LinkType"}) {
      Insert(*qm, "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
                  "values (" +
                      std::to_string(8310900 + col) + ", 99000020, '" + f + "', 'IntField0" + std::to_string(col) +
                      "', 1, 2, " + std::to_string(col + 1) + ")");
      ++col;
    }
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    RegisterController(kFormulasStep, Make<TCalculateStandIn>());
    auto before = LayersManagerHooks().ConnectHelpers;
    LayersManagerHooks().ConnectHelpers = [before](TLayersManager& m, ILayer& layer) {
      if (before) before(m, layer);
      layer.ConnectController(kCalcPipelineEvent, Make<TDescribeStandIn>());
    };
    manager_ = GetLayersManager(project_);
    GetLayerSolver().SetStackListing(false);
    ForceLayerLogLevel(llTrace);
    SetLogSink([this](const std::string& text, int, int) {
      if (StartsWithText(text, "<Ветрица>")) log_.push_back(text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    ForceLayerLogLevel(-1);
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }

  Ptr<ILayer> NewLayer(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    layer->OpenEmpty();
    return layer;
  }
  // A calculated layer with a fresh solve context (as the formulas step
  // makes it) and the given context values.
  Ptr<ILayer> CalcLayer(const char* alias, const std::vector<std::pair<std::string, Variant>>& values = {}) {
    Ptr<ILayer> layer = NewLayer(alias);
    layer->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
    for (const auto& [name, value] : values) layer->GetContextParams()->SetValue(name, value);
    return layer;
  }
  // The lines given by the caller, not read from the database.
  Ptr<ILayer> Lines(const std::vector<std::vector<double>>& rows) {
    Ptr<ILayer> s = NewLayer(kLines);
    TStaticSet& d = *s->GetData();
    int id = 8310500;
    for (const auto& r : rows) {
      d.Append();
      d.FieldByName("ID")->SetAsInteger(++id);
      d.FieldByName("Код")->SetAsInteger(static_cast<int>(r[0]));
      d.FieldByName("Сумма")->SetAsFloat(r[1]);
      d.FieldByName("Кол")->SetAsFloat(r[2]);
      d.Post();
    }
    return s;
  }
  static Ptr<TInterfaceMap> Map(const std::vector<Ptr<ILayer>>& layers) {
    auto m = Make<TInterfaceMap>();
    for (const auto& l : layers) m->Put(UpperCase(l->GetAlias()), Ptr<IInterface>(l));
    return m;
  }
  static bool Calculate(ILayer& layer, const Ptr<TInterfaceMap>& sources = Make<TInterfaceMap>(),
                        const Ptr<ILayer>& control = nullptr) {
    bool used = false;
    GetLayerSolver().Calculate(layer, control, used, sources);
    return used;
  }
  static std::vector<std::string> Rows(ILayer& layer, const char* fields) {
    return Rows(*layer.GetData(), fields);
  }
  static std::vector<std::string> Rows(TStaticSet& d, const char* fields) {
    std::vector<std::string> out;
    for (int i = 0; i < d.VisibleCount(); ++i) {
      std::string line;
      for (const std::string& f : Split(fields, ',')) {
        const Variant v = d.Value(i, f);
        line += (line.empty() ? "" : " ") + (v.IsClear() ? std::string("null") : v.AsString());
      }
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  Ptr<TLayersManager> manager_;
  std::vector<std::string> log_;
};

using S = std::vector<std::string>;

TEST_F(LayerCalculationTest, SourcesAreOpenedAndCalculatedInTurn) {
  // Поверх needs Итоги, which is calculated itself from the lines in the
  // database: the layer's own calculation reaches the solver through the
  // pipeline, and Итоги through its own.
  Ptr<ILayer> over = NewLayer(kOver);
  over->Calculate();
  EXPECT_EQ(Rows(*over, "Код,Сумма"), (S{"1 300", "2 20"}));
  EXPECT_EQ(Rows(*over, "ID"), (S{"-1", "-2"}));
  EXPECT_TRUE(over->GetCalculated());
  Ptr<ILayer> totals = over->GetSolveContext()->GetSourceLayer(UpperCase(kTotals));
  ASSERT_TRUE(totals);
  EXPECT_EQ(Rows(*totals, "Код,Сумма,Кол,Цена,Двойная"), (S{"1 150 5 30 300", "2 10 5 2 20"}));
  EXPECT_TRUE(totals->GetCalculated());
  // The nested calculation is logged one level in.
  EXPECT_NE(std::find(log_.begin(), log_.end(), std::string("<Ветрица>: ") + kOver + ": формируются данные слоя " + kTotals),
            log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), std::string("<Ветрица>:     ") + kTotals + ": начало вычисления слоя. Требуются поля: Код,Двойная"),
            log_.end());
}

}  // namespace
}  // namespace vt
