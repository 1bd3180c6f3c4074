// Lock schemas on layers over the demo database: preparation of a layer by
// name, the edit, insert and delete answers through the layer's own
// customizer, the record cache, the natural-key lock and the editors'
// column and attribute-tree controllers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

Variant Itf(const Ptr<IInterface>& p) { return Variant(p); }

class LockLayerCtrlsDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    SetModuleInitRoutine("ULocks", &InitModule_ULocks);
    DemoDbSuite::SetUp();
  }

  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, false);
    return layer;
  }

  static Ptr<ILockSchema> Schema(const std::string& name) {
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kLockSchemasFactoryName);
    Ptr<IObjectFactory> child = Query<IObjectFactory>(f->GetChild(name));
    return Query<ILockSchema>(child->CreateObject(name, nullptr));
  }

  // Prepares the layer as the bind does: main layer, empty path.
  static Ptr<IObjectCache> Prepare(ILayer& layer, const Ptr<ILockSchema>& schema) {
    Ptr<IObjectCache> cache(Make<TObjectCache>());
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(Ptr<IInterface>(&layer))},
                                       {"Модель", Itf(Ptr<IInterface>(schema))},
                                       {"Кэш", Itf(Ptr<IInterface>(cache))}});
    CreateController(locks::kPrepareLayer)->Perform(bag.get());
    return cache;
  }

  static bool CanModify(ILayer& layer, const std::string& field, bool current = true) {
    Ptr<ILayerCustomizerServices> s = Query<ILayerCustomizerServices>(layer.GetCustomizer());
    return s->CanModifyField(field, layer.GetData(), current);
  }

  static Ptr<IParamValues> InsertDeleteBag(ILayer& layer, const Ptr<ILockSchema>& schema, const std::string& path,
                                           ILayer& main) {
    return NewParams({{"Слой", Itf(Ptr<IInterface>(&layer))},
                      {"Модель", Itf(Ptr<IInterface>(schema))},
                      {"Путь", Variant(path)},
                      {"ГлавныйСлой", Itf(Ptr<IInterface>(&main))}});
  }

  static int EditChecks(ILayer& layer) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(locks::kCanModifyFieldEvent);
    int n = 0;
    for (int i = 0; d && i < d->ListenerCount(); ++i)
      if (dynamic_cast<TCanModifyFieldController*>(d->GetListener(i).get())) ++n;
    return n;
  }
};

TEST_F(LockLayerCtrlsDbTest, TheRoutineRegistersEveryName) {
  for (const char* name : {locks::kPrepareLayer, locks::kCanModifyField, locks::kCanInsert, locks::kCanDelete,
                           locks::kFieldChange, locks::kOnCreateDetail, locks::kCreatePathForBind, locks::kAddEllipsis,
                           locks::kCallAttributeTree, kAlwaysYesControllerName, kAlwaysNoControllerName,
                           locks::kAfterPost, locks::kForModifyRecords, locks::kCreateNaturalKeyLock,
                           locks::kAddNaturalKeyLock})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
}

// The demo schema locks every field of a request; preparing twice keeps
// one check and one pair of cache fields; the answer is cached per record
// in browse state; a field outside the descriptions is free.
TEST_F(LockLayerCtrlsDbTest, PreparedLayerAnswersFromTheSchemaAndCaches) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILockSchema> schema = Schema("Демо.БлокировкиЗаявок");
  TStaticSet* data = requests->GetData();
  // The demo layer carries the bind: it is prepared when made.
  const bool had = data->FindField(locks::kCacheField) != nullptr;
  const int before = data->FieldCount();
  Prepare(*requests, schema);
  Prepare(*requests, schema);
  EXPECT_EQ(EditChecks(*requests), 1);
  EXPECT_EQ(data->FieldCount(), before + (had ? 0 : 2));
  ASSERT_TRUE(data->Locate("Номер", Variant(std::string("З-002"))));
  EXPECT_EQ(data->FieldByName(locks::kCacheField)->AsString(), "");
  EXPECT_FALSE(CanModify(*requests, "Номер"));
  const std::string cache = data->FieldByName(locks::kCacheField)->AsString();
  EXPECT_NE(cache.find('D'), std::string::npos) << cache;
  EXPECT_EQ(data->UpdateStatus(), usUnmodified);
  EXPECT_FALSE(data->UpdatesPending());
  // A change clears the record's cache.
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(Ptr<IInterface>(requests))}});
  CreateController(locks::kFieldChange)->Perform(bag.get());
  EXPECT_EQ(data->FieldByName(locks::kCacheField)->AsString(), "");
  EXPECT_EQ(data->FieldByName(locks::kCtrlsCacheField)->AsString(), "");
}

