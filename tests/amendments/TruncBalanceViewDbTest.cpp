// The balancing table's screen pieces through the unit's registered names
// over a demo project: the basis grid's stacked title columns, the plan
// years of captions, the detail of a sum read from the register's storage
// (a small register of amendment 8710001 with four requests and their
// operations on "Демо.Расходы"), the tabs of the basis types, the screen's
// binds, the side picture of a basis row and the filter of the lower basis
// by the rows selected in the upper grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceGrid.h"
#include "lib/amendments/TruncBalanceView.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// This initializer runs before main, and so before EnsureApplication in SetUp can start the user
// interface. The third argument 0 of setenv keeps a QT_QPA_PLATFORM already set in the
// environment. The comma operator drops setenv's result, so the flag is true whatever setenv
// returns.
const bool kOffscreenTruncBalanceView = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Ends with a dot, so that a controller's short name is appended to it directly.
constexpr const char* kViewPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";
const std::string kCrLf = "\r\n";

// Amendment 8710001 (№ 7, build 1): request № 1 accepted, № 2 and № 3 not,
// № 4 without operations; an operation per request on "Демо.Расходы" with
// a row for section 1 article 1. A basis for the side pictures.
const char* const kViewTestSql[] = {
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, NaturalKey) "
    "VALUES (8710001, 8664100, 8710001, 8664001, 7, 'Поправка 7', '8710001')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, DateField00, "
    "IntField05, NaturalKey) VALUES (8710011, 8664200, 8710011, 8710001, 1, 'Первая', 1, '2026-10-05', 1, '8710011')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, "
    "NaturalKey) VALUES (8710012, 8664200, 8710012, 8710001, 2, 'Вторая', 2, 1, '8710012')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, "
    "NaturalKey) VALUES (8710013, 8664200, 8710013, 8710001, 3, 'Третья', 3, 1, '8710013')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, "
    "NaturalKey) VALUES (8710014, 8664200, 8710014, 8710001, 4, 'Четвёртая', 4, 1, '8710014')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
    "StrField01, StrField02, NaturalKey) VALUES (8710021, 8664300, 8710021, 8710011, 2, 0, 1, 'Раз', 'Демо.Расходы', "
    "'Демо.Расходы', '8710021')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
    "StrField01, StrField02, NaturalKey) VALUES (8710022, 8664300, 8710022, 8710012, 2, 0, 1, 'Два', 'Демо.Расходы', "
    "'Демо.Расходы', '8710022')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
    "StrField01, StrField02, NaturalKey) VALUES (8710023, 8664300, 8710023, 8710013, 2, 0, 2, 'Три', 'Демо.Расходы', "
    "'Демо.Расходы', '8710023')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
    "UpdateStatus, UpdateGroupIndex) VALUES (8710031, 8990000, 1, 1, 10, 11, 12, 1, 8710021)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
    "UpdateStatus, UpdateGroupIndex) VALUES (8710032, 8990000, 1, 1, 20, 21, 22, 1, 8710022)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, FloatField01, FloatField02, "
    "UpdateStatus, UpdateGroupIndex) VALUES (8710033, 8990000, 1, 1, 30, 31, 32, 1, 8710023)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8710100, 'Базис картинок', 1, 'LayerData', 0, 0, 'Тест.БазисКартинок', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8710101, 8710100, 'Count', 'Count', 'FloatField00', 2, 2, 10, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8710102, 8710100, 'CntRecFromNextBasis', 'Из нижнего', 'FloatField01', 2, 2, 20, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8710103, 8710100, 'ЗаписьВставлена', 'Вставлена', 'IntField00', 1, 2, 30, 6)",
    "INSERT INTO LayerData (ID, LayerRef, FloatField00, FloatField01, IntField00) VALUES (8710191, 8710100, 2, 3, 0)",
    "INSERT INTO LayerData (ID, LayerRef, FloatField00, FloatField01, IntField00) VALUES (8710192, 8710100, 2, 1, 1)",
    "INSERT INTO LayerData (ID, LayerRef, FloatField00, FloatField01, IntField00) VALUES (8710193, 8710100, 1, 0, 0)",
};

// A bind whose ends are the names given; connecting does nothing else.
class TRecordingBind : public TAbstractObjectsBind {
 public:
  using TAbstractObjectsBind::TAbstractObjectsBind;
  // Counts the connect calls made with an empty name. Calls that name an end are let through
  // uncounted, so one Connect over a bind with many ends is expected to leave 1 here.
  int connects = 0;

 protected:
  void InternalConnect(const std::string& name) override {
    if (name.empty()) ++connects;
  }
  void InternalDisconnect(const std::string&) override {}
};

