/*
 * Checks entity lists laid over a small static dataset: a list makes an adapter for a record when
 * first asked, hands the same one out again, and finalizes it when its record is deleted,
 * cancelled, reverted or refreshed. The fixture fills the dataset and builds a list on it; tests
 * then change rows through the dataset and watch the entities through the list. Both share one
 * cursor, so the order of cursor moves and GetCurrent calls matters. Later tests cover key, match,
 * filter and scope lookups, clearing, adapters that outlive their list, and the factory that
 * creates lists by class name.
 */
#include <gtest/gtest.h>

#include "lib/foundation/EntityLists.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

// A metadata reader written the way every reader is: a list that looks its
// columns up once and an adapter with typed getters.
class TCodeList;
class TCodeAdapter : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetCode();
};
class TCodeList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;
  // Null until InitSectors has run. GetCode reads through it, so the columns must be looked up
  // before an adapter is asked for its code.
  TSector* code = nullptr;

 protected:
  // Decides the class of the adapters this list hands out. FindByKeyAs<TCodeAdapter> in the
  // Lookups test depends on it.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TCodeAdapter>(this, buffer); }
  void InitSectors(const std::string& alias) override {
    TIDIndexedLayerEntityList::InitSectors(alias);
    code = DataSet()->FieldByName("Код")->Sector();
  }
};
std::string TCodeAdapter::GetCode() {
  // The cast is unchecked and holds because a TCodeAdapter is made only by
  // TCodeList::NewRecordAdapter, which passes its own list. With no list to ask, the code reads as
  // an empty string.
  auto* l = static_cast<TCodeList*>(List());
  return l ? l->code->GetBufString(GetRecordBuffer()) : std::string();
}

class EntityListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = Make<TStaticSet>();
    ds->AddFieldDef("ИД", TFieldType::ftInteger);
    ds->AddFieldDef("Код", TFieldType::ftString, 20);
    // AppendRecord below gives no value for this column. It is what carries an entity handle along
    // when the rows are copied into another dataset.
    ds->AddFieldDef("$EntityIndex", TFieldType::ftLargeint);
    ds->Open();
    // Gives the rows (10, к1), (20, к2) and (30, к3), so an id is ten times its record number.
    for (int i = 1; i <= 3; ++i) ds->AppendRecord({Variant(i * 10), Variant("к" + std::to_string(i))});
    list = TLayerEntityList::New<TLayerEntityList>(ds.get());
  }
  void TearDown() override {
    // The list was built on a raw dataset pointer, so it is let go while the dataset still exists.
    // FreeGlobalVars then drops registered factories, which keeps one test's registrations out of
    // the next.
    list = nullptr;
    ds = nullptr;
    FreeGlobalVars();
  }
  // The entity of record number recNo (1-based).
  Ptr<IEntity> At(int recNo) { return list->Get(recNo - 1).AsItf<IEntity>(); }

  Ptr<TStaticSet> ds;
  Ptr<TLayerEntityList> list;
};

TEST_F(EntityListsTest, EntityIsMadeOncePerRecordAndReadsItsOwnRecord) {
  EXPECT_EQ(list->Count(), 3);
  Ptr<IEntity> second = At(2);
  ASSERT_TRUE(second);
  // Get(1) left the dataset cursor on record 2, so the current entity is the same object.
  EXPECT_EQ(list->GetCurrent(), second);
  EXPECT_EQ(At(2), second);
  // Records 1 and 3 were not asked for, so they have no entity yet.
  EXPECT_EQ(list->EntityCount(), 1);
  ds->First();  // reads do not follow the cursor
  EXPECT_EQ(second->Get_AttributeValue("ИД").AsInt(), 20);
  // Attribute names match whatever their case, Cyrillic included.
  EXPECT_EQ(second->Get_AttributeValue("код").AsString(), "к2");
  EXPECT_EQ(second->Get_PropValue("Код").AsString(), "к2");
  EXPECT_TRUE(second->HasAttribute("Код"));
  EXPECT_FALSE(second->HasAttribute("Нет"));
  EXPECT_FALSE(second->Get_Metadata());
  EXPECT_THROW(second->Get_AttributeValue("Нет"), EDataSetError);
  // Direct writes: no edit mode, no update status.
  ds->SetCachedUpdates(true);
  second->Set_AttributeValue("Код", Variant("новый"));
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(ds->UpdatesPending());
  // The entity wrote to its own record, not the current one, so the cursor has to go to record 2
  // before a field can show the new value.
  ds->SetRecNo(2);
  EXPECT_EQ(ds->FieldByName("Код")->AsString(), "новый");
  EXPECT_EQ(list->IndexOf(Variant(second)), 1);
  EXPECT_TRUE(list->LocateEntityData(second));
}

