#pragma once
// Moving a layer's stored data when the description of its table or of its
// field columns changes. The controllers run inside the save of the layer
// descriptions ("ПередЗакрытиемТранзакции" of "Платформа.Слои.ОписанияСлоев"):
// every statement they execute belongs to the save's transaction.
//
// Table and column names reach SQL only when the database has them (a
// metadata cache loaded from the tables themselves), quoted unless they are
// plain identifiers; every other value is a bound parameter.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
class TImplQueryManager;

inline constexpr const char* kCheckTableOrFieldChangeController = "Платформа.Слои.Интерфейс.ПроверитьИзменениеТаблицИПолей";
inline constexpr const char* kCheckTableOrFieldChangeNoConfirmController =
    "Платформа.Слои.Интерфейс.ПроверитьИзменениеТаблицИПолейБезЗапроса";
inline constexpr const char* kCopyDataManualController = "Платформа.Слои.Интерфейс.ПеренестиДанныеВСлое";
inline constexpr const char* kTransferConfirmationsProperty = "Платформа.Синхронизация.ПодтвержденияПриПереносе";
inline constexpr const char* kNoDelRecIndexesCleanupOption = "Updater.НеОчищатьDelRecIndexes";
inline constexpr const char* kTransferCancelledMessage = "Изменение описания слоёв отменено";

// Bits of the remembered answers.
enum TTransferAnswerBits : unsigned {
  tabMoveYes = 1,
  tabMoveNo = 2,
  tabMissingYes = 4,
  tabMissingNo = 8,
  tabDeleteYes = 16,
  tabDeleteNo = 32,
  tabClearYes = 64,
  tabClearNo = 128,
  tabDescriptorYes = 256,
  tabDescriptorNo = 512,
};

// One statement with the values of its "?" marks.
struct TBoundSql {
  std::string Text;
  std::vector<Variant> Values;
};

// Statements that fix other metadata, run in order after a layer's transfer.
struct TTransferStatements {
  std::vector<TBoundSql> Items;
  void Add(std::string text, std::vector<Variant> values = {}) { Items.push_back({std::move(text), std::move(values)}); }
  void Clear() { Items.clear(); }
};

// A field of a layer description as the transfer sees it.
struct TTransferField {
  std::int64_t ID = 0;
  std::string FieldName;
  std::string DBName;  // columns separated by ","
  int FieldRole = 0;
  int FieldType = 0;
  int FieldSize = 0;
};
using TTransferFields = std::vector<TTransferField>;

// Names a table or a column as it may stand in SQL; raises for a name the
// database does not have. table is empty when a table is named.
using TSqlNamer = std::function<std::string(const std::string& table, const std::string& column)>;

// ---- mapping texts -----------------------------------------------------------
// Name, columns, name, columns ... of a mapping text ("+" read as ",").
std::vector<std::string> GetNameAndDBNameFromMapping(const std::string& mapping);
// Index of the item of the field (a name position of the list), or -1.
int FindFieldInMapping(const std::vector<std::string>& items, const std::string& fieldName);
// Sets the columns of the fields the mapping names (without regard to case);
// with addMissing a field the description lacks is appended (role 2, type 0).
void ApplyFieldMapping(TTransferFields& fields, const std::string& mapping, bool addMissing);
// "BLOB" followed by a digit: a slot of the blob table.
bool IsBlobSlotColumn(const std::string& column);
// A field stored in the table: role 0, 1 or 2.
inline bool IsStoredFieldRole(int role) { return role >= 0 && role <= 2; }
// Neither "CalcData" nor a name holding ".", and not empty.
bool IsTransferableTable(const std::string& table);

// ---- statements ----------------------------------------------------------------
// The INSERT ... SELECT of a table change (without the leftover and delete
// statements); layerData: the old table is a layer-data table.
std::string TableTransferStatement(const TTransferFields& newFields, const TTransferFields& oldFields,
                                   const std::string& newTable, const std::string& oldTable, std::int64_t layerId,
                                   bool oldIsLayerData, const TSqlNamer& namer);
// The UPDATE of a column change; empty when no column of a field changed.
std::string ColumnTransferStatement(const TTransferFields& newFields, const TTransferFields& oldFields,
                                    const std::string& table, std::int64_t layerId, bool deleteOld,
                                    bool isLayerData, const TSqlNamer& namer);
// "DELETE FROM " + old table (+ the LayerRef restriction of a layer-data table).
std::string OldRowsDeleteStatement(const std::string& oldTable, std::int64_t layerId, bool oldIsLayerData,
                                   const TSqlNamer& namer);
// The clean-up of DelRecIndexes after a layer-data table was emptied.
std::string DelRecIndexesCleanupStatement(const std::string& newTable, std::int64_t layerId, const TSqlNamer& namer);

// A namer over the tables of a database: names only what the database has.
TSqlNamer DatabaseSqlNamer(const Ptr<TImplQueryManager>& qm);

// ---- routines of the transfer --------------------------------------------------
// Whether the layer has rows in the table (errors shown as a hint, counted as
// none).
bool LayerHasData(std::int64_t layerId, const std::string& table, const std::string& alias);
// Whether a column of a table fits a field of the type code and minimum size.
bool DBFieldFitsForLayerField(const std::string& columnName, int dbType, int dbSize, int fieldType, int minSize);
// Moves the layer's rows to the new table or between columns; answers
// whether a statement ran. fieldsDetail: the saved field descriptions
// ("Поля" of the saving layer) or nil.
bool PerformInternalLayerDataTransfer(const std::string& alias, const std::string& newTable,
                                      const std::string& oldTable, const std::string& newMapping,
                                      const std::string& oldMapping, bool deleteOld, bool silent,
                                      TStaticSet* fieldsDetail, TTransferStatements& statements);
// Finds the columns of the fields that the new table lacks and replaces them
// by fitting unused columns; raises when some cannot be replaced.
void FindMissingFields(const std::string& alias, const std::string& newTable, TStaticSet* fieldsDetail,
                       std::string& newMapping, std::string& oldMapping, TTransferStatements& statements,
                       std::string& missing);
// One column must not hold two different fields of the layer. A field that
// came through a block descriptor is offered a free column instead (bits
// 256/512 of the remembered answers); its item joins changed and its old
// columns oldMapping, and the descriptors' statements join statements.
// True when such a field got a new column.
bool PerformCheckFieldDuplicateUsage(const std::string& alias, const std::string& newMapping,
                                     TStaticSet* fieldsDetail, bool silent, TTransferStatements& statements,
                                     unsigned& answers, std::string& changed, std::string& oldMapping);
// The confirmation box of the transfer.
int TransferMessageDialog(const std::string& text, const std::string& caption, unsigned buttons);

// ---- controllers -----------------------------------------------------------------
class TCopyDataOnTableOrFieldChangeController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCopyDataOnTableOrFieldChangeNoConfirmController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCopyDataManualController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers the three controllers. The layer-description editor unit's
// registration routine calls it.
void InitModule_LayerDataTransfer();

}  // namespace vt
