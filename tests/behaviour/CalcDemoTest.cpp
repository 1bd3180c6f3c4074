// The calculated demo layer "Демо.Решатель.РасходыПоВидам" over the demo
// database and the demo configuration: its rows follow their edits through
// the calculated fields, its macros run before and after the calculation,
// and calculating it again gives the same rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BehaviourTestHelpers.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "support/DemoManagerCase.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using behaviourtest::Row;

constexpr const char* kDemoLayer = "Демо.Решатель.РасходыПоВидам";
constexpr const char* kLines = "Бюджет.Заявки.Строки";

class CalcDemoTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("calc-demo"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  // The layer calculated from the demo's request lines and handbook of
  // kinds, its solve context left on it as a calculation leaves it.
  Ptr<ILayer> Calculated() {
    Ptr<ILayer> layer = Layer(kDemoLayer);
    layer->OpenEmpty();
    layer->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
    bool controlSourceUsed = false;
    GetLayerSolver().Calculate(*layer, nullptr, controlSourceUsed, Make<TInterfaceMap>());
    return layer;
  }

  static std::string path_;
};

std::string CalcDemoTest::path_;

TEST_F(CalcDemoTest, EditingTheQuantityRecomputesThePriceAndThePriceWithTheMarkUp) {
  Ptr<ILayer> layer = Calculated();
  TStaticSet& d = *layer->GetData();
  ASSERT_GT(d.RecordCount(), 0);
  d.First();
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(100);
  d.FieldByName("Количество")->SetAsFloat(4);
  EXPECT_EQ(Row(d, "Количество,Сумма,Цена,ЦенаСНадбавкой"), "4 100 25 30");
  d.FieldByName("Количество")->SetAsFloat(3);
  EXPECT_NEAR(d.FieldByName("Цена")->AsFloat(), 33.3333, 0.0001);
  EXPECT_NEAR(d.FieldByName("ЦенаСНадбавкой")->AsFloat(), 40, 1e-9);
  d.Post();
  // A new record: the price needs a quantity; a sum typed first is kept, the
  // fields that can be computed are, and the division's failure is reported.
  d.Append();
  try {
    d.FieldByName("Сумма")->SetAsFloat(50);
    ADD_FAILURE() << "no quantity, no price";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("деление на ноль"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Row(d, "Сумма,Цена,СНадбавкой"), "50 null 60");
  d.FieldByName("Количество")->SetAsFloat(2);
  EXPECT_EQ(Row(d, "Цена,ЦенаСНадбавкой,СНадбавкой"), "25 30 60");
  d.Cancel();
}

TEST_F(CalcDemoTest, TheMacrosRunBeforeAndAfterTheCalculation) {
  Ptr<ILayer> layer = Calculated();
  Ptr<IVariables> context = layer->GetContextParams();
  EXPECT_TRUE(GetLayerSolver().ExecScripts(*layer, nullptr, 0, nullptr));
  EXPECT_EQ(context->Value("Демо.Расчет").AsString(), "начат");
  EXPECT_FALSE(context->Has("Демо.ИтогоСумма"));
  EXPECT_TRUE(GetLayerSolver().ExecScripts(*layer, nullptr, 1, nullptr));
  EXPECT_EQ(context->Value("Демо.Расчет").AsString(), "закончен");
  TStaticSet& d = *layer->GetData();
  double sum = 0, quantity = 0;
  for (int i = 0; i < d.VisibleCount(); ++i) {
    sum += d.Value(i, "Сумма").AsDouble();
    quantity += d.Value(i, "Количество").AsDouble();
  }
  EXPECT_EQ(context->Value("Демо.Строк").AsInt(), d.VisibleCount());
  EXPECT_DOUBLE_EQ(context->Value("Демо.ИтогоСумма").AsDouble(), sum);
  EXPECT_NEAR(context->Value("Демо.СредняяЦена").AsDouble(), sum / quantity, 0.005);
}

// The layer's rows, sorted by kind: every field the calculation fills.
std::vector<std::string> RowsByKind(ILayer& layer) {
  std::vector<std::string> out;
  TStaticSet& d = *layer.GetData();
  for (d.First(); !d.Eof(); d.Next())
    out.push_back(Row(d, "ВидРасходов,НаименованиеВида,Количество,Сумма,Цена,СНадбавкой,СуммаТыс,ЦенаСНадбавкой"));
  std::sort(out.begin(), out.end());
  return out;
}

// The take-from sums start from cleared fields on every calculation: the
// layer calculated again holds what it held after the first one.
TEST_F(CalcDemoTest, CalculatingAgainGivesWhatCalculatingOnceGives) {
  Ptr<ILayer> layer = Layer(kDemoLayer);
  layer->OpenEmpty();
  layer->Calculate();
  const std::vector<std::string> once = RowsByKind(*layer);
  ASSERT_FALSE(once.empty());
  for (int time = 2; time <= 3; ++time) {
    layer->Calculate();
    EXPECT_EQ(RowsByKind(*layer), once) << "calculation " << time;
  }
}

}  // namespace
}  // namespace vt
