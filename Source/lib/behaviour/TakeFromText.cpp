/*
 * Reads and writes the ВзятьИз family of formulas, which describe taking fields from another
 * layer. Reading picks the form by its name and then consumes the remaining text part by part;
 * each helper cuts off what it has read, so the parts must be read in the order they are written.
 * Writing doubles the quotes inside a part, which is how the reader tells them from the closing
 * one. Field and key mappings stay plain text in the parsed formula and have parsers of their own.
 */
#include "lib/behaviour/TakeFromText.h"

#include <cstdlib>

#include "lib/foundation/LayerUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kGetIn = "ВзятьИз";
constexpr const char* kGetInFiltered = "ВзятьИзСФильтром";
constexpr const char* kGetInSingle = "ВзятьИзСингл";

// One quoted part at the start of rest (after blanks): the text up to the
// closing quote, which is the first unescaped quote followed by ",", else
// the first one followed by ")". The part, its closing quote and the
// character after it are removed and the rest is trimmed.
bool GetStr(std::string& rest, std::string& value) {
  const std::size_t open = rest.find('"');
  if (open == std::string::npos) return false;
  std::size_t closeComma = std::string::npos, closeParen = std::string::npos;
  for (std::size_t i = open + 1; i < rest.size(); ++i) {
    if (rest[i] != '"') continue;
    const char next = i + 1 < rest.size() ? rest[i + 1] : '\0';
    if (next == '"') {  // an escaped quote
      ++i;
      continue;
    }
    if (next == ',') {
      closeComma = i;
      break;
    }
    // A quote before ")" is only remembered, and the search goes on for one before ",". A part
    // that contains such a pair is therefore not cut short while a later separator exists; the
    // last part of a formula has only the ")" to end it.
    if (next == ')' && closeParen == std::string::npos) closeParen = i;
  }
  std::size_t close = closeComma != std::string::npos ? closeComma : closeParen;
  bool escaped = true;
  if (close == std::string::npos) {
    // An older text: quotes inside were written as they are.
    escaped = false;
    // The part "a="b"", ends up here: its last two quotes were taken for an escaped pair, so no
    // closing quote was found. The plain search stops at the quote before the comma and gives
    // a="b" with its quotes kept.
    close = rest.find("\",", open + 1);
    if (close == std::string::npos) close = rest.find("\")", open + 1);
    if (close == std::string::npos) return false;
  }
  value.clear();
  for (std::size_t i = open + 1; i < close; ++i) {
    value += rest[i];
    // A doubled quote is copied once and its twin skipped.
    if (escaped && rest[i] == '"' && i + 1 < close && rest[i + 1] == '"') ++i;
  }
  rest = Trim(std::string_view(rest).substr(std::min(rest.size(), close + 2)));
  return true;
}

// The text up to the next "," (removed with it); the whole rest without a ",".
std::string UpTo(std::string& rest, char sep) {
  const std::size_t p = rest.find(sep);
  std::string item = p == std::string::npos ? rest : rest.substr(0, p);
  rest = p == std::string::npos ? std::string() : Trim(std::string_view(rest).substr(p + 1));
  return Trim(item);
}

// The flag is 1 for 1 or да, bare or in a matching pair of single or double quotes. Any other
// text, blank included, gives 0.
int ReadInsertFlag(std::string text) {
  text = Trim(text);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text == "1" || SameText(text, "да") ? 1 : 0;
}

// The whole text has to be a number: "12" gives 12, while "12x" and blank text give the fallback.
int ReadInt(const std::string& text, int fallback) {
  const std::string t = Trim(text);
  if (t.empty()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  return end && *end == '\0' ? static_cast<int>(v) : fallback;
}

// Items of a comma text: "," and blanks separate items unless quoted.
std::vector<std::string> CommaTextItems(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
      continue;
    }
    if (c == '"' && cur.empty()) {
      quoted = true;
      any = true;
      continue;
    }
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // Unquoted empty items vanish and quoted ones hold their place before a comma: a,,b gives a
      // and b, but a,"",b gives three items. The any flag is what remembers an empty quoted item.
      if (!cur.empty() || (c == ',' && any)) out.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    cur += c;
    any = true;
  }
  if (!cur.empty() || any) out.push_back(cur);
  return out;
}

