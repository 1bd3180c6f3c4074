/*
 * Connects component classes registered once for the whole process with the project that is
 * running at the moment. The callbacks given at registration hold no project; they look it up in
 * shared state under a mutex at each call. The scope object publishes its project there, then
 * tries to create the LayersMan item and offer it as a service, and its destructor withdraws all
 * of this.
 */
#include "apps/HostAutomation.h"

#include <mutex>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/automation/OutputComponent.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/ReportEngine.h"
#include "platform/core/Log.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "lib/layer/LayerServicesItf.h"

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

// The project's report path provider: kind 4 is the report engine's
// default dereference object (values answered unchanged).
class THostReportPather : public TBaseObject, public virtual IReportPather {
 public:
  Ptr<IInterface> GetDispatch(int kind) override {
    return kind == 4 ? Ptr<IInterface>(NewDefaultDereference()) : nullptr;
  }
};
}  // namespace

void RegisterHostClasses() {
  static std::once_flag once;
  // Later scopes pass this by without registering again. If the body throws, call_once leaves the
  // flag unset and the next call tries again.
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
    // The report engine's type library (IDereference).
    RegisterReportEngineLibrary();

    TClassInfo v;
    v.serverName = "Vantor";
    v.className = "Variables";
    v.clsid = kClsidHostVariables;
    v.description = "Variables of the host";
    v.interfaces = {&VariablesItf()};
    v.create = [] { return Ptr<IInterface>(CoVariables::Create()); };
    ClassRegistry().Register(std::move(v));
    // The script language's output window is the running project's one.
    RegisterDravoOutPutClass([]() -> Ptr<IOutputWindow> {
      std::lock_guard<std::mutex> g(Running().lock);
      return ProjectOutput(Running().project.get());
    });
  });
}

THostLayersMan::THostLayersMan(Ptr<IProject> project, std::string database) : project_(std::move(project)) {
  RegisterHostClasses();
  if (!project_) return;
  project_->SetService(kReportPatherService,
                       Ptr<IInterface>(static_cast<IReportPather*>(Make<THostReportPather>().get())));
  {
    // The block releases the mutex before the LayersMan object is created. The mutex is not
    // recursive, so an object that asked the workplace callbacks for the project during its start
    // would otherwise block forever.
    std::lock_guard<std::mutex> g(Running().lock);
    Running().project = project_;
    Running().database = database;
  }
  // Running without a database or without this class is no error: the project just gets no
  // LayersMan item.
  if (database.empty() || !ClassRegistry().IsRegistered("Vozadi.LayersMan")) return;
  try {
    Ptr<IInterface> obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    item_ = Query<IProjectItem>(obj);
    if (!item_) return;
    item_->Set_Project(project_);
    // The item gets its project before it is initialized, and is offered as a service only after
    // that succeeded.
    item_->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", obj);
  } catch (const std::exception& e) {
    LogEvent(std::string("LayersMan проекта: ") + e.what(), llError, 0);
    // With no item held, the destructor skips both paDone and the removal of a service that was
    // not set.
    item_ = nullptr;
  }
}

THostLayersMan::~THostLayersMan() {
  if (project_) project_->SetService(kReportPatherService, nullptr);
  if (item_) {
    try {
      // An exception leaving a destructor would end the program, so a failing shutdown is
      // swallowed and the cleanup below still runs.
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
