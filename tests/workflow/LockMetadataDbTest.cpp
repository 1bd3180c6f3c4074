// Lock metadata over the demo database: the lock layers read by the lists
// the lock unit registers at start-up, locks and schemas obtained by name
// from "System.Locks" and "System.LockSchemas" (and through the object
// factory), and their decisions on the demo layers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/Locks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

// The first two constants name lock schemas and the last two name locks. They are passed unchanged
// to the factories as lookup keys, so each has to equal the name stored in the demo data letter
// for letter.
constexpr const char* kDemoSchema = "Демо.БлокировкиЗаявок";
constexpr const char* kEmptySchema = "Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок";
constexpr const char* kUnlockAll = "Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия";
constexpr const char* kUnlockInsertDelete = "Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление";

// The fixture adds its special rows once per suite, and each test then builds its objects afresh
// from the database through the static helpers. The rows are shared, so a test that changed them
// would alter what the later tests of the suite read.
class LockMetadataDbTest : public demotest::DemoDbSuite {
 protected:
  // This static method hides the one in the base class, so gtest calls only this one, and the base
  // has to be called explicitly.
  static void SetUpTestSuite() {
    // The base comes first because the inserts below hang their rows on demo layers such as
    // 8810000 and refer to demo locks such as 8810104, none of which are created here.
    DemoDbSuite::SetUpTestSuite();
    // Cases beside the demo rows: a lock without conditions, a lock named
    // like a controller, an unnamed lock, and schemas holding a lock twice,
    // a missing lock, each of those, and a row of a missing schema.
    const char* rows[] = {
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField02, StrField00) VALUES "
        "(8819101, 8810000, 8819101, 5, 'Т.БезУсловий')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES "
        "(8819201, 8810020, 8819201, 8819101, 3, 2, '')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField02, StrField00) VALUES "
        "(8819102, 8810000, 8819102, 5, 'Платформа.Блокировки.КонтроллерВсегдаДа')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField02, StrField00) VALUES "
        "(8819103, 8810000, 8819103, 5, '')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8819301, 8810030, 8819301, 'Т.Дважды')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES "
        "(8819401, 8810040, 8819401, 8810104, 8819301, NULL)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES "
        "(8819402, 8810040, 8819402, 8819101, 8819301, NULL)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES "
        "(8819403, 8810040, 8819403, 8810104, 8819301, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8819302, 8810030, 8819302, 'Т.НетБлокировки')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES "
        "(8819404, 8810040, 8819404, 8819999, 8819302)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8819303, 8810030, 8819303, 'Т.Контроллер')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES "
        "(8819405, 8810040, 8819405, 8819102, 8819303)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8819304, 8810030, 8819304, 'Т.БезИмени')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES "
        "(8819406, 8810040, 8819406, 8819103, 8819304)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02) VALUES "
        "(8819407, 8810040, 8819407, 8810101, 8819998)",
    };
    // In the rows of layer 8810040, IntField01 is the lock's ID, IntField02 the schema's and
    // IntField03 the order, which may be null. Rows 8819401 to 8819403 thus give schema 8819301
    // the lock 8810104, the lock 8819101 and 8810104 again with order 1. IDs 8819999 and 8819998
    // deliberately have no row of their own: they make the missing lock and the missing schema.
    for (const char* sql : rows) Exec(sql);
  }

  // The routine is set before the base set-up so that it is in place by the time the modules are
  // initialised. TheLockUnitRegistersInItsOwnRow relies on this when it looks for "ULocks" in the
  // last run.
  void SetUp() override {
    // The lock unit is part of the process: its routine runs at start-up.
    SetModuleInitRoutine("ULocks", &InitModule_ULocks);
    DemoDbSuite::SetUp();
  }

  // Goes through the factory in two steps, as a caller by name would: GetChild finds the
  // description and CreateObject builds the schema with its locks. An unknown name does not give
  // null but throws from GetChild, and a schema with a bad row throws while its locks are being
  // built.
  static Ptr<ILockSchema> SchemaNamed(const std::string& name) {
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kLockSchemasFactoryName);
    Ptr<IObjectFactory> child = Query<IObjectFactory>(f->GetChild(name));
    return child ? Query<ILockSchema>(child->CreateObject(name, nullptr)) : nullptr;
  }
  // The same two steps for a single lock, without any schema around it, so the order seen on the
  // result is the lock's own.
  static Ptr<ILockInfo> LockNamed(const std::string& name) {
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kLocksFactoryName);
    Ptr<IObjectFactory> child = Query<IObjectFactory>(f->GetChild(name));
    return child ? Query<ILockInfo>(child->CreateObject(name, nullptr)) : nullptr;
  }
  // Lists the locks in the sequence the schema holds them, each with the order that applies inside
  // this schema. That can differ from the lock's GetOrder, which is why the concrete class is
  // asked: the insertion unlock has 0 of its own but 50 in the demo schema. Another kind of schema
  // shows -1.
  static std::vector<std::pair<std::string, int>> Contents(ILockSchema& s) {
    std::vector<std::pair<std::string, int>> out;
    auto* own = dynamic_cast<TEntityBasedLockSchema*>(&s);
    for (int i = 0; i < s.GetLockCount(); ++i) out.emplace_back(s.GetLock(i)->GetName(), own ? own->OrderAt(i) : -1);
    return out;
  }
  // Turns a failure into text that can be compared. When nothing is thrown the fixed answer
  // differs from each expected message, so a missing failure shows up as a mismatch. Exceptions
  // not derived from std::exception pass through.
  static std::string MessageOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }

  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, false);
    return layer;
  }
};

