// Summary forms over the demo data in an embedded database, through the
// layers manager and the registered names: the three description lists and
// their mapping texts, the lookups, the calculation layer "<form>.$Calc"
// (its fields and formulas, its build on request, the passing of the form's
// context to the sources) and its computation from the demo sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/TakeFromText.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Checks how the descriptions of a summary form become formulas and how those formulas become
// rows. The mapping parsers are tested on plain strings; the other tests work on a private copy of
// a demo database, which they may alter by SQL followed by a restart. The expected values lean on
// the demo data: source А has two sums and a parameter mapping, Б a filter and a context mapping,
// and В is calculated from two primary forms. Calc() yields the layer with its formulas,
// Computed() also fills it with rows, and two helpers flatten fields and rows into maps that can
// be compared whole.
constexpr const char* kSummaryForm = "Демо.Свод";
constexpr const char* kSummaryCalc = "Демо.Свод.$Calc";
constexpr const char* kSourceA = "Демо.Свод.ИсточникА";
constexpr const char* kSourceB = "Демо.Свод.ИсточникБ";
constexpr const char* kSourceV = "Демо.Свод.ИсточникВ";

// Turns a thrown message into a value, so that the exact text can be compared with EXPECT_EQ.
std::string ErrorOfSummary(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  // A marker and not an empty string: a call that wrongly succeeds then shows up plainly in the
  // failure output.
  return "<no error>";
}

// The defaults matter: the tests read fields with operator[] on a map, which inserts this empty
// entry for an unknown name. Where zeros or an empty formula are the expected result, ask count()
// first.
struct TSummaryField {
  int role = 0, type = 0, position = 0;
  bool hidden = false;
  std::string formula;
};

std::map<std::string, TSummaryField> FieldsOfSummary(ILayer& layer) {
  std::map<std::string, TSummaryField> out;
  // The walk moves a cursor, so it runs on a clone and not on the layer's own description.
  Ptr<ILayerFieldsDescription> f = layer.GetDescription()->GetFieldsDescription()->CloneDescription();
  for (f->First(); !f->GetEOF(); f->Next())
    out[f->GetFieldName()] = {f->GetFieldRole(), f->GetFieldType(), f->GetFieldPosition(), f->GetHidden(),
                              f->GetFormula()};
  return out;
}

// Rows of a computed layer: "КодБК/Год/Ист" -> "Сумма/Сумма1".
std::map<std::string, std::string> RowsOfSummary(ILayer& layer) {
  std::map<std::string, std::string> out;
  TStaticSet& d = *layer.GetData();
  // A field that does not exist and a null both read as "-". Sources that map no Сумма1 therefore
  // show up as "30/-".
  auto text = [&](const char* n) {
    TField* f = d.FindField(n);
    return f && !f->IsNull() ? f->AsString() : std::string("-");
  };
  // Rows are stored by key, not added up: if two rows had the same three key values, the later one
  // would replace the earlier. This loop also moves the cursor of the layer's own data.
  for (d.First(); !d.Eof(); d.Next())
    out[text("КодБК") + "/" + text("Год") + "/" + text("Ист")] = text("Сумма") + "/" + text("Сумма1");
  return out;
}

