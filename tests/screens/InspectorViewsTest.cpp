// The parameter panel views with their row adapters, the property access
// adapters of the new panel and the button-edit view, without a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/handbooks/ButtonEditControllers.h"
#include "lib/screens/EditViews.h"
#include "lib/screens/InspectorViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

// Checks the two parameter panels and the button edit through their views. A test makes the
// control, puts a view over it, reaches rows or properties by name and connects controllers; then
// it works the native row or edit and compares the bags, the answers and the resulting state. The
// old panel and the new one use different bag entries and treat the closing of a list differently,
// so their tests are not interchangeable. The helper structs finalize the view when a test ends.
// The token tests need no control and call the parsers directly.
const bool kOffscreenInspectorViewsTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Records the bags it gets and answers through a function.
class TRecorderInspectorViewsTest : public TBaseObject, public virtual IController {
 public:
  std::vector<Ptr<IParamValues>> bags;
  std::function<void(IParamValues*)> answer;
  // The bag is copied before the answer runs, so the record shows what was sent and not what the
  // controller wrote into it.
  void Perform(IParamValues* p) override {
    bags.push_back(p->CloneBag());
    if (answer) answer(p);
  }
};

// For tests that care about the answer alone and do not look at the bags afterwards.
Ptr<TRecorderInspectorViewsTest> Answering(std::function<void(IParamValues*)> answer) {
  auto r = Make<TRecorderInspectorViewsTest>();
  r->answer = std::move(answer);
  return r;
}

// Compares names exactly, letter case included.
bool HasPoint(IList* points, const std::string& name) {
  for (int i = 0; i < points->Count(); ++i)
    if (points->Get(i).AsItf<IParamValues>()->AsString(kConnectionPointName) == name) return true;
  return false;
}

// Gives the first row of that name, or null if the list has none; entries that are not parameter
// bags are passed over.
Ptr<IParamValues> PropRow(IList* props, const std::string& name) {
  for (int i = 0; i < props->Count(); ++i)
    if (auto row = props->Get(i).AsItf<IParamValues>(); row && row->AsString(accPropParams[0]) == name) return row;
  return nullptr;
}

// A panel with rows added as the parameter subsystem adds them.
struct Panel {
  Panel() {
    // The inspector is a Qt widget, and Qt does not allow a widget before the application object
    // exists.
    EnsureApplication();
    insp = new TParamsObjectInspector();
    view = Make<TParamsObjectInspectorView>(insp, true);
  }
  // Empties the recorders before finalizing. A recorded bag can hold an adapter, whose event holds
  // the recorder, whose bags hold the adapter again; clearing the bags breaks that ring.
  ~Panel() {
    for (auto& r : recorders) r->bags.clear();
    view->Finalize();
  }
  // Adds the native row first and then an adapter over it. The key goes into Tab, which FindParam
  // searches, and the caption into Name, which is easy to mix up.
  Ptr<IParamsPropertyItf> Add(const std::string& key, const std::string& caption = "") {
    TParamsProperty* row = insp->Properties().Add();
    row->Tab = key;
    row->Name = caption;
    // The third argument becomes the owner that the adapter later reports through Get_Owner.
    return view->AddParamtoList(row, nullptr, Ptr<IInterface>(static_cast<IView*>(view.get())));
  }
  // Connects a recorder and also remembers it, so that the destructor can clear its bags. One
  // connected by hand is not covered by that.
  Ptr<TRecorderInspectorViewsTest> Listen(IEventedObject* target, const std::string& event) {
    auto r = Make<TRecorderInspectorViewsTest>();
    target->ConnectController(event, r);
    recorders.push_back(r);
    return r;
  }
  TParamsObjectInspector* insp;
  Ptr<TParamsObjectInspectorView> view;
  std::vector<Ptr<TRecorderInspectorViewsTest>> recorders;
};

