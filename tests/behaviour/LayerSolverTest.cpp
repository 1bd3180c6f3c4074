// The layer solver through the layers manager on a real embedded database:
// solve infos built from field formulas, ordering by dependencies, the
// operations executed on a solve context, the recursion guard.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "platform/db/QueryManager.h"

namespace vt {
namespace {

constexpr const char* kSource = "Тест.Решатель.Источник";
constexpr const char* kTarget = "Тест.Решатель.Расчёт";

// The first argument is false for statements that return no rows; the one select here passes true
// and then reads its result through GetSource().
void InsertLayerSolverTest(TQueryManager& qm, const std::string& sql) { qm.ProcessQuery(false, sql); }

// Layers (identifiers 8229001...):
//   8229001 Источник (LayerData): Код, Сумма, Кол
//   8229002 Расчёт (CalcData): Сумма and Кол taken from Источник by Код
//     (inserting), Цена = Разделить(Сумма, Кол) with "0.00", Итог = Цена + 1
//   8229003 Цикл (CalcData): А = Б + 1, Б = А + 1
//   8229004 Сингл (CalcData): two single-line groupings with priorities 0 and 2
//   8229005 Экземпляр (CalcData): a formula bound to the layer instance
class LayerSolverTest : public ManagerDbSuite {
 protected:
  // Runs once for the whole suite, so the definitions below are shared by its tests, while SetUp
  // takes the manager anew for each test.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    // The texts are spliced into the statement without escaping, so a name or alias must not
    // contain a single quote.
    auto layer = [&](int id, const char* name, const char* table, const char* alias) {
      InsertLayerSolverTest(*qm, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", '" +
                      name + "', 1, '" + table + "', '" + alias + "')");
    };
    // RecordIndex ties the field to its layer. The position comes from the last two digits of the
    // identifier, e.g. 822900204 % 100 = 4, so those digits also set the field order. A null mask
    // or an empty formula is stored as SQL NULL. Formulas may hold double quotes but no single
    // ones.
    auto field = [&](int id, int layerId, const char* name, const char* db, int type, int role, const char* mask,
                     const std::string& formula) {
      InsertLayerSolverTest(*qm, "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Mask, Formula1, "
                  "FieldPosition) values (" +
                      std::to_string(id) + ", " + std::to_string(layerId) + ", '" + name + "', '" + db + "', " +
                      std::to_string(type) + ", " + std::to_string(role) + ", " +
                      (mask ? "'" + std::string(mask) + "'" : std::string("NULL")) + ", " +
                      (formula.empty() ? std::string("NULL") : "'" + formula + "'") + ", " + std::to_string(id % 100) +
                      ")");
    };
    layer(8229001, "Источник", "LayerData", kSource);
    field(822900101, 8229001, "Код", "IntField00", 1, 1, nullptr, "");
    field(822900102, 8229001, "Сумма", "FloatField00", 2, 2, nullptr, "");
    field(822900103, 8229001, "Кол", "FloatField01", 2, 2, nullptr, "");
    field(822900104, 8229001, "Год", "IntField01", 1, 2, nullptr, "");
    layer(8229002, "Расчёт", "CalcData", kTarget);
    field(822900201, 8229002, "Код", "IntField00", 1, 1, nullptr, "");
    // Same source, key and last argument as the formula of Кол below; this is what lets the solver
    // merge the two into one grouping operation.
    field(822900202, 8229002, "Сумма", "FloatField00", 2, 2, nullptr,
          "ВзятьИз(\"Тест.Решатель.Источник\",\"Сумма\",\"Код\",1)");
    field(822900203, 8229002, "Кол", "FloatField01", 2, 2, nullptr,
          "ВзятьИз(\"Тест.Решатель.Источник\",\"Кол\",\"Код\",1)");
    // The "0.00" mask is more than display: it becomes a rounding format, and the result is
    // rounded before Итог reads it.
    field(822900204, 8229002, "Цена", "FloatField02", 4, 3, "0.00", "Разделить(Сумма, Кол)");
    field(822900205, 8229002, "Итог", "FloatField03", 2, 3, "#,##0", "Цена + 1");
    layer(8229003, "Цикл", "CalcData", "Тест.Решатель.Цикл");
    field(822900301, 8229003, "А", "FloatField00", 2, 3, nullptr, "Б + 1");
    field(822900302, 8229003, "Б", "FloatField01", 2, 3, nullptr, "А + 1");
    layer(8229004, "Сингл", "CalcData", "Тест.Решатель.Сингл");
    field(822900401, 8229004, "Код", "IntField00", 1, 1, nullptr, "");
    // The mapping names Код without an expression, which the solver reads as Код=Код. The argument
    // да turns into ins=1, and нет in the next grouping into ins=0.
    field(822900402, 8229004, "Итог", "FloatField00", 2, 2, nullptr,
          "ВзятьИзСингл(\"Тест.Решатель.Источник\",\"Итог=SUM(Сумма);Код\",\"Код\",да,\"\",0)");
    field(822900403, 8229004, "Кол", "FloatField01", 2, 2, nullptr,
          "ВзятьИзСингл(\"Тест.Решатель.Источник\",\"Кол=MAX(Кол)\",\"Код\",нет,\"\",2)");
    field(822900404, 8229004, "Двойной", "FloatField02", 2, 3, nullptr, "Итог * 2");
    layer(8229005, "Экземпляр", "CalcData", "Тест.Решатель.Экземпляр");
    field(822900501, 8229005, "А", "FloatField00", 2, 3, nullptr, "1 + 1<!-- -->");
    // A classifier tree numbered by its positional-code formula.
    layer(8229007, "Дерево", "CalcData", "Тест.Решатель.Дерево");
    field(822900701, 8229007, "Код", "StrField00", 3, 1, nullptr, "");
    field(822900702, 8229007, "Родитель", "StrField01", 3, 2, nullptr, "");
    field(822900703, 8229007, "ПозКод", "StrField02", 22, 2, nullptr, "ПозиционныйКод(Родитель, \"Код\")");
    // Take-from formulas with NUL bytes in each of their texts (bound as
    // values: a NUL cannot stand in a statement's text).
    layer(8229006, "Ноль", "CalcData", "Тест.Решатель.Ноль");
    field(822900601, 8229006, "Код", "IntField00", 1, 1, nullptr, "");
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal. Built from a plain char pointer, the
    // strings would end at their first NUL and the test would lose its subject. A digit must not
    // follow \0 directly, as it would be read as part of the octal escape.
    const std::string withNul[] = {
        "ВзятьИз(\"Тест.Решатель.Источник\",\"Сумма\0\",\"Код\",1)"s,
        "ВзятьИз(\"Тест.Решатель.Источник\",\"\0Кол=sum(Кол)\0;\0\",\"Код\0\",1)"s,
        "ВзятьИзСингл(\"Тест.Решатель.Источник\",\"Год\0\0,\0\",\"Код\",да,\"\0\",0)"s,
    };
    for (int i = 0; i < 3; ++i) {
      static const char* const kNames[] = {"Сумма", "Кол", "Год"};
      const int id = 822900602 + i;
      // The row goes in with a NULL formula first, because its text can reach the database only
      // through the bound parameter of the update below.
      field(id, 8229006, kNames[i], ("FloatField0" + std::to_string(i)).c_str(), 2, 2, nullptr, "");
      qm->SetParam("formula", Variant(withNul[i]));
      InsertLayerSolverTest(*qm, "update LayerFields set Formula1 = ~formula where ID = " + std::to_string(id));
    }
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    // Must follow the base SetUp, since project_ is inherited from the base fixture.
    manager_ = GetLayersManager(project_);
  }
  void TearDown() override {
    // The reference is released before the base fixture takes its own state down, so the manager
    // is not held past that point by the test.
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }

  // Gives a separate layer object per call, opened without rows, so several instances of one alias
  // can exist side by side, as the recursion test needs.
  Ptr<ILayer> NewLayer(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->OpenEmpty();
    return layer;
  }
  // The source with rows (Код, Сумма, Кол); a null is written as -1.
  Ptr<ILayer> Source(const std::vector<std::vector<double>>& rows) {
    Ptr<ILayer> s = NewLayer(kSource);
    TStaticSet& d = *s->GetData();
    for (const auto& r : rows) {
      d.Append();
      d.FieldByName("Код")->SetAsInteger(static_cast<int>(r[0]));
      d.FieldByName("Сумма")->SetAsFloat(r[1]);
      // Only Кол can be left null, by any negative number; Код and Сумма are set as given. A row
      // must have three numbers, because they are read by index without a check.
      if (r[2] >= 0) d.FieldByName("Кол")->SetAsFloat(r[2]);
      d.Post();
    }
    return s;
  }
  // With a null source the context has no source layers at all. Otherwise the source is registered
  // under kSource, the alias that the formulas name.
  Ptr<TLayerSolveContext> Context(const Ptr<ILayer>& source) {
    Ptr<TLayerSolveContext> c = Make<TLayerSolveContext>();
    if (source) c->AddSourceLayer(source, kSource);
    return c;
  }
  // Writes an operation as "level:type fields <source> keys ins check mapping", with nulls as
  // empty texts. So "0:2 Цена <> keys=* ins=0 check=Кол ;" is a level 0 operation of type 2 for
  // Цена that has no source and checks Кол.
  static std::vector<std::string> Operations(TLayerSolveInfo& info) {
    std::vector<std::string> out;
    TLayerSolveOperations& ops = info.Operations();
    // The operations are listed in the order of the set and are not sorted, so a comparison with
    // the expected list also checks their order.
    for (int i = 0; i < ops.VisibleCount(); ++i) {
      auto s = [&](const char* f) { return ops.Value(i, f).IsClear() ? std::string() : ops.Value(i, f).AsString(); };
      out.push_back(s("GroupLevel") + ":" + s("OperationType") + " " + s("FieldName") + " <" + s("SourceLayerName") +
                    "> keys=" + s("Keys") + " ins=" + s("InsertFlag") + " check=" + s("CheckZeroFieldName") + " " +
                    s("FieldsMapping"));
    }
    return out;
  }
  // Joins the named fields of each visible row with spaces and writes a cleared value as "null".
  static std::vector<std::string> Rows(ILayer& layer, const char* fields) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (int i = 0; i < d.VisibleCount(); ++i) {
      std::string line;
      for (const std::string& f : Split(fields, ',')) {
        const Variant v = d.Value(i, f);
        line += (line.empty() ? "" : " ") + (v.IsClear() ? std::string("null") : v.AsString());
      }
      out.push_back(line);
    }
    // Sorting makes the comparison independent of the row order in the layer. The order is that of
    // texts, so a line starting with "10" comes before one starting with "2".
    std::sort(out.begin(), out.end());
    return out;
  }

