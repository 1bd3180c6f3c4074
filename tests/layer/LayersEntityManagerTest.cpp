// Entity managers: layers by alias made once and cached, refresh, lookups,
// cache contexts, external and unsaved layers, the named managers and the
// process-wide system-layers manager.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerEntityList.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

struct TRow {
  int Id;
  std::string Name;
  int Parent;  // 0: null
};

// The record identifier is read-only for users; tests write it as a read does.
void SetId(TStaticSet& data, int id) {
  TField* f = data.FieldByName("ID");
  f->SetReadOnly(false);
  f->SetAsInteger(id);
  f->SetReadOnly(true);
}

// What the "database" holds: rows by alias.
using TTables = std::map<std::string, std::vector<TRow>>;

// A layer whose Open reads its rows from the test tables.
class TTestLayer : public TLayer {
 public:
  static Ptr<TTestLayer> New(const std::string& alias, const TTables* tables, TLayerOptions options, bool system) {
    auto d = MakeDescription(100, "Tbl", false, 0, alias);
    AddField(*d, {.Name = "Name", .Type = 3});
    AddField(*d, {.Name = "Parent", .Type = 3});
    Ptr<TTestLayer> layer(new TTestLayer());
    layer->tables_ = tables;
    layer->InitFromDescription(d, options, system);
    return layer;
  }

  void Open(const Ptr<IVariables>& context, bool calculate) override {
    OpenEmpty();
    ++opens;
    calculated = calculate;
    if (context) GetContextParams()->Assign(context.get());
    TStaticSet* data = GetData();
    auto it = tables_->find(GetAlias());
    if (it != tables_->end()) {
      for (const TRow& r : it->second) {
        data->Append();
        SetId(*data, r.Id);
        data->FieldByName("Name")->SetAsString(r.Name);
        if (r.Parent) data->FieldByName("Parent")->SetAsString(std::to_string(r.Parent));
        data->Post();
      }
    }
    CommitDataUpdates();  // as read from the database
  }

  int opens = 0;
  bool calculated = false;

 private:
  TTestLayer() = default;
  const TTables* tables_ = nullptr;
};

// The layers manager's part: counts what it makes.
class TTestSource : public TBaseObject, public virtual IEntityManagerLayerSource {
 public:
  explicit TTestSource(const TTables* tables) : tables_(tables) {}
  Ptr<ILayer> CreateLayer(const std::string& alias, TLayerOptions options) override {
    if (!tables_->count(alias)) throw Exception("TTestSource: нет слоя " + alias);
    ++created;
    lastOptions = options;
    last = TTestLayer::New(alias, tables_, options, false);
    return Ptr<ILayer>(last.get());
  }
  Ptr<ILayer> CreateSystemLayer(const std::string& alias) override {
    if (!tables_->count(alias)) return nullptr;
    ++created;
    last = TTestLayer::New(alias, tables_, 0, true);
    return Ptr<ILayer>(last.get());
  }
  int created = 0;
  TLayerOptions lastOptions = 255;
  Ptr<TTestLayer> last;

 private:
  const TTables* tables_;
};

class TCounter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { ++count; }
  int count = 0;
};

constexpr const char* kHeaders = "Платформа.Тест.Заголовки";
constexpr const char* kDetails = "Платформа.Тест.Строки";

class LayersEntityManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModule_LayerEntityList();
    tables[kHeaders] = {{1, "first", 0}, {2, "second", 0}};
    tables[kDetails] = {{10, "a", 1}, {11, "b", 1}, {12, "c", 2}};
    source = Make<TTestSource>(&tables);
    manager = Make<TSystemLayersEntityManager>(Ptr<IEntityManagerLayerSource>(source.get()));
  }
  void TearDown() override {
    if (manager) manager->Finalize();
    manager = nullptr;
    // Every layer holds the process's layers manager, which the source is
    // registered as in some cases: the last layer kept would keep the source.
    if (source) source->last = nullptr;
    source = nullptr;
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }
  Ptr<ILayer> LayerOf(const Ptr<ILayerEntityListEx>& list) { return Ptr<ILayer>(list ? list->GetLayer() : nullptr); }
  static Variant Ctx(std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (auto& [n, x] : values) v->SetValue(n, x);
    return Variant(v);
  }

  TTables tables;
  Ptr<TTestSource> source;
  Ptr<TSystemLayersEntityManager> manager;
};