// Questions put to a schema: 0 change of a field, 1 insertion, 2 deletion.
bool Ask(ILockSchema* s, ILayer* layer, ILayer* main, int question, const std::string& field,
         const std::string& path) {
  // The two visitors are unrelated types to the conditional operator, so both arms are converted
  // to Ptr<ILockVisitor> to give it a common type. For insertion and deletion the question number
  // itself is handed on as the action, and the field name is not used.
  Ptr<ILockVisitor> v = question == 0 ? Ptr<ILockVisitor>(Make<TCanModifyFieldLockVisitor>(field, path).get())
                                      : Ptr<ILockVisitor>(Make<TCanInsertOrDeleteLockVisitor>(path, question).get());
  // No cache field is passed, so the answer comes from the locks alone and no activation string is
  // kept from one question to the next.
  return VisitEnabledLocks(s, layer, main, nullptr, v.get(), true);
}

TEST_F(LockMetadataDbTest, FactoriesAnswerTheNamesOfTheirLayers) {
  Ptr<ILayerBackedFactory> schemas = ObjectFactory().GetFactoryAs<ILayerBackedFactory>("System.LockSchemas");
  Ptr<ILayerBackedFactory> locks = ObjectFactory().GetFactoryAs<ILayerBackedFactory>("System.Locks");
  ASSERT_TRUE(schemas && locks);
  EXPECT_EQ(schemas->GetComponentClassName(), "Платформа.Блокировки.Схемы");
  EXPECT_EQ(schemas->GetComponentNameAttribute(), "ИмяСхемы");
  EXPECT_EQ(locks->GetComponentClassName(), "Платформа.Блокировки.ОписанияБлокировок");
  EXPECT_EQ(locks->GetComponentNameAttribute(), "НаименованиеБлокировки");

  // The names come from the data: the list has to hold the two demo schemas and also "Т.Дважды",
  // which exists only through the rows this suite inserts.
  const std::vector<std::string> schemaNames = ObjectFactory().GetFactory("System.LockSchemas")->GetSupportedClassNames();
  for (const char* n : {kEmptySchema, kDemoSchema, "Т.Дважды"})
    EXPECT_NE(std::find(schemaNames.begin(), schemaNames.end(), n), schemaNames.end()) << n;
  const std::vector<std::string> lockNames = ObjectFactory().GetFactory("System.Locks")->GetSupportedClassNames();
  for (const char* n : {kUnlockAll, kUnlockInsertDelete, "Демо.Блокировки.ЗаявкаНеИзменяется"})
    EXPECT_NE(std::find(lockNames.begin(), lockNames.end(), n), lockNames.end()) << n;

  // A described name creates its object through the object factory.
  EXPECT_TRUE(ObjectFactory().ClassSupported(kUnlockAll));
  Ptr<ILockInfo> lock;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<ILockInfo>(kUnlockAll, lock));
  EXPECT_EQ(lock->GetName(), kUnlockAll);
  Ptr<ILockSchema> schema;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<ILockSchema>(kDemoSchema, schema));
  // Five is the number of lock rows of the demo schema; SchemasTakeTheRowOrderElseTheLocksOwn
  // lists them by name.
  EXPECT_EQ(schema->GetLockCount(), 5);
  // Every request builds a new object.
  Ptr<ILockSchema> again;
  ObjectFactory().CreateObjectGetItf<ILockSchema>(kDemoSchema, again);
  EXPECT_NE(schema, again);
  // The name is a plain value to be matched as a whole. The quotes of the second name must not
  // become part of a condition, and the percent sign must not act as a wildcard that finds some
  // row.
  for (const char* unknown : {"Нет.Такой.Схемы", "' or '1'='1", "%"}) EXPECT_FALSE(ObjectFactory().ClassSupported(unknown));

  // The always-controllers are registered with the lock unit.
  EXPECT_TRUE(Query<ILockController>(CreateController("Платформа.Блокировки.КонтроллерВсегдаДа")));
  EXPECT_TRUE(Query<ILockController>(CreateController("Платформа.Блокировки.КонтроллерВсегдаНет")));
}

