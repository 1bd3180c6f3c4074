/*
 * Turns the text of a formula or filter into a tree of nodes and computes values from that tree.
 * Compile runs a recursive-descent Parser that pulls tokens one at a time, numbers the identifiers
 * it meets and binds the functions it finds in a process-wide table; Eval then walks the finished
 * tree and asks a callback for an identifier's value by its number. Nulls travel through the
 * operators as a third truth value, so conditions come back as true, false or null. The function
 * table is guarded by a mutex and fills itself with the built-ins on first lookup, and its
 * generation counter tells the cache of CompileExpression when its trees are stale. A tree is not
 * changed after parsing, so one compiled expression can serve many evaluations.
 */
#include "platform/expr/Expression.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/GlobalState.h"
#include "platform/core/Nesting.h"
#include "platform/expr/DateUtils.h"
#include "platform/text/Text.h"

namespace vt {

// The position is a 1-based count of characters, not bytes, in the text of the expression.
// Built-in functions do not know where they were called and pass 0.
EExpressionError::EExpressionError(const std::string& method, const std::string& message, int position)
    : EBaseException("TExpressionParser", method, message), position_(position) {}

namespace {

// ---- function table ---------------------------------------------------------

struct FuncEntry {
  // The spelling given at registration; lookups go by the map's key, which is this name after
  // FoldCase.
  std::string name;
  // A negative maxArgs means there is no upper limit, as for COALESCE or SUM.
  int minArgs = 0, maxArgs = -1;
  TExprFunction fn;
};
using FuncPtr = std::shared_ptr<const FuncEntry>;

// Guarded by mu as a whole: map, initialised and generation are read and written under the lock,
// so a reader can't see a new map with an old generation.
struct FuncTable {
  std::mutex mu;
  std::unordered_map<std::string, FuncPtr> map;
  // False until the first lookup, and again after a global reset. FindFunc then fills the map, so
  // the functions registered before a reset are gone while the built-ins come back by themselves.
  bool initialised = false;
  // Changes with every change of the table: compiled texts bind the
  // functions they call, so a text compiled before a change is compiled again.
  std::uint64_t generation = 0;
};

FuncTable& Funcs();
void AddBuiltins(std::unordered_map<std::string, FuncPtr>& map);

FuncTable& Funcs() {
  // Created once and not deleted, so the table can still be used while other static objects are
  // being destroyed. The reset handler empties it in place, which keeps the reference returned
  // here valid.
  static FuncTable* table = [] {
    auto* t = new FuncTable;
    RegisterGlobalReset([] {
      FuncTable& f = Funcs();
      std::lock_guard<std::mutex> lock(f.mu);
      f.map.clear();
      f.initialised = false;
      // Without this step the cache of CompileExpression would go on handing out trees bound to
      // functions that the reset has removed.
      ++f.generation;
    });
    return t;
  }();
  return *table;
}

FuncPtr FindFunc(const std::string& name) {
  FuncTable& t = Funcs();
  std::lock_guard<std::mutex> lock(t.mu);
  if (!t.initialised) {
    // Runs with the lock held, and the mutex is not recursive: AddBuiltins therefore writes
    // straight into the map and must not call FindFunc or RegisterExprFunction, which would lock
    // it a second time.
    AddBuiltins(t.map);
    t.initialised = true;
  }
  auto it = t.map.find(FoldCase(name));
  // The caller gets shared ownership, so a function unregistered or replaced later stays alive for
  // the trees that are bound to it.
  return it == t.map.end() ? nullptr : it->second;
}

// ---- values -------------------------------------------------------------------

bool IsClearV(const Variant& v) { return v.IsClear(); }

// Booleans count as numbers in comparison and arithmetic (True is 1, False is 0). Dates are left
// out because they follow rules of their own.
bool IsNumLike(const Variant& v) { return v.IsNumeric() || v.type() == VarType::Boolean; }

double NumOf(const Variant& v) {
  if (v.type() == VarType::Boolean) return v.AsBool() ? 1.0 : 0.0;
  return v.AsDouble();
}

bool IsIntLike(const Variant& v) { return v.type() == VarType::Integer || v.type() == VarType::Boolean; }

// A value that is neither Integer nor Boolean is cut towards zero, so 2.7 gives 2 and -2.7 gives
// -2. The operation is the name handed on to DoubleToInt64.
std::int64_t IntOf(const Variant& v, const char* operation = "int") {
  if (v.type() == VarType::Boolean) return v.AsBool() ? 1 : 0;
  if (v.type() == VarType::Integer) return v.AsInt64();
  return DoubleToInt64(std::trunc(v.AsDouble()), operation);
}

// A text read as a number, when it holds one.
std::optional<double> TextNumber(const std::string& s) {
  // Blanks around the number do not matter, and a blank text is no number rather than zero. The
  // integer reading is tried first, the float second.
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  std::int64_t i;
  if (TryTextToInt64(t, i)) return static_cast<double>(i);
  double d;
  // A text with a comma, such as \"1,5\", is refused here before TryTextToFloat sees it and so
  // stays a text for comparison and arithmetic.
  if (t.find(',') == std::string::npos && TryTextToFloat(t, d)) return d;
  return std::nullopt;
}

[[noreturn]] void EvalError(const std::string& message, int pos) {
  throw EExpressionError("Evaluate", message, pos);
}

// Number of an operand of arithmetic; texts holding a number are accepted.
double ArithNum(const Variant& v, int pos) {
  // A date takes part with its day number, which is what makes \"date + 1\" the next day.
  if (IsNumLike(v) || v.type() == VarType::Date) return NumOf(v);
  if (v.IsString()) {
    if (auto d = TextNumber(v.StringRef())) return *d;
    EvalError("значение \"" + v.StringRef() + "\" не является числом (позиция " + std::to_string(pos) + ")", pos);
  }
  EvalError(std::string("недопустимый операнд типа ") + VarTypeName(v.type()) + " (позиция " + std::to_string(pos) +
                ")",
            pos);
}

// Integers and booleans go through unchanged, without a detour over double that would lose digits
// above 2^53. Other operands are read as numbers and cut towards zero, so 7.5 div 2 works on 7 and
// gives 3.
std::int64_t ArithInt(const Variant& v, int pos, const char* operation) {
  if (IsIntLike(v)) return IntOf(v);
  return DoubleToInt64(std::trunc(ArithNum(v, pos)), operation);
}

// Decides whether +, - and * may stay in whole numbers. A text counts only when all of it reads as
// an integer: \" 12 \" does, \"12.0\" is left to TryTextToInt64 to judge.
bool ArithIsInt(const Variant& v) {
  if (IsIntLike(v)) return true;
  if (v.IsString()) {
    std::int64_t i;
    return TryTextToInt64(Trim(v.StringRef()), i);
  }
  return false;
}

// The printed form used wherever values meet as texts: concatenation, LIKE, lists and the fallback
// comparisons. Booleans have fixed English words here, whatever the language of the messages.
std::string TextOf(const Variant& v) {
  switch (v.type()) {
    case VarType::Boolean: return v.AsBool() ? "True" : "False";
    case VarType::Date: return DateToText(v.AsDate());
    default: return v.AsString();
  }
}

bool DateFromText(const std::string& s, double& d) { return TryTextToDate(Trim(s), d); }

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Order of two values; nullopt when either is null.
std::optional<int> CompareValues(const Variant& a, const Variant& b, int pos) {
  // Null has no place in the order, not even beside another null. The callers turn the missing
  // result into a null condition.
  if (IsClearV(a) || IsClearV(b)) return std::nullopt;
  // As soon as one side is a date, the other is read as a date too: a number is taken as a day
  // number and a text is parsed. If the text is no date, both sides are compared by the bytes of
  // their printed forms instead of raising an error.
  if (a.type() == VarType::Date || b.type() == VarType::Date) {
    const Variant& other = a.type() == VarType::Date ? b : a;
    double da, db;
    bool ok = true;
    auto dateOf = [&](const Variant& v, double& out) {
      if (v.type() == VarType::Date || IsNumLike(v)) {
        out = NumOf(v);
        return true;
      }
      if (v.IsString()) return DateFromText(v.StringRef(), out);
      return false;
    };
    ok = dateOf(a, da) && dateOf(b, db);
    if (ok) return Sign(da - db);
    (void)other;
    int c = TextOf(a).compare(TextOf(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (IsNumLike(a) && IsNumLike(b)) {
    // Two whole numbers are compared as 64-bit integers. As doubles, 9007199254740993 and
    // 9007199254740992 would become the same number and count as equal.
    if (IsIntLike(a) && IsIntLike(b)) {
      std::int64_t x = IntOf(a), y = IntOf(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    return Sign(NumOf(a) - NumOf(b));
  }
  if (a.IsString() && b.IsString()) {
    // The order of texts everywhere: the Russian collation (CompareLocale).
    const std::string& x = a.StringRef();
    const std::string& y = b.StringRef();
    return x == y ? 0 : CompareLocale(x, y);
  }
  // A number against a text is a numeric comparison when the text holds a number: 9 against \"10\"
  // gives -1, though as texts \"9\" stands after \"10\". Otherwise the printed forms are compared
  // byte by byte.
  if ((IsNumLike(a) && b.IsString()) || (a.IsString() && IsNumLike(b))) {
    const Variant& s = a.IsString() ? a : b;
    // The sides must not be swapped: s is merely the text operand, while x stays the value of a
    // and y that of b, so the sign of the result keeps its meaning.
    if (auto d = TextNumber(s.StringRef())) {
      double x = a.IsString() ? *d : NumOf(a);
      double y = b.IsString() ? *d : NumOf(b);
      return Sign(x - y);
    }
    int c = TextOf(a).compare(TextOf(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Objects and arrays can be equal but have no order, so unequal ones raise an error. Eval
  // answers = and <> for them before it gets here; this branch serves <, BETWEEN, IN, MIN and the
  // like.
  if (a.IsInterface() || b.IsInterface() || a.IsArray() || b.IsArray()) {
    if (a == b) return 0;
    EvalError("значения нельзя упорядочить (позиция " + std::to_string(pos) + ")", pos);
  }
  int c = TextOf(a).compare(TextOf(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Three-valued truth of a value: nullopt for null.
std::optional<bool> TruthOf(const Variant& v, int pos) {
  if (IsClearV(v)) return std::nullopt;
  if (v.type() == VarType::Boolean) return v.AsBool();
  if (v.IsNumeric()) return NumOf(v) != 0;
  // The words true and false are accepted in either case, then texts holding a number, where \"0\"
  // is false. Another text is an error and not simply false, so a mistyped condition does not pass
  // unnoticed.
  if (v.IsString()) {
    const std::string t = UpperCase(Trim(v.StringRef()));
    if (t == "TRUE") return true;
    if (t == "FALSE") return false;
    if (auto d = TextNumber(t)) return *d != 0;
  }
  EvalError(std::string("значение не является условием (") + VarTypeName(v.type()) + ", позиция " +
                std::to_string(pos) + ")",
            pos);
}

// LIKE over code points, ignoring case; % and * any run, _ and ? one character.
std::u32string ToU32(std::string_view s) {
  // Folding is left to the caller. Decoding makes _ and ? match one letter and not one byte: \"я\"
  // is the bytes D1 8F, and (0x11 << 6) | 0x0F gives the single code point 0x44F.
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    // The lead byte tells the length of the sequence. A byte that can't begin one becomes a
    // character by itself, so malformed text still moves forward by at least one byte per round.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else { cp = c; n = 1; }
    // Stops at the end of the text when the last sequence is cut short. The step by n may then
    // pass the end, which the outer loop's condition allows for.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// starP is the place of the last run wildcard in the pattern and starS the place in the text where
// its run currently ends. Matching \"abcbd\" with \"a%bd\": the first b fits, c does not fit d, so
// the run grows to \"b\", then to \"bc\", after which \"bd\" fits. Going back to the last wildcard
// is enough, since a longer run for an earlier one could not reach anything new.
bool LikeMatch(const std::u32string& s, const std::u32string& p) {
  // Iterative wildcard match with backtracking on the last run wildcard.
  std::size_t si = 0, pi = 0, starP = std::u32string::npos, starS = 0;
  while (si < s.size()) {
    // The wildcard is tested before plain equality, so a % or * in the pattern is a wildcard even
    // when the text holds that same character. There is no way to escape it.
    if (pi < p.size() && (p[pi] == U'%' || p[pi] == U'*')) {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && (p[pi] == U'_' || p[pi] == U'?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == U'%' || p[pi] == U'*')) ++pi;
  // Run wildcards left at the end match nothing at all, so \"ab\" fits \"ab%\"; other leftover
  // pattern characters mean there is no match.
  return pi == p.size();
}

bool Like(const std::string& value, const std::string& pattern) {
  return LikeMatch(ToU32(FoldCase(value)), ToU32(FoldCase(pattern)));
}

// ---- tree ---------------------------------------------------------------------

enum class NK {
  // InList is a list written out in the expression, InText a single value holding a
  // comma-separated text. IIF becomes Ternary and SWITCH becomes Switch, so these two do not turn
  // into Call.
  Const, Ident, NullLit, Not, And, Or, Cmp, Like, InList, InText, Between, IsNull, Arith, Neg, Ternary, Call, Switch
};
// ShapeOf hands the comparison operators out as plain integers, so the first six must keep their
// order and their place at the front.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div, IDiv, Mod, BAnd, BOr };

// One struct serves all kinds, and a field has meaning only for the kinds that use it. The meaning
// of kids goes by position: for Between they are the value, the lower and the upper bound, for
// InList the value followed by the items.
struct Node {
  NK kind;
  int pos = 0;
  Op op = Op::Eq;
  // Marks the NOT forms of LIKE, IN and BETWEEN, and IS NOT NULL or <> NULL. A separate Not node
  // is made only for a NOT that stands before a whole condition.
  bool negate = false;
  Variant value;
  // Index into Impl::idents, and the number passed to the value callback; -1 in nodes that are no
  // identifier.
  int ident = -1;
  std::string name;
  // Bound while parsing. It stays null only when unknown functions are allowed and the name was
  // not found; EvalCall then looks the name up at each evaluation.
  FuncPtr fn;
  std::vector<Node*> kids;  // owned by the tree's arena
  // Arith: a chain "k0 o1 k1 o2 k2 ..." folded from the left; ops[i] and
  // opPos[i] stand before kids[i + 1]. And, Or: any number of kids.
  std::vector<Op> ops;
  // Each operator keeps its own position, so a zero divisor far along a chain is reported where it
  // stands and not at the start of the chain.
  std::vector<int> opPos;
};
using NodeP = Node*;

// The nodes of one tree, allocated in blocks and freed together with the
// tree: no allocation per node, and no recursion when a tree is freed.
class NodeArena {
 public:
  Node* New() {
    // used_ counts the nodes taken from the last block only: the 257th call opens a second block
    // and starts counting from 0 again. Growing blocks_ moves just the pointers to the blocks, so
    // the Node pointers held in kids stay valid.
    if (used_ == kBlock || blocks_.empty()) {
      blocks_.push_back(std::make_unique<Node[]>(kBlock));
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }

 private:
  static constexpr std::size_t kBlock = 256;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  std::size_t used_ = 0;
};

}  // namespace

struct TCompiledExpr::Impl {
  // The parser works on a view of this copy and not of the caller's text, so it must not change
  // while the parser runs.
  std::string text;
  // The spelling of the first occurrence. idents, identKeys, valueUses and nullUses run in
  // parallel by identifier index and grow together in Parser::Ident.
  std::vector<std::string> idents;
  std::vector<std::string> identKeys;  // folded
  std::unordered_map<std::string, int> identIndex;  // folded name -> index
  // How often each identifier is used for its value and how often it is only tested for null. One
  // occurrence counts in one of the two.
  std::vector<int> valueUses, nullUses;
  NodeArena arena;
  NodeP root = nullptr;
  // Set only when the whole expression is one call; CallArgCount takes an empty name to mean there
  // are no arguments. An outermost IIF or SWITCH leaves it empty, as these are not Call nodes.
  std::string callName;
};

namespace {

using ValueFn = std::function<Variant(int)>;

Variant Eval(const Node& n, const ValueFn& valueOf);

Variant EvalCall(const Node& n, const ValueFn& valueOf) {
  FuncPtr fn = n.fn;
  // The name was unknown when the text was compiled, so both checks of ParseCall, existence and
  // number of arguments, are made up for here. The result is not stored in the node, which keeps
  // the tree unchanged and shareable.
  if (!fn) {
    fn = FindFunc(n.name);
    if (!fn) EvalError("неизвестная функция \"" + n.name + "\" (позиция " + std::to_string(n.pos) + ")", n.pos);
    int argc = static_cast<int>(n.kids.size());
    if (argc < fn->minArgs || (fn->maxArgs >= 0 && argc > fn->maxArgs))
      EvalError("неверное число аргументов функции \"" + n.name + "\" (позиция " + std::to_string(n.pos) + ")", n.pos);
  }
  std::vector<Variant> args;
  args.reserve(n.kids.size());
  // All arguments are evaluated before the call, from left to right. COALESCE(a, b) therefore asks
  // for b even when a has a value; only IIF, ?: and SWITCH leave branches out.
  for (const auto& k : n.kids) args.push_back(Eval(*k, valueOf));
  try {
    return fn->fn(args);
  } catch (const EExpressionError&) {
    throw;
  } catch (const EVariantTypeCast&) {
    throw;  // conversions name their operation themselves
  } catch (const std::exception& e) {
    EvalError("функция \"" + n.name + "\": " + e.what(), n.pos);
  }
}

struct ArithStep {
  Op op;
  int pos;
};

const char* OpName(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::IDiv: return "div";
    case Op::Mod: return "mod";
    case Op::BAnd: return "&";
    case Op::BOr: return "|";
    default: return "?";
  }
}

Variant EvalArith(const ArithStep& n, const Variant& a, const Variant& b) {
  // One missing operand makes the result null for every operator, before types or a zero divisor
  // are looked at: null / 0 is null and not an error.
  if (IsClearV(a) || IsClearV(b)) return Variant::Null();
  {
    // A float with a float or an integer: the double operation the steps
    // below come to, taken at once (a zero divisor goes on to the message).
    const VarType ta = a.type(), tb = b.type();
    const bool af = ta == VarType::Float, bf = tb == VarType::Float;
    // True when at least one side is Float and both are Float or Integer. Booleans, texts and
    // dates, and the operators div, mod, & and |, go on to the general rules.
    if ((af || bf) && (af || ta == VarType::Integer) && (bf || tb == VarType::Integer)) {
      const double x = a.AsDouble(), y = b.AsDouble();
      switch (n.op) {
        case Op::Add: return Variant(x + y);
        case Op::Sub: return Variant(x - y);
        case Op::Mul: return Variant(x * y);
        case Op::Div:
          if (y != 0) return Variant(x / y);
          break;
        default: break;
      }
    }
  }
  const int pos = n.pos;
  const char* name = OpName(n.op);
  switch (n.op) {
    case Op::Add:
      // With + a single text operand is enough for joining, even if it holds a number: \"1\" + 2
      // is \"12\". The other operators read such a text as a number, so \"5\" - 2 is 3.
      if (a.IsString() || b.IsString()) return Variant(TextOf(a) + TextOf(b));
      if (a.type() == VarType::Date || b.type() == VarType::Date) {
        // Two dates added give a plain number, as their sum is no day. A date and a number give a
        // date again.
        if (a.type() == VarType::Date && b.type() == VarType::Date) return Variant(NumOf(a) + NumOf(b));
        return CheckedDate(ArithNum(a, pos) + ArithNum(b, pos), name);
      }
      [[fallthrough]];
    case Op::Sub:
    case Op::Mul: {
      if (n.op == Op::Sub && a.type() == VarType::Date) {
        // The distance in days, as a number: 10 March minus 1 March is 9. Taking a number from a
        // date gives a date.
        if (b.type() == VarType::Date) return Variant(NumOf(a) - NumOf(b));
        return CheckedDate(NumOf(a) - ArithNum(b, pos), name);
      }
      if (ArithIsInt(a) && ArithIsInt(b)) {
        std::int64_t x = ArithInt(a, pos, name), y = ArithInt(b, pos, name), r;
        // Whole numbers stay exact as long as the result fits 64 bits. When it does not, r is
        // dropped and the same operation is done in double, so a large product loses digits
        // instead of wrapping around.
        bool ovf = n.op == Op::Add   ? __builtin_add_overflow(x, y, &r)
                   : n.op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                     : __builtin_mul_overflow(x, y, &r);
        if (!ovf) return Variant(static_cast<long long>(r));
      }
      double x = ArithNum(a, pos), y = ArithNum(b, pos);
      return Variant(n.op == Op::Add ? x + y : n.op == Op::Sub ? x - y : x * y);
    }
    case Op::Div: {
      // The result is a float even when the division comes out even: 6 / 3 is 2.0 and 6 / 4 is
      // 1.5. A divisor given as the text \"0\" is caught too, since it is converted first.
      double y = ArithNum(b, pos);
      if (y == 0) EvalError("деление на ноль (позиция " + std::to_string(pos) + ")", pos);
      return Variant(ArithNum(a, pos) / y);
    }
    case Op::IDiv:
    case Op::Mod: {
      std::int64_t y = ArithInt(b, pos, name);
      // This test stands before the zero check because a count of 0 is allowed for texts: \"abc\"
      // mod 0 is empty and \"abc\" div 0 is \"abc\". A text holding a number takes the arithmetic
      // way, so \"123\" mod 10 is 3.
      if (a.IsString() && !TextNumber(a.StringRef())) {
        // Texts: mod n keeps the last n characters, div n drops them.
        const std::string& s = a.StringRef();
        std::size_t len = Utf8Length(s);
        // The count is held between 0 and the length, so len - k can't go below zero. With 2,
        // \"abcde\" mod gives \"de\" and div gives \"abc\"; characters are counted, not bytes.
        std::size_t k = y < 0 ? 0 : static_cast<std::size_t>(y);
        if (k > len) k = len;
        return n.op == Op::Mod ? Variant(Utf8Copy(s, len - k, k)) : Variant(Utf8Copy(s, 0, len - k));
      }
      if (y == 0) EvalError("деление на ноль (позиция " + std::to_string(pos) + ")", pos);
      std::int64_t x = ArithInt(a, pos, name);
      // The one quotient that does not fit 64 bits. In C++ both / and % are undefined for it, so
      // it has to be caught first; the remainder is known to be 0.
      if (x == std::numeric_limits<std::int64_t>::min() && y == -1) {
        if (n.op == Op::Mod) return Variant(0);
        RaiseOverflow(name, std::to_string(x) + " div -1");
      }
      // Both follow C++ and cut towards zero: -7 div 3 is -2 and -7 mod 3 is -1.
      return Variant(static_cast<long long>(n.op == Op::Mod ? x % y : x / y));
    }
    case Op::BAnd: return Variant(static_cast<long long>(ArithInt(a, pos, name) & ArithInt(b, pos, name)));
    case Op::BOr: return Variant(static_cast<long long>(ArithInt(a, pos, name) | ArithInt(b, pos, name)));
    default: break;
  }
  return Variant::Null();
}

// c is the sign of a comparison, not necessarily -1 or 1, so only its relation to zero may be
// used.
bool CmpHolds(Op op, int c) {
  switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    default: return false;
  }
}

Variant Eval(const Node& n, const ValueFn& valueOf) {
  switch (n.kind) {
    case NK::Const: return n.value;
    case NK::NullLit: return Variant::Null();
    // Nothing is remembered between occurrences: \"x + x\" calls valueOf twice with the same
    // index.
    case NK::Ident: return valueOf(n.ident);
    case NK::Not: {
      auto t = TruthOf(Eval(*n.kids[0], valueOf), n.pos);
      return t ? Variant(!*t) : Variant::Null();
    }
    case NK::And:
    case NK::Or: {
      // false decides "and", true decides "or"; otherwise any null makes
      // the result null.
      const bool decisive = n.kind == NK::Or;
      bool sawNull = false;
      for (const auto& k : n.kids) {
        // A null operand does not end the loop, as a later one may still decide: \"null and
        // false\" is false, \"null and true\" is null. The first decisive operand does end it, and
        // the operands after it are neither evaluated nor able to raise errors.
        auto t = TruthOf(Eval(*k, valueOf), k->pos);
        if (!t) sawNull = true;
        else if (*t == decisive) return Variant(decisive);
      }
      if (sawNull) return Variant::Null();
      return Variant(!decisive);
    }
    case NK::Cmp: {
      Variant a = Eval(*n.kids[0], valueOf), b = Eval(*n.kids[1], valueOf);
      // Equality of objects and arrays goes by the variants' own ==, with null still giving null.
      // CompareValues would raise an error for two that differ.
      if ((n.op == Op::Eq || n.op == Op::Ne) && (a.IsInterface() || a.IsArray() || b.IsInterface() || b.IsArray())) {
        if (IsClearV(a) || IsClearV(b)) return Variant::Null();
        bool eq = a == b;
        return Variant(n.op == Op::Eq ? eq : !eq);
      }
      auto c = CompareValues(a, b, n.pos);
      return c ? Variant(CmpHolds(n.op, *c)) : Variant::Null();
    }
    case NK::Like: {
      Variant a = Eval(*n.kids[0], valueOf), p = Eval(*n.kids[1], valueOf);
      if (IsClearV(a) || IsClearV(p)) return Variant::Null();
      bool r = Like(TextOf(a), TextOf(p));
      return Variant(n.negate ? !r : r);
    }
    case NK::InList: {
      Variant a = Eval(*n.kids[0], valueOf);
      if (IsClearV(a)) return Variant::Null();
      bool found = false, sawNull = false;
      // A match wins over nulls seen earlier: 5 in (null, 5) is true, while 5 in (null, 6) is null
      // because the unknown item might have been 5. An empty list gives false, or true with NOT.
      for (std::size_t i = 1; i < n.kids.size() && !found; ++i) {
        auto c = CompareValues(a, Eval(*n.kids[i], valueOf), n.kids[i]->pos);
        if (!c) sawNull = true;
        else if (*c == 0) found = true;
      }
      if (found) return Variant(!n.negate);
      if (sawNull) return Variant::Null();
      return Variant(n.negate);
    }
    case NK::InText: {
      Variant a = Eval(*n.kids[0], valueOf), t = Eval(*n.kids[1], valueOf);
      if (IsClearV(a) || IsClearV(t)) return Variant::Null();
      // Items are compared as texts, exactly and with regard to case. There is no numeric reading
      // here as there is in InList, so 1 is not found in the text \"1.0,2\".
      const std::string needle = Trim(TextOf(a));
      bool found = false;
      for (const auto& item : Split(TextOf(t), ',', true))
        if (item == needle) { found = true; break; }
      return Variant(n.negate ? !found : found);
    }
    case NK::Between: {
      Variant a = Eval(*n.kids[0], valueOf);
      // The value is evaluated once and compared with both bounds, which are included in the
      // range.
      auto lo = CompareValues(a, Eval(*n.kids[1], valueOf), n.pos);
      auto hi = CompareValues(a, Eval(*n.kids[2], valueOf), n.pos);
      std::optional<bool> r1 = lo ? std::optional<bool>(*lo >= 0) : std::nullopt;
      std::optional<bool> r2 = hi ? std::optional<bool>(*hi <= 0) : std::nullopt;
      std::optional<bool> r;
      // One failed bound settles the matter even when the other is null: 5 between null and 3 is
      // false, and its NOT form true. 5 between null and 9 stays null.
      if ((r1 && !*r1) || (r2 && !*r2)) r = false;
      else if (r1 && r2) r = true;
      if (!r) return Variant::Null();
      return Variant(n.negate ? !*r : *r);
    }
    case NK::IsNull: {
      bool isNull = IsClearV(Eval(*n.kids[0], valueOf));
      return Variant(n.negate ? !isNull : isNull);
    }
    case NK::Arith: {
      // Folds from the left: 10 - 2 - 3 is 8, then 5. Operator i - 1 stands before operand i.
      // Later operands are evaluated even after the running value has become null.
      Variant acc = Eval(*n.kids[0], valueOf);
      for (std::size_t i = 1; i < n.kids.size(); ++i) {
        Variant b = Eval(*n.kids[i], valueOf);
        acc = EvalArith(ArithStep{n.ops[i - 1], n.opPos[i - 1]}, acc, b);
      }
      return acc;
    }
    case NK::Neg: {
      Variant a = Eval(*n.kids[0], valueOf);
      if (IsClearV(a)) return Variant::Null();
      if (ArithIsInt(a)) {
        std::int64_t x = ArithInt(a, n.pos, "-");
        // The smallest 64-bit integer has no positive counterpart, so it is left to the double
        // negation below.
        if (x != std::numeric_limits<std::int64_t>::min()) return Variant(static_cast<long long>(-x));
      }
      return Variant(-ArithNum(a, n.pos));
    }
    case NK::Ternary: {
      auto c = TruthOf(Eval(*n.kids[0], valueOf), n.kids[0]->pos);
      // A null condition takes the else branch, and only the branch taken is evaluated. \"b = 0 ?
      // 0 : a / b\" therefore never divides by zero.
      return Eval(*n.kids[c && *c ? 1 : 2], valueOf);
    }
    case NK::Switch: {
      // The part of the arguments that forms pairs of condition and value. Five arguments give n2
      // = 4 and leave the last as the default; four leave no default, and the result is null when
      // no condition holds.
      const std::size_t n2 = n.kids.size() / 2 * 2;
      for (std::size_t i = 0; i < n2; i += 2) {
        auto c = TruthOf(Eval(*n.kids[i], valueOf), n.kids[i]->pos);
        if (c && *c) return Eval(*n.kids[i + 1], valueOf);
      }
      if (n2 < n.kids.size()) return Eval(*n.kids.back(), valueOf);
      return Variant::Null();
    }
    case NK::Call: return EvalCall(n, valueOf);
  }
  return Variant::Null();
}

// ---- lexer and parser ------------------------------------------------------------

enum class TK { End, Number, String, Ident, Bracket, Sym };

struct Token {
  TK kind = TK::End;
  std::string text;  // symbol, identifier, string contents
  std::string upper;  // identifier in capitals (keywords are matched on it)
  // Integer or Float, set for number tokens alone. The sign is not part of it: the parser applies
  // a minus afterwards.
  Variant number;
  std::size_t offset = 0;
};

// Bytes from 0x80 up are taken without decoding, so Cyrillic names work although the text is read
// byte by byte. The parameter must be unsigned, since std::isalpha is undefined for negative
// values.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; }
// A dot joins parts into one identifier: \"a.b\" is a single name with one index, not an access to
// a member.
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || std::isdigit(c) || c == '.'; }

class Parser {
 public:
  Parser(std::string_view text, const char* method, const TCompileOptions& opts, TCompiledExpr::Impl& impl)
      : s_(text), method_(method), opts_(opts), impl_(impl) {}

  // Parsing must end at the end of the text. This is also what refuses \"a = b = c\": ParseCmp
  // takes one comparison and the second = is left over.
  NodeP ParseAll() {
    Next();
    if (tok_.kind == TK::End) Fail("пустое выражение", tok_.offset);
    NodeP n = ParseTernary();
    if (tok_.kind != TK::End) Fail("лишний текст \"" + TokText() + "\"", tok_.offset);
    return n;
  }

 private:
  // Character position (1-based) of a byte offset. The offsets asked stay
  // near each other while the text is read, so the count is carried from the
  // last one asked (offsets always fall on character starts).
  int PosOf(std::size_t offset) const {
    // Only the stretch between the last offset and this one is counted, forwards or backwards. In
    // \"имя + 1\" the plus is at byte 7, which is 4 characters in, so its position is 5.
    offset = std::min(offset, s_.size());
    if (offset < posOffset_) posChars_ -= Utf8Length(s_.substr(offset, posOffset_ - offset));
    else posChars_ += Utf8Length(s_.substr(posOffset_, offset - posOffset_));
    posOffset_ = offset;
    return static_cast<int>(posChars_) + 1;
  }
  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    int pos = PosOf(offset);
    // A long text is quoted by its beginning only.
    std::string quoted = s_.size() > 200 ? Utf8Copy(s_, 0, 100) + "..." : std::string(s_);
    throw EExpressionError(method_, "ошибка в выражении \"" + quoted + "\" в позиции " +
                                        std::to_string(pos) + ": " + what,
                           pos);
  }
  // Every nested construct counts one level (see TNestingGuard).
  void CheckDepth(const TNestingGuard& g) const {
    // The ways the parser can call itself again pass through ParseTernary, a NOT or a sign, and
    // each of them checks here. The limit also bounds the depth of the tree, which Eval and
    // ShapeOf rely on, as they recurse without a check of their own.
    if (g.TooDeep()) Fail(kTooDeepNestingText, tok_.offset);
  }
  std::string TokText() const {
    switch (tok_.kind) {
      case TK::End: return "конец текста";
      case TK::String: return "'" + tok_.text + "'";
      case TK::Number: return tok_.number.AsString();
      default: return tok_.text;
    }
  }

  // Reads one token into tok_ and leaves pos_ behind it. The parser looks just this one token
  // ahead, so settings that change the reading, such as listBracket_, must be made before the
  // call. At the end of the text it can be called again and gives End each time.
  void Next() {
    std::size_t i = pos_;
    while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i]))) ++i;
    tok_ = Token{};
    tok_.offset = i;
    if (i >= s_.size()) {
      pos_ = i;
      return;
    }
    unsigned char c = static_cast<unsigned char>(s_[i]);
    if (std::isdigit(c) || (c == '.' && i + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i + 1])))) {
      std::size_t j = i;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
      bool isFloat = false;
      // A dot belongs to the number only when a digit follows, so \"1.5\" and \".5\" are numbers
      // while in \"1.\" the dot is left behind and refused as a symbol.
      if (j < s_.size() && s_[j] == '.' && j + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j + 1]))) {
        isFloat = true;
        ++j;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
      }
      if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
        // The exponent is taken only when it has digits. In \"2e\" the e stays unread, and the
        // check below then rejects the number.
        if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
          isFloat = true;
          j = k;
          while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
        }
      }
      // \"12abc\" is an error instead of a number followed by a name, which would only give a
      // vaguer message later.
      if (j < s_.size() && IsIdentStart(static_cast<unsigned char>(s_[j])))
        Fail("неверное число", i);
      std::string_view num = s_.substr(i, j - i);
      tok_.kind = TK::Number;
      std::int64_t iv;
      double dv;
      // Digits without a fraction that do not fit 64 bits become a Float instead of failing.
      if (!isFloat && TryTextToInt64(num, iv)) tok_.number = Variant(static_cast<long long>(iv));
      else if (TryTextToFloat(num, dv)) tok_.number = Variant(dv);
      else Fail("неверное число", i);
      pos_ = j;
      return;
    }
    if (c == '\'' || c == '"') {
      std::string out;
      std::size_t j = i + 1;
      for (;;) {
        if (j >= s_.size()) Fail("не закрыта строка", i);
        // A quote is written inside a text by doubling it: 'it''s' is it's. The other kind of
        // quote needs no doubling, and a backslash has no special meaning. Both kinds of quote
        // make a text, not a name.
        if (static_cast<unsigned char>(s_[j]) == c) {
          if (j + 1 < s_.size() && static_cast<unsigned char>(s_[j + 1]) == c) {
            out.push_back(static_cast<char>(c));
            j += 2;
            continue;
          }
          break;
        }
        out.push_back(s_[j++]);
      }
      tok_.kind = TK::String;
      tok_.text = std::move(out);
      pos_ = j + 1;
      return;
    }
    // A name in brackets runs to the first \"]\" and may hold blanks, operators or reserved words.
    // Directly after IN the same sign opens a list, so there it falls through to the symbols.
    if (c == '[' && !listBracket_) {
      std::size_t j = s_.find(']', i + 1);
      if (j == std::string_view::npos) Fail("не закрыта скобка \"[\"", i);
      tok_.kind = TK::Bracket;
      tok_.text = Trim(s_.substr(i + 1, j - i - 1));
      pos_ = j + 1;
      return;
    }
    if (IsIdentStart(c)) {
      std::size_t j = i;
      while (j < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[j]))) ++j;
      // A trailing dot is not part of a name.
      while (j > i + 1 && s_[j - 1] == '.') --j;
      tok_.kind = TK::Ident;
      tok_.text = std::string(s_.substr(i, j - i));
      tok_.upper = UpperCase(tok_.text);
      pos_ = j;
      return;
    }
    // Tried before the single characters, or \"<=\" would be read as \"<\" followed by \"=\".
    static const char* const two[] = {"<>", "<=", ">=", "!=", "==", "&&", "||"};
    for (const char* t : two)
      if (s_.substr(i, 2) == t) {
        tok_.kind = TK::Sym;
        tok_.text = t;
        pos_ = i + 2;
        return;
      }
    if (std::string_view("=<>+-*/()[],?:^&|!").find(static_cast<char>(c)) != std::string_view::npos) {
      tok_.kind = TK::Sym;
      tok_.text = std::string(1, static_cast<char>(c));
      pos_ = i + 1;
      return;
    }
    std::size_t n = 1;
    while (i + n < s_.size() && (static_cast<unsigned char>(s_[i + n]) & 0xC0) == 0x80) ++n;
    Fail("неожиданный символ \"" + std::string(s_.substr(i, n)) + "\"", i);
  }

