#pragma once
// TLayerFieldsDescription: the field metadata of a layer (rows of
// LayerFields) as a cursor over an in-memory dataset, with an index from
// field names to records and one entity object (TLayerFieldDescription)
// per field record that reads and writes its record directly.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/layer/GroupDataSet.h"

namespace vt {

class TLayerFieldDescription;
class TLayerFieldsDescription;
class TLayerDescription;

// Seams the layer-extension module fills in (all optional).
struct TLayerDescriptionHooks {
  // Drops the cached rows of system-data extensions (every description Open).
  std::function<void()> DropExtensionCache;
  // Applies the layer extensions to the rows of a description (Open of a
  // layer other than 0).
  std::function<void(TLayerDescription& description, int layerId)> ApplyLayerExtensions;
  // Applies the field extensions to a fields description (Open other than 0).
  std::function<void(TLayerFieldsDescription& fields, int layerId)> ApplyFieldExtensions;
};
TLayerDescriptionHooks& LayerDescriptionHooks();

// Columns of the fields dataset.
enum TLayerFieldColumn : int {
  lfcID,
  lfcFieldName,
  lfcDisplayLabel,
  lfcDBName,
  lfcFieldType,
  lfcFieldRole,
  lfcDefaultValue,
  lfcReadOnly,
  lfcRequired,
  lfcHidden,
  lfcFieldSize,
  lfcClsName,
  lfcEnumRef,
  lfcHandlerName,
  lfcLinkedField,
  lfcLinkedName,
  lfcAggregateFunc,
  lfcFormula1,
  lfcFormula2,
  lfcFieldPosition,
  lfcWidth,
  lfcValidateValues,
  lfcAggregationType,
  lfcNaturalKey,
  lfcClsStoredName,
  lfcFieldTypeRef,
  lfcMask,
  lfcSaveIntoDB,
  lfcRecordIndex,  // only when all layers are loaded
  lfcEntityRef,
  lfcRegExpress,
  lfcFieldFlags,
  lfcCount
};
// Column name of a column number.
const char* LayerFieldColumnName(int column) noexcept;

// Rewrites an "n" mask: "n3.2" -> "000.00", "n12" -> twelve zeros; any
// other mask is returned unchanged.
std::string PrepareMask(const std::string& mask);
// Field-type codes of numbers (1, 2, 4, 6, 7, 15).
bool IsNumericType(int fieldType) noexcept;
// Hides every shown heading of a position block (role 5, position a
// multiple of 10 000 000, not of type 14 or 19, no "ClsTree" handler) under
// which no shown field remains. The cursor and filter are kept.
void HideEmptyCaptions(ILayerFieldsDescription& fields);
// The six legacy classifier names translated ("FacialAccCls" -> "FacialAcc_Cls" ...).
std::string TranslateClsName(const std::string& name);
// Text of LayerBlobs.ValueData of a record (empty without a query manager
// or without a row).
std::string GetBlobAsText(const Ptr<IInterface>& queryManager, int recordId, int valueIndex);

class TLayerFieldsDescription : public TGroupDataSet, public virtual ILayerFieldsDescriptionInternal {
 public:
  // noIndex: no field-name index is kept and the dataset's operation hooks
  // (index, entity release) are not connected.
  explicit TLayerFieldsDescription(bool noIndex = false);
  // The fields of one layer out of a description of all layers.
  TLayerFieldsDescription(TLayerFieldsDescription& source, int layerId);
  ~TLayerFieldsDescription() override;

  // Builds the query text of the dataset (all layers or one). oneOfAll: the
  // rows of one layer ("RecordIndex=@pLayerID") as the description of all
  // layers holds them (its columns).
  static void BuildQuery(TStaticSet& ds, bool allLayers, bool oneOfAll = false);
  // The fields of one layer read as the description of all layers holds
  // them (with their layer's RecordIndex), its extensions applied.
  void OpenOneOfAll(int layerId);
  // The column of a column number (nil when the dataset lacks it).
  TField* Column(int column) const { return cols_[column]; }
  TGenStaticSet& GenData() const;
  // Looks the name up (index first, dataset search on a miss) and positions.
  bool LocateByFieldName(const std::string& name);
  // Rebuilds the name index from the records shown.
  void RebuildNameIndex();
  // Released by the layer description before it lets go of this object.
  void FreeCurrent();

