#pragma once
// The script module "Views" (module 20002): a view's name, its refresh and
// the control it shows, and the items of a composite view, for scripts
// that receive views from elsewhere.

#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Guid.h"

namespace vt {

inline constexpr int kViewsModule = 20002;
inline constexpr TGuid kClsidViews = TGuid::Parse("{AD45BF6C-8A1A-49C3-B8DE-40A2F8C642A9}");
inline constexpr int kViewType = 1010;
inline constexpr int kCompositeViewType = 1020;

const std::vector<TDravoTypeRow>& ViewsDeclaration();

class TViewsImpl : public TBaseImpl, public virtual IDravoObjectTypes {
 public:
  // Composite views and views.
  int DravoTypeOf(IInterface* object) override;

 protected:
  std::uint16_t GetModuleID() override { return kViewsModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
  bool setProperty(IDravoCallContext& context, int id, int typeCode, int argCount) override;

 private:
  bool view(IDravoCallContext& c, int id);
  bool composite(IDravoCallContext& c, int id);
};

// Registers "Vozadi.Views" and the module class for the script executors.
void RegisterViewsModule();

}  // namespace vt
