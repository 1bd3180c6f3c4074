// Layer balancing over the demo layers "Демо.Расщепление.Источник" and
// "Демо.Расщепление.Строки", through the registered names: the loading of
// the groups, the configuration messages, a second init call, the upkeep of
// the remainders, the grid's handlers, the locks and the event controllers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/BalanceTable.h"
#include "lib/workflow/Locks.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Delegates.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace balancetable {
namespace {

// Drives the balancing controllers over two demo layers and checks what they leave in the
// splitting layer's dataset. Each test works on its own copy of the suite's database; Init then
// opens both layers and hands them to one init controller, which arranges the splitting rows into
// groups of header, children and remainder. Rows takes a snapshot of that dataset for Find and
// GroupOf to search, while ToRow moves the live cursor for controllers that act on the current
// record. The layers, the lock schema and the init object are fixture state, so SQL meant to
// influence loading has to run before Init.
constexpr const char* kSource = "Демо.Расщепление.Источник";
constexpr const char* kSplit = "Демо.Расщепление.Строки";

// Turns an exception into its text so that a test can compare whole messages. The marker returned
// when nothing was thrown lets a missing error fail the comparison with a readable value; anything
// not derived from std::exception passes through.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// One row of the splitting dataset as the tests read it.
struct TRow {
  // The record's buffer handle, which lets a test reread this row's sectors later without moving
  // the cursor.
  TRecordBuffer Buf;
  // Cls joins section and article with a slash, as in "Образование/1"; a null section leaves just
  // "/7".
  std::string Id, Cls;
  // A null or absent field reads as -99 here, which no expectation uses, so it cannot pass for a
  // real status, flag or state.
  long long Group, Status, Visible, State;
  // Null sums read as 0, so these values cannot tell an empty sum from a zero one. The Cache pair
  // comes from the fields with the suffix SumCacheField, which on a remainder row hold the source
  // totals.
  double Sum, Sum1, Cache, Cache1;
};

// Fixture that owns both layers, the lock schema and the init controller for the length of one
// test. The database template is built once per suite and each test starts on a copy, so inserts
// and updates made by one test are not seen by the next.
class BalanceTableDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("balance-table"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override { Start(OwnCopy(template_), VANTOR_DEMO_CONFIG); }
  // The splitting layer's lock bind and its handlers refer back to the
  // layers: they go by finalizing, as a screen's layers do when it closes.
  void TearDown() override {
    // The splitting layer is finalized before the source layer, and the init object after both.
    // Only then are the references dropped, ahead of the base TearDown.
    for (const Ptr<ILayer>& l : {split_, src_})
      if (auto o = Query<IObject>(l)) o->Finalize();
    if (auto o = Query<IObject>(init_)) o->Finalize();
    split_ = nullptr;
    src_ = nullptr;
    init_ = nullptr;
    schema_ = nullptr;
    layertest::TDemoManagerCase::TearDown();
  }
  // Parameters left in the shared query manager by an earlier query are cleared first, so the
  // statement runs on its text alone.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  Ptr<ILayer> Open(const std::string& alias) { return OpenWhere(*manager_, alias, {}, {}, nullptr, TOpenRows::Stored); }
  static Variant V(const Ptr<ILayer>& l) { return Variant(Ptr<IInterface>(l)); }

  // Source and splitting layers, loaded by one init object.
  void Init(TCoolGrid* grid = nullptr) {
    // The layers and the schema must exist before Run, which reads them from the fixture to build
    // the parameter bag. If the controller throws, the members stay set, so TearDown still
    // finalizes what was opened.
    src_ = Open(kSource);
    split_ = Open(kSplit);
    schema_ = Make<TEntityBasedLockSchema>();
    init_ = CreateController(kBalanceInitName);
    Run(init_, grid);
  }
  void Run(const Ptr<IController>& c, TCoolGrid* grid = nullptr) {
    // The bag is rebuilt from the fixture on each call, so a repeated Run passes the same layers
    // and the same schema. That is what lets the repeat test count locks accumulated over several
    // calls.
    Ptr<IParamValues> bag = NewParams({{"Слой", V(src_)},
                                       {"Расщепление", V(split_)},
                                       {"СхемаБлокировок", Variant(Ptr<IInterface>(static_cast<IObject*>(schema_.get())))}});
    if (grid) bag->Set_Value("Грид", ObjectValue(grid));
    c->Perform(bag.get());
  }
  TStaticSet& Data() { return *split_->GetData(); }
  std::vector<TRow> Rows() {
    TStaticSet& d = Data();
    std::vector<TRow> out;
    // The current position and view are saved and put back at the end, so a test can take a
    // snapshot in the middle of its own navigation. The view is reset to all rows in between
    // because the children of a collapsed group would otherwise be missing from the result.
    const TBookmark at = d.GetBookmark();
    d.PushView();
    d.ResetView(vrAll);
    auto num = [&](const char* f) {
      TField* x = d.FindField(f);
      return x && !x->IsNull() ? x->AsFloat() : 0.0;
    };
    auto in = [&](const char* f) {
      TField* x = d.FindField(f);
      return x && !x->IsNull() ? x->AsLargeInt() : -99;
    };
    // Rows are collected in the dataset's own order; the spreading test relies on it when it looks
    // at shares by index.
    for (d.First(); !d.Eof(); d.Next())
      out.push_back({d.CurrentBuffer(), d.FieldByName("ID")->AsString(),
                     d.FieldByName("Раздел")->AsString() + "/" + d.FieldByName("Статья")->AsString(), in(kBalGroup),
                     in(kBalStatus), in(kBalVisible), in(kBalState), num("Сумма"), num("Сумма1"),
                     num("СуммаSumCacheField"), num("Сумма1SumCacheField")});
    d.PopView();
    // The position is restored only if there was a current record and it still exists; otherwise
    // the cursor stays where PopView left it.
    if (at != NoBuffer && d.BookmarkValid(at)) d.GotoBookmark(at);
    return out;
  }
  // Returns the first match, or null if there is none. The pointer leads into the vector passed
  // in, so that vector must outlive it; for a group with several children or header rows, only the
  // first is found.
  const TRow* Find(const std::vector<TRow>& rows, long long group, long long status) {
    for (const TRow& r : rows)
      if (r.Group == group && r.Status == status) return &r;
    return nullptr;
  }
  // The group of a source row by its classification.
  long long GroupOf(const std::string& cls) {
    // Only header rows are searched, so a classification that occurs solely on children gives -1.
    // Each call takes a new snapshot, which makes the answer follow edits made since the last one.
    for (const TRow& r : Rows())
      if (r.Status == kBalHeader && r.Cls == cls) return r.Group;
    return -1;
  }
  // Leaves the cursor on the first row that fits, with an empty id matching any row. Filtering is
  // switched off so that hidden children can be reached, and it stays off: a test that counts
  // visible rows afterwards must call SetFiltered(true) itself.
  bool ToRow(long long group, long long status, const std::string& id = "") {
    TStaticSet& d = Data();
    d.SetFiltered(false);
    for (d.First(); !d.Eof(); d.Next())
      if (d.FieldByName(kBalGroup)->AsLargeInt() == group && d.FieldByName(kBalStatus)->AsLargeInt() == status &&
          (id.empty() || d.FieldByName("ID")->AsString() == id))
        return true;
    return false;
  }
  // Creates the controller by its registered name, performs it once and returns the bag, so that
  // values written back by the controller can be read.
  Ptr<IParamValues> Call(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }

  static inline std::string template_;
  Ptr<ILayer> src_, split_;
  Ptr<TEntityBasedLockSchema> schema_;
  Ptr<IController> init_;
};

TEST_F(BalanceTableDbTest, NamesAreRegisteredTheInitAsAClassTheOthersShared) {
  // Both controllers are alive while their addresses are compared, so different addresses do mean
  // two objects.
  EXPECT_NE(CreateController(kBalanceInitName).get(), CreateController(kBalanceInitName).get());
  for (const char* name : {kBalanceOnPostName, kBalanceOnScrollName, kBalanceSpreadName, kBalanceBeforeOperationName})
    EXPECT_EQ(CreateController(name).get(), CreateController(name).get()) << name;
  // A name still listed as pending would mean that the unit declared it but has not registered a
  // controller for it.
  for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Unit, kBalanceTableUnit) << p.Name;
}

