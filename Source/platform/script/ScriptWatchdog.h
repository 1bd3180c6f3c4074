#pragma once
// Time and memory limits and cancel of script runs. One watchdog thread per
// process watches the runs now going on and interrupts an engine whose run
// passed its deadline, whose owner was cancelled or during whose run the
// process grew by more than the memory limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QJSEngine;

namespace vt {

enum TScriptStop : int {
  ssNone = 0,
  ssTimeLimit = 1,
  ssCancelled = 2,
  ssInterrupted = 3,  // the engine was stopped, by whom is not known
  ssMemoryLimit = 4,
};

// The memory a run may take: how far the process's resident memory may grow
// past what it was when the run started, in megabytes. The engine keeps no
// count of its heap that could be read, so the watchdog looks at the
// process as a whole, twenty times a second: a run that builds data past
// the limit is stopped within a poll of passing it. The growth is counted
// from when the script starts running (its compilation aside). Set by the environment
// variable VANTOR_SCRIPT_MEMORY_LIMIT when that holds a whole number above
// 0, else kDefaultScriptMemoryLimitMb; a run takes the limit as it stands
// when it starts.
inline constexpr std::size_t kDefaultScriptMemoryLimitMb = 1024;
std::size_t ScriptMemoryLimitMb();
void SetScriptMemoryLimitMb(std::size_t megabytes);  // 0: the default
// A limit given as text: whole megabytes above 0 (nothing when it is not).
std::optional<std::size_t> ParseScriptMemoryLimit(const std::string& text);

class TScriptWatchdog {
 public:
  static TScriptWatchdog& Instance();

  // A run of engine starts: limitMs 0 means no limit; owner names the
  // executor whose Cancel stops it. Answers the run's token.
  std::uint64_t Begin(QJSEngine* engine, int limitMs, const void* owner);
  // The run ends: answers why it was stopped (ssNone when it was not); the
  // engine is usable again afterwards.
  int End(std::uint64_t token);
  // The run's memory is counted from now on (what compiling its text took
  // is not the script's doing).
  void CountMemoryFromNow(std::uint64_t token);
  // The memory limit of the run of the token, in megabytes (0: none).
  std::size_t MemoryLimitMb(std::uint64_t token);
  // Why the run of the token was stopped so far (ssNone when it was not or
  // when the run has ended).
  int Stopped(std::uint64_t token);
  // Interrupts the runs of the owner (every run when owner is nil).
  void Cancel(const void* owner);

 private:
  TScriptWatchdog() = default;
  struct Impl;
  Impl* impl();
};

// Asks the watchdog to interrupt every run now going on and every later one
// (the process is ending), from anywhere (safe inside a signal handler: it
// only sets a flag that the watchdog reads within a twentieth of a second
// and that every run reads when it starts and ends).
void RequestScriptCancel() noexcept;
// For tests: lets runs go on again.
void ResetScriptCancel() noexcept;

}  // namespace vt
