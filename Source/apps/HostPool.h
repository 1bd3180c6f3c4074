#pragma once
// vantor pool [ALIAS]: the databases of the multi-database pool with their
// kinds, users and connection states (never a password); with ALIAS the
// layer is opened first, so its connection shows as made.

#include "apps/HostOptions.h"

namespace vt::host {

int RunPool(const HostOptions& o, void* vantorLibrary);

}  // namespace vt::host