// Turns a thrown exception into its message, so that a test can search it for a word. When nothing
// is thrown the marker comes back instead. It contains none of the searched words, so find gives
// npos and the expectation fails. What does not derive from std::exception passes through to the
// test framework.
std::string ErrorOfView(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Fixture that gives each test its own copy of a demo database made once per suite, with the small
// register of kViewTestSql added to the copy. It also owns the form and the binds a test makes,
// and undoes them in a fixed order. A test may therefore change rows and layers freely without the
// next one seeing it.
class TruncBalanceViewDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-view"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenTruncBalanceView);
    EnsureApplication();
    // The callback registers the condition constructor and the save builders as part of starting
    // the manager. The rows are added afterwards, as they go in through the query manager of the
    // started manager.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // Parameters are reset before each statement, as the same query manager may still hold those
    // of an earlier query. The statements carry their values inline and bind nothing themselves.
    for (const char* sql : kViewTestSql) {
      auto qm = manager_->GetQueryManager();
      qm->ResetParams();
      qm->ProcessQuery(false, sql);
    }
    // The inserted rows include a layer definition with its fields ("Тест.БазисКартинок") besides
    // plain data. Restarting after the last insert lets the tests open their layers from a manager
    // started over the complete set; moving it above the loop would leave that definition out of
    // the start.
    Restart();
    // Scripted answers and texts are shared between tests, so both are emptied here and again in
    // TearDown. A leftover answer would otherwise be taken by the first dialog of another test.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  // The order matters: binds are finalized first, while the controls and the manager they may
  // refer to still exist, then the form goes with its grids and tabs, and the manager is taken
  // down last by the base class.
  void TearDown() override {
    for (auto& b : binds_) b->Finalize();
    binds_.clear();
    form_.reset();
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    TDemoManagerCase::TearDown();
  }
  // Opens a layer with the given context values. The variables are filled before Open, since the
  // layer takes its restriction from them at that point: {"$Layer.ИД", 8710021} leaves the
  // operations of that identifier. Callers keep the returned pointer for as long as they use the
  // raw dataset from GetData.
  Ptr<ILayer> Open(const std::string& alias, std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    for (const auto& [n, v] : context) vars->SetValue(n, v);
    layer->Open(vars, false);
    return layer;
  }
  // Performs the controller registered under the prefixed name and hands back the same bag.
  // Controllers write their answers into it, for example "Результат" or "Индекс", so a caller
  // reads the outcome from the return value.
  Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    CreateController(std::string(kViewPrefix) + name)->Perform(bag.get());
    return bag;
  }
  // Made on first use, so a test that needs no controls creates no form. The later calls in that
  // test share the one form.
  TForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm>();
      form_->SetBounds(0, 0, 700, 300);
    }
    return *form_;
  }
  TCoolGrid* GridOver(TStaticSet* data, const std::string& name = "Grid") {
    auto* grid = NewControl<TCoolGrid>(&Form(), name);
    grid->SetDataSet(data);
    return grid;
  }
  // The detail text of the row (section, article) of "Демо.Расходы".
  std::string Detail(int section, int article, const std::string& item, std::int64_t request, bool combined,
                     const std::string& amendments = "8710001") {
    // The loop leaves the dataset's cursor on the wanted row, because DetailSummText is given the
    // dataset and no key. If the loop runs off the end, the expectation reports the missing row
    // but the call still goes on. The second "8710001" is the current amendment, apart from the
    // list in amendments, and the last argument is build 1.
    Ptr<ILayer> basis = Open("Демо.Расходы");
    TStaticSet& d = *basis->GetData();
    for (d.First(); !d.Eof(); d.Next())
      if (d.FieldByName("Раздел")->AsInteger() == section && d.FieldByName("Статья")->AsInteger() == article) break;
    EXPECT_FALSE(d.Eof());
    return truncbalance::DetailSummText(d, item, amendments, "8710001", request, combined, 1);
  }
  // Every bind made here is also kept in binds_, which is how TearDown finds it to finalize it,
  // even when an assertion ends the test early.
  Ptr<TRecordingBind> Bind(std::vector<std::string> ends) {
    auto b = Make<TRecordingBind>(std::move(ends));
    binds_.push_back(b);
    return b;
  }

  std::unique_ptr<TForm> form_;
  std::vector<Ptr<TRecordingBind>> binds_;
  // Path of the suite's template database. It is static because SetUpTestSuite makes it before any
  // fixture object exists; tests open copies and leave the template itself unchanged.
  static std::string template_;
};
std::string TruncBalanceViewDb::template_;

TEST_F(TruncBalanceViewDb, TheScreenNamesAreRegistered) {
  for (const char* name : {"ПодготовитьГридБазиса", "ДетализироватьСумму", "ПодготовитьПредаствление",
                           "СвязатьПредставлениеСМенеджеромТаблицы", "СвязатьСписокОперацийСДаннымиОпераций",
                           "СвязатьДанныеОперацииСПредставлением", "БазисПолучитьИндексКартинки",
                           "ПолучитьФильтрПоВыделеннымЗаписямБазиса", "ПолучитьСледующийБазис",
                           "НастроитьОбъектыИнтерфейсаПоПравам"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CreateController(std::string(kViewPrefix) + name));
    // A name could be created and still be listed as pending, so the list is searched as well. The
    // names are compared with the prefix, in the form in which they are registered.
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, std::string(kViewPrefix) + name);
  }
  // Doing nothing with anything.
  EXPECT_NO_THROW(Run("ПолучитьСледующийБазис", {}));
}

TEST_F(TruncBalanceViewDb, TitleColumnsStackThePlanYearsAndTheGridIsSetUp) {
  auto data = Make<TStaticSet>();
  // Сумма2Upd is left out while Сумма2 and Сумма2End are there. This makes the changes column
  // stack two values and an empty third line, whereas the final sums have all three.
  for (const char* f : {"Сумма", "Сумма1", "Сумма2", "СуммаUpd", "Сумма1Upd", "СуммаEnd", "Сумма1End", "Сумма2End",
                        "ИзменениеСуммы", "КонечнаяСумма", "Заголовок1"})
    data->AddFieldDef(f, TFieldType::ftFloat);
  data->AddFieldDef("FacialAccCls", TFieldType::ftInteger);
  data->Open();
  data->Append();
  auto set = [&](const char* f, double v) { data->FieldByName(f)->SetAsFloat(v); };
  set("Сумма", 1000);
  set("Сумма1", 2000);
  set("Сумма2", 3000);
  set("СуммаUpd", 1234.5);
  set("Сумма1Upd", -7);
  set("СуммаEnd", 2234.5);
  set("Сумма1End", 1993);
  set("Сумма2End", 3000);
  data->Post();
  TCoolGrid* grid = GridOver(data.get());
  grid->CreateDefaultColumns();
  // The options and flags that the controller has to clear are switched on first, otherwise the
  // checks below would pass on a grid it had not touched. The bit 0x02 is added as one that must
  // survive.
  grid->SetOptions(grid->Options() | cgoMultiAssign);
  grid->SetFlags(grid->Flags() | cgfFocusFrame | cgfSelectedTitle | 0x02);
  for (TColumn* c : grid->ActiveColumns()) c->Title.Options |= ctoFieldColumn;
  Run("ПодготовитьГридБазиса", {{"Грид", ObjectValue(grid)}});

  EXPECT_FALSE(grid->Options() & cgoMultiAssign);
  EXPECT_EQ(grid->Flags(), 0x02u) << "other bits stay";
  EXPECT_FALSE(grid->ColumnByFieldName("FacialAccCls")->Visible());
  for (TColumn* c : grid->ActiveColumns()) EXPECT_FALSE(c->Title.Options & ctoFieldColumn) << c->FieldName;
  // A year whose family column is missing keeps its line.
  EXPECT_EQ(grid->ColumnByFieldName("ИзменениеСуммы")->ViewText(), "1 234.50" + kCrLf + "-7.00" + kCrLf);
  // The lines are the dataset's СуммаEnd, Сумма1End and Сумма2End in year order, so 2234.5, 1993
  // and 3000 appear with a blank between thousands and two decimals. Заголовок1 below stacks the
  // plain sums in the same way.
  EXPECT_EQ(grid->ColumnByFieldName("КонечнаяСумма")->ViewText(),
            "2 234.50" + kCrLf + "1 993.00" + kCrLf + "3 000.00");
  EXPECT_EQ(grid->ColumnByFieldName("Заголовок1")->ViewText(), "1 000.00" + kCrLf + "2 000.00" + kCrLf + "3 000.00");
  struct TCase {
    const char* field;
    bool collapsed;
    int alignment;
  } cases[] = {{"ИзменениеСуммы", false, -1}, {"КонечнаяСумма", true, -1}, {"Заголовок1", true, 1}};
  // ИзменениеСуммы is the one title of the three left expanded, and Заголовок1 the one with an
  // alignment of its own. Each needs OnGetDrawInfo as well as word wrap.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field);
    TColumn* col = grid->ColumnByFieldName(c.field);
    EXPECT_TRUE(col->WordWrap);
    EXPECT_EQ(col->Title.Collapsed, c.collapsed);
    EXPECT_EQ(col->Alignment, c.alignment);
    EXPECT_TRUE(col->OnGetDrawInfo);
  }
  // Title and family columns as wide as the plain sum; rows hold three lines.
  for (const char* f : {"ИзменениеСуммы", "КонечнаяСумма", "Заголовок1", "СуммаUpd", "Сумма1End"})
    EXPECT_EQ(grid->ColumnByFieldName(f)->Width, grid->ColumnByFieldName("Сумма")->Width) << f;
  // Only a lower bound is checked, since the grid may add its own padding to the three text lines
  // and the font depends on the machine.
  EXPECT_GE(grid->RowHeight(), 3 * grid->fontMetrics().height());
  // A plain sum column keeps its own text; a year without a grid column
  // leaves its line empty.
  EXPECT_FALSE(grid->ColumnByFieldName("Сумма")->OnGetText);
  // The same data under fewer columns shows what decides a line. Сумма and Сумма2 are present, so
  // years 0 and 2 print 2234.5 and 3000 from the End fields, although those fields have no column
  // here. Сумма1 has none, so its line stays empty even though the dataset holds 1993 in
  // Сумма1End.
  TCoolGrid* narrow = GridOver(data.get(), "Narrow");
  narrow->ClearColumns();
  for (const char* f : {"Сумма", "Сумма2", "КонечнаяСумма"}) narrow->AddColumn(f);
  Run("ПодготовитьГридБазиса", {{"Грид", ObjectValue(narrow)}});
  EXPECT_EQ(narrow->ColumnByFieldName("КонечнаяСумма")->ViewText(), "2 234.50" + kCrLf + kCrLf + "3 000.00");
  // Not a grid view.
  EXPECT_NE(ErrorOfView([&] { Run("ПодготовитьГридБазиса", {{"Грид", Variant("Грид")}}); }).find("Грид"),
            std::string::npos);
}

