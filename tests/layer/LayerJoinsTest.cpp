// The filter of a layer's SELECT: aliases of the layer's own table and of
// LayerTasks, joins of attached handbook and detail layers, bound values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerJoins.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using desctest::MakeDescription;

// One row of a test schema. The defaults let a plain column be written as two strings: {"Name",
// "REG_NAME"} becomes a field of type 3 and role 2 with no class name and no formula. A detail
// field gives ClsName, a calculated one gives Formula.
struct TField2 {
  std::string Name, Column;
  int Type = 3;
  int Role = 2;
  std::string ClsName = {};
  std::string Formula = {};
};

// Builds the description row by row, and each field is finished by Post before the next Append.
// ClsName and Formula are set only when given, so a plain field keeps whatever a fresh row holds
// there. The versions flag goes straight to MakeDescription and decides whether the layer counts
// as versioned.
Ptr<TLayerDescription> Description(int id, const std::string& table, const std::string& alias,
                                   const std::vector<TField2>& fields, bool versions = false) {
  auto d = MakeDescription(id, table, versions, 0, alias);
  TLayerFieldsDescription& f = d->Fields();
  for (const auto& x : fields) {
    f.Append();
    f.SetFieldName(x.Name);
    f.SetDBName(x.Column);
    f.SetFieldType(x.Type);
    f.SetFieldRole(x.Role);
    if (!x.ClsName.empty()) f.SetClsName(x.ClsName);
    if (!x.Formula.empty()) f.SetFormula(x.Formula);
    f.Post();
  }
  return d;
}

// A handbook link as the handbooks subsystem answers it.
class TFakeHandbook : public TBaseObject, public virtual ILayerHandbookObject {
 public:
  // A pair reads as own field, handbook field, use in the join. {"Contr", "ID", true} yields
  // "ld.CONTR_ID = alias.ID", while {"Sum", "Name", false} must leave no trace in the ON clause.
  TFakeHandbook(Ptr<ILayer> source, std::vector<THandbookFieldPair> pairs)
      : source_(std::move(source)), pairs_(std::move(pairs)) {}
  Ptr<ILayer> GetSourceLayer() override { return source_; }
  std::vector<THandbookFieldPair> GetFieldsInfo() override { return pairs_; }

 private:
  Ptr<ILayer> source_;
  std::vector<THandbookFieldPair> pairs_;
};

// Maps field names to handbook links.
struct THandbookTable {
  // Searched from the front, so the first entry for a name wins. SetUp puts Contr at index 0, and
  // one test replaces Links[0] in place, so that order matters.
  std::vector<std::pair<std::string, Ptr<ILayerHandbookObject>>> Links;
};

class TTestCustomizer : public TMinimalLayerCustomizer {
 public:
  // Keeps a bare pointer to the fixture's table, so a link changed in the middle of a test is seen
  // by the next lookup. The fixture owns the table.
  TTestCustomizer(ILayer* layer, THandbookTable* table) : TMinimalLayerCustomizer(layer), table_(table) {}
  // The lookup ignores which layer is asking: Contr of doc and Region of contractors are answered
  // from the same list, so a field name must mean one link throughout a test. Null says the field
  // leads to no handbook.
  Ptr<IInterface> GetLinkedFieldInfo(const std::string& name) override {
    for (auto& [field, link] : table_->Links)
      if (field == name) return link;
    return nullptr;
  }

 private:
  THandbookTable* table_;
};

// Sets "$Version.Сборка" in the target of every parameter-passing event.
class TAssemblySetter : public TAssignParamsController {
 public:
  explicit TAssemblySetter(Variant assembly) : assembly_(std::move(assembly)) {}
  // Runs at each parameter-passing event and reads the flag anew, so a test can switch
  // unrestricted between two builds without connecting the controller again.
  void AssignParams(IAssignParamsEvent* event) override {
    event->Get_DestParams()->SetValue("$Version.Сборка", assembly_);
    if (unrestricted) event->Get_DestParams()->SetValue("$Version.ВыбратьБезОграничений", 1);
  }
  bool unrestricted = false;

 private:
  Variant assembly_;
};

// Counts occurrences that do not overlap, since the search resumes after the whole match. The part
// must not be empty: the search would then stay at the same position and never end.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

