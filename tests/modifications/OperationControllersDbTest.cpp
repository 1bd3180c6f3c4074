// The operation controllers of the amendment register over the demo data,
// through the registered names and the layers manager: mapping routines,
// relative changes, notes, percent fields and indexing, and the per-record
// handlers they put on the amended data.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/ModificationEntityAdapters.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/modifications/ModificationLoaders.h"
#include "lib/modifications/OperationControllers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Checks the amendment operations at two levels: the text routines that build grouping mappings,
// and the controllers that apply an operation's content to the expenses layer. Opened gives a
// newly loaded layer with option values in its context, and Run finds the operation type by code
// and performs the controller which that type names. Results are compared as one formatted string
// per row, taken after the run. Several tests add content or settings by SQL, which must happen
// before the operation runs because the controllers read them from the database.
constexpr const char* kOpsExpenses = "Демо.Расходы";

// Gives the message of a thrown exception, or a marker if none was thrown. Tests that need just
// some failure compare against the marker instead of a fixed text.
std::string ErrorOfOps(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(OperationMappingTest, CustomizeMap) {
  // A removal takes out the first item with that left-hand name, so "A=X,A=W" with "-A" keeps
  // "A=W", while "-*" empties the map. Other items are appended after the removals, blank ones are
  // skipped, and removing an unknown name changes nothing.
  struct Case {
    const char* map;
    const char* custom;
    const char* expected;
  } cases[] = {
      {"A=X,B=Y", "-A,C=Z", "B=Y,C=Z"},
      {"A=X,B=Y", "-*,C=Z", "C=Z"},
      {"A=X,B=Y", "-A,-B", ""},
      {"A=X,B=Y", ",,", "A=X,B=Y"},
      {"A=X,A=W", "-A", "A=W"},
      {"A=X", "-Q", "A=X"},
  };
  for (const Case& c : cases) EXPECT_EQ(Modif_CustomizeMap(c.map, c.custom), c.expected) << c.map << " / " << c.custom;
}

TEST(OperationMappingTest, GroupingOptions) {
  // The second name is in lower case on purpose: parameter names have to be found regardless of
  // case, Cyrillic included.
  const TBindingParams p{{"Маппинг.Ключи", "A=A,B=B"}, {"маппинг.параметры", "S=T"}};
  // Keys are copied as they are and listed by their left-hand names, while the parameter T is
  // wrapped in sum() because several content rows may fall on one key.
  EXPECT_EQ(GetGroupMapping(p, "", "", false, false, 1, "L"), "default=false;keys=A,B;A=A;B=B;S=sum(T)");
  EXPECT_EQ(GetGroupMapping(p, "", "", true, true, 1, "L"),
            "default=false;keys=A,B,BudgetRef;A=A;B=B;BudgetRef=BudgetRef;S=sum(T);UpdateGroupIndex=UpdateGroupIndex");
  // The customisation reaches the keys too: "-B" drops B both from the key list and from the
  // copied items.
  EXPECT_EQ(GetGroupMapping(p, "-B", "", false, false, 1, "L"), "default=false;keys=A;A=A;S=sum(T)");
  // Two note fields stay two items.
  const TBindingParams note{{"Маппинг.Ключи", "A=A"}, {"Маппинг.Параметры", "N1=M1,N2=M2"}};
  EXPECT_EQ(GetNoteGroupMapping(note, "", "", false, 4, "L"), "insert=false;default=false;keys=A;A=A;N1=M1;N2=M2");
  // The last record of a name wins.
  const TBindingParams twice{{"Маппинг.Ключи", "Q=Q"}, {"Маппинг.Ключи", "A=A"}, {"Маппинг.Параметры", "S=S"}};
  // Three bindings with one item each give three table rows, although grouping leaves out Q, whose
  // binding is followed by another of the same name.
  Ptr<TStaticSet> table = CreateFieldsMapping(twice, "", "");
  // The target name joins both sides of the item, S_S here. These are the percent fields that
  // indexing fills and then multiplies by.
  EXPECT_EQ(GetIndexingGroupMapping(twice, *table, "A"), "insert=false;default=false;keys=A;S_S=S;;A=A;;");
  EXPECT_EQ(table->RecordCount(), 3);

  const TBindingParams noKeys{{"Маппинг.Параметры", "S=S"}};
  // The text carries the operation code and the layer's name, so the settings row to complete can
  // be found from the message.
  EXPECT_EQ(ErrorOfOps([&] { GetGroupMapping(noKeys, "", "", false, false, 2, "Демо.Расходы"); }),
            "Не определен параметр Маппинг.Ключи в настройках операции 2 для слоя Демо.Расходы");
  EXPECT_EQ(ErrorOfOps([&] { GetNoteGroupMapping({{"Маппинг.Ключи", "A=A"}}, "", "", false, 4, "X"); }),
            "Не определен параметр Маппинг.Параметры в настройках операции 4 для слоя X");
}

TEST(OperationMappingTest, NextIdentifierAndFieldRoutines) {
  // The start position counts from 1 and in characters, not UTF-8 bytes: "Номер=" takes six, so 7
  // is the first letter of "Заявка". Reading stops at "+". Position 6 is the equals sign, which
  // starts no identifier.
  EXPECT_EQ(GetNextStrIdentifier("Номер=Заявка.Номер_1+2", 7), "Заявка.Номер_1");
  EXPECT_EQ(GetNextStrIdentifier("Номер=Заявка.Номер_1+2", 6), "");
  // Blanks and tabs before the identifier are skipped, and both backslash and dot count as part of
  // it; the inner space ends it.
  EXPECT_EQ(GetNextStrIdentifier("  \tAbc\\d.e f", 1), "Abc\\d.e");
  EXPECT_EQ(GetNextStrIdentifier("ЁёЯя", 1), "");  // Ё and ё lie outside the letters taken
  EXPECT_EQ(GetNextStrIdentifier("яЯаА", 1), "яЯаА");
  EXPECT_EQ(GetNextStrIdentifier("=x", 1), "");
  // A start beyond the end of the text gives an empty result, not an error.
  EXPECT_EQ(GetNextStrIdentifier("ab", 9), "");
  TStaticSet ds;
  AddStringField("S", ds);
  AddIntField("I", ds);
  // The fourth argument makes the field required; fields made by the shorter helpers are optional.
  AddDataField("F", ds, TFieldType::ftFloat, true, 0);
  EXPECT_EQ(ds.FieldByName("S")->DataType(), TFieldType::ftString);
  EXPECT_EQ(ds.FieldByName("I")->DataType(), TFieldType::ftInteger);
  EXPECT_TRUE(ds.FieldByName("F")->Required());
  EXPECT_FALSE(ds.FieldByName("I")->Required());
}

// Fixture for runs against the demo database, with a private copy per test as the basis. It keeps
// no layer of its own: each test opens what it needs, so runs on different layers do not build on
// each other's rows.
class OperationControllersDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("operation-controllers"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // Conditions, save access and save builders are registered through the callback given to
    // Start, together with the start of the host.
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
  // Walks the system list of operation types and returns the first with this code. Null means
  // either that the list is absent or that no type has the code; Run asserts on it before going
  // further.
  Ptr<TOperationTypesMetaRec> Type(int code) {
    Ptr<ILayerEntityListEx> types = SystemEntityList(kOperationTypesAlias);
    for (int i = 0; types && i < types->Count(); ++i) {
      auto t = Query<TOperationTypesMetaRec>(types->Get(i).AsItf<IInterface>());
      if (t && t->GetCode() == code) return t;
    }
    return nullptr;
  }
  Ptr<ILayer> Opened(std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(kOpsExpenses);
    Ptr<IVariables> ctx = CoVariables::Create();
    layer->Open(ctx, true);
    // The values are put into the layer's own context after it has been opened, so they steer the
    // operation and take no part in loading the rows.
    for (const auto& [n, v] : context) layer->GetContextParams()->SetValue(n, v);
    return layer;
  }
  // Runs the controller that the type names in "Обработчик".
  void Run(int code, ILayer& layer, const std::string& ops,
           std::initializer_list<std::pair<std::string, Variant>> extra = {}) {
    Ptr<TOperationTypesMetaRec> type = Type(code);
    // A fatal check leaves only this helper, and the calling test goes on; its later row
    // comparisons then fail as well.
    ASSERT_TRUE(type);
    Ptr<IParamValues> bag = NewParams({{"Операция.ИД", Variant(ops)},
                                       {"Операция.ИсходныеДанные", Variant(Ptr<IInterface>(&layer))},
                                       {"Операция.ТипОперации", Variant(Ptr<IInterface>(type))}});
    // Extra values are set last, so a test may override one of the three standard parameters as
    // well as add new ones.
    for (const auto& [n, v] : extra) bag->Set_Value(n, v);
    Ptr<IController> c = CreateController(type->GetControllerAlias());
    ASSERT_TRUE(c) << type->GetControllerAlias();
    c->Perform(bag.get());
  }
  // "Раздел.Статья Сумма Сумма1 ID" per row in the dataset's order.
  static std::vector<std::string> Rows(ILayer& layer) {
    // Walks the dataset to its end and leaves the cursor there, so a test that looks at a
    // particular record afterwards has to position it again.
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      auto num = [&](const char* f) {
        TField* x = d.FieldByName(f);
        if (x->IsNull()) return std::string("-");
        char buf[32];
        // Fifteen significant digits without trailing zeros print whole amounts as "1000" and hide
        // the last bits of binary rounding, as after scaling by 110 %.
        std::snprintf(buf, sizeof buf, "%.15g", x->Value().AsDouble());
        return std::string(buf);
      };
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString() + " " +
                    num("Сумма") + " " + num("Сумма1") + " " + num("ID"));
    }
    return out;
  }
  static inline std::string template_;
};

