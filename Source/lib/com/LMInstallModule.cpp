/*
 * Gives scripts a single call that makes a workplace installer: the class is found in the registry
 * by its GUID, created, asked for ILayerWPInstaller and initialized with the host object. A class
 * that is not registered and an object without the interface raise different errors. The host
 * should be set on the module before a script makes the call.
 */
#include "lib/com/LMInstallModule.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/servers/Servers.h"

namespace vt {

const std::vector<TDravoTypeRow>& LMInstallDeclaration() {
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "УстановщикРМ", kInstallerType, 0, {}}}},
      {"УстановщикРМ", kInstallerType, -1, {{1, "ПолучитьУстановщик", dtObject, 0, {}}}},
  };
  return d;
}

void TLMInstallImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, LMInstallDeclaration()); }

bool TLMInstallImpl::InvokeMethod(IDravoCallContext& c, int id, int, int) {
  if (id != 1) return false;
  Ptr<IClassFactory> factory = ClassRegistry().FindByClsid(kClsidLayerWPInstaller);
  if (!factory)
    throw EClassNotRegistered("LMInstall", "", "Класс " + kClsidLayerWPInstaller.ToString() + " не зарегистрирован");
  Ptr<IInterface> object = factory->CreateInstance();
  Ptr<ILayerWPInstaller> installer = Query<ILayerWPInstaller>(object);
  if (!installer) throw EIntfCastError("LMInstall", "", "объект установщика не поддерживает интерфейс ILayerWPInstaller");
  c.SetValue(Variant(Ptr<IInterface>(installer)));
  // The installer is already the call's result when Initialize runs. Without a host it gets a Null
  // variant, not an empty interface.
  installer->Initialize(host_ ? Variant(host_) : Variant::Null());
  return true;
}

void RegisterLMInstallModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "LMInstall";
  c.clsid = kClsidLMInstall;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TLMInstallImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("LMInstall", [] { return Ptr<IDravoModule>(Make<TLMInstallImpl>()); });
}

}  // namespace vt
