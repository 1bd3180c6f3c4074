// Button, tool-bar, status-bar, navigator and tab views: their properties,
// their events and the handlers they give back, without a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/screens/ButtonViews.h"
#include "lib/screens/TabControlView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {
namespace {

// Runs during static initialization, so the variable is in place before the tests create their
// controls. The last argument 0 keeps a value already set in the environment, and the comma
// expression gives the constant its true.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Records the bags it gets (with the event's name) and answers through a
// function.
class TRecorder : public TBaseObject, public virtual IController {
 public:
  // The log is borrowed, so it must outlive the recorder. Several recorders can share one log, and
  // their tags then show the order in which they were called; with null no order is kept.
  explicit TRecorder(std::vector<std::string>* order = nullptr, std::string tag = "") : order_(order), tag_(tag) {}
  std::vector<Ptr<IParamValues>> bags;
  // May stay empty. What it writes goes into the bag the caller passed in, and that is how a test
  // answers an event.
  std::function<void(IParamValues*)> answer;
  void Perform(IParamValues* p) override {
    // The copy is taken before the answer runs, so the kept bag shows what the controller received
    // and not what it wrote itself.
    bags.push_back(p->CloneBag());
    if (order_) order_->push_back(tag_);
    if (answer) answer(p);
  }

 private:
  std::vector<std::string>* order_;
  std::string tag_;
};

// The row of a property list by name; nil when absent.
Ptr<IParamValues> RowOf(IList* props, const std::string& name) {
  // Entries that aren't parameter bags are skipped, and the first row with the name wins. In these
  // rows accPropParams[0] holds the name, [1] the kind and [2] the value.
  for (int i = 0; i < props->Count(); ++i)
    if (auto row = props->Get(i).AsItf<IParamValues>(); row && row->AsString(accPropParams[0]) == name) return row;
  return nullptr;
}

// An object that tells when it goes.
class TWatched : public TBaseObject {
 public:
  // The flag is borrowed and must outlive the object, because the destructor writes through it.
  explicit TWatched(bool* gone) : gone_(gone) {}
  ~TWatched() override { *gone_ = true; }

 private:
  bool* gone_;
};

// ---------------------------------------------------------------------------
// Button

TEST(ButtonView, ModalResultTextsWriteTheirResultsAndListBack) {
  // Each case writes one value and checks it in three places: on the control, through the view's
  // getter and in the property list. The text "ОК" in Cyrillic letters gives 1, which is listed as
  // the Latin "OK"; 11 is stored but has no text, so its row is listed with an empty value.
  struct TCase {
    Variant value;
    int result;          // -1: refused
    const char* listed;  // as the property list shows the result
  };
  const TCase cases[] = {
      {Variant("ОК"), 1, "OK"},          {Variant("Отмена"), 2, "Отмена"},
      {Variant("Прервать"), 3, "Прервать"}, {Variant("Повторить"), 4, "Повторить"},
      {Variant("Игнорировать"), 5, "Игнорировать"}, {Variant("Да"), 6, "Да"},
      {Variant("Нет"), 7, "Нет"},
      // The listed Latin form writes back as 1.
      {Variant("OK"), 1, "OK"},
      // An integer goes to the control as it is.
      {Variant(5), 5, "Игнорировать"},        {Variant(11), 11, ""},
      {Variant("Закрыть"), -1, nullptr},     {Variant("ок"), -1, nullptr},
  };
  for (const auto& c : cases) {
    auto* button = new TButton();
    // With true the test never deletes the control; the tests that pass false delete it
    // themselves.
    auto view = Make<TButtonView>(button, true);
    // A known starting result lets the refused cases show that a failed write changed nothing.
    button->SetModalResult(2);
    if (c.result < 0) {
      // A plain try block is used because the message matters too: it must name the property and
      // the refused value. Reaching the line after the write is itself a failure.
      try {
        view->Set_PropValue("МодальныйРезультат", c.value);
        ADD_FAILURE() << c.value.AsString();
      } catch (const EBaseException& e) {
        EXPECT_NE(std::string(e.what()).find("Неверное значение для свойства \"МодальныйРезультат\": " +
                                             c.value.AsString()),
                  std::string::npos)
            << e.what();
      }
      EXPECT_EQ(button->ModalResult(), 2) << "the result stays as it was";
      // Refused cases have no listed text, so their null pointer must not reach the comparisons
      // below.
      continue;
    }
    // The write uses the Latin property name and the read below the Russian one, so both names
    // must lead to the same property.
    view->Set_PropValue("ModalResult", c.value);
    EXPECT_EQ(button->ModalResult(), c.result) << c.value.AsString();
    EXPECT_EQ(view->Get_PropValue("МодальныйРезультат").AsInt(), c.result);
    Ptr<IParamValues> row = RowOf(view->EnumProps().get(), "МодальныйРезультат");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->AsInteger(accPropParams[1]), pkString);
    EXPECT_EQ(row->AsString(accPropParams[2]), c.listed) << c.value.AsString();
  }
}

