/*
 * Builds the frame's controls once in the constructor and binds them to a layer in Init, which may
 * be called again for another layer or none. Init first detaches the old layer, then makes the
 * columns, fills the exchange menus, decides which buttons show and last applies the user's stored
 * look. While a layer is bound, grid notifications keep the counters in the status bar up to date.
 * Saving, exchange, sums and checks work on the bound layer, and sums and export narrow their work
 * to the grid's selected records.
 */
#include "lib/handbooks/LayerView.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerRemoteReg.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {
TToolButton* Button(TToolBar* bar, const char* name, const char* caption, const char* hint = "") {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  b->SetHint(hint);
  // The hint's first character decides whether it is shown, so the hint must not be null.
  b->SetShowHint(*hint != 0);
  return b;
}
TToolButton* Divider(TToolBar* bar, const char* name, TToolButtonStyle style) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetStyle(style);
  return b;
}
// Whether the layer describes a shown or hidden field of the money type.
bool hasMoneyField(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  // A layer without field descriptions counts as having no money field, which hides the sums
  // button in Init.
  if (!fields) return false;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldType() == 4) return true;
  return false;
}
// A column per field the layer's description shows, in its order.
void addDescribedColumns(ILayer& layer, TCoolGrid& grid) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = layer.GetData();
  if (!fields || !data) return;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    // Fields the data set lacks are skipped. If no column results, Init falls back to the grid's
    // default columns.
    if (fields->GetHidden() || !data->FindField(name)) continue;
    grid.AddColumn(name, fields->GetDisplayLabel(), 120);
  }
}

}  // namespace

// ---- column titles ----------------------------------------------------------

void TRefreshColumnTitlesController::Perform(IParamValues* params) {
  CheckRequiredParams("TRefreshColumnTitlesController.Perform", params, {"Слой"});
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  // The grid is null once the frame has been destroyed; a late event then does nothing.
  if (!layer || !grid_) return;
  Ptr<IVariables> context;
  // The project's own layer class offers an extended context; for other implementations the plain
  // context parameters have to do.
  if (auto* own = dynamic_cast<TLayer*>(layer.get())) context = own->GetExtendedContext();
  else context = layer->GetContextParams();
  const Variant variables(Ptr<IParamValues>(Make<TVariablesObject>(context)));
  bool changed = false;
  for (TColumn* c : grid_->ActiveColumns()) {
    TField* field = c->Field();
    if (!field) continue;
    // Starts from the field's label and not from the current caption: after one replacement the
    // caption has lost its "<name>" part, while the label still has it for the next opening.
    std::string title = field->DisplayLabel();
    if (!ReplaceConstsInText(title, variables)) continue;
    c->Title.Caption = title;
    changed = true;
  }
  // The grid is told once after the loop, and only if a caption was set.
  if (changed) grid_->ColumnsChanged();
}

// ---- the frame ----------------------------------------------------------------

