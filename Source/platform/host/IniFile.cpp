/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of lines, so
 * comments, blank lines and the order of entries survive a rewrite. Reads look names up by their
 * trimmed, case-folded form and fall back on the caller's default. The typed writers turn their
 * value into text and go through WriteString; a write, or a deletion that found something, ends in
 * changed(), which marks the object dirty and, with automatic saving on, rewrites the file at
 * once. Reload fills the list and notes the file's encoding, which UpdateFile needs to write the
 * text back the same way.
 */
#include "platform/host/IniFile.h"

#include <cerrno>
#include <memory>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"
#include "platform/host/HostEnvironment.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

class TIniFile : public TBaseObject, public virtual IIniFile {
 public:
  // The file is read during construction, so text that cannot be decoded raises EIniFileError here
  // and no object comes into being.
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Reload(); }

  std::string FileName() override { return fileName_; }

  bool SectionExists(const std::string& section) override { return findSection(section) != nullptr; }
  bool ValueExists(const std::string& section, const std::string& key) override { return findLine(section, key); }

  std::vector<std::string> ReadSections() override {
    // A section name that occurs twice in the file is listed twice, though lookups reach only its
    // first occurrence.
    std::vector<std::string> r;
    for (auto& s : sections_)
      if (!s.isPreamble) r.push_back(s.name);
    return r;
  }

  std::vector<std::string> ReadSection(const std::string& section) override {
    std::vector<std::string> r;
    if (Section* s = findSection(section))
      for (auto& l : s->lines)
        if (l.isValue) r.push_back(l.key);
    return r;
  }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override {
    Line* l = findLine(section, key);
    return l ? l->value : def;
  }

  std::int64_t ReadInteger(const std::string& section, const std::string& key, std::int64_t def) override {
    Line* l = findLine(section, key);
    if (!l) return def;
    std::string t = Trim(l->value);
    std::int64_t v;
    if (TryTextToInt64(t, v)) return v;
    // Hex is tried only after the plain integer reading has failed: "0x1F" passes "1F" to stoll
    // and gives 31. A bare "0x" is too short and gives the default.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      try {
        std::size_t used = 0;
        long long h = std::stoll(t.substr(2), &used, 16);
        // The whole rest must be hex digits: in "0x1G" only one of two characters is used, so the
        // default is returned. A number too large for the type makes stoll throw and ends at the
        // default too.
        if (used == t.size() - 2) return h;
      } catch (...) {
      }
    }
    return def;
  }

  double ReadFloat(const std::string& section, const std::string& key, double def) override {
    Line* l = findLine(section, key);
    double d;
    return l && TryTextToFloat(Trim(l->value), d) ? d : def;
  }

  bool ReadBool(const std::string& section, const std::string& key, bool def) override {
    Line* l = findLine(section, key);
    if (!l) return def;
    std::string t = Trim(l->value);
    std::int64_t v;
    // Numbers are tried before words, so "2" is true and "0" false.
    if (TryTextToInt64(t, v)) return v != 0;
    if (SameText(t, "true") || SameText(t, "yes")) return true;
    if (SameText(t, "false") || SameText(t, "no")) return false;
    return def;
  }

  void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
    if (Trim(section).empty() || Trim(key).empty())
      throw EIniFileError("TIniFile", "WriteString", "пустое имя секции или ключа");
    // Refuses text that would read back differently: parse splits at the first "=", so a key
    // holding one would lose its tail to the value, and a line break would start another line. The
    // check comes before any change, so a refused write leaves the object as it was.
    if (key.find('=') != std::string::npos || section.find_first_of("[]") != std::string::npos ||
        (section + key + value).find_first_of("\r\n") != std::string::npos)
      throw EIniFileError("TIniFile", "WriteString",
                          "недопустимые символы в [" + section + "] " + key + ": перевод строки, \"=\" в ключе или скобки в секции");
    Section* s = findSection(section);
    if (!s) {
      sections_.push_back({section, FoldCase(section), {}});
      s = &sections_.back();
    }
    std::string k = FoldCase(Trim(key));
    bool found = false;
    for (auto& l : s->lines)
      if (l.isValue && l.keyFold == k) {
        // An existing key is changed in place: its position and its spelling in the file stay,
        // only the value is new.
        l.value = value;
        found = true;
        break;
      }
    if (!found) {
      // New keys go after the last value line, before trailing blank lines.
      auto pos = s->lines.end();
      while (pos != s->lines.begin() && !std::prev(pos)->isValue && Trim(std::prev(pos)->text).empty()) --pos;
      s->lines.insert(pos, Line{true, Trim(key), k, value, {}});
    }
    changed();
  }

  void WriteInteger(const std::string& section, const std::string& key, std::int64_t value) override {
    WriteString(section, key, std::to_string(value));
  }
  void WriteFloat(const std::string& section, const std::string& key, double value) override {
    WriteString(section, key, FloatToText(value));
  }
  void WriteBool(const std::string& section, const std::string& key, bool value) override {
    WriteString(section, key, value ? "1" : "0");
  }

  void DeleteKey(const std::string& section, const std::string& key) override {
    Section* s = findSection(section);
    if (!s) return;
    std::string k = FoldCase(Trim(key));
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
      if (it->isValue && it->keyFold == k) {
        // Only the first line with the key goes; if the key was repeated, the next one becomes the
        // one that reads find. The loop must be left here because erase invalidates the iterator.
        // Deleting an absent key does not touch the file.
        s->lines.erase(it);
        changed();
        return;
      }
  }

  void EraseSection(const std::string& section) override {
    std::string k = FoldCase(Trim(section));
    // The preamble has an empty name, so without the isPreamble test erasing "" would remove the
    // lines before the first section.
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
      if (it->fold == k && !it->isPreamble) {
        sections_.erase(it);
        changed();
        return;
      }
  }

  // Switching saving on does not write what is already pending; the next change or an UpdateFile
  // call does.
  void SetAutoSave(bool on) override { autoSave_ = on; }

  void UpdateFile() override {
    if (fileName_.empty() || !dirty_) return;
    std::string text;
    for (auto& s : sections_) {
      // The preamble has no header line of its own. Lines end in CR LF whatever the file used
      // before, and value lines come out as key=value without the blanks that stood around "=".
      if (!s.isPreamble) text += "[" + s.name + "]\r\n";
      for (auto& l : s.lines) text += (l.isValue ? l.key + "=" + l.value : l.text) + "\r\n";
    }
    if (cp1251_) {
      std::string ansi;
      // A character that windows-1251 lacks stops the save before the file is touched, instead of
      // being lost.
      if (!Utf8ToCp1251(text, ansi))
        throw EIniFileError("TIniFile", "UpdateFile",
                            "файл \"" + fileName_ + "\" в кодировке windows-1251, а значения содержат символы вне неё");
      text = std::move(ansi);
    }
    try {
      WriteFileAtomically(fileName_, text);
    } catch (const Exception& e) {
      throw EIniFileError("TIniFile", "UpdateFile", e.Message());
    }
    // Cleared only after the write succeeded, so a failed save stays pending and can be tried
    // again.
    dirty_ = false;
  }

  void Reload() override {
    // The old content goes first: a file that is missing or cannot be opened leaves an empty
    // object, and so does one whose text cannot be decoded.
    sections_.clear();
    dirty_ = false;
    cp1251_ = false;
    std::string raw;
    if (fileName_.empty() || !FileExists(fileName_) || !ReadWholeFile(fileName_, raw)) return;
    // A byte order mark left in place would become part of the first line, and a section header
    // there would not be recognised by its "[".
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    // Plain ASCII is valid UTF-8, so such a file counts as UTF-8 and later non-ASCII values are
    // written in UTF-8.
    if (!IsValidUtf8(raw)) {
      std::string utf;
      if (!Cp1251ToUtf8(raw, utf))
        throw EIniFileError("TIniFile", "Reload", "файл \"" + fileName_ + "\" не читается ни как UTF-8, ни как windows-1251");
      raw = std::move(utf);
      cp1251_ = true;
    }
    parse(raw);
  }

 private:
  // Either a value line, using key, keyFold and value, or any other line, using text alone.
  struct Line {
    bool isValue;
    std::string key, keyFold, value;
    std::string text;  // comments and other lines, kept as they are
  };
  struct Section {
    std::string name, fold;
    std::vector<Line> lines;
    bool isPreamble = false;  // lines before the first section
  };

  void parse(const std::string& raw) {
    // Gives lines before the first header a place, so sections_.back() exists from the start; it
    // is removed at the end when it stayed empty. The list must be empty on entry.
    sections_.push_back({"", "", {}, true});
    std::size_t pos = 0;
    while (pos <= raw.size()) {
      std::size_t eol = raw.find('\n', pos);
      std::string line = raw.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool last = eol == std::string::npos;
      pos = last ? raw.size() + 1 : eol + 1;
      // Text ending in a line feed leaves an empty remainder, which is no line: "a=1\n" yields one
      // line, not a value and a blank.
      if (last && line.empty()) break;
      std::string t = Trim(line);
      if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        std::string name = Trim(t.substr(1, t.size() - 2));
        sections_.push_back({name, FoldCase(name), {}});
        continue;
      }
      std::size_t eq = line.find('=');
      // Comments, lines without "=" and lines with nothing before it are kept verbatim. The split
      // is at the first "=", so "path=a=b" gives key "path" and value "a=b".
      if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos && !Trim(line.substr(0, eq)).empty()) {
        std::string key = Trim(line.substr(0, eq));
        sections_.back().lines.push_back(Line{true, key, FoldCase(key), Trim(line.substr(eq + 1)), {}});
      } else {
        sections_.back().lines.push_back(Line{false, {}, {}, {}, line});
      }
    }
    if (sections_.front().lines.empty()) sections_.erase(sections_.begin());
  }

  // The first section of the name (a name repeated in the file is read from
  // its first occurrence, as the system's reads do).
  Section* findSection(const std::string& section) {
    // The pointer returned points into sections_ and holds only until sections are added or
    // removed.
    std::string k = FoldCase(Trim(section));
    for (auto& s : sections_)
      if (!s.isPreamble && s.fold == k) return &s;
    return nullptr;
  }

  Line* findLine(const std::string& section, const std::string& key) {
    Section* s = findSection(section);
    if (!s) return nullptr;
    std::string k = FoldCase(Trim(key));
    // The first line with the key wins; later duplicates in the section are never read.
    for (auto& l : s->lines)
      if (l.isValue && l.keyFold == k) return &l;
    return nullptr;
  }

  void changed() {
    dirty_ = true;
    // When the save raises, the change stays in memory and the object stays dirty.
    if (autoSave_) UpdateFile();
  }

  std::string fileName_;
  std::vector<Section> sections_;
  bool autoSave_ = true, dirty_ = false, cp1251_ = false;
};

}  // namespace

