// Workflow runtime over the test schemes of the demo database: start
// states, jump availability and its cache, jumps with their per-layer
// handlers, the checks of a jump, actions over many documents step by
// step, the named properties of schemes, states, jumps and actions.

#include "WorkflowDbSuite.h"

#include "lib/foundation/ObjectPaths.h"
#include "platform/host/Dialogs.h"

namespace vt::wftest {
namespace {

using WorkflowRuntimeDbTest = WorkflowDbSuite;

// The expected values fit one rule: the start state is the single state that no jump enters. "А"
// and "С1" are unique in that sense. In "Т.Кольцо" every state is entered and in "Т.Двое" neither
// is, so both give -1 and the same error.
TEST_F(WorkflowRuntimeDbTest, StartStateOfASchemeAndItsHandler) {
  const std::string error =
      "В схеме более, чем одно возможное начальное состояние. Необходимо подключить обработчик, явно задающий его";
  // A start of -1 does double duty: it is what GetStartState returns when there is no unique
  // start, and it selects the branch that expects SetBeginState to raise.
  struct Case {
    const char* scheme;
    int start;  // -1: the error
  };
  for (const Case& c : {Case{"Т.Цепочка", kA}, Case{"Т.Кольцо", -1}, Case{"Т.Двое", -1}, Case{"Т.Действия", kS1}}) {
    Ptr<IStateWorkflow> s = Scheme(c.scheme);
    EXPECT_EQ(Own(s).GetStartState(), c.start) << c.scheme;
    // 77 is a state code of no test scheme, so a document still holding it after the call proves
    // that the failing SetBeginState wrote nothing.
    Ptr<IStatefulDocument> d = Doc("Т.Слой", 77);
    if (c.start == -1) {
      EXPECT_EQ(MessageOf([&] { s->SetBeginState(d); }), error) << c.scheme;
      EXPECT_EQ(d->GetState(), 77) << "the document keeps its state";
    } else {
      s->SetBeginState(d);
      EXPECT_EQ(d->GetState(), c.start) << c.scheme;
    }
  }
  // A handler decides, even over a unique start state, and it sees the
  // document and the scheme.
  Ptr<IStateWorkflow> chain = Scheme("Т.Цепочка");
  Ptr<IStatefulDocument> d = Doc("Т.Слой", -1);
  // The handler captures the scheme and the document by reference. A captured Ptr to the scheme
  // would make the scheme hold itself through its own handler.
  On(chain.get(), kGetStartStateCodeEvent, [&](IParamValues* p) {
    EXPECT_TRUE(p->Get_Value("Документ").AsItf<IStatefulDocument>() == d);
    EXPECT_TRUE(p->Get_Value("Схема").AsItf<IStateWorkflow>() == chain);
    p->Set_Value("Результат", Variant(kC));
  });
  chain->SetBeginState(d);
  EXPECT_EQ(d->GetState(), kC);
  // So for a scheme without a start state.
  Ptr<IStateWorkflow> ring = Scheme("Т.Кольцо");
  // Without the handler this scheme raises, as the loop above shows. With it the answer 8899132 is
  // written over kC, which the document still holds from the previous scheme.
  On(ring.get(), kGetStartStateCodeEvent, [](IParamValues* p) { p->Set_Value("Результат", Variant(8899132)); });
  ring->SetBeginState(d);
  EXPECT_EQ(d->GetState(), 8899132);
}

// The handler counts its calls, so the test can tell a cached answer from a fresh one. The answer
// is switched to true while false is cached, and only a call that carries "СброситьКэш" makes the
// switch visible.
TEST_F(WorkflowRuntimeDbTest, AvailabilityIsCachedUntilABagCarriesTheReset) {
  Ptr<IStateWorkflow> s = Scheme("Т.Цепочка");
  Ptr<IJump> ab = JumpNamed(s, "АБ");
  // This true must not be cached: no handler gave it, and the handler connected below is still
  // asked on the next call.
  EXPECT_TRUE(ab->IsAvailable()) << "no handler: available";
  int asked = 0;
  bool answer = false;
  On(ab.get(), kJumpAvailableEvent, [&](IParamValues* p) {
    ++asked;
    // The presence check is needed because the bag fired by hand further down carries only the
    // reset and no "Переход".
    if (p->CheckValue("Переход")) EXPECT_TRUE(p->Get_Value("Переход").AsItf<IJump>() == ab);
    p->Set_Value("Результат", Variant(answer));
  });
  EXPECT_FALSE(ab->IsAvailable());
  answer = true;
  EXPECT_FALSE(ab->IsAvailable()) << "the false answer sticks";
  // "АБ" and "АБ2" both leave the state kA. The cached false removes "АБ", which leaves one jump,
  // and the handler is not asked again for it.
  EXPECT_FALSE(s->GetAvailableJumps(Doc("Т.Слой", kA))->Count() > 1);
  EXPECT_EQ(asked, 1);
  // A bag with the reset makes the handlers answer again.
  Ptr<IParamValues> reset = NewParams({{"СброситьКэш", Variant(true)}});
  // Firing the event directly runs the handler a second time, and its new answer replaces the
  // cached one. The IsAvailable call that follows returns true with the counter still at 2.
  Query<IConnectionPoints>(ab)->FireEvent(kJumpAvailableEvent, reset.get());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(ab->IsAvailable());
  EXPECT_EQ(asked, 2);
  // Another scheme object starts with an empty cache.
  EXPECT_TRUE(JumpNamed(Scheme("Т.Цепочка"), "АБ")->IsAvailable());
}

// Uses "Т.Цепочка" for states and jumps and "Т.Действия" for actions and per-layer objects.
// Handlers connected along the way stay on their scheme object, so later expectations depend on
// earlier steps.
TEST_F(WorkflowRuntimeDbTest, LookupsOfTheScheme) {
  Ptr<IStateWorkflow> s = Scheme("Т.Цепочка");
  EXPECT_EQ(s->GetName(), "Т.Цепочка");
  // States and jumps come in the order of their identifiers: "АБ2" is last because its record is
  // 8899123, after "БВ" with 8899122.
  EXPECT_EQ(Names(s->GetStates()), (std::vector<std::string>{"А", "Б", "В"}));
  EXPECT_EQ(Names(s->GetJumps()), (std::vector<std::string>{"АБ", "БВ", "АБ2"}));
  // The lists are copies.
  s->GetJumps()->Clear();
  EXPECT_EQ(s->GetJumps()->Count(), 3);
  // Two records of one pair of states: the first.
  EXPECT_EQ(s->GetJump(kA, kB)->GetName(), "АБ");
  // Jumps are directed: the scheme has kA to kB but nothing back, and a missing pair gives an
  // empty pointer, not an error.
  EXPECT_FALSE(s->GetJump(kB, kA));
  EXPECT_EQ(s->GetStateByCode(kB)->GetName(), "Б");
  EXPECT_EQ(s->GetStateByCode(kB)->GetPictureName(), "КартинкаБ");
  EXPECT_FALSE(s->GetStateByCode(12345));
  EXPECT_EQ(Names(s->GetAvailableJumps(Doc("Т.Слой", kA))), (std::vector<std::string>{"АБ", "АБ2"}));
  // Only the jumps leaving the state are asked.
  int asked = 0;
  On(JumpNamed(s, "БВ").get(), kJumpAvailableEvent, [&](IParamValues* p) {
    ++asked;
    p->Set_Value("Результат", Variant(false));
  });
  EXPECT_EQ(s->GetAvailableJumps(Doc("Т.Слой", kA))->Count(), 2);
  EXPECT_EQ(asked, 0);
  // "БВ" is the only jump leaving kB, so its false answer empties the list, and this is the first
  // time its handler is asked.
  EXPECT_EQ(s->GetAvailableJumps(Doc("Т.Слой", kB))->Count(), 0);
  EXPECT_EQ(asked, 1);
  // This list takes no document, so jumps of every state are considered, and "БВ" is still missing
  // because of its false answer.
  EXPECT_EQ(Names(s->GetAllAvailableJumps()), (std::vector<std::string>{"АБ", "АБ2"}));

  Ptr<IStateWorkflow> acts = Scheme("Т.Действия");
  // Button order; names found ignoring letter case.
  EXPECT_EQ(Names(acts->GetActions()), (std::vector<std::string>{"Развилка", "Пустое", "Вперёд", "Чужое"}));
  EXPECT_EQ(Names(Scheme(kDemoScheme)->GetActions()),
            (std::vector<std::string>{"Отправить на рассмотрение", "Утвердить", "Отклонение"}));
  // ASSERT and not EXPECT, because the next line dereferences the result and an unknown name gives
  // an empty pointer.
  ASSERT_TRUE(acts->GetActionByName("ВПЕРЁД"));
  EXPECT_EQ(acts->GetActionByName("ВПЕРЁД")->GetName(), "Вперёд");
  EXPECT_FALSE(acts->GetActionByName("Назад"));
  Ptr<IAction> forward = acts->GetActionByName("вперёд");
  EXPECT_EQ(forward->GetPictureName(), "ИконкаВперёд");
  EXPECT_EQ(forward->GetDescription(), "Примечание Вперёд");
  EXPECT_EQ(Names(forward->GetJumps()), (std::vector<std::string>{"Первый", "Второй"}));
  // A link to a jump of another scheme is left out.
  EXPECT_EQ(Names(acts->GetActionByName("Чужое")->GetJumps()), (std::vector<std::string>{"Последний"}));
  EXPECT_EQ(acts->GetActionByName("Пустое")->GetJumps()->Count(), 0);
  // The handler is connected to the jump found through the scheme, yet it changes the list of the
  // action: both refer to the same jump object.
  On(JumpNamed(acts, "Второй").get(), kJumpAvailableEvent, [](IParamValues* p) { p->Set_Value("Результат", Variant(false)); });
  EXPECT_EQ(Names(forward->GetAvailableJumps()), (std::vector<std::string>{"Первый"}));
  // The jump and its per-layer objects from the records.
  auto* first = dynamic_cast<TJump*>(JumpNamed(acts, "Первый").get());
  // The raw pointer was taken from a temporary Ptr, so it can be used only while the scheme in
  // acts holds the jump. The cast is needed because the per-layer calls below are made on TJump.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetId(), 8899171);
  EXPECT_EQ(Query<IObjectWithId>(JumpNamed(acts, "Последний"))->GetId(), 8899174);
  // Records 8899195 and 8899196 give the two objects. Record 8899256 names the same layer link as
  // the first one but a missing jump, so it adds nothing here.
  EXPECT_EQ(first->PerLayerCount(), 2);
  EXPECT_TRUE(first->PerLayerObject("т.слойа")) << "found ignoring letter case";
  EXPECT_FALSE(first->PerLayerObject("Т.СлойВ"));
}

// Availability is checked before anything else happens in Jump: the state stays, the after-jump
// handler is silent, and the journal controller that the database connects to "ДоПерехода" of this
// jump is not reached either.
TEST_F(WorkflowRuntimeDbTest, AnUnavailableJumpTouchesNoDocument) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  Ptr<IJump> first = JumpNamed(s, "Первый");
  std::vector<std::string> fired;
  On(first.get(), kAfterJumpEvent, [&](IParamValues*) { fired.push_back("после"); });
  On(first.get(), kJumpAvailableEvent, [](IParamValues* p) { p->Set_Value("Результат", Variant(false)); });
  Ptr<IStatefulDocument> d = Doc("Т.СлойА", kS1);
  // A plain try block instead of MessageOf, since the method name of the exception is checked as
  // well as its text.
  try {
    first->Jump(ListOf({d}).get());
    ADD_FAILURE() << "no failure";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.MethodName(), "Jump");
    EXPECT_EQ(e.BareMessage(), "Переход не доступен");
  }
  EXPECT_EQ(d->GetState(), kS1);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(Journal().empty()) << "not even the described handlers";
}

