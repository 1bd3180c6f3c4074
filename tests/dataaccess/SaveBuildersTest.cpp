// Save builders of a layer: the main insert, modify and delete queries, long
// strings, blobs, mass updates and the wiring, against the embedded
// database.

#include "SaveChecksTestSupport.h"

#include <cmath>
#include <map>

#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/layer/LayerDetails.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "platform/core/Collections.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {
namespace {

using savecheck::Describe;
using savecheck::TFieldSpec;
using savecheck::TStandInManager;

// Changes one field record of a description.
void EditField(TLayerDescription& d, const std::string& name, const std::function<void(TLayerFieldsDescription&)>& f) {
  TLayerFieldsDescription& fields = d.Fields();
  // Find also moves to the record that f is going to change. On a missing name the assertion
  // leaves this helper only, and the calling test goes on with the description as it was.
  ASSERT_TRUE(fields.Find(name)) << name;
  fields.Edit();
  f(fields);
  fields.Post();
}

// The queries object is shared, not copied: builders put their queries into the object the caller
// passed, which is how FireBuilders gets its result. The layer goes in under two entries.
Ptr<IParamValues> SaveBag(ILayer* layer, const Ptr<IParamValues>& queries, int status) {
  return NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))},
                    {kSaveQueriesEntry, Variant(queries)},
                    {kSaveRecordStatusEntry, Variant(status)},
                    {kSaveLayerObjectEntry, Variant(Ptr<IInterface>(Ptr<ILayer>(layer)))}});
}

// A status other than insert and modify falls through to the delete event.
const char* EventOf(int status) {
  return status == kSaveStatusInsert ? kInsertQueriesEvent
         : status == kSaveStatusModify ? kModifyQueriesEvent
                                       : kDeleteQueriesEvent;
}

// The queries a query-forming event of the layer produces (by name).
Ptr<IParamValues> FireBuilders(ILayer* layer, int status) {
  auto queries = NewParams();
  layer->FireEvent(EventOf(status), SaveBag(layer, queries, status).get());
  return queries;
}

// Saves the dataset's changes as a layer's save does: one query list per
// kind of change, made by the event once and run for every record of that
// kind in one update bracket; the dataset accepts its changes after.
void SaveLayer(ILayer* layer, TQueryManager& qm) {
  TStaticSet& ds = *layer->GetData();
  std::map<int, Ptr<IList>> lists;
  std::vector<TRecordUpdates> records;
  for (const auto& entry : ds.UpdateLog()) {
    const int status = entry.Kind == ukInserted ? kSaveStatusInsert
                       : entry.Kind == ukModified ? kSaveStatusModify
                                                  : kSaveStatusDelete;
    // The reference into the map is filled at the first record of its kind, and later records
    // reuse that list. Three inserts and one delete thus fire two events and give four records
    // over two lists.
    Ptr<IList>& list = lists[status];
    if (!list) {
      list = Make<TArrayList>();
      // The bag keeps queries in the order in which builders added them, while the list to be run
      // is ordered by priority, such as 1000 for the main query and 500 for a blob insert.
      SortQueriesByPriority(FillQueryListFromParams(FireBuilders(layer, status).get()).get(), list.get());
    }
    records.push_back({list, entry.After, entry.Before});
  }
  ProcessUpdatesInBracket(qm, records);
  // Reached only when the bracket did not throw, so after a failed save the dataset still holds
  // its pending changes.
  ds.CommitUpdates();
}

// Fixture for the save builders over a table of its own, SB_Docs, beside the shared LayerData and
// LayerBlobs. The table is created once for the suite and all three are emptied before each test,
// so tests may reuse identifiers. Append and Edit change the dataset alone; SaveLayer or the
// layer's Commit carries the changes to the database.
class SaveBuildersTest : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    // PartA, PartB and PartC hold 1024 characters each, the length of one long-string piece.
    // Picture is an integer because the column stores the index of a blob whose content lies in
    // LayerBlobs.
    Db()->ExecuteImmediate(
        "create table SB_Docs (ID integer not null primary key, ControlResult integer, ControlMessage varchar(255), "
        "LayerRef integer, NaturalKey varchar(1024), Name varchar(255), Picture integer, PartA varchar(1024), "
        "PartB varchar(1024), PartC varchar(1024), Note blob sub_type text, Hidden varchar(255))");
  }

  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    for (const char* sql : {"delete from SB_Docs", "delete from LayerBlobs", "delete from LayerData"})
      qm->ProcessQuery(false, sql);
    manager = Make<TStandInManager>();
    manager->qm = qm;
    // Registered under a process-wide name, so TearDown has to remove it before another fixture
    // registers its own manager there.
    ObjectFactory().RegisterObject(kLayersManagerName, manager, false);
  }
  void TearDown() override {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  // Documents in their own table: a name, a long text over three columns,
  // a memo and two blobs (BLOB3 without a column, Picture with one).
  Ptr<TLayerDescription> DocsDescription() {
    auto d = Describe(500, "SB_Docs", "Тест.Документы",
                      {{.Name = "ID", .Type = 1},
                       {.Name = "Name", .Type = 3},
                       {.Name = "Text", .DbName = "PartA,PartB,PartC", .Type = 3},
                       {.Name = "Memo", .DbName = "Note", .Type = 24},
                       {.Name = "Scan", .DbName = "BLOB3", .Type = 16},
                       {.Name = "Picture", .Type = 16}});
    // Makes Text larger than one 1024-character column, so that its value is spread over the three
    // columns listed in DbName.
    EditField(*d, "Text", [](TLayerFieldsDescription& f) { f.SetFieldSize(4000); });
    return d;
  }
  Ptr<TLayer> Docs(Ptr<TLayerDescription> d = nullptr) {
    Ptr<TLayer> layer = savecheck::NewLayer(d ? d : DocsDescription(), qm);
    ConnectBuildQueryControllersToLayer(layer.get());
    return layer;
  }
  // Sets a field as the layer's own code does (system fields are read-only to users).
  static void Set(TStaticSet& ds, const std::string& name, const Variant& value) {
    TField* f = ds.FieldByName(name);
    // The flag is put back to what it was, not simply switched on, so fields that users may change
    // stay writable.
    const bool readOnly = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(value);
    f->SetReadOnly(readOnly);
  }
  static void Append(TLayer& layer, std::vector<std::pair<std::string, Variant>> values) {
    TStaticSet* ds = layer.GetData();
    ds->Append();
    for (auto& [name, value] : values) Set(*ds, name, value);
    ds->Post();
  }
  static void Edit(TLayer& layer, int id, std::vector<std::pair<std::string, Variant>> values) {
    TStaticSet* ds = layer.GetData();
    // An identifier that is not found ends this helper only; the test goes on without the edit and
    // fails at its later checks.
    ASSERT_TRUE(ds->Locate("ID", Variant(id)));
    ds->Edit();
    for (auto& [name, value] : values) Set(*ds, name, value);
    ds->Post();
  }
  std::string BlobRows(int recordId) {
    std::string out;
    auto ds = Make<TStaticSet>();
    ds->SetQueryManager(qm);
    // Ordering by ValueIndex gives one fixed text to compare, such as "3=a;4=b;". An empty result
    // means that the record has no blob rows.
    ds->SetSQL("select ValueIndex, ValueData from LayerBlobs where RecordID = " + std::to_string(recordId) +
               " order by ValueIndex");
    ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next())
      out += ds->FieldByName("ValueIndex")->AsString() + "=" + ds->FieldByName("ValueData")->AsString() + ";";
    return out;
  }

  Ptr<TQueryManager> qm;
  Ptr<TStandInManager> manager;
};

