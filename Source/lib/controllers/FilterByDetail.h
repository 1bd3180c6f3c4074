#pragma once
// The unit of the filter by detail fields: a layer's records filtered by
// conditions on its own fields and on the fields of its details at any
// depth. A record stays when, for every detail that carries a condition,
// the detail holds a record that meets it and belongs to the record.
//
// "Платформа.Слои.ФильтрПоПолямДетали" (TSetLayerFilterByDetail): "Слой",
//   "ПараметрыФильтрации" (variables: «$Filter.<field>» a value,
//   «$Filter.<field>.Ограничение» its operator, «$Filter.<detail>» a nested
//   variables object of the same form one level down), optional "Кэш" (an
//   object cache that keeps the detail layers and key mappings under
//   "КэшСлоев" and "КэшМаппинга" between calls). The layer keeps only the
//   records that pass; a layer without the field "FilterSign" is left as it
//   is.
// "Платформа.Слои.ДобавитьПолеПризнакФильтрации" (TAddFieldFilterSign):
//   "Слой": adds the integer field "FilterSign" to a layer not yet open.
//
// Every condition is built from typed operands and written into the
// dataset filters as literals: a value, the items of an IN list each a
// value of the field's type, the text of STARTING and CONTAINING matched as
// it is (its wildcard characters included). Without a "Кэш" the detail
// layers and mappings live for one call.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFilterByDetailUnit = "uFilterByDetail";
inline constexpr const char* kFilterByDetailController = "Платформа.Слои.ФильтрПоПолямДетали";
inline constexpr const char* kAddFilterSignController = "Платформа.Слои.ДобавитьПолеПризнакФильтрации";
inline constexpr const char* kFilterSignField = "FilterSign";

class TSetLayerFilterByDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAddFieldFilterSign : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The unit's registration routine: the two names above.
void InitModule_uFilterByDetail();

// The condition text of one field as the dataset filter writes it: the
// operator (empty: BETWEEN for classifier codes, types 6 and 22, else "=")
// over the value read as the field's type. Raises for an unknown operator
// or a value the type cannot hold.
std::string DetailFilterConditionText(const std::string& field, const std::string& value, const std::string& op,
                                      const std::string& mask, int fieldType, bool integerField, bool floatField);

}  // namespace vt
