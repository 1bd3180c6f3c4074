#pragma once
// Layer controllers of forming data.
//
// "Платформа.Слои.ФормированиеДанных.ПрименитьФильтрПоОграничениям"
// (TLayerFilterController): keeps in a layer's dataset only the records its
// constraint conditions allow, in memory. Bag: "Layer" (required, the
// layer), "НеОчищать" (optional boolean: only answer the filter). Answers
// the filter text under "Фильтр" when the layer's conditions gave one.
// Nothing happens for a layer without records or whose context holds
// "$Filter.ОтключитьПостФильтрацию".

#include "lib/layer/LayerCache.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kLayerFilterControllerName = kApplyConstraintsFilterController;
inline constexpr const char* kLayerFilterLayerParam = "Layer";
inline constexpr const char* kLayerFilterKeepParam = "НеОчищать";
inline constexpr const char* kLayerFilterResultParam = "Фильтр";

class TLayerFilterController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
