// The split panel and its button: clicks that collapse and restore, the
// animation under a given clock, the drag clamped by the minimum sizes,
// the hit test and the button's fixed size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "platform/controls/SplitPanel.h"

namespace vt {
namespace {

// An existing setting of the variable wins, because the overwrite argument is 0.
const bool kOffscreenSplitPanelTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Upper control 'upperHeight' high, the bar, the lower control filling a
// 400 x 300 holder.
struct Column {
  TPanel* holder;
  TPanel* upper;
  TSplitPanel* bar;
  TPanel* lower;
  // With neighbours false the bar stands between the same two panels but is not told about them,
  // which is the state WithoutNeighboursAClickMovesNothing needs.
  explicit Column(int upperHeight, bool neighbours = true) {
    holder = new TPanel();
    holder->SetBevelOuter(bvNone);
    holder->SetBounds(0, 0, 400, 300);
    // The upper panel is docked and sized before the bar is made, so the bar, also docked to the
    // top, comes to lie under it and moves with its height.
    upper = NewControl<TPanel>(holder, "Upper");
    upper->SetAlign(alTop);
    upper->SetHeight(upperHeight);
    bar = NewControl<TSplitPanel>(holder, "Bar");
    bar->SetAlign(alTop);
    lower = NewControl<TPanel>(holder, "Lower");
    lower->SetAlign(alClient);
    if (neighbours) {
      bar->SetLeftControl(upper);
      bar->SetRightControl(lower);
    }
    // Shown explicitly, because a click on a hidden button does nothing.
    bar->SplitButton()->SetVisible(true);
  }
  // Frees the holder alone; the three other controls were made in it and are not freed one by one.
  ~Column() { FreeControl(holder); }
  // Presses and releases at the button's top left corner, given in the bar's coordinates. Both
  // calls use the same point, so if the button does not take the press, the bar sees a drag of no
  // distance.
  void Click() {
    TSplitButton* b = bar->SplitButton();
    bar->MouseDown(mbLeft, 0, b->Left(), b->Top());
    bar->MouseUp(mbLeft, 0, b->Left(), b->Top());
  }
};

TEST(SplitButton, ClickCollapsesTheUpperControlAndTheNextOneRestoresIt) {
  Column c(120);
  // Without slow resizing the click has done all its work on return, and the sizes can be read at
  // once.
  c.bar->SetSlowResize(false);
  const int lowerBefore = c.lower->Height();
  const int barTop = c.bar->Top();
  c.Click();
  EXPECT_EQ(c.upper->Height(), 0);
  // The 120 taken from the upper control lift the bar and go to the lower one; the bar's own
  // height does not change.
  EXPECT_EQ(c.bar->Top(), barTop - 120);
  EXPECT_EQ(c.lower->Height(), lowerBefore + 120);
  EXPECT_EQ(c.bar->SplitButton()->Vector(), sbtBottom);
  // The height before the collapse, kept for the next click. After the restore it is -1, meaning
  // nothing is stored.
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), 120);
  EXPECT_EQ(c.bar->SplitButton()->ButtonState(), TSplitButton::bsNormal);
  c.Click();
  EXPECT_EQ(c.upper->Height(), 120);
  EXPECT_EQ(c.lower->Height(), lowerBefore);
  EXPECT_EQ(c.bar->SplitButton()->Vector(), sbtTop);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), -1);
}

TEST(SplitButton, WithoutStoredSizeTwoClicksCollapseUpperThenLower) {
  Column c(120);
  c.bar->SetSlowResize(false);
  c.bar->SplitButton()->SetStoreControlSize(false);
  // The bar is not part of the sum: it is what the upper control must have once the lower one is
  // at 0.
  const int both = c.upper->Height() + c.lower->Height();
  c.Click();
  EXPECT_EQ(c.upper->Height(), 0);
  c.Click();
  EXPECT_EQ(c.lower->Height(), 0);
  // With no size stored the second click does not go back to 120 but carries on to the other end.
  EXPECT_EQ(c.upper->Height(), both);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), -1);
}

TEST(SplitButton, WithoutNeighboursAClickMovesNothing) {
  Column c(120, false);
  c.bar->SetSlowResize(false);
  const TBounds before = c.bar->Bounds();
  c.Click();
  EXPECT_EQ(c.bar->Bounds(), before);
  EXPECT_EQ(c.upper->Height(), 120);
  EXPECT_EQ(c.bar->SplitButton()->Vector(), sbtTop);
  // The button comes back from its pressed look even though there was nothing to move.
  EXPECT_EQ(c.bar->SplitButton()->ButtonState(), TSplitButton::bsNormal);
}

TEST(SplitButton, AnInvisibleButtonIgnoresAClickInCode) {
  Column c(120);
  c.bar->SetSlowResize(false);
  c.bar->SplitButton()->SetVisible(false);
  c.Click();
  EXPECT_EQ(c.upper->Height(), 120);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), -1);
}