// A screen makes the named objects of the table through the controller
// "Платформа.СоздатьОбъект" (their factories make them only for an
// interface): a new manager each time; a cursor for its basis type.
TEST_F(TruncBalanceViewDb, ScreensMakeTheNamedObjectsOfTheTable) {
  // Makes an object by name through the controller and returns what it left under "Объект". The
  // initialization entry is added only when there is something to pass, so the managers below are
  // made without the key at all.
  auto make = [](const char* name, Ptr<IParamValues> init) {
    Ptr<IParamValues> bag = NewParams({{"ИмяОбъекта", Variant(name)}});
    if (init) bag->Set_Value("ПараметрыИнициализации", Variant(Ptr<IInterface>(init)));
    CreateController("Платформа.СоздатьОбъект")->Perform(bag.get());
    return bag->Get_Value("Объект");
  };
  // Both managers are held at the same time, so two different addresses mean two objects and not
  // one address used again after the first was freed.
  Variant first = make(kTruncBalanceManName, nullptr), second = make(kTruncBalanceManName, nullptr);
  ASSERT_TRUE(Query<ITruncBalanceManItf>(first.AsItf<IObject>()));
  EXPECT_NE(first.AsItf<IObject>(), second.AsItf<IObject>());
  for (const Variant& v : {first, second}) v.AsItf<IObject>()->Finalize();
  // Basis type 0 is the expenses, whose key mapping pairs "Раздел" with "Раздел". The cursor gets
  // its type from the initialization bag, as it has no other way to know which basis it runs over.
  Variant cursor = make(kBasisesCursorName, NewParams({{"ТипБазиса", Variant(0)}}));
  ASSERT_TRUE(cursor.AsItf<IObject>());
  EXPECT_EQ(cursor.AsItf<IObject>()->Get_PropValue("МаппингКлючей").AsString(), "Раздел=Раздел");
  cursor.AsItf<IObject>()->Finalize();
  // An unknown name is answered with an empty object and no exception, so a caller has to test the
  // result before using it.
  EXPECT_FALSE(make("НетТакогоОбъекта", nullptr).AsItf<IObject>());
}

TEST_F(TruncBalanceViewDb, CaptionsTakeThePlanYearsOfTheLayersContext) {
  Ptr<ILayer> layer = Open("Демо.Расходы");
  // The position in this list is the number in the tag: the bare tag takes 2025, the one ending in
  // 1 takes 2026 and the one ending in 2 takes 2027. An index past the end, such as 9 in the cases
  // below, has no year.
  EXPECT_EQ(truncbalance::GetQuillYears(layer.get()), (std::vector<std::string>{"2025", "2026", "2027"}));
  struct TCase {
    const char* caption;
    const char* want;
  } cases[] = {
      {"Сумма на <Квилл.ПлановыйГод1> год", "Сумма на 2026 год"},
      {"<Квилл.ПлановыйГод> и <Квилл.ПлановыйГод>", "2025 и 2025"},
      {"<Квилл.ПлановыйГод2>/<Квилл.ПлановыйГод1>", "2027/<Квилл.ПлановыйГод1>"},
      {"Сумма без года", "Сумма без года"},
      {"<Квилл.ПлановыйГод9> год", "<Квилл.ПлановыйГод9> год"},
      {"обрыв <Квилл.ПлановыйГод", "обрыв <Квилл.ПлановыйГод"},
      {"", ""},
  };
  // The cases fix how tags are replaced. A repeated tag is replaced at each place, but in a
  // caption with two different tags the first one is filled and the other stays as written. A tag
  // without a year and a tag without its closing bracket also leave the caption unchanged.
  for (const TCase& c : cases) EXPECT_EQ(truncbalance::InsertYear(c.caption, layer.get()), c.want) << c.caption;
}

