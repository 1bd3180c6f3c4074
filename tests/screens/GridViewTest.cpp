// The grid view: its properties, the column adapters, the dataset, the
// notification, picture, sort, filter, drawing and key-action events, the
// Ctrl keys of layer screens and the handlers given back when it goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <functional>
#include <memory>

#include "lib/screens/GridViews.h"
#include "platform/automation/Dispatch.h"
#include "platform/controls/Forms.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

// Runs a real TCoolGrid with a TCoolGridView over it and checks what passes between them. The
// fixture builds a four-record set, a form, the grid and the view; tests write properties by name,
// connect recorder controllers to named events, set the grid off and read the bags the recorders
// kept. The dataset is not attached by SetUp, so tests that need columns or records call attach()
// first. The system key actions live outside the view and are emptied around each test. The
// initialiser here picks Qt's offscreen platform before an application exists; its 0 keeps a value
// already set.
const bool kOffscreenGridViewTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Turns an address into a plain integer, so that the dataset test can offer the number of a real
// dataset and still expect a refusal.
long long refOf(const void* p) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(p)); }

// Stands in for a controller: it logs its tag, keeps a copy of the bag and may then answer.
// Several recorders can share one journal, which shows the order in which different events ran.
class TRecorderGridViewTest : public TBaseObject, public virtual IController {
 public:
  // The journal is borrowed, so it must outlive the last call to this recorder. With null the
  // calls leave only bags behind.
  explicit TRecorderGridViewTest(std::vector<std::string>* journal = nullptr, std::string tag = {})
      : journal_(journal), tag_(std::move(tag)) {}
  std::vector<Ptr<IParamValues>> bags;
  std::function<void(IParamValues*)> answer;
  void Perform(IParamValues* p) override {
    if (journal_) journal_->push_back(tag_);
    // The copy is taken before the answer runs, because the answer writes into the same bag. A
    // picture controller that sets index 3 therefore still shows -1 in its recorded bag, the value
    // it was given.
    bags.push_back(p->CloneBag());
    if (answer) answer(p);
  }

 private:
  std::vector<std::string>* journal_;
  std::string tag_;
};

// The rows a property list gives: name -> value (entry "Value").
std::map<std::string, Variant> RowsOf(IList* props) {
  // Rows go into a map, so the order of the list is lost and a repeated name keeps its last value.
  // A test of order has to walk the list itself.
  std::map<std::string, Variant> out;
  for (int i = 0; i < props->Count(); ++i)
    if (auto row = props->Get(i).AsItf<IParamValues>()) out[row->AsString(accPropParams[0])] = row->Get_Value("Value");
  return out;
}

class GridViewTest : public ::testing::Test {
 protected:
  // The view comes last because it is built over an existing grid, and the grid needs its form.
  // The set must be open before records can be appended.
  void SetUp() override {
    ASSERT_TRUE(kOffscreenGridViewTest);
    EnsureApplication();
    ds_ = Make<TStaticSet>();
    ds_->AddFieldDef("ID", TFieldType::ftInteger);
    ds_->AddFieldDef("Name", TFieldType::ftString, 40);
    ds_->Open();
    // The records get ID 1 to 4 and names "Строка 1" to "Строка 4"; the filter and record number
    // tests count on these values.
    for (int i = 1; i <= 4; ++i) ds_->AppendRecord({Variant(i), Variant("Строка " + std::to_string(i))});
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 400, 200);
    grid_ = NewControl<TCoolGrid>(form_.get(), "grid");
    grid_->SetAlign(alClient);
    view_ = Make<TCoolGridView>(grid_, false);
    // Routines left by an earlier test would capture that test's dead locals, so the set starts
    // empty.
    SetGridSysKeyActions({});
  }
  // The view is finalized while the grid still exists, since it then hands the saved handlers back
  // to the grid. Destroying the form first would leave it writing to a dead control. The null
  // check serves tests that have already dropped the view.
  void TearDown() override {
    if (view_) view_->Finalize();
    view_ = nullptr;
    form_.reset();
    SetGridSysKeyActions({});
  }
  // Attaches the set through the view's property, not through the grid, so the view takes part.
  void attach() {
    ds_->First();
    // The cast by way of IObject settles which IInterface pointer is stored. Comparisons elsewhere
    // build their pointer along the same path, as another path could give a different address for
    // the same object.
    view_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(ds_.get()))));
  }
  // Gives the recorder back so that a test can set or change its answer after connecting.
  // Controllers of one event are expected to run in the order of these calls.
  Ptr<TRecorderGridViewTest> connect(const std::string& event, std::vector<std::string>* journal = nullptr,
                         const std::string& tag = {}) {
    auto r = Make<TRecorderGridViewTest>(journal, tag);
    view_->ConnectController(event, r);
    return r;
  }

  Ptr<TStaticSet> ds_;
  std::unique_ptr<TForm> form_;
  // Created under form_, so this pointer is dead once form_ is reset; it is not deleted
  // separately.
  TCoolGrid* grid_ = nullptr;
  Ptr<TCoolGridView> view_;
};