TEST_F(LayersEntityManagerTest, ListIsMadeOncePerAliasInAnyLetterCase) {
  auto list = manager->GetEntities(kHeaders);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(source->created, 1);
  EXPECT_EQ(source->last->opens, 1);
  EXPECT_TRUE(source->last->calculated);
  EXPECT_TRUE(source->last->GetSystemLayer());
  // Opened with the cache's own switch.
  EXPECT_EQ(source->last->GetContextParams()->Value(kNoPostFilterParam).AsInt(), 1);
  // The manager owns its layers.
  EXPECT_EQ(source->last->GetEntityManager().get(), static_cast<ILayersEntityManager*>(manager.get()));

  auto lower = manager->GetEntities("платформа.тест.заголовки");
  auto again = manager->GetEntities(kHeaders);
  EXPECT_EQ(LayerOf(lower), LayerOf(list));
  EXPECT_EQ(again.get(), list.get());
  EXPECT_EQ(source->created, 1);
  EXPECT_EQ(source->last->opens, 1);
  ASSERT_TRUE(manager->FindCache("ПЛАТФОРМА.ТЕСТ.ЗАГОЛОВКИ"));
  EXPECT_EQ(manager->FindCache(kHeaders)->GetLayerAlias(), kHeaders);
}

TEST_F(LayersEntityManagerTest, RefreshDropsCachedLayers) {
  auto before = LayerOf(manager->GetEntities(kHeaders));
  manager->GetEntities(kDetails);
  ASSERT_EQ(source->created, 2);

  // An alias never asked for: nothing, and no cache is made.
  manager->RefreshCache("Платформа.Тест.Другой");
  EXPECT_FALSE(manager->FindCache("Платформа.Тест.Другой"));
  EXPECT_EQ(LayerOf(manager->GetEntities(kHeaders)), before);

  // One alias.
  manager->RefreshCache("платформа.тест.заголовки");
  auto fresh = LayerOf(manager->GetEntities(kHeaders));
  EXPECT_NE(fresh, before);
  EXPECT_EQ(source->created, 3);
  manager->GetEntities(kDetails);
  EXPECT_EQ(source->created, 3);

  // Everything, through IRefreshable (as the object factory's refresh does).
  Query<IRefreshable>(Ptr<IInterface>(static_cast<ILayersEntityManager*>(manager.get())))->Refresh();
  EXPECT_NE(LayerOf(manager->GetEntities(kHeaders)), fresh);
  manager->GetEntities(kDetails);
  EXPECT_EQ(source->created, 5);

  // Without statistics (no database here) every check refreshes.
  manager->RefreshIfNeeded();
  manager->GetEntities(kHeaders);
  EXPECT_EQ(source->created, 6);
  EXPECT_FALSE(manager->FindCache(kHeaders)->StatisticsLoaded());
}

TEST_F(LayersEntityManagerTest, LookupsByFieldCondition) {
  auto headers = manager->GetEntities(kHeaders);
  Ptr<IEntity> second;
  ASSERT_TRUE(headers->FindEntity("Name", {Variant("SECOND")}, second));  // ignoring case
  EXPECT_EQ(second->Get_AttributeValue("ID").AsInt(), 2);
  Ptr<IEntity> none;
  EXPECT_FALSE(headers->FindEntity("Name", {Variant("third")}, none));

  auto details = manager->GetEntities(kDetails);
  Ptr<IList> ofFirst = details->MatchList("Parent", "1");
  ASSERT_TRUE(ofFirst);
  EXPECT_EQ(ofFirst->Count(), 2);

  // A record's details through the manager of its list.
  Ptr<IEntity> first;
  ASSERT_TRUE(headers->FindEntity("ID", {Variant(1)}, first));
  auto adapter = Query<TRecordAdapter>(first);
  ASSERT_TRUE(adapter);
  Ptr<IList> lines = adapter->GetDetail(kDetails, "Parent", "1");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Get(0).AsItf<IEntity>()->Get_AttributeValue("Name").AsString(), "a");
  EXPECT_EQ(lines->Get(1).AsItf<IEntity>()->Get_AttributeValue("Name").AsString(), "b");
  EXPECT_EQ(adapter->GetDetail(kDetails, "Parent", "2")->Count(), 1);
  EXPECT_FALSE(adapter->DetailChanged(kDetails));
  EXPECT_EQ(source->created, 2);  // the details list was read once

  // Every entity of the alias.
  Ptr<IList> all = manager->SelectEntities(kDetails, Variant());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Count(), 3);
}

