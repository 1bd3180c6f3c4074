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
#include "lib/screens/FormView.h"
#include "lib/handbooks/LayerDataControllers.h"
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

constexpr const char* kViewPrefix = "Платформа.Представления.";

// "FictiveForm": the hidden form, made on first use (a run without screens
// never makes it).
class TFictiveForm : public TBaseObject, public virtual IViewControl {
 public:
  ~TFictiveForm() override {
    if (form_) FreeControl(form_);
  }
  TControl* Get_Control() override {
    if (!form_ && ScreensAllowed()) {
      form_ = new TForm();
      form_->SetName("FictiveForm");
    }
    return form_;
  }

 private:
  TForm* form_ = nullptr;
};

// "Платформа.Представления.УстановитьРаскладку": the layout named
// "ИмяРаскладки" installed on "Представление".
class TInstallLayoutController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInstallLayoutController", params, {"Представление", "ИмяРаскладки"});
    if (params->CheckValue("ИзменитьРаскладку") && !params->Get_Value("ИзменитьРаскладку").IsNull() &&
        !params->Get_Value("ИзменитьРаскладку").AsBool())
      return;
    const std::string name = params->Get_Value("ИмяРаскладки").AsString();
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
    if (params->CheckValue("ИзменитьРаскладку") && !params->Get_Value("ИзменитьРаскладку").IsNull() &&
        !params->Get_Value("ИзменитьРаскладку").AsBool())
      return;
    Ptr<IInterface> view = params->Get_Value("Представление").AsInterface();
    if (auto c = Query<ILayoutContainer>(view)) {
      c->DoLayout();
    } else if (auto vc = Query<IViewControl>(view)) {
      if (auto* w = dynamic_cast<TWinControl*>(vc->Get_Control())) w->Realign();
    }
  }
};

template <class V>
Ptr<TControlView> viewOf(TControl* control) {
  return Make<V>(control, true);
}

}  // namespace

const std::vector<TViewClassGroup>& LayerViewGroups() {
  static const std::vector<TViewClassGroup> groups = {
      {"Панель", "TPanel", true},
      {"Метка", "TLabel", false},
      {"Чек", "TCheckBox", false},
      {"КнопкаВыбора", "TRadioButton", false},
      {"Прокрутка", "TScrollBar", false},
      {"РасширеннаяПанельИнструментов", "TCoolBar", true},
      {"КонтейнерРазделитель", "TSplitPane", true},
      {"ДеревоБлоков", "TBlockTree", false, &viewOf<TBlockTreeView>},
      {"Дерево", "TTreeView", false, &viewOf<TStdTreeView>},
      {"ОкноВвода", "TEdit", false, &viewOf<TEditView>},
      {"РедакторТекста", "TMemo", false, &viewOf<TMemoView>},
      {"ОкноСписка", "TListBox", false, &viewOf<TListBoxView>},
      {"ОкноСпискаЧек", "TCheckListBox", false, &viewOf<TCheckBoxListView>},
      {"ОкноВводаСВыбором", "TComboBox", false, &viewOf<TComboBoxView>},
      {"КнопкаСКартинкой", "TSpeedButton", false, &viewOf<TSpeedButtonView>},
      {"ОффисныйБраузер", "TFramerControl", false, &viewOf<TFramerView>},
      {"Грид", "TCoolGrid", true, &viewOf<TCoolGridView>},
      // The grid tool button's own view comes with the bar views.
      {"Грид.КнопкаУправления", "TGridToolButton", false},
      {"Кнопка", "TButton", false, &viewOf<TButtonView>},
      {"ПанельИнструментов.Кнопка", "TToolButton", false, &viewOf<TToolButtonView>},
      {"ПанельИнструментов", "TToolBar", true, &viewOf<TToolBarView>},
      {"ПанельСтатуса", "TStatusBar", false, &viewOf<TStatusBarView>},
      {"НавигаторДанных", "TDBNavigatorEx", false, &viewOf<TDBNavigatorView>},
      {"ПанельЗакладок", "TTabControl", true, &viewOf<TTabControlView>},
      // A screen as a window of its own.
      {"Форма", "TLayerModalForm", true, &viewOf<TFormView>},
      // The parameter panels; the new one's inspector is known by the view
      // name only.
      {"ПанельПараметров", "TParamsObjectInspector", false, &viewOf<TParamsObjectInspectorView>},
      {"ПанельПараметровНовая", "TParamsObjectInspectorEx", false, &viewOf<TParamsObjectInspectorExView>, false},
      {"КнопкаРедактор", "TButtonEdit", false, &viewOf<TButtonEditView>},
      // Menus filled from their descriptions.
      {"ГлавноеМеню", "TMainMenuControl", false, &viewOf<TMenuView>},
      {"КонтекстноеМеню", "TPopupMenuControl", false, &viewOf<TMenuView>},
  };
  return groups;
}

