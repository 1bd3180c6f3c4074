#pragma once
// The controllers that drive an accounting register by name: import the
// data of a layer into it, repair its index records, collapse its movements
// over a date range. Each checks its parameters, obtains the register, calls
// one register operation and reports.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kRegisterImportDataController = "Платформа.Слои.Регистры.ИмпортДанных";
inline constexpr const char* kRegisterRecalcIndexesController = "Платформа.Слои.Регистры.ПересчитатьИндексы";
inline constexpr const char* kRegisterCollapseController = "Платформа.Слои.Регистры.СвернутьРегистр";
// The answer of the collapse (the name is lower-case).
inline constexpr const char* kRegisterCollapseResult = "результат";

// "Слой" (the source layer), "Регистр"; optional "ТипИмпорта" (default 1)
// and "ДобавитьВОбъединенные" (default false: when true and the import
// answered true, the register joins the source layer's joined layers).
class TLayerRegisterImportData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "АлиасРегистра"; optional "БезСообщений" (default true). With messages
// the user is asked first and told the outcome.
class TLayerRegisterRecalcIndexes : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "ДатаПо" and "Регистр" or "АлиасРегистра"; optional "ДатаОт" (default
// 0). Answers "результат": what the register's collapse answered.
class TLayerRegisterCollapse : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
