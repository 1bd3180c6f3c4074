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

// SQL dialect of the texts the data layer builds. Only InterBase texts are
// run (on Firebird); the others are generated as text for export.
enum class TSqlDialect : int { InterBase = 0, Oracle = 1, MSSQL = 2 };

// "InterBase", "Oracle", "MSSQL".
const char* SqlDialectName(TSqlDialect d);
// The dialect of a name (ignoring case; "Firebird" and "IB" stand for
// InterBase, "SQLServer" for MSSQL); raises EIllegalArgumentException for
// any other text.
TSqlDialect ParseSqlDialect(const std::string& name);

struct TDbSettings {
  std::string Database;  // path, or "host:path"
  std::string User = kDefaultDbUser;
  std::string Password = kDefaultDbPassword;
  std::string Role;
  std::string CharSet = "UTF8";
  int PageSize = 8192;  // used when a database is created
  TSqlDialect Dialect = TSqlDialect::InterBase;  // texts of the query managers

  // Settings from the system properties "Database", "Database.User",
  // "Database.Password", "Database.Role", "Database.CharSet" and
  // "Database.Dialect"; unset properties keep the defaults above.
  static TDbSettings FromSystemProperties();
  // Overrides from the environment: VANTOR_DB (database), VANTOR_DB_USER,
  // VANTOR_DB_PASSWORD, VANTOR_DB_ROLE, VANTOR_DB_DIALECT; unset or empty
  // variables change nothing.
  void ApplyEnvironment();

  // True when the database is reached through a server ("host:path").
  bool IsRemote() const;
};

}  // namespace vt
