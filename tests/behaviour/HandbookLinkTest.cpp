// Handbook links of layers made by the layers manager over the demo
// database: the context mapping, the handbook context, the lazy source
// layer and its staleness, the dereference of a whole layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "platform/conditions/Conditions.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayerDescriptionItf.h"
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
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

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
    // sidorova, in no group, sees both requests and all their lines.
    config.UserLogin = "sidorova";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    ForceLayerLogLevel(-1);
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
  // The reference field's own key pair, then the fields linked to it in the
  // description's order (stored unless of role 4).
  S pairs;
  for (const auto& p : link->FieldsInfo()->Iterator())
    pairs.push_back(p->Get_DataFieldName() + "=" + p->Get_HandbookFieldName() + (p->Get_Stored() ? "*" : ""));
  EXPECT_EQ(pairs, (S{"ВидРасходов=ID*", "НаименованиеВида=Наименование", "КодВидаРасходов=Код*"}));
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

// A parameter-passing handler of the owner: records the passing and puts
// the flags into the new handbook context.
struct TPassFlags : TBaseObject, virtual IController {
  std::vector<std::string> seen;
  void Perform(IParamValues* params) override {
    Ptr<IAssignParamsEvent> e = params->Get_Value("ОписаниеПередачи").AsItf<IAssignParamsEvent>();
    if (!e) return;
    seen.push_back(std::to_string(e->Get_AssignVariant()) + " " + params->Get_Value("ИмяПоля").AsString() + " " +
                   params->Get_Value("АлиасСправочника").AsString());
    e->Get_DestParams()->SetValue("ПоказыватьНеутвержденныеДокументыВСправочнике", Variant(""));
    e->Get_DestParams()->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant("0"));
    e->Get_DestParams()->SetValue("$Filter.ПользовательскийФильтрНаВвод", Variant(""));
  }
};

TEST_F(HandbookLinkTest, HandbookContextTakesConstantsPairsAndFlags) {
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Единица", Variant(10203));
  context->SetValue("$Layer.Единица.Ограничение", Variant("<>"));
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки", context);
  auto passing = Make<TPassFlags>();
  lines->ConnectController("ПередачаПараметров", Ptr<IController>(passing));
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField("ВидРасходов");
  link->Init(*lines, "НСИ.ВидыРасходов", false);
  link->SetContextMapping("Год=2021;Ед=Единица");
  Ptr<IVariables> hb = link->GetStaticContext();
  EXPECT_EQ(hb->Value("$Layer.Год").AsString(), "2021");
  EXPECT_EQ(hb->Value("$Layer.Ед").AsString(), "10203");
  EXPECT_EQ(hb->Value("$Layer.Ед.Ограничение").AsString(), "<>");
  EXPECT_EQ(passing->seen, S{"3 ВидРасходов НСИ.ВидыРасходов"});
  EXPECT_TRUE(link->ShowUnaccepted());
  EXPECT_FALSE(link->NoDateFilter());  // present, but not true
  EXPECT_FALSE(link->NoStateFilter());
  EXPECT_TRUE(link->UserFilterOnInput());
  EXPECT_EQ(link->GetDefaultStates(), 3);
}

TEST_F(HandbookLinkTest, DereferenceFillsDerivedFieldsInOnePass) {
  std::vector<std::string> log;
  ForceLayerLogLevel(llInfo);
  SetLogSink([&](const std::string& text, int, int) {
    if (text.rfind("<Ветрица>", 0) == 0) log.push_back(text);
  });
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& data = *lines->GetData();
  // A new line without keys keeps what it holds.
  // (The reference fields are required in the layer; the unsaved line
  // leaves them empty.)
  data.FieldByName("ВидРасходов")->SetRequired(false);
  data.FieldByName("КодВидаРасходов")->SetRequired(false);
  data.Append();
  data.FieldByName("Заявка")->SetAsInteger(11001);
  data.FieldByName("НаименованиеВида")->SetAsString("своё");
  data.Post();
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->NullKeyFilter(), "not ((ВидРасходов is null) and (КодВидаРасходов is null))");
  std::string done;
  int count = 0;
  const std::string mapping =
      "keys=ВидРасходов,КодВидаРасходов;ВидРасходов=ID;НаименованиеВида=Наименование;КодВидаРасходов=Код;";
  EXPECT_EQ(link->CreateLocalMapping(done, count), mapping);
  EXPECT_EQ(done, "НаименованиеВида,");
  EXPECT_EQ(count, 1);

  log.clear();
  link->FullSynchronizeValues(data);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "<Ветрица>: Бюджет.Заявки.Строки: выполнение разыменовки из справочника НСИ.ВидыРасходов: " + mapping);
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


// ---------------------------------------------------------------------------
// Matchers and filters

TEST(HandbookMatchTest, VarEqualsComparesTextsOfDifferentKinds) {
  struct TCase {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(0.1 + 0.2), Variant(0.3), true},  {Variant(5), Variant("5"), true},
      {Variant("5"), Variant("5.0"), false},     {Variant(1.0), Variant(1.0 + 1e-10), false},
      {Variant("а"), Variant("а"), true},        {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.AsString() + " / " + c.b.AsString());
    EXPECT_EQ(VarEquals(c.a, c.b), c.equal);
  }
}

