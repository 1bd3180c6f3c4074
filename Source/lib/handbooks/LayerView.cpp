#include "lib/handbooks/LayerView.h"

#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerRemoteReg.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/foundation/LayerDescriptionItf.h"

#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {
TToolButton* Button(TToolBar* bar, const char* name, const char* caption) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  return b;
}
// A column per field the layer's description shows, in its order.
void addDescribedColumns(ILayer& layer, TCoolGrid& grid) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = layer.GetData();
  if (!fields || !data) return;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    if (fields->GetHidden() || !data->FindField(name)) continue;
    grid.AddColumn(name, fields->GetDisplayLabel(), 120);
  }
}

}  // namespace

TfLayerView::TfLayerView() {
  SetName("fLayerView");
  SetCaption("");
  SetBevelOuter(bvNone);
  tbLayerView = NewControl<TToolBar>(this, "tbLayerView");
  tbLayerView->SetAlign(alTop);
  tbLayerView->SetFlat(true);
  tbLayerView->SetList(true);
  tbLayerView->SetShowCaptions(true);
  tbLayerView->SetButtonSize(90, 22);
  tbCalculate = Button(tbLayerView, "tbCalculate", "Рассчитать");
  tbCheck = Button(tbLayerView, "tbCheck", "Проверить");
  tbImport = Button(tbLayerView, "tbImport", "Импорт");
  tbExport = Button(tbLayerView, "tbExport", "Экспорт");
  tbRemoteRegistration = Button(tbLayerView, "tbRemoteRegistration", "Регистрация");
  sbLayerView = NewControl<TStatusBar>(this, "sbLayerView");
  sbLayerView->SetAlign(alBottom);
  sbLayerView->AddPanel("---", 160);
  sbLayerView->AddPanel("", 160);
  cgLayerView = NewControl<TCoolGrid>(this, "cgLayerView");
  cgLayerView->SetAlign(alClient);
  // The registration button keeps the grid's look for the user.
  tbRemoteRegistration->OnClick = [this](TControl*) {
    if (layer_) SaveLayerRegNode();
  };
  // The sums of the money fields over all rows, in the "Суммы" window.
  tbCalculate->OnClick = [this](TControl*) {
    if (!layer_) return;
    auto calc = Make<TLayerCalculator>(layer_);
    calc->CalcSumLayer("");
    calc->ShowModal("Суммы");
  };
  UpdateRecordCountIndicator();
}

TfLayerView::~TfLayerView() {
  if (cgLayerView) cgLayerView->SetDataSet(nullptr);
}

void TfLayerView::SetParentControl(TWinControl* control) {
  SetParent(control);
  SetAlign(alClient);
}

void TfLayerView::Init(const Ptr<ILayer>& layer, unsigned options) {
  layer_ = layer;
  options_ = options;
  cgLayerView->SetDataSet(nullptr);
  cgLayerView->ClearColumns();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (data) {
    cgLayerView->SetDataSet(data);
    // The layer's grid set-up makes the columns; without one every field
    // gets a column.
    cgLayerView->ResetPlaneView();
    if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer()))
      services->CustomizeGrid(*cgLayerView);
    else
      addDescribedColumns(*layer, *cgLayerView);
    if (cgLayerView->ColumnCount() == 0) cgLayerView->CreateDefaultColumns();
    const std::pair<const char*, unsigned> kept[] = {
        {"Author", lvoAuthor}, {"ControlMessage", lvoControlMessage}, {"LayerVersion", lvoLayerVersion}};
    // The three system columns are there whenever the layer has the field;
    // the options decide whether they show.
    for (const auto& [field, bit] : kept) {
      if (!data->FindField(field)) continue;
      TColumn* c = cgLayerView->ColumnByFieldName(field);
      if (!c) c = cgLayerView->AddColumn(field, field, 120);
      c->SetVisible((options & bit) != 0);
    }
    cgLayerView->ColumnsChanged();
  }
  tbCalculate->SetVisible((options & lvoCalculate) != 0);
  tbCheck->SetVisible((options & lvoCheck) != 0);
  tbImport->SetVisible((options & lvoImport) != 0);
  tbExport->SetVisible((options & lvoExport) != 0);
  tbRemoteRegistration->SetVisible((options & lvoRemoteRegistration) != 0);
  tbLayerView->Realign();
  if (data) LoadLayerRegNode();
  UpdateRecordCountIndicator();
}

void TfLayerView::SaveLayerRegNode() {
  TLayerRemoteReg reg;
  reg.SetLayer(layer_);
  reg.SaveCustom(cgLayerView);
}

void TfLayerView::LoadLayerRegNode() {
  TLayerRemoteReg reg;
  reg.SetLayer(layer_);
  reg.LoadCustom(cgLayerView);
}

void TfLayerView::UpdateRecordCountIndicator() {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!data || !data->Active()) {
    sbLayerView->SetPanelText(0, "---");
    sbLayerView->SetPanelText(1, "");
    tbCalculate->SetEnabled(false);
    return;
  }
  const int count = data->RecordCount();
  sbLayerView->SetPanelText(0, "Записей: " + std::to_string(count));
  sbLayerView->SetPanelText(1, "");
  tbCalculate->SetEnabled(count > 0);
}

}  // namespace vt
