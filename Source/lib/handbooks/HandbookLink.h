#pragma once
// The handbook link: the linked-field kind that binds one field of a live
// layer (the owner; the bound field is the link's parent field) to a
// handbook layer (the source). It keeps the field pairs it maps (owner
// field <-> handbook field): stored pairs identify the chosen handbook
// record, context pairs restrict the handbook by the owner's current
// values. The source layer is opened lazily through the owner's entity
// manager under a context of the link's own and held weakly; one aggregate
// query tells whether the cached handbook is stale. FullSynchronizeValues
// fills every handbook-derived field of the owner's dataset in one grouping
// pass.
//
//   auto link = Make<TLayerHandbookObject>();
//   link->Init(owner, "НСИ.ВидыРасходов", false);
//   link->SetContextMapping("Year=2021;Org=Организация");
//   link->FullSynchronizeValues(*owner->GetData());

#include <cstdint>
#include <string>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LinkedFields.h"
#include "platform/automation/Dispatch.h"
#include "platform/host/Variables.h"

namespace vt {

class TStaticSet;
class TField;

// One mapped field pair of a handbook link.
struct IHandbookField : virtual IObject {
  virtual std::string Get_HandbookFieldName() = 0;
  virtual void Set_HandbookFieldName(const std::string& name) = 0;
  virtual std::string Get_DataFieldName() = 0;
  virtual void Set_DataFieldName(const std::string& name) = 0;
  // Field objects cached by the link (may be nil; valid while the datasets
  // keep their fields).
  virtual TField* Get_HandbookField() = 0;
  virtual void Set_HandbookField(TField* field) = 0;
  virtual TField* Get_DataField() = 0;
  virtual void Set_DataField(TField* field) = 0;
  // The pair identifies the handbook record (its owner value is stored).
  virtual bool Get_Stored() = 0;
  virtual void Set_Stored(bool value) = 0;
  // The pair restricts the handbook by the owner's current value.
  virtual bool Get_IsContext() = 0;
  virtual void Set_IsContext(bool value) = 0;
};

// The ordered pairs of one link.
struct IHandbookFieldsInfo : virtual IObject {
  // A new link (flags 1) in the linked field's list under the handbook name,
  // wrapped as a pair.
  virtual Ptr<IHandbookField> AddField(const std::string& handbookName, const std::string& dataName, bool stored) = 0;
  // An existing link of the linked field, wrapped (not owned).
  virtual Ptr<IHandbookField> AddField(TFieldLinkInfo* link, bool stored) = 0;
  // An owned context pair, unless a pair of that data name exists (nil then).
  virtual Ptr<IHandbookField> AddContextField(const std::string& handbookName, const std::string& dataName,
                                              bool stored) = 0;
  // The pairs in insertion order.
  virtual std::vector<Ptr<IHandbookField>> Iterator() = 0;
  virtual Ptr<IHandbookField> GetFieldInfoByHandbookName(const std::string& name) = 0;
  virtual Ptr<IHandbookField> GetFieldInfoByDataName(const std::string& name) = 0;
  virtual void DeleteContextFields() = 0;
  virtual int Count() = 0;
};

class THandbookField : public TBaseObject, public virtual IHandbookField {
 public:
  // owned: the pair made the link itself (a context pair).
  THandbookField(TFieldLinkInfo* link, std::unique_ptr<TFieldLinkInfo> owned, bool stored, bool isContext);
  std::string Get_HandbookFieldName() override { return link_->LinkedName; }
  void Set_HandbookFieldName(const std::string& name) override { link_->LinkedName = name; }
  std::string Get_DataFieldName() override { return link_->FieldName; }
  void Set_DataFieldName(const std::string& name) override { link_->FieldName = name; }
  TField* Get_HandbookField() override { return handbookField_; }
  void Set_HandbookField(TField* field) override { handbookField_ = field; }
  TField* Get_DataField() override { return dataField_; }
  void Set_DataField(TField* field) override { dataField_ = field; }
  bool Get_Stored() override { return stored_; }
  void Set_Stored(bool value) override { stored_ = value; }
  bool Get_IsContext() override { return isContext_; }
  void Set_IsContext(bool value) override { isContext_ = value; }
  TFieldLinkInfo* Link() const noexcept { return link_; }

