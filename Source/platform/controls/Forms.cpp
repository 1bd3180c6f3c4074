/*
 * Runs forms and the standard dialogs on Qt widgets, with one process-wide dialog service deciding
 * how the user is asked. ShowModal looks for IModalRunner on that service: when present, RunModal
 * shows a real window and pumps events until modalResult_ is set or the form is hidden; otherwise
 * the form's handlers are called directly and MessageDlg supplies the result. File, folder and
 * text dialogs split the same way, their scripted side drawing from a shared queue of texts. Close
 * and closeEvent lead into the same close-query and OnClose steps, and modalResult_ links them to
 * the waiting loop.
 */
#include "platform/controls/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>

#include <deque>

#include "platform/core/BaseObject.h"

namespace vt {

namespace {
QString qsForms(const std::string& s) { return QString::fromStdString(s); }

// Walks the control tree depth first and ORs in one bit for each button that carries a modal
// result, so buttons nested inside panels count too. Buttons with result 0 add nothing, and two
// buttons with the same result add a single bit.
void collectButtons(TWinControl* w, unsigned& buttons) {
  for (TControl* c : w->ChildControls()) {
    if (auto b = dynamic_cast<TButton*>(c); b && b->ModalResult() != 0) buttons |= ButtonOfResult(b->ModalResult());
    if (auto wc = dynamic_cast<TWinControl*>(c)) collectButtons(wc, buttons);
  }
}
}  // namespace

TCustomForm::TCustomForm() {
  // Qt::Window keeps the form a separate window even when it has a parent widget; applyPosition
  // relies on such a parent only to centre over it.
  setWindowFlag(Qt::Window, true);
  setAutoFillBackground(true);
  resize(400, 300);
}

// Tears down in a fixed order: release callbacks first, then OnDestroy, then the menu bar, all
// before the Qt base class deletes the child widgets.
TCustomForm::~TCustomForm() {
  // Set before any callback runs, so that OnRelease takes no new entries and SetMenu skips Realign
  // on a form that is going away.
  releasing_ = true;
  // The list is moved out so the loop walks a local copy that no callback can reach through the
  // form.
  auto releases = std::move(releases_);
  releases_.clear();
  for (auto& [owner, fn] : releases)
    if (owner) fn();
  if (OnDestroy) {
    // Moved out before the call, so the handler runs once and the member is already cleared while
    // it does.
    auto fn = std::move(OnDestroy);
    fn(this);
  }
  // A bar still parented here would be deleted with the form's children while the menu object
  // still refers to it.
  if (menu_ && menu_->Bar()->parent() == this) menu_->Bar()->setParent(nullptr);
}

void TCustomForm::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setWindowTitle(qsForms(text));
}

bool TCustomForm::Visible() const { return isVisible(); }

void TCustomForm::SetVisible(bool v) {
  if (v) ShowForm();
  else HideForm();
}

void TCustomForm::SetPosition(TPosition p) {
  position_ = p;
  applyPosition();
}

// Centres the form over its parent's window, the screen's available area or the whole virtual
// desktop; other positions leave it where it is. The two form-centred positions fall back to the
// available area when there is no parent.
void TCustomForm::applyPosition() {
  QWidget* around = nullptr;
  if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) around = parentWidget() ? parentWidget()->window() : nullptr;
  else if (position_ != poScreenCenter && position_ != poDesktopCenter) return;
  QRect area;
  if (around) area = around->frameGeometry();
  else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) area = position_ == poDesktopCenter ? s->virtualGeometry() : s->availableGeometry();
  // Without a screen there is nothing to centre in, and the form stays put.
  if (area.isEmpty()) return;
  // For an area at 0,0 of 1920 by 1080 and a form of 400 by 300 this gives x = 1520 / 2 = 760 and
  // y = 780 / 2 = 390.
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void TCustomForm::ShowForm() {
  applyPosition();
  show();
  if (QGuiApplication::platformName() != "offscreen") raise();
  Realign();
}

void TCustomForm::HideForm() { hide(); }

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

// Both CloseQuery and OnClose can stop the close, the latter by answering caNone; neither refusal
// changes the modal result or the visibility.
bool TCustomForm::Close() {
  if (closing_) return false;
  if (!CloseQuery()) return false;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return false;
  // Stored before hiding, so RunModal wakes to a finished result. A result already chosen, such as
  // mrYes, is kept.
  if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
  closing_ = true;
  if (action == caMinimize) showMinimized();
  else hide();
  closing_ = false;
  // Deletion waits for the event loop, because the caller and the handlers of this form may still
  // be on the stack.
  if (action == caFree) deleteLater();
  return true;
}

