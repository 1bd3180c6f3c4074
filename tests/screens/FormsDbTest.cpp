// Screens as windows of their own: the form view made by its registered
// name, and the form, aspect and dialog controllers performed by theirs,
// through a layers manager over the demo database. Modal shows and dialogs
// answer through the scripted dialog service.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <set>
#include <QScreen>
#include <cstdlib>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayersManager.h"
#include "lib/handbooks/ControlForm.h"
#include "lib/handbooks/LayerModalForm.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/SolveContext.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "lib/screens/FormView.h"
#include "lib/screens/ShowAlert.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/screens/LayerLayouts.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// The comma expression runs setenv while this file's statics are initialised, so the platform is
// chosen before any test body creates a window. The last argument 0 keeps a value already present
// in the environment, so a run can still pick another platform from outside.
const bool kOffscreenFormsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Records the bags it gets.
class TRecorderFormsDbTest : public TBaseObject, public virtual IController {
 public:
  std::vector<Ptr<IParamValues>> bags;
  // Keeps a clone per call, so the size of the list is the number of times the controller ran,
  // which is what the tests compare.
  void Perform(IParamValues* p) override { bags.push_back(p->CloneBag()); }
};

// An aspect that counts its connections.
class TCountingAspect : public TAbstractObjectsBind {
 public:
  // The counters are static because the controllers create the aspects through a factory and the
  // test holds no instance to ask. They are shared by every instance, so a test must zero them
  // before it counts.
  static inline int connects = 0, disconnects = 0, finals = 0;
  TCountingAspect() : TAbstractObjectsBind({"Объект"}) {}

 protected:
  void InternalConnect(const std::string&) override { ++connects; }
  void InternalDisconnect(const std::string&) override { ++disconnects; }
  void DoFinalize() override {
    ++finals;
    // The base finalizer still has to run; the override adds a count in front of it and replaces
    // nothing.
    TAbstractObjectsBind::DoFinalize();
  }
};

// The demo data is loaded once for the suite, while the project, the manager and the dialog queues
// are renewed for each test. A test that leaves changed rows in the database would therefore be
// felt by the tests after it, but a scripted answer would not.
class FormsDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    // Taken before the manager is made, so that whatever changes the hooks from here on is undone
    // by the assignment at the end of TearDown.
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    // The scripted dialogs, texts and picks are reached through global accessors, not through the
    // fixture. They are emptied here and again in TearDown, since one unused answer would be
    // handed to the first dialog of another test and shift all later ones.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    DialogPicks::Clear();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    DialogPicks::Clear();
    // The fixture's own reference goes first, so it does not outlast DropManager. The saved hooks
    // are put back last, after the manager has been dropped.
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // Creates the view by its registered name and then asks for the concrete class, which the tests
  // need for Get_Obj and FindFormControl. EXPECT is used because a fatal ASSERT needs a function
  // returning void; after a failed creation the code goes on, so callers that depend on the view
  // may check it themselves.
  static Ptr<TFormView> FormView() {
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Форма", v));
    return Query<TFormView>(v);
  }
  // The name may be empty: the hint test passes "" to get a view without a name.
  static Ptr<TControlView> Panel(const std::string& name) {
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Панель", v));
    v->Set_Name(name);
    return Query<TControlView>(v);
  }
  // Controllers answer through the bag they are given. A caller that wants to read an answer must
  // keep the bag in a variable; one passed as a temporary is gone after the statement.
  static void Perform(const char* name, IParamValues* bag) { CreateController(name)->Perform(bag); }
  // Turns a thrown std::exception into its text and gives "" when nothing was thrown. Callers
  // search the text for an expected part, so a call that wrongly succeeds fails the check too.
  // Exceptions of other types pass through.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

TEST_F(FormsDb, FormViewIsALayerModalFormWithABorderLayout) {
  Ptr<TFormView> view = FormView();
  ASSERT_TRUE(view);
  EXPECT_STREQ(view->Get_Control()->ClassName(), "TLayerModalForm");
  EXPECT_TRUE(dynamic_cast<TBorderLayout*>(view->Get_LayoutManager().get())) << "Init installs a border layout";
}

TEST_F(FormsDb, ContentIsPlacedOnlyByAControlValue) {
  Ptr<TFormView> view = FormView();
  EXPECT_EQ(view->Get_PropValue("Представление").AsInt(), 0) << "no content yet";
  struct Case {
    Variant value;
    bool placed;
  };
  auto content = Panel("Содержимое");
  TControl* c = content->Get_Control();
  // The refused values come first and the control last, because a placed control stays. With the
  // control at the front, FindFormControl would keep answering it and the three refusals would
  // seem to have placed something.
  const Case cases[] = {{Variant("текст"), false}, {Variant::Null(), false}, {Variant(12), false},
                        {ObjectValue(c), true}};
  for (const auto& k : cases) {
    view->Set_PropValue("Control", k.value);
    EXPECT_EQ(view->FindFormControl() == c, k.placed) << k.value.AsString();
    // The tag is the mark of placed content, so it has to change together with the answer of
    // FindFormControl: both hold for the control value and neither for text, null or a number.
    EXPECT_EQ(c->Tag() == kFormContentTag, k.placed);
  }
  // The value was written as "Control" and is read back below as "Представление": both names lead
  // to the same content.
  EXPECT_EQ(c->Parent(), view->Get_Control());
  EXPECT_EQ(objrefs::ControlOf(view->Get_PropValue("Представление")), c);
  // A second content: the first stays the one answered.
  auto second = Panel("Второе");
  view->Set_PropValue("Представление", ObjectValue(second->Get_Control()));
  EXPECT_EQ(view->FindFormControl(), c);
}

