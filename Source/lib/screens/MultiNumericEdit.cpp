/*
 * Turns a caller's character test into a byte set and runs the multi-number dialog with it on the
 * text.
 */
#include "lib/screens/MultiNumericEdit.h"

#include "lib/screens/MultiNumericForm.h"

namespace vt {

int EditMultiNumericValue(std::string& text, const std::function<bool(char)>& allowed) {
  TByteSet chars;
  if (allowed)
    for (int c = 1; c < 256; ++c)
      if (allowed(static_cast<char>(c))) chars.set(static_cast<std::size_t>(c));
  TfMultiNumericForm form;
  return form.EditValue(text, chars);
}

}  // namespace vt
