/*
 * Converts classifier codes between their bare form and the form written by an edit mask. The mask
 * is first stripped of its options, then walked beside the code, with IsPos telling code positions
 * from literals. UnFormatCLS builds on UnFormatClsStr and turns the bare text into a number. No
 * state is kept between calls.
 */
#include "platform/expr/ClsMasks.h"

#include <limits>

#include "platform/text/Text.h"

namespace vt {

namespace {

const char* const kBadCls = "Неверное значение классификатора";

[[noreturn]] void BadCls(const char* method, std::string_view text) {
  throw EClsMaskError("", method, std::string(kBadCls) + " \"" + std::string(text) + "\"");
}

// The mask without edit-mask options.
std::string_view CleanMask(std::string_view mask) {
  std::size_t semi = mask.find(';');
  if (semi != std::string_view::npos) mask = mask.substr(0, semi);
  while (!mask.empty() && (mask[0] == '!' || mask[0] == '>' || mask[0] == '<')) mask.remove_prefix(1);
  return mask;
}

bool IsDigitPos(char c) { return c == '0' || c == '9'; }
bool IsPos(char c) {
  return IsDigitPos(c) || c == 'A' || c == 'a' || c == 'L' || c == 'l' || c == 'C' || c == 'c' || c == '#';
}

// Characters of a UTF-8 text.
std::vector<std::string> Chars(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    // A byte of the form 10xxxxxx continues the character before it, so a two-byte Cyrillic letter
    // takes one mask position.
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

int ClsMaskPositions(std::string_view mask) {
  int n = 0;
  for (char c : CleanMask(mask))
    if (IsPos(c)) ++n;
  return n;
}

std::string FormatCLS(std::int64_t code, std::string_view mask, bool /*fillAll*/) {
  mask = CleanMask(mask);
  if (code < 0) BadCls("FormatCLS", std::to_string(code));
  std::string digits = std::to_string(code);
  if (mask.empty()) return digits;
  const int positions = ClsMaskPositions(mask);
  if (static_cast<int>(digits.size()) > positions) BadCls("FormatCLS", digits);
  // The length check above keeps this unsigned subtraction from wrapping. Afterwards there is one
  // digit per position, so digits[d++] below stays in range.
  digits.insert(0, static_cast<std::size_t>(positions) - digits.size(), '0');
  std::string out;
  std::size_t d = 0;
  for (char c : mask) {
    if (IsPos(c)) out.push_back(digits[d++]);
    else out.push_back(c);
  }
  return out;
}

std::string FormatClsStr(std::string_view code, std::string_view mask, bool fillAll) {
  mask = CleanMask(mask);
  if (mask.empty()) return std::string(code);
  std::vector<std::string> chars = Chars(code);
  std::string out;
  std::size_t ci = 0;
  for (std::size_t mi = 0; mi < mask.size(); ++mi) {
    char m = mask[mi];
    if (ci >= chars.size()) {
      // Stopping here also leaves out a literal that would follow: "01" under "99.99" stays "01",
      // while fillAll gives "01.__".
      if (!fillAll) break;
      out += IsPos(m) ? std::string("_") : std::string(1, m);
      continue;
    }
    if (IsPos(m)) {
      out += chars[ci++];
    } else {
      // A code typed with the literal keeps it once.
      if (chars[ci] == std::string(1, m)) ++ci;
      out.push_back(m);
    }
  }
  for (; ci < chars.size(); ++ci) out += chars[ci];
  return out;
}

std::string UnFormatClsStr(std::string_view text, std::string_view mask) {
  mask = CleanMask(mask);
  std::vector<std::string> chars = Chars(TrimRight(text));
  std::string out;
  std::size_t mi = 0;
  // Each round advances the text or the mask, so the loop ends. A literal missing from the text
  // moves only the mask: "01.02" and "0102" under "99.99" both give "0102".
  for (std::size_t ci = 0; ci < chars.size();) {
    if (mi < mask.size() && !IsPos(mask[mi])) {
      if (chars[ci] == std::string(1, mask[mi])) ++ci;  // the literal at its place
      ++mi;
      continue;
    }
    if (mask.empty() || mi >= mask.size()) {
      // Beyond the mask (or without one): separators of codes are dropped.
      if (mask.empty() || chars[ci].size() > 1 || std::string_view(".-,/:\\|").find(chars[ci][0]) == std::string_view::npos)
        out += chars[ci];
      ++ci;
      continue;
    }
    out += chars[ci++];
    ++mi;
  }
  return out;
}

std::int64_t UnFormatCLS(std::string_view text, std::string_view mask) {
  if (Trim(text).empty()) BadCls("UnFormatCLS", text);
  std::string bare = UnFormatClsStr(text, mask);
  // Without a mask UnFormatClsStr keeps separators, so dots are removed here: "01.02" gives 102,
  // while "01-02" raises in the loop below.
  if (CleanMask(mask).empty()) {
    std::string t;
    for (char c : bare)
      if (c != '.') t.push_back(c);
    bare = t;
  }
  std::int64_t v = 0;
  for (char c : bare) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c == ' ' || c == '_') d = 0;
    else BadCls("UnFormatCLS", text);
    // Tested before multiplying, since signed overflow is undefined. 9223372036854775807 still
    // passes; with a last digit of 8 the bound drops by one and the code raises.
    if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) BadCls("UnFormatCLS", text);
    v = v * 10 + d;
  }
  return v;
}

}  // namespace vt