// The journal records the order of calls, and the layer names are given out of order and in mixed
// letter case to show that each document finds the per-layer object by its own class name.
TEST_F(WorkflowRuntimeDbTest, DocumentsOfTwoLayersEachGetTheirOwnLayersHandlers) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  Ptr<IJump> first = JumpNamed(s, "Первый");
  first->JumpNoCheck(ListOf({}).get());
  EXPECT_TRUE(Journal().empty()) << "an empty list fires nothing";
  auto* own = dynamic_cast<TJump*>(first.get());
  // The handler logs the state it finds in the document. It is already kS2, which shows that the
  // state is written before the after-jump handlers run, while the "ДоПерехода" lines still show
  // kS1.
  On(own->PerLayerObject("Т.СлойА").get(), kAfterJumpEvent, [](IParamValues* p) {
    Journal().push_back("после СлойА:" + std::to_string(p->Get_Value("Документ").AsItf<IStatefulDocument>()->GetState()));
  });
  // "Т.СлойВ" has no per-layer object in the scheme, so its document gets only the handler of the
  // jump itself and still moves.
  Ptr<IList> docs = ListOf({Doc("Т.СлойБ", kS1), Doc("т.слойа", kS1), Doc("Т.СлойВ", kS1)});
  first->Jump(docs.get());
  const std::string s1 = std::to_string(kS1);
  const std::string s2 = std::to_string(kS2);
  // Documents are finished one at a time: the jump's own handler, then the layer's, then the
  // change of state and the layer's after-handler, and only then the next document.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "Переход:Т.СлойБ:" + s1, "СлойБ:Т.СлойБ:" + s1,
                           "Переход:т.слойа:" + s1, "СлойА:т.слойа:" + s1, "после СлойА:" + s2,
                           "Переход:Т.СлойВ:" + s1,
                       }));
  for (int i = 0; i < docs->Count(); ++i) EXPECT_EQ(docs->Get(i).AsItf<IStatefulDocument>()->GetState(), kS2);
}

