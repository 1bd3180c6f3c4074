// The controls: docking arithmetic, the control tree, events in the class
// library's order, forms and their modal results through the dialog service.

#include <gtest/gtest.h>

#include <climits>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/MenuControls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

// Tests run without a screen.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// One docking layout to try. AlignItems writes its result into the items it is given, so expected
// is matched to items by index: entry i is where item i of the list ends up, whatever place it
// took in the docking order.
struct AlignCase {
  const char* name;
  TBounds client;
  std::vector<TAlignItem> items;
  std::vector<TBounds> expected;
};

// Zero constraints mean no limit. The cases below show the order of the fields: the third limits
// the width, the fourth the height, so {0, 0, 0, 30} cuts a height of 50 to 30.
TAlignItem item(TAlign a, TBounds b, TSizeConstraints c = {}, bool visible = true) { return {a, b, c, visible}; }

// The first case shows the order of kinds on 400x300. Top takes 30 and bottom 20 over the full
// width, which leaves 250 in height; left takes 100 and right 50 of that band; the client one gets
// the remaining 250x250 at 100,30. Its place at the head of the list changes nothing.
TEST(AlignItemsTest, DocksInTheClassLibrarysOrderAndArithmetic) {
  const TBounds client{0, 0, 400, 300};
  // For one kind the position given beforehand sets the order. Of two bottom ones at Top 0 the 20
  // high one has its lower edge at 20 against 10, so it takes 280 to 300 and the other one stacks
  // above it at 270.
  const std::vector<AlignCase> cases = {
      {"one of each kind, listed client first",
       client,
       {item(alClient, {0, 0, 10, 10}), item(alRight, {0, 0, 50, 10}), item(alLeft, {0, 0, 100, 10}),
        item(alBottom, {0, 0, 10, 20}), item(alTop, {0, 0, 10, 30})},
       {{100, 30, 250, 250}, {350, 30, 50, 250}, {0, 30, 100, 250}, {0, 280, 400, 20}, {0, 0, 400, 30}}},
      {"top ones by their Top, not by list order",
       client,
       {item(alTop, {0, 50, 10, 10}), item(alTop, {0, 0, 10, 20})},
       {{0, 20, 400, 10}, {0, 0, 400, 20}}},
      {"equal tops keep the list order",
       client,
       {item(alTop, {0, 0, 10, 10}), item(alTop, {0, 0, 10, 20})},
       {{0, 0, 400, 10}, {0, 10, 400, 20}}},
      {"the bottom one with the lower edge goes lowest",
       client,
       {item(alBottom, {0, 0, 10, 10}), item(alBottom, {0, 0, 10, 20})},
       {{0, 270, 400, 10}, {0, 280, 400, 20}}},
      {"equal right edges: the later one goes outermost",
       client,
       {item(alRight, {0, 0, 40, 10}), item(alRight, {0, 0, 40, 10})},
       {{320, 0, 40, 300}, {360, 0, 40, 300}}},
      {"a constrained top one keeps its limit and the space moves by it",
       client,
       {item(alTop, {0, 0, 10, 50}, {0, 0, 0, 30}), item(alClient, {0, 0, 1, 1})},
       {{0, 0, 400, 30}, {0, 30, 400, 270}}},
      {"a client one with a maximum width",
       client,
       {item(alClient, {0, 0, 1, 1}, {0, 0, 100, 0})},
       {{0, 0, 100, 300}}},
      {"hidden and undocked ones are left alone",
       client,
       {item(alTop, {5, 5, 10, 40}, {}, false), item(alNone, {7, 8, 9, 10}), item(alTop, {0, 0, 1, 25})},
       {{5, 5, 10, 40}, {7, 8, 9, 10}, {0, 0, 400, 25}}},
      {"a client rectangle with an offset (bevels)",
       {6, 6, 100, 50},
       {item(alLeft, {0, 0, 20, 1}), item(alClient, {0, 0, 1, 1})},
       {{6, 6, 20, 50}, {26, 6, 80, 50}}},
      {"too little room: a client one gets the control's own size",
       {0, 0, 100, 20},
       {item(alTop, {0, 0, 1, 30}), item(alClient, {0, 0, 15, 16})},
       {{0, 0, 100, 30}, {0, 30, 100, 16}}},
  };
  for (const auto& c : cases) {
    // The case is const and AlignItems changes its argument in place, so it works on a copy.
    std::vector<TAlignItem> items = c.items;
    AlignItems(c.client, items);
    // A fatal check, because the loop below uses the index of items to read expected.
    ASSERT_EQ(items.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TBounds& b = items[i].Bounds;
      const TBounds& e = c.expected[i];
      EXPECT_EQ(b, e) << c.name << ", item " << i << ": got " << b.Left << "," << b.Top << "," << b.Width << "x"
                      << b.Height << " expected " << e.Left << "," << e.Top << "," << e.Width << "x" << e.Height;
    }
  }
}

// Changes state shared by the whole process, the environment and a system property, and puts it
// back at the end. The checks are EXPECT and not ASSERT, so a failing one still lets the restoring
// lines run.
TEST(ScreensTest, ServerEditionAndRunsWithoutAScreenHaveNoScreens) {
  const char* saved = std::getenv("QT_QPA_PLATFORM");
  // Copied into a string at once: the pointer from getenv may stop being valid when the
  // environment is changed further down.
  const std::string keep = saved ? saved : "";
  EXPECT_TRUE(ScreensAllowed());
  SystemProperties::Set("ТипСистемы", "СерверКельв");
  EXPECT_FALSE(ScreensAllowed());
  SystemProperties::Set("ТипСистемы", "Толвар");
  EXPECT_TRUE(ScreensAllowed());
  const char* display = std::getenv("DISPLAY");
  const std::string keepDisplay = display ? display : "";
  // Both variables have to go for the last check: with the Qt platform unnamed and no display,
  // there is nowhere to show a window.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  EXPECT_FALSE(ScreensAllowed());
  setenv("QT_QPA_PLATFORM", keep.c_str(), 1);
  // DISPLAY is set again only where it existed before; setting it otherwise would leave behind a
  // variable the process did not start with.
  if (display) setenv("DISPLAY", keepDisplay.c_str(), 1);
  SystemProperties::Set("ТипСистемы", "");
}

// Common ground for the control tests: a 400x300 form that is not shown yet, and a log into which
// event handlers write so that a test can compare the order of events. The test framework builds a
// new fixture for each test, so the log starts empty.
class ControlsTest : public ::testing::Test {
 protected:
  // The scripted dialog service and the queue of dialog texts are shared by all the tests, so
  // leftovers of an earlier one are cleared before the form is made.
  void SetUp() override {
    // The platform has to be chosen before the application object exists, since Qt reads
    // QT_QPA_PLATFORM when that object is constructed. The constant set it during static
    // initialization, without overwriting a value that was already there.
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    form_.reset(new TForm());
    form_->SetName("MainForm");
    form_->SetBounds(0, 0, 400, 300);
  }
  // Drops the form explicitly while log_ still exists. Left to the destructor, log_ would go
  // first, as members are destroyed in reverse order, and a handler fired by the dying form would
  // write into a dead vector.
  void TearDown() override {
    form_.reset();
    ScriptedDialogs()->Reset();
  }
  // Controls created with this form as their parent, directly or further down, are mostly left for
  // it to take along; tests free a control themselves where its going is part of the check or a
  // loop reuses its place.
  std::unique_ptr<TForm> form_;
  std::vector<std::string> log_;
};

