#pragma once
// The host's job on named formulas: named-formula NAME [--layer ALIAS --where F=V].

#include "apps/HostOptions.h"

namespace vt::host {

// Prints the formula's value for the first record found (no object without
// --layer); answers the exit code. vantorHandle: the loaded Vantor library.
int RunNamedFormula(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