TEST(ButtonView, OffersTheFiveBarEvents) {
  auto view = Make<TButtonView>(new TButton(), true);
  // The vectors are compared whole, so the order of the names counts as well as their presence.
  EXPECT_EQ(view->EventNames(), (std::vector<std::string>{"Клик", "ВызовМеню", "НажатиеКнопкиМыши",
                                                          "ОтпусканиеКнопкиМыши", "ПеремещениеМыши"}));
  auto rec = Make<TRecorder>();
  view->ConnectController("Клик", rec);
  // The view hands the control back as a more general type, so the cast is needed to reach Click.
  dynamic_cast<TButton*>(view->Get_Control())->Click();
  EXPECT_EQ(rec->bags.size(), 1u);
}

// ---------------------------------------------------------------------------
// Tool button

TEST(ToolButtonView, CheckStyleButtonFiresItsThreeEventsWithOppositeStates) {
  // The three recorders share one log, so the test can check the order of the calls as well as the
  // contents of each bag.
  auto* button = new TToolButton();
  auto view = Make<TToolButtonView>(button, true);
  std::vector<std::string> order;
  auto before = Make<TRecorder>(&order, "до");
  auto click = Make<TRecorder>(&order, "клик");
  auto after = Make<TRecorder>(&order, "после");
  view->ConnectController("ДоПереключенияСостояния", before);
  view->ConnectController("Клик", click);
  view->ConnectController("ПослеПереключенияСостояния", after);

  // A plain button fires only "Клик".
  button->Click();
  EXPECT_EQ(order, (std::vector<std::string>{"клик"}));
  // The click of a plain button carries no pressed state at all, not even a false one.
  EXPECT_FALSE(click->bags[0]->CheckValue("Состояние.Нажата"));

  view->Set_PropValue("СтильКнопки", Variant("tbsCheck"));
  EXPECT_EQ(button->Style(), tbsCheck);
  // Drops the entry of the plain click, so that the log holds the second click alone.
  order.clear();
  button->Click();
  EXPECT_EQ(order, (std::vector<std::string>{"до", "клик", "после"}));
  // These stop the test when a bag is missing, since the lines below index into both lists.
  ASSERT_EQ(before->bags.size(), 1u);
  ASSERT_EQ(after->bags.size(), 1u);
  // The starting state is read from the bag and not assumed. If the button was up, the first bag
  // says pressed false and not pressed true, the last bag says the reverse, and Down() then gives
  // true.
  const bool pressedBefore = before->bags[0]->AsBoolean("Состояние.Нажата");
  EXPECT_EQ(before->bags[0]->AsBoolean("Состояние.НеНажата"), !pressedBefore);
  EXPECT_EQ(after->bags[0]->AsBoolean("Состояние.Нажата"), !pressedBefore);
  EXPECT_EQ(after->bags[0]->AsBoolean("Состояние.НеНажата"), pressedBefore);
  EXPECT_EQ(after->bags[0]->AsBoolean("Состояние.Нажата"), button->Down());
  // Both sides are brought to TControl*, so that the same base pointer is compared.
  EXPECT_EQ(ObjectOf<TControl>(before->bags[0]->Get_Value("Объект")), static_cast<TControl*>(button));
}

