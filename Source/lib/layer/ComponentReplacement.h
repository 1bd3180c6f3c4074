#pragma once
// The layers manager's component replacement and customization service,
// installed as the object factory's customization: a name replaced by a
// block descriptor creates its replacement (chains followed to the end; a
// chain that leads back to a name it passed raises with the chain), and
// every component made gets the extensions of its name (property values,
// handler connections, aspects, then its initialization controllers, each
// performed with {"Компонент": the component}).
//
// The maps are built from the block-descriptor lists on first use after a
// project is bound and dropped by Refresh (the object factory's refresh).
// Also: a contextual-properties source for every block descriptor naming a
// settings layer.

#include <string>

#include "lib/foundation/BlockDescriptors.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

class TLayersManager;

class TComponentReplacementAndCustomization : public TBaseObject,
                                              public virtual IRefreshable,
                                              public virtual IComponentCustomization,
                                              public virtual IComponentReplacementService {
 public:
  Ptr<IStringKeyMap> GetReplacementInfo() override;
  Ptr<IStringKeyMap> GetCustomizationInfo() override;
  std::string GetReplacementFor(const std::string& name, bool& useOldConnections) override;
  void CustomizeObject(const std::string& name, const Ptr<IInterface>& object) override;
  void CustomizeObjectEx(const std::string& replacedName, const std::string& replacingName, bool customizeReplaced,
                         const Ptr<IInterface>& object) override;
  void Refresh() override;

  // The object factory's face: the final replacement, and the extensions
  // of the requested and (when the replacement keeps the old connections)
  // of the replaced name.
  std::string ReplaceClassName(const std::string& className) override;
  void Customize(const std::string& className, IInterface* obj, IParamValues* params) override;

 private:
  Ptr<IStringKeyMap> build(const char* alias, bool replacements);
  Ptr<IStringKeyMap> replacements_, customizations_;
  bool building_ = false;
};

// Installs the service into the object factory (the manager's hook).
void InstallComponentCustomization(TLayersManager& manager);
// Adds a settings source for every descriptor with a settings layer.
void AddBlockSettingsSources(TLayersManager& manager);

}  // namespace vt
