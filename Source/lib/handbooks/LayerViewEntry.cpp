/*
 * Two C entry points open a layer on chosen rows and hand a control over it to the host program.
 * Each checks the alias and the field list, then works inside WithHostLayersManager, where a
 * lambda opens the layer, builds the frame, the sums window or the selection form and passes it to
 * the callback. The callback's answer leaves through rc. Exceptions derived from EBaseException or
 * std::exception become -1 with a text, so they do not cross the C boundary.
 */
#include "lib/handbooks/LayerViewEntry.h"

#include <exception>
#include <memory>
#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/ClsTreeHandbook.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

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
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    // Without a callback nobody could take over the new view, so nothing is opened and the answer
    // is 0. A wrong alias is therefore not reported in that case.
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
        // An empty pointer means that there is nothing to sum. The exception leaves the lambda and
        // reaches the handlers below, which turn it into -1 and the text.
        if (!form) throw Exception("Нет данных");
        // The host takes the form; the frame lets its layer go first.
        form->OnDestroy = [frame](TControl*) { frame->Init(nullptr, 0); };
        // release() gives up ownership before the callback runs; otherwise the form would be
        // deleted at the end of this block while the host still holds it.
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

VT_EXPORT int VtShowHandbookForm(void* project, int edition, const char* layerAlias, const char* const* whereFields,
                                 const char* const* whereValues, int whereCount, int multi, VtViewCallback callback,
                                 void* context, int* modal, char* chosen, int chosenSize, char* error,
                                 int errorSize) {
  using namespace vt;
  try {
    if (!layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      // The budget-classification tree picks its records in the tree form
      // over the levels of its key fields.
      std::unique_ptr<TfLayerHandbookForm> owned;
      if (SameText(layer->GetAlias(), kClsTreeAlias)) {
        auto tree = std::make_unique<TfClsTreeHandbookForm>();
        const std::vector<std::string> keys = ClsTreeKeyList();
        Ptr<ILayerDescription> description = layer->GetDescription();
        // Without a description, or without field descriptions in it, Init is not called and the
        // tree form is shown as constructed.
        if (Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr) {
          // The key columns are put in order before the form keys are read from the same field
          // descriptions.
          OrderClsTreeKeyColumns(*fields, keys);
          const TClsTreeFormKeys form = ClsTreeFormKeysOf(*fields, keys);
          tree->Init(form.KeyFields, form.KeyNameFields, form.KeyMasks);
        }
        owned = std::move(tree);
      } else {
        owned = std::make_unique<TfLayerHandbookForm>();
      }
      TfLayerHandbookForm& form = *owned;
      // The host sees the form as it is shown, before anybody answers.
      const TNotifyEvent shown = form.OnShow;
      bool drawn = false;
      // This replaces the handler kept in shown, which is why that one is called first at each
      // showing. The lambda holds references to locals, so it may run only while this block does;
      // ShowHandbook below stays within that.
      form.OnShow = [&](TControl* sender) {
        if (shown) shown(sender);
        // Drawing the form may show it again: the host is called once.
        if (drawn) return;
        drawn = true;
        form.Realign();
        if (callback) rc = callback(static_cast<TControl*>(&form), "handbook", context);
      };
      Ptr<IVariables> params;
      // For a single choice params stays null, and ShowHandbook gets no options at all.
      if (multi) {
        params = CoVariables::Create();
        params->SetValue("MultiSelect", Variant(true));
      }
      const int result = form.ShowHandbook(layer, params);
      if (modal) *modal = result;
      std::string ids;
      // The choice is read from the layer's own data after ShowHandbook returns: the current
      // record for a single choice, the selection marks for a multiple one.
      TStaticSet* data = layer->GetData();
      TField* id = data ? data->FindField("ID") : nullptr;
      TField* sel = data ? data->FindField(kSelectionField) : nullptr;
      // Any result other than 1, a layer without an ID field or an empty set leaves ids empty.
      if (result == 1 && id && !data->IsEmpty()) {
        if (form.MultiSelect() && sel) {
          // The lowest bit of the selection field marks a ticked row, so 1 and 3 count while 0, 2
          // and null do not. Rows with ID 5, 7, 9 and marks 1, 0, 1 give "5,9".
          for (data->First(); !data->Eof(); data->Next())
            if (!sel->IsNull() && (sel->AsInteger() & 1)) ids += (ids.empty() ? "" : ",") + id->AsString();
        } else {
          ids = id->AsString();
        }
      }
      if (chosen && chosenSize > 0) CopyEntryError(chosen, chosenSize, ids);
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
