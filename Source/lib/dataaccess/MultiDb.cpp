/*
 * Lets layers work with databases other than the project's own. Rows of two metadata layers,
 * connections and their users, become pool entries found by lower-cased database name and then by
 * local user. Each user entry holds one adapter, made on first request, and the adapter logs in
 * only when its data access is first asked for. InitModule_MultiDb installs the hooks through
 * which the layers manager reaches the pool. Adapters keep references to the pool and to their own
 * entries, and Refresh drops all of these, so a pointer obtained from the pool must not be kept
 * across a refresh.
 */
#include "lib/dataaccess/MultiDb.h"

#include <filesystem>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/ServiceQueryManagers.h"
#include "lib/dataaccess/ServiceQueryText.h"
#include "lib/dataaccess/WebDataAccess.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/EntityLists.h"
#include "lib/layer/BesideDatabase.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/servers/AppServer.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The metadata lists.
class TMDbMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;
};
// Not indexed by ID, unlike the connections' list: the users of a connection are found by scanning
// the rows for its reference.
class TMDbUsersMetaRecList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;
};

// The dataset of a metadata layer through the named entity manager.
TStaticSet* metadataRows(const std::string& alias) {
  // A missing entity manager raises, but a missing list or layer gives nil, so callers test the
  // result and Active before reading rows. The dataset belongs to the layer and is not to be
  // freed.
  Ptr<ILayersEntityManager> em = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  if (!em) throw Exception("TDataBasePool: менеджер сущностей LayersEntityManager не зарегистрирован");
  Ptr<ILayerEntityListEx> list = em->GetEntities(alias);
  ILayer* layer = list ? list->GetLayer() : nullptr;
  return layer ? layer->GetData() : nullptr;
}

// A missing field and a NULL both read as an empty string, so metadata without some column still
// loads.
std::string str(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}
// A database file named by a relative path in a connection's parameters
// lies beside the project's own database file (DatabaseBesideMain).
std::string besideMainDatabase(const std::string& path) { return DatabaseBesideMain(path); }

// The connection's parameters with the paths of its database files resolved.
std::string resolvedDbParams(const std::string& driverName, const std::string& dbType, const std::string& params) {
  // The kind decides what the text means: a bare file path, a web service's parameters left
  // untouched, or, for the remaining kinds, a comma-text list of name=value items handled below.
  switch (MDbKindOf(driverName, dbType)) {
    case TMDbKind::Dravo:
    case TMDbKind::ServicePort: return besideMainDatabase(params);  // the parameter is the file itself
    case TMDbKind::Web: return params;
    default: break;
  }
  std::vector<std::string> items = CommaTextToStrings(params);
  bool changed = false;
  for (std::string& item : items) {
    // For "PATH=base.gdb" eq is 4: "PATH" is compared, "base.gdb" is resolved, and the result goes
    // back after the kept "PATH=". Items without "=" stay as they are.
    const auto eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trim(item.substr(0, eq));
    if (!SameText(name, "SERVER NAME") && !SameText(name, "PATH")) continue;
    const std::string path = besideMainDatabase(item.substr(eq + 1));
    if (path == item.substr(eq + 1)) continue;
    item = item.substr(0, eq + 1) + path;
    changed = true;
  }
  // With no path changed the stored text is returned as it was, not split and joined again, which
  // could alter its quoting.
  return changed ? StringsToCommaText(items) : params;
}

// Tells whether the login text already sets an item, ignoring case and spaces around the name, so
// that connectDatabase does not add a second one.
bool hasLoginItem(const std::string& login, const char* name) {
  for (const auto& [item, value] : ParseLoginLines(login))
    if (SameText(Trim(item), name)) return true;
  return false;
}

// Missing and NULL read as 0, which the flag "СпроситьЛогинПароль" treats as "no".
int integer(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

}  // namespace

