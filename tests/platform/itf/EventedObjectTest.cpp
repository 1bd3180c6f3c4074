/*
 * Checks how an evented object routes a named event to connected controllers and how its delegates
 * combine what those controllers write into the parameter bag. Controllers are connected under an
 * event name, the object supplies a delegate for that name, and FireEvent hands the caller's bag
 * to the delegate's listeners. TDocument picks special delegates for some names, so a case can go
 * through a whole object, while other cases build a delegate and call Perform directly. Aspects
 * connect and disconnect controllers as a group. The fixture resets process-wide state around its
 * cases, which matters where one registers an object factory.
 */
#include <gtest/gtest.h>

#include "ItfTestSupport.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt::test {
namespace {

// An evented object with events of its own, as the system's objects have.
class TDocument : public TEventedObject {
 public:
  // Names not handled here go to the base class, which is how events such as "Клик" get a working
  // delegate. Dropping that last call would leave ordinary events without one.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& name) override {
    // The two flags are combined: dkStopOnRefusal means listeners after the first refusal are not
    // asked.
    if (SameText(name, "МожноСохранить"))
      return Make<TBoolResultControllerDelegate>(name, "Результат", dkPlain | dkStopOnRefusal);
    if (SameText(name, "МожноВыполнять"))
      return Make<TBoolResultAllErrorsControllerDelegate>(name, "МожноВыполнять", "", dkPlain);
    if (SameText(name, "НастройкаБлокировок"))
      return Make<TMergeListsControllerDelegate>(name, "СписокБлокировок", dkPlain);
    // The 3 is the delegate's kind, which a test below reads back through Get_Kind to prove that
    // this branch made the delegate.
    if (SameText(name, "Ответ")) return Make<TDirectControllerDelegate>(name, 3);
    return TEventedObject::CreateDelegateForEvent(name);
  }
  // Base rows are fetched first and the object's own are appended, so points added at run time
  // come ahead of the two declared here. The other events handled above are not declared, and the
  // expected lists below rely on that.
  Ptr<IList> EnumConnectionPoints() override {
    auto list = TEventedObject::EnumConnectionPoints();
    for (const char* n : {"МожноСохранить", "НастройкаБлокировок"}) AddConnectionPointRow(list.get(), n);
    return list;
  }
};

// Keeps the order of the rows, so comparisons with the result also check ordering. Each row must
// be a parameter set, because the converted pointer is used without a test.
std::vector<std::string> PointNames(IList* list) {
  std::vector<std::string> r;
  for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i).AsItf<IParamValues>()->AsString("Name"));
  return r;
}

using EventedObject = FreshState;

// Event names are matched without regard to case: three connections under two spellings end up on
// one delegate with three listeners, and the reported name keeps the spelling of the first
// connection.
TEST_F(EventedObject, ListenersRunInConnectionOrderOnTheCallersBag) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("ДоСохранения", Logger(log, "1"));
  // The second listener writes "Выход" and the third reads it, which works only if all listeners
  // share one bag. The caller then finds the same entry in its own bag.
  doc->ConnectController("ДоСохранения", Func([&log](IParamValues* p) {
                           log.push_back("2:" + p->AsString("Вход"));
                           p->Set_Value("Выход", "от второго");
                         }));
  doc->ConnectController("доСОХРАНЕНИЯ", Func([&log](IParamValues* p) { log.push_back("3:" + p->AsString("Выход")); }));
  auto bag = NewParams({{"Вход", "x"}});
  doc->FireEvent("ДоСохранения", bag.get());
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2:x", "3:от второго"}));
  EXPECT_EQ(bag->AsString("Выход"), "от второго");
  // Asserted rather than expected, since the next statement dereferences the delegate.
  ASSERT_TRUE(doc->GetDelegate("ДОСОХРАНЕНИЯ"));
  EXPECT_EQ(doc->GetDelegate("ДоСохранения")->ListenerCount(), 3);
  EXPECT_EQ(doc->GetDelegateNames(), std::vector<std::string>{"ДоСохранения"});
}

