// Referential-check queries, record-version queries and conditions, against
// the embedded database.

#include "SaveChecksTestSupport.h"

#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "platform/core/Collections.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using savecheck::Describe;
using savecheck::TFieldSpec;
using savecheck::TFuncController;
using savecheck::TStandInManager;

// Tests the queries that guard a save: checks for rows that still refer to a handbook record, and
// checks that a record's version is unchanged. The check layers are inserted once for the suite,
// while LayerData is emptied before each test. A TStandInManager registered under the global
// manager name supplies the referring layer 200, and Handbook builds layer 100, which it refers
// to. Tests put a record buffer into a layer with Record, then run a query through Check or
// through the query's own processor. The registered manager, system properties and global
// variables are process-wide, so TearDown removes them.
class RefCheckQueriesTest : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    savecheck::InsertCheckLayers(*Db());
  }

  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    qm->ProcessQuery(false, "delete from LayerData");
    manager = Make<TStandInManager>();
    manager->qm = qm;
    ObjectFactory().RegisterObject(kLayersManagerName, manager, false);
    // The lambda captures the fixture and reads qm when it is called. Both linked fields point to
    // Орг by LinkedField 2001, its Id, which is why they meet in one query comparing IntField01
    // and StrField01.
    manager->makers[200] = [this] {
      return Ptr<ILayer>(savecheck::NewLayer(
          Describe(200, "LayerData", "Тест.Документ",
                   {{.Name = "Орг", .DbName = "IntField01", .Type = 13, .Id = 2001},
                    {.Name = "Орг.Code", .DbName = "IntField01", .Type = 1, .Role = 1, .LinkedField = 2001},
                    {.Name = "Орг.Title", .DbName = "StrField01", .Type = 3, .Role = 2, .LinkedField = 2001}}),
          qm));
    };
  }
  void TearDown() override {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  Ptr<TLayer> Handbook() {
    return savecheck::NewLayer(Describe(100, "LayerData", "Тест.Справочник",
                                        {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1},
                                         {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2}}),
                               qm);
  }
  // The record is posted empty and the values are then written straight into its buffer, past the
  // field setters. Fields that are not listed stay as Append left them, which the version tests
  // use to get a record without a version.
  static TRecordBuffer Record(TLayer& layer, std::vector<std::pair<std::string, Variant>> values) {
    TStaticSet* ds = layer.GetData();
    ds->Append();
    ds->Post();
    TRecordBuffer b = ds->CurrentBuffer();
    for (auto& [name, value] : values) ds->Relation().SectorByName(ds->FieldByName(name)->FieldName()).SetBufVariant(b, value);
    return b;
  }

  // Leaves the SQL text and the bound values of this run in lastSql and lastValues; the next call
  // overwrites them.
  bool Check(IModifyRecordQuery* q, TRecordBuffer buffer) {
    return savecheck::RunCheckQuery(q, buffer, lastSql, lastValues);
  }

  Ptr<TQueryManager> qm;
  Ptr<TStandInManager> manager;
  std::string lastSql;
  std::vector<std::string> lastValues;
};

// ---- referential checks -------------------------------------------------------------

