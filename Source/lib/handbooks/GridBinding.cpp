/*
 * Joins layers to the grids, navigators and tabs that show them, and undoes the join. A visualizer
 * controller picks a view and a bind by the layer's visible details, and connecting the bind runs
 * the grid controllers on a bag of named parameters. Those controllers give the grid its dataset
 * and columns; column filters are kept in the layer's context between a disconnect and the next
 * connect. The level bind adds a second grid that follows the current tab and record. Removal runs
 * in the order bind, then view, because the bind still needs the view's controls to let go of the
 * layer.
 */
#include "lib/handbooks/GridBinding.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "platform/host/Dialogs.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/ControlViewControllers.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/TabControlView.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/automation/Dispatch.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Keys in the layer's context parameters. The first holds a nested set of variables, field name to
// filter text, and the second the filter string of the dataset; TDisconnectGridFromLayer writes
// them and TConnectGridToLayer reads them.
constexpr const char* kColumnFilters = "$Grid.ColumnFilters";
constexpr const char* kColumnFiltersStr = "$Grid.ColumnFiltersStr";
// Present in the context while the layer's view is switched to its buffer; TSwitchLayerEditMode
// sets and removes it.
constexpr const char* kLayerViewIsBuffer = "$System.LayerViewIsBuffer";
constexpr const char* kGridPictures = "КоллекцииКартинок.%root%\\Ресурсы\\Наборы картинок\\Грид";

// Raises instead of returning null, so callers use the layer without a check. The entry is named
// in the message because the visualizer passes its layer as "Модель".
Ptr<ILayer> LayerEntry(IParamValues* params, const char* place, const char* entry = "Слой") {
  Ptr<ILayer> layer = params->Get_Value(entry).AsItf<ILayer>();
  if (!layer)
    throw EVariantTypeCast(place, "Perform", std::string("параметр \"") + entry + "\" не содержит слоя");
  return layer;
}

// Null when the entry holds no interface or the interface has no control behind it, so callers
// must test the answer.
TControl* ControlOfEntry(IParamValues* params, const char* entry) {
  const Variant v = params->Get_Value(entry);
  if (auto vc = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr)) return vc->Get_Control();
  return nullptr;
}

TCoolGrid* GridEntry(IParamValues* params) { return dynamic_cast<TCoolGrid*>(ControlOfEntry(params, "Грид")); }

Ptr<IObject> PropsEntry(IParamValues* params, const char* entry) {
  return ItfCast<IObject>(params->Get_Value(entry), "IObject");
}

TControl* FictiveParent() {
  auto fictive = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  return fictive ? fictive->Get_Control() : nullptr;
}

// A null parent detaches the control, and so does a parent that is not a TWinControl. A view
// without a control is left alone.
void SetTemporaryParent(IInterface* view, TControl* parent) {
  auto vc = Query<IViewControl>(Ptr<IInterface>(view));
  TControl* control = vc ? vc->Get_Control() : nullptr;
  if (!control) return;
  control->SetParent(dynamic_cast<TWinControl*>(parent));
}

void FinalizeObject(const Ptr<IInterface>& object) {
  if (auto o = Query<IObject>(object)) o->Finalize();
}

// The count of the layer's detail fields (types 14 and 19) that are shown.
int VisibleDetails(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  // The field getters below read the current row, so counting has to move the cursor of the
  // description's own dataset. The bookmark puts it back for whoever else is reading it.
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (!rows || !rows->Active()) return 0;
  const TBookmark mark = rows->GetBookmark();
  int count = 0;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const int type = fields->GetFieldType();
    // A field of either type counts only if neither the field nor its column is hidden: three
    // detail fields with one hidden column give 2.
    if ((type == 14 || type == 19) && !fields->GetHidden() && !fields->GetHiddenColumn()) ++count;
  }
  if (mark != NoBuffer && rows->BookmarkValid(mark)) rows->GotoBookmark(mark);
  return count;
}

// An empty pointer becomes Null, so a reader sees an absent value instead of an interface that
// points nowhere.
Variant ItfValue(const Ptr<IInterface>& itf) { return itf ? Variant(itf) : Variant::Null(); }

// ---- the table editor and its bind ---------------------------------------------------