  bool IsSym(const char* t) const { return tok_.kind == TK::Sym && tok_.text == t; }
  // Only bare words can be keywords: 'and' in quotes and [and] in brackets have other token kinds
  // and don't match.
  bool IsKw(const char* kw) const { return tok_.kind == TK::Ident && tok_.upper == kw; }
  void Expect(const char* sym) {
    if (!IsSym(sym)) Fail(std::string("ожидалось \"") + sym + "\", найдено " + TokText(), tok_.offset);
    Next();
  }

  NodeP Make(NK k, std::size_t offset) {
    Node* n = impl_.arena.New();
    n->kind = k;
    n->pos = PosOf(offset);
    return n;
  }
  NodeP Make2(NK k, std::size_t offset, NodeP a, NodeP b) {
    NodeP n = Make(k, offset);
    n->kids.push_back(std::move(a));
    n->kids.push_back(std::move(b));
    return n;
  }

  // The then-branch of "?:" reads ":" as the branch separator, not as div.
  NodeP ParseTernary() {
    TNestingGuard guard(depth_);
    CheckDepth(guard);
    NodeP c = ParseOr();
    if (IsSym("?")) {
      std::size_t at = tok_.offset;
      Next();
      int saved = noColon_;
      // The flag is seen by ParseMul and holds for the then-branch only. Parentheses, call
      // arguments and lists clear it for their content: in \"x ? (7 : 2) : 1\" the first colon
      // divides and gives 3, the second separates the branches.
      noColon_ = 1;
      NodeP a = ParseTernary();
      noColon_ = saved;
      Expect(":");
      // The else-branch may be another conditional, so \"a ? b : c ? d : e\" reads as a ? b : (c ?
      // d : e).
      NodeP b = ParseTernary();
      NodeP n = Make(NK::Ternary, at);
      n->kids.push_back(std::move(c));
      n->kids.push_back(std::move(a));
      n->kids.push_back(std::move(b));
      return n;
    }
    return c;
  }
  // Chains of "or" and "and" become one node with all their operands.
  NodeP ParseOr() {
    // ParseAnd binds tighter: \"a or b and c\" is an Or of a and an And of b and c.
    NodeP a = ParseAnd();
    if (!(IsKw("OR") || IsSym("||"))) return a;
    NodeP n = Make(NK::Or, tok_.offset);
    n->kids.push_back(std::move(a));
    while (IsKw("OR") || IsSym("||")) {
      Next();
      n->kids.push_back(ParseAnd());
    }
    return n;
  }
  NodeP ParseAnd() {
    NodeP a = ParseNot();
    if (!(IsKw("AND") || IsSym("&&"))) return a;
    NodeP n = Make(NK::And, tok_.offset);
    n->kids.push_back(std::move(a));
    while (IsKw("AND") || IsSym("&&")) {
      Next();
      n->kids.push_back(ParseNot());
    }
    return n;
  }
  NodeP ParseNot() {
    // NOT takes the whole comparison that follows: \"not a = 1\" means not (a = 1). The same holds
    // for \"!\", which does not bind tighter.
    if (IsKw("NOT") || IsSym("!")) {
      TNestingGuard guard(depth_);
      CheckDepth(guard);
      std::size_t at = tok_.offset;
      Next();
      NodeP n = Make(NK::Not, at);
      n->kids.push_back(ParseNot());
      return n;
    }
    return ParseCmp();
  }
  static bool IsNullLit(const Node& n) { return n.kind == NK::NullLit; }
  // Ident has already counted this occurrence as a use of the value, so it is moved from one
  // counter to the other. Only an identifier standing alone is moved; in \"x + 1 is null\" the
  // value of x is needed and the count stays.
  void NoteNullTest(const Node& n) {
    if (n.kind == NK::Ident) {
      --impl_.valueUses[n.ident];
      ++impl_.nullUses[n.ident];
    }
  }
  NodeP ParseCmp() {
    NodeP a = ParseAdd();
    std::size_t at = tok_.offset;
    static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq},  {"==", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne},
                                                     {"<", Op::Lt},  {">", Op::Gt},  {"<=", Op::Le}, {">=", Op::Ge}};
    for (const auto& [sym, op] : ops)
      if (IsSym(sym)) {
        Next();
        NodeP b = ParseAdd();
        // A comparison with the word NULL becomes a null test, because as a Cmp it would give null
        // whatever the other side is. This depends on the literal only: \"x = y\" stays a
        // comparison and is null when y is null.
        if ((op == Op::Eq || op == Op::Ne) && (IsNullLit(*a) || IsNullLit(*b))) {
          NodeP subject = IsNullLit(*a) ? std::move(b) : std::move(a);
          NoteNullTest(*subject);
          NodeP n = Make(NK::IsNull, at);
          n->negate = op == Op::Ne;
          n->kids.push_back(std::move(subject));
          return n;
        }
        NodeP n = Make2(NK::Cmp, at, std::move(a), std::move(b));
        n->op = op;
        return n;
      }
    bool neg = false;
    if (IsKw("NOT")) {
      // "x not like", "x not in", "x not between"
      neg = true;
      Next();
      // A NOT after an operand can only belong to one of these three; a NOT before an operand was
      // taken by ParseNot.
      if (!IsKw("LIKE") && !IsKw("IN") && !IsKw("BETWEEN"))
        Fail("ожидалось LIKE, IN или BETWEEN после NOT", tok_.offset);
    }
    if (IsKw("LIKE")) {
      Next();
      NodeP n = Make2(NK::Like, at, std::move(a), ParseAdd());
      n->negate = neg;
      return n;
    }
    if (IsKw("BETWEEN")) {
      Next();
      // The bounds are read by ParseAdd, which stops at AND. The AND of BETWEEN is thus used up
      // here and does not reach ParseAnd.
      NodeP lo = ParseAdd();
      if (!IsKw("AND")) Fail("ожидалось AND в BETWEEN, найдено " + TokText(), tok_.offset);
      Next();
      NodeP hi = ParseAdd();
      NodeP n = Make(NK::Between, at);
      n->negate = neg;
      n->kids.push_back(std::move(a));
      n->kids.push_back(std::move(lo));
      n->kids.push_back(std::move(hi));
      return n;
    }
    if (IsKw("IN")) {
      // Next reads the token after IN, so the flag must be up before that call and down before the
      // one after it. In \"x in [[Total sum], 5]\" the outer bracket opens the list and the inner
      // one is a name again.
      listBracket_ = true;  // "[" after IN opens a list, not a bracketed name
      Next();
      listBracket_ = false;
      if (IsSym("[") || IsSym("(")) {
        // "x in [a, b]" and "x in (a, b)": a list of values.
        const char* close = IsSym("[") ? "]" : ")";
        Next();
        NodeP n = Make(NK::InList, at);
        n->negate = neg;
        n->kids.push_back(std::move(a));
        if (!IsSym(close)) {
          for (;;) {
            int saved = noColon_;
            noColon_ = 0;
            n->kids.push_back(ParseTernary());
            noColon_ = saved;
            if (IsSym(",")) {
              Next();
              continue;
            }
            break;
          }
        }
        Expect(close);
        return n;
      }
      // Without a bracket or parenthesis the right side is one value whose text holds the items: x
      // in '1,2,3'. \"x in (y)\" is a list with the single item y instead, and the text of y is
      // not split.
      NodeP n = Make2(NK::InText, at, std::move(a), ParseAdd());
      n->negate = neg;
      return n;
    }
    if (IsKw("IS")) {
      Next();
      bool isNot = false;
      if (IsKw("NOT")) {
        isNot = true;
        Next();
      }
      if (!IsKw("NULL")) Fail("ожидалось NULL после IS, найдено " + TokText(), tok_.offset);
      Next();
      NoteNullTest(*a);
      NodeP n = Make(NK::IsNull, at);
      n->negate = isNot;
      n->kids.push_back(std::move(a));
      return n;
    }
    return a;
  }
  // "x op y" where x is itself a chain "x0 o1 x1 ..." extends that chain:
  // folded from the left it gives the same value, and a long chain stays one
  // flat node instead of a tree as deep as it is long.
  void AddStep(NodeP& chain, Op op, std::size_t at, NodeP operand) {
    // In \"a * b + c\" the + extends the chain of a * b, giving operands a, b, c. In \"a + b * c\"
    // the product is a chain of its own and enters the new chain as one operand, so precedence is
    // kept.
    if (chain->kind != NK::Arith) {
      NodeP n = Make(NK::Arith, at);
      n->kids.push_back(std::move(chain));
      chain = std::move(n);
    }
    chain->ops.push_back(op);
    chain->opPos.push_back(PosOf(at));
    chain->kids.push_back(std::move(operand));
  }
  NodeP ParseAdd() {
    NodeP a = ParseMul();
    for (;;) {
      // The operators + - | share one level and are taken from the left: 6 | 1 + 1 is 7 + 1 = 8.
      Op op;
      if (IsSym("+")) op = Op::Add;
      else if (IsSym("-")) op = Op::Sub;
      else if (IsSym("|")) op = Op::BOr;
      else return a;
      std::size_t at = tok_.offset;
      Next();
      NodeP b = ParseMul();
      AddStep(a, op, at, std::move(b));
    }
  }
  NodeP ParseMul() {
    NodeP a = ParseUnary();
    for (;;) {
      // These operators share the higher level: 7 : 2 and 7 div 2 are 3, 7 ^ 2 and 7 mod 2 are 1.
      // The colon counts only where no enclosing \"?\" is waiting for it.
      Op op;
      if (IsSym("*")) op = Op::Mul;
      else if (IsSym("/")) op = Op::Div;
      else if (IsKw("DIV") || (IsSym(":") && !noColon_)) op = Op::IDiv;
      else if (IsKw("MOD") || IsSym("^")) op = Op::Mod;
      else if (IsSym("&")) op = Op::BAnd;
      else return a;
      std::size_t at = tok_.offset;
      Next();
      NodeP b = ParseUnary();
      AddStep(a, op, at, std::move(b));
    }
  }
  NodeP ParseUnary() {
    if (IsSym("-") || IsSym("+")) {
      TNestingGuard guard(depth_);
      CheckDepth(guard);
      return ParseSigned();
    }
    return ParsePrimary();
  }
  NodeP ParseSigned() {
    if (IsSym("-")) {
      std::size_t at = tok_.offset;
      Next();
      NodeP inner = ParseUnary();
      // A signed number becomes a constant at once, so Shape shows \"-5\" as a Const. The integer
      // negation can't overflow: the lexer gives no negative integers, and those beyond 64 bits
      // are already Float.
      if (inner->kind == NK::Const && inner->value.IsNumeric()) {
        if (inner->value.type() == VarType::Integer) inner->value = Variant(static_cast<long long>(-inner->value.AsInt64()));
        else inner->value = Variant(-inner->value.AsDouble());
        inner->pos = PosOf(at);
        return inner;
      }
      NodeP n = Make(NK::Neg, at);
      n->kids.push_back(std::move(inner));
      return n;
    }
    if (IsSym("+")) {
      Next();
      return ParseUnary();
    }
    return ParsePrimary();
  }
  NodeP Ident(const std::string& name, std::size_t at) {
    NodeP n = Make(NK::Ident, at);
    std::string key = FoldCase(name);
    int idx = -1;
    // Names that differ only in case share one index, so \"Sum\" and \"SUM\" ask the callback with
    // the same number.
    if (auto it = impl_.identIndex.find(key); it != impl_.identIndex.end()) idx = it->second;
    if (idx < 0) {
      idx = static_cast<int>(impl_.idents.size());
      impl_.identIndex.emplace(key, idx);
      impl_.idents.push_back(name);
      impl_.identKeys.push_back(key);
      impl_.valueUses.push_back(0);
      impl_.nullUses.push_back(0);
    }
    // Counted as a value use first; NoteNullTest takes it back once the parser sees that the name
    // is merely tested.
    ++impl_.valueUses[idx];
    n->ident = idx;
    n->name = name;
    return n;
  }
  NodeP ParsePrimary() {
    std::size_t at = tok_.offset;
    switch (tok_.kind) {
      case TK::End: Fail("неожиданный конец выражения", at);
      case TK::Number: {
        NodeP n = Make(NK::Const, at);
        n->value = tok_.number;
        Next();
        return n;
      }
      case TK::String: {
        NodeP n = Make(NK::Const, at);
        n->value = Variant(tok_.text);
        Next();
        return n;
      }
      case TK::Bracket: {
        if (tok_.text.empty()) Fail("пустое имя в скобках", at);
        std::string name = tok_.text;
        Next();
        return Ident(name, at);
      }
      case TK::Sym:
        if (IsSym("(")) {
          Next();
          int saved = noColon_;
          noColon_ = 0;
          NodeP n = ParseTernary();
          noColon_ = saved;
          Expect(")");
          return n;
        }
        Fail("неожиданный символ \"" + tok_.text + "\"", at);
      case TK::Ident: break;
    }
    // Copied before Next, which overwrites the current token.
    std::string name = tok_.text;
    std::string up = UpperCase(name);
    Next();
    // An opening parenthesis makes the word a function name, and this is decided before NULL, TRUE
    // and the reserved words are looked at.
    if (IsSym("(")) return ParseCall(name, up, at);
    if (up == "NULL") return Make(NK::NullLit, at);
    if (up == "TRUE" || up == "FALSE") {
      NodeP n = Make(NK::Const, at);
      n->value = Variant(up == "TRUE");
      return n;
    }
    static const char* const reserved[] = {"AND", "OR", "NOT", "LIKE", "IN", "IS", "BETWEEN", "DIV", "MOD"};
    // A reserved word in the place of an operand is a mistake in the text. As a name it has to be
    // written in brackets, which take another way and skip this check.
    for (const char* r : reserved)
      if (up == r) Fail("неожиданное слово \"" + name + "\"", at);
    return Ident(name, at);
  }
  NodeP ParseCall(const std::string& name, const std::string& up, std::size_t at) {
    Next();  // "("
    std::vector<NodeP> args;
    int saved = noColon_;
    noColon_ = 0;
    if (!IsSym(")")) {
      for (;;) {
        args.push_back(ParseTernary());
        if (IsSym(",")) {
          Next();
          continue;
        }
        break;
      }
    }
    noColon_ = saved;
    Expect(")");
    // Turned into the same node as ?:, so only the chosen branch is evaluated. The function table
    // is not asked for these names or for SWITCH, so a function registered under one of them is
    // not reached from a text.
    if (up == "IIF" || up == "ЕСЛИ") {
      if (args.size() != 3) Fail("функция \"" + name + "\" требует 3 аргумента", at);
      NodeP n = Make(NK::Ternary, at);
      for (auto& a : args) n->kids.push_back(std::move(a));
      return n;
    }
    if (up == "SWITCH") {
      if (args.size() < 2) Fail("функция \"" + name + "\" требует не менее 2 аргументов", at);
      NodeP n = Make(NK::Switch, at);
      for (auto& a : args) n->kids.push_back(std::move(a));
      return n;
    }
    NodeP n = Make(NK::Call, at);
    n->name = name;
    // Binding here saves the lookup at each evaluation, and the tree keeps this very function even
    // if the name is registered anew later.
    n->fn = FindFunc(name);
    if (!n->fn && !opts_.AllowUnknownFunctions) Fail("неизвестная функция \"" + name + "\"", at);
    if (n->fn) {
      int argc = static_cast<int>(args.size());
      if (argc < n->fn->minArgs || (n->fn->maxArgs >= 0 && argc > n->fn->maxArgs))
        Fail("неверное число аргументов функции \"" + name + "\"", at);
      // ISNULL(x) asks only whether x is null and counts as a test like \"x is null\". With two
      // arguments it can return x, so the use of the value stays.
      if (up == "ISNULL" && argc == 1) NoteNullTest(*args[0]);
    }
    for (auto& a : args) n->kids.push_back(std::move(a));
    return n;
  }

  std::string_view s_;
  const char* method_;
  TCompileOptions opts_;
  TCompiledExpr::Impl& impl_;
  // Byte offset behind tok_, where the next token is looked for.
  std::size_t pos_ = 0;
  Token tok_;
  // Nonzero while a then-branch of ?: is being read and \":\" must not divide. Whoever changes it
  // puts the saved value back.
  int noColon_ = 0;
  bool listBracket_ = false;
  int depth_ = 0;
  mutable std::size_t posOffset_ = 0, posChars_ = 0;
};

