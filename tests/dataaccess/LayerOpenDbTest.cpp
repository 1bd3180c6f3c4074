// Opening layers by alias through the layers manager over a database: the
// context the open prepares, the filter the condition events give (bound
// values, the alias "ld" for the layer's own table, the LayerTasks join
// once), the events around the read, and the rollback of read rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Checks how a layer made by alias opens over real tables: which rows it reads, when its events
// run and what its query filter looks like. The suite stores descriptions and rows once; each test
// then gets its own layers manager, makes layers with NewLayer(), and may connect controllers or
// fill a context before Open(). Controllers have to be connected by then, because Open() raises
// their events. Tests of the filter afterwards call BuildQueryFilter() with the context that
// Open() left, to look at the SQL text and its bound values.
class TCountingController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    ++count;
    // Stays true once any call has carried the layer parameter, so it tells nothing about which
    // call did.
    sawBag = sawBag || (params && params->CheckValue(kLayerParam));
  }
  int count = 0;
  bool sawBag = false;
};

// A fixed condition text for one of the condition events.
class TTextCondition : public TConditionController {
 public:
  explicit TTextCondition(std::string text) : text_(std::move(text)) {}
  void GetCondition(IConditionEvent*, Ptr<IDocCondition>& condition) override {
    // Parsed anew at each event, since the condition is asked for both by Open() and by a later
    // BuildQueryFilter().
    condition = GetLayerConditionConstructor()->ParseCondition(text_);
  }

 private:
  std::string text_;
};

class LayerOpenDbTest : public dbtest::DbSuite {
 protected:
  // Three layers share LayerData: rows 610001 to 610003 belong to 6100 and 610004 to 6102, so a
  // missing restriction by LayerRef would show up as an extra row. The data is stored once and
  // SetUp() does not restore it; a test that saved its changes would alter what the others read.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6100, "Тест.Виды", "LayerData");
    AddField(*qm, 61001, 6100, "Код", "IntField00", 1, 1);
    AddField(*qm, 61002, 6100, "Наименование", "StrField00", 3, 2);
    // Reads the rows stored under the first layer's identifier.
    AddLayer(*qm, 6101, "Тест.Виды.Копия", "6100@LayerData");
    AddField(*qm, 61011, 6101, "Код", "IntField00", 1, 1);
    AddField(*qm, 61012, 6101, "Наименование", "StrField00", 3, 2);
    AddLayer(*qm, 6102, "Тест.Другой", "LayerData");
    AddField(*qm, 61021, 6102, "Код", "IntField00", 1, 1);

