/*
 * Builds a form with two grids, one over the layer records and one over their detail "Поля", and
 * runs the bind, the link editor and the formula check as controllers created by name. Init comes
 * first: it takes both layers and learns from its controller the cache key of the bind, which
 * Release later uses to take the bind apart. Controllers get their input in a parameter bag, and
 * Init and ShowLinks read answers from the same bag. Closing with OK runs Save, and a failed save
 * keeps the form open.
 */
#include "lib/admin/LayerDescrEditor.h"

#include "lib/admin/LayersInterfaceControllers.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/handbooks/LayerView.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

namespace {

constexpr const char* kNames = "Платформа.Слои.Интерфейс.";

TToolButton* DescrButton(TToolBar* bar, const char* name, const char* caption) {
  auto* b = NewControl<TToolButton>(bar, name);
  b->SetCaption(caption);
  return b;
}

Variant LayerValue(const Ptr<ILayer>& layer) { return Variant(Ptr<IInterface>(layer)); }

}  // namespace

TfrmLayerDescrEditor::TfrmLayerDescrEditor() {
  SetName("frmLayerDescrEditor");
  SetCaption("Редактор описаний слоёв");
  SetPosition(poDesktopCenter);
  SetBounds(0, 0, 900, 560);
  tlbStandart = NewControl<TToolBar>(this, "tlbStandart");
  tlbStandart->SetAlign(alTop);
  tlbStandart->SetFlat(true);
  tlbStandart->SetShowCaptions(true);
  tlbStandart->SetBounds(0, 0, 900, 28);
  tlbStandart->SetButtonSize(130, 22);
  btOK = DescrButton(tlbStandart, "btOK", "OK");
  btCancel = DescrButton(tlbStandart, "btCancel", "Отмена");
  btLinks = DescrButton(tlbStandart, "btLinks", "Редактор ссылок");
  btCheckFormula = DescrButton(tlbStandart, "btCheckFormula", "Проверить формулу");
  pFields = NewControl<TPanel>(this, "pFields");
  pFields->SetAlign(alBottom);
  pFields->SetBounds(0, 0, 900, 330);
  pFields->SetBevelOuter(bvNone);
  pFields->SetCaption("");
  splFields = NewControl<TSplitter>(this, "splFields");
  splFields->SetAlign(alBottom);
  splFields->SetBounds(0, 0, 900, 4);
  pLayers = NewControl<TPanel>(this, "pLayers");
  pLayers->SetAlign(alClient);
  pLayers->SetBevelOuter(bvNone);
  pLayers->SetCaption("");
  LayersView = new TfLayerView();
  LayersView->SetParentControl(pLayers);
  FieldsView = new TfLayerView();
  FieldsView->SetParentControl(pFields);
  cache_ = Make<TObjectCache>();

  btOK->OnClick = [this](TControl*) { SetModalResult(mrOk); };
  btCancel->OnClick = [this](TControl*) { SetModalResult(mrCancel); };
  btLinks->OnClick = [this](TControl*) { ShowLinks(); };
  btCheckFormula->OnClick = [this](TControl*) {
    // An exception from the check is shown here and ends with the click. Code that calls
    // CheckFormula itself gets the exception instead.
    try {
      CheckFormula();
    } catch (const std::exception& e) {
      MessageDlg(e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
    }
  };
  OnCloseQuery = [this](TControl*, bool& canClose) {
    // Only OK saves. A false from Save vetoes the close, so the form stays open with the edits;
    // any other result closes without a commit.
    if (ModalResult() == mrOk) canClose = Save();
  };
}

TfrmLayerDescrEditor::~TfrmLayerDescrEditor() { Release(); }

void TfrmLayerDescrEditor::Init(const Ptr<ILayer>& layers) {
  // Letting the former layers and bind go first makes a repeated Init possible. When the detail
  // "Поля" is missing, the exception leaves layers_ already set until the next Release.
  Release();
  if (!layers) throw Exception("TfrmLayerDescrEditor: нет слоя описаний слоёв");
  layers_ = layers;
  fields_ = layers->GetDetail("Поля");
  if (!fields_) throw Exception("TfrmLayerDescrEditor: у слоя описаний слоёв нет детализации \"Поля\"");
  Ptr<IParamValues> bag = NewParams({{"Слой", LayerValue(fields_)},
                                     {"ГлавныйСлой", LayerValue(layers_)},
                                     {"Кэш", Variant(Ptr<IInterface>(static_cast<IObjectCache*>(cache_.get())))}});
  CreateController(std::string(kNames) + "ПодключитьАспектКДетализации")->Perform(bag.get());
  // The controller answers in the bag it was given. Without a key bindKey_ stays empty, and
  // Release then clears the cache without taking a bind apart first.
  if (bag->CheckValue("КлючСвязи")) bindKey_ = bag->Get_Value("КлючСвязи").AsString();
  LayersView->Init(layers_, 0);
  FieldsView->Init(fields_, 0);
}

void TfrmLayerDescrEditor::Release() {
  if (LayersView) LayersView->Init(nullptr, 0);
  if (FieldsView) FieldsView->Init(nullptr, 0);
  // The bind holds the fields layer and its handlers hang on the layer's
  // events: it is taken apart before either goes.
  // Its connections and cache refer back to it, so only finalizing lets it
  // go.
  if (cache_ && !bindKey_.empty() && cache_->Contains(bindKey_))
    if (Ptr<IInterface> bind = cache_->Get(bindKey_).AsInterface()) {
      if (Ptr<IObjectsBind> b = Query<IObjectsBind>(bind)) b->Clear();
      if (Ptr<IObject> o = Query<IObject>(bind)) o->Finalize();
    }
  if (cache_) cache_->Clear();
  bindKey_.clear();
  fields_ = nullptr;
  layers_ = nullptr;
}

int TfrmLayerDescrEditor::ShowLinks() {
  // Without Init there is nothing to edit, which counts as a cancel, as does a controller that
  // leaves no "Результат" in the bag.
  if (!fields_) return mrCancel;
  Ptr<IParamValues> bag = NewParams({{"ОписаниеПолей", LayerValue(fields_)}});
  CreateController(std::string(kNames) + "РедакторСсылок")->Perform(bag.get());
  // The link editor is given the same fields layer that this grid shows, so the grid is refreshed
  // whatever the dialog answered.
  FieldsView->Refresh();
  return bag->CheckValue("Результат") ? bag->Get_Value("Результат").AsInt() : mrCancel;
}

void TfrmLayerDescrEditor::CheckFormula() {
  if (!fields_) return;
  Ptr<IParamValues> bag = NewParams({{"Слой", LayerValue(fields_)}});
  CreateController(std::string(kNames) + "ПроверитьФормулу")->Perform(bag.get());
}

bool TfrmLayerDescrEditor::Save() {
  if (!layers_) return true;
  try {
    // Edits still open in the grids are ended before the commit, the layer records ahead of their
    // fields. A dataset that is absent is passed over.
    for (TStaticSet* d : {layers_->GetData(), fields_ ? fields_->GetData() : nullptr})
      if (d) d->CheckBrowseMode();
    // The fields save after their layer records (a detail commits its
    // caption first).
    if (fields_) fields_->Commit(false);
    else layers_->Commit(true);
    // Once a save has gone through this stays true: neither Init nor Release resets it, and a
    // later failed save leaves it as it was.
    saved_ = true;
    return true;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK, "Ошибка");
    return false;
  }
}

}  // namespace vt
