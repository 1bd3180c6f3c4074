#pragma once
// The project's database connection as the host offers it to the
// libraries: the login the project is bound with. A project that offers it
// holds it as the service "IDataBaseConnect".

#include <string>

#include "platform/core/Interface.h"

namespace vt {

struct IProject;

struct IDataBaseConnect : virtual IInterface {
  // The login of the connection's user (the one the project is bound with).
  virtual std::string UserName() = 0;
};

inline constexpr const char* kDataBaseConnectService = "IDataBaseConnect";

Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName);

// The project's connection interface; nil without a project or when it
// offers none.
Ptr<IDataBaseConnect> ProjectDataBaseConnect(IProject* project);

}  // namespace vt