std::vector<std::string> Matching(TStaticSet& data, const IRecordMatchObject& m) {
  std::vector<std::string> codes;
  for (data.First(); !data.Eof(); data.Next())
    if (m.RecordMatch(data.CurrentBuffer())) codes.push_back(data.FieldByName("Код")->AsString());
  return codes;
}

TEST_F(HandbookLinkTest, StateMasksAndFilterResults) {
  Ptr<ILayer> programs = Open("НСИ.Программы");
  TStaticSet& data = *programs->GetData();
  // 1 accepted, 2 not yet accepted, 3 rejected, 4 accepted (closed), 5
  // without a state.
  struct TCase {
    int mask;
    S codes;
  } cases[] = {{2, {"1", "4", "5"}}, {3, {"1", "2", "4", "5"}}, {7, {"1", "2", "3", "4", "5"}}, {4, {"3", "5"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Matching(data, *Make<TRecordMatchObjectByState>(*programs, c.mask)), c.codes);
  }
  // A dataset without the state columns matches every mask.
  auto bare = Make<TStaticSet>();
  bare->AddFieldDef("Код", TFieldType::ftInteger);
  bare->Open();
  bare->Append();
  bare->FieldByName("Код")->SetAsInteger(9);
  bare->Post();
  EXPECT_EQ(Matching(*bare, *Make<TRecordMatchObjectByState>(*bare, 4)), S{"9"});
  // A filter matches only where its value is true or exactly 1.
  EXPECT_EQ(Matching(data, *Make<TRecordMatchObjectByFilter>(*programs, "Код - 1")), S{"2"});
  EXPECT_EQ(Matching(data, *Make<TRecordMatchObjectByFilter>(*programs, "Код > 3")), (S{"4", "5"}));
}

TEST_F(HandbookLinkTest, RecordsWithTheOwnersValues) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(11102)));
  Ptr<IList> all = link->GetEntityList();
  ASSERT_EQ(all->Count(), 5);
  std::vector<Ptr<IHandbookField>> keys;
  for (const auto& p : link->FieldsInfo()->Iterator())
    if (p->Get_Stored()) keys.push_back(p);
  // The line names a programme not yet accepted: hidden by the default mask.
  EXPECT_EQ(link->GetDefaultStates(), 2);
  EXPECT_EQ(link->GetRecordsWithValues(all, keys, "", 2)->Count(), 0);
  Ptr<IList> found = link->GetRecordsWithValues(all, keys, "", 3);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->Get(0).AsItf<IEntity>()->Get_AttributeValue("Код").AsString(), "2");
  EXPECT_EQ(link->GetRecordsWithValues(all, keys, "Код = 3", 3)->Count(), 0);
  // No matcher: nothing.
  EXPECT_EQ(link->GetRecordsByMatchList(all, {})->Count(), 0);
}

TEST_F(HandbookLinkTest, FilterLayerByRecordList) {
  Ptr<ILayer> programs = Open("НСИ.Программы");
  TStaticSet& data = *programs->GetData();
  Ptr<IList> all = Query<IList>(programs->GetEntityList());
  ASSERT_TRUE(all);
  auto some = Make<TArrayList>();
  some->Add(all->Get(0));
  some->Add(all->Get(2));
  {
    TFilterLayerForEntityList only(*programs, some);
    EXPECT_EQ(data.RecordCount(), 2);
  }
  EXPECT_EQ(data.RecordCount(), 5);
  EXPECT_FALSE(data.Filtered());
  // Without "$EntityIndex": the message, and the dataset as it was.
  data.Close();
  data.RemoveField(data.FieldByName(kEntityIndexField));
  data.Open();
  data.SetFilter("Код = 1");
  data.SetFiltered(true);
  try {
    TFilterLayerForEntityList only(*programs, some);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "TFilterLayerForEntityList: Невозможно отфильтровать слой по списку записей: не найдено системное "
                 "поле $EntityIndex");
  }
  EXPECT_TRUE(data.Filtered());
  EXPECT_EQ(data.Filter(), "Код = 1");
}

TEST_F(HandbookLinkTest, DateFilterOfValidityPeriods) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  const std::string filter = link->GetDateFilter();
  EXPECT_EQ(filter.rfind("(((DateOpen is null) or (DateOpen <= '", 0), 0u) << filter;
  EXPECT_NE(filter.find(")and(((DateClose is null) or (DateClose > '"), std::string::npos) << filter;
  TStaticSet& data = *link->GetSourceLayer()->GetData();
  data.SetFilter(filter);
  data.SetFiltered(true);
  S codes;
  for (data.First(); !data.Eof(); data.Next()) codes.push_back(data.FieldByName("Код")->AsString());
  data.SetFiltered(false);
  EXPECT_EQ(codes, (S{"1", "2", "3", "5"}));
  // Switched off by the owner's context.
  lines->GetContextParams()->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant(true));
  EXPECT_EQ(link->GetDateFilter(), "");
}