TEST_F(TruncBalanceViewDb, TheDetailDialogOffersSeparateOrCombinedBlocks) {
  // The argument is true for separate blocks, the opposite sense of the combined flag that
  // DetailSummText takes. Passing one for the other would offer items that do not fit the text's
  // mode.
  EXPECT_EQ(truncbalance::DetailSummItems(true),
            (std::vector<std::string>{"Исходная сумма", "Сумма заявок ДО", "Сумма заявок ПОСЛЕ", "Конечная сумма"}));
  EXPECT_EQ(truncbalance::DetailSummItems(false),
            (std::vector<std::string>{"Исходная сумма", "Сумма заявок ДО и ПОСЛЕ", "Конечная сумма"}));
}

TEST_F(TruncBalanceViewDb, DetailTextsOfEveryModeComeFromTheRegister) {
  // Sums of the basis row for section 1 article 1 itself, one per plan year. They open the base
  // text and the final text, while the before and after modes begin straight with the operations.
  const std::string base = "Исходные суммы: Сумма = 1000     Сумма (год 1) = 1100     Сумма (год 2) = 1200" + kCrLf;
  // An operation block starts with a line break and ends without one, so blocks join by plain
  // concatenation. The numbers come from the stored rows: amendment 7, request 1, operation 1, and
  // 10, 11 and 12 from the operation's row.
  const std::string op1 = kCrLf + "Поправка №7:Заявка №1:Операция №1" + kCrLf + "Сумма = 10     Сумма (год 1) = 11     Сумма (год 2) = 12";
  const std::string op2 = kCrLf + "Поправка №7:Заявка №2:Операция №1" + kCrLf + "Сумма = 20     Сумма (год 1) = 21     Сумма (год 2) = 22";
  // The operation number is the stored one and not a running count over the list: the third
  // request's single operation is stored with number 2.
  const std::string op3 = kCrLf + "Поправка №7:Заявка №3:Операция №2" + kCrLf + "Сумма = 30     Сумма (год 1) = 31     Сумма (год 2) = 32";
  // A part without operations is still reported, by a line saying that it equals zero, and titled
  // is used when there are operations to list. Both begin and end with a line break, so the parts
  // of a final text can be set one after another.
  auto zero = [&](const std::string& t) { return kCrLf + t + " равна нулю" + kCrLf; };
  auto titled = [&](const std::string& t) { return kCrLf + t + ":" + kCrLf; };
  // In the separate final text for request 8710012, op1 stands twice: once under the base sums as
  // the accepted operation and once as the request before the current one. Then op3 follows as
  // after and op2 as the current request. Request 8710014 has no operations, so its combined text
  // lists op1 to op3 as the others and ends with the zero line for itself.
  struct TCase {
    const char* what;
    std::string item;
    std::int64_t request;
    bool combined;
    std::string want;
  } cases[] = {
      // Base mode counts the accepted request only.
      {"base", "Исходная сумма", 8710013, false, base + op1},
      {"before the third", "Сумма заявок ДО", 8710013, false, op1 + op2},
      {"before the first", "Сумма заявок ДО", 8710011, false, zero("Сумма заявок ДО")},
      {"after the first", "Сумма заявок ПОСЛЕ", 8710011, false, op2 + op3},
      {"after the last", "Сумма заявок ПОСЛЕ", 8710014, false, zero("Сумма заявок ПОСЛЕ")},
      {"before and after", "Сумма заявок ДО и ПОСЛЕ", 8710012, true, op1 + op3},
      {"end, separate", "Конечная сумма", 8710012, false,
       base + op1 + kCrLf + titled("Сумма заявок ДО") + op1 + kCrLf + titled("Сумма заявок ПОСЛЕ") + op3 + kCrLf +
           titled("Сумма текущей заявки") + op2},
      {"end, combined, a request without operations", "Конечная сумма", 8710014, true,
       base + op1 + kCrLf + titled("Сумма заявок ДО и ПОСЛЕ") + op1 + op2 + op3 + kCrLf +
           zero("Сумма текущей заявки")},
  };
  for (const TCase& c : cases) EXPECT_EQ(Detail(1, 1, c.item, c.request, c.combined), c.want) << c.what;
  // A row no operation reaches.
  EXPECT_EQ(Detail(1, 2, "Исходная сумма", 0, false), "");
  // The base mode gives an empty text for such a row, but the final mode spells out every part, so
  // that the reader sees that each was looked at. The controller relies on the empty text to show
  // a message of its own.
  EXPECT_EQ(Detail(1, 2, "Конечная сумма", 8710012, false),
            "Исходные суммы равны нулю" + kCrLf + zero("Сумма заявок ДО") + kCrLf + zero("Сумма заявок ПОСЛЕ") + kCrLf +
                zero("Сумма текущей заявки"));
  // Lists: empty runs no query; anything but numbers is refused.
  EXPECT_EQ(Detail(1, 1, "Исходная сумма", 0, false, ""), "");
  // The last entry shows that even a quoted number is refused: 8710001 alone is accepted in the
  // cases above, so the error comes from the quoted 1 after the comma.
  for (const char* hostile : {"8710001,1) or (1=1", "8710001;drop table LayerData", "x", "8710001,\"1\""}) {
    SCOPED_TRACE(hostile);
    EXPECT_NE(ErrorOfView([&] { Detail(1, 1, "Исходная сумма", 0, false, hostile); }).find("не число"),
              std::string::npos);
  }
}

TEST_F(TruncBalanceViewDb, TheDetailControllerShowsTheChosenText) {
  Ptr<ILayer> basis = Open("Демо.Расходы");
  TCoolGrid* grid = GridOver(basis->GetData());
  TStaticSet& d = *basis->GetData();
  // Moves the shared cursor to section 1 article 2, which has no operations. The grid shows this
  // same dataset, so the controller finds the row through the grid and needs no key in the bag.
  for (d.First(); !d.Eof(); d.Next())
    if (d.FieldByName("Раздел")->AsInteger() == 1 && d.FieldByName("Статья")->AsInteger() == 2) break;
  // Identifiers are passed as text, as a screen's entries may hold them. "ДоИПосле" is false, so
  // the dialog offers the four separate items and not the combined one.
  auto run = [&](const char* amendments) {
    return Run("ДетализироватьСумму", {{"Таблица", ObjectValue(grid)},
                                       {"ПоправкиИД", Variant(amendments)},
                                       {"ПоправкаИД", Variant("8710001")},
                                       {"ЗаявкаИД", Variant("8710012")},
                                       {"ДоИПосле", Variant(false)},
                                       {"КодСборки", Variant("1")}});
  };
  // Cancelled: nothing shown.
  ScriptedDialogs()->PushAnswer(mrCancel);
  // Cancelling leaves the result empty, which differs from an answer with an empty text.
  EXPECT_TRUE(run("8710001")->Get_Value("Результат").IsClear());
  // OK on the base sum of a row no accepted operation reaches.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("Исходная сумма");
  // DetailSummText gives an empty text for the base sum of this row, and the controller puts this
  // sentence in its place so that the dialog is not blank.
  EXPECT_EQ(run("8710001")->Get_Value("Результат").AsString(),
            "К исходным суммам не применяется ни одна утвержденная операция");
  std::vector<std::string> captions;
  for (const auto& j : ScriptedDialogs()->Journal()) captions.push_back(j.text);
  // The journal covers both runs since SetUp reset it. The cancelled run left just the choice
  // dialog; the confirmed one left the choice and then the dialog with the text, titled by the
  // chosen item.
  EXPECT_EQ(captions, (std::vector<std::string>{"Выберите сумму для детализации", "Выберите сумму для детализации",
                                                "Детализация: Исходная сумма"}));
  // An item the dialog does not offer; a missing entry names the class.
  DialogTexts::Push("Сумма заявок ДО и ПОСЛЕ");
  // The combined item exists, but it belongs to the other mode and is not in the list while
  // "ДоИПосле" is false. The error names the text that was asked for.
  EXPECT_NE(ErrorOfView([&] { run("8710001"); }).find("Сумма заявок ДО и ПОСЛЕ"), std::string::npos);
  EXPECT_NE(ErrorOfView([&] { Run("ДетализироватьСумму", {{"Таблица", ObjectValue(grid)}}); })
                .find("TGetDetailSummController"),
            std::string::npos);
}

