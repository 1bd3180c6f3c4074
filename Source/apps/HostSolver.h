#pragma once
// The host's job on the layer solver: formulas ALIAS prints the layer's solve
// info (sources, rounding formats, operations by level) or the compile error.

#include "apps/HostOptions.h"

namespace vt::host {

int RunFormulas(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
