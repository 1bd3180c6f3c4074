/*
 * Converts, rounds, escapes, compares and searches values, keeping no state of its own between
 * calls. LastPos, ReplaceText and ReplaceChars rest on CharOffsets, whose table of character
 * starts lets them work on bytes and still cut or count whole characters. StrToSlash and
 * SlashToStr write through SBChar into a buffer longer than its content, so both must cut it to
 * used before they return. RoundToA scales in steps of FMul10, and RoundDoubleToA falls back on it
 * when its shorter way does not hold.
 */
#include "lib/foundation/GeneralUtils.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/expr/DateUtils.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Byte offsets of the characters of a UTF-8 text, plus the text's size at
// the end (so that entry k..k+1 is character k).
std::vector<std::size_t> CharOffsets(std::string_view s) {
  std::vector<std::size_t> r;
  r.reserve(s.size() + 1);
  // A byte of the form 10xxxxxx continues a character and any other begins one, so "аб" (4 bytes)
  // gives 0, 2 and the closing 4. An empty text gives the single entry 0.
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  r.push_back(s.size());
  return r;
}

// The pieces are views into s, so the text behind s must outlive the result.
std::vector<std::string_view> Chars(std::string_view s) {
  auto off = CharOffsets(s);
  std::vector<std::string_view> r;
  r.reserve(off.size() - 1);
  for (std::size_t k = 0; k + 1 < off.size(); ++k) r.push_back(s.substr(off[k], off[k + 1] - off[k]));
  return r;
}

int Sign(int v) noexcept { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The three characters with one-letter escapes.
constexpr std::string_view kBullet = "\xE2\x80\xA2";     // •
constexpr std::string_view kCopyright = "\xC2\xA9";      // ©
constexpr std::string_view kRegistered = "\xC2\xAE";     // ®

void SBText(std::string& buffer, std::string_view s, int& used) {
  for (char c : s) SBChar(buffer, c, used);
}

}  // namespace

// ---- Numbers ---------------------------------------------------------------

bool TryStrToFloat(std::string_view text, double& value) {
  double d = 0;
  if (!TryTextToFloat(text, d) || !std::isfinite(d)) return false;
  value = d;
  return true;
}

double StrToFloatDef(std::string_view text, double def) {
  double d;
  return TryStrToFloat(text, d) ? d : def;
}

bool IsNumber(double value) noexcept { return std::isfinite(value); }

long double FMul10(std::int8_t count, long double x) noexcept {
  // The count is widened to int before the minus, so -128 runs 128 divisions; a count of 0 returns
  // x unchanged.
  if (count > 0)
    for (int i = 0; i < count; ++i) x = x * 10.0L;
  else
    for (int i = 0; i < -count; ++i) x = x / 10.0L;
  return x;
}