TEST_F(RefCheckQueriesTest, OneQueryPerReferringReferenceField) {
  auto handbook = Handbook();
  Ptr<IList> queries = GetConstraintCheckQueries(handbook.get(), kConstraintModeDelete, false, -1);
  ASSERT_EQ(queries->Count(), 2) << "two reference fields of one layer; CalcData and role 3 give none";

  auto first = queries->Get(0).AsItf<IModifyRecordQuery>();
  EXPECT_EQ(first->Get_Note(), "Проверка ссылочной целостности: ссылки на слой [Тест.Справочник] из слоя "
                               "[Тест.Документ].[Орг]");
  EXPECT_EQ(first->Get_TableName(), "LayerData");
  // The check passes when the count is 0, that is, when no referring row exists. The version query
  // further down uses the same form of SQL but expects 1.
  EXPECT_EQ(first->Get_RowsExpected(), 0);
  Ptr<IParamValues> data = first->Get_ProcessorData();
  EXPECT_EQ(data->AsString(kCheckRefLayerAlias), "Тест.Документ");
  EXPECT_EQ(data->AsString(kCheckRefLayerName), "Слой Тест.Документ");
  EXPECT_EQ(data->AsItf<IStringKeyMap>(kCheckFieldNames)->Keys(), (std::vector<std::string>{"Code", "Title"}))
      << "two linked fields of one reference field share one query";
  // Both maps are keyed by the handbook's field name: Code leads to the reference field Орг, and
  // Title to the linked field Орг.Title in the document layer.
  auto refFields = data->AsItf<IVariables>(kCheckRefFieldNames);
  auto links = data->AsItf<IVariables>(kCheckLinkMap);
  EXPECT_EQ(refFields->Value("Code").AsString(), "Орг");
  EXPECT_EQ(links->Value("Title").AsString(), "Орг.Title");

  auto second = queries->Get(1).AsItf<IModifyRecordQuery>();
  EXPECT_EQ(second->Get_ProcessorData()->AsItf<IStringKeyMap>(kCheckFieldNames)->Keys(),
            (std::vector<std::string>{"Code"}));

  // Against the data: a document row referring to code 10 / 'А'.
  Db()->ExecuteImmediate(
      "insert into LayerData (ID, LayerRef, IntField01, StrField01) values (1, 200, 10, 'А')");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (2, 999, 11, 'Б')");
  // Row 1 of layer 200 holds 10 and А, so the count is 1 where 0 is expected and the check fails.
  // The record with 11 and Б matches only row 2, which belongs to layer 999, so it passes.
  EXPECT_FALSE(Check(first.get(), Record(*handbook, {{"ID", 5}, {"Code", 10}, {"Title", "А"}})));
  EXPECT_EQ(lastSql, "select Count(*) cnt from Single where exists (select ID from LayerData where "
                     "(IntField01 = ? AND StrField01 = ?) AND LayerRef = ?)");
  EXPECT_EQ(lastValues, (std::vector<std::string>{"10", "А", "200"}));
  EXPECT_TRUE(Check(first.get(), Record(*handbook, {{"ID", 6}, {"Code", 11}, {"Title", "Б"}})))
      << "rows of another layer in the table do not count";
}

TEST_F(RefCheckQueriesTest, ReferenceToAFieldTheSavedLayerLacks) {
  // This handbook has no Title field, while the document's description refers to one. The error
  // comes while the queries are being built, before one of them is run.
  auto handbook = savecheck::NewLayer(
      Describe(100, "LayerData", "Тест.Справочник", {{.Name = "Code", .DbName = "IntField00", .Role = 1}}), qm);
  try {
    GetConstraintCheckQueries(handbook.get(), kConstraintModeDelete, false, -1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "В поле \"Title\" слоя \"Тест.Документ\" имеется некорректная ссылка на текущий "
                           "сохраняемый слой \"Тест.Справочник\"");
  }
}

TEST_F(RefCheckQueriesTest, CascadeFlagsOrderTheReferringLayersByDependency) {
  auto handbook = Handbook();
  EXPECT_FALSE(AnyCascadeOperationEnabled(handbook.get()));
  // The flags are set on Code alone, which is enough for AnyCascadeOperationEnabled to answer true
  // for the whole layer.
  handbook->GetDescription()->GetFieldsDescription()->FindByName("Code")->SetFieldFlags(
      CascadeOperationToFieldFlags(2));
  EXPECT_TRUE(AnyCascadeOperationEnabled(handbook.get()));
  // Replaces the sorting controller and checks what it is given. It leaves the dataset as it is,
  // so the two queries still come out, and Calls proves that sorting was asked for exactly once.
  auto sorter = Make<TFuncController>([](IParamValues* p) {
    EXPECT_TRUE(Query<TStaticSet>(p->AsInterface("Датасет")));
    EXPECT_EQ(p->AsString("ИмяПоля"), "Alias");
    EXPECT_TRUE(p->AsBoolean("Обратить"));
    EXPECT_FALSE(p->AsBoolean("Рекурсивно"));
    EXPECT_FALSE(p->AsBoolean("ДобавитьВсе"));
  });
  RegisterController(kSortLayersByDependenciesController, sorter);
  EXPECT_EQ(GetConstraintCheckQueries(handbook.get(), kConstraintModeModify, false, -1)->Count(), 2);
  EXPECT_EQ(sorter->Calls, 1);
}

