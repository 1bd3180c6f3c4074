/*
 * Holds the registered initialization routines in one process-wide list, each with a flag telling
 * whether it ran. Constructing a TInitializationLibraries walks the list and runs the matching
 * routines not yet flagged; the global reset only clears the flags, so registrations survive it.
 */
#include "platform/core/InitializationLibraries.h"

#include <mutex>
#include <vector>

#include "platform/core/GlobalState.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

struct Routine {
  std::string library;
  std::function<void()> init;
  bool ran = false;
};

struct Registry {
  std::recursive_mutex mu;  // a routine may register or initialize further libraries
  std::vector<Routine> routines;
};

Registry& Libraries() {
  static Registry* r = [] {
    auto* reg = new Registry;  // never destroyed: libraries register during static initialization
    RegisterGlobalReset([reg] {
      std::lock_guard<std::recursive_mutex> g(reg->mu);
      for (auto& rt : reg->routines) rt.ran = false;
    });
    return reg;
  }();
  return *r;
}

}  // namespace

void TInitializationLibraries::RegisterLibrary(const std::string& library, std::function<void()> init) {
  if (!init) return;
  auto& r = Libraries();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  r.routines.push_back({library, std::move(init), false});
}

TInitializationLibraries::TInitializationLibraries(const std::string& name) : name_(name) {
  auto& r = Libraries();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  // Indexes, not iterators: a routine may register further routines.
  for (size_t i = 0; i < r.routines.size(); ++i) {
    if (r.routines[i].ran) continue;
    if (!name.empty() && !SameText(r.routines[i].library, name)) continue;
    // Set before the call, so a nested TInitializationLibraries created by the routine does not
    // start it again.
    r.routines[i].ran = true;
    // A copy, because a registration during the call may reallocate the vector that holds the
    // original.
    auto init = r.routines[i].init;
    try {
      init();
    } catch (...) {
      r.routines[i].ran = false;
      throw;
    }
  }
}

}  // namespace vt