  // ILayerFieldsDescription
  int GetId() override;
  std::string GetFieldName() override;
  std::string GetDisplayLabel() override;
  std::string GetDbName() override;
  int GetFieldType() override;
  int GetFieldRole() override;
  std::string GetDefaultValue() override;
  bool GetReadOnly() override;
  bool GetRequired() override;
  bool GetHidden() override;
  bool GetHiddenColumn() override;
  int GetFieldSize() override;
  std::string GetMask() override;
  std::string GetClsName() override;
  int GetEnumId() override;
  std::string GetHandlerName() override;
  int GetLinkedField() override;
  std::string GetLinkedName() override;
  std::string GetAggregateFunc() override;
  std::string GetFormula() override;
  int GetFieldPosition() override;
  int GetWidth() override;
  bool GetValidateValues() override;
  int GetAppliedTypeID() override;
  int GetFieldFlags() override;
  std::string GetRegExp() override;
  void SetAggregateFunc(const std::string& v) override;
  void SetClsName(const std::string& v) override;
  void SetDBName(const std::string& v) override;
  void SetDefaultValue(const std::string& v) override;
  void SetDisplayLabel(const std::string& v) override;
  void SetEnumID(int v) override;
  void SetFieldName(const std::string& v) override;
  void SetFieldPosition(int v) override;
  void SetFieldRole(int v) override;
  void SetFieldSize(int v) override;
  void SetFieldType(int v) override;
  void SetFormula(const std::string& v) override;
  void SetHandlerName(const std::string& v) override;
  void SetHidden(bool v) override;
  void SetHiddenColumn(bool v) override;
  void SetID(int v) override;
  void SetLinkedField(int v) override;
  void SetLinkedName(const std::string& v) override;
  void SetMask(const std::string& v) override;
  void SetReadOnly(bool v) override;
  void SetRequired(bool v) override;
  void SetValidateValues(bool v) override;
  void SetWidth(int v) override;
  void SetAppliedTypeID(int v) override;
  void SetRegExp(const std::string& v) override;
  void SetFieldFlags(int v) override;
  bool GetReadOnlyManual() override;
  void SetReadOnlyManual(bool v) override;
  bool GetSaveIntoDB() override;
  void SetSaveIntoDB(bool v) override;
  TStaticSet* GetData() override;
  std::string GetSubTypeName() override;
  void SetSubTypeName(const std::string& v) override;
  std::string GetSubTypeStoredName() override;
  void SetSubTypeStoredName(const std::string& v) override;
  void SetAggregateType(int v) override;
  void SetNaturalKey(int v) override;
  int GetAggregateType() override;
  int GetNaturalKey() override;
  void Open(int layerId) override;
  Ptr<IObject> Clone() override;
  Ptr<ILayerFieldsDescription> CloneFilter(const std::string& filter) override;
  Ptr<IList> GetLinkedFieldList(const std::string& fieldName) override;
  Ptr<IList> GetEntityList(const std::string& filter) override;
  Ptr<ILayerFieldDescription> GetCurrentFieldDescription() override;
  Ptr<ILayerFieldsDescription> FindByName(const std::string& name) override;
  bool Find(const std::string& name) override;
  bool FindLinkedField() override;
  bool IsLongField() override;
  bool IsBlobField() override;
  bool GetFieldNamesChanged() override;
  std::string GetNote() override;
  // ILayerFieldsDescriptionInternal
  bool FieldExists(const std::string& name) override;
  void SetQueryManager(Ptr<IInterface> manager) override { notesManager_ = std::move(manager); }
  Ptr<IInterface> GetQueryManager() override { return notesManager_; }
  void ClearEntities() override;

  // GetCurrentFieldDescription under its own name.
  Ptr<ILayerFieldDescription> GetCurrent() { return GetCurrentFieldDescription(); }

 protected:
  void InitFields() override;
  void DataSetOperation(int operation, bool after) override;
  void PumpRecord(TRecordBuffer buffer) override;
  void DoFinalize() override;