// The template database is created once for the suite and each test starts on its own copy, so
// rows inserted or deleted by one test do not show in the next and the tests may run in any order.
class SummaryLayersDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("summary-layers"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] { RegisterConditionConstructor(); });
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // The query manager is shared, so parameters left by an earlier query are cleared before this
    // text runs.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Replaces the sources of the demo form by the given rows (source alias,
  // token, keys, sums, filter, context mapping, parameter mapping).
  void SetSources(const std::vector<std::vector<std::string>>& rows) {
    // Clearing the old rows first also frees their IDs: numbering starts again at 9300001 on each
    // call, and a test may call this repeatedly.
    Exec("DELETE FROM LayerData WHERE LayerRef = 8670010");
    int id = 9300001;
    for (const auto& r : rows) {
      std::string values;
      // Each row must hold exactly seven cells, for StrField01 to StrField07; the form's alias
      // before them and the two zeros after them are fixed. The word NULL goes in unquoted as an
      // SQL null, other text is quoted with its apostrophes doubled, so O'Brien is written as
      // 'O''Brien'.
      for (const std::string& v : r)
        values += ", " + (v == "NULL" ? v : "'" + ReplaceAll(v, "'", "''") + "'");
      Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, "
           "StrField05, StrField06, StrField07, IntField00, IntField01) VALUES (" +
           std::to_string(id++) + ", 8670010, 'Демо.Свод'" + values + ", 0, 0)");
    }
    // A calculation layer is built once and then served from its registered description. Without
    // the restart a second call within one test would still see the formulas of the previous
    // sources.
    Restart();
  }
  Ptr<ILayer> Calc() { return Make<TSummaryLayersHelper>()->CreateSummaryCalcLayer(kSummaryForm); }
  // Runs the whole path: open the stored form, give it the caller's context, build the calculation
  // layer, compute it. The context has to be on the form before the computation, which takes it
  // from there. With no sources given, the computation finds the source layers itself; a given map
  // replaces those it names.
  Ptr<ILayer> Computed(IVariables* formContext = nullptr, const Ptr<TInterfaceMap>& sources = nullptr) {
    Ptr<ILayer> form = OpenWhere(*manager_, kSummaryForm, {}, {}, nullptr, TOpenRows::Stored);
    if (formContext)
      for (int i = 0; i < formContext->Count(); ++i)
        form->GetContextParams()->SetValue(formContext->NameAt(i), formContext->ValueAt(i));
    Ptr<ILayer> calc = Calc();
    ComputeSummaryCalcLayer(*form, *calc, TSummaryCalcCaller::Display, sources);
    return calc;
  }

  // Written by SetUpTestSuite and read by each SetUp; static because the suite-level functions run
  // without a test object.
  static inline std::string template_;
};

TEST(SummaryMappingTest, SplittingRulesAndHostileTexts) {
  using M = TSummaryNameMap;
  // Delimited splitting (keys: a bare item maps to itself; sums: to nothing).
  const std::vector<std::tuple<std::string, bool, M>> delimited = {
      {"КодБК", true, {{"КодБК", "КодБК"}}},
      {" КодБК = КБК , Год ", true, {{"КодБК", "КБК"}, {"Год", "Год"}}},
      {"Ист='A,B',Год", true, {{"Ист", "'A,B'"}, {"Год", "Год"}}},
      {"Код=Concat(a,b),Год", true, {{"Код", "Concat(a,b)"}, {"Год", "Год"}}},
      {"Сумма", false, {{"", ""}}},
      {"Сумма=Объем,Сумма1=Объем1", false, {{"Сумма", "Объем"}, {"Сумма1", "Объем1"}}},
      {"Б=1,А=2,Б=3", true, {{"Б", "3"}, {"А", "2"}}},  // the text's order; a repeated name keeps its place
      {"", true, {}},
  };
  // The flag decides what a bare item means: with true "Год" becomes Год=Год, with false "Сумма"
  // becomes a pair of two empty strings. Commas inside quotes or parentheses do not split, as in
  // Concat(a,b).
  for (const auto& [text, bare, expected] : delimited)
    EXPECT_EQ(ParseSummaryDelimitedMapping(text, bare), expected) << text;
  // Comma text: blanks separate too; double quotes keep an item whole.
  const std::vector<std::pair<std::string, M>> comma = {
      {"КодБК=КодБК Год=Год", {{"КодБК", "КодБК"}, {"Год", "Год"}}},
      {"\"Наим=Имя Полное\",Год=Год", {{"Наим", "Имя Полное"}, {"Год", "Год"}}},
      {"Код", {{"Код", ""}}},
  };
  // A bare item differs here from the delimited form: "Код" keeps its name and gets an empty
  // value.
  for (const auto& [text, expected] : comma) EXPECT_EQ(ParseSummaryCommaTextMapping(text), expected) << text;

  // Hostile texts: an unclosed quote or parenthesis, an apostrophe in a
  // name, NUL and odd bytes, deep nesting, a very long text. Nothing
  // breaks; every item is accounted for.
  EXPECT_EQ(ParseSummaryDelimitedMapping("Ист=O'Brien", true), (M{{"Ист", "O'Brien"}}));
  // Splitting at every comma would give three items: A, c and D. The bound of two demands that the
  // open parenthesis holds at least one comma back, without fixing how the rest is recovered.
  EXPECT_LE(ParseSummaryDelimitedMapping("A=(b,c,D", true).size(), 2u);
  EXPECT_LE(ParseSummaryDelimitedMapping("A=\"b,c,D", true).size(), 2u);
  // The explicit length 4 keeps the NUL and the byte after it; built from the bare literal, the
  // string would end after "A=".
  const TSummaryNameMap odd = ParseSummaryDelimitedMapping(std::string("A=\0\xff", 4) + ",B", true);
  // Stops the test before back() is called on an empty map.
  ASSERT_FALSE(odd.empty());
  EXPECT_LE(odd.size(), 3u);
  EXPECT_EQ(odd.back(), (std::pair<std::string, std::string>{"B", "B"}));
  // 10001 characters without a comma form one bare item, however deep the nesting.
  EXPECT_EQ(ParseSummaryDelimitedMapping(std::string(5000, '(') + "x" + std::string(5000, ')'), true).size(), 1u);
  std::string longText;
  // The text ends with a comma, so the exact count of 20000 below also shows that an empty last
  // item adds no entry.
  for (int i = 0; i < 20000; ++i) longText += "K" + std::to_string(i) + "=V" + std::to_string(i) + ",";
  const M longMap = ParseSummaryDelimitedMapping(longText, true);
  ASSERT_EQ(longMap.size(), 20000u);
  EXPECT_EQ(longMap.back(), (std::pair<std::string, std::string>{"K19999", "V19999"}));
  EXPECT_EQ(ParseSummaryCommaTextMapping(std::string(100000, ' ')).size(), 0u);
}

