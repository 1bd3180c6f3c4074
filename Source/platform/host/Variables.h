#pragma once
// The host's variables object: named values in insertion order, names
// compared ignoring case (Cyrillic included). Scripts and the host exchange
// values through it; the framework's parameter bags convert to and from it.

#include <string>
#include <string_view>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct IVariables : virtual IInterface {
  // Empty when the name is absent.
  virtual Variant Value(const std::string& name) = 0;
  // Replaces the value of a present name (keeping its place), else appends.
  virtual void SetValue(const std::string& name, const Variant& value) = 0;
  virtual bool Has(const std::string& name) = 0;
  // False when the name was absent.
  virtual bool Remove(const std::string& name) = 0;
  virtual void Clear() = 0;
  virtual int Count() = 0;
  // Index of a name, -1 when absent.
  virtual int IndexOf(const std::string& name) = 0;
  // By index in [0, Count): EIndexOutOfBoundsException otherwise.
  virtual std::string NameAt(int index) = 0;
  virtual Variant ValueAt(int index) = 0;
  // Replaces the value at an index in [0, Count) (the name keeps its place):
  // EIndexOutOfBoundsException otherwise.
  virtual void SetValueAt(int index, const Variant& value) = 0;
  // True when the name at index is exactly name (no case folding); false
  // for another name and for an index outside [0, Count).
  virtual bool NameIs(int index, std::string_view name) = 0;
  // Copies every value of another variables object into this one (replacing
  // values of equal names); the other is left unchanged.
  virtual void Assign(IVariables* source) = 0;
};

// Creates the host's variables objects.
struct CoVariables {
  static Ptr<IVariables> Create();
};

// A plain variables object (what Create makes unless a maker is set).
Ptr<IVariables> NewPlainVariables();
// The maker Create uses; the component layer sets one whose objects are
// dispatchable. Nil restores the plain maker.
using TVariablesMaker = Ptr<IVariables> (*)();
void SetVariablesMaker(TVariablesMaker maker);

}  // namespace vt
