#pragma once
// The names nearest to a mistyped one, for a "did you mean" hint.

#include <cstddef>
#include <string>
#include <vector>

namespace vt {

// Up to `most` of the names nearest to the given one, nearest first: those
// a few edits away (insertions, deletions, replacements of letters, case
// ignored) and those that hold it or that it holds. Each name once.
std::vector<std::string> NearestNames(const std::string& given, const std::vector<std::string>& names,
                                      std::size_t most = 5);

}  // namespace vt
