#pragma once
// Entry point of the Vantor library through which the host program opens a
// layer by alias and reads its rows without the library's headers. The
// layer opens through the layers manager (started over the host's project
// when none runs yet); the rows are restricted to the layer's own
// ("$Layer.LayerRef" of a shared layer-data table) and to the given field
// values, every value going to the SELECT as a bound parameter.

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of the pieces the sink gets, in this order: every column's display
// label (kind 0), then per row each cell's text (kind 1) followed by the
// row's end (kind 2, text empty). A layer with details then sends, for
// every row and detail, the section's title (kind 3: the detail's label and
// the row's key values in brackets) followed by the detail's columns and
// rows in the same kinds.
typedef void (*VtLayerRowSink)(int kind, const char* text, void* context);

// project: the host's vt::IProject (borrowed). edition as for
// VtLayersManagerAliases. fields/values: whereCount pairs "field name" =
// "value" (the value as text, converted to the field's type: a reference
// names its record by the record's natural key or code, "#N" or a number no
// key matches by its identifier; an enumeration and the document state
// "DocStateRef" take a value's name or its number). Answers 0, or 1 with
// the error's text in error (cut to errorSize, terminated).
typedef int (*VtLayerOpenRowsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                                 char* error, int errorSize);

// Opens the layer like VtLayerOpenRows, sets setCount fields
// (setFields[i] = setValues[i], the value as text converted to the field's
// type, empty text = NULL) on every row found and saves the layer; changed
// gets the number of rows. Answers 0, or 1 with the error's text.
typedef int (*VtLayerEditRecordsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* const* setFields,
                                    const char* const* setValues, int setCount, int* changed, char* error,
                                    int errorSize);

// Appends one record to the layer with setCount fields set (as
// VtLayerEditRecords sets them) and saves it; newId gets the record's
// identifier. Answers 0, or 1 with the error's text.
typedef int (*VtLayerAppendRecordFn)(void* project, int edition, const char* alias, const char* const* setFields,
                                     const char* const* setValues, int setCount, long long* newId, char* error,
                                     int errorSize);
// Deletes the rows found (as VtLayerEditRecords finds them) when the layer
// allows it for each of them (its "МожноУдалить") and saves the layer;
// deleted gets the number of rows. A refusal deletes nothing. Answers 0, or
// 1 with the error's text.
typedef int (*VtLayerDeleteRecordsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                      const char* const* values, int whereCount, int* deleted, char* error,
                                      int errorSize);
// VtLayerOpenRows with contextCount more values put into the layer's
// context before it opens (names and values as texts; a text that is a
// whole number goes in as an integer).
typedef int (*VtLayerOpenRowsInContextFn)(void* project, int edition, const char* alias, const char* const* fields,
                                          const char* const* values, int whereCount, const char* const* contextNames,
                                          const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                          void* context, char* error, int errorSize);

// VtLayerOpenRowsInContext without the layer's data-forming pipeline: the
// stored rows only (no derived fields, formulas, scripts or post-filter).
typedef int (*VtLayerOpenStoredRowsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                       void* context, char* error, int errorSize);

// VtLayerOpenRowsInContext (stored 0) or VtLayerOpenStoredRows (stored 1)
// printing the columns chosen: columns is a comma text of field names or
// captions in the order wanted (NULL or empty: the shown columns and every
// detail; a detail named sends its sections), withId 1 puts the records'
// identifiers ("ID") first. An unknown name is an error naming it.
typedef int (*VtLayerOpenChosenRowsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, const char* columns,
                                       int withId, int stored, VtLayerRowSink sink, void* context, char* error,
                                       int errorSize);

// Amendment rows of operations (layers over the shared layer-data table).
// VtLayerOpenChosenRows (stored 0) with the rows of the operations laid on
// the base rows by keys, one operation after another, and the columns
// UpdateStatus and UpdateGroupIndex printed last.
typedef int (*VtLayerOpenAmendedRowsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                        const char* const* values, int whereCount, const char* const* contextNames,
                                        const char* const* contextValues, int contextCount, const char* columns,
                                        int withId, const long long* operations, int operationCount,
                                        VtLayerRowSink sink, void* context, char* error, int errorSize);
// VtLayerOpenWithAmendments: as VtLayerOpenAmendedRows, with amendments of
// the register in place of operations: their live requests are laid on by
// the controller "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки" (the
// bill is the amendments' Проект_ИД; amendments of different bills, or
// none found, are an error). Same signature.
// VtLayerOpenFolded: as VtLayerOpenAmendedRows, the operations' content
// folded in memory by the controller their type names in "Обработчик"
// (relative changes, indexing, notes). Same signature.
// VtLayerEditRecords, VtLayerDeleteRecords and VtLayerAppendRecord under an
// operation: the rows are found with the operation's rows laid on, and the
// changes are saved as amendment rows of the operation (base rows stay).
typedef int (*VtLayerEditAmendmentsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* setFields,
                                       const char* const* setValues, int setCount, long long operation,
                                       int* changed, char* error, int errorSize);
typedef int (*VtLayerDeleteAmendmentsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                         const char* const* values, int whereCount, long long operation,
                                         int* deleted, char* error, int errorSize);
typedef int (*VtLayerAppendAmendmentFn)(void* project, int edition, const char* alias, const char* const* setFields,
                                        const char* const* setValues, int setCount, long long operation,
                                        long long* newId, char* error, int errorSize);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {
class TStaticSet;
class TField;
struct ILayer;
struct IVariables;
class TLayersManager;
class Variant;
// How OpenWhere forms the rows it reads.
enum class TOpenRows {
  // A stored layer runs its data-forming pipeline, as a screen opening it
  // does: derived fields, formulas, scripts, the post-filter (a calculated
  // layer opens empty: its caller computes it with its sources).
  Formed,
  // The stored rows as they are read, nothing derived or computed.
  Stored,
};
// Opens the layer in the context with its rows formed (TOpenRows::Formed).
void OpenFormed(ILayer& layer, const Ptr<IVariables>& context);
// The layer of the alias opened on the rows whose fields equal the given
// values (each value bound; an empty value selects the rows where the field
// has none; references, enumerations and states by their names as
// VtLayerOpenRows reads them); extra: more context values.
Ptr<ILayer> OpenWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                      const std::vector<std::string>& texts, IVariables* extra = nullptr,
                      TOpenRows rows = TOpenRows::Formed);
// The stored field of the layer a user names (by name or caption, a data
// field of role 0..2) and the value his text gives it, as the host's edit
// reads them (empty text: Null). An unknown name is refused with the
// layer's fields.
TField& UserFieldValue(TLayersManager& manager, ILayer& layer, const std::string& alias, const std::string& name,
                       const std::string& text, Variant& value);
// Sends the dataset's rows to the sink in its kinds 0, 1 and 2: the
// columns' labels (the field name when a field has none), then per row the
// cells' display texts (empty for a null) and the row's end.
void SendFieldRows(TStaticSet& data, const std::vector<TField*>& columns, VtLayerRowSink sink, void* context);
// Adds the dataset's field of that name to the columns, once; no such
// field adds nothing.
void AddFieldColumn(TStaticSet& data, std::vector<TField*>& columns, const std::string& name);
}  // namespace vt
#endif