TEST_F(SummaryLayersDbTest, UnitRegistersTheListsAndItsControllers) {
  for (const char* alias : {kSummaryInfoAlias, kSummarySourceAlias, kSummaryDataLayerAlias}) {
    EXPECT_TRUE(EntityListFactory()->KnowsAlias(alias)) << alias;
    EXPECT_TRUE(SystemEntityList(alias)) << alias;
  }
  // No name still waiting for its implementation may belong to this unit; n.Name tells which one
  // was left over.
  for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Unit, kSummaryLayersUnit) << n.Name;
}

TEST_F(SummaryLayersDbTest, DescriptionsTheirMapsAndCaching) {
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(kSummaryForm);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetSourceFieldName(), "Ист");
  EXPECT_FALSE(info->GetSoftControl());
  Ptr<IList> sources = info->GetSources();
  ASSERT_EQ(sources->Count(), 3);
  // Compares addresses, not contents: a second fetch would give a different list object.
  EXPECT_EQ(sources.get(), info->GetSources().get());  // fetched once
  std::vector<std::string> order;
  for (int i = 0; i < sources->Count(); ++i)
    order.push_back(Query<TSummaryTableSourceDef>(sources->Get(i).AsItf<IInterface>())->GetSourceAlias());
  EXPECT_EQ(order, (std::vector<std::string>{kSourceA, kSourceB, kSourceV}));
  // An unknown form gives an empty pointer here, while building a calculation layer for it throws.
  EXPECT_FALSE(FindSummaryInfo("Демо.Нет"));

  Ptr<TSummaryTableSourceDef> b = FindSummarySource(kSummaryForm, kSourceB);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetKeyMap(), (TSummaryNameMap{{"КодБК", "КБК"}, {"Год", "Год"}}));
  EXPECT_EQ(b->GetSumMap(), (TSummaryNameMap{{"Сумма", "Объем"}}));
  EXPECT_EQ(b->GetFilter(), "Утвержден=1");
  EXPECT_FALSE(b->GetIsCalcSource());
  // Setting the filter leaves the maps; setting the key mapping rebuilds
  // the key map on its next read.
  b->SetFilter("Утвержден=0");
  // This read follows SetFilter. The count stays at 1, so the map built by the first read is still
  // in use.
  b->GetKeyMap();
  EXPECT_EQ(b->KeyMapBuilds(), 1);
  b->SetSourceKeyMapping("КодБК=КБК");
  EXPECT_EQ(b->GetKeyMap(), (TSummaryNameMap{{"КодБК", "КБК"}}));
  EXPECT_EQ(b->KeyMapBuilds(), 2);
  // Neither setter touched the sum map, so its single build from the first read still stands.
  EXPECT_EQ(b->SumMapBuilds(), 1);

  Ptr<TSummaryTableSourceDef> a = FindSummarySource(kSummaryForm, kSourceA);
  EXPECT_EQ(a->GetParameterMapping(), "Код=КодИсточника");
  Ptr<TSummaryTableSourceDef> v = FindSummarySource(kSummaryForm, kSourceV);
  EXPECT_TRUE(v->GetIsCalcSource());
  Ptr<IList> primary = v->GetDataLayers();
  ASSERT_EQ(primary->Count(), 2);
  Ptr<TSummaryTableDataLayerDef> pa = Query<TSummaryTableDataLayerDef>(primary->Get(0).AsItf<IInterface>());
  Ptr<TSummaryTableDataLayerDef> pb = Query<TSummaryTableDataLayerDef>(primary->Get(1).AsItf<IInterface>());
  EXPECT_EQ(pa->GetDataLayerAlias(), "Демо.Свод.ПервичнаяА");
  // Comma text: the blank separates the two items.
  EXPECT_EQ(pa->GetKeyMap(), (TSummaryNameMap{{"КодБК", "КодБК"}, {"Год", "Год"}}));
  // This flag decides whether an ignored primary form is replaced by an empty layer; the
  // controller parameter test below relies on А being local and Б foreign.
  EXPECT_FALSE(pa->GetIsForeignTable());
  EXPECT_TRUE(pb->GetIsForeignTable());
}