// Each change is followed directly by a check, with no call to lay out the form in between:
// setting bounds, visibility, constraints or alignment, and freeing a control, must each redo the
// docking at once.
TEST_F(ControlsTest, ChildrenAreDockedOnTheFormAndAgainWhenItChanges) {
  auto* top = NewControl<TPanel>(form_.get(), "Top");
  top->SetHeight(40);
  top->SetAlign(alTop);
  // No alignment is set here: a status bar docks to the bottom by itself.
  auto* status = NewControl<TStatusBar>(form_.get(), "Status");
  status->SetHeight(20);
  auto* client = NewControl<TPanel>(form_.get(), "Client");
  client->SetAlign(alClient);
  EXPECT_EQ(top->Bounds(), (TBounds{0, 0, 400, 40}));
  EXPECT_EQ(status->Bounds(), (TBounds{0, 280, 400, 20}));
  // 300 less 40 for the top panel and 20 for the status bar leaves 240.
  EXPECT_EQ(client->Bounds(), (TBounds{0, 40, 400, 240}));

  form_->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(client->Bounds(), (TBounds{0, 40, 500, 340}));
  // A hidden control gives up its space, so the client panel grows by the 40 to 380. It keeps its
  // alignment and takes the space again when shown.
  top->SetVisible(false);
  EXPECT_EQ(client->Bounds(), (TBounds{0, 0, 500, 380}));
  top->SetVisible(true);
  // The limit of 25 cuts the height of 40 as soon as it is set, and the client panel moves up to
  // 25, which makes it 400 - 25 - 20 = 355 high.
  top->SetConstraints({0, 0, 0, 25});
  EXPECT_EQ(top->Height(), 25);
  EXPECT_EQ(client->Top(), 25);

  // A panel's bevels and border narrow its client area.
  client->SetBorderWidth(4);
  // The inset is now 6 on each side: the border of 4 and one pixel for each of the two bevels, the
  // outer one being there by default. The inner panel therefore loses 12 in both directions.
  client->SetBevelInner(bvLowered);
  auto* inner = NewControl<TPanel>(client, "Inner");
  inner->SetAlign(alClient);
  EXPECT_EQ(inner->Bounds(), (TBounds{6, 6, 500 - 12, 355 - 12}));
  // A child taken out leaves room for the others.
  auto* left = NewControl<TPanel>(client, "Left");
  left->SetWidth(100);
  left->SetAlign(alLeft);
  // The left panel's 100 comes on top of the inset of 6.
  EXPECT_EQ(inner->Left(), 106);
  FreeControl(left);
  EXPECT_EQ(inner->Left(), 6);
}

// The splitter has no reference to its neighbour; it finds the control to resize from the docking,
// so it depends on the two standing side by side in the right order.
TEST_F(ControlsTest, SplitterResizesTheControlDockedBeforeIt) {
  auto* left = NewControl<TPanel>(form_.get(), "Left");
  left->SetWidth(120);
  left->SetAlign(alLeft);
  auto* splitter = NewControl<TSplitter>(form_.get(), "Splitter");
  // Controls docked to the left go by their Left. 200 lies beyond the 120 wide panel, so the
  // splitter is docked after it and then pulled up against its edge at 120.
  splitter->SetLeft(200);
  auto* client = NewControl<TPanel>(form_.get(), "Client");
  client->SetAlign(alClient);
  EXPECT_EQ(splitter->Left(), 120);
  EXPECT_EQ(splitter->ResizedControl(), left);
  splitter->MoveBy(30);
  EXPECT_EQ(left->Width(), 150);
  EXPECT_EQ(splitter->Left(), 150);
  // 150 for the panel and 3 for the splitter itself.
  EXPECT_EQ(client->Left(), 153);
  // A move of -500 would make the panel's width negative; it stops at the splitter's minimum size
  // instead.
  splitter->MoveBy(-500);
  EXPECT_EQ(left->Width(), splitter->MinSize());
}

// Names are matched without regard to case, Cyrillic letters included. FindChildControl looks at
// one level, FindControl goes down the whole tree.
TEST_F(ControlsTest, TreeNamesParentsAndFindingByName) {
  auto* panel = NewControl<TPanel>(form_.get(), "ПанельВерх");
  auto* edit = NewControl<TEdit>(panel, "NameEdit");
  auto* label = NewControl<TLabel>(panel, "Caption");
  label->SetCaption("Имя");
  EXPECT_EQ(edit->Parent(), panel);
  EXPECT_EQ(panel->Parent(), form_.get());
  EXPECT_EQ(form_->Parent(), nullptr);
  EXPECT_EQ(edit->GetParentForm(), form_.get());
  EXPECT_EQ(form_->FindChildControl("панельверх"), panel);
  EXPECT_EQ(form_->FindChildControl("nameedit"), nullptr) << "only direct children";
  EXPECT_EQ(form_->FindControl("NAMEEDIT"), edit);
  EXPECT_EQ(panel->ControlCount(), 2);
  EXPECT_EQ(panel->Controls(1), label);
  // Two children give the valid indexes 0 and 1; the first index past the end is refused with an
  // exception, not answered with null.
  EXPECT_THROW(panel->Controls(2), EControlError);
  // A control as its own parent would close the tree into a ring, and walks up to the form or down
  // through the children would not end.
  EXPECT_THROW(panel->SetParent(panel), EControlError);

  // A control has one parent at a time: giving it a new one also takes it out of the old one's
  // list, so the panel's count drops from 2 to 1.
  edit->SetParent(form_.get());
  EXPECT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(form_->FindChildControl("NameEdit"), edit);

  // The text has one line for each control, indented by two spaces a level: none for the form, two
  // for the panel, four for the label in it.
  const std::string tree = ControlTreeText(form_.get());
  EXPECT_NE(tree.find("TForm MainForm \"\" alNone 0,0,400x300\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  TPanel ПанельВерх"), std::string::npos) << tree;
  EXPECT_NE(tree.find("    TLabel Caption \"Имя\" alNone"), std::string::npos) << tree;
}

// Checks the Qt side of each property, not just the value read back, because a property could be
// stored correctly and still not reach the widget.
TEST_F(ControlsTest, PropertiesReachTheWidget) {
  auto* b = NewControl<TButton>(form_.get(), "B");
  b->SetCaption("&Сохранить");
  b->SetTag(7);
  // The hint is stored while ShowHint is off and turns up as the tooltip once it is switched on,
  // so the two can be set in either order.
  b->SetHint("Подсказка");
  EXPECT_TRUE(b->toolTip().isEmpty()) << "hints show only with ShowHint";
  b->SetShowHint(true);
  EXPECT_EQ(b->toolTip().toStdString(), "Подсказка");
  b->SetFontStyle(fsBold | fsItalic);
  EXPECT_EQ(b->FontStyle(), unsigned(fsBold | fsItalic));
  b->SetEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  b->SetColor(clRed);
  EXPECT_EQ(b->palette().color(QPalette::Window), QColor(255, 0, 0));
  b->SetCursor(crHandPoint);
  EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(b->Tag(), 7);
  // The ampersand stays in the text, since Qt marks the access key with the same sign.
  EXPECT_EQ(b->text().toStdString(), "&Сохранить");
}