 private:
  TFieldLinkInfo* link_;
  TField* handbookField_ = nullptr;
  TField* dataField_ = nullptr;
  bool stored_;
  bool isContext_;
  std::unique_ptr<TFieldLinkInfo> owned_;
};

class THandbookFieldsInfo : public TBaseObject, public virtual IHandbookFieldsInfo {
 public:
  // Wraps every link already in the linked field's list as a non-stored pair.
  explicit THandbookFieldsInfo(TLinkedFieldInfo& links);
  Ptr<IHandbookField> AddField(const std::string& handbookName, const std::string& dataName, bool stored) override;
  Ptr<IHandbookField> AddField(TFieldLinkInfo* link, bool stored) override;
  Ptr<IHandbookField> AddContextField(const std::string& handbookName, const std::string& dataName,
                                      bool stored) override;
  std::vector<Ptr<IHandbookField>> Iterator() override { return pairs_; }
  Ptr<IHandbookField> GetFieldInfoByHandbookName(const std::string& name) override;
  Ptr<IHandbookField> GetFieldInfoByDataName(const std::string& name) override;
  void DeleteContextFields() override;
  int Count() override { return static_cast<int>(pairs_.size()); }

 private:
  TLinkedFieldInfo* links_;  // not owned: the link owns this list
  std::vector<Ptr<IHandbookField>> pairs_;
};

// Common base of the linked-field kinds that take their values from another
// layer.
class TLayerDataLinkedInfo : public TLinkedFieldInfoEx {
 public:
  // The selection form (multi-select when allowed); chosen records in out.
  virtual void ShowHandbookForMultiselect(TStaticSet& data, Ptr<IList>& chosen, const Ptr<IVariables>& formParams,
                                          bool multiSelect) = 0;
  // Copies a handbook record into the current record.
  virtual void SetValues(const Ptr<IEntity>& record) = 0;
  virtual void SetCurrentDataset(TStaticSet* data) = 0;
};

// The six handler kinds of linked fields, in their fixed order: name,
// caption (with its quotes) and class. A kind whose class is not built
// here has a nil class.
const std::vector<THandlerInfo>& HandbookHandlers();

class TLayerHandbookObject : public TLayerDataLinkedInfo,
                             public virtual ILayerHandbookObject,
                             public virtual IRefreshable,
                             public IHandbookFieldValidation {
 public:
  TLayerHandbookObject();

  // --- configuration
  // Stores the alias (replaced by the component-replacement service when it
  // names a replacement), the owner layer and the caption-link flag.
  virtual void Init(ILayer& owner, const std::string& alias, bool captionLink);
  void SetContextMapping(const std::string& mapping);
  void InitField(TFieldLinkInfo* link, bool stored);
  void SetValidateValues(bool value) { validateValues_ = value; }
  bool GetValidateValues() const noexcept { return validateValues_; }
  void SetAutoFillList(const std::string& list) { autoFillList_ = list; }
  const std::string& GetAutoFillList() const noexcept { return autoFillList_; }
  const std::string& Alias() const noexcept { return alias_; }
  bool IsCaptionLink() const noexcept { return captionLink_; }
  Ptr<IHandbookFieldsInfo> FieldsInfo() const { return fieldsInfo_; }
  // Constants of the context mapping ("$Layer." + handbook field).
  Ptr<IVariables> StaticContext() const { return staticContext_; }

  // --- the source layer
  Ptr<ILayer> GetSourceLayer() override;  // ILayerHandbookObject
  void CheckSourceOpened() { GetSourceLayer(); }
  // The source layer when it is open; never opens it.
  Ptr<ILayer> OpenedSourceLayer() const;
  // The handbook context: built anew at every (re)opening.
  Ptr<IVariables> GetStaticContext();
  Ptr<IList> GetEntityList();
  void Refresh() override;  // IRefreshable
  void DropEntityList() { entityList_ = nullptr; }
  // True when the handbook must be read again (never raises).
  bool NeedRefresh() override;
  void SetSourceFilter(const std::string& filter) { sourceFilter_ = filter; }
  // Every pair, in order (IHandbookField).
  Ptr<IList> GetFieldsInfoList();
  std::vector<THandbookFieldPair> GetFieldsInfo() override;  // ILayerHandbookObject
  Ptr<ILayer> GetCurLayer() const;
  bool ValuesIsNull();
  // Positions the source dataset on the record the owner's stored values
  // name (skipNull: pairs whose owner value is null are left out).
  bool LocateForStoredFields(bool skipNull);
  bool LocateForStoredFields() override { return LocateForStoredFields(false); }  // ILayerHandbookObject

  // Staleness bookkeeping (read by tests and the dereference controller).
  double LastUpdate() const noexcept { return lastUpdate_; }
  void SetLastUpdate(double value) { lastUpdate_ = value; }
  std::int32_t RowCount() const noexcept { return rowCount_; }
  bool ShowUnaccepted() const noexcept { return showUnaccepted_; }
  bool NoStateFilter() const noexcept { return noStateFilter_; }
  bool NoDateFilter() const noexcept { return noDateFilter_; }
  bool UserFilterOnInput() const noexcept { return userFilterOnInput_; }

  // --- the linked-field kind
  std::string GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) override;
  // The parent (the reference) changed to a value: the record of the
  // handbook it names gives its linked fields their values (the key pair of
  // the parent selects the record; context pairs are left alone). Nothing
  // when the handbook has no such record, also after a re-read of a stale
  // handbook: the save's referential check refuses the value then.
  void SynchronizeValues(TStaticSet& data) override;
  // The dereference pass over the owner's dataset.
  void FullSynchronizeValues(TStaticSet& data) override;
  bool CanShowHandbookForParent() override { return true; }
  // The selection form for the owner's current record (a single choice,
  // copied into it).
  void ShowHandbook() override;
  bool ValidateParentChange(TStaticSet&, std::string&) override { return true; }
  // The selection form over the filtered handbook; a single choice is
  // copied into the current record of data, the ticked records of a
  // multiple choice are returned in chosen (nothing copied).
  void ShowHandbookForMultiselect(TStaticSet& data, Ptr<IList>& chosen, const Ptr<IVariables>& formParams,
                                  bool multiSelect) override;
  // Copies a handbook record into the current record, then the auto-fill
  // list and the "$State" field; fires "ВыборЗаписиИзСправочника".
  void SetValues(const Ptr<IEntity>& record) override;
  void SetCurrentDataset(TStaticSet* data) override { currentDataset_ = data; }
  TStaticSet* CurrentDataset() const noexcept { return currentDataset_; }

