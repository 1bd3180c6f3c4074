// The filter by detail fields over the demo database, through the two names
// its unit registers: a layer's records filtered by conditions on its own
// fields and on its details' fields, values kept as values, classifier
// ranges, the errors of unknown fields, operators and dynamic details, and
// the detail mappings of two layers that share a detail path.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/controllers/FilterByDetail.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// Returns the text of the std::exception that fn throws, or a marker when it throws nothing, so a
// missing error fails the later search with a readable value. Anything not derived from
// std::exception passes through to the test runner.
std::string ErrorOfFilterByDetailDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Adds three layers of its own to the demo database once for the suite. The tests then go through
// the same steps: open a layer with its flag field, run the filter controller on it, and collect
// the field values of the records still visible.
class FilterByDetailDbTest : public demotest::DemoDbSuite {
 protected:
  // The alias is pasted between single quotes without escaping, so it must not contain a quote
  // itself.
  static void Layer(int id, const char* alias) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", 'Т', 1, " +
         "'LayerData', '" + alias + "')");
  }
  // Describes one field of a layer. Empty texts and a zero naturalKey are stored as NULL, only
  // type 3 gets a size (64), and the name doubles as the display label. The position is the last
  // two digits of the ID: 8977402 gives 2, so the IDs within a layer also fix the order of its
  // fields.
  static void Field(int id, int layer, const std::string& name, const std::string& db, int type, int role,
                    const std::string& cls, const std::string& linked, const std::string& mask, int naturalKey) {
    auto text = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "ClsName, LinkedName, Mask, NaturalKey, FieldPosition) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', " + text(db) + ", " +
         std::to_string(type) + ", " + std::to_string(role) + ", " + (type == 3 ? "64" : "NULL") + ", " + text(cls) +
         ", " + text(linked) + ", " + text(mask) + ", " + (naturalKey ? std::to_string(naturalKey) : "NULL") + ", " +
         std::to_string(id % 100) + ")");
  }

  // The base set-up runs first and the inserts follow it. The IDs are fixed numbers, so they must
  // not clash with each other or with rows the demo database already has.
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // A second owner of the request lines, keyed by its own number field.
    Layer(8977400, "Тест.Заявки2");
    Field(8977401, 8977400, "Номер2", "StrField00", 3, 1, "", "", "", 1);
    // The link reads detail field first, owner field second: a line belongs to the record whose
    // Номер2 equals the line's НомерЗаявки. The detail itself has no database column, hence the
    // empty name that becomes NULL.
    Field(8977402, 8977400, "Строки", "", 14, 3, "Бюджет.Заявки.Строки", "НомерЗаявки=Номер2", "", 0);
    // З-001 is also a request number in the demo data, so this record finds that request's lines
    // through the link. The record З-009 below is the one the detail filter has to hide.
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977411, 8977400, 'З-001')");
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977412, 8977400, 'З-009')");
    // Classifier codes with names that look like filter text.
    Layer(8977500, "Тест.Кбк");
    // The mask splits the code into pairs of digits. Of the four codes stored below, 10200, 10201
    // and 10299 fall into the range that starts at 10200, and 10300 lies just past its end.
    Field(8977501, 8977500, "Код", "IntField00", 6, 1, "", "", "99.99.99", 1);
    Field(8977502, 8977500, "Наименование", "StrField00", 3, 1, "", "", "", 0);
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977511, 8977500, 10200, 'Аб')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977512, 8977500, 10201, "
         "'x\", 1=1')");
    // The doubled quote is SQL escaping; the stored name is О'Нил with one quote.
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977513, 8977500, 10299, 'О''Нил')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8977514, 8977500, 10300, 'А*б')");
    // A dynamic detail.
    Layer(8977600, "Тест.Динамика");
    // This field holds the alias of the detail's layer, and the detail Д below names the field
    // instead of a layer. Which layer the detail shows therefore depends on the record, which
    // makes it dynamic.
    Field(8977601, 8977600, "Вид", "StrField00", 3, 1, "", "", "", 1);
    Field(8977602, 8977600, "Д", "", 19, 3, "Вид", "", "", 0);
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (8977611, 8977600, 'Бюджет.Заявки.Строки')");
  }

  // The unit's routine is registered before the base set-up, so whatever that set-up initialises
  // already finds the unit and the two controller names can be created by Run.
  void SetUp() override {
    SetModuleInitRoutine(kFilterByDetailUnit, &InitModule_uFilterByDetail);
    DemoDbSuite::SetUp();
  }

  static void Run(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }

  // The layer opened, with the flag field when asked.
  Ptr<ILayer> Open(const std::string& alias, bool withSign = true) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    // The flag field has to be added before Open below, because the controller leaves a layer that
    // is already open without it, and filtering such a layer changes nothing.
    if (withSign) {
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}});
      Run(kAddFilterSignController, bag.get());
    }
    layer->Open(CoVariables::Create(), true);
    return layer;
  }

  // Conditions reach the controller as one variables object. The cache entry is put into the bag
  // only when a cache is given, so a call without one leaves the name out instead of passing a
  // null.
  static void Filter(const Ptr<ILayer>& layer, const Ptr<IVariables>& vars, const Ptr<IObjectCache>& cache = nullptr) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                       {"ПараметрыФильтрации", Variant(Ptr<IInterface>(vars))}});
    if (cache) bag->Set_Value("Кэш", Variant(Ptr<IInterface>(cache)));
    Run(kFilterByDetailController, bag.get());
  }

  // Collects the field's texts from the records the data set still shows. A set drops order and
  // duplicates, and the walk leaves the cursor at the end of the data.
  static std::set<std::string> Values(const Ptr<ILayer>& layer, const char* field) {
    std::set<std::string> r;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next()) r.insert(d.FieldByName(field)->AsString());
    return r;
  }

  // Builds a variables object from name and value pairs. A value may be another such object, which
  // is how the conditions of a detail are nested under the detail's name.
  static Ptr<IVariables> Vars(std::initializer_list<std::pair<std::string, Variant>> items) {
    Ptr<IVariables> v = CoVariables::Create();
    for (const auto& [n, x] : items) v->SetValue(n, x);
    return v;
  }
};

