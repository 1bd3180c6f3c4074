#include "lib/dataaccess/ServiceQueryText.h"

#include <cctype>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

bool isSeparator(unsigned char c) { return c <= ' ' || c == ','; }

std::string unquoteTable(std::string t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = ReplaceAll(t.substr(1, t.size() - 2), "\"\"", "\"");
  return t;
}

// The first token after index from that is not empty.
std::string tokenAfter(const std::vector<std::string>& tokens, std::size_t from) {
  for (std::size_t i = from; i < tokens.size(); ++i)
    if (!tokens[i].empty()) return tokens[i];
  return {};
}

// "ld." dropped outside quoted texts.
std::string dropAliasOutsideQuotes(const std::string& s) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote closes and reopens
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (s.compare(i, 3, "ld.") == 0) {
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

// Tokens of a condition: blanks separate, brackets are tokens of their own,
// a quoted text is one token with its blanks, commas and brackets.
std::vector<std::string> conditionTokens(const std::string& s) {
  std::vector<std::string> tokens;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) tokens.push_back(std::move(cur));
    cur.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      cur += c;
      for (++i; i < s.size(); ++i) {
        cur += s[i];
        if (s[i] == c) {
          if (i + 1 < s.size() && s[i + 1] == c) {
            cur += s[++i];
            continue;
          }
          break;
        }
      }
      continue;
    }
    if (c == '(' || c == ')') {
      flush();
      tokens.emplace_back(1, c);
      continue;
    }
    if (static_cast<unsigned char>(c) <= ' ') {
      flush();
      continue;
    }
    cur += c;
  }
  flush();
  return tokens;
}

std::string whereLine(const std::string& sql) {
  for (std::string line : Split(sql, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto at = line.find("where ");
    if (at != std::string::npos) return line.substr(at + 6);
  }
  return {};
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Name of an item: blanks and "$" between words, letter case ignored.
std::string itemKey(const std::string& name) {
  std::string k;
  for (char c : FoldCase(Trim(name)))
    if (c != ' ' && c != '$' && c != '_') k += c;
  return k;
}

}  // namespace

TParsedServiceQuery ParseServiceQuery(const std::string& sql) {
  std::vector<std::string> tokens;
  std::string cur;
  for (unsigned char c : sql) {
    if (isSeparator(c)) {
      tokens.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  tokens.push_back(std::move(cur));
  static const char* const kKinds[] = {"select", "update", "delete", "insert"};
  TParsedServiceQuery out;
  for (std::size_t i = 0; i < tokens.size() && out.Kind < 0; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (!SameText(tokens[i], kKinds[k])) continue;
      out.Kind = k;
      if (k == 1) {
        out.Table = tokenAfter(tokens, i + 1);
      } else {
        const char* word = k == 3 ? "into" : "from";
        for (std::size_t j = i + 1; j < tokens.size(); ++j)
          if (SameText(tokens[j], word)) {
            out.Table = tokenAfter(tokens, j + 1);
            break;
          }
      }
      break;
    }
  }
  out.Table = unquoteTable(out.Table);
  return out;
}

std::string WebServiceCriteria(const std::string& sql) {
  const std::string line = whereLine(sql);
  if (line.empty()) return {};
  std::vector<std::string> tokens = conditionTokens(dropAliasOutsideQuotes(line));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (SameText(tokens[i], "starting")) {
      tokens[i] = "like";
      if (i + 1 < tokens.size()) {
        std::string& t = tokens[++i];
        if (!t.empty()) t.pop_back();
        t += "*'";
      }
    } else if (SameText(tokens[i], "containing")) {
      tokens[i] = "like";
      if (i + 1 < tokens.size()) {
        std::string& t = tokens[++i];
        t = "'*" + (t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string()) + "*'";
      }
    }
  }
  std::string out = Join(tokens, " ");
  out = ReplaceAll(out, "( ", "(");
  out = ReplaceAll(out, " )", ")");
  return out;
}

std::string DravoCriteria(const std::string& sql) {
  std::string s = WebServiceCriteria(sql);
  s = ReplaceAll(s, ") and (", ",");
  s = ReplaceAll(s, "(", "");
  s = ReplaceAll(s, ")", "");
  s = ReplaceAll(s, " between ", "=");
  s = ReplaceAll(s, " and ", "-");
  s = ReplaceAll(s, " = ", "=");
  return s;
}

std::string ServiceLiteral(const Variant& v) {
  if (v.IsClear()) return "null";
  if (v.IsNumeric()) return v.AsString();
  if (v.type() == VarType::Boolean) return v.AsBool() ? "1" : "0";
  return "'" + ReplaceAll(v.AsString(), "'", "''") + "'";
}

namespace {

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Copies the text, handing every parameter mark outside quoted texts ("?",
// or ":" or "~" and a name) to render, which appends what stands for it.
template <class Render>
std::string renderMarks(const std::string& text, bool named, Render render) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote closes and reopens
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (!named && c == '?') {
      render(std::string(), out);
      continue;
    }
    if (named && (c == ':' || c == '~') && i + 1 < text.size() && isNameChar(text[i + 1])) {
      std::size_t end = i + 1;
      while (end < text.size() && isNameChar(text[end])) ++end;
      render(text.substr(i, end - i), out);
      i = end - 1;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string RenderLiterals(const std::string& text, const std::vector<Variant>& values) {
  std::size_t next = 0;
  return renderMarks(text, false, [&](const std::string&, std::string& out) {
    if (next >= values.size()) throw ERequiredParamMissing("RenderLiterals", "", "too few parameters for the statement");
    out += ServiceLiteral(values[next++]);
  });
}

std::string RenderNamedLiterals(const std::string& text, const std::vector<std::pair<std::string, Variant>>& params) {
  return renderMarks(text, true, [&](const std::string& mark, std::string& out) {
    for (const auto& [name, value] : params)
      if (SameText(name, mark.substr(1))) {
        out += ServiceLiteral(value);
        return;
      }
    out += mark;
  });
}

std::string SerializeServiceParams(const std::vector<std::pair<std::string, std::string>>& params) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& [name, value] : params) {
    bool seen = false;
    for (const auto& it : items)
      if (it.first == name) seen = true;
    if (!seen) items.emplace_back(name, value.empty() ? std::string(" ") : value);
  }
  if (items.empty()) return {};
  std::string out = "<?xml version=\"1.0\"?><Record>";
  for (const auto& [name, value] : items)
    out += "<" + xmlEscape(name) + ">" + xmlEscape(Trim(value)) + "</" + xmlEscape(name) + ">";
  return out + "</Record>";
}

std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ';' || text[i] == ' ')) ++i;
    if (i >= n) break;
    std::string name;
    while (i < n && text[i] != '=' && text[i] != ';') name += text[i++];
    std::string value;
    if (i < n && text[i] == '=') {
      ++i;
      while (i < n && text[i] == ' ') ++i;
      if (i < n && (text[i] == '"' || text[i] == '\'')) {
        const char q = text[i++];
        while (i < n) {
          if (text[i] == q) {
            if (i + 1 < n && text[i + 1] == q) {
              value += q;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          value += text[i++];
        }
        while (i < n && text[i] != ';') ++i;
      } else {
        while (i < n && text[i] != ';') value += text[i++];
        value = TrimRight(value);
      }
    }
    items.emplace_back(Trim(name), value);
  }
  return items;
}

