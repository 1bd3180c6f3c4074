/*
 * Shows one layer of the data engine in a grid and decides whether the user may edit it.
 * InitializeItf builds the view and resolves a fixed alias to an identifier, ActivateInterface
 * puts the layer parameter on the host's panel, and TemplatePrimary reads the panel back, creates
 * the layer, opens it and binds it to the grid. The identifier comes from one of two fields, the
 * fixed one winning over the panel's. Detach undoes the binding and runs both before a new layer
 * is created and when the form closes.
 */
#include "lib/layeradmin/LayersLinear.h"

#include <charconv>

#include "lib/com/VozadiTypeLib.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// The same names serve three times: in the list handed to the panel, as parameters read back from
// the collection, and as keys of the conditions the layer is opened with.
constexpr const char* kVersionParam = "$Version.ВерсияДанных";
constexpr const char* kAllVersionsParam = "$Version.ВыбратьБезОграничений";
constexpr const char* kLayerParam = "$Layer";

// A panel value that is set: not empty, not "0", not false.
bool IsSet(const std::string& text) {
  const std::string t = Trim(text);
  // "Нет" counts as not set, and so does text of blanks alone; any other text is set, so "1" and
  // "Да" both are.
  return !t.empty() && t != "0" && !SameText(t, "False") && !SameText(t, "Нет");
}

}  // namespace

void TLayersLinearNewRecordController::Perform(IParamValues* params) {
  // A missing parameter set, layer or data set ends the call quietly, leaving the new record as it
  // was.
  if (!params) return;
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return;
  for (const char* name : {"OwnerUser", "ExecuterUser"})
    if (TField* f = data->FindField(name)) SetStoredValue(*f, Variant(static_cast<long long>(userID_)));
}

// ---------------------------------------------------------------------------

TaxLayersLinear::TaxLayersLinear(TComServerObject* server) : TaxTemplateDB(server) {
  Form()->SetName("axLayersLinear");
  Form()->SetCaption("axLayersLinear");
  Form()->SetBounds(0, 0, 616, 366);
  SetDefaultAccess(kAdminRightName, "0");
  BuildMenu();
  // Creation: no layer chosen yet.
  fixedLayerID_ = Variant::Null();
  // Null is the mark for "no layer": GetCurrentLayerIdent tests the fixed identifier for Null
  // alone before it falls back to this one.
  panelLayerID_ = Variant::Null();
  SetDefaultAccess(kLockFieldRight, "0");
}

TaxLayersLinear::~TaxLayersLinear() {
  // The grid must let go of the layer's data before the members, layer_ among them, are released.
  // After CloseConnections grid_ is already null and nothing is left to do.
  if (grid_) grid_->SetDataSet(nullptr);
}

void TaxLayersLinear::Register(TComServerObject& server) {
  TClassInfo info;
  info.className = "TaxLayersLinear";
  info.clsid = kClsidLayersLinear;
  info.description = "Линейные слои";
  TaxBaseForm::Register(std::move(info), server, ThreadingModel::Single, [](TComServerObject* s) {
    return Ptr<IInterface>(static_cast<IProjectSection*>(new TaxLayersLinear(s)));
  });
}

void TaxLayersLinear::BuildMenu() {
  menu_ = std::make_unique<TMainMenu>();
  TMenuItem* n1 = menu_->Items().Add("Слои");
  n1->Name = "N1";
  TMenuItem* all = n1->Add("Сбросить кэш");
  all->Name = "miRefreshAll";
  all->OnClick = [this](TControl*) { MenuClick(&TaxLayersLinear::RefreshAll); };
  n1->Add("-")->Name = "N3";
  TMenuItem* meta = n1->Add("Сбросить кэш слоев");
  meta->Name = "miRefreshMeta";
  meta->OnClick = [this](TControl*) { MenuClick(&TaxLayersLinear::RefreshMeta); };
  TMenuItem* settings = n1->Add("Сбросить кэш настроек");
  settings->Name = "miRefresh";
  settings->OnClick = [this](TControl*) { MenuClick(&TaxLayersLinear::RefreshSettings); };
}

