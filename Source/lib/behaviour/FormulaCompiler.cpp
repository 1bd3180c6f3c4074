/*
 * Turns the formula text of one field into either a plain expression string or records appended to
 * a list of solver operations. CompileFormula tries the forms in a fixed order: a quoted literal,
 * a take-from call, a positional code call, and finally an ordinary expression. The first three
 * are read by hand; the last has its templates rewritten by TTemplateExpander and is then parsed
 * to check syntax and field names. While rewriting, the expander also collects divisor fields,
 * which become zero checks once the expression has been accepted. Every error raised here goes
 * through CompileError, so its message names the field being compiled.
 */
#include "lib/behaviour/FormulaCompiler.h"

#include <cctype>
#include <memory>
#include <vector>

#include "lib/behaviour/SolveInfo.h"
#include "lib/behaviour/TakeFromText.h"
#include "platform/core/Exceptions.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

[[noreturn]] void CompileError(const std::string& fieldName, const std::string& message) {
  throw Exception("Ошибка в выражении для вычисления поля " + fieldName + ": " + message);
}

// Works on single bytes: any byte from 0x80 up counts as a letter, so UTF-8 Cyrillic names pass
// whole without decoding. The unsigned parameter matters because std::isalpha is undefined for
// negative values.
bool IsIdentStart(unsigned char c) { return c >= 0x80 || std::isalpha(c) || c == '_' || c == '$'; }
// The dot belongs to the name, so a dotted path such as Слой.Поле is read as one identifier and
// not as two.
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || std::isdigit(c) || c == '.'; }

