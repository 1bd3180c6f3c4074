/*
 * Turns the text of a controller's call condition into a flat list of operations and evaluates
 * that list for a caller. The text is split into lexemes, one linked list per bracket level, and
 * the operators are then written out so that an operation refers to earlier ones by index.
 * Evaluation goes through the list from the first entry to the last, keeps every result inside the
 * condition object, and takes the last result as the answer. A leading "=" asks for a value rather
 * than a truth. Compiling has to come before evaluating, and a condition without operations counts
 * as met.
 */
#include "lib/controllers/ControllerConditionCompiler.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <exception>
#include <string>
#include <string_view>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Nesting.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kClass = "TCompileControllerCondition";
constexpr const char* kCrLf = "\r\n";

// ---- Lower case of the same length ------------------------------------------

// Lower case letter by letter, each letter kept when its lower form has
// another length in UTF-8, so that positions in the text and in its lower
// case agree. Bytes that are no UTF-8 stay as they are.
std::string LowerSameLength(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + ('a' - 'A'));
      ++i;
      continue;
    }
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A stray continuation byte or a letter cut off by the end of the text is stepped over by one
    // byte, so the scan finds the next proper lead byte.
    if (len == 1 || i + len > out.size()) {
      ++i;
      continue;
    }
    const std::string_view letter(out.data() + i, len);
    if (!IsValidUtf8(letter)) {
      ++i;
      continue;
    }
    // These two lead bytes are handled by arithmetic, without a call of LowerCase; a letter
    // outside the three ranges below stays as it is.
    if (len == 2 && (c == 0xD0 || c == 0xD1)) {
      // Cyrillic: А-П, Р-Я and Ѐ-Џ have their lower forms two bytes long.
      const auto d = static_cast<unsigned char>(out[i + 1]);
      // "И" is D0 98 and becomes D0 B8, the lead byte unchanged. "Р" (D0 A0) becomes D1 80 and "Ё"
      // (D0 81) becomes D1 91, so those two ranges have to change the lead byte as well.
      if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {
        out[i + 1] = static_cast<char>(d + 0x20);
      } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d - 0x20);
      } else if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d + 0x10);
      }
      i += len;
      continue;
    }
    const std::string lower = LowerCase(letter);
    // The Kelvin sign takes three bytes while its lower form "k" takes one, so it is left alone;
    // replacing it would shift every later position against the source text.
    if (lower.size() == len) out.replace(i, len, lower);
    i += len;
  }
  return out;
}

// ---- Lexemes ------------------------------------------------------------------

enum class TLexemeKind : std::int32_t { Operand = 0, Operator = 1, Group = 2 };

struct TControllerCallerLexeme;

// A doubly linked list of the lexemes of one level.
struct TLexemeList {
  // The pointers own nothing: the lexemes live in the compiler's deque and the list is valid as
  // long as the compiler is.
  TControllerCallerLexeme* Head = nullptr;
  TControllerCallerLexeme* Tail = nullptr;
};

// One piece of the text. Code has a meaning for operators, Value and OperandKind for operands,
// CompiledIndex and Children for groups.
struct TControllerCallerLexeme {
  TLexemeKind Kind = TLexemeKind::Operand;
  std::int32_t Depth = 0;
  std::uint8_t Code = 0;
  Variant Value;  // literal value or reference text
  std::uint8_t OperandKind = okString;
  std::int32_t CompiledIndex = -1;  // of a group: its last operation once compiled
  TLexemeList Children;             // of a group: its own level
  TControllerCallerLexeme* Next = nullptr;
  TControllerCallerLexeme* Prev = nullptr;
};

// Puts the item in front; the parser uses it to set a default operator before lexemes already
// read. In an empty list the item becomes the tail too.
void PushItem(TLexemeList& list, TControllerCallerLexeme* item) {
  item->Prev = nullptr;
  item->Next = list.Head;
  if (list.Head) list.Head->Prev = item;
  list.Head = item;
  if (!list.Tail) list.Tail = item;
}

