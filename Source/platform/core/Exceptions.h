#pragma once
// Exceptions of the framework. Every message names its place first:
// "Class.Method: message".

#include <stdexcept>
#include <string>

namespace vt {

struct IInterface;

// Plain error carrying only a text (the original's plain Exception).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Error with sender, method name and message; its text is
// "SenderClass.Method: message" (parts that are empty are left out).
class EBaseException : public Exception {
 public:
  EBaseException(const std::string& senderClass, const std::string& method, const std::string& message);
  // Sender given as an object: its class name is used.
  EBaseException(const IInterface* sender, const std::string& method, const std::string& message);

  const std::string& SenderClass() const noexcept { return sender_; }
  const std::string& MethodName() const noexcept { return method_; }
  const std::string& BareMessage() const noexcept { return bare_; }

  static std::string Compose(const std::string& senderClass, const std::string& method, const std::string& message);

 private:
  std::string sender_, method_, bare_;
};

#define VT_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  };

VT_DECLARE_EXCEPTION(EIllegalArgumentException, EBaseException)
VT_DECLARE_EXCEPTION(ENotImplemented, EBaseException)
VT_DECLARE_EXCEPTION(EIndexOutOfBoundsException, EBaseException)
VT_DECLARE_EXCEPTION(ECreateObjectNotSupported, EBaseException)
VT_DECLARE_EXCEPTION(EUnresolvRef, EBaseException)
VT_DECLARE_EXCEPTION(EPipelineCycleDefined, EBaseException)
VT_DECLARE_EXCEPTION(EVariantTypeCast, EBaseException)
VT_DECLARE_EXCEPTION(ERequiredParamMissing, EBaseException)

// A class name that no factory supports.
class EClassNotSupported : public EBaseException {
 public:
  explicit EClassNotSupported(const std::string& className);
  EClassNotSupported(const std::string& senderClass, const std::string& method, const std::string& className);
  const std::string& ClassName() const noexcept { return className_; }

 private:
  std::string className_;
};

// CreateController: no controller registered under the name.
class EControllerNotRegistered : public EBaseException {
 public:
  explicit EControllerNotRegistered(const std::string& controllerName);
  const std::string& ControllerName() const noexcept { return name_; }

 private:
  std::string name_;
};

// The class name of an object of the model (demangled C++ type name, without
// namespaces), used by messages.
std::string ClassNameOf(const IInterface* obj);

// A message as one line, for a user: its lines (trimmed, empty ones left
// out) joined by "; ", by a blank after a line that ends with ':'; other
// control characters written as escapes ("\x1b"), a tab as a blank.
std::string OneLineMessage(const std::string& message);

}  // namespace vt
