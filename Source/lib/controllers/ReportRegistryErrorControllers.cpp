/*
 * Passes values between the parameter bag of a description and the outside: filter conditions from
 * a report's parameter panel, a value of the configuration registry, and an error text. Each
 * Perform refuses a null bag, has its required parameters checked, and then writes its answer into
 * the same bag or raises. The controllers keep no state between calls.
 */
#include "lib/controllers/ReportRegistryErrorControllers.h"

#include <exception>
#include <string>

#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/SpLayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerPrefix = "$Layer";

// The panel's variables with the names that begin with the prefix renamed
// to "$Layer" and the rest, visited from the last to the first.
Ptr<IVariables> renamed(IVariables& source, const std::string& prefix) {
  // A new object is filled and the source is only read, so the renaming does not reach the panel's
  // own conditions.
  Ptr<IVariables> result = CoVariables::Create();
  for (int i = source.Count() - 1; i >= 0; --i) {
    const std::string name = source.NameAt(i);
    // The match is exact and only at the start of the name: a name that holds the prefix further
    // on is copied as it is.
    if (name.compare(0, prefix.size(), prefix) == 0)
      result->SetValue(kLayerPrefix + name.substr(prefix.size()), source.ValueAt(i));
    else
      result->SetValue(name, source.ValueAt(i));
  }
  return result;
}

}  // namespace

void TGetCustomConditionFromSPLayer::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TGetCustomConditionFromSPLayer", "Perform", "не задан набор параметров");
  CheckRequiredParams("TGetCustomConditionFromSPLayer", params, {kPanelPrefixParam, kPanelParam});
  const std::string prefix = params->AsString(kPanelPrefixParam);
  try {
    const Variant panelValue = params->Get_Value(kPanelParam);
    // Leaves before anything is written, so a "Контекст" already in the bag keeps its value. The
    // trim serves this test only; the panel gets the prefix as given.
    if (Trim(prefix).empty() || panelValue.IsClear()) return;
    Ptr<IspLayer> panel = panelValue.IsInterface() ? Query<IspLayer>(panelValue.AsInterface()) : nullptr;
    if (!panel) throw Exception("\"SPLayer\" не является панелью параметров");
    Ptr<IVariables> conditions = panel->Get_ConditionFor(prefix);
    if (!conditions) throw Exception("панель параметров не дала условий для \"" + prefix + "\"");
    if (ParamPresent(params, kPanelRenameParam) && VarToBoolean(params->Get_Value(kPanelRenameParam)))
      conditions = renamed(*conditions, prefix);
    params->Set_Value(kPanelContextParam, Variant(Ptr<IInterface>(conditions)));
  } catch (const std::exception& e) {
    // The new error carries the text of the cause but not its type. Errors of the parameter checks
    // arise before the try and pass on unchanged.
    throw Exception(std::string("TGetCustomConditionFromSPLayer.Perform: ") + e.what());
  }
}

void TGetRegistryValue::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TGetRegistryValue", "Perform", "не задан набор параметров");
  CheckRequiredParams("TGetRegistryValue", params, {kRegistryBranchParam, kRegistryNameParam});
  params->Set_Value(kResultParam, GetValueFromRegistry(params->AsString(kRegistryBranchParam),
                                                       params->AsString(kRegistryNameParam)));
}

void TThrowExceptionController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TThrowExceptionController", "Perform", "не задан набор параметров");
  CheckRequiredParams("TThrowExceptionController", params, {kErrorTextParam});
  throw Exception(params->AsString(kErrorTextParam));
}

}  // namespace vt