  // --- validation of a typed value
  // Whether the typed value of the owner field names a valid handbook
  // record (message: why not). Leaves a pending clear or record for the
  // next GetParentValueByChild.
  bool ValidateFieldChange(TField& field, std::string& message) override;
  // The validity dates of a record against today (or 1 January of the
  // plan year); message names the field.
  bool CheckValueByDateOpen(IEntity& record, const std::string& handbookName, const std::string& ownerText,
                            std::string& message);
  bool PendingClear() const noexcept { return pendingClear_; }
  Ptr<IEntity> PendingRecord() const { return pendingRecord_; }

  // --- the viewing layer of the selection form
  // A new empty layer of the handbook's alias with "$Selection".
  Ptr<ILayer> CreateHandbookLayer();
  // Fills a viewing layer with the filtered handbook, positioned on the
  // owner's record.
  void PumpHandbookDataForView(ILayer& view);
  // Reads the handbook again into the viewing layer (the form's F5).
  void RefreshHandbookData(ILayer& view);
  TLayerHandbookFormState& FormState() { return formState_; }
  // The hint of a handbook-linked cell: the natural key of the owner's
  // record (caption: text lines), or its "Name". False when no record.
  bool GetHintStr(TStaticSet& data, std::vector<std::string>& keyNames, std::string& hint,
                  std::vector<Variant>& keyValues) override;  // ILayerHandbookObject

