// Button sets built from the set and button layers of a demo database, through
// the layers manager, "System.ToolBars", object paths and the placing controller.

#include <gtest/gtest.h>

#include <cstdlib>
#include <QMenuBar>
#include <functional>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/ToolBarDef.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Set during static initialisation, ahead of a QApplication made in main; Qt reads the variable
// when the application object is constructed.
const bool kOffscreenToolBarsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Appends its tag and a semicolon to a string on each call, so the log shows which controller ran
// and how often. The string is borrowed: Perform may run only while it is alive.
class TClicksToolBarsDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TClicksToolBarsDbTest(std::string tag, std::string* log) : tag_(std::move(tag)), log_(log) {}
  void Perform(IParamValues*) override { *log_ += tag_ + ";"; }

 private:
  std::string tag_;
  std::string* log_;
};

class ToolBarsDb : public dbtest::DbSuite {
 protected:
  // Runs once for the whole suite, so the tests share these rows and must leave them unchanged.
  // The demo script comes first because the inserts below go into its database.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    // Sets (37043: ИД, Название, ПоказыватьПодсказки) and buttons (37044: ИД,
    // СсылкаНаПанельКнопок, Название, Текст, Подсказка, Картинка, Стиль,
    // Нажата, Индекс).
    const char* set = "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (%d, 37043, %d, '%s', %d)";
    const char* button =
        "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02, IntField02, "
        "IntField03, IntField04, IntField05) values (%d, 37044, %d, %d, '%s', '%s', '%s', %d, %d, %d, %d)";
    // One set with buttons, one without and one with two buttons of the same name. The hints flag
    // is 1 in the first and 0 in the others, which lets the tests see it switched both ways.
    struct S {
      int id;
      const char* name;
      int hints;
    } sets[] = {{8459201, "Тест.Кнопки", 1}, {8459202, "Тест.Пустой", 0}, {8459203, "Тест.Двойники", 0}};
    // The rows of the first set are inserted in the order 20, 10, 30, so a result of 10, 20, 30
    // can come only from sorting by index, not from insertion order or ID.
    struct B {
      int id, set;
      const char* name;
      const char* text;
      const char* hint;
      int image, style, down, index;
    } buttons[] = {
        {8459211, 8459201, "Двадцать", "20", "Подсказка 20", 2, 0, 0, 20},
        {8459212, 8459201, "Десять", "10", "Подсказка 10", 1, 1, 5, 10},
        {8459213, 8459201, "Тридцать", "30", "", 3, 0, 0, 30},
        {8459221, 8459203, "Двойник", "первый", "", 0, 0, 0, 1},
        {8459222, 8459203, "Двойник", "второй", "", 0, 0, 0, 2},
    };
    // snprintf cuts the statement at 512 bytes including the terminator, without an error here.
    // Cyrillic letters take two bytes each in UTF-8, so longer texts may need a larger buffer.
    char sql[512];
    for (const auto& s : sets) {
      // The id is passed twice because the row's ID and its first integer field carry the same
      // number; the buttons refer to their set by it.
      std::snprintf(sql, sizeof sql, set, s.id, s.id, s.name, s.hints);
      qm->ProcessQuery(false, sql);
    }
    for (const auto& b : buttons) {
      std::snprintf(sql, sizeof sql, button, b.id, b.id, b.set, b.name, b.text, b.hint, b.image, b.style, b.down, b.index);
      qm->ProcessQuery(false, sql);
    }
  }

  // The hooks are saved before a new manager is set up, so that TearDown can put back what was
  // there before the test.
  void SetUp() override {
    saved_ = LayersManagerHooks();
    manager_ = GetLayersManager(layertest::NewFullAccessProject(NewManager()));
    manager_->UseManager();
  }
  void TearDown() override {
    // Views and holders are finalized while the manager still exists. Then the fixture's own
    // pointer is released, the manager dropped and the hooks restored, in the reverse order of
    // SetUp.
    for (auto& v : made_)
      if (auto o = Query<IObject>(v)) o->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  Ptr<IObject> Holder(const std::string& name) {
    Ptr<IObject> h;
    ObjectFactory().CreateObjectGetItf<IObject>("System.ToolBars." + name, h);
    // made_ keeps a reference as well, so TearDown can finalize the holder even when the test used
    // it only as a temporary.
    made_.push_back(Ptr<IInterface>(h));
    return h;
  }
  Ptr<IInterface> Bar() {
    Ptr<IView> v;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.ПанельИнструментов", v));
    made_.push_back(Ptr<IInterface>(v));
    return Ptr<IInterface>(v);
  }
  // The cast gives null for a control of another class, and the callers use the result unchecked,
  // so pass only bars made by Bar().
  static TToolBar* BarControl(const Ptr<IInterface>& bar) {
    return dynamic_cast<TToolBar*>(Query<IViewControl>(bar)->Get_Control());
  }
  // Joins the captions in child order, each followed by a semicolon. One comparison with
  // "10;20;30;" thus checks the order, the number and the texts; an empty bar gives "".
  static std::string Placed(const Ptr<IInterface>& bar) {
    std::string s;
    for (TControl* c : BarControl(bar)->ChildControls()) s += c->Caption() + ";";
    return s;
  }
  static void Fill(const Ptr<IObject>& holder, const Ptr<IInterface>& bar) {
    Ptr<IController> c = CreateController("Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок");
    // ASSERT_TRUE leaves only Fill, not the calling test, which goes on with an unfilled bar.
    ASSERT_TRUE(c);
    auto bag = NewParams({{"Источник", Variant(Ptr<IInterface>(holder))}, {"Назначение", Variant(bar)}});
    c->Perform(bag.get());
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<IInterface>> made_;
};

TEST_F(ToolBarsDb, ButtonsArePlacedByIndexWithTheirDescribedState) {
  // The set is stored as "Тест.Кнопки"; the lower-case request shows that its name is found
  // regardless of case.
  Ptr<IObject> holder = Holder("тест.кнопки");
  ASSERT_TRUE(holder);
  Ptr<IInterface> bar = Bar();
  // Starts from the opposite value, so the true expected below must come from the set's flag of 1.
  BarControl(bar)->SetShowHint(false);
  Fill(holder, bar);
  EXPECT_EQ(Placed(bar), "10;20;30;");
  EXPECT_TRUE(BarControl(bar)->ShowHint());
  EXPECT_TRUE(BarControl(bar)->List());
  // Child 0 is the button with index 10, which was inserted second.
  auto* ten = dynamic_cast<TToolButton*>(BarControl(bar)->ChildControls()[0]);
  ASSERT_TRUE(ten);
  EXPECT_TRUE(ten->Down()) << "\"Нажата\" 5 counts as pressed";
  EXPECT_EQ(ten->Style(), tbsCheck);
  EXPECT_EQ(ten->ImageIndex(), 1);
  EXPECT_EQ(ten->Tag(), 10);
  EXPECT_EQ(ten->Hint(), "Подсказка 10");
  EXPECT_EQ(ten->Name(), "Десять");
  // A click reaches the controller connected through "Элемент[Название]".
  std::string log;
  // The element is found by name, while the click below goes to child 1. In the order 10, 20, 30
  // both are the same button, so the log receives "20;".
  auto view = FindValueInObjects(Variant(Ptr<IInterface>(holder)), "Элемент[Двадцать]").AsItf<IEventedObject>();
  ASSERT_TRUE(view);
  view->ConnectController("Клик", Make<TClicksToolBarsDbTest>("20", &log));
  BarControl(bar)->ChildControls()[1]->Click();
  EXPECT_EQ(log, "20;");
  // An unknown element name reads as null and raises nothing.
  EXPECT_TRUE(FindValueInObjects(Variant(Ptr<IInterface>(holder)), "Элемент[Нет]").IsNull());
}

TEST_F(ToolBarsDb, EmptySetStillSetsTheBar) {
  Ptr<IInterface> bar = Bar();
  // Hints are switched on first, so that the set's 0 has something to switch off.
  BarControl(bar)->SetShowHint(true);
  Fill(Holder("Тест.Пустой"), bar);
  EXPECT_EQ(Placed(bar), "");
  EXPECT_FALSE(BarControl(bar)->ShowHint()) << "\"ПоказыватьПодсказки\" 0 switches the hints off";
  EXPECT_TRUE(BarControl(bar)->List());
}

TEST_F(ToolBarsDb, ButtonsOfOneNameAreBothPlacedTheLaterIsTheElement) {
  Ptr<IObject> holder = Holder("Тест.Двойники");
  Ptr<IInterface> bar = Bar();
  Fill(holder, bar);
  EXPECT_EQ(Placed(bar), "первый;второй;");
  auto element = FindValueInObjects(Variant(Ptr<IInterface>(holder)), "Элемент[Двойник]").AsItf<IViewControl>();
  ASSERT_TRUE(element);
  EXPECT_EQ(element->Get_Control()->Caption(), "второй");
  // Filling again places the same views again.
  Fill(holder, bar);
  EXPECT_EQ(Placed(bar), "первый;второй;");
}

TEST_F(ToolBarsDb, UnknownSetAndWrongTargetsRaise) {
  // A name that doesn't exist, a valid name with a trailing dot, and one with a quote that would
  // end an SQL string literal. Each must fail with the same message, which repeats the name
  // unchanged.
  for (const char* bad : {"Нет.Такой", "Тест.Кнопки.", "' or 1=1 --"}) {
    try {
      ObjectFactory().CreateObject(std::string("System.ToolBars.") + bad);
      FAIL() << bad;
    } catch (const EBaseException& e) {
      // Searches for the message inside what() rather than comparing the whole text, so additional
      // text around it is accepted.
      EXPECT_NE(std::string(e.what()).find(std::string("Не удалось получить описание панели кнопок [") + bad +
                                           "]. Возможно оно не зарегистрировано."),
                std::string::npos)
          << e.what();
    }
  }
  Ptr<IController> c = CreateController("Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок");
  // The bag holds a source but no target.
  auto missing = NewParams({{"Источник", Variant(Ptr<IInterface>(Holder("Тест.Кнопки")))}});
  EXPECT_THROW(c->Perform(missing.get()), Exception);
  // A target whose control is no tool bar: nothing is placed.
  Ptr<IView> panel;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Панель", panel));
  made_.push_back(Ptr<IInterface>(panel));
  auto wrong = NewParams({{"Источник", Variant(Ptr<IInterface>(Holder("Тест.Кнопки")))},
                          {"Назначение", Variant(Ptr<IInterface>(panel))}});
  EXPECT_THROW(c->Perform(wrong.get()), EBaseException);
  // The panel must still be empty after the error, so the target is checked before the first
  // button is placed.
  EXPECT_TRUE(dynamic_cast<TWinControl*>(Query<IViewControl>(panel)->Get_Control())->ChildControls().empty());
  std::vector<std::string> names = ObjectFactory().GetFactory("System.ToolBars")->GetSupportedClassNames();
  // Looks only for these names, so further sets in the demo script don't break the test. The first
  // is not among the rows inserted by this suite.
  for (const char* n : {"Демо.КнопкиЗаявок", "Тест.Кнопки", "Тест.Пустой"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
}  // namespace vt
