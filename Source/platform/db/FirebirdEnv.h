#pragma once
// Process set-up of the Firebird client library and operations on database
// files that need no connection.
//
// The client library reads its configuration from the directory named by the
// environment variable FIREBIRD. Unless that variable is already set, the
// first call of PrepareFirebirdEnvironment writes a firebird.conf of our own
// into a private directory (VANTOR_FIREBIRD_DIR, else
// <TMPDIR>/vantor-firebird-<uid>, mode 0700, refused when another user owns
// it) and points FIREBIRD at it, so that a path opens the database in this
// process (provider Engine12) and "host:path" reaches a server (provider
// Remote) without any system configuration being edited. Plug-ins, messages
// and character sets still come from the installed client package.
//
// The engine runs as SuperClassic: several processes may open one database
// file at once and coordinate through the lock files in FIREBIRD_LOCK. Unless
// set, FIREBIRD_LOCK is VANTOR_FIREBIRD_LOCK (a directory that users who
// share database files share, e.g. group-owned with mode 2770) or else the
// private <dir>/lock, and FIREBIRD_TMP (sort files) is <dir>/tmp: a run by
// another user (root before) never leaves these directories closed to us.

#include <string>

#include "platform/db/DbSettings.h"

namespace vt {

// Idempotent; called by every operation below and by TDatabase::Open.
void PrepareFirebirdEnvironment();
// Pages of the page cache of each attachment the engine in this process
// makes (its configuration's DefaultDbCachePages): VANTOR_DB_CACHE_PAGES,
// else kDefaultCachePages. A value that is no whole number from
// kMinCachePages to kMaxCachePages raises EIllegalArgumentException. Only
// the configuration this process writes says it: a directory named by
// FIREBIRD keeps its own.
inline constexpr int kDefaultCachePages = 2048;
inline constexpr int kMinCachePages = 50;
inline constexpr int kMaxCachePages = 131072;
int FirebirdCachePages();
// The configuration directory in use (FIREBIRD) after preparation.
std::string FirebirdConfigDir();

// Creates an empty database (dialect 3, the settings' default character set
// and page size). The path is handed to the client library as a value, never
// spliced into SQL. Raises EDatabaseError when the file exists or the engine
// refuses.
void CreateFirebirdDatabase(const TDbSettings& settings);
// A database made by CreateFirebirdDatabase is written without waiting for
// the disk (forced writes off) until this switches it back (on = true): the
// file is filled first, then made durable once.
void SetFirebirdForcedWrites(const TDbSettings& settings, bool on);
// Drops (deletes) a database; raises EDatabaseError on failure.
void DropFirebirdDatabase(const TDbSettings& settings);

// Copies a database file this user may only read into the private directory
// of sort files and marks the copy read-only (the engine then refuses every
// write); answers the copy's path. Raises EDatabaseError on failure.
std::string CopyFirebirdDatabaseReadOnly(const TDbSettings& settings);

// Attaches the database of the settings at path (the settings' database when
// empty) for a connection that only reads: the attachment collects no one's
// garbage, so that reading writes no data page. Answers the engine's handle
// of the attachment; raises EDatabaseError when the engine refuses.
unsigned int AttachFirebirdDatabaseForReading(const TDbSettings& settings, const std::string& path = {});

// Text of a status vector of the client library (lines joined by "; ").
std::string FirebirdStatusText(const long* status);

}  // namespace vt
