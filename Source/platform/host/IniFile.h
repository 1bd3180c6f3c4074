#pragma once
// INI files: sections of name=value lines. Section and key names are
// compared ignoring case. A file that does not exist, and an INI object
// without file name, read as empty: every read answers its default.
// Writes change the object and, unless automatic saving is switched off,
// rewrite the file at once (temporary file, then rename).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"

namespace vt {

VT_DECLARE_EXCEPTION(EIniFileError, EBaseException)

struct IIniFile : virtual IInterface {
  virtual std::string FileName() = 0;

  virtual bool SectionExists(const std::string& section) = 0;
  virtual bool ValueExists(const std::string& section, const std::string& key) = 0;
  virtual std::vector<std::string> ReadSections() = 0;
  // Key names of a section in file order.
  virtual std::vector<std::string> ReadSection(const std::string& section) = 0;

  // The value text as written after "=" (blanks around it removed); the
  // default when the key is absent.
  virtual std::string ReadString(const std::string& section, const std::string& key, const std::string& def) = 0;
  // The default also when the text is not an integer; "0x" prefixes hex.
  virtual std::int64_t ReadInteger(const std::string& section, const std::string& key, std::int64_t def) = 0;
  virtual double ReadFloat(const std::string& section, const std::string& key, double def) = 0;
  // An integer: 0 is false, anything else true; "true"/"false" and
  // "yes"/"no" are understood too; other texts give the default.
  virtual bool ReadBool(const std::string& section, const std::string& key, bool def) = 0;

  virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
  virtual void WriteInteger(const std::string& section, const std::string& key, std::int64_t value) = 0;
  virtual void WriteFloat(const std::string& section, const std::string& key, double value) = 0;
  // Written as 1 or 0.
  virtual void WriteBool(const std::string& section, const std::string& key, bool value) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
  virtual void EraseSection(const std::string& section) = 0;

  // Automatic saving after each write (on by default).
  virtual void SetAutoSave(bool on) = 0;
  // Writes pending changes to the file (nothing for an object without file
  // name). Raises EIniFileError when the file cannot be written.
  virtual void UpdateFile() = 0;
  // Reads the file again, dropping unsaved changes.
  virtual void Reload() = 0;
};

// An INI object over a file. The file is read as UTF-8, or as windows-1251
// when it is not valid UTF-8, and written back in the encoding it was read
// in (UTF-8 for a new file).
Ptr<IIniFile> NewIniFile(const std::string& fileName);

// The application's INI file: the program's path with the extension
// ".ini" when that file exists, else an INI object without file name; nil
// when the file cannot be read.
Ptr<IIniFile> GetAppIniFile();

// Section of the application's INI file that holds the layer options.
inline constexpr const char* kVozadiIniSection = "Vozadi";
// Key of a layer option by its code (1 to 15); empty for other codes.
const char* VozadiOptionKey(int code);
// A text option counts as set when it is not blank and is not exactly "0"
// (a "0" with blanks around it counts as set).
bool IniTextIsSet(const std::string& text);

}  // namespace vt
