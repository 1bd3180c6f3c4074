/*
 * Turns Ctrl key combinations typed in a layer screen's grid into focus moves between main and
 * detail grids, detail tab changes and a request for the properties. HandleSystemKey picks the
 * action; tab changes and properties go to the screen host as messages, and KeyEvent_ChangeTab
 * does the tab work when the host calls it, while the other actions work on the control tree at
 * once. No control is remembered between keys: targets are found by name and nesting depth from
 * the given grid, so moving a panel to another level breaks the lookups.
 */
#include "lib/screens/ViewSysKeyEvent.h"

#include "lib/screens/HostMessages.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Log.h"

namespace vt {

namespace {

// Nil in gives nil out, since dynamic_cast accepts a null pointer; the lookups built on this can
// be chained without a test at each step.
TWinControl* Windowed(TControl* c) {
  auto* w = dynamic_cast<TWinControl*>(c);
  return w && w->Windowed() ? w : nullptr;
}

// A direct windowed child by name, letter case ignored.
TWinControl* FindChild(TControl* parent, const char* name) {
  TWinControl* w = Windowed(parent);
  return w ? Windowed(w->FindChildControl(name)) : nullptr;
}

// Only child 0 is tried: nil when it is not windowed, even if a later child is.
TWinControl* FirstChild(TControl* parent) {
  TWinControl* w = Windowed(parent);
  return w && w->ControlCount() > 0 ? Windowed(w->Controls(0)) : nullptr;
}

// A nil target leaves the focus where it is, which is how a failed lookup ends.
void Focus(TControl* c) {
  if (c) c->SetFocus();
}

// From the grandparent of the control, the detail selector within three
// levels (its name tested when test is set); nil when not reached.
TControl* ClimbToSelector(TControl* control, bool testName) {
  if (!control || !control->Parent() || !control->Parent()->Parent()) return nullptr;
  TControl* level = control->Parent()->Parent();
  // At most two steps up, so the candidates are the grandparent and the two levels above it.
  // Without the name test the last one is returned whatever its name.
  for (int i = 0; i < 2 && level->Name() != kDetailSelectorName; ++i) {
    TControl* up = level->Parent();
    if (!up) return nullptr;
    level = up;
  }
  if (testName && level->Name() != kDetailSelectorName) return nullptr;
  return level;
}

}  // namespace

TWinControl* GetWaferObj(TControl* control) {
  // The search starts at the control itself, so a host passed in is its own answer.
  for (TControl* c = control; c; c = c->Parent()) {
    TWinControl* w = Windowed(c);
    if (!w) continue;
    const std::string cls = w->ClassName();
    if ((w->Name() == kWaferName && cls == kWaferClass) || cls == "TLayerModalForm" ||
        cls == "TLayerModalFormWithResource")
      return w;
  }
  return nullptr;
}

TWinControl* GetWaferHandle(TControl* control) { return GetWaferObj(control); }

TControl* GetChildControlI(TWinControl* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (TControl* c = parent->Controls(i); c && c->Name() == name) return c;
  return nullptr;
}

void KeyEvent_ToggleDetailOpen(TControl* grid) {
  if (!grid || !grid->Parent()) return;
  TWinControl* tools = FindChild(grid->Parent(), kToolPanelName);
  if (!tools) return;
  auto* button = dynamic_cast<TToolButton*>(GetChildControlI(tools, kShowDetailsButtonName));
  if (!button || !button->Enabled() || !button->Visible()) return;
  // The button changes state before its handler runs, so the handler sees the new state. Down is
  // read again afterwards, because the handler may have set it back.
  button->SetDown(!button->Down());
  if (button->OnClick) button->OnClick(button);
  if (button->Down()) KeyEvent_SwitchToLevel(grid, +1);
  else Focus(grid);
}

void KeyEvent_NeedChangeTab(TControl* grid, int offset) {
  PostHostMessage(GetWaferHandle(grid), kMsgChangeTab, offset, grid);
}

void KeyEvent_ChangeTab(TControl* control, int offset) {
  auto* tabs = dynamic_cast<TTabControl*>(ClimbToSelector(control, true));
  if (!tabs || std::string(tabs->ClassName()) != "TTabControl") return;
  const int index = tabs->TabIndex() + offset;
  // The ends do not wrap: with 3 tabs and index 2, an offset of +1 gives 3 and nothing happens.
  if (index < 0 || index >= static_cast<int>(tabs->Tabs().size())) return;
  Focus(tabs);
  bool allow = true;
  if (tabs->OnChanging) tabs->OnChanging(tabs, allow);
  if (!allow) return;
  // The change handler runs once, here, as for a tab chosen by the user.
  TNotifyEvent onChange = tabs->OnChange;
  tabs->OnChange = nullptr;
  tabs->SetTabIndex(index);
  tabs->OnChange = onChange;
  if (tabs->OnChange) tabs->OnChange(tabs);
  Focus(tabs);
  tabs->Repaint();
  // Looked up only after the change handler, which may have filled the tab with other controls.
  // The grid sits in the first child or one level deeper, in that child's own first child.
  if (TWinControl* p = FirstChild(tabs)) {
    if (TWinControl* g = FindChild(p, kGridName)) Focus(g);
    else if (TWinControl* inner = FirstChild(p))
      if (TWinControl* g2 = FindChild(inner, kGridName)) Focus(g2);
  }
}

void KeyEvent_SwitchToLevel(TControl* grid, int direction) {
  if (!grid) return;
  if (direction == -1) {
    TControl* level = ClimbToSelector(grid, false);
    // Four more parents lead from the level reached to the container of the main screen; the way
    // down then goes through two first children to the table editor and its grid.
    for (int i = 0; level && i < 4; ++i) level = level->Parent();
    TWinControl* main = FirstChild(level);
    TWinControl* inner = FirstChild(main);
    TWinControl* editor = FindChild(inner, kTableEditorName);
    Focus(FindChild(editor, kGridName));
  } else if (direction == 1) {
    TControl* grand = grid->Parent() ? grid->Parent()->Parent() : nullptr;
    TWinControl* panel = FindChild(grand, kDetailPanelName);
    TWinControl* selector = FindChild(panel, kDetailSelectorName);
    TWinControl* c = FirstChild(selector);
    if (!c) return;
    TWinControl* target = nullptr;
    // A detail's screen comes in three shapes, tried from the deepest: editor inside a main panel,
    // editor alone, bare grid. Once a main panel is found, the other two are not tried.
    if (TWinControl* mainPanel = FindChild(c, kMainPanelName)) {
      target = FindChild(FindChild(mainPanel, kTableEditorName), kGridName);
    } else if (TWinControl* editor = FindChild(c, kTableEditorName)) {
      target = FindChild(editor, kGridName);
    } else {
      target = FindChild(c, kGridName);
    }
    Focus(target);
  }
}

void KeyEvent_ShowProperties(TControl* grid) { SendHostMessage(GetWaferHandle(grid), kMsgShowProperties, 0, nullptr); }

bool HandleSystemKey(TControl* grid, int key, unsigned shift) {
  if (!(shift & ssCtrl) || key == VK_CONTROL) return false;
  try {
    switch (key) {
      case kKeyL:
        KeyEvent_ToggleDetailOpen(grid);
        return true;
      case kKeyP:
        // Ctrl+P without Alt is passed on as an ordinary key.
        if (!(shift & ssAlt)) return false;
        KeyEvent_ShowProperties(grid);
        return true;
      case kKeySemicolon:
        KeyEvent_SwitchToLevel(grid, -1);
        return true;
      case kKeyOpenBracket:
        KeyEvent_NeedChangeTab(grid, -1);
        return true;
      case kKeyCloseBracket:
        KeyEvent_NeedChangeTab(grid, +1);
        return true;
      case kKeyQuote:
        KeyEvent_SwitchToLevel(grid, +1);
        return true;
      default:
        return false;
    }
  } catch (const std::exception& e) {
    LogEvent(std::string("HandleSystemKey: ") + e.what(), llWarning);
    return false;
  }
}

}  // namespace vt
