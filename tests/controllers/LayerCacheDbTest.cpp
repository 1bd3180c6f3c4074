// The layer cache over a database through the layers manager: which context
// values make a layer of its own, narrowed layers made in memory from a
// wider base, staleness by the table's statistics, unsaved inserts merged
// only when the target's constraints allow them, selections by constraints
// in memory, and the in-memory filter controller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

constexpr const char* kAlias = "Тест.Кэш";

class LayerCacheDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (6500, 'Кэш', 1, 'LayerData', 'Тест.Кэш')");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (65001, 6500, 'Код', 'Код', 'IntField30', 1, 1, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (65002, 6500, 'Группа', 'Группа', 'IntField31', 1, 3, 2)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldSize, FieldPosition) values (65003, 6500, 'Наименование', 'Наименование', 'StrField29', 3, 0, 100, 3)");
    const char* rows[] = {"(650001, 6500, 1, 1, 'Один')", "(650002, 6500, 2, 1, 'Два')",
                          "(650003, 6500, 3, 2, 'Три')", "(650004, 6500, 4, 2, 'a\"b')",
                          "(650005, 6500, 5, 2, 'O''Brien')"};
    for (const char* r : rows)
      Exec(std::string("insert into LayerData (ID, LayerRef, IntField30, IntField31, StrField29) values ") + r);
    // A layer over a table of its own, whose dates the test sets.
    Exec("create table TestStats (ID integer not null primary key, Code integer, UpdateDate timestamp)");
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (6501, 'Стат', 1, 'TestStats', "
         "'Тест.Статистика')");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (65011, 6501, 'Код', 'Код', 'Code', 1, 1, 1)");
    Exec("insert into TestStats values (1, 1, '2024-01-01 00:00:00')");
    Exec("insert into TestStats values (2, 2, '2024-01-01 00:00:00')");
  }

  void SetUp() override {
    DemoDbSuite::SetUp();
    manager_->RefreshCache();
    entities_ = Make<TLayersEntityManagerImpl>(Ptr<IEntityManagerLayerSource>(manager_.get()));
    cache_ = entities_->CacheOf(kAlias);
  }
  void TearDown() override {
    cache_ = nullptr;
    if (entities_) entities_->Finalize();
    entities_ = nullptr;
    DemoDbSuite::TearDown();
  }

  static Ptr<IVariables> Ctx(std::initializer_list<std::pair<const char*, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (auto& [n, x] : values) v->SetValue(n, x);
    return v;
  }
  static std::vector<int> Codes(ILayer& layer) {
    std::vector<int> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Код")->AsInteger());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Role-3 values are not read from the table: they are worked out in
  // memory. Here the group is written straight into the records (1 for
  // codes 1 and 2, else 2), leaving them unmodified.
  static void FillGroups(ILayer& layer) {
    TRelation& r = layer.GetData()->Relation();
    TSector& code = r.SectorByName("Код");
    TSector& group = r.SectorByName("Группа");
    for (int i = 0; i < r.RecordCount(); ++i) {
      const int c = code.GetBufInteger(r.Buffer(i));
      if (c >= 1 && c <= 5) group.SetBufInteger(r.Buffer(i), c <= 2 ? 1 : 2);
    }
  }

  Ptr<TLayersEntityManagerImpl> entities_;
  Ptr<TLayerCache> cache_;
};