TEST_F(RefCheckQueriesTest, SmallRoutines) {
  // The function name is matched without regard to case and blanks around the field name are
  // dropped. Another layer in the first argument, or another function, gives an empty name and no
  // error.
  struct {
    const char* formula;
    const char* name;
  } formulas[] = {
      {"ВзятьИз(Тест.Справочник, Code)", "Code"},
      {"взятьизсфильтром(Тест.Справочник,Title,\"x=1\")", "Title"},
      {"ВзятьИз(Другой.Слой, Code)", ""},
      {"Сумма(Тест.Справочник, Code)", ""},
  };
  for (const auto& f : formulas) EXPECT_EQ(GetDataFieldName(f.formula, "Тест.Справочник"), f.name) << f.formula;

  EXPECT_EQ(CascadeOperationToFieldFlags(1), 144);
  EXPECT_EQ(CascadeOperationToFieldFlags(2), 288);
  // Operations 3 and 4 give the same flags, so they cannot be told apart from the flags alone. The
  // unknown code 5 gives no flags.
  EXPECT_EQ(CascadeOperationToFieldFlags(3), 576);
  EXPECT_EQ(CascadeOperationToFieldFlags(4), 576);
  EXPECT_EQ(CascadeOperationToFieldFlags(5), 0);
  // The text ends in "and" because it is put in front of a further condition, and -1 leaves it out
  // entirely. With 12 the test is bitwise, so a type holding either bit 4 or bit 8 passes.
  EXPECT_EQ(AggrCondition(-1), "");
  EXPECT_EQ(AggrCondition(0), " ((AggregationType <> 3) and (AggregationType is NOT NULL)) and ");
  EXPECT_EQ(AggrCondition(12), " ((AggregationType & 12)<>0) and");
  // AddRightsCondition asks the registered rights controller of the layer
  // controllers; it is tested with that controller over the demo data.
}

// ---- record versions ------------------------------------------------------------------

TEST_F(RefCheckQueriesTest, RecordVersionQuery) {
  auto handbook = Handbook();
  EXPECT_TRUE(CanCreateRVersionQuery(handbook.get()));
  SystemProperties::Set(kDisableRVersionControlProperty, "нет");
  EXPECT_FALSE(CanCreateRVersionQuery(handbook.get())) << "any text switches the check off";
  SystemProperties::Set(kDisableRVersionControlProperty, "");
  auto other = savecheck::NewLayer(Describe(5, "Tbl", "Тест.Таблица", {{.Name = "Code"}}), qm);
  EXPECT_FALSE(CanCreateRVersionQuery(other.get()));

  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (1, 100, 3)");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (2, 100, NULL)");
  auto q = GetRVersionQuery(handbook.get());
  EXPECT_EQ(q->Get_Note(), "Проверка актуальности записи слоя: Тест.Справочник");
  EXPECT_EQ(q->Get_RowsExpected(), 1);
  Ptr<IParamValues> data = q->Get_ProcessorData();
  // The version parameter and both conditions are taken out of the processor data here because run
  // clears that data on each call.
  auto version = data->AsItf<IQueryParam>(kCheckFieldRVersion);
  auto equal = data->AsItf<IDocCondition>(kCheckEqualConstraint);
  auto null = data->AsItf<IDocCondition>(kCheckNullConstraint);
  Ptr<IDocCondition> kept = q->Get_Condition();
  // Picks the null or the equality condition by the record at hand and joins it to the identifier
  // condition. The kept condition is put back afterwards; otherwise version conditions would pile
  // up from one run to the next.
  auto run = [&](TRecordBuffer b) {
    q->Set_Condition(AppendCondition(version->ValueIsNull(b) ? null : equal, kept));
    q->Set_ProcessorData(nullptr);
    bool ok = q->Get_Processor()->ProcessQuery(q.get(), b, b);
    q->Set_Condition(kept);
    return ok;
  };
  EXPECT_TRUE(run(Record(*handbook, {{"ID", 1}, {"RVersion", 3}})));
  EXPECT_EQ(savecheck::SqlOf(q.get()),
            "select Count(*) cnt from Single where exists (select ID from LayerData where RVersion = ? AND ID = ?)");
  EXPECT_FALSE(run(Record(*handbook, {{"ID", 1}, {"RVersion", 2}}))) << "another version";
  EXPECT_FALSE(run(Record(*handbook, {{"ID", 1}}))) << "no version matches only a row without one";
  EXPECT_TRUE(run(Record(*handbook, {{"ID", 2}})));
  EXPECT_FALSE(run(Record(*handbook, {{"ID", 3}, {"RVersion", 3}}))) << "the row is gone";
}