TEST_F(BalanceTableDbTest, LoadingMakesHeaderChildrenAndRemainderPerSourceRow) {
  Init();
  const std::vector<TRow> rows = Rows();
  // Per source row one header and one remainder, with the source's ID.
  const long long edu1 = GroupOf("Образование/1"), edu2 = GroupOf("Образование/2"), med = GroupOf("Здравоохранение/1");
  // GroupOf gives -1 for a classification without a header, so these checks stop the test before a
  // missing group reaches the lookups below.
  ASSERT_GT(edu1, 0);
  ASSERT_GT(edu2, 0);
  ASSERT_GT(med, 0);
  struct TCase {
    long long Group;
    std::string Id;
    double Total, Total1, Children, Children1;
    int Kids;
  };
  // For the first group the children sum to 750 and 1200 against totals of 1000 and 1200, leaving
  // 250 and 0. The second has no children and keeps its whole 500, and the third leaves 0 and 50.
  for (const TCase& c : {TCase{edu1, "8712111", 1000, 1200, 750, 1200, 2}, TCase{edu2, "8712112", 500, 500, 0, 0, 0},
                         TCase{med, "8712113", 800, 900, 800, 850, 1}}) {
    const TRow* head = Find(rows, c.Group, kBalHeader);
    const TRow* rest = Find(rows, c.Group, kBalRemainder);
    ASSERT_TRUE(head && rest) << c.Id;
    EXPECT_EQ(head->Id, c.Id);
    EXPECT_EQ(rest->Id, c.Id);
    EXPECT_EQ(head->Visible, 1);
    // On a header, state 1 means the group is collapsed and 0 that it is open. Children and
    // remainders carry -1, having no node of their own.
    EXPECT_EQ(head->State, 1);
    EXPECT_DOUBLE_EQ(head->Sum, c.Total);
    EXPECT_EQ(rest->Visible, 1);
    EXPECT_EQ(rest->State, -1);
    EXPECT_DOUBLE_EQ(rest->Sum, c.Total - c.Children);
    EXPECT_DOUBLE_EQ(rest->Sum1, c.Total1 - c.Children1);
    // The cache fields keep the source totals and not the remainder: 1000 here while the
    // remainder's sum is 250. The two agree only where a group has no child sums, as in the second
    // group.
    EXPECT_DOUBLE_EQ(rest->Cache, c.Total);
    EXPECT_DOUBLE_EQ(rest->Cache1, c.Total1);
    int kids = 0;
    for (const TRow& r : rows)
      if (r.Group == c.Group && r.Status == kBalChild) {
        ++kids;
        EXPECT_EQ(r.Visible, 0);
        EXPECT_EQ(r.State, -1);
      }
    EXPECT_EQ(kids, c.Kids) << c.Id;
  }
  // The grid shows headers and remainders only, in group order; the
  // children stay unchanged rows (nothing to save).
  TStaticSet& d = Data();
  // Three groups with one header and one remainder each give 6 visible rows; the three children
  // are present in the snapshot but filtered out here.
  EXPECT_EQ(d.RecordCount(), 6);
  EXPECT_EQ(d.IndexFieldNames(), "Группа;Статус_в_группе");
  // Loading adds rows and fills fields, yet none of that may count as a user change, or merely
  // opening the screen would leave something to save.
  EXPECT_FALSE(d.UpdatesPending());
  EXPECT_EQ(src_->GetContextParams()->Value("ПоляРасщепления").AsString(), "'1'='1'");
  EXPECT_EQ(src_->GetContextParams()->Value("МаппингСумм").AsString(), "Сумма=Сумма;Сумма1=Сумма1");
  // The sum mapping is also kept as a parsed object in the layer's context, the same object that
  // the spreading test later passes as the list of fields.
  const Variant list = split_->GetContextParams()->Value(kBalSumFieldsVar);
  auto* sums = list.IsInterface() ? dynamic_cast<TBalanceSumFields*>(list.AsInterface().get()) : nullptr;
  ASSERT_TRUE(sums);
  ASSERT_EQ(sums->Items.size(), 2u);
  EXPECT_EQ(sums->Items[1].Left, "Сумма1");
}

