/*
 * Runs a query manager's statements through an application server and keeps its transactions. A
 * statement is bound first, then run in a transaction of its own or within the one already open.
 * Nested update brackets share one server transaction: a level count finds the outermost bracket,
 * where an error flag decides between commit and rollback.
 */
#include "platform/servers/AppServer.h"

#include "platform/core/Exceptions.h"

namespace vt {

TMidasQueryManager::TMidasQueryManager(Ptr<IAppServer> server) : server_(std::move(server)) {
  if (!server_) throw EIllegalArgumentException("TMidasQueryManager", "Create", "AppServer = nil");
}

TMidasQueryManager::~TMidasQueryManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

void TMidasQueryManager::DoFinalize() {
  // A bracket left open is never committed.
  if (updatesLevel_ > 0 && server_ && server_->AS_InTransaction()) server_->AS_EndTransaction(false);
  updatesLevel_ = 0;
}

std::string TMidasQueryManager::ConnectionName() const { return server_->AS_ConnectionName(); }

void TMidasQueryManager::execute(const std::string& text, TRowSink* sink) {
  const bool autoCommit = updatesLevel_ == 0 && !server_->AS_InTransaction();
  try {
    TBoundStatement st = BindStatement(text);
    if (autoCommit) server_->AS_StartTransaction();
    rowsAffected_ = server_->AS_Execute(st.Text, st.Values, sink);
    if (autoCommit) server_->AS_EndTransaction(true);
  } catch (...) {
    if (autoCommit) {
      try {
        // Binding or starting may have failed before a transaction was open, so ask first; a
        // second failure here must not replace the first exception.
        if (server_->AS_InTransaction()) server_->AS_EndTransaction(false);
      } catch (...) {
      }
    } else if (updatesLevel_ > 0) {
      updateError_ = true;
    }
    throw;
  }
}

bool TMidasQueryManager::ProcessQuery(bool openResult, const std::string& text) {
  if (openResult) ReadResult([&](TRowSink& sink) { execute(text, &sink); });
  else execute(text, nullptr);
  return true;
}

bool TMidasQueryManager::ProcessQuery(const std::string& text, TRowSink& sink) {
  execute(text, &sink);
  return true;
}

bool TMidasQueryManager::BeginUpdates() {
  if (updatesLevel_ == 0) {
    if (server_->AS_InTransaction())
      throw EDatabaseError("TMidasQueryManager", "BeginUpdates", "a transaction is already active");
    server_->AS_StartTransaction();
    updateError_ = false;
    ++updatesSerial_;
  }
  ++updatesLevel_;
  return true;
}

bool TMidasQueryManager::EndUpdates() {
  if (updatesLevel_ == 0) throw EDatabaseError("TMidasQueryManager", "EndUpdates", "no update bracket is open");
  // With two brackets open, a failed statement makes the inner end answer false and the outer one
  // roll back.
  if (--updatesLevel_ > 0) return !updateError_;
  const bool failed = updateError_;
  updateError_ = false;
  server_->AS_EndTransaction(!failed);
  return !failed;
}

bool TMidasQueryManager::InTransaction() const { return server_->AS_InTransaction(); }

void TMidasQueryManager::Rollback() {
  if (updatesLevel_ > 0) updateError_ = true;
  server_->AS_EndTransaction(false);
  // The bracket is still open and its last EndUpdates needs a transaction to end; the flag set
  // above makes that one roll back too.
  if (updatesLevel_ > 0) server_->AS_StartTransaction();
}

}  // namespace vt
