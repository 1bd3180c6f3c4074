#pragma once
// Interfaces of layer descriptions: the cursor every description begins
// with (IGroupDataSet), the layer description (ILayerDescription), the
// fields description (ILayerFieldsDescription and its internal extension),
// the entity of one field record (ILayerFieldDescription), the control
// description and the metadata cache the description queries go through.
// Light header: only the object model and forward declarations.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TField;
struct IList;

// Bits of the FieldFlags column of a field description.
enum TLayerFieldFlag : int {
  lffAppliedTypeTexts = 1,    // the applied type's texts apply
  lffNotInQueries = 2,        // left out of the insert and modify queries
  lffAddedByExtension = 4,    // added by a layer extension
  lffChangedByExtension = 8,  // changed by a layer extension
};

// Cursor operations every description interface begins with; each forwards
// to the description's dataset.
struct IGroupDataSet : virtual IObject {
  virtual bool GetEOF() = 0;
  virtual int GetRecordCount() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Insert() = 0;
  virtual void Edit() = 0;
  virtual void Append() = 0;
  virtual void Delete() = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  // Raises for an unknown name.
  virtual TField* FieldByName(const std::string& name) = 0;
  // Groups the source's rows into the own dataset by the mapping string.
  virtual void GroupData(TStaticSet* source, const std::string& mapping) = 0;
  // Nil for an unknown name.
  virtual TField* FindField(const std::string& name) = 0;
  virtual bool Locate(const std::string& keyFields, const Variant& values, unsigned options = 0) = 0;
};

struct ILayerFieldDescription;

// The field metadata of a layer: a cursor over its field records. Getters
// and setters work on the current record.
struct ILayerFieldsDescription : virtual IGroupDataSet {
  virtual int GetId() = 0;
  virtual std::string GetFieldName() = 0;
  virtual std::string GetDisplayLabel() = 0;
  virtual std::string GetDbName() = 0;
  virtual int GetFieldType() = 0;
  virtual int GetFieldRole() = 0;
  virtual std::string GetDefaultValue() = 0;
  virtual bool GetReadOnly() = 0;  // code 1
  virtual bool GetRequired() = 0;
  virtual bool GetHidden() = 0;        // code 1
  virtual bool GetHiddenColumn() = 0;  // code 2
  virtual int GetFieldSize() = 0;
  virtual std::string GetMask() = 0;
  virtual std::string GetClsName() = 0;  // six legacy names translated
  virtual int GetEnumId() = 0;
  virtual std::string GetHandlerName() = 0;
  virtual int GetLinkedField() = 0;
  virtual std::string GetLinkedName() = 0;
  virtual std::string GetAggregateFunc() = 0;
  virtual std::string GetFormula() = 0;  // Formula1 + Formula2
  virtual int GetFieldPosition() = 0;
  virtual int GetWidth() = 0;
  virtual bool GetValidateValues() = 0;
  virtual int GetAppliedTypeID() = 0;
  virtual int GetFieldFlags() = 0;
  virtual std::string GetRegExp() = 0;

  virtual void SetAggregateFunc(const std::string& v) = 0;
  virtual void SetClsName(const std::string& v) = 0;
  virtual void SetDBName(const std::string& v) = 0;
  virtual void SetDefaultValue(const std::string& v) = 0;
  virtual void SetDisplayLabel(const std::string& v) = 0;
  virtual void SetEnumID(int v) = 0;
  virtual void SetFieldName(const std::string& v) = 0;
  virtual void SetFieldPosition(int v) = 0;
  virtual void SetFieldRole(int v) = 0;
  virtual void SetFieldSize(int v) = 0;
  virtual void SetFieldType(int v) = 0;
  virtual void SetFormula(const std::string& v) = 0;
  virtual void SetHandlerName(const std::string& v) = 0;
  virtual void SetHidden(bool v) = 0;
  virtual void SetHiddenColumn(bool v) = 0;
  virtual void SetID(int v) = 0;
  virtual void SetLinkedField(int v) = 0;
  virtual void SetLinkedName(const std::string& v) = 0;
  virtual void SetMask(const std::string& v) = 0;
  virtual void SetReadOnly(bool v) = 0;
  virtual void SetRequired(bool v) = 0;
  virtual void SetValidateValues(bool v) = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetAppliedTypeID(int v) = 0;
  virtual void SetRegExp(const std::string& v) = 0;
  virtual void SetFieldFlags(int v) = 0;