// Looking up and removing treat letter case differently: "год" finds nothing, yet it removes the
// row "Год".
TEST(ParamsPanelView, FindIsExactRemoveIgnoresCaseAndFiresItsEvent) {
  ASSERT_TRUE(kOffscreenInspectorViewsTest);
  Panel p;
  Ptr<IParamsPropertyItf> year = p.Add("Год", "Год бюджета");
  Ptr<IParamsPropertyItf> items = p.Add("Год.Первый");
  EXPECT_EQ(p.view->Get_ParamsPropertyAdList()->Count(), 2);
  EXPECT_EQ(p.view->FindParam("Год"), year);
  EXPECT_EQ(p.view->FindParam("Год.Первый"), items) << "item rows of an enumeration are found by their keys";
  EXPECT_FALSE(p.view->FindParam("год")) << "letter case counts in FindParam";
  EXPECT_FALSE(p.view->FindParam("Квартал"));
  EXPECT_EQ(year->Get_Owner().get(), static_cast<IView*>(p.view.get()));
  EXPECT_EQ(year->Get_Caption(), "Год бюджета");

  auto removed = p.Listen(p.view.get(), "УдалениеПараметра");
  // A key that does not exist gives false and fires no event, so the one bag counted later belongs
  // to the real removal.
  EXPECT_FALSE(p.view->RemoveParam("Квартал"));
  EXPECT_TRUE(removed->bags.empty());
  EXPECT_TRUE(p.view->RemoveParam("год"));
  ASSERT_EQ(removed->bags.size(), 1u);
  // The bag hands over the very adapter that was removed, not a copy or its name.
  EXPECT_EQ(removed->bags[0]->Get_Value("Параметр").AsItf<IParamsPropertyItf>(), year);
  // "Год.Первый" stays although its key begins with the removed one: removal takes the one row
  // that matches.
  EXPECT_EQ(p.insp->Properties().Count(), 1) << "the row leaves the inspector";
  EXPECT_FALSE(p.view->FindParam("Год"));
  EXPECT_EQ(p.view->Get_ParamsPropertyAdList()->Count(), 1);
  // The test still holds the adapter, so the object lives on, but using it raises because its row
  // is gone.
  EXPECT_THROW(year->Get_Name(), EBaseException) << "the removed adapter has no row";
}

// A panel whose adapter list refuses every adapter.
class TRefusingList : public TArrayList {
 public:
  // An index of -1 is how a list says that nothing was added, and the view has to notice it.
  int Add(const Variant&) override { return -1; }
};
class TRefusingPanelView : public TParamsObjectInspectorView {
 public:
  using TParamsObjectInspectorView::TParamsObjectInspectorView;

 protected:
  // Replaces the view's list of adapters through its creation hook, so the failure can be produced
  // without touching the panel's own rows.
  Ptr<IList> CreateAdaptersList() override { return Make<TRefusingList>(); }
};

TEST(ParamsPanelView, RefusedAdapterNamesTheParameter) {
  EnsureApplication();
  auto* insp = new TParamsObjectInspector();
  auto view = Make<TRefusingPanelView>(insp, true);
  TParamsProperty* row = insp->Properties().Add();
  row->Tab = "Бюджет";
  try {
    view->AddParamtoList(row, nullptr, nullptr);
    FAIL();
  } catch (const EBaseException& e) {
    // The two neighbouring literals are joined by the compiler, so the key is expected right after
    // the message, with no blank between them.
    EXPECT_NE(std::string(e.what()).find("AddParamtoList: не могу добавить параметр в список" "Бюджет"),
              std::string::npos)
        << e.what();
  }
  // This test does not use the Panel helper, so it has to finalize the view itself.
  view->Finalize();
}

TEST(ParamsPanelView, PointsPropertiesAndTheSelectionHandler) {
  Panel p;
  Ptr<IList> points = p.view->EnumConnectionPoints();
  for (const char* n : {"ДвойнойКлик", "ПеремещениеМыши", "ДобавлениеПараметра", "ДобавлениеПараметраПеречисление",
                        "ДобавлениеПараметраПикЛистРасш", "УдалениеПараметра"})
    EXPECT_TRUE(HasPoint(points.get(), n)) << n;
  // The parameter subsystem fires the adding events by name.
  auto added = p.Listen(p.view.get(), "ДобавлениеПараметраДата");
  // Fires the event by name with a bag of the test's own making; the recorder must be reached
  // without a real row being added.
  p.view->FireEvent("ДобавлениеПараметраДата", NewParams({{"Параметр", Variant("Дата")}}).get());
  EXPECT_EQ(added->bags.size(), 1u);

  // Properties are written under one name and checked under another, or on the inspector itself,
  // so both the aliases and the effect are covered.
  p.view->Set_PropValue("ТолькоЧтение", Variant(true));
  p.view->Set_PropValue("РазмерРазделителя", Variant(90));
  p.view->Set_PropValue("Options", Variant(3));
  EXPECT_TRUE(p.insp->ReadOnly());
  EXPECT_EQ(p.view->Get_PropValue("SplitSize").AsInt(), 90);
  EXPECT_EQ(p.view->Get_PropValue("Опции").AsInt(), 3);
  EXPECT_TRUE(PropRow(p.view->EnumProps().get(), "РазмерРазделителя"));
  EXPECT_TRUE(p.insp->OnSelectProperty) << "selecting a row focuses its editor";
}

