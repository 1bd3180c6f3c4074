#pragma once
// The host's project object: what the workplace gives the system — the
// query manager, the current user and his rights, the current budget, the
// configuration registry, the application's INI file, the script executor,
// the dialogs and alerts, the identifier generator, and further named
// services. A service the project does not offer answers nil.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct IRegistry;
struct IIniFile;
struct IDravoScriptExecutor;
struct IDialogs;
struct IAlertService;

// The current user as the host knows him.
struct IRightInfo : virtual IInterface {
  virtual std::string Login() = 0;
  virtual std::int64_t UserID() = 0;
  virtual bool IsAdmin() = 0;
  virtual std::vector<std::string> Groups() = 0;
  // The host's rights query: whether the user has the right on the object
  // (objectID 0: on the whole class).
  virtual bool CheckRight(int right, const Variant& object, std::int64_t objectID, std::int64_t classID, int flags) = 0;
};

using TRightCheck =
    std::function<bool(int right, const Variant& object, std::int64_t objectID, std::int64_t classID, int flags)>;

// Rights information with set values. An administrator has every right;
// otherwise a right is granted per class and object (object 0 grants it on
// the whole class); a check routine, when set, answers instead.
struct IRightInfoSetup : virtual IRightInfo {
  virtual void SetUser(const std::string& login, std::int64_t userID) = 0;
  virtual void SetAdmin(bool admin) = 0;
  virtual void SetGroups(std::vector<std::string> groups) = 0;
  virtual void Grant(int right, std::int64_t classID, std::int64_t objectID = 0) = 0;
  virtual void Revoke(int right, std::int64_t classID, std::int64_t objectID = 0) = 0;
  virtual void SetRightCheck(TRightCheck check) = 0;
};
Ptr<IRightInfoSetup> NewRightInfo(const std::string& login = "", std::int64_t userID = 0, bool admin = false);
// The same, with the user's ID answered by userIDOf when it is first asked
// (a user set before that is kept instead).
Ptr<IRightInfoSetup> NewRightInfoOfLogin(const std::string& login, std::function<std::int64_t()> userIDOf,
                                        bool admin = false);

// The host's administrator logins: users of these logins see every budget
// and may edit every layer without a rights query (compared exactly; both
// libraries read them). Default: "KOVRAT". A process setting:
// ResetProcessSettings restores the default.
std::vector<std::string> BudgetAdminLogins();
void SetBudgetAdminLogins(std::vector<std::string> logins);
// Whether the login is one of them (an empty login never is).
bool IsAdminLogin(const std::string& login);

// The host's generator of identifiers: count new values of the named
// generator, answered as a one-dimensional array (the last element is the
// newest value).
struct IGEN : virtual IInterface {
  virtual Variant Gen(const std::string& generatorName, int count) = 0;
};

using TGenFunction = std::function<Variant(const std::string& generatorName, int count)>;
// A generator over a routine (the database layer supplies one).
Ptr<IGEN> NewGenerator(TGenFunction gen);
// A generator counting in memory from the given start (first value start+1),
// one counter per generator name; for runs without a database.
Ptr<IGEN> NewMemoryGenerator(std::int64_t start = 0);

struct IProject : virtual IInterface {
  // Name of the project (the root the host keeps its scripts under).
  virtual std::string ProjectName() = 0;
  virtual void SetProjectName(const std::string& name) = 0;

  // The query manager that runs the project's SQL.
  virtual Ptr<IInterface> QueryManager() = 0;
  virtual void SetQueryManager(Ptr<IInterface> queryManager) = 0;
  // Kind of the project's database (1 Oracle, 0 unknown).
  virtual int DatabaseKind() = 0;
  virtual void SetDatabaseKind(int kind) = 0;

  // The current user.
  virtual Ptr<IRightInfo> RightInfo() = 0;
  virtual void SetRightInfo(Ptr<IRightInfo> rightInfo) = 0;
  std::string CurrentUserLogin();    // "" without rights information
  std::int64_t CurrentUserID();      // 0 without rights information

  // The current budget, -1 when none is chosen.
  virtual std::int64_t CurrentBudget() = 0;
  virtual void SetCurrentBudget(std::int64_t budget) = 0;

  virtual Ptr<IRegistry> Registry() = 0;
  virtual void SetRegistry(Ptr<IRegistry> registry) = 0;
  virtual Ptr<IIniFile> IniFile() = 0;
  virtual void SetIniFile(Ptr<IIniFile> iniFile) = 0;
  virtual Ptr<IDravoScriptExecutor> ScriptExecutor() = 0;
  virtual void SetScriptExecutor(Ptr<IDravoScriptExecutor> executor) = 0;
  // The project's dialogs; the process's dialog service unless set.
  virtual Ptr<IDialogs> Dialogs() = 0;
  virtual void SetDialogs(Ptr<IDialogs> dialogs) = 0;
  virtual Ptr<IAlertService> Alerts() = 0;
  virtual void SetAlerts(Ptr<IAlertService> alerts) = 0;
  virtual Ptr<IGEN> Generator() = 0;
  virtual void SetGenerator(Ptr<IGEN> generator) = 0;

  // Further host services by name (modal forms, progress ...); names are
  // compared ignoring case; nil removes one.
  virtual Ptr<IInterface> GetService(const std::string& name) = 0;
  virtual void SetService(const std::string& name, Ptr<IInterface> service) = 0;
  template <class T>
  Ptr<T> GetServiceAs(const std::string& name) {
    return Query<T>(GetService(name));
  }
};

// A project with an empty in-memory registry, the application's INI file
// (or one without file), a script executor and no other service.
Ptr<IProject> NewProject();
// A project with nothing in it.
Ptr<IProject> NewEmptyProject();

}  // namespace vt
