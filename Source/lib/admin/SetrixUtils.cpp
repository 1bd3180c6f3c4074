/*
 * Moves the files of an unpacked package into the host's folders and keeps the versions they
 * replace. InstallDirectoryToKelv takes one backup path from GetTempDir and passes it to
 * installFolder for three source folders; installFolder recurses and moves file by file through
 * moveEntry. A failed file does not stop the rest, so false can mean a partly installed package.
 * StartKelvInstaller is a separate route that hands the folders to another process.
 */
#include "lib/admin/SetrixUtils.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "lib/admin/KelvFileArchive.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Launcher.h"
#include "platform/host/Project.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Moves a file (or a folder) over volumes too.
bool moveEntry(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Copying is the fallback for a rename across volumes alone; other errors, and folders on
  // another volume, give false.
  if (ec != std::errc::cross_device_link) return false;
  if (fs::is_directory(fs::symlink_status(from, ec))) return false;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) return false;
  fs::remove(from, ec);
  return !ec;
}

// Installs source S into target T with backup K (all three ending "/").
bool installFolder(const std::string& s, const std::string& t, const std::string& k) {
  std::error_code ec;
  // A source folder that is absent counts as installed, so a package need not hold all three.
  if (!fs::is_directory(fs::symlink_status(fs::path(s), ec))) return true;
  if (!fs::is_directory(fs::path(t), ec)) {
    fs::create_directories(fs::path(t), ec);
    if (ec) return false;
  }
  bool result = true;
  // The names are collected before anything is moved, because the moves below take entries out of
  // the folder being listed.
  std::vector<std::pair<std::string, bool>> entries;
  for (fs::directory_iterator it(fs::path(s), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    entries.emplace_back(it->path().filename().string(), fs::is_directory(it->symlink_status(e2)));
  }
  if (ec) return false;
  for (const auto& [name, folder] : entries) {
    if (folder) {
      if (!installFolder(s + name + "/", t + name + "/", k + name + "/")) result = false;
      continue;
    }
    const fs::path target(t + name), backup(k + name);
    bool backedUp = false;
    // symlink_status does not follow links, so a dangling link at the target is also moved to the
    // backup.
    if (fs::exists(fs::symlink_status(target, ec))) {
      fs::create_directories(fs::path(k), ec);
      if (ec || !moveEntry(target, backup)) {
        result = false;
        continue;
      }
      backedUp = true;
    }
    if (!moveEntry(fs::path(s + name), target)) {
      result = false;
      // The old version goes back where it was.
      if (backedUp) moveEntry(backup, target);
    }
  }
  // fs::remove deletes a folder only when it is empty, and its error does not change the result.
  if (result) fs::remove(fs::path(s), ec);
  return result;
}

}  // namespace

// Picks a name without creating the folder: if "20240305_1407" exists, "20240305_1407_0000" is
// tried, then "20240305_1407_0001".
std::string GetTempDir(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M", &tm);
  const std::string base = SystemTempDir() + "LayersInstallFilesBackup/" + stamp;
  std::string candidate = base;
  std::error_code ec;
  for (int counter = 0; fs::exists(fs::symlink_status(fs::path(candidate), ec)); ++counter) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04d", counter);
    candidate = base + suffix;
  }
  return candidate + "/";
}

std::string GetTempDir() { return GetTempDir(std::time(nullptr)); }

// Subfolders alone do not count as content. A folder that does not exist also gives true, so the
// caller tests existence itself.
bool IsDirectoryEmpty(const std::string& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!fs::is_directory(it->symlink_status(e2))) return false;
  }
  return true;
}

// "A\B\C" gives folder "A\B" and name "C"; "C" alone gives an empty folder.
void SplitPathAndMacroName(const std::string& path, std::string& folder, std::string& name) {
  const auto k = path.rfind('\\');
  if (k == std::string::npos) {
    folder.clear();
    name = path;
    return;
  }
  folder = path.substr(0, k);
  name = path.substr(k + 1);
}

bool InstallDirectoryToKelv(const std::string& host, const std::string& package) {
  const std::string backup = GetTempDir();
  // Each result is stored before they are combined, so a failure in one folder does not skip the
  // next.
  const bool templates = installFolder(package + "/Шаблоны/", host + "../Шаблоны/", backup);
  const bool controls = installFolder(package + "/Kelv_OCX/", host, backup);
  const bool files = installFolder(package + "/Файлы_Кельв/", host + "../", backup);
  std::error_code ec;
  // Files put back after a failed move can leave bare folders in the backup; those are removed,
  // while a backup holding a file stays.
  if (fs::exists(fs::path(backup), ec) && IsDirectoryEmpty(backup)) fs::remove_all(fs::path(backup), ec);
  const bool ok = templates && controls && files;
  if (ok) fs::remove(fs::path(package), ec);
  return ok;
}

bool StartKelvInstaller(IProject* project, const std::string& host, const std::vector<std::string>& folders) {
  Ptr<IHostLauncher> launcher = ProjectHostLauncher(project);
  // The argument order is process identifier, host folder, then the package folders.
  std::vector<std::string> args{std::to_string(static_cast<long long>(::getpid())), host};
  args.insert(args.end(), folders.begin(), folders.end());
  std::string error;
  if (launcher->Start(launcher->InstallerProgram(), args, error)) return true;
  std::string list;
  for (const std::string& f : folders) list += " \"" + f + "\"";
  MessageDlg("Не удалось запустить процесс установщика. Установите вручную каталоги \r\n" + list,
             TMsgDlgType::Error, mbOK, kInstallErrorCaption);
  return false;
}

}  // namespace vt