TEST_F(TruncBalanceViewDb, TabsOfTheBasisTypesAreAddedOnce) {
  auto* tabs = NewControl<TTabControl>(&Form(), "Tabs");
  // One of the three tabs exists beforehand, with the object value 1 that its basis type has. It
  // must come out second and not twice, and running the controller again must not add a second
  // set.
  tabs->AddTab("Доходы", Variant(1));
  Run("ПодготовитьПредаствление", {{"ПанельЗакладок", ObjectValue(tabs)}});
  Run("ПодготовитьПредаствление", {{"ПанельЗакладок", ObjectValue(tabs)}});
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Расходы", "Доходы", "Источники"}));
  // A tab carries its basis type as its object: 0 for expenses and 2 for sources.
  // TheSelectedTabBindsItsManager depends on this value when it picks the manager, and not on the
  // tab's caption.
  EXPECT_EQ(tabs->TabObject(0).AsInt(), 0);
  EXPECT_EQ(tabs->TabObject(2).AsInt(), 2);
  EXPECT_EQ(tabs->TabWidth(), 90);
  EXPECT_NE(ErrorOfView([&] { Run("ПодготовитьПредаствление", {}); }).find("TPrepareTruncBalanceViewController"),
            std::string::npos);
}

TEST_F(TruncBalanceViewDb, TheSelectedTabBindsItsManager) {
  auto* tabs = NewControl<TTabControl>(&Form(), "Tabs");
  for (int i = 0; i < 4; ++i) tabs->AddTab("Т" + std::to_string(i), Variant(i));
  const std::vector<std::string> ends = {"Модель", "Расходы", "Доходы", "Источники", "Представление", "СвязьБазис",
                                         "СвязьСпискаОпераций", "АспектГруппировки", "СвязьДанныеОперации",
                                         "СвязьДанныеОперацийСБазисом", "Операции", "СвязьМодельСоСписком",
                                         "ПодТипыОпераций", "СхемаБоковыхКартинок", "СвязьОбщиеОстаткиСБазисом",
                                         "СвязьОстаткиПоЛимитамСБазисом"};
  std::vector<Ptr<IInterface>> managers;
  // Three plain objects stand for the managers. They need no behaviour, because the checks compare
  // which object was put in and call nothing on it.
  for (int i = 0; i < 3; ++i) managers.push_back(Ptr<IInterface>(Ptr<IObject>(Make<TBaseObject>())));
  struct TCase {
    int tab;
    int model;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  // The tab with object 3 belongs to no basis type and falls back to the manager of the expenses,
  // so the model end is filled for it too.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.tab);
    tabs->SetTabIndex(c.tab);
    // A new bind for each case, so that connects starts from 0 and the ends of the previous tab
    // cannot make a check pass.
    auto bind = Bind(ends);
    auto other = Make<TBaseObject>();
    Ptr<IParamValues> bag = NewParams({{"ПанельЗакладок", ObjectValue(tabs)},
                                       {"Расходы", Variant(managers[0])},
                                       {"Доходы", Variant(managers[1])},
                                       {"Источники", Variant(managers[2])},
                                       {"Связь", Variant(Ptr<IInterface>(Ptr<IObjectsBind>(bind)))}});
    // One object serves all nine ends, since here it matters only that an end was filled. "Модель"
    // is not in the bag: the controller derives it from the tab.
    for (const char* n : {"Представление", "СвязьБазис", "СвязьСпискаОпераций", "СвязьДанныеОперации",
                          "СвязьДанныеОперацийСБазисом", "Операции", "СвязьМодельСоСписком", "ПодТипыОпераций",
                          "СхемаБоковыхКартинок"})
      bag->Set_Value(n, Variant(Ptr<IInterface>(Ptr<IObject>(other))));
    CreateController(std::string(kViewPrefix) + "СвязатьПредставлениеСМенеджеромТаблицы")->Perform(bag.get());
    EXPECT_EQ(bind->Get_Obj("Модель"), managers[static_cast<std::size_t>(c.model)]);
    EXPECT_EQ(bind->Get_Obj("Доходы"), managers[1]);
    EXPECT_TRUE(bind->Get_Obj("СхемаБоковыхКартинок"));
    EXPECT_FALSE(bind->Get_Obj("АспектГруппировки")) << "not given";
    // Three ends were given nothing ("АспектГруппировки" and the two for remainders), yet the bind
    // must connect, and once only: connecting after each end would raise the counter.
    EXPECT_TRUE(bind->Connected());
    EXPECT_EQ(bind->connects, 1);
  }
}