bool IsPlainIdentifier(const std::string& s) {
  if (s.empty() || !IsIdentStart(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// The pieces around two arguments; Expand writes the first "(" itself. Процент with a and b gives
// "(" a ")*(" b ")/100", that is (a)*(b)/100. Each argument keeps its own brackets, so a sum
// passed as an argument is not torn apart by operator priority.
struct TTemplate {
  const char* name;
  const char* op;  // between the two arguments
  const char* tail;
};
const TTemplate kTemplates[] = {{"Сложить", ")+(", ")"},
                                {"Умножить", ")*(", ")"},
                                {"Вычесть", ")-(", ")"},
                                {"Разделить", ")/(", ")"},
                                {"Процент", ")*(", ")/100"}};

// Rewrites template calls into operators and leaves all other text as it stands. Both members are
// references, so the field name and the divisor list must outlive the expander.
class TTemplateExpander {
 public:
  TTemplateExpander(const std::string& fieldName, std::vector<std::string>& divisors)
      : field_(fieldName), divisors_(divisors) {}

  // Scans left to right, copying text to out and replacing template calls. Arguments are expanded
  // by recursion before they are put together, so templates may nest; depth is 0 only for the text
  // of the whole formula.
  std::string Expand(const std::string& text, int depth = 0) {
    // Bounds the recursion, so a very deeply nested formula ends in an error message and not in
    // stack exhaustion.
    if (depth > 64) CompileError(field_, "слишком глубокая вложенность функций");
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      // Quoted text is copied with its quotes and never searched, so a template name inside a
      // string stays text. In 'a''b' the doubled quote does not end the string.
      if (c == '\'' || c == '"') {  // a quoted text, doubled quotes inside
        std::size_t j = i + 1;
        for (; j < text.size(); ++j) {
          if (text[j] != c) continue;
          if (j + 1 < text.size() && text[j + 1] == c) {
            ++j;
            continue;
          }
          break;
        }
        if (j >= text.size()) CompileError(field_, "незакрытая строка");
        out.append(text, i, j - i + 1);
        i = j + 1;
        continue;
      }
      // Copied up to the first "]" without looking inside, so a bracketed field name may contain
      // blanks or a template's name.
      if (c == '[') {  // a bracketed identifier
        const std::size_t j = text.find(']', i);
        if (j == std::string::npos) CompileError(field_, "незакрытая скобка [");
        out.append(text, i, j - i + 1);
        i = j + 1;
        continue;
      }
      if (!IsIdentStart(static_cast<unsigned char>(c))) {
        out += c;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && IsIdentChar(static_cast<unsigned char>(text[j]))) ++j;
      const std::string name = text.substr(i, j - i);
      // Blanks are allowed between a function name and its "(". The scan uses k and leaves j at
      // the end of the name, so when no template matches, the blanks and the bracket are still
      // copied by later passes.
      std::size_t k = j;
      while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (k < text.size() && text[k] == '(') {
        // Take-from calls append operations and yield no value for an expression, so they cannot
        // be one part of it. CompileFormula handles the whole-formula case before the expander
        // runs.
        if (StartsWithText(name, "ВзятьИз"))
          CompileError(field_, name + " допускается только как вся формула");
        for (const TTemplate& t : kTemplates) {
          if (!SameText(name, t.name)) continue;
          std::size_t end = 0;
          std::vector<std::string> args = Arguments(text, k, end);
          if (args.size() != 2) CompileError(field_, std::string("функция ") + t.name + " требует двух аргументов");
          // The expanded arguments are used from here on, so divisors of inner calls are recorded
          // before the divisor of the outer one.
          const std::string a = Expand(args[0], depth + 1), b = Expand(args[1], depth + 1);
          if (Trim(a).empty() || Trim(b).empty())
            CompileError(field_, std::string("пустой аргумент функции ") + t.name);
          // Only a divisor that is a field name gets a zero check. Разделить(Сумма, [Кол во])
          // records "Кол во" without its brackets; Разделить(Сумма, 2) records nothing, since 2
          // does not start an identifier. A nested template has already become bracketed text
          // starting with "(" and is not recorded either.
          if (SameText(t.name, "Разделить")) {
            std::string d = Trim(b);
            if (d.size() > 2 && d.front() == '[' && d.back() == ']') d = d.substr(1, d.size() - 2);
            if (IsPlainIdentifier(d) || (!Trim(b).empty() && Trim(b).front() == '[')) divisors_.push_back(d);
          }
          {
            // A template that is the whole formula needs no outer brackets.
            const bool whole = depth == 0 && Trim(text.substr(0, i)).empty() && Trim(text.substr(end)).empty();
            const std::string body = "(" + Trim(a) + t.op + Trim(b) + t.tail;
            out += whole ? body : "(" + body + ")";
          }
          i = end;
          // A break would only leave the template loop and then append the function name after its
          // own expansion; the jump skips that and continues at end.
          goto next;
        }
      }
      out += name;
      i = j;
    next:;
    }
    return out;
  }

 private:
  // The arguments of the call whose "(" stands at open; end: after ")".
  std::vector<std::string> Arguments(const std::string& text, std::size_t open, std::size_t& end) {
    std::vector<std::string> args;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (quote) {
        cur += c;
        if (c == quote) {
          // A doubled quote stays doubled, since the argument is formula text that Expand will
          // scan again.
          if (i + 1 < text.size() && text[i + 1] == quote) cur += text[++i];
          else quote = 0;
        }
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')') {
        if (depth == 0) {
          args.push_back(cur);
          end = i + 1;
          return args;
        }
        --depth;
      } else if (c == ',' && depth == 0) {
        args.push_back(cur);
        cur.clear();
        continue;
      }
      cur += c;
    }
    CompileError(field_, "нет закрывающей скобки");
  }

  const std::string& field_;
  std::vector<std::string>& divisors_;
};

const char* const kGroupAggregates[] = {"SUM", "MAX", "MIN", "COUNT"};

// The take-from calls as a formula reads them, word for word: the name,
// "(", the arguments separated by ",", ")" and nothing after it. A text
// part is in double quotes, a double quote inside it written doubled; the
// insert flag is да, нет, 1 or 0; the priority of ВзятьИзСингл a whole
// number. Anything else is an error naming what is wrong.
class TTakeFromReader {
 public:
  TTakeFromReader(const std::string& text, const std::string& fieldName) : text_(text), field_(fieldName) {}

  // One loop serves the three functions: their first arguments have the same meaning in the same
  // order, and count (4, 5 or 6) decides where the list must close. name_ is set before any check
  // because the error texts use it.
  TGetInFormula Read() {
    TGetInFormula f;
    std::size_t i = 0;
    while (i < text_.size() && IsIdentChar(static_cast<unsigned char>(text_[i]))) ++i;
    name_ = text_.substr(0, i);
    int count = 0;
    if (SameText(name_, "ВзятьИз")) f.Kind = gikGetIn, count = 4;
    else if (SameText(name_, "ВзятьИзСФильтром")) f.Kind = gikGetInFiltered, count = 5;
    else if (SameText(name_, "ВзятьИзСингл")) f.Kind = gikGetInSingle, count = 6;
    else Fail("неизвестная функция " + name_);
    pos_ = i;
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '(') Fail("после " + name_ + " нет открывающей скобки");
    ++pos_;
    for (int arg = 1; arg <= count; ++arg) {
      SkipBlanks();
      switch (arg) {
        case 1: f.SourceAlias = Text(arg); break;
        case 2: f.Fields = Text(arg); break;
        case 3: f.KeyMapping = Text(arg); break;
        case 4: f.InsertFlag = Flag(); break;
        case 5: f.Filter = Text(arg); break;
        default: f.Priority = f.SingleLine = Priority(); break;
      }
      SkipBlanks();
      if (pos_ >= text_.size()) Fail("нет закрывающей скобки");
      const char c = text_[pos_];
      // A separator is demanded after each argument: "," before the last one and ")" after it. A
      // ")" too early or a "," too late is reported as a wrong number of arguments, other
      // characters as a missing separator.
      if (arg < count) {
        if (c == ')') Fail("функция " + name_ + " требует аргументов: " + std::to_string(count));
        if (c != ',') Fail("после аргумента " + std::to_string(arg) + " нет запятой");
      } else if (c != ')') {
        Fail(c == ',' ? "функция " + name_ + " требует аргументов: " + std::to_string(count)
                      : "после аргумента " + std::to_string(arg) + " нет закрывающей скобки");
      }
      ++pos_;
    }
    SkipBlanks();
    if (pos_ < text_.size()) Fail("лишний текст после " + name_ + "(...): " + Shown(text_.substr(pos_)));
    return f;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { CompileError(field_, message); }

  // At most 40 characters of a text, control characters as "?".
  static std::string Shown(const std::string& s) {
    std::string out = Utf8Copy(s, 0, 40);
    for (char& c : out)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return Utf8Length(s) > 40 ? out + "..." : out;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
  }

  // Returns the text without its outer quotes and with doubled quotes made single: "a ""b""" gives
  // a "b". pos_ moves past the closing quote only on success. Tabs and line breaks are allowed
  // inside, other control characters are refused.
  std::string Text(int arg) {
    if (pos_ >= text_.size() || text_[pos_] != '"')
      Fail("аргумент " + std::to_string(arg) + " функции " + name_ + " должен быть текстом в кавычках");
    std::string value;
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
        Fail("управляющий символ в аргументе " + std::to_string(arg) + " функции " + name_);
      if (c != '"') {
        value += text_[i];
        continue;
      }
      if (i + 1 < text_.size() && text_[i + 1] == '"') {
        value += '"';
        ++i;
        continue;
      }
      pos_ = i + 1;
      return value;
    }
    Fail("незакрытая кавычка в аргументе " + std::to_string(arg) + " функции " + name_);
  }

  // A bare word up to the next blank, "," or ")".
  std::string Word() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ')' && text_[pos_] != ' ' &&
           text_[pos_] != '\t' && text_[pos_] != '\r' && text_[pos_] != '\n')
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  int Flag() {
    const std::string w = Word();
    if (w == "1" || SameText(w, "да")) return 1;
    if (w == "0" || SameText(w, "нет")) return 0;
    Fail("признак вставки должен быть да, нет, 1 или 0, а не " + (w.empty() ? std::string("пусто") : Shown(w)));
  }

  // An optional sign and one to nine digits. The limit keeps std::stoi from overflowing: the
  // largest value, 999999999, fits a 32-bit int. A sign alone is refused because no digit follows
  // it.
  int Priority() {
    const std::string w = Word();
    std::size_t i = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    bool ok = i < w.size() && w.size() - i <= 9;
    for (; ok && i < w.size(); ++i) ok = std::isdigit(static_cast<unsigned char>(w[i])) != 0;
    if (!ok)
      Fail("приоритет " + name_ + " должен быть целым числом, а не " + (w.empty() ? std::string("пусто") : Shown(w)));
    return std::stoi(w);
  }

  const std::string& text_;
  const std::string& field_;
  std::string name_;
  std::size_t pos_ = 0;
};