TEST_F(LockMetadataDbTest, TheLockUnitRegistersInItsOwnRow) {
  bool found = false;
  for (const TModuleInitEntry& row : ModuleInitTable())
    if (row.Name == "ULocks") {
      found = true;
      EXPECT_FALSE(row.Placeholder);
      EXPECT_EQ(row.Condition, TModuleCondition::NotServer);
    }
  // Without this check the loop would pass silently when the table has no "ULocks" row, since its
  // expectations run only for a matching one.
  EXPECT_TRUE(found);
  const std::vector<std::string> run = LastModuleInitRun();
  EXPECT_NE(std::find(run.begin(), run.end(), "ULocks"), run.end());
  for (const char* alias : {kLockDefsAlias, kLockFieldDefsAlias, kLockLayerDefsAlias, kLockSchemaDefsAlias,
                            kLockInSchemaDefsAlias})
    EXPECT_TRUE(EntityListFactory()->KnowsAlias(alias)) << alias;
  // Each list reads its records as its record interface.
  EXPECT_TRUE(SystemEntityList(kLockFieldDefsAlias)->Get(0).AsItf<ILockFieldMetaRec>());
  EXPECT_TRUE(SystemEntityList(kLockLayerDefsAlias)->Get(0).AsItf<ILockLayerMetaRec>());
  EXPECT_TRUE(SystemEntityList(kLockInSchemaDefsAlias)->Get(0).AsItf<ILockInSchemaMetaRec>());
}