// Positions are held within plus and minus QWIDGETSIZE_MAX and sizes between 0 and that maximum,
// so extreme values end at the nearest limit and do not overflow. A width of INT_MIN, for example,
// becomes 0, and so does a height of -1.
TEST_F(ControlsTest, BoundsStayWithinWhatAWidgetHolds) {
  struct Case {
    int left, top, width, height;
    TBounds expected;
  } cases[] = {
      {0, 0, INT_MAX, INT_MAX, {0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}},
      {INT_MAX, INT_MIN, 10, 10, {QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, 10, 10}},
      {5, 6, INT_MIN, -1, {5, 6, 0, 0}},
  };
  auto* p = NewControl<TPanel>(form_.get(), "P");
  for (const auto& c : cases) {
    p->SetBounds(c.left, c.top, c.width, c.height);
    const TBounds b = p->Bounds();
    EXPECT_EQ(b.Left, c.expected.Left) << c.width;
    EXPECT_EQ(b.Top, c.expected.Top) << c.width;
    EXPECT_EQ(b.Width, c.expected.Width) << c.width;
    EXPECT_EQ(b.Height, c.expected.Height) << c.width;
  }
  // The setter of a single side has to keep the same limit as SetBounds.
  p->SetHeight(INT_MAX);
  EXPECT_EQ(p->Height(), QWIDGETSIZE_MAX);
}

// Delivers one left button event straight to the widget and returns after it has been handled, so
// the log can be read right away. On a release the set of buttons still held is empty, as Qt
// reports it for real input.
void sendMouse(QWidget* w, QEvent::Type type, QPoint p = {5, 5}) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(ControlsTest, MouseEventsComeInTheClassLibrarysOrder) {
  form_->ShowForm();
  // Both controls are made before the loop starts and both lie at the same place in turn. That
  // does no harm, since each event is sent to its widget directly and not found by position.
  for (TControl* c : std::vector<TControl*>{NewControl<TPanel>(form_.get(), "P"), NewControl<TButton>(form_.get(), "B")}) {
    log_.clear();
    c->SetBounds(10, 10, 80, 30);
    // The double click arrives as a second press with ssDouble in the shift state, so the log can
    // tell it from an ordinary one.
    c->OnMouseDown = [&](TControl*, TMouseButton, unsigned shift, int, int) {
      log_.push_back(shift & ssDouble ? "down(double)" : "down");
    };
    c->OnMouseUp = [&](TControl*, TMouseButton, unsigned, int, int) { log_.push_back("up"); };
    c->OnClick = [&](TControl*) { log_.push_back("click"); };
    c->OnDblClick = [&](TControl*) { log_.push_back("dblclick"); };
    sendMouse(c->Widget(), QEvent::MouseButtonPress);
    sendMouse(c->Widget(), QEvent::MouseButtonRelease);
    sendMouse(c->Widget(), QEvent::MouseButtonDblClick);
    sendMouse(c->Widget(), QEvent::MouseButtonRelease);
    // A push button counts the second press of a double click as a click
    // of its own, as the buttons of the class library's platform do.
    std::vector<std::string> expected{"down", "click", "up", "dblclick", "down(double)", "up"};
    // Puts the extra click just before the last entry: the button's log ends with "down(double)",
    // "click", "up", where the panel's ends with "down(double)", "up".
    if (dynamic_cast<TButton*>(c)) expected.insert(expected.end() - 1, "click");
    EXPECT_EQ(log_, expected) << c->ClassName();
  }
}

// The log is not cleared after the form is shown, so E1 must be entered exactly once, even though
// showing the form and SetFocus may both give it the focus.
TEST_F(ControlsTest, FocusMovesFireExitBeforeEnterAndEditsFireChange) {
  auto* e1 = NewControl<TEdit>(form_.get(), "E1");
  auto* e2 = NewControl<TEdit>(form_.get(), "E2");
  e2->SetTop(40);
  for (TEdit* e : {e1, e2}) {
    e->OnEnter = [&](TControl* s) { log_.push_back("enter " + s->Name()); };
    e->OnExit = [&](TControl* s) { log_.push_back("exit " + s->Name()); };
    e->OnChange = [&](TControl* s) { log_.push_back("change " + s->Name()); };
  }
  form_->ShowForm();
  e1->SetFocus();
  // Lets focus changes that Qt has queued arrive before the next step; without it the log could
  // miss an entry or show it late.
  QApplication::processEvents();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(e1, &key);
  e2->SetFocus();
  QApplication::processEvents();
  // A text set from code fires OnChange just as a typed one does.
  e2->SetText("x");
  const std::vector<std::string> expected{"enter E1", "change E1", "exit E1", "enter E2", "change E2"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(e1->Text(), "a");
  EXPECT_TRUE(e2->Focused());
}

// Moving the focus leaves containers from the inside out up to the common parent and then enters
// the new ones from the outside in. The form holds both edits here, so it gets neither event.
TEST_F(ControlsTest, FocusMovesEnterAndExitTheContainersCrossed) {
  auto* p1 = NewControl<TPanel>(form_.get(), "P1");
  auto* p2 = NewControl<TPanel>(form_.get(), "P2");
  p2->SetTop(50);
  auto* inner = NewControl<TPanel>(p2, "Inner");
  auto* e1 = NewControl<TEdit>(p1, "E1");
  auto* e2 = NewControl<TEdit>(inner, "E2");
  auto* e3 = NewControl<TEdit>(inner, "E3");
  e3->SetTop(22);
  for (TControl* c : std::vector<TControl*>{p1, p2, inner, e1, e2, e3}) {
    c->OnEnter = [&](TControl* s) { log_.push_back("enter " + s->Name()); };
    c->OnExit = [&](TControl* s) { log_.push_back("exit " + s->Name()); };
  }
  form_->ShowForm();
  e1->SetFocus();
  QApplication::processEvents();
  // Drops what showing the form and the first focus have logged; the expected list starts with the
  // move from E1 to E2.
  log_.clear();
  e2->SetFocus();
  QApplication::processEvents();
  e3->SetFocus();
  QApplication::processEvents();
  // The move from E2 to E3 stays inside the Inner panel, so the second line has just the two edits
  // and no container.
  const std::vector<std::string> expected{"exit E1", "exit P1", "enter P2", "enter Inner", "enter E2",
                                          "exit E2", "enter E3"};
  EXPECT_EQ(log_, expected);
}

// Three keys take three paths: a goes through untouched, x is stopped at OnKeyDown and puts no
// character into the text, b passes OnKeyDown and is replaced in OnKeyPress. What remains is "aB".
TEST_F(ControlsTest, KeyDownCanSwallowAKeyAndKeyPressCanChangeIt) {
  auto* e = NewControl<TEdit>(form_.get(), "E");
  e->OnKeyDown = [&](TControl*, int& key, unsigned) {
    // The key comes by reference and 0 means it has been dealt with. Comparing with 'X' works
    // because Qt's codes for the Latin letters equal their capital letters.
    if (key == 'X') key = 0;
  };
  e->OnKeyPress = [&](TControl*, char32_t& ch) {
    if (ch == U'b') ch = U'B';
  };
  for (auto [k, t] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_B, "b"}}) {
    QKeyEvent key(QEvent::KeyPress, k, Qt::NoModifier, t);
    QApplication::sendEvent(e, &key);
  }
  EXPECT_EQ(e->Text(), "aB");
}

