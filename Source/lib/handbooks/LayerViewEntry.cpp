#include "lib/handbooks/LayerViewEntry.h"

#include <exception>
#include <memory>
#include <string>

#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowLayerView(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                              const char* const* whereValues, int whereCount, int flags, int sums,
                              VtViewCallback callback, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    if (whereCount < 0 || (whereCount > 0 && (!whereFields || !whereValues))) {
      CopyEntryError(error, errorSize, "bad field list");
      return -1;
    }
    if (!callback) return 0;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      if (sums) {
        auto calc = Make<TLayerCalculator>(layer);
        calc->CalcSumLayer("");
        TfLayerView* frame = nullptr;
        std::unique_ptr<TForm> form = calc->MakeSumsForm("Суммы", frame);
        if (!form) throw Exception("Нет данных");
        // The host takes the form; the frame lets its layer go first.
        form->OnDestroy = [frame](TControl*) { frame->Init(nullptr, 0); };
        rc = callback(static_cast<TControl*>(form.release()), "Суммы", context);
        return;
      }
      auto* view = new TfLayerView();
      view->Init(layer, static_cast<unsigned>(flags));
      // The host parents the frame into its window and frees it with it.
      rc = callback(static_cast<TControl*>(view), "layer-view", context);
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
