/*
 * Opens a layer for a host program, has a controller build an editor for it and lends the editor's
 * control to the host's callback. Both exported functions forward to one worker, which checks the
 * raw C arguments, opens the layer inside WithHostLayersManager and passes it to the controller in
 * a parameter bag. The view and its bind come back in the same bag. The callback runs while both
 * are alive and they are taken down right after, so the control must not be kept. Standard and
 * platform exceptions end here as text in the error buffer and -1.
 */
#include "lib/handbooks/LayerVisualizerEntry.h"

#include <exception>
#include <string>

#include "lib/handbooks/GridBinding.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

// C linkage keeps the names unmangled and default visibility keeps them in the symbol table, so a
// host can look them up by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int showLayerVisualizer(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                        const char* const* whereValues, int whereCount, const char* const* contextNames,
                        const char* const* contextValues, int contextCount, VtViewCallback callback, void* context,
                        char* error, int errorSize) {
  using namespace vt;
  try {
    if (!layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    // Null arrays pass when the count is zero; a negative count is refused here.
    if (contextCount < 0 || (contextCount > 0 && (!contextNames || !contextValues))) {
      CopyEntryError(error, errorSize, "bad context values");
      return -1;
    }
    Ptr<IVariables> extra = CoVariables::Create();
    for (int i = 0; i < contextCount; ++i) {
      // A null entry counts as empty text, since std::string cannot be built from a null pointer.
      const std::string text = contextValues[i] ? contextValues[i] : "";
      std::int64_t n = 0;
      extra->SetValue(contextNames[i] ? contextNames[i] : "",
                      TryTextToInt64(Trim(text), n) ? Variant(static_cast<long long>(n)) : Variant(text));
    }
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer = OpenWhere(manager, layerAlias, EntryTexts(whereFields, whereCount),
                                    EntryTexts(whereValues, whereCount), contextCount > 0 ? extra.get() : nullptr);
      // The bag carries data both ways: the layer goes in as "Модель", and the controller's
      // answers are read from "Представление" and "Связь".
      Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(layer))}});
      CreateController("Платформа.Слои.СоздатьВизуализаторСлоя")->Perform(bag.get());
      Ptr<IView> view = bag->Get_Value("Представление").AsItf<IView>();
      Ptr<IObjectsBind> bind = bag->Get_Value("Связь").AsItf<IObjectsBind>();
      auto vc = Query<IViewControl>(view);
      // The bind goes first, while the view it refers to still exists; the view is finalized last.
      auto finish = [&] {
        if (bind) {
          bind->Disconnect();
          if (auto o = Query<IObject>(bind)) o->Finalize();
        }
        if (auto o = Query<IObject>(view)) o->Finalize();
      };
      try {
        // Raised inside the try block so that finish still takes down a bind or view that was
        // partly made.
        if (!vc || !vc->Get_Control()) throw Exception(std::string("визуализатор слоя не создан: ") + layerAlias);
        const std::string name = view->Get_Name();
        // Without a callback the editor is still built and taken down, and the answer is 0.
        rc = callback ? callback(vc->Get_Control(), name.c_str(), context) : 0;
      } catch (...) {
        finish();
        throw;
      }
      finish();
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

}  // namespace

VT_EXPORT int VtShowLayerVisualizer(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                    const char* const* whereValues, int whereCount, VtViewCallback callback,
                                    void* context, char* error, int errorSize) {
  // Null arrays with a count of 0 pass the worker's check and open the layer with no extra
  // context.
  return showLayerVisualizer(project, edition, layerAlias, whereFields, whereValues, whereCount, nullptr, nullptr, 0,
                             callback, context, error, errorSize);
}

VT_EXPORT int VtShowLayerVisualizerInContext(void* project, int edition, const char* layerAlias,
                                             const char* const* whereFields, const char* const* whereValues,
                                             int whereCount, const char* const* contextNames,
                                             const char* const* contextValues, int contextCount,
                                             VtViewCallback callback, void* context, char* error, int errorSize) {
  return showLayerVisualizer(project, edition, layerAlias, whereFields, whereValues, whereCount, contextNames,
                             contextValues, contextCount, callback, context, error, errorSize);
}
