#pragma once
// Entry point of the Vantor library for the host's "jump" job: the action
// of a workflow scheme made for the rows of a layer found by field values,
// the layer saved, and each document's state before and after. Lines go to
// the sink as notes (kind 3, see LayerOpenEntry.h).

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// alias: the layer; fields/values: whereCount pairs "field" = "value" (as
// VtLayerOpenRows takes them); scheme: the scheme's name in
// "System.Workflows"; action: the action's name. The layer must follow the
// scheme (a record of "Платформа.Состояния.СхемыДокументооборотаВСлоях").
// Answers 0; 1 with the error's text in error (nothing is saved then); or
// 2 when the moves were saved but some documents did not move (error says
// how many; the lines were sent).
typedef int (*VtWorkflowJumpFn)(void* project, int edition, const char* alias, const char* const* fields,
                                const char* const* values, int whereCount, const char* scheme, const char* action,
                                VtLayerRowSink sink, void* context, char* error, int errorSize);

// What jump can do, for a list: each workflow scheme of
// "Платформа.Состояния.СхемыДокументооборота" (of the layers whose alias
// holds aliasFilter, letter case ignored; null or empty: every scheme) as
// lines (kind 3): "scheme: NAME", "  layers: A, B", "  states: NAME (CODE),
// ...", then "  action: NAME (FROM -> TO, ...)" for each action. Answers 0,
// or 1 with the error's text in error.
typedef int (*VtWorkflowListFn)(void* project, int edition, const char* aliasFilter, VtLayerRowSink sink,
                                void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
