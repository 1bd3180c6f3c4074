// The data of the amendments table over the demo register and
// "Демо.Расходы", through the layers manager and the registered names: the
// running sums recomputed at once, the group-edit handlers, the operations'
// data laid in, and the save of the operation data columns into the
// operations' data, read back from the embedded database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/amendments/LayerQueryObjects.h"
#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kTruncDataOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

constexpr const char* kTruncDataTable = "Демо.Расходы";
constexpr std::int64_t kTruncDataAmendment = 8669010;
// Operations of the demo amendment: request 8669020 with a money change and
// a percentage, request 8669021 with a money change.
constexpr const char* kOpd31 = "Сумма_opd_8669031";
constexpr const char* kOpd32 = "Сумма_opd_8669032";
constexpr const char* kOpd33 = "Сумма_opd_8669033";
constexpr const char* kSum31 = "_op_sumСумма_8669031";
constexpr const char* kSum32 = "_op_sumСумма_8669032";
constexpr const char* kSum33 = "_op_sumСумма_8669033";

std::string ErrorOfTruncData(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

Variant ItfOfTruncData(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }

// The caption of the requests: the amendment (the screen's detail binding).
class TTruncDataCaption : public TBaseObject, public virtual IController {
 public:
  explicit TTruncDataCaption(Ptr<ILayer> amendment) : amendment_(std::move(amendment)) {}
  void Perform(IParamValues* params) override { params->Set_Value("Заголовок", Variant(Ptr<IInterface>(amendment_))); }

 private:
  Ptr<ILayer> amendment_;
};

// The screen's binding of the save-query controller to the table's save:
// the event's bag with the requests, the bindings and the shown sums.
class TTruncDataSaveBinding : public TBaseObject, public virtual IController {
 public:
  TTruncDataSaveBinding(Ptr<ILayer> requests, Ptr<ILayer> bindings, std::string shown)
      : requests_(std::move(requests)), bindings_(std::move(bindings)), shown_(std::move(shown)) {}
  void Perform(IParamValues* params) override {
    params->Set_Value(kTruncRequestsParam, ItfOfTruncData(requests_));
    params->Set_Value(kTruncBindingsParam, ItfOfTruncData(bindings_));
    params->Set_Value(kTruncShownSumsParam, Variant(shown_));
    CreateController(kCreateModifyQueryForTruncTableName)->Perform(params);
  }

 private:
  Ptr<ILayer> requests_, bindings_;
  std::string shown_;
};

class TruncTableDataDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-table-data"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kTruncDataOffscreen);
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  double StoredSum(long long id, const char* column = "FloatField00") {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, std::string("select ") + column + " from LayerData where ID = " + std::to_string(id));
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->Eof() ? -1e9 : rows->Fields(0)->AsFloat();
  }
  // A row of an operation's data: amendment rows of the demo layer tagged
  // with the operation.
  void OperationRow(long long id, long long operation, int section, int article, double sum, int status = 1) {
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
         "UpdateStatus, UpdateGroupIndex) values (" +
         std::to_string(id) + ", 8990000, " + std::to_string(section) + ", " + std::to_string(article) + ", " +
         std::to_string(sum) + ", 0, 0, " + std::to_string(status) + ", " + std::to_string(operation) + ")");
  }
  Ptr<ILayer> Open(const std::string& alias, std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    for (const auto& [n, v] : context) vars->SetValue(n, v);
    layer->Open(vars, false);
    return layer;
  }
  // Requests, bindings and the table of the demo amendment; prepared with
  // the shown sums.
  void Prepare(const std::string& shown = "Сумма") {
    shown_ = shown;
    requests_ = Open("РеестрПоправок.ПоправкиКЗакону.Заявки", {{"$Layer.Поправка_ИД", Variant(kTruncDataAmendment)}});
    amendment_ = Open("РеестрПоправок.ПоправкиКЗакону.Поправки", {{"$Layer.ИД", Variant(kTruncDataAmendment)}});
    requests_->ConnectController("ПолучитьСлойЗаголовка", Ptr<IController>(Make<TTruncDataCaption>(amendment_)));
    bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
    table_ = Open(kTruncDataTable);
    Run(kPrepareTruncTableName, {{kTruncRequestsParam, ItfOfTruncData(requests_)},
                                 {kTruncTableParam, ItfOfTruncData(table_)},
                                 {kTruncShownSumsParam, Variant(shown)},
                                 {kTruncAllSumsParam, Variant(std::string("Сумма,Сумма1,Сумма2"))}});
  }
  void Apply(const std::string& hidden = "") {
    Run(kApplyOperationsInTruncTableName, {{kTruncRequestsParam, ItfOfTruncData(requests_)},
                                           {kTruncTableParam, ItfOfTruncData(table_)},
                                           {kTruncBindingsParam, ItfOfTruncData(bindings_)},
                                           {kTruncShownSumsParam, Variant(shown_)},
                                           {kTruncHiddenFieldsParam, Variant(hidden)}});
  }
  void Recalc() {
    Run(kRecalcSummsInTruncTableName, {{kTruncRequestsParam, ItfOfTruncData(requests_)},
                                       {kTruncTableParam, ItfOfTruncData(table_)},
                                       {kTruncBindingsParam, ItfOfTruncData(bindings_)},
                                       {kTruncShownSumsParam, Variant(shown_)}});
  }
  static void Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
  }
  TStaticSet& Data() { return *table_->GetData(); }
  bool Seek(int section, int article) {
    return Data().Locate("Раздел;Статья", std::vector<Variant>{Variant(section), Variant(article)});
  }
  // Writes straight into the current record, as a grouping does: no event,
  // no edit cycle.
  void Put(const char* field, const Variant& value) {
    Data().FieldByName(field)->Sector()->SetBufVariant(Data().CurrentBuffer(), value);
  }
  std::string Text(const char* field) { return Data().FieldByName(field)->AsString(); }

  std::string shown_;
  Ptr<ILayer> requests_, amendment_, bindings_, table_;
  static inline std::string template_;
};

