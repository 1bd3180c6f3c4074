// A live layer as an entity list: the list follows the layer's records and
// the layer's events drop the entity of a record whose changes it accepts.

#include <gtest/gtest.h>

#include "DescriptionTestHelpers.h"
#include "platform/host/Variables.h"  // Layer.h uses it without including it
#include "lib/layer/Layer.h"
#include "lib/layer/LayerEntityList.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

class TNamedList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;
  std::string aliasSeen;

 protected:
  void InitSectors(const std::string& alias) override { aliasSeen = alias; }
};

class LayerEntityListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModule_LayerEntityList();
    auto d = MakeDescription(7, "Tbl", false, 0, "Тест.Сущности");
    AddField(*d, {.Name = "Name", .Type = 3});
    layer = TLayer::Create(d, 0);
    layer->OpenEmpty();
    data = layer->GetData();
    for (const char* n : {"a", "b"}) {
      data->Append();
      data->FieldByName("Name")->SetAsString(n);
      data->Post();
    }
  }
  void TearDown() override {
    layer = nullptr;
    LayerServiceHooks() = TLayerServiceHooks();
    FreeGlobalVars();
  }
  Ptr<ILayerEntityListEx> List() { return Query<ILayerEntityListEx>(layer->GetEntityList()); }

  Ptr<TLayer> layer;
  TStaticSet* data = nullptr;
};

TEST_F(LayerEntityListTest, PlainListFollowsTheLayer) {
  auto list = List();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetLayer(), static_cast<ILayer*>(layer.get()));
  EXPECT_EQ(list->Count(), 2);
  auto b = list->Get(1).AsItf<IEntity>();
  EXPECT_EQ(b->Get_AttributeValue("Name").AsString(), "b");
  EXPECT_EQ(Query<IEntitySource>(b)->Get_SourceObject(), static_cast<ILayer*>(layer.get()));
  EXPECT_EQ(data->RecNo(), 2);
  list->Delete(0);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->DataChangesCount(), 1);  // "ДоУдаленияЗаписи"
}

TEST_F(LayerEntityListTest, AcceptedChangesGiveTheRecordAFreshEntity) {
  auto list = List();
  data->First();
  Ptr<IEntity> before = list->GetCurrentRecordAdapter();
  EXPECT_EQ(list->GetCurrentRecordAdapter(), before);
  data->Edit();
  data->FieldByName("Name")->SetAsString("c");
  data->Post();  // the layer fires "ДоПринятияИзменений"
  EXPECT_TRUE(before->Finalized());
  Ptr<IEntity> after = list->GetCurrentRecordAdapter();
  EXPECT_NE(after, before);
  EXPECT_EQ(after->Get_AttributeValue("Name").AsString(), "c");
  EXPECT_GE(list->DataChangesCount(), 1);
}

TEST_F(LayerEntityListTest, RegisteredAliasGetsItsListClass) {
  Ptr<TNamedList> made;
  EntityListFactory()->RegisterListClass("Тест.Сущности", [&made](ILayer* l) -> Ptr<ILayerEntityListEx> {
    made = TLayerEntityList::New<TNamedList>(l);
    return Ptr<ILayerEntityListEx>(made.get());
  });
  auto list = List();
  ASSERT_TRUE(made);
  // The layer answers the list face itself; the registered class is the
  // inner list that answers for it.
  EXPECT_EQ(list, Ptr<ILayerEntityListEx>(layer.get()));
  EXPECT_EQ(layer->GetList(), Ptr<ILayerEntityList>(made.get()));
  EXPECT_EQ(made->aliasSeen, "Тест.Сущности");
  EXPECT_EQ(list->Count(), 2);
}

TEST_F(LayerEntityListTest, TheLayerIsItsOwnListFace) {
  int madeCount = 0;
  Ptr<TNamedList> made;
  EntityListFactory()->RegisterListClass("Тест.Сущности", [&](ILayer* l) -> Ptr<ILayerEntityListEx> {
    ++madeCount;
    made = TLayerEntityList::New<TNamedList>(l);
    return Ptr<ILayerEntityListEx>(made.get());
  });
  // Asked as a list, the layer answers without an inner list for GetLayer.
  Ptr<ILayerEntityListEx> face = Query<ILayerEntityListEx>(Ptr<ILayer>(layer));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->GetLayer(), static_cast<ILayer*>(layer.get()));
  EXPECT_EQ(madeCount, 0);

  // Every other operation goes to the one inner list, made on first use.
  EXPECT_EQ(face->Count(), 2);
  EXPECT_EQ(madeCount, 1);
  Ptr<IEntity> first = face->Get(0).AsItf<IEntity>();
  EXPECT_EQ(first->Get_AttributeValue("Name").AsString(), "a");
  EXPECT_EQ(face->IndexOf(Variant(first)), 0);
  EXPECT_TRUE(face->Contains(Variant(first)));
  Ptr<IEntity> found;
  EXPECT_TRUE(face->FindEntity("Name", {Variant("B")}, found));
  EXPECT_EQ(found->Get_AttributeValue("Name").AsString(), "b");
  EXPECT_EQ(face->GetCurrentRecordAdapter(), found);
  EXPECT_TRUE(face->LocateEntityData(first));
  EXPECT_EQ(data->RecNo(), 1);
  EXPECT_EQ(face->MatchList("Name", "b")->Count(), 1);
  EXPECT_THROW(face->Insert(0, Variant(first)), Exception);
  EXPECT_EQ(madeCount, 1);
  EXPECT_EQ(layer->GetList(), Ptr<ILayerEntityList>(made.get()));

  // A new opening releases the inner list; the next operation makes a new one.
  layer->OpenEmpty();
  EXPECT_EQ(face->Count(), 0);
  EXPECT_EQ(madeCount, 2);
}

TEST_F(LayerEntityListTest, AnotherAliasGetsThePlainList) {
  EntityListFactory()->RegisterListClass("Тест.Другие", [](ILayer* l) -> Ptr<ILayerEntityListEx> {
    return Ptr<ILayerEntityListEx>(TLayerEntityList::New<TNamedList>(l).get());
  });
  EXPECT_EQ(List()->Count(), 2);
  Ptr<ILayerEntityList> inner = layer->GetList();
  EXPECT_FALSE(Query<TNamedList>(inner));
  EXPECT_TRUE(Query<TLayerEntityList>(inner));
}

TEST_F(LayerEntityListTest, FinalizedLayerLeavesEntitiesDetached) {
  auto list = List();
  Ptr<IEntity> a = list->Get(0).AsItf<IEntity>();
  layer->Finalize();
  EXPECT_TRUE(a->Finalized());
  EXPECT_TRUE(a->Get_AttributeValue("Name").IsNull());
}

}  // namespace
}  // namespace vt
