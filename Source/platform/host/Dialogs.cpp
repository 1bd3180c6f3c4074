/*
 * Answers message boxes from a queue of prepared answers, then from a callback, then from a
 * fallback rule, and records each box that got a valid answer. The free functions pass their calls
 * to one process-wide service, which is created on first use and can be replaced; a mutex guards
 * the pointer to it. Alerts go to a separate journal that callers create themselves. The key flags
 * are independent atomics, and global reset callbacks clear both them and the service.
 */
#include "platform/host/Dialogs.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/core/BaseObject.h"
#include "platform/core/GlobalState.h"

namespace vt {

unsigned ButtonOfResult(int r) {
  switch (r) {
    case mrOk: return mbOK;
    case mrCancel: return mbCancel;
    case mrAbort: return mbAbort;
    case mrRetry: return mbRetry;
    case mrIgnore: return mbIgnore;
    case mrYes: return mbYes;
    case mrNo: return mbNo;
    case mrAll: return mbAll;
    case mrNoToAll: return mbNoToAll;
    case mrYesToAll: return mbYesToAll;
    default: return 0;
  }
}

// The order of the tests decides: Yes|No (0x003) has no Cancel bit, so it gives mrNo.
int SafeAnswer(unsigned buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  if (buttons & mbNoToAll) return mrNoToAll;
  if (buttons & mbOK) return mrOk;
  // One button left (Yes, Retry, Ignore ...): the only possible answer.
  static const int order[] = {mrYes, mrRetry, mrIgnore, mrAll, mrYesToAll};
  // Compares the whole mask, not single bits: mbRetry alone (0x020) gives mrRetry, while two of
  // these buttons together match nothing here.
  for (int r : order)
    if (buttons == ButtonOfResult(r)) return r;
  return buttons == 0 ? mrOk : mrCancel;
}

namespace {

// The table is indexed by the mr values 0 to 10, so its order must follow TModalResult. Other
// numbers give "?", which lets the error text below name whatever a script supplied.
const char* resultName(int r) {
  static const char* const names[] = {"None", "Ok", "Cancel", "Abort", "Retry", "Ignore",
                                      "Yes",  "No", "All",    "NoToAll", "YesToAll"};
  return r >= 0 && r <= mrYesToAll ? names[r] : "?";
}

class TScriptedDialogsImpl : public TBaseObject, public virtual IScriptedDialogs {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) override {
    // Done before the record is built, so the answerer, the check and the journal all see OK as
    // offered.
    if (buttons == 0) buttons = mbOK;
    TDialogRecord rec{type, caption, text, buttons, mrNone, false};
    int answer;
    bool scripted = true;
    if (!answers_.empty()) {
      answer = answers_.front();
      // The answer leaves the queue before it is checked, so a rejected one is used up and its box
      // is not journaled.
      answers_.pop_front();
    } else if (answerer_) {
      // The answerer sees the request with answer still mrNone and scripted false; both are filled
      // in after the check.
      answer = answerer_(rec);
    } else {
      answer = SafeAnswer(buttons);
      scripted = false;
    }
    // For example, mrYes maps to 0x001, which shares no bit with OK|Cancel (0x00C), so it raises.
    // mrNone and unknown numbers map to 0 and fail for every box.
    if (scripted && !(ButtonOfResult(answer) & buttons))
      throw EDialogScriptError("TScriptedDialogs", "MessageDlg",
                               std::string("ответ ") + resultName(answer) + " не предусмотрен кнопками сообщения \"" +
                                   text + "\"");
    rec.answer = answer;
    rec.scripted = scripted;
    journal_.push_back(std::move(rec));
    return answer;
  }

  void ShowMessage(const std::string& text) override {
    // Takes no pushed answer, so scripts must not queue one for a plain message.
    journal_.push_back({TMsgDlgType::Information, "", text, mbOK, mrOk, false});
  }

  void PushAnswer(int modalResult) override { answers_.push_back(modalResult); }
  void SetAnswerer(TDialogAnswerer answerer) override { answerer_ = std::move(answerer); }
  int PendingAnswers() override { return static_cast<int>(answers_.size()); }
  const std::vector<TDialogRecord>& Journal() override { return journal_; }
  void ClearJournal() override { journal_.clear(); }
  void Reset() override {
    answers_.clear();
    answerer_ = nullptr;
    journal_.clear();
  }

 private:
  std::deque<int> answers_;
  TDialogAnswerer answerer_;
  std::vector<TDialogRecord> journal_;
};

class TAlertJournal : public TBaseObject, public virtual IAlertJournal {
 public:
  void ShowAlert(const std::string& message, int flags, int timeMs) override {
    alerts_.push_back({message, flags, timeMs});
  }
  const std::vector<TAlertRecord>& Alerts() override { return alerts_; }
  void Clear() override { alerts_.clear(); }

 private:
  std::vector<TAlertRecord> alerts_;
};

struct DialogState {
  std::mutex lock;
  Ptr<IDialogs> dialogs;
};

// The state is allocated once and never deleted, so the reset callback's pointer stays valid
// whenever it runs. A reset drops only the service; the next Dialogs() call creates one with an
// empty queue and journal.
DialogState& dialogState() {
  static DialogState* s = [] {
    auto* p = new DialogState;
    RegisterGlobalReset([p] {
      std::lock_guard<std::mutex> g(p->lock);
      p->dialogs = nullptr;
    });
    return p;
  }();
  return *s;
}

std::atomic<bool> gShift{false}, gCtrl{false}, gEnter{false};

}  // namespace

Ptr<IScriptedDialogs> NewScriptedDialogs() { return Ptr<IScriptedDialogs>(Make<TScriptedDialogsImpl>()); }

Ptr<IDialogs> Dialogs() {
  auto& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  // Check and creation share one lock, so concurrent first callers get the same service.
  if (!s.dialogs) s.dialogs = NewScriptedDialogs();
  return s.dialogs;
}

// Passing nil makes the next Dialogs() call create a new scripted service.
void SetDialogs(Ptr<IDialogs> dialogs) {
  auto& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  s.dialogs = std::move(dialogs);
}

Ptr<IScriptedDialogs> ScriptedDialogs() { return Dialogs().as<IScriptedDialogs>(); }

int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) {
  return Dialogs()->MessageDlg(text, type, buttons, caption);
}

void ShowMessage(const std::string& text) { Dialogs()->ShowMessage(text); }

Ptr<IAlertJournal> NewAlertJournal() { return Ptr<IAlertJournal>(Make<TAlertJournal>()); }

namespace KeyboardState {
bool ShiftDown() { return gShift.load(); }
bool CtrlDown() { return gCtrl.load(); }
void Set(bool shiftDown, bool ctrlDown) {
  // The static initializer registers the reset once, at the first call; until then both flags
  // still hold their initial false.
  static const bool registered = [] {
    RegisterGlobalReset([] {
      gShift = false;
      gCtrl = false;
    });
    return true;
  }();
  (void)registered;
  gShift = shiftDown;
  gCtrl = ctrlDown;
}
bool EnterDown() { return gEnter.load(); }
void SetEnter(bool enterDown) {
  // Enter needs its own registration, because Set may never have been called and its callback
  // leaves gEnter alone.
  static const bool registered = [] {
    RegisterGlobalReset([] { gEnter = false; });
    return true;
  }();
  (void)registered;
  gEnter = enterDown;
}
}  // namespace KeyboardState

}  // namespace vt
