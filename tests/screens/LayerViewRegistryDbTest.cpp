// The registry of the layer screens over a demo database file, through the
// layers manager's start-up: every name the layer views' routine registers,
// with its kind and class, in one table; the names whose class is still to
// come; the order of the registrations; the hidden form; the server type.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/LayerViews.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ScreensItf.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/HostEnvironment.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// The initializer runs before main, so the platform plugin is chosen before a Qt application
// object can exist. The third argument 0 leaves a value already set in the environment alone, so a
// run can still be pointed at another platform from outside. The comma expression throws away the
// result of setenv and gives the bool a value to hold.
const bool kOffscreenLayerViewRegistryDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The kind picks the branch of checks a row gets in EveryNameGivesItsKindAndClass, and the factory
// whose order the row is checked against. kShared, kPerRequest and kPending rows are also matched
// one by one against the routine's controller table. A new kind needs a case in that switch, or
// its rows pass without being checked.
enum Kind {
  kLayout,        // a layout manager of "System.Layouts"
  kControlClass,  // a control class under its own class name
  kControl,       // a control class under the "_" name
  kView,          // a view class under the element's name
  kShared,        // one controller instance for every request
  kPerRequest,    // a new controller per request
  kObject,        // a named object
  kPending,       // a controller name whose class is still to come
};

// One expected registration. What className is compared with depends on the kind: for
// kControlClass and kControl it is the C++ class of the control inside the holder, found by
// ControlClassOf; for the other created objects it is what ClassNameOf gives; for kPending it is
// just the class name noted in the routine's table and in the pending list.
struct Case {
  // The key under which the object is asked for, letter for letter. It points to a string literal,
  // so it stays valid for the whole run and can be copied around as a bare pointer.
  const char* name;
  Kind kind;
  const char* className;
};