// The jump's own check sees all contexts in one call. Each per-layer check then gets only the
// contexts of its layer, in their original order, and the groups follow the first appearance of
// each layer.
TEST_F(WorkflowRuntimeDbTest, CheckFullGroupsTheContextsByLayer) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  Ptr<IJump> first = JumpNamed(s, "Первый");
  auto* own = dynamic_cast<TJump*>(first.get());
  std::vector<std::string> seen;
  // The tag is captured by value because the returned function outlives this call, while seen is a
  // local of the test and can be captured by reference.
  auto logger = [&](const std::string& tag) {
    return [&seen, tag](IParamValues* p) {
      Ptr<IList> contexts = p->Get_Value("Документы").AsItf<IList>();
      std::string line = tag;
      for (int i = 0; i < contexts->Count(); ++i)
        line += " " + contexts->Get(i).AsItf<IDocContext>()->GetDocument()->GetDocClassName();
      seen.push_back(line);
      // The checks report into the contexts.
      contexts->Get(0).AsItf<IDocContext>()->AddError(tag, false, 1);
    };
  };
  On(first.get(), kJumpCommandCheckEvent, logger("переход"));
  On(own->PerLayerObject("Т.СлойА").get(), kJumpCommandCheckEvent, logger("А"));
  On(own->PerLayerObject("Т.СлойБ").get(), kJumpCommandCheckEvent, logger("Б"));
  auto contexts = Make<TArrayList>();
  for (const char* c : {"Т.СлойБ", "Т.СлойВ", "Т.СлойА", "Т.СлойБ"})
    contexts->Add(Variant(static_cast<IObject*>(Make<TStdDocContext>(Doc(c, kS1)).get())));
  first->CheckFull(contexts.get());
  // "Б" comes before "А" because a "Т.СлойБ" document is first in the list. The context of
  // "Т.СлойВ" belongs to no group, as no per-layer object exists for it.
  EXPECT_EQ(seen, (std::vector<std::string>{"переход Т.СлойБ Т.СлойВ Т.СлойА Т.СлойБ", "Б Т.СлойБ Т.СлойБ",
                                            "А Т.СлойА"}));
  std::vector<bool> clean;
  for (int i = 0; i < contexts->Count(); ++i) clean.push_back(contexts->Get(i).AsItf<IDocContext>()->HasNoErrors());
  // Each handler adds its error to the first context it is given. The jump and "Б" both mark
  // context 0 and "А" marks context 2. The second "Т.СлойБ" context stays without errors, so an
  // error belongs to one document and not to its layer.
  EXPECT_EQ(clean, (std::vector<bool>{false, true, false, true}));
  // Contexts and their errors.
  Ptr<IDocContext> fresh(Make<TStdDocContext>(Doc("Т.Слой", 1)).get());
  EXPECT_TRUE(fresh->HasNoErrors());
  // The arguments are the text, the ignore flag and the level. An error with the flag set is
  // listed but does not count for HasNoErrors until SetIgnore(false) makes it count.
  fresh->AddError("можно", true, 2);
  EXPECT_TRUE(fresh->HasNoErrors());
  Ptr<IStateError> e = fresh->GetErrorList()->Get(0).AsItf<IStateError>();
  EXPECT_EQ(e->GetText(), "можно");
  EXPECT_EQ(e->GetLevel(), 2);
  e->SetIgnore(false);
  EXPECT_FALSE(fresh->HasNoErrors());
  EXPECT_FALSE(Ptr<IDocContext>(Make<TStdDocContext>(Doc("Т.Слой", 1), "нельзя", false, 0).get())->HasNoErrors());
}

