#pragma once
// The group parameter of a constraint-parameter collection: the user picks,
// per field of the layer a layer parameter names, whether the field is a
// grouping key or which aggregate it gets; the result "$GroupClause" is the
// mapping text of the in-memory grouping that a layer opened with it
// applies after loading ("keys=a,b;c=sum(c);d=COUNT(*)").
//
//   "…Параметр.Группировка.ДобавитьПараметр"  {"ПараметрСлой", "КоллекцияПараметров",
//       "Представление"}: puts the group parameter "$GroupClause" (again) into
//       the collection with one child "$GroupClause.<field>" per groupable
//       field (never roles -1 and 5; hidden fields only with the user option
//       "ShowHiddenColumns");
//   "…Параметр.Группировка.ПолучитьРезультат" {"Параметр"}: sets the group
//       parameter's value to the mapping text of its children's words; it
//       writes no "Результат", so the parameter's own value is its result.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IParamDescription;

inline constexpr const char* kGroupParamName = "$GroupClause";
inline constexpr const char* kGroupParamComponent = "Платформа.ПараметрыОграничений.Параметр.Группировка";
inline constexpr const char* kGroupFieldParamComponent = "Платформа.ПараметрыОграничений.Параметр.ГруппировкаПоле";

class TAddGroupParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetResultGroupParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The mapping text of the group parameter's children ("" when its row is
  // off); raises for an average or product on a field that is no number.
  static std::string GroupClauseOf(IParamDescription& param);
};

}  // namespace vt
