/*
 * Reads users, groups and their memberships from layers, and answers whether a login holds a right
 * on a protected object. Record adapters follow membership rows in both directions; the user
 * service turns them into text-keyed maps on first use and answers from those until Refresh. The
 * rights manager picks a provider by object type, and the base provider reads the user-right and
 * group-right rows of the object's key, asking the user service for a login's groups when no row
 * of the user decides. The two free functions at the end name the user of the moment from the
 * project's rights information. InitModule_uRightSystemInfo registers the services, the schema
 * factory and the list classes.
 */
#include "lib/workflow/RightSystemInfo.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLoginColumnRightSystemInfo = "ЛогинПользователя";
constexpr const char* kUserNameColumn = "ИмяПользователя";
constexpr const char* kGroupNameColumn = "ИмяГруппы";
constexpr const char* kUserLinkColumn = "СсылкаНаПользователя";
constexpr const char* kGroupLinkColumn = "СсылкаНаГруппу";
constexpr const char* kNoUsersServiceRightSystemInfo = kNoUserAndGroupsManagerMessage;

// Wraps a text in an interface object so that it can sit in a list or map next to other objects;
// BoxedText reads it back.
Variant Boxed(const std::string& text) { return Variant(Ptr<IInterface>(Make<TStringValue>(text))); }

// The decimal text of the record's ID, or "" for null. The ID maps of the user service are keyed
// by this text, and GetUserLoginById and GetGroupNameById look up std::to_string(id), so both
// forms must stay the same: ID 7 is "7".
std::string IdText(IEntity* record) {
  const Variant v = record->Get_AttributeValue("ID");
  return v.IsClear() ? std::string() : std::to_string(v.AsInt64());
}

// The record of alias whose "ID" equals the value, as interface T.
template <class T>
Ptr<T> ReferencedRecord(TRecordAdapter* record, const char* alias, const Variant& id) {
  // A null link refers to nothing. It ends like a missing manager, list or match: the caller gets
  // null and decides whether that is an error.
  if (id.IsClear()) return nullptr;
  Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
  Ptr<T> found;
  if (!list || !list->FindEntityAs<T>("ID", {id}, found)) return nullptr;
  return found;
}

// The right value 2: the row does not decide.
bool Undecided(const Variant& v) {
  // Null counts as decided here; findUser and checkGroups then treat it as a refusal.
  if (v.IsClear()) return false;
  if (v.IsNumeric()) return v.AsDouble() == 2;
  std::int64_t n = 0;
  // A right column may hold text: " 2 " is trimmed and read as 2, so it does not decide either.
  return TryTextToInt64(Trim(v.AsString()), n) && n == 2;
}

// A value of the row's column holding a key value given as text ("" holds
// null).
bool HoldsText(IEntity& row, const std::string& column, const std::string& text) {
  const Variant v = row.Get_AttributeValue(column);
  if (text.empty()) return v.IsClear();
  if (v.IsClear()) return false;
  // Numbers are compared as numbers, so the key text "5" matches a column holding 5.0. A key text
  // that is not a number matches no numeric value.
  if (v.IsNumeric()) {
    double d = 0;
    return TryTextToFloat(text, d) && d == v.AsDouble();
  }
  // Text key values must agree exactly, letter case included, unlike the logins and group names
  // compared with SameText.
  return v.AsString() == text;
}