TEST(ParamsPanelView, RowEventsCarryTheirBags) {
  Panel p;
  Ptr<IParamsPropertyItf> a = p.Add("Флаг");
  // The interface does not give access to the native row, so the test casts to the adapter class.
  // From here on the native row is worked and the adapter's events are watched.
  auto* adapter = dynamic_cast<TParamsPropertyAdapter*>(a.get());
  TParamsProperty* row = adapter->Property();
  auto check = p.Listen(adapter, "УстановитьСостояниеЧек");
  auto value = p.Listen(adapter, "УстановитьЗначение");
  auto mark = p.Listen(adapter, "ПолучитьМетку");
  // The three answering controllers write to three different entries: "Значение" for the mark,
  // "Текст" for the value and "Результат" for the result.
  mark->answer = [](IParamValues* b) { b->SetAsBoolean("Значение", true); };
  auto text = p.Listen(adapter, "ПолучитьЗначение");
  text->answer = [](IParamValues* b) { b->SetAsString("Текст", "<" + b->AsString("Текст") + ">"); };
  auto result = p.Listen(adapter, "ПолучитьРезультат");
  result->answer = [](IParamValues* b) { b->SetAsString("Результат", "итог"); };
  auto click = p.Listen(adapter, "РедактироватьПоКлику");
  auto edit = p.Listen(adapter, "Редактировать");
  auto drop = p.Listen(adapter, "РаскрытьСписок");

  row->SetCheckState(mcsRequired);
  row->SetValue("2026");
  ASSERT_EQ(check->bags.size(), 1u);
  // Both setting events carry the new value under "ИмяПараметра": 9 for the mark and "2026" for
  // the text. The entries one would expect, "Состояние" and "Текст", are absent, and controllers
  // depend on that.
  EXPECT_EQ(check->bags[0]->AsInteger("ИмяПараметра"), 9);
  EXPECT_FALSE(check->bags[0]->CheckValue("Состояние"));
  EXPECT_EQ(ObjectOf<TProperty>(check->bags[0]->Get_Value("Объект")), row);
  ASSERT_EQ(value->bags.size(), 1u);
  EXPECT_EQ(value->bags[0]->AsString("ИмяПараметра"), "2026");
  EXPECT_FALSE(value->bags[0]->CheckValue("Текст"));
  EXPECT_TRUE(row->GetChecked()) << "the mark is read back";
  // The bag arrives with the current text, the controller wraps it, and the row gives back the
  // changed text: "2026" becomes "<2026>".
  EXPECT_EQ(row->GetValue(), "<2026>");
  EXPECT_EQ(row->GetResult(), "итог");
  row->ClickButton();
  row->Edit();
  row->DropDown();
  EXPECT_EQ(click->bags.size(), 1u);
  EXPECT_EQ(edit->bags.size(), 1u);
  ASSERT_EQ(drop->bags.size(), 1u);
  EXPECT_TRUE(ObjectOf<TPickList>(drop->bags[0]->Get_Value("Список")));
  // Named only: the row never asks it.
  EXPECT_TRUE(HasPoint(adapter->EnumConnectionPoints().get(), "ПолучитьСостояниеЧек"));
  EXPECT_NO_THROW(p.Listen(adapter, "ПолучитьСостояниеЧек"));
}

// The answers are joined by "or": one true is enough, whatever its position. False, silence, a
// disabled event and the lack of an answer all count as not handled.
TEST(ParamsPanelView, CloseUpAnswersTrueWhenAnyControllerHandledIt) {
  struct TCase {
    std::vector<int> answers;  // per controller: 1 true, 0 false, -1 no answer
    bool disabled;
    bool handled;
  };
  const TCase cases[] = {
      {{1, 0}, false, true},   // true then false: still true
      {{0, 1}, false, true},
      {{0, -1}, false, false},
      {{1}, true, false},      // a disabled delegate calls nobody: not handled
      {{}, false, false},
  };
  for (const TCase& c : cases) {
    // A fresh panel for each case, so that neither a value nor a connected controller carries
    // over.
    Panel p;
    auto* adapter = dynamic_cast<TParamsPropertyAdapter*>(p.Add("Список").get());
    TParamsProperty* row = adapter->Property();
    row->PickItems = {"a", "b"};
    int calls = 0;
    for (int answer : c.answers) {
      auto r = Answering([answer, &calls](IParamValues* b) {
        ++calls;
        // Each controller leaves a foreign entry behind. If the next one could see it, they would
        // be sharing a bag and a later false could overwrite an earlier true.
        EXPECT_FALSE(b->CheckValue("Чужое")) << "each controller gets its own copy";
        b->SetAsString("Чужое", "x");
        if (answer >= 0) b->SetAsBoolean("Обработано", answer == 1);
      });
      adapter->ConnectController("ЗакрытьСписок", r);
    }
    // The empty case connects a recorder that answers nothing, so the event has a delegate that
    // can be fetched below. That recorder does not add to calls, which stays 0.
    if (c.answers.empty()) adapter->ConnectController("ЗакрытьСписок", Make<TRecorderInspectorViewsTest>());
    adapter->GetDelegate("ЗакрытьСписок")->SetDisabled(c.disabled);
    row->DropDown();
    EXPECT_EQ(row->CloseUp(1), c.handled);
    // CloseUp(1) picks "b". If a controller handled it, the row leaves its value empty; if not,
    // the row takes the item itself.
    EXPECT_EQ(row->Value(), c.handled ? "" : "b") << "an unhandled choice becomes the value";
    EXPECT_EQ(calls, c.disabled ? 0 : static_cast<int>(c.answers.size()));
  }
}

