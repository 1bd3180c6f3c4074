// Rights on layers over the demo database: the restriction of a layer for
// the current user, the rights provider filed with the rights manager, the
// edit lock and its condition, reached through their registered names and
// the running layers manager; the rights on the operations of a screen,
// which hide and disable its controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/controllers/LayerRightsControllers.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/workflow/Locks.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// Writes rights records for layers and screen operations into the demo database, switches the
// current user, and checks the conditions, locks and hidden controls that the registered
// controllers produce. The fixture makes petrov the current user before each test, and a test
// changes the user by As. Restrictions are compared as filter text, while screens are built from
// real controls and inspected after the controller has run. The environment variable has to be set
// before the application object is created, hence its place in the initialisation of this
// constant; a value already set is kept. Services and properties changed on the way are shared by
// the process and are put back.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// In both groups used below, which makes ivanov the user for the cases where votes of two groups
// meet.
constexpr std::int64_t kIvanov = 8780101;
constexpr std::int64_t kPetrov = 8780102;  // in "Экономисты" only
constexpr std::int64_t kSidorova = 8780103;  // in no group

class LayerRightsDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    DemoDbSuite::SetUp();
    // Done before each test, so a user left behind by the previous test has no effect.
    As("petrov", kPetrov);
  }
  // Replaces the rights information of the running project; controllers and layers already made
  // see the new user at their next question.
  void As(const std::string& login, std::int64_t id) { project_->SetRightInfo(NewRightInfo(login, id)); }

  // The layer is opened for the user of the moment, and the records loaded then stay in it when
  // the user changes afterwards.
  Ptr<ILayer> Layer(const std::string& alias) {
    Ptr<ILayer> layer;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf(alias, layer)) << alias;
    if (layer) layer->Open(CoVariables::Create(), false);
    return layer;
  }

  // The text of the bag's "Condition" in the filter language, "-" without one.
  static std::string ConditionText(IParamValues* bag) {
    // "-" means that nothing was added and "?" that the value is not a condition object, so a
    // failed comparison shows which of the two happened.
    if (!bag->CheckValue("Condition")) return "-";
    Ptr<IDocCondition> c = bag->Get_Value("Condition").AsItf<IDocCondition>();
    return c ? GetFilterText(c.get()) : "?";
  }
  static std::string Expected(const std::string& text) {
    if (text == "-") return text;
    // The expected text is parsed and printed by the same code as the actual one, so differences
    // of spacing or brackets do not count.
    return GetFilterText(ConditionConstructor()->ParseCondition(text).get());
  }

  // The restriction the registered controller adds for the layer alias.
  static Ptr<IParamValues> Restrict(const std::string& alias, const std::string& right = "") {
    // Two bags are in play: the inner one receives the "Condition" and is returned, the outer one
    // carries the arguments of the call.
    Ptr<IParamValues> bag = NewParams();
    Ptr<IParamValues> call = NewParams({{"Параметры", Variant(Ptr<IInterface>(bag))}, {"АлиасСлоя", Variant(alias)}});
    // Left out when empty, so that the controller falls back on its default, the right to view.
    if (!right.empty()) call->Set_Value("ТипПрав", Variant(right));
    CreateController(kGenerateRightParamsController)->Perform(call.get());
    return bag;
  }

  // Looked up in the factory at each call, so the answer follows what is registered at that
  // moment.
  static Ptr<IRightSystemInfoManager> Rights() {
    return ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  }
};

// A rights record of a test: user (login) or group (name), the filter (""
// for null) and the verdict on "Просмотр" ("null" for null).
struct TRightRow {
  // Chooses the layer the record goes to: 8239100 for users, 8239110 for groups.
  bool user;
  const char* who;
  const char* filter;
  // Goes into the statement without quotes, as a number or NULL. Besides 0 and 1 the value 2 is
  // used, a record that gives no verdict.
  const char* view;
};

struct TRestrictionCase {
  const char* name;
  std::vector<TRightRow> rows;
  const char* expected;  // condition text; "-" for no "Condition"
};