// Everything the layer views' routine registers, in its order.
const std::vector<Case>& Registry() {
  // Built once, on the first call, and not changed afterwards, so references and pointers to its
  // rows stay good; the controller table test keeps such pointers. The order of rows is part of
  // what is tested: a row moved among the controllers breaks the index by index comparison, and a
  // row moved among the names of one factory breaks the order test. Group 29 has two rows instead
  // of three, because its control class is not registered under its own name.
  static const std::vector<Case> cases = {
      // 1. The layout managers of "System.Layouts".
      {"Платформа.Представления.РаскладчикПоБордюрам", kLayout, "TBorderLayout"},
      {"Платформа.Представления.РаскладчикПанелиИнструментов", kLayout, "TToolBarLayout"},
      {"Платформа.Представления.РаскладчикДвойнойПанели", kLayout, "TSplitPaneLayout"},
      {"Платформа.Представления.РаскладчикПанелейИнструментов", kLayout, "TCoolBarLayout"},
      // 3. The plain form, then each group: class name, "_" name, view name.
      {"TForm", kControlClass, "TForm"},
      // 1
      {"TLayerModalForm", kControlClass, "TLayerModalForm"},
      {"_Платформа.Представления.Форма", kControl, "TLayerModalForm"},
      {"Платформа.Представления.Форма", kView, "TFormView"},
      // 2
      {"TPanel", kControlClass, "TPanel"},
      {"_Платформа.Представления.Панель", kControl, "TPanel"},
      {"Платформа.Представления.Панель", kView, "TControlCompositeView"},
      // 3
      {"TButton", kControlClass, "TButton"},
      {"_Платформа.Представления.Кнопка", kControl, "TButton"},
      {"Платформа.Представления.Кнопка", kView, "TButtonView"},
      // 4
      {"TToolButton", kControlClass, "TToolButton"},
      {"_Платформа.Представления.ПанельИнструментов.Кнопка", kControl, "TToolButton"},
      {"Платформа.Представления.ПанельИнструментов.Кнопка", kView, "TToolButtonView"},
      // 5
      {"TSpeedButton", kControlClass, "TSpeedButton"},
      {"_Платформа.Представления.КнопкаСКартинкой", kControl, "TSpeedButton"},
      {"Платформа.Представления.КнопкаСКартинкой", kView, "TSpeedButtonView"},
      // 6
      {"TEdit", kControlClass, "TEdit"},
      {"_Платформа.Представления.ОкноВвода", kControl, "TEdit"},
      {"Платформа.Представления.ОкноВвода", kView, "TEditView"},
      // 7
      {"TLabel", kControlClass, "TLabel"},
      {"_Платформа.Представления.Метка", kControl, "TLabel"},
      {"Платформа.Представления.Метка", kView, "TControlView"},
      // 8
      {"TCheckBox", kControlClass, "TCheckBox"},
      {"_Платформа.Представления.Чек", kControl, "TCheckBox"},
      {"Платформа.Представления.Чек", kView, "TControlView"},
      // 9
      {"TRadioButton", kControlClass, "TRadioButton"},
      {"_Платформа.Представления.КнопкаВыбора", kControl, "TRadioButton"},
      {"Платформа.Представления.КнопкаВыбора", kView, "TControlView"},
      // 10
      {"TListBox", kControlClass, "TListBox"},
      {"_Платформа.Представления.ОкноСписка", kControl, "TListBox"},
      {"Платформа.Представления.ОкноСписка", kView, "TListBoxView"},
      // 11
      {"TCheckListBox", kControlClass, "TCheckListBox"},
      {"_Платформа.Представления.ОкноСпискаЧек", kControl, "TCheckListBox"},
      {"Платформа.Представления.ОкноСпискаЧек", kView, "TCheckBoxListView"},
      // 12
      {"TComboBox", kControlClass, "TComboBox"},
      {"_Платформа.Представления.ОкноВводаСВыбором", kControl, "TComboBox"},
      {"Платформа.Представления.ОкноВводаСВыбором", kView, "TComboBoxView"},
      // 13
      {"TScrollBar", kControlClass, "TScrollBar"},
      {"_Платформа.Представления.Прокрутка", kControl, "TScrollBar"},
      {"Платформа.Представления.Прокрутка", kView, "TControlView"},
      // 14
      {"TCoolGrid", kControlClass, "TCoolGrid"},
      {"_Платформа.Представления.Грид", kControl, "TCoolGrid"},
      {"Платформа.Представления.Грид", kView, "TCoolGridView"},
      // 15
      {"TGridToolButton", kControlClass, "TGridToolButton"},
      {"_Платформа.Представления.Грид.КнопкаУправления", kControl, "TGridToolButton"},
      {"Платформа.Представления.Грид.КнопкаУправления", kView, "TGridToolButtonView"},
      // 16
      {"TToolBar", kControlClass, "TToolBar"},
      {"_Платформа.Представления.ПанельИнструментов", kControl, "TToolBar"},
      {"Платформа.Представления.ПанельИнструментов", kView, "TToolBarView"},
      // 17
      {"TCoolBar", kControlClass, "TCoolBar"},
      {"_Платформа.Представления.РасширеннаяПанельИнструментов", kControl, "TCoolBar"},
      {"Платформа.Представления.РасширеннаяПанельИнструментов", kView, "TControlCompositeView"},
      // 18
      {"TStatusBar", kControlClass, "TStatusBar"},
      {"_Платформа.Представления.ПанельСтатуса", kControl, "TStatusBar"},
      {"Платформа.Представления.ПанельСтатуса", kView, "TStatusBarView"},
      // 19
      {"TDBNavigatorEx", kControlClass, "TDBNavigatorEx"},
      {"_Платформа.Представления.НавигаторДанных", kControl, "TDBNavigatorEx"},
      {"Платформа.Представления.НавигаторДанных", kView, "TDBNavigatorView"},
      // 20
      {"TBlockTree", kControlClass, "TBlockTree"},
      {"_Платформа.Представления.ДеревоБлоков", kControl, "TBlockTree"},
      {"Платформа.Представления.ДеревоБлоков", kView, "TBlockTreeView"},
      // 21
      {"TSplitPane", kControlClass, "TSplitPane"},
      {"_Платформа.Представления.КонтейнерРазделитель", kControl, "TSplitPane"},
      {"Платформа.Представления.КонтейнерРазделитель", kView, "TControlCompositeView"},
      // 22
      {"TTreeView", kControlClass, "TTreeView"},
      {"_Платформа.Представления.Дерево", kControl, "TTreeView"},
      {"Платформа.Представления.Дерево", kView, "TStdTreeView"},
      // 23
      {"TMemo", kControlClass, "TMemo"},
      {"_Платформа.Представления.РедакторТекста", kControl, "TMemo"},
      {"Платформа.Представления.РедакторТекста", kView, "TMemoView"},
      // 24
      {"TFramerControl", kControlClass, "TFramerControl"},
      {"_Платформа.Представления.ОффисныйБраузер", kControl, "TFramerControl"},
      {"Платформа.Представления.ОффисныйБраузер", kView, "TFramerView"},
      // 25
      {"TTabControl", kControlClass, "TTabControl"},
      {"_Платформа.Представления.ПанельЗакладок", kControl, "TTabControl"},
      {"Платформа.Представления.ПанельЗакладок", kView, "TTabControlView"},
      // 26
      {"TMainMenuControl", kControlClass, "TMainMenuControl"},
      {"_Платформа.Представления.ГлавноеМеню", kControl, "TMainMenuControl"},
      {"Платформа.Представления.ГлавноеМеню", kView, "TMenuView"},
      // 27
      {"TPopupMenuControl", kControlClass, "TPopupMenuControl"},
      {"_Платформа.Представления.КонтекстноеМеню", kControl, "TPopupMenuControl"},
      {"Платформа.Представления.КонтекстноеМеню", kView, "TMenuView"},
      // 28
      {"TParamsObjectInspector", kControlClass, "TParamsObjectInspector"},
      {"_Платформа.Представления.ПанельПараметров", kControl, "TParamsObjectInspector"},
      {"Платформа.Представления.ПанельПараметров", kView, "TParamsObjectInspectorView"},
      // 29
      {"_Платформа.Представления.ПанельПараметровНовая", kControl, "TParamsObjectInspectorEx"},
      {"Платформа.Представления.ПанельПараметровНовая", kView, "TParamsObjectInspectorExView"},
      // 30
      {"TButtonEdit", kControlClass, "TButtonEdit"},
      {"_Платформа.Представления.КнопкаРедактор", kControl, "TButtonEdit"},
      {"Платформа.Представления.КнопкаРедактор", kView, "TButtonEditView"},
      // 4. The named objects.
      {"FictiveForm", kObject, "TFictiveForm"},
      {"FictiveDataset", kObject, "TStaticSet"},
      // 5. The controllers (those of classes still to come are not registered).
      {"Платформа.Представления.ОтключитьВидимостьКнопок", kShared, "TUnVisibleButtons"},
      {"Платформа.Слои.ЗапросНаСохранениеИзменений", kShared, "TSaveLayerInQuestion"},
      {"Платформа.Слои.СортироватьДанные", kShared, "TSortDataInLayer"},
      {"Платформа.Слои.Грид.ПолучениеИндексаКартинкиКонтроля", kShared, "TGetImageIndexForControlRecord"},
      {"Платформа.Слои.ПринятьИзменения", kShared, "TLayerApplyUpdates"},
      {"Платформа.Слои.ОтменитьИзменения", kShared, "TLayerCancelUpdates"},
      {"Платформа.Слои.ПолучитьКоличествоДетализаций", kShared, "TLayerDetailsCount"},
      {"Платформа.Слои.Грид.ОбработкаДействияГрида", kShared, "TGridKeyMissionForLayer"},
      {"Платформа.Слои.ОткрытьДанные", kShared, "TOpenLayerData"},
      {"Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты", kShared, "TOpenLayerDataIfNotActive"},
      {"Платформа.Слои.СоздатьВизуализаторСлоя", kShared, "TCreateLayerVisualizer"},
      {"Платформа.Слои.ПроверитьСлойНаПустоту", kShared, "TLayerIsEmpty"},
      {"Платформа.Слои.Грид.ПоказатьИтогиВГриде", kShared, "TShowTotalsLayerInGrid"},
      {"Платформа.Слои.Грид.ОбновитьЗначениеИтогаВГриде", kShared, "TUpdateTotalInGrid"},
      {"Платформа.Слои.Грид.ОчиститьИтогиВГриде", kShared, "TClearTotalsInGrid"},
      {"Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам", kShared, "TGetSelectionValuesInGrid"},
      {"Платформа.Интерфейсы.ПоказатьДиалогВыбораКаталога", kShared, "TShowDirDialog"},
      {"Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", kShared, "TShowOpenFileDialog"},
      {"Платформа.Представления.ПарсерСтрокиИсточника", kPending, "TViewSourceStringParser"},
      {"Платформа.Представления.ПоместитьПредставление", kShared, "TPlaceViewToCompositeView"},
      {"Платформа.Представления.УбратьПредставление", kShared, "TRemoveViewFromCompositeView"},
      {"Платформа.Представления.УстановитьРаскладку", kShared, "TInstallLayoutController"},
      {"Платформа.Представления.Раскладки.ВыполнитьРаскладку", kShared, "TLayoutContainerController"},
      {"Платформа.Представления.СвязатьСМоделью", kShared, "TConnectViewToModel"},
      {"Платформа.Слои.УдалитьВизуализаторСлоя", kShared, "TRemoveVisualizer"},
      {"Платформа.ФинализироватьПредставление", kShared, "TFinalizeViewController"},
      {"Платформа.Представления.УдалитьПредставлениеВКэше", kShared, "TDestroyViewInCacheController"},
      {"Платформа.Представления.Грид.ОтвязатьОтДанных", kShared, "TDisconnectGridFromData"},
      {"Платформа.Представления.Грид.ПолучитьЧислоЗаписей", kShared, "TGetGridRecordCount"},
      {"Платформа.Представления.Грид.УточнитьСтатусИзменения", kShared, "TGridCheckModifyStatus"},
      {"Платформа.Слои.Грид.СвязатьСлойСГридом", kShared, "TConnectGridToLayer"},
      {"Платформа.Слои.Грид.ОтвязатьСлойОтГрида", kShared, "TDisconnectGridFromLayer"},
      {"Платформа.Слои.Грид.ПодставитьКонстантыВЗаголовкиКолонок", kShared, "TRefreshParamsInGridColumnTitles"},
      {"Платформа.Представления.Грид.КнопкаУправления.ЗажечьКристалл", kShared, "TCrystalTurnOn"},
      {"Платформа.Представления.Грид.КнопкаУправления.ПогаситьКристалл", kShared, "TCrystalTurnOff"},
      {"Платформа.Представления.Навигатор.ОтвязкаДанных", kShared, "TDisconnectNavigatorFromData"},
      {"Платформа.Представления.Навигатор.ПривязкаДанныхКСлою", kShared, "TConnectNavigatorToLayer"},
      {"Платформа.Представления.ПанельСтатуса.УстановкаТекста", kShared, "TSetTextToStatusPanel"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьСписокДетализаций", kShared, "TDetailsBlockCreator"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьТабыДетализаций", kShared, "TDetailsTabCreator"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДеталь", kShared, "TGetCurrentDetail"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД", kShared, "TGetCurrentDetailByID"},
      {"Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки", kShared, "TInterfaceBlocksCreator"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ВызватьСобытиеСозданиеДетализации", kShared, "TCreateDetailsCascadeEvent"},
      {"Платформа.Интерфейсы.ПодсветкаИзмененийВСлое", kPerRequest, "THighlightChangesInGrid"},
      {"Платформа.Подсказки.ПоказатьПредупреждение", kShared, "TShowAlertController"},
      {"Платформа.Подсказки.СохранитьТекст", kShared, "TSaveAlertController"},
      {"Платформа.Подсказки.ПолучитьТекст", kShared, "TGetAlertController"},
      {"Платформа.Подсказки.СброситьКонтекст", kShared, "TFlushAlertController"},
      {"Платформа.Интерфейсы.НастроитьНекопируемыеПоляИнтерфейса", kShared, "TSetNoCopyGridColumn"},
      {"Платформа.Разработка.УстановитьФильтрНаИнтерфейс", kShared, "TSetNameSpaceFilter"},
      {"Платформа.Представления.ДеревоБлоков.ОчиститьДеревоБлоков", kShared, "TClearBlockTree"},
      {"Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса", kShared, "TGetCurrentInterfaceName"},
      {"Платформа.Представления.Дерево.Очистить", kShared, "TClearTreeView"},
      {"Платформа.Представления.РедакторТекста.ИзменитьЗначениеВПоле", kShared, "TSetTextInLayer"},
      {"Платформа.Представления.РедакторТекста.ВывестиЗначениеПоля", kShared, "TSetMemoTextFromLayer"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ОбновитьТекущуюДеталь", kShared, "TRefreshCurrentDetail"},
      {"Платформа.Представления.ПанельЗакладок.ДобавитьЗакладку", kShared, "TAddTabInTabControl"},
      {"Платформа.Представления.ПанельЗакладок.ПодсветкаВкладки", kShared, "THighLightItemTabControl"},
      {"Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь", kShared, "TPutItfAsDetailView"},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьСлойТекущейДетали", kShared, "TGetLayerRefAtLevel"},
      {"Платформа.Представления.Меню.УстановитьКонтекстноеМеню", kShared, "TViewMenu"},
      {"Платформа.Представления.Меню.СоздатьИПоказатьМенюСНаборомСтрок", kShared, "TShowPopupMenuForStrings"},
      {"Платформа.Представления.Меню.СоздатьИПоказатьМенюРасширенное", kShared, "TShowPopupMenuEx"},
      {"Платформа.Представления.ПанельИнструментов.Кнопка.НажатьКнопку", kShared, "TToolButtonClick"},
      {"Платформа.Представления.Грид.СохранитьСостояние", kShared, "TCoolGridSaveState"},
      {"Платформа.Представления.Грид.ЗагрузитьСостояние", kShared, "TCoolGridLoadState"},
      {"Платформа.Представления.Грид.СброситьСостояние", kShared, "TCoolGridResetState"},
      {"Платформа.Представления.Грид.ОбновитьПредставление", kShared, "TCoolGridRefreshView"},
      {"Платформа.Представления.Грид.ПересчитатьСуммуВыделенныхЗаписей", kShared, "TCoolGridCalcSelectionSumms"},
      {"Платформа.ПанельПараметров.СчитатьОграничения", kShared, "TReadParamsFromModelVules"},
      {"Платформа.ПанельПараметров.ПредставлениеПостроитьПараметрыПоМодели", kShared, "TBuildParamsViewFromModel"},
      {"Платформа.ПанельПараметров.ПредставлениеПостроитьПараметрПоМодели", kShared, "TBuildParamViewFromModel"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСлой", kShared, "TAdditionLayerParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрКлассификатор", kShared, "TAdditionCLSParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрЦелое", kShared, "TAdditionIntParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрДробное", kShared, "TAdditionFloatParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСтрока", kShared, "TAdditionStringParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрДата", kShared, "TAdditionDateParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрФлаг", kShared, "TAdditionFlagParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрФлагРасш", kShared, "TAdditionFlagParamControllerEx"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрОграничение", kShared, "TAdditionPickListParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрПеречисление", kShared, "TAdditionEnumParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСписок", kShared, "TAdditionPickListExParamController"},
      {"Платформа.ПанельПараметров.ДобавитьПараметр", kShared, "TAdditionCustomParamController"},
      {"Платформа.ПанельПараметров.Параметр.Слой.ОбработчикХэндбук", kShared, "TEditButtonClickLayerController"},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикХэндбук", kShared, "TEditButtonClickCLSController"},
      {"Платформа.ПанельПараметров.Параметр.МодельОбработчикУстановитьЗначение", kShared, "TSetValueController"},
      {"Платформа.ПанельПараметров.Параметр.Слой.МодельОбработчикУстановитьЗначение", kShared, "TSetValueLayersController"},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикУстановитьЗначение", kShared, "TSetValueCLSController"},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикУстановитьЧек", kShared, "TSetCheckStateCLSController"},
      {"Платформа.ПанельПараметров.Параметр.МодельОбработчикПолучитьЗначениеКл", kShared, "TGetValueParamClsViewController"},
      {"Платформа.ПанельПараметров.Параметр.Ограничение.МодельОбработчикУстановитьТипОграниченияПараметра", kShared, "TSetConditionTypeController"},
      {"Платформа.ПанельПараметров.ПеренаправляющийОбработчик", kShared, "TRedirectionController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗначение", kShared, "TSetValueParamViewController"},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.ПредставлениеУстановитьЗначение", kShared, "TSetValueParamClsViewController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗаголовок", kShared, "TSetCaptionParamViewController"},
      {"Платформа.ПанельПараметров.ДобавитьВИсториюСлоевЗначенияПараметра", kShared, "TAddLayersHistoryController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьТипОграничения", kShared, "TSetConditionTypeParamViewController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьПозицию", kShared, "TSetPositionParamViewController"},
      {"Платформа.ПанельПараметров.СоздатьПодчиненныеСвязи", kShared, "TCreateChildBindsForParamsController"},
      {"Платформа.ПанельПараметров.СоздатьПодчиненнуюСвязь", kShared, "TCreateChildBindForParamController"},
      {"Платформа.ПанельПараметров.СоединитьПодчиненнуюСвзяьСГлавной", kShared, "TCreateChildBindForParamController"},
      {"Платформа.ПанельПараметров.СинхронизацияСвойствМодельПредставление", kShared, "TSynchronizePropModelToViewController"},
      {"Платформа.ПанельПараметров.Параметр.МодельДобавитьПараметрыСлоя", kShared, "TAddLayerParamsToModel"},
      {"Платформа.ПанельПараметров.Параметр.Слой.МодельПостроитьПараметрыПоСлою", kShared, "TAddLayerParamsToModelEx"},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.МодельПолучитьЗначениеПараметраИзПредст", kShared, "TGetResultEnumFromView"},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.ПостроитьПараметрыПеречисления", kShared, "TBuildParamsForEnum"},
      {"Платформа.ПанельПараметров.Параметр.ФлагРасш.МодельПолучитьЗначениеПараметраИзПредст", kShared, "TGetResultFlagExFromView"},
      {"Платформа.ПанельПараметров.Параметр.ПикЛистРасш.МодельПолучитьЗначениеПараметраИзПредст", kShared, "TGetResultPicklistFromViewEx"},
      {"Платформа.ПанельПараметров.Параметр.УдалитьСПредставления", kShared, "TDeleteParmaFromView"},
      {"Платформа.ПанельПараметров.Параметр.СвязьРазъединить", kShared, "TDisconnectBindParam"},
      {"Платформа.ПанельПараметров.ПредставлениеУдалитьПараметрОграничение", kShared, "TDeletePickListParamController"},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.УдалитьПараметры", kShared, "TDeleteEnumParamsController"},
      {"Платформа.ПанельПараметров.ЗаменитьМодельИнтерфейса", kShared, "TReplaceModelInterfaceController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьСписокЗначений", kShared, "TSetPickListParamController"},
      {"Платформа.ПанельПараметров.Параметр.Флаг.ПредставлениеПолучитьЗначение", kShared, "TGetResultFlagFromView"},
      {"Платформа.ПанельПараметров.Параметр.МодельСкрытьПоказатьПараметрВерсия", kShared, "TInitVersionParamController"},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеРазблокировать", kShared, "TSetEnableParamViewController"},
      {"Платформа.ПанельПараметров.ПоискПараметраПоИмени", kShared, "TFindParamInParamsConstraintController"},
      {"Платформа.ПанельПараметров.Параметр.Слой.ИнициализироватьПоСлою", kShared, "TInitLayerParamByLayer"},
      {"Платформа.ПанельПараметров.ПоказатьСкрытьПараметры", kShared, "TSetHiddenParamsViewController"},
      {"Платформа.Представления.ПанельИнструментов.ЗагрузитьКартинки", kShared, "TLoadToolBarImagesController"},
      {"Платформа.Интерфейсы.РедакторДокументов.НастроитьКнопкуДетализации", kShared, "TChangeDetailButtonHint"},
      {"Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке", kShared, "TBtnEditSetCheckStateListController"},
      {"Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке", kShared, "TBtnEditGetCheckStateListController"},
      {"Платформа.Представления.ОкноСпискаЧек.СоздатьСписокЧек", kShared, "TCreateCheckListController"},
      {"Платформа.Интерфейсы.РедакторДокументов.СкрытьДетализацииВерхнегоУровняЕслиНужно", kShared, "TCollapseParentSplitsIfNeeded"},
      {"Платформа.Представления.Грид.КнопкаСбросаФильтров", kShared, "TButtonResetFilter"},
      {"Платформа.Представления.Грид.ВидимостьКнопкиСбросаФильтраНаГриде", kShared, "TButtonVisibleResetFilter"},
      {"Платформа.Представление.Грид.ОбработчикиКопированияДетали", kPerRequest, "TGridCopyDetailHandler"},
      {"Платформа.Слои.ПереключитьРежимРедактирования", kShared, "TSwitchLayerEditMode"},
      {"Платформа.Слои.ОтображениеПоляСвязейНаИнтерфейсе", kShared, "TSwitchRecordLinksMode"},
      // 6. The form controllers.
      {"Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально", kShared, "TShowModalForm"},
      {"Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени", kShared, "TInterfaceCreate"},
      {"Платформа.Интерфейсы.МодальнаяФорма.УстановитьЗаголовокФормы", kShared, "TSetFormCaption"},
      {"Платформа.Интерфейсы.ПодключитьАспекты", kShared, "TAspectConnection"},
      {"Платформа.Интерфейсы.ОтключитьАспекты", kShared, "TAspectDisconnection"},
      {"Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат", kShared, "TReturnModalResult"},
      {"Платформа.Интерфейсы.ЗаменитьХинтыНаИмена", kShared, "TInterfaceReplaceHints"},
  };
  return cases;
}

