// Call conditions of controller connections over the demo database: the
// compiler registered by the layer controllers' unit at the manager's
// start, reached by its name through the controller caller and described
// connections; compiled forms of a table of texts with their exact
// messages, evaluation (chaining, short-circuit of direct operands, failing
// references), the warnings as the project's alert service gets them,
// emptying a condition, value mode in a layer's constant substitution, and
// hostile texts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/controllers/ControllerConditionCompiler.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/AlertControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Nesting.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {
namespace {

// A controller that counts its calls and runs an action.
class TProbe : public TBaseObject, public virtual IController {
 public:
  // Without an action the probe only counts, which is enough to tell whether a condition let the
  // call through.
  explicit TProbe(std::function<void(IParamValues*)> action = nullptr) : action_(std::move(action)) {}
  void Perform(IParamValues* params) override {
    // Counted before the action runs, so a call whose action throws is counted as well.
    ++calls;
    if (action_) action_(params);
  }
  int calls = 0;

 private:
  std::function<void(IParamValues*)> action_;
};

// Adds nothing to its base; it serves as a plain owner of event points to which described
// connections can be attached.
class TEvents : public TEventedObject {};

// The prefix keeps operands of different kinds apart even when their text is the same: 5 is "i5"
// as an integer, "'5'" as a string, "%[5]" as a reference and "#5" as the result of operation 5.
std::string OperandText(std::uint8_t kind, const Variant& v) {
  switch (kind) {
    case okString:
      return "'" + v.AsString() + "'";
    case okInteger:
      return "i" + v.AsString();
    case okFloat:
      return "f" + FloatToText(v.AsDouble());
    case okReference:
      return "%[" + v.AsString() + "]";
    case okResult:
      return "#" + v.AsString();
    case okNull:
      // The question mark would expose an operand marked as null that nevertheless carries a
      // value.
      return v.IsNull() ? "null" : "null?";
    default:
      return "?" + std::to_string(kind);
  }
}

// The operations as "code(left, right)", right-only codes without a left.
std::string Rendered(const TControllerCallerCondition& c) {
  std::string r;
  for (const TControllerCallerOperation& op : c.Operations) {
    if (!r.empty()) r += " ";
    // An operation's place in the list is its index, counted from 0, and "#n" refers to it.
    // "10(%[y]) 1(%[x ], #0)" therefore compares x with the result of the negation before it.
    r += std::to_string(op.code) + "(";
    // Value, truth test and negation take their operand on the right, so a left one is not printed
    // for them.
    if (op.code != ocValue && op.code != ocTruth && op.code != ocNot) r += OperandText(op.leftKind, op.left) + ", ";
    r += OperandText(op.rightKind, op.right) + ")";
  }
  return r;
}

class ControllerConditionDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    DemoDbSuite::SetUp();
    // The project gets a journal of its own for each test, from which Warnings() reads what the
    // compiler reported.
    alerts_ = NewAlertJournal();
    project_->SetAlerts(alerts_);
    // The alert controllers may already be registered. The flag remembers who did it, so TearDown
    // removes only what this fixture added.
    ownAlertControllers_ = !ControllerRegistered(kShowAlertControllerName);
    if (ownAlertControllers_) {
      RegisterController(kShowAlertControllerName, Make<TShowAlertController>());
      RegisterController(kSaveAlertControllerName, Make<TSaveAlertController>());
      RegisterController(kGetAlertControllerName, Make<TGetAlertController>());
      RegisterController(kFlushAlertControllerName, Make<TFlushAlertController>());
    }
    // Answers 1 as its result, so a reference to it is true, and its call count shows whether the
    // operand was fetched.
    counter_ = Make<TProbe>([](IParamValues* p) { p->Set_Value(kResultParam, Variant(1)); });
    RegisterController("Тест.Счётчик", counter_);
    // The text of this exception is what the tests look for in the warnings about failed
    // evaluation.
    RegisterController("Тест.Сбой", Make<TProbe>([](IParamValues*) { throw Exception("нет данных"); }));
    probe_ = Make<TProbe>();
    probe_->Set_ObjectName("Тест.Проба");
    RegisterController("Тест.Проба", probe_);
  }
  // The registry outlives a single test, so the names are taken out again. The journal is detached
  // before the base tear-down, while project_ can still be used.
  void TearDown() override {
    for (const char* name : {"Тест.Счётчик", "Тест.Сбой", "Тест.Проба"}) UnregisterController(name);
    if (ownAlertControllers_)
      for (const char* name :
           {kShowAlertControllerName, kSaveAlertControllerName, kGetAlertControllerName, kFlushAlertControllerName})
        UnregisterController(name);
    project_->SetAlerts(nullptr);
    DemoDbSuite::TearDown();
  }

  // Looks the compiler up by its registered name and asks for the interface, the way a caller
  // would reach it, instead of constructing one.
  static Ptr<IControllerConditionCompiler> Compiler() {
    return Query<IControllerConditionCompiler>(CreateController(kConditionCompilerName));
  }
  // The compiled form, or "!" and the error's text.
  static std::string CompileText(const std::string& text, Ptr<TControllerCallerCondition>* kept = nullptr) {
    auto c = Make<TControllerCallerCondition>();
    try {
      const bool any = Compiler()->CompileExpression(text, *c);
      // A successful compilation must report that there is a condition, and Count must agree with
      // the list of operations; otherwise the returned marker matches no expected text.
      if (!any || c->Count != static_cast<int>(c->Operations.size())) return "<count " + std::to_string(c->Count) + ">";
    } catch (const std::exception& e) {
      // After an error the condition must be left empty. Operations written before the faulty part
      // would otherwise be evaluated as if they were the whole condition.
      if (c->Count != 0 || !c->Operations.empty()) return "<half condition>";
      return std::string("!") + e.what();
    }
    // Handed over only on success; after an error the caller's pointer keeps its former value.
    if (kept) *kept = c;
    return Rendered(*c);
  }
  // Reading empties the journal, so each call returns just what was reported since the one before.
  // Tests also call it to discard earlier messages.
  std::vector<std::string> Warnings() {
    std::vector<std::string> r;
    for (const TAlertRecord& a : alerts_->Alerts()) r.push_back(a.message);
    alerts_->Clear();
    return r;
  }
  // A standard caller of the probe over the owner with the condition: did
  // the probe run?
  bool Fires(const std::string& condition, IParamValues* params, const Ptr<IInterface>& owner = nullptr) {
    // A new caller for every text, so no compiled condition is carried over from one case to the
    // next. Without an owner, plain references have nothing to read from.
    auto caller = Make<TStdControllerCaller>(owner, Ptr<IController>(probe_));
    caller->Set_ObjectName("Тест.Проба");
    caller->AddCondition(condition);
    // The probe is shared within a test, so the answer comes from the change in its count and not
    // from the count itself.
    const int before = probe_->calls;
    caller->Perform(params);
    return probe_->calls > before;
  }

  Ptr<IAlertJournal> alerts_;
  bool ownAlertControllers_ = false;
  Ptr<TProbe> counter_, probe_;
};

