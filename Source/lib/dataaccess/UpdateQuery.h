#pragma once
// Query objects: every change the data layer writes to the database is first
// described by one of these: the table, the values of its columns (constant
// SQL texts or parameters read from a record buffer of a dataset at run
// time), the rows it applies to (a condition), its priority among the
// queries of one record, the rows it must touch and what a failure does.
// Processors (QueryProcessors.h) turn a query into one SQL statement with
// positional parameters and run it.
//
// Values of records always reach the database as bound parameters; the only
// texts put into a statement are the table and column names of the
// metadata, constant texts (TConstantQueryValue) that the system itself
// builds, and the parametrized text of a condition.

#include <cstdint>
#include <string>

#include "lib/foundation/UpdateQueryItf.h"
#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TStaticSet;
class TSector;

// ---------------------------------------------------------------------------
// Query classes.

class TUpdateQuery : public TEventedObject, public virtual IUpdateQuery {
 public:
  TUpdateQuery() = default;

  int Get_Priority() override { return priority_; }
  void Set_Priority(int value) override { priority_ = value; }
  std::string Get_Note() override { return note_; }
  void Set_Note(const std::string& value) override { note_ = value; }
  Ptr<IUpdateQueryProcessor> Get_Processor() override { return processor_; }
  void Set_Processor(const Ptr<IUpdateQueryProcessor>& value) override;
  Ptr<IParamValues> Get_ProcessorData() override { return processorData_; }
  void Set_ProcessorData(const Ptr<IParamValues>& value) override { processorData_ = value; }
  int Get_UpdateFailAction() override { return failAction_; }
  // Kept as a byte, as the action always was.
  void Set_UpdateFailAction(int value) override { failAction_ = value & 0xFF; }
  int Get_RowsExpected() override { return rowsExpected_; }
  void Set_RowsExpected(int value) override { rowsExpected_ = value; }
  bool Get_AskCanProcess() override { return askCanProcess_; }
  void Set_AskCanProcess(bool value) override { askCanProcess_ = value; }
  Ptr<IUpdateQuery> Get_SpareQuery() override { return spareQuery_; }
  void Set_SpareQuery(const Ptr<IUpdateQuery>& value) override { spareQuery_ = value; }
  bool CanProcessQuery(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;

  // The base's points, then "МожноВыполнятьЗапрос" and "ПослеВыполненияЗапроса".
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  // "МожноВыполнятьЗапрос": the all-errors Boolean join into "МожноВыполнять";
  // "ПослеВыполненияЗапроса": the direct delegate; others: the base's.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  int priority_ = 0;
  std::string note_;
  int failAction_ = ufaIgnore;
  Ptr<IUpdateQueryProcessor> processor_;
  Ptr<IParamValues> processorData_;
  int rowsExpected_ = -1;
  bool askCanProcess_ = false;
  Ptr<IUpdateQuery> spareQuery_;
};

class TTableRecordUpdateQuery : public TUpdateQuery, public virtual ITableRecordUpdateQuery {
 public:
  explicit TTableRecordUpdateQuery(std::string tableName = "") : tableName_(std::move(tableName)) {}
  std::string Get_TableName() override { return tableName_; }
  void Set_TableName(const std::string& value) override { tableName_ = value; }

 private:
  std::string tableName_;
};

class TTableRecordFieldsUpdateQuery : public TTableRecordUpdateQuery, public virtual ITableRecordFieldsUpdateQuery {
 public:
  explicit TTableRecordFieldsUpdateQuery(std::string tableName = "");
  Ptr<TInterfaceMap> FieldValues() override { return fields_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<TInterfaceMap> fields_;
};

class TInsertRecordQuery : public TTableRecordFieldsUpdateQuery, public virtual IInsertRecordQuery {
 public:
  using TTableRecordFieldsUpdateQuery::TTableRecordFieldsUpdateQuery;
};

class TModifyRecordQuery : public TTableRecordFieldsUpdateQuery, public virtual IModifyRecordQuery {
 public:
  using TTableRecordFieldsUpdateQuery::TTableRecordFieldsUpdateQuery;
  Ptr<IDocCondition> Get_Condition() override;
  void Set_Condition(const Ptr<IDocCondition>& value) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IInterface> condition_;
};

class TDeleteRecordQuery : public TTableRecordUpdateQuery, public virtual IDeleteRecordQuery {
 public:
  using TTableRecordUpdateQuery::TTableRecordUpdateQuery;
  Ptr<IDocCondition> Get_Condition() override;
  void Set_Condition(const Ptr<IDocCondition>& value) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IInterface> condition_;
};

// ---------------------------------------------------------------------------
// Values and parameters.

// A text written into the statement as it is. Only for SQL that the system
// builds itself ("NULL", "CURRENT_TIMESTAMP", an expression over columns);
// a value that comes from data goes through TValueQueryParam or a sector
// parameter.
class TConstantQueryValue : public TBaseObject, public virtual IQueryValue {
 public:
  explicit TConstantQueryValue(std::string text) : text_(std::move(text)) {}
  std::string ToString() override { return text_; }

