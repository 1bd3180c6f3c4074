#pragma once
// Referential-check and record-version queries of the save.
//
// Referential checks: from the metadata of all layers, every linked field of
// every layer that refers to the saved layer (the constraint set), and one
// exist query per referring reference field over the referring layer's
// table, whose condition the check runner completes per record from the
// maps of its processor data (see NaturalKeyQueries.h for the common ones):
//   "FieldNames"       saved layer's field -> its parameter (new data)
//   "RefFieldNames"    saved layer's field -> reference field of the referrer
//   "LinkMap"          saved layer's field -> linked field of the referrer
//   "NullConstraints"  referring column IS NULL (strings: or '')
//   "EqualConstraints" referring column = the saved field's OLD value
//   "EqualColumns"     saved layer's field -> the referring column of its
//                      equality (a check of many records binds the values)
//   "RefLayerName", "RefLayerAlias"
//
// Record versions: every row of a layer-data table carries RVersion, which
// the database changes whenever the row is written. The record-version
// query tells whether the row still has the version the layer read; the
// version conditions below also serve to make a write itself conditional
// on the version (so that of two writers of one row only the first
// succeeds), and to check the versions of many rows in batches.
// Identifiers and versions are integers and always go as bound values.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
struct ILayer;
struct IList;
struct IVariables;
struct IDocCondition;
struct IUpdateQuery;
struct IModifyRecordQuery;
struct ILayersManagerDataAccess;

// Entries of the processor data of referential-check queries.
inline constexpr const char* kCheckRefFieldNames = "RefFieldNames";
inline constexpr const char* kCheckLinkMap = "LinkMap";
inline constexpr const char* kCheckRefLayerName = "RefLayerName";
inline constexpr const char* kCheckRefLayerAlias = "RefLayerAlias";
inline constexpr const char* kCheckEqualColumns = "EqualColumns";
// The referring layer's own conditions, made when a record needs the check
// (a TDeferredRefCondition; only in the queries of deferred conditions).
inline constexpr const char* kCheckDeferredCondition = "DeferredCondition";
// Entries of the processor data of the record-version query.
inline constexpr const char* kCheckFieldRVersion = "FieldRVersion";
inline constexpr const char* kCheckNullConstraint = "NullConstraint";
inline constexpr const char* kCheckEqualConstraint = "EqualConstraint";

inline constexpr const char* kRVersionQueryNote = "Проверка актуальности записи слоя: ";
// System property that switches the record-version checks off (any text).
inline constexpr const char* kDisableRVersionControlProperty = "Платформа.ОтключитьКонтрольАктуальностиДанных";
// Controllers of other subsystems performed by name.
inline constexpr const char* kSortLayersByDependenciesController = "Платформа.Слои.СортировкаСлоевПоЗависимостям";
inline constexpr const char* kAddRightsParamsController = "Платформа.Слои.Права.ДобавитьПараметрыДляСлоя";
// Field flags of cascade operations (any of them enables cascades).
inline constexpr int kCascadeFlagsMask = 6128;
// Modes of GetConstraintCheckQueries.
inline constexpr int kConstraintModeModify = 0;
inline constexpr int kConstraintModeDelete = 1;
// Rows of one batch of the version check of many records.
inline constexpr int kRVersionBatchSize = 128;
inline constexpr const char* kRVersionCountMismatchMessage =
    "Проверка актуальности данных: несовпадение числа ИД записи и значений RVersion";

// ---- referential checks ------------------------------------------------------

// The aggregation part of the constraint filter: "" for -1, the
// not-a-caption-context part for 0, the bit test for any other value.
std::string AggrCondition(int aggregationFilter);

// The constraint set of a layer (see the column list in the .cpp): one row
// per linked field of a referring layer, filtered to references to the
// alias from stored key fields (roles 1, 2) of tables other than CalcData.
// layerDataLinks: also fields of layer-data handlers whose formula names
// the alias. The caller owns the set.
Ptr<TStaticSet> GetLayerConstraintsSS(ILayersManagerDataAccess& manager, const std::string& alias,
                                      bool layerDataLinks, int aggregationFilter);