TEST_F(TruncBalanceViewDb, OperationDataIsBoundOnlyWithOperations) {
  const std::vector<std::string> ends = {"Представление", "Модель"};
  auto view = Make<TBaseObject>();
  // The list of operations goes in both as the list and as the model. When it has rows the
  // controller replaces the model by the detail layer of the current operation, which the alias
  // check below confirms.
  auto run = [&](const Ptr<ILayer>& opers, const Ptr<TRecordingBind>& bind) {
    Run("СвязатьДанныеОперацииСПредставлением", {{"Представление", Variant(Ptr<IInterface>(Ptr<IObject>(view)))},
                                                   {"Модель", Variant(Ptr<IInterface>(opers))},
                                                   {"Связь", Variant(Ptr<IInterface>(Ptr<IObjectsBind>(bind)))},
                                                   {"СписокОпераций", Variant(Ptr<IInterface>(opers))}});
  };
  // No operation has the identifier -1, so the layer opens without rows. The bind must then stay
  // unconnected and its model end empty, although a model was in the bag.
  Ptr<ILayer> none = Open("РеестрПоправок.ПоправкиКЗакону.Операции", {{"$Layer.ИД", Variant(-1)}});
  auto empty = Bind(ends);
  run(none, empty);
  EXPECT_FALSE(empty->Connected());
  EXPECT_FALSE(empty->Get_Obj("Модель"));
  Ptr<ILayer> opers = Open("РеестрПоправок.ПоправкиКЗакону.Операции", {{"$Layer.ИД", Variant(8710021)}});
  auto bound = Bind(ends);
  run(opers, bound);
  EXPECT_TRUE(bound->Connected());
  auto detail = Query<ILayer>(bound->Get_Obj("Модель"));
  ASSERT_TRUE(detail);
  // The detail is a layer of the basis the operation is written for: operation 8710021 stores
  // "Демо.Расходы", and so the operation's data opens under that alias.
  EXPECT_EQ(detail->GetAlias(), "Демо.Расходы");
  // Drops the ends here, as they hold layers opened in this test, and does not leave them filled
  // until TearDown.
  bound->Clear();
  // The operations list's binds.
  const std::vector<std::string> listEnds = {"СвязьДанныеОперации", "СписокОпераций", "ПредставлениеДанныеОпераций",
                                             "Базис", "СвязьДанныеОперацийСБазисом", "Операции", "Поправка",
                                             "МенеджерТаблицы"};
  auto list = Bind(listEnds);
  Ptr<IParamValues> bag = NewParams({{"Связь", Variant(Ptr<IInterface>(Ptr<IObjectsBind>(list)))}});
  // The table's manager is the one end not supplied. The bind still has to connect, so that entry
  // is optional, whereas a bag with nothing but the bind is refused further down.
  for (const std::string& n : listEnds)
    if (n != "МенеджерТаблицы") bag->Set_Value(n, Variant(Ptr<IInterface>(Ptr<IObject>(view))));
  CreateController(std::string(kViewPrefix) + "СвязатьСписокОперацийСДаннымиОпераций")->Perform(bag.get());
  EXPECT_TRUE(list->Connected());
  EXPECT_TRUE(list->Get_Obj("Поправка"));
  EXPECT_FALSE(list->Get_Obj("МенеджерТаблицы"));
  bag->Set_Value("Поправка", Variant());
  bag = NewParams({{"Связь", Variant(Ptr<IInterface>(Ptr<IObjectsBind>(list)))}});
  EXPECT_NE(ErrorOfView([&] {
              CreateController(std::string(kViewPrefix) + "СвязатьСписокОперацийСДаннымиОпераций")->Perform(bag.get());
            }).find("TConnectOpersListToDataOpers"),
            std::string::npos);
}

TEST_F(TruncBalanceViewDb, SidePicturesTellHowARowCameIn) {
  Ptr<ILayer> basis = Open("Тест.БазисКартинок");
  TStaticSet& d = *basis->GetData();
  struct TCase {
    const char* what;
    bool stored;
    double count, lower;
    int inserted;
    int index;  // -1: no answer
    const char* hint;
  } cases[] = {
      {"new, from below", false, 1, 1, 0, 1, "Запись вставлена из нижнего базиса"},
      {"new, by an operation", false, 2, 1, 0, 0, "Запись вставлена операцией"},
      {"stored, from below", true, 2, 3, 0, 1, "Запись вставлена из нижнего базиса"},
      {"stored, inserted", true, 2, 1, 1, 0, "Запись вставлена операцией"},
      {"stored, plain", true, 1, 0, 0, -1, ""},
  };
  // For a row without an identifier, equal counts (1 and 1) mean it came from below, and a larger
  // own count (2 against 1) means an operation put it in. A stored row with 2 and 3 also counts as
  // from below, with 2 and 1 it has the inserted flag set, and with 1 and 0 and no flag it gets no
  // picture.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool found = false;
    if (c.stored) {
      // Stored rows are found by their two counts, which is enough because the three pairs 2/3,
      // 2/1 and 1/0 differ.
      for (d.First(); !d.Eof(); d.Next())
        if (d.FieldByName("Count")->AsFloat() == c.count && d.FieldByName("CntRecFromNextBasis")->AsFloat() == c.lower) {
          found = true;
          break;
        }
      ASSERT_TRUE(found);
      ASSERT_FALSE(d.FieldByName("ID")->IsNull());
    } else {
      // The row stays in edit and is not posted; the controller reads the values from the current
      // row of the layer.
      d.Append();
      d.FieldByName("Count")->SetAsFloat(c.count);
      d.FieldByName("CntRecFromNextBasis")->SetAsFloat(c.lower);
      d.FieldByName("ЗаписьВставлена")->SetAsInteger(c.inserted);
      // A row an operation put in has no stored identifier.
      WriteStoredQuietly(*d.FieldByName("ID"), Variant::Null());
      ASSERT_TRUE(d.FieldByName("ID")->IsNull());
    }
    // The collection of pictures is empty, yet an index is expected, so the choice of the picture
    // does not depend on it.
    Ptr<IParamValues> bag = Run("БазисПолучитьИндексКартинки", {{"КоллекцияКартинок", Variant()},
                                                                 {"Слой", Variant(Ptr<IInterface>(basis))}});
    if (c.index < 0) {
      // No answer means that the entries are absent from the bag, not that they hold a zero or an
      // empty text. Index 0 is a real picture.
      EXPECT_FALSE(bag->CheckValue("Индекс"));
      EXPECT_FALSE(bag->CheckValue("Хинт"));
    } else {
      EXPECT_EQ(bag->Get_Value("Индекс").AsInt(), c.index);
      EXPECT_EQ(bag->Get_Value("Хинт").AsString(), c.hint);
    }
    // Takes the appended row away again. The second new row has the counts 2 and 1, the same pair
    // as the stored row searched for two cases later, so a row left behind could be confused with
    // it.
    if (!c.stored) d.Cancel();
  }
}

