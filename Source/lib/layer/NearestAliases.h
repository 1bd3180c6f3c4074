#pragma once
// The hint for a layer alias nobody has: the nearest aliases of the layers
// and of the accounting registers.

#include <string>

namespace vt {

class TLayersManager;

// "; ближайшие: " and the nearest aliases, for an alias no layer and no
// register has and some are near to; else empty.
std::string NearestAliasesNote(TLayersManager& manager, const std::string& alias);

}  // namespace vt