void TCustomForm::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->accept();
    return;
  }
  // Ignoring the event stops Qt from hiding the window by itself; Close decides whether it goes
  // and hides it.
  e->ignore();
  Close();
}

// Only stores the value. The window disappears when RunModal's loop sees a result other than
// mrNone and CloseQuery agrees.
void TCustomForm::SetModalResult(int r) { modalResult_ = r; }

unsigned TCustomForm::ModalButtons() const {
  unsigned b = 0;
  // The cast is needed because collectButtons takes a mutable pointer; it only reads the controls.
  collectButtons(const_cast<TCustomForm*>(this), b);
  return b ? b : (mbOK | mbCancel);
}

// Nested calls on the same form throw, since both would share modal_ and modalResult_. The result
// is reset first, so an answer from an earlier showing cannot end this one.
int TCustomForm::ShowModal() {
  if (modal_) throw EControlError("TCustomForm", "ShowModal", "форма уже показана модально");
  modal_ = true;
  modalResult_ = mrNone;
  applyPosition();
  try {
    Ptr<IDialogs> d = Dialogs();
    if (!d) throw EControlError("TCustomForm", "ShowModal", "нет службы диалогов");
    if (Ptr<IModalRunner> runner = Query<IModalRunner>(d)) {
      modalResult_ = runner->RunModal(*this);
    } else {
      // No window: the form's own code runs as if it were shown and the
      // service answers for the user.
      if (OnShow) OnShow(this);
      if (OnActivate) OnActivate(this);
      const unsigned buttons = ModalButtons();
      for (int round = 0;; ++round) {
        int answer = d->MessageDlg(Caption(), TMsgDlgType::Custom, buttons, Name());
        // An answer of mrNone counts as Cancel, so this path does not return mrNone for an
        // unanswered question.
        modalResult_ = answer == mrNone ? mrCancel : answer;
        if (CloseQuery()) break;
        // A script may give the same answer forever to a form that keeps refusing it. Rounds count
        // from 0, so the 101st refusal throws instead of looping on.
        if (round >= 100) throw EControlError("TCustomForm", "ShowModal", "закрытие формы всё время отклоняется");
      }
      TCloseAction action = caHide;
      if (OnClose) OnClose(this, action);
      if (OnDeactivate) OnDeactivate(this);
      if (OnHide) OnHide(this);
    }
  } catch (...) {
    // Cleared on failure too; otherwise the form would count as modal and the next ShowModal would
    // throw.
    modal_ = false;
    throw;
  }
  modal_ = false;
  return modalResult_;
}

TControl* TCustomForm::ActiveControl() const { return TControl::Of(focusWidget()); }
void TCustomForm::SetActiveControl(TControl* c) {
  if (c) c->SetFocus();
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  // The old bar is detached only while this form is still its parent, so a bar that has since
  // moved to another form is left alone.
  if (menu_ && menu_->Bar()->parent() == this) menu_->Bar()->setParent(nullptr);
  menu_ = menu;
  if (menu_) {
    menu_->Update();
    QMenuBar* bar = menu_->Bar();
    bar->setParent(this);
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    bar->show();
  }
  if (!releasing_) Realign();
}

void TCustomForm::OnRelease(QObject* owner, std::function<void()> fn) {
  // Entries with no owner or no function are dropped. The owner is held in a QPointer, which turns
  // null when the owner dies, and the destructor then skips the entry.
  if (owner && fn && !releasing_) releases_.emplace_back(owner, std::move(fn));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle s) {
  borderStyle_ = s;
  if (s == bsDialog) setWindowFlag(Qt::Dialog, true);
}

// The menu bar is an ordinary child placed over the form, so its height is taken off the top: 400
// by 300 with a bar 22 high leaves 278 from y = 22. The height never goes below 0.
TBounds TCustomForm::ClientRect() const {
  const int top = menu_ ? menu_->Bar()->height() : 0;
  return {0, top, width(), std::max(height() - top, 0)};
}