// MakeMultiple step by step: each case makes a fresh scheme, connects
// observers of the action's events and its own handlers, runs the action
// and compares the documents' states and what the events saw.
TEST_F(WorkflowRuntimeDbTest, MakeMultipleStepByStep) {
  // One scheme and one action per case. The events vector is written by the observers through a
  // pointer, so the fixture must stay in place while the action runs.
  struct Fixture {
    Ptr<IStateWorkflow> scheme;
    Ptr<IAction> action;
    std::vector<std::string> events;
  };
  using Setup = std::function<void(Fixture&)>;
  // Builds a setup that connects a handler giving a fixed "Результат" to one event of the action.
  auto answer = [](const char* event, Variant value) {
    return [event, value](Fixture& f) {
      On(f.action.get(), event, [value](IParamValues* p) { p->Set_Value("Результат", value); });
    };
  };
  // Builds a setup whose check adds the same error to every context it receives. Only the ignore
  // flag differs between the two cases that use it, so it alone decides whether the document
  // moves.
  auto errorFromActionCheck = [](bool ignore) {
    return [ignore](Fixture& f) {
      On(f.action.get(), kActionCommandCheckEvent, [ignore](IParamValues* p) {
        Ptr<IList> contexts = p->Get_Value("Документы").AsItf<IList>();
        for (int i = 0; i < contexts->Count(); ++i)
          contexts->Get(i).AsItf<IDocContext>()->AddError("проверка", ignore, 0);
      });
    };
  };
  const std::string unreachable = "Не доступен ни один переход";
  const std::string several = "Доступен более чем 1 переход";
  // The after list runs parallel to docs. An empty error means that the call must not raise, and a
  // null setup leaves the action with the observers only.
  struct Case {
    const char* why;
    const char* action;
    std::vector<std::pair<const char*, int>> docs;
    Setup setup;
    std::vector<int> after;
    std::string error;
    std::vector<std::string> events;
  };
  // The event lines show how far a call got: "проверка" counts documents that have a chosen jump,
  // "продолжить" lists contexts with their first error, "до" counts documents about to move, and
  // "после" names each jump with its number of documents. In the first case states -1 and 0 both
  // count as no state. Their presence limits the call to giving start states, so the document in
  // kS2 does not move and no event fires.
  const Case cases[] = {
      {"documents without a state only get start states",
       "Вперёд", {{"Т.СлойВ", -1}, {"Т.СлойВ", kS2}, {"Т.СлойВ", 0}}, nullptr, {kS1, kS2, kS1}, "", {}},
      {"a document no jump of the action leaves",
       "Вперёд", {{"Т.СлойВ", kS1}, {"Т.СлойВ", kS4}}, nullptr, {kS2, kS4}, "",
       {"проверка 1", "продолжить С1 ok; С4 " + unreachable, "до 1", "после Первый[1]"}},
      {"two documents in two states take their own jumps",
       "Вперёд", {{"Т.СлойВ", kS2}, {"Т.СлойВ", kS1}}, nullptr, {kS3, kS2}, "",
       {"проверка 2", "продолжить С2 ok; С1 ok", "до 2", "после Второй[1] Первый[1]"}},
      {"several jumps and no choice",
       "Развилка", {{"Т.СлойВ", kS1}}, nullptr, {kS1}, "", {"проверка 0", "продолжить С1 " + several}},
      {"several jumps, the handler chooses",
       "Развилка", {{"Т.СлойВ", kS1}},
       [](Fixture& f) {
         Ptr<IJump> direct = JumpNamed(f.scheme, "Прямой");
         On(f.action.get(), kChooseJumpForDocumentEvent, [direct](IParamValues* p) {
           // From kS1 the action "Развилка" offers "Первый" and "Прямой", and the handler is given
           // both to choose from.
           EXPECT_EQ(p->Get_Value("ДоступныеПереходы").AsItf<IList>()->Count(), 2);
           EXPECT_TRUE(p->Get_Value("СхемаДокументооборота").AsItf<IStateWorkflow>());
           EXPECT_TRUE(p->Get_Value("Документ").AsItf<IStatefulDocument>());
           p->Set_Value("Результат", Variant(static_cast<IInterface*>(direct.get())));
         });
       },
       {kS3}, "", {"проверка 1", "продолжить С1 ok", "до 1", "после Прямой[1]"}},
      {"a choice that is no candidate drops the document",
       "Развилка", {{"Т.СлойВ", kS1}},
       [](Fixture& f) {
         // "Второй" leaves kS2, so it is not among the candidates for a document in kS1. The
         // document is dropped without an error text, which is why the expected line has nothing
         // after "продолжить ".
         Ptr<IJump> other = JumpNamed(f.scheme, "Второй");
         On(f.action.get(), kChooseJumpForDocumentEvent, [other](IParamValues* p) {
           p->Set_Value("Результат", Variant(static_cast<IInterface*>(other.get())));
         });
       },
       {kS1}, "", {"проверка 0", "продолжить "}},
      {"an ignored error lets its document pass",
       "Вперёд", {{"Т.СлойВ", kS1}}, errorFromActionCheck(true), {kS2}, "",
       {"проверка 1", "продолжить С1 ok", "до 1", "после Первый[1]"}},
      {"an error not ignored stops its document",
       "Вперёд", {{"Т.СлойВ", kS1}}, errorFromActionCheck(false), {kS1}, "",
       {"проверка 1", "продолжить С1 проверка"}},
      {"a per-layer check stops only its layer's document",
       "Вперёд", {{"Т.СлойА", kS1}, {"Т.СлойБ", kS1}},
       [](Fixture& f) {
         auto* first = dynamic_cast<TJump*>(JumpNamed(f.scheme, "Первый").get());
         On(first->PerLayerObject("Т.СлойБ").get(), kJumpCommandCheckEvent, [](IParamValues* p) {
           // The per-layer check is given only the contexts of its own layer, so index 0 is the
           // "Т.СлойБ" document although it is second in the action's list.
           p->Get_Value("Документы").AsItf<IList>()->Get(0).AsItf<IDocContext>()->AddError("слой Б", false, 0);
         });
       },
       {kS2, kS1}, "", {"проверка 2", "продолжить С1 ok; С1 слой Б", "до 1", "после Первый[1]"}},
      {"continuing refused stops before the action",
       "Вперёд", {{"Т.СлойВ", kS1}, {"Т.СлойВ", kS4}}, answer(kContinueAfterActionErrorEvent, Variant(false)),
       {kS1, kS4}, "", {"проверка 1", "продолжить С1 ok; С4 " + unreachable}},
      {"continuing allowed goes on",
       "Вперёд", {{"Т.СлойВ", kS1}}, answer(kContinueAfterActionErrorEvent, Variant(true)), {kS2}, "",
       {"проверка 1", "продолжить С1 ok", "до 1", "после Первый[1]"}},
      {"Ctrl held and Yes stops",
       "Вперёд", {{"Т.СлойВ", kS1}},
       [](Fixture&) {
         // The second argument is the Ctrl key. The loop releases it again after each run.
         KeyboardState::Set(false, true);
         // The question asks whether to interrupt, so Yes stops the action. It comes after
         // "продолжить" and before "до", as the event lists of this case and the next show.
         ScriptedDialogs()->PushAnswer(mrYes);
       },
       {kS1}, "", {"проверка 1", "продолжить С1 ok"}},
      {"Ctrl held and No goes on",
       "Вперёд", {{"Т.СлойВ", kS1}},
       [](Fixture&) {
         KeyboardState::Set(false, true);
         ScriptedDialogs()->PushAnswer(mrNo);
       },
       {kS2}, "", {"проверка 1", "продолжить С1 ok", "до 1", "после Первый[1]"}},
      {"an action not available",
       "Вперёд", {{"Т.СлойВ", kS1}}, answer(kActionAvailableEvent, Variant(false)), {kS1},
       "Действие Вперёд не доступно", {}},
      {"an unavailable jump is no candidate",
       "Вперёд", {{"Т.СлойВ", kS1}},
       [](Fixture& f) {
         // The jump is left out before the checks, so the document gets the same error as one in a
         // state that no jump of the action leaves.
         On(JumpNamed(f.scheme, "Первый").get(), kJumpAvailableEvent,
            [](IParamValues* p) { p->Set_Value("Результат", Variant(false)); });
       },
       {kS1}, "", {"проверка 0", "продолжить С1 " + unreachable}},
  };
  // Falls back to the number when the scheme has no such state, so a wrong state shows up in the
  // compared text instead of breaking the handler.
  auto stateName = [](const Ptr<IStateWorkflow>& s, int code) {
    Ptr<IState> st = s->GetStateByCode(code);
    return st ? st->GetName() : std::to_string(code);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case needs its own scheme object: connected handlers stay on it and the answers about
    // availability are cached in its jumps.
    Fixture f;
    f.scheme = Scheme("Т.Действия");
    f.action = f.scheme->GetActionByName(c.action);
    ASSERT_TRUE(f.action);
    // A raw pointer on purpose: the scheme holds the action and the action holds the handlers, so
    // a Ptr captured in one of them would keep the scheme alive through itself.
    IStateWorkflow* scheme = f.scheme.get();
    std::vector<std::string>* events = &f.events;
    // The observers connected here set no "Результат", so they record the run without influencing
    // it.
    On(f.action.get(), kActionCommandCheckEvent, [events](IParamValues* p) {
      events->push_back("проверка " + std::to_string(p->Get_Value("Документы").AsItf<IList>()->Count()));
    });
    On(f.action.get(), kContinueAfterActionErrorEvent, [events, scheme, &stateName](IParamValues* p) {
      Ptr<IList> contexts = p->Get_Value("Документы").AsItf<IList>();
      std::string line = "продолжить ";
      for (int i = 0; i < contexts->Count(); ++i) {
        Ptr<IDocContext> ctx = contexts->Get(i).AsItf<IDocContext>();
        if (i > 0) line += "; ";
        line += stateName(Ptr<IStateWorkflow>(scheme), ctx->GetDocument()->GetState()) + " ";
        // An error with the ignore flag still prints as "ok", because HasNoErrors passes over it.
        // Otherwise only the first error of the context is shown.
        line += ctx->HasNoErrors() ? "ok" : ctx->GetErrorList()->Get(0).AsItf<IStateError>()->GetText();
      }
      events->push_back(line);
    });
    On(f.action.get(), kBeforeActionEvent, [events](IParamValues* p) {
      EXPECT_TRUE(p->Get_Value("Действие").AsItf<IAction>());
      events->push_back("до " + std::to_string(p->Get_Value("Документы").AsItf<IList>()->Count()));
    });
    On(f.action.get(), kAfterActionEvent, [events](IParamValues* p) {
      // The two lists run parallel: entry i of the second is the list of documents that took jump
      // i of the first.
      Ptr<IList> jumps = p->Get_Value("JumpsListForJump").AsItf<IList>();
      Ptr<IList> docs = p->Get_Value("DocsListForJump").AsItf<IList>();
      std::string line = "после";
      for (int i = 0; i < jumps->Count(); ++i)
        line += " " + jumps->Get(i).AsItf<IJump>()->GetName() + "[" +
                std::to_string(docs->Get(i).AsItf<IList>()->Count()) + "]";
      events->push_back(line);
    });
    if (c.setup) c.setup(f);
    // The pointers are kept beside the list so that the states can be read after the action has
    // run, in the order of the case.
    std::vector<Ptr<IStatefulDocument>> docs;
    auto list = Make<TArrayList>();
    for (const auto& [cls, state] : c.docs) {
      docs.push_back(Doc(cls, state));
      list->Add(Variant(static_cast<IInterface*>(docs.back().get())));
    }
    // MessageOf catches the failure, so the key is released below even when the action raises.
    const std::string error = MessageOf([&] { f.action->MakeMultiple(list.get()); });
    KeyboardState::Set(false, false);
    EXPECT_EQ(error, c.error.empty() ? "(no failure)" : c.error);
    std::vector<int> after;
    for (const auto& d : docs) after.push_back(d->GetState());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(f.events, c.events);
    // Catches a case whose question was never asked. The reset that follows keeps answers and
    // records of one case out of the next.
    EXPECT_EQ(ScriptedDialogs()->PendingAnswers(), 0) << "every pushed answer was asked for";
    ScriptedDialogs()->Reset();
  }
}

