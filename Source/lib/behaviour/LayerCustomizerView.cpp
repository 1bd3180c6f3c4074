// The layer customizer's side of a grid: whether a column may be changed
// and the grid's switch to a staging buffer.

#include "lib/behaviour/LayerBuffer.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"

#include <QFontMetrics>
#include <algorithm>

namespace vt {

namespace {
constexpr int kBufferColor = 16759739;  // blue FF, green BA, red BB
constexpr int kWhite = 0xFFFFFF;
}  // namespace

// --- Grid columns, the user layer, the view buffer --------------------------------------

// The grid's columns follow the layer's fields in field order: the display
// label as title, the described width (in characters), hidden fields as
// hidden columns; a field the dataset lacks gets no column. The layer hears
// "ДоНастройкиГрида" before and "ПослеНастройкиГрида" after, both with
// "Слой" and "Грид" (the grid as an object value).
void TLayerCustomizer::CustomizeGrid(TCoolGrid& grid) {
  ILayer* layer = Layer();
  if (!layer) return;
  auto bagOf = [&] {
    return NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}});
  };
  layer->FireEvent("ДоНастройкиГрида", bagOf().get());
  struct TColumnSpec {
    int Position;
    std::string Name, Label;
    int Width;
    bool Hidden;
  };
  std::vector<TColumnSpec> specs;
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (rows && rows->Active()) {
    const TBookmark mark = rows->GetBookmark();
    for (rows->First(); !rows->Eof(); rows->Next())
      specs.push_back({fields->GetFieldPosition(), fields->GetFieldName(), fields->GetDisplayLabel(), fields->GetWidth(),
                       fields->GetHidden() || fields->GetHiddenColumn()});
    if (mark != NoBuffer && rows->BookmarkValid(mark)) rows->GotoBookmark(mark);
  }
  std::stable_sort(specs.begin(), specs.end(),
                   [](const TColumnSpec& a, const TColumnSpec& b) { return a.Position < b.Position; });
  TStaticSet* data = grid.DataSet() ? grid.DataSet() : layer->GetData();
  const QFontMetrics metrics = grid.View()->fontMetrics();
  grid.BeginLayout();
  grid.ClearColumns();
  for (const TColumnSpec& spec : specs) {
    TField* f = data ? data->FindField(spec.Name) : nullptr;
    if (!f) continue;
    const std::string label = spec.Label.empty() ? f->DisplayLabel() : spec.Label;
    const int chars = spec.Width > 0 ? spec.Width : 10;
    const int charWidth = std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
    const int width = std::max(chars * charWidth + 12,
                               metrics.horizontalAdvance(QString::fromStdString(label)) + 16);
    TColumn* column = grid.AddColumn(f->FieldName(), label, width);
    if (spec.Hidden) column->Options |= coHidden;
  }
  grid.EndLayout();
  layer->FireEvent("ПослеНастройкиГрида", bagOf().get());
}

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
