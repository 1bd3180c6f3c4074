// Lock objects, lock schemas and the decision of a schema, built through
// the constructors other subsystems use.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/workflow/Locks.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

Variant Obj(IInterface* p) { return Variant(p); }

// A condition that answers as told and counts the questions.
class TCountingCondition : public TBaseObject, public virtual ILockController {
 public:
  explicit TCountingCondition(bool answer, bool noCache = false) : answer_(answer), noCache_(noCache) {}
  bool IsBlocked(ILayer*, ILayer*, bool& noCache) override {
    ++asked;
    if (noCache_) noCache = true;
    return answer_;
  }
  int asked = 0;

 private:
  bool answer_, noCache_;
};

// A plain controller that counts its runs and answers as told (no answer
// for an empty value).
class TCountingController : public TBaseObject, public virtual IController {
 public:
  explicit TCountingController(Variant answer, bool noCache = false) : answer_(answer), noCache_(noCache) {}
  void Perform(IParamValues* params) override {
    ++performed;
    sawLayerEntries = params->CheckValue("Слой") && params->CheckValue("ГлавныйСлой");
    if (!answer_.IsEmpty()) params->Set_Value("Результат", answer_);
    if (noCache_) params->Set_Value("ЗапретитьКэшированиеРезультата", Variant(true));
  }
  int performed = 0;
  bool sawLayerEntries = false;

 private:
  Variant answer_;
  bool noCache_;
};

struct F {
  const char* name;
  int type;
};
struct A {
  int action;
  int type;
  const char* path;
};

Ptr<IList> Fields(std::initializer_list<F> items) {
  auto l = Make<TArrayList>();
  for (const F& f : items) l->Add(Obj(static_cast<IObject*>(Make<TSimpleFieldInfo>(f.name, f.type).get())));
  return Ptr<IList>(l);
}
Ptr<IList> Actions(std::initializer_list<A> items) {
  auto l = Make<TArrayList>();
  for (const A& a : items)
    l->Add(Obj(static_cast<IObject*>(Make<TSimpleActionInfo>(a.action, a.type, a.path).get())));
  return Ptr<IList>(l);
}

Ptr<IInterface> Yes() { return Ptr<IInterface>(static_cast<IObject*>(Make<TAlwaysYesController>().get())); }
Ptr<IInterface> No() { return Ptr<IInterface>(static_cast<IObject*>(Make<TAlwaysNoController>().get())); }

Ptr<ILockInfo> Lock(const std::string& name, int order, std::initializer_list<F> fields,
                    std::initializer_list<A> actions, Ptr<IInterface> ctrls = Yes()) {
  return Ptr<ILockInfo>(Make<TSimpleLockInfo>(name, order, Fields(fields), Actions(actions), ctrls).get());
}

Ptr<ILockSchema> Schema(std::initializer_list<Ptr<ILockInfo>> locks) {
  auto l = Make<TArrayList>();
  for (const auto& lock : locks) l->Add(Obj(static_cast<IObject*>(lock.get())));
  return Ptr<ILockSchema>(Make<TEntityBasedLockSchema>(Ptr<IList>(l)).get());
}

std::vector<std::string> Names(ILockSchema& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.GetLockCount(); ++i) out.push_back(s.GetLock(i)->GetName());
  return out;
}

bool CanModify(ILockSchema* s, const std::string& field, const std::string& path = "") {
  Ptr<ILockVisitor> v(Make<TCanModifyFieldLockVisitor>(field, path).get());
  return VisitEnabledLocks(s, nullptr, nullptr, nullptr, v.get(), true);
}
bool CanInsertOrDelete(ILockSchema* s, int action, const std::string& path = "") {
  Ptr<ILockVisitor> v(Make<TCanInsertOrDeleteLockVisitor>(path, action).get());
  return VisitEnabledLocks(s, nullptr, nullptr, nullptr, v.get(), true);
}

