// Filter and grouping texts the system writes, evaluated over sample rows.
#include <gtest/gtest.h>

#include <map>

#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using Row = std::map<std::string, Variant>;

// Values by field name, ignoring case, as a dataset answers them.
Variant Lookup(const Row& row, const std::string& name) {
  // The map itself orders its keys by case, so a plain find would miss AGGREGATIONTYPE when the
  // row has AggregationType; hence the walk. A field absent from the row reads as null, not as an
  // error: a misspelled name in a case quietly tests null, and "Extensions_Отключено is NULL"
  // holds because no row has that field.
  for (const auto& [k, v] : row)
    if (SameText(k, name)) return v;
  return Variant::Null();
}

// The callback gets only an index, so the name is taken from the compiled filter's own identifier
// list and then looked up in the row. An unknown result counts as not passed.
bool Passes(const std::string& filter, const Row& row) {
  auto e = CompileFilter(filter);
  return e->Test([&](int i) { return Lookup(row, e->Identifiers()[static_cast<std::size_t>(i)]); });
}

// Same lookup as Passes, but the raw value is returned, so a case can tell null from false.
Variant Value(const std::string& text, const Row& row) {
  auto e = CompileExpression(text);
  return e->Evaluate([&](int i) { return Lookup(row, e->Identifiers()[static_cast<std::size_t>(i)]); });
}

struct FilterCase {
  const char* filter;
  Row row;
  bool expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.filter; }
class FilterCorpus : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCorpus, GivesExpectedVerdict) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(Passes(c.filter, c.row), c.expected) << c.filter;
}

// FieldFlags 5 has bits 1 and 4 set and bit 2 clear, which the flag filters below rely on.
// ClsStoredName and ID are null on purpose, while NaturalKey is an empty text.
const Row kField{{"FieldFlags", 5},      {"FieldType", 3},        {"AggregationType", 2},
                 {"FieldPosition", 30000012}, {"Hidden", 0},      {"LinkedField", 7},
                 {"HandlerName", "LayerData"}, {"Formula1", "@Платформа.Слои:Код"},
                 {"ClsName", "платформа.слои"}, {"ClsStoredName", Variant::Null()},
                 {"TableName", "LayerData"}, {"FieldRole", 2},    {"Mask", "999.99.999.9"},
                 {"FieldName", "Код"},       {"ID", Variant::Null()}, {"NaturalKey", ""}};

// "&" binds tighter than "<>": for FieldFlags&2<>0, 5 & 2 is 0 and the filter fails, whereas 2<>0
// taken first would leave 5 & 1 and pass. 6128 shares no bit with 5, so that test fails too. In
// LIKE both "*" and "%" match any run of characters; the formula passes only through the pattern
// ending in ":%", as the other has no wildcard. 30000012 div 10000000 is 3.
INSTANTIATE_TEST_SUITE_P(
    FieldDescriptions, FilterCorpus,
    ::testing::Values(
        FilterCase{"(FieldFlags&1<>0) or (FieldType=21)", kField, true},
        FilterCase{"(FieldFlags&2<>0) or (FieldType=21)", kField, false},
        FilterCase{"(FieldFlags & 6128)<>0", kField, false},
        FilterCase{"(FieldFlags & 4)<>0", kField, true},
        FilterCase{"(FieldType in (14,19)) and (AGGREGATIONTYPE = 2)", kField, false},
        FilterCase{"(FieldType in [14,19,3]) and (AGGREGATIONTYPE = 2)", kField, true},
        FilterCase{"(Mask like \"999.99*\") and (FieldType in [6,3,1])", kField, true},
        FilterCase{"(Hidden = 0) and (FieldPosition between 30000001 and 39999999)", kField, true},
        FilterCase{"(Hidden = 0) and (FieldPosition between 10000001 and 19999999)", kField, false},
        FilterCase{"FieldType=3 AND AggregationType=3", kField, false},
        FilterCase{"(LinkedField<>0) and (LinkedField is NOT NULL)", kField, true},
        FilterCase{"((HandlerName=\"LayerData\") AND ((Formula1 LIKE \"@Платформа.Слои\") or "
                   "(Formula1 LIKE \"@Платформа.Слои:%\")))",
                   kField, true},
        FilterCase{"((UPPER(ClsName)=Upper('Платформа.Слои')) or (UPPER(ClsStoredName)=Upper('Платформа.Слои'))) "
                   "and  (UPPER(TableName)<>'CALCDATA') and  (FieldRole in [1,2])",
                   kField, true},
        FilterCase{"(ClsName='Платформа.Слои')", kField, false},  // = keeps letter case
        FilterCase{"FieldPosition div 10000000=3", kField, true},
        FilterCase{"ID is NULL", kField, true},
        FilterCase{"ID is not null", kField, false},
        FilterCase{"FieldType = 13 and NaturalKey <> ''", kField, false},
        FilterCase{"FieldName = 'Код' OR FieldName ='Имя'", kField, true},
        FilterCase{"(FieldRole=0) OR (FieldRole=-1) OR (FieldType=15)", kField, false},
        FilterCase{"(FieldType in [4,23]) AND (FieldRole in [1,2])", kField, false},
        FilterCase{"FieldRole in (1,2,0)", kField, true},
        FilterCase{"FieldRole in (0,-1)", kField, false},
        FilterCase{"Upper(FIELDNAME) LIKE UPPER(\"код\") AND ((Extensions_Отключено=0) or (Extensions_Отключено is "
                   "NULL))",
                   kField, true},
        FilterCase{"(1 = 1)", kField, true},
        FilterCase{"true", kField, true},
        FilterCase{"not((FieldType=3))", kField, false}));

