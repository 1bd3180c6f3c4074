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
#include <functional>
#include <tuple>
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

// A controller that runs a function.
class TFn : public TBaseObject, public virtual IController {
 public:
  explicit TFn(std::function<void(IParamValues*)> f) : f_(std::move(f)) {}
  void Perform(IParamValues* p) override { f_(p); }

 private:
  std::function<void(IParamValues*)> f_;
};

bool Logged(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), "<Ветрица>: " + line) != log.end();
}

void Insert(TQueryManager& qm, const std::string& sql) { qm.ProcessQuery(false, sql); }

// Layers (identifiers 8310001...):
//   Строки (LayerData): Код, Сумма, Кол; rows in the database
//   Итоги (CalcData): Сумма, Кол taken from Строки by Код (inserting),
//     Цена = Разделить(Сумма, Кол) "0.00", Двойная = Сумма * 2, Пометка
//     with the default value "нов"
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
    field(8310002, "Пометка", "StrField00", 3, 0, nullptr, "");
    Insert(*qm, "update LayerFields set DefaultValue = 'нов', FieldSize = 10 where RecordIndex = 8310002 and "
                "FieldName = 'Пометка'");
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
    // The layers' own pipeline (the layer controllers' unit) forms the data.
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
  // The lines given by the caller, not read from the database: ID, Код,
  // Сумма, Кол.
  Ptr<ILayer> Lines(const std::vector<std::vector<double>>& rows) {
    Ptr<ILayer> s = NewLayer(kLines);
    TStaticSet& d = *s->GetData();
    d.FieldByName("ID")->SetReadOnly(false);
    for (const auto& r : rows) {
      d.Append();
      d.FieldByName("ID")->SetAsInteger(static_cast<int>(r[0]));
      d.FieldByName("Код")->SetAsInteger(static_cast<int>(r[1]));
      d.FieldByName("Сумма")->SetAsFloat(r[2]);
      d.FieldByName("Кол")->SetAsFloat(r[3]);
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
  static std::vector<std::string> Rows(TStaticSet& d, const char* fields, bool status = false) {
    std::vector<std::string> out;
    for (int i = 0; i < d.VisibleCount(); ++i) {
      std::string line = status ? std::to_string(d.UpdateStatusOf(d.VisibleBuffer(i))) + ":" : "";
      for (const std::string& f : Split(fields, ',')) {
        const Variant v = d.Value(i, f);
        line += (line.empty() || line.back() == ':' ? "" : " ") + (v.IsClear() ? std::string("null") : v.AsString());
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


TEST_F(LayerCalculationTest, ASourceCalculatedOnceIsTakenFromTheCache) {
  // Two calculations of Поверх in one entity manager (the second layer
  // given the first one's): the second takes Итоги from the cache, unless
  // caching is off.
  for (bool caching : {true, false}) {
    SCOPED_TRACE(caching);
    Ptr<ILayer> first = NewLayer(kOver);
    Ptr<ILayer> second;
    manager_->CreateLayer(Variant(kOver), 0, second);
    second->Set_EntityManager(Ptr<IInterface>(first->GetEntityManager()));
    second->OpenEmpty();
    if (!caching)
      for (const auto& l : {first, second}) l->GetContextParams()->SetValue("$Solver.ОтключитьКэширование", Variant(1));
    ASSERT_EQ(first->GetEntityManager().get(), second->GetEntityManager().get());
    first->Calculate();
    log_.clear();
    second->Calculate();
    EXPECT_EQ(Rows(*second, "Код,Сумма"), (S{"1 300", "2 20"}));
    Ptr<ILayer> a = first->GetSolveContext()->GetSourceLayer(UpperCase(kTotals));
    Ptr<ILayer> b = second->GetSolveContext()->GetSourceLayer(UpperCase(kTotals));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.get() == b.get(), caching);
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                            [](const std::string& l) { return l.find(": начало вычисления слоя") != std::string::npos; }),
              caching ? 1 : 2);
  }
}

TEST_F(LayerCalculationTest, TheRequiredFieldsCutTheOperations) {
  // Доля fills its own rows (no inserting operation): Сумма from the lines
  // in the database, then Доля from Сумма.
  struct {
    const char* required;
    S rows;
    bool logged;
  } const cases[] = {
      {"Прочее", {"1 null null", "2 null null"}, false},  // no operation computes it: nothing at all
      {"Сумма", {"1 150 null", "2 10 null"}, true},       // the operations up to Сумма
      {"Доля", {"1 150 1.5", "2 10 0.1"}, true},
      {"", {"1 150 1.5", "2 10 0.1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.required);
    Ptr<ILayer> share = CalcLayer(kShare);
    if (*c.required) share->GetContextParams()->SetValue("$Solver.НеобходимыеПоля", Variant(std::string(c.required)));
    for (int code : {1, 2}) {
      share->GetData()->Append();
      share->GetData()->FieldByName("Код")->SetAsInteger(code);
      share->GetData()->Post();
    }
    log_.clear();
    Calculate(*share);
    EXPECT_EQ(Rows(*share, "Код,Сумма,Доля"), c.rows);
    EXPECT_EQ(!log_.empty(), c.logged);
    if (c.logged && *c.required)
      EXPECT_TRUE(Logged(log_, std::string(kShare) + ": начало вычисления слоя. Требуются поля: " + c.required));
  }
  EXPECT_EQ(TLayerSolver::GetLastRequiredOperationID(
                GetLayerSolver().GetLayerSolveInfo(8310002)->Operations(), "Прочее"),
            1)
      << "an inserting source operation is always needed";
}

TEST_F(LayerCalculationTest, ACallersSourceIsUsedAsItIs) {
  Ptr<ILayer> lines = Lines({{8310501, 7, 70, 7}});  // not in the database
  Ptr<ILayer> totals = CalcLayer(kTotals);
  EXPECT_FALSE(Calculate(*totals, Map({lines})));
  EXPECT_EQ(Rows(*totals, "Код,Сумма,Кол,Цена,Двойная"), (S{"7 70 7 10 140"}));
  EXPECT_EQ(totals->GetSolveContext()->GetSourceLayer(UpperCase(kLines)).get(), lines.get());
  EXPECT_EQ(lines->GetData()->RecordCount(), 1) << "not opened again";
  EXPECT_FALSE(Logged(log_, std::string(kTotals) + ": формируются данные слоя " + kLines));
  EXPECT_TRUE(Logged(log_, std::string(kTotals) + ": для вычисления требуются данные слоя " + kLines +
                               ", поля Код,Сумма,Кол"));
}

TEST_F(LayerCalculationTest, AControlSourceTakesThePlaceOfItsSource) {
  Ptr<ILayer> control = Lines({{8310501, 3, 30, 3}});
  {
    Ptr<ILayer> totals = CalcLayer(kTotals);
    EXPECT_TRUE(Calculate(*totals, Make<TInterfaceMap>(), control));
    EXPECT_EQ(Rows(*totals, "Код,Сумма"), (S{"3 30"}));
    EXPECT_TRUE(totals->GetSolveContext()->IsControlSource(control.get()));
    EXPECT_TRUE(Logged(log_, std::string(kTotals) + ": в источники вычисления добавлен контролируемый слой " + kLines));
  }
  {
    // Through a source calculated in turn: Итоги takes the control source,
    // so Итоги becomes a control source of Поверх.
    Ptr<ILayer> over = CalcLayer(kOver);
    EXPECT_TRUE(Calculate(*over, Make<TInterfaceMap>(), control));
    EXPECT_EQ(Rows(*over, "Код,Сумма"), (S{"3 60"}));
    Ptr<ILayer> totals = over->GetSolveContext()->GetSourceLayer(UpperCase(kTotals));
    ASSERT_TRUE(totals);
    EXPECT_TRUE(over->GetSolveContext()->IsControlSource(totals.get()));
  }
  {
    Ptr<ILayer> totals = CalcLayer(kTotals);
    EXPECT_FALSE(Calculate(*totals)) << "without a control source";
    EXPECT_EQ(Rows(*totals, "Код,Сумма"), (S{"1 150", "2 10"}));
  }
}

TEST_F(LayerCalculationTest, NewRowsAreNumberedDownWithinOneContext) {
  Ptr<ILayer> totals = CalcLayer(kTotals);
  Calculate(*totals, Map({Lines({{8310501, 1, 10, 1}, {8310502, 2, 20, 2}})}));
  EXPECT_EQ(Rows(*totals, "ID,Код"), (S{"-1 1", "-2 2"}));
  EXPECT_EQ(totals->GetSolveContext()->GetSolverValue(), -3);
  EXPECT_FALSE(totals->GetData()->UpdatesPending());
  totals->GetData()->EmptyDataSet();
  Calculate(*totals, Map({Lines({{8310501, 1, 10, 1}, {8310502, 2, 20, 2}})}));
  EXPECT_EQ(Rows(*totals, "ID,Код"), (S{"-4 1", "-5 2"})) << "-3 is skipped";
}

TEST_F(LayerCalculationTest, DefaultValuesAreFilledOnRequest) {
  for (const auto& [value, expected] : std::vector<std::pair<Variant, S>>{
           {Variant(), {"1 null", "2 null"}}, {Variant(0), {"1 null", "2 null"}}, {Variant(1), {"1 нов", "2 нов"}}}) {
    SCOPED_TRACE(value.IsClear() ? std::string("none") : value.AsString());
    Ptr<ILayer> totals = CalcLayer(kTotals);
    if (!value.IsClear()) totals->GetContextParams()->SetValue("$Solver.ПроставитьЗначенияПоУмолчанию", value);
    Calculate(*totals);
    EXPECT_EQ(Rows(*totals, "Код,Пометка"), expected);
  }
}

TEST_F(LayerCalculationTest, AFailedCalculationLeavesRowsAndCounter) {
  Ptr<ILayer> totals = CalcLayer(kTotals);
  Calculate(*totals, Map({Lines({{8310501, 1, 10, 2}})}));
  ASSERT_EQ(Rows(*totals, "ID,Код,Цена"), (S{"-1 1 5"}));
  const int counter = totals->GetSolveContext()->GetSolverValue();
  // The context keeps its source: a new line with no count.
  Ptr<ILayer> lines = totals->GetSolveContext()->GetSourceLayer(UpperCase(kLines));
  ASSERT_TRUE(lines);
  lines->GetData()->Append();
  lines->GetData()->FieldByName("Код")->SetAsInteger(4);
  lines->GetData()->FieldByName("Сумма")->SetAsFloat(1);
  lines->GetData()->FieldByName("Кол")->SetAsFloat(0);
  lines->GetData()->Post();
  try {
    Calculate(*totals);
    FAIL() << "no division check";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "TLayerSolver.ExecOperations: деление на ноль в поле Цена");
  }
  EXPECT_EQ(Rows(*totals, "ID,Код,Цена"), (S{"-1 1 5"}));
  EXPECT_EQ(totals->GetSolveContext()->GetSolverValue(), counter);
  EXPECT_EQ(GetLayerSolver().CalcStackDepth(), 0);
}

TEST_F(LayerCalculationTest, ASourceNeedingTheCalculatedLayerIsARecursion) {
  // ПетляА needs ПетляБ, which needs ПетляА again. With the entity
  // manager's cache the second request of ПетляБ finds the layer whose
  // calculation is still running (its data not there yet); without the
  // cache the calculation stack finds the overlapping fields.
  for (const auto& [listing, caching] : std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {false, false}}) {
    SCOPED_TRACE(std::to_string(listing) + " " + std::to_string(caching));
    GetLayerSolver().SetStackListing(listing);
    Ptr<ILayer> a = NewLayer(kLoopA);
    if (!caching) a->GetContextParams()->SetValue("$Solver.ОтключитьКэширование", Variant(1));
    try {
      a->Calculate();
      FAIL() << "no recursion found";
    } catch (const std::exception& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("Рекурсия при вычислении слоя Тест.Расчёт.Петля"), std::string::npos) << m;
      EXPECT_EQ(m.find("[Стек вычислений]") != std::string::npos, listing) << m;
    }
    EXPECT_EQ(GetLayerSolver().CalcStackDepth(), 0);
    EXPECT_EQ(GetLayerSolver().LogIndent(), "");
    EXPECT_EQ(a->GetData()->RecordCount(), 0);
  }
}

TEST_F(LayerCalculationTest, SourceContextsComeFromTheParameterPassing) {
  // A handler of "ПолучениеИсточникаДляВычисления" sees the source context
  // and answers the source itself; a handler of the parameter passing puts
  // a state into every context it fills.
  struct {
    Variant mode;
    const char* state;  // "$Layer.Сотояние" of the source context
    const char* dateType;
  } const cases[] = {{Variant(), "7", "-"}, {Variant(1), "-", "0"}, {Variant(3), "3", "-"}, {Variant(0), "7", "-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.IsClear() ? std::string("none") : c.mode.AsString());
    Ptr<ILayer> share = CalcLayer(kShare, {{"$Layer.Код", Variant(2)}});
    if (!c.mode.IsClear()) share->GetContextParams()->SetValue("$Solver.РазрешитьВыборНепринятых", c.mode);
    share->ConnectController("ПередачаПараметров", Make<TFn>([](IParamValues* p) {
                               Ptr<IAssignParamsEvent> e = p->AsItf<IAssignParamsEvent>("ОписаниеПередачи");
                               e->Get_DestParams()->SetValue("$Layer.Сотояние", Variant(7));
                             }));
    Ptr<ILayer> given = Lines({{8310501, 2, 40, 1}, {8310502, 5, 1, 1}});
    Ptr<IVariables> seen;
    share->ConnectController("ПолучениеИсточникаДляВычисления", Make<TFn>([&](IParamValues* p) {
                               seen = p->AsItf<IVariables>("Контекст");
                               EXPECT_EQ(p->Get_Value("НеобходимыеПоля").AsString(), "Код,Сумма");
                               p->Set_Value("Источник", Variant(given));
                             }));
    share->GetData()->Append();
    share->GetData()->FieldByName("Код")->SetAsInteger(2);
    share->GetData()->Post();
    Calculate(*share);
    EXPECT_EQ(Rows(*share, "Код,Сумма"), (S{"2 40"})) << "the handler's source";
    ASSERT_TRUE(seen);
    auto text = [&](const char* name) { return seen->Has(name) ? seen->Value(name).AsString() : std::string("-"); };
    EXPECT_EQ(text("$Layer.Код"), "2") << "the renames of the source";
    EXPECT_EQ(text("$Layer.Сотояние"), c.state);
    EXPECT_EQ(text("ТипДатыУнивер"), c.dateType);
    EXPECT_EQ(text("$Solver.РазрешитьВыборНепринятых"), c.mode.IsClear() ? "-" : c.mode.AsString());
  }
}

TEST_F(LayerCalculationTest, RecordLinksFollowTheCalculatedRecords) {
  Ptr<ILayer> totals = CalcLayer(kTotals, {{"$Solver.УстановитьСвязи", Variant(5)}});
  auto run = [&](const std::vector<std::vector<double>>& lines) {
    totals->GetData()->EmptyDataSet();
    totals->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
    Calculate(*totals, Map({Lines(lines)}));
  };
  auto links = [&] {
    Ptr<ILayer> l = HeldRecordLinksOf(*totals);
    if (!l) return S{"none"};
    TStaticSet& d = *l->GetData();
    d.SetUpdateRecordTypes(rtAll);
    S rows = Rows(d, "LeftID,RightID,LeftLayer,RightLayer,LinkType", true);
    d.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
    return rows;
  };
  // A calculated record takes an identifier of its own (not one of its
  // source rows'); a link is made only for a record of the result.
  run({{8310501, 1, 10, 1}, {8310502, 1, 20, 2}, {8310503, 2, 30, 3}});
  const S first = Rows(*totals, "ID,Код,Сумма");
  ASSERT_EQ(first.size(), 2u);
  const std::string a = first[0].substr(0, first[0].find(' ')), b = first[1].substr(0, first[1].find(' '));
  EXPECT_EQ(first, (S{a + " 1 30", b + " 2 30"}));
  for (const std::string& id : {a, b}) {
    EXPECT_GT(std::stoll(id), 0) << id;
    EXPECT_FALSE(std::stoll(id) >= 8310501 && std::stoll(id) <= 8310505) << "a source row's identifier: " << id;
  }
  EXPECT_EQ(links(), (S{"2:" + a + " 8310501 8310002 8310001 5", "2:" + a + " 8310502 8310002 8310001 5",
                        "2:" + b + " 8310503 8310002 8310001 5"}));
  // Again before saving: the records keep their identifiers through the
  // links found again, which stay inserts; the lost one is dropped (it was
  // never stored).
  run({{8310501, 1, 10, 1}, {8310503, 2, 30, 3}, {8310504, 2, 5, 1}});
  EXPECT_EQ(Rows(*totals, "ID,Код"), (S{a + " 1", b + " 2"}));
  EXPECT_EQ(links(), (S{"2:" + a + " 8310501 8310002 8310001 5", "2:" + b + " 8310503 8310002 8310001 5",
                        "2:" + b + " 8310504 8310002 8310001 5"}));
  Ptr<ILayer> held = HeldRecordLinksOf(*totals);
  held->Commit(false);
  EXPECT_EQ(links(), (S{"0:" + a + " 8310501 8310002 8310001 5", "0:" + b + " 8310503 8310002 8310001 5",
                        "0:" + b + " 8310504 8310002 8310001 5"}));
  // After the save: the old links are marked deleted, those found again
  // kept, only new ones inserted.
  run({{8310501, 1, 10, 1}, {8310503, 2, 30, 3}, {8310505, 2, 1, 1}});
  EXPECT_EQ(links(), (S{"0:" + a + " 8310501 8310002 8310001 5", "0:" + b + " 8310503 8310002 8310001 5",
                        "2:" + b + " 8310505 8310002 8310001 5", "3:" + b + " 8310504 8310002 8310001 5"}));
  held->Commit(false);
  {
    Ptr<ILayer> stored;
    manager_->CreateLayer(Variant(kRecordLinksAlias), 0, stored);
    stored->Open(CoVariables::Create(), false);
    EXPECT_EQ(Rows(*stored, "LeftID,RightID,LinkType"),
              (S{a + " 8310501 5", b + " 8310503 5", b + " 8310505 5"}));
  }
  // A calculation without rows writes nothing and leaves the links alone.
  run({});
  EXPECT_EQ(totals->GetData()->RecordCount(), 0);
  EXPECT_EQ(links(), (S{"0:" + a + " 8310501 8310002 8310001 5", "0:" + b + " 8310503 8310002 8310001 5",
                        "0:" + b + " 8310505 8310002 8310001 5"}));
  // -1 leaves the links off.
  Ptr<ILayer> off = CalcLayer(kTotals, {{"$Solver.УстановитьСвязи", Variant(-1)}});
  Calculate(*off, Map({Lines({{8310501, 1, 10, 1}})}));
  EXPECT_EQ(off->GetData()->RecordCount(), 1);
  EXPECT_FALSE(HeldRecordLinksOf(*off));
  EXPECT_EQ(Rows(*off, "ID"), (S{"-1"})) << "identifiers of their own without links";
}

TEST_F(LayerCalculationTest, ASourceRowOfNoCalculatedRecordGetsNoLink) {
  // Доля takes from the lines without adding rows: it has the row Код 1
  // only, so the line of Код 2 goes into no record and gets no link.
  Ptr<ILayer> share = CalcLayer(kShare, {{"$Solver.УстановитьСвязи", Variant(5)}});
  share->GetData()->Append();
  share->GetData()->FieldByName("Код")->SetAsInteger(1);
  share->GetData()->Post();
  const std::string id = share->GetData()->FieldByName("ID")->AsString();
  Calculate(*share, Map({Lines({{8310601, 1, 10, 1}, {8310602, 2, 20, 2}})}));
  EXPECT_EQ(Rows(*share, "ID,Код,Сумма"), (S{id + " 1 10"}));
  Ptr<ILayer> links = HeldRecordLinksOf(*share);
  ASSERT_TRUE(links);
  EXPECT_EQ(Rows(*links->GetData(), "LeftID,RightID,LeftLayer,RightLayer,LinkType"),
            (S{id + " 8310601 8310003 8310001 5"}));
}

TEST_F(LayerCalculationTest, ConsistAnalysisRecordsTheSourceRowsOfEveryCalculatedRow) {
  // Доля has the row Код 1 only: the line of Код 2 goes into no row.
  Ptr<ILayer> share = CalcLayer(kShare);
  share->GetSolveContext()->SetConsistAnalizeMode(true);
  share->GetData()->Append();
  share->GetData()->FieldByName("Код")->SetAsInteger(1);
  share->GetData()->Post();
  const std::string id = share->GetData()->FieldByName("ID")->AsString();
  Calculate(*share);
  EXPECT_EQ(Rows(*share, "ID,Код,Сумма"), (S{id + " 1 150"}));
  TStaticSet* sources = share->GetSolveContext()->GetRecordsSources();
  ASSERT_TRUE(sources);
  EXPECT_EQ(Rows(*sources, "Source,SourceRecordID,CalcRecordID,ControlRecordFlag"),
            (S{"Тест.Расчёт.Строки 8310101 " + id + " 0", "Тест.Расчёт.Строки 8310102 " + id + " 0"}));
}

}  // namespace
}  // namespace vt
