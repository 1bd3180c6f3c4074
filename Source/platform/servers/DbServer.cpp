// The database server: an automation object that takes a login text
// ("LoginParams", one name=value item a line) and, once "Active", serves
// the embedded database the text names through its application-server face.
//   SERVER NAME (or PATH)   the database file
//   USER NAME, PASSWORD     the account (never kept after connecting)
//   LOCK TIMEOUT            seconds a statement waits for rows held by others
// Other items (DATABASENAME, DRIVERNAME ...) are read and ignored.

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/host/HostQueryManager.h"
#include "platform/servers/AppServer.h"
#include "platform/text/Text.h"

namespace vt {
struct IDbServer : virtual IDispatch {
  virtual std::string Get_LoginParams() = 0;
  virtual void Set_LoginParams(const std::string& v) = 0;
  virtual bool Get_Active() = 0;
  virtual void Set_Active(bool v) = 0;
};
}  // namespace vt

VT_INTERFACE_ID(vt::IDbServer, "{3C1F6A22-8B4D-4E57-9A13-6D2E0B7C5A01}")

namespace vt {

namespace {

const DispInterface& DbServerInterface();

// An object starts disconnected: db_ and qm_ are null until Set_Active(true) fills them, and
// close() empties them again. The application-server calls run on that one connection, so a
// transaction begun by AS_StartTransaction also covers later AS_Execute and LockRecords calls.
class TDbServer : public TBaseObject,
                  public TDispatchImpl,
                  public virtual IDbServer,
                  public virtual IAppServer,
                  public virtual IRecordLocker {
 public:
  explicit TDbServer(std::string progId) : TDispatchImpl(DbServerInterface()), progId_(std::move(progId)) {}
  // An exception leaving a destructor would end the program, so a failing close is swallowed here.
  ~TDbServer() override {
    try {
      close();
    } catch (...) {
    }
  }

  // The login text, without its password.
  std::string Get_LoginParams() override { return shownLogin_; }
  // Refused while connected, so the text cannot drift from the open connection. The whole text
  // waits in login_ for Set_Active, while shownLogin_ gets a copy without PASSWORD lines and blank
  // lines: "PATH=a.fdb\nPASSWORD=x" reads back as "PATH=a.fdb\r\n".
  void Set_LoginParams(const std::string& v) override {
    if (qm_) throw EBaseException(progId_, "LoginParams", "сервер уже подключён");
    login_ = v;
    shownLogin_.clear();
    for (std::string line : Split(v, '\n')) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq != std::string::npos && SameText(Trim(line.substr(0, eq)), "PASSWORD")) continue;
      if (!line.empty()) shownLogin_ += line + "\r\n";
    }
  }
  bool Get_Active() override { return static_cast<bool>(qm_); }
  // Setting the present state again changes nothing. A connection attempt uses up login_, so after
  // a disconnect or a failed Open the caller must set LoginParams again; otherwise the missing
  // database name raises.
  void Set_Active(bool v) override {
    if (!v) {
      close();
      return;
    }
    if (qm_) return;
    TDbSettings settings;
    for (std::string line : Split(login_, '\n')) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = Trim(line.substr(0, eq));
      // Only the first '=' separates, so "PASSWORD=a=b" gives "a=b". The value keeps its blanks.
      // When an item repeats, the last one wins, and SERVER NAME and PATH count as the same item.
      const std::string value = line.substr(eq + 1);
      if (SameText(name, "SERVER NAME") || SameText(name, "PATH")) settings.Database = value;
      else if (SameText(name, "USER NAME")) settings.User = value;
      else if (SameText(name, "PASSWORD")) settings.Password = value;
      else if (SameText(name, "LOCK TIMEOUT")) settings.LockTimeout = ParseLockTimeout(Trim(value));
    }
    login_.clear();  // the password is not kept
    if (settings.Database.empty())
      throw EBaseException(progId_, "Active", "в параметрах подключения не указана база данных (SERVER NAME)");
    // The database is opened through a local pointer: if Open throws, db_ and qm_ stay null and
    // the server still reports itself inactive.
    auto db = Make<TDatabase>(settings);
    db->Open();
    db_ = db;
    qm_ = Make<TQueryManager>(db);
  }

  // IAppServer
  std::int64_t AS_Execute(const std::string& text, const std::vector<Variant>& values,
                          TImplQueryManager::TRowSink* sink) override {
    TQueryManager& qm = active();
    // Values are bound by position, without names. This reset also drops values left by a call
    // whose query threw, since such a call never reaches the reset below.
    qm.ResetParams();
    for (const Variant& v : values) qm.CheckParamData("", TDbFieldType::Unknown, 0, v);
    if (sink) qm.ProcessQuery(text, *sink);
    else qm.ProcessQuery(false, text);
    qm.ResetParams();
    return qm.RowsAffected();
  }
  void AS_StartTransaction() override { active().Database()->StartTransaction(); }
  void AS_EndTransaction(bool commit) override {
    TDatabase& db = *active().Database();
    // Ending when no transaction is open is a quiet no-op, but a disconnected server still raises
    // through active().
    if (!db.InTransaction()) return;
    if (commit) db.Commit();
    else db.Rollback();
  }
  // Tests qm_ directly instead of calling active(), so a disconnected server answers false rather
  // than raising.
  bool AS_InTransaction() override { return qm_ && db_->InTransaction(); }
  std::string AS_ConnectionName() override { return db_ ? db_->Settings().Database : progId_; }

  // IRecordLocker: in the transaction of the server's connection.
  void LockRecords(const std::string& table, const std::string& ids, const std::string& keyField,
                   const std::string& dateField) override {
    LockRecordsOf(active(), table, ids, keyField, dateField);
  }

 protected:
  std::string ErrorSource() override { return progId_; }

 private:
  TQueryManager& active() {
    if (!qm_) throw EBaseException(progId_, "AppServer", "сервер не подключён (Active = False)");
    return *qm_;
  }
  // The query manager is finalized before its database closes, because it works on that
  // connection. The null checks let the destructor call this again after an explicit disconnect.
  void close() {
    if (qm_) qm_->Finalize();
    qm_ = nullptr;
    if (db_) db_->Close();
    db_ = nullptr;
  }

  std::string progId_;
  std::string login_, shownLogin_;
  Ptr<TDatabase> db_;
  Ptr<TQueryManager> qm_;
};

// Built once, on the first call, and kept for the life of the program, so the references and
// pointers handed to objects and class records stay valid.
const DispInterface& DbServerInterface() {
  static const DispInterface d = DescribeInterfaceWithHelp<IDbServer>(
      "IDbServer", "Database server",
      Property("LoginParams", 1, &IDbServer::Get_LoginParams, &IDbServer::Set_LoginParams),
      Property("Active", 2, &IDbServer::Get_Active, &IDbServer::Set_Active));
  return d;
}

void registerOne(const std::string& className, const TGuid& clsid) {
  TClassInfo c;
  c.serverName = "Tolvar";
  c.className = className;
  c.clsid = clsid;
  c.description = "Database server";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&DbServerInterface()};
  const std::string progId = c.ProgId();
  // The factory runs long after this function has returned and c has been moved away, so it holds
  // its own copy of the ProgID. The object uses that name as its error source.
  c.create = [progId] { return Ptr<IInterface>(static_cast<IDbServer*>(new TDbServer(progId))); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace

// Both names create the same class; they differ in class id and in the ProgID their errors carry.
void RegisterDatabaseServer() {
  registerOne("zuvUREdar", kClsidRemoteDbServer);
  registerOne("srvTolvarTools", kClsidDefaultDbServer);
}

}  // namespace vt
