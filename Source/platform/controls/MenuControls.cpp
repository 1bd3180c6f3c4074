/*
 * Moves a main menu between forms and keeps the shown bar current. Attaching either installs the
 * menu as the form's own or merges it into the one already there, and detaching undoes whichever
 * applies. Attaching, detaching and refreshing all go by the form remembered in form_.
 */
#include "platform/controls/MenuControls.h"

#include <QMenuBar>

#include "platform/text/Words.h"

namespace vt {

TMenuControl::TMenuControl() {
  SetVisible(false);
  SetBounds(0, 0, 0, 0);
}

TMainMenuControl::~TMainMenuControl() { detach(); }

void TMainMenuControl::detach() {
  if (TCustomForm* f = form_.data()) {
    if (f->Menu() == &menu_) {
      f->SetMenu(nullptr);
    } else if (TMainMenu* own = f->Menu()) {
      own->Unmerge(&menu_);
      f->SetMenu(own);
    }
  }
  form_.clear();
}

bool TMainMenuControl::AttachToForm() {
  TCustomForm* form = GetParentForm();
  if (form && form->Name() == "FictiveForm") form = nullptr;
  // Detaching also runs when the control no longer has a form, so the false return below leaves no
  // old form showing the menu. With an unchanged form, no second release callback is registered.
  if (form_.data() != form) {
    detach();
    // The menu leaves the form when the form starts going, before any of
    // its controls (this one among them) is destroyed.
    if (form)
      form->OnRelease(this, [this, form] {
        // The menu may have moved to another form since; a late callback from the old one must not
        // detach it there.
        if (form_.data() == form) detach();
      });
  }
  if (!form) return false;
  form_ = form;
  TMainMenu* own = form->Menu();
  if (own && own != &menu_) {
    // The window keeps its own menu; this one's items follow in its bar.
    own->Merge(&menu_);
    form->SetMenu(own);
  } else {
    form->SetMenu(&menu_);
  }
  return true;
}

void TMainMenuControl::MenuChanged() {
  menu_.Update();
  if (TCustomForm* f = form_.data()) {
    // After a merge the form's menu is not menu_, so the menu in the bar is the one to refresh.
    if (TMainMenu* shown = f->Menu()) {
      shown->Update();
      f->SetMenu(shown);
    }
  }
}

namespace {
TMainMenuControl* findMainMenu(TControl* c) {
  if (auto* m = dynamic_cast<TMainMenuControl*>(c)) return m;
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls())
      if (TMainMenuControl* m = findMainMenu(ch)) return m;
  return nullptr;
}
}  // namespace

std::string MenuBarText(TMainMenu& menu, int indent) {
  std::string out = MenuItemsText(menu.Items(), indent);
  for (TMainMenu* m : menu.Merged()) out += MenuItemsText(m->Items(), indent);
  return out;
}

bool AttachMainMenus(TCustomForm* form) {
  TMainMenuControl* m = form ? findMainMenu(form) : nullptr;
  return m && m->AttachToForm();
}

std::string MenuItemsText(TMenuItem& root, int indent) {
  std::string out;
  for (int i = 0; i < root.Count(); ++i) {
    TMenuItem* it = root.Items(i);
    // With indent 1 an item gets two blanks and its children, at indent 2, four.
    out += std::string(static_cast<std::size_t>(indent) * 2, ' ') + "menu \"" + PrintableText(it->Caption()) + "\"\n";
    out += MenuItemsText(*it, indent + 1);
  }
  return out;
}

}  // namespace vt
