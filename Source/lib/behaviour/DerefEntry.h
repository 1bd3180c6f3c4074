#pragma once
// Entry point of the Vantor library through which the host program opens a
// layer by alias (on the rows whose fields equal the given values, each
// value bound) and dereferences it as the dereference controller does:
// every linked field of the layer, in the order the customizer made them,
// fills its derived fields from its handbook. The rows go to the sink as
// VtLayerOpenRows hands them (LayerOpenEntry.h): the row identifier, every
// reference field and the fields derived from it.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*VtLayerOpenDerefRowsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                      const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                                      char* error, int errorSize);

#ifdef __cplusplus
}
#endif
