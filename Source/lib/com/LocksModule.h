#pragma once
// The script module "Locks" (module 20003): lock schemas, locks with their
// field and action parts and named attributes, made from scratch by the
// locks helper. Nothing of the module is assignable.

#include <string>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "lib/foundation/LockItf.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kLocksModule = 20003;
inline constexpr TGuid kClsidLocks = TGuid::Parse("{5C857EDE-D14B-4608-9B56-E68C1A142F90}");

enum TLocksType : int {
  lkSchema = 1060,
  lkLock = 1061,
  lkActionInfo = 1062,
  lkFieldInfo = 1063,
  lkHelper = 1064,
};

// Makes new, independent lock objects.
struct ILocksHelper : virtual IInterface {
  virtual Ptr<ILockSchema> CreateLockSchema() = 0;
  virtual Ptr<ILockInfo> CreateLock(const std::string& name, int order) = 0;
  virtual Ptr<IActionInfo> CreateActionInfo(int actionCode, int lockType, const std::string& path) = 0;
  virtual Ptr<IFieldInfo> CreateFieldInfo(const std::string& fieldName, int lockType) = 0;
};

class TLocksHelper : public TBaseObject, public virtual ILocksHelper {
 public:
  // A schema over a new empty list of locks.
  Ptr<ILockSchema> CreateLockSchema() override;
  // A lock with new empty lists of parts and its own lock controllers.
  Ptr<ILockInfo> CreateLock(const std::string& name, int order) override;
  Ptr<IActionInfo> CreateActionInfo(int actionCode, int lockType, const std::string& path) override;
  Ptr<IFieldInfo> CreateFieldInfo(const std::string& fieldName, int lockType) override;
};

const std::vector<TDravoTypeRow>& LocksDeclaration();

class TLocksImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kLocksModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool schema(IDravoCallContext& c, int id, int argCount);
  bool lock(IDravoCallContext& c, int id);
  bool actionInfo(IDravoCallContext& c, int id);
  bool fieldInfo(IDravoCallContext& c, int id);
  bool helper(IDravoCallContext& c, int id);
};

// Registers "Vozadi.Locks" and the module class for the script executors.
void RegisterLocksModule();

}  // namespace vt
