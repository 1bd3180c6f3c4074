/*
 * Checks how conditions are built, from operation codes or from text, and how they turn into SQL.
 * Both ways end in the same condition objects, and GetSQL gives the text together with the list of
 * named values. A value leaves as a placeholder and its content stays out of the text, while a
 * field name is written into the text and is therefore checked on entry. The fixture's helpers
 * make operands, combine them and compare text and parameters in one step; bad input is expected
 * to raise EConditionError.
 */
#include <gtest/gtest.h>

#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Nesting.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

using Params = std::vector<std::pair<std::string, Variant>>;

class ConditionsTest : public ::testing::Test {
 protected:
  // The test framework makes a new fixture object for each test, so each starts with its own
  // constructor.
  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();

  // Wrapped in a Variant so that fields, values and nested conditions can share one operand list.
  Variant F(const std::string& name) { return Variant(cc->FieldOperand(name)); }
  Ptr<IDocCondition> Op(int code, std::vector<Variant> ops) { return cc->Operation(code, ops); }
  static Params P(std::initializer_list<std::pair<const char*, Variant>> l) {
    Params r;
    for (auto& [n, v] : l) r.emplace_back(n, v);
    return r;
  }
  void ExpectSql(IDocCondition* c, const std::string& text, const Params& params) {
    TSqlCondition s = c->GetSQL();
    EXPECT_EQ(s.text, text);
    // The loop below indexes both lists, so a difference in length has to stop here. ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(s.params.size(), params.size()) << s.text;
    for (size_t i = 0; i < params.size(); ++i) {
      EXPECT_EQ(s.params[i].first, params[i].first) << s.text;
      EXPECT_EQ(s.params[i].second, params[i].second) << s.text << " #" << i;
    }
  }
};

TEST_F(ConditionsTest, ComparisonsRenderPlaceholdersAndValues) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {coNotEqual, "A <> :p1"},  {coEqual, "A = :p1"},         {coGreater, "A > :p1"},
      {coGreaterOrEqual, "A >= :p1"}, {coLess, "A < :p1"},      {coLessOrEqual, "A <= :p1"},
      {coLike, "A LIKE :p1"},    {coStarting, "A STARTING WITH :p1"}, {coContaining, "A CONTAINING :p1"},
  };
  for (const auto& c : cases) {
    // The same field and value serve all nine operators, so just the operator may differ in the
    // text.
    auto cond = Op(c.code, {F("A"), Variant(42)});
    EXPECT_EQ(cond->OperationCode(), c.code);
    ExpectSql(cond.get(), c.text, P({{"p1", Variant(42)}}));
  }
}

TEST_F(ConditionsTest, NestedAndOrWithNullTests) {
  auto eq = Op(coEqual, {F("LayerVersion"), Variant(5)});
  auto isNull = Op(coIsNull, {F("TaskRef")});
  auto notNull = Op(coIsNotNull, {F("AcceptDate")});
  auto orC = Op(coOr, {Variant(eq), Variant(isNull)});
  auto andC = Op(coAnd, {Variant(orC), Variant(notNull)});
  // AND binds tighter than OR, so without the parentheses a row with LayerVersion = 5 would pass
  // even when AcceptDate is null. Null tests bind no value, which leaves one parameter for three
  // comparisons.
  ExpectSql(andC.get(), "(LayerVersion = :p1 OR TaskRef IS NULL) AND AcceptDate IS NOT NULL",
            P({{"p1", Variant(5)}}));

  auto notC = Op(coNot, {Variant(andC)});
  auto top = Op(coOr, {Variant(Op(coEqual, {F("ID"), Variant("x")})), Variant(notC)});
  // Numbers are given while rendering, from left to right, and are not stored in the condition:
  // the 5 that was p1 in andC alone becomes p2 here, after "x".
  ExpectSql(top.get(),
            "ID = :p1 OR NOT ((LayerVersion = :p2 OR TaskRef IS NULL) AND AcceptDate IS NOT NULL)",
            P({{"p1", Variant("x")}, {"p2", Variant(5)}}));
  EXPECT_EQ(andC->OperandCount(), 2);
  EXPECT_EQ(andC->Operand(0)->Kind(), okCondition);
}

