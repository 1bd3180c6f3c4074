#pragma once
// The workplace's optimiser of the value lists of a read statement: the
// lists a column is compared with ("ID in (1, 2, 3)", "not in"). It only
// rearranges what the text already holds, and never changes what the
// statement answers:
// - an item written twice in one list (the same literal, the same "~name")
//   is kept once;
// - a list longer than the database takes in one comparison (maxItems)
//   becomes comparisons of parts of it: "(C in (part1) or C in (part2))",
//   "(C not in (part1) and C not in (part2))" (the same under nulls: "in"
//   is a disjunction of equalities, "not in" their conjunction).
// Only lists of plain items (numbers, quoted texts, null, parameters
// written paramChar + name) compared with a column name ("ID", "d.ID",
// "\"Код\"") that stands alone between the words around it (where, and, or,
// not, on, having, when, "(" before; and, or, ")", order, group, ...
// after) are touched; anything else, and a text whose quotes or comments do
// not close, is left as it stands. Quoted texts, quoted names and comments
// are never searched.
//
//   OptimizeSqlLists("select * from T where ID in (1, 2, 2)", '~')
//       == "select * from T where ID in (1, 2)"

#include <cstddef>
#include <string>

namespace vt {

// Firebird compares with at most 1500 items of a list.
inline constexpr std::size_t kSqlListMaxItems = 1500;

std::string OptimizeSqlLists(const std::string& sql, char paramChar, std::size_t maxItems = kSqlListMaxItems);

}  // namespace vt