// ---- the field rule and the main queries --------------------------------------

TEST_F(SaveBuildersTest, FieldRuleDecidesTheWrittenColumns) {
  auto d = Describe(501, "SB_Docs", "Тест.Правило",
                    {{.Name = "ID", .Type = 1},
                     {.Name = "Name", .Type = 3},
                     {.Name = "Role2", .DbName = "PartA", .Type = 3, .Role = 2},
                     {.Name = "Role3", .DbName = "PartB", .Type = 3, .Role = 3},
                     {.Name = "NotSaved", .DbName = "PartC", .Type = 3},
                     {.Name = "Flag2", .DbName = "Hidden", .Type = 3},
                     {.Name = "Memo", .DbName = "Note", .Type = 24}});
  // Saving switched off, the flag lffNotInQueries and role 3 are three separate reasons to leave a
  // column out, so one field is set up for each of them.
  EditField(*d, "NotSaved", [](TLayerFieldsDescription& f) { f.SetSaveIntoDB(false); });
  EditField(*d, "Flag2", [](TLayerFieldsDescription& f) { f.SetFieldFlags(lffNotInQueries); });
  Ptr<TLayer> layer = savecheck::NewLayer(d, qm);
  ConnectBuildQueryControllersToLayer(layer.get());

  for (int status : {kSaveStatusInsert, kSaveStatusModify}) {
    auto main = FireBuilders(layer.get(), status)->AsItf<ITableRecordFieldsUpdateQuery>(kMainQueryName);
    ASSERT_TRUE(main) << status;
    Ptr<TInterfaceMap> values = main->FieldValues();
    // PartB is missing because of role 3, PartC because saving is off, and Hidden because of its
    // flag. Role 2 does not keep PartA out, and the identifier is written on a modify as well as
    // on an insert.
    const struct {
      const char* column;
      bool written;
    } cases[] = {{"ID", true},     {"Name", true},    {"PartA", true}, {"PartB", false},
                 {"PartC", false}, {"Hidden", false}, {"Note", true}};
    for (const auto& c : cases) EXPECT_EQ(values->Contains(c.column), c.written) << c.column << " " << status;
    // A memo goes through a blob parameter; others through sector parameters.
    EXPECT_TRUE(Query<TBlobSectorQueryParam>(values->Get("Note")));
    EXPECT_TRUE(Query<TSectorQueryParam>(values->Get("Name")));
    EXPECT_EQ(main->Get_Priority(), 1000);
    EXPECT_EQ(main->Get_UpdateFailAction(), ufaFail);
    EXPECT_EQ(main->Get_RowsExpected(), 1);
    EXPECT_FALSE(main->Get_AskCanProcess());  // no key, no referring layers, no versions
  }
  auto insert = FireBuilders(layer.get(), kSaveStatusInsert)->AsItf<IUpdateQuery>(kMainQueryName);
  EXPECT_EQ(insert->Get_Note(), "Вставка записи в слой: Тест.Правило");
  auto modify = FireBuilders(layer.get(), kSaveStatusModify)->AsItf<IModifyRecordQuery>(kMainQueryName);
  EXPECT_EQ(modify->Get_Note(), "Изменение записи в слое: Тест.Правило");
  ASSERT_TRUE(modify->Get_Condition());
  auto del = FireBuilders(layer.get(), kSaveStatusDelete)->AsItf<IDeleteRecordQuery>(kMainQueryName);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->Get_Note(), "Удаление записи из слоя: Тест.Правило");
  // The delete demands no fixed number of rows, while the insert and modify queries above demand
  // exactly one. This layer has no versions to prove.
  EXPECT_EQ(del->Get_RowsExpected(), -1);
  ASSERT_TRUE(del->Get_Condition());
}

TEST_F(SaveBuildersTest, MissingBagEntriesFailTheBuilder) {
  for (Ptr<IController> builder : {Ptr<IController>(Make<TCreateInsertQueryForLayer>()),
                                   Ptr<IController>(Make<TCreateModifyQueryForLayer>()),
                                   Ptr<IController>(Make<TCreateDeleteQueryForLayer>())}) {
    // The bag holds the query list but neither the layer nor the record status, so a builder has
    // to throw instead of quietly adding no query.
    auto bag = NewParams({{kSaveQueriesEntry, Variant(NewParams())}});
    EXPECT_THROW(builder->Perform(bag.get()), ERequiredParamMissing);
  }
}

TEST_F(SaveBuildersTest, ReadOnlyLayerGetsNoBuilders) {
  auto d = DocsDescription();
  // The flag is set on the description before Docs makes a layer from it and connects the
  // builders.
  d->DataSet().Edit();
  d->DataSet().FieldByName("ReadOnly")->SetAsInteger(1);
  d->DataSet().Post();
  Ptr<TLayer> layer = Docs(d);
  for (int status : {kSaveStatusInsert, kSaveStatusModify, kSaveStatusDelete})
    EXPECT_EQ(FireBuilders(layer.get(), status)->GetCount(), 0) << status;
}

