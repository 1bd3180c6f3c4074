// Start-up of the amendment balancing table: its operations panel and the
// panel's view in "System.Views".

#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ViewDef.h"
#include "lib/screens/ViewStd.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

inline constexpr const char* kOperationsViewName =
    "РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций";

void InitModule_uTruncBalanceTable() {
  auto views = ObjectFactory().GetFactoryAs<TViewsFactory>("System.Views");
  if (!views) throw Exception("InitModule_uTruncBalanceTable: фабрика \"System.Views\" не зарегистрирована");
  ControlClasses::RegisterIfAbsent("TTruncTableOperationForm",
                                   [] { return static_cast<TControl*>(new TTruncTableOperationForm()); });
  views->RegisterClassOfKind("TTruncTableOperationForm", "TControl", "TTruncTableOperationForm");
  views->RegisterClassOfKind(std::string("_") + kOperationsViewName, "TControl", "TTruncTableOperationForm");
  TControlViewsFactory::RegisterViewClass(kOperationsViewName, false, [](TControl* control) -> Ptr<TControlView> {
    return Make<TTruncTableOperationFormView>(control, true);
  });
  views->RegisterClassOfKind(kOperationsViewName, "TControlView", kOperationsViewName);
}

namespace {
const bool kRoutineSet = (SetModuleInitRoutine("uTruncBalanceTable", &InitModule_uTruncBalanceTable), true);
}

}  // namespace vt
