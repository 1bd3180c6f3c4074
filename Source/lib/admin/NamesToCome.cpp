// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeAdmin = (SetPendingNamesTable({
    {"uDeveloperInterfaceControllers", "Платформа.ПроверитьМаскуВДанных", "TCheckFieldMaskInDataController"},
    {"uDeveloperInterfaceControllers", "Платформа.ПрикладныеТипы.ПроверитьПоляВДанных", "TCheckAppTypeFieldController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.ЗаписатьСлои", "TBackupLayersController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.ЗаписатьДанныеСлоя", "TBackupLayerDataController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.ЗаменитьСлойНаБэкап", "TBackupLayerReplaceController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.СопоставитьКопию", "TBackupCompareController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.ЗагрузитьДанныеКопииВСлой", "TApplyBackupToLayer"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.ВосстановитьКопию", "TBackupRestoreController"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.СоздатьСлой", "TBackupLayerCreateController"},
    {"uDeveloperInterfaceControllers", "Платформа.Компоненты.ИзмененияВДанных_ПоказатьЗаписи", "TOpenComponentsChanges"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.АудитИзменений_Сохранить", "TSysChangeLogSave"},
    {"uDeveloperInterfaceControllers", "Платформа.РезервноеКопирование.Интерфейсы.ОпределитьЦветаЗаписей", "TBackupCellDrawController"},
}), true);
}  // namespace

}  // namespace vt