// Appends the item, which keeps the lexemes in the order of the text; the compiler finds the
// arguments of an operator through Prev and Next.
void AddItem(TLexemeList& list, TControllerCallerLexeme* item) {
  item->Next = nullptr;
  item->Prev = list.Tail;
  if (list.Tail) list.Tail->Next = item;
  list.Tail = item;
  if (!list.Head) list.Head = item;
}

// An operand lexeme into the left or right operand of an operation.
void PutInOperation(const TControllerCallerLexeme& lexeme, Variant& operand, std::uint8_t& kind) {
  operand = lexeme.Value;
  kind = lexeme.OperandKind;
}

// Makes the operand a reference to the result of another operation. The index has to belong to an
// operation written earlier, since evaluation runs in ascending order.
void PutResult(int index, Variant& operand, std::uint8_t& kind) {
  operand = Variant(index);
  kind = okResult;
}

// The cast matters where char is signed: bytes of Cyrillic letters would be negative there and
// would pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
// A minus is accepted at any place of the run, so "1-2" is read as one number text and not as a
// subtraction; there is no arithmetic in this language.
bool IsNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }
bool IsQuote(char c) { return c == '"' || c == '\''; }

struct TOperatorForm {
  std::string_view Text;
  int Code;  // -1: the word null
};

// Longest forms first.
constexpr TOperatorForm kOperatorForms[] = {
    {"иили", ocXor}, {"null", -1},         {"или", ocOr},        {"не", ocNot},        {"<<", ocContains},
    {"<>", ocNotEqual}, {">=", ocGreaterEqual}, {"<=", ocLessEqual}, {"<", ocLess},     {"=", ocEqual},
    {">", ocGreater},   {"и", ocAnd},
};

// ---- The compiler of one text ----------------------------------------------

class TConditionCompiler {
 public:
  // The condition is filled in place and must outlive the compiler. Call ParseExpression first,
  // size Operations by its answer, then call CompileLexems on the same list.
  TConditionCompiler(bool valueMode, TControllerCallerCondition& condition)
      : valueMode_(valueMode), condition_(condition) {}

