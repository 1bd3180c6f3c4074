#pragma once
// Slots the engine leaves to other modules (hooks, seams, services). A slot
// whose module is not installed never stays silently empty: where a
// built-in default exists the slot does it; where the engine can go on
// without the module (nothing to notify, nothing stored to apply) it says
// once per process, as a warning in the log, what is not done and which
// module would do it; everything else raises, naming the slot.

#include <string>
#include <vector>

namespace vt {

// Logs "Не установлен <slot>: <consequence>" as a warning the first time
// a slot is found empty (later calls for the same slot log nothing).
void WarnUnsetSlotOnce(const std::string& slot, const std::string& consequence);
// The slots reported so far, in the order first reported (for tests and
// the host's info).
std::vector<std::string> ReportedUnsetSlots();
// Forgets what was reported (tests).
void ResetReportedUnsetSlots();

}  // namespace vt
