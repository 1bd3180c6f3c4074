/*
 * Shortens literal IN lists in SQL text: repeated items are dropped, and a list still longer than
 * the limit is split into several lists joined by "or" ("and" for NOT IN). The text is first cut
 * into tokens that remember their positions; the optimizer then looks for IN followed by a
 * parenthesis and replaces just the ranges it can rewrite, copying the rest unchanged. A list is
 * left as it is unless its items are plain and the comparison forms a whole condition. Text that
 * cannot be tokenized comes back untouched.
 */
#include "platform/host/SqlListOptimizer.h"

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace vt {

namespace {

// Other marks whatever the rewriting does not understand; such a token inside a list makes the
// whole list stay as it is.
enum class TokKind { Word, QuotedName, String, Number, Param, Punct, Other };

struct TTok {
  TokKind Kind;
  std::size_t Begin, End;  // [Begin, End) of the text
};

// Bytes from 0x80 up count as letters, so names in UTF-8 or a national code page stay one word.
// The parameter is unsigned because a signed char would make those bytes negative.
bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The tokens of the text without blanks and comments; nothing when a
// quote or a comment does not close.
std::optional<std::vector<TTok>> Tokens(std::string_view s, char paramChar) {
  std::vector<TTok> out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 2;
    } else if (c == '\'' || c == '"') {
      // Quotes are doubled inside.
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n) return std::nullopt;
        if (s[j] == static_cast<char>(c)) {
          // In 'it''s' the first inner quote is followed by another, so both are skipped and the
          // literal ends at the last quote.
          if (j + 1 < n && s[j + 1] == static_cast<char>(c)) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.push_back({c == '\'' ? TokKind::String : TokKind::QuotedName, i, j + 1});
      i = j + 1;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i;
      while (j < n && (IsDigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        // The exponent is taken only when a digit follows: "1e-5" is one number, while "1e" stops
        // before the "e" and becomes Other below.
        std::size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && IsDigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < n && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      // A number run into letters is no plain number.
      if (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) {
        while (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
        out.push_back({TokKind::Other, i, j});
      } else {
        out.push_back({TokKind::Number, i, j});
      }
      i = j;
    } else if (c == static_cast<unsigned char>(paramChar) && i + 1 < n &&
               IsWordChar(static_cast<unsigned char>(s[i + 1]))) {
      std::size_t j = i + 1;
      while (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      // The token includes the marker character, so items and their comparison keep the parameter
      // as written. A marker with no word character after it does not become a parameter.
      out.push_back({TokKind::Param, i, j});
      i = j;
    } else if (IsWordChar(c)) {
      std::size_t j = i;
      while (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({TokKind::Word, i, j});
      i = j;
    } else {
      out.push_back({c == '(' || c == ')' || c == ',' || c == '.' || c == '-' || c == '+' ? TokKind::Punct
                                                                                          : TokKind::Other,
                     i, i + 1});
      ++i;
    }
  }
  return out;
}

// Folds ASCII letters only, which is enough for keywords and does not depend on the locale.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool OneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (SameWord(word, w)) return true;
  return false;
}

// Walks the tokens once and builds the new text. It keeps a view of the SQL, so the string must
// outlive the object.
class TListOptimizer {
 public:
  // A limit of 0 becomes 1; with 0 the loop that splits the list would never advance.
  TListOptimizer(std::string_view s, std::vector<TTok> t, std::size_t maxItems)
      : s_(s), t_(std::move(t)), max_(maxItems == 0 ? 1 : maxItems) {}

  std::string Run() {
    std::string out;
    std::size_t copied = 0;  // text copied up to here
    for (std::size_t i = 0; i < t_.size(); ++i) {
      if (!isWord(i, "IN") || !isPunct(i + 1, '(')) continue;
      std::string replacement;
      std::size_t from = 0, to = 0, resume = i;
      if (rewrite(i, replacement, from, to, resume)) {
        // Copies the untouched text between the last replacement and this one, with its comments
        // and spacing.
        out.append(s_.substr(copied, from - copied));
        out += replacement;
        copied = to;
      }
      // The loop's own increment then moves on to the token after resume.
      i = resume;
    }
    out.append(s_.substr(copied));
    return out;
  }

 private:
  std::string_view text(std::size_t i) const { return s_.substr(t_[i].Begin, t_[i].End - t_[i].Begin); }
  bool isWord(std::size_t i, std::string_view w) const {
    return i < t_.size() && t_[i].Kind == TokKind::Word && SameWord(text(i), w);
  }
  bool isPunct(std::size_t i, char c) const {
    return i < t_.size() && t_[i].Kind == TokKind::Punct && s_[t_[i].Begin] == c;
  }
  bool isName(std::size_t i) const {
    if (i >= t_.size()) return false;
    // A quoted name is accepted whatever it spells, since quoting makes a keyword an ordinary
    // name.
    if (t_[i].Kind == TokKind::QuotedName) return true;
    if (t_[i].Kind != TokKind::Word || IsDigit(static_cast<unsigned char>(s_[t_[i].Begin]))) return false;
    return !OneOf(text(i), {"AND", "OR", "NOT", "WHERE", "ON", "HAVING", "WHEN", "THEN", "ELSE", "SELECT", "FROM",
                            "CASE", "END", "IS", "NULL", "IN", "BETWEEN", "LIKE", "EXISTS", "DISTINCT", "ALL",
                            "ANY", "SOME", "AS", "JOIN", "BY"});
  }
  // What may stand before the compared column: the comparison is a whole
  // condition there.
  bool conditionStartsAfter(std::size_t i) const {  // i: the token before, or npos
    if (i == npos) return true;
    if (isPunct(i, '(')) return true;
    // Refuses operators: in "x + a in (1, 2)" the left side is the sum, so repeating only "a"
    // would change the meaning.
    if (t_[i].Kind != TokKind::Word) return false;
    if (OneOf(text(i), {"WHERE", "OR", "NOT", "ON", "HAVING", "WHEN"})) return true;
    if (!SameWord(text(i), "AND")) return false;
    // "between A and C in (...)": the and is the between's.
    int depth = 0;
    // Walks back from the "and" to what it belongs to, stepping over closed parentheses. In "x
    // between 1 and c in (...)" it meets BETWEEN first and refuses; in "x between 1 and 2 and c in
    // (...)" it meets the earlier "and" first and accepts.
    for (std::size_t k = i; k-- > 0;) {
      if (isPunct(k, ')')) ++depth;
      else if (isPunct(k, '(')) {
        // An unmatched "(" opens the group this condition stands in, so no BETWEEN before it
        // matters.
        if (depth == 0) return true;
        --depth;
      } else if (depth == 0 && t_[k].Kind == TokKind::Word) {
        if (SameWord(text(k), "BETWEEN")) return false;
        if (OneOf(text(k), {"AND", "OR", "WHERE", "ON", "HAVING", "WHEN", "NOT"})) return true;
      }
    }
    return true;
  }
  // Any other token, such as an operator, means the comparison may be an operand of something
  // larger, and the list stays as it is.
  bool conditionEndsAt(std::size_t i) const {  // i: the token after the list
    if (i >= t_.size()) return true;
    if (isPunct(i, ')')) return true;
    if (t_[i].Kind == TokKind::Other && s_[t_[i].Begin] == ';') return true;
    return t_[i].Kind == TokKind::Word &&
           OneOf(text(i), {"AND", "OR", "ORDER", "GROUP", "HAVING", "UNION", "THEN", "ROWS", "PLAN", "FETCH",
                           "OFFSET", "JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "WHERE", "FOR", "WITH"});
  }

  // The list of "in" at i: its replacement text and the range it stands
  // for; resume is where the scan goes on.
  bool rewrite(std::size_t in, std::string& out, std::size_t& from, std::size_t& to, std::size_t& resume) {
    // Until the list proves plain, the scan goes on just inside the parenthesis, so an IN list
    // within a subquery is still found.
    resume = in + 1;
    // The plain items up to the closing parenthesis.
    std::vector<std::string> items;
    std::size_t k = in + 2;
    for (;;) {
      if (k >= t_.size()) return false;
      std::string item;
      // A sign joins the number only when it touches it: "-1" is one item, while "- 1" makes the
      // list stay as it is.
      if ((isPunct(k, '-') || isPunct(k, '+')) && k + 1 < t_.size() && t_[k + 1].Kind == TokKind::Number &&
          t_[k].End == t_[k + 1].Begin) {
        item = std::string(text(k)) + std::string(text(k + 1));
        k += 2;
      } else if (t_[k].Kind == TokKind::Number || t_[k].Kind == TokKind::String || t_[k].Kind == TokKind::Param ||
                 isWord(k, "NULL")) {
        item = std::string(text(k));
        ++k;
      } else {
        // Subqueries, expressions, names and an empty list end here.
        return false;
      }
      items.push_back(std::move(item));
      if (isPunct(k, ',')) {
        ++k;
        continue;
      }
      if (isPunct(k, ')')) break;
      return false;
    }
    const std::size_t close = k;
    // A plain list holds no nested IN, so the scan may skip it whether or not it is rewritten.
    resume = close;
    // The compared column: a name, maybe qualified, alone in its condition.
    const bool negated = in > 0 && isWord(in - 1, "NOT");
    std::size_t last = negated ? in - 1 : in;
    // The token before must be a name; after "upper(a)" or "(a, b)" it is a closing parenthesis,
    // so those are refused.
    if (last == 0 || !isName(last - 1)) return false;
    // Steps back over a name and a dot at a time: for "s.t.a in" first goes from 4 to 2 to 0.
    std::size_t first = last - 1;
    while (first >= 2 && isPunct(first - 1, '.') && isName(first - 2)) first -= 2;
    if (!conditionStartsAfter(first == 0 ? npos : first - 1) || !conditionEndsAt(close + 1)) return false;
    // Each item once, in its first place.
    std::vector<std::string> kept;
    std::set<std::string> seen;
    // Items are compared as written, so 1 and 1.0, or :p and :P, both stay.
    for (std::string& item : items)
      if (seen.insert(item).second) kept.push_back(std::move(item));
    // No duplicates and within the limit: nothing to change.
    if (kept.size() == items.size() && kept.size() <= max_) return false;
    auto list = [&](std::size_t a, std::size_t b) {
      std::string l;
      for (std::size_t x = a; x < b; ++x) l += (x == a ? "" : ", ") + kept[x];
      return l;
    };
    if (kept.size() <= max_) {
      // Only the list itself changes.
      from = t_[in + 1].End;
      to = t_[close].Begin;
      out = list(0, kept.size());
      return true;
    }
    // Taken from the source text, so the qualifier, quotes and case are repeated exactly.
    const std::string column(s_.substr(t_[first].Begin, t_[last - 1].End - t_[first].Begin));
    // The outer parentheses keep the pieces one condition; without them an "and" beside it would
    // bind to one piece of the "or" chain.
    out = "(";
    // With a limit of 2, "a in (1, 2, 3, 2)" keeps 1, 2, 3 and gives "(a in (1, 2) or a in (3))".
    // NOT IN needs "and", because the value must be missing from every piece.
    for (std::size_t a = 0; a < kept.size(); a += max_) {
      if (a > 0) out += negated ? " and " : " or ";
      out += column + (negated ? " not in (" : " in (") + list(a, std::min(a + max_, kept.size())) + ")";
    }
    out += ")";
    // The range starts at the column and so covers a "not" too, since each piece writes both
    // again.
    from = t_[first].Begin;
    to = t_[close].End;
    return true;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::string_view s_;
  std::vector<TTok> t_;
  std::size_t max_;
};

}  // namespace

std::string OptimizeSqlLists(const std::string& sql, char paramChar, std::size_t maxItems) {
  std::optional<std::vector<TTok>> tokens = Tokens(sql, paramChar);
  // An unclosed quote or comment leaves token borders unknown, so the text is returned as it came.
  if (!tokens) return sql;
  return TListOptimizer(sql, std::move(*tokens), maxItems).Run();
}

}  // namespace vt