  // Reads one level into the list; answers the number of operators of the
  // level and of its groups, default operators included.
  int ParseExpression(std::string_view text, std::string_view lower, int depth, TLexemeList& list) {
    // Each bracket level is a recursive call, so the guard limits how deep a text can drive the
    // stack.
    TNestingGuard guard(nesting_);
    if (guard.TooDeep()) throw Exception(kTooDeepNestingText);
    // count goes up to the caller and includes the groups, while own covers this level alone and
    // decides on the default operator. For "(%x = 1)" the group returns 1, own stays 0 at the top,
    // and the added operator makes 2.
    int count = 0, own = 0;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (true) {
      while (pos < n && IsBlank(text[pos])) ++pos;
      if (pos >= n) break;
      const char c = text[pos];
      TControllerCallerLexeme* item = NewLexeme(depth);
      if (c == '(') {
        const std::size_t close = ClosingBracket(text, pos);
        item->Kind = TLexemeKind::Group;
        const std::size_t start = pos + 1;
        // Both views are cut at the same offsets, which holds because the lower case copy has the
        // same length. Operators are matched in the lower copy; values and references are taken
        // from the original so that their letter case survives.
        count += ParseExpression(text.substr(start, close - start), lower.substr(start, close - start), depth + 1,
                                 item->Children);
        pos = close + 1;
      } else if (IsQuote(c)) {
        // There is no escape for a quote: the text ends at the next quote of the same sort, and
        // the other sort may stand inside, as in 'a"b'.
        const std::size_t end = text.find(c, pos + 1);
        if (end == std::string_view::npos) throw Exception("Незаконченная строка в выражении");
        item->Value = Variant(text.substr(pos + 1, end - pos - 1));
        item->OperandKind = okString;
        pos = end + 1;
      } else if (c == '%') {
        // A reference runs up to a comparison sign, a control character or the end of the level.
        // Blanks and words belong to it, so "%x и %y" is one single reference; two of them are
        // joined as "(%x) и (%y)". Quoted parts are skipped whole, so a "=" inside them does not
        // end it.
        std::size_t p = pos + 1;
        while (p < n) {
          const char ch = text[p];
          if (ch == '<' || ch == '=' || ch == '>' || static_cast<unsigned char>(ch) < 32) break;
          if (IsQuote(ch)) {
            const std::size_t q = text.find(ch, p + 1);
            p = q == std::string_view::npos ? n : q + 1;
            continue;
          }
          ++p;
        }
        item->Value = Variant(text.substr(pos + 1, p - pos - 1));
        item->OperandKind = okReference;
        pos = p;
      } else if (IsNumberChar(c)) {
        std::size_t p = pos;
        // The number of points picks the type: "15" is an integer, "1.5" a float, and "1.2.3"
        // raises.
        int points = 0;
        while (p < n && IsNumberChar(text[p])) points += text[p++] == '.';
        const std::string_view run = text.substr(pos, p - pos);
        if (points > 1) throw Exception("Ошибка при загрузке числа в строке: " + std::string(lower));
        if (points == 1) {
          double value = 0;
          if (!TryTextToFloat(run, value)) value = 0;
          item->Value = Variant(value);
          item->OperandKind = okFloat;
        } else {
          std::int64_t value = 0;
          if (!TryTextToInt64(run, value)) throw Exception("'" + std::string(run) + "' is not a valid integer value");
          item->Value = Variant(value);
          item->OperandKind = okInteger;
        }
        pos = p;
      } else {
        // The first matching form wins, so the order of the table decides: with "и" ahead of
        // "или", the word "или" would be read as "и" followed by an unknown rest.
        const TOperatorForm* form = nullptr;
        for (const TOperatorForm& f : kOperatorForms)
          if (lower.substr(pos, f.Text.size()) == f.Text) {
            form = &f;
            break;
          }
        if (!form) throw Exception("Неизвестный оператор в строке: " + std::string(lower.substr(pos)));
        // The word null is an operand: it does not raise the operator count and takes no
        // arguments.
        if (form->Code < 0) {
          item->Value = Variant::Null();
          item->OperandKind = okNull;
        } else {
          item->Kind = TLexemeKind::Operator;
          item->Code = static_cast<std::uint8_t>(form->Code);
          ++count;
          ++own;
        }
        pos += form->Text.size();
      }
      AddItem(list, item);
    }
    // A level without an operator of its own (also one that holds only a
    // group) gets the default operator over its first lexeme.
    if (own == 0 && list.Head) {
      // Inside brackets the value itself is kept, because an outer operator may need it: "(%x) =
      // 5" becomes operation 0, the value of x, and operation 1, result 0 compared with 5. A truth
      // there would lose the value. At the top level a plain condition asks for truth, one begun
      // with "=" for the value.
      TControllerCallerLexeme* item = NewLexeme(depth);
      item->Kind = TLexemeKind::Operator;
      item->Code = depth > 0 || valueMode_ ? ocValue : ocTruth;
      PushItem(list, item);
      ++count;
    }
    return count;
  }