TfLayerView::TfLayerView() {
  SetName("fLayerView");
  SetCaption("");
  SetBevelOuter(bvNone);
  tbLayerView = NewControl<TToolBar>(this, "tbLayerView");
  tbLayerView->SetAlign(alTop);
  tbLayerView->SetFlat(true);
  tbLayerView->SetList(true);
  tbLayerView->SetShowCaptions(true);
  tbLayerView->SetButtonSize(76, 22);
  // A frame narrower than its buttons shows them on further rows.
  tbLayerView->SetWrapable(true);
  gtbApply = NewControl<TGridToolButton>(tbLayerView, "gtbApply");
  gtbApply->SetCaption("Сохранить");
  gtbApply->SetVisible(false);
  tbDivider0 = Divider(tbLayerView, "tbDivider0", tbsDivider);
  tbDivider0->SetVisible(false);
  gtbBookMarks = NewControl<TGridToolButton>(tbLayerView, "gtbBookMarks");
  gtbBookMarks->SetCaption("Закладки");
  gtbBookMarks->SetHint("Закладки");
  gtbBookMarks->SetShowHint(true);
  gtbBookMarks->Command = gcBookmarks;
  gtbRotation = NewControl<TGridToolButton>(tbLayerView, "gtbRotation");
  gtbRotation->SetCaption("Вид");
  gtbRotation->SetHint("Вид");
  gtbRotation->SetShowHint(true);
  gtbRotation->SetStyle(tbsCheck);
  gtbRotation->Command = gcPlaneView;
  gtbColumns = NewControl<TGridToolButton>(tbLayerView, "gtbColumns");
  gtbColumns->SetCaption("Столбцы");
  gtbColumns->SetHint("Столбцы");
  gtbColumns->SetShowHint(true);
  gtbColumns->Command = gcColumns;
  gtbEditing = NewControl<TGridToolButton>(tbLayerView, "gtbEditing");
  gtbEditing->SetCaption("Правка");
  gtbEditing->SetShowHint(true);
  gtbEditing->SetStyle(tbsCheck);
  gtbEditing->Command = gcEditing;
  tbDivider1 = Divider(tbLayerView, "tbDivider1", tbsDivider);
  DBNavigator = NewControl<TDBNavigatorEx>(tbLayerView, "DBNavigator");
  DBNavigator->SetBounds(0, 0, 240, 22);
  DBNavigator->SetFlat(true);
  tbDivider2 = Divider(tbLayerView, "tbDivider2", tbsDivider);
  btnCalc = Button(tbLayerView, "btnCalc", "Суммы", "Вычислить сумму по записям");
  btnCheckLayer = Button(tbLayerView, "btnCheckLayer", "Проверить", "Проверить данные по контрольным соотношениям");
  tbDivider3 = Divider(tbLayerView, "tbDivider3", tbsSeparator);
  btnExportData = Button(tbLayerView, "btnExportData", "Экспорт", "Экспорт данных");
  btnExportData->SetStyle(tbsDropDown);
  // The button only points to the menu, which is a member of the frame; Init fills or clears its
  // items.
  btnExportData->SetDropdownMenu(&pmExportData);
  btnImportData = Button(tbLayerView, "btnImportData", "Импорт", "Импорт данных");
  btnImportData->SetStyle(tbsDropDown);
  btnImportData->SetDropdownMenu(&pmImportData);
  tbDivider4 = Divider(tbLayerView, "tbDivider4", tbsSeparator);
  btnLayerRemoteReg = Button(tbLayerView, "btnLayerRemoteReg", "Настройки", "Сохранить настройки интерфейса");
  btnLayerRemoteReg->SetStyle(tbsDropDown);
  btnLayerRemoteReg->SetDropdownMenu(&pumReg);
  sbLayerView = NewControl<TStatusBar>(this, "sbLayerView");
  sbLayerView->SetAlign(alBottom);
  sbLayerView->SetHeight(18);
  // UpdateRecordCountIndicator writes to panels 1 and 3 by index, so the order of these panels
  // must be kept.
  sbLayerView->AddPanel("Число записей", 100);
  sbLayerView->AddPanel("---", 60);
  sbLayerView->AddPanel("Выделено", 80);
  sbLayerView->AddPanel("---", 60);
  sbLayerView->AddPanel("", 50);
  cgLayerView = NewControl<TCoolGrid>(this, "cgLayerView");
  cgLayerView->SetAlign(alClient);
  cgLayerView->SetOptions(cgLayerView->Options() | cgoMultiSelect);
  // The grid is created after the tool bar, so its buttons can be tied to it only from here on.
  gtbApply->Grid = cgLayerView;
  gtbRotation->Grid = cgLayerView;
  gtbBookMarks->Grid = cgLayerView;
  gtbColumns->Grid = cgLayerView;
  gtbEditing->Grid = cgLayerView;
  // The check button starts in step with the grid: pressed when the grid can be edited.
  gtbEditing->SetDown(!cgLayerView->ReadOnly());
  cgLayerView->OnGetImageIndex = [this](TCoolGrid*, const TCoolGrid::TImageIndexGiveBack& giveBack) {
    cgLayerViewGetImageIndex(giveBack);
  };

  TMenuItem* save = pumReg.Items().Add("Сохранить настройки текущей страницы");
  save->Name = "miSaveReg";
  save->OnClick = [this](TControl*) { miSaveRegClick(); };
  pumReg.Items().Add("-");
  TMenuItem* del = pumReg.Items().Add("Удалить настройки текущей страницы");
  del->Name = "miDelReg";
  del->OnClick = [this](TControl*) { miDelRegClick(); };

  // The update button saves the layer's changes; cancelling rolls them back.
  gtbApply->OnBeforeApply = [this](TControl*) {
    if (layer_) layer_->Commit(false);
  };
  gtbApply->OnBeforeCancel = [this](TControl*) {
    if (layer_) layer_->Rollback(false);
  };
  // A click reaches the layer through ApplyUpdates, which calls the OnBeforeApply handler set
  // above and then renews the counters.
  gtbApply->OnClick = [this](TControl*) { ApplyUpdates(); };
  // A click on the button itself saves the settings at once; deleting them is offered only in the
  // drop-down menu.
  btnLayerRemoteReg->OnClick = [this](TControl*) { miSaveRegClick(); };
  btnCalc->OnClick = [this](TControl*) { btnCalcClick(); };
  btnCheckLayer->OnClick = [this](TControl*) { btnCheckLayerClick(); };
  // No layer is bound yet, so this puts "---" in both counters and disables the sums button.
  UpdateRecordCountIndicator();
}