// ---- running sums --------------------------------------------------------------------

TEST_F(TruncTableDataDbTest, RecomputationFollowsTheChainRowByRowRoundedAndKeepsTheCursor) {
  Prepare();
  // Values written past the links: the running sums are stale until the
  // recomputation.
  ASSERT_TRUE(Seek(1, 1));
  Put("Сумма", Variant(200.0));
  Put(kOpd31, Variant(-30.0));
  Put(kOpd32, Variant(110.0));
  Put(kSum33, Variant(999.0));
  ASSERT_TRUE(Seek(1, 2));
  Put("Сумма", Variant(200.0));
  Put(kOpd31, Variant::Null());
  Put(kOpd32, Variant(110.0));
  Put(kOpd33, Variant(-30.0));
  ASSERT_TRUE(Seek(2, 1));
  Put("Сумма", Variant(300.0));
  Put(kOpd31, Variant(0.125));
  Put(kOpd32, Variant::Null());
  TField* lock = Data().FindField("LockCacheField");
  if (lock) Put("LockCacheField", Variant(std::string("x")));
  ASSERT_TRUE(Seek(1, 2));
  const TBookmark at = Data().GetBookmark();
  int moves = 0;
  TCursorMoveHook before = Data().SetOnCursorMove([&](TStaticSet&) { moves += Data().ControlsDisabled() ? 0 : 1; });

  Recalc();
  Data().SetOnCursorMove(before);
  EXPECT_EQ(Data().GetBookmark(), at);
  EXPECT_FALSE(Data().ControlsDisabled());
  EXPECT_EQ(moves, 0);  // every move happened with the controls off
  ASSERT_TRUE(Seek(1, 1));
  EXPECT_EQ(Text(kSum31), "170");   // 200 - 30
  EXPECT_EQ(Text(kSum32), "187");   // 170 × 110 / 100
  EXPECT_EQ(Text(kSum33), "187");   // an empty change adds nothing
  ASSERT_TRUE(Seek(1, 2));
  EXPECT_EQ(Text(kSum31), "200");
  EXPECT_EQ(Text(kSum32), "220");   // 110 of 200
  EXPECT_EQ(Text(kSum33), "190");
  ASSERT_TRUE(Seek(2, 1));
  EXPECT_EQ(Text(kSum31), "300.13");  // rounded to money as the linked sums are
  EXPECT_EQ(Text(kSum32), "300.13");  // an empty percentage keeps the previous sum
  if (lock) EXPECT_TRUE(Data().FieldByName("LockCacheField")->AsString().empty());
  // Nothing of it is a change to save.
  EXPECT_FALSE(Data().UpdatesPending());
}

