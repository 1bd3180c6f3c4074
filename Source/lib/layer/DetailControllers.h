#pragma once
// The controllers a caption layer makes for its details, each once and kept
// by the caption (TLayer::RoleController). Each holds its layer weakly,
// through the layer's stub: the layer owns it, but a detail (or a copy of
// the layer) may keep it connected after the layer is gone; from then on it
// does nothing.
//
//   TGetCaptionLayerListener          detail "ПолучитьСлойЗаголовка": answers "Заголовок"
//   TDeleteCaptionController          own "ДоУдаленияЗаписи": deletes the details' records
//   TDetailDataChangeListener         detail data changes: records the changed detail
//   TDetailNewRecordListener          detail "НоваяЗапись": link fields of the new record
//   TDetalSetSystemFieldValueListener detail "НоваяЗапись": document attributes
//   TDetailConditionController        link conditions in a detail's context
//   TEmptyDetailForNewDocController   a detail of an unsaved caption record reads no rows
//   TLayerReferenceCorrectController  own save events: details follow changed link values

#include <map>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"

namespace vt {

class TLayer;
class TStaticSet;
struct ILayer;
struct ILayerStub;

class TLayerRoleController : public TBaseObject, public virtual IController {
 public:
  explicit TLayerRoleController(TLayer* layer);
  ~TLayerRoleController() override;
  // The layer while it lives, else nil.
  TLayer* Layer() const noexcept;
  // Runs the role while the layer lives; nothing once it is gone.
  void Perform(IParamValues* params) final;

 protected:
  virtual void Run(IParamValues* params) = 0;
  TLayer* layer_;

 private:
  Ptr<ILayerStub> stub_;
};

class TGetCaptionLayerListener : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

class TDeleteCaptionController : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

class TDetailDataChangeListener : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

class TDetailNewRecordListener : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

class TDetalSetSystemFieldValueListener : public TLayerRoleController {
 public:
  // The source of the values: the caption, or under a virtual caption the
  // first layer above that is not virtual.
  explicit TDetalSetSystemFieldValueListener(TLayer* layer);
  void Run(IParamValues* params) override;
  ILayer* Source() const noexcept { return source_; }

 private:
  ILayer* source_;
};

class TDetailConditionController : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

class TEmptyDetailForNewDocController : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;
};

// Keeps the details of the current record in step with the header fields
// their links read ("ДоПринятияИзменений", "ПослеПринятияИзменений",
// "ДоОтменыИзмененийЗаписи", "ДоОтменыИзменений" of the header layer).
class TLayerReferenceCorrectController : public TLayerRoleController {
 public:
  using TLayerRoleController::TLayerRoleController;
  void Run(IParamValues* params) override;

  // header field -> (detail name -> detail link field); built once.
  using TLinkCache = std::map<std::string, std::map<std::string, std::string>>;
  // detail name -> (detail link field -> value)
  using TChanges = std::map<std::string, std::map<std::string, Variant>>;
  const TLinkCache& GetFieldDetailCacheList(TLayer& layer);
  // Empty when nothing changed (or the header record is being inserted).
  TChanges BuildChangeValueMap(TLayer& layer);
  void SetContextParams(TLayer& layer, const TChanges& changes);
  void SetDetailValues(TLayer& layer, const TChanges& changes);
  void CancelContextParamsUpdates(TLayer& layer);

 private:
  bool cacheBuilt_ = false;
  TLinkCache cache_;
  bool hasPending_ = false;
  TChanges pending_;
  TChanges savedContext_;
};

// Moves the caption to the record with the identifier for the life of the
// object (events of kind 2 and controls off), and back afterwards.
class TCaptionPositioner {
 public:
  TCaptionPositioner(TStaticSet& data, int id);
  ~TCaptionPositioner();
  TCaptionPositioner(const TCaptionPositioner&) = delete;
  TCaptionPositioner& operator=(const TCaptionPositioner&) = delete;
  bool Located() const noexcept { return located_; }

 private:
  TStaticSet& data_;
  bool moved_ = false;
  bool located_ = true;
  std::int32_t bookmark_ = -1;
};

}  // namespace vt