// The condition on code 1 would leave one record of the five; without the flag field all five
// remain and no error is raised.
TEST_F(FilterByDetailDbTest, ALayerWithoutTheFlagFieldStaysAsItIs) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов", false);
  Filter(kinds, Vars({{"$Filter.Код", Variant(1)}}));
  EXPECT_EQ(kinds->GetData()->RecordCount(), 5);
  // The flag is added only to a layer not yet open.
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(kinds))}});
  Run(kAddFilterSignController, bag.get());
  EXPECT_EQ(kinds->GetData()->FindField(kFilterSignField), nullptr);
}

// Each row opens its own layer, so no filter carries over from the row before. The rows cover
// operators in either case, lists with blanks and quotes, and texts that would change the
// condition if they were pasted in unescaped.
TEST_F(FilterByDetailDbTest, ConditionsOnTheLayersOwnFields) {
  struct Case {
    const char* alias;
    const char* field;
    Variant value;
    const char* op;  // nullptr: no operator
    // The field whose values are compared with the expected set; it may differ from the filtered
    // one, as when a name is filtered and the codes are shown.
    const char* shown;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"НСИ.ВидыРасходов", "Код", Variant(std::string("1,2")), "IN", "Код", {"1", "2"}},
      {"НСИ.ВидыРасходов", "Код", Variant(std::string("1, 4,\"5\"")), "in", "Код", {"1", "4", "5"}},
      {"НСИ.ВидыРасходов", "Код", Variant(3), ">=", "Код", {"3", "4", "5"}},
      {"Тест.Кбк", "Наименование", Variant(std::string("Аб")), "STARTING", "Код", {"10200"}},
      // Wildcards are characters of the text.
      {"Тест.Кбк", "Наименование", Variant(std::string("*")), "CONTAINING", "Код", {"10300"}},
      {"Тест.Кбк", "Наименование", Variant(std::string("x\", 1=1")), "=", "Код", {"10201"}},
      {"Тест.Кбк", "Наименование", Variant(std::string("О'Нил")), nullptr, "Код", {"10299"}},
      {"Тест.Кбк", "Наименование", Variant(std::string("' or 1=1 or '")), nullptr, "Код", {}},
      // A classifier code without an operator: its range under the mask.
      {"Тест.Кбк", "Код", Variant(10200), nullptr, "Код", {"10200", "10201", "10299"}},
      {"Тест.Кбк", "Код", Variant(std::string("10200")), "between", "Код", {"10200", "10201", "10299"}},
      {"Тест.Кбк", "Код", Variant(10201), "=", "Код", {"10201"}},
  };
  for (const Case& c : cases) {
    Ptr<ILayer> layer = Open(c.alias);
    Ptr<IVariables> vars = Vars({{std::string("$Filter.") + c.field, c.value}});
    // The operator is a second variable beside the value, such as $Filter.Код.Ограничение. With
    // nullptr that variable is not created at all, which for a masked code gives the range and for
    // a text gives equality.
    if (c.op) vars->SetValue(std::string("$Filter.") + c.field + ".Ограничение", Variant(std::string(c.op)));
    Filter(layer, vars);
    EXPECT_EQ(Values(layer, c.shown), c.expected) << c.alias << " " << c.field << " " << (c.op ? c.op : "");
  }
}

