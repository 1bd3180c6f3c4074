#pragma once
// Entry point of the Vantor library through which the host program checks
// a layer's records against its control relations: the layer opened on
// the rows whose fields equal the given values (each value bound), its own
// check run, and per record its identifier, ControlResult and
// ControlMessage sent to the sink as VtLayerOpenRows sends rows
// (LayerOpenEntry.h).

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// passed gets 1 when no record broke a hard rule, else 0. Answers 0, or 1
// with the error's text in error.
typedef int (*VtLayerCheckFn)(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, int* passed, VtLayerRowSink sink,
                              void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