TEST_F(TruncTableDataDbTest, RecomputationOfEmptyClosedAndBlocklessTables) {
  // A table without blocks: only "LockCacheField" is touched.
  Ptr<ILayer> plain = Open(kTruncDataTable);
  TStaticSet& pd = *plain->GetData();
  auto lockField = std::make_unique<TStringField>();
  lockField->SetFieldName("LockCacheField");
  TField* lock = pd.AddField(std::move(lockField));
  const std::vector<std::string> sums = [&] {
    std::vector<std::string> out;
    for (pd.First(); !pd.Eof(); pd.Next()) {
      lock->Sector()->SetBufVariant(pd.CurrentBuffer(), Variant(std::string("x")));
      out.push_back(pd.FieldByName("Сумма")->AsString());
    }
    return out;
  }();
  RecalcAllCalcSumms2("Сумма", plain.get(), nullptr, nullptr);
  EXPECT_FALSE(pd.UpdatesPending());
  std::vector<std::string> after;
  for (pd.First(); !pd.Eof(); pd.Next()) {
    EXPECT_EQ(lock->AsString(), "");
    after.push_back(pd.FieldByName("Сумма")->AsString());
  }
  EXPECT_EQ(after, sums);
  // An empty table returns at once; a closed one is no dataset to work on.
  Prepare();
  Data().EmptyDataSet();
  EXPECT_EQ(ErrorOfTruncData([&] { Recalc(); }), "<no error>");
  Data().Close();
  EXPECT_EQ(ErrorOfTruncData([&] { Recalc(); }), "RecalcAllCalcSumms2: в Table.Data требуется TStaticSet");
}

// ---- group edits -----------------------------------------------------------------------

TEST_F(TruncTableDataDbTest, GroupHandlersAreRegisteredPerColumnAndBalanceOrClear) {
  Prepare("Сумма,Сумма1");
  auto grid = std::make_unique<TCoolGrid>();
  grid->SetDataSet(&Data());
  auto manager = Make<TGroupHelperEx>(grid.get());
  Run(kConnectGroupHandlersForTruncTableName,
      {{kTruncRequestsParam, ItfOfTruncData(requests_)},
       {kTruncTableParam, ItfOfTruncData(table_)},
       {kTruncBindingsParam, ItfOfTruncData(bindings_)},
       {kTruncGroupingManagerParam, Variant(Ptr<IInterface>(static_cast<IGroupingManager*>(manager.get())))},
       {kTruncAllSumsParam, Variant(std::string("Сумма,Сумма1"))}});
  // Money changes and running sums balance over the group's rows by the
  // field their running sum starts from; percentages go into the group row.
  auto balance = [&](const std::string& column) {
    return dynamic_cast<TBalanceSumInTruncTable*>(manager->Get_ChangeFictiveValueHandler(column).get());
  };
  ASSERT_TRUE(balance(kOpd31));
  EXPECT_EQ(balance(kOpd31)->FieldName(), "Сумма");
  ASSERT_TRUE(balance(kSum31));
  EXPECT_EQ(balance(kSum31)->FieldName(), "Сумма");
  ASSERT_TRUE(balance(kSum32));
  EXPECT_EQ(balance(kSum32)->FieldName(), kSum31);
  ASSERT_TRUE(balance("_op_sumСумма1_8669033"));
  EXPECT_EQ(balance("_op_sumСумма1_8669033")->FieldName(), "_op_sumСумма1_8669032");
  EXPECT_TRUE(dynamic_cast<TSetValueInFictiveRecord*>(manager->Get_ChangeFictiveValueHandler(kOpd32).get()));

  // A group edit with an empty text clears the column and still regroups;
  // a record that is no live buffer of the grid's dataset is refused.
  TColumn* column = grid->AddColumn(kOpd31);
  Ptr<IController> handler = manager->Get_ChangeFictiveValueHandler(kOpd31);
  ASSERT_TRUE(Seek(1, 1));
  Put(kOpd31, Variant(5.0));
  Data().FieldByName(kOpd31)->SetReadOnly(false);  // as the edit rules open it
  Ptr<IParamValues> bag = NewParams({{"Колонка", ObjectValue(column)},
                                     {"СтароеЗначение", Variant(5.0)},
                                     {"НовоеЗначение", Variant()},
                                     {"НовоеЗначениеТекст", Variant(std::string())},
                                     {"Запись", Variant(static_cast<long long>(Data().CurrentBuffer()))}});
  handler->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value(kRegroupAnswer).AsBool());
  EXPECT_TRUE(Data().FieldByName(kOpd31)->IsNull());
  bag->Set_Value("НовоеЗначениеТекст", Variant(std::string("10")));
  bag->Set_Value("НовоеЗначение", Variant(10.0));
  bag->Set_Value("Запись", Variant(123456789LL));
  EXPECT_EQ(ErrorOfTruncData([&] { handler->Perform(bag.get()); }),
            "TBalanceSumInTruncTable.Perform: параметр \"Запись\" не является записью набора данных грида");
  manager->Finalize();
}

