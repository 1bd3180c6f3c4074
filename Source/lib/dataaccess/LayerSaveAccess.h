#pragma once
// Gives the save of layers (LayerCommit.h) the update run of the data
// access: the query lists of the query-forming events ordered by priority
// and the run of one record's queries. Runs by itself when the data-access
// library is loaded; callable again (tests after resetting the seams).

namespace vt {

void InstallLayerSaveAccess();

}  // namespace vt