using RowsOf = std::vector<std::string>;

// Each of the names must yield a controller, and no name of this unit may still be waiting for
// registration.
TEST_F(OperationControllersDbTest, UnitRegistersTheOperationControllers) {
  for (const char* name : {kIndexingControllerName, kRelativeChangesControllerName,
                           kCreatePercentFieldsControllerName, kNoteControllerName})
    EXPECT_TRUE(CreateController(name)) << name;
  for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Unit, std::string(kModificationControllersUnit)) << n.Name;
}

TEST_F(OperationControllersDbTest, RelativeChangesSumIntoTheLayerAndNumberNewRows) {
  Ptr<ILayer> layer = Opened();
  EXPECT_EQ(Rows(*layer), (RowsOf{"1.1 1000 1100 8990011", "1.2 500 550 8990012", "2.1 300 300 8990013"}));
  // The operation adds 1500 and 1600 to row 1.1, giving 2500 and 2700. Its other content row, 3.1,
  // has no counterpart in the layer, so it arrives as a new row with a negative ID.
  Run(1, *layer, "8661101");
  EXPECT_EQ(Rows(*layer),
            (RowsOf{"1.1 2500 2700 8990011", "1.2 500 550 8990012", "2.1 300 300 8990013", "3.1 200 250 -4"}));
  TStaticSet& d = *layer->GetData();
  // The new row is the last in the order. It must point to the amended layer, a value that the
  // mapping from the content does not supply.
  d.Last();
  EXPECT_EQ(d.FieldByName("LayerRef")->Value().AsInt(), layer->GetLayerID());
  // The handler is given back.
  EXPECT_FALSE(d.OnPumpRecord());
}