TEST_F(LayerRightsDbTest, RestrictionOfRecordsFollowsTheRulesOfVerdicts) {
  // A denial (0 or null) without a filter gives "1=0" whatever the other records say, unless the
  // user's own verdict overrides it. Otherwise each denied filter adds not(filter) and each
  // allowed filter adds itself, joined by "and" with the denials first. On the same filter, or on
  // none, the user's verdict replaces the group's. So a group's 0 on "Состояние = 3" and 1 on
  // "Сумма > 100" give "not(Состояние = 3) and Сумма > 100".
  const std::vector<TRestrictionCase> cases = {
      {"a lone denial without a filter denies everything",
       {{true, "petrov", "", "0"}, {false, "Экономисты", "Сумма > 5", "1"}, {false, "Экономисты", "Сумма < 3", "0"}},
       "1=0"},
      {"a null verdict without a filter denies everything", {{false, "Экономисты", "", "null"}}, "1=0"},
      {"allowed everything, a group denies X", {{true, "petrov", "", "1"}, {false, "Экономисты", "Состояние = 2", "0"}},
       "not(Состояние = 2)"},
      {"the user's verdict on a filter counts before the group's",
       {{false, "Экономисты", "Состояние = 1", "0"}, {true, "PETROV", "Состояние = 1", "1"}}, "Состояние = 1"},
      {"the user allowed on the whole layer, a group denies it", {{true, "petrov", "", "1"}, {false, "Экономисты", "", "0"}},
       "-"},
      {"verdicts 2 say nothing", {{true, "petrov", "", "2"}, {false, "Экономисты", "Состояние = 1", "2"}}, "-"},
      {"a null verdict on a filter denies it", {{false, "Экономисты", "Сумма > 100", "null"}}, "not(Сумма > 100)"},
      {"denials first, then the allowed filters",
       {{false, "Экономисты", "Сумма > 100", "1"}, {false, "Экономисты", "Состояние = 3", "0"}},
       "not(Состояние = 3) and Сумма > 100"},
      {"a group the user is not in adds nothing", {{false, "Администраторы", "", "0"}}, "-"},
      {"another user's denial adds nothing", {{true, "ivanov", "", "0"}}, "-"},
      {"a filter with a text literal stays a bound value", {{false, "Экономисты", "Номер = 'З-001'' or ''1''=''1'", "1"}},
       "Номер = 'З-001'' or ''1''=''1'"},
  };
  std::int64_t id = 8781000;
  int n = 0;
  for (const TRestrictionCase& c : cases) {
    // Each case has an alias of its own, so its records cannot change the answer of another case.
    const std::string alias = "Тест.Права." + std::to_string(++n);
    for (const TRightRow& r : c.rows) {
      const std::string view = std::string(r.view) == "null" ? "NULL" : r.view;
      std::string quoted;
      // Doubles each single quote for the SQL literal, so the stored filter is exactly the text of
      // the case. A filter that already holds doubled quotes gets four in the statement and two in
      // the table.
      for (char ch : std::string(r.filter)) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField02) VALUES (" +
           std::to_string(++id) + ", " + (r.user ? "8239100" : "8239110") + ", '" + alias + "', '" + r.who + "', " +
           (*r.filter ? "'" + quoted + "'" : std::string("NULL")) + ", " + view + ")");
    }
  }
  // The checks start after the records of the whole table are in, so each case is also tried among
  // the records of the others.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string alias = "Тест.Права." + std::to_string(i + 1);
    Ptr<IParamValues> bag = Restrict(alias);
    EXPECT_EQ(ConditionText(bag.get()), Expected(cases[i].expected)) << cases[i].name;
  }
}

TEST_F(LayerRightsDbTest, AliasesAreComparedNotQuotedIntoFilters) {
  // The alias holds quotes and an "or" that would be true for any record if it were pasted into a
  // filter. The denial has to hold for this exact alias and must not reach "Тест.Кавычка".
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField02) VALUES "
       "(8781101, 8239100, 'Тест.Кавычка\" or \"1\"=\"1', 'petrov', 0)");
  EXPECT_EQ(ConditionText(Restrict("Тест.Кавычка").get()), "-");
  EXPECT_EQ(ConditionText(Restrict("Тест.Кавычка\" or \"1\"=\"1").get()), Expected("1=0"));
}

TEST_F(LayerRightsDbTest, AnUnparsableFilterRaisesTheConstructorsError) {
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField02) VALUES "
       "(8781201, 8239110, 'Тест.Разбор', 'Экономисты', 'Сумма > > 1; DROP', 1)");
  // The error goes up to the caller. Skipping the record instead would leave the layer without the
  // restriction somebody wrote for it.
  EXPECT_THROW(Restrict("Тест.Разбор"), EConditionError);
}