TEST_F(ControllerConditionDbTest, RegisteredByTheUnitAsOneSharedCompiler) {
  Ptr<IController> a = CreateController(kConditionCompilerName), b = CreateController(kConditionCompilerName);
  ASSERT_TRUE(a);
  // Both lookups must give the same object, and the second registered name below leads to it too,
  // so anything the compiler kept between calls would be shared by its users.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_TRUE(Query<IControllerConditionCompiler>(a));
  EXPECT_TRUE(Query<ICallConditionEvaluator>(a));
  EXPECT_EQ(CreateController(kCompileCallConditionController).get(), a.get());
}

TEST_F(ControllerConditionDbTest, CompiledFormsAndMessages) {
  // The codes as the rows show them: 1 to 7 are =, <>, >, <, >=, <= and <<; 9 is "и", 11 "или", 12
  // "иили", 10 "не"; 0 passes a value on and 8 tests its truth. The first row thus reads as ((x =
  // 1) и y) = 2. References keep the blank before the operator, as in "%[x ]", since they run up
  // to it.
  struct Case {
    const char* text;
    const char* expected;  // the operations, or "!" and the message
  } cases[] = {
      // No precedence: strictly left to right, each result the next left.
      {"%x = 1 и %y = 2", "1(%[x ], i1) 9(#0, %[y ]) 1(#1, i2)"},
      // Groups are written before the operator that uses them.
      {"(%x = 1) и (%y = 2)", "1(%[x ], i1) 1(%[y ], i2) 9(#0, #1)"},
      {"%x = не %y", "!Отсутствует правый аргумент операции"},
      {"%x = (не %y)", "10(%[y]) 1(%[x ], #0)"},
      // A reference ends only at "<", "=", ">", a control character or the end.
      {"%a и %b", "8(%[a и %b])"},
      {"%'a=b' = 1", "1(%['a=b' ], i1)"},
      {"%a\tb=1", "!Неизвестный оператор в строке: b=1"},
      {"%a\x01=1", "1(%[a], i1)"},
      {"5", "8(i5)"},
      {"0", "8(i0)"},
      {"-7", "8(i-7)"},
      {"1.5", "8(f1.5)"},
      {"-.", "8(f0)"},
      {"=5", "0(i5)"},
      {"  = 'x' << %s ", "7('x', %[s])"},
      {"не ''", "10('')"},
      {"'abc' << 'b'", "7('abc', 'b')"},
      {"'b' << 'abc'", "7('b', 'abc')"},
      {"'ABC' = 'abc'", "1('ABC', 'abc')"},
      {"\"a'b\" <> 'c\"d'", "2('a'b', 'c\"d')"},
      {"1 >= 2 <= 3 > 4 < 5", "5(i1, i2) 6(#0, i3) 3(#1, i4) 4(#2, i5)"},
      // Operators in capitals; no word boundaries.
      {"И", "!Отсутствует левый аргумент операции"},
      {"1 И 0", "9(i1, i0)"},
      {"1 ИЛИ 0", "11(i1, i0)"},
      {"1иили0", "12(i1, i0)"},
      {"НЕ 1", "10(i1)"},
      {"NULL", "8(null)"},
      {"%s = Null", "1(%[s ], null)"},
      {"(%a = 1)", "1(%[a ], i1) 8(#0)"},
      {"((%a))", "0(%[a]) 0(#0) 8(#1)"},
      {"=((%a))", "0(%[a]) 0(#0) 0(#1)"},
      // A group that no operator uses writes nothing.
      {"5 (%a = 1)", "8(i5)"},
      {"1.2.3", "!Ошибка при загрузке числа в строке: 1.2.3"},
      {"%A = 1.2.3", "!Ошибка при загрузке числа в строке: %a = 1.2.3"},
      {"5-3", "!'5-3' is not a valid integer value"},
      {"-", "!'-' is not a valid integer value"},
      {"99999999999999999999", "!'99999999999999999999' is not a valid integer value"},
      {"(", "!Не найдена закрывающая скобка: ("},
      {"1 = (2 и (3)", "!Не найдена закрывающая скобка: 1 = (2 и (3)"},
      {"(1 = ')')", "1(i1, ')') 8(#0)"},
      {"'abc", "!Незаконченная строка в выражении"},
      {"1 = \"abc", "!Незаконченная строка в выражении"},
      {"()", "!Отсутствует операция"},
      {"1 = ( )", "!Отсутствует операция"},
      {"== 5", "!Отсутствует левый аргумент операции"},
      {"1 =", "!Отсутствует правый аргумент операции"},
      {"1 = = 2", "!Отсутствует правый аргумент операции"},
      {"1 ~ 2", "!Неизвестный оператор в строке: ~ 2"},
      {"1 = Ж", "!Неизвестный оператор в строке: ж"},
      {"1 = 2)", "!Неизвестный оператор в строке: )"},
      {"", "!Ошибка при разборе строки"},
      {" \t\r\n ", "!Ошибка при разборе строки"},
      {"=", "!Ошибка при разборе строки"},
      {"  =  ", "!Ошибка при разборе строки"},
  };
  // The source text is printed in quotes because several rows differ only in blanks or consist of
  // nothing else.
  for (const Case& c : cases) EXPECT_EQ(CompileText(c.text), c.expected) << "«" << c.text << "»";
}