// Writes one operation record for a parsed take-from call. The checks of each branch come before
// its AppendOperation, so a refused formula leaves no half-filled record.
void AppendGetIn(TLayerSolveOperations& ops, const TGetInFormula& f, const std::string& fieldName) {
  if (Trim(f.SourceAlias).empty()) CompileError(fieldName, "не указан слой-источник");
  if (f.Kind != gikGetInSingle) {
    if (Trim(f.Fields).empty()) CompileError(fieldName, "не указано поле слоя-источника");
    ops.AppendOperation();
    ops.FieldByName("OperationType")->SetAsInteger(sotGroup);
    ops.FieldByName("FieldName")->SetAsString(fieldName);
    ops.FieldByName("SourceLayerName")->SetAsString(Trim(f.SourceAlias));
    ops.FieldByName("SourceFieldName")->SetAsString(Trim(f.Fields));
    ops.FieldByName("Keys")->SetAsString(Trim(f.KeyMapping));
    ops.FieldByName("InsertFlag")->SetAsInteger(f.InsertFlag);
    ops.FieldByName("Operand1")->SetAsString(f.Filter);
    ops.Post();
    return;
  }
  const std::vector<TGetInFieldItem> items = ParseGetInFieldMapping(f.Fields);
  if (items.empty()) CompileError(fieldName, "пустой список полей ВзятьИзСингл");
  std::vector<std::string> targets, sources, mapping;
  for (const TGetInFieldItem& it : items) {
    if (it.Target.empty() || it.Source.empty()) CompileError(fieldName, "неполный элемент списка полей");
    std::string expr = it.Source;
    // The aggregate "last" passes the source field bare, others wrap it: target Итог with source
    // Сумма and SUM gives the source "SUM(Сумма)" and the mapping "Итог=SUM(Сумма)". The
    // comparison is exact, so names must arrive in capitals.
    if (it.Aggregate != "last") {
      bool known = false;
      for (const char* a : kGroupAggregates) known = known || it.Aggregate == a;
      if (!known) CompileError(fieldName, "агрегат " + it.Aggregate + " не поддерживается при группировке");
      expr = it.Aggregate + "(" + it.Source + ")";
    }
    targets.push_back(it.Target);
    sources.push_back(expr);
    mapping.push_back(it.Target + "=" + expr);
  }
  ops.AppendOperation();
  ops.FieldByName("OperationType")->SetAsInteger(sotGroupLevel);
  // The targets come from the mapping, so fieldName serves only the error messages in this branch.
  // Targets and sources are joined in the same order and match by position.
  ops.FieldByName("FieldName")->SetAsString(Join(targets, ","));
  ops.FieldByName("SourceLayerName")->SetAsString(Trim(f.SourceAlias));
  ops.FieldByName("SourceFieldName")->SetAsString(Join(sources, ","));
  ops.FieldByName("Keys")->SetAsString(Trim(f.KeyMapping));
  ops.FieldByName("InsertFlag")->SetAsInteger(f.InsertFlag);
  ops.FieldByName("Operand1")->SetAsString(f.Filter);
  ops.FieldByName("FieldsMapping")->SetAsString(Join(mapping, ";"));
  ops.FieldByName("Position")->SetAsInteger(f.Priority);
  ops.Post();
}

