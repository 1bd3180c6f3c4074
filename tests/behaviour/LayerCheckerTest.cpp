// Control relations over the demo database: the rules of the request lines
// in LayerControlRules, the lines' own check (ILayer.CheckData through the
// layers manager's checker), rule sets given as any dataset, and the
// control layer "Демо.Контроль.РасходыПоВидам" run over the lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "lib/behaviour/LayerChecker.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "support/DemoManagerCase.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

constexpr const char* kLinesLayerCheckerTest = "Бюджет.Заявки.Строки";
constexpr const char* kKinds = "НСИ.ВидыРасходов";
constexpr const char* kControl = "Демо.Контроль.РасходыПоВидам";

class LayerCheckerTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("layer-checker"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override {
    user_ = "sidorova";  // the rules are checked over every line of both requests
    Start(path_, VANTOR_DEMO_CONFIG);
  }
  Ptr<ILayer> Opened(const char* alias) {
    Ptr<ILayer> layer = Layer(alias);
    layer->Open(CoVariables::Create(), true);
    layer->GetData()->SetIndexFieldNames("ID");
    return layer;
  }
  // "ID:result:message" of every record in ID order.
  static std::vector<std::string> Results(ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("ID")->AsString() + ":" + d.FieldByName("ControlResult")->AsString() + ":" +
                    d.FieldByName("ControlMessage")->AsString());
    return out;
  }
  static void SetField(ILayer& layer, int id, const char* field, const Variant& value) {
    TStaticSet& d = *layer.GetData();
    ASSERT_TRUE(d.Locate("ID", Variant(id)));
    d.Edit();
    d.FieldByName(field)->SetValue(value);
    d.Post();
  }
  void Exec(const std::string& sql) { manager_->GetQueryManager()->ProcessQuery(false, sql); }

  static std::string path_;
};

std::string LayerCheckerTest::path_;

// A rule set in memory, in the order given.
Ptr<TStaticSet> Rules(const std::vector<std::tuple<int, std::string, std::string, int>>& rows) {
  auto rules = Make<TStaticSet>();
  rules->AddFieldDef("ID", TFieldType::ftInteger);
  rules->AddFieldDef("ControlRule", TFieldType::ftString, 255);
  rules->AddFieldDef("ControlMessage", TFieldType::ftString, 255);
  rules->AddFieldDef("SoftControl", TFieldType::ftInteger);
  rules->Open();
  for (const auto& [id, rule, message, soft] : rows)
    rules->AppendRecord({Variant(id), Variant(rule), Variant(message), Variant(soft)});
  return rules;
}

TEST_F(LayerCheckerTest, ALayerWithoutRulesPassesWithEmptyResults) {
  Ptr<ILayer> kinds = Opened(kKinds);
  EXPECT_FALSE(HasControlRules(*kinds));
  EXPECT_TRUE(kinds->CheckData());
  const std::vector<std::string> rows = Results(*kinds);
  ASSERT_EQ(rows.size(), 5u);
  for (const std::string& row : rows) EXPECT_EQ(row.substr(row.find(':')), ":0:") << row;
}

TEST_F(LayerCheckerTest, TheDemoRulesMarkEveryLineAndAHardBreakFailsTheLayer) {
  Ptr<ILayer> lines = Opened(kLinesLayerCheckerTest);
  EXPECT_TRUE(HasControlRules(*lines));
  EXPECT_FALSE(lines->CheckData());
  EXPECT_EQ(Results(*lines), (std::vector<std::string>{"11101:3:Сумма строки больше 100 000",
                                                       "11102:2:Количество больше 10",
                                                       "11103:2:Не заполнено примечание", "11104:1:"}));
  // A soft and a hard break on one line: the worse code, messages in ID
  // order; unsaved edits are what is checked.
  SetField(*lines, 11102, "Сумма", Variant(200000.0));
  SetField(*lines, 11101, "Сумма", Variant(1000.0));
  EXPECT_FALSE(lines->CheckData());
  EXPECT_EQ(Results(*lines)[1], "11102:3:Сумма строки больше 100 000; Количество больше 10");
  SetField(*lines, 11102, "Сумма", Variant(100.0));
  EXPECT_TRUE(lines->CheckData());
  EXPECT_EQ(Results(*lines)[0], "11101:1:");
}

