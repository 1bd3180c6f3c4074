#pragma once
// "Платформа.ДескрипторыБлоков.ПрименитьРасширенияКСлою"
// (TApplyExtensionsToLayerController): the system-data extensions of the
// layer's alias laid onto the rows of "Слой" after they were read. The
// customized entity manager connects it to every layer it makes.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TApplyExtensionsToLayerController : public TBaseObject, public virtual IController {
 public:
  // Requires "Слой"; "ОтметитьИзменения" (optional, false) marks the
  // records the extensions change. A layer whose alias has no extension
  // reference row is left as it is. A dataset without a query manager
  // reads the extensions through the layers manager's.
  void Perform(IParamValues* params) override;
};

}  // namespace vt
