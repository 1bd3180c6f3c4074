#pragma once
// Compiled filter texts and formulas. A text is parsed once into a tree;
// evaluation asks the caller for the value of every identifier (field name)
// by its index in Identifiers(). A compiled expression is immutable and may
// be evaluated from several threads at once.
//
// The language (filters and formulas share it):
//   ternary      c ? a : b              (also IIF(c, a, b) / ЕСЛИ(c, a, b))
//   logic        or, and, not           (also ||, &&, !) - three-valued: null is "unknown"
//   comparison   = == <> != < > <= >=
//                x [not] like p         whole value; % and * any run, _ and ? one
//                                       character; ignores letter case
//                x [not] in [a, b] / x [not] in (a, b)   equal to one of the items
//                x [not] in T           T not a list: T is a text read as a comma list,
//                                       true when one trimmed item equals x as text
//                x [not] between a and b
//                x is [not] null
//   additive     + - |                  "+" joins texts when either side is a text;
//                                       "|" is the bitwise or of integers
//   multiplicative * / div mod : ^ &    ":" is div, "^" is mod, "&" bitwise and;
//                                       on a text, "mod n" gives the last n characters
//                                       and "div n" drops the last n characters
//   unary        - +
//   primary      numbers (12, 1.5, 1e3), texts in '...' or "..." (a doubled quote
//                stands for itself), NULL, TRUE, FALSE, identifiers, [bracketed
//                identifiers], function calls name(args), (expression)
// Keywords and function names ignore letter case. Identifiers are runs of
// letters (Latin or any non-ASCII, so Cyrillic), digits, "_", "$" and "." that
// do not start with a digit, or any text in brackets; the same identifier in
// another letter case is the same identifier (the first spelling is kept).
//
// Values and null:
//   - an empty variant counts as null;
//   - a comparison with null is null, and a filter passes only on true, so
//     "F <> 1" does not pass rows where F is null; "F = NULL" and "F <> NULL"
//     with the literal NULL are read as "F is null" / "F is not null";
//   - texts compare case-sensitively in the order of the Russian collation
//     (CompareLocale: "ёж" < "Ёлка" < "Жук"), the order of indexes and
//     GroupData min/max (use UPPER/LOWER or LIKE to ignore case);
//   - a number and a text compare as numbers when the text holds a number,
//     otherwise as texts; a date and a text compare as dates when the text
//     holds a date ("dd.mm.yyyy", "yyyy-mm-dd"); booleans compare as 1 and 0;
//   - arithmetic with null gives null; integer arithmetic stays integer; "/"
//     always divides as floating point; dividing by zero raises EExpressionError.
// Syntax errors raise EExpressionError naming the 1-based character position.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"

namespace vt {

// Syntax or evaluation error of a filter or formula; Position() is the
// 1-based character position in the text (0 when not tied to a place).
class EExpressionError : public EBaseException {
 public:
  EExpressionError(const std::string& method, const std::string& message, int position = 0);
  int Position() const noexcept { return position_; }

 private:
  int position_ = 0;
};

// A plain copy of a parsed tree, for callers that evaluate simple filters
// their own way (typed comparisons straight over stored columns). Every
// construct not named here comes as Other.
struct TExprNodeInfo {
  enum Kind : int { Other, Const, Ident, Not, And, Or, Compare, IsNull, InList, Between };
  Kind kind = Other;
  int op = 0;            // Compare: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
  bool negate = false;   // IsNull: "is not null"; InList, Between: "not in", "not between"
  Variant value;         // Const
  int ident = -1;        // Ident: index in Identifiers()
  std::vector<TExprNodeInfo> kids;  // operands in the order written
};

class TCompiledExpr {
 public:
  struct Impl;
  explicit TCompiledExpr(std::unique_ptr<Impl> impl);
  ~TCompiledExpr();
  TCompiledExpr(const TCompiledExpr&) = delete;
  TCompiledExpr& operator=(const TCompiledExpr&) = delete;

  // Identifiers (field names) in order of first appearance, as first written
  // (brackets removed).
  const std::vector<std::string>& Identifiers() const;
  // Index of an identifier (ignoring case), -1 when absent.
  int IndexOf(std::string_view name) const;
  // The source text.
  const std::string& Text() const;

  Variant Evaluate(const std::function<Variant(int identIndex)>& valueOf) const;
  // Filter: true when the row passes; a null or empty result does not pass.
  // A result that is neither boolean, number nor null raises EExpressionError.
  bool Test(const std::function<Variant(int identIndex)>& valueOf) const;

  // When the whole expression is one function call (such as "sum(X)" in a
  // grouping item): its name as written, else empty. Callers that compute
  // aggregates over many rows evaluate the arguments themselves.
  const std::string& CallName() const;
  // True when the identifier is used only under IS [NOT] NULL / ISNULL(x).
  bool IsOnlyNullTested(int identIndex) const;
  // True when the identifier is used under IS [NOT] NULL / ISNULL(x) at all.
  bool IsNullTested(int identIndex) const;
  // The tree in plain form (see TExprNodeInfo).
  TExprNodeInfo Shape() const;
  int CallArgCount() const;  // 0 when not a call
  Variant EvaluateCallArg(int argIndex, const std::function<Variant(int identIndex)>& valueOf) const;

