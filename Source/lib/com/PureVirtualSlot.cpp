// The function every pure virtual slot of this library's virtual tables
// points at. Defined here, hidden, so that those slots (tens of thousands in
// the interface tables) are fixed when the library is linked instead of
// each being bound to the C++ runtime's function when it is loaded. It does
// what the runtime's own does: says so and terminates.

#include <unistd.h>

#include <exception>

extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_pure_virtual() {
  static const char kMessage[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  std::terminate();
}