TEST_F(SaveBuildersTest, LayerOutsideLayerDataComputesNaturalKeysInItsCalculation) {
  InitModule_uLayerDataAccess();  // registers the step's class for the wiring
  auto steps = [](TLayer& layer) {
    Ptr<IList> list = Make<TArrayList>();
    // The event adds its steps to the list passed in the bag, and the lambda returns that same
    // list.
    Ptr<IParamValues> bag = NewParams({{"Описание", Variant(list)}});
    layer.FireEvent(kCalcPipelineDescriptionEvent, bag.get());
    return list;
  };
  Ptr<IList> list = steps(*Docs());
  ASSERT_EQ(list->Count(), 1);
  auto step = list->Get(0).AsItf<IPipelineControllerDef>();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->Get_ControllerName(), "Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя");
  EXPECT_EQ(step->Get_Priority(), 1000);
  ASSERT_EQ(step->Get_ParamsMapping()->Count(), 1);
  // The controller's parameter Слой takes its value from the entry Layer of the source Параметры.
  // A wrong name on either side would leave the step without its layer.
  auto mapping = step->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>();
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->Get_ParamName(), "Слой");
  EXPECT_EQ(mapping->Get_SourceName(), "Параметры");
  EXPECT_EQ(mapping->Get_SourceString(), "Layer");
  EXPECT_EQ(mapping->Get_Direction(), 0);

  // A read-only layer too; a layer-data layer never.
  auto readOnly = DocsDescription();
  readOnly->DataSet().Edit();
  readOnly->DataSet().FieldByName("ReadOnly")->SetAsInteger(1);
  readOnly->DataSet().Post();
  EXPECT_EQ(steps(*Docs(readOnly))->Count(), 1);
  // A layer kept in LayerData gets no calculation step. The tests of such a layer further down
  // connect a separate natural-key builder to the save.
  auto shared = Describe(505, "LayerData", "Тест.Общие", {{.Name = "ID", .Type = 1}, {.Name = "Name", .Type = 3}});
  EXPECT_EQ(steps(*Docs(shared))->Count(), 0);
  // The step list is required.
  EXPECT_ANY_THROW(Make<TSetCalculateNaturalKeyOnPumpRecord>()->Perform(NewParams().get()));
}

TEST_F(SaveBuildersTest, StartUpRoutineInstallsTheBuilders) {
  InitModule_uLayerDataAccess();
  EXPECT_TRUE(ControllerRegistered("Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя"));
  EXPECT_TRUE(ControllerRegistered("Платформа.Слои.ВключитьПоддержкуДлинныхПолей"));
  TLayerHandlerRoutine routine = GetLayerHandlerRoutine("ConnectBuildQueryControllersToLayer");
  ASSERT_TRUE(routine);
  // The layer comes straight from NewLayer with nothing connected by the test, so the queries
  // found below are the work of the routine looked up by name.
  Ptr<TLayer> layer = savecheck::NewLayer(DocsDescription(), qm);
  routine(*layer);
  EXPECT_EQ(FireBuilders(layer.get(), kSaveStatusInsert)->GetNamesText(), "Основной,ВставкаБлобов3,ВставкаБлобов4");
  EXPECT_TRUE(GetLayerHandlerCreator("TCreateInsertQueryCreateNaturalKeyForLayer"));
  EXPECT_TRUE(DetailServiceHooks().GenerateModifySystemFieldsQuery);
  EXPECT_TRUE(DetailServiceHooks().NewDetailModifyQueryBuilder);
  // Start-up filled process-wide tables and hooks. They are emptied here because the fixture's
  // TearDown does not touch them and later tests would otherwise see them.
  ResetLayerHandlerTables();
  DetailServiceHooks() = {};
  DetailSaveHooks() = {};
}

TEST_F(SaveBuildersTest, WiringOrderOfTheInsertEvent) {
  Ptr<TLayer> layer = Docs();
  auto queries = FireBuilders(layer.get(), kSaveStatusInsert);
  // The main query first, then the blob queries of the later builder.
  EXPECT_EQ(queries->GetNamesText(), "Основной,ВставкаБлобов3,ВставкаБлобов4");
  auto queriesOnDelete = FireBuilders(layer.get(), kSaveStatusDelete);
  // One query removes the blobs of a deleted record whatever their index, whereas the insert above
  // needs a query for each blob field.
  EXPECT_EQ(queriesOnDelete->GetNamesText(), "Основной,УдалениеБлобов");
}

// ---- long strings ------------------------------------------------------------------

