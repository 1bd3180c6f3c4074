// The image button: groups that latch one button at a time, the mouse
// (press, track, release), the hot look of flat buttons, the placement of
// picture and caption, and the disabled look, painted offscreen.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QShortcut>
#include <cstdlib>
#include <memory>

#include "platform/controls/ImageButton.h"
#include "platform/controls/StdCtrls.h"

namespace vt {
namespace {

const bool kOffscreenImageButtonTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

QIcon Solid(QColor color) {
  QPixmap pix(16, 16);
  pix.fill(color);
  return QIcon(pix);
}

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    holder_ = std::make_unique<TPanel>();
    holder_->SetBounds(0, 0, 300, 100);
    images_ = std::make_unique<TImageList>(16, 16);
    for (int i = 0; i < 5; ++i) images_->Add(Solid(QColor(200, 30 * i, 40)));
  }
  TImageButton* Button(const char* name, int left, int group = 0) {
    auto* b = NewControl<TImageButton>(holder_.get(), name);
    b->SetBounds(left, 0, 80, 30);
    b->SetGroupIndex(group);
    b->SetImages(images_.get());
    b->SetImageIndex(4);
    return b;
  }
  static void Press(TImageButton* b) {
    b->MouseDown(5, 5);
    b->MouseUp(5, 5);
  }
  static QImage Paint(TImageButton* b) { return b->Widget()->grab().toImage(); }

  std::unique_ptr<TPanel> holder_;
  std::unique_ptr<TImageList> images_;
};

TEST_F(ImageButtonTest, GroupLatchesOneButtonAtATime) {
  TImageButton* b[3] = {Button("b1", 0, 1), Button("b2", 90, 1), Button("b3", 180, 1)};
  int clicks = 0;
  b[1]->OnClick = [&](TControl*) { ++clicks; };
  b[0]->SetDown(true);
  EXPECT_EQ(b[0]->State(), TImageButton::bsExclusive);

  // Pressing the second latches it and releases the first.
  Press(b[1]);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b[0]->Down());
  EXPECT_TRUE(b[1]->Down());
  EXPECT_FALSE(b[2]->Down());
  EXPECT_EQ(b[0]->State(), TImageButton::bsUp);
  EXPECT_EQ(b[1]->State(), TImageButton::bsExclusive);

  // Again: nothing changes while the group does not allow all up.
  Press(b[1]);
  EXPECT_TRUE(b[1]->Down());
  EXPECT_EQ(b[1]->State(), TImageButton::bsExclusive);

  // AllowAllUp reaches the whole group; now the press releases it.
  b[1]->SetAllowAllUp(true);
  EXPECT_TRUE(b[0]->AllowAllUp());
  EXPECT_TRUE(b[2]->AllowAllUp());
  Press(b[1]);
  EXPECT_FALSE(b[1]->Down());
  EXPECT_EQ(b[1]->State(), TImageButton::bsUp);
  for (auto* x : b) EXPECT_FALSE(x->Down());

  // Outside a group a button never stays down.
  TImageButton* loose = Button("loose", 0);
  loose->SetDown(true);
  EXPECT_FALSE(loose->Down());
}

TEST_F(ImageButtonTest, TrackingFollowsThePointerAndOnlyAReleaseInsideClicks) {
  TImageButton* b = Button("b", 0);
  int clicks = 0;
  b->OnClick = [&](TControl*) { ++clicks; };
  b->MouseDown(3, 3);
  EXPECT_TRUE(b->Tracking());
  EXPECT_EQ(b->State(), TImageButton::bsDown);
  b->MouseMove(200, 3);
  EXPECT_EQ(b->State(), TImageButton::bsUp);
  b->MouseMove(79, 30);  // the bottom row counts as inside
  EXPECT_EQ(b->State(), TImageButton::bsDown);
  b->MouseMove(80, 3);
  EXPECT_EQ(b->State(), TImageButton::bsUp);
  b->MouseUp(80, 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->Tracking());
  Press(b);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->State(), TImageButton::bsUp);

  // A disabled button ignores the mouse.
  b->SetEnabled(false);
  b->MouseDown(3, 3);
  EXPECT_FALSE(b->Tracking());
}

TEST_F(ImageButtonTest, FlatButtonIsHotOnlyWhileThePointerIsOver) {
  TImageButton* b = Button("b", 0);
  b->MouseEnter();
  EXPECT_FALSE(b->MouseInControl());  // not flat
  b->SetFlat(true);
  const QImage plain = Paint(b);
  b->MouseEnter();
  EXPECT_TRUE(b->MouseInControl());
  const QImage hot = Paint(b);
  EXPECT_NE(plain, hot);  // the edge shows
  b->MouseLeave();
  EXPECT_FALSE(b->MouseInControl());
  EXPECT_EQ(Paint(b), plain);
}

