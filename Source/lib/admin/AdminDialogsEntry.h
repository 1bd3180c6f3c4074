#pragma once
// Entry point of the Vantor library through which the host program shows
// the administration dialogs over field descriptions:
//   "password"       the password dialog for the signed-in user (no layer)
//   "natural-key"    the natural-key window of a field
//   "group-formula"  the conditional-group formula editor of a field
//   "formula"        the plain formula editor of a field
//   "take-from"      the take-from formula editor of a field
//   "class-tree"     the tree of the classes the object factory's named
//                    factories offer (no layer)
// The field-description dialogs work on the rows of the layer
// "Платформа.Слои.ОписанияПолей" found by the where pairs, copied into
// memory (nothing is written to the database), positioned on the field
// named (empty: for take-from the first field with a take-from formula,
// for group-formula the first whose formula is quoted, else the first).
// For take-from, identifiers pending for pickers first choose the source
// layer in the layer handbook, as a click on the source's button would.
//
// The callback gets the dialog (the library's form) and shows it modally;
// afterwards the sink gets what the dialog gave back: "saved: yes" or
// "saved: no" (never the password), the key positions, the formula texts.
// Answers the callback's answer, 1 when a save failed; -1 with the error
// for an unknown name, a missing layer or a field that is not there.

#include "lib/layer/LayerLinkEntry.h"
#include "lib/screens/ShowViewEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*VtShowAdminDialogFn)(void* project, int edition, const char* name, const char* layerAlias,
                                   const char* const* whereFields, const char* const* whereValues, int whereCount,
                                   const char* fieldName, VtViewCallback callback, void* context, VtLineSink sink,
                                   void* sinkContext, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
