#pragma once
// Text routines over UTF-8: Cyrillic-aware case mapping and comparison
// (ICU), trimming, splitting, comma text.

#include <string>
#include <string_view>
#include <vector>

namespace vt {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case-folded form of a text: two texts equal ignoring case have one key.
// The one case fold of the system: ASCII and the basic Cyrillic letters are
// folded in place, any other text by ICU as a whole.
std::string FoldCase(std::string_view s);
// The same into a buffer that is reused between calls (no allocation once
// it is large enough).
void FoldCaseInto(std::string_view s, std::string& out);
bool SameText(std::string_view a, std::string_view b);
// Case-insensitive order: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
// Locale order of the user's language (Russian collation), case-sensitive
// or not.
int CompareLocale(std::string_view a, std::string_view b, bool ignoreCase = false);
// Case-insensitive substring search; npos when absent.
std::size_t PosText(std::string_view needle, std::string_view hay);

// The one trim of the system: blanks are ' ', tab, CR, LF, FF and VT.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep, bool trimItems = false, bool skipEmpty = false);
std::string Join(const std::vector<std::string>& items, std::string_view sep);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
bool StartsWithText(std::string_view s, std::string_view prefix);  // ignoring case

// Characters (code points), not bytes.
std::size_t Utf8Length(std::string_view s);
std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count);  // 0-based
bool IsValidUtf8(std::string_view s);

// The one windows-1251 converter of the system (iconv). False when the text
// holds a character outside the code page (or a byte that is no character
// of it); out is then undefined.
bool Utf8ToCp1251(std::string_view utf8, std::string& out);
bool Cp1251ToUtf8(std::string_view ansi, std::string& out);

// Latin transliteration of Russian text (Ж -> Zh, Щ -> Shch ...), other
// characters kept.
std::string TransliterateText(std::string_view s);

// Comma text.
// Items of a comma text: separated by commas or blanks (control characters
// count as blanks); an item in double quotes keeps commas and blanks, a
// doubled quote in it is one quote. A comma at the very end gives a last
// empty item.
std::vector<std::string> CommaTextToStrings(const std::string& text);
// Joins items with commas; an item holding a blank, control character,
// comma or double quote is written in quotes with its quotes doubled.
std::string StringsToCommaText(const std::vector<std::string>& items);

}  // namespace vt