TEST_F(ConditionsTest, InListFromCommaTextArrayOrSingleValue) {
  // Text is split at commas and trimmed. The items remain text, so "1, 2,3" binds the strings "1",
  // "2" and "3" and not numbers.
  ExpectSql(Op(coIn, {F("Kind"), Variant("1, 2,3")}).get(), "Kind IN (:p1, :p2, :p3)",
            P({{"p1", Variant("1")}, {"p2", Variant("2")}, {"p3", Variant("3")}}));
  // Double quotes protect the comma inside a name, so this makes two items and not three.
  ExpectSql(Op(coIn, {F("Name"), Variant("\"Иванов, И.\",Петров")}).get(), "Name IN (:p1, :p2)",
            P({{"p1", Variant("Иванов, И.")}, {"p2", Variant("Петров")}}));
  // A single value that is not text becomes a list of one, and a zero counts as a value.
  ExpectSql(Op(coIn, {F("LayerVersion"), Variant(0)}).get(), "LayerVersion IN (:p1)", P({{"p1", Variant(0)}}));
  ExpectSql(Op(coIn, {F("ID"), Variant::ArrayOf({Variant(7), Variant(8)})}).get(), "ID IN (:p1, :p2)",
            P({{"p1", Variant(7)}, {"p2", Variant(8)}}));
  // Nothing is left after splitting and trimming, and an empty IN list is not valid SQL.
  EXPECT_THROW(Op(coIn, {F("ID"), Variant(" , ")}), EConditionError);
}

TEST_F(ConditionsTest, BetweenAndAliasedFields) {
  auto f = cc->FieldOperand("ID", "ld");
  // The alias is put before the field with a dot. BETWEEN takes three operands, the field and two
  // bounds, and binds the bounds in the order given.
  ExpectSql(Op(coBetween, {Variant(f), Variant(1200000), Variant(1209999)}).get(), "ld.ID BETWEEN :p1 AND :p2",
            P({{"p1", Variant(1200000)}, {"p2", Variant(1209999)}}));
}

TEST_F(ConditionsTest, ValueWithQuotesOrSqlStaysAParameter) {
  // The quote, the semicolon and the comment dashes would end or change a statement if pasted into
  // it. As a bound value the text must come through unchanged.
  const char* evil = "x' OR '1'='1'; DROP TABLE Layers; --";
  auto c = Op(coEqual, {F("Name"), Variant(evil)});
  ExpectSql(c.get(), "Name = :p1", P({{"p1", Variant(evil)}}));
  // Inside a literal a doubled quote stands for one, so the bound value reads O'Brien, and the
  // semicolon and dashes after it are plain characters.
  auto parsed = cc->ParseCondition("Name = 'O''Brien; drop table x --'");
  ExpectSql(parsed.get(), "Name = :p1", P({{"p1", Variant("O'Brien; drop table x --")}}));
  // In list text an apostrophe has no special meaning, and the double quotes are removed while the
  // parenthesis inside them is kept.
  auto in = Op(coIn, {F("Name"), Variant("a'b,\"c) OR (1=1\"")});
  ExpectSql(in.get(), "Name IN (:p1, :p2)", P({{"p1", Variant("a'b")}, {"p2", Variant("c) OR (1=1")}}));
}

