#pragma once
// The script module "Versions" (module 20001): the versions helper with its
// look-ups and copies, the version locker, and the version entities
// (assembly types, assemblies, versions, versions in assemblies, child
// assembly links) whose properties scripts read and assign.

#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kVersionsModule = 20001;
inline constexpr TGuid kClsidVersions = TGuid::Parse("{632754A4-4030-4F8A-B7BD-760901BD70B0}");

enum TVersionsType : int {
  vtAssemblyType = 1010,
  vtAssembly = 1020,
  vtVersion = 1030,
  vtVersionInAssembly = 1040,
  vtChildAssembly = 1050,
  vtVersionsHelper = 1060,
  vtVersionLocker = 1070,
};

// The option bits of an assembly copy as a script gives them: bit 0 copies
// the child assemblies, bit 1 the versions; higher bits are ignored.
int IntToCopyAssemblyOptions(int value);

const std::vector<TDravoTypeRow>& VersionsDeclaration();

class TVersionsImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  // The module's type of a version entity, the helper or the locker.
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kVersionsModule; }
  void RegConstant(IDravoRegistrar& registrar) override;
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
  bool setProperty(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool helper(IDravoCallContext& c, int id, int argCount);
  bool locker(IDravoCallContext& c, int id);
};

// Registers "Vozadi.Versions" and the module class for the script executors.
void RegisterVersionsModule();

}  // namespace vt