TEST_F(SummaryLayersDbTest, LookupsOfTheFormOfALayerAndTheLinkingSource) {
  // A layer that is a source of the demo form and a primary form of another.
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField00) "
       "VALUES (9300001, 8670030, 'Демо.Другой', 'Демо.Свод.ИсточникВ', 'Демо.Свод.ИсточникА', 'КодБК', 0)");
  Restart();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kSourceB, kSummaryForm}, {"Демо.Свод.ПервичнаяА", kSummaryForm}, {kSourceA, kSummaryForm},
      {"Демо.Расходы", ""}};
  // ИсточникА now has two links, as a source of the demo form and as a primary form of
  // Демо.Другой. The source link wins. A layer with no link at all gives an empty string and no
  // error.
  for (const auto& [layer, form] : cases) EXPECT_EQ(SummaryFormOfLayer(layer), form) << layer;

  Ptr<TSummaryLayersHelper> helper = Make<TSummaryLayersHelper>();
  EXPECT_EQ(helper->GetSourceInfo(kSummaryForm, kSourceB)->GetSourceAlias(), kSourceB);
  // A primary form is resolved to the source it feeds: ПервичнаяБ belongs to В, so В's description
  // comes back.
  EXPECT_EQ(helper->GetSourceInfo(kSummaryForm, "Демо.Свод.ПервичнаяБ")->GetSourceAlias(), kSourceV);
  EXPECT_EQ(ErrorOfSummary([&] { helper->GetSourceInfo(kSummaryForm, "Демо.Расходы"); }),
            "Обновление сводной формы \"Демо.Свод\" из слоя \"Демо.Расходы\" невозможно: слои не связаны");
  EXPECT_EQ(ErrorOfSummary([&] { helper->CreateSummaryCalcLayer("Демо.Нет"); }),
            "Не найдено описание сводной формы \"Демо.Нет\"");
}

