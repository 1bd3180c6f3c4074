#pragma once
// The host's project bound to a database: a connection and its query
// manager, the current user, the configuration registry kept in a file, the
// application's INI file and the generator of identifiers over the
// database's generators.

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/DbSettings.h"
#include "platform/host/Project.h"

namespace vt {

class TQueryManager;
class TStaticSet;

// The next value of a database generator (one step of the given size; for
// Oracle a sequence keeps its own step) drawn through the query manager with
// the select of its dialect ("select Gen_Id(G_Shared, 1) Gen from Single").
// Raises EDatabaseError when the select does not give exactly one row, and
// EIllegalArgumentException for a generator name that is not an identifier.
std::int64_t NextGeneratorValue(TQueryManager& queryManager, const std::string& generatorName, int step = 1);

// IGEN over the database's generators. Gen(name, count) reserves count
// values at once (one Gen_Id step of count) and answers them in ascending
// order; the last element is the newest value. A count below 1 raises
// EIllegalArgumentException.
Ptr<IGEN> NewDatabaseGenerator(Ptr<TQueryManager> queryManager);

// One right the host grants a user: the right on one object of a class, or
// (ObjectID 0) on every object of it.
struct TRightGrant {
  int Right = 0;
  std::int64_t ClassID = 0;
  std::int64_t ObjectID = 0;
  // The user is excluded from the right on that object (his groups'
  // grants of it do not count).
  bool Reject = false;
};

struct TProjectConfig {
  TDbSettings Database;      // connection (the password comes from here, never from a command line)
  std::string UserLogin;     // current user; empty: the process's login name
  std::int64_t UserID = 0;    // 0: asked of UserIDOfLogin (when first needed) when it is set
  bool Admin = false;
  // The host's way from the login to the user's ID in the database it
  // opened (0 for an unknown login).
  std::function<std::int64_t(TQueryManager& queryManager, const std::string& login)> UserIDOfLogin;
  // The host's way from the login to the rights it grants him in that
  // database. When set, the rights query of the project's rights
  // information answers from them (read when first asked; an administrator
  // has every right); otherwise it answers from the grants made on it.
  std::function<std::vector<TRightGrant>(TQueryManager& queryManager, const std::string& login)> RightGrantsOfLogin;
  // When set, the rights the database keeps (tables DBRights, UsersRights
  // and GroupsRights over the users and groups layers) are granted too.
  bool DatabaseRights = false;
  std::string RegistryFile;  // configuration registry file; empty: kept in memory
  std::string IniFile;       // INI file; empty: the application's "<program>.ini"
  std::string ProjectName;
};

// The layers of the users and of their groups (records "ID"; fields
// "ЛогинПользователя" and "СсылкаНаПользователя", "СсылкаНаГруппу").
inline constexpr const char* kUsersLayerAlias = "Платформа.Права.Пользователи";
inline constexpr const char* kUserGroupsLayerAlias = "Платформа.Права.ГруппыПользователей";

// The rows of a layer of the database read as the columns of the named
// fields (C0, C1 ...) after "ID", ordered by ID; nil when the layer, its
// store or a field is missing. Outside values are bound parameters; the
// column names come from the layer's description and must be identifiers.
Ptr<TStaticSet> LayerColumns(TQueryManager& qm, const std::string& alias, const std::vector<std::string>& fieldNames);

// The rights the database keeps for the login's user (found by his login
// in the users layer, letter case ignored) and for each group he is in:
// rows of UsersRights (UserRef the user's record) and GroupsRights
// (GroupRef the group's record), each naming a right of DBRights (its
// number "RightNo" on the object kind "ObjectKind") on one object
// "ObjectID" (0: every object of the kind). Empty for an unknown login or
// a database without those tables.
std::vector<TRightGrant> DatabaseRightGrants(TQueryManager& qm, const std::string& login);
// Whether the grants hold the right on the object of the class.
bool GrantsHold(const std::vector<TRightGrant>& grants, int right, std::int64_t objectID, std::int64_t classID);

// Connects to the database (raising EDatabaseError when that fails) and
// makes a project holding its query manager (of the configured dialect), the
// user's rights information, the registry (loaded from its file when the
// file exists; a malformed file raises ERegistryError), the INI file, a
// script executor and the database generator. DatabaseKind is 1 for the
// Oracle dialect, else 0.
Ptr<IProject> OpenDatabaseProject(const TProjectConfig& config);

// Names the login as the author of what the connection writes from now on
// (the session value VANTOR_LOGIN the bookkeeping triggers read); the
// project of a configuration with a user login is bound so when opened.
void BindSessionLogin(TQueryManager& queryManager, const std::string& login);

// The query manager a project holds, nil when it holds none of ours.
Ptr<TQueryManager> ProjectQueryManager(IProject* project);

}  // namespace vt
