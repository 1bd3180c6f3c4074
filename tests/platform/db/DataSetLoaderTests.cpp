#include <gtest/gtest.h>

#include "DbFixture.h"
#include "platform/dataset/StaticSet.h"

namespace vt::dbtest {
namespace {

class DataSetLoaderTest : public DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    ASSERT_TRUE(qm->BeginUpdates());
    const struct {
      int id;
      const char* name;
      const char* descr;
    } rows[] = {{7001, "Виды расходов", "Справочник"}, {7002, "Заявки", "O'Brien'); delete from Enums; --"}};
    for (auto& r : rows) {
      qm->ResetParams();
      qm->CheckParamData("ID", TDbFieldType::Integer, 4, r.id);
      qm->CheckParamData("Name", TDbFieldType::String, 255, r.name);
      qm->ProcessQuery(false, "insert into Enums (ID, Name) values (?, ?)");
      qm->ResetParams();
      qm->CheckParamData("ID", TDbFieldType::Integer, 4, r.id + 100);
      qm->CheckParamData("EnumRef", TDbFieldType::Integer, 4, r.id);
      qm->CheckParamData("Val", TDbFieldType::Integer, 4, 1);
      qm->CheckParamData("Name", TDbFieldType::String, 255, r.descr);
      qm->ProcessQuery(false, "insert into EnumValues (ID, EnumRef, Val, Name) values (?, ?, ?, ?)");
    }
    ASSERT_TRUE(qm->EndUpdates());
  }
};

TEST_F(DataSetLoaderTest, OpenRunsTheSqlAndMakesTypedFields) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("select ID, Name from Enums where ID >= ~pLow @pOrder");
  ds->SetParam("pOrder", "order by ID");
  ds->GetSQLParams()->Set_Value("pLow", 7001);
  ds->Open();
  ASSERT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->FieldByName("ID")->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(ds->FieldByName("Name")->DataType(), TFieldType::ftString);
  ds->First();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Виды расходов");
  EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
}

TEST_F(DataSetLoaderTest, PumpDataScriptLinesFillDeclaredFields) {
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("EnumRef", TFieldType::ftInteger);
  ds->AddFieldDef("Name", TFieldType::ftString, 255);
  ds->SetQueryManager(NewManager());
  ds->GetSQLScript().push_back("[PumpData] {select EnumRef, Name, Val from EnumValues where EnumRef = 7002}");
  ds->Open();
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldCount(), 2);  // the column without a field is not loaded
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "O'Brien'); delete from Enums; --");
}

TEST_F(DataSetLoaderTest, SqlTextOfPumpDataSectionsRunsEachSection) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("[PumpData] {select ID from Enums where ID = @pFirst}\n[PumpData] {select ID from Enums where ID = 7002}");
  ds->SetParam("pFirst", "7001");
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 2);
}

// A script's optional part runs only with its parameter set; its value is
// bound; the other sections of the script are not run on open.
TEST_F(DataSetLoaderTest, OptionalPartOfAScriptFollowsItsParameter) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("[PumpData] {select ID from Enums where ID = 7002 [$p or ID = ~p]}\n"
             "[DeleteData] {delete from Enums where ID = ~ID}");
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->Close();
  ds->GetSQLParams()->Set_Value("p", Variant(7001));
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(DataSetLoaderTest, FailingSelectLeavesTheDatasetClosed) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("select NoSuchColumn from Enums");
  EXPECT_ANY_THROW(ds->Open());
  EXPECT_FALSE(ds->Active());
}

// "@name" texts and "~name" values live in the dataset's one store; a clone
// carries the store and opens the same rows.
TEST_F(DataSetLoaderTest, OneStoreHoldsTextsAndValuesAndTravelsWithAClone) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("select ID from Enums where ID = ~pID @pOrder");
  ds->SetParam("pOrder", "order by ID");
  ds->GetSQLParams()->Set_Value("pID", 7002);
  EXPECT_EQ(ds->GetSQLParams()->AsString("pOrder"), "order by ID");
  EXPECT_EQ(ds->GetParam("pOrder"), "order by ID");
  EXPECT_EQ(ds->ExpandSQL(), "select ID from Enums where ID = ~pID order by ID");

  auto copy = ds->Clone().as<TStaticSet>();
  ASSERT_TRUE(copy);
  copy->Open();
  ASSERT_EQ(copy->RecordCount(), 1);
  EXPECT_EQ(copy->FieldByName("ID")->AsInteger(), 7002);

  ds->ClearParams();
  EXPECT_EQ(ds->GetSQLParams()->GetCount(), 0);
  EXPECT_EQ(ds->GetParam("pOrder"), "");
}

// A dataset's values answer its own statement only: nothing stays in the
// manager for a later statement that names the same parameter.
TEST_F(DataSetLoaderTest, DatasetValuesDoNotStayInTheQueryManager) {
  auto qm = NewManager();
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(qm);
  ds->SetSQL("select ID from Enums where ID = ~pID");
  ds->GetSQLParams()->Set_Value("pID", 7001);
  ds->Open();
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_THROW(qm->ProcessQuery(true, "select ID from Enums where ID = ~pID"), ERequiredParamMissing);
  // The manager's own named values still answer when the store has none.
  qm->SetParam("pID", 7002);
  auto other = Make<TStaticSet>();
  other->SetQueryManager(qm);
  other->SetSQL("select ID from Enums where ID = ~pID");
  other->Open();
  ASSERT_EQ(other->RecordCount(), 1);
  EXPECT_EQ(other->FieldByName("ID")->AsInteger(), 7002);
}

// The result of a select is a dataset: open, on its first row, typed
// fields; a repeated column name gets a number; a failing statement leaves
// the previous result.
TEST_F(DataSetLoaderTest, SelectResultIsAnOpenDataset) {
  auto qm = NewManager();
  qm->ProcessQuery(true, "select e.ID, v.ID, e.Name from Enums e join EnumValues v on v.EnumRef = e.ID order by e.ID");
  Ptr<TStaticSet> r = qm->GetSource();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Active());
  ASSERT_EQ(r->RecordCount(), 2);
  EXPECT_EQ(r->FieldNames(), (std::vector<std::string>{"ID", "ID_1", "NAME"}));
  EXPECT_EQ(r->FieldByName("ID")->AsInteger(), 7001);  // the cursor is on the first row
  EXPECT_EQ(r->Value(1, "ID").AsInt(), 7002);
  EXPECT_EQ(r->Value(1, 1).AsInt(), 7102);
  EXPECT_EQ(r->Value(0, "Name").AsString(), "Виды расходов");
  EXPECT_EQ(r->FieldByName("NAME")->DataType(), TFieldType::ftString);
  EXPECT_THROW(r->Value(2, 0), EDataSetError);
  EXPECT_THROW(r->Value(0, "Nowhere"), EDataSetError);
  ASSERT_EQ(qm->GetSourceColumns().size(), 3u);
  EXPECT_EQ(qm->GetSourceColumns()[1].Name, "ID");

  EXPECT_ANY_THROW(qm->ProcessQuery(true, "select NoSuchColumn from Enums"));
  EXPECT_EQ(qm->GetSource(), r);
  // A statement without rows gives an empty open dataset.
  qm->ProcessQuery(true, "select ID from Enums where ID < 0");
  EXPECT_TRUE(qm->GetSource()->Active());
  EXPECT_EQ(qm->GetSource()->RecordCount(), 0);
  EXPECT_EQ(qm->GetSource()->FieldCount(), 1);
}

}  // namespace
}  // namespace vt::dbtest