TEST(ParamsPanelView, CollapseIsWrittenAndNeverRead) {
  Panel p;
  Ptr<IParamsPropertyItf> parent = p.Add("Бюджет");
  Ptr<IParamsPropertyItf> child = p.Add("Бюджет.Год");
  // The second row is put one level down, so that the first has something to hide when it is
  // collapsed.
  child->Set_Level(1);
  Query<IObject>(parent)->Set_PropValue("Свернуть", Variant(true));
  auto* row = dynamic_cast<TParamsPropertyAdapter*>(parent.get())->Property();
  EXPECT_TRUE(row->Collapsed);
  EXPECT_FALSE(p.insp->topLevelItem(0)->isExpanded());
  // Reading the property gives an empty value although the row is collapsed. The state can still
  // be seen in the property list, as the next check shows.
  EXPECT_TRUE(Query<IObject>(parent)->Get_PropValue("Свернуть").IsEmpty());
  EXPECT_TRUE(PropRow(Query<IObject>(parent)->EnumProps().get(), "Свернуть")->AsBoolean(accPropParams[2]));
  Query<IObject>(parent)->Set_PropValue("Collapsed", Variant(false));
  EXPECT_FALSE(row->Collapsed);
  parent->Set_Index(1);
  EXPECT_EQ(parent->Get_Index(), 1);
  parent->Get_ValueItems().Strings.push_back("x");
  // No check follows. The entries stay in the row when the panel goes, object included.
  parent->Get_ValueItems().Objects.push_back(Make<TRecorderInspectorViewsTest>());
}

// ---------------------------------------------------------------------------
// Tokens and the property access adapters

const std::string kManyCommas(10000, ',');

// A token counts only when it stands between two commas; letter case does not matter. Found tokens
// are added to the bits given before, or taken away if the text starts with a minus. Text without
// a known token leaves the bits as they were.
TEST(InspectorTokens, EditStylesOptionsStatesAndTypes) {
  struct TCase {
    const char* value;
    // The bits going in and those expected back. Unrelated bits must survive, as with the 1 kept
    // beside ebsCalendar.
    unsigned before, after;
  };
  const TCase styles[] = {
      {",ebsPickList,ebsEllipsis,", 0, ebsPickList | ebsEllipsis},
      {"ebsPickList", 0, 0},  // without commas nothing is found
      {"-,ebsCheck,", ebsCheck | ebsCalendar, ebsCalendar},
      {",EBSCALENDAR,", 1, 1 | ebsCalendar},
      {"", ebsCheck, ebsCheck},
      {",ebsNothing,", ebsCheck, ebsCheck},
      // Hostile texts: only commas, a lone minus, a token glued to another,
      // a blank inside the commas, a long run of commas, control bytes.
      {",,,,", ebsCheck, ebsCheck},
      {"-", ebsCheck, ebsCheck},
      {",ebsCheckebsPickList,", 0, 0},
      {", ebsCheck,", 0, 0},
      {kManyCommas.c_str(), ebsUpDown, ebsUpDown},
      {",\x01" "ebsCheck\x7f,ebsUpDown,", 0, ebsUpDown},
  };
  for (const TCase& c : styles) EXPECT_EQ(ParseEditStyle(c.value, c.before), c.after) << c.value;
  EXPECT_EQ(ParseOptions(",POLOCKED,POMARKABLE,", 0), unsigned(poLocked | poMarkable));
  // The minus takes out poLocked and leaves the other bit, so poLocked | 1 ends as 1.
  EXPECT_EQ(ParseOptions("-,poLocked,", poLocked | 1), 1u);
  // A state is one whole name, without commas. Empty and unknown texts both give 0, so the two
  // cannot be told apart by the result.
  const std::pair<const char*, int> states[] = {{"MCSREQUIRED", 9}, {"", 0}, {"mcsCancel", 10},
                                                {"mcsBullet", 8},   {"чушь", 0}, {"mcsChecked", 1}};
  for (auto [t, s] : states) EXPECT_EQ(ParseState(t), s) << t;
  EXPECT_EQ(ParseValueType("ptDate"), 4);
  EXPECT_EQ(ParseValueType("PTMEMO"), 3);
  // An unknown type gives -1 and not 0, which lets the adapter keep the type the row already has.
  EXPECT_EQ(ParseValueType("ptDouble"), -1);
}