const char* const kAggregates[] = {"SUM", "MAX", "MIN", "COUNT", "AVG", "MUL"};

}  // namespace

// Doubling keeps a quote followed by "," inside a value from ending the part early; GetStr undoes
// it.
std::string EscapeGetInPart(const std::string& value) { return ReplaceAll(value, "\"", "\"\""); }

// ВзятьИзСингл("A","F=SUM(X)","K",да,"",3) gives alias A, fields F=SUM(X), key mapping K, insert
// flag 1, an empty filter and priority 3. On false, out may already hold some of the parts, so
// callers must check the result before using it.
bool ParseGetInFunction(const std::string& text, TGetInFormula& out) {
  out = TGetInFormula{};
  const std::string t = Trim(text);
  TGetInKind kind = gikNone;
  std::size_t skip = 0;
  // The longer names first: each begins with the shortest.
  const struct {
    const char* name;
    TGetInKind kind;
  } kForms[] = {{kGetInFiltered, gikGetInFiltered}, {kGetInSingle, gikGetInSingle}, {kGetIn, gikGetIn}};
  for (const auto& f : kForms) {
    const std::string head = std::string(f.name) + "(";
    if (StartsWithText(t, head)) {
      kind = f.kind;
      skip = head.size();
      break;
    }
  }
  if (kind == gikNone) return false;
  std::string rest = t.substr(skip);
  if (!GetStr(rest, out.SourceAlias) || !GetStr(rest, out.Fields) || !GetStr(rest, out.KeyMapping)) return false;
  if (kind == gikGetIn) {
    // The short form ends right after the flag, so the flag runs up to ")". In the two longer
    // forms a "," and the quoted filter follow it.
    out.InsertFlag = ReadInsertFlag(UpTo(rest, ')'));
  } else {
    out.InsertFlag = ReadInsertFlag(UpTo(rest, ','));
    if (!GetStr(rest, out.Filter)) return false;
    if (kind == gikGetInSingle) {
      // The priority: up to the next "," or up to the closing parenthesis.
      std::string p = rest;
      const std::size_t comma = p.find(',');
      if (comma != std::string::npos) p = p.substr(0, comma);
      else if (!p.empty() && p.back() == ')') p.pop_back();
      // A priority that is missing or not a number becomes -1.
      out.Priority = ReadInt(p, -1);
      out.SingleLine = out.Priority;
    }
  }
  // The kind is stored last, once every part the form requires has been read.
  out.Kind = kind;
  return true;
}

// The filter decides the form: without one, A, F and K give ВзятьИз("A","F","K",да); with x>0 they
// give ВзятьИзСФильтром("A","F","K",да,"x>0").
std::string FormatGetIn(const std::string& alias, const std::string& field, const std::string& keyMapping,
                        bool insert, const std::string& filter) {
  const std::string flag = insert ? "да" : "нет";
  std::string s = std::string(filter.empty() ? kGetIn : kGetInFiltered) + "(\"" + EscapeGetInPart(alias) + "\",\"" +
                  EscapeGetInPart(field) + "\",\"" + EscapeGetInPart(keyMapping) + "\"," + flag;
  if (!filter.empty()) s += ",\"" + EscapeGetInPart(filter) + "\"";
  return s + ")";
}

// The filter is written even when empty, because the reader requires a quoted part between the
// flag and the priority.
std::string FormatGetInSingle(const std::string& alias, const std::string& fieldMapping,
                              const std::string& keyMapping, bool insert, const std::string& filter, int priority) {
  return std::string(kGetInSingle) + "(\"" + EscapeGetInPart(alias) + "\",\"" + EscapeGetInPart(fieldMapping) +
         "\",\"" + EscapeGetInPart(keyMapping) + "\"," + (insert ? "да" : "нет") + ",\"" + EscapeGetInPart(filter) +
         "\"," + std::to_string(priority) + ")";
}