// Drops the parameter names and keeps the binding order, so comparing the result checks both the
// values and the sequence of their numbers.
std::vector<Variant> Values(const TSqlCondition& c) {
  std::vector<Variant> out;
  for (const auto& p : c.params) out.push_back(p.second);
  return out;
}

// The layers form a small graph with doc at its root: Contr leads to contractors, whose Region
// leads to regions, and Items leads to the detail layer lines. Field names differ from column
// names nearly everywhere, so an untranslated name shows up in the expected SQL.
class LayerJoinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come before the constructor is fetched; without it
    // GetLayerConditionConstructor raises, as the last test shows.
    RegisterConditionConstructor();
    ctor = GetLayerConditionConstructor();
    // Set before the layers are created, so whichever of them asks for a customizer gets the one
    // backed by the handbooks table.
    LayerServiceHooks().NewCustomizer = [this](ILayer& layer) -> Ptr<ILayerCustomizer> {
      return Make<TTestCustomizer>(&layer, &handbooks);
    };

    // The handbook layers are created before the links further down, because a TFakeHandbook takes
    // its source layer at construction and keeps that pointer.
    regions = TLayer::Create(Description(30, "Regions", "Спр.Регионы",
                                         {{"ID", "ID", 1}, {"Name", "REG_NAME"}}));
    contractors = TLayer::Create(Description(20, "Contragents", "Спр.Контрагенты",
                                             {{"ID", "ID", 1}, {"Name", "C_NAME"}, {"Code", "C_CODE"},
                                              {"Region", "REGION_ID", 1}}));
    // This layer is versioned while doc is not, and the joins expected from doc carry no
    // LayerVersion condition. The version test therefore rebuilds doc as versioned too.
    lines = TLayer::Create(Description(40, "LayerData", "Док.Строки",
                                       {{"DocRef", "INT1", 1}, {"Qty", "FLOAT1", 2}, {"Kind", "STR1"}},
                                       true));
    doc = TLayer::Create(Description(10, "Docs", "Тест.Док",
                                     {{"ID", "ID", 1},
                                      {"Sum", "SUMMA", 2},
                                      {"Contr", "CONTR_ID", 1},
                                      {"Items", "ITEMS", 14, 2, "Док.Строки"},
                                      {"TaskRef", "TASK_REF", 1},
                                      {"CodeCalc", "CODE_CALC", 3, 3, "", "\"Num + 1\""},
                                      {"Num", "NUM_COL", 1}}));
    handbooks.Links.push_back(
        {"Contr", Make<TFakeHandbook>(contractors, std::vector<THandbookFieldPair>{{"Contr", "ID", true},
                                                                                 {"Sum", "Name", false}})});
    handbooks.Links.push_back(
        {"Region", Make<TFakeHandbook>(regions, std::vector<THandbookFieldPair>{{"Region", "ID", true}})});

    // Resolves an alias found in ClsName. It reads the fixture's members at call time, so a layer
    // reassigned by a test is the one returned. Regions is not answered here, as the tests reach
    // it through a handbook link.
    LayerJoinHooks().GetLayerPrototype = [this](ILayer&, const std::string& alias) -> Ptr<ILayer> {
      if (alias == "Док.Строки") return lines;
      if (alias == "Спр.Контрагенты") return contractors;
      return nullptr;
    };
    // An entry reads as detail field, kind, master field or constant, use in the join. {"DocRef",
    // 0, "ID", true} gives "ld.ID = alias.INT1"; with kind 1 the third member is a literal value
    // instead of a field name.
    LayerJoinHooks().GetDetailLinkInfo = [this](ILayer&, const std::string& field) {
      std::vector<TDetailLinkEntry> out;
      if (field == "Items") {
        out.push_back({"DocRef", 0, "ID", true});
        out.push_back({"Qty", 0, "Sum", false});  // not in the filter
        // Copied on each call, so a test may change detailExtra between two builds. Its default
        // has false at the end and adds nothing to the join.
        out.push_back(detailExtra);
      }
      return out;
    };
  }
  // The hooks hold lambdas that capture this fixture, so they are reset before it is destroyed;
  // otherwise the next test could call into a dead object.
  void TearDown() override {
    LayerJoinHooks() = TLayerJoinHooks();
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }

  // An empty string stands for no condition and is passed as null, without going through the
  // parser. Note the order: the layer condition comes first here, but BuildLayerQueryFilter takes
  // the task condition first. The layer is read from doc at call time, so tests may replace doc
  // beforehand.
  TLayerQueryFilter Build(const std::string& layerCond, const std::string& taskCond = "") {
    Ptr<IDocCondition> l = layerCond.empty() ? nullptr : ctor->ParseCondition(layerCond);
    Ptr<IDocCondition> t = taskCond.empty() ? nullptr : ctor->ParseCondition(taskCond);
    return BuildLayerQueryFilter(*doc, t, l);
  }

  Ptr<IAdvancedConditionConstructor> ctor;
  THandbookTable handbooks;
  TDetailLinkEntry detailExtra{"Kind", 1, "A", false};
  Ptr<TLayer> regions, contractors, lines, doc;
};

