#pragma once
// Entry point of the Vantor library through which the host program shows a
// layer in the editor its visualizer chooses (the table editor, or the
// document editor's level view for a layer with visible details).

#include "lib/screens/ShowViewEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The layer of layerAlias opened on the rows whose fields equal the values
// (whereCount pairs, each value bound) is given to
// "Платформа.Слои.СоздатьВизуализаторСлоя"; the callback gets the editor's
// control and the editor's view name. The bind and the editor are
// finalized afterwards. Answers the callback's answer; -1 with the error's
// text in error when the layer cannot be opened or shown.
typedef int (*VtShowLayerVisualizerFn)(void* project, int edition, const char* layerAlias,
                                       const char* const* whereFields, const char* const* whereValues, int whereCount,
                                       VtViewCallback callback, void* context, char* error, int errorSize);
// As above, the layer opened with more context values (contextCount pairs;
// a value that reads as an integer is put as one), as the host's --ctx
// gives them; its details get them as the layer hands its context down.
typedef int (*VtShowLayerVisualizerInContextFn)(void* project, int edition, const char* layerAlias,
                                                const char* const* whereFields, const char* const* whereValues,
                                                int whereCount, const char* const* contextNames,
                                                const char* const* contextValues, int contextCount,
                                                VtViewCallback callback, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
