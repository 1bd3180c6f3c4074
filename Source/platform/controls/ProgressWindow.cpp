/*
 * Shows the progress of long work in a QProgressDialog and reports whether the user cancelled it.
 * Start makes or reuses the dialog, SetCaption and SetPosition update it, and Finish only hides
 * it, so that the next Start can show it again. These updates and Cancelled pump the message
 * queue, which keeps the window painted and lets a click on the Cancel button arrive while the
 * work runs on the same thread.
 */
#include "platform/controls/ProgressWindow.h"

#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"

namespace vt {

namespace {

class TWindowProgress : public TBaseObject, public virtual IProgress {
 public:
  void Start(const std::string& caption) override {
    cancelled_ = false;
    // A cancelled window stays cancelled: a new run gets a new one.
    if (dialog_ && dialog_->wasCanceled()) drop();
    if (!dialog_) {
      if (!ScreensAllowed() && !ApplicationCreated()) return;
      EnsureApplication();
      dialog_ = new QProgressDialog();
      dialog_->setWindowTitle(QString::fromUtf8("Выполнение"));
      dialog_->setCancelButtonText(QString::fromUtf8("Отмена"));
      // With both switched off, reaching the maximum neither resets nor hides the dialog; hiding
      // is left to Finish.
      dialog_->setAutoClose(false);
      dialog_->setAutoReset(false);
      dialog_->setMinimumDuration(0);
    }
    dialog_->setLabelText(QString::fromStdString(caption));
    // Qt shows an equal minimum and maximum of 0 as a busy bar, which stays until SetPosition
    // gives a positive total.
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
    dialog_->show();
    ProcessMessages();
  }
  void SetCaption(const std::string& caption) override {
    if (!dialog_) return;
    dialog_->setLabelText(QString::fromStdString(caption));
    ProcessMessages();
  }
  void SetPosition(std::int64_t current, std::int64_t total) override {
    if (!dialog_) return;
    // The bar counts in ints; large totals are scaled down.
    std::int64_t scale = 1;
    while (total / scale > INT_MAX) scale *= 2;
    // A total of 6000000000 raises the scale to 4 and gives a maximum of 1500000000; current is
    // divided by the same 4, so the proportion holds. A negative total gives 0.
    const int maximum = static_cast<int>(std::max<std::int64_t>(total, 0) / scale);
    dialog_->setRange(0, maximum);
    dialog_->setValue(static_cast<int>(std::clamp<std::int64_t>(current / scale, 0, maximum)));
    ProcessMessages();
  }
  bool Cancelled() override {
    if (!dialog_) return cancelled_;
    ProcessMessages();
    // The pointer is tested again because handlers run by ProcessMessages may have destroyed the
    // dialog. Once set, cancelled_ stays true until the next Start.
    if (dialog_ && dialog_->wasCanceled()) cancelled_ = true;
    return cancelled_;
  }
  void Finish() override {
    if (dialog_) dialog_->hide();
  }
  QProgressDialog* Dialog() const { return dialog_.data(); }

 ~TWindowProgress() override { drop(); }

 protected:
  void DoFinalize() override { drop(); }

 private:
  void drop() {
    if (dialog_) delete dialog_.data();
    dialog_ = nullptr;
  }

  QPointer<QProgressDialog> dialog_;
  bool cancelled_ = false;
};

}  // namespace

Ptr<IProgress> NewWindowProgress() { return Ptr<IProgress>(Make<TWindowProgress>()); }

TProgressWindowState ProgressWindowState(IProgress* progress) {
  TProgressWindowState s;
  auto* p = dynamic_cast<TWindowProgress*>(progress);
  QProgressDialog* d = p ? p->Dialog() : nullptr;
  if (!d) return s;
  s.Shown = d->isVisible();
  s.Caption = d->labelText().toStdString();
  s.Value = d->value();
  s.Maximum = d->maximum();
  return s;
}

}  // namespace vt