// The source row with a null section has to meet the splitting row with an empty string: 70 - 20
// leaves 50. The row with quotes and blanks gives 90 - 40 = 50, while the one holding only the
// first part of that text must match nothing.
TEST_F(BalanceTableDbTest, ClassificationIsMatchedByValueNullAsEmptyQuotesAndBlanksKept) {
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00) VALUES (8712901, 8712100, NULL, 7, 70)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00) "
       "VALUES (8712902, 8712200, '', 7, 'Пусто', 20)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00) "
       "VALUES (8712903, 8712100, 'Дом \"Ёлка\" и О''Нил', 8, 90)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00) "
       "VALUES (8712904, 8712200, 'Дом \"Ёлка\" и О''Нил', 8, 'Кавычки', 40)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, StrField01, FloatField00) "
       "VALUES (8712905, 8712200, 'Дом \"Ёлка\"', 8, 'Чужой', 5)");
  Init();
  const std::vector<TRow> rows = Rows();
  // The doubled apostrophe of the SQL literal is stored as one, so the lookup text has a single
  // apostrophe. The null section reads as an empty string, hence "/7".
  const long long empty = GroupOf("/7"), quoted = GroupOf("Дом \"Ёлка\" и О'Нил/8");
  ASSERT_GT(empty, 0);
  ASSERT_GT(quoted, 0);
  EXPECT_DOUBLE_EQ(Find(rows, empty, kBalRemainder)->Sum, 50);
  EXPECT_DOUBLE_EQ(Find(rows, quoted, kBalRemainder)->Sum, 50);
  for (const TRow& r : rows)
    if (r.Id == "8712905") EXPECT_EQ(r.Status, kBalChild) << "a row of no source row stays a child of none";
}

