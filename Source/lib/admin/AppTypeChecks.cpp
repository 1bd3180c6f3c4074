// The mask-pattern language of the applied-type checks.
#include "lib/admin/AppTypeChecks.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Positions and pad lengths above this are refused: no stored column is
// longer, and padding to an unbounded length would exhaust memory.
constexpr int kMaxMaskPosition = 32767;

// The characters (code points) of a UTF-8 text, each as its bytes.
std::vector<std::string> Chars(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool IsBlankOrControl(const std::string& ch) {
  return ch.size() == 1 && static_cast<unsigned char>(ch[0]) <= 0x20;
}

bool IsQuote(const std::string& ch) { return ch == "'" || ch == "\""; }

std::string TrimLeftChars(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
  return s.substr(i);
}

// The literal character an item (or a pad part) gives: its second character
// after a quote, else its first; empty when there is none.
std::string QuotedOrFirst(const std::vector<std::string>& ch) {
  if (ch.empty()) return {};
  if (IsQuote(ch[0])) return ch.size() > 1 ? ch[1] : std::string();
  return ch[0];
}

void CheckElementChar(const std::string& ch) {
  if (!ch.empty() && static_cast<unsigned char>(ch[0]) < 0x20)
    throw Exception("Недопустимый управляющий символ в строке форматирования маски");
}

int ReadPosition(const std::string& item) {
  int v = 0;
  auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
  if (ec != std::errc() || ptr != item.data() + item.size())
    throw Exception("'" + item + "' не является целым числом");
  if (v > kMaxMaskPosition)
    throw Exception("Номер разряда " + item + " в строке форматирования маски больше " +
                    std::to_string(kMaxMaskPosition));
  return v;
}

std::string SqlLiteral(const std::string& ch) {
  std::string out = "'";
  for (char c : ch) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

std::string MaskLengthFunction(bool oracle) { return oracle ? "length" : "char_length"; }

TMaskPattern ParsePattern(const std::string& pattern) {
  if (!IsValidUtf8(pattern)) throw Exception("Строка форматирования маски не является текстом");
  TMaskPattern p;
  const std::vector<std::string> items = CommaTextToStrings(pattern);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i];
    bool padding = false;
    if (Utf8Length(item) >= 5 && (item.rfind("LPAD", 0) == 0 || item.rfind("RPAD", 0) == 0)) {
      padding = true;
      p.PadKind = item[0] == 'L' ? 1 : 2;
      item = TrimLeftChars(item.substr(4));
      std::string padChar;
      const std::vector<std::string> rest = Chars(item);
      if (rest.size() > 1) {
        for (std::size_t k = 1; k < rest.size(); ++k) {
          if (!IsBlankOrControl(rest[k])) continue;
          std::string before, after;
          for (std::size_t j = 0; j < k; ++j) before += rest[j];
          for (std::size_t j = k + 1; j < rest.size(); ++j) after += rest[j];
          item = before;
          padChar = QuotedOrFirst(Chars(TrimLeftChars(after)));
          break;
        }
      }
      CheckElementChar(padChar);
      p.PadChar = padChar;
    }
    int position = 0;
    std::string ch;
    if (!item.empty() && item[0] >= '1' && item[0] <= '9') {
      position = ReadPosition(item);
    } else {
      ch = QuotedOrFirst(Chars(item));
      CheckElementChar(ch);
    }
    if (padding) {
      if (position == 0)
        throw Exception("Не определён номер разряда для дополнения значения. Элемент маски формата #" +
                        std::to_string(i));
      p.PadLength = std::max(p.PadLength, position);
    }
    if (position == 0 && ch.empty())
      throw Exception("Не задан " + std::to_string(i + 1) + " символ в строке форматирования маски");
    p.Positions.push_back(position);
    p.Characters.push_back(ch);
  }
  if (p.PadKind != 0 && p.PadChar.empty())
    throw Exception("В маске формата задан нулевой символ для дополнения значения");
  return p;
}

std::string FormatByPattern(const TMaskPattern& p, const std::string& value) {
  std::vector<std::string> ch = Chars(value);
  if (p.PadKind != 0 && static_cast<int>(ch.size()) < p.PadLength) {
    std::vector<std::string> pad(static_cast<std::size_t>(p.PadLength) - ch.size(), p.PadChar);
    if (p.PadKind == 1)
      ch.insert(ch.begin(), pad.begin(), pad.end());
    else
      ch.insert(ch.end(), pad.begin(), pad.end());
  }
  const int len = static_cast<int>(ch.size());
  std::string out;
  for (std::size_t i = 0; i < p.Positions.size(); ++i) {
    const int n = p.Positions[i];
    if (n == 0)
      out += p.Characters[i];
    else if (n > len)
      out += "0";
    else
      out += ch[static_cast<std::size_t>(len - n)];
  }
  return out;
}

std::string GetFormatSQL(const TMaskPattern& p, const std::string& column) {
  std::string e = column;
  if (p.PadKind != 0)
    e = std::string(p.PadKind == 1 ? "LPAD(" : "RPAD(") + column + "," + std::to_string(p.PadLength) + "," +
        SqlLiteral(p.PadChar) + ")";
  std::string joined;
  for (std::size_t i = 0; i < p.Positions.size(); ++i) {
    if (i) joined += " || ";
    const int n = p.Positions[i];
    if (n == 0)
      joined += SqlLiteral(p.Characters[i]);
    else
      joined += "COALESCE(SUBSTR(" + e + "," + p.LengthFunction + "(" + e + ")-" + std::to_string(n - 1) +
                ",1),'0')";
  }
  return column + " = " + joined;
}

std::string StripChar(const std::string& value) {
  std::string out;
  for (const std::string& c : Chars(value)) {
    if (c.size() == 1) {
      if (c[0] >= '0' && c[0] <= '9') out += c;
      continue;
    }
    if (c.size() != 2) continue;
    const unsigned cp = ((static_cast<unsigned char>(c[0]) & 0x1F) << 6) | (static_cast<unsigned char>(c[1]) & 0x3F);
    if ((cp >= 0x0410 && cp <= 0x044F) || cp == 0x0401 || cp == 0x0451) out += c;
  }
  return out;
}

std::string FillChar(int count, const std::string& ch) {
  std::string out;
  for (int i = 0; i < count; ++i) out += ch;
  return out;
}

}  // namespace vt