// ShowModal asks the dialog service and opens no window here. Each pushed answer serves one call;
// with none waiting, the service takes the default that changes nothing.
TEST_F(ControlsTest, ModalResultsComeFromTheScriptedDialogService) {
  auto* ok = NewControl<TButton>(form_.get(), "Ok");
  ok->SetModalResult(mrOk);
  auto* cancel = NewControl<TButton>(form_.get(), "Cancel");
  cancel->SetModalResult(mrCancel);
  form_->SetCaption("Параметры");
  // The set of answers is not configured anywhere: the form collects it from the modal results of
  // its buttons.
  EXPECT_EQ(form_->ModalButtons(), unsigned(mbOK | mbCancel));

  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_EQ(form_->ShowModal(), mrOk);
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Параметры");
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].buttons, unsigned(mbOK | mbCancel));
  EXPECT_FALSE(form_->isVisible()) << "no window in a scripted run";

  // The batch default: nobody answers, the safe answer is taken.
  EXPECT_EQ(form_->ShowModal(), mrCancel);

  // Yes/No buttons: the safe answer is No (7); a scripted Yes gives 6.
  ok->SetModalResult(mrYes);
  cancel->SetModalResult(mrNo);
  EXPECT_EQ(form_->ShowModal(), mrNo);
  ScriptedDialogs()->PushAnswer(mrYes);
  EXPECT_EQ(form_->ShowModal(), mrYes);
  // An answer the form's buttons cannot give is a script fault.
  ScriptedDialogs()->PushAnswer(mrRetry);
  EXPECT_THROW(form_->ShowModal(), EDialogScriptError);
  // The exception must not leave the form marked as modal, or it would count as still running.
  EXPECT_FALSE(form_->Modal());
}

// A refused close makes ShowModal go back to the service for another answer, so two answers are
// queued and the second is returned. OnShow runs once, since the form counts as shown all the
// while.
TEST_F(ControlsTest, CloseQueryRefusalAsksAgainAndEventsRunAsIfShown) {
  int asked = 0;
  form_->OnShow = [&](TControl*) { log_.push_back("show"); };
  form_->OnCloseQuery = [&](TControl*, bool& can) {
    // The result is already set when the question comes: 1 is mrOk from the first answer, 2 is
    // mrCancel from the second.
    log_.push_back("closequery " + std::to_string(form_->ModalResult()));
    // The first call compares 1 > 1 and refuses, the second compares 2 > 1 and agrees.
    can = ++asked > 1;
  };
  form_->OnClose = [&](TControl*, TCloseAction&) { log_.push_back("close"); };
  ScriptedDialogs()->PushAnswer(mrOk);
  ScriptedDialogs()->PushAnswer(mrCancel);
  EXPECT_EQ(form_->ShowModal(), mrCancel);
  const std::vector<std::string> expected{"show", "closequery 1", "closequery 2", "close"};
  EXPECT_EQ(log_, expected);
}

TEST_F(ControlsTest, ButtonWithModalResultSetsItOnItsForm) {
  auto* b = NewControl<TButton>(form_.get(), "Ok");
  b->SetModalResult(mrOk);
  // The click finds the form through the button's parents and sets the result there, even though
  // the form is not running modally.
  b->Click();
  EXPECT_EQ(form_->ModalResult(), mrOk);
}

// A dialog that hands out text needs two things from the script: an answer saying which button was
// pressed and a text saying what was entered. They wait in separate queues, and an answer of OK
// alone is not enough.
TEST_F(ControlsTest, FileFolderAndInputDialogsAskTheServiceFirst) {
  TOpenDialog open;
  open.Title = "Файл импорта";
  EXPECT_FALSE(open.Execute()) << "the batch default cancels";
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/tmp/import.xml");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/tmp/import.xml");

  TSaveDialog save;
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_FALSE(save.Execute()) << "OK without a text to hand out counts as cancelled";

  std::string dir = "/old";
  // No answer is waiting, so the choice is cancelled and the caller's directory has to stay as it
  // was.
  EXPECT_FALSE(SelectDirectory("Папка", dir));
  EXPECT_EQ(dir, "/old");

  // When cancelled, the input box returns the default passed to it, not an empty text.
  EXPECT_EQ(InputBox("Ввод", "Код:", "10"), "10");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("20");
  EXPECT_EQ(InputBox("Ввод", "Код:", "10"), "20");

  // Among Yes and No the unattended answer is No, so a question about deleting does not delete by
  // itself.
  EXPECT_EQ(MessageBox("Удалить?", "Вопрос", mbYesNo), mrNo);
}

// DragTo plays a whole drag in one call: the target is asked on entering and on moving, the drop
// follows if it accepted, and the source hears of the end in both cases.
TEST_F(ControlsTest, DragToAsksTheTargetAndDropsWhenAccepted) {
  auto* src = NewControl<TListBox>(form_.get(), "Src");
  auto* dst = NewControl<TPanel>(form_.get(), "Dst");
  bool accept = false;
  dst->OnDragOver = [&](TControl*, TControl* source, int, int, TDragState st, bool& a) {
    log_.push_back(std::string("over ") + (st == dsDragEnter ? "enter" : "move") + " " + source->Name());
    // Reads the local flag at the time of the call, so setting it to true between the two drags
    // changes the answer without a new handler.
    a = accept;
  };
  dst->OnDragDrop = [&](TControl*, TControl* source, int x, int y) {
    log_.push_back("drop " + source->Name() + " " + std::to_string(x) + "," + std::to_string(y));
  };
  // The target is null when nothing was dropped, which is how the source tells the two endings
  // apart.
  src->OnEndDrag = [&](TControl*, TControl* target, int, int) { log_.push_back(target ? "end dropped" : "end none"); };
  EXPECT_FALSE(src->DragTo(dst, 3, 4));
  accept = true;
  EXPECT_TRUE(src->DragTo(dst, 3, 4));
  const std::vector<std::string> expected{"over enter Src", "over move Src", "end none",      "over enter Src",
                                          "over move Src",  "drop Src 3,4",  "end dropped"};
  EXPECT_EQ(log_, expected);
}

