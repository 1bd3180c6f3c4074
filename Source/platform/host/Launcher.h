#pragma once
// The host's launcher of outside programs (the installer of workplace
// files): a project service. A program is started with an argument vector,
// never through a shell, with the rights of the current user, and is not
// waited for. The host folder is the folder the workplace's files belong to
// (the host program's folder unless the host sets another), ending with "/".

#include <string>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {

// Name of the project service.
inline constexpr const char* kHostLauncherService = "HostLauncher";
// The installer's default program name, beside the host program.
inline constexpr const char* kDefaultInstallerName = "Setrix.exe";

struct IHostLauncher : virtual IInterface {
  // The host folder, ending with "/".
  virtual std::string HostFolder() = 0;
  // The installer program's full path.
  virtual std::string InstallerProgram() = 0;
  // Starts the program with the arguments (argv[1..]); false with the
  // system's reason when it cannot be started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error) = 0;
};

// A launcher that starts programs for real. An empty folder is the host
// program's folder; an empty installer is Setrix.exe in the host folder; a
// relative installer is taken in the host folder.
Ptr<IHostLauncher> NewHostLauncher(const std::string& hostFolder = "", const std::string& installer = "");

// The project's launcher, else one with the default settings.
struct IProject;
Ptr<IHostLauncher> ProjectHostLauncher(IProject* project);

// A launcher that only records what it is asked to start (checks); start
// fails with the given reason when it is not empty.
struct TLaunchRecord {
  std::string Program;
  std::vector<std::string> Args;
};
struct IRecordingLauncher : virtual IHostLauncher {
  virtual const std::vector<TLaunchRecord>& Launches() = 0;
};
Ptr<IRecordingLauncher> NewRecordingLauncher(const std::string& hostFolder, const std::string& installer,
                                             const std::string& failWith = "");

}  // namespace vt