// ---- dataset ------------------------------------------------------------------

TEST_F(GridViewTest, DatasetMovesABrowsingSetToItsFirstRecordButNotAnEditingOne) {
  // The set is moved off its first record, otherwise a view that moved nothing would pass too.
  ds_->SetRecNo(3);
  // attach() is not used here: it calls First() itself and would hide whether the view moves the
  // set.
  view_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(ds_.get()))));
  EXPECT_EQ(ds_->RecNo(), 1) << "a browsing set starts at its first record";
  EXPECT_EQ(grid_->DataSet(), ds_.get());
  EXPECT_EQ(view_->Get_DataSource()->DataSet(), ds_.get());
  EXPECT_EQ(view_->Get_PropValue("Dataset").AsInterface().get(), static_cast<IInterface*>(static_cast<IObject*>(ds_.get())));

  // Null detaches. Without this step the second write would hand over a set that is already
  // attached.
  view_->Set_PropValue("Dataset", Variant::Null());
  EXPECT_EQ(grid_->DataSet(), nullptr);
  ds_->SetRecNo(3);
  // Moving to another record would end the edit, so an editing set has to keep record 3 and its
  // state.
  ds_->Edit();
  view_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(ds_.get()))));
  EXPECT_EQ(ds_->RecNo(), 3) << "an editing set is attached where it stands";
  EXPECT_EQ(ds_->State(), TDataSetState::dsEdit);
  EXPECT_EQ(grid_->DataSet(), ds_.get());
  // Ends the edit, so that the refused values below are tried with the set browsing again.
  ds_->Cancel();

  // A number is never taken for a dataset.
  EXPECT_THROW(view_->Set_PropValue("Dataset", Variant(refOf(ds_.get()))), EBaseException);
  // Being an interface is not enough: a parameter bag is one and is still refused, as the value
  // has to be a dataset.
  EXPECT_THROW(view_->Set_PropValue("Dataset", Variant(Ptr<IInterface>(NewParams()))), EBaseException);
}

// ---- properties -----------------------------------------------------------------

TEST_F(GridViewTest, PropertiesAnswerByBothNamesAndAreListedInTheirOrder) {
  attach();
  // The selection is cleared by hand so that the empty name expected below does not depend on what
  // attaching selected.
  grid_->SetSelectedColumn(nullptr);
  // Written under one name and read under the other: this passes only if both lead to the same
  // property.
  view_->Set_PropValue("Размеры.ВысотаЗаголовков", Variant(30));
  EXPECT_EQ(view_->Get_PropValue("Dimensions.TitleSize").AsInt(), 30);
  EXPECT_EQ(view_->Get_PropValue("ИмяВыделеннойКолонки").AsString(), "") << "no column selected yet";
  grid_->SetSelectedColumn(grid_->ColumnByFieldName("Name"));
  EXPECT_EQ(view_->Get_PropValue("SelectedColumnName").AsString(), "Name");
  EXPECT_EQ(view_->Get_PropValue("ЧислоВыделенныхЗаписей").AsInt(), grid_->SelectionCount());
  // Both names must map to one index, which is what makes them aliases.
  EXPECT_EQ(view_->MapPropName("Слой"), view_->MapPropName("Layer"));

  // "Слой" keeps any interface, is listed Null; other values raise.
  auto layer = NewParams();
  view_->Set_PropValue("Слой", Variant(Ptr<IInterface>(layer)));
  EXPECT_EQ(view_->Get_PropValue("Layer").AsInterface().get(), static_cast<IInterface*>(layer.get()));
  EXPECT_THROW(view_->Set_PropValue("Слой", Variant(5)), EVariantTypeCast);

  Ptr<IList> props = view_->EnumProps();
  std::vector<std::string> own;
  for (int i = 0; i < props->Count(); ++i) {
    const std::string n = props->Get(i).AsItf<IParamValues>()->AsString(accPropParams[0]);
    // Other rows may stand between these, so only the named ones are picked, in list order.
    // "Буфер" is looked for but is not in the expected list: with no buffer stored it must have no
    // row.
    if (n == "Dataset" || n == "ЧислоВыделенныхЗаписей" || n == "ИмяВыделеннойКолонки" || n == "Колонки" ||
        n == "Размеры.ВысотаЗаголовков" || n == "Слой" || n == "Буфер")
      own.push_back(n);
  }
  EXPECT_EQ(own, (std::vector<std::string>{"Dataset", "ЧислоВыделенныхЗаписей", "ИмяВыделеннойКолонки", "Колонки",
                                           "Размеры.ВысотаЗаголовков", "Слой"}));
  // Used for values only; the order was checked above on the list itself.
  auto rows = RowsOf(props.get());
  EXPECT_TRUE(rows["Слой"].IsNull()) << "listed Null even while a layer is stored";
  EXPECT_EQ(rows["ИмяВыделеннойКолонки"].AsString(), "Name");
}

