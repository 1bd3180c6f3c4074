#pragma once
// Menus as controls: a control that owns one menu, so that a composite view
// can create, place and name a menu like any of its controls. It draws
// nothing. A main menu shows in the menu bar of the form that holds its
// control (AttachToForm, AttachMainMenus); a popup menu never opens on its
// own on a right click: it opens only when a grid column or a controller
// shows it.

#include <QPointer>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TMenuControl : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TMenuControl)
 public:
  TMenuControl();
  bool Windowed() const override { return false; }
  // The root item of the menu.
  virtual TMenuItem& Items() = 0;
  // The menu's bar or popup was rebuilt from the items (a main menu shows
  // the change in its form's bar).
  virtual void MenuChanged() {}
};

class TMainMenuControl : public TMenuControl {
  VT_CONTROL_CLASS(TMainMenuControl)
 public:
  TMainMenuControl() = default;
  ~TMainMenuControl() override;
  TMainMenu* Menu() { return &menu_; }
  TMenuItem& Items() override { return menu_.Items(); }
  void MenuChanged() override;
  // Hands the menu to the form that holds the control (the hidden form of
  // screens under construction does not count); a form it was handed to
  // before loses it. False when no form holds the control.
  bool AttachToForm();
  // The form showing the menu (nil: none).
  TCustomForm* AttachedForm() const { return form_.data(); }

 private:
  TMainMenu menu_;
  QPointer<TCustomForm> form_;
  void detach();
};

class TPopupMenuControl : public TMenuControl {
  VT_CONTROL_CLASS(TPopupMenuControl)
 public:
  TPopupMenuControl() = default;
  TPopupMenu* Menu() { return &menu_; }
  TMenuItem& Items() override { return menu_.Items(); }
  // Always false: the menu does not open by itself on a right click.
  bool AutoPopup() const { return false; }

 private:
  TPopupMenu menu_;
};

// Hands the first main menu found among the form's controls (depth first)
// to the form; false when it holds none.
bool AttachMainMenus(TCustomForm* form);

// The items of a menu as text, one line per item, indented two blanks per
// level: "menu " and the caption in quotes.
std::string MenuItemsText(TMenuItem& root, int indent);
// The items a menu bar shows: the menu's own, then those merged into it.
std::string MenuBarText(TMainMenu& menu, int indent);

}  // namespace vt