struct NewPanel {
  NewPanel() {
    EnsureApplication();
    insp = new TParamsObjectInspectorEx();
    view = Make<TParamsObjectInspectorExView>(insp, true);
    // The order fixes the indexes used below: "Бюджет" is 0, "Год" is 1 and "Флаг" is 2.
    for (const char* key : {"Бюджет", "Год", "Флаг"}) insp->Properties().Add()->Tab = key;
    insp->Refresh();
  }
  ~NewPanel() { view->Finalize(); }
  // Takes the way a caller would: the view's "Параметры" property gives the collection, and the
  // key read from it gives the row's adapter.
  Ptr<IObject> Row(const std::string& key) {
    auto props = view->Get_PropValue("Параметры").AsItf<IObject>();
    return props->Get_PropValue(key).AsItf<IObject>();
  }
  TParamsObjectInspectorEx* insp;
  Ptr<TParamsObjectInspectorExView> view;
};

// Goes through the properties of one row by both names. The row is moved to the top midway, so
// later checks look at Items(0).
TEST(PropertyAccessAdapter, RowsByKeyWithTheirNames) {
  NewPanel p;
  auto props = p.view->Get_PropValue("Properties").AsItf<IObject>();
  ASSERT_TRUE(props);
  EXPECT_EQ(props.get(), p.view->Get_PropValue("Параметры").AsItf<IObject>().get()) << "made once";
  // An unknown key gives Null instead of raising.
  EXPECT_TRUE(props->Get_PropValue("Квартал").IsNull());
  Ptr<IList> rows = props->EnumProps();
  EXPECT_EQ(PropRow(rows.get(), "Год")->AsInteger(accPropParams[1]), int(pkObject));

  Ptr<IObject> year = p.Row("Год");
  ASSERT_TRUE(year);
  EXPECT_EQ(ObjectOf<TControl>(year->Get_PropValue("Инспектор")), p.insp);
  EXPECT_EQ(ObjectOf<TProperty>(year->Get_PropValue("Себя")), p.insp->Properties().Items(1));
  EXPECT_EQ(ObjectOf<TProperty>(year->Get_PropValue("self")), p.insp->Properties().Items(1)) << "names ignore case";
  // Writing the position moves the row inside the inspector: "Год" goes from index 1 to 0, and the
  // adapter stays bound to it.
  year->Set_PropValue("Позиция", Variant(0));
  EXPECT_EQ(year->Get_PropValue("Позиция").AsInt(), 0);
  EXPECT_EQ(p.insp->Properties().Items(0)->Tab, "Год");

  year->Set_PropValue("СтильРедактирования", Variant(",ebsPickList,ebsEllipsis,"));
  // This text has no commas, so the parser finds no token and the two styles set on the line
  // before remain.
  year->Set_PropValue("EditStyle", Variant("ebsCheck"));
  TProperty* row = p.insp->Properties().Items(0);
  EXPECT_EQ(row->EditStyle, unsigned(ebsPickList | ebsEllipsis));
  year->Set_PropValue("Опции", Variant(",POPICKLISTNAMES,"));
  EXPECT_EQ(row->Options, unsigned(poPickListNames));
  year->Set_PropValue("СостояниеМетки", Variant("MCSREQUIRED"));
  EXPECT_EQ(year->Get_PropValue("CheckState").AsInt(), 9);
  // An empty text resets the mark to 0, unlike an empty style text, which changes nothing.
  year->Set_PropValue("СостояниеМетки", Variant(""));
  EXPECT_EQ(row->CheckState(), 0);
  year->Set_PropValue("ТипЗначения", Variant("ptDate"));
  EXPECT_EQ(row->ValueKind, 4);
  year->Set_PropValue("ТипЗначения", Variant("ptWhatever"));
  EXPECT_EQ(row->ValueKind, 4) << "another text keeps the type";
  EXPECT_GE(year->MapPropName("ХзЧтоЭто!!!"), 0);
  // The name exists and can be written without an error; no effect is expected.
  EXPECT_NO_THROW(year->Set_PropValue("ХзЧтоЭто!!!", Variant("что угодно")));
  year->Set_PropValue("Редактируемость", Variant(true));
  EXPECT_TRUE(year->Get_PropValue("ReadOnly").AsBool()) << "the read-only state the list reports";
  // The pick list is written as comma text. Quotes keep the blank inside the second item, and
  // reading the property gives the same text back.
  year->Set_PropValue("ВыпадающийСписок", Variant("а,\"б в\""));
  EXPECT_EQ(row->PickItems, (std::vector<std::string>{"а", "б в"}));
  EXPECT_EQ(year->Get_PropValue("PickList").AsString(), "а,\"б в\"");
  year->Set_PropValue("Заголовок", Variant("Год бюджета"));
  year->Set_PropValue("Значение", Variant("2026"));
  year->Set_PropValue("Свернутый", Variant(true));
  EXPECT_EQ(row->Name, "Год бюджета");
  EXPECT_EQ(row->Value(), "2026");
  EXPECT_TRUE(year->Get_PropValue("Collapsed").AsBool());

  Ptr<IList> list = year->EnumProps();
  // The list shows the type by its name, although the row stores it as 4.
  EXPECT_EQ(PropRow(list.get(), "ТипЗначения")->AsString(accPropParams[2]), "ptDate");
  EXPECT_TRUE(PropRow(list.get(), "Редактируемость")->AsBoolean(accPropParams[2]));
  EXPECT_EQ(PropRow(list.get(), "Себя")->AsInteger(accPropParams[1]), int(pkObject));
  // Writes to the view are ignored; its events have no delegate.
  p.view->Set_PropValue("Имя", Variant("другое"));
  EXPECT_NE(p.view->Get_PropValue("Имя").AsString(), "другое");
  // The new panel's view offers no such event, so connecting raises and does not quietly accept a
  // controller that would not be called.
  EXPECT_THROW(p.view->ConnectController("Клик", Make<TRecorderInspectorViewsTest>()), EIllegalArgumentException);
  // A borrowed row stays when its adapter goes.
  year = nullptr;
  EXPECT_EQ(p.insp->Properties().Count(), 3);
}

