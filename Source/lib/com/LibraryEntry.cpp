// Library entry of Vantor: the server name and the start of the library
// inside the host process.

#include "lib/com/LibraryEntry.h"

#include "platform/core/ObjectFactory.h"

namespace {
constexpr const char* kServerName = "Vozadi";
bool g_started = false;
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

VT_EXPORT int VtLibraryInitialize() {
  return vt::RunLibraryStart(kServerName, g_started, [] { vt::SystemProperties::Set("Vozadi.Загружена", "1"); });
}

VT_EXPORT void VtLibraryFinalize() { g_started = false; }