// The joining delegates must not add or clear a result entry when nobody is connected, so the 5
// already in the bag survives all three events.
TEST_F(EventedObject, EventWithoutControllersLeavesTheBagAlone) {
  auto doc = Make<TDocument>();
  auto bag = NewParams({{"Результат", 5}});
  doc->FireEvent("НиктоНеСлушает", bag.get());
  doc->FireEvent("МожноСохранить", bag.get());
  doc->FireEvent("НастройкаБлокировок", bag.get());
  EXPECT_EQ(bag->GetCount(), 1);
  EXPECT_EQ(bag->AsInteger("Результат"), 5);
  // Firing alone must not create a delegate; one appears when a controller is connected or a
  // connection point is added.
  EXPECT_FALSE(doc->GetDelegate("НиктоНеСлушает"));
  doc->FireEvent("НиктоНеСлушает", nullptr);  // a nil bag is allowed
}

TEST_F(EventedObject, DelegateIsMadeByTheObjectOnFirstConnection) {
  auto doc = Make<TDocument>();
  doc->ConnectController("Ответ", Answer("Результат", 1));
  auto d = doc->GetDelegate("Ответ");
  ASSERT_TRUE(d);
  // The concrete type and the kind together show that the delegate came from TDocument's override
  // and not from the base class.
  EXPECT_TRUE(Query<TDirectControllerDelegate>(d));
  EXPECT_EQ(d->Get_Kind(), 3);
  EXPECT_EQ(d->Get_EventName(), "Ответ");
  doc->ConnectController("Ответ", Answer("Другое", 2));
  EXPECT_TRUE(doc->GetDelegate("Ответ") == d);  // made once
  auto bag = NewParams();
  doc->FireEvent("Ответ", bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 1);  // answers stay in the caller's bag
  EXPECT_EQ(bag->AsInteger("Другое"), 2);
}

// A controller connected twice has two separate connections. Disconnecting it once from a, b, a
// removes the first, leaving b, a; removing the last would have logged a, b.
TEST_F(EventedObject, DisconnectRemovesOneConnection) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  auto a = Logger(log, "a");
  auto b = Logger(log, "b");
  doc->ConnectController("Клик", a);
  doc->ConnectController("Клик", b);
  doc->ConnectController("Клик", a);
  doc->DisconnectController("клик", a);
  doc->FireEvent("Клик", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  // Logger builds a new controller object, so this one matches no connection even though it writes
  // to the same log.
  doc->DisconnectController("Клик", Logger(log, "чужой"));  // not connected: nothing
  doc->DisconnectController("Нет", a);
  log.clear();
  doc->DisconnectController("Клик", a);
  doc->DisconnectController("Клик", b);
  // With both listeners gone the event still fires without error, but nothing is logged and the
  // bag stays empty.
  auto bag = NewParams();
  doc->FireEvent("Клик", bag.get());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bag->GetCount(), 0);
}

// The listener list changes while it is being walked. The first event must still reach
// "следующий", and the second must reach only that one, which gives three log entries in all.
TEST_F(EventedObject, ListenerDisconnectingItselfDoesNotDisturbTheRun) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  // Declared before the lambda is made because the lambda captures it by reference and needs the
  // finished pointer to disconnect itself.
  Ptr<IController> self;
  self = Func([&](IParamValues*) {
    log.push_back("сам");
    doc->DisconnectController("Клик", self);
  });
  doc->ConnectController("Клик", self);
  doc->ConnectController("Клик", Logger(log, "следующий"));
  doc->FireEvent("Клик", nullptr);
  doc->FireEvent("Клик", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"сам", "следующий", "следующий"}));
  self = nullptr;
}