// ---- operations laid in ------------------------------------------------------------------

TEST(TruncOperationMappingTest, KeysHiddenKeysAndShownSums) {
  EXPECT_EQ(TruncOperationMapping("A1=B1,A2=B2", "C1=D1,C2=D2", "C1", 57, {"A2"}),
            "insert=true;default=false;keys=A1;A1=B1;A2=B2;C1_opd_57=Sum(D1)");
  // Every key hidden: no "keys=" item; a sum field matches exactly.
  EXPECT_EQ(TruncOperationMapping("A1=B1", "C1=D1,c2=D2", "C1,C2", 8, {"A1"}),
            "insert=true;default=false;A1=B1;C1_opd_8=Sum(D1)");
}

TEST_F(TruncTableDataDbTest, OperationsAreLaidInAndTheirSumsRunAndInsertedRowsAppearOnce) {
  // Two operations of one request on one row, a row only in an operation's
  // data, a change of the second request.
  OperationRow(8669151, 8669031, 1, 1, 100);
  OperationRow(8669152, 8669031, 3, 3, 50, 2);
  OperationRow(8669153, 8669032, 1, 1, 110);
  OperationRow(8669154, 8669033, 1, 1, -30);
  Prepare();
  const int rows = Data().RecordCount();
  Apply();
  EXPECT_EQ(Data().RecordCount(), rows + 1);
  ASSERT_TRUE(Seek(1, 1));
  EXPECT_EQ(Text(kOpd31), "100");
  EXPECT_EQ(Text(kOpd32), "110");
  EXPECT_EQ(Text(kOpd33), "-30");
  EXPECT_EQ(Text(kSum31), "1100");
  EXPECT_EQ(Text(kSum32), "1210");
  EXPECT_EQ(Text(kSum33), "1180");
  ASSERT_TRUE(Seek(3, 3));
  EXPECT_TRUE(Data().FieldByName("ID")->IsNull());
  EXPECT_EQ(Text(kOpd31), "50");
  EXPECT_EQ(Text(kSum31), "50");
  EXPECT_EQ(Text(kSum33), "50");
  ASSERT_TRUE(Seek(2, 1));
  EXPECT_TRUE(Data().FieldByName(kOpd31)->IsNull());
  EXPECT_EQ(Text(kSum33), Text("Сумма"));
  // The next-version columns are off for this layer.
  for (const char* column : {"_Сумма", "_СуммаПопр", "__Сумма"}) EXPECT_FALSE(Data().FindField(column)) << column;
  EXPECT_EQ(Data().Filter(), "");
  EXPECT_FALSE(Data().Filtered());
  // Laid in again, no row of the operations is appended twice.
  Apply();
  EXPECT_EQ(Data().RecordCount(), rows + 1);
}

TEST_F(TruncTableDataDbTest, AcceptedAmendmentsNeedTheBillOfTheirAssembly) {
  Ptr<ILayer> amendments = Open("РеестрПоправок.ПоправкиКЗакону.Поправки");
  Ptr<ILayer> target = Open(kTruncDataTable);
  EXPECT_EQ(ErrorOfTruncData([&] { ApplyAcceptedModifsInTruncTable(*amendments, *target, {40000999}); }),
            "GetProjectIdByAssembly: Не удалось найти ид проекта по коду сборки 40000999");
  EXPECT_EQ(ErrorOfTruncData([&] { GetLawAssemblyForBAAseembly(50000999); }),
            "GetLawAssemblyForBAAseembly: Не удалось найти сборку закона для сборки БА с кодом: 50000999");
}

