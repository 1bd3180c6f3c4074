#pragma once
// The check-list controllers of the button edit: the edit's text is the
// comma list of the checked items of its drop-down check list.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

// "Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке": requires
// "Объект" (the button edit), "Список" (its list), "Индекс" and
// "Состояние"; the text of item "Индекс" is added to the edit's comma list
// when absent and taken out when present.
class TBtnEditSetCheckStateListController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке": requires
// "Объект", "Список", "Индекс"; answers "Состояние" = 1 when the item's
// text is one of the edit's comma list.
class TBtnEditGetCheckStateListController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