// The least that counts as a dispatch interface. It knows no names and runs nothing, because the
// buffer test depends on the type of the object and not on its behaviour.
class TProbeDispatch : public TBaseObject, public virtual IDispatch {
 public:
  const DispInterface* GetTypeDescription() override { return nullptr; }
  HResult GetIDsOfNames(std::span<const std::string>, std::span<DispId>) override { return kUnknownName; }
  HResult Invoke(DispId, unsigned, DispParams&, AutoVariant*, ExcepInfo*) override { return kUnknownName; }
};

// The property and its row go together: a stored dispatch gives one row, an empty buffer gives
// none. The wrong kind of interface clears the buffer quietly, while text, which is no interface,
// raises.
TEST_F(GridViewTest, BufferKeepsOnlyADispatchInterface) {
  auto disp = Make<TProbeDispatch>();
  view_->Set_PropValue("Буфер", Variant(Ptr<IInterface>(static_cast<IDispatch*>(disp.get()))));
  EXPECT_FALSE(view_->Get_PropValue("Buffer").IsNull());
  EXPECT_EQ(RowsOf(view_->EnumProps().get()).count("Буфер"), 1u);
  // An interface without dispatch clears it, and the row goes.
  view_->Set_PropValue("Буфер", Variant(Ptr<IInterface>(NewParams())));
  EXPECT_TRUE(view_->Get_PropValue("Буфер").IsNull());
  EXPECT_EQ(RowsOf(view_->EnumProps().get()).count("Буфер"), 0u);
  EXPECT_THROW(view_->Set_PropValue("Буфер", Variant("текст")), EVariantTypeCast);
}

TEST_F(GridViewTest, ColumnsAdapterIsOneCurrentColumnAdapterIsNewEachTime) {
  // The set is needed for its columns: without it there is no "Name" column to select further
  // down.
  attach();
  Variant a = view_->Get_PropValue("Колонки");
  Variant b = view_->Get_PropValue("Columns");
  ASSERT_TRUE(a.IsInterface());
  EXPECT_EQ(a.AsInterface().get(), b.AsInterface().get()) << "two reads give the same adapter";
  auto columns = a.AsItf<IObject>();
  grid_->SetSelectedColumn(nullptr);
  EXPECT_TRUE(columns->Get_PropValue("Текущая").IsNull()) << "no column selected";
  // An empty property is left out of the list altogether instead of being listed as Null.
  EXPECT_EQ(RowsOf(columns->EnumProps().get()).count("Текущая"), 0u);

  grid_->SetSelectedColumn(grid_->ColumnByFieldName("Name"));
  Variant c1 = columns->Get_PropValue("Текущая");
  // Both adapters are held at the same time. If the first were released before the second read,
  // its address could be used again and two adapters would look like one.
  Variant c2 = columns->Get_PropValue("Текущая");
  ASSERT_TRUE(c1.IsInterface());
  EXPECT_NE(c1.AsInterface().get(), c2.AsInterface().get()) << "a new adapter at every read";
  EXPECT_EQ(RowsOf(columns->EnumProps().get()).count("Текущая"), 1u);
}

// The text "да" in whatever letter case fixes the column. Other texts unfix it, even "1" and
// "true", which a usual conversion to boolean would accept.
TEST_F(GridViewTest, FixedColumnFollowsDaOnlyAndBoldsItsTitle) {
  attach();
  grid_->SetSelectedColumn(grid_->ColumnByFieldName("Name"));
  auto column = view_->Get_PropValue("Колонки").AsItf<IObject>()->Get_PropValue("Текущая").AsItf<IObject>();
  TColumn* name = grid_->ColumnByFieldName("Name");
  // A style bit set beforehand shows whether the view changes the bold bit alone or overwrites the
  // whole style.
  name->Title.FontStyle = fsItalic;
  struct Case {
    const char* text;
    bool fixed;
  };
  // Expected results alternate, so from the second case on each write has to change the state left
  // by the one before. A write that did nothing would be noticed.
  for (const Case& c : {Case{"ДА", true}, Case{"1", false}, Case{"да", true}, Case{"true", false},
                        Case{"Да", true}, Case{"нет", false}}) {
    column->Set_PropValue("Зафиксирована", Variant(c.text));
    EXPECT_EQ(name->Fixed, c.fixed) << c.text;
    EXPECT_EQ((name->Title.FontStyle & fsBold) != 0, c.fixed) << c.text;
    EXPECT_TRUE(name->Title.FontStyle & fsItalic) << "other style members stay: " << c.text;
    // The property is written as text but read back as a boolean.
    EXPECT_EQ(column->Get_PropValue("Зафиксирована").AsBool(), c.fixed);
  }
}

