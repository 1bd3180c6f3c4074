#pragma once
// The built-in layer customizer: the least a layer needs of its customizer
// until the behaviour subsystem installs the full one (through
// LayerServiceHooks().NewCustomizer). It builds one dataset field per field
// record of the layer's description through the field-type table, adds the
// integer column "$EntityIndex", keeps the edit mode and the record-cancel
// lock, and reports the dataset's operations and field changes to the
// layer.

#include <map>
#include <memory>

#include "lib/layer/LayerItf.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

class TMinimalLayerCustomizer;

// The operation hook a layer customizer puts on the datasets it builds: it
// reports the operations to the customizer reached through cell (nil once
// the customizer is gone), and does nothing else.
struct TCustomizerOperationSlot {
  std::shared_ptr<const void> cell;
  TMinimalLayerCustomizer* (*customizer)(const void* cell) = nullptr;
  void operator()(TStaticSet& ds, int operation, bool after) const;
};

// Whether moving the cursor of data reaches no one: it has no cursor-move
// hook, and its operation hook is none or a customizer's whose layer has no
// handlers of the cursor's events ("ДоСмещенияКурсора",
// "ПослеСмещенияКурсора"). A walk may then move it with the events off.
bool CursorMovesUnheard(const TStaticSet& data);

class TMinimalLayerCustomizer : public TBaseObject, public virtual ILayerCustomizer {
 public:
  // The layer is not counted (the layer owns its customizer).
  explicit TMinimalLayerCustomizer(ILayer* layer) : layer_(layer) {}
  ~TMinimalLayerCustomizer() override;

  // Nil detaches the layer as well: the customizer then reports nothing.
  void SetEvents(ILayerCustomizerEvents* events) override;
  void SetManager(Ptr<IInterface> manager) override { manager_ = std::move(manager); }
  Ptr<IInterface> Manager() const { return manager_; }

  // Closes the dataset, drops its fields and builds them again: one per
  // field record of the description (applied-type fields, code 21, take the
  // type their applied type gives, plain text when none is known), then
  // "$EntityIndex" (code 1). Attaches the operation and field-change hooks.
  // Linked fields, enumeration dereferences and cross conversion belong to
  // the full customizer: the option bits are kept, not acted on.
  void CustomizeData(TStaticSet& data, TLayerOptions options) override;
  void CustomizeDataUpdate1(TStaticSet& data, TLayerOptions options, const std::string& neededFields) override;
  Ptr<IInterface> GetQueryManager() override { return queryManager_; }
  void SetQueryManager(Ptr<IInterface> manager) { queryManager_ = std::move(manager); }
  TLayerEditMode GetEditMode() override { return editMode_; }
  void SetEditMode(TLayerEditMode mode) override { editMode_ = mode; }
  bool GetRecordCancelLock() override { return cancelLock_; }
  void SetRecordCancelLock(bool locked) override { cancelLock_ = locked; }
  // A reference field (type 13) gets its handbook link (HandbookLink.h),
  // made on first request and kept; the kinds of the other linked fields
  // belong to the full customizer: nil for them.
  Ptr<IInterface> GetLinkedFieldInfo(const std::string& fieldName) override;

  TLayerOptions LastOptions() const noexcept { return options_; }

 protected:
  void DoFinalize() override;
  // Slots of the dataset's hooks: the least customizer only reports to the
  // layer; a full customizer does its own work first and then calls these.
  virtual void StdNewRecord(TStaticSet& data);
  virtual void StdBeforeOperation(TStaticSet& data, int operation);
  virtual void StdAfterOperation(TStaticSet& data, int operation);
  ILayer* Layer() const noexcept { return layer_; }
  // The layer's own handlers (nil once detached).
  ILayerCustomizerEvents* Events() const noexcept { return events_; }
  // Points the dataset's operation and field-change hooks at this
  // customizer (a dataset hooked before is let go).
  void AttachHooks(TStaticSet& data);
  // What the operation hook does: before an operation StdBeforeOperation;
  // after it StdNewRecord (after an insert) and StdAfterOperation.
  void DataSetOperation(TStaticSet& data, int operation, bool after);
  void SetLastOptions(TLayerOptions options) noexcept { options_ = options; }

 private:
  friend struct TCustomizerOperationSlot;
  friend bool CursorMovesUnheard(const TStaticSet& data);

  ILayer* layer_;
  ILayerCustomizerEvents* events_ = nullptr;
  Ptr<TStaticSet> hooked_;  // the dataset whose hooks point here
  Ptr<IInterface> manager_;
  Ptr<IInterface> queryManager_;
  TLayerEditMode editMode_ = 0;
  bool cancelLock_ = false;
  TLayerOptions options_ = 0;
  std::map<std::string, Ptr<IInterface>> links_;  // upper-cased field name -> handbook link
};

// Adds the column "$EntityIndex" (field-type code 1) when the dataset lacks
// it; answers the field.
TField* AddEntityIndexField(TStaticSet& data);

}  // namespace vt
