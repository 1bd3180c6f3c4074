/*
 * Makes what layer screens are built from available by name: layouts, control and view classes,
 * controllers, a hidden form, an empty dataset and workplace descriptions. Two static tables drive
 * most of it, one pairing element names with control and view classes, the other pairing
 * controller names with functions that make them. InitModule_uLayerViews registers everything in
 * numbered steps and needs the "System.Views" and "System.Controllers" factories to exist
 * beforehand. It is not called directly here: a static initialiser at the end hands it to the
 * module registry, together with a source of the controller names that have no maker.
 */
#include "lib/handbooks/LayerViews.h"

#include "lib/foundation/EntityLists.h"
#include "lib/handbooks/AlertControllers.h"
#include "lib/handbooks/ButtonEditControllers.h"
#include "lib/handbooks/ControlForm.h"
#include "lib/handbooks/DetailControllers.h"
#include "lib/handbooks/GridTotals.h"
#include "lib/handbooks/RecordLinksColumn.h"
#include "lib/handbooks/EditorControllers.h"
#include "lib/handbooks/FormControllers.h"
#include "lib/handbooks/GridCopyDetails.h"
#include "lib/handbooks/LayerModalForm.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/handbooks/LayerViewFrame.h"
#include "lib/handbooks/ParamsPanelControllers.h"
#include "lib/screens/FormView.h"
#include "lib/handbooks/LayerDataControllers.h"
#include "lib/handbooks/ReadParamsFromModel.h"
#include "lib/handbooks/GridBinding.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/host/Variables.h"
#include "lib/screens/ViewResources.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/MenuDef.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewStd.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/EditViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/InspectorViews.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "lib/screens/TabControlView.h"
#include "lib/screens/TreeViews.h"
#include "lib/screens/ControlViewControllers.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/FramerControl.h"
#include "platform/controls/SplitPanel.h"
#include "platform/grid/Grid.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace {

// Put before an element name of the group table: "Кнопка" becomes
// "Платформа.Представления.Кнопка". The controller table does not use it and spells its names out
// in full.
constexpr const char* kViewPrefix = "Платформа.Представления.";

// "FictiveForm": the hidden form, made on first use (a run without screens
// never makes it).
class TFictiveForm : public TBaseObject, public virtual IViewControl {
 public:
  // The form exists only if Get_Control made one, so an object that was registered but never asked
  // has nothing to free.
  ~TFictiveForm() override {
    if (form_) FreeControl(form_);
  }
  TControl* Get_Control() override {
    // The test is repeated on each call until a form exists. While screens are not allowed the
    // answer is null, which callers must expect, and a later call can still make the form. Once
    // made, the same form is returned every time, even if screens are no longer allowed.
    if (!form_ && ScreensAllowed()) {
      form_ = new TForm();
      form_->SetName("FictiveForm");
    }
    return form_;
  }

 private:
  // Owned by this object: set once in Get_Control, freed in the destructor, null in between if
  // nobody asked for the control.
  TForm* form_ = nullptr;
};

// "Платформа.Представления.УстановитьРаскладку": the layout named
// "ИмяРаскладки" installed on "Представление".
class TInstallLayoutController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // The unconditional reads of the view and the layout name further down rely on this check
    // having passed. The optional switch is not listed here and is tested on its own.
    CheckRequiredParams("TInstallLayoutController", params, {"Представление", "ИмяРаскладки"});
    // An optional switch: only a value that is present, not null and false stops the work. If it
    // is missing or null, the layout is installed just as with true. The order of the tests
    // matters, since the value is converted to a flag only after it is known to be there and not
    // null.
    if (params->CheckValue("ИзменитьРаскладку") && !params->Get_Value("ИзменитьРаскладку").IsNull() &&
        !params->Get_Value("ИзменитьРаскладку").AsBool())
      return;
    const std::string name = params->Get_Value("ИмяРаскладки").AsString();
    // The description is looked up by its "Имя" field and then asked for ILayoutDescription. One
    // that lacks this interface leaves layout null and ends in the same "не найдено" exception as
    // a missing one.
    auto layout = Query<ILayoutDescription>(FindDescription(kLayoutsAlias, "Имя", name));
    if (!layout) throw Exception("Описание раскладки с именем \"" + name + "\" не найдено");
    SetViewLayout(layout, params->Get_Value("Представление").AsInterface());
  }
};

// "Платформа.Представления.Раскладки.ВыполнитьРаскладку".
class TLayoutContainerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TLayoutContainerController", params, {"Представление"});
    // The same rule as in TInstallLayoutController: an explicit false skips the work, while a
    // missing or null value lets it go on.
    if (params->CheckValue("ИзменитьРаскладку") && !params->Get_Value("ИзменитьРаскладку").IsNull() &&
        !params->Get_Value("ИзменитьРаскладку").AsBool())
      return;
    Ptr<IInterface> view = params->Get_Value("Представление").AsInterface();
    // A view that is a layout container arranges itself, and its control is not realigned here as
    // well. The second branch serves views that only offer a control. A view that offers neither
    // interface is passed over without an error.
    if (auto c = Query<ILayoutContainer>(view)) {
      c->DoLayout();
    } else if (auto vc = Query<IViewControl>(view)) {
      // The cast gives null both for a missing control and for one that is not a TWinControl, so
      // in these cases nothing happens.
      if (auto* w = dynamic_cast<TWinControl*>(vc->Get_Control())) w->Realign();
    }
  }
};