// ПозиционныйКод(ПолеСсылка, ПолеКлассификатор[, Режим]): the positional
// codes of a classifier tree into the field (one operation of type 4); the
// mode (0 ask, 1 delete, 2 clear the references) is what deleting a parent
// does to the records that name it. Arguments are field names, bare or in
// double quotes. False when the formula is no such call.
bool CompilePositionalCode(TLayerSolveOperations& operations, const std::string& text, const std::string& fieldName,
                           const TFieldNameCheck& isField) {
  static const std::string kName = "ПозиционныйКод";
  if (!StartsWithText(text, kName)) return false;
  std::size_t i = kName.size();
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Without a bracket the text may be a field whose name merely begins this way, so it goes on to
  // the expression path.
  if (i >= text.size() || text[i] != '(') return false;
  // Checked before the inner text is cut out: with a final ")" after the "(" the length size - i -
  // 2 cannot go below zero, and an empty pair gives 0.
  if (text.back() != ')') CompileError(fieldName, kName + ": ожидается закрывающая скобка в конце формулы");
  const std::string inner = text.substr(i + 1, text.size() - i - 2);
  // Also catches text after the call that happens to end in ")", as in ПозиционныйКод(a, b)+(c),
  // whose inner part then contains brackets.
  if (inner.find_first_of("()") != std::string::npos) CompileError(fieldName, kName + ": аргументы - имена полей");
  std::vector<std::string> args;
  for (std::string a : Split(inner, ',')) {
    a = Trim(a);
    if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = Trim(a.substr(1, a.size() - 2));
    args.push_back(a);
  }
  if (args.size() < 2 || args.size() > 3 || args[0].empty() || args[1].empty())
    CompileError(fieldName, kName + " требует поля ссылки, поля классификатора и, при желании, режима удаления");
  for (std::size_t k = 0; k < 2; ++k)
    if (isField && !isField(args[k])) CompileError(fieldName, "неизвестное поле " + args[k]);
  // A missing mode means 0. Quotes were stripped from every argument, so "1" in double quotes is
  // accepted like a bare 1.
  std::string mode = args.size() == 3 ? args[2] : "0";
  if (mode != "0" && mode != "1" && mode != "2") CompileError(fieldName, kName + ": режим удаления 0, 1 или 2");
  operations.AppendOperation();
  operations.FieldByName("OperationType")->SetAsInteger(sotKeyGen);
  operations.FieldByName("FieldName")->SetAsString(fieldName);
  operations.FieldByName("SourceFieldName")->SetAsString(args[0]);
  operations.FieldByName("Operand2")->SetAsString(args[1]);
  operations.FieldByName("Operand1")->SetAsString(mode);
  operations.FieldByName("Keys")->SetAsString("*");
  operations.Post();
  return true;
}

}  // namespace

