/*
 * Opens the attachments window for the first document found in a layer and reports the window's
 * content to the caller's sink as text lines. VtShowAttachments opens the layer with the given
 * conditions, looks up the workflow scheme bound to it, and passes both to the registered viewer
 * controller. The lines come from a process-wide hook, which has to be set before the controller
 * runs and cleared once it is done.
 */
#include "lib/workflow/AttachedFilesEntry.h"

#include <string>
#include <vector>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/workflow/AttachedFiles.h"
#include "lib/workflow/AttachedFilesViewer.h"
#include "lib/workflow/StateDefs.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

// Plain C linkage and default visibility keep the symbol name unmangled, so that it can be found
// by name in the library.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The first scheme whose records bind it to the layer (letter case
// ignored); empty when none does.
std::string SchemeOfLayer(const std::string& alias) {
  Ptr<ILayerEntityListEx> schemes = SystemEntityList(kWorkflowDefsAlias);
  // A missing list, an entry that is not a workflow definition and a definition without bindings
  // are all passed over, so they end in the empty name and not in an error.
  for (int i = 0; schemes && i < schemes->Count(); ++i) {
    Ptr<IWorkflowDef> def = schemes->Get(i).AsItf<IWorkflowDef>();
    Ptr<IList> bindings = def ? def->GetDocClasses() : nullptr;
    for (int b = 0; bindings && b < bindings->Count(); ++b)
      if (auto binding = bindings->Get(b).AsItf<IWorkflowInDocClassDef>();
          binding && SameText(binding->GetDocClassName(), alias))
        return def->GetName();
  }
  return {};
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtShowAttachments(void* project, int edition, const char* alias, const char* const* fields,
                                const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                                char* error, int errorSize) {
  using namespace vt;
  // A reference to the shared hook, not a copy: assigning to it below changes what the viewer
  // calls.
  auto& shown = attach::AttachedFilesViewerShown();
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (BadEntryFieldList(fields, values, whereCount, error, errorSize)) return 1;
    // The sink is optional; without one the window is still shown and the lines are dropped.
    auto line = [&](const std::string& text) {
      if (sink) sink(3, text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
      // The controller works on the layer's current record, so the cursor is put on the first row
      // before the layer is handed over.
      layer->GetData()->First();
      Ptr<IParamValues> bag(Make<TParamValues>());
      bag->Set_Value("Документ", Variant(Ptr<IInterface>(layer)));
      const std::string schemeName = SchemeOfLayer(alias);
      // The key is left out when no scheme binds the layer; the rights are then asked of the layer
      // itself.
      if (!schemeName.empty())
        bag->Set_Value("СхемаСостояний", Variant(Ptr<IInterface>(GetStateWorkflow(schemeName))));
      auto yes = [](bool v) { return std::string(v ? "yes" : "no"); };
      // Captures locals of this callback and of the function by reference, so the hook may run
      // only while Perform below is in progress.
      shown = [&](attach::TfAttachedFiles& form) {
        attach::TfAttachedFilesApi& api = attach::ViewerApi(form);
        line("document: " + std::to_string(api.DocumentId()));
        line("scheme: " + (schemeName.empty() ? std::string("-") : schemeName));
        line("may attach: " + yes(api.Flags().MayAttach));
        line("may detach: " + yes(api.Flags().MayDetach));
        line("may reject: " + yes(api.Flags().MayReject));
        line("sign: " + yes(api.Flags().Sign));
        const std::vector<std::string> rows = api.Lines();
        for (const std::string& row : rows) line("  " + row);
        line("files: " + std::to_string(rows.size()));
      };
      CreateController(attach::kShowLinkFiles)->Perform(bag.get());
    });
    // The captured locals are about to go out of scope; both catch branches clear the hook for the
    // same reason.
    shown = nullptr;
    return 0;
  } catch (const EBaseException& e) {
    shown = nullptr;
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
  } catch (const std::exception& e) {
    shown = nullptr;
    return CopyEntryError(error, errorSize, e.what());
  }
}
