#include "platform/host/DbProject.h"

#include <memory>
#include <optional>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/IniFile.h"
#include "platform/host/Progress.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"

namespace vt {

namespace {

class TDatabaseGenerator : public TBaseObject, public virtual IGEN {
 public:
  explicit TDatabaseGenerator(Ptr<TQueryManager> qm) : qm_(std::move(qm)) {}

  Variant Gen(const std::string& generatorName, int count) override {
    if (count < 1) throw EIllegalArgumentException("TDatabaseGenerator", "Gen", "количество значений меньше 1");
    std::vector<Variant> values;
    values.reserve(static_cast<std::size_t>(count));
    if (qm_->GetDialect() == TSqlDialect::Oracle) {
      // A sequence gives one value per call.
      for (int i = 0; i < count; ++i)
        values.emplace_back(static_cast<long long>(NextGeneratorValue(*qm_, generatorName, 1)));
    } else {
      // One step of count reserves the whole block.
      const std::int64_t last = NextGeneratorValue(*qm_, generatorName, count);
      for (int i = count - 1; i >= 0; --i) values.emplace_back(static_cast<long long>(last - i));
    }
    return Variant::ArrayOf(std::move(values));
  }

 protected:
  void DoFinalize() override { qm_ = nullptr; }

 private:
  Ptr<TQueryManager> qm_;
};

}  // namespace

std::int64_t NextGeneratorValue(TQueryManager& queryManager, const std::string& generatorName, int step) {
  queryManager.ProcessQuery(true, GeneratorSelectText(queryManager.GetDialect(), generatorName, step));
  Ptr<TStaticSet> r = queryManager.GetSource();
  if (!r || r->RecordCount() != 1)
    throw EDatabaseError("", "NextGeneratorValue", "RecordCount <> 1");
  return r->Value(0, "Gen").AsInt64();
}

Ptr<IGEN> NewDatabaseGenerator(Ptr<TQueryManager> queryManager) {
  if (!queryManager) throw EIllegalArgumentException("NewDatabaseGenerator", "", "no query manager");
  return Ptr<IGEN>(Make<TDatabaseGenerator>(std::move(queryManager)));
}

void BindSessionLogin(TQueryManager& queryManager, const std::string& login) {
  // Only Firebird keeps session values; another server keeps its own user.
  if (queryManager.GetDialect() == TSqlDialect::Oracle) return;
  queryManager.ResetParams();
  queryManager.CheckParamData("Login", TDbFieldType::String, 255, login);
  queryManager.ProcessQuery(true, "select rdb$set_context('USER_SESSION', 'VANTOR_LOGIN', ?) from rdb$database");
  queryManager.ResetParams();
}

Ptr<IProject> OpenDatabaseProject(const TProjectConfig& config) {
  auto db = Make<TDatabase>(config.Database);
  db->Open();
  auto qm = Make<TQueryManager>(db);

  Ptr<IProject> p = NewEmptyProject();
  p->SetProjectName(config.ProjectName);
  p->SetQueryManager(Ptr<IInterface>(qm));
  p->SetDatabaseKind(config.Database.Dialect == TSqlDialect::Oracle ? 1 : 0);
  const std::string login = config.UserLogin.empty() ? OsLoginName() : config.UserLogin;
  // The rows this connection writes carry the bound login as their author.
  if (!config.UserLogin.empty()) BindSessionLogin(*qm, config.UserLogin);
  if (config.UserID == 0 && config.UserIDOfLogin) {
    // Most jobs never ask for the user's ID: it is looked up when first
    // asked, through a query manager of its own over the same connection,
    // so that no statement under way loses its parameters.
    auto lookUp = [userIDOfLogin = config.UserIDOfLogin, db, login] {
      auto own = Make<TQueryManager>(db);
      return userIDOfLogin(*own, login);
    };
    p->SetRightInfo(Ptr<IRightInfo>(NewRightInfoOfLogin(login, lookUp, config.Admin)));
  } else {
    p->SetRightInfo(Ptr<IRightInfo>(NewRightInfo(login, config.UserID, config.Admin)));
  }
  if (config.RightGrantsOfLogin)
    if (auto setup = Query<IRightInfoSetup>(p->RightInfo())) {
      // Read once, when the first question comes, like the user's ID.
      auto grants = std::make_shared<std::optional<std::vector<TRightGrant>>>();
      setup->SetRightCheck([grantsOf = config.RightGrantsOfLogin, db, login, admin = config.Admin, grants](
                               int right, const Variant&, std::int64_t objectID, std::int64_t classID, int) {
        if (admin) return true;
        if (!*grants) {
          auto own = Make<TQueryManager>(db);
          *grants = grantsOf(*own, login);
        }
        for (const TRightGrant& g : **grants)
          if (g.Right == right && g.ClassID == classID && (g.ObjectID == 0 || (objectID != 0 && g.ObjectID == objectID)))
            return true;
        return false;
      });
    }
  p->SetRegistry(NewRegistry(config.RegistryFile));
  Ptr<IIniFile> ini = config.IniFile.empty() ? GetAppIniFile() : NewIniFile(config.IniFile);
  p->SetIniFile(ini ? ini : NewIniFile(""));
  p->SetScriptExecutor(Ptr<IDravoScriptExecutor>(NewDravoScriptExecutor()));
  p->SetGenerator(NewDatabaseGenerator(qm));
  // The libraries the host loads reach its connection through its query
  // manager's face.
  OfferHostQueryManager(*p);
  // The login the project is bound with, and progress shown on the terminal.
  p->SetService(kDataBaseConnectService, Ptr<IInterface>(NewDataBaseConnect(login)));
  p->SetService(kProgressService, Ptr<IInterface>(NewTerminalProgress()));
  // The workplace's reference books over the tables of the same database.
  p->SetService(kHandBookCollectionService, Ptr<IInterface>(NewHandBookCollection(qm)));
  return p;
}

Ptr<TQueryManager> ProjectQueryManager(IProject* project) {
  if (!project) return nullptr;
  return Query<TQueryManager>(project->QueryManager());
}

}  // namespace vt
