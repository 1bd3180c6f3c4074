#pragma once
// The host's jobs on parameters: params collection NAME [--set P=TEXT ...]
// [--open ALIAS]; params layer ALIAS [--set NAME=TEXT ...] [--open ALIAS]
// [--png FILE].

#include "apps/HostOptions.h"

namespace vt::host {

// Makes the collection, sets the values and prints its merged result, one
// variable a line. Answers the exit code. vantorHandle: the loaded Vantor
// library.
// params layer: the host's parameter panel filled from the layer by the
// panel object "Vozadi.spLayer", the texts typed into its parameters, its
// condition variables printed; --open opens a layer with them; --png
// renders the panel, an interactive run shows it.
int RunParams(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