TEST_F(FormsDb, CaptionSizeAndPositionByEitherName) {
  Ptr<TFormView> view = FormView();
  auto* form = view->Get_Obj();
  view->Set_PropValue("Заголовок", Variant("Заявка"));
  EXPECT_EQ(view->Get_PropValue("Caption").AsString(), "Заявка");
  EXPECT_EQ(form->windowTitle().toStdString(), "Заявка");
  // Text that reads as a number is accepted for a size, here "320" giving 320, and each size is
  // set by a different language of its name. Text that is no number throws further down instead of
  // being ignored.
  view->Set_PropValue("Ширина", Variant("320"));
  view->Set_PropValue("Height", Variant(210));
  EXPECT_EQ(form->Width(), 320);
  EXPECT_EQ(form->Height(), 210);
  EXPECT_THROW(view->Set_PropValue("Высота", Variant("высоко")), std::exception);
  struct Case {
    const char* text;
    TPosition position;
  } cases[] = {{"Разработка", poDesigned}, {"Центр", poDesigned}, {"ЦентрЭкрана", poScreenCenter},
               {"центрэкрана", poDesigned}, {"ПоЦентруФормыВладельца", poOwnerFormCenter}};
  // The table shows that the text must match whole and in the same letter case: "ЦентрЭкрана"
  // centres, while "Центр" and "центрэкрана" leave the position as it was.
  for (const auto& k : cases) {
    // Reset for every case, since an unknown text changes nothing. Without it "центрэкрана" would
    // still read poScreenCenter from the case before and the check would fail.
    form->SetPosition(poDesigned);
    form->move(3, 4);
    view->Set_PropValue("ПозицияНаЭкране", Variant(k.text));
    EXPECT_EQ(form->Position(), k.position) << k.text;
  }
  form->SetPosition(poDesigned);
  // Moved to a known corner so that the coordinates below can come only from the centring.
  form->move(3, 4);
  view->Set_PropValue("Position", Variant("ЦентрЭкрана"));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Centring uses the available geometry, with its offset, and whole-number division. The form is
  // 320 by 210 here, so on an 800 by 600 area starting at 0,0 it would land at x = (800 - 320) / 2
  // = 240 and y = (600 - 210) / 2 = 195.
  EXPECT_EQ(form->x(), screen.left() + (screen.width() - form->width()) / 2);
  EXPECT_EQ(form->y(), screen.top() + (screen.height() - form->height()) / 2);
  view->Set_PropValue("Position", Variant("Нигде"));
  EXPECT_EQ(form->Position(), poScreenCenter) << "another text changes nothing";
}

TEST_F(FormsDb, FormEventsFollowTheFramesAndReplaceTheFormsHandlers) {
  Ptr<TFormView> view = FormView();
  const auto& names = TFormView::FormEventNames();
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[19], "ПотереяФокуса");
  EXPECT_EQ(names[14], "ВозможностьИмененияРазмеров");
  Ptr<IList> points = view->EnumConnectionPoints();
  ASSERT_GE(points->Count(), 25);
  std::vector<std::string> tail;
  // Reads just the last 25 points, whatever number the frame puts in front. With 10 frame points
  // the total is 35 and the loop runs from 10 to 34. The ASSERT above keeps the start from being
  // negative.
  for (int i = points->Count() - 25; i < points->Count(); ++i)
    tail.push_back(points->Get(i).AsItf<IParamValues>()->AsString(accPropParams[0]));
  EXPECT_EQ(tail, names) << "the frame's points first, then the 25";
  // A close-query controller replaces the form's own handler.
  auto* form = view->Get_Obj();
  bool oldRan = false;
  // Set before the controller is connected, because the test is about replacement: the connection
  // must push this handler out, so oldRan stays false and the recorder gets the one call.
  form->OnCloseQuery = [&](TControl*, bool&) { oldRan = true; };
  auto rec = Make<TRecorderFormsDbTest>();
  view->ConnectController("ЗапросНаЗакрытие", rec);
  // The recorder leaves its bag untouched, and a close query nobody objects to lets the form
  // close.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_FALSE(oldRan);
  EXPECT_EQ(rec->bags.size(), 1u);
  // A name the frame handles still takes controllers.
  auto wheel = Make<TRecorderFormsDbTest>();
  EXPECT_NO_THROW(view->ConnectController("КолесоМыши", wheel));
}

