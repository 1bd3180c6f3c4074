// Handbook links of layers made by the layers manager over the demo
// database: the context mapping, the handbook context, the lazy source
// layer and its staleness, the dereference of a whole layer.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/HandbookFilters.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

void DropManager() {
  for (int guard = 0; guard < 10; ++guard) {
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) break;
    m->FreeManager();
  }
  FreeGlobalVars();
}

class HandbookLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("handbook_link"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    manager_hooks_ = LayersManagerHooks();
    detail_save_ = DetailSaveHooks();
    detail_service_ = DetailServiceHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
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
  static Ptr<TLayerHandbookObject> LinkOf(ILayer& layer, const std::string& field) {
    return Query<TLayerHandbookObject>(layer.GetCustomizer()->GetLinkedFieldInfo(field));
  }
  static std::vector<std::string> Column(ILayer& layer, const std::string& field) {
    std::vector<std::string> values;
    TStaticSet& data = *layer.GetData();
    for (data.First(); !data.Eof(); data.Next()) values.push_back(data.FieldByName(field)->AsString());
    return values;
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }

  static std::string path_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  TLayersManagerHooks manager_hooks_;
  TDetailSaveHooks detail_save_;
  TDetailServiceHooks detail_service_;
};

std::string HandbookLinkTest::path_;

using S = std::vector<std::string>;

TEST_F(HandbookLinkTest, ReferenceFieldsGetTheirLinkFromTheDescription) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Alias(), "НСИ.ВидыРасходов");
  EXPECT_EQ(link->ParentField(), "ВидРасходов");
  // The key pairs first, then the derived field (not stored).
  S pairs;
  for (const auto& p : link->FieldsInfo()->Iterator())
    pairs.push_back(p->Get_DataFieldName() + "=" + p->Get_HandbookFieldName() + (p->Get_Stored() ? "*" : ""));
  EXPECT_EQ(pairs, (S{"ВидРасходов=ID*", "КодВидаРасходов=Код*", "НаименованиеВида=Наименование"}));
  // Asked again: the same object.
  EXPECT_EQ(LinkOf(*lines, "ВидРасходов"), link);
  // The source layer is opened lazily and kept weakly.
  EXPECT_FALSE(link->OpenedSourceLayer());
  Ptr<ILayer> source = link->GetSourceLayer();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetAlias(), "НСИ.ВидыРасходов");
  EXPECT_EQ(link->OpenedSourceLayer(), source);
  EXPECT_GT(link->RowCount(), 0);
  // Positioned on the record the current line names.
  lines->GetData()->First();
  ASSERT_TRUE(link->LocateForStoredFields());
  EXPECT_EQ(source->GetData()->FieldByName("ID")->AsString(),
            lines->GetData()->FieldByName("ВидРасходов")->AsString());
}

TEST_F(HandbookLinkTest, ContextMappingConstantsAndPairs) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField("ВидРасходов");
  link->Init(*lines, "НСИ.ВидыРасходов", false);
  struct TCase {
    const char* mapping;
    const char* constant;
  } cases[] = {{"Year=2021", "2021"}, {"Year='2021'", "2021"}, {"Year=\"2021\"", "2021"}, {" Year = 2021 ;", "2021"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mapping);
    link->SetContextMapping(c.mapping);
    EXPECT_EQ(link->StaticContext()->Value("$Layer.Year").AsString(), c.constant);
    EXPECT_EQ(link->FieldsInfo()->Count(), 0);
  }
  // A name of an owner field makes a context pair (stored below role 4); a
  // value naming no owner field and an empty value are ignored; "," and ";"
  // both separate.
  link->SetContextMapping("Ед=Единица, Нет=НетТакогоПоля; Пусто=;Наим=НаименованиеВида");
  EXPECT_EQ(link->StaticContext()->Count(), 0);
  ASSERT_EQ(link->FieldsInfo()->Count(), 2);
  Ptr<IHandbookField> unit = link->FieldsInfo()->GetFieldInfoByDataName("единица");
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->Get_HandbookFieldName(), "Ед");
  EXPECT_TRUE(unit->Get_IsContext());
  EXPECT_TRUE(unit->Get_Stored());
  EXPECT_FALSE(link->FieldsInfo()->GetFieldInfoByDataName("НаименованиеВида")->Get_Stored());
  // A new mapping replaces the context pairs.
  link->SetContextMapping("Year=2022");
  EXPECT_EQ(link->FieldsInfo()->Count(), 0);
  EXPECT_EQ(link->StaticContext()->Value("$Layer.Year").AsString(), "2022");
}

TEST_F(HandbookLinkTest, HandbookContextTakesConstantsPairsAndFlags) {
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Единица", Variant(10203));
  context->SetValue("$Layer.Единица.Ограничение", Variant("<>"));
  context->SetValue("ПоказыватьНеутвержденныеДокументыВСправочнике", Variant(""));
  context->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant("0"));
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки", context);
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField("ВидРасходов");
  link->Init(*lines, "НСИ.ВидыРасходов", false);
  link->SetContextMapping("Год=2021;Ед=Единица");
  Ptr<IVariables> hb = link->GetStaticContext();
  EXPECT_EQ(hb->Value("$Layer.Год").AsString(), "2021");
  EXPECT_EQ(hb->Value("$Layer.Ед").AsString(), "10203");
  EXPECT_EQ(hb->Value("$Layer.Ед.Ограничение").AsString(), "<>");
  EXPECT_TRUE(link->ShowUnaccepted());
  EXPECT_FALSE(link->NoDateFilter());  // present, but not true
  EXPECT_FALSE(link->NoStateFilter());
  EXPECT_EQ(link->GetDefaultStates(), 3);
}

