#pragma once
// The script module "Ops" (module 39999): the descriptions of amendment
// operations for scripts: the operation types, their bindings to layers and
// the parameters of each binding, read as entity lists of the customized
// entity manager, filtered, searched, read and changed field by field.

#include <cstdint>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "lib/foundation/LayerItf.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr std::uint16_t kOpsModule = 39999;
inline constexpr TGuid kClsidOps = TGuid::Parse("{CB6C40B3-9E42-492D-A7C6-65FCE1BCFCD8}");

enum TOpsType : int {
  opOperationType = 1010,
  opBindToLayer = 1020,
  opBindParams = 1030,
  opHelper = 1040,
  opEntityList = 1050,
};

struct IOpsHelper : virtual IInterface {
  virtual Ptr<IList> GetAllOpTypes() = 0;
  virtual Ptr<IList> GetAllOpAssoc() = 0;
  virtual Ptr<IList> GetAllOpParams() = 0;
  virtual Ptr<ILayersEntityManager> EntityManager() = 0;
};

// Over the object factory's "LayersEntityManagerCustomized", taken when the
// helper is made; raises when that object is not registered.
class TOpsHelper : public TBaseObject, public virtual IOpsHelper {
 public:
  TOpsHelper();
  Ptr<IList> GetAllOpTypes() override;
  Ptr<IList> GetAllOpAssoc() override;
  Ptr<IList> GetAllOpParams() override;
  Ptr<ILayersEntityManager> EntityManager() override { return manager_; }

 private:
  Ptr<ILayersEntityManager> manager_;
};

const std::vector<TDravoTypeRow>& OpsDeclaration();

class TOpsImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  // The records of the three kinds, the helper, and the entity lists of
  // the three system layers.
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kOpsModule; }
  void RegConstant(IDravoRegistrar&) override {}
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
  bool setProperty(IDravoCallContext& context, int id, int typeCode, int argCount) override;
};

// Registers "Vozadi.Ops" and the module class for the script executors.
void RegisterOpsModule();

}  // namespace vt
