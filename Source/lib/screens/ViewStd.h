#pragma once
// Building composite views: components from their descriptions, the
// layout, default values, styles and settings; value strings; the child
// factories of "System.Views"; the layout factory "System.Layouts".

#include <string>

#include "lib/screens/ScreensItf.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// Reads a stored property value of a view (ReadValueString, where the cast
// word "Представление" asks the object made for its view).
Variant ParseValueString(const std::string& value, const Ptr<IInterface>& source);

// The hidden form "FictiveForm" (nil when it is not registered).
TWinControl* FictiveFormControl();

// While it lives, a control without parent sits on "FictiveForm".
class TFictiveParent {
 public:
  explicit TFictiveParent(TControl* control);
  ~TFictiveParent();

 private:
  TControl* control_ = nullptr;
};

class TViewStyleInstaller : public TBaseObject {
 public:
  void SetDefaultValues(const Ptr<IInterface>& view, IViewDef* def);
  void SetViewSettings(const Ptr<IInterface>& view, IComponentSettingsDef* settings, const Ptr<IInterface>& source);
  void SetStyle(const Ptr<IInterface>& view, IViewDef* def, IViewStyleDef* style);
  void SetStyleSheet(TControlCompositeView* view, ICompositeViewDef* def, IViewStyleSheetDef* sheet);
  virtual void SetPropValue(const Ptr<IInterface>& target, const std::string& name, const Ptr<IInterface>& source,
                            const std::string& value);
};

// Creates the components of the description in the owner.
void BuildCompositeView(ICompositeViewDef* def, TControlCompositeView* owner);
// Installs the layout description on the view (its control must be a
// windowed one).
void SetViewLayout(const Ptr<ILayoutDescription>& layout, const Ptr<IInterface>& view);

// Control of a registered class: "_" + view name, or the class name.
class TControlsFactory : public TClassFactory {
 public:
  // Unbound: the factory that stands for the kind "TControl".
  TControlsFactory() : TClassFactory("", nullptr) {}
  // Bound to one registered control class.
  explicit TControlsFactory(std::string controlClass) : TClassFactory(std::move(controlClass), nullptr) {}
  std::string RootClass() const override { return "TControl"; }
  Ptr<TClassFactory> SelfCopy(const std::string& className) const override;
  bool ClassSupported(const std::string& className) override;
  // A new control of the bound class, whatever name it is made under.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
};

// The view of a registered name over a new control made under "_" + name.
class TControlViewsFactory : public TClassFactory {
 public:
  // Makes the view of a control (owning it).
  using TViewCreator = Ptr<TControlView> (*)(TControl* control);
  // Unbound: the factory that stands for the kind "TControlView".
  TControlViewsFactory() : TClassFactory("", nullptr) {}
  // Bound to one registered view class.
  explicit TControlViewsFactory(std::string viewClass) : TClassFactory(std::move(viewClass), nullptr) {}
  std::string RootClass() const override { return "TControlView"; }
  Ptr<TClassFactory> SelfCopy(const std::string& className) const override;
  bool ClassSupported(const std::string& className) override;
  // The view of the bound class over a new control made under "_" + name.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;

  // View classes by name: "TControlView" and "TControlCompositeView" are
  // the generic ones; a nil creator makes the generic view (composite or
  // not).
  static void RegisterViewClass(const std::string& viewClass, bool composite, TViewCreator creator);
  static bool IsViewClass(const std::string& viewClass);
};

// "System.Layouts": a fresh manager per request.
class TLayoutFactoryWrapper : public TDynamicObjectFactory,
                              public virtual ILayoutFactory,
                              public virtual IDescriptionSourceFactory {
 public:
  void RegisterLayoutManager(const std::string& name, Ptr<ILayoutManager> manager);
  bool CreateLayoutManager(const std::string& name, Ptr<ILayoutManager>& manager) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override;
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

}  // namespace vt
