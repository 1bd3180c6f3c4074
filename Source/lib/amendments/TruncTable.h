#pragma once
// The amendments table (uTruncTable): a data layer shown with one block of
// computed columns per live request of an amendment and per operation of
// the request, and the running sums of every shown sum field chained
// through the blocks in request order.
//
// Column positions of a prepared table (i the block, 1-based; Q the shown
// sum field, 0-based; j the operation, 1-based; k the end column, 0-based):
//   990000000                               "_modifications_title"
//   990000000 + i*100000                    "_mod<request>" (request title)
//   ... + (Q+1)*1000                        "_oper_title<S>_<request>"
//   ... + (Q+1)*1000 + j*10                 "<S>_opd_<operation>" (data)
//   ... + (Q+1)*1000 + j*10 + 1             "_op_sum<S>_<operation>"
//   990070000 + i*100000 + k*1000           the block's end columns, moved
//   1000000000 .. 2030000000                the next-version columns
// The layer's own fields lie below 990000000. The scheme holds 99 blocks,
// 99 operations per request and 69 shown sum fields; the preparation
// refuses more before it touches the table.
//
// This header gives what the table's controllers share: the operation
// types, the operation information object, the iterator over the
// operations shown, the end-column store and the lookups from a column
// back to its request and operation.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayerFieldsDescription;
struct IAssemblyDef;
class TLinkedFieldInfo;

inline constexpr const char* kTruncTableUnit = "uTruncTable";
inline constexpr const char* kPrepareTruncTableName = "РеестрПоправок.ТаблицаПоправок.ПодготовитьСлой";

// Entries of the controllers' bags.
inline constexpr const char* kTruncRequestsParam = "Поправки";
inline constexpr const char* kTruncTableParam = "Таблица";
inline constexpr const char* kTruncShownSumsParam = "ПолеСуммы";
inline constexpr const char* kTruncAllSumsParam = "ПоляСумм";
inline constexpr const char* kTruncBindingsParam = "ОписанияОпераций";

// Position scheme.
inline constexpr int kTruncBase = 990000000;
inline constexpr int kTruncBlockStep = 100000;
inline constexpr int kTruncSumStep = 1000;
inline constexpr int kTruncOperStep = 10;
inline constexpr int kTruncEndBase = 990070000;
inline constexpr int kTruncMaxBlocks = 99;
inline constexpr int kTruncMaxOperations = 99;
inline constexpr int kTruncMaxShownSums = 69;
inline constexpr const char* kTruncTitleField = "_modifications_title";

// ---- operation types -------------------------------------------------------

struct ITruncTableOperInfo;

// What differs between a money change (type 2) and a percentage (type 1).
struct ITruncTableOperationType : virtual IInterface {
  virtual int GetTypeCode() = 0;
  // The display label of the operation's data column.
  virtual std::string GetDisplayLabel() = 0;
  // Field type of the data column (layer model codes).
  virtual int GetFieldType() = 0;
  // Aggregate function of the data column (empty: none).
  virtual std::string GetAggregateFunc() = 0;
  // The link role of the chain's source, that of the data column and the
  // linked-field kind of the running-sum column.
  virtual void GetLinkedTypes(std::string& sourceRole, std::string& dataRole, std::string& handlerKind) = 0;
  // The handler of a value typed into a group row of the operation's data
  // column.
  virtual Ptr<IController> GetGroupSumHandler(ITruncTableOperInfo* info, ILayer* table) = 0;
};

class TAddOperationType : public TBaseObject, public virtual ITruncTableOperationType {
 public:
  int GetTypeCode() override { return 2; }
  std::string GetDisplayLabel() override { return "-\\+"; }
  int GetFieldType() override { return 4; }
  std::string GetAggregateFunc() override { return "sum"; }
  void GetLinkedTypes(std::string& sourceRole, std::string& dataRole, std::string& handlerKind) override;
  // The balancing of a group sum over its rows, over the table field the
  // first link of the operation's running-sum calculator names.
  Ptr<IController> GetGroupSumHandler(ITruncTableOperInfo* info, ILayer* table) override;
};

class TPercentOperationType : public TBaseObject, public virtual ITruncTableOperationType {
 public:
  int GetTypeCode() override { return 1; }
  std::string GetDisplayLabel() override { return "%"; }
  int GetFieldType() override { return 2; }
  std::string GetAggregateFunc() override { return ""; }
  void GetLinkedTypes(std::string& sourceRole, std::string& dataRole, std::string& handlerKind) override;
  // The grouping manager's own handler: the value is written into the
  // group row.
  Ptr<IController> GetGroupSumHandler(ITruncTableOperInfo* info, ILayer* table) override;
};

// A new object of the type's class; nil for any code but 1 and 2.
Ptr<ITruncTableOperationType> OperationType(int typeCode);

// The group-sum handler of a money change is the running-sum unit's
// (table, operation, the table field it balances); until that unit sets
// its maker, asking for it raises ENotImplemented.
using TBalanceSumInTruncTableMaker =
    std::function<Ptr<IController>(ITruncTableOperInfo* info, ILayer* table, const std::string& fieldName)>;
void SetBalanceSumInTruncTableMaker(TBalanceSumInTruncTableMaker maker);

// ---- operation information -----------------------------------------------------

