#pragma once
// Registration of the screen side of the layer grid: the layout managers
// in "System.Layouts", the control and view classes in "System.Views", the
// hidden form "FictiveForm", the dataset "FictiveDataset" and the view
// controllers.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/screens/ViewStd.h"
#include "platform/itf/Controller.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// The view names (after "Платформа.Представления.") registered here, each
// with its control class.
struct TViewClassGroup {
  const char* Element;
  const char* ControlClass;
  bool Composite;
  // The view class, known by its class name (nil: the generic control
  // view, composite or not).
  const char* ViewClass = nullptr;
  TControlViewsFactory::TViewCreator Creator = nullptr;
  // Whether the control class is also registered under its own class name.
  bool ClassNameRow = true;
};
// The 30 groups in registration order.
const std::vector<TViewClassGroup>& LayerViewGroups();

// The controller names the routine puts into "System.Controllers", in
// registration order, each with its class and the way it is registered:
// one shared instance for every request, or the class, which gives a new
// object per request. A row whose creator is still empty (its class is not
// built yet) registers nothing; such rows are what `vantor info --pending`
// lists.
enum class TLayerViewControllerKind : std::uint8_t {
  Shared,      // one instance for every request
  PerRequest,  // a new object per request
};
// Makes a new controller of the row's class (given its name).
using TLayerViewControllerCreator = Ptr<IController> (*)(const char* className);
struct TLayerViewControllerRow {
  const char* Name;
  const char* ClassName;
  TLayerViewControllerKind Kind;
  TLayerViewControllerCreator Create;  // nullptr: the class is still to come
};

// Name of the unit's row in the start-up table.
inline constexpr const char* kLayerViewsUnit = "uLayerViews";

// The 133 rows in registration order.
const std::vector<TLayerViewControllerRow>& LayerViewControllerTable();
// Registers every row with a creator, in order, in "System.Controllers".
void RegisterLayerViewControllers();
// The names the table leaves out for want of a class, in order.
std::vector<const TLayerViewControllerRow*> PendingLayerViewControllers();

// "System.WorkplaceDefs" (caption "Описания.РабочиеМеста"): a workplace's
// name gives the layer of workplace descriptions opened for that workplace.
// Its components are the records of that layer named by "Имя".
inline constexpr const char* kWorkplaceDefsFactoryName = "System.WorkplaceDefs";
inline constexpr const char* kWorkplaceDefsCaption = "Описания.РабочиеМеста";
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