  virtual bool GetReadOnlyManual() = 0;
  virtual void SetReadOnlyManual(bool v) = 0;
  virtual bool GetSaveIntoDB() = 0;
  virtual void SetSaveIntoDB(bool v) = 0;

  virtual TStaticSet* GetData() = 0;
  virtual std::string GetSubTypeName() = 0;
  virtual void SetSubTypeName(const std::string& v) = 0;
  virtual std::string GetSubTypeStoredName() = 0;
  virtual void SetSubTypeStoredName(const std::string& v) = 0;
  virtual void SetAggregateType(int v) = 0;  // writes only when different
  virtual void SetNaturalKey(int v) = 0;     // writes only when different
  virtual int GetAggregateType() = 0;
  virtual int GetNaturalKey() = 0;

  // -1 all layers, 0 none.
  virtual void Open(int layerId) = 0;
  // A copy holding the rows that pass the filter (all rows for "").
  virtual Ptr<ILayerFieldsDescription> CloneFilter(const std::string& filter) = 0;
  // Entities of the fields linked to the named field ("" = current field).
  virtual Ptr<IList> GetLinkedFieldList(const std::string& fieldName) = 0;
  // Entities of the records that pass the filter ("" = all).
  virtual Ptr<IList> GetEntityList(const std::string& filter) = 0;
  virtual Ptr<ILayerFieldDescription> GetCurrentFieldDescription() = 0;
  // Positions on the field; raises when no field has the name.
  virtual Ptr<ILayerFieldsDescription> FindByName(const std::string& name) = 0;
  // Positions on the field; false when absent.
  virtual bool Find(const std::string& name) = 0;
  virtual bool FindLinkedField() = 0;
  virtual bool IsLongField() = 0;
  virtual bool IsBlobField() = 0;
  virtual bool GetFieldNamesChanged() = 0;
  virtual std::string GetNote() = 0;

  // The object's Clone seen as a fields description.
  Ptr<ILayerFieldsDescription> CloneDescription() { return Query<ILayerFieldsDescription>(Clone()); }
};

struct ILayerFieldsDescriptionInternal : virtual ILayerFieldsDescription {
  // Asks the name index only (no dataset search).
  virtual bool FieldExists(const std::string& name) = 0;
  // Query manager kept for notes.
  virtual void SetQueryManager(Ptr<IInterface> manager) = 0;
  virtual Ptr<IInterface> GetQueryManager() = 0;
  virtual void ClearEntities() = 0;
};

// Entity of one field record: reads and writes its record directly,
// whatever the cursor position.
struct ILayerFieldDescription : virtual IObject {
  // Record adapter face.
  virtual Variant Get_AttributeValue(const std::string& name) = 0;
  virtual void Set_AttributeValue(const std::string& name, const Variant& value) = 0;
  virtual bool IsNull(const std::string& name) = 0;
  virtual bool HasAttribute(const std::string& name) = 0;

  virtual int GetId() = 0;
  virtual std::string GetFieldName() = 0;
  virtual std::string GetDisplayLabel() = 0;
  virtual std::string GetDbName() = 0;
  virtual int GetFieldType() = 0;
  virtual int GetFieldRole() = 0;
  virtual std::string GetDefaultValue() = 0;
  virtual bool GetReadOnly() = 0;
  virtual bool GetRequired() = 0;
  virtual bool GetHidden() = 0;
  virtual bool GetHiddenColumn() = 0;
  virtual int GetFieldSize() = 0;
  virtual std::string GetMask() = 0;
  virtual std::string GetClsName() = 0;
  virtual int GetEnumId() = 0;
  virtual std::string GetHandlerName() = 0;
  virtual int GetLinkedField() = 0;
  virtual std::string GetLinkedName() = 0;
  virtual std::string GetAggregateFunc() = 0;
  virtual std::string GetFormula() = 0;
  virtual int GetFieldPosition() = 0;
  virtual int GetWidth() = 0;
  virtual bool GetValidateValues() = 0;
  virtual bool GetReadOnlyManual() = 0;
  virtual bool GetSaveIntoDB() = 0;
  virtual std::string GetSubTypeName() = 0;
  virtual std::string GetSubTypeStoredName() = 0;
  virtual int GetAggregateType() = 0;
  virtual int GetNaturalKey() = 0;
  virtual int GetAppliedTypeID() = 0;

