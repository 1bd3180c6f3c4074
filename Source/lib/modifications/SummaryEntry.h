#pragma once
// Entry points of the Vantor library through which the host program fills
// and controls summary forms (`calc FORM`, `calc FORM --save [--source S]`,
// `check ALIAS --summary`). Rows go to the sink as VtLayerOpenRows hands
// them (LayerOpenEntry.h).

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The form opened on the rows whose fields equal the values (each value
// bound); without save its rows are computed for display and every row
// shown goes to the sink, nothing saved; with save it is refilled from all
// its sources, or from source (a layer alias) alone, and saved, and its
// rows after the refill go to the sink. Answers 0; 2 when the alias is not
// a summary form (nothing done); 1 with the error's text in error.
typedef int (*VtSummaryCalculateFn)(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, int save, const char* source,
                                    VtLayerRowSink sink, void* context, char* error, int errorSize);

// The layer (a summary form, or a source or primary layer of one) opened
// on the rows found and controlled against its form's control layer;
// showForm shows the control form. Per row its identifier, ControlResult
// and ControlMessage go to the sink; passed gets 1 when no row broke a
// hard rule. Answers 0, or 1 with the error's text in error.
typedef int (*VtSummaryCheckFn)(void* project, int edition, const char* alias, const char* const* fields,
                                const char* const* values, int whereCount, int showForm, int* passed,
                                VtLayerRowSink sink, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
