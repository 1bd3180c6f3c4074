#pragma once
// Users, groups and right providers: the entity lists of the user, group
// and membership layers, the service "UserAndGroupsManager", the rights
// manager "RightSystemInfoManager" with the base right provider, and the
// factory "System.RightSchema" of the right schemas.

#include <string>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// ---------------------------------------------------------------------------
// Records and lists.

class TUserDef : public TRecordAdapter, public virtual IUserDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  std::string Get_Login() override;
  Ptr<IList> Get_Groups() override;
};

class TUserGroupDef : public TRecordAdapter, public virtual IUserGroupDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_Users() override;
};

class TUserAndGroupDef : public TRecordAdapter, public virtual IUserAndGroupDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  // Raise "Не найдена группа по ссылке" / "Не найден пользователь по
  // ссылке" when the link points nowhere.
  Ptr<IUserGroupDef> Get_Group() override;
  Ptr<IUserDef> Get_User() override;
};

// "Платформа.Права.Пользователи", indexed by "ЛогинПользователя".
class TUserDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// "Платформа.Права.Группы".
class TUserGroupDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// "Платформа.Права.ГруппыПользователей".
class TUserAndGroupDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// "UserAndGroupsManager".
//
// The maps are built on first use from the layers of users, groups and
// memberships; logins and group names are compared ignoring letter case.
// They are built into new maps and kept only when complete, so a failure
// leaves no half-filled maps and the next question tries again. Refresh
// (IRefreshable, reached by the object factory's Refresh) drops the maps:
// the next question sees the layers as they are then (a revoked membership
// included); the current login, once read, is kept.
class TUserAndGroupsManager : public TBaseObject,
                              public virtual IUserAndGroupsManager,
                              public virtual IRefreshable {
 public:
  std::string GetCurrentUserLogin() override;
  bool UserExists(const std::string& login) override;
  bool GroupExists(const std::string& group) override;
  Ptr<IList> GetUsers() override;
  Ptr<IList> GetGroups() override;
  Ptr<IList> FindUsersInGroup(const std::string& group) override;
  Ptr<IList> FindGroupsForUser(const std::string& login) override;
  std::string GetUserLoginById(std::int64_t id) override;
  std::string GetGroupNameById(std::int64_t id) override;
  void Refresh() override;

 protected:
  void DoFinalize() override;

 private:
  void GetUserInfos();
  void GetGroupInfos();

  Ptr<IStringKeyMap> users_, groups_, userIds_, groupIds_;
  std::string currentLogin_;
};

// ---------------------------------------------------------------------------
// "RightSystemInfoManager".
class TRightSystemInfoManager : public TBaseObject,
                                public virtual IRightSystemInfoManager,
                                public virtual IRefreshable {
 public:
  TRightSystemInfoManager();
  void Append(Ptr<IRightSystemInfoProvider> provider) override;
  bool CheckRights(const std::string& objectType, const Variant& object, const std::string& login,
                   const std::string& right) override;
  bool Supports(const std::string& objectType, const Variant& object) override;
  // Refresh of every provider that keeps caches.
  void Refresh() override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IRightSystemInfoProvider> provider(const std::string& objectType);
  Ptr<IStringKeyMap> providers_;
};

// ---------------------------------------------------------------------------
// The base right provider: rows of a user-right layer and of a group-right
// layer for a protected object (its primary-key columns), one column per
// right. A right value: null refuses, 2 does not decide, any other value
// is read as a Boolean. Logins and group names of the rows are compared
// ignoring letter case; a null in a group row decides as a refusal.
class TCommonRightSystemInfoProvider : public TBaseObject, public virtual IRightSystemInfoProvider {
 public:
  TCommonRightSystemInfoProvider(std::string userRightsAlias, std::string groupRightsAlias,
                                 const std::vector<std::string>& rightNames);

  bool CheckRights(const Variant& object, const std::string& login, const std::string& right) override;

  // The protected object's key columns and values (column -> boxed text).
  virtual Ptr<IStringKeyMap> GetPrimaryKey(const Variant& object) = 0;
  virtual Ptr<IList> GetUserRightDefsForObj(const Variant& object);
  virtual Ptr<IList> GetGroupRightDefsForObj(const Variant& object);
  virtual Ptr<IList> GetObjectIds() = 0;
  std::string GetObjectType() override = 0;
  bool Supports(const Variant& object) override;

  // Rows of the user-right (group-right) layer whose key columns hold the
  // key's values. The rows are chosen by comparing the values, never by a
  // filter text, so a value holding a quote matches only itself.
  Ptr<IList> GetUserRightDefs(const Ptr<IStringKeyMap>& key);
  Ptr<IList> GetGroupRightDefs(const Ptr<IStringKeyMap>& key);
  // The text of the key as a filter: "(Column="value") and(...)", terms
  // joined by " and", a quote in a value doubled as the filter language
  // reads it. Shown in the log; rows are selected by comparing values.
  static std::string GetFilter(const Ptr<IStringKeyMap>& key);

  const std::vector<std::string>& RightNames() const { return rightNames_; }
  const std::string& UserRightsAlias() const { return userRightsAlias_; }
  const std::string& GroupRightsAlias() const { return groupRightsAlias_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> rowsFor(const std::string& alias, const Ptr<IStringKeyMap>& key, Ptr<ILayerEntityListEx>& slot);
  bool findUser(IList* rows, const std::string& login, const std::string& right, bool& allowed);
  bool checkGroups(IList* rows, IList* groups, const std::string& right);

  Ptr<ILayerEntityListEx> userRights_;
  Ptr<ILayerEntityListEx> groupRights_;
  std::vector<std::string> rightNames_;
  std::string userRightsAlias_;
  std::string groupRightsAlias_;
};

// ---------------------------------------------------------------------------
// "System.RightSchema": the records of "Платформа.Права.Схемы" by their
// "Название" (letter case ignored).
class TRightSchemaDefFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kRightSchemasAlias; }
  std::string GetComponentNameAttribute() override { return "Название"; }
};

// The login of the user the process runs for now, read on every call (the
// user-and-group manager must be filed; its message otherwise, with method).
std::string CurrentRightsLogin(const char* method);
// The same; false when the process runs for nobody (the project carries no
// rights information: no user has logged in).
bool CurrentRightsUser(const char* method, std::string& login);

void InitModule_uRightSystemInfo();

}  // namespace vt
