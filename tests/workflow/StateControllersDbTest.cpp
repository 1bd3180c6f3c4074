// The state controllers over the demo database, asked by their registered
// names: begin states, the Boolean echo, the field check of a jump
// command, a controller connected to a jump or an action, the binds on
// every jump, rights on jumps (general and per layer), locks on jumps with
// their disposition, the jump history saved and rolled back with its
// document layer, and the stale-data check against a second connection.
// Test rows use the identifiers 8702900-8702999.

#include "WorkflowDbSuite.h"

#include <algorithm>
#include <cmath>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/Layer.h"
#include "lib/workflow/LockLayerCtrls.h"
#include "lib/workflow/Locks.h"
#include "lib/workflow/RightSystemInfo.h"
#include "lib/workflow/StateControllers.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt::wftest {
namespace {

// These identifiers are what SignIn passes to TSignedIn. The groups noted beside them decide the
// results expected in the tests of rights, because the signed-in object itself reports no groups.
constexpr std::int64_t kIvanov = 8780101;   // Экономисты, Администраторы
constexpr std::int64_t kPetrov = 8780102;   // Экономисты
constexpr std::int64_t kSidorova = 8780103;  // no group
constexpr int kSendJump = 8890301, kApproveJump = 8890302, kRejectJump = 8890303;

// A signed-in user who is known by the identifier alone. Login and groups are empty, IsAdmin and
// CheckRight answer false, so a right granted in these tests cannot come from this object. The
// history test still expects the login "ivanov", which therefore has to be found through the
// identifier.
class TSignedIn : public TBaseObject, public virtual IRightInfo {
 public:
  explicit TSignedIn(std::int64_t id) : id_(id) {}
  std::string Login() override { return {}; }
  std::int64_t UserID() override { return id_; }
  bool IsAdmin() override { return false; }
  std::vector<std::string> Groups() override { return {}; }
  bool CheckRight(int, const Variant&, std::int64_t, std::int64_t, int) override { return false; }

 private:
  std::int64_t id_;
};

// The plain overload takes a pointer that is already an IInterface; overload resolution prefers it
// to the template below for that type, so no cast is made.
Variant Itf(const Ptr<IInterface>& p) { return Variant(p); }
template <class T>
Variant Itf(const Ptr<T>& p) {
  // The bag carries objects as IInterface, so the pointer is converted to that base first. T must
  // derive from IInterface unambiguously, otherwise this does not compile.
  return Variant(Ptr<IInterface>(static_cast<IInterface*>(p.get())));
}

// Looks the controller up by its registered name on each call. The answer comes back in the same
// bag, so a caller who wants "Результат" has to keep the bag in a variable instead of building it
// in the call.
void Perform(const std::string& name, const Ptr<IParamValues>& bag) { CreateController(name)->Perform(bag.get()); }

class StateControllersDbTest : public WorkflowDbSuite {
 protected:
  // gtest runs this once before the first test of the suite, so the rows below are shared by its
  // tests. The base set-up goes first because the updates need the demo records to exist.
  static void SetUpTestSuite() {
    WorkflowDbSuite::SetUpTestSuite();
    // The requests meet the demo scheme's checks of approval and
    // rejection: their lines refer to an approved programme and each has
    // its reason for a rejection.
    Exec("UPDATE LayerData SET IntField11 = 8230101 WHERE ID IN (11102, 11103)");
    Exec("UPDATE LayerData SET RejectCause = 'Нет средств' WHERE ID IN (11001, 11002)");
    // A scheme with two jumps of one name; locks of every disposition on
    // the approval of the demo scheme; the signature text of a request.
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8702901, 8890000, 8702901, 'Т.Дубли')");
    // The two states of the scheme 8702901. IntField01 ties each state to the scheme, and the
    // names differ by the identifier.
    for (int id : {8702902, 8702903})
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES (" +
           std::to_string(id) + ", 8890010, " + std::to_string(id) + ", 8702901, 'С" + std::to_string(id) + "', '')");
    // Both jumps have the same pair of states (8702902 and 8702903), the same scheme and the same
    // name "Дубль". Just the identifier differs, so a lookup by name alone cannot tell them apart,
    // which the test of connected controllers relies on.
    for (int id : {8702904, 8702905})
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00) VALUES (" +
           std::to_string(id) + ", 8890020, " + std::to_string(id) + ", 8702902, 8702903, 8702901, 'Дубль')");
    // The disposition is kept as text because it is spliced into the statement as it stands.
    struct Lock {
      int id, lock;
      const char* disposition;
    };
    // Four different locks with the dispositions 0 to 3 hang on the jump 8890302, the value of
    // kApproveJump. Because each disposition has a lock of its own, the lock names found later
    // show which dispositions took effect: 0, 2 and 3 when the jump is available, 1 and 2 when it
    // is not.
    for (const Lock& l : {Lock{8702911, 8810101, "0"}, Lock{8702912, 8810102, "1"}, Lock{8702913, 8810104, "2"},
                          Lock{8702914, 8810105, "3"}})
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04) VALUES (" +
           std::to_string(l.id) + ", 8890070, " + std::to_string(l.id) + ", " + std::to_string(l.lock) + ", 8890302, " +
           l.disposition + ")");
    // Maps the field _DSCheckInfo to the column StrField09, so that a layer can read the signature
    // text which the next statement stores.
    Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition, Width) VALUES (8702920, 1100, '_DSCheckInfo', '_DSCheckInfo', 'StrField09', 3, 0, 255, 900, 10)");
    // Only 11001 gets a text. 11002 stays without one, so the history test sees both a filled
    // "ЭЦПИнфо" and a null one.
    Exec("UPDATE LayerData SET StrField09 = 'подпись З-001' WHERE ID = 11001");
  }

  // Runs before each test, with the two routines in place before the base set-up. This matters
  // because two tests unregister the rights manager from the object factory, and the
  // initialization of uStateControllers throws EClassNotSupported when that manager is absent.
  void SetUp() override {
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    SetModuleInitRoutine("uStateControllers", &InitModule_uStateControllers);
    WorkflowDbSuite::SetUp();
  }

  // Replaces the current user. Rows that a layer has already read stay as they are, so a test
  // which needs records hidden from the new user opens its layer before signing in.
  void SignIn(std::int64_t id) {
    project_->SetRightInfo(Ptr<IRightInfo>(Make<TSignedIn>(id)));
    // The manager of users and groups is refreshed so that it does not go on answering for the
    // user before. It is skipped when no such object is registered.
    if (auto r = ObjectFactory().GetObjectAs<IRefreshable>(kUserAndGroupsManagerName)) r->Refresh();
  }

  // Opens the requests with no context, hence without a filter on the number. The rows still
  // depend on who is signed in at the time of opening.
  Ptr<ILayer> Requests() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // The context value "$Layer.Номер" narrows the layer to one number. A number that no request has
  // gives an open but empty layer, which the test of the lock condition uses on purpose.
  Ptr<ILayer> RequestsWhere(const std::string& number) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.Номер", Variant(number));
    layer->Open(context, false);
    return layer;
  }
  // Keeps three outcomes apart: -100 when the layer has no such record, -1 when the state is null,
  // otherwise the state itself, which may be 0. The call moves the current record of the layer.
  static int States(const Ptr<ILayer>& layer, int id) {
    TStaticSet* d = layer->GetData();
    if (!d->Locate("ID", Variant(id))) return -100;
    const Variant v = d->FieldByName("DocStateRef")->Value();
    return v.IsClear() ? -1 : v.AsInt();
  }
  // The state as a jump writes it (the field is the engine's, not the user's).
  static void SetState(const Ptr<ILayer>& layer, int id, int state) {
    TStaticSet* d = layer->GetData();
    // ASSERT_TRUE returns from the function it stands in, which is why this helper is void. On a
    // failure only the helper is left, and the calling test goes on.
    ASSERT_TRUE(d->Locate("ID", Variant(id)));
    // The document is taken for the current record of the layer, so the Locate above has to come
    // first. Otherwise the state would be written to whatever record happened to be current.
    GetStatefulDocumentForLayer(layer, nullptr)->SetState(state);
  }
  // Asks through a manager of its own and not through a layer, so the result shows what is stored
  // in the database and not the pending changes of a layer. The statement must return a number in
  // its first column.
  static std::int64_t Count(const std::string& sql) {
    auto qm = NewManager();
    qm->ProcessQuery(true, sql);
    return qm->GetSource()->Fields(0)->Value().AsInt64();
  }
  // Walks two levels of factories: the factory of lock schemas gives the child factory for this
  // name, and that one creates the schema. Tests that count locks rely on a schema from here
  // starting with none.
  static Ptr<ILockSchema> EmptySchema() {
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kLockSchemasFactoryName);
    const std::string name = "Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок";
    Ptr<IObjectFactory> child = Query<IObjectFactory>(f->GetChild(name));
    return Query<ILockSchema>(child->CreateObject(name, nullptr));
  }
  // Asking for the count is already a question to the schema, so a deferred set-up runs here and
  // its exception would leave from here. The names keep the schema's order; a caller who compares
  // contents only has to sort them.
  static std::vector<std::string> LockNames(const Ptr<ILockSchema>& schema) {
    std::vector<std::string> out;
    for (int i = 0; i < schema->GetLockCount(); ++i) out.push_back(schema->GetLock(i)->GetName());
    return out;
  }
  // Makes every jump of the scheme answer its availability so.
  static void Availability(const Ptr<IStateWorkflow>& scheme, bool answer) {
    // The handler captures the answer by value because it outlives this call. It writes
    // "Результат" into the event's parameters, so whoever asks a jump of this scheme object
    // afterwards gets the fixed answer. Call it before the first question to a lock schema, since
    // that is when the jumps are asked.
    Ptr<IList> jumps = scheme->GetJumps();
    for (int i = 0; i < jumps->Count(); ++i)
      On(jumps->Get(i).AsInterface().get(), kJumpAvailableEvent,
         [answer](IParamValues* p) { p->Set_Value("Результат", Variant(answer)); });
  }
};

