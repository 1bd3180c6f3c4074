// Start-up of the amendment balancing table: its operations panel and the
// panel's view in "System.Views".

#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewStd.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

inline constexpr const char* kOperationsViewName =
    "РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций";

void InitModule_uTruncBalanceTable() {
  auto views = ObjectFactory().GetFactoryAs<TViewsFactory>("System.Views");
  if (!views) throw Exception("InitModule_uTruncBalanceTable: фабрика \"System.Views\" не зарегистрирована");
  ControlClasses::RegisterIfAbsent("TTruncTableOperationForm",
                                   [] { return static_cast<TControl*>(new TTruncTableOperationForm()); });
  views->RegisterClassOfKind("TTruncTableOperationForm", "TControl", "TTruncTableOperationForm");
  views->RegisterClassOfKind(std::string("_") + kOperationsViewName, "TControl", "TTruncTableOperationForm");
  TControlViewsFactory::RegisterViewClass(kOperationsViewName, false, [](TControl* control) -> Ptr<TControlView> {
    return Make<TTruncTableOperationFormView>(control, true);
  });
  views->RegisterClassOfKind(kOperationsViewName, "TControlView", kOperationsViewName);
}

namespace {
// The unit's names whose classes are still to come (info --pending).
const bool kPendingSetTruncBalanceTable = (SetPendingNamesTable({
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПоказатьСкрытьОперации", "TShowOpersListController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПоказатьСкрытьОстатки", "TShowHiddenBalanceTableController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОперацияПлюсМинус", "TPlusMinusOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОперацияИдексация", "TIndexingOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОперацияИндексацияПоГодам", "TIndexingForYearOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОперацияВыравниваниеСуммПоДетализации", "TEqualizeForDetailOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ДобавитьКнопкиОпераций", "TAddOpersButtonsController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.УдалитьКнопкиОпераций", "TDeleteOpersButtonsController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.БлокироватьКнопкуПоказаСпискаОпераций", "TEnableButtonShowOperList"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПодготовитьПредаствление", "TPrepareTruncBalanceViewController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязатьПредставлениеСМенеджеромТаблицы", "TConnectViewToTruncBalMan"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязатьСписокОперацийСДаннымиОпераций", "TConnectOpersListToDataOpers"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязатьДанныеОперацииСПредставлением", "TConnectViewToOperData"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.БазисПолучитьИндексКартинки", "TGetIndexSidePictureForBasis"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПолучитьФильтрПоВыделеннымЗаписямБазиса", "TGetFilterRecordController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПолучитьСледующийБазис", "TGetNextBasisController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СоздатьДатаСетОбщиеОстатки", "TCreateDataSetForGeneralBalanceController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ВычислитьОбщиеОстатки", "TCalcGeneralBalanceController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ВычислитьОстаткиПоЛимитам", "TCalcBalanceOnLimitsController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПодготовитьОстаткиГрид", "TPrepareBalanceGridController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязатьОстаткиПоЛимитамСБазисом", "TConnectBalanceForLimitToBasis"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОтразитьИзменияВПредыдущемБазисе", "FlipChangeToPrevBasisController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОтразитьИзмененияБазисаВОбщихОстатках", "FlipChangeBasisToGeneralBalance"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОтразитьИзмененияБазисаВОстаткахПоЛимитам", "FlipChangeBasisToBalanceForLimits"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОперацияРаспределениеСуммПоСтрокам", "TDistributionSumOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОтменитьИзмененияЗаписиДанныхОперацииВБазисе", "TCancelRecordInsModDel"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СохранитьПримечаниеВОперации", "TSaveNoteBasisToOperController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОбновитьПолеПримечаниеВБазисе", "TRefreshNoteFieldController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.НастроитьОбъектыИнтерфейсаПоПравам", "TCustomizeObjectsItfByRightInfo"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ОбработкаВставкиЗАписиВСписокОпераций", "TInsertOpersController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.НастроитьПредставленияСпискаОпераций", "TCustomizeOpersViewController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПоказатьФормуВводаДляИндексации", "TShowIndexesFormController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.РазорватьСоединениеСвязиПриУдаленииОперации", "TDisconnectBindByDeleteOper"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СформироватьДанныеОперацииПоВыделеннымЗаписямБазисаБезДельт", "TGenerateOperDataForSelectionBasis"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПересчитатьДанныеОперации", "TRecalcOperDataController"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.СвязатьДанныеОперацииСБазисом", "TConnectBasisToOperData"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПодключитьОбработчикиГруппировки", "TConnectGroupHandlersForTruncTable"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.ПринятьИзмененияБазиса", "TDoPostForBasis"},
    {"uTruncBalanceTable", "РеестрПоправок.ТаблицаБалансировкиПоправок.АктивизироватьЛинкедПоляСумм", "TSetLinkActiveFldSumsController"},
}), true);
const bool kRoutineSet = (SetModuleInitRoutine("uTruncBalanceTable", &InitModule_uTruncBalanceTable), true);
}

}  // namespace vt
