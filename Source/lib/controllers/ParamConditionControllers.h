#pragma once
// Two controllers that descriptions attach to layer events:
//
// - "Платформа.Слои.ПреобразоватьПараметрыОграниченийВФильтр"
//   (TConvertLayerParamsToConditionWithNull) turns the "$Layer." + field
//   values of a layer's parameters into one condition under "Condition" in
//   which every such field equals its value or is null, and takes those
//   values out of the parameters, so that records with an empty value in a
//   constrained field stay in. Operator entries (".Ограничение") are left
//   where they are and are not applied.
// - "Платформа.Слои.Детализации.ЗаполнитьПустыеЗначенияИзЗаголовка"
//   (TFillNullKeysInDetailFromCaption), a handler of the caption's event
//   "ОткрытиеДанныхДетализации": writes the caption's link values into every
//   record of the opened detail.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kConvertParamsToConditionController =
    "Платформа.Слои.ПреобразоватьПараметрыОграниченийВФильтр";
inline constexpr const char* kFillNullKeysInDetailController =
    "Платформа.Слои.Детализации.ЗаполнитьПустыеЗначенияИзЗаголовка";

// Required "Слой" and "ПараметрыСлоя" (a variables object, changed in place).
class TConvertLayerParamsToConditionWithNull : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Required "Заголовок", "Детализация", "ИмяДетализации", "ОписаниеСвязи";
// optional "ИменаОбрабатываемыхДетализаций" (detail names joined by commas,
// compared ignoring case: a detail not named there is left alone).
class TFillNullKeysInDetailFromCaption : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
