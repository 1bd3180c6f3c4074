#pragma once
// Process-wide state of the framework (object factory, registries,
// properties, caches) registers a reset routine here. FreeGlobalVars runs
// them all, newest first, and leaves the process as if freshly loaded but
// for its settings (below); tests call it between cases.

#include <functional>

namespace vt {

void RegisterGlobalReset(std::function<void()> reset);
void FreeGlobalVars();

// Process-wide settings that are decided once per process (the system type,
// the administrator logins, the export folder) register their reset here
// instead: FreeGlobalVars leaves them, so they survive the end of the layers
// manager; only ResetProcessSettings (tests) puts them back.
void RegisterSettingReset(std::function<void()> reset);
void ResetProcessSettings();

}  // namespace vt
