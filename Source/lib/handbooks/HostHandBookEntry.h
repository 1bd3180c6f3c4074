#pragma once
// Entry point of the Vantor library through which the host program shows
// the windows over the tree of budget classification and the workplace's
// handbooks: "bk-structure" (the structure dialog "Список колонок для
// отображения в дереве" over the structure of the tree given as the layer)
// and "organisations" (the organisation selection dialog), and the
// dialogs a field's edit button opens ("field-handbook").

#include "lib/layer/LayerLinkEntry.h"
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

// "field-handbook": the layer opened on the rows found, shown in a layer
// view frame; the edit button of the field's column is clicked on the
// first row, as the user would, and the dialog it opens is given to the
// callback as it is shown (the form stays the library's). Then the row is
// posted and the sink gets "modal result: N" (the dialog's) and
// "FIELD = VALUE" for the field's link and its fields. -1 with
// the error for no row, a field the view shows no column of, or a field
// whose link is not one of the workplace's handbooks.
typedef int (*VtShowFieldHandbookFn)(void* project, int edition, const char* layerAlias,
                                     const char* const* whereFields, const char* const* whereValues, int whereCount,
                                     const char* fieldName, VtViewCallback callback, void* context, VtLineSink sink,
                                     void* sinkContext, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
