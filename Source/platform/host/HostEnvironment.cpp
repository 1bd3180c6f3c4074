/*
 * Tells the host about its own process and provides file routines. The program path, command line
 * and login follow one pattern: an override, if set, is returned under a lock, otherwise the
 * system is asked after the lock is released. The overrides live in one shared object that a
 * global reset clears. A counter beside them lets code that keeps results worked out from the
 * command line notice when these are out of date.
 */
#include "platform/host/HostEnvironment.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"

namespace vt {

namespace {

struct Overrides {
  std::mutex lock;
  std::string program, commandLine, login;
  bool hasProgram = false, hasCommandLine = false, hasLogin = false;
  std::atomic<std::uint64_t> commandLineChanges{0};  // raised under lock after each change
};

// The object is created once and not deleted, so the pointer held by the reset callback stays
// valid until the process ends. The callback is registered together with it, on first use.
Overrides& overrides() {
  static Overrides* o = [] {
    auto* p = new Overrides;
    RegisterGlobalReset([p] {
      std::lock_guard<std::mutex> g(p->lock);
      // The flags alone decide whether an override counts, so the old texts may stay.
      p->hasProgram = p->hasCommandLine = p->hasLogin = false;
      p->commandLineChanges.fetch_add(1, std::memory_order_release);
    });
    return p;
  }();
  return *o;
}

std::string systemProgramPath() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The process's command line does not change while it runs: read once.
std::string systemCommandLine() {
  static const std::string line = [] {
    std::string raw;
    if (!ReadWholeFile("/proc/self/cmdline", raw)) return std::string();
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    // The system ends each argument with a zero byte. The last ones were dropped above and the
    // inner ones become blanks: "app\0-x\0" gives "app -x".
    for (char& c : raw)
      if (c == '\0') c = ' ';
    return raw;
  }();
  return line;
}

std::string systemLogin() {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  // The call also returns 0 when the user has no entry, with found left null. The name lies in
  // buf, so it is copied into the result before buf goes away.
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

std::string ProgramFilePath() {
  auto& o = overrides();
  {
    std::lock_guard<std::mutex> g(o.lock);
    if (o.hasProgram) return o.program;
  }
  return systemProgramPath();
}

void SetProgramFilePath(const std::string& path) {
  auto& o = overrides();
  std::lock_guard<std::mutex> g(o.lock);
  o.program = path;
  o.hasProgram = !path.empty();
}

std::string ProcessCommandLine() {
  auto& o = overrides();
  {
    std::lock_guard<std::mutex> g(o.lock);
    if (o.hasCommandLine) return o.commandLine;
  }
  return systemCommandLine();
}

void SetProcessCommandLine(const std::string& commandLine) {
  auto& o = overrides();
  std::lock_guard<std::mutex> g(o.lock);
  o.commandLine = commandLine;
  o.hasCommandLine = !commandLine.empty();
  // Raised after the new text is stored, and also when the same text is set again.
  o.commandLineChanges.fetch_add(1, std::memory_order_release);
}

// Read this number before the command line itself. A change between the two reads then makes the
// kept result look outdated, where the opposite order would hide the change.
std::uint64_t ProcessCommandLineChanges() {
  return overrides().commandLineChanges.load(std::memory_order_acquire);
}

std::string OsLoginName() {
  auto& o = overrides();
  {
    std::lock_guard<std::mutex> g(o.lock);
    if (o.hasLogin) return o.login;
  }
  return systemLogin();
}

void SetOsLoginName(const std::string& login) {
  auto& o = overrides();
  std::lock_guard<std::mutex> g(o.lock);
  o.login = login;
  o.hasLogin = !login.empty();
}

std::string ComputerName() {
  char buf[256] = {};
  // The last byte is kept from the call and stays zero, so the name is terminated even if the
  // system cuts it short.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string AppIniFileName() {
  std::string p = ProgramFilePath();
  if (p.empty()) return {};
  std::size_t slash = p.find_last_of('/');
  std::size_t dot = p.find_last_of('.');
  // Only a dot after the last slash begins an extension: "/opt/app.d/tool" becomes
  // "/opt/app.d/tool.ini", with the directory's dot untouched.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + ".ini";
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  // For an empty file this sets the fail state of ss but not the bad state of in, so the result is
  // an empty content and true.
  ss << in.rdbuf();
  content = ss.str();
  return !in.bad();
}

void WriteFileAtomically(const std::string& path, const std::string& content) {
  if (path.empty()) throw Exception("WriteFileAtomically: пустое имя файла");
  // The temporary file lies in the target's directory because rename cannot cross file systems.
  // The process number keeps two processes from using the same name.
  std::string tmp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Exception("WriteFileAtomically: не могу создать \"" + tmp + "\": " + errnoText());
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken first, because close and unlink may overwrite errno.
      std::string why = errnoText();
      ::close(fd);
      ::unlink(tmp.c_str());
      throw Exception("WriteFileAtomically: ошибка записи \"" + tmp + "\": " + why);
    }
    // write may accept only part of the data; the loop goes on with the rest.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = errnoText();
    ::unlink(tmp.c_str());
    throw Exception("WriteFileAtomically: ошибка записи \"" + tmp + "\": " + why);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = errnoText();
    ::unlink(tmp.c_str());
    throw Exception("WriteFileAtomically: не могу заменить \"" + path + "\": " + why);
  }
  // Make the rename itself durable.
  std::size_t slash = path.find_last_of('/');
  // "a.ini" gives ".", "/a.ini" gives "/" and "/etc/a.ini" gives "/etc".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace vt
