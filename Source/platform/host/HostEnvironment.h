#pragma once
// What the host learns from the operating system: the program file, the
// command line, the login name of the process's user; and the file routines
// the host's stores share. Each value can be set by tests (an empty setting
// goes back to the system's value).

#include <cstdint>
#include <string>

namespace vt {

// Full path of the running program.
std::string ProgramFilePath();
void SetProgramFilePath(const std::string& path);

// The command line of the process, arguments separated by blanks.
std::string ProcessCommandLine();
void SetProcessCommandLine(const std::string& commandLine);
// A number that changes whenever the command line is set (or the settings
// are reset): what was worked out from the command line holds while it
// stays the same.
std::uint64_t ProcessCommandLineChanges();

// Login name of the process's user (the operating system's account name);
// empty when the system does not give one.
std::string OsLoginName();
void SetOsLoginName(const std::string& login);

// Name of the computer the process runs on (the system's host name); empty
// when the system does not give one.
std::string ComputerName();

// The program's path with its extension replaced by ".ini".
std::string AppIniFileName();

bool FileExists(const std::string& path);
// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& content);
// Writes a file in full: the content goes to a temporary file beside it,
// which is flushed to disk and renamed over the old file, so that readers
// see either the old or the new content. Raises vt::Exception with the
// system's reason on failure; the old file is then left as it was.
void WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace vt
