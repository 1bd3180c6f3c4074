#include "lib/handbooks/LayerDataControllers.h"

#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/screens/GridViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

Ptr<ILayer> LayerOf(IParamValues* params, const char* place) {
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast(place, "Perform", "параметр \"Слой\" не содержит слоя");
  return layer;
}

}  // namespace

void TOpenLayerData::Perform(IParamValues* params) {
  CheckRequiredParams("TOpenLayerData", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(params, "TOpenLayerData");
  Ptr<IVariables> values;
  if (params->CheckValue("Параметры") && !params->Get_Value("Параметры").IsClear()) {
    values = params->Get_Value("Параметры").AsItf<IVariables>();
    if (!values) throw EVariantTypeCast("TOpenLayerData", "Perform", "параметр \"Параметры\" не является набором значений");
  }
  layer->Open(values, true);
}

void TOpenLayerDataIfNotActive::Perform(IParamValues* params) {
  CheckRequiredParams("TOpenLayerDataIfNotActive", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(params, "TOpenLayerDataIfNotActive");
  TStaticSet* data = layer->GetData();
  if (data && data->Active()) return;
  Make<TOpenLayerData>()->Perform(params);
}

void TConnectNavigatorToLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectNavigatorToLayer", params, {"Навигатор", "Слой"});
  Ptr<IObject> view = params->Get_Value("Навигатор").AsItf<IObject>();
  if (!view) throw EVariantTypeCast("TConnectNavigatorToLayer", "Perform", "параметр \"Навигатор\" не является представлением");
  // No layer (the detail of a caption without records): the view shows no data.
  if (params->Get_Value("Слой").IsNull()) {
    view->Set_PropValue("Dataset", Variant::Null());
    return;
  }
  Ptr<ILayer> layer = LayerOf(params, "TConnectNavigatorToLayer");
  TStaticSet* data = layer->GetData();
  auto grid = Query<TCoolGridView>(view);
  const TStaticSet* shown = grid ? grid->Get_Obj()->DataSet() : nullptr;
  view->Set_PropValue("Dataset", data ? Variant(static_cast<IInterface*>(static_cast<IObject*>(data))) : Variant::Null());
  // A grid that gets another dataset gets the columns of the layer's fields
  // from the layer's customizer (handing it the same dataset again keeps
  // the columns as the user left them).
  if (grid && data && grid->Get_Obj()->DataSet() != shown)
    if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer())) services->CustomizeGrid(*grid->Get_Obj());
}

void RegisterLayerDataControllers() {
  RegisterController("Платформа.Слои.ОткрытьДанные", Make<TOpenLayerData>());
  RegisterController("Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты", Make<TOpenLayerDataIfNotActive>());
  RegisterController("Платформа.Представления.Навигатор.ПривязкаДанныхКСлою", Make<TConnectNavigatorToLayer>());
}

}  // namespace vt
