/*
 * Implements the connection and settings interfaces as small objects that answer from what they
 * were built with, and looks such objects up on a project by service name. The New functions only
 * create an object; the caller has to offer it on the project before ProjectDataBaseConnect or
 * ProjectDBTools can find it.
 */
#include "platform/host/DataBaseConnect.h"

#include "platform/core/BaseObject.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

class TDBConnectInfo : public TBaseObject, public virtual IDBConnectInfo {
 public:
  TDBConnectInfo(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {}
  std::string UserName() override { return user_; }
  std::string Password() override { return password_; }

 private:
  std::string user_, password_;
};

class TDataBaseConnect : public TBaseObject, public virtual IDataBaseConnect {
 public:
  TDataBaseConnect(std::string userName, Ptr<IDBConnectInfo> info)
      : userName_(std::move(userName)), info_(std::move(info)) {}
  std::string UserName() override { return userName_; }
  Ptr<IDBConnectInfo> ConnectInfo() override { return info_; }

 private:
  std::string userName_;
  Ptr<IDBConnectInfo> info_;
};

class TDBTools : public TBaseObject, public virtual IDBTools {
 public:
  explicit TDBTools(Ptr<IHandBookCollection> handBooks) : handBooks_(std::move(handBooks)) {}
  std::string Setting(int object, int number) override {
    if (!handBooks_) return {};
    // The arguments change places: this method takes the object first, the collection takes the
    // number first, so Setting(-1, 28) becomes Setting(28, -1). Both are integers, so the compiler
    // would not report a mix-up.
    const Variant v = handBooks_->Setting(number, object);
    // A clear value becomes empty text, so a caller cannot tell an unset setting from one stored
    // as empty.
    return v.IsClear() ? std::string() : v.AsString();
  }

 private:
  Ptr<IHandBookCollection> handBooks_;
};

}  // namespace

Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName) {
  // ConnectInfo of this object answers nil, so callers have to test it before reading a user name
  // or password.
  return Ptr<IDataBaseConnect>(Make<TDataBaseConnect>(userName, nullptr));
}

Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName, const std::string& dbUser,
                                         const std::string& dbPassword) {
  return Ptr<IDataBaseConnect>(
      Make<TDataBaseConnect>(userName, Ptr<IDBConnectInfo>(Make<TDBConnectInfo>(dbUser, dbPassword))));
}

Ptr<IDBTools> NewDBTools(Ptr<IHandBookCollection> handBooks) {
  return Ptr<IDBTools>(Make<TDBTools>(std::move(handBooks)));
}

Ptr<IDataBaseConnect> ProjectDataBaseConnect(IProject* project) {
  return project ? project->GetServiceAs<IDataBaseConnect>(kDataBaseConnectService) : nullptr;
}

Ptr<IDBTools> ProjectDBTools(IProject* project) {
  return project ? project->GetServiceAs<IDBTools>(kDBToolsService) : nullptr;
}

}  // namespace vt