TEST_F(ConditionsTest, FieldNamesAreValidated) {
  // Latin and Cyrillic letters, digits, underscores and a dollar sign within a part are accepted,
  // and dots may join several parts.
  for (const char* ok : {"ID", "Сумма_1", "ld.Column", "Ref.Поле.Имя", "_x", "RDB$Field", "ДатаПринятия"})
    EXPECT_NO_THROW(cc->FieldOperand(ok)) << ok;
  // Among the refused are an empty part next to a dot ("a.", ".a", "a..b") and a part that starts
  // with a digit or a dollar sign.
  for (const char* bad : {"", "1abc", "a b", "a;drop", "a--", "a'b", "(ID)", "a.", ".a", "a..b", "$x", "A=1",
                          "\"ID\"", "ID,Name", "a||b"}) {
    EXPECT_THROW(cc->FieldOperand(bad), EConditionError) << bad;
    EXPECT_FALSE(IsValidFieldName(bad)) << bad;
  }
  EXPECT_THROW(cc->FieldOperand("ID", "l d"), EConditionError);
  // An alias is a single part: the dot that a field name may contain is refused here.
  EXPECT_THROW(cc->FieldOperand("ID", "a.b"), EConditionError);
  auto f = cc->FieldOperand("ID");
  // The setters check as the constructor does, for the name can be changed after the operand was
  // made. A refused name leaves the old one in place, as the last line shows.
  EXPECT_THROW(f->Set_FieldName("ID; drop"), EConditionError);
  EXPECT_THROW(f->Set_TableAlias("ld x"), EConditionError);
  EXPECT_EQ(f->Get_FieldName(), "ID");
}

TEST_F(ConditionsTest, WrongOperandsAreRejected) {
  // A valid condition, so that the cases below fail for its place or for its neighbour and not for
  // itself.
  auto c = Op(coIsNull, {F("A")});
  EXPECT_THROW(Op(99, {F("A")}), EConditionError);
  EXPECT_THROW(Op(-1, {F("A")}), EConditionError);
  // Operand counts come first: a comparison needs two, BETWEEN three, a null test one, and AND at
  // least two.
  EXPECT_THROW(Op(coEqual, {F("A")}), EConditionError);
  EXPECT_THROW(Op(coBetween, {F("A"), Variant(1)}), EConditionError);
  EXPECT_THROW(Op(coIsNull, {}), EConditionError);
  EXPECT_THROW(Op(coAnd, {Variant(c)}), EConditionError);
  // The remaining cases have the right count but the wrong kind: AND, OR and NOT join conditions,
  // while a comparison takes fields and values.
  EXPECT_THROW(Op(coAnd, {Variant(c), F("B")}), EConditionError);
  EXPECT_THROW(Op(coOr, {Variant(c), Variant(5)}), EConditionError);
  EXPECT_THROW(Op(coNot, {F("A")}), EConditionError);
  EXPECT_THROW(Op(coEqual, {Variant(c), Variant(1)}), EConditionError);
  // An empty condition pointer has to be caught here, before rendering would try to use it.
  EXPECT_THROW(Op(coAnd, {Variant(c), Variant(Ptr<IDocCondition>())}), EConditionError);
  EXPECT_THROW(cc->ValueOperand(Variant(Ptr<IInterface>(c))), EConditionError);
}

TEST_F(ConditionsTest, ParseExpressionText) {
  // The text is read into a condition and written anew, so the SQL differs in form: "!=" becomes
  // "<>", "not like" becomes NOT around LIKE, square brackets become round ones and needless
  // parentheses go. Constants inside arithmetic are bound as well: "(a + 1) * 2 >= b" gives p1 = 1
  // and p2 = 2. A minus before a number is part of the value, so -2 takes one parameter.
  struct Case {
    const char* in;
    const char* sql;
    Params params;
  } cases[] = {
      {"IsDeleted <> 1", "IsDeleted <> :p1", P({{"p1", Variant(1)}})},
      {"a = 1 and (b = 'x' or c is null)", "a = :p1 AND (b = :p2 OR c IS NULL)",
       P({{"p1", Variant(1)}, {"p2", Variant("x")}})},
      {"not (a is not null) or b != 2.5", "NOT (a IS NOT NULL) OR b <> :p1", P({{"p1", Variant(2.5)}})},
      {"AcceptDate between 20240101 and 20241231", "AcceptDate BETWEEN :p1 AND :p2",
       P({{"p1", Variant(20240101)}, {"p2", Variant(20241231)}})},
      {"Код in (1, -2, 'три')", "Код IN (:p1, :p2, :p3)",
       P({{"p1", Variant(1)}, {"p2", Variant(-2)}, {"p3", Variant("три")}})},
      {"ID in [5,6]", "ID IN (:p1, :p2)", P({{"p1", Variant(5)}, {"p2", Variant(6)}})},
      {"Name not like 'А%'", "NOT (Name LIKE :p1)", P({{"p1", Variant("А%")}})},
      {"Name starting with 'Ив' AND Name containing 'ан'", "Name STARTING WITH :p1 AND Name CONTAINING :p2",
       P({{"p1", Variant("Ив")}, {"p2", Variant("ан")}})},
      {"ld.A || ld.B = 'xy'", "ld.A || ld.B = :p1", P({{"p1", Variant("xy")}})},
      {"(a + 1) * 2 >= b", "(a + :p1) * :p2 >= b", P({{"p1", Variant(1)}, {"p2", Variant(2)}})},
      {"COALESCE(a, 0) = 0", "COALESCE(a, :p1) = :p2", P({{"p1", Variant(0)}, {"p2", Variant(0)}})},
      {"x not in (1) and not y = 2", "NOT (x IN (:p1)) AND NOT (y = :p2)",
       P({{"p1", Variant(1)}, {"p2", Variant(2)}})},
      {"((a = 1))", "a = :p1", P({{"p1", Variant(1)}})},
      // Constants compared with each other are decided at once.
      {"1=0", "1 = 0", {}},
      {"'a' = 'a'", "1 = 1", {}},
  };
  for (const auto& c : cases) {
    // Adds the input text to any failure reported inside ExpectSql, which would otherwise not show
    // the case.
    SCOPED_TRACE(c.in);
    ExpectSql(cc->ParseCondition(c.in).get(), c.sql, c.params);
  }
}