TEST_F(SaveBuildersTest, LongStringPieces) {
  // 2048 characters make exactly two full pieces. The piece after them is an empty string, not an
  // error, so an unused column simply receives no text.
  const std::string text2048(2048, 'x');
  EXPECT_EQ(LongStringPiece(text2048, 0, 1024).size(), 1024u);
  EXPECT_EQ(LongStringPiece(text2048, 1, 1024).size(), 1024u);
  EXPECT_EQ(LongStringPiece(text2048, 2, 1024), "");
  // Length counts characters, not bytes: piece 1 of six Cyrillic letters at length 4 is the last
  // two letters. A zero character ends the text, so "ab" is all that remains of the five-character
  // value.
  const struct {
    std::string text;
    int index, length;
    std::string piece;
  } cases[] = {
      {"abcdef", 0, 4, "abcd"}, {"abcdef", 1, 4, "ef"},     {"abcdef", 2, 4, ""},
      {"абвгде", 1, 4, "де"},   {std::string("ab\0cd", 5), 0, 4, "ab"}, {"", 0, 4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LongStringPiece(c.text, c.index, c.length), c.piece) << c.text;

  // The shorter 512 applies when the table is LayerFields and the column name begins with Formula,
  // both compared without regard to case. Either one alone gives 1024.
  const struct {
    const char* table;
    const char* column;
    int length;
  } lengths[] = {{"LayerFields", "Formula1", 512},
                 {"LayerFields", "FormulaText", 512},
                 {"layerfields", "FORMULA2", 512},
                 {"LayerData", "FormulaText", 1024},
                 {"LayerFields", "Note", 1024}};
  for (const auto& c : lengths) EXPECT_EQ(LongStringPieceLength(c.table, c.column), c.length) << c.column;
}

TEST_F(SaveBuildersTest, LongFieldGoesIntoTheMainQueryAsPieces) {
  Ptr<TLayer> layer = Docs();
  auto main = FireBuilders(layer.get(), kSaveStatusInsert)->AsItf<ITableRecordFieldsUpdateQuery>(kMainQueryName);
  Ptr<TInterfaceMap> values = main->FieldValues();
  for (int i = 0; i < 3; ++i) {
    // Piece i goes to the i-th column listed in DbName, so PartA gets index 0. The index is also
    // appended to the parameter name, which keeps ls_Text0, ls_Text1 and ls_Text2 apart.
    auto piece = Query<TLongStringSectorQueryParam>(values->Get(std::string("Part") + char('A' + i)));
    ASSERT_TRUE(piece) << i;
    EXPECT_EQ(piece->Index(), i);
    EXPECT_EQ(piece->Length(), 1024);
    EXPECT_EQ(piece->Get_Name(), "ls_Text" + std::to_string(i));
  }
}

TEST_F(SaveBuildersTest, LongFieldOfLayerFieldsFormulaTakes512) {
  auto d = Describe(502, "LayerFields", "Тест.Поля",
                    {{.Name = "ID", .Type = 1}, {.Name = "Formula", .DbName = "Formula1,Formula2", .Type = 3}});
  Ptr<TLayer> layer = savecheck::NewLayer(d, qm);
  ConnectBuildQueryControllersToLayer(layer.get());
  auto main = FireBuilders(layer.get(), kSaveStatusModify)->AsItf<ITableRecordFieldsUpdateQuery>(kMainQueryName);
  auto second = Query<TLongStringSectorQueryParam>(main->FieldValues()->Get("Formula2"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Length(), 512);
  // Pieces count from 0, so the second column, Formula2, gets index 1 and a parameter name ending
  // in 1. The name is built from the field Formula, not from the column.
  EXPECT_EQ(second->Get_Name(), "ls_Formula1");
}

// ---- blobs ---------------------------------------------------------------------------

TEST_F(SaveBuildersTest, BlobIndexOfDatabaseNames) {
  // A number is taken only when BLOB, in either case, is followed by digits. The -1 for other
  // names marks a blob without a fixed index, which is then given the next counted one.
  const struct {
    const char* name;
    int index;
  } cases[] = {{"BLOB3", 3}, {"BLOB12", 12}, {"blob7", 7}, {"BLOB", -1}, {"BLOBX", -1}, {"Picture", -1}};
  for (const auto& c : cases) EXPECT_EQ(BlobIndexOfDbName(c.name), c.index) << c.name;
}

TEST_F(SaveBuildersTest, BlobIndexesFollowTheDescription) {
  // BLOB3 then Picture: 3 (no column) and 4 (written to Picture).
  Ptr<TLayer> layer = Docs();
  auto inserted = FireBuilders(layer.get(), kSaveStatusInsert);
  auto main = inserted->AsItf<ITableRecordFieldsUpdateQuery>(kMainQueryName);
  EXPECT_FALSE(main->FieldValues()->Contains("BLOB3"));
  auto pictureIndex = Query<IObject>(main->FieldValues()->Get("Picture"));
  ASSERT_TRUE(pictureIndex);
  // The index is a plain object and not a query parameter, so the 4 stands in the statement as
  // text and is not bound.
  EXPECT_FALSE(Query<IQueryParam>(pictureIndex));
  EXPECT_EQ(pictureIndex->ToString(), "4");
  auto blob3 = inserted->AsItf<IUpdateQuery>("ВставкаБлобов3");
  ASSERT_TRUE(blob3);
  EXPECT_EQ(blob3->Get_Priority(), 500);
  EXPECT_EQ(blob3->Get_UpdateFailAction(), ufaRaise);
  EXPECT_TRUE(blob3->Get_AskCanProcess());

  // One list serves all modified records, so it carries both an update and a delete for each blob:
  // some records have changed the blob and others have cleared it.
  auto modified = FireBuilders(layer.get(), kSaveStatusModify);
  EXPECT_EQ(modified->GetNamesText(),
            "Основной,ОбновлениеБлобов3,УдалениеБлобов3,ОбновлениеБлобов4,УдалениеБлобов4");
  auto update4 = modified->AsItf<IUpdateQuery>("ОбновлениеБлобов4");
  // An update that finds no blob row is followed by the spare query, which inserts one. This
  // covers a record that was first saved with a null blob.
  EXPECT_EQ(update4->Get_UpdateFailAction(), ufaSpareQuery);
  EXPECT_TRUE(update4->Get_SpareQuery());

  // BLOB12 takes 12 and the counter goes on from there.
  auto d = Describe(503, "SB_Docs", "Тест.Блобы",
                    {{.Name = "ID", .Type = 1},
                     {.Name = "First", .DbName = "BLOB12", .Type = 16},
                     {.Name = "Picture", .Type = 16}});
  Ptr<TLayer> other = Docs(d);
  EXPECT_EQ(FireBuilders(other.get(), kSaveStatusInsert)->GetNamesText(), "Основной,ВставкаБлобов12,ВставкаБлобов13");

  // A counted index never takes one that a later BLOBn field fixes.
  auto mixed = Describe(504, "SB_Docs", "Тест.Блобы2",
                        {{.Name = "ID", .Type = 1},
                         {.Name = "Second", .DbName = "BLOB2", .Type = 16},
                         {.Name = "Picture", .Type = 16},
                         {.Name = "Third", .DbName = "BLOB3", .Type = 16}});
  Ptr<TLayer> third = Docs(mixed);
  auto bag = FireBuilders(third.get(), kSaveStatusInsert);
  // BLOB2 fixes 2, so Picture would count on to 3, but the later BLOB3 field holds that number and
  // Picture gets 4. The queries follow the order of the fields, which puts 4 before 3.
  EXPECT_EQ(bag->GetNamesText(), "Основной,ВставкаБлобов2,ВставкаБлобов4,ВставкаБлобов3");
  auto column = Query<IObject>(bag->AsItf<ITableRecordFieldsUpdateQuery>(kMainQueryName)->FieldValues()->Get("Picture"));
  ASSERT_TRUE(column);
  EXPECT_EQ(column->ToString(), "4");
}

TEST_F(SaveBuildersTest, BlobRowsFollowTheRecord) {
  Ptr<TLayer> layer = Docs();
  Append(*layer, {{"ID", Variant(1)}, {"Name", Variant("Первый")}, {"Scan", Variant("скан")},
                  {"Picture", Variant("рисунок")}});
  Append(*layer, {{"ID", Variant(2)}, {"Name", Variant("Второй")}});
  SaveLayer(layer.get(), *qm);
  // The document row keeps only the index of the blob; the content is found in LayerBlobs by the
  // record's identifier and that index.
  EXPECT_EQ(Scalar("select Picture from SB_Docs where ID = 1").AsInt(), 4);
  EXPECT_EQ(BlobRows(1), "3=скан;4=рисунок;");
  EXPECT_EQ(BlobRows(2), "");  // null blobs insert nothing

  // A cleared blob is deleted, a changed one updated.
  Edit(*layer, 1, {{"Scan", Variant::Null()}, {"Picture", Variant("новый")}});
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(BlobRows(1), "4=новый;");

  // A blob whose row is missing is inserted by the spare query.
  Edit(*layer, 2, {{"Scan", Variant("появился")}});
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(BlobRows(2), "3=появился;");

  // Deleting the record deletes all its blob rows.
  ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(1)));
  layer->GetData()->Delete();
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(Scalar("select count(*) from SB_Docs where ID = 1").AsInt(), 0);
  EXPECT_EQ(BlobRows(1), "");
  // The delete is limited to the record's own identifier, so the blob of record 2 survives.
  EXPECT_EQ(BlobRows(2), "3=появился;");
}

