// Library entry of the layer-administration library: the start makes the
// component server and registers its form classes; the four component entry
// points answer the host for the server.

#include "lib/com/LibraryEntry.h"

#include "lib/com/ComProbe.h"
#include "lib/layer/PendingNamesEntry.h"
#include "lib/layeradmin/ComServer.h"
#include "lib/layeradmin/LayerHandBook.h"
#include "lib/layeradmin/Layers.h"
#include "lib/layeradmin/LayersLinear.h"
#include "platform/text/Text.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/ObjectFactory.h"

namespace {
using vt::la::kServerName;
bool g_started = false;

bool SameServer(const std::string& name) { return vt::SameText(name, kServerName); }

// The form classes of the library in their order. The layer tasks come
// with their own form; until then its class identifier is not available.
// The layer handbook also serves the host's modal forms.
void RegisterComClasses(vt::la::TComServer& server) {
  vt::la::TaxLayers::Register(server);
  vt::la::TaxLayerHandBook::Register(server);
  vt::la::TaxEnums::Register(server);
  vt::la::TaxLayersLinear::Register(server);
  vt::la::RegisterLayerAdminModalForms();
  // The probe of the component layer across both libraries.
  vt::RegisterComProbe(kServerName, vt::TGuid::Parse("{7D3E1A55-96B4-4C0F-A8E1-3B5F2D9C6A70}"));
}
}  // namespace

VT_EXPORT const char* VtLibraryServerName() { return kServerName; }

// The names the library's own tables still leave out: the linked-field
// kinds the hierarchical form and the layer tasks form add to the factory
// their interface descriptions name kinds in. The hierarchical form's six
// exist (RegisterBudgetLinkedFields) and wait for the form's factory.
VT_EXPORT int VtPendingNames(VtPendingNameSink sink, void* context) {
  static const struct {
    const char* unit;
    const char* name;
    const char* className;
  } kRows[] = {{"uHierarchical", "Organization", "TOrgLinkedFieldInfo"},
               {"uHierarchical", "FacialAcc", "TFacialLinkedFieldInfo"},
               {"uHierarchical", "BuhOperationCls", "TBuhOpLinkedField"},
               {"uHierarchical", "BudTree", "TBudTreeLinkedFieldInfo"},
               {"uHierarchical", "Cls", "TClsLinkedFieldInfo"},
               {"uHierarchical", "HandBook", "THBLinkedFieldInfo"},
               {"uLayerTasks", "Layer", "TLayerLinkedInfo"},
               {"uLayerTasks", "User", "TUserLinkedFieldInfo"},
               {"uLayerTasks", "ExecuterUser", "TTaskExecuterUserLinkedFieldInfo"}};
  int n = 0;
  for (const auto& r : kRows) {
    if (sink) sink(r.unit, r.name, r.className, context);
    ++n;
  }
  return n;
}

VT_EXPORT int VtLibraryInitialize() {
  return vt::RunLibraryStart(kServerName, g_started, [] {
    vt::la::TComServer& server = vt::la::InitComSrv();
    server.SetServerName(kServerName);
    vt::SystemProperties::Set("mirvel.Загружена", "1");
    RegisterComClasses(server);
  });
}

VT_EXPORT void VtLibraryFinalize() {
  vt::ClassRegistry().UnregisterServer(kServerName);
  vt::la::DoneComSrv();
  g_started = false;
}

VT_EXPORT int DllGetClassObject(const void* clsidPtr, const void* iidPtr, void** out) {
  using namespace vt;
  if (!out) return kPointer;
  *out = nullptr;
  if (!clsidPtr || !iidPtr) return kPointer;
  const TGuid* clsid = static_cast<const TGuid*>(clsidPtr);
  const TGuid* iid = static_cast<const TGuid*>(iidPtr);
  try {
    Ptr<IClassFactory> f = ClassRegistry().FindByClsid(*clsid);
    if (!f || !SameServer(f->ClassInfo().serverName)) return la::kClassNotAvailable;
    Ptr<IInterface> itf;
    const HResult hr = QueryInterface(f.get(), *iid, itf);
    if (Failed(hr) || !itf) return kNoInterface;
    // The caller owns one reference.
    itf->AddRef();
    *out = itf.get();
    return kOk;
  } catch (...) {
    return kUnexpected;
  }
}

VT_EXPORT int DllCanUnloadNow() {
  vt::la::TComServer* s = vt::la::ComServer();
  return !s || (s->ObjectCount() == 0 && s->FactoryCount() == 0) ? vt::kOk : vt::kFalse;
}

VT_EXPORT int DllRegisterServer() {
  try {
    vt::la::InitComSrv().UpdateRegistry(true);
    return vt::kOk;
  } catch (...) {
    return vt::kFail;
  }
}

VT_EXPORT int DllUnregisterServer() {
  try {
    vt::la::InitComSrv().UpdateRegistry(false);
    return vt::kOk;
  } catch (...) {
    return vt::kFail;
  }
}
