#include "platform/core/Exceptions.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/Interface.h"

namespace vt {

std::string EBaseException::Compose(const std::string& senderClass, const std::string& method,
                                    const std::string& message) {
  std::string place = senderClass;
  if (!method.empty()) {
    if (!place.empty()) place += '.';
    place += method;
  }
  if (place.empty()) return message;
  return place + ": " + message;
}

EBaseException::EBaseException(const std::string& senderClass, const std::string& method,
                               const std::string& message)
    : Exception(Compose(senderClass, method, message)), sender_(senderClass), method_(method), bare_(message) {}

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

std::string ClassNameOf(const IInterface* obj) {
  if (!obj) return "nil";
  const char* mangled = typeid(*obj).name();
  int status = 0;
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
        const unsigned char c = static_cast<unsigned char>(message[i]);
        if (c == '\t') {
          text += ' ';
        } else if (c < 0x20 || c == 0x7f) {
          text += "\\x";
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

}  // namespace vt
