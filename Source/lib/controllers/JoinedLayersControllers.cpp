/*
 * Keeps the joined layers of a caption in a variables object inside the caption's context, so the
 * set lives with the caption. Adding a layer creates the set on first use; removing and committing
 * find it through the same lookup and leave the layers alone when it is absent. The commit
 * controller first decides from the caption's own pending changes whether to go on, then walks a
 * copied list of the layers. The last controller stands apart and passes a dataset to the query
 * builder of layer descriptions.
 */
#include "lib/controllers/JoinedLayersControllers.h"

#include "lib/behaviour/LayerBuffer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerDescription.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kLayerEntry = "Слой";
constexpr const char* kCaptionEntry = "Заголовок";
constexpr const char* kAliasEntry = "АлиасСлоя";
constexpr const char* kCreateEntry = "СоздатьСлой";
constexpr const char* kCreatedEntry = "СозданСлой";

// An absent entry and a cleared value both read as false, so optional flags may be left out of the
// bag.
bool BoolOf(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

// The joined set of the caption when its context holds one.
Ptr<IVariables> JoinedSet(ILayer& caption) {
  Ptr<IVariables> context = caption.GetContextParams();
  if (!context || !context->Has(kJoinedLayersVariable)) return nullptr;
  const Variant v = context->Value(kJoinedLayersVariable);
  // A variable that holds no interface counts as no set, and the add controller then replaces it
  // with a new one.
  return v.IsInterface() ? v.AsItf<IVariables>() : nullptr;
}

}  // namespace

void TAddLayerToJoinedController::Perform(IParamValues* params) {
  const bool create = BoolOf(params, kCreateEntry);
  if (create)
    CheckRequiredParams("TAddLayerToJoinedController", params, {kAliasEntry, kCaptionEntry});
  else
    CheckRequiredParams("TAddLayerToJoinedController", params, {kLayerEntry, kCaptionEntry});
  // With the create flag a passed layer is ignored and the alias alone decides.
  Ptr<ILayer> layer = create ? nullptr : ItfCast<ILayer>(params->Get_Value(kLayerEntry), "ILayer");
  Ptr<ILayer> caption = ItfCast<ILayer>(params->Get_Value(kCaptionEntry), "ILayer");
  std::string alias;
  if (params->CheckValue(kAliasEntry) && !params->Get_Value(kAliasEntry).IsClear())
    alias = params->Get_Value(kAliasEntry).AsString();
  if (alias.empty() && layer)
    if (Ptr<ILayerDescription> d = layer->GetDescription()) alias = d->GetAlias();

  Ptr<IVariables> joined = JoinedSet(*caption);
  if (!joined) {
    joined = CoVariables::Create();
    Ptr<IVariables> context = caption->GetContextParams();
    if (!context) throw Exception("TAddLayerToJoinedController.Perform: у заголовка нет контекста");
    context->SetValue(kJoinedLayersVariable, Variant(joined));
  }
  // An alias already in the set wins: nothing is made, a different layer passed under it is not
  // stored, and the created entry is not written.
  if (!joined->Has(alias)) {
    if (create) {
      Ptr<ILayer> made;
      if (!ObjectFactory().CreateObjectGetItf(alias, made))
        throw Exception("TAddLayerToJoinedController.Perform: не удалось создать слой " + alias);
      layer = made;
      params->Set_Value(kCreatedEntry, Variant(true));
    }
    joined->SetValue(alias, Variant(Ptr<IInterface>(layer)));
  }
  // Read back from the set because the local layer is null when the create flag met an alias that
  // was already there.
  params->Set_Value(kLayerEntry, joined->Value(alias));
}

void TRemoveLayerFromJoinedController::Perform(IParamValues* params) {
  CheckRequiredParams("TRemoveLayerFromJoinedController", params, {kCaptionEntry, kAliasEntry});
  Ptr<ILayer> caption = ItfCast<ILayer>(params->Get_Value(kCaptionEntry), "ILayer");
  const std::string alias = params->Get_Value(kAliasEntry).AsString();
  if (Ptr<IVariables> joined = JoinedSet(*caption)) joined->Remove(alias);
}

void TCommitJoinedLayersController::Perform(IParamValues* params) {
  CheckRequiredParams("TCommitJoinedLayersController", params, {kLayerEntry});
  Ptr<ILayer> caption = ItfCast<ILayer>(params->Get_Value(kLayerEntry), "ILayer");
  int operation = 0;
  if (params->CheckValue("Операция") && !params->Get_Value("Операция").IsClear())
    operation = params->Get_Value("Операция").AsInt();
  // The caption may have no dataset; its details alone then decide whether it counts as changed.
  TStaticSet* data = caption->GetData();
  const bool changed = (data && data->UpdatesPending()) || caption->HasChangedDetails();
  if (changed && !BoolOf(params, "Принудительно")) return;
  if (Ptr<IVariables> joined = JoinedSet(*caption)) {
    // A copy of the values: a layer's save may change the set.
    std::vector<Ptr<ILayer>> layers;
    for (int i = 0; i < joined->Count(); ++i) {
      const Variant v = joined->ValueAt(i);
      if (Ptr<ILayer> layer = v.IsInterface() ? v.AsItf<ILayer>() : nullptr) layers.push_back(layer);
    }
    for (const Ptr<ILayer>& layer : layers) {
      switch (operation) {
        case 0:
          layer->Commit(true);
          break;
        case 1:
          layer->Rollback(true);
          break;
        case 2:
          layer->CommitDataUpdates();
          break;
        default:
          // An unknown operation touches no layer, yet the event below still fires for an
          // unchanged caption.
          break;
      }
    }
  }
  // The flag was taken before the walk, so whatever the joined layers did to the caption meanwhile
  // does not alter this choice.
  if (!changed) caption->FireEvent(kAfterCancelChangesEvent, NewParams().get());
}

void TLayerDescriptionBuildQueryController::Perform(IParamValues* params) {
  CheckRequiredParams("TLayerDescriptionBuildQueryController", params, {"Данные"});
  const Variant v = params->Get_Value("Данные");
  TStaticSet* data = v.IsInterface() ? GetDataSetFromIUnknown(v.InterfaceRaw()) : nullptr;
  if (!data) throw Exception("TLayerDescriptionBuildQueryController.Perform: в Данные требуется TStaticSet");
  TLayerDescription::BuildQuery(*data, BoolOf(params, "AllDescr"));
}

}  // namespace vt
