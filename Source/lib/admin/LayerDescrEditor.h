#pragma once
// The layer-description editor: the records of "Платформа.Слои.ОписанияСлоев"
// (top) over the field descriptions of the current one (its detail "Поля",
// bottom). The fields detail gets the bind
// "Платформа.Слои.Интерфейс.АспектКСлою" through
// "Платформа.Слои.Интерфейс.ПодключитьАспектКДетализации": the bind's
// handlers tune the field grid, fill and clear values as fields change and
// check the descriptions before they are saved. The tool bar opens the link
// editor and checks the current formula; "OK" saves the layer records with
// their fields.
//
//   TfrmLayerDescrEditor form;
//   form.Init(layers);          // layers: opened, with the detail "Поля"
//   if (form.ShowModal() == mrOk) ...
//   form.Release();             // before the layers go

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TfLayerView;
class TObjectCache;

class TfrmLayerDescrEditor : public TForm {
 public:
  TfrmLayerDescrEditor();
  ~TfrmLayerDescrEditor() override;
  const char* ClassName() const override { return "TfrmLayerDescrEditor"; }

  void Init(const Ptr<ILayer>& layers);
  // Lets the grids, the bind and the layers go.
  void Release();
  const Ptr<ILayer>& Fields() const { return fields_; }
  const Ptr<ILayer>& Layers() const { return layers_; }
  // The link editor over the fields (answers its modal result) and the
  // check of the current field's formula.
  int ShowLinks();
  void CheckFormula();
  // Saves the layer records with their fields; false after showing why not.
  bool Save();
  bool Saved() const { return saved_; }

  TToolBar* tlbStandart = nullptr;
  TToolButton *btOK = nullptr, *btCancel = nullptr, *btLinks = nullptr, *btCheckFormula = nullptr;
  TPanel *pLayers = nullptr, *pFields = nullptr;
  TSplitter* splFields = nullptr;
  TfLayerView *LayersView = nullptr, *FieldsView = nullptr;

 private:
  Ptr<ILayer> layers_, fields_;
  Ptr<TObjectCache> cache_;
  std::string bindKey_;
  bool saved_ = false;
};

}  // namespace vt