int Sgn(long double x) noexcept { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

long double RoundToA(std::int8_t digits, long double value, long double tolerance) noexcept {
  if (tolerance < 0) {
    // Relative tolerance: a power of ten of the value, in units of the last
    // kept decimal. The exponent is rounded half to even.
    long double exponent = std::nearbyint(tolerance);
    if (exponent < -127) exponent = -127;
    if (exponent > 127) exponent = 127;
    // With digits 2, value 2.675 and tolerance -15 this gives 2.675e-15 * 100 = 2.675e-13 of a
    // unit. For the value 1e14 it gives 10 units, which would shift the result by whole units, so
    // the next line drops it.
    tolerance = FMul10(digits, std::fabs(value) * FMul10(static_cast<std::int8_t>(exponent), 1.0L));
    if (tolerance >= 0.1L) tolerance = 0;
  }
  if (digits == 0) return std::trunc(value + Sgn(value) * (tolerance + 0.5L));
  long double v = FMul10(digits, value);
  // Adding the half with the sign of v and then cutting toward zero treats both signs alike. For
  // 1250 with digits -2 and no tolerance, v is 12.5, the sum is 13 and scaling back gives 1300;
  // -1250 gives -1300.
  long double r = std::trunc(v + Sgn(v) * (tolerance + 0.5L));
  // -(-128) does not fit the count: one step of ten first.
  if (digits == -128) return FMul10(127, FMul10(1, r));
  return FMul10(static_cast<std::int8_t>(-digits), r);
}

double RoundDoubleToA(std::int8_t digits, double value, long double tolerance) noexcept {
  if (digits >= 1 && digits <= 3 && tolerance >= 0) {
    // A double times 10, 100 or 1000 is exact in extended precision, as is
    // each step of ten RoundToA takes. Divided back, an integer r below 2^53
    // gives r / 10^digits, which is never halfway between two doubles and
    // lies farther from such a point than the steps of ten (each rounded to
    // 64 bits) can move it: the division by 10^digits rounded once to a
    // double gives the same double.
    static constexpr long double kUp[] = {1.0L, 10.0L, 100.0L, 1000.0L};
    static constexpr double kDown[] = {1.0, 10.0, 100.0, 1000.0};
    const long double v = value * kUp[digits];
    const long double r = std::trunc(v + Sgn(v) * (tolerance + 0.5L));
    // Infinities and not-a-numbers fail this test as well and take the long way. On the short way
    // 0.25 with digits 1 goes to 2.5, then 3, then 3 / 10 = 0.3.
    if (std::fabs(r) < 0x1p53L) return static_cast<double>(r) / kDown[digits];
  }
  return static_cast<double>(RoundToA(digits, value, tolerance));
}

// ---- Bits ------------------------------------------------------------------

bool GetBitFlag(std::uint32_t value, int bit) noexcept {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits are
  // answered before the shift.
  if (bit < 0 || bit > 31) return false;
  return (value >> bit) & 1u;
}

void SetBitFlag(std::uint32_t& value, int bit, bool on) noexcept {
  if (bit < 0 || bit > 31) return;
  if (on)
    value |= (1u << bit);
  else
    value &= ~(1u << bit);
}

// ---- Texts -----------------------------------------------------------------

void SBChar(std::string& buffer, char c, int& used) {
  // The share used / 64 makes the step grow with the text: a full buffer of 256 asks for 516, cut
  // to 512, while one of 16384 grows to 16896.
  if (used + 1 > static_cast<int>(buffer.size())) buffer.resize(static_cast<std::size_t>((used + used / 64 + 256) & ~255));
  buffer[static_cast<std::size_t>(used++)] = c;
}

void SBChar(std::string& buffer, char c1, char c2, int& used) {
  if (used + 2 > static_cast<int>(buffer.size())) buffer.resize(static_cast<std::size_t>((used + used / 64 + 257) & ~255));
  buffer[static_cast<std::size_t>(used++)] = c1;
  buffer[static_cast<std::size_t>(used++)] = c2;
}

std::string StrToSlash(std::string_view text) {
  std::string buf;
  int used = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::string_view rest = text.substr(i);
    char c = text[i];
    if (c == '\r') {
      SBChar(buf, '\\', 'n', used);
    } else if (c == '\n') {
      // dropped: the carriage return stands for the line break
    } else if (c == '\\') {
      SBChar(buf, '\\', '\\', used);
    } else if (rest.starts_with(kBullet)) {
      SBChar(buf, '\\', 'i', used);
      i += kBullet.size();
      continue;
    } else if (rest.starts_with(kCopyright)) {
      SBChar(buf, '\\', 'c', used);
      i += kCopyright.size();
      continue;
    } else if (rest.starts_with(kRegistered)) {
      SBChar(buf, '\\', 'r', used);
      i += kRegistered.size();
      continue;
    } else {
      // Other multi-byte characters pass through one byte at a time and stay intact: their bytes
      // are all 0x80 or above, so none equals a backslash or a line break.
      SBChar(buf, c, used);
    }
    ++i;
  }
  buf.resize(static_cast<std::size_t>(used));
  return buf;
}

std::string SlashToStr(std::string_view text) {
  std::string buf;
  int used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      SBChar(buf, c, used);
      continue;
    }
    // The escape letter is consumed with its backslash, so two backslashes followed by n give one
    // backslash and the letter n, not a line break.
    char n = text[++i];
    switch (n) {
      case '\\': SBChar(buf, '\\', used); break;
      case 'n': SBChar(buf, '\r', '\n', used); break;
      case 'c': SBText(buf, kCopyright, used); break;
      case 'i': SBText(buf, kBullet, used); break;
      case 'r': SBText(buf, kRegistered, used); break;
      default: SBChar(buf, '\\', n, used); break;
    }
  }
  buf.resize(static_cast<std::size_t>(used));
  return buf;
}