TEST_F(RefCheckQueriesTest, TwoWritersOfOneRecordOnlyTheFirstWins) {
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, RVersion) values (61, 100, 1, 5)");
  // A separate connection to the same database file, so the two writers share neither a connection
  // nor a transaction.
  auto second = Make<TDatabase>(dbtest::SettingsFor(DbPath()));
  second->Open();

  struct Writer {
    Ptr<TQueryManager> qm;
    Ptr<TLayer> layer;
    Ptr<TModifyRecordQuery> query;
    TRecordBuffer record = NoBuffer;
  };
  // Builds an update of IntField00 for the row with the record's ID. MakeWriteConditionalOnVersion
  // then adds the version to its where clause, which the SQL asserted below shows.
  auto writer = [&](Ptr<TQueryManager> m, int code) {
    Writer w;
    w.qm = m;
    w.layer = Handbook();
    TStaticSet& ds = *w.layer->GetData();
    // Both read the row at version 5.
    w.record = Record(*w.layer, {{"ID", 61}, {"Code", code}, {"RVersion", 5}});
    w.query = Make<TModifyRecordQuery>("LayerData");
    w.query->FieldValues()->Put("IntField00", Make<TSectorQueryParam>(ds, "Code"));
    w.query->Set_Condition(CreateFieldEqualsCondition(ds, "ID", "ID", true));
    w.query->Set_Processor(Make<TModifySQLQueryProcessor>(m));
    MakeWriteConditionalOnVersion(w.query.get(), ds);
    return w;
  };
  Writer a = writer(qm, 2);
  Writer b = writer(Make<TQueryManager>(second), 3);
  EXPECT_EQ(a.query->Get_RowsExpected(), 1);
  EXPECT_EQ(a.query->Get_UpdateFailAction(), ufaFail);

  auto save = [](Writer& w) {
    auto list = Make<TArrayList>();
    list->Add(Variant(Ptr<IUpdateQuery>(w.query)));
    return ProcessUpdatesInBracket(*w.qm, {{list, w.record, w.record}});
  };
  EXPECT_TRUE(save(a));
  // The version is compared inside the update itself, leaving no gap between check and write. Once
  // the first writer has saved, the row is no longer at version 5, so the second update hits no
  // row where one is expected.
  EXPECT_EQ(savecheck::SqlOf(a.query.get()),
            "update LayerData set\r\n    IntField00 = ?\r\nwhere\r\n    ID = ? AND COALESCE(RVersion, ?) = ?");
  try {
    save(b);
    FAIL() << "the second writer must not overwrite the first";
  } catch (const EUpdateQueryError& e) {
    EXPECT_STREQ(e.what(), kSaveFailedMessage);
  }
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 61").AsInt(), 2);
  // The update does not set RVersion, yet it moves from 5 to 6: the database raises it, once for
  // the one save that succeeded.
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 61").AsInt(), 6);
  second->Close();
}

TEST_F(RefCheckQueriesTest, VersionWriteConditionTreatsZeroAndNullAlike) {
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (71, 100, NULL)");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (72, 100, 0)");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (73, 100, 4)");
  auto handbook = Handbook();
  TStaticSet& ds = *handbook->GetData();
  auto q = Make<TModifyRecordQuery>("LayerData");
  q->Set_Condition(AppendCondition(CreateFieldEqualsCondition(ds, "ID", "ID"), CreateRVersionWriteCondition(ds, false)));
  q->Set_RowsExpected(1);
  q->Set_Processor(Make<TCountRecordsQueryProcessor>(qm));
  struct {
    // Rows 71 and 72 are stored with null and 0, and a record holding either value matches both.
    // Row 73 at version 4 matches only 4, so a missing version is no wildcard.
    int id;
    Variant version;
    bool match;
  } cases[] = {{71, Variant::Null(), true}, {71, 0, true},  {72, Variant::Null(), true},
               {72, 0, true},               {73, 4, true},  {73, 0, false},
               {73, Variant::Null(), false}, {72, 4, false}, {71, 1, false}};
  for (const auto& c : cases) {
    TRecordBuffer b = Record(*handbook, {{"ID", c.id}, {"RVersion", c.version}});
    q->Set_ProcessorData(nullptr);
    EXPECT_EQ(q->Get_Processor()->ProcessQuery(q.get(), b, b), c.match) << c.id << " " << c.version.AsString();
  }
}