// A hidden form is shown briefly with WA_DontShowOnScreen, which lets Qt lay it out without
// putting a window on the screen. This raises the usual show and hide events, so their handlers
// can run.
bool TCustomForm::SaveToPng(const std::string& path) {
  const bool wasVisible = isVisible();
  if (!wasVisible) {
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
  }
  Realign();
  // Delivers pending layout and resize events before the picture is taken.
  QApplication::processEvents();
  QPixmap pm = grab();
  if (!wasVisible) {
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  return !pm.isNull() && pm.save(qsForms(path), "PNG");
}

// Turns Qt window events into the form's handlers, which run before the base class processes the
// event.
bool TCustomForm::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
      if (OnShow) OnShow(this);
      break;
    case QEvent::Hide:
      if (OnHide && !modal_) OnHide(this);
      break;
    case QEvent::WindowActivate:
      if (OnActivate) OnActivate(this);
      break;
    case QEvent::WindowDeactivate:
      if (OnDeactivate) OnDeactivate(this);
      break;
    case QEvent::Resize:
      // No layout manages the bar, so its width has to follow the form here.
      if (menu_) menu_->Bar()->resize(width(), menu_->Bar()->sizeHint().height());
      break;
    default: break;
  }
  return TControlT<QWidget>::event(e);
}

// ---------------------------------------------------------------------------
// The interactive dialog service

namespace {

QMessageBox::StandardButton qtButton(unsigned b) {
  switch (b) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbAll: return QMessageBox::YesAll;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    default: return QMessageBox::NoButton;
  }
}

// The caption of a message box button, in the words of every other dialog.
const char* buttonText(unsigned b) {
  switch (b) {
    case mbYes: return "Да";
    case mbNo: return "Нет";
    case mbOK: return "Ок";
    case mbCancel: return "Отмена";
    case mbAbort: return "Прервать";
    case mbRetry: return "Повторить";
    case mbIgnore: return "Пропустить";
    case mbAll: return "Все";
    case mbNoToAll: return "Нет для всех";
    case mbYesToAll: return "Да для всех";
    default: return "";
  }
}

// A filter of the class library ("Texts|*.txt|All|*.*") as Qt writes it.
QString qtFilter(const std::string& filter) {
  QStringList parts = qsForms(filter).split('|');
  QStringList out;
  // Names and masks come in pairs; a trailing name without a mask is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i], mask = parts[i + 1];
    // Qt separates masks by spaces and whole filters by ";;", so "Texts|*.txt;*.log|All|*.*"
    // becomes "Texts (*.txt *.log);;All (*.*)".
    mask.replace(';', ' ');
    out << (name.contains('(') ? name + " " + mask : name + " (" + mask + ")");
  }
  return out.join(";;");
}

// Implements both interfaces in one object, which is how Query finds IModalRunner on the dialog
// service and the callers here choose real windows.
class TInteractiveDialogs : public TBaseObject, public virtual IDialogs, public virtual IModalRunner {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) override {
    // Qt widgets cannot be created before the application object exists.
    EnsureApplication();
    QMessageBox box;
    box.setText(qsForms(text));
    box.setWindowTitle(qsForms(caption));
    switch (type) {
      case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
      case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
      case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
      case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
      default: break;
    }
    if (buttons == 0) buttons = mbOK;
    // Tries one bit at a time up to mbYesToAll. Bits with no Qt counterpart map to NoButton, for
    // which addButton returns null, so they are skipped.
    for (unsigned b = 1; b <= mbYesToAll; b <<= 1)
      if (buttons & b)
        if (QPushButton* button = box.addButton(qtButton(b))) button->setText(qsForms(buttonText(b)));
    const int clicked = box.exec();
    for (int r = mrOk; r <= mrYesToAll; ++r)
      if (qtButton(ButtonOfResult(r)) == clicked) return r;
    // Reached when the clicked value matches no known result; the answer then comes from the
    // buttons that were offered.
    return SafeAnswer(buttons);
  }

  void ShowMessage(const std::string& text) override { MessageDlg(text, TMsgDlgType::Information, mbOK, ""); }

  // Blocks by pumping events rather than by a nested dialog, so the form stays a plain widget. The
  // wait ends on a modal result or when the form is hidden, and hiding without a result counts as
  // mrCancel.
  int RunModal(TCustomForm& form) override {
    form.setWindowModality(Qt::ApplicationModal);
    form.ShowForm();
    for (;;) {
      while (form.ModalResult() == mrNone && form.isVisible())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (form.ModalResult() == mrNone) {
        form.SetModalResult(mrCancel);
        break;
      }
      if (!form.isVisible() || form.CloseQuery()) break;
      // A refused close clears the result; otherwise the inner wait would end at once and ask
      // again without the user acting.
      form.SetModalResult(mrNone);
    }
    TCloseAction action = caHide;
    // A form already hidden by Close has had its OnClose, so it is fired here only while the form
    // is still visible.
    if (form.isVisible() && form.OnClose) form.OnClose(&form, action);
    form.hide();
    form.setWindowModality(Qt::NonModal);
    return form.ModalResult();
  }

  bool ChooseFile(bool save, const std::string& title, const std::string& filter, std::string& fileName) override {
    QString f = save ? QFileDialog::getSaveFileName(nullptr, qsForms(title), qsForms(fileName), qtFilter(filter))
                     : QFileDialog::getOpenFileName(nullptr, qsForms(title), qsForms(fileName), qtFilter(filter));
    if (f.isEmpty()) return false;
    fileName = f.toStdString();
    return true;
  }

  bool ChooseFolder(const std::string& title, std::string& folder) override {
    QString f = QFileDialog::getExistingDirectory(nullptr, qsForms(title), qsForms(folder));
    if (f.isEmpty()) return false;
    folder = f.toStdString();
    return true;
  }

  bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override {
    QInputDialog box;
    box.setWindowTitle(qsForms(caption));
    box.setLabelText(qsForms(prompt));
    box.setTextValue(qsForms(value));
    box.setOkButtonText(qsForms(buttonText(mbOK)));
    box.setCancelButtonText(qsForms(buttonText(mbCancel)));
    const bool ok = box.exec() == QDialog::Accepted;
    if (ok) value = box.textValue().toStdString();
    return ok;
  }
};