TEST_F(LayerJoinsTest, NoConditionsGiveNoFilterAndNoJoins) {
  TLayerQueryFilter r = Build("");
  EXPECT_EQ(r.Filter.text, "");
  EXPECT_EQ(r.Joins.text, "");
}

TEST_F(LayerJoinsTest, OwnFieldsUseAliasLdAndTheirColumnsWithBoundValues) {
  // Sum is translated to its column SUMMA under the alias, but Unknown is no field of the layer
  // and passes through as written, with no alias and no error. Its value is still bound.
  TLayerQueryFilter r = Build("Sum > 5 and Unknown = 'x'");
  EXPECT_EQ(r.Filter.text, "ld.SUMMA > ~pFilter1 AND Unknown = ~pFilter2");
  EXPECT_EQ(Values(r.Filter), (std::vector<Variant>{Variant(5), Variant("x")}));
  EXPECT_EQ(r.Joins.text, "");
}

TEST_F(LayerJoinsTest, TwoFieldsOfOneHandbookShareOneJoin) {
  // The doubled quote inside the literal is one apostrophe, so the second value is the whole text
  // x'; drop table Docs. It must arrive as a parameter, with no part of it in the SQL text.
  TLayerQueryFilter r = Build("Contr.Name = 'Ромашка' or Contr.Code = 'x''; drop table Docs'");
  // The alias comes from the path that leads to the handbook, here "Contr", and not from the field
  // read there. That is why Name and Code can share a join.
  const std::string alias = "ld" + JoinAliasIndex("Contr");
  EXPECT_EQ(r.Joins.text, "Left join Contragents " + alias + " on (ld.CONTR_ID = " + alias + ".ID)\r\n");
  EXPECT_EQ(r.Filter.text, alias + ".C_NAME = ~pFilter1 OR " + alias + ".C_CODE = ~pFilter2");
  EXPECT_EQ(Values(r.Filter), (std::vector<Variant>{Variant("Ромашка"), Variant("x'; drop table Docs")}));
  EXPECT_EQ(r.Filter.text.find("drop"), std::string::npos);
}

TEST_F(LayerJoinsTest, AliasIndexIsStableAndIdentifierSafe) {
  EXPECT_EQ(JoinAliasIndex("Contr"), JoinAliasIndex("Contr"));
  // Letter case does not change the index, so Contr.Name and CONTR.Code would meet in one alias.
  // The full path does change it, which keeps tables reached by different routes apart.
  EXPECT_EQ(JoinAliasIndex("contr"), JoinAliasIndex("CONTR"));
  EXPECT_NE(JoinAliasIndex("Contr"), JoinAliasIndex("Contr.Region"));
  for (char c : JoinAliasIndex("Контрагент.Регион")) EXPECT_TRUE(c >= '0' && c <= '9');
}

TEST_F(LayerJoinsTest, PathOfThreeNamesJoinsTwoTablesEachOnTheStepBefore) {
  // The last name is the column, and the prefixes before it are the joins: "Contr", then
  // "Contr.Region". Their order is fixed, because the second ON clause refers to the alias
  // introduced by the first.
  TLayerQueryFilter r = Build("Contr.Region.Name = 'Юг'");
  const std::string a1 = "ld" + JoinAliasIndex("Contr");
  const std::string a2 = "ld" + JoinAliasIndex("Contr.Region");
  EXPECT_EQ(r.Joins.text, "Left join Contragents " + a1 + " on (ld.CONTR_ID = " + a1 + ".ID)\r\n" +
                              "Left join Regions " + a2 + " on (" + a1 + ".REGION_ID = " + a2 + ".ID)\r\n");
  EXPECT_EQ(r.Filter.text, a2 + ".REG_NAME = ~pFilter1");
}