// Switching off is counted: after two DisableEvents calls, one EnableEvents leaves the events off,
// and only the second turns them on.
TEST_F(EventedObject, EventsSwitchedOffAndOnNest) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("Клик", Logger(log, "x"));
  doc->DisableEvents();
  doc->DisableEvents();
  doc->FireEvent("Клик", nullptr);
  doc->EnableEvents();
  EXPECT_TRUE(doc->EventsDisabled());
  doc->FireEvent("Клик", nullptr);
  EXPECT_TRUE(log.empty());
  doc->EnableEvents();
  doc->EnableEvents();  // an extra one does not go below zero
  EXPECT_FALSE(doc->EventsDisabled());
  doc->FireEvent("Клик", nullptr);
  EXPECT_EQ(log.size(), 1u);
  // Shows why the count must stop at zero. Had the extra EnableEvents taken it to -1, this call
  // would bring it only to 0 and the event would fire, making the log size 2.
  doc->DisableEvents();
  doc->FireEvent("Клик", nullptr);
  EXPECT_EQ(log.size(), 1u);
}

// Disabling acts on a single delegate and keeps its listeners, so "Клик" works again after
// SetDisabled(false) without being reconnected.
TEST_F(EventedObject, DisabledDelegatePerformsNothing) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("Клик", Logger(log, "x"));
  doc->ConnectController("МожноСохранить", Answer("Результат", false));
  doc->GetDelegate("Клик")->SetDisabled(true);
  // A disabled joining delegate must not write a result either; an entry here would look like an
  // answer to the caller.
  doc->GetDelegate("МожноСохранить")->SetDisabled(true);
  auto bag = NewParams();
  doc->FireEvent("Клик", bag.get());
  doc->FireEvent("МожноСохранить", bag.get());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bag->GetCount(), 0);
  doc->GetDelegate("Клик")->SetDisabled(false);
  doc->FireEvent("Клик", bag.get());
  EXPECT_EQ(log.size(), 1u);
}

// With an ordinary delegate the first exception leaves FireEvent at once, and later listeners are
// not run. The all-errors delegate tested further down behaves differently.
TEST_F(EventedObject, ErrorsOfAListenerPassAndStopTheRun) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("Клик", Func([](IParamValues*) { throw Exception("сбой"); }));
  doc->ConnectController("Клик", Logger(log, "после"));
  EXPECT_THROW(doc->FireEvent("Клик", nullptr), Exception);
  EXPECT_TRUE(log.empty());
}

TEST_F(EventedObject, EnumConnectionPointsListsExtraThenOwnPoints) {
  auto doc = Make<TDocument>();
  doc->ConnectController("Подключено", Answer("x", 1));  // connecting declares nothing
  EXPECT_EQ(PointNames(doc->EnumConnectionPoints().get()),
            (std::vector<std::string>{"МожноСохранить", "НастройкаБлокировок"}));
  doc->AddConnectionPoint("Дополнительная", "");
  // The name differs only in case, so the list keeps one row, under the spelling used first.
  doc->AddConnectionPoint("ДОПОЛНИТЕЛЬНАЯ", "TDirectControllerDelegate");  // once in the list
  EXPECT_EQ(PointNames(doc->EnumConnectionPoints().get()),
            (std::vector<std::string>{"Дополнительная", "МожноСохранить", "НастройкаБлокировок"}));
  auto rows = doc->EnumConnectionPoints();
  // A row carries the name and nothing else, even for a point that was given a delegate class.
  EXPECT_EQ(rows->Get(0).AsItf<IParamValues>()->GetNames(), std::vector<std::string>{"Name"});
  EXPECT_TRUE(Query<TDirectControllerDelegate>(doc->GetDelegate("Дополнительная")));
}

// A delegate class the object factory makes by name.
class TNamedDelegate : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

