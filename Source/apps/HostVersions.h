#pragma once
// The host's jobs on data versions: the commands "versions", "recalc-nk",
// "recode" and "transition", and the version options of "open".

#include "apps/HostOptions.h"

namespace vt::host {

// True when open was given a data version option.
bool HasVersionOptions(const HostOptions& o);
// Each answers the exit code; vantorHandle: the loaded Vantor library.
int RunOpenInVersion(const HostOptions& o, void* vantorHandle);
int RunVersions(const HostOptions& o, void* vantorHandle);
int RunRecalcNaturalKeys(const HostOptions& o, void* vantorHandle);
int RunRecode(const HostOptions& o, void* vantorHandle);
int RunTransition(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
