#pragma once
// The toolbox of small string, number, variant and interface routines:
// escapes that keep multi-line text on one line, locale-aware comparisons
// and searches, name=value splitting, filter composition, variant arrays as
// argument lists, interface queries with a readable failure, the test that
// tells an Oracle connection text from an InterBase database path, GUID
// text, and rounding to a number of decimals. Free functions without state.
//
// Texts are UTF-8; positions and lengths count characters (code points).
// "Ignoring case" is the Cyrillic-aware comparison of platform/text.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

// ---- Numbers ---------------------------------------------------------------

// Converts a number text (a point or a comma as the decimal separator,
// surrounding blanks ignored). False when the text is no number or its value
// is not a finite double (1e400); never raises.
bool TryStrToFloat(std::string_view text, double& value);
// The number of the text, or def when TryStrToFloat fails.
double StrToFloatDef(std::string_view text, double def);
// False for infinities and not-a-numbers.
bool IsNumber(double value) noexcept;

// x multiplied by ten count times, or divided by ten -count times when count
// is negative; every step in extended precision (the power of ten is never
// formed by itself).
long double FMul10(std::int8_t count, long double x) noexcept;
// 1 for x > 0, -1 for x < 0, 0 otherwise.
int Sgn(long double x) noexcept;
// Rounds value to digits decimals (negative digits: tens, hundreds ...),
// halves away from zero. A positive tolerance (in units of the last kept
// decimal) makes values that fall short of a half by less than it round
// away as well; a negative tolerance t is relative: 10^Round(t) * |value|
// expressed in units of the last kept decimal, dropped when that is 0.1 or
// more. RoundToA(2, 2.675, 0) is 2.67 (the double lies below the half);
// RoundToA(2, 2.675, 1e-6) is 2.68.
long double RoundToA(std::int8_t digits, long double value, long double tolerance) noexcept;
// The double nearest RoundToA(digits, value, tolerance), bit for bit; one to
// three decimals of a value below 2^53 units of the last decimal take one
// multiplication and one division instead of a step per decimal each way.
double RoundDoubleToA(std::int8_t digits, double value, long double tolerance) noexcept;

// ---- Bits ------------------------------------------------------------------

// Bit 0..31 of value; bits outside that range are never set.
bool GetBitFlag(std::uint32_t value, int bit) noexcept;
void SetBitFlag(std::uint32_t& value, int bit, bool on) noexcept;

// ---- Texts -----------------------------------------------------------------

// One-line form of a text: carriage return -> "\n", line feed dropped,
// "\" -> "\\", "•" -> "\i", "©" -> "\c", "®" -> "\r".
std::string StrToSlash(std::string_view text);
// Reverse of StrToSlash; "\n" gives carriage return and line feed. A
// backslash before any other character is kept with it, and a backslash at
// the very end is kept.
std::string SlashToStr(std::string_view text);

// Comparison of two texts, -1, 0 or 1. flags < 0: ordinal, ignoring ASCII
// case when bit 0 is set. flags >= 0: the user locale's order, ignoring case
// when bit 0 (the locale's ignore-case flag) is set.
int CmpString(std::string_view s1, std::string_view s2, int flags);

// The text before the first "=", the whole text when it has none.
std::string GetStrName(std::string_view text);
// The text after the first "="; without one, the whole text when whole is
// true, else "".
std::string GetStrValue(std::string_view text, bool whole);

// 1-based position of the last occurrence of sub in text that begins at or
// before position start (start < 0: anywhere); case-sensitive. 0 when sub is
// empty, start is 0, the text is shorter than start, or nothing is found.
int LastPos(std::string_view sub, std::string_view text, int start = -1);