TfLayerView::~TfLayerView() {
  if (titles_) {
    // The controller is counted by reference and may outlive the frame, so it is disconnected from
    // the layer and also loses its pointer to the grid.
    if (layer_) layer_->DisconnectController(kAfterOpenEvent, titles_);
    titles_->SetGrid(nullptr);
  }
  // The hook's lambda holds this frame, so the grid gets its former handler back before the frame
  // goes.
  unhookGrid();
  if (DBNavigator) DBNavigator->SetDataSet(nullptr);
  if (cgLayerView) cgLayerView->SetDataSet(nullptr);
}

void TfLayerView::SetParentControl(TWinControl* control) {
  SetParent(control);
  SetAlign(alClient);
}

void TfLayerView::hookGrid() {
  // Hooking twice would store the frame's own lambda as the former handler, and it would then call
  // itself without end.
  if (hooked_) return;
  gridNotification_ = cgLayerView->OnNotification;
  cgLayerView->OnNotification = [this](TCoolGrid* grid, int code) {
    // The former handler runs first, so the frame adds to its work and does not replace it.
    if (gridNotification_) gridNotification_(grid, code);
    if (code == gnRecordsSelected || code == gnRecordsChanged) UpdateRecordCountIndicator();
  };
  hooked_ = true;
}

void TfLayerView::unhookGrid() {
  if (!hooked_) return;
  // Whatever was assigned to OnNotification after hookGrid is overwritten here.
  cgLayerView->OnNotification = std::move(gridNotification_);
  // A moved-from std::function has no specified content, so it is emptied explicitly.
  gridNotification_ = nullptr;
  hooked_ = false;
}

