/*
 * Turns boxed list items into text and uses that to look for a group among a user's groups.
 */
#include "lib/foundation/UserAndGroupsItf.h"

#include "platform/text/Text.h"

namespace vt {

std::string BoxedText(const Variant& v) {
  if (v.IsInterface()) {
    Ptr<IObject> o = v.AsItf<IObject>();
    return o ? o->ToString() : std::string();
  }
  return v.AsString();
}

bool IsUserInGroup(IUserAndGroupsManager& users, const std::string& login, const std::string& group) {
  // FindGroupsForUser raises for an unknown login, so this test must come first.
  if (!users.UserExists(login)) return false;
  Ptr<IList> groups = users.FindGroupsForUser(login);
  for (int i = 0; groups && i < groups->Count(); ++i)
    if (SameText(BoxedText(groups->Get(i)), group)) return true;
  return false;
}

}  // namespace vt