// Texts found by fuzzing: long chains are read in loops and give a result;
// nesting beyond the limit gives the named error, never a signal.
TEST_F(ConditionsTest, HostileTextsEndInResultOrNamedError) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  std::string ors = "a = 0";
  // "a = 0" is followed by 19999 more comparisons with one value each, hence the 20000 parameters
  // expected.
  for (int i = 1; i < 20000; ++i) ors += " or a = " + std::to_string(i);
  TSqlCondition sql = cc->ParseCondition(ors)->GetSQL();
  EXPECT_EQ(sql.params.size(), 20000u);

  std::string ands = "a = 0";
  for (int i = 1; i < 10000; ++i) ands += " and b" + std::to_string(i) + " = 1";
  EXPECT_EQ(cc->ParseCondition(ands)->GetSQL().params.size(), 10000u);

  // The first 1 and 30000 more. A chain of one operator has to be read as one flat expression,
  // however long it is.
  EXPECT_EQ(cc->ParseCondition("a = 1" + repeat(" + 1", 30000))->GetSQL().params.size(), 30001u);

  struct Deep {
    const char* name;
    std::string text;
  };
  // Each text drives the depth up by another construct. "mixed chain" has no brackets at all, yet
  // alternating + and - is expected to count as nesting, unlike the pure + chain above. The spaces
  // in "- " matter, because two adjacent dashes are refused as a comment.
  for (const Deep& d : {Deep{"parentheses", repeat("(", 30000) + "a = 1" + repeat(")", 30000)},
                        Deep{"value parentheses", "a = " + repeat("(", 30000) + "1" + repeat(")", 30000)},
                        Deep{"not", repeat("not ", 30000) + "a = 1"},
                        Deep{"minus", "a = " + repeat("- ", 30000) + "b"},
                        Deep{"calls", "a = " + repeat("f(", 30000) + "1" + repeat(")", 30000)},
                        Deep{"mixed chain", "a = 1" + repeat(" + 1 - b", 30000)},
                        Deep{"unclosed", repeat("(", 30000)}}) {
    SCOPED_TRACE(d.name);
    try {
      cc->ParseCondition(d.text);
      FAIL() << "no error";
    } catch (const EConditionError& e) {
      EXPECT_NE(std::string(e.what()).find(kTooDeepNestingText), std::string::npos) << std::string(e.what()).substr(0, 300);
      // The inputs run to tens of thousands of characters, so the message must not quote them
      // whole.
      EXPECT_LT(std::string(e.what()).size(), 1000u);
    }
  }
  // Nesting a person writes still reads.
  EXPECT_EQ(cc->ParseCondition(repeat("(", 100) + "a = 1" + repeat(")", 100))->GetSQLText(), "a = :p1");
}