// The demo data already has a source row for Образование/2, so this insert makes a second. A group
// is identified by its classification, and with two candidates there would be no single total to
// balance against.
TEST_F(BalanceTableDbTest, TwoSourceRowsOfOneClassificationFail) {
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00) VALUES (8712910, 8712100, 'Образование', 2, 1)");
  EXPECT_EQ(ErrorOf([&] { Init(); }), "TInitBalanceInterface.Perform: Блансируемый слой содержит несколько записей");
}

// Each statement breaks one setting in the same configuration row, and the expected text shows
// which check answers. The case with blanks only shows that a mapping of spaces counts as no
// mapping.
TEST_F(BalanceTableDbTest, ConfigurationMessages) {
  struct TCase {
    const char* Sql;
    const char* Error;
  };
  const TCase cases[] = {
      {"UPDATE LayerData SET StrField01 = NULL WHERE ID = 8712010",
       "TInitBalanceInterface.Загрузка конфигурации: Не определенн маппинг сумм в слое настроек."},
      {"UPDATE LayerData SET StrField02 = '  ' WHERE ID = 8712010",
       "TInitBalanceInterface.Загрузка конфигурации: Не определенн маппинг классификации в слое настроек."},
      {"UPDATE LayerData SET StrField04 = 'Демо.Расщепление.Строки', StrField03 = NULL WHERE ID = 8712010",
       "TInitBalanceInterface.Загрузка конфигурации: Не определенн маппинг полей расщепления в слое настроек"},
      {"UPDATE LayerData SET StrField00 = 'Другой' WHERE ID = 8712010",
       "TInitBalanceInterface.Инициализация интерфейса балансировки: В слое [Платформа.Балансировка.Настройки] "
       "отсутвуют настройки для слоя [Демо.Расщепление.Источник]"},
      {"UPDATE LayerData SET StrField02 = 'Раздел=Нет' WHERE ID = 8712010",
       "TInitBalanceInterface.Загрузка конфигурации: в слое-источнике нет поля классификации Нет"},
      {"UPDATE LayerData SET StrField01 = 'Сумма=Сумма;Нет=Нет' WHERE ID = 8712010",
       "TInitBalanceInterface.Загрузка конфигурации: в слое расщепления нет поля суммы Нет"},
  };
  for (const TCase& c : cases) {
    // Puts the configuration row back to its working state before each case, so that an earlier
    // case cannot cause the error expected from a later one.
    Exec("UPDATE LayerData SET StrField00 = 'Демо.Расщепление.Источник', StrField01 = 'Сумма=Сумма;Сумма1=Сумма1', "
         "StrField02 = 'Раздел=Раздел;Статья=Статья', StrField03 = 'Получатель', StrField04 = NULL WHERE ID = 8712010");
    Exec(c.Sql);
    EXPECT_EQ(ErrorOf([&] { Init(); }), c.Error) << c.Sql;
  }
  // A source layer already finalized.
  src_ = Open(kSource);
  split_ = Open(kSplit);
  // A separate source layer is finalized, leaving src_ and split_ usable. The configuration row
  // still holds the broken sum mapping of the last case, so the expected message also shows that
  // the finalized layer is noticed before that mapping is examined.
  Ptr<ILayer> gone = Open(kSource);
  Query<IObject>(gone)->Finalize();
  Ptr<IParamValues> bag = NewParams({{"Слой", V(gone)}, {"Расщепление", V(split_)}});
  EXPECT_EQ(ErrorOf([&] { CreateController(kBalanceInitName)->Perform(bag.get()); }),
            "TInitBalanceInterface.Инициализация интерфейса расщепления: Внутренняя ошибка системы расщепления. "
            "Сбросте \"Кэш\" обновите \"Интерфейс\"");
}

