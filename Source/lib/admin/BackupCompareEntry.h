#pragma once
// Entry point of the Vantor library through which the host program shows
// the comparison of a backup copy with the current data in its window
// ("vantor show backup-compare").

#include "lib/layer/LayerLinkEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The copy is the first row of "Платформа.РезервноеКопирование.КопииЗаголовок"
// whose fields equal the values (whereCount pairs, each value bound; "ИД" or
// "ID" names the copy's identifier, which must be a whole number). It is
// compared ("Платформа.РезервноеКопирование.СопоставитьКопию" with the
// dialog and the choice of rows), so its window is shown modally through
// the platform's modal window; the sink gets "copy: ID", one line per layer
// of the copy ("layer: ALIAS changed N added N deleted N details N status S")
// and modalResult the window's result. Nothing is written. Answers 0; -1
// with the error's text in error.
typedef int (*VtShowBackupCompareFn)(void* project, int edition, const char* layerAlias,
                                     const char* const* whereFields, const char* const* whereValues, int whereCount,
                                     VtLineSink sink, void* context, int* modalResult, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
