// The query manager over the host's query manager: a project opened on a
// real database answers the host's query-manager interface by its GUID, and
// the query manager made over it runs bound statements, datasets and the
// update bracket on the host's connection. The choice between the host's
// query manager and an application server, and the failure when a project
// offers neither.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostQueryManager.h"
#include "platform/servers/OleQueryManager.h"

namespace vt {
namespace {

class OleQueryManagerDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CopyTemplateDatabase("olequery");
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    auto qm = Make<TQueryManager>(db);
    qm->ProcessQuery(false, "create table OleTest (ID integer not null primary key, Name varchar(60))");
    qm->Finalize();
    db->Close();
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    own_ = ProjectQueryManager(project_.get());
    own_->ProcessQuery(false, "delete from OleTest");
    qm_ = NewQueryManagerOfProject(project_.get(), "Тест");
    ole_ = Query<TOleQueryManager>(qm_);
    ASSERT_TRUE(ole_);
  }
  void TearDown() override {
    if (qm_) qm_->Finalize();
    qm_ = nullptr;
    ole_ = nullptr;
    own_ = nullptr;
    if (auto o = Query<IObject>(project_)) o->Finalize();
    project_ = nullptr;
  }

  // Rows of the table as seen by the project's own query manager.
  std::string rows() {
    own_->ProcessQuery(true, "select ID, Name from OleTest order by ID");
    std::string out;
    Ptr<TStaticSet> r = own_->GetSource();
    for (r->First(); !r->Eof(); r->Next())
      out += r->FieldByName("ID")->AsString() + "=" + r->FieldByName("Name")->AsString() + ";";
    return out;
  }
  void insert(int id, const std::string& name) {
    qm_->ResetParams();
    qm_->CheckParamData("ID", TDbFieldType::Integer, 0, Variant(id));
    qm_->CheckParamData("Name", TDbFieldType::String, 60, Variant(name));
    qm_->ProcessQuery(false, "insert into OleTest (ID, Name) values (?, ?)");
  }
  static std::string errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }

  static std::string path_;
  Ptr<IProject> project_;
  Ptr<TQueryManager> own_;
  Ptr<TImplQueryManager> qm_;
  Ptr<TOleQueryManager> ole_;
};

std::string OleQueryManagerDbTest::path_;

TEST_F(OleQueryManagerDbTest, TheProjectAnswersTheHostQueryManagerByItsGuid) {
  EXPECT_EQ(IidOf<IQueryManager>().ToString(), "{6BBA10AF-F419-4920-A77B-B4E054093E43}");
  Ptr<IQueryManager> host = HostQueryManagerOf(project_.get());
  ASSERT_TRUE(host);
  EXPECT_EQ(ole_->Server(), host);
  EXPECT_EQ(ole_->ConnectionName(), path_);
  // An object that answers the interface itself is taken as it is.
  EXPECT_EQ(HostQueryManagerOf(host.get()), host);
}

TEST_F(OleQueryManagerDbTest, StatementsAreBoundAndReadIntoTheSourceAndDatasets) {
  // A value with quotes and separators travels as a value.
  const std::string tricky = "O'Brien; drop table OleTest; --";
  insert(1, tricky);
  insert(2, "Второй");
  EXPECT_EQ(ole_->RowsAffected(), 1);
  qm_->ClearParamValues();
  qm_->SetParam("Key", Variant(1));
  ASSERT_TRUE(qm_->ProcessQuery(true, "select Name from OleTest where ID = ~Key"));
  Ptr<TStaticSet> r = qm_->GetSource();
  ASSERT_EQ(r->RecordCount(), 1);
  EXPECT_EQ(r->FieldByName("Name")->AsString(), tricky);
  ASSERT_EQ(qm_->GetSourceColumns().size(), 1u);
  EXPECT_EQ(qm_->GetSourceColumns()[0].FieldType, TDbFieldType::String);

  // A dataset opens through it like through any query manager.
  auto data = Make<TStaticSet>();
  data->SetQueryManager(Ptr<IInterface>(qm_));
  data->SetSQL("select ID, Name from OleTest where ID >= @Low order by ID");
  data->SetParam("Low", "1");
  data->Open();
  EXPECT_EQ(data->RecordCount(), 2);
  data->Last();
  EXPECT_EQ(data->FieldByName("Name")->AsString(), "Второй");

  // A failing select keeps the previous result.
  EXPECT_THROW(qm_->ProcessQuery(true, "select NoSuchColumn from OleTest"), EDatabaseError);
  EXPECT_EQ(qm_->GetSource(), r);
  // An update counts its rows on the host's side.
  qm_->ResetParams();
  qm_->ProcessQuery(false, "update OleTest set Name = Name || '!'");
  EXPECT_EQ(qm_->RowsAffected(), 2);
}