// The init controller is run again both as the same object and as a new one. Neither may describe
// the service fields twice, add groups again or recompute the rows: the first group keeps its
// remainder of 250.
TEST_F(BalanceTableDbTest, ASecondInitCallAppendsNothingAndResetsNoRows) {
  Init();
  Ptr<ILayerFieldsDescription> f = split_->GetDescription()->GetFieldsDescription();
  const int described = f->GetData()->RecordCount();
  const std::size_t rows = Rows().size();
  const long long edu1 = GroupOf("Образование/1");
  Run(init_);
  Run(CreateController(kBalanceInitName));
  EXPECT_EQ(f->GetData()->RecordCount(), described);
  EXPECT_EQ(Rows().size(), rows);
  const std::vector<TRow> after = Rows();
  EXPECT_EQ(Find(after, edu1, kBalHeader)->Id, "8712111");
  EXPECT_DOUBLE_EQ(Find(after, edu1, kBalRemainder)->Sum, 250);
  // Three recalculation controllers per splitting layer, however many calls.
  for (const char* event : {"ИзменениеЗначенияВПоле", "ПослеПринятияИзменений", "ПослеУдаленияЗаписи"}) {
    Ptr<IControllerDelegate> d = split_->GetDelegate(event);
    ASSERT_TRUE(d) << event;
    int n = 0;
    // Listeners are counted by type, since other controllers may be attached to the same event.
    // Two recalculation controllers on one event would repeat the work for each edit.
    for (int i = 0; i < d->ListenerCount(); ++i)
      n += dynamic_cast<TBalanceTableReCalcSumFields*>(d->GetListener(i).get()) ? 1 : 0;
    EXPECT_EQ(n, 1) << event;
  }
  // The three balancing locks per call; the standard unlock locks once.
  std::map<std::string, int> names;
  // The schema is the one Init created, and all three calls in this test went into it, so three
  // locks of a name means one per call. Locks are not merged by name, which is why the later check
  // allows up to 3.
  for (int i = 0; i < schema_->GetLockCount(); ++i) ++names[schema_->GetLock(i)->GetName()];
  for (const char* n : {"БлокировкаПолейБалансировки", "БлокировкаСуммБалансировкиДляЗаголовочныхЗаписей",
                        "БлокировкаУдаленияДляЗаголовочныхЗаписей"})
    EXPECT_EQ(names[n], 3) << n;
  EXPECT_EQ(names.size(), 5u);
  for (const auto& [n, count] : names) EXPECT_LE(count, 3) << n;
}

TEST_F(BalanceTableDbTest, ChildEditsKeepTheirGroupsRemainderOnly) {
  Init();
  TStaticSet& d = Data();
  const long long edu1 = GroupOf("Образование/1"), med = GroupOf("Здравоохранение/1");
  const std::vector<TRow> before = Rows();
  // Buffers of the remainder rows are kept so that their sums can be read while the cursor stands
  // on a child being edited; moving the cursor would disturb the open edit.
  const TRecordBuffer restEdu = Find(before, edu1, kBalRemainder)->Buf, restMed = Find(before, med, kBalRemainder)->Buf;
  auto at = [&](TRecordBuffer b, const char* f) { return d.Relation().SectorByName(f).GetBufFloat(b); };
  ASSERT_TRUE(ToRow(edu1, kBalChild, "8712211"));
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(500);
  // The remainder follows as soon as the field is set, before Post. With this child at 500 and its
  // sibling at 350 it is 1000 - 850 = 150.
  EXPECT_DOUBLE_EQ(at(restEdu, "Сумма"), 150);
  EXPECT_DOUBLE_EQ(at(restEdu, "Сумма1"), 0);
  EXPECT_DOUBLE_EQ(at(restMed, "Сумма"), 0);
  d.Post();
  // Posting must not apply the same change a second time.
  EXPECT_DOUBLE_EQ(at(restEdu, "Сумма"), 150);
  // A header's or remainder's sum, and a row being inserted, change nothing.
  for (long long status : {kBalHeader, kBalRemainder}) {
    ASSERT_TRUE(ToRow(med, status));
    d.Edit();
    d.FieldByName("Сумма1")->SetAsFloat(1);
    // Stays at 900 - 850 = 50, whichever of the two rows is being edited; only children feed the
    // calculation.
    EXPECT_DOUBLE_EQ(at(restMed, "Сумма1"), 50) << status;
    d.Cancel();
  }
  EXPECT_DOUBLE_EQ(at(restMed, "Сумма1"), 50);
  d.Append();
  d.FieldByName(kBalGroup)->SetAsInteger(med);
  d.FieldByName(kBalStatus)->SetAsInteger(kBalChild);
  d.FieldByName("Сумма1")->SetAsFloat(10);
  // If the row under insertion already counted, this would read 40.
  EXPECT_DOUBLE_EQ(at(restMed, "Сумма1"), 50);
  d.Cancel();
  // A deleted child no longer counts.
  ASSERT_TRUE(ToRow(edu1, kBalChild, "8712212"));
  d.Delete();
  // The deleted child held 350 and 600, so only the other one remains: 1000 - 500 = 500 and 1200 -
  // 600 = 600.
  EXPECT_DOUBLE_EQ(at(restEdu, "Сумма"), 500);
  EXPECT_DOUBLE_EQ(at(restEdu, "Сумма1"), 600);
  EXPECT_DOUBLE_EQ(at(restMed, "Сумма1"), 50);
}

