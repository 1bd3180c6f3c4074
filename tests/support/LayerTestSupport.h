#pragma once
// What the database and layer suites do between their cases: end every
// layers manager the process started, and set a field whatever its read-only
// flag says.

#include "lib/layer/LayersManager.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"

namespace vt::layertest {

// Ends the process's layers managers (a manager started again by a handler
// ends too, within a few rounds) and frees the global variables; with
// resetSettings also the settings that outlive a manager.
inline void DropManager(bool resetSettings = false) {
  for (int guard = 0; guard < 10; ++guard) {
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) break;
    m->FreeManager();
  }
  FreeGlobalVars();
  if (resetSettings) ResetProcessSettings();
}

// Sets a field's value even when it is read-only, leaving the flag as it was.
inline void SetAny(TField* f, const Variant& v) {
  const bool ro = f->ReadOnly();
  f->SetReadOnly(false);
  f->SetValue(v);
  f->SetReadOnly(ro);
}

// Writes a value into the record being edited past the field's handlers
// (no validation, no field change): what the save must check by itself.
inline void SetUnchecked(TField* f, const Variant& v) {
  TFieldChangeHook validate = std::move(f->OnValidate), change = std::move(f->OnChange);
  f->OnValidate = nullptr;
  f->OnChange = nullptr;
  try {
    SetAny(f, v);
  } catch (...) {
    f->OnValidate = std::move(validate);
    f->OnChange = std::move(change);
    throw;
  }
  f->OnValidate = std::move(validate);
  f->OnChange = std::move(change);
}

}  // namespace vt::layertest