// A panel holding the navigator view "Навигатор" over the grid view "Грид".
Ptr<IInterface> NewTableEditor(const std::string& name) {
  auto* panel = new TPanel();
  panel->SetName(name);
  panel->SetBevelOuter(bvNone);
  panel->SetBounds(0, 0, 640, 400);
  Ptr<TControlView> view = NewControlView(panel, true);
  view->Set_ObjectName(name);
  auto* navigator = new TDBNavigatorEx();
  // The names given to the two views are the ones bagOf looks up with FindView; a renamed view
  // would no longer be bound.
  navigator->SetName("Навигатор");
  navigator->SetParent(panel);
  navigator->SetAlign(alTop);
  auto* grid = new TCoolGrid();
  grid->SetName("Грид");
  grid->SetParent(panel);
  grid->SetAlign(alClient);
  auto navigatorView = Make<TDBNavigatorView>(navigator, false);
  navigatorView->Set_ObjectName("Навигатор");
  auto gridView = Make<TCoolGridView>(grid, false);
  gridView->Set_ObjectName("Грид");
  auto composite = Query<TControlCompositeView>(Ptr<IInterface>(static_cast<IView*>(view.get())));
  composite->AddView(Ptr<IView>(static_cast<IView*>(navigatorView.get())));
  composite->AddView(Ptr<IView>(static_cast<IView*>(gridView.get())));
  return Ptr<IInterface>(static_cast<IView*>(view.get()));
}

// Ends "Представление" (a table editor) and "Модель" (the layer):
// connecting binds the editor's grid and navigator to the layer, and
// disconnecting unbinds them.
class TTableEditorBind : public TAbstractObjectsBind {
 public:
  TTableEditorBind() : TAbstractObjectsBind({"Представление", "Модель"}) {}

 protected:
  // A bind that goes unbinds its editor first.
  void DoFinalize() override {
    // The disconnect comes before the base finalizer because it still reads both stored ends. A
    // failure in it is swallowed so that the base finalizer runs in every case.
    try {
      if (Connected()) Disconnect();
    } catch (const std::exception&) {
      // The editor is going as well.
    }
    TAbstractObjectsBind::DoFinalize();
  }
  void InternalConnect(const std::string&) override {
    Ptr<IInterface> view = StoredObj("Представление");
    Ptr<ILayer> layer = Query<ILayer>(StoredObj("Модель"));
    if (!view || !layer) return;
    Ptr<IParamValues> bag = bagOf(view, layer);
    if (!bag) return;
    TConnectGridToLayer().Perform(bag.get());
    // The navigator is optional. It gets the same dataset as the grid, or Null when the layer has
    // no data yet.
    if (bag->CheckValue("Навигатор")) {
      Ptr<IObject> navigator = PropsEntry(bag.get(), "Навигатор");
      TStaticSet* data = layer->GetData();
      navigator->Set_PropValue("Dataset", data ? Variant(static_cast<IInterface*>(static_cast<IObject*>(data)))
                                               : Variant::Null());
    }
  }
  void InternalDisconnect(const std::string&) override {
    Ptr<IInterface> view = StoredObj("Представление");
    Ptr<ILayer> layer = Query<ILayer>(StoredObj("Модель"));
    if (!view || !layer) return;
    Ptr<IParamValues> bag = bagOf(view, layer);
    if (!bag) return;
    TDisconnectGridFromLayer().Perform(bag.get());
    if (bag->CheckValue("Навигатор")) PropsEntry(bag.get(), "Навигатор")->Set_PropValue("Dataset", Variant::Null());
  }

 private:
  // Builds the parameters that the connect and disconnect controllers expect. Without a "Грид"
  // view there is nothing to bind and the answer is null; "Навигатор" is entered only if found,
  // which is what the callers check.
  static Ptr<IParamValues> bagOf(const Ptr<IInterface>& view, const Ptr<ILayer>& layer) {
    auto composite = Query<ICompositeView>(view);
    Ptr<IView> grid = composite ? composite->FindView("Грид") : nullptr;
    if (!grid) return nullptr;
    Ptr<IParamValues> bag = NewParams({{"Грид", Variant(Ptr<IInterface>(grid))}, {"Слой", Variant(Ptr<IInterface>(layer))}});
    if (Ptr<IView> navigator = composite->FindView("Навигатор")) bag->Set_Value("Навигатор", Variant(Ptr<IInterface>(navigator)));
    return bag;
  }
};