  // Writes the operations of the level's operators (and of the groups they
  // use, before them); answers the index of the last one written at this
  // level, -1 when none.
  int CompileLexems(TLexemeList& list) {
    // Operators are chained from left to right with no precedence. In "%x = 1 и %y = 2" the last
    // "=" compares the result of "и" with 2, so the comparisons need brackets: "(%x = 1) и (%y =
    // 2)".
    int last = -1;
    for (TControllerCallerLexeme* item = list.Head; item; item = item->Next) {
      if (item->Kind != TLexemeKind::Operator) continue;
      TControllerCallerOperation operation;
      operation.code = item->Code;
      // These operators use just the lexeme on their right, so the left operand stays at its
      // default and is not checked.
      const bool rightOnly = item->Code == ocValue || item->Code == ocTruth || item->Code == ocNot;
      if (!rightOnly) {
        TControllerCallerLexeme* prev = item->Prev;
        if (!prev || prev->Kind == TLexemeKind::Operator) throw Exception("Отсутствует левый аргумент операции");
        // Once the level has an operation, its result replaces the lexeme on the left. In "(A) и
        // (B) или (C)" the left side of "или" is the result of "и", although its neighbour is the
        // group B.
        if (last >= 0)
          PutResult(last, operation.left, operation.leftKind);
        else if (prev->Kind == TLexemeKind::Group)
          PutResult(CompileGroup(*prev), operation.left, operation.leftKind);
        else
          PutInOperation(*prev, operation.left, operation.leftKind);
      }
      // An operator may not directly follow another, so a negation after "и" goes into brackets:
      // "(A) и (не (B))".
      TControllerCallerLexeme* next = item->Next;
      if (!next || next->Kind == TLexemeKind::Operator) throw Exception("Отсутствует правый аргумент операции");
      if (next->Kind == TLexemeKind::Group)
        PutResult(CompileGroup(*next), operation.right, operation.rightKind);
      else
        PutInOperation(*next, operation.right, operation.rightKind);
      // Written after the groups it uses, so their indexes are lower. "(%x = 1) и (%y = 2)" gives
      // 0 and 1 for the comparisons and 2 for "и".
      last = Write(std::move(operation));
    }
    return last;
  }

  int Written() const { return written_; }

 private:
  // Growing a deque at its end leaves the addresses of its elements valid. The lists link lexemes
  // by pointer, so a container that moves its elements would break them.
  TControllerCallerLexeme* NewLexeme(int depth) {
    lexemes_.emplace_back();
    lexemes_.back().Depth = depth;
    return &lexemes_.back();
  }

  // The position of the ")" that closes the "(" at start; quoted texts are
  // skipped.
  static std::size_t ClosingBracket(std::string_view text, std::size_t start) {
    // The scan starts on the opening bracket itself, so depth is 1 after the first step and
    // returns to 0 at its partner: in "((a) b)" that is the last character. A quote left open ends
    // the scan with the same error as a missing bracket.
    int depth = 0;
    for (std::size_t p = start; p < text.size();) {
      const char ch = text[p];
      if (IsQuote(ch)) {
        const std::size_t q = text.find(ch, p + 1);
        if (q == std::string_view::npos) break;
        p = q + 1;
        continue;
      }
      if (ch == '(') ++depth;
      if (ch == ')' && --depth == 0) return p;
      ++p;
    }
    throw Exception("Не найдена закрывающая скобка: " + std::string(text));
  }

  // Compiles the group when an operator first needs it and remembers the index, so its operations
  // are written at most once. Empty brackets raise here, not while parsing.
  int CompileGroup(TControllerCallerLexeme& group) {
    if (group.CompiledIndex >= 0) return group.CompiledIndex;
    if (!group.Children.Head) throw Exception("Отсутствует операция");
    const int last = CompileLexems(group.Children);
    if (last < 0) throw Exception("Отсутствует операция");
    group.CompiledIndex = last;
    return last;
  }

  // Stores the operation in the next free slot and returns its index from 0. The vector was sized
  // from the count of the parse; running past it means that the two passes disagree, and raises.
  int Write(TControllerCallerOperation operation) {
    if (written_ >= static_cast<int>(condition_.Operations.size())) throw Exception("Ошибка при разборе строки");
    condition_.Operations[static_cast<std::size_t>(written_)] = std::move(operation);
    return written_++;
  }

  // Affects just the default operator of the top level; within brackets the value is kept in both
  // modes.
  bool valueMode_;
  TControllerCallerCondition& condition_;
  std::deque<TControllerCallerLexeme> lexemes_;  // all lexemes of the compile
  int written_ = 0;
  int nesting_ = 0;
};

// ---- Evaluation ----------------------------------------------------------------

// The content of a boxed value; nil gives null; other values as they are.
Variant Unboxed(const Variant& value) {
  if (!value.IsInterface()) return value;
  IInterface* p = value.InterfaceRaw();
  if (!p) return Variant::Null();
  if (auto* i = dynamic_cast<TIntegerValue*>(p)) return Variant(i->Value());
  if (auto* s = dynamic_cast<TStringValue*>(p)) return Variant(s->Value());
  return value;
}