TEST_F(LayerRightsDbTest, RightTypesAndAnExistingConditionOfTheBag) {
  // The demo: economists see the requests in state 1, petrov may not change them.
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки").get()), Expected("Состояние = 1"));
  // This denial has no filter and so becomes "1=0", a condition that no record meets.
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Изменение").get()), Expected("1=0"));
  // For this right and the next one no condition is added, although the same user is restricted in
  // viewing and changing.
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Отклонение").get()), "-");
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Прикрепление").get()), "-");

  // A condition already in the bag (as text) is joined with AND.
  Ptr<IParamValues> bag = NewParams({{"Condition", Variant("Сумма > 10")}});
  // The condition in the bag is plain text here, not an object. It is parsed first and stays on
  // the left of the "and".
  GenerateRestrictionsByRights(bag.get(), "Бюджет.Заявки", "petrov", "Просмотр");
  EXPECT_EQ(ConditionText(bag.get()), Expected("Сумма > 10 and Состояние = 1"));

  // The host's variables object is taken as the bag.
  Ptr<IVariables> vars = CoVariables::Create();
  Ptr<IParamValues> call = NewParams({{"Параметры", Variant(Ptr<IInterface>(vars))}, {"АлиасСлоя", Variant("Бюджет.Заявки")}});
  CreateController(kGenerateRightParamsController)->Perform(call.get());
  // The condition arrives in the variables object itself, as an object and not as text.
  EXPECT_TRUE(vars->Value("Condition").AsItf<IDocCondition>());
}

// The referential checks and the cascade updates ask the registered rights
// controller through AddRightsCondition with the right type 2, a type the
// controller does not serve: the variables keep no "Condition", even for a
// user whose rights restrict the layer, and nothing is raised.
TEST_F(LayerRightsDbTest, AddRightsConditionAsksTheRegisteredController) {
  ASSERT_TRUE(ControllerRegistered(kAddRightsParamsController));
  // Two constants in different headers must hold the same name, as the caller finds the controller
  // by one and it is registered under the other.
  EXPECT_EQ(std::string(kAddRightsParamsController), kGenerateRightParamsController);
  for (const char* alias : {"Бюджет.Заявки", "НСИ.ЕдиницыИзмерения", "Нет.ТакогоСлоя"}) {
    Ptr<IVariables> vars = CoVariables::Create();
    // An unrelated variable, there to show that the call leaves the rest of the bag alone.
    vars->SetValue("Другое", Variant(1));
    AddRightsCondition(vars.get(), alias, 2);
    EXPECT_FALSE(vars->Has("Condition")) << alias;
    EXPECT_EQ(vars->Value("Другое").AsInt(), 1) << alias;
  }
  // The same controller restricts the layer for the types it serves.
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Изменение").get()), Expected("1=0"));
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки").get()), Expected("Состояние = 1"));
}

TEST_F(LayerRightsDbTest, AChangeOfTheCurrentUserChangesTheAnswer) {
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Изменение").get()), Expected("1=0"));
  As("ivanov", kIvanov);
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Изменение").get()), "-");
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  // Starts as true so that the check below can see IsBlocked write false into it.
  bool noCache = true;
  auto blocked = Make<TIsBlockedLayer>();
  EXPECT_FALSE(blocked->IsBlocked(requests.get(), requests.get(), noCache));
  EXPECT_FALSE(noCache);
  As("petrov", kPetrov);
  // The same object answered false for ivanov a moment ago, so it may not keep an answer from one
  // user to the next.
  EXPECT_TRUE(blocked->IsBlocked(requests.get(), requests.get(), noCache));
}

TEST_F(LayerRightsDbTest, ConditionHandlerOfALayer) {
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  Ptr<ILayer> kinds = Layer("НСИ.ЕдиницыИзмерения");
  // Raises the question the way a layer does, with an event object that carries the layer.
  // "Результат" has to be set even when there is no restriction; it then holds no condition.
  auto ask = [](const Ptr<ILayer>& layer) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(kConditionEventParam,
                   Variant(Ptr<IInterface>(Make<TConditionEvent>(Ptr<IInterface>(layer), nullptr, 1))));
    CreateController(kConditionsByRightsController)->Perform(bag.get());
    EXPECT_TRUE(bag->CheckValue("Результат"));
    return bag->Get_Value("Результат").AsItf<IDocCondition>();
  };
  Ptr<IDocCondition> c = ask(requests);
  ASSERT_TRUE(c);
  EXPECT_EQ(GetFilterText(c.get()), Expected("Состояние = 1"));
  EXPECT_FALSE(ask(kinds)) << "a layer without rights records is not restricted";

  // Connected to the layer's condition event, the restriction narrows the
  // records the layer loads.
  auto loaded = [this](const std::string& login, std::int64_t id) {
    As(login, id);
    Ptr<ILayer> layer;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf("Бюджет.Заявки", layer));
    // Connected before Open, because the condition is asked for while the records are loaded.
    Query<IConnectionPoints>(layer)->ConnectController("ПолучениеОграниченийДляСлоя",
                                                      CreateController(kConditionsByRightsController));
    layer->Open(CoVariables::Create(), false);
    std::vector<std::string> numbers;
    TStaticSet* data = layer->GetData();
    for (data->First(); !data->Eof(); data->Next()) numbers.push_back(data->FieldByName("Номер")->AsString());
    return numbers;
  };
  // З-002 is the request in state 1; З-001 is in state 2 and falls outside petrov's filter.
  EXPECT_EQ(loaded("petrov", kPetrov), (std::vector<std::string>{"З-002"}));
  // A protected layer with no record for this user: rights deny only what a
  // record denies.
  EXPECT_EQ(loaded("sidorova", kSidorova).size(), 2u);
  // The remote-workplace server restricts nothing.
  SystemProperties::Set(kSystemTypeProperty, "СерверКельв");
  // Two records now, where the same user saw one before.
  EXPECT_EQ(loaded("petrov", kPetrov).size(), 2u);
  EXPECT_EQ(ConditionText(Restrict("Бюджет.Заявки", "Изменение").get()), "-");
  SystemProperties::Set(kSystemTypeProperty, "");
}

TEST_F(LayerRightsDbTest, ProviderFiledWithTheRightsManager) {
  // Both requests are read as sidorova sees them (she is in no group).
  As("sidorova", kSidorova);
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  Ptr<ILayer> kinds = Layer("НСИ.ВидыРасходов");
  As("petrov", kPetrov);
  ASSERT_TRUE(Rights());
  EXPECT_FALSE(Rights()->CheckRights("Слой", Variant(static_cast<IInterface*>(requests.get())), "petrov", "Изменение"));
  // The login is an argument here, so ivanov's rights are given although petrov is the current
  // user.
  EXPECT_TRUE(Rights()->CheckRights("Слой", Variant(static_cast<IInterface*>(requests.get())), "ivanov", "Изменение"));
  EXPECT_TRUE(Rights()->Supports("Слой", Variant(static_cast<IInterface*>(requests.get()))));

  auto provider = Make<TLayerRightSystemInfoProvider>();
  EXPECT_EQ(provider->GetObjectType(), "Слой");
  EXPECT_EQ(BoxedText(provider->GetPrimaryKey(Variant(static_cast<IInterface*>(kinds.get())))->Get("АлиасСлоя")),
            "НСИ.ВидыРасходов");
  // The provider cannot list its objects; it answers questions about a layer it is handed.
  EXPECT_THROW(provider->GetObjectIds(), ENotImplemented);
  // An alias is not accepted in place of the layer object.
  EXPECT_THROW(provider->GetPrimaryKey(Variant("НСИ.ВидыРасходов")), EIllegalArgumentException);
  // The group record of the requests holds a filter over the current record.
  for (const auto& [number, count] : std::vector<std::pair<std::string, int>>{{"З-001", 0}, {"З-002", 1}}) {
    // Moves the layer to the record first, because the group's filter is tried on the current
    // record: state 2 does not match and gives 0 definitions, state 1 matches and gives 1.
    ASSERT_TRUE(requests->GetData()->Locate("Номер", Variant(number))) << number;
    EXPECT_EQ(provider->GetGroupRightDefsForObj(Variant(static_cast<IInterface*>(requests.get())))->Count(), count)
        << number << ": З-001 is in state 2, З-002 in state 1";
  }
  EXPECT_EQ(provider->GetUserRightDefsForObj(Variant(static_cast<IInterface*>(requests.get())))->Count(), 1);

  // IsBlocked: a layer the user may change under a main layer he may not.
  auto blocked = Make<TIsBlockedLayer>();
  bool noCache = false;
  // The first argument is the layer itself and the second its main layer; a denial on the main
  // layer is enough to block. With kinds in both places the answer is false.
  EXPECT_TRUE(blocked->IsBlocked(kinds.get(), requests.get(), noCache));
  EXPECT_FALSE(blocked->IsBlocked(kinds.get(), kinds.get(), noCache));
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(static_cast<IInterface*>(requests.get()))}});
  CreateController(kIsBlockedLayerController)->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  // The name is absent when the answer may be cached, in step with noCache being false in the
  // direct calls.
  EXPECT_FALSE(bag->CheckValue("ЗапретитьКэшированиеРезультата"));
}

