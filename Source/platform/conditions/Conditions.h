#pragma once
// Document conditions: trees of filter conditions over the fields of a table,
// built by the condition constructor (the named object
// "DocumentConditions.ConditionConstructor") and rendered as SQL text with
// bound parameters.
//
// SQL text never carries a value: every constant and query parameter of a
// condition becomes a placeholder, and its value goes into the ordered
// parameter list of TSqlCondition. Placeholders are named ":" + prefix +
// number (":p1", ":p2", ... by default, numbered in the order they stand in
// the text; "~p1" ... with TSqlOptions::mark '~', the form the query manager
// binds by name); with TSqlOptions::positional they are "?" and the list order is
// the binding order. Joining several conditions into one statement: render
// each with its own prefix, or continue numbering from the previous
// TSqlCondition::nextIndex.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

// Operation codes of the constructor's Operation.
enum TConditionOperation : int {
  coNotEqual = 0,        // "<>"          operand, operand
  coEqual = 1,           // "="           operand, operand
  coGreater = 2,         // ">"           operand, operand
  coGreaterOrEqual = 3,  // ">="          operand, operand
  coLess = 4,            // "<"           operand, operand
  coLessOrEqual = 5,     // "<="          operand, operand
  coIn = 6,              // "IN"          operand, list (comma text, array or one value)
  coLike = 7,            // "LIKE"        operand, pattern
  coBetween = 8,         // "BETWEEN"     operand, low, high
  coStarting = 9,        // "STARTING WITH" operand, value
  coContaining = 10,     // "CONTAINING"  operand, value
  coIsNull = 11,         // "IS NULL"     operand
  coIsNotNull = 12,      // "IS NOT NULL" operand
  coOr = 13,             // "OR"          two or more conditions
  coAnd = 14,            // "AND"         two or more conditions
  coNot = 15,            // "NOT"         one condition
};

// Kinds of operands (IConditionOperand::Kind).
enum TOperandKind : int {
  okField = 1,       // a column of a table (IConditionFieldOperand)
  okValue = 2,       // a constant; Value() is the constant
  okExpression = 3,  // an expression over operands (a || b, a + 1, F(a))
  okCondition = 4,   // a condition used as an operand (IDocCondition)
  okList = 5,        // the items of IN; Value() is an array of the items
  okParam = 6,       // a query parameter; Value() is the parameter object
};

struct TSqlOptions {
  std::string prefix = "p";  // parameter names: prefix + number; letters, digits, _
  int firstIndex = 1;        // number of the first parameter
  bool positional = false;   // "?" placeholders instead of ":name"
  // The mark before a parameter name: ':' (":p1") or '~' ("~p1", the named
  // parameter the query manager binds from its store: a condition rendered
  // so goes into a statement as it is).
  char mark = ':';
};

struct TSqlCondition {
  std::string text;
  // Parameter names (without ":") and values, in text order. The value of a
  // query-parameter operand is the parameter object itself.
  std::vector<std::pair<std::string, Variant>> params;
  int nextIndex = 1;  // number the next parameter would get
};

// Bad field name, operands or expression text.
VT_DECLARE_EXCEPTION(EConditionError, EBaseException)

struct IConditionOperand : virtual IInterface {
  virtual int Kind() = 0;
  // Constant of a value operand, parameter of a parameter operand, array of
  // items of a list operand; empty for the other kinds.
  virtual Variant Value() = 0;
  virtual int OperandCount() = 0;  // sub-operands (expressions, conditions)
  virtual Ptr<IConditionOperand> Operand(int index) = 0;  // 0-based
  // Deep copy.
  virtual Ptr<IConditionOperand> CloneOperand() = 0;
};

struct IConditionFieldOperand : virtual IConditionOperand {
  // A name of letters (Cyrillic included), digits, "_" and "$", starting with
  // a letter or "_"; parts may be joined by points (a path of reference
  // fields or "alias.column"). Anything else raises EConditionError.
  virtual std::string Get_FieldName() = 0;
  virtual void Set_FieldName(const std::string& name) = 0;
  // Table alias put before the name in SQL ("ld" gives ld.Name); empty for
  // none. An identifier without points.
  virtual std::string Get_TableAlias() = 0;
  virtual void Set_TableAlias(const std::string& alias) = 0;
};

// The field operands of a condition, depth-first in text order. Items are
// the operands of the condition themselves: changing one changes the
// condition.
struct IConditionOperandFieldList : virtual IInterface {
  virtual int Count() = 0;
  virtual Ptr<IConditionFieldOperand> Item(int index) = 0;  // 0-based
};

struct IDocCondition : virtual IConditionOperand {
  virtual int OperationCode() = 0;
  virtual Ptr<IConditionOperandFieldList> FieldOperands() = 0;
  virtual TSqlCondition GetSQL(const TSqlOptions& options = {}) = 0;
  // The SQL text alone, with the default named placeholders.
  virtual std::string GetSQLText() = 0;
  virtual Ptr<IDocCondition> CloneCondition() = 0;
};

struct IAdvancedConditionConstructor : virtual IInterface {
  virtual Ptr<IConditionFieldOperand> FieldOperand(const std::string& fieldName,
                                                   const std::string& tableAlias = "") = 0;
  virtual Ptr<IConditionOperand> ValueOperand(const Variant& value) = 0;
  // A query parameter object whose value is bound when the statement runs.
  virtual Ptr<IConditionOperand> ParamOperand(const Variant& param) = 0;
  // An operand from expression text: a column, a literal, a || b, a + 1,
  // F(a, b), parentheses. Literals become bound values.
  virtual Ptr<IConditionOperand> ParseOperand(const std::string& text) = 0;
  // A condition from an operation code and its operands. Each element is an
  // operand, a condition, or a plain value (taken as a value operand; an
  // interface that is neither operand nor condition is taken as a query
  // parameter).
  virtual Ptr<IDocCondition> Operation(int code, const std::vector<Variant>& operands) = 0;
  // A condition from its text: comparisons (= <> != < <= > >=), IS [NOT]
  // NULL, [NOT] IN (..), [NOT] BETWEEN .. AND .., [NOT] LIKE, [NOT]
  // STARTING [WITH], [NOT] CONTAINING, AND, OR, NOT and parentheses;
  // string literals in single quotes ('' for a quote), numbers. Every
  // literal becomes a bound value; anything else raises EConditionError.
  virtual Ptr<IDocCondition> ParseCondition(const std::string& text) = 0;
  virtual TSqlCondition GetSQL(IDocCondition* condition, const TSqlOptions& options = {}) = 0;
};

// A new condition constructor.
Ptr<IAdvancedConditionConstructor> NewConditionConstructor();
// Creates the constructor and registers it with the object factory as the
// named object "DocumentConditions.ConditionConstructor".
void RegisterConditionConstructor();

// The condition as a record filter of the dataset language (the language
// of TStaticSet::SetFilter): field names as written, without their table
// alias; every constant a literal in single quotes with its quotes doubled
// (numbers as plain digits, dates as 'yyyy-mm-dd', booleans TRUE/FALSE), so
// a value never changes the shape of the filter. STARTING WITH and
// CONTAINING become POS tests (CONTAINING ignoring letter case). Raises
// EConditionError for a query parameter or an invalid field name.
std::string GetFilterText(IDocCondition* condition);
// One value written as GetFilterText writes a constant (a text in single
// quotes with its quotes doubled), for a filter made from values.
std::string GetFilterValueText(const Variant& value);

// True when the text is a valid field name (see IConditionFieldOperand).
bool IsValidFieldName(const std::string& name);

}  // namespace vt
