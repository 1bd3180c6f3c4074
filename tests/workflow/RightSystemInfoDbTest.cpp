// Users, groups and rights over the demo database: the services and the
// factory the rights unit registers at the layers manager's start-up, asked
// by their registered names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/workflow/RightSystemInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Project.h"

namespace vt {
namespace {

// These are row IDs of the demo data: looking up kSidorovaRightSystemInfoDbTest has to give
// sidorova. They can change only together with that data.
constexpr std::int64_t kIvanovRightSystemInfoDbTest = 8780101;
constexpr std::int64_t kPetrov = 8780102;
constexpr std::int64_t kSidorovaRightSystemInfoDbTest = 8780103;
constexpr std::int64_t kObservers = 8780203;  // "Наблюдатели", no members

// The layer provider of the tests: layers keyed by "АлиасСлоя", the object
// being the alias.
class TTestLayerRights : public TCommonRightSystemInfoProvider {
 public:
  TTestLayerRights()
      : TCommonRightSystemInfoProvider("Платформа.Права.ПраваПользователейНаСлои",
                                       "Платформа.Права.ПраваГруппНаСлои", {"Изменение"}) {}
  // The key pairs an attribute name with the wanted value. GetFilter turns it into the condition
  // on the rights layers, so the name must be an attribute of both the user and the group layer.
  Ptr<IStringKeyMap> GetPrimaryKey(const Variant& object) override {
    Ptr<IStringKeyMap> key(Make<TStringKeyMap>());
    key->Put("АлиасСлоя", Variant(Ptr<IInterface>(Make<TStringValue>(object.AsString()))));
    return key;
  }
  // The checks do not need a list of objects; throwing makes an unexpected call visible at once.
  Ptr<IList> GetObjectIds() override { throw ENotImplemented(this, "GetObjectIds", ""); }
  // Must equal the type passed to CheckRights and Supports, as the manager picks the provider by
  // this text.
  std::string GetObjectType() override { return "Слой"; }
};

// Rights information that counts the reads of the user's ID.
class TCountingRightInfo : public TBaseObject, public virtual IRightInfo {
 public:
  explicit TCountingRightInfo(std::int64_t id) : id_(id) {}
  // The login is deliberately a wrong one: the current user has to be found by UserID() among the
  // users, and a result taken from here would fail the tests.
  std::string Login() override { return "не тот"; }
  std::int64_t UserID() override {
    ++reads;
    return id_;
  }
  bool IsAdmin() override { return false; }
  std::vector<std::string> Groups() override { return {}; }
  bool CheckRight(int, const Variant&, std::int64_t, std::int64_t, int) override { return false; }
  // Lets a test tell a login that was kept from one that was looked up again.
  int reads = 0;

 private:
  std::int64_t id_;
};

// A provider of the layer type that keeps a cache: counts its refreshes
// and answers every question with its mark.
class TMarkedRights : public TBaseObject, public virtual IRightSystemInfoProvider, public virtual IRefreshable {
 public:
  explicit TMarkedRights(bool mark) : mark_(mark) {}
  // The same type as TTestLayerRights, so appending this provider takes the place of the one the
  // fixture has added.
  std::string GetObjectType() override { return "Слой"; }
  bool Supports(const Variant&) override { return mark_; }
  bool CheckRights(const Variant&, const std::string&, const std::string&) override { return mark_; }
  void Refresh() override { ++refreshed; }
  int refreshed = 0;

