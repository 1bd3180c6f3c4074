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
// The host registers them at start.

#include <functional>
#include <string>

#include "platform/automation/Guid.h"
#include "platform/host/Project.h"

namespace vt {

inline constexpr const char* kDataServiceProgId = "Quill.QuillWrapper";
inline constexpr TGuid kClsidDataService = TGuid::Parse("{80D3EE99-58A1-4F6F-9CF8-6A10E52C773E}");
inline constexpr TGuid kIidQuillWrapper = TGuid::Parse("{D87BA47F-0A2F-4DE4-A23C-8F8285E937FB}");
inline constexpr const char* kWorkplaceProgId = "ZoreZediv.WorkplaceAutoObject";

void RegisterDataService();

// Opens the project of a workplace login (the login base and the user).
using TWorkplaceProjectOpener = std::function<Ptr<IProject>(const std::string& base, const std::string& user)>;
// Registers the workplace; without an opener a project is opened on the
// base with the configuration registry file given here.
void RegisterWorkplaceAutoObject(TWorkplaceProjectOpener opener = {}, std::string registryFile = {});

// All of the above and the database server.
void RegisterOutsideServers(std::string workplaceRegistryFile = {});

}  // namespace vt