TEST_F(FormsDb, ModalResultByNameSetsAndClosesTheModalShow) {
  Ptr<TFormView> view = FormView();
  auto content = Panel("Кнопки");
  view->Set_PropValue("Представление", ObjectValue(content->Get_Control()));
  // The buttons sit on the content panel, not directly on the form, so the form is one level
  // further up than the panel handed to the controller below.
  auto* ok = NewControl<TButton>(dynamic_cast<TWinControl*>(content->Get_Control()), "Да");
  ok->SetModalResult(mrYes);
  auto* no = NewControl<TButton>(dynamic_cast<TWinControl*>(content->Get_Control()), "Нет");
  no->SetModalResult(mrNo);
  // Inside the modal show the controller is run for the inner panel.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат",
            NewParams({{"Представление", Variant(Ptr<IInterface>(static_cast<IView*>(content.get())))},
                       {"МодальныйРезультат", Variant("Да")}})
                .get());
    return view->Get_Obj()->ModalResult();
  });
  EXPECT_EQ(view->Get_Obj()->ShowModal(), mrYes);
  EXPECT_EQ(view->Get_PropValue("МодальныйРезультат").AsInt(), 6);
  // Drops the answerer, which refers to locals of this test, before the controller is used outside
  // a modal show.
  ScriptedDialogs()->Reset();
  // The refused "OK" is in Latin letters, while the "ОК" that gives 1 in the table below is in
  // Cyrillic ones. The two look alike on screen, so keep the alphabets when editing these strings.
  const std::string e = ErrorOf([&] {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат",
            NewParams({{"Представление", Variant(Ptr<IInterface>(static_cast<IView*>(view.get())))},
                       {"МодальныйРезультат", Variant("OK")}})
                .get());
  });
  EXPECT_NE(e.find("Неверное значение для свойства \"МодальныйРезультат\": OK"), std::string::npos) << e;
  struct Case {
    const char* name;
    int result;
  } cases[] = {{"ОК", 1}, {"Отмена", 2}, {"Прервать", 3}, {"Повторить", 4}, {"Игнорировать", 5}, {"Нет", 7}};
  // "Да" is absent from the table because the modal show above has already covered it with 6.
  for (const auto& k : cases) {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат",
            NewParams({{"Представление", Variant(Ptr<IInterface>(static_cast<IView*>(view.get())))},
                       {"МодальныйРезультат", Variant(k.name)}})
                .get());
    EXPECT_EQ(view->Get_Obj()->ModalResult(), k.result) << k.name;
  }
}

TEST_F(FormsDb, CaptionControllerNeedsAForm) {
  Ptr<TFormView> view = FormView();
  Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы",
          NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(view.get())))},
                     {"Заголовок", Variant("Новый")}})
              .get());
  EXPECT_EQ(view->Get_Obj()->Caption(), "Новый");
  // A panel is a proper view but its control is no form, so this fails at the class check. The two
  // calls after it fail at other points, on a value that is no interface and on a missing entry,
  // and each has its own message.
  auto panel = Panel("П");
  std::string e = ErrorOf([&] {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы",
            NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(panel.get())))},
                       {"Заголовок", Variant("Новый")}})
                .get());
  });
  EXPECT_NE(e.find("Переданный параметр \"Форма\" не является потомком класса TForm"), std::string::npos) << e;
  e = ErrorOf([&] {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы",
            NewParams({{"Форма", Variant("текст")}, {"Заголовок", Variant("Новый")}}).get());
  });
  EXPECT_NE(e.find("Не могу установить заголовок формы: "), std::string::npos) << e;
  e = ErrorOf([&] {
    Perform("Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы", NewParams({{"Заголовок", Variant("x")}}).get());
  });
  EXPECT_NE(e.find("Форма"), std::string::npos) << "a missing entry is named: " << e;
}

TEST_F(FormsDb, InterfaceByNameUnknownIsReported) {
  // Kept in a variable so that the bag can be looked at after the throw: a failed creation must
  // not leave a "Представление" entry behind.
  auto bag = NewParams({{"ИмяИнтерфейса", Variant("Демо.Нет такого")}});
  std::string e = ErrorOf([&] { Perform("Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени", bag.get()); });
  EXPECT_NE(e.find("Интерфейс с именем \"Демо.Нет такого\" не зарегистрирован"), std::string::npos) << e;
  EXPECT_FALSE(bag->CheckValue("Представление"));
}

TEST_F(FormsDb, ShowModalFormHoldsTheScreenForTheTimeOfTheShow) {
  Ptr<TFormView> view = FormView();
  auto ui = Make<TStdUserInterface>(Ptr<IView>(static_cast<IView*>(view.get())), false, nullptr);
  auto* form = dynamic_cast<TLayerModalForm*>(view->Get_Control());
  ASSERT_TRUE(form);
  bool heldDuringShow = false;
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    // The form must hold the user interface while the dialog is open and let go of it afterwards.
    // This can be seen only from inside the answerer, so the finding is stored in a flag and
    // checked after the show.
    heldDuringShow = form->UserInterface().get() == static_cast<IUserInterface*>(ui.get());
    return static_cast<int>(mrOk);
  });
  auto bag = NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IUserInterface*>(ui.get())))}});
  Perform("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально", bag.get());
  EXPECT_EQ(bag->AsInteger("МодальныйРезультат"), mrOk);
  EXPECT_TRUE(heldDuringShow);
  EXPECT_FALSE(form->UserInterface()) << "released after the show";
  // The batch default: Cancel.
  ScriptedDialogs()->Reset();
  // The same bag is used again, so mrCancel below also shows that the earlier mrOk is overwritten.
  Perform("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально", bag.get());
  EXPECT_EQ(bag->AsInteger("МодальныйРезультат"), mrCancel);
  // Not a user interface: the interface-cast error.
  EXPECT_THROW(Perform("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально",
                       NewParams({{"Форма", Variant("x")}}).get()),
               std::exception);
  ui->Finalize();
}