void TfLayerView::Init(const Ptr<ILayer>& layer, unsigned options) {
  selection_.clear();
  // The old binding is undone before the new one is made: the hook, the plane view, both data set
  // links, the columns and the handlers left on the grid.
  unhookGrid();
  cgLayerView->ResetPlaneView();
  gtbRotation->SetDown(false);
  cgLayerView->SetDataSet(nullptr);
  DBNavigator->SetDataSet(nullptr);
  cgLayerView->ClearColumns();
  cgLayerView->OnHandbookByColumn = nullptr;
  cgLayerView->OnModifyQuery = nullptr;
  // layer_ still means the previous layer here, so this must come before the assignment below.
  if (titles_ && layer_) layer_->DisconnectController(kAfterOpenEvent, titles_);
  layer_ = layer;
  options_ = options;
  // A layer without data is handled much like none: the grid stays unbound and the sums and check
  // buttons are hidden.
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (data) {
    cgLayerView->SetDataSet(data);
    DBNavigator->SetDataSet(data);
    // The layer's grid set-up makes the columns; without one every field
    // gets a column.
    if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer()))
      services->CustomizeGrid(*cgLayerView);
    else
      addDescribedColumns(*layer, *cgLayerView);
    if (cgLayerView->ColumnCount() == 0) cgLayerView->CreateDefaultColumns();
    // Each system column is paired with the option bit that keeps it. With options 32
    // "ControlMessage" stays as it is, while "Author" and "LayerVersion" are hidden; 48 (16 + 32)
    // keeps "Author" as well.
    const std::pair<const char*, unsigned> kept[] = {
        {"Author", lvoAuthor}, {"ControlMessage", lvoControlMessage}, {"LayerVersion", lvoLayerVersion}};
    // The options hide the three system columns the grid set-up made (the
    // version column only for layers that use versions); a column the grid
    // does not have is left alone.
    for (const auto& [field, bit] : kept) {
      TColumn* c = cgLayerView->ColumnByFieldName(field);
      if (c && !(options & bit)) c->SetVisible(false);
    }
    cgLayerView->ColumnsChanged();
    hookGrid();
    // The controller depends on the grid and not on the layer, so one is made and then connected
    // to each later layer in turn.
    if (!titles_) titles_ = Make<TRefreshColumnTitlesController>(cgLayerView);
    layer->ConnectController(kAfterOpenEvent, titles_);
    // The event only reports later openings, so the titles are also set once now for data that may
    // already be open.
    titles_->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}}).get());
  }
  if (options & lvoImport) FillMenuForExchange(layer, pmImportData, kLayerImportConfigAlias);
  else ClearMenu(pmImportData);
  if (options & lvoExport) FillMenuForExchange(layer, pmExportData, kLayerExportConfigAlias);
  else ClearMenu(pmExportData);

  bool money = false, rules = false;
  if (data) {
    money = hasMoneyField(*layer);
    rules = HasControlRules(*layer);
  }
  tbDivider2->SetVisible((options & (lvoCalculate | lvoCheck)) != 0);
  btnCalc->SetVisible((options & lvoCalculate) && money);
  btnCheckLayer->SetVisible((options & lvoCheck) && rules);
  // The menus' contents decide, not the options: with export allowed but no scheme found, the
  // export button stays hidden.
  const bool exports = pmExportData.Items().Count() > 0, imports = pmImportData.Items().Count() > 0;
  tbDivider3->SetVisible(exports || imports);
  btnExportData->SetVisible(exports);
  btnImportData->SetVisible(imports);
  tbDivider4->SetVisible((options & lvoRemoteRegistration) && (exports || imports));
  btnLayerRemoteReg->SetVisible((options & lvoRemoteRegistration) != 0);
  tbLayerView->Realign();
  if (data) Refresh();
  else UpdateRecordCountIndicator();
  // The stored look comes last because it is meant for finished columns; it is applied after the
  // options have hidden the system columns.
  if (data) LoadLayerRegNode();
}

void TfLayerView::Refresh() {
  if (cgLayerView->OnModifyQuery) {
    bool query = true;
    // The phases share one flag variable, and the loop runs through all three whatever a handler
    // makes of it.
    for (int phase = 0; phase <= 2; ++phase) cgLayerView->OnModifyQuery(cgLayerView, phase, query);
  }
  UpdateRecordCountIndicator();
}

int TfLayerView::StdKeyMission(int, bool flag) {
  // The key itself plays no part; only the flag decides.
  if (flag) return 0;
  if (layer_) layer_->Commit(false);
  return 1;
}

const std::string& TfLayerView::GetSelectionIDList() {
  selection_.clear();
  TStaticSet* data = cgLayerView->DataSet();
  // Without data, a selection or an "ID" field the list stays empty. The result refers to a
  // member, so the next call or Init changes it for whoever kept the reference.
  if (!data || !cgLayerView->HasSelection() || !data->FindField("ID")) return selection_;
  cgLayerView->ForSelection([this](TStaticSet& ds) {
    TField* id = ds.FieldByName("ID");
    // Records without an ID are left out: selected IDs 5, null and 9 give "5,9".
    if (id->IsNull()) return;
    if (!selection_.empty()) selection_ += ",";
    selection_ += std::to_string(id->AsLargeInt());
  });
  return selection_;
}

