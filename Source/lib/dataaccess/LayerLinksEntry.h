#pragma once
// Entry point of the Vantor library through which the host program lists
// the links to a layer and the records that refer to its rows, without the
// library's headers. The rows go to a sink as VtLayerOpenRows hands them
// (LayerOpenEntry.h): column labels (kind 0), cells (kind 1), row ends (2).

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// project: the host's vt::IProject (borrowed). fields: comma list of the
// layer's fields ("" for all). records 0: the link table of the layer;
// records 1: the records of other layers referring to the rows found by
// the whereCount pairs (each value bound), only the first row with
// currentOnly. Answers 0, or 1 with the error's text in error.
typedef int (*VtLayerLinksFn)(void* project, int edition, const char* alias, const char* fields, int records,
                              int currentOnly, const char* const* whereFields, const char* const* whereValues,
                              int whereCount, VtLayerRowSink sink, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