// The order of the tests matters. DRAVO and SERVICEPORT are decided by the driver alone, whatever
// the database type; MSSQL with REMOTEDB is RemoteDb, MSSQL with WEBSERVICE is Web, and MSSQL with
// another type is Default.
TMDbKind MDbKindOf(const std::string& driverName, const std::string& dbType) {
  if (SameText(driverName, "DRAVO")) return TMDbKind::Dravo;
  if (SameText(driverName, "SERVICEPORT")) return TMDbKind::ServicePort;
  if ((SameText(driverName, "ORACLE") || SameText(driverName, "INTRBASE") || SameText(driverName, "MSSQL")) &&
      SameText(dbType, "REMOTEDB"))
    return TMDbKind::RemoteDb;
  if (SameText(dbType, "WEBSERVICE")) return TMDbKind::Web;
  return TMDbKind::Default;
}

const char* MDbKindName(TMDbKind kind) {
  switch (kind) {
    case TMDbKind::Dravo: return "DRAVO";
    case TMDbKind::ServicePort: return "SERVICEPORT";
    case TMDbKind::RemoteDb: return "REMOTEDB";
    case TMDbKind::Web: return "WEBSERVICE";
    default: return "TolvarBase";
  }
}

TMDbUsersInfo::~TMDbUsersInfo() = default;

// ---------------------------------------------------------------------------
// TMDbAdapterImpl

TMDbAdapterImpl::TMDbAdapterImpl(TDataBasePool& pool, TMDbInfo& info, TMDbUsersInfo& user)
    : pool_(pool), info_(info), user_(user) {}

TMDbAdapterImpl::~TMDbAdapterImpl() {
  // The query manager goes first, then the data access.
  if (queryManager_) {
    // An exception leaving a destructor would end the process, so a failure of Finalize is dropped
    // and the release goes on.
    try {
      queryManager_->Finalize();
    } catch (...) {
    }
    queryManager_ = nullptr;
  }
  access_.reset();
}

// Connects on first use. When Initialize raises or finds no usable server object, access_ stays
// empty, so the next call tries again; in the second case the caller gets nil.
TLayerDataAccess* TMDbAdapterImpl::GetLayerDataAccess() {
  if (!access_) Initialize();
  return access_.get();
}

std::pair<std::string, std::string> TMDbAdapterImpl::Credentials() {
  std::string user = user_.RemoteUser, password = user_.RemotePwd;
  // The stored remote name and password serve as they are unless the user's row asks for a dialog
  // or has no remote name; then they only prefill the login controller.
  if (user_.ShowLoginDlg || user.empty()) {
    Ptr<IController> login = CreateController(kStandardLoginController);
    Ptr<IParamValues> bag = NewParams({{"ИмяБазыДанных", Variant(info_.DbName)},
                                       {"Примечание", Variant(info_.Comments)},
                                       {"ТипБазыДанных", Variant(info_.DbType)},
                                       {"ИмяТипаБазыДанных", Variant(info_.DriverName)},
                                       {"ИмяПользователя", Variant(user)},
                                       {"ПарольПользователя", Variant(password)}});
    try {
      // The bag works both ways: the controller reads the proposed values from it and leaves the
      // entered ones under the same names.
      login->Perform(bag.get());
    } catch (...) {
      // The password is removed from the bag on this way out as well as on the normal one, so the
      // bag does not carry it further.
      bag->Remove("ПарольПользователя");
      throw;
    }
    user = bag->Get_Value("ИмяПользователя").AsString();
    password = bag->Get_Value("ПарольПользователя").AsString();
    bag->Remove("ПарольПользователя");
  }
  return {user, password};
}

std::string TMDbAdapterImpl::GetLoginParams(const std::string& user, const std::string& password) {
  // The connection text itself selects the format: one that contains "SQLOLEDB", in exactly this
  // case, gets an OLE DB login. Any other gets the BDE text, with a fresh identifier from the
  // pool.
  if (info_.DbParams.find("SQLOLEDB") != std::string::npos) return OleDbLoginText(info_.DbParams, user, password);
  return BdeLoginText(info_.DbParams, info_.DriverName, pool_.GetNewId(), user, password);
}

