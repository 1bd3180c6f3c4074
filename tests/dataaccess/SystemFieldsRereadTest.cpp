// Re-read of the columns the database fills after a save.

#include "SaveChecksTestSupport.h"

#include "lib/dataaccess/SystemFieldsReread.h"

namespace vt {
namespace {

using savecheck::Describe;

// Checks the query that copies database-filled columns back into a record's buffer after a save.
// SetUp empties LayerData and builds a layer over it; Build runs the controller on a parameter bag
// and takes out the query it added; Record supplies a buffer that knows its ID. The tests write
// the row with direct SQL first, then run the query's processor on the buffer and compare its
// sectors with the stored row.
class SystemFieldsRereadTest : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    qm->ProcessQuery(false, "delete from LayerData");
    // The 7 is the value the inserted rows carry in LayerRef, and the title reappears at the end
    // of the query's note.
    auto d = Describe(7, "LayerData", "Тест.Документы", {{.Name = "Code", .DbName = "IntField00", .Role = 1}});
    layer = savecheck::NewLayer(d, qm);
  }
  void TearDown() override { FreeGlobalVars(); }

  // The query the controller puts into the bag.
  Ptr<IUpdateQuery> Build(const std::string& fields) {
    // Kept in a variable of its own because the controller adds its query to this inner bag, where
    // it is looked up by name afterwards.
    auto queries = NewParams();
    auto bag = NewParams({{"Слой", Variant(Ptr<ILayer>(layer))}, {"Запросы", Variant(queries)}});
    Make<TCreateUpdateAfterModifyQuery>(fields)->Perform(bag.get());
    auto q = queries->AsItf<IUpdateQuery>(kRereadQueryName);
    // ASSERT_TRUE needs a void function, so a missing query is recorded here and the pointer is
    // still returned.
    EXPECT_TRUE(q);
    return q;
  }
  TRecordBuffer Record(int id) {
    TStaticSet* ds = layer->GetData();
    ds->Append();
    ds->Post();
    TRecordBuffer b = ds->CurrentBuffer();
    // Written straight into the buffer after Post; the fill-in columns stay null until the
    // re-read.
    ds->Relation().SectorByName("ID").SetBufInteger(b, id);
    return b;
  }

  Ptr<TQueryManager> qm;
  Ptr<TLayer> layer;
};

TEST_F(SystemFieldsRereadTest, InsertReadsBackTheColumnsTheDatabaseFilled) {
  auto q = Build(kRereadInsertFields);
  EXPECT_EQ(q->Get_Note(), "Обновление атрибутов записи после изменения: Тест.Документы");
  EXPECT_EQ(q->Get_Priority(), 0);
  EXPECT_EQ(q->Get_RowsExpected(), -1);
  EXPECT_EQ(q->Get_UpdateFailAction(), 0);
  EXPECT_EQ(Query<ITableRecordUpdateQuery>(q)->Get_TableName(), "LayerData");
  EXPECT_EQ(q->Get_ProcessorData()->AsItf<IParamValues>(kRereadFieldMap)->GetNamesText(),
            "CreaterUser,CreateDate,UpdaterUser,UpdateDate");

  // The row as the insert wrote it: the trigger fills dates and users.
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00) values (41, 7, 1)");
  TRecordBuffer b = Record(41);
  TSector& created = layer->GetData()->Relation().SectorByName("CreateDate");
  TSector& author = layer->GetData()->Relation().SectorByName("CreaterUser");
  // Must hold before the run, or the check for a filled CreateDate would prove nothing.
  ASSERT_TRUE(created.BufIsNull(b));
  EXPECT_TRUE(q->Get_Processor()->ProcessQuery(q.get(), b, NoBuffer));
  EXPECT_FALSE(created.BufIsNull(b)) << "CreateDate shows the database's value without a second open";
  EXPECT_NEAR(created.GetBufDateTime(b), Scalar("select CreateDate from LayerData where ID = 41").AsDate(), 1e-6);
  EXPECT_EQ(author.GetBufString(b), Scalar("select CreaterUser from LayerData where ID = 41").AsString());
  EXPECT_FALSE(author.GetBufString(b).empty());

  // No row: the buffer stays as it was and the answer is still true.
  TRecordBuffer missing = Record(42);
  EXPECT_TRUE(q->Get_Processor()->ProcessQuery(q.get(), missing, NoBuffer));
  EXPECT_TRUE(created.BufIsNull(missing));
}

TEST_F(SystemFieldsRereadTest, ModifyReadsTheNewVersionAndSkipsFieldsTheLayerLacks) {
  auto q = Build("RVersion,UpdaterUser,Отсутствует,UpdateDate");
  EXPECT_EQ(q->Get_ProcessorData()->AsItf<IParamValues>(kRereadFieldMap)->GetNamesText(),
            "RVersion,UpdaterUser,UpdateDate");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (51, 7, 3)");
  // Leaves RVersion out, yet the row goes from version 3 to 4, and the buffer must show that 4.
  Db()->ExecuteImmediate("update LayerData set IntField00 = 2 where ID = 51");
  TRecordBuffer b = Record(51);
  EXPECT_TRUE(q->Get_Processor()->ProcessQuery(q.get(), b, NoBuffer));
  EXPECT_EQ(layer->GetData()->Relation().SectorByName("RVersion").GetBufInteger(b), 4);
}

TEST_F(SystemFieldsRereadTest, RequiredEntriesAndManager) {
  auto c = Make<TCreateUpdateAfterModifyQuery>(kRereadModifyFields);
  // The bag has the query list but no "Слой" entry, which is enough for Perform to refuse.
  auto bag = NewParams({{"Запросы", Variant(NewParams())}});
  EXPECT_THROW(c->Perform(bag.get()), ERequiredParamMissing);
  try {
    Make<TUpdateAfterModifyProcessor>(nullptr);
    FAIL() << "no exception";
  } catch (const EIllegalArgumentException& e) {
    EXPECT_EQ(e.BareMessage(), "QM = nil");
    EXPECT_EQ(e.MethodName(), "Create");
  }
  EXPECT_EQ(GetFieldsList("ID,\"A B\"", layer.get())->GetNamesText(), "ID") << "no such field: left out";
}

}  // namespace
}  // namespace vt