// Checks the order of registration as well as the presence of the names, because the collected
// list is compared with the expected one as a whole.
TEST_F(StateControllersDbTest, RegistrationInOrderWithTheTwoJumpProviders) {
  const std::vector<std::string> expected = {
      states::kNewRecord,         states::kAddCheckDocStateRef,   states::kReturnBoolValue,
      states::kHardCheckByField,  states::kCheckRVersion,         states::kSetStartStateIfNeeded,
      states::kAddLocksMetaData,  states::kConnectRightControllers, states::kCheckRightByJump,
      states::kAddLockOnJump,     states::kAddIncident,           states::kIncident,
      states::kIncidentPumpRecord, states::kConnectControllerToWorkflow};
  std::vector<std::string> seen;
  // Other controllers in the factory are skipped, and a name that is listed twice counts at its
  // first place. For a factory list A, X, B, A with A and B expected, the result is A, B.
  for (const std::string& n : ControllerFactory()->GetSupportedClassNames())
    if (std::find(expected.begin(), expected.end(), n) != expected.end() &&
        std::find(seen.begin(), seen.end(), n) == seen.end())
      seen.push_back(n);
  EXPECT_EQ(seen, expected) << "registered before the descriptions of two of them";
  // Both object types have their provider.
  Ptr<IRightSystemInfoManager> rights = ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<IParamValues> bag = NewParams({{"СхемаСостояний", Itf(s)},
                                     {"Переход", Itf(JumpNamed(s, "Утверждение"))},
                                     {"АлиасСлоя", Variant("Бюджет.Заявки")}});
  // The same bag is put to both object types. The approval has general rights rows, so the first
  // type is supported, while the second needs a row for the layer in question.
  EXPECT_TRUE(rights->Supports(states::kJumpObjectType, Itf(bag)));
  EXPECT_FALSE(rights->Supports(states::kJumpInLayerObjectType, Itf(bag))) << "no per-layer row for the approval";
  // Without the rights manager the unit refuses to start.
  ObjectFactory().UnregisterObject(kRightSystemInfoManagerName);
  // A try block is used instead of MessageOf so that the type of the exception is checked along
  // with its text. An exception of another type would leave the test as a failure.
  try {
    InitModule_uStateControllers();
    ADD_FAILURE() << "started without the rights manager";
  } catch (const EClassNotSupported& e) {
    EXPECT_NE(std::string(e.what()).find("RightSystemInfoManager"), std::string::npos) << e.what();
  }
}

// Covers the two ways to a begin state: one controller goes over the records of a layer and fills
// the missing states, the other serves the record that is just being appended.
TEST_F(StateControllersDbTest, BeginStatesOfNewAndStatelessRecords) {
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<ILayer> layer = Requests();
  // 11001 without a state, 11002 with state 0: only -1 is stateless.
  SetState(layer, 11002, 0);
  Perform(states::kSetStartStateIfNeeded, NewParams({{"Слой", Itf(layer)}, {"СхемаДокументооборота", Itf(s)}}));
  EXPECT_EQ(States(layer, 11001), kDraft);
  EXPECT_EQ(States(layer, 11002), 0);
  // The second run of the same controller starts with a real state in 11002, to show that running
  // it again does not reset a document that has moved on.
  SetState(layer, 11002, kReview);
  Perform(states::kSetStartStateIfNeeded, NewParams({{"Слой", Itf(layer)}, {"СхемаДокументооборота", Itf(s)}}));
  EXPECT_EQ(States(layer, 11002), kReview) << "a record with a state keeps it";
  // A new record gets the begin state.
  TStaticSet* d = layer->GetData();
  // The new record has not been posted and has no identifier to search by. The state is therefore
  // read from the current record below and not through States.
  d->Append();
  Perform(states::kNewRecord, NewParams({{"Слой", Itf(layer)}, {"СхемаДокументооборота", Itf(s)}}));
  EXPECT_EQ(d->FieldByName("DocStateRef")->Value().AsInt(), kDraft);
  // The unposted record is dropped first, then the layer gives up the states written above, so
  // nothing of this test is saved.
  d->Cancel();
  layer->Rollback(true);
  // Without the scheme the controller raises an exception naming the parameter. MessageOf turns it
  // into text, which is compared in full.
  EXPECT_EQ(MessageOf([&] { Perform(states::kNewRecord, NewParams({{"Слой", Itf(layer)}})); }),
            "не задан обязательный параметр \"СхемаДокументооборота\"");
}

