/*
 * Holds what a running project shares with its parts: registry, ini file, script executor,
 * dialogs, generator, user rights and services kept by name. Most setters just store a reference,
 * but changing the registry or the executor also joins the two, and the registry setter renews the
 * data exchange service that depends on it. The file also supplies the rights object, which
 * answers from a check function, an administrator flag or stored grants, two kinds of ID
 * generator, and the locked list of administrator logins shared by the whole process.
 */
#include "platform/host/Project.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/host/Dialogs.h"
#include "platform/host/IniFile.h"
#include "platform/host/Registry.h"
#include "platform/host/RegistryExchange.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

struct TAdminLogins {
  std::mutex lock;
  std::vector<std::string> logins{"KOVRAT"};
};

TAdminLogins& AdminLogins() {
  // Built on first use and never deleted, so the reset callback registered here can keep the bare
  // pointer. A reset puts the default list back under the same lock the readers take.
  static TAdminLogins* a = [] {
    auto* p = new TAdminLogins;
    RegisterSettingReset([p] {
      std::lock_guard<std::mutex> g(p->lock);
      p->logins = {"KOVRAT"};
    });
    return p;
  }();
  return *a;
}

class TRightInfoImpl : public TBaseObject, public virtual IRightInfoSetup {
 public:
  TRightInfoImpl(std::string login, std::int64_t id, bool admin) : login_(std::move(login)), id_(id), admin_(admin) {}
  // The ID stays 0 until UserID first runs the look-up, so creating the object costs no query.
  TRightInfoImpl(std::string login, std::function<std::int64_t()> userIDOf, bool admin)
      : login_(std::move(login)), id_(0), admin_(admin), userIDOf_(std::move(userIDOf)) {}

  std::string Login() override { return login_; }
  std::int64_t UserID() override {
    if (userIDOf_) {
      // Taken out first: the look-up is made once, and a user set while it
      // runs is not overwritten.
      auto userIDOf = std::move(userIDOf_);
      // A moved-from std::function may still test as set, so it is emptied explicitly; otherwise a
      // later UserID call could enter this branch again.
      userIDOf_ = nullptr;
      id_ = userIDOf();
    }
    return id_;
  }
  bool IsAdmin() override { return admin_; }
  std::vector<std::string> Groups() override { return groups_; }

  bool CheckRight(int right, const Variant& object, std::int64_t objectID, std::int64_t classID, int flags) override {
    // A check function replaces all the rules below, the administrator flag included; object and
    // flags matter only to it.
    if (check_) return check_(right, object, objectID, classID, flags);
    if (admin_) return true;
    // A grant stored with object 0 covers the whole class. After Grant(2, 7, 0) a check of right 2
    // passes for class 7 and object 55; after Grant(2, 7, 55) it passes for object 55 but not for
    // 56 or 0.
    return grants_.count({right, classID, 0}) > 0 || (objectID != 0 && grants_.count({right, classID, objectID}) > 0);
  }

  void SetUser(const std::string& login, std::int64_t userID) override {
    // Drops a look-up still waiting, which would otherwise replace the ID given here on the next
    // UserID call. The administrator flag, groups and grants stay as they were.
    userIDOf_ = nullptr;
    login_ = login;
    id_ = userID;
  }
  void SetAdmin(bool admin) override { admin_ = admin; }
  void SetGroups(std::vector<std::string> groups) override { groups_ = std::move(groups); }
  void Grant(int right, std::int64_t classID, std::int64_t objectID) override { grants_.insert({right, classID, objectID}); }
  // Removes just this exact entry: revoking object 55 leaves a grant for its whole class in force,
  // so 55 still passes.
  void Revoke(int right, std::int64_t classID, std::int64_t objectID) override { grants_.erase({right, classID, objectID}); }
  void SetRightCheck(TRightCheck check) override { check_ = std::move(check); }

 private:
  std::string login_;
  std::int64_t id_;
  bool admin_;
  std::function<std::int64_t()> userIDOf_;  // the user's ID until it is first asked
  std::vector<std::string> groups_;
  std::set<std::tuple<int, std::int64_t, std::int64_t>> grants_;
  TRightCheck check_;
};

