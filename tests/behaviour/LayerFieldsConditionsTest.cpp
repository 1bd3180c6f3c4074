// The field conditions of a layer: context values "$Layer.<field>" with
// their operators turned into conditions (as SQL text with bound values, or
// as an in-memory filter), and the values the parameter passing hands on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Describes one field of the test layer. Mask and DbName may be left out; an empty DbName makes
// the column name equal to Name.
struct TFieldSpecLayerFieldsConditionsTest {
  const char* Name;
  int Type;
  int Role;
  const char* Mask = "";
  const char* DbName = "";
};

// Builds a layer purely from an in-memory description: first the single layer record is posted,
// then one field record per spec, with IDs counted from 1 in list order.
Ptr<ILayer> NewLayerLayerFieldsConditionsTest(const std::vector<TFieldSpecLayerFieldsConditionsTest>& fields) {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(500);
  ds.FieldByName("Name")->SetAsString("Тест");
  ds.FieldByName("TableName")->SetAsString("LayerData");
  ds.FieldByName("Alias")->SetAsString("Тест.Поля");
  ds.Post();
  TLayerFieldsDescription& f = d->Fields();
  f.DataSet().Open();
  int id = 1;
  for (const auto& spec : fields) {
    f.Append();
    f.SetID(id++);
    f.SetFieldName(spec.Name);
    // Only a spec whose column differs from its name gives DbName. "Длинное" names two columns,
    // "StrField00,StrField01", which makes it the long field that database conditions must leave
    // out.
    f.SetDBName(*spec.DbName ? spec.DbName : spec.Name);
    f.SetDisplayLabel(spec.Name);
    f.SetFieldType(spec.Type);
    f.SetFieldRole(spec.Role);
    f.SetMask(spec.Mask);
    // Fields of type 3 get a size of 255; the other types used here carry 0.
    f.SetFieldSize(spec.Type == 3 ? 255 : 0);
    f.SetSaveIntoDB(true);
    f.Post();
  }
  return Ptr<ILayer>(TLayer::Create(d));
}

class LayerFieldsConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    // The constructor has to be registered after the reset above, because the controller needs it
    // to build conditions and each test starts from cleared global state.
    RegisterConditionConstructor();
    // The mix of types, roles and masks drives the expected results: "Состояние" (type 8) accepts
    // comma lists, "Код" has a mask of two-digit groups, and "Вычисляемое" has role 3.
    layer = NewLayerLayerFieldsConditionsTest({{"Сумма", 2, 2},
                      {"Состояние", 8, 0},
                      {"Код", 6, 1, "99.99.99"},
                      {"Шифр", 22, 1, "AA.AA"},
                      {"Дата", 5, 0},
                      {"Вычисляемое", 1, 3},
                      {"Длинное", 3, 0, "", "StrField00,StrField01"},
                      {"FacialAccCls", 1, 0},
                      {"Имя", 3, 0}});
  }
  void TearDown() override {
    // The layer is released before the global state it was created under is freed.
    layer = nullptr;
    FreeGlobalVars();
  }

  // The condition of the context values as SQL text with the bound values
  // after " | ", or "-" for none.
  std::string Condition(const std::vector<std::pair<std::string, Variant>>& values, int mode = 1) {
    // Each call fills a fresh context, so values from one case cannot leak into the next.
    Ptr<IVariables> context = CoVariables::Create();
    for (const auto& [name, value] : values) context->SetValue(name, value);
    // Mode 1 asks for a database condition and mode 0 for an in-memory filter; operators such as
    // STARTING come out differently in the two.
    auto event = Make<TConditionEvent>(Query<IInterface>(layer), context, static_cast<std::uint8_t>(mode));
    Ptr<IDocCondition> c;
    Make<TLayerFieldsConditionController>()->GetCondition(event.get(), c);
    if (!c) return "-";
    TSqlCondition sql = c->GetSQL();
    std::string text = sql.text;
    // Values are appended in binding order, so the first one belongs to :p1. Dates get a suffix
    // because a date and a string with the same text would otherwise look alike.
    for (const auto& [name, value] : sql.params)
      text += " | " + value.AsString() + (value.type() == VarType::Date ? " (дата)" : "");
    return text;
  }

  Ptr<ILayer> layer;
};