// Evaluates one condition for one caller. Results are kept in the condition itself, so it holds
// the state of a single run at a time, and operations must be executed in ascending order for
// result operands to be filled.
class TConditionRun {
 public:
  TConditionRun(TAbstractControllerCaller& caller, IParamValues* params, TControllerCallerCondition& condition)
      : caller_(caller), params_(params), condition_(condition) {}

  // Executes the operation of the index; answers the truth of its result.
  bool ExecuteOperation(std::size_t index) {
    TControllerCallerOperation& op = condition_.Operations[index];
    Variant result;
    switch (op.code) {
      case ocValue:
        // The value is passed on unconverted, which is what lets a "=" text return more than true
        // or false.
        result = Right(op);
        break;
      case ocEqual:
      case ocNotEqual:
      case ocGreater:
      case ocLess:
      case ocGreaterEqual:
      case ocLessEqual: {
        // Fetched in a statement of its own because C++ does not fix the order in which arguments
        // are evaluated; the left source is asked before the right one.
        const Variant left = Left(op);
        result = Variant(Compare(op.code, left, Right(op)));
        break;
      }
      case ocContains: {
        const Variant left = Left(op), right = Right(op);
        if (left.IsString() || right.IsString()) {
          // The test works both ways: either text may be inside the other. For "да" and "вода" the
          // positions are 3 and 0, giving 3. Both are non-zero together only for equal texts,
          // where each is 1, so the bitwise or still yields a position.
          const std::string a = VarToString(left), b = VarToString(right);
          result = Variant(static_cast<std::int64_t>(Position(a, b) | Position(b, a)));
        } else {
          result = Variant::Null();
        }
        break;
      }
      case ocTruth:
        result = Variant(VarToBoolean(Right(op)));
        break;
      case ocAnd:
        // The right operand is not fetched when the left is false. A bracketed group on the right
        // has nevertheless run already, as an earlier operation; just a direct reference is
        // spared.
        result = Variant(VarToBoolean(Left(op)) && VarToBoolean(Right(op)));
        break;
      case ocNot: {
        const Variant right = Right(op);
        // A text is negated by emptiness, without being converted to a truth: "не" applied to the
        // text "0" gives false.
        result = Variant(right.IsString() ? right.StringRef().empty() : !VarToBoolean(right));
        break;
      }
      case ocOr:
        result = Variant(VarToBoolean(Left(op)) || VarToBoolean(Right(op)));
        break;
      case ocXor: {
        const bool left = VarToBoolean(Left(op));
        result = Variant(left != VarToBoolean(Right(op)));
        break;
      }
      default:
        throw Exception("неизвестный код операции " + std::to_string(op.code));
    }
    // Later operations read this through an okResult operand, and EvaluateCondition returns the
    // one of the last operation.
    op.result = result;
    return VarToBoolean(result);
  }

 private:
  Variant Left(const TControllerCallerOperation& op) { return GetOperandValue(op.leftKind, op.left); }
  Variant Right(const TControllerCallerOperation& op) { return GetOperandValue(op.rightKind, op.right); }

  Variant GetOperandValue(std::uint8_t kind, const Variant& operand) {
    switch (kind) {
      case okString:
      case okInteger:
      case okFloat:
        return operand;
      case okNull:
        return Variant::Null();
      case okResult: {
        const std::int64_t index = operand.AsInt64();
        if (index < 0 || index >= static_cast<std::int64_t>(condition_.Operations.size()))
          throw Exception("ссылка на операцию " + std::to_string(index) + " вне условия");
        return condition_.Operations[static_cast<std::size_t>(index)].result;
      }
      case okReference: {
        // Blanks around the source and the path are layout («%x = 1»).
        const std::string reference = operand.AsString();
        // The first colon separates source and path, later ones stay in the path. "Слой: Поле"
        // gives "Слой" and "Поле"; without a colon the source is empty and the whole text is the
        // path.
        const std::size_t colon = reference.find(':');
        const std::string source = colon == std::string::npos ? std::string() : Trim(reference.substr(0, colon));
        const std::string path = Trim(colon == std::string::npos ? reference : reference.substr(colon + 1));
        Variant value;
        // A value that the caller cannot supply becomes null and takes part in the operation,
        // rather than ending the evaluation.
        if (!caller_.GetValueFromSource(params_, source, value, path)) return Variant::Null();
        return Unboxed(value);
      }
      default:
        throw Exception("неизвестный вид операнда " + std::to_string(kind));
    }
  }

