/*
 * Two controllers that move values between a layer's current record and its surroundings. The
 * first collects the login and the document state, then writes four fields of the new operation;
 * it neither posts the record nor commits the layer. The second copies one field into a host
 * variables object. Both resolve their parameters through layerOf and dataOf, which throw instead
 * of returning nothing, so a bad argument stops the work before the first write.
 */
#include "lib/controllers/AmendmentOperationControllers.h"

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr int kAmendmentOperationType = 2;
constexpr const char* kAmendmentOperationName = "Поправки  (плюс/минус)";
constexpr int kAssignVersionVariant = 5;

// Never returns null: a value that is no interface and an object that is no layer both raise the
// same error, with place as its prefix.
Ptr<ILayer> layerOf(IParamValues* params, const char* name, const char* place) {
  const Variant v = params->Get_Value(name);
  Ptr<ILayer> layer = v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr;
  if (!layer) throw Exception(std::string(place) + ".Perform: " + name + " не является слоем");
  return layer;
}

TStaticSet& dataOf(ILayer& layer, const char* place) {
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active()) throw Exception(std::string(place) + ".Perform: данные слоя не открыты");
  return *data;
}

// The project of the layer's customizer; the process's project when the
// customizer does not know one.
Ptr<IProject> projectOf(ILayer& layer) {
  // Falls through to the process's project both when the customizer is of another class and when
  // it has no project.
  if (auto customizer = Query<TLayerCustomizer>(layer.GetCustomizer()))
    if (Ptr<IProject> p = customizer->GetProject()) return p;
  return GetProjectItf();
}

}  // namespace

std::string GetUserLogin(IProject* project) {
  Ptr<IDataBaseConnect> connect = ProjectDataBaseConnect(project);
  if (!connect) throw Exception("TFillSystemFieldsForNewOper: не могу получить интерфейс IDataBaseConnect");
  return connect->UserName();
}

void TFillSystemFieldsForNewOper::Perform(IParamValues* params) {
  // Tested before the parameters, so on that server even a null set is accepted silently.
  if (GetSystemType() == stServerKelv) return;
  if (!params) throw EIllegalArgumentException("TFillSystemFieldsForNewOper", "Perform", "не задан набор параметров");
  CheckRequiredParams("TFillSystemFieldsForNewOper", params, {kOperationsLayerParam});
  Ptr<ILayer> layer = layerOf(params, kOperationsLayerParam, "TFillSystemFieldsForNewOper");
  TStaticSet& data = dataOf(*layer, "TFillSystemFieldsForNewOper");
  // The login first: a project without a connection changes nothing.
  const std::string author = GetUserLogin(projectOf(*layer).get());
  Variant state;
  if (Ptr<ILayer> caption = layer->GetCaption())
    state = dataOf(*caption, "TFillSystemFieldsForNewOper").FieldByName("DocStateRef")->AsInteger();
  else
    state = data.FieldByName("DocStateRef")->AsInteger();
  // Only a browsing dataset is switched to editing; a record already being inserted or edited is
  // written as it stands.
  if (data.State() == TDataSetState::dsBrowse) data.Edit();
  data.FieldByName("ТипОперации")->SetAsInteger(kAmendmentOperationType);
  data.FieldByName("ТипОперации_Имя")->SetAsString(kAmendmentOperationName);
  data.FieldByName("НачальноеСостояние")->SetValue(state);
  data.FieldByName("Автор")->SetAsString(author);
}

void TAssignParamsToFormController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TAssignParamsToFormController", "Perform", "не задан набор параметров");
  CheckRequiredParams("TAssignParamsToFormController", params,
                      {kAssignVariantParam, kSourceParamsParam, kDestParamsParam, kLayerParam});
  // Leaves before the casts, so for another variant the objects' types are not examined.
  if (params->Get_Value(kAssignVariantParam).AsInt() != kAssignVersionVariant) return;
  Ptr<IVariables> dest = ItfCast<IVariables>(params->Get_Value(kDestParamsParam), "IVariables");
  Ptr<ILayer> layer = layerOf(params, kLayerParam, "TAssignParamsToFormController");
  dest->SetValue("$Version.Сборка", dataOf(*layer, "TAssignParamsToFormController").FieldByName("Сборка_Код")->AsInteger());
}

}  // namespace vt
