#pragma once
// TLayer: one live layer. Its description, an in-memory dataset with the
// layer's records, a context of named variables, a customizer that builds
// the dataset's fields, the details, the caption, the painter and the 72
// named events controllers connect to. Vozadi are made by the layers
// manager (from a description or as a copy of a cached prototype) and by
// Clone.
//
// Construction runs through the static Create operations, never through a
// bare constructor: the work of construction (customization, events) needs
// the object counted and its virtual operations in place.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/CommitProgressItf.h"
#include "lib/foundation/PropsAccessor.h"
#include "lib/layer/EntityManagerAnchor.h"
#include "lib/layer/LayerDelegates.h"
#include "lib/foundation/Implementator.h"
#include "lib/layer/LayerItf.h"

namespace vt {

class TLayer;
struct TSqlCondition;
using TRecordBuffer = std::int32_t;  // as in the dataset

// The names of the 72 layer events in their fixed order.
const std::vector<std::string>& LayerEventNames();
// Index of an event name in that list (exact name), -1 when absent.
int LayerEventIndex(const std::string& name);

// Kinds of delegate a layer event gets.
enum class TLayerDelegateKind : int {
  Layer,        // TLayerControllerDelegate with a log threshold
  Plain,        // TControllerDelegate with a kind
  Direct,       // TDirectControllerDelegate with a kind
  Condition,    // TConditionDelegate
  BoolResult,   // TBoolResultControllerDelegate with a result name
  CanModify,    // TCanModifyFieldDelegate
};
struct TLayerEventSpec {
  const char* Name;
  TLayerDelegateKind Kind;
  int Level;           // log threshold or the delegate's kind argument
  const char* Result;  // result name of the Boolean delegates
};
const std::vector<TLayerEventSpec>& LayerEventSpecs();

// A weak handle to a layer: GetLayer answers nil once the layer is gone.
class TLayerStub : public TBaseObject, public virtual ILayerStub {
 public:
  explicit TLayerStub(TLayer* layer) : layer_(layer) {}
  Ptr<ILayer> GetLayer() override;
  bool LayerGone() override { return layer_ == nullptr; }
  bool Finalized() const override { return layer_ == nullptr; }
  std::string ToString() override;
  // Called by the layer as it goes.
  void ClearLayer() noexcept { layer_ = nullptr; }

 protected:
  void DoFinalize() override;