// The level bind of a document editor: the table editor's binding, then the
// detail tabs filled by name and the grid of the current detail following
// the current tab.
class TLevelEditorBind : public TTableEditorBind {
 protected:
  void InternalConnect(const std::string& name) override {
    // The level's own grid is bound first, since the details depend on its current record. An
    // editor without "ПанельЗакладок" stops after this step and works as a plain table editor.
    TTableEditorBind::InternalConnect(name);
    Ptr<IInterface> view = StoredObj("Представление");
    Ptr<ILayer> layer = Query<ILayer>(StoredObj("Модель"));
    auto composite = Query<ICompositeView>(view);
    Ptr<IView> tabsView = composite ? composite->FindView("ПанельЗакладок") : nullptr;
    auto* tabs = tabsView ? dynamic_cast<TTabControl*>(Query<IViewControl>(tabsView)->Get_Control()) : nullptr;
    if (!layer || !tabs) return;
    Ptr<IParamValues> bag = NewParams({{"ПанельЗакладок", Variant(Ptr<IInterface>(tabsView))},
                                       {"Слой", Variant(Ptr<IInterface>(layer))},
                                       {"Создать", Variant(true)},
                                       {"Представление", Variant(view)}});
    // The handler is in place before the tabs are filled. The direct call after filling shows the
    // first detail even if filling raised no change.
    tabs->OnChange = [this](TControl*) { showDetail(); };
    CreateController("Платформа.Интерфейсы.РедакторДокументов.Слои.ЗаполнитьТабыДетализаций")->Perform(bag.get());
    showDetail();
    // The detail follows the level's current record.
    if (TCoolGrid* grid = levelGrid()) {
      // An existing handler is kept and called first, then put back on disconnect.
      previousCellChange_ = grid->OnCellChange;
      grid->OnCellChange = [this](TControl* sender) {
        if (previousCellChange_) previousCellChange_(sender);
        // Moving between columns of one record leaves the ID as it was, so the detail is rebound
        // only when the record changes.
        if (currentId() != shownId_) showDetail();
      };
    }
  }
  void InternalDisconnect(const std::string& name) override {
    // The detail is released first, while the stored ends can still be reached. The handlers hold
    // a pointer to this bind, so they must be off the controls before it goes.
    unbindDetail();
    if (TTabControl* tabs = tabControl()) tabs->OnChange = nullptr;
    if (TCoolGrid* grid = levelGrid()) grid->OnCellChange = previousCellChange_;
    previousCellChange_ = nullptr;
    TTableEditorBind::InternalDisconnect(name);
  }

