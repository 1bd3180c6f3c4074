#pragma once
// The bridge between the framework's parameter bags (IParamValues, what
// controllers and events receive) and the host's variables objects
// (IVariables, what the host, scripts and a layer's context use):
// TVariablesObject, a bag whose storage is a variables object, and the
// conversion of values and containers between the framework's form and the
// form scripts see. Values keep their types; null stays null and empty stays
// empty.

#include <string>
#include <vector>

#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"

namespace vt {

class TInterfaceMap;

// A parameter bag over a host variables object. Wrapping an existing object
// shares it: values set on either side are seen by both.
class TVariablesObject : public TAbstractParamValues {
 public:
  // Over a new variables object.
  TVariablesObject();
  // Over the given variables object; a new one when nil.
  explicit TVariablesObject(Ptr<IVariables> variables);

  Ptr<IVariables> Variables() const { return vars_; }

  Variant Get_Value(const std::string& name) override;
  void Set_Value(const std::string& name, const Variant& value) override;
  bool CheckValue(const std::string& name) override;
  bool Remove(const std::string& name) override;
  // Names in the variables object's order.
  std::vector<std::string> GetNames() override;
  int GetCount() override;
  void Clear() override;
  // A new bag over a new variables object holding the same values.
  Ptr<IParamValues> CloneBag() override;

  // Equal to another bag with the same names whose values match: interfaces
  // by identity, an interface never matches a non-interface, other values by
  // their texts (exactly).
  bool Equals(IObject* other) override;
  // Independent of the order of the values; bags that are Equals hash alike.
  std::size_t HashCode() override;
  // "(name=text)" per value, in order, without separators.
  std::string ToString() override;

 protected:
  // Drops the reference to the variables object (which others may share;
  // it is not cleared). A finalized bag answers nothing.
  void DoFinalize() override { vars_.reset(); }

 private:
  Ptr<IVariables> vars_;
};

// Framework form -> script form. Non-interface values and nil stay as they
// are. An object with an automation face (IImplementator) gives that face; a
// parameter bag becomes a variables object with its values (existing, when
// it is a variables object, is filled instead of a new one); an interface
// map becomes a new variables object; a boxed value (TStringValue,
// TIntegerValue) becomes its value; any other interface stays.
Variant NativeTypeToDispatch(const Variant& value);
Variant NativeTypeToDispatchEx(const Variant& value, const Variant& existing);

// Script form -> framework form. An automation face (IImplementator) gives
// the object behind it; a variables object becomes a parameter bag with its
// values (existing, when it is a parameter bag, is filled instead of a new
// one); everything else stays.
Variant DispatchTypeToNative(const Variant& value);
Variant DispatchTypeToNativeEx(const Variant& value, const Variant& existing);

// Copies every value of the bag, in the bag's order, converted by
// NativeTypeToDispatchEx (with the target's current value of the name as the
// existing value, so nested bags fill nested variables objects), into target
// or a new variables object, which is returned. A nil bag copies nothing.
Ptr<IVariables> ParamValuesToVariables(IParamValues* bag, Ptr<IVariables> target = nullptr);
// Copies every value of the variables object, converted by
// DispatchTypeToNativeEx, into target or a new TParamValues, which is
// returned. Nil variables copy nothing.
Ptr<IParamValues> VariablesToParamValues(IVariables* variables, Ptr<IParamValues> target = nullptr);
// Copies every item of the map, in order, converted by NativeTypeToDispatch,
// into target or a new variables object, which is returned.
Ptr<IVariables> InterfaceMapToVariables(const TInterfaceMap* map, Ptr<IVariables> target = nullptr);

}  // namespace vt