// The class of a control, without its namespaces (the control's own
// ClassName may be its base class's).
std::string ControlClassOf(const TControl* object) {
  // A holder without a control gives the text "nil", so a comparison fails with a readable message
  // instead of typeid throwing on a null pointer.
  if (!object) return "nil";
  int status = 0;
  // Dereferencing makes typeid look at the dynamic type, so a control reached through a TControl
  // pointer still reports the class it was created as.
  const char* mangled = typeid(*object).name();
  // With a null output buffer, __cxa_demangle returns memory from malloc, which has to go back
  // through free and not delete; hence the custom deleter. On failure it returns null, and
  // unique_ptr then skips the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw mangled name is kept, so the test reports a mismatch that still
  // shows which type was found.
  std::string text = status == 0 && name ? name.get() : mangled;
  // The last "::" ends the innermost namespace. For "a::b::TPanel" rfind gives 4 and the text from
  // 6 on is "TPanel"; a name with no "::" is returned whole.
  const std::size_t colon = text.rfind("::");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Each test gets a manager started anew over one database file that the whole suite shares. The
// tests read the registries that this start-up filled; the server type test also changes the
// system type and restarts, which is why TearDown has work of its own.
class LayerViewRegistryDb : public layertest::TDemoManagerCase {
 protected:
  // Runs once before the first test of the suite, so the demo database is made a single time and
  // its path is kept in a static member for the SetUp of each test.
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("layer-view-registry"); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  // The system type outlives a single test, and ServerTypeRegistersNoneOfIt leaves it at the
  // server value. It is put back here and not at the end of that test, because TearDown also runs
  // after a failed ASSERT has left the test body early.
  void TearDown() override {
    SetSystemType(stUndecided);
    TDemoManagerCase::TearDown();
  }
  // Looks the factory up anew on each call, so after a Restart the caller gets the current one and
  // not a stale pointer. The result can be null, so a caller that cannot rely on the client
  // start-up has to check it.
  static Ptr<IObjectFactory> Views() { return ObjectFactory().GetFactory("System.Views"); }
  static std::string path_;
};
// A static data member that is not inline needs this one definition outside the class. It is empty
// until SetUpTestSuite fills it.
std::string LayerViewRegistryDb::path_;

// Walks the expected rows and asks the matching factory for each name, then compares the class of
// what comes back. An ASSERT that fails inside the loop ends the whole test, so the rows after it
// go unchecked in that run; a failed EXPECT lets the loop go on.
TEST_F(LayerViewRegistryDb, EveryNameGivesItsKindAndClass) {
  Ptr<IObjectFactory> views = Views();
  Ptr<IObjectFactory> layouts = ObjectFactory().GetFactory("System.Layouts");
  // Both factories are used without further checks below, so a missing one has to stop the test
  // here.
  ASSERT_TRUE(views && layouts);
  for (const Case& c : Registry()) {
    // Adds the row's name to the failures reported inside this turn of the loop; without it a
    // mismatch would show two class names but not which registration they belong to.
    SCOPED_TRACE(c.name);
    switch (c.kind) {
      case kLayout:
        EXPECT_EQ(ClassNameOf(layouts->CreateObject(c.name, nullptr).get()), c.className);
        break;
      case kControlClass:
      // A class name and a "_" name both give a bare holder around a control, so they share one
      // set of checks.
      case kControl: {
        ASSERT_TRUE(views->ClassSupported(c.name));
        Ptr<IViewControl> holder = Query<IViewControl>(views->CreateObject(c.name, nullptr));
        ASSERT_TRUE(holder);
        // This is what separates a "_" name from the same name without the underscore: the holder
        // answers to IViewControl but must not answer to IView.
        EXPECT_FALSE(Query<IView>(holder)) << "a control, not a view";
        // The holder is a wrapper, so the expected class is looked for on the control inside it.
        // For "_Платформа.Представления.Метка" that is TLabel.
        EXPECT_EQ(ControlClassOf(holder->Get_Control()), c.className);
        break;
      }
      case kView: {
        Ptr<IView> view = Query<IView>(views->CreateObject(c.name, nullptr));
        ASSERT_TRUE(view);
        // The view's class alone does not identify the name: TControlView, for instance, stands
        // for the label, the check box, the radio button and the scroll bar rows. The comparison
        // of control classes below tells these apart.
        EXPECT_EQ(ClassNameOf(view.get()), c.className);
        // The view stands over the control of its "_" name.
        Ptr<IViewControl> control = Query<IViewControl>(views->CreateObject(std::string("_") + c.name, nullptr));
        // Takes the expected control class from the registry itself and not from a second column
        // in the table. For "Платформа.Представления.Чек" the view is a TControlView, and both
        // sides should give TCheckBox.
        EXPECT_EQ(ControlClassOf(Query<IViewControl>(view)->Get_Control()), ControlClassOf(control->Get_Control()));
        // The view is finalized explicitly before its reference goes out of scope, so that views
        // built for one row are closed before the next row is created.
        Query<IObject>(view)->Finalize();
        break;
      }
      case kShared:
      case kPerRequest: {
        // Comes first because CreateController throws for a name that is not registered, as the
        // kPending case shows; this way a missing name is reported as such.
        ASSERT_TRUE(ControllerRegistered(c.name));
        // Both references are held at the same time. If the first were released before the second
        // request, a new object could land at the same address and a per-request controller would
        // look shared.
        Ptr<IController> first = CreateController(c.name), second = CreateController(c.name);
        EXPECT_EQ(ClassNameOf(first.get()), c.className);
        // One line covers both kinds: the two pointers must be equal for kShared and different for
        // kPerRequest.
        EXPECT_EQ(first == second, c.kind == kShared);
        break;
      }
      // Named objects are fetched from the object factory by name with GetObject, not created
      // through the views factory.
      case kObject:
        EXPECT_EQ(ClassNameOf(ObjectFactory().GetObject(c.name).get()), c.className);
        break;
      case kPending:
        // A pending name has a row in the routine's table but must not reach the controllers
        // factory, and a request for it must fail with its own exception type instead of giving
        // null.
        EXPECT_FALSE(ControllerRegistered(c.name));
        EXPECT_THROW(CreateController(c.name), EControllerNotRegistered);
        break;
    }
  }
  // The plain form is no layer modal form; the new parameter panel's
  // inspector is known by its view's name only.
  EXPECT_EQ(ControlClassOf(Query<IViewControl>(views->CreateObject("TForm", nullptr))->Get_Control()), "TForm");
  // TButtonEdit belongs to group 30, right after the group without a class name, so this shows
  // that the gap in group 29 does not carry over to its neighbour.
  EXPECT_TRUE(views->ClassSupported("TButtonEdit"));
  // The two factories answer an unknown class differently: the views factory throws, while the
  // general object factory on the next line returns null. Code that moves from one to the other
  // has to change its error handling as well.
  EXPECT_THROW(views->CreateObject("TParamsObjectInspectorEx", nullptr), EClassNotSupported);
  EXPECT_EQ(ObjectFactory().CreateObject("TParamsObjectInspectorEx"), nullptr);
}

// Compares two lists kept by hand, the expected rows here and the routine's own table, by
// position. A controller added to the routine therefore needs a row at the same place in Registry,
// a new size below, and new fixed indexes if it comes before row 130.
TEST_F(LayerViewRegistryDb, TheTableIsTheRoutinesControllersAndItsPendingNamesAreListed) {
  // The table of the routine holds the controller names of the registry,
  // in its order, with their classes and kinds.
  std::vector<const Case*> controllers;
  // Stores pointers into the static vector, which is not changed once built, so they remain valid.
  // The list comes out longer than the routine's table: the seven form controllers of section 6
  // are in it too, after the last row that the loop below reads.
  for (const Case& c : Registry())
    if (c.kind == kShared || c.kind == kPerRequest || c.kind == kPending) controllers.push_back(&c);
  const auto& table = LayerViewControllerTable();
  // Has to be an ASSERT, since the loop and the fixed indexes 101, 102 and 130 read the table
  // without a bounds check. With 133 rows the valid indexes are 0 to 132.
  ASSERT_EQ(table.size(), 133u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].Name);
    // Wrapping one side in std::string makes this a comparison of text; two bare char pointers
    // would be compared by address.
    EXPECT_EQ(std::string(table[i].Name), controllers[i]->name);
    EXPECT_EQ(std::string(table[i].ClassName), controllers[i]->className);
    // A row without a Create function is how the table marks a class still to come, so an empty
    // Create and kPending must go together in both directions.
    EXPECT_EQ(!table[i].Create, controllers[i]->kind == kPending);
    // Checks both ways as well: a shared row marked PerRequest fails just like a per-request row
    // marked shared. Two rows of the table are per-request, 44 and 130 counted from zero.
    EXPECT_EQ(table[i].Kind == TLayerViewControllerKind::PerRequest, controllers[i]->kind == kPerRequest);
  }
  // One class under two names: two rows, so two instances once the class
  // comes.
  EXPECT_STREQ(table[101].ClassName, "TCreateChildBindForParamController");
  EXPECT_STREQ(table[102].ClassName, "TCreateChildBindForParamController");
  // The name is a lookup key and is compared letter for letter, so its spelling has to stay
  // exactly as it is here, in Registry and in the table.
  EXPECT_STREQ(table[102].Name, "Платформа.ПанельПараметров.СоединитьПодчиненнуюСвзяьСГлавной");
  // The second part of this name is "Представление", while a row shortly before it, the filter
  // reset button, has "Представления". The check pins this spelling, since the names are matched
  // as plain text.
  EXPECT_STREQ(table[130].Name, "Платформа.Представление.Грид.ОбработчикиКопированияДетали");
  // What the table leaves out is what info --pending lists for the unit.
  std::vector<std::string> pending, listed;
  // Both lists are built as name, space, class name, so that one comparison covers the two fields.
  // The one entry is "Платформа.Представления.ПарсерСтрокиИсточника TViewSourceStringParser".
  for (const Case* c : controllers)
    if (c->kind == kPending) pending.push_back(std::string(c->name) + " " + c->className);
  // The pending names carry the unit they belong to, so the entries of other units are filtered
  // out before the comparison.
  for (const TPendingName& p : PendingNames())
    if (p.Unit == kLayerViewsUnit) listed.push_back(p.Name + " " + p.ClassName);
  // Comparing the vectors checks the order and the number of entries along with their text.
  EXPECT_EQ(listed, pending);
  // Without this, the comparison above would also pass with two empty lists. When the pending
  // class arrives, this number and the row's kind change together.
  EXPECT_EQ(pending.size(), 1u);
}

