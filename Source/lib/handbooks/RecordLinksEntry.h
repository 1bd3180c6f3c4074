#pragma once
// Entry point of the Vantor library through which the host program shows
// the record-links window of a layer's records.

#include "lib/screens/ShowViewEntry.h"

extern "C" {
// The record-links window over the rows of layerAlias whose fields equal
// the values (whereCount pairs, each value bound) and the links the layer
// holds; the callback gets the window (a form) named "Связи записей".
// Answers the callback's answer; -1 with the error's text in error when
// the layer cannot be opened.
typedef int (*VtShowRecordLinksFn)(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                   const char* const* whereValues, int whereCount, VtViewCallback callback,
                                   void* context, char* error, int errorSize);
}
