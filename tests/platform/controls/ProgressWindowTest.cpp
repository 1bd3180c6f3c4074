// The progress window of long work on screens, offscreen: shown on start
// with its caption, its bar following the position (large totals scaled
// into the bar's range), cancelled by its Cancel button, hidden at the end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include <cstdlib>

#include "platform/controls/Controls.h"
#include "platform/controls/ProgressWindow.h"

namespace vt {
namespace {

const bool kOffscreenProgressWindowTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

TEST(ProgressWindowTest, FollowsTheWorkAndCanBeCancelled) {
  Ptr<IProgress> p = NewWindowProgress();
  EXPECT_FALSE(ProgressWindowState(p.get()).Shown);
  p->SetPosition(1, 2);  // before start: nothing to show
  EXPECT_FALSE(ProgressWindowState(p.get()).Shown);

  p->Start("Сохранение слоя");
  TProgressWindowState s = ProgressWindowState(p.get());
  EXPECT_TRUE(s.Shown);
  EXPECT_EQ(s.Caption, "Сохранение слоя");
  EXPECT_FALSE(p->Cancelled());

  struct Case {
    std::int64_t current, total;
    int value, maximum;
  };
  for (const Case& c : {Case{3, 10, 3, 10}, Case{12, 10, 10, 10}, Case{-1, 10, 0, 10},
                        Case{std::int64_t(1) << 40, std::int64_t(1) << 41, 1 << 29, 1 << 30}}) {
    p->SetPosition(c.current, c.total);
    s = ProgressWindowState(p.get());
    EXPECT_EQ(s.Value, c.value) << c.current << "/" << c.total;
    EXPECT_EQ(s.Maximum, c.maximum) << c.current << "/" << c.total;
  }
  p->SetCaption("Запись 3 из 10");
  EXPECT_EQ(ProgressWindowState(p.get()).Caption, "Запись 3 из 10");

  // The user presses Cancel.
  bool pressed = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w))
      for (QPushButton* b : d->findChildren<QPushButton*>()) {
        b->click();
        pressed = true;
      }
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(p->Cancelled());
  p->Finish();
  EXPECT_FALSE(ProgressWindowState(p.get()).Shown);
  // A new start is a new run, not cancelled.
  p->Start("Снова");
  EXPECT_FALSE(p->Cancelled());
  p->Finish();
}

}  // namespace
}  // namespace vt