// Shows a failed menu action as a message, so that a standard exception does not leave the click
// handler. RefreshMeta relies on this when it finds no ILayersMan.
void TaxLayersLinear::MenuClick(void (TaxLayersLinear::*action)()) {
  try {
    (this->*action)();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

bool TaxLayersLinear::CanAction(int action, const AutoVariant& params) {
  if (action == kActionFixedAlias) return true;
  return TaxTemplateDB::CanAction(action, params);
}

AutoVariant TaxLayersLinear::ExecAction(int action, const AutoVariant& params) {
  if (action == kActionFixedAlias) {
    // A null, empty or missing parameter clears the alias. The alias is only stored here; it
    // selects a layer once InitializeItf has turned it into fixedLayerID_.
    fixedAlias_ = params.IsNull() || params.IsEmpty() || params.IsMissing() ? std::string() : Trim(params.AsString());
    return AutoVariant(fixedAlias_);
  }
  return TaxTemplateDB::ExecAction(action, params);
}

Variant TaxLayersLinear::GetCurrentLayerIdent() const {
  // A negative fixed identifier still wins here; TemplatePrimary rejects it before the layer is
  // created.
  return fixedLayerID_.IsNull() ? panelLayerID_ : fixedLayerID_;
}

void TaxLayersLinear::InitializeItf() {
  view_ = new TPanel();
  view_->SetName("LayerView");
  view_->SetCaption("");
  view_->SetParent(Form());
  view_->SetAlign(alClient);
  grid_ = new TCoolGrid();
  grid_->SetName("cgLayer");
  grid_->SetParent(view_);
  grid_->SetAlign(alClient);
  // The view and the form's window show inside the host's frame.
  Form()->SetVisible(true);
  // A key the grid did not handle commits the layer.
  grid_->OnKeyMission = [this](TCoolGrid*, int) {
    // The grid exists before TemplatePrimary has made a layer, hence the check.
    if (layer_) layer_->Commit(false);
    return true;
  };
  // A missing service is only reported at this stage. ActivateInterface raises without the panel,
  // and InitCurrentLayer raises without the manager when it has to look up an alias.
  man_ = ProjectService<vz::ILayersMan>("ILayersMan");
  if (!man_) ShowMessage("TaxLayersLinear.axTemplateDBInitializeItf: Не могу получить интерфейс ILayersMan");
  // Reset first, so that an identifier from an earlier initialization does not outlive its alias.
  fixedLayerID_ = Variant::Null();
  // Without the manager no alias has an identifier: the panel's choice rules.
  if (!fixedAlias_.empty() && man_) fixedLayerID_ = Variant(static_cast<long long>(man_->GetLayerIDByAlias(fixedAlias_)));
  panel_ = ProjectService<vz::IspLayer>("IspLayer");
  if (!panel_) ShowMessage("TaxLayersLinear.axTemplateDBInitializeItf: Не могу получить интерфейс IspLayer");
}

void TaxLayersLinear::ActivateInterface() {
  if (!panel_) throw EBaseException("", "", "TaxLayerLinear.axTemplateDBActivateInterface: отсутствует интерфейс IspLayer");
  panelLayerID_ = FromAutoVariant(panel_->Get_LayerId());
  // An empty value is turned into Null, so the rest of the form has one form of "no layer" to deal
  // with.
  if (panelLayerID_.IsEmpty()) panelLayerID_ = Variant::Null();
  if (!ParamsCollection()) throw EBaseException("", "", "Интерфейс Mergion_TLB.IParamsCollection не найден");
  panel_->ClearParams();
  Ptr<IVariables> handlers = NewDispatchVariables();
  handlers->SetValue("Параметры", Variant(std::string(kVersionParam) + "," + kAllVersionsParam));
  Ptr<IVariables> params = NewDispatchVariables();
  params->SetValue("LayerID", GetCurrentLayerIdent());
  // ReadOnly is 1 when the layer is fixed and 0 when the choice is left to the panel.
  params->SetValue("ReadOnly", Variant(fixedLayerID_.IsNull() ? 0 : 1));
  params->SetValue("HandlersParams", Variant(Ptr<IInterface>(handlers)));
  panel_->AddLayerParamEx(Query<IDispatch>(params));
}

void TaxLayersLinear::TemplatePrimary(AutoVariant& result) {
  Ptr<IParamsCollection> coll = ParamsCollection();
  if (!coll) throw EBaseException("", "", "Интерфейс Mergion_TLB.IParamsCollection не найден");
  // A fixed alias the data engine does not know gives no layer.
  if (!fixedAlias_.empty() && !fixedLayerID_.IsNull() && fixedLayerID_.AsInt64() < 0)
    throw EBaseException("", "", "Не удалось создать слой " + fixedAlias_);
  Ptr<IParam> layerParam = coll->ParamByName(kLayerParam);
  const std::string value = layerParam ? Trim(layerParam->Get_Value()) : std::string();
  if (value.empty()) throw EBaseException("", "", "Слой не задан. Укажите слой на панели параметров.");
  // The panel shows the layer's name; its identifier is the parameter's tag.
  std::int64_t id = 0;
  // A value such as "125" is taken as the identifier itself; a value that is not a number, such as
  // a name, makes the tag the identifier.
  if (!TryTextToInt64(value, id)) id = layerParam->Get_Tag();
  panelLayerID_ = Variant(static_cast<long long>(id));
  // Either sets layer_ or raises, so the code below uses layer_ without a check.
  InitCurrentLayer();
  Ptr<IVariables> conditions;
  if (panel_) {
    try {
      conditions = Query<IVariables>(panel_->Get_Condition());
    } catch (const std::exception&) {
      // A panel that holds the layer's selector alone has no conditions.
      conditions = nullptr;
    }
  }
  // The version conditions are written next and need a set to go into, even when the panel gave
  // none.
  if (!conditions) conditions = CoVariables::Create();
  if (coll->Exists(kVersionParam)) {
    const Variant all = coll->ValueByName(kAllVersionsParam);
    std::int64_t version = 0;
    // The mark for all versions beats a chosen version. With the mark "1" and version "12" the
    // version is removed and the mark is passed as 1; with the mark "0" version 12 is passed; with
    // the mark "0" and a version that is not a number the version condition is removed.
    if (!all.IsNull() && IsSet(all.AsString())) {
      conditions->Remove(kVersionParam);
      conditions->SetValue(kAllVersionsParam, Variant(1));
    } else if (TryTextToInt64(coll->ValueByName(kVersionParam).AsString(), version)) {
      conditions->SetValue(kVersionParam, Variant(static_cast<long long>(version)));
    } else {
      conditions->Remove(kVersionParam);
    }
  }
  conditions_ = conditions;
  layer_->Open(conditions, true);
  // Editing: right 7 on the layer and the administrator right, or one of
  // the host's administrator logins.
  Ptr<IRightInfo> rights = GetRightInfo();
  // Asked of the opened layer, because the current identifier may be an alias string, while the
  // right is checked by number.
  const std::int64_t layerID = layer_->GetLayerID();
  const bool editable =
      (rights->CheckRight(kLayerEditRight, Variant::Null(), layerID, kLayerObjectKind, 0) && CanAccess(kAdminRightName)) ||
      IsAdminLogin(rights->Login());
  layer_->SetEditMode(editable ? 1 : 0);
  // The lock fields depend on their own right, apart from editable.
  if (auto ex = Query<ILayerCustomizerEx>(layer_->GetCustomizer())) ex->SetLockFieldsEditable(CanAccess(kLockFieldRight));
  grid_->SetReadOnly(!editable);
  ShowLayerInGrid();
  SetMainMenu(menu_.get());
  result = AutoVariant(true);
}

void TaxLayersLinear::ShowLayerInGrid() {
  // The data set is taken off before the columns are cleared, and the new one is attached before
  // the layer's customizer sets up the grid. A customizer that adds no columns also ends in the
  // default ones.
  grid_->SetDataSet(nullptr);
  grid_->ClearColumns();
  grid_->SetDataSet(layer_->GetData());
  // The layer's own grid set-up makes the columns; without one every
  // field gets a column.
  if (auto services = Query<ILayerCustomizerServices>(layer_->GetCustomizer())) services->CustomizeGrid(*grid_);
  if (grid_->ColumnCount() == 0) grid_->CreateDefaultColumns();
  grid_->ColumnsChanged();
}

void TaxLayersLinear::Detach() {
  // The grid goes first, while the data still exists, and the controller is disconnected while the
  // layer is still held. The checks allow repeated calls and calls before any layer was made.
  if (grid_) grid_->SetDataSet(nullptr);
  if (layer_ && newRecord_) layer_->DisconnectController("НоваяЗапись", newRecord_);
  newRecord_ = nullptr;
  layer_ = nullptr;
}

void TaxLayersLinear::InitCurrentLayer() {
  // The old layer is dropped before the new one is looked up, so after any error below the form
  // holds no layer.
  Detach();
  const Variant ident = GetCurrentLayerIdent();
  std::string alias;
  // The factory creates layers by alias: a string identifier is used as it is, a number is
  // translated through the Alias of the layer's description.
  if (ident.IsString()) {
    alias = ident.AsString();
  } else {
    if (ident.IsNull() || ident.IsEmpty()) throw EBaseException("", "", "Слой не задан. Укажите слой на панели параметров.");
    if (!man_) throw EBaseException("", "", "TaxLayersLinear: Не могу получить интерфейс ILayersMan");
    Ptr<vz::ILayer> proto;
    try {
      proto = man_->Get_LayerPrototype(ToAutoVariant(ident));
    } catch (const std::exception&) {
      // A failed lookup leaves the alias empty, and so ends in the same error as a layer without a
      // description.
      proto = nullptr;
    }
    if (proto)
      if (Ptr<vz::ILayerDescription> d = proto->Get_Description()) alias = d->Get_Params("Alias").AsString();
    if (alias.empty()) throw EBaseException("", "", "Не удалось создать слой " + ident.AsString());
  }
  Ptr<ILayer> layer;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer)
    throw EBaseException("", "", "Не удалось создать слой " + alias);
  layer_ = layer;
  // GetRightInfo would raise without the rights service; here the layer is still created and new
  // records get user 0.
  Ptr<IRightInfo> rights = ProjectRightInfo();
  newRecord_ = Ptr<IController>(Make<TLayersLinearNewRecordController>(rights ? rights->UserID() : 0));
  layer_->ConnectController("НоваяЗапись", newRecord_);
}

Ptr<IRightInfo> TaxLayersLinear::GetRightInfo() {
  // Kept after the first request until CloseConnections releases it.
  if (!rights_) rights_ = ProjectRightInfo();
  if (!rights_) throw EBaseException("", "", "TaxLayersLinear.GetRightInfo: Не могу получить интерфейс IRightInfo");
  return rights_;
}

void TaxLayersLinear::RefreshSettings() {
  try {
    // An error here also skips the entity manager below, since both calls share one try block.
    ObjectFactory().Refresh();
    if (auto r = ObjectFactory().GetObjectAs<IRefreshable>("LayersEntityManager")) r->Refresh();
  } catch (...) {
    // A cache that cannot be refreshed now is refreshed the next time.
  }
}

void TaxLayersLinear::RefreshMeta() {
  // Requested from the project on each call, so the refresh does not depend on man_ having been
  // set by InitializeItf.
  Ptr<vz::ILayersMan> man = ProjectService<vz::ILayersMan>("ILayersMan");
  if (!man) throw EBaseException("", "", "модуль TaxLayersLinear: не могу получить интерфейс ILayerMan");
  man->RefreshCache();
}

void TaxLayersLinear::RefreshAll() {
  // RefreshSettings lets no exception out, so the descriptions are refreshed even when the
  // settings fail.
  RefreshSettings();
  RefreshMeta();
}

void TaxLayersLinear::CloseConnections() {
  // Must come before the view is deleted, because Detach still uses the grid. The grid is a child
  // of the view and goes with it, so its pointer is only cleared.
  Detach();
  if (view_) {
    delete view_;
    view_ = nullptr;
    grid_ = nullptr;
  }
  panel_ = nullptr;
  man_ = nullptr;
  rights_ = nullptr;
  TaxTemplateDB::CloseConnections();
}

}  // namespace vt::la