 private:
  bool mark_;
};

// A null list gives an empty vector, just as an empty list does. Where that difference matters,
// the tests look at the pointer itself.
std::vector<std::string> Texts(const Ptr<IList>& list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->Count(); ++i) out.push_back(BoxedText(list->Get(i)));
  return out;
}

// The right rows are inserted once for the suite, whereas the two services are fetched anew for
// each test, after the start-up has registered them.
class RightSystemInfoDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Right rows of the cases: (row ID, layer, alias, login or group, value).
    struct Row {
      int id;
      int layer;
      const char* alias;
      const char* who;
      // Pasted into the statement without quotes, so the text NULL becomes a real null and the
      // digits become numbers.
      const char* value;
    };
    // User rows and group rows share the table LayerData and differ by LayerRef: U marks rows that
    // name a login, G those that name a group.
    const int U = 8239100, G = 8239110;
    // A value of 1 grants, 0 and NULL refuse, and 2 decides nothing and passes the question on.
    // Each alias is a case of its own, so a new case needs an unused alias and row ID.
    const Row rows[] = {
        {8789001, U, "Т.1", "ivanov", "NULL"},   {8789002, G, "Т.1", "Экономисты", "1"},
        {8789003, U, "Т.2", "ivanov", "2"},      {8789004, G, "Т.2", "Экономисты", "1"},
        {8789005, U, "Т.2б", "ivanov", "2"},     {8789006, G, "Т.2б", "Экономисты", "0"},
        {8789007, U, "Т.3", "ivanov", "1"},      {8789008, G, "Т.3", "Экономисты", "0"},
        {8789009, U, "Т.4", "ivanov", "1"},      {8789010, U, "Т.4", "ivanov", "0"},
        {8789011, U, "Т.4б", "ivanov", "1"},     {8789012, U, "Т.4б", "ivanov", "1"},
        {8789013, G, "Т.5", "Экономисты", "1"},  {8789014, G, "Т.7", "Экономисты", "2"},
        {8789015, G, "Т.7", "Администраторы", "2"}, {8789016, G, "Т.8", "Администраторы", "1"},
        {8789017, G, "Т.9", "Экономисты", "1"},  {8789018, G, "Т.9", "Администраторы", "0"},
        {8789019, G, "Т.9б", "Экономисты", "0"}, {8789020, G, "Т.9б", "Администраторы", "1"},
        {8789021, G, "Т.10", "Администраторы", "NULL"}, {8789022, U, "Т.11", "IVANOV", "1"},
        {8789023, G, "Т.12", "экономисты", "1"}, {8789024, U, "Т.13\" or \"1\"=\"1", "petrov", "1"},
        {8789025, U, "Т.2", "petrov", "2"},
    };
    // The texts go between single quotes in the statement. The double quotes in one alias are
    // therefore harmless there, but a single quote would break it.
    for (const Row& r : rows)
      Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField01) VALUES (" + std::to_string(r.id) +
           ", " + std::to_string(r.layer) + ", '" + r.alias + "', '" + r.who + "', " + r.value + ")");
  }

  void SetUp() override {
    // The rights unit is part of the process: its routine runs at the
    // manager's start-up.
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    DemoDbSuite::SetUp();
    // The lookup has to follow the base SetUp, as the services are registered during the manager's
    // start-up.
    rights_ = ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
    users_ = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
    ASSERT_TRUE(rights_);
    ASSERT_TRUE(users_);
    rights_->Append(Ptr<IRightSystemInfoProvider>(Make<TTestLayerRights>()));
  }
  // The fixture lets go of both services before the base tears the manager down, so that it does
  // not keep them alive beyond it.
  void TearDown() override {
    rights_ = nullptr;
    users_ = nullptr;
    DemoDbSuite::TearDown();
  }

  // Fixes the type and the right, leaving alias and login to vary. It throws for an unknown login
  // unless a user row decides first.
  bool Check(const std::string& alias, const std::string& login) {
    return rights_->CheckRights("Слой", Variant(alias), login, "Изменение");
  }

  Ptr<IRightSystemInfoManager> rights_;
  Ptr<IUserAndGroupsManager> users_;
};

// What an error of a question says, and where.
struct TErrorRightSystemInfoDbTest {
  // method is the name the error carries and may be empty. A question mark there stands for an
  // exception that is not an EBaseException, and the text "no error" for a call that did not
  // throw.
  std::string method, bare;
};
template <class F>
TErrorRightSystemInfoDbTest ErrorOf(F f) {
  try {
    f();
  } catch (const EBaseException& e) {
    return {e.MethodName(), e.BareMessage()};
  } catch (const std::exception& e) {
    return {"?", e.what()};
  }
  return {"", "no error"};
}