struct TLayoutCase {
  TButtonLayout Layout;
  int Margin, Spacing;
  bool RightToLeft;
  int PictureX, PictureY;  // relative to the content rectangle
};

TEST_F(ImageButtonTest, PictureAndCaptionArePlacedByLayoutMarginAndSpacing) {
  TImageButton* b = Button("b", 0);
  b->SetCaption("Выделить все");
  b->SetBounds(0, 0, 200, 60);
  const QRect c = b->ContentRect();
  const int across = (c.height() - 16 + 1) / 2;
  const TLayoutCase cases[] = {
      {blGlyphLeft, 10, 0, false, 10, across},
      {blGlyphLeft, 0, 4, false, 0, across},
      {blGlyphRight, 10, 0, false, c.width() - 10 - 16, across},
      // Right to left swaps left and right, on every paint alike.
      {blGlyphLeft, 10, 0, true, c.width() - 10 - 16, across},
      {blGlyphTop, 5, 2, false, (c.width() - 16 + 1) / 2, 5},
      {blGlyphBottom, 5, 2, false, (c.width() - 16 + 1) / 2, c.height() - 5 - 16},
  };
  for (const auto& k : cases) {
    b->SetLayout(k.Layout);
    b->SetMargin(k.Margin);
    b->SetSpacing(k.Spacing);
    b->SetRightToLeft(k.RightToLeft);
    for (int paint = 0; paint < 2; ++paint) {
      Paint(b);
      const auto at = b->Placement();
      EXPECT_EQ(at.Picture.x() - c.x(), k.PictureX) << k.Layout << " " << k.Margin;
      EXPECT_EQ(at.Picture.y() - c.y(), k.PictureY) << k.Layout << " " << k.Margin;
      if (k.Layout == blGlyphLeft && !k.RightToLeft)
        EXPECT_EQ(at.Caption.x(), at.Picture.right() + 1 + k.Spacing);
      if (k.Layout == blGlyphTop) EXPECT_EQ(at.Caption.y(), at.Picture.bottom() + 1 + k.Spacing);
    }
    EXPECT_EQ(b->Margin(), k.Margin);  // painting never changes the properties
  }
  // Automatic margin and spacing share the free room in three.
  b->SetLayout(blGlyphLeft);
  b->SetRightToLeft(false);
  b->SetMargin(-1);
  b->SetSpacing(-1);
  const auto at = b->Placement();
  const int free = c.width() - 16 - at.Caption.width();
  EXPECT_EQ(at.Picture.x() - c.x(), free / 3);
  EXPECT_EQ(at.Caption.x() - at.Picture.right() - 1, free / 3);
  // A margin below -1 is refused.
  b->SetMargin(-5);
  EXPECT_EQ(b->Margin(), -1);
  // Pressed: both move one pixel right and down.
  b->MouseDown(3, 3);
  EXPECT_EQ(b->Placement().Picture.topLeft(), at.Picture.topLeft() + QPoint(1, 1));
  b->MouseUp(300, 300);
}

TEST_F(ImageButtonTest, PicturesComeFromTheStateListsWithFallbacks) {
  TImageButton* b = Button("b", 0);
  b->SetCaption("Все");
  // An index beyond the list: the caption only.
  b->SetImageIndex(9);
  EXPECT_TRUE(b->Placement().Picture.isEmpty());
  EXPECT_FALSE(b->Placement().Caption.isEmpty());
  b->SetImageIndex(4);
  // Disabled without a disabled list: greyed picture, engraved caption.
  b->SetEnabled(false);
  const QImage greyed = Paint(b);
  EXPECT_EQ(b->State(), TImageButton::bsDisabled);
  EXPECT_TRUE(b->DrawsGreyed());
  const QPoint mid = b->Placement().Picture.center();
  const QColor px = greyed.pixelColor(mid);
  EXPECT_NEAR(px.red(), px.green(), 40);  // no longer the list's red
  // With a disabled list the picture keeps its colours.
  TImageList disabled(16, 16);
  disabled.Add(Solid(Qt::blue));
  b->SetDisabledImages(&disabled);
  b->SetDisabledImageIndex(0);
  EXPECT_FALSE(b->DrawsGreyed());
  EXPECT_EQ(Paint(b).pixelColor(mid), QColor(Qt::blue));
  // Enabled again: up, the normal picture.
  b->SetEnabled(true);
  Paint(b);
  EXPECT_EQ(b->State(), TImageButton::bsUp);
  // A list that goes away is dropped.
  {
    TImageList hot(16, 16);
    b->SetHotImages(&hot);
    EXPECT_EQ(b->HotImages(), &hot);
  }
  EXPECT_EQ(b->HotImages(), nullptr);
  Paint(b);
}

