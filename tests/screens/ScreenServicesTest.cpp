// What controllers of the amendment screens do with a screen's view and its
// parts: controls made on the view's own control, wrapped as control views,
// kept in the view's list by name and placed into named areas of its
// layout; tool-button clicks reaching connected controllers; the tab
// panel's change handler; the control form as made for the checker.

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <cstdlib>

#include "lib/handbooks/ControlForm.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/TabControlView.h"
#include "platform/controls/SplitPanel.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

const bool kOffscreenScreenServicesTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class TRecorder : public TBaseObject, public virtual IController {
 public:
  int runs = 0;
  std::string lastEvent;
  void Perform(IParamValues* params) override {
    ++runs;
    if (params && params->CheckValue("Event")) lastEvent = params->Get_Value("Event").AsString();
  }
};

// A screen in the shape the limits grid of the amendments table expects:
// a border layout (8681000) with the area "ОстаткиОбласть" at the bottom, a
// label in the centre and, at the top, a tool bar (layout 8681001) whose
// area "ОбластьКнопок" takes any number of controls.
// Rows: 37021 layouts (ИД, Имя, ИДРаскладчика), 37022 layout items (ИД,
// ИДРаскладки, Имя, ТипЭлемента, КлассЭлемента, Источник,
// ИДРаскладкиКонтейнера, ИДСвойстваРаскладки, РекомендуемаяВысота,
// МножественнаяОбласть), 37001 views, 37004 components.
const char* const kScreenRows[] = {
    "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8681000, 37021, 8681000, 'Тест.ЭкранОстатков.Раскладка', 38001)",
    "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01) values (8681001, 37021, 8681001, 'Тест.ЭкранОстатков.Кнопки', 38002)",
    "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField10) "
    "values (8681010, 37022, 8681010, 8681000, 'ПанельКнопок', 1, 'TToolBar', 'Фабрика', 8681001, 38005, 30)",
    "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04) "
    "values (8681011, 37022, 8681011, 8681000, 'ОстаткиОбласть', 2, '', '', NULL, 38006)",
    "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04) "
    "values (8681012, 37022, 8681012, 8681000, 'Метка', 0, '', 'Представление', NULL, 38009)",
    "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02, StrField01, StrField02, IntField03, IntField04, IntField11) "
    "values (8681013, 37022, 8681013, 8681001, 'ОбластьКнопок', 2, '', '', NULL, NULL, 1)",
    "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8681020, 37001, 8681020, 'Тест.ЭкранОстатков', 1, 8681000)",
    "insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) values (8681021, 37004, 8681021, 'Метка', 8681020, 38012)",
};

class ScreenServicesDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    auto qm = NewManager();
    for (const char* sql : kScreenRows) qm->ProcessQuery(false, sql);
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenScreenServicesTest);
    saved_ = LayersManagerHooks();
    manager_ = GetLayersManager(layertest::NewFullAccessProject(NewManager()));
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    layertest::DropManager();
    LayersManagerHooks() = saved_;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

// A control on the view's own control, wrapped and added to the view's list
// under its name, then placed into the area through the view's layout
// manager.
template <class C, class V>
Ptr<V> AddToArea(TControlCompositeView& view, const char* viewName, const char* area) {
  auto* owner = dynamic_cast<TWinControl*>(view.Get_Control());
  auto control = Make<V>(NewControl<C>(owner), false);
  control->Set_Name(viewName);
  view.AddView(control);
  Ptr<ILayoutControl> layout = Query<ILayoutControl>(Ptr<IInterface>(control));
  EXPECT_TRUE(layout) << viewName;
  view.Get_LayoutManager()->AddLayoutControl(layout, area);
  return control;
}

