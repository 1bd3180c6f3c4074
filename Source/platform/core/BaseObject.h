#pragma once
// IObject / TBaseObject: the base of nearly every class. Named properties,
// equality, hashing, cloning and finalization.

#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct IList;
struct IParamValues;

// Outside accessor that may take over the properties of an object.
struct IObjectPropsAccessor : virtual IInterface {
  // True when the accessor answers the name; the value is then in value.
  virtual bool GetPropValue(struct IObject* obj, const std::string& name, Variant& value) = 0;
  virtual bool SetPropValue(struct IObject* obj, const std::string& name, const Variant& value) = 0;
};

// Kind codes of the rows of a property list (entry "Type" of a row).
enum PropKind : int {
  pkInteger = 2,
  pkString = 3,
  pkBoolean = 4,
  pkVariant = 5,    // an interface or any other value
  pkInterface = 5,
  pkObject = 6,     // an object that is no interface, as the integer of its reference
  pkList = 12,      // a list of items, as an interface
  pkAccessor = 13,  // an object of named properties (an accessor or a named map)
};

// Entry names of one row of a property list returned by EnumProps: the
// property's name, its kind code and its current value.
extern const char* const accPropParams[3];  // "Name", "Type", "Value"

struct IObject : virtual IInterface {
  // Property number of a name, -1 when the object has no such property.
  virtual int MapPropName(const std::string& name) = 0;
  virtual Variant Get_PropValue(const std::string& name) = 0;
  virtual void Set_PropValue(const std::string& name, const Variant& value) = 0;
  // Property list: one bag per property with the entries of accPropParams.
  virtual Ptr<IList> EnumProps() = 0;
  virtual bool Equals(IObject* other) = 0;
  virtual std::string ToString() = 0;
  virtual std::size_t HashCode() = 0;
  virtual Ptr<IObject> Clone() = 0;
  virtual void Finalize() = 0;
  virtual bool Finalized() const = 0;
  virtual std::string GetClass() const = 0;
  virtual std::string Get_ObjectName() const = 0;
  virtual void Set_ObjectName(const std::string& name) = 0;
};

// Objects that can be copied on request (prototypes of the factory).
struct ICloneable : virtual IInterface {
  virtual Ptr<IObject> Clone() = 0;
};

struct IRefreshable : virtual IInterface {
  virtual void Refresh() = 0;
};

class TBaseObject : public TInterfacedObject, public virtual IObject, public virtual ICloneable {
 public:
  TBaseObject() = default;

  // Named properties. Derived classes answer their own names and call the
  // inherited operation for the rest. The base knows "ObjectName" and
  // "ClassName". Names are compared ignoring case.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

  // Identity by default.
  bool Equals(IObject* other) override;
  std::string ToString() override;
  std::size_t HashCode() override;
  // Objects that can be copied override Clone; the base raises ENotImplemented.
  Ptr<IObject> Clone() override;
  // Drops the references the object holds; called once, later calls do nothing.
  void Finalize() override;
  bool Finalized() const override { return finalized_; }
  std::string GetClass() const override;
  std::string Get_ObjectName() const override { return objectName_; }
  void Set_ObjectName(const std::string& name) override { objectName_ = name; }

  // An outside accessor that answers properties before the object does.
  void SetPropsAccessor(Ptr<IObjectPropsAccessor> accessor);
  Ptr<IObjectPropsAccessor> CheckOverridingAccessor() const { return accessor_; }

 protected:
  TBaseObject(const TBaseObject& o)
      : IInterface(), IObject(), ICloneable(), TInterfacedObject(o), objectName_(o.objectName_) {}
  // Called by Finalize; derived classes release their references here.
  virtual void DoFinalize() {}
  // Appends one row (name, kind code, current value) to a property list.
  static void AddPropRow(IList* list, const std::string& name, PropKind kind, const Variant& value);
  // Raises the standard unknown-property error.
  [[noreturn]] void UnknownProperty(const std::string& method, const std::string& name) const;

 private:
  std::string objectName_;
  Ptr<IObjectPropsAccessor> accessor_;
  bool finalized_ = false;
};

}  // namespace vt