// ---------------------------------------------------------------------------

TEST(LockPaths, PatternsMatchPathsExactlyOrByAStarredPrefix) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"", "", true},
      {"", "Детализация", false},
      {"*", "", false},
      {"*", "Детализация", true},
      {"*", "Детализация.Поддетализация", true},
      {"Детал*", "Детализация", true},
      {"Детал*", "Детализация.Поддетализация", true},
      {"Детал*", "Детал", true},
      {"Детал*", "Дет", false},
      {"Детал*", "детализация", false},
      {"Детал*", "Строки", false},
      {"Детализация", "Детализация", true},
      {"Детализация", "детализация", false},
      {"Детализация", "Детализация.Поддетализация", false},
      {"Детализация*", "", false},
      {"Строки", "", false},
      {"*Строки", "Строки", false},
      {"*Строки", "*Строки", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckStarEndedStringMatch(c.pattern, c.path), c.match) << '"' << c.pattern << "\" / \"" << c.path << '"';
  EXPECT_EQ(AddToPath("", "Строки"), "Строки");
  EXPECT_EQ(AddToPath("Детализация", "Поддетализация"), "Детализация.Поддетализация");
}

TEST(LockInfo, ConstructorRefusesMissingListsOrControllers) {
  struct Case {
    bool fields, actions, ctrls;
  } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    try {
      Make<TSimpleLockInfo>("Б", 1, c.fields ? Fields({}) : nullptr, c.actions ? Actions({}) : nullptr,
                            c.ctrls ? Yes() : nullptr);
      ADD_FAILURE() << "built without " << c.fields << c.actions << c.ctrls;
    } catch (const EBaseException& e) {
      EXPECT_STREQ(e.what(), "TSimpleLockInfo.Create: Неверные параметры!");
    }
  }
  // Name and order are kept whatever they are; the alias stays empty.
  Ptr<ILockInfo> lock = Lock("", -3, {}, {});
  EXPECT_EQ(lock->GetName(), "");
  EXPECT_EQ(lock->GetOrder(), -3);
  EXPECT_EQ(lock->GetAlias(), "");
}

TEST(LockInfo, AttributesNameIndexAndEntries) {
  Ptr<TSimpleLockInfo> lock = Make<TSimpleLockInfo>(
      "Б", 1, Fields({{"Сумма", 1}, {"Сумма", 2}, {"Строки.Сумма", 2}}),
      Actions({{4, 1, ""}, {1, 2, "Строки"}, {2, 1, ""}}), Yes());
  // Attributes: absent until the first is set; unknown names are "".
  EXPECT_FALSE(lock->HasAttributes());
  EXPECT_EQ(lock->GetAttribute("Цвет"), "");
  EXPECT_FALSE(lock->HasAttributes());
  lock->SetAttribute("Цвет", "красный");
  EXPECT_TRUE(lock->HasAttributes());
  EXPECT_EQ(lock->GetAttribute("Цвет"), "красный");
  EXPECT_EQ(lock->GetAttribute("Подсказка"), "");
  lock->SetAttribute("Цвет", "");
  EXPECT_EQ(lock->GetAttribute("Цвет"), "");

  // The index keeps the first entry of a name; names compare exactly.
  Ptr<IFieldInfo> first = lock->GetField(0);
  EXPECT_EQ(lock->FindFieldByName("Сумма"), first);
  EXPECT_EQ(lock->FindFieldByName("сумма"), nullptr);
  EXPECT_EQ(lock->FindFieldByName("Строки.Сумма")->GetLockType(), 2);
  EXPECT_EQ(lock->FindFieldByName("Количество"), nullptr);
  // Removing it hands the name to the next entry of that name.
  lock->RemoveFieldInfo(first);
  EXPECT_EQ(lock->GetFieldCount(), 2);
  EXPECT_EQ(lock->FindFieldByName("Сумма")->GetLockType(), 2);
  lock->RemoveFieldInfo(lock->FindFieldByName("Сумма"));
  EXPECT_EQ(lock->FindFieldByName("Сумма"), nullptr);
  // Added entries are indexed.
  lock->AddFieldInfo(Ptr<IFieldInfo>(Make<TSimpleFieldInfo>("Количество", 1).get()));
  EXPECT_EQ(lock->FindFieldByName("Количество")->GetLockType(), 1);

  // Actions by path: exact text, list order, no patterns.
  EXPECT_EQ(lock->FindActionsByPath("")->Count(), 2);
  EXPECT_EQ(lock->FindActionsByPath("")->Get(1).AsItf<IActionInfo>()->GetLayerAction(), 2);
  EXPECT_EQ(lock->FindActionsByPath("Стр*")->Count(), 0);
  Ptr<IActionInfo> action(Make<TSimpleActionInfo>(3, 1, "Стр*").get());
  lock->AddActionInfo(action);
  EXPECT_EQ(lock->FindActionsByPath("Стр*")->Count(), 1);
  lock->RemoveActionInfo(action);
  EXPECT_EQ(lock->GetActionCount(), 3);
  // Removing what the lock does not hold changes nothing.
  lock->RemoveActionInfo(action);
  EXPECT_EQ(lock->GetActionCount(), 3);
}