TEST_F(OperationControllersDbTest, MarkingAndUnfoldedContent) {
  // With this option a changed row keeps the operation's identifier in UpdateGroupIndex, and row
  // 1.1, the first, is one that the operation changes.
  Ptr<ILayer> marked = Opened({{"Поправки.ОтметитьИзменения", Variant(true)}});
  Run(1, *marked, "8661101");
  TStaticSet& d = *marked->GetData();
  d.First();
  EXPECT_EQ(d.FieldByName("UpdateGroupIndex")->Value().AsInt64(), 8661101);

  // The option is given as the text "false", so it has to be read as a boolean from a string too.
  // The two content rows are then appended unfolded to the three existing ones, making 5.
  Ptr<ILayer> plain = Opened({{"Поправки.СвернутьПоправки", Variant("false")}});
  Run(1, *plain, "8661101");
  EXPECT_EQ(plain->GetData()->RecordCount(), 5);
}

TEST_F(OperationControllersDbTest, FollowUpsRunUnlessSwitchedOffAndNotesAlwaysRunThem) {
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "VALUES (8694001, 8990000, 9, 9, 77, 2, 8661103)");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "VALUES (8694002, 8990000, 2, 1, 77, 1, 8661103)");
  // Gives type 4 the parameter mapping it lacks in the demo data. Both sums are taken from the
  // same content field, which is why 2.1 ends with 77 in both.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) "
       "VALUES (8694011, 8664700, 3, 4, 'Демо.Расходы', 'Маппинг.Параметры', 'Сумма=Сумма,Сумма1=Сумма')");
  // Stands in for the real follow-up controllers and merely counts its calls, so a switched-off
  // step can be told from one that ran and changed nothing.
  struct TCounter : TBaseObject, virtual IController {
    void Perform(IParamValues*) override { ++calls; }
    int calls = 0;
  };
  auto recalc = Make<TCounter>();
  auto deref = Make<TCounter>();
  // The registered controllers are kept because the counters take over their names; they are put
  // back at the end, or the counters would remain registered after this test.
  Ptr<IController> oldRecalc = CreateController("Платформа.Слои.ПересчитатьВычислимыеПоля");
  Ptr<IController> oldDeref = CreateController("Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки");
  RegisterController("Платформа.Слои.ПересчитатьВычислимыеПоля", recalc);
  RegisterController("Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки", deref);
  Ptr<ILayer> layer = Opened();
  // With the switch off neither follow-up runs; without the parameter, the second run calls both
  // once.
  Run(1, *layer, "8661101", {{"ВыполнитьРазыменовки", Variant(false)}});
  EXPECT_EQ(recalc->calls + deref->calls, 0);
  Run(1, *layer, "8661101");
  EXPECT_EQ(recalc->calls, 1);
  EXPECT_EQ(deref->calls, 1);
  // The note writes onto existing rows only.
  Ptr<ILayer> noted = Opened();
  Run(4, *noted, "8661103", {{"ВыполнитьРазыменовки", Variant(false)}});
  // Notes replace values and do not add to them: 300 becomes 77. The content for 9.9 matches no
  // row of the layer and is dropped, where a relative change would have inserted it.
  EXPECT_EQ(Rows(*noted), (RowsOf{"1.1 1000 1100 8990011", "1.2 500 550 8990012", "2.1 77 77 8990013"}));
  // The note recalculates although the same switch was off, raising the count from 1 to 2. The
  // dereferencing count is not examined here.
  EXPECT_EQ(recalc->calls, 2);
  RegisterController("Платформа.Слои.ПересчитатьВычислимыеПоля", oldRecalc);
  RegisterController("Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки", oldDeref);
}

