#pragma once
// LayersMan: the host's entry into the data engine, and LayersMan_AutoObject,
// which reaches the LayersMan of the running workplace.
//
// A LayersMan holds one use of the process-wide layers manager from its
// first SetProject with a project until its Done; members called without a
// manager (before that, or after Done) fail naming LayersMan.

#include "lib/com/LayerAdapters.h"
#include "lib/com/ProjectAutoObject.h"

namespace vt {
class TLayersManager;
}

namespace vt::vz {

// The workplace's automation object and its interface, as the host
// registers them.
inline constexpr TGuid kWorkplaceClsid = TGuid::Parse("{D0E8E534-1E75-4334-A16A-6721A03F98F9}");
inline constexpr TGuid kWorkplaceIid = TGuid::Parse("{A826273C-DBB9-430A-B73F-22930DF00C22}");

// Registers the classes LayersMan and LayersMan_AutoObject from the type
// library.
void RegisterLayersManClasses();

// The LayersMan a project answers (the project queried for ILayersMan by
// GUID, else its service "ILayersMan"); nil when none.
Ptr<ILayersMan> ProjectLayersMan(IInterface* project);

// The manager a LayersMan object holds (nil when none or not a LayersMan).
TLayersManager* ManagerOf(IInterface* layersMan);

}  // namespace vt::vz
