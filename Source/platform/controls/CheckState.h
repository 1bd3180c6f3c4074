#pragma once

namespace vt {

// The three states of a check box, shared by the controls and by layer
// fields shown as check boxes.
enum TCheckBoxState : int { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

}  // namespace vt