TEST_F(LayerCacheDbTest, OnlyTheValuesThatChangeWhatIsReadMakeALayerOfTheirOwn) {
  Ptr<ILayer> a = cache_->GetLayer(Ctx({{"Посторонний", Variant(1)}}));
  Ptr<ILayer> b = cache_->GetLayer(Ctx({{"Посторонний", Variant(2)}, {"ЕщёОдин", Variant("x")}}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(Codes(*a), (std::vector<int>{1, 2, 3, 4, 5}));

  // A key over an empty set of values is not the key of no context.
  Ptr<ILayer> none = cache_->GetLayer(nullptr);
  EXPECT_NE(none, a);
  Ptr<ILayer> layerRefOnly = cache_->GetLayer(Ctx({{"$Layer.LayerRef", Variant(6500)}}));
  EXPECT_EQ(layerRefOnly, a);

  Ptr<ILayer> budget = cache_->GetLayer(Ctx({{"$BudgetRef", Variant(7)}}));
  EXPECT_NE(budget, a);
  EXPECT_EQ(cache_->LayerCount(), 3);
}

TEST_F(LayerCacheDbTest, ARoleThreeValueNarrowsABaseLayerInMemory) {
  Ptr<ILayer> base = cache_->GetLayer(Ctx({{"Посторонний", Variant(5)}}));
  FillGroups(*base);
  EXPECT_EQ(cache_->LayerCount(), 1);

  // The base is found under the key without layer values: no second read,
  // and the narrowed copy is filtered in memory.
  Ptr<ILayer> narrow = cache_->GetLayer(Ctx({{"$Layer.Группа", Variant(2)}, {"Посторонний", Variant(1)}}));
  EXPECT_NE(narrow, base);
  EXPECT_EQ(Codes(*narrow), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(cache_->LayerCount(), 2);  // the base and the narrowed one
  EXPECT_FALSE(narrow->GetUpdatesPending());
  EXPECT_EQ(Codes(*base), (std::vector<int>{1, 2, 3, 4, 5}));

  Ptr<ILayer> other = cache_->GetLayer(Ctx({{"$Layer.Группа", Variant(1)}}));
  EXPECT_EQ(Codes(*other), (std::vector<int>{1, 2}));
  EXPECT_EQ(cache_->LayerCount(), 3);
  EXPECT_EQ(cache_->GetLayer(Ctx({{"$Layer.Группа", Variant(1)}})), other);

  // A role-1 value reads from the database with the value as a condition.
  Ptr<ILayer> byKey = cache_->GetLayer(Ctx({{"$Layer.Код", Variant(4)}}));
  EXPECT_EQ(Codes(*byKey), std::vector<int>{4});
}

TEST_F(LayerCacheDbTest, StatisticsDecideStaleness) {
  Ptr<TLayerCache> cache = entities_->CacheOf("Тест.Статистика");
  EXPECT_FALSE(cache->StatisticsLoaded());
  cache->RefreshIfNeeded();  // never loaded: refreshed, nothing more
  EXPECT_FALSE(cache->StatisticsLoaded());
  cache->GetLayer(nullptr);
  ASSERT_TRUE(cache->StatisticsLoaded());
  EXPECT_EQ(cache->RecordCount(), 2);
  EXPECT_GT(cache->LastUpdateDate(), 0);

  struct Step {
    const char* sql;
    bool refreshed;
  } steps[] = {
      // 0.05 s is below the tolerance of 0.000001 day (about 0.09 s).
      {"update TestStats set UpdateDate = '2024-01-01 00:00:00.0500' where ID = 1", false},
      {"update TestStats set UpdateDate = '2024-01-01 00:00:01' where ID = 1", true},
      {"update TestStats set UpdateDate = '2024-01-01 00:00:00' where ID = 1", false},  // older: kept
      {"insert into TestStats values (3, 3, '2023-01-01 00:00:00')", true},
      {"delete from TestStats where ID = 3", true},
  };
  for (const Step& s : steps) {
    cache->GetLayer(nullptr);
    ASSERT_EQ(cache->LayerCount(), 1);
    Exec(s.sql);
    cache->RefreshIfNeeded();
    EXPECT_EQ(cache->LayerCount(), s.refreshed ? 0 : 1) << s.sql;
  }
  EXPECT_EQ(cache->RecordCount(), 2);
}

TEST_F(LayerCacheDbTest, UnsavedInsertsAreMergedOnlyWhenTheTargetsFilterAllowsThem) {
  Ptr<ILayer> editing;
  manager_->CreateLayer(Variant(kAlias), 0, editing);
  editing->Open(nullptr, false);
  TStaticSet& d = *editing->GetData();
  int newId = 0;
  for (auto [code, group] : {std::pair{71, 2}, std::pair{72, 1}}) {
    d.Append();
    TField* id = d.FieldByName("ID");  // records made in memory count down from -1
    id->SetReadOnly(false);
    id->SetAsInteger(--newId);
    id->SetReadOnly(true);
    d.FieldByName("Код")->SetAsInteger(code);
    d.FieldByName("Группа")->SetAsInteger(group);
    TField* ref = d.FieldByName("LayerRef");
    ref->SetReadOnly(false);
    ref->SetAsInteger(6500);
    ref->SetReadOnly(true);
    d.Post();
  }
  ASSERT_TRUE(editing->GetUpdatesPending());
  FillGroups(*cache_->GetLayer(Ctx({{"Посторонний", Variant(1)}})));
  cache_->NotifyUnsavedChanges(editing->GetLayerStub().get());
  EXPECT_EQ(cache_->LayerCount(), 0);  // refreshed
  FillGroups(*cache_->GetLayer(Ctx({{"Посторонний", Variant(1)}})));
  EXPECT_EQ(cache_->UnsavedCount(), 1);

  Ptr<ILayer> group2 = cache_->GetLayer(Ctx({{"$Layer.Группа", Variant(2)}}));
  EXPECT_EQ(Codes(*group2), (std::vector<int>{3, 4, 5, 71}));
  EXPECT_FALSE(group2->GetUpdatesPending());  // merged records are not saved by the target
  EXPECT_EQ(TLayerCache::GetFilterByContext(*group2), "([LayerRef] = 6500) AND ([Группа] = 2)");

  Ptr<ILayer> all = cache_->GetLayer(nullptr);
  EXPECT_EQ(Codes(*all), (std::vector<int>{1, 2, 3, 4, 5, 71, 72}));
  editing->Rollback(false);
}

TEST_F(LayerCacheDbTest, SelectionsMatchInMemoryAndRestoreTheDataset) {
  // Values with quotes match only themselves.
  for (const char* name : {"a\"b", "O'Brien"}) {
    Ptr<IList> found = cache_->SelectData(Ctx({{"Посторонний", Variant(1)}, {"$Layer.Наименование", Variant(name)}}));
    ASSERT_EQ(found->Count(), 1) << name;
    EXPECT_EQ(found->Get(0).AsItf<IEntity>()->Get_AttributeValue("Наименование").AsString(), name);
  }
  Ptr<IList> none = cache_->SelectData(Ctx({{"$Layer.Наименование", Variant("x' or '1'='1")}}));
  EXPECT_EQ(none->Count(), 0);

  // A failing selection leaves filter, filtered state and current record.
  // A condition handler that fails once the layer is open.
  struct TFailingCondition : TConditionController {
    void GetCondition(IConditionEvent* event, Ptr<IDocCondition>&) override {
      if (event && event->Get_Mode() == 0) throw Exception("условие не построено");
    }
  };
  Ptr<IVariables> bad = Ctx({{"$Layer.Код", Variant(2)}});
  Ptr<ILayer> layer = cache_->GetLayer(bad);
  layer->ConnectController(layerevents::kConditions, Make<TFailingCondition>());
  TStaticSet& d = *layer->GetData();
  d.SetFilter("[Код] > 1");
  d.SetFiltered(true);
  d.First();
  d.Next();
  const int current = d.FieldByName("Код")->AsInteger();
  EXPECT_ANY_THROW(cache_->SelectData(bad));
  EXPECT_EQ(d.Filter(), "[Код] > 1");
  EXPECT_TRUE(d.Filtered());
  EXPECT_EQ(d.FieldByName("Код")->AsInteger(), current);
}

TEST_F(LayerCacheDbTest, TheFilterControllerKeepsTheAllowedRecordsWithoutLoggingDeletes) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant(kAlias), 0, layer);
  layer->Open(nullptr, false);
  layer->GetContextParams()->SetValue("$Layer.Код", Variant(2));
  Ptr<IController> c = CreateController(kLayerFilterControllerName);

  Ptr<IParamValues> keep = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}, {"НеОчищать", true}});
  c->Perform(keep.get());
  EXPECT_EQ(keep->AsString("Фильтр"), "([LayerRef] = 6500) AND ([Код] = 2)");
  EXPECT_EQ(layer->GetData()->RecordCount(), 5);

  Ptr<IParamValues> apply = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}});
  c->Perform(apply.get());
  EXPECT_EQ(Codes(*layer), (std::vector<int>{2}));
  EXPECT_FALSE(layer->GetUpdatesPending());

  // Switched off by the context.
  layer->Open(Ctx({{"$Filter.ОтключитьПостФильтрацию", Variant(1)}, {"$Layer.Код", Variant(3)}}), false);
  const int before = layer->GetData()->RecordCount();
  c->Perform(apply.get());
  EXPECT_EQ(layer->GetData()->RecordCount(), before);

  Ptr<IParamValues> empty = NewParams();
  EXPECT_THROW(c->Perform(empty.get()), ERequiredParamMissing);
}