TEST_F(LockMetadataDbTest, MissingNamesAndRecordsAreNamedInTheFailure) {
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  // Each text begins with the method that noticed the failure. An unknown name stops in GetChild.
  // The three "Т." schemas exist but fail while being built: one row points at a lock that is
  // absent, one lock bears the name of a registered controller, so no lock can be made under it,
  // and one has no name, so its message ends with the space before it. The last row belongs to no
  // existing schema and is therefore fetched by its own ID.
  const std::vector<Case> cases = {
      {[] { SchemaNamed("Нет.Такой.Схемы"); },
       "TLockSchemaFactory.GetChild: Схема блокировок под названием Нет.Такой.Схемы отсутствует"},
      {[] { SchemaNamed("' or '1'='1"); },
       "TLockSchemaFactory.GetChild: Схема блокировок под названием ' or '1'='1 отсутствует"},
      {[] { LockNamed("Нет.Такой.Блокировки"); },
       "TLockFactory.GetChild: Блокировка под названием Нет.Такой.Блокировки отсутствует"},
      {[] { LockNamed("%"); }, "TLockFactory.GetChild: Блокировка под названием % отсутствует"},
      {[] { SchemaNamed("Т.НетБлокировки"); }, "TLockInSchemaMetaRec.GetLock: Не удалось найти запись блокировки"},
      {[] { SchemaNamed("Т.Контроллер"); },
       "TEntityBasedLockSchema.InitLocks: Не удалось создать блокировку под именем "
       "Платформа.Блокировки.КонтроллерВсегдаДа"},
      {[] { SchemaNamed("Т.БезИмени"); },
       "TEntityBasedLockSchema.InitLocks: Не удалось создать блокировку под именем "},
      {[] {
         Ptr<IEntity> row;
         SystemEntityList(kLockInSchemaDefsAlias)->FindEntity("ИД", {Variant(8819407)}, row);
         Query<ILockInSchemaMetaRec>(row)->GetSchema();
       },
       "TLockInSchemaMetaRec.GetSchema: Не удалось найти запись схемы блокировок"},
  };
  // The whole text is compared, including the class and method prefix, so renaming either in a
  // message needs a change here too.
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.run), c.message);
}

TEST_F(LockMetadataDbTest, SchemasTakeTheRowOrderElseTheLocksOwn) {
  Ptr<ILockSchema> demo = SchemaNamed(kDemoSchema);
  // Contents takes a reference, so a null schema has to end the test here.
  ASSERT_TRUE(demo);
  // The demo schema: the rows of ЗаявкаНеИзменяется, СуммаЗаявки and the
  // two foreign or unlocking ones have an empty order, the insertion unlock
  // has 50.
  EXPECT_EQ(Contents(*demo), (std::vector<std::pair<std::string, int>>{
                                 {"Демо.Блокировки.ВидыРасходовНеИзменяются", 300},
                                 {"Демо.Блокировки.СуммаЗаявки", 150},
                                 {"Демо.Блокировки.ЗаявкаНеИзменяется", 100},
                                 {kUnlockInsertDelete, 50},
                                 {kUnlockAll, 0},
                             }));
  EXPECT_EQ(SchemaNamed(kEmptySchema)->GetLockCount(), 0);

  // One lock twice stands twice and shows once.
  Ptr<ILockSchema> twice = SchemaNamed("Т.Дважды");
  // The list runs from the highest order down. The first entry has a null order in its row and
  // takes the lock's own 150, "Т.БезУсловий" takes its own 5 in the same way, and the second row
  // of the sum lock overrides 150 with 1 and so lands last.
  EXPECT_EQ(Contents(*twice), (std::vector<std::pair<std::string, int>>{
                                  {"Демо.Блокировки.СуммаЗаявки", 150},
                                  {"Т.БезУсловий", 5},
                                  {"Демо.Блокировки.СуммаЗаявки", 1},
                              }));
  auto owner = Query<IInternalObjectsOwner>(twice);
  ASSERT_TRUE(owner);
  // Internal objects are counted by lock, not by place in the schema: three entries with one
  // repeated give two objects, and the name list below ends each name with a line feed.
  EXPECT_EQ(owner->GetInternalObjects()->Count(), 2);
  EXPECT_EQ(owner->GetInternalObjectsName(), "Демо.Блокировки.СуммаЗаявки\nТ.БезУсловий\n");

  // The schema record lists its locks and rows.
  Ptr<ILockSchemaMetaRec> rec = FindLockSchemaMetaRec("Т.Дважды");
  ASSERT_TRUE(rec);
  // The metadata record goes by rows instead, so the repeated lock counts twice here: three locks
  // and three rows against the two internal objects above.
  EXPECT_EQ(rec->GetLocks()->Count(), 3);
  EXPECT_EQ(rec->GetLocksDef()->Count(), 3);
  EXPECT_EQ(rec->GetLocks()->Get(1).AsItf<ILockMetaRec>()->GetName(), "Т.БезУсловий");
  EXPECT_EQ(rec->GetLocksDef()->Get(2).AsItf<ILockInSchemaMetaRec>()->GetSchema()->GetName(), "Т.Дважды");
}