// Checks order on two levels: the position of the module in the start-up run, then the position of
// the names inside each factory.
TEST_F(LayerViewRegistryDb, RegistrationsFollowTheViewsDefinitionAndTheTablesOrder) {
  std::vector<std::string> run = LastModuleInitRun();
  // Gives the index of a module in the run, or run.size() when the module is not there, since
  // std::find then returns end().
  auto at = [&](const char* n) { return std::find(run.begin(), run.end(), n) - run.begin(); };
  // Settles first that the module ran at all, because a missing one would take part in the
  // comparisons below with the value run.size().
  ASSERT_LT(at("uLayerViews"), static_cast<std::ptrdiff_t>(run.size()));
  // If the views definition module were missing, the left side would be run.size() + 1, which no
  // position can equal, so this fails for an absent module as well as for one that is not the
  // direct neighbour.
  EXPECT_EQ(at("uViewDef") + 1, at("uLayerViews")) << "right after the views definition module";
  EXPECT_LT(at("uLayerViews"), at("uLayerLayouts"));
  EXPECT_LT(at("uLayerViews"), at("uUserInterfacesDef"));
  // std::find stops at the first hit, so a second run of the module within the same start-up would
  // go unnoticed without this count.
  EXPECT_EQ(std::count(run.begin(), run.end(), "uLayerViews"), 1);
  // Within each factory the names come in the table's order.
  auto inOrder = [](const std::vector<std::string>& names, const std::vector<std::string>& expected) {
    std::size_t from = 0;
    for (const std::string& e : expected) {
      auto it = std::find(names.begin() + static_cast<std::ptrdiff_t>(from), names.end(), e);
      if (it == names.end()) return e;
      // The search goes on one past the hit, so one registration cannot satisfy two expected
      // entries.
      from = static_cast<std::size_t>(it - names.begin()) + 1;
    }
    // Written as std::string() because the lambda's return type is deduced and has to agree with
    // the other return, which gives a std::string.
    return std::string();
  };
  std::vector<std::string> views, controllers, layouts;
  for (const Case& c : Registry()) {
    // Class names, "_" names and view names go into one list because they live in the same factory
    // and were registered in turn, group by group.
    if (c.kind == kControlClass || c.kind == kControl || c.kind == kView) views.push_back(c.name);
    // Pending names are left out here: they are not in the controllers factory, so inOrder would
    // stop at the first of them.
    if (c.kind == kShared || c.kind == kPerRequest) controllers.push_back(c.name);
    if (c.kind == kLayout) layouts.push_back(c.name);
  }
  // Comparing with an empty string makes the failure message show the first name that is missing
  // or out of place.
  EXPECT_EQ(inOrder(Views()->GetSupportedClassNames(), views), "");
  EXPECT_EQ(inOrder(ObjectFactory().GetFactory(kControllersFactoryName)->GetSupportedClassNames(), controllers), "");
  EXPECT_EQ(inOrder(ObjectFactory().GetFactory("System.Layouts")->GetSupportedClassNames(), layouts), "");
  // Kept in a local variable because the loop needs begin() and end() of the same vector; two
  // separate calls could give iterators of two different copies.
  const std::vector<std::string> factories = ObjectFactory().GetFactoryNames();
  for (const char* f : {"System.Views", "System.Layouts", "System.WorkplaceDefs"})
    EXPECT_NE(std::find(factories.begin(), factories.end(), f), factories.end()) << f;
}