// ivanov: Экономисты and Администраторы; petrov: Экономисты; sidorova: no
// group.
TEST_F(RightSystemInfoDbTest, RightCheckOfUserRowsThenGroupRows) {
  struct Case {
    const char* what;
    const char* alias;
    const char* login;
    bool granted;
  };
  // User rows are asked first: one null or 0 refuses, and several rows must all grant, so 1 and 0
  // for Т.4 refuse. A 2, or no user row, leads to the groups. There one refusal among the user's
  // own groups wins, as for Т.9; a right decided only by other groups refuses, as Т.8 does for
  // petrov. Where no group row decides, a user with at least one group is granted and a user with
  // none is refused.
  const Case cases[] = {
      {"a user row with null refuses whatever the groups say", "Т.1", "ivanov", false},
      {"the group grants the other member", "Т.1", "petrov", true},
      {"2 defers to the groups (granting)", "Т.2", "ivanov", true},
      {"2 of another login defers too", "Т.2", "petrov", true},
      {"2 defers to the groups (refusing)", "Т.2б", "ivanov", false},
      {"1 grants over a refusing group", "Т.3", "ivanov", true},
      {"the refusing group refuses the other member", "Т.3", "petrov", false},
      {"several rows of one login must all grant (one refuses)", "Т.4", "ivanov", false},
      {"several rows of one login must all grant (all grant)", "Т.4б", "ivanov", true},
      {"no user row and no group refuses", "Т.5", "sidorova", false},
      {"no user row and no group refuses, no rows at all", "Т.6", "sidorova", false},
      {"no rows: every user with a group is granted", "Т.6", "petrov", true},
      {"no group row deciding grants every user who has a group", "Т.7", "petrov", true},
      {"a right decided only by other groups refuses", "Т.8", "petrov", false},
      {"decided by one of the user's groups", "Т.8", "ivanov", true},
      {"grant and refusal among the user's groups refuse", "Т.9", "ivanov", false},
      {"refusal and grant among the user's groups refuse", "Т.9б", "ivanov", false},
      {"the granting group alone grants", "Т.9б", "petrov", false},
      {"a null group row decides as a refusal for its members", "Т.10", "ivanov", false},
      {"a null group row decides the right for the others too", "Т.10", "petrov", false},
      {"logins compare ignoring letter case", "Т.11", "ivanov", true},
      {"group names compare ignoring letter case", "Т.12", "petrov", true},
      {"a key value with quotes matches only itself", "Т.13\" or \"1\"=\"1", "petrov", true},
      {"the demo's user row", "НСИ.ВидыРасходов", "sidorova", true},
      {"the demo's group rows", "НСИ.ВидыРасходов", "petrov", true},
  };
  for (const Case& c : cases) {
    // Adds the case's description to a failure message, as the cases share one line of code.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.alias, c.login), c.granted) << c.alias << " " << c.login;
  }
}