// Connects a recorder to twelve events, works the native row until each has fired, and looks at
// the bags. At the end each first bag must name the native row as its object.
TEST(PropertyAccessAdapter, TwelveRowEventsWithTheirBags) {
  NewPanel p;
  Ptr<IObject> flag = p.Row("Флаг");
  auto* adapter = dynamic_cast<TPropertyAccessAdapter*>(flag.get());
  TParamsProperty* row = adapter->Property();
  std::map<std::string, Ptr<TRecorderInspectorViewsTest>> rec;
  for (const char* e : {"ПолучитьРезультат", "РаскрытьСписок", "ЗакрытьСписок", "ПолучитьСостояниеЧек",
                        "УстановитьСостояниеЧек", "ПолучитьМетку", "УстановитьМетку", "ПолучитьЗначение",
                        "УстановитьЗначение", "РедактироватьПоКлику", "Редактировать", "СвернутьРазвернутьПараметры"}) {
    rec[e] = Make<TRecorderInspectorViewsTest>();
    adapter->ConnectController(e, rec[e]);
    EXPECT_TRUE(HasPoint(adapter->EnumConnectionPoints().get(), e)) << e;
  }
  rec["ПолучитьСостояниеЧек"]->answer = [](IParamValues* b) { b->SetAsInteger("Состояние", 10); };
  // Here the mark travels under "ПроверяемоеЗначение", while the old panel uses "Значение"; a
  // controller written for one does not answer the other.
  rec["ПолучитьМетку"]->answer = [](IParamValues* b) { b->SetAsBoolean("ПроверяемоеЗначение", true); };
  rec["УстановитьЗначение"]->answer = [](IParamValues* b) { b->SetAsString("Текст", b->AsString("Текст") + "!"); };
  // All controllers of the close share one bag.
  auto second = Answering([](IParamValues* b) { EXPECT_TRUE(b->AsBoolean("Обработано")); });
  rec["ЗакрытьСписок"]->answer = [](IParamValues* b) { b->SetAsBoolean("Обработано", true); };
  adapter->ConnectController("ЗакрытьСписок", second);

  const int saved = LayerLogLevel();
  // Tries both sides of the limit: at 4 the bag turns logging off, at 5 it does not.
  SetLayerLogLevel(4);
  EXPECT_EQ(row->GetCheckState(), 10);
  // The two GetValue calls give bags 0 and 1, one per log level, which the checks below rely on.
  row->GetValue();
  SetLayerLogLevel(5);
  row->GetValue();
  // The level goes back before the first check of a bag, so a failing check cannot leave it
  // changed for other tests.
  SetLayerLogLevel(saved);
  EXPECT_TRUE(rec["ПолучитьСостояниеЧек"]->bags[0]->AsBoolean("$Платформа.DisableLog"));
  EXPECT_TRUE(rec["ПолучитьЗначение"]->bags[0]->AsBoolean("$Платформа.DisableLog"));
  EXPECT_FALSE(rec["ПолучитьЗначение"]->bags[1]->CheckValue("$Платформа.DisableLog"));
  EXPECT_TRUE(row->GetChecked());
  row->SetChecked(false);
  EXPECT_FALSE(rec["УстановитьМетку"]->bags[0]->AsBoolean("ПроверяемоеЗначение"));
  row->SetCheckState(mcsBullet);
  EXPECT_EQ(rec["УстановитьСостояниеЧек"]->bags[0]->AsInteger("Состояние"), 8);
  row->SetValue("x");
  // The controller adds "!" and the row stores "x!", while the recorded bag holds the "x" it was
  // sent.
  EXPECT_EQ(row->Value(), "x!") << "controllers may change the text being set";
  EXPECT_EQ(rec["УстановитьЗначение"]->bags[0]->AsString("Текст"), "x");
  row->PickItems = {"a"};
  row->DropDown();
  // The close counts as handled because of the first controller; the second only looks.
  EXPECT_TRUE(row->CloseUp(0));
  EXPECT_EQ(rec["ЗакрытьСписок"]->bags[0]->AsInteger("Индекс"), 0);
  row->GetResult();
  row->ClickButton();
  row->Edit();
  // Kind 1 is tried first because the recorder is still empty, so the lack of an event can be
  // seen.
  row->OnCollapse(row, 1);
  EXPECT_TRUE(rec["СвернутьРазвернутьПараметры"]->bags.empty()) << "only kind 2 fires";
  row->OnCollapse(row, 2);
  for (auto& [name, r] : rec) {
    EXPECT_FALSE(r->bags.empty()) << name;
    if (!r->bags.empty()) EXPECT_EQ(ObjectOf<TProperty>(r->bags[0]->Get_Value("Объект")), row) << name;
    // NewPanel does not keep its recorders as Panel does, so their bags are emptied here, before
    // the view is finalized.
    r->bags.clear();
  }
}

