#include "platform/host/DataBaseConnect.h"

#include "platform/core/BaseObject.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

class TDataBaseConnect : public TBaseObject, public virtual IDataBaseConnect {
 public:
  explicit TDataBaseConnect(std::string userName) : userName_(std::move(userName)) {}
  std::string UserName() override { return userName_; }

 private:
  std::string userName_;
};

}  // namespace

Ptr<IDataBaseConnect> NewDataBaseConnect(const std::string& userName) {
  return Ptr<IDataBaseConnect>(Make<TDataBaseConnect>(userName));
}

Ptr<IDataBaseConnect> ProjectDataBaseConnect(IProject* project) {
  return project ? project->GetServiceAs<IDataBaseConnect>(kDataBaseConnectService) : nullptr;
}

}  // namespace vt
