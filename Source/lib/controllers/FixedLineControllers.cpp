/*
 * Turns a changed calculated line into a new record, answers whether lines may be inserted or
 * deleted, and clears the select list of certain aggregated details. Each controller that needs a
 * layer gets it from the parameter bag through LayerOf, and the insert and delete answers go back
 * into the same bag. The step after a post edits the row again under TQuietEdit, so its own writes
 * do not set off the dataset events. RegisterFixedLineHandlers must run before layers can create
 * these handlers by name.
 */
#include "lib/controllers/FixedLineControllers.h"

#include <string>

#include "lib/controllers/LayerRecordControllers.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

// The null test comes first, so a missing bag is reported under the calling controller's name.
Ptr<ILayer> LayerOf(IParamValues* params, const char* sender) {
  if (!params) throw EIllegalArgumentException(sender, "Perform", "не задан набор параметров");
  CheckRequiredParams(sender, params, {kLayerParam});
  return ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
}

// Switches the dataset's own events off while the controller writes the
// system fields of the record it already accepted.
struct TQuietEdit {
  // Borrowed, not owned: the dataset must outlive the guard.
  TStaticSet& data;
  bool editing = false;
  explicit TQuietEdit(TStaticSet& d) : data(d) {
    data.DisableEvents({ekOperation, ekCursorMove, ekFieldChange});
    try {
      data.Edit();
      editing = true;
    } catch (...) {
      // A constructor that throws gets no destructor call, so the events have to be switched on
      // again here.
      data.EnableEvents({ekOperation, ekCursorMove, ekFieldChange});
      throw;
    }
  }
  void Post() {
    data.Post();
    // Reached only when the post succeeds; if it throws, the flag stays set and the destructor
    // cancels the edit.
    editing = false;
  }
  ~TQuietEdit() {
    if (editing) {
      try {
        // An exception leaving a destructor during unwinding would end the program, so a failed
        // cancel is swallowed and the events still come back on.
        data.Cancel();
      } catch (...) {
      }
    }
    data.EnableEvents({ekOperation, ekCursorMove, ekFieldChange});
  }
};

}  // namespace

void TLayerFixedLineLayerAfterPostController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerFixedLineLayerAfterPostController";
  Ptr<ILayer> layer = LayerOf(params, kSender);
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  // Only a row with status usModified goes on. The status becomes usInserted below, so a row that
  // keeps it is not given an identifier twice.
  if (data->UpdateStatus() != usModified || layer->IsCalculatedLayer()) return;
  if (!IsUnsavedLine(*data)) return;
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(layer->GetCustomizer());
  if (!customizer) throw Exception(std::string(kSender) + ".Perform: у слоя нет настройщика записей");
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))}});
  {
    TQuietEdit edit(*data);
    // The identifier is filled before the event, so the handlers of the new record already see it.
    customizer->FillID(*data);
    // The handlers of a new record write its system fields.
    layer->FireEvent("НоваяЗапись", bag.get());
    edit.Post();
  }
  // Set after the guard has posted and closed, when the row is no longer being edited.
  data->SetUpdateStatus(usInserted);
  if (Ptr<ILayerStub> stub = layer->GetLayerStub())
    if (Ptr<ILayer> live = stub->GetLayer())
      if (auto* t = dynamic_cast<TLayer*>(live.get())) t->RegenerateDetailID();
}

void TLayerFixedLineCanInsertController::Perform(IParamValues* params) {
  if (params) params->Set_Value("ВставкаРазрешена", false);
}

// A null dataset, a closed one and an empty one all answer false. With a current row, an ID of
// null, 0 or -5 answers true and 17 answers false.
void TLayerFixedLineCanDeleteController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOf(params, "TLayerFixedLineCanDeleteController");
  TStaticSet* data = layer->GetData();
  // The same test as after an accepted change: a line not stored yet.
  const bool unsaved = data && data->Active() && !data->IsEmpty() && IsUnsavedLine(*data);
  params->Set_Value("УдалениеРазрешено", unsaved);
}

void TLayerFixedLineLockCalcController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = LayerOf(params, "TLayerFixedLineLockCalcController");
  Ptr<IVariables> context = layer->GetContextParams();
  Ptr<ILayer> caption = layer->GetCaption();
  if (!caption) return;
  Ptr<ILayerDescription> description = caption->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return;
  // A copy keeps the caption description's own position.
  fields = fields->CloneDescription();
  TStaticSet* rows = fields->GetData();
  // Locate puts the copy on the row whose ClsName is this layer's alias, and GetAggregateType
  // below reads that row.
  if (!rows || !rows->Active() || !rows->Locate("ClsName", Variant(layer->GetAlias()), 0)) return;
  if (fields->GetAggregateType() == 2 && context) context->SetValue(kSelectFieldListParam, Variant(std::string()));
}

void RegisterFixedLineHandlers() {
  SetLayerHandlerCreator("TLayerFixedLineLayerAfterPostController", [](ILayer&) -> Ptr<IController> {
    return Make<TLayerFixedLineLayerAfterPostController>();
  });
  SetLayerHandlerCreator("TInitLayerRecordController",
                         [](ILayer&) -> Ptr<IController> { return Make<TInitLayerRecordController>(); });
  SetLayerHandlerCreator("TLayerFixedLineCanInsertController",
                         [](ILayer&) -> Ptr<IController> { return Make<TLayerFixedLineCanInsertController>(); });
  SetLayerHandlerCreator("TLayerFixedLineCanDeleteController",
                         [](ILayer&) -> Ptr<IController> { return Make<TLayerFixedLineCanDeleteController>(); });
}

}  // namespace vt