 private:
  TCoolGrid* levelGrid() {
    auto composite = Query<ICompositeView>(StoredObj("Представление"));
    auto vc = Query<IViewControl>(composite ? composite->FindView("Грид") : nullptr);
    return vc ? dynamic_cast<TCoolGrid*>(vc->Get_Control()) : nullptr;
  }
  // Null stands for no layer, a closed or empty dataset, or a dataset without an "ID" field.
  Variant currentId() {
    Ptr<ILayer> layer = Query<ILayer>(StoredObj("Модель"));
    TStaticSet* data = layer ? layer->GetData() : nullptr;
    TField* id = data && data->Active() && !data->IsEmpty() ? data->FindField("ID") : nullptr;
    return id ? id->AsVariant() : Variant::Null();
  }
  TTabControl* tabControl() {
    auto composite = Query<ICompositeView>(StoredObj("Представление"));
    Ptr<IView> v = composite ? composite->FindView("ПанельЗакладок") : nullptr;
    auto vc = Query<IViewControl>(v);
    return vc ? dynamic_cast<TTabControl*>(vc->Get_Control()) : nullptr;
  }
  // Has the same entries as bagOf, but for "ГридДетали". A null detail gives a null bag, which
  // lets unbindDetail run when nothing is bound.
  Ptr<IParamValues> detailBag(const Ptr<ILayer>& detail) {
    auto composite = Query<ICompositeView>(StoredObj("Представление"));
    Ptr<IView> grid = composite ? composite->FindView("ГридДетали") : nullptr;
    if (!grid || !detail) return nullptr;
    return NewParams({{"Грид", Variant(Ptr<IInterface>(grid))}, {"Слой", Variant(Ptr<IInterface>(detail))}});
  }
  // Null data detaches the navigator from its dataset; an editor without "НавигаторДетали" is
  // passed over.
  void setDetailNavigator(TStaticSet* data) {
    auto composite = Query<ICompositeView>(StoredObj("Представление"));
    Ptr<IView> navigator = composite ? composite->FindView("НавигаторДетали") : nullptr;
    if (auto props = Query<IObject>(navigator))
      props->Set_PropValue("Dataset", data ? Variant(static_cast<IInterface*>(static_cast<IObject*>(data)))
                                           : Variant::Null());
  }
  // May be called repeatedly: once detail_ is empty the grid step is skipped. The disconnect also
  // saves the detail's column filters in that detail's context.
  void unbindDetail() {
    if (Ptr<IParamValues> bag = detailBag(detail_)) TDisconnectGridFromLayer().Perform(bag.get());
    setDetailNavigator(nullptr);
    detail_ = nullptr;
  }
  void showDetail() {
    TTabControl* tabs = tabControl();
    Ptr<ILayer> layer = Query<ILayer>(StoredObj("Модель"));
    if (!tabs || !layer) return;
    // The old detail leaves the grid before another is chosen, so its filters are stored with its
    // own layer and not with the next one.
    unbindDetail();
    // Noted before the early returns below, so a level that shows no detail is not tried again on
    // each cell change within the same record.
    shownId_ = currentId();
    // A level without records has no current detail.
    if (!layer->GetData() || !layer->GetData()->Active() || layer->GetData()->IsEmpty()) return;
    // No current tab gives index -1, and the lookup then gets a Null ID.
    const Variant id = tabs->TabIndex() >= 0 ? tabs->TabObject(tabs->TabIndex()) : Variant::Null();
    Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(layer))}, {"ИДДетализации", id}});
    CreateController("Платформа.Интерфейсы.РедакторДокументов.Слои.ПолучитьТекущуюДетальПоИД")->Perform(bag.get());
    Ptr<ILayer> detail = bag->Get_Value("Детализация").AsItf<ILayer>();
    if (!detail) return;
    // A detail that is already active is not opened again; a closed one is opened before the grid
    // connects, so the grid gets an open dataset.
    if (TStaticSet* data = detail->GetData(); !data || !data->Active()) detail->Open(CoVariables::Create(), false);
    if (Ptr<IParamValues> grid = detailBag(detail)) {
      TConnectGridToLayer().Perform(grid.get());
      setDetailNavigator(detail->GetData());
      // Remembered only after the grid was connected, so unbindDetail undoes just what was done
      // here.
      detail_ = detail;
    }
  }
  // The layer now bound to "ГридДетали", or null when no detail is shown.
  Ptr<ILayer> detail_;
  // The ID of the level record for which showDetail last ran, compared on each cell change.
  Variant shownId_;
  // The handler the level grid had before connecting.
  TNotifyEvent previousCellChange_;
};

}  // namespace

// ---- visualizer ---------------------------------------------------------------------

