// The behaviour's layer customizer in layers the manager makes on a real
// embedded database: identifiers, layer reference and defaults of new
// records, edit permissions and record locks, temporary identifiers and
// generators.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/com/LayerAdapters.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/host/Project.h"
#include "platform/host/HostEnvironment.h"

namespace vt {
namespace {

// Layer 7400 "Тест.Настройщик": Код (key), Сумма (default 5), Счётчик (type
// 15 drawing from the generator G_Test), Lock and LockFlag.
class LayerCustomizerTest : public ManagerDbSuite {
 protected:
  // Both layers are made here once for all tests, so draws from the generator in one test are seen
  // by the next.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    qm->ProcessQuery(false, "create generator G_Test");
    // The next draw with step 1 gives 501, the value the first test expects.
    qm->ProcessQuery(false, "set generator G_Test to 500");
    qm->ProcessQuery(false,
                     "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7400, 'Настройщик', 1, "
                     "'LayerData', 'Тест.Настройщик')");
    // The values follow the column list of the insert at the end. The default is kept as text
    // whatever the field's type: '5' can become a number, 'много' cannot, and that is the point of
    // layer 7401.
    const char* fields[] = {
        "(74001, 7400, 'Код', 'IntField00', 1, 1, NULL, NULL)",
        "(74002, 7400, 'Сумма', 'FloatField00', 2, 2, '5', NULL)",
        "(74003, 7400, 'Счётчик', 'IntField01', 15, 2, NULL, 'G_Test')",
        "(74004, 7400, 'Lock', 'IntField02', 1, 2, NULL, NULL)",
        "(74005, 7400, 'LockFlag', 'IntField03', 1, 2, NULL, NULL)",
        "(74011, 7401, 'Код', 'IntField00', 1, 1, NULL, NULL)",
        "(74012, 7401, 'Количество', 'IntField01', 1, 2, 'много', NULL)",
    };
    // Layer 7401 "Тест.ПлохоеУмолчание": an integer field whose default is no number.
    qm->ProcessQuery(false,
                     "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7401, 'ПлохоеУмолчание', 1, "
                     "'LayerData', 'Тест.ПлохоеУмолчание')");
    // Runs after both layers are inserted, since the list holds fields of 7400 and 7401.
    for (const char* f : fields)
      qm->ProcessQuery(false,
                       std::string("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, "
                                   "DefaultValue, ClsName) values ") +
                           f);
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    manager_ = GetLayersManager(project_);
  }
  // The manager reference is released before the base takes the rest down.
  void TearDown() override {
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }
  Ptr<ILayer> OpenLayer() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Тест.Настройщик"), 0, layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // The result is empty when the customizer does not offer this interface, so the first test
  // checks it before relying on it.
  static Ptr<ILayerCustomizerEx> Full(ILayer& layer) { return Query<ILayerCustomizerEx>(layer.GetCustomizer()); }

  Ptr<TLayersManager> manager_;
};

TEST_F(LayerCustomizerTest, NewRecordsGetIdentifiersAtOnceAndDefaultsAtThePost) {
  Ptr<ILayer> layer = OpenLayer();
  ASSERT_TRUE(Full(*layer)) << "the manager's layers get the behaviour's customizer";
  TStaticSet& d = *layer->GetData();
  // The append alone fills ID, LayerRef, Lock and the generator field; nothing has been set by the
  // test yet.
  d.Append();
  EXPECT_FALSE(d.FieldByName("ID")->IsNull());
  EXPECT_EQ(d.FieldByName("LayerRef")->AsInteger(), 7400);
  EXPECT_EQ(d.FieldByName("Lock")->AsInteger(), 0);
  EXPECT_EQ(d.FieldByName("Счётчик")->AsInteger(), 501);  // its own generator, not G_Shared
  EXPECT_TRUE(d.FieldByName("Сумма")->IsNull());          // defaults come at the post
  d.FieldByName("Код")->SetValue(Variant(1));
  d.Post();
  // The text '5' from the description, turned into the field's type during the post because Сумма
  // was still empty.
  EXPECT_DOUBLE_EQ(d.FieldByName("Сумма")->AsFloat(), 5.0);
  const std::int64_t id = d.FieldByName("ID")->AsLargeInt();
  // Committed, so that the query below, which goes past the layer, can read the row.
  layer->Commit(false);
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = " + std::to_string(id)).AsInt(), 1);
  // The next records take the following values of the block the connection
  // reserved, which the generator has gone past.
  for (int k = 1; k <= 2; ++k) {
    d.Append();
    // A cancelled record does not give its identifier back: the first pass expects id + 1, the
    // second id + 2.
    EXPECT_EQ(d.FieldByName("ID")->AsLargeInt(), id + k);
    d.Cancel();
  }
  // A step of 0 reads the generator without moving it. It is compared with "at least" because the
  // connection may have reserved more values than were used.
  EXPECT_GE(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), id + 2);