TEST(ToolButtonView, ViewMadeOverAnotherControlFailsAtOnce) {
  TButton* button = new TButton();
  // A plain TButton is no tool button, so the failure must come while the view is being made and
  // not at some later use.
  EXPECT_THROW(Make<TToolButtonView>(button, false), EBaseException);
  // The view was never made and had been told false, so the button is still the test's to delete.
  delete button;
}

// Views give the control's handlers back when they go: the tool button's
// own click handler, a hooked standard event, the tab control's events.
TEST(ViewHandlers, ViewsRestoreTheHandlersTheyReplaced) {
  // A click adds 1 and a mouse press adds 10, so the final 11 proves that each handler came back
  // and ran once; a lost click handler would leave 10, a lost mouse handler 1.
  int original = 0;
  auto* button = new TToolButton();
  button->OnClick = [&](TControl*) { ++original; };
  button->OnMouseDown = [&](TControl*, TMouseButton, unsigned, int, int) { original += 10; };
  {
    auto view = Make<TToolButtonView>(button, false);
    view->ConnectController("НажатиеКнопкиМыши", Make<TRecorder>());
    button->Click();
    // While the view is attached, its own handler stands in the place of the original one.
    EXPECT_EQ(original, 0);
    // Finalize is called by hand here, while the tab control's view below relies on the end of its
    // scope alone; the handlers must come back either way.
    view->Finalize();
  }
  button->Click();
  button->OnMouseDown(button, mbLeft, 0, 1, 1);
  EXPECT_EQ(original, 11);

  auto* tabs = new TTabControl();
  tabs->SetTabs({"a", "b"});
  bool asked = false;
  tabs->OnChanging = [&](TControl*, bool&) { asked = true; };
  {
    auto view = Make<TTabControlView>(tabs, false);
    auto refuse = Make<TRecorder>();
    // Writing false into the event's bag is the controller's veto on the change of tab.
    refuse->answer = [](IParamValues* p) { p->SetAsBoolean("РазрешитьДействие", false); };
    view->ConnectController("ЗапросНаПереключениеЗакладки", refuse);
    view->ConnectController("ПереключениеЗакладки", Make<TRecorder>());
    tabs->SetTabIndex(1);
    EXPECT_EQ(tabs->TabIndex(), 0);
    // The control's own OnChanging was replaced, so it must not have been asked during the refused
    // change.
    EXPECT_FALSE(asked);
  }
  // The refusing controller has gone with the view, so the same change now passes and the original
  // handler is asked.
  tabs->SetTabIndex(1);
  EXPECT_TRUE(asked);
  EXPECT_EQ(tabs->TabIndex(), 1);
  // OnChange was empty before the view came, so giving it back means leaving it empty again.
  EXPECT_FALSE(tabs->OnChange);
  delete button;
  delete tabs;
}

// ---------------------------------------------------------------------------
// Tool bar