// An error in a condition goes two ways: as an alert through the project's service and as an
// exception to whoever performs the caller.
TEST_F(ControllerConditionDbTest, CompileErrorIsShownThenRaisedToTheCaller) {
  for (const char* text : {"%X = НЕ %Y", "1.2.3"}) {
    auto caller = Make<TStdControllerCaller>(nullptr, Ptr<IController>(probe_));
    // Adding the text raises nothing even when it is wrong; the error appears when the caller is
    // performed, which is why only that call stands in the try block.
    caller->AddCondition(text);
    std::string error;
    try {
      caller->Perform(NewParams().get());
    } catch (const std::exception& e) {
      error = e.what();
    }
    const std::string expected = std::string(text) == "1.2.3" ? "Ошибка при загрузке числа в строке: 1.2.3"
                                                               : "Отсутствует правый аргумент операции";
    EXPECT_EQ(error, expected) << text;
    // The alert quotes the text in lower case, as the compiler works on it: "%X = НЕ %Y" is
    // reported as "%x = не %y". The second text has no letters to change.
    const std::string lower = std::string(text) == "1.2.3" ? "1.2.3" : "%x = не %y";
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Ошибка при компиляции условия вызова контроллера: " + lower +
                                                   "\r\n" + expected})
        << text;
    // A condition that cannot be compiled must not let the controller run.
    EXPECT_EQ(probe_->calls, 0);
  }
  // Value mode: the text as compiled is the one after the "=".
  EXPECT_EQ(CompileText("  =  'A' ="), "!Отсутствует правый аргумент операции");
  // The leading "=" and the blanks before it are cut off, so the quoted text starts with the two
  // blanks that followed it. The literal appears in lower case here as well.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Ошибка при компиляции условия вызова контроллера:   'a' =\r\n"
                                                 "Отсутствует правый аргумент операции"});
}

