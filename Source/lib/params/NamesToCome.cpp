// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeParams = (SetPendingNamesTable({
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.Поправки.ДобавитьПараметр", "TAddParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.Поправки.ИнициализироватьПараметр", "TInitParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.Поправки.УстановитьЗначение", "TSetParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.Поправки.ПолучитьРезультат", "TGetParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.Поправки.СинхронизироватьВерсию", "TSyncVersionWithDocumentParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.НаИзменениеЗначения", "TOnChangeValueController"},
    {"uModificationsConstraintParamsControllers", "Платформа.ПараметрыОграничений.Параметр.ОчиститьПодчиненныеПараметры", "TCollapsedChildOnClearParentParamsController"},
    {"uModificationsConstraintParamsControllers", "Платформа.Поправки.ЗаполнитьПоляПоправокВСлое", "TAddModificationFieldsController"},
}), true);
}  // namespace

}  // namespace vt
