// The update run of the data access as the save of layers uses it: the
// layer (layer model) fires its query-forming events and walks its changed
// records, this unit orders the query objects and runs them.

#include "lib/dataaccess/LayerSaveAccess.h"

#include "lib/dataaccess/QueryProcessors.h"
#include "lib/layer/LayerCommit.h"
#include "platform/core/Collections.h"

namespace vt {

void InstallLayerSaveAccess() {
  auto& hooks = LayerSaveHooks();
  hooks.SortedQueryList = [](IParamValues* queries) -> Ptr<IList> {
    Ptr<IList> found = FillQueryListFromParams(queries);
    Ptr<IList> sorted = Make<TArrayList>();
    SortQueriesByPriority(found.get(), sorted.get());
    return sorted;
  };
  hooks.ProcessUpdates = [](IList* queries, std::int32_t newData, std::int32_t oldData) {
    return ProcessUpdates(queries, newData, oldData);
  };
}

namespace {
// Installed when the library is loaded.
const bool kInstalled = (InstallLayerSaveAccess(), true);
}  // namespace

}  // namespace vt