TEST(ToolBarView, BorderWordsAreCommaSeparatedWithoutBlanks) {
  // Words match in any letter case, but blanks are not trimmed: "вверху, слева" splits into
  // "вверху" and " слева", and only the first one counts. A word that isn't known adds no border
  // and raises no error.
  struct TCase {
    const char* words;
    unsigned borders;
  };
  const TCase cases[] = {
      {"вверху,слева", ebTop | ebLeft},
      {"ВВЕРХУ,Слева", ebTop | ebLeft},
      {"вверху, слева", ebTop},
      {"внизу,справа,вверху", ebBottom | ebRight | ebTop},
      {"сверху", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    auto* bar = new TToolBar();
    auto view = Make<TToolBarView>(bar, true);
    view->Set_PropValue("ВнутренниеБордюры", Variant(c.words));
    EXPECT_EQ(bar->EdgeBorders(), c.borders) << c.words;
    // The property reads back as the integer bit mask, not as the words that were written.
    EXPECT_EQ(view->Get_PropValue("EdgeBorders").AsInt(), static_cast<int>(c.borders));
  }
}

// One word sets the inner and the outer edge together. Unlike the border words, letter case
// matters here, and a trailing blank is enough to miss: "Канавка " and "канавка" both give esNone
// twice.
TEST(ToolBarView, EdgeStyleWordsAreComparedExactly) {
  struct TCase {
    const char* word;
    TEdgeStyle inner, outer;
  };
  const TCase cases[] = {
      {"ДвойнойВогнутый", esLowered, esLowered}, {"Вогнутый", esNone, esLowered},
      {"Выпуклый", esRaised, esNone},            {"ДвойнойВыпуклый", esRaised, esRaised},
      {"Канавка", esRaised, esLowered},          {"Канавка ", esNone, esNone},
      {"канавка", esNone, esNone},               {"", esNone, esNone},
  };
  for (const auto& c : cases) {
    auto* bar = new TToolBar();
    auto view = Make<TToolBarView>(bar, true);
    view->Set_PropValue("СтильВнутреннихБордюров", Variant(c.word));
    EXPECT_EQ(bar->EdgeInner(), c.inner) << c.word;
    EXPECT_EQ(bar->EdgeOuter(), c.outer) << c.word;
  }
}

TEST(ToolBarView, AutoSizeTakesAnIntegerText) {
  auto* bar = new TToolBar();
  auto view = Make<TToolBarView>(bar, true);
  view->Set_PropValue("АвтоРазмер", Variant("1"));
  EXPECT_TRUE(bar->AutoSize());
  view->Set_PropValue("АвтоРазмер", Variant(0));
  EXPECT_FALSE(bar->AutoSize());
  // Only text that converts to an integer is taken; a word raises an exception and is not read as
  // false.
  EXPECT_THROW(view->Set_PropValue("АвтоРазмер", Variant("да")), EBaseException);
  view->Set_PropValue("ШиринаКнопок", Variant(40));
  EXPECT_EQ(bar->ButtonWidth(), 40);
}

// ---------------------------------------------------------------------------
// Status bar

TEST(StatusBarView, PanelTextsMergeAndACountReappliesThem) {
  auto* bar = new TStatusBar();
  auto view = Make<TStatusBarView>(bar, true);
  // The panel texts are not listed as long as none have been set.
  EXPECT_FALSE(RowOf(view->EnumProps().get(), "ТекстПанелей"));
  view->Set_PropValue("ЧислоПанелей", Variant("2"));
  ASSERT_EQ(bar->Panels().size(), 2u);
  // The pairs are keyed by panel index from zero. Index 3 lies beyond the two panels, yet its text
  // is kept and not refused; it shows up once the count reaches 4.
  view->Set_PropValue("ТекстПанелей", Variant("0=Первая,1=Вторая,3=Четвёртая"));
  EXPECT_EQ(bar->PanelText(0), "Первая");
  EXPECT_EQ(bar->PanelText(1), "Вторая");
  // The second write renames panel 1 and drops panel 0's text.
  view->Set_PropValue("ТекстПанелей", Variant("1=Иная,0="));
  EXPECT_EQ(bar->PanelText(0), "");
  EXPECT_EQ(bar->PanelText(1), "Иная");
  // The kept texts are merged by index: 0 was emptied and drops out, 1 is replaced, and 3 stays
  // from the first write though it has no panel yet.
  EXPECT_EQ(view->Get_PropValue("ТекстПанелей").AsString(), "1=Иная,3=Четвёртая");
  view->Set_PropValue("РазмерыПанелей", Variant("1=120"));
  EXPECT_EQ(bar->Panels()[1].Width, 120);
  // A new count re-applies texts and widths to the new set of panels.
  view->Set_PropValue("ЧислоПанелей", Variant(4));
  ASSERT_EQ(bar->Panels().size(), 4u);
  EXPECT_EQ(bar->PanelText(1), "Иная");
  EXPECT_EQ(bar->PanelText(3), "Четвёртая");
  EXPECT_EQ(bar->Panels()[1].Width, 120);
  EXPECT_THROW(view->Set_PropValue("ЧислоПанелей", Variant("два")), EBaseException);
  // The refused count leaves the panels as they were.
  EXPECT_EQ(bar->Panels().size(), 4u);

  Ptr<IList> props = view->EnumProps();
  EXPECT_EQ(RowOf(props.get(), "ЧислоПанелей")->Get_Value(accPropParams[2]), Variant(4));
  EXPECT_EQ(RowOf(props.get(), "ТекстПанелей")->AsInteger(accPropParams[1]), pkString);
  EXPECT_EQ(RowOf(props.get(), "РазмерыПанелей")->AsString(accPropParams[2]), "1=120");
}

TEST(StatusBarView, SizesBeyondWhatTheBarHoldsAreRefusedAndNothingIsKept) {
  auto* bar = new TStatusBar();
  auto view = Make<TStatusBarView>(bar, true);
  // 256 is the largest count accepted, and 257 is refused below. The bar then goes back to two
  // panels for the width cases.
  view->Set_PropValue("ЧислоПанелей", Variant(256));
  EXPECT_EQ(bar->Panels().size(), 256u);
  view->Set_PropValue("ЧислоПанелей", Variant(2));
  // 16777215 is the largest width accepted; one more is refused below.
  view->Set_PropValue("РазмерыПанелей", Variant("0=16777215,1=30"));
  EXPECT_EQ(bar->Panels()[0].Width, 16777215);
  struct Case {
    const char* prop;
    const char* value;
    const char* message;
  } cases[] = {
      {"ЧислоПанелей", "2147483647", "Число панелей 2147483647 вне пределов 0..256"},
      {"ЧислоПанелей", "257", "Число панелей 257 вне пределов 0..256"},
      {"РазмерыПанелей", "1=2147483647", "Ширина панели 2147483647 вне пределов 0..16777215"},
      {"РазмерыПанелей", "0=40,5=16777216", "Ширина панели 16777216 вне пределов 0..16777215"},
  };
  for (const auto& c : cases) {
    try {
      view->Set_PropValue(c.prop, Variant(c.value));
      ADD_FAILURE() << c.prop << "=" << c.value << " was taken";
    } catch (const EBaseException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(bar->Panels().size(), 2u) << c.value;
    EXPECT_EQ(bar->Panels()[0].Width, 16777215) << c.value;
    EXPECT_EQ(bar->Panels()[1].Width, 30) << c.value;
    // The text kept by the view must survive too; otherwise a later change of count would apply
    // the refused widths.
    EXPECT_EQ(view->Get_PropValue("РазмерыПанелей").AsString(), "0=16777215,1=30") << c.value;
  }
  // Panels wider than the bar are drawn up to its edge.
  view->Set_PropValue("ЧислоПанелей", Variant(4));
  view->Set_PropValue("РазмерыПанелей", Variant("1=16777215,2=16777215"));
  bar->resize(300, 20);
  // Grabbing the widget makes it paint into an image, so the drawing code runs with panels far
  // wider than the 300 pixels of the bar.
  EXPECT_FALSE(bar->grab().isNull());
}

// ---------------------------------------------------------------------------
// Navigator and grid tool button

TEST(NavigatorView, ButtonWordsCountInCapitalsButNotBesideBlanks) {
  // Each known word stands for one bit and the words are joined by or. Blanks spoil only the word
  // they touch: "вначало, вконец" keeps the first word and gives 1, while "вначало , вконец"
  // spoils both and gives 0.
  struct TCase {
    const char* words;
    unsigned bits;
  };
  const TCase cases[] = {
      {"вначало,вконец", 1u | 8u},
      {"ВНАЧАЛО,Вконец", 1u | 8u},
      {"вначало, вконец", 1u},
      {"вначало , вконец", 0u},
      {"вставка,удаление,редактирование,сохранение,отмена,обновление", 16u | 32u | 64u | 128u | 256u | 512u},
      {"предыдущая,следующая", 2u | 4u},
      {"всё", 0u},
  };
  for (const auto& c : cases) {
    // The parser is checked directly first, then the same words go through three properties, each
    // of which must put the same bits into its own set on the control.
    EXPECT_EQ(ParseButtonSet(c.words), c.bits) << c.words;
    auto* nav = new TDBNavigatorEx();
    auto view = Make<TDBNavigatorView>(nav, true);
    view->Set_PropValue("Кнопки", Variant(c.words));
    EXPECT_EQ(nav->VisibleButtons(), c.bits);
    view->Set_PropValue("ЗапрещенныеКнопки", Variant(c.words));
    EXPECT_EQ(nav->DisabledButtons(), c.bits);
    view->Set_PropValue("РазрешенныеКнопки", Variant(c.words));
    EXPECT_EQ(nav->EnabledButtons(), c.bits);
  }
}

TEST(NavigatorView, DatasetTravelsAsAnObject) {
  auto* nav = new TDBNavigatorEx();
  auto view = Make<TDBNavigatorView>(nav, true);
  EXPECT_TRUE(view->Get_PropValue("Dataset").IsNull());
  auto ds = Make<TStaticSet>();
  view->Set_PropValue("Dataset", Variant(ds));
  EXPECT_EQ(nav->DataSet(), ds.get());
  // Both sides are compared as IInterface pointers, so the getter must return the very same
  // object.
  EXPECT_EQ(view->Get_PropValue("Dataset").AsInterface().get(), static_cast<IInterface*>(ds.get()));
  Ptr<IParamValues> row = RowOf(view->EnumProps().get(), "Dataset");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->AsInteger(accPropParams[1]), pkObject);
  // An integer must be refused and never taken for an object.
  EXPECT_THROW(view->Set_PropValue("Dataset", Variant(12345)), EBaseException);
  view->Set_PropValue("Dataset", Variant::Null());
  // Writing Null is the way to detach the dataset.
  EXPECT_EQ(nav->DataSet(), nullptr);
}

TEST(GridToolButtonView, PendingUpdatesReadTheLastValueWritten) {
  auto* button = new TGridToolButton();
  auto view = Make<TGridToolButtonView>(button, true);
  view->Init();
  EXPECT_FALSE(view->Get_PropValue("ЕстьИзменения").AsBool());
  view->Set_PropValue("ЕстьИзменения", Variant(true));
  EXPECT_TRUE(button->UpdatesPending);
  // The button's own mark changes; the view answers what was written.
  button->UpdatesPending = false;
  EXPECT_TRUE(view->Get_PropValue("UpdatesPending").AsBool());
  Ptr<IList> props = view->EnumProps();
  // The test expects this view's own two rows at the end of the list, the pending mark first and
  // the grid after it. A row added behind them would shift this index.
  const int at = props->Count() - 2;
  EXPECT_EQ(props->Get(at).AsItf<IParamValues>()->AsString(accPropParams[0]), "ЕстьИзменения");
  EXPECT_TRUE(props->Get(at).AsItf<IParamValues>()->AsBoolean(accPropParams[2]));
  EXPECT_EQ(props->Get(at + 1).AsItf<IParamValues>()->AsString(accPropParams[0]), "Грид");

  // The after-save event passes the failure flag.
  auto rec = Make<TRecorder>();
  view->ConnectController("ПослеСохраненияДанных", rec);
  // Connecting the controller must have installed the handler; without it the direct call below
  // could not be made.
  ASSERT_TRUE(button->OnAfterSave);
  // The handler is called directly with the failure flag set, so no real save is needed.
  button->OnAfterSave(button, true);
  ASSERT_EQ(rec->bags.size(), 1u);
  EXPECT_TRUE(rec->bags[0]->AsBoolean("ФлагСбоя"));
  view->Finalize();
  // The handler was put there for the view, so Finalize must take it away again.
  EXPECT_FALSE(button->OnAfterSave);
}

// ---------------------------------------------------------------------------
// Tab control

struct Tabs {
  // The panel is the parent of the tab control, and the destructor deletes only the panel; the tab
  // control goes with it.
  TPanel* owner = new TPanel();
  TTabControl* tabs = new TTabControl();
  Ptr<TTabControlView> view = Make<TTabControlView>(tabs, false);
  Tabs() { tabs->SetParent(owner); }
  ~Tabs() {
    // Finalize must come before the delete. The view member itself is released only after the
    // destructor's body, when the tab control is already gone.
    view->Finalize();
    delete owner;
  }
};

TEST(TabControlView, StyleWordsAndOtherValues) {
  Tabs t;
  t.view->Set_PropValue("Стиль", Variant("Кнопки"));
  EXPECT_EQ(t.tabs->Style(), tsButtons);
  EXPECT_EQ(RowOf(t.view->EnumProps().get(), "Стиль")->AsString(accPropParams[2]), "Кнопки");
  // A number goes to the control unchanged.
  t.view->Set_PropValue("Стиль", Variant(2));
  // The number 2 is listed by its word below, so the list shows the style's text however the style
  // was written.
  EXPECT_EQ(t.tabs->Style(), tsFlatButtons);
  EXPECT_EQ(RowOf(t.view->EnumProps().get(), "Стиль")->AsString(accPropParams[2]), "ПлоскиеКнопки");
  t.view->Set_PropValue("РасположениеЗакладок", Variant("Внизу"));
  EXPECT_EQ(t.tabs->TabPosition(), tpBottom);
  EXPECT_EQ(RowOf(t.view->EnumProps().get(), "РасположениеЗакладок")->AsString(accPropParams[2]), "Внизу");
}

TEST(TabControlView, TwoTabsFromCommaTextAreListedAsTwoLines) {
  Tabs t;
  // The quotes hold the blank inside one item, so the text gives two tabs and not three.
  t.view->Set_PropValue("Закладки", Variant("Первая,\"Вторая закладка\""));
  EXPECT_EQ(t.tabs->Tabs(), (std::vector<std::string>{"Первая", "Вторая закладка"}));
  Ptr<IParamValues> row = RowOf(t.view->EnumProps().get(), "Закладки");
  ASSERT_TRUE(row);
  // Each line ends with a line break, the last one included.
  EXPECT_EQ(row->AsString(accPropParams[2]), "Первая\r\nВторая закладка\r\n");
}

TEST(TabControlView, CurrentObjectIsNullWithoutACurrentTabAndHeldByItsTab) {
  Tabs t;
  bool gone = false;
  Ptr<TWatched> object = Make<TWatched>(&gone);
  // No tab: Null, writing changes nothing, not listed.
  EXPECT_TRUE(t.view->Get_PropValue("ТекущийОбъект").IsNull());
  t.view->Set_PropValue("ТекущийОбъект", Variant(object));
  EXPECT_TRUE(t.view->Get_PropValue("ТекущийОбъект").IsNull());
  EXPECT_FALSE(RowOf(t.view->EnumProps().get(), "ТекущийОбъект"));

  t.view->Set_PropValue("Закладки", Variant("а,б"));
  // The object belongs to the tab that is current at the time of the write, so tab 1 is chosen
  // first.
  t.view->Set_PropValue("ТекущаяЗакладка", Variant(1));
  t.view->Set_PropValue("ТекущийОбъект", Variant(object));
  // Gives up the test's own reference, so that from here on the tab is what keeps the object
  // alive.
  object = nullptr;
  // The tab keeps its object alive while it shows it.
  EXPECT_FALSE(gone);
  Ptr<IParamValues> row = RowOf(t.view->EnumProps().get(), "ТекущийОбъект");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->AsInteger(accPropParams[1]), pkObject);
  EXPECT_TRUE(row->Get_Value(accPropParams[2]).IsInterface());
  // The row's value refers to the object, so the row is dropped before the test checks that the
  // object goes.
  row = nullptr;
  EXPECT_TRUE(t.view->Get_PropValue("CurrentObject").IsInterface());
  // Another tab has none.
  t.view->Set_PropValue("ТекущаяЗакладка", Variant(0));
  EXPECT_TRUE(t.view->Get_PropValue("ТекущийОбъект").IsNull());
  // The tabs replaced: the object goes.
  t.view->Set_PropValue("Закладки", Variant("в"));
  // The object hung on tab 1 while tab 0 was current, so replacing the list must release the
  // objects of all the old tabs, not just the current one.
  EXPECT_TRUE(gone);
}

