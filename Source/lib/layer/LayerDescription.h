#pragma once
// TLayerDescription: the metadata of one layer (or, in the prototype cache,
// of all layers): its row of Vozadi, its fields description (LayerFields)
// and, on demand, its control description (LayerNeedControl). Copied per
// layer out of the description of all layers and cloned for every live
// layer; a clone shares nothing with its prototype.

#include <string>

#include "lib/layer/LayerFieldsDescription.h"
#include "lib/layer/NaturalKey.h"

namespace vt {

// Columns of the description dataset (table Vozadi).
inline constexpr const char* kLayerDescriptionColumns =
    "ID,Name,LayerType,TableName,ReadOnly,UseVersions,MacrosName,FacialAccCls,Alias,Version,IsMultiBudget";

// The parts of a stored table name "[db.][criterion@]table".
struct TLayerTableName {
  std::string DbName;     // before the first "." (empty without one)
  std::string Criterion;  // between the database part and the first "@" (empty without "@")
  bool HasCriterion = false;
  std::string Table;      // after both
};
TLayerTableName ParseLayerTableName(const std::string& text);

// The control layers a layer needs (LayerNeedControl.ControlRef).
class TLayerControlDescription : public TGroupDataSet, public virtual ILayerControlDescription {
 public:
  TLayerControlDescription();
  void SetControlRef(int v) override;
  int GetControlRef() override;
  TStaticSet* Data() override { return &DataSet(); }
  void BuildQuery() override;
  void Open(int layerId) override;
};

class TLayerDescription : public TGroupDataSet, public virtual ILayerDescription {
 public:
  // An empty description; noIndex: its fields description keeps no
  // field-name index (the description of all layers).
  explicit TLayerDescription(bool noIndex = false);
  // The rows of one layer out of a description opened for all layers.
  TLayerDescription(TLayerDescription& source, int layerId);
  ~TLayerDescription() override;

  // Sets the description query of a dataset (all layers or "ID in (@pID)").
  static void BuildQuery(TStaticSet& ds, bool allLayers);
  // The description of one layer as the description of all layers holds it
  // (its rows and columns, extensions applied): a source of copies of that
  // layer's description. dropExtensionCache: as a first reading does.
  void OpenOneOfAll(int layerId, bool dropExtensionCache);

  TLayerFieldsDescription& Fields() const noexcept { return *fields_; }
  const TNaturalKeyCache& NaturalKeyCache() const noexcept { return nk_; }

  // ILayerDescription
  int GetId() override;
  std::string GetLayerName() override;
  int GetLayerType() override;
  std::string GetTableName() override;
  std::string GetDbName() override;
  bool GetReadOnly() override;
  bool GetUseVersions() override;
  std::string GetMacrosName() override;
  int GetFacialAccCls() override;
  std::string GetAlias() override;
  Ptr<ILayerControlDescription> GetControls() override;
  std::string GetKeyList() override;
  std::string GetFieldList() override;
  std::string GetSelfFieldsMappingWithAgr() override { return GetMapping(true); }
  std::string GetSelfMapping() override { return GetMapping(false); }
  std::string GetMapping(bool withAggregates) override;
  Ptr<ILayerFieldsDescription> GetFieldsDescription() override;
  int GetCriteria() override;
  TStaticSet* GetData() override { return &DataSet(); }
  std::string GetNote() override;
  bool GetIsGeneralized() override;
  bool GetMultiBudget() override;
  void Open(int layerId) override;
  Ptr<IObject> Clone() override;
  void Pump(ILayerDescription* source) override;
  bool IsDefineNaturalKey() override;
  std::string GetNaturalKeyList(bool withMarks) override;
  std::string GetNaturalKeyStoreList() override;
  std::string GetNaturalKeyStoreListWithCaptionContext() override;
  void ResetNaturalKey() override { nk_.State = 0; }
  void AddSystemFields() override;
  void AddClsLevelFields() override;

 protected:
  void DoFinalize() override;

 private:
  Variant cur(const char* column) const;
  int curInt(const char* column) const;
  std::string curStr(const char* column) const;
  void setDefs();
  void ensureNaturalKey();
  void open(int layerId, bool allColumns, bool dropExtensionCache);

  Ptr<TLayerFieldsDescription> fields_;
  Ptr<TLayerControlDescription> controls_;
  TNaturalKeyCache nk_;
};

// The system property "Платформа.ВключитьМногобюджетность" is set and not "0".
bool MultiBudgetSystemOn();

// The metadata cache the description queries go through (SetMetadataCache,
// GetMetadataCache, CheckFieldsInDB) is in MetadataCache.h.

}  // namespace vt