// A filtered formula whose filter is empty is written in the short form, so its kind can change
// between reading and writing.
std::string FormatGetInFunction(const TGetInFormula& f) {
  if (f.Kind == gikGetInSingle)
    return FormatGetInSingle(f.SourceAlias, f.Fields, f.KeyMapping, f.InsertFlag != 0, f.Filter, f.Priority);
  return FormatGetIn(f.SourceAlias, f.Fields, f.KeyMapping, f.InsertFlag != 0, f.Filter);
}

// "A=SUM(B);C" gives target A with aggregate SUM and source B, then target C with source C and
// aggregate "last". A function name outside the list of aggregates is not split off: in A=ROUND(B)
// the source stays ROUND(B).
std::vector<TGetInFieldItem> ParseGetInFieldMapping(const std::string& fields) {
  std::vector<TGetInFieldItem> out;
  for (const std::string& raw : FillCommaText(ReplaceAll(fields, ";", ","))) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    TGetInFieldItem fi;
    const std::size_t eq = item.find('=');
    fi.Target = Trim(eq == std::string::npos ? item : item.substr(0, eq));
    std::string source = Trim(eq == std::string::npos ? item : item.substr(eq + 1));
    fi.Aggregate = "last";
    const std::size_t open = source.find('(');
    if (open != std::string::npos && !source.empty() && source.back() == ')') {
      const std::string agg = UpperCase(Trim(std::string_view(source).substr(0, open)));
      for (const char* a : kAggregates)
        if (agg == a) {
          fi.Aggregate = agg;
          source = Trim(std::string_view(source).substr(open + 1, source.size() - open - 2));
          break;
        }
    }
    fi.Source = source;
    out.push_back(std::move(fi));
  }
  return out;
}

// "A=B,C" gives the pairs (A, B) and (C, C). Unlike in field mappings, ";" does not separate items
// here.
std::vector<std::pair<std::string, std::string>> ParseGetInKeyMapping(const std::string& keys) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& raw : Split(keys, ',')) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) out.emplace_back(item, item);
    else out.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return out;
}

// Pairs the lists by position. Targets "A,B" with sources "X,B" and no aggregates give "A=X,B";
// with aggregates "SUM,last" they give "A=SUM(X),B=B".
std::string ConcatenateListThroughSymbol(const std::string& targets, const std::string& sources,
                                         const std::string& aggregates) {
  const std::vector<std::string> t = CommaTextItems(targets);
  std::vector<std::string> s;
  for (const std::string& item : FillCommaText(sources))
    if (!Trim(item).empty() || !sources.empty()) s.push_back(Trim(item));
  // Blank sources count as no items, so they pass the size check only together with an empty
  // target list.
  if (Trim(sources).empty()) s.clear();
  if (t.size() != s.size()) throw Exception("SetInFunction: Ошибка при разборе элементов формулы.");
  const std::vector<std::string> a = CommaTextItems(aggregates);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!Trim(aggregates).empty()) {
      // An aggregate list shorter than the targets is allowed; the remaining items are treated as
      // "last".
      const std::string agg = i < a.size() ? a[i] : std::string();
      if (agg.empty() || agg == "last") items.push_back(t[i] + "=" + s[i]);
      else items.push_back(t[i] + "=" + agg + "(" + s[i] + ")");
    } else {
      items.push_back(t[i] == s[i] ? t[i] : t[i] + "=" + s[i]);
    }
  }
  return Join(items, ",");
}

// Tells whether two formulas read the same source rows: fields and insert flag are not compared,
// so formulas that differ only there are the same. A text that cannot be parsed or a ВзятьИзСингл
// formula equals nothing, not even itself.
bool SameGetIn(const std::string& a, const std::string& b) {
  TGetInFormula fa, fb;
  if (!ParseGetInFunction(a, fa) || !ParseGetInFunction(b, fb)) return false;
  if (fa.Kind == gikGetInSingle || fb.Kind == gikGetInSingle) return false;
  return SameText(fa.SourceAlias, fb.SourceAlias) && SameText(fa.KeyMapping, fb.KeyMapping) &&
         SameText(fa.Filter, fb.Filter);
}

}  // namespace vt
