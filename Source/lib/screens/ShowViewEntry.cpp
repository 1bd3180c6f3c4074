#include "lib/screens/ShowViewEntry.h"

#include <exception>
#include <string>

#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/screens/ViewDef.h"
#include "platform/core/Exceptions.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowView(void* project, int edition, const char* name, VtViewCallback callback, void* context,
                         char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) {
      CopyEntryError(error, errorSize, "no view name given");
      return -1;
    }
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views");
      if (!views) throw Exception("фабрика представлений \"System.Views\" не зарегистрирована");
      if (!views->ClassSupported(name)) {
        rc = -2;
        return;
      }
      Ptr<IView> view = Query<IView>(views->CreateObject(name, nullptr));
      auto vc = Query<IViewControl>(view);
      if (!view || !vc || !vc->Get_Control()) throw Exception(std::string("представление не создано: ") + name);
      try {
        rc = callback ? callback(vc->Get_Control(), name, context) : 0;
      } catch (...) {
        if (auto o = Query<IObject>(view)) o->Finalize();
        throw;
      }
      if (auto o = Query<IObject>(view)) o->Finalize();
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