struct ITruncTableOperInfo : virtual IInterface {
  virtual std::int64_t GetOperID() = 0;
  virtual std::int64_t GetModifID() = 0;
  // The requests layer positioned on the request.
  virtual Ptr<ILayer> GetModification() = 0;
  // The request's detail "Операции" positioned on the operation.
  virtual Ptr<ILayer> GetOperation() = 0;
  // The bindings layer positioned on the binding of the operation's type
  // to the table.
  virtual Ptr<ILayer> GetOperationDef() = 0;
  virtual std::string GetOperDataColumnName() = 0;
  virtual std::string GetSummaColumnName() = 0;
  // The linked field of the running-sum column in the table's customizer.
  virtual Ptr<TLinkedFieldInfo> GetSummaCalculator() = 0;
  virtual std::string GetOperationParam(const std::string& name) = 0;
  virtual Ptr<ITruncTableOperationType> GetOperationType() = 0;
  virtual std::string GetCurrentSumm() = 0;
  virtual void SetCurrentSumm(const std::string& sumField) = 0;
};

class TTruncTableOperInfo : public TBaseObject, public virtual ITruncTableOperInfo {
 public:
  TTruncTableOperInfo(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> bindings, std::int64_t requestId,
                      std::int64_t operationId);
  std::int64_t GetOperID() override { return operationId_; }
  std::int64_t GetModifID() override { return requestId_; }
  Ptr<ILayer> GetModification() override;
  Ptr<ILayer> GetOperation() override;
  Ptr<ILayer> GetOperationDef() override;
  std::string GetOperDataColumnName() override;
  std::string GetSummaColumnName() override;
  Ptr<TLinkedFieldInfo> GetSummaCalculator() override;
  std::string GetOperationParam(const std::string& name) override;
  Ptr<ITruncTableOperationType> GetOperationType() override;
  std::string GetCurrentSumm() override { return currentSum_; }
  void SetCurrentSumm(const std::string& sumField) override { currentSum_ = sumField; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> table_, requests_, bindings_;
  std::int64_t requestId_, operationId_;
  std::string currentSum_;
};

// ---- the iterator over the operations shown ----------------------------------------

// One operation information object per operation that has a block in the
// prepared table: blocks in table order, operations in their order, read
// from the columns of the first shown sum field.
class TTruncTableOperIterator : public TBaseObject, public virtual IIterator {
 public:
  TTruncTableOperIterator(Ptr<ILayer> table, Ptr<ILayer> requests, Ptr<ILayer> bindings);
  bool HasNext() override;
  // An ITruncTableOperInfo; raises "TTruncTableOperIterator.Next: внутренняя
  // ошибка итератора" when there is none.
  Variant Next() override;
  // Raises ENotImplemented.
  [[noreturn]] void Remove();

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayerFieldsDescription> fields();
  Ptr<ILayer> table_, requests_, bindings_;
  int block_ = 0;
  int slot_ = 1;
  std::int64_t requestId_ = 0;
};

// ---- the end-column store ------------------------------------------------------------

// Per request (in the order the preparation met them) the end column of its
// block for every sum field.
struct TTruncEndColumns {
  std::string RequestId;                                   // the request's ИД as text
  std::vector<std::pair<std::string, std::string>> Items;  // sum field -> end column
};
using TTruncEndColumnsList = std::vector<TTruncEndColumns>;

struct ITruncTableSumsHelper : virtual IInterface {
  virtual TTruncEndColumnsList& GetList() = 0;
  // Adds "S=column" to the request's item (the request must be listed).
  virtual void AddEndSumms(std::int64_t requestId, const std::string& sumField, const std::string& column) = 0;
};

class TTruncTableSumsHelper : public TBaseObject, public virtual ITruncTableSumsHelper {
 public:
  TTruncEndColumnsList& GetList() override { return list_; }
  void AddEndSumms(std::int64_t requestId, const std::string& sumField, const std::string& column) override;
  // The end column the request at the index recorded for a sum field
  // (ignoring case); empty when none.
  std::string EndColumn(std::size_t index, const std::string& sumField) const;

 private:
  TTruncEndColumnsList list_;
};

// ---- lookups and shared routines ---------------------------------------------------------

// The request ID of a generated column of a request block, else -1 (the
// amendment title, an unknown name, a column outside the blocks, a block
// without a title column). The description is left on the block's title.
std::int64_t GetModifIDByColumnName(ILayerFieldsDescription& fields, const std::string& columnName);
// The operation ID of an operation data column, else -1.
std::int64_t GetOperIDByColumnName(ILayerFieldsDescription& fields, const std::string& columnName);
// SetLinkActive (marking a field's links active) is the customizer's
// (lib/behaviour/LayerCustomizer.h).
// The assembly of the paired data version of an assembly code, or nil.
Ptr<IAssemblyDef> GetNextAssembly(int assemblyCode);

// The unit's controllers are registered under their names by class: a
// source of the unit that writes one of the classes the names table lists
// sets its maker (at static initialization); the registration routine then
// registers it, and `vantor info --pending` no longer lists its name.
using TTruncTableControllerMaker = std::function<Ptr<IController>()>;
void SetTruncTableControllerClass(const std::string& className, TTruncTableControllerMaker maker);

// The unit's 42 names with their classes, in the order of registration.
std::vector<std::pair<std::string, std::string>> TruncTableNames();

void InitModule_uTruncTable();

}  // namespace vt
