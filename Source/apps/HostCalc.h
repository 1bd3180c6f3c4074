#pragma once
// The host's job on a calculated layer: calc ALIAS [--where F=V] [--need
// F,...] [--links N] calculates the layer as the formulas step of the
// data-forming pipeline does and prints its rows (and the record links).

#include "apps/HostOptions.h"

namespace vt::host {

int RunCalc(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
