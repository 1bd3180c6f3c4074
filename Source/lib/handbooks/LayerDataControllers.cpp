/*
 * Gives screen descriptions one-step commands on a layer, each a controller whose Perform receives
 * a bag of named parameters. Perform first checks that the required names are present, then
 * obtains the layer through LayerOf and works on the layer or its dataset. Answers go back into
 * the same bag, where the caller reads them, and wrong parameter values are reported by
 * exceptions. The controllers keep no state between calls; the "if not active" command hands its
 * whole bag on to TOpenLayerData.
 */
#include "lib/handbooks/LayerDataControllers.h"

#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/screens/GridViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

// Turns the parameter "Слой" into a layer or throws, so callers use the result without a null
// check. The place argument is the name of the calling controller and ends up in the error, which
// shows which command got the wrong value.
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
  // A missing or cleared "Параметры" leaves values null, while a value of another kind stops the
  // command before the layer is opened.
  if (params->CheckValue("Параметры") && !params->Get_Value("Параметры").IsClear()) {
    values = params->Get_Value("Параметры").AsItf<IVariables>();
    if (!values) throw EVariantTypeCast("TOpenLayerData", "Perform", "параметр \"Параметры\" не является набором значений");
  }
  layer->Open(values, true);
}

void TOpenLayerDataIfNotActive::Perform(IParamValues* params) {
  CheckRequiredParams("TOpenLayerDataIfNotActive", params, {"Слой"});
  Ptr<ILayer> layer = LayerOf(params, "TOpenLayerDataIfNotActive");
  // A layer without a dataset counts as not open. The bag is passed on unchanged, so "Параметры"
  // still takes effect.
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
  // The old dataset has to be read before the property is set; read afterwards it would already be
  // the new one, and the comparison below would find no change.
  const TStaticSet* shown = grid ? grid->Get_Obj()->DataSet() : nullptr;
  view->Set_PropValue("Dataset", data ? Variant(static_cast<IInterface*>(static_cast<IObject*>(data))) : Variant::Null());
  // A grid that gets another dataset gets the columns of the layer's fields
  // from the layer's customizer (handing it the same dataset again keeps
  // the columns as the user left them).
  if (grid && data && grid->Get_Obj()->DataSet() != shown)
    if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer())) services->CustomizeGrid(*grid->Get_Obj());
}

void TLayerApplyUpdates::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerApplyUpdates", params, {"Слой"});
  LayerOf(params, "TLayerApplyUpdates")->Commit(false);
}

void TLayerCancelUpdates::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerCancelUpdates", params, {"Слой"});
  LayerOf(params, "TLayerCancelUpdates")->Rollback(false);
}

void TGridKeyMissionForLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TGridKeyMissionForLayer", params, {"Действие", "Слой"});
  if (params->Get_Value("Действие").AsInt() != 0) return;
  // Written before the commit, so the bag says "handled" even when Commit throws.
  params->Set_Value("Обработано", Variant(true));
  LayerOf(params, "TGridKeyMissionForLayer")->Commit(false);
}

void TSaveLayerInQuestion::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveLayerInQuestion", params, {"Слой", "ЕстьИзменения"});
  // Without changes nothing is asked and "Отмена" is not written, so a value already in the bag
  // stays.
  if (!params->Get_Value("ЕстьИзменения").AsBool()) return;
  Ptr<ILayer> layer = LayerOf(params, "TSaveLayerInQuestion");
  const std::string text =
      ParamPresent(params, "Сообщение") ? params->Get_Value("Сообщение").AsString() : "Сохранить изменения?";
  const int answer = MessageDlg(text, TMsgDlgType::Confirmation, mbYesNoCancel);
  // No neither saves nor rolls back: the changes stay in the layer and "Отмена" becomes false. If
  // Commit throws, "Отмена" is not written.
  if (answer == mrYes) layer->Commit(false);
  params->Set_Value("Отмена", Variant(answer == mrCancel));
}

void TLayerIsEmpty::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerIsEmpty", params, {"Слой"});
  TStaticSet* data = LayerOf(params, "TLayerIsEmpty")->GetData();
  const bool empty = !data || !data->Active() || (data->Bof() && data->Eof());
  params->Set_Value("СлойПустой", Variant(empty));
  params->Set_Value("СлойНеПустой", Variant(!empty));
}

void TSortDataInLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TSortDataInLayer", params, {"Слой", "Индекс"});
  TStaticSet* data = LayerOf(params, "TSortDataInLayer")->GetData();
  if (!data) throw EBaseException("TSortDataInLayer", "Perform", "у слоя нет набора данных");
  std::string index = params->Get_Value("Индекс").AsString();
  // A state sorts by its name, in the same direction.
  if ((index == "DocStateRef" || index == "-DocStateRef") && data->FindField("DocStateRefName")) {
    // Appending works for both directions: "-DocStateRef" becomes "-DocStateRefName". The whole
    // text is compared, so a list such as "DocStateRef;ID" is passed on as it is.
    index += "Name";
    params->Set_Value("Индекс", Variant(index));
  }
  data->SetIndexFieldNames(index);
}

void TGetImageIndexForControlRecord::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexForControlRecord", params, {"Слой"});
  TStaticSet* data = LayerOf(params, "TGetImageIndexForControlRecord")->GetData();
  TField* result = data ? data->FindField("ControlResult") : nullptr;
  if (!result || result->IsNull()) return;
  struct TIcon {
    int Result, Index;
    const char* Hint;
  };
  static const TIcon kIcons[] = {{1, 0, "Запись успешно прошла контроль"},
                                 {2, 1, "Запись не прошла предупреждающий контроль"},
                                 {3, 2, "Запись не прошла контроль"},
                                 {4, 9, "Контроль по записи не производился"}};
  // A result of 3 gives picture 2, and 4 gives picture 9. A value outside the table ends the loop
  // with "Индекс" and "Хинт" untouched, as does a null result above.
  const int value = result->AsInteger();
  for (const TIcon& icon : kIcons)
    if (icon.Result == value) {
      params->Set_Value("Индекс", Variant(icon.Index));
      params->Set_Value("Хинт", Variant(std::string(icon.Hint)));
      return;
    }
}

}  // namespace vt