std::string RowText(IEntity& row, const char* column) {
  const Variant v = row.Get_AttributeValue(column);
  return v.IsClear() ? std::string() : v.AsString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

std::string TUserDef::Get_Name() { return RecordText(this, kUserNameColumn); }
void TUserDef::Set_Name(const std::string& v) { Set_AttributeValue(kUserNameColumn, Variant(v)); }
std::string TUserDef::Get_Login() { return RecordText(this, kLoginColumnRightSystemInfo); }

// Walks the membership rows whose user link holds this record's ID and resolves each to its group.
// No memberships give an empty list, not null. Get_Group throws on a link without a group, so one
// such row makes the whole call fail.
Ptr<IList> TUserDef::Get_Groups() {
  auto out = Make<TArrayList>();
  Ptr<IList> links = GetDetail(kUserAndGroupsAlias, kUserLinkColumn, IdText(this));
  for (int i = 0; links && i < links->Count(); ++i)
    if (auto link = links->Get(i).AsItf<IUserAndGroupDef>()) out->Add(Variant(link->Get_Group()));
  return Ptr<IList>(out);
}

std::string TUserGroupDef::Get_Name() { return RecordText(this, kGroupNameColumn); }
void TUserGroupDef::Set_Name(const std::string& v) { Set_AttributeValue(kGroupNameColumn, Variant(v)); }

// The mirror of TUserDef::Get_Groups: the same membership rows, selected by the group link and
// resolved with Get_User, which throws in the same way.
Ptr<IList> TUserGroupDef::Get_Users() {
  auto out = Make<TArrayList>();
  Ptr<IList> links = GetDetail(kUserAndGroupsAlias, kGroupLinkColumn, IdText(this));
  for (int i = 0; links && i < links->Count(); ++i)
    if (auto link = links->Get(i).AsItf<IUserAndGroupDef>()) out->Add(Variant(link->Get_User()));
  return Ptr<IList>(out);
}

// ReferencedRecord returns null for a null link, a missing list, no match or a record without the
// interface; all of these end in the same exception, so callers never receive null.
Ptr<IUserGroupDef> TUserAndGroupDef::Get_Group() {
  Ptr<IUserGroupDef> g = ReferencedRecord<IUserGroupDef>(this, kUserGroupsAlias, Get_AttributeValue(kGroupLinkColumn));
  if (!g) throw EBaseException(this, "Get_Group", "Не найдена группа по ссылке");
  return g;
}

Ptr<IUserDef> TUserAndGroupDef::Get_User() {
  Ptr<IUserDef> u = ReferencedRecord<IUserDef>(this, kUsersAlias, Get_AttributeValue(kUserLinkColumn));
  if (!u) throw EBaseException(this, "Get_User", "Не найден пользователь по ссылке");
  return u;
}

// ---------------------------------------------------------------------------
// Lists: the columns read must be in the layer.

Ptr<IEntity> TUserDefList::NewRecordAdapter(TRecordBuffer buffer) { return Ptr<IEntity>(Make<TUserDef>(this, buffer)); }
// FieldByName is called for its check alone and its result is dropped: a layer lacking one of
// these columns is refused when the list is set up instead of at a later read.
void TUserDefList::InitSectors(const std::string& alias) {
  TLayerEntityList::InitSectors(alias);
  for (const char* c : {"ID", kLoginColumnRightSystemInfo, kUserNameColumn}) DataSet()->FieldByName(c);
  DataSet()->SetIndexFieldNames(kLoginColumnRightSystemInfo);
}

Ptr<IEntity> TUserGroupDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TUserGroupDef>(this, buffer));
}
void TUserGroupDefList::InitSectors(const std::string& alias) {
  TLayerEntityList::InitSectors(alias);
  for (const char* c : {"ID", kGroupNameColumn}) DataSet()->FieldByName(c);
}

Ptr<IEntity> TUserAndGroupDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TUserAndGroupDef>(this, buffer));
}
void TUserAndGroupDefList::InitSectors(const std::string& alias) {
  TLayerEntityList::InitSectors(alias);
  // The "ID" column is not asked for, since here a membership is used only through its two links.
  for (const char* c : {kUserLinkColumn, kGroupLinkColumn}) DataSet()->FieldByName(c);
}

// ---------------------------------------------------------------------------
// TUserAndGroupsManager

namespace {
Ptr<ILayersEntityManager> NamedEntityManager(IInterface* sender) {
  Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  if (!m) throw EBaseException(sender, "GetGroupInfos", "Не могу получить EntityManager");
  return m;
}
}  // namespace