TEST_F(LayerRightsDbTest, EditLockAddedToTheSchemaOfAProtectedLayer) {
  Ptr<ILockSchema> schema = Make<TEntityBasedLockSchema>();
  CreateController(kAddLockRightController)
      ->Perform(NewParams({{"СхемаБлокировок", Variant(Ptr<IInterface>(schema))}, {"АлиасСлоя", Variant("НСИ.ЕдиницыИзмерения")}})
                    .get());
  // A layer without rights records gets no lock, so its schema stays as it was.
  EXPECT_EQ(schema->GetLockCount(), 0);
  CreateController(kAddLockRightController)
      ->Perform(NewParams({{"СхемаБлокировок", Variant(Ptr<IInterface>(schema))}, {"АлиасСлоя", Variant("Бюджет.Заявки")}})
                    .get());
  // Two locks with the same settings, one for the path "" and one for "*".
  ASSERT_EQ(schema->GetLockCount(), 2);
  std::vector<std::string> paths;
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  for (int i = 0; i < 2; ++i) {
    Ptr<ILockInfo> lock = schema->GetLock(i);
    EXPECT_EQ(lock->GetName(), "БлокировкаДляПрав");
    // The largest 32-bit signed integer, so no other lock can have a higher order.
    EXPECT_EQ(lock->GetOrder(), 2147483647);
    EXPECT_EQ(lock->GetFieldCount(), 0);
    ASSERT_EQ(lock->GetActionCount(), 1);
    EXPECT_EQ(lock->GetAction(0)->GetLayerAction(), 3);
    EXPECT_EQ(lock->GetAction(0)->GetLockType(), 1);
    paths.push_back(lock->GetAction(0)->GetPath());
    bool noCache = false;
    // Runs the condition of the lock for petrov, who may not change the requests; true means that
    // the lock applies.
    EXPECT_TRUE(ExecuteControllers(requests.get(), requests.get(), lock->GetCtrls().get(), noCache));
  }
  // Sorted because the order of the two locks in the schema is not part of what is checked.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"", "*"}));
  As("ivanov", kIvanov);
  bool noCache = false;
  // The lock stays in the schema when the user changes; what changes is the answer of its
  // condition, which is worked out at each call.
  EXPECT_FALSE(ExecuteControllers(requests.get(), requests.get(), schema->GetLock(0)->GetCtrls().get(), noCache));
}

TEST_F(LayerRightsDbTest, MissingServicesGiveTheirMessages) {
  // Kept so that the service can be registered again. The factory is shared by the process, and
  // the other tests need it.
  Ptr<IInterface> saved = ObjectFactory().GetObject(kRightSystemInfoManagerName);
  ASSERT_TRUE(saved);
  // The layer is made while the service is there: its own set-up asks the
  // rights of jumps.
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  ObjectFactory().UnregisterObject(kRightSystemInfoManagerName);
  auto blocked = Make<TIsBlockedLayer>();
  bool noCache = false;
  try {
    blocked->IsBlocked(requests.get(), requests.get(), noCache);
    ADD_FAILURE() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), "Не зарегистрирован классRightSystemInfoManager");
    EXPECT_EQ(e.MethodName(), "Perform");
  }
  // The unit's routine registers every name, then fails on the provider.
  try {
    // Called by hand while the rights manager is missing. The controllers are registered before
    // the step that fails, so they can be created afterwards.
    InitModule_uLayerControllers();
    ADD_FAILURE() << "no error";
  } catch (const EClassNotSupported& e) {
    EXPECT_EQ(e.ClassName(), "RightSystemInfoManager");
  }
  EXPECT_NO_THROW(CreateController(kConditionsByRightsController));
  // Put back before the second half, so that the next error comes from the users service and not
  // from this one.
  ObjectFactory().RegisterObject(kRightSystemInfoManagerName, saved);

  Ptr<IInterface> users = ObjectFactory().GetObject(kUserAndGroupsManagerName);
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  try {
    Restrict("Бюджет.Заявки");
    ADD_FAILURE() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
    EXPECT_EQ(e.MethodName(), "Perform");
  }
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName, users);
}

