#pragma once
// The natural-key uniqueness query of a layer and the small condition
// routines that every check query of the save shares.
//
// A check query is a modify query over a table, run by the exist processor:
// it succeeds when the number of rows matching its condition (0 or 1)
// equals its expected rows. The uniqueness query carries in its processor
// data three maps keyed by the key field's name:
//   "FieldNames"       the field's parameter (new data)
//   "EqualConstraints" column = parameter
//   "NullConstraints"  column IS NULL (strings: IS NULL OR = '')
// The check runner completes the condition per record from these maps.
//
// Column texts come from the metadata: a column name, or the columns of a
// long string field separated by "," (joined with "||" in the statement).
// Every part must be a plain identifier; anything else is refused, so a
// column text never carries SQL of its own. Values always go as bound
// parameters.

#include <string>
#include <vector>

#include "lib/foundation/VariablesUtils.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
struct ILayer;
struct ILayerFieldsDescription;
struct IDocCondition;
struct IConditionOperand;
struct IAdvancedConditionConstructor;
struct IVariables;
struct IModifyRecordQuery;
struct IQueryParam;

// Entries of the processor data of check queries.
inline constexpr const char* kCheckFieldNames = "FieldNames";
inline constexpr const char* kCheckEqualConstraints = "EqualConstraints";
inline constexpr const char* kCheckNullConstraints = "NullConstraints";
// Of the uniqueness query: the condition of the check's context when it
// binds no value of the record (a check of many records in one statement
// can share it), and whether the record's own row is left out.
inline constexpr const char* kCheckSharedCondition = "SharedCondition";
inline constexpr const char* kCheckExcludeOwnRecord = "ExcludeOwnRecord";

inline constexpr const char* kUniqueNaturalKeyNote = "Проверка уникальности натурального ключа для записи слоя: ";
// Layer events the checks fire (and kAssignParamsEventName).
inline constexpr const char* kLayerConditionsEventName = "ПолучениеОграниченийДляСлоя";
// Context values of the check contexts.
inline constexpr const char* kControlLayerAliasVar = "$System.ControlLayerAlias";
inline constexpr const char* kModificationWithMainDataVar = "$Modification.ВыбратьПоправкиСОсновнымиДанными";
inline constexpr const char* kVersionNoRestrictionsVar = "$Version.ВыбратьБезОграничений";
// Assignment variants of the parameter-passing event.
inline constexpr int kAssignForNaturalKeyCheck = 6;
inline constexpr int kAssignForConstraintCheck = 7;

// The process-wide condition constructor ("DocumentConditions.
// ConditionConstructor" of the object factory); raises
// "uLayerHelpers.ConditionConstructor = nil" when none is registered.
Ptr<IAdvancedConditionConstructor> RequireConditionConstructor();

// The column text of a metadata column name: every "," becomes "||". Raises
// EIllegalArgumentException (method "ColumnText") unless every part is an
// identifier.
std::string ColumnText(const std::string& dbName);
// The operand of a column text (a field, or the "||" expression of its
// parts); validated as ColumnText.
Ptr<IConditionOperand> ColumnOperand(IAdvancedConditionConstructor& cc, const std::string& columnText);

// Appends the key-field names one field contributes (the fields cursor is
// on the field): nothing unless the field is a natural-key field or its
// aggregation type is 3 or 4; a reference field (type 13) gives its linked
// fields of role 1 or 2; another field of role 1 or 2 gives its own name,
// of another role raises "В слое "L" неверно настроен натуральный ключ.
// Поле "F" не может быть частью натурального ключа.".
void CheckFieldForNaturalKey(ILayer* layer, ILayerFieldsDescription* field, std::vector<std::string>& keyFields);

// column = parameter over the dataset's field (new or old data).
Ptr<IDocCondition> CreateFieldEqualsCondition(TStaticSet& dataSet, const std::string& fieldName,
                                              const std::string& columnText, bool fromOldData = false);
// column = constant (bound).
Ptr<IDocCondition> CreateFieldEqualsConstantCondition(const std::string& columnText, const Variant& value);
// column IS NULL, or column IS NULL OR column = '' with emptyString.
Ptr<IDocCondition> CreateNullCondition(IAdvancedConditionConstructor& cc, const std::string& columnText,
                                       bool emptyString);
// "column = p OR (column IS NULL AND p = 0)" with p a parameter that sends
// NULL as 0 (TNullableSectorQueryParam): a NULL or 0 value matches a NULL
// or 0 column, any other value only itself. Written as COALESCE(column, 0)
// = p, which means the same and leaves the database no parameter whose type
// it cannot infer ("? = ?" cannot be prepared). One column only.
Ptr<IDocCondition> NullableEqualsCondition(IAdvancedConditionConstructor& cc, const std::string& column,
                                           const Ptr<IQueryParam>& param);
// The nullable condition of a field of the layer's dataset (new data); the
// column is the field's name.
Ptr<IDocCondition> GetNullableSectorCondition(ILayer* layer, const std::string& fieldName);
// The second when the first is nil, the first when the second is nil, else
// first AND second.
Ptr<IDocCondition> AppendCondition(const Ptr<IDocCondition>& first, const Ptr<IDocCondition>& second);

// A new context filled by the layer's parameter-passing controllers for a
// natural-key check (variant 6).
Ptr<IVariables> CreateContextForCheckKey(ILayer* layer);
// The same for a referential check from the referring layer (variant 7):
// "$System.ControlLayerAlias" = the referring layer's alias before, and
// "$Modification.ВыбратьПоправкиСОсновнымиДанными" = 1,
// "$Version.ВыбратьБезОграничений" = 1 after the event.
Ptr<IVariables> CreateContextForCheckConstraint(ILayer* layer, ILayer* referencingLayer);
// The layer's own conditions for the context (the joined answer of
// "ПолучениеОграниченийДляСлоя"); nil when no handler answered.
Ptr<IDocCondition> GetConditionByContext(ILayer* layer, const Ptr<IVariables>& context);

// The uniqueness query of a layer for the key fields (names, in key
// order): a modify query over the layer's table with expected rows 0, the
// exist processor over the layer customizer's query manager, the three maps
// in its processor data and as condition the layer's conditions for the
// check context, the budget, version and amendment-group parts and, with
// excludeOwnRecord (a modification), ID <> the record's ID.
Ptr<IModifyRecordQuery> GetUniqueNaturalKeyQuery(ILayer* layer, const std::vector<std::string>& keyFields,
                                                 bool excludeOwnRecord);

}  // namespace vt