TEST_F(FormsDb, AspectsConnectInOrderAndAFailureStillWritesThePartialList) {
  auto aspects = Make<TDynamicObjectFactory>();
  // The creator returns the aspect as IObjectsBind, the interface through which the list is read
  // back further down. The name "Тест.Нет" is deliberately left without a creator.
  aspects->RegisterClass("Тест.Аспект", [](IParamValues*) -> Ptr<IInterface> {
    return Ptr<IInterface>(static_cast<IObjectsBind*>(Make<TCountingAspect>().get()));
  });
  ObjectFactory().RegisterFactory("Тест.Аспекты", aspects);
  TCountingAspect::connects = TCountingAspect::disconnects = TCountingAspect::finals = 0;
  auto target = Panel("Цель");
  const Variant itf(Ptr<IInterface>(static_cast<IView*>(target.get())));
  // No list: nothing written.
  auto none = NewParams({{"Интерфейс", itf}});
  Perform("Платформа.Интерфейсы.ПодключитьАспекты", none.get());
  EXPECT_FALSE(none->CheckValue("СписокПодключенныхАспектов"));
  // An empty list: no list.
  auto empty = NewParams({{"Интерфейс", itf}, {"СписокАспектов", Variant("")}});
  Perform("Платформа.Интерфейсы.ПодключитьАспекты", empty.get());
  // An empty list of aspects differs from a missing one: here the output entry exists but holds a
  // cleared value, while above there is no entry at all. The disconnecting controller must accept
  // the cleared value without throwing.
  EXPECT_TRUE(empty->CheckValue("СписокПодключенныхАспектов"));
  EXPECT_TRUE(empty->Get_Value("СписокПодключенныхАспектов").IsClear());
  Perform("Платформа.Интерфейсы.ОтключитьАспекты", empty.get());
  // Two connected, then one that nothing creates.
  auto bag = NewParams({{"Интерфейс", itf}, {"СписокАспектов", Variant("Тест.Аспект, Тест.Аспект,Тест.Нет")}});
  const std::string e = ErrorOf([&] { Perform("Платформа.Интерфейсы.ПодключитьАспекты", bag.get()); });
  EXPECT_NE(e.find("Аспект \"Тест.Нет\" не зарегистрирован"), std::string::npos) << e;
  // The list is written although the call threw. It is what lets a caller disconnect the two
  // aspects already attached, as is done below.
  Ptr<IList> list = bag->Get_Value("СписокПодключенныхАспектов").AsItf<IList>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(TCountingAspect::connects, 2);
  // Compares the interface pointers: the aspect has to hold the very object passed as "Интерфейс".
  EXPECT_EQ(list->Get(0).AsItf<IObjectsBind>()->Get_Obj("Объект").get(), itf.AsInterface().get());
  Perform("Платформа.Интерфейсы.ОтключитьАспекты", bag.get());
  EXPECT_EQ(TCountingAspect::disconnects, 2);
  // Disconnecting also finalizes each aspect, so the count of finalizers equals the count of
  // disconnections.
  EXPECT_EQ(TCountingAspect::finals, 2);
}

TEST_F(FormsDb, HintsGoToNestedChildrenFirstThenTheNestedViewThenTheGrid) {
  Ptr<IView> outerV, nestedV, gridV;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Панель", outerV));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Панель", nestedV));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Грид", gridV));
  auto outer = Query<TControlCompositeView>(outerV);
  auto nested = Query<TControlCompositeView>(nestedV);
  auto inner = Panel("Внутренняя");
  auto unnamed = Panel("");
  // An old hint on the view without a name tells the two modes apart: the normal run leaves
  // "прежний" alone, while the reversed run writes the internal name over it even though that name
  // is empty.
  unnamed->Get_Control()->SetHint("прежний");
  nested->Set_Name("Вложенная");
  gridV->Set_Name("Грид1");
  nested->AddView(inner);
  nested->AddView(unnamed);
  outer->AddView(nested);
  outer->AddView(gridV);
  auto bag = NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(outer.get())))}});
  Perform("Платформа.Интерфейсы.ЗаменитьХинтыНаИмена", bag.get());
  EXPECT_EQ(inner->Get_Control()->Hint(), "Внутренняя");
  EXPECT_TRUE(inner->Get_Control()->ShowHint());
  EXPECT_EQ(nested->Get_Control()->Hint(), "Вложенная");
  EXPECT_EQ(dynamic_cast<TControlView*>(gridV.get())->Get_Control()->Hint(), "Грид1");
  EXPECT_EQ(unnamed->Get_Control()->Hint(), "прежний") << "an unnamed view keeps its hint";
  // Only this flag is added; the views and the bag are those of the first run, so the difference
  // in the result comes from the flag alone.
  bag->SetAsBoolean("Обратить", true);
  Perform("Платформа.Интерфейсы.ЗаменитьХинтыНаИмена", bag.get());
  EXPECT_EQ(unnamed->Get_Control()->Hint(), "") << "reversed: the internal name, empty here";
}