TEST_F(OleQueryManagerDbTest, TheUpdateBracketIsTheHostsOwn) {
  // Committed bracket, nested once.
  ASSERT_TRUE(qm_->BeginUpdates());
  ASSERT_TRUE(qm_->BeginUpdates());
  EXPECT_EQ(qm_->UpdatesLevel(), 2);
  insert(1, "Один");
  EXPECT_TRUE(qm_->InTransaction());
  EXPECT_TRUE(qm_->EndUpdates());
  EXPECT_TRUE(qm_->EndUpdates());
  EXPECT_EQ(rows(), "1=Один;");

  // A failing statement inside the bracket marks the host's bracket: the
  // whole bracket is rolled back and the failure is seen on both faces.
  ASSERT_TRUE(qm_->BeginUpdates());
  insert(2, "Два");
  EXPECT_THROW(insert(1, "Дубль"), EDatabaseError);
  EXPECT_TRUE(qm_->GetUpdateError());
  EXPECT_TRUE(ole_->Server()->QM_GetUpdateError());
  EXPECT_FALSE(qm_->EndUpdates());
  EXPECT_FALSE(qm_->GetUpdateError());
  EXPECT_EQ(rows(), "1=Один;");

  // A failure marked by the caller rolls back as well.
  ASSERT_TRUE(qm_->BeginUpdates());
  insert(3, "Три");
  qm_->SetUpdateError(true);
  EXPECT_FALSE(qm_->EndUpdates());
  EXPECT_EQ(rows(), "1=Один;");

  // Closing a bracket it never opened is refused.
  EXPECT_THROW(qm_->EndUpdates(), EDatabaseError);
}

TEST_F(OleQueryManagerDbTest, ABracketLeftOpenIsRolledBackWhenTheManagerGoes) {
  ASSERT_TRUE(qm_->BeginUpdates());
  insert(4, "Брошенная");
  qm_->Finalize();
  EXPECT_EQ(ole_->Server(), nullptr);
  EXPECT_FALSE(HostQueryManagerOf(project_.get())->QM_InTransaction());
  EXPECT_EQ(rows(), "");
  // A manager that was let go refuses statements.
  EXPECT_NE(errorOf([&] { qm_->ProcessQuery(false, "delete from OleTest"); }).find("отключён"), std::string::npos);
}

// What a project offers decides the query manager.
struct TStubAppServer : TBaseObject, virtual IAppServer {
  std::int64_t AS_Execute(const std::string&, const std::vector<Variant>&, TImplQueryManager::TRowSink*) override {
    return 0;
  }
  void AS_StartTransaction() override {}
  void AS_EndTransaction(bool) override {}
  bool AS_InTransaction() override { return false; }
  std::string AS_ConnectionName() override { return "stub"; }
};

TEST_F(OleQueryManagerDbTest, TheKindOfQueryManagerFollowsWhatTheProjectOffers) {
  const std::string failure = "TParamEventsHandler.Init: Не могу получить интерфейс IQueryManager";
  Ptr<IProject> bare = NewEmptyProject();
  EXPECT_EQ(errorOf([&] { NewQueryManagerOfProject(bare.get(), "TParamEventsHandler.Init"); }), failure);
  EXPECT_EQ(errorOf([&] { NewQueryManagerOfProject(nullptr, "TParamEventsHandler.Init"); }), failure);

  // An application server only: the application-server manager.
  bare->SetService("IAppServer", Ptr<IInterface>(Make<TStubAppServer>()));
  EXPECT_TRUE(Query<TMidasQueryManager>(NewQueryManagerOfProject(bare.get(), "X")));
  // Both: the host's query manager wins.
  bare->SetService(kHostQueryManagerService, Ptr<IInterface>(HostQueryManagerOf(project_.get())));
  EXPECT_TRUE(Query<TOleQueryManager>(NewQueryManagerOfProject(bare.get(), "X")));
  if (auto o = Query<IObject>(bare)) o->Finalize();
}

}  // namespace
}  // namespace vt
