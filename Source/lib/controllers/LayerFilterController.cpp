/*
 * Turns a layer's constraint condition into filter text and drops from its dataset the rows that
 * fail it. The condition comes from whoever answers the constraints event: one bag carries the
 * event object and the layer's context out and the result back. When no usable condition comes
 * back, the rows stay as they were and no filter text is set.
 */
#include "lib/controllers/LayerFilterController.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

void TLayerFilterController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TLayerFilterController", "Perform", "не задан набор параметров");
  CheckRequiredParams("TLayerFilterController", params, {kLayerFilterLayerParam});
  Variant value = params->Get_Value(kLayerFilterLayerParam);
  Ptr<ILayer> layer = value.IsInterface() ? Query<ILayer>(value.AsInterface()) : nullptr;
  if (!layer) throw Exception("TLayerFilterController.Perform: Layer = nil");
  TStaticSet* data = layer->GetData();
  if (!data) throw Exception("TLayerFilterController.Perform: в Layer.Data требуется TStaticSet");
  if (!data->Active() || data->RecordCount() == 0) return;
  Ptr<IVariables> context = layer->GetContextParams();
  if (context && context->Has(kNoPostFilterParam)) return;

  auto event = Make<TConditionEvent>(Ptr<IInterface>(layer.get()), context, 0);
  Ptr<IParamValues> bag = NewParams({{kConstraintsParam, Variant(Ptr<IInterface>(event.get()))},
                                     {kContextParam, Variant(context)}});
  layer->FireEvent(kGetLayerConstraintsEvent, bag.get());
  if (!bag->CheckValue(kResultParam)) return;
  Variant result = bag->Get_Value(kResultParam);
  Ptr<IDocCondition> condition = result.IsInterface() ? Query<IDocCondition>(result.AsInterface()) : nullptr;
  if (!condition) return;
  const std::string filter = GetFilterText(condition.get());
  params->Set_Value(kLayerFilterResultParam, filter);
  // The text is already in the caller's bag at this point, so a caller that sets this flag gets
  // the filter while the rows stay untouched.
  if (params->CheckValue(kLayerFilterKeepParam) && params->Get_Value(kLayerFilterKeepParam).AsBool()) return;

  // The records outside the filter go without a trace in the update log:
  // the layer never writes them back as deleted.
  data->PushView();
  // PopView has to run on both paths; otherwise a failure in between would leave the layer's
  // dataset under this temporary filter.
  try {
    data->ResetView(vrFilter);
    data->SetFilter(filter);
    data->SetFiltered(true);
    data->ClearHide();
  } catch (...) {
    data->PopView();
    throw;
  }
  data->PopView();
}

}  // namespace vt
