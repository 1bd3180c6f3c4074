#pragma once
// The jobs of the host program that work on the database.

#include <iosfwd>
#include <string>
#include <vector>

#include "apps/HostOptions.h"
#include "platform/host/DbProject.h"

namespace vt::host {

// Connection settings of the command line: the engine's defaults, then the
// system properties, the registry file's node "Database" (entries "Path",
// "User", "Role", "CharSet", "Dialect", "LockTimeout"), the environment
// (VANTOR_DB, VANTOR_DB_USER, VANTOR_DB_PASSWORD, VANTOR_DB_ROLE,
// VANTOR_DB_DIALECT, VANTOR_DB_LOCK_TIMEOUT) and last --db. The password is
// taken only from the environment (or the engine's default): neither the
// command line nor the registry file carries it.
TDbSettings DbSettingsOf(const HostOptions& options);
// True for the jobs that only read (info, layers, open, fields, enums,
// entities, links, calc, formulas, pool, the list of versions, show --png /
// --tree).
bool IsReadOnlyJob(const HostOptions& options);
// The "ID" of the user of the login (letter case ignored) in the layer
// "Платформа.Права.Пользователи" of the database; 0 when there is none.
std::int64_t UserIDOfLogin(TQueryManager& queryManager, const std::string& login);
// The host's rights on objects: the layer whose rows grant a login (letter
// case ignored) a right on an object of a class (0: on every object).
inline constexpr const char* kUserRightsOnObjectsAlias = "Платформа.Права.ПраваПользователейНаОбъекты";
// The rights the rows of that layer grant the login; none when the
// database has no such layer.
std::vector<TRightGrant> RightGrantsOfLogin(TQueryManager& queryManager, const std::string& login);
// The project configuration of the command line; Database.Database is empty
// when no database was named anywhere. A job that only reads gets a
// connection for reading (TDbSettings::ReadOnly). The user's ID is looked
// up by his login (UserIDOfLogin) when it is first asked, his rights on
// objects (RightGrantsOfLogin) when the first is asked about.
TProjectConfig ProjectConfigOf(const HostOptions& options);

// Creates a database file (or server database) from the built-in schema and
// demo scripts, keeping the edition (1 tolvar, 2 kelv, 3 server) with it;
// raises EDatabaseError when it exists already or the engine refuses.
// Writes one line about the result to out.
void CreateDemoDatabase(const TDbSettings& settings, int edition, std::ostream& out);

// What binds a run to its database: a --user the users layer does not know
// (when the database has users) and an --edition other than the one the
// database keeps are refused (info and layers, which read no rows, may
// show any edition). Empty when the binding holds (or the database
// cannot be asked: the job reports that itself); else the one-line reason.
std::string CheckBinding(const HostOptions& options);

// Writes what the project's database holds: the layers (ID, alias, name,
// table, number of fields and of data rows) and the installation properties
// of the layer "Платформа.Свойства".
void PrintProjectSummary(IProject& project, std::ostream& out);

// Writes a table: the header line, a rule and one line per row, columns
// padded to their widest cell (in characters), then "rows: N".
void PrintTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                std::ostream& out);

// The --where pairs as the arrays the library entry points take.
struct WhereArgs {
  std::vector<const char*> fields, values;
  explicit WhereArgs(const HostOptions& o) : WhereArgs(o.where) {}
  // Any FIELD=VALUE list (--where, --set) as two arrays of texts.
  explicit WhereArgs(const std::vector<std::pair<std::string, std::string>>& pairs);
  int Count() const { return static_cast<int>(fields.size()); }
};

// A job on one layer: checks its one alias argument and the database and
// fills config; false (a message on standard error) when one is missing.
bool NeedAliasAndDatabase(const HostOptions& o, const char* job, TProjectConfig& config);

}  // namespace vt::host