TEST_F(SaveBuildersTest, LongTextAndMemoRoundTrip) {
  Ptr<TLayer> layer = Docs();
  // The cut at 1024 falls among the letters a: PartA holds 1024 of them, PartB the remaining 476
  // followed by 548 letters b, and PartC gets nothing. A cut at a wrong place would show in either
  // of the first two columns.
  const std::string text = std::string(1500, 'a') + std::string(548, 'b');  // 2048 characters
  // Far longer than the varchar columns of the table, so it arrives whole only if it is written as
  // a blob.
  const std::string memo(70000, 'm');
  Append(*layer, {{"ID", Variant(7)}, {"Text", Variant(text)}, {"Memo", Variant(memo)}});
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(Scalar("select PartA from SB_Docs where ID = 7").AsString(), text.substr(0, 1024));
  EXPECT_EQ(Scalar("select PartB from SB_Docs where ID = 7").AsString(), text.substr(1024));
  EXPECT_EQ(Scalar("select PartC from SB_Docs where ID = 7").AsString(), "");
  EXPECT_EQ(Scalar("select char_length(Note) from SB_Docs where ID = 7").AsInt(), 70000);
}

// ---- mass updates -------------------------------------------------------------------

TEST_F(SaveBuildersTest, MassUpdatesAreSlicedBy1024) {
  Ptr<TLayer> layer = Docs();
  auto changed = Make<TInterfaceMap>();
  changed->Put("Name", Make<TValueQueryParam>("Name", Variant("x")));
  std::string ids;
  // Joins 1 to 2500 with commas and puts no comma before the first number, the form in which
  // identifiers are passed to a mass update.
  for (int i = 1; i <= 2500; ++i) ids += (i > 1 ? "," : "") + std::to_string(i);
  Ptr<IList> result;
  GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, ids, "", nullptr, result);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Count(), 3);
  // 2500 identifiers split into 1024, 1024 and 452. Each identifier is one bound parameter of the
  // condition, so the parameter count shows the size of the slice.
  const std::size_t sizes[] = {1024, 1024, 452};
  for (int i = 0; i < 3; ++i) {
    auto q = result->Get(i).AsItf<IModifyRecordQuery>();
    EXPECT_EQ(q->Get_Note(), "Каскадное изменение записей в слое: Тест.Документы");
    EXPECT_EQ(q->Get_RowsExpected(), -1);
    EXPECT_EQ(q->Get_Condition()->GetSQL().params.size(), sizes[i]) << i;
  }
}

TEST_F(SaveBuildersTest, MassUpdateValues) {
  Ptr<TLayer> layer = Docs();
  auto changed = Make<TInterfaceMap>();
  changed->Put("Name", Make<TValueQueryParam>("Name", Variant()));
  changed->Put("Picture", Make<TValueQueryParam>("Picture", Variant()));
  changed->Put("NoSuchField", Make<TValueQueryParam>("NoSuchField", Variant()));
  Ptr<IList> result;

  // An explicit value is bound; an empty one writes NULL; the rest reads the dataset.
  auto explicitValues = NewParams({{"Name", Variant("Дан'ные")}, {"Picture", Variant("")}});
  GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1,2", "", explicitValues.get(), result);
  ASSERT_TRUE(result);
  auto q = result->Get(0).AsItf<IModifyRecordQuery>();
  Ptr<TInterfaceMap> values = q->FieldValues();
  // NoSuchField matches no field of the layer and is dropped without an error, which leaves Name
  // and Picture.
  ASSERT_EQ(values->Count(), 2);
  auto name = Query<TValueQueryParam>(values->Get("Name"));
  ASSERT_TRUE(name);
  // The apostrophe comes through unchanged because the value is bound. Pasted into the statement,
  // it would end the string literal early.
  EXPECT_EQ(name->Value().AsString(), "Дан'ные");
  EXPECT_EQ(Query<IObject>(values->Get("Picture"))->ToString(), "NULL");
  EXPECT_FALSE(Query<IQueryParam>(values->Get("Picture")));

  // Without explicit values: sector parameters over the layer's dataset.
  GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1", "", nullptr, result);
  EXPECT_TRUE(Query<TSectorQueryParam>(result->Get(0).AsItf<IModifyRecordQuery>()->FieldValues()->Get("Name")));

  // The run: explicit values written to the rows of the identifiers only.
  Append(*layer, {{"ID", Variant(1)}, {"Name", Variant("a")}, {"Picture", Variant("p")}});
  Append(*layer, {{"ID", Variant(2)}, {"Name", Variant("b")}});
  Append(*layer, {{"ID", Variant(3)}, {"Name", Variant("c")}});
  SaveLayer(layer.get(), *qm);
  GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1,2", "", explicitValues.get(), result);
  // It does not matter which record is current: the values are explicit and the condition picks
  // rows 1 and 2 by identifier. Row 3 is checked below to have kept its name.
  ProcessUpdatesInBracket(*qm, {{result, layer->GetData()->CurrentBuffer(), layer->GetData()->CurrentBuffer()}});
  EXPECT_EQ(Scalar("select count(*) from SB_Docs where Name = 'Дан''ные' and Picture is null").AsInt(), 2);
  EXPECT_EQ(Scalar("select Name from SB_Docs where ID = 3").AsString(), "c");

  // Nothing to write.
  GenerateModifySystemFieldsQuery(layer.get(), Make<TInterfaceMap>().get(), nullptr, "1", "", nullptr, result);
  // The result still held the list of the call before, so it is reset to null when there is
  // nothing to write. Callers have to test it before use.
  EXPECT_FALSE(result);
  auto unknown = Make<TInterfaceMap>();
  unknown->Put("NoSuchField", Make<TValueQueryParam>("NoSuchField", Variant()));
  GenerateModifySystemFieldsQuery(layer.get(), unknown.get(), nullptr, "1", "", nullptr, result);
  EXPECT_FALSE(result);
}

TEST_F(SaveBuildersTest, MassUpdateChecksItsInput) {
  Ptr<TLayer> layer = Docs();
  auto changed = Make<TInterfaceMap>();
  changed->Put("Name", Make<TValueQueryParam>("Name", Variant()));
  Ptr<IList> result;
  try {
    // Three identifiers come with two versions, so the third could not be checked against a
    // version. The call fails before a query is built.
    GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1,2,3", "1,2", nullptr, result);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "GenerateModifySystemFieldsQuery: Несовпадение числа ID и числа значений RVersion");
  }
  // More versions than identifiers are accepted.
  EXPECT_NO_THROW(GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1", "1,2", nullptr, result));
  // Identifiers are integers, never SQL.
  EXPECT_ANY_THROW(GenerateModifySystemFieldsQuery(layer.get(), changed.get(), nullptr, "1) or (1=1", "", nullptr, result));
}

// ---- a layer kept in layer data -----------------------------------------------------

class SaveBuildersLayerDataTest : public SaveBuildersTest {
 protected:
  // Layer 600 shares LayerData with other layers, so the tests write LayerRef 600 into the records
  // themselves. Code alone forms the natural key. The natural-key builder is connected after the
  // main builders.
  Ptr<TLayer> Records() {
    auto d = Describe(600, "LayerData", "Тест.Записи",
                      {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1, .NaturalKey = 1},
                       {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2}});
    Ptr<TLayer> layer = savecheck::NewLayer(d, qm);
    ConnectBuildQueryControllersToLayer(layer.get());
    ConnectNaturalKeyBuilderToLayer(layer.get());
    return layer;
  }
};