TEST_F(GridViewTest, AViewOverAnotherControlHooksNoKeysAndFailsOnGridProperties) {
  auto* label = NewControl<TLabel>(form_.get(), "label");
  // Leaves a recognisable mark in the key. Getting 42 back proves that this handler is still the
  // one on the label after the view was made.
  TKeyEvent before = [](TControl*, int& key, unsigned) { key = 42; };
  label->OnKeyDown = before;
  auto other = Make<TCoolGridView>(label, false);
  int key = 1;
  label->OnKeyDown(label, key, 0);
  EXPECT_EQ(key, 42) << "no key hook on a control that is not a grid";
  // The view can be made over a label, but a property that needs the grid raises instead of giving
  // a default.
  EXPECT_THROW(other->Get_PropValue("ЧислоВыделенныхЗаписей"), EBaseException);
  other->Finalize();
}

// ---- notifications ------------------------------------------------------------------

TEST_F(GridViewTest, GridNotifyRunsTheEventsOfItsCodes) {
  std::vector<std::string> journal;
  auto choose = connect("ВыборКолонки", &journal, "выбор");
  auto settings = connect("ИзменениеНастроекКолонок", &journal, "настройки");
  auto filter = connect("ФильтроватьДанныеПоКолонкам", &journal, "фильтр");
  auto before = connect("ДоВставкиЗаписей", &journal, "до");

  // One code runs two events here, the column choice first and the settings change second, so the
  // order in the journal matters.
  grid_->Notify(gnColumnSelected);
  EXPECT_EQ(journal, (std::vector<std::string>{"выбор", "настройки"}));
  EXPECT_EQ(settings->bags[0]->AsInt64("ВидИзменения"), 1);
  // The sender in the bag is the view, as its IView interface, and not the grid. The picture event
  // differs: its bag names the grid control.
  EXPECT_EQ(choose->bags[0]->Get_Value("Объект").AsInterface().get(),
            static_cast<IInterface*>(static_cast<IView*>(view_.get())));
  // For these codes the kind of change in the bag is the code itself, and no other connected event
  // runs.
  for (int code : {11, 12, 19}) {
    journal.clear();
    grid_->Notify(code);
    EXPECT_EQ(journal, (std::vector<std::string>{"настройки"})) << code;
    EXPECT_EQ(settings->bags.back()->AsInt64("ВидИзменения"), code);
  }
  journal.clear();
  grid_->Notify(gnPasteBegin);
  EXPECT_EQ(journal, (std::vector<std::string>{"до"}));

  attach();
  // Attaching may send notifications of its own; they are dropped so that the journal shows the
  // filter alone.
  journal.clear();
  grid_->SetColumnFilter(grid_->ColumnByFieldName("Name"), "Строка 2");
  EXPECT_EQ(journal, (std::vector<std::string>{"фильтр"}));
  // The filter text is the field name, an equals sign and the value: "Name" and "Строка 2" give
  // "Name=Строка 2".
  EXPECT_EQ(filter->bags[0]->AsString("Фильтр"), "Name=Строка 2");
}