// A refused condition must name the offending value, operator or field and carry the controller's
// class name in its message. The full record count afterwards shows that a failed call hides
// nothing.
TEST_F(FilterByDetailDbTest, RefusedConditions) {
  struct Case {
    Ptr<IVariables> vars;
    const char* message;
  };
  const std::vector<Case> cases = {
      {Vars({{"$Filter.Код", Variant(std::string("1,x"))}, {"$Filter.Код.Ограничение", Variant(std::string("IN"))}}),
       "значение \"x\" не подходит полю \"Код\""},
      {Vars({{"$Filter.Код", Variant(std::string("1) or (1=1"))}}), "не подходит полю \"Код\""},
      {Vars({{"$Filter.Код", Variant(1)}, {"$Filter.Код.Ограничение", Variant(std::string("~"))}}),
       "неизвестная операция: \"~\""},
      {Vars({{"$Filter.НетПоля", Variant(1)}}), "поле \"НетПоля\" в детализации не найдено"},
  };
  for (const Case& c : cases) {
    Ptr<ILayer> layer = Open("НСИ.ВидыРасходов");
    const std::string e = ErrorOfFilterByDetailDbTest([&] { Filter(layer, c.vars); });
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
    EXPECT_NE(e.find("TSetLayerFilterByDetail"), std::string::npos) << e;
    EXPECT_EQ(layer->GetData()->RecordCount(), 5);
  }
  Ptr<ILayer> dynamic = Open("Тест.Динамика");
  // The condition is refused although the record names an existing layer in Вид. The inner
  // variable carries the full path $Filter.Д.Сумма, not just the field name.
  const std::string e =
      ErrorOfFilterByDetailDbTest([&] { Filter(dynamic, Vars({{"$Filter.Д", Variant(Ptr<IInterface>(Vars({{"$Filter.Д.Сумма", Variant(1)}})))}})); });
  EXPECT_NE(e.find("Фильтрация по полям динамической детализации не поддерживается: имя детализации Д , слой "
                   "Тест.Динамика"),
            std::string::npos)
      << e;
}

// A request is judged by conditions on its lines, optionally combined with conditions on its own
// fields. The last row matches no line, and the result must then be empty, not the unfiltered set.
TEST_F(FilterByDetailDbTest, ConditionsOnDetailFields) {
  struct Case {
    Ptr<IVariables> lines;
    Ptr<IVariables> own;
    std::set<std::string> expected;
  };
  // Inside the nested object the names repeat the detail's path, as in $Filter.Строки.Сумма,
  // together with the matching operator variable.
  auto lines = [](const char* field, const Variant& v, const char* op) {
    return Vars({{std::string("$Filter.Строки.") + field, v},
                 {std::string("$Filter.Строки.") + field + ".Ограничение", Variant(std::string(op))}});
  };
  const std::vector<Case> cases = {
      {lines("Примечание", Variant(std::string("Аб")), "STARTING"), nullptr, {"З-001"}},
      {lines("Сумма", Variant(35000), ">"), nullptr, {"З-001"}},
      {lines("Сумма", Variant(20000), "<"), nullptr, {"З-002"}},
      {lines("Примечание", Variant(std::string("")), "NULL"), nullptr, {"З-002"}},
      // A condition of the layer's own and one of a detail: both must hold.
      {lines("Сумма", Variant(10000), ">"), Vars({{"$Filter.Номер", Variant(std::string("З-002"))}}), {"З-002"}},
      {lines("Сумма", Variant(1000000), ">"), nullptr, {}},
  };
  for (const Case& c : cases) {
    Ptr<ILayer> requests = Open("Бюджет.Заявки");
    // The detail's conditions are added to the case's own object when there is one, so that object
    // is changed. This is harmless because each case is run once.
    Ptr<IVariables> vars = c.own ? c.own : CoVariables::Create();
    vars->SetValue("$Filter.Строки", Variant(Ptr<IInterface>(c.lines)));
    Filter(requests, vars);
    EXPECT_EQ(Values(requests, "Номер"), c.expected);
  }
}

