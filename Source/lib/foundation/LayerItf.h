#pragma once
// Interfaces of a live layer: ILayer (what every subsystem calls on a layer),
// the layer customizer (ILayerCustomizer, which builds the dataset's fields
// and reports dataset operations back to the layer), the layer stub (a weak
// handle), the entity manager a layer reports to, the field handle that
// event bags carry in place of a field object, the layer options and the
// seams through which later modules plug their objects into every layer.
// Light header: the object model, the evented object and forward
// declarations only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"
#include "lib/foundation/DelayedConnectionItf.h"
#include "lib/foundation/EntityItf.h"

namespace vt {

class TStaticSet;
class TField;
class TInterfaceMap;
class TInterfaceListEx;
struct IList;
struct IVariables;
struct IController;
struct ILayerDescription;
struct ILayer;
struct ICommitProgress;     // progress window of a save (CommitProgressItf.h)
struct IDataSetFieldRef;    // a field carried in a bag (AppliedTypes.h)
struct IPropsAccessor;      // property accessor of object paths (PropsAccessor.h)

// ---------------------------------------------------------------------------
// Layer options: a one-byte set. Each bit is also passed to the
// customization events under its bag name.
using TLayerOptions = std::uint8_t;
enum TLayerOptionBit : std::uint8_t {
  lobNoLinkedFields = 1,     // "НеСоздаватьСвязанныеПоля"
  lobEnumsAsStrings = 2,     // "СоздатьПеречисленияКакСтроку"
  lobClsLevelFields = 4,     // "СоздатьПоляОбобщенияКлассификаторов"
  lobNoCrossConversion = 8,  // "НеВыполнятьКроссПреобразование"
};
// Bag names of the four option bits, bit 0 first.
extern const char* const kLayerOptionNames[4];

// Edit mode of a layer (kept by its customizer).
using TLayerEditMode = std::uint8_t;

// Integer column of every layer dataset in which entity lists keep the
// entity made for each record.
inline constexpr const char* kEntityIndexField = "$EntityIndex";

// Bag names used by the layer's events.
inline constexpr const char* kLayerParam = "Слой";             // the layer (ILayer)
inline constexpr const char* kDataSetParam = "НаборДанных";    // the dataset (TStaticSet as its object)
inline constexpr const char* kFieldParam = "Поле";             // the field (IDataSetFieldRef)
inline constexpr const char* kFieldNameParam = "ИмяПоля";      // the field's name
inline constexpr const char* kEventNameParam = "$EventName";   // name of the event fired
inline constexpr const char* kPumpDataParam = "Данные";        // pumped dataset (TStaticSet)
inline constexpr const char* kPumpIndexParam = "ИндексЗаписи";
inline constexpr const char* kPumpCountParam = "КоличествоЗаписей";

// ---------------------------------------------------------------------------
// A dataset field as event bags carry it (entry "Поле"): an
// IDataSetFieldRef (AppliedTypes.h) that holds a counted reference to the
// field's dataset and finds the field by name, so a handler never reaches a
// field whose dataset is gone (GetField then answers nil).
Ptr<IDataSetFieldRef> NewLayerFieldRef(TField& field);
// The field a bag entry holds; nil when absent or gone.
TField* FieldFromBag(IParamValues* params, const std::string& name = kFieldParam);
// The dataset a bag entry holds (the TStaticSet object); nil when absent.
TStaticSet* DataSetFromBag(IParamValues* params, const std::string& name = kDataSetParam);

// ---------------------------------------------------------------------------
// What a customizer reports back to its layer. The layer implements it and
// hands itself over (uncounted; the layer clears it before it goes).
struct ILayerCustomizerEvents {
  virtual void StdValidate(TField& field) = 0;
  virtual void StdFieldChange(TField& field) = 0;
  // Operation codes: 0 cancel edit, 1 no event, 3 insert, 4 edit, 5 delete,
  // 7 post, 8 cursor move, 13 filter, 16 cancel the changes of a record.
  virtual void StdBeforeOperation(TStaticSet& dataSet, int code) = 0;
  virtual void StdAfterOperation(TStaticSet& dataSet, int code) = 0;
  // A new record was started in the dataset (before "after insert").
  virtual void NewRecord(TStaticSet& dataSet) = 0;