TEST_F(LayerJoinsTest, DetailJoinTiesFilterLinksAndBindsTheLayerReference) {
  TLayerQueryFilter r = Build("Items.Qty > 1");
  const std::string a = "ld" + JoinAliasIndex("Items");
  EXPECT_EQ(r.Joins.text, "Left join LayerData " + a + " on (ld.ID = " + a + ".INT1 AND " + a +
                              ".LayerRef = ~pJoins1)\r\n");
  // 40 is the id lines was created with. Of the three link entries only DocRef is marked for the
  // filter, so Qty and Kind must not appear in the ON clause.
  EXPECT_EQ(Values(r.Joins), std::vector<Variant>{Variant(40)});
  EXPECT_EQ(r.Filter.text, a + ".FLOAT1 > ~pFilter1");
  EXPECT_EQ(Values(r.Filter), std::vector<Variant>{Variant(1)});
}

TEST_F(LayerJoinsTest, DetailLinkConstantsAndFormulasAreBound) {
  // Kind 1 makes "A'B" a constant, quote included. It takes ~pJoins1 because the link pairs are
  // written before the layer reference, which pushes 40 to second place in the values.
  detailExtra = {"Kind", 1, "A'B", true};
  TLayerQueryFilter r = Build("Items.Qty > 1");
  const std::string a = "ld" + JoinAliasIndex("Items");
  EXPECT_NE(r.Joins.text.find("(ld.ID = " + a + ".INT1 AND ~pJoins1 = " + a + ".STR1) AND"), std::string::npos) << r.Joins.text;
  EXPECT_EQ(Values(r.Joins), (std::vector<Variant>{Variant("A'B"), Variant(40)}));

  // A master field of role 3: its formula (quotes removed) over the layer's columns.
  detailExtra = {"Kind", 0, "CodeCalc", true};
  // Traced: the formula "Num + 1" loses its outer quotes, Num becomes ld.NUM_COL and the literal 1
  // becomes ~pJoins1. The column CODE_CALC of the field itself does not take part in the
  // comparison.
  r = Build("Items.Qty > 1");
  EXPECT_NE(r.Joins.text.find(" AND ld.NUM_COL + ~pJoins1 = " + a + ".STR1)"), std::string::npos) << r.Joins.text;
  EXPECT_EQ(Values(r.Joins), (std::vector<Variant>{Variant(1), Variant(40)}));
}

TEST_F(LayerJoinsTest, JoinsAndFilterKeepTheirOwnParameterNumbers) {
  // Both texts number from 1 on their own: the joins bind one value, 40, and the filter two,
  // although the filter's Qty and Name depend on those joins. The next free join number is
  // therefore 2.
  TLayerQueryFilter r = Build("Items.Qty > 1 and Contr.Name = 'x'");
  EXPECT_EQ(Count(r.Joins.text, "Left join"), 2);
  EXPECT_EQ(Values(r.Joins), std::vector<Variant>{Variant(40)});
  EXPECT_EQ(Values(r.Filter), (std::vector<Variant>{Variant(1), Variant("x")}));
  EXPECT_EQ(r.Joins.nextIndex, 2);
  // Each under its own name, the one the query manager binds.
  ASSERT_EQ(r.Joins.params.size(), 1u);
  // The stored name has no tilde; the text refers to the same parameter as ~pJoins1.
  EXPECT_EQ(r.Joins.params[0].first, "pJoins1");
  ASSERT_EQ(r.Filter.params.size(), 2u);
  EXPECT_EQ(r.Filter.params[1].first, "pFilter2");
  EXPECT_NE(r.Filter.text.find("~pFilter2"), std::string::npos) << r.Filter.text;
}