// Uses the hidden form the way a view does that has no place yet, as a temporary parent, and
// checks its visibility while the child is there and again after it has left.
TEST_F(LayerViewRegistryDb, FictiveFormIsNeverShown) {
  Ptr<IViewControl> fictive = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  ASSERT_TRUE(fictive);
  TControl* form = fictive->Get_Control();
  ASSERT_TRUE(form);
  // Asks a second time: the holder must hand back the same form and not build another, or views
  // parked on it would end up on different parents.
  EXPECT_EQ(fictive->Get_Control(), form) << "one form";
  // A view built before it is placed sits on the hidden form for a while.
  Ptr<IView> grid = Query<IView>(Views()->CreateObject("Платформа.Представления.Грид", nullptr));
  // Get_Control gives a TControl, while a parent has to be a TWinControl, hence the cast. Taking a
  // child is the moment at which the form might be shown, so the check follows at once.
  Query<IViewControl>(grid)->Get_Control()->SetParent(dynamic_cast<TWinControl*>(form));
  EXPECT_FALSE(form->Visible());
  // The grid's control is taken off the form before its view is finalized, so the hidden form
  // keeps no link to a control that is going away.
  Query<IViewControl>(grid)->Get_Control()->SetParent(nullptr);
  Query<IObject>(grid)->Finalize();
  EXPECT_FALSE(form->Visible());
}