TEST_F(SaveBuildersLayerDataTest, EditSavedAndReadBack) {
  Ptr<TLayer> layer = Records();
  Append(*layer, {{"ID", Variant(11)}, {"LayerRef", Variant(600)}, {"Code", Variant(5)}, {"Title", Variant("Пять")}});
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 11").AsString(), "Пять");
  // With a single key field the stored key is just its text, so code 5 gives "5". The key is
  // worked out by the save; the test does not set it.
  EXPECT_EQ(Scalar("select NaturalKey from LayerData where ID = 11").AsString(), "5");
  // The database's columns are read back into the record.
  EXPECT_FALSE(layer->GetData()->FieldByName("CreateDate")->IsNull());

  Edit(*layer, 11, {{"Title", Variant("Пять с половиной")}});
  SaveLayer(layer.get(), *qm);
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 11").AsString(), "Пять с половиной");
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 11").AsInt(), 1);
  // The new version has to come back into the record. Without it the next edit would be compared
  // against the version before this save and be refused as stale.
  EXPECT_EQ(layer->GetData()->FieldByName("RVersion")->AsInteger(), 1);

  // A second edit from the version read back.
  Edit(*layer, 11, {{"Code", Variant(6)}});
  SaveLayer(layer.get(), *qm);
  // The key follows the code when the record is modified, not only when it is inserted.
  EXPECT_EQ(Scalar("select NaturalKey from LayerData where ID = 11").AsString(), "6");
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 11").AsInt(), 2);
}

TEST_F(SaveBuildersLayerDataTest, ModifyOfAChangedRowFails) {
  Ptr<TLayer> layer = Records();
  Append(*layer, {{"ID", Variant(12)}, {"LayerRef", Variant(600)}, {"Code", Variant(1)}, {"Title", Variant("a")}});
  SaveLayer(layer.get(), *qm);
  // A direct update raises the version in the database while the layer still holds the one from
  // its insert, just as if another user had saved in between.
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'чужое' where ID = 12");  // version 1 now
  Edit(*layer, 12, {{"Title", Variant("моё")}});
  try {
    SaveLayer(layer.get(), *qm);
    FAIL() << "saved over a changed row";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Возможно, другой пользователь уже изменил или удалил сохраняемые данные"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 12").AsString(), "чужое");
}

TEST_F(SaveBuildersLayerDataTest, DuplicateNaturalKeyIsRefused) {
  Ptr<TLayer> layer = Records();
  Append(*layer, {{"ID", Variant(21)}, {"LayerRef", Variant(600)}, {"Code", Variant(3)}, {"Title", Variant("a")}});
  SaveLayer(layer.get(), *qm);
  // The identifiers differ and the code is the same, so only the natural-key check can refuse this
  // record.
  Append(*layer, {{"ID", Variant(22)}, {"LayerRef", Variant(600)}, {"Code", Variant(3)}, {"Title", Variant("b")}});
  try {
    SaveLayer(layer.get(), *qm);
    FAIL() << "duplicate key saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Нарушена уникальность натурального ключа"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = 22").AsInt(), 0);
}

TEST_F(SaveBuildersLayerDataTest, OptionBit40SkipsTheKeyCheck) {
  Ptr<TLayer> layer = Records();
  auto insert = FireBuilders(layer.get(), kSaveStatusInsert)->AsItf<IUpdateQuery>(kMainQueryName);
  EXPECT_TRUE(insert->Get_AskCanProcess());
  // The bit is added with an or, so the other options stay set. The event is fired again because
  // the queries already built still carry the check. Without it the insert has nothing left to ask
  // before it runs.
  layer->SetLayerOptions(static_cast<TLayerOptions>(layer->GetLayerOptions() | kLayerOptionNoNaturalKeyCheck));
  insert = FireBuilders(layer.get(), kSaveStatusInsert)->AsItf<IUpdateQuery>(kMainQueryName);
  EXPECT_FALSE(insert->Get_AskCanProcess());
}

TEST_F(SaveBuildersLayerDataTest, LayerCommitSavesThroughTheBuilders) {
  // This test saves through the layer's own Commit and not through SaveLayer, so the access that
  // Commit relies on is installed first.
  InstallLayerSaveAccess();
  Ptr<TLayer> layer = Records();
  Append(*layer, {{"ID", Variant(41)}, {"LayerRef", Variant(600)}, {"Code", Variant(9)}, {"Title", Variant("Девять")}});
  layer->Commit(false);
  Edit(*layer, 41, {{"Title", Variant("Девять, изменено")}});
  layer->Commit(false);
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 41").AsString(), "Девять, изменено");
  // The insert leaves the row without a version and the one modification after it gives 1.
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 41").AsInt(), 1);
  EXPECT_FALSE(layer->GetUpdatesPending());

  // The cached insert list keeps its natural-key check for later saves.
  Append(*layer, {{"ID", Variant(42)}, {"LayerRef", Variant(600)}, {"Code", Variant(9)}, {"Title", Variant("Дубль")}});
  try {
    layer->Commit(false);
    FAIL() << "duplicate key saved";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Нарушена уникальность натурального ключа в слое \"Слой Тест.Записи\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = 42").AsInt(), 0);
}

