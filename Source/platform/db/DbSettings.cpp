/*
 * Builds connection settings in layers: the struct's defaults, then system properties, then
 * environment variables, each replacing just the values it has. FromSystemProperties starts from a
 * fresh object, so ApplyEnvironment has to run on its result to take precedence. Dialect and
 * timeout texts from both sources go through the same two parsers, so a bad one raises instead of
 * leaving the default in place.
 */
#include "platform/db/DbSettings.h"

#include <cstdint>
#include <cstdlib>

#include "platform/core/ObjectFactory.h"
#include "platform/core/Variant.h"
#include "platform/text/Text.h"

namespace vt {

const char* SqlDialectName(TSqlDialect d) {
  switch (d) {
    case TSqlDialect::Oracle: return "Oracle";
    case TSqlDialect::MSSQL: return "MSSQL";
    default: return "InterBase";
  }
}

TSqlDialect ParseSqlDialect(const std::string& name) {
  for (const char* n : {"InterBase", "Firebird", "IB"})
    if (SameText(name, n)) return TSqlDialect::InterBase;
  if (SameText(name, "Oracle")) return TSqlDialect::Oracle;
  for (const char* n : {"MSSQL", "SQLServer"})
    if (SameText(name, n)) return TSqlDialect::MSSQL;
  throw EIllegalArgumentException("", "ParseSqlDialect", "unknown SQL dialect \"" + name + "\"");
}

int ParseLockTimeout(const std::string& text) {
  std::int64_t n = 0;
  // The range is checked on 64 bits before the cast: 4294967297 is refused here, where narrowing
  // first could turn it into 1.
  if (!TryTextToInt64(Trim(text), n) || n < 0 || n > 3600)
    throw EIllegalArgumentException("", "ParseLockTimeout",
                                    "the lock timeout must be a whole number of seconds from 0 to 3600, got \"" + text +
                                        "\"");
  return static_cast<int>(n);
}

TDbSettings TDbSettings::FromSystemProperties() {
  TDbSettings s;
  auto take = [](const char* name, std::string& into) {
    // Has alone decides, so an empty text would be taken too, unlike in ApplyEnvironment.
    if (SystemProperties::Has(name)) into = SystemProperties::Get(name);
  };
  take("Database", s.Database);
  take("Database.User", s.User);
  take("Database.Password", s.Password);
  take("Database.Role", s.Role);
  take("Database.CharSet", s.CharSet);
  if (SystemProperties::Has("Database.Dialect")) s.Dialect = ParseSqlDialect(SystemProperties::Get("Database.Dialect"));
  if (SystemProperties::Has("Database.LockTimeout"))
    s.LockTimeout = ParseLockTimeout(SystemProperties::Get("Database.LockTimeout"));
  return s;
}

void TDbSettings::ApplyEnvironment() {
  auto take = [](const char* name, std::string& into) {
    if (const char* v = std::getenv(name); v && *v) into = v;
  };
  take("VANTOR_DB", Database);
  take("VANTOR_DB_USER", User);
  take("VANTOR_DB_PASSWORD", Password);
  take("VANTOR_DB_ROLE", Role);
  if (const char* v = std::getenv("VANTOR_DB_DIALECT"); v && *v) Dialect = ParseSqlDialect(v);
  if (const char* v = std::getenv("VANTOR_DB_LOCK_TIMEOUT"); v && *v) LockTimeout = ParseLockTimeout(v);
}

bool TDbSettings::IsRemote() const {
  // "host:path" and "host/port:path"; a one-letter drive ("C:\...") and a
  // path whose colon comes after its first slash ("/data/a:b.fdb") are local.
  auto colon = Database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // "C:\a.fdb" has its colon at 1 and a slash at 2, so it is a drive; "C:a.fdb" passes on as host
  // "C".
  if (colon == 1 && Database.size() > 2 && (Database[2] == '\\' || Database[2] == '/')) return false;
  // The first character decides: "./a:b.fdb" is local, "srv/3050:/a.fdb" remote.
  return Database[0] != '/' && Database[0] != '.';
}

}  // namespace vt
