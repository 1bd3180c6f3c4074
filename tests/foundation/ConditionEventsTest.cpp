/*
 * Covers two kinds of events that reach controllers inside a parameter bag. Condition events ask
 * listeners for restrictions, and a delegate joins their answers into one condition under the
 * result entry; assignment events let a handler copy variables from a source to a destination,
 * renaming them on the way. In both cases a controller base class takes the event out of the bag,
 * checks its kind and calls the virtual method that the test classes override. The object factory
 * is shared state, so both fixtures clear the globals around each test. The last test covers the
 * comma-separated text in which rename mappings are written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ObjectPaths.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/GlobalState.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"

namespace vt {
namespace {

// Adapts a plain function to IController, so that a test can put an arbitrary handler body among
// the listeners. What the function captures by reference must outlive the delegate's last Perform.
class TFn : public TBaseObject, public virtual IController {
 public:
  explicit TFn(std::function<void(IParamValues*)> fn) : fn_(std::move(fn)) {}
  void Perform(IParamValues* params) override { fn_(params); }

 private:
  std::function<void(IParamValues*)> fn_;
};

Ptr<IController> Fn(std::function<void(IParamValues*)> fn) { return Ptr<IController>(Make<TFn>(std::move(fn))); }

// A condition handler answering "field = value" for the context's entry.
class TFieldCondition : public TConditionController {
 public:
  // The log is borrowed and may be null; when given, it has to outlive the handler.
  TFieldCondition(std::string field, std::vector<std::string>* seen = nullptr)
      : field_(std::move(field)), seen_(seen) {}
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override {
    // Logged before the value is looked up, so a handler that goes on to answer nothing still
    // leaves its mark. Field A fired with mode 0 gives "A:0".
    if (seen_) seen_->push_back(field_ + ":" + std::to_string(event->Get_Mode()));
    // Looked up by name in the factory on each call, which is why the fixture has to register the
    // constructor before anything is fired.
    auto cc = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
    // An event without variables yields an empty value and so ends in the same way as a field that
    // is absent.
    Variant v = event->Get_Params() ? event->Get_Params()->Value(field_) : Variant();
    if (v.IsClear()) return;  // nothing to restrict
    // The value goes in as the second operand and comes out as a bound parameter, not as SQL text:
    // A holding 1 gives "A = :p1" with 1 as the first parameter.
    condition = cc->Operation(coEqual, {Variant(cc->FieldOperand(field_)), v});
  }

 private:
  std::string field_;
  std::vector<std::string>* seen_;
};

// Each test starts with three variables, A, B and C, and a delegate without listeners. A test
// takes a variable away to make the matching field handler answer nothing.
class ConditionEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    // Has to follow the clearing of the globals. Registering anew for each test also makes up for
    // the test that takes the constructor out of the factory.
    RegisterConditionConstructor();
    context->SetValue("A", 1);
    context->SetValue("B", "два");
    context->SetValue("C", 3);
  }
  void TearDown() override { FreeGlobalVars(); }

  // A bag as a layer fires it.
  Ptr<IParamValues> Fire(IController* delegate, std::uint8_t mode = 1) {
    // The event gets no sender. The variables travel twice, inside the event and as a separate
    // entry of the bag; the field handlers read them from the event.
    auto bag = NewParams({{kConditionEventParam, Variant(Make<TConditionEvent>(nullptr, context, mode))},
                          {kConditionContextParam, Variant(context)}});
    delegate->Perform(bag.get());
    // The delegate writes its answer into this same bag, so the caller finds the joined condition
    // in what is returned here.
    return bag;
  }

  Ptr<IVariables> context = CoVariables::Create();
  Ptr<TConditionDelegate> delegate = Make<TConditionDelegate>("ПолучениеОграниченийДляСлоя");
};

// Listeners run in the order they were added. A alone is the first result, B turns it into (A AND
// B), and C wraps that as ((A AND B) AND C), so the tree grows on the left.
TEST_F(ConditionEventsTest, ThreeHandlersJoinLeftToRightWithAnd) {
  for (const char* f : {"A", "B", "C"}) delegate->AddListener(Ptr<IController>(Make<TFieldCondition>(f)));
  auto bag = Fire(delegate.get());
  auto joined = bag->AsItf<IDocCondition>(kResultParam);
  ASSERT_TRUE(joined);
  // ((A and B) and C): the earlier result is always the first operand.
  EXPECT_EQ(joined->OperationCode(), coAnd);
  // An assertion that stops the test, because the operands are read by index right after it.
  ASSERT_EQ(joined->OperandCount(), 2);
  auto left = Query<IDocCondition>(joined->Operand(0));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->OperationCode(), coAnd);
  EXPECT_EQ(Query<IDocCondition>(joined->Operand(1))->OperationCode(), coEqual);
  TSqlCondition sql = joined->GetSQL();
  // The nested AND keeps its parentheses, and the parameter numbers run from left to right across
  // the nesting levels. The values checked below must stand in that same order.
  EXPECT_EQ(sql.text, "(A = :p1 AND B = :p2) AND C = :p3");
  ASSERT_EQ(sql.params.size(), 3u);
  EXPECT_EQ(sql.params[0].second, Variant(1));
  EXPECT_EQ(sql.params[1].second, Variant("два"));
  EXPECT_EQ(sql.params[2].second, Variant(3));
}

// Covers two ways of giving no answer: the handler for B finds no variable and leaves its
// condition unset, while the last listener writes an explicit Null as the result. Neither may
// break the chain or add an operand. The numbering closes up as well, so C becomes :p2 and not
// :p3.
TEST_F(ConditionEventsTest, HandlersThatAnswerNothingAreSkipped) {
  context->Remove("B");
  for (const char* f : {"A", "B", "C"}) delegate->AddListener(Ptr<IController>(Make<TFieldCondition>(f)));
  delegate->AddListener(Fn([](IParamValues* p) { p->Set_Value(kResultParam, Variant::Null()); }));
  auto joined = Fire(delegate.get())->AsItf<IDocCondition>(kResultParam);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->GetSQLText(), "A = :p1 AND C = :p2");

  // A single answer is taken as it is, without a join.
  auto single = Make<TConditionDelegate>("E");
  single->AddListener(Ptr<IController>(Make<TFieldCondition>("C")));
  EXPECT_EQ(Fire(single.get())->AsItf<IDocCondition>(kResultParam)->GetSQLText(), "C = :p1");
}

// Handlers must not see each other's work. The first one leaves an extra entry, the second one
// answers a condition, and the third checks that neither is visible to it. Of all this, the
// delivered bag receives the joined result but not the extra entry.
TEST_F(ConditionEventsTest, EachHandlerSeesTheBagAsDelivered) {
  std::vector<std::string> seen;
  delegate->AddListener(Fn([&](IParamValues* p) {
    seen.push_back(p->CheckValue(kResultParam) ? "result" : "clean");
    // Lands in the bag this handler was given; the checks below show that it reaches neither the
    // third handler nor the delivered bag.
    p->Set_Value("След", 1);
  }));
  delegate->AddListener(Ptr<IController>(Make<TFieldCondition>("A", &seen)));
  delegate->AddListener(Fn([&](IParamValues* p) {
    seen.push_back(p->CheckValue(kResultParam) || p->CheckValue("След") ? "dirty" : "clean");
  }));
  // Mode 0 instead of the default 1, so that "A:0" in the log proves the mode is carried through
  // and not made up on the way.
  auto bag = Fire(delegate.get(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"clean", "A:0", "clean"}));
  EXPECT_FALSE(bag->CheckValue("След"));
  EXPECT_TRUE(bag->AsItf<IDocCondition>(kResultParam));
}

// The result entry is written when some handler has answered, and is otherwise left as it was,
// even if it holds something that is no condition, such as the string here.
TEST_F(ConditionEventsTest, NoAnswerLeavesTheBagAlone) {
  delegate->AddListener(Fn([](IParamValues*) {}));
  auto bag = NewParams({{kResultParam, "прежний"}});
  delegate->Perform(bag.get());
  EXPECT_EQ(bag->AsString(kResultParam), "прежний");

  // A condition already in the bag is not taken for the answer of a handler
  // that answered nothing.
  auto cc = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  auto earlier = cc->Operation(coIsNull, {Variant(cc->FieldOperand("X"))});
  auto quiet = Make<TConditionDelegate>("E");
  quiet->AddListener(Fn([](IParamValues*) {}));
  // The one real answer sits between two silent handlers, so a stale condition picked up on either
  // side of it would show in the SQL as a joined test on X.
  quiet->AddListener(Ptr<IController>(Make<TFieldCondition>("A")));
  quiet->AddListener(Fn([](IParamValues*) {}));
  // Built by hand because Fire starts from a bag without a result entry.
  auto withEarlier = NewParams({{kConditionEventParam, Variant(Make<TConditionEvent>(nullptr, context, 1))},
                                {kResultParam, Variant(earlier)}});
  quiet->Perform(withEarlier.get());
  // The new answer replaces the earlier condition; the two are not joined.
  EXPECT_EQ(withEarlier->AsItf<IDocCondition>(kResultParam)->GetSQLText(), "A = :p1");

  auto empty = NewParams();
  Make<TConditionDelegate>("E")->Perform(empty.get());  // no handler at all
  // Not even an empty result entry is added when there are no listeners.
  EXPECT_EQ(empty->GetCount(), 0);
}

// The check for the constructor comes first in Perform, before the listeners are run and
// regardless of whether there are any. The busy delegate and the idle one therefore raise the same
// error, and the run counter stays at 0.
TEST_F(ConditionEventsTest, MissingConstructorRaisesBeforeAnyHandler) {
  ObjectFactory().UnregisterObject(kConditionConstructorName);
  int runs = 0;
  delegate->AddListener(Fn([&](IParamValues*) { ++runs; }));
  auto idle = Make<TConditionDelegate>("E");  // no handler at all
  for (auto* d : {delegate.get(), idle.get()}) {
    auto bag = NewParams();
    try {
      d->Perform(bag.get());
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "TConditionDelegate.Perform: не задан конструктор для ограничений");
    }
  }
  EXPECT_EQ(runs, 0);

  // A disabled delegate does nothing, not even the check.
  delegate->SetDisabled(true);
  // The constructor is still unregistered at this point, so the call would raise if the disabled
  // state were looked at after the check.
  EXPECT_NO_THROW(delegate->Perform(NewParams().get()));
}

// Perform swallows nothing. An exception from the second handler gets out although the first has
// already answered, and an object of another kind in the result entry is an error, unlike Null or
// an absent entry, which count as no answer.
TEST_F(ConditionEventsTest, HandlerErrorsAndNonConditionsPassToTheCaller) {
  delegate->AddListener(Ptr<IController>(Make<TFieldCondition>("A")));
  delegate->AddListener(Fn([](IParamValues*) { throw Exception("сбой обработчика"); }));
  EXPECT_THROW(Fire(delegate.get()), Exception);

  auto odd = Make<TConditionDelegate>("E");
  odd->AddListener(Fn([](IParamValues* p) { p->Set_Value(kResultParam, Variant(NewParams())); }));
  EXPECT_THROW(Fire(odd.get()), Exception);
}

// Two messages are kept apart. An empty value, a Null and a null interface pointer all count as a
// missing event ("= nil"), while a foreign object or a string counts as an event of the wrong kind
// ("<> IConditionEvent").
TEST_F(ConditionEventsTest, ConditionControllerChecksItsEvent) {
  auto controller = Make<TFieldCondition>("A");
  struct Case {
    Variant entry;
    const char* message;
  } cases[] = {
      {Variant(), "TConditionController.Perform: Params[ОписаниеОграничений] = nil"},
      {Variant::Null(), "TConditionController.Perform: Params[ОписаниеОграничений] = nil"},
      {Variant(static_cast<IInterface*>(nullptr)), "TConditionController.Perform: Params[ОписаниеОграничений] = nil"},
      {Variant(NewParams()), "TConditionController.Perform: Params[ОписаниеОграничений] <> IConditionEvent"},
      {Variant("текст"), "TConditionController.Perform: Params[ОписаниеОграничений] <> IConditionEvent"},
  };
  for (const auto& c : cases) {
    auto bag = NewParams({{kConditionEventParam, c.entry}});
    try {
      controller->Perform(bag.get());
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Without a restriction the controller answers an empty condition.
  context->Remove("A");
  auto bag = NewParams({{kConditionEventParam, Variant(Make<TConditionEvent>(nullptr, context, 1))}});
  controller->Perform(bag.get());
  // The entry exists but holds no condition. A reader of the result must therefore test the
  // interface itself and not just the presence of the entry.
  EXPECT_TRUE(bag->CheckValue(kResultParam));
  EXPECT_FALSE(bag->AsInterface(kResultParam));
}

TEST_F(ConditionEventsTest, ConditionEventKeepsItsParts) {
  auto sender = Make<TParamValues>();
  Ptr<IConditionEvent> e = Make<TConditionEvent>(Ptr<IInterface>(sender), context, 1);
  EXPECT_TRUE(e->Get_Sender() == sender);
  EXPECT_TRUE(e->Get_Params() == context);
  EXPECT_EQ(e->Get_Mode(), 1);
}

// ---- Parameter-passing events ----------------------------------------------

class AssignParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { FreeGlobalVars(); }
  void TearDown() override { FreeGlobalVars(); }

  Ptr<IVariables> source = CoVariables::Create();
  Ptr<IVariables> dest = CoVariables::Create();
  // Serves merely as some object to pass for the sender; its contents are not used.
  Ptr<IObject> sender = Make<TParamValues>();
};

// Copies every source value named in its list, renamed.
class TCopyController : public TAssignParamsController {
 public:
  explicit TCopyController(std::vector<std::string> names) : names_(std::move(names)) {}
  // Looks a value up under its original name and stores it under the renamed one. Names the source
  // doesn't have are skipped, so they create no empty entries in the destination.
  void AssignParams(IAssignParamsEvent* e) override {
    ++calls;
    for (const auto& n : names_)
      if (e->Get_SourceParams()->Has(n)) e->Get_DestParams()->SetValue(e->RenameParam(n), e->Get_SourceParams()->Value(n));
  }
  int calls = 0;

 private:
  std::vector<std::string> names_;
};

// Three names are asked for and two arrive: "$Layer.ID" has no mapping and keeps its name, "Год"
// is stored as "$Layer.Год", and "Нет" is missing from the source.
TEST_F(AssignParamsTest, HandlersCopyThroughTheEvent) {
  source->SetValue("$Layer.ID", 7);
  source->SetValue("Год", 2024);
  auto event = Make<TAssignParamsEvent>(sender, source, dest, 5);
  event->SetRenameMapping("Год=$Layer.Год");
  auto copy = Make<TCopyController>(std::vector<std::string>{"$Layer.ID", "Год", "Нет"});
  auto obj = Make<TEventedObject>();
  obj->ConnectController("ПередачаПараметров", Ptr<IController>(copy));
  // The temporary bag lives until the end of the full expression, so the raw pointer taken from it
  // stays valid for the whole call.
  obj->FireEvent("ПередачаПараметров", NewParams({{kAssignParamsEventParam, Variant(event)}}).get());
  EXPECT_EQ(copy->calls, 1);
  EXPECT_EQ(dest->Count(), 2);
  EXPECT_EQ(dest->Value("$Layer.ID"), Variant(7));
  EXPECT_EQ(dest->Value("$Layer.Год"), Variant(2024));
  EXPECT_FALSE(dest->Has("Год"));

  struct Case {
    Variant entry;
    const char* message;
  } cases[] = {
      {Variant(), "TAssignParamsController.Perform: Params[ОписаниеПередачи] = nil"},
      {Variant(NewParams()), "TAssignParamsController.Perform: Params[ОписаниеПередачи] <> IAssignParamsEvent"},
  };
  for (const auto& c : cases) {
    try {
      copy->Perform(NewParams({{kAssignParamsEventParam, c.entry}}).get());
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A mapping is comma text made of "old=new" items. The second item needs quotes because its names
// contain blanks. Old names are matched without regard to case, and a name without an item comes
// back unchanged.
TEST_F(AssignParamsTest, RenameParam) {
  auto event = Make<TAssignParamsEvent>();
  EXPECT_FALSE(event->HasRenameMapping());
  EXPECT_EQ(event->RenameParam("Код"), "Код");
  event->SetRenameMapping("Код=$Layer.Код, \"Имя Поля=Новое имя\",пусто=");
  EXPECT_TRUE(event->HasRenameMapping());
  EXPECT_EQ(event->Get_RenameMapping(),
            (std::vector<std::string>{"Код=$Layer.Код", "Имя Поля=Новое имя", "пусто="}));
  EXPECT_EQ(event->RenameParam("код"), "$Layer.Код");
  EXPECT_EQ(event->RenameParam("имя поля"), "Новое имя");
  // An item with nothing after the equals sign is still a mapping: it gives an empty name and not
  // the original one.
  EXPECT_EQ(event->RenameParam("Пусто"), "");
  EXPECT_EQ(event->RenameParam("Другое"), "Другое");
}

// The event is also reachable through property names, which ignore case. Reading an unknown name
// gives Null and writing one does nothing, whereas an object of the wrong kind raises.
TEST_F(AssignParamsTest, NamedProperties) {
  auto event = Make<TAssignParamsEvent>(sender, source, dest, 3);
  Ptr<IPropsAccessor> acc = event;
  EXPECT_TRUE(acc->Get_PropValue("ПараметрыИсточника").AsInterface() == source);
  EXPECT_TRUE(acc->Get_PropValue("параметрыприемника").AsInterface() == dest);
  EXPECT_TRUE(acc->Get_PropValue("Объект").AsInterface() == sender);
  EXPECT_EQ(acc->Get_PropValue("ВариантПрисвоения"), Variant(3));
  EXPECT_EQ(acc->Get_PropValue("МаппингПереименования"), Variant(""));
  EXPECT_TRUE(acc->Get_PropValue("Неизвестное").IsNull());

  auto other = CoVariables::Create();
  acc->Set_PropValue("ПараметрыИсточника", Variant(other));
  // Null is a valid value here and clears the reference, which the check of the destination below
  // confirms.
  acc->Set_PropValue("ПараметрыПриемника", Variant::Null());
  // Given as a string on purpose: the property converts it and the event reports the integer 8.
  acc->Set_PropValue("ВариантПрисвоения", "8");
  acc->Set_PropValue("МаппингПереименования", "a=b,\"c d=e\"");
  acc->Set_PropValue("Неизвестное", 1);
  EXPECT_TRUE(event->Get_SourceParams() == other);
  EXPECT_FALSE(event->Get_DestParams());
  EXPECT_EQ(event->Get_AssignVariant(), 8);
  EXPECT_EQ(acc->Get_PropValue("МаппингПереименования"), Variant("a=b,\"c d=e\""));
  Ptr<IPropsAccessor> none;
  EXPECT_FALSE(acc->CheckOverridingAccessor("Объект", none));

  // Objects of the wrong kind fail the interface query.
  EXPECT_THROW(acc->Set_PropValue("ПараметрыИсточника", Variant(NewParams())), Exception);
  EXPECT_THROW(acc->Set_PropValue("Объект", Variant(Make<TConditionEvent>(nullptr, nullptr, 0))), Exception);

  // Each row describes one property: its name, its kind and its current value, in the order of
  // accPropParams. The order of the rows is fixed too, as the loop compares them by index.
  auto props = event->EnumProps();
  ASSERT_EQ(props->Count(), 5);
  const char* names[] = {"ПараметрыИсточника", "ПараметрыПриемника", "Объект", "ВариантПрисвоения",
                         "МаппингПереименования"};
  const int kinds[] = {pkInterface, pkInterface, pkInterface, pkInteger, pkString};
  for (int i = 0; i < 5; ++i) {
    auto row = props->Get(i).AsItf<IParamValues>();
    EXPECT_EQ(row->AsString(accPropParams[0]), names[i]);
    EXPECT_EQ(row->AsInteger(accPropParams[1]), kinds[i]);
  }
  EXPECT_EQ(props->Get(3).AsItf<IParamValues>()->Get_Value(accPropParams[2]), Variant(8));
}

// The event shows itself as a set of variables. Without a rename mapping the set has four entries;
// the fifth appears once a mapping is set, so its absence tells that there is none.
TEST_F(AssignParamsTest, ImplementatorAndObject) {
  auto event = Make<TAssignParamsEvent>(sender, source, dest, 1);
  auto face = event->GetImplementator().AsItf<IVariables>();
  ASSERT_TRUE(face);
  EXPECT_EQ(face->Count(), 4);
  EXPECT_FALSE(face->Has("МаппингПереименования"));
  EXPECT_TRUE(face->Value("ПараметрыИсточника").AsInterface() == source);
  EXPECT_EQ(face->Value("ВариантПрисвоения"), Variant(1));
  EXPECT_TRUE(face->Value("Объект").IsInterface());

  event->SetRenameMapping("x=y");
  // Fetched again after the change, since the check is about the set as it looks with a mapping in
  // place.
  face = event->GetImplementator().AsItf<IVariables>();
  EXPECT_EQ(face->Value("МаппингПереименования"), Variant("x=y"));

  EXPECT_TRUE(event->GetObject().AsItf<IAssignParamsEvent>() == event);
}

TEST_F(AssignParamsTest, CreatedByNameThroughTheObjectFactory) {
  // Relies on the cleared globals: the class name becomes known when the module is initialised in
  // the next step.
  EXPECT_FALSE(ObjectFactory().CreateObject("System.AssignParamsEvent"));
  InitModule_ConditionEvents();
  auto a = ObjectFactory().CreateObject("System.AssignParamsEvent").as<IAssignParamsEvent>();
  // The lookup ignores case and makes a fresh object for each request. The whole name must match,
  // as the longer name further down finds nothing.
  auto b = ObjectFactory().CreateObject("system.assignparamsevent").as<IAssignParamsEvent>();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a->Get_SourceParams() || a->Get_DestParams() || a->Get_Sender());
  EXPECT_EQ(a->Get_AssignVariant(), 0);
  EXPECT_FALSE(a->HasRenameMapping());
  EXPECT_FALSE(ObjectFactory().CreateObject("System.AssignParamsEvent2"));

  // Its parts are reachable along object paths.
  Variant ev(a);
  SetValueInObjects(ev, "ПараметрыИсточника", Variant(source));
  // The path goes through the event's property into the variables behind it, so the year lands in
  // the source itself and not in the event.
  SetValueInObjects(ev, "ПараметрыИсточника.Год", 2025);
  EXPECT_EQ(source->Value("Год"), Variant(2025));
  EXPECT_EQ(FindValueInObjects(ev, "ПараметрыИсточника.Год"), Variant(2025));
}

// Splits comma text and writes it back. Blanks separate items just as commas do, so "  a  b ,c"
// has three items, but a comma with nothing after it adds an empty one: "a," gives "a" and "".
// Quotes have a meaning at the start of an item; further in, as in x="", they are ordinary
// characters.
TEST(CommaTextTest, SplitAndJoin) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"  a  b ,c", {"a", "b", "c"}},
      {"\"a, b\",\"say \"\"hi\"\"\"", {"a, b", "say \"hi\""}},
      {"a,", {"a", ""}},
      {"a,,b", {"a", "", "b"}},
      {"Имя=Значение,x=\"\"", {"Имя=Значение", "x=\"\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommaTextToStrings(c.text), c.items) << c.text;

  // Control characters, NUL among them, part items as blanks do; the
  // reader moves past every byte of a hostile text.
  using namespace std::string_literals;
  // Holds std::string and not a char pointer because the texts contain NUL bytes, which the s
  // literals keep. In the third row the leading NULs are skipped, the one between two commas
  // leaves an empty item, and the trailing one adds nothing. Inside quotes a NUL is kept as data.
  struct Hostile {
    std::string text;
    std::vector<std::string> items;
  } hostile[] = {
      {"\0"s, {}},
      {"a\0b"s, {"a", "b"}},
      {"\0\0a,\0,b\0"s, {"a", "", "b"}},
      {"\"a\0b\"\0c"s, {"a\0b"s, "c"}},
      {"\"unclosed"s, {"unclosed"}},
      {"\"\"\"\"\0"s, {"\""}},
      {"\x01\x1f,\x7f"s, {"", "\x7f"}},
  };
  // A failure prints the length, as the texts themselves hold control characters.
  for (const auto& c : hostile) EXPECT_EQ(CommaTextToStrings(c.text), c.items) << c.text.size();

  EXPECT_EQ(StringsToCommaText({"a", "b c", "d,e", "f\"g", ""}), "a,\"b c\",\"d,e\",\"f\"\"g\",");
  // A lone empty item has to be written as a pair of quotes, because an empty text reads back as
  // no items at all.
  EXPECT_EQ(StringsToCommaText({""}), "\"\"");
  EXPECT_EQ(StringsToCommaText({}), "");
  for (const std::vector<std::string>& items :
       {std::vector<std::string>{"a b", "c\"d", "Ж=ж"}, std::vector<std::string>{"x", "", "y"}})
    EXPECT_EQ(CommaTextToStrings(StringsToCommaText(items)), items);
}

}  // namespace
}  // namespace vt