// Captions is a list in which a comma follows the last item as well, so a pattern ending in a
// comma can match a whole last item.
const Row kLayer{{"АлиасСлоя", "Платформа.Слои.Поля"}, {"НомерВерсии", 3}, {"Алиас", Variant::Null()},
                 {"Версия", 2},        {"LayerVersion", 5},       {"Active", 1},
                 {"Captions", "A,Платформа.Слои.Поля,"}, {"Objects", ""},   {"LeftLayer", 10},
                 {"RightLayer", 11},   {"UpdateGroupIndex", Variant::Null()}, {"ИмяБазыДанных", "main"}};

// '%Слои,' fails because the list ends in "Слои.Поля,", with the comma after another word. In the
// pair of "and" groups each has one true half: RightLayer is 11, but Версия is 2 where that group
// wants 3. Comparing the null UpdateGroupIndex with 4 is unknown, so the row does not pass.
INSTANTIATE_TEST_SUITE_P(
    Layers, FilterCorpus,
    ::testing::Values(
        FilterCase{"АлиасСлоя = \"Платформа.Слои.Поля\"", kLayer, true},
        FilterCase{"(АлиасСлоя=\"Платформа.Слои.Поля\") and (НомерВерсии=3)", kLayer, true},
        FilterCase{"(АлиасСлоя=\"Платформа.Слои.Поля\") and (НомерВерсии=3) and (Алиас is null)", kLayer, true},
        FilterCase{"АлиасСлоя LIKE 'платформа.слои.поля'", kLayer, true},  // LIKE ignores case
        FilterCase{"АлиасСлоя LIKE 'Платформа.Слои'", kLayer, false},      // and matches the whole value
        FilterCase{"(Captions LIKE '%Платформа.Слои.Поля,') OR (Objects LIKE '%Платформа.Слои.Поля,')", kLayer, true},
        FilterCase{"(Captions LIKE '%Слои,') OR (Objects LIKE '%Слои,')", kLayer, false},
        FilterCase{"(LayerVersion in [1,5,7])", kLayer, true},
        FilterCase{"АлиасСлоя in [\"X\",\"Y\"]", kLayer, false},
        FilterCase{"Active<>0", kLayer, true},
        FilterCase{"LeftLayer=11 OR RightLayer=11", kLayer, true},
        FilterCase{"(LeftLayer=11 AND Версия=2) OR (RightLayer=11 AND Версия=3)", kLayer, false},
        FilterCase{"UpdateGroupIndex is null", kLayer, true},
        FilterCase{"UpdateGroupIndex = 4", kLayer, false},
        FilterCase{"(ИмяБазыДанных='main') AND (Алиас='LayerData')", kLayer, false},
        FilterCase{"[АлиасСлоя] = 'Платформа.Слои.Поля'", kLayer, true}));

