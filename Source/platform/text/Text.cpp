/*
 * Works on UTF-8 text held in byte strings: case mapping and comparison, search, trimming,
 * splitting, counting by code point, transliteration, windows-1251 conversion and comma text. Case
 * work takes the cheapest path that fits: a byte loop for ASCII, byte pairs for basic Cyrillic,
 * ICU for the rest. SameText, CompareText, PosText and StartsWithText agree with each other
 * because they rest on one fold. The ICU and iconv objects are opened on first use and then kept,
 * the case map for the process, collators and converters for a thread, so callers have nothing to
 * set up.
 */
#include "platform/text/Text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <iconv.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace vt {

namespace {

// An empty text counts as ASCII, so UpperCase and LowerCase answer it without ICU.
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Opened by the initialiser of a function static, which C++ runs once even when several threads
// arrive together, and kept until the process ends. A failed open is kept as null too and is not
// tried again. The locale steers ICU's upper and lower mapping.
UCaseMap* CaseMap() {
  static UCaseMap* map = [] {
    UErrorCode err = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("ru", U_FOLD_CASE_DEFAULT, &err);
    return U_SUCCESS(err) ? m : nullptr;
  }();
  return map;
}

// Runs one of ICU's mapping calls at most twice. The first buffer allows 8 bytes of growth; if
// that is too small, ICU reports the length it needs and the second try uses it. For 10 bytes the
// first buffer has 18; a result of 20 gives a second one of 21. On another error the text comes
// back unmapped, so callers never see a failure.
template <class Fn>
std::string MapUtf8(std::string_view s, Fn fn) {
  std::string out(s.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = fn(CaseMap(), out.data(), int32_t(out.size()), s.data(), int32_t(s.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow n is the full length of the result, not the part written; the extra byte
      // leaves room for ICU's terminating NUL.
      out.assign(size_t(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err)) return std::string(s);
    out.resize(size_t(n));
    return out;
  }
  return std::string(s);
}

}  // namespace

// ASCII letters are shifted in a copy and keep their length. One byte from 0x80 up sends the whole
// text to ICU, whose result may take a different number of bytes, so offsets into s must not be
// used on the result.
std::string UpperCase(std::string_view s) {
  if (IsAscii(s)) {
    std::string r(s);
    for (auto& c : r)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
  }
  return MapUtf8(s, ucasemap_utf8ToUpper);
}

std::string LowerCase(std::string_view s) {
  if (IsAscii(s)) {
    std::string r(s);
    for (auto& c : r)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
  }
  return MapUtf8(s, ucasemap_utf8ToLower);
}

namespace {

// Folds Latin and Cyrillic text, each letter to as many bytes as it takes,
// so that every byte of the result stands where its letter stood. False
// (and out unspecified) at the first letter outside them.
bool FoldCaseSameLength(std::string_view s, std::string& out) {
  // Each step below writes as many bytes as it reads, so sizing out to n up front is enough for
  // the writes through o.
  const std::size_t n = s.size();
  out.resize(n);
  char* o = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *o++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
      continue;
    }
    // The lead bytes of U+0400 to U+047F. One that is the last byte of the text has no partner and
    // falls to the false at the loop's end.
    if ((c == 0xD0 || c == 0xD1) && i + 1 < n) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // The lower-case letters lie under two lead bytes, so the first byte may change as well. Ё
      // is D0 81 and becomes D1 91 (0x81 + 0x10); А, D0 90, keeps its lead and becomes D0 B0; Р,
      // D0 A0, becomes D1 80 (0xA0 - 0x20). Pairs that are lower case already are copied.
      if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {  // Ѐ..Џ -> ѐ..џ
        *o++ = static_cast<char>(0xD1);
        *o++ = static_cast<char>(d + 0x10);
      } else if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
        *o++ = static_cast<char>(0xD0);
        *o++ = static_cast<char>(d + 0x20);
      } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
        *o++ = static_cast<char>(0xD1);
        *o++ = static_cast<char>(d - 0x20);
      } else if ((c == 0xD0 && d >= 0xB0 && d <= 0xBF) || (c == 0xD1 && d >= 0x80 && d <= 0x9F)) {
        *o++ = static_cast<char>(c);
        *o++ = static_cast<char>(d);
      } else {
        // A letter past U+045F or a broken pair: the caller has to take ICU's way for the whole
        // text.
        return false;
      }
      ++i;
      continue;
    }
    return false;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return true;
}

}  // namespace

