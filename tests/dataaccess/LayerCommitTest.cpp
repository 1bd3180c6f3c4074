// The save of a layer (TLayer::Commit) with the save builders,
// against the embedded database: the order of deletions, the gathered error
// layout, the failed-save message, a save with nothing to do, joined layers
// and record links, and a failure at any point of a save leaving every table
// as it was (read back from the database).

#include "SaveChecksTestSupport.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using savecheck::Describe;
using savecheck::TFuncController;

constexpr int kDocLayer = 500;
constexpr int kCalcLayer = 510;

class LayerCommitTest : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    RegisterConditionConstructor();
    InstallLayerSaveAccess();
    LayerSaveHooks().GatherAllErrors = [this] { return gather; };
    LayerSaveHooks().RecordLinks = [this](ILayer& layer) -> Ptr<ILayer> {
      return &layer == owner ? links : nullptr;
    };
    qm = NewManager();
    qm->ProcessQuery(false, "delete from LayerData");
    qm->ProcessQuery(false, "delete from CalcData");
    // The builders' reference checks read the descriptions through the
    // layers manager.
    manager = Make<savecheck::TStandInManager>();
    manager->qm = qm;
    ObjectFactory().RegisterObject(kLayersManagerName, manager, false);
  }
  void TearDown() override {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    LayerSaveHooks().GatherAllErrors = nullptr;
    LayerSaveHooks().RecordLinks = nullptr;
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  // A layer over LayerData (or CalcData) with the save builders.
  Ptr<TLayer> NewLayer(int id = kDocLayer, const char* table = "LayerData") {
    Ptr<TLayer> layer = savecheck::NewLayer(Describe(id, table, std::string("Тест.") + std::to_string(id),
                                                     {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1},
                                                      {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2}}),
                                            qm);
    ConnectBuildQueryControllersToLayer(layer.get());
    return layer;
  }
  // Rows as the layer read them (unchanged records).
  static void Load(TLayer& layer, const std::vector<std::tuple<int, int, std::string>>& rows) {
    TStaticSet& ds = *layer.GetData();
    for (const auto& [id, code, title] : rows) Append(layer, id, code, title);
    ds.CommitUpdates();
  }
  // The same rows in the database.
  void Store(const char* table, int layerId, const std::vector<std::tuple<int, int, std::string>>& rows) {
    for (const auto& [id, code, title] : rows)
      Db()->ExecuteImmediate(std::string("insert into ") + table + " (ID, LayerRef, IntField00, StrField00) values (" +
                             std::to_string(id) + ", " + std::to_string(layerId) + ", " + std::to_string(code) +
                             ", '" + title + "')");
  }
  static bool Locate(TLayer& layer, int id) { return layer.GetData()->Locate("ID", Variant(id)); }
  static void Append(TLayer& layer, int id, int code, const std::string& title) {
    TStaticSet& ds = *layer.GetData();
    ds.Append();
    ds.FieldByName("Code")->SetAsInteger(code);
    ds.FieldByName("Title")->SetAsString(title);
    ds.Post();
    // System fields are read-only to editing: written into the record.
    const TRecordBuffer b = ds.CurrentBuffer();
    ds.Relation().SectorByName("ID").SetBufVariant(b, Variant(id));
    ds.Relation().SectorByName("LayerRef").SetBufVariant(b, Variant(layer.GetLayerID()));
  }
  static void SetTitle(TLayer& layer, int id, const std::string& title) {
    ASSERT_TRUE(Locate(layer, id));
    layer.GetData()->Edit();
    layer.GetData()->FieldByName("Title")->SetAsString(title);
    layer.GetData()->Post();
  }
  // "ID:Code:Title" of every row of a table, by ID.
  std::string Rows(const char* table) {
    auto result = Make<TStaticSet>();
    result->SetQueryManager(qm);
    result->SetSQL(std::string("select ID, IntField00, StrField00 from ") + table + " order by ID");
    result->Open();
    std::string text;
    for (result->First(); !result->Eof(); result->Next())
      text += result->Fields(0)->AsString() + ":" + result->Fields(1)->AsString() + ":" + result->Fields(2)->AsString() +
              ";";
    return text;
  }
  // Writes the name of each event into log as it runs.
  static void Spy(ILayer& layer, std::initializer_list<const char*> events, std::vector<std::string>& log) {
    for (const char* ev : events)
      layer.ConnectController(ev, Make<TFuncController>([&log, name = std::string(ev)](IParamValues*) {
                                log.push_back(name);
                              }));
  }
  static void Join(ILayer& owner, const Ptr<ILayer>& joined) {
    Ptr<IVariables> list = CoVariables::Create();
    list->SetValue("joined", Variant(joined));
    owner.GetContextParams()->SetValue(kJoinedLayersParam, Variant(list));
  }

  Ptr<TQueryManager> qm;
  Ptr<savecheck::TStandInManager> manager;
  bool gather = false;
  ILayer* owner = nullptr;
  Ptr<ILayer> links;
};

