#pragma once
// The one reader of SQL texts: it cuts a text into code, quoted texts
// ('...' and "...", a doubled quote standing for itself) and comments
// ("-- ..." to the end of the line, "/* ... */"). Every place that looks
// into an SQL text for placeholders ("@name", "~name", "?") or sections
// ("[PumpData] { ... }") looks only into its code pieces, so quoted texts
// and comments are never changed or cut.

#include <cstddef>
#include <functional>
#include <string_view>

namespace vt {

struct TSqlPiece {
  enum Kind { Code, Quoted, Comment };
  Kind kind;
  std::string_view text;  // a view into the scanned text
  std::size_t offset;     // byte offset of text in the scanned text
  bool closed = true;     // Quoted, Comment: the closing mark was found
};

// Calls each for the pieces in order; their texts joined give the text back.
void ScanSqlText(std::string_view text, const std::function<void(const TSqlPiece&)>& each);

// A name character of placeholders: ASCII letters, digits, "_", "$" and any
// byte of a non-ASCII (UTF-8) letter.
bool IsSqlNameChar(unsigned char c) noexcept;

}  // namespace vt
