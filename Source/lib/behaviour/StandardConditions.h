#pragma once
// The standard condition controllers the layers manager connects to
// "ПолучениеОграниченийДляСлоя" of the layers it makes: document state and
// acceptance dates, task state codes, records open today, soft-deleted
// records, the caller's condition ("Condition") and the constant
// restrictions kept in "Платформа.Слои.ОписаниеПостоянныхОграничений".
//
// Every value reaches the condition as a bound value: dates as dates,
// codes as integers. Condition texts (the caller's "Condition", the
// constant restrictions' "Фильтр") are parsed by the condition constructor
// into conditions with bound literals; a text it cannot parse is refused.

#include <string>

#include "lib/foundation/ConditionEvents.h"

namespace vt {

// Context values the controllers read.
inline constexpr const char* kStateParam = "$Layer.Сотояние";
// The same value as some descriptions spell it; read only when the first
// spelling is absent and the layer has no field of that name.
inline constexpr const char* kStateParamAlt = "$Layer.Состояние";
inline constexpr const char* kSelectRejectedParam = "Задачи.ВыбиратьОтклоненные";
inline constexpr const char* kDateKindParam = "ТипДатыУнивер";
inline constexpr const char* kStartDateParam = "НачальнаяДата";
inline constexpr const char* kEndDateParam = "КонечнаяДата";
inline constexpr const char* kStateCodesParam = "КодыСостояний";
inline constexpr const char* kOpenTodayParam = "$Layer.ВыбратьНезакрытые";
inline constexpr const char* kUserConditionParam = "Condition";

// Document state and the period of acceptance or rejection; any result is
// widened by "DocStateRef IS NULL".
class TStateConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// "КодыСостояний": DOCSTATEREF = code for every integer of the list, joined
// with OR; items that are no integers are skipped.
class TStatesGetTaskCondition : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// "$Layer.ВыбратьНезакрытые" = 1 in the database query: records open today
// ((DateOpen <= today) OR DateOpen IS NULL) AND ((DateClose > today) OR
// DateClose IS NULL).
class TDateOpenConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// "IsDeleted <> 1" for a layer of the shared layer-data table whose
// soft-delete switch is on (calculated layers excepted).
class TDummyDeleteConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// The caller's "Condition": a text parsed into a condition (blank: none;
// unparsable: refused), or a condition object, copied so that the caller's
// object is never shared with the layer.
class TUserConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// The constant restrictions of the layer's alias for the event's mode
// ("ТипФильтра" 1: database query, 0: records in memory), their "Фильтр"
// texts parsed and joined with AND.
class TConstantConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// Parses a condition text with the process's condition constructor; a text
// it cannot parse raises EConditionError with the constructor's reason.
Ptr<IDocCondition> ParseConditionText(const std::string& text);

// Registers the creators of the six controllers for the standard handlers.
void RegisterStandardConditionControllers();

}  // namespace vt
