#pragma once
// Users, groups and rights (workflow, signatures, locks and rights): the
// service "UserAndGroupsManager" (the current user's login, the groups of a
// user, the users of a group, lookups by ID), the records of the user,
// group and membership layers, and the rights manager
// "RightSystemInfoManager" with its providers, one per kind of protected
// object. The services are registered by the rights unit at start-up.

#include <cstdint>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Interface.h"

namespace vt {

inline constexpr const char* kUserAndGroupsManagerName = "UserAndGroupsManager";
// The one message of every caller that finds no such service.
inline constexpr const char* kNoUserAndGroupsManagerMessage =
    "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис";
inline constexpr const char* kRightSystemInfoManagerName = "RightSystemInfoManager";
inline constexpr const char* kRightSchemaFactoryName = "System.RightSchema";
inline constexpr const char* kUsersAlias = "Платформа.Права.Пользователи";
inline constexpr const char* kUserGroupsAlias = "Платформа.Права.Группы";
inline constexpr const char* kUserAndGroupsAlias = "Платформа.Права.ГруппыПользователей";
inline constexpr const char* kRightSchemasAlias = "Платформа.Права.Схемы";

struct IUserAndGroupsManager : virtual IObject {
  // The login of the user the host's project runs for.
  virtual std::string GetCurrentUserLogin() = 0;
  virtual bool UserExists(const std::string& login) = 0;
  virtual bool GroupExists(const std::string& group) = 0;
  // New lists of all logins / group names (boxed texts).
  virtual Ptr<IList> GetUsers() = 0;
  virtual Ptr<IList> GetGroups() = 0;
  // The names of the group's users (the list the service keeps); nil for an
  // unknown group.
  virtual Ptr<IList> FindUsersInGroup(const std::string& group) = 0;
  // The names of the user's groups; raises for an unknown login.
  virtual Ptr<IList> FindGroupsForUser(const std::string& login) = 0;
  virtual std::string GetUserLoginById(std::int64_t id) = 0;
  virtual std::string GetGroupNameById(std::int64_t id) = 0;
};

// The text of an item of the service's lists (a boxed text) or of a plain
// value.
std::string BoxedText(const Variant& v);

// Whether the login is a known user in the group of that name (letter case
// ignored); false for an unknown login.
bool IsUserInGroup(IUserAndGroupsManager& users, const std::string& login, const std::string& group);

struct IUserGroupDef;
struct IUserDef;

// A record of "Платформа.Права.Пользователи".
struct IUserDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_Login() = 0;
  // A new list of the user's groups (IUserGroupDef), in link order.
  virtual Ptr<IList> Get_Groups() = 0;
};

// A record of "Платформа.Права.Группы".
struct IUserGroupDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // A new list of the group's users (IUserDef), empty without members.
  virtual Ptr<IList> Get_Users() = 0;
};

// A record of "Платформа.Права.ГруппыПользователей".
struct IUserAndGroupDef : virtual IInterface {
  virtual Ptr<IUserGroupDef> Get_Group() = 0;
  virtual Ptr<IUserDef> Get_User() = 0;
};

// Answers the rights on one kind of protected object.
struct IRightSystemInfoProvider : virtual IObject {
  virtual std::string GetObjectType() = 0;
  // Whether any right row names the object.
  virtual bool Supports(const Variant& object) = 0;
  virtual bool CheckRights(const Variant& object, const std::string& login, const std::string& right) = 0;
};

// "RightSystemInfoManager": one provider per protected-object type.
struct IRightSystemInfoManager : virtual IObject {
  // Stores the provider under its object type (replacing an earlier one).
  virtual void Append(Ptr<IRightSystemInfoProvider> provider) = 0;
  virtual bool CheckRights(const std::string& objectType, const Variant& object, const std::string& login,
                           const std::string& right) = 0;
  virtual bool Supports(const std::string& objectType, const Variant& object) = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IUserAndGroupsManager, "{6A0F1E32-7C55-4B8E-9D21-3E4F5A6B7C80}")