// The controller copies "Значение" to "Результат" in the same bag. Numbers and text are tried too,
// so the conversion is covered: 1 and "true" give true, 0 gives false.
TEST_F(StateControllersDbTest, BooleanEcho) {
  struct Case {
    Variant value;
    bool result;
  };
  for (const Case& c : {Case{Variant(true), true}, Case{Variant(false), false}, Case{Variant(1), true},
                        Case{Variant(0), false}, Case{Variant("true"), true}}) {
    Ptr<IParamValues> bag = NewParams({{"Значение", c.value}});
    Perform(states::kReturnBoolValue, bag);
    EXPECT_EQ(bag->Get_Value("Результат").AsBool(), c.result) << c.value.AsString();
  }
}

// The controller reports a mismatch as an entry in the error list of the document's context; it
// does not raise it. That is why the test reads the contexts afterwards and does not use
// MessageOf.
TEST_F(StateControllersDbTest, FieldCheckOfAJumpCommand) {
  Ptr<ILayer> layer = RequestsWhere("З-001");
  Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, nullptr);
  ASSERT_EQ(docs->Count(), 1);
  struct Case {
    const char* field;
    const char* expected;
    bool caseSensitive;
    const char* error;  // "" none
  };
  // Letter case counts only when the flag is set: "з-001" matches "З-001" with false and fails
  // with true. A null state equals an empty expected value, and in a message it is shown as
  // nothing after "а есть ".
  const Case cases[] = {
      {"Номер", "З-001", true, ""},
      {"Номер", "з-001", false, ""},
      {"Номер", "з-001", true, "Значение поля Номер должно быть з-001 а есть З-001"},
      {"Номер", "З-002", false, "Значение поля Номер должно быть З-002 а есть З-001"},
      {"DocStateRef", "", true, ""},
      {"DocStateRef", "x", false, "Значение поля DocStateRef должно быть x а есть "},
  };
  for (const Case& c : cases) {
    // Each case has a context of its own, so errors of an earlier case cannot be counted again.
    // "Документы" takes a list of such contexts, not of bare documents.
    Ptr<IDocContext> context(Make<TStdDocContext>(docs->Get(0).AsItf<IStatefulDocument>()));
    auto list = Make<TArrayList>();
    list->Add(Itf(context));
    Perform(states::kHardCheckByField, NewParams({{"ИмяПоля", Variant(c.field)},
                                                  {"Значение", Variant(c.expected)},
                                                  {"СУчетомРегистра", Variant(c.caseSensitive)},
                                                  {"Документы", Itf(Ptr<IList>(list))}}));
    Ptr<IList> errors = context->GetErrorList();
    // An empty expected text means that the case must pass. The remaining checks read the first
    // error and would have nothing to read.
    if (!*c.error) {
      EXPECT_EQ(errors->Count(), 0) << c.field << " " << c.expected;
      continue;
    }
    ASSERT_EQ(errors->Count(), 1) << c.expected;
    Ptr<IStateError> e = errors->Get(0).AsItf<IStateError>();
    EXPECT_EQ(e->GetText(), c.error);
    // The error may not be ignored and has level 1, so a mismatch is an error that stands and not
    // a remark the user may pass over.
    EXPECT_FALSE(e->GetIgnore());
    EXPECT_EQ(e->GetLevel(), 1);
  }
}

// The attempts share one scheme object. The failing ones come first and must leave nothing behind,
// since the journal at the end has to hold exactly one entry.
TEST_F(StateControllersDbTest, ControllerConnectedToAJumpOrAnAction) {
  Ptr<IStateWorkflow> s = Scheme("Т.Дубли");
  const std::string head = "Не удалось подключить контроллер к схеме состояний \"Т.Дубли\": ";
  // Only the target varies. The mapping of parameters is given as an empty text, and the point of
  // connection is the one before the jump.
  auto connect = [&](const std::string& target) {
    return MessageOf([&] {
      Perform(states::kConnectControllerToWorkflow,
              NewParams({{"СхемаСостояний", Itf(s)},
                         {"ОбъектПодключения", Variant(target)},
                         {"ИмяТочкиПодключения", Variant("ДоПерехода")},
                         {"ИмяОбработчика", Variant("Т.Журнал.Переход")},
                         {"МаппингПараметров", Variant("")}}));
    });
  };
  struct Case {
    const char* target;
    std::string message;
  };
  // The target is split at its first colon, so in "Переход:Дубль:2" the name is "Дубль:2". Both
  // the type and the name are compared with letter case, and an empty name is looked up like
  // another. "Действие:Дубль" fails although a jump has that name, because actions are searched
  // separately.
  const Case cases[] = {
      {"Дубль", head + "Неверный формат параметра \"ОбъектПодключения\". Не указан тип объекта для подключения "
                       "(пример: \"Действие:Утверждение\""},
      {"Кнопка:Дубль", head + "Неподдерживаемый тип объекта подключения: \"Кнопка\""},
      {"переход:Дубль", head + "Неподдерживаемый тип объекта подключения: \"переход\""},
      {"Действие:Дубль", head + "Действие c именем \"Дубль\" отсутствует в схеме состояний"},
      {"Переход:дубль", head + "Переход c именем \"дубль\" отсутствует в схеме состояний"},
      {"Переход:Дубль:2", head + "Переход c именем \"Дубль:2\" отсутствует в схеме состояний"},
      {"Переход:", head + "Переход c именем \"\" отсутствует в схеме состояний"},
  };
  for (const Case& c : cases) EXPECT_EQ(connect(c.target), c.message) << c.target;
  // The last of two jumps of one name gets the controller.
  EXPECT_EQ(connect("Переход:Дубль"), "(no failure)");
  Ptr<IList> jumps = s->GetJumps();
  ASSERT_EQ(jumps->Count(), 2);
  // The journal is shared and may hold entries from before, so it is emptied before the jumps are
  // made.
  Journal().clear();
  // The document stands in 8702902, the state common to both jumps, so each of them can be made
  // from it. The first jump leaves the journal empty, and the second adds the entry of the
  // connected handler.
  jumps->Get(0).AsItf<IJump>()->JumpNoCheck(ListOf({Doc("Т.Слой", 8702902)}).get());
  EXPECT_TRUE(Journal().empty());
  jumps->Get(1).AsItf<IJump>()->JumpNoCheck(ListOf({Doc("Т.Слой", 8702902)}).get());
  EXPECT_EQ(Journal().size(), 1u);
}

