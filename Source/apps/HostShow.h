#pragma once
// The host's show command: a screen in a window, rendered into a PNG or
// printed as its control tree.

#include "apps/HostOptions.h"

namespace vt::host {

// Shows FORM-OR-VIEW (o.args[0]): the built-in form "controls", or a layer
// alias (a form with the layer's grid, opened through the Vantor library's
// entry VtLayerWithData of vantorHandle). Answers the exit code.
int RunShow(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