class TFunctionGenerator : public TBaseObject, public virtual IGEN {
 public:
  explicit TFunctionGenerator(TGenFunction gen) : gen_(std::move(gen)) {}
  Variant Gen(const std::string& generatorName, int count) override { return gen_(generatorName, count); }

 private:
  TGenFunction gen_;
};

class TMemoryGenerator : public TBaseObject, public virtual IGEN {
 public:
  explicit TMemoryGenerator(std::int64_t start) : start_(start) {}
  Variant Gen(const std::string& generatorName, int count) override {
    if (count < 1) throw EIllegalArgumentException("TMemoryGenerator", "Gen", "количество значений меньше 1");
    // Names differing only in case share a counter, and try_emplace leaves an existing one
    // untouched. The counter holds the last number given out: with start 10 a call for 3 values
    // returns 11, 12 and 13, and the next call begins at 14.
    auto it = counters_.try_emplace(UpperCase(generatorName), start_).first;
    std::vector<Variant> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.emplace_back(static_cast<long long>(++it->second));
    return Variant::ArrayOf(std::move(values));
  }

 private:
  std::int64_t start_;
  std::map<std::string, std::int64_t> counters_;
};

class TProject : public TBaseObject, public virtual IProject {
 public:
  std::string ProjectName() override { return name_; }
  void SetProjectName(const std::string& name) override { name_ = name; }

  Ptr<IInterface> QueryManager() override { return queryManager_; }
  void SetQueryManager(Ptr<IInterface> queryManager) override { queryManager_ = std::move(queryManager); }
  int DatabaseKind() override { return dbKind_; }
  void SetDatabaseKind(int kind) override { dbKind_ = kind; }

  Ptr<IRightInfo> RightInfo() override { return rightInfo_; }
  void SetRightInfo(Ptr<IRightInfo> rightInfo) override { rightInfo_ = std::move(rightInfo); }

  std::int64_t CurrentBudget() override { return budget_; }
  void SetCurrentBudget(std::int64_t budget) override { budget_ = budget; }

  Ptr<IRegistry> Registry() override { return registry_; }
  void SetRegistry(Ptr<IRegistry> registry) override {
    registry_ = std::move(registry);
    // Both setters bind, so registry and executor may be set in either order. A nil registry is
    // passed on too, so the executor does not keep the old one.
    bindMacros();
    // Next to its registry the project offers the registry's data exchange.
    SetService(kRegistryDataExchangeService,
               registry_ ? Ptr<IInterface>(NewRegistryDataExchange(registry_)) : Ptr<IInterface>());
  }
  Ptr<IIniFile> IniFile() override { return ini_; }
  void SetIniFile(Ptr<IIniFile> iniFile) override { ini_ = std::move(iniFile); }
  Ptr<IDravoScriptExecutor> ScriptExecutor() override { return executor_; }
  void SetScriptExecutor(Ptr<IDravoScriptExecutor> executor) override {
    executor_ = std::move(executor);
    bindMacros();
  }
  // The qualifier is needed: inside the class the bare name means this method, which would call
  // itself.
  Ptr<IDialogs> Dialogs() override { return dialogs_ ? dialogs_ : vt::Dialogs(); }
  void SetDialogs(Ptr<IDialogs> dialogs) override { dialogs_ = std::move(dialogs); }
  Ptr<IAlertService> Alerts() override { return alerts_; }
  void SetAlerts(Ptr<IAlertService> alerts) override { alerts_ = std::move(alerts); }
  Ptr<IGEN> Generator() override { return generator_; }
  void SetGenerator(Ptr<IGEN> generator) override { generator_ = std::move(generator); }

  Ptr<IInterface> GetService(const std::string& name) override { return services_->Get(name); }
  void SetService(const std::string& name, Ptr<IInterface> service) override {
    if (service)
      services_->Put(name, std::move(service));
    else
      services_->Remove(name);
  }