int CmpString(std::string_view s1, std::string_view s2, int flags) {
  if (flags < 0) {
    // Bit 0 is read from the two's complement form, so flags of -1 ignore ASCII case and -2
    // compares strictly.
    if (flags & 1) {
      std::size_t n = std::min(s1.size(), s2.size());
      for (std::size_t i = 0; i < n; ++i) {
        auto a = static_cast<unsigned char>(s1[i]), b = static_cast<unsigned char>(s2[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b) return a < b ? -1 : 1;
      }
      return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
    }
    return Sign(s1.compare(s2));
  }
  return Sign(CompareLocale(s1, s2, (flags & 1) != 0));
}

std::string GetStrName(std::string_view text) {
  auto p = text.find('=');
  return std::string(p == std::string_view::npos ? text : text.substr(0, p));
}

std::string GetStrValue(std::string_view text, bool whole) {
  // Only the first "=" splits: "a=b=c" gives the value "b=c", and "a=" gives an empty value even
  // when whole is true.
  auto p = text.find('=');
  if (p == std::string_view::npos) return whole ? std::string(text) : std::string();
  return std::string(text.substr(p + 1));
}

int LastPos(std::string_view sub, std::string_view text, int start) {
  if (sub.empty() || start == 0) return 0;
  auto off = CharOffsets(text);
  int length = static_cast<int>(off.size()) - 1;
  if (start > 0 && length < start) return 0;
  // rfind counts in bytes, so start becomes the byte where that character begins; a match may
  // begin there and run past it.
  std::size_t limit = start < 0 ? std::string_view::npos : off[static_cast<std::size_t>(start - 1)];
  auto p = text.rfind(sub, limit);
  if (p == std::string_view::npos) return 0;
  // Turns the byte offset back into a character position. In "абаб" the last "аб" lies at byte 4,
  // which is entry 2 of the table, so the answer is 3.
  auto it = std::lower_bound(off.begin(), off.end(), p);
  return static_cast<int>(it - off.begin()) + 1;
}

bool TextEqual(std::string_view a, std::string_view b) {
  return Utf8Length(a) == Utf8Length(b) && SameText(a, b);
}

void ReplaceText(std::string& text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty() || text.empty()) return;
  auto off = CharOffsets(text);
  std::size_t n = Utf8Length(oldText);
  std::size_t chars = off.size() - 1;
  std::string folded = FoldCase(oldText);
  std::string r;
  r.reserve(text.size());
  std::size_t k = 0;
  while (k < chars) {
    if (k + n <= chars) {
      std::string_view cand(text.data() + off[k], off[k + n] - off[k]);
      if (FoldCase(cand) == folded) {
        r += newText;
        // Skipping the whole match keeps matches from overlapping, and newText is not searched
        // again: "aaa" with "aa" replaced by "b" becomes "ba".
        k += n;
        continue;
      }
    }
    r.append(text, off[k], off[k + 1] - off[k]);
    ++k;
  }
  text = std::move(r);
}

std::string ReplaceChars(std::string_view text, std::string_view from, std::string_view to) {
  auto src = Chars(text);
  auto f = Chars(from);
  auto t = Chars(to);
  std::string r;
  r.reserve(text.size());
  for (auto c : src) {
    auto it = std::find(f.begin(), f.end(), c);
    if (it == f.end()) {
      r += c;
      continue;
    }
    // When from repeats a character, its first position counts. With from "abc" and to "xy", c has
    // no partner and is deleted.
    auto k = static_cast<std::size_t>(it - f.begin());
    if (k < t.size()) r += t[k];
  }
  return r;
}