TEST_F(OperationControllersDbTest, IndexingScalesThroughPercentFields) {
  // Operation 8661102: 500 % on 1.2 and 250 % on 2.1.
  Ptr<ILayer> layer = Opened();
  Run(2, *layer, "8661102");
  // Each sum is scaled by its own percentage: for 1.2 the first goes 500 * 5 = 2500, and the
  // second, with 550 %, 550 * 5.5 = 3025.
  EXPECT_EQ(Rows(*layer), (RowsOf{"1.1 1000 1100 8990011", "1.2 2500 3025 8990012", "2.1 750 750 8990013"}));
  // Percent fields serve the calculation only and must be gone from the layer once the run is
  // over.
  EXPECT_FALSE(layer->GetData()->FindField("Сумма_Сумма"));
  // 150 % with a null percent on the second year; twice 110 %.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, UpdateStatus, "
       "UpdateGroupIndex) VALUES (8694021, 8990000, 2, 1, 150, NULL, 1, 8694901)");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, UpdateStatus, "
       "UpdateGroupIndex) VALUES (8694022, 8990000, 1, 1, 110, 110, 1, 8694902)");
  Ptr<ILayer> again = Opened();
  Run(2, *again, "8694901");
  Run(2, *again, "8694902");
  Run(2, *again, "8694902");
  // Two runs at 110 % compound: 1000 becomes 1100 and then 1210, and 1100 ends as 1331. For 2.1
  // the first sum is 300 * 1.5 = 450, while a null percent leaves the second at 300 instead of
  // emptying it.
  EXPECT_EQ(Rows(*again), (RowsOf{"1.1 1210 1331 8990011", "1.2 500 550 8990012", "2.1 450 300 8990013"}));
}