// The summary form over two versions: version 1 in the need build 50000002,
// version 2 in the distribution build 50000001 that the law build 40000001
// holds. The bill 8679130 of the law build has the accepted amendment
// 8679132 (its operation changes section 1 of version 2) and the open
// amendment 8679133 (its operation changes section 2). The amendments of
// the register carry their build.
void NextVersionRows(const std::function<void(const std::string&)>& exec) {
  const std::string form = "'КвиллБА.ФормыВвода.СводнаяФорма'";
  for (const std::string& sql : std::vector<std::string>{
           "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) values "
           "(8679100, 'Сводная форма', 1, 'LayerData', 0, 1, " + form + ", 0)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width) values (8679101, 8679100, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 8)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "AggregateFunc, FieldPosition, Width) values (8679102, 8679100, 'Сумма', 'Сумма', 'FloatField00', 2, 2, "
           "'sum', 30, 14)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "AggregateFunc, FieldPosition, Width) values (8679103, 8679100, 'Сумма1', 'Сумма1', 'FloatField01', 2, 2, "
           "'sum', 40, 14)",
           "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "AggregateFunc, FieldPosition, Width) values (8679104, 8679100, 'Сумма2', 'Сумма2', 'FloatField02', 2, 2, "
           "'sum', 50, 14)",
           // Builds, their versions of the form and the law build over the distribution.
           "insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) values "
           "(8679110, 99000111, 50000001, 50000, 1, 'Распределение', 'ТипДанных=Распределение;Год=2027')",
           "insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) values "
           "(8679111, 99000111, 50000002, 50000, 2, 'Потребность', 'ТипДанных=Потребность;Год=2027')",
           "insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) values "
           "(8679112, 99000111, 40000001, 40000, 1, 'Закон', NULL)",
           "insert into LayerData (ID, LayerRef, IntField20, IntField21) values (8679113, 99000114, 40000001, 50000001)",
           "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values "
           "(8679105, 99000112, " + form + ", 1, 'Версия 1', 0, 50000002)",
           "insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values "
           "(8679106, 99000112, " + form + ", 2, 'Версия 2', 1, 50000001)",
           "insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values (8679107, 99000113, "
           "50000002, " + form + ", 1)",
           "insert into LayerData (ID, LayerRef, IntField20, StrField20, IntField21) values (8679108, 99000113, "
           "50000001, " + form + ", 2)",
           // The form's rows: sections 1 and 2 in both versions, 3 in the second only.
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02) "
           "values (8679120, 8679100, 1, 1, 100, 110, 120)",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02) "
           "values (8679121, 8679100, 1, 2, 200, 210, 220)",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02) "
           "values (8679122, 8679100, 2, 1, 1000, 1100, 1200)",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02) "
           "values (8679123, 8679100, 2, 2, 2000, 2100, 2200)",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02) "
           "values (8679124, 8679100, 2, 3, 300, 310, 320)",
           // The binding of money changes to the form.
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey) values "
           "(8679114, 8664600, 8679114, 2, " + form + ", " + form + ", '8679114')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) values "
           "(8679115, 8664700, 8679114, 2, " + form + ", 'Маппинг.Ключи', 'Раздел=Раздел')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) values "
           "(8679116, 8664700, 8679114, 2, " + form + ", 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2')",
           // The bill of the law build, its amendments with their build.
           "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, NaturalKey) values "
           "(8679130, 8612180, 8679130, 'Закон о бюджете 2027 (распределение)', 40000001, '8679130')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField04, "
           "DateField00, NaturalKey) values (8679132, 8664100, 8679132, 8679130, 1, 'Принятая', 40000001, "
           "'2026-12-01', '8679132')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField04, "
           "NaturalKey) values (8679133, 8664100, 8679133, 8679130, 2, 'Открытая', 40000001, '8679133')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, "
           "NaturalKey) values (8679134, 8664200, 8679134, 8679132, 1, 'Принятая', 0, '8679134')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, "
           "NaturalKey) values (8679135, 8664200, 8679135, 8679133, 1, 'Открытая', 0, '8679135')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, "
           "StrField00, StrField01, StrField02, NaturalKey) values (8679136, 8664300, 8679136, 8679134, 2, 0, 1, "
           "'Рост', " + form + ", " + form + ", '8679136')",
           "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, "
           "StrField00, StrField01, StrField02, NaturalKey) values (8679137, 8664300, 8679137, 8679135, 2, 0, 1, "
           "'Рост', " + form + ", " + form + ", '8679137')",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02, "
           "UpdateStatus, UpdateGroupIndex) values (8679140, 8679100, 2, 1, 1500, 1600, 1700, 1, 8679136)",
           "insert into LayerData (ID, LayerRef, LayerVersion, IntField00, FloatField00, FloatField01, FloatField02, "
           "UpdateStatus, UpdateGroupIndex) values (8679141, 8679100, 2, 2, 9000, 9100, 9200, 1, 8679137)",
       })
    exec(sql);
}

