/*
 * Walks the text once, byte by byte, and hands out each quoted text or comment as soon as its end
 * is found, after the code pending before it. Thus "a='b'--c" gives the code "a=", the quoted
 * "'b'" and the comment "--c". Empty code pieces are not reported.
 */
#include "platform/text/SqlScan.h"

namespace vt {

bool IsSqlNameChar(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

void ScanSqlText(std::string_view text, const std::function<void(const TSqlPiece&)>& each) {
  const std::size_t n = text.size();
  std::size_t code = 0;  // start of the pending code piece
  auto flushCode = [&](std::size_t end) {
    if (end > code) each(TSqlPiece{TSqlPiece::Code, text.substr(code, end - code), code});
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    std::size_t end = 0;
    TSqlPiece::Kind kind;
    bool closed = true;
    if (c == '\'' || c == '"') {
      kind = TSqlPiece::Quoted;
      std::size_t j = i + 1;
      closed = false;
      while (j < n) {
        if (text[j] == c) {
          // A doubled quote is stepped over as a pair, so "'x''y'" stays one piece.
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        ++j;
      }
      end = closed ? j + 1 : n;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      kind = TSqlPiece::Comment;
      // The line break is left to the next code piece.
      std::size_t e = text.find('\n', i);
      end = e == std::string_view::npos ? n : e;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      kind = TSqlPiece::Comment;
      std::size_t e = text.find("*/", i + 2);
      closed = e != std::string_view::npos;
      end = closed ? e + 2 : n;
    } else {
      ++i;
      continue;
    }
    flushCode(i);
    each(TSqlPiece{kind, text.substr(i, end - i), i, closed});
    i = end;
    code = end;
  }
  flushCode(n);
}

}  // namespace vt
