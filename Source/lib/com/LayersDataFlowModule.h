#pragma once
// The script module "LayersDataFlow" (module 20010): the layers manager as
// the object "Ветрица", through which scripts begin, commit and roll back
// changes, run statements, make empty tables and lock records on the
// project's connection or, named by alias, on a database of the pool.

#include <string>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Guid.h"

namespace vt {

class TImplQueryManager;
class TLayersManager;

inline constexpr int kLayersDataFlowModule = 20010;
inline constexpr TGuid kClsidLayersDataFlow = TGuid::Parse("{19AB1C42-6538-4791-98F6-A21905EBBA41}");
inline constexpr int kVetritsaType = 1101;

const std::vector<TDravoTypeRow>& LayersDataFlowDeclaration();

class TLayersTransactionsManagerImpl : public TBaseImpl {
 public:
  // The query manager of a call: the connection named by the argument at
  // aliasIndex when the call has it and it is not empty (through the
  // manager's data access of that database), else the manager's own.
  static TImplQueryManager& GetQueryManager(TLayersManager& manager, IDravoCallContext& c, int argCount,
                                            int aliasIndex);

 protected:
  std::uint16_t GetModuleID() override { return kLayersDataFlowModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
  bool setProperty(IDravoCallContext& context, int id, int typeCode, int argCount) override;
};

// Registers "Vozadi.LayersDataFlow" and the module class for the script
// executors.
void RegisterLayersDataFlowModule();

}  // namespace vt
