#pragma once
// The query manager over the host's query manager (IQueryManager, which the
// host's project answers): statements are bound here and run on the host's
// connection; the update bracket, its failure flag and the rows affected
// are the host's. And the choice every object that is handed a project
// makes: the host's query manager when the project offers it, else an
// application server, else none.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/host/HostQueryManager.h"
#include "platform/servers/AppServer.h"

VT_INTERFACE_ID(vt::IQueryManager, "{6BBA10AF-F419-4920-A77B-B4E054093E43}")
VT_INTERFACE_ID(vt::IRecordLocker, "{9AFD9A78-C331-46F5-B75C-B6F044261914}")

namespace vt {

class TOleQueryManager : public TImplQueryManager {
 public:
  explicit TOleQueryManager(Ptr<IQueryManager> server);
  ~TOleQueryManager() override;

  // The host's query manager (nil after Finalize).
  const Ptr<IQueryManager>& Server() const { return server_; }
  std::string ConnectionName() const override;

  bool ProcessQuery(bool openResult, const std::string& text) override;
  bool ProcessQuery(const std::string& text, TRowSink& sink) override;
  std::int64_t RowsAffected() const override;

  // The host's bracket. EndUpdates closes only brackets this manager
  // opened; one left open when the manager goes is rolled back.
  bool BeginUpdates() override;
  bool EndUpdates() override;
  int UpdatesLevel() const override;
  bool GetUpdateError() const override;
  void SetUpdateError(bool value) override;
  bool InTransaction() const override;
  void Rollback() override;

 protected:
  void DoFinalize() override;

 private:
  IQueryManager& server() const;
  void execute(const std::string& text, TRowSink* sink);

  Ptr<IQueryManager> server_;
  int ownLevels_ = 0;
};

// The host's query manager a project offers: the project itself, or its
// service "IQueryManager"; nil when it offers none.
Ptr<IQueryManager> HostQueryManagerOf(IInterface* project);

// A new query manager over what the project offers: the host's query
// manager (TOleQueryManager), else an application server (TMidasQueryManager,
// the project itself or its service "IAppServer"). Neither: raises
// "<sender>: Не могу получить интерфейс IQueryManager".
Ptr<TImplQueryManager> NewQueryManagerOfProject(IInterface* project, const std::string& sender);

}  // namespace vt
