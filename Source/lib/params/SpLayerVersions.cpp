// The current data version of a layer for the parameter panel, kept apart
// from the panel's unit (the versions helper's declarations stand alone).

#include "lib/dataaccess/VersionsHelper.h"

namespace vt::vz {

int PanelCurrentVersion(const std::string& alias) { return Make<TVersionsHelper>()->GetCurrentVersion(alias); }

}  // namespace vt::vz