TEST_F(LayersEntityManagerTest, MissingLayersRaise) {
  try {
    manager->GetEntities("Платформа.Нет");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TSystemLayersEntityManager: не удалось создать системный слой Платформа.Нет");
  }
  // Nothing was stored: a later request asks again.
  tables["Платформа.Нет"] = {{1, "x", 0}};
  EXPECT_EQ(manager->GetEntities("Платформа.Нет")->Count(), 1);

  auto plain = Make<TLayersEntityManagerImpl>(Ptr<IEntityManagerLayerSource>(source.get()));
  EXPECT_THROW(plain->GetEntities("Платформа.Другой"), Exception);
  plain->Finalize();
}

TEST_F(LayersEntityManagerTest, CacheContextsDecideWhichLayerIsShared) {
  Ptr<ILayer> plain = LayerOf(manager->GetEntities(kHeaders));
  // Not a variables object: as no context.
  EXPECT_EQ(manager->GetCachedData(kHeaders, Variant("text")), plain);
  EXPECT_EQ(manager->GetCachedData(kHeaders, Variant()), plain);

  Ptr<ILayer> byName = manager->GetCachedData(kHeaders, Ctx({{"$Layer.Name", "first"}, {"Прочее", 1}}));
  EXPECT_NE(byName, plain);
  // Values outside the key do not matter.
  EXPECT_EQ(manager->GetCachedData(kHeaders, Ctx({{"$Layer.Name", "first"}, {"Прочее", 2}})), byName);
  EXPECT_EQ(manager->GetCachedData(kHeaders, Ctx({{"$Layer.Name", "first"}})), byName);
  // Values of the key do.
  Ptr<ILayer> budget = manager->GetCachedData(kHeaders, Ctx({{"$Layer.Name", "first"}, {"$BudgetRef", 3}}));
  EXPECT_NE(budget, byName);
  EXPECT_EQ(budget->GetContextParams()->Value("$BudgetRef").AsInt(), 3);

  // Only "$Layer.LayerRef" (or interfaces, or other names): an empty key,
  // which is not the empty context.
  Ptr<ILayer> emptyKey = manager->GetCachedData(kHeaders, Ctx({{"$Layer.LayerRef", 100}}));
  EXPECT_NE(emptyKey, plain);
  Ptr<IVariables> holder = CoVariables::Create();
  EXPECT_EQ(manager->GetCachedData(kHeaders, Ctx({{"$Layer.Obj", Variant(holder)}, {"Прочее", 5}})), emptyKey);
  EXPECT_EQ(manager->FindCache(kHeaders)->LayerCount(), 4);

  // Find and put take the context as it stands.
  EXPECT_FALSE(manager->FindCachedData(kHeaders, Ctx({{"Прочее", 7}})));
  EXPECT_EQ(manager->FindCachedData(kHeaders, Variant()), plain);
  Ptr<ILayer> mine = Ptr<ILayer>(TTestLayer::New(kHeaders, &tables, 0, false).get());
  manager->PutDataToCache(kHeaders, Ctx({{"Прочее", 7}}), mine);
  EXPECT_EQ(manager->FindCachedData(kHeaders, Ctx({{"Прочее", 7}})), mine);
  // Find makes the cache of an unknown alias but no layer.
  EXPECT_FALSE(manager->FindCachedData("Платформа.Нет", Variant()));
  EXPECT_TRUE(manager->FindCache("Платформа.Нет"));
  EXPECT_EQ(source->created, 4);
}

TEST_F(LayersEntityManagerTest, OwnContextMergesWithTheGivenOne) {
  Ptr<IVariables> own = CoVariables::Create();
  own->SetValue("$BudgetRef", 9);
  auto m = Make<TLayersEntityManagerImpl>(Ptr<IEntityManagerLayerSource>(source.get()), own, 3);
  Ptr<ILayer> layer = m->GetCachedData(kHeaders, Ctx({{"$Layer.Name", "first"}}));
  EXPECT_EQ(source->lastOptions, 3);
  EXPECT_EQ(layer->GetContextParams()->Value("$BudgetRef").AsInt(), 9);
  EXPECT_EQ(layer->GetContextParams()->Value("$Layer.Name").AsString(), "first");
  // GetEntities reads with the manager's own context.
  EXPECT_EQ(LayerOf(m->GetEntities(kHeaders))->GetContextParams()->Value("$BudgetRef").AsInt(), 9);
  m->Finalize();
}

