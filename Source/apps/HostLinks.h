#pragma once
// The host's jobs on record links, texts and the painter of a layer:
// edit --record-link, open --record-links, open --text and paint.

#include "apps/HostOptions.h"

namespace vt::host {

// Each answers the exit code; vantorHandle: the loaded Vantor library.
int RunLinkRecords(const HostOptions& o, void* vantorHandle);
int RunOpenLinksOrText(const HostOptions& o, void* vantorHandle);
int RunPaint(const HostOptions& o, void* vantorHandle);

}  // namespace vt::host
