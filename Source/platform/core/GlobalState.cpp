/*
 * Keeps two separate lists of reset routines, one for global state and one for settings, and runs
 * either newest first. Running does not empty a list, so its routines run again at the next call.
 */
#include "platform/core/GlobalState.h"

#include <mutex>
#include <vector>

namespace vt {

namespace {
struct Resets {
  std::mutex mu;
  std::vector<std::function<void()>> items;
};
Resets& All() {
  static Resets* r = new Resets;  // never destroyed: resets may run at exit
  return *r;
}
Resets& Settings() {
  static Resets* r = new Resets;
  return *r;
}
void RunAll(Resets& r) {
  std::vector<std::function<void()>> items;
  {
    // Copied under the lock and run outside it, so a routine may register another without
    // deadlock.
    std::lock_guard<std::mutex> g(r.mu);
    items = r.items;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)();
}
}  // namespace

void RegisterGlobalReset(std::function<void()> reset) {
  auto& r = All();
  std::lock_guard<std::mutex> g(r.mu);
  r.items.push_back(std::move(reset));
}

void FreeGlobalVars() { RunAll(All()); }

void RegisterSettingReset(std::function<void()> reset) {
  auto& r = Settings();
  std::lock_guard<std::mutex> g(r.mu);
  r.items.push_back(std::move(reset));
}

void ResetProcessSettings() { RunAll(Settings()); }

}  // namespace vt
