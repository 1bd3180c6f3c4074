// The demo's request lines are numbered on save by the registered
// "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя", which the lines'
// description connects whenever a line layer is made. Suites that do not
// link the layer controllers' unit get that one name as the unit's routine,
// so that the demo's layers are made as the engine makes them.

#include "lib/controllers/LastNumberController.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

void RegisterNumberingControllerOnly() {
  RegisterController(kSetLastNumberControllerName, Make<TSetLastNumberInLayer>());
}

const bool kNumberingRoutineSet = (SetModuleInitRoutine("uLayerControllers", &RegisterNumberingControllerOnly), true);

}  // namespace
}  // namespace vt