// A view that notes whose hint is set, in order.
template <class Base>
class THintOrderView : public Base {
 public:
  THintOrderView(TControl* control, std::vector<std::string>* order) : Base(control, true), order_(order) {}
  void Set_PropValue(const std::string& name, const Variant& value) override {
    // Notes the name before the call goes on to the base, and only for "Hint", so other properties
    // set on the way do not disturb the recorded order. The explicit this is needed because the
    // base depends on the template parameter.
    if (name == "Hint") order_->push_back(this->Get_Name());
    Base::Set_PropValue(name, value);
  }

 private:
  // Not owned. The vector must outlive the view, which is why the test declares it ahead of the
  // views: locals are destroyed in reverse order.
  std::vector<std::string>* order_;
};

TEST_F(FormsDb, HintsAreSetInnermostFirst) {
  std::vector<std::string> order;
  // The outer view is a plain one and records nothing, so the expected list says nothing about the
  // outer view's own hint.
  auto outer = Make<TControlCompositeView>(new TPanel(), true);
  auto nested = Make<THintOrderView<TControlCompositeView>>(new TPanel(), &order);
  nested->Set_Name("Вложенная");
  auto a = Make<THintOrderView<TControlView>>(new TPanel(), &order);
  a->Set_Name("А");
  auto b = Make<THintOrderView<TControlView>>(new TPanel(), &order);
  b->Set_Name("Б");
  auto grid = Make<THintOrderView<TControlView>>(new TCoolGrid(), &order);
  grid->Set_Name("Грид");
  // The children are added as "А", "Б" and must be recorded in that order, followed by the view
  // that holds them. The grid comes last as the later child of the outer view.
  nested->AddView(a);
  nested->AddView(b);
  outer->AddView(nested);
  outer->AddView(grid);
  Perform("Платформа.Интерфейсы.ЗаменитьХинтыНаИмена",
          NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(outer.get())))}}).get());
  EXPECT_EQ(order, (std::vector<std::string>{"А", "Б", "Вложенная", "Грид"}));
}

