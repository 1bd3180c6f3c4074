#include "lib/behaviour/LayerMacros.h"

#include "lib/behaviour/LayerDravoSupport.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The layer's data as scripts see it: an adapter over the layer's dataset
// that keeps the layer alive.
Variant DataAdapterOf(TLayersManager* manager, ILayer& layer) {
  TStaticSet* data = layer.GetData();
  if (!data) return Variant::Null();
  Ptr<IInterface> project = manager ? Ptr<IInterface>(manager->Project()) : nullptr;
  return Variant(Ptr<IInterface>(GetDataSetAdapter(project, Ptr<TStaticSet>(data), false, Ptr<IInterface>(&layer))));
}

Variant ScriptFaceOf(ILayer& layer) {
  if (Ptr<IImplementator> impl = Query<IImplementator>(Ptr<ILayer>(&layer))) return impl->GetImplementator();
  return Variant(Ptr<IInterface>(&layer));
}

}  // namespace

std::string CalcMacrosFolder(const std::string& alias) {
  std::string folder;
  if (!LayerMacrosFolder(alias, folder))
    throw Exception("TLayerSolver.ExecScripts: псевдоним слоя не может быть именем папки макросов: " + alias);
  folder.pop_back();  // the closing separator
  return folder;
}

bool TLayerSolver::ExecScripts(ILayer& layer, ILayer* controlSource, int afterCalculation,
                               TInterfaceMap* sourceLayers) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  const std::string macros = description ? Trim(description->GetMacrosName()) : std::string();
  const std::vector<std::string> names = Split(macros, ',', true, true);
  if (names.empty()) return false;
  const bool after = (afterCalculation & 0xFF) != 0;
  const std::string folder = CalcMacrosFolder(layer.GetAlias());

  Ptr<IVariables> values = CoVariables::Create();
  values->SetValue("Layer", ScriptFaceOf(layer));
  values->SetValue("LayerData", DataAdapterOf(manager_, layer));
  if (controlSource || sourceLayers) {
    Ptr<IVariables> sources = CoVariables::Create();
    for (int i = 0; sourceLayers && i < sourceLayers->Count(); ++i)
      if (Ptr<ILayer> s = Query<ILayer>(sourceLayers->ItemAt(i)))
        sources->SetValue(sourceLayers->NameAt(i), DataAdapterOf(manager_, *s));
    if (controlSource) sources->SetValue(controlSource->GetAlias(), DataAdapterOf(manager_, *controlSource));
    values->SetValue("SourceLayers", Variant(Ptr<IInterface>(sources)));
  }
  for (const std::string& name : names) {
    const bool plus = name[0] == '+';
    if (plus != after) continue;
    const std::string macro = Trim(plus ? name.substr(1) : name);
    if (macro.empty()) continue;
    CallMacrosForLayer(&layer, values, folder, macro);
  }
  return true;
}

void TLayerSolver::CallMacrosForLayer(ILayer* layer, const Ptr<IVariables>& variables, const std::string& folder,
                                      const std::string& macroName) {
  Ptr<IVariables> values = variables ? variables : CoVariables::Create();
  if (layer) values->SetValue("LayerData", DataAdapterOf(manager_, *layer));
  if (!manager_) throw Exception("Сервер Драво не доступен");
  Ptr<IDravoScriptExecutor> executor = manager_->GetScriptExecutor();
  // The executor lives as long as the project: once the macro is done it
  // must let go of the arguments, which hold the layer (and the layer the
  // manager, the project and so the executor itself).
  struct TDropParams {
    IDravoScriptExecutor* executor;
    ~TDropParams() {
      try {
        executor->SetParams(Variant());
      } catch (...) {
      }
    }
  } dropParams{executor.get()};
  executor->SetParams(Variant::ArrayOf({Variant(Ptr<IInterface>(values))}));
  // The executor refuses a path that would leave the edition's root.
  executor->SetScript(GetRemoteReestrRootName() + "\\" + folder, macroName);
  executor->SelectScript(macroName);
  executor->Run(DravoRunModes[KeyboardState::ShiftDown() ? 0 : 1]);
}

namespace {

// Every layer's export and import run their macros through the solver.
const bool kMacroHookSet = [] {
  LayerServiceHooks().CallMacrosForLayer = [](ILayer* layer, const Ptr<IVariables>& values, const std::string& folder,
                                              const std::string& procedure) {
    GetLayerSolver().CallMacrosForLayer(layer, values, folder, procedure);
  };
  return true;
}();

}  // namespace

}  // namespace vt
