/*
 * Composes the texts that exceptions carry and turns raw error messages into single lines for a
 * user. The constructors pass class, method and message through Compose for what(), while the
 * unjoined parts stay in their own fields. UserErrorMessage recognizes two kinds of failure by
 * fragments of their text, so rewording those messages where they are raised ends the match.
 * Whatever it does not recognize goes through OneLineMessage unchanged in wording.
 */
#include "platform/core/Exceptions.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/Interface.h"
#include "platform/core/UserErrors.h"

namespace vt {

std::string EBaseException::Compose(const std::string& senderClass, const std::string& method,
                                    const std::string& message) {
  std::string place = senderClass;
  if (!method.empty()) {
    if (!place.empty()) place += '.';
    place += method;
  }
  // With neither class nor method the message stands alone, without a leading ": ".
  if (place.empty()) return message;
  return place + ": " + message;
}

EBaseException::EBaseException(const std::string& senderClass, const std::string& method,
                               const std::string& message)
    : Exception(Compose(senderClass, method, message)), sender_(senderClass), method_(method), bare_(message) {}

// A null sender gives an empty class, not the "nil" of ClassNameOf, so the text then starts with
// the method name.
EBaseException::EBaseException(const IInterface* sender, const std::string& method, const std::string& message)
    : EBaseException(sender ? ClassNameOf(sender) : std::string(), method, message) {}

EClassNotSupported::EClassNotSupported(const std::string& className)
    : EBaseException("ObjectFactory", "CreateObject", "класс \"" + className + "\" не поддерживается"),
      className_(className) {}

EClassNotSupported::EClassNotSupported(const std::string& senderClass, const std::string& method,
                                       const std::string& className)
    : EBaseException(senderClass, method, "класс \"" + className + "\" не поддерживается"), className_(className) {}

EControllerNotRegistered::EControllerNotRegistered(const std::string& controllerName)
    : EBaseException("CreateController", "", "контроллер \"" + controllerName + "\" не зарегистрирован"),
      name_(controllerName) {}

// Takes the dynamic type of the object, so an interface pointer yields the implementing class. The
// search for "::" stops at the first '<', which keeps template arguments whole: "vt::A<vt::B>"
// becomes "A<vt::B>".
std::string ClassNameOf(const IInterface* obj) {
  if (!obj) return "nil";
  const char* mangled = typeid(*obj).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as deleter; if it fails, the
  // mangled name is used.
  std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && dem) ? dem.get() : mangled;
  auto lt = name.find('<');
  auto colons = name.rfind("::", lt == std::string::npos ? std::string::npos : lt);
  if (colons != std::string::npos) name = name.substr(colons + 2);
  return name;
}

std::string OneLineMessage(const std::string& message) {
  std::string text;
  std::size_t start = 0;
  // The bound is inclusive so that start can equal the size after a final newline; that last piece
  // is empty and adds nothing. "A:\n  b\n\nc" gives "A: b; c".
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::size_t first = start, last = end;
    while (first < last && std::isspace(static_cast<unsigned char>(message[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(message[last - 1]))) --last;
    if (last > first) {
      if (!text.empty()) text += text.back() == ':' ? " " : "; ";
      // Control characters (an escape sequence a value brought in) are
      // written as escapes; a tab is a blank.
      for (std::size_t i = first; i < last; ++i) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for control
        // characters and the shift below stays within the digits.
        const unsigned char c = static_cast<unsigned char>(message[i]);
        if (c == '\t') {
          text += ' ';
        } else if (c < 0x20 || c == 0x7f) {
          text += "\\x";
          // High digit first: 0x1b gives '1', then 11 gives 'b', written "\x1b".
          text += "0123456789abcdef"[c >> 4];
          text += "0123456789abcdef"[c & 15];
        } else {
          text += static_cast<char>(c);
        }
      }
    }
    start = end + 1;
  }
  return text;
}

namespace {

// The reason a database file could not be opened, from the engine's text.
std::string OpenFailureReason(const std::string& detail) {
  static const struct {
    const char* found;
    const char* reason;
  } reasons[] = {
      {"No such file or directory", "there is no such file"},
      {"Permission denied", "this user may not read it"},
      {"cannot read ", "this user may not read it"},
      {"Is a directory", "it is a folder"},
      {"not a valid database", "it is no database file"},
      {"unsupported on-disk structure", "it was made by another version of the database engine"},
      {"file is in use", "another program holds it"},
  };
  // The first entry found anywhere in the detail wins, so the order of the table matters when a
  // text holds several.
  for (const auto& r : reasons)
    if (detail.find(r.found) != std::string::npos) return r.reason;
  return OneLineMessage(detail);
}

}  // namespace

std::string UserErrorMessage(const std::string& message) {
  // "TDatabase.Open: PATH: detail" or "TDatabase.Open: PATH (read-only): detail".
  static const std::string kOpen = "TDatabase.Open: ";
  // The marker may stand anywhere; what precedes it is dropped.
  if (const std::size_t at = message.find(kOpen); at != std::string::npos) {
    const std::string rest = message.substr(at + kOpen.size());
    std::size_t colon = rest.find(": ");
    std::string path = colon == std::string::npos ? rest : rest.substr(0, colon);
    const std::string detail = colon == std::string::npos ? std::string() : rest.substr(colon + 2);
    static const std::string kReadOnly = " (read-only)";
    // "a.fdb (read-only)" is cut to "a.fdb"; the strict size test leaves a path that is nothing
    // but the suffix.
    if (path.size() > kReadOnly.size() && path.compare(path.size() - kReadOnly.size(), kReadOnly.size(), kReadOnly) == 0)
      path.resize(path.size() - kReadOnly.size());
    // Here the text after the marker is itself the error, standing where a path would.
    if (path == "database is not set") return "no database given: use --db PATH";
    return OneLineMessage("the database file \"" + path + "\" cannot be opened: " + OpenFailureReason(detail));
  }
  if (message.find("TLayersManager::GetLayerAccess: Невозможно создать адаптер") != std::string::npos)
    return "this layer's data lie in another database, which only a user registered for it reaches: give --user LOGIN "
           "of such a user";
  return OneLineMessage(message);
}

}  // namespace vt