    AddRow(*qm, 610001, 6100, 1, "Оплата труда", Variant::Null());
    // The one row with a task. It refers to record 77 of LayerTasks, added below with TaskNumber
    // 5; the other rows keep a null TaskRef.
    AddRow(*qm, 610002, 6100, 2, "Услуги связи", Variant(77));
    AddRow(*qm, 610003, 6100, 3, "x' or '1'='1", Variant::Null());
    AddRow(*qm, 610004, 6102, 4, "Чужая строка", Variant::Null());
    qm->ResetParams();
    qm->ProcessQuery(false, "insert into LayerTasks (ID, LayerRef, TaskNumber) values (77, 6100, 5)");
  }

  static void AddLayer(TQueryManager& qm, int id, const std::string& alias, const std::string& table) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("TableName", TDbFieldType::String, 255, table);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, ?, ?)");
    qm.ResetParams();
  }
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type, int role) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.CheckParamData("FieldRole", TDbFieldType::Integer, 4, role);
    qm.CheckParamData("FieldSize", TDbFieldType::Integer, 4, 255);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, FieldSize, FieldPosition) values (?, ?, ?, ?, ?, ?, ?, ?, 1)");
    qm.ResetParams();
  }
  // The parameter names "Code", "Name" and "Task" are not column names: values are matched to the
  // question marks by position, so the order of the calls must follow the column list. The task is
  // a Variant so that a null can be stored.
  static void AddRow(TQueryManager& qm, int id, int layer, int code, const std::string& name, const Variant& task) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("LayerRef", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("Code", TDbFieldType::Integer, 4, code);
    qm.CheckParamData("Name", TDbFieldType::String, 255, name);
    qm.CheckParamData("Task", TDbFieldType::Integer, 4, task);
    qm.ProcessQuery(false,
                    "insert into LayerData (ID, LayerRef, IntField00, StrField00, TaskRef) values (?, ?, ?, ?, ?)");
    qm.ResetParams();
  }

  void SetUp() override {
    // The copy is taken before InstallLayersManagerDataAccess(), so that TearDown() restores the
    // hooks as they were before this test.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    // The join hooks are reset to their defaults here, not restored from a copy.
    LayerJoinHooks() = TLayerJoinHooks();
  }

  // A layer by alias as the manager makes it: its standard handlers
  // restrict it to its own rows and to the context values "$Layer.<field>".
  Ptr<ILayer> NewLayer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    return layer;
  }

  // Sorting makes the result independent of the order in which the database returns rows. It goes
  // by bytes, so the Latin "x" comes before the Cyrillic names. The walk leaves the data set at
  // its end, so a caller must locate a record before using it. The layer needs the field
  // "Наименование", which 6102 does not have.
  static std::vector<std::string> Names(ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Наименование")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

TEST_F(LayerOpenDbTest, OpensByAliasTheRowsOfItsOwnLayerRefAndFiresItsEvents) {
  // The alias is stored as "Тест.Виды"; the lower-case spelling has to find the same layer.
  Ptr<ILayer> layer = NewLayer("тест.виды");
  auto added = Make<TCountingController>();
  auto opened = Make<TCountingController>();
  layer->ConnectController(kAddContextParamsEvent, added);
  layer->ConnectController(kAfterOpenEvent, opened);
  layer->Open(nullptr, false);
  EXPECT_EQ(added->count, 1);
  EXPECT_TRUE(added->sawBag);
  EXPECT_EQ(opened->count, 1);
  EXPECT_EQ(layer->GetContextParams()->Value(kLayerRefParam).AsInt(), 6100);
  EXPECT_EQ(Names(*layer), (std::vector<std::string>{"x' or '1'='1", "Оплата труда", "Услуги связи"}));
  EXPECT_FALSE(layer->GetCalculated());
  EXPECT_FALSE(layer->GetUpdatesPending());

  // Opening again reads anew; the caller's context replaces the old one.
  Ptr<IVariables> context = CoVariables::Create();
  // A context value named "$Layer." plus a field name restricts the rows to those where that field
  // has this value.
  context->SetValue("$Layer.Наименование", Variant("Услуги связи"));
  Ptr<ILayer> filtered = NewLayer("Тест.Виды");
  filtered->Open(context, false);
  EXPECT_EQ(Names(*filtered), std::vector<std::string>{"Услуги связи"});
  // With no context given, the earlier filter must not survive: all three rows come back.
  filtered->Open(nullptr, false);
  EXPECT_EQ(Names(*filtered).size(), 3u);
}

TEST_F(LayerOpenDbTest, LayerRefComesFromTheTableNamesCriterion) {
  Ptr<ILayer> copy = NewLayer("Тест.Виды.Копия");
  copy->Open(nullptr, false);
  // The layer's own identifier is 6101, but its table name "6100@LayerData" puts 6100 before the
  // sign, and that number selects the rows. The next layer has a plain table name and so uses its
  // own identifier, 6102.
  EXPECT_EQ(copy->GetContextParams()->Value(kLayerRefParam).AsInt(), 6100);
  EXPECT_EQ(Names(*copy).size(), 3u);

  Ptr<ILayer> other = NewLayer("Тест.Другой");
  other->Open(nullptr, false);
  EXPECT_EQ(other->GetContextParams()->Value(kLayerRefParam).AsInt(), 6102);
  EXPECT_EQ(other->GetData()->RecordCount(), 1);
}

TEST_F(LayerOpenDbTest, ContextValuesAreBoundParametersNeverSqlText) {
  struct Case {
    const char* value;
    std::vector<std::string> rows;
  } cases[] = {
      {"Оплата труда", {"Оплата труда"}},
      {"' or '1'='1", {}},
      {"x' or '1'='1", {"x' or '1'='1"}},  // matches only the row holding that very text
      {"Оплата труда' --", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Ptr<ILayer> layer = NewLayer("Тест.Виды");
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.Наименование", Variant(c.value));
    layer->Open(context, false);
    EXPECT_EQ(Names(*layer), c.rows);
    // The filter keeps the value out of its text.
    TSqlCondition joins, filter;
    // The filter is built once more from the layer's own context, because the row check alone
    // would not show how the value was passed.
    dynamic_cast<TLayer&>(*layer).BuildQueryFilter(layer->GetContextParams(), joins, filter);
    EXPECT_EQ(filter.text.find(c.value), std::string::npos) << filter.text;
    // Two values are bound: the layer reference first, then the context value, unchanged and with
    // its quotes.
    ASSERT_EQ(filter.params.size(), 2u);
    EXPECT_EQ(filter.params[1].second.AsString(), c.value);
  }
}

TEST_F(LayerOpenDbTest, TaskConditionsJoinLayerTasksOnceAndOwnFieldsUseLd) {
  Ptr<ILayer> layer = NewLayer("Тест.Виды");
  // Codes 1 and 3 have no task and code 2 has task number 5, so all three rows pass both task
  // conditions. "Код >= 2" then drops code 1, which leaves codes 2 and 3.
  layer->ConnectController(kTaskConditionsEvent, Make<TTextCondition>("TaskNumber = 5"));
  layer->ConnectController(kTaskConditionsEvent, Make<TTextCondition>("TaskNumber < 10"));
  layer->ConnectController(kLayerConditionsEvent, Make<TTextCondition>("Код >= 2"));
  layer->Open(nullptr, false);
  // Row 2 belongs to task 5; rows without a task pass the task condition.
  EXPECT_EQ(Names(*layer), (std::vector<std::string>{"x' or '1'='1", "Услуги связи"}));

  TSqlCondition joins, filter;
  dynamic_cast<TLayer&>(*layer).BuildQueryFilter(layer->GetContextParams(), joins, filter);
  // Compared whole, not searched: two task conditions that each added the join would make the text
  // longer than one join.
  EXPECT_EQ(joins.text, kLayerTasksJoin);
  EXPECT_NE(filter.text.find("lt.TaskNumber"), std::string::npos) << filter.text;
  EXPECT_NE(filter.text.find("ld.TaskRef IS NULL"), std::string::npos) << filter.text;
  EXPECT_NE(filter.text.find("ld.IntField00 >="), std::string::npos) << filter.text;
  EXPECT_NE(filter.text.find("ld.LayerRef ="), std::string::npos) << filter.text;
  // The layer's number must be a bound value too, so it may not appear in the text.
  EXPECT_EQ(filter.text.find("6100"), std::string::npos) << filter.text;
}

TEST_F(LayerOpenDbTest, InMemoryGroupClauseRegroupsAfterTheOpenEvent) {
  Ptr<ILayer> layer = NewLayer("Тест.Виды");
  // Starts at -1, so that an event that never ran differs from one that saw no rows.
  int rowsAtOpenEvent = -1;
  struct TAtOpen : TBaseObject, IController {
    // Plain pointers: the layer keeps its controller, and a counted reference back would make a
    // cycle in which neither is freed. The layer and the counter must therefore outlive the calls
    // to Perform().
    ILayer* layer;
    int* rows;
    void Perform(IParamValues*) override { *rows = layer->GetData()->RecordCount(); }
  };
  auto atOpen = Make<TAtOpen>();
  atOpen->layer = layer.get();
  atOpen->rows = &rowsAtOpenEvent;
  layer->ConnectController(kAfterOpenEvent, atOpen);
  Ptr<IVariables> context = CoVariables::Create();
  // All three rows have LayerRef 6100 and fall into one group, whose "Код" becomes max(1, 2, 3) =
  // 3.
  context->SetValue("$GroupClause", Variant("keys=LayerRef;Код=max(Код)"));
  layer->Open(context, false);
  // The event still sees the three rows as read; the single grouped row exists only after it.
  EXPECT_EQ(rowsAtOpenEvent, 3);
  ASSERT_EQ(layer->GetData()->RecordCount(), 1);
  EXPECT_EQ(layer->GetData()->FieldByName("Код")->AsInteger(), 3);
}

TEST_F(LayerOpenDbTest, RollbackRestoresTheRowsAsRead) {
  Ptr<ILayer> layer = NewLayer("Тест.Виды");
  layer->Open(nullptr, false);
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  d.Edit();
  d.FieldByName("Наименование")->SetAsString("Изменено");
  d.Post();
  // One row is edited and another deleted, so the rollback has to undo both kinds of change.
  ASSERT_TRUE(d.Locate("Код", Variant(2)));
  d.Delete();
  ASSERT_TRUE(layer->GetUpdatesPending());
  layer->Rollback(false);
  EXPECT_FALSE(layer->GetUpdatesPending());
  EXPECT_EQ(Names(*layer), (std::vector<std::string>{"x' or '1'='1", "Оплата труда", "Услуги связи"}));
  // Read straight from the table: the edit was posted only to the data set and never committed, so
  // the stored name is unchanged.
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 610001").AsString(), "Оплата труда");
}

TEST_F(LayerOpenDbTest, JoinPointsFindAttachedLayersThroughTheManager) {
  // Unset hook: the prototypes come from the process's layers manager.
  LayerJoinHooks() = TLayerJoinHooks();
  Ptr<ILayer> layer = NewLayer("Тест.Виды");
  EXPECT_EQ(ManagerLayerPrototype(*layer, "Тест.Другой")->GetLayerID(), 6102);
  // An unknown alias raises an exception; the caller does not get an empty prototype.
  EXPECT_THROW(ManagerLayerPrototype(*layer, "Нет.Такого"), Exception);
}

}  // namespace
}  // namespace vt
