// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
// Hands a table of names to SetPendingNamesTable as a side effect of initializing a
// namespace-scope constant, so it happens during static initialization, without any code here
// being called. The comma operator drops the call's result and makes the constant true; the value
// itself carries nothing. Each row gives a unit, a dotted object name and a class name, in that
// order, and all rows belong to uTruncTable. One row lies outside the amendment table's prefix,
// under Платформа.Интерфейсы.ДанныеЛинейно, so rows cannot be picked by prefix alone.
// Initialization order across source files is unspecified, so the call must not count on another
// file's dynamically initialized globals.
const bool kNamesToComeAmendments = (SetPendingNamesTable({
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПодготовитьСлой", "TPrepareTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправки", "TApplyOperationsInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДобавитьПоправку", "TAppendModificationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.СформироватьЗапросНаСохранениеОпераций", "TCreateModifyQueryForTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПересчитатьВычислимыеСуммы", "TRecalcSummsInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПодключитьОбработчикиГруппировки", "TConnectGroupHandlersForTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УстановитьПринятиеПоправки", "TAcceptModificationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УстановитьПринятиеЗаявки", "TAcceptActionModifInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.БлокировкаПринятыхПоправок", "TAcceptModifLockEditing"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УдалитьПоправку", "TDeleteModificationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДобавитьОперацию", "TAppendOperationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДобавитьОперациюИндексации", "TAppendIndexingOperationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ВычислитьСуммыОперацииИндексации", "TCalcIndexingOperationInTruncTableController"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ИнициализироватьДиалогДобавлениеПоправки", "TInitFormAppendModificationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УдалитьОперацию", "TDeleteOperationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПереместитьОперацию", "TMoveOperationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПодготовитьГрид", "TPrepareColumnsInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ОбновитьКнопки", "TRefreshButtonsInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПереместитьПоправку", "TMoveModificationInTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УстановитьПодсветкуИтогов", "TCheckDrawInfoForTotals"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДетализацияВниз", "TDetailDownTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДетализацияВверх", "TDetailUpTruncTable"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПолучитьИДВыделенныхЗаписей", "TGetIDListForSelectedRecords"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УстановитьСелекторГода", "TSetUpYearSelector"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УстановитьГод", "TSetYear"},
    {"uTruncTable", "Платформа.Интерфейсы.ДанныеЛинейно.ПересчитатьИтоговыеСуммы", "TRecalcSummsInLinearData"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ДобавитьГрилПоОстаткам", "TAddLimitsGridController"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.УдалитьОбщиеОстатки", "TDeleteLimitsGridController"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ЗапроситьПодтверждениеДействийПользователей", "TRequestUserAgreementController"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПолучитьИДЗаявкиИДОперацииПоИмениТекщегоПоля", "TGetModifIDOperIDByFieldName"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.РазблокироватьКлючи", "TUnlockKeyFields"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ОткрытьВставкуУдаление", "TAllowInsertDelete"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.РазблокироватьВсеПоля", "TUnlockAllFieldsByDescription"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.РазблокироватьПоляПоправок", "TUnlockModificationFields"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.МожноРедактироватьКлючи", "TCanModifyKeyFields"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.РазблокироватьВставкуВБазис", "TUnlockInsertion"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ВключитьВыключитьРежимВставки", "TOnOffInsertionMode"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ВставитьЗаписиВОперации", "TInsertRecordsToOperations"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ЗаполнитьПолеПривязкиКОперации", "TFillUpdateGroupIndexField"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПроверитьУникальностьНатуральныхКлючей", "TCheckUniqueNaturalKeyValues"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.КонтрольИзмененияЗаписейВставленныхПоправками", "TCheckFictiveRecordsEdititing"},
    {"uTruncTable", "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправкиДо", "TApplyModificationsBeforeInTruncTable"},
}), true);
}  // namespace

}  // namespace vt
