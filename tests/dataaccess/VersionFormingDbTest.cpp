// Recalculating stored natural keys and forming a new data version through
// correspondence tables, run through the layers manager over the demo
// database.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/VersioningControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCache.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DbProject.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Alias of layer 816800. The SQL in the tests uses the number and the controllers use the alias,
// so the two have to stay in step.
constexpr const char* kKeyed = "Тест.Ключи";

// SetUpTestSuite inserts its rows once, and the tests share them. A test that changes rows or
// metadata by SQL therefore either puts them back at its end, as the failing-records test does, or
// first writes the state it needs, as the group-by-group test does with the stale keys.
class VersionFormingDbTest : public demotest::DemoDbSuite {
 protected:
  // Inserts one layer description. The alias and the table name go between SQL quotes as they
  // stand, so neither may hold an apostrophe. The display name is the same for each layer; only
  // the id and the alias tell them apart.
  static void Layer(int id, const char* alias, int useVersions, const char* table = "LayerData", int type = 1) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, UseVersions, Alias) values (" + std::to_string(id) +
         ", 'Т', " + std::to_string(type) + ", '" + table + "', " + std::to_string(useVersions) + ", '" + alias + "')");
  }
  // Inserts one field description. naturalKey is the field's place within the natural key, and 0
  // is stored as NULL, which keeps the field out of the key. A class name is needed where the
  // field refers to another layer; without one ClsName is NULL.
  static void Field(int id, int layer, const char* name, const char* column, int type, int naturalKey,
                    const char* cls = nullptr) {
    // The label repeats the field name, and the position is the last two digits of the id: 8168002
    // gives 2 and 8168031 gives 31. Ids chosen within one layer therefore also set the order of
    // its fields.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition, NaturalKey, ClsName) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', '" + column + "', " +
         std::to_string(type) + ", 1, " + std::to_string(id % 100) + ", " +
         (naturalKey ? std::to_string(naturalKey) : std::string("NULL")) + ", " +
         (cls ? "'" + std::string(cls) + "'" : std::string("NULL")) + ")");
  }

  // Googletest calls this once before the first test of the suite, not before each test. The ids
  // are fixed, so a second insert of the same rows into the same database would collide.
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // A versioned layer with a natural key (two codes), rows in versions 1
    // and 2, groups 5 and none; stored keys stale.
    Layer(816800, kKeyed, 1);
    // Places 1 and 2 of the natural key: a row with the codes 2 and 1 gets the key "2,1", in this
    // order and joined by a comma.
    Field(8168001, 816800, "Код", "IntField30", 1, 1);
    Field(8168002, 816800, "Подкод", "IntField31", 1, 2);
    // The values follow the column list of the insert below: id, layer, version, group, the two
    // codes, stored key. Version 1 holds the codes 1,1 and 2,1, and version 2 holds 1,1 again, so
    // equal keys meet only across versions.
    const char* rows[] = {"(8168101, 816800, 1, 5, 1, 1, 'старый')", "(8168102, 816800, 1, NULL, 2, 1, 'старый')",
                          "(8168103, 816800, 2, 5, 1, 1, 'старый')"};
    for (const char* r : rows)
      Exec(std::string("insert into LayerData (ID, LayerRef, LayerVersion, UpdateGroupIndex, IntField30, IntField31, "
                       "NaturalKey) values ") + r);
    // Layer 99000112 describes the versions of the keyed layer by its alias, number and name.
    // Version 1 has IntField21 at 0 and version 2 has it at 1; a run limited to the current
    // version then saves the row of version 2 alone.
    Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values (8168201, "
         "99000112, 'Тест.Ключи', 1, 'В1', 0)");
    Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21) values (8168202, "
         "99000112, 'Тест.Ключи', 2, 'В2', 1)");
    // No natural key; calculated; in a table of its own.
    Layer(816801, "Тест.БезКлюча", 0);
    // The 0 leaves NaturalKey NULL, so this layer has a field but no key to compute. Its "Код" is
    // also what the failing-records test refers to.
    Field(8168011, 816801, "Код", "IntField30", 1, 0);
    Layer(816802, "Тест.Вычисляемый", 0, "CalcData");
    Field(8168021, 816802, "Код", "IntField00", 1, 1);
    // The table has a NaturalKey column and its layer gets a natural key field below, so a missing
    // column or key cannot be what rules the layer out; what sets it apart is the table.
    Exec("create table TestOwnKeys (ID integer not null primary key, LayerRef integer, Code integer, NaturalKey "
         "varchar(1024))");
    Layer(816803, "Тест.СвояТаблица", 0, "TestOwnKeys");
    Field(8168031, 816803, "Код", "Code", 1, 1);
    // A reference cycle of natural keys: А -> Б -> А.
    Layer(816804, "Тест.ЦиклА", 0);
    // Type 13 together with a class name makes the field a reference to a record of that layer.
    // Being part of the key, it makes the key of one layer depend on the key of the other, and the
    // other way round.
    Field(8168041, 816804, "Б", "IntField30", 13, 1, "Тест.ЦиклБ");
    Layer(816805, "Тест.ЦиклБ", 0);
    Field(8168051, 816805, "А", "IntField30", 13, 1, "Тест.ЦиклА");
    // Layers with two and three detail levels.
    Layer(816806, "Тест.Ур1", 0, "LayerData", 2);
    Field(8168061, 816806, "Код", "IntField30", 1, 1);
    // The field "Д" has no column of its own. It stands for the detail rows of "Тест.Ур2", which
    // are tied to their parent by that layer's field "Верх", so LinkedName must match the name
    // given to the reference below.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
         "LinkedName, AggregationType, FieldPosition) values (8168062, 816806, 'Д', 'Д', NULL, 14, 3, 'Тест.Ур2', "
         "'Верх', 2, 9)");
    Layer(816807, "Тест.Ур2", 0, "LayerData", 3);
    Field(8168071, 816807, "Верх", "IntField30", 13, 0, "Тест.Ур1");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
         "LinkedName, AggregationType, FieldPosition) values (8168072, 816807, 'Д', 'Д', NULL, 14, 3, 'Тест.Ур3', "
         "'Верх', 2, 9)");
    Layer(816808, "Тест.Ур3", 0, "LayerData", 3);
    Field(8168081, 816808, "Верх", "IntField30", 13, 0, "Тест.Ур2");
    Exec("insert into LayerData (ID, LayerRef, IntField30) values (8168301, 816806, 1)");
    // IntField30 is "Верх" here and holds the parent's id: 8168302 points to 8168301, and the next
    // row, 8168303, points to 8168302. Each level thus has one record under the one above.
    Exec("insert into LayerData (ID, LayerRef, IntField30) values (8168302, 816807, 8168301)");
    Exec("insert into LayerData (ID, LayerRef, IntField30) values (8168303, 816808, 8168302)");
    // Lines recoded through two fields together.
    Layer(816809, "Тест.Перекодировка", 0);
    Field(8168091, 816809, "Вид", "IntField30", 1, 0);
    Field(8168092, 816809, "Орг", "IntField31", 1, 0);
    Field(8168093, 816809, "Прочее", "IntField32", 1, 0);
    // The three rows are three cases for the table below: the pair 1,7 has an entry, 1,8 shares
    // only its first half with an entry, and 3,7 has an entry that shares its second half with the
    // first.
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31, IntField32) values (8168401, 816809, 1, 7, 0)");
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31, IntField32) values (8168402, 816809, 1, 8, 0)");
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31, IntField32) values (8168403, 816809, 3, 7, 0)");
    Layer(816810, "Тест.Соответствие2", 0);
    // The "Ст" fields hold the values to look for and the "Нов" fields the values to write in
    // their place.
    Field(8168101, 816810, "СтВид", "IntField30", 1, 0);
    Field(8168102, 816810, "НовВид", "IntField31", 1, 0);
    Field(8168103, 816810, "СтОрг", "IntField32", 1, 0);
    Field(8168104, 816810, "НовОрг", "IntField33", 1, 0);
    // The entries read 1,7 to 11,77 and 3,7 to 13,70. The old value 7 becomes 77 or 70 depending
    // on the other field, so recoding each field by itself could not give the right result.
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31, IntField32, IntField33) values (8168501, "
         "816810, 1, 11, 7, 77)");
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31, IntField32, IntField33) values (8168502, "
         "816810, 3, 13, 7, 70)");
    Layer(816811, "Тест.Соответствие2.Метаданные", 0);
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (8168111, 816811, 'Классификатор', 'К', 'StrField29', 3, 1, 255, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (8168112, 816811, 'ИмяПоляИсточника', 'И', 'StrField28', 3, 0, 255, 2)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (8168113, 816811, 'ИмяПоляПриемника', 'П', 'StrField27', 3, 0, 255, 3)");
    // Ties the alias "Виды", which the recoding test passes in "СписокАлиасов", to the column with
    // the old value and the column with the new one. The names must be those of the fields of
    // layer 816810.
    Exec("insert into LayerData (ID, LayerRef, StrField29, StrField28, StrField27) values (8168601, 816811, 'Виды', "
         "'СтВид', 'НовВид')");
    Exec("insert into LayerData (ID, LayerRef, StrField29, StrField28, StrField27) values (8168602, 816811, 'Орги', "
         "'СтОрг', 'НовОрг')");
  }

  void SetUp() override {
    // The two units run at the manager's start-up as in the engine.
    SetModuleInitRoutine("uInsertNaturalKeyObject", &InitModule_uInsertNaturalKeyObject);
    SetModuleInitRoutine("uVersioningController", &InitModule_uVersioningController);
    // Comes after the two registrations, which the start-up has to find in place, and before the
    // line that uses project_.
    DemoDbSuite::SetUp();
    // New records get their identifiers from the database's generator.
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
  }
  void TearDown() override {
    ResetRegisteredStep();
    DemoDbSuite::TearDown();
  }
  static void ResetRegisteredStep() {}

  // Makes a layer by its alias and opens it, with the given context parameters or with none. A
  // test that changes rows by SQL calls this again instead of using the layer it already holds, as
  // the editor test does with the transitions.
  Ptr<ILayer> Open(const std::string& alias, Ptr<IVariables> context = nullptr) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(context, false);
    return layer;
  }
  // Runs f and gives the text of its error. Where nothing is thrown the result is "(no error)", so
  // a comparison with an expected message fails and shows why. Exceptions not derived from
  // std::exception pass through.
  static std::string Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
};

