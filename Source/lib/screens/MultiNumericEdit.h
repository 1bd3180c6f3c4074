#pragma once
// The multi-number dialog ("Ввод числовых значений") for callers that know
// a field's valid characters only as a test: allowed answers for each
// single-byte character whether it may be typed (nil: the digits).

#include <functional>
#include <string>

namespace vt {

// 1 OK (text holds the canonical text of the chosen mode), 2 Cancel.
int EditMultiNumericValue(std::string& text, const std::function<bool(char)>& allowed);

}  // namespace vt