TEST_F(SummaryLayersDbTest, CalculationLayerOfTheDemoForm) {
  Ptr<ILayer> calc = Calc();
  // Taken after the first build, so that the second request at the end can be shown to add no
  // prototype.
  const int built = manager_->PrototypeCount();
  EXPECT_EQ(calc->GetAlias(), kSummaryCalc);
  // The form's own ID with the sign turned, which ties the generated layer to its form.
  EXPECT_EQ(calc->GetLayerID(), -8670040);
  EXPECT_TRUE(calc->IsCalculatedLayer());
  EXPECT_TRUE(calc->GetDescription()->GetReadOnly());
  std::map<std::string, TSummaryField> f = FieldsOfSummary(*calc);
  // Sources in the order of their list: А gives S0 (Сумма) and S1
  // (Сумма1), Б S2, В S3.
  EXPECT_EQ(f["Сумма"].formula, "\"S0+S2+S3\"");
  EXPECT_EQ(f["Сумма1"].formula, "\"S1\"");
  EXPECT_EQ(f["Сумма"].role, 2);
  // The key mapping is extended by a constant, the source's token as the value of Ист. That keeps
  // rows of different sources apart even when their other keys agree.
  EXPECT_EQ(f["S0"].formula, "ВзятьИз(\"Демо.Свод.ИсточникА\",\"Сумма\",\"КодБК,Год,Ист='А'\",да)");
  // A source with a filter gets another function name and the filter as an extra last argument;
  // its own field names stand to the right of the equals signs.
  EXPECT_EQ(f["S2"].formula,
            "ВзятьИзСФильтром(\"Демо.Свод.ИсточникБ\",\"Объем\",\"КодБК=КБК,Год,Ист='Б'\",да,\"Утвержден=1\")");
  EXPECT_EQ(f["S0"].role, 3);
  EXPECT_EQ(f["S0"].type, 4);
  // Far behind the form's own fields, whose positions end at 10000000 in the field pass test
  // below.
  EXPECT_EQ(f["S0"].position, 990000000);
  // The parameter mapping of А: the hidden D0, and Код becomes a key.
  EXPECT_EQ(f["D0"].formula,
            "ВзятьИзСингл(\"Демо.Свод.ИсточникА\",\"Код=КодИсточника\",\"КодБК,Год,Ист='А'\",нет,\"\",1)");
  // D0 carries parameters rather than a sum, hence its own role 5 beside role 3 of the S fields.
  EXPECT_TRUE(f["D0"].hidden);
  EXPECT_EQ(f["D0"].role, 5);
  for (const char* key : {"КодБК", "Год", "Ист", "Код"}) EXPECT_EQ(f[key].role, 1) << key;
  EXPECT_EQ(f["КодБК"].position, 0);

  // Built once: a second layer comes from the registered description.
  Ptr<ILayer> again = Calc();
  // A new layer object over the same description: callers do not share data, while the costly
  // build is not repeated.
  EXPECT_NE(again.get(), calc.get());
  EXPECT_EQ(manager_->PrototypeCount(), built);
  EXPECT_EQ(again->GetLayerID(), -8670040);
}

TEST_F(SummaryLayersDbTest, FormulasOfOneAndTwoSourcesAndEscapedTokens) {
  // One source: "S0" and a take-from field.
  SetSources({{kSourceA, "А", "КодБК,Год", "Сумма=Сумма", "NULL", "NULL", "NULL"}});
  std::map<std::string, TSummaryField> one = FieldsOfSummary(*Calc());
  EXPECT_EQ(one["Сумма"].formula, "\"S0\"");
  EXPECT_EQ(one.count("Сумма1"), 0u);  // neither key nor summed: gone
  // Without a parameter mapping Код stays an ordinary field; in the demo setup the mapping of А
  // turns it into a key with role 1.
  EXPECT_EQ(one["Код"].role, 0);      // role 0 is left alone
  EXPECT_EQ(one.count("D0"), 0u);

  // Two sources, the second filtered by a text with a comma and with a
  // token holding an apostrophe: both reach the solver as they are.
  const std::string filter = "КБК in ('0101','0103'), \"x\"";
  SetSources({{kSourceA, "А", "КодБК,Год", "Сумма=Сумма", "NULL", "NULL", "NULL"},
              {kSourceB, "O'Brien", "КодБК=КБК,Год", "Сумма=Объем", filter, "NULL", "NULL"}});
  std::map<std::string, TSummaryField> two = FieldsOfSummary(*Calc());
  EXPECT_EQ(two["Сумма"].formula, "\"S0+S1\"");
  // The formula is read back with the solver's own parser, so the test checks what the solver
  // receives and not one particular way of escaping.
  TGetInFormula parsed;
  ASSERT_TRUE(ParseGetInFunction(two["S1"].formula, parsed)) << two["S1"].formula;
  EXPECT_EQ(parsed.Kind, gikGetInFiltered);
  EXPECT_EQ(parsed.SourceAlias, kSourceB);
  EXPECT_EQ(parsed.Fields, "Объем");
  // The apostrophe of the token is still doubled after parsing, because it sits inside a quoted
  // constant of the key mapping. The filter, an argument of its own, comes back unchanged.
  EXPECT_EQ(parsed.KeyMapping, "КодБК=КБК,Год,Ист='O''Brien'");
  EXPECT_EQ(parsed.Filter, filter);
  ASSERT_TRUE(ParseGetInFunction(two["S0"].formula, parsed));
  EXPECT_EQ(parsed.KeyMapping, "КодБК,Год,Ист='А'");
}

