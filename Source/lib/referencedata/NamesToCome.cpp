// The names this subsystem's units publish once their classes are written.
// Until then a unit's registration routine has nothing to put under them and
// `vantor info --pending` lists them, unit by unit; a unit that comes takes
// its rows from here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
// Runs once, while the program's static objects are being initialized, and hands the whole table
// to SetPendingNamesTable. A row gives a unit, a name to publish and the class that is to stand
// behind it. The comma operator drops the result of the call, so the constant is true in any case
// and exists only to make the call happen. A class may stand under two names, as
// TSendLayerUserRightToDetailLayer does, so a row is told by its name and not by its class. The
// language fixes no order between this call and the initializers of other sources, so nothing may
// count on the table during static initialization.
const bool kNamesToComeReferenceData = (SetPendingNamesTable({
    {"uNormativeReferenceInfo", "НСИ.Заявки.ПередатьОграничениеПоВерсии", "TSendLayerVersionToDetailLayer"},
    {"uNormativeReferenceInfo", "Платформа.ПередатьОграничениеПоВерсии", "TSendLayerVersionToDetailLayer"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ПередатьОграничениеПоЛицевомуСчету", "TSendLayerFacialCLSToDetailLayer"},
    {"uNormativeReferenceInfo", "Платформа.ПередатьОграничениеПоЛицевомуСчету", "TSendLayerFacialCLSToDetailLayer"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ОбновитьСтатусыЗаписей", "TUpdateRecordStatusController"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ЗагрузитьИзмененияСправочника", "TLoadModifedHandBook"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ИнициализироватьИнтерфейсПользователя", "TBeforeOpenLayerHandBookController"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ПолучитьИндексКартинки", "TGetSideImageRecordIndex"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ПередатьОграничениеПоПравам", "TSendLayerUserRightToDetailLayer"},
    {"uNormativeReferenceInfo", "Платформа.ПередатьОграничениеПоПравам", "TSendLayerUserRightToDetailLayer"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ДобавитьПунктМенюИКнопкуОтменыДляДетализации", "TCreatePopupMenuItemAndButtonForDetail"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.УничтожитьОбъектВКэше", "TNCIDestroyObjectInCacheController"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ОтключитьФильтрациюFUID", "TNCIDisableFUIDFilter"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ЗаполнитьСистемныеПоля", "TUpdateSystemFieldController"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ВыбратьСвязьДляДетализации", "TSelectLayerView"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.Администратор.ВыбратьСвязьДляДетализации", "TAdministrationSelectLayerView"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.Администратор.ПринятьЗаявки", "TApplayRequests"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.Администратор.ОпределитьВыделенныеЗаявки", "TRequestBuilder"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.Администратор.НастроитьИнтерфейс", "TConnectLayerToView"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.Администратор.СформироватьДеревоИзменений", "TBuidLayerWithModifedLayers"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ОпределитьЦветаЗаписей", "TUpdateStyleForRecordStatusController"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ФильтрацияЗаписей", "TUpdateFilterRecords"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ОбновитьТекущуюДеталь", "TNCIRefreshCurrentDetail"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.КоллекцияПараметровССобытиями", "TEventedParamValues"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ОтменитьИзмененияТекущейЗаписи", "TLayerDiscardUpdates"},
    {"uNormativeReferenceInfo", "НСИ.Заявки.ПроставитьКонтекстЗаголовкаИВерсию", "TNCIUpdate20140909"},
    {"uNormativeReferenceInfo", "НСИ.История.ИнициализацияДетали", "TNCICreateInPlaceDetailController"},
    {"uNormativeReferenceInfo", "НСИ.История.ОткрытиеДанныхДетали", "TNCIOpenInPlaceDetailController"},
    {"uNormativeReferenceInfo", "НСИ.История.ОпределитьЦветаЗаписей", "TUpdateStyleInPlaceController"},
    {"uNormativeReferenceInfo", "НСИ.История.БлокироватьСохранениеДанных", "TNCIBlockDetailUpdateSave"},
    {"uNormativeReferenceInfo", "НСИ.История.БлокировкаИзмененияВИстории", "TNCILockHistoryInPlace"},
    {"uNormativeReferenceInfo", "НСИ.История.ДобавитьБлокировкуИстории", "TNCIAddLockForInPlaceHistory"},
    {"uNormativeReferenceInfo", "НСИ.История.ОбновитьТекущуюДеталь", "TNCIRefreshCurrentDetailInPlace"},
    {"uNormativeReferenceInfo", "НСИ.История.ПоказатьСправочник", "TNCIShowHandbookInPlace"},
    {"uNormativeReferenceInfo", "НСИ.История.ПередатьПараметры", "TNCIHistoryAssignParams"},
    {"uNormativeReferenceInfo", "НСИ.История.ПолучитьПараметрыСоСтаройПанелиОграничений", "TNCIHistoryGetParamsConstraints"},
    {"uNormativeReferenceInfo", "НСИ.ОбновитьНатуральныеКлючиПоДаннымСлоя", "TNCIUpdateNaturalKey"},
}), true);
}  // namespace

}  // namespace vt