// ---------------------------------------------------------------------------
// Button edit

struct ButtonEdit {
  ButtonEdit() {
    EnsureApplication();
    edit = new TButtonEdit();
    view = Make<TButtonEditView>(edit, true);
  }
  // Runs also when a check has left the test early, so each test ends with the view finalized.
  ~ButtonEdit() { view->Finalize(); }
  TButtonEdit* edit;
  Ptr<TButtonEditView> view;
};

// Tokens are whole pieces between commas, and the outer commas are not needed. Letter case is
// ignored but blanks are not: "чек " with a blank is not found. A minus has no meaning here,
// unlike in the property parser.
TEST(ButtonEditView, StyleTokensOnlyAddButtons) {
  struct TCase {
    const char* value;
    unsigned before, after;
  };
  const TCase cases[] = {
      {"Выпадающийсписок", ebsEllipsis, ebsEllipsis | ebsPickList},
      {"чек,календарь", 0, ebsCheck | ebsCalendar},
      {",СПИСОКЧЕК,", 0, ebsCheckList},
      {"списокчек", ebsCheck, ebsCheck | ebsCheckList},  // "чек" is not inside it
      {"вверхниз,справочник", 0, ebsUpDown | ebsEllipsis},
      {"нечто", ebsCalendar, ebsCalendar},
      {"", ebsCheck, ebsCheck},
      {",,,", 0, 0},
      {"-,чек,", ebsCheck, ebsCheck},  // the Russian tokens never remove
      {"чек ,календарь", 0, ebsCalendar},
  };
  for (const TCase& c : cases) {
    // A new edit for each case, since writing the style only adds and the buttons of one case
    // would stay for the next.
    ButtonEdit b;
    b.edit->SetEditStyle(c.before);
    b.view->Set_PropValue("Стиль", Variant(c.value));
    EXPECT_EQ(b.edit->EditStyle(), c.after) << c.value;
  }
  ButtonEdit b;
  // The second name of the property is used here, and the check is on the button itself and not on
  // the style bits.
  b.view->Set_PropValue("EditStyle", Variant("выпадающийсписок"));
  EXPECT_TRUE(b.edit->ButtonAction()->isVisible()) << "the buttons already there stay";
  EXPECT_GE(b.view->MapPropName("Стиль"), 0);
}

