/*
 * Starts outside programs on behalf of the host and settles where the host folder and the
 * installer are. A common base works out both paths once, at construction. One launcher on top of
 * it spawns real, detached processes; the other only records each request and answers success or a
 * preset error. ProjectHostLauncher prefers the launcher the project offers and otherwise makes
 * one with default settings.
 */
#include "platform/host/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core/BaseObject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"

// Passed to the spawn, so a started program inherits this process's environment.
extern char** environ;

namespace vt {

namespace {

std::string withSlash(std::string folder) {
  // Paths are made by plain concatenation, so the slash must be there. An empty folder stays
  // empty, since "/" would turn it into the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string programFolder() {
  return withSlash(std::filesystem::path(ProgramFilePath()).parent_path().string());
}

class TLauncherBase : public TBaseObject, public virtual IHostLauncher {
 public:
  TLauncherBase(const std::string& hostFolder, const std::string& installer)
      : folder_(withSlash(hostFolder.empty() ? programFolder() : hostFolder)) {
    // folder_ is already set with its slash here: with "/opt/host" and "tools/run" the installer
    // becomes "/opt/host/tools/run", while a path starting with "/" is taken as it is.
    if (installer.empty())
      installer_ = folder_ + kDefaultInstallerName;
    else if (installer.front() == '/')
      installer_ = installer;
    else
      installer_ = folder_ + installer;
  }
  std::string HostFolder() override { return folder_; }
  std::string InstallerProgram() override { return installer_; }

 private:
  std::string folder_, installer_;
};

class THostLauncher : public TLauncherBase {
 public:
  using TLauncherBase::TLauncherBase;
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error) override {
    // The array borrows the character data of program and args, which must stay unchanged until
    // posix_spawn returns. By convention argv[0] is the program itself, and a null pointer ends
    // the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A session of its own, so that it outlives this process; the system
    // reports a program that cannot be executed as the spawn's error.
    pid_t child = 0;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // posix_spawn takes the path as given, without searching PATH, and returns the error number as
    // its result, so rc rather than errno goes to strerror.
    const int rc = posix_spawn(&child, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      error = std::strerror(rc);
      return false;
    }
    // Not waited for: its end is collected aside, so that it leaves no
    // zombie behind.
    std::thread([child] {
      // The thread has its own copy of the process id, because Start may have returned long before
      // the child ends.
      int status = 0;
      waitpid(child, &status, 0);
    }).detach();
    return true;
  }
};

class TRecordingLauncher : public TLauncherBase, public virtual IRecordingLauncher {
 public:
  TRecordingLauncher(const std::string& hostFolder, const std::string& installer, std::string failWith)
      : TLauncherBase(hostFolder, installer), fail_(std::move(failWith)) {}
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error) override {
    // Recorded before the preset failure is looked at, so failed starts appear in the list too.
    launches_.push_back({program, args});
    if (fail_.empty()) return true;
    error = fail_;
    return false;
  }
  const std::vector<TLaunchRecord>& Launches() override { return launches_; }

 private:
  std::string fail_;
  std::vector<TLaunchRecord> launches_;
};

}  // namespace

Ptr<IHostLauncher> NewHostLauncher(const std::string& hostFolder, const std::string& installer) {
  return Make<THostLauncher>(hostFolder, installer);
}

Ptr<IHostLauncher> ProjectHostLauncher(IProject* project) {
  // Without a project, or when it offers no such service, each call makes a new default launcher.
  if (project)
    if (Ptr<IHostLauncher> l = project->GetServiceAs<IHostLauncher>(kHostLauncherService)) return l;
  return NewHostLauncher();
}

Ptr<IRecordingLauncher> NewRecordingLauncher(const std::string& hostFolder, const std::string& installer,
                                             const std::string& failWith) {
  return Make<TRecordingLauncher>(hostFolder, installer, failWith);
}

}  // namespace vt
