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

TEST_F(DataSetLoaderTest, FailingSelectLeavesTheDatasetClosed) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(NewManager());
  ds->SetSQL("select NoSuchColumn from Enums");
  EXPECT_ANY_THROW(ds->Open());
  EXPECT_FALSE(ds->Active());
}

}  // namespace
}  // namespace vt::dbtest
