#pragma once
// Entry points of the Vantor library for the host's "locks" job: the lock
// schemas of the database, or one schema's locks in decision order with
// their field and operation entries; the toggle of user record locks. Lines go to the sink as notes
// (kind 3, see LayerOpenEntry.h).

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// schema empty or nil: every schema with the number of its locks; else the
// schema obtained by name from "System.LockSchemas". Answers 0, or 1 with
// the error's text in error.
typedef int (*VtLockSchemasFn)(void* project, int edition, const char* schema, VtLayerRowSink sink, void* context,
                               char* error, int errorSize);

// Toggles the user lock of every row of alias found by the whereCount
// pairs fields[i] = values[i] (as VtLayerOpenRows finds them) for the
// current user: status 2 (withDetails) or 1; the layer is then saved. Each
// row's outcome goes to the sink as a note. Answers 0, or 1 with the
// error's text (nothing is saved then).
typedef int (*VtLockToggleFn)(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, int withDetails, VtLayerRowSink sink,
                              void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
