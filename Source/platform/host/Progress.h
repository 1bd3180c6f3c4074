#pragma once
// The project's progress indicator for long work: the host offers it as
// the service "Progress". Work starts it with a caption, moves its
// position, asks whether the user cancelled and finishes it.

#include <cstdint>
#include <string>

#include "platform/core/Interface.h"

namespace vt {

inline constexpr const char* kProgressService = "Progress";

struct IProgress : virtual IInterface {
  virtual void Start(const std::string& caption) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // current of total steps (total 0: unknown).
  virtual void SetPosition(std::int64_t current, std::int64_t total) = 0;
  virtual bool Cancelled() = 0;
  virtual void Finish() = 0;
};

// Progress on a terminal: one line, rewritten in place, on the descriptor
// (standard error by default); nothing is written when the descriptor is
// no terminal, so piped output stays clean. It is never cancelled: the
// host program is stopped with Ctrl-C instead.
Ptr<IProgress> NewTerminalProgress(int fd = 2);

}  // namespace vt
