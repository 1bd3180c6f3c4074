#pragma once
// A number of the process's object factories: it changes whenever a name
// factory's entries change (a name registered, replaced or unregistered, a
// factory emptied) or a named factory is registered or unregistered. What
// was worked out from the names the factories answer holds while it stays.

#include <cstdint>

namespace vt {

std::uint64_t FactoryEntryChanges();

}  // namespace vt