void TCreateLayerVisualizer::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateLayerVisualizer", params, {"Модель"});
  const Variant model = params->Get_Value("Модель");
  // No model is a valid request: both answers are set to Null and nothing is made. An interface
  // that is not a layer still raises in LayerEntry.
  if (model.IsClear() || model.IsNull() || !model.IsInterface() || !model.AsInterface()) {
    params->Set_Value("Представление", Variant::Null());
    params->Set_Value("Связь", Variant::Null());
    return;
  }
  Ptr<ILayer> layer = LayerEntry(params, "TCreateLayerVisualizer", "Модель");
  auto text = [&](const char* entry) {
    return ParamPresent(params, entry) ? params->Get_Value(entry).AsString() : std::string();
  };
  std::string viewName = text("ИмяПредставления"), bindName = text("ИмяСвязи");
  // A view given by name must come with its bind, because the right bind cannot be told from the
  // view.
  if (!viewName.empty() && bindName.empty())
    throw Exception("TCreateLayerVisualizer: не определено имя связи модели с визуализатором");
  // The default view and bind are chosen as a pair. One visible detail field is enough for
  // kLevelView with kLevelBind; with none, kTableEditorView goes with kTableEditorBind. A bind
  // name passed without a view name is overwritten here.
  if (viewName.empty()) {
    const bool details = VisibleDetails(*layer) > 0;
    viewName = details ? kLevelView : kTableEditorView;
    bindName = details ? kLevelBind : kTableEditorBind;
  }
  Ptr<IView> view;
  Ptr<IObjectsBind> bind;
  try {
    // A view described with the screens is made by the views' factory.
    if (Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views"); views && views->ClassSupported(viewName))
      view = Query<IView>(views->CreateObject(viewName, nullptr));
    else
      view = Query<IView>(ObjectFactory().CreateObject(viewName));
    // The naming step after this check keeps a name the view already has. Otherwise "A.B.C" gives
    // "C", and a name without a dot is taken whole, since npos + 1 is 0.
    if (!view) throw Exception("Представление с именем \"" + viewName + "\" не зарегистрировано");
    // A described view is known by the last part of its name.
    if (auto object = Query<IObject>(Ptr<IInterface>(view)); object && object->Get_ObjectName().empty())
      object->Set_ObjectName(viewName.substr(viewName.rfind('.') + 1));
    bind = Query<IObjectsBind>(ObjectFactory().CreateObject(bindName));
    if (!bind) throw Exception("Связь объектов \"" + bindName + "\" не зарегистрирована");
    // The view has no owner's form yet, so its control is hung on the fictive form while the bind
    // connects, and taken off again whether or not that succeeds.
    TControl* fictive = FictiveParent();
    SetTemporaryParent(view.get(), fictive);
    try {
      bind->Set_Obj("Представление", Ptr<IInterface>(view));
      bind->Set_Obj("Модель", Ptr<IInterface>(layer));
      bind->Connect();
    } catch (const std::exception& e) {
      SetTemporaryParent(view.get(), nullptr);
      throw Exception(e.what());
    }
    SetTemporaryParent(view.get(), nullptr);
  } catch (const std::exception& e) {
    // The text is copied before the clean-up. The bind is finalized ahead of the view because a
    // connected TTableEditorBind looks for the view's grid when it disconnects.
    const std::string message = e.what();
    if (bind) FinalizeObject(Ptr<IInterface>(bind));
    if (view) FinalizeObject(Ptr<IInterface>(view));
    throw Exception(message);
  }
  // Both answers are written only after a successful connect, so a caller does not receive a
  // half-made pair.
  params->Set_Value("Представление", Variant(Ptr<IInterface>(view)));
  params->Set_Value("Связь", Variant(Ptr<IInterface>(bind)));
}

void TRemoveVisualizer::Perform(IParamValues* params) {
  CheckRequiredParams("TRemoveVisualizer", params, {"Владелец", "Подложка", "ПутьКПредставлению", "ПутьКСвязи"});
  const Variant owner = params->Get_Value("Владелец");
  const std::string bindPath = params->Get_Value("ПутьКСвязи").AsString();
  const std::string viewPath = params->Get_Value("ПутьКПредставлению").AsString();
  const Variant bindValue = FindValueInObjects(owner, bindPath);
  // The bind goes first, while the view and its controls still exist. Clearing its path keeps the
  // owner from holding a finalized object; a path without a bind is skipped.
  if (auto bind = Query<IObjectsBind>(bindValue.IsInterface() ? bindValue.AsInterface() : nullptr)) {
    FinalizeObject(Ptr<IInterface>(bind));
    SetValueInObjects(owner, bindPath, Variant::Null());
  }
  const Variant viewValue = FindValueInObjects(owner, viewPath);
  if (auto view = Query<IView>(viewValue.IsInterface() ? viewValue.AsInterface() : nullptr)) {
    Ptr<IParamValues> bag = NewParams(
        {{"Подложка", params->Get_Value("Подложка")}, {"Представление", Variant(Ptr<IInterface>(view))}});
    // The view leaves the composite before it is finalized, so the composite does not keep a dead
    // child. Its control then stands on the fictive form, and is detached on both the normal and
    // the failing way out.
    TRemoveViewFromCompositeView().Perform(bag.get());
    SetTemporaryParent(view.get(), FictiveParent());
    try {
      FinalizeObject(Ptr<IInterface>(view));
    } catch (...) {
      SetTemporaryParent(view.get(), nullptr);
      throw;
    }
    SetTemporaryParent(view.get(), nullptr);
    // Reached only if finalizing succeeded; after an exception the owner still refers to the view.
    SetValueInObjects(owner, viewPath, Variant::Null());
  }
}

// ---- grid binding ---------------------------------------------------------------------

void TConnectGridToLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectGridToLayer", params, {"Грид", "Слой"});
  TCoolGrid* grid = GridEntry(params);
  if (!grid) return;
  Ptr<ILayer> layer = LayerEntry(params, "TConnectGridToLayer");
  Ptr<IObject> view = PropsEntry(params, "Грид");
  // The plane view is switched off while the dataset and columns are replaced, and put back once
  // the customizer has set up the new columns.
  const bool plane = grid->PlaneView();
  grid->ResetPlaneView();
  TStaticSet* data = layer->GetData();
  view->Set_PropValue("Dataset", data ? Variant(static_cast<IInterface*>(static_cast<IObject*>(data))) : Variant::Null());
  if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer())) services->CustomizeGrid(*grid);
  if (plane) grid->SetPlaneView();
  // Puts the selection on the first visible column that can be edited. If all are read-only, the
  // selection stays where it was.
  if (!grid->PlaneView())
    for (TColumn* c : grid->ActiveColumns())
      if (c->Visible() && !c->ReadOnly) {
        grid->SetSelectedColumn(c);
        break;
      }
  // Restores what TDisconnectGridFromLayer saved. If no column had a filter then, Null was stored,
  // the query finds nothing, and the saved dataset filter is not applied either.
  Ptr<IVariables> context = layer->GetContextParams();
  if (context && context->Has(kColumnFilters)) {
    const Variant stored = context->Value(kColumnFilters);
    if (auto filters = Query<IVariables>(stored.IsInterface() ? stored.AsInterface() : nullptr)) {
      for (int i = 0; i < filters->Count(); ++i)
        if (TColumn* c = grid->ColumnByFieldName(filters->NameAt(i))) c->Title.Filter = filters->ValueAt(i).AsString();
      // Called once after all titles are filled. A stored field that no longer has a column has
      // been skipped by then.
      grid->ColumnsChanged();
      if (context->Has(kColumnFiltersStr) && data) data->SetFilter(context->Value(kColumnFiltersStr).AsString());
    }
  }
  // Set last, so whatever reads the grid's layer finds the dataset, columns and filters already in
  // place.
  view->Set_PropValue("Слой", Variant(Ptr<IInterface>(layer)));
}

void TDisconnectGridFromLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TDisconnectGridFromLayer", params, {"Грид", "Слой"});
  Ptr<ILayer> layer = LayerEntry(params, "TDisconnectGridFromLayer");
  Ptr<IVariables> context = layer->GetContextParams();
  if (TCoolGrid* grid = GridEntry(params); grid && context) {
    // Created at the first filter found, so a grid without filters stores Null. A column PRICE
    // with the filter "5" is stored as PRICE = "5" and gets it back at the next connect.
    Ptr<IVariables> filters;
    for (TColumn* c : grid->ActiveColumns()) {
      if (c->Title.Filter.empty()) continue;
      if (!filters) filters = CoVariables::Create();
      filters->SetValue(c->FieldName, Variant(c->Title.Filter));
    }
    context->SetValue(kColumnFilters, ItfValue(Ptr<IInterface>(filters)));
    TStaticSet* data = layer->GetData();
    if (data && !data->Filter().empty()) {
      context->SetValue(kColumnFiltersStr, Variant(data->Filter()));
      // The dataset belongs to the layer and outlives this grid, so the filter is lifted after
      // saving; otherwise its rows would stay hidden with no grid to show why.
      data->SetFilter("");
    }
  }
  // Must come last: the columns and their filter texts are read above while they still belong to
  // this layer.
  TDisconnectGridFromData().Perform(params);
}

// ---- column set-ups -----------------------------------------------------------------

void TSetNoCopyGridColumn::Perform(IParamValues* params) {
  CheckRequiredParams("TSetNoCopyGridColumn", params, {"Грид", "Слой"});
  TCoolGrid* grid = GridEntry(params);
  if (!grid) return;
  Ptr<ILayer> layer = LayerEntry(params, "TSetNoCopyGridColumn");
  Ptr<IVariables> context;
  // The extended context is available only from TLayer; any other layer starts from empty
  // variables, so the lookup below still has a context.
  if (auto* l = dynamic_cast<TLayer*>(layer.get())) context = l->GetExtendedContext();
  if (!context) context = CoVariables::Create();
  // The alias is added as a variable of its own, so the property can be answered differently from
  // layer to layer.
  context->SetValue(layer->GetAlias(), Variant(std::string("true")));
  const Variant answer =
      ContextualProperties::Lookup("Платформа.НастройкаНекопируемыхПолей", Variant(Ptr<IInterface>(context)));
  // The answer is a comma text of field names: "PRICE,SUM" marks the columns with those two
  // fields, whatever the letter case. No answer gives an empty list and marks nothing.
  const std::vector<std::string> names =
      answer.IsClear() || answer.IsNull() ? std::vector<std::string>{} : Split(answer.AsString(), ',', true, true);
  for (TColumn* c : grid->ActiveColumns())
    for (const std::string& n : names)
      if (SameText(n, c->FieldName)) c->Options |= coNoCopy;
  PropsEntry(params, "Грид")->Set_PropValue("Слой", Variant::Null());
}