// The errors reveal the order of the steps: a deciding user row ends the check before the service
// of users and groups is touched, and only afterwards does an unknown login or a missing service
// matter.
TEST_F(RightSystemInfoDbTest, UnknownLoginsTypesAndServices) {
  // An unknown login without a user row: the groups are asked.
  TErrorRightSystemInfoDbTest e = ErrorOf([&] { Check("Т.5", "nobody"); });
  EXPECT_EQ(e.method, "");
  EXPECT_EQ(e.bare, "Пользователь nobody не существует");
  e = ErrorOf([&] { users_->FindGroupsForUser("nobody"); });
  EXPECT_EQ(e.method, "");
  EXPECT_EQ(e.bare, "Пользователь nobody не существует");
  // A user row decides before the groups are asked.
  EXPECT_TRUE(Check("Т.13\" or \"1\"=\"1", "PETROV"));

  // A type no provider serves (jumps have theirs since the state unit).
  for (auto ask : {+[](IRightSystemInfoManager& r) { r.CheckRights("Кнопка", Variant("Т.1"), "ivanov", "Изменение"); },
                   +[](IRightSystemInfoManager& r) { r.Supports("Кнопка", Variant("Т.1")); }}) {
    e = ErrorOf([&] { ask(*rights_); });
    // Supports reports the error under the name CheckRights too, so the method name does not tell
    // which of the two questions was asked.
    EXPECT_EQ(e.method, "CheckRights");
    EXPECT_EQ(e.bare, "Не удалось найти провайдер для типа защищаемого объекта Кнопка");
  }

  e = ErrorOf([&] { users_->GetUserLoginById(7); });
  EXPECT_EQ(e.method, "GetUserLoginById");
  EXPECT_EQ(e.bare, "Не удалось найти пользователя с ИД=7");
  e = ErrorOf([&] { users_->GetGroupNameById(7); });
  EXPECT_EQ(e.method, "GetGroupNameById");
  EXPECT_EQ(e.bare, "Не удалось найти группу с ИД=7");

  // users_ still holds the object, but the check looks the service up in the factory when it is
  // needed, so removing the registration takes effect at once.
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  e = ErrorOf([&] { Check("Т.5", "petrov"); });
  EXPECT_EQ(e.method, "CheckRights");
  EXPECT_EQ(e.bare, "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
  // A user row needs no service.
  EXPECT_TRUE(Check("Т.3", "ivanov"));
}

// Supports tells whether a user or group row exists for the object, whatever value it holds.
// Unlike logins and group names, the key values are compared with their letter case.
TEST_F(RightSystemInfoDbTest, SupportsAndFilterText) {
  EXPECT_TRUE(rights_->Supports("Слой", Variant("Т.8"))) << "group rows only";
  EXPECT_TRUE(rights_->Supports("Слой", Variant("Т.4"))) << "user rows only";
  EXPECT_FALSE(rights_->Supports("Слой", Variant("Т.6"))) << "no rows";
  EXPECT_FALSE(rights_->Supports("Слой", Variant("Т.13"))) << "a prefix of a quoted key";
  EXPECT_FALSE(rights_->Supports("Слой", Variant("т.8"))) << "key values compare as they are";

  Ptr<IStringKeyMap> key(Make<TStringKeyMap>());
  key->Put("АлиасСлоя", Variant(Ptr<IInterface>(Make<TStringValue>("НСИ.ВидыРасходов"))));
  EXPECT_EQ(TCommonRightSystemInfoProvider::GetFilter(key), "(АлиасСлоя=\"НСИ.ВидыРасходов\")");
  key->Put("Переход", Variant(Ptr<IInterface>(Make<TStringValue>("12"))));
  // Each part stands in its own brackets, joined by " and" with no space before the next bracket.
  // The comparison is with the exact text.
  EXPECT_EQ(TCommonRightSystemInfoProvider::GetFilter(key), "(АлиасСлоя=\"НСИ.ВидыРасходов\") and(Переход=\"12\")");
  EXPECT_EQ(TCommonRightSystemInfoProvider::GetFilter(Ptr<IStringKeyMap>(Make<TStringKeyMap>())), "");
  // A value holding quotes: doubled in the text, which then selects only
  // the row of that very value.
  Ptr<IStringKeyMap> quoted(Make<TStringKeyMap>());
  quoted->Put("АлиасСлоя", Variant(Ptr<IInterface>(Make<TStringValue>("Т.13\" or \"1\"=\"1"))));
  const std::string filter = TCommonRightSystemInfoProvider::GetFilter(quoted);
  // Each of the four quotes inside the value is doubled. Left single, they would end the literal
  // after Т.13 and add a comparison of "1" with itself, which is true for every row.
  EXPECT_EQ(filter, "(АлиасСлоя=\"Т.13\"\" or \"\"1\"\"=\"\"1\")");
  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  ASSERT_TRUE(entities);
  Ptr<IList> byFilter = entities->GetEntities("Платформа.Права.ПраваПользователейНаСлои")->FilterList(filter);
  ASSERT_TRUE(byFilter);
  ASSERT_EQ(byFilter->Count(), 1);
  EXPECT_EQ(byFilter->Get(0).AsItf<IEntity>()->Get_AttributeValue("ЛогинПользователя").AsString(), "petrov");

  // Two key columns: rows whose both columns hold the values.
  auto provider = Make<TTestLayerRights>();
  Ptr<IStringKeyMap> two(Make<TStringKeyMap>());
  two->Put("АлиасСлоя", Variant(Ptr<IInterface>(Make<TStringValue>("Т.4"))));
  two->Put("ЛогинПользователя", Variant(Ptr<IInterface>(Make<TStringValue>("ivanov"))));
  // Т.4 has two rows for ivanov, and both are found. With petrov put under the same key below, the
  // alias alone still matches but the pair does not, giving 0.
  EXPECT_EQ(provider->GetUserRightDefs(two)->Count(), 2);
  two->Put("ЛогинПользователя", Variant(Ptr<IInterface>(Make<TStringValue>("petrov"))));
  EXPECT_EQ(provider->GetUserRightDefs(two)->Count(), 0);
}

TEST_F(RightSystemInfoDbTest, UsersGroupsAndLookups) {
  // The kinds of text differ: GetUsers lists logins, while FindUsersInGroup below lists the users'
  // full names.
  EXPECT_EQ(Texts(users_->GetUsers()), (std::vector<std::string>{"ivanov", "petrov", "sidorova"}));
  EXPECT_EQ(Texts(users_->GetGroups()), (std::vector<std::string>{"Экономисты", "Администраторы", "Наблюдатели"}));
  EXPECT_TRUE(users_->UserExists("IVANOV"));
  EXPECT_FALSE(users_->UserExists("nobody"));
  EXPECT_TRUE(users_->GroupExists("администраторы"));
  EXPECT_FALSE(users_->GroupExists("Бухгалтеры"));
  EXPECT_EQ(Texts(users_->FindGroupsForUser("ivanov")), (std::vector<std::string>{"Экономисты", "Администраторы"}));
  EXPECT_TRUE(users_->FindGroupsForUser("sidorova")->Count() == 0);
  EXPECT_EQ(Texts(users_->FindUsersInGroup("Экономисты")),
            (std::vector<std::string>{"Иванов Иван Иванович", "Петров Пётр Петрович"}));
  Ptr<IList> empty = users_->FindUsersInGroup("Наблюдатели");
  ASSERT_TRUE(empty) << "a group without members gives an empty list";
  EXPECT_EQ(empty->Count(), 0);
  // A null list means that the group is unknown, an empty one that it has no members. Callers have
  // to test the pointer before counting.
  EXPECT_FALSE(users_->FindUsersInGroup("Бухгалтеры")) << "an unknown group gives no list";
  EXPECT_EQ(users_->GetUserLoginById(kSidorovaRightSystemInfoDbTest), "sidorova");
  EXPECT_EQ(users_->GetGroupNameById(kObservers), "Наблюдатели");
  EXPECT_TRUE(IsUserInGroup(*users_, "Ivanov", "администраторы"));
  EXPECT_FALSE(IsUserInGroup(*users_, "petrov", "Администраторы"));
  // An unknown login simply answers false here, whereas FindGroupsForUser throws for it.
  EXPECT_FALSE(IsUserInGroup(*users_, "nobody", "Администраторы"));

  // The records through the lists the unit registered.
  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  ASSERT_TRUE(entities);
  Ptr<IUserDef> ivanov;
  // The search ignores letter case, but the record keeps its own spelling: looking for IVANOV
  // gives a user whose login reads ivanov.
  ASSERT_TRUE(entities->GetEntities(kUsersAlias)->FindEntityAs<IUserDef>("ЛогинПользователя", {Variant("IVANOV")}, ivanov));
  EXPECT_EQ(ivanov->Get_Name(), "Иванов Иван Иванович");
  EXPECT_EQ(ivanov->Get_Login(), "ivanov");
  Ptr<IList> groups = ivanov->Get_Groups();
  ASSERT_EQ(groups->Count(), 2);
  EXPECT_EQ(groups->Get(1).AsItf<IUserGroupDef>()->Get_Name(), "Администраторы");
  Ptr<IUserGroupDef> observers;
  ASSERT_TRUE(entities->GetEntities(kUserGroupsAlias)->FindEntityAs<IUserGroupDef>("ИмяГруппы", {Variant("Наблюдатели")}, observers));
  EXPECT_EQ(observers->Get_Users()->Count(), 0);
}

// A login is kept only once it has been found. The two failing calls, without rights information
// and with an ID no user has, keep nothing, so the third provider is still asked.
TEST_F(RightSystemInfoDbTest, CurrentLoginIsReadOnceFromTheRightInfo) {
  project_->SetRightInfo(nullptr);
  TErrorRightSystemInfoDbTest e = ErrorOf([&] { users_->GetCurrentUserLogin(); });
  EXPECT_EQ(e.method, "GetCurrentUserLogin");
  EXPECT_EQ(e.bare, "Не удалось получить объект IRightInfo");

  auto unknown = Make<TCountingRightInfo>(0);
  project_->SetRightInfo(Ptr<IRightInfo>(unknown));
  e = ErrorOf([&] { users_->GetCurrentUserLogin(); });
  EXPECT_EQ(e.method, "GetUserLoginById");
  EXPECT_EQ(e.bare, "Не удалось найти пользователя с ИД=0");

  auto info = Make<TCountingRightInfo>(kPetrov);
  project_->SetRightInfo(Ptr<IRightInfo>(info));
  EXPECT_EQ(users_->GetCurrentUserLogin(), "petrov");
  EXPECT_EQ(users_->GetCurrentUserLogin(), "petrov");
  // Two calls but one read: the second answer comes from the kept login. As it stays kept even
  // after a refresh, a change of user needs a new service object.
  EXPECT_EQ(info->reads, 1);
  // The kept login outlives a refresh.
  ObjectFactory().Refresh();
  EXPECT_EQ(users_->GetCurrentUserLogin(), "petrov");
  EXPECT_EQ(info->reads, 1);
}

// The bound project's user is the current user of the registered service
// (the rights unit's, with its groups), and the start-up registers the
// rights manager and the right-schema factory beside it.
TEST_F(RightSystemInfoDbTest, BoundProjectGivesTheCurrentUsersLogin) {
  // The fixture's manager is dropped so that GetLayersManager starts one for the project made
  // here.
  demotest::DropManager();
  Ptr<IProject> project = NewProject();
  project->SetQueryManager(NewManager());
  // The wrong login beside a right ID shows again that only the ID decides who the current user
  // is.
  project->SetRightInfo(Ptr<IRightInfo>(NewRightInfo("не тот", kIvanovRightSystemInfoDbTest, false)));
  Ptr<TLayersManager> m = GetLayersManager(project);
  m->UseManager();
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  ASSERT_TRUE(users);
  // Asking for the concrete class proves that the registered service is the one of the rights unit
  // and not another implementation of the interface.
  EXPECT_TRUE(Query<TUserAndGroupsManager>(users));
  EXPECT_EQ(users->GetCurrentUserLogin(), "ivanov");
  EXPECT_TRUE(IsUserInGroup(*users, "ivanov", "Администраторы"));
  EXPECT_TRUE(ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName));
  // The rights manager has to answer to this interface as well, for it is the way the object
  // factory's refresh reaches the providers.
  EXPECT_TRUE(ObjectFactory().GetObjectAs<IRefreshable>(kRightSystemInfoManagerName));
  EXPECT_TRUE(ObjectFactory().GetFactory(kRightSchemaFactoryName));
  // Pairs with UseManager above.
  m->FreeManager();
}

