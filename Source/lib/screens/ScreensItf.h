#pragma once
// Interfaces of the screen descriptions: views, their properties and
// components, component settings, styles and style sheets, and the
// description source of a factory.

#include <string>

#include "lib/foundation/CoreEntities.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Collections.h"

namespace vt {

struct IViewDef;

// One property value of a component or a style is the component
// description's IPropertyValueDef (a property name and its value string);
// rows that cannot rename their property raise ENotImplemented.

// A connection point a view declares.
struct IConnectionPointDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // The view that declares the point.
  virtual Ptr<IViewDef> Get_Obj() = 0;
};

// A controller listening to a connection point of a component.
struct IListenerConnectionDef : virtual IInterface {
  // The view that declares the point (nil without a point).
  virtual Ptr<IViewDef> Get_Target() = 0;
  virtual Ptr<IConnectionPointDef> Get_ConnectionPoint() = 0;
  // The controller description (an IControllerDef).
  virtual Ptr<IInterface> Get_Controller() = 0;
  // The parameter passings (of IListenerParamPassDef).
  virtual Ptr<IList> Get_ParamsPass() = 0;
};

// How one parameter of a listener's controller gets its value.
struct IListenerParamPassDef : virtual IInterface {
  virtual Ptr<IListenerConnectionDef> Get_ListenerConnection() = 0;
  // The controller parameter description (an IControllerParamDef).
  virtual Ptr<IInterface> Get_DestParam() = 0;
  virtual std::string Get_ProviderName() = 0;
  virtual void Set_ProviderName(const std::string& v) = 0;
  virtual std::string Get_SourceString() = 0;
  virtual void Set_SourceString(const std::string& v) = 0;
  virtual std::string Get_TypeConverterName() = 0;
  virtual void Set_TypeConverterName(const std::string& v) = 0;
};

// A property a view offers, with its default value as text.
struct IComponentPropertyDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual std::string Get_DefaultValue() = 0;
  virtual Ptr<IViewDef> Get_Obj() = 0;
};

// The settings given to a component (or a view or a user interface as a
// whole) are the evented-object description that CustomizeComponent
// applies: listeners, property values (IPropertyValueDef), aspects and
// extra connection points (Get_ExtConnectionPoints). One interface under
// the screens' name: description records of the screens and the component
// rows of the foundation answer it alike.
using IComponentSettingsDef = IEventedObjectDef;

struct IViewDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
  virtual Ptr<IList> Get_Properties() = 0;      // of IComponentPropertyDef
  virtual Ptr<IComponentSettingsDef> Get_TypeSettings() = 0;
};

struct IViewStyleDef;
struct IViewStyleSheetDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual Ptr<IList> Get_Styles() = 0;          // of IViewStyleDef
};

struct IViewStyleDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual Ptr<IList> Get_PropertyValues() = 0;  // own rows
  virtual Ptr<IViewStyleDef> Get_InheritFromStyle() = 0;
  virtual Ptr<IList> Get_PropValuesWithInherited() = 0;
};

// A component of a composite view.
struct IViewComponentDef : virtual IInterface {
  virtual Ptr<IViewDef> Get_Owner() = 0;
  virtual std::string Get_Name() = 0;
  virtual Ptr<IViewDef> Get_ComponentType() = 0;
  virtual Ptr<IComponentSettingsDef> Get_ComponentSettings() = 0;
  virtual std::string Get_StyleName() = 0;
};

struct ICompositeViewDef : virtual IViewDef {
  virtual Ptr<IList> Get_ChildViews() = 0;      // of IViewComponentDef
  virtual Ptr<ILayoutDescription> Get_Layout() = 0;
  virtual Ptr<IViewStyleSheetDef> Get_StyleSheet() = 0;
  virtual Ptr<IList> Get_InitControllers() = 0;
};

// Which description layer and which name column a factory draws from.
struct IDescriptionSourceFactory : virtual IInterface {
  virtual std::string GetComponentClassName() = 0;
  virtual std::string GetComponentNameAttribute() = 0;
};

// A control handed out by a factory as an object value; the holder frees
// the control unless it has been taken.
class TControlHolder : public TBaseObject, public virtual IViewControl {
 public:
  explicit TControlHolder(TControl* control) : control_(control) {}
  ~TControlHolder() override;
  TControl* Get_Control() override { return control_; }
  // Hands the control over; the holder forgets it.
  TControl* Take() {
    TControl* c = control_;
    control_ = nullptr;
    return c;
  }

 private:
  TControl* control_;
};

}  // namespace vt