// Checks the wording and the buttons of the question that the table above only answers. Yes
// interrupts, so the document must stay in kS1.
TEST_F(WorkflowRuntimeDbTest, TheDebugQuestion) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  ScriptedDialogs()->Reset();
  KeyboardState::Set(false, true);
  ScriptedDialogs()->PushAnswer(mrYes);
  Ptr<IStatefulDocument> d = Doc("Т.СлойВ", kS1);
  s->MakeAction(d, "Вперёд");
  // The key is released before the ASSERT, which would leave the test at once and pass a held Ctrl
  // on to later tests.
  KeyboardState::Set(false, false);
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  const TDialogRecord& r = ScriptedDialogs()->Journal()[0];
  EXPECT_EQ(r.caption, "Отладка");
  EXPECT_EQ(r.text, "Проверка доступности перехода пройдена. Прервать выполнение?");
  EXPECT_EQ(r.buttons, static_cast<unsigned>(mbYesNo));
  EXPECT_EQ(d->GetState(), kS1);
  ScriptedDialogs()->Reset();
}

// The handlers come from the connection records of the database, not from the test. The controller
// of the action logs a count, "Действие:2", because its bag carries the list of documents and no
// single document.
TEST_F(WorkflowRuntimeDbTest, AnActionRunsTheDescribedHandlersOfEachLayer) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  Ptr<IList> docs = ListOf({Doc("Т.СлойА", kS1), Doc("Т.СлойБ", kS1)});
  s->MakeActionForDocuments(docs.get(), "Вперёд");
  const std::string s1 = std::to_string(kS1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Действие:2", "Переход:Т.СлойА:" + s1, "СлойА:Т.СлойА:" + s1,
                                                 "Переход:Т.СлойБ:" + s1, "СлойБ:Т.СлойБ:" + s1}));
  // A document without a state first gets its start state, then moves.
  Ptr<IStatefulDocument> fresh = Doc("Т.СлойВ", -1);
  // One call does one thing: the first only turns -1 into kS1, and the same action has to be
  // called again to move the document to kS2.
  s->MakeAction(fresh, "Вперёд");
  EXPECT_EQ(fresh->GetState(), kS1);
  s->MakeAction(fresh, "Вперёд");
  EXPECT_EQ(fresh->GetState(), kS2);
}