TEST(LockInfo, RemovalFailuresNameWhatCouldNotBeRemoved) {
  Ptr<TSimpleLockInfo> lock = Make<TSimpleLockInfo>("Б", 1, Fields({}), Actions({}), Yes());
  Ptr<TEntityBasedLockSchema> schema = Make<TEntityBasedLockSchema>();
  struct Case {
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {[&] { lock->RemoveActionInfo(nullptr); },
       "TSimpleLockInfo.RemoveActionInfo: Не удалось удалить объект ActionInfo из блокировки"},
      {[&] { lock->RemoveFieldInfo(nullptr); },
       "TSimpleLockInfo.RemoveFieldInfo: Не удалось удалить объект FieldInfo из блокировки"},
      {[&] { schema->RemoveLockInfo(nullptr); },
       "TEntityBasedLockSchema.RemoveLockInfo: Не удалось удалить объект ILockInfo из схемы блокировок"},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const EBaseException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LockInfo, FinalizingALockLeavesAControllersObjectHandedIn) {
  Ptr<TLockCtrls> shared = Make<TLockCtrls>();
  Ptr<TSimpleLockInfo> lock =
      Make<TSimpleLockInfo>("Б", 1, Fields({}), Actions({}), Ptr<IInterface>(static_cast<IObject*>(shared.get())));
  lock->Finalize();
  EXPECT_FALSE(shared->Finalized());
  EXPECT_EQ(lock->GetCtrls(), nullptr);
}

TEST(LockInfo, ElementsOfAnotherKindFailToCast) {
  auto fields = Make<TArrayList>();
  fields->Add(Obj(static_cast<IObject*>(Make<TSimpleActionInfo>(1, 1, "").get())));
  EXPECT_THROW(Make<TSimpleLockInfo>("Б", 1, Ptr<IList>(fields), Actions({}), Yes()), EIntfCastError);
  Ptr<TSimpleLockInfo> lock = Make<TSimpleLockInfo>("Б", 1, Fields({}), Fields({{"Сумма", 1}}), Yes());
  EXPECT_THROW(lock->GetAction(0), EIntfCastError);
}

TEST(LockSchema, LocksStandInDescendingOrderTheLastAddedFirstAmongEquals) {
  Ptr<ILockInfo> five = Lock("пять", 5, {}, {});
  Ptr<ILockInfo> tenA = Lock("десять-1", 10, {}, {});
  Ptr<ILockInfo> tenB = Lock("десять-2", 10, {}, {});
  Ptr<ILockSchema> s = Schema({five, tenA, tenB});
  EXPECT_EQ(Names(*s), (std::vector<std::string>{"десять-2", "десять-1", "пять"}));

  // A given order wins over the lock's own; null takes the lock's own.
  struct Case {
    Variant order;
    std::vector<std::string> expected;
  } cases[] = {
      {Variant(7), {"десять-2", "десять-1", "новая", "пять"}},
      {Variant::Null(), {"новая", "десять-2", "десять-1", "пять"}},
      {Variant(10), {"новая", "десять-2", "десять-1", "пять"}},
      {Variant(5), {"десять-2", "десять-1", "новая", "пять"}},
      {Variant(-1), {"десять-2", "десять-1", "пять", "новая"}},
      {Variant("12"), {"новая", "десять-2", "десять-1", "пять"}},
  };
  for (const Case& c : cases) {
    Ptr<ILockSchema> schema = Schema({five, tenA, tenB});
    Ptr<ILockInfo> added = Lock("новая", 100, {}, {});
    schema->AddLockInfo(added, c.order);
    EXPECT_EQ(Names(*schema), c.expected) << c.order.AsString();
    // Removal takes the order beside the lock with it.
    schema->RemoveLockInfo(added);
    EXPECT_EQ(Names(*schema), (std::vector<std::string>{"десять-2", "десять-1", "пять"}));
    schema->AddLockInfo(Lock("ещё", 6, {}, {}), Variant::Null());
    EXPECT_EQ(Names(*schema), (std::vector<std::string>{"десять-2", "десять-1", "ещё", "пять"}));
  }
  // The schema hands out its own list.
  EXPECT_EQ(s->GetLocks().get(), s->GetLocks().get());
  EXPECT_EQ(s->GetLocks()->Count(), 3);
}

TEST(LockSchema, TheSameLockTwiceStandsTwiceAndShowsOnce) {
  Ptr<ILockInfo> a = Lock("А", 5, {}, {});
  Ptr<ILockInfo> b = Lock("Б", 3, {}, {});
  Ptr<TEntityBasedLockSchema> s = Make<TEntityBasedLockSchema>();
  s->AddLockInfo(a, Variant::Null());
  s->AddLockInfo(b, Variant::Null());
  s->AddLockInfo(a, Variant(1));
  EXPECT_EQ(s->GetLockCount(), 3);
  Ptr<IList> inner = s->GetInternalObjects();
  ASSERT_EQ(inner->Count(), 2);
  EXPECT_EQ(inner->Get(0).AsItf<ILockInfo>(), a);
  EXPECT_EQ(inner->Get(1).AsItf<ILockInfo>(), b);
  EXPECT_EQ(s->GetInternalObjectsName(), "А\nБ\n");
  EXPECT_EQ(Make<TEntityBasedLockSchema>()->GetInternalObjectsName(), "");
}

// The decision, one question per row: which lock decides and how.
TEST(LockDecision, FirstUsedLockInForceDecides) {
  struct Case {
    const char* what;
    std::vector<Ptr<ILockInfo>> locks;
    int question;  // 0 change of field, 1 insertion, 2 deletion
    const char* field;
    const char* path;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"a field entry of type 2 outranks a forbidding action of the same lock",
       {Lock("Б", 1, {{"Сумма", 2}}, {{4, 1, ""}, {3, 1, ""}})}, 0, "Сумма", "", true},
      {"a field entry of type 1 forbids", {Lock("Б", 1, {{"Сумма", 1}}, {{4, 2, ""}})}, 0, "Сумма", "", false},
      {"field change: the last matching action wins (unlock last)",
       {Lock("Б", 1, {}, {{4, 1, ""}, {3, 2, ""}})}, 0, "Сумма", "", true},
      {"field change: the last matching action wins (lock last)",
       {Lock("Б", 1, {}, {{3, 2, ""}, {4, 1, ""}})}, 0, "Сумма", "", false},
      {"insertion: the first matching action wins (unlock first)",
       {Lock("Б", 1, {}, {{1, 2, ""}, {1, 1, ""}})}, 1, "", "", true},
      {"insertion: the first matching action wins (lock first)",
       {Lock("Б", 1, {}, {{3, 1, ""}, {1, 2, ""}})}, 1, "", "", false},
      {"deletion: an insertion entry says nothing",
       {Lock("Б", 2, {}, {{1, 2, ""}}), Lock("В", 1, {}, {{2, 2, ""}})}, 2, "", "", true},
      {"a lock listing the field only with type 3 is passed over",
       {Lock("Б", 2, {{"Сумма", 3}}, {}), Lock("В", 1, {{"Сумма", 2}}, {})}, 0, "Сумма", "", true},
      {"an entry of type 3 is passed over for operations too",
       {Lock("Б", 2, {}, {{1, 3, ""}}), Lock("В", 1, {}, {{1, 2, ""}})}, 1, "", "", true},
      {"a lock not in force is passed over",
       {Lock("Б", 2, {}, {{3, 2, ""}}, No()), Lock("В", 1, {}, {{3, 1, ""}})}, 0, "Сумма", "", false},
      {"a TLockCtrls without conditions is never in force",
       {Lock("Б", 2, {}, {{3, 2, ""}}, Ptr<IInterface>(static_cast<IObject*>(Make<TLockCtrls>().get())))}, 0,
       "Сумма", "", false},
      {"the first lock decides, later ones are not asked",
       {Lock("Б", 2, {{"Сумма", 2}}, {}), Lock("В", 1, {{"Сумма", 1}}, {})}, 0, "Сумма", "", true},
      {"an action with \"*\" and action 3 speaks about a detail",
       {Lock("Б", 1, {}, {{3, 2, "*"}})}, 0, "Сумма", "Строки", true},
      {"an action with \"*\" says nothing about the main layer",
       {Lock("Б", 2, {}, {{3, 2, "*"}}), Lock("В", 1, {}, {{3, 1, ""}})}, 1, "", "", false},
      {"a detail field is named by its full name",
       {Lock("Б", 1, {{"Строки.Сумма", 2}}, {})}, 0, "Сумма", "Строки", true},
      {"the main layer's field name says nothing about the detail",
       {Lock("Б", 1, {{"Сумма", 2}}, {})}, 0, "Сумма", "Строки", false},
      {"a starred prefix covers a deeper detail",
       {Lock("Б", 1, {}, {{2, 2, "Детал*"}})}, 2, "", "Детализация.Поддетализация", true},
      {"paths compare with letter case",
       {Lock("Б", 1, {}, {{2, 2, "Детал*"}})}, 2, "", "детализация", false},
      {"a lock type outside the codes never decides",
       {Lock("Б", 2, {{"Сумма", 7}}, {{3, 0, ""}}), Lock("В", 1, {}, {{4, 2, ""}})}, 0, "Сумма", "", true},
      {"a layer action outside the codes matches nothing",
       {Lock("Б", 2, {}, {{5, 2, ""}, {0, 2, ""}})}, 1, "", "", false},
      {"nothing deciding: change forbidden", {Lock("Б", 1, {{"Количество", 2}}, {{1, 2, ""}})}, 0, "Сумма", "", false},
      {"nothing deciding: insertion forbidden", {Lock("Б", 1, {{"Сумма", 2}}, {{4, 2, ""}})}, 1, "", "", false},
      {"nothing deciding: deletion forbidden", {Lock("Б", 1, {}, {{1, 2, ""}})}, 2, "", "", false},
      {"an empty schema forbids", {}, 0, "Сумма", "", false},
  };
  for (const Case& c : cases) {
    Ptr<TEntityBasedLockSchema> s = Make<TEntityBasedLockSchema>();
    for (const auto& lock : c.locks) s->AddLockInfo(lock, Variant::Null());
    const bool answer = c.question == 0 ? CanModify(s.get(), c.field, c.path)
                                        : CanInsertOrDelete(s.get(), c.question, c.path);
    EXPECT_EQ(answer, c.expected) << c.what;
  }
}