// Codes the grid raises itself: a column shown or hidden (19) and a change
// of the selected records of a multi-select grid (7).
TEST_F(GridViewTest, TheGridReportsShownColumnsAndSelectedRecords) {
  std::vector<std::string> journal;
  auto settings = connect("ИзменениеНастроекКолонок", &journal, "настройки");
  auto selected = connect("ВыделениеЗаписей", &journal, "выделение");
  attach();
  // Forgets whatever attaching reported, so the next entry comes from hiding the column.
  journal.clear();
  TColumn* name = grid_->ColumnByFieldName("Name");
  ASSERT_TRUE(name);
  name->SetVisible(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"настройки"}));
  EXPECT_EQ(settings->bags.back()->AsInt64("ВидИзменения"), 19);
  EXPECT_FALSE(grid_->ColumnByFieldName("Name")->Visible());
  // The set has two fields, ID and Name, so hiding Name leaves one active column.
  EXPECT_EQ(grid_->ActiveColumns().size(), 1u) << "the grid shows one column less";
  // Counts reports of kind 19 over the whole test, not since the last clear. That is why the
  // expected number stays 1 after the two later steps.
  auto shownReports = [&] {
    int n = 0;
    for (const auto& b : settings->bags) n += b->AsInt64("ВидИзменения") == 19;
    return n;
  };
  name->SetVisible(false);
  EXPECT_EQ(shownReports(), 1) << "no change, no report";
  // Inside the bracket the column does become visible, as checked below; only its report is held
  // back, and it does not follow at EndLayout either.
  grid_->BeginLayout();
  name->SetVisible(true);
  grid_->EndLayout();
  EXPECT_EQ(shownReports(), 1) << "inside a layout bracket the change is not reported";
  EXPECT_TRUE(grid_->ColumnByFieldName("Name")->Visible());

  journal.clear();
  // The option is added to those already set, because the grid has to allow several selected
  // records for this report.
  grid_->SetOptions(grid_->Options() | cgoMultiSelect);
  grid_->SelectBookmark(ds_->VisibleBuffer(1));
  // Stops here if the record was not selected, as the journal check would then say nothing about
  // the report.
  ASSERT_EQ(grid_->SelectionCount(), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"выделение"}));
  EXPECT_EQ(selected->bags.back()->Get_Value("Объект").AsInterface().get(),
            static_cast<IInterface*>(static_cast<IView*>(view_.get())));
}