// The check is true when every document has exactly one available jump of the action. No jump and
// two jumps both make it false, and an empty list is true.
TEST_F(WorkflowRuntimeDbTest, CheckMultipleAndUnknownActions) {
  Ptr<IStateWorkflow> s = Scheme("Т.Действия");
  struct Case {
    const char* action;
    std::vector<int> states;
    bool expected;
  };
  // "Вперёд" fails for kS4, which no jump leaves, and "Развилка" fails for kS1, which has two.
  // "Чужое" works from kS3 through "Последний" but not from kA: its link to a jump of "Т.Цепочка"
  // is not part of the action.
  const Case cases[] = {
      {"Вперёд", {kS1, kS2}, true}, {"Вперёд", {kS1, kS4}, false}, {"Развилка", {kS1}, false},
      {"Вперёд", {}, true},         {"Чужое", {kS3}, true},        {"Чужое", {kA}, false},
  };
  for (const Case& c : cases) {
    auto list = Make<TArrayList>();
    for (int st : c.states) list->Add(Variant(static_cast<IInterface*>(Doc("Т.СлойВ", st).get())));
    EXPECT_EQ(s->CheckActionForDocuments(list.get(), c.action), c.expected) << c.action << " " << c.states.size();
  }
  EXPECT_TRUE(s->CheckAction(Doc("Т.СлойВ", kS2), "вперёд"));
  // The first document with two jumps ends the check: the next is never
  // looked at.
  struct TCountingDoc : TMemoryLayerStatefulDocument {
    using TMemoryLayerStatefulDocument::TMemoryLayerStatefulDocument;
    // Counts the reads of the state. The result alone would prove nothing, since this document
    // also stands in kS1 and would give false by itself.
    int asked = 0;
    int GetState() override {
      ++asked;
      return TMemoryLayerStatefulDocument::GetState();
    }
  };
  Ptr<TCountingDoc> later = Make<TCountingDoc>("Т.СлойВ", kS1);
  auto list = Make<TArrayList>();
  list->Add(Variant(static_cast<IInterface*>(Doc("Т.СлойВ", kS1).get())));
  list->Add(Variant(static_cast<IInterface*>(static_cast<IObject*>(later.get()))));
  EXPECT_FALSE(s->CheckActionForDocuments(list.get(), "Развилка"));
  EXPECT_EQ(later->asked, 0);
  // An action not available answers false.
  On(s->GetActionByName("Вперёд").get(), kActionAvailableEvent,
     [](IParamValues* p) { p->Set_Value("Результат", Variant(false)); });
  // From kS1 this action has exactly one jump, so the false can only come from the availability of
  // the action itself.
  EXPECT_FALSE(s->CheckAction(Doc("Т.СлойВ", kS1), "Вперёд"));
  // An action the scheme lacks.
  const std::string unknown = "Действие Назад отсутствует в схеме состояний Т.Действия";
  // An unknown name raises in the checks too and is not answered with false. The empty lists below
  // show that the name is looked up before any document is considered.
  EXPECT_EQ(MessageOf([&] { s->CheckAction(Doc("Т.СлойВ", kS1), "Назад"); }), unknown);
  EXPECT_EQ(MessageOf([&] { s->MakeAction(Doc("Т.СлойВ", kS1), "Назад"); }), unknown);
  EXPECT_EQ(MessageOf([&] { s->MakeActionForDocuments(ListOf({}).get(), "Назад"); }), unknown);
  EXPECT_EQ(MessageOf([&] { s->CheckActionForDocuments(ListOf({}).get(), "Назад"); }), unknown);
}