TEST_F(SummaryLayersDbTest, FieldPassDropsWhatCannotBeComputed) {
  // Дет has role 0 like Примечание further down, but type 14 and no database column; it is dropped
  // while Примечание stays.
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width, Formula1) VALUES "
       "(9300101, 8670040, 'Дет', 'Дет', NULL, 14, 0, 70, 0, NULL)");
  // Has role 3 and a formula of its own. The calculation layer uses that role for its S fields,
  // and the form's field is not carried over.
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width, Formula1) VALUES (9300102, 8670040, 'Пром', 'Пром', 'FloatField02', 2, 3, 80, 0, "
       "'Сумма * 2')");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width) VALUES (9300103, 8670040, 'Знач', 'Знач', 'FloatField03', 2, 4, 90, 0)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width, Formula1) VALUES (9300104, 8670040, 'Примечание', 'Примечание', 'StrField02', 3, 0, "
       "12345678, 0, 'Год')");
  Restart();
  std::map<std::string, TSummaryField> f = FieldsOfSummary(*Calc());
  for (const char* gone : {"Дет", "Пром", "Знач"}) EXPECT_EQ(f.count(gone), 0u) << gone;
  // Asserted before the reads below, since operator[] would otherwise create an entry whose role 0
  // and empty formula pass two of the three checks.
  ASSERT_EQ(f.count("Примечание"), 1u);
  EXPECT_EQ(f["Примечание"].role, 0);
  EXPECT_EQ(f["Примечание"].formula, "");
  // The stored position 12345678 comes back as 10000000, so the field still sorts before the S
  // fields at 990000000.
  EXPECT_EQ(f["Примечание"].position, 10000000);
}

TEST_F(SummaryLayersDbTest, LongSumsMoveIntoAChainedFieldAtFiveHundred) {
  // Sources of one alias are ordered alike: four of А with two sums, then
  // Б's make Сумма exactly 499 characters; two and 119 reach 500 with the
  // last one.
  auto plan = [&](int both, int single) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < both; ++i)
      rows.push_back({kSourceA, "А", "КодБК,Год", "Сумма=Сумма,Сумма1=Сумма1", "NULL", "NULL", "NULL"});
    for (int i = 0; i < single; ++i)
      rows.push_back({kSourceB, "Б", "КодБК=КБК,Год", "Сумма=Объем", "NULL", "NULL", "NULL"});
    SetSources(rows);
    return FieldsOfSummary(*Calc());
  };
  std::map<std::string, TSummaryField> stays = plan(4, 116);
  EXPECT_EQ(stays["Сумма"].formula.size(), 499u);
  // Four А rows and 116 Б rows use 124 numbers, S0 to S123. An S124 would mean that a chained
  // field had been made too early.
  EXPECT_EQ(stays.count("S124"), 0u);

  std::map<std::string, TSummaryField> moved = plan(2, 119);
  // Here the names are S0, S2 and S4 to S122: 378 characters, 120 plus signs and 2 quotes make
  // 500. The long text moves to the next free number, S123, and Сумма just refers to it.
  EXPECT_EQ(moved["Сумма"].formula, "\"S123\"");
  ASSERT_EQ(moved.count("S123"), 1u);
  EXPECT_EQ(moved["S123"].formula.size(), 500u);
  EXPECT_EQ(moved["S123"].formula.substr(0, 7), "\"S0+S2+");
  EXPECT_EQ(moved["S123"].role, 3);
}