TEST(LockDecision, KnownActivationsAreUsedWithoutAskingTheConditions) {
  Ptr<TCountingCondition> yes1 = Make<TCountingCondition>(true), yes2 = Make<TCountingCondition>(true);
  Ptr<TCountingCondition> no3 = Make<TCountingCondition>(false), yes4 = Make<TCountingCondition>(true);
  auto ctrls = [](const Ptr<TCountingCondition>& c) { return Ptr<IInterface>(static_cast<IObject*>(c.get())); };
  Ptr<ILockSchema> s = Schema({Lock("1", 4, {}, {{3, 1, ""}}, ctrls(yes1)), Lock("2", 3, {}, {{3, 1, ""}}, ctrls(yes2)),
                               Lock("3", 2, {}, {{3, 2, ""}}, ctrls(no3)), Lock("4", 1, {}, {{3, 1, ""}}, ctrls(yes4))});

  // A data set with the cache column, browsing its one record.
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("Кэш", TFieldType::ftString, 1024);
  ds->Open();
  ds->AppendRecord({Variant(1), Variant("DDEX")});
  ds->First();
  TField* cache = ds->FieldByName("Кэш");

  Ptr<ILockVisitor> v(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
  // "DDE...": the first two are not in force, unasked; the third is
  // applied as in force although its condition would say no.
  EXPECT_TRUE(VisitEnabledLocks(s.get(), nullptr, nullptr, cache, v.get(), false));
  EXPECT_EQ(yes1->asked + yes2->asked + no3->asked + yes4->asked, 0);
  EXPECT_EQ(cache->AsString(), "DDEX");

  // Too short a text is read as nothing known: the conditions are asked up
  // to the deciding lock and the answers written back.
  struct Case {
    const char* before;
    bool expected;
    const char* after;
    int asked;
  } cases[] = {
      {"", false, "EXXX", 1},
      {"DDD", false, "EXXX", 1},
      {"DDDD", false, "DDDD", 0},
      {"DDDE", false, "DDDE", 0},
      {"DDDX", false, "DDDE", 1},
      {"DDXX", false, "DDDE", 2},
      {"DDEX", true, "DDEX", 0},
      {"XXXX", false, "EXXX", 1},
      {"D?DD", false, "D?DD", 0},
  };
  for (const Case& c : cases) {
    const int before = yes1->asked + yes2->asked + no3->asked + yes4->asked;
    ds->Edit();
    cache->SetAsString(c.before);
    ds->Post();
    Ptr<ILockVisitor> visitor(Make<TCanInsertOrDeleteLockVisitor>("", 1).get());
    EXPECT_EQ(VisitEnabledLocks(s.get(), nullptr, nullptr, cache, visitor.get(), true), c.expected) << c.before;
    EXPECT_EQ(cache->AsString(), c.after) << c.before;
    EXPECT_EQ(yes1->asked + yes2->asked + no3->asked + yes4->asked - before, c.asked) << c.before;
  }

  // While the current record is edited the answers are used, not stored;
  // for another record they are stored.
  ds->Edit();
  cache->SetAsString("");
  Ptr<ILockVisitor> editing(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
  EXPECT_FALSE(VisitEnabledLocks(s.get(), nullptr, nullptr, cache, editing.get(), true));
  EXPECT_EQ(cache->AsString(), "");
  Ptr<ILockVisitor> other(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
  EXPECT_FALSE(VisitEnabledLocks(s.get(), nullptr, nullptr, cache, other.get(), false));
  EXPECT_EQ(cache->AsString(), "EXXX");
  ds->Cancel();

  // An empty data set keeps nothing.
  Ptr<TStaticSet> empty = Make<TStaticSet>();
  empty->AddFieldDef("Кэш", TFieldType::ftString, 1024);
  empty->Open();
  Ptr<ILockVisitor> none(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
  EXPECT_FALSE(VisitEnabledLocks(s.get(), nullptr, nullptr, empty->FieldByName("Кэш"), none.get(), false));
}

TEST(LockDecision, AnAnswerThatMustNotBeCachedStaysUnknown) {
  Ptr<TCountingCondition> volatileYes = Make<TCountingCondition>(true, true);
  Ptr<ILockSchema> s =
      Schema({Lock("1", 2, {}, {{3, 2, ""}}, Ptr<IInterface>(static_cast<IObject*>(volatileYes.get())))});
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("Кэш", TFieldType::ftString, 1024);
  ds->Open();
  ds->AppendRecord({Variant("")});
  ds->First();
  for (int run = 1; run <= 2; ++run) {
    Ptr<ILockVisitor> v(Make<TCanModifyFieldLockVisitor>("Сумма", "").get());
    EXPECT_TRUE(VisitEnabledLocks(s.get(), nullptr, nullptr, ds->FieldByName("Кэш"), v.get(), false));
    EXPECT_EQ(volatileYes->asked, run);
    EXPECT_EQ(ds->FieldByName("Кэш")->AsString(), "X");
  }
}

TEST(LockConditions, DelegateJoinsConditionsAndAlwaysRunsPlainControllers) {
  struct Case {
    const char* what;
    std::vector<int> chain;  // 1/0: lock condition yes/no; 11/10: plain yes/no; 12: plain without answer
    bool expected;
    std::vector<int> asked;  // per element: times asked or performed
  };
  const std::vector<Case> cases = {
      {"no condition connected: never in force", {}, false, {}},
      {"always yes", {1}, true, {1}},
      {"a false answer stops asking conditions", {0, 1}, false, {1, 0}},
      {"plain controllers run even after a false answer", {0, 11, 10}, false, {1, 1, 1}},
      {"plain answers join in", {1, 11, 10}, false, {1, 1, 1}},
      {"a plain controller without an answer changes nothing", {1, 12}, true, {1, 1}},
      {"a plain false answer stops later conditions", {10, 1}, false, {1, 0}},
  };
  for (const Case& c : cases) {
    Ptr<TLockCtrls> ctrls = Make<TLockCtrls>();
    std::vector<Ptr<TCountingCondition>> conditions;
    std::vector<Ptr<TCountingController>> plains;
    std::vector<std::function<int()>> counts;
    for (int kind : c.chain) {
      if (kind < 10) {
        auto cond = Make<TCountingCondition>(kind == 1);
        conditions.push_back(cond);
        // A condition object connected as a controller: the always-yes
        // controller is both, like the registered ones.
        class TCond : public TAlwaysYesController {
         public:
          explicit TCond(Ptr<TCountingCondition> c) : c_(std::move(c)) {}
          bool IsBlocked(ILayer* l, ILayer* m, bool& n) override { return c_->IsBlocked(l, m, n); }

         private:
          Ptr<TCountingCondition> c_;
        };
        ctrls->ConnectController(kLockFiredEvent, Ptr<IController>(Make<TCond>(cond).get()));
        counts.push_back([cond] { return cond->asked; });
      } else {
        auto plain = Make<TCountingController>(kind == 12 ? Variant() : Variant(kind == 11));
        plains.push_back(plain);
        ctrls->ConnectController(kLockFiredEvent, Ptr<IController>(plain.get()));
        counts.push_back([plain] { return plain->performed; });
      }
    }
    bool noCache = true;
    EXPECT_EQ(ctrls->IsBlocked(nullptr, nullptr, noCache), c.expected) << c.what;
    // The delegate starts no-cache afresh; without one it is left alone.
    EXPECT_EQ(noCache, c.chain.empty()) << c.what;
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i](), c.asked[i]) << c.what << " #" << i;
    for (const auto& p : plains) EXPECT_TRUE(p->sawLayerEntries) << c.what;
  }
}

TEST(LockConditions, ActivationThroughObjectsOfEveryKind) {
  bool noCache = false;
  // A lock condition answers itself.
  EXPECT_TRUE(ExecuteControllers(nullptr, nullptr, Yes().get(), noCache));
  EXPECT_FALSE(ExecuteControllers(nullptr, nullptr, No().get(), noCache));
  // Anything else is not in force.
  EXPECT_FALSE(ExecuteControllers(nullptr, nullptr, nullptr, noCache));
  EXPECT_FALSE(ExecuteControllers(nullptr, nullptr, Make<TStringValue>("x").get(), noCache));

  // An evented object is fired at "БлокировкаСработала": its delegate's
  // answer and the no-cache request come back.
  Ptr<TEventedObject> evented = Make<TEventedObject>();
  EXPECT_FALSE(ExecuteControllers(nullptr, nullptr, evented.get(), noCache));
  auto plain = Make<TCountingController>(Variant(true), true);
  evented->ConnectController(kLockFiredEvent, Ptr<IController>(plain.get()));
  EXPECT_TRUE(ExecuteControllers(nullptr, nullptr, evented.get(), noCache));
  EXPECT_TRUE(noCache);
  EXPECT_EQ(plain->performed, 1);

  // The lock delegate fired by name writes its answer and the request.
  Ptr<TLockCtrls> ctrls = Make<TLockCtrls>();
  ctrls->ConnectController(kLockFiredEvent, Ptr<IController>(Make<TCountingController>(Variant(true), true).get()));
  Ptr<IParamValues> bag = NewParams();
  ctrls->FireEvent(kLockFiredEvent, bag.get());
  EXPECT_TRUE(bag->AsBoolean("Результат"));
  EXPECT_TRUE(bag->AsBoolean("ЗапретитьКэшированиеРезультата"));
  // A disabled delegate leaves the bag as it came.
  ctrls->Delegate()->SetDisabled(true);
  Ptr<IParamValues> quiet = NewParams();
  ctrls->FireEvent(kLockFiredEvent, quiet.get());
  EXPECT_FALSE(quiet->CheckValue("Результат"));

  // The always-controllers answer through Perform as well, and leave
  // no-cache alone.
  Ptr<IParamValues> answer = NewParams();
  Make<TAlwaysYesController>()->Perform(answer.get());
  EXPECT_TRUE(answer->AsBoolean("Результат"));
  Make<TAlwaysNoController>()->Perform(answer.get());
  EXPECT_FALSE(answer->AsBoolean("Результат"));
  noCache = true;
  Make<TAlwaysNoController>()->IsBlocked(nullptr, nullptr, noCache);
  EXPECT_TRUE(noCache);
}

TEST(LockIterator, WalksOnlyTheLocksTheVisitorUses) {
  Ptr<ILockSchema> s = Schema({Lock("А", 4, {{"Сумма", 1}}, {}), Lock("Б", 3, {{"Количество", 1}}, {}),
                               Lock("В", 2, {}, {{4, 1, ""}}), Lock("Г", 1, {}, {{1, 1, ""}})});
  Ptr<TUsedLockIterator> it =
      Make<TUsedLockIterator>(s->GetLocks(), Ptr<ILockVisitor>(Make<TCanModifyFieldLockVisitor>("Сумма", "").get()));
  EXPECT_EQ(it->GetIndex(), -1);
  std::vector<std::pair<int, std::string>> seen;
  while (it->HasNext()) seen.emplace_back(it->GetIndex(), it->Next()->GetName());
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{0, "А"}, {2, "В"}}));
  EXPECT_FALSE(it->HasNext());
}

}  // namespace
}  // namespace vt
