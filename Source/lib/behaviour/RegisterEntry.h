#pragma once
// Entry point of the Vantor library through which the host program works
// on an accounting register: "import" turns the rows of a source layer
// (found by field values) into changes of the register's totals, shows the
// changed totals and with save stores them as delta records;
// "recalc-indexes" renumbers the register's dimension indexes.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// action: "import" (alias, source, the source's field values, importType
// 0 to 7, save) or "recalc-indexes" (alias). The rows of the changed
// totals go to the sink as VtLayerOpenRows hands them; notes (kind 3)
// tell what was done. Answers 0, or 1 with the error's text in error.
typedef int (*VtRegisterRunFn)(void* project, int edition, const char* action, const char* alias, const char* source,
                               const char* const* fields, const char* const* values, int whereCount, int importType,
                               int save, VtLayerRowSink sink, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
