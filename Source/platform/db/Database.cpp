#include "platform/db/Database.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/SociInclude.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/StatementCache.h"
#include "platform/text/Text.h"
#include "platform/text/SqlScan.h"

namespace vt {

namespace {

// A value of the SOCI connection string; double quotes allow blanks, and a
// value that could break out of them is refused.
std::string connectValue(const std::string& name, const std::string& value) {
  if (value.find('"') != std::string::npos || value.find('\0') != std::string::npos ||
      value.find('\n') != std::string::npos || value.find('\r') != std::string::npos)
    throw EIllegalArgumentException("TDatabase", "Open", "the setting " + name + " holds a character not allowed");
  return " " + name + "=\"" + value + "\"";
}

soci::firebird_session_backend* backendOf(soci::session& s) {
  return static_cast<soci::firebird_session_backend*>(s.get_backend());
}

// The back end starts a transaction of the engine's defaults (one that
// writes and waits for ever) whenever a statement runs without one, and
// keeps its handle to itself. The connection starts its transactions with
// its own parameters into that handle instead; the handle is reached through
// an explicit instantiation, where access checking does not apply.
template <class Tag, typename Tag::type Member>
struct TMemberAccess {
  friend typename Tag::type memberOf(Tag) { return Member; }
};
struct TTransactionHandle {
  using type = isc_tr_handle soci::firebird_session_backend::*;
  friend type memberOf(TTransactionHandle);
};
template struct TMemberAccess<TTransactionHandle, &soci::firebird_session_backend::trhp_>;

isc_tr_handle& transactionHandle(soci::session& s) { return backendOf(s)->*memberOf(TTransactionHandle{}); }

// What soci::statement::prepare keeps besides the back end's work: the text
// (the context of the errors the statement raises later), reached as the
// transaction handle is.
struct TStatementImpl {
  using type = soci::details::statement_impl* soci::statement::*;
  friend type memberOf(TStatementImpl);
};
template struct TMemberAccess<TStatementImpl, &soci::statement::impl_>;
struct TStatementText {
  using type = std::string soci::details::statement_impl::*;
  friend type memberOf(TStatementText);
};
template struct TMemberAccess<TStatementText, &soci::details::statement_impl::query_>;

// The back end's own members its prepare sets (open to classes derived
// from it; this one only names them).
struct TStatementBackendMembers : soci::firebird_statement_backend {
  static constexpr auto Names = &TStatementBackendMembers::names_;
  static constexpr auto Indicators = &TStatementBackendMembers::inds_;
  static constexpr auto IntoType = &TStatementBackendMembers::intoType_;
  static constexpr auto UseType = &TStatementBackendMembers::useType_;
  static constexpr auto Intos = &TStatementBackendMembers::intos_;
  static constexpr auto Uses = &TStatementBackendMembers::uses_;
  static constexpr auto PrepareSqlda = &TStatementBackendMembers::prepareSQLDA;
};

// Seconds one wait for rows held by another transaction may last before the
// statement runs again (RetryAfterLockWait). The engine ends a wait at a
// whole second of its clock, so a wait of two seconds lasts at least one.
constexpr int kLockWaitStep = 2;
// A statement that failed on a conflict after waiting this long had waited
// for the rows; a real conflict (the rows changed by a transaction that
// committed) comes at once.
constexpr auto kLockWaitSeen = std::chrono::milliseconds(900);

// The transaction parameters of a connection.
std::string transactionParams(const TDbSettings& settings) {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  auto add = [&](int item) { tpb += static_cast<char>(item); };
  if (settings.ReadOnly) {
    // Read committed and read-only: the engine counts it committed from its
    // start, so it holds back no one's garbage however long it lasts.
    add(isc_tpb_read);
    add(isc_tpb_read_committed);
    add(isc_tpb_rec_version);
    add(isc_tpb_nowait);
    return tpb;
  }
  add(isc_tpb_write);
  add(isc_tpb_concurrency);
  if (settings.LockTimeout <= 0) {
    add(isc_tpb_nowait);
    return tpb;
  }
  add(isc_tpb_wait);
  add(isc_tpb_lock_timeout);
  add(4);
  const int wait = std::min(kLockWaitStep, settings.LockTimeout);
  for (int i = 0; i < 4; ++i) add((wait >> (8 * i)) & 0xFF);
  return tpb;
}

// True when the status of a failure names an update conflict: what the
// engine also answers when a wait for rows held by another transaction ends.
bool isUpdateConflict(const std::exception& failure) {
  const auto* fe = dynamic_cast<const soci::firebird_soci_error*>(&failure);
  if (!fe) return false;
  const std::vector<ISC_STATUS>& st = fe->status_;
  // Clusters: isc_arg_gds code, isc_arg_number n, isc_arg_string text,
  // isc_arg_cstring length text, ...
  for (std::size_t i = 0; i + 1 < st.size() && st[i] != isc_arg_end; i += 2) {
    if (st[i] == isc_arg_gds && (st[i + 1] == isc_update_conflict || st[i + 1] == isc_lock_timeout)) return true;
    if (st[i] == isc_arg_cstring) ++i;
  }
  return false;
}

// The number of the transaction that holds the rows, when the engine's
// text of an update conflict names it ("concurrent transaction number is
// N"; the status carries it as a text); 0 otherwise.
std::int64_t concurrentTransaction(const std::exception& failure) {
  static const std::string kLead = "concurrent transaction number is ";
  const std::string text = failure.what();
  const auto at = text.find(kLead);
  if (at == std::string::npos) return 0;
  std::int64_t n = 0;
  for (std::size_t i = at + kLead.size(); i < text.size() && text[i] >= '0' && text[i] <= '9' && n < (1LL << 56); ++i)
    n = n * 10 + (text[i] - '0');
  return n;
}

// The open connections, for InterruptDatabaseWork (another thread).
struct TLiveConnections {
  std::mutex mu;
  std::set<soci::session*> sessions;
  std::set<std::string> copies;  // private read-only copies in use
};
TLiveConnections& liveConnections() {
  static TLiveConnections* live = new TLiveConnections;
  return *live;
}
std::atomic<bool> g_interrupted{false};
// Commits under way (PrepareDatabaseExit waits for none).
std::atomic<int> g_committing{0};

// Counts a commit while it runs.
struct TCommitScope {
  TCommitScope() { ++g_committing; }
  ~TCommitScope() { --g_committing; }
  TCommitScope(const TCommitScope&) = delete;
  TCommitScope& operator=(const TCommitScope&) = delete;
};

struct TNoticeSink {
  std::mutex mu;
  std::function<void(const std::string&)> sink;
};
TNoticeSink& noticeSink() {
  static TNoticeSink* sink = new TNoticeSink;
  return *sink;
}

void notice(const std::string& text) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(noticeSink().mu);
    sink = noticeSink().sink;
  }
  if (sink) sink(text);
  else LogEvent(text, llWarning);
}