// On the short path out keeps its capacity from call to call; on ICU's path a new string replaces
// it. out is resized before s is read, so s should not point into it.
void FoldCaseInto(std::string_view s, std::string& out) {
  // Latin and Cyrillic letters fold in place; anything else (Latin letters
  // with marks, Greek, ...): ICU over the whole text, since folding may
  // change lengths.
  if (!FoldCaseSameLength(s, out)) out = MapUtf8(s, ucasemap_utf8FoldCase);
}

std::string FoldCase(std::string_view s) {
  std::string r;
  FoldCaseInto(s, r);
  return r;
}

// Goes from cheap to dear: equal bytes, then a byte loop for two ASCII texts, then the folds. If
// just one side is ASCII the folds must still decide, since a letter outside ASCII can fold into
// it: the Kelvin sign U+212A folds to k.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  if (IsAscii(a) && IsAscii(b)) {
    // ASCII folds byte for byte, so different lengths settle it.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

// Orders by the bytes of the folded texts, which for UTF-8 is code point order and not the
// alphabet: ё (D1 91) comes after я (D1 8F). CompareLocale gives the alphabetical order.
int CompareText(std::string_view a, std::string_view b) {
  std::string fa = FoldCase(a), fb = FoldCase(b);
  int c = fa.compare(fb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Secondary strength passes over case but still tells accents apart; tertiary looks at case too.
// If no collator can be made, the order falls back to CompareText or to plain bytes, so a caller
// always gets -1, 0 or 1.
int CompareLocale(std::string_view a, std::string_view b, bool ignoreCase) {
  // One collator per thread and strength: comparing needs no lock.
  thread_local std::unique_ptr<icu::Collator> coll[2];
  // Remembers a failed creation, so that a sort does not try again at every comparison in this
  // thread.
  thread_local bool failed[2] = {false, false};
  const int k = ignoreCase ? 1 : 0;
  auto& c = coll[k];
  if (!c && !failed[k]) {
    UErrorCode err = U_ZERO_ERROR;
    c.reset(icu::Collator::createInstance(icu::Locale("ru", "RU"), err));
    if (U_FAILURE(err) || !c) {
      c.reset();
      failed[k] = true;
    } else {
      c->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    }
  }
  if (!c) {
    int r = ignoreCase ? CompareText(a, b) : std::string(a).compare(std::string(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  UErrorCode err = U_ZERO_ERROR;
  auto r = c->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                          icu::StringPiece(b.data(), int32_t(b.size())), err);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Answers a byte offset into hay, not a count of characters. An empty needle is found at 0, even
// in an empty text.
std::size_t PosText(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  // Fold both and search; map the hit back by scanning code points.
  std::string fn = FoldCase(needle);
  // Text whose letters fold to as many bytes as they take is folded once: a
  // hit at the start of a letter is where the needle starts in the text.
  std::string folded;
  if (FoldCaseSameLength(hay, folded)) {
    // Bytes of the form 10xxxxxx continue a letter; a hit on one is passed over and the search
    // resumes at the next byte.
    for (std::size_t at = folded.find(fn); at != std::string::npos; at = folded.find(fn, at + 1))
      if ((static_cast<unsigned char>(hay[at]) & 0xC0) != 0x80) return at;
    return std::string_view::npos;
  }
  // Folding may change lengths here, so an offset in the folded text would not fit hay. Instead
  // the rest of the text is folded anew from each code point and its start compared with the
  // needle; the cost grows with the square of the length.
  int32_t i = 0, n = int32_t(hay.size());
  while (i < n) {
    std::string rest = FoldCase(hay.substr(size_t(i)));
    // A rest shorter than the needle compares unequal, so no length test is needed.
    if (rest.compare(0, fn.size(), fn) == 0) return size_t(i);
    UChar32 c;
    U8_NEXT(hay.data(), i, n, c);
    (void)c;
  }
  return std::string_view::npos;
}

// Six fixed ASCII blanks, whatever the C locale. None of them can be a byte of a longer UTF-8
// sequence, so trimming by bytes cannot cut a letter.
static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result points into the caller's text and lives no longer than it. The second loop stops at
// b, so a text of blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsSpace(s[b])) ++b;
  return std::string(s.substr(b));
}
std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsSpace(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}
std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Without skipEmpty, k separators give k + 1 items: "a,,b" gives three, and an empty text gives
// one empty item. Trimming comes before the empty test, so with both flags an item of blanks alone
// is dropped.
std::vector<std::string> Split(std::string_view s, char sep, bool trimItems, bool skipEmpty) {
  std::vector<std::string> r;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    std::string item(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (trimItems) item = Trim(item);
    if (!(skipEmpty && item.empty())) r.push_back(std::move(item));
    if (p == std::string_view::npos) break;
    // After a separator at the very end, start equals the size: find then answers npos and substr
    // an empty item, which ends the list.
    start = p + 1;
  }
  return r;
}

std::string Join(const std::vector<std::string>& items, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) r += sep;
    r += items[i];
  }
  return r;
}

// An empty from has to return at once: it would be found at every position and the loop would not
// advance.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  size_t p = s.find(from);
  if (p == std::string::npos) return s;
  // One pass into a new text: replacing in place moves the whole tail at
  // every match.
  std::string out;
  out.reserve(s.size());
  size_t done = 0;
  // The search goes on in the old text behind the match, so inserted text is not searched again
  // and matches do not overlap: "aaa" with "aa" turned into "b" gives "ba".
  for (; p != std::string::npos; p = s.find(from, done)) {
    out.append(s, done, p - done);
    out.append(to);
    done = p + from.size();
  }
  out.append(s, done, std::string::npos);
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
// The length test must come first; without it the unsigned subtraction would wrap for a suffix
// longer than the text.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool StartsWithText(std::string_view s, std::string_view prefix) {
  std::string fs = FoldCase(s), fp = FoldCase(prefix);
  return StartsWith(fs, fp);
}

// Counts the bytes that do not continue a sequence, without checking that the text is well formed:
// "я1" has three bytes and gives 2.
std::size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Steps over whole letters, a first byte and its continuation bytes, to find the byte range. For
// "Привет", 1, 2 it skips the two bytes of П and copies the next four, "ри". A start past the end
// gives an empty text, a count too large the rest.
std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count) {
  size_t i = 0, cp = 0;
  while (i < s.size() && cp < start) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++cp;
  }
  size_t b = i;
  cp = 0;
  while (i < s.size() && cp < count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++cp;
  }
  return std::string(s.substr(b, i - b));
}