std::string TfLayerView::SelectionFilter() {
  if (!cgLayerView->HasSelection()) return "(1=1)";
  // The list holds the records' integer IDs only.
  const std::string& ids = GetSelectionIDList();
  // A selection that yields no IDs gets a condition no record meets, so the export does not widen
  // to all rows. IDs 5 and 9 give "ID in [5,9]".
  return ids.empty() ? "(1=0)" : "ID in [" + ids + "]";
}

void TfLayerView::ClearMenu(TPopupMenu& menu) { menu.Items().Clear(); }

void TfLayerView::FillMenuForExchange(const Ptr<ILayer>& layer, TPopupMenu& menu, const std::string& configAlias) {
  ClearMenu(menu);
  // The menu has been cleared by now, so each early return below leaves it empty and Init hides
  // its button.
  if (!layer) return;
  Ptr<ILayer> config;
  try {
    // Only a failure to create the configuration layer is passed over in silence; errors from
    // opening it go on to the caller.
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(configAlias, config)) return;
  } catch (const std::exception&) {
    return;
  }
  TStaticSet* data = config->GetData();
  if (!data) throw Exception("TfLayerView.FillMenuForExchange: в Config.Data требуется TStaticSet");
  // The schemes of this layer: the alias in the list of "СлойДанных",
  // allowed ones only.
  Ptr<IVariables> context = CoVariables::Create();
  // The alias in quotes (a quote in it doubled) and the empty text.
  std::string aliases = "\"";
  // Doubling keeps a quote from ending the item early: the alias A"B gives the text "A""B" ,"".
  for (char c : layer->GetAlias()) {
    if (c == '"') aliases += '"';
    aliases += c;
  }
  aliases += "\" ,\"\"";
  context->SetValue("$Layer.СлойДанных", Variant(aliases));
  context->SetValue("$Layer.СлойДанных.Ограничение", Variant("in"));
  context->SetValue("$Layer.Разрешить", Variant("1"));
  config->Open(context, true);
  data->SetIndexFieldNames("Код");
  for (data->First(); !data->Eof(); data->Next()) {
    TMenuItem* item = menu.Items().Add(data->FieldByName("Наименование")->AsString());
    // The scheme's code travels in the tag; ExchangeClick hands it to the layer's export or
    // import.
    item->Tag = data->FieldByName("Код")->AsInteger();
    item->OnClick = [this, item](TControl*) { ExchangeClick(item); };
  }
}

void TfLayerView::ExchangeClick(TMenuItem* item) {
  if (!item || !layer_) return;
  auto* layer = dynamic_cast<TLayer*>(layer_.get());
  // ExportData and ImportData are called on TLayer, so another implementation of the layer
  // interface is refused with an error.
  if (!layer) throw Exception("TfLayerView.ExchangeClick: слой " + layer_->GetAlias() + " не обменивается данными");
  // One handler serves both menus, and the item's parent tells which exchange to run.
  if (item->Parent() == &pmExportData.Items()) {
    TStaticSet* data = layer->GetData();
    if (!data) return;
    // The selection is read before the data set is filtered, while the rows and the grid's
    // selection are still untouched.
    const std::string filter = SelectionFilter();
    const std::string savedFilter = data->Filter();
    const bool savedFiltered = data->Filtered();
    auto restore = [&] {
      // Filtering is switched off before the text changes and gets its old state last, so the old
      // text is never applied halfway.
      data->SetFiltered(false);
      data->SetFilter(savedFilter);
      data->SetFiltered(savedFiltered);
    };
    try {
      // The selection filter replaces the data set's own filter for the time of the export; the
      // two are not combined.
      data->SetFilter(filter);
      data->SetFiltered(true);
      layer->ExportData(item->Tag);
    } catch (...) {
      // The old filter comes back after a failure too, before the error goes on to the caller.
      restore();
      throw;
    }
    restore();
    return;
  }
  if (item->Parent() == &pmImportData.Items()) {
    Ptr<ILayerCustomizer> customizer = layer->GetCustomizer();
    // A layer without a customizer is refused just like one whose edit mode is not 1.
    if (!customizer || customizer->GetEditMode() != 1) throw Exception("Вставка запрещена");
    layer->ImportData(item->Tag);
  }
}