TEST_F(ControllerConditionDbTest, EvaluationThroughTheStandardCaller) {
  // Plain references such as %a are read from this owner. The last two entries hold objects
  // wrapping a value, to show that comparison uses the wrapped 7 and "abc".
  Ptr<IParamValues> owner = NewParams({{"a", Variant(1)},
                                       {"b", Variant("Текст")},
                                       {"s", Variant("")},
                                       {"f", Variant(2.5)},
                                       {"box", Variant(Ptr<IInterface>(Make<TIntegerValue>(7)))},
                                       {"boxs", Variant(Ptr<IInterface>(Make<TStringValue>("abc")))}});
  // References that begin with "Параметры:" are read from this bag, which is passed to Perform,
  // and not from the owner.
  Ptr<IParamValues> bag = NewParams({{"Год", Variant(2024)}, {"Код", Variant("x")}});
  // Truth depends on the type: the integer 0 is false, but the string '0' is true because it is
  // not empty. A name the owner lacks reads as null, so "%нет = null" holds while "%нет = 0" does
  // not.
  struct Case {
    const char* text;
    bool fires;
  } cases[] = {
      {"%a = 1", true},
      {"%a = 2", false},
      {"%a <> 2", true},
      {"%f > 2", true},
      {"%f <= 2.4", false},
      {"%b = 'ТЕКСТ'", true},  // texts equal ignoring case
      {"%b > 'тед'", true},
      {"'б' < 'В'", true},  // the user's collation, case ignored
      {"(%a = 1) и (%b = 'текст')", true},
      {"(%a = 1) и (%b = 'другой')", false},
      {"%a = 1 или %a = 2", false},  // ((a = 1) или a) = 2: true = 2 is false
      {"%s = null", true},
      {"%нет = null", true},
      {"%нет = 0", false},
      {"%нет", false},
      {"%box = 7", true},
      {"%boxs << 'xabcx'", true},
      {"%Параметры:Год >= 2024", true},
      {"%Параметры : Год = 2025", false},
      {"%Параметры:Код = 'X' иили %a = 1", false},  // ((Код = 'X') иили a) = 1: false
      {"5", true},
      {"0", false},
      {"'0'", true},
      {"''", false},
      {"не ''", true},
      {"не 'x'", false},
      {"не 0", true},
      {"'abc' << 'b'", true},
      {"'b' << 'abc'", true},
      {"'x' << 'abc'", false},
      {"'' << 'abc'", false},
      {"'ABC' = 'abc'", true},
      {"1 иили 1", false},
      {"1 иили 0", true},
      {"0 или 1", true},
      {"0 и 1", false},
      {"NULL", false},
      {"НЕ NULL", true},
      {"(%a = 1)", true},
      {"((%a))", true},
      {"((%s))", false},
      {"5 (%a = 2)", true},
      {"=0", false},  // value mode: the caller judges the value's truth
      {"=%a", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fires(c.text, bag.get(), owner), c.fires) << "«" << c.text << "»";
  }
  // Missing names, empty strings and null are ordinary input here and must not raise an alert.
  EXPECT_TRUE(Warnings().empty());
  // Two conditions must both hold.
  auto caller = Make<TStdControllerCaller>(owner, Ptr<IController>(probe_));
  caller->AddCondition("%a = 1");
  caller->AddCondition("   ");  // blank: no condition
  // This one is false, since b is "Текст". The probe must stay uncalled although the first
  // condition holds.
  caller->AddCondition("%b = 'нет'");
  const int before = probe_->calls;
  caller->Perform(bag.get());
  EXPECT_EQ(probe_->calls, before);
}