// Sums may be changed on children only, because header and remainder sums are derived. The
// classification is locked on every kind of row, since changing it would leave the row in a group
// it no longer belongs to.
TEST_F(BalanceTableDbTest, LocksKeepHeaderAndRemainderRowsAndEveryClassification) {
  Init();
  split_->SetEditMode(1);
  Ptr<ILayerCustomizerServices> c = Query<ILayerCustomizerServices>(split_->GetCustomizer());
  ASSERT_TRUE(c);
  TStaticSet& d = Data();
  const long long edu1 = GroupOf("Образование/1");
  struct TCase {
    long long Status;
    bool Sum, Cls, Free, Delete;
  };
  for (const TCase& k : {TCase{kBalHeader, false, false, true, false}, TCase{kBalRemainder, false, false, true, false},
                         TCase{kBalChild, true, false, true, true}}) {
    // The cursor has to be on the row in question: the permission checks receive the dataset or
    // nothing at all, never a particular record.
    ASSERT_TRUE(ToRow(edu1, k.Status));
    EXPECT_EQ(c->CanModifyField("Сумма", &d, true), k.Sum) << k.Status;
    EXPECT_EQ(c->CanModifyField("Сумма1", &d, true), k.Sum) << k.Status;
    EXPECT_EQ(c->CanModifyField("Раздел", &d, true), k.Cls) << k.Status;
    EXPECT_EQ(c->CanModifyField("Статья", &d, true), k.Cls) << k.Status;
    EXPECT_EQ(c->CanModifyField("Получатель", &d, true), k.Free) << k.Status;
    EXPECT_EQ(c->CanDeleteRecords(), k.Delete) << k.Status;
  }
}

TEST_F(BalanceTableDbTest, GridColoursHintsAndTheNodeColumn) {
  // The grid is local to the test body and so is destroyed before TearDown finalizes the layers.
  TCoolGrid grid;
  grid.SetName("Грид");
  Init();
  // Init runs without the grid first, because default columns can only be made from a loaded
  // dataset. The second run then finds the columns and attaches its handlers to them.
  grid.SetDataSet(&Data());
  grid.CreateDefaultColumns();
  // The option bit is set beforehand so that finding it cleared afterwards shows the controller's
  // doing and not a default.
  grid.SetOptions(grid.Options() | (1u << 27));
  Run(CreateController(kBalanceInitName), &grid);
  TStaticSet& d = Data();
  TNodeColumn* node = dynamic_cast<TNodeColumn*>(grid.Columns(0));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->FieldName, kBalStateFix);
  EXPECT_EQ(node->Summary.Kind, skCount);
  EXPECT_EQ(node->Summary.DisplayFormat, "Записей: %s");
  EXPECT_TRUE(node->Fixed);
  EXPECT_EQ(grid.Options() & (1u << 27), 0u);
  // Remainder colours.
  const long long edu2 = GroupOf("Образование/2");
  TColumn* sum = grid.ColumnByFieldName("Сумма");
  ASSERT_TRUE(sum && sum->OnGetDrawInfo);
  // Values of either sign are tried on both sides of the tolerance, which lies between 0.0009 and
  // 0.002 in magnitude. Within it a remainder is coloured as done, so rounding residue does not
  // look like an open balance.
  for (const auto& [value, colour] : std::vector<std::pair<double, int>>{
           {0.0009, kBalDoneColor}, {0.002, kBalOpenColor}, {-0.0005, kBalDoneColor}, {-0.002, kBalOpenColor}}) {
    ASSERT_TRUE(ToRow(edu2, kBalRemainder));
    // Writes straight into the record buffer, with no Edit or Post around it, so the row stays in
    // browse state.
    d.FieldByName("Сумма")->Sector()->SetBufFloat(d.CurrentBuffer(), value);
    TCellDrawInfo info;
    sum->OnGetDrawInfo(sum, info);
    EXPECT_EQ(info.Color, colour) << value;
  }
  // Header and remainder rows are drawn in button face, a fictive row green.
  TRecordDrawInfo row;
  // The cursor still stands on the remainder row from the loop above.
  grid.OnDrawRecord(&grid, row);
  EXPECT_EQ(row.Color, clBtnFace);
  ASSERT_TRUE(ToRow(GroupOf("Образование/1"), kBalChild));
  d.FieldByName(kBalFictive)->Sector()->SetBufInteger(d.CurrentBuffer(), 1);
  // The drawing info is renewed because it still carries the colour set for the previous row.
  row = TRecordDrawInfo();
  grid.OnDrawRecord(&grid, row);
  EXPECT_EQ(row.Color, kBalDoneColor);
  // The hint of a fictive row.
  TColumn* who = grid.ColumnByFieldName("Получатель");
  ASSERT_TRUE(who && who->OnGetHint);
  std::string hint;
  who->OnGetHint(who, hint);
  EXPECT_EQ(hint, "Фиктивная запись");
  // Opening a group shows all its children, closing hides them.
  const long long edu1 = GroupOf("Образование/1");
  ASSERT_TRUE(ToRow(edu1, kBalHeader));
  // ToRow switched the filter off, and the visible record counts below depend on it.
  d.SetFiltered(true);
  // Both flags start as the opposite of what is expected, so the handler has to write each of them
  // for the checks to pass.
  bool has = false, open = true;
  node->OnGetNodeState(node, has, open);
  EXPECT_TRUE(has);
  EXPECT_FALSE(open);
  node->OnNodeStateChange(node, true);
  auto shown = [&] {
    int n = 0;
    for (const TRow& r : Rows()) n += r.Group == edu1 && r.Status == kBalChild && r.Visible == 1 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(), 2);
  // Six headers and remainders plus the two children of the opened group.
  EXPECT_EQ(d.RecordCount(), 8);
  node->OnNodeStateChange(node, false);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(d.RecordCount(), 6);
}

