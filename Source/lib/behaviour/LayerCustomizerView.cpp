// The layer customizer's side of a grid: whether a column may be changed
// and the grid's switch to a staging buffer.

#include "lib/behaviour/LayerBuffer.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {
constexpr int kBufferColor = 16759739;  // blue FF, green BA, red BB
constexpr int kWhite = 0xFFFFFF;
}  // namespace

// --- Grid columns, the user layer, the view buffer --------------------------------------

bool TLayerCustomizer::CanModifyColumn(const TColumn& column, bool isCurrentRow) {
  if (TField* f = column.Field()) return CanModifyField(f->FieldName(), f->DataSet(), isCurrentRow) && !column.ReadOnly;
  return !column.ReadOnly;
}

void TLayerCustomizer::restoreLayerView(TStaticSet& layerData, const Variant& id, bool locate) {
  layerData.PopView();
  layerData.EndUpdate();
  if (locate && !id.IsClear() && layerData.FindField("ID")) layerData.Locate("ID", id);
}

void TLayerCustomizer::SwitchLayerViewToBuffer(int flags, TCoolGrid* grid, TDBNavigatorEx* navigator) {
  ILayer* layer = Layer();
  TStaticSet* layerData = layer ? layer->GetData() : nullptr;
  if (!layerData) throw Exception("TLayerCustomizer.SwitchLayerViewToBuffer: у слоя нет данных");
  auto currentId = [](TStaticSet& ds) {
    TField* id = ds.FindField("ID");
    return id && ds.Active() && !ds.IsEmpty() ? id->Value() : Variant::Null();
  };
  if (flags & 1) {
    layerData->BeginUpdate();
    layerData->PushView();
    const Variant id = currentId(*layerData);
    Ptr<TLayerBuffer> buffer;
    try {
      layerData->ResetView(30);
      buffer = Make<TLayerBuffer>(Ptr<ILayer>(layer), 3);
    } catch (...) {
      restoreLayerView(*layerData, Variant::Null(), false);
      throw;
    }
    restoreLayerView(*layerData, Variant::Null(), false);
    TStaticSet& bufferData = *buffer->GetStaticSet();
    bufferData.SetFilter(layerData->Filter());
    bufferData.SetFiltered(layerData->Filtered());
    if (!id.IsClear()) bufferData.Locate("ID", id);
    bufferData.SetUpdateRecordTypes(11);
    if (grid) {
      grid->SetDataSet(&bufferData);
      grid->SetColor(kBufferColor);
    }
    if (navigator) navigator->SetDataSet(&bufferData);
    viewBuffer_ = buffer;
    viewBufferDispatch_ = Ptr<IDispatch>(static_cast<vz::ILayerBuffer*>(buffer.get()));
    viewGrid_ = grid;
    return;
  }
  if (!viewBuffer_) return;
  Ptr<TLayerBuffer> buffer = viewBuffer_;
  if (flags & 2) {
    TStaticSet& bufferData = *buffer->GetStaticSet();
    bufferData.CheckBrowseMode();
    const Variant id = currentId(bufferData);
    bufferData.ResetView(30);
    bufferData.BeginUpdate();
    layerData->BeginUpdate();
    layerData->PushView();
    layerData->ResetView(30);
    try {
      buffer->GroupDataFromBuffer(Ptr<ILayer>(layer), 256);
    } catch (...) {
      if (layerData->State() == TDataSetState::dsEdit || layerData->State() == TDataSetState::dsInsert)
        layerData->Cancel();
      bufferData.EndUpdate();
      restoreLayerView(*layerData, Variant::Null(), false);
      throw;
    }
    bufferData.EndUpdate();
    restoreLayerView(*layerData, id, true);
  }
  if (grid) {
    grid->SetDataSet(layerData);
    grid->SetColor(kWhite);
  }
  if (navigator) navigator->SetDataSet(layerData);
  viewBuffer_.reset();
  viewBufferDispatch_.reset();
  viewGrid_ = nullptr;
}

Ptr<IDispatch> TLayerCustomizer::GetLayerViewBuffer() { return viewBufferDispatch_; }

}  // namespace vt
