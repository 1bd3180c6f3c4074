#pragma once
// The host's job on accounting registers: register import ALIAS SOURCE
// --type N [--where F=V] [--save] imports the rows found of a source layer
// into the register and prints the totals it changes (--save stores them);
// register recalc-indexes ALIAS renumbers the register's dimension indexes.

#include "apps/HostOptions.h"

namespace vt::host {

int RunRegister(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