TEST_F(EntityListsTest, BoundsAndUnsupportedOperations) {
  EXPECT_THROW(list->Get(-1), EIndexOutOfBoundsException);
  EXPECT_THROW(list->Get(3), EIndexOutOfBoundsException);
  // With three records the valid indexes are 0 to 2. Get throws outside them, while Delete does
  // nothing.
  list->Delete(3);
  list->Delete(-1);
  EXPECT_EQ(list->Count(), 3);
  try {
    list->Insert(0, Variant(1));
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_STREQ(e.what(), "TLayerEntityList.Insert: метод не реализован");
  }
  try {
    list->Set(0, Variant(1));
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_STREQ(e.what(), "TLayerEntityList.Replace: метод не реализован");
  }
  EXPECT_THROW(list->Add(Variant(1)), EBaseException);
}

TEST_F(EntityListsTest, FollowsDeletesInsertsAndCancels) {
  Ptr<IEntity> first = At(1);
  list->Delete(0);
  EXPECT_EQ(list->Count(), 2);
  // Positions close up after the delete: record 1 is now the row with id 20.
  EXPECT_EQ(At(1)->Get_AttributeValue("ИД").AsInt(), 20);
  EXPECT_TRUE(first->Finalized());
  EXPECT_FALSE(list->LocateEntityData(first));

  // A record being inserted has its entity, which stays after Post.
  ds->Append();
  ds->FieldByName("ИД")->SetAsInteger(40);
  Ptr<IEntity> inserted = list->GetCurrent();
  ASSERT_TRUE(inserted);
  ds->Post();
  EXPECT_FALSE(inserted->Finalized());
  EXPECT_EQ(list->GetCurrent(), inserted);
  EXPECT_EQ(inserted->Get_AttributeValue("ИД").AsInt(), 40);

  // A cancelled insert takes its entity with it; the buffer's next record
  // gets one of its own.
  ds->Append();
  Ptr<IEntity> dropped = list->GetCurrent();
  ds->Cancel();
  ds->AppendRecord({Variant(50), Variant("к5")});
  Ptr<IEntity> fifth = list->GetCurrent();
  EXPECT_TRUE(dropped->Finalized());
  EXPECT_NE(fifth, dropped);
  EXPECT_EQ(fifth->Get_AttributeValue("ИД").AsInt(), 50);
  // Three rows less the deleted one, plus ids 40 and 50, make 4; the cancelled insert leaves no
  // row.
  EXPECT_EQ(list->Count(), 4);
}

TEST_F(EntityListsTest, RevertedRecordGetsAFreshEntity) {
  // Cached updates keep the posted change pending, which is what gives RevertRecord something to
  // undo.
  ds->SetCachedUpdates(true);
  ds->SetRecNo(1);
  ds->Edit();
  ds->FieldByName("Код")->SetAsString("правка");
  ds->Post();
  Ptr<IEntity> edited = list->GetCurrent();
  EXPECT_EQ(edited->Get_AttributeValue("Код").AsString(), "правка");
  ds->RevertRecord();
  Ptr<IEntity> again = list->GetCurrent();
  // The row survives the revert, but the entity made for its edited state does not.
  EXPECT_TRUE(edited->Finalized());
  EXPECT_NE(again, edited);
  EXPECT_EQ(again->Get_AttributeValue("Код").AsString(), "к1");
}

TEST_F(EntityListsTest, EntityMadeWhileEditingSurvivesPost) {
  ds->SetRecNo(2);
  ds->Edit();
  // Asked for in edit state, before Post, to show that posting alone does not replace an entity.
  Ptr<IEntity> e = list->GetCurrent();
  ds->FieldByName("Код")->SetAsString("x");
  ds->Post();
  EXPECT_EQ(list->GetCurrent(), e);
  EXPECT_FALSE(e->Finalized());
  EXPECT_EQ(e->Get_AttributeValue("Код").AsString(), "x");
}