// Shows that rows for a layer replace the general rows and are not added to them. For this reason
// each user and jump is asked twice, once for a layer that has rows of its own and once for a
// layer without them.
TEST_F(StateControllersDbTest, RightsOnJumpsPerLayerRowsReplaceTheGeneralOnes) {
  struct Case {
    std::int64_t user;
    const char* jump;
    bool allowed;
  };
  // The approval has general rows only (the administrators, sidorova);
  // the rejection has a row for "Бюджет.Заявки": only sidorova rejects
  // there, the administrators still reject in any other layer.
  const Case cases[] = {
      {kIvanov, "Отправка на рассмотрение", true}, {kPetrov, "Отправка на рассмотрение", true},
      {kSidorova, "Отправка на рассмотрение", false}, {kIvanov, "Утверждение", true},
      {kPetrov, "Утверждение", false},             {kSidorova, "Утверждение", true},
      {kIvanov, "Отклонение", false},              {kSidorova, "Отклонение", true},
  };
  for (const Case& c : cases) {
    SignIn(c.user);
    for (const char* alias : {"Бюджет.Заявки", "Демо.Сметы"}) {
      // The scheme is taken anew after the sign-in and for each layer, so the answer for one pass
      // does not lean on the scheme object of another.
      Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
      Ptr<IParamValues> bag = NewParams(
          {{"СхемаСостояний", Itf(s)}, {"Переход", Itf(JumpNamed(s, c.jump))}, {"АлиасСлоя", Variant(alias)}});
      Perform(states::kCheckRightByJump, bag);
      bool expected = c.allowed;
      // The table holds the answers for "Бюджет.Заявки". For "Демо.Сметы" the rejection falls back
      // to the general rows and the answers turn over: kIvanov goes from false to true and
      // kSidorova from true to false. The other two jumps answer alike in both layers.
      if (std::string(alias) == "Демо.Сметы" && std::string(c.jump) == "Отклонение") expected = c.user == kIvanov;
      EXPECT_EQ(bag->Get_Value("Результат").AsBool(), expected) << c.user << " " << c.jump << " " << alias;
    }
  }
  // Through the binds: availability of the jumps of a scheme set up for
  // the layer.
  SignIn(kPetrov);
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  // This controller gives no answer itself. It connects the right check to the jumps and leaves
  // its three binds in the cache, after which IsAvailable has to agree with the table: kPetrov may
  // send but not approve.
  Perform(states::kConnectRightControllers, NewParams({{"Кэш", Itf(cache)},
                                                        {"СхемаСостояний", Itf(s)},
                                                        {"АлиасСлоя", Variant("Бюджет.Заявки")}}));
  for (const char* name : {"RightBind0", "RightBind1", "RightBind2"}) EXPECT_TRUE(cache->Contains(name)) << name;
  EXPECT_TRUE(JumpNamed(s, "Отправка на рассмотрение")->IsAvailable());
  EXPECT_FALSE(JumpNamed(s, "Утверждение")->IsAvailable());
}

// A scheme object whose name no scheme record has; its jumps are the demo
// scheme's.
class TUnknownScheme : public TBaseObject, public virtual IStateWorkflow {
 public:
  // Only the name differs from the wrapped scheme, and metadata is looked up by name. Jumps,
  // states and actions come from the real scheme, so an error can be traced to the missing scheme
  // record alone. The wrapped scheme is held for as long as the wrapper exists.
  explicit TUnknownScheme(Ptr<IStateWorkflow> inner) : inner_(std::move(inner)) {}
  std::string GetName() override { return "Нет.Схемы"; }
  Ptr<IList> GetStates() override { return inner_->GetStates(); }
  Ptr<IList> GetActions() override { return inner_->GetActions(); }
  // Action checks refuse and the two methods that make actions do nothing, so this object serves
  // for lookups and cannot move a document.
  bool CheckAction(const Ptr<IStatefulDocument>&, const std::string&) override { return false; }
  bool CheckActionForDocuments(IList*, const std::string&) override { return false; }
  Ptr<IList> GetAvailableJumps(const Ptr<IStatefulDocument>& d) override { return inner_->GetAvailableJumps(d); }
  Ptr<IList> GetAllAvailableJumps() override { return inner_->GetAllAvailableJumps(); }
  Ptr<IList> GetJumps() override { return inner_->GetJumps(); }
  void MakeAction(const Ptr<IStatefulDocument>&, const std::string&) override {}
  void MakeActionForDocuments(IList*, const std::string&) override {}
  Ptr<IState> GetStateByCode(int code) override { return inner_->GetStateByCode(code); }
  Ptr<IAction> GetActionByName(const std::string& n) override { return inner_->GetActionByName(n); }
  Ptr<IJump> GetJump(int a, int b) override { return inner_->GetJump(a, b); }
  void SetBeginState(const Ptr<IStatefulDocument>& d) override { inner_->SetBeginState(d); }

 private:
  Ptr<IStateWorkflow> inner_;
};

TEST_F(StateControllersDbTest, RightErrorsOfMetadataAndServices) {
  SignIn(kIvanov);
  Ptr<IStateWorkflow> demo = Scheme(kDemoScheme);
  Ptr<IStateWorkflow> unknown(Make<TUnknownScheme>(demo));
  Ptr<IJump> approval = JumpNamed(demo, "Утверждение");
  // Scheme and jump are passed separately so that they can be mismatched. With the unknown scheme
  // the scheme's message comes although the jump is a real one; with a jump of another scheme the
  // scheme is found and the jump's name is what fails.
  auto check = [&](const Ptr<IStateWorkflow>& s, const Ptr<IJump>& j) {
    return MessageOf([&] {
      Perform(states::kCheckRightByJump,
              NewParams({{"СхемаСостояний", Itf(s)}, {"Переход", Itf(j)}, {"АлиасСлоя", Variant("Бюджет.Заявки")}}));
    });
  };
  EXPECT_EQ(check(unknown, approval), "Не удалось найти метаданные для схемы состояний: Нет.Схемы");
  // A jump whose name the scheme's jump records lack.
  Ptr<IJump> foreign = JumpNamed(Scheme("Т.Цепочка"), "АБ");
  EXPECT_EQ(check(demo, foreign), "Не удалось найти метаданные для перехода: АБ");
  // Without the rights manager.
  ObjectFactory().UnregisterObject(kRightSystemInfoManagerName);
  EXPECT_EQ(check(demo, approval), "Не зарегестирован классRightSystemInfoManager");
}

// The rule is checked twice: first as a plain function, then through the controller that applies
// it to a schema.
TEST_F(StateControllersDbTest, LockDispositionTable) {
  struct Case {
    int disposition;
    bool available, records, added;
  };
  // The third argument changes the outcome for disposition 3: with true, an unavailable jump gets
  // no lock; with false, it does. The locks stored with the scheme follow the first form, the
  // controller below the second. Disposition 2 adds the lock in either case, and the unlisted
  // value 7 does so too.
  const Case cases[] = {{0, true, true, true},   {0, false, true, false}, {1, true, true, false},
                        {1, false, true, true},  {2, false, true, true},  {3, true, true, true},
                        {3, false, true, false}, {0, false, false, false}, {1, true, false, false},
                        {2, false, false, true}, {3, false, false, true},  {7, false, false, true}};
  for (const Case& c : cases)
    EXPECT_EQ(JumpLockAdded(c.disposition, c.available, c.records), c.added)
        << c.disposition << " " << c.available << " " << c.records;
  // "ДобавитьБлокировкуНаПереход" by the table, the default being 2.
  for (const bool available : {true, false}) {
    // The empty text stands for a bag without "Диспозиция". The default of 2 then adds the lock
    // whether the jump is available or not.
    for (const char* disposition : {"0", "1", "2", "3", ""}) {
      // Each pass has its own scheme and schema. Handlers set by Availability would otherwise pile
      // up on the same jumps, and the locks would add up in one count.
      Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
      Availability(s, available);
      Ptr<ILockSchema> schema = EmptySchema();
      Ptr<IParamValues> bag = NewParams({{"СхемаСостояний", Itf(s)},
                                         {"СхемаБлокировок", Itf(schema)},
                                         {"ИмяБлокировки", Variant("Демо.Блокировки.ЗаявкаНеИзменяется")},
                                         {"ИмяПерехода", Variant("Утверждение")},
                                         {"Алиас", Variant("Бюджет.Заявки")}});
      int d = 2;
      if (*disposition) {
        d = std::stoi(disposition);
        bag->Set_Value("Диспозиция", Variant(d));
      }
      Perform(states::kAddLockOnJump, bag);
      // The third argument is false because the lock is added by the controller and not read from
      // the scheme's records. Disposition 3 on an unavailable jump therefore gives one lock here.
      EXPECT_EQ(schema->GetLockCount(), JumpLockAdded(d, available, false) ? 1 : 0) << disposition << available;
    }
  }
}

