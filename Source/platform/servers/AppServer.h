#pragma once
// The application-server face of a database server and the query manager
// that runs its statements through it (the multi-database pool's
// connections to database servers).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Guid.h"
#include "platform/db/QueryManager.h"

namespace vt {

// What a database server answers once it is active: statements with their
// values bound (never spliced) and the update bracket of its connection.
struct IAppServer : virtual IInterface {
  // Runs one statement whose "?" marks take values in order; the rows of a
  // select go to sink (nil: none read). Answers the rows affected.
  virtual std::int64_t AS_Execute(const std::string& text, const std::vector<Variant>& values,
                                  TImplQueryManager::TRowSink* sink) = 0;
  virtual void AS_StartTransaction() = 0;
  // Commits (or rolls back) the open transaction.
  virtual void AS_EndTransaction(bool commit) = 0;
  virtual bool AS_InTransaction() = 0;
  // The server's connection in messages.
  virtual std::string AS_ConnectionName() = 0;
};

// The query manager over an application server: parameters are bound here
// and travel as values; the update bracket is the server's transaction.
class TMidasQueryManager : public TImplQueryManager {
 public:
  explicit TMidasQueryManager(Ptr<IAppServer> server);
  ~TMidasQueryManager() override;

  const Ptr<IAppServer>& AppServer() const { return server_; }
  std::string ConnectionName() const override;

  bool ProcessQuery(bool openResult, const std::string& text) override;
  bool ProcessQuery(const std::string& text, TRowSink& sink) override;
  bool BeginUpdates() override;
  bool EndUpdates() override;
  bool InTransaction() const override;
  void Rollback() override;

 protected:
  void DoFinalize() override;

 private:
  void execute(const std::string& text, TRowSink* sink);
  Ptr<IAppServer> server_;
};

// The two server classes of database connections: a remote database
// ("RemoteDB") and the default one. Both are served by one database server
// over the embedded engine.
inline constexpr const char* kRemoteDbServerProgId = "Tolvar.zuvUREdar";
inline constexpr const char* kDefaultDbServerProgId = "Tolvar.srvTolvarTools";
inline constexpr TGuid kClsidRemoteDbServer = TGuid::Parse("{3C1F6A20-8B4D-4E57-9A13-6D2E0B7C5A01}");
inline constexpr TGuid kClsidDefaultDbServer = TGuid::Parse("{3C1F6A21-8B4D-4E57-9A13-6D2E0B7C5A01}");

// Registers the database server under both classes.
void RegisterDatabaseServer();

}  // namespace vt