// The demo binds "Демо.БлокировкиЗаявокВРаботе" to the requests: a layer made
// by the manager is prepared by the bind, its organization is refused and
// its other fields allowed through the layer's own customizer, insertion and
// deletion are asked of the schema, a field change empties the cache and a
// detail gets a bind of its own.
TEST_F(LockLayerCtrlsDbTest, DemoBindAnswersTheRequestsLayer) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* data = requests->GetData();
  ASSERT_NE(data->FindField(locks::kCacheField), nullptr);
  ASSERT_NE(data->FindField(locks::kCtrlsCacheField), nullptr);
  EXPECT_EQ(EditChecks(*requests), 1);
  ASSERT_TRUE(data->Locate("Номер", Variant(std::string("З-001"))));
  EXPECT_FALSE(CanModify(*requests, "Организация"));
  // The layer's own check answers the other fields free (the customizer
  // adds the suite user's rights to them).
  TCanModifyFieldController* check = nullptr;
  Ptr<IControllerDelegate> d = requests->GetDelegate(locks::kCanModifyFieldEvent);
  for (int i = 0; d && i < d->ListenerCount() && !check; ++i)
    check = dynamic_cast<TCanModifyFieldController*>(d->GetListener(i).get());
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->PerformNative(requests.get(), "Организация", true));
  for (const char* f : {"Номер", "Дата", "Состояние", "Сумма"}) EXPECT_TRUE(check->PerformNative(requests.get(), f, true)) << f;
  EXPECT_NE(data->FieldByName(locks::kCacheField)->AsString().find('D'), std::string::npos);
  EXPECT_EQ(data->UpdateStatus(), usUnmodified);
  Ptr<ILayerCustomizerServices> s = Query<ILayerCustomizerServices>(requests->GetCustomizer());
  EXPECT_TRUE(s->CanInsertRecords());
  EXPECT_TRUE(s->CanDeleteRecords());
  // A change of a field empties the record's cache through the bind.
  ASSERT_NO_THROW(data->Edit());
  ASSERT_NO_THROW(data->FieldByName("Сумма")->SetAsString("7"));
  EXPECT_EQ(data->FieldByName(locks::kCacheField)->AsString(), "");
  ASSERT_NO_THROW(EXPECT_FALSE(CanModify(*requests, "Организация")));
  EXPECT_EQ(data->FieldByName(locks::kCacheField)->AsString(), "");  // not stored while editing
  data->Cancel();
  // The request lines hang on the requests: their layer got its own bind.
  auto listeners = [](ILayer& layer, const char* event) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(event);
    return d ? d->ListenerCount() : 0;
  };
  Ptr<ILayer> alone = Open("Бюджет.Заявки.Строки");
  Ptr<ILayer> lines;
  ASSERT_NO_THROW(lines = requests->GetDetail("Строки"));
  ASSERT_TRUE(lines);
  EXPECT_NE(lines->GetData()->FindField(locks::kCtrlsCacheField), nullptr);
  EXPECT_EQ(EditChecks(*lines), 1);
  for (const char* event : {"МожноВставить", "МожноУдалить", "ИзменениеЗначенияВПоле"})
    EXPECT_EQ(listeners(*lines, event), listeners(*alone, event) + 1) << event;
  ASSERT_NO_THROW(EXPECT_TRUE(Query<ILayerCustomizerServices>(lines->GetCustomizer())->CanInsertRecords()));
}

// The cache is the engine's note on a record: written in browse, edit and
// insert alike, read-only or not, without marking the record changed.
TEST_F(LockLayerCtrlsDbTest, CacheWritesMarkNothingChanged) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* data = requests->GetData();
  TField* cache = data->FieldByName(locks::kCacheField);
  ASSERT_TRUE(cache->ReadOnly());
  ASSERT_TRUE(data->Locate("Номер", Variant(std::string("З-002"))));
  WriteCacheText(*cache, "EE");
  EXPECT_EQ(cache->AsString(), "EE");
  EXPECT_EQ(data->UpdateStatus(), usUnmodified);
  data->Edit();
  const bool modified = data->Modified();
  WriteCacheText(*cache, "DD");
  EXPECT_EQ(cache->AsString(), "DD");
  EXPECT_EQ(data->Modified(), modified);
  data->Cancel();
  EXPECT_EQ(cache->AsString(), "EE");
  data->Append();
  const bool appended = data->Modified();
  WriteCacheText(*cache, "X");
  EXPECT_EQ(cache->AsString(), "X");
  EXPECT_EQ(data->Modified(), appended);
  data->Cancel();
  EXPECT_FALSE(data->UpdatesPending());
}