// Connects through an automation server object. The object is checked before the credentials are
// asked for, so no login dialog appears when there is nothing to connect with.
void TMDbAdapterImpl::connectDatabase(const char* progId) {
  Ptr<IInterface> object = ClassRegistry().CreateObject(progId);
  Ptr<IDispatch> dispatch = Query<IDispatch>(object);
  Ptr<IAppServer> server = Query<IAppServer>(object);
  if (!dispatch || !server) return;  // no data access
  const auto [user, password] = Credentials();
  // If the text has no lock timeout of its own, one line is added below: a project timeout of 30
  // gives "LOCK TIMEOUT=30". Without a layers manager or its database nothing is added.
  std::string login = GetLoginParams(user, password);
  // The connection waits for rows another program holds as long as the
  // project's own connection does, unless its parameters say otherwise.
  if (info_.DbParams.find("SQLOLEDB") == std::string::npos && !hasLoginItem(login, "LOCK TIMEOUT"))
    if (Ptr<TLayersManager> manager = FindLayersManager())
      if (Ptr<TQueryManager> qm = manager->GetQueryManager(); qm && qm->Database())
        login += "LOCK TIMEOUT=" + std::to_string(qm->Database()->Settings().LockTimeout) + "\r\n";
  // Must come before Active, since setting Active opens the connection with the parameters present
  // at that moment.
  DispPut(dispatch.get(), "LoginParams", AutoVariant(login));
  DispPut(dispatch.get(), "Active", AutoVariant(true));
  auto access = std::make_unique<TLayerDataAccess>();
  queryManager_ = Make<TMidasQueryManager>(server);
  access->SetQueryManager(queryManager_);
  // Assigned last: a failure in any step above leaves access_ empty, and GetLayerDataAccess will
  // start over.
  access_ = std::move(access);
}

void TMDbAdapterImpl::Initialize() {
  switch (MDbKindOf(info_.DriverName, info_.DbType)) {
    case TMDbKind::Dravo: {
      const auto [user, password] = Credentials();
      auto qm = Make<TDravoQManager>(info_.DbName);
      // Login base, name and password are set before Connect, which uses them. DbParams is a file
      // path here, already resolved by loadInfo.
      qm->SetLoginBase(info_.DbParams);
      qm->SetUserName(user);
      qm->SetPassword(password);
      qm->Connect();
      auto access = std::make_unique<TLayerDataAccess>();
      access->SetQueryManager(qm);
      queryManager_ = qm;
      access_ = std::move(access);
      break;
    }
    case TMDbKind::ServicePort: {
      // This kind asks for no credentials: the database name and the resolved file path are all it
      // is given.
      auto qm = Make<TServicePortQManager>(info_.DbName, info_.DbParams);
      auto access = std::make_unique<TLayerDataAccess>();
      access->SetQueryManager(qm);
      queryManager_ = qm;
      access_ = std::move(access);
      break;
    }
    case TMDbKind::RemoteDb: connectDatabase(kRemoteDbServerProgId); break;
    case TMDbKind::Web: {
      const auto [user, password] = Credentials();
      // The web access runs without a query manager, so queryManager_ stays nil and the destructor
      // has only access_ to release.
      access_ = std::make_unique<TWebLayerDataAccess>(info_.DbParams, user, password, info_.DbName);
      break;
    }
    default: connectDatabase(kDefaultDbServerProgId); break;
  }
}

// ---------------------------------------------------------------------------
// TDataBasePool

TDataBasePool::TDataBasePool() {
  // Registered in the constructor, so both list classes are known before metadataRows first asks
  // the entity manager for these layers.
  RegisterEntityListClass<TMDbMetaRecList>(kConnectionsLayer);
  RegisterEntityListClass<TMDbUsersMetaRecList>(kDbUsersLayer);
}