// The same kind of code appears as the number Код and as the text КодСтр, since mod cuts digits
// from one and characters from the other.
const Row kRecord{{"StateCode", 215}, {"Код", 10112345},   {"КодСтр", "01ААБ12"}, {"__minID__", 1},
                  {"ID", 5},          {"_DeleteRecord_", 147}, {"CaptionID", 3}, {"ComponentID", Variant::Null()},
                  {"REG_DATE", 20240131}, {"DocStateRef", 4}, {"RejectDate", Variant::Null()}};

// Код mod 100000000 keeps all eight digits, 10112345, and mod 1000 keeps 345. On the text
// "01ААБ12", mod 3 gives "Б12" and mod 5 gives "ААБ12", which sorts between "ААБ00" and "ААБяя".
// LIKE reads the number Код as text. A null field compared with 1 is unknown, and "not" leaves it
// unknown, so both filters fail; compared with the word NULL itself, "=" and "<>" act as null
// tests and give a definite answer.
INSTANTIATE_TEST_SUITE_P(
    Records, FilterCorpus,
    ::testing::Values(
        FilterCase{"((StateCode : 10) ^ 10) = 1", kRecord, true},  // tens digit is 1
        FilterCase{"((StateCode : 10) ^ 10) = 2", kRecord, false},
        FilterCase{"(Код mod 100000000) between 10100000 and 10199999", kRecord, true},
        FilterCase{"((Код mod 100000000) between 10100000 and 10199999) AND ((Код mod 1000) between 345 and 345)",
                   kRecord, true},
        FilterCase{"(КодСтр mod 3) between \"Б12\" and \"Б12\"", kRecord, true},
        FilterCase{"(КодСтр mod 5) between \"ААБ00\" and \"ААБяя\"", kRecord, true},
        FilterCase{"(__minID__>1) or (ID is NULL)", kRecord, false},
        FilterCase{"_DeleteRecord_=147", kRecord, true},
        FilterCase{"(CaptionID is NOT NULL) AND (ComponentID is NULL) ", kRecord, true},
        FilterCase{"ID<=0", kRecord, false},
        FilterCase{"REG_DATE between 20240101 and 20241231", kRecord, true},
        FilterCase{"DocStateRef <= 5", kRecord, true},
        FilterCase{"RejectDate is null", kRecord, true},
        FilterCase{"not ((RejectDate is null) and (ID is null))", kRecord, true},
        FilterCase{"Код like \"101*\"", kRecord, true},
        FilterCase{"RejectDate <> 1", kRecord, false},  // null compares as unknown
        FilterCase{"not (RejectDate = 1)", kRecord, false},
        FilterCase{"RejectDate = NULL", kRecord, true},
        FilterCase{"ID <> NULL", kRecord, true}));

// Items of grouping mappings: expressions over the source row (and "dest.").
struct ValueCase {
  const char* expr;
  Row row;
  Variant expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.expr; }
class ExpressionCorpus : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExpressionCorpus, GivesExpectedValue) {
  const ValueCase& c = GetParam();
  Variant v = Value(c.expr, c.row);
  // Null has a branch of its own, so an empty text can't pass for it.
  if (c.expected.IsNull()) {
    EXPECT_TRUE(v.IsNull()) << c.expr << " gave " << v.AsString();
  } else {
    // Values are compared as text, so this line first makes sure that both or neither are strings:
    // 5 and "5" would otherwise look equal. Integer and floating types are not told apart.
    EXPECT_EQ(v.type() == VarType::String, c.expected.type() == VarType::String) << c.expr;
    EXPECT_EQ(v.AsString(), c.expected.AsString()) << c.expr;
  }
}

