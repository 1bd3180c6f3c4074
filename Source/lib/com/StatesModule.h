#pragma once
// The script module "States" (module 20004): a layer's current record as a
// document with a state, the workflow scheme with its states, actions and
// jumps, an action performed on a list of documents, and the document
// context with its errors. Nothing of the module is assignable.

#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kStatesModule = 20004;
inline constexpr TGuid kClsidStates = TGuid::Parse("{F5DDB08E-8FBD-4082-8588-5E90620D60E4}");

enum TStatesType : int {
  stDocument = 2010,
  stError = 2020,
  stDocContext = 2030,
  stWorkflow = 2040,
  stState = 2050,
  stAction = 2060,
  stJump = 2070,
};

const std::vector<TDravoTypeRow>& StatesDeclaration();

class TStatesImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kStatesModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool global(IDravoCallContext& c, int id);
  bool document(IDravoCallContext& c, int id);
  bool error(IDravoCallContext& c, int id);
  bool docContext(IDravoCallContext& c, int id);
  bool workflow(IDravoCallContext& c, int id);
  bool state(IDravoCallContext& c, int id);
  bool action(IDravoCallContext& c, int id);
  bool jump(IDravoCallContext& c, int id);
};

// Registers "Vozadi.States" and the module class for the script executors.
void RegisterStatesModule();

}  // namespace vt