TEST_F(EventedObject, ExtraPointTakesADelegateMadeByNameAndKeepsItsControllers) {
  auto f = Make<TDynamicObjectFactory>();
  // The object factory passes the event name to the creator in the "ИмяСобытия" parameter. Without
  // handing it on, the delegate would not report "Точка" as its event.
  f->RegisterClass("МойДелегат", [](IParamValues* p) -> Ptr<IInterface> {
    return Ptr<IInterface>(Make<TNamedDelegate>(p->AsString("ИмяСобытия")));
  });
  // Making a class by name needs both registrations: the factory under its own name, then the
  // class name pointing to that factory.
  ObjectFactory().RegisterFactory("Делегаты", f);
  ObjectFactory().RegisterClassName("МойДелегат", "Делегаты");

  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  // Connected before the point gets its named delegate, so AddConnectionPoint has to carry
  // existing listeners over to the new delegate. Otherwise "ранний" would be missing from the log.
  doc->ConnectController("Точка", Logger(log, "ранний"));
  doc->AddConnectionPoint("Точка", "МойДелегат");
  auto d = doc->GetDelegate("Точка");
  EXPECT_TRUE(Query<TNamedDelegate>(d));
  EXPECT_EQ(d->Get_EventName(), "Точка");
  doc->FireEvent("Точка", nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"ранний"});
  // A delegate class that cannot be made by name is an error for the caller, not a silent fall
  // back to a default delegate.
  EXPECT_THROW(doc->AddConnectionPoint("Другая", "НетТакогоДелегата"), EClassNotSupported);
}

// Clearing removes both the delegates with their listeners and the points added at run time. The
// two rows that remain are written by TDocument's override on each call and are not stored state.
TEST_F(EventedObject, ClearConnectionPointsDisconnectsEverything) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("Клик", Logger(log, "x"));
  doc->AddConnectionPoint("Доп", "");
  Ptr<IConnectionPoints> points = doc->Get_ConnectionPoints();
  points->ClearConnectionPoints();
  doc->FireEvent("Клик", nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(doc->GetDelegateNames().empty());
  EXPECT_EQ(doc->EnumConnectionPoints()->Count(), 2);  // only the object's own
}

TEST_F(EventedObject, FinalizeDropsDelegatesAndReleasesControllers) {
  auto doc = Make<TDocument>();
  auto c = Answer("x", 1);
  doc->ConnectController("Клик", c);
  // Holding the delegate here keeps it alive past Finalize, so its listener count can still be
  // read.
  auto d = doc->GetDelegate("Клик");
  // Compared with a later count instead of a fixed number, so the test does not depend on how many
  // references a connection holds.
  int before = c->RefCount();
  doc->Finalize();
  EXPECT_LT(c->RefCount(), before);
  EXPECT_EQ(d->ListenerCount(), 0);
  EXPECT_FALSE(doc->GetDelegate("Клик"));
  // An event fired after Finalize must be harmless: no delegate exists any more and the bag stays
  // empty.
  auto bag = NewParams();
  doc->FireEvent("Клик", bag.get());
  EXPECT_EQ(bag->GetCount(), 0);
}

// ---- Boolean joining ----

struct BoolCase {
  const char* name;
  int kind;
  std::vector<Variant> answers;  // Empty: the listener answers nothing
  // False means that no result entry may exist after the run, in which case the expected value
  // below is not looked at.
  bool expectEntry;
  bool expected;
  // Counts the listeners actually called; it is below the number of answers only when a refusal
  // ends the run early.
  int expectedRuns;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the structure.
void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.name; }
class BoolJoin : public FreshState, public ::testing::WithParamInterface<BoolCase> {};

