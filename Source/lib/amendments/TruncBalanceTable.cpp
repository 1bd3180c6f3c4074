// Start-up of the amendment balancing table: its operations panel and the
// panel's view in "System.Views", its controllers in "System.Controllers"
// (each once its class exists; the others are listed as names still to
// come) and the named objects of the basis cursor and the table manager.

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceBalances.h"
#include "lib/amendments/TruncBalanceDistribute.h"
#include "lib/amendments/TruncBalanceGrid.h"
#include "lib/amendments/TruncBalanceIncremental.h"
#include "lib/amendments/TruncBalanceOpers.h"
#include "lib/amendments/TruncBalanceView.h"
#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewStd.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

// Three registrations in InitModule_uTruncBalanceTable are built from this string: with a leading
// "_" it names a control class, and without it the view class and the view itself. Changing the
// text therefore moves all three together. The underscore is added at the point of use and is not
// part of the constant.
inline constexpr const char* kOperationsViewName =
    "РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций";

namespace {

// Key for both registrations made at static initialisation, the init routine and the source of
// pending names. It is also copied into each pending entry, so a reader of that list can tell
// which unit the name belongs to.
constexpr const char* kTruncBalanceUnit = "uTruncBalanceTable";

// One controller of the table: its name after the prefix, its class and
// how to make its shared instance (nil while the class is still to come).
struct TTruncBalanceControllerRow {
  // Only the part after kTruncBalancePrefix. Both readers of the table add the prefix themselves,
  // so a row that already contained it would end up with it twice.
  const char* Name;
  // Read only when the pending list is built. The Create lambdas repeat the class name as their
  // own literal, so renaming a class means editing both strings in the row; the compiler does not
  // compare them.
  const char* ClassName;
  // A bare function pointer, so the lambdas in the rows must not capture anything. Null is a
  // meaningful value: registration skips such a row and the pending list reports it instead.
  Ptr<IController> (*Create)();
};

// In the order of registration.
const std::vector<TTruncBalanceControllerRow>& truncBalanceControllers() {
  // Names are used exactly as typed, so altering the spelling of one registers its controller
  // under a different key. To list a controller whose class does not exist yet, give its name and
  // class name with nullptr as the third value; replacing the nullptr with a lambda later moves
  // the row from the pending list to the registered controllers, with no other change here.
  static const std::vector<TTruncBalanceControllerRow> rows = {
      {"ПодготовитьПредаствление", "TPrepareTruncBalanceViewController", [] { return MakeTruncBalanceViewController("TPrepareTruncBalanceViewController"); }},
      {"СвязатьПредставлениеСМенеджеромТаблицы", "TConnectViewToTruncBalMan", [] { return MakeTruncBalanceViewController("TConnectViewToTruncBalMan"); }},
      {"СвязатьОстаткиПоЛимитамСБазисом", "TConnectBalanceForLimitToBasis", [] { return MakeTruncBalanceBalancesController("TConnectBalanceForLimitToBasis"); }},
      {"ПоказатьСкрытьОперации", "TShowOpersListController", [] { return MakeTruncBalanceGridController("TShowOpersListController"); }},
      {"ПодготовитьСлой", "TPrepareTruncBalanceTable", [] { return MakeTruncBalancePrepareController("TPrepareTruncBalanceTable"); }},
      {"ПодготовитьГридБазиса", "TPrepareBasisGridController", [] { return MakeTruncBalanceViewController("TPrepareBasisGridController"); }},
      {"ДетализироватьСумму", "TGetDetailSummController", [] { return MakeTruncBalanceViewController("TGetDetailSummController"); }},
      {"ПоказатьСкрытьОстатки", "TShowHiddenBalanceTableController", [] { return MakeTruncBalanceGridController("TShowHiddenBalanceTableController"); }},
      {"ВычислитьОбщиеОстатки", "TCalcGeneralBalanceController", [] { return MakeTruncBalanceBalancesController("TCalcGeneralBalanceController"); }},
      {"ВычислитьОстаткиПоЛимитам", "TCalcBalanceOnLimitsController", [] { return MakeTruncBalanceBalancesController("TCalcBalanceOnLimitsController"); }},
      {"ПодготовитьОстаткиГрид", "TPrepareBalanceGridController", [] { return MakeTruncBalanceBalancesController("TPrepareBalanceGridController"); }},
      {"СоздатьДатаСетОбщиеОстатки", "TCreateDataSetForGeneralBalanceController", [] { return MakeTruncBalanceBalancesController("TCreateDataSetForGeneralBalanceController"); }},
      {"ПолучитьСледующийБазис", "TGetNextBasisController", [] { return MakeTruncBalanceViewController("TGetNextBasisController"); }},
      {"СвязатьСписокОперацийСДаннымиОпераций", "TConnectOpersListToDataOpers", [] { return MakeTruncBalanceViewController("TConnectOpersListToDataOpers"); }},
      {"ГруппироватьДанныеОперацииКБазису", "TGroupOperDataToBasisController", [] { return MakeTruncBalancePrepareController("TGroupOperDataToBasisController"); }},
      {"БлокироватьКнопкуПоказаСпискаОпераций", "TEnableButtonShowOperList", [] { return MakeTruncBalanceOperController("TEnableButtonShowOperList"); }},
      {"ДобавитьКнопкиОпераций", "TAddOpersButtonsController", [] { return MakeTruncBalanceOperController("TAddOpersButtonsController"); }},
      {"УдалитьКнопкиОпераций", "TDeleteOpersButtonsController", [] { return MakeTruncBalanceOperController("TDeleteOpersButtonsController"); }},
      {"СохранитьИзменениеБазисаВОперации", "TSaveUpdateBasisToOperController", [] { return MakeTruncBalanceIncrementalController("TSaveUpdateBasisToOperController"); }},
      {"СохранитьПримечаниеВОперации", "TSaveNoteBasisToOperController", [] { return MakeTruncBalanceIncrementalController("TSaveNoteBasisToOperController"); }},
      {"ВычестьДанныеОперацийИзБазиса", "TSubtractSumOperDataFromBasis", [] { return MakeTruncBalanceIncrementalController("TSubtractSumOperDataFromBasis"); }},
      {"БазисСохранитьИзменения", "TBasisCommitUpdatesController", [] { return MakeTruncBalanceIncrementalController("TBasisCommitUpdatesController"); }},
      {"ПоказатьСкрытьОперацииВБазисе", "TShowHideOpersToBasisController", [] { return MakeTruncBalanceIncrementalController("TShowHideOpersToBasisController"); }},
      {"ОперацияПлюсМинус", "TPlusMinusOperController", [] { return MakeTruncBalanceOperController("TPlusMinusOperController"); }},
      {"ОперацияИдексация", "TIndexingOperController", [] { return MakeTruncBalanceOperController("TIndexingOperController"); }},
      {"ОперацияИндексацияПоГодам", "TIndexingForYearOperController", [] { return MakeTruncBalanceOperController("TIndexingForYearOperController"); }},
      {"ОперацияРаспределениеСуммПоСтрокам", "TDistributionSumOperController", [] { return MakeTruncBalanceDistributeController("TDistributionSumOperController"); }},
      {"ОперацияВыравниваниеСуммПоДетализации", "TEqualizeForDetailOperController", [] { return MakeTruncBalanceOperController("TEqualizeForDetailOperController"); }},
      {"СвязатьДанныеОперацииСПредставлением", "TConnectViewToOperData", [] { return MakeTruncBalanceViewController("TConnectViewToOperData"); }},
      {"СвязатьДанныеОперацииСБазисом", "TConnectBasisToOperData", [] { return MakeTruncBalanceDistributeController("TConnectBasisToOperData"); }},
      {"ГруппироватьДанныеОперацииВБазис", "TGroupDataOperToBasisController", [] { return MakeTruncBalanceIncrementalController("TGroupDataOperToBasisController"); }},
      {"ОтразитьИзменияВПредыдущемБазисе", "FlipChangeToPrevBasisController", [] { return MakeTruncBalanceBalancesController("FlipChangeToPrevBasisController"); }},
      {"ОтразитьИзмененияБазисаВОбщихОстатках", "FlipChangeBasisToGeneralBalance", [] { return MakeTruncBalanceBalancesController("FlipChangeBasisToGeneralBalance"); }},
      {"ОтразитьИзмененияБазисаВОстаткахПоЛимитам", "FlipChangeBasisToBalanceForLimits", [] { return MakeTruncBalanceBalancesController("FlipChangeBasisToBalanceForLimits"); }},
      {"ОбработкаВставкиЗАписиВСписокОпераций", "TInsertOpersController", [] { return MakeTruncBalanceOperController("TInsertOpersController"); }},
      {"БазисПолучитьИндексКартинки", "TGetIndexSidePictureForBasis", [] { return MakeTruncBalanceViewController("TGetIndexSidePictureForBasis"); }},
      {"ПолучитьФильтрПоВыделеннымЗаписямБазиса", "TGetFilterRecordController", [] { return MakeTruncBalanceViewController("TGetFilterRecordController"); }},
      {"НастроитьПредставленияСпискаОпераций", "TCustomizeOpersViewController", [] { return MakeTruncBalanceOperController("TCustomizeOpersViewController"); }},
      {"ПересчитатьДанныеОперации", "TRecalcOperDataController", [] { return MakeTruncBalanceDistributeController("TRecalcOperDataController"); }},
      {"ПоказатьФормуВводаДляИндексации", "TShowIndexesFormController", [] { return MakeTruncBalanceOperController("TShowIndexesFormController"); }},
      {"СформироватьДанныеОперацииПоВыделеннымЗаписямБазисаБезДельт", "TGenerateOperDataForSelectionBasis", [] { return MakeTruncBalanceDistributeController("TGenerateOperDataForSelectionBasis"); }},
      {"РазорватьСоединениеСвязиПриУдаленииОперации", "TDisconnectBindByDeleteOper", [] { return MakeTruncBalanceOperController("TDisconnectBindByDeleteOper"); }},
      {"ОтменитьИзмененияЗаписиДанныхОперацииВБазисе", "TCancelRecordInsModDel", [] { return MakeTruncBalanceIncrementalController("TCancelRecordInsModDel"); }},
      {"АктивизироватьЛинкедПоляСумм", "TSetLinkActiveFldSumsController", [] { return MakeTruncBalanceGridController("TSetLinkActiveFldSumsController"); }},
      {"НастроитьОбъектыИнтерфейсаПоПравам", "TCustomizeObjectsItfByRightInfo", [] { return MakeTruncBalanceBalancesController("TCustomizeObjectsItfByRightInfo"); }},
      {"ОбновитьПолеПримечаниеВБазисе", "TRefreshNoteFieldController", [] { return MakeTruncBalanceIncrementalController("TRefreshNoteFieldController"); }},
      {"ПодключитьОбработчикиГруппировки", "TConnectGroupHandlersForTruncTable", [] { return MakeTruncBalanceGridController("TConnectGroupHandlersForTruncTable"); }},
      {"ПринятьИзмененияБазиса", "TDoPostForBasis", [] { return MakeTruncBalanceGridController("TDoPostForBasis"); }},
  };
  return rows;
}

}  // namespace

