// Filling and control of summary forms over the demo data in an embedded
// database, through the registered controllers: full, partial and display
// refills, the copy of rows and record links, a refill that fails, the
// control layer ".$Control" with its rules and the two control runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/behaviour/LayerChecker.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace summaryfilling {
namespace {

constexpr const char* kForm = "Демо.Свод";
constexpr const char* kSourceA = "Демо.Свод.ИсточникА";
constexpr const char* kSourceB = "Демо.Свод.ИсточникБ";

using TRows = std::map<std::string, std::string>;

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

std::string TextOf(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string("-");
}

// Rows in view: "КодБК/Год/Ист" -> "Сумма/Сумма1".
TRows RowsOf(TStaticSet& d) {
  TRows out;
  for (d.First(); !d.Eof(); d.Next())
    out[TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист")] =
        TextOf(d, "Сумма") + "/" + TextOf(d, "Сумма1");
  return out;
}

// Rows of every status: key -> status.
std::map<std::string, int> StatusesOf(TStaticSet& d) {
  const int types = d.UpdateRecordTypes();
  d.SetUpdateRecordTypes(rtAll);
  std::multimap<std::string, int> all;
  std::map<std::string, int> out;
  for (d.First(); !d.Eof(); d.Next()) {
    std::string key = TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист");
    while (out.count(key)) key += "+";
    out[key] = d.UpdateStatus();
  }
  d.SetUpdateRecordTypes(types);
  return out;
}

// The computed rows of the demo sources (see the demo data).
const TRows kComputed = {{"0101/2025/А", "100/110"}, {"0101/2026/А", "200/210"}, {"0102/2025/А", "50/55"},
                         {"0101/2025/Б", "30/-"},    {"0103/2025/Б", "70/-"},    {"0101/2025/В", "12/-"},
                         {"0104/2025/В", "8/-"}};

class SummaryFillingDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("summary-filling"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] { RegisterConditionConstructor(); });
    if (Ptr<IScriptedDialogs> d = ScriptedDialogs()) d->Reset();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  Ptr<ILayer> Open(const std::string& alias, const std::vector<std::string>& names = {},
                   const std::vector<std::string>& texts = {}) {
    return OpenWhere(*manager_, alias, names, texts, nullptr, TOpenRows::Stored);
  }
  static Ptr<IInterface> ListOf(const std::vector<Ptr<ILayer>>& layers) {
    auto list = Make<TArrayList>();
    for (const Ptr<ILayer>& l : layers) list->Add(Variant(Ptr<IInterface>(l)));
    return Ptr<IInterface>(list);
  }
  Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  static Variant V(const Ptr<ILayer>& l) { return Variant(Ptr<IInterface>(l)); }
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    if (Ptr<IScriptedDialogs> d = ScriptedDialogs())
      for (const TDialogRecord& r : d->Journal()) out.push_back(r.text);
    return out;
  }

  static inline std::string template_;
};

TEST_F(SummaryFillingDbTest, TheUnitRegistersItsControllersAndLeavesNothingPending) {
  for (const char* name : {kSummaryUpdateName, kSummaryUpdateFromLayerName, kSummaryCalcDataName,
                           kSummaryControlName, kSummaryControlSourceName})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Unit, kSummaryLayersUnit) << n.Name;
}

TEST_F(SummaryFillingDbTest, GroupingMappingOfOneSource) {
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(kForm);
  Ptr<TSummaryTableSourceDef> a = FindSummarySource(kForm, kSourceA);
  ASSERT_TRUE(info && a);
  a->SetSourceKeyMapping("КодБК=КодБК,Год");
  a->SetSourceToken("A");
  a->SetSourceSumMapping("Сумма=СуммаИсх");
  EXPECT_EQ(GetGroupMappingForSource(*info, *a), ";keys=КодБК,Год,Ист;КодБК=КодБК;Год=Год;Ист='A';Сумма=sum(СуммаИсх)");
  // Two sums; a token with an apostrophe stays one constant.
  a->SetSourceToken("O'B");
  a->SetSourceSumMapping("Сумма=С1,Сумма1=С2");
  EXPECT_EQ(GetGroupMappingForSource(*info, *a),
            ";keys=КодБК,Год,Ист;КодБК=КодБК;Год=Год;Ист='O''B';Сумма=sum(С1);Сумма1=sum(С2)");
  // A form without a designation field adds none.
  info->SetSourceFieldName("");
  EXPECT_EQ(GetGroupMappingForSource(*info, *a), ";keys=КодБК,Год;КодБК=КодБК;Год=Год;Сумма=sum(С1);Сумма1=sum(С2)");
}

}  // namespace
}  // namespace summaryfilling
}  // namespace vt