TEST_F(ScreenServicesDb, ControlViewsGoIntoNamedAreasOfADescribedViewAndComeOutAgain) {
  Ptr<IView> made;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Тест.ЭкранОстатков", made));
  auto* view = dynamic_cast<TControlCompositeView*>(made.get());
  ASSERT_TRUE(view);
  auto* owner = dynamic_cast<TWinControl*>(view->Get_Control());
  ASSERT_TRUE(owner);
  owner->SetBounds(0, 0, 600, 400);
  auto* areas = dynamic_cast<TAreaLayoutManager*>(view->Get_LayoutManager().get());
  ASSERT_TRUE(areas) << "the view's layout routes named areas";
  std::vector<std::string> names = areas->AreaNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ОбластьКнопок", "ОстаткиОбласть"}));

  auto grid = AddToArea<TCoolGrid, TCoolGridView>(*view, "CoolGridLimits", "ОстаткиОбласть");
  auto limits = AddToArea<TToolButton, TToolButtonView>(*view, "buttonLimits", "ОбластьКнопок");
  auto refresh = AddToArea<TToolButton, TToolButtonView>(*view, "buttonRefresh", "ОбластьКнопок");
  view->DoLayout();
  TControl* gridControl = grid->Get_Control();
  TWinControl* buttonsPanel = limits->Get_Control()->Parent();
  EXPECT_EQ(gridControl->Parent(), owner);
  EXPECT_EQ(gridControl->Top() + gridControl->Height(), owner->ClientHeight()) << "the area lies at the bottom";
  ASSERT_TRUE(buttonsPanel);
  EXPECT_EQ(buttonsPanel->Parent(), owner) << "the buttons' area is the tool-bar panel of the layout";
  EXPECT_EQ(limits->Get_Control()->Parent(), buttonsPanel);
  EXPECT_EQ(refresh->Get_Control()->Parent(), buttonsPanel) << "the buttons' area holds both";

  // Found by name, letter case aside; clicks reach the controllers of
  // "Клик"; one controller disconnected, the other stays.
  EXPECT_EQ(view->FindView("BUTTONLIMITS").get(), static_cast<IView*>(limits.get()));
  EXPECT_EQ(view->FindView("coolgridlimits").get(), static_cast<IView*>(grid.get()));
  auto mine = Make<TRecorder>(), other = Make<TRecorder>();
  limits->ConnectController("Клик", mine);
  limits->ConnectController("Клик", other);
  limits->Get_Obj()->SetStyle(tbsCheck);
  limits->Get_Obj()->Click();
  EXPECT_EQ(mine->runs, 1);
  EXPECT_EQ(other->runs, 1);
  EXPECT_TRUE(limits->Get_Obj()->Down());
  Ptr<IControllerDelegate> click = limits->GetDelegate("клик");
  ASSERT_TRUE(click);
  ASSERT_EQ(click->ListenerCount(), 2);
  limits->DisconnectController("Клик", click->GetListener(0));
  limits->Get_Obj()->Click();
  EXPECT_EQ(mine->runs, 1);
  EXPECT_EQ(other->runs, 2);
  EXPECT_FALSE(limits->Get_Obj()->Down());

  // Out of the list and out of the layout.
  for (const Ptr<TControlView>& v : {Ptr<TControlView>(limits), Ptr<TControlView>(grid)}) {
    view->RemoveView(v);
    view->Get_LayoutManager()->RemoveLayoutControl(Query<ILayoutControl>(Ptr<IInterface>(v)));
  }
  EXPECT_FALSE(view->FindView("buttonLimits"));
  EXPECT_FALSE(view->FindView("CoolGridLimits"));
  EXPECT_EQ(refresh->Get_Control()->Parent(), buttonsPanel);
  EXPECT_NE(limits->Get_Control()->Parent(), buttonsPanel);
  EXPECT_NE(gridControl->Parent(), owner);

  // What stays on the view's control goes with the view.
  QPointer<QWidget> kept = refresh->Get_Control()->Widget();
  limits->Finalize();
  grid->Finalize();
  refresh->Finalize();
  FreeControl(limits->Get_Control());
  FreeControl(gridControl);
  Query<IObject>(made)->Finalize();
  made = nullptr;
  EXPECT_TRUE(kept.isNull());
}

// The tab panel's change handler is the one its view sets for the event
// "ПереключениеЗакладки"; callers run it after filling the tabs.
TEST(ScreenServices, TabPanelChangeHandlerRunsTheConnectedControllers) {
  ASSERT_TRUE(kOffscreenScreenServicesTest);
  auto* owner = new TPanel();
  auto* tabs = NewControl<TTabControl>(owner, "Закладки");
  auto view = Make<TTabControlView>(tabs, false);
  auto changed = Make<TRecorder>();
  view->ConnectController("ПереключениеЗакладки", changed);
  ASSERT_TRUE(tabs->OnChange);
  tabs->SetTabs({"Форма 1", "Форма 2"});
  tabs->SetTabIndex(0);
  const int before = changed->runs;
  tabs->OnChange(tabs);
  EXPECT_EQ(changed->runs, before + 1);
  view->Finalize();
  FreeControl(owner);
}

// A click on the split button of a pane (pressed and released at the
// button's position) collapses the side the button points to and turns the
// button round; the next click brings the side back.
TEST(ScreenServices, SplitButtonCollapsesTheSideItPointsToAndTheNextClickRestoresIt) {
  ASSERT_TRUE(kOffscreenScreenServicesTest);
  struct Case {
    int orientation;
    TSplitButtonType vector;
    bool firstSide;  // the side pointed to is the pane's left (upper) one
    TSplitButtonType after;
  } cases[] = {
      {TSplitPane::VERTICAL_SPLIT, sbtLeft, true, sbtRight},
      {TSplitPane::VERTICAL_SPLIT, sbtRight, false, sbtLeft},
      {TSplitPane::HORIZONTAL_SPLIT, sbtTop, true, sbtBottom},
      {TSplitPane::HORIZONTAL_SPLIT, sbtBottom, false, sbtTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vector);
    auto* first = new TPanel();
    auto* second = new TPanel();
    first->SetBounds(0, 0, 120, 120);
    auto* pane = new TSplitPane(c.orientation, first, second);
    pane->SetBounds(0, 0, 400, 300);
    pane->UpdateUI();
    TSplitPanel* bar = pane->SplitPanel();
    bar->SetSlowResize(false);
    TSplitButton* button = bar->SplitButton();
    button->SetVisible(true);
    button->SetVector(c.vector);
    ASSERT_EQ(button->Vector(), c.vector);
    const bool across = c.orientation == TSplitPane::VERTICAL_SPLIT;
    auto size = [&](TControl* control) { return across ? control->Width() : control->Height(); };
    const int firstBefore = size(first), secondBefore = size(second);
    ASSERT_GT(firstBefore, 0);
    ASSERT_GT(secondBefore, 0);
    auto click = [&] {
      bar->MouseDown(mbLeft, 0, button->Left(), button->Top());
      bar->MouseUp(mbLeft, 0, button->Left(), button->Top());
    };
    click();
    EXPECT_EQ(size(c.firstSide ? first : second), 0);
    EXPECT_EQ(size(c.firstSide ? second : first), firstBefore + secondBefore);
    EXPECT_EQ(button->Vector(), c.after);
    click();
    EXPECT_EQ(size(first), firstBefore);
    EXPECT_EQ(size(second), secondBefore);
    EXPECT_EQ(button->Vector(), c.vector);
    FreeControl(pane);
  }
}

TEST(ScreenServices, ControlFormIsMadeWithItsCaption) {
  ASSERT_TRUE(kOffscreenScreenServicesTest);
  TfControlForm form;
  EXPECT_EQ(form.Caption(), "Контроль и согласование");
}

}  // namespace
}  // namespace vt
