#pragma once
// The multi-database pool: for each external database name and each local
// user an adapter that connects on first use and yields the layer data
// access of that database. Which databases exist, how to reach them and
// which remote account a local user takes there is metadata, kept in the
// system layers "Платформа.БазыДанных.Подключения" and
// "Платформа.БазыДанных.Пользователи". The pool is the process-wide named
// object "TDataBasePool"; the layers manager asks it for the data access of
// a layer naming an external database and empties it on RefreshCache.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/dataaccess/HashTable.h"
#include "platform/core/BaseObject.h"

namespace vt {

class TLayerDataAccess;
class TImplQueryManager;

inline constexpr const char* kDataBasePoolName = "TDataBasePool";
inline constexpr const char* kConnectionsLayer = "Платформа.БазыДанных.Подключения";
inline constexpr const char* kDbUsersLayer = "Платформа.БазыДанных.Пользователи";
inline constexpr const char* kStandardLoginController = "Платформа.БазыДанных.СтандартныйЛогин";
inline constexpr const char* kNoAdapterMessage =
    "TLayersManager::GetLayerAccess: Невозможно создать адаптер (возможно отсутствует регистрация "
    "пользователей для удаленной базы)!";

// Kinds of connections, by driver name and database type.
enum class TMDbKind { Dravo, ServicePort, RemoteDb, Web, Default };
// DriverName "DRAVO", then "SERVICEPORT", then "ORACLE"/"INTRBASE"/"MSSQL"
// with DbType "REMOTEDB", then DbType "WEBSERVICE", else the default kind
// (all compared ignoring case).
TMDbKind MDbKindOf(const std::string& driverName, const std::string& dbType);
const char* MDbKindName(TMDbKind kind);

class TMDbAdapterImpl;

struct TMDbUsersInfo : THashValue {
  std::string LocalUser, RemoteUser, RemotePwd;
  bool ShowLoginDlg = false;
  std::unique_ptr<TMDbAdapterImpl> Adapter;
  ~TMDbUsersInfo() override;
};

struct TMDbInfo : THashValue {
  std::string DbName, DriverName, DbParams, Comments, DbType;
  std::unique_ptr<TSimpleHashTable> Users;  // made on first use
};

class TMDbAdapter {
 public:
  virtual ~TMDbAdapter() = default;
  virtual TLayerDataAccess* GetLayerDataAccess() = 0;
};

class TDataBasePool;

class TMDbAdapterImpl : public TMDbAdapter {
 public:
  TMDbAdapterImpl(TDataBasePool& pool, TMDbInfo& info, TMDbUsersInfo& user);
  ~TMDbAdapterImpl() override;
  // Connects when not connected yet (nil when no connection was made).
  TLayerDataAccess* GetLayerDataAccess() override;
  bool Connected() const { return static_cast<bool>(access_); }
  // The query manager of the connection (nil before it or for web access).
  const Ptr<TImplQueryManager>& QueryManager() const { return queryManager_; }

  // The remote account: the user record's, or asked through the controller
  // "Платформа.БазыДанных.СтандартныйЛогин" when the record says so or
  // names no user. The password is taken out of the bag after the call.
  std::pair<std::string, std::string> Credentials();
  // The login text of a database server connection.
  std::string GetLoginParams(const std::string& user, const std::string& password);

 private:
  void Initialize();
  void connectDatabase(const char* progId);

  TDataBasePool& pool_;
  TMDbInfo& info_;
  TMDbUsersInfo& user_;
  Ptr<TImplQueryManager> queryManager_;
  std::unique_ptr<TLayerDataAccess> access_;
};

// One line of the pool's listing (no password).
struct TMDbListing {
  std::string DbName, DriverName, DbType, Kind, Comments;
  struct User {
    std::string LocalUser, RemoteUser;
    bool AskLogin = false;
    bool Connected = false;
  };
  std::vector<User> Users;
};

class TDataBasePool : public TBaseObject {
 public:
  TDataBasePool();
  ~TDataBasePool() override;

  // The adapter of the database (name compared ignoring case) for the local
  // user (exact); nil for an unknown database or user. Later calls answer
  // the same adapter.
  TMDbAdapter* GetAdapter(const std::string& dbName, const std::string& userName);
  // 1, 2, 3 ... (never reset).
  int GetNewId() { return ++counter_; }
  // Frees every database, user, adapter and connection.
  void Refresh();
  // The databases of the metadata with their users and whether the pool
  // holds a connection for them.
  std::vector<TMDbListing> List();

 protected:
  void DoFinalize() override;

 private:
  TMDbInfo* loadInfo(const std::string& lowerName);
  TSimpleHashTable databases_{11};
  std::atomic<int> counter_{0};
};

// The process-wide pool, made and registered under "TDataBasePool" on first
// use.
Ptr<TDataBasePool> GetDataBasePool();

// Registers the metadata lists and gives the layers manager the pool
// (external data access, refresh). Installed with the rest of the
// manager's data access.
void InitModule_MultiDb();

}  // namespace vt