// Rules given as any dataset, each evaluated on one line (Количество 12,
// Сумма 30000, Примечание "Абонентская плата").
TEST_F(LayerCheckerTest, OnlyAValueOfOneKeepsARule) {
  Ptr<ILayer> lines = Opened(kLinesLayerCheckerTest);
  lines->GetData()->SetFilter("ID = 11102");
  lines->GetData()->SetFiltered(true);
  struct Case {
    const char* rule;
    int soft;
    int code;
  };
  const Case cases[] = {
      {"1", 0, 1},
      {"2", 0, 3},
      {"0", 1, 2},
      {"Количество - 11", 0, 1},
      {"Количество - 10", 0, 3},  // 2 is not 1
      {"TRUE", 0, 1},
      {"true", 0, 1},
      {"FALSE", 1, 2},
      {"Количество > 10", 0, 1},
      {"Сумма = 30000", 0, 1},
      {"Примечание = 'Абонентская плата'", 0, 1},
      {"Примечание = 'абонентская'", 1, 2},
  };
  for (const Case& c : cases) {
    TLayerControlRulesExecuter executer;
    const bool ok = executer.CheckData(lines, Rules({{1, c.rule, "нарушено", c.soft}}).get());
    TStaticSet& d = *lines->GetData();
    d.First();
    EXPECT_EQ(d.FieldByName("ControlResult")->AsInteger(), c.code) << c.rule;
    EXPECT_EQ(d.FieldByName("ControlMessage")->AsString(), c.code > 1 ? "нарушено" : "") << c.rule;
    EXPECT_EQ(ok, c.code != 3) << c.rule;
  }
  // The order of the rule set is the order of the messages.
  TLayerControlRulesExecuter executer;
  executer.CheckData(lines, Rules({{9, "0", "девятое", 1}, {2, "0", "второе", 0}}).get());
  lines->GetData()->First();
  EXPECT_EQ(lines->GetData()->FieldByName("ControlMessage")->AsString(), "девятое; второе");
  EXPECT_EQ(lines->GetData()->FieldByName("ControlResult")->AsInteger(), 3);
}

TEST_F(LayerCheckerTest, AnUnknownFieldOrAMissingLayerIsRefused) {
  Ptr<ILayer> lines = Opened(kLinesLayerCheckerTest);
  TLayerControlRulesExecuter executer;
  try {
    executer.CheckData(lines, Rules({{1, "Сумма > 0", "", 0}, {2, "НетТакого > 0", "", 0}}).get());
    ADD_FAILURE() << "an unknown field was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Неверно указано контрольное соотношение для слоя: поле с именем НетТакого не найдено"),
              std::string::npos)
        << e.what();
  }
  // Rule texts are the parser's to refuse; nothing of them reaches SQL.
  for (const char* hostile : {"Сумма >", "(((", "Сумма > 0'; delete from LayerData", "\x01"}) {
    TLayerControlRulesExecuter bad;
    EXPECT_THROW(bad.CheckData(lines, Rules({{1, hostile, "", 0}}).get()), std::exception) << hostile;
  }
  TLayerControlRulesExecuter fresh;
  try {
    fresh.GetLayerData();
    ADD_FAILURE() << "no layer, no data";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("TLayerControlRulesExecuter.GetLayerData: fLayer = nil"), std::string::npos);
  }
  TLayerControlRules rules;
  try {
    rules.Open(1110);
    ADD_FAILURE() << "rules without a database";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("TLayerControlRules.Open: объект не соединенен с базой данных"),
              std::string::npos);
  }
}

// The rules are read with the layer identifier bound; a text that is no
// number cannot reach the statement, and the cache is dropped by the
// manager's refresh only.
TEST_F(LayerCheckerTest, TheRulesAreCachedUntilTheManagerRefreshes) {
  TLayerChecker& checker = GetLayerChecker();
  TLayerControlRules* rules = checker.GetLayerControlRules(1110);
  EXPECT_EQ(rules->RecordCount(), 3);
  EXPECT_NE(rules->GetSQL().find("~pLayerID"), std::string::npos) << rules->GetSQL();
  rules->First();
  EXPECT_EQ(rules->GetId(), 8630001);
  EXPECT_EQ(rules->GetCountrolRule(), "Сумма <= 100000");
  EXPECT_EQ(rules->GetSoftControl(), 0);
  EXPECT_EQ(checker.GetLayerControlRules(1110), rules);
  EXPECT_EQ(checker.GetLayerControlRules(1000)->RecordCount(), 0);
  EXPECT_EQ(checker.CachedCount(), 2);

  Exec("insert into LayerControlRules (ID, RecordIndex, ControlRule, ControlMessage, SoftControl) "
       "values (8630099, 1000, 'Код > 0', 'Код', 0)");
  EXPECT_EQ(checker.GetLayerControlRules(1000)->RecordCount(), 0);
  manager_->RefreshCache();
  EXPECT_EQ(checker.CachedCount(), 0);
  EXPECT_EQ(checker.GetLayerControlRules(1000)->RecordCount(), 1);
  Exec("delete from LayerControlRules where ID = 8630099");
}

