// The script modules whose class factories are still to come: the host's
// script executor cannot create them under these ProgIDs yet, and
// `vantor info --pending` lists them; a module that comes takes its row from
// here into its own source.

#include "lib/layer/ModuleRegistry.h"

namespace vt {

namespace {
const bool kNamesToComeScriptModules = (SetPendingNamesTable({
    {"uOpsImpl", "Vozadi.Ops", "TOpsImpl"},
}), true);
}  // namespace

}  // namespace vt
