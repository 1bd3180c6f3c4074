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
#include "platform/host/Output.h"
#include "platform/host/Progress.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/StoredAttrManager.h"
#include "platform/text/Text.h"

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

// The rows of a layer of the database read as the columns of the named
// fields (C0, C1 ...), ordered by ID; nil when the layer, its store or a
// field is missing. Every outside value is a bound parameter; the column
// names come from the layer's description and must be identifiers.
Ptr<TStaticSet> LayerColumns(TQueryManager& qm, const std::string& alias, const std::vector<std::string>& fieldNames) {
  qm.ResetParams();
  qm.CheckParamData("Alias", TDbFieldType::String, 255, UpperCase(alias));
  qm.ProcessQuery(true, "select ID, TableName from Vozadi where upper(Alias) = ?");
  Ptr<TStaticSet> layer = qm.GetSource();
  qm.ResetParams();
  if (!layer || layer->RecordCount() == 0) return nullptr;
  const std::int64_t layerID = layer->Value(0, "ID").AsInt64();
  const TLayerStore store = LayerStoreOf(layer->Value(0, "TableName").AsString(), layerID);
  if (!store.Valid) return nullptr;
  std::string columns;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    qm.CheckParamData("Layer", TDbFieldType::Integer, 4, static_cast<long long>(layerID));
    qm.CheckParamData("Name", TDbFieldType::String, 255, fieldNames[i]);
    qm.ProcessQuery(true, "select DBName from LayerFields where RecordIndex = ? and FieldName = ?");
    Ptr<TStaticSet> field = qm.GetSource();
    qm.ResetParams();
    if (!field || field->RecordCount() == 0) return nullptr;
    const std::string column = field->Value(0, "DBName").AsString();
    if (!IsSqlIdentifier(column)) return nullptr;
    columns += ", " + column + " C" + std::to_string(i);
  }
  qm.CheckParamData("LayerRef", TDbFieldType::Integer, 4, static_cast<long long>(store.Criterion));
  qm.ProcessQuery(true, "select ID" + columns + " from " + store.Table + " where LayerRef = ? order by ID");
  Ptr<TStaticSet> rows = qm.GetSource();
  qm.ResetParams();
  return rows;
}

namespace {

// The record ID of the login's user in the users layer (letter case
// ignored); 0 when the layer does not know him.
std::int64_t UserRecordOfLogin(TQueryManager& qm, const std::string& login) {
  Ptr<TStaticSet> users = LayerColumns(qm, kUsersLayerAlias, {"ЛогинПользователя"});
  for (int i = 0; users && i < users->RecordCount(); ++i)
    if (SameText(Trim(users->Value(i, "C0").AsString()), login)) return users->Value(i, "ID").AsInt64();
  return 0;
}

void AddGrants(TQueryManager& qm, const std::string& table, const std::string& ownerColumn, std::int64_t owner,
               std::vector<TRightGrant>& grants) {
  qm.ResetParams();
  qm.CheckParamData("Owner", TDbFieldType::Integer, 8, static_cast<long long>(owner));
  const bool users = table == "UsersRights";
  qm.ProcessQuery(true, "select r.RightNo, r.ObjectKind, g.ObjectID" +
                            std::string(users ? ", coalesce(g.IsReject, 0)" : ", 0") + " from " + table +
                            " g join DBRights r on r.ID = g.RightRef where g." + ownerColumn + " = ? order by g.ID");
  Ptr<TStaticSet> rows = qm.GetSource();
  qm.ResetParams();
  for (int i = 0; rows && i < rows->RecordCount(); ++i) {
    const Variant object = rows->Value(i, 2);
    const Variant reject = rows->Value(i, 3);
    grants.push_back({static_cast<int>(rows->Value(i, 0).AsInt64()), rows->Value(i, 1).AsInt64(),
                      object.IsNull() ? 0 : object.AsInt64(), !reject.IsNull() && reject.AsInt64() == 1});
  }
}

}  // namespace