TEST_F(FormsDb, FolderAndFileChoicesAnswerAlsoWhenCancelled) {
  // Cancelled: empty answers.
  auto dir = NewParams();
  // Nothing has been scripted, so the dialog counts as cancelled. The entry "Путь" is still
  // written, as empty text, and a caller can read it without first checking that it exists.
  Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораКаталога", dir.get());
  EXPECT_TRUE(dir->CheckValue("Путь"));
  EXPECT_EQ(dir->AsString("Путь"), "");
  auto file = NewParams({{"РасширениеПоУмолчанию", Variant("txt")},
                         {"Фильтр", Variant("Тексты|*.txt")},
                         {"НачальнаяДиректория", Variant("/tmp")},
                         {"ЗаголовокОкна", Variant("Файл")},
                         {"ФайлДолженСуществовать", Variant(true)},
                         {"МножественныйВыбор", Variant(false)}});
  Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", file.get());
  EXPECT_EQ(file->AsString("ИмяФайла"), "");
  EXPECT_EQ(file->Get_Value("СписокФайлов").AsItf<IList>()->Count(), 0);
  // The filter number is 1 even after a cancelled choice, and the file list is an empty list
  // rather than a missing value.
  EXPECT_EQ(file->AsInteger("НомерПримененногоФильтра"), 1);
  // Chosen: the service confirms and hands out its texts in order.
  ScriptedDialogs()->PushAnswer(mrOk);
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/x");
  DialogTexts::Push("/tmp/a.txt");
  Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораКаталога", dir.get());
  EXPECT_EQ(dir->AsString("Путь"), "/x");
  Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", file.get());
  EXPECT_EQ(file->AsString("ИмяФайла"), "/tmp/a.txt");
  Ptr<IList> files = file->Get_Value("СписокФайлов").AsItf<IList>();
  ASSERT_EQ(files->Count(), 1);
  EXPECT_EQ(files->Get(0).AsString(), "/tmp/a.txt");
  // A missing entry is reported.
  EXPECT_THROW(Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", NewParams().get()), std::exception);
}

TEST_F(FormsDb, TextPathAndPickAnswersReachAnInputBoxAFileChoiceAndAPickerInOrder) {
  // As the host pushes "--answer text=a,path=/x,pick=5".
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("a");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/x");
  DialogPicks::Push(5);
  std::string typed = "прежнее";
  EXPECT_TRUE(InputQuery("Ввод", "Имя", typed));
  EXPECT_EQ(typed, "a");
  auto file = NewParams({{"РасширениеПоУмолчанию", Variant("")},
                         {"Фильтр", Variant("")},
                         {"НачальнаяДиректория", Variant("")},
                         {"ЗаголовокОкна", Variant("")},
                         {"ФайлДолженСуществовать", Variant(false)},
                         {"МножественныйВыбор", Variant(true)}});
  Perform("Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", file.get());
  EXPECT_EQ(file->AsString("ИмяФайла"), "/x");
  std::int64_t id = 0;
  EXPECT_TRUE(DialogPicks::Pop(id));
  EXPECT_EQ(id, 5);
  // None left: cancelled.
  EXPECT_FALSE(DialogPicks::Pop(id));
  EXPECT_FALSE(InputQuery("Ввод", "Имя", typed));
  EXPECT_EQ(typed, "a");
}

// The columns a layer view shows, in order.
std::vector<std::string> ShownColumns(TfLayerView* view) {
  std::vector<std::string> out;
  for (TColumn* c : view->cgLayerView->ActiveColumns()) out.push_back(c->FieldName);
  return out;
}

TEST_F(FormsDb, ControlFormShowsTheControlLayerOverTheSourceAndGivesTheFilterBack) {
  Ptr<ILayer> control = OpenLayerWhere(*manager_, "Бюджет.Заявки", {}, {});
  Ptr<ILayer> source = OpenLayerWhere(*manager_, "Бюджет.Заявки.Строки", {}, {});
  ASSERT_TRUE(control && source);
  TStaticSet* data = control->GetData();
  // The later checks that a column is not shown mean something only if the control dataset really
  // has the field; otherwise they would pass for want of it.
  ASSERT_TRUE(data->FindField("ControlMessage") && data->FindField("Author") && data->FindField("LayerVersion"));
  // The control dataset's own record filter, which the form must give back.
  int ownFilterCalls = 0;
  data->SetOnFilterRecord([&](TStaticSet&, TRecordBuffer) {
    ++ownFilterCalls;
    return true;
  });
  // The hook the layer services call makes the form.
  ASSERT_TRUE(LayerSolverHooks().NewControlForm);
  Ptr<IInterface> made = LayerSolverHooks().NewControlForm();
  auto object = Query<TControlFormObject>(made);
  ASSERT_TRUE(object);
  TfControlForm* form = object->Form();
  // Set through the interface and read back from the form's own field, because this is the setting
  // the following show starts from.
  Query<IControlForm>(made)->SetShowAllRecords(false);
  EXPECT_FALSE(form->ShowAllRecords);
  form->btnEdit->SetDown(true);  // left down by an earlier show
  int refreshes = 0;
  struct Seen {
    std::vector<std::string> upper, lower;
    // The starting values are the opposite of what is expected later: true, true and false against
    // false, false and true. If the answerer never ran, the checks would fail instead of passing
    // on defaults.
    bool sourceVisible = true, showAllDown = true, onlyControlling = false;
    std::string caption, counter;
  } seen;
  // Everything about the open form is gathered here because ShowControlForm takes both layers off
  // before it returns; after that the counter reads "---" and there are no columns worth asking
  // for.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    seen.upper = ShownColumns(form->ControlView);
    seen.lower = ShownColumns(form->SourceView);
    seen.sourceVisible = form->pSourceView->Visible() || form->spltSourceSplitter->Visible();
    seen.showAllDown = form->btnShowAll->Down();
    seen.onlyControlling = control->GetOnlyControllingRecords();
    seen.caption = form->Caption();
    seen.counter = form->ControlView->sbLayerView->PanelText(1);
    // "Показать все" down: every row; up again: only the findings.
    form->btnShowAll->SetDown(true);
    // Setting the button down is followed by an explicit call that applies it; the same pair is
    // used for the edit button below. Once applied, the layer stops limiting itself to the
    // controlling records.
    form->ApplyShowAll();
    EXPECT_FALSE(control->GetOnlyControllingRecords());
    form->OnRefresh = [&](TfControlForm& f) {
      ++refreshes;
      EXPECT_EQ(f.GetSourceLayer().get(), source.get());
    };
    // First of the two refreshes. The second comes from SourceKeyMission(0) below, while gkmCopy
    // is answered with false and must not refresh, which makes 2 in all.
    form->tbRefresh->Click();
    EXPECT_EQ(form->SourceKeyMission(gkmCopy), false) << "the grid's own actions are declined";
    EXPECT_TRUE(form->SourceKeyMission(0));
    form->btnEdit->SetDown(true);
    form->ApplyEdit();
    // The panel's visibility counts only if the form itself is visible. Under a scripted show the
    // form may not be, and then the second half accepts the result.
    EXPECT_TRUE(form->pSourceView->Visible() || !form->isVisible());
    return static_cast<int>(mrOk);
  });
  EXPECT_EQ(form->ShowControlForm(control, source), mrOk);
  // Option set 32 above: "ControlMessage" only; 243 below: the columns the
  // grid has, and the lines use no versions, so no version column.
  auto has = [](const std::vector<std::string>& cols, const char* f) {
    return std::find(cols.begin(), cols.end(), f) != cols.end();
  };
  EXPECT_TRUE(has(seen.upper, "ControlMessage"));
  EXPECT_FALSE(has(seen.upper, "Author"));
  EXPECT_FALSE(has(seen.upper, "LayerVersion"));
  EXPECT_TRUE(has(seen.lower, "ControlMessage"));
  EXPECT_TRUE(has(seen.lower, "Author"));
  EXPECT_FALSE(has(seen.lower, "LayerVersion"));
  EXPECT_FALSE(seen.sourceVisible) << "the source view is hidden on every show";
  EXPECT_FALSE(seen.showAllDown);
  EXPECT_TRUE(seen.onlyControlling);
  EXPECT_EQ(seen.caption, control->GetDescription()->GetLayerName());
  EXPECT_NE(seen.counter, "---");
  EXPECT_EQ(refreshes, 2) << "the button and the source grid's key";
  // Afterwards: both views empty, the dataset's own filter back.
  EXPECT_FALSE(form->GetControlLayer());
  EXPECT_FALSE(form->GetSourceLayer());
  EXPECT_EQ(form->ControlView->sbLayerView->PanelText(1), "---");
  // The layer's dataset outlives the show, so a filter left behind by the form would go on hiding
  // records from everyone else who uses it.
  ASSERT_TRUE(data->OnFilterRecord());
  // Zeroed because the filter may have run many times before. The direct call below must then
  // reach this test's own lambda exactly once.
  ownFilterCalls = 0;
  data->OnFilterRecord()(*data, TRecordBuffer{});
  EXPECT_EQ(ownFilterCalls, 1);
  // Shown again: the source view hidden again, and the batch default closes.
  ScriptedDialogs()->Reset();
  form->ShowAllRecords = true;
  EXPECT_EQ(form->ShowControlForm(control, source), mrCancel);
  // The toolbar in order, "OK" in Latin letters.
  const std::string tree = ControlTreeText(form);
  std::size_t at = 0;
  for (const char* part : {"tbOK \"OK\"", "tbCancel \"Отмена\"", "btnEdit \"Редактирование\"",
                           "tbRefresh \"Пересчитать\"", "btnShowAll \"Показать все\""}) {
    // Each search starts where the previous part was found, so the parts must appear in the order
    // of the list. A button that is present but stands too early gives npos and stops the test
    // with the whole tree printed.
    const std::size_t found = tree.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << tree;
    at = found;
  }
  // Drawn over a layer, not one flat colour.
  form->ControlView->Init(control, 32);
  const std::string png = ::testing::TempDir() + "control-form.png";
  ASSERT_TRUE(form->SaveToPng(png));
  QImage img(QString::fromStdString(png));
  std::set<QRgb> colours;
  // Every second pixel in both directions is enough: a 400 by 200 picture gives 200 * 100 = 20000
  // samples. The set drops repeats, so its size is the number of different colours met.
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
  EXPECT_GE(colours.size(), 16u);
  // Takes the layer off the view again before the locals go, among them the counter to which the
  // dataset's filter refers.
  form->ControlView->Init(nullptr, 0);
}

