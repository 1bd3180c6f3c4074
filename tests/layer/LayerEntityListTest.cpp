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
  EXPECT_EQ(list, Ptr<ILayerEntityListEx>(made.get()));
  EXPECT_EQ(made->aliasSeen, "Тест.Сущности");
  EXPECT_EQ(list->Count(), 2);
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