// Counts the saves of layers of one alias and what their context held.
class TSaveProbe : public TBaseObject, public virtual IController {
 public:
  // Adds one "version/group" entry for each call, with "-" for a value that the context does not
  // hold. Version 1 with group 5 reads "1/5", and version 1 without a group reads "1/-". A call
  // without a layer is passed over.
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = params ? params->Get_Value("Слой").AsItf<ILayer>() : nullptr;
    if (!layer) return;
    Ptr<IVariables> c = layer->GetContextParams();
    seen.push_back((c->Has(kVerDataVersion) ? c->Value(kVerDataVersion).AsString() : std::string("-")) + "/" +
                   (c->Has("$Layer.UpdateGroupIndex") ? c->Value("$Layer.UpdateGroupIndex").AsString()
                                                      : std::string("-")));
  }
  // Entries stay in the order of the calls, so one comparison checks the number of saves, their
  // order and their context.
  std::vector<std::string> seen;
};

// A run that does its work leaves "ЛогОшибок" in the bag even when there were no errors, as the
// next test shows. Its absence here therefore means that the layer was passed over and not that it
// was handled without errors.
TEST_F(VersionFormingDbTest, OnlyLayersWithAStoredNaturalKeyInLayerDataQualify) {
  Ptr<IController> run = CreateController(kReCalculateNaturalKeyName);
  for (const char* alias : {"Тест.БезКлюча", "Тест.Вычисляемый", "Тест.СвояТаблица"}) {
    // A new bag for each alias, so that an entry left by an earlier run cannot be taken for one of
    // this run.
    Ptr<IParamValues> bag = NewParams({{"Алиас", Variant(alias)}});
    run->Perform(bag.get());
    EXPECT_FALSE(bag->CheckValue("ЛогОшибок")) << alias;
  }
  // Without an alias the controller has to fail with its own name in the text. If it did not
  // throw, Message would give "(no error)", the search would find nothing and the check would
  // fail.
  Ptr<IParamValues> none = NewParams();
  EXPECT_NE(Message([&] { run->Perform(none.get()); }).find("Пересчет натуральных ключей"), std::string::npos);
}