TEST_F(BalanceTableDbTest, SpreadingSharesEachGroupsHeaderSumOverItsHeaderRows) {
  Init();
  TStaticSet& d = Data();
  const long long edu1 = GroupOf("Образование/1"), med = GroupOf("Здравоохранение/1");
  // Two more header rows in each of two groups, and a fictive one left out.
  for (long long group : {edu1, med}) {
    for (int i = 0; i < 3; ++i) {
      // Rows are added at buffer level with sum 7. The third carries the fictive mark and must
      // neither take a share nor be overwritten.
      const TRecordBuffer b = d.AppendBuffer(usUnmodified);
      d.Relation().SectorByName(kBalGroup).SetBufInteger(b, group);
      d.Relation().SectorByName(kBalStatus).SetBufInteger(b, kBalHeader);
      d.Relation().SectorByName(kBalFictive).SetBufInteger(b, i == 2 ? 1 : 0);
      d.Relation().SectorByName("Сумма").SetBufFloat(b, 7);
    }
    // The group now has several header rows, so the one that came from the source is picked by its
    // ID before it is given the sum 100.
    ASSERT_TRUE(ToRow(group, kBalHeader, group == edu1 ? "8712111" : "8712113"));
    d.FieldByName("Сумма")->Sector()->SetBufFloat(d.CurrentBuffer(), 100);
  }
  // Group and status were written after the rows had been appended, so the order by these fields
  // is checked before the controller walks the groups.
  d.CheckDataOrder();
  Call(kBalanceSpreadName, {{"Слой", V(split_)}, {"Поля", split_->GetContextParams()->Value(kBalSumFieldsVar)}});
  for (long long group : {edu1, med}) {
    std::vector<double> shares;
    for (const TRow& r : Rows())
      if (r.Group == group && r.Status == kBalHeader) shares.push_back(r.Sum);
    ASSERT_EQ(shares.size(), 4u);
    const double third = 100.0 / 3.0;
    EXPECT_DOUBLE_EQ(shares[0], third);
    EXPECT_DOUBLE_EQ(shares[1], third);
    // The last share takes what is left, 100 minus two thirds, so the shares add up to the header
    // sum despite rounding. The 7s on the two ordinary rows are replaced and not added in.
    EXPECT_DOUBLE_EQ(shares[2], 100.0 - third * 2);
    EXPECT_DOUBLE_EQ(shares[3], 7) << "the fictive header row keeps its sum";
  }
  EXPECT_NE(ErrorOf([&] {
              auto none = Make<TBalanceSumFields>();
              none->Items.push_back({"Нет", "Нет"});
              Call(kBalanceSpreadName, {{"Слой", V(split_)}, {"Поля", Variant(Ptr<IInterface>(static_cast<IObject*>(none.get())))}});
            }),
            "<no error>");
}