TEST_F(LayersEntityManagerTest, ExternalLayersAreRegisteredOnceAndMerged) {
  Ptr<TTestLayer> outside = TTestLayer::New(kHeaders, &tables, 0, false);
  outside->OpenEmpty();
  TStaticSet* data = outside->GetData();
  for (auto [id, name] : {std::pair{2, "second again"}, std::pair{3, "third"}}) {
    data->Append();
    SetId(*data, id);
    data->FieldByName("Name")->SetAsString(name);
    data->Post();
  }
  Ptr<ILayerStub> stub = outside->GetLayerStub();
  manager->RegisterExternalLayer(stub.get());
  manager->RegisterExternalLayer(stub.get());
  EXPECT_EQ(manager->ExternalLayerCount(kHeaders), 1);

  // The first read merges the records into the layer of the outside
  // layer's context (here an empty key: "$Layer.LayerRef" does not count),
  // appending those whose ID it lacks. The layer of no context is apart.
  outside->GetContextParams()->SetValue("$Layer.LayerRef", 100);
  EXPECT_EQ(manager->GetEntities(kHeaders)->Count(), 2);
  Ptr<ILayer> merged = manager->GetCachedData(kHeaders, Ctx({{"$Layer.LayerRef", 7}}));
  auto list = Query<ILayerEntityListEx>(merged->GetEntityList());
  ASSERT_EQ(list->Count(), 2);  // made empty, then merged
  Ptr<IEntity> third;
  ASSERT_TRUE(list->FindEntity("ID", {Variant(3)}, third));
  EXPECT_EQ(third->Get_AttributeValue("Name").AsString(), "third");
  EXPECT_FALSE(merged->GetUpdatesPending());  // merged records are never saved

  // Registered once the cache is initialised: merged at once.
  Ptr<TTestLayer> later = TTestLayer::New(kHeaders, &tables, 0, false);
  later->OpenEmpty();
  later->GetData()->Append();
  SetId(*later->GetData(), 4);
  later->GetData()->Post();
  manager->RegisterExternalLayer(later->GetLayerStub().get());
  EXPECT_EQ(manager->ExternalLayerCount(kHeaders), 2);
  EXPECT_EQ(list->Count(), 3);

  // A stub whose layer is gone changes nothing.
  {
    Ptr<TTestLayer> gone = TTestLayer::New(kDetails, &tables, 0, false);
    Ptr<ILayerStub> goneStub = gone->GetLayerStub();
    gone->Finalize();
    gone = nullptr;
    manager->RegisterExternalLayer(goneStub.get());
  }
  EXPECT_EQ(manager->ExternalLayerCount(kDetails), 0);
}

TEST_F(LayersEntityManagerTest, UnsavedRecordsRefreshTheCacheAndAreMerged) {
  Ptr<ILayer> cached = LayerOf(manager->GetEntities(kDetails));
  Ptr<TTestLayer> editing = TTestLayer::New(kDetails, &tables, 0, false);
  editing->OpenEmpty();
  TStaticSet* data = editing->GetData();
  data->Append();
  SetId(*data, 20);
  data->FieldByName("Name")->SetAsString("new");
  data->FieldByName("Parent")->SetAsString("2");
  data->Post();
  ASSERT_TRUE(editing->GetUpdatesPending());

  Ptr<ILayerStub> stub = editing->GetLayerStub();
  manager->NotifyUnsavedChanges(stub.get());
  manager->NotifyUnsavedChanges(stub.get());  // listed once, refreshed again
  Ptr<TLayerCache> cache = manager->FindCache(kDetails);
  EXPECT_EQ(cache->UnsavedCount(), 1);
  EXPECT_EQ(cache->LayerCount(), 0);

  auto list = manager->GetEntities(kDetails);
  EXPECT_NE(LayerOf(list), cached);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->MatchList("Parent", "2")->Count(), 2);

  // The refresh controller listens to the save and cancel events.
  auto delegate = editing->GetDelegate(kAfterCancelChangesEvent);
  ASSERT_TRUE(delegate);
  ASSERT_EQ(delegate->ListenerCount(), 1);
  Ptr<ILayer> before = LayerOf(manager->GetEntities(kDetails));
  editing->FireEvent(kAfterCancelChangesEvent, nullptr);
  EXPECT_EQ(cache->LayerCount(), 0);

  // Once the changes are gone the layer leaves the list and is disconnected.
  editing->CommitDataUpdates();
  EXPECT_EQ(manager->GetEntities(kDetails)->Count(), 3);
  EXPECT_EQ(cache->UnsavedCount(), 0);
  EXPECT_EQ(editing->GetDelegate(kAfterCancelChangesEvent)->ListenerCount(), 0);
  EXPECT_NE(before, nullptr);
}