// The set-up's locks hang on the jumps' availability: it is asked when the
// schema is first asked or changed, and the locks, their order among a lock
// added before any question included, are those of a schema asked at once.
TEST_F(StateControllersDbTest, JumpLocksAreAddedWhenTheSchemaIsFirstAskedOrChanged) {
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  // The handlers count into this local by reference, so the scheme's jumps may be asked only while
  // the test runs. The counter is not reset between the two calls of namesAfter.
  int asked = 0;
  Ptr<IList> jumps = s->GetJumps();
  for (int i = 0; i < jumps->Count(); ++i)
    On(jumps->Get(i).AsInterface().get(), kJumpAvailableEvent, [&asked](IParamValues* p) {
      ++asked;
      p->Set_Value("Результат", Variant(true));
    });
  // Builds a schema, lets the controller set it up, and adds one more lock by hand. With askFirst
  // the set-up is forced by a question before that lock; without it, the adding itself has to set
  // it off.
  auto namesAfter = [&](bool askFirst) {
    Ptr<ILockSchema> schema = EmptySchema();
    Perform(states::kAddLocksMetaData, NewParams({{"СхемаСостояний", Itf(s)},
                                                  {"СхемаБлокировок", Itf(schema)},
                                                  {"Алиас", Variant("Бюджет.Заявки")},
                                                  {"Кэш", Itf(Ptr<IObjectCache>(Make<TObjectCache>()))},
                                                  {"Слой", Itf(Requests())}}));
    if (askFirst) {
      EXPECT_GT(schema->GetLockCount(), 0);
    } else {
      // Holds only in the first call, as the counter keeps its value. The call with false must
      // therefore stay ahead of the call with true.
      EXPECT_EQ(asked, 0) << "nothing asked the jumps yet";
    }
    Ptr<ILockInfo> extra;
    ObjectFactory().CreateObjectGetItf<ILockInfo>("Демо.Блокировки.СуммаЗаявки", extra);
    // Adding a lock changes the schema, so the deferred locks have to be put in first. If they
    // came after, this lock would stand elsewhere among them and the two lists would differ.
    schema->AddLockInfo(extra, Variant(states::kStandardUnlockOrder));
    EXPECT_GT(asked, 0);
    return LockNames(schema);
  };
  const std::vector<std::string> deferred = namesAfter(false);
  // The lists are compared unsorted on purpose: the order of the locks must be the same, not just
  // their names.
  EXPECT_EQ(deferred, namesAfter(true));
  EXPECT_NE(std::find(deferred.begin(), deferred.end(), "UnlockInsertIfLayerEmpty"), deferred.end());
}

// A deferred set-up that fails keeps failing: no later question answers
// from the locks it added before the failure.
TEST_F(StateControllersDbTest, AFailedDeferredLockSetUpRaisesAtEveryLaterQuestion) {
  Ptr<ILockSchema> schema = EmptySchema();
  // Defer belongs to the concrete class and not to ILockSchema, hence the cast. The assertion
  // stops the test if the factory gives another class.
  auto* own = dynamic_cast<TEntityBasedLockSchema*>(schema.get());
  ASSERT_TRUE(own);
  int runs = 0;
  // Adds one lock before it throws, so the schema is left half filled. If the failure were
  // forgotten, the later questions would find that one lock and answer as if the set-up had
  // succeeded.
  own->Defer([&runs](ILockSchema& target) {
    ++runs;
    Ptr<ILockInfo> lock;
    ObjectFactory().CreateObjectGetItf<ILockInfo>("Демо.Блокировки.СуммаЗаявки", lock);
    target.AddLockInfo(lock, Variant(states::kStandardUnlockOrder));
    throw Exception("Не удалось создать блокировку под именем Нет.Такой.Блокировки");
  });
  for (int question = 0; question < 3; ++question)
    EXPECT_EQ(MessageOf([&] {
                // Three different questions are asked in turn, so the failure is checked for the
                // count, the list and the single lock. GetLock(0) is the telling one, as a lock
                // has been added at that place.
                if (question == 0) schema->GetLockCount();
                else if (question == 1) schema->GetLocks();
                else schema->GetLock(0);
              }),
              "Не удалось создать блокировку под именем Нет.Такой.Блокировки")
        << "question " << question;
  // The set-up ran once. The later questions raise the failure that was kept and do not try again,
  // so the lock is not added a second and third time.
  EXPECT_EQ(runs, 1);
}

