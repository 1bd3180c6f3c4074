#pragma once
// The writer of a dataset's cached changes by its own script.

#include "platform/db/QueryManager.h"

namespace vt {

// Writes the cached changes of a dataset by the statements of its script
// ("[InsertData]", "[ModifyData]", "[DeleteData]" of its GetSQLScript): each
// inserted, changed or deleted record runs the statements of its section,
// every "~Name" bound to the record's field of that name (ignoring case; a
// name that is no field raises). A record whose section has no statement
// raises EDataSetError. The dataset keeps its changes (CommitUpdates is
// the caller's); the statements run in the manager's open bracket, if any.
void ApplyScriptUpdates(TStaticSet& ds, TImplQueryManager& qm);

}  // namespace vt
