#pragma once
// The unit "uBufferControllers": the changes of a source layer (or all its
// rows) grouped into another layer through a layer buffer and saved.
//
// "Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя"
// (TGroupDataAndSaveController): required "Слой" (the source) and
// "Приемник" (a layer, or an alias: the layer is then made and opened, with
// a context built from the source's by "МаппингКонтекста" when given);
// optional "Маппинг" (default "keys=*;"), "ИгнорироватьСтатус" (move all
// rows, no duplicate test), "ФлагиСопоставления" and "СопоставитьПоID"
// (matching flags, bit 1: by identifier), "ОчищатьПоля" (default true:
// fields the buffer does not give are cleared in the target),
// "СохранитьВБД" (commit the target). Without "ИгнорироватьСтатус" only the
// deleted (marked "_DeleteRecord_=1"), modified and inserted source rows
// move; duplicate keys among the rows that are not deletions raise
// "TGroupDataAndSaveController: В данных слоя N есть дубликаты" and leave
// the target unchanged.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kGroupDataAndSaveController = "Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя";

class TGroupDataAndSaveController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The unit's routine: registers the controller above.
void InitModule_uBufferControllers();

}  // namespace vt
