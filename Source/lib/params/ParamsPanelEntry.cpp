/*
 * Runs the host's "params panel" job behind a plain C function. VtParamsPanel checks the raw
 * arguments, turns them into strings and calls RunPanel while the host's layers manager is at
 * hand. RunPanel makes the panel, sets values and operators, lets the registered reader turn the
 * panel into variables and, if asked, opens a layer with them. Results leave line by line through
 * the sink as they arise, so lines already sent stay sent when a later step fails; the failure
 * comes back as a code and a text.
 */
#include "lib/params/ParamsPanelEntry.h"

#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/params/ParamsPanel.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

// C linkage keeps the function's name unmangled, and default visibility exports it even if the
// library is built with hidden symbols, so the host can find it by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// Has to match the name under which the reader controller is registered, since it is made by name
// below.
constexpr const char* kReaderName = "Платформа.ПанельПараметров.СчитатьОграничения";

// Finalizes the panel (and with it its parameters) however the job ends.
struct TPanelGuard {
  Ptr<IParamsConstraint> panel;
  ~TPanelGuard() {
    // The pointer is empty when the panel could not be made, because the guard already exists when
    // that error is raised.
    if (panel) panel->Finalize();
  }
};

// texts runs parallel to names and ops to opNames, so both pairs must have equal lengths. A name
// given twice is set twice and the last text stays: A=1 followed by A=2 leaves 2.
void RunPanel(TLayersManager& manager, const std::string& assembly, const std::vector<std::string>& names,
              const std::vector<std::string>& texts, const std::vector<std::string>& opNames,
              const std::vector<std::string>& ops, const std::string& openAlias,
              const std::function<void(const std::string&)>& line) {
  // Declared first and so destroyed last: the variables, the layer and the found parameters are
  // let go before the panel is finalized.
  TPanelGuard guard;
  guard.panel = CreateParamsConstraint(assembly);
  if (!guard.panel) throw Exception("the panel \"" + assembly + "\" could not be made");
  // Every name is found before anything is given.
  auto find = [&](const std::string& n) {
    Ptr<IParamBase> p;
    guard.panel->FindParam(n, p);
    if (!p) throw Exception("the panel \"" + assembly + "\" has no parameter \"" + n + "\"");
    return p;
  };
  std::vector<Ptr<IParamBase>> valued, operated;
  for (const std::string& n : names) valued.push_back(find(n));
  for (const std::string& n : opNames) operated.push_back(find(n));
  // Each change fires an event that connected controllers may react to, so the order matters: the
  // values are all in place before the first operator is set.
  for (std::size_t i = 0; i < valued.size(); ++i)
    valued[i]->Set_Value(texts[i].empty() ? Variant::Null() : Variant(texts[i]));
  for (std::size_t i = 0; i < operated.size(); ++i) operated[i]->Set_ConditionType(ops[i]);
  // The panel is read by its registered reader, as a pipeline would.
  Ptr<IParamValues> bag =
      NewParams({{"Представление", Variant::Null()}, {"Модель", Variant(guard.panel)}});
  // The bag serves both ways: the reader takes the panel from "Модель" and leaves its variables in
  // the same bag under "Параметры".
  CreateController(kReaderName)->Perform(bag.get());
  Ptr<IVariables> vars = ItfCast<IVariables>(bag->Get_Value("Параметры"), "IVariables");
  for (int i = 0; i < vars->Count(); ++i) line(vars->NameAt(i) + " = " + EntryValueText(vars->ValueAt(i)));
  line("variables: " + std::to_string(vars->Count()));
  if (openAlias.empty()) return;
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(openAlias), 0, layer);
  if (!layer) throw Exception("no layer \"" + openAlias + "\"");
  // The variables reach the layer as context values its field conditions bind.
  OpenFormed(*layer, vars);
  // A reference into the layer's dataset, so the layer has to be held until the rows are printed.
  TStaticSet& rows = *layer->GetData();
  const std::vector<std::string> keys = EntryKeyFields(*layer);
  PrintEntryRows(rows, keys, line);
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtParamsPanel(void* project, int edition, const char* assembly, const char* const* names,
                            const char* const* values, int count, const char* const* opNames,
                            const char* const* ops, int opCount, const char* openAlias, VtLineSink sink,
                            void* context, char* error, int errorSize) {
  using namespace vt;
  // The argument checks and the string conversions are inside the try as well, because an
  // exception must not cross the C boundary into the host.
  try {
    if (!assembly || !*assembly) return CopyEntryError(error, errorSize, "no parameter assembly given");
    // Null arrays are accepted only with a count of 0; a negative count is refused before it can
    // be used as a length.
    if (count < 0 || (count > 0 && (!names || !values))) return CopyEntryError(error, errorSize, "bad values");
    if (opCount < 0 || (opCount > 0 && (!opNames || !ops))) return CopyEntryError(error, errorSize, "bad operators");
    // Without a sink the job still runs and its result code still counts. The text pointer is
    // valid only during the call, so the sink has to copy what it wants to keep.
    auto line = [&](const std::string& text) {
      if (sink) sink(text.c_str(), context);
    };
    // RunPanel ends inside the callback, so its panel is finalized before WithHostLayersManager
    // returns.
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      RunPanel(m, assembly, EntryTexts(names, count), EntryTexts(values, count), EntryTexts(opNames, opCount),
               EntryTexts(ops, opCount), openAlias ? openAlias : "", line);
    });
    return 0;
  } catch (const EBaseException& e) {
    // Handlers are tried in order, so the more specific type stands first. The bare message is
    // preferred, and what() fills in when it is empty.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
