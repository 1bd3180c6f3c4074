#include "apps/HostAutomation.h"

#include <mutex>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/automation/ProjectItem.h"
#include "platform/core/Log.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt::host {

namespace {
struct TRunning {
  std::mutex lock;
  Ptr<IProject> project;
  std::string database;
};
TRunning& Running() {
  static TRunning r;
  return r;
}
}  // namespace

void RegisterHostClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TWorkplaceInfo info;
    info.userLogin = [] {
      std::lock_guard<std::mutex> g(Running().lock);
      return Running().project ? Running().project->CurrentUserLogin() : std::string();
    };
    info.database = [] {
      std::lock_guard<std::mutex> g(Running().lock);
      return Running().database;
    };
    info.layersMan = []() -> Ptr<IInterface> {
      std::lock_guard<std::mutex> g(Running().lock);
      return Running().project ? Running().project->GetService("ILayersMan") : nullptr;
    };
    RegisterWorkplaceClass(info);

    TClassInfo v;
    v.serverName = "Vantor";
    v.className = "Variables";
    v.clsid = kClsidHostVariables;
    v.description = "Variables of the host";
    v.interfaces = {&VariablesItf()};
    v.create = [] { return Ptr<IInterface>(CoVariables::Create()); };
    ClassRegistry().Register(std::move(v));
  });
}

THostLayersMan::THostLayersMan(Ptr<IProject> project, std::string database) : project_(std::move(project)) {
  RegisterHostClasses();
  if (!project_) return;
  {
    std::lock_guard<std::mutex> g(Running().lock);
    Running().project = project_;
    Running().database = database;
  }
  if (database.empty() || !ClassRegistry().IsRegistered("Vozadi.LayersMan")) return;
  try {
    Ptr<IInterface> obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    item_ = Query<IProjectItem>(obj);
    if (!item_) return;
    item_->Set_Project(project_);
    item_->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", obj);
  } catch (const std::exception& e) {
    LogEvent(std::string("LayersMan проекта: ") + e.what(), llError, 0);
    item_ = nullptr;
  }
}

THostLayersMan::~THostLayersMan() {
  if (item_) {
    try {
      item_->ExecAction(paDone, AutoVariant());
    } catch (...) {
    }
    project_->SetService("ILayersMan", nullptr);
  }
  std::lock_guard<std::mutex> g(Running().lock);
  Running().project = nullptr;
  Running().database.clear();
}

}  // namespace vt::host
