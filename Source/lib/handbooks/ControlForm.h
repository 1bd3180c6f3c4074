#pragma once
// The control-and-approval form: the rows of a control layer (each with its
// finding in "ControlMessage") above the tested layer, shown modally with
// buttons to accept, cancel, edit the tested rows, recompute and switch
// between every row and only the rows with findings.
//
//   TfControlForm form;
//   form.ShowAllRecords = false;
//   form.OnRefresh = [&](TfControlForm& f) { recontrol(f.GetSourceLayer()); };
//   int result = form.ShowControlForm(controlLayer, sourceLayer);

#include <functional>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TfLayerView;

class TfControlForm : public TForm {
 public:
  TfControlForm();
  ~TfControlForm() override;
  const char* ClassName() const override { return "TfControlForm"; }

  // Shows the form modally over the two layers; answers the modal result
  // (1 OK, 2 Cancel). Afterwards the control layer's dataset has the
  // record filter it had before, and both views are empty.
  int ShowControlForm(const Ptr<ILayer>& controlLayer, const Ptr<ILayer>& sourceLayer);
  Ptr<ILayer> GetControlLayer() const;
  Ptr<ILayer> GetSourceLayer() const;
  // Runs OnRefresh, then applies "Показать все" and updates the counter.
  void Refresh();
  // The source grid's key action: the grid's own actions are declined;
  // another posts a pending change of the source record and refreshes.
  bool SourceKeyMission(int action);
  // Applies the state of "Редактирование" and of "Показать все".
  void ApplyEdit();
  void ApplyShowAll();

  std::function<void(TfControlForm& form)> OnRefresh;
  bool ShowAllRecords = false;

  TCoolBar* cbControlForm;
  TToolBar* tlbStandart;
  TToolButton *tbOK, *tbCancel, *btnEdit, *tbRefresh, *btnShowAll;
  TPanel *pClientPanel, *pControlView, *pSourceView;
  TSplitter* spltSourceSplitter;
  TfLayerView* ControlView;
  TfLayerView* SourceView;
};

// The form as the layer services ask for it (IControlForm): it owns one
// TfControlForm.
class TControlFormObject : public TBaseObject, public virtual IControlForm {
 public:
  TControlFormObject();
  ~TControlFormObject() override;
  bool GetShowAllRecords() override;
  void SetShowAllRecords(bool value) override;
  TfControlForm* Form() const { return form_; }

 private:
  TfControlForm* form_;
};

// Fills the layer services' hook that makes control forms.
void RegisterControlForm();

}  // namespace vt
