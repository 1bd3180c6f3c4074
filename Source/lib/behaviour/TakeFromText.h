#pragma once
// The text of take-from formulas: a field takes its value from another
// layer, matched by key fields.
//
//   ВзятьИз("Alias","Field","Key1,Key2=SrcKey",да)
//   ВзятьИзСФильтром("Alias","Field","Keys",нет,"Filter")
//   ВзятьИзСингл("Alias","T1=SUM(S1),T2","Keys",нет,"Filter",-1)
//
// A double quote inside a quoted part is written doubled (""); texts
// without a double quote are written as they are, and older texts with a
// lone quote inside still read as before.

#include <string>
#include <utility>
#include <vector>

namespace vt {

enum TGetInKind : int { gikNone = 0, gikGetIn = 1, gikGetInFiltered = 2, gikGetInSingle = 3 };

inline constexpr int kGetInNotSingleLine = 0xFFFF;

struct TGetInFormula {
  TGetInKind Kind = gikNone;
  std::string SourceAlias;
  std::string Fields;      // one source field, or the single-line field mapping
  std::string KeyMapping;  // as written
  int InsertFlag = 0;
  std::string Filter;
  int Priority = -1;                     // single-line form only
  int SingleLine = kGetInNotSingleLine;  // the priority for the single-line form
};

// Reads a take-from formula (the function name ignoring case must start
// the text); false for any other text.
bool ParseGetInFunction(const std::string& text, TGetInFormula& out);

// Writes "ВзятьИз" (empty filter) or "ВзятьИзСФильтром".
std::string FormatGetIn(const std::string& alias, const std::string& field, const std::string& keyMapping,
                        bool insert, const std::string& filter);
// Writes "ВзятьИзСингл".
std::string FormatGetInSingle(const std::string& alias, const std::string& fieldMapping,
                              const std::string& keyMapping, bool insert, const std::string& filter, int priority);
// Writes the form the parts describe (Kind decides single-line or not).
std::string FormatGetInFunction(const TGetInFormula& f);

// One item of a single-line field mapping.
struct TGetInFieldItem {
  std::string Target;
  std::string Source;
  std::string Aggregate;  // "SUM", "MAX", "MIN", "COUNT", "AVG", "MUL" or "last"
};
// ";" and "," both separate items; target=AGG(source), target=source or a
// bare name (target and source alike).
std::vector<TGetInFieldItem> ParseGetInFieldMapping(const std::string& fields);
// Key pairs (current, source): with no "=" anywhere every item N is N=N.
std::vector<std::pair<std::string, std::string>> ParseGetInKeyMapping(const std::string& keys);

// Builds a mapping list from three comma lists; raises "SetInFunction:
// Ошибка при разборе элементов формулы." when targets and sources differ
// in number. With aggregates: target=AGG(source) ("last" and empty leave
// the aggregate out); without: target=source, or the one name when equal.
std::string ConcatenateListThroughSymbol(const std::string& targets, const std::string& sources,
                                         const std::string& aggregates);

// Both of the first or second form with equal aliases, key mappings and
// filters (ignoring case).
bool SameGetIn(const std::string& a, const std::string& b);

// The quoting of a part: a double quote doubled.
std::string EscapeGetInPart(const std::string& value);

}  // namespace vt