// Built on first use, so texts can be pushed even during static initialisation. Texts leave in the
// order they were pushed.
std::deque<std::string>& texts() {
  static std::deque<std::string> q;
  return q;
}

// Asks the scripted side: OK takes the next pushed text.
bool scriptedText(const std::string& title, std::string& out) {
  int a = Dialogs()->MessageDlg(title, TMsgDlgType::Custom, mbOKCancel, "");
  // Any answer but OK leaves the queue untouched, and the next dialog gets the text.
  if (a != mrOk) return false;
  return DialogTexts::Pop(out);
}

}  // namespace

Ptr<IDialogs> NewInteractiveDialogs() { return Make<TInteractiveDialogs>(); }

namespace DialogTexts {
void Push(const std::string& text) { texts().push_back(text); }
bool Pop(std::string& text) {
  if (texts().empty()) return false;
  text = texts().front();
  texts().pop_front();
  return true;
}
int Pending() { return static_cast<int>(texts().size()); }
void Clear() { texts().clear(); }
}  // namespace DialogTexts

namespace DialogPicks {
namespace {
std::deque<std::int64_t>& picks() {
  static std::deque<std::int64_t> queue;
  return queue;
}
}  // namespace
void Push(std::int64_t id) { picks().push_back(id); }
bool Pop(std::int64_t& id) {
  if (picks().empty()) return false;
  id = picks().front();
  picks().pop_front();
  return true;
}
int Pending() { return static_cast<int>(picks().size()); }
void Clear() { picks().clear(); }
}  // namespace DialogPicks

// FileName changes only on success. The interactive dialog starts from FileName, or from
// InitialDir when that is empty; the scripted one needs a question to ask, so an empty Title is
// replaced by a default.
bool TOpenDialog::Execute() {
  if (Ptr<IModalRunner> r = Query<IModalRunner>(Dialogs())) {
    std::string f = FileName.empty() ? InitialDir : FileName;
    if (!r->ChooseFile(IsSave(), Title, Filter, f)) return false;
    FileName = f;
    return true;
  }
  std::string f;
  if (!scriptedText(Title.empty() ? (IsSave() ? "Сохранить файл" : "Открыть файл") : Title, f)) return false;
  FileName = f;
  return true;
}

bool SelectDirectory(const std::string& caption, std::string& directory) {
  if (Ptr<IModalRunner> r = Query<IModalRunner>(Dialogs())) return r->ChooseFolder(caption, directory);
  std::string f;
  if (!scriptedText(caption.empty() ? "Выбор папки" : caption, f)) return false;
  directory = f;
  return true;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned buttons) {
  return Dialogs()->MessageDlg(text, TMsgDlgType::Information, buttons ? buttons : mbOK, caption);
}

// Works on a separate string in the scripted case, so value keeps its old text when the answer is
// not OK or no text is queued.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  if (Ptr<IModalRunner> r = Query<IModalRunner>(Dialogs())) return r->InputText(caption, prompt, value);
  std::string v;
  if (!scriptedText(prompt.empty() ? caption : prompt, v)) return false;
  value = v;
  return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
  std::string v = defaultValue;
  // A confirmed empty text is returned as empty; the default comes back only on cancel.
  return InputQuery(caption, prompt, v) ? v : defaultValue;
}

}  // namespace vt