// -2 has every bit set but the lowest, so 7 & -2 clears it and gives 6. "dest.ID" is one
// identifier, separate from ID. Number codes are cut by arithmetic: 101123459 div 1000000 is 101,
// times 1000000 is 101000000. The text code "101ААБ459" loses its last 6 characters and gets six
// zeros joined on, so the result stays text. Over a single row Sum and Max give the value itself,
// and Count gives 0 for null. Items of a list are compared whole, without the blanks around them.
INSTANTIATE_TEST_SUITE_P(
    Mappings, ExpressionCorpus,
    ::testing::Values(
        ValueCase{"FieldFlags&(-2)", {{"FieldFlags", 7}}, Variant(6)},
        ValueCase{"FieldFlags|8", {{"FieldFlags", 3}}, Variant(11)},
        ValueCase{"dest.ConfirmOnUpdate|4", {{"dest.ConfirmOnUpdate", 1}}, Variant(5)},
        ValueCase{"(dest.ID=ID)?ID:NULL", {{"dest.ID", 4}, {"ID", 4}}, Variant(4)},
        ValueCase{"(dest.ID=ID)?ID:NULL", {{"dest.ID", 4}, {"ID", 5}}, Variant::Null()},
        ValueCase{"(((RejectDate is null)?(0):(2)) + ((DocStateRef is null)?(0):(1)))",
                  {{"RejectDate", Variant::Null()}, {"DocStateRef", 3}},
                  Variant(1)},
        ValueCase{"FieldName+\".Уровень01\"", {{"FieldName", "Код"}}, Variant("Код.Уровень01")},
        ValueCase{"Код div 1000000 * 1000000", {{"Код", 101123459}}, Variant(101000000)},
        ValueCase{"Код div 10 * 10", {{"Код", 101123459}}, Variant(101123450)},
        ValueCase{"Код div 6 + '000000'", {{"Код", "101ААБ459"}}, Variant("101000000")},
        ValueCase{"-Сумма", {{"Сумма", 12.5}}, Variant(-12.5)},
        ValueCase{"Sum(Расходы)", {{"Расходы", 3}}, Variant(3)},
        ValueCase{"Max(ControlResult)", {{"ControlResult", 2}}, Variant(2)},
        ValueCase{"Count(ID)", {{"ID", Variant::Null()}}, Variant(0)},
        ValueCase{"Round(2.675, 2)", {}, Variant(2.68)},
        ValueCase{"IIF(A > 1, 'да', 'нет')", {{"A", 2}}, Variant("да")},
        ValueCase{"Если(A > 1, 'да', 'нет')", {{"A", 0}}, Variant("нет")},
        ValueCase{"\"a\" in Список", {{"Список", "b, a ,c"}}, Variant(true)},
        ValueCase{"\"ab\" in Список", {{"Список", "b,abc"}}, Variant(false)}));

// The generalized account of a handbook row: Switch picks the value after
// the first condition that holds; "1" as the last condition is the default.
const char* const kGeneralAccount =
    "Switch(('1'=A),ID div 1000000 * 1000000,('2'=A and (ЛСРаспорядителя is null or ЛСРаспорядителя=0)),ID,"
    "('2'=A and (ЛСРаспорядителя is not null and ЛСРаспорядителя>0)),ЛСРаспорядителя,1,ID div 1000000 * 1000000)";

// With A = 1 the account 12345678 is cut to 12 and multiplied back to 12000000. With A = 2 a null
// or 0 in ЛСРаспорядителя keeps the ID, and 55 replaces it; -3 meets neither condition and reaches
// the default. DateEx drops the time of day, so day number 45658.75 gives 20250101, and an integer
// already in yyyymmdd form passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    SwitchAndDates, ExpressionCorpus,
    ::testing::Values(
        ValueCase{kGeneralAccount, {{"A", "1"}, {"ID", 12345678}, {"ЛСРаспорядителя", 7}}, Variant(12000000)},
        ValueCase{kGeneralAccount, {{"A", "2"}, {"ID", 12345678}, {"ЛСРаспорядителя", Variant::Null()}}, Variant(12345678)},
        ValueCase{kGeneralAccount, {{"A", "2"}, {"ID", 12345678}, {"ЛСРаспорядителя", 0}}, Variant(12345678)},
        ValueCase{kGeneralAccount, {{"A", "2"}, {"ID", 12345678}, {"ЛСРаспорядителя", 55}}, Variant(55)},
        ValueCase{kGeneralAccount, {{"A", "2"}, {"ID", 12345678}, {"ЛСРаспорядителя", -3}}, Variant(12000000)},
        ValueCase{kGeneralAccount, {{"A", "3"}, {"ID", 12345678}, {"ЛСРаспорядителя", 55}}, Variant(12000000)},
        // no default: null; an odd last argument is the default; a null condition does not hold
        ValueCase{"switch(A=1, 'one', A=2, 'two')", {{"A", 3}}, Variant::Null()},
        ValueCase{"SWITCH(A=1, 'one', 'other')", {{"A", 3}}, Variant("other")},
        ValueCase{"Switch(A=1, 'one', 'other')", {{"A", Variant::Null()}}, Variant("other")},
        // only the chosen value is evaluated: no division by zero here
        ValueCase{"Switch(B=0, 0, 1, A/B)", {{"A", 1}, {"B", 0}}, Variant(0)},
        ValueCase{"DateEx(CreateDate)", {{"CreateDate", Variant::FromDate(45658.75)}}, Variant(20250101)},
        ValueCase{"DateEx(CreateDate)", {{"CreateDate", "31.12.2024 23:59:00"}}, Variant(20241231)},
        ValueCase{"DateEx(CreateDate)", {{"CreateDate", 20240229}}, Variant(20240229)},
        ValueCase{"DateEx(CreateDate)", {{"CreateDate", Variant::Null()}}, Variant::Null()},
        ValueCase{"max(DateEx(UpdateDate))", {{"UpdateDate", Variant::FromDate(45658.1)}}, Variant(20250101)}));

