#include "platform/script/ScriptWatchdog.h"

#include <QJSEngine>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt {

namespace {

std::atomic<bool> g_cancelAll{false};

using Clock = std::chrono::steady_clock;

std::atomic<std::size_t> g_memoryLimitMb{0};  // 0: not read yet

// The process's resident memory in bytes (0 when it cannot be read).
std::size_t ResidentBytes() {
  static const long page = [] {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? p : 4096L;
  }();
  // Opened once and read from its start each time: every run reads it, and
  // opening and closing the file cost more than the run of a short script.
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  text[got] = '\0';
  unsigned long size = 0, resident = 0;
  const int read = std::sscanf(text, "%lu %lu", &size, &resident);
  return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(page) : 0;
}

// The resident memory at the start of a run: read again when the last
// reading is older than a millisecond (scripts called in a loop start
// thousands of runs a second, and the kernel counts the pages at every
// reading; a millisecond's allocations are nothing beside a limit in
// megabytes).
std::size_t ResidentBytesAtStart() {
  static std::mutex mutex;
  static Clock::time_point readAt;
  static std::size_t bytes = 0;
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (bytes != 0 && now - readAt < std::chrono::milliseconds(1)) return bytes;
  }
  const std::size_t read = ResidentBytes();
  std::lock_guard<std::mutex> lock(mutex);
  readAt = now;
  bytes = read;
  return read;
}

}  // namespace

std::optional<std::size_t> ParseScriptMemoryLimit(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::size_t mb = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    mb = mb * 10 + static_cast<std::size_t>(c - '0');
  }
  if (mb == 0) return std::nullopt;
  return mb;
}

std::size_t ScriptMemoryLimitMb() {
  std::size_t mb = g_memoryLimitMb.load();
  if (mb != 0) return mb;
  const char* env = std::getenv("VANTOR_SCRIPT_MEMORY_LIMIT");
  mb = kDefaultScriptMemoryLimitMb;
  if (env)
    if (auto given = ParseScriptMemoryLimit(env)) mb = *given;
  g_memoryLimitMb.store(mb);
  return mb;
}

void SetScriptMemoryLimitMb(std::size_t megabytes) {
  g_memoryLimitMb.store(megabytes > 0 ? megabytes : kDefaultScriptMemoryLimitMb);
}

struct TScriptWatchdog::Impl {
  struct Run {
    std::uint64_t token;
    QJSEngine* engine;
    bool limited;
    Clock::time_point deadline;
    const void* owner;
    std::size_t memoryLimitMb;
    std::size_t residentAtStart;  // 0: the memory is not watched (yet)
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
      std::size_t resident = 0;
      for (const Run& r : runs)
        if (r.residentAtStart != 0 && r.stop == ssNone) {
          resident = ResidentBytes();
          break;
        }
      for (Run& r : runs) {
        if (cancelAll) stopRun(r, ssCancelled);
        if (r.limited && now >= r.deadline) stopRun(r, ssTimeLimit);
        if (r.residentAtStart != 0 && resident > r.residentAtStart &&
            resident - r.residentAtStart > r.memoryLimitMb * 1024 * 1024)
          stopRun(r, ssMemoryLimit);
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
  const std::size_t memoryLimitMb = ScriptMemoryLimitMb();
  Impl::Run r{d->next++, engine, limitMs > 0, Clock::now() + std::chrono::milliseconds(limitMs > 0 ? limitMs : 0),
              owner, memoryLimitMb, 0};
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

void TScriptWatchdog::CountMemoryFromNow(std::uint64_t token) {
  const std::size_t now = ResidentBytesAtStart();
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  for (auto& r : d->runs)
    if (r.token == token) r.residentAtStart = now;
}

std::size_t TScriptWatchdog::MemoryLimitMb(std::uint64_t token) {
  Impl* d = impl();
  std::lock_guard<std::mutex> lock(d->mutex);
  for (const auto& r : d->runs)
    if (r.token == token) return r.memoryLimitMb;
  return 0;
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