void checkNotInterrupted(const char* method) {
  if (g_interrupted.load()) throw EDatabaseInterrupted("TDatabase", method, "работа с базой данных прервана");
}

// True when this user may read the local file but not write it. Root passes
// every permission check, so for root a file that grants no one the right to
// write it counts as one to read only, as it does for everyone else.
bool isReadOnlyFile(const std::string& path) {
  if (::access(path.c_str(), R_OK) != 0) return false;
  if (::access(path.c_str(), W_OK) != 0) return true;
  struct stat st {};
  return ::geteuid() == 0 && ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The statement's words with comments removed, upper-cased, single-spaced.
std::string codeWords(const std::string& stmt, bool upper = true) {
  std::string out;
  bool gap = false;
  ScanSqlText(stmt, [&](const TSqlPiece& piece) {
    if (piece.kind == TSqlPiece::Comment) {
      gap = true;
      return;
    }
    for (char c : piece.text) {
      if (piece.kind == TSqlPiece::Code && isSpace(c)) {
        gap = true;
        continue;
      }
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out += (upper && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  });
  return out;
}

}  // namespace

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> result;
  std::string term = ";";
  std::string cur;
  bool hasCode = false;
  auto finish = [&] {
    if (hasCode) {
      std::string words = codeWords(cur);
      if (words.rfind("SET TERM ", 0) == 0) {
        // The new terminator as written (case kept), up to the next blank.
        std::string t = codeWords(cur, false).substr(9);
        auto sp = t.find(' ');
        if (sp != std::string::npos) t.resize(sp);
        if (t.empty()) throw EDatabaseError("", "SplitSqlScript", "SET TERM without a terminator");
        term = t;
      } else {
        // Trim surrounding blanks, keep the comments inside.
        result.emplace_back(TrimView(cur));
      }
    }
    cur.clear();
    hasCode = false;
  };
  // Terminators are looked for in code only (ScanSqlText): a ";" inside a
  // quoted text or a comment never ends a statement. A "SET TERM" takes
  // effect from the code that follows it.
  ScanSqlText(script, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) {
      cur.append(piece.text);
      if (piece.kind == TSqlPiece::Quoted) hasCode = true;
      return;
    }
    const std::string_view code = piece.text;
    std::size_t i = 0;
    while (i < code.size()) {
      if (code.compare(i, term.size(), term) == 0) {
        i += term.size();
        finish();
        continue;
      }
      const char c = code[i++];
      if (!isSpace(c)) hasCode = true;
      cur.push_back(c);
    }
  });
  finish();
  return result;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EDatabaseError("", "ReadTextFile", "cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TDatabase::TDatabase(TDbSettings settings)
    : settings_(std::move(settings)), statements_(std::make_unique<TStatementCache>()) {}

TDatabase::~TDatabase() {
  try {
    Close();
  } catch (...) {
  }
}

Ptr<TDatabase> TDatabase::CreateFromScript(const TDbSettings& settings, std::string_view script) {
  auto statements = SplitSqlScript(script);  // a broken script fails before a file is made
  CreateFirebirdDatabase(settings);
  auto db = Make<TDatabase>(settings);
  try {
    db->Open();
    db->ExecuteScript(script);
    SetFirebirdForcedWrites(settings, true);  // whole now: durable from here on
  } catch (...) {
    try {
      db->Close();
      DropFirebirdDatabase(settings);
    } catch (...) {
    }
    throw;
  }
  return db;
}

Ptr<TDatabase> TDatabase::CreateFromScriptFile(const TDbSettings& settings, const std::string& scriptPath) {
  return CreateFromScript(settings, ReadTextFile(scriptPath));
}

void TDatabase::Open() {
  if (session_) return;
  PrepareFirebirdEnvironment();
  if (settings_.Database.empty()) throw EIllegalArgumentException("TDatabase", "Open", "database is not set");
  auto connectString = [&](const std::string& path) {
    std::string cs = connectValue("service", path);
    if (!settings_.User.empty()) cs += connectValue("user", settings_.User);
    if (!settings_.Password.empty()) cs += connectValue("password", settings_.Password);
    if (!settings_.Role.empty()) cs += connectValue("role", settings_.Role);
    if (!settings_.CharSet.empty()) cs += connectValue("charset", settings_.CharSet);
    return cs.substr(1);
  };
  checkNotInterrupted("Open");
  // A file this user may read but not write (a read-only file, a read-only
  // medium) is opened for reading: the engine writes to every file it
  // attaches, so it attaches a private copy marked read-only, and every
  // write is refused by the engine.
  const std::string& path = settings_.Database;
  if (!settings_.IsRemote() && isReadOnlyFile(path)) {
    std::string copy;
    try {
      copy = CopyFirebirdDatabaseReadOnly(settings_);
      session_ = std::make_unique<soci::session>(*soci::factory_firebird(), connectString(copy));
    } catch (const std::exception& e) {
      if (!copy.empty()) std::remove(copy.c_str());
      throw EDatabaseError("TDatabase", "Open", path + " (read-only): " + e.what());
    }
    readOnlyCopy_ = copy;
    std::lock_guard<std::mutex> lock(liveConnections().mu);
    liveConnections().copies.insert(copy);
  } else {
    try {
      session_ = std::make_unique<soci::session>(*soci::factory_firebird(), connectString(path));
    } catch (const std::exception& e) {
      throw EDatabaseError("TDatabase", "Open", path + ": " + e.what());
    }
  }
  if (settings_.ReadOnly) {
    // Reading collects no garbage either (it would write the pages it
    // cleans): the back end's attachment is replaced by one that does not.
    auto* be = backendOf(*session_);
    try {
      const isc_db_handle reading =
          AttachFirebirdDatabaseForReading(settings_, readOnlyCopy_.empty() ? path : readOnlyCopy_);
      ISC_STATUS_ARRAY st{};
      isc_detach_database(st, &be->dbhp_);
      be->dbhp_ = reading;
    } catch (...) {
      session_.reset();
      dropReadOnlyCopy();
      throw;
    }
  }
  inTransaction_ = false;
  std::lock_guard<std::mutex> lock(liveConnections().mu);
  liveConnections().sessions.insert(session_.get());
}

void TDatabase::Close() {
  NoteMayWrite();
  statements_->Clear();  // statements go before their connection
  if (!session_) return;
  try {
    session_->rollback();
  } catch (...) {
  }
  inTransaction_ = false;
  readsHeld_ = false;
  ForgetReadTallies();
  {
    std::lock_guard<std::mutex> lock(liveConnections().mu);
    liveConnections().sessions.erase(session_.get());
    session_.reset();
  }
  dropReadOnlyCopy();
}

// Removes the private copy of a read-only file, if the connection has one.
void TDatabase::dropReadOnlyCopy() {
  if (readOnlyCopy_.empty()) return;
  std::lock_guard<std::mutex> lock(liveConnections().mu);
  liveConnections().copies.erase(readOnlyCopy_);
  std::remove(readOnlyCopy_.c_str());
  readOnlyCopy_.clear();
}

bool TDatabase::Connected() const { return static_cast<bool>(session_); }

TStatementCache& TDatabase::Statements() { return *statements_; }

soci::session& TDatabase::Session() {
  Open();
  return *session_;
}

void TDatabase::StartTransaction() {
  checkNotInterrupted("StartTransaction");
  if (inTransaction_) throw EDatabaseError("TDatabase", "StartTransaction", "a transaction is already active");
  auto& s = Session();
  if (!settings_.ReadOnly) {
    try {
      readsHeld_ = false;
      ForgetReadTallies();
      s.commit();  // ends the implicit transaction of earlier reads, if any
    } catch (const std::exception& e) {
      throw EDatabaseError("TDatabase", "StartTransaction", e.what());
    }
  }
  EnsureTransaction();
  inTransaction_ = true;
}

void TDatabase::EnsureTransaction() {
  checkNotInterrupted("EnsureTransaction");
  auto& s = Session();
  isc_tr_handle& tr = transactionHandle(s);
  if (tr) return;
  const std::string tpb = transactionParams(settings_);
  ISC_STATUS_ARRAY st{};
  if (isc_start_transaction(st, &tr, 1, &backendOf(s)->dbhp_, static_cast<unsigned short>(tpb.size()), tpb.data())) {
    tr = 0;
    throw EDatabaseError("TDatabase", "StartTransaction", FirebirdStatusText(st));
  }
  transactionStart_ = std::chrono::steady_clock::now();
}

void TDatabase::BeginSharedReads() { ++sharedReads_; }

void TDatabase::EndSharedReads() noexcept {
  if (sharedReads_ > 0) --sharedReads_;
  if (sharedReads_ > 0 || !readsHeld_) return;
  try {
    EndHeldReads();
  } catch (const std::exception& e) {
    // Reads only: nothing is lost; the next statement starts afresh.
    LogEvent(std::string("TDatabase: the shared reads ended with: ") + e.what(), llDebug);
  }
}

void TDatabase::CommitStatement(bool read) {
  // How long reads may share one transaction.
  constexpr auto kSharedReadsWindow = std::chrono::seconds(1);
  if (read && sharedReads_ > 0 && !inTransaction_ && !settings_.ReadOnly && !g_interrupted.load() &&
      std::chrono::steady_clock::now() - transactionStart_ < kSharedReadsWindow) {
    readsHeld_ = true;
    return;
  }
  Commit();
}

void TDatabase::EndHeldReads() {
  if (!readsHeld_ || inTransaction_) return;
  Commit();
}

void TDatabase::NoteReadTally(std::uint64_t epoch, const std::string& key, const TReadTally& tally) {
  // A connection for reading reads committed: a second read may see more.
  if (epoch != tallyEpoch_ || settings_.ReadOnly || !session_ || !transactionHandle(*session_)) return;
  for (auto& [k, t] : tallies_)
    if (k == key) {
      t = tally;
      return;
    }
  tallies_.emplace_back(key, tally);
}

bool TDatabase::FindReadTally(const std::string& key, TReadTally& tally) const {
  if (!session_ || !transactionHandle(*session_)) return false;
  for (const auto& [k, t] : tallies_)
    if (k == key) {
      tally = t;
      return true;
    }
  return false;
}

std::uint64_t TDatabase::NextWriteSerial() noexcept {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

void TDatabase::NoteMayWrite() noexcept { writeSerial_ = NextWriteSerial(); }

void TDatabase::ForgetReadTallies() noexcept {
  tallies_.clear();
  ++tallyEpoch_;
}

bool TDatabase::RetryAfterLockWait(const std::exception& failure, std::chrono::steady_clock::time_point firstRun,
                                   std::chrono::steady_clock::time_point thisRun) {
  if (g_interrupted.load() || settings_.ReadOnly || settings_.LockTimeout <= 0 || !isUpdateConflict(failure))
    return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - thisRun < kLockWaitSeen) return false;
  // Said once a wait was seen, also when that one wait used up the whole
  // timeout (the engine may end a wait a second early or on time).
  if (!lockWaitTold_) {
    lockWaitTold_ = true;
    notice("запись ждёт строк, занятых другой транзакцией (не дольше " + std::to_string(settings_.LockTimeout) +
           " с): " + settings_.Database);
  }
  return now - firstRun < std::chrono::seconds(settings_.LockTimeout);
}

std::string TDatabase::GaveUpWaitingMessage(const std::exception& failure,
                                             std::chrono::steady_clock::time_point firstRun,
                                             std::chrono::steady_clock::time_point thisRun) {
  if (g_interrupted.load() || settings_.ReadOnly || settings_.LockTimeout <= 0 || !isUpdateConflict(failure))
    return {};
  const auto now = std::chrono::steady_clock::now();
  if (now - thisRun < kLockWaitSeen || now - firstRun < std::chrono::seconds(settings_.LockTimeout)) return {};
  std::string holder;
  if (const std::int64_t tr = concurrentTransaction(failure)) {
    try {
      holder = transactionHolder(tr);
    } catch (const std::exception& e) {
      LogEvent(std::string("TDatabase: the holder of the rows is unknown: ") + e.what(), llDebug);
    }
  }
  return "запись занята другой программой" + (holder.empty() ? std::string() : " (" + holder + ")") +
         " и не освободилась за " + std::to_string(settings_.LockTimeout) + " с: " + settings_.Database;
}

void TDatabase::Commit() {
  readsHeld_ = false;
  ForgetReadTallies();
  if (settings_.ReadOnly) {
    // The one transaction of a connection for reading ends with it.
    inTransaction_ = false;
    checkNotInterrupted("Commit");
    return;
  }
  auto& s = Session();
  if (g_interrupted.load()) {
    // Nothing commits once the work was interrupted.
    inTransaction_ = false;
    try {
      s.rollback();
    } catch (...) {
    }
    checkNotInterrupted("Commit");
  }
  try {
    TCommitScope committing;
    checkNotInterrupted("Commit");  // nothing commits once the work was interrupted
    s.commit();
  } catch (const EDatabaseInterrupted&) {
    inTransaction_ = false;
    try {
      s.rollback();
    } catch (...) {
    }
    throw;
  } catch (const std::exception& e) {
    inTransaction_ = false;
    try {
      s.rollback();
    } catch (...) {
    }
    throw EDatabaseError("TDatabase", "Commit", e.what());
  }
  inTransaction_ = false;
}

void TDatabase::Rollback() {
  NoteMayWrite();
  inTransaction_ = false;
  readsHeld_ = false;
  ForgetReadTallies();
  if (!session_ || settings_.ReadOnly) return;
  try {
    session_->rollback();
  } catch (const std::exception& e) {
    throw EDatabaseError("TDatabase", "Rollback", e.what());
  }
}

void TDatabase::ExecuteImmediate(const std::string& sql) {
  NoteMayWrite();
  checkNotInterrupted("ExecuteImmediate");
  statements_->Clear();  // prepared statements would keep the objects in use
  EndHeldReads();        // and no transaction of ours is left running beside it
  auto& s = Session();
  auto* be = backendOf(s);
  ISC_STATUS_ARRAY st{};
  isc_tr_handle tr = 0;
  auto fail = [&](const char* what) {
    std::string msg = FirebirdStatusText(st);
    if (tr) {
      ISC_STATUS_ARRAY st2{};
      isc_rollback_transaction(st2, &tr);
    }
    throw EDatabaseError("TDatabase", "ExecuteImmediate", std::string(what) + ": " + msg + "\n" + sql);
  };
  if (isc_start_transaction(st, &tr, 1, &be->dbhp_, 0, nullptr)) fail("start");
  if (isc_dsql_execute_immediate(st, &be->dbhp_, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)) fail("execute");
  TCommitScope committing;
  if (g_interrupted.load()) {
    // Nothing commits once the work was interrupted.
    ISC_STATUS_ARRAY st2{};
    isc_rollback_transaction(st2, &tr);
    checkNotInterrupted("ExecuteImmediate");
  }
  if (isc_commit_transaction(st, &tr)) fail("commit");
}

namespace {
// The statement whose back end is about to close a cursor it does not have
// (ExecuteStatement), for isc_dsql_free_statement below.
thread_local isc_stmt_handle tl_closeAnswered = 0;

bool IsCloseAnswered(isc_stmt_handle* handle) {
  if (!handle || !*handle || *handle != tl_closeAnswered) return false;
  tl_closeAnswered = 0;  // only the close before that one run
  return true;
}
}  // namespace

bool ExecuteStatement(soci::statement& statement) {
  auto* be = static_cast<soci::firebird_statement_backend*>(statement.get_backend());
  if (!be || !be->stmtp_ || !be->sqldap_ || be->sqldap_->sqld != 0) return statement.execute(true);
  tl_closeAnswered = be->stmtp_;
  struct TReset {
    ~TReset() { tl_closeAnswered = 0; }
  } reset;
  return statement.execute(true);
}

bool PrepareStatementOnce(soci::statement& statement, soci::session& session, const std::string& sql) {
  using M = TStatementBackendMembers;
  if (sql.find(':') != std::string::npos) return false;
  isc_tr_handle& tr = transactionHandle(session);
  auto* be = static_cast<soci::firebird_statement_backend*>(statement.get_backend());
  if (!tr || !be || !be->stmtp_) return false;
  statement.*memberOf(TStatementImpl{})->*memberOf(TStatementText{}) = sql;
  session.log_query(sql);
  // The back end's prepare of a text that has no named parameter (its
  // rewriting leaves the text as it is) without the first prepare.
  (be->*M::Names).clear();
  if (!be->sqldap_) (be->*M::PrepareSqlda)(&be->sqldap_, 10);
  ISC_STATUS_ARRAY st{};
  if (isc_dsql_prepare(st, &tr, &be->stmtp_, 0, sql.c_str(), SQL_DIALECT_V6, be->sqldap_)) return false;
  if (be->sqldap_->sqln < be->sqldap_->sqld) {
    (be->*M::PrepareSqlda)(&be->sqldap_, be->sqldap_->sqld);
    if (isc_dsql_describe(st, &be->stmtp_, SQL_DIALECT_V6, be->sqldap_)) return false;
  }
  if (!be->sqlda2p_) (be->*M::PrepareSqlda)(&be->sqlda2p_, 10);
  if (isc_dsql_describe_bind(st, &be->stmtp_, SQL_DIALECT_V6, be->sqlda2p_)) return false;
  if (be->sqlda2p_->sqln < be->sqlda2p_->sqld) {
    (be->*M::PrepareSqlda)(&be->sqlda2p_, be->sqlda2p_->sqld);
    if (isc_dsql_describe_bind(st, &be->stmtp_, SQL_DIALECT_V6, be->sqlda2p_)) return false;
  }
  (be->*M::Indicators).clear();
  (be->*M::Indicators).resize(static_cast<std::size_t>(be->sqldap_->sqld));
  be->*M::IntoType = soci::eStandard;
  (be->*M::Intos).resize(0);
  be->*M::UseType = soci::eStandard;
  (be->*M::Uses).resize(0);
  return true;
}

bool IsPlainSqlIdentifier(const std::string& s) { return IsSqlIdentifier(s); }

namespace {

// One select of a transaction through the client library: the "?" marks
// take the values in order (integers, or texts when text is set), the first
// column of every row fetched is answered as an integer.
class TNativeSelect {
 public:
  TNativeSelect(isc_db_handle* db, isc_tr_handle* tr) : db_(db), tr_(tr) {}
  ~TNativeSelect() {
    if (stmt_) {
      ISC_STATUS_ARRAY st{};
      isc_dsql_free_statement(st, &stmt_, DSQL_drop);
    }
  }
  std::vector<std::int64_t> Run(const std::string& sql, std::vector<std::int64_t> keys, const std::string* text = nullptr) {
    ISC_STATUS_ARRAY st{};
    auto check = [&](ISC_STATUS rc) {
      if (rc) throw EDatabaseError("TDatabase", "", FirebirdStatusText(st));
    };
    check(isc_dsql_allocate_statement(st, db_, &stmt_));
    std::vector<char> outBuf(XSQLDA_LENGTH(1));
    auto* out = reinterpret_cast<XSQLDA*>(outBuf.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    check(isc_dsql_prepare(st, tr_, &stmt_, 0, sql.c_str(), SQL_DIALECT_V6, out));
    const std::size_t n = text ? 1 : keys.size();
    std::vector<char> inBuf(XSQLDA_LENGTH(n == 0 ? 1 : n));
    auto* in = reinterpret_cast<XSQLDA*>(inBuf.data());
    in->version = SQLDA_VERSION1;
    in->sqln = static_cast<short>(n);
    in->sqld = static_cast<short>(n);
    short notNull = 0;
    for (std::size_t i = 0; i < n; ++i) {
      XSQLVAR& v = in->sqlvar[i];
      if (text) {
        v.sqltype = SQL_TEXT + 1;
        v.sqllen = static_cast<short>(text->size());
        v.sqldata = const_cast<char*>(text->data());
        v.sqlsubtype = 0;
      } else {
        v.sqltype = SQL_INT64 + 1;
        v.sqllen = sizeof(std::int64_t);
        v.sqldata = reinterpret_cast<char*>(&keys[i]);
      }
      v.sqlscale = 0;
      v.sqlind = &notNull;
    }
    std::int64_t value = 0;
    short ind = 0;
    out->sqlvar[0].sqltype = SQL_INT64 + 1;
    out->sqlvar[0].sqllen = sizeof(std::int64_t);
    out->sqlvar[0].sqlscale = 0;
    out->sqlvar[0].sqldata = reinterpret_cast<char*>(&value);
    out->sqlvar[0].sqlind = &ind;
    check(isc_dsql_execute(st, tr_, &stmt_, SQLDA_VERSION1, n ? in : nullptr));
    std::vector<std::int64_t> rows;
    for (;;) {
      const ISC_STATUS rc = isc_dsql_fetch(st, &stmt_, SQLDA_VERSION1, out);
      if (rc == 100) break;
      check(rc);
      if (ind >= 0) rows.push_back(value);
    }
    return rows;
  }

  // The first column (a text of at most 400 bytes) of the first row of a
  // select taking one integer; empty when there is no row or it is null.
  std::string RunText(const std::string& sql, std::int64_t key) {
    ISC_STATUS_ARRAY st{};
    auto check = [&](ISC_STATUS rc) {
      if (rc) throw EDatabaseError("TDatabase", "", FirebirdStatusText(st));
    };
    check(isc_dsql_allocate_statement(st, db_, &stmt_));
    std::vector<char> outBuf(XSQLDA_LENGTH(1));
    auto* out = reinterpret_cast<XSQLDA*>(outBuf.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    check(isc_dsql_prepare(st, tr_, &stmt_, 0, sql.c_str(), SQL_DIALECT_V6, out));
    std::vector<char> inBuf(XSQLDA_LENGTH(1));
    auto* in = reinterpret_cast<XSQLDA*>(inBuf.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 1;
    in->sqld = 1;
    short notNull = 0;
    in->sqlvar[0].sqltype = SQL_INT64 + 1;
    in->sqlvar[0].sqllen = sizeof(std::int64_t);
    in->sqlvar[0].sqlscale = 0;
    in->sqlvar[0].sqldata = reinterpret_cast<char*>(&key);
    in->sqlvar[0].sqlind = &notNull;
    std::vector<char> value(2 + 400 * 4);
    short ind = 0;
    out->sqlvar[0].sqltype = SQL_VARYING + 1;
    out->sqlvar[0].sqllen = static_cast<short>(value.size() - 2);
    out->sqlvar[0].sqldata = value.data();
    out->sqlvar[0].sqlind = &ind;
    check(isc_dsql_execute(st, tr_, &stmt_, SQLDA_VERSION1, in));
    const ISC_STATUS rc = isc_dsql_fetch(st, &stmt_, SQLDA_VERSION1, out);
    if (rc == 100) return {};
    check(rc);
    if (ind < 0) return {};
    unsigned short length = 0;
    std::memcpy(&length, value.data(), sizeof length);
    return std::string(value.data() + 2, std::min<std::size_t>(length, value.size() - 2));
  }

 private:
  isc_db_handle* db_;
  isc_tr_handle* tr_;
  isc_stmt_handle stmt_ = 0;
};

}  // namespace

std::string TDatabase::transactionHolder(std::int64_t transaction) {
  // The login the host named for the session, else the database user, and
  // the program, from the engine's monitoring tables.
  auto* be = backendOf(Session());
  static const char kRead[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
  ISC_STATUS_ARRAY st{};
  isc_tr_handle tr = 0;
  if (isc_start_transaction(st, &tr, 1, &be->dbhp_, static_cast<unsigned short>(sizeof kRead), kRead))
    throw EDatabaseError("TDatabase", "transactionHolder", FirebirdStatusText(st));
  std::string holder;
  try {
    holder = TNativeSelect(&be->dbhp_, &tr)
                 .RunText("select cast(coalesce(c.mon$variable_value, trim(a.mon$user)) || "
                          "coalesce(', ' || a.mon$remote_process, '') as varchar(400) character set utf8) "
                          "from mon$transactions t join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                          "left join mon$context_variables c on c.mon$attachment_id = a.mon$attachment_id "
                          "and c.mon$transaction_id is null and c.mon$variable_name = 'VANTOR_LOGIN' "
                          "where t.mon$transaction_id = ?",
                          transaction);
  } catch (...) {
    ISC_STATUS_ARRAY st2{};
    isc_rollback_transaction(st2, &tr);
    throw;
  }
  isc_rollback_transaction(st, &tr);
  return holder;
}

bool TDatabase::TableExists(const std::string& name) {
  if (!IsPlainSqlIdentifier(name)) return false;
  checkNotInterrupted("TableExists");
  auto* be = backendOf(Session());
  static const char kRead[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
  ISC_STATUS_ARRAY st{};
  isc_tr_handle tr = 0;
  if (isc_start_transaction(st, &tr, 1, &be->dbhp_, static_cast<unsigned short>(sizeof kRead), kRead))
    throw EDatabaseError("TDatabase", "TableExists", FirebirdStatusText(st));
  const std::string upper = UpperCase(name);
  bool found = false;
  try {
    found = !TNativeSelect(&be->dbhp_, &tr)
                 .Run("select 1 from rdb$relations where rdb$relation_name = ? and rdb$view_blr is null "
                      "and coalesce(rdb$system_flag, 0) = 0",
                      {}, &upper)
                 .empty();
  } catch (...) {
    ISC_STATUS_ARRAY st2{};
    isc_rollback_transaction(st2, &tr);
    throw;
  }
  isc_rollback_transaction(st, &tr);
  return found;
}

void TDatabase::ProbeRowLocks(const std::string& lockingSelect, const std::vector<std::int64_t>& keys) {
  checkNotInterrupted("ProbeRowLocks");
  auto* be = backendOf(Session());
  static const char kNoWait[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};
  ISC_STATUS_ARRAY st{};
  isc_tr_handle probe = 0;
  if (isc_start_transaction(st, &probe, 1, &be->dbhp_, static_cast<unsigned short>(sizeof kNoWait), kNoWait))
    throw EDatabaseError("TDatabase", "ProbeRowLocks", FirebirdStatusText(st));
  try {
    TNativeSelect(&be->dbhp_, &probe).Run(lockingSelect, keys);
  } catch (...) {
    ISC_STATUS_ARRAY st2{};
    isc_rollback_transaction(st2, &probe);
    throw;
  }
  isc_rollback_transaction(st, &probe);
}

void TDatabase::ExecuteScript(std::string_view script) {
  NoteMayWrite();
  for (const auto& stmt : SplitSqlScript(script)) {
    std::string words = codeWords(stmt);
    if (words == "COMMIT" || words == "COMMIT WORK") continue;  // every statement commits
    if (words.rfind("CREATE DATABASE", 0) == 0 || words.rfind("CONNECT ", 0) == 0)
      throw EDatabaseError("TDatabase", "ExecuteScript", "not allowed in a script: " + stmt);
    ExecuteImmediate(stmt);
  }
}

void SetDatabaseNoticeSink(std::function<void(const std::string& text)> sink) {
  std::lock_guard<std::mutex> lock(noticeSink().mu);
  noticeSink().sink = std::move(sink);
}

void InterruptDatabaseWork() noexcept {
  g_interrupted.store(true);
  std::lock_guard<std::mutex> lock(liveConnections().mu);
  for (soci::session* s : liveConnections().sessions) {
    ISC_STATUS_ARRAY st{};
    fb_cancel_operation(st, &backendOf(*s)->dbhp_, fb_cancel_raise);
  }
}

bool DatabaseWorkInterrupted() noexcept { return g_interrupted.load(); }

bool PrepareDatabaseExit() noexcept {
  if (!g_interrupted.load() || g_committing.load() > 0) return false;
  std::lock_guard<std::mutex> lock(liveConnections().mu);
  for (const std::string& copy : liveConnections().copies) ::unlink(copy.c_str());
  return true;
}

void ResetDatabaseInterrupt() noexcept { g_interrupted.store(false); }

}  // namespace vt

// The client library's call as the back end makes it, seen first here (the
// program's definition precedes the library's): the close that
// ExecuteStatement answers is not passed on; every other call is, as made.
extern "C" __attribute__((visibility("default"))) ISC_STATUS isc_dsql_free_statement(ISC_STATUS* status,
                                                                                  isc_stmt_handle* handle,
                                                                                  unsigned short option) {
  if (option == DSQL_close && vt::IsCloseAnswered(handle)) {
    if (status) {
      status[0] = isc_arg_gds;
      status[1] = 0;
      status[2] = isc_arg_end;
    }
    return 0;
  }
  using TFreeStatement = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
  static const auto next = reinterpret_cast<TFreeStatement>(::dlsym(RTLD_NEXT, "isc_dsql_free_statement"));
  if (!next) {
    if (status) {
      status[0] = isc_arg_gds;
      status[1] = isc_unavailable;
      status[2] = isc_arg_end;
    }
    return isc_unavailable;
  }
  return next(status, handle, option);
}