TEST_F(OperationControllersDbTest, PercentFieldsOfTheTypeOneBindings) {
  Ptr<ILayer> layer = Opened();
  // Only the amended layer is passed. Without an operation type in the bag, the controller takes
  // the mapping of type one to decide which fields to create.
  Ptr<IParamValues> bag = NewParams({{"Операция.ИсходныеДанные", Variant(Ptr<IInterface>(layer))}});
  CreateController(kCreatePercentFieldsControllerName)->Perform(bag.get());
  TStaticSet& d = *layer->GetData();
  for (const char* f : {"Сумма_Сумма", "Сумма1_Сумма1", "Сумма2_Сумма2"}) {
    ASSERT_TRUE(d.FindField(f)) << f;
    // A percent field has the type of the sum it belongs to, so that the multiplication needs no
    // conversion.
    EXPECT_EQ(d.FindField(f)->DataType(), d.FieldByName("Сумма")->DataType());
  }
  // Fields are added to the dataset already loaded, and its records must survive that.
  EXPECT_EQ(d.RecordCount(), 3);
}

TEST_F(OperationControllersDbTest, FailingGroupingLeavesTheLayerAndThePreviousHandler) {
  for (int code : {1, 2}) {
    // The additional mapping names a content field that does not exist, so grouping fails once the
    // operation is already under way. Both the relative changes and indexing are tried, as each
    // puts a handler on the dataset.
    Ptr<ILayer> layer = Opened({{"Поправки.ДопМаппинг", Variant("Сумма1=НетТакогоПоля")}});
    int fired = 0;
    // A handler set before the run, to show that the controller restores what it found and does
    // not merely clear its own.
    layer->GetData()->SetOnPumpRecord([&fired](TStaticSet&, TRecordBuffer) { ++fired; });
    const RowsOf before = Rows(*layer);
    Ptr<TOperationTypesMetaRec> type = Type(code);
    Ptr<IParamValues> bag = NewParams({{"Операция.ИД", Variant("8661101")},
                                       {"Операция.ИсходныеДанные", Variant(Ptr<IInterface>(layer))},
                                       {"Операция.ТипОперации", Variant(Ptr<IInterface>(type))}});
    EXPECT_NE(ErrorOfOps([&] { CreateController(type->GetControllerAlias())->Perform(bag.get()); }), "<no error>");
    EXPECT_EQ(Rows(*layer), before) << code;
    ASSERT_TRUE(layer->GetData()->OnPumpRecord());
    layer->GetData()->FirePumpRecord(layer->GetData()->CurrentBuffer());
    // A count of exactly 1 also shows that this handler was not called during the failed run, just
    // by the explicit call above.
    EXPECT_EQ(fired, 1) << code;
  }
}