TEST_F(HandbookLinkTest, DereferenceFillsDerivedFieldsInOnePass) {
  std::vector<std::string> log;
  SetLogSink([&](const std::string& text, int, int) { log.push_back(text); });
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& data = *lines->GetData();
  // A new line without keys keeps what it holds.
  data.Append();
  data.FieldByName("НаименованиеВида")->SetAsString("своё");
  data.Post();
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->NullKeyFilter(), "not ((ВидРасходов is null) and (КодВидаРасходов is null))");
  std::string done;
  int count = 0;
  EXPECT_EQ(link->CreateLocalMapping(done, count),
            "keys=ВидРасходов,КодВидаРасходов;ВидРасходов=ID;КодВидаРасходов=Код;НаименованиеВида=Наименование;");
  EXPECT_EQ(done, "НаименованиеВида,");
  EXPECT_EQ(count, 1);

  log.clear();
  link->FullSynchronizeValues(data);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "<Ветрица>: Бюджет.Заявки.Строки: выполнение разыменовки из справочника НСИ.ВидыРасходов: "
            "keys=ВидРасходов,КодВидаРасходов;ВидРасходов=ID;КодВидаРасходов=Код;НаименованиеВида=Наименование;");
  S names = Column(*lines, "НаименованиеВида");
  EXPECT_EQ(std::count(names.begin(), names.end(), "своё"), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), "Оплата труда"), names.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0);
  // The dataset's filter is back.
  EXPECT_FALSE(data.Filtered());
  EXPECT_FALSE(link->GetSourceLayer()->GetData()->Filtered());
  // Done once: the pass is not repeated while the field stays done.
  EXPECT_EQ(Query<ILayerVariables>(lines)->Get_VariableValue("$System.DerefFieldsDone").AsString(),
            "НаименованиеВида,");
  log.clear();
  link->FullSynchronizeValues(data);
  EXPECT_TRUE(log.empty());
  // With validate-values on, a link of key pairs only still runs one pass.
  link->SetValidateValues(true);
  log.clear();
  link->FullSynchronizeValues(data);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(HandbookLinkTest, StateOfTheNamedDocumentIsDerived) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  TStaticSet& data = *lines->GetData();
  link->FullSynchronizeValues(data);
  std::map<std::string, std::string> state, name;
  for (data.First(); !data.Eof(); data.Next()) {
    state[data.FieldByName("ID")->AsString()] = data.FieldByName("Программа$State")->AsString();
    name[data.FieldByName("ID")->AsString()] = data.FieldByName("НаименованиеПрограммы")->AsString();
  }
  // Accepted and in its period; not yet accepted; rejected; out of period.
  EXPECT_EQ(state["11101"], "0");
  EXPECT_EQ(state["11102"], "1");
  EXPECT_EQ(state["11103"], "3");
  EXPECT_EQ(state["11104"], "4");
  EXPECT_EQ(name["11102"], "Цифровая экономика");
}

TEST_F(HandbookLinkTest, StalenessByCountAndByDate) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  link->CheckSourceOpened();
  EXPECT_FALSE(link->NeedRefresh());
  // A record added behind the cache's back: the count differs.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8239001, 1000, 77, 'Новый вид')");
  EXPECT_TRUE(link->NeedRefresh());
  link->Refresh();
  link->CheckSourceOpened();
  EXPECT_FALSE(link->NeedRefresh());
  // A change dated after the data were read (beyond the tolerance).
  link->SetLastUpdate(1.0);
  Exec("UPDATE LayerData SET UpdateDate = '2020-01-01 10:00:00' WHERE ID = 8239001");
  EXPECT_TRUE(link->NeedRefresh());
  EXPECT_GT(link->LastUpdate(), 1.0);
  // Within the tolerance: only the count decides.
  EXPECT_FALSE(link->NeedRefresh());
  Exec("DELETE FROM LayerData WHERE ID = 8239001");
  EXPECT_TRUE(link->NeedRefresh());
}

TEST_F(HandbookLinkTest, StaleQueryBindsItsValuesAndChecksTheTable) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  THandbookStaleQuery q = MakeHandbookStaleQuery(*kinds, true);
  EXPECT_EQ(q.Sql, "SELECT max(UpdateDate) dt, count(*) cnt FROM LayerData WHERE (LayerRef = ~pLayerRef)");
  EXPECT_EQ(q.Params->Get_Value("pLayerRef").AsInt(), 1000);
  // A table name that is no identifier never reaches the text.
  TStaticSet* d = kinds->GetDescription()->GetData();
  d->Edit();
  d->FieldByName("TableName")->SetAsString("LayerData WHERE 1=1 --");
  d->Post();
  EXPECT_THROW(MakeHandbookStaleQuery(*kinds, true), Exception);
  // A versioned handbook binds its data version; a version that is no
  // integer is refused.
  d->Edit();
  d->FieldByName("TableName")->SetAsString("LayerData");
  d->FieldByName("UseVersions")->SetAsInteger(1);
  d->Post();
  kinds->GetContextParams()->SetValue("$Version.ВерсияДанных", Variant("3"));
  q = MakeHandbookStaleQuery(*kinds, false);
  EXPECT_EQ(q.Sql, "SELECT count(*) cnt FROM LayerData WHERE (LayerRef = ~pLayerRef) AND LayerVersion = ~pLayerVersion");
  EXPECT_EQ(q.Params->Get_Value("pLayerVersion").AsInt(), 3);
  kinds->GetContextParams()->SetValue("$Version.ВерсияДанных", Variant("3 OR 1=1"));
  EXPECT_THROW(MakeHandbookStaleQuery(*kinds, false), Exception);
}

}  // namespace
}  // namespace vt
