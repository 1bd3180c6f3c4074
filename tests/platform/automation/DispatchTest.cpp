// Late-bound dispatch through one declarative description: identities,
// argument mapping, by-reference write-back, the error convention.

#include <gtest/gtest.h>

#include "SampleObject.h"
#include "platform/automation/Dispatch.h"

using namespace vt;
using sample::ISample;
using sample::TSample;

namespace {

// Does not implement ISample; its class name is expected in the text of the failed query below.
class TPlainProbe : public TBaseObject {};

Ptr<IDispatch> NewSample() { return Ptr<IDispatch>(Make<TSample>().get()); }

TEST(DispatchDescription, IdsAndGuidAreThoseOfTheDescription) {
  auto d = NewSample();
  const DispInterface* t = d->GetTypeDescription();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Iid(), TGuid::Parse("{6F1C2B7A-3D4E-4F50-8A91-B2C3D4E5F607}"));
  EXPECT_EQ(t->Iid(), IidOf<ISample>());
  for (const auto& m : t->Members()) {
    // GetIDsOfNames reads a span of std::string, so the name needs a string object that lives
    // through the call.
    std::string name = m.name;
    DispId id = kDispIdUnknown;
    EXPECT_EQ(d->GetIDsOfNames(std::span<const std::string>(&name, 1), std::span<DispId>(&id, 1)), kOk) << name;
    EXPECT_EQ(id, m.id) << name;
  }
  // Six methods and three properties. Name and Item have a getter and a setter each but count as
  // one member, under one id.
  EXPECT_EQ(t->Members().size(), 9u);
  EXPECT_EQ(DispIdOf(d.get(), "add"), 1);
  EXPECT_EQ(DispIdOf(d.get(), "ITEM"), 7);
  // Case is ignored for Cyrillic names as well as for Latin ones.
  EXPECT_EQ(DispIdOf(d.get(), "проверитьнеобязательный"), 9);
  EXPECT_EQ(DispIdOf(d.get(), "ПРОВЕРИТЬНЕОБЯЗАТЕЛЬНЫЙ"), 9);
}

TEST(DispatchDescription, ParameterNamesGiveTheirPositions) {
  auto d = NewSample();
  // The first name is the member and the others are its parameters, answered by position from
  // zero. For Join(A, Sep, B), "b" gives 2 and "SEP" gives 1. One unknown name turns the overall
  // result into kUnknownName, yet the known ones are still filled in.
  std::vector<std::string> names = {"Join", "b", "SEP", "Nope"};
  std::vector<DispId> ids(4);
  EXPECT_EQ(d->GetIDsOfNames(names, ids), kUnknownName);
  EXPECT_EQ(ids, (std::vector<DispId>{3, 2, 1, kDispIdUnknown}));
}

TEST(DispatchDescription, KindsComeFromTheSignatures) {
  const MemberDesc* m = sample::SampleItf().FindMember("Twice");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->params.size(), 2u);
  // Twice takes int& and std::string&, and it is the non-const references that make the parameters
  // by-reference.
  EXPECT_TRUE(m->params[0].IsByRef());
  EXPECT_EQ(m->params[0].type, AutoType::I4);
  EXPECT_EQ(m->params[1].type, AutoType::Text);
  EXPECT_EQ(sample::SampleItf().FindMember("Add")->Signature(), "function Add(A: I4; B: I4; C: I4 = 100): I4");
  EXPECT_EQ(sample::SampleItf().FindMember("Item")->Signature(), "property Item[Index: I4]: VARIANT");
  EXPECT_EQ(sample::SampleItf().FindMember("Count")->kind, MemberKind::PropertyGet);
}

TEST(DispatchDescription, DuplicateDispIdIsRefused) {
  // Both methods claim id 1, and the error comes while the description is built, not at a later
  // call.
  EXPECT_THROW(DescribeInterface<ISample>("ISample", Method("A", 1, &ISample::Add), Method("B", 1, &ISample::Echo)),
               std::logic_error);
}

struct CallCase {
  const char* what;
  std::vector<AutoVariant> args;
  std::vector<NamedArg> named;
  AutoVariant expected;
};

