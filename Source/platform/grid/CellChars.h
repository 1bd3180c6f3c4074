#pragma once
// Which characters a field accepts when typed into the grid's in-place
// editor. The layer library answers for its fields (their valid
// characters); without a check every character is accepted. A key whose
// text holds a character the check refuses is swallowed by the editor.

#include <functional>

namespace vt {

class TField;

using TCellCharCheck = std::function<bool(const TField& field, char32_t c)>;
void SetCellCharCheck(TCellCharCheck check);
// True when the field accepts the character (no check: always).
bool CellAcceptsChar(const TField& field, char32_t c);

}  // namespace vt
