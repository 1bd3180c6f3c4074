// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeAdmin = (SetPendingNamesTable({
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьСписокИменПолейБД", "TFillDBFieldNamesListController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.УстановитьТипПоляПоИмениПоляБД", "TSetFieldTypeByDBFieldNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьПолеНатуральныйКлюч", "TTuneColumnNatutalKeyController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьПолеИмениСубТипа", "TTuneColumnSubTypeNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.УстановитьМаскуПоКлассификатору", "TSetMaskByClsController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПоказатьФормуРедактирования", "TShowFormEditController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьПолеОбработчикаРазыменовок", "TTuneColumnHandlerNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьПолеТипРазыменовок", "TTuneColumnLinkedNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьПолеТипВключения", "TTuneColumnAggregationTypeController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ОчиститьНередактируемыеПоля", "TClearLockedFieldsController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПроверитьУникатьностьНатуральныхКлючей", "TCheckNaturalKeyController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.НастроитьГридДляПолейСлоя", "TTuneGridForLayerFieldsController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляРедактируемость", "TLockFieldReadOnlyController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляОбязательное", "TLockFieldRequiredController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляРазмерПоля", "TLockFieldFieldSizeController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляМаска", "TLockFieldMaskController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляПеречисление", "TLockFieldEnumController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляАгрегирующаяФункция", "TLockFieldAggregateFuncController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляИмяСубТипа", "TLockFieldSubTypeNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляИмяХранимогоСубТипа", "TLockFieldSubTypeStoredNameController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляТипВключения", "TLockFieldAggregationTypeController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.КонтроллерБлокировкиПоляНатуральныйКлюч", "TLockFieldNaturalKeyController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПоказатьРедакторУсловныхГруппировок", "TShowFormConventionalGroupController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПроверитьФормулу", "TCheckFormulaController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПоказатьРедакторВзятьИз", "TShowFormGetInController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПодключитьАспектКДетализации", "TConnectAspectToDetailController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.УстановитьЗначениеПользовательскогоТипа", "TSetFieldTypeForAppliedTypeController"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.ПроверитьГлавноеПоле", "TCheckLinkedFieldInDescr"},
    {"uLayersInterfaceControllers", "Платформа.Слои.Интерфейс.РедакторСсылок", "TLayersLinkEditor"},
    {"uLayersInterfaceControllers", "Платформа.Контроллеры.Макросы_РаспаковатьАрхив", "TUnpackUpdaterFilesFromBlob"},
    {"uLayersInterfaceControllers", "Платформа.Контроллеры.Макросы_СформироватьАрхив", "TPackUpdaterFilesToBlob"},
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
    {"uIDEControllers", "Платформа.Контроллеры.РедактироватьДравоКонтроллер", "TEditDravoController"},
    {"uIDEControllers", "Платформа.Контроллеры.РедактироватьДравоМакрос", "TEditDravoMacro"},
    {"uIDEControllers", "Платформа.Разработка.ПолучитьИменаЗарегистрированныхКлассов", "TGetClassNamesList"},
    {"uIDEControllers", "Платформа.Разработка.ПоказатьДеревоЗарегистрированныхКлассов", "TBuildAndShowClassFactoriesMap"},
    {"uIDEControllers", "Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента", "TGetClassDefInfo"},
    {"uIDEControllers", "Платформа.Контроллеры.ВыполнитьМакрос", "TRunDravoMacro"},
    {"uIDEControllers", "Платформа.Контроллеры.ИмпортироватьМакросыНаКельв", "TImportMacrosesToKelv"},
}), true);
}  // namespace

}  // namespace vt
