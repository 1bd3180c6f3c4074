#pragma once
// "Платформа.Слои.ВставитьДанныеИзБуфераССопоставлением": rows copied from
// a grid ("Грид", the grid showing "Слой") pasted so that a row whose key
// matches a record of the layer updates it instead of adding a second one.
// The rows go through a layer buffer (pasted by a hidden grid with the
// columns of the given one) merged into the layer by the buffer's keys,
// within the user's rights, fields of role 4 included. Clipboard text that
// is an exchange document is left to the exchange's own paste.

#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kMatchAndPasteControllerName = "Платформа.Слои.ВставитьДанныеИзБуфераССопоставлением";

class TMatchAndPasteController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
