#pragma once
// Process-wide state of the framework (object factory, registries,
// properties, caches) registers a reset routine here. FreeGlobalVars runs
// them all, newest first, and leaves the process as if freshly loaded; tests
// call it between cases.

#include <functional>

namespace vt {

void RegisterGlobalReset(std::function<void()> reset);
void FreeGlobalVars();

}  // namespace vt
