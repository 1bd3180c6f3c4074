/*
 * Hands each pending name to the sink and answers their number; a null sink just counts, and an
 * exception gives -1.
 */
#include "lib/layer/PendingNamesEntry.h"

#include "lib/layer/ModuleRegistry.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtPendingNames(VtPendingNameSink sink, void* context) {
  int n = 0;
  try {
    for (const vt::TPendingName& p : vt::PendingNames()) {
      if (sink) sink(p.Unit.c_str(), p.Name.c_str(), p.ClassName.c_str(), context);
      ++n;
    }
  } catch (...) {
    return -1;
  }
  return n;
}
