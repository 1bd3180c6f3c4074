#pragma once
// open ALIAS --deref: the rows of a layer with the fields its handbook
// links derive.

#include "apps/HostOptions.h"

namespace vt::host {

int RunOpenDeref(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