// RVersion works as a counter of writes, which shows a needless save that the key itself would not
// reveal. The expected counts are absolute, so they hold only for rows not written since the
// fixture inserted them.
TEST_F(VersionFormingDbTest, EachVersionAndGroupIsSavedOnceAndARerunSavesNothing) {
  // Every saved record gets its RVersion raised by the table's trigger.
  auto rversions = [] {
    std::vector<std::int64_t> out;
    for (int id : {8168101, 8168102, 8168103}) {
      Variant v = Scalar("select RVersion from LayerData where ID = " + std::to_string(id));
      // An empty RVersion counts as 0, so rows that have no value yet can be compared as numbers.
      out.push_back(v.IsClear() ? 0 : v.AsInt64());
    }
    return out;
  };
  Ptr<IController> run = CreateController(kReCalculateNaturalKeyName);
  Ptr<IParamValues> bag = NewParams({{"Алиас", Variant(kKeyed)}});
  run->Perform(bag.get());
  ASSERT_TRUE(bag->CheckValue("ЛогОшибок"));
  EXPECT_EQ(bag->Get_Value("ЛогОшибок").AsString(), "");
  EXPECT_EQ(rversions(), (std::vector<std::int64_t>{1, 1, 1}));  // both versions, each record once
  // This row belongs to no group and the next one to version 2, so together they show that neither
  // is skipped. The key lists the codes in their natural key order, 2 and then 1.
  EXPECT_EQ(Scalar("select NaturalKey from LayerData where ID = 8168102").AsString(), "2,1");
  EXPECT_EQ(Scalar("select NaturalKey from LayerData where ID = 8168103").AsString(), "1,1");
  run->Perform(NewParams({{"Алиас", Variant(kKeyed)}}).get());
  EXPECT_EQ(rversions(), (std::vector<std::int64_t>{1, 1, 1}));  // nothing changed, nothing saved

  // The trigger also fires for this plain update: the three counts go from 1 to 2. The run after
  // it saves only the row of version 2, which gives 2, 2, 3.
  Exec("update LayerData set NaturalKey = 'старый' where LayerRef = 816800");
  run->Perform(NewParams({{"Алиас", Variant(kKeyed)}, {"ПоТекущейВерсии", Variant(true)}}).get());
  EXPECT_EQ(rversions(), (std::vector<std::int64_t>{2, 2, 3}));  // the current version only (2)
  // The row of version 1 still has the stale text, which shows that its count of 2 came from the
  // update and not from a save.
  EXPECT_EQ(Scalar("select NaturalKey from LayerData where ID = 8168101").AsString(), "старый");
}