// Controllers add up and do not replace each other. With only the agreeing one the tab moves to 1;
// once the refusing one joins, the move to 2 fails and the change event keeps its single call.
TEST(TabControlView, OneRefusingControllerKeepsTheTab) {
  Tabs t;
  t.tabs->SetTabs({"а", "б", "в"});
  auto yes = Make<TRecorder>();
  yes->answer = [](IParamValues* p) { p->SetAsBoolean("РазрешитьДействие", true); };
  auto no = Make<TRecorder>();
  no->answer = [](IParamValues* p) { p->SetAsBoolean("РазрешитьДействие", false); };
  auto changed = Make<TRecorder>();
  t.view->ConnectController("ПереключениеЗакладки", changed);
  t.view->ConnectController("ЗапросНаПереключениеЗакладки", yes);
  t.view->Set_PropValue("ТекущаяЗакладка", Variant(1));
  EXPECT_EQ(t.tabs->TabIndex(), 1);
  EXPECT_EQ(changed->bags.size(), 1u);
  t.view->ConnectController("ЗапросНаПереключениеЗакладки", no);
  t.view->Set_PropValue("ТекущаяЗакладка", Variant(2));
  EXPECT_EQ(t.tabs->TabIndex(), 1);
  EXPECT_EQ(changed->bags.size(), 1u);
  ASSERT_FALSE(yes->bags.empty());
  EXPECT_EQ(ObjectOf<TControl>(yes->bags[0]->Get_Value("Объект")), static_cast<TControl*>(t.tabs));
}