// Starts the manager again as a server and checks that the screen registrations are absent. The
// steps depend on their order: clear the old controllers, set the type, restart, then look.
TEST_F(LayerViewRegistryDb, ServerTypeRegistersNoneOfIt) {
  // Removes the controllers that the client start-up of SetUp registered. Whatever is found after
  // the restart can then only come from the restart itself. The loop also passes the pending row,
  // whose name was not registered in the first place.
  for (const auto& row : LayerViewControllerTable()) UnregisterController(row.Name);
  // Has to come before Restart, since the type decides which modules the new start-up runs.
  // TearDown sets it back.
  SetSystemType(stServerKelv);
  Restart();
  // Read after the restart, so it is the run of the server start-up and not the one from SetUp.
  std::vector<std::string> run = LastModuleInitRun();
  EXPECT_EQ(std::find(run.begin(), run.end(), "uLayerViews"), run.end());
  for (const auto& row : LayerViewControllerTable()) EXPECT_FALSE(ControllerRegistered(row.Name)) << row.Name;
  for (const char* f : {"System.Layouts", "System.WorkplaceDefs"}) EXPECT_FALSE(ObjectFactory().GetFactory(f)) << f;
  for (const char* o : {"FictiveForm", "FictiveDataset"}) EXPECT_FALSE(ObjectFactory().GetObject(o)) << o;
  Ptr<IObjectFactory> views = Views();
  // Both outcomes are accepted: no views factory at all, or one that does not know the grid's
  // control. The null check comes first so that ClassSupported is not called on an empty pointer.
  EXPECT_FALSE(views && views->ClassSupported("_Платформа.Представления.Грид"));
}

