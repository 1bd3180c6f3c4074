// Library entry of the layer-administration library.

#include "lib/com/LibraryEntry.h"

#include "platform/core/ObjectFactory.h"

namespace {
constexpr const char* kServerName = "mirvel";
bool g_started = false;
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

VT_EXPORT int VtLibraryInitialize() {
  return vt::RunLibraryStart(kServerName, g_started, [] { vt::SystemProperties::Set("mirvel.Загружена", "1"); });
}

VT_EXPORT void VtLibraryFinalize() { g_started = false; }
