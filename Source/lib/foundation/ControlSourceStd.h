#pragma once
// The default control source: controls made by display name and class name
// (kept in a control storage when there is one), and their layout elements.
// Loading the unit registers the control classes the descriptions may name.

#include <string>
#include <vector>

#include "platform/controls/Layout.h"

namespace vt {

class TControlDefaultFactory : public TInterfacedObject, public virtual IControlSource {
 public:
  TControlDefaultFactory() = default;
  ~TControlDefaultFactory() override = default;

  void SetStorage(const Ptr<IControlStorage>& storage) override { storage_ = storage; }
  const Ptr<IControlStorage>& Storage() const { return storage_; }
  // The control kept under the transliterated display name, else a new one
  // of the class (a panel without caption and bevels), kept in the storage.
  TControl* GetControl(const std::string& displayName, const std::string& className) override;
  // A layout container over a windowed control, else a layout control;
  // neither owns the control.
  Ptr<ILayoutControl> GetControlLayoutAdapter(const std::string& displayName, const std::string& className) override;

  // A new control of the class registered under the name, without owner;
  // raises when the class is unknown or is not a control.
  virtual TControl* CreateControlInstance(const std::string& className);

 private:
  Ptr<IControlStorage> storage_;
};

// The 34 classes the unit registers, in order.
const std::vector<std::string>& StdControlClassNames();
// Registers each class unless one of its name is registered already.
void RegisterClassesIfItIsNotExist(const std::vector<std::string>& classNames);

}  // namespace vt
