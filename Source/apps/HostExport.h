#pragma once
// The host's job of the data exchange: export ALIAS [--where F=V] [--out
// FILE] writes the rows found as one exchange document (root "Компонент"),
// formatted, in windows-1251: into FILE, or to standard output without
// --out.

#include "apps/HostOptions.h"

namespace vt::host {

int RunExport(const HostOptions& o, void* vantorHandle);
// import FILE [--save]: reads an exchange document (windows-1251 or UTF-8)
// and prints each layer it would save with its row count; only --save
// stores.
int RunImport(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