TEST_F(VersionFormingDbTest, AnOpenedLayerIsSavedGroupByGroup) {
  // The keys have to be stale, because a row whose key is already right is not saved and the probe
  // would then see nothing.
  Exec("update LayerData set NaturalKey = 'старый' where LayerRef = 816800");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue(kVerDataVersion, Variant(1));
  // The row of group 5 is an amendment row: read with the base rows.
  context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant(1));
  Ptr<ILayer> layer = Open(kKeyed, context);
  // Version 1 holds 8168101 of group 5 and 8168102 without a group. The third row is of version 2
  // and stays out.
  ASSERT_EQ(layer->GetData()->RecordCount(), 2);
  auto probe = Make<TSaveProbe>();
  // Connected before the run, so that the probe hears of each save just before it happens, while
  // the context still holds the values set for that group.
  layer->ConnectController("ДоСохраненияИзменений", probe);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(layer)}});
  CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
  // Group 5 with its index in the context, then the group without an index.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1/5", "1/-"}));
  EXPECT_EQ(bag->Get_Value("ЛогОшибок").AsString(), "");
  // This controller works on the layer it is handed and has no alias to fall back on, so an empty
  // bag is an error.
  EXPECT_ANY_THROW(CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(NewParams().get()));
}

TEST_F(VersionFormingDbTest, AReferenceCycleOfNaturalKeysEnds) {
  // Without a record there would be no key to compute, and the cycle would not be met.
  Exec("insert into LayerData (ID, LayerRef, IntField30) values (8168701, 816804, NULL)");
  // Keeps the log lines in memory. The test holds its own pointer to the object, so the lines can
  // still be read after the run.
  struct TLines : TBaseObject, ILogLineOutput {
    void AddLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
  };
  auto log = Make<TLines>();
  // With the stop on errors switched off, the cycle is reported as a log line and Perform returns.
  // The check below expects the whole chain of aliases, ending with the one it began with.
  Ptr<IParamValues> bag = NewParams({{"Алиас", Variant("Тест.ЦиклА")},
                                     {"ОстановитьсяНаОшибке", Variant(false)},
                                     {"ОкноЛога", Variant(Ptr<IInterface>(static_cast<ILogLineOutput*>(log.get())))}});
  CreateController(kReCalculateNaturalKeyName)->Perform(bag.get());
  // An ASSERT and not an EXPECT, since front() on an empty vector is undefined.
  ASSERT_FALSE(log->lines.empty());
  EXPECT_NE(log->lines.front().find("цикл Тест.ЦиклА -> Тест.ЦиклБ -> Тест.ЦиклА"), std::string::npos)
      << log->lines.front();
  Exec("delete from LayerData where ID = 8168701");
}

