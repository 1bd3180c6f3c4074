#include "lib/params/ConstraintParamsControllers.h"

#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/ConstraintParams.h"

namespace vt {

void TInitConstraintParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TInitConstraintParamsController", params, {"ПараметрыОграничений"});
  ItfCast<IConstraintParams>(params->Get_Value("ПараметрыОграничений"), "IConstraintParams")->Init(nullptr);
}

void InitModule_uConstraintParamsControllers() {
  RegisterController(kInitConstraintParamsControllerName, Make<TInitConstraintParamsController>());
  RegisterController(kDelParamFromPCControllerName, Make<TDelParamFromPCController>());
}

namespace {
const bool kRoutineSet =
    (SetModuleInitRoutine("uConstraintParamsControllers", &InitModule_uConstraintParamsControllers), true);
}

}  // namespace vt
