/*
 * Checks and builds the small pieces of statement text that depend on the SQL dialect. Nothing
 * here keeps state or runs a statement; callers get back text, a flag or a number.
 * GeneratorSelectText passes the name through IsSqlIdentifier before joining it into either
 * dialect's select.
 */
#include "platform/db/SqlDialect.h"

namespace vt {

namespace {

bool isLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsSqlIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 63 || !isLatinLetter(name[0])) return false;
  for (char c : name)
    if (!isLatinLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
  return true;
}

std::string SqlCommentText(std::string_view text) {
  std::string out(text);
  for (std::size_t p = out.find("*/"); p != std::string::npos; p = out.find("*/", p)) out.replace(p, 2, "* /");
  return out;
}

std::string GeneratorSelectText(TSqlDialect dialect, const std::string& generatorName, int step) {
  if (!IsSqlIdentifier(generatorName))
    throw EIllegalArgumentException("", "GeneratorSelectText", "not a generator name: \"" + generatorName + "\"");
  if (dialect == TSqlDialect::Oracle) return "select " + generatorName + ".NextVal Gen from Single";
  return "select Gen_Id(" + generatorName + ", " + std::to_string(step) + ") Gen from Single";
}

int DbTypeOfDialect(TSqlDialect dialect) { return dialect == TSqlDialect::Oracle ? 1 : 0; }

std::string DbTypeProbeText() {
  return "/*$T-*/ select case when '' is null then 1 else 0 end DBType from Single /*$T=*/";
}

}  // namespace vt