std::shared_ptr<const TCompiledExpr> Compile(std::string_view text, const char* method, const TCompileOptions& opts) {
  // If parsing fails, the exception leaves through here and the half-built tree is freed together
  // with its arena.
  auto impl = std::make_unique<TCompiledExpr::Impl>();
  impl->text = std::string(text);
  Parser p(impl->text, method, opts, *impl);
  impl->root = p.ParseAll();
  if (impl->root->kind == NK::Call) impl->callName = impl->root->name;
  return std::make_shared<const TCompiledExpr>(std::move(impl));
}

// ---- built-in functions ----------------------------------------------------------

std::vector<Variant> NonNull(const std::vector<Variant>& args) {
  // Shared by the aggregates, which leave nulls out and do not turn null because of one.
  std::vector<Variant> out;
  for (const auto& a : args)
    if (!a.IsClear()) out.push_back(a);
  return out;
}

double RoundHalfAway(double v, int digits) {
  // For 2.675 and 2 digits x is 267.49999..., adding a half and the tolerance passes 268, and the
  // result is 2.68. Negative digits round before the point: 1234 with -2 gives 12 / 0.01 = 1200.
  // Negative values move away from zero, so -2.5 becomes -3.
  double f = std::pow(10.0, digits);
  double x = v * f;
  // A small tolerance keeps 2.675 * 100 = 267.49999... rounding up.
  double r = std::trunc(x + (x < 0 ? -0.5 - 1e-9 : 0.5 + 1e-9));
  return r / f;
}