TEST_F(LayerJoinsTest, TaskConditionGoesToLayerTasksJoinedOnce) {
  // The task condition is placed first and so takes ~pFilter1, moving the layer's value to
  // ~pFilter2. Its names get the alias lt. The added "IS NULL" branch keeps rows that have no
  // task, for which the left join yields a null State; the brackets stop that OR from swallowing
  // the layer's own condition.
  TLayerQueryFilter r = Build("Sum > 0", "State = 2");
  EXPECT_EQ(r.Filter.text, "(lt.State = ~pFilter1 OR ld.TASK_REF IS NULL) AND ld.SUMMA > ~pFilter2");
  EXPECT_EQ(r.Joins.text, " left join LayerTasks lt on (ld.TaskRef = lt.ID)");
  EXPECT_EQ(Count(UpperCase(r.Joins.text), "LAYERTASKS"), 1);

  // A handbook kept in LayerTasks already joins it: no second join.
  contractors = TLayer::Create(Description(20, "LAYERTASKS", "Спр.Контрагенты", {{"ID", "ID", 1}, {"Name", "N"}}));
  // The link must be replaced as well, since the old TFakeHandbook still holds the former
  // contractors layer. The table name is upper case here, and the count compares in upper case to
  // catch either spelling.
  handbooks.Links[0].second = Make<TFakeHandbook>(contractors, std::vector<THandbookFieldPair>{{"Contr", "ID", true}});
  r = Build("Contr.Name = 'x'", "State = 2");
  EXPECT_EQ(Count(UpperCase(r.Joins.text), "LAYERTASKS"), 1) << r.Joins.text;
}

TEST_F(LayerJoinsTest, LayerWithoutTaskRefDropsTaskCondition) {
  // With no TaskRef field there is nothing to join LayerTasks on, so the condition is left out
  // quietly instead of raising.
  Ptr<TLayer> plain = TLayer::Create(Description(11, "Plain", "Тест.Простой", {{"Sum", "SUMMA", 2}}));
  TLayerQueryFilter r = BuildLayerQueryFilter(*plain, ctor->ParseCondition("State = 2"), nullptr);
  EXPECT_EQ(r.Filter.text, "");
  EXPECT_EQ(r.Joins.text, "");
}

TEST_F(LayerJoinsTest, FieldNamedByAPathJoinsItsHandbookOnTheLayersOwnAlias) {
  // "Contr.Code" is a field of the layer itself: its handbook (ClsName of
  // Contr) is joined with the first level tied to "ld", never "ld1".
  doc = TLayer::Create(Description(12, "Docs", "Тест.Док2",
                                   {{"Contr", "CONTR_ID", 1, 2, "Спр.Контрагенты"}, {"Contr.Code", "CONTR_CODE"}}));
  // The whole name is matched against the layer's fields before it is treated as a path. The join
  // then compares codes, ld.CONTR_CODE with ld2.C_CODE, not ids, and the alias is numbered by
  // level instead of by JoinAliasIndex.
  TLayerQueryFilter r = Build("Contr.Code = 'A1'");
  EXPECT_EQ(r.Joins.text, "left join Contragents ld2 on(ld.CONTR_CODE = ld2.C_CODE)\r\n");
  EXPECT_EQ(r.Joins.text.find("ld1"), std::string::npos);
  EXPECT_EQ(r.Filter.text, "ld2.C_CODE = ~pFilter1");
  EXPECT_EQ(Values(r.Filter), std::vector<Variant>{Variant("A1")});

  // The doc layer does have a field "Contr.Nope", but the handbook behind Contr has no Nope, so
  // the build raises instead of falling back to the layer's own column.
  try {
    doc = TLayer::Create(Description(13, "Docs", "Тест.Док3",
                                     {{"Contr", "CONTR_ID", 1, 2, "Спр.Контрагенты"}, {"Contr.Nope", "NOPE"}}));
    Build("Contr.Nope = 1");
    FAIL() << "no exception";
  } catch (const EBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("В слое Contr неопределенно поле Nope"), std::string::npos) << e.what();
  }
}

TEST_F(LayerJoinsTest, BrokenPathsRaise) {
  // Three ways a path can fail: the first name is missing in doc, the second is missing in the
  // handbook, or the first exists but leads to neither a detail layer nor a handbook.
  struct Case {
    const char* condition;
    const char* message;
  } cases[] = {
      {"Nope.X = 1", "Построение джойна: не могу найти поле Nope в слоеТест.Док"},
      {"Contr.Nope = 1", "Построение джойна: не могу найти поле Nope в слоеСпр.Контрагенты"},
      {"Sum.X = 1", "Построение джойна: поле Sum слоя Тест.Док не ведёт ни к детализации, ни к справочнику"},
  };
  for (const auto& c : cases) {
    try {
      Build(c.condition);
      // ADD_FAILURE records the miss and lets the loop go on, so one broken case does not hide the
      // others.
      ADD_FAILURE() << c.condition << ": no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.condition;
    }
  }
}