// The second quote found must be the last character. So 'a'+'b' is no literal, and neither is
// 'it''s'; both go to the expression parser. The size test stops a lone quote from matching itself
// at both ends.
bool IsQuotedLiteral(const std::string& formula) {
  if (formula.size() < 2) return false;
  const char q = formula.front();
  if ((q != '\'' && q != '"') || formula.back() != q) return false;
  return formula.find(q, 1) == formula.size() - 1;
}

// result is cleared first and stays empty for the forms that only append operations. The literal
// test sees the formula untrimmed, so blanks around a literal send it down the expression path.
void CompileFormula(std::string& result, TLayerSolveOperations& operations, const std::string& formula,
                    const std::string& fieldName, const TFieldNameCheck& isField) {
  result.clear();
  if (formula.empty()) return;
  if (IsQuotedLiteral(formula)) {
    result = formula.substr(1, formula.size() - 2);
    return;
  }
  const std::string text = Trim(formula);
  if (StartsWithText(text, "ВзятьИз")) {
    AppendGetIn(operations, TTakeFromReader(text, fieldName).Read(), fieldName);
    return;
  }
  if (CompilePositionalCode(operations, text, fieldName, isField)) return;
  std::vector<std::string> divisors;
  TTemplateExpander expander(fieldName, divisors);
  const std::string expanded = Trim(expander.Expand(text));
  std::shared_ptr<const TCompiledExpr> compiled;
  try {
    // Parsed only for validation and for the identifiers; what the caller receives is the expanded
    // text. Parsing precedes the appending below, so a syntax error adds no zero checks.
    compiled = CompileExpression(expanded);
  } catch (const EExpressionError& e) {
    CompileError(fieldName, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  }
  if (isField)
    for (const std::string& id : compiled->Identifiers())
      if (!isField(id)) CompileError(fieldName, "неизвестное поле " + id);
  // One check per recorded division, repeats included. Разделить(Сумма, Количество) returns
  // "(Сумма)/(Количество)" and appends one operation with Количество as the field to check.
  for (const std::string& d : divisors) {
    if (isField && !isField(d)) CompileError(fieldName, "неизвестное поле " + d);
    operations.AppendOperation();
    operations.FieldByName("OperationType")->SetAsInteger(sotCheckZero);
    operations.FieldByName("FieldName")->SetAsString(fieldName);
    operations.FieldByName("Keys")->SetAsString("*");
    operations.FieldByName("CheckZeroFieldName")->SetAsString(d);
    operations.Post();
  }
  result = expanded;
}

}  // namespace vt
