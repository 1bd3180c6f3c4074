/*
 * Runs one parameter panel job for a host through a C function. VtParamsLayer checks the raw
 * arguments, turns the string arrays into vectors and calls RunPanel with a layers manager for the
 * host's project. RunPanel registers two helper objects with the project, fills the panel from the
 * layer, types the texts, reports the resulting variables and may open a second layer with them.
 * TPanelJob withdraws the helpers on normal and failing exits alike, and errors go back to the
 * caller as a result and a text.
 */
#include "lib/params/SpLayerEntry.h"

#include <string>
#include <vector>

#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/SpLayerItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/params/SpLayer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The job's objects in the project, taken out again however the job ends.
struct TPanelJob {
  Ptr<IProject> project;
  Ptr<IProjectItem> layersMan, panel;
  ~TPanelJob() {
    // An error from the panel's Done is swallowed: a throw out of a destructor would end the
    // process, and layersMan must still get its own Done.
    try {
      if (panel) panel->ExecAction(paDone, AutoVariant());
    } catch (...) {
    }
    try {
      if (layersMan) layersMan->ExecAction(paDone, AutoVariant());
    } catch (...) {
    }
    // The services go only after both Done calls, so the project still answers them while the two
    // objects shut down.
    if (project) project->SetService("ILayersMan", nullptr);
    if (project) project->SetService("IspLayer", nullptr);
  }
};

void RunPanel(TLayersManager& manager, IProject& project, const std::string& alias,
              const std::vector<std::string>& names, const std::vector<std::string>& texts,
              const std::string& openAlias, const std::function<void(const std::string&)>& line, VtPanelShowFn show,
              void* showContext) {
  Ptr<IParamsCollection> panel = project.GetServiceAs<IParamsCollection>(kParamsCollectionService);
  if (!panel) throw Exception("the host offers no parameter panel");
  {
    // The probe lives only in this block; a bad alias ends the job before a service is registered
    // or the panel is touched.
    Ptr<ILayer> probe;
    manager.CreateLayer(Variant(alias), 0, probe);
    if (!probe) throw Exception("no layer \"" + alias + "\"");
  }
  // Declared after panel and before the locals below, so sp, targets and vars are released before
  // its destructor sends Done, while panel outlives it.
  TPanelJob job;
  job.project = Ptr<IProject>(&project);
  job.layersMan = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
  job.layersMan->Set_Project(job.project);
  job.layersMan->ExecAction(paInit, AutoVariant());
  project.SetService("ILayersMan", job.layersMan);
  job.panel = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.spLayer"));
  if (!job.panel) throw Exception("the class Vozadi.spLayer is not registered");
  job.panel->Set_Project(job.project);
  job.panel->ExecAction(paInit, AutoVariant());
  // The project answers the panel object while the job runs.
  project.SetService("IspLayer", job.panel);
  Ptr<vz::IspLayer> sp = Query<vz::IspLayer>(job.panel);
  // The layer's selector (read-only here) with the fields below it.
  const int at = panel->Count();
  // The selector takes position at and the fields follow it: on a panel that already holds 3
  // parameters, the selector goes to 3 and the fields start at 4.
  sp->AddLayerParam("", at, AutoVariant(alias), true);
  sp->AddParams(AutoVariant(alias), "*", "$Layer", at + 1, 1);
  // Every name is found before any text is typed.
  auto find = [&](const std::string& n) {
    // The exact name wins. Only then is the prefix tried, so "Code" can find "$Layer.Code", while
    // a name that already starts with "$Layer." is not prefixed twice.
    Ptr<IParam> p = panel->ParamByName(n);
    if (!p && n.rfind("$Layer.", 0) != 0) p = panel->ParamByName("$Layer." + n);
    if (!p) throw Exception("the panel has no parameter \"" + n + "\"");
    return p;
  };
  std::vector<Ptr<IParam>> targets;
  for (const std::string& n : names) targets.push_back(find(n));
  // The handlers the host assigned get their parameters' events, the typed
  // texts included.
  if (Ptr<IParamsHandlers> handlers = Query<IParamsHandlers>(panel)) {
    // All names are resolved before the first SetEventsHandler, so an unknown one throws with no
    // handler attached.
    std::vector<std::pair<Ptr<IParam>, Ptr<IDispatch>>> routed;
    for (const auto& [n, handler] : handlers->AssignedEventsHandlers()) routed.emplace_back(find(n), handler);
    for (const auto& [p, handler] : routed) p->SetEventsHandler(handler);
  }
  // Both vectors come from the same count, so index i fits both.
  for (std::size_t i = 0; i < targets.size(); ++i) targets[i]->Set_Value(texts[i]);
  Ptr<IVariables> vars = Query<IspLayer>(job.panel)->Get_ConditionFor("$Layer");
  for (int i = 0; i < vars->Count(); ++i) line(vars->NameAt(i) + " = " + EntryValueText(vars->ValueAt(i)));
  line("variables: " + std::to_string(vars->Count()));
  if (!openAlias.empty()) {
    Ptr<ILayer> layer;
    manager.CreateLayer(Variant(openAlias), 0, layer);
    if (!layer) throw Exception("no layer \"" + openAlias + "\"");
    // The variables reach the layer as context values its field conditions bind.
    OpenFormed(*layer, vars);
    TStaticSet& rows = *layer->GetData();
    const std::vector<std::string> keys = EntryKeyFields(*layer);
    PrintEntryRows(rows, keys, line);
  }
  // Runs while job is still alive, so the shown panel can use its objects. Any result but 0
  // becomes an error.
  if (show && show(static_cast<void*>(panel->Inspector()), showContext) != 0)
    throw Exception("the panel could not be shown");
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtParamsLayer(void* project, int edition, const char* alias, const char* const* names,
                            const char* const* values, int count, const char* openAlias, VtLineSink sink,
                            void* context, VtPanelShowFn show, void* showContext, char* error, int errorSize) {
  using namespace vt;
  // Exceptions must not cross the C boundary, so they are turned into the error text and the
  // function's result.
  try {
    if (!project) return CopyEntryError(error, errorSize, "no project given");
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (count < 0 || (count > 0 && (!names || !values))) return CopyEntryError(error, errorSize, "bad values");
    auto line = [&](const std::string& text) {
      if (sink) sink(text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      RunPanel(m, *static_cast<IProject*>(project), alias, EntryTexts(names, count), EntryTexts(values, count),
               openAlias ? openAlias : "", line, show, showContext);
    });
    return 0;
  } catch (const EOleException& e) {
    return CopyEntryError(error, errorSize, e.Description());
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
