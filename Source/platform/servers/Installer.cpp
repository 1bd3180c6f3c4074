// The workplace installer: it keeps the host object its first operation
// received, for the installation steps the host drives through it.

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/servers/Servers.h"

namespace vt {

namespace {

const DispInterface& InstallerInterface();

// Holds the host as a Variant from Initialize until another Initialize replaces it or the
// installer goes. Before the first Initialize, Host reads back as a default Variant.
class TLayerWPInstaller : public TBaseObject, public TDispatchImpl, public virtual ILayerWPInstaller {
 public:
  TLayerWPInstaller() : TDispatchImpl(InstallerInterface()) {}
  void Initialize(const Variant& host) override { host_ = host; }
  Variant Get_Host() override { return host_; }

 protected:
  std::string ErrorSource() override { return kLayerWPInstallerProgId; }

 private:
  Variant host_;
};

// The static description is made on first use and outlives the installers and the class record
// that point to it.
const DispInterface& InstallerInterface() {
  static const DispInterface d = DescribeInterfaceWithHelp<ILayerWPInstaller>(
      "ILayerWPInstaller", "Workplace installer", Method("Initialize", 1, &ILayerWPInstaller::Initialize, {Arg("Host")}),
      PropertyGet("Host", 2, &ILayerWPInstaller::Get_Host));
  return d;
}

}  // namespace

void RegisterLayerWPInstaller() {
  TClassInfo c;
  c.serverName = "TolServer";
  c.className = "LayerWPInstaller";
  c.clsid = kClsidLayerWPInstaller;
  c.description = "Workplace installer";
  c.threading = ThreadingModel::Apartment;
  c.kind = FactoryKind::Automation;
  c.interfaces = {&InstallerInterface()};
  // Nothing is captured, because the installer takes its ProgID from a constant; each call makes a
  // new installer with no host yet.
  c.create = [] { return Ptr<IInterface>(static_cast<ILayerWPInstaller*>(new TLayerWPInstaller())); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt
