#include "platform/db/SqlText.h"

namespace vt {

namespace {

bool isNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;  // letters of other alphabets (UTF-8)
}

using TextOf = std::function<std::optional<std::string>(const std::string&)>;

// One pass over the text. The first pass (textOf given) replaces "@name";
// the second (textOf empty) turns "~name" and "?" into parameters, so that
// fragments put in by the first pass may carry parameters of their own.
TPreparedSql scan(std::string_view text, const TextOf* textOf) {
  TPreparedSql r;
  r.Text.reserve(text.size());
  std::size_t i = 0, n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      std::size_t end = j < n ? j + 1 : n;
      r.Text.append(text.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      std::size_t e = text.find('\n', i);
      if (e == std::string_view::npos) e = n;
      r.Text.append(text.substr(i, e - i));
      i = e;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t e = text.find("*/", i + 2);
      e = e == std::string_view::npos ? n : e + 2;
      r.Text.append(text.substr(i, e - i));
      i = e;
    } else if ((c == '@' || c == '~') && i + 1 < n && isNameChar(static_cast<unsigned char>(text[i + 1]))) {
      std::size_t j = i + 1;
      while (j < n && isNameChar(static_cast<unsigned char>(text[j]))) ++j;
      std::string name(text.substr(i + 1, j - i - 1));
      if (c == '~' && !textOf) {
        r.Text += '?';
        r.ParamNames.push_back(std::move(name));
      } else if (std::optional<std::string> value; c == '@' && textOf && *textOf && (value = (*textOf)(name))) {
        r.Text += *value;
      } else {
        r.Text.append(text.substr(i, j - i));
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
  return r;
}

}  // namespace

TPreparedSql PrepareSqlText(std::string_view text, const TextOf& textOf) {
  std::string replaced = scan(text, &textOf).Text;
  return scan(replaced, nullptr);
}

}  // namespace vt
