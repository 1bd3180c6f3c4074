#pragma once
// A number of the controller descriptions: it changes whenever the lists of
// the descriptions or of their parameters that the controller factory read
// may answer otherwise (a record of them written, deleted or reloaded, the
// view of their data changed, a list gone or replaced, a cache of system
// layers loading, dropping or refreshing a layer, the source of system
// entities set). What was worked out from the descriptions holds while it
// stays.

#include <cstdint>

#include "platform/core/Interface.h"

namespace vt {

struct ILayerEntityListEx;

// Notes that a cache of layers loaded, dropped or replaced a layer, or that
// the way to the system entities changed.
void NoteSystemEntitiesChange();
// Counts the layers with unsaved changes that caches of layers hold (a
// cache answers them merged into its own, so while any is held the number
// above changes at every look).
void NoteUnsavedLayers(int delta);
// The number above; reads only the lists the factory noted (loads nothing).
std::uint64_t ControllerDefsChanges();
// The lists a controller was built from (the factory notes them).
void WatchControllerDefLists(const Ptr<ILayerEntityListEx>& defs, const Ptr<ILayerEntityListEx>& params);

}  // namespace vt
