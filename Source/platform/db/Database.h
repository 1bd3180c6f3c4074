#pragma once
// TDatabase: one connection to a Firebird database (embedded by path, or a
// server by "host:path"), its transaction and the running of SQL scripts.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/db/DbSettings.h"

namespace soci {
class session;
}

namespace vt {

class TStatementCache;

class TDatabase : public TBaseObject {
 public:
  explicit TDatabase(TDbSettings settings);
  ~TDatabase() override;

  // A new database file made from a schema script (see ExecuteScript); the
  // result is connected. The file must not exist yet.
  static Ptr<TDatabase> CreateFromScript(const TDbSettings& settings, std::string_view script);
  static Ptr<TDatabase> CreateFromScriptFile(const TDbSettings& settings, const std::string& scriptPath);

  const TDbSettings& Settings() const { return settings_; }
  // Connects; does nothing when connected. A local file this user may read
  // but not write is opened for reading only (see ReadOnly).
  void Open();
  void Close();  // rolls back an open transaction and disconnects
  bool Connected() const;
  // True when the file could only be read: the connection works on a private
  // read-only copy and the engine refuses every write.
  bool ReadOnly() const { return !readOnlyCopy_.empty(); }

  // Explicit transaction. Without one, the query manager commits every
  // statement on its own. On a connection for reading (TDbSettings::ReadOnly)
  // every statement runs in the one read-only transaction of the connection,
  // which these brackets leave running.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }
  // Starts the engine's transaction for the next statement when none runs:
  // read-only for a connection for reading, else one that writes and waits
  // for rows held by others a second or two at a time (RetryAfterLockWait).
  // Raises EDatabaseInterrupted once the work was interrupted. For the data
  // layer's own code, before every statement.
  void EnsureTransaction();
  // Reads that share a transaction: from BeginSharedReads to the last
  // EndSharedReads, a select that the query manager runs outside a bracket
  // is not committed at once, and the next such select reads in the same
  // transaction, so that the reads of one short piece of work (a cached
  // layer's rows and their statistics) see one state of the database and
  // pay for one transaction. Any other statement first commits those reads
  // and runs in a transaction of its own, as it does without sharing; so
  // does a bracket (StartTransaction), and the last EndSharedReads commits
  // what is left. Reads are shared for a second at most: a read after that
  // ends the transaction, and the next one starts afresh, so that a long
  // piece of work (a handler waiting for the user) never reads an old state.
  // Nothing changes on a connection for reading.
  void BeginSharedReads();
  void EndSharedReads() noexcept;
  // For the query manager, after a statement it ran outside a bracket:
  // commits it, unless it was a plain read (read) while reads are shared.
  void CommitStatement(bool read);
  // For the query manager, before a statement outside a bracket that is no
  // plain read: commits the reads held for sharing, if any.
  void EndHeldReads();

  // What a read found, kept for a statement that would count the same rows
  // again in the same state of the database (a cached layer's statistics
  // after its rows were read): how many rows a select of one key read and
  // the largest value of one column among them. A tally holds only within
  // the engine's transaction that ran its read, and only while nothing but
  // plain reads ran in it since (selects do not write: the rule the shared
  // reads rest on); it is kept only where a transaction sees one state of the
  // database throughout (not on a connection for reading, whose reads each
  // see what is committed at their start).
  struct TReadTally {
    std::int64_t Rows = 0;
    bool HasLargest = false;  // some row holds a value in the column
    double Largest = 0;
  };
  // Changes whenever the tallies are dropped (a transaction ended, a
  // statement that may write ran); a reader takes it before its read.
  std::uint64_t ReadTallyEpoch() const { return tallyEpoch_; }
  // Changes whenever a statement that may write runs through this
  // database (a statement of an update bracket, any but a plain read
  // outside one, a script, a statement run at once) and at a rollback or a
  // close: what was read from the tables holds for this program while it
  // stays the same (commits of other programs aside). Unique among every
  // database object of the program: no other one ever shows the same.
  std::uint64_t WriteSerial() const noexcept { return writeSerial_; }
  void NoteMayWrite() noexcept;
  // Keeps a tally under a key for a read begun at epoch: nothing is kept
  // unless the epoch is unchanged and the read's transaction still runs.
  void NoteReadTally(std::uint64_t epoch, const std::string& key, const TReadTally& tally);
  // The tally kept under a key, when one holds.
  bool FindReadTally(const std::string& key, TReadTally& tally) const;
  bool HoldsReadTallies() const { return !tallies_.empty(); }
  // For the query manager, before a statement that may write and after a
  // failed one: no tally holds any longer.
  void ForgetReadTallies() noexcept;
  // After a statement failed: true when it failed only because another
  // transaction held its rows until the wait of this run (begun at thisRun)
  // ended, and the lock timeout of the settings has not passed since the
  // statement's first run, so that it may run again; the first time a
  // warning says that a statement waits. False for any other failure (a real
  // conflict comes without a wait), after the timeout and once the work was
  // interrupted.
  bool RetryAfterLockWait(const std::exception& failure, std::chrono::steady_clock::time_point firstRun,
                          std::chrono::steady_clock::time_point thisRun);
  // After a statement failed and RetryAfterLockWait said no: when it gave
  // up waiting for rows another transaction holds (the lock timeout passed),
  // one line for the user saying so, with the holder's login (or database
  // user) and program when the engine tells them; else empty.
  std::string GaveUpWaitingMessage(const std::exception& failure, std::chrono::steady_clock::time_point firstRun,
                                   std::chrono::steady_clock::time_point thisRun);

