#pragma once
// The project's database connection as the host offers it to the
// libraries: the login the project is bound with and the credentials of the
// main connection. A project that offers it holds it as the service
// "IDataBaseConnect"; the workplace's numbered settings are read through
// the service "IDBTools".

#include <string>

#include "platform/core/Interface.h"

namespace vt {

struct IProject;
struct IHandBookCollection;

// The user name and the password of the main connection.
struct IDBConnectInfo : virtual IInterface {
  virtual std::string UserName() = 0;
  virtual std::string Password() = 0;
};

struct IDataBaseConnect : virtual IInterface {
  // The login of the connection's user (the one the project is bound with).
  virtual std::string UserName() = 0;
  // The credentials of the main connection; nil when the host keeps none.
  virtual Ptr<IDBConnectInfo> ConnectInfo() = 0;
};

// The workplace's tools: its numbered settings per object (-1: the
// workplace itself) as text, "" when a setting is not set.
struct IDBTools : virtual IInterface {
  virtual std::string Setting(int object, int number) = 0;
};

inline constexpr const char* kDataBaseConnectService = "IDataBaseConnect";
inline constexpr const char* kDBToolsService = "IDBTools";

Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName);
// With the main connection's credentials.
Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName, const std::string& dbUser,
                                         const std::string& dbPassword);
// The tools over the numbered settings of the handbook collection.
Ptr<IDBTools> NewDBTools(Ptr<IHandBookCollection> handBooks);

// The project's connection interface; nil without a project or when it
// offers none.
Ptr<IDataBaseConnect> ProjectDataBaseConnect(IProject* project);
// The project's tools; nil without a project or when it offers none.
Ptr<IDBTools> ProjectDBTools(IProject* project);

}  // namespace vt
