#pragma once
// The host's job on edit prohibitions and user record locks: locks schemas
// [SCHEMA]; locks toggle ALIAS --where F=V [--with-details].

#include "apps/HostOptions.h"

namespace vt::host {

// Lists the lock schemas, or one schema's locks in decision order with
// their entries; answers the exit code. vantorHandle: the loaded Vantor
// library.
int RunLocks(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
