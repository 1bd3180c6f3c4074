#pragma once
// Initialization of the libraries loaded into the process. A library
// registers its initialization routine when it is loaded; the host creates a
// TInitializationLibraries once the framework is ready, which runs every
// routine not run yet, each once per process (FreeGlobalVars lets them run
// again, as in a freshly loaded process).

#include <functional>
#include <string>

namespace vt {

class TInitializationLibraries {
 public:
  // Runs the routines of the library of the name (every library when the
  // name is empty), in order of registration. A routine that raises is left
  // to run at the next attempt and the error goes to the caller.
  explicit TInitializationLibraries(const std::string& name = "");
  const std::string& Name() const noexcept { return name_; }

  static void RegisterLibrary(const std::string& library, std::function<void()> init);

 private:
  std::string name_;
};

}  // namespace vt
