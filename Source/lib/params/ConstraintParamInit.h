#pragma once
// Initialisers of constraint parameters by kind: the controllers a
// parameter's description names for its initialisation. They give a
// parameter its companion children, each made once (a child of the name
// that exists already is left as it is):
//
//   "…Параметр.ИнициализироватьПараметрСтрока"       "X.Ограничение": containing,
//       starting, equal (initially "containing");
//   "…Параметр.ИнициализироватьПараметрДробное"      "X.Ограничение": the six
//       comparisons (initially "=");
//   "…Параметр.ИнициализироватьПараметрДатаИнтервал" "X.Ограничение": the date
//       comparisons and "Интервал" ("between"), which adds the second date
//       "X.dateTo" ("и не позднее"); another choice takes it away;
//   "…ИнициализироватьПараметрДатаПринятия"           "КонечнаяДата", "НачальнаяДата",
//       "Даты" (the date type, from the parent's pick list or
//       "Не ограничивать"/"Дата принятия");
//   "…Параметр.ИнициализироватьПараметрПеречисление" one flag child per pick-list
//       item, named X + "." + its caption, valued by its integer;
//   "…ИнициализироватьПараметрСлой"                  marks the parameter expandable.
//
// The condition-type and date-type children show captions and store codes
// through a new pair of pick-list controllers on their value events.

#include <string>

#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kDateDescriptionName = "Платформа.ПараметрыОграничений.Параметр.Дата";
inline constexpr const char* kInitParamDateRangeControllerName =
    "Платформа.ПараметрыОграничений.Параметр.ИнициализироватьПараметрДатаИнтервал";
inline constexpr const char* kGetValueFlagParamControllerName =
    "Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеДляФлаг";

// Connects a new pick-list pair to the parameter's value events.
void ConnectPickListControllers(IParamDescription* param);

class TInitParamStringController : public TBaseObject, public virtual IController {
 public:
  void SetPropertiesParam(IParamDescription* parent, IParamDescription* child);
  void Perform(IParamValues* params) override;
};

class TInitParamFloatController : public TBaseObject, public virtual IController {
 public:
  void SetPropertiesParam(IParamDescription* parent, IParamDescription* child);
  void Perform(IParamValues* params) override;
};

class TInitParamDateRangeController : public TBaseObject, public virtual IController {
 public:
  // A new choice of the condition-type child of a date parameter.
  void OnSelectingConditionType(IParamValues* params);
  void Perform(IParamValues* params) override;
};

class TInitParamAcceptDateController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TInitParamEnumController : public TBaseObject, public virtual IController {
 public:
  void SetPropertiesParam(IParamDescription* parent, IParamDescription* child, const std::string& caption,
                          const std::string& value);
  void Perform(IParamValues* params) override;
};

class TInitParamLayerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