 protected:
  ~ILayerCustomizerEvents() = default;
};

// The customizer of a layer: builds the layer dataset's fields for a set of
// options and reports the dataset's operations to the layer. The behaviour
// subsystem supplies the full customizer; TMinimalLayerCustomizer
// (LayerCustomizer.h) is the built-in one.
struct ILayerCustomizer : virtual IInterface {
  virtual void SetEvents(ILayerCustomizerEvents* events) = 0;
  // The layers manager (may be nil).
  virtual void SetManager(Ptr<IInterface> manager) = 0;
  // Builds the dataset's fields for the options (the dataset is closed
  // first) and attaches the dataset's hooks; adds the integer column
  // "$EntityIndex" to every layer dataset.
  virtual void CustomizeData(TStaticSet& data, TLayerOptions options) = 0;
  // Re-customizes after the applied types changed; neededFields: names
  // separated by ";" (empty: all).
  virtual void CustomizeDataUpdate1(TStaticSet& data, TLayerOptions options, const std::string& neededFields) = 0;
  // The query manager of the layer's data access (nil when none).
  virtual Ptr<IInterface> GetQueryManager() = 0;
  virtual TLayerEditMode GetEditMode() = 0;
  virtual void SetEditMode(TLayerEditMode mode) = 0;
  // While set, cancelling the changes of one record is refused.
  virtual bool GetRecordCancelLock() = 0;
  virtual void SetRecordCancelLock(bool locked) = 0;
  // Linked-field information of a field; nil when the field has none.
  virtual Ptr<IInterface> GetLinkedFieldInfo(const std::string& fieldName) = 0;
};

// What the full customizer of the behaviour adds: lock fields, record locks,
// identifiers of new records and default values.
struct IRightInfo;
struct ILayerCustomizerEx : virtual ILayerCustomizer {
  virtual Ptr<ILayerDescription> GetDescription() = 0;
  virtual bool GetLockFieldsEditable() = 0;
  virtual void SetLockFieldsEditable(bool value) = 0;
  // The edit permissions are those of ILayerCustomizerServices.
  // Whether the current record of the dataset is locked ("LockFlag", else "Lock").
  virtual bool LockRecord(TStaticSet* data) = 0;
  // "ID" of the current record from the shared generator "G_Shared".
  virtual void FillID(TStaticSet& data) = 0;
  virtual std::int64_t GetGenValue(const std::string& generatorName, int step) = 0;
  // Temporary negative identifiers for the records without one.
  virtual void GenerateID(TStaticSet& data) = 0;
  virtual void FillDefaultValues(TStaticSet& data) = 0;
  virtual void FillDefaultValuesForAll(TStaticSet& data) = 0;
  virtual Ptr<IRightInfo> GetRightInfo() = 0;
};

// ---------------------------------------------------------------------------
// A weak handle to a layer: other objects hold it without keeping the
// layer alive. GetLayer answers nil once the layer is destroyed.
struct ILayerStub : virtual IObject {
  virtual Ptr<ILayer> GetLayer() = 0;
  virtual bool LayerGone() = 0;
};

// The entity manager a layer belongs to (full manager: a later module).
struct ILayersEntityManager : virtual IInterface {
  virtual Ptr<ILayerEntityListEx> GetEntities(const std::string& alias) = 0;
  virtual Ptr<IList> SelectEntities(const std::string& alias, const Variant& context) = 0;
  virtual void RegisterExternalLayer(ILayerStub* stub) = 0;
  virtual void NotifyUnsavedChanges(ILayerStub* stub) = 0;
  virtual Ptr<ILayer> GetCachedData(const std::string& alias, const Variant& context) = 0;
  virtual void RefreshCache(const std::string& alias) = 0;
  virtual Ptr<ILayer> FindCachedData(const std::string& alias, const Variant& context) = 0;
  virtual void PutDataToCache(const std::string& alias, const Variant& context, const Ptr<ILayer>& layer) = 0;
  virtual void RefreshIfNeeded() = 0;
};

// Calculation context of a layer: the source and control layers of one
// calculation (TLayerSolveContext, SolveContext.h).
struct ILayerSolveContext : virtual IInterface {
  // The source layer registered under exactly that name (no case folding:
  // sources are registered under upper-cased names); nil when none.
  virtual Ptr<ILayer> GetSourceLayer(const std::string& name) = 0;
  virtual Ptr<ILayer> GetSourceLayerByIndex(int index) = 0;
  virtual Ptr<TInterfaceMap> GetSourceLayers() = 0;
  // The work dataset offered to the solver (cached updates).
  virtual TStaticSet* GetData() = 0;
  virtual Ptr<TInterfaceListEx> GetControlSources() = 0;
  virtual void SetControlSources(const Ptr<TInterfaceListEx>& list) = 0;
  virtual Ptr<ILayer> GetControlSource(int index) = 0;
  // Source layers into which control results are grouped back, each under
  // the keys ("A=B,C") that match its rows with the control data.
  virtual Ptr<TInterfaceMap> GetControlBackGroup() = 0;
  virtual bool GetConsistAnalizeMode() = 0;
  virtual void SetConsistAnalizeMode(bool value) = 0;
  // Source and calculated records of the consistency analysis; made on
  // demand while the analysis mode is on, else nil.
  virtual TStaticSet* GetRecordsSources() = 0;
  virtual std::int32_t GetSolverValue() = 0;
  virtual void SetSolverValue(std::int32_t value) = 0;
  // Registers the layer under the upper-cased name unless one is there.
  virtual void AddSourceLayer(const Ptr<ILayer>& layer, const std::string& name) = 0;
  virtual bool IsControlSource(ILayer* layer) = 0;
  virtual void ClearSourceLayersList() = 0;
  // Groups the control results in data (a TStaticSet) back into the
  // back-group layers, down the chain of their own solve contexts.
  virtual void DoControlBackGroup(IInterface* data) = 0;
};

// Variables of a layer kept apart from its context.
struct ILayerVariables : virtual IInterface {
  virtual Variant Get_VariableValue(const std::string& name) = 0;
  virtual void Set_VariableValue(const std::string& name, const Variant& value) = 0;
  virtual bool CheckVariable(const std::string& name) = 0;
  // Names joined by "," in the object's order.
  virtual std::string GetVariableNames() = 0;
};

// ---------------------------------------------------------------------------
// The live layer. Operations marked "later" belong to modules still to come
// (open, save, details, caption, calculation, painter); the built-in layer
// raises ENotImplemented for them or answers the least that makes sense.
struct ILayer : virtual IEventedObject {
  // -- customization
  virtual void Customize(TLayerOptions options) = 0;
  virtual TLayerOptions GetLayerOptions() = 0;
  // Re-customizes unless the change is in bit 0 only.
  virtual void SetLayerOptions(TLayerOptions options) = 0;

