#pragma once
// Entry point of the Vantor library through which the host program shows
// the windows over the tree of budget classification and the workplace's
// handbooks: "bk-structure" (the structure dialog "Список колонок для
// отображения в дереве" over the structure of the tree given as the layer)
// and "organisations" (the organisation selection dialog).

#include "lib/screens/ShowViewEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The callback gets the window (a form the host takes) and its name.
// Answers the callback's answer; -1 with the error's text in error for an
// unknown name, a layer that is not the tree (bk-structure) or a project
// without the handbook collection (organisations).
typedef int (*VtShowHandBookDialogFn)(void* project, int edition, const char* name, const char* layerAlias,
                                      VtViewCallback callback, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