// Versions are proved a slice of records at a time. A save of more records
// than a slice passes; rows another writer changed in two different slices
// fail the save with the stale-data message and nothing of it is saved;
// deleting them fails alike.
TEST_F(SaveBuildersLayerDataTest, StaleRowsInTwoSlicesFailTheSaveAndNothingIsSaved) {
  InstallLayerSaveAccess();
  Ptr<TLayer> layer = Records();
  // 300 records are more than two slices of 128, the batch size of RVersionBatchConditions, so the
  // save works across slice boundaries.
  constexpr int kFirst = 5001, kRows = 300;
  for (int id = kFirst; id < kFirst + kRows; ++id)
    Append(*layer, {{"ID", Variant(id)}, {"LayerRef", Variant(600)}, {"Code", Variant(id)}, {"Title", Variant("н")}});
  layer->Commit(false);
  // Each row is edited, so each of them takes part in the save and has its version proved, not
  // just the two that are changed behind the layer's back.
  auto editAll = [&](const std::string& title) {
    for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Title", Variant(title)}});
  };
  const std::string rows = "ID between " + std::to_string(kFirst) + " and " + std::to_string(kFirst + kRows - 1);
  // Twice: the second save proves the versions the first one read back.
  editAll("один");
  layer->Commit(false);
  editAll("два");
  layer->Commit(false);
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'два' and RVersion = 2 and " + rows).AsInt(),
            kRows);

  // Counted from 5001 these rows are at positions 49 and 249, on either side of a cut at 128.
  qm->ProcessQuery(false, "update LayerData set StrField00 = 'чужое' where ID in (5050, 5250)");
  const std::string stale = "Возможно, другой пользователь уже изменил или удалил сохраняемые данные";
  editAll("три");
  try {
    layer->Commit(false);
    FAIL() << "saved over changed rows";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(stale), std::string::npos) << e.what();
  }
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'три'").AsInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'чужое' and " + rows).AsInt(), 2);
  // Together with the two foreign rows this accounts for all 300: the other 298 still hold the
  // text of the second save.
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'два' and " + rows).AsInt(), kRows - 2);

  // Deleting them fails alike.
  layer->GetData()->CancelUpdates();
  TStaticSet& ds = *layer->GetData();
  for (int id = kFirst; id < kFirst + kRows; ++id) {
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    ds.Delete();
  }
  try {
    layer->Commit(false);
    FAIL() << "deleted changed rows";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(stale), std::string::npos) << e.what();
  }
  // Not one row is gone, not even those whose version was still right.
  EXPECT_EQ(Scalar("select count(*) from LayerData where " + rows).AsInt(), kRows);
}

// Rows written without a version (by other programs) are proved a slice at
// a time as well: a save over them passes, and one of them that another
// writer changed in either slice fails the save with the stale-data message
// and nothing of it is saved.
TEST_F(SaveBuildersLayerDataTest, RowsWithoutAVersionAreProvedInSlicesAndAChangedOneFailsTheSave) {
  InstallLayerSaveAccess();
  Ptr<TLayer> layer = Records();
  constexpr int kFirst = 6001, kRows = 300;
  for (int id = kFirst; id < kFirst + kRows; ++id) {
    qm->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField00, StrField00) values (" +
                                std::to_string(id) + ", 600, " + std::to_string(id) + ", 'н')");
    Append(*layer, {{"ID", Variant(id)}, {"LayerRef", Variant(600)}, {"Code", Variant(id)}, {"Title", Variant("н")}});
  }
  TStaticSet& ds = *layer->GetData();
  // Rows written by plain SQL and equal records appended to the dataset now agree. Accepting the
  // appends without a save makes the layer hold them as if it had read them, with no version.
  ds.CommitUpdates();
  const std::string rows = "ID between " + std::to_string(kFirst) + " and " + std::to_string(kFirst + kRows - 1);
  // The rest of the test rests on these rows having no version in the database, so it stops here
  // if they do.
  ASSERT_EQ(Scalar("select count(*) from LayerData where RVersion is null and " + rows).AsInt(), kRows);
  auto editAll = [&](const std::string& title) {
    for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Title", Variant(title)}});
  };

  // The rows are at positions 249 and 49, so each round puts the stale row on a different side of
  // the cut at 128. Row 6250 is brought up to date at the end of its round and no longer disturbs
  // the second one.
  for (int changed : {6250, 6050}) {
    SCOPED_TRACE(changed);
    qm->ProcessQuery(false, "update LayerData set StrField00 = 'чужое' where ID = " + std::to_string(changed));
    editAll("новое");
    try {
      layer->Commit(false);
      ADD_FAILURE() << "saved over a changed row";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Возможно, другой пользователь уже изменил или удалил сохраняемые данные"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'новое'").AsInt(), 0);
    ds.CancelUpdates();
    // The row as the other writer left it.
    Edit(*layer, changed, {{"Title", Variant("чужое")}, {"RVersion", Variant(1)}});
    ds.CommitUpdates();
  }

  editAll("новое");
  layer->Commit(false);
  // 298 rows go from no version to 1. Rows 6050 and 6250 were already raised to 1 by the other
  // writer, and this save takes them to 2.
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'новое' and RVersion = 1 and " + rows).AsInt(),
            kRows - 2);
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'новое' and RVersion = 2 and " + rows).AsInt(),
            2);
}

