// Record links of layers opened by alias through the layers manager over a
// database: linking by identifiers in every multiplicity, by another layer
// and by keys, the checks made before anything is built, the links
// condition of a layer with versions, and the save of links with the layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Runs the link tests against one suite-wide database in which layers, their rows and the stored
// links share the table LayerData and are told apart by LayerRef. SetUpTestSuite writes the layer
// descriptions, fields and five rows once; SetUp gives each test a new layers manager and deletes
// stored links, so changes to the seeded rows would leak into later tests. A test opens a layer on
// a current record through Open, passes the other side to LinkRecord as Ids or as a layer, and
// reads the result through Rows or, once saved, through Scalar. The manager hooks are
// process-wide, so TearDown restores the copy SetUp took.
class RecordLinksDbTest : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6200, "Тест.Слева", 0);
    AddField(*qm, 62001, 6200, "Код", "IntField00", 1);
    AddLayer(*qm, 6201, "Тест.Справа", 0);
    AddField(*qm, 62011, 6201, "Код", "IntField00", 1);
    AddLayer(*qm, 6202, "Тест.СВерсиями", 1);
    AddField(*qm, 62021, 6202, "Код", "IntField00", 1);
    AddLayer(*qm, 6299, kRecordLinksAlias, 0);
    const char* names[] = {"LeftID", "LeftLayer", "LeftVersion", "RightID", "RightLayer", "RightVersion", "LinkType"};
    // Field identifiers run from 62990 to 62996 and columns from IntField00 to IntField06 in the
    // order of the names. LinkType therefore lands in IntField06, the column the trigger in the
    // failed-save test looks at.
    for (int i = 0; i < 7; ++i)
      AddField(*qm, 62990 + i, 6299, names[i], "IntField0" + std::to_string(i), 1);
    // Rows 10 and 11 share code 1 with right row 7, while codes 2 and 3 of rows 12 and 8 have no
    // partner. The test by keys depends on exactly this spread.
    AddRow(*qm, 10, 6200, 1);
    AddRow(*qm, 11, 6200, 1);
    AddRow(*qm, 12, 6200, 2);
    AddRow(*qm, 7, 6201, 1);
    AddRow(*qm, 8, 6201, 3);
    qm->ResetParams();
    // Numbers drawn from the generator later stay clear of the identifiers seeded above, the
    // largest of which is 62996.
    qm->ProcessQuery(false, "set generator G_Shared to 100000");
  }
  // The parameter names do not occur in the SQL, so values meet the question marks by the order of
  // the CheckParamData calls. ResetParams at both ends keeps one statement's parameters out of the
  // next on the shared manager.
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias, int useVersions) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("UseVersions", TDbFieldType::Integer, 4, useVersions);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, UseVersions, Alias) "
                    "values (?, ?, 1, 'LayerData', ?, ?)");
    qm.ResetParams();
  }
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, FieldPosition) values (?, ?, ?, ?, ?, ?, 2, 1)");
    qm.ResetParams();
  }
  static void AddRow(TQueryManager& qm, int id, int layer, int code) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("LayerRef", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("Code", TDbFieldType::Integer, 4, code);
    qm.ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField00) values (?, ?, ?)");
    qm.ResetParams();
  }

  void SetUp() override {
    // Copied before anything below can change the hooks; taken later, the copy would no longer be
    // what TearDown has to restore.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(NewManager());
    p->SetGenerator(NewDatabaseGenerator(NewManager()));
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    // Links stored by an earlier test would spoil the row counts and make a first link look like a
    // repeated one. The seeded rows of the other layers stay.
    NewManager()->ProcessQuery(false, "delete from LayerData where LayerRef = 6299");
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // LinkRecord takes the current record as the left side, so a test names the row it needs. An id
  // of 0 skips the search. An id that is not found records a failure but does not stop the test.
  Ptr<TLayer> Open(const std::string& alias, int id = 0, Ptr<IVariables> context = nullptr) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(context, false);
    if (id) EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    return Ptr<TLayer>(dynamic_cast<TLayer*>(layer.get()));
  }
  static Ptr<IVariables> Ids(std::vector<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (auto& [n, x] : values) v->SetValue(n, x);
    return v;
  }
  // Link rows as "L/LL-R/RL:T", sorted.
  static std::vector<std::string> Rows(ILayer& links) {
    std::vector<std::string> out;
    TStaticSet& d = *links.GetData();
    // The walk moves the cursor of the links dataset, so it is bracketed by PushView and PopView;
    // sorting afterwards makes the comparison independent of row order.
    d.PushView();
    for (d.First(); !d.Eof(); d.Next()) {
      auto f = [&](const char* n) { return d.FieldByName(n)->AsString(); };
      out.push_back(f("LeftID") + "/" + f("LeftLayer") + "-" + f("RightID") + "/" + f("RightLayer") + ":" +
                    f("LinkType"));
    }
    d.PopView();
    std::sort(out.begin(), out.end());
    return out;
  }
  // An empty string means that nothing was thrown, so a comparison with an expected message also
  // fails when the call succeeds.
  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

