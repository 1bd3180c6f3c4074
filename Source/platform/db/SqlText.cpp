#include "platform/db/SqlText.h"

#include "platform/text/SqlScan.h"

namespace vt {

namespace {

using TextOf = std::function<std::optional<std::string>(const std::string&)>;

// One pass over the text. The first pass (textOf given) replaces "@name";
// the second (textOf empty) turns "~name" and "?" into parameters, so that
// fragments put in by the first pass may carry parameters of their own.
// Only code is searched (ScanSqlText): quoted texts and comments are copied.
TPreparedSql scan(std::string_view text, const TextOf* textOf) {
  TPreparedSql r;
  r.Text.reserve(text.size());
  ScanSqlText(text, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) {
      r.Text.append(piece.text);
      return;
    }
    const std::string_view code = piece.text;
    const std::size_t n = code.size();
    std::size_t i = 0;
    while (i < n) {
      const char c = code[i];
      if ((c == '@' || c == '~') && i + 1 < n && IsSqlNameChar(static_cast<unsigned char>(code[i + 1]))) {
        std::size_t j = i + 1;
        while (j < n && IsSqlNameChar(static_cast<unsigned char>(code[j]))) ++j;
        std::string name(code.substr(i + 1, j - i - 1));
        if (c == '~' && !textOf) {
          r.Text += '?';
          r.ParamNames.push_back(std::move(name));
        } else if (std::optional<std::string> value; c == '@' && textOf && *textOf && (value = (*textOf)(name))) {
          r.Text += *value;
        } else {
          r.Text.append(code.substr(i, j - i));
        }
        i = j;
      } else if (c == '?' && !textOf) {
        r.Text += '?';
        r.ParamNames.emplace_back();
        ++i;
      } else {
        r.Text += c;
        ++i;
      }
    }
  });
  return r;
}

}  // namespace

TPreparedSql PrepareSqlText(std::string_view text, const TextOf& textOf) {
  std::string replaced = scan(text, &textOf).Text;
  return scan(replaced, nullptr);
}

}  // namespace vt
