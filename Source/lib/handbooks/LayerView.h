#pragma once
// The frame of a layer grid: a tool bar over the grid of a layer's rows and
// a status bar with the record count. Init shows a layer (none clears the
// frame) with a set of options: 1 allows the calculate button, 2 the check
// button, 4 the import menu, 8 the export menu, 16 keeps the column
// "Author", 32 keeps "ControlMessage", 64 shows the remote-registration
// button, 128 keeps "LayerVersion".
//
//   auto* view = new TfLayerView();
//   view->SetParentControl(panel);     // fills the panel
//   view->Init(layer, 32);

#include "lib/foundation/LayerItf.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TCoolGrid;

enum TLayerViewOption : unsigned {
  lvoCalculate = 1,
  lvoCheck = 2,
  lvoImport = 4,
  lvoExport = 8,
  lvoAuthor = 16,
  lvoControlMessage = 32,
  lvoRemoteRegistration = 64,
  lvoLayerVersion = 128,
};

class TfLayerView : public TPanel {
 public:
  TfLayerView();
  ~TfLayerView() override;
  const char* ClassName() const override { return "TfLayerView"; }

  void Init(const Ptr<ILayer>& layer, unsigned options);
  const Ptr<ILayer>& Layer() const { return layer_; }
  unsigned Options() const { return options_; }
  // Puts the frame into the control, filling it.
  void SetParentControl(TWinControl* control);
  // The record count (and the selection count) in the status bar, "---"
  // without a layer; the calculate button is enabled when there are rows.
  void UpdateRecordCountIndicator();
  // The grid's look kept for the user in the host's registry (see
  // TLayerRemoteReg): saved on request, restored whenever a layer is bound.
  void SaveLayerRegNode();
  void LoadLayerRegNode();

  TToolBar* tbLayerView;
  TToolButton *tbCalculate, *tbCheck, *tbImport, *tbExport, *tbRemoteRegistration;
  TCoolGrid* cgLayerView;
  TStatusBar* sbLayerView;

 private:
  Ptr<ILayer> layer_;
  unsigned options_ = 0;
};

}  // namespace vt