TEST_F(ConditionsTest, ParseRejectsBadText) {
  // The groups are unfinished expressions, comments and statement separators, double-quoted names,
  // unbalanced parentheses, IN lists that are empty or hold a field, a placeholder written by the
  // user, and text left over after a complete condition.
  for (const char* bad : {"", "a", "a = ", "a = 1 and", "a = 1; drop table x", "a = 'open", "a = \"x\"",
                          "a = 1 -- comment", "a = 1 /* x */", "a = 1--b", "a in ()", "a in (b)", "a is 5", "a = :p1", "(a = 1", "a = 1)",
                          "a between 1", "and = 1", "12abc = 1", "a = 1 b = 2", "a.=1", "a @ b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(cc->ParseCondition(bad), EConditionError);
  }
  try {
    // The second "or" is the unexpected word. It starts at the tenth character, so the reported
    // position counts from one.
    cc->ParseCondition("a = 1 or or");
    FAIL();
  } catch (const EConditionError& e) {
    EXPECT_EQ(e.SenderClass(), "TConditionConstructor");
    EXPECT_EQ(e.MethodName(), "ParseCondition");
    // Only the position is looked for, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(std::string(e.what()).find("позиции 10"), std::string::npos) << e.what();
  }
}

TEST_F(ConditionsTest, ParsedOperandHasFieldOperands) {
  auto expr = cc->ParseOperand("A || '-' || B");
  EXPECT_EQ(expr->Kind(), okExpression);
  auto c = Op(coEqual, {Variant(cc->FieldOperand("Col", "ld2")), Variant(expr)});
  auto fields = c->FieldOperands();
  // Col, A and B; the constant '-' is an operand of the expression but not a field.
  ASSERT_EQ(fields->Count(), 3);
  EXPECT_EQ(fields->Item(1)->Get_FieldName(), "A");
  // The list items are the condition's own operands.
  for (int i = 1; i < 3; ++i) fields->Item(i)->Set_FieldName("ld.X" + std::to_string(i));
  // A chain of "||" is one expression of three operands.
  ExpectSql(c.get(), "ld2.Col = ld.X1 || :p1 || ld.X2", P({{"p1", Variant("-")}}));
  // Three fields have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(fields->Item(3), EIndexOutOfBoundsException);
  // A comparison is a condition and not a value, so ParseOperand refuses what ParseCondition would
  // accept.
  EXPECT_THROW(cc->ParseOperand("a = 1"), EConditionError);
  EXPECT_THROW(cc->ParseOperand(""), EConditionError);
}

TEST_F(ConditionsTest, FieldAliasesOfParsedConditionCanBeSet) {
  auto c = cc->ParseCondition("TaskRef is null or Ref.Name = 'a'");
  auto fields = c->FieldOperands();
  ASSERT_EQ(fields->Count(), 2);
  fields->Item(0)->Set_TableAlias("ld");
  fields->Item(1)->Set_TableAlias("ld3");
  // The parsed name is the whole "Ref.Name". The alias is kept apart from it, so the name must be
  // replaced too for the text to read ld3.NAME.
  fields->Item(1)->Set_FieldName("NAME");
  EXPECT_EQ(c->GetSQLText(), "ld.TaskRef IS NULL OR ld3.NAME = :p1");
}

TEST_F(ConditionsTest, PlaceholderPrefixNumberingAndPositional) {
  auto c = cc->ParseCondition("a = 1 and b in ('x','y')");
  // The options are the prefix, the first number and whether placeholders are positional.
  // Numbering from 4 uses 4, 5 and 6, and nextIndex 7 is where a further condition of the same
  // statement can go on without a clash of names.
  TSqlCondition s = cc->GetSQL(c.get(), {"c2_", 4, false});
  EXPECT_EQ(s.text, "a = :c2_4 AND b IN (:c2_5, :c2_6)");
  EXPECT_EQ(s.nextIndex, 7);
  ASSERT_EQ(s.params.size(), 3u);
  EXPECT_EQ(s.params[2].first, "c2_6");
  // Positional placeholders carry no name, so the order of params is what ties a value to its
  // question mark: "x" is the second.
  TSqlCondition q = c->GetSQL({"p", 1, true});
  EXPECT_EQ(q.text, "a = ? AND b IN (?, ?)");
  EXPECT_EQ(q.params[1].second, Variant("x"));
  // The prefix is written into the SQL text, so it is checked like a name and may not be empty.
  EXPECT_THROW(c->GetSQL({"p;", 1, false}), EConditionError);
  EXPECT_THROW(c->GetSQL({"", 1, false}), EConditionError);
  EXPECT_THROW(cc->GetSQL(nullptr), EConditionError);
}

// Has no behaviour, because the test asks only whether the same object comes back.
class FakeQueryParam : public TBaseObject {};

TEST_F(ConditionsTest, QueryParameterOperandsKeepTheParameterObject) {
  Ptr<IInterface> qp = Make<FakeQueryParam>();
  auto p = cc->ParamOperand(Variant(qp));
  EXPECT_EQ(p->Kind(), okParam);
  auto c = Op(coOr, {Variant(Op(coEqual, {F("BudgetRef"), Variant(p)})),
                     Variant(Op(coEqual, {F("BudgetRef"), Variant(0)}))});
  TSqlCondition s = c->GetSQL();
  EXPECT_EQ(s.text, "BudgetRef = :p1 OR BudgetRef = :p2");
  // The object itself is bound and not a value read from it. Comparing raw pointers shows that it
  // was neither copied nor replaced.
  EXPECT_EQ(s.params[0].second.InterfaceRaw(), qp.get());
  // A bare interface among the operands is taken as a query parameter too.
  auto d = Op(coEqual, {F("ID"), Variant(qp)});
  EXPECT_EQ(d->Operand(1)->Kind(), okParam);
  // Null and empty values are bound as null.
  EXPECT_TRUE(Op(coEqual, {F("ID"), Variant()})->GetSQL().params[0].second.IsNull());
}

TEST_F(ConditionsTest, CloneIsDeep) {
  auto c = cc->ParseCondition("a = 1 or b is null");
  auto copy = c->CloneCondition();
  // The field list refers to the condition's own operands, so a shallow copy would show the alias
  // in the original as well.
  copy->FieldOperands()->Item(0)->Set_TableAlias("ld");
  EXPECT_EQ(c->GetSQLText(), "a = :p1 OR b IS NULL");
  EXPECT_EQ(copy->GetSQLText(), "ld.a = :p1 OR b IS NULL");
}

TEST(ConditionConstructorRegistration, RegisteredAsNamedObject) {
  // Clears the global objects first, so that the lookup below can find only what this test
  // registers.
  FreeGlobalVars();
  RegisterConditionConstructor();
  auto cc = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>("DocumentConditions.ConditionConstructor");
  ASSERT_TRUE(cc);
  auto c = cc->Operation(coIsNull, {Variant(cc->FieldOperand("FacialAccCls"))});
  EXPECT_EQ(c->GetSQLText(), "FacialAccCls IS NULL");
  FreeGlobalVars();
  // Asks once more after the clean-up: an unknown name gives an empty pointer and does not throw.
  EXPECT_FALSE(ObjectFactory().GetObject("DocumentConditions.ConditionConstructor"));
}

// Here the value is written into the text as a literal, without a placeholder, so the quoting has
// to keep it in one piece.
TEST(FilterValueText, ValuesAsLiterals) {
  struct {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant("abc"), "'abc'"},
      {Variant("З-'001"), "'З-''001'"},
      {Variant("' or 1=1 or '"), "''' or 1=1 or '''"},
      {Variant(""), "''"},
  };
  // Text is put in single quotes and each quote inside is doubled, so З-'001 becomes 'З-''001' and
  // empty text becomes a pair of quotes.
  for (const auto& c : cases) EXPECT_EQ(GetFilterValueText(c.value), c.text) << c.text;
  // A number is written without quotes.
  EXPECT_EQ(GetFilterValueText(Variant(42)), "42");
}

}  // namespace
}  // namespace vt
