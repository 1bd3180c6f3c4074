/*
 * Turns a partly typed classifier code into a filter condition. MakeFilterConditionForCls splits
 * the text into runs of filled positions, blanks out the other runs and writes one "mod ...
 * between" condition per run, joined with AND. The high bound reads trailing blanks as the widest
 * character; for integer codes the low bound reads them as 0. Nothing is kept between calls, and
 * positions are counted on decoded characters, not bytes.
 */
#include "lib/handbooks/LayerClsUtils.h"

#include <unicode/utf8.h>

#include <cstdio>
#include <vector>

#include "platform/expr/ClsMasks.h"

namespace vt {

namespace {

constexpr const char* kBadCls = "Неверное значение классификатора";
constexpr char32_t kWidestLetter = U'\u042F';  // "Я"

// Ill-formed bytes become U+FFFD instead of raising, so they still take up a position.
std::u32string decode(std::string_view s) {
  std::u32string out;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    uint8_t buf[4];
    int32_t len = 0;
    U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  return out;
}

bool isBlank(char32_t c) { return c == U' ' || c == U'_'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// Digits, the Latin range "A"-"z" and the Cyrillic "А"-"я" ("_" is a blank).
bool isSignificant(char32_t c) {
  return isDigit(c) || (c >= U'A' && c <= U'z' && c != U'_') || (c >= U'\u0410' && c <= U'\u044F');
}
bool isSeparator(char32_t c) {
  return c == U',' || c == U'-' || c == U'.' || c == U'/' || c == U':' || c == U'\\' || c == U'|';
}

// The mask without its edit-mask options.
std::string_view bareMask(std::string_view mask) {
  // "!000.00;1;_" gives "000.00": the options start at the first ";", and the leading signs match
  // no position of the text.
  if (auto semi = mask.find(';'); semi != std::string_view::npos) mask = mask.substr(0, semi);
  while (!mask.empty() && (mask.front() == '!' || mask.front() == '>' || mask.front() == '<')) mask.remove_prefix(1);
  return mask;
}

std::string lastChars(const std::string& s, int n) {
  std::u32string u = decode(s);
  if (n < 0) n = 0;
  // Cuts from the front by characters, so a two-byte Cyrillic letter stays whole; a shorter text
  // is returned unchanged.
  if (u.size() > static_cast<std::size_t>(n)) u.erase(0, u.size() - static_cast<std::size_t>(n));
  return encode(u);
}

int countUsed(std::string_view text, bool (*significant)(char32_t)) {
  const std::u32string u = decode(text);
  // Blanks before the first significant character do not count and separators are passed over:
  // "101.  .   " gives 8, "   .  .345" gives 3.
  std::size_t i = 0;
  while (i < u.size() && !significant(u[i])) ++i;
  int n = 0;
  for (; i < u.size(); ++i)
    if (significant(u[i]) || isBlank(u[i])) ++n;
  return n;
}

[[noreturn]] void badCode() { throw EClsMaskError("", "UnFormatCLSAlwaysAlign", kBadCls); }

// v * 10 + d; a code beyond 64 bits is no classifier code.
std::int64_t shift(std::int64_t v, std::int64_t d) {
  std::int64_t r;
  if (__builtin_mul_overflow(v, 10, &r) || __builtin_add_overflow(r, d, &r)) badCode();
  return r;
}

std::int64_t unformat(const std::u32string& u) {
  if (u.empty()) badCode();
  std::int64_t v = 0;
  for (char32_t c : u) {
    if (c == U'.') continue;
    // A blank keeps its place as a 0, so "101.  .   " gives 10100000. Only "." takes no place;
    // other separators shift the value too.
    v = shift(v, isDigit(c) ? static_cast<std::int64_t>(c - U'0') : 0);
  }
  return v;
}

}  // namespace

int CalculateClsDigitsUsed(std::string_view text) { return countUsed(text, isDigit); }
int CalculateStrClsDigitsUsed(std::string_view text) { return countUsed(text, isSignificant); }

std::int64_t Power10(int n) {
  std::int64_t v = 1;
  // 10 to the power 18 is the last that fits in 64 bits; n = 19 raises.
  for (int i = 0; i < n; ++i) v = shift(v, 0);
  return v;
}

std::int64_t UnFormatCLSAlwaysAlign(std::string_view text) { return unformat(decode(text)); }

std::int64_t UnFormatUpCLSAlwaysAlign(std::string_view text) {
  const std::u32string u = decode(text);
  std::int64_t v = unformat(u);
  int k = 0;
  for (auto it = u.rbegin(); it != u.rend(); ++it) {
    if (*it == U'.') continue;
    if (!isBlank(*it)) break;
    std::int64_t nines;
    // The k-th trailing blank, counted from the right, was read as 0 and now gets 9 * 10^k. In
    // "101.  .   " five blanks add 99999 to 10100000, which gives 10199999.
    if (__builtin_mul_overflow(Power10(k++), 9, &nines) || __builtin_add_overflow(v, nines, &v)) badCode();
  }
  return v;
}

std::string UpLastNullsClsStrAlwaysAlign(std::string_view text, std::string_view mask) {
  std::u32string u = decode(text);
  const std::string_view m = bareMask(mask);
  if (m.empty()) {
    for (auto it = u.rbegin(); it != u.rend() && isBlank(*it); ++it) *it = U'9';
    return encode(u);
  }
  std::size_t ti = u.size(), mi = m.size();
  // Text and mask are walked together from their right ends, so they must line up there. With mask
  // "0A.0A" the text "1A.  " becomes "1A.9Я": the separator stays, and the walk stops at the typed
  // "A".
  while (ti > 0 && mi > 0) {
    char32_t& c = u[ti - 1];
    if (!isBlank(c) && !isSeparator(c)) break;
    const char mc = m[mi - 1];
    if (mc == 'A' || mc == 'a')
      c = kWidestLetter;
    else if (!isSeparator(static_cast<unsigned char>(mc)))
      c = U'9';
    --ti;
    --mi;
  }
  return UnFormatClsStr(encode(u), mask);
}

std::string MakeFilterConditionForCls(std::string_view text, std::string_view mask, const std::string& fieldName,
                                      int fieldType) {
  const std::u32string u = decode(text);
  // The groups as [first, last] positions.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  bool open = false;
  std::size_t start = 0;
  // Only a blank or the end of the text closes a group; a separator inside does not. "101.  .345"
  // gives the groups 0-3 and 7-9.
  for (std::size_t i = 0; i < u.size(); ++i) {
    if (!open && isSignificant(u[i])) {
      open = true;
      start = i;
    } else if (open && isBlank(u[i])) {
      groups.emplace_back(start, i - 1);
      open = false;
      continue;
    }
    if (open && i + 1 == u.size()) groups.emplace_back(start, i);
  }
  std::string result;
  int count = 0;
  for (const auto& [first, last] : groups) {
    // The other groups become blanks while separators stay, so each character of this group keeps
    // its distance from the end, on which the "mod" rests.
    std::u32string g = u;
    for (std::size_t i = 0; i < g.size(); ++i)
      if (isBlank(g[i]) || ((i < first || i > last) && isSignificant(g[i]))) g[i] = U' ';
    const std::string groupText = encode(g);
    std::string condition;
    char buf[128];
    if (fieldType == 6) {
      const int n = CalculateClsDigitsUsed(groupText);
      std::snprintf(buf, sizeof buf, " mod %lld) between %lld and %lld", static_cast<long long>(Power10(n)),
                    static_cast<long long>(UnFormatCLSAlwaysAlign(groupText)),
                    static_cast<long long>(UnFormatUpCLSAlwaysAlign(groupText)));
      condition = "(" + fieldName + buf;
    } else if (fieldType == 22) {
      const int n = CalculateStrClsDigitsUsed(groupText);
      const std::string low = lastChars(UnFormatClsStr(groupText, mask), n);
      const std::string high = lastChars(UpLastNullsClsStrAlwaysAlign(groupText, mask), n);
      condition = "(" + fieldName + " mod " + std::to_string(n) + ") between \"" + low + "\" and \"" + high + "\"";
    } else {
      condition = "true";
    }
    ++count;
    if (count == 1)
      result = condition;
    else {
      // A single condition stays without outer brackets; they are added around the first one when
      // a second follows.
      if (count == 2) result = "(" + result + ")";
      result += " AND (" + condition + ")";
    }
  }
  return result;
}

}  // namespace vt