std::vector<TRightGrant> DatabaseRightGrants(TQueryManager& qm, const std::string& login) {
  std::vector<TRightGrant> grants;
  if (Trim(login).empty()) return grants;
  try {
    const std::int64_t user = UserRecordOfLogin(qm, Trim(login));
    if (user == 0) return grants;
    AddGrants(qm, "UsersRights", "UserRef", user, grants);
    Ptr<TStaticSet> groups = LayerColumns(qm, kUserGroupsLayerAlias, {"СсылкаНаПользователя", "СсылкаНаГруппу"});
    for (int i = 0; groups && i < groups->RecordCount(); ++i) {
      if (groups->Value(i, "C0").IsNull() || groups->Value(i, "C1").IsNull()) continue;
      if (groups->Value(i, "C0").AsInt64() == user) AddGrants(qm, "GroupsRights", "GroupRef", groups->Value(i, "C1").AsInt64(), grants);
    }
  } catch (const std::exception&) {
    // A database without the rights tables grants nothing.
    qm.ResetParams();
    grants.clear();
  }
  return grants;
}

bool GrantsHold(const std::vector<TRightGrant>& grants, int right, std::int64_t objectID, std::int64_t classID) {
  // An exclusion of the user on the object outweighs every grant.
  for (const TRightGrant& g : grants)
    if (g.Reject && g.Right == right && g.ClassID == classID && (g.ObjectID == 0 || g.ObjectID == objectID))
      return false;
  for (const TRightGrant& g : grants)
    if (!g.Reject && g.Right == right && g.ClassID == classID && (g.ObjectID == 0 || (objectID != 0 && g.ObjectID == objectID)))
      return true;
  return false;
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
  if (config.RightGrantsOfLogin || config.DatabaseRights)
    if (auto setup = Query<IRightInfoSetup>(p->RightInfo())) {
      // Read once, when the first question comes, like the user's ID: the
      // host's grants, then the rights the database keeps for the user and
      // for his groups.
      auto grants = std::make_shared<std::optional<std::vector<TRightGrant>>>();
      setup->SetRightCheck([grantsOf = config.RightGrantsOfLogin, fromTables = config.DatabaseRights, db, login,
                            admin = config.Admin, grants](int right, const Variant&, std::int64_t objectID,
                                                          std::int64_t classID, int) {
        if (admin) return true;
        if (!*grants) {
          auto own = Make<TQueryManager>(db);
          std::vector<TRightGrant> all = grantsOf ? grantsOf(*own, login) : std::vector<TRightGrant>{};
          if (fromTables)
            for (const TRightGrant& g : DatabaseRightGrants(*own, login)) all.push_back(g);
          *grants = std::move(all);
        }
        return GrantsHold(**grants, right, objectID, classID);
      });
    }
  // Registry entries written from now on name the signed-in user.
  SetRegistryUser(login);
  p->SetRegistry(NewRegistry(config.RegistryFile));
  Ptr<IIniFile> ini = config.IniFile.empty() ? GetAppIniFile() : NewIniFile(config.IniFile);
  p->SetIniFile(ini ? ini : NewIniFile(""));
  p->SetScriptExecutor(Ptr<IDravoScriptExecutor>(NewDravoScriptExecutor()));
  p->SetGenerator(NewDatabaseGenerator(qm));
  // The libraries the host loads reach its connection through its query
  // manager's face.
  OfferHostQueryManager(*p);
  // The login the project is bound with, and progress shown on the terminal.
  p->SetService(kDataBaseConnectService, Ptr<IInterface>(NewDataBaseConnect(login, config.Database.User,
                                                                              config.Database.Password)));
  p->SetService(kProgressService, Ptr<IInterface>(NewTerminalProgress()));
  // What work reports line by line goes to standard output.
  p->SetService(kOutputService, Ptr<IInterface>(NewTerminalOutput()));
  // The workplace's reference books over the tables of the same database,
  // and its numbered settings through the tools.
  Ptr<IHandBookCollection> handBooks = NewHandBookCollection(qm);
  p->SetService(kHandBookCollectionService, Ptr<IInterface>(handBooks));
  p->SetService(kDBToolsService, Ptr<IInterface>(NewDBTools(handBooks)));
  // The stored attributes of the workplace's objects, in its registry.
  OfferStoredAttrManager(*p);
  return p;
}

Ptr<TQueryManager> ProjectQueryManager(IProject* project) {
  if (!project) return nullptr;
  return Query<TQueryManager>(project->QueryManager());
}

}  // namespace vt
