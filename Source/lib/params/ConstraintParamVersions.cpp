/*
 * Builds the data-version parameter from a layer's versions, fills a state parameter's pick list
 * from a workflow scheme, and forwards collapsing to a parameter. The first two make a parameter
 * from a component description and then append quoted "caption=value" items to its pick list. A
 * missing description ends the work quietly, while a layer id that is not a number or a missing
 * layers manager raises an error. The version parameter depends on the layer parameter's value, so
 * it is removed and made anew on each run.
 */
#include "lib/params/ConstraintParamVersions.h"

#include <cstdint>
#include <string>

#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintParamResults.h"
#include "lib/params/ConstraintParamRows.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A parameter made from the description of the component, initialised,
// named and captioned; nil without the description.
Ptr<IParamDescription> ParamFromDescription(const char* component, const std::string& name,
                                            const std::string& caption) {
  // Callers must expect nil here and skip the parameter.
  Ptr<IParamDescriptionDef2> def = FindParamDescriptionDef(component);
  if (!def) return nullptr;
  Ptr<IParamDescription> param(TParamDescription::Create(def.get(), nullptr));
  // Init fires the initialisation events before the name and caption are set, so the two given by
  // the caller win over what the description or an initialisation handler put there.
  param->Init(nullptr);
  param->Set_Name(name);
  param->Set_DisplayName(caption);
  return param;
}

// A pick item "caption=value" in double quotes, inner quotes doubled.
std::string PickItemConstraintParamVersions(const std::string& caption, const std::string& value) {
  // The caption "План, 1" with the value 3 gives "План, 1=3" in quotes; they keep the comma inside
  // one item when the list is split.
  std::string item = "\"";
  for (char ch : caption + "=" + value) {
    if (ch == '"') item += '"';
    item += ch;
  }
  return item + "\"";
}

}  // namespace

// ---- The data-version parameter ------------------------------------------------------

Ptr<IParamDescription> TAddVersionParamController::CreateLayerParam() {
  // The connected controller is asked by the parameter's GetResult, in place of the plain pair of
  // name and value.
  Ptr<IParamDescription> param = ParamFromDescription(kPickListParamComponent, kVersionParamName, "Версия данных");
  if (param)
    if (auto events = Query<IConnectionPoints>(param))
      events->ConnectController("ПолучитьРезультат", Ptr<IController>(Make<TGetResultParamVersionController>()));
  return param;
}

// Carries no result controller of its own, unlike the version parameter it is attached to.
Ptr<IParamDescription> TAddVersionParamController::CreateSelectAllVerParam() {
  return ParamFromDescription(kFlagParamComponent, kSelectAllVersionsParamName, "Не ограничивать по версии");
}

void TAddVersionParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddVersionParamController", params, {"ПараметрСлой", "КоллекцияПараметров"});
  Ptr<IParamDescription> layerParam =
      ItfCast<IParamDescription>(params->Get_Value("ПараметрСлой"), "IParamDescription");
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value("КоллекцияПараметров"), "IConstraintParams");
  // Removed before anything is checked, so each early return and each error below leaves the
  // collection without a version parameter instead of one that belongs to the previous layer.
  collection->DeleteParam(kVersionParamName);
  const Variant value = layerParam->Get_Value();
  if (value.IsClear() || value.AsString().empty()) return;
  std::int64_t layerId = 0;
  // Spaces around the number are allowed; text that is not a whole number is an error, not a
  // reason to stop quietly.
  if (!TryTextToInt64(Trim(value.AsString()), layerId))
    throw Exception("'" + value.AsString() + "' is not a valid integer value");
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TAddVersionParamController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> layer;
  manager->CreateSystemLayer(Variant(static_cast<long long>(layerId)), layer);
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  if (!description) return;
  Ptr<IList> versions;
  Make<TVersionsHelper>()->GetVersionsList(description->GetAlias(), versions);
  // Checked before the parameter is made, so a layer without versions gets no empty pick list.
  if (!versions || versions->Count() == 0) return;
  Ptr<IParamDescription> versionParam = CreateLayerParam();
  if (!versionParam) return;
  for (int i = 0; i < versions->Count(); ++i) {
    Ptr<IVersionDef> version = versions->Get(i).AsItf<IVersionDef>();
    if (!version) continue;
    const int number = version->Get_Number();
    if (version->Get_IsCurrentVersion()) {
      // Set_PickList appends, so one call per version builds the list in the order of the
      // versions. A current version "План" numbered 3 is captioned "Текущая версия: План", any
      // other one "План - 3"; the value behind both is 3.
      versionParam->Set_PickList(PickItemConstraintParamVersions("Текущая версия: " + version->Get_Name(), std::to_string(number)));
      // The value is the number, the part after "=" in the item. If several versions were marked
      // current, the last would stay chosen.
      versionParam->Set_Value(Variant(number));
    } else {
      versionParam->Set_PickList(PickItemConstraintParamVersions(version->Get_Name() + " - " + std::to_string(number), std::to_string(number)));
    }
  }
  // The parameter joins the collection before the flag joins the parameter, so listeners of the
  // collection see it without its child; the flag is announced afterwards by the parameter's own
  // event.
  collection->AddParam(versionParam);
  // Handlers that share the layer parameter's context can find the version parameter under this
  // name.
  if (Ptr<IVariables> context = layerParam->Get_Context()) context->SetValue("ПараметрВерсия", Variant(versionParam));
  if (Ptr<IParamDescription> all = CreateSelectAllVerParam()) versionParam->AddChildParam(all);
}

