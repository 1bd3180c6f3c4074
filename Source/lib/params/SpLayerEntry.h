#pragma once
// Entry point of the Vantor library for the host's "params layer" job: the
// layer parameter panel "Vozadi.spLayer" fills the host's parameter panel
// from a layer, the given texts are typed into its parameters through their
// events, and the panel's condition variables are told line by line.

#include "lib/layer/LayerLinkEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// Shows the host's panel while the job's objects live (control: the
// panel's inspector, a TObjectInspector); answers 0, or 1 when the showing
// failed.
typedef int (*VtPanelShowFn)(void* control, void* context);

// project: the host's project, answering "IParamsCollection" (the panel)
// and "IModalFormX"; the job puts its LayersMan in as "ILayersMan" and
// takes it out again. alias: the layer that fills the panel (its selector
// "$Layer", read-only, then every field below it under the prefix "$Layer"). names/values: count pairs, each parameter
// (by its name on the panel, or a field name standing for "$Layer." and
// the name) typed the text, in order; the handlers the panel was assigned
// (IParamsHandlers, names found the same way) get their parameters' events
// before any text is typed. sink gets "NAME = TEXT" per variable
// ("NAME = NULL" for Null), then "variables: N"; with openAlias (nil or
// empty: none) that layer opened with the variables as its context, then
// "rows: N" and one "row: FIELD=VALUE; ..." per row of its key fields.
// show (may be nil) is called last. Answers 0, or 1 with the error's text.
typedef int (*VtParamsLayerFn)(void* project, int edition, const char* alias, const char* const* names,
                               const char* const* values, int count, const char* openAlias, VtLineSink sink,
                               void* context, VtPanelShowFn show, void* showContext, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