TEST_F(RightSystemInfoDbTest, MembershipsAfterRefreshAndBrokenLinks) {
  // These two questions also fill the membership maps, so the row inserted next is not seen before
  // a refresh.
  EXPECT_EQ(users_->FindGroupsForUser("sidorova")->Count(), 0);
  EXPECT_EQ(users_->FindUsersInGroup("Наблюдатели")->Count(), 0);
  // A membership is a LayerData row under 8780020, with the user's ID in IntField00 and the
  // group's in IntField01.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8789101, 8780020, " +
       std::to_string(kSidorovaRightSystemInfoDbTest) + ", " + std::to_string(kObservers) + ")");
  // Kept until refreshed.
  EXPECT_EQ(users_->FindGroupsForUser("sidorova")->Count(), 0);
  ObjectFactory().Refresh();
  EXPECT_EQ(Texts(users_->FindGroupsForUser("sidorova")), (std::vector<std::string>{"Наблюдатели"}));
  EXPECT_EQ(Texts(users_->FindUsersInGroup("Наблюдатели")), (std::vector<std::string>{"Сидорова Анна Павловна"}));
  // With a group she is granted what no group decides, and still refused
  // what only another group decides.
  EXPECT_TRUE(Check("Т.7", "sidorova"));
  // Т.5 has a row only for Экономисты, so being in Наблюдатели does not help her; before the
  // insert she was refused for having no group at all.
  EXPECT_FALSE(Check("Т.5", "sidorova"));

  // A membership pointing nowhere: the maps are not built, the question
  // fails, and a later one builds them again.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8789102, 8780020, " +
       std::to_string(kPetrov) + ", 999)");
  ObjectFactory().Refresh();
  TErrorRightSystemInfoDbTest e = ErrorOf([&] { users_->FindGroupsForUser("petrov"); });
  EXPECT_EQ(e.method, "Get_Group");
  EXPECT_EQ(e.bare, "Не найдена группа по ссылке");
  e = ErrorOf([&] { users_->UserExists("ivanov"); });
  EXPECT_EQ(e.bare, "Не найдена группа по ссылке") << "no half-filled maps are kept";
  // The same row is turned round: the group is now valid and the user missing. Questions about
  // users work again while those about groups fail, so the two maps are built separately, each
  // following the link to the other side.
  Exec("UPDATE LayerData SET IntField00 = 999, IntField01 = " + std::to_string(kObservers) + " WHERE ID = 8789102");
  ObjectFactory().Refresh();
  EXPECT_TRUE(users_->UserExists("ivanov"));
  e = ErrorOf([&] { users_->GroupExists("Наблюдатели"); });
  EXPECT_EQ(e.method, "Get_User");
  EXPECT_EQ(e.bare, "Не найден пользователь по ссылке");
  // The rows are deleted and the caches refreshed, so that the broken link does not stay behind
  // for other tests. The two checks after it show that the maps recover.
  Exec("DELETE FROM LayerData WHERE ID IN (8789101, 8789102)");
  ObjectFactory().Refresh();
  EXPECT_TRUE(users_->GroupExists("Наблюдатели"));
  EXPECT_EQ(users_->FindGroupsForUser("sidorova")->Count(), 0);
}