// Runs one listener per answer against a delegate of the given kind, then checks the joined entry
// and the number of calls.
TEST_P(BoolJoin, JoinsAnswersWithAnd) {
  const auto& c = GetParam();
  auto d = Make<TBoolResultControllerDelegate>("Событие", "Результат", c.kind);
  int runs = 0;
  for (const auto& a : c.answers)
    d->AddListener(Func([a, &runs](IParamValues* p) {
      ++runs;
      // The delegate has to take the previous answer out of the bag before the next listener runs;
      // otherwise a silent listener would seem to repeat it.
      EXPECT_FALSE(p->CheckValue("Результат")) << "each listener answers afresh";
      // Null is not Empty, so a null answer really is written and the delegate itself must ignore
      // it. With the answers null and false, both listeners run and the result is false.
      if (!a.IsEmpty()) p->Set_Value("Результат", a);
    }));
  auto bag = NewParams();
  d->Perform(bag.get());
  EXPECT_EQ(bag->CheckValue("Результат"), c.expectEntry) << c.name;
  if (c.expectEntry) {
    EXPECT_EQ(bag->AsBoolean("Результат"), c.expected) << c.name;
  }
  // For true, false, true the plain kind makes 3 calls, while dkStopOnRefusal makes 2, because the
  // false settles the result.
  EXPECT_EQ(runs, c.expectedRuns) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoolJoin,
    ::testing::Values(BoolCase{"all allow", dkPlain, {true, true, true}, true, true, 3},
                      BoolCase{"one refuses", dkPlain, {true, false, true}, true, false, 3},
                      BoolCase{"refusal stops asking", dkPlain | dkStopOnRefusal, {true, false, true}, true, false, 2},
                      BoolCase{"no answers", dkPlain, {Variant(), Variant()}, false, false, 2},
                      BoolCase{"silent ones do not count", dkPlain, {Variant(), true, Variant()}, true, true, 3},
                      BoolCase{"null does not count", dkPlain, {Variant::Null(), false}, true, false, 2},
                      BoolCase{"texts and numbers", dkPlain, {1, "true"}, true, true, 2},
                      BoolCase{"zero refuses", dkPlain, {1, 0}, true, false, 2}));

// Without an answer the caller's entry must come back as it was, even a text that is no boolean.
// Entries under other names still reach the caller.
TEST_F(EventedObject, BoolJoinKeepsTheCallersEntryWhenNobodyAnswers) {
  auto d = Make<TBoolResultControllerDelegate>("Событие", "Результат", dkPlain);
  d->AddListener(Answer("Другое", 1));
  auto bag = NewParams({{"Результат", "как было"}});
  d->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Результат"), "как было");
  EXPECT_EQ(bag->AsInteger("Другое"), 1);
}

// TDocument's delegate stops on refusal, but the refusal comes last here, so both listeners are
// asked and true joined with false gives false.
TEST_F(EventedObject, BoolJoinThroughTheEvent) {
  auto doc = Make<TDocument>();
  doc->ConnectController("МожноСохранить", Answer("Результат", true));
  doc->ConnectController("МожноСохранить", Answer("Результат", false));
  auto bag = NewParams();
  doc->FireEvent("МожноСохранить", bag.get());
  EXPECT_FALSE(bag->AsBoolean("Результат"));
}

// Errors are collected while the run goes on, then raised as one exception whose message joins
// them in listener order with line breaks.
TEST_F(EventedObject, AllErrorsDelegateAsksEveryoneAndRaisesTheGatheredErrors) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  doc->ConnectController("МожноВыполнять", Func([](IParamValues*) { throw Exception("первая ошибка"); }));
  doc->ConnectController("МожноВыполнять", Answer("МожноВыполнять", true));
  doc->ConnectController("МожноВыполнять", Func([](IParamValues*) { throw Exception("вторая ошибка"); }));
  doc->ConnectController("МожноВыполнять", Logger(log, "спрошен"));
  auto bag = NewParams();
  try {
    doc->FireEvent("МожноВыполнять", bag.get());
    FAIL() << "no error";
  } catch (const EBaseException& e) {
    std::string m = e.what();
    // Searched for as a part of the message, so text around the joined errors does not matter.
    EXPECT_NE(m.find("первая ошибка\r\nвторая ошибка"), std::string::npos) << m;
  }
  EXPECT_EQ(log.size(), 1u);
  // The joined result is already in the bag when the exception leaves FireEvent, so a caller that
  // catches it can still read the refusal.
  EXPECT_FALSE(bag->AsBoolean("МожноВыполнять"));  // an error counts as a refusal
}

