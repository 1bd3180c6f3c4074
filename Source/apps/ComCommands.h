#pragma once
// The host's commands on registered component objects: call, call-script,
// describe. The libraries are loaded (and have registered their classes)
// before these run.

#include "apps/HostOptions.h"

namespace vt::host {

// vantor call PROGID MEMBER [ARG ...]
int RunComCall(const HostOptions& options);
// vantor call-script PROGID [FILE]   (standard input without FILE or with "-")
int RunComCallScript(const HostOptions& options);
// vantor describe [PROGID]   (without PROGID: every registered class)
int RunComDescribe(const HostOptions& options);

}  // namespace vt::host