TEST_F(FormsDb, AlertGoesToTheHostServiceElseABoxOrAnError) {
  struct Case {
    bool service;
    bool raise;
    int alerts, boxes;
    bool raised;
  } cases[] = {{true, false, 1, 0, false}, {true, true, 1, 0, false}, {false, false, 0, 1, false},
               {false, true, 0, 0, true}};
  for (const auto& c : cases) {
    ScriptedDialogs()->Reset();
    Ptr<IAlertJournal> journal = NewAlertJournal();
    // The journal is made in every case but installed only when the case has a service, so its
    // zero count in the other cases shows that nothing was sent to it.
    manager_->Project()->SetAlerts(c.service ? Ptr<IAlertService>(journal) : nullptr);
    std::vector<std::pair<std::string, int>> logged;
    const int savedLevel = LayerLogLevel();
    // Raises the log to a level that lets warnings through whatever the run was started with; the
    // saved level is put back after the call.
    ForceLayerLogLevel(llInfo);
    SetLogSink([&](const std::string& text, int level, int) { logged.emplace_back(text, level); });
    const std::string raised = ErrorOf([&] { ShowAlert("Удаление блокировано: причина", "Схема блокировки", 4000, c.raise); });
    // The sink writes into a local vector by reference, so it has to be removed before this round
    // of the loop ends.
    SetLogSink(nullptr);
    ForceLayerLogLevel(-1);
    SetLayerLogLevel(savedLevel);
    // A raised message is also a warning of the log: a caller that ignores
    // the error does not lose it.
    const bool warned = std::any_of(logged.begin(), logged.end(), [](const auto& e) {
      return e.second == llWarning && e.first.find("Удаление блокировано: причина") != std::string::npos;
    });
    EXPECT_EQ(warned, c.raised) << c.service << c.raise;
    EXPECT_EQ(static_cast<int>(journal->Alerts().size()), c.alerts) << c.service << c.raise;
    if (c.alerts) {
      EXPECT_EQ(journal->Alerts()[0].message, "Удаление блокировано: причина");
      EXPECT_EQ(journal->Alerts()[0].flags, 0);
      EXPECT_EQ(journal->Alerts()[0].timeMs, 4000);
    }
    EXPECT_EQ(static_cast<int>(ScriptedDialogs()->Journal().size()), c.boxes) << c.service << c.raise;
    for (const auto& r : ScriptedDialogs()->Journal()) {
      EXPECT_EQ(r.text, "Удаление блокировано: причина");
      EXPECT_EQ(r.caption.find("Схема"), std::string::npos) << "the title is not shown";
    }
    // ErrorOf gives "" in the three cases that do not throw, so the comparison is false there and
    // matches the flag. In the raising case the whole text must be the message, with nothing
    // added.
    EXPECT_EQ(raised == "Удаление блокировано: причина", c.raised) << raised;
  }
  // Clears the direct setting first, so that the alert below can be delivered only through the
  // service registered by identifier. The raise flag is true there: were the service not found,
  // ShowAlert would throw and fail the test.
  manager_->Project()->SetAlerts(nullptr);
  // Offered under its identifier as a service of the project.
  Ptr<IAlertJournal> journal = NewAlertJournal();
  manager_->Project()->SetService(kAlertServiceId, journal);
  ShowAlert("Текст", "Заголовок", 5000, true);
  EXPECT_EQ(journal->Alerts().size(), 1u);
  manager_->Project()->SetService(kAlertServiceId, nullptr);
}

