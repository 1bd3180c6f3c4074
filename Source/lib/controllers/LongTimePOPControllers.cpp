/*
 * Two controllers that each carry a value between a layer and its surroundings: one spreads the
 * caption's reporting year over the layer below it, the other passes a field of the current record
 * to a variables object. Loading the module only stores a registration routine under the unit's
 * name; the controllers reach the registry when that routine runs.
 */
#include "lib/controllers/LongTimePOPControllers.h"

#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

void TSetYearOfAccountToDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TSetYearOfAccountToDetail", params, {"Layer"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Layer"), "ILayer");
  Ptr<ILayer> caption = layer->GetCaption();
  if (!caption) return;
  TStaticSet* captionData = caption->GetData();
  TStaticSet* data = layer->GetData();
  if (!captionData || !data) return;
  // The year is read as an integer, so the assignment text below ends in plain digits, as in
  // "ОтчетныйГод=2024".
  const int year = captionData->FieldByName("ОтчетныйГод")->AsInteger();
  data->GroupData(nullptr, "ОтчетныйГод=" + std::to_string(year));
}

namespace longtimepop {

void TAssignParamsToFormController::Perform(IParamValues* params) {
  CheckRequiredParams("TAssignParamsToFormController", params,
                      {"ВариантПрисвоения", "ПараметрыИсточника", "ПараметрыПриемника", "Слой"});
  // Other variants leave before the receiver and the layer are converted to their interfaces.
  if (params->Get_Value("ВариантПрисвоения").AsInt() != 5) return;
  Ptr<IVariables> target = ItfCast<IVariables>(params->Get_Value("ПараметрыПриемника"), "IVariables");
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data) throw Exception("TAssignParamsToFormController.Perform: у слоя нет данных");
  target->SetValue("$Version.Сборка", Variant(data->FieldByName("Сборка_Код")->AsInteger()));
}

}  // namespace longtimepop

void InitModule_uLongTimePOPControllers() {
  RegisterController(kSetYearOfAccountToDetailController, Make<TSetYearOfAccountToDetail>());
  RegisterController(kAssignParamsToInputFormsController, Make<longtimepop::TAssignParamsToFormController>());
}

namespace {
// The comma expression lets the call run as the initializer of a constant.
const bool kRoutineSet =
    (SetModuleInitRoutine("uLongTimePOPControllers", &InitModule_uLongTimePOPControllers), true);
}  // namespace

}  // namespace vt