// Equal length and equal ignoring case.
bool TextEqual(std::string_view a, std::string_view b);
// Replaces every occurrence of oldText (ignoring case) by newText.
void ReplaceText(std::string& text, std::string_view oldText, std::string_view newText);
// Each character of text found in from at position k is replaced by the
// character of to at position k, or deleted when to has no position k.
std::string ReplaceChars(std::string_view text, std::string_view from, std::string_view to);
// First index 0..high whose entry equals text ignoring case, -1 when none
// (high is clipped to the table).
int StringIndex(std::string_view text, const std::vector<std::string>& table, int high);
int StringIndex(std::string_view text, const std::vector<std::string>& table);
// The same with TextEqual.
int TextIndex(std::string_view text, const std::vector<std::string>& table, int high);
int TextIndex(std::string_view text, const std::vector<std::string>& table);

// Appends one or two bytes to a text buffer whose size is its capacity and
// whose first used bytes are filled; the buffer grows in steps of 256 when
// full. The caller cuts the buffer to used at the end.
void SBChar(std::string& buffer, char c, int& used);
void SBChar(std::string& buffer, char c1, char c2, int& used);

// Joins two filter texts: the filter when the condition is empty, the
// condition when the filter is empty, else "(condition) op (filter)". Both
// parts are filter texts already made by code; values from outside reach a
// filter only through the condition constructor's bound parameters.
std::string AddFilter(std::string_view condition, std::string_view filter, std::string_view op);

// ---- Variants --------------------------------------------------------------

// Number of elements of dimension 1 of an array variant (high - low + 1).
// Arrays have one dimension; another dimension or a value that is no array
// raises EIllegalArgumentException.
int VarLength(const Variant& value, int dimension = 1);
// The integer of the value, def when it is empty or null.
int VarToInt(const Variant& value, int def);

// One element of an argument list (as formatting routines take them).
struct TVarRec {
  enum Kind : std::uint8_t { vtInteger, vtBoolean, vtString, vtExtended, vtVariant };
  Kind kind = vtVariant;
  Variant value;
  long double extended = 0;  // vtExtended
};
// Flags of Var2Rec / VarArray2VarRecs.
inline constexpr int v2rUnpack = 1;  // simple types become typed elements
inline constexpr int v2rCopy = 2;    // the element owns its data
inline constexpr int v2rKeepLocked = 4;

// Fills one argument element: with v2rUnpack, integers that fit 32 bits,
// booleans and texts become typed elements, floating-point values extended
// elements (only with v2rCopy); everything else a variant element.
TVarRec Var2Rec(const Variant& value, int flags);
// -1 unless the value is an array; otherwise args gets one element per array
// element (Var2Rec) and the count is returned.
int VarArray2VarRecs(const Variant& value, int flags, std::vector<TVarRec>& args);

// ---- Interfaces ------------------------------------------------------------

// The message of a failed interface query: "Объект не поддерживает
// интерфейс <name>", preceded by "Объект не задан. " when there is no
// object.
std::string NoInterfaceMessage(const IInterface* obj, const std::string& name);
// Raises vt::Exception with NoInterfaceMessage; an empty name is replaced by
// the name of the interface type.
[[noreturn]] void RaiseNoInterface(const IInterface* obj, const std::string& name, const std::type_info& itf);
// The object as interface T; raises (RaiseNoInterface) when the object is nil
// or does not answer T.
template <class T, class U>
Ptr<T> QueryItf(const Ptr<U>& obj, const std::string& name = "") {
  Ptr<T> r = Query<T>(obj);
  if (!r) RaiseNoInterface(obj ? dynamic_cast<const IInterface*>(obj.get()) : nullptr, name, typeid(T));
  return r;
}

// ---- Connections and identifiers -------------------------------------------

// True, with the server (before the first "\") and the upper-cased schema
// (after it), when the database name is an Oracle connection text: not
// empty, not ending in ".GDB", not beginning with "\\", without ":" and with
// a "\". False otherwise (server and schema are then left empty).
bool IsOracleStr(std::string_view databaseName, std::string& server, std::string& schema);
bool IsOracleStr(std::string_view databaseName);

// A new GUID as 36 lower-case characters without braces (8-4-4-4-12).
std::string GenerateUUID();

}  // namespace vt