TEST_F(GridViewTest, Code18CallsTheModifyQueryHandlerWithKind1) {
  std::vector<int> kinds;
  grid_->OnModifyQuery = [&](TCoolGrid*, int kind, bool&) { kinds.push_back(kind); };
  connect("ВыделениеЗаписей");  // the notification hook is in place
  // The code becomes a call of the handler with kind 1; the recorder connected above is not what
  // is checked.
  grid_->Notify(gnGroupingSet);
  EXPECT_EQ(kinds, std::vector<int>{1});
  // Without a handler nothing happens.
  grid_->OnModifyQuery = nullptr;
  // The count stays at 1, so the view looks whether a handler is there before it calls it.
  grid_->Notify(gnGroupingSet);
  EXPECT_EQ(kinds.size(), 1u);
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(GridViewTest, ImageIndexJoinsTheAnswersOfEveryController) {
  attach();
  std::vector<int> indexes = {99};
  std::string hint = "-";
  bool called = false;
  // Resets the results before asking, so nothing is left from an earlier round. The called flag
  // separates an empty answer from no answer at all, which the empty list alone could not do.
  auto ask = [&] {
    called = false;
    indexes.clear();
    hint.clear();
    grid_->OnGetImageIndex(grid_, [&](const std::vector<int>& i, const std::string& h) {
      called = true;
      indexes = i;
      hint = h;
    });
  };
  auto a = connect("ПолучениеИндексаКартинки");
  a->answer = [](IParamValues* p) {
    p->Set_Value("Индекс", Variant(3));
    p->Set_Value("Хинт", Variant("a"));
  };
  auto b = connect("ПолучениеИндексаКартинки");
  b->answer = [](IParamValues* p) {
    p->Set_Value("Индекс", Variant(5));
    p->Set_Value("Хинт", Variant("b"));
  };
  ask();
  EXPECT_TRUE(called);
  // Indexes come in the order of connecting, a then b, and the hints are joined with a semicolon.
  EXPECT_EQ(indexes, (std::vector<int>{3, 5}));
  EXPECT_EQ(hint, "a;b");
  EXPECT_EQ(ObjectOf<TControl>(a->bags[0]->Get_Value("Объект")), static_cast<TControl*>(grid_));
  EXPECT_EQ(a->bags[0]->AsInt64("Индекс"), -1) << "each controller starts from -1";

  // A controller that leaves the index alone gives -1.
  b->answer = nullptr;
  ask();
  // The silent controller still takes its place in the list, so positions keep matching the
  // controllers.
  EXPECT_EQ(indexes, (std::vector<int>{3, -1}));

  // Disabled: an empty answer.
  view_->GetDelegate("ПолучениеИндексаКартинки")->SetDisabled(true);
  ask();
  // A disabled event still calls back, with an empty list and hint. An event without listeners
  // does not call back at all, as a later test shows.
  EXPECT_TRUE(called);
  EXPECT_TRUE(indexes.empty());
  EXPECT_EQ(hint, "");
}

// Compares the bags sent at two log levels: at 2 the bag carries an entry that turns logging off,
// at 5 the entry is absent.
TEST_F(GridViewTest, ImageIndexSilencesTheLogBelowLevel4) {
  attach();
  auto r = connect("ПолучениеИндексаКартинки");
  const int saved = LayerLogLevel();
  ForceLayerLogLevel(2);
  grid_->OnGetImageIndex(grid_, [](const std::vector<int>&, const std::string&) {});
  ForceLayerLogLevel(5);
  grid_->OnGetImageIndex(grid_, [](const std::vector<int>&, const std::string&) {});
  // The level is put back before the checks, because ASSERT_EQ leaves the test at once and later
  // tests would run with a changed level.
  ForceLayerLogLevel(-1);
  SetLayerLogLevel(saved);
  ASSERT_EQ(r->bags.size(), 2u);
  EXPECT_TRUE(r->bags[0]->AsBoolean("$Платформа.DisableLog"));
  EXPECT_FALSE(r->bags[1]->CheckValue("$Платформа.DisableLog"));
}

TEST_F(GridViewTest, ImageIndexDoesNothingWithoutControllers) {
  attach();
  // Connecting puts the view's handler on the grid. Clearing the listeners afterwards leaves that
  // handler with nobody to ask, which is the case wanted here.
  view_->ConnectController("ПолучениеИндексаКартинки", Make<TRecorderGridViewTest>());
  auto d = view_->GetDelegate("ПолучениеИндексаКартинки");
  d->ClearListeners();
  bool called = false;
  grid_->OnGetImageIndex(grid_, [&](const std::vector<int>&, const std::string&) { called = true; });
  EXPECT_FALSE(called);
}

// ---- sort and filters --------------------------------------------------------------------------

TEST_F(GridViewTest, SortIndexCanBeRewrittenBeforeTheSortControllersSeeIt) {
  attach();
  std::vector<std::string> journal;
  auto refine = connect("УточнитьИндексДляСортировки", &journal, "уточнить");
  // Replaces the index in the bag. The view has to carry this value over to the sort event, which
  // has a bag of its own.
  refine->answer = [](IParamValues* p) { p->Set_Value("Индекс", Variant("ID")); };
  auto sort = connect("СортировкаПоКолонкам", &journal, "сортировать");
  grid_->ColumnByFieldName("Name")->Title.Sort = sdDescending;
  grid_->ResortColumns();
  EXPECT_EQ(journal, (std::vector<std::string>{"уточнить", "сортировать"}));
  // A descending column is written with a leading minus, so Name becomes "-Name". The sort
  // controller then sees "ID" and no trace of the first index.
  EXPECT_EQ(refine->bags[0]->AsString("Индекс"), "-Name");
  EXPECT_EQ(sort->bags[0]->AsString("Индекс"), "ID");
}

TEST_F(GridViewTest, FilterListAnswersTheLowerCaseResult) {
  attach();
  TColumn* name = grid_->ColumnByFieldName("Name");
  auto fill = connect("ПостроениеСпискаФильтрацииНаКолонке");
  fill->answer = [](IParamValues* p) {
    // The list in the bag is filled in place, and its items must arrive in the vector given to
    // DropDownFilter.
    p->Get_Value("Список").AsItf<IList>()->Add(Variant("Строка 1"));
    p->Set_Value("результат", Variant(true));
  };
  std::vector<std::string> items;
  EXPECT_TRUE(grid_->DropDownFilter(name, items));
  EXPECT_EQ(items, std::vector<std::string>{"Строка 1"});
  EXPECT_EQ(fill->bags[0]->AsString("Поле"), "Name");
  // Without an answer: false.
  fill->answer = nullptr;
  EXPECT_FALSE(grid_->DropDownFilter(name, items));

  auto close = connect("ЗакрытиеСпискаФильтрацииНаКолонке");
  // Answers by position: index 0 gives true and index 1 gives false, so both results come from one
  // controller.
  close->answer = [](IParamValues* p) { p->Set_Value("результат", Variant(p->AsInt64("Индекс") == 0)); };
  EXPECT_TRUE(grid_->CloseUpFilter(name, items, 0));
  EXPECT_FALSE(grid_->CloseUpFilter(name, items, 1));

  auto set = connect("УстановитьФильтрПоКолонкам");
  grid_->SetColumnFilter(name, "Строка 3");
  ASSERT_EQ(set->bags.size(), 1u);
  EXPECT_EQ(set->bags[0]->AsString("Фильтр"), "Name=Строка 3");
}

// ---- drawing and key actions ---------------------------------------------------------------------

TEST_F(GridViewTest, DrawingCopiesStateAndColoursBack) {
  attach();
  auto draw = connect("ОтрисовкаСтроки");
  draw->answer = [](IParamValues* p) {
    // Row and panel get different colours, so that a mix-up of the two fields would show.
    p->Set_Value("Цвет", Variant(0x00FF00));
    p->Set_Value("ЦветПанели", Variant(0x0000FF));
    p->Set_Value("Шрифт", Variant(static_cast<long long>(fsBold)));
  };
  // Asking the grid for the drawing of a row is what fires the event; nothing has to be painted.
  TRecordDrawInfo info = grid_->RecordDrawInfo(0);
  EXPECT_EQ(info.Color, 0x00FF00);
  EXPECT_EQ(info.PanelColor, 0x0000FF);
  EXPECT_EQ(info.FontStyle, static_cast<unsigned>(fsBold));
  // Only the lowest bit is looked at, since other state bits may be set as well.
  EXPECT_EQ(draw->bags[0]->AsInt64("Состояние") & 1, 1) << "row 0 is the current one";
}

TEST_F(GridViewTest, KeyActionIsHandledWhenAnyControllerSaysSo) {
  attach();
  auto no = connect("ДействиеГрида");
  auto yes = connect("ДействиеГрида");
  no->answer = [](IParamValues* p) { p->Set_Value("Обработано", Variant(false)); };
  // True for copy only. With the first controller always refusing, copy gives false then true and
  // is handled, while paste gives false twice and is not.
  yes->answer = [](IParamValues* p) { p->Set_Value("Обработано", Variant(p->AsInt64("Действие") == gkmCopy)); };
  EXPECT_TRUE(grid_->OnKeyMission(grid_, gkmCopy));
  EXPECT_FALSE(grid_->OnKeyMission(grid_, gkmPaste));
  EXPECT_FALSE(no->bags[0]->AsBoolean("Обработано")) << "each controller starts from false";
  // A disabled delegate: not handled, and the grid does the action itself.
  view_->GetDelegate("ДействиеГрида")->SetDisabled(true);
  EXPECT_FALSE(grid_->OnKeyMission(grid_, gkmCopy));
  // The two bags come from the copy and paste calls above; the call after disabling added none.
  EXPECT_EQ(yes->bags.size(), 2u) << "no controller ran";
}

// ---- keys of layer screens ------------------------------------------------------------------------

struct KeyCase {
  int key;
  unsigned shift;
  const char* action;  // nullptr: not the screen's
};

TEST_F(GridViewTest, CtrlKeysGoToTheScreenRoutinesOthersToTheSavedHandler) {
  // The handler the grid had before the view.
  view_->Finalize();
  std::vector<int> passed;
  // Has to be set before the next view is made, since the view saves the handler it finds on the
  // grid and passes unhandled keys to it.
  grid_->OnKeyDown = [&](TControl*, int& key, unsigned) { passed.push_back(key); };
  view_ = Make<TCoolGridView>(grid_, false);
  std::vector<std::string> done;
  // The four routines are given by position. The last two also take a step, -1 or 1, which becomes
  // part of the journal text.
  SetGridSysKeyActions({[&](TCoolGrid*) { done.push_back("детали"); },
                        [&](TCoolGrid*) { done.push_back("свойства"); },
                        [&](TCoolGrid*, int d) { done.push_back("уровень" + std::to_string(d)); },
                        [&](TCoolGrid*, int d) { done.push_back("закладка" + std::to_string(d)); }});
  // L needs Ctrl and works with Alt added too, while P needs both. A plain L and the Ctrl key
  // itself belong to the saved handler.
  const KeyCase cases[] = {
      {'L', ssCtrl, "детали"},           {'L', ssCtrl | ssAlt, "детали"},
      {'P', ssCtrl | ssAlt, "свойства"}, {'P', ssCtrl, nullptr},
      {VK_OEM_1, ssCtrl, "уровень-1"},   {VK_OEM_7, ssCtrl, "уровень1"},
      {VK_OEM_4, ssCtrl, "закладка-1"},  {VK_OEM_6, ssCtrl, "закладка1"},
      {'L', 0, nullptr},                 {VK_CONTROL, ssCtrl, nullptr},
  };
  for (const KeyCase& c : cases) {
    done.clear();
    passed.clear();
    // The handler takes the key by reference and sets it to 0 when the key is used up, so it works
    // on a copy and the table keeps its value.
    int key = c.key;
    grid_->OnKeyDown(grid_, key, c.shift);
    if (c.action) {
      EXPECT_EQ(done, std::vector<std::string>{c.action}) << c.key;
      EXPECT_TRUE(passed.empty()) << c.key;
      EXPECT_EQ(key, 0) << c.key;
    } else {
      EXPECT_TRUE(done.empty()) << c.key;
      EXPECT_EQ(passed, std::vector<int>{c.key}) << "not handled: goes to the saved handler " << c.key;
    }
  }
  // An action that fails: not handled, the key goes on.
  SetGridSysKeyActions({[](TCoolGrid*) { throw Exception("сбой"); }, {}, {}, {}});
  passed.clear();
  int key = 'L';
  grid_->OnKeyDown(grid_, key, ssCtrl);
  // The exception does not leave the handler, and the key arrives unchanged as 'L', not as 0.
  EXPECT_EQ(passed, std::vector<int>{'L'});

  // A key typed in the grid's table takes the same road.
  SetGridSysKeyActions({[&](TCoolGrid*) { done.push_back("детали"); }, {}, {}, {}});
  done.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, "l");
  // sendEvent delivers at once, so the journal can be read on the next line without running an
  // event loop.
  QApplication::sendEvent(grid_->View(), &press);
  EXPECT_EQ(done, std::vector<std::string>{"детали"});
}