TEST_F(LockMetadataDbTest, LocksAreBuiltFromTheirDescriptions) {
  Ptr<ILockInfo> lock = LockNamed("Демо.Блокировки.ЗаявкаНеИзменяется");
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->GetOrder(), 100);
  EXPECT_EQ(lock->GetAlias(), "Бюджет.Заявки");
  // The line's note and the request's reason of a rejection stay free.
  ASSERT_EQ(lock->GetFieldCount(), 2);
  EXPECT_EQ(lock->GetField(0)->GetFieldName(), "Строки.Примечание");
  // Type 2 is the kind of entry that leaves a field open: through this one
  // DemoSchemaDecidesForItsMainLayerOnly finds the note of a line changeable while the line's
  // other fields are refused.
  EXPECT_EQ(lock->GetField(0)->GetLockType(), 2);
  // The lookup takes the full name with the detail path in front and returns the very entry held
  // by the lock, not an equal copy.
  EXPECT_EQ(lock->FindFieldByName("Строки.Примечание"), lock->GetField(0));
  EXPECT_EQ(lock->GetField(1)->GetFieldName(), "RejectCause");
  EXPECT_EQ(lock->GetField(1)->GetLockType(), 2);
  ASSERT_EQ(lock->GetActionCount(), 2);
  // This entry of type 1 on the path "Строки" belongs to the lock that makes the demo schema
  // refuse both inserting and deleting lines.
  EXPECT_EQ(lock->GetAction(1)->GetLayerAction(), 3);
  EXPECT_EQ(lock->GetAction(1)->GetLockType(), 1);
  EXPECT_EQ(lock->GetAction(1)->GetPath(), "Строки");
  EXPECT_EQ(lock->GetAttribute("Примечание"), "");

  Ptr<ILockMetaRec> rec = FindLockMetaRec("Демо.Блокировки.ЗаявкаНеИзменяется");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->GetId(), 8810103);
  EXPECT_EQ(rec->GetParentId(), 0);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the rest of the note free to change.
  EXPECT_EQ(rec->GetNote().rfind("Поля заявки", 0), 0u);
  // The field entry refers back to its lock by ID, the same 8810103 the record reports as its own.
  EXPECT_EQ(rec->GetFieldDetails()->Get(0).AsItf<ILockFieldMetaRec>()->GetLockCode(), 8810103);
  EXPECT_EQ(rec->GetLayerDetails()->Get(0).AsItf<ILockLayerMetaRec>()->GetLayerAction(), 4);
  EXPECT_EQ(rec->GetBindDetails()->Count(), 1);

  // Conditions come from the handler connections: in force, never in
  // force, and without connections never in force whatever the entries.
  struct Case {
    const char* name;
    bool inForce;
  } cases[] = {{kUnlockAll, true},
               {kUnlockInsertDelete, true},
               {"Демо.Блокировки.ЗаявкаНеИзменяется", true},
               {"Демо.Блокировки.СуммаЗаявки", false},
               {"Т.БезУсловий", false}};
  for (const Case& c : cases) {
    Ptr<ILockInfo> l = LockNamed(c.name);
    ASSERT_TRUE(l) << c.name;
    // A controllers object is expected even for "Т.БезУсловий", which has no connections, so code
    // that evaluates a lock need not treat that case apart.
    EXPECT_TRUE(Query<TLockCtrls>(l->GetCtrls())) << c.name;
    bool noCache = false;
    // Both layers are null, so the conditions of these five locks have to answer without looking
    // at one. A condition that needs a layer could not join this table as it stands.
    EXPECT_EQ(ExecuteControllers(nullptr, nullptr, l->GetCtrls().get(), noCache), c.inForce) << c.name;
  }
  // A described lock made its controllers object and finalizes it.
  Ptr<ILockInfo> made = LockNamed(kUnlockAll);
  // The controllers object is held by a pointer of its own, so it can still be asked for its state
  // after the lock has been finalized.
  Ptr<IObject> madeCtrls = Query<IObject>(made->GetCtrls());
  made->Finalize();
  EXPECT_TRUE(madeCtrls->Finalized());

  Ptr<ILockSchema> alone = Make<TEntityBasedLockSchema>();
  // With a single lock in the schema there is nothing to sort against, so the order is left null.
  alone->AddLockInfo(LockNamed("Т.БезУсловий"), Variant::Null());
  // The lock is never in force, so no lock decides, and an undecided question is answered with a
  // refusal, just as for an empty schema.
  EXPECT_FALSE(Ask(alone.get(), nullptr, nullptr, 0, "Сумма", ""));
  EXPECT_FALSE(Ask(alone.get(), nullptr, nullptr, 1, "", ""));
}