// The modal window of the store: the pipeline shows a user interface in
// the screen "…ИнтерфейсМодальногоОкна", captioned, with the aspects of the
// list attached to the screen for the time of the show.
TEST_F(FormsDb, ModalWindowShowsAUserInterfaceWithItsAspects) {
  const char* kShow = "Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление";
  const std::string kWindow = "Платформа.Интерфейсы.ИнтерфейсМодальногоОкна";
  const std::string kFinalize = "Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ФинализироватьСвязьПриЗакрытии";
  const std::string kRefresh = "Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ОбновитьИнтерфейсПриОткрытии";
  // Makes a new user interface for every case, since each one is finalized at the end of its round
  // and must not carry controllers over to the next.
  auto content = [] {
    Ptr<IUserInterface> ui;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.Подсказка", ui));
    return ui;
  };
  struct Case {
    const char* what;
    std::string aspects;  // empty: no entry
    int answer;           // 0: the batch default
    int result;
    int refreshes, removals;  // of the shown user interface
  };
  // An empty string here means that no "СписокАспектов" entry is put in the bag, so the case of an
  // empty list uses a single blank instead. Removals start at 1, from the pipeline, and the
  // closing aspect adds one more; the refresh aspect adds one refresh and no removal.
  const Case cases[] = {
      {"no aspects, OK", "", mrOk, mrOk, 0, 1},
      {"no aspects, batch default", "", 0, mrCancel, 0, 1},
      {"an empty aspect list", " ", mrOk, mrOk, 0, 1},
      {"the link ended on close", kFinalize, mrOk, mrOk, 0, 2},
      {"both aspects", kFinalize + "," + kRefresh, mrCancel, mrCancel, 1, 2},
      {"refreshed on opening only", kRefresh, mrOk, mrOk, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ptr<IUserInterface> ui = content();
    ASSERT_TRUE(ui);
    // Remembered before the show, because the control's parent is checked twice: during the show
    // it must be the captioned form, and afterwards there must be none.
    TControl* shown = Query<IViewControl>(ui->Get_View())->Get_Control();
    auto refreshed = Make<TRecorderFormsDbTest>(), removed = Make<TRecorderFormsDbTest>();
    Query<IEventedObject>(ui)->ConnectController(kUiEventRefresh, refreshed);
    Query<IEventedObject>(ui)->ConnectController(kUiEventAfterUninstall, removed);
    std::string caption, parentCaption;
    int shows = 0;
    ScriptedDialogs()->Reset();
    ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
      ++shows;
      caption = r.caption;
      // Read while the dialog is open, the one time when the content has the window as its parent.
      // If the content was not placed on a form, the caption stays empty and the check after the
      // show fails.
      if (auto* form = dynamic_cast<TCustomForm*>(shown->Parent())) parentCaption = form->Caption();
      return c.answer ? c.answer : static_cast<int>(mrCancel);
    });
    auto bag = NewParams({{"ЗаголовокФормы", Variant("Ссылки на документ")},
                          {"ИмяФормы", Variant(kWindow)},
                          {"ОбъектПредставления", Variant(Ptr<IInterface>(ui))}});
    if (!c.aspects.empty()) bag->Set_Value("СписокАспектов", Variant(c.aspects));
    Perform(kShow, bag.get());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(parentCaption, "Ссылки на документ") << "the content is on the captioned form";
    EXPECT_EQ(bag->AsInteger("МодальныйРезультат"), c.result);
    EXPECT_EQ(refreshed->bags.size(), static_cast<std::size_t>(c.refreshes));
    // Taken off by the aspect when the form closes, and by the pipeline.
    EXPECT_EQ(removed->bags.size(), static_cast<std::size_t>(c.removals));
    // The window is gone; the shown user interface is the caller's, whole.
    auto* obj = dynamic_cast<IObject*>(ui.get());
    ASSERT_TRUE(obj);
    // Closing the window must leave the caller's user interface unfinalized and with the same
    // control as before. The test therefore finalizes it itself at the end of the round.
    EXPECT_FALSE(obj->Finalized());
    EXPECT_EQ(Query<IViewControl>(ui->Get_View())->Get_Control(), shown);
    EXPECT_EQ(shown->Parent(), nullptr) << "taken off the window";
    obj->Finalize();
  }
  // An unknown screen name is reported by the interface controller.
  auto bad = NewParams({{"ИмяФормы", Variant("Демо.НетТакойФормы")}, {"ОбъектПредставления", Variant::Null()}});
  const std::string e = ErrorOf([&] { Perform(kShow, bad.get()); });
  EXPECT_NE(e.find("Интерфейс с именем \"Демо.НетТакойФормы\" не зарегистрирован"), std::string::npos) << e;
}

}  // namespace
}  // namespace vt
