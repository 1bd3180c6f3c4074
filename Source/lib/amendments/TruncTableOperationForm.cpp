#include "lib/amendments/TruncTableOperationForm.h"

#include "lib/layer/LayerServicesItf.h"
#include "lib/screens/GridViews.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
TToolButton* button(TToolBar* bar, const char* name, const char* caption, const char* hint) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}
}  // namespace

TTruncTableOperationForm::TTruncTableOperationForm() {
  SetName("TruncTableOperationForm");
  SetCaption("");
  SetBevelOuter(bvNone);
  SetAlign(alClient);
  resize(182, 562);
  panelOperations = NewControl<TPanel>(this, "panelOperations");
  panelOperations->SetCaption("");
  panelOperations->SetBevelOuter(bvNone);
  panelOperations->SetAlign(alClient);
  tbOperList = NewControl<TToolBar>(panelOperations, "tbOperList");
  tbOperList->SetAlign(alTop);
  tbOperList->SetFlat(true);
  tbOperList->SetShowCaptions(true);
  btnUpOper = button(tbOperList, "btnUpOper", "▲", "Поднять операцию");
  btnDownOper = button(tbOperList, "btnDownOper", "▼", "Опустить операцию");
  btnDelOper = button(tbOperList, "btnDelOper", "✕", "Удалить операцию");
  btnShowOpers = button(tbOperList, "btnShowOpers", "Показать", "Показать операции");
  btnHideOpers = button(tbOperList, "btnHideOpers", "Скрыть", "Скрыть операции");
  btnRecalcOper = button(tbOperList, "btnRecalcOper", "Пересчитать", "Пересчитать операцию");
  cgOperations = NewControl<TCoolGrid>(panelOperations, "cgOperations");
  cgOperations->SetAlign(alClient);
  cgOperations->SetOptions(cgOperations->Options() | cgoMultiSelect | cgoRowSelect);
  btnUpOper->OnClick = [this](TControl*) { MoveOperation(-1); };
  btnDownOper->OnClick = [this](TControl*) { MoveOperation(1); };
  // Recalculation is the view's to tell.
  btnRecalcOper->OnClick = [](TControl*) {};

  ssOperations_ = Make<TStaticSet>();
  ssOperations_->AddFieldDef("ID", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("Name", TFieldType::ftString, 255);
  ssOperations_->AddFieldDef("Show", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("State", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("Type", TFieldType::ftInteger);
  ssOperations_->AddFieldDef("OrderNumber", TFieldType::ftInteger);
  ssOperations_->SetCachedUpdates(true);
  ssOperations_->Open();
  ssOperations_->SetIndexFieldNames("OrderNumber");
  gridView_ = Make<TCoolGridView>(cgOperations, false);
}

TTruncTableOperationForm::~TTruncTableOperationForm() {
  if (gridView_) gridView_->Finalize();
  gridView_ = nullptr;
  if (cgOperations) cgOperations->SetDataSet(nullptr);
}

void TTruncTableOperationForm::Set_OpersList(const Ptr<ILayer>& layer) {
  opersList_ = layer;
  UpdateUI();
}

void TTruncTableOperationForm::UpdateUI() {
  TStaticSet* data = opersList_ ? opersList_->GetData() : nullptr;
  if (!data) return;
  data->SetIndexFieldNames("НомерОперации");
  if (!bound_) {
    bound_ = true;
    gridView_->Set_PropValue("Слой", Variant(Ptr<IInterface>(opersList_)));
    gridView_->Set_PropValue("Dataset", Variant(static_cast<IInterface*>(static_cast<IObject*>(data))));
    if (auto services = Query<ILayerCustomizerServices>(opersList_->GetCustomizer())) services->CustomizeGrid(*cgOperations);
    if (cgOperations->ColumnCount() == 0) cgOperations->CreateDefaultColumns();
    PrepareGrid();
  }
  ssOperations_->Close();
  ssOperations_->Open();
  if (data->Active()) ssOperations_->PumpMappedData(*data, kOperationsMapping, 0, usInserted);
  ssOperations_->ApplyUpdates();
}

void TTruncTableOperationForm::PrepareGrid() {
  if (FldVisibleList.empty()) return;
  for (TColumn* c : cgOperations->ActiveColumns()) {
    bool keep = false;
    for (const std::string& name : FldVisibleList) keep = keep || SameText(c->FieldName, name);
    if (!keep) c->SetVisible(false);
  }
  cgOperations->ColumnsChanged();
}

void TTruncTableOperationForm::MoveOperation(int direction) {
  TStaticSet* data = cgOperations->DataSet();
  if (!data || data->IsEmpty() || !data->FindField("НомерОперации")) return;
  data->DisableControls();
  data->DisableEvents({ekCursorMove});
  const TBookmark here = data->GetBookmark();
  try {
    const int row = data->RecNo();
    const int other = row + direction;
    if (other >= 1 && other <= data->RecordCount()) {
      TField* number = data->FieldByName("НомерОперации");
      const Variant mine = number->AsVariant();
      data->SetRecNo(other);
      const Variant theirs = number->AsVariant();
      data->Edit();
      number->SetValue(mine);
      data->Post();
      data->GotoBookmark(here);
      data->Edit();
      number->SetValue(theirs);
      data->Post();
    }
  } catch (...) {
  }
  data->EnableEvents({ekCursorMove});
  data->EnableControls();
}

}  // namespace vt