TEST_F(OperationControllersDbTest, MissingParametersAndMappings) {
  Ptr<ILayer> layer = Opened();
  // Neither the operation's identifier nor its type is given, so the run must stop in the common
  // parameter check. Only the class name in the message is fixed here, not its full wording.
  Ptr<IParamValues> bag = NewParams({{"Операция.ИсходныеДанные", Variant(Ptr<IInterface>(layer))}});
  EXPECT_NE(ErrorOfOps([&] { CreateController(kRelativeChangesControllerName)->Perform(bag.get()); })
                .find("TModificationsController"),
            std::string::npos);
  // Type 4 has no data mapping of its own in the demo.
  EXPECT_EQ(ErrorOfOps([&] { Run(4, *layer, "8661103"); }),
            "Не определен параметр Маппинг.Параметры в настройках операции 4 для слоя Демо.Расходы");
}

TEST_F(OperationControllersDbTest, DescriptionRowsInSlicesListTheKeysPresent) {
  // Adds 300 content rows, each under an operation identifier of its own from 8694400 to 8694699,
  // enough to exceed one slice of the identifier list.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "WITH RECURSIVE n (i) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
       "SELECT 8694100 + i, 8990000, 50, 1 + i, 1, 2, 8694400 + i FROM n");
  // One row loses its article, so its description must list the section as the only key present.
  Exec("UPDATE LayerData SET IntField01 = NULL WHERE ID = 8694100");
  std::string list;
  for (int i = 0; i < 300; ++i) list += (i ? "," : "") + std::to_string(8694400 + i);
  const TBindingParams p{{"Маппинг.Ключи", "Раздел=Раздел,Статья=Статья"}, {"Маппинг.Параметры", "Сумма=Сумма"}};
  Ptr<TStaticSet> mapping = CreateFieldsMapping(p, "", "");
  std::vector<int> openings;
  Ptr<ILayer> proto = manager_->GetLayerPrototype(Variant(kOpsExpenses));
  struct TCount : TBaseObject, virtual IController {
    explicit TCount(std::vector<int>& o) : out(o) {}
    void Perform(IParamValues* params) override {
      Ptr<ILayer> l = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
      // Other openings of the same layer pass here as well; those without the operation filter in
      // their context are not slices and are left out.
      if (l->GetContextParams() && l->GetContextParams()->Has(kModGroupIndexVar))
        out.push_back(l->GetData()->RecordCount());
    }
    // Refers to the vector in the test body, so the controller must not run once that body has
    // ended.
    std::vector<int>& out;
  };
  // Connected to the prototype because the layers in question are opened inside GetOpDesc, where
  // the test cannot reach them.
  proto->ConnectController("ПослеОткрытияДанныхСлоя", Ptr<IController>(Make<TCount>(openings)));
  Ptr<TStaticSet> rows = GetOpDesc(list, kOpsExpenses, *mapping, nullptr, -1);
  EXPECT_EQ(rows->RecordCount(), 300);
  // The list of 300 identifiers is read in two openings, 255 and then the remaining 45, and the
  // rows of both end up in one result.
  EXPECT_EQ(openings, (std::vector<int>{255, 45}));
  int onlySection = 0;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    EXPECT_EQ(rows->FieldByName("Параметры")->AsString(), "Сумма");
    if (rows->FieldByName("Ключи")->AsString() == "Раздел") ++onlySection;
    else EXPECT_EQ(rows->FieldByName("Ключи")->AsString(), "Раздел,Статья");
  }
  EXPECT_EQ(onlySection, 1);
}

// The register's operations and requests, every record.
Ptr<ILayer> OpenRegister(TLayersManager& manager, const char* alias) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  Ptr<IVariables> ctx = CoVariables::Create();
  // Set in the context before Open because it governs which records are loaded, unlike the
  // operation options, which Opened sets afterwards.
  ctx->SetValue("$Version.ВыбратьБезОграничений", Variant(1));
  layer->Open(ctx, true);
  return layer;
}