// The animation's steps under a clock that advances a fixed number of
// milliseconds on each reading.
struct AnimationCase {
  int distance;
  // 0 stands for a clock that does not advance; the animation must still get to its end.
  int msPerReading;
};

class SplitAnimation : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(SplitAnimation, FirstStepIsAtMostFifteenAndTheStepsNeverOvershoot) {
  const AnimationCase p = GetParam();
  Column c(p.distance);
  long long now = 0;
  // Slow resizing is left at its default here, which is on. The test drives the steps itself, so
  // no real time or event loop takes part.
  c.bar->Clock = [&now, &p] { return now += p.msPerReading; };
  c.Click();
  ASSERT_TRUE(c.bar->AnimationRunning());
  std::vector<int> steps;
  while (c.bar->AnimationRunning()) {
    const int before = c.upper->Height();
    const int step = c.bar->AnimationStep();
    // The returned step must be the distance really moved, since the sums below are built from it.
    EXPECT_EQ(before - c.upper->Height(), step);
    steps.push_back(step);
    // Ends the loop if the animation should never finish. A step is at least 1, so 100 pixels need
    // no more than 100 steps.
    ASSERT_LE(steps.size(), 1000u);
  }
  ASSERT_FALSE(steps.empty());
  // A distance of 10 is done in one step of 10; a distance of 100 starts with 15.
  EXPECT_EQ(steps.front(), std::min(15, p.distance));
  for (int s : steps) EXPECT_GE(s, 1);
  EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), p.distance);
  EXPECT_EQ(c.upper->Height(), 0);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), p.distance);
  if (p.distance == 100 && p.msPerReading == 2) {
    // Each step took 2 ms: after the first, steps of 2 until the last one.
    EXPECT_EQ(steps[1], 2);
    // 100 less the first 15 leaves 85, which is 42 steps of 2 and a last one of 1.
    EXPECT_EQ(steps.back(), 1);
  }
}

// A distance shorter than the first step, an ordinary run, a clock standing still, and gaps of 50
// ms that must not carry the sum past 100.
INSTANTIATE_TEST_SUITE_P(Clocks, SplitAnimation,
                         ::testing::Values(AnimationCase{10, 2}, AnimationCase{100, 2}, AnimationCase{100, 0},
                                           AnimationCase{100, 50}));

TEST(SplitAnimation, AClickDuringTheAnimationWaitsForIt) {
  Column c(100);
  long long now = 0;
  c.bar->Clock = [&now] { return now += 1; };
  c.Click();
  ASSERT_TRUE(c.bar->AnimationRunning());
  // One step of 15 leaves the collapse half done, with the upper control at 85.
  c.bar->AnimationStep();
  // The second click finishes the collapse first, then restores.
  c.Click();
  // The full 100 is stored, not the 85 left when the second click came. It stays stored while the
  // restore runs and is cleared when that ends.
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), 100);
  c.bar->FinishAnimation();
  EXPECT_EQ(c.upper->Height(), 100);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), -1);
  EXPECT_EQ(c.bar->SplitButton()->Vector(), sbtTop);
}

TEST(SplitAnimation, ARestoreThatGoesBackMovesAtOnce) {
  Column c(120);
  c.bar->SetSlowResize(false);
  c.Click();  // collapsed, 120 stored
  c.bar->SetSlowResize(true);
  // The user drags the bar 150 down after the collapse.
  c.holder->DisableAlign();
  // Set directly in place of a real drag. Alignment is off meanwhile, so the holder lays its
  // controls out once, at the new height.
  c.upper->SetHeight(150);
  c.holder->EnableAlign();
  c.Click();
  // Going from 150 to the stored 120 moves the bar up, against the direction of a restore, so
  // nothing is animated.
  EXPECT_FALSE(c.bar->AnimationRunning());
  EXPECT_EQ(c.upper->Height(), 120);
  EXPECT_EQ(c.bar->SplitButton()->StoredDistance(), -1);
}

TEST(SplitButton, VectorSizeAndHitTest) {
  Column c(120);
  TSplitButton* b = c.bar->SplitButton();
  b->SetVector(sbtLeft);  // does not suit a bar that moves up and down
  EXPECT_EQ(b->Vector(), sbtTop);
  b->SetWidth(30);  // fixed size
  EXPECT_EQ(b->Width(), 18);
  EXPECT_EQ(b->Height(), 7);
  // Centring would take the button away from the position set next.
  b->SetCentered(false);
  b->SetLeft(10);
  // The right and bottom edges belong to the button: from 10 with a width of 18, x = 28 still hits
  // and 9 does not. The test also sets the bar's cursor, arrow over the button and splitter beside
  // it.
  EXPECT_TRUE(b->CheckMouseOver(b->Left() + b->Width(), b->Top() + b->Height()));
  EXPECT_EQ(c.bar->Cursor(), crArrow);
  EXPECT_FALSE(b->CheckMouseOver(b->Left() - 1, b->Top()));
  EXPECT_EQ(c.bar->Cursor(), crVSplit);
  b->SetVisible(false);
  EXPECT_FALSE(b->CheckMouseOver(b->Left(), b->Top()));
}

