#pragma once
// Interfaces of query objects: every change the data layer writes to the
// database is first described by one of these (the classes that build and
// run them are the data access's, UpdateQuery.h and QueryProcessors.h).
// Shared by the subsystems that add their own queries or processors.

#include <cstdint>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"

namespace vt {

struct IDocCondition;
enum class TFieldType : std::uint8_t;

// Handle of a record buffer of a dataset's record store (as in StaticSet.h).
using TQueryRecordBuffer = std::int32_t;

// Names of the events of a query object and of their bag entries.
inline constexpr const char* kCanProcessQueryEvent = "МожноВыполнятьЗапрос";
inline constexpr const char* kCanProcessQueryResult = "МожноВыполнять";
inline constexpr const char* kAfterProcessQueryEvent = "ПослеВыполненияЗапроса";
inline constexpr const char* kQueryNewData = "Данные";
inline constexpr const char* kQueryOldData = "СтарыеДанные";
inline constexpr const char* kQueryRowsChanged = "ИзмененоЗаписей";
// Entries of a query's processor data.
inline constexpr const char* kProcessorSqlText = "SQLText";
inline constexpr const char* kProcessorSqlParams = "SQLParams";

// What a failed query does (the update run carries it out).
enum TUpdateFailAction : int {
  ufaIgnore = 0,               // the failed query counts as done
  ufaRollbackUnsupported = 1,  // raises "...Откат операций обновления не поддерживается"
  ufaFail = 2,                 // the query and the whole run fail (the run answers false)
  ufaRaise = 3,                // raises kUpdateQueryFailedMessage
  ufaSpareQuery = 4,           // the spare query runs instead; none: as ufaFail
};
// Any other value behaves as ufaFail.

struct IUpdateQuery;

// Runs one query for one record; answers whether the result matched what
// the query expects.
struct IUpdateQueryProcessor : virtual IInterface {
  virtual bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) = 0;
};

// A query object. Its events: "МожноВыполнятьЗапрос" (asked before the query
// runs when the ask-before switch is on; controllers answer "МожноВыполнять")
// and "ПослеВыполненияЗапроса" (after the statement, with "Данные",
// "СтарыеДанные" and "ИзмененоЗаписей").
struct IUpdateQuery : virtual IEventedObject, virtual IObject {
  virtual int Get_Priority() = 0;
  virtual void Set_Priority(int value) = 0;
  virtual std::string Get_Note() = 0;
  virtual void Set_Note(const std::string& value) = 0;
  virtual Ptr<IUpdateQueryProcessor> Get_Processor() = 0;
  // A processor other than the current one drops the processor data.
  virtual void Set_Processor(const Ptr<IUpdateQueryProcessor>& value) = 0;
  // The processor's cache: "SQLText" and "SQLParams" (nil until built).
  virtual Ptr<IParamValues> Get_ProcessorData() = 0;
  virtual void Set_ProcessorData(const Ptr<IParamValues>& value) = 0;
  virtual int Get_UpdateFailAction() = 0;
  virtual void Set_UpdateFailAction(int value) = 0;
  // -1: not checked.
  virtual int Get_RowsExpected() = 0;
  virtual void Set_RowsExpected(int value) = 0;
  virtual bool Get_AskCanProcess() = 0;
  virtual void Set_AskCanProcess(bool value) = 0;
  virtual Ptr<IUpdateQuery> Get_SpareQuery() = 0;
  virtual void Set_SpareQuery(const Ptr<IUpdateQuery>& value) = 0;
  // True at once when the ask-before switch is off; otherwise fires
  // "МожноВыполнятьЗапрос" with "Данные" and "СтарыеДанные" and answers the
  // joined "МожноВыполнять" (no answer: false). Errors of the controllers
  // are gathered and raised together.
  virtual bool CanProcessQuery(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) = 0;
};

struct ITableRecordUpdateQuery : virtual IUpdateQuery {
  virtual std::string Get_TableName() = 0;
  virtual void Set_TableName(const std::string& value) = 0;
};

struct ITableRecordFieldsUpdateQuery : virtual ITableRecordUpdateQuery {
  // Column name -> IQueryValue (a constant or a parameter), in the order of
  // adding; the statement lists the columns in this order. The map itself:
  // callers add entries to it.
  virtual Ptr<TInterfaceMap> FieldValues() = 0;
};

struct IInsertRecordQuery : virtual ITableRecordFieldsUpdateQuery {};

struct IModifyRecordQuery : virtual ITableRecordFieldsUpdateQuery {
  virtual Ptr<IDocCondition> Get_Condition() = 0;
  virtual void Set_Condition(const Ptr<IDocCondition>& value) = 0;
};

struct IDeleteRecordQuery : virtual ITableRecordUpdateQuery {
  virtual Ptr<IDocCondition> Get_Condition() = 0;
  virtual void Set_Condition(const Ptr<IDocCondition>& value) = 0;
};

// A value of a column: its ToString is its text in the statement.
struct IQueryValue : virtual IObject {};

// A value bound as a parameter ("?" in the statement), read from a record
// buffer when the statement runs.
struct IQueryParam : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& value) = 0;
  // Read the old data of the record instead of the new data.
  virtual bool Get_FromOldData() = 0;
  virtual void Set_FromOldData(bool value) = 0;
  // The value of the buffer and its size in bytes; Null (size 0) for no
  // value.
  virtual Variant GetParamValue(TQueryRecordBuffer buffer, int& size) = 0;
  // The field type under which the value is sent.
  virtual TFieldType GetDataType() = 0;
  // The value as text, empty for NULL.
  virtual std::string GetValueAsString(TQueryRecordBuffer buffer) = 0;
  virtual bool ValueIsNull(TQueryRecordBuffer buffer) = 0;
};

}  // namespace vt
