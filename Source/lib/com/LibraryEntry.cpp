// Library entry of Vantor: the server name and the start of the library
// inside the host process.

#include "lib/com/LibraryEntry.h"

#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr const char* kServerName = "Vozadi";
bool g_initialized = false;
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

VT_EXPORT int VtLibraryInitialize() {
  try {
    if (!g_initialized) {
      vt::SystemProperties::Set("Vozadi.Загружена", "1");
      g_initialized = true;
    }
    return 0;
  } catch (const std::exception& e) {
    vt::LogEvent(std::string("Vozadi: ") + e.what(), vt::llError, 0);
    return 1;
  }
}

VT_EXPORT void VtLibraryFinalize() { g_initialized = false; }
