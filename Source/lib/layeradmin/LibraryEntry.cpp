// Library entry of the layer-administration library.

#include "lib/com/LibraryEntry.h"

#include "lib/com/ComProbe.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/ObjectFactory.h"

namespace {
constexpr const char* kServerName = "mirvel";
bool g_started = false;

// The component classes of the library, registered by ProgID "mirvel.<class>".
void RegisterComClasses() {
  vt::RegisterComProbe(kServerName, vt::TGuid::Parse("{7D3E1A55-96B4-4C0F-A8E1-3B5F2D9C6A70}"));
}
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

VT_EXPORT int VtLibraryInitialize() {
  return vt::RunLibraryStart(kServerName, g_started, [] {
    vt::SystemProperties::Set("mirvel.Загружена", "1");
    RegisterComClasses();
  });
}

VT_EXPORT void VtLibraryFinalize() {
  vt::ClassRegistry().UnregisterServer(kServerName);
  g_started = false;
}
