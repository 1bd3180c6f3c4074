#pragma once
// Entry point of the Vantor library for the host's "locks" job: the lock
// schemas of the database, or one schema's locks in decision order with
// their field and operation entries. Lines go to the sink as notes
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

#ifdef __cplusplus
}
#endif
