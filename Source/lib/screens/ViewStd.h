#pragma once
// Building composite views: components from their descriptions, the
// layout, default values, styles and settings; value strings; the child
// factories of "System.Views"; the layout factory "System.Layouts".

#include <string>

#include "lib/screens/ScreensItf.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// Parses a stored property value: plain text, or ">Фабрика:..." /
// ">Представление:..." for an object.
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
class TControlsFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  // Registers the control class of a name.
  void RegisterControl(const std::string& name, const std::string& controlClass);

 private:
  std::vector<std::pair<std::string, std::string>> names_;
};

// The view of a registered name over a new control made under "_" + name.
class TControlViewsFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  // Makes the view of a control (owning it).
  using TViewCreator = Ptr<TControlView> (*)(TControl* control);
  // composite: the view holds child views; a creator makes a view class of
  // its own.
  void RegisterView(const std::string& name, bool composite, TViewCreator creator = nullptr);
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }

 private:
  struct Entry {
    std::string name;
    bool composite;
    TViewCreator creator;
  };
  std::vector<Entry> names_;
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