// Both layers call their detail Строки and use the same line layer, but link it through Номер and
// Номер2. A mapping remembered by path alone and shared between the calls would make the second
// filter look for a field its layer does not have.
TEST_F(FilterByDetailDbTest, TwoLayersWithOneDetailPathKeepTheirOwnMappings) {
  auto vars = [] {
    return Vars({{"$Filter.Строки", Variant(Ptr<IInterface>(Vars(
                                        {{"$Filter.Строки.Примечание", Variant(std::string("Аб"))},
                                         {"$Filter.Строки.Примечание.Ограничение", Variant(std::string("STARTING"))}})))}});
  };
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Filter(requests, vars());
  EXPECT_EQ(Values(requests, "Номер"), (std::set<std::string>{"З-001"}));
  Ptr<ILayer> second = Open("Тест.Заявки2");
  Filter(second, vars());
  EXPECT_EQ(Values(second, "Номер2"), (std::set<std::string>{"З-001"}));

  // With an object cache the details and mappings are kept there and used
  // again by the next call on the same layer.
  auto cache = Make<TObjectCache>();
  Ptr<ILayer> again = Open("Бюджет.Заявки");
  Filter(again, vars(), Ptr<IObjectCache>(cache));
  EXPECT_TRUE(cache->Contains("КэшСлоев"));
  EXPECT_TRUE(cache->Contains("КэшМаппинга"));
  // The mapping is kept under the detail's path and puts the owner's field first, the reverse of
  // the order in the link text that the set-up writes.
  EXPECT_EQ(cache->Get("КэшМаппинга").AsItf<IVariables>()->Value("Строки").AsString(), "Номер=НомерЗаявки");
  Ptr<ILayer> third = Open("Бюджет.Заявки");
  Filter(third, vars(), Ptr<IObjectCache>(cache));
  EXPECT_EQ(Values(third, "Номер"), (std::set<std::string>{"З-001"}));
  cache->Clear();
}

// Checks the condition builder directly, without a layer. Every row passes the same mask, yet only
// the type 6 row without an operator becomes a range: 10200 gives 10200 to 10299. Quotes inside a
// text are doubled, list items are written as numbers when the field is an integer, and the null
// operator ignores the value.
TEST_F(FilterByDetailDbTest, ConditionTexts) {
  struct Case {
    const char* field;
    const char* value;
    const char* op;
    // Uses the same type numbers as the field descriptions in the set-up: 3 for the text fields
    // and 6 for the masked code.
    int type;
    bool integer;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Код", "1,2", "IN", 1, true, "[Код] IN (1, 2)"},
      {"Код", "Аб", "STARTING", 3, false, "POS('Аб', [Код]) = 1"},
      {"Код", "x", "=", 3, false, "[Код] = 'x'"},
      {"Код", "x', 1=1", "=", 3, false, "[Код] = 'x'', 1=1'"},
      {"Код", "10200", "", 6, true, "[Код] BETWEEN 10200 AND 10299"},
      {"Код", "", "null", 3, false, "[Код] IS NULL"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetailFilterConditionText(c.field, c.value, c.op, "99.99.99", c.type, c.integer, false), c.expected);
}

}  // namespace
}  // namespace vt
