#pragma once
// The host's job on control relations: check ALIAS [--where F=V] checks the
// layer's records against its rules and prints each record's
// ControlResult and ControlMessage and whether the layer passed.

#include "apps/HostOptions.h"

namespace vt::host {

int RunCheck(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