// Turns a view class into a plain function that the group table can store as a pointer. The
// compiler makes one such function per class V, and calling it wraps the given control in a new V.
// The second constructor argument is true for all views made this way.
template <class V>
Ptr<TControlView> viewOf(TControl* control) {
  return Make<V>(control, true);
}

// A controller of a class the table can name directly.
template <class T>
Ptr<IController> newOf(const char*) {
  // The class name argument goes unused, because T already fixes the class. It is there to give
  // this function the same signature as makers such as NewDetailController, so that one column of
  // the table can hold both kinds.
  return Make<T>();
}

}  // namespace

// Expands to two neighbouring initialisers, the class name as text and its maker, so that a row
// cannot name one class and create another. VT_VIEW_CLASS(TEditView) becomes "TEditView",
// &viewOf<TEditView>.
#define VT_VIEW_CLASS(V) #V, &viewOf<V>

// Answers the table of screen elements, built on the first call and then kept for the rest of the
// run. A row gives the element name, the control class, whether the view is composite and, where
// the element has a view class of its own, that class and its maker. A row that stops after the
// composite flag gets a general view class at registration. The closing false of the new parameter
// panel's row withholds the registration under the control's class name. To add an element, add a
// row; InitModule_uLayerViews needs no change unless the control class itself still has to be made
// known.
const std::vector<TViewClassGroup>& LayerViewGroups() {
  static const std::vector<TViewClassGroup> groups = {
      // A screen as a window of its own.
      {"Форма", "TLayerModalForm", true, VT_VIEW_CLASS(TFormView)},
      {"Панель", "TPanel", true},
      {"Кнопка", "TButton", false, VT_VIEW_CLASS(TButtonView)},
      {"ПанельИнструментов.Кнопка", "TToolButton", false, VT_VIEW_CLASS(TToolButtonView)},
      {"КнопкаСКартинкой", "TSpeedButton", false, VT_VIEW_CLASS(TSpeedButtonView)},
      {"ОкноВвода", "TEdit", false, VT_VIEW_CLASS(TEditView)},
      {"Метка", "TLabel", false},
      {"Чек", "TCheckBox", false},
      {"КнопкаВыбора", "TRadioButton", false},
      {"ОкноСписка", "TListBox", false, VT_VIEW_CLASS(TListBoxView)},
      {"ОкноСпискаЧек", "TCheckListBox", false, VT_VIEW_CLASS(TCheckBoxListView)},
      {"ОкноВводаСВыбором", "TComboBox", false, VT_VIEW_CLASS(TComboBoxView)},
      {"Прокрутка", "TScrollBar", false},
      {"Грид", "TCoolGrid", true, VT_VIEW_CLASS(TCoolGridView)},
      {"Грид.КнопкаУправления", "TGridToolButton", false, VT_VIEW_CLASS(TGridToolButtonView)},
      {"ПанельИнструментов", "TToolBar", true, VT_VIEW_CLASS(TToolBarView)},
      {"РасширеннаяПанельИнструментов", "TCoolBar", true},
      {"ПанельСтатуса", "TStatusBar", false, VT_VIEW_CLASS(TStatusBarView)},
      {"НавигаторДанных", "TDBNavigatorEx", false, VT_VIEW_CLASS(TDBNavigatorView)},
      {"ДеревоБлоков", "TBlockTree", false, VT_VIEW_CLASS(TBlockTreeView)},
      {"КонтейнерРазделитель", "TSplitPane", true},
      {"Дерево", "TTreeView", false, VT_VIEW_CLASS(TStdTreeView)},
      {"РедакторТекста", "TMemo", false, VT_VIEW_CLASS(TMemoView)},
      {"ОффисныйБраузер", "TFramerControl", false, VT_VIEW_CLASS(TFramerView)},
      {"ПанельЗакладок", "TTabControl", true, VT_VIEW_CLASS(TTabControlView)},
      // Menus filled from their descriptions.
      {"ГлавноеМеню", "TMainMenuControl", false, VT_VIEW_CLASS(TMenuView)},
      {"КонтекстноеМеню", "TPopupMenuControl", false, VT_VIEW_CLASS(TMenuView)},
      // The parameter panels; the new one's inspector is known by the view
      // name only.
      {"ПанельПараметров", "TParamsObjectInspector", false, VT_VIEW_CLASS(TParamsObjectInspectorView)},
      {"ПанельПараметровНовая", "TParamsObjectInspectorEx", false, VT_VIEW_CLASS(TParamsObjectInspectorExView), false},
      {"КнопкаРедактор", "TButtonEdit", false, VT_VIEW_CLASS(TButtonEditView)},
  };
  return groups;
}

