#pragma once
// "Платформа.Слои.ВыполнитьКонтрольСсылочнойЦелостности"
// (TCheckConstrainController): walks the records of an open layer and, for
// every reference field of role 5 (field type 13), checks that its handbook
// still holds the record the key fields name. A broken reference is
// reported ("Действие" 0), cleared (1), replaced by the handbook record
// whose "NaturalKey" the option named after the field gives (2), or its
// record deleted (3); with "Состояние" the repairs keep to records whose
// "DocStateRef" is named among the options (action 2 always does). The
// options come in the bag "ПараметрыВыполнения". The layer is committed
// afterwards and the findings come back as "Лог", one message per line,
// each ending with a carriage return; nothing found, no "Лог".

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kCheckConstrainController = "Платформа.Слои.ВыполнитьКонтрольСсылочнойЦелостности";

class TCheckConstrainController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
