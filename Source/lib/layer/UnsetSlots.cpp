/*
 * Keeps a process-wide list of slot names behind one mutex, so that a slot found empty is logged
 * once until the list is cleared.
 */
#include "lib/layer/UnsetSlots.h"

#include <algorithm>
#include <mutex>

#include "platform/core/Log.h"

namespace vt {

namespace {
std::mutex& slotsMutex() {
  static std::mutex m;
  return m;
}
// Callers must hold slotsMutex for as long as they use the reference.
std::vector<std::string>& reported() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void WarnUnsetSlotOnce(const std::string& slot, const std::string& consequence) {
  {
    std::lock_guard<std::mutex> lock(slotsMutex());
    auto& names = reported();
    if (std::find(names.begin(), names.end(), slot) != names.end()) return;
    names.push_back(slot);
  }
  // The name was recorded under the lock, so two threads cannot both get here for one slot, and
  // the logging itself runs without holding the mutex.
  LogEvent("Не установлен " + slot + ": " + consequence, llWarning);
}

std::vector<std::string> ReportedUnsetSlots() {
  std::lock_guard<std::mutex> lock(slotsMutex());
  return reported();
}

void ResetReportedUnsetSlots() {
  std::lock_guard<std::mutex> lock(slotsMutex());
  reported().clear();
}

}  // namespace vt