TEST_F(LayerCacheDbTest, ALayerUsingVersionsNeedsTheVersionStep) {
  Exec("update Vozadi set UseVersions = 1 where ID = 6500");
  manager_->RefreshCache();
  auto saved = LayerCacheHooks();
  LayerCacheHooks().PrepareVersionParams = nullptr;
  try {
    cache_->GetLayer(Ctx({{"Посторонний", Variant(1)}}));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("PrepareVersionParams"), std::string::npos) << e.what();
  }
  int calls = 0;
  LayerCacheHooks().PrepareVersionParams = [&](ILayer&, IVariables& context) {
    ++calls;
    context.SetValue("$Version.ВерсияДанных", Variant(0));
  };
  Ptr<IVariables> context = Ctx({{"Посторонний", Variant(1)}});
  Ptr<IVariables> key = cache_->KeyOf(context.get(), true);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(key->Has("$Version.ВерсияДанных"));
  EXPECT_TRUE(context->Has("$Version.ВерсияДанных"));  // the caller's context is completed
  LayerCacheHooks() = saved;
  Exec("update Vozadi set UseVersions = 0 where ID = 6500");
}

TEST_F(LayerCacheDbTest, TheCacheResetControllerEmptiesTheNamedManagersCaches) {
  Ptr<IController> reset = CreateController(kCacheThrowDownController);
  Ptr<ILayersEntityManager> named = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  ASSERT_TRUE(named);
  named->GetEntities(kAlias);
  auto* impl = dynamic_cast<TLayersEntityManagerImpl*>(named.get());
  ASSERT_TRUE(impl);
  EXPECT_EQ(impl->FindCache(kAlias)->LayerCount(), 1);
  // The project of this suite offers no LayersMan of the library: the
  // reset says so, after the caches were emptied.
  auto error = [&] {
    try {
      reset->Perform(nullptr);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("<no error>");
  };
  EXPECT_EQ(error(), kNoLayersManMessage);
  EXPECT_EQ(impl->FindCache(kAlias)->LayerCount(), 0);

  // Without the named manager it gets just as far.
  ObjectFactory().UnregisterObject(kLayersEntityManagerName);
  EXPECT_EQ(error(), kNoLayersManMessage);
}

}  // namespace
}  // namespace vt
