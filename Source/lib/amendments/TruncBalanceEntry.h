#pragma once
// Entry point of the Vantor library through which the host program shows a
// basis of the amendment balancing table: "vantor open BASIS
// --balancing-request R" builds a table manager as the screen does (the
// request R, the operation descriptions by layer, the basis type of
// BASIS's chain), moves down the chain to BASIS and sends the chain and the
// basis rows; nothing is written. Answers 0, or 1 with the error's text.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The chain through the sink's kind 3, one line per basis ("* " marks the
// current one); the current basis's key and sum mappings (of its operation
// description) through kind 4, in that order; then the basis rows through
// kinds 0 (a column), 1 (a cell) and 2 (a row's end).
typedef int (*VtBalancingTableOpenFn)(void* project, int edition, const char* basis, long long request,
                                      VtLayerRowSink sink, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
