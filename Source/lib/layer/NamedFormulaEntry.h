#pragma once
// Entry point of the Vantor library for the host's "named-formula" job: the
// value of a named formula, computed for the first record of a layer found
// by field values (each value bound), or for no object without a layer.

#ifdef __cplusplus
#include "platform/core/Interface.h"

namespace vt {
struct ILayer;
// The object a formula is computed for on the current record of a layer:
// the layer's properties, and "Поле" ("Field") stepping into the values of
// the record's fields ("Поле.Сумма"). Stands in for the layer's own field
// accessor while the layer has none.
Ptr<IInterface> LayerRecordFormulaObject(const Ptr<ILayer>& layer);
}  // namespace vt

extern "C" {
#endif

// result receives the value as text ("" for null). alias may be empty.
typedef int (*VtNamedFormulaFn)(void* project, int edition, const char* name, const char* alias,
                                const char* const* fields, const char* const* values, int whereCount, char* result,
                                int resultSize, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