  Ptr<TLayersManager> manager_;
};

// Сумма and Кол share a source and key and become one operation at level 0. Цена reads both and
// goes to level 1, with its divisor check placed before it at level 0. Итог reads Цена and goes to
// level 2. Expressions without a source are wrapped in sum() with keys=*.
TEST_F(LayerSolverTest, FormulasBecomeOperationsOrderedByLevels) {
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfo(8229002);
  EXPECT_EQ(Operations(*info),
            (std::vector<std::string>{
                "0:1 Сумма,Кол <Тест.Решатель.Источник> keys=Код ins=1 check= Сумма=sum(Сумма);Кол=sum(Кол);",
                "0:2 Цена <> keys=* ins=0 check=Кол ;",
                "1:1 Цена <> keys=* ins=1 check= Цена=sum((Сумма)/(Кол));",
                "2:1 Итог <> keys=* ins=1 check= Итог=sum(Цена + 1);",
            }));
  // Numbered anew in level order.
  EXPECT_EQ(info->Operations().Value(0, "OperationID").AsInt(), 1);
  EXPECT_EQ(info->Operations().Value(3, "OperationID").AsInt(), 4);
  ASSERT_EQ(info->SourceLayerCount(), 1);
  // Source layers are keyed by the upper-cased alias, so a comparison with the alias as written
  // would fail.
  EXPECT_EQ(info->SourceLayerKey(0), UpperCase(kSource));
  // The key field has the same name in both layers, so the mapping leaves the parameter name as it
  // is.
  EXPECT_EQ(info->GetParamsRenameMapping(kSource), "$Layer.Код=$Layer.Код");
  // Fields with a null mask, such as Сумма and Кол, get no rounding format.
  EXPECT_EQ(info->RoundingFormats(),
            (std::vector<std::pair<std::string, std::string>>{{"Цена", "0.00"}, {"Итог", "#,##0"}}));
  EXPECT_FALSE(info->InstanceBound());
  // Cached: the same info again; dropped by RemoveSolveInfo.
  EXPECT_EQ(GetLayerSolver().GetLayerSolveInfo(8229002).get(), info.get());
  GetLayerSolver().RemoveSolveInfo(8229002);
  GetLayerSolver().RemoveSolveInfo(8229002);  // none left: nothing happens
  Ptr<TLayerSolveInfo> again = GetLayerSolver().GetLayerSolveInfo(8229002);
  // Comparing addresses is meaningful because info still holds the first object, so its memory
  // cannot be reused for the new one.
  EXPECT_NE(again.get(), info.get());
  // The manager's refresh drops every solve info.
  manager_->RefreshCache();
  EXPECT_EQ(GetLayerSolver().SolveInfoCount(), 0);
}