TEST_F(LockMetadataDbTest, StandardLocksUnlockWhatTheirNamesSay) {
  struct Case {
    const char* lock;
    int question;
    const char* field;
    // An empty path means the main layer itself; details are named by their path from it, with a
    // dot between levels, as in "Строки.Поддетализация".
    const char* path;
    bool expected;
  } cases[] = {
      {kUnlockAll, 0, "Сумма", "", true},
      {kUnlockAll, 0, "Количество", "Строки", true},
      {kUnlockAll, 1, "", "", true},
      {kUnlockAll, 1, "", "Строки", true},
      {kUnlockAll, 2, "", "", true},
      {kUnlockAll, 2, "", "Строки.Поддетализация", true},
      {kUnlockInsertDelete, 0, "Сумма", "", false},
      {kUnlockInsertDelete, 0, "Количество", "Строки", false},
      {kUnlockInsertDelete, 1, "", "", true},
      {kUnlockInsertDelete, 1, "", "Строки", true},
      {kUnlockInsertDelete, 2, "", "", true},
      {kUnlockInsertDelete, 2, "", "Строки", true},
  };
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  for (const Case& c : cases) {
    // Each case gets a new schema holding just the lock under test, so no other lock can decide.
    // The insertion and deletion unlock says nothing about fields, hence its two field questions
    // end undecided and are refused.
    Ptr<ILockSchema> s = Make<TEntityBasedLockSchema>();
    Ptr<ILockInfo> lock;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<ILockInfo>(c.lock, lock)) << c.lock;
    s->AddLockInfo(lock, Variant::Null());
    EXPECT_EQ(Ask(s.get(), requests.get(), requests.get(), c.question, c.field, c.path), c.expected)
        << c.lock << " " << c.question << " " << c.path << "." << c.field;
  }
  // The empty schema forbids everything.
  Ptr<ILockSchema> empty = SchemaNamed(kEmptySchema);
  // With no locks at all nothing can allow the change, so even a field that exists is refused.
  EXPECT_FALSE(Ask(empty.get(), requests.get(), requests.get(), 0, "Сумма", ""));
  EXPECT_FALSE(Ask(empty.get(), requests.get(), requests.get(), 1, "", ""));
}

