#include "lib/foundation/UserAndGroupsItf.h"

#include "platform/text/Text.h"

namespace vt {

bool IUserAndGroupsManager::IsUserInGroup(const std::string& login, const std::string& group) {
  for (const std::string& g : GetUserGroups(login))
    if (SameText(g, group)) return true;
  return false;
}

}  // namespace vt