// The referential-check queries of a saved layer (one per referring
// reference field), in the referring layers' dependency order. mode: 0 the
// record is modified, 1 deleted. Raises "В поле "F" слоя "R" имеется
// некорректная ссылка на текущий сохраняемый слой "L"" when a reference
// names a field the saved layer's dataset lacks.
// deferLayerConditions: the referring layer's own conditions for the check
// (its rights among them: a layer limited to the records a user sees may
// read the whole referred layer for them) are not asked for here; the query
// gets only its fixed part (the LayerRef of a layer-data layer) as its
// condition and the rest as kCheckDeferredCondition, which the check makes
// when a record first needs it (TRunCheckConstraintQuery).
Ptr<IList> GetConstraintCheckQueries(ILayer* layer, int mode, bool layerDataLinks, int aggregationFilter,
                                     bool deferLayerConditions = false);

// The condition of a referential-check query as GetConstraintCheckQueries
// makes it without deferring: the fixed part joined with the referring
// layer's conditions for the check's context, asked of a referring layer
// the manager of the checked layer makes anew, so every call answers with
// the rights as they are then.
class TDeferredRefCondition : public TBaseObject {
 public:
  TDeferredRefCondition(std::int64_t refLayerID, Ptr<IDocCondition> fixed);
  ~TDeferredRefCondition() override;
  Ptr<IDocCondition> Make(ILayer* checkedLayer) const;
  // How many conditions any of them made in this process.
  static std::uint64_t MadeCount();

 private:
  std::int64_t refLayerID_;
  Ptr<IDocCondition> fixed_;
};

// The field that follows the alias in the arguments of a take-from formula
// ("ВзятьИз(alias, field, ...)" or "ВзятьИзСФильтром(...)"); "" otherwise.
std::string GetDataFieldName(const std::string& formula, const std::string& alias);

// Whether any field of the layer has a cascade flag (mask 6128).
bool AnyCascadeOperationEnabled(ILayer* layer);
// Field-flag bits of a cascade operation: 1 -> 144, 2 -> 288, 3 and 4 ->
// 576, else 0.
int CascadeOperationToFieldFlags(int operation);

// Performs "Платформа.Слои.Права.ДобавитьПараметрыДляСлоя" with
// "Параметры" = a bag of "ТипПрав" and "АлиасСлоя"; a "Condition" the
// controller leaves there goes into variables.
void AddRightsCondition(IVariables* variables, const std::string& alias, int rightsType);

// ---- record versions -----------------------------------------------------------

// False when the system property above is set; otherwise whether the layer
// keeps its rows in a layer-data table and its dataset has "RVersion".
bool CanCreateRVersionQuery(ILayer* layer);
// The record-version query of a layer: exist query over its table, expected
// rows 1, condition ID = the record's ID (new data), processor data
// "FieldRVersion", "NullConstraint" (RVersion IS NULL) and
// "EqualConstraint" (RVersion = the record's RVersion).
Ptr<IModifyRecordQuery> GetRVersionQuery(ILayer* layer);

// The version part that makes a write conditional on the version the layer
// read: RVersion = v OR (RVersion IS NULL AND v = 0), written
// COALESCE(RVersion, 0) = v, with v the record's RVersion (old data when
// fromOldData), a NULL version sent as 0. So a version 0 or NULL matches a
// row of version 0 or NULL, any other version only itself.
Ptr<IDocCondition> CreateRVersionWriteCondition(TStaticSet& dataSet, bool fromOldData = true);
// Makes a modify or delete query conditional on the record's version: its
// condition gets the version part (old data) appended, and a query that
// checked no rows expects exactly 1, so that a write that finds the row
// changed or gone fails (its failure action decides how; an ignoring one
// becomes ufaFail). Raises EIllegalArgumentException for other queries.
void MakeWriteConditionalOnVersion(IUpdateQuery* query, TStaticSet& dataSet);

// The version condition of one row: ID = id AND RVersion = version, and for
// version 0 ID = id AND (RVersion = 0 OR RVersion IS NULL).
Ptr<IDocCondition> RVersionPairCondition(std::int64_t id, std::int64_t version);
// The conditions of the batches of many rows: per batch of up to batchSize
// rows the OR of the pair conditions in list order. Raises
// kRVersionCountMismatchMessage when the lists differ in length.
std::vector<Ptr<IDocCondition>> RVersionBatchConditions(const std::vector<std::int64_t>& ids,
                                                        const std::vector<std::int64_t>& versions,
                                                        int batchSize = kRVersionBatchSize);
// The decimal integers of a comma text ("1,2, 3"); raises EVariantTypeCast
// for an item that is not one. An empty text gives none.
std::vector<std::int64_t> ParseIntegerList(const std::string& commaText);

}  // namespace vt
