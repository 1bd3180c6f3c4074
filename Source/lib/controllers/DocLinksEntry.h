#pragma once
// Entry point of the Vantor library through which the host program finds
// the links to a document record and shows them in the links window.

#include "lib/layer/LayerLinkEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The layer of layerAlias opened on the rows whose fields equal the values
// (whereCount pairs, each value bound), its first row the document: its
// links are found ("Платформа.Слои.ЛинкиКДокументу.НайтиЛинки"), one line
// per link goes to sink ("links: N" first), and when there are links the
// window "Демо.СсылкиНаДокумент" is shown modally through
// "Платформа.Слои.ЛинкиКДокументу.ПоказМодальногоОкна"; modalResult gets its
// result (0 without a window). Answers 0; -1 with the error's text in error.
typedef int (*VtShowDocLinksFn)(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                const char* const* whereValues, int whereCount, VtLineSink sink, void* context,
                                int* modalResult, char* error, int errorSize);

#ifdef __cplusplus
}

// The links window: a screen of its own, opened only with the links it is
// given ("vantor show doc-links --layer ALIAS").
inline constexpr const char* kDocLinksInterface = "Демо.СсылкиНаДокумент";
#endif