TEST_F(EntityListsTest, RefreshControllerGivesTheRecordAFreshEntity) {
  // The layer performs this controller on "ДоПринятияИзменений" and
  // "ДоУдаленияЗаписи".
  EXPECT_EQ(list->DataChangesCount(), 0);
  ds->SetRecNo(2);
  Ptr<IEntity> before = list->GetCurrent();
  ds->Edit();
  // Runs between Edit and Post, where a handler for accepting changes would run. It finalizes the
  // current record's entity and counts one data change.
  list->RefreshController()->Perform(nullptr);
  ds->Post();
  EXPECT_TRUE(before->Finalized());
  Ptr<IEntity> after = list->GetCurrent();
  EXPECT_NE(after, before);
  EXPECT_FALSE(after->Finalized());
  EXPECT_EQ(list->DataChangesCount(), 1);
  EXPECT_TRUE(CheckEntityState(after));
  EXPECT_FALSE(CheckEntityState(before));
  EXPECT_FALSE(CheckEntityState(nullptr));
  EXPECT_TRUE(EntityListDataChanged(list.get()));

  // While a record is being inserted the entity column is left alone.
  ds->Append();
  Ptr<IEntity> fresh = list->GetCurrent();
  list->FreeCurrent();
  EXPECT_FALSE(fresh->Finalized());
  EXPECT_EQ(list->GetCurrent(), fresh);
  ds->Cancel();
}

TEST_F(EntityListsTest, HandleCopiedIntoAnotherDataSetIsNotTakenForAnEntity) {
  // Must come before PumpData, so that the copied row already carries a handle to this entity. The
  // second list has to see that the handle is not its own and make a new entity.
  Ptr<IEntity> e = At(1);
  auto copy = Make<TStaticSet>();
  copy->AssignFields(*ds);
  copy->Open();
  copy->PumpData(*ds);
  auto other = TLayerEntityList::New<TLayerEntityList>(copy.get());
  copy->First();
  Ptr<IEntity> mine = other->GetCurrent();
  ASSERT_TRUE(mine);
  EXPECT_NE(mine, e);
  EXPECT_EQ(other->EntityCount(), 1);
  EXPECT_FALSE(other->LocateEntityData(e));
}

