#pragma once
// IPropsAccessor: reading and writing the named properties of an object one
// name at a time, as object paths walk them (ObjectPaths.h). An accessor may
// name a different accessor for the value of one of its properties (a layer
// hands out accessors of its details, fields and handbooks that way).
//
// The core's IObjectPropsAccessor is another thing: the outside hook that a
// TBaseObject consults inside its own Get_PropValue / Set_PropValue.

#include <string>

#include "platform/core/BaseObject.h"

namespace vt {

struct IPropsAccessor : virtual IInterface {
  virtual Variant Get_PropValue(const std::string& name) = 0;
  virtual void Set_PropValue(const std::string& name, const Variant& value) = 0;
  // True, with the accessor in accessor, when the value of the property
  // must be read through that accessor instead of its own default one.
  virtual bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) = 0;
  // One parameter bag per property with the entries of accPropParams.
  virtual Ptr<IList> EnumProps() = 0;
};

// Makes an object of the model (a TBaseObject descendant) its own accessor:
// the named properties are the object's own; CheckOverridingAccessor names
// none until a descendant overrides it. The one override of each shared
// operation serves IObject and IPropsAccessor alike.
template <class Base>
class TPropsAccessible : public Base, public virtual IPropsAccessor {
 public:
  using Base::Base;
  using Base::CheckOverridingAccessor;

  Variant Get_PropValue(const std::string& name) override { return Base::Get_PropValue(name); }
  void Set_PropValue(const std::string& name, const Variant& value) override { Base::Set_PropValue(name, value); }
  Ptr<IList> EnumProps() override { return Base::EnumProps(); }
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
};

}  // namespace vt
