#pragma once
// The accounting register: running totals per combination of dimension
// values, accounting date and register state, kept as a journal of delta
// records in an ordinary layer (the storage layer). A register is a layer
// to everyone else: it opens the journal grouped into an in-memory data
// layer, its save appends the differences as new delta records, Collapse
// compacts the deltas of a date range, and ImportData turns documents of
// another layer into changes of the totals.
//
//   Ptr<ILayer> reg;
//   manager->CreateLayer(Variant("Демо.РегистрРасходов"), reg);  // by the register's alias
//   reg->Open(context, false);                                 // totals by the default dimensions
//   ... edit sums in reg->GetData() ...
//   reg->Commit(false);                                        // delta records appended
//
// Registers are made by the layer factory "System.Vozadi" when a name is the
// "Алиас" of exactly one record of "Платформа.Слои.Регистры.Регистры"
// (InitModule_uLayerRegister fills the factory's register hooks).

#include <map>
#include <set>
#include <string>

#include "lib/com/LayerAdapters.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/LayerDef.h"
#include "lib/foundation/PropsAccessor.h"
#include "lib/layer/LayerItf.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"

VT_INTERFACE_ID(vt::ILayerRegisterDef, "{6E09863F-368B-4A24-9830-E2530FCA5671}")

namespace vt {

class TStaticSet;
class TField;
class TLayerRegisterDimensionImpl;
class TLayerRegisterImportDef;

// The register's own face beyond the layer: import (ImportData) and the
// current data for an import (GetCurrentData) come with the internal face
// the automation adapter serves; the definition, the index recalculation
// and the collapse of a date range follow in this order.
struct ILayerRegister : virtual ILayerRegisterInternal {
  virtual Ptr<ILayerRegisterDef> GetRegDescription() = 0;
  // Renumbers the dimension indexes of the storage; the number of records
  // changed.
  virtual int RecalculateIndexes() = 0;
  // Replaces the deltas of a date range (integer dates yyyymmdd) by one
  // record per combination; how many records fewer the storage holds.
  virtual int Collapse(int dateFrom, int dateTo) = 0;
};

// Register flags.
enum TLayerRegisterFlag : int {
  lrfRewriteStorage = 1,  // the next save deletes the whole storage first
  lrfVoided = 2,          // current content voided by an import since the last save
  lrfExtraGrouping = 4,   // opened with extra grouping: saving refused
};

class TLayer_Register : public TEventedObject,
                        public virtual ILayer,
                        public virtual ILayerRegister,
                        public virtual IImplementator,
                        public virtual ILayerVariables,
                        public virtual IPropsAccessor {
 public:
  // Raises "Регистр X имеет такой же алиас, как и его слой хранения
  // данных!" when the register's alias equals its storage alias (ignoring
  // case), and the layers manager's error when the storage layer cannot
  // be made.
  static Ptr<TLayer_Register> Create(const Ptr<ILayerRegisterDef>& definition, TLayerOptions options);
  ~TLayer_Register() override;

  // -- IObject
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override {
    TEventedObject::Set_PropValue(name, value);
  }
  Ptr<IList> EnumProps() override;
  // "Field" ("Поле") reads the data layer's fields, "Detail"
  // ("Детализация") the register's details (none).
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  std::string ToString() override;
  // A new, unopened register over the same definition.
  Ptr<IObject> Clone() override;
  Ptr<IList> EnumConnectionPoints() override;

  // -- ILayerRegister
  bool ImportData(const Ptr<ILayer>& layer, int importType) override;
  void GetCurrentData(const Ptr<IVariables>& context, int importType) override;
  Ptr<ILayerRegisterDef> GetRegDescription() override { return definition_; }
  int RecalculateIndexes() override;
  int Collapse(int dateFrom, int dateTo) override;

  // The index of the combination of a dimension's values in the current
  // record of data (1 + the largest known for a new combination).
  int GetDimensionIndex(TStaticSet& data, TLayerRegisterDimensionImpl& dimension);
  // The name of a document state (cached per code).
  std::string GetStateName(int code);
  int GetFlags() const { return flags_; }
  Ptr<ILayer> StorageLayer() const { return storage_; }
  Ptr<ILayer> DataLayer() const { return data_; }

  // -- ILayer: customization
  void Customize(TLayerOptions options) override;
  TLayerOptions GetLayerOptions() override;
  void SetLayerOptions(TLayerOptions) override {}

  // -- ILayer: open, save
  void OpenEmpty() override;
  void Open(const Ptr<IVariables>& context, bool calculate) override;
  void Calculate() override;
  bool CheckData() override;
  void Commit(bool onlyThis) override;
  void Rollback(bool onlyThis) override;
  void CommitDataUpdates() override;
  void CancelDocumentChange() override;
  void BeginUpdates() override;
  void EndUpdates() override;
  std::string GetInnerFilter() override;
  void SetInnerFilter(const std::string& filter) override;
  bool GetDummyDelete() override;
  void SetDummyDelete(bool value) override;
  bool GetOnlyControllingRecords() override;
  void SetOnlyControllingRecords(bool value) override;
  bool GetCalculated() override;
  bool GetUpdatesPending() override;
  Ptr<ICommitProgress> GetCommitProgress() override;
  void SetCommitProgress(const Ptr<ICommitProgress>& progress) override;

  // -- ILayer: a register has no details
  Ptr<ILayer> GetDetail(const std::string&) override { return nullptr; }
  int GetDetailsCount() override { return 0; }
  std::vector<std::string> GetDetailsNames() override { return {}; }
  void ClearDetailsList() override {}
  Ptr<ILayer> GetCaption() override;
  bool HasChangedDetails() override { return false; }
  std::string GetMasterLayerAlias() override { return masterAlias_; }
  void SetMasterLayerAlias(const std::string& alias) override { masterAlias_ = alias; }
  bool GetDeleteDetail() override { return false; }
  void SetDeleteDetail(bool) override {}
  bool Get_IsVirtualDetail() override { return false; }
  void Set_IsVirtualDetail(bool) override {}

  // -- ILayer: entity face
  Ptr<ILayerEntityList> GetEntityList() override { return nullptr; }
  Ptr<ILayersEntityManager> GetEntityManager() override { return nullptr; }
  void Set_EntityManager(const Ptr<IInterface>& manager) override;
  void SetOwnerEntityManager(const Ptr<IInterface>&) override {}
  Ptr<ILayerStub> GetLayerStub() override { return nullptr; }

  // -- ILayer: parts
  TStaticSet* GetData() override;
  Ptr<ILayerDescription> GetDescription() override { return description_; }
  Ptr<ILayerDescription> GetDescriptionEx() override;
  Ptr<ILayerCustomizer> GetCustomizer() override;
  Ptr<IVariables> GetContextParams() override { return context_; }
  Ptr<ILayerSolveContext> GetSolveContext() override;
  void SetSolveContext(const Ptr<ILayerSolveContext>& context) override;
  Ptr<IInterface> GetManager() override;
  int GetLayerID() override;
  std::string GetAlias() override;
  bool FromLayerData() override;
  bool IsCalculatedLayer() override;
  bool GetSystemLayer() override { return false; }
  TLayerEditMode GetEditMode() override;
  void SetEditMode(TLayerEditMode mode) override;
  Ptr<IInterface> GetSolveInfo() override;
  void SetLayerSolveInfo(const Ptr<IInterface>& info) override;
  bool HasPainter() override;
  Ptr<IInterface> GetPainterObj() override;
  Variant Get_Attribute(const std::string& name) override;
  void Set_Attribute(const std::string& name, const Variant& value) override;

  // -- ILayerVariables (the data layer's)
  Variant Get_VariableValue(const std::string& name) override;
  void Set_VariableValue(const std::string& name, const Variant& value) override;
  bool CheckVariable(const std::string& name) override;
  std::string GetVariableNames() override;

  // -- implementator face
  Variant GetImplementator() override;
  Variant GetObject() override { return Variant(Ptr<IInterface>(static_cast<ILayer*>(this))); }

  // The additional customizers (the layer factory adds one).
  Ptr<IList> GetCustomizers() { return customizers_; }
  // The register's alias.
  std::string GetInternalObjectName() { return GetAlias(); }

  // The 28 event names a register serves, and its connection-point table.
  static const std::vector<std::string>& EventNames();
  static const std::vector<std::string>& ConnectionPointTable();

 protected:
  TLayer_Register() = default;
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void init(const Ptr<ILayerRegisterDef>& definition, TLayerOptions options);
  std::vector<Ptr<TLayerRegisterDimensionImpl>> dimensions();
  void checkStorage();
  std::vector<std::string> sumFields();
  Ptr<IParamValues> bag(std::initializer_list<std::pair<std::string, Variant>> entries);
  Variant self();
  void fire(const char* eventName, IParamValues* params);
  void fireWithLayer(const char* eventName);
  // Saves the storage layer with its guard switched off.
  static void commitStorage(ILayer& storage);
  void internalCommit();
  bool pumpRecordIntoRegister(TStaticSet& source, TStaticSet& target, bool deltaMode,
                              const std::vector<std::string>& sums);
  Ptr<ILayer> indexLayer();
  std::string storageColumn(const std::string& fieldName);
  std::string storageTable();

  // Import.
  void voidCurrentContent();
  void keepChangesOnly();
  void getDefaultOptionsForRecord(ILayer& source, TStaticSet& data, int importType, TLayerRegisterImportDef& scheme,
                                  int& operation, std::string& date, std::string& newName, std::string& oldName);
  void iterateDetailsImportData(ILayer& layer, const std::string& path, int oldCode, int& newCode,
                                std::string fixedMapping, std::string mapping, std::string date, int operation,
                                const std::string& entryPath, const void* entry);
  void performImportInternal(ILayer& source, bool single, int type, const std::string& oldMapping,
                             const std::string& newMapping, const std::string& keys);
  TStaticSet& workSet(const std::string& name, TStaticSet& structure);
  void freeWorkSets();
  std::string replaceDimensionNamesInText(const std::string& text);
  std::string sumSelfMapping(bool negated);

  Ptr<ILayer> storage_;
  Ptr<ILayer> data_;
  Ptr<ILayerRegisterDef> definition_;
  Ptr<ILayerDescription> description_;
  Ptr<IList> customizers_;
  std::set<std::string> importedDocuments_;
  std::map<std::string, Ptr<TStaticSet>> workSets_;
  std::map<int, std::string> stateNames_;
  Ptr<ILayer> indexLayer_;
  Ptr<IVariables> context_;
  std::string masterAlias_;
  int flags_ = 0;
  TLayerOptions options_ = 0;
  // Read values of modified records whose change was too small to store:
  // kept so that the next edit is stored against them (record buffer ->
  // field name -> value).
  std::map<std::int32_t, std::map<std::string, Variant>> unstoredReadValues_;
};

// Fills the register hooks of the layer factory and registers the
// component naming of the register definitions.
void InitModule_uLayerRegister();

}  // namespace vt