void AddBuiltins(std::unordered_map<std::string, FuncPtr>& map) {
  // The lambdas below index a[0], a[1] without checking, which holds because ParseCall or EvalCall
  // compares the number of arguments with mn and mx before a call. Widening a range here means
  // checking a.size() in the function.
  auto add = [&](const char* name, int mn, int mx, TExprFunction fn) {
    auto e = std::make_shared<FuncEntry>();
    e->name = name;
    e->minArgs = mn;
    e->maxArgs = mx;
    e->fn = std::move(fn);
    map[FoldCase(name)] = e;
  };
  auto text1 = [](std::string (*f)(std::string_view)) {
    return [f](const std::vector<Variant>& a) -> Variant {
      if (a[0].IsClear()) return Variant::Null();
      return Variant(f(TextOf(a[0])));
    };
  };
  add("UPPER", 1, 1, text1(&UpperCase));
  add("LOWER", 1, 1, text1(&LowerCase));
  add("TRIM", 1, 1, text1(&Trim));
  auto length = [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear()) return Variant::Null();
    return Variant(static_cast<long long>(Utf8Length(TextOf(a[0]))));
  };
  add("LENGTH", 1, 1, length);
  add("LEN", 1, 1, length);
  auto substr = [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    std::string s = TextOf(a[0]);
    std::int64_t start = IntOf(a[1], "substr");
    std::size_t len = Utf8Length(s);
    // Without a count, or with a null one, the length of the text is used, which reaches at least
    // to its end when start is 1 or more.
    std::int64_t count = a.size() > 2 && !a[2].IsClear() ? IntOf(a[2], "substr") : static_cast<std::int64_t>(len);
    if (start < 1) {
      // Characters before the first one are counted off the length.
      std::int64_t before = 0;
      // SUBSTR('abcdef', -1, 4) covers the places -1 to 2: before is 2, the count drops to 2, and
      // the result is \"ab\". Both subtractions are checked, since start and count may be as
      // extreme as 64 bits allow.
      if (__builtin_sub_overflow(std::int64_t(1), start, &before) || __builtin_sub_overflow(count, before, &count))
        RaiseOverflow("substr", "начало " + std::to_string(start));
      start = 1;
    }
    // A start behind the end or a count used up gives an empty text, not null and not an error.
    // This also keeps the conversions to size_t below from seeing negative numbers.
    if (count <= 0 || static_cast<std::size_t>(start) > len) return Variant(std::string());
    return Variant(Utf8Copy(s, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
  };
  add("SUBSTR", 2, 3, substr);
  add("COPY", 2, 3, substr);
  add("POS", 2, 2, [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    std::string needle = TextOf(a[0]), hay = TextOf(a[1]);
    // The search runs over bytes and regards case; the place found is then turned into characters.
    // For 'в' in 'абв' the byte offset is 4, which is 2 characters, so the answer is 3. 0 means
    // not found.
    std::size_t at = hay.find(needle);
    if (at == std::string::npos || needle.empty()) return Variant(0);
    return Variant(static_cast<long long>(Utf8Length(std::string_view(hay).substr(0, at)) + 1));
  });
  add("ABS", 1, 1, [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear()) return Variant::Null();
    if (IsIntLike(a[0])) {
      const std::int64_t x = IntOf(a[0], "abs");
      // This value has no positive counterpart in 64 bits, so -x below would overflow.
      if (x == std::numeric_limits<std::int64_t>::min()) RaiseOverflow("abs", std::to_string(x));
      return Variant(static_cast<long long>(x < 0 ? -x : x));
    }
    return Variant(std::fabs(ArithNum(a[0], 0)));
  });
  add("ROUND", 1, 2, [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear()) return Variant::Null();
    const std::int64_t digits = a.size() > 1 && !a[1].IsClear() ? IntOf(a[1], "round") : 0;
    // Beyond 308 digits a power of ten is no longer a double.
    if (digits < -308 || digits > 308) RaiseOverflow("round", "разрядов " + std::to_string(digits));
    // An integer has nothing to round after the point and keeps its exact value instead of passing
    // through double. With negative digits it has to be rounded like the rest.
    if (IsIntLike(a[0]) && digits >= 0) return Variant(static_cast<long long>(IntOf(a[0])));
    const double v = ArithNum(a[0], 0);
    double r = RoundHalfAway(v, static_cast<int>(digits));
    // Scaling a large value can leave the range of double, as with 1e300 and 20 digits. The check
    // tells that case from an input that was infinite from the start.
    if (std::isfinite(v) && !std::isfinite(r)) RaiseOverflow("round", FloatToText(v));
    // Below 9e15, just under 2^53, a double holds whole numbers exactly, so the result can be
    // given as an integer. Larger ones stay Float.
    if (digits <= 0 && std::fabs(r) < 9e15) return Variant(static_cast<long long>(r));
    return Variant(r);
  });
  auto trunc = [](const std::vector<Variant>& a) -> Variant {
    if (a[0].IsClear()) return Variant::Null();
    if (IsIntLike(a[0])) return Variant(static_cast<long long>(IntOf(a[0])));
    double t = std::trunc(ArithNum(a[0], 0));
    if (std::fabs(t) < 9e15) return Variant(static_cast<long long>(t));
    return Variant(t);
  };
  add("TRUNC", 1, 1, trunc);
  add("INT", 1, 1, trunc);
  add("ISNULL", 1, 2, [](const std::vector<Variant>& a) -> Variant {
    // Two functions under one name: with one argument a Boolean test, with two a replacement for a
    // null first value.
    if (a.size() == 1) return Variant(a[0].IsClear());
    return a[0].IsClear() ? a[1] : a[0];
  });
  auto coalesce = [](const std::vector<Variant>& a) -> Variant {
    for (const auto& v : a)
      if (!v.IsClear()) return v;
    return Variant::Null();
  };
  add("COALESCE", 1, -1, coalesce);
  add("NVL", 2, 2, coalesce);
  add("SUM", 1, -1, [](const std::vector<Variant>& a) -> Variant {
    auto v = NonNull(a);
    if (v.empty()) return Variant::Null();
    // Adds with the rules of the + operator, so whole numbers stay exact and go over to Float only
    // when the sum no longer fits. Position 0 stands for an unknown place in messages.
    const ArithStep n{Op::Add, 0};
    Variant acc = v[0];
    for (std::size_t i = 1; i < v.size(); ++i) acc = EvalArith(n, acc, v[i]);
    return acc;
  });
  auto minmax = [](bool wantMax) {
    return [wantMax](const std::vector<Variant>& a) -> Variant {
      auto v = NonNull(a);
      if (v.empty()) return Variant::Null();
      Variant best = v[0];
      for (std::size_t i = 1; i < v.size(); ++i) {
        auto c = CompareValues(v[i], best, 0);
        // The comparison is strict, so among equal values the first one is kept, with its own
        // type: MAX(1, \"1\") returns the integer.
        if (c && (wantMax ? *c > 0 : *c < 0)) best = v[i];
      }
      return best;
    };
  };
  add("MIN", 1, -1, minmax(false));
  add("MAX", 1, -1, minmax(true));
  add("AVG", 1, -1, [](const std::vector<Variant>& a) -> Variant {
    auto v = NonNull(a);
    if (v.empty()) return Variant::Null();
    double s = 0;
    for (const auto& x : v) s += ArithNum(x, 0);
    // Nulls count neither in the sum nor in the divisor: AVG(1, null, 3) is 2.
    return Variant(s / static_cast<double>(v.size()));
  });
  add("COUNT", 0, -1, [](const std::vector<Variant>& a) -> Variant {
    return Variant(static_cast<long long>(NonNull(a).size()));
  });
  add("DATEEX", 0, 1, [](const std::vector<Variant>& a) -> Variant {
    if (a.empty()) return Variant(static_cast<long long>(TodayIntDate()));
    const Variant& v = a[0];
    if (v.IsClear()) return Variant::Null();
    if (v.IsString()) {
      int d = 0;
      const std::string t = Trim(v.StringRef());
      if (t.empty()) return Variant::Null();
      // The forms of TryStringToDateEx come first. Other texts are read as a date with a possible
      // time of day, which floor cuts off before the conversion to yyyymmdd.
      if (TryStringToDateEx(t, d)) return Variant(static_cast<long long>(d));
      double day = 0;
      if (DateFromText(t, day)) return Variant(static_cast<long long>(DayNumberToIntDate(std::floor(day))));
      EvalError("значение \"" + t + "\" не является датой", 0);
    }
    if (v.type() == VarType::Integer) {
      // An integer date stays as it is.
      const std::int64_t i = v.AsInt64();
      // Told apart by size alone: 20240131 lies in this range and is returned as it is, while
      // 45000 does not and is taken as a day number below.
      if (i >= 10000101 && i <= 99991231) return Variant(static_cast<long long>(i));
    }
    if (v.type() == VarType::Date || IsNumLike(v))
      return Variant(static_cast<long long>(DayNumberToIntDate(std::floor(NumOf(v)))));
    EvalError(std::string("значение типа ") + VarTypeName(v.type()) + " не является датой", 0);
  });
  add("LIST", 1, -1, [](const std::vector<Variant>& a) -> Variant {
    std::vector<std::string> items;
    for (const auto& x : NonNull(a)) items.push_back(TextOf(x));
    // Nulls are left out and no blank follows the comma. The result has the form that IN with a
    // text on its right side splits again, so an item holding a comma would come back as two.
    return Variant(Join(items, ","));
  });
}

}  // namespace