TEST_F(BalanceTableDbTest, PostScrollAndCursorControllers) {
  Init();
  TStaticSet& d = Data();
  const long long edu1 = GroupOf("Образование/1");
  // A fictive row posts as inserted; one already inserted keeps its mark.
  ASSERT_TRUE(ToRow(edu1, kBalChild, "8712211"));
  TSector& fict = d.Relation().SectorByName(kBalFictive);
  // The mark turns an unchanged row into an inserted one when posted, and is cleared in the same
  // step. On the second call the row is already inserted, so the controller leaves it and its mark
  // alone.
  fict.SetBufInteger(d.CurrentBuffer(), 1);
  Call(kBalanceOnPostName, {{"Слой", V(split_)}});
  EXPECT_EQ(d.UpdateStatus(), usInserted);
  EXPECT_EQ(fict.GetBufInt64(d.CurrentBuffer()), 0);
  fict.SetBufInteger(d.CurrentBuffer(), 1);
  Call(kBalanceOnPostName, {{"Слой", V(split_)}});
  EXPECT_EQ(fict.GetBufInt64(d.CurrentBuffer()), 1);
  // The cursor leaves a header and the last remainder only.
  d.SetFiltered(true);
  struct TCase {
    bool Last;
    long long Status;
    int Move;
  };
  // With all groups collapsed, headers and remainders alternate over six visible rows. The cursor
  // goes from the first row to the second, from the last back to the one before it, and stays when
  // on the second.
  for (const TCase& c : {TCase{false, kBalHeader, 1}, TCase{true, kBalRemainder, -1}, TCase{false, kBalRemainder, 0}}) {
    if (c.Last)
      d.Last();
    else
      for (d.First(); !d.Eof() && d.FieldByName(kBalStatus)->AsLargeInt() != c.Status; d.Next()) {
      }
    ASSERT_EQ(d.FieldByName(kBalStatus)->AsLargeInt(), c.Status);
    const int at = d.RecNo();
    Call(kBalanceBeforeOperationName, {{"Слой", V(split_)}});
    EXPECT_EQ(d.RecNo(), at + c.Move) << c.Status;
  }
}

TEST_F(BalanceTableDbTest, ARowAddedTakesTheGroupOfTheRowCurrentBefore) {
  Init();
  TStaticSet& d = Data();
  const long long med = GroupOf("Здравоохранение/1");
  for (bool open : {false, true}) {
    ASSERT_TRUE(ToRow(med, kBalHeader));
    // State 0 marks the group as open and 1 as collapsed; the new row's visibility is expected to
    // follow this value.
    d.Relation().SectorByName(kBalState).SetBufInteger(d.CurrentBuffer(), open ? 0 : 1);
    // Has to run before Append, because appending moves the cursor and the row that names the
    // group would no longer be current.
    Call(kBalanceOnScrollName, {{"Слой", V(split_)}});
    d.Append();
    // With event type 2 the init controller completes the row being inserted instead of loading
    // groups. A new object is used, so the remembered row cannot be held in the init controller
    // itself.
    Ptr<IParamValues> bag = NewParams({{"ТипСобытия", Variant(2)}, {"Слой", V(src_)}, {"Расщепление", V(split_)}});
    CreateController(kBalanceInitName)->Perform(bag.get());
    EXPECT_EQ(d.FieldByName(kBalGroup)->AsLargeInt(), med);
    EXPECT_EQ(d.FieldByName(kBalStatus)->AsLargeInt(), kBalChild);
    EXPECT_EQ(d.FieldByName(kBalState)->AsLargeInt(), -1);
    EXPECT_EQ(d.FieldByName("Раздел")->AsString(), "Здравоохранение");
    EXPECT_EQ(d.FieldByName("Статья")->AsInteger(), 1);
    // Shown exactly when its group is open.
    EXPECT_EQ(d.FieldByName(kBalVisible)->AsLargeInt(), open ? 1 : 0) << open;
    d.Cancel();
  }
  // A handle whose record is gone is refused.
  ASSERT_TRUE(ToRow(GroupOf("Образование/1"), kBalChild, "8712212"));
  // Remembers a child that is then deleted, so the insertion finds a handle without a record. It
  // must fail instead of taking the group from whatever row is there.
  Call(kBalanceOnScrollName, {{"Слой", V(split_)}});
  d.Delete();
  d.Append();
  EXPECT_EQ(ErrorOf([&] {
              Ptr<IParamValues> bag = NewParams({{"ТипСобытия", Variant(2)}, {"Слой", V(src_)}, {"Расщепление", V(split_)}});
              CreateController(kBalanceInitName)->Perform(bag.get());
            }),
            "TInitBalanceInterface.Perform: запись, бывшая текущей до вставки, не найдена");
  d.Cancel();
}

}  // namespace
}  // namespace balancetable
}  // namespace vt
