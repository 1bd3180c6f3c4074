#pragma once
// The host's job on document workflows: jump ALIAS --scheme NAME --action
// NAME [--where F=V].

#include "apps/HostOptions.h"

namespace vt::host {

// Makes the action for the rows found and saves the layer; prints each
// document's state before and after. Answers the exit code. vantorHandle:
// the loaded Vantor library.
int RunJump(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