// ---- public API --------------------------------------------------------------------

TCompiledExpr::TCompiledExpr(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
TCompiledExpr::~TCompiledExpr() = default;

const std::vector<std::string>& TCompiledExpr::Identifiers() const { return impl_->idents; }

// Case does not matter. -1 stands for a name that does not occur in the expression.
int TCompiledExpr::IndexOf(std::string_view name) const {
  std::string key = FoldCase(name);
  auto it = impl_->identIndex.find(key);
  return it == impl_->identIndex.end() ? -1 : it->second;
}

const std::string& TCompiledExpr::Text() const { return impl_->text; }

Variant TCompiledExpr::Evaluate(const std::function<Variant(int identIndex)>& valueOf) const {
  return Eval(*impl_->root, valueOf);
}

bool TCompiledExpr::Test(const std::function<Variant(int identIndex)>& valueOf) const {
  // A null condition counts as not met, so a row with a missing value does not pass a filter. A
  // result that is no condition at all, such as the text \"abc\", raises an error.
  auto t = TruthOf(Eval(*impl_->root, valueOf), impl_->root->pos);
  return t && *t;
}

const std::string& TCompiledExpr::CallName() const { return impl_->callName; }

bool TCompiledExpr::IsOnlyNullTested(int identIndex) const {
  if (identIndex < 0 || identIndex >= static_cast<int>(impl_->idents.size())) return false;
  auto i = static_cast<std::size_t>(identIndex);
  // True for x in \"x is null\", false for x in \"x is null or x > 5\", where one use needs the
  // value. IsNullTested is true in both cases. An index out of range gives false in either method.
  return impl_->valueUses[i] <= 0 && impl_->nullUses[i] > 0;
}

bool TCompiledExpr::IsNullTested(int identIndex) const {
  if (identIndex < 0 || identIndex >= static_cast<int>(impl_->idents.size())) return false;
  return impl_->nullUses[static_cast<std::size_t>(identIndex)] > 0;
}

namespace {
TExprNodeInfo ShapeOf(const Node& n) {
  TExprNodeInfo out;
  switch (n.kind) {
    case NK::Const: out.kind = TExprNodeInfo::Const; out.value = n.value; return out;
    case NK::NullLit: out.kind = TExprNodeInfo::Const; out.value = Variant::Null(); return out;
    case NK::Ident: out.kind = TExprNodeInfo::Ident; out.ident = n.ident; return out;
    case NK::Not: out.kind = TExprNodeInfo::Not; break;
    case NK::And: out.kind = TExprNodeInfo::And; break;
    case NK::Or: out.kind = TExprNodeInfo::Or; break;
    case NK::Cmp:
      out.kind = TExprNodeInfo::Compare;
      out.op = static_cast<int>(n.op);  // Eq, Ne, Lt, Gt, Le, Ge come first in Op
      break;
    case NK::IsNull: out.kind = TExprNodeInfo::IsNull; break;
    case NK::InList: out.kind = TExprNodeInfo::InList; break;
    case NK::Between: out.kind = TExprNodeInfo::Between; break;
    // Kinds without an outline of their own, such as LIKE, arithmetic and calls, come back with
    // the default kind and without kids, so a caller sees that there is something here but not
    // what.
    default: return out;
  }
  out.negate = n.negate;
  for (const auto& k : n.kids) out.kids.push_back(ShapeOf(*k));
  return out;
}
}  // namespace

TExprNodeInfo TCompiledExpr::Shape() const { return ShapeOf(*impl_->root); }

int TCompiledExpr::CallArgCount() const {
  return impl_->callName.empty() ? 0 : static_cast<int>(impl_->root->kids.size());
}

// Evaluates one argument without running the function, so it also works for a call whose function
// is unknown. When the expression is not a single call, CallArgCount is 0 and every index is
// refused.
Variant TCompiledExpr::EvaluateCallArg(int argIndex, const std::function<Variant(int identIndex)>& valueOf) const {
  if (argIndex < 0 || argIndex >= CallArgCount())
    throw EExpressionError("EvaluateCallArg", "нет аргумента с номером " + std::to_string(argIndex));
  return Eval(*impl_->root->kids[static_cast<std::size_t>(argIndex)], valueOf);
}

// Parsed anew at each call; unlike CompileExpression it keeps no cache.
std::shared_ptr<const TCompiledExpr> CompileFilter(std::string_view text) {
  return Compile(text, "CompileFilter", TCompileOptions{});
}

// Formulas are compiled once per text while the function table stays as it
// was (a compiled tree holds no state of its own).
std::shared_ptr<const TCompiledExpr> CompileExpression(std::string_view text) {
  struct TCache {
    std::mutex mu;
    std::uint64_t generation = 0;
    std::unordered_map<std::string, std::shared_ptr<const TCompiledExpr>> map;
  };
  static TCache cache;
  FuncTable& t = Funcs();
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(t.mu);
    // Taken before compiling. If the table changes in the meantime, the tree is stored under the
    // old number at most and is thrown away by the next call that sees the new one.
    generation = t.generation;
  }
  std::string key(text);
  {
    std::lock_guard<std::mutex> lock(cache.mu);
    if (cache.generation != generation) {
      cache.map.clear();
      cache.generation = generation;
    }
    auto it = cache.map.find(key);
    if (it != cache.map.end()) return it->second;
  }
  // Compiled with neither lock held: parsing locks the function table itself, and other threads
  // can use the cache meanwhile. Two threads may compile the same text at once; the first tree
  // stays in the cache and both are good. A text with an error is not cached and fails again each
  // time.
  std::shared_ptr<const TCompiledExpr> compiled = Compile(text, "CompileExpression", TCompileOptions{});
  std::lock_guard<std::mutex> lock(cache.mu);
  if (cache.generation == generation) {
    // A full cache is emptied as a whole. Trees in use are not affected, since their holders share
    // ownership.
    if (cache.map.size() >= 4096) cache.map.clear();
    cache.map.emplace(std::move(key), compiled);
  }
  return compiled;
}

