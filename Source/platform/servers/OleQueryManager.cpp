/*
 * Runs statements on a query manager owned by the host and picks the right manager for a given
 * project. Text and parameters are bound locally, then execute() passes them to the host, which
 * owns the connection and the transaction. The manager counts the update brackets it opened
 * itself, so it can close those and leave the host's others alone. Finalizing fails any bracket
 * still open and drops the host; after that, state queries give neutral answers while working
 * calls raise.
 */
#include "platform/servers/OleQueryManager.h"

#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"

namespace vt {

TOleQueryManager::TOleQueryManager(Ptr<IQueryManager> server) : server_(std::move(server)) {
  if (!server_) throw EIllegalArgumentException("TOleQueryManager", "Create", "QueryManager = nil");
  dialect_ = server_->QM_Dialect();
}

TOleQueryManager::~TOleQueryManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

void TOleQueryManager::DoFinalize() {
  // A bracket this manager opened and left open is never committed.
  if (server_) {
    // Each leftover level is flagged as failed before it is ended, so two open levels mean two
    // rounds of flag and end. The count drops before the host is called, so a level that throws is
    // not ended twice.
    while (ownLevels_ > 0) {
      --ownLevels_;
      server_->QM_SetUpdateError(true);
      server_->QM_EndUpdates();
    }
  }
  ownLevels_ = 0;
  server_ = nullptr;
}

IQueryManager& TOleQueryManager::server() const {
  if (!server_) throw EDatabaseError("TOleQueryManager", "", "менеджер запросов отключён от хоста");
  return *server_;
}

std::string TOleQueryManager::ConnectionName() const { return server_ ? server_->QM_ConnectionName() : std::string(); }

void TOleQueryManager::execute(const std::string& text, TRowSink* sink) {
  // Fetched before binding, so a finalized manager raises before any other work is done.
  IQueryManager& s = server();
  TBoundStatement st = BindStatement(text);
  rowsAffected_ = s.QM_Execute(st.Text, st.Values, sink);
}

bool TOleQueryManager::ProcessQuery(bool openResult, const std::string& text) {
  if (openResult) ReadResult([&](TRowSink& sink) { execute(text, &sink); });
  else execute(text, nullptr);
  return true;
}

bool TOleQueryManager::ProcessQuery(const std::string& text, TRowSink& sink) {
  execute(text, &sink);
  return true;
}

std::int64_t TOleQueryManager::RowsAffected() const {
  // The host counts the rows of its own run.
  return server_ ? server_->QM_RowsAffected() : rowsAffected_;
}

bool TOleQueryManager::BeginUpdates() {
  // Counted only after the host has answered: if this call throws, there is no level of ours to
  // end later.
  const bool r = server().QM_BeginUpdates();
  ++ownLevels_;
  return r;
}

bool TOleQueryManager::EndUpdates() {
  // The host may have brackets opened by others; without this check an extra EndUpdates would
  // close one of those.
  if (ownLevels_ == 0) throw EDatabaseError("TOleQueryManager", "EndUpdates", "no update bracket is open");
  --ownLevels_;
  return server().QM_EndUpdates();
}

int TOleQueryManager::UpdatesLevel() const { return server_ ? server_->QM_UpdatesLevel() : 0; }
bool TOleQueryManager::GetUpdateError() const { return server_ && server_->QM_GetUpdateError(); }
void TOleQueryManager::SetUpdateError(bool value) { server().QM_SetUpdateError(value); }
bool TOleQueryManager::InTransaction() const { return server_ && server_->QM_InTransaction(); }
void TOleQueryManager::Rollback() { server().QM_Rollback(); }

namespace {

template <class T>
Ptr<T> offered(IInterface* project, const char* service) {
  if (!project) return nullptr;
  // An interface on the project itself wins over the named service. A null project, or one that is
  // no IProject, gives null.
  if (Ptr<T> own = Query<T>(project)) return own;
  if (auto* p = dynamic_cast<IProject*>(project)) return Query<T>(p->GetService(service));
  return nullptr;
}

}  // namespace

Ptr<IQueryManager> HostQueryManagerOf(IInterface* project) {
  if (!project) return nullptr;
  Ptr<IInterface> found;
  if (QueryInterface(project, IidOf<IQueryManager>(), found) == kOk)
    if (Ptr<IQueryManager> qm = Query<IQueryManager>(found)) return qm;
  return offered<IQueryManager>(project, kHostQueryManagerService);
}

Ptr<TImplQueryManager> NewQueryManagerOfProject(IInterface* project, const std::string& sender) {
  if (Ptr<IQueryManager> host = HostQueryManagerOf(project)) return Make<TOleQueryManager>(host);
  if (Ptr<IAppServer> server = offered<IAppServer>(project, "IAppServer")) return Make<TMidasQueryManager>(server);
  throw Exception(sender + ": Не могу получить интерфейс IQueryManager");
}

}  // namespace vt