TEST_F(LockMetadataDbTest, DemoSchemaDecidesForItsMainLayerOnly) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  Ptr<ILockSchema> s = SchemaNamed(kDemoSchema);
  struct Case {
    // A plain pointer that does not own the layer: the Ptr variables above the table must stay
    // alive while the cases run. Null asks without a main layer.
    ILayer* main;
    int question;
    const char* field;
    const char* path;
    bool expected;
    const char* why;
  };
  // Locks are asked from the highest order down and the first applicable one with a matching entry
  // decides. Inserting a request passes 300 (foreign layer), 150 (not in force) and 100 (no
  // refusal for the request itself) and is allowed at 50. Inserting a line already stops at 100.
  // With the kinds layer as main the lock at 300 applies instead, and what it leaves undecided
  // falls to the unlocks at 50 and 0.
  const std::vector<Case> cases = {
      {requests.get(), 0, "Сумма", "", false, "fields of a request are locked"},
      {requests.get(), 0, "Номер", "", false, "fields of a request are locked"},
      {requests.get(), 0, "Примечание", "Строки", true, "the note of a line is unlocked"},
      {requests.get(), 0, "Количество", "Строки", false, "other fields of a line are locked"},
      {requests.get(), 1, "", "", true, "requests may be inserted (the unlock at 50)"},
      {requests.get(), 2, "", "", true, "requests may be deleted"},
      {requests.get(), 1, "", "Строки", false, "lines may not be inserted"},
      {requests.get(), 2, "", "Строки", false, "lines may not be deleted"},
      {kinds.get(), 0, "Наименование", "", false, "the foreign lock applies to its own layer"},
      {kinds.get(), 1, "", "", false, "the foreign lock applies to its own layer"},
      {kinds.get(), 2, "", "Строки", true, "the request locks are skipped: the unlock decides"},
      {kinds.get(), 0, "Примечание", "Строки", true, "the request locks are skipped: the unlock-all decides"},
      {nullptr, 0, "Сумма", "", true, "without a main layer only locks for any layer apply"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ask(s.get(), c.main, c.main, c.question, c.field, c.path), c.expected) << c.why;

  // The activation string of a record: one character per lock of the
  // schema, "X" for the locks the question never reached.
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  // The field must have room for one character per lock of the schema, five here.
  ds->AddFieldDef("Кэш", TFieldType::ftString, 1024);
  ds->Open();
  // The record starts with an empty cache, so the visit has no stored activation string to go by
  // and has to evaluate the locks.
  ds->AppendRecord({Variant("")});
  ds->First();
  Ptr<ILockVisitor> v(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
  // Here the cache field is passed, unlike in Ask, so the visit leaves its activation string in
  // the record.
  EXPECT_FALSE(VisitEnabledLocks(s.get(), requests.get(), requests.get(), ds->FieldByName("Кэш"), v.get(), false));
  // Read against the schema's order: X at 300 for the lock of the other layer, D at 150 for the
  // sum lock, which is not in force, E at 100 for the request lock, which is in force and refuses,
  // then X for the unlocks at 50 and 0, which are no longer reached. Adding or reordering locks in
  // the demo schema changes this string.
  EXPECT_EQ(ds->FieldByName("Кэш")->AsString(), "XDEXX");
}

// A lock-in-schema layer without the order column: every lock keeps its own.
class LockMetadataNoOrderDbTest : public LockMetadataDbTest {
 protected:
  // The inherited set-up has to be called by name, since this method hides it; it supplies the
  // demo data and the extra rows before the column is taken away.
  static void SetUpTestSuite() {
    LockMetadataDbTest::SetUpTestSuite();
    // Only the description of the column is removed. The order values stay in the data rows, so
    // the test shows that a stored value without a described column is not used.
    Exec("DELETE FROM LayerFields WHERE ID = 8810044");
  }
};

TEST_F(LockMetadataNoOrderDbTest, LocksKeepTheirOwnOrder) {
  Ptr<ILockSchema> demo = SchemaNamed(kDemoSchema);
  ASSERT_TRUE(demo);
  // Compared with the full layer only the insertion unlock changes: its row value 50 no longer
  // counts and it falls back to its own 0. It now ties with the unlock-all and stands after it, so
  // the expectation also fixes the sequence of equal orders.
  EXPECT_EQ(Contents(*demo), (std::vector<std::pair<std::string, int>>{
                                 {"Демо.Блокировки.ВидыРасходовНеИзменяются", 300},
                                 {"Демо.Блокировки.СуммаЗаявки", 150},
                                 {"Демо.Блокировки.ЗаявкаНеИзменяется", 100},
                                 {kUnlockAll, 0},
                                 {kUnlockInsertDelete, 0},
                             }));
}

}  // namespace
}  // namespace vt