// Field counts decide the kind of "LockCacheField".
TEST_F(LockLayerCtrlsDbTest, CacheFieldSizeFollowsTheFieldCount) {
  for (const int count : {900, 896}) {
    Ptr<ILayer> layer = Open("НСИ.ВидыРасходов");
    TStaticSet* data = layer->GetData();
    data->Close();
    for (int i = data->FieldCount(); i < count; ++i) AddFieldToDataSet<TStringField>(*data, "Доп" + std::to_string(i), 4);
    data->Open();
    Prepare(*layer, Schema("Демо.БлокировкиЗаявок"));
    TField* f = data->FieldByName(locks::kCacheField);
    EXPECT_EQ(f->Size(), count + 128);
    EXPECT_EQ(dynamic_cast<TLongStringField*>(f) != nullptr, count == 900);
  }
}

// Insertion and deletion by path; a closed layer gets no answer.
TEST_F(LockLayerCtrlsDbTest, InsertAndDeleteChecksByPath) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILockSchema> schema = Schema("Демо.БлокировкиЗаявок");
  Prepare(*requests, schema);
  for (const auto& [name, key] : {std::pair{locks::kCanInsert, "ВставкаРазрешена"},
                                  std::pair{locks::kCanDelete, "УдалениеРазрешено"}}) {
    Ptr<IParamValues> main = InsertDeleteBag(*requests, schema, "", *requests);
    CreateController(name)->Perform(main.get());
    EXPECT_TRUE(main->Get_Value(key).AsBool()) << name;
    Ptr<IParamValues> lines = InsertDeleteBag(*requests, schema, "Строки", *requests);
    CreateController(name)->Perform(lines.get());
    EXPECT_FALSE(lines->Get_Value(key).AsBool()) << name;
  }
  requests->GetData()->Close();
  Ptr<IParamValues> closed = InsertDeleteBag(*requests, schema, "Строки", *requests);
  CreateController(locks::kCanInsert)->Perform(closed.get());
  EXPECT_FALSE(closed->CheckValue("ВставкаРазрешена"));
  Ptr<IParamValues> field = InsertDeleteBag(*requests, schema, "", *requests);
  field->Set_Value("ИмяПоля", Variant(std::string("Номер")));
  CreateController(locks::kCanModifyField)->Perform(field.get());
  EXPECT_TRUE(field->Get_Value("Результат").AsBool());
}

// The registered check answers each layer from its own field positions.
TEST_F(LockLayerCtrlsDbTest, RegisteredCheckKeepsPositionsPerLayer) {
  Ptr<ILockSchema> schema = Schema("Демо.БлокировкиЗаявок");
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  Prepare(*requests, schema);
  Prepare(*kinds, schema);
  auto ask = [&](ILayer& layer, const char* field) {
    Ptr<IParamValues> bag = InsertDeleteBag(layer, schema, "", layer);
    bag->Set_Value("ИмяПоля", Variant(std::string(field)));
    bag->Set_Value(kIsCurrentRecordParam, Variant(true));
    CreateController(locks::kCanModifyField)->Perform(bag.get());
    return bag->Get_Value("Результат").AsBool();
  };
  EXPECT_FALSE(ask(*requests, "Номер"));
  // The kinds layer has its own lock (another main alias) in force.
  Ptr<ILayerFieldsDescription> f = kinds->GetDescription()->GetFieldsDescription();
  TStaticSet* fd = f->GetData();
  fd->First();
  const std::string first = f->GetFieldName();
  EXPECT_FALSE(ask(*kinds, first.c_str()));
  EXPECT_TRUE(ask(*kinds, "Номер"));  // not a field of the kinds layer
}

