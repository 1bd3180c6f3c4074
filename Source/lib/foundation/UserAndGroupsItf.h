#pragma once
// The service "UserAndGroupsManager" of the object factory (workflow,
// signatures, locks and rights): the current user's login and the groups a
// login belongs to.

#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/core/Interface.h"

namespace vt {

inline constexpr const char* kUserAndGroupsManagerName = "UserAndGroupsManager";

struct IUserAndGroupsManager : virtual IInterface {
  virtual std::string GetCurrentUserLogin() = 0;
  // The names of the groups of a login (none when the service keeps no
  // groups).
  virtual std::vector<std::string> GetUserGroups(const std::string&) { return {}; }
  // Whether the login belongs to the group of that name (ignoring case).
  virtual bool IsUserInGroup(const std::string& login, const std::string& group);
};

// The least service a host project gives: the login of the project the
// layers manager has bound (GetProjectItf; empty without one) and no
// groups. A full users-and-groups service registered under the name takes
// its place.
Ptr<IUserAndGroupsManager> NewProjectUserAndGroupsManager();

}  // namespace vt

VT_INTERFACE_ID(vt::IUserAndGroupsManager, "{6A0F1E32-7C55-4B8E-9D21-3E4F5A6B7C80}")