  // A generator name is an identifier, never SQL.
  try {
    Full(*layer)->GetGenValue("G_Test; drop table LayerData", 1);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "TLayerCustomizer.GetGenValue: ошибка получения значения генератора G_Test; drop table LayerData. "),
              std::string::npos);
  }
}

TEST_F(LayerCustomizerTest, EditPermissionsAndLocks) {
  Ptr<ILayer> layer = OpenLayer();
  TStaticSet& d = *layer->GetData();
  auto c = Full(*layer);
  // The permission questions belong to a second interface of the same customizer object.
  auto rights = Query<ILayerCustomizerServices>(layer->GetCustomizer());
  ASSERT_TRUE(rights);
  d.Append();
  d.FieldByName("Код")->SetValue(Variant(2));
  d.Post();
  struct Case {
    const char* field;
    int editMode;
    int lock, lockFlag;
    bool lockEditable;
    bool expected;
  };
  // The values are field, edit mode, Lock, LockFlag, whether lock fields may be edited, and the
  // result. The two Lock cases differ only in that last switch.
  const std::vector<Case> cases = {
      {"_Tree", 1, 0, 0, false, false},
      {"Код", 0, 0, 0, false, false},
      {"Код", 1, 0, 0, false, true},
      {"Код", 2, 0, 0, false, true},
      {"Код", 1, 1, 0, false, true},   // "LockFlag" decides while it exists
      {"Код", 1, 0, 1, false, false},
      {"Lock", 1, 0, 0, false, false},
      {"Lock", 1, 0, 0, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.field) + " mode " + std::to_string(k.editMode));
    c->SetEditMode(static_cast<TLayerEditMode>(k.editMode));
    c->SetLockFieldsEditable(k.lockEditable);
    d.Edit();
    d.FieldByName("Lock")->SetValue(Variant(k.lock));
    d.FieldByName("LockFlag")->SetValue(Variant(k.lockFlag));
    d.Post();
    EXPECT_EQ(rights->CanModifyField(k.field, &d, true), k.expected);
  }
  // An unknown name is an error and not a plain refusal, so a misspelt field does not pass for a
  // locked one.
  EXPECT_THROW(rights->CanModifyField("НетТакого", &d, true), Exception);

  // Insertion: allowed unless a handler of "МожноВставить" says otherwise.
  EXPECT_TRUE(rights->CanInsertRecords());
  struct TDeny : TBaseObject, IController {
    // The handler answers by writing into the event's bag, which the customizer reads after the
    // call.
    void Perform(IParamValues* p) override { p->Set_Value("ВставкаРазрешена", Variant(false)); }
  };
  layer->ConnectController(layerevents::kCanInsert, Make<TDeny>());
  EXPECT_FALSE(rights->CanInsertRecords());
  // The refusal is bound to insertion; deletion is a separate question and stays allowed.
  EXPECT_TRUE(rights->CanDeleteRecords());
  layer->Rollback(false);
}

TEST_F(LayerCustomizerTest, TemporaryIdentifiersLieBelowEveryOther) {
  Ptr<ILayer> layer = OpenLayer();
  auto c = Full(*layer);
  // Fills a fresh dataset with the given identifiers, lets the customizer number the empty ones
  // and returns them all in record order.
  auto run = [&](std::vector<Variant> ids) {
    auto ds = Make<TStaticSet>();
    AddFieldToDataSet<TIntegerField>(*ds, "ID");
    ds->Open();
    for (auto& v : ids) ds->AppendRecord({v});
    c->GenerateID(*ds);
    std::string out;
    for (ds->First(); !ds->Eof(); ds->Next()) out += ds->FieldByName("ID")->AsString() + ",";
    return out;
  };
  // The lowest identifier is -5, so the empty records get -6 and -7 in the order they come, and
  // those already set stay as they are.
  EXPECT_EQ(run({Variant(-5), Variant(), Variant(3), Variant()}), "-5,-6,3,-7,");
  // With no negative identifier present the numbering starts at -1, whatever the positive ones
  // are.
  EXPECT_EQ(run({Variant(4), Variant(), Variant()}), "4,-1,-2,");
  EXPECT_EQ(run({Variant(), Variant()}), "-1,-2,");
  EXPECT_EQ(run({Variant(1), Variant(2)}), "1,2,");
}