 private:
  std::string text_;
};

// Base of the parameters: ToString is the placeholder "?".
class TAbstractQueryParam : public TBaseObject, public virtual IQueryValue, public virtual IQueryParam {
 public:
  TAbstractQueryParam(std::string name, bool fromOldData) : name_(std::move(name)), fromOldData_(fromOldData) {}
  std::string ToString() override { return "?"; }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& value) override { name_ = value; }
  bool Get_FromOldData() override { return fromOldData_; }
  void Set_FromOldData(bool value) override { fromOldData_ = value; }

 private:
  std::string name_;
  bool fromOldData_;
};

// A fixed value bound as a parameter whatever the record: values that come
// from outside the metadata (explicit values of mass updates, the constants
// of conditions).
class TValueQueryParam : public TAbstractQueryParam {
 public:
  TValueQueryParam(std::string name, Variant value);
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  TFieldType GetDataType() override;
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
  bool ValueIsNull(TQueryRecordBuffer buffer) override;
  const Variant& Value() const { return value_; }

 private:
  Variant value_;
};

// The value of a dataset field in the given record buffer. The dataset must
// outlive the parameter.
class TSectorQueryParam : public TAbstractQueryParam {
 public:
  // Raises the dataset's error for an unknown field. The name of the
  // parameter is the field name.
  TSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, bool fromOldData = false);
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  TFieldType GetDataType() override { return dataType_; }
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
  bool ValueIsNull(TQueryRecordBuffer buffer) override;

 protected:
  TSector& Sector() const { return *sector_; }
  int DataSize() const { return dataSize_; }

 private:
  TFieldType dataType_;
  int dataSize_;
  TSector* sector_;
};

// As the sector parameter, but NULL is sent as zero (for conditions that
// take a zero parameter as matching a NULL column); never NULL.
class TNullableSectorQueryParam : public TSectorQueryParam {
 public:
  using TSectorQueryParam::TSectorQueryParam;
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  bool ValueIsNull(TQueryRecordBuffer) override { return false; }
};

// The long data of a blob or memo field; an empty value is sent as NULL.
class TBlobSectorQueryParam : public TAbstractQueryParam {
 public:
  // Raises "TBlobSectorQueryParam.Create: указанное поле "X" не является
  // блоб-полем" for a field of another type.
  TBlobSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, bool fromOldData = false);
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  TFieldType GetDataType() override { return dataType_; }
  std::string GetValueAsString(TQueryRecordBuffer) override { return {}; }
  bool ValueIsNull(TQueryRecordBuffer buffer) override;

 private:
  TFieldType dataType_;
  TSector* sector_;
};

// A blob or memo field sent as a string (blob source on), or a string field
// sent as a blob (blob source off); an empty value is sent as NULL.
class TBlobStringSectorQueryParam : public TAbstractQueryParam {
 public:
  // Raises "TBlobStringSectorQueryParam.Create: указанное поле "X" не
  // является BLOB-полем" (blob source on) or "... не является строковым
  // полем" (off) for a field of the wrong type.
  TBlobStringSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, bool fromOldData, bool blobSource);
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  TFieldType GetDataType() override;
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
  bool ValueIsNull(TQueryRecordBuffer buffer) override;
  bool BlobSource() const { return blobSource_; }

 private:
  TSector* sector_;
  bool blobSource_;
};

}  // namespace vt
