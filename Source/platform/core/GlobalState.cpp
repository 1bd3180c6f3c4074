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
}  // namespace

void RegisterGlobalReset(std::function<void()> reset) {
  auto& r = All();
  std::lock_guard<std::mutex> g(r.mu);
  r.items.push_back(std::move(reset));
}

void FreeGlobalVars() {
  std::vector<std::function<void()>> items;
  {
    auto& r = All();
    std::lock_guard<std::mutex> g(r.mu);
    items = r.items;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)();
}

}  // namespace vt