TEST_F(LayerCustomizerTest, GeneratorStatementsPerDatabaseType) {
  // A server that treats an empty string as null has sequences without a
  // step; the others take the step.
  EXPECT_EQ(TLayerCustomizer::GenStatement(1, "G_Shared", 1), "select G_Shared.NextVal Gen from Single");
  // The step is written into the statement here, while for type 1 it is left out and has to be
  // dealt with elsewhere.
  EXPECT_EQ(TLayerCustomizer::GenStatement(0, "G_Shared", 1), "select Gen_Id(G_Shared, 1) Gen from Single");
  EXPECT_EQ(TLayerCustomizer::GenStatement(0, "G_Test", 3), "select Gen_Id(G_Test, 3) Gen from Single");

  // The remote-workplace edition draws by direct SQL on its database.
  Ptr<ILayer> layer = OpenLayer();
  auto c = Full(*layer);
  // The edition is told from the process command line, so setting it sends the calls below down
  // the direct road.
  SetProcessCommandLine("C:\\Qwarta\\QWARTA.EXE");
  // The command line belongs to the whole process. The destructor sets it again even when a failed
  // assertion leaves the test early, so later tests do not run as the other edition.
  struct TRestore {
    ~TRestore() { SetProcessCommandLine("/opt/vantor/vantor"); }
  } restore;
  // The first draw is the base for the rest, because other tests may already have moved G_Test.
  const std::int64_t first = c->GetGenValue("G_Test", 1);
  EXPECT_EQ(c->GetGenValue("G_Test", 1), first + 1);
  // The step is added to the last value: first + 1 and 5 more give first + 6.
  EXPECT_EQ(c->GetGenValue("G_Test", 5), first + 6);
  EXPECT_EQ(Scalar("select Gen_Id(G_Test, 0) from Single").AsInt64(), first + 6);

  // A name from metadata is pasted into the statement: only a plain
  // identifier passes, on either road.
  for (const char* name : {"G_Test; drop table LayerData", "G Test", "", "1G", "Gen_Id(G_Test, 1000)"}) {
    SCOPED_TRACE(name);
    try {
      c->GetGenValue(name, 1);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("TLayerCustomizer.GetGenValue: ошибка получения значения генератора ") +
                                           name + ". недопустимое имя генератора");
    }
  }
  // Still the value from before the loop, so none of the refused names drew a number, not even the
  // one that contains a whole Gen_Id call.
  EXPECT_EQ(Scalar("select Gen_Id(G_Test, 0) from Single").AsInt64(), first + 6);
  // An unknown generator reaches the server and comes back wrapped.
  try {
    c->GetGenValue("G_NoSuchGenerator", 1);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // rfind with position 0 tests the beginning only: the wrapper's text is fixed, while the
    // server's words after it are left open.
    EXPECT_EQ(std::string(e.what()).rfind("TLayerCustomizer.GetGenValue: ошибка получения значения генератора "
                                          "G_NoSuchGenerator. ",
                                          0),
              0u)
        << e.what();
  }
}

TEST_F(LayerCustomizerTest, ADefaultTheFieldCannotTakeStopsThePost) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("Тест.ПлохоеУмолчание"), 0, layer);
  layer->Open(nullptr, false);
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetValue(Variant(1));
  try {
    // The default is tried at the post, so opening the layer and appending a record succeed in
    // spite of it.
    d.Post();
    ADD_FAILURE() << "posted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "TLayerCustomizer.FillDefaultValues::(Тест.ПлохоеУмолчание): неверно задано значение по-умолчанию "
                 "для поля Количество");
  }
  EXPECT_EQ(d.State(), TDataSetState::dsInsert) << "the record stays unposted";
  // A field that already has a value does not get its default, so the same record can now be
  // posted.
  d.FieldByName("Количество")->SetValue(Variant(3));
  d.Post();
  EXPECT_EQ(d.FieldByName("Количество")->AsInteger(), 3);
  layer->Rollback(false);
}

}  // namespace
}  // namespace vt