void TRefreshParamsInGridColumnTitles::Perform(IParamValues* params) {
  CheckRequiredParams("TRefreshParamsInGridColumnTitles", params, {"Грид", "Слой"});
  const Variant entry = params->Get_Value("Грид");
  // The entry may hold the grid itself or a view of it, so the object is tried before the view's
  // control.
  TCoolGrid* grid = ObjectOf<TCoolGrid>(entry);
  if (!grid) grid = GridEntry(params);
  if (!grid) return;
  Ptr<ILayer> layer = LayerEntry(params, "TRefreshParamsInGridColumnTitles");
  Ptr<IVariables> context;
  if (auto* l = dynamic_cast<TLayer*>(layer.get())) context = l->GetExtendedContext();
  const Variant contextValue = context ? Variant(Ptr<IInterface>(context)) : Variant();
  bool changed = false;
  for (TColumn* c : grid->ActiveColumns()) {
    TField* f = c->Field();
    if (!f) continue;
    // Starts from the field's label and not from the current title, because a title already
    // replaced has lost its constants. A later call can thus put in new values.
    std::string caption = f->DisplayLabel();
    const std::string before = caption;
    ReplaceConstsInText(caption, contextValue);
    if (caption != before) {
      c->Title.Caption = caption;
      changed = true;
    }
  }
  // The grid is told once, and only if a title really changed.
  if (changed) grid->ColumnsChanged();
}

// ---- filter-reset button ----------------------------------------------------------

void TButtonResetFilter::Perform(IParamValues* params) {
  CheckRequiredParams("TButtonResetFilter", params, {"Грид", "Кнопка"});
  TCoolGrid* grid = GridEntry(params);
  auto* pictures = dynamic_cast<TPictureResource*>(ObjectFactory().GetObject(kGridPictures).get());
  // If the picture set is not found, the grid keeps the images it has.
  if (grid && pictures) grid->ButtonImages = pictures->Images();
  Ptr<IObject> button = PropsEntry(params, "Кнопка");
  TControl* control = ControlOfEntry(params, "Кнопка");
  if (auto* tool = dynamic_cast<TToolButton*>(control)) tool->SetImageIndex(0);
  // Starts hidden, as there is no filter to reset yet; TButtonVisibleResetFilter decides later.
  if (control) control->SetVisible(false);
  if (auto container = Query<ILayoutContainer>(params->Get_Value("Грид").AsInterface()))
    if (auto layoutControl = Query<ILayoutControl>(Ptr<IInterface>(button))) container->AddControl(layoutControl, "");
}

void TButtonVisibleResetFilter::Perform(IParamValues* params) {
  CheckRequiredParams("TButtonVisibleResetFilter", params, {"Грид", "Кнопка"});
  TCoolGrid* grid = GridEntry(params);
  TControl* button = ControlOfEntry(params, "Кнопка");
  if (!grid || !button) return;
  bool filtered = false;
  for (TColumn* c : grid->ActiveColumns())
    if (!Trim(c->Title.Filter).empty()) filtered = true;
  button->SetVisible(filtered);
}

// ---- edit-mode switch -------------------------------------------------------------------

