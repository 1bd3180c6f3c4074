#pragma once
// The data of a prepared amendments table: the operations' data laid into
// their columns, the running sums recomputed at once, group edits of the
// running sums spread over the rows of a group, the next version's sums,
// and the save that writes the operation data columns back into the
// operations' data layers instead of the table's own rows.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "platform/itf/Controller.h"

namespace vt {

class TField;

inline constexpr const char* kApplyOperationsInTruncTableName = "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправки";
inline constexpr const char* kRecalcSummsInTruncTableName = "РеестрПоправок.ТаблицаПоправок.ПересчитатьВычислимыеСуммы";
inline constexpr const char* kConnectGroupHandlersForTruncTableName =
    "РеестрПоправок.ТаблицаПоправок.ПодключитьОбработчикиГруппировки";
inline constexpr const char* kCreateModifyQueryForTruncTableName =
    "РеестрПоправок.ТаблицаПоправок.СформироватьЗапросНаСохранениеОпераций";
// The deployment's controller that lays accepted amendments on a layer.
inline constexpr const char* kApplyAcceptedModificationsName = "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки";

// Entries of the bags.
inline constexpr const char* kTruncHiddenFieldsParam = "СкрытыеПоля";
inline constexpr const char* kTruncGroupingManagerParam = "МенеджерГруппировки";
inline constexpr const char* kTruncSaveLayerParam = "Слой";
inline constexpr const char* kTruncSaveQueriesParam = "Запросы";
inline constexpr const char* kSaveOperationQueryPrefix = "SaveOperation_";
// The contextual property that shows the next version's sums.
inline constexpr const char* kTruncShowNextVersionProperty = "КвиллБА.ПоказыватьПорезаннуюВерсию";
// The only alias whose table shows them.
inline constexpr const char* kTruncNextVersionAlias = "КвиллБА.ФормыВвода.СводнаяФорма";

// Recomputes, row by row, the running sums of the sum fields (comma list)
// from the operation data columns, in the order of the operations shown:
// previous + change for a money change, previous × percent / 100 for a
// percentage (previous when the percent is empty), each rounded to money.
// Every row's "LockCacheField" is emptied. An empty table is left at once;
// a table without an open dataset raises EStaticSetExpected. The cursor is
// kept; the controls see no intermediate state. requests and bindings may
// be nil (the operation types are then read from the running-sum columns).
void RecalcAllCalcSumms2(const std::string& sumFields, ILayer* table, ILayer* requests, ILayer* bindings);

// The grouping mapping that lays one operation's data rows into the table:
// "insert=true;default=false;keys=<shown keys>;<A=B per key item>;
// <S_opd_<operation>=Sum(B) per shown sum field S of the parameters>".
// hidden: key fields that are copied but not grouped by (sorted or not).
std::string TruncOperationMapping(const std::string& keyMapping, const std::string& paramMapping,
                                  const std::string& shownSums, std::int64_t operationId,
                                  const std::vector<std::string>& hidden);

// Lays the accepted amendments of the assemblies (codes) onto the target
// through the deployment's controller; amendments: the register's
// amendments layer (ИД, Сборка_Код, AcceptDate).
void ApplyAcceptedModifsInTruncTable(ILayer& amendments, ILayer& target, const std::vector<int>& assemblies);

// The law assemblies (type 40000) that hold an assembly; raises when there
// is none.
std::vector<int> GetLawAssemblyForBAAseembly(int code);

class TRecalcSummsInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectGroupHandlersForTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Spreads a value typed into a group row of a running-sum column over the
// group's rows in proportion to their values of the table field (clears
// them for an empty text) and asks for regrouping.
class TBalanceSumInTruncTable : public TBaseObject, public virtual IController {
 public:
  TBalanceSumInTruncTable(Ptr<ILayer> table, std::string fieldName)
      : table_(std::move(table)), fieldName_(std::move(fieldName)) {}
  void Perform(IParamValues* params) override;
  const std::string& FieldName() const noexcept { return fieldName_; }

 protected:
  void DoFinalize() override { table_ = nullptr; }

 private:
  Ptr<ILayer> table_;
  std::string fieldName_;
};

class TApplyOperationsInTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreateModifyQueryForTruncTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
