// Workflow metadata over the demo database: the eight lists the state unit
// registers at start-up, the getters of their records, the failures of the
// getters that follow a missing reference, the locks on jumps and the
// schemes that their metadata errors leave unmade.

#include "WorkflowDbSuite.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "platform/dataset/StaticSet.h"

namespace vt::wftest {
namespace {

// Reads workflow metadata from the demo database and walks it from record to record. A test
// fetches a record by list alias, key field and identifier, asks it for the neighbouring states,
// jumps, actions, layer links or locks, and compares them as lists of names, so content and order
// are checked together. Later tests follow broken references: first a single getter must throw,
// then the building of a scheme must fail with the same text. A derived fixture removes one field
// description to show where a lock's order comes from without it.
class StateMetadataDbTest : public WorkflowDbSuite {
 protected:
  // The number is matched as text and the first match is taken, so a key that several records
  // share, such as "ИДДействия", gives whichever the list holds first. A missing list or record is
  // noted as a test failure, but the function still returns null and the test goes on. A caller
  // that must stop there needs its own ASSERT_TRUE.
  template <class T>
  static Ptr<T> Record(const char* alias, const char* field, int value) {
    Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
    EXPECT_TRUE(list) << alias;
    if (!list) return nullptr;
    Ptr<IList> found = list->MatchList(field, std::to_string(value));
    EXPECT_GE(found->Count(), 1) << alias << " " << value;
    return found->Count() > 0 ? found->Get(0).AsItf<T>() : nullptr;
  }
  // Tries the four interfaces in turn and takes the name from the first that answers. An element
  // with none of them becomes "?" and keeps its place, so the comparison shows where it stood
  // instead of coming out one short. A null list gives an empty vector, which an expected empty
  // list can't tell from a list without elements.
  static std::vector<std::string> DefNames(const Ptr<IList>& list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) {
      const Variant v = list->Get(i);
      if (auto s = v.AsItf<IStateDef>()) out.push_back(s->GetName());
      else if (auto j = v.AsItf<IJumpDef>()) out.push_back(j->GetName());
      else if (auto a = v.AsItf<IActionDef>()) out.push_back(a->GetName());
      else if (auto l = v.AsItf<ILockMetaRec>()) out.push_back(l->GetName());
      else out.push_back("?");
    }
    return out;
  }
};

TEST_F(StateMetadataDbTest, TheUnitRegistersTheEightListsInOrder) {
  bool found = false;
  // Having the row is not enough: a placeholder row leaves found false, just as a missing row
  // does.
  for (const TModuleInitEntry& row : ModuleInitTable())
    if (row.Name == "uStateDef") found = !row.Placeholder;
  EXPECT_TRUE(found) << "the unit's row runs its routine";
  const std::vector<std::string> order = {kJumpDefsAlias,          kStateDefsAlias,        kWorkflowDefsAlias,
                                          kWorkflowInDocClassDefsAlias, kActionDefsAlias, kActionOfJumpDefsAlias,
                                          kJumpInDocClassDefsAlias, kLocksForJumpDefsAlias};
  std::vector<std::string> registered;
  // The factory's names are the outer loop, so the result keeps the order of registration and not
  // that of the expected vector. Lists of other units in between are passed over, and an alias
  // registered twice would appear twice and break the equality.
  for (const std::string& name : EntityListFactory()->GetSupportedClassNames())
    for (const std::string& alias : order)
      if (name == alias + kEntityListSuffix) registered.push_back(alias);
  EXPECT_EQ(registered, order);
}

TEST_F(StateMetadataDbTest, TheDemoSchemeReadsThroughItsRecord) {
  Ptr<IWorkflowDef> demo = FindWorkflowDef(kDemoScheme);
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->GetName(), kDemoScheme);
  EXPECT_EQ(DefNames(demo->GetStates()),
            (std::vector<std::string>{"Черновик", "На рассмотрении", "Утверждён", "Отклонён"}));
  EXPECT_EQ(DefNames(demo->GetJumps()),
            (std::vector<std::string>{"Отправка на рассмотрение", "Утверждение", "Отклонение"}));
  // Button order, not the order of the identifiers.
  EXPECT_EQ(DefNames(demo->GetActions()),
            (std::vector<std::string>{"Отправить на рассмотрение", "Утвердить", "Отклонение"}));
  Ptr<IList> classes = demo->GetDocClasses();
  ASSERT_EQ(classes->Count(), 1);
  // The link between scheme and document class is followed both ways: from the scheme down to this
  // record, and from the record back to the scheme by name.
  Ptr<IWorkflowInDocClassDef> inLayer = classes->Get(0).AsItf<IWorkflowInDocClassDef>();
  EXPECT_EQ(inLayer->GetDocClassName(), "Бюджет.Заявки");
  EXPECT_EQ(inLayer->GetStateIdFieldName(), "DocStateRef");
  EXPECT_EQ(inLayer->GetWorkflow()->GetName(), kDemoScheme);
  ASSERT_EQ(inLayer->GetJumps()->Count(), 1);
  // This record ties one jump to one layer, so both of its ends are checked: the jump it stands
  // for and the class link it belongs to.
  Ptr<IJumpInDocClassDef> perLayer = inLayer->GetJumps()->Get(0).AsItf<IJumpInDocClassDef>();
  EXPECT_EQ(perLayer->GetJumpDef()->GetName(), "Отправка на рассмотрение");
  EXPECT_EQ(perLayer->GetDocClassDef()->GetDocClassName(), "Бюджет.Заявки");

