#pragma once
// Time limits and cancel of script runs. One watchdog thread per process
// watches the runs now going on and interrupts an engine whose run passed
// its deadline or whose owner was cancelled.

#include <cstdint>

class QJSEngine;

namespace vt {

enum TScriptStop : int {
  ssNone = 0,
  ssTimeLimit = 1,
  ssCancelled = 2,
  ssInterrupted = 3,  // the engine was stopped, by whom is not known
};

class TScriptWatchdog {
 public:
  static TScriptWatchdog& Instance();

  // A run of engine starts: limitMs 0 means no limit; owner names the
  // executor whose Cancel stops it. Answers the run's token.
  std::uint64_t Begin(QJSEngine* engine, int limitMs, const void* owner);
  // The run ends: answers why it was stopped (ssNone when it was not); the
  // engine is usable again afterwards.
  int End(std::uint64_t token);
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
