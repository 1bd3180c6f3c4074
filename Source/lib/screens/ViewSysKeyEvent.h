#pragma once
// System keys of layer screens. A layer screen (a grid of a main layer, a
// tool bar above it, a panel of details with a tab control selecting the
// detail shown) answers Ctrl keys typed in any of its grids. The grid
// view's key handler calls HandleSystemKey; the screen host (the project
// section "axVizaZover", a layer modal form) answers message 1025 by
// calling KeyEvent_ChangeTab with the message's grid and offset.
//
// Controls are found by these names (letter case counts where noted):
//   "axVizaZover"               the project section (class "TaxVizaZover")
//   "syelyektordyetalizacii"    the detail selector, a "TTabControl"
//   "panyeltmdyetalizacij"      the panel holding the detail selector
//   "panyeltminstrymyentov"     the tool bar of a grid's screen
//   "knopka_pokazdyetalizacii"  the tool button opening the details (exact)
//   "glavnayapanyeltm"          the main panel of a detail's screen
//   "ryedaktortablicy"          the panel holding a table's grid
//   "grid"                      a grid
//
// Keys (Ctrl held): L toggle details, Ctrl+Alt+P properties, ";" (186) to
// the main grid, "[" (219) previous tab, "]" (221) next tab, "'" (222) to
// the detail grid.

#include <string>

#include "platform/controls/Controls.h"

namespace vt {

inline constexpr const char* kWaferName = "axVizaZover";
inline constexpr const char* kWaferClass = "TaxVizaZover";
inline constexpr const char* kDetailSelectorName = "syelyektordyetalizacii";
inline constexpr const char* kDetailPanelName = "panyeltmdyetalizacij";
inline constexpr const char* kToolPanelName = "panyeltminstrymyentov";
inline constexpr const char* kShowDetailsButtonName = "knopka_pokazdyetalizacii";
inline constexpr const char* kMainPanelName = "glavnayapanyeltm";
inline constexpr const char* kTableEditorName = "ryedaktortablicy";
inline constexpr const char* kGridName = "grid";

// Key codes of the table.
inline constexpr int kKeyL = 76, kKeyP = 80, kKeySemicolon = 186, kKeyOpenBracket = 219, kKeyCloseBracket = 221,
                     kKeyQuote = 222;

// The screen host of a control: the first windowed ancestor named
// "axVizaZover" of class "TaxVizaZover", or of class "TLayerModalForm" or
// "TLayerModalFormWithResource"; nil when none.
TWinControl* GetWaferObj(TControl* control);
// The host that receives the messages (nil when there is none).
TWinControl* GetWaferHandle(TControl* control);
// The first direct child whose name equals the name exactly; nil when none.
TControl* GetChildControlI(TWinControl* parent, const std::string& name);

void KeyEvent_ToggleDetailOpen(TControl* grid);
// Posts message 1025 (offset, grid) to the grid's host; nothing without one.
void KeyEvent_NeedChangeTab(TControl* grid, int offset);
// Run by the host on message 1025: moves the detail selector above the
// control by the offset and focuses the new detail's grid. A changing
// handler that refuses keeps the tab.
void KeyEvent_ChangeTab(TControl* control, int offset);
// -1: from a detail grid to the main grid; +1: from the main grid to the
// detail grid.
void KeyEvent_SwitchToLevel(TControl* grid, int direction);
// Sends message 1026 to the grid's host; nothing without one.
void KeyEvent_ShowProperties(TControl* grid);

// The grid's key handler: true when the key is one of the table (Ctrl
// held); it is then not passed on, also when the grid is in no layer
// screen. An action that fails is logged as a warning and the key counts as
// not handled.
bool HandleSystemKey(TControl* grid, int key, unsigned shift);

}  // namespace vt