// Runs each context through the controller and compares the complete text, so operator, parameter
// order and bound values are all checked. For example, "01.02.00" under the mask "99.99.99"
// becomes the number 10200, and its zero last group opens the range up to 10299. With "__" in a
// group the value stays text and is matched by LIKE. The operator " not >=" shows that case and
// outer blanks do not matter.
TEST_F(LayerFieldsConditionsTest, ContextValuesBecomeConditions) {
  using V = std::vector<std::pair<std::string, Variant>>;
  struct Case {
    const char* what;
    V values;
    int mode;
    std::string condition;
  } cases[] = {
      {"nothing set", {}, 1, "-"},
      {"other names only", {{"Сумма", Variant(1)}, {"$Layer.Нет", Variant(1)}}, 1, "-"},
      {"blanks and null are not set", {{"$Layer.Сумма", Variant("  ")}, {"$Layer.Имя", Variant::Null()}}, 1, "-"},
      {"plain value", {{"$Layer.Сумма", Variant(100)}}, 1, "Сумма = :p1 | 100"},
      {"negated operator", {{"$Layer.Сумма", Variant(100)}, {"$Layer.Сумма.Ограничение", Variant(" not >=")}}, 1,
       "NOT (Сумма >= :p1) | 100"},
      {"bare NOT negates the default", {{"$Layer.Имя", Variant("а")}, {"$Layer.Имя.Ограничение", Variant("NOT")}}, 1,
       "NOT (Имя = :p1) | а"},
      {"two fields join with AND", {{"$Layer.Сумма", Variant(1)}, {"$Layer.Имя", Variant("x' or '1'='1")}}, 1,
       "Сумма = :p1 AND Имя = :p2 | 1 | x' or '1'='1"},
      {"enumeration list", {{"$Layer.Состояние", Variant("1,2,3")}}, 1, "Состояние IN (:p1, :p2, :p3) | 1 | 2 | 3"},
      {"null operator", {{"$Layer.Имя", Variant("1")}, {"$Layer.Имя.Ограничение", Variant("null")}}, 1,
       "Имя IS NULL"},
      {"not null", {{"$Layer.Имя", Variant("1")}, {"$Layer.Имя.Ограничение", Variant("NOT NULL")}}, 1,
       "NOT (Имя IS NULL)"},
      {"starting in the database", {{"$Layer.Имя", Variant("Опл")}, {"$Layer.Имя.Ограничение", Variant("starting")}},
       1, "Имя STARTING WITH :p1 | Опл"},
      {"starting in memory", {{"$Layer.Имя", Variant("Опл")}, {"$Layer.Имя.Ограничение", Variant("STARTING")}}, 0,
       "Имя LIKE :p1 | Опл*"},
      {"containing in memory", {{"$Layer.Имя", Variant("пл")}, {"$Layer.Имя.Ограничение", Variant("containing")}},
       0, "Имя LIKE :p1 | *пл*"},
      {"classifier subtree", {{"$Layer.Код", Variant("01.02.00")}}, 1, "Код BETWEEN :p1 AND :p2 | 10200 | 10299"},
      {"classifier pattern", {{"$Layer.Код", Variant("01.__.00")}}, 1, "Код LIKE :p1 | 01.__.00"},
      {"range of sums", {{"$Layer.Сумма", Variant("10,20")}, {"$Layer.Сумма.Ограничение", Variant("between")}}, 1,
       "Сумма BETWEEN :p1 AND :p2 | 10 | 20"},
      {"role 3 and long fields stay out of the database",
       {{"$Layer.Вычисляемое", Variant(1)}, {"$Layer.Длинное", Variant("x")}}, 1, "-"},
      {"but filter in memory", {{"$Layer.Вычисляемое", Variant(1)}}, 0, "Вычисляемое = :p1 | 1"},
      {"a personal account lets records without one pass", {{"$Layer.FacialAccCls", Variant(7)}}, 1,
       "FacialAccCls = :p1 OR FacialAccCls IS NULL | 7"},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all cases share one assertion line.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Condition(c.values, c.mode), c.condition);
  }
}

// A list of 600 values must split into 255 + 255 + 90, giving three IN lists. The last chunk
// starts at 2 * 255 + 1 = 511, which is why that value is expected as the first parameter.
TEST_F(LayerFieldsConditionsTest, LongListsAreCutIntoChunksOf255) {
  std::string codes;
  // The comma goes before every number but the first, so the list has no empty entry at either
  // end.
  for (int i = 1; i <= 600; ++i) codes += (i > 1 ? "," : "") + std::to_string(i);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Состояние", Variant(codes));
  // The event is built here rather than through Condition(), because the test needs the condition
  // object itself for its operation code and parameter count.
  auto event = Make<TConditionEvent>(Query<IInterface>(layer), context, 1);
  Ptr<IDocCondition> c;
  Make<TLayerFieldsConditionController>()->GetCondition(event.get(), c);
  // Stops the test on a null condition, which the next lines would dereference.
  ASSERT_TRUE(c);
  // The chunks must be joined with OR: a record matches when its value is in one of them, while
  // AND would demand all three.
  EXPECT_EQ(c->OperationCode(), coOr);
  TSqlCondition sql = c->GetSQL();
  EXPECT_EQ(sql.params.size(), 600u);
  std::size_t ins = 0;
  // Counts the IN lists; searching again from p + 1 steps past the match just found, so the loop
  // ends.
  for (std::size_t p = sql.text.find(" IN ("); p != std::string::npos; p = sql.text.find(" IN (", p + 1)) ++ins;
  EXPECT_EQ(ins, 3u);
  // The newest chunk comes first.
  EXPECT_EQ(sql.params.front().second.AsString(), "511");
}