// Passes by the cache, whose key is the text alone and would mix up trees compiled with different
// options.
std::shared_ptr<const TCompiledExpr> CompileExpression(std::string_view text, const TCompileOptions& options) {
  return Compile(text, "CompileExpression", options);
}

void RegisterExprFunction(std::string_view name, int minArgs, int maxArgs, TExprFunction fn) {
  if (name.empty() || !fn) throw EIllegalArgumentException("", "RegisterExprFunction", "не задана функция");
  // Filling the table later would write the built-ins over a function registered under the same
  // name. With the built-ins in first, the new function replaces the built-in one.
  FindFunc("");  // make sure the built-ins are in
  auto e = std::make_shared<FuncEntry>();
  e->name = std::string(name);
  e->minArgs = minArgs;
  e->maxArgs = maxArgs;
  e->fn = std::move(fn);
  FuncTable& t = Funcs();
  std::lock_guard<std::mutex> lock(t.mu);
  t.map[FoldCase(name)] = std::move(e);
  // Bumped under the same lock as the change, so trees cached with the previous function are
  // dropped at the next CompileExpression.
  ++t.generation;
}

bool UnregisterExprFunction(std::string_view name) {
  // Without it, removing a built-in from a table not yet filled would have no effect, as the first
  // lookup would bring it in.
  FindFunc("");
  FuncTable& t = Funcs();
  std::lock_guard<std::mutex> lock(t.mu);
  ++t.generation;
  return t.map.erase(FoldCase(name)) > 0;
}