TEST_F(LayerJoinsTest, VersionedLayersJoinOnTheBoundDataVersion) {
  doc = TLayer::Create(Description(14, "Docs", "Тест.ДокВ",
                                   {{"ID", "ID", 1}, {"Items", "ITEMS", 14, 2, "Док.Строки"}}, true));
  auto setter = Make<TAssemblySetter>(Variant(5));
  doc->ConnectController(kPassParamsEvent, setter);
  std::vector<std::string> asked;
  // Records what was asked, with "-" when no assembly is given. The lambda refers to the local
  // vector, so it is replaced further down and reset in TearDown.
  LayerJoinHooks().GetDataVersion = [&](const std::string& alias, bool hasAssembly, int assembly) {
    asked.push_back(alias + ":" + (hasAssembly ? std::to_string(assembly) : "-"));
    return Variant(77);
  };
  TLayerQueryFilter r = Build("Items.Qty > 1");
  const std::string a = "ld" + JoinAliasIndex("Items");
  EXPECT_NE(r.Joins.text.find(" AND " + a + ".LayerVersion = ~pJoins2)"), std::string::npos) << r.Joins.text;
  EXPECT_EQ(Values(r.Joins), (std::vector<Variant>{Variant(40), Variant(77)}));
  // One build asks once, for the attached layer, with assembly 5 set by the controller on doc. The
  // answer 77 is bound after the layer reference and also kept in the context of lines.
  EXPECT_EQ(asked, std::vector<std::string>{"Док.Строки:5"});
  EXPECT_EQ(lines->GetContextParams()->Value("$Version.ВерсияДанных"), Variant(77));

  // Selection without restrictions: no version condition.
  setter->unrestricted = true;
  // The hook would still answer 77, so the missing condition is due to the flag alone.
  r = Build("Items.Qty > 1");
  EXPECT_EQ(r.Joins.text.find("LayerVersion"), std::string::npos) << r.Joins.text;

  // No current version: raised, except for a calculated attached layer.
  setter->unrestricted = false;
  LayerJoinHooks().GetDataVersion = [](const std::string&, bool, int) -> Variant {
    throw ECurrentVersionNotFound("TVersionsHelper", "GetCurrentVersion", "нет текущей версии");
  };
  EXPECT_THROW(Build("Items.Qty > 1"), ECurrentVersionNotFound);
}

TEST_F(LayerJoinsTest, ConditionEventsFeedTheFilter) {
  class TSumCondition : public TConditionController {
   public:
    // The condition is handed back through the reference parameter, and the filter is then built
    // from it as from a parsed one, including the join for Contr.
    void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override {
      auto c = GetLayerConditionConstructor();
      // The tree is built directly from operands, so the value from the context never passes
      // through the parser. A quote or bracket inside it cannot end a literal; it arrives whole as
      // ~pFilter1.
      condition = c->Operation(coEqual, {Variant(c->FieldOperand("Contr.Name")), event->Get_Params()->Value("Имя")});
    }
  };
  doc->ConnectController(kLayerConditionsEvent, Make<TSumCondition>());
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("Имя", "x'); --");
  TLayerQueryFilter r = BuildLayerQueryFilter(*doc, context);
  const std::string a = "ld" + JoinAliasIndex("Contr");
  EXPECT_EQ(r.Filter.text, a + ".C_NAME = ~pFilter1");
  EXPECT_EQ(Values(r.Filter), std::vector<Variant>{Variant("x'); --")});
  EXPECT_EQ(Count(r.Joins.text, "Left join"), 1);
}

TEST_F(LayerJoinsTest, MissingConstructorIsReported) {
  // Drops the constructor registered in SetUp, so the lookup finds nothing and has to raise.
  FreeGlobalVars();
  try {
    GetLayerConditionConstructor();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "TLayer.GetConditionConstructor: Не заригестрирован класс DocumentConditions.ConditionConstructor");
  }
}

}  // namespace
}  // namespace vt