void TSwitchLayerEditMode::Perform(IParamValues* params) {
  CheckRequiredParams("TSwitchLayerEditMode", params, {"Грид", "Слой"});
  TToolButton* button = nullptr;
  int mode = 0;
  // The button takes precedence over "Режим", and an entry that is not a tool button ends the
  // call. A pressed button gives mode 1; a released one gives 2, or 0 when Ctrl is held. With
  // neither entry there is nothing to switch.
  if (ParamPresent(params, "Кнопка")) {
    button = dynamic_cast<TToolButton*>(ControlOfEntry(params, "Кнопка"));
    if (!button) return;
    mode = button->Down() ? 1 : (KeyboardState::CtrlDown() ? 0 : 2);
  } else if (ParamPresent(params, "Режим")) {
    mode = params->Get_Value("Режим").AsInt();
  } else {
    return;
  }
  Ptr<ILayer> layer = LayerEntry(params, "TSwitchLayerEditMode");
  TCoolGrid* grid = GridEntry(params);
  TDBNavigatorEx* navigator = nullptr;
  // The navigator is reached through the aspect's child binds, by a part of the bind's class name.
  // The search ends at the first match, even if no navigator control is found there; the switch
  // then gets null.
  if (ParamPresent(params, "Аспект"))
    if (auto aspect = params->Get_Value("Аспект").AsItf<IObjectsBind>()) {
      Ptr<IList> children = aspect->Get_ChildObjectsBind();
      for (int i = 0; children && i < children->Count(); ++i) {
        auto child = children->Get(i).AsItf<IChildObjectsBind>();
        if (!child || child->BindClass().find("Навигатор.СвязьСоСлоем") == std::string::npos) continue;
        if (Ptr<IObjectsBind> bind = child->Bind())
          if (auto vc = Query<IViewControl>(bind->Get_Obj("Представление")))
            navigator = dynamic_cast<TDBNavigatorEx*>(vc->Get_Control());
        break;
      }
    }
  // The click has already flipped the button when this runs, so a failed switch flips it back to
  // match the mode still in force. Without a button it does nothing.
  auto springBack = [&] {
    if (button) button->SetDown(!button->Down());
  };
  TStaticSet* data = layer->GetData();
  // A record being edited or inserted is posted before the view changes its source. If posting
  // fails, the mode stays as it was and the error goes on to the caller.
  if (data && (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)) {
    try {
      data->Post();
    } catch (...) {
      springBack();
      throw;
    }
  }
  // Only a customizer that offers a view buffer can switch; for other layers the pending record
  // has been posted and nothing more happens.
  auto viewBuffer = Query<ILayerViewBuffer>(layer->GetCustomizer());
  if (!viewBuffer) return;
  Ptr<IObject> view = PropsEntry(params, "Грид");
  Ptr<IVariables> context = layer->GetContextParams();
  if (mode == 1) {
    viewBuffer->SwitchLayerViewToBuffer(1, grid, navigator);
    if (context) context->SetValue(kLayerViewIsBuffer, Variant(1));
    // The buffer is asked for after the switch, which may be what creates it, and handed to the
    // grid's view.
    view->Set_PropValue("Буфер", ItfValue(Ptr<IInterface>(viewBuffer->GetLayerViewBuffer())));
    return;
  }
  // Modes 0 and 2 both leave the buffer, and the customizer is told which one was asked for. Other
  // numbers are ignored, and so is leaving when no buffer exists.
  if (mode != 0 && mode != 2) return;
  if (!viewBuffer->GetLayerViewBuffer()) return;
  try {
    viewBuffer->SwitchLayerViewToBuffer(mode, grid, navigator);
    // The mark and the grid's buffer are cleared only once the switch has succeeded, so after a
    // failure they still describe the buffer mode.
    if (context) context->Remove(kLayerViewIsBuffer);
    view->Set_PropValue("Буфер", Variant::Null());
  } catch (...) {
    springBack();
    throw;
  }
}

void RegisterLayerEditorViews() {
  // The editors a visualizer makes.
  if (auto views = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>("System.Views")) {
    // The names registered here are the ones TCreateLayerVisualizer falls back on, so this has to
    // run before a layer is shown with the default editors.
    Ptr<IClassRegistrator> reg = views->GetClassRegistrator();
    reg->RegisterClass(kTableEditorView, [](IParamValues*) { return NewTableEditor("РедакторТаблицы"); });
    reg->RegisterClass(kTableEditorBind, [](IParamValues*) {
      auto bind = Make<TTableEditorBind>();
      return Ptr<IInterface>(static_cast<IObjectsBind*>(bind.get()));
    });
    // Each request makes a new bind, because a bind holds the ends, the shown detail and the saved
    // handler of a single editor.
    reg->RegisterClass(kLevelBind, [](IParamValues*) {
      auto bind = Make<TLevelEditorBind>();
      return Ptr<IInterface>(static_cast<IObjectsBind*>(bind.get()));
    });
  }
}

}  // namespace vt
