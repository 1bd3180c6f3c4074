#pragma once
// Placeholders of the SQL texts that the system builds:
// - "@name" is replaced by the text given for the name (SQL fragments that
//   the system itself builds: column lists, conditions, table names);
// - "~name" becomes a bound parameter ("?") that takes the named value;
// - "?" is a positional parameter.
// Quoted texts ('...'), quoted names ("...") and comments (including the
// markers "/*$T-*/" and "/*$T=*/") are copied unchanged and never searched.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct TPreparedSql {
  std::string Text;  // ready for the engine: every parameter is "?"
  // One entry per "?" in order: the name of a "~name" placeholder, or empty
  // for a positional "?".
  std::vector<std::string> ParamNames;
};

// textOf answers the text of an "@name" placeholder, or nothing when the name
// is unknown (the placeholder is then left as it is).
TPreparedSql PrepareSqlText(std::string_view text,
                            const std::function<std::optional<std::string>(const std::string&)>& textOf);

}  // namespace vt
