#pragma once
// Many records' values as the rows of one derived table, for a statement
// that looks them all up at once in a table of the embedded database.
//
// "(a = ? AND b <> ?) OR (a = ? AND b <> ?) ..." finds its rows through
// the indexes term by term, but the engine then evaluates every term for
// every row it found: the work grows with the square of the terms. Joined
// to a derived table of the values, each row of values costs one index
// look-up and its own comparisons only.

#include <cstddef>
#include <string>
#include <vector>

namespace vt {

class TImplQueryManager;

// "(select cast(? as type of column T.c0) VT$C0, ... from rdb$database union
// all select cast(? as type of column T.c0), ... from rdb$database ...)
// VT$P": rows rows of one bound value for each of columns (plain column
// names of table, a plain identifier), each typed as that column, so that
// comparing VT$P.VT$Ck with the column binds the value as "column = ?"
// would. The marks go row by row, in the order of columns. Empty when a
// name is not a plain identifier, when rows is 0 or above
// kBoundRowsTableMaxRows (the engine's limit of one statement's contexts)
// or the text would be longer than kBoundRowsTableMaxText (a statement's
// text is limited to 64 KB).
std::string BoundRowsTableText(const std::string& table, const std::vector<std::string>& columns, std::size_t rows);
inline constexpr std::size_t kBoundRowsTableMaxRows = 200;
inline constexpr std::size_t kBoundRowsTableMaxText = 48 * 1024;
// The name of the k-th column of that table ("VT$P.VT$Ck").
std::string BoundRowsColumn(std::size_t k);
// Whether statements of that form run through this manager (the one over
// the embedded Firebird database).
bool TakesBoundRowsTable(const TImplQueryManager* queryManager);

}  // namespace vt