  virtual void SetAggregateFunc(const std::string& v) = 0;
  virtual void SetClsName(const std::string& v) = 0;
  virtual void SetDBName(const std::string& v) = 0;
  virtual void SetDefaultValue(const std::string& v) = 0;
  virtual void SetDisplayLabel(const std::string& v) = 0;
  virtual void SetEnumID(int v) = 0;
  virtual void SetFieldName(const std::string& v) = 0;
  virtual void SetFieldPosition(int v) = 0;
  virtual void SetFieldRole(int v) = 0;
  virtual void SetFieldSize(int v) = 0;
  virtual void SetFieldType(int v) = 0;
  virtual void SetFormula(const std::string& v) = 0;
  virtual void SetHandlerName(const std::string& v) = 0;
  virtual void SetHidden(bool v) = 0;
  virtual void SetHiddenColumn(bool v) = 0;
  virtual void SetID(int v) = 0;
  virtual void SetLinkedField(int v) = 0;
  virtual void SetLinkedName(const std::string& v) = 0;
  virtual void SetMask(const std::string& v) = 0;
  virtual void SetReadOnly(bool v) = 0;
  virtual void SetRequired(bool v) = 0;
  virtual void SetValidateValues(bool v) = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetReadOnlyManual(bool v) = 0;
  virtual void SetSaveIntoDB(bool v) = 0;
  virtual void SetSubTypeName(const std::string& v) = 0;
  virtual void SetSubTypeStoredName(const std::string& v) = 0;
  virtual void SetAggregateType(int v) = 0;
  virtual void SetNaturalKey(int v) = 0;
  virtual void SetAppliedTypeID(int v) = 0;

  virtual bool IsLongField() = 0;
  virtual bool IsBlobField() = 0;
  virtual std::string GetNote() = 0;
};

// The control layers a layer needs (one row per control).
struct ILayerControlDescription : virtual IGroupDataSet {
  virtual void SetControlRef(int v) = 0;
  virtual int GetControlRef() = 0;
  virtual TStaticSet* Data() = 0;
  virtual void BuildQuery() = 0;
  virtual void Open(int layerId) = 0;
};

// The metadata of one layer.
struct ILayerDescription : virtual IGroupDataSet {
  virtual int GetId() = 0;
  virtual std::string GetLayerName() = 0;
  virtual int GetLayerType() = 0;
  virtual std::string GetTableName() = 0;
  virtual std::string GetDbName() = 0;
  virtual bool GetReadOnly() = 0;
  virtual bool GetUseVersions() = 0;
  virtual std::string GetMacrosName() = 0;
  virtual int GetFacialAccCls() = 0;
  virtual std::string GetAlias() = 0;
  virtual Ptr<ILayerControlDescription> GetControls() = 0;
  virtual std::string GetKeyList() = 0;
  virtual std::string GetFieldList() = 0;
  virtual std::string GetSelfFieldsMappingWithAgr() = 0;
  virtual std::string GetSelfMapping() = 0;
  virtual std::string GetMapping(bool withAggregates) = 0;
  virtual Ptr<ILayerFieldsDescription> GetFieldsDescription() = 0;
  virtual int GetCriteria() = 0;
  virtual TStaticSet* GetData() = 0;
  virtual std::string GetNote() = 0;
  virtual bool GetIsGeneralized() = 0;
  virtual bool GetMultiBudget() = 0;
  // -1 all layers, 0 none.
  virtual void Open(int layerId) = 0;
  // Replaces all rows (description, fields, controls) by the source's.
  virtual void Pump(ILayerDescription* source) = 0;
  virtual bool IsDefineNaturalKey() = 0;
  virtual std::string GetNaturalKeyList(bool withMarks) = 0;
  virtual std::string GetNaturalKeyStoreList() = 0;
  virtual std::string GetNaturalKeyStoreListWithCaptionContext() = 0;
  virtual void ResetNaturalKey() = 0;
  virtual void AddSystemFields() = 0;
  virtual void AddClsLevelFields() = 0;

  // The object's Clone seen as a layer description.
  Ptr<ILayerDescription> CloneDescription() { return Query<ILayerDescription>(Clone()); }
};

// Columns the database really has, per table (compatibility mode).
struct ILayersMetadataCache : virtual IInterface {
  virtual bool FieldExists(const std::string& fieldName, const std::string& tableName) = 0;
  virtual void LoadTable(const std::string& tableName, Ptr<IInterface> queryManager) = 0;
  // Appends the field list to result with every column the table lacks
  // replaced by a typed null of the same name.
  virtual void CheckFieldListInTable(const std::string& tableName, const std::string& fieldList,
                                     Ptr<IInterface> queryManager, std::string& result) = 0;
};

}  // namespace vt
