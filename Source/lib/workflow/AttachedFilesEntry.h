#pragma once
// Entry point of the Vantor library for the host's built-in form
// "attachments": the attached-files viewer of the first document found.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// alias: the document layer; fields/values: whereCount pairs "field" =
// "value" (bound, as VtLayerOpenRows takes them). The viewer is opened by
// "Платформа.ПрикрепленныеФайлы.ПрикрепитьФайлы" for the first row found,
// with the workflow scheme the layer follows (when one binds it); as its
// window is shown the lines go to the sink (kind 3): "document: ID",
// "scheme: NAME" (or "-"), "may attach: yes|no", "may detach: ...",
// "may reject: ...", "sign: ...", one line per file ("link ID | name |
// size | attached | by whom | changed | rejected") and "files: N". The window itself is
// shown modally through the dialog service. Answers 0, or 1 with the
// error's text in error.
typedef int (*VtShowAttachmentsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                   const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                                   char* error, int errorSize);

#ifdef __cplusplus
}
#endif
