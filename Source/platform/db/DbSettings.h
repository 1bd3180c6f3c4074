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
// Seconds a writer waits for rows held by another transaction.
inline constexpr int kDefaultLockTimeout = 60;

// SQL dialect of the texts the data layer builds. Only InterBase texts are
// run (on Firebird); the others are generated as text for export.
enum class TSqlDialect : int { InterBase = 0, Oracle = 1, MSSQL = 2 };

// "InterBase", "Oracle", "MSSQL".
const char* SqlDialectName(TSqlDialect d);
// The dialect of a name (ignoring case; "Firebird" and "IB" stand for
// InterBase, "SQLServer" for MSSQL); raises EIllegalArgumentException for
// any other text.
TSqlDialect ParseSqlDialect(const std::string& name);
// A lock timeout in seconds: a whole number from 0 to 3600; raises
// EIllegalArgumentException for any other text.
int ParseLockTimeout(const std::string& text);

struct TDbSettings {
  std::string Database;  // path, or "host:path"
  std::string User = kDefaultDbUser;
  std::string Password = kDefaultDbPassword;
  std::string Role;
  std::string CharSet = "UTF8";
  int PageSize = 8192;  // used when a database is created
  TSqlDialect Dialect = TSqlDialect::InterBase;  // texts of the query managers
  // The work only reads (a listing, a look at a screen): every statement of
  // the connection runs in one read-only transaction that lasts until the
  // connection closes, so that the work writes nothing of its own to the
  // database (the engine refuses any write).
  bool ReadOnly = false;
  // Seconds a statement waits for rows another transaction holds before it
  // fails with the engine's conflict; after the first second of waiting a
  // warning says so. 0 fails at once.
  int LockTimeout = kDefaultLockTimeout;

  // Settings from the system properties "Database", "Database.User",
  // "Database.Password", "Database.Role", "Database.CharSet",
  // "Database.Dialect" and "Database.LockTimeout"; unset properties keep the
  // defaults above.
  static TDbSettings FromSystemProperties();
  // Overrides from the environment: VANTOR_DB (database), VANTOR_DB_USER,
  // VANTOR_DB_PASSWORD, VANTOR_DB_ROLE, VANTOR_DB_DIALECT,
  // VANTOR_DB_LOCK_TIMEOUT; unset or empty variables change nothing.
  void ApplyEnvironment();

  // True when the database is reached through a server ("host:path").
  bool IsRemote() const;
};

}  // namespace vt