// "UpdateGroupIndex:F1=V1,F2=V2" per content row, ordered by the row.
std::vector<std::string> ContentRows(TStaticSet& d, std::initializer_list<const char*> fields) {
  std::vector<std::string> out;
  for (d.First(); !d.Eof(); d.Next()) {
    std::string row = d.FieldByName("UpdateGroupIndex")->AsString() + ":";
    // A comma follows each pair, the last one included, so the expected strings end with one.
    for (const char* f : fields) row += std::string(f) + "=" + d.FieldByName(f)->AsString() + ",";
    out.push_back(row);
  }
  // Sorting makes the comparison independent of the order in which the content was loaded; the
  // operation's identifier comes first and so groups the rows.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(OperationControllersDbTest, ExtendedMappingBringsRegisterFieldsIntoTheContent) {
  Ptr<ILayer> ops = OpenRegister(*manager_, kOperationsAlias);
  Ptr<ILayer> requests = OpenRegister(*manager_, kRequestsAlias);
  Ptr<ILayer> amended = Opened();
  Ptr<ILayer> content = Modif_LoadContentForOperations(kOpsExpenses, "8661101,8661102", nullptr, false);
  TStaticSet& c = *content->GetData();
  // Field counts are taken beforehand, so the later checks measure just what the extended mapping
  // added.
  const int contentFields = c.FieldCount();
  const int amendedFields = amended->GetData()->FieldCount();
  // A request's number, a text of the request, an operation's name, an
  // amendment's number onto an existing field; the last item stays and
  // gets a field of the amended layer typed as the content field it takes;
  // a removal of the customisation is no field.
  const std::string rest = Modif_ProcessExtMapping(
      *content, *amended, Variant(Ptr<IInterface>(ops)),
      "Номер=Заявка.Номер,Основание=Заявка.Основание,Имя=Операция.ИмяОперации,Сумма2=Поправка.Номер,"
      "НомерЗаявки=Номер,-Сумма1",
      Variant(Ptr<IInterface>(requests)));
  // Items resolved from the register are consumed, and what is left can go to the ordinary
  // grouping. The removal is passed on untouched.
  EXPECT_EQ(rest, "НомерЗаявки=Номер,-Сумма1");
  // Номер, Основание, Имя and the two register keys; Сумма2 adds nothing.
  EXPECT_EQ(c.FieldCount(), contentFields + 5);
  EXPECT_EQ(c.FieldByName("Номер")->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(c.FieldByName("Основание")->DataType(), TFieldType::ftString);
  EXPECT_EQ(c.FieldByName("Основание")->Size(), 255);
  // Both content rows of an operation receive the same register values. The two operations belong
  // to different requests that share the number 1, so the key fields are what tells them apart,
  // while Сумма2 takes the amendment numbers 1 and 2.
  EXPECT_EQ(ContentRows(c, {"Номер", "Основание", "Имя", "Сумма2", "Modif_ИДЗаявки", "Modif_ИДПоправки"}),
            (std::vector<std::string>{
                "8661101:Номер=1,Основание=Письмо ГРБС,Имя=Рост расходов раздела 1,Сумма2=1,Modif_ИДЗаявки=8664211,"
                "Modif_ИДПоправки=8664111,",
                "8661101:Номер=1,Основание=Письмо ГРБС,Имя=Рост расходов раздела 1,Сумма2=1,Modif_ИДЗаявки=8664211,"
                "Modif_ИДПоправки=8664111,",
                "8661102:Номер=1,Основание=Решение комиссии,Имя=Перераспределение разделов 1 и 2,Сумма2=2,"
                "Modif_ИДЗаявки=8664212,Modif_ИДПоправки=8664112,",
                "8661102:Номер=1,Основание=Решение комиссии,Имя=Перераспределение разделов 1 и 2,Сумма2=2,"
                "Modif_ИДЗаявки=8664212,Modif_ИДПоправки=8664112,"}));
  EXPECT_EQ(amended->GetData()->FieldCount(), amendedFields + 1);
  // Its type follows Номер, which was itself brought into the content by an earlier item of the
  // same mapping, so the items have to be handled in order.
  EXPECT_EQ(amended->GetData()->FieldByName("НомерЗаявки")->DataType(), TFieldType::ftInteger);
  EXPECT_EQ(amended->GetData()->RecordCount(), 3);

  // A plain mapping passes unchanged and adds nothing.
  const int now = c.FieldCount();
  // Without references to the register neither of its layers is needed, and empty variants are
  // accepted for both.
  EXPECT_EQ(Modif_ProcessExtMapping(*content, *amended, Variant(), "Сумма1=Сумма,-Сумма2", Variant()),
            "Сумма1=Сумма,-Сумма2");
  EXPECT_EQ(c.FieldCount(), now);
  // Hostile and incomplete items: a request field without the requests, a
  // register field that is no field of the register, an item without "=".
  const std::string prefix = "Ошибка при расширенной группировке данных поправок слоя Демо.Расходы: \n";
  for (const char* mapping : {"Номер=Заявка.Номер", "X=Операция.НетТакогоПоля", "Операция.ИмяОперации"}) {
    const std::string error = ErrorOfOps([&] {
      Modif_ProcessExtMapping(*content, *amended, Variant(Ptr<IInterface>(ops)), mapping, Variant());
    });
    // Searching backwards from position 0 can match only at the very start, so this means that the
    // message begins with the prefix. The next check asks for a specific cause after it.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << mapping << ": " << error;
    EXPECT_GT(error.size(), prefix.size()) << mapping;
  }
}

TEST_F(OperationControllersDbTest, RelativeChangesCarryTheRequestNumberAndTheDefaults) {
  // Two fields of the layer with defaults: new rows take them, rows that
  // exist keep theirs.
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width, FieldSize, DefaultValue) VALUES (8694031, 8990000, 'Пометка', 'Пометка', "
       "'StrField00', 3, 2, 60, 10, 20, 'новая')");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition, Width, DefaultValue) VALUES (8694032, 8990000, 'Уровень', 'Уровень', 'IntField02', 1, 2, "
       "70, 6, '7')");
  Ptr<ILayer> ops = OpenRegister(*manager_, kOperationsAlias);
  Ptr<ILayer> requests = OpenRegister(*manager_, kRequestsAlias);
  // The first item brings the request number into the content, and the second folds it with max()
  // into a field of the amended layer. An aggregate is needed because several content rows may be
  // grouped into one.
  Ptr<ILayer> layer = Opened({{"Поправки.ДопМаппинг", Variant("Номер=Заявка.Номер,НомерЗаявки=max(Номер)")}});
  Run(1, *layer, "8661101",
      {{"Поправки.сОперации", Variant(Ptr<IInterface>(ops))}, {"Поправки.сЗаявки", Variant(Ptr<IInterface>(requests))}});
  // The sums equal those of the plain run of this operation; the additional mapping and the new
  // fields must not disturb them.
  EXPECT_EQ(Rows(*layer),
            (RowsOf{"1.1 2500 2700 8990011", "1.2 500 550 8990012", "2.1 300 300 8990013", "3.1 200 250 -4"}));
  std::vector<std::string> extra;
  TStaticSet& d = *layer->GetData();
  for (d.First(); !d.Eof(); d.Next())
    extra.push_back(d.FieldByName("НомерЗаявки")->AsString() + "/" + d.FieldByName("Пометка")->AsString() + "/" +
                    d.FieldByName("Уровень")->AsString());
  // Row 1.1 existed, so it gets the request number but no defaults. Rows 1.2 and 2.1 are not
  // touched by the operation and stay empty, and the inserted 3.1 has the number and both
  // defaults, the text '7' arriving as 7 in an integer field.
  EXPECT_EQ(extra, (std::vector<std::string>{"1//", "//", "//", "1/новая/7"}));
  EXPECT_FALSE(d.OnPumpRecord());
}

}  // namespace
}  // namespace vt
