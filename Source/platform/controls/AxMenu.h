#pragma once
// A menu as the workplace's frame takes it: a variant array per item.
//
//   index 0  caption
//         1  512 for a radio item, else 0
//         2  -1 for an invisible item; else 8 when checked, or-ed with 3
//            when disabled
//         3  the item's command (the number a click is reported by)
//         4  the handle of the item's own bitmap; else of its image list
//            when its image index is within the list; else 0
//         5  the image index in the image-list case, else -1
//         6  the sub-items' arrays (bounds 0..count-1), Empty without any
// Menu2Var adds, for the root item of a menu, 7 the handler (an interface
// value) and 8 a parameter (integer).

#include "platform/automation/AutoVariant.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

AutoVariant ItemInfo(TMenuItem* item);
// Empty for a nil menu.
AutoVariant Menu2Var(TMainMenu* menu, IInterface* handler, int param);

}  // namespace vt
