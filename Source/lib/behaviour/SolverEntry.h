#pragma once
// Entry point of the Vantor library for the host's "formulas" job: the solve
// info of a layer as text lines, or the error that building it raised.

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VtFormulaLineSink)(const char* line, void* context);
// Answers 0 with the lines given to sink, or 1 with the error in error.
typedef int (*VtLayerFormulasFn)(void* project, int edition, const char* alias, VtFormulaLineSink sink,
                                 void* context, char* error, int errorSize);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace vt {
class TLayerSolveInfo;
// The lines the host prints for a solve info: the sources with their
// renames, the rounding formats, then the operations by level.
std::vector<std::string> DescribeSolveInfo(TLayerSolveInfo& info);
}  // namespace vt
#endif
