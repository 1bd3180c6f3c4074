// Calls from text: values, steps, scripts, and the session that gives a
// project item its project, Init before the calls and Done after.

#include <gtest/gtest.h>

#include <sstream>

#include "SampleObject.h"
#include "platform/automation/CallScript.h"
#include "platform/core/ParamValues.h"

using namespace vt;

namespace {

// Quotes force a text even when the content looks like a number, keywords match in any case, and
// an integer too large for I4 becomes R8. An unfinished number such as 1e is kept as text and
// raises no error.
TEST(CallText, ValuesByTheirLook) {
  struct Case {
    const char* word;
    AutoVariant expected;
    AutoType type;
  };
  const Case cases[] = {
      {"12", 12, AutoType::I4},
      {"-7", -7, AutoType::I4},
      {"+3", 3, AutoType::I4},
      {"-1.5", -1.5, AutoType::R8},
      {"5000000000", 5000000000.0, AutoType::R8},
      {"TRUE", true, AutoType::Bool},
      {"null", AutoVariant::Null(), AutoType::Null},
      {"empty", AutoVariant(), AutoType::Empty},
      {"'12'", "12", AutoType::Text},
      {"\"a \\\"b\\\"\"", "a \"b\"", AutoType::Text},
      {"Бюджет", "Бюджет", AutoType::Text},
      {"1e", "1e", AutoType::Text},
  };
  for (const auto& c : cases) {
    AutoVariant v = ParseCallValue(c.word);
    EXPECT_EQ(v.type(), c.type) << c.word;
    EXPECT_EQ(v, c.expected) << c.word;
  }
  EXPECT_TRUE(ParseCallValue("missing").IsMissing());
}

TEST(CallText, StepsWithNamedArgumentsAndPuts) {
  auto s = ParseCallStep(SplitCallWords("Join 'a b' B:=\"c d\""));
  EXPECT_EQ(s.member, "Join");
  // ASSERT stops the test here, so the element read below can't go past the end of an empty list.
  ASSERT_EQ(s.args.size(), 1u);
  EXPECT_EQ(s.args[0], AutoVariant("a b"));
  ASSERT_EQ(s.named.size(), 1u);
  EXPECT_EQ(s.named[0].name, "B");
  EXPECT_EQ(s.named[0].value, AutoVariant("c d"));
  auto put = ParseCallStep(SplitCallWords("Item 2 = 'x'"));
  EXPECT_TRUE(put.put);
  // The 2 before the equals sign stays an argument, and the word after it goes to value and is not
  // counted in args.
  EXPECT_EQ(put.args.size(), 1u);
  EXPECT_EQ(put.value, AutoVariant("x"));
  EXPECT_THROW(ParseCallStep(SplitCallWords("Name =")), EIllegalArgumentException);
  // A positional argument may not follow a named one.
  EXPECT_THROW(ParseCallStep(SplitCallWords("Add A:=1 2")), EIllegalArgumentException);
  // The unclosed quote is caught while splitting, before any step is parsed.
  EXPECT_THROW(SplitCallWords("Echo 'open"), EIllegalArgumentException);
}

TEST(CallText, ScriptErrorsNameTheLine) {
  std::istringstream ok("# comment\n\nAdd 1 2\n  Name = x\n");
  auto steps = ParseCallScript(ok);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].line, 4);
  std::istringstream bad("Add 1\nEcho \"x\n");
  try {
    ParseCallScript(bad);
    FAIL();
  } catch (const EIllegalArgumentException& e) {
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the line prefix.
    EXPECT_EQ(std::string(e.what()).rfind("строка 2: ", 0), 0u) << e.what();
  }
}

// A project item that records what the host did to it.
class TItem : public sample::TSample, public virtual IProjectItem {
 public:
  // The session creates the item itself and the tests hold no pointer to it, so the record is
  // shared by all instances and has to be cleared between tests.
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
  }
  Ptr<IProjectItem> Get_Project() override { return Query<IProjectItem>(project_); }
  void Set_Project(Ptr<IInterface> value) override {
    project_ = value;
    // The journals expected below contain no "no project", so a session that reset the project to
    // null would fail those tests.
    Journal().push_back(value ? "project" : "no project");
  }
  Ptr<IProjectItem> Get_Parent() override { return nullptr; }
  void Set_Parent(Ptr<IInterface>) override {}
  bool CanAction(int, const AutoVariant&) override { return true; }
  AutoVariant ExecAction(int action, const AutoVariant&) override {
    // Init and Done both arrive through ExecAction and are told apart by the action number.
    Journal().push_back(action == paInit ? "init" : action == paDone ? "done" : "action");
    return AutoVariant(true);
  }
  // Records the call, then leaves the sum to the base class so that results match the plain sample
  // object.
  int Add(int a, int b, int c) override {
    Journal().push_back("add");
    return TSample::Add(a, b, c);
  }

 private:
  Ptr<IInterface> project_;
};