TEST(TabControlView, LastImageAnswerWinsAndNoAnswerKeepsTheIndex) {
  Tabs t;
  t.tabs->SetTabs({"а", "б"});
  // Nothing connected: a tab's picture is its position.
  EXPECT_EQ(t.tabs->TabImageIndex(1), 1);
  auto silent = Make<TRecorder>();
  t.view->ConnectController("ПолучениеИндексаКартинки", silent);
  // A controller that writes no index leaves the default in place, though it was asked and was
  // told the tab.
  EXPECT_EQ(t.tabs->TabImageIndex(1), 1);
  ASSERT_EQ(silent->bags.size(), 1u);
  EXPECT_EQ(silent->bags[0]->AsInteger("ИндексЗакладки"), 1);
  auto first = Make<TRecorder>();
  first->answer = [](IParamValues* p) { p->SetAsInteger("ИндексКартинки", 7); };
  auto second = Make<TRecorder>();
  second->answer = [](IParamValues* p) { p->SetAsInteger("ИндексКартинки", 9); };
  t.view->ConnectController("ПолучениеИндексаКартинки", first);
  t.view->ConnectController("ПолучениеИндексаКартинки", second);
  // Three controllers are connected by now: the silent one adds nothing, then 7 is written and
  // then 9, and the last value stands.
  EXPECT_EQ(t.tabs->TabImageIndex(0), 9);
  // Each controller gets a copy of the bag as it stands: the earlier answer
  // is in it.
  EXPECT_EQ(second->bags.back()->AsInteger("ИндексКартинки"), 7);
  // Disabled: no answer, the tab keeps its index.
  t.view->GetDelegate("ПолучениеИндексаКартинки")->SetDisabled(true);
  // With the delegate disabled the 9 from the second controller no longer arrives, and the
  // position counts again.
  EXPECT_EQ(t.tabs->TabImageIndex(1), 1);
}

}  // namespace
}  // namespace vt