TEST_F(LayerFieldsConditionsTest, DatesAndErrors) {
  // Both ends of a date range must be bound as dates, not strings. 29.02.2024 is a real day, as
  // 2024 is a leap year.
  EXPECT_EQ(Condition({{"$Layer.Дата", Variant("01.02.2024,29.02.2024")}, {"$Layer.Дата.Ограничение", Variant("between")}}),
            "Дата BETWEEN :p1 AND :p2 | 01.02.2024 (дата) | 29.02.2024 (дата)");
  // A month without its leading zero is accepted and comes back as 15.01.2024.
  EXPECT_EQ(Condition({{"$Layer.Дата", Variant("15.1.2024")}}), "Дата = :p1 | 15.01.2024 (дата)");
  struct Case {
    std::vector<std::pair<std::string, Variant>> values;
    const char* message;
  } cases[] = {
      {{{"$Layer.Сумма", Variant(1)}, {"$Layer.Сумма.Ограничение", Variant("~")}},
       "TLayerFieldsConditionController.GetFieldCondition: операция \"~\" не поддерживается"},
      {{{"$Layer.Сумма", Variant("10")}, {"$Layer.Сумма.Ограничение", Variant("between")}},
       "TLayerFieldsConditionController.GetFieldCondition: невозможно получить первое значение для ограничения по "
       "диапазону для поля Сумма"},
  };
  // The first case uses an unknown operator; the second gives BETWEEN the single value "10", which
  // cannot fill a range.
  for (const Case& c : cases) {
    try {
      Condition(c.values);
      // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::exception& e) {
      // The message is searched for as a part, so text around it does not fail the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // An event without a layer must raise an error even though its context is empty.
  auto event = Make<TConditionEvent>(nullptr, CoVariables::Create(), 1);
  Ptr<IDocCondition> c;
  EXPECT_THROW(Make<TLayerFieldsConditionController>()->GetCondition(event.get(), c), Exception);
}

// The variant decides which names reach the target. With this source, 5 drops every name starting
// with "$", 7 keeps "$BudgetRef" as well, and 6 also keeps the layer reference and group index.
// Variant 3 keeps "$Layer.FacialAccCls" instead of those two.
TEST_F(LayerFieldsConditionsTest, ParameterPassingHandsOnByAssignmentVariant) {
  Ptr<IVariables> source = CoVariables::Create();
  source->SetValue("$Layer.LayerRef", Variant(1000));
  source->SetValue("$Layer.UpdateGroupIndex", Variant(3));
  source->SetValue("$Layer.FacialAccCls", Variant(7));
  source->SetValue("$Layer.Код", Variant(5));
  source->SetValue("$Layer.Код.Ограничение", Variant(">"));
  source->SetValue("$BudgetRef", Variant(2));
  source->SetValue("ОбщийКонтекст", Variant("общий"));
  struct Case {
    int variant;
    // Pairs read target=source. "$Layer.Шифр=$Layer.Код" passes the value on under the new name
    // together with its ".Ограничение" operator, while the pair for "Прочее" adds no name to the
    // target.
    const char* mapping;
    std::vector<std::string> names;
  } cases[] = {
      {6, "", {"$Layer.LayerRef", "$Layer.UpdateGroupIndex", "$BudgetRef", "ОбщийКонтекст"}},
      {7, "", {"$BudgetRef", "ОбщийКонтекст"}},
      {5, "", {"ОбщийКонтекст"}},
      {3, "", {"$Layer.FacialAccCls", "$BudgetRef", "ОбщийКонтекст"}},
      {1, "$Layer.Шифр=$Layer.Код,Прочее=ОбщийКонтекст",
       {"$Layer.Шифр", "$Layer.Шифр.Ограничение", "$Layer.FacialAccCls", "$BudgetRef", "ОбщийКонтекст"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    Ptr<IVariables> target = CoVariables::Create();
    auto event = Make<TAssignParamsEvent>(nullptr, source, target, c.variant);
    // An empty mapping is not set at all, so those cases run on an event without renaming.
    if (*c.mapping) event->SetRenameMapping(c.mapping);
    Make<TLayerFieldsAssignParamsController>()->AssignParams(event.get());
    std::vector<std::string> names;
    for (int i = 0; i < target->Count(); ++i) names.push_back(target->NameAt(i));
    // Comparing whole vectors checks the order of the names too, and fails on a name that should
    // have been held back.
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace vt