TEST(SplitButton, CenterNeverPlacesTheButtonBelowZero) {
  Column c(120);
  // Undocked, so that the bar keeps the small bounds given to it.
  c.bar->SetAlign(alNone);
  c.bar->SetBounds(0, 0, 10, 3);
  TSplitButton* b = c.bar->SplitButton();
  b->Center();
  // (10 - 18) / 2 would be -4 and is raised to 0; with a width of 100 it is (100 - 18) / 2 = 41.
  EXPECT_EQ(b->Left(), 0);
  c.bar->SetBounds(0, 0, 100, 3);
  b->Center();
  EXPECT_EQ(b->Left(), 41);
}

TEST(SplitPanel, DragIsClampedByTheMinimumOfTheLeftControl) {
  auto* holder = new TPanel();
  holder->SetBevelOuter(bvNone);
  holder->SetBounds(0, 0, 600, 200);
  auto* left = NewControl<TPanel>(holder, "Left");
  left->SetAlign(alLeft);
  left->SetWidth(200);
  auto* bar = NewControl<TSplitPanel>(holder, "Bar");
  bar->SetSplitType(stHorizontal);
  bar->SetAlign(alLeft);
  auto* right = NewControl<TPanel>(holder, "Right");
  right->SetAlign(alClient);
  bar->SetLeftControl(left);
  bar->SetRightControl(right);
  bar->SetMinLeftConrolSize(50);
  int moved = 0;
  bar->OnNewPosition = [&moved](TControl*) { ++moved; };
  bar->MouseDown(mbLeft, 0, 1, 10);
  EXPECT_TRUE(bar->Dragging());
  bar->MouseMove(0, -500, 10);
  EXPECT_FALSE(bar->Outline().isEmpty());
  // From 1 to -500 is 501 to the left, more than the 200 there are; the minimum stops the left
  // control at 50. The whole drag reports one new position, on release.
  bar->MouseUp(mbLeft, 0, -500, 10);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(left->Width(), 50);
  EXPECT_EQ(bar->Left(), 50);
  EXPECT_EQ(moved, 1);
  // An ordinary drag to the right moves the bar by the distance.
  bar->MouseDown(mbLeft, 0, 1, 10);
  // 31 - 1 = 30 to the right, added to the 50 left by the first drag.
  bar->MouseUp(mbLeft, 0, 31, 10);
  EXPECT_EQ(left->Width(), 80);
  FreeControl(holder);
}

TEST(SplitPanel, DeactivationEndsTheDrag) {
  Column c(120);
  // Hidden, so the press goes to the bar and starts a drag.
  c.bar->SplitButton()->SetVisible(false);
  c.bar->MouseDown(mbLeft, 0, 5, 1);
  ASSERT_TRUE(c.bar->Dragging());
  c.bar->ApplicationDeactivated();
  EXPECT_FALSE(c.bar->Dragging());
  // A late release 39 lower must not move anything, since the drag was given up.
  c.bar->MouseUp(mbLeft, 0, 5, 40);
  EXPECT_EQ(c.upper->Height(), 120);
}

TEST(SplitPane, ConstructorsDockByClientComponent) {
  auto* a = new TPanel();
  auto* b = new TPanel();
  auto* pane = new TSplitPane(TSplitPane::VERTICAL_SPLIT, a, b);
  // VERTICAL_SPLIT puts the first component at the left and lets the second fill the rest. The
  // setters below dock the other way round: the right one is docked and the left one fills.
  EXPECT_EQ(a->Align(), alLeft);
  EXPECT_EQ(b->Align(), alClient);
  EXPECT_EQ(pane->SplitPanel()->Align(), alLeft);
  EXPECT_EQ(pane->SplitPanel()->LeftControl(), a);
  FreeControl(pane);

  auto* pane2 = new TSplitPane();
  auto* c = new TPanel();
  auto* d = new TPanel();
  pane2->setLeftComponent(c);
  pane2->setRightComponent(d);
  EXPECT_EQ(d->Align(), alRight);
  EXPECT_EQ(c->Align(), alClient);
  EXPECT_EQ(pane2->SplitPanel()->SplitType(), stHorizontal);
  // A new left component takes the old one off the pane.
  auto* e = new TPanel();
  pane2->setLeftComponent(e);
  // The replaced component no longer has a parent, so freeing the pane does not reach it and the
  // test frees it separately.
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(e->Parent(), pane2);
  FreeControl(c);
  FreeControl(pane2);
}

}  // namespace
}  // namespace vt
