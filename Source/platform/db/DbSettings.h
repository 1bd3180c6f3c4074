#pragma once
// Connection settings of a database: a file path opens the database in
// process (embedded engine), "host:path" or "host/port:path" reaches a server.

#include <string>

#include "platform/core/Exceptions.h"

namespace vt {

// Any failure reported by the database engine or the connection layer.
VT_DECLARE_EXCEPTION(EDatabaseError, EBaseException)

// The engine's well-known default credentials. Only these two constants hold
// them; everything else reads TDbSettings.
inline constexpr const char* kDefaultDbUser = "SYSDBA";
inline constexpr const char* kDefaultDbPassword = "masterkey";

struct TDbSettings {
  std::string Database;  // path, or "host:path"
  std::string User = kDefaultDbUser;
  std::string Password = kDefaultDbPassword;
  std::string Role;
  std::string CharSet = "UTF8";
  int PageSize = 8192;  // used when a database is created

  // Settings from the system properties "Database", "Database.User",
  // "Database.Password", "Database.Role" and "Database.CharSet"; unset
  // properties keep the defaults above.
  static TDbSettings FromSystemProperties();

  // True when the database is reached through a server ("host:path").
  bool IsRemote() const;
};

}  // namespace vt
