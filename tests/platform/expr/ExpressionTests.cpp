/*
 * Checks the expression language from text to result: syntax errors with their positions,
 * operators, null logic, comparisons across types and functions. A text is compiled once into an
 * object that knows its identifiers by index; evaluation then asks a callback for the value at
 * each index it needs. CompileFilter gives a verdict through Test, CompileExpression a value
 * through Evaluate, and CreateExpressionList lets a binder settle each identifier before values
 * are asked for. Registered functions are shared state, so the tests that add some also remove
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/core/GlobalState.h"
#include "platform/expr/Expression.h"

namespace vt {
namespace {

// Values are given in the order in which identifiers first appear in the text, since the callback
// receives that index. With too few values, at() throws instead of reading past the end.
Variant Eval(const std::string& text, std::vector<Variant> values = {}) {
  auto e = CompileExpression(text);
  return e->Evaluate([&](int i) { return values.at(static_cast<std::size_t>(i)); });
}

struct SyntaxCase {
  const char* text;
  int position;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << (*c.text ? c.text : "(empty)"); }
class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, NamePosition) {
  const SyntaxCase& c = GetParam();
  try {
    CompileFilter(c.text);
    FAIL() << "no error for " << c.text;
  } catch (const EExpressionError& e) {
    // The position is checked both as a number and inside the message, so the two can't drift
    // apart.
    EXPECT_EQ(e.Position(), c.position) << c.text << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("позиции " + std::to_string(c.position)), std::string::npos) << e.what();
  }
}

// Positions count from 1. A text that ends too early reports the place just past its end: "(A = 1"
// has 6 characters and gives 7. An unclosed quote or bracket reports where it was opened, so "A =
// 'abc" gives 5.
INSTANTIATE_TEST_SUITE_P(Filters, SyntaxErrors,
                         ::testing::Values(SyntaxCase{"", 1}, SyntaxCase{"A = ", 5}, SyntaxCase{"(A = 1", 7},
                                           SyntaxCase{"A = 'abc", 5}, SyntaxCase{"A = 1)", 6},
                                           SyntaxCase{"Поле = #", 8},  // counted in characters
                                           SyntaxCase{"A between 1 or 2", 13}, SyntaxCase{"A is 5", 6},
                                           SyntaxCase{"A in [1,2", 10}, SyntaxCase{"Нет(1)", 1},
                                           SyntaxCase{"A = 1 and", 10}, SyntaxCase{"12abc = 1", 1},
                                           SyntaxCase{"A not 5", 7}, SyntaxCase{"[Поле = 1", 1}));

TEST(Expression, IdentifiersInOrderOfFirstAppearanceIgnoringCase) {
  auto e = CompileFilter("(Сумма > 0) and (Код = 1) or (СУММА < 10) and [Дата открытия] is null");
  ASSERT_EQ(e->Identifiers(), (std::vector<std::string>{"Сумма", "Код", "Дата открытия"}));
  EXPECT_EQ(e->IndexOf("сумма"), 0);
  EXPECT_EQ(e->IndexOf("Нет"), -1);
  // Index 2 appears only in "is null", while index 0 is also compared with numbers.
  EXPECT_TRUE(e->IsOnlyNullTested(2));
  EXPECT_FALSE(e->IsOnlyNullTested(0));
}

TEST(Expression, Arithmetic) {
  EXPECT_EQ(Eval("1 + 2 * 3").AsInt(), 7);
  EXPECT_EQ(Eval("(1 + 2) * 3").AsInt(), 9);
  EXPECT_EQ(Eval("7 div 2").AsInt(), 3);
  EXPECT_EQ(Eval("7 mod 4").AsInt(), 3);
  // Division truncates toward zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(Eval("-7 div 2").AsInt(), -3);
  EXPECT_DOUBLE_EQ(Eval("7 / 2").AsDouble(), 3.5);
  EXPECT_EQ(Eval("2 - -3").AsInt(), 5);
  EXPECT_EQ(Eval("'10' + 5").AsString(), "105");  // a text joins
  EXPECT_EQ(Eval("'10' * 5").AsInt(), 50);
  // The sum is one above the largest 64-bit integer, so the result changes to floating point.
  EXPECT_EQ(Eval("9223372036854775807 + 1").type(), VarType::Float);  // no silent wrap
  EXPECT_THROW(Eval("1 / 0"), EExpressionError);
  EXPECT_THROW(Eval("1 div 0"), EExpressionError);
  EXPECT_THROW(Eval("'abc' * 2"), EExpressionError);
}

TEST(Expression, TextModAndDivCountCharacters) {
  // On a text, mod n keeps the last n characters and div n drops them. With n = 2, "АБВГД" splits
  // into "АБВ" and "ГД"; a text shorter than n comes back whole from mod.
  EXPECT_EQ(Eval("'АБВГД' mod 2").AsString(), "ГД");
  EXPECT_EQ(Eval("'АБВГД' div 2").AsString(), "АБВ");
  EXPECT_EQ(Eval("'АБ' mod 5").AsString(), "АБ");
}

TEST(Expression, NullPropagatesAndFiltersFailOnUnknown) {
  EXPECT_TRUE(Eval("A + 1", {Variant::Null()}).IsNull());
  EXPECT_TRUE(Eval("A = 1", {Variant::Null()}).IsNull());
  EXPECT_TRUE(Eval("A = 1", {Variant()}).IsNull());  // unassigned counts as null
  EXPECT_TRUE(Eval("not (A = 1)", {Variant::Null()}).IsNull());
  // Unknown gives way when the other operand decides alone: false settles an "and", true settles
  // an "or".
  EXPECT_FALSE(Eval("(A = 1) and false", {Variant::Null()}).AsBool());
  EXPECT_TRUE(Eval("(A = 1) or true", {Variant::Null()}).AsBool());
  EXPECT_TRUE(Eval("A in [1, NULL]", {Variant(2)}).IsNull());
  EXPECT_TRUE(Eval("A in [1, NULL]", {Variant(1)}).AsBool());
  auto f = CompileFilter("A <> 1");
  // Test turns an unknown result into false, where Evaluate would return null.
  EXPECT_FALSE(f->Test([](int) { return Variant::Null(); }));
  EXPECT_TRUE(f->Test([](int) { return Variant(2); }));
  // A filter may end in a number, with 3 counting as true, but a text such as "x" gives no verdict
  // and throws.
  EXPECT_THROW(CompileFilter("A")->Test([](int) { return Variant("x"); }), EExpressionError);
  EXPECT_TRUE(CompileFilter("A")->Test([](int) { return Variant(3); }));
}

TEST(Expression, TextComparisonKeepsCaseLikeIgnoresIt) {
  EXPECT_FALSE(Eval("'Абв' = 'абв'").AsBool());
  EXPECT_TRUE(Eval("UPPER('Абв') = 'АБВ'").AsBool());
  EXPECT_TRUE(Eval("LOWER('ÄБВ') = 'äбв'").AsBool());
  // Both "_" and "?" stand for exactly one character.
  EXPECT_TRUE(Eval("'Абв' like 'аБ_'").AsBool());
  EXPECT_TRUE(Eval("'Абв' like 'а?в'").AsBool());
  EXPECT_TRUE(Eval("'Абв' not like 'б%'").AsBool());
  EXPECT_TRUE(Eval("'a%b' like 'a%'").AsBool());
  EXPECT_TRUE(Eval("'' like '%'").AsBool());
  EXPECT_FALSE(Eval("'abc' like 'ab'").AsBool());
  EXPECT_TRUE(Eval("'b' > 'a'").AsBool());
  EXPECT_TRUE(Eval("'It''s' = \"It's\"").AsBool());
}

TEST(Expression, MixedTypesCompare) {
  EXPECT_TRUE(Eval("A = '5'", {Variant(5)}).AsBool());
  EXPECT_TRUE(Eval("A < '10'", {Variant(9)}).AsBool());  // as numbers, not texts
  EXPECT_TRUE(Eval("A = 1", {Variant(true)}).AsBool());
  EXPECT_TRUE(Eval("A = TRUE", {Variant(1)}).AsBool());
  Variant date = Variant::FromDate(EncodeDate(2024, 1, 31));
  EXPECT_TRUE(Eval("D = '31.01.2024'", {date}).AsBool());
  EXPECT_TRUE(Eval("D > '2024-01-30'", {date}).AsBool());
  EXPECT_TRUE(Eval("D between '01.01.2024' and '31.12.2024'", {date}).AsBool());
  // A text in double quotes is read as a date here just as one in single quotes.
  EXPECT_FALSE(Eval("D < \"01.01.2024\"", {date}).AsBool());
}

TEST(Expression, BetweenAndInForms) {
  EXPECT_TRUE(Eval("5 between 1 and 5").AsBool());
  EXPECT_TRUE(Eval("6 not between 1 and 5").AsBool());
  EXPECT_TRUE(Eval("'b' between 'a' and 'c'").AsBool());
  EXPECT_TRUE(Eval("3 in (1, 2, 3)").AsBool());
  EXPECT_TRUE(Eval("3 not in [1, 2]").AsBool());
  EXPECT_FALSE(Eval("3 in []").AsBool());
  // A text on the right of "in" is taken as a comma-separated list.
  EXPECT_TRUE(Eval("'x' in 'a,x'").AsBool());
  // The first "and" belongs to "between", the second joins two conditions.
  EXPECT_TRUE(Eval("A between 1 and 3 and B = 2", {Variant(2), Variant(2)}).AsBool());
}

TEST(Expression, TernaryAndColonDivision) {
  EXPECT_EQ(Eval("1 > 0 ? 'a' : 'b'").AsString(), "a");
  EXPECT_EQ(Eval("1 < 0 ? 'a' : 1 < 2 ? 'c' : 'd'").AsString(), "c");
  // The colon inside the parentheses divides, 9 : 2 = 4 without a fraction; the one outside
  // separates the branches.
  EXPECT_EQ(Eval("1 > 0 ? (9 : 2) : 0").AsInt(), 4);
  // The colon divides whole numbers and "^" gives the remainder: 215 : 10 = 21, then 21 ^ 10 = 1.
  EXPECT_EQ(Eval("215 : 10 ^ 10").AsInt(), 1);
  // A null condition does not hold, so the second branch is taken.
  EXPECT_TRUE(Eval("NULL ? 1 : 2").AsInt() == 2);
}

TEST(Expression, FunctionsAndRegistry) {
  EXPECT_EQ(Eval("Substr('Привет', 2, 3)").AsString(), "рив");
  EXPECT_EQ(Eval("Length('Привет')").AsInt(), 6);
  EXPECT_EQ(Eval("Pos('ив', 'Привет')").AsInt(), 3);
  // Halves round away from zero, while Trunc below just cuts the fraction.
  EXPECT_EQ(Eval("Round(-2.5)").AsInt(), -3);
  EXPECT_EQ(Eval("Trunc(-2.7)").AsInt(), -2);
  EXPECT_EQ(Eval("IsNull(A, 7)", {Variant::Null()}).AsInt(), 7);
  EXPECT_TRUE(Eval("IsNull(A)", {Variant::Null()}).AsBool());
  // Min and List skip nulls instead of becoming null.
  EXPECT_EQ(Eval("Min(3, NULL, 1)").AsInt(), 1);
  EXPECT_EQ(Eval("List(1, NULL, 'a')").AsString(), "1,a");
  // Only the chosen branch of IIF runs.
  EXPECT_EQ(Eval("IIF(1 = 1, 1, 1 / 0)").AsInt(), 1);

  // By default an unknown function is an error at compile time, so it must be registered before
  // the text is compiled.
  EXPECT_THROW(CompileExpression("ВзятьИзСингл(\"Слой\",\"Поле\",\"Ключ\",1,\"\",-1)"), EExpressionError);
  std::vector<std::string> seen;
  // The handler refers to the local "seen", so it must be gone from the registry before this test
  // returns; FreeGlobalVars below drops it and keeps built-in functions such as upper.
  RegisterExprFunction("ВзятьИзСингл", 6, 6, [&](const std::vector<Variant>& a) {
    seen.push_back(a[0].AsString());
    return Variant(42);
  });
  EXPECT_EQ(Eval("взятьизсингл(\"Слой\",\"Поле\",\"Ключ\",1,\"\",-1) + 1").AsInt(), 43);
  EXPECT_EQ(seen, std::vector<std::string>{"Слой"});
  EXPECT_THROW(CompileExpression("ВзятьИзСингл(1)"), EExpressionError);  // argument count
  FreeGlobalVars();
  EXPECT_FALSE(IsExprFunctionRegistered("ВзятьИзСингл"));
  EXPECT_TRUE(IsExprFunctionRegistered("upper"));

  TCompileOptions lax;
  // With this option the name is looked up at evaluation: the same compiled object throws before
  // the registration and works after it.
  lax.AllowUnknownFunctions = true;
  auto late = CompileExpression("Позже(A)", lax);
  EXPECT_EQ(late->Identifiers(), std::vector<std::string>{"A"});
  EXPECT_THROW(late->Evaluate([](int) { return Variant(1); }), EExpressionError);
  RegisterExprFunction("Позже", 1, 1, [](const std::vector<Variant>& a) { return a[0]; });
  EXPECT_EQ(late->Evaluate([](int) { return Variant(5); }).AsInt(), 5);
  // Leaves the registry as it was for tests that run later.
  EXPECT_TRUE(UnregisterExprFunction("позже"));
}

TEST(ExpressionList, BindersGiveKindsConstantsAndValues) {
  // As a control rule: TRUE/FALSE-like constants by the binder, fields by kind.
  std::vector<std::string> bound;
  auto list = CreateExpressionList("(Сумма >= Лимит) and (Имя <> '') and (Дата is null or ЕСТЬ = 1)",
                                   [&](TExprIdentifier& id) {
                                     bound.push_back(id.Name);
                                     if (id.Name == "ЕСТЬ") {
                                       id.IsConstant = true;
                                       id.Value = Variant(1);
                                     } else if (id.Name == "Имя") {
                                       // The binder runs once per identifier, in order of first
                                       // appearance. "Дата" arrives with its kind already set by
                                       // the null test, so the Unset branch passes it by.
                                       id.Kind = TExprOperandKind::Text;
                                     } else if (id.Kind == TExprOperandKind::Unset) {
                                       id.Kind = TExprOperandKind::Number;
                                     }
                                   });
  EXPECT_EQ(bound, (std::vector<std::string>{"Сумма", "Лимит", "Имя", "Дата", "ЕСТЬ"}));
  EXPECT_EQ(list->Identifier(3).Kind, TExprOperandKind::NullTest);
  std::vector<std::string> asked;
  Variant r = CalcExpressionList(*list, [&](const TExprIdentifier& id) -> Variant {
    asked.push_back(id.Name);
    if (id.Name == "Сумма") return Variant("150");  // text converted for a number operand
    if (id.Name == "Лимит") return Variant(100);
    if (id.Name == "Имя") return Variant(7);
    return Variant::Null();
  });
  EXPECT_TRUE(r.AsBool());
  // The binder gave this identifier a constant value, so the evaluation must not ask for it.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "ЕСТЬ"), 0);
  EXPECT_THROW(CalcExpressionList(*list, [](const TExprIdentifier&) { return Variant("abc"); }), EExpressionError);

  // A binder that rejects an identifier stops the creation.
  EXPECT_THROW(CreateExpressionList("Нет + 1",
                                    [](TExprIdentifier& id) {
                                      throw Exception("поле с именем " + id.Name + " не найдено");
                                    }),
               Exception);
}

TEST(ExpressionList, ConcurrentEvaluationOfOneCompiledFilter) {
  auto f = CompileFilter("(A mod 3 = 0) and (B like 'x%')");
  std::vector<std::thread> threads;
  std::atomic<int> passed{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i)
        if (f->Test([&](int k) { return k == 0 ? Variant(i) : Variant(t % 2 ? "xa" : "ya"); })) ++passed;
    });
  for (auto& th : threads) th.join();
  // Only threads 1 and 3 supply "xa", which matches 'x%', and each finds 100 multiples of 3 among
  // 0 to 299. All threads are joined before the count is read.
  EXPECT_EQ(passed.load(), 2 * 100);
}

}  // namespace
}  // namespace vt
