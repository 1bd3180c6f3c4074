#pragma once
// The layer customizer of the behaviour: the companion of every live layer.
// On top of the least customizer's field building it answers whether
// records may be inserted or deleted and whether a field may be changed,
// locks records, gives new records their identifiers, layer reference,
// lock marks, owner and generated fields, and fills default values before a
// record is posted. The layers manager's start-up puts it into every layer
// it creates (the "uLayer" row runs the layer unit's start-up, then installs it).

#include <memory>
#include <string>

#include "lib/behaviour/LayerCalcFields.h"
#include "lib/behaviour/LayerLinkedFields.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"

namespace vt {

class TLayerCustomizer : public TMinimalLayerCustomizer,
                         public virtual ILayerCustomizerEx,
                         public virtual ILayerCustomizerServices {
 public:
  explicit TLayerCustomizer(ILayer* layer)
      : TMinimalLayerCustomizer(layer),
        linked_(std::make_unique<TLayerLinkedFields>(layer)),
        calc_(std::make_unique<TLayerCalcFields>(layer, &linked_->Factory())) {}

  Ptr<ILayerDescription> GetDescription() override;
  bool GetLockFieldsEditable() override { return lockFieldsEditable_; }
  void SetLockFieldsEditable(bool value) override { lockFieldsEditable_ = value; }
  // ILayerCustomizerServices
  bool CanModifyField(const std::string& fieldName, TStaticSet* data, bool isCurrentRecord) override;
  bool CanInsertRecords() override;
  bool CanDeleteRecords() override;
  // The grid set-up is not built into this customizer yet: it fails
  // naming itself.
  void CustomizeGrid(TCoolGrid& grid) override;
  // Linked fields (LayerLinkedFields.h).
  Ptr<IInterface> GetLinkedFieldInfo(const std::string& fieldName) override;
  TLayerLinkedFields& LinkedFields() { return *linked_; }
  Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string& fieldName) override;
  Ptr<IVariables> GetHandbookCache() override;
  bool LockRecord(TStaticSet* data) override;
  void FillID(TStaticSet& data) override;
  std::int64_t GetGenValue(const std::string& generatorName, int step) override;
  void GenerateID(TStaticSet& data) override;
  void FillDefaultValues(TStaticSet& data) override;
  void FillDefaultValuesForAll(TStaticSet& data) override;
  Ptr<IRightInfo> GetRightInfo() override;

  // Every field of type 15 from its own generator ("ClsName", else "G_Shared").
  void GenValues(TStaticSet& data);

  // Calculated fields (LayerCalcFields.h): rebuilt now; after a
  // customization of a calculated layer's dataset they are built on the
  // first change of a field, and every change is followed through them
  // before the layer hears of it.
  virtual void CreateCalcFields() { calc_->CreateCalcFields(); }
  TLayerCalcFields& CalcFields() { return *calc_; }
  void CustomizeData(TStaticSet& data, TLayerOptions options) override;

 protected:
  void DoFinalize() override;
  void StdNewRecord(TStaticSet& data) override;
  void StdBeforeOperation(TStaticSet& data, int operation) override;

 private:
  bool askEvent(const char* eventName, const char* answerName);

  bool lockFieldsEditable_ = false;
  Ptr<IRightInfo> rightInfo_;
  std::unique_ptr<TLayerLinkedFields> linked_;
  std::unique_ptr<TLayerCalcFields> calc_;
};

// Registration of the unit: layers get this customizer.
void InitModule_uLayerCustomizer();

}  // namespace vt