TEST_F(RightSystemInfoDbTest, ProvidersByTypeAndTheirRefresh) {
  // A provider of a type already present replaces the earlier one.
  auto yes = Make<TMarkedRights>(true);
  rights_->Append(Ptr<IRightSystemInfoProvider>(yes));
  // The rows for Т.1 refuse ivanov, so this grant can only come from the new provider. The refusal
  // of Т.3 further down, which the rows grant, proves the second replacement in the same way.
  EXPECT_TRUE(Check("Т.1", "ivanov"));
  EXPECT_TRUE(rights_->Supports("Слой", Variant("Т.6")));
  auto no = Make<TMarkedRights>(false);
  rights_->Append(Ptr<IRightSystemInfoProvider>(no));
  EXPECT_FALSE(Check("Т.3", "ivanov"));
  // The object factory's refresh reaches the stored providers that keep
  // caches, through the manager.
  ObjectFactory().Refresh();
  EXPECT_EQ(no->refreshed, 1);
  // The replaced provider is no longer stored in the manager, so the refresh passes it by, though
  // the test still holds it.
  EXPECT_EQ(yes->refreshed, 0);
}

TEST_F(RightSystemInfoDbTest, RightSchemasByName) {
  Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kRightSchemaFactoryName);
  ASSERT_TRUE(f);
  Ptr<ILayerBackedFactory> backed = Query<ILayerBackedFactory>(f);
  ASSERT_TRUE(backed);
  // The factory takes its objects from this layer and finds them by the attribute checked next, so
  // a right schema is a row of data and not a registered class.
  EXPECT_EQ(backed->GetComponentClassName(), "Платформа.Права.Схемы");
  EXPECT_EQ(backed->GetComponentNameAttribute(), "Название");
  Ptr<IEntity> schema;
  ASSERT_TRUE(f->CreateObjectGetItf<IEntity>("права на слои", schema));
  // The name was asked for in lower case; the entity returns the spelling stored in the layer.
  EXPECT_EQ(schema->Get_AttributeValue("Название").AsString(), "Права на слои");
  // An unknown name answers false instead of throwing. The next line does the same with quotes in
  // the name, which must not turn the search into a condition that matches other schemas.
  EXPECT_FALSE(f->CreateObjectGetItf<IEntity>("Права на отчеты", schema));
  EXPECT_FALSE(f->CreateObjectGetItf<IEntity>("Права на слои\" or \"1\"=\"1", schema));
  const std::vector<std::string> names = f->GetSupportedClassNames();
  // Only the presence of these two names is required, so further schemas in the demo data do not
  // break the test.
  for (const char* n : {"Права на слои", "Права на переходы"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
}  // namespace vt