TEST(DispatchCall, PositionalNamedAndOptionalArguments) {
  auto d = NewSample();
  // Add returns A + B + C, and C is 100 when left out: {1, 2} gives 103, and b = 20 with a = 10
  // gives 130. Positional arguments fill from the left and named ones take the remaining places: 1
  // with C = 7 and B = 2 gives 10.
  const CallCase cases[] = {
      {"all positional", {1, 2, 3}, {}, 6},
      {"optional default", {1, 2}, {}, 103},
      {"missing positional takes the default", {1, 2, AutoVariant::Missing()}, {}, 103},
      {"named in any order", {1}, {{"C", 7}, {"B", 2}}, 10},
      {"all named", {}, {{"b", 20}, {"a", 10}}, 130},
      {"texts convert", {"4", "5", "6"}, {}, 15},
  };
  for (const auto& c : cases) EXPECT_EQ(DispCall(d.get(), "Add", c.args, c.named), c.expected) << c.what;
  // Naming B lets Sep, the optional parameter in the middle, be skipped; its default ", " makes
  // "a, b".
  EXPECT_EQ(DispCall(d.get(), "Join", {"a"}, {{"B", "b"}}), AutoVariant("a, b"));
  EXPECT_EQ(DispCall(d.get(), "Join", {"a", "-", "b"}), AutoVariant("a-b"));
}

TEST(DispatchCall, OptionalWithoutDefaultGetsMissing) {
  auto d = NewSample();
  // The parameter is optional but has no default value, so the method receives the Missing marker
  // and can tell an omitted argument from a given one.
  EXPECT_EQ(DispCall(d.get(), "ПроверитьНеобязательный"), AutoVariant(true));
  EXPECT_EQ(DispCall(d.get(), "ПроверитьНеобязательный", {1}), AutoVariant(false));
}

TEST(DispatchCall, ByReferenceArgumentsComeBackChanged) {
  auto d = NewSample();
  AutoVariant x = 21, s = "ab";
  // The variants point at x and s, which outlive the call and take the new values: 21 * 2 = 42,
  // and "ab" followed by itself.
  DispCall(d.get(), "Twice", {AutoVariant::ByRef(&x), AutoVariant::ByRef(&s)});
  EXPECT_EQ(x, AutoVariant(42));
  EXPECT_EQ(s, AutoVariant("abab"));
  // Without a by-reference variant the argument slot itself takes the value.
  std::vector<AutoVariant> args = {5};
  // Id 2 is Twice. The list is a named vector because the result is written into it; Text is left
  // out and takes its default.
  DispInvoke(d.get(), 2, dispMethod, args);
  EXPECT_EQ(args[0], AutoVariant(10));
}

TEST(DispatchCall, PropertiesPlainAndIndexed) {
  auto d = NewSample();
  DispPut(d.get(), "Name", "Счёт");
  EXPECT_EQ(DispGet(d.get(), "name"), AutoVariant("Счёт"));
  DispPut(d.get(), "Item", 3.5, {2});
  EXPECT_EQ(DispGet(d.get(), "Item", {2}), AutoVariant(3.5));
  // Slot 1 was never written, so it reads as empty and raises no error.
  EXPECT_TRUE(DispGet(d.get(), "Item", {1}).IsEmpty());
  EXPECT_EQ(DispGet(d.get(), "Count"), AutoVariant(4));
  // The value of a put may also be given as the named argument kDispIdPropertyPut.
  std::vector<AutoVariant> args = {1, "v"};
  // The one named id goes with the last argument, which makes "v" the value and leaves 1 as the
  // index.
  DispId named[] = {kDispIdPropertyPut};
  DispInvoke(d.get(), 7, dispPropertyPut, args, named);
  EXPECT_EQ(DispGet(d.get(), "Item", {1}), AutoVariant("v"));
}

struct FailCase {
  const char* what;
  DispId id;
  unsigned kind;
  std::vector<AutoVariant> args;
  HResult code;
  const char* inDescription;
};