// ---- lifetime -----------------------------------------------------------------------------------------

TEST_F(GridViewTest, AViewGivesBackEveryHandlerItReplaced) {
  int oldKeys = 0, oldNotes = 0, oldMissions = 0;
  // The fixture's view goes first. The counters below must be the handlers that the new view finds
  // and saves.
  view_->Finalize();
  grid_->OnKeyDown = [&](TControl*, int&, unsigned) { ++oldKeys; };
  grid_->OnNotification = [&](TCoolGrid*, int) { ++oldNotes; };
  grid_->OnKeyMission = [&](TCoolGrid*, int) {
    ++oldMissions;
    return true;
  };
  auto view = Make<TCoolGridView>(grid_, false);
  // Connects to each event whose handler is checked at the end, so that the view has replaced
  // something it must give back.
  for (const char* e : {"ВыборКолонки", "ДействиеГрида", "ПолучениеИндексаКартинки", "СортировкаПоКолонкам",
                        "ОтрисовкаСтроки", "ПоказХинта", "ДвойнойКлик", "УстановитьФильтрПоКолонкам"})
    view->ConnectController(e, Make<TRecorderGridViewTest>());
  int key = 'Q';
  grid_->OnKeyDown(grid_, key, 0);
  EXPECT_EQ(oldKeys, 1) << "an unhandled key goes on while the view lives";
  grid_->Notify(gnColumnSelected);
  EXPECT_EQ(oldNotes, 0) << "the view holds the notification";

  view->Finalize();
  // Both references are dropped; with view_ null, TearDown does not finalize the old view a second
  // time.
  view = nullptr;
  view_ = nullptr;
  // Set again because the handler may have changed the variable through its reference.
  key = 'Q';
  grid_->OnKeyDown(grid_, key, 0);
  // One call came through the living view and one directly after it went. A handler left behind by
  // the view could not give exactly this count.
  EXPECT_EQ(oldKeys, 2);
  grid_->Notify(gnColumnSelected);
  EXPECT_EQ(oldNotes, 1);
  EXPECT_TRUE(grid_->OnKeyMission(grid_, gkmCopy));
  EXPECT_EQ(oldMissions, 1);
  // Giving back includes giving back emptiness: a leftover handler would refer to a view that no
  // longer exists.
  EXPECT_FALSE(grid_->OnGetImageIndex) << "handlers the grid did not have stay empty";
  EXPECT_FALSE(grid_->OnSortByColumnsIndex);
  EXPECT_FALSE(grid_->OnDrawRecord);
  EXPECT_FALSE(grid_->OnHintShow);
  EXPECT_FALSE(grid_->OnDblClick);
  EXPECT_FALSE(grid_->OnFilterByColumns);
}

TEST_F(GridViewTest, EventsAreListedInTableOrder) {
  std::vector<std::string> names;
  Ptr<IList> points = view_->EnumConnectionPoints();
  for (int i = 0; i < points->Count(); ++i) names.push_back(points->Get(i).AsItf<IParamValues>()->AsString("Name"));
  // Must stay an assertion that stops the test: with fewer than 21 names, end() - 21 would point
  // before the start of the vector.
  ASSERT_GE(names.size(), 21u);
  // The list may begin with other events, so the last 21 are taken and positions are counted from
  // there.
  const std::vector<std::string> tail(names.end() - 21, names.end());
  EXPECT_EQ(tail.front(), "ДвойнойКлик");
  EXPECT_EQ(tail[4], "ПолучениеИндексаКартинки");
  EXPECT_EQ(tail[10], "ДействиеГрида");
  EXPECT_EQ(tail.back(), "ПоказХинта");
}

}  // namespace
}  // namespace vt