TEST_F(StateControllersDbTest, LocksOfASchemeAndTheirCondition) {
  for (const bool available : {true, false}) {
    Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
    // The answers are fixed before LockNames asks the schema. The jumps are asked at that point,
    // so the order of these steps decides which locks are found.
    Availability(s, available);
    Ptr<ILockSchema> schema = EmptySchema();
    Ptr<ILayer> layer = Requests();
    Perform(states::kAddLocksMetaData, NewParams({{"СхемаСостояний", Itf(s)},
                                                  {"СхемаБлокировок", Itf(schema)},
                                                  {"Алиас", Variant("Бюджет.Заявки")},
                                                  {"Кэш", Itf(Ptr<IObjectCache>(Make<TObjectCache>()))},
                                                  {"Слой", Itf(layer)}}));
    // The names are sorted here and below because this test is about which locks are present.
    // Their order is covered by the test of the deferred set-up.
    std::vector<std::string> names = LockNames(schema);
    std::sort(names.begin(), names.end());
    // The approval's records by disposition (0 and 3 when available, 1
    // when not, 2 always) and the sending's lock record (no disposition:
    // 0); the insert unlock only when the begin state has an available jump.
    std::vector<std::string> expected = {"Демо.Блокировки.СуммаЗаявки", "UnlockDocStateRef"};
    // With available jumps six locks are expected: the two common ones, three from the jumps'
    // records and the insert unlock. Without them there are three, as disposition 1 brings in its
    // lock just in this case.
    if (available) {
      for (const char* n : {"Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия",
                            "Демо.Блокировки.ВидыРасходовНеИзменяются", "Демо.Блокировки.ЗаявкаНеИзменяется",
                            "UnlockInsertIfLayerEmpty"})
        expected.push_back(n);
    } else {
      expected.push_back("Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << available;
  }
  // The condition: in force in the jump's start state, an empty main layer
  // judged by the begin state of a new document.
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<TCheckBlocked> sending = Make<TCheckBlocked>(s, "Бюджет.Заявки", JumpNamed(s, "Отправка на рассмотрение"));
  Ptr<TCheckBlocked> approval = Make<TCheckBlocked>(s, "Бюджет.Заявки", JumpNamed(s, "Утверждение"));
  // No request has this number, so the layer is empty and has no document whose state could be
  // read.
  Ptr<ILayer> none = RequestsWhere("нет такой");
  bool noCache = false;
  // A new document would begin as a draft, and the sending starts from there, so its lock is in
  // force. The approval starts from the review, so its lock is not.
  EXPECT_TRUE(sending->IsBlocked(none.get(), none.get(), noCache));
  EXPECT_FALSE(approval->IsBlocked(none.get(), none.get(), noCache));
  EXPECT_FALSE(noCache);
  Ptr<ILayer> one = RequestsWhere("З-001");
  // With a real document under review the two answers change places. This shows that the state of
  // the record is used as soon as there is one.
  SetState(one, 11001, kReview);
  EXPECT_FALSE(sending->IsBlocked(one.get(), one.get(), noCache));
  EXPECT_TRUE(approval->IsBlocked(one.get(), one.get(), noCache));
  Ptr<IParamValues> bag = NewParams({{"Слой", Itf(one)}});
  // The same condition asked as a controller: the layer goes in through the bag and the answer
  // comes back in "Результат". The flag against caching stays unset, which agrees with noCache
  // above.
  approval->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  EXPECT_FALSE(bag->CheckValue("ЗапретитьКэшированиеРезультата"));
  // Errors: a jump name in other letter case, a scheme without metadata.
  EXPECT_EQ(MessageOf([&] {
              Perform(states::kAddLockOnJump, NewParams({{"СхемаСостояний", Itf(s)},
                                                          {"СхемаБлокировок", Itf(EmptySchema())},
                                                          {"ИмяБлокировки", Variant("Демо.Блокировки.СуммаЗаявки")},
                                                          {"ИмяПерехода", Variant("утверждение")},
                                                          {"Алиас", Variant("Бюджет.Заявки")}}));
            }),
            "Не найден переход с заданным именем \"утверждение\" в схеме \"Демо.СогласованиеЗаявок\"");
  Ptr<ILockSchema> schema = EmptySchema();
  EXPECT_EQ(MessageOf([&] {
              Perform(states::kAddLocksMetaData,
                      NewParams({{"СхемаСостояний", Itf(Ptr<IStateWorkflow>(Make<TUnknownScheme>(s)))},
                                 {"СхемаБлокировок", Itf(schema)},
                                 {"Алиас", Variant("Бюджет.Заявки")},
                                 {"Кэш", Itf(Ptr<IObjectCache>(Make<TObjectCache>()))},
                                 {"Слой", Itf(one)}}));
            }),
            "Не удалось найти метаданные для схемы состояний: Нет.Схемы");
  // The failure came from Perform itself and not from a later question, so the schema can still be
  // asked. The locks put in before the scheme's metadata was looked up remain in it.
  std::vector<std::string> kept = LockNames(schema);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"UnlockDocStateRef", "UnlockInsertIfLayerEmpty"}))
      << "the standard unlocks stay";
  EXPECT_EQ(MessageOf([&] {
              // Here the unknown lock name is reported by Perform at once, in contrast to a
              // deferred set-up, whose failure waits for the first question to the schema.
              Perform(states::kAddLockOnJump, NewParams({{"СхемаСостояний", Itf(s)},
                                                          {"СхемаБлокировок", Itf(EmptySchema())},
                                                          {"ИмяБлокировки", Variant("Нет.Такой.Блокировки")},
                                                          {"ИмяПерехода", Variant("Утверждение")},
                                                          {"Алиас", Variant("Бюджет.Заявки")}}));
            }),
            "Не удалось создать блокировку под именем Нет.Такой.Блокировки");
}

TEST_F(StateControllersDbTest, HistoryRowsAreSavedAndRolledBackWithTheDocuments) {
  // Both requests, opened before ivanov signs in (his group sees one).
  Ptr<ILayer> layer = Requests();
  SignIn(kIvanov);
  const std::string rows = "SELECT COUNT(*) FROM LayerData WHERE LayerRef = 8702000";
  // Counted before the jumps, so the test compares differences and does not depend on the history
  // rows that are already stored.
  const std::int64_t before = Count(rows);
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  // Sets the scheme up for the layer by hand, with a cache the test can look into. The history
  // layer is taken from that cache, so the rows are read from the same object the jumps write to.
  SetUpSchemeForLayer(s, "Бюджет.Заявки", Ptr<IInterface>(static_cast<IInterface*>(cache.get())));
  EXPECT_TRUE(cache->Contains("IncidentBind2"));
  Ptr<ILayer> history = cache->Get(states::kHistoryLayer).AsItf<ILayer>();
  ASSERT_TRUE(history);
  // Both documents are put into the draft state, from which the sending starts. Without this the
  // action would find no jump to make for them.
  SetState(layer, 11001, kDraft);
  SetState(layer, 11002, kDraft);
  Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, s.get());
  // The action is called by its own name, which differs from the name of the jump behind it,
  // "Отправка на рассмотрение".
  s->MakeActionForDocuments(docs.get(), "Отправить на рассмотрение");
  // Two rows, one joined entry.
  TStaticSet* h = history->GetData();
  ASSERT_EQ(h->RecordCount(), 2);
  // The history layer is attached to the document layer through "JoinedLayers" in its context
  // parameters. This is how a commit or rollback of the documents reaches the history rows. Two
  // jumps must still give one entry, or the history would be handled twice.
  Ptr<IVariables> joined = layer->GetContextParams()->Value("JoinedLayers").AsItf<IVariables>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->Count(), 1);
  h->First();
  EXPECT_EQ(h->FieldByName("АлиасСлоя")->AsString(), "Бюджет.Заявки");
  EXPECT_EQ(h->FieldByName("Документ")->AsString(), "З-001");
  EXPECT_EQ(h->FieldByName("НазваниеСхемы")->AsString(), kDemoScheme);
  EXPECT_EQ(h->FieldByName("НазваниеНачальногоСостояния")->AsString(), "Черновик");
  EXPECT_EQ(h->FieldByName("НазваниеКонечногоСостояния")->AsString(), "На рассмотрении");
  EXPECT_EQ(h->FieldByName("ЛогинПользователя")->AsString(), "ivanov");
  EXPECT_EQ(h->FieldByName("ВерсияДокумента")->Value().AsInt(), 0) << "a null version";
  EXPECT_EQ(h->FieldByName("ЭЦПИнфо")->AsString(), "подпись З-001");
  EXPECT_GT(h->FieldByName("Дата")->Value().AsDouble(), 40000.0);
  h->Next();
  EXPECT_EQ(h->FieldByName("Документ")->AsString(), "З-002");
  EXPECT_TRUE(h->FieldByName("ЭЦПИнфо")->Value().IsClear()) << "no signature text";
  ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(11001)));
  // The text has moved into the history row and is cleared in the document, so the next jump
  // cannot record the same signature again.
  EXPECT_TRUE(layer->GetData()->FieldByName("_DSCheckInfo")->Value().IsClear()) << "the signature text is taken";
  // The date copy of a pumped row.
  Perform(states::kIncidentPumpRecord, NewParams({{"Слой", Itf(history)}}));
  EXPECT_DOUBLE_EQ(std::floor(h->FieldByName("ДатаФормат")->Value().AsDouble()),
                   std::floor(h->FieldByName("Дата")->Value().AsDouble()));
  layer->Commit(false);
  EXPECT_EQ(Count(rows), before + 2) << "saved with the documents";
  // After the commit the entry is gone or the collection is empty. The next jump therefore joins
  // the history afresh.
  EXPECT_FALSE(layer->GetContextParams()->Has("JoinedLayers") &&
               layer->GetContextParams()->Value("JoinedLayers").AsItf<IVariables>()->Count() > 0);
  // The next jump rolled back leaves no row.
  Ptr<IList> again = GetAllStatefulDocumentsForLayer(layer, s.get());
  s->MakeActionForDocuments(again.get(), "Утвердить");
  // The history layer still holds the two saved rows and has taken two new ones for the approvals.
  // None of the new ones is stored yet.
  EXPECT_EQ(h->RecordCount(), 2 + 2);
  layer->Rollback(false);
  EXPECT_EQ(Count(rows), before + 2);
  // The states are read from the database and not from the layer: both documents are still under
  // review, so the rollback took back the approvals together with their history rows.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM LayerData WHERE ID IN (11001, 11002) AND DocStateRef = " +
                  std::to_string(kReview)),
            2);
}

