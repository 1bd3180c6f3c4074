#include "lib/foundation/UserAndGroupsItf.h"

#include "lib/foundation/ProjectUtils.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

bool IUserAndGroupsManager::IsUserInGroup(const std::string& login, const std::string& group) {
  for (const std::string& g : GetUserGroups(login))
    if (SameText(g, group)) return true;
  return false;
}

namespace {

class TProjectUserAndGroupsManager : public TBaseObject, public virtual IUserAndGroupsManager {
 public:
  std::string GetCurrentUserLogin() override {
    Ptr<IProject> project = GetProjectItf();
    return project ? project->CurrentUserLogin() : std::string();
  }
};

}  // namespace

Ptr<IUserAndGroupsManager> NewProjectUserAndGroupsManager() { return Make<TProjectUserAndGroupsManager>(); }

}  // namespace vt