#undef VT_VIEW_CLASS

// Answers the table of controllers, built once like the group table. A row gives the public name,
// the class name, the kind and the maker. Makers such as NewParamsPanelController serve many rows
// and are told which one is meant by the class name alone, so in those rows the text decides the
// outcome and must be spelled as the maker expects. In rows with newOf the type argument decides
// and the text is ignored when the controller is made.
const std::vector<TLayerViewControllerRow>& LayerViewControllerTable() {
  // The kind decides when the maker runs. A shared controller is made once at registration, so
  // whatever it remembers is common to all its callers. A per-request one is made anew for each
  // request; THighlightChangesInGrid and TGridCopyDetailHandler are the two registered so.
  constexpr auto kShared = TLayerViewControllerKind::Shared;
  constexpr auto kPerRequest = TLayerViewControllerKind::PerRequest;
  // A class name may stand in more than one row: TCreateChildBindForParamController has two public
  // names, and its maker runs once for each of them. A row whose maker is nullptr, as for
  // TViewSourceStringParser, keeps its place in the table but is not registered.
  static const std::vector<TLayerViewControllerRow> rows = {
      {"Платформа.Представления.ОтключитьВидимостьКнопок", "TUnVisibleButtons", kShared, &newOf<TUnVisibleButtons>},
      {"Платформа.Слои.ЗапросНаСохранениеИзменений", "TSaveLayerInQuestion", kShared, &newOf<TSaveLayerInQuestion>},
      {"Платформа.Слои.СортироватьДанные", "TSortDataInLayer", kShared, &newOf<TSortDataInLayer>},
      {"Платформа.Слои.Грид.ПолучениеИндексаКартинкиКонтроля", "TGetImageIndexForControlRecord", kShared, &newOf<TGetImageIndexForControlRecord>},
      {"Платформа.Слои.ПринятьИзменения", "TLayerApplyUpdates", kShared, &newOf<TLayerApplyUpdates>},
      {"Платформа.Слои.ОтменитьИзменения", "TLayerCancelUpdates", kShared, &newOf<TLayerCancelUpdates>},
      {"Платформа.Слои.ПолучитьКоличествоДетализаций", "TLayerDetailsCount", kShared, &NewDetailController},
      {"Платформа.Слои.Грид.ОбработкаДействияГрида", "TGridKeyMissionForLayer", kShared, &newOf<TGridKeyMissionForLayer>},
      {"Платформа.Слои.ОткрытьДанные", "TOpenLayerData", kShared, &newOf<TOpenLayerData>},
      {"Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты", "TOpenLayerDataIfNotActive", kShared, &newOf<TOpenLayerDataIfNotActive>},
      {"Платформа.Слои.СоздатьВизуализаторСлоя", "TCreateLayerVisualizer", kShared, &newOf<TCreateLayerVisualizer>},
      {"Платформа.Слои.ПроверитьСлойНаПустоту", "TLayerIsEmpty", kShared, &newOf<TLayerIsEmpty>},
      {"Платформа.Слои.Грид.ПоказатьИтогиВГриде", "TShowTotalsLayerInGrid", kShared, &NewGridTotalsController},
      {"Платформа.Слои.Грид.ОбновитьЗначениеИтогаВГриде", "TUpdateTotalInGrid", kShared, &NewGridTotalsController},
      {"Платформа.Слои.Грид.ОчиститьИтогиВГриде", "TClearTotalsInGrid", kShared, &NewGridTotalsController},
      {"Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам", "TGetSelectionValuesInGrid", kShared, &NewGridTotalsController},
      {"Платформа.Интерфейсы.ПоказатьДиалогВыбораКаталога", "TShowDirDialog", kShared, &NewDialogController},
      {"Платформа.Интерфейсы.ПоказатьДиалогВыбораФайлов", "TShowOpenFileDialog", kShared, &NewDialogController},
      {"Платформа.Представления.ПарсерСтрокиИсточника", "TViewSourceStringParser", kShared, nullptr},
      {"Платформа.Представления.ПоместитьПредставление", "TPlaceViewToCompositeView", kShared, &newOf<TPlaceViewToCompositeView>},
      {"Платформа.Представления.УбратьПредставление", "TRemoveViewFromCompositeView", kShared, &newOf<TRemoveViewFromCompositeView>},
      {"Платформа.Представления.УстановитьРаскладку", "TInstallLayoutController", kShared, &newOf<TInstallLayoutController>},
      {"Платформа.Представления.Раскладки.ВыполнитьРаскладку", "TLayoutContainerController", kShared, &newOf<TLayoutContainerController>},
      {"Платформа.Представления.СвязатьСМоделью", "TConnectViewToModel", kShared, &newOf<TConnectViewToModel>},
      {"Платформа.Слои.УдалитьВизуализаторСлоя", "TRemoveVisualizer", kShared, &newOf<TRemoveVisualizer>},
      {"Платформа.ФинализироватьПредставление", "TFinalizeViewController", kShared, &newOf<TFinalizeViewController>},
      {"Платформа.Представления.УдалитьПредставлениеВКэше", "TDestroyViewInCacheController", kShared, &newOf<TDestroyViewInCacheController>},
      {"Платформа.Представления.Грид.ОтвязатьОтДанных", "TDisconnectGridFromData", kShared, &newOf<TDisconnectGridFromData>},
      {"Платформа.Представления.Грид.ПолучитьЧислоЗаписей", "TGetGridRecordCount", kShared, &newOf<TGetGridRecordCount>},
      {"Платформа.Представления.Грид.УточнитьСтатусИзменения", "TGridCheckModifyStatus", kShared, &newOf<TGridCheckModifyStatus>},
      {"Платформа.Слои.Грид.СвязатьСлойСГридом", "TConnectGridToLayer", kShared, &newOf<TConnectGridToLayer>},
      {"Платформа.Слои.Грид.ОтвязатьСлойОтГрида", "TDisconnectGridFromLayer", kShared, &newOf<TDisconnectGridFromLayer>},
      {"Платформа.Слои.Грид.ПодставитьКонстантыВЗаголовкиКолонок", "TRefreshParamsInGridColumnTitles", kShared, &newOf<TRefreshParamsInGridColumnTitles>},
      {"Платформа.Представления.Грид.КнопкаУправления.ЗажечьКристалл", "TCrystalTurnOn", kShared, &newOf<TCrystalTurnOn>},
      {"Платформа.Представления.Грид.КнопкаУправления.ПогаситьКристалл", "TCrystalTurnOff", kShared, &newOf<TCrystalTurnOff>},
      {"Платформа.Представления.Навигатор.ОтвязкаДанных", "TDisconnectNavigatorFromData", kShared, &newOf<TDisconnectNavigatorFromData>},
      {"Платформа.Представления.Навигатор.ПривязкаДанныхКСлою", "TConnectNavigatorToLayer", kShared, &newOf<TConnectNavigatorToLayer>},
      {"Платформа.Представления.ПанельСтатуса.УстановкаТекста", "TSetTextToStatusPanel", kShared, &newOf<TSetTextToStatusPanel>},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьСписокДетализаций", "TDetailsBlockCreator", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьТабыДетализаций", "TDetailsTabCreator", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДеталь", "TGetCurrentDetail", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД", "TGetCurrentDetailByID", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РабочиеМеста.ЗаполнитьБлоки", "TInterfaceBlocksCreator", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ВызватьСобытиеСозданиеДетализации", "TCreateDetailsCascadeEvent", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.ПодсветкаИзмененийВСлое", "THighlightChangesInGrid", kPerRequest, &NewGridTotalsController},
      {"Платформа.Подсказки.ПоказатьПредупреждение", "TShowAlertController", kShared, &newOf<TShowAlertController>},
      {"Платформа.Подсказки.СохранитьТекст", "TSaveAlertController", kShared, &newOf<TSaveAlertController>},
      {"Платформа.Подсказки.ПолучитьТекст", "TGetAlertController", kShared, &newOf<TGetAlertController>},
      {"Платформа.Подсказки.СброситьКонтекст", "TFlushAlertController", kShared, &newOf<TFlushAlertController>},
      {"Платформа.Интерфейсы.НастроитьНекопируемыеПоляИнтерфейса", "TSetNoCopyGridColumn", kShared, &newOf<TSetNoCopyGridColumn>},
      {"Платформа.Разработка.УстановитьФильтрНаИнтерфейс", "TSetNameSpaceFilter", kShared, &NewDetailController},
      {"Платформа.Представления.ДеревоБлоков.ОчиститьДеревоБлоков", "TClearBlockTree", kShared, &newOf<TClearBlockTree>},
      {"Платформа.Интерфейсы.РабочиеМеста.ПолучитьИмяТекущегоИнтерфейса", "TGetCurrentInterfaceName", kShared, &NewDetailController},
      {"Платформа.Представления.Дерево.Очистить", "TClearTreeView", kShared, &newOf<TClearTreeView>},
      {"Платформа.Представления.РедакторТекста.ИзменитьЗначениеВПоле", "TSetTextInLayer", kShared, &newOf<TSetTextInLayer>},
      {"Платформа.Представления.РедакторТекста.ВывестиЗначениеПоля", "TSetMemoTextFromLayer", kShared, &newOf<TSetMemoTextFromLayer>},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ОбновитьТекущуюДеталь", "TRefreshCurrentDetail", kShared, &NewDetailController},
      {"Платформа.Представления.ПанельЗакладок.ДобавитьЗакладку", "TAddTabInTabControl", kShared, &newOf<TAddTabInTabControl>},
      {"Платформа.Представления.ПанельЗакладок.ПодсветкаВкладки", "THighLightItemTabControl", kShared, &newOf<THighLightItemTabControl>},
      {"Платформа.Интерфейсы.РедакторДокументов.ВыложитьИнтерфейсКакДеталь", "TPutItfAsDetailView", kShared, &NewDetailController},
      {"Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьСлойТекущейДетали", "TGetLayerRefAtLevel", kShared, &NewDetailController},
      {"Платформа.Представления.Меню.УстановитьКонтекстноеМеню", "TViewMenu", kShared, &newOf<TViewMenu>},
      {"Платформа.Представления.Меню.СоздатьИПоказатьМенюСНаборомСтрок", "TShowPopupMenuForStrings", kShared, &newOf<TShowPopupMenuForStrings>},
      {"Платформа.Представления.Меню.СоздатьИПоказатьМенюРасширенное", "TShowPopupMenuEx", kShared, &newOf<TShowPopupMenuEx>},
      {"Платформа.Представления.ПанельИнструментов.Кнопка.НажатьКнопку", "TToolButtonClick", kShared, &newOf<TToolButtonClick>},
      {"Платформа.Представления.Грид.СохранитьСостояние", "TCoolGridSaveState", kShared, &newOf<TCoolGridSaveState>},
      {"Платформа.Представления.Грид.ЗагрузитьСостояние", "TCoolGridLoadState", kShared, &newOf<TCoolGridLoadState>},
      {"Платформа.Представления.Грид.СброситьСостояние", "TCoolGridResetState", kShared, &newOf<TCoolGridResetState>},
      {"Платформа.Представления.Грид.ОбновитьПредставление", "TCoolGridRefreshView", kShared, &newOf<TCoolGridRefreshView>},
      {"Платформа.Представления.Грид.ПересчитатьСуммуВыделенныхЗаписей", "TCoolGridCalcSelectionSumms", kShared, &NewGridTotalsController},
      {"Платформа.ПанельПараметров.СчитатьОграничения", "TReadParamsFromModelVules", kShared, &newOf<TReadParamsFromModelVules>},
      {"Платформа.ПанельПараметров.ПредставлениеПостроитьПараметрыПоМодели", "TBuildParamsViewFromModel", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ПредставлениеПостроитьПараметрПоМодели", "TBuildParamViewFromModel", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСлой", "TAdditionLayerParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрКлассификатор", "TAdditionCLSParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрЦелое", "TAdditionIntParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрДробное", "TAdditionFloatParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСтрока", "TAdditionStringParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрДата", "TAdditionDateParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрФлаг", "TAdditionFlagParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрФлагРасш", "TAdditionFlagParamControllerEx", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрОграничение", "TAdditionPickListParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрПеречисление", "TAdditionEnumParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметрСписок", "TAdditionPickListExParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьПараметр", "TAdditionCustomParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Слой.ОбработчикХэндбук", "TEditButtonClickLayerController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикХэндбук", "TEditButtonClickCLSController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.МодельОбработчикУстановитьЗначение", "TSetValueController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Слой.МодельОбработчикУстановитьЗначение", "TSetValueLayersController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикУстановитьЗначение", "TSetValueCLSController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.МодельОбработчикУстановитьЧек", "TSetCheckStateCLSController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.МодельОбработчикПолучитьЗначениеКл", "TGetValueParamClsViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Ограничение.МодельОбработчикУстановитьТипОграниченияПараметра", "TSetConditionTypeController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ПеренаправляющийОбработчик", "TRedirectionController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗначение", "TSetValueParamViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Классификатор.ПредставлениеУстановитьЗначение", "TSetValueParamClsViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьЗаголовок", "TSetCaptionParamViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ДобавитьВИсториюСлоевЗначенияПараметра", "TAddLayersHistoryController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьТипОграничения", "TSetConditionTypeParamViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьПозицию", "TSetPositionParamViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.СоздатьПодчиненныеСвязи", "TCreateChildBindsForParamsController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.СоздатьПодчиненнуюСвязь", "TCreateChildBindForParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.СоединитьПодчиненнуюСвзяьСГлавной", "TCreateChildBindForParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.СинхронизацияСвойствМодельПредставление", "TSynchronizePropModelToViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.МодельДобавитьПараметрыСлоя", "TAddLayerParamsToModel", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Слой.МодельПостроитьПараметрыПоСлою", "TAddLayerParamsToModelEx", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.МодельПолучитьЗначениеПараметраИзПредст", "TGetResultEnumFromView", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.ПостроитьПараметрыПеречисления", "TBuildParamsForEnum", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ФлагРасш.МодельПолучитьЗначениеПараметраИзПредст", "TGetResultFlagExFromView", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПикЛистРасш.МодельПолучитьЗначениеПараметраИзПредст", "TGetResultPicklistFromViewEx", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.УдалитьСПредставления", "TDeleteParmaFromView", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.СвязьРазъединить", "TDisconnectBindParam", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ПредставлениеУдалитьПараметрОграничение", "TDeletePickListParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Перечисление.УдалитьПараметры", "TDeleteEnumParamsController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ЗаменитьМодельИнтерфейса", "TReplaceModelInterfaceController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеУстановитьСписокЗначений", "TSetPickListParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Флаг.ПредставлениеПолучитьЗначение", "TGetResultFlagFromView", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.МодельСкрытьПоказатьПараметрВерсия", "TInitVersionParamController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.ПредставлениеРазблокировать", "TSetEnableParamViewController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ПоискПараметраПоИмени", "TFindParamInParamsConstraintController", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.Параметр.Слой.ИнициализироватьПоСлою", "TInitLayerParamByLayer", kShared, &NewParamsPanelController},
      {"Платформа.ПанельПараметров.ПоказатьСкрытьПараметры", "TSetHiddenParamsViewController", kShared, &NewParamsPanelController},
      {"Платформа.Представления.ПанельИнструментов.ЗагрузитьКартинки", "TLoadToolBarImagesController", kShared, &newOf<TLoadToolBarImagesController>},
      {"Платформа.Интерфейсы.РедакторДокументов.НастроитьКнопкуДетализации", "TChangeDetailButtonHint", kShared, &NewDetailController},
      {"Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке", "TBtnEditSetCheckStateListController", kShared, &newOf<TBtnEditSetCheckStateListController>},
      {"Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке", "TBtnEditGetCheckStateListController", kShared, &newOf<TBtnEditGetCheckStateListController>},
      {"Платформа.Представления.ОкноСпискаЧек.СоздатьСписокЧек", "TCreateCheckListController", kShared, &newOf<TCreateCheckListController>},
      {"Платформа.Интерфейсы.РедакторДокументов.СкрытьДетализацииВерхнегоУровняЕслиНужно", "TCollapseParentSplitsIfNeeded", kShared, &NewDetailController},
      {"Платформа.Представления.Грид.КнопкаСбросаФильтров", "TButtonResetFilter", kShared, &newOf<TButtonResetFilter>},
      {"Платформа.Представления.Грид.ВидимостьКнопкиСбросаФильтраНаГриде", "TButtonVisibleResetFilter", kShared, &newOf<TButtonVisibleResetFilter>},
      {"Платформа.Представление.Грид.ОбработчикиКопированияДетали", "TGridCopyDetailHandler", kPerRequest, &newOf<TGridCopyDetailHandler>},
      {"Платформа.Слои.ПереключитьРежимРедактирования", "TSwitchLayerEditMode", kShared, &newOf<TSwitchLayerEditMode>},
      {"Платформа.Слои.ОтображениеПоляСвязейНаИнтерфейсе", "TSwitchRecordLinksMode", kShared, &NewRecordLinksController},
  };
  return rows;
}

// Registers the rows of the controller table, in table order, with the factory that
// ControllerFactory() gives. Shared controllers are constructed right here, so their constructors
// run while the module starts and cannot count on anything that later steps register. If the
// factory is missing, the exception comes before the first row is touched.
void RegisterLayerViewControllers() {
  Ptr<TDynamicObjectFactory> controllers = ControllerFactory();
  if (!controllers) throw Exception("InitModule_uLayerViews: фабрика \"System.Controllers\" не зарегистрирована");
  for (const TLayerViewControllerRow& row : LayerViewControllerTable()) {
    // Rows without a maker are left out here and listed by PendingLayerViewControllers. Both use
    // the same test and must go on doing so, or a name could be both registered and pending, or
    // neither.
    if (!row.Create) continue;
    if (row.Kind == TLayerViewControllerKind::PerRequest) {
      // The maker and the name are copied into locals so that the lambda holds them by value and
      // not through the loop's reference. The class name is a pointer to a string literal of the
      // table, so it stays valid however late the factory calls the lambda.
      TLayerViewControllerCreator create = row.Create;
      const char* className = row.ClassName;
      controllers->RegisterClass(row.Name, [create, className](IParamValues*) -> Ptr<IInterface> {
        return Ptr<IInterface>(create(className));
      });
    } else {
      // The maker runs once, now, and the factory receives the finished object instead of a
      // function.
      controllers->RegisterInstance(row.Name, Ptr<IInterface>(row.Create(row.ClassName)));
    }
  }
}

// Collects the rows without a maker in table order. The pointers lead into the static table, so
// they stay valid after the return and must not be freed. With the table as it stands the answer
// is one row, that of "Платформа.Представления.ПарсерСтрокиИсточника".
std::vector<const TLayerViewControllerRow*> PendingLayerViewControllers() {
  std::vector<const TLayerViewControllerRow*> r;
  for (const TLayerViewControllerRow& row : LayerViewControllerTable())
    if (!row.Create) r.push_back(&row);
  return r;
}

// Runs the registrations of the layer screens from the layouts to the grid keys. The steps build
// on one another: step 2 fetches the views factory that step 3 fills, and the control classes are
// made known before names refer to them. Nothing is rolled back on failure, so when step 2 throws,
// the layouts of step 1 are already registered.
void InitModule_uLayerViews() {
  // 1. Layout managers.
  auto layouts = Make<TLayoutFactoryWrapper>();
  // The wrapper is registered while still empty and filled through the same pointer right after,
  // so nothing may ask it for a layout between this line and the last of the four below.
  ObjectFactory().RegisterFactory("System.Layouts", layouts, "Раскладки");
  // One manager object is made per layout name and handed over ready. Controls that use the same
  // layout therefore share it, and data about a single control does not belong in a manager.
  layouts->RegisterLayoutManager(kBorderLayoutName, Make<TBorderLayout>());
  layouts->RegisterLayoutManager(kToolBarLayoutName, Make<TToolBarLayout>());
  layouts->RegisterLayoutManager(kSplitPaneLayoutName, Make<TSplitPaneLayout>());
  layouts->RegisterLayoutManager(kCoolBarLayoutName, Make<TCoolBarLayout>());

  // 2. Class factories of "System.Views".
  auto views = ObjectFactory().GetFactoryAs<TViewsFactory>("System.Views");
  // The steps below call views directly, so a missing factory is reported here by name instead of
  // failing later on a null pointer.
  if (!views)
    throw Exception("InitModule_uLayerViews: фабрика \"System.Views\" не зарегистрирована");
  // Two class factories join the views factory: one for controls, one for the views over them.
  // Both kinds of names registered in step 3 go through this one views object.
  views->RegisterClassFactory(Make<TControlsFactory>());
  views->RegisterClassFactory(Make<TControlViewsFactory>());

  // 3. Control and view classes: the control classes of the project's own
  // libraries join the class list first, then the plain form and the groups.
  ControlClasses::RegisterIfAbsent("TSplitPane", [] { return static_cast<TControl*>(new TSplitPane()); });
  // Such a maker returns a new control from each call as a raw pointer, so the caller has to take
  // it over. The cast gives the lambda the base type TControl* as its result instead of the
  // concrete class.
  ControlClasses::RegisterIfAbsent("TSplitPanel", [] { return static_cast<TControl*>(new TSplitPanel()); });
  ControlClasses::RegisterIfAbsent("TFramerControl", [] { return static_cast<TControl*>(new TFramerControl()); });
  ControlClasses::RegisterIfAbsent("TToolBar", [] { return static_cast<TControl*>(new TToolBar()); });
  // This call and the next stand before the loop because the group table refers to TLayerModalForm
  // and to the menu controls TMainMenuControl and TPopupMenuControl as control classes.
  RegisterLayerModalForm();
  RegisterMenuViews();
  // The plain form has no row in the group table, where "Форма" stands for TLayerModalForm. It is
  // therefore registered by hand, under its class name alone and without an element name or a
  // view.
  views->RegisterClassOfKind("TForm", "TControl", "TForm");
  // A row usually yields three names. For "Кнопка", both "TButton" and
  // "_Платформа.Представления.Кнопка" lead to the control class TButton, while
  // "Платформа.Представления.Кнопка" leads to the view class TButtonView. The leading underscore
  // is what tells the bare control from the view over it.
  for (const auto& g : LayerViewGroups()) {
    const std::string name = std::string(kViewPrefix) + g.Element;
    // The fallback for rows without a view class of their own: "Панель" is composite and gets
    // TControlCompositeView, "Метка" is not and gets TControlView.
    std::string viewClass = g.Composite ? "TControlCompositeView" : "TControlView";
    if (g.ViewClass) {
      viewClass = g.ViewClass;
      // The row's own class replaces the fallback and is made known before the element name below
      // refers to it. TMenuView passes here twice, once for each menu row, with the same flag and
      // the same maker, so the second call brings nothing different.
      TControlViewsFactory::RegisterViewClass(viewClass, g.Composite, g.Creator);
    }
    // Skipped for the row marked false, "ПанельПараметровНовая". Its control class
    // TParamsObjectInspectorEx then gets no name of its own here, though the two names built from
    // the element name are still registered.
    if (g.ClassNameRow) views->RegisterClassOfKind(g.ControlClass, "TControl", g.ControlClass);
    views->RegisterClassOfKind("_" + name, "TControl", g.ControlClass);
    // The kind is "TControlView" for composite rows too. What sets those apart is the class in
    // viewClass and, for a class of their own, the flag passed to RegisterViewClass.
    views->RegisterClassOfKind(name, "TControlView", viewClass);
  }

  // 4. The hidden form and the empty dataset.
  ObjectFactory().RegisterObject("FictiveForm", Make<TFictiveForm>(), true);
  // A single empty set is made and registered under this name. Unlike the hidden form, which waits
  // inside its wrapper for the first Get_Control, the dataset exists from this moment on.
  ObjectFactory().RegisterObject("FictiveDataset", Make<TStaticSet>(), true);

  // 5. The controllers, in the table's order.
  RegisterLayerViewControllers();

  // 6. The shared image lists, then the form controllers.
  InitModule_uViewResources();
  InitModule_uFormControllers();

  // 7. Workplace descriptions by name.
  ObjectFactory().RegisterFactory(kWorkplaceDefsFactoryName, Make<TWorkplaceDefFactory>(), kWorkplaceDefsCaption);

  // What the layer screens need beyond the names above: the editors a layer
  // visualizer makes, the control form of control runs, the sums of a
  // layer's money fields ("Суммы"), the handbook selection form that shows
  // a layer modally, and the Ctrl keys of a grid in a layer screen, which
  // run the screen-key routines.
  RegisterLayerEditorViews();
  RegisterControlForm();
  RegisterLayerCalculator();
  RegisterLayerHandbookForm();
  // The layer view frame the forms of the layers library embed.
  RegisterLayerViewFrame();
  // The four actions are given by position: toggle the details, show the properties, switch the
  // level, change the tab. The last two also pass on a direction or an offset. The lambdas capture
  // nothing and act on the grid they are given, so one set can serve many grids and keeps none of
  // them alive.
  SetGridSysKeyActions(
      {[](TCoolGrid* grid) { KeyEvent_ToggleDetailOpen(grid); }, [](TCoolGrid* grid) { KeyEvent_ShowProperties(grid); },
       [](TCoolGrid* grid, int direction) { KeyEvent_SwitchToLevel(grid, direction); },
       [](TCoolGrid* grid, int offset) { KeyEvent_NeedChangeTab(grid, offset); }});
}

// The class name is not looked at: any name counts as supported once the layer of workplace
// descriptions exists. Whether there is a workplace of that name is not known before CreateObject
// opens the layer. Without a layers manager the answer is false, not an error.
bool TWorkplaceDefFactory::ClassSupported(const std::string&) {
  Ptr<TLayersManager> m = FindLayersManager();
  return m && m->LayerExists(kWorkplaceDefsAlias);
}

// Answers the workplace description as an opened layer, not as an object of its own class. The
// layer is created and opened anew on each call, so nothing is cached between requests. Null means
// that there is no layers manager or that it gave no layer. The rows are not counted here, so a
// caller that needs a description must check that the layer holds one.
Ptr<IInterface> TWorkplaceDefFactory::CreateObject(const std::string& className, IParamValues*) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) return nullptr;
  Ptr<ILayer> layer;
  m->CreateLayer(Variant(kWorkplaceDefsAlias), 0, layer);
  if (!layer) return nullptr;
  Ptr<IVariables> context = CoVariables::Create();
  // The requested name reaches the layer through the context, under "$Layer." and the field name
  // "Имя". It has to be set before Open, which takes the context; GetSupportedClassNames leaves it
  // out to read the whole list.
  context->SetValue("$Layer.Имя", Variant(className));
  layer->Open(context, true);
  return Ptr<IInterface>(layer);
}