// ---------------------------------------------------------------------------
// Rights on the operations of a screen.

constexpr std::int64_t kEconomists = 8780201;  // ivanov, petrov
// A second group for ivanov but not for petrov, so one record of this group separates the two
// users.
constexpr std::int64_t kAdmins = 8780202;      // ivanov

// A screen of the description's name over a form view: the tool bar
// "panyeltminstrymyentov" with three buttons, and "stroki" holding
// "ryedaktortablicy" with the button "Удалить" (two levels down).
class TRightsScreen {
 public:
  explicit TRightsScreen(const std::string& name) {
    // Comes before the first control, since widgets need an application object.
    EnsureApplication();
    auto* panel = new TPanel();
    panel->SetName("Форма");
    form_ = Make<TControlCompositeView>(panel, true);
    auto* bar = NewControl<TPanel>(panel, "panyeltminstrymyentov");
    // The views repeat the nesting and the names of the controls; a dotted path such as
    // "stroki.ryedaktortablicy.Удалить" goes down one level per part.
    Ptr<TControlCompositeView> barView = Make<TControlCompositeView>(bar, false);
    barView->Set_Name("panyeltminstrymyentov");
    form_->AddView(barView);
    for (const char* b : {"Отменить", "Сохранить", "Обновить"}) barView->AddView(Button(bar, b));
    auto* lines = NewControl<TPanel>(panel, "stroki");
    Ptr<TControlCompositeView> linesView = Make<TControlCompositeView>(lines, false);
    linesView->Set_Name("stroki");
    form_->AddView(linesView);
    auto* editor = NewControl<TPanel>(lines, "ryedaktortablicy");
    Ptr<TControlCompositeView> editorView = Make<TControlCompositeView>(editor, false);
    editorView->Set_Name("ryedaktortablicy");
    linesView->AddView(editorView);
    editorView->AddView(Button(editor, "Удалить"));
    ui_ = Make<TDeclaredUserInterface>(Ptr<IView>(form_), nullptr);
    // The controller looks up the description of the screen by this name, and raises an error when
    // there is none.
    ui_->Set_ObjectName(name);
  }
  // Finalizes the interface while the form and its views, held by the other members, still exist.
  ~TRightsScreen() { ui_->Finalize(); }

