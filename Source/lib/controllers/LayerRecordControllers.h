#pragma once
// Small controllers around the life of a record and of a layer, registered
// by name (shared instances):
//
//   "Платформа.Слои.СтандартнаяИнициализацияЗаписи"        TInitLayerRecordController
//       "Слой": the current record gets its identifier (when "ID" is a plain
//       field and empty), "LayerRef", "Lock" = 0 and the current user as
//       "OwnerUser". Also connected to "НоваяЗапись" of fixed-line layers.
//   "Платформа.Слои.ПроставитьДатуСозданияВНовойЗаписи"    TSetCreateDateInNewRecord
//       optional "Слой": an empty "ДатаСоздания" becomes today (yyyymmdd).
//   "Платформа.Слои.ПроверитьТекущуюЗаписьПоФильтру"        TLayerCheckRecordForFilterOnPost
//       "Слой", optional "СообщениеОбОшибке": the current record against the
//       layer's inner filter; a record that fails writes "Результат" =
//       false, or raises the message when one is given.
//   "Платформа.Слои.ДобавитьПараметрыВКонтекстСлоя"         TAddContextParamsController
//       "Слой", "Значения" (comma text of name=value): context texts.
//   "Платформа.Слои.СоздатьСлой"                            TLayerConstructorController
//       "Идентификатор" (alias or identifier), optional "Опции": "Слой".

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kInitLayerRecordControllerName = "Платформа.Слои.СтандартнаяИнициализацияЗаписи";
inline constexpr const char* kSetCreateDateControllerName = "Платформа.Слои.ПроставитьДатуСозданияВНовойЗаписи";
inline constexpr const char* kCheckRecordForFilterControllerName = "Платформа.Слои.ПроверитьТекущуюЗаписьПоФильтру";
inline constexpr const char* kAddContextParamsControllerName = "Платформа.Слои.ДобавитьПараметрыВКонтекстСлоя";
inline constexpr const char* kLayerConstructorControllerName = "Платформа.Слои.СоздатьСлой";
inline constexpr const char* kCreateDateField = "ДатаСоздания";

class TInitLayerRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetCreateDateInNewRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerCheckRecordForFilterOnPost : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAddContextParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerConstructorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
