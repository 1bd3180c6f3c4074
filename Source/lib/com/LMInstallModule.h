#pragma once
// The script module "LMInstall" (module 35510): the installer of the
// workplace for scripts. The host hands the module its host object
// ("Host"); every installer the module makes receives it first.

#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kLMInstallModule = 35510;
inline constexpr TGuid kClsidLMInstall = TGuid::Parse("{CF8AD50E-1629-42A0-A536-E4313C694805}");
inline constexpr int kInstallerType = 1010;

// The host's face of the module: the host object it installs for.
struct ILMInstallHost : virtual IInterface {
  virtual Ptr<IInterface> Get_Host() = 0;
  virtual void Set_Host(const Ptr<IInterface>& host) = 0;
};

const std::vector<TDravoTypeRow>& LMInstallDeclaration();

class TLMInstallImpl : public TBaseImpl, public virtual ILMInstallHost {
 public:
  Ptr<IInterface> Get_Host() override { return host_; }
  void Set_Host(const Ptr<IInterface>& host) override { host_ = host; }

 protected:
  std::uint16_t GetModuleID() override { return kLMInstallModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  // Id 1 of any type: a new installer that received the host object.
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  Ptr<IInterface> host_;
};

// Registers "Vozadi.LMInstall" and the module class for the script executors.
void RegisterLMInstallModule();

}  // namespace vt

VT_INTERFACE_ID(vt::ILMInstallHost, "{91659FED-0310-11D5-966C-008048C7055B}")
