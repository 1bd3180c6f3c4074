// Library entry of the layer-administration library: the start makes the
// component server and registers its form classes; the four component entry
// points answer the host for the server.

#include "lib/com/LibraryEntry.h"

#include "lib/com/ComProbe.h"
#include "lib/layer/PendingNamesEntry.h"
#include "lib/layeradmin/ComServer.h"
#include "lib/layeradmin/Hierarchical.h"
#include "lib/layeradmin/LayerHandBook.h"
#include "lib/layeradmin/LayerTasks.h"
#include "lib/layeradmin/Layers.h"
#include "lib/layeradmin/LayersLinear.h"
#include "platform/text/Text.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/ObjectFactory.h"

namespace {
using vt::la::kServerName;
bool g_started = false;

bool SameServer(const std::string& name) { return vt::SameText(name, kServerName); }

// The form classes of the library in their order. The layer handbook also
// serves the host's modal forms.
void RegisterComClasses(vt::la::TComServer& server) {
  vt::la::TaxLayerTasks::Register(server);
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

// The names the library's own tables still leave out: none. The layer
// tasks form adds "Layer", "User" and "ExecuterUser" to the factory of its
// descriptions (RegisterLayerTaskLinkedFields); the hierarchical form's
// factory has its six (TaxHierarchical::CreateLinkedFieldInfoFactory).
VT_EXPORT int VtPendingNames(VtPendingNameSink /*sink*/, void* /*context*/) { return 0; }

// The hierarchical form over the description at the registry path (a
// node below "Толвар\Объекты\Интерфейсы", the whole path, or "." for the
// node itself), read and shown: present gets its window. 0 when shown, else
// the present callback's answer; -1 with the error's text when the form
// cannot be made.
VT_EXPORT int VtShowHierarchical(void* project, const char* path, int (*present)(void* form, void* context),
                                 void* context, char* error, int errorSize) {
  using namespace vt;
  auto fail = [&](const std::string& text) {
    if (error && errorSize > 0) {
      const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(errorSize - 1));
      text.copy(error, n);
      error[n] = 0;
    }
    return -1;
  };
  if (!project || !present) return fail("no project");
  std::string given = Trim(path ? path : "");
  std::string full = la::kHierarchicalRegPath;
  if (given != "." && !given.empty()) {
    if (StartsWithText(given, full)) given = given.substr(full.size());
    while (!given.empty() && given.front() == '\\') given.erase(0, 1);
    if (!given.empty()) full += "\\" + given;
  }
  Ptr<la::TaxHierarchical> form = Make<la::TaxHierarchical>(la::ComServer());
  Ptr<IProjectItem> item(static_cast<IProjectItem*>(form.get()));
  int rc = 0;
  try {
    form->SetRemoteRegPath(full);
    item->Set_Project(Ptr<IProject>(static_cast<IProject*>(project)));
    item->ExecAction(paInit, AutoVariant());
    item->ExecAction(paActivate, AutoVariant());
    item->ExecAction(paDoPrimary, AutoVariant());
    rc = present(static_cast<void*>(static_cast<TControl*>(form->Form())), context);
  } catch (const std::exception& e) {
    rc = fail(e.what());
  }
  try {
    item->ExecAction(paDeActivate, AutoVariant());
    item->ExecAction(paDone, AutoVariant());
  } catch (...) {
  }
  form->Finalize();
  return rc;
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