TEST_F(TruncTableDataDbTest, NextVersionColumnsGetTheNextVersionAndItsAcceptedAmendmentsOnlyWithTheSwitch) {
  NextVersionRows([&](const std::string& sql) { Exec(sql); });
  Restart();
  // The switch is the process's: off again whatever the case ends with.
  struct TSwitchOff {
    ~TSwitchOff() { ContextualProperties::Set(kTruncShowNextVersionProperty, Variant(), Variant("")); }
  } switchOff;
  // The deployment's apply controller is a script: it calls controllers
  // through the platform's script module and meets layers through the
  // project's LayersMan, as in the workplace.
  RegisterTypeLibrary(&vz::TypeLibrary());
  vz::RegisterLayersManClasses();
  vz::RunComClassRegistrations();
  RegisterCoreBaseModule();
  Ptr<IProjectItem> layersMan = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
  ASSERT_TRUE(layersMan);
  layersMan->Set_Project(project_);
  layersMan->ExecAction(paInit, AutoVariant());
  project_->SetService("ILayersMan", Ptr<IInterface>(layersMan));
  struct TLayersManGone {
    Ptr<IProject> project;
    Ptr<IProjectItem> item;
    ~TLayersManGone() {
      item->ExecAction(paDone, AutoVariant());
      project->SetService("ILayersMan", nullptr);
    }
  } gone{project_, layersMan};
  const std::vector<std::string> columns = {"__Сумма",     "_Сумма",      "_Сумма1",     "_Сумма2",
                                            "__СуммаПопр", "_СуммаПопр", "_Сумма1Попр", "_Сумма2Попр"};
  // The rows of the table by section: the next-version columns as text.
  auto rows = [&] {
    std::vector<std::string> out;
    Data().SetIndexFieldNames("Раздел");
    for (Data().First(); !Data().Eof(); Data().Next()) {
      std::string line = Text("Раздел") + ":" + Text("Сумма");
      for (const std::string& c : columns) line += "|" + Text(c.c_str());
      out.push_back(line);
    }
    return out;
  };
  // The table of the need build, prepared with the switch on.
  auto prepare = [&] {
    ContextualProperties::Set(kTruncShowNextVersionProperty, Variant(), Variant("да"));
    shown_ = "Сумма";
    requests_ = Open("РеестрПоправок.ПоправкиКЗакону.Заявки", {{"$Layer.Поправка_ИД", Variant(kTruncDataAmendment)}});
    bindings_ = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
    table_ = Open(kTruncNextVersionAlias, {{"$Version.Сборка", Variant(50000002)}});
    Run(kPrepareTruncTableName, {{kTruncRequestsParam, ItfOfTruncData(requests_)},
                                 {kTruncTableParam, ItfOfTruncData(table_)},
                                 {kTruncShownSumsParam, Variant(shown_)},
                                 {kTruncAllSumsParam, Variant(std::string("Сумма,Сумма1,Сумма2"))}});
    for (const std::string& c : columns) EXPECT_TRUE(Data().FindField(c)) << c;
  };
  // Switched off after the preparation: the columns stay empty.
  prepare();
  ContextualProperties::Set(kTruncShowNextVersionProperty, Variant(), Variant("нет"));
  Apply();
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:100||||||||", "2:200||||||||"}));

  // On: the next version's sums, then the same after the accepted amendment
  // only; the section only the next version has is appended.
  prepare();
  Apply();
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:100||1000|1100|1200||1500|1600|1700",
                                              "2:200||2000|2100|2200||2000|2100|2200",
                                              "3:||300|310|320||300|310|320"}));
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(TruncTableDataDbTest, SaveQueriesReplaceTheMainQueryOnlyWhenTheTableHasOperations) {
  Prepare();
  auto main = Make<TModifyRecordQuery>("LayerData");
  Ptr<IParamValues> queries = NewParams({{kMainQueryName, Variant(Ptr<IUpdateQuery>(main))}});
  Ptr<IParamValues> bag = NewParams({{kTruncSaveLayerParam, ItfOfTruncData(table_)},
                                     {kTruncSaveQueriesParam, Variant(queries)},
                                     {kTruncRequestsParam, ItfOfTruncData(requests_)},
                                     {kTruncBindingsParam, ItfOfTruncData(bindings_)},
                                     {kTruncShownSumsParam, Variant(std::string("Сумма"))}});
  CreateController(kCreateModifyQueryForTruncTableName)->Perform(bag.get());
  EXPECT_FALSE(queries->Get_Value(kMainQueryName).IsInterface());
  std::vector<std::string> names;
  for (const auto& n : queries->GetNames())
    if (queries->Get_Value(n).IsInterface()) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"SaveOperation_8669031", "SaveOperation_8669032",
                                             "SaveOperation_8669033"}));
  auto q = queries->Get_Value("SaveOperation_8669031").AsItf<ILayerModifyQuery>();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Get_RowsExpected(), 1);
  EXPECT_EQ(q->Get_UpdateFailAction(), ufaFail);
  EXPECT_EQ(q->KeyValues()->Count(), 2);
  EXPECT_EQ(q->FieldValues()->NameAt(0), "Сумма");

  // A table without blocks leaves the save as it is.
  Ptr<ILayer> plain = Open(kTruncDataTable);
  Ptr<IParamValues> own = NewParams({{kMainQueryName, Variant(Ptr<IUpdateQuery>(main))}});
  bag->Set_Value(kTruncSaveLayerParam, ItfOfTruncData(plain));
  bag->Set_Value(kTruncSaveQueriesParam, Variant(own));
  CreateController(kCreateModifyQueryForTruncTableName)->Perform(bag.get());
  EXPECT_EQ(own->GetNames(), (std::vector<std::string>{kMainQueryName}));
  EXPECT_TRUE(own->Get_Value(kMainQueryName).IsInterface());
}