TEST_F(VersionFormingDbTest, FailingRecordsAreLoggedOrStopTheRun) {
  // A key that cannot be computed: a reference to records that do not exist.
  Exec("update LayerFields set FieldType = 13, ClsName = 'Тест.БезКлюча' where ID = 8168002");
  // Together with the update above this makes the second key field a reference to "Тест.БезКлюча"
  // that is looked up by code: the new field is linked to 8168002 and carries the value for "Код"
  // in IntField32.
  Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, LinkedField, LinkedName) values (8168003, 816800, 'ПодкодКод', 'ПодкодКод', 'IntField32', 1, 0, "
       "3, 8168002, 'Код')");
  // The fixture inserts no record into "Тест.БезКлюча", so the code 99 leads nowhere and each of
  // the three rows fails.
  Exec("update LayerData set IntField32 = 99 where LayerRef = 816800");
  // The fields were changed by SQL, past the manager, so its cached descriptions have to be
  // dropped before the run can see the new ones.
  manager_->RefreshCache();
  struct TLines : TBaseObject, ILogLineOutput {
    void AddLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
  };
  auto log = Make<TLines>();
  Ptr<IParamValues> bag = NewParams({{"Алиас", Variant(kKeyed)},
                                     {"ОстановитьсяНаОшибке", Variant(false)},
                                     {"ОкноЛога", Variant(Ptr<IInterface>(static_cast<ILogLineOutput*>(log.get())))}});
  CreateController(kReCalculateNaturalKeyName)->Perform(bag.get());
  // One line for each failing record: two in version 1 and one in version 2. An error in one group
  // or version does not keep the run from going on to the next.
  EXPECT_EQ(log->lines.size(), 3u);
  ASSERT_FALSE(log->lines.empty());
  // rfind with position 0 tests for a prefix. A log line starts with the message itself, while the
  // text collected in "ЛогОшибок" has a line break ahead of it.
  EXPECT_EQ(log->lines[0].rfind("Ошибка при обновлении натурального ключа в слое Тест.Ключи(вер.1):\r\n", 0), 0u)
      << log->lines[0];
  const std::string errors = bag->Get_Value("ЛогОшибок").AsString();
  EXPECT_EQ(errors.rfind("\r\nОшибка при обновлении натурального ключа в слое Тест.Ключи(вер.", 0), 0u);
  log->lines.clear();
  // Without "ОстановитьсяНаОшибке" the run stops at its first error: the failure is logged once
  // and then thrown, so one line is expected instead of three.
  Ptr<IParamValues> stop = NewParams({{"Алиас", Variant(kKeyed)},
                                      {"ОкноЛога", Variant(Ptr<IInterface>(static_cast<ILogLineOutput*>(log.get())))}});
  EXPECT_ANY_THROW(CreateController(kReCalculateNaturalKeyName)->Perform(stop.get()));
  EXPECT_EQ(log->lines.size(), 1u);
  // Puts the key field back as the fixture made it. The cache is refreshed again afterwards, or
  // later tests would work with the reference and the linked field.
  Exec("update LayerFields set FieldType = 1, ClsName = NULL where ID = 8168002");
  Exec("delete from LayerFields where ID = 8168003");
  manager_->RefreshCache();
}