// Fills two maps from the users layer: login to the list of its group names, and ID text to login.
// A user with ID 7, login "ivanov" and groups "A" and "B" gives users["ivanov"] = ["A", "B"] and
// ids["7"] = "ivanov".
void TUserAndGroupsManager::GetUserInfos() {
  if (users_ && userIds_) return;
  Ptr<ILayersEntityManager> m = NamedEntityManager(this);
  // If there is no list, the loop does not run and two empty maps are kept; every login is then
  // unknown until Refresh.
  Ptr<ILayerEntityListEx> list = m->GetEntities(kUsersAlias);
  // Kept only once complete: a failure half-way leaves the maps missing.
  Ptr<IStringKeyMap> users(Make<TStringKeyMap>());
  Ptr<IStringKeyMap> ids(Make<TStringKeyMap>());
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<IUserDef> user = list->Get(i).AsItf<IUserDef>();
    if (!user) continue;
    auto names = Make<TArrayList>();
    Ptr<IList> groups = user->Get_Groups();
    for (int j = 0; groups && j < groups->Count(); ++j)
      if (auto g = groups->Get(j).AsItf<IUserGroupDef>()) names->Add(Boxed(g->Get_Name()));
    const std::string login = user->Get_Login();
    users->Put(login, Variant(Ptr<IList>(names)));
    // A user object that is not an entity has no ID to read; it can still be found by login but
    // not by identifier.
    if (auto e = Query<IEntity>(user)) ids->Put(IdText(e.get()), Boxed(login));
  }
  users_ = users;
  userIds_ = ids;
}

// Builds the group maps in the way of GetUserInfos. The lists hold the users' names, not their
// logins, so entries from FindUsersInGroup cannot be used as keys for FindGroupsForUser.
void TUserAndGroupsManager::GetGroupInfos() {
  if (groups_ && groupIds_) return;
  Ptr<ILayersEntityManager> m = NamedEntityManager(this);
  Ptr<ILayerEntityListEx> list = m->GetEntities(kUserGroupsAlias);
  Ptr<IStringKeyMap> groups(Make<TStringKeyMap>());
  Ptr<IStringKeyMap> ids(Make<TStringKeyMap>());
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<IUserGroupDef> group = list->Get(i).AsItf<IUserGroupDef>();
    if (!group) continue;
    auto names = Make<TArrayList>();
    Ptr<IList> users = group->Get_Users();
    for (int j = 0; users && j < users->Count(); ++j)
      if (auto u = users->Get(j).AsItf<IUserDef>()) names->Add(Boxed(u->Get_Name()));
    const std::string name = group->Get_Name();
    groups->Put(name, Variant(Ptr<IList>(names)));
    if (auto e = Query<IEntity>(group)) ids->Put(IdText(e.get()), Boxed(name));
  }
  groups_ = groups;
  groupIds_ = ids;
}

// Answers from currentLogin_ once it holds a login. The first call takes the user ID from the
// project's rights information and turns it into a login through the users layer; it throws if
// either step fails, keeping nothing, so the next call tries again.
std::string TUserAndGroupsManager::GetCurrentUserLogin() {
  if (currentLogin_.empty()) {
    Ptr<TLayersManager> manager = FindLayersManager();
    // The project is taken from the layers manager when there is one; GetProjectItf is asked only
    // when there is no manager, not when the manager has no project.
    Ptr<IProject> project = manager ? manager->Project() : GetProjectItf();
    GetUserInfos();
    Ptr<IRightInfo> info = project ? project->RightInfo() : nullptr;
    if (!info) throw EBaseException(this, "GetCurrentUserLogin", "Не удалось получить объект IRightInfo");
    currentLogin_ = GetUserLoginById(info->UserID());
  }
  return currentLogin_;
}

bool TUserAndGroupsManager::UserExists(const std::string& login) {
  GetUserInfos();
  return users_->ContainsKey(login);
}

bool TUserAndGroupsManager::GroupExists(const std::string& group) {
  GetGroupInfos();
  return groups_->ContainsKey(group);
}

