#pragma once
// Progress of long work on screens: a modeless window with the caption, a
// bar and a Cancel button, shown when work starts and closed when it
// finishes. Offered by the host program as the project's "Progress"
// service while it shows screens.

#include "platform/host/Progress.h"

namespace vt {

// Made on first Start (the application object is made then); where no
// screens are allowed it shows nothing and is never cancelled.
Ptr<IProgress> NewWindowProgress();

// The caption, position and range of the window a progress shows (for
// tests); empty caption and zeros when none is shown.
struct TProgressWindowState {
  bool Shown = false;
  std::string Caption;
  int Value = 0;
  int Maximum = 0;
};
TProgressWindowState ProgressWindowState(IProgress* progress);

}  // namespace vt
