#pragma once
// Forms, modal results and the standard dialogs. Whatever waits for the user
// asks the process's dialog service (Dialogs()) first: a scripted service
// (tests, batch runs) answers from its script or with the safe answer
// (Cancel, else No) and no window is shown; only the interactive service
// (IModalRunner) shows a real modal window.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/StdCtrls.h"
#include "platform/host/Dialogs.h"

namespace vt {

enum TCloseAction : int { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };
enum TFormBorderStyle : int { bsNone = 0, bsSingle = 1, bsSizeable = 2, bsDialog = 3, bsToolWindow = 4 };
enum TPosition : int {
  poDesigned = 0,
  poDefault = 1,
  poDefaultPosOnly = 2,
  poDefaultSizeOnly = 3,
  poScreenCenter = 4,
  poDesktopCenter = 5,
  poMainFormCenter = 6,
  poOwnerFormCenter = 7
};

using TCloseQueryEvent = std::function<void(TControl* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TControl* sender, TCloseAction& action)>;

class TCustomForm : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TForm)
 public:
  TCustomForm();
  ~TCustomForm() override;

  void SetCaption(const std::string& text) override;
  bool Visible() const override;
  void SetVisible(bool v) override;

  // Shows the form without waiting (OnShow, OnActivate).
  void ShowForm();
  void HideForm();
  // Asks close-query; when allowed fires OnClose with caHide (a modal form:
  // caHide, the modal result kept or mrCancel) and acts on the answer. True
  // when the form closed.
  bool Close();
  bool CloseQuery();

  // Waits for the user: through the dialog service. The scripted service is
  // asked with the form's caption and the buttons its modal-result buttons
  // offer (OK and Cancel when it has none); its answer becomes the modal
  // result, subject to close-query (a refused close asks again). The
  // interactive service shows the form as a modal window. Answers the
  // modal result (1..7 for the standard buttons).
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // Setting a result other than mrNone closes a modal form.
  void SetModalResult(int r);
  bool Modal() const { return modal_; }
  // The buttons (TMsgDlgButton bits) the form's modal-result buttons give.
  unsigned ModalButtons() const;

  TControl* ActiveControl() const;
  void SetActiveControl(TControl* c);
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // Runs fn once when the form starts going away: first thing in its
  // destructor, while the form and all its controls are whole, unless owner
  // is gone by then. What a control handed to its form (a menu) is taken
  // back here: no control calls its form from its own destructor.
  void OnRelease(QObject* owner, std::function<void()> fn);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle s);
  TPosition Position() const { return position_; }
  // The centred positions move the form at once and again when it is shown.
  void SetPosition(TPosition p);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TBounds ClientRect() const override;

  // Renders the form as it would look on screen into a PNG file (works
  // offscreen); false when the file cannot be written.
  bool SaveToPng(const std::string& path);

  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnCreate, OnDestroy;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void applyPosition();
  int modalResult_ = 0;
  bool modal_ = false;
  bool closing_ = false;
  bool releasing_ = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> releases_;
  TMainMenu* menu_ = nullptr;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  bool keyPreview_ = false;
};

class TForm : public TCustomForm {};

// The interactive side of the dialog service: it shows modal windows. A
// dialog service that also answers IModalRunner is asked to run modal forms
// and the standard dialogs for real.
struct IModalRunner : virtual IInterface {
  // Runs the form modally until it has a modal result; answers it.
  virtual int RunModal(TCustomForm& form) = 0;
  // File and folder choices, input boxes: true with the value when chosen.
  virtual bool ChooseFile(bool save, const std::string& title, const std::string& filter, std::string& fileName) = 0;
  virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;
  virtual bool InputText(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// The dialog service of an interactive run: real message boxes and modal
// windows. Requires the application object.
Ptr<IDialogs> NewInteractiveDialogs();

// Texts the scripted service hands out for file, folder and input dialogs
// (an answer OK from the service takes the next text; with none left the
// dialog counts as cancelled). Tests and batch set-ups push them.
namespace DialogTexts {
void Push(const std::string& text);
bool Pop(std::string& text);
int Pending();
void Clear();
}  // namespace DialogTexts

// Identifiers the scripted service hands out to pickers (a picker takes
// the next one; with none left the choice counts as cancelled). Tests and
// batch set-ups push them.
namespace DialogPicks {
void Push(std::int64_t id);
bool Pop(std::int64_t& id);
int Pending();
void Clear();
}  // namespace DialogPicks

// File-open and file-save dialogs.
class TOpenDialog {
 public:
  virtual ~TOpenDialog() = default;
  std::string Title, Filter, FileName, InitialDir, DefaultExt;
  // True when the user chose a file (FileName holds it).
  bool Execute();

 protected:
  virtual bool IsSave() const { return false; }
};
class TSaveDialog : public TOpenDialog {
 protected:
  bool IsSave() const override { return true; }
};
// Folder choice; true with the folder.
bool SelectDirectory(const std::string& caption, std::string& directory);

// Message and input boxes (through the dialog service).
int MessageBox(const std::string& text, const std::string& caption, unsigned buttons);
// True with the value when the user confirmed; value keeps its old text
// otherwise.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The value typed, or defaultValue when cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

}  // namespace vt