bool IsExprFunctionRegistered(std::string_view name) { return FindFunc(std::string(name)) != nullptr; }

std::unique_ptr<TExpressionList> CreateExpressionList(std::string_view text, const TIdentifierBinder& binder,
                                                      const TCompileOptions& options) {
  auto expr = Compile(text, "CreateExpressionList", options);
  std::vector<TExprIdentifier> idents;
  const auto& names = expr->Identifiers();
  for (std::size_t i = 0; i < names.size(); ++i) {
    TExprIdentifier id;
    id.Name = names[i];
    id.Index = static_cast<int>(i);
    // Set before the binder is called, so the binder already finds the kind in place.
    if (expr->IsOnlyNullTested(static_cast<int>(i))) id.Kind = TExprOperandKind::NullTest;
    if (binder) binder(id);
    idents.push_back(std::move(id));
  }
  return std::make_unique<TExpressionList>(std::move(expr), std::move(idents));
}

Variant CalcExpressionList(const TExpressionList& list, const TValueBinder& valueOf) {
  return list.Compiled().Evaluate([&](int index) -> Variant {
    const TExprIdentifier& id = list.Identifier(index);
    // Constants are answered from the list without calling valueOf.
    if (id.IsConstant) return id.Value;
    Variant v = valueOf ? valueOf(id) : Variant::Null();
    // Null is passed on before the conversions, so a missing number stays null and does not raise
    // the error for a text that is no number.
    if (v.IsClear()) return Variant::Null();
    switch (id.Kind) {
      case TExprOperandKind::Number:
        if (v.IsString()) {
          if (auto d = TextNumber(v.StringRef())) return Variant(*d);
          throw EExpressionError("CalcExpressionList",
                                 "значение \"" + v.StringRef() + "\" операнда " + id.Name + " не является числом");
        }
        // The result is a Float even for an integer value; True becomes 1 and a date its day
        // number.
        if (v.IsNumeric() || v.type() == VarType::Boolean || v.type() == VarType::Date) return Variant(NumOf(v));
        return v;
      case TExprOperandKind::Text: return Variant(TextOf(v));
      case TExprOperandKind::Boolean: {
        auto t = TruthOf(v, 0);
        return t ? Variant(*t) : Variant::Null();
      }
      default: return v;
    }
  });
}

// The same order as in expressions, for callers outside of them. Values without an order raise
// EExpressionError with position 0.
std::optional<int> CompareVariants(const Variant& a, const Variant& b) { return CompareValues(a, b, 0); }

}  // namespace vt