TEST_F(SummaryLayersDbTest, AMissingFieldRegistersNothing) {
  // The cases cover both sides of the sum and parameter mappings, a key unknown to the form, and
  // an unknown source layer. The bare "Сумма" parses to an empty name, which is why its message
  // quotes an empty field name.
  const std::vector<std::tuple<std::vector<std::string>, std::string>> cases = {
      {{kSourceA, "А", "КодБК,Год", "X=Сумма", "NULL", "NULL", "NULL"},
       "Не найдено поле \"X\" в сводной форме \"Демо.Свод\""},
      {{kSourceA, "А", "КодБК,Нет", "Сумма=Сумма", "NULL", "NULL", "NULL"},
       "Не найдено поле \"Нет\" в сводной форме \"Демо.Свод\""},
      {{kSourceA, "А", "КодБК,Год", "Сумма=Нет", "NULL", "NULL", "NULL"},
       "Не найдено поле \"Нет\" в слое \"Демо.Свод.ИсточникА\" источника сводной формы \"Демо.Свод\""},
      {{"Демо.НетТакого", "А", "КодБК,Год", "Сумма=Сумма", "NULL", "NULL", "NULL"},
       "Не найден слой \"Демо.НетТакого\" источника сводной формы \"Демо.Свод\""},
      {{kSourceA, "А", "КодБК,Год", "Сумма", "NULL", "NULL", "NULL"},
       "Не найдено поле \"\" в сводной форме \"Демо.Свод\""},
      {{kSourceA, "А", "КодБК,Год", "Сумма=Сумма", "NULL", "NULL", "Нет=КодИсточника"},
       "Не найдено поле \"Нет\" в сводной форме \"Демо.Свод\""},
      {{kSourceA, "А", "КодБК,Год", "Сумма=Сумма", "NULL", "NULL", "Код=Нет"},
       "Не найдено поле \"Нет\" в слое \"Демо.Свод.ИсточникА\" источника сводной формы \"Демо.Свод\""},
  };
  for (const auto& [row, message] : cases) {
    SetSources({row});
    EXPECT_EQ(ErrorOfSummary([&] { Calc(); }), message);
    // A registered description is reused by later requests, so a failed build must not leave a
    // half-made one behind.
    EXPECT_FALSE(manager_->GetPrototypeByID(Variant(kSummaryCalc)));
  }
}

TEST_F(SummaryLayersDbTest, ContextReachesOnlyMappedSources) {
  Ptr<ILayer> calc = Calc();
  calc->OpenEmpty();
  Ptr<IVariables> ctx = calc->GetContextParams();
  // Set on the calculation layer with the prefix $SummaryLayer; a mapped source receives the same
  // value as $Layer.Год. The companion entry with the suffix Ограничение has to travel with it.
  ctx->SetValue("$SummaryLayer.Год", Variant(2026));
  ctx->SetValue("$SummaryLayer.Год.Ограничение", Variant("in"));
  for (const auto& [alias, expected] : std::vector<std::pair<const char*, bool>>{{kSourceB, true}, {kSourceA, false}}) {
    Ptr<ILayer> source = Layer(alias);
    Ptr<IVariables> passed = TLayerSolver::CreateContextForSource(*calc, "", *source);
    EXPECT_EQ(passed->Has("$Layer.Год"), expected) << alias;
    if (expected) {
      EXPECT_EQ(passed->Value("$Layer.Год").AsInt(), 2026);
      EXPECT_EQ(passed->Value("$Layer.Год.Ограничение").AsString(), "in");
    }
  }
}

TEST_F(SummaryLayersDbTest, ComputedRowsAreTheSumsOfTheSources) {
  const std::map<std::string, std::string> all = {
      {"0101/2025/А", "100/110"}, {"0101/2026/А", "200/210"}, {"0102/2025/А", "50/55"},
      {"0101/2025/Б", "30/-"},    {"0103/2025/Б", "70/-"},    {"0101/2025/В", "12/-"},
      {"0104/2025/В", "8/-"}};
  // 0101/2025 appears three times, for А, Б and В, because Ист is part of the key. Their sums 100,
  // 30 and 12 are not added together.
  EXPECT_EQ(RowsOfSummary(*Computed()), all);
  // The form's Год reaches Б through its context mapping only.
  Ptr<IVariables> year = CoVariables::Create();
  year->SetValue("$Layer.Год", Variant(2026));
  std::map<std::string, std::string> only2026 = all;
  // Both rows of Б are from 2025 and vanish under the year 2026. The 2025 rows of А and В remain,
  // as the year is not passed on to them.
  only2026.erase("0101/2025/Б");
  only2026.erase("0103/2025/Б");
  EXPECT_EQ(RowsOfSummary(*Computed(year.get())), only2026);
}