// ---------------------------------------------------------------------------

TEST_F(VersionFormingDbTest, HandbooksOfACorrespondenceTableOpenOnTheirAssembly) {
  Ptr<ILayer> table = Open("Демо.СоответствиеКодов");
  ASSERT_EQ(table->GetData()->RecordCount(), 1);
  Ptr<ILayer> rows = table->GetDetail("Строки");
  ASSERT_TRUE(rows);
  auto listener = Make<TLayerChangeHandBookVersionAssignParamsController>();
  // Plays the moment when a handbook is opened for one field of the rows: the event carries the
  // rows, their context, the context to fill and the kind of event, and the bag names the field.
  // What the listener sets ends up in dest.
  auto assign = [&](int kind, const char* field, Ptr<IVariables> dest) {
    auto event = Make<TAssignParamsEvent>(Query<IObject>(rows), rows->GetContextParams(), dest, kind);
    Ptr<IParamValues> bag = NewParams({{kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(event))},
                                       {"ИмяПоля", Variant(field)}});
    listener->Perform(bag.get());
  };
  Ptr<IVariables> source = CoVariables::Create();
  // The old code belongs to the assembly the table leads from, 1001, and the new code to the one
  // it leads to, 1002. Each call gets an empty context, so the value found there can come only
  // from that call.
  assign(3, "СтарыйКодВида", source);
  EXPECT_EQ(source->Value("$Version.Сборка").AsString(), "1001");
  Ptr<IVariables> receiver = CoVariables::Create();
  assign(3, "НовыйКодВида", receiver);
  EXPECT_EQ(receiver->Value("$Version.Сборка").AsString(), "1002");
  // "Таблица" is described neither as an old nor as a new code, so no assembly can be chosen. The
  // whole text is compared, including the metadata layer and the field it names.
  EXPECT_EQ(Message([&] { assign(3, "Таблица", CoVariables::Create()); }),
            "TLayerChangeHandBookVersionAssignParamsController.AssignForSource: Не верно описан слой метаданных для "
            "таблицы соответсвия: Платформа.Версионность.Формирование.ОписаниеПереходов, поле: Таблица");
  // Kinds 2 and 4 are refused with ENotImplemented, while kind 6 is accepted and leaves the
  // context empty.
  EXPECT_THROW(assign(2, "СтарыйКодВида", CoVariables::Create()), ENotImplemented);
  EXPECT_THROW(assign(4, "СтарыйКодВида", CoVariables::Create()), ENotImplemented);
  Ptr<IVariables> other = CoVariables::Create();
  assign(6, "СтарыйКодВида", other);
  EXPECT_EQ(other->Count(), 0);
  listener->Finalize();
  EXPECT_TRUE(listener->Finalized());
}

TEST_F(VersionFormingDbTest, TheEditorSetsReadOnlyFromTheGroupsLock) {
  Ptr<ILayer> transitions = Open("Платформа.Версионность.Формирование.ОписаниеПереходов");
  Ptr<ILayer> table = Open("Демо.СоответствиеКодов");
  Ptr<ILayer> rows = table->GetDetail("Строки");
  Ptr<IController> editor = CreateController(kShowTransferTableName);
  // The lambda captures by reference, so after transitions is opened anew the next call passes the
  // new layer without any change here.
  auto show = [&] {
    editor->Perform(NewParams({{"МетаДанные", Variant(transitions)},
                               {"ТаблицаСоответсвия", Variant(rows)},
                               {"Заголовок", Variant(table)}})
                        .get());
  };
  show();  // Блокировка 1: editable
  EXPECT_FALSE(rows->GetDescription()->GetReadOnly());
  // This changes the stored row only. The layer opened earlier still holds the old value, which is
  // why the transitions are opened again before show.
  Exec("update LayerData set IntField01 = 0 where ID = 8160811");
  transitions = Open("Платформа.Версионность.Формирование.ОписаниеПереходов");
  show();
  EXPECT_TRUE(rows->GetDescription()->GetReadOnly());
  Exec("update LayerData set IntField01 = 1 where ID = 8160811");
  // No transition for the assemblies: the flag stays as it was.
  table->GetData()->Edit();
  // Posted into the open data set and not committed, so only this layer object sees the new code
  // 2001 and the database needs no repair afterwards.
  WriteLayerField(*table->GetData()->FieldByName("НовыйКод"), Variant(2001));
  table->GetData()->Post();
  show();
  EXPECT_TRUE(rows->GetDescription()->GetReadOnly());
  // Without the transitions and the header the editor cannot find the lock, so it has to fail
  // instead of leaving the flag silently unchanged.
  EXPECT_ANY_THROW(editor->Perform(NewParams({{"ТаблицаСоответсвия", Variant(rows)}}).get()));
}

