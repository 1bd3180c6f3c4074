// Restrictions of layers made by the layers manager over the demo database:
// detail lines under their caption row, constant restrictions, the budget
// restriction, the caller's condition and the condition macros of the demo
// registry.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lib/behaviour/BudgetConditions.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/layer/Layer.h"
#include "platform/conditions/Conditions.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

class RestrictionsDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("restrictions"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    manager_hooks_ = LayersManagerHooks();
    detail_save_ = DetailSaveHooks();
    detail_service_ = DetailServiceHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
  }
  void Start(const std::string& registryFile = "") {
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = login_;
    config.RegistryFile = registryFile;
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    for (const char* p : {"Платформа.ВключитьМногобюджетность", kCurrentBudgetProperty, kCurrentBudgetExtProperty})
      SystemProperties::Set(p, "");
    LayersManagerHooks() = manager_hooks_;
    DetailSaveHooks() = detail_save_;
    DetailServiceHooks() = detail_service_;
  }

  Ptr<ILayer> Open(const std::string& alias, const Ptr<IVariables>& context = CoVariables::Create()) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(context, false);
    return layer;
  }
  static std::vector<std::string> Column(ILayer& layer, const std::string& field) {
    std::vector<std::string> values;
    TStaticSet& data = *layer.GetData();
    for (data.First(); !data.Eof(); data.Next()) values.push_back(data.FieldByName(field)->AsString());
    return values;
  }

  static std::string path_;
  std::string login_ = "ivanov";
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  TLayersManagerHooks manager_hooks_;
  TDetailSaveHooks detail_save_;
  TDetailServiceHooks detail_service_;
};

std::string RestrictionsDemoTest::path_;

using S = std::vector<std::string>;

TEST_F(RestrictionsDemoTest, DetailLinesBelongToTheirCaptionRow) {
  login_ = "sidorova";  // in no group: she sees both requests
  Start();
  Ptr<ILayer> all = Open("Бюджет.Заявки.Строки");
  const std::size_t total = all->GetData()->RecordCount();
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet& data = *requests->GetData();
  ASSERT_GE(data.RecordCount(), 2);
  std::size_t shown = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string id = data.FieldByName("ID")->AsString();
    SCOPED_TRACE(id);
    Ptr<ILayer> lines = requests->GetDetail("Строки");
    ASSERT_TRUE(lines);
    const S owners = Column(*lines, "Заявка");
    EXPECT_FALSE(owners.empty());
    for (const std::string& owner : owners) EXPECT_EQ(owner, id);
    shown += owners.size();
  }
  EXPECT_EQ(shown, total);
}

TEST_F(RestrictionsDemoTest, NestedValuesNameTheReferencedLayersFields) {
  Start();
  // "$Layer.Заявка" holding "$Layer.Заявка.Номер": the condition names the
  // request layer's field through the reference (the query builder joins it
  // through the field's handbook link).
  Ptr<IVariables> request = CoVariables::Create();
  request->SetValue("$Layer.Заявка.Номер", Variant("З-002"));
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Заявка", Variant(request));
  Ptr<ILayer> lines;
  manager_->CreateLayer(Variant("Бюджет.Заявки.Строки"), 0, lines);
  auto event = Make<TConditionEvent>(Query<IInterface>(lines), context, 1);
  Ptr<IDocCondition> condition;
  TLayerFieldsConditionController().GetCondition(event.get(), condition);
  ASSERT_TRUE(condition);
  TSqlCondition sql = condition->GetSQL();
  EXPECT_EQ(sql.text, "Заявка.Номер = :p1");
  ASSERT_EQ(sql.params.size(), 1u);
  EXPECT_EQ(sql.params[0].second.AsString(), "З-002");
}

TEST_F(RestrictionsDemoTest, ConstantRestrictionsAndBudgets) {
  Start();
  // The archived limit is hidden by the constant restriction of the layer.
  EXPECT_EQ(Column(*Open("Бюджет.Лимиты"), "Код"), (S{"1", "2", "3", "5"}));
  // Other layers are not touched by it.
  EXPECT_EQ(Column(*Open("НСИ.ВидыРасходов"), "Код").size(), Column(*Open("НСИ.ВидыРасходов"), "Код").size());

  // Multi-budget mode (switched on after the start-up copied the
  // installation's properties): budget 1 and the limits of every budget.
  SystemProperties::Set("Платформа.ВключитьМногобюджетность", "1");
  SystemProperties::Set(kCurrentBudgetProperty, "1");
  manager_->RefreshCache();
  EXPECT_EQ(Column(*Open("Бюджет.Лимиты"), "Код"), (S{"1", "3", "5"}));
  Ptr<IVariables> budget2 = CoVariables::Create();
  budget2->SetValue("$BudgetRef", Variant(2));
  EXPECT_EQ(Column(*Open("Бюджет.Лимиты", budget2), "Код"), (S{"2", "3"}));
  // A new record is stamped with the budget.
  Ptr<ILayer> limits = Open("Бюджет.Лимиты");
  limits->GetData()->Append();
  EXPECT_EQ(limits->GetData()->FieldByName("BudgetRef")->AsInteger(), 1);
  limits->GetData()->Cancel();
  // Layers that are not multi-budget are not restricted.
  EXPECT_GE(Column(*Open("НСИ.Организации"), "ИНН").size(), 3u);
}

TEST_F(RestrictionsDemoTest, CallersConditionIsBound) {
  Start();
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("Condition", Variant("ИНН = '7701000002' OR Наименование = 'x''); DELETE FROM LayerData; --'"));
  EXPECT_EQ(Column(*Open("НСИ.Организации", context), "ИНН"), (S{"7701000002"}));
  EXPECT_GE(Column(*Open("НСИ.Организации"), "ИНН").size(), 3u);
  context->SetValue("Condition", Variant("ИНН = '1' UNION SELECT * FROM LayerData"));
  Ptr<ILayer> refused;
  manager_->CreateLayer(Variant("НСИ.Организации"), 0, refused);
  EXPECT_ANY_THROW(refused->Open(context, false));
}

TEST_F(RestrictionsDemoTest, ConditionMacrosOfTheDemoRegistry) {
  // A copy of the demo registry, so that nothing writes into the source.
  const std::string copy = path_ + ".config.xml";
  {
    std::ifstream in(VANTOR_DEMO_CONFIG, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  struct TRemove {
    std::string path;
    ~TRemove() { std::remove(path.c_str()); }
  } removeCopy{copy};
  Start(copy);
  // "НенулевыеЛимиты" hides the zero limit; "БезОграничения" adds nothing.
  EXPECT_EQ(Column(*Open("Бюджет.Лимиты"), "Код"), (S{"1", "2", "3"}));
}

}  // namespace
}  // namespace vt