struct TUsersStandIn : TBaseObject, virtual IUserAndGroupsManager {
  std::string GetCurrentUserLogin() override { return "Ivanov"; }
  bool UserExists(const std::string& login) override { return SameText(login, "ivanov"); }
  bool GroupExists(const std::string& group) override { return SameText(group, "Экономисты"); }
  Ptr<IList> GetUsers() override { return nullptr; }
  Ptr<IList> GetGroups() override { return nullptr; }
  Ptr<IList> FindUsersInGroup(const std::string&) override { return nullptr; }
  Ptr<IList> FindGroupsForUser(const std::string& login) override {
    auto groups = Make<TArrayList>();
    if (SameText(login, "ivanov")) groups->Add(Variant(Ptr<IInterface>(Make<TStringValue>("Экономисты"))));
    return Ptr<IList>(groups);
  }
  std::string GetUserLoginById(std::int64_t) override { return {}; }
  std::string GetGroupNameById(std::int64_t) override { return {}; }
};

TEST_F(HandbookLinkTest, RightsFilterOfUsersAndGroups) {
  // The demo's rights layers with a user record (1/X), a group record (0/Y), a group
  // record of no effect ("Использование" 2), records of another login, of
  // another group and of an alias holding quotes, a group record without
  // "Использование". None decides "Просмотр" (2): the later cases of the
  // suite see every programme.
  const char* sql[] = {
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239120, 8239100, 'НСИ.Программы', 'ivanov', 1, 'Код < 4', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239121, 8239100, 'НСИ.Программы', 'petrov', 1, 'Код = 5', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239122, 8239100, 'НСИ.Программы\" or \"1\"=\"1', 'ivanov', 1, 'Код = 9', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239123, 8239110, 'НСИ.Программы', 'Экономисты', 0, 'Код = 2', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239124, 8239110, 'НСИ.Программы', 'Экономисты', 2, 'Код = 3', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8239125, 8239110, 'НСИ.Программы', 'Бухгалтеры', 1, 'Код = 1', 2)",
      "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, StrField02, IntField02) VALUES "
      "(8330010, 8239110, 'НСИ.Программы', 'Экономисты', NULL, 'Код = 4', 2)",
  };
  for (const char* q : sql) Exec(q);
  manager_->RefreshCache();
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  try {
    link->GetFilterByRights();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Менеджер пользователей и групп не зарегистрирован в фабрике как сервис"),
              std::string::npos)
        << e.what();
  }
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName,
                                 Ptr<IInterface>(static_cast<IUserAndGroupsManager*>(Make<TUsersStandIn>().get())));
  EXPECT_EQ(link->GetFilterByRights(), "(Код < 4)and(not(Код = 2))");
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  // Computed once per link.
  EXPECT_EQ(link->GetFilterByRights(), "(Код < 4)and(not(Код = 2))");
  EXPECT_EQ(TLayerHandbookObject::CombineFilters("", "B", "and"), "B");
  EXPECT_EQ(TLayerHandbookObject::CombineFilters("A", "", "and"), "A");
}

// ---------------------------------------------------------------------------
// Linked fields of the customizer

struct TCountCreated : TBaseObject, virtual IController {
  std::vector<std::string> names;
  void Perform(IParamValues* params) override {
    Ptr<IObject> info = params->Get_Value("Поле").AsItf<IObject>();
    names.push_back(info ? info->Get_ObjectName() : "?");
  }
};

// Changes one field of the layer's own fields description.
void SetFieldAttrs(ILayer& layer, const std::string& field, const std::function<void(ILayerFieldsDescription&)>& fn) {
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find(field)) << field;
  fields->Edit();
  fn(*fields);
  fields->Post();
  // The customization of the layer's dataset made the linked fields from
  // the old description: they are made again on request.
  if (Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(layer.GetCustomizer()))
    customizer->ClearLinkedFieldsList();
}