// With an error entry named, the errors go into the bag and Perform does not throw. A run without
// errors must also remove the old entry, or the caller would take "старые" for a fresh failure.
TEST_F(EventedObject, AllErrorsDelegateWritesErrorsUnderTheirName) {
  auto d = Make<TBoolResultAllErrorsControllerDelegate>("Событие", "Можно", "Ошибки", dkPlain);
  d->AddListener(Answer("Можно", true));
  auto bag = NewParams({{"Ошибки", "старые"}});
  d->Perform(bag.get());
  EXPECT_TRUE(bag->AsBoolean("Можно"));
  EXPECT_FALSE(bag->CheckValue("Ошибки"));

  d->AddListener(Func([](IParamValues*) { throw Exception("плохо"); }));
  // The same bag is used again, so "Можно" still holds true from the first run and has to be
  // overwritten with false, although one listener allows.
  d->Perform(bag.get());
  EXPECT_FALSE(bag->AsBoolean("Можно"));
  auto errors = bag->AsItf<IList>("Ошибки");
  ASSERT_TRUE(errors);
  ASSERT_EQ(errors->Count(), 1);
  EXPECT_EQ(errors->Get(0).AsString(), "плохо");
}

// ---- list merging ----

Ptr<IController> ListAnswer(std::vector<Variant> items) {
  return Func([items](IParamValues* p) {
    // Neither the caller's list nor an earlier listener's answer may be visible here. The check
    // runs in each test that uses this controller, including the one whose bag starts with a list.
    EXPECT_FALSE(p->CheckValue("СписокБлокировок"));
    p->Set_Value("СписокБлокировок", Variant(Ptr<IList>(Make<TArrayList>(items))));
  });
}

// The lists 1, 2 then an empty one then 3 join to 1, 2, 3. A listener without a list and one with
// an empty list both add nothing and do not end the run.
TEST_F(EventedObject, MergeDelegateJoinsTheListsInListenerOrder) {
  auto doc = Make<TDocument>();
  doc->ConnectController("НастройкаБлокировок", ListAnswer({1, 2}));
  doc->ConnectController("НастройкаБлокировок", Answer("Другое", 1));  // answers no list
  doc->ConnectController("НастройкаБлокировок", ListAnswer({}));
  doc->ConnectController("НастройкаБлокировок", ListAnswer({3}));
  auto bag = NewParams();
  doc->FireEvent("НастройкаБлокировок", bag.get());
  auto list = bag->AsItf<IList>("СписокБлокировок");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(0).AsInt(), 1);
  EXPECT_EQ(list->Get(2).AsInt(), 3);
}

TEST_F(EventedObject, MergeDelegatePutsTheCallersListFirst) {
  auto d = Make<TMergeListsControllerDelegate>("Событие", "СписокБлокировок", dkPlain);
  d->AddListener(ListAnswer({"б"}));
  // Kept in a variable so its count can be checked afterwards: the merge must build a new list,
  // not append to this one.
  auto original = Make<TArrayList>(std::vector<Variant>{"а"});
  auto bag = NewParams({{"СписокБлокировок", Variant(Ptr<IList>(original))}});
  d->Perform(bag.get());
  auto list = bag->AsItf<IList>("СписокБлокировок");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0).AsString(), "а");
  EXPECT_EQ(list->Get(1).AsString(), "б");
  EXPECT_EQ(original->Count(), 1);  // the caller's list is not changed
}

// No answer means no entry at all, so a caller can tell that apart from a list that was supplied.
TEST_F(EventedObject, MergeDelegateWithoutAnswersKeepsTheBag) {
  auto d = Make<TMergeListsControllerDelegate>("Событие", "Список", dkPlain);
  d->AddListener(Answer("x", 1));
  auto bag = NewParams();
  d->Perform(bag.get());
  EXPECT_FALSE(bag->CheckValue("Список"));
}