TEST_F(VersionFormingDbTest, RecodingChangesTheListedFieldsTogether) {
  Ptr<ILayer> layer = Open("Тест.Перекодировка");
  Ptr<ILayer> table = Open("Тест.Соответствие2");
  Ptr<ILayer> metadata = Open("Тест.Соответствие2.Метаданные");
  Ptr<IController> recode = CreateController(kRecodeClassifiersName);
  // The two lists are matched by place: "Вид" is recoded by the metadata of "Виды" and "Орг" by
  // that of "Орги".
  recode->Perform(NewParams({{"СлойПриемник", Variant(layer)},
                             {"ТаблицаСоответствия", Variant(table)},
                             {"МетаданныеТаблицыСоответствия", Variant(metadata)},
                             {"СписокПолей", Variant::ArrayOf({Variant("Вид"), Variant("Орг")})},
                             {"СписокАлиасов", Variant::ArrayOf({Variant("Виды"), Variant("Орги")})}})
                      .get());
  // Results are keyed by record id, so the checks do not depend on the order in which the rows
  // come back.
  std::map<int, std::pair<int, int>> got;
  TStaticSet& d = *layer->GetData();
  for (d.First(); !d.Eof(); d.Next())
    got[d.FieldByName("ID")->AsInteger()] = {d.FieldByName("Вид")->AsInteger(), d.FieldByName("Орг")->AsInteger()};
  // The pair 1,7 is replaced as a whole by 11,77. Had "Вид" been written before the lookup for
  // "Орг", the second lookup would search for 11,7 and find nothing.
  EXPECT_EQ(got[8168401], std::make_pair(11, 77));  // both fields, the last one too
  EXPECT_EQ(got[8168402], std::make_pair(1, 8));    // no such combination: kept
  // The same old value 7 becomes 70 here and not 77, because the entry is chosen by both fields.
  EXPECT_EQ(got[8168403], std::make_pair(13, 70));
  // Lists of different lengths change nothing.
  layer = Open("Тест.Перекодировка");
  EXPECT_ANY_THROW(recode->Perform(NewParams({{"СлойПриемник", Variant(layer)},
                                              {"ТаблицаСоответствия", Variant(table)},
                                              {"МетаданныеТаблицыСоответствия", Variant(metadata)},
                                              {"СписокПолей", Variant::ArrayOf({Variant("Вид"), Variant("Орг")})},
                                              {"СписокАлиасов", Variant::ArrayOf({Variant("Виды")})}})
                                   .get()));
  // The layer was opened anew just before the failing call, so a pending change could come only
  // from that call. The lengths must therefore be checked before the first row is edited.
  EXPECT_FALSE(layer->GetUpdatesPending());
}

// A step of a transition for the tests: recodes nothing, writes the layer's
// rows, and fails on the alias it is told to.
class TStepProbe : public TBaseObject, public virtual IController {
 public:
  // Notes the alias before it may throw, so the failing step appears in order as well. Otherwise
  // it changes the first record of the step's layer, which must have a field "Наименование" and at
  // least one row.
  void Perform(IParamValues* params) override {
    const std::string alias = params->Get_Value("АлиасСлоя").AsString();
    order.push_back(alias);
    if (alias == failOn) throw Exception("шаг не выполнен");
    Ptr<ILayer> layer;
    FindLayersManager()->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, false);
    TStaticSet& d = *layer->GetData();
    d.First();
    d.Edit();
    WriteLayerField(*d.FieldByName("Наименование"), Variant("изменено шагом"));
    d.Post();
    // The step commits its own layer. If a later step fails, this change can be taken back only by
    // a transaction that encloses all the steps.
    layer->Commit(false);
  }
  std::vector<std::string> order;
  // Left empty, it matches no step, as the steps name their layers.
  std::string failOn;
};

