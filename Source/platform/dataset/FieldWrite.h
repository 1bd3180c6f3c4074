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

}  // namespace vt