TEST_F(RefCheckQueriesTest, BatchesOfVersionsOf128Rows) {
  // 300 rows: version 0 stored as NULL for every third row.
  std::vector<std::int64_t> ids, versions;
  auto insert = NewManager();
  insert->BeginUpdates();
  for (int i = 1; i <= 300; ++i) {
    // Multiples of 3 store null, other odd numbers 0, and the remaining even numbers their own
    // value. So i = 1 gives 0, 2 gives 2, 3 gives null and 4 gives 4, while the versions list
    // holds 0 wherever null was stored.
    const bool asNull = i % 3 == 0;
    insert->ResetParams();
    insert->CheckParamData("ID", TDbFieldType::Integer, 4, Variant(1000 + i));
    insert->CheckParamData("RV", TDbFieldType::Integer, 4, asNull ? Variant::Null() : Variant(i % 2 ? 0 : i));
    insert->ProcessQuery(false, "insert into LayerData (ID, LayerRef, RVersion) values (?, 100, ?)");
    ids.push_back(1000 + i);
    versions.push_back(asNull || i % 2 ? 0 : i);
  }
  ASSERT_TRUE(insert->EndUpdates());

  auto batches = RVersionBatchConditions(ids, versions);
  ASSERT_EQ(batches.size(), 3u);
  auto q = Make<TModifyRecordQuery>("LayerData");
  q->Set_Processor(Make<TCountRecordsQueryProcessor>(qm));
  // 300 rows split into 128, 128 and 44. Each row binds an identifier and a version, which makes
  // 256, 256 and 88 parameters.
  const int sizes[] = {128, 128, 44};
  for (int i = 0; i < 3; ++i) {
    TSqlCondition sql = batches[i]->GetSQL({"p", 1, true});
    EXPECT_EQ(sql.params.size(), static_cast<std::size_t>(sizes[i] * 2)) << "every id and version is bound";
    q->Set_Condition(batches[i]);
    q->Set_RowsExpected(sizes[i]);
    q->Set_ProcessorData(nullptr);
    EXPECT_TRUE(q->Get_Processor()->ProcessQuery(q.get(), NoBuffer, NoBuffer)) << "batch " << i;
  }
  // Version 0 also has to find rows stored with null, hence the extra branch. A version such as 7
  // needs none.
  EXPECT_EQ(RVersionPairCondition(5, 0)->GetSQL({"p", 1, true}).text, "(RVersion = ? OR RVersion IS NULL) AND ID = ?");
  EXPECT_EQ(RVersionPairCondition(5, 7)->GetSQL({"p", 1, true}).text, "RVersion = ? AND ID = ?");

  // A stale version, or an id listed twice in one batch, fails the batch.
  auto stale = versions;
  // Row 1002 is stored at version 2 and is now asked for at 3, so 127 rows of the first batch
  // match where 128 are expected.
  stale[1] += 1;
  q->Set_Condition(RVersionBatchConditions(ids, stale)[0]);
  q->Set_RowsExpected(128);
  q->Set_ProcessorData(nullptr);
  EXPECT_FALSE(q->Get_Processor()->ProcessQuery(q.get(), NoBuffer, NoBuffer));
  auto twice = ids;
  // Row 1001 stands in the list twice but is counted once, which again gives 127. Its version is
  // copied along below, so the repeated identifier is the sole cause of the failure.
  twice[1] = twice[0];
  auto twiceVersions = versions;
  twiceVersions[1] = versions[0];
  q->Set_Condition(RVersionBatchConditions(twice, twiceVersions)[0]);
  q->Set_ProcessorData(nullptr);
  EXPECT_FALSE(q->Get_Processor()->ProcessQuery(q.get(), NoBuffer, NoBuffer));

  try {
    RVersionBatchConditions({1, 2}, {1});
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), kRVersionCountMismatchMessage);
  }
  // Blanks after a comma are accepted. A part that is not wholly an integer, a fraction included,
  // rejects the whole list.
  EXPECT_EQ(ParseIntegerList("1, 2,3"), (std::vector<std::int64_t>{1, 2, 3}));
  for (const char* bad : {"1,x", "1) or (1=1", "2.5"}) EXPECT_THROW(ParseIntegerList(bad), EVariantTypeCast) << bad;
}

}  // namespace
}  // namespace vt