TEST_F(ControllerConditionDbTest, ValueResultsOfOperations) {
  Ptr<TControllerCallerCondition> c;
  // Compiles and evaluates a text, giving both the truth answer and the value of the last
  // operation, which evaluation stores in the condition itself. c keeps the condition of the
  // latest run for the checks at the end.
  auto run = [&](const std::string& text) {
    c = nullptr;
    EXPECT_NE(CompileText(text, &c).substr(0, 1), "!") << text;
    auto caller = Make<TStdControllerCaller>(nullptr, nullptr);
    const bool answer = Compiler()->ExpressionResult(caller.get(), NewParams().get(), *c);
    return std::make_pair(answer, c->Operations.back().result);
  };
  auto [five, fiveValue] = run("=5");
  EXPECT_TRUE(five);
  EXPECT_EQ(fiveValue.type(), VarType::Integer);
  EXPECT_EQ(fiveValue.AsInt(), 5);
  // "<<" finds the shorter text on either side and gives its position counted from 1: "b" is the
  // second character of "abc", so both orders give 2. A position is not 0, hence the true answer.
  for (const char* text : {"'abc' << 'b'", "'b' << 'abc'"}) {
    auto [answer, value] = run(text);
    EXPECT_TRUE(answer) << text;
    EXPECT_EQ(value.type(), VarType::Integer) << text;
    EXPECT_EQ(value.AsInt(), 2) << text;
  }
  // The search is defined for texts; with two integers the result is null, and null counts as
  // false.
  auto [number, numberValue] = run("=1 << 2");
  EXPECT_FALSE(number);
  EXPECT_TRUE(numberValue.IsNull());
  auto [text, textValue] = run("= 'Да'");
  EXPECT_TRUE(text);
  EXPECT_EQ(textValue.AsString(), "Да");
  // A nil caller is refused before any operation runs.
  EXPECT_THROW(Compiler()->ExpressionResult(nullptr, nullptr, *c), EIllegalArgumentException);
  // The value of the last successful run is still there, which shows that the refused call did not
  // touch the operations.
  EXPECT_EQ(c->Operations.back().result.AsString(), "Да");
}

TEST_F(ControllerConditionDbTest, RightSideIsFetchedOnlyWhenNeeded) {
  Ptr<IParamValues> bag = NewParams({{"a", Variant(1)}});
  // In the first row a is 1, so "a = 2" is false and "и" is settled without fetching the counter.
  // "иили" needs both sides to answer, so its right side is fetched in any case.
  struct Case {
    const char* text;
    bool fires;
    int counted;  // calls of the counting reference
  } cases[] = {
      {"%Параметры:a = 2 и %Контроллер:Тест.Счётчик", false, 0},
      {"%Параметры:a = 1 и %Контроллер:Тест.Счётчик", true, 1},
      {"%Параметры:a = 1 или %Контроллер:Тест.Счётчик", true, 0},
      {"%Параметры:a = 2 или %Контроллер:Тест.Счётчик", true, 1},
      // The operations of a right-hand group have lower indexes: they run.
      {"(%Параметры:a = 2) и (%Контроллер:Тест.Счётчик = 1)", false, 1},
      {"(%Параметры:a = 1) или (%Контроллер:Тест.Счётчик = 1)", true, 1},
      {"%Параметры:a = 2 иили %Контроллер:Тест.Счётчик", true, 1},
  };
  for (const Case& c : cases) {
    // Reset for each row, because the expected number is that of a single evaluation.
    counter_->calls = 0;
    EXPECT_EQ(Fires(c.text, bag.get()), c.fires) << c.text;
    EXPECT_EQ(counter_->calls, c.counted) << c.text;
  }
}

