#pragma once
// uSetrixUtils: installing the workplace files unpacked from a package of
// the remote-workplace edition, and starting the outside installer when
// files cannot be replaced in place.
//
// A package folder P holds up to three folders: "Шаблоны" goes to the
// host folder H + "../Шаблоны/", "Kelv_OCX" to H itself and "Файлы_Кельв"
// to H + "../". A file that is replaced is first moved into the backup
// folder of the installation (the temporary folder +
// "LayersInstallFilesBackup/YYYYMMDD_HHMM[_NNNN]/", made only when a file
// goes into it); a file whose new version cannot be moved in gets its old
// version back from there.

#include <ctime>
#include <string>
#include <vector>

namespace vt {

struct IProject;

// host: ends with "/"; package: without final "/". True when the three
// folders were installed; the package folder is then removed (when empty).
bool InstallDirectoryToKelv(const std::string& host, const std::string& package);

// A new backup folder path (ending with "/") for the minute of now.
std::string GetTempDir();
std::string GetTempDir(std::time_t now);

// True when no file lies in the folder or below it.
bool IsDirectoryEmpty(const std::string& folder);

// The folder and the name of a registry path: the name is the text after
// the last "\"; without "\" all is name.
void SplitPathAndMacroName(const std::string& path, std::string& folder, std::string& name);

// Starts the installer of the project's launcher with the process's
// identifier, the host folder and the folders; when it cannot be started
// the user is told which folders to install by hand. True when started.
bool StartKelvInstaller(IProject* project, const std::string& host, const std::vector<std::string>& folders);

inline constexpr const char* kInstallErrorCaption = "Ошибка установки файлов";

}  // namespace vt