TEST_F(LayersEntityManagerTest, NamedManagersUseTheProcessLayersManager) {
  ObjectFactory().RegisterObject(kLayersManagerClassName, Ptr<IInterface>(static_cast<IObject*>(source.get())), false);
  auto extensions = Make<TCounter>();
  RegisterController(kApplyExtensionsController, Ptr<IController>(extensions.get()));
  InitModule_LayersEntityManager();

  auto plain = ObjectFactory().GetObjectAs<TLayersEntityManagerImpl>(kLayersEntityManagerName);
  auto customized = ObjectFactory().GetObjectAs<TLayersEntityManagerImpl>(kLayersEntityManagerCustomizedName);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(customized);
  EXPECT_NE(plain, customized);
  EXPECT_FALSE(plain->Customized());
  EXPECT_TRUE(customized->Customized());
  EXPECT_TRUE(ObjectFactory().GetFactory(kEntityListFactoryName));

  ASSERT_EQ(plain->GetEntities(kHeaders)->Count(), 2);
  EXPECT_EQ(source->lastOptions, kNamedManagersLayerOptions);
  EXPECT_FALSE(source->last->GetSystemLayer());
  EXPECT_FALSE(source->last->GetDelegate(kAfterOpenLayerDataEvent));

  ASSERT_EQ(customized->GetEntities(kHeaders)->Count(), 2);
  EXPECT_EQ(source->lastOptions, kNamedManagersLayerOptions);
  auto d = source->last->GetDelegate(kAfterOpenLayerDataEvent);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->ListenerCount(), 1);
  EXPECT_EQ(d->GetListener(0), Ptr<IController>(extensions.get()));

  // The object factory's refresh reaches the named managers.
  Ptr<ILayer> before = LayerOf(plain->GetEntities(kHeaders));
  ObjectFactory().Refresh();
  EXPECT_NE(LayerOf(plain->GetEntities(kHeaders)), before);

  // A layer no manager made gets a private one.
  Ptr<TTestLayer> loose = TTestLayer::New(kHeaders, &tables, 0, false);
  auto own = loose->GetEntityManager();
  ASSERT_TRUE(own);
  EXPECT_TRUE(Query<TLayersEntityManagerImpl>(own));
  EXPECT_EQ(loose->GetEntityManager(), own);
}

TEST_F(LayersEntityManagerTest, ProcessWideSystemManager) {
  EXPECT_FALSE(SystemLayersEntityManager());
  Ptr<ILayersEntityManager> system = NewSystemLayersEntityManager(Ptr<IEntityManagerLayerSource>(source.get()));
  ASSERT_TRUE(Query<TSystemLayersEntityManager>(system));
  SetSystemLayersEntityManager(system);
  EXPECT_EQ(SystemLayersEntityManager(), system);

  Ptr<ILayer> before = LayerOf(system->GetEntities(kHeaders));
  SystemEntityManagerRefresh();
  EXPECT_NE(LayerOf(system->GetEntities(kHeaders)), before);

  SetSystemLayersEntityManager(nullptr);
  EXPECT_FALSE(SystemLayersEntityManager());
  SetSystemLayersEntityManager(system);
  FreeGlobalVars();
  EXPECT_FALSE(SystemLayersEntityManager());
  Query<IObject>(system)->Finalize();

  // Without a layers manager in the process a lookup explains itself.
  auto lonely = Make<TSystemLayersEntityManager>();
  EXPECT_THROW(lonely->GetEntities(kHeaders), Exception);
  lonely->Finalize();
}

}  // namespace
}  // namespace vt