  static bool Compare(std::uint8_t code, const Variant& left, const Variant& right) {
    int order = 0;
    // Tested before the other cases, so a text on either side makes the comparison textual, even
    // against a number: 10 and "9" are compared as texts.
    if (left.IsString() || right.IsString()) {
      const std::string a = VarToString(left), b = VarToString(right);
      if (code == ocEqual) return SameText(a, b);
      if (code == ocNotEqual) return !SameText(a, b);
      order = CompareLocale(a, b, true);
    } else if (left.IsInterface() || right.IsInterface()) {
      order = static_cast<std::int16_t>(VarUnkEqual(left, right));
    } else if (left.IsClear() || right.IsClear()) {
      // No value is equal to no value and comes before every value.
      order = left.IsClear() && right.IsClear() ? 0 : left.IsClear() ? -1 : 1;
    } else {
      const std::optional<int> c = CompareVariants(left, right);
      order = c ? *c : 0;
    }
    // ExecuteOperation passes the six comparison codes alone, so the default branch stands for
    // ocLessEqual.
    switch (code) {
      case ocEqual:
        return order == 0;
      case ocNotEqual:
        return order != 0;
      case ocGreater:
        return order > 0;
      case ocLess:
        return order < 0;
      case ocGreaterEqual:
        return order >= 0;
      default:
        return order <= 0;
    }
  }

  // The position (from 1, in characters) of the text inside the other, 0
  // when absent; letter case counts.
  static std::size_t Position(const std::string& needle, const std::string& text) {
    // A search for an empty text would succeed at offset 0 and make it part of every text; here it
    // counts as absent.
    if (needle.empty()) return 0;
    const std::size_t at = text.find(needle);
    // The byte offset is turned into characters: "да" in "вода" is found at byte 4, after 2
    // letters, so the answer is 3.
    return at == std::string::npos ? 0 : Utf8Length(std::string_view(text).substr(0, at)) + 1;
  }

  TAbstractControllerCaller& caller_;
  IParamValues* params_;
  TControllerCallerCondition& condition_;
};

// The name in messages of the owner of a value-mode run: a layer's alias,
// else the object's name.
std::string OwnerName(IInterface* owner) {
  if (Ptr<ILayer> layer = Query<ILayer>(owner)) return layer->GetAlias();
  if (Ptr<IObject> object = Query<IObject>(owner)) return object->Get_ObjectName();
  return {};
}

}  // namespace

// Checks the condition object passed in the parameters and empties it; no text is compiled here.
// ExpressionResult answers true for it until CompileExpression has filled it.
void TCompileControllerCondition::Perform(IParamValues* params) {
  CheckRequiredParams(kClass, params, {kConditionObjectParam});
  const Variant value = params->Get_Value(kConditionObjectParam);
  // A nil interface and an object of another type both end as a null pointer, so one check covers
  // them.
  auto* condition = value.IsInterface() ? dynamic_cast<TControllerCallerCondition*>(value.InterfaceRaw()) : nullptr;
  if (!condition)
    throw EIllegalArgumentException(kClass, "Perform", "\"Объект\" не является условием вызова контроллера");
  condition->Count = 0;
  condition->Operations.clear();
}