std::string OleDbLoginText(const std::string& dbParams, const std::string& user, const std::string& password) {
  auto items = ParseConnectionString(dbParams);
  auto set = [&](const std::string& name, const std::string& value) {
    const std::string key = itemKey(name);
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (itemKey(it->first) != key) continue;
      if (value.empty()) items.erase(it);
      else *it = {name, value};
      return;
    }
    if (!value.empty()) items.emplace_back(name, value);
  };
  set("USER ID", user);
  set("PASSWORD", password);
  std::string out;
  for (const auto& [name, value] : items) {
    if (!out.empty()) out += ";";
    const bool quote = value.find_first_of(";'\"") != std::string::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    std::string v = value;
    if (quote) {
      // Double quotes unless the value holds them and no single quote.
      const char q = value.find('"') != std::string::npos && value.find('\'') == std::string::npos ? '\'' : '"';
      v = std::string(1, q) + ReplaceAll(value, std::string(1, q), std::string(2, q)) + q;
    }
    out += name + "=" + v;
  }
  return out;
}

std::string BdeLoginText(const std::string& dbParams, const std::string& driverName, int id,
                         const std::string& user, const std::string& password) {
  std::vector<std::string> items = CommaTextToStrings(dbParams);
  auto set = [&](const std::string& name, const std::string& value) {
    for (auto it = items.begin(); it != items.end(); ++it) {
      const auto eq = it->find('=');
      if (!SameText(Trim(eq == std::string::npos ? *it : it->substr(0, eq)), name)) continue;
      if (value.empty()) items.erase(it);
      else *it = name + "=" + value;
      return;
    }
    if (!value.empty()) items.push_back(name + "=" + value);
  };
  set("DATABASENAME", "QvDb" + std::to_string(id));
  set("DRIVERNAME", driverName);
  set("USER NAME", user);
  set("PASSWORD", password);
  std::string out;
  for (const auto& item : items) {
    if (item.find_first_of("\r\n") != std::string::npos)
      throw EIllegalArgumentException("TMDbAdapterImpl", "GetLoginParams", "line break in a connection parameter");
    out += item + "\r\n";
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseLoginLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) out.emplace_back(line, "");
    else out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

}  // namespace vt
