/*
 * Registers one shared controller with an empty Perform, through a start-up routine stored under
 * the kLastModule key.
 */
#include "lib/controllers/NoActionController.h"

#include "lib/layer/ModuleRegistry.h"

namespace vt {

void InitModule_uNoActionController() { RegisterController(kNoActionController, Make<TNoActionController>()); }

namespace {
const bool kRoutineSetNoActionController = (SetModuleInitRoutine(kLastModule, &InitModule_uNoActionController), true);
}  // namespace

}  // namespace vt