// The list is newly built for each call from the map's keys, so a caller may change it without
// touching the cached map.
Ptr<IList> TUserAndGroupsManager::GetUsers() {
  GetUserInfos();
  auto out = Make<TArrayList>();
  for (const std::string& login : users_->Keys()) out->Add(Boxed(login));
  return Ptr<IList>(out);
}

Ptr<IList> TUserAndGroupsManager::GetGroups() {
  GetGroupInfos();
  auto out = Make<TArrayList>();
  for (const std::string& name : groups_->Keys()) out->Add(Boxed(name));
  return Ptr<IList>(out);
}

// An unknown group gives null, while FindGroupsForUser throws for an unknown login; callers have
// to handle the two differently. The result is the value held in the map, not a newly built list.
Ptr<IList> TUserAndGroupsManager::FindUsersInGroup(const std::string& group) {
  GetGroupInfos();
  if (!groups_->ContainsKey(group)) return nullptr;
  return groups_->Get(group).AsItf<IList>();
}

// Throws for a login the users layer lacks, so code that may meet such a login asks UserExists
// first, as TCheckRightByJump does.
Ptr<IList> TUserAndGroupsManager::FindGroupsForUser(const std::string& login) {
  GetUserInfos();
  if (!users_->ContainsKey(login)) throw EBaseException(this, "", "Пользователь " + login + " не существует");
  return users_->Get(login).AsItf<IList>();
}

std::string TUserAndGroupsManager::GetUserLoginById(std::int64_t id) {
  GetUserInfos();
  // A missing key reads as a clear variant, which becomes the exception below. ProjectLogin relies
  // on that exception to fall back to the project's own login.
  const Variant v = userIds_->Get(std::to_string(id));
  if (v.IsClear()) throw EBaseException(this, "GetUserLoginById", "Не удалось найти пользователя с ИД=" + std::to_string(id));
  return BoxedText(v);
}

std::string TUserAndGroupsManager::GetGroupNameById(std::int64_t id) {
  GetGroupInfos();
  const Variant v = groupIds_->Get(std::to_string(id));
  if (v.IsClear()) throw EBaseException(this, "GetGroupNameById", "Не удалось найти группу с ИД=" + std::to_string(id));
  return BoxedText(v);
}

// User and group maps are dropped together because each side stores names from the other; keeping
// one would let the two disagree about a membership.
void TUserAndGroupsManager::Refresh() {
  users_ = nullptr;
  userIds_ = nullptr;
  groups_ = nullptr;
  groupIds_ = nullptr;
}

