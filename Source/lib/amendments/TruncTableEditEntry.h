#pragma once
// Entry point of the Vantor library through which the host program edits
// the requests and operations of an amendments table ("vantor edit ALIAS
// --amendment-table A --table-action ACTION [--column COLUMN]"): the layer
// is prepared for the requests of amendment A, the action runs the
// registered controller of the table on the request or operation of the
// column, and what it answers is sent as "name=value" lines. Dialogs are
// answered by the process's dialog service. Answers 0, or 1 with the
// error's text in error.

#include "lib/layer/LayerInfoEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// action: ids, append-operation, delete-operation, move-operation-left,
// move-operation-right, append-request, delete-request, move-request-left,
// move-request-right. column: the table column the action works on (not
// used by append-request). sums: as for VtAmendmentTableOpenFn.
typedef int (*VtAmendmentTableActionFn)(void* project, int edition, const char* alias, long long amendment,
                                        const char* sums, const char* action, const char* column, VtInfoSink sink,
                                        void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