// Only the records under control decide unless the context asks for all.
TEST_F(LayerCheckerTest, TheAnswerLooksAtAllRecordsOnlyWhenAskedTo) {
  for (const bool all : {false, true}) {
    Ptr<ILayer> lines = Opened(kLinesLayerCheckerTest);
    auto context = Make<TLayerSolveContext>();
    context->SetConsistAnalizeMode(true);
    TStaticSet* sources = context->GetRecordsSources();
    sources->AppendRecord({Variant(kLinesLayerCheckerTest), Variant(11104), Variant(11104), Variant(1)});
    lines->SetSolveContext(Ptr<ILayerSolveContext>(context));
    if (all) lines->GetContextParams()->SetValue(kControlAllRecordsParam, Variant(1));
    // 11101 breaks a hard rule but is not under control.
    EXPECT_EQ(lines->CheckData(), !all) << all;
    EXPECT_FALSE(lines->GetOnlyControllingRecords());
    EXPECT_FALSE(lines->GetData()->Filtered());
    EXPECT_EQ(lines->GetData()->RecordCount(), 4);
    lines->SetSolveContext(nullptr);
  }
}

// The control layer sums the lines by kind: the checked lines over the
// copy's records (from the database, or from an open layer of the lines'
// alias among the sources).
TEST_F(LayerCheckerTest, TheControlLayerRunsOverTheCheckedLinesAndTheirSources) {
  TLayerChecker& checker = GetLayerChecker();
  // One line of kind 10005 (12 000): the kind holds.
  auto one = [&] {
    Ptr<ILayer> lines = Layer(kLinesLayerCheckerTest);
    Ptr<IVariables> ctx = CoVariables::Create();
    lines->Open(ctx, true);
    lines->GetData()->SetFilter("ID = 11104");
    lines->GetData()->SetFiltered(true);
    return lines;
  };
  Ptr<ILayer> lines = one();
  EXPECT_TRUE(checker.DoControl(false, lines, Layer(kControl), nullptr));
  lines->GetData()->First();
  EXPECT_EQ(lines->GetData()->FieldByName("ControlResult")->AsInteger(), 1);

  // Unsaved, the line's sum breaks the kind's limit.
  lines = one();
  SetField(*lines, 11104, "Сумма", Variant(160000.0));
  Ptr<ILayer> control = Layer(kControl);
  EXPECT_FALSE(checker.DoControl(false, lines, control, nullptr));
  // The control layer's own rows: one per kind, the kind of the line broken.
  EXPECT_EQ(control->GetData()->RecordCount(), 4);
  lines->GetData()->First();
  EXPECT_EQ(lines->GetData()->FieldByName("ControlResult")->AsInteger(), 3);
  EXPECT_NE(lines->GetData()->FieldByName("ControlMessage")->AsString().find("Сумма по виду расходов больше 150 000"),
            std::string::npos)
      << lines->GetData()->FieldByName("ControlMessage")->AsString();

  // A source of the lines' alias stands for the database: its other line of
  // the kind counts.
  lines = one();
  Ptr<ILayer> given = Layer(kLinesLayerCheckerTest);
  given->OpenEmpty();
  TStaticSet& g = *given->GetData();
  g.Append();
  g.FieldByName("Заявка")->SetAsInteger(11002);
  g.FieldByName("ВидРасходов")->SetAsInteger(10005);
  g.FieldByName("Сумма")->SetAsFloat(140000);
  g.Post();
  auto sources = Make<TInterfaceMap>();
  sources->Put(kLinesLayerCheckerTest, given);
  EXPECT_FALSE(checker.DoControl(false, lines, Layer(kControl), sources));
  EXPECT_TRUE(checker.DoControl(false, lines, Layer(kControl), nullptr));
}

}  // namespace
}  // namespace vt