TEST_F(LayerCommitTest, DeletionsReachTheDatabaseBeforeInsertions) {
  Store("LayerData", kDocLayer, {{9001, 1, "старая"}, {9002, 2, "вторая"}});
  Ptr<TLayer> layer = NewLayer();
  Load(*layer, {{9001, 1, "старая"}, {9002, 2, "вторая"}});
  // The new record takes the identifier of the record deleted after it:
  // written in the order of the changes, the insert would hit the key.
  Append(*layer, 9001, 10, "новая");
  ASSERT_TRUE(Locate(*layer, 9001));
  layer->GetData()->First();
  ASSERT_EQ(layer->GetData()->FieldByName("Title")->AsString(), "старая");
  layer->GetData()->Delete();
  SetTitle(*layer, 9002, "изменена");

  layer->Commit(false);
  EXPECT_EQ(Rows("LayerData"), "9001:10:новая;9002:2:изменена;");
  EXPECT_FALSE(layer->GetUpdatesPending());
  // The database's version of the changed row came back with the save.
  ASSERT_TRUE(Locate(*layer, 9002));
  EXPECT_EQ(layer->GetData()->FieldByName("RVersion")->AsInteger(), 1);
  // A second change of the same row passes the version check.
  SetTitle(*layer, 9002, "ещё раз");
  layer->Commit(false);
  EXPECT_EQ(Rows("LayerData"), "9001:10:новая;9002:2:ещё раз;");
}

