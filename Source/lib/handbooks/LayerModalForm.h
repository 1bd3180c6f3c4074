#pragma once
// The form that layer screens use as their modal window (the control class
// of "_Платформа.Представления.Форма"). While a user interface is shown
// modally in it, the form holds that screen and hosts the screen's window
// messages as the project section does: 1025 moves the detail tab of a
// grid, 1026 shows the screen's properties when the user option
// "InterfaceProperties" is on. The screen-key routines recognise the form
// as a screen host by its class name "TLayerModalForm".
//
//   auto* form = new TLayerModalForm();
//   form->SetUserInterface(screen);   // for the time of the modal show
//   form->ShowModal();
//   form->SetUserInterface(nullptr);

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"

namespace vt {

class TLayerModalForm : public TCustomForm {
  VT_CONTROL_CLASS(TLayerModalForm)
 public:
  const Ptr<IUserInterface>& UserInterface() const { return ui_; }
  void SetUserInterface(Ptr<IUserInterface> ui) { ui_ = std::move(ui); }

 protected:
  bool event(QEvent* e) override;

 private:
  Ptr<IUserInterface> ui_;
};

// Registers the form's control class ("TLayerModalForm") for creation by
// name.
void RegisterLayerModalForm();

}  // namespace vt