// Lists the values of the "Имя" field of the description layer, in the order of its rows and with
// repeated names kept. If there is no manager or no such layer the list is empty, so a program
// without workplaces gets no error.
std::vector<std::string> TWorkplaceDefFactory::GetSupportedClassNames() {
  std::vector<std::string> names;
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m || !m->LayerExists(kWorkplaceDefsAlias)) return names;
  Ptr<ILayer> layer;
  m->CreateLayer(Variant(kWorkplaceDefsAlias), 0, layer);
  // The context is empty, so the rows are not narrowed to one workplace name as they are in
  // CreateObject.
  layer->Open(CoVariables::Create(), false);
  // The reference points into data that belongs to the layer, so it is good only while the local
  // layer pointer holds it. Walking the rows moves their cursor, which disturbs nobody because
  // this layer was created for the call and is dropped at its end.
  TStaticSet& rows = *layer->GetData();
  for (rows.First(); !rows.Eof(); rows.Next()) names.push_back(rows.FieldByName("Имя")->AsString());
  return names;
}

namespace {
// Runs while static objects are initialised. The comma operator performs both calls and leaves
// true as the value; the constant exists so that they have an initialiser to run in. Here the
// registry merely receives the two routines, because the factories that InitModule_uLayerViews
// needs cannot be counted on this early.
const bool kRoutineSet = (SetModuleInitRoutine(kLayerViewsUnit, &InitModule_uLayerViews),
                          SetPendingNamesSource(kLayerViewsUnit,
                                                [] {
                                                  // The list is put together when the registry asks
                                                  // for it, so the controller table need not be built
                                                  // during static initialisation.
                                                  std::vector<TPendingName> r;
                                                  // Each pending row becomes one entry of unit name,
                                                  // public name and class name. Once a row gets a
                                                  // maker it drops out of this list without a change
                                                  // here.
                                                  for (const TLayerViewControllerRow* row : PendingLayerViewControllers())
                                                    r.push_back({kLayerViewsUnit, row->Name, row->ClassName});
                                                  return r;
                                                }),
                          true);
}

}  // namespace vt