// Called as the last step of InitModule_uTruncBalanceTable. It uses nothing from the view factory
// and reports no result; an exception from a Create call would leave the earlier rows registered
// and skip the steps after the loop.
void RegisterTruncBalanceNames() {
  // Create runs once per row on each pass, and the resulting instance is handed over under the
  // full name. For the row "ОперацияПлюсМинус" the key is kTruncBalancePrefix followed by that
  // text, and the object comes from MakeTruncBalanceOperController("TPlusMinusOperController").
  for (const TTruncBalanceControllerRow& row : truncBalanceControllers())
    if (row.Create) RegisterController(std::string(kTruncBalancePrefix) + row.Name, row.Create());
  // Hands over the address of PrepareBasis; the routine itself is not run here.
  SetPrepareBasisRoutine(&PrepareBasis);
  // What goes in under this name, and under the manager's name below, is a factory and not the
  // finished object.
  ObjectFactory().RegisterFactory(kBasisesCursorName, Make<TBasisesCursorFactory>());
  ObjectFactory().RegisterFactory(kTruncBalanceManName, Make<TTruncBalanceManFactory>());
}

// Not called directly in this file: its address is given to the module registry under the unit
// name. "System.Views" must already be registered when it runs.
void InitModule_uTruncBalanceTable() {
  auto views = ObjectFactory().GetFactoryAs<TViewsFactory>("System.Views");
  // Checked before the first registration, so when the view factory is missing the exception
  // leaves no control, view or controller of this table registered.
  if (!views) throw Exception("InitModule_uTruncBalanceTable: фабрика \"System.Views\" не зарегистрирована");
  // The cast to the base pointer fixes the lambda's return type as TControl*; without it the
  // deduced type would be a pointer to the form class. Each call allocates a new form and returns
  // it as a raw pointer.
  ControlClasses::RegisterIfAbsent("TTruncTableOperationForm",
                                   [] { return static_cast<TControl*>(new TTruncTableOperationForm()); });
  views->RegisterClassOfKind("TTruncTableOperationForm", "TControl", "TTruncTableOperationForm");
  // The same form class is registered a second time, under the view's name with "_" in front, so
  // the control and the view have distinct names.
  views->RegisterClassOfKind(std::string("_") + kOperationsViewName, "TControl", "TTruncTableOperationForm");
  // The return type is spelled out because Make yields a pointer to the derived view, while the
  // registration works with the base type. A new view is made around the control passed in on each
  // call.
  TControlViewsFactory::RegisterViewClass(kOperationsViewName, false, [](TControl* control) -> Ptr<TControlView> {
    return Make<TTruncTableOperationFormView>(control, true);
  });
  // Here the view's name serves as its class name too, matching the name given to
  // RegisterViewClass just above; the two must stay equal.
  views->RegisterClassOfKind(kOperationsViewName, "TControlView", kOperationsViewName);
  RegisterTruncBalanceNames();
}

namespace {
// The variable exists only for the side effects of its initialiser, which runs during static
// initialisation. The comma operator evaluates the two calls from left to right, discards their
// results and yields true. Only a function address and a lambda are passed on, so the heavier work
// in the init routine waits until that routine is called.
const bool kRoutineSetTruncBalanceTable =
    (SetModuleInitRoutine(kTruncBalanceUnit, &InitModule_uTruncBalanceTable),
     SetPendingNamesSource(kTruncBalanceUnit,
                           [] {
                             // Built afresh on each call with the opposite test to the one in
                             // RegisterTruncBalanceNames, so a row is either registered or
                             // pending, never both. All rows currently have a Create function, so
                             // the result is an empty list.
                             std::vector<TPendingName> r;
                             for (const TTruncBalanceControllerRow& row : truncBalanceControllers())
                               if (!row.Create)
                                 r.push_back({kTruncBalanceUnit, std::string(kTruncBalancePrefix) + row.Name,
                                              row.ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt
