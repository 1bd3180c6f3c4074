#pragma once
// Writing a record's stored data past a field's read-only flag: the flag
// guards the user's edits (grids, the host's --set), not the engine's own
// writes of system, generated and cascaded values.

#include <string_view>

#include "platform/dataset/StaticSet.h"

namespace vt {

// Sets the value (as TField::SetValue) whatever the field's read-only flag;
// the flag is put back also when the write fails.
inline void SetStoredValue(TField& field, const Variant& value) {
  const bool readOnly = field.ReadOnly();
  field.SetReadOnly(false);
  try {
    field.SetValue(value);
  } catch (...) {
    field.SetReadOnly(readOnly);
    throw;
  }
  field.SetReadOnly(readOnly);
}

// The same for a text (an empty text clears the field).
inline void SetStoredText(TField& field, std::string_view text) {
  const bool readOnly = field.ReadOnly();
  field.SetReadOnly(false);
  try {
    if (text.empty())
      field.Clear();
    else
      field.SetAsString(text);
  } catch (...) {
    field.SetReadOnly(readOnly);
    throw;
  }
  field.SetReadOnly(readOnly);
}

// Writes a value straight into the record's store: no read-only check, no
// events, nothing marked changed. For the engine's own notes on a record
// (the lock caches) and for giving back a value the user could not change.
// In edit or insert the record being edited takes it, else the current
// record; a field without a store of its own, or no record, takes nothing.
inline void WriteStoredQuietly(TField& field, const Variant& value) {
  TStaticSet* ds = field.DataSet();
  if (!ds || !ds->Active() || !field.Sector()) return;
  const TRecordBuffer b = ds->ActiveBuffer();
  if (b == NoBuffer) return;
  field.Sector()->SetBufVariant(b, value);
}

}  // namespace vt