TEST_F(SummaryLayersDbTest, SourcesFromControllerParameters) {
  // Two given layers of one alias are merged by ID into one fresh layer.
  Ptr<ILayer> first = OpenWhere(*manager_, kSourceA, {"Год"}, {"2025"});
  Ptr<ILayer> second = OpenWhere(*manager_, kSourceA, {"Год"}, {"2026"});
  Ptr<ILayer> other = OpenWhere(*manager_, kSourceB, {}, {});
  auto list = Make<TArrayList>();
  for (const Ptr<ILayer>& l : {first, second, other}) list->Add(Variant(Ptr<IInterface>(l)));
  Ptr<IParamValues> bag = NewParams({{"Источники", Variant(Ptr<IInterface>(list))}});
  Ptr<TInterfaceMap> map = GetSourcesFromParams(bag.get(), nullptr);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->Count(), 2);
  Ptr<ILayer> merged = Query<ILayer>(map->Get(kSourceA));
  ASSERT_TRUE(merged);
  // The merge must not write into a layer the caller handed in.
  EXPECT_NE(merged.get(), first.get());
  // Two rows of 2025 and one of 2026.
  EXPECT_EQ(merged->GetData()->RecordCount(), 3);
  // The alias is matched without regard to case, and a layer that is the sole one of its alias is
  // handed back itself, not copied.
  EXPECT_EQ(GetSingleSource(bag.get(), "демо.свод.источникб").get(), other.get());
  EXPECT_FALSE(GetSingleSource(bag.get(), kSourceV));
  // With neither sources nor the ignore flag the result is an empty pointer, which Computed()
  // would take as no given sources.
  EXPECT_FALSE(GetSourcesFromParams(NewParams().get(), nullptr));

  // Only Б given, the others ignored: empty layers stand for А and the
  // primary form А (Б is foreign); the computed rows come from Б alone.
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(kSummaryForm);
  auto onlyB = Make<TArrayList>();
  onlyB->Add(Variant(Ptr<IInterface>(other)));
  Ptr<IParamValues> ignore = NewParams({{"Источники", Variant(Ptr<IInterface>(onlyB))},
                                         {"ИгнорироватьПрочиеИсточники", Variant(true)}});
  Ptr<TInterfaceMap> sources = GetSourcesFromParams(ignore.get(), info.get());
  std::set<std::string> names;
  for (int i = 0; i < sources->Count(); ++i) names.insert(sources->NameAt(i));
  // В is absent because it is calculated: its primary forms are replaced in its place, and of
  // these just the one that is not foreign.
  EXPECT_EQ(names, (std::set<std::string>{kSourceA, kSourceB, "Демо.Свод.ПервичнаяА"}));
  // Without given sources the map is made all the same.
  Ptr<IParamValues> bare = NewParams({{"ИгнорироватьПрочиеИсточники", Variant(true)}});
  Ptr<TInterfaceMap> empties = GetSourcesFromParams(bare.get(), info.get());
  ASSERT_TRUE(empties);
  EXPECT_EQ(empties->Count(), 3);
  // В's full sum for 0101/2025 is 12. With ПервичнаяА empty 7 is left from ПервичнаяБ, and the row
  // for 0104 disappears.
  EXPECT_EQ(RowsOfSummary(*Computed(nullptr, empties)),
            (std::map<std::string, std::string>{{"0101/2025/В", "7/-"}}));
}

TEST_F(SummaryLayersDbTest, TheManagerBuildsTheCalculationLayerOnRequest) {
  // Any road: the alias alone is enough.
  EXPECT_NE(manager_->GetLayerIDByAlias(kSummaryCalc, true), -1);
  Ptr<ILayer> layer = Layer(kSummaryCalc);
  EXPECT_EQ(layer->GetLayerID(), -8670040);
  // A layer that is no summary form and a form that does not exist both answer -1 here; the
  // helper's direct call throws for the latter.
  EXPECT_EQ(manager_->GetLayerIDByAlias("Демо.Расходы.$Calc", true), -1);
  EXPECT_EQ(manager_->GetLayerIDByAlias("Демо.Нет.$Calc", true), -1);
}

}  // namespace
}  // namespace vt