TEST_F(TruncBalanceViewDb, ASelectionRestrictsTheLowerBasesAndIsPassedDown) {
  Ptr<ILayer> upper = Open("Демо.Расходы.ГРБС");
  Ptr<ILayer> lower = Open("Демо.Расходы");
  Ptr<ILayer> lowest = Open("Демо.Расходы");
  TCoolGrid* upperGrid = GridOver(upper->GetData(), "Upper");
  TCoolGrid* lowerGrid = GridOver(lower->GetData(), "Lower");
  // Several rows of a section may have to be selected together, which the grid allows with this
  // option set. The lower grid does without it, as nothing is selected there.
  upperGrid->SetOptions(upperGrid->Options() | cgoMultiSelect);
  // Lists the visible rows as "section.article", which makes the effect of a filter comparable as
  // plain text. It walks the dataset and leaves the cursor at the end.
  auto sections = [](const Ptr<ILayer>& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString());
    return out;
  };
  const std::vector<std::string> all = sections(lower);
  // With fewer rows a filter could leave everything in place without being noticed.
  ASSERT_GE(all.size(), 3u);
  // Applies the selection of a grid to the basis given as the next level. The "УдалитьФильтр"
  // entry is set only when remove is given, so the usual call runs without the key, which is
  // different from passing "0".
  auto run = [&](TCoolGrid* grid, const Ptr<ILayer>& next, const char* remove = nullptr) {
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid)},
                                       {"МаппингКлючи", Variant("Раздел=Раздел")},
                                       {"СледующийБазис", Variant(Ptr<IInterface>(next))}});
    if (remove) bag->Set_Value("УдалитьФильтр", Variant(remove));
    CreateController(std::string(kViewPrefix) + "ПолучитьФильтрПоВыделеннымЗаписямБазиса")->Perform(bag.get());
  };
  // No selection and no filter above: every row.
  run(upperGrid, lower);
  EXPECT_EQ(sections(lower), all);
  // TagObject is where a dataset keeps the filter it was given. An empty one here means that a run
  // without selection leaves no filter behind, not even one that lets every row through.
  EXPECT_FALSE(lower->GetData()->TagObject());
  // Section 2 selected above.
  TStaticSet& u = *upper->GetData();
  // Rows are selected by bookmark, so the selection does not depend on where the cursor ends after
  // the loop.
  for (u.First(); !u.Eof(); u.Next())
    if (u.FieldByName("Раздел")->AsInteger() == 2) upperGrid->SelectBookmark(u.GetBookmark());
  ASSERT_TRUE(upperGrid->HasSelection());
  run(upperGrid, lower);
  EXPECT_EQ(sections(lower), (std::vector<std::string>{"2.1"}));
  // Nothing selected on the lower level: its filter goes further down.
  run(lowerGrid, lowest);
  EXPECT_EQ(sections(lowest), (std::vector<std::string>{"2.1"}));
  // The two datasets hold the very same filter object, which shows that it was handed on and not
  // built anew from the rows of the lower grid.
  EXPECT_EQ(lowest->GetData()->TagObject(), lower->GetData()->TagObject());
  // A new selection replaces the filter it held.
  upperGrid->ClearSelection();
  for (u.First(); !u.Eof(); u.Next())
    if (u.FieldByName("Раздел")->AsInteger() == 1) upperGrid->SelectBookmark(u.GetBookmark());
  run(upperGrid, lower);
  // Two characters are compared so that the dot is included: a row "10.1" would pass a check of
  // the first character but not this one.
  for (const std::string& s : sections(lower)) EXPECT_EQ(s.substr(0, 2), "1.");
  // Removing clears the filter the grid's own dataset holds.
  run(lowerGrid, lowest, "1");
  // The filter goes from the dataset of the grid that was passed in, here lower, while the
  // selection in the upper grid is still there. That is why the next run with "0" can set it
  // again.
  EXPECT_FALSE(lower->GetData()->TagObject());
  run(upperGrid, lower, "0");
  EXPECT_TRUE(lower->GetData()->TagObject()) << "0 removes nothing";
  // The flag must be a number. An empty string is refused like the other two and is not taken as a
  // missing entry.
  for (const char* bad : {"да", "1 or 1", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(ErrorOfView([&] { run(lowerGrid, lowest, bad); }).find("УдалитьФильтр"), std::string::npos);
  }
  // A filter can be held by more than one dataset, so the selection and both references are
  // dropped while the layers are still alive.
  upperGrid->ClearSelection();
  lower->GetData()->SetTagObject(nullptr);
  lowest->GetData()->SetTagObject(nullptr);
}