TEST_F(ControllerConditionDbTest, FailingReferenceAnswersFalseWithAWarning) {
  Ptr<IParamValues> bag = NewParams({{"a", Variant(1)}});
  // Through a described connection: the caller is named after its controller.
  auto events = Make<TEvents>();
  auto list = Make<TArrayList>();
  // Two conditions fail while fetching a reference, one directly and one inside a group. The third
  // names a controller that does not exist, but its left side already decides the "или".
  for (const char* condition : {"%Контроллер:Тест.Сбой = 1", "(%Параметры:a = 1) и (%Контроллер:Тест.Сбой = 1)",
                                "%Параметры:a = 1 или %Контроллер:Тест.Нет"}) {
    auto def = Make<TControllerConnectionDefImpl>();
    def->Set_PointName("Событие");
    // All three connections lead to the same probe, so its count tells how many conditions held.
    def->Set_ControllerName("Тест.Проба");
    def->Set_Condition(condition);
    list->Add(Variant(Ptr<IControllerConnectionDef>(def)));
  }
  Ptr<IList> made = ConnectControllers(Ptr<IInterface>(static_cast<IObject*>(events.get())), nullptr, list.get());
  ASSERT_EQ(made->Count(), 3);
  // One event runs the three connections in turn. A failure in a condition ends in an alert and
  // neither stops the later connections nor reaches this call.
  events->FireEvent("Событие", bag.get());
  // The third holds before its failing right side is needed.
  EXPECT_EQ(probe_->calls, 1);
  const std::string head = "Ошибка при вычислении условия вызова контроллера Тест.Проба: \r\n";
  // Two alerts for three connections: the third one never fetched its missing controller.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{head + "нет данных", head + "нет данных"}));
  // A reference to a controller that is not there fails the same way.
  EXPECT_FALSE(Fires("%Контроллер:Тест.Нет", bag.get()));
  const std::vector<std::string> w = Warnings();
  ASSERT_EQ(w.size(), 1u);
  // Only the heading is compared exactly; for the rest it is enough that the missing name is
  // mentioned.
  EXPECT_EQ(w[0].rfind(head, 0), 0u) << w[0];
  EXPECT_NE(w[0].find("Тест.Нет"), std::string::npos) << w[0];
}

TEST_F(ControllerConditionDbTest, PerformEmptiesACondition) {
  Ptr<TControllerCallerCondition> c;
  ASSERT_EQ(CompileText("0", &c), "8(i0)");
  auto caller = Make<TStdControllerCaller>(nullptr, nullptr);
  // The condition must be false to begin with, so that the later true answer can only come from
  // emptying it.
  EXPECT_FALSE(Compiler()->ExpressionResult(caller.get(), nullptr, *c));
  Ptr<IController> controller = CreateController(kConditionCompilerName);
  controller->Perform(NewParams({{kConditionObjectParam, Variant(Ptr<IInterface>(static_cast<IObject*>(c.get())))}}).get());
  EXPECT_EQ(c->Count, 0);
  // An empty condition holds, so emptying one means that the call is no longer restricted.
  EXPECT_TRUE(Compiler()->ExpressionResult(caller.get(), nullptr, *c));
  // The text under "Условие" is not compiled.
  c->Count = 1;
  // Gives the condition an operation again, keeping Count and the list in step, so the second
  // Perform has something to empty.
  c->Operations.resize(1);
  controller->Perform(NewParams({{kConditionObjectParam, Variant(Ptr<IInterface>(static_cast<IObject*>(c.get())))},
                                 {"Условие", Variant("1.2.3")}})
                          .get());
  // Had the text been compiled, "1.2.3" would have raised an error and left an alert; the
  // condition is emptied and the journal stays clean.
  EXPECT_EQ(c->Count, 0);
  EXPECT_TRUE(Warnings().empty());
  EXPECT_THROW(controller->Perform(NewParams().get()), Exception);
  // An object of another kind under the right name is refused with its own exception type, unlike
  // the missing entry above.
  EXPECT_THROW(controller->Perform(NewParams({{kConditionObjectParam, Variant(Ptr<IInterface>(NewParams()))}}).get()),
               EIllegalArgumentException);
}