TDataBasePool::~TDataBasePool() { databases_.Clear(); }

void TDataBasePool::DoFinalize() { databases_.Clear(); }

// Forgets the loaded connections with their users and adapters. The next GetAdapter reads the
// metadata again and a new adapter logs in anew.
void TDataBasePool::Refresh() { databases_.Clear(); }

// Builds the pool entry of one database from the metadata rows and stores it. Returns nil when the
// rows cannot be read or no connection has this name.
TMDbInfo* TDataBasePool::loadInfo(const std::string& lowerName) {
  TStaticSet* rows = metadataRows(kConnectionsLayer);
  if (!rows || !rows->Active()) return nullptr;
  // Names compared as values, ignoring case (never put into a filter text).
  TBookmark mark = rows->GetBookmark();
  std::unique_ptr<TMDbInfo> info;
  // The connection's "ИД", by which its user rows are picked out below.
  int id = 0;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (!SameText(str(*rows, "ИмяБазыДанных"), lowerName)) continue;
    info = std::make_unique<TMDbInfo>();
    info->DbName = str(*rows, "ИмяБазыДанных");
    info->DriverName = str(*rows, "ИмяДрайвера");
    info->Comments = str(*rows, "Примечание");
    info->DbType = str(*rows, "ТипБазыДанных");
    info->DbParams = resolvedDbParams(info->DriverName, info->DbType, str(*rows, "ПараметрыБД"));
    id = integer(*rows, "ИД");
    break;
  }
  // The dataset is shared with other users of the metadata layer, so its position is put back
  // after the scan.
  rows->GotoBookmark(mark);
  // An unknown name is not remembered: a later request scans the rows again and finds a connection
  // added meanwhile.
  if (!info) return nullptr;
  info->Users = std::make_unique<TSimpleHashTable>(11);
  // Without readable user rows the entry is still stored, with an empty table, so each user is
  // refused until the next Refresh.
  if (TStaticSet* users = metadataRows(kDbUsersLayer); users && users->Active()) {
    TBookmark umark = users->GetBookmark();
    for (users->First(); !users->Eof(); users->Next()) {
      if (integer(*users, "СсылкаНаБазуДанных") != id) continue;
      auto u = std::make_unique<TMDbUsersInfo>();
      u->LocalUser = str(*users, "ИмяПользователяЛокальное");
      u->RemoteUser = str(*users, "ИмяПользователяУдаленное");
      u->RemotePwd = str(*users, "ПарольУдаленный");
      u->ShowLoginDlg = integer(*users, "СпроситьЛогинПароль") != 0;
      // Copied out first, because the record is handed over to the table in the same call that
      // needs the key.
      const std::string key = u->LocalUser;
      HashPut(*info->Users, key, std::move(u));  // the first record read wins
    }
    users->GotoBookmark(umark);
  }
  // The plain pointer is taken before ownership passes to the table; it stays valid until
  // databases_ is cleared.
  TMDbInfo* raw = info.get();
  HashPut(databases_, lowerName, std::move(info));
  return raw;
}

TMDbAdapter* TDataBasePool::GetAdapter(const std::string& dbName, const std::string& userName) {
  // Lower case makes "Sales" and "SALES" one entry; loadInfo stores it under the same form.
  const std::string name = LowerCase(dbName);
  if (name.empty() || userName.empty()) return nullptr;
  auto* info = static_cast<TMDbInfo*>(HashGet(databases_, name));
  if (!info) info = loadInfo(name);
  if (!info || !info->Users) return nullptr;
  auto* user = static_cast<TMDbUsersInfo*>(HashGet(*info->Users, userName));
  // A local user without a row for this database gets no adapter, and no connection is tried.
  if (!user) return nullptr;
  // Creating the adapter does not connect yet. It refers to the info and user records that own it,
  // so they must outlive it.
  if (!user->Adapter) user->Adapter = std::make_unique<TMDbAdapterImpl>(*this, *info, *user);
  return user->Adapter.get();
}