// U8_NEXT gives a negative code point for a malformed sequence. An empty text is valid.
bool IsValidUtf8(std::string_view s) {
  int32_t i = 0, n = int32_t(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string TransliterateText(std::string_view s) {
  // Indexed by the distance from А or а: Ж is 0x0416 - 0x0410 = 6, "zh". Ё and ё lie outside that
  // run and are handled apart. The hard and soft signs have empty entries and vanish.
  static const char* const lower[] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                      "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "", "y", "", "e", "yu",
                                      "ya"};
  std::string out;
  int32_t i = 0, n = int32_t(s.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    const char* t = nullptr;
    bool upper = false;
    if (c >= 0x0410 && c <= 0x042F) {
      t = lower[c - 0x0410];
      upper = true;
    } else if (c >= 0x0430 && c <= 0x044F) {
      t = lower[c - 0x0430];
    } else if (c == 0x0401) {
      t = "e";
      upper = true;
    } else if (c == 0x0451) {
      t = "e";
    }
    if (!t) {
      // Copies the source bytes, not the decoded character, so a malformed sequence passes through
      // unchanged as well.
      out.append(s.data() + start, size_t(i - start));
      continue;
    }
    std::string piece(t);
    // Raises the first Latin letter alone, even inside a word in capitals: ЩИ gives "ShchI".
    if (upper && !piece.empty()) piece[0] = char(piece[0] - 'a' + 'A');
    out += piece;
  }
  return out;
}

namespace {
// A converter of one direction, opened once a thread (opening one reads the
// converter tables: that cost more than converting a field's text).
class TConverter {
 public:
  // grow: the most bytes a byte of the input may become.
  TConverter(const char* to, const char* from, std::size_t grow) : cd_(::iconv_open(to, from)), grow_(grow) {}
  ~TConverter() {
    if (ok()) ::iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  // iconv_open reports failure with the value -1, not with null.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  std::size_t grow() const { return grow_; }

 private:
  iconv_t cd_;
  std::size_t grow_;
};

// Converts between encodings; false when the text does not convert. Both
// encodings keep ASCII as it is.
bool convertText(const TConverter& converter, std::string_view in, std::string& out) {
  // ASCII needs no descriptor, so it converts even when the converter could not be opened.
  if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(in);
    return true;
  }
  if (!converter.ok()) return false;
  iconv_t cd = converter.get();
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state, whatever a failed call left
  // Sized for the worst case, so that a single iconv call is enough: a windows-1251 byte takes up
  // to three bytes of UTF-8, and the other direction does not grow.
  out.assign(in.size() * converter.grow() + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  // iconv stops at the first character it cannot convert, or at a sequence cut off by the end. The
  // part already written is dropped.
  if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
    out.clear();
    return false;
  }
  out.resize(out.size() - dstLeft);
  return true;
}
}  // namespace

// The descriptor carries the state of a conversion, so threads must not share one; hence one for
// each thread.
bool Utf8ToCp1251(std::string_view utf8, std::string& out) {
  thread_local const TConverter converter("WINDOWS-1251", "UTF-8", 1);
  return convertText(converter, utf8, out);
}
bool Cp1251ToUtf8(std::string_view ansi, std::string& out) {
  thread_local const TConverter converter("UTF-8", "WINDOWS-1251", 3);
  return convertText(converter, ansi, out);
}

// ---- Comma text ------------------------------------------------------------

namespace {
// Blanks and control characters, NUL among them, part the items: the
// reader moves past every one.
bool CommaControl(unsigned char c) { return c <= ' '; }
}  // namespace

// Reads item by item, then passes blanks and at most one comma. The text one, "two, 2", gives
// three items: one, then two, 2 without its quotes, then an empty one for the comma at the end.
// Two commas in a row give an empty item between them. A quoted item without its closing quote
// runs to the end of the text.
std::vector<std::string> CommaTextToStrings(const std::string& text) {
  std::vector<std::string> items;
  const std::size_t n = text.size();
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  while (p < n && CommaControl(at(p))) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const std::size_t start = p;
      while (p < n && at(p) > ' ' && text[p] != ',') ++p;
      item = text.substr(start, p - start);
    }
    items.push_back(std::move(item));
    while (p < n && CommaControl(at(p))) ++p;
    if (p < n && text[p] == ',') {
      // The outer loop ends with the text, so the empty item after a last comma has to be added
      // here. The comma must be the very last byte: blanks behind it mean no further item.
      if (p + 1 == n) items.emplace_back();
      do ++p;
      while (p < n && CommaControl(at(p)));
    }
  }
  return items;
}

// Writes a form that CommaTextToStrings reads back as the same items. A single empty item needs
// its pair of quotes, because an empty text reads as no items at all.
std::string StringsToCommaText(const std::vector<std::string>& items) {
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    bool quote = false;
    // Taken as unsigned: with a signed char the bytes of Cyrillic letters would be negative, count
    // as control characters and force quotes.
    for (unsigned char c : s)
      if (c <= ' ' || c == '"' || c == ',') {
        quote = true;
        break;
      }
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace vt