TEST_F(HandbookLinkTest, LinkedFieldsAreMadeOnceByTheirKinds) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  auto created = Make<TCountCreated>();
  lines->ConnectController("СозданиеСвязанногоПоля", Ptr<IController>(created));
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(lines->GetCustomizer());
  ASSERT_TRUE(customizer);
  TLayerLinkedFields& linked = customizer->LinkedFields();
  // The customization of the layer's dataset made every linked field.
  EXPECT_TRUE(std::any_of(linked.List().begin(), linked.List().end(),
                          [](const auto& entry) { return entry.first == "ВидРасходов"; }));
  customizer->ClearLinkedFieldsList();
  EXPECT_TRUE(linked.List().empty());
  // A role-4 field names its parent reference field.
  EXPECT_EQ(linked.CreateSpecifiedLinkedFields("НаименованиеВида"), 1);
  EXPECT_EQ(created->names, S{"ВидРасходов"});
  EXPECT_TRUE(customizer->GetLinkedFieldInfo("ВидРасходов"));
  EXPECT_EQ(created->names.size(), 1u);  // asked again: not made again
  // Handler names: the product rule and a name no kind answers.
  SetFieldAttrs(*lines, "Сумма", [](ILayerFieldsDescription& f) { f.SetHandlerName("Multiply"); });
  Ptr<IInterface> product = customizer->GetLinkedFieldInfo("Сумма");
  ASSERT_TRUE(dynamic_cast<TMultiplyFieldsLinkedInfo*>(product.get()));
  auto* rule = dynamic_cast<TLinkedFieldInfo*>(product.get());
  S links;
  for (const auto& l : rule->Links()) links.push_back(l->FieldName + "=" + l->LinkedName);
  EXPECT_EQ(links, (S{"Количество=Количество", "Цена=Цена"}));
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) { f.SetHandlerName("Делитель"); });
  try {
    customizer->GetLinkedFieldInfo("Примечание");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "TLayerCustomizer.GetLinkedFieldInfo: обработчик связанного поля \"Делитель\" поля Примечание не "
                 "поддерживается");
  }
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) { f.SetHandlerName(""); });
  // Every linked field, in the description's order.
  created->names.clear();
  linked.CreateLinkedFields();
  S made;
  for (const auto& [name, info] : linked.List()) made.push_back(name);
  EXPECT_EQ(created->names, made);
  EXPECT_NE(std::find(made.begin(), made.end(), "Программа"), made.end());
  EXPECT_NE(std::find(made.begin(), made.end(), "Сумма"), made.end());
  // A context field of a handbook clears the fields linked to the handbook.
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetFormula("@Ед=Единица"); });
  linked.CreateLinkedFields();
  const auto& maps = linked.ClearFieldsMaps();
  auto it = maps.find(UpperCase("Единица"));
  ASSERT_NE(it, maps.end());
  EXPECT_EQ(it->second.count(UpperCase("НаименованиеПрограммы")), 1u);
}

TEST_F(HandbookLinkTest, FacialAccountFieldsAndTheHandbookCache) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(lines->GetCustomizer());
  ASSERT_TRUE(customizer);
  EXPECT_TRUE(customizer->GetHandbookCache());  // the customization made the linked fields
  customizer->ClearLinkedFieldsList();
  EXPECT_FALSE(customizer->GetHandbookCache());  // no linked field
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) {
    f.SetHandlerName("FacialAcc");
    f.SetFormula("@НСИ.Что-тоДругое");
  });
  Ptr<TLayerHandbookObject> account = Query<TLayerHandbookObject>(customizer->GetLinkedFieldInfo("Примечание"));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->Alias(), "Платформа.СправочникЛицевыхСчетов");
  EXPECT_EQ(account->FieldsInfo()->Iterator().front()->Get_HandbookFieldName(), "Код");
  Ptr<ILayerFieldsDescription> fields = lines->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Примечание"));
  EXPECT_EQ(fields->GetFormula(), "@Платформа.СправочникЛицевыхСчетов");
  EXPECT_EQ(fields->GetLinkedName(), "Код");
  // A handbook of no records and one that cannot be opened.
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetFormula("@Код=999"); });
  SetFieldAttrs(*lines, "Единица", [](ILayerFieldsDescription& f) { f.SetSubTypeName("НСИ.НетТакогоСлоя"); });
  customizer->LinkedFields().CreateLinkedFields();
  Ptr<IVariables> cache = customizer->GetHandbookCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->Has("ВидРасходов"));
  EXPECT_TRUE(cache->Has("{Нет данных} Программа"));
  EXPECT_TRUE(cache->Has("{Ошибка!}Единица"));
  EXPECT_TRUE(cache->Value("{Ошибка!}Единица").IsNull());
  // The dataset adapter over a handbook's data.
  EXPECT_TRUE(customizer->GetLinkedFieldDataAdapter("ВидРасходов"));
}

// ---------------------------------------------------------------------------
// Gaps of the link: caption links, the plan year of the date filter, stored
// context pairs in the dereference, the staleness tolerance.

TEST_F(HandbookLinkTest, CaptionLinkTakesTheCaptionsContextAndRecords) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  requests->GetContextParams()->SetValue("ОтборЗаявок", Variant(7));
  requests->GetData()->First();
  Ptr<ILayer> lines = requests->GetDetail("Строки");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->GetCaption(), requests);
  auto passing = Make<TPassFlags>();
  lines->ConnectController("ПередачаПараметров", Ptr<IController>(passing));
  // Aggregation type 3 makes the reference to the caption a caption link.
  SetFieldAttrs(*lines, "Заявка", [](ILayerFieldsDescription& f) { f.SetAggregateType(3); });
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Заявка");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->IsCaptionLink());
  EXPECT_EQ(link->Alias(), "Бюджет.Заявки");
  // The handbook context is the caption's own context and nothing else: no
  // parameter passing, no flags.
  Ptr<IVariables> own = requests->GetContextParams();
  Ptr<IVariables> hb = link->GetStaticContext();
  EXPECT_TRUE(passing->seen.empty());
  EXPECT_EQ(hb->Count(), own->Count());
  EXPECT_EQ(hb->Value("ОтборЗаявок").AsInt(), 7);
  EXPECT_FALSE(link->ShowUnaccepted());
  EXPECT_EQ(link->GetDefaultStates(), 3);
  // Its records are every record of the source's dataset, in order.
  Ptr<IList> records = link->GetEntityList();
  TStaticSet& source = *link->GetSourceLayer()->GetData();
  ASSERT_EQ(records->Count(), source.RecordCount());
  int i = 0;
  for (source.First(); !source.Eof(); source.Next(), ++i)
    EXPECT_EQ(records->Get(i).AsItf<IEntity>()->Get_AttributeValue("ID").AsString(),
              source.FieldByName("ID")->AsString());
  // A caption link to a layer that is not the caption takes the ordinary
  // road: the parameters are passed.
  auto other = Make<TLayerHandbookObject>();
  other->SetParentField("Программа");
  other->Init(*lines, "НСИ.Программы", true);
  Ptr<IVariables> programmes = other->GetStaticContext();
  EXPECT_EQ(passing->seen, S{"3 Программа НСИ.Программы"});
  EXPECT_FALSE(programmes->Has("ОтборЗаявок"));
  EXPECT_TRUE(other->ShowUnaccepted());
}

