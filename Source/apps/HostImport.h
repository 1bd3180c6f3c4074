#pragma once
// The host's job on import schemes: import-schemes NAME [--generate].

#include "apps/HostOptions.h"

namespace vt::host {

// Prints the scheme's document parities in order (with their areas); with
// --generate makes the scheme's import controller and prints its macro's
// folder, procedure and text. Answers the exit code. vantorHandle: the
// loaded Vantor library.
int RunImportSchemes(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
