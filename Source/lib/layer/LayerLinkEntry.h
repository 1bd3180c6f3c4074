#pragma once
// Entry points of the Vantor library for the host program's jobs on the
// record links, texts and painter of a layer opened by alias on the rows
// whose fields equal the given values (each value bound).

#ifdef __cplusplus
#include <string>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {
struct ILayer;
class TLayersManager;
// The layer of the alias opened on the rows whose fields equal the values,
// its rows formed by its data-forming pipeline (OpenWhere).
Ptr<ILayer> OpenLayerWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                           const std::vector<std::string>& texts);
struct IVariables;
// The same on a layer of the alias the manager has made (not opened yet),
// with more context values (extra, may be nil).
Ptr<ILayer> OpenLayerWhere(TLayersManager& manager, Ptr<ILayer> made, const std::string& alias,
                           const std::vector<std::string>& names, const std::vector<std::string>& texts,
                           IVariables* extra);
}  // namespace vt

extern "C" {
#endif

// Lines of output, one call per line.
typedef void (*VtLineSink)(const char* line, void* context);

// Links every row found to the records ids ("ID[,ID]") of the layer
// otherAlias under linkType with the link flags, and saves the layer (its
// links with it); linked gets the number of rows that got a new link.
typedef int (*VtLayerLinkRecordsFn)(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* otherAlias,
                                    const char* ids, int linkType, int flags, int* linked, char* error,
                                    int errorSize);

// Prints the links of the rows found, one line per link: "LeftID/LeftLayer
// -> RightID/RightLayer type LinkType", the layers by alias when known.
typedef int (*VtLayerRecordLinkLinesFn)(void* project, int edition, const char* alias, const char* const* fields,
                                        const char* const* values, int whereCount, VtLineSink sink, void* context,
                                        char* error, int errorSize);

// Expands the template with the opened layer's context.
typedef int (*VtLayerExpandTextFn)(void* project, int edition, const char* alias, const char* const* fields,
                                   const char* const* values, int whereCount, const char* text, VtLineSink sink,
                                   void* context, char* error, int errorSize);

// Writes the paint properties given (null: not given) of the fields
// ("F,..." or "*") of every row found through the layer painter's
// automation interface by name, then prints the paint rows: record, field,
// background, text colour, font, styles.
typedef int (*VtLayerPaintFn)(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, const char* paintFields, const char* bg,
                              const char* color, const char* font, const char* style, VtLineSink sink,
                              void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