TEST_F(LayerSolverTest, AFormulaWithNulBytesIsReadToItsEnd) {
  // Stored as they were written.
  auto qm = NewManager();
  qm->ProcessQuery(true, "select Formula1 from LayerFields where ID = 822900602");
  // Confirms that the NUL survived storage; had the text been cut there, the rest of the test
  // would prove nothing.
  ASSERT_NE(qm->GetSource()->Value(0, "Formula1").AsString().find('\0'), std::string::npos);
  // The reader moves past every byte: the info is built (one operation per
  // formula) or the formula is refused as malformed; either ends at once.
  try {
    Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfo(8229006);
    EXPECT_EQ(info->Operations().VisibleCount(), 3);
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Ошибка в выражении для вычисления поля"), std::string::npos) << e.what();
  }
}

TEST_F(LayerSolverTest, FieldsNamingEachOtherAreACycle) {
  try {
    GetLayerSolver().GetLayerSolveInfo(8229003);
    // FAIL() records the failure and returns from the test, so the catch below does not take it
    // for the expected error.
    FAIL() << "no cycle found";
  } catch (const std::exception& e) {
    const std::string m = e.what();
    // Either field may be the one reported, as it depends on where the walk through the
    // dependencies starts.
    EXPECT_TRUE(m == "Цикл при вычислении выражений для поля А" || m == "Цикл при вычислении выражений для поля Б") << m;
  }
  EXPECT_FALSE(GetLayerSolver().FindLayerSolveInfo(8229003)) << "a failed build leaves no info";
}

TEST_F(LayerSolverTest, SingleLineGroupingsTakeTheirLevelFromThePriority) {
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfo(8229004);
  // Двойной depends on Итог: one pass, so i = 1; priority 0 gives level 0,
  // priority 2 gives 1 + 2.
  EXPECT_EQ(Operations(*info),
            (std::vector<std::string>{
                "0:3 Итог,Код <Тест.Решатель.Источник> keys=Код ins=1 check= Итог=SUM(Сумма);Код=Код;",
                "1:1 Двойной <> keys=* ins=1 check= Двойной=sum(Итог * 2);",
                "3:3 Кол <Тест.Решатель.Источник> keys=Код ins=0 check= Кол=MAX(Кол);",
            }));
  // FieldName lists the fields filled in the target (Итог,Код), while this one lists the fields
  // read from the source, in the order of the mapping.
  EXPECT_EQ(info->Operations().Value(0, "SourceFieldName").AsString(), "Сумма,Код");
}

