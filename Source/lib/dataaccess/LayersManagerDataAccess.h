#pragma once
// Gives the layers manager its data access (LayersManagerHooks): a layer
// data access, a system-layer data access, their refresh and the open of
// the system layers the manager makes at start-up. Runs by itself when the
// data-access library is loaded; callable again (tests after resetting the
// hooks).

namespace vt {

void InstallLayersManagerDataAccess();

}  // namespace vt
