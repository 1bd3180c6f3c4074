#include "platform/text/NearestNames.h"

#include <algorithm>
#include <utility>

#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr std::size_t kLongestName = 1000;

// The code points of a text in upper case, for comparing names.
std::u32string NameLetters(const std::string& text) {
  const std::string s = UpperCase(text);
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    char32_t cp = len == 1 ? c : c & (0x3f >> (len - 1));
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out += cp;
    i += len;
  }
  return out;
}

// Edits (insertions, deletions, replacements) that turn a into b.
std::size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& given, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::u32string g = NameLetters(given);
  // A text far longer than any name is near none: it is not compared
  // letter by letter (that would cost its length times each name's).
  if (g.size() > kLongestName) return {};
  const std::size_t limit = std::max<std::size_t>(2, g.size() / 3);
  // Nearest first; of those as near, the one closest in length.
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::string>> near;
  for (const std::string& name : names) {
    const std::u32string letters = NameLetters(name);
    // Names far longer or shorter are more edits away than the limit.
    const std::size_t gap = letters.size() > g.size() ? letters.size() - g.size() : g.size() - letters.size();
    const bool holds = !g.empty() && (letters.find(g) != std::u32string::npos ||
                                      (g.find(letters) != std::u32string::npos && letters.size() > 3));
    const std::size_t d = holds ? (letters == g ? 0 : 1) : gap > limit ? gap : EditDistance(g, letters);
    if (d <= limit) near.emplace_back(std::make_pair(d, gap), name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& [d, name] : near)
    if (out.size() < most && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

}  // namespace vt
