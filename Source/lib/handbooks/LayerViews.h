#pragma once
// Registration of the screen side of the layer grid: the layout managers
// in "System.Layouts", the control and view classes in "System.Views", the
// hidden form "FictiveForm", the dataset "FictiveDataset" and the view
// controllers.

#include <string>
#include <vector>

#include "lib/screens/ViewStd.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// The view names (after "Платформа.Представления.") registered here, each
// with its control class.
struct TViewClassGroup {
  const char* Element;
  const char* ControlClass;
  bool Composite;
  // The view class (nil: the generic control view).
  TControlViewsFactory::TViewCreator Creator = nullptr;
  // Whether the control class is also registered under its own class name.
  bool ClassNameRow = true;
};
const std::vector<TViewClassGroup>& LayerViewGroups();

// "System.WorkplaceDefs": a workplace's name gives the layer of workplace
// descriptions opened for that workplace. Its components are the records
// of that layer named by "Имя".
inline constexpr const char* kWorkplaceDefsFactoryName = "System.WorkplaceDefs";
inline constexpr const char* kWorkplaceDefsAlias = "Платформа.Интерфейсы.РабочиеМеста.ОписаниеРабочихМест";
class TWorkplaceDefFactory : public TBaseObject, public virtual IObjectFactory, public virtual ILayerBackedFactory {
 public:
  // Whether the workplace description layer exists (the name is not looked at).
  bool ClassSupported(const std::string& className) override;
  // The description layer opened with "$Layer.Имя" = the name.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // The "Имя" of every record of the description layer.
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  std::string GetComponentClassName() override { return kWorkplaceDefsAlias; }
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

void InitModule_uLayerViews();

}  // namespace vt