// Every registered factory asked for a child it does not know gives its
// not-found answer: nothing, an error, or (a wizard factory) itself; a name
// below a factory's caption reaches that factory the same way.
TEST_F(LayerViewRegistryDb, EveryFactoryAnswersAnUnknownChild) {
  // The name has a dot in it, so the factories are also tried with a child path of two parts and
  // not just with a simple name.
  const std::string unknown = "НетТакого.Имени";
  const std::vector<std::string> factories = ObjectFactory().GetFactoryNames();
  // Guards against a start-up that registered next to nothing, in which case the loop would pass
  // without having tested much.
  ASSERT_GT(factories.size(), 10u);
  for (const std::string& name : factories) {
    SCOPED_TRACE(name);
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(name);
    ASSERT_TRUE(f);
    // Collects up to two answers per factory, one from GetChild and one from FindChild, so that a
    // single loop can judge them. A call that throws adds nothing, which counts as a proper
    // refusal.
    std::vector<Ptr<IInterface>> answers;
    try {
      answers.push_back(f->GetChild(unknown));
    } catch (const std::exception&) {
    }
    // Not every factory need support this interface; those that do have a second way to look up a
    // child, and it must refuse the unknown name too.
    if (auto dynamic = Query<IDynamicObjectFactory>(f)) {
      try {
        answers.push_back(dynamic->FindChild(unknown));
      } catch (const std::exception&) {
      }
    }
    // An answer is accepted if it is null or is itself a factory. Anything else means that an
    // object was made for a name nobody registered, and its class is put in the message.
    for (const Ptr<IInterface>& a : answers)
      if (a && !Query<IObjectFactory>(a)) ADD_FAILURE() << "made " << ClassNameOf(a.get()) << " for an unknown name";
    // The same unknown child, now asked for by its full path, such as
    // "System.Views.НетТакого.Имени". Here an exception is not accepted, even from a factory whose
    // own GetChild throws.
    EXPECT_NO_THROW(ObjectFactory().GetObject(name + "." + unknown));
  }
  // The wizard's name below the wizards' caption: the wizard factory.
  Ptr<IObjectFactory> wizards = ObjectFactory().GetFactory("System.MasterDlg");
  ASSERT_TRUE(wizards);
  // Both sides are brought to IObjectFactory before the raw pointers are compared, because
  // pointers to different interfaces of one object can differ. The test asks for the very same
  // factory object, not for one of the same class.
  EXPECT_EQ(Query<IObjectFactory>(ObjectFactory().GetObject("Мастера.Демо.МастерАнкеты")).get(), wizards.get());
  // CreateObject gives the factory as well and not a new wizard, so a caller has to go through the
  // factory it receives.
  EXPECT_EQ(Query<IObjectFactory>(ObjectFactory().CreateObject("Мастера.Демо.МастерАнкеты")).get(), wizards.get());
}

}  // namespace
}  // namespace vt