TEST_F(LayerSolverTest, AnInstanceBoundFormulaGetsAFreshInfoPerCalculation) {
  Ptr<TLayerSolveInfo> shared = GetLayerSolver().GetLayerSolveInfo(8229005);
  EXPECT_TRUE(shared->InstanceBound());
  EXPECT_EQ(shared->Operations().VisibleCount(), 0) << "over the prototype the formula is not compiled";
  Ptr<ILayer> layer = NewLayer("Тест.Решатель.Экземпляр");
  // The flag true asks for an info for a new calculation. For an instance-bound layer that means a
  // new object, which then replaces the kept one; false returns the kept one.
  Ptr<TLayerSolveInfo> first = GetLayerSolver().GetLayerSolveInfoOfLayer(*layer, true);
  EXPECT_EQ(first->Operations().VisibleCount(), 1);
  EXPECT_EQ(GetLayerSolver().GetLayerSolveInfoOfLayer(*layer, false).get(), first.get()) << "kept for other uses";
  Ptr<TLayerSolveInfo> second = GetLayerSolver().GetLayerSolveInfoOfLayer(*layer, true);
  EXPECT_NE(second.get(), first.get());
}

TEST_F(LayerSolverTest, OperationsFillTheLayerFromItsSource) {
  Ptr<ILayer> target = NewLayer(kTarget);
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*target, true);
  Ptr<TLayerSolveContext> context = Context(Source({{1, 100, 4}, {1, 50, 1}, {2, 10, 3}}));
  // An operation number of 0 sets no limit, so all four operations run.
  GetLayerSolver().ExecOperations(*target, *info, 0, *context);
  // Код 2: 10 / 3 rounded to 3.33 before Итог reads it.
  EXPECT_EQ(Rows(*target, "Код,Сумма,Кол,Цена,Итог"),
            (std::vector<std::string>{"1 150 5 30 31", "2 10 3 3.33 4.33"}));
  // The calculated rows carry the identifier of the layer they belong to.
  EXPECT_EQ(target->GetData()->Value(0, "LayerRef").AsInt(), 8229002);
}

TEST_F(LayerSolverTest, AZeroOrNullDivisorStopsTheCalculationAndKeepsTheRows) {
  for (double divisor : {0.0, -1.0}) {  // -1: null
    SCOPED_TRACE(divisor);
    Ptr<ILayer> target = NewLayer(kTarget);
    Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*target, true);
    // A good calculation first leaves the row 70 / 7 = 10 in the layer, so that the failed one has
    // something it could wrongly replace.
    GetLayerSolver().ExecOperations(*target, *info, 0, *Context(Source({{7, 70, 7}})));
    ASSERT_EQ(Rows(*target, "Код,Цена"), (std::vector<std::string>{"7 10"}));
    try {
      // Код 1 is valid and only Код 2 has the bad divisor: one bad group is enough to stop the
      // whole calculation, and no partial result for Код 1 may appear.
      GetLayerSolver().ExecOperations(*target, *info, 0, *Context(Source({{1, 100, 4}, {2, 10, divisor}})));
      FAIL() << "no division check";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "TLayerSolver.ExecOperations: деление на ноль в поле Цена");
    }
    EXPECT_EQ(Rows(*target, "Код,Цена"), (std::vector<std::string>{"7 10"})) << "the layer's rows stay";
  }
}

TEST_F(LayerSolverTest, OperationsRunUpToTheLastOneAsked) {
  Ptr<ILayer> target = NewLayer(kTarget);
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*target, true);
  // The limit is the OperationID of the last operation to run. Number 1 is the grouping from the
  // source, so Сумма is filled and Цена, calculated by operation 3, stays null.
  GetLayerSolver().ExecOperations(*target, *info, 1, *Context(Source({{1, 100, 4}})));
  EXPECT_EQ(Rows(*target, "Код,Сумма,Цена"), (std::vector<std::string>{"1 100 null"}));
}