// The demo screen "Демо.ТаблицаБалансировки" over request 8671150, as show
// opens it: choosing a tab binds that basis type's manager, shows its
// current basis in the grid and lays its operations and their data into
// the panels; the operation-data grid shows the data by name and follows
// the operation current in the list of the chosen tab.
TEST_F(TruncBalanceViewDb, TheDemoScreenFollowsTheChosenTab) {
  // A row of the request's operation on "Демо.Расходы.ГРБС"; a second
  // operation of the request on that basis with two rows.
  auto qm = manager_->GetQueryManager();
  qm->ResetParams();
  // The rows are added before the screen is opened, so that it reads them from the start.
  // Operation 8671160 gets one data row and 8732510 gets two; the last column of a data row names
  // its operation. The different counts later tell which operation's data the grid shows.
  for (const char* sql :
       {"INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
        "UpdateStatus, UpdateGroupIndex) VALUES (8729500, 8671040, 1, 100, 110, 120, 1, 8671160)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
        "StrField01, StrField02, NaturalKey) VALUES (8732510, 8664300, 8732510, 8671150, 2, 0, 2, 'Снижение', "
        "'Демо.Расходы.ГРБС', 'Демо.Расходы.ГРБС', '8732510')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
        "UpdateStatus, UpdateGroupIndex) VALUES (8732511, 8671040, 1, -5, -6, -7, 1, 8732510)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, FloatField01, FloatField02, "
        "UpdateStatus, UpdateGroupIndex) VALUES (8732512, 8671040, 2, -8, -9, -10, 1, 8732510)"})
    qm->ProcessQuery(false, sql);
  Ptr<ILayer> requests = Open("РеестрПоправок.ПоправкиКЗакону.Заявки", {{"$Layer.ИД", Variant(8671150)}});
  ASSERT_FALSE(requests->GetData()->IsEmpty());
  Ptr<IParamValues> init = NewParams({{"Слой", Variant(Ptr<IInterface>(requests))}});
  Ptr<IUserInterface> ui;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ТаблицаБалансировки", ui, init.get()));
  // Finalizes the screen however the test ends, as a failed ASSERT returns from the function at
  // once. It is declared after ui and therefore destroyed before it, so the reference is still
  // valid in the destructor.
  struct TEnd {
    Ptr<IUserInterface>& ui;
    ~TEnd() {
      if (ui) ui->Finalize();
    }
  } end{ui};
  auto composite = Query<ICompositeView>(ui->Get_View());
  ASSERT_TRUE(composite);
  // Gives null both for an unknown name and for a view that is no control. The dynamic_cast below
  // passes null on, so a single assertion covers a missing view and one of the wrong type.
  auto control = [&](const char* name) -> TControl* {
    auto v = Query<IViewControl>(Ptr<IInterface>(composite->FindView(name)));
    return v ? v->Get_Control() : nullptr;
  };
  auto* tabs = dynamic_cast<TTabControl*>(control("ПанельЗакладок"));
  auto* basis = dynamic_cast<TCoolGrid*>(control("Базис"));
  auto* data = dynamic_cast<TCoolGrid*>(control("ДанныеОпераций"));
  ASSERT_TRUE(tabs && basis && data);
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Расходы", "Доходы", "Источники"}));
  auto bind = Query<IObjectsBind>(ui->Get_PropertyValue("Связь").AsInterface());
  ASSERT_TRUE(bind);
  // Both sides are brought to IObject before comparing, since two interfaces of one object may
  // have different addresses.
  auto same = [](const Ptr<IInterface>& a, const Variant& b) {
    return a && b.IsInterface() && Query<IObject>(a) == Query<IObject>(b.AsInterface());
  };
  auto visible = [](TCoolGrid* grid) {
    std::vector<std::string> names;
    for (TColumn* c : grid->ActiveColumns())
      if (c->Visible()) names.push_back(c->FieldName);
    return names;
  };
  auto has = [](const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // A grid can have its dataset directly or through a data source, so both are tried. No dataset
  // and a closed one count as 0 rows, which is the state expected of a tab without operations.
  auto rows = [](TCoolGrid* grid) {
    TStaticSet* d = grid->DataSet() ? grid->DataSet() : grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    return d && d->Active() ? d->RecordCount() : 0;
  };
  struct TCase {
    int tab;
    const char* model;
    const char* key;
    bool withData;
  } cases[] = {
      {0, "Расходы", "Раздел", true},
      {1, "Доходы", "КодДохода", false},
      {2, "Источники", "КодИсточника", false},
      {0, "Расходы", "Раздел", true},
  };
  // Expenses come first and again last, so the final case also checks the way back: the grid must
  // regain its columns and data after two tabs that had no data.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.model);
    tabs->SetTabIndex(c.tab);
    EXPECT_EQ(tabs->TabIndex(), c.tab);
    EXPECT_TRUE(same(bind->Get_Obj("Модель"), ui->Get_PropertyValue(c.model)));
    const std::vector<std::string> shown = visible(basis);
    EXPECT_TRUE(has(shown, c.key));
    // Each basis has its own key column, and those of the other two must be gone. This would catch
    // columns left in the grid from the tab before.
    for (const char* other : {"Раздел", "КодДохода", "КодИсточника"})
      if (std::string(other) != c.key) EXPECT_FALSE(has(shown, other)) << other;
    // The grid is dressed: the title of the current request's changes
    // stacks the plan years.
    TColumn* change = basis->ColumnByFieldName("ИзменениеСуммы");
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->WordWrap);
    // The operation data of the basis's operation, by name, without the
    // system columns.
    EXPECT_EQ(rows(data) > 0, c.withData);
    if (c.withData) {
      const std::vector<std::string> columns = visible(data);
      EXPECT_TRUE(has(columns, "Раздел"));
      EXPECT_TRUE(has(columns, "Сумма"));
      for (const char* system : {"ID", "UpdateGroupIndex", "UpdateStatus", "LayerRef", "LayerVersion"})
        EXPECT_FALSE(has(columns, system)) << system;
    }
  }
  // Moving the cursor of the expenses' operations list binds the grid to
  // the data of the operation moved to; each operation's data is a layer
  // of its own.
  auto dataOf = [&] {
    return data->DataSet() ? data->DataSet() : data->DataSource() ? data->DataSource()->DataSet() : nullptr;
  };
  auto listBind = Query<IObjectsBind>(ui->Get_PropertyValue("СвязьСпискаОперацийСДанными").AsInterface());
  ASSERT_TRUE(listBind);
  EXPECT_TRUE(listBind->Connected());
  Ptr<ILayer> opers = Query<ILayer>(listBind->Get_Obj("СписокОпераций"));
  ASSERT_TRUE(opers && opers->GetData());
  TStaticSet* list = opers->GetData();
  struct TOperation {
    int id;
    int rows;
  } expected[] = {{8732510, 2}, {8671160, 1}, {8732510, 2}};
  std::vector<TStaticSet*> seen;
  // Moves from 8732510 to 8671160 and back, expecting 2, 1 and 2 rows. Locate alone must bring the
  // grid along; nothing else is called between the move and the checks.
  for (const TOperation& o : expected) {
    SCOPED_TRACE(o.id);
    ASSERT_TRUE(list->Locate("ИД", Variant(o.id)));
    Ptr<ILayer> detail = opers->GetDetail("ОписаниеОперации");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->GetAlias(), "Демо.Расходы.ГРБС");
    EXPECT_EQ(dataOf(), detail->GetData());
    EXPECT_EQ(rows(data), o.rows);
    EXPECT_FALSE(has(visible(data), "UpdateGroupIndex"));
    seen.push_back(dataOf());
  }
  EXPECT_NE(seen[0], seen[1]);
  // Going back to the first operation gives the same dataset as before, so the detail layer of an
  // operation is kept and not opened anew on each move.
  EXPECT_EQ(seen[0], seen[2]);
  // Another tab lays its operations into the list (revenues have none) and
  // leaves the grid without data; back on expenses a move of the cursor
  // leads the grid again.
  tabs->SetTabIndex(1);
  EXPECT_EQ(rows(data), 0);
  tabs->SetTabIndex(0);
  // The end is read again because choosing a tab lays that tab's operations into it. The layer and
  // the raw list pointer taken earlier need not be the ones the bind now follows.
  opers = Query<ILayer>(listBind->Get_Obj("СписокОпераций"));
  ASSERT_TRUE(opers && opers->GetData());
  // The order is the reverse of the last position reached before the tabs were changed, so the
  // first Locate is a real move if the cursor was kept on 8732510.
  for (int id : {8671160, 8732510}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(opers->GetData()->Locate("ИД", Variant(id)));
    EXPECT_EQ(dataOf(), opers->GetDetail("ОписаниеОперации")->GetData());
  }
}

}  // namespace
}  // namespace vt