// A path is walked part by part: the kind of object, its name in any letter case, then its
// properties, which may lead on to another object such as the end state of a jump.
TEST_F(WorkflowRuntimeDbTest, NamedPropertiesAndPaths) {
  Ptr<IStateWorkflow> s = Scheme("Т.Цепочка");
  const Variant scheme(static_cast<IInterface*>(s.get()));
  // A jump's name in other letter case.
  Ptr<IJump> ab = FindValueInObjects(scheme, "Переход.аб").AsItf<IJump>();
  ASSERT_TRUE(ab);
  EXPECT_EQ(ab->GetName(), "АБ");
  const Variant none = FindValueInObjects(scheme, "Переход.Нет");
  // Both forms of nothing are accepted: an empty value, or an interface value that holds no
  // object.
  EXPECT_TRUE(none.IsClear() || (none.IsInterface() && !none.AsInterface()));
  EXPECT_EQ(FindValueInObjects(scheme, "Переход.АБ.Имя").AsString(), "АБ");
  EXPECT_EQ(FindValueInObjects(scheme, "Переход.бв.КонечноеСостояние.Код").AsInt(), kC);
  EXPECT_EQ(FindValueInObjects(scheme, "Состояние.б.ИмяКартинки").AsString(), "КартинкаБ");
  EXPECT_EQ(FindValueInObjects(scheme, "Состояние.Б.Name").AsString(), "Б");
  // Writing through the accessor changes nothing and raises nothing.
  SetValueInObjects(scheme, "Переход.АБ", Variant(5));
  EXPECT_EQ(s->GetJumps()->Count(), 3);
  Ptr<IPropsAccessor> acc;
  // The accessor is handed back through the second argument. It takes the names of jumps as
  // property names and ignores writes to them.
  ASSERT_TRUE(Query<IPropsAccessor>(s)->CheckOverridingAccessor("Переход", acc));
  acc->Set_PropValue("АБ", Variant(1));
  Ptr<IPropsAccessor> deeper;
  EXPECT_FALSE(acc->CheckOverridingAccessor("АБ", deeper));
  // Read as a plain property, "Переход" gives the scheme itself and not a list of jumps.
  EXPECT_TRUE(s->Get_PropValue("Переход").AsItf<IStateWorkflow>() == s);

  // The scheme lists its three accessors; the states' one lists them.
  Ptr<IStateWorkflow> two = Scheme("Т.Двое");
  Ptr<IList> props = two->EnumProps();
  Ptr<IPropsAccessor> states;
  std::vector<std::string> accessors;
  for (int i = 0; i < props->Count(); ++i) {
    Ptr<IParamValues> row = props->Get(i).AsItf<IParamValues>();
    // The enumeration mixes the accessors with ordinary properties, so rows of any other kind are
    // skipped.
    if (row->Get_Value("Type").AsInt() != pkAccessor) continue;
    accessors.push_back(row->Get_Value("Name").AsString());
    if (row->Get_Value("Name").AsString() == "Состояние") states = row->Get_Value("Value").AsItf<IPropsAccessor>();
  }
  EXPECT_EQ(accessors, (std::vector<std::string>{"Состояние", "Переход", "Действие"}));
  ASSERT_TRUE(states);
  Ptr<IList> rows = states->EnumProps();
  ASSERT_EQ(rows->Count(), 2);
  for (int i = 0; i < rows->Count(); ++i) {
    Ptr<IParamValues> row = rows->Get(i).AsItf<IParamValues>();
    EXPECT_EQ(row->Get_Value("Type").AsInt(), 5);
    EXPECT_TRUE(row->Get_Value("Value").AsItf<IState>());
  }

  // A jump's and an action's own properties.
  Ptr<IList> jumpProps = ab->EnumProps();
  std::vector<std::string> own;
  for (int i = 0; i < jumpProps->Count(); ++i) {
    Ptr<IParamValues> row = jumpProps->Get(i).AsItf<IParamValues>();
    // Drops the two general properties and keeps the string ones of the jump. The states are
    // listed here by name, while reading "StartState" below gives the state object itself.
    if (row->Get_Value("Type").AsInt() == pkString && row->Get_Value("Name").AsString() != "ObjectName" &&
        row->Get_Value("Name").AsString() != "ClassName")
      own.push_back(row->Get_Value("Name").AsString() + "=" + row->Get_Value("Value").AsString());
  }
  EXPECT_EQ(own, (std::vector<std::string>{"Имя=АБ", "НачальноеСостояние=А", "КонечноеСостояние=Б"}));
  EXPECT_TRUE(ab->Get_PropValue("StartState").AsItf<IState>() == ab->GetStartState());
  Ptr<IStateWorkflow> acts = Scheme("Т.Действия");
  Ptr<IAction> forward = FindValueInObjects(Variant(static_cast<IInterface*>(acts.get())), "Действие.вперёд").AsItf<IAction>();
  ASSERT_TRUE(forward);
  EXPECT_TRUE(forward->Get_PropValue("Схема").AsItf<IStateWorkflow>() == acts);
  EXPECT_EQ(forward->Get_PropValue("Описание").AsString(), "Примечание Вперёд");
  EXPECT_EQ(forward->Get_PropValue("ИмяКартинки").AsString(), "ИконкаВперёд");
  EXPECT_GE(forward->MapPropName("Имя"), 0);
  // The events an action offers, after the inherited points.
  std::vector<std::string> points;
  Ptr<IList> cps = Query<IConnectionPoints>(forward)->EnumConnectionPoints();
  for (int i = 0; i < cps->Count(); ++i) points.push_back(cps->Get(i).AsItf<IParamValues>()->Get_Value("Name").AsString());
  EXPECT_EQ(points, (std::vector<std::string>{"ДоДействия", "ПослеДействия", "ПроверкаДоступностиДействия",
                                              "ПроверкаНаКомандуДействия", "ПродолжитьПослеОшибкиДействия",
                                              "ВыборПереходаДляДокумента"}));
}