  // The mapping of the dereference pass for the done text given (updated in
  // place); count: how many derived fields still need the pass.
  std::string CreateLocalMapping(std::string& doneText, int& count);
  // "not ((A is null) and (B is null))" over the stored pairs; "" without one.
  std::string NullKeyFilter();
  // The "$State" item of the dereference mapping ("" when not wanted).
  std::string CalcStateMapping(TStaticSet& data);

  // --- filters and matchers
  // Records of the list for which every matcher answers true (finalized
  // records are dropped from the input list).
  Ptr<IList> GetRecordsByMatchList(const Ptr<IList>& records, const std::vector<Ptr<IInterface>>& matchers);
  Ptr<IList> GetRecordsWithValues(const Ptr<IList>& records, const std::vector<Ptr<IHandbookField>>& pairs,
                                  const std::string& filter, int states);
  int GetDefaultStates() const { return captionLink_ || showUnaccepted_ ? 3 : 2; }
  std::string GetUserFilter();
  std::string GetIfUserFilter() { return userFilterOnInput_ ? GetUserFilter() : std::string(); }
  std::string GetFilterByRights();
  std::string GetDateFilter();
  static std::string CombineFilters(const std::string& a, const std::string& b, const std::string& op);

 protected:
  void DoFinalize() override;

 private:
  void cacheDataFields();
  void cacheSourceFields();
  Ptr<ILayer> owner() const;
  Ptr<ILayer> captionSource() const;
  void readRowCount(ILayer& source);
  // Of several candidate records of a caption link, those whose
  // caption-alias field names the owner layer (all of them when the owner
  // is no detail chosen by such a field).
  Ptr<IList> narrowByCaptionAlias(const Ptr<IList>& records);

  Ptr<ILayerStub> sourceStub_;
  std::string alias_;
  Ptr<ILayerStub> layer_;  // the owner, held weakly (its customizer owns this link)
  Ptr<IList> entityList_;
  Ptr<IHandbookFieldsInfo> fieldsInfo_;
  Ptr<IVariables> staticContext_;
  std::string sourceFilter_;
  bool captionLink_ = false;
  bool showUnaccepted_ = false;
  bool noStateFilter_ = false;
  bool inForm_ = false;
  bool userFilterOnInput_ = false;
  bool noDateFilter_ = false;
  std::string rightsFilter_;
  bool rightsFilterReady_ = false;
  bool validateValues_ = false;
  std::string autoFillList_;
  double lastUpdate_ = 0;
  std::int32_t rowCount_ = 0;
  TStaticSet* currentDataset_ = nullptr;
  bool pendingClear_ = false;
  Ptr<IHandbookField> pendingClearField_;
  Ptr<IEntity> pendingRecord_;
  TLayerHandbookFormState formState_;
};

// The staleness query of a handbook: "SELECT max(UpdateDate) dt, count(*)
// cnt FROM <table> WHERE ..." with the layer reference and the data version
// bound (never spliced). Raises for a table name that is no plain
// identifier or a version that is no integer.
struct THandbookStaleQuery {
  std::string Sql;
  Ptr<IParamValues> Params;
};
THandbookStaleQuery MakeHandbookStaleQuery(ILayer& source, bool withMaxDate);

// Builds the handbook link of a field from its description, as the
// customizer does: nil when the field is neither a reference field (type
// 13) nor a handbook kind ("FacialAcc", "LayerData"). The owner's fields
// description is left where it was.
Ptr<TLayerHandbookObject> NewHandbookLinkForField(ILayer& owner, const std::string& fieldName);

}  // namespace vt

VT_INTERFACE_ID(vt::IHandbookField, "{A5DB0D03-30F8-44F2-A0AB-9A2A8038EFCF}")
VT_INTERFACE_ID(vt::IHandbookFieldsInfo, "{6AA5E255-CA8C-4178-BE3C-019EC9CA8EBB}")