// Replaces the content of the condition. On failure it is left empty, which ExpressionResult would
// answer with true, so the exception passed on after the warning is what tells the caller that the
// text was not accepted.
bool TCompileControllerCondition::CompileExpression(const std::string& text, TControllerCallerCondition& condition) {
  const std::string trimmed = Trim(text);
  const bool valueMode = StartsWith(trimmed, "=");
  const std::string body = valueMode ? trimmed.substr(1) : text;
  const std::string lower = LowerSameLength(body);
  condition.Count = 0;
  condition.Operations.clear();
  try {
    TConditionCompiler compiler(valueMode, condition);
    TLexemeList top;
    const int count = compiler.ParseExpression(body, lower, 0, top);
    if (count < 1) throw Exception("Ошибка при разборе строки");
    // The count is an upper bound. "(1 = 1) (2 = 2) и (3 = 3)" counts 4, but no operator uses the
    // first group, so 3 are written and the surplus slot is cut off below.
    condition.Operations.resize(static_cast<std::size_t>(count));
    compiler.CompileLexems(top);
    // Operations of groups that no operator uses are never written.
    condition.Operations.resize(static_cast<std::size_t>(compiler.Written()));
    condition.Count = compiler.Written();
    if (condition.Count < 1) throw Exception("Ошибка при разборе строки");
  } catch (const std::exception& e) {
    condition.Count = 0;
    condition.Operations.clear();
    ShowWarning(std::string("Ошибка при компиляции условия вызова контроллера: ") + lower + kCrLf + e.what());
    throw;
  }
  return condition.Count > 0;
}

// Returns whether the evaluation went through; answer carries the outcome. A failure is shown as a
// warning and not thrown, with answer false.
bool TCompileControllerCondition::Run(TAbstractControllerCaller& caller, IParamValues* params,
                                      TControllerCallerCondition& condition, bool& answer) {
  answer = false;
  // Count and the vector are separate fields, so the smaller one bounds the loop should they
  // differ.
  const std::size_t count =
      std::min(static_cast<std::size_t>(condition.Count), condition.Operations.size());
  // Clears what an earlier run left behind, so no operation can read an old result.
  for (std::size_t i = 0; i < count; ++i) condition.Operations[i].result = Variant();
  TConditionRun run(caller, params, condition);
  try {
    // Every operation runs and overwrites answer. The last one is the final operator of the top
    // level, because groups are written before their users.
    for (std::size_t i = 0; i < count; ++i) answer = run.ExecuteOperation(i);
  } catch (const std::exception& e) {
    // The controller is not run on a condition that could not be judged.
    answer = false;
    ShowWarning(std::string("Ошибка при вычислении условия вызова контроллера ") + caller.Get_ObjectName() + ": " +
                kCrLf + e.what());
    return false;
  }
  return true;
}

bool TCompileControllerCondition::ExpressionResult(TAbstractControllerCaller* caller, IParamValues* params,
                                                   TControllerCallerCondition& condition) {
  // An empty condition places no restriction. It is answered before the caller is checked, so a
  // null caller is accepted in this case.
  if (condition.Count <= 0) return true;
  if (!caller)
    throw EIllegalArgumentException(kClass, "ExpressionResult", "условие вызова вычисляется для вызывающего контроллера");
  bool answer = false;
  // The return value can be dropped, as a failed run leaves answer false and the controller is
  // then not called.
  Run(*caller, params, condition, answer);
  return answer;
}

// Compiles the text anew on each call and returns the result of its last operation: "=%x" gives
// the value of x, "%x" its truth. An error in the text raises, while an error during evaluation
// gives null.
Variant TCompileControllerCondition::EvaluateCondition(const std::string& conditionText, IInterface* owner,
                                                       IParamValues* params) {
  Ptr<TControllerCallerCondition> condition = Make<TControllerCallerCondition>();
  CompileExpression(conditionText, *condition);
  auto caller = Make<TStdControllerCaller>(Ptr<IInterface>(owner), nullptr);
  // The name is what the warning of a failed run shows to identify the owner.
  caller->Set_ObjectName(OwnerName(owner));
  bool answer = false;
  if (!Run(*caller, params, *condition, answer) || condition->Operations.empty()) return Variant::Null();
  return condition->Operations.back().result;
}

}  // namespace vt