// Today as yyyymmdd, as the link sees it.
int TodayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

void SetUseVersions(ILayer& layer, bool on) {
  TStaticSet* d = layer.GetDescription()->GetData();
  d->Edit();
  d->FieldByName("UseVersions")->SetAsInteger(on ? 1 : 0);
  d->Post();
}

TEST_F(HandbookLinkTest, DateFilterMovesToThePlanYearOnlyForAVersionedOwner) {
  const int today = TodayNumber();
  const int year = today / 10000;
  struct TCase {
    const char* title;
    bool ownerVersions, handbookVersions;
    int planYear;  // 0: none in the owner's context
    std::string day;
  } cases[] = {
      {"versioned owner, plain handbook, later plan year", true, false, year + 2, std::to_string(year + 2) + "0101"},
      {"plan year of this year", true, false, year, std::to_string(today)},
      {"owner without versions", false, false, year + 2, std::to_string(today)},
      {"versioned handbook", true, true, year + 2, std::to_string(today)},
      {"no plan year", true, false, 0, std::to_string(today)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Ptr<IVariables> context = CoVariables::Create();
    if (c.planYear) context->SetValue("ГодПланирования", Variant(c.planYear));
    Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки", context);
    Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
    ASSERT_TRUE(link);
    SetUseVersions(*lines, c.ownerVersions);
    SetUseVersions(*link->GetSourceLayer(), c.handbookVersions);
    EXPECT_EQ(link->GetDateFilter(), "(((DateOpen is null) or (DateOpen <= '" + c.day +
                                         "')))and(((DateClose is null) or (DateClose > '" + c.day + "')))");
    SetUseVersions(*link->GetSourceLayer(), false);
  }
}

// A parameter-passing handler that switches the date filter off in the
// handbook context.
struct TNoDateFilter : TBaseObject, virtual IController {
  void Perform(IParamValues* params) override {
    if (Ptr<IAssignParamsEvent> e = params->Get_Value("ОписаниеПередачи").AsItf<IAssignParamsEvent>())
      e->Get_DestParams()->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant(true));
  }
};

TEST_F(HandbookLinkTest, DateFilterSwitchedOffByTheHandbookContextOnTheFirstCall) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  lines->ConnectController("ПередачаПараметров", Ptr<IController>(Make<TNoDateFilter>()));
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  ASSERT_FALSE(link->OpenedSourceLayer());
  EXPECT_EQ(link->GetDateFilter(), "");
  EXPECT_TRUE(link->NoDateFilter());
}

TEST_F(HandbookLinkTest, StoredContextPairsAreKeysOfTheDereference) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& data = *lines->GetData();
  // The programme handbook restricted by the line's unit: "Единица" is a
  // stored field of the line, so it selects the programme and is never
  // written by the pass.
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetFormula("@Код=Единица"); });
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  Ptr<IHandbookField> unit = link->FieldsInfo()->GetFieldInfoByDataName("Единица");
  ASSERT_TRUE(unit);
  ASSERT_TRUE(unit->Get_IsContext() && unit->Get_Stored());
  EXPECT_EQ(link->NullKeyFilter(), "not ((Программа is null) and (Единица is null))");
  std::string done;
  int count = 0;
  EXPECT_EQ(link->CreateLocalMapping(done, count),
            "keys=Программа,Единица;Программа=ID;Единица=Код;НаименованиеПрограммы=Наименование;");
  EXPECT_EQ(done, "НаименованиеПрограммы,");
  EXPECT_EQ(count, 1);
  // One line names programme 2 with the unit 2: it is filled; the others'
  // units name no programme code, so they stay as they were.
  ASSERT_TRUE(data.Locate("ID", Variant(11102)));
  data.Edit();
  SetStoredValue(*data.FieldByName("Единица"), Variant(2));
  data.Post();
  std::map<std::string, std::string> units;
  for (data.First(); !data.Eof(); data.Next())
    units[data.FieldByName("ID")->AsString()] = data.FieldByName("Единица")->AsString();
  link->FullSynchronizeValues(data);
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string id = data.FieldByName("ID")->AsString();
    SCOPED_TRACE(id);
    EXPECT_EQ(data.FieldByName("Единица")->AsString(), units[id]);
    EXPECT_EQ(data.FieldByName("НаименованиеПрограммы")->AsString(), id == "11102" ? "Цифровая экономика" : "");
  }
}