// One history layer serves two document layers here. Each of them must carry it among its joined
// layers, so that whichever is saved or rolled back takes the history with it.
TEST_F(StateControllersDbTest, HistoryOfTwoLayersJoinsToEach) {
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<ILayer> history;
  manager_->CreateLayer(Variant(states::kHistoryLayer), history);
  // Opened empty and not read from the database, so the count below starts from zero whatever
  // history is stored.
  history->OpenEmpty();
  Ptr<ILayer> requests = RequestsWhere("З-002");
  Ptr<ILayer> kinds;
  manager_->CreateLayer(Variant("НСИ.ВидыРасходов"), kinds);
  kinds->Open(nullptr, false);
  // The requests come twice on purpose. Three calls give three rows, yet each layer has one joined
  // entry, so joining the same history again adds nothing.
  for (const Ptr<ILayer>& layer : {requests, kinds, requests}) {
    Ptr<IStatefulDocument> d = GetStatefulDocumentForLayer(layer, s.get());
    // The login travels as an object holding a string and not as a plain string value, because the
    // controller takes it through an interface.
    Perform(states::kIncident, NewParams({{"СхемаСостояний", Itf(s)},
                                          {"Переход", Itf(JumpNamed(s, "Утверждение"))},
                                          {"Документ", Itf(d)},
                                          {"Слой", Itf(history)},
                                          {"ЛогинПользователя", Itf(Ptr<IInterface>(Make<TStringValue>("petrov")))}}));
  }
  EXPECT_EQ(history->GetData()->RecordCount(), 3);
  for (const Ptr<ILayer>& layer : {requests, kinds}) {
    Ptr<IVariables> joined = layer->GetContextParams()->Value("JoinedLayers").AsItf<IVariables>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->Count(), 1);
    // The pointers are compared, so both layers must refer to the very history layer passed in and
    // not to one made for them.
    EXPECT_TRUE(joined->Value(states::kHistoryLayer).AsItf<ILayer>() == history);
  }
  requests->Rollback(false);
  kinds->Rollback(false);
}

// A fixture of its own, because gtest runs the suite set-up once per fixture class. The deleted
// binds are needed by the tests of the base fixture and must not vanish from under them.
class StateControllersNoBindsDbTest : public StateControllersDbTest {
 protected:
  static void SetUpTestSuite() {
    StateControllersDbTest::SetUpTestSuite();
    // Comes after the base set-up, which has to have the records in place before they can be
    // removed.
    Exec("DELETE FROM LayerData WHERE ID IN (8702111, 8702112, 8702113)");
  }
};

// Each of the three set-ups looks for a different bind and names it in its message. One bag serves
// for them, since it holds the parameters the three need.
TEST_F(StateControllersNoBindsDbTest, EachSetUpNamesItsMissingBind) {
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  Ptr<IParamValues> bag = NewParams({{"Кэш", Itf(Ptr<IObjectCache>(Make<TObjectCache>()))},
                                     {"СхемаСостояний", Itf(s)},
                                     {"АлиасСлоя", Variant("Бюджет.Заявки")}});
  EXPECT_EQ(MessageOf([&] { Perform(states::kAddCheckDocStateRef, bag); }),
            "Не удалось найти связь Платформа.Состояния.Аспекты.КонтрольНаПереходыВнутренний");
  EXPECT_EQ(MessageOf([&] { Perform(states::kConnectRightControllers, bag); }),
            "Не удалось найти связь Платформа.Состояния.Права.АспектНаПереходыВнутренний");
  EXPECT_EQ(MessageOf([&] { Perform(states::kAddIncident, bag); }),
            "Не удалось найти связь Платформа.Состояния.Аспекты.ЗаписьИстории");
}

