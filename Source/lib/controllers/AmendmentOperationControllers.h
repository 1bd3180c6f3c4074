#pragma once
// Controllers of the amendments register.
//
// "РеестрПоправок.ПоправкиКЗакону.ЗаполнитьСистемныеПоляНовойОперации"
// (TFillSystemFieldsForNewOper): "СлойОпераций" (the operation layer)
// required. Fills the system fields of its current record, the new
// operation: "ТипОперации" 2, "ТипОперации_Имя" "Поправки  (плюс/минус)",
// "НачальноеСостояние" the "DocStateRef" of the caption's current record
// (the layer's own without a caption) and "Автор" the login of the
// project's database connection. Does nothing on the server of the
// remote-workplace edition.
//
// "РеестрПоправок.ПоправкиКЗакону.ПередачаПараметровФормам"
// (TAssignParamsToFormController, registered on that server only):
// "ВариантПрисвоения" (integer), "ПараметрыИсточника",
// "ПараметрыПриемника" (host variables objects) and "Слой" required. With
// the variant 5 it sets "$Version.Сборка" of the receiving variables to
// the integer "Сборка_Код" of the layer's current record; any other variant
// changes nothing.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IProject;

inline constexpr const char* kFillSystemFieldsForNewOperControllerName =
    "РеестрПоправок.ПоправкиКЗакону.ЗаполнитьСистемныеПоляНовойОперации";
inline constexpr const char* kAssignParamsToFormControllerName =
    "РеестрПоправок.ПоправкиКЗакону.ПередачаПараметровФормам";

inline constexpr const char* kOperationsLayerParam = "СлойОпераций";
inline constexpr const char* kAssignVariantParam = "ВариантПрисвоения";
inline constexpr const char* kSourceParamsParam = "ПараметрыИсточника";
inline constexpr const char* kDestParamsParam = "ПараметрыПриемника";

// The login of the project's database connection (IDataBaseConnect);
// raises Exception "TFillSystemFieldsForNewOper: не могу получить интерфейс
// IDataBaseConnect" when the project offers none.
std::string GetUserLogin(IProject* project);

class TFillSystemFieldsForNewOper : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAssignParamsToFormController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