TEST_F(HandbookLinkTest, KeyOnlyLinkRunsItsPassOnlyToValidateValues) {
  std::vector<std::string> log;
  ForceLayerLogLevel(llInfo);
  SetLogSink([&](const std::string& text, int, int) {
    if (text.rfind("<Ветрица>", 0) == 0) log.push_back(text);
  });
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  auto link = Make<TLayerHandbookObject>();
  link->SetParentField("ВидРасходов");
  link->AddLinkedField("ID", "ВидРасходов", lfActive);
  link->InitField(link->Links().back().get(), true);
  link->Init(*lines, "НСИ.ВидыРасходов", false);
  for (const bool validate : {false, true}) {
    SCOPED_TRACE(validate);
    link->SetValidateValues(validate);
    Query<ILayerVariables>(lines)->Set_VariableValue("$System.DerefFieldsDone", Variant(""));
    log.clear();
    link->FullSynchronizeValues(*lines->GetData());
    EXPECT_EQ(log, validate ? S{"<Ветрица>: Бюджет.Заявки.Строки: выполнение разыменовки из справочника "
                                "НСИ.ВидыРасходов: keys=ВидРасходов;ВидРасходов=ID;"}
                            : S{});
  }
}

TEST_F(HandbookLinkTest, StalenessByDateHasItsTolerance) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "ВидРасходов");
  ASSERT_TRUE(link);
  Exec("UPDATE LayerData SET UpdateDate = '2020-01-01 10:00:00' WHERE LayerRef = 1000");
  link->CheckSourceOpened();
  link->SetLastUpdate(1.0);
  ASSERT_TRUE(link->NeedRefresh());
  const double dt = link->LastUpdate();  // the handbook's latest change
  struct TCase {
    double before;
    bool stale;
  } cases[] = {{0.0000009, false}, {0.0000011, true}, {0.0, false}, {-1.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    link->SetLastUpdate(dt - c.before);
    EXPECT_EQ(link->NeedRefresh(), c.stale);
  }
}

TEST_F(HandbookLinkTest, HandbookKindsNeedTheirSourceInTheFormula) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(lines->GetCustomizer());
  ASSERT_TRUE(customizer);
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) {
    f.SetHandlerName("LayerData");
    f.SetFormula("НСИ.Программы");
  });
  try {
    customizer->GetLinkedFieldInfo("Примечание");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Не определен слой-источник для разыменовки поля Примечание");
  }
  // With "@": alias up to ":", the context mapping after it, keyed by the
  // linked name.
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) {
    f.SetFormula("@НСИ.Программы:Год=2021");
    f.SetLinkedName("Наименование");
  });
  Ptr<TLayerHandbookObject> link = Query<TLayerHandbookObject>(customizer->GetLinkedFieldInfo("Примечание"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Alias(), "НСИ.Программы");
  EXPECT_EQ(link->StaticContext()->Value("$Layer.Год").AsString(), "2021");
  Ptr<IHandbookField> key = link->FieldsInfo()->GetFieldInfoByDataName("Примечание");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Get_HandbookFieldName(), "Наименование");
  EXPECT_TRUE(key->Get_Stored());
}

// A parameter-passing handler that narrows every handbook to one personal
// account.
struct TPassAccount : TBaseObject, virtual IController {
  void Perform(IParamValues* params) override {
    if (Ptr<IAssignParamsEvent> e = params->Get_Value("ОписаниеПередачи").AsItf<IAssignParamsEvent>())
      e->Get_DestParams()->SetValue("$Layer.FacialAccCls", Variant(7));
  }
};

TEST_F(HandbookLinkTest, HandbookContextWidensGeneralizedAccountsAndNamesTheStoredHandbook) {
  // The generalized-accounts list holds "Бюджет.Заявки" (demo) and an alias
  // holding quotes, which matches only itself.
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField20) VALUES (8330001, 99000116, "
       "'НСИ.Программы\" or \"1\"=\"1')");
  manager_->RefreshCache();
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  lines->ConnectController("ПередачаПараметров", Ptr<IController>(Make<TPassAccount>()));
  SetFieldAttrs(*lines, "Программа",
                [](ILayerFieldsDescription& f) { f.SetSubTypeStoredName("НСИ.ПрограммыХранимые"); });
  struct TCase {
    const char* field;
    bool narrowed;
    const char* stored;
  } cases[] = {{"Заявка", false, nullptr}, {"Программа", true, "НСИ.ПрограммыХранимые"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Ptr<TLayerHandbookObject> link = LinkOf(*lines, c.field);
    ASSERT_TRUE(link);
    Ptr<IVariables> hb = link->GetStaticContext();
    EXPECT_EQ(hb->Has("$Layer.FacialAccCls"), c.narrowed);
    EXPECT_EQ(hb->Has("$System.АлиасХранимогоСправочника"), c.stored != nullptr);
    if (c.stored) EXPECT_EQ(hb->Value("$System.АлиасХранимогоСправочника").AsString(), c.stored);
  }
}