  Ptr<IStateDef> draft = Record<IStateDef>(kStateDefsAlias, "ИД", kDraft);
  EXPECT_EQ(draft->GetId(), kDraft);
  EXPECT_EQ(draft->GetPictureName(), "Черновик");
  Ptr<IActionDef> send = Record<IActionDef>(kActionDefsAlias, "ИД", 8890502);
  EXPECT_EQ(send->GetDescription(), "Отправить черновик заявки на рассмотрение");
  EXPECT_EQ(send->GetIconName(), "Отправить");
  EXPECT_EQ(DefNames(send->GetJumps()), (std::vector<std::string>{"Отправка на рассмотрение"}));
  // Fields no getter reads are reached through the record.
  EXPECT_EQ(Query<IEntity>(Record<IActionDef>(kActionDefsAlias, "ИД", 8890503))->Get_AttributeValue("Обратное").AsInt(), 1);
}

TEST_F(StateMetadataDbTest, JumpsAndActionsFollowTheirLinks) {
  Ptr<IJumpDef> first = Record<IJumpDef>(kJumpDefsAlias, "ИД", 8899171);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetId(), 8899171);
  EXPECT_EQ(first->GetFirstState()->GetName(), "С1");
  EXPECT_EQ(first->GetSecondState()->GetName(), "С2");
  // A jump linked to two actions is listed by both.
  EXPECT_EQ(DefNames(first->GetActions()), (std::vector<std::string>{"Вперёд", "Развилка"}));
  // The link between jumps and actions is many to many. "Первый" is listed by actions 8899181 and
  // 8899182, which matches the two actions that the jump itself lists above.
  EXPECT_EQ(DefNames(Record<IActionDef>(kActionDefsAlias, "ИД", 8899181)->GetJumps()),
            (std::vector<std::string>{"Первый", "Второй"}));
  EXPECT_EQ(DefNames(Record<IActionDef>(kActionDefsAlias, "ИД", 8899182)->GetJumps()),
            (std::vector<std::string>{"Первый", "Прямой"}));
  // An action linked to no jump.
  EXPECT_EQ(Record<IActionDef>(kActionDefsAlias, "ИД", 8899183)->GetJumps()->Count(), 0);
  // The jump has two actions and two layer records but one connection, so this count comes from
  // neither of those lists.
  EXPECT_EQ(first->GetConnections()->Count(), 1);
  EXPECT_EQ(Record<IActionDef>(kActionDefsAlias, "ИД", 8899181)->GetConnections()->Count(), 1);
  Ptr<IList> perLayer = first->GetDocClasses();
  ASSERT_EQ(perLayer->Count(), 2);
  std::vector<std::string> aliases;
  for (int i = 0; i < perLayer->Count(); ++i) {
    Ptr<IJumpInDocClassDef> rec = perLayer->Get(i).AsItf<IJumpInDocClassDef>();
    aliases.push_back(rec->GetDocClassDef()->GetDocClassName());
    EXPECT_EQ(rec->GetConnections()->Count(), 1);
  }
  EXPECT_EQ(aliases, (std::vector<std::string>{"Т.СлойА", "Т.СлойБ"}));
  Ptr<IActionOfJumpDef> link = Record<IActionOfJumpDef>(kActionOfJumpDefsAlias, "ИДДействия", 8899184);
  ASSERT_TRUE(link);
  // The link to the first of the action's two jumps.
  EXPECT_EQ(link->GetAction()->GetName(), "Чужое");
  EXPECT_EQ(link->GetJump()->GetName(), "АБ");
}