  // Runs one statement that takes no parameters and gives no rows (DDL, SET
  // GENERATOR, ...) in a transaction of its own, committed at once. The text
  // goes to the engine untouched (PSQL ":variables" included).
  void ExecuteImmediate(const std::string& sql);
  // Whether a table (a plain identifier, see IsPlainSqlIdentifier) of that
  // name is one of the database's own tables (no view, no system table);
  // read in a transaction of its own.
  bool TableExists(const std::string& name);
  // Runs a select ... with lock whose "?" marks take keys, in a transaction
  // of its own that never waits and is rolled back at once: raises
  // EDatabaseError with the engine's text when another transaction holds
  // one of the rows (locked or changed), else leaves nothing held.
  void ProbeRowLocks(const std::string& lockingSelect, const std::vector<std::int64_t>& keys);
  // Runs a script statement by statement (SplitSqlScript), each committed.
  // "COMMIT" and "SET TERM" are honoured; "CREATE DATABASE" and "CONNECT"
  // statements are not allowed in a script.
  void ExecuteScript(std::string_view script);

  // The SOCI session (connected on demand). For the data layer's own code.
  soci::session& Session();
  // Prepared statements kept for the query managers of this connection;
  // emptied when the connection closes and before every ExecuteImmediate.
  TStatementCache& Statements();

 protected:
  void DoFinalize() override { Close(); }

 private:
  TDbSettings settings_;
  std::unique_ptr<TStatementCache> statements_;
  std::unique_ptr<soci::session> session_;
  bool inTransaction_ = false;
  int sharedReads_ = 0;     // BeginSharedReads not yet ended
  bool readsHeld_ = false;  // the engine's transaction holds shared reads only
  std::chrono::steady_clock::time_point transactionStart_{};  // of the engine's transaction
  bool lockWaitTold_ = false;  // the warning about a lock wait was given
  std::vector<std::pair<std::string, TReadTally>> tallies_;  // see NoteReadTally
  std::uint64_t tallyEpoch_ = 0;
  std::uint64_t writeSerial_ = NextWriteSerial();
  static std::uint64_t NextWriteSerial() noexcept;
  std::string readOnlyCopy_;  // the private copy of a read-only file
  void dropReadOnlyCopy();
  std::string transactionHolder(std::int64_t transaction);
};

// Shares the reads of a piece of work while it lives (see
// TDatabase::BeginSharedReads); a null connection shares nothing.
class TSharedReads {
 public:
  explicit TSharedReads(TDatabase* db) : db_(db) {
    if (db_) db_->BeginSharedReads();
  }
  ~TSharedReads() {
    if (db_) db_->EndSharedReads();
  }
  TSharedReads(const TSharedReads&) = delete;
  TSharedReads& operator=(const TSharedReads&) = delete;

 private:
  TDatabase* db_;
};

// A letter, then letters, digits, "_" or "$" (at most 63): a name that
// goes into a statement's text unquoted.
bool IsPlainSqlIdentifier(const std::string& name);

// Raised when the work with the databases was interrupted (InterruptDatabaseWork).
VT_DECLARE_EXCEPTION(EDatabaseInterrupted, EDatabaseError)

// Stops the work with every database of the process (Ctrl-C, SIGTERM): may be
// called from any thread but not from a signal handler. The statement running
// on each open connection is cancelled by the engine, and from then on no
// transaction commits: Commit rolls back and, like Open, StartTransaction and
// ExecuteImmediate, raises EDatabaseInterrupted. The caller's save therefore
// fails and rolls back the way any failed save does.
void InterruptDatabaseWork() noexcept;
bool DatabaseWorkInterrupted() noexcept;
// After InterruptDatabaseWork: true when the process may end at once and
// keep nothing, i.e. no commit is under way (none can start any more); the
// private read-only copies are removed then. False before an interruption
// and while a commit runs. Any thread.
bool PrepareDatabaseExit() noexcept;
// For tests: lets work start again.
void ResetDatabaseInterrupt() noexcept;

// Where the notes of the database work for the user go (a statement waits
// for rows another transaction holds): the program sets it; without it they
// go to the log as warnings. May be called from any thread.
void SetDatabaseNoticeSink(std::function<void(const std::string& text)> sink);

// Splits a script into statements at ";" (or at the terminator set by
// "SET TERM x ;"), keeping quoted texts and comments intact; statements made
// only of blanks and comments are dropped, "SET TERM" lines are consumed.
std::vector<std::string> SplitSqlScript(std::string_view script);

// Reads a whole file; raises EDatabaseError when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace vt