TEST_F(VersionFormingDbTest, ATransitionRunsItsStepsInOrderAndAllOrNothing) {
  auto step = Make<TStepProbe>();
  // Puts the probe under the name by which the transition looks up its copying step, so it has to
  // be registered before the run.
  RegisterController(kCopyWithRecodingName, step);
  // Points the second step at a layer that the probe can edit. The old alias is put back at the
  // end of the test.
  Exec("update LayerData set StrField00 = 'НСИ.Организации' where ID = 8160911");
  Ptr<ILayer> transition = Open("Демо.Переход");
  ASSERT_EQ(transition->GetData()->RecordCount(), 1);
  Ptr<IController> run = CreateController(kExecuteConversionName);
  step->failOn = "НСИ.Организации";
  // Record 10001 is the one the first step changes; its old text is needed both for the check
  // after the failure and for the repair at the end.
  const std::string before = Scalar("select StrField00 from LayerData where ID = 10001").AsString();
  EXPECT_ANY_THROW(run->Perform(NewParams({{"Переход", Variant(transition)}}).get()));
  // The second entry shows that the first step had finished, commit included, before the failure.
  // The old name found by the next check thus proves a rollback and not a step that never ran.
  EXPECT_EQ(step->order, (std::vector<std::string>{"НСИ.ВидыРасходов", "НСИ.Организации"}));
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 10001").AsString(), before);
  step->order.clear();
  step->failOn.clear();
  run->Perform(NewParams({{"Переход", Variant(transition)}}).get());
  EXPECT_EQ(step->order, (std::vector<std::string>{"НСИ.ВидыРасходов", "НСИ.Организации"}));
  // The successful run has really changed both layers, so the alias of the step and the names in
  // the two records are written back by hand for the tests that follow.
  Exec("update LayerData set StrField00 = 'Бюджет.Заявки.Строки' where ID = 8160911");
  Exec("update LayerData set StrField00 = '" + before + "' where ID = 10001");
  Exec("update LayerData set StrField01 = 'Департамент финансов' where ID = 10101");
}

TEST_F(VersionFormingDbTest, DetailLevelsAndTheAliasFormOfConnecting) {
  Ptr<ILayer> top = Open("Тест.Ур1");
  ASSERT_EQ(top->GetData()->RecordCount(), 1);
  Ptr<ILayer> second = top->GetDetail("Д");
  ASSERT_TRUE(second);
  Ptr<ILayer> third = second->GetDetail("Д");
  ASSERT_TRUE(third);
  // Levels count from 1 at the layer opened by itself, and each GetDetail goes one deeper.
  EXPECT_EQ(GetDetailLevel(top.get()), 1);
  EXPECT_EQ(GetDetailLevel(second.get()), 2);
  EXPECT_EQ(GetDetailLevel(third.get()), 3);
  Ptr<IController> byAlias = CreateController(kConnectToDetailByAliasName);
  // The bag always offers the second level; only the alias varies. The controller should connect
  // only if that alias is the layer's own.
  auto bag = [&](const char* alias) {
    return NewParams({{"Слой", Variant(second)},
                      {"Алиас", Variant(alias)},
                      {"МаппингПараметров", Variant("")},
                      {"ТипКонтроллера", Variant("Платформа.Слои.СброситьКэш")},
                      {"ИмяТочкиПодключения", Variant("ПослеСохраненияИзменений")}});
  };
  // A connection point that has no delegate yet counts as 0 listeners.
  auto listeners = [&] {
    Ptr<IControllerDelegate> d = second->GetDelegate("ПослеСохраненияИзменений");
    return d ? d->ListenerCount() : 0;
  };
  // Checked as a difference, since the layer may already have listeners of its own at this point.
  const int before = listeners();
  byAlias->Perform(bag("тест.ур2").get());  // another case: no connection
  EXPECT_EQ(listeners(), before);
  byAlias->Perform(bag("Тест.Ур2").get());
  EXPECT_EQ(listeners(), before + 1);
}

}  // namespace
}  // namespace vt