  // -- open, save (later)
  virtual void OpenEmpty() = 0;
  virtual void Open(const Ptr<IVariables>& context, bool calculate) = 0;
  virtual void Calculate() = 0;
  virtual bool CheckData() = 0;
  virtual void Commit(bool onlyThis) = 0;
  virtual void Rollback(bool onlyThis) = 0;
  virtual void CommitDataUpdates() = 0;
  virtual void CancelDocumentChange() = 0;
  virtual void BeginUpdates() = 0;
  virtual void EndUpdates() = 0;
  virtual std::string GetInnerFilter() = 0;
  virtual void SetInnerFilter(const std::string& filter) = 0;
  virtual bool GetDummyDelete() = 0;
  virtual void SetDummyDelete(bool value) = 0;
  virtual bool GetOnlyControllingRecords() = 0;
  virtual void SetOnlyControllingRecords(bool value) = 0;
  virtual bool GetCalculated() = 0;
  virtual bool GetUpdatesPending() = 0;
  // The progress window of the running save (the layer's own or its
  // master's); setting another one first ends the one the layer made.
  virtual Ptr<ICommitProgress> GetCommitProgress() = 0;
  virtual void SetCommitProgress(const Ptr<ICommitProgress>& progress) = 0;

  // -- details and caption (later, except the list clearing)
  virtual Ptr<ILayer> GetDetail(const std::string& name) = 0;
  virtual int GetDetailsCount() = 0;
  virtual std::vector<std::string> GetDetailsNames() = 0;
  virtual void ClearDetailsList() = 0;
  virtual Ptr<ILayer> GetCaption() = 0;
  virtual bool HasChangedDetails() = 0;
  virtual std::string GetMasterLayerAlias() = 0;
  virtual void SetMasterLayerAlias(const std::string& alias) = 0;
  virtual bool GetDeleteDetail() = 0;
  virtual void SetDeleteDetail(bool value) = 0;
  virtual bool Get_IsVirtualDetail() = 0;
  virtual void Set_IsVirtualDetail(bool value) = 0;

  // -- entity face
  virtual Ptr<ILayerEntityList> GetEntityList() = 0;
  virtual Ptr<ILayersEntityManager> GetEntityManager() = 0;
  virtual void Set_EntityManager(const Ptr<IInterface>& manager) = 0;
  virtual void SetOwnerEntityManager(const Ptr<IInterface>& manager) = 0;
  virtual Ptr<ILayerStub> GetLayerStub() = 0;