// ---- The state parameter ---------------------------------------------------------------

void TCustomizeParamsStateController::Perform(IParamValues* params) {
  CheckRequiredParams("TCustomizeParamsStateController", params,
                      {"СхемаСостояний", "ПараметраОграничений", "ИмяКомпонента"});
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value("ПараметраОграничений"), "IConstraintParams");
  auto create = Make<TCreateParamOnDescriptionController>();
  Ptr<IParamValues> made = NewParams(
      {{"ИмяКомпонента", Variant(params->AsString("ИмяКомпонента"))}, {"ПараметрыОграничений", Variant(collection)}});
  // The answer comes back in the same bag; a missing or cleared "Параметр" means that none was
  // made, and the pick list is then not touched.
  create->Perform(made.get());
  if (!made->CheckValue("Параметр")) return;
  const Variant madeParam = made->Get_Value("Параметр");
  if (madeParam.IsClear()) return;
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(madeParam, "IParamDescription");
  const Variant schemeValue = params->Get_Value("СхемаСостояний");
  // Each item is put in front of the text with a comma after it: the states А (1) and Б (2) give
  // "А=1", and then "Б=2","А=1", with one comma left over at the end.
  std::string text;
  // The scheme of the running workflow, or its description record.
  if (Ptr<IStateWorkflow> scheme = schemeValue.AsItf<IStateWorkflow>()) {
    // For a running workflow the value of an item is the state's code; for a description record,
    // below, it is the state's id.
    Ptr<IList> states = scheme->GetStates();
    for (int i = 0; states && i < states->Count(); ++i)
      if (Ptr<IState> state = states->Get(i).AsItf<IState>())
        text = PickItemConstraintParamVersions(state->GetName(), std::to_string(state->Code())) + "," + text;
  } else {
    Ptr<IWorkflowDef> def = ItfCast<IWorkflowDef>(schemeValue, "IStateWorkflow");
    Ptr<IList> states = def->GetStates();
    for (int i = 0; states && i < states->Count(); ++i)
      if (Ptr<IStateDef> state = states->Get(i).AsItf<IStateDef>())
        text = PickItemConstraintParamVersions(state->GetName(), std::to_string(state->GetId())) + "," + text;
  }
  // Drops the comma left behind the first state.
  if (!text.empty()) text.pop_back();
  // An empty text would clear the pick list, so a scheme without states leaves the items that came
  // with the description.
  if (!text.empty()) param->Set_PickList(text);
}

// ---- Collapsing -----------------------------------------------------------------------

void TSetCollapsedParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetCollapsedParamController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  Ptr<IConnectionPoints> events = ItfCast<IConnectionPoints>(Variant(param), "IConnectionPoints");
  // The bag holds the parameter alone: a handler is not told the row or whether it was collapsed
  // or expanded.
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(param)}});
  events->FireEvent("СвернутьРазвернутьПараметры", bag.get());
}

}  // namespace vt
