#pragma once
// Checks of values before a layer accepts them, registered by name (shared
// instances). A failed check raises the message the user sees, except the
// control relations, which answer "Результат".
//
//   "Платформа.Слои.ПроверкаУникальностиЗаписиПоАтрибутам"            TCheckUniqueOnAttributs
//       "Слой", "ПараметрыУникальности" (names each ended by ";"), optional
//       "ЗначенияПараметровУникальности" (a filter text of the layer).
//   "Платформа.Слои.ПроверитьАктуальностьЗначения"                     TCheckHandbookValueController
//       "Справочник": the chosen handbook record is valid today (off when
//       the system property "Платформа.ОтключитьКонтрольПоДатеЗакрытия" is "да").
//   "Платформа.Слои.ПодключитьКонтроллерПроверкиАктуальностиЗначения" TConnectCheckHBValueController
//       "Детализация": connects the previous check to the layer's
//       "ВыборЗаписиИзСправочника", and itself to its "СозданиеДетализации".
//   "Платформа.Слои.ПроверитьДатуОткрытияИлиЗакрытия"                  TCheckDateOpenCloseController
//       "Слой", "Поле": "DateOpen" must come before "DateClose".
//   "Платформа.Слои.ПроверитьДатуНаВхождениеВДиапазон"                 TCheckDateInIntervalController
//       "Слой", "Поле", "ИменаПолей": the date within the range of the system
//       properties alias:НачалоДиапазона / alias:ОкончаниеДиапазона (or
//       ОбщееНачалоДиапазона / ОбщееОкончаниеДиапазона).
//   "Платформа.Слои.ВыполнитьКонтрольныеСоотношения"                   TRunCheckDataController
//       "Слой", optional "КонтрольныеСоотношения" (a rules dataset):
//       "Результат" = whether the layer passed its control relations.
//
// Dates are compared as integers yyyymmdd.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kCheckUniqueControllerName = "Платформа.Слои.ПроверкаУникальностиЗаписиПоАтрибутам";
inline constexpr const char* kCheckHandbookValueControllerName = "Платформа.Слои.ПроверитьАктуальностьЗначения";
inline constexpr const char* kConnectCheckHBValueControllerName =
    "Платформа.Слои.ПодключитьКонтроллерПроверкиАктуальностиЗначения";
inline constexpr const char* kCheckDateOpenCloseControllerName = "Платформа.Слои.ПроверитьДатуОткрытияИлиЗакрытия";
inline constexpr const char* kCheckDateInIntervalControllerName = "Платформа.Слои.ПроверитьДатуНаВхождениеВДиапазон";
inline constexpr const char* kRunCheckDataControllerName = "Платформа.Слои.ВыполнитьКонтрольныеСоотношения";
inline constexpr const char* kDisableCloseDateControlProperty = "Платформа.ОтключитьКонтрольПоДатеЗакрытия";

class TCheckUniqueOnAttributs : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The grouping mapping for the names of "ПараметрыУникальности" (each
  // ended by ";"; a last name without ";" is not used).
  static std::string UniqueMapping(const std::string& names, bool withValues);
};

class TCheckHandbookValueController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectCheckHBValueController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckDateOpenCloseController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCheckDateInIntervalController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TRunCheckDataController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