  // -- what the layer is made of
  virtual TStaticSet* GetData() = 0;
  virtual Ptr<ILayerDescription> GetDescription() = 0;
  // Nested-detail field settings moved out of the description; nil when none.
  virtual Ptr<ILayerDescription> GetDescriptionEx() = 0;
  virtual Ptr<ILayerCustomizer> GetCustomizer() = 0;
  virtual Ptr<IVariables> GetContextParams() = 0;
  virtual Ptr<ILayerSolveContext> GetSolveContext() = 0;
  virtual void SetSolveContext(const Ptr<ILayerSolveContext>& context) = 0;
  // The layers manager (the object factory's "TLayersManager"); may be nil.
  virtual Ptr<IInterface> GetManager() = 0;
  // The description's identifier, -1 without a description.
  virtual int GetLayerID() = 0;
  virtual std::string GetAlias() = 0;
  virtual bool FromLayerData() = 0;
  virtual bool IsCalculatedLayer() = 0;
  virtual bool GetSystemLayer() = 0;
  virtual TLayerEditMode GetEditMode() = 0;
  virtual void SetEditMode(TLayerEditMode mode) = 0;
  // Calculation description of the layer (owned by the layer once set).
  virtual Ptr<IInterface> GetSolveInfo() = 0;
  virtual void SetLayerSolveInfo(const Ptr<IInterface>& info) = 0;

  // -- painter
  virtual bool HasPainter() = 0;
  // Made on first use through LayerServiceHooks().NewPainter; nil when no
  // painter module is installed.
  virtual Ptr<IInterface> GetPainterObj() = 0;

  // -- attributes: field values of the current record; dotted names walk
  // reference fields through their handbooks.
  virtual Variant Get_Attribute(const std::string& name) = 0;
  virtual void Set_Attribute(const std::string& name, const Variant& value) = 0;

  // Typed helpers.
  Ptr<ILayerCustomizer> Customizer() { return GetCustomizer(); }
};

// ---------------------------------------------------------------------------
// Controllers a layer makes for itself on first use (their classes belong
// to the detail, caption and reference-correction modules).
enum class TLayerControllerRole : int {
  DetailChangeHook,          // on details: after accept, delete, record cancel, "ДетальИзменена"
  DeleteCaption,             // "ДоУдаленияЗаписи" while DeleteDetail is on
  DetailNewRecordListener,   // "НоваяЗапись" of details
  DetailSystemFieldListener, // "НоваяЗапись" of details
  CaptionListener,           // "ПолучитьСлойЗаголовка" of details
  DetailCondition,           // "ДобавлениеПараметровВКонтектСлоя" of details
  EmptyDetailForNewDocument,
  ReferenceCorrect,          // a new one per layer with detail fields of aggregation type 2
};

// Seams through which later modules plug their objects into every layer.
// Each is optional; an unset seam leaves the built-in behaviour.
struct TLayerServiceHooks {
  // A controller of a role for the layer; nil: the layer goes without it.
  std::function<Ptr<IController>(ILayer& layer, TLayerControllerRole role)> NewLayerController;
  // The customizer of a new layer (default: the built-in minimal customizer).
  std::function<Ptr<ILayerCustomizer>(ILayer& layer)> NewCustomizer;
  // Runs a script procedure of a macro folder for a layer (the solver's
  // CallMacrosForLayer). Unset: the layers manager's script executor runs
  // it directly.
  std::function<void(ILayer* layer, const Ptr<IVariables>& values, const std::string& folder,
                     const std::string& procedure)>
      CallMacrosForLayer;
  // The inner entity list of a layer whose alias the entity-list factory
  // "Vozadi.EntityListFactory" does not know. Unset: the plain
  // TLayerEntityList over the layer.
  std::function<Ptr<ILayerEntityList>(ILayer& layer)> NewEntityList;
  // A private entity manager for a layer that has none.
  std::function<Ptr<ILayersEntityManager>(ILayer& layer)> NewOwnEntityManager;
  // The painter of a layer (GetPainterObj) and a clone of it for a copy.
  std::function<Ptr<IInterface>(ILayer& layer)> NewPainter;
  std::function<Ptr<IInterface>(const Ptr<IInterface>& painter, ILayer& newLayer)> ClonePainter;
  // Property accessors for "Detail", "Field" and "Handbook" (mode 0 or 1),
  // installed by the layer behaviour (uLayerHelpers). Unset: a layer asked
  // for one of them raises, naming what is missing.
  std::function<Ptr<IPropsAccessor>(ILayer& layer, const std::string& kind, int mode)> NewAccessor;
};
TLayerServiceHooks& LayerServiceHooks();

}  // namespace vt
