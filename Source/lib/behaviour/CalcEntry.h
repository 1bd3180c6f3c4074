#pragma once
// Entry point of the Vantor library through which the host program
// calculates a calculated layer as the formulas step of the data-forming
// pipeline does: the layer opened with the given field values in its
// context (each passed on to the sources through their renames), a fresh
// solve context, the solver's calculation. The rows go to the sink as
// VtLayerOpenRows hands them (LayerOpenEntry.h); with record links on, a
// section titled "links" (kind 3) follows with the links written into the
// layer's record-links layer.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// needed: comma list of the fields the caller needs ("$Solver.НеобходимыеПоля",
// empty: all); linkType: "$Solver.УстановитьСвязи" (below 0: links off).
// Answers 0, or 1 with the error's text in error.
typedef int (*VtLayerCalculateFn)(void* project, int edition, const char* alias, const char* const* fields,
                                  const char* const* values, int whereCount, const char* needed, int linkType,
                                  VtLayerRowSink sink, void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>

#include "lib/layer/LayerItf.h"

namespace vt {
class TLayersManager;
struct IVariables;
// A layer derived at run time that its own subsystem computes (the
// calculation layer of a summary form): given the alias, the --where
// fields and texts and the solver values of the caller, it answers the
// computed layer, or nil when the alias is not its own.
using TDerivedCalcRoutine =
    std::function<Ptr<ILayer>(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                              const std::vector<std::string>& texts, IVariables* extra)>;
void SetDerivedCalcRoutine(TDerivedCalcRoutine routine);
}  // namespace vt
#endif