// A node has the form <!--%expression%--fallback-->. The first "%" belongs to the node, so in
// "%%Алиас%" the second one starts the reference. The value replaces the whole node, and the
// fallback is used when the expression cannot be computed.
TEST_F(ControllerConditionDbTest, ValueModeComputesTheLayersConditionalNodes) {
  Ptr<ILayer> opened = OpenLayerWhere(*manager_, "НСИ.ВидыРасходов", {}, {});
  auto* layer = dynamic_cast<TLayer*>(opened.get());
  ASSERT_TRUE(layer);
  // The position 29 counts characters and not bytes; the Cyrillic letters before "узел" would make
  // a byte offset larger. In the row with "= 'нси.видырасходов'" the comparison holds, so the
  // fallback "нет" is not used.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[<!--%%Алиас%-->]", "[НСИ.ВидыРасходов]"},
      {"[<!--%'a' << 'cab'%-->]", "[2]"},
      // "Строка" is the text itself: "узел" is its 29th character on.
      {"[<!--%%Параметры:Строка << 'узел'%-->]", "[29]"},
      {"[<!--%%Параметры:ПодстановкаКонстант%-->]", "[True]"},
      {"[<!--%%Алиас = 'нси.видырасходов'%--нет-->]", "[True]"},
      {"[<!--%%Нет%--нет-->]", "[нет]"},
      {"[<!--%1.2.3%--нет-->]", "[нет]"},
      {"[<!--%%Контроллер:Тест.Сбой%--нет-->]", "[нет]"},
  };
  // Failures inside an expression do not escape this call; they show only as the fallback text and
  // as an alert.
  for (const Case& c : cases) EXPECT_EQ(layer->ReplaceConstsInText(c.text), c.expected) << c.text;
  const std::vector<std::string> w = Warnings();
  const std::string head = "Ошибка при вычислении условия вызова контроллера НСИ.ВидыРасходов: \r\n";
  // One alert for each of the three failing rows, in their order. The compile error carries no
  // layer name, because its heading quotes the text instead. A layer refuses an unknown property,
  // unlike the parameter owner above, where it reads as null.
  EXPECT_EQ(w, (std::vector<std::string>{
                   head + "TLayer.Get_PropValue: неизвестное свойство \"Нет\"",
                   "Ошибка при компиляции условия вызова контроллера: 1.2.3\r\nОшибка при загрузке числа в строке: 1.2.3",
                   head + "нет данных"}));
}