TEST_F(ControlsTest, PageControlToolBarAndStatusBar) {
  auto* pages = NewControl<TPageControl>(form_.get(), "Pages");
  // Docked before the tool bar and the status bar exist. Client controls are placed after those
  // docked to an edge, so the pages still end up between the two bars.
  pages->SetAlign(alClient);
  auto* s1 = NewControl<TTabSheet>(pages, "S1");
  s1->SetCaption("Первая");
  auto* s2 = NewControl<TTabSheet>(pages, "S2");
  s2->SetCaption("Вторая");
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(s2->PageIndex(), 1);
  EXPECT_EQ(s2->Parent(), pages);
  EXPECT_EQ(pages->tabText(1).toStdString(), "Вторая");
  // Page indexes and tabs belong together one to one, so a control that is not a tab sheet is
  // refused as a child.
  EXPECT_THROW(NewControl<TPanel>(pages, "NotASheet"), EControlError);

  auto* bar = NewControl<TToolBar>(form_.get(), "Bar");
  auto* b1 = NewControl<TToolButton>(bar, "B1");
  auto* sep = NewControl<TToolButton>(bar, "Sep");
  sep->SetStyle(tbsSeparator);
  auto* b2 = NewControl<TToolButton>(bar, "B2");
  EXPECT_EQ(bar->Align(), alTop);
  // Buttons start 2 pixels in and follow each other without gaps. The separator takes 8, so B2
  // stands at 2 + B1's width + 8.
  EXPECT_EQ(b1->Left(), 2);
  EXPECT_GE(b1->Width(), bar->ButtonWidth());
  EXPECT_EQ(sep->Left(), 2 + b1->Width());
  EXPECT_EQ(sep->Width(), 8);
  EXPECT_EQ(b2->Left(), sep->Left() + 8);
  int clicks = 0;
  b2->OnClick = [&](TControl*) { ++clicks; };
  b2->Click();
  EXPECT_EQ(clicks, 1);

  auto* status = NewControl<TStatusBar>(form_.get(), "Status");
  EXPECT_EQ(status->Align(), alBottom);
  EXPECT_EQ(status->Top() + status->Height(), form_->ClientHeight());
  EXPECT_EQ(pages->Top(), bar->Height());
  EXPECT_EQ(pages->Top() + pages->Height(), status->Top());
}

// The user's change of the page (a tab clicked, the arrow keys on the tab
// row, the wheel, Ctrl+Tab) asks OnChanging first; a refusal keeps the page
// and fires no change. The code's own change asks nothing.
TEST_F(ControlsTest, PageControlAsksBeforeTheUserChangesThePage) {
  auto* pages = NewControl<TPageControl>(form_.get(), "Pages");
  pages->SetAlign(alClient);
  for (const char* name : {"S0", "S1", "S2"}) NewControl<TTabSheet>(pages, name)->SetCaption(name);
  form_->ShowForm();
  QTabBar* bar = pages->tabBar();
  bool allow = false;
  // -1 is no page index, so askedAt shows whether the handler ran during the step.
  int asked = 0, changed = 0, askedAt = -1;
  pages->OnChanging = [&](TControl* sender, bool& a) {
    EXPECT_EQ(sender, pages);
    ++asked;
    askedAt = pages->ActivePageIndex();  // still the page being left
    a = allow;
  };
  pages->OnChange = [&](TControl*) { ++changed; };
  // A click is aimed at the tab's middle, worked out at the moment of the click, since tab
  // positions depend on the captions and the font.
  auto click = [&](int tab) {
    const QPoint at = bar->tabRect(tab).center();
    sendMouse(bar, QEvent::MouseButtonPress, at);
    sendMouse(bar, QEvent::MouseButtonRelease, at);
  };
  auto key = [&](QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &e);
  };
  // One notch of a common wheel is 120. A positive delta turns the wheel away from the user and
  // goes back a page, as from 2 to 1 in the steps below.
  auto wheel = [&](int delta) {
    const QPointF at = bar->tabRect(0).center();
    QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(bar, &e);
  };
  // One action of the user or the code, the answer OnChanging shall give, how many times it must
  // be asked and the page that must be active afterwards.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool allow;
    int asked, page;
  };
  // The steps build on each other: each starts on the page the one before it left. The pages run
  // 0, 1, 1, 1, 2, 2, 2, 1, 1, 2, 0, 2, so a step put in, taken out or moved changes what the
  // later ones must expect.
  const std::vector<Step> steps{
      {"click refused", [&] { click(1); }, false, 1, 0},
      {"click allowed", [&] { click(1); }, true, 1, 1},
      {"click on the current tab", [&] { click(1); }, false, 0, 1},
      {"right arrow refused", [&] { key(bar, Qt::Key_Right); }, false, 1, 1},
      {"right arrow allowed", [&] { key(bar, Qt::Key_Right); }, true, 1, 2},
      {"right arrow past the last tab", [&] { key(bar, Qt::Key_Right); }, true, 0, 2},
      {"wheel refused", [&] { wheel(120); }, false, 1, 2},
      {"wheel allowed", [&] { wheel(120); }, true, 1, 1},
      {"ctrl+tab refused", [&] { key(pages, Qt::Key_Tab, Qt::ControlModifier); }, false, 1, 1},
      {"ctrl+tab allowed", [&] { key(pages, Qt::Key_Tab, Qt::ControlModifier); }, true, 1, 2},
      {"ctrl+tab wraps", [&] { key(pages, Qt::Key_Tab, Qt::ControlModifier); }, true, 1, 0},
      {"the code's own change", [&] { pages->SetActivePageIndex(2); }, false, 0, 2},
  };
  for (const Step& step : steps) {
    // Taken before the action, as the page to which askedAt and the count of changes are compared.
    const int before = pages->ActivePageIndex();
    allow = step.allow;
    asked = changed = 0;
    askedAt = -1;
    step.act();
    EXPECT_EQ(asked, step.asked) << step.what;
    if (asked) {
      EXPECT_EQ(askedAt, before) << step.what;
    }
    EXPECT_EQ(pages->ActivePageIndex(), step.page) << step.what;
    // The index and the widget Qt shows are kept apart, so a refused change must leave both on the
    // old page.
    EXPECT_EQ(pages->currentWidget(), pages->Pages(step.page)) << step.what;
    // OnChange goes with a real change of page, whoever made it: the code's own step from 0 to 2
    // fires it once although nothing was asked.
    EXPECT_EQ(changed, step.page != before ? 1 : 0) << step.what;
  }
  // allow is still false from the last step, so the handler refuses. Without a handler the change
  // is allowed.
  EXPECT_FALSE(pages->CanChange());
  pages->OnChanging = nullptr;
  EXPECT_TRUE(pages->CanChange());
}

// Before the form is first shown the pages of a page control already have
// the place they get once it is shown, so what is docked on them fits it.
TEST_F(ControlsTest, PagesHaveTheirPlaceBeforeTheFormIsShown) {
  auto* pages = NewControl<TPageControl>(form_.get(), "Pages");
  pages->SetAlign(alClient);
  auto* first = NewControl<TTabSheet>(pages, "First");
  first->SetCaption("Первая");
  // The second sheet is not the active one; a hidden page must have its size as well, or a panel
  // docked on it would be laid out for the wrong space.
  auto* second = NewControl<TTabSheet>(pages, "Second");
  auto* fill = NewControl<TPanel>(second, "Fill");
  fill->SetAlign(alClient);
  ASSERT_FALSE(form_->isVisible());
  const TBounds client = pages->ClientRect();
  // Taken before anything is shown, to be compared at the end with the places after the real
  // layout.
  const TBounds before[] = {first->Bounds(), second->Bounds(), fill->Bounds()};
  for (const TBounds& b : before) {
    EXPECT_GE(b.Width, 1);
    EXPECT_LE(b.Width, pages->Width());
    EXPECT_LE(b.Height, pages->Height());
  }
  // The sheets fill the page control's client area, which leaves out the row of tabs.
  EXPECT_EQ(first->Width(), client.Width);
  EXPECT_EQ(first->Height(), client.Height);
  EXPECT_EQ(fill->Width(), second->Width());
  form_->SaveToPng(::testing::TempDir() + "pages.png");  // shown and laid out by the tab widget
  const TBounds after[] = {first->Bounds(), second->Bounds(), fill->Bounds()};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(before[i], after[i]) << i;
}