TEST_F(LayerSolverTest, AMissingSourceIsNamed) {
  Ptr<ILayer> target = NewLayer(kTarget);
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*target, true);
  try {
    // The first operation already needs the source, so the error comes at once. It names the alias
    // as written in the formula, not the upper-cased key.
    GetLayerSolver().ExecOperations(*target, *info, 0, *Context(nullptr));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string("TLayerSolver.ExecOperations: слой-источник не определен: ") + kSource);
  }
}

TEST_F(LayerSolverTest, ASourceFilterAppliesForTheOperationOnly) {
  Ptr<ILayer> target = NewLayer(kTarget);
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*target, true);
  // Only the rows of the context's year: the first grouping gets a filter.
  TLayerSolveOperations& ops = info->Operations();
  // The first operation is the grouping from the source, the one whose Operand1 serves as a filter
  // on the source rows.
  ops.First();
  ops.Edit();
  ops.FieldByName("Operand1")->SetAsString("Год = Вычислить(Год)");
  ops.Post();
  Ptr<ILayer> source = Source({{1, 100, 4}, {2, 10, 5}});
  TStaticSet& sd = *source->GetData();
  // Only the first row, Код 1, gets a year; Год of the other row stays null and cannot match 2026.
  sd.First();
  sd.Edit();
  sd.FieldByName("Год")->SetAsInteger(2026);
  sd.Post();
  // Both rows pass this filter (100 and 10 are above 1), so the loss of Код 2 can come only from
  // the filter of the operation. It also gives the source a state that must be put back
  // afterwards.
  sd.SetFilter("Сумма > 1");
  sd.SetFiltered(true);
  // Вычислить(Год) finds its value here, under the name with the "$Layer." prefix.
  target->GetContextParams()->SetValue("$Layer.Год", Variant(2026));
  GetLayerSolver().ExecOperations(*target, *info, 0, *Context(source));
  EXPECT_EQ(Rows(*target, "Код,Сумма"), (std::vector<std::string>{"1 100"}));
  EXPECT_EQ(sd.Filter(), "Сумма > 1");
  EXPECT_TRUE(sd.Filtered());
}