// The owner's handler of "ФильтрацияСправочника": records what it was
// given and answers a filter.
struct TUserFilter : TBaseObject, virtual IController {
  std::vector<std::string> seen;
  void Perform(IParamValues* params) override {
    Ptr<ILayer> owner = params->Get_Value("Слой").AsItf<ILayer>();
    Ptr<ILayer> handbook = params->Get_Value("СлойСправочника").AsItf<ILayer>();
    seen.push_back((owner ? owner->GetAlias() : "?") + " " + (handbook ? handbook->GetAlias() : "?") + " " +
                   params->Get_Value("ИмяГлавногоПоля").AsString());
    params->Set_Value("Фильтр", Variant("Код > 3"));
  }
};

TEST_F(HandbookLinkTest, UserFilterAndSourceFilterNarrowTheHandbook) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  auto handler = Make<TUserFilter>();
  lines->ConnectController("ФильтрацияСправочника", Ptr<IController>(handler));
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  // Typed values are filtered only when the context asks for it.
  EXPECT_EQ(link->GetIfUserFilter(), "");
  EXPECT_TRUE(handler->seen.empty());
  EXPECT_EQ(link->GetUserFilter(), "Код > 3");
  EXPECT_EQ(handler->seen, S{"Бюджет.Заявки.Строки НСИ.Программы Программа"});
  // The source filter narrows the record list when it is next built.
  ASSERT_EQ(link->GetEntityList()->Count(), 5);
  link->SetSourceFilter(link->GetUserFilter());
  EXPECT_EQ(link->GetEntityList()->Count(), 5);
  link->DropEntityList();
  Ptr<IList> narrowed = link->GetEntityList();
  S codes;
  for (int i = 0; i < narrowed->Count(); ++i)
    codes.push_back(narrowed->Get(i).AsItf<IEntity>()->Get_AttributeValue("Код").AsString());
  EXPECT_EQ(codes, (S{"4", "5"}));
}

TEST_F(HandbookLinkTest, HandbookLayerIsLocatedByStoredContextValuesToo) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetFormula("@Код=Единица"); });
  TLayerLinkedFields& linked = Query<TLayerCustomizer>(lines->GetCustomizer())->LinkedFields();
  TStaticSet& data = *lines->GetData();
  ASSERT_TRUE(data.Locate("ID", Variant(11102)));  // programme 2, unit 10201
  struct TCase {
    const char* title;
    Variant unit;
    bool located;
  } cases[] = {{"a unit that is no programme code", Variant(10201), false},
               {"the programme's code", Variant(2), true},
               {"no unit: the pair does not restrict", Variant::Null(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    data.Edit();
    SetStoredValue(*data.FieldByName("Единица"), c.unit);
    data.Post();
    bool located = false;
    Ptr<ILayer> programmes = linked.GetHandbookLayer("Программа", located);
    ASSERT_TRUE(programmes);
    EXPECT_EQ(located, c.located);
    if (c.located) EXPECT_EQ(programmes->GetData()->FieldByName("Код")->AsString(), "2");
  }
}

TEST_F(HandbookLinkTest, ReplacedHandbookAliasIsFollowed) {
  // A block descriptor replaces "НСИ.ВидыРасходовСтарые" by the demo
  // handbook; a field still naming the old alias reads the new one.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02) VALUES "
       "(8330020, 8150120, 8330020, 8151020, 'НСИ.ВидыРасходовСтарые', 'НСИ.ВидыРасходов', 0)");
  manager_->RefreshCache();
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetSubTypeName("НСИ.ВидыРасходовСтарые"); });
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Alias(), "НСИ.ВидыРасходов");
  EXPECT_EQ(link->GetSourceLayer()->GetAlias(), "НСИ.ВидыРасходов");
}

TEST_F(HandbookLinkTest, FacialAccountRuleHoldsForReferenceFieldsAndRulesHaveNoHandbook) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(lines->GetCustomizer());
  ASSERT_TRUE(customizer);
  // A reference field handled as a personal account: its description is
  // rewritten and it is keyed by "Код".
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetHandlerName("FacialAcc"); });
  Ptr<TLayerHandbookObject> account = Query<TLayerHandbookObject>(customizer->GetLinkedFieldInfo("Программа"));
  ASSERT_TRUE(account);
  Ptr<IHandbookField> key = account->FieldsInfo()->GetFieldInfoByDataName("Программа");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Get_HandbookFieldName(), "Код");
  Ptr<ILayerFieldsDescription> fields = lines->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Программа"));
  EXPECT_EQ(fields->GetFormula(), "@Платформа.СправочникЛицевыхСчетов");
  EXPECT_EQ(fields->GetLinkedName(), "Код");
  // A rule of another kind is listed in the handbook cache as a field
  // without data.
  SetFieldAttrs(*lines, "Сумма", [](ILayerFieldsDescription& f) { f.SetHandlerName("Multiply"); });
  ASSERT_TRUE(customizer->GetLinkedFieldInfo("Сумма"));
  Ptr<IVariables> cache = customizer->GetHandbookCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->Has("{Нет данных} Сумма"));
  EXPECT_TRUE(cache->Value("{Нет данных} Сумма").IsNull());
  EXPECT_FALSE(cache->Has("Сумма"));
}

