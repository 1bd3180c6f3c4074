/*
 * Gives GUIDs their text form and hash, and wraps the throwing Parse for callers that prefer a yes
 * or no.
 */
#include "platform/automation/Guid.h"

#include <cstdio>

namespace vt {

bool TGuid::TryParse(std::string_view text, TGuid& out) noexcept {
  try {
    out = Parse(text);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

std::string TGuid::ToString() const {
  // The text takes 38 characters and a terminator, so 40 bytes hold it uncut.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(d1), unsigned(d2),
                unsigned(d3), d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
  return buf;
}

std::size_t TGuid::Hash() const noexcept {
  std::size_t h = d1;
  h = h * 1000003u ^ d2;
  h = h * 1000003u ^ d3;
  for (auto b : d4) h = h * 131u ^ b;
  return h;
}

}  // namespace vt
