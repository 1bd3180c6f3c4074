#pragma once
// The unit "uNoActionController": "Платформа.КонтроллерБезДействия", the
// controller to name where a description needs one that does nothing. Its
// routine is the very last registration of the start-up.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kNoActionController = "Платформа.КонтроллерБезДействия";

// Takes any parameters and does nothing.
class TNoActionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

void InitModule_uNoActionController();

}  // namespace vt