TEST_F(EntityListsTest, Lookups) {
  auto ids = TLayerEntityList::New<TCodeList>(ds.get());
  // Building a list indexed by id sets the dataset's index itself; the key lookups below pass just
  // the id.
  EXPECT_EQ(ds->IndexFieldNames(), "ИД");
  Ptr<TCodeAdapter> found;
  ASSERT_TRUE(ids->FindByKeyAs<TCodeAdapter>({Variant(30)}, found));
  EXPECT_EQ(found->GetCode(), "к3");
  // A miss returns false and also clears the pointer that the previous lookup had filled.
  EXPECT_FALSE(ids->FindByKeyAs<TCodeAdapter>({Variant(99)}, found));
  EXPECT_FALSE(found);
  try {
    Ptr<ILayerEntityList> asList;
    // Record 10 exists, but its adapter is not a list. That raises an error instead of returning
    // false, so a wrong type cannot pass for a missing record.
    ids->FindByKeyAs<ILayerEntityList>({Variant(10)}, asList);
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_STREQ(e.what(), "TLayerEntityList.FindByKey: Запрашиваемый интерфейс не поддерживается объектом");
  }

  Ptr<IEntity> byCode;
  ASSERT_TRUE(ids->FindEntity("Код", {Variant("К2")}, byCode));  // ignoring case
  EXPECT_EQ(byCode->Get_AttributeValue("ИД").AsInt(), 20);
  EXPECT_TRUE(ids->LocateEntityData(byCode));
  EXPECT_EQ(ds->FieldByName("ИД")->AsInteger(), 20);

  // Values are compared by the field's type, so "20.0" finds id 20. Strings match exactly, unlike
  // in FindEntity: "К1" does not find "к1". Quotes and operators in a value are plain text, not
  // part of an expression.
  struct Case {
    const char* field;
    const char* value;
    int count;
  } cases[] = {
      {"ИД", "20", 1},  {"ИД", "20.0", 1}, {"Код", "к1", 1},
      {"Код", "К1", 0}, {"Код", "", 0},    {"Код", "к1' or 1=1 or Код='", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ids->MatchList(c.field, c.value)->Count(), c.count) << c.field << c.value;
  ds->SetRecNo(3);
  ds->Edit();
  ds->FieldByName("Код")->Clear();
  ds->Post();
  EXPECT_EQ(ids->MatchList("Код", "")->Count(), 1);  // null test for an empty key

  // Takes ids 20 and 30. The dataset's own filter is back to empty and off afterwards, even when
  // the expression fails to parse.
  Ptr<IList> big = ids->FilterList("ИД > 10");
  EXPECT_EQ(big->Count(), 2);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ(ds->Filter(), "");
  EXPECT_THROW(ids->FilterList("ИД >"), Exception);
  EXPECT_FALSE(ds->Filtered());

  // The key range selects only id 10 and is lifted before the call returns, so the dataset shows
  // all 3 records again.
  Ptr<IList> scoped = ids->ScopeList({Variant(10)});
  ASSERT_EQ(scoped->Count(), 1);
  EXPECT_EQ(scoped->Get(0).AsItf<IEntity>()->Get_AttributeValue("Код").AsString(), "к1");
  EXPECT_FALSE(ds->HasRange());
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(EntityListsTest, IndexedListWithoutKeyFieldsHasAnEmptyIndex) {
  // Set beforehand to show that the new list replaces an existing index with an empty one.
  ds->SetIndexFieldNames("Код");
  auto indexed = TLayerEntityList::New<TIndexedLayerEntityList>(ds.get());
  EXPECT_EQ(ds->IndexFieldNames(), "");
  EXPECT_EQ(indexed->Count(), 3);
}

TEST_F(EntityListsTest, ClearRemovesTheRecordsAndFinalizesTheEntities) {
  // Hides id 10, so record 1 is id 20. Clear must drop the filter and remove the hidden row too.
  ds->SetFilter("ИД > 10");
  ds->SetFiltered(true);
  Ptr<IEntity> e = At(1);
  list->Clear();
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_TRUE(e->Finalized());
  EXPECT_TRUE(e->Get_AttributeValue("ИД").IsNull());
  EXPECT_EQ(list->DataChangesCount(), 1);
  EXPECT_FALSE(list->GetCurrent());
}

TEST_F(EntityListsTest, AdaptersOutliveTheirListSafely) {
  Ptr<IEntity> e = At(1);
  // At(1) left the cursor on record 1, so this buffer belongs to id 10.
  Ptr<IEntity> loose = list->CreateRecordAdapter(ds->CurrentBuffer());
  EXPECT_EQ(loose->Get_AttributeValue("ИД").AsInt(), 10);
  EXPECT_EQ(list->EntityCount(), 1);  // not kept
  list = nullptr;
  EXPECT_TRUE(e->Finalized());
  // Without its list an adapter reads every attribute here as null, while a write throws.
  EXPECT_TRUE(e->Get_AttributeValue("ИД").IsNull());
  EXPECT_TRUE(loose->Get_AttributeValue("ИД").IsNull());
  EXPECT_THROW(loose->Set_AttributeValue("ИД", Variant(1)), EIllegalArgumentException);
  // A bare adapter reads its dataset directly.
  auto bare = Make<TBaseRecordAdapter>(ds.get());
  EXPECT_EQ(bare->Get_AttributeValue("ИД").AsInt(), 10);
}

TEST_F(EntityListsTest, DefPatternRegistration) {
  InitModule_LayerEntityAdapters();
  auto factory = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>(kEntityListFactoryName);
  ASSERT_TRUE(factory);
  // Registered under the bare alias, but supported only with "$Список" appended.
  RegisterEntityListClass<TCodeList>("Платформа.Свойства");
  EXPECT_TRUE(factory->ClassSupported("Платформа.Свойства$Список"));
  EXPECT_FALSE(factory->ClassSupported("Другое$Список"));
  // The bare alias is the layer's, not the list's.
  EXPECT_FALSE(factory->ClassSupported("Платформа.Свойства"));
  // For an unsupported name CreateObject returns an empty pointer, whereas GetChild throws.
  EXPECT_FALSE(factory->CreateObject("Платформа.Свойства", NewParams().get()));
  auto names = factory->GetSupportedClassNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "Платформа.Свойства$Список");
  EXPECT_THROW(factory->GetChild("Платформа.Свойства"), EClassNotSupported);
  EXPECT_THROW(factory->GetChild("Другое$Список"), EClassNotSupported);
  auto child = Query<IObjectFactory>(factory->GetChild("Платформа.Свойства$Список"));
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->ClassSupported("Платформа.Свойства$Список"));
  // A list needs its layer.
  EXPECT_THROW(factory->CreateObject("Платформа.Свойства$Список", NewParams().get()), EIllegalArgumentException);
  // Registration through the factory's registrator works the same way.
  factory->GetClassRegistrator()->RegisterClass("Ещё", [](IParamValues*) { return Ptr<IInterface>(); });
  EXPECT_TRUE(factory->ClassSupported("Ещё$Список"));
  // The factory is made again after a reset.
  FreeGlobalVars();
  EXPECT_FALSE(ObjectFactory().GetFactory(kEntityListFactoryName));
  InitModule_LayerEntityAdapters();
  EXPECT_TRUE(ObjectFactory().GetFactory(kEntityListFactoryName));
}

}  // namespace
}  // namespace vt