TEST_F(RecordLinksDbTest, OneToOneByIdentifiersAddsOnceAndReverses) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  EXPECT_FALSE(left->GetRecordLinks(false));
  auto right = Ids({{"RightID", Variant(7)}, {"RightLayer", Variant(6201)}});
  EXPECT_TRUE(left->LinkRecord(right, 3, 0, ""));
  // The same pair with the same type returns false and adds no row. The reverse flag swaps the
  // sides, so 7/6201-10/6200 counts as a different link and is added.
  EXPECT_FALSE(left->LinkRecord(right, 3, 0, ""));
  EXPECT_TRUE(left->LinkRecord(right, 3, rlfReverse, ""));
  Ptr<ILayer> links = left->GetRecordLinks(false);
  ASSERT_TRUE(links);
  EXPECT_EQ(Rows(*links), (std::vector<std::string>{"10/6200-7/6201:3", "7/6201-10/6200:3"}));
  // Compares identity, not content: the hook used by the save hands out the very links layer the
  // test has just read.
  EXPECT_EQ(LayerSaveHooks().RecordLinks(*left), links);
}

TEST_F(RecordLinksDbTest, IdentifierListsNeedTheirFlagAndIntegers) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  auto two = Ids({{"RightID", Variant("7,8")}, {"RightLayer", Variant(6201)}});
  EXPECT_EQ(ErrorOf([&] { left->LinkRecord(two, 3, 0, ""); }),
            "TLayer::LinkRecord: не задано связывание 1-к-N, но передан перечень ID");
  // Flags are 0 here too, yet the message is about keys together with a list, so that check comes
  // ahead of the one for the missing one-to-many flag.
  EXPECT_EQ(ErrorOf([&] { left->LinkRecord(two, 3, 0, "Код"); }),
            "TLayer::LinkRecord: несовместимый набор параметров: ключи связи и перечень ID");
  // The list is split at commas and each part has to be an integer. The 7 passes and the error
  // quotes the second part alone.
  auto bad = Ids({{"RightID", Variant("7,8) or (1=1")}, {"RightLayer", Variant(6201)}});
  EXPECT_NE(ErrorOf([&] { left->LinkRecord(bad, 3, rlfOneToMany, ""); }).find("\"8) or (1=1\""), std::string::npos);
  EXPECT_EQ(ErrorOf([&] { left->LinkRecord(Ids({{"RightLayer", Variant(6201)}}), 3, 0, ""); }),
            "TLayer::LinkRecord: Не задан ID второй записи");
  EXPECT_FALSE(left->GetRecordLinks(false));  // nothing was built
  EXPECT_TRUE(left->LinkRecord(two, 3, rlfOneToMany, ""));
  EXPECT_EQ(Rows(*left->GetRecordLinks(false)), (std::vector<std::string>{"10/6200-7/6201:3", "10/6200-8/6201:3"}));
  // Both rows made by grouping are saved, each under its own identifier.
  left->Commit(false);
  EXPECT_EQ(Scalar("select count(distinct ID) from LayerData where LayerRef = 6299").AsInt(), 2);
}

TEST_F(RecordLinksDbTest, ManyToOneByKeysLinksEveryLeftRecordSharingTheKey) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  Ptr<TLayer> right = Open("Тест.Справа", 7);
  // Right row 7 has code 1, and so do left rows 10 and 11. Both are linked although only 10 is
  // current; row 12 with code 2 stays out.
  EXPECT_TRUE(left->LinkRecord(Ptr<ILayer>(right.get()), 5, rlfManyToOne, "Код"));
  EXPECT_EQ(Rows(*left->GetRecordLinks(false)), (std::vector<std::string>{"10/6200-7/6201:5", "11/6200-7/6201:5"}));
}

TEST_F(RecordLinksDbTest, LayerAsOtherSideLinksTheCurrentRecords) {
  Ptr<TLayer> left = Open("Тест.Слева", 12);
  Ptr<TLayer> right = Open("Тест.Справа", 8);
  EXPECT_TRUE(left->LinkRecord(Ptr<ILayer>(right.get()), 2, 0, ""));
  EXPECT_EQ(Rows(*left->GetRecordLinks(false)), (std::vector<std::string>{"12/6200-8/6201:2"}));
  EXPECT_EQ(ErrorOf([&] { left->LinkRecord(Ptr<IInterface>(CoVariables::Create().as<IInterface>()), 2, 0, ""); }),
            "TLayer::LinkRecord: Не задан ID второй записи");
}

