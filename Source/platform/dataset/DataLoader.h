#pragma once
// Seams between the in-memory dataset and a query manager: a loader runs a
// select into a dataset, an applier writes a dataset's cached updates.

#include <string>

#include "platform/core/Interface.h"

namespace vt {

class TStaticSet;
struct IParamValues;

// Loader behind a query manager: runs a select and appends its rows.
struct IDataLoader : virtual IInterface {
  // Runs sql with the bound parameters and appends the result rows to
  // target (fields matched by name; when the target has no fields yet, the
  // loader adds them). Rows are appended with update status 0.
  virtual void LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) = 0;
};

// Writer of cached updates behind a query manager.
struct IUpdatesApplier : virtual IInterface {
  virtual void ApplyUpdates(TStaticSet& ds) = 0;
};

}  // namespace vt
