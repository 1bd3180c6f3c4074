/*
 * Builds a modal window that shows a control layer above its source layer and lets the user edit,
 * recompute and filter before accepting or cancelling. The constructor lays out the controls and
 * wires the buttons; ShowControlForm then attaches the layers, sets the starting state, runs the
 * modal loop and detaches both layers on success and on an exception alike. Recomputing itself is
 * left to the OnRefresh callback, which may be unset. The two toggle buttons hold the state that
 * ApplyEdit and ApplyShowAll read.
 */
#include "lib/handbooks/ControlForm.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {
// With check set the button stays pressed or released between clicks, so its Down state can serve
// as a setting.
TToolButton* Button(TToolBar* bar, const char* name, const char* caption, bool check) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  if (check) b->SetStyle(tbsCheck);
  return b;
}
}  // namespace

TfControlForm::TfControlForm() {
  SetName("fControlForm");
  SetCaption("Контроль и согласование");
  SetBounds(0, 0, 696, 480);
  cbControlForm = NewControl<TCoolBar>(this, "cbControlForm");
  cbControlForm->SetAlign(alTop);
  tlbStandart = NewControl<TToolBar>(this, "tlbStandart");
  tlbStandart->SetFlat(true);
  tlbStandart->SetList(true);
  tlbStandart->SetShowCaptions(true);
  tlbStandart->SetButtonSize(111, 22);
  tbOK = Button(tlbStandart, "tbOK", "OK", false);
  tbCancel = Button(tlbStandart, "tbCancel", "Отмена", false);
  btnEdit = Button(tlbStandart, "btnEdit", "Редактирование", true);
  tbRefresh = Button(tlbStandart, "tbRefresh", "Пересчитать", false);
  btnShowAll = Button(tlbStandart, "btnShowAll", "Показать все", true);
  cbControlForm->AddBand(tlbStandart);
  pClientPanel = NewControl<TPanel>(this, "pClientPanel");
  pClientPanel->SetAlign(alClient);
  pClientPanel->SetBevelOuter(bvNone);
  pClientPanel->SetCaption("");
  pSourceView = NewControl<TPanel>(pClientPanel, "pSourceView");
  pSourceView->SetAlign(alBottom);
  pSourceView->SetBounds(0, 0, 696, 200);
  pSourceView->SetConstraints({0, 80, 0, 0});
  pSourceView->SetCaption("");
  spltSourceSplitter = NewControl<TSplitter>(pClientPanel, "spltSourceSplitter");
  spltSourceSplitter->SetAlign(alBottom);
  spltSourceSplitter->SetBounds(0, 0, 696, 4);
  pControlView = NewControl<TPanel>(pClientPanel, "pControlView");
  pControlView->SetAlign(alClient);
  pControlView->SetCaption("");

  ControlView = new TfLayerView();
  ControlView->SetParentControl(pControlView);
  SourceView = new TfLayerView();
  SourceView->SetParentControl(pSourceView);
  ControlView->tbLayerView->SetVisible(false);
  SourceView->cgLayerView->OnKeyMission = [this](TCoolGrid*, int action) { return SourceKeyMission(action); };

  tbOK->OnClick = [this](TControl*) { SetModalResult(mrOk); };
  tbCancel->OnClick = [this](TControl*) { SetModalResult(mrCancel); };
  btnEdit->OnClick = [this](TControl*) { ApplyEdit(); };
  btnShowAll->OnClick = [this](TControl*) { ApplyShowAll(); };
  tbRefresh->OnClick = [this](TControl*) { Refresh(); };
}

TfControlForm::~TfControlForm() = default;

Ptr<ILayer> TfControlForm::GetControlLayer() const { return ControlView->Layer(); }
Ptr<ILayer> TfControlForm::GetSourceLayer() const { return SourceView->Layer(); }

// The splitter follows the panel, or a bare bar would remain; the realignment then lets the
// client-aligned control view take or give up the space.
void TfControlForm::ApplyEdit() {
  pSourceView->SetVisible(btnEdit->Down());
  spltSourceSplitter->SetVisible(btnEdit->Down());
  pClientPanel->Realign();
}

// A pressed button means every row, so the layer's flag is its negation. The counter is updated
// even without a layer.
void TfControlForm::ApplyShowAll() {
  if (Ptr<ILayer> layer = GetControlLayer()) layer->SetOnlyControllingRecords(!btnShowAll->Down());
  ControlView->UpdateRecordCountIndicator();
}

// The callback runs first because it may change the records; the row restriction and the counter
// are then applied to the new state.
void TfControlForm::Refresh() {
  if (OnRefresh) OnRefresh(*this);
  ApplyShowAll();
}

bool TfControlForm::SourceKeyMission(int action) {
  if (action != 0) return false;
  TStaticSet* data = SourceView->cgLayerView->DataSet();
  // A row still being edited or inserted is posted first, so that the recomputation sees the typed
  // values.
  if (data && (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)) data->Post();
  Refresh();
  return true;
}

int TfControlForm::ShowControlForm(const Ptr<ILayer>& controlLayer, const Ptr<ILayer>& sourceLayer) {
  TStaticSet* controlData = controlLayer ? controlLayer->GetData() : nullptr;
  // The control dataset gets its own record filter back, whatever happens.
  const TFilterRecordHook savedFilter = controlData ? controlData->OnFilterRecord() : TFilterRecordHook();
  const bool savedFiltered = controlData ? controlData->Filtered() : false;
  int result = mrNone;
  // Shared by the normal and the failing exit. The dataset belongs to the caller's layer and
  // outlives the showing, so its filter hook and flag are put back before the views let go of the
  // layers.
  auto restore = [&] {
    if (controlData) {
      controlData->SetOnFilterRecord(savedFilter);
      controlData->SetFiltered(savedFiltered);
    }
    ControlView->Init(nullptr, 0);
    SourceView->Init(nullptr, 0);
  };
  try {
    ControlView->Init(controlLayer, lvoControlMessage);
    SourceView->Init(sourceLayer, lvoCalculate | lvoCheck | lvoAuthor | lvoControlMessage | lvoRemoteRegistration |
                                      lvoLayerVersion);
    // Each showing starts with the source view hidden, whatever state the previous one left.
    btnEdit->SetDown(false);
    ApplyEdit();
    // The starting state comes from ShowAllRecords, but clicks change only the button, so the next
    // showing starts from the field again.
    btnShowAll->SetDown(ShowAllRecords);
    if (controlLayer) controlLayer->SetOnlyControllingRecords(!ShowAllRecords);
    ControlView->UpdateRecordCountIndicator();
    // Without a layer or a description the window keeps the caption it had.
    if (controlLayer && controlLayer->GetDescription()) SetCaption(controlLayer->GetDescription()->GetLayerName());
    result = ShowModal();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

TControlFormObject::TControlFormObject() : form_(new TfControlForm()) {}
TControlFormObject::~TControlFormObject() { FreeControl(form_); }
bool TControlFormObject::GetShowAllRecords() { return form_->ShowAllRecords; }
void TControlFormObject::SetShowAllRecords(bool value) { form_->ShowAllRecords = value; }

void RegisterControlForm() {
  // Each call makes a new form object. The returned Ptr is built while the temporary one from Make
  // still holds the object.
  LayerSolverHooks().NewControlForm = [] { return Ptr<IInterface>(static_cast<IControlForm*>(Make<TControlFormObject>().get())); };
}

}  // namespace vt