int StringIndex(std::string_view text, const std::vector<std::string>& table, int high) {
  // The size is cast to int before 1 is taken off, so an empty table gives -1 and the loop does
  // not run.
  int last = std::min(high, static_cast<int>(table.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (SameText(text, table[static_cast<std::size_t>(i)])) return i;
  return -1;
}

int StringIndex(std::string_view text, const std::vector<std::string>& table) {
  return StringIndex(text, table, static_cast<int>(table.size()) - 1);
}

int TextIndex(std::string_view text, const std::vector<std::string>& table, int high) {
  int last = std::min(high, static_cast<int>(table.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (TextEqual(text, table[static_cast<std::size_t>(i)])) return i;
  return -1;
}

int TextIndex(std::string_view text, const std::vector<std::string>& table) {
  return TextIndex(text, table, static_cast<int>(table.size()) - 1);
}

std::string AddFilter(std::string_view condition, std::string_view filter, std::string_view op) {
  if (condition.empty()) return std::string(filter);
  if (filter.empty()) return std::string(condition);
  std::string r;
  r.reserve(condition.size() + filter.size() + op.size() + 6);
  // The parentheses keep each part whole whatever operators it holds: "a=1 OR b=2" joined with
  // "c=3" by AND gives "(a=1 OR b=2) AND (c=3)".
  r += '(';
  r += condition;
  r += ") ";
  r += op;
  r += " (";
  r += filter;
  r += ')';
  return r;
}

// ---- Variants --------------------------------------------------------------

int VarLength(const Variant& value, int dimension) {
  if (!value.IsArray())
    throw EIllegalArgumentException("VtrUtils", "VarLength", "значение не является массивом");
  if (dimension != 1)
    throw EIllegalArgumentException("VtrUtils", "VarLength", "у массива нет измерения " + std::to_string(dimension));
  return value.ArrayHigh() - value.ArrayLow() + 1;
}

int VarToInt(const Variant& value, int def) { return value.IsClear() ? def : value.AsInt(); }

TVarRec Var2Rec(const Variant& value, int flags) {
  TVarRec r;
  // The full value is kept whatever kind is chosen below; extended is filled only for vtExtended.
  r.value = value;
  if (flags & v2rUnpack) {
    switch (value.type()) {
      case VarType::Integer: {
        std::int64_t i = value.AsInt64();
        if (i >= INT32_MIN && i <= INT32_MAX) r.kind = TVarRec::vtInteger;
        break;
      }
      case VarType::Boolean: r.kind = TVarRec::vtBoolean; break;
      case VarType::String: r.kind = TVarRec::vtString; break;
      case VarType::Float:
        if (flags & v2rCopy) {
          r.kind = TVarRec::vtExtended;
          r.extended = value.AsDouble();
        }
        break;
      default: break;
    }
  }
  return r;
}

int VarArray2VarRecs(const Variant& value, int flags, std::vector<TVarRec>& args) {
  // Returning before args is touched leaves the caller's list as it was; an empty array clears it
  // and returns 0.
  if (!value.IsArray()) return -1;
  args.clear();
  args.reserve(static_cast<std::size_t>(value.ArrayCount()));
  for (int i = value.ArrayLow(); i <= value.ArrayHigh(); ++i) args.push_back(Var2Rec(value.At(i), flags));
  return static_cast<int>(args.size());
}

// ---- Interfaces ------------------------------------------------------------

std::string NoInterfaceMessage(const IInterface* obj, const std::string& name) {
  std::string msg = "Объект не поддерживает интерфейс " + name;
  return obj ? msg : "Объект не задан. " + msg;
}

void RaiseNoInterface(const IInterface* obj, const std::string& name, const std::type_info& itf) {
  std::string n = name;
  if (n.empty()) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(itf.name(), nullptr, nullptr, &status), std::free);
    n = status == 0 && d ? d.get() : itf.name();
    auto p = n.rfind("::");
    if (p != std::string::npos) n = n.substr(p + 2);
  }
  throw Exception(NoInterfaceMessage(obj, n));
}

// ---- Connections and identifiers -------------------------------------------

bool IsOracleStr(std::string_view databaseName, std::string& server, std::string& schema) {
  // Both results are cleared before databaseName is read, so it must not be a view into server or
  // schema.
  server.clear();
  schema.clear();
  if (databaseName.empty()) return false;
  std::string upper = UpperCase(databaseName);
  // The file forms are ruled out before the backslash is looked for; otherwise the relative path
  // "data\base.gdb" would pass as server "data". A text such as "srv\main" gets through and gives
  // "srv" and "MAIN".
  if (upper.size() > 4 && EndsWith(upper, ".GDB")) return false;
  if (StartsWith(databaseName, "\\\\")) return false;
  if (databaseName.find(':') != std::string_view::npos) return false;
  auto p = databaseName.find('\\');
  if (p == std::string_view::npos) return false;
  server = std::string(databaseName.substr(0, p));
  schema = UpperCase(databaseName.substr(p + 1));
  return true;
}

bool IsOracleStr(std::string_view databaseName) {
  std::string server, schema;
  return IsOracleStr(databaseName, server, schema);
}

std::string GenerateUUID() {
  std::string s = GUIDToStr(NewGUID());  // {XXXXXXXX-...}
  s = s.substr(1, s.size() - 2);
  for (auto& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace vt