 private:
  friend class TLayerFieldDescription;
  // Values of the current record.
  Variant cur(int column) const;
  int curInt(int column) const;
  std::string curStr(int column) const;
  void setCur(int column, const Variant& v);
  TRecordBuffer entityBuffer() const;
  Ptr<TLayerFieldDescription> entityOf(TRecordBuffer buf);
  void enterName(TRecordBuffer buf);
  void prepareRecord(TRecordBuffer buf);
  void setDefs(bool withRecordIndex);
  void open(int layerId, bool allColumns);

  TField* cols_[lfcCount] = {};
  bool hooks_ = true;
  bool namesChanged_ = false;
  std::unordered_map<std::string, TRecordBuffer> names_;
  // Names as asked (not folded) found before: a record found by one still
  // bears that very name.
  std::unordered_map<std::string, TRecordBuffer> asked_;
  std::map<TRecordBuffer, Ptr<TLayerFieldDescription>> entities_;
  std::unordered_map<std::string, std::vector<Ptr<TLayerFieldDescription>>> linked_;
  Ptr<IInterface> notesManager_;
};

// The entity of one field record.
class TLayerFieldDescription : public TBaseObject, public virtual ILayerFieldDescription {
 public:
  TLayerFieldDescription(TLayerFieldsDescription* owner, TRecordBuffer buffer);

  TRecordBuffer Buffer() const noexcept { return buf_; }

  Variant Get_AttributeValue(const std::string& name) override;
  void Set_AttributeValue(const std::string& name, const Variant& value) override;
  bool IsNull(const std::string& name) override;
  bool HasAttribute(const std::string& name) override;

  int GetId() override;
  std::string GetFieldName() override;
  std::string GetDisplayLabel() override;
  std::string GetDbName() override;
  int GetFieldType() override;
  int GetFieldRole() override;
  std::string GetDefaultValue() override;
  bool GetReadOnly() override;
  bool GetRequired() override;
  bool GetHidden() override;
  bool GetHiddenColumn() override;
  int GetFieldSize() override;
  std::string GetMask() override;
  std::string GetClsName() override;
  int GetEnumId() override;
  std::string GetHandlerName() override;
  int GetLinkedField() override;
  std::string GetLinkedName() override;
  std::string GetAggregateFunc() override;
  std::string GetFormula() override;
  int GetFieldPosition() override;
  int GetWidth() override;
  bool GetValidateValues() override;
  bool GetReadOnlyManual() override;
  bool GetSaveIntoDB() override;
  std::string GetSubTypeName() override;
  std::string GetSubTypeStoredName() override;
  int GetAggregateType() override;
  int GetNaturalKey() override;
  int GetAppliedTypeID() override;
  void SetAggregateFunc(const std::string& v) override;
  void SetClsName(const std::string& v) override;
  void SetDBName(const std::string& v) override;
  void SetDefaultValue(const std::string& v) override;
  void SetDisplayLabel(const std::string& v) override;
  void SetEnumID(int v) override;
  void SetFieldName(const std::string& v) override;
  void SetFieldPosition(int v) override;
  void SetFieldRole(int v) override;
  void SetFieldSize(int v) override;
  void SetFieldType(int v) override;
  void SetFormula(const std::string& v) override;
  void SetHandlerName(const std::string& v) override;
  void SetHidden(bool v) override;
  void SetHiddenColumn(bool v) override;
  void SetID(int v) override;
  void SetLinkedField(int v) override;
  void SetLinkedName(const std::string& v) override;
  void SetMask(const std::string& v) override;
  void SetReadOnly(bool v) override;
  void SetRequired(bool v) override;
  void SetValidateValues(bool v) override;
  void SetWidth(int v) override;
  void SetReadOnlyManual(bool v) override;
  void SetSaveIntoDB(bool v) override;
  void SetSubTypeName(const std::string& v) override;
  void SetSubTypeStoredName(const std::string& v) override;
  void SetAggregateType(int v) override;
  void SetNaturalKey(int v) override;
  void SetAppliedTypeID(int v) override;
  bool IsLongField() override;
  bool IsBlobField() override;
  std::string GetNote() override;

 protected:
  void DoFinalize() override { owner_ = nullptr; }

 private:
  Variant get(int column) const;
  int getInt(int column) const;
  std::string getStr(int column) const;
  void set(int column, const Variant& v);

  TLayerFieldsDescription* owner_;
  TRecordBuffer buf_;
};

}  // namespace vt
