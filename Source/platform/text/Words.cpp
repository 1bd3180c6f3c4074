/*
 * Turns numbers, dates and long strings into text for people, with ICU supplying Russian plural
 * rules, spelled-out numbers and month names. AmountInWords and CountText both pick their noun
 * through FormOf. The plural rules and the number speller are kept for each thread; the calendar
 * and date format are made at every call. When ICU cannot supply an object, the result falls back
 * to digits, the "many" form or an empty string. PrintableText and WrapText use no locale.
 */
#include "platform/text/Words.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/rbnf.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cmath>
#include <memory>

namespace vt {

namespace {

const icu::Locale& Russian() {
  static const icu::Locale ru("ru", "RU");
  return ru;
}

std::string ToUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The plural form of a count: "one", "few", "many" or "other".
std::string PluralOf(long long n) {
  thread_local std::unique_ptr<icu::PluralRules> rules;
  if (!rules) {
    UErrorCode err = U_ZERO_ERROR;
    rules.reset(icu::PluralRules::forLocale(Russian(), err));
    if (U_FAILURE(err)) rules.reset();
  }
  if (!rules) return "many";
  // The Russian rules for whole numbers look at the last two digits at most, so the remainder
  // picks the same form and fits 32 bits: 1021 becomes 21, "one".
  return ToUtf8(rules->select(static_cast<int32_t>(n % 1000)));
}

// "other" takes the form for many, as does PluralOf's answer without rules.
const char* FormOf(long long n, const char* one, const char* few, const char* many) {
  const std::string p = PluralOf(n);
  if (p == "one") return one;
  if (p == "few") return few;
  return many;
}

std::string SpellOut(long long n) {
  thread_local std::unique_ptr<icu::RuleBasedNumberFormat> f;
  if (!f) {
    UErrorCode err = U_ZERO_ERROR;
    f = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, Russian(), err);
    if (U_FAILURE(err)) f.reset();
  }
  if (!f) return std::to_string(n);
  icu::UnicodeString out;
  UErrorCode err = U_ZERO_ERROR;
  icu::FieldPosition pos;
  // Asks for the masculine set because the number stands before "рубль": "один", "два". If this
  // rule set cannot be used, the format's default set spells the number, after anything already
  // appended is removed.
  f->format(static_cast<int64_t>(n), icu::UnicodeString::fromUTF8("%spellout-cardinal-masculine"), out, pos, err);
  if (U_FAILURE(err)) {
    out.remove();
    f->format(static_cast<int64_t>(n), out);
  }
  return ToUtf8(out);
}

std::string CapitalFirst(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  if (u.isEmpty()) return s;
  // Moves by a code point, so a letter made of two UTF-16 units is not split.
  const int32_t len = u.moveIndex32(0, 1);
  icu::UnicodeString first(u, 0, len);
  first.toUpper(Russian());
  u.replace(0, len, first);
  return ToUtf8(u);
}

}  // namespace

// The sign is dropped just for the choice of form: -2 with the nouns for "запись" gives "-2
// записи".
std::string CountText(long long n, const char* one, const char* few, const char* many) {
  return std::to_string(n) + " " + FormOf(n < 0 ? -n : n, one, few, many);
}

// Letters outside the control ranges are copied byte by byte. A backslash in the text is not
// doubled, so the result is for reading and cannot be turned back with certainty.
std::string PrintableText(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      // C1 controls (U+0080..U+009F; U+009B starts a sequence too).
      const unsigned char d = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += hex[d >> 4];
      out += hex[d & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string AmountInWords(double amount) {
  const bool negative = amount < 0;
  // Rounds to whole kopecks before splitting, so the kopecks stay below 100: 0.999 gives 100
  // kopecks and so 1 rouble 00, not 0 roubles 100.
  const long long kopecks = static_cast<long long>(std::llround(std::fabs(amount) * 100.0));
  const long long roubles = kopecks / 100, rest = kopecks % 100;
  std::string text = SpellOut(roubles) + " " + FormOf(roubles, "рубль", "рубля", "рублей");
  const std::string k = (rest < 10 ? "0" : "") + std::to_string(rest);
  text += " " + k + " " + FormOf(rest, "копейка", "копейки", "копеек");
  // "Минус" takes the capital, so the number after it stays in small letters. An amount such as
  // -0.001 rounds to zero and gets no minus.
  if (negative && kopecks != 0) return "Минус " + text;
  return CapitalFirst(text);
}

std::string LongDateText(int date) {
  // 20240105 splits into 2024, 202401 % 100 = 1 and 5.
  const int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return "";
  UErrorCode err = U_ZERO_ERROR;
  // createInstance takes ownership of the zone it is given, so it gets a clone of ICU's shared GMT
  // zone.
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), Russian(), err));
  if (U_FAILURE(err)) return "";
  // Without this a 30 February would roll over into March; now getTime reports an error and the
  // result is empty.
  cal->setLenient(false);
  cal->clear();
  cal->set(y, m - 1, d);
  const UDate when = cal->getTime(err);
  if (U_FAILURE(err)) return "";
  std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, Russian()));
  if (!f) return "";
  // Must be the calendar's zone: midnight GMT shown in a zone west of it would print the day
  // before.
  f->setTimeZone(*icu::TimeZone::getGMT());
  icu::UnicodeString out;
  f->format(when, out);
  // Narrow and no-break blanks become plain ones.
  out.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x202F)), icu::UnicodeString(u' '));
  out.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x00A0)), icu::UnicodeString(u' '));
  return ToUtf8(out);
}

// Copies character by character and breaks late: when a line is full and one more character comes,
// "\r\n" goes in behind the last break character, which stays on its line. With maxCol 5, "ab cd
// ef" becomes "ab " and "cd ef".
std::string WrapText(std::string_view text, int maxCol) {
  if (maxCol < 1) maxCol = 1;
  std::string out;
  out.reserve(text.size() + text.size() / 50);
  std::size_t lineStart = 0;     // in out
  std::size_t breakAfter = std::string::npos;  // in out: just after the last break character of the line
  int col = 0, colAtBreak = 0;
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(text.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
    if (c == '\r' || c == '\n') {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      if (c == '\r' && i < n && text[static_cast<std::size_t>(i)] == '\n') {
        out.push_back('\n');
        ++i;
      }
      lineStart = out.size();
      breakAfter = std::string::npos;
      col = 0;
      continue;
    }
    // Without a break character the line just grows; the first one that comes then ends it, and
    // the break falls right behind it.
    if (col >= maxCol && breakAfter != std::string::npos && breakAfter > lineStart && breakAfter < out.size() + 1) {
      if (breakAfter == out.size()) {
        out += "\r\n";
        col = 0;
      } else {
        out.insert(breakAfter, "\r\n");
        // The characters behind the break are already in out and now open the new line: with 5
        // characters and the break after the third, 2 remain.
        col -= colAtBreak;
      }
      lineStart = breakAfter + 2;
      breakAfter = std::string::npos;
    }
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    ++col;
    if (c == ' ' || c == '-' || c == '\t') {
      breakAfter = out.size();
      colAtBreak = col;
    }
  }
  return out;
}

}  // namespace vt
