#pragma once
// Messages to the user. The process has one dialog service; it runs without
// a screen: the answers of message boxes and confirmations are taken from a
// script that tests (or a batch run's set-up) fill, and without one the safe
// answer is given: Cancel, else No, else Abort, else the only button offered.
// Every shown message is kept in a journal. The alert service shows short
// messages without waiting; the key state (Shift, Control) is set by tests.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"

namespace vt {

VT_DECLARE_EXCEPTION(EDialogScriptError, EBaseException)

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box (flags).
enum TMsgDlgButton : unsigned {
  mbYes = 0x001,
  mbNo = 0x002,
  mbOK = 0x004,
  mbCancel = 0x008,
  mbAbort = 0x010,
  mbRetry = 0x020,
  mbIgnore = 0x040,
  mbAll = 0x080,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
};
inline constexpr unsigned mbYesNo = mbYes | mbNo;
inline constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr unsigned mbOKCancel = mbOK | mbCancel;

// Answers of a message box.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// The button that gives an answer (0 for mrNone).
unsigned ButtonOfResult(int modalResult);

// One message as the dialog service saw it.
struct TDialogRecord {
  TMsgDlgType type = TMsgDlgType::Information;
  std::string caption, text;
  unsigned buttons = 0;
  int answer = mrNone;
  bool scripted = false;  // the answer came from the script
};

struct IDialogs : virtual IInterface {
  // Shows a message with buttons and answers a TModalResult.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption = "") = 0;
  // A message with the OK button only.
  virtual void ShowMessage(const std::string& text) = 0;
  // A Yes/No question; true for Yes.
  bool Confirm(const std::string& text, const std::string& caption = "") {
    return MessageDlg(text, TMsgDlgType::Confirmation, mbYesNo, caption) == mrYes;
  }
};

// Asked for the answer of a message box when no pushed answer is left.
using TDialogAnswerer = std::function<int(const TDialogRecord& request)>;

// The dialog service without a screen. An answer (pushed or given by the
// answerer) that is not among the buttons offered raises EDialogScriptError:
// the script does not fit the dialog actually shown.
struct IScriptedDialogs : virtual IDialogs {
  // Appends answers for the next message boxes, in order.
  virtual void PushAnswer(int modalResult) = 0;
  // The answerer asked when no pushed answer is left (before the safe
  // answer); nil removes it.
  virtual void SetAnswerer(TDialogAnswerer answerer) = 0;
  virtual int PendingAnswers() = 0;
  virtual const std::vector<TDialogRecord>& Journal() = 0;
  virtual void ClearJournal() = 0;
  // Drops pushed answers, the answerer and the journal.
  virtual void Reset() = 0;
};

Ptr<IScriptedDialogs> NewScriptedDialogs();

// The safe answer to buttons: Cancel, No, Abort, NoToAll, else the only
// button (OK, Yes, ...) when exactly one other remains, else OK when offered.
int SafeAnswer(unsigned buttons);

// The process's dialog service (a scripted one unless replaced).
Ptr<IDialogs> Dialogs();
void SetDialogs(Ptr<IDialogs> dialogs);
// The process's scripted service; nil when another service was installed.
Ptr<IScriptedDialogs> ScriptedDialogs();

// Shorthands over the process's service.
int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption = "");
void ShowMessage(const std::string& text);

// The host's alert service: a short message shown for a time without
// stopping the work. The flags are passed on as the caller gives them.
struct IAlertService : virtual IInterface {
  virtual void ShowAlert(const std::string& message, int flags, int timeMs) = 0;
};

struct TAlertRecord {
  std::string message;
  int flags = 0, timeMs = 0;
};

// An alert service that keeps what it is given.
struct IAlertJournal : virtual IAlertService {
  virtual const std::vector<TAlertRecord>& Alerts() = 0;
  virtual void Clear() = 0;
};
Ptr<IAlertJournal> NewAlertJournal();

// State of the Shift and Control keys as the program sees it; both up
// unless set (tests set them).
namespace KeyboardState {
bool ShiftDown();
bool CtrlDown();
void Set(bool shiftDown, bool ctrlDown);
// The Enter key, down while an edit is ended with it (the grids and the
// inspector set it around the commit of their editor; tests set it).
bool EnterDown();
void SetEnter(bool enterDown);
}  // namespace KeyboardState

}  // namespace vt