TEST(DispatchCall, FailuresAnswerResultsWithReadableInformation) {
  auto d = NewSample();
  // The codes tell who failed. kException covers errors thrown in the method and arguments that do
  // not convert; the others mean that the call did not fit the description. Item accepts 0 to 3,
  // so 9 throws inside the getter, and Count has no setter to put through.
  const FailCase cases[] = {
      {"exception inside", 5, dispMethod, {"boom"}, kException, "TSample.Fail: boom"},
      {"std exception inside", 7, dispPropertyGet, {9}, kException, "index 9"},
      {"conversion of an argument", 1, dispMethod, {"x", 1}, kException, "x"},
      {"unknown dispid", 77, dispMethod, {}, kMemberNotFound, "77"},
      {"put of a read-only property", 8, dispPropertyPut, {1}, kMemberNotFound, "Count"},
      {"too many arguments", 1, dispMethod, {1, 2, 3, 4}, kBadParamCount, "Add"},
      {"required argument left out", 1, dispMethod, {1}, kParamNotOptional, "\"B\""},
      {"put without value", 6, dispPropertyPut, {}, kBadParamCount, "Name"},
  };
  for (const auto& c : cases) {
    // The case is const, while a call may write into its argument slots, so it works on a copy.
    std::vector<AutoVariant> args = c.args;
    // Starts with a value so that the check below proves that a failed call empties the result and
    // does not merely leave it alone.
    AutoVariant result = "stale";
    ExcepInfo e;
    DispParams p{args, {}};
    // Invoke is called directly because it reports failure by its result and ExcepInfo, whereas
    // DispCall turns the same failure into EOleException.
    EXPECT_EQ(d->Invoke(c.id, c.kind, p, &result, &e), c.code) << c.what;
    EXPECT_TRUE(result.IsEmpty()) << c.what;
    EXPECT_NE(e.description.find(c.inDescription), std::string::npos) << c.what << ": " << e.description;
    EXPECT_EQ(e.source, "TSample") << c.what;
  }
}

TEST(DispatchCall, CallerGetsTheMessageBack) {
  auto d = NewSample();
  try {
    DispCall(d.get(), "Fail", {"нет данных"});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Code(), kException);
    EXPECT_EQ(e.Source(), "TSample");
    // The prefix is the class and method given to EBaseException in TSample::Fail.
    EXPECT_STREQ(e.what(), "TSample.Fail: нет данных");
  }
}

TEST(DispatchCall, UnknownNamesAreNamedInTheError) {
  auto d = NewSample();
  try {
    DispCall(d.get(), "Subtract", {1});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Code(), kUnknownName);
    // The text names the interface, not the implementing class, since the name was looked up in
    // the interface's description.
    EXPECT_STREQ(e.what(), "Неизвестное имя \"Subtract\" (ISample)");
  }
  try {
    // Add exists here; it is the parameter name that matches none of A, B and C.
    DispCall(d.get(), "Add", {1}, {{"Z", 1}});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_NE(std::string(e.what()).find("\"Z\""), std::string::npos);
  }
}

TEST(InterfaceQuery, ByGuidAnswersOrNamesInterfaceAndClass) {
  auto d = NewSample();
  Ptr<IInterface> out;
  EXPECT_EQ(QueryInterface(d.get(), IidOf<ISample>(), out), kOk);
  EXPECT_TRUE(Query<ISample>(out));
  EXPECT_EQ(QueryInterface(d.get(), IidOf<IDispatch>(), out), kOk);
  EXPECT_TRUE(QueryOrRaise<ISample>(d.get()));
  TGuid other = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
  // out still holds the object from the query before, so the next check shows that a failed query
  // clears it.
  EXPECT_EQ(QueryInterface(d.get(), other, out), kNoInterface);
  EXPECT_FALSE(out);
  try {
    QueryInterfaceOrRaise(d.get(), IidOf<IDispatch>());
    // The error has to come from this call. Had the one above thrown, the text would name another
    // interface and the comparison would fail.
    QueryInterfaceOrRaise(Make<TPlainProbe>().get(), IidOf<ISample>());
    FAIL();
  } catch (const EIntfCastError& e) {
    EXPECT_STREQ(e.what(),
                 "Интерфейс ISample {6F1C2B7A-3D4E-4F50-8A91-B2C3D4E5F607} не поддерживается классом TPlainProbe");
  }
}

TEST(ErrorInfoConvention, SafeCallKeepsTheMessage) {
  EXPECT_EQ(SafeCall("TItem", [] {}), kOk);
  // An HResult is a bare code, so the message has to travel beside it; CheckResult joins the two
  // again and throws them as one EOleException.
  HResult hr = SafeCall("TItem", [] { throw EBaseException("TItem", "Init", "нет проекта"); });
  EXPECT_TRUE(Failed(hr));
  try {
    CheckResult(hr);
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Source(), "TItem");
    EXPECT_EQ(e.Description(), "TItem.Init: нет проекта");
  }
  EXPECT_NO_THROW(CheckResult(kOk));
}

}  // namespace
