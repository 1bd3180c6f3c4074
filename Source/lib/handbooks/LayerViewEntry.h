#pragma once
// Entry point of the Vantor library through which the host program shows a
// layer in the layer view frame, or the sums of its money fields.

#include "lib/screens/ShowViewEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The layer of layerAlias opened on the rows whose fields equal the values
// (whereCount pairs, each value bound). Without sums the callback gets a
// layer view frame over it, set up with the option bits of flags (see
// TfLayerView) and named "layer-view"; with sums it gets the "Суммы" window
// (a form) of the layer's money fields over all its rows, named "Суммы".
// Answers the callback's answer; -1 with the error's text in error when the
// layer cannot be opened or has nothing to sum ("Нет данных").
typedef int (*VtShowLayerViewFn)(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                 const char* const* whereValues, int whereCount, int flags, int sums,
                                 VtViewCallback callback, void* context, char* error, int errorSize);

// The layer of layerAlias (rows as above) in the handbook selection form
// ("Справочник"), a multiple choice when multi is not 0. The callback gets
// the form when it is shown (named "handbook"), before the dialog service
// answers for the user; modal receives the form's result and chosen the
// chosen identifiers, comma-separated (the ticked ones of a multiple
// choice), at most chosenSize bytes. Answers the callback's answer; -1
// with the error's text in error when the layer cannot be opened or shown.
typedef int (*VtShowHandbookFormFn)(void* project, int edition, const char* layerAlias,
                                    const char* const* whereFields, const char* const* whereValues, int whereCount,
                                    int multi, VtViewCallback callback, void* context, int* modal, char* chosen,
                                    int chosenSize, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