// A text under the list name is rejected with an exception instead of being skipped or wrapped as
// a single item.
TEST_F(EventedObject, MergeDelegateRejectsAnAnswerThatIsNoList) {
  auto d = Make<TMergeListsControllerDelegate>("Событие", "Список", dkPlain);
  d->AddListener(Answer("Список", "не список"));
  auto bag = NewParams();
  EXPECT_THROW(d->Perform(bag.get()), EIllegalArgumentException);
}

// ---- aspects ----

TEST_F(EventedObject, AspectConnectsAndDisconnectsItsControllersAsAGroup) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  auto aspect = Make<TControllersAspect>();
  // The aspect only remembers the pair here; the controller reaches the object when the aspect is
  // added.
  aspect->AddController("Открытие", Logger(log, "открыт"));
  aspect->AddController("Закрытие", Logger(log, "закрыт"));
  doc->AddAspect(aspect);
  doc->AddAspect(aspect);  // once
  EXPECT_EQ(doc->AspectCount(), 1);
  doc->FireEvent("Открытие", nullptr);
  doc->FireEvent("Закрытие", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"открыт", "закрыт"}));
  // A count of 1 proves that the repeated AddAspect did not connect the controllers a second time,
  // which the aspect count alone would not show.
  EXPECT_EQ(doc->GetDelegate("Открытие")->ListenerCount(), 1);

  doc->RemoveAspect(aspect);
  EXPECT_EQ(doc->AspectCount(), 0);
  log.clear();
  doc->FireEvent("Открытие", nullptr);
  doc->FireEvent("Закрытие", nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(EventedObject, PlainObjectsAreKeptAsAspects) {
  auto doc = Make<TDocument>();
  auto bind = Make<TDocument>();  // another evented object, as a bind is
  doc->AddAspect(Ptr<IEventedObject>(bind));
  EXPECT_EQ(doc->AspectCount(), 1);
  // Taken while the object still holds the aspect, so the smaller count after Finalize shows that
  // its reference was released.
  int before = bind->RefCount();
  doc->Finalize();
  EXPECT_EQ(doc->AspectCount(), 0);
  EXPECT_LT(bind->RefCount(), before);
}

TEST_F(EventedObject, FinalizeDisconnectsAspects) {
  auto doc = Make<TDocument>();
  std::vector<std::string> log;
  auto aspect = Make<TControllersAspect>();
  aspect->AddController("Открытие", Logger(log, "открыт"));
  doc->AddAspect(aspect);
  auto d = doc->GetDelegate("Открытие");
  doc->Finalize();
  // Performs the retained delegate directly, because an event on the finalized object would find
  // no delegate and could not reveal a listener left connected.
  d->Perform(NewParams().get());
  EXPECT_TRUE(log.empty());
}

// An aspect whose connection fails is not kept.
class TFailingAspect : public TBaseObject, public virtual IAspect {
 public:
  void Connect(IEventedObject*) override { throw Exception("не подключается"); }
  void Disconnect(IEventedObject*) override {}
};

// The exception reaches the caller and the count stays 0, so a failed aspect leaves nothing for a
// later Finalize to disconnect.
TEST_F(EventedObject, AspectThatFailsToConnectIsNotKept) {
  auto doc = Make<TDocument>();
  EXPECT_THROW(doc->AddAspect(Make<TFailingAspect>()), Exception);
  EXPECT_EQ(doc->AspectCount(), 0);
}

// Null is refused when connecting, so the error appears at the faulty call and not later while an
// event runs.
TEST_F(EventedObject, ConnectingNothingIsRejected) {
  auto doc = Make<TDocument>();
  EXPECT_THROW(doc->ConnectController("Клик", nullptr), EIllegalArgumentException);
  EXPECT_THROW(doc->AddAspect(nullptr), EIllegalArgumentException);
}

}  // namespace
}  // namespace vt::test
