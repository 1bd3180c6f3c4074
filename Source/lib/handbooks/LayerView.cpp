#include "lib/handbooks/LayerView.h"

#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {
TToolButton* Button(TToolBar* bar, const char* name, const char* caption) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  return b;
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
    // Binding may already have made the columns.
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
  UpdateRecordCountIndicator();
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
