#include "lib/handbooks/HostHandBookEntry.h"

#include <exception>
#include <memory>
#include <string>

#include "lib/handbooks/ClsTreeStructure.h"
#include "lib/handbooks/HostHandBookDialogs.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtShowHandBookDialog(void* project, int edition, const char* name, const char* layerAlias,
                                   VtViewCallback callback, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    const std::string n = name ? name : "";
    const std::string alias = layerAlias ? layerAlias : "";
    if (!SameText(n, "bk-structure") && !SameText(n, "organisations")) {
      CopyEntryError(error, errorSize, "unknown handbook window: " + n);
      return -1;
    }
    if (SameText(n, "bk-structure") && !SameText(alias, kClsTreeAlias)) {
      CopyEntryError(error, errorSize, std::string("bk-structure needs --layer ") + kClsTreeAlias);
      return -1;
    }
    if (!callback) return 0;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      std::unique_ptr<TCustomForm> form;
      if (SameText(n, "bk-structure")) {
        Ptr<ILayer> structure;
        manager.CreateLayer(Variant(std::string(kClsTreeFieldsAlias)), 0, structure);
        structure->Open(CoVariables::Create(), false);
        form.reset(NewClsTreeStructureDialog(structure));
      } else {
        Ptr<IHandBookCollection> collection =
            HandBookCollectionOf(Ptr<IInterface>(static_cast<IProject*>(project)));
        if (!collection) throw Exception("the project has no handbook collection");
        form = std::make_unique<TfOrganizationSelect>(
            *collection, collection->Organizations()->DefaultFilter() + OrganizationSettingFilter(*collection), 0);
      }
      rc = callback(static_cast<TControl*>(form.release()), n.c_str(), context);
    });
    return rc;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