// The caption's accelerator clicks the button only while it and its parent
// can be seen and it is enabled; other characters pass on.
TEST_F(ImageButtonTest, AcceleratorClicksAnEnabledShownButton) {
  holder_->Widget()->show();
  TImageButton* b = Button("btnAll", 0);
  int clicks = 0;
  b->OnClick = [&](TControl*) { ++clicks; };
  struct TCase {
    const char* Caption;
    const char* Accelerator;
  };
  const TCase captions[] = {{"&Выделить все", "В"}, {"Вы&деление", "д"}, {"A && &b", "b"},
                            {"Без ускорителя", ""}, {"Только &&", ""},   {"Конец &", ""}};
  for (const auto& c : captions) {
    b->SetCaption(c.Caption);
    EXPECT_EQ(b->Accelerator(), c.Accelerator) << c.Caption;
  }
  b->SetCaption("&Выделить все");
  EXPECT_TRUE(b->DialogChar("в"));
  EXPECT_TRUE(b->DialogChar("В"));
  EXPECT_FALSE(b->DialogChar("ы"));
  EXPECT_FALSE(b->DialogChar(""));
  EXPECT_EQ(clicks, 2);
  b->SetEnabled(false);
  EXPECT_FALSE(b->DialogChar("в"));
  b->SetEnabled(true);
  b->SetVisible(false);
  EXPECT_FALSE(b->DialogChar("в"));
  b->SetVisible(true);
  holder_->Widget()->hide();
  EXPECT_FALSE(b->DialogChar("в"));
  EXPECT_EQ(clicks, 2);
  // The window's Alt key reaches the button through its shortcut.
  auto* shortcut = b->Widget()->findChild<QShortcut*>();
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->key(), QKeySequence::mnemonic("&Выделить все"));
  b->SetCaption("Без ускорителя");
  EXPECT_FALSE(b->Widget()->findChild<QShortcut*>());
}

// A linked action gives its caption, state and picture index (only where
// the button has none); its later changes follow; a click runs it.
TEST_F(ImageButtonTest, ActionGivesCaptionStateAndPicture) {
  TAction action;
  action.Caption = "&Все";
  action.Hint = "Выделить все записи";
  action.Images = images_.get();
  action.ImageIndex = 3;
  int runs = 0;
  action.OnExecute = [&](TControl*) { ++runs; };
  struct TCase {
    int Image, Hot, Disabled;      // the button's indexes before linking
    int WantImage, WantHot, WantDisabled;
  };
  const TCase cases[] = {{-1, -1, -1, 3, 3, 3}, {-1, 1, -1, 3, 1, 3}, {2, -1, -1, 2, -1, -1}};
  for (const auto& c : cases) {
    auto* b = NewControl<TImageButton>(holder_.get(), "btnAction");
    b->SetImages(images_.get());
    b->SetImageIndex(c.Image);
    b->SetHotImageIndex(c.Hot);
    b->SetDisabledImageIndex(c.Disabled);
    b->SetAction(&action);
    EXPECT_EQ(b->ImageIndex(), c.WantImage) << c.Image << c.Hot;
    EXPECT_EQ(b->HotImageIndex(), c.WantHot) << c.Image << c.Hot;
    EXPECT_EQ(b->DisabledImageIndex(), c.WantDisabled) << c.Image << c.Hot;
    EXPECT_EQ(b->Caption(), "&Все");
    EXPECT_EQ(b->Hint(), "Выделить все записи");
    delete b;  // unlinks itself
  }
  // An index outside the action's list gives nothing.
  action.ImageIndex = 9;
  auto* b = NewControl<TImageButton>(holder_.get(), "btnAction");
  b->SetAction(&action);
  EXPECT_EQ(b->ImageIndex(), -1);
  b->Click();
  EXPECT_EQ(runs, 1);
  action.Enabled = false;
  action.Caption = "Нет";
  action.Changed();
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->Caption(), "Нет");
  b->Click();
  EXPECT_EQ(runs, 1);
  // A button's own handler comes first.
  int own = 0;
  b->OnClick = [&](TControl*) { ++own; };
  b->Click();
  EXPECT_EQ(own, 1);
  {
    auto gone = std::make_unique<TAction>();
    b->SetAction(gone.get());
  }
  EXPECT_EQ(b->Action(), nullptr);
  b->OnClick = nullptr;
  b->Click();  // nothing to run
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vt