 private:
  TLayer* layer_;
};

// A layer is also the list of the entities of its records: it answers the
// entity-list interfaces itself and forwards them to an inner list made on
// first use (the list class the entity-list factory registers for its
// alias, else the plain TLayerEntityList). It is its own property accessor
// for object paths, handing out accessors of its details, fields and
// handbooks under "Detail", "Field" and "Handbook".
class TLayer : public TEventedObject,
               public virtual ILayer,
               public virtual IImplementator,
               public virtual ILayerVariables,
               public virtual IDelayedConnectionContainer,
               public virtual ILayerEntityListEx,
               public virtual IPropsAccessor,
               protected ILayerCustomizerEvents {
 public:
  ~TLayer() override;

  // A layer over a description made for it; raises "TLayer.Create:
  // ADescription = nil" for nil. systemLayer: opened through the system
  // data access.
  static Ptr<TLayer> Create(const Ptr<ILayerDescription>& description, TLayerOptions options = 0,
                            bool systemLayer = false);
  // A layer copying a prototype (description clone, options, connected
  // controllers, painter clone); not customized. Raises "TLayer.Create:
  // Prototype = nil" for nil. The entity manager may be nil.
  static Ptr<TLayer> Create(const Ptr<ILayer>& prototype, const Ptr<ILayersEntityManager>& entityManager);
  // Connects the reference-correction controller of the details (when a
  // detail field aggregates by link fields) and the delete-caption
  // controller; every copy of a prototype gets them, and so does a layer
  // the layers factory builds anew over a description (option 128).
  void ConnectDetailController();

  // -- IObject
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  std::string ToString() override;
  // A new layer with this one as its prototype, customized with its options.
  Ptr<IObject> Clone() override;

  // The internal name of a property name (Russian names of scripts and
  // object paths to the published names); unknown names come back as given.
  static std::string MapLayerPropName(const std::string& name);

  // -- events
  Ptr<IList> EnumConnectionPoints() override;
  // The delegate of an event, nil when none was made yet.
  Ptr<TLayerControllerDelegate> LayerDelegate(const std::string& eventName);
  // Asks the can-modify-field delegate; true when nobody is connected.
  bool CanModifyField(const std::string& fieldName, bool isCurrentRecord);

  // -- ILayer: customization
  void Customize(TLayerOptions options) override;
  TLayerOptions GetLayerOptions() override { return options_; }
  void SetLayerOptions(TLayerOptions options) override;

  // -- ILayer: open, save (later modules; these raise ENotImplemented)
  void OpenEmpty() override;
  void Open(const Ptr<IVariables>& context, bool calculate) override;
  void Calculate() override;
  // The layer's data exchange: the script procedure "Экспорт" (or "Импорт")
  // of the macro folder "Ресурсы\Макросы\Слои\ЭкспортИмпортДанных", run
  // for this layer with the named values "ExportCode" (or "ImportCode"),
  // "LayerAlias", "LayerContext" and "LayerData" (LayerExchange.cpp).
  void ExportData(int code);
  void ImportData(int code);
  bool CheckData() override;
  void Commit(bool onlyThis) override;
  void Rollback(bool onlyThis) override;
  // Accepts the dataset's cached updates and clears the record-cancel lock.
  void CommitDataUpdates() override;
  void CancelDocumentChange() override;
  void BeginUpdates() override;
  void EndUpdates() override;
  Ptr<ICommitProgress> GetCommitProgress() override { return commitProgress_; }
  void SetCommitProgress(const Ptr<ICommitProgress>& progress) override;
  std::string GetInnerFilter() override { return innerFilter_; }
  // Sets the filter of the dataset too (ApplyFilter).
  void SetInnerFilter(const std::string& filter) override;
  // Copies the layer's rows into target (customized anew with enumerations
  // as strings) with enumeration values (types 8 and 18) shown by name.
  // Raises "TLayer.CalcEnums: в ss требуется TStaticSet" for nil.
  void CalcEnums(TStaticSet* target);
  bool GetDummyDelete() override { return dummyDelete_; }
  // Drops the cached delete queries: the next save asks the builders again.
  void SetDummyDelete(bool value) override {
    dummyDelete_ = value;
    deleteQueries_.reset();
  }
  bool GetOnlyControllingRecords() override { return onlyControllingRecords_; }
  // On: the dataset shows only the records the solve context's records
  // sources mark as controlling (ControlFilterRecord).
  void SetOnlyControllingRecords(bool value) override;
  bool GetCalculated() override { return calculated_; }
  bool GetUpdatesPending() override;
  // The query list of an update kind (2 insert, 4 modify, 8 delete), made
  // by the kind's query-forming event on first use and kept until the
  // dataset reopens; nil for any other kind (LayerCommit.cpp).
  Ptr<IList> GetUpdateQueryList(int kind);

  // -- ILayer: details and caption
  Ptr<ILayer> GetDetail(const std::string& name) override;
  int GetDetailsCount() override;
  std::vector<std::string> GetDetailsNames() override;
  void ClearDetailsList() override;
  // Takes this layer's listeners off a detail that leaves the cache.
  void DisconnectDetailListeners(ILayer& detail);
  Ptr<ILayer> GetCaption() override;
  bool HasChangedDetails() override { return changedDetails_ && changedDetails_->Count() > 0; }
  std::string GetMasterLayerAlias() override { return masterLayerAlias_; }
  void SetMasterLayerAlias(const std::string& alias) override { masterLayerAlias_ = alias; }
  bool GetDeleteDetail() override { return deleteDetail_; }
  void SetDeleteDetail(bool value) override;
  bool Get_IsVirtualDetail() override { return virtualDetail_; }
  void Set_IsVirtualDetail(bool value) override { virtualDetail_ = value; }

  // -- ILayer: entity face
  // The layer's own list face (the inner list is made first).
  Ptr<ILayerEntityList> GetEntityList() override;
  // The inner list, made on first use.
  Ptr<ILayerEntityList> GetList();
  Ptr<ILayersEntityManager> GetEntityManager() override;
  void Set_EntityManager(const Ptr<IInterface>& manager) override;
  void SetOwnerEntityManager(const Ptr<IInterface>& manager) override;
  Ptr<ILayerStub> GetLayerStub() override;

  // -- the list face: forwarded to the inner list (GetLayer answers the
  // layer without making it)
  int Count() override;
  bool Contains(const Variant& v) override;
  Ptr<IIterator> Iterator() override;
  void Clear() override;
  Variant Get(int index) override;
  void Set(int index, const Variant& v) override;
  int Add(const Variant& v) override;
  void Insert(int index, const Variant& v) override;
  void Delete(int index) override;
  int IndexOf(const Variant& v) override;
  bool Remove(const Variant& v) override;
  bool FindByKey(const std::vector<Variant>& keys, Ptr<IEntity>& entity) override;
  bool FindEntity(const std::string& fields, const std::vector<Variant>& values, Ptr<IEntity>& entity) override;
  Ptr<IList> FilterList(const std::string& filter) override;
  Ptr<IList> MatchList(const std::string& fieldName, const std::string& value) override;
  Ptr<IList> ScopeList(const std::vector<Variant>& keys) override;
  int DataChangesCount() override;
  ILayer* GetLayer() override { return this; }
  Ptr<IEntity> CreateRecordAdapter(TRecordBuffer buffer) override;
  bool LocateEntityData(const Ptr<IInterface>& entity) override;
  Ptr<IEntity> GetCurrentRecordAdapter() override;
  Ptr<IEntity> FindRecordEntity(TRecordBuffer buffer) override;

  // -- property accessors of object paths
  using TBaseObject::CheckOverridingAccessor;
  // "Detail", "Field" and "Handbook" (and their Russian names) give a new
  // accessor of the layer's details, of its dataset's fields and of its
  // handbooks (mode 0); other names have none.
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;

  // -- ILayer: parts
  TStaticSet* GetData() override { return data_.get(); }
  Ptr<ILayerDescription> GetDescription() override { return description_; }
  Ptr<ILayerDescription> GetDescriptionEx() override { return extendedDescription_; }
  Ptr<ILayerCustomizer> GetCustomizer() override { return customizer_; }
  Ptr<IVariables> GetContextParams() override { return contextParams_; }
  Ptr<ILayerSolveContext> GetSolveContext() override { return solveContext_; }
  void SetSolveContext(const Ptr<ILayerSolveContext>& context) override { solveContext_ = context; }
  Ptr<IInterface> GetManager() override { return manager_; }
  int GetLayerID() override;
  std::string GetAlias() override;
  bool FromLayerData() override;
  bool IsCalculatedLayer() override;
  bool GetSystemLayer() override { return systemLayer_; }
  TLayerEditMode GetEditMode() override;
  void SetEditMode(TLayerEditMode mode) override;
  Ptr<IInterface> GetSolveInfo() override { return solveInfo_; }
  void SetLayerSolveInfo(const Ptr<IInterface>& info) override;
  // Override of the layer-data-class test: 0 none, above 0 yes, below 0 no.
  void SetLayerDataClassOverride(int value) { layerDataClassOverride_ = static_cast<std::int16_t>(value); }

  // -- ILayer: painter
  bool HasPainter() override { return static_cast<bool>(painter_); }
  Ptr<IInterface> GetPainterObj() override;

  // -- ILayer: attributes
  Variant Get_Attribute(const std::string& name) override;
  void Set_Attribute(const std::string& name, const Variant& value) override;

  // -- ILayerVariables
  Variant Get_VariableValue(const std::string& name) override;
  void Set_VariableValue(const std::string& name, const Variant& value) override;
  bool CheckVariable(const std::string& name) override;
  std::string GetVariableNames() override;

  // -- IDelayedConnectionContainer
  bool AddDelayedConnectionOnEvent(const Ptr<IDelayedConnection>& connection) override;
  bool PerformConnectionOnEvent(IParamValues* params, const Ptr<IDelayedConnection>& connection) override;

  // -- implementator face
  // The automation adapter of the layer, made by the LayersMan that the
  // manager's project offers; the layer itself when the project offers none.
  Variant GetImplementator() override;
  // The layer itself.
  Variant GetObject() override { return Variant(Ptr<IInterface>(static_cast<ILayer*>(this))); }

  // Nested-detail settings (rows of the extended description) applied to
  // a detail created for the path.
  void ProcessExtendedDescription(ILayer& detail, const std::string& path);

  // -- opening (LayerOpen.cpp)
  // Re-customizes the dataset for the context's "$Version.Контекст" (and
  // back once it is gone) and takes "$System.OverrideLayerDataClass".
  void RecustomizeDataForContext();
  // Asks the condition events and builds the SELECT's filter and joins
  // (values bound) without opening.
  void BuildQueryFilter(const Ptr<IVariables>& context, TSqlCondition& joins, TSqlCondition& filter);
  // The SQL grouping of the context: "$GroupBy.Fields" and the fields
  // marked "$Layer.<field>.Группировать"; aggregates from
  // "$Layer.<field>.Агрегат" (nil when none).
  void BuildGroupClause(const Ptr<IVariables>& context, std::string& groupFields, Ptr<IVariables>& aggregates);
  // The dataset's filter := the inner filter.
  void ApplyFilter();
  // The calculation: "ВычислениеСлоя", the pipeline the handlers of
  // "ФормированиеОписанияКонвейераДляВычисленияНаСлое" describe, then
  // "ПослеВычисленияСлоя". controlSourceUsed: the pipeline's answer.
  void Calculate(const Ptr<ILayer>& controlSource, const Ptr<TInterfaceMap>& sourceLayers, bool consistAnalizeMode,
                 bool& controlSourceUsed);
  void Calculate(const Ptr<ILayer>& controlSource, bool& controlSourceUsed, bool consistAnalizeMode);
  // The record filter of SetOnlyControllingRecords.
  bool ControlFilterRecord(TStaticSet& dataSet, TRecordBuffer buffer);

  // -- details of the records (LayerDetails.cpp)
  // The detail of the current record. mode 0: made once and cached under
  // the record's detail key; 1: a new uncached detail with its link fields
  // shown and no listeners; other values: uncached, without change hooks.
  Ptr<ILayer> GetDetail(const std::string& name, int mode, bool byOldValues);
  // The cached detail of the record in a buffer of the dataset (made, with
  // the layer standing on that record meanwhile, when missing).
  Ptr<ILayer> GetDetailBuf(std::int32_t buffer, const std::string& name, bool byOldValues);
  // The cached detail or nil; never creates.
  Ptr<ILayer> GetDetailByID(int id, const std::string& name);
  // Drops a cached detail; raises when it holds unsaved changes.
  void DeleteDetailByID(int id, const std::string& name);
  // Creates and opens a detail for the current record (nil: no such detail field).
  virtual Ptr<ILayer> CreateDetail(const std::string& name, int mode, bool byOldValues);
  // The creation events of a detail, on this layer and every caption above.
  virtual void OnCreateDetail(const std::string& name, ILayer& detail, const Ptr<IVariables>& context);
  void OnCreateDetailView(ILayer& detail, const Ptr<IInterface>& view);
  // Which detail tabs a view shows ("*": all).
  std::string VisibleDetailTabs();
  // Detail field names joined by ","; kinds: bit k selects AggregationType
  // k + 1 (0: every detail field).
  std::string GetDetailsNamesText(int kinds);
  int GetRecordFieldsCount();
  // The link entries of a detail (IDetailRefFieldInfo items) without
  // creating it; nil when the name is no detail field.
  Ptr<IList> GetDetailLinkInfo(const std::string& name);
  std::string FindDetailRefName(ILayerDescription& detailDescription, const std::string& linkName, int fieldType);
  Ptr<IList> FindDetailRefFields(ILayerDescription& detailDescription, const std::string& refName,
                                 bool hideLinkFields, ILayer* detail = nullptr);
  // Caption side: the links of a cached detail and its record identifier.
  Ptr<IList> FindDetailRefFields(ILayer& detail, int& recordId);
  // The name (upper case) and record identifier under which a detail is
  // cached; false when it is not.
  bool FindCurrentDetailName(const ILayer* detail, int& id, std::string& name);
  static void ExtractDetailName(const std::string& key, int& id, std::string& name);
  // The detail key: "<ID>_<NAME>", or "0,<role-1 values>_<NAME>" for a new
  // record (data given: its current record supplies the values).
  std::string FormatDetailID(int id, TStaticSet* data, const std::string& name);
  // Detail field name -> cached detail of the record.
  Ptr<TInterfaceMap> GetCurrentDetailsMap(int id);
  // Moves the details of a new record to the key of its new identifier.
  void RegenerateDetailID();
  // Pending changes here, in edit, or in any cached detail below. Errors
  // while walking the details pass to the caller.
  bool GetUpdatesPendingAll();
  bool HasChangedDetails(const std::string& path, int id);
  void CancelCurrentDetailsUpdate();
  // The changed details (the ones the save writes after the own records).
  std::vector<Ptr<ILayer>> ChangedDetails();
  // Save of the changed details, called by Commit after the own records:
  // for each changed detail in order the layer stands on its record, calls
  // before (may be empty), then the detail's Commit(true). An error goes to
  // onError when given (true: gathered, go on), else passes on.
  void CommitChangedDetails(const std::function<void(ILayer& detail, int index, int count)>& before,
                            const std::function<bool(ILayer& detail, const std::exception& error)>& onError);
  // Rollback(true) of every changed detail; the list is emptied.
  void RollbackChangedDetails();
  // Undoes the in-memory writes of caption system fields into stored detail
  // records made during a save that then failed (Commit calls it on its
  // failure path; CommitDataUpdates accepts them).
  void RestoreDetailSystemFields();

  // -- caption side (LayerCaption.cpp)
  // Re-filters an opened detail in memory for the current record.
  void FilterDetailForCaption(ILayer& detail, const std::string& name);
  // Stands on the record that owns a cached detail.
  bool LocateForDetail(ILayer& detail);
  // The handbook layer of a field (through the customizer's seam).
  Ptr<ILayer> GetHandbookForRecord(const std::string& fieldName, bool& located);
  Ptr<IController> GetDetailConditionController();
  // The list of changed details (nil for a layer made without a prototype).
  Ptr<IList> GetChangedDetailsList() { return changedDetails_; }
  // State the save keeps for the system fields it wrote into details.
  Ptr<IInterface>& DetailSyncState() { return detailSync_; }
  bool HasDetailCache() const { return static_cast<bool>(details_); }

  // -- texts, extended context, hints and small faces (LayerTexts.cpp)
  // The text with the extended context's values put in for its markers,
  // comment nodes and conditional nodes.
  std::string ReplaceConstsInText(const std::string& text);
  // A copy of the context completed by "ПолучитьРасширенныйКонтекстСлоя".
  Ptr<IVariables> GetExtendedContext();
  // The first extended context made, kept while the layer lives.
  Ptr<IVariables> GetCachedExtendedContext();
  // The hint of a grid cell (kind 0 a field, 3 a handbook value); empty
  // when no handler is connected or the handler left the text alone.
  std::string GetCustomCellHint(const std::string& fieldName, const std::string& text, const Ptr<IInterface>& source,
                                int kind);
  // The layer's adapter for outside clients (nil while the project offers
  // none) and its release, which closes the update bracket.
  Ptr<IInterface> GetObjectAdapterItf();
  void ReleaseObjectAdapterItf();
  // The cached details of the current record in detail-name order (nil
  // without cached details) and the cache keys, each followed by a blank.
  Ptr<IList> GetInternalObjects();
  std::string GetInternalObjectsName();
  std::string GetInternalObjectName();
  // The additional customizers of the layer.
  Ptr<IList> GetCustomizers() { return customizers_; }

  // -- record links (LayerRecordLinks.cpp)
  // The layer's record-links layer; made (and opened with the links that
  // touch this layer) when create is set; nil while the dataset is closed.
  Ptr<ILayer> GetRecordLinks(bool create);
  // Links records of this layer with records of another: other is a host
  // variables object with explicit identifiers, a layer or a dataset
  // adapter. Flags: 1 reverse, 2 one to many, 4 many to one. True when a
  // new link row was made.
  bool LinkRecord(const Ptr<IInterface>& other, int linkType, std::uint8_t flags, const std::string& keys);
  // The record-links layer held (nil when none); never creates.
  Ptr<ILayer> HeldRecordLinks() const { return recordLinks_; }
  void ReleaseRecordLinks() { recordLinks_ = nullptr; }

  // Published fields.
  bool CaseSensitive = false;
  std::string CaptionAliasField;

 protected:
  TLayer() = default;
  // A new empty object of the layer's own class (Clone makes copies through it).
  virtual Ptr<TLayer> NewEmptyLayer() const;

  // The work of Commit without its events and bracket: the records
  // (deletions first), the changed details, the joined layers and the
  // record links (LayerCommit.cpp).
  virtual void InternalCommit();

  // Construction steps (see Create).
  virtual void Init();
  virtual void InitFromDescription(const Ptr<ILayerDescription>& description, TLayerOptions options, bool systemLayer);
  virtual void InitFromPrototype(const Ptr<ILayer>& prototype, const Ptr<ILayersEntityManager>& entityManager);

  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

  // The customizer's callbacks.
  void StdValidate(TField& field) override;
  void StdFieldChange(TField& field) override;
  void StdBeforeOperation(TStaticSet& dataSet, int code) override;
  void StdAfterOperation(TStaticSet& dataSet, int code) override;
  void NewRecord(TStaticSet& dataSet) override;

  // Cancels an insert in progress, releases the entity list and an own
  // entity manager, then the evented object's part.
  void DoFinalize() override;

  void CreateExtendedDescription();
  // A controller of a role, made on first use through the service hooks.
  Ptr<IController> RoleController(TLayerControllerRole role);
  // The work of Rollback without its events (LayerOpen.cpp).
  virtual void InternalRollback();
  Ptr<IParamValues> OptionsBag(TLayerOptions options) const;
  void FireWithDataSet(const char* eventName, TStaticSet& dataSet);

 private:
  friend class TLayerStub;
  // The accessor of a kind from the behaviour's hook; raises naming the
  // missing hook when it is not installed.
  Ptr<IPropsAccessor> accessorFor(const std::string& kind, int mode);
  // The inner list as the extended list (raises when the registered list
  // class lacks it).
  Ptr<ILayerEntityListEx> innerListEx();

  Ptr<ILayerDescription> description_;
  Ptr<ILayerDescription> extendedDescription_;
  Ptr<ILayerCustomizer> customizer_;
  Ptr<TStaticSet> data_;
  bool dummyDelete_ = false;
  std::string innerFilter_;
  Ptr<IVariables> contextParams_;
  Ptr<ILayerSolveContext> solveContext_;
  bool calculated_ = false;
  Ptr<IInterface> manager_;
  TLayerOptions options_ = 0;
  bool onlyControllingRecords_ = false;
  Ptr<IList> insertQueries_, modifyQueries_, deleteQueries_;
  bool inRollback_ = false;
  bool deleteDetail_ = false;
  Ptr<TInterfaceMap> details_;
  Ptr<IList> changedDetails_;
  Ptr<IController> roleControllers_[8];
  std::string masterLayerAlias_;
  Ptr<TCanModifyFieldDelegate> canModifyField_;
  // The delayed connections this layer runs on its events. They name the
  // layer without counting it; when it goes they are finalized, so a copy
  // of the layer that shares them on its own events runs nothing.
  std::vector<Ptr<IObject>> delayedConnections_;
  // The manager that made the layer: a checked handle, since the manager
  // keeps the layer and may go first.
  TEntityManagerAnchorRef ownerEntityManager_;
  Ptr<ILayersEntityManager> entityManager_;
  Ptr<ILayerEntityList> entityList_;
  bool systemLayer_ = false;
  bool ownEntityManager_ = false;
  Ptr<TLayerStub> stub_;
  Ptr<IInterface> solveInfo_;
  bool virtualDetail_ = false;
  bool versionRecustomized_ = false;
  Ptr<IList> customizers_;
  Ptr<IVariables> variables_;
  std::int16_t layerDataClassOverride_ = 0;
  Ptr<IInterface> painter_;
  bool destroying_ = false;
  Ptr<IVariables> cachedExtendedContext_;
  Ptr<ILayer> recordLinks_;
  Ptr<IInterface> detailSync_;  // undo log of system fields written into details (DetailSync.cpp)
  Ptr<ICommitProgress> commitProgress_;  // progress window of the save (LayerCommit.cpp)
};

// The registration routine of the unit: registers the condition
// constructor "DocumentConditions.ConditionConstructor" and lets the
// attribute validators reach a layer's description.
void InitModule_uLayer();

}  // namespace vt