TEST_F(HandbookLinkTest, FieldWithoutLinkedNameIsStillClearedByTheContextField) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TLayerLinkedFields& linked = Query<TLayerCustomizer>(lines->GetCustomizer())->LinkedFields();
  // "Примечание" hangs on the programme reference without naming a field of
  // the handbook.
  SetFieldAttrs(*lines, "Программа", [](ILayerFieldsDescription& f) { f.SetFormula("@Ед=Единица"); });
  SetFieldAttrs(*lines, "Примечание", [](ILayerFieldsDescription& f) {
    f.SetLinkedField(8230002);
    f.SetLinkedName("");
  });
  linked.CreateLinkedFields();
  Ptr<TLayerHandbookObject> link = LinkOf(*lines, "Программа");
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->FieldsInfo()->GetFieldInfoByDataName("Примечание"));
  const auto& maps = linked.ClearFieldsMaps();
  auto it = maps.find(UpperCase("Единица"));
  ASSERT_NE(it, maps.end());
  EXPECT_EQ(it->second, (TClearFieldsMap{{UpperCase("НаименованиеПрограммы"), 1}, {UpperCase("Примечание"), 1}}));
}

TEST_F(HandbookLinkTest, NestedReferenceValuesReachTheHandbook) {
  // "$Layer.ВидРасходов" holding "$Layer.Код": the condition names the
  // handbook's field through the reference field's link.
  Ptr<IVariables> kind = CoVariables::Create();
  kind->SetValue("$Layer.ВидРасходов.Код", Variant(3));
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ВидРасходов", Variant(kind));
  Ptr<ILayer> lines;
  manager_->CreateLayer(Variant("Бюджет.Заявки.Строки"), 0, lines);
  auto event = Make<TConditionEvent>(Query<IInterface>(lines), context, 1);
  Ptr<IDocCondition> condition;
  TLayerFieldsConditionController().GetCondition(event.get(), condition);
  ASSERT_TRUE(condition);
  TSqlCondition sql = condition->GetSQL();
  EXPECT_EQ(sql.text, "ВидРасходов.Код = :p1");
  // Only the handbook's description was needed: its data were not read.
  EXPECT_FALSE(LinkOf(*lines, "ВидРасходов")->OpenedSourceLayer());
}

// A reference set to a record gives the fields linked to it that record's
// values (stored and derived); a value naming no record of the handbook
// leaves them as they are; a record added since the handbook was read is
// found after a re-read; a detail's reference to the caption it is opened
// under takes the captions' values as they are there (unsaved), not the
// database's.
TEST_F(HandbookLinkTest, ReferenceSetToARecordFillsItsLinkedFields) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(11104LL)));
  auto kindOf = [&] {
    return d.FieldByName("КодВидаРасходов")->AsString() + " " + d.FieldByName("НаименованиеВида")->AsString();
  };
  d.Edit();
  SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(10003LL));
  EXPECT_EQ(kindOf(), "3 Услуги связи");
  // An organisation and no record at all: refused at the change, nothing
  // copied.
  for (long long wrong : {10102LL, 99999LL}) {
    EXPECT_THROW(SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(wrong)), std::exception) << wrong;
    EXPECT_EQ(kindOf(), "3 Услуги связи") << wrong;
  }
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (10009, 1000, 9, 'Прочие')");
  SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(10009LL));
  EXPECT_EQ(kindOf(), "9 Прочие");
  // The request of a line opened on its own: the handbook of requests.
  SetStoredValue(*d.FieldByName("Заявка"), Variant(11001LL));
  EXPECT_EQ(d.FieldByName("НомерЗаявки")->AsString(), "З-001");
  d.Cancel();
  Exec("DELETE FROM LayerData WHERE ID = 10009");

  // Under its request the line takes the request's current number.
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet& r = *requests->GetData();
  ASSERT_TRUE(r.Locate("Номер", Variant("З-002")));
  r.Edit();
  r.FieldByName("Номер")->SetAsString("З-099");
  r.Post();
  Ptr<ILayer> detail = requests->GetDetail("Строки");
  ASSERT_TRUE(detail);
  TStaticSet& l = *detail->GetData();
  l.Append();
  EXPECT_EQ(l.FieldByName("НомерЗаявки")->AsString(), "З-099");
  SetStoredValue(*l.FieldByName("Заявка"), Variant(11001LL));
  EXPECT_EQ(l.FieldByName("НомерЗаявки")->AsString(), "З-001");
  SetStoredValue(*l.FieldByName("Заявка"), Variant(11002LL));
  EXPECT_EQ(l.FieldByName("НомерЗаявки")->AsString(), "З-099");
  l.Cancel();
  requests->Rollback(false);
}

}  // namespace
}  // namespace vt