// Natural keys are proved a run of records at a time. A save of more
// records than a run passes; a key that clashes fails the save with the
// message naming the first clashing record in the order of the save, in
// either of two runs, and nothing of the save is stored; keys swapped
// within a save, two records taking one new key and a new row taking the
// key a changed row took clash as they do record by record.
TEST_F(SaveBuildersLayerDataTest, KeyClashesInAnyRunFailTheSaveNamingTheFirstClashingRecord) {
  InstallLayerSaveAccess();
  Ptr<TLayer> layer = Records();
  constexpr int kFirst = 7001, kRows = 300;
  for (int id = kFirst; id < kFirst + kRows; ++id)
    Append(*layer, {{"ID", Variant(id)}, {"LayerRef", Variant(600)}, {"Code", Variant(id)}, {"Title", Variant("н")}});
  layer->Commit(false);
  const std::string rows = "ID between " + std::to_string(kFirst) + " and " + std::to_string(kFirst + kRows - 1);
  ASSERT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID and " + rows).AsInt(), kRows);

  // The text in named has to occur in the error message and notNamed must not; a null notNamed
  // skips that check.
  struct TCase {
    const char* what;
    std::vector<std::pair<int, int>> codes;     // changed rows: ID, new code
    std::vector<std::pair<int, int>> newRows;   // ID, code
    const char* named;                          // the key the message names
    const char* notNamed;
  };
  // Codes equal identifiers at the start, so 7050 taking 7299 clashes with an untouched row, and
  // it is named because it is saved before 7250. In the swap 7010 asks for 7011 while that key is
  // still held, so it clashes although the final keys would be unique.
  const std::vector<TCase> cases = {
      {"a clash in each of two runs", {{7050, 7299}, {7250, 7002}}, {}, "Code\" = 7299", "7002"},
      {"a clash in the second run", {{7250, 7003}}, {}, "Code\" = 7003", nullptr},
      {"keys swapped", {{7010, 7011}, {7011, 7010}}, {}, "Code\" = 7011", nullptr},
      {"two rows take one new key", {{7020, 9001}, {7021, 9001}}, {}, "Code\" = 9001", nullptr},
      {"two new rows with one key", {}, {{8001, 9500}, {8002, 9500}}, "Code\" = 9500", nullptr},
      {"a new row takes a changed row's new key", {{7030, 9700}}, {{8003, 9700}}, "Code\" = 9700", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Editing each row first sends all 300 through the save, so the clashing record sits among
    // many others. The code changes are laid over these edits.
    for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Title", Variant("новое")}});
    for (const auto& [id, code] : c.codes) Edit(*layer, id, {{"Code", Variant(code)}});
    for (const auto& [id, code] : c.newRows)
      Append(*layer, {{"ID", Variant(id)}, {"LayerRef", Variant(600)}, {"Code", Variant(code)}, {"Title", Variant("н")}});
    try {
      layer->Commit(false);
      ADD_FAILURE() << "a clashing key saved";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("Нарушена уникальность натурального ключа в слое \"Слой Тест.Записи\""), std::string::npos)
          << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
      if (c.notNamed) EXPECT_EQ(message.find(c.notNamed), std::string::npos) << message;
    }
    EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'новое'").AsInt(), 0);
    // No key moved in the database, so the next case again starts with each code equal to its
    // identifier.
    EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID and " + rows).AsInt(), kRows);
    EXPECT_EQ(Scalar("select count(*) from LayerData where ID > 8000 and ID < 8010").AsInt(), 0);
    // Drops the edits and the appended rows together; left pending, they would join the save of
    // the next case.
    layer->GetData()->CancelUpdates();
  }

  // Changed rows and new rows one after the other (a run of one kind is
  // proved across the records of the other): a new row written between two
  // changed rows whose key a later changed row takes clashes; without it
  // every record is saved.
  auto interleaved = [&](int clashAt) {
    // With clashAt 40, new row 8140 takes key 9900, and changed row 7101 at k = 100 asks for the
    // same key sixty steps later. The other new rows take 20000 + k, which no other record uses.
    for (int k = 0; k < 200; ++k) {
      const int id = kFirst + k;
      Edit(*layer, id, {{"Title", Variant("чередом")}});
      // With clashAt at -1 this is skipped and no new row gets 9900, so the same sequence of
      // records has no clash and is saved.
      if (k == 100 && clashAt >= 0) Edit(*layer, id, {{"Code", Variant(9900)}});
      const int code = k == clashAt ? 9900 : 20000 + k;
      Append(*layer, {{"ID", Variant(8100 + k)}, {"LayerRef", Variant(600)}, {"Code", Variant(code)},
                      {"Title", Variant("н")}});
    }
  };
  {
    SCOPED_TRACE("a new row between changed rows takes a later row's new key");
    interleaved(40);
    try {
      layer->Commit(false);
      ADD_FAILURE() << "a clashing key saved";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Code\" = 9900"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'чередом' or ID >= 8100").AsInt(), 0);
    layer->GetData()->CancelUpdates();
  }
  interleaved(-1);
  layer->Commit(false);
  EXPECT_EQ(Scalar("select count(*) from LayerData where StrField00 = 'чередом'").AsInt(), 200);
  // New row k has ID 8100 + k and code 20000 + k, so each code is its identifier plus 11900.
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID >= 8100 and IntField00 = ID + 11900").AsInt(), 200);

  // Every key moved at once, none clashing: saved.
  for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Code", Variant(id + 1000)}});
  layer->Commit(false);
  EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID + 1000 and " + rows).AsInt(), kRows);
}

// The columns the database fills are read back a slice of records at a
// time: after a save of more records than a slice every record holds the
// version and date of its row; a save that fails leaves them as they were.
TEST_F(SaveBuildersLayerDataTest, EveryRecordOfALargeSaveHoldsWhatTheDatabaseFilled) {
  InstallLayerSaveAccess();
  Ptr<TLayer> layer = Records();
  constexpr int kFirst = 9001, kRows = 300;
  for (int id = kFirst; id < kFirst + kRows; ++id)
    Append(*layer, {{"ID", Variant(id)}, {"LayerRef", Variant(600)}, {"Code", Variant(id)}, {"Title", Variant("н")}});
  layer->Commit(false);
  TStaticSet& ds = *layer->GetData();
  // Compares the record in the dataset with its row in the database. A negative version leaves the
  // version out, since inserted rows have none. Matches are counted and checked once at the end,
  // so a fault in many rows gives a single failure.
  auto check = [&](int version) {
    int same = 0;
    for (int id = kFirst; id < kFirst + kRows; ++id) {
      ASSERT_TRUE(ds.Locate("ID", Variant(id)));
      const std::string where = " from LayerData where ID = " + std::to_string(id);
      const bool versions = version < 0 || (ds.FieldByName("RVersion")->AsInteger() == version &&
                                            Scalar("select RVersion" + where).AsInt() == version);
      if (versions && !ds.FieldByName("CreateDate")->IsNull() &&
          std::abs(ds.FieldByName("UpdateDate")->AsFloat() - Scalar("select UpdateDate" + where).AsDate()) < 1e-6)
        ++same;
    }
    EXPECT_EQ(same, kRows);
  };
  check(-1);  // new rows get no version
  // Each round modifies all rows once, so the version equals the round number. The second round
  // also proves that the versions read back by the first were right.
  for (int round = 1; round <= 2; ++round) {
    for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Title", Variant(std::to_string(round))}});
    layer->Commit(false);
    check(round);
  }
  // A clash at the end fails the save: every record keeps what it held.
  for (int id = kFirst; id < kFirst + kRows; ++id) Edit(*layer, id, {{"Title", Variant("три")}});
  // The last record, 9300, takes key 9001 of the first row, so the clash lies at the far end of
  // the save. Had values been read back early, some records would already show version 3.
  Edit(*layer, kFirst + kRows - 1, {{"Code", Variant(kFirst)}});
  EXPECT_ANY_THROW(layer->Commit(false));
  // The same check covers the database rows: both sides are still at version 2 with equal dates.
  check(2);
}

TEST_F(SaveBuildersLayerDataTest, ModifyAndDeleteAreConditionalOnTheVersion) {
  Ptr<TLayer> layer = Records();
  auto modify = FireBuilders(layer.get(), kSaveStatusModify)->AsItf<IModifyRecordQuery>(kMainQueryName);
  EXPECT_TRUE(modify->Get_AskCanProcess());
  // The version stands in the where clause of the write itself, so a row that changes between the
  // check and the write is not hit. The delete carries the same condition.
  EXPECT_NE(modify->Get_Condition()->GetSQLText().find("RVersion"), std::string::npos);
  auto del = FireBuilders(layer.get(), kSaveStatusDelete)->AsItf<IDeleteRecordQuery>(kMainQueryName);
  EXPECT_NE(del->Get_Condition()->GetSQLText().find("RVersion"), std::string::npos);
}

}  // namespace
}  // namespace vt