 private:
  std::unique_ptr<Impl> impl_;
};

struct TCompileOptions {
  // Calls of functions missing from the function table compile; calling one
  // raises EExpressionError at evaluation (the table is looked up then).
  bool AllowUnknownFunctions = false;
};

// The filter language (record filters of datasets).
std::shared_ptr<const TCompiledExpr> CompileFilter(std::string_view text);

// The one order of two values, as filters, expressions and the grouping's
// min/max compare them: numbers (booleans as 0/1) by value, a date against
// a date, a number or a text read as a date by day, texts in the Russian
// collation (CompareLocale), a number against a text by the text's number
// (else both as texts). nullopt when either is null or empty; raises
// EExpressionError for interfaces or arrays that are not equal.
std::optional<int> CompareVariants(const Variant& a, const Variant& b);
// The formula language (calculated fields, formulas, grouping items).
std::shared_ptr<const TCompiledExpr> CompileExpression(std::string_view text);
std::shared_ptr<const TCompiledExpr> CompileExpression(std::string_view text, const TCompileOptions& options);

// ---- Function table -------------------------------------------------------
// Functions are found by name ignoring case. Built in: UPPER, LOWER, TRIM,
// LENGTH/LEN, SUBSTR/COPY(text, start from 1, count), POS(part, text), ABS,
// ROUND(x [, digits]) (half away from zero), TRUNC/INT, ISNULL(x) (boolean) and
// ISNULL(x, default), COALESCE/NVL(...), SUM, MIN, MAX, AVG, COUNT, LIST over
// their arguments (nulls skipped; COUNT gives the number of non-null values,
// LIST joins them with ","), DATEEX() (today as the integer yyyymmdd) and
// DATEEX(x) (the date part of a date, day number or date text as the integer
// yyyymmdd; null stays null). IIF and ЕСЛИ are part of the language (only the
// chosen branch is evaluated), and so is SWITCH(c1, v1, c2, v2, ... [, d]):
// the value after the first condition that holds, else d (null without d);
// only the conditions up to the chosen one and the chosen value are evaluated.
using TExprFunction = std::function<Variant(const std::vector<Variant>& args)>;
// Registers (or replaces) a function; maxArgs < 0 means any number.
void RegisterExprFunction(std::string_view name, int minArgs, int maxArgs, TExprFunction fn);
bool UnregisterExprFunction(std::string_view name);
bool IsExprFunctionRegistered(std::string_view name);

// ---- Expression lists with binders ---------------------------------------
// The form used by formula calculators and control rules: the identifier
// binder sees every identifier once when the list is created and may give it
// a kind or turn it into a constant (or raise to reject it); the value binder
// gives the value of every non-constant identifier at calculation.
enum class TExprOperandKind : int {
  Unset = -1,    // as the value binder gives it
  Number = 0,    // the value is converted to a floating-point number
  Text = 1,      // the value is converted to text
  Boolean = 2,   // the value is converted to a boolean
  NullTest = 3,  // the identifier is only tested with IS [NOT] NULL
};

struct TExprIdentifier {
  std::string Name;
  int Index = 0;
  // Set by the parser (NullTest when the identifier is only null-tested),
  // changeable by the identifier binder.
  TExprOperandKind Kind = TExprOperandKind::Unset;
  bool IsConstant = false;
  Variant Value;                // the constant when IsConstant
  std::shared_ptr<void> Tag;    // the caller's attachment (a formula object ...)
};

class TExpressionList {
 public:
  TExpressionList(std::shared_ptr<const TCompiledExpr> expr, std::vector<TExprIdentifier> idents)
      : expr_(std::move(expr)), idents_(std::move(idents)) {}
  const std::string& Text() const { return expr_->Text(); }
  const TCompiledExpr& Compiled() const { return *expr_; }
  int Count() const { return static_cast<int>(idents_.size()); }
  TExprIdentifier& Identifier(int index) { return idents_.at(static_cast<std::size_t>(index)); }
  const TExprIdentifier& Identifier(int index) const { return idents_.at(static_cast<std::size_t>(index)); }

 private:
  std::shared_ptr<const TCompiledExpr> expr_;
  std::vector<TExprIdentifier> idents_;
};

using TIdentifierBinder = std::function<void(TExprIdentifier& ident)>;
using TValueBinder = std::function<Variant(const TExprIdentifier& ident)>;

std::unique_ptr<TExpressionList> CreateExpressionList(std::string_view text, const TIdentifierBinder& binder = {},
                                                      const TCompileOptions& options = {});
// Value of the list: a number, a text, a boolean or null. Values of kind
// Number that are texts holding no number raise EExpressionError.
Variant CalcExpressionList(const TExpressionList& list, const TValueBinder& valueOf);

}  // namespace vt
