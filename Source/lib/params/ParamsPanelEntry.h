#pragma once
// Entry point of the Vantor library for the host's "params panel" job: the
// panel model of a parameter assembly made by name, texts and operators
// given to its parameters, the panel read into its constraint-result
// variables and, on request, a layer opened restricted by them.

#include "lib/layer/LayerLinkEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// assembly: the assembly's "Название"; names/values: count pairs, each
// parameter (by name, letter case ignored) given the text (an empty text:
// null) through Set_Value; opNames/ops: opCount pairs, each parameter given
// the operator through Set_ConditionType. sink gets "NAME = TEXT" per
// variable the reader writes ("NAME = NULL" for Null), then "variables: N";
// with openAlias (nil or empty: none) that layer opened with the variables
// as its context, then "rows: N" and one "row: FIELD=VALUE; ..." per row of
// its key fields. Answers 0, or 1 with the error's text in error.
typedef int (*VtParamsPanelFn)(void* project, int edition, const char* assembly, const char* const* names,
                               const char* const* values, int count, const char* const* opNames,
                               const char* const* ops, int opCount, const char* openAlias, VtLineSink sink,
                               void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
