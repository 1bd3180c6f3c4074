#include "platform/script/ScriptWatchdog.h"

#include <QJSEngine>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vt {

namespace {

std::atomic<bool> g_cancelAll{false};

using Clock = std::chrono::steady_clock;

}  // namespace

struct TScriptWatchdog::Impl {
  struct Run {
    std::uint64_t token;
    QJSEngine* engine;
    bool limited;
    Clock::time_point deadline;
    const void* owner;
    int stop = ssNone;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Run> runs;
  std::uint64_t next = 1;
  bool started = false;
  bool idle = false;  // the thread waits for a first run

  void stopRun(Run& r, int why) {
    if (r.stop != ssNone) return;
    r.stop = why;
    r.engine->setInterrupted(true);
  }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (runs.empty()) {
        idle = true;
        wake.wait(lock);
        idle = false;
        continue;
      }
      Clock::time_point until = Clock::now() + std::chrono::milliseconds(50);
      for (const Run& r : runs)
        if (r.limited && r.stop == ssNone && r.deadline < until) until = r.deadline;
      wake.wait_until(lock, until);
      const bool cancelAll = g_cancelAll.load();
      const Clock::time_point now = Clock::now();
      for (Run& r : runs) {
        if (cancelAll) stopRun(r, ssCancelled);
        if (r.limited && now >= r.deadline) stopRun(r, ssTimeLimit);
      }
    }
  }
};

TScriptWatchdog& TScriptWatchdog::Instance() {
  static TScriptWatchdog* instance = new TScriptWatchdog();  // lives as long as the process
  return *instance;
}

TScriptWatchdog::Impl* TScriptWatchdog::impl() {
  static Impl* impl = new Impl();
  return impl;
}

std::uint64_t TScriptWatchdog::Begin(QJSEngine* engine, int limitMs, const void* owner) {
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  if (!d->started) {
    std::thread([d] { d->loop(); }).detach();
    d->started = true;
  }
  Impl::Run r{d->next++, engine, limitMs > 0, Clock::now() + std::chrono::milliseconds(limitMs > 0 ? limitMs : 0),
              owner};
  d->runs.push_back(r);
  if (g_cancelAll.load()) d->stopRun(d->runs.back(), ssCancelled);
  // A busy watchdog looks again within its poll; a deadline is never
  // shorter than that poll by much.
  if (d->idle || (r.limited && limitMs < 50)) d->wake.notify_all();
  return r.token;
}

int TScriptWatchdog::End(std::uint64_t token) {
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  for (auto it = d->runs.begin(); it != d->runs.end(); ++it)
    if (it->token == token) {
      int stop = it->stop;
      if (stop != ssNone) it->engine->setInterrupted(false);
      d->runs.erase(it);
      // A cancel the watchdog has not looked at yet stops the run too.
      if (stop == ssNone && g_cancelAll.load()) stop = ssCancelled;
      return stop;
    }
  return ssNone;
}

int TScriptWatchdog::Stopped(std::uint64_t token) {
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  for (const auto& r : d->runs)
    if (r.token == token) return r.stop == ssNone && g_cancelAll.load() ? ssCancelled : r.stop;
  return ssNone;
}

void TScriptWatchdog::Cancel(const void* owner) {
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  for (auto& r : d->runs)
    if (!owner || r.owner == owner) d->stopRun(r, ssCancelled);
}

void RequestScriptCancel() noexcept { g_cancelAll.store(true); }

void ResetScriptCancel() noexcept { g_cancelAll.store(false); }

}  // namespace vt