// Failures named as the lock unit names them.
TEST_F(LockLayerCtrlsDbTest, FailureTexts) {
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(Ptr<IInterface>(cache))}, {"Модель", Variant(1)}, {"Кэш", Itf(Ptr<IInterface>(cache))}});
  try {
    CreateController(locks::kPrepareLayer)->Perform(bag.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TAfterCustomizeLayerController.Perform: Интерфейс ILayer не поддерживается объектом!");
  }
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  bag->Set_Value("Слой", Itf(Ptr<IInterface>(requests)));
  try {
    CreateController(locks::kPrepareLayer)->Perform(bag.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TAfterCustomizeLayerController.Perform: Интерфейс ILockSchema не поддерживается моделью!");
  }
  Ptr<IParamValues> none = NewParams({{"Слой", Itf(Ptr<IInterface>(requests))}});
  const int checks = EditChecks(*requests);
  CreateController(locks::kPrepareLayer)->Perform(none.get());  // nothing happens
  EXPECT_EQ(EditChecks(*requests), checks);
}

// Natural-key entries, first place in a schema, in force only for records
// read from the database.
TEST_F(LockLayerCtrlsDbTest, NaturalKeyLock) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILockSchema> schema = Schema("Демо.БлокировкиЗаявок");
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(Ptr<IInterface>(requests))}, {"Модель", Itf(Ptr<IInterface>(schema))}});
  CreateController(locks::kAddNaturalKeyLock)->Perform(bag.get());
  ASSERT_GT(schema->GetLockCount(), 0);
  Ptr<ILockInfo> lock = schema->GetLock(0);
  EXPECT_EQ(lock->GetName(), locks::kNaturalKeyLockName);
  EXPECT_EQ(lock->GetOrder(), 2147483647);
  std::vector<std::string> names;
  for (int i = 0; i < lock->GetFieldCount(); ++i) names.push_back(lock->GetField(i)->GetFieldName());
  const std::string key = requests->GetDescription()->GetNaturalKeyList(false);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(names.front(), key.substr(0, key.find(','))) ;
  bool lineEntry = false;
  for (const auto& n : names) lineEntry = lineEntry || n.rfind("Строки.", 0) == 0;
  EXPECT_TRUE(lineEntry);
  auto ctrl = Make<TForModifyRecordsLockController>();
  bool noCache = false;
  TStaticSet* data = requests->GetData();
  ASSERT_FALSE(data->IsEmpty());
  EXPECT_TRUE(ctrl->IsBlocked(requests.get(), requests.get(), noCache));
  data->Append();
  EXPECT_FALSE(ctrl->IsBlocked(requests.get(), requests.get(), noCache));
  data->Cancel();
  // A newer one stands before it.
  CreateController(locks::kAddNaturalKeyLock)->Perform(bag.get());
  EXPECT_NE(schema->GetLock(0).get(), lock.get());
  EXPECT_EQ(schema->GetLock(1).get(), lock.get());
}

TEST_F(LockLayerCtrlsDbTest, AttributeTreeCallAndColumnButton) {
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TStringField>(*ds, "Алиас", 100);
  AddFieldToDataSet<TStringField>(*ds, "Путь", 100);
  ds->Open();
  ds->Append();
  ds->Post();
  auto call = [&](const char* clicked) {
    Ptr<IParamValues> bag = NewParams({{"Датасет", Variant(Ptr<IInterface>(Ptr<TStaticSet>(ds)))},
                                       {"ПолеАлиаса", Variant(std::string("Алиас"))},
                                       {"ПоказыватьПоля", Variant(true)},
                                       {"ПолеРезультата", Variant(std::string("Путь"))},
                                       {"КликнутоеПоле", Variant(std::string(clicked))}});
    CreateController(locks::kCallAttributeTree)->Perform(bag.get());
    return bag;
  };
  EXPECT_FALSE(call("Алиас")->CheckValue("ОбработчикСработал"));
  Ptr<IParamValues> empty = call("Путь");
  ASSERT_TRUE(empty->CheckValue("ОбработчикСработал"));
  EXPECT_FALSE(empty->Get_Value("ОбработчикСработал").AsBool());
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);

  Ptr<IParamValues> button = NewParams({{"Грид", Variant()}, {"ИмяКолонки", Variant(std::string("X"))}});
  try {
    CreateController(locks::kAddEllipsis)->Perform(button.get());
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Поле X не найдено и добавить кнопку редактирования на него не удалось."),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vt
