// Library entry of Vantor: the server name and the start of the library
// inside the host process.

#include "lib/com/LibraryEntry.h"

#include "lib/com/CoreBaseModule.h"
#include "lib/com/EncodingModule.h"
#include "lib/com/ImportModule.h"
#include "lib/com/LMInstallModule.h"
#include "lib/com/LayersDataFlowModule.h"
#include "lib/com/LocksModule.h"
#include "lib/com/OpsModule.h"
#include "lib/com/StatesModule.h"
#include "lib/com/VersionsModule.h"
#include "lib/com/ViewsModule.h"

#include "lib/com/AttachedFilesViewer.h"
#include "lib/com/ComProbe.h"
#include "lib/com/LayersMan.h"
#include "lib/com/ParamEventsHandlers.h"
#include "lib/com/ReportDereferences.h"
#include "lib/com/VizaZover.h"
#include "lib/com/VozadiTypeLib.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/ObjectFactory.h"

namespace {
constexpr const char* kServerName = "Vozadi";
bool g_started = false;

// The component classes of the library, registered by ProgID "Vozadi.<class>".
void RegisterComClasses() {
  vt::RegisterComProbe(kServerName, vt::TGuid::Parse("{7D3E1A54-96B4-4C0F-A8E1-3B5F2D9C6A70}"));
  vt::vz::RegisterLayersManClasses();
  vt::vz::RegisterParamEventsHandlers();
  // The executors ask the modules in this order for the type of an object
  // that comes without a declared one: the version entities of "Versions"
  // and the record documents, operation records and import definitions of
  // "States", "Ops" and "Import" (entities of CoreBase's kind with members
  // of their own) before CoreBase.
  vt::RegisterVersionsModule();
  vt::RegisterViewsModule();
  vt::RegisterLocksModule();
  vt::RegisterStatesModule();
  vt::RegisterOpsModule();
  vt::RegisterImportModule();
  vt::RegisterCoreBaseModule();
  vt::RegisterLayersDataFlowModule();
  vt::RegisterEncodingModule();
  vt::RegisterLMInstallModule();
  vt::vz::RunComClassRegistrations();
  // The report dereference object the layers manager makes for GetMapper.
  vt::RegisterReportDereferences();
  vt::vz::RegisterAttachedFilesViewer();
}
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

VT_EXPORT int VtLibraryInitialize() {
  return vt::RunLibraryStart(kServerName, g_started, [] {
    vt::SystemProperties::Set("Vozadi.Загружена", "1");
    vt::RegisterTypeLibrary(&vt::vz::TypeLibrary());
    RegisterComClasses();
    // The main block: the project section that shows the screens.
    vt::TaxVizaZover::RegisterClass();
  });
}

VT_EXPORT void VtLibraryFinalize() {
  vt::ClassRegistry().UnregisterServer(kServerName);
  vt::UnregisterTypeLibrary(kServerName);
  g_started = false;
}
