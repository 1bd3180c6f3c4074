#pragma once
// Entry point of the Vantor library for the host's "params collection" job:
// a constraint-parameter collection made by name, values set on its
// parameters and its merged result told line by line.

#include "lib/layer/LayerLinkEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// name: the collection's "Наименование"; names/values: count pairs, each
// parameter (by its name in the collection) given the text (an empty text:
// null), in order; openAlias (nil or empty: none): a layer opened first and
// handed to the collection and to every parameter's context as "Layer".
// sink gets one line per result variable, "NAME = TEXT" ("NAME = NULL",
// "NAME = (unassigned)"), then "variables: N". Answers 0, or 1 with the
// error's text in error.
typedef int (*VtParamsCollectionFn)(void* project, int edition, const char* name, const char* const* names,
                                    const char* const* values, int count, const char* openAlias, VtLineSink sink,
                                    void* context, char* error, int errorSize);

// What params can make, for a list: each constraint-parameter collection
// of "System.ConstraintParams" (kind 0, for "params collection NAME") and
// each parameter assembly of "System.ParamsConstraint" (kind 1, for
// "params panel ASSEMBLY"). Answers 0, or 1 with the error's text in error.
typedef void (*VtParamsNameSink)(int kind, const char* name, void* context);
typedef int (*VtParamsNamesFn)(void* project, int edition, VtParamsNameSink sink, void* context, char* error,
                               int errorSize);

#ifdef __cplusplus
}
#endif