void InitModule_uLayerViews() {
  // 1. Layout managers.
  auto layouts = Make<TLayoutFactoryWrapper>();
  ObjectFactory().RegisterFactory("System.Layouts", layouts, "Раскладки");
  layouts->RegisterLayoutManager(kBorderLayoutName, Make<TBorderLayout>());
  layouts->RegisterLayoutManager(kToolBarLayoutName, Make<TToolBarLayout>());
  layouts->RegisterLayoutManager(kSplitPaneLayoutName, Make<TSplitPaneLayout>());
  layouts->RegisterLayoutManager(kCoolBarLayoutName, Make<TCoolBarLayout>());

  // 2. Class factories of "System.Views".
  auto views = ObjectFactory().GetFactoryAs<TViewsFactory>("System.Views");
  if (!views)
    throw Exception("InitModule_uLayerViews: фабрика \"System.Views\" не зарегистрирована");
  views->RegisterClassFactory(Make<TControlsFactory>());
  views->RegisterClassFactory(Make<TControlViewsFactory>());

  // 3. Control and view classes.
  ControlClasses::RegisterIfAbsent("TSplitPane", [] { return static_cast<TControl*>(new TSplitPane()); });
  ControlClasses::RegisterIfAbsent("TSplitPanel", [] { return static_cast<TControl*>(new TSplitPanel()); });
  ControlClasses::RegisterIfAbsent("TFramerControl", [] { return static_cast<TControl*>(new TFramerControl()); });
  views->RegisterClassOfKind("TForm", "TControl", "TForm");
  // The modal window of layer screens.
  RegisterLayerModalForm();
  // A bar that layouts may make for a row of controls.
  ControlClasses::RegisterIfAbsent("TToolBar", [] { return static_cast<TControl*>(new TToolBar()); });
  views->RegisterClassOfKind("TToolBar", "TControl", "TToolBar");
  RegisterMenuViews();
  for (const auto& g : LayerViewGroups()) {
    const std::string name = std::string(kViewPrefix) + g.Element;
    // A view class of its own is known by the view's name.
    std::string viewClass = g.Composite ? "TControlCompositeView" : "TControlView";
    if (g.Creator) {
      viewClass = name;
      TControlViewsFactory::RegisterViewClass(viewClass, g.Composite, g.Creator);
    }
    if (g.ClassNameRow) views->RegisterClassOfKind(g.ControlClass, "TControl", g.ControlClass);
    views->RegisterClassOfKind("_" + name, "TControl", g.ControlClass);
    views->RegisterClassOfKind(name, "TControlView", viewClass);
  }

  // 4. The hidden form and the empty dataset.
  ObjectFactory().RegisterObject("FictiveForm", Make<TFictiveForm>(), true);
  ObjectFactory().RegisterObject("FictiveDataset", Make<TStaticSet>(), true);

  // 5. View controllers.
  auto ctl = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>("System.Controllers");
  if (!ctl) throw Exception("InitModule_uLayerViews: фабрика \"System.Controllers\" не зарегистрирована");
  auto reg = ctl->GetClassRegistrator();
  reg->RegisterInstance("Платформа.Представления.УстановитьРаскладку", Make<TInstallLayoutController>());
  reg->RegisterInstance("Платформа.Представления.Раскладки.ВыполнитьРаскладку", Make<TLayoutContainerController>());
  RegisterViewControllers();
  RegisterControlViewControllers();
  RegisterLayerDataControllers();
  // Grid binding, the layer visualizer and the buffered edit mode.
  RegisterGridBindingControllers();
  RegisterButtonEditControllers();
  RegisterDialogControllers();
  RegisterAlertControllers();
  RegisterEditorControllers();
  RegisterGridCopyDetailHandler();
  InitModule_uFormControllers();
  // Control runs of the layers show their findings in the control form.
  RegisterControlForm();
  // The sums of a layer's money fields ("Суммы").
  RegisterLayerCalculator();
  // The handbook selection form ("Справочник") that shows a layer modally.
  RegisterLayerHandbookForm();
  // Detail tabs, blocks and the current detail of document editors.
  RegisterDetailControllers();
  // Totals, selection sums and change colours of layer grids.
  RegisterGridTotalsControllers();
  // The record-links column and its window.
  RegisterRecordLinksColumn();
  // The Ctrl keys of a grid in a layer screen run the screen-key routines.
  SetGridSysKeyActions(
      {[](TCoolGrid* grid) { KeyEvent_ToggleDetailOpen(grid); }, [](TCoolGrid* grid) { KeyEvent_ShowProperties(grid); },
       [](TCoolGrid* grid, int direction) { KeyEvent_SwitchToLevel(grid, direction); },
       [](TCoolGrid* grid, int offset) { KeyEvent_NeedChangeTab(grid, offset); }});
  // 6. The shared image lists of the screens.
  InitModule_uViewResources();
  // 7. Workplace descriptions by name.
  ObjectFactory().RegisterFactory(kWorkplaceDefsFactoryName, Make<TWorkplaceDefFactory>());
}

bool TWorkplaceDefFactory::ClassSupported(const std::string&) {
  Ptr<TLayersManager> m = FindLayersManager();
  return m && m->LayerExists(kWorkplaceDefsAlias);
}

Ptr<IInterface> TWorkplaceDefFactory::CreateObject(const std::string& className, IParamValues*) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) return nullptr;
  Ptr<ILayer> layer;
  m->CreateLayer(Variant(kWorkplaceDefsAlias), 0, layer);
  if (!layer) return nullptr;
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Имя", Variant(className));
  layer->Open(context, true);
  return Ptr<IInterface>(layer);
}

std::vector<std::string> TWorkplaceDefFactory::GetSupportedClassNames() {
  std::vector<std::string> names;
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m || !m->LayerExists(kWorkplaceDefsAlias)) return names;
  Ptr<ILayer> layer;
  m->CreateLayer(Variant(kWorkplaceDefsAlias), 0, layer);
  layer->Open(CoVariables::Create(), false);
  TStaticSet& rows = *layer->GetData();
  for (rows.First(); !rows.Eof(); rows.Next()) names.push_back(rows.FieldByName("Имя")->AsString());
  return names;
}

namespace {
const bool kRoutineSet = (SetModuleInitRoutine("uLayerViews", &InitModule_uLayerViews), true);
}

}  // namespace vt