TEST_F(ControllerConditionDbTest, DemoConnectionsFireByTheirConditions) {
  // The two described connections of "НСИ.Организации" on its extended
  // context: for each record only the one whose condition holds writes.
  struct Case {
    const char* inn;
    const char* expected;
  } cases[] = {
      {"7701000001", "Вид: департамент"},
      {"7701000002", "Вид: управление"},
      {"7701000003", "Вид: управление"},
      {"7709999999", "Вид: <ВидОрганизации>"},  // no record: none holds
  };
  for (const Case& c : cases) {
    // Restricts the layer to one organisation, so the conditions are judged on that record. The
    // last number matches none and leaves the layer without a current record.
    Ptr<ILayer> opened = OpenLayerWhere(*manager_, "НСИ.Организации", {"ИНН"}, {c.inn});
    auto* layer = dynamic_cast<TLayer*>(opened.get());
    ASSERT_TRUE(layer) << c.inn;
    // The placeholder is replaced by what the connected controller wrote. If neither condition
    // holds nothing is written, and the placeholder stays in the text as it was.
    EXPECT_EQ(layer->ReplaceConstsInText("Вид: <ВидОрганизации>"), c.expected) << c.inn;
    // The layer's own context is not changed.
    EXPECT_FALSE(layer->GetContextParams()->Has("ВидОрганизации")) << c.inn;
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ControllerConditionDbTest, HostileTexts) {
  // A long chain: one operation per operator.
  std::string chain;
  // Gives 100000 operators and 100001 operands, and therefore 100000 operations; the first joins
  // two ones and the last brings in the 0.
  for (int i = 0; i < 100000; ++i) chain += "1 и ";
  chain += "0";
  Ptr<TControllerCallerCondition> c;
  ASSERT_EQ(CompileText(chain, &c).substr(0, 9), "9(i1, i1)");
  EXPECT_EQ(c->Count, 100000);
  // The result is passed along the whole chain, and the final 0 makes it false.
  EXPECT_FALSE(Fires(chain, nullptr));
  // A long reference and a long literal.
  const std::string longRef = "%" + std::string(1 << 20, 'x') + " = '" + std::string(1 << 20, 'y') + "'";
  EXPECT_FALSE(Fires(longRef, nullptr));
  // Nesting: deep enough is read, deeper is refused without exhausting the stack.
  auto nested = [](int depth, const std::string& inner) {
    // Puts the same number of opening and closing brackets around the inner text, so depth is the
    // one thing that varies.
    return std::string(static_cast<std::size_t>(depth), '(') + inner + std::string(static_cast<std::size_t>(depth), ')');
  };
  EXPECT_TRUE(Fires(nested(200, "1"), nullptr));
  EXPECT_EQ(CompileText(nested(100000, "1")), std::string("!") + kTooDeepNestingText);
  // One level above the limit is already refused, which pins down the boundary; the 100000 levels
  // before it show that the refusal does not depend on the stack.
  EXPECT_EQ(CompileText(nested(kMaxTextNesting + 1, "1")), std::string("!") + kTooDeepNestingText);
  const std::string open(100000, '(');
  // With no closing bracket at all, the missing one is reported rather than the depth.
  EXPECT_EQ(CompileText(open), "!Не найдена закрывающая скобка: " + open);
  // Discards the alerts collected so far, so that the count at the end covers just the texts
  // below.
  Warnings();
  // NUL and other control characters between lexemes are blanks; odd bytes
  // are no operators.
  EXPECT_EQ(CompileText(std::string("1\0и\x01\x7f", 6) + " 1"), "!Неизвестный оператор в строке: \x7f 1");
  // The explicit length of 7 is needed because the text contains a NUL, at which the string would
  // otherwise end; "и" takes two of these bytes.
  EXPECT_EQ(CompileText(std::string("1\0и\x1f 1", 7)), "9(i1, i1)");
  // Bytes that form no valid character must come back unchanged in the message.
  EXPECT_EQ(CompileText("1 = \xff\xfe"), "!Неизвестный оператор в строке: \xff\xfe");
  EXPECT_EQ(CompileText("1 = \xd0"), "!Неизвестный оператор в строке: \xd0");
  // The NUL ends the reference "%a", so "b" stands where an operator is expected.
  EXPECT_EQ(CompileText(std::string("%a\0b", 4)), "!Неизвестный оператор в строке: b");
  // Unclosed quotes: a literal fails, a reference runs to the end, a group
  // does not close.
  EXPECT_EQ(CompileText("'abc"), "!Незаконченная строка в выражении");
  EXPECT_EQ(CompileText("\"abc"), "!Незаконченная строка в выражении");
  // Inside the unclosed quote the "=" no longer ends the reference, so the rest of the text
  // becomes part of its name and this compiles.
  EXPECT_EQ(CompileText("%'a = 1"), "8(%['a = 1])");
  // The closing bracket lies inside an unfinished literal and does not count.
  EXPECT_EQ(CompileText("(')"), "!Не найдена закрывающая скобка: (')");
  // Of the nine texts since the journal was emptied, two compile and seven fail, with one alert
  // for each failure.
  EXPECT_EQ(Warnings().size(), 7u);
}

}  // namespace
}  // namespace vt