// Goes from the inside out: the list of changed identifiers, the statement made of it, the
// controller that runs the check, and lastly the save, which has a check of its own.
TEST_F(StateControllersDbTest, StaleDataCheckAgainstAnotherConnection) {
  // The statement of a short list keeps its form; a long one is split.
  {
    Ptr<ILayer> layer = Requests();
    for (int id : {11001, 11002}) {
      ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
      layer->GetData()->Edit();
      layer->GetData()->FieldByName("Сумма")->SetValue(Variant(5.0));
      layer->GetData()->Post();
    }
    // A new record is put beside the two edited ones to show that it stays out of the list. It has
    // no stored version that another user could have changed.
    layer->GetData()->Append();
    layer->GetData()->FieldByName("Номер")->SetValue(Variant("З-новая"));
    layer->GetData()->FieldByName("Дата")->SetValue(Variant::FromDate(45000));
    layer->GetData()->FieldByName("Организация")->SetValue(Variant(10102));
    layer->GetData()->Post();
    const std::vector<std::string> lists = ModifiedIdLists(*layer->GetData());
    ASSERT_EQ(lists.size(), 1u);
    // The text is compared to the letter. The list ends with a space, which is where the space
    // before the closing bracket comes from.
    EXPECT_EQ(RVersionStatement("LayerData", lists[0]),
              "[PumpData]{select ID, RVersion from LayerData where (ID = 11001 or ID = 11002 )}");
    // The second argument limits how many identifiers go into one list. With 1, the two edited
    // records give two lists, and no "or" is left in either.
    EXPECT_EQ(ModifiedIdLists(*layer->GetData(), 1),
              (std::vector<std::string>{"ID = 11001 ", "ID = 11002 "}));
    layer->Rollback(true);
  }
  // Only an inserted record: nothing to ask, the check passes.
  {
    Ptr<ILayer> layer = Requests();
    layer->GetData()->Append();
    layer->GetData()->FieldByName("Номер")->SetValue(Variant("З-новая"));
    layer->GetData()->FieldByName("Дата")->SetValue(Variant::FromDate(45000));
    layer->GetData()->FieldByName("Организация")->SetValue(Variant(10102));
    layer->GetData()->Post();
    EXPECT_TRUE(ModifiedIdLists(*layer->GetData()).empty());
    EXPECT_EQ(MessageOf([&] {
                Perform(states::kCheckRVersion,
                        NewParams({{"Слой", Itf(layer)}, {"ПродолжатьПриОшибке", Variant(false)}}));
              }),
              "(no failure)");
    layer->Rollback(true);
  }
  // Another connection changes 11001 and commits.
  Ptr<ILayer> layer = Requests();
  // The changes are posted to the layer but not saved. From here the layer holds the versions it
  // read on opening, against which the check compares.
  for (int id : {11001, 11002}) {
    ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    layer->GetData()->Edit();
    layer->GetData()->FieldByName("Сумма")->SetValue(Variant(7.0));
    layer->GetData()->Post();
  }
  // Adds the same edited layer to each bag, so the calls below differ only in their other
  // parameters and in what the second connection has done meanwhile.
  auto check = [&](Ptr<IParamValues> bag) {
    bag->Set_Value("Слой", Itf(layer));
    return MessageOf([&] { Perform(states::kCheckRVersion, bag); });
  };
  EXPECT_EQ(check(NewParams({{"ПродолжатьПриОшибке", Variant(false)}})), "(no failure)") << "nothing changed yet";
  // Raising RVersion is what makes the change visible to the check. COALESCE is needed for a
  // record without a version, since null plus one is null in SQL and the version would stay as it
  // was.
  Exec("UPDATE LayerData SET FloatField00 = 99, RVersion = COALESCE(RVersion, 0) + 1 WHERE ID = 11001");
  EXPECT_EQ(check(NewParams({{"ПродолжатьПриОшибке", Variant(false)}})), states::kStaleDataMessage);
  EXPECT_EQ(check(NewParams({{"ПродолжатьПриОшибке", Variant(false)}, {"СообщениеОбОшибке", Variant("Обновите")}})),
            "Обновите");
  // The parameter has no default: a bag without it is refused before the data is judged, even
  // though a message text is given.
  EXPECT_EQ(check(NewParams({{"СообщениеОбОшибке", Variant("Обновите")}})),
            "не задан обязательный параметр \"ПродолжатьПриОшибке\"");
  // With true the same stale record raises nothing, so the work goes on. That does not make the
  // data fresh, as the save below shows.
  EXPECT_EQ(check(NewParams({{"ПродолжатьПриОшибке", Variant(true)}})), "(no failure)");
  // The save still meets the other change and keeps it.
  const std::string saved = MessageOf([&] { layer->Commit(false); });
  EXPECT_NE(saved.find("другой пользователь уже изменил"), std::string::npos) << saved;
  layer->Rollback(false);
  EXPECT_EQ(Count("SELECT CAST(FloatField00 AS INTEGER) FROM LayerData WHERE ID = 11001"), 99);
  // 11002 was not changed by the other connection, yet it keeps 42000 and not the 7 set above. A
  // conflict on one record stops the whole save.
  EXPECT_EQ(Count("SELECT CAST(FloatField00 AS INTEGER) FROM LayerData WHERE ID = 11002"), 42000);
}

TEST_F(StateControllersDbTest, RequestsUnderReviewAreLockedThroughTheirLockBind) {
  // The layer the manager makes gets the locks of the scheme's jumps in the
  // schema of its lock bind: the approval's lock is in force under review.
  Exec("UPDATE LayerData SET DocStateRef = 8890202 WHERE ID = 11001");
  Exec("UPDATE LayerData SET DocStateRef = NULL WHERE ID = 11002");
  Ptr<ILayer> review = RequestsWhere("З-001");
  // CanModifyField is asked on the concrete class TLayer, hence the cast from the interface.
  auto* layer = dynamic_cast<TLayer*>(review.get());
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layer->CanModifyField("Сумма", true));
  EXPECT_TRUE(layer->CanModifyField("DocStateRef", true)) << "the state stays the jump's to write";
  const std::size_t answers = review->GetData()->FieldByName(locks::kCtrlsCacheField)->AsString().size();
  EXPECT_GT(answers, 2u) << "one answer per lock of the schema";
  // Customized and opened again, the layer keeps the same locks, not twice
  // as many.
  review->Customize(review->GetLayerOptions());
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Номер", Variant("З-001"));
  review->Open(context, false);
  // Fills the cache of lock answers for the reopened data before it is read below.
  Perform(locks::kFieldChange, NewParams({{"Слой", Itf(review)}}));
  EXPECT_FALSE(layer->CanModifyField("Сумма", true));
  EXPECT_EQ(review->GetData()->FieldByName(locks::kCtrlsCacheField)->AsString().size(), answers);
  // A request without a state and a draft are free.
  Ptr<ILayer> none = RequestsWhere("З-002");
  EXPECT_TRUE(dynamic_cast<TLayer*>(none.get())->CanModifyField("Сумма", true));
  Exec("UPDATE LayerData SET DocStateRef = 8890201 WHERE ID = 11001");
  Ptr<ILayer> draft = RequestsWhere("З-001");
  EXPECT_TRUE(dynamic_cast<TLayer*>(draft.get())->CanModifyField("Сумма", true));
  // Leaves 11001 without a state again, as the test of begin states expects to find it.
  Exec("UPDATE LayerData SET DocStateRef = NULL WHERE ID = 11001");
}

TEST_F(StateControllersDbTest, ActionsSetTheirSchemeUpOnceForTheDocumentsLayer) {
  // No set-up by hand: the action gives the rights and the history itself.
  Ptr<ILayer> layer = Requests();
  SignIn(kPetrov);
  Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
  SetState(layer, 11001, kReview);
  Ptr<IList> docs = GetAllStatefulDocumentsForLayer(layer, s.get());
  // The action does not raise an error when the right is missing. The jump is simply not made, so
  // the test looks at the state and at the absence of a joined history.
  s->MakeActionForDocuments(docs.get(), "Утвердить");
  ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(11001)));
  EXPECT_EQ(layer->GetData()->FieldByName("DocStateRef")->Value().AsInt(), kReview) << "petrov may not approve";
  ASSERT_TRUE(layer->GetContextParams()->Has("JoinedLayers") == false ||
              layer->GetContextParams()->Value("JoinedLayers").AsItf<IVariables>()->Count() == 0);
  SignIn(kIvanov);
  // A new scheme object for the new user, so its set-up is made under kIvanov and not carried over
  // from kPetrov.
  s = Scheme(kDemoScheme);
  // Only 11002 becomes a draft, while 11001 is still under review. The sending therefore applies
  // to one document, which gives the single history row below.
  SetState(layer, 11002, kDraft);
  s->MakeActionForDocuments(GetAllStatefulDocumentsForLayer(layer, s.get()).get(), "Отправить на рассмотрение");
  Ptr<IVariables> joined = layer->GetContextParams()->Value("JoinedLayers").AsItf<IVariables>();
  ASSERT_TRUE(joined);
  Ptr<ILayer> history = joined->Value(states::kHistoryLayer).AsItf<ILayer>();
  ASSERT_TRUE(history);
  EXPECT_EQ(history->GetData()->RecordCount(), 1) << "one row per jump made";
  // The same scheme object again: set up once, so one more row, not two.
  s->MakeActionForDocuments(GetAllStatefulDocumentsForLayer(layer, s.get()).get(), "Утвердить");
  EXPECT_EQ(history->GetData()->RecordCount(), 1 + 2);
  layer->Rollback(false);
}

}  // namespace
}  // namespace vt::wftest
