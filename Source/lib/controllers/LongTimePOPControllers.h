#pragma once
// The unit "uLongTimePOPControllers": two controllers of the input forms,
// registered only on the server of the remote-workplace edition (system
// type 3).
//
// - "ДЦП.ФормаВВода.ПроставитьОтчетныйГодВДетализации"
//   (TSetYearOfAccountToDetail): "Layer"; the caption's "ОтчетныйГод" goes
//   into every record of the layer (nothing without a caption).
// - "ДЦП.ФормаВВода.ПередачаПараметровФормам"
//   (longtimepop::TAssignParamsToFormController): "ВариантПрисвоения",
//   "ПараметрыИсточника", "ПараметрыПриемника", "Слой"; for the variant 5
//   only, "$Version.Сборка" of the receiving parameters becomes the integer
//   "Сборка_Код" of the layer's current record.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kSetYearOfAccountToDetailController = "ДЦП.ФормаВВода.ПроставитьОтчетныйГодВДетализации";
inline constexpr const char* kAssignParamsToInputFormsController = "ДЦП.ФормаВВода.ПередачаПараметровФормам";

class TSetYearOfAccountToDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

namespace longtimepop {
class TAssignParamsToFormController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
}  // namespace longtimepop

void InitModule_uLongTimePOPControllers();

}  // namespace vt