// Exercises the delegate behind the cache without a database. With caching the three questions
// reach the listener on the first and the third call, without it on all three.
TEST(OptionalCachingOfBoolDelegateTest, CachesOnlyWhenSwitchedOnAndForgetsOnReset) {
  for (const bool caching : {true, false}) {
    SCOPED_TRACE(caching ? "caching" : "not caching");
    int asked = 0;
    bool answer = false;
    Ptr<TOptionalCachingOfBoolDelegate> d = Make<TOptionalCachingOfBoolDelegate>("Событие", caching, "Ответ");
    d->AddListener(test::Func([&](IParamValues* p) {
      ++asked;
      p->Set_Value("Ответ", Variant(answer));
    }));
    auto ask = [&](bool reset) {
      Ptr<IParamValues> bag = NewParams();
      // The value is Null on purpose: the presence of the name in the bag causes the reset, not
      // what it holds.
      if (reset) bag->Set_Value("СброситьКэш", Variant::Null());
      d->Perform(bag.get());
      return bag->Get_Value("Ответ").AsBool();
    };
    EXPECT_FALSE(ask(false));
    answer = true;
    // The answer is true by now. The caching delegate still gives the old false, and the other one
    // asks and gets true.
    EXPECT_EQ(ask(false), !caching);
    EXPECT_EQ(asked, caching ? 1 : 2);
    EXPECT_TRUE(ask(true)) << "the reset asks again";
    EXPECT_EQ(asked, caching ? 2 : 3);
  }
  // Without an answer nothing is cached: the next call asks.
  int asked = 0;
  Ptr<TOptionalCachingOfBoolDelegate> silent = Make<TOptionalCachingOfBoolDelegate>("Событие", true, "Ответ");
  silent->AddListener(test::Func([&](IParamValues*) { ++asked; }));
  for (int i = 0; i < 2; ++i) {
    Ptr<IParamValues> bag = NewParams();
    silent->Perform(bag.get());
    // The listener leaves the bag without "Ответ", and the delegate adds no default of its own.
    // Callers have to check for the value before they read it.
    EXPECT_FALSE(bag->CheckValue("Ответ"));
  }
  EXPECT_EQ(asked, 2);
}

// The action does not keep its scheme alive: the inner block drops the only Ptr to it. The
// document has no state, so the action would need the scheme for a start state. The text of the
// failure is left open, and only the failure itself is required.
TEST_F(WorkflowRuntimeDbTest, AnActionOutlivingItsSchemeRaises) {
  Ptr<IAction> forward;
  {
    Ptr<IStateWorkflow> s = Scheme("Т.Действия");
    forward = s->GetActionByName("Вперёд");
  }
  EXPECT_NE(MessageOf([&] { forward->MakeMultiple(ListOf({Doc("Т.СлойВ", -1)}).get()); }), "(no failure)");
}

}  // namespace
}  // namespace vt::wftest
