#pragma once
// The output window of screen runs: a modeless window titled "Вывод" with
// a read-only text that work appends to line by line. Offered by the host
// program as the project's "Output" service while it shows screens.

#include <string>

#include "platform/host/Output.h"

namespace vt {

// Made on BeginOutput (the application object is made then); where no
// screens are allowed it shows nothing and the texts are dropped.
Ptr<IOutputWindow> NewWindowOutput();

// The text an output window shows and whether it is shown (for tests).
struct TOutputWindowState {
  bool Shown = false;
  std::string Text;
};
TOutputWindowState OutputWindowState(IOutputWindow* output);

}  // namespace vt