void TUserAndGroupsManager::DoFinalize() {
  Refresh();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// TRightSystemInfoManager

TRightSystemInfoManager::TRightSystemInfoManager() : providers_(Make<TStringKeyMap>()) {}

void TRightSystemInfoManager::Append(Ptr<IRightSystemInfoProvider> provider) {
  if (!provider) throw EIllegalArgumentException(this, "Append", "провайдер не задан");
  // The provider is filed under the type it reports at this moment, and the lookups in provider()
  // use that text.
  providers_->Put(provider->GetObjectType(), Variant(provider));
}

// The single lookup behind CheckRights and Supports. An unregistered object type is an error and
// not a refusal, so a missing provider cannot pass for a denied right.
Ptr<IRightSystemInfoProvider> TRightSystemInfoManager::provider(const std::string& objectType) {
  Ptr<IRightSystemInfoProvider> p = providers_->Get(objectType).AsItf<IRightSystemInfoProvider>();
  if (!p)
    throw EBaseException(this, "CheckRights", "Не удалось найти провайдер для типа защищаемого объекта " + objectType);
  return p;
}

bool TRightSystemInfoManager::CheckRights(const std::string& objectType, const Variant& object,
                                          const std::string& login, const std::string& right) {
  return provider(objectType)->CheckRights(object, login, right);
}

bool TRightSystemInfoManager::Supports(const std::string& objectType, const Variant& object) {
  return provider(objectType)->Supports(object);
}

void TRightSystemInfoManager::Refresh() {
  // Providers that are not IRefreshable are skipped. TCommonRightSystemInfoProvider is not one by
  // itself: its rowsFor asks for the entity list again on every call.
  for (const std::string& type : providers_->Keys())
    if (auto r = providers_->Get(type).AsItf<IRefreshable>()) r->Refresh();
}

void TRightSystemInfoManager::DoFinalize() {
  providers_->Clear();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// TCommonRightSystemInfoProvider

TCommonRightSystemInfoProvider::TCommonRightSystemInfoProvider(std::string userRightsAlias,
                                                               std::string groupRightsAlias,
                                                               const std::vector<std::string>& rightNames)
    : rightNames_(rightNames),
      userRightsAlias_(std::move(userRightsAlias)),
      groupRightsAlias_(std::move(groupRightsAlias)) {}

// Example: the key {A: x"y, B: 1} gives (A="x""y") and(B="1"). A null or empty key gives an empty
// text.
std::string TCommonRightSystemInfoProvider::GetFilter(const Ptr<IStringKeyMap>& key) {
  std::string filter;
  if (!key) return filter;
  for (const std::string& column : key->Keys()) {
    // A quote in a value is doubled, as the filter language reads it.
    std::string value;
    for (char c : BoxedText(key->Get(column))) value += c == '"' ? std::string("\"\"") : std::string(1, c);
    filter += "(" + column + "=\"" + value + "\") and";
  }
  // Cuts the " and" that follows the last term, four characters; the size test keeps an empty
  // filter from underflowing.
  if (filter.size() >= 4) filter.resize(filter.size() - 4);
  return filter;
}

// Selects in two steps: MatchList narrows the layer by the first key column, then HoldsText tests
// the remaining columns row by row. The slot holds on to the entity list used last for this layer.
Ptr<IList> TCommonRightSystemInfoProvider::rowsFor(const std::string& alias, const Ptr<IStringKeyMap>& key,
                                                   Ptr<ILayerEntityListEx>& slot) {
  slot = SystemEntityList(alias);
  auto out = Make<TArrayList>();
  // Without the layer there are no rights rows: the caller gets an empty list and no error.
  if (!slot) return Ptr<IList>(out);
  if (LogLevelEnabled(llTrace)) LogEvent("TCommonRightSystemInfoProvider: " + alias + " " + GetFilter(key), llTrace);
  const std::vector<std::string> columns = key ? key->Keys() : std::vector<std::string>{};
  std::vector<std::string> values;
  for (const std::string& c : columns) values.push_back(BoxedText(key->Get(c)));
  // A null or empty key has no column to narrow by, so each row of the layer is taken.
  Ptr<IList> candidates = columns.empty() ? Ptr<IList>(slot) : slot->MatchList(columns[0], values[0]);
  for (int i = 0; candidates && i < candidates->Count(); ++i) {
    const Variant item = candidates->Get(i);
    Ptr<IEntity> row = item.AsItf<IEntity>();
    if (!row) continue;
    bool match = true;
    // Starts at 1 because MatchList has already matched column 0; values runs parallel to columns.
    for (std::size_t c = 1; c < columns.size() && match; ++c) match = HoldsText(*row, columns[c], values[c]);
    if (match) out->Add(item);
  }
  return Ptr<IList>(out);
}

Ptr<IList> TCommonRightSystemInfoProvider::GetUserRightDefs(const Ptr<IStringKeyMap>& key) {
  return rowsFor(userRightsAlias_, key, userRights_);
}

Ptr<IList> TCommonRightSystemInfoProvider::GetGroupRightDefs(const Ptr<IStringKeyMap>& key) {
  return rowsFor(groupRightsAlias_, key, groupRights_);
}

Ptr<IList> TCommonRightSystemInfoProvider::GetUserRightDefsForObj(const Variant& object) {
  return GetUserRightDefs(GetPrimaryKey(object));
}

Ptr<IList> TCommonRightSystemInfoProvider::GetGroupRightDefsForObj(const Variant& object) {
  return GetGroupRightDefs(GetPrimaryKey(object));
}

// True as soon as either layer has a row for the object's key, whoever the row is for. It works
// from GetPrimaryKey directly, so an override of GetUserRightDefsForObj or GetGroupRightDefsForObj
// does not change this answer.
bool TCommonRightSystemInfoProvider::Supports(const Variant& object) {
  Ptr<IStringKeyMap> key = GetPrimaryKey(object);
  if (Ptr<IList> rows = GetUserRightDefs(key); rows && rows->Count() > 0) return true;
  Ptr<IList> rows = GetGroupRightDefs(key);
  return rows && rows->Count() > 0;
}

// Returns whether a row of this login decides the right, with the decision in allowed. Among
// several rows a refusal wins: values 2, 1, 0 skip the first, allow on the second and refuse on
// the third. If all rows hold 2 the result is false, and the caller must ignore allowed.
bool TCommonRightSystemInfoProvider::findUser(IList* rows, const std::string& login, const std::string& right,
                                              bool& allowed) {
  // Has to start as true because it is also the loop condition, which ends the search at the first
  // refusal.
  allowed = true;
  bool found = false;
  for (int i = 0; rows && allowed && i < rows->Count(); ++i) {
    Ptr<IEntity> row = rows->Get(i).AsItf<IEntity>();
    if (!row || !SameText(RowText(*row, kLoginColumnRightSystemInfo), login)) continue;
    const Variant v = row->Get_AttributeValue(right);
    if (v.IsClear()) {
      found = true;
      allowed = false;
    } else if (!Undecided(v)) {
      found = true;
      allowed = VarToBoolean(v);
    }
  }
  return found;
}

// Combines the group rows for the groups of one user; a refusal in any of them wins. With groups A
// and B, A = 1 and B = 0 give false, while A = 1 and B = 2 give true.
bool TCommonRightSystemInfoProvider::checkGroups(IList* rows, IList* groups, const std::string& right) {
  bool result = true;
  bool decided = false;
  bool anyDecision = false;
  for (int g = 0; groups && result && g < groups->Count(); ++g) {
    const std::string group = BoxedText(groups->Get(g));
    for (int i = 0; rows && result && i < rows->Count(); ++i) {
      Ptr<IEntity> row = rows->Get(i).AsItf<IEntity>();
      if (!row) continue;
      const Variant v = row->Get_AttributeValue(right);
      // A null decides as a refusal, whichever group it belongs to.
      if (!Undecided(v)) anyDecision = true;
      // The test for a foreign group comes after anyDecision is set, since a decision for any
      // group at all matters to the final answer.
      if (!SameText(RowText(*row, kGroupNameColumn), group)) continue;
      if (v.IsClear()) {
        decided = true;
        result = false;
      } else if (!Undecided(v)) {
        decided = true;
        result = VarToBoolean(v);
      }
    }
  }
  // When no row decides for any group the right is open and the answer is true. Once some group
  // has a decision, the user needs an allowance from a group of their own: if only group C has a 1
  // and the user is in A, decided stays false and the answer is false.
  return anyDecision ? (result && decided) : true;
}

// Decides in order: the user's own rows, then the groups. FindGroupsForUser throws for an unknown
// login, so the login has to be one the users layer knows unless a row of its own decides first.
bool TCommonRightSystemInfoProvider::CheckRights(const Variant& object, const std::string& login,
                                                 const std::string& right) {
  Ptr<IList> userRows = GetUserRightDefsForObj(object);
  Ptr<IList> groupRows = GetGroupRightDefsForObj(object);
  bool allowed = false;
  // A user's own row overrides every group.
  if (findUser(userRows.get(), login, right, allowed)) return allowed;
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException(this, "CheckRights", kNoUsersServiceRightSystemInfo);
  Ptr<IList> groups = users->FindGroupsForUser(login);
  // A user in no group is refused here, even when the object has no rights rows at all;
  // checkGroups would answer true for an empty list.
  if (!groups || groups->Count() == 0) return false;
  return checkGroups(groupRows.get(), groups.get(), right);
}

void TCommonRightSystemInfoProvider::DoFinalize() {
  userRights_ = nullptr;
  groupRights_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// "System.RightSchema"

namespace {
Ptr<IEntity> FindSchema(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kRightSchemasAlias);
  Ptr<IEntity> found;
  if (!list || !list->FindEntity("Название", {Variant(name)}, found)) return nullptr;
  return found;
}
}  // namespace

bool TRightSchemaDefFactory::ClassSupported(const std::string& className) {
  // Registered classes are tried before the schema records, in the same order as in CreateObject,
  // so both agree on what a name means.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // schemas supports nothing.
  try {
    return static_cast<bool>(FindSchema(className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TRightSchemaDefFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  // A name matching no schema gives a null interface rather than an exception.
  return Ptr<IInterface>(FindSchema(className));
}

std::vector<std::string> TRightSchemaDefFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kRightSchemasAlias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto e = list->Get(i).AsItf<IEntity>()) {
        const std::string name = RecordText(e.get(), "Название");
        bool seen = false;
        // A schema sharing its name with a registered class is listed once, since CreateObject
        // serves that name from the class.
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
      }
  return names;
}

// ---------------------------------------------------------------------------

void InitModule_uRightSystemInfo() {
  // Creating the services reads no layer, as the maps are built at the first question; they can
  // therefore be registered before the list classes below.
  Ptr<IUserAndGroupsManager> users = Make<TUserAndGroupsManager>();
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName, Ptr<IInterface>(users));
  Ptr<IRightSystemInfoManager> rights = Make<TRightSystemInfoManager>();
  ObjectFactory().RegisterObject(kRightSystemInfoManagerName, Ptr<IInterface>(rights));
  ObjectFactory().RegisterFactory(kRightSchemaFactoryName, Make<TRightSchemaDefFactory>());
  RegisterEntityListClass<TUserDefList>(kUsersAlias);
  RegisterEntityListClass<TUserGroupDefList>(kUserGroupsAlias);
  RegisterEntityListClass<TUserAndGroupDefList>(kUserAndGroupsAlias);
}

namespace {
// The constant exists for its initializer: the comma expression files the init routine under the
// module name during static initialization and then yields true.
const bool kRoutineSetRightSystemInfo = (SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo), true);
}  // namespace

// ---------------------------------------------------------------------------
// The user of this moment.

namespace {

// The login the project's rights information names; false without one.
bool ProjectLogin(IUserAndGroupsManager& users, std::string& login) {
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<IProject> project = manager ? manager->Project() : GetProjectItf();
  Ptr<IRightInfo> info = project ? project->RightInfo() : nullptr;
  if (!info) return false;
  // An ID of 0 is taken as no identifier, and the login is then read from the rights information
  // itself.
  if (const std::int64_t id = info->UserID(); id != 0) {
    // An identifier the users layer does not know counts as the login the
    // project gives (none: no user), as an unknown login does.
    try {
      login = users.GetUserLoginById(id);
      return true;
    } catch (const EBaseException&) {
      login = info->Login();
      return !login.empty();
    }
  }
  login = info->Login();
  // The last resort when the project gives neither an identifier nor a login. The service answers
  // with the login it has kept or looks the project's ID up, which throws if the users layer lacks
  // it.
  if (login.empty()) login = users.GetCurrentUserLogin();
  return true;
}

}  // namespace

std::string CurrentRightsLogin(const char* method) {
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException("uLayerControllers", method, kNoUserAndGroupsManagerMessage);
  // The service keeps the first login it read; the project's rights
  // information names the user of this moment.
  std::string login;
  if (ProjectLogin(*users, login)) return login;
  // Reached when the project names no user. The service then gives a login it read earlier or
  // throws, so this function does not return silently for nobody; CurrentRightsUser returns false
  // in that case.
  return users->GetCurrentUserLogin();
}

bool CurrentRightsUser(const char* method, std::string& login) {
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  if (!users) throw EBaseException("uLayerControllers", method, kNoUserAndGroupsManagerMessage);
  return ProjectLogin(*users, login);
}

}  // namespace vt
