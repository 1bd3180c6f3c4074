#pragma once
// An action: a command with the caption, hint, state and picture that the
// controls linked to it show, and the handler they run when clicked. A
// change of the action (Changed) reaches every linked control; a control
// that goes unlinks itself, an action that goes is dropped by its controls
// (they hold its life token).
//
//   TAction selectAll;
//   selectAll.Caption = "&Выделить все";
//   selectAll.Images = &toolbarImages; selectAll.ImageIndex = 4;
//   selectAll.OnExecute = [&](TControl*) { ... };
//   button->SetAction(&selectAll);

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"

namespace vt {

class TAction;
class TImageList;

// A control linked to an action.
struct IActionLink {
  virtual ~IActionLink() = default;
  virtual void ActionChange(TAction* action, bool checkDefaults) = 0;
};

class TAction : public TTrackedObject {
 public:
  TAction() = default;
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

  std::string Caption, Hint;
  bool Enabled = true, Visible = true;
  // The pictures of the action's list and the action's own index in it.
  TImageList* Images = nullptr;
  int ImageIndex = -1;
  TNotifyEvent OnExecute;

  // Runs OnExecute for the sender; false without a handler or while the
  // action is disabled.
  bool Execute(TControl* sender = nullptr) {
    if (!Enabled || !OnExecute) return false;
    OnExecute(sender);
    return true;
  }
  // Tells the linked controls that the action's properties changed.
  void Changed() {
    const std::vector<IActionLink*> links = links_;
    for (IActionLink* l : links)
      if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->ActionChange(this, false);
  }
  void Link(IActionLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
  }
  void Unlink(IActionLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

 private:
  std::vector<IActionLink*> links_;
};

}  // namespace vt
