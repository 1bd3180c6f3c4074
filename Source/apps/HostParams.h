#pragma once
// The host's job on constraint parameters: params collection NAME
// [--set P=TEXT ...] [--open ALIAS].

#include "apps/HostOptions.h"

namespace vt::host {

// Makes the collection, sets the values and prints its merged result, one
// variable a line. Answers the exit code. vantorHandle: the loaded Vantor
// library.
int RunParams(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