TEST_F(StateMetadataDbTest, LocksOnAJump) {
  // Locks are reached by querying the record for a second interface. With true, GetLocks returns
  // the link records, three here; with false it returns the lock descriptions, two here, because
  // one link has no description.
  Ptr<IJumpLocksDef> first = Query<IJumpLocksDef>(Record<IJumpDef>(kJumpDefsAlias, "ИД", 8899171));
  ASSERT_TRUE(first);
  Ptr<IList> records = first->GetLocks(true);
  ASSERT_EQ(records->Count(), 3);
  std::vector<int> orders;
  for (int i = 0; i < records->Count(); ++i) orders.push_back(records->Get(i).AsItf<ILocksForJumpDef>()->GetOrder());
  // Its own order; none for a missing description; the description's.
  EXPECT_EQ(orders, (std::vector<int>{7, 0, 150}));
  // Index 1 is the link whose order came out as 0 above: without a description there is no lock to
  // return.
  EXPECT_FALSE(records->Get(1).AsItf<ILocksForJumpDef>()->GetLock());
  // The descriptions: the link without one is left out.
  EXPECT_EQ(DefNames(first->GetLocks(false)),
            (std::vector<std::string>{"Демо.Блокировки.ЗаявкаНеИзменяется", "Демо.Блокировки.СуммаЗаявки"}));
  // A jump-for-layer record answers the same; it has none here.
  Ptr<IJumpLocksDef> perLayer = Query<IJumpLocksDef>(Record<IJumpInDocClassDef>(kJumpInDocClassDefsAlias, "ИД", 8899195));
  ASSERT_TRUE(perLayer);
  EXPECT_EQ(perLayer->GetLocks(true)->Count(), 0);
  // The demo's approval of a request is locked (so a request under review
  // is); its sending is not.
  Ptr<IJumpLocksDef> approval = Query<IJumpLocksDef>(Record<IJumpDef>(kJumpDefsAlias, "ИД", 8890302));
  EXPECT_EQ(DefNames(approval->GetLocks(false)), (std::vector<std::string>{"Демо.Блокировки.ЗаявкаНеИзменяется"}));
  Ptr<IJumpLocksDef> send = Query<IJumpLocksDef>(Record<IJumpDef>(kJumpDefsAlias, "ИД", 8890301));
  EXPECT_EQ(send->GetLocks(false)->Count(), 0);
}