TEST(CompiledExpression, SwitchNeedsTwoArgumentsAndDateExOneOrNone) {
  EXPECT_THROW(CompileExpression("Switch(1)"), EExpressionError);
  EXPECT_THROW(CompileExpression("DateEx(A, B)"), EExpressionError);
  // The argument count is right, so this compiles; the error comes from the evaluation, when the
  // text can't be read as a date.
  EXPECT_THROW(Value("DateEx('не дата')", {}), EExpressionError);
  Variant today = Value("DateEx()", {});
  EXPECT_EQ(today.type(), VarType::Integer);
  // The result follows the system clock, so only a lower bound can be checked.
  EXPECT_GT(today.AsInt64(), 20240000);
}

TEST(CompiledExpression, ShapeDescribesSimpleTrees) {
  auto e = CompileFilter("(A > 1 and B is not null) or not C in [1, 2] or D between 1 and 2 or UPPER(E) = 'X'");
  TExprNodeInfo t = e->Shape();
  // A chain of "or" is one node holding every operand.
  ASSERT_EQ(t.kind, TExprNodeInfo::Or);
  // The four operands are the "and" group, the "not", the "between" and the comparison with UPPER.
  // The check must stop the test on failure, because the lines below index into kids.
  ASSERT_EQ(t.kids.size(), 4u);
  const TExprNodeInfo& left = t.kids[0];
  ASSERT_EQ(left.kind, TExprNodeInfo::And);
  EXPECT_EQ(left.kids[0].kind, TExprNodeInfo::Compare);
  EXPECT_EQ(left.kids[0].op, 3);
  EXPECT_EQ(left.kids[0].kids[1].value.AsInt64(), 1);
  // "is not null" is an IsNull node with its negate flag set, while the "not" before "C in" is a
  // node of its own.
  EXPECT_EQ(left.kids[1].kind, TExprNodeInfo::IsNull);
  EXPECT_TRUE(left.kids[1].negate);
  EXPECT_EQ(t.kids[1].kind, TExprNodeInfo::Not);
  EXPECT_EQ(t.kids[2].kind, TExprNodeInfo::Between);
  EXPECT_EQ(t.kids[3].kids[0].kind, TExprNodeInfo::Other);  // a function call
  EXPECT_TRUE(e->IsNullTested(e->IndexOf("B")));
  EXPECT_FALSE(e->IsNullTested(e->IndexOf("A")));
}

TEST(CompiledExpression, AggregateCallIsVisibleToGrouping) {
  auto e = CompileExpression("sum(FieldName+\"$\")");
  EXPECT_EQ(e->CallName(), "sum");
  ASSERT_EQ(e->CallArgCount(), 1);
  // Only the argument is evaluated, not the sum: "Код" joined with "$". A grouping can thus take
  // the argument's value row by row and do the adding itself.
  EXPECT_EQ(e->EvaluateCallArg(0, [](int) { return Variant("Код"); }).AsString(), "Код$");
  // The name is empty when the outermost operation is not a call.
  EXPECT_EQ(CompileExpression("A+1")->CallName(), "");
}

}  // namespace
}  // namespace vt