TEST_F(ControlsTest, CoolBarBandsMakeRowsAndTheBarGrowsToHoldThem) {
  auto* cool = NewControl<TCoolBar>(form_.get(), "Cool");
  // Made without a parent: AddBand is what puts the controls into the bar.
  auto* a = NewControl<TPanel>(nullptr, "A");
  auto* b = NewControl<TPanel>(nullptr, "B");
  auto* c = NewControl<TPanel>(nullptr, "C");
  a->SetWidth(100);
  cool->AddBand(a);
  // The false keeps this band on the row of the one before. The next call leaves the argument out
  // and starts a new row, which makes two rows for three bands.
  cool->AddBand(b, "", false);
  cool->AddBand(c);
  // What the bar's own border takes, measured and not assumed, so that the check on the height
  // counts just the rows.
  const int frame = cool->Height() - cool->ClientHeight();
  EXPECT_EQ(cool->Height(), 2 * cool->BandHeight() + frame);
  EXPECT_EQ(a->Top(), b->Top());
  EXPECT_GT(c->Top(), a->Top());
  EXPECT_EQ(b->Left(), a->Left() + 100) << "the band after the first starts where it ends";
  // The 2 pixels are the gap kept at the right end of the band.
  EXPECT_EQ(b->Left() + b->Width() + 2, cool->ClientRect().Left + cool->ClientWidth()) << "the last band takes the rest";
  auto* client = NewControl<TPanel>(form_.get(), "Client");
  client->SetAlign(alClient);
  EXPECT_EQ(client->Top(), cool->Height());
}

// A control other than a tool button keeps its own height in a tool bar as
// far as the bar has room for it: below the row's top (2 px) and above a
// bottom edge; it stands centred on the row of the buttons.
TEST_F(ControlsTest, ToolBarControlsKeepTheirOwnHeightWithinTheBar) {
  // The room is the bar's height less 2 at the top and 2 more with a bottom edge; a top edge takes
  // nothing extra. In a bar of 30 with both edges a control of 30 is cut to 30 - 2 - 2 = 26. An
  // edit of 21 on a row of 34 stands at 2 + 13 / 2 = 8; one as tall as the row or taller starts at
  // 2.
  struct Case {
    const char* what;
    int barHeight;
    unsigned edges;
    int buttonHeight, own;
    int height, top;
  } cases[] = {
      {"an edit lower than the row", 40, ebTop, 34, 21, 21, 8},
      {"a list taller than the bar", 40, ebTop, 34, 97, 38, 2},
      {"the bar's own height given to a control", 30, ebTop | ebBottom, 22, 30, 26, 2},
      {"a navigator taller than the row", 30, ebTop | ebBottom, 22, 25, 25, 2},
      {"a button one pixel lower than the row", 29, 0, 22, 21, 21, 2},
      {"a bar lower than its buttons", 20, ebBottom, 22, 40, 16, 2},
  };
  for (const Case& c : cases) {
    auto* bar = NewControl<TToolBar>(form_.get(), "Bar");
    bar->SetHeight(c.barHeight);
    bar->SetButtonSize(23, c.buttonHeight);
    auto* button = NewControl<TToolButton>(bar, "Button");
    auto* edit = NewControl<TEdit>(nullptr, "Edit");
    // The size is set before the control joins the bar, so the bar takes 21, 97 and so on as its
    // own height.
    edit->SetBounds(0, 0, 100, c.own);
    edit->SetParent(bar);
    // The edges change when the control is already in place, so the bar has to arrange it again
    // with the smaller room.
    bar->SetEdgeBorders(c.edges);
    EXPECT_EQ(bar->Height(), c.barHeight) << c.what;
    // Buttons keep the height set for them even where the bar is lower, as in the last case with
    // 22 in a bar of 20; the cutting applies to other controls.
    EXPECT_EQ(button->Height(), c.buttonHeight) << c.what;
    EXPECT_EQ(edit->Height(), c.height) << c.what;
    EXPECT_EQ(edit->Top(), c.top) << c.what;
    EXPECT_EQ(edit->Left(), button->Left() + button->Width()) << c.what;
    const int bottomEdge = c.edges & ebBottom ? 2 : 0;
    EXPECT_LE(edit->Top() + edit->Height(), bar->ClientHeight() - bottomEdge) << c.what << ": clipped";
    // Each case needs a form without the previous bar, which would otherwise stay docked above and
    // share the names.
    FreeControl(bar);
  }
}

// The bar remembers a control's own height: cut to a low bar, the control
// grows back when the bar grows; a height set later is its new own height,
// and the bar arranges it at once.
TEST_F(ControlsTest, AToolBarControlGrowsBackToItsOwnHeight) {
  auto* bar = NewControl<TToolBar>(form_.get(), "Bar");
  bar->SetEdgeBorders(0);
  bar->SetHeight(40);
  auto* list = NewControl<TListBox>(nullptr, "List");
  list->SetHeight(97);
  list->SetParent(bar);
  // The bar has no edges, so the room is its height less 2: 38 for a bar of 40, 28 for 30, 118 for
  // 120.
  EXPECT_EQ(list->Height(), 38);
  bar->SetHeight(120);
  EXPECT_EQ(list->Height(), 97);
  // A height coming from outside replaces the remembered 97; a height the bar itself gives when
  // cutting must not, or the control could not grow back.
  list->SetHeight(50);
  EXPECT_EQ(list->Height(), 50);
  bar->SetHeight(30);
  EXPECT_EQ(list->Height(), 28);
  // The wish for 200 is remembered although 28 is all that shows; a bar of 300 has room for 298
  // and gives it in full.
  list->SetHeight(200);
  EXPECT_EQ(list->Height(), 28) << "a height the bar has no room for is cut at once";
  bar->SetHeight(300);
  EXPECT_EQ(list->Height(), 200);
  // Going low and then higher again must not lose the 200: at 120 the list gets the whole room of
  // 118, not the 28 it had last.
  bar->SetHeight(30);
  bar->SetHeight(120);
  EXPECT_EQ(list->Height(), 118);
  EXPECT_EQ(list->Top(), 2);
}