TEST(ButtonEditView, CheckListKeepsTheTextAsTheCommaListOfCheckedItems) {
  ButtonEdit b;
  // Both styles are needed: one gives the button that opens a list, the other puts check boxes
  // into it.
  b.view->Set_PropValue("Стиль", Variant(",выпадающийсписок,списокчек,"));
  b.view->Set_PropValue("Items", Variant("Доходы,Расходы,Источники"));
  // Unanswered: every item unchecked.
  auto asked = Make<TRecorderInspectorViewsTest>();
  b.view->ConnectController("ПолучитьЧекВСписке", asked);
  b.edit->DropDown();
  // Opening the list asks once for each item: three items, three bags, with "Индекс" running from
  // 0 to 2.
  ASSERT_EQ(asked->bags.size(), 3u);
  EXPECT_FALSE(b.edit->CheckList()->Checked(0));
  EXPECT_EQ(ObjectOf<TButtonEdit>(asked->bags[0]->Get_Value("Объект")), b.edit);
  EXPECT_EQ(ObjectOf<TCheckListBox>(asked->bags[0]->Get_Value("Список")), b.edit->CheckList());
  EXPECT_EQ(asked->bags[2]->AsInteger("Индекс"), 2);
  // Closes with -1, that is with no item chosen, so the text is left as it is.
  b.edit->CloseUp(-1);
  asked->bags.clear();

  // From here the two ready controllers work as a pair: one reads the check states out of the
  // text, the other writes them into it.
  b.view->ConnectController("ПолучитьЧекВСписке", Make<TBtnEditGetCheckStateListController>());
  b.view->ConnectController("УстановитьЧекВСписке", Make<TBtnEditSetCheckStateListController>());
  b.edit->DropDown();
  b.edit->SetItemChecked(2, true);
  b.edit->SetItemChecked(0, true);
  // The text follows the order of checking, not the order of the list: item 2 was checked first,
  // so "Источники" stands before "Доходы".
  EXPECT_EQ(b.edit->Caption(), "Источники,Доходы");
  b.edit->SetItemChecked(2, false);
  EXPECT_EQ(b.edit->Caption(), "Доходы");
  b.edit->CloseUp(-1);
  // Opening again rebuilds the states from the text. "Доходы" is item 0, so that one comes back
  // checked and item 1 does not.
  b.edit->DropDown();
  EXPECT_TRUE(b.edit->CheckList()->Checked(0)) << "the states come from the text";
  EXPECT_FALSE(b.edit->CheckList()->Checked(1));
  b.edit->CloseUp(-1);
  asked->bags.clear();
}

TEST(ButtonEditView, CloseUpJoinsAnswersAndTakesTheText) {
  ButtonEdit b;
  b.edit->Items = {"а", "б"};
  b.view->ConnectController("ЗакрытьСписок", Answering([](IParamValues* p) {
                              p->SetAsBoolean("Обработано", true);
                              p->SetAsString("Текст", "выбрано");
                            }));
  b.view->ConnectController("ЗакрытьСписок", Answering([](IParamValues* p) {
                              // The second controller sees the text of the first, yet its false
                              // does not undo the earlier true, so the whole close still counts as
                              // handled.
                              EXPECT_EQ(p->AsString("Текст"), "выбрано");
                              p->SetAsBoolean("Обработано", false);
                            }));
  b.edit->DropDown();
  EXPECT_TRUE(b.edit->CloseUp(1));
  EXPECT_EQ(b.edit->Caption(), "выбрано");
  b.view->GetDelegate("ЗакрытьСписок")->SetDisabled(true);
  b.edit->DropDown();
  // With the event disabled nobody handles the choice, so item 0 of the list goes into the text
  // and replaces "выбрано".
  EXPECT_FALSE(b.edit->CloseUp(0));
  EXPECT_EQ(b.edit->Caption(), "а") << "an unhandled choice of the list becomes the text";
}

// The same bag is completed step by step, so each call fails for one reason: first no list, then
// no state, then an index outside the list.
TEST(ButtonEditControllers, RequireTheirEntries) {
  ButtonEdit b;
  auto bag = NewParams({{"Объект", ObjectValue(b.edit)}, {"Индекс", Variant(0)}});
  EXPECT_THROW(Make<TBtnEditGetCheckStateListController>()->Perform(bag.get()), Exception);
  b.edit->Items = {"x"};
  // The list is opened before it goes into the bag, so that it has been filled with the single
  // item "x".
  b.edit->DropDown();
  bag->Set_Value("Список", ObjectValue(b.edit->CheckList()));
  EXPECT_THROW(Make<TBtnEditSetCheckStateListController>()->Perform(bag.get()), Exception) << "\"Состояние\" is required";
  bag->SetAsInteger("Индекс", 5);
  // With one item only index 0 exists; 5 has to raise instead of being answered as unchecked.
  EXPECT_THROW(Make<TBtnEditGetCheckStateListController>()->Perform(bag.get()), Exception);
  b.edit->CloseUp(-1);
}

}  // namespace
}  // namespace vt