// Describes the connections for display without opening any: states come from entries already in
// the pool, and the remote password is not copied into the result.
std::vector<TMDbListing> TDataBasePool::List() {
  std::vector<TMDbListing> out;
  TStaticSet* rows = metadataRows(kConnectionsLayer);
  if (!rows || !rows->Active()) return out;
  TStaticSet* users = metadataRows(kDbUsersLayer);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TMDbListing l;
    l.DbName = str(*rows, "ИмяБазыДанных");
    l.DriverName = str(*rows, "ИмяДрайвера");
    l.DbType = str(*rows, "ТипБазыДанных");
    l.Comments = str(*rows, "Примечание");
    l.Kind = MDbKindName(MDbKindOf(l.DriverName, l.DbType));
    const int id = integer(*rows, "ИД");
    // Looks only at what is loaded. A database nobody has asked for yet has no entry, and its
    // users keep the listing's initial Connected value.
    auto* info = static_cast<TMDbInfo*>(HashGet(databases_, LowerCase(l.DbName)));
    if (users && users->Active())
      for (users->First(); !users->Eof(); users->Next()) {
        // The user rows are walked anew for each connection, and only those referring to its "ИД"
        // are taken.
        if (integer(*users, "СсылкаНаБазуДанных") != id) continue;
        TMDbListing::User u;
        u.LocalUser = str(*users, "ИмяПользователяЛокальное");
        u.RemoteUser = str(*users, "ИмяПользователяУдаленное");
        u.AskLogin = integer(*users, "СпроситьЛогинПароль") != 0;
        if (info && info->Users)
          if (auto* ui = static_cast<TMDbUsersInfo*>(HashGet(*info->Users, u.LocalUser)))
            u.Connected = ui->Adapter && ui->Adapter->Connected();
        l.Users.push_back(std::move(u));
      }
    out.push_back(std::move(l));
  }
  return out;
}

// Finds the pool by its registered name or creates and registers it, so callers share one pool as
// long as it stays registered.
Ptr<TDataBasePool> GetDataBasePool() {
  if (Ptr<TDataBasePool> pool = ObjectFactory().GetObjectAs<TDataBasePool>(kDataBasePoolName)) return pool;
  Ptr<TDataBasePool> pool = Make<TDataBasePool>();
  ObjectFactory().RegisterObject(kDataBasePoolName, pool);
  // The connections go with the layers manager's process state (a new
  // manager may stand on other metadata).
  static const bool resetRegistered = (RegisterGlobalReset([] {
    // The reset looks the pool up by name instead of capturing it, so it refreshes whichever pool
    // is registered then and does nothing when there is none.
    if (Ptr<TDataBasePool> p = ObjectFactory().GetObjectAs<TDataBasePool>(kDataBasePoolName)) p->Refresh();
  }), true);
  (void)resetRegistered;
  return pool;
}

void InitModule_MultiDb() {
  auto& hooks = LayersManagerHooks();
  hooks.GetDataAccessAdapter = [](TLayersManager&, const std::string& dbName,
                                  const std::string& login) -> TLayerDataAccess* {
    // Nil tells the manager that the database or the user is unknown. A pointer that is returned
    // belongs to the pool's adapter and ends with the next Refresh.
    TMDbAdapter* adapter = GetDataBasePool()->GetAdapter(dbName, login);
    return adapter ? adapter->GetLayerDataAccess() : nullptr;
  };
  hooks.RefreshServices = [](TLayersManager&) {
    // Asks the factory directly and not GetDataBasePool, so a refresh does not create a pool just
    // to empty it.
    if (Ptr<TDataBasePool> pool = ObjectFactory().GetObjectAs<TDataBasePool>(kDataBasePoolName)) pool->Refresh();
  };
}

}  // namespace vt
