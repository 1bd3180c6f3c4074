/*
 * Filters log events by one process-wide level and passes the remaining ones to a replaceable
 * sink. The level, the parameter switch and the sink share one mutex, while the forced level is a
 * separate atomic that is consulted whenever the level is set or reset. LogEvent reads the shared
 * state first and calls the sink afterwards.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/core/GlobalState.h"

namespace vt {

namespace {

void DefaultSink(const std::string& text, int level, int kind) {
  if (level > llError) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::atomic<int>& Forced() {
  static std::atomic<int>* f = [] {
    auto* p = new std::atomic<int>(-1);
    RegisterSettingReset([p] { *p = -1; });
    return p;
  }();
  return *f;
}

struct LogState {
  std::mutex mu;
  int level = llInfo;
  bool showParams = false;
  TLogSink sink;  // empty: the default
  void reset() {
    std::lock_guard<std::mutex> g(mu);
    const int forced = Forced();
    level = forced >= 0 ? forced : llInfo;
    showParams = false;
    sink = nullptr;
  }
};

LogState& State() {
  static LogState* s = [] {
    auto* r = new LogState;  // never destroyed: the log is used at exit
    RegisterGlobalReset([r] { r->reset(); });
    return r;
  }();
  return *s;
}

}  // namespace

void LogEvent(const std::string& text, int level, int kind) {
  TLogSink sink;
  {
    // The sink is copied under the mutex and called after it is released. std::mutex is not
    // recursive, so a sink that logs or installs another sink would otherwise deadlock.
    auto& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    if (level > s.level) return;
    sink = s.sink;
  }
  try {
    if (sink)
      sink(text, level, kind);
    else
      DefaultSink(text, level, kind);
  } catch (...) {
    // The log must not break the code that writes to it.
  }
}

bool LogLevelEnabled(int level) {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return level <= s.level;
}

void SetLayerLogLevel(int level) {
  const int forced = Forced();
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  s.level = forced >= 0 ? forced : level;
}

// Any negative level is stored as -1 and leaves the current level as it is. With level 2 set,
// forcing 4 gives 4, a later SetLayerLogLevel(1) still gives 4, and after forcing -1 the level
// stays 4 until the next SetLayerLogLevel.
void ForceLayerLogLevel(int level) {
  Forced() = level < 0 ? -1 : level;
  if (level >= 0) SetLayerLogLevel(level);
}

int LayerLogLevel() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return s.level;
}

void SetLayerLogShowParams(bool show) {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  s.showParams = show;
}

bool LayerLogShowParams() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return s.showParams;
}

void SetLogSink(TLogSink sink) {
  TLogSink old;
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  old = std::move(s.sink);
  s.sink = std::move(sink);
}

}  // namespace vt
