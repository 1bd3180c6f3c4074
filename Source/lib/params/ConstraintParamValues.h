#pragma once
// Values, pick lists, check states and buttons of constraint-parameter rows.
// The bind of a row and its parameter connects these controllers to the
// row's events; each does the common work and then fires the event of the
// same kind on the parameter, so that controllers connected to the
// parameter can answer ("Результат" true: the work is done).
//
//   "…Параметр.ПолучитьЗначение"          {"Объект", "Параметр"} -> "Текст"
//       fires "ПолучитьЗначение" {"Параметр"};
//   "…Параметр.УстановитьЗначение"        {"Объект", "Текст", "Параметр"}
//       fires "УстановитьЗначение" {"Параметр", "Текст", "Объект"}; stores the
//       text unless a handler answered; an expanded row is told (code 2);
//   "…Параметр.ВызватьСправочник"         {"Параметр", "Объект"}
//       fires "ВызватьСправочник"; an answered "Значение" is set on the row;
//   "…Параметр.РаскрытьВыпадающийСписок"  {"Параметр", "Список"}
//       fires "РаскрытьСписок"; the list gets "СписокЗначений" or the
//       captions of the pick list;
//   "…Параметр.ПолучитьСостояниеЧек"      {"Объект", "Параметр", "Состояние"} -> "Состояние"
//   "…Параметр.УстановитьСостояниеЧек"    {"Состояние", "Параметр"}
//   "…Параметр.ВызватьСправочникДляСлоя"  {"Параметр"} -> "Значение"
//       the layer chosen in the host's layer handbook (its item is added
//       to the parameter's pick list once).

#include <string>

#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kNoModalFormXMessage = "Не удается получить интерфейс модальной формы IModalFormX";

class TGetValueParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetValueParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TEditButtonClickParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDropDownListParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetCheckStateParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetCheckStateParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TEditButtonClickLayerParamController : public TBaseObject, public virtual IController {
 public:
  // The name of the layer chosen in the layer handbook; empty when none.
  std::string EditButtonClickProc(IParamDescription* param);
  void Perform(IParamValues* params) override;
};

}  // namespace vt
