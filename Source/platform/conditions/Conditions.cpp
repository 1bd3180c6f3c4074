/*
 * Builds trees of query conditions and writes them out as SQL with bound parameters or as the text
 * of an in-memory filter. A tree comes from direct calls of TConditionConstructor::Operation or
 * from TParser, which reads a condition text and makes its condition nodes through the same
 * Operation, so both ways meet the same checks of operand count and kind. TRenderer and
 * TFilterRenderer then walk the finished tree and rely on those checks when they take operands by
 * index. Refusals of names, operands and texts are raised as EConditionError through Fail.
 */
#include "platform/conditions/Conditions.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <functional>

#include "platform/core/BaseObject.h"
#include "platform/core/Nesting.h"
#include "platform/text/Text.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

namespace {

const char* const kSender = "TConditionConstructor";

// Raises EConditionError, the type notExpr catches when it takes back a failed reading. Being
// noreturn, it can end a branch of a function that must return a value.
[[noreturn]] void Fail(const std::string& method, const std::string& message) {
  throw EConditionError(kSender, method, message);
}

// ---------------------------------------------------------------- names

bool IsIdentStart(UChar32 c) { return c == '_' || u_isalpha(c); }
// '$' is accepted after the first character: "A$B" is a name, "$B" is not.
bool IsIdentPart(UChar32 c) { return c == '_' || c == '$' || u_isalnum(c); }

// One identifier at byte i of s (no points); returns the end, or i when none.
int32_t ScanIdent(const std::string& s, int32_t i) {
  int32_t n = int32_t(s.size()), p = i;
  if (p >= n) return i;
  UChar32 c;
  // U8_NEXT moves p past the character and gives a negative c for malformed UTF-8. That is why end
  // is kept apart from p: it moves on just after a character is accepted.
  U8_NEXT(s.data(), p, n, c);
  if (c < 0 || !IsIdentStart(c)) return i;
  int32_t end = p;
  while (p < n) {
    U8_NEXT(s.data(), p, n, c);
    if (c < 0 || !IsIdentPart(c)) break;
    end = p;
  }
  return end;
}

// The scan must reach the end of the text, so "a.b" fails here: the scan stops at the point.
bool IsIdentifier(const std::string& s) { return !s.empty() && ScanIdent(s, 0) == int32_t(s.size()); }

// Stricter than IsIdentifier, with ASCII letters, digits and '_' alone; a digit can't come first,
// so "p1" passes and "1p" does not.
bool IsAsciiName(const std::string& s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool ok = c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Dotted paths such as "a.b" are accepted, unlike in an alias.
void CheckFieldName(const std::string& name, const char* method) {
  if (!IsValidFieldName(name)) Fail(method, "недопустимое имя поля \"" + name + "\"");
}

// An empty alias means that the field has none.
void CheckAlias(const std::string& alias, const char* method) {
  if (!alias.empty() && !IsIdentifier(alias)) Fail(method, "недопустимый псевдоним таблицы \"" + alias + "\"");
}

// Items of a comma text: separated by commas or blanks, double quotes group
// an item ("" inside quotes is one quote). Empty items are dropped.
std::vector<Variant> SplitCommaText(const std::string& s) {
  // The text a, "b,c" "d""e" gives three items: a, then b,c and then d"e. Items stay strings even
  // when they look like numbers, and a quote that is not closed takes the rest of the text.
  std::vector<Variant> items;
  std::size_t i = 0, n = s.size();
  while (i < n) {
    while (i < n && (static_cast<unsigned char>(s[i]) <= ' ' || s[i] == ',')) ++i;
    if (i >= n) break;
    std::string item;
    if (s[i] == '"') {
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
    } else {
      while (i < n && static_cast<unsigned char>(s[i]) > ' ' && s[i] != ',') item += s[i++];
    }
    if (!item.empty()) items.emplace_back(item);
  }
  return items;
}

// ---------------------------------------------------------------- nodes

class TOperandBase : public TBaseObject, public virtual IConditionOperand {
 public:
  Variant Value() override { return Variant(); }
  int OperandCount() override { return 0; }
  // The answer of a node without children. Nodes with children pass a bad index here too, so the
  // error is the same for both.
  Ptr<IConditionOperand> Operand(int index) override {
    throw EIndexOutOfBoundsException(this, "Operand", "индекс " + std::to_string(index) + " вне диапазона");
  }
};

// A reference to a column. The constructor takes the name and alias as given, since FieldOperand
// has checked them; the setters check again because the object can be changed later.
class TFieldOperand : public TOperandBase, public virtual IConditionFieldOperand {
 public:
  TFieldOperand(std::string name, std::string alias) : name_(std::move(name)), alias_(std::move(alias)) {}
  int Kind() override { return okField; }
  std::string Get_FieldName() override { return name_; }
  void Set_FieldName(const std::string& name) override {
    CheckFieldName(name, "Set_FieldName");
    name_ = name;
  }
  std::string Get_TableAlias() override { return alias_; }
  void Set_TableAlias(const std::string& alias) override {
    CheckAlias(alias, "Set_TableAlias");
    alias_ = alias;
  }
  Ptr<IConditionOperand> CloneOperand() override { return Make<TFieldOperand>(name_, alias_); }
  std::string ToString() override { return alias_.empty() ? name_ : alias_ + "." + name_; }

 private:
  std::string name_, alias_;
};

// Holds a constant, a query parameter or a list; the kind tells the renderers how to treat the
// same stored Variant.
class TValueOperand : public TOperandBase {
 public:
  TValueOperand(Variant v, int kind) : value_(std::move(v)), kind_(kind) {}
  int Kind() override { return kind_; }
  Variant Value() override { return value_; }
  Ptr<IConditionOperand> CloneOperand() override { return Make<TValueOperand>(value_, kind_); }

 private:
  Variant value_;
  int kind_;  // okValue, okParam or okList (value is then an array)
};

class TExpressionOperand : public TOperandBase {
 public:
  // op: "||", "+", "-", "*", "/", "neg" (one operand) or "call" (function).
  TExpressionOperand(std::string op, std::string function, std::vector<Ptr<IConditionOperand>> args)
      : op_(std::move(op)), function_(std::move(function)), args_(std::move(args)) {}
  int Kind() override { return okExpression; }
  int OperandCount() override { return int(args_.size()); }
  Ptr<IConditionOperand> Operand(int index) override {
    if (index < 0 || index >= int(args_.size())) return TOperandBase::Operand(index);
    return args_[size_t(index)];
  }
  Ptr<IConditionOperand> CloneOperand() override {
    std::vector<Ptr<IConditionOperand>> a;
    // The children are cloned as well, so a change to a field in the copy leaves the source tree
    // as it was.
    for (auto& x : args_) a.push_back(x->CloneOperand());
    return Make<TExpressionOperand>(op_, function_, std::move(a));
  }
  const std::string& Op() const { return op_; }
  const std::string& Function() const { return function_; }
  // "a op b op c ...": a chain of one operator keeps all its operands.
  void Append(Ptr<IConditionOperand> arg) { args_.push_back(std::move(arg)); }

 private:
  std::string op_, function_;
  std::vector<Ptr<IConditionOperand>> args_;
};

// Shares its field objects with the tree they were collected from: Set_FieldName on an item
// changes the condition itself.
class TFieldOperandList : public TBaseObject, public virtual IConditionOperandFieldList {
 public:
  explicit TFieldOperandList(std::vector<Ptr<IConditionFieldOperand>> items) : items_(std::move(items)) {}
  int Count() override { return int(items_.size()); }
  Ptr<IConditionFieldOperand> Item(int index) override {
    if (index < 0 || index >= int(items_.size()))
      throw EIndexOutOfBoundsException(this, "Item", "индекс " + std::to_string(index) + " вне диапазона");
    return items_[size_t(index)];
  }

 private:
  std::vector<Ptr<IConditionFieldOperand>> items_;
};

// Goes depth first from left to right and keeps repeats: "a = 1 AND a = b" gives a, a, b.
void CollectFields(IConditionOperand* op, std::vector<Ptr<IConditionFieldOperand>>& out) {
  if (auto f = Query<IConditionFieldOperand>(op)) {
    out.push_back(f);
    return;
  }
  int n = op->OperandCount();
  for (int i = 0; i < n; ++i) CollectFields(op->Operand(i).get(), out);
}

// ---------------------------------------------------------------- rendering

struct TRenderer {
  // A reference, so the options must live as long as the renderer.
  const TSqlOptions& opt;
  TSqlCondition out;

  explicit TRenderer(const TSqlOptions& o) : opt(o) {
    // The prefix becomes part of the SQL text in each named placeholder, so it is checked before
    // anything is rendered.
    if (!IsAsciiName(opt.prefix)) Fail("GetSQL", "недопустимый префикс параметров \"" + opt.prefix + "\"");
    if (opt.mark != ':' && opt.mark != '~') Fail("GetSQL", std::string("недопустимая метка параметров \"") + opt.mark + "\"");
    // After rendering, nextIndex is the first free number. Starting at 5 with two bound values it
    // ends at 7, which a following condition can take as its firstIndex.
    out.nextIndex = opt.firstIndex;
  }

  // With prefix "p", mark ':' and nextIndex 3 this records the value as p3, answers ":p3" and
  // leaves 4. Positional output answers "?" but records the value too, so calls must come in the
  // order in which the placeholders stand in the text. An empty value is bound as null.
  std::string bind(const Variant& v) {
    std::string name = opt.prefix + std::to_string(out.nextIndex++);
    out.params.emplace_back(name, v.IsEmpty() ? Variant::Null() : v);
    return opt.positional ? std::string("?") : opt.mark + name;
  }

  std::string operand(IConditionOperand* op) {
    switch (op->Kind()) {
      case okField: {
        auto f = Query<IConditionFieldOperand>(op);
        std::string a = f->Get_TableAlias();
        return a.empty() ? f->Get_FieldName() : a + "." + f->Get_FieldName();
      }
      case okValue:
      case okParam:
        return bind(op->Value());
      case okList: {
        Variant items = op->Value();
        std::string s = "(";
        // Each item gets a placeholder of its own, so a list of three uses three numbers. The
        // array's own bounds are used instead of assuming a start at 0.
        for (int i = items.ArrayLow(); i <= items.ArrayHigh(); ++i) {
          if (i > items.ArrayLow()) s += ", ";
          s += bind(items.At(i));
        }
        return s + ")";
      }
      case okExpression: {
        auto* e = dynamic_cast<TExpressionOperand*>(op);
        if (!e) Fail("GetSQL", "неизвестный вид выражения");
        // Brackets a nested expression unless it is a call, so the grouping of the tree survives:
        // a * (b + c) keeps its brackets. It also turns a double minus into -(-a), where a bare
        // "--" would start an SQL comment.
        auto sub = [&](int i) {
          auto x = e->Operand(i);
          std::string t = operand(x.get());
          auto* xe = dynamic_cast<TExpressionOperand*>(x.get());
          return (xe && xe->Op() != "call") ? "(" + t + ")" : t;
        };
        if (e->Op() == "call") {
          std::string s = e->Function() + "(";
          for (int i = 0; i < e->OperandCount(); ++i) {
            if (i) s += ", ";
            s += operand(e->Operand(i).get());
          }
          return s + ")";
        }
        if (e->Op() == "neg") return "-" + sub(0);
        std::string s = sub(0);  // placeholders are numbered left to right
        for (int i = 1; i < e->OperandCount(); ++i) s += " " + e->Op() + " " + sub(i);
        return s;
      }
      default:
        Fail("GetSQL", "условие не может быть операндом сравнения");
    }
  }

  // Tells whether a child needs brackets inside AND or OR. NOT is not counted, as it writes its
  // own.
  static bool Logical(IConditionOperand* op) {
    auto c = Query<IDocCondition>(op);
    return c && (c->OperationCode() == coOr || c->OperationCode() == coAnd);
  }

  std::string condition(IDocCondition* c);
};

// Comparison of two constants, decided without the database.
bool CompareConstants(int code, const Variant& a, const Variant& b) {
  // A null on either side makes the comparison false, even for "<>" and for two nulls.
  if (a.IsClear() || b.IsClear()) return false;
  int r;
  // Two numbers are compared as doubles; any other pair is compared as text, byte by byte, where
  // "10" is less than "9".
  if (a.IsNumeric() && b.IsNumeric()) {
    double x = a.AsDouble(), y = b.AsDouble();
    r = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    int c = a.AsString().compare(b.AsString());
    r = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  switch (code) {
    case coNotEqual: return r != 0;
    case coEqual: return r == 0;
    case coGreater: return r > 0;
    case coGreaterOrEqual: return r >= 0;
    case coLess: return r < 0;
    // Stands for coLessOrEqual, the one comparison code left; callers pass no others.
    default: return r <= 0;
  }
}

// A condition with its operands. The constructor does not check them: Operation has done so
// before, and CloneCondition repeats a shape that was already accepted.
class TDocCondition : public TOperandBase, public virtual IDocCondition {
 public:
  TDocCondition(int code, std::vector<Ptr<IConditionOperand>> ops) : code_(code), ops_(std::move(ops)) {}
  int Kind() override { return okCondition; }
  int OperationCode() override { return code_; }
  int OperandCount() override { return int(ops_.size()); }
  Ptr<IConditionOperand> Operand(int index) override {
    if (index < 0 || index >= int(ops_.size())) return TOperandBase::Operand(index);
    return ops_[size_t(index)];
  }
  Ptr<IConditionOperandFieldList> FieldOperands() override {
    std::vector<Ptr<IConditionFieldOperand>> items;
    CollectFields(this, items);
    return Make<TFieldOperandList>(std::move(items));
  }
  TSqlCondition GetSQL(const TSqlOptions& options) override {
    // A new renderer for each call, so numbering starts again from options.firstIndex.
    TRenderer r(options);
    r.out.text = r.condition(this);
    return std::move(r.out);
  }
  // The bound values are dropped, so the text shows placeholders where the constants were.
  std::string GetSQLText() override { return GetSQL({}).text; }
  std::string ToString() override { return GetSQLText(); }
  Ptr<IConditionOperand> CloneOperand() override { return CloneCondition(); }
  Ptr<IDocCondition> CloneCondition() override {
    std::vector<Ptr<IConditionOperand>> a;
    for (auto& x : ops_) a.push_back(x->CloneOperand());
    return Make<TDocCondition>(code_, std::move(a));
  }

 private:
  int code_;
  std::vector<Ptr<IConditionOperand>> ops_;
};

std::string TRenderer::condition(IDocCondition* c) {
  // Indexed by the operation code itself, so the six comparison codes must keep the values 0 to 5
  // in this order.
  static const char* const cmp[] = {"<>", "=", ">", ">=", "<", "<="};
  int code = c->OperationCode();
  auto op = [&](int i) { return c->Operand(i); };
  switch (code) {
    case coNotEqual:
    case coEqual:
    case coGreater:
    case coGreaterOrEqual:
    case coLess:
    case coLessOrEqual: {
      auto a = op(0), b = op(1);
      // Two constants are settled here and bind nothing: 2 > 3 becomes "1 = 0". Parameters are
      // left to the database.
      if (a->Kind() == okValue && b->Kind() == okValue)
        return CompareConstants(code, a->Value(), b->Value()) ? "1 = 1" : "1 = 0";
      // Rendered in a statement of its own because C++ does not fix the order in which the two
      // sides of + are evaluated. In one expression the right side could take the first number,
      // and positional values would then be bound to the wrong "?".
      std::string l = operand(a.get());
      return l + " " + cmp[code] + " " + operand(b.get());
    }
    case coIn: {
      std::string l = operand(op(0).get());
      return l + " IN " + operand(op(1).get());
    }
    case coLike:
    case coStarting:
    case coContaining: {
      const char* kw = code == coLike ? " LIKE " : (code == coStarting ? " STARTING WITH " : " CONTAINING ");
      std::string l = operand(op(0).get());
      return l + kw + operand(op(1).get());
    }
    case coBetween: {
      std::string l = operand(op(0).get());
      // The lower bound needs its own statement for the same reason: numbers go to the value, the
      // lower bound and then the upper one.
      std::string lo = operand(op(1).get());
      return l + " BETWEEN " + lo + " AND " + operand(op(2).get());
    }
    case coIsNull:
      return operand(op(0).get()) + " IS NULL";
    case coIsNotNull:
      return operand(op(0).get()) + " IS NOT NULL";
    case coOr:
    case coAnd: {
      std::string s;
      for (int i = 0; i < c->OperandCount(); ++i) {
        auto x = op(i);
        // The query can't come back empty for a tree made by Operation, which accepts nothing but
        // conditions under AND, OR and NOT.
        std::string t = condition(Query<IDocCondition>(x).get());
        if (i) s += code == coOr ? " OR " : " AND ";
        // A nested AND or OR is bracketed, so "a = 1 AND (b = 2 OR c = 3)" keeps its meaning; a
        // plain comparison stands without brackets.
        s += Logical(x.get()) ? "(" + t + ")" : t;
      }
      return s;
    }
    case coNot:
      return "NOT (" + condition(Query<IDocCondition>(op(0)).get()) + ")";
  }
  Fail("GetSQL", "неизвестный код операции " + std::to_string(code));
}

// ---------------------------------------------------------------- filter text

std::string QuoteFilterText(const std::string& s) {
  // An inner quote is doubled: it's becomes 'it''s'. Without this the literal would end at that
  // quote.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string FilterLiteral(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
      return "NULL";
    case VarType::Boolean:
      return v.AsBool() ? "TRUE" : "FALSE";
    case VarType::Integer:
      return std::to_string(v.AsInt64());
    case VarType::Float:
    case VarType::Currency: {
      char buf[64];
      // 17 significant digits are enough to read back the same double, at the price of texts like
      // 0.10000000000000001 for 0.1.
      std::snprintf(buf, sizeof buf, "%.17g", v.AsDouble());
      std::string t = buf;
      // Stops "nan" and "inf", and also a decimal comma that the C locale settings could bring in.
      if (t.find_first_not_of("-+0123456789.eE") != std::string::npos) Fail("GetFilterText", "недопустимое число");
      return t;
    }
    case VarType::Date: {
      int y = 0, m = 0, d = 0;
      // The literal carries year, month and day, padded with zeros, as in '2024-03-05'; a time of
      // day is not written.
      DecodeDate(v.AsDate(), y, m, d);
      char buf[32];
      std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", y, m, d);
      return buf;
    }
    case VarType::String:
      return QuoteFilterText(v.StringRef());
    default:
      Fail("GetFilterText", "значение не может быть записано в фильтр");
  }
}

// Writes the same tree for a filter evaluated in memory. Nothing is bound here: constants stand in
// the text as literals, which is why they all pass through FilterLiteral.
struct TFilterRenderer {
  std::string operand(IConditionOperand* op) {
    switch (op->Kind()) {
      case okField: {
        auto f = Query<IConditionFieldOperand>(op);
        const std::string name = f->Get_FieldName();
        // Checked again on the way out, since the name is set between square brackets and a "]"
        // inside it would end them early. The table alias is not written.
        CheckFieldName(name, "GetFilterText");
        return "[" + name + "]";
      }
      case okValue:
        return FilterLiteral(op->Value());
      case okParam:
        // A filter text has no place to bind a value to, so a parameter is refused rather than
        // written as a literal.
        Fail("GetFilterText", "параметр запроса не может быть частью фильтра в памяти");
      case okList: {
        Variant items = op->Value();
        std::string s = "(";
        for (int i = items.ArrayLow(); i <= items.ArrayHigh(); ++i) {
          if (i > items.ArrayLow()) s += ", ";
          s += FilterLiteral(items.At(i));
        }
        return s + ")";
      }
      case okExpression: {
        auto* e = dynamic_cast<TExpressionOperand*>(op);
        if (!e) Fail("GetFilterText", "неизвестный вид выражения");
        if (e->Op() == "call") {
          if (!IsIdentifier(e->Function())) Fail("GetFilterText", "недопустимое имя функции");
          std::string s = e->Function() + "(";
          for (int i = 0; i < e->OperandCount(); ++i) {
            if (i) s += ", ";
            s += operand(e->Operand(i).get());
          }
          return s + ")";
        }
        // Brackets even a single field, so no knowledge of the filter's operator precedence is
        // needed.
        auto sub = [&](int i) { return "(" + operand(e->Operand(i).get()) + ")"; };
        if (e->Op() == "neg") return "-" + sub(0);
        // Joining of texts is written with "+" in the filter; the arithmetic signs go through as
        // they are.
        const std::string o = e->Op() == "||" ? "+" : e->Op();
        if (o != "+" && o != "-" && o != "*" && o != "/") Fail("GetFilterText", "неизвестная операция " + o);
        return sub(0) + " " + o + " " + sub(1);
      }
      default:
        Fail("GetFilterText", "условие не может быть операндом сравнения");
    }
  }

  std::string condition(IDocCondition* c) {
    static const char* const cmp[] = {"<>", "=", ">", ">=", "<", "<="};
    const int code = c->OperationCode();
    auto op = [&](int i) { return c->Operand(i); };
    switch (code) {
      case coNotEqual:
      case coEqual:
      case coGreater:
      case coGreaterOrEqual:
      case coLess:
      case coLessOrEqual: {
        auto a = op(0), b = op(1);
        // Both sides constant: the result is written as TRUE or FALSE, decided by the same
        // function as for SQL.
        if (a->Kind() == okValue && b->Kind() == okValue)
          return CompareConstants(code, a->Value(), b->Value()) ? "TRUE" : "FALSE";
        // A comparison with null is unknown, as in the database.
        if ((a->Kind() == okValue && a->Value().IsClear()) || (b->Kind() == okValue && b->Value().IsClear()))
          return "FALSE";
        return operand(a.get()) + " " + cmp[code] + " " + operand(b.get());
      }
      case coIn:
        // No placeholders are numbered in a filter, so the order in which the operands are
        // rendered does not matter here.
        return operand(op(0).get()) + " IN " + operand(op(1).get());
      case coLike:
        return operand(op(0).get()) + " LIKE " + operand(op(1).get());
      case coStarting:
        // The text sought comes first in POS, so the operands change places: a STARTING WITH 'Ab'
        // becomes POS('Ab', [a]) = 1, true when the match is at the very start.
        return "POS(" + operand(op(1).get()) + ", " + operand(op(0).get()) + ") = 1";
      case coContaining:
        // Both sides are put in upper case, so the search ignores case, unlike the one for
        // coStarting.
        return "POS(UPPER(" + operand(op(1).get()) + "), UPPER(" + operand(op(0).get()) + ")) > 0";
      case coBetween:
        return operand(op(0).get()) + " BETWEEN " + operand(op(1).get()) + " AND " + operand(op(2).get());
      case coIsNull:
        return operand(op(0).get()) + " IS NULL";
      case coIsNotNull:
        return operand(op(0).get()) + " IS NOT NULL";
      case coOr:
      case coAnd: {
        std::string s;
        for (int i = 0; i < c->OperandCount(); ++i) {
          // The query is checked here, so a child that is not a condition ends in an error message
          // instead of a null pointer.
          auto x = Query<IDocCondition>(op(i));
          if (!x) Fail("GetFilterText", "операнд логической операции должен быть условием");
          if (i) s += code == coOr ? " OR " : " AND ";
          s += "(" + condition(x.get()) + ")";
        }
        return s;
      }
      case coNot: {
        auto x = Query<IDocCondition>(op(0));
        if (!x) Fail("GetFilterText", "операнд NOT должен быть условием");
        return "NOT (" + condition(x.get()) + ")";
      }
    }
    Fail("GetFilterText", "неизвестный код операции " + std::to_string(code));
  }
};

// ---------------------------------------------------------------- parser

enum class Tk { Ident, Number, String, Sym, End };

// The text of a string token has lost its outer quotes, and its doubled quotes are already single.
struct Token {
  Tk kind;
  std::string text;  // identifier / symbol / string contents / number text
  std::size_t pos;   // character position (1-based) for messages
};

// A recursive descent parser over a token list. From the loosest to the tightest binding the
// levels are OR, AND, NOT, comparison, "||", "+" and "-", "*" and "/", unary minus, and single
// values. It keeps a reference to the text, which must outlive it, and an object serves for one
// parse, since i_ is not set back to the start.
class TParser {
 public:
  TParser(IAdvancedConditionConstructor* ctor, const std::string& text, const char* method)
      : ctor_(ctor), text_(text), method_(method) {
    // The whole text is split into tokens before parsing starts, so a bad character near the end
    // is reported ahead of a grammar error near the beginning.
    lex();
  }

  Ptr<IDocCondition> ParseConditionText() {
    if (peek().kind == Tk::End) Fail(method_, "пустой текст условия");
    auto c = orExpr();
    // Text left over after a complete condition is an error: "a = 1 b" does not pass as "a = 1".
    expectEnd();
    return c;
  }

  Ptr<IConditionOperand> ParseOperandText() {
    if (peek().kind == Tk::End) Fail(method_, "пустой текст выражения");
    auto o = valueExpr();
    expectEnd();
    return o;
  }

 private:
  IAdvancedConditionConstructor* ctor_;
  const std::string& text_;
  const char* method_;
  std::vector<Token> toks_;
  std::size_t i_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;  // the nesting error is never taken back by a retry
  // The last answer of charPos: byte 0 is character 1. They are mutable because charPos is const.
  mutable std::size_t posByte_ = 0, posChars_ = 1;

  [[noreturn]] void error(const std::string& what, const Token& t) {
    // A long text is quoted by its beginning only.
    const std::string quoted = text_.size() > 200 ? Utf8Copy(text_, 0, 100) + "..." : text_;
    Fail(method_, what + " в позиции " + std::to_string(t.pos) + " текста \"" + quoted + "\"");
  }

  // One level deeper (brackets, NOT, unary minus, calls); raises
  // kTooDeepNestingText past the limit.
  void checkDepth(const TNestingGuard& g) {
    if (!g.TooDeep()) return;
    // Set before the error is raised, so that notExpr lets it through. Otherwise the bracket would
    // be read a second time as a value, at each enclosing level in turn.
    tooDeep_ = true;
    error(kTooDeepNestingText, peek());
  }

  // Character position (1-based) of a byte offset; the lexer asks in order,
  // so the count goes on from the last answer.
  std::size_t charPos(std::size_t byte) const {
    // An offset before the last answer can't be reached by counting on, so the count starts
    // afresh.
    if (byte < posByte_) {
      posByte_ = 0;
      posChars_ = 1;
    }
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. In "я=1" the sign
    // is at byte 2 but at position 2 for the reader, as the letter takes two bytes.
    for (; posByte_ < byte && posByte_ < text_.size(); ++posByte_)
      if ((static_cast<unsigned char>(text_[posByte_]) & 0xC0) != 0x80) ++posChars_;
    return posChars_;
  }

  void lex() {
    const std::string& s = text_;
    std::size_t i = 0, n = s.size();
    // About one token per four characters: long texts grow the list once.
    toks_.reserve(n / 4 + 2);
    while (true) {
      while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
      if (i >= n) break;
      std::size_t start = i;
      char c = s[i];
      if (c >= '0' && c <= '9') {
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        // A point belongs to the number when a digit follows it. In "1." the number ends at 1 and
        // the point is then refused as an unknown symbol.
        if (i + 1 < n && s[i] == '.' && s[i + 1] >= '0' && s[i + 1] <= '9') {
          ++i;
          while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        }
        // A letter straight after a number is an error, not the start of a new token. This refuses
        // "12abc" and also the exponent form "1e5".
        if (i < n && ScanIdent(s, int32_t(i)) != int32_t(i))
          toks_.push_back({Tk::Sym, s.substr(start, i - start + 1), charPos(start)}), error("неверное число", toks_.back());
        toks_.push_back({Tk::Number, s.substr(start, i - start), charPos(start)});
        continue;
      }
      if (c == '\'') {
        std::string v;
        ++i;
        bool closed = false;
        while (i < n) {
          if (s[i] == '\'') {
            // Two quotes in a row stand for one quote in the contents; a single one closes the
            // string.
            if (i + 1 < n && s[i + 1] == '\'') {
              v += '\'';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          v += s[i++];
        }
        if (!closed) error("незакрытая строка", {Tk::String, "", charPos(start)});
        toks_.push_back({Tk::String, v, charPos(start)});
        continue;
      }
      // A dotted name becomes one token: "a.b.c" is a single Ident. Keywords are compared with the
      // whole token, so "a.or" is a name and not the OR operator.
      int32_t e = ScanIdent(s, int32_t(i));
      if (e != int32_t(i)) {
        // Dotted names: alias.column, reference paths.
        while (std::size_t(e) < n && s[size_t(e)] == '.') {
          int32_t e2 = ScanIdent(s, e + 1);
          if (e2 == e + 1) error("неверное имя поля", {Tk::Ident, "", charPos(start)});
          e = e2;
        }
        toks_.push_back({Tk::Ident, s.substr(start, size_t(e) - start), charPos(start)});
        i = size_t(e);
        continue;
      }
      // Tested before the single signs, so two minuses in a row are refused as a comment: "a--1"
      // raises, while "a - -1" is read as a subtraction.
      if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "/*") == 0)
        error("комментарии не допускаются", {Tk::Sym, "", charPos(start)});
      // Pairs are tried before single signs; otherwise "<=" would come out as "<" followed by "=".
      static const char* const two[] = {"<>", "!=", "<=", ">=", "||"};
      bool done = false;
      for (const char* t : two)
        if (s.compare(i, 2, t) == 0) {
          toks_.push_back({Tk::Sym, t, charPos(start)});
          i += 2;
          done = true;
          break;
        }
      if (done) continue;
      if (std::string_view("=<>()[],+-*/").find(c) != std::string_view::npos) {
        toks_.push_back({Tk::Sym, std::string(1, c), charPos(start)});
        ++i;
        continue;
      }
      error("недопустимый символ", {Tk::Sym, "", charPos(start)});
    }
    // The End token closes the list, even for an empty text, so peek and next have something to
    // answer at the end.
    toks_.push_back({Tk::End, "", charPos(n)});
  }

  // Looking past the end answers the End token.
  const Token& peek(std::size_t k = 0) const { return toks_[std::min(i_ + k, toks_.size() - 1)]; }
  const Token& next() {
    // The reference stays valid after the step forward, as the list no longer grows once lex is
    // done. At the End token the position stays where it is.
    const Token& t = toks_[i_];
    if (i_ + 1 < toks_.size()) ++i_;
    return t;
  }
  // Changes ASCII letters alone, which is enough for the keywords; other UTF-8 bytes are left as
  // they are.
  static std::string Upper(const std::string& s) {
    std::string r(s);
    for (auto& ch : r)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return r;
  }
  // kw must be given in upper case, since just the token is converted.
  bool isKw(const Token& t, const char* kw) const { return t.kind == Tk::Ident && Upper(t.text) == kw; }
  bool isSym(const Token& t, const char* sym) const { return t.kind == Tk::Sym && t.text == sym; }
  bool acceptKw(const char* kw) {
    if (!isKw(peek(), kw)) return false;
    next();
    return true;
  }
  bool acceptSym(const char* sym) {
    if (!isSym(peek(), sym)) return false;
    next();
    return true;
  }
  void expectSym(const char* sym) {
    if (!acceptSym(sym)) error(std::string("ожидается \"") + sym + "\"", peek());
  }
  void expectKw(const char* kw) {
    if (!acceptKw(kw)) error(std::string("ожидается ") + kw, peek());
  }
  void expectEnd() {
    if (peek().kind != Tk::End) error("лишний текст", peek());
  }
  static bool IsKeyword(const std::string& u) {
    static const char* const kws[] = {"AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN", "LIKE", "STARTING",
                                      "WITH", "CONTAINING"};
    for (const char* k : kws)
      if (u == k) return true;
    return false;
  }

  // Goes through the constructor's Operation, so a parsed condition gets the same checks as one
  // built by calls. Errors raised there carry no text position.
  Ptr<IDocCondition> op(int code, std::vector<Variant> args) { return ctor_->Operation(code, args); }

  Ptr<IDocCondition> orExpr() {
    // Collects a run of conditions into one node: "a = 1 OR b = 2 OR c = 3" becomes a single coOr
    // with three operands. A lone part is passed on without a node, because Operation refuses OR
    // with fewer than two.
    std::vector<Variant> parts{Variant(andExpr())};
    while (acceptKw("OR")) parts.emplace_back(andExpr());
    return parts.size() == 1 ? parts[0].AsItf<IDocCondition>() : op(coOr, std::move(parts));
  }
  Ptr<IDocCondition> andExpr() {
    // Parts come from notExpr, so NOT binds tighter than AND: "NOT a = 1 AND b = 2" negates the
    // first comparison alone.
    std::vector<Variant> parts{Variant(notExpr())};
    while (acceptKw("AND")) parts.emplace_back(notExpr());
    return parts.size() == 1 ? parts[0].AsItf<IDocCondition>() : op(coAnd, std::move(parts));
  }
  Ptr<IDocCondition> notExpr() {
    TNestingGuard guard(depth_);
    checkDepth(guard);
    if (acceptKw("NOT")) return op(coNot, {Variant(notExpr())});
    if (isSym(peek(), "(")) {
      // A parenthesized condition, unless the parentheses hold a value that
      // a comparison follows: "(a + 1) = 2".
      std::size_t save = i_;
      // For "(a + 1) = 2" this attempt reads a + 1, finds ")" where a comparison should stand and
      // raises. The catch drops that error, i_ goes back to the bracket, and predicate reads the
      // bracket as a value.
      try {
        next();
        auto c = orExpr();
        expectSym(")");
        // When an operator follows the closing bracket, the bracket was an operand, so the
        // condition just read is given up and read again as a value.
        if (!continuesValue(peek())) return c;
      } catch (const EConditionError&) {
        // A nesting error is final; a second reading would meet the same depth.
        if (tooDeep_) throw;
      }
      // Setting the index back is enough to start again, as reading tokens does not change the
      // list.
      i_ = save;
    }
    return predicate();
  }
  // Tells whether the token after ")" carries on a comparison or a calculation. t must be the
  // current token, because the case of NOT looks one token further with peek(1), as in "(a) NOT IN
  // (1, 2)". AND and OR give false, so a bracketed condition before them is kept.
  bool continuesValue(const Token& t) const {
    if (t.kind == Tk::Sym)
      return t.text != ")" && t.text != "(" && t.text != "," && t.text != "[" && t.text != "]";
    if (t.kind == Tk::Ident) {
      std::string u = Upper(t.text);
      return u == "IS" || u == "IN" || u == "BETWEEN" || u == "LIKE" || u == "STARTING" || u == "CONTAINING" ||
             (u == "NOT" && peek(1).kind == Tk::Ident);
    }
    return false;
  }

  Ptr<IDocCondition> predicate() {
    Ptr<IConditionOperand> left = valueExpr();
    const Token& t = peek();
    static const std::pair<const char*, int> cmps[] = {{"=", coEqual},   {"<>", coNotEqual},       {"!=", coNotEqual},
                                                       {"<", coLess},    {"<=", coLessOrEqual},    {">", coGreater},
                                                       {">=", coGreaterOrEqual}};
    for (auto& [sym, code] : cmps)
      if (isSym(t, sym)) {
        next();
        return op(code, {Variant(left), Variant(valueExpr())});
      }
    if (acceptKw("IS")) {
      // IS NOT NULL has an operation code of its own and is not wrapped in a coNot node.
      bool neg = acceptKw("NOT");
      expectKw("NULL");
      return op(neg ? coIsNotNull : coIsNull, {Variant(left)});
    }
    // NOT in this place negates the finished comparison: "a NOT IN (1, 2)" becomes coNot over coIn
    // and is rendered as NOT (a IN (...)).
    bool neg = acceptKw("NOT");
    Ptr<IDocCondition> c;
    if (acceptKw("IN")) {
      c = op(coIn, {Variant(left), Variant(list())});
    } else if (acceptKw("BETWEEN")) {
      auto lo = valueExpr();
      // The AND of BETWEEN is taken here, before andExpr can see it. In "a BETWEEN 1 AND 5 AND b =
      // 2" the first AND splits the bounds and the second joins two conditions.
      expectKw("AND");
      c = op(coBetween, {Variant(left), Variant(lo), Variant(valueExpr())});
    } else if (acceptKw("LIKE")) {
      c = op(coLike, {Variant(left), Variant(valueExpr())});
    } else if (acceptKw("STARTING")) {
      // WITH may be left out.
      acceptKw("WITH");
      c = op(coStarting, {Variant(left), Variant(valueExpr())});
    } else if (acceptKw("CONTAINING")) {
      c = op(coContaining, {Variant(left), Variant(valueExpr())});
    } else {
      // Also reached when NOT was taken but no word operation follows, as in "a NOT = 1".
      error("ожидается операция сравнения", peek());
    }
    return neg ? op(coNot, {Variant(c)}) : c;
  }

  Ptr<IConditionOperand> list() {
    // The closing bracket must be of the same kind as the opening one, round or square.
    const char* close = ")";
    if (acceptSym("["))
      close = "]";
    else
      expectSym("(");
    std::vector<Variant> items;
    // At least one item is needed, so "()" is an error. Items are string and number constants;
    // fields, expressions and NULL are refused.
    do {
      bool minus = acceptSym("-");
      const Token& t = next();
      // A minus is allowed before a number but not before a string.
      if (t.kind == Tk::String && !minus)
        items.emplace_back(t.text);
      else if (t.kind == Tk::Number)
        items.push_back(number((minus ? "-" : "") + t.text, t));
      else
        error("ожидается значение списка", t);
    } while (acceptSym(","));
    expectSym(close);
    return Make<TValueOperand>(Variant::ArrayOf(std::move(items)), okList);
  }

  Variant number(const std::string& s, const Token& t) {
    std::int64_t iv;
    // Whole numbers stay integers: "5" is an integer, while "5.5", or digits past the 64-bit
    // range, are tried as a double.
    if (TryTextToInt64(s, iv)) return Variant(static_cast<long long>(iv));
    double d;
    if (TryTextToFloat(s, d)) return Variant(d);
    error("неверное число", t);
  }

  // "l o r": a left operand that is already a chain of o takes r as one
  // more operand (evaluated from the left, the same value); otherwise a new
  // level, counted against the nesting limit.
  Ptr<IConditionOperand> chain(Ptr<IConditionOperand> l, const std::string& o, Ptr<IConditionOperand> r,
                               int& levels) {
    // Joins in place, so "a - b - c" is one node with three operands and "a - (b - c)" stays
    // nested, since there the chain is on the right. A call has a function name and is not
    // extended.
    if (auto* e = dynamic_cast<TExpressionOperand*>(l.get()); e && e->Op() == o && e->Function().empty()) {
      e->Append(std::move(r));
      return l;
    }
    // Such levels grow in a loop, without recursion in the parser, so depth_ does not see them;
    // yet rendering and cloning recurse through them later. In "a + b - c + d" the sign changes
    // each time, which makes three levels, while "a + b + c + d" makes one.
    if (depth_ + ++levels > kMaxTextNesting) {
      tooDeep_ = true;
      error(kTooDeepNestingText, peek());
    }
    return Make<TExpressionOperand>(o, "", std::vector<Ptr<IConditionOperand>>{std::move(l), std::move(r)});
  }
  Ptr<IConditionOperand> valueExpr() {
    auto l = addExpr();
    int levels = 0;
    while (acceptSym("||")) l = chain(std::move(l), "||", addExpr(), levels);
    return l;
  }
  Ptr<IConditionOperand> addExpr() {
    auto l = mulExpr();
    int levels = 0;
    while (isSym(peek(), "+") || isSym(peek(), "-")) {
      // Copied, because the sign is needed after more tokens have been read.
      std::string o = next().text;
      l = chain(std::move(l), o, mulExpr(), levels);
    }
    return l;
  }
  Ptr<IConditionOperand> mulExpr() {
    auto l = unary();
    int levels = 0;
    while (isSym(peek(), "*") || isSym(peek(), "/")) {
      std::string o = next().text;
      l = chain(std::move(l), o, unary(), levels);
    }
    return l;
  }
  Ptr<IConditionOperand> unary() {
    // Bracketed values, call arguments and repeated minuses all come back through here, so this
    // one guard limits their nesting.
    TNestingGuard guard(depth_);
    checkDepth(guard);
    if (isSym(peek(), "-")) {
      next();
      // The sign goes into the text before conversion and gives a negative constant rather than a
      // "neg" node. This matters at the edge: 9223372036854775808 without its minus is past the
      // 64-bit range.
      if (peek().kind == Tk::Number) {
        const Token& t = next();
        return ctor_->ValueOperand(number("-" + t.text, t));
      }
      return Make<TExpressionOperand>("neg", "", std::vector<Ptr<IConditionOperand>>{unary()});
    }
    return primary();
  }
  Ptr<IConditionOperand> primary() {
    const Token& t = next();
    switch (t.kind) {
      case Tk::Number:
        return ctor_->ValueOperand(number(t.text, t));
      case Tk::String:
        return ctor_->ValueOperand(Variant(t.text));
      case Tk::Ident: {
        std::string u = Upper(t.text);
        // A bare keyword can't be a field name, so "a = AND" is reported here, at the keyword.
        if (IsKeyword(u)) error("ожидается значение или поле, найдено " + t.text, t);
        if (isSym(peek(), "(")) {
          // A point may stand in a field path but not in a function name.
          if (t.text.find('.') != std::string::npos) error("неверное имя функции", t);
          next();
          std::vector<Ptr<IConditionOperand>> args;
          // A call may have no arguments at all; otherwise they are full value expressions
          // separated by commas.
          if (!acceptSym(")")) {
            do args.push_back(valueExpr());
            while (acceptSym(","));
            expectSym(")");
          }
          return Make<TExpressionOperand>("call", t.text, std::move(args));
        }
        // A dotted name is passed whole as the field name; it is not split into alias and column.
        return ctor_->FieldOperand(t.text);
      }
      case Tk::Sym:
        if (t.text == "(") {
          // Brackets leave no node behind: the shape of the tree holds the grouping, and the
          // renderers write brackets again where they need them.
          auto e = valueExpr();
          expectSym(")");
          return e;
        }
        [[fallthrough]];
      default:
        error("ожидается значение или поле", t);
    }
  }
};

// ---------------------------------------------------------------- constructor

class TConditionConstructor : public TBaseObject, public virtual IAdvancedConditionConstructor {
 public:
  Ptr<IConditionFieldOperand> FieldOperand(const std::string& fieldName, const std::string& tableAlias) override {
    CheckFieldName(fieldName, "FieldOperand");
    CheckAlias(tableAlias, "FieldOperand");
    return Make<TFieldOperand>(fieldName, tableAlias);
  }
  // Objects and arrays are refused as constants; an object can be given through ParamOperand, and
  // an array is turned into a list by Operation.
  Ptr<IConditionOperand> ValueOperand(const Variant& value) override {
    if (value.IsInterface() || value.IsArray())
      Fail("ValueOperand", "значение должно быть числом, строкой, датой или логическим значением");
    return Make<TValueOperand>(value, okValue);
  }
  Ptr<IConditionOperand> ParamOperand(const Variant& param) override {
    return Make<TValueOperand>(param, okParam);
  }
  Ptr<IConditionOperand> ParseOperand(const std::string& text) override {
    // The parser is a temporary that lives until the end of this statement, within the life of the
    // text it refers to.
    return TParser(this, text, "ParseOperand").ParseOperandText();
  }
  Ptr<IDocCondition> ParseCondition(const std::string& text) override {
    return TParser(this, text, "ParseCondition").ParseConditionText();
  }
  TSqlCondition GetSQL(IDocCondition* condition, const TSqlOptions& options) override {
    if (!condition) Fail("GetSQL", "условие не задано");
    return condition->GetSQL(options);
  }

  Ptr<IDocCondition> Operation(int code, const std::vector<Variant>& operands) override {
    std::vector<Ptr<IConditionOperand>> ops;
    // The operands are converted first, so the checks below see node kinds, whatever form the
    // caller passed.
    for (std::size_t i = 0; i < operands.size(); ++i) ops.push_back(toOperand(operands[i], i));
    auto count = [&](std::size_t n) {
      if (ops.size() != n)
        Fail("Operation", "операция " + std::to_string(code) + " требует операндов: " + std::to_string(n) +
                              ", передано " + std::to_string(ops.size()));
    };
    // Refuses conditions and lists among the first upTo operands. Fields, constants, parameters
    // and expressions pass.
    auto plain = [&](std::size_t upTo) {
      for (std::size_t i = 0; i < upTo && i < ops.size(); ++i)
        if (ops[i]->Kind() == okCondition || ops[i]->Kind() == okList)
          Fail("Operation", "операнд " + std::to_string(i + 1) + " операции " + std::to_string(code) +
                                " должен быть полем или значением");
    };
    switch (code) {
      case coNotEqual:
      case coEqual:
      case coGreater:
      case coGreaterOrEqual:
      case coLess:
      case coLessOrEqual:
      case coLike:
      case coStarting:
      case coContaining:
        count(2);
        plain(2);
        break;
      case coIn:
        // The count is checked before ops[1] is touched. Just the left side must be plain, as the
        // right one becomes a list.
        count(2);
        plain(1);
        ops[1] = toList(ops[1]);
        break;
      case coBetween:
        count(3);
        plain(3);
        break;
      case coIsNull:
      case coIsNotNull:
        count(1);
        plain(1);
        break;
      case coOr:
      case coAnd:
      case coNot:
        if (code == coNot)
          count(1);
        else if (ops.size() < 2)
          Fail("Operation", "операция " + std::to_string(code) + " требует не менее двух условий");
        // This is what lets the SQL renderer take the children of AND, OR and NOT as conditions
        // without a check of its own.
        for (std::size_t i = 0; i < ops.size(); ++i)
          if (ops[i]->Kind() != okCondition)
            Fail("Operation", "операнд " + std::to_string(i + 1) + " операции " + std::to_string(code) +
                                  " должен быть условием");
        break;
      default:
        Fail("Operation", "неизвестный код операции " + std::to_string(code));
    }
    return Make<TDocCondition>(code, std::move(ops));
  }

 private:
  Ptr<IConditionOperand> toOperand(const Variant& v, std::size_t index) {
    if (v.IsInterface()) {
      auto p = v.AsInterface();
      if (!p) Fail("Operation", "операнд " + std::to_string(index + 1) + " не задан");
      // An object that is already an operand goes into the tree as it is, without a clone, so an
      // operand used in two conditions is shared by them. Any other object becomes a parameter.
      if (auto o = Query<IConditionOperand>(p)) return o;
      return Make<TValueOperand>(v, okParam);
    }
    if (v.IsArray()) {
      std::vector<Variant> items;
      // Items are copied from the array's own lower bound to its upper one into a list node.
      for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) items.push_back(v.At(i));
      return Make<TValueOperand>(Variant::ArrayOf(std::move(items)), okList);
    }
    return Make<TValueOperand>(v, okValue);
  }

  // The items of IN: a list stays, a text is split as comma text, any other
  // constant or a parameter is one item.
  Ptr<IConditionOperand> toList(const Ptr<IConditionOperand>& op) {
    std::vector<Variant> items;
    switch (op->Kind()) {
      case okList: {
        Variant a = op->Value();
        for (int i = a.ArrayLow(); i <= a.ArrayHigh(); ++i) items.push_back(a.At(i));
        break;
      }
      case okValue: {
        Variant v = op->Value();
        // For a caller's text "a,b" this gives two items. A parsed list IN ('a,b') arrives as
        // okList and keeps its single item with the comma.
        if (v.IsString())
          items = SplitCommaText(v.StringRef());
        else
          items.push_back(v);
        break;
      }
      case okParam:
        items.push_back(op->Value());
        break;
      default:
        Fail("Operation", "второй операнд IN должен быть списком значений");
    }
    // A text such as " , " leaves no items after splitting; SQL has no empty IN list, so it is
    // refused here and not at rendering.
    if (items.empty()) Fail("Operation", "пустой список значений IN");
    return Make<TValueOperand>(Variant::ArrayOf(std::move(items)), okList);
  }
};

}  // namespace

std::string GetFilterText(IDocCondition* condition) {
  if (!condition) Fail("GetFilterText", "условие не задано");
  return TFilterRenderer().condition(condition);
}

std::string GetFilterValueText(const Variant& value) { return FilterLiteral(value); }

bool IsValidFieldName(const std::string& name) {
  if (name.empty()) return false;
  int32_t i = 0, n = int32_t(name.size());
  while (true) {
    // Reads one part of the path at a time. In "a.b" the first scan stops at the point, the second
    // reaches the end and the name is accepted; in "a." the second scan finds nothing and the name
    // is refused, as is ".a" at once.
    int32_t e = ScanIdent(name, i);
    if (e == i) return false;
    if (e == n) return true;
    if (name[size_t(e)] != '.') return false;
    i = e + 1;
  }
}

Ptr<IAdvancedConditionConstructor> NewConditionConstructor() { return Make<TConditionConstructor>(); }

void RegisterConditionConstructor() {
  // The constructor class has no fields of its own, so the instance made here carries nothing over
  // from one call to the next.
  ObjectFactory().RegisterObject("DocumentConditions.ConditionConstructor", NewConditionConstructor());
}

}  // namespace vt