class CallSession : public ::testing::Test {
 protected:
  void SetUp() override {
    TClassInfo c;
    c.serverName = "Test";
    c.className = "Item";
    c.create = [] { return Ptr<IInterface>(static_cast<IProjectItem*>(new TItem)); };
    ClassRegistry().Register(c);
    TClassInfo s;
    s.serverName = "Test";
    s.className = "Sample";
    s.create = [] { return Ptr<IInterface>(Make<sample::TSample>().get()); };
    ClassRegistry().Register(s);
    // The journal is static and outlives each test, so entries from an earlier one would break the
    // exact comparisons.
    TItem::Journal().clear();
  }
  // The class registry is shared as well; both classes were registered under the server name Test,
  // so one call removes them.
  void TearDown() override { ClassRegistry().UnregisterServer("Test"); }
};

TEST_F(CallSession, ProjectItemGetsProjectInitBeforeAndDoneAfter) {
  std::ostringstream out;
  {
    // The inner block ends the session before the journal is read; otherwise "done" would not be
    // there yet.
    TObjectSession s("Test.Item", NewParams());
    EXPECT_TRUE(s.IsProjectItem());
    s.Run(ParseCallStep({"Add", "1", "2"}), out);
    // A failed call must not cost the item its Done. Fail leaves no journal entry because TItem
    // records Add but not Fail.
    EXPECT_THROW(s.Run(ParseCallStep({"Fail", "x"}), out), EOleException);
  }
  EXPECT_EQ(TItem::Journal(), (std::vector<std::string>{"project", "init", "add", "done"}));
  // Add was given two arguments and its third defaults to 100: 1 + 2 + 100 = 103.
  EXPECT_EQ(out.str(), "103\n");
}

TEST_F(CallSession, OutputShowsResultsAndByReferenceParameters) {
  std::ostringstream out;
  TObjectSession s("Test.Sample", nullptr);
  EXPECT_FALSE(s.IsProjectItem());
  std::istringstream script("Name = 'Смета'\nName\nTwice 4 Text:=ab\nItem 1 = 2.5\nItem 1\nFail oops\n");
  auto steps = ParseCallScript(script);
  // The last step is held back for the error check below. Writing i + 1 < size() also avoids the
  // unsigned wrap that size() - 1 has on an empty list.
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) s.Run(steps[i], out);
  // Puts print nothing and a lone result prints bare. Twice also changes its Text parameter, so
  // its result and that parameter each get a labelled line.
  EXPECT_EQ(out.str(), "Смета\nValue = 8\nText = abab\n2.5\n");
  try {
    s.Run(steps.back(), out);
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_STREQ(e.what(), "строка 6: TSample.Fail: oops");
  }
}

TEST_F(CallSession, KeptResultsAndObjectsAcrossSteps) {
  auto assign = ParseCallStep(SplitCallWords("@sum = Add 1 2"));
  EXPECT_EQ(assign.assign, "sum");
  EXPECT_EQ(assign.member, "Add");
  auto onKept = ParseCallStep(SplitCallWords("@obj.Item 1 = @sum"));
  EXPECT_EQ(onKept.target, "obj");
  EXPECT_TRUE(onKept.put);
  ASSERT_EQ(onKept.refs.size(), 1u);
  // Each reference pairs a position with a kept name; -1 stands for the value being put, not for
  // an argument.
  EXPECT_EQ(onKept.refs[0], (std::pair<int, std::string>(-1, "sum")));
  EXPECT_EQ(ParseCallStep(SplitCallWords("Echo '@sum'")).refs.size(), 0u);  // quoted: a text
  // A target without a member is refused, as is "new" without a class name.
  EXPECT_THROW(ParseCallStep(SplitCallWords("@obj. 1")), EIllegalArgumentException);
  EXPECT_THROW(ParseCallStep(SplitCallWords("@x = new")), EIllegalArgumentException);

  std::ostringstream out;
  {
    TObjectSession s("Test.Sample", NewParams());
    // @sum becomes 1 + 2 + 100 = 103, and the item's Add then gives 103 + 1 + 100 = 204. The last
    // line parses without error because kept names are looked up when a step runs.
    std::istringstream script("@sum = Add 1 2\n@item = new Test.Item\n@item.Add @sum 1\n@item.Add @nothing\n");
    auto steps = ParseCallScript(script);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) s.Run(steps[i], out);
    try {
      s.Run(steps.back(), out);
      FAIL();
    } catch (const EOleException& e) {
      EXPECT_STREQ(e.what(), "строка 4: Нет сохранённого значения @nothing");
    }
  }
  // The assignment printed nothing; the object made by "new" got the project
  // and Init, and Done when the session closed.
  EXPECT_EQ(out.str(), "204\n");
  // There is one "add" for three Add steps: the first went to the plain sample object, and the
  // last failed on its unknown name before reaching the item.
  EXPECT_EQ(TItem::Journal(), (std::vector<std::string>{"project", "init", "add", "done"}));
}

TEST_F(CallSession, UnknownProgIdIsRefused) {
  EXPECT_THROW(TObjectSession("Test.Nothing", nullptr), EClassNotRegistered);
  std::ostringstream out;
  EXPECT_THROW(DescribeClass("Test.Nothing", out), EClassNotRegistered);
  // The class is found in lower case although it was registered as Test.Sample.
  DescribeClass("test.sample", out);
  // The listing shows the default of C, the 100 that appears in the sums above.
  EXPECT_NE(out.str().find("    1    function Add(A: I4; B: I4; C: I4 = 100): I4\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("interface ISample {6F1C2B7A-3D4E-4F50-8A91-B2C3D4E5F607} (default)"), std::string::npos);
}

}  // namespace
