#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/foundation/ObjectCache.h"
#include "platform/core/Collections.h"

namespace vt {
namespace {

std::vector<IObject*> Listed(TObjectCache& cache) {
  std::vector<IObject*> out;
  for (int i = 0; i < cache.Get_Count(); ++i) out.push_back(cache.Get_Objects(i).get());
  return out;
}

// The internal objects are listed once each, newest first, whatever else
// changed the list in between (the list is open to its readers).
TEST(ObjectCacheTest, InternalObjectsAreListedOnceNewestFirstAcrossChangesOfTheList) {
  auto cache = Make<TObjectCache>();
  std::vector<Ptr<TBaseObject>> objs;
  for (int i = 0; i < 5000; ++i) objs.push_back(Make<TBaseObject>());
  for (int i = 0; i < 5000; ++i) cache->Put("o" + std::to_string(i), Variant(Ptr<IInterface>(objs[i])), true);
  ASSERT_EQ(cache->Get_Count(), 5000);
  EXPECT_EQ(cache->Get_Objects(0).get(), static_cast<IObject*>(objs[4999].get()));
  EXPECT_EQ(cache->Get_Objects(4999).get(), static_cast<IObject*>(objs[0].get()));

  // The same object under a second name is not listed twice.
  cache->Put("again", Variant(Ptr<IInterface>(objs[10])), true);
  EXPECT_EQ(cache->Get_Count(), 5000);

  Ptr<IList> list = cache->GetInternalObjects();
  // Taken out of the list by a reader: the next put lists it again, once.
  list->Delete(list->IndexOf(Variant(Ptr<IInterface>(objs[20]))));
  cache->Put("back", Variant(Ptr<IInterface>(objs[20])), true);
  EXPECT_EQ(cache->Get_Count(), 5000);
  EXPECT_EQ(cache->Get_Objects(0).get(), static_cast<IObject*>(objs[20].get()));
  // Added by a reader: a put finds it there.
  auto extra = Make<TBaseObject>();
  list->Add(Variant(Ptr<IInterface>(extra)));
  EXPECT_EQ(list->Get(list->Count() - 1).AsInterface().get(), static_cast<IInterface*>(extra.get()));
  cache->Put("extra", Variant(Ptr<IInterface>(extra)), true);
  EXPECT_EQ(cache->Get_Count(), 5001);
  // Replaced by a reader: the one replaced is no longer there, the new one is.
  auto other = Make<TBaseObject>();
  list->Set(1, Variant(Ptr<IInterface>(other)));
  EXPECT_EQ(list->Get(1).AsInterface().get(), static_cast<IInterface*>(other.get()));
  list->Insert(2, Variant(Ptr<IInterface>(other)));  // listed twice by the reader
  EXPECT_EQ(list->Get(2).AsInterface().get(), static_cast<IInterface*>(other.get()));
  list->Delete(2);
  EXPECT_EQ(list->Get(0).AsInterface().get(), static_cast<IInterface*>(objs[20].get()));
  cache->Put("other", Variant(Ptr<IInterface>(other)), true);
  EXPECT_EQ(cache->Get_Count(), 5001);
  // Emptied by a reader: a put lists its object alone.
  list->Clear();
  cache->Put("first", Variant(Ptr<IInterface>(objs[0])), true);
  EXPECT_EQ(Listed(*cache), std::vector<IObject*>{objs[0].get()});

  // Removing a name finalizes its listed object and takes it out.
  cache->Remove("first");
  EXPECT_TRUE(objs[0]->Finalized());
  EXPECT_EQ(cache->Get_Count(), 0);
  cache->Put("x", Variant(Ptr<IInterface>(objs[1])), true);
  cache->Clear();
  EXPECT_TRUE(objs[1]->Finalized());
  EXPECT_EQ(cache->Get_Count(), 0);
}

}  // namespace
}  // namespace vt