void TfLayerView::btnCalcClick() {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  // Bof and Eof together mean an empty set, which has nothing to sum.
  if (!data || !data->Active() || (data->Bof() && data->Eof())) return;
  selection_.clear();
  auto calc = Make<TLayerCalculator>(layer_);
  // Position and display are saved together: the bookmark is taken before the records are walked,
  // and each way out below calls restore, which pairs DisableControls with EnableControls.
  const TBookmark mark = data->GetBookmark();
  data->DisableControls();
  auto restore = [&] {
    // The bookmarked record may no longer exist, so the bookmark is tested before the jump.
    if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
    data->EnableControls();
  };
  try {
    // Without a selection the list stays empty, and the calculator then sums all records.
    if (cgLayerView->SelectionCount() > 0) GetSelectionIDList();
    calc->CalcSumLayer(selection_);
    calc->ShowModal("Суммы");
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TfLayerView::cgLayerViewGetImageIndex(
    const std::function<void(const std::vector<int>&, const std::string&)>& giveBack) {
  TStaticSet* data = cgLayerView->DataSet();
  TField* result = data ? data->FindField("ControlResult") : nullptr;
  // Without a control result giveBack is not called; the same holds for values other than 1 to 3.
  if (!result || result->IsNull()) return;
  switch (result->AsInteger()) {
    // The picture index is the result less one: result 3 gives picture 2.
    case 1: giveBack({0}, "Запись успешно прошла контроль"); break;
    case 2: giveBack({1}, "Запись не прошла предупреждающий контроль"); break;
    case 3: giveBack({2}, "Запись не прошла контроль"); break;
    default: break;
  }
}

void TfLayerView::btnCheckLayerClick() {
  if (layer_) layer_->CheckData();
}

void TfLayerView::ApplyUpdates() {
  // Goes through the button's handler and not straight to the layer, so a handler put in its place
  // is respected.
  if (gtbApply->OnBeforeApply) gtbApply->OnBeforeApply(gtbApply);
  UpdateRecordCountIndicator();
}

void TfLayerView::CancelUpdates() {
  // The counters are renewed after the rollback, which may change the number of rows.
  if (gtbApply->OnBeforeCancel) gtbApply->OnBeforeCancel(gtbApply);
  UpdateRecordCountIndicator();
}

void TfLayerView::SaveLayerRegNode() {
  TLayerRemoteReg reg;
  reg.SetLayer(layer_);
  // Messages stays off here, so saving from code shows no confirmation; miSaveRegClick is the
  // variant that does.
  reg.SaveCustom(cgLayerView);
}

void TfLayerView::LoadLayerRegNode() {
  TLayerRemoteReg reg;
  reg.SetLayer(layer_);
  // Does nothing without a registry, so Init can call it for every layer with data.
  reg.LoadCustom(cgLayerView);
}

void TfLayerView::miSaveRegClick() {
  if (!layer_) return;
  TLayerRemoteReg reg;
  reg.Messages = true;
  reg.SetLayer(layer_);
  reg.SaveCustom(cgLayerView);
}

void TfLayerView::miDelRegClick() {
  if (!layer_) return;
  TLayerRemoteReg reg;
  reg.Messages = true;
  // Only the stored settings go; the grid on screen keeps its present look.
  reg.DeleteLayerRegNode(layer_);
}

void TfLayerView::UpdateRecordCountIndicator() {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  // A data set that is not open counts as 0 rows but shows "---", which tells it from an open,
  // empty one showing "0".
  const bool active = data && data->Active();
  const int count = active ? data->RecordCount() : 0;
  btnCalc->SetEnabled(count > 0);
  sbLayerView->SetPanelText(1, active ? std::to_string(count) : "---");
  sbLayerView->SetPanelText(3, active && cgLayerView->HasSelection() ? std::to_string(cgLayerView->SelectionCount())
                                                                      : "---");
}

}  // namespace vt
