#pragma once
// The host's run-script command.

#include "apps/HostOptions.h"

namespace vt::host {

// vantor run-script PATH [NAME=VALUE ...]: runs a macro of the
// configuration registry (PATH with "\") or a controller by its dotted name
// with a bag of the given entries over the project's database, and prints
// the bag afterwards, one "NAME = VALUE" per line. The time limit of the
// script is VANTOR_SCRIPT_TIME_LIMIT (milliseconds) when set; Ctrl+C
// interrupts the script. vantorLibrary: the loaded Vantor library.
int RunScriptCommand(const HostOptions& options, void* vantorLibrary);

}  // namespace vt::host
