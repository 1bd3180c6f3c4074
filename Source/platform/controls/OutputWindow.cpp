/*
 * Collects text in a read-only Qt editor, one paragraph for each finished line. BeginOutput
 * creates the editor or empties it, AppendText cuts complete lines out of a buffer and adds them,
 * and ShowOutput brings the window up. Until BeginOutput has made the editor, the other two return
 * without effect. OutputWindowState reads the same editor back.
 */
#include "platform/controls/OutputWindow.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"

namespace vt {

namespace {

class TWindowOutput : public TBaseObject, public virtual IOutputWindow {
 public:
  // Makes the window once and empties it for the new output.
  void BeginOutput() override {
    if (!edit_) {
      if (!ScreensAllowed() && !ApplicationCreated()) return;
      EnsureApplication();
      edit_ = new QPlainTextEdit();
      edit_->setWindowTitle(QString::fromUtf8("Вывод"));
      edit_->setReadOnly(true);
      edit_->resize(720, 400);
    }
    edit_->clear();
    // An unfinished last line of the previous output would otherwise become the start of the new
    // output's first line.
    pending_.clear();
  }
  void ShowOutput() override {
    if (!edit_) return;
    edit_->show();
    edit_->raise();
    ProcessMessages();
  }
  // Whole lines go to the window as they come; a text without its line
  // break waits for the rest.
  void AppendText(const std::string& text) override {
    if (!edit_) return;
    pending_ += text;
    std::string::size_type end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      // With "ab\r\ncd" buffered, "ab" is appended and "cd" stays in pending_ until its line break
      // arrives.
      std::string line = pending_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending_.erase(0, end + 1);
      edit_->appendPlainText(QString::fromStdString(line));
    }
    ProcessMessages();
  }
  QPlainTextEdit* Edit() const { return edit_.data(); }
  ~TWindowOutput() override { drop(); }

 protected:
  void DoFinalize() override { drop(); }

 private:
  void drop() {
    // The QPointer becomes null when the widget is destroyed elsewhere, so drop may run from both
    // DoFinalize and the destructor.
    if (edit_) delete edit_.data();
    edit_ = nullptr;
  }
  QPointer<QPlainTextEdit> edit_;
  std::string pending_;
};

}  // namespace

Ptr<IOutputWindow> NewWindowOutput() { return Ptr<IOutputWindow>(Make<TWindowOutput>()); }

TOutputWindowState OutputWindowState(IOutputWindow* output) {
  TOutputWindowState s;
  auto* w = dynamic_cast<TWindowOutput*>(output);
  QPlainTextEdit* e = w ? w->Edit() : nullptr;
  if (!e) return s;
  s.Shown = e->isVisible();
  s.Text = e->toPlainText().toStdString();
  return s;
}

}  // namespace vt