// A wrapping bar narrower than its buttons puts them on further rows and
// grows by a row for each, so every button stays within its width; the
// controls docked below move down with it; wide again, it goes back to one
// row and its own height. A bar that does not wrap keeps one row.
TEST_F(ControlsTest, AWrappingToolBarShowsEveryButtonOnFurtherRows) {
  auto* panel = NewControl<TPanel>(form_.get(), "Panel");
  // Without the outer bevel the panel's client width is its full 200, on which the row arithmetic
  // below rests.
  panel->SetBevelOuter(bvNone);
  panel->SetBounds(0, 0, 200, 200);
  auto* bar = NewControl<TToolBar>(panel, "Bar");
  bar->SetEdgeBorders(0);
  bar->SetHeight(29);
  bar->SetButtonSize(50, 22);
  auto* below = NewControl<TPanel>(panel, "Below");
  below->SetAlign(alClient);
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < 5; ++i) buttons.push_back(NewControl<TToolButton>(bar, "B" + std::to_string(i)));
  auto* edit = NewControl<TEdit>(nullptr, "Edit");
  edit->SetBounds(0, 0, 120, 20);
  edit->SetParent(bar);
  // In one row the controls need 2 + 5 x 50 + 120 = 372 pixels, far more than the 200 there are.
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->Height(), 29);
  EXPECT_GT(edit->Left() + edit->Width(), bar->Width()) << "without wrapping the edit is cut off";

  // A fourth button would end at 2 + 4 x 50 = 202, just over the 200, so it starts the second row.
  // There the two buttons end at 102 and the edit would reach 222, so it goes on to the third.
  bar->SetWrapable(true);
  // 2 + 3 x 50 in the first row, 2 buttons in the second, the edit in the third.
  EXPECT_EQ(bar->RowCount(), 3);
  // Three rows of 22 with 2 pixels above and 2 below make 70. The second row starts at 2 + 22 =
  // 24, the third at 46.
  EXPECT_EQ(bar->Height(), 2 + 3 * 22 + 2);
  for (TToolButton* b : buttons) EXPECT_LE(b->Left() + b->Width(), bar->Width()) << b->Name();
  EXPECT_EQ(buttons[3]->Left(), 2);
  EXPECT_EQ(buttons[3]->Top(), 24);
  EXPECT_EQ(edit->Left(), 2);
  EXPECT_GE(edit->Top(), 46);
  EXPECT_LE(edit->Top() + edit->Height(), bar->Height());
  EXPECT_EQ(below->Top(), bar->Height()) << "the docked panel follows the bar";

  // 500 holds all 372 again. The bar returns to the 29 it was given, not to the 26 that one row
  // with its margins would need.
  panel->SetWidth(500);
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->Height(), 29);
  EXPECT_EQ(below->Top(), 29);
  panel->SetWidth(200);
  EXPECT_EQ(bar->RowCount(), 3);
  EXPECT_EQ(below->Top(), bar->Height());
  // A height set by anyone else is the bar's own: it never shrinks below it.
  bar->SetHeight(100);
  EXPECT_EQ(bar->Height(), 100);
  panel->SetWidth(500);
  EXPECT_EQ(bar->Height(), 100);
}

// A button's picture follows the bar's image list: an index set before the
// bar has pictures shows once the list is given, a new list shows its own
// picture of that index, no list shows none.
TEST_F(ControlsTest, AToolButtonShowsItsPictureWhenTheBarGetsItsImages) {
  auto* bar = NewControl<TToolBar>(form_.get(), "Bar");
  auto* button = NewControl<TToolButton>(bar, "Button");
  button->SetImageIndex(1);
  EXPECT_TRUE(button->icon().isNull());
  // The bar refers to these lists, which are locals and go before the form does. It is given null
  // at the end of the test, before they are gone.
  TImageList first(16, 16), second(16, 16);
  for (int colour : {0xFF0000, 0x00FF00}) first.AddGlyph(colour);
  second.AddGlyph(0x0000FF);
  bar->SetImages(&first);
  // Compares one pixel in the middle of the 16x16 picture with that of picture 1 in the list,
  // which tells it from picture 0 in the other colour.
  EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), first.Icon(1).pixmap(16, 16).toImage().pixelColor(8, 8));
  bar->SetImages(&second);
  EXPECT_TRUE(button->icon().isNull()) << "the new list has no picture 1";
  button->SetImageIndex(0);
  EXPECT_FALSE(button->icon().isNull());
  bar->SetImages(nullptr);
  EXPECT_TRUE(button->icon().isNull());
  // Taking the list away does not touch the index, so a later list would show its picture 0
  // without the index being set again.
  EXPECT_EQ(button->ImageIndex(), 0);
  FreeControl(bar);
}

// A combo box shows the text put into it from its first letter, however
// narrow it is: by its items, by its caption, after a change of style.
TEST_F(ControlsTest, AComboBoxShowsItsTextFromTheStart) {
  const std::string longText = "Приобретение основных средств и нематериальных активов";
  // Three ways for the text to get into the box, each of which can leave the cursor at the end of
  // it.
  struct Case {
    const char* what;
    std::function<void(TComboBox*)> put;
  } cases[] = {
      {"item index", [&](TComboBox* c) { c->SetItems({"Оплата труда", longText}); c->SetItemIndex(1); }},
      {"caption", [&](TComboBox* c) { c->SetCaption(longText); }},
      {"item then style",
       [&](TComboBox* c) {
         c->SetStyle(csDropDownList);
         c->SetItems({longText});
         c->SetItemIndex(0);
         // A Qt combo box has a line edit only while it is editable, so going from the list style
         // to this one makes a new edit that is filled with the text already chosen.
         c->SetStyle(csDropDown);
       }},
  };
  for (const Case& c : cases) {
    auto* combo = NewControl<TComboBox>(form_.get(), "Combo");
    // 90 pixels are far too few for the text, so the part that shows depends on where the edit has
    // scrolled.
    combo->SetBounds(10, 10, 90, 22);
    c.put(combo);
    form_->SaveToPng(::testing::TempDir() + "combo.png");  // shown and laid out once
    EXPECT_EQ(combo->Caption(), longText) << c.what;
    ASSERT_TRUE(combo->lineEdit()) << c.what;
    EXPECT_EQ(combo->lineEdit()->text().toStdString(), longText) << c.what;
    // A line edit scrolls to keep its cursor in view; with the cursor at 0 the first letters are
    // what shows.
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0) << c.what << ": the edit shows the end of the text";
    FreeControl(combo);
  }
}

// The item's own OnClick runs first, then OnItemClick at the root of the menu. The root hears of
// items in submenus too, so the item in the submenu is logged although it has no handler of its
// own.
TEST_F(ControlsTest, MenusRunTheirItems) {
  TPopupMenu popup;
  TMenuItem* a = popup.Items().Add("&Копировать");
  TMenuItem* sub = popup.Items().Add("Ещё");
  TMenuItem* b = sub->Add("Вставить");
  std::vector<std::string> clicked;
  a->OnClick = [&](TControl*) { clicked.push_back("copy"); };
  popup.Items().OnItemClick = [&](TMenuItem* it) { clicked.push_back("item " + it->Caption()); };
  // One item is run through its Qt action, as a user's choice would be, the other through Click
  // from code; both must lead to the same handlers.
  a->Action()->trigger();
  b->Click();
  EXPECT_EQ(clicked, (std::vector<std::string>{"copy", "item &Копировать", "item Вставить"}));
  // The search passes over the ampersand and the case of the letters.
  EXPECT_EQ(popup.Items().Find("копировать"), a);

  auto* panel = NewControl<TPanel>(form_.get(), "P");
  panel->SetPopupMenu(&popup);
  bool asked = false;
  panel->OnContextPopup = [&](TControl*, int, int, bool& handled) {
    asked = true;
    // Tells the control that the handler has dealt with the request itself, so the popup menu is
    // not wanted.
    handled = true;
  };
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), panel->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(panel, &e);
  EXPECT_TRUE(asked);
}

