// The data exchange of a layer: its export and import macro.

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kExchangeFolder = "Ресурсы\\Макросы\\Слои\\ЭкспортИмпортДанных";

// The solver's way when it is not there: the manager's script executor runs
// the procedure of the edition's macro folder with the values as its one
// argument.
void RunMacroDirectly(ILayer* layer, const Ptr<IVariables>& values, const std::string& folder,
                      const std::string& procedure) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TLayer: нет менеджера слоёв для выполнения макроса " + folder + "\\" + procedure);
  Ptr<IDravoScriptExecutor> executor = manager->GetScriptExecutor();  // raises without one
  if (layer) values->SetValue("LayerData", Variant(static_cast<IInterface*>(layer)));
  executor->SetParams(Variant::ArrayOf({Variant(Ptr<IInterface>(values))}));
  const std::string root = GetSystemType() == stKelv ? "Кельв" : "Толвар";
  executor->SetScript(root + "\\" + folder, procedure);
  executor->SelectScript(procedure);
  executor->Run(DravoRunModes[1]);
}

void RunExchange(TLayer& layer, const char* codeName, int code, const char* procedure) {
  Ptr<IVariables> values = CoVariables::Create();
  values->SetValue(codeName, Variant(code));
  values->SetValue("LayerAlias", Variant(layer.GetAlias()));
  values->SetValue("LayerContext", Variant(Ptr<IInterface>(layer.GetContextParams())));
  ILayer* self = static_cast<ILayer*>(&layer);
  if (const auto& call = LayerServiceHooks().CallMacrosForLayer) call(self, values, kExchangeFolder, procedure);
  else RunMacroDirectly(self, values, kExchangeFolder, procedure);
}

}  // namespace

void TLayer::ExportData(int code) { RunExchange(*this, "ExportCode", code, "Экспорт"); }

void TLayer::ImportData(int code) { RunExchange(*this, "ImportCode", code, "Импорт"); }

}  // namespace vt
