#pragma once
// The outside servers of the multi-database pool, in process:
//   the database server      "Tolvar.zuvUREdar", "Tolvar.srvTolvarTools"
//                            (AppServer.h)
//   the data service         "Quill.QuillWrapper", class
//                            {80D3EE99-58A1-4F6F-9CF8-6A10E52C773E}: record
//                            sets of the embedded database its address
//                            names
//   the script workplace     "ZoreZediv.WorkplaceAutoObject": Login binds a
//                            project on the login base as the user,
//                            ExecScript runs a macro of the configuration
//   the workplace installer "TolServer.LayerWPInstaller", class
//                            {2E04E677-A763-4196-8E87-48639BEED576}: its
//                            first operation takes the host object
// The host registers them at start.

#include <functional>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/Guid.h"
#include "platform/host/Project.h"

namespace vt {

inline constexpr const char* kDataServiceProgId = "Quill.QuillWrapper";
inline constexpr TGuid kClsidDataService = TGuid::Parse("{80D3EE99-58A1-4F6F-9CF8-6A10E52C773E}");
inline constexpr TGuid kIidQuillWrapper = TGuid::Parse("{D87BA47F-0A2F-4DE4-A23C-8F8285E937FB}");
inline constexpr const char* kWorkplaceProgId = "ZoreZediv.WorkplaceAutoObject";

void RegisterDataService();

// The installer of the workplace: an automation object whose first
// operation receives the host object it installs for (read back as "Host").
inline constexpr const char* kLayerWPInstallerProgId = "TolServer.LayerWPInstaller";
inline constexpr TGuid kClsidLayerWPInstaller = TGuid::Parse("{2E04E677-A763-4196-8E87-48639BEED576}");
struct ILayerWPInstaller : virtual IDispatch {
  virtual void Initialize(const Variant& host) = 0;
  virtual Variant Get_Host() = 0;
};
void RegisterLayerWPInstaller();

// Opens the project of a workplace login (the login base and the user).
using TWorkplaceProjectOpener = std::function<Ptr<IProject>(const std::string& base, const std::string& user)>;
// Registers the workplace; without an opener a project is opened on the
// base with the configuration registry file given here.
void RegisterWorkplaceAutoObject(TWorkplaceProjectOpener opener = {}, std::string registryFile = {});

// All of the above and the database server.
void RegisterOutsideServers(std::string workplaceRegistryFile = {});

}  // namespace vt

VT_INTERFACE_ID(vt::ILayerWPInstaller, "{F939CF1F-8764-4FD5-83AB-6FC4398360E4}")