// A form going away with a main menu among its controls: the menu leaves
// the form's bar before any control goes, whether it is the form's own menu
// or merged into the window's menu; a menu control going alone takes its
// menu out of the bar of the form that stays.
TEST_F(ControlsTest, FormGoesWithItsMainMenuInside) {
  for (bool nested : {false, true}) {
    for (bool windowMenu : {false, true}) {
      SCOPED_TRACE(std::string(nested ? "in a panel" : "on the form") + (windowMenu ? ", window menu" : ""));
      // Declared before the form so that it outlives it: its list of merged menus is read after
      // the form has gone.
      TMainMenu own;
      own.Items().Add("Окно");
      auto form = std::make_unique<TForm>();
      form->SetBounds(0, 0, 300, 200);
      if (windowMenu) form->SetMenu(&own);
      // The cast gives both branches a common type, as a panel and a form pointer do not convert
      // into each other.
      TWinControl* holder = nested ? static_cast<TWinControl*>(NewControl<TPanel>(form.get(), "Хозяин")) : form.get();
      auto* menu = NewControl<TMainMenuControl>(holder, "Меню");
      menu->Items().Add("Данные");
      ASSERT_TRUE(menu->AttachToForm());
      // A form that already has a menu keeps it and the control's items are merged into it; a form
      // without one takes the control's menu as its own.
      EXPECT_EQ(form->Menu(), windowMenu ? &own : menu->Menu());
      form->ShowForm();
      form.reset();
      EXPECT_TRUE(own.Merged().empty()) << "the window's menu forgets the screen's items";
    }
  }
  auto* menu = NewControl<TMainMenuControl>(form_.get(), "Меню");
  ASSERT_TRUE(menu->AttachToForm());
  EXPECT_EQ(form_->Menu(), menu->Menu());
  // The other order: the control goes first and the form lives on, so the form must not keep a
  // pointer to the menu that went with it.
  delete menu;
  EXPECT_EQ(form_->Menu(), nullptr);
}

TEST_F(ControlsTest, FormRendersIntoAPng) {
  auto* p = NewControl<TPanel>(form_.get(), "P");
  p->SetAlign(alClient);
  p->SetCaption("Проба");
  p->SetColor(clYellow);
  const std::string path = ::testing::TempDir() + "form.png";
  ASSERT_TRUE(form_->SaveToPng(path));
  // Read back from the file, so the check covers the writing as well as the drawing.
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.width(), 400);
  // A point well away from the panel's edges and from its middle at 200,150, so it shows the plain
  // background colour.
  EXPECT_EQ(img.pixelColor(200, 20), QColor(255, 255, 0));
  EXPECT_FALSE(form_->isVisible());
}

// Objects of the class library travel as object values: each kind answers
// its object while it lives and none once it is gone; a number or a text
// never stands for an object, and an object of another class is refused.
TEST(ObjectValuesTest, EachKindAnswersItsObjectWhileItLivesAndNoneAfter) {
  // One kind of object with the steps to make, read, free and read again. The functions capture
  // the pointers below by reference, since make fills them in only when the loop runs.
  struct Case {
    const char* kind;
    std::function<Variant()> make;       // the object and its value
    std::function<bool(const Variant&)> reads;  // the value answers the object
    std::function<void()> free;
    std::function<bool(const Variant&)> gone;
  };
  TPanel* panel = nullptr;
  TImageList* images = nullptr;
  TPopupMenu* menu = nullptr;
  TMenuItem* item = nullptr;
  TTreeView* tree = nullptr;
  TTreeView::TTreeNode* node = nullptr;
  const std::vector<Case> cases = {
      {"control", [&] { return ObjectValue(panel = new TPanel()); },
       [&](const Variant& v) { return ObjectOf<TPanel>(v) == panel && ObjectOf<TControl>(v) == panel; },
       [&] { FreeControl(panel); }, [](const Variant& v) { return ObjectOf<TPanel>(v) == nullptr; }},
      {"image list", [&] { return ObjectValue(images = new TImageList()); },
       [&](const Variant& v) { return ObjectOf<TImageList>(v) == images; }, [&] { delete images; },
       [](const Variant& v) { return ObjectOf<TImageList>(v) == nullptr; }},
      {"popup menu", [&] { return ObjectValue(menu = new TPopupMenu()); },
       [&](const Variant& v) { return ObjectOf<TPopupMenu>(v) == menu; }, [&] { delete menu; },
       [](const Variant& v) { return ObjectOf<TPopupMenu>(v) == nullptr; }},
      {"menu item", [&] {
         // An item belongs to its menu, so the case frees the menu and expects the item's value to
         // answer none as well.
         menu = new TPopupMenu();
         return ObjectValue(item = menu->Items().Add("Пункт"));
       },
       [&](const Variant& v) { return ObjectOf<TMenuItem>(v) == item; }, [&] { delete menu; },
       [](const Variant& v) { return ObjectOf<TMenuItem>(v) == nullptr; }},
      {"tree node", [&] {
         tree = new TTreeView();
         // Makes a node under another and deletes just the lower one, so the value has to notice
         // the end of a single node while its tree lives on.
         node = tree->AddNode(tree->AddNode(nullptr, "a"), "a1");
         return ObjectValue(node);
       },
       [&](const Variant& v) { return ObjectOf<TTreeView::TTreeNode>(v) == node; }, [&] { tree->DeleteNode(node); },
       [](const Variant& v) { return ObjectOf<TTreeView::TTreeNode>(v) == nullptr; }},
  };
  for (const Case& c : cases) {
    // Holds the value across the freeing: it must not keep the object alive, nor hand out the old
    // pointer afterwards.
    const Variant v = c.make();
    ASSERT_TRUE(v.IsInterface()) << c.kind;
    EXPECT_TRUE(c.reads(v)) << c.kind;
    c.free();
    EXPECT_TRUE(c.gone(v)) << c.kind << ": none once it is gone";
  }
  // The tree node case deletes its node and leaves the tree, which is freed here.
  FreeControl(tree);
  // Empty and Null are none; numbers and texts are refused.
  EXPECT_EQ(ObjectOf<TControl>(Variant()), nullptr);
  EXPECT_EQ(ObjectOf<TImageList>(Variant::Null()), nullptr);
  EXPECT_EQ(ObjectValue(static_cast<TControl*>(nullptr)).IsNull(), true);
  // A number that could pass for an address and a text that reads as zero: neither is turned into
  // a pointer or into none, both are refused with an exception.
  for (const Variant& v : {Variant(123456LL), Variant(std::string("0"))}) {
    EXPECT_THROW(ObjectOf<TControl>(v), EIllegalArgumentException);
    EXPECT_THROW(ObjectOf<TImageList>(v), EIllegalArgumentException);
  }
  // Another class is refused; a control's value answers IViewControl and a
  // view stands for its control.
  auto* edit = new TEdit();
  TImageList other;
  EXPECT_THROW(ObjectOf<TPanel>(ObjectValue(edit)), EIllegalArgumentException);
  EXPECT_THROW(ObjectOf<TControl>(ObjectValue(&other)), EIllegalArgumentException);
  EXPECT_THROW(ObjectOf<TPopupMenu>(ObjectValue(&other)), EIllegalArgumentException);
  EXPECT_EQ(ObjectValue(edit).AsItf<IViewControl>()->Get_Control(), edit);
  Ptr<TControlView> view = NewControlView(edit, false);
  EXPECT_EQ(ObjectOf<TEdit>(Variant(Ptr<IInterface>(static_cast<IView*>(view.get())))), edit);
  // The view is finalized while its control still exists; the edit is then freed by the test
  // itself.
  view->Finalize();
  FreeControl(edit);
}

}  // namespace
}  // namespace vt