Ptr<IIniFile> NewIniFile(const std::string& fileName) { return Ptr<IIniFile>(Make<TIniFile>(fileName)); }

Ptr<IIniFile> GetAppIniFile() {
  try {
    std::string name = AppIniFileName();
    // With no file the object gets an empty name, so writes to it stay in memory and reach no
    // disk.
    return NewIniFile(FileExists(name) ? name : std::string());
  } catch (const std::exception&) {
    return nullptr;
  }
}

const char* VozadiOptionKey(int code) {
  static const char* const keys[] = {
      "ShowDocStateRef",      "ShowNaturalKey", "ShowAcceptDate", "ShowRejectDate",       "ShowHiddenColumns",
      "ShowFacialAcc",        "SenderSaveXML",  "InterfaceProperties", "ShowUpdateGroupIndex", "ShowBudgetRef",
      "GatherAllErrors",      "ShowRVersion",   "EDSSaveXML",     "SolverStack",          "LayerCommitProgress",
  };
  // The order of the table is the numbering: code 1 is "ShowDocStateRef", code 15
  // "LayerCommitProgress". Inserting a key in the middle would shift the codes after it.
  return code >= 1 && code <= 15 ? keys[code - 1] : "";
}

bool IniTextIsSet(const std::string& text) { return !Trim(text).empty() && text != "0"; }

}  // namespace vt