TEST_F(LayerSolverTest, CalculateLooksUpContextValuesAndNeverRescansThem) {
  Ptr<ILayer> layer = NewLayer(kTarget);
  Ptr<IVariables> ctx = layer->GetContextParams();
  // The values are added from the weakest name to the strongest, and each addition changes the
  // result: "$Layer.Year" wins over "$SummaryLayer.Year", and the plain "Year" wins over both.
  struct {
    const char* name;
    const char* value;
  } const values[] = {{"$SummaryLayer.Year", "3"}, {"$Layer.Year", "2"}, {"Year", "1"}};
  std::vector<std::string> seen;
  // With no value in the context, the call is replaced by the bare name, without quotes.
  EXPECT_EQ(TLayerSolver::CalcDataFilterRecursive(*layer, "Y = Вычислить(Year)"), "Y = Year");
  for (const auto& v : values) {
    ctx->SetValue(v.name, Variant(std::string(v.value)));
    seen.push_back(TLayerSolver::CalcDataFilterRecursive(*layer, "Y = Вычислить(Year)"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Y = '3'", "Y = '2'", "Y = '1'"}));
  // A value that holds the word itself is written as a text, not read again.
  ctx->SetValue("Loop", Variant(std::string("Вычислить(Loop) and x'y")));
  // The scan goes on after the inserted text: the word inside the value stays, its quote is
  // doubled, and the second call is still replaced. Reading the value again would expand Loop
  // without end.
  EXPECT_EQ(TLayerSolver::CalcDataFilterRecursive(*layer, "A = Вычислить(Loop) or B = Вычислить(Year)"),
            "A = 'Вычислить(Loop) and x''y' or B = '1'");
  // A missing closing bracket, no brackets at all, and the word at the very end of the text are
  // refused with the same message.
  for (const char* bad : {"A = Вычислить(Year", "A = Вычислить Year", "Вычислить"}) {
    SCOPED_TRACE(bad);
    try {
      TLayerSolver::CalcDataFilterRecursive(*layer, bad);
      FAIL();
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Не корректное выражение");
    }
  }
}

TEST_F(LayerSolverTest, GroupingTextsAndRounding) {
  // A plain key maps to itself, Code=Code. The second argument false adds insert=false, while true
  // adds nothing, as the next calls show.
  EXPECT_EQ(TLayerSolver::GroupingText("Code", false, "Sum=Sum(Amount)", false),
            "default=false;keys=Code;Code=Code;insert=false;Sum=Sum(Amount)");
  // The key "*" gives default=true and no mapping for a key.
  EXPECT_EQ(TLayerSolver::GroupingText("*", true, "A=B;", false), "default=true;keys=*;A=B;");
  // For a key written as "Code=Cls" the keys part keeps the left name and the mapping the whole
  // pair. The natural key is appended with its own semicolon, hence the double one after a mapping
  // that already ends in it.
  EXPECT_EQ(TLayerSolver::GroupingText("Code=Cls", true, "A=sum(B);", true),
            "default=false;keys=Code;Code=Cls;A=sum(B);;NaturalKey=NaturalKey");
  EXPECT_EQ(TLayerSolver::GroupingText("", true, "A=sum(B);", false), "default=false;keys=;A=sum(B);");
  Ptr<TLayerSolveInfo> info = Make<TLayerSolveInfo>(nullptr);
  info->AddRoundingFormat("A", "0.00");
  info->AddRoundingFormat("B", "#,##0");
  // No field of this name exists in the set below, so the rounding has to pass over the format
  // without failing.
  info->AddRoundingFormat("Нет", "0.0");
  Ptr<TStaticSet> d = Make<TStaticSet>();
  d->AddFieldDef("A", TFieldType::ftFloat);
  d->AddFieldDef("B", TFieldType::ftFloat);
  d->Open();
  // 2.675 has no exact binary form and is stored slightly below that value, so plain binary
  // rounding would give 2.67; the expected 2.68 needs decimal rounding of the half upwards.
  d->AppendRecord({Variant(2.675), Variant(1.1234567)});
  d->AppendRecord({Variant::Null(), Variant(-0.125)});
  TLayerSolver::RoundExpressionFields(*info, *d);
  EXPECT_DOUBLE_EQ(d->Value(0, "A").AsDouble(), 2.68);
  // The mask "#,##0" does not round to whole numbers: five decimals are kept, so 1.1234567 becomes
  // 1.12346, and -0.125 below is unchanged.
  EXPECT_DOUBLE_EQ(d->Value(0, "B").AsDouble(), 1.12346);
  EXPECT_TRUE(d->Value(1, "A").IsClear());
  EXPECT_DOUBLE_EQ(d->Value(1, "B").AsDouble(), -0.125);
}

TEST_F(LayerSolverTest, ALayerNeedingItselfIsStoppedWhateverTheOption) {
  TLayerSolver& solver = GetLayerSolver();
  solver.SetStackListing(false);
  Ptr<ILayer> a = NewLayer(kTarget);
  Ptr<ILayer> b = NewLayer(kTarget);
  // An empty field list stands for a calculation of the full layer. The three objects share one
  // alias, and the guard works by layer, not by object.
  solver.StartedLayerCalculation(*a, "");
  // The refused call must leave no entry on the stack; the listing below shows just the three
  // accepted ones.
  EXPECT_THROW(solver.StartedLayerCalculation(*b, ""), Exception);
  solver.StartedLayerCalculation(*b, "Сумма") ;  // a full calculation in progress does not stop a field request
  Ptr<ILayer> c = NewLayer(kTarget);
  try {
    // One shared field is enough: Сумма is already being calculated for b, although Кол is not.
    solver.StartedLayerCalculation(*c, "Кол,Сумма");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Рекурсия при вычислении слоя ") + kTarget);
  }
  solver.StartedLayerCalculation(*c, "Цена");  // disjoint fields proceed
  // The listing runs from the outermost calculation to the innermost, one line per entry, with the
  // requested fields in brackets when there are any.
  EXPECT_EQ(solver.GetCalcStackStr(), std::string(kTarget) + "\r\n" + kTarget + " [Сумма]\r\n" + kTarget + " [Цена]\r\n");
  EXPECT_EQ(solver.DecorateCalcError("x"), "x") << "without the option no listing";
  solver.SetStackListing(true);
  EXPECT_EQ(solver.DecorateCalcError("x"), "x\r\n\r\n[Стек вычислений]\r\n" + solver.GetCalcStackStr());
  EXPECT_EQ(solver.DecorateCalcError("y"), "y") << "only the innermost failure appends it";
  // The calculations are finished in the reverse order of their start. The solver is shared
  // between tests, so entries left here would make the guard refuse later calculations.
  solver.FinishedLayerCalculation(*c);
  solver.FinishedLayerCalculation(*b);
  solver.FinishedLayerCalculation(*a);
  EXPECT_EQ(solver.CalcStackDepth(), 0);
}

// The positional-code controller belongs to the layer controllers; this
// stand-in numbers the code field of the rows by their reference field as
// the controller's callers rely on.
// The formula of a positional code compiles into one operation of type 4,
// which the solver runs through "Платформа.ГенерироватьПозиционныйКод" over
// the working rows: roots A and B, the children A1 and A2 of A.
TEST_F(LayerSolverTest, PositionalCodesComeFromTheNamedController) {
  // An assertion that ends the test, since the operation is carried out by this controller and
  // nothing below could work without it.
  ASSERT_TRUE(ControllerRegistered("Платформа.ГенерироватьПозиционныйКод"));
  Ptr<ILayer> tree = NewLayer("Тест.Решатель.Дерево");
  // The working rows of the calculation, in the layer's structure.
  Ptr<TLayerSolveContext> context = Context(nullptr);
  TStaticSet& d = *context->GetData();
  // The structure has to be copied before Open, so that the working rows have the same fields as
  // the layer that receives the result.
  d.AssignFields(*tree->GetData());
  d.SetCachedUpdates(true);
  d.Open();
  // A2 comes after B on purpose: a child must be numbered by its parent and not by its place among
  // the rows.
  for (const auto& [code, parent] : std::vector<std::pair<const char*, const char*>>{
           {"A", ""}, {"A1", "A"}, {"B", ""}, {"A2", "A"}}) {
    d.Append();
    d.FieldByName("Код")->SetAsString(code);
    // Roots keep a null parent instead of an empty text.
    if (*parent) d.FieldByName("Родитель")->SetAsString(parent);
    d.Post();
  }
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*tree, true);
  TLayerSolveOperations& ops = info->Operations();
  ASSERT_EQ(ops.VisibleCount(), 1);
  EXPECT_EQ(ops.Value(0, "OperationType").AsInt(), sotKeyGen);
  EXPECT_EQ(ops.Value(0, "FieldName").AsString(), "ПозКод");
  EXPECT_EQ(ops.Value(0, "SourceFieldName").AsString(), "Родитель");
  EXPECT_EQ(ops.Value(0, "Operand2").AsString(), "Код");
  GetLayerSolver().ExecOperations(*tree, *info, 0, *context);
  // Roots step by 100 and their children by 10: A is 100, its children 110 and 120, and B 200. The
  // codes are read from the layer, so the working rows have been moved into it.
  EXPECT_EQ(Rows(*tree, "Код,ПозКод"), (std::vector<std::string>{"A 100", "A1 110", "A2 120", "B 200"}));
  // The code field of the layer shows the levels.
  auto* code = dynamic_cast<TStrFormatedField*>(tree->GetData()->FieldByName("ПозКод"));
  // The cast gives null when the field has another class, and the assertion then stops the test
  // before the pointer is used.
  ASSERT_TRUE(code);
  EXPECT_EQ(code->DisplayFormat(), "a.a.a");
}

}  // namespace
}  // namespace vt