TEST_F(StateMetadataDbTest, GettersOfMissingReferencesFailWithTheirMessages) {
  struct Case {
    // The getter is wrapped in a function so that the record lookup and the failing call both run
    // inside the try block below, one case at a time.
    std::function<void()> get;
    const char* method;
    const char* message;
  };
  const Case cases[] = {
      {[] { Record<IJumpDef>(kJumpDefsAlias, "ИД", 8899233)->GetFirstState(); }, "GetFirstState",
       "Не удалось получить начальное состояние"},
      {[] { Record<IJumpDef>(kJumpDefsAlias, "ИД", 8899231)->GetSecondState(); }, "GetSecondState",
       "Не удалось получить конечное состояние"},
      {[] { Record<IWorkflowInDocClassDef>(kWorkflowInDocClassDefsAlias, "ИДСвязи", 8899193)->GetWorkflow(); },
       "GetWorkflow",
       "Не удалось получить схему документооборота через связь типа документа со схемой документооборота"},
      {[] { Record<IActionOfJumpDef>(kActionOfJumpDefsAlias, "ИДДействия", 8899994)->GetAction(); }, "GetAction",
       "Не удалось получить действие через связь действия с переходом"},
      {[] { Record<IActionOfJumpDef>(kActionOfJumpDefsAlias, "ИДДействия", 8899281)->GetJump(); }, "GetJump",
       "Не удалось получить переход через связь действия с переходом"},
      {[] { Record<IJumpInDocClassDef>(kJumpInDocClassDefsAlias, "ИД", 8899255)->GetDocClassDef(); },
       "GetDocClassDef",
       "Не удалось получить связь схемы документооборота с типом документа через связь перехода с типом документа"},
      {[] { Record<IJumpInDocClassDef>(kJumpInDocClassDefsAlias, "ИД", 8899256)->GetJumpDef(); }, "GetJumpDef",
       "Не удалось получить переход через связь перехода с тппом документа"},
  };
  for (const Case& c : cases) {
    try {
      c.get();
      // Reached when the getter returns normally. The loop then goes on, so one run reports each
      // case that failed to throw. An exception of another type isn't caught here and ends the
      // test.
      ADD_FAILURE() << "no failure: " << c.message;
    } catch (const EBaseException& e) {
      EXPECT_EQ(e.MethodName(), c.method);
      EXPECT_EQ(e.BareMessage(), c.message);
    }
  }
}

TEST_F(StateMetadataDbTest, MetadataErrorsLeaveTheSchemeUnmade) {
  // The expected texts are those of the GetSecondState, GetDocClassDef and GetJump cases above:
  // the getter's message comes out of the scheme's building unchanged.
  struct Case {
    const char* scheme;
    const char* message;
  };
  const Case cases[] = {
      {"Т.НетСостояния", "Не удалось получить конечное состояние"},
      // A state record of another scheme counts as missing.
      {"Т.ЧужоеСостояние", "Не удалось получить конечное состояние"},
      {"Т.НетСвязиСлоя",
       "Не удалось получить связь схемы документооборота с типом документа через связь перехода с типом документа"},
      {"Т.БитоеДействие", "Не удалось получить переход через связь действия с переходом"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf([&] { Scheme(c.scheme); }), c.message) << c.scheme;
}

// A locks-on-jumps layer without the order column: each lock has its
// description's order.
class StateMetadataNoOrderDbTest : public StateMetadataDbTest {
 protected:
  // Runs once for the suite, before a test reads the layer. The base set-up has to come first,
  // because the deletion changes the database which it prepares.
  static void SetUpTestSuite() {
    StateMetadataDbTest::SetUpTestSuite();
    // Takes away the field's description in LayerFields; the statement doesn't touch the lock rows
    // themselves.
    Exec("DELETE FROM LayerFields WHERE ID = 8891143");
  }
};

TEST_F(StateMetadataNoOrderDbTest, LocksTakeTheirDescriptionsOrder) {
  Ptr<IList> records = Query<IJumpLocksDef>(Record<IJumpDef>(kJumpDefsAlias, "ИД", 8899171))->GetLocks(true);
  std::vector<int> orders;
  for (int i = 0; i < records->Count(); ++i) orders.push_back(records->Get(i).AsItf<ILocksForJumpDef>()->GetOrder());
  // The same jump gives 7, 0, 150 when the column is there. Without it the first lock falls back
  // to its description's 100, while the link without a description stays at 0 and the third keeps
  // 150.
  EXPECT_EQ(orders, (std::vector<int>{100, 0, 150}));
}

}  // namespace
}  // namespace vt::wftest