TEST_F(TruncTableDataDbTest, AnEditedOperationValueIsSavedIntoTheMappedFieldOfTheOperationData) {
  // The binding of money changes maps the table's Сумма to the data's Сумма1:
  // the value is read from there and must be written back there.
  Exec("update LayerData set StrField02 = 'Сумма=Сумма1,Сумма1=Сумма,Сумма2=Сумма2' where ID = 8664714");
  OperationRow(8669151, 8669031, 1, 1, 0);
  Exec("update LayerData set FloatField01 = 100 where ID = 8669151");
  Prepare();
  Apply();
  ASSERT_TRUE(Seek(1, 1));
  EXPECT_EQ(Text(kOpd31), "100");
  // Operation data open for editing, as the screen's edit rules have them.
  Data().FieldByName(kOpd31)->SetReadOnly(false);
  Data().Edit();
  Data().FieldByName(kOpd31)->SetAsFloat(250);
  Data().Post();
  table_->ConnectController(kModifyQueriesEvent, Ptr<IController>(Make<TTruncDataSaveBinding>(requests_, bindings_, "Сумма")));
  table_->Commit(false);
  EXPECT_FALSE(Data().UpdatesPending());
  requests_->Commit(false);
  EXPECT_DOUBLE_EQ(StoredSum(8669151, "FloatField01"), 250);
  EXPECT_DOUBLE_EQ(StoredSum(8669151, "FloatField00"), 0);
  // The table's own row is not written.
  EXPECT_DOUBLE_EQ(StoredSum(8990011), 1000);
}

}  // namespace
}  // namespace vt