TEST_F(RecordLinksDbTest, LinksOfAnUnchangedLayerSaveWithItAndOpenAgain) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  EXPECT_TRUE(left->LinkRecord(Ids({{"RightID", Variant(7)}, {"RightLayer", Variant(6201)}}), 3, 0, ""));
  // A link does not count as a change of the layer's own dataset, so Commit has to store links
  // even when no record was edited.
  EXPECT_FALSE(left->GetData()->UpdatesPending());
  left->Commit(false);
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 6299").AsInt(), 1);
  EXPECT_FALSE(Scalar("select CreateDate from LayerData where LayerRef = 6299").IsClear());
  // Another layer's links open with only the links that touch it.
  Ptr<TLayer> right = Open("Тест.Справа", 7);
  EXPECT_EQ(Rows(*right->GetRecordLinks(true)), (std::vector<std::string>{"10/6200-7/6201:3"}));
  Ptr<TLayer> other = Open("Тест.СВерсиями");
  EXPECT_TRUE(Rows(*other->GetRecordLinks(true)).empty());
  // Reopening the layer drops its links layer; a closed layer has none.
  left->Open(nullptr, false);
  EXPECT_FALSE(left->GetRecordLinks(false));
  left->GetData()->Close();
  EXPECT_FALSE(left->GetRecordLinks(true));
}

TEST_F(RecordLinksDbTest, RollbackDropsUnsavedLinks) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  EXPECT_TRUE(left->LinkRecord(Ids({{"RightID", Variant(7)}, {"RightLayer", Variant(6201)}}), 3, 0, ""));
  left->Rollback(false);
  // Rollback leaves an empty links layer in place, not a null one, and the Commit that follows
  // finds nothing to store.
  EXPECT_TRUE(Rows(*left->GetRecordLinks(false)).empty());
  left->Commit(false);
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 6299").AsInt(), 0);
}

TEST_F(RecordLinksDbTest, VersionedLayerPairsEachSideWithTheDataVersion) {
  Ptr<TLayer> layer = Open("Тест.СВерсиями", 0, Ids({{"$Version.ВерсияДанных", Variant(4)}}));
  Ptr<ILayer> links = layer->GetRecordLinks(true);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->GetContextParams()->Value("Condition").AsString(),
            "(LeftLayer=6202 AND LeftVersion=4) OR (RightLayer=6202 AND RightVersion=4)");
  // The version becomes part of the condition text, as the 4 above shows, so a value that is not
  // an integer is refused and quoted in the error.
  Ptr<TLayer> bad = Open("Тест.СВерсиями", 0, Ids({{"$Version.ВерсияДанных", Variant("4 OR 1=1")}}));
  EXPECT_NE(ErrorOf([&] { bad->GetRecordLinks(true); }).find("\"4 OR 1=1\""), std::string::npos);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST_F(RecordLinksDbTest, FailedSaveKeepsNoLinkAndTheLinksStayToBeSavedAgain) {
  Ptr<TLayer> left = Open("Тест.Слева", 10);
  left->GetData()->Edit();
  left->GetData()->FieldByName("Код")->SetAsInteger(5);
  left->GetData()->Post();
  // The database refuses links of type 99.
  NewManager()->ProcessQuery(false,
                             "create or alter trigger TEST_REFUSE_LINK for LayerData before insert as begin "
                             "if (new.LayerRef = 6299 and new.IntField06 = 99) then new.ID = null; end");
  // Type 99 goes into IntField06, where the trigger answers it by setting the new ID to null, and
  // the insert fails.
  EXPECT_TRUE(left->LinkRecord(Ids({{"RightID", Variant(7)}, {"RightLayer", Variant(6201)}}), 99, 0, ""));
  EXPECT_ANY_THROW(left->Commit(false));
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 6299").AsInt(), 0);
  // The edit to code 5 belongs to the same save as the link, so it is undone with it and row 10
  // keeps its seeded 1.
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 10").AsInt(), 1);
  EXPECT_EQ(Rows(*left->GetRecordLinks(false)), (std::vector<std::string>{"10/6200-7/6201:99"}));
  left->Rollback(false);
  // The database outlives this test, so the trigger must not stay behind in it.
  NewManager()->ProcessQuery(false, "drop trigger TEST_REFUSE_LINK");
}

}  // namespace
}  // namespace vt