TEST_F(LayerCommitTest, RecordErrorsAreGatheredOrStopTheSave) {
  // The records fail at their own write (no row to change), not at the
  // record-version check that would otherwise catch them first.
  SystemProperties::Set(kDisableRVersionControlProperty, "1");
  const std::string failed = kLayerSaveFailedMessage;
  struct Case {
    bool gather;
    std::string message;
  } cases[] = {
      {false, failed},
      {true, "[Запись ID=601]\r\n" + failed + "\r\n\r\n\r\n[Запись ID=603]\r\n" + failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gather ? "gathered" : "not gathered");
    qm->ProcessQuery(false, "delete from LayerData");
    Store("LayerData", kDocLayer, {{602, 2, "b"}});
    gather = c.gather;
    Ptr<TLayer> layer = NewLayer();
    // 601 and 603 are gone from the database behind the layer's back.
    Load(*layer, {{601, 1, "a"}, {602, 2, "b"}, {603, 3, "c"}});
    SetTitle(*layer, 601, "a2");
    SetTitle(*layer, 602, "b2");
    SetTitle(*layer, 603, "c2");
    std::vector<std::string> log;
    Spy(*layer, {"ОшибкаСохраненияИзменений", "ПослеСохраненияИзменений"}, log);
    try {
      layer->Commit(false);
      FAIL() << "the save must fail";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(log, std::vector<std::string>{"ОшибкаСохраненияИзменений"});
    // Nothing was written, not even the record that could be; the changes
    // are still there to be saved again.
    EXPECT_EQ(Rows("LayerData"), "602:2:b;");
    EXPECT_TRUE(layer->GetUpdatesPending());
    EXPECT_EQ(qm->UpdatesLevel(), 0);
  }
}

TEST_F(LayerCommitTest, ErrorListLayout) {
  TSaveErrorList list;
  list.Put("m1", "[Запись ID=1]");
  list.Put("m2", "[Запись ID=1]");
  list.Put("m3", "[Детализация Алиас=Строки]");
  EXPECT_EQ(list.Text(), "[Запись ID=1]\r\nm1\r\n\r\nm2\r\n\r\n\r\n[Детализация Алиас=Строки]\r\nm3");
}

TEST_F(LayerCommitTest, NothingChangedFiresNothing) {
  Ptr<TLayer> layer = NewLayer();
  Load(*layer, {{701, 1, "a"}});
  std::vector<std::string> log;
  Spy(*layer,
      {"ДоСохраненияИзменений", "ФормированиеЗапросовНаВставку", "ФормированиеЗапросовНаИзменение",
       "ФормированиеЗапросовНаУдаление", "ПередЗакрытиемТранзакции", "ДоПримененияИзмененийВСлое",
       "ПослеСохраненияИзменений", "ОшибкаСохраненияИзменений", "СохранениеИзменений"},
      log);
  layer->Commit(false);
  layer->Commit(true);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(qm->InTransaction());
  EXPECT_EQ(Rows("LayerData"), "");
}

TEST_F(LayerCommitTest, EventsOfOneSaveAndTheQueryListCache) {
  Ptr<TLayer> layer = NewLayer();
  std::vector<std::string> log;
  Spy(*layer,
      {"ДоСохраненияИзменений", "ФормированиеЗапросовНаВставку", "ФормированиеЗапросовНаИзменение",
       "ФормированиеЗапросовНаУдаление", "ПередЗакрытиемТранзакции", "ДоПримененияИзмененийВСлое",
       "ПослеСохраненияИзменений"},
      log);
  Append(*layer, 801, 1, "a");
  Append(*layer, 802, 2, "b");
  layer->Commit(false);
  EXPECT_EQ(log, (std::vector<std::string>{"ДоСохраненияИзменений", "ФормированиеЗапросовНаВставку",
                                           "ПередЗакрытиемТранзакции", "ДоПримененияИзмененийВСлое",
                                           "ПослеСохраненияИзменений"}));
  EXPECT_EQ(Rows("LayerData"), "801:1:a;802:2:b;");

  // The lists are kept: a later save asks the builders no more, except for
  // deletions after the dummy-delete switch changed.
  log.clear();
  Append(*layer, 803, 3, "c");
  ASSERT_TRUE(Locate(*layer, 801));
  layer->GetData()->Delete();
  layer->Commit(false);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ФормированиеЗапросовНаВставку"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ФормированиеЗапросовНаУдаление"), 1);
  log.clear();
  layer->SetDummyDelete(false);
  ASSERT_TRUE(Locate(*layer, 802));
  layer->GetData()->Delete();
  layer->Commit(false);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ФормированиеЗапросовНаУдаление"), 1);
  EXPECT_EQ(Rows("LayerData"), "803:3:c;");

  // Other kinds have no list and fire nothing.
  log.clear();
  EXPECT_EQ(layer->GetUpdateQueryList(0), nullptr);
  EXPECT_EQ(layer->GetUpdateQueryList(1), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(LayerCommitTest, SaveHandlerReplacesTheRecordSaving) {
  Ptr<TLayer> layer = NewLayer();
  Append(*layer, 901, 1, "a");
  auto handler = Make<TFuncController>([](IParamValues*) {});
  layer->ConnectController("СохранениеИзменений", handler);
  layer->Commit(false);
  EXPECT_EQ(handler->Calls, 1);
  EXPECT_EQ(Rows("LayerData"), "");
  EXPECT_FALSE(layer->GetUpdatesPending());
}

TEST_F(LayerCommitTest, JoinedLayersAndRecordLinksOfAnUnchangedLayerAreSaved) {
  Ptr<TLayer> layer = NewLayer();
  Load(*layer, {{1001, 1, "a"}});
  Ptr<TLayer> joined = NewLayer(kCalcLayer, "CalcData");
  Append(*joined, 1101, 5, "joined");
  Join(*layer, joined);
  ASSERT_FALSE(layer->GetUpdatesPending());
  layer->Commit(false);
  EXPECT_EQ(Rows("CalcData"), "1101:5:joined;");
  EXPECT_FALSE(joined->GetUpdatesPending());
  // The list of joined layers is dropped with the save.
  EXPECT_FALSE(LayerHasChangesToSave(*layer));

  Ptr<TLayer> linkLayer = NewLayer(kDocLayer + 1);
  Append(*linkLayer, 1201, 7, "link");
  owner = layer.get();
  links = linkLayer;
  layer->Commit(false);
  EXPECT_EQ(Rows("LayerData"), "1201:7:link;");
  EXPECT_FALSE(linkLayer->GetUpdatesPending());
}

// A failure anywhere in a save, whatever its kind, leaves every table of
// the save as it was and the changes pending.
TEST_F(LayerCommitTest, AFailedSaveLeavesEveryTableAsItWas) {
  struct Case {
    const char* name;
    std::function<void(TLayer& layer, TLayer& joined)> arrange;
  } cases[] = {
      {"a handler before the transaction closes raises a non-system error",
       [](TLayer& layer, TLayer&) {
         layer.ConnectController("ПередЗакрытиемТранзакции", Make<TFuncController>([](IParamValues*) {
                                   throw std::runtime_error("сбой обработчика");
                                 }));
       }},
      {"a handler after the records raises",
       [](TLayer& layer, TLayer&) {
         layer.ConnectController("ДоПримененияИзмененийВСлое",
                                 Make<TFuncController>([](IParamValues*) { throw Exception("отказ"); }));
       }},
      {"the database refuses the joined layer's row (duplicate key)",
       [](TLayer&, TLayer& joined) { Append(joined, 2101, 9, "дубль"); }},
      {"a record of the layer itself fails at the end",
       [](TLayer& layer, TLayer&) { Append(layer, 2001, 9, "дубль"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qm->ProcessQuery(false, "delete from LayerData");
    qm->ProcessQuery(false, "delete from CalcData");
    Store("LayerData", kDocLayer, {{2001, 1, "a"}, {2002, 2, "b"}});
    Store("CalcData", kCalcLayer, {{2101, 1, "c"}});
    const std::string before = Rows("LayerData") + "|" + Rows("CalcData");

    Ptr<TLayer> layer = NewLayer();
    Load(*layer, {{2001, 1, "a"}, {2002, 2, "b"}});
    ASSERT_TRUE(Locate(*layer, 2002));
    layer->GetData()->Delete();
    SetTitle(*layer, 2001, "a2");
    Append(*layer, 2003, 3, "new");
    Ptr<TLayer> joined = NewLayer(kCalcLayer, "CalcData");
    Append(*joined, 2102, 4, "joined");
    Join(*layer, joined);
    c.arrange(*layer, *joined);

    EXPECT_ANY_THROW(layer->Commit(false));
    EXPECT_EQ(Rows("LayerData") + "|" + Rows("CalcData"), before);
    EXPECT_TRUE(layer->GetUpdatesPending());
    EXPECT_TRUE(joined->GetUpdatesPending());
    EXPECT_EQ(qm->UpdatesLevel(), 0);
    EXPECT_FALSE(qm->InTransaction());
  }
}

}  // namespace
}  // namespace vt