  // Runs the registered controller over the screen.
  void Check() {
    // The controller gets the interface, which gives the name, and the form, in which the controls
    // are searched.
    CreateController(kCheckOperationRightsController)
        ->Perform(NewParams({{"Интерфейс", Variant(Ptr<IInterface>(static_cast<IUserInterface*>(ui_.get())))},
                             {"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(form_.get())))}})
                      .get());
  }
  // The buttons hidden (and disabled); a button is either hidden and
  // disabled or visible and enabled.
  std::set<std::string> Hidden() const {
    std::set<std::string> out;
    for (const auto& [name, button] : buttons_) {
      EXPECT_EQ(button->Visible(), button->Enabled()) << name;
      if (!button->Visible()) out.insert(name);
    }
    return out;
  }
  TControl* ButtonNamed(const std::string& name) { return buttons_.at(name); }
  Ptr<TControlCompositeView> Form() const { return form_; }

 private:
  // Creates the control and its view under one name and files the control in buttons_, where
  // Hidden and ButtonNamed find it.
  Ptr<IView> Button(TPanel* parent, const char* name) {
    auto* button = NewControl<TButton>(parent, name);
    button->SetCaption(name);
    buttons_[name] = button;
    Ptr<TControlView> view = NewControlView(button, false);
    view->Set_Name(name);
    return Ptr<IView>(view);
  }

  Ptr<TControlCompositeView> form_;
  Ptr<TDeclaredUserInterface> ui_;
  // Bare pointers, good as long as the controls of the form exist. The key is the button's own
  // name without a path, so two buttons of one screen must not share a name.
  std::map<std::string, TControl*> buttons_;
};

// A record of operation rights in a test: a group's (by its record) or a
// user's (by login), the control path and "Запретить".
struct TOperationRight {
  std::int64_t group;  // 0: a user's record
  const char* login;
  const char* path;
  // A 0 means different things by owner: in a group's record it is ignored, in the user's own
  // record it shows a control that groups forbid.
  int forbid;
};

struct TOperationCase {
  const char* name;
  const char* login;
  std::int64_t id;
  std::vector<TOperationRight> rights;
  std::set<std::string> hidden;
};

TEST_F(LayerRightsDbTest, OperationRightsHideAndDisableTheForbiddenControls) {
  // A control is hidden when a group of the user forbids it and the user has no 0 of his own on
  // it, or when his own record holds 1. Paths are resolved to controls before the verdicts are put
  // together. That is why ivanov's 0 on "Сохранить" also cancels the vote on
  // "panyeltminstrymyentov.Сохранить": both lead to the same button. An empty path or one that
  // leads nowhere is skipped without an error.
  const std::vector<TOperationCase> cases = {
      {"two group votes hide a control",
       "ivanov", kIvanov, {{kEconomists, "", "Сохранить", 1}, {kAdmins, "", "Сохранить", 2}}, {"Сохранить"}},
      {"a group verdict 0 is ignored", "petrov", kPetrov, {{kEconomists, "", "Сохранить", 0}}, {}},
      {"a group the user is not in adds nothing", "petrov", kPetrov, {{kAdmins, "", "Сохранить", 1}}, {}},
      {"a dotted path and a plain name share one control; the user's 0 shows it",
       "ivanov", kIvanov,
       {{kEconomists, "", "panyeltminstrymyentov.Сохранить", 1}, {kAdmins, "", "Сохранить", 1},
        {0, "ivanov", "Сохранить", 0}},
       {}},
      {"the user's 0 on one control leaves the other controls hidden",
       "ivanov", kIvanov,
       {{kEconomists, "", "Отменить", 1}, {kEconomists, "", "Обновить", 1}, {0, "IVANOV", "Отменить", 0}},
       {"Обновить"}},
      {"the user's own 1 hides what no group forbids, found in the whole tree",
       "sidorova", kSidorova, {{0, "sidorova", "Удалить", 1}}, {"Удалить"}},
      {"a dotted path down two levels", "petrov", kPetrov,
       {{kEconomists, "", "stroki.ryedaktortablicy.Удалить", 1}}, {"Удалить"}},
      {"paths that reach nothing are skipped", "petrov", kPetrov,
       {{kEconomists, "", "НетТакого", 1}, {kEconomists, "", "stroki.НетТакого.Удалить", 1},
        {0, "petrov", "", 1}},
       {}},
      {"another user's record adds nothing", "petrov", kPetrov, {{0, "ivanov", "Сохранить", 1}}, {}},
      {"a group record of no group names nobody's group", "petrov", kPetrov, {{8789999, "", "Сохранить", 1}}, {}},
  };
  std::int64_t id = 8781500;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The id is also written to IntField00, the value by which the rights records below refer to
    // the screen. It starts at 8781600, above the ids the rights records count up from 8781500.
    const std::string interfaceId = std::to_string(8781600 + i);
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (" + interfaceId + ", 37031, " +
         interfaceId + ", 'Тест.Операции." + std::to_string(i) + "')");
    for (const TOperationRight& r : cases[i].rights) {
      const std::string path = std::string("'") + r.path + "'";
      // The records of groups and users go to different layers with different columns: the verdict
      // is in IntField02 for a group and in IntField01 for a user.
      if (r.group)
        Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02) VALUES (" +
             std::to_string(++id) + ", 8780700, " + interfaceId + ", " + std::to_string(r.group) + ", " + path +
             ", " + std::to_string(r.forbid) + ")");
      else
        Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, IntField01) VALUES (" +
             std::to_string(++id) + ", 8780710, " + interfaceId + ", '" + r.login + "', " + path + ", " +
             std::to_string(r.forbid) + ")");
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    As(cases[i].login, cases[i].id);
    // A new screen for each case, because a run does not show again what an earlier run has
    // hidden.
    TRightsScreen screen("Тест.Операции." + std::to_string(i));
    screen.Check();
    EXPECT_EQ(screen.Hidden(), cases[i].hidden) << cases[i].name;
  }
}

TEST_F(LayerRightsDbTest, TheDemoRequestScreenForTheUserOfTheMoment) {
  // The economists may not save on "Демо.Заявки"; ivanov may, being asked
  // himself; a change of user between two calls is seen.
  for (const auto& [login, id, hidden] : std::vector<std::tuple<std::string, std::int64_t, std::set<std::string>>>{
           {"petrov", kPetrov, {"Сохранить"}}, {"ivanov", kIvanov, {}}, {"sidorova", kSidorova, {}},
           {"petrov", kPetrov, {"Сохранить"}}}) {
    As(login, id);
    TRightsScreen screen("Демо.Заявки");
    int clicks = 0;
    // Counts the clicks that get through to the handler, to show that the button is disabled and
    // not merely out of sight.
    screen.ButtonNamed("Сохранить")->OnClick = [&](TControl*) { ++clicks; };
    screen.Check();
    EXPECT_EQ(screen.Hidden(), hidden) << login;
    // A forbidden control does nothing when clicked by a program either.
    screen.ButtonNamed("Сохранить")->Click();
    // One click for the users who may save, none for petrov, whose button was disabled by the run
    // before.
    EXPECT_EQ(clicks, hidden.empty() ? 1 : 0) << login;
    // A second run hides nothing more and shows nothing again.
    screen.Check();
    EXPECT_EQ(screen.Hidden(), hidden) << login;
  }
  // A run for nobody (no user logged in) hides nothing.
  project_->SetRightInfo(nullptr);
  TRightsScreen screen("Демо.Заявки");
  screen.Check();
  EXPECT_TRUE(screen.Hidden().empty());
}

TEST_F(LayerRightsDbTest, OperationRightsRefuseWhatTheyCannotServe) {
  {
    // An interface no description names, a quote in its name included.
    for (const std::string name : {"Нет.ТакогоИнтерфейса", "Демо.Заявки\" or \"1\"=\"1"}) {
      // The screen can be built under any name; the description is looked for when Check runs.
      TRightsScreen screen(name);
      try {
        screen.Check();
        ADD_FAILURE() << "no error for " << name;
      } catch (const EBaseException& e) {
        // The name comes back whole, quotes included, so it was compared as a value and not read
        // as part of a filter.
        EXPECT_EQ(e.BareMessage(), "Не найден предоставленный интерфейс " + name);
        EXPECT_EQ(e.MethodName(), "CheckOperationRights");
      }
    }
  }
  TRightsScreen screen("Демо.Заявки");
  Ptr<IController> check = CreateController(kCheckOperationRightsController);
  // Another kind of object in place of the interface.
  for (const auto& [value, kind] : std::vector<std::pair<Variant, std::string>>{
           {Variant(Ptr<IInterface>(static_cast<IView*>(screen.Form().get()))), "TControlCompositeView"},
           {Variant("Демо.Заявки"), "Демо.Заявки"}}) {
    try {
      check->Perform(NewParams({{"Интерфейс", value}, {"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(screen.Form().get())))}}).get());
      ADD_FAILURE() << "no error for " << kind;
    } catch (const EBaseException& e) {
      // For an object the message ends with the name of its class, for a text value with the text
      // itself.
      EXPECT_EQ(e.BareMessage(), "Нельзя вызывать этот обработчик для данного вида объектов: " + kind);
      EXPECT_EQ(e.MethodName(), "CheckOperationRights");
    }
  }
  // The interface is left out of the bag, which is reported as a missing parameter and not as a
  // wrong kind of object.
  EXPECT_THROW(check->Perform(NewParams({{"Форма", Variant(Ptr<IInterface>(static_cast<IView*>(screen.Form().get())))}}).get()),
               ERequiredParamMissing);
  // Without the users-and-groups service.
  Ptr<IInterface> users = ObjectFactory().GetObject(kUserAndGroupsManagerName);
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  try {
    screen.Check();
    ADD_FAILURE() << "no error without the service";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
    EXPECT_EQ(e.MethodName(), "CheckOperationRights");
  }
  // Registered again at once, since the factory outlives this test.
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName, users);
  // petrov would lose "Сохранить" on this screen in a run that succeeds, so an empty set shows
  // that the refused calls stopped before touching a control.
  EXPECT_TRUE(screen.Hidden().empty());
}

}  // namespace
}  // namespace vt