 protected:
  // Fields are cleared directly, not through the setters, which would bind macros and create
  // services again. The service map is emptied but kept, so GetService still has a map to ask.
  void DoFinalize() override {
    queryManager_ = nullptr;
    rightInfo_ = nullptr;
    registry_ = nullptr;
    ini_ = nullptr;
    executor_ = nullptr;
    dialogs_ = nullptr;
    alerts_ = nullptr;
    generator_ = nullptr;
    services_->Clear();
  }

 private:
  // An executor that runs the registry's macros reads them from the
  // project's registry.
  void bindMacros() {
    if (auto source = Query<IDravoMacroSource>(executor_)) source->SetRegistry(registry_);
  }

  std::string name_;
  Ptr<IInterface> queryManager_;
  int dbKind_ = 0;
  Ptr<IRightInfo> rightInfo_;
  std::int64_t budget_ = -1;
  Ptr<IRegistry> registry_;
  Ptr<IIniFile> ini_;
  Ptr<IDravoScriptExecutor> executor_;
  Ptr<IDialogs> dialogs_;
  Ptr<IAlertService> alerts_;
  Ptr<IGEN> generator_;
  Ptr<TInterfaceMap> services_ = Make<TInterfaceMap>();
};

}  // namespace

std::string IProject::CurrentUserLogin() {
  Ptr<IRightInfo> r = RightInfo();
  return r ? r->Login() : std::string();
}

std::int64_t IProject::CurrentUserID() {
  // This may run the rights object's delayed look-up, so the first call can be slow or throw.
  Ptr<IRightInfo> r = RightInfo();
  return r ? r->UserID() : 0;
}

Ptr<IRightInfoSetup> NewRightInfo(const std::string& login, std::int64_t userID, bool admin) {
  return Ptr<IRightInfoSetup>(Make<TRightInfoImpl>(login, userID, admin));
}

Ptr<IRightInfoSetup> NewRightInfoOfLogin(const std::string& login, std::function<std::int64_t()> userIDOf, bool admin) {
  if (!userIDOf) return NewRightInfo(login, 0, admin);
  return Ptr<IRightInfoSetup>(Make<TRightInfoImpl>(login, std::move(userIDOf), admin));
}

Ptr<IGEN> NewGenerator(TGenFunction gen) {
  // Refused here, where the caller's mistake is visible; otherwise the first Gen call would throw
  // std::bad_function_call.
  if (!gen) throw EIllegalArgumentException("NewGenerator", "", "пустая процедура генератора");
  return Ptr<IGEN>(Make<TFunctionGenerator>(std::move(gen)));
}

Ptr<IGEN> NewMemoryGenerator(std::int64_t start) { return Ptr<IGEN>(Make<TMemoryGenerator>(start)); }

Ptr<IProject> NewEmptyProject() { return Ptr<IProject>(Make<TProject>()); }

// Query manager, rights, alerts and generator stay nil until the host sets them, and the current
// budget stays -1.
Ptr<IProject> NewProject() {
  Ptr<IProject> p = NewEmptyProject();
  p->SetRegistry(NewRegistry());
  Ptr<IIniFile> ini = GetAppIniFile();
  p->SetIniFile(ini ? ini : NewIniFile(""));
  p->SetScriptExecutor(Ptr<IDravoScriptExecutor>(NewDravoScriptExecutor()));
  return p;
}

std::vector<std::string> BudgetAdminLogins() {
  auto& a = AdminLogins();
  std::lock_guard<std::mutex> g(a.lock);
  // Returns a copy made under the lock, so callers such as IsAdminLogin can walk it without
  // holding the lock.
  return a.logins;
}

void SetBudgetAdminLogins(std::vector<std::string> logins) {
  auto& a = AdminLogins();
  std::lock_guard<std::mutex> g(a.lock);
  a.logins = std::move(logins);
}

bool IsAdminLogin(const std::string& login) {
  // An empty login is refused even if the list contains one. The comparison below is exact, so
  // letter case matters.
  if (login.empty()) return false;
  for (const std::string& admin : BudgetAdminLogins())
    if (admin == login) return true;
  return false;
}

}  // namespace vt
