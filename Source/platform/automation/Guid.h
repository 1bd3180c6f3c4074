#pragma once
// TGuid: the 128-bit identity of interfaces, classes and libraries of the
// component layer, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// Parsing is constexpr, so identities given as text are checked by the
// compiler.

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt {

struct TGuid {
  std::uint32_t d1 = 0;
  std::uint16_t d2 = 0;
  std::uint16_t d3 = 0;
  std::array<std::uint8_t, 8> d4{};

  // Reads "{8-4-4-4-12}" (braces optional, hex digits in either case);
  // raises std::invalid_argument for any other text.
  static constexpr TGuid Parse(std::string_view text) {
    if (text.size() == 38) {
      if (text.front() != '{' || text.back() != '}') throw std::invalid_argument("bad GUID text");
      text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
      throw std::invalid_argument("bad GUID text");
    TGuid g;
    g.d1 = static_cast<std::uint32_t>(hex(text, 0, 8));
    g.d2 = static_cast<std::uint16_t>(hex(text, 9, 4));
    g.d3 = static_cast<std::uint16_t>(hex(text, 14, 4));
    g.d4[0] = static_cast<std::uint8_t>(hex(text, 19, 2));
    g.d4[1] = static_cast<std::uint8_t>(hex(text, 21, 2));
    for (int i = 0; i < 6; ++i) g.d4[2 + i] = static_cast<std::uint8_t>(hex(text, 24 + 2 * i, 2));
    return g;
  }
  // False (and out untouched) when the text is not a GUID.
  static bool TryParse(std::string_view text, TGuid& out) noexcept;

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex digits.
  std::string ToString() const;
  constexpr bool IsNull() const noexcept { return *this == TGuid{}; }

  friend constexpr bool operator==(const TGuid& a, const TGuid& b) noexcept {
    return a.d1 == b.d1 && a.d2 == b.d2 && a.d3 == b.d3 && a.d4 == b.d4;
  }
  friend constexpr bool operator!=(const TGuid& a, const TGuid& b) noexcept { return !(a == b); }
  friend constexpr bool operator<(const TGuid& a, const TGuid& b) noexcept {
    if (a.d1 != b.d1) return a.d1 < b.d1;
    if (a.d2 != b.d2) return a.d2 < b.d2;
    if (a.d3 != b.d3) return a.d3 < b.d3;
    return a.d4 < b.d4;
  }
  std::size_t Hash() const noexcept;

 private:
  static constexpr std::uint64_t hex(std::string_view s, std::size_t pos, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      char c = s[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) throw std::invalid_argument("bad GUID text");
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
  }
};

// The nil identity.
inline constexpr TGuid GUID_NULL{};

}  // namespace vt

template <>
struct std::hash<vt::TGuid> {
  std::size_t operator()(const vt::TGuid& g) const noexcept { return g.Hash(); }
};
