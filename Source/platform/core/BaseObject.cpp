/*
 * Supplies the default behaviour that other objects inherit: named properties, identity equality,
 * a pointer hash and one-time finalization. A property read or write is offered to the outside
 * accessor first, then matched against the two built-in names, and a name that neither takes ends
 * in an exception. Finalization detaches the accessor and then hands over to the hook of the
 * derived class.
 */
#include "platform/core/BaseObject.h"

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

const char* const accPropParams[3] = {"Name", "Type", "Value"};

namespace {
enum { kPropObjectName = 0, kPropClassName = 1 };
}

int TBaseObject::MapPropName(const std::string& name) {
  if (SameText(name, "ObjectName")) return kPropObjectName;
  if (SameText(name, "ClassName")) return kPropClassName;
  return -1;
}

Variant TBaseObject::Get_PropValue(const std::string& name) {
  if (accessor_) {
    Variant v;
    if (accessor_->GetPropValue(this, name, v)) return v;
  }
  // The qualified call skips virtual dispatch on purpose: a derived class may number its own
  // properties from 0, and such a number must not be taken for one of the two base constants.
  switch (TBaseObject::MapPropName(name)) {
    case kPropObjectName: return objectName_;
    case kPropClassName: return GetClass();
    default: break;
  }
  UnknownProperty("Get_PropValue", name);
}

void TBaseObject::Set_PropValue(const std::string& name, const Variant& value) {
  if (accessor_ && accessor_->SetPropValue(this, name, value)) return;
  switch (TBaseObject::MapPropName(name)) {
    case kPropObjectName: objectName_ = value.AsString(); return;
    case kPropClassName:
      throw EIllegalArgumentException(this, "Set_PropValue", "свойство \"" + name + "\" только для чтения");
    default: break;
  }
  UnknownProperty("Set_PropValue", name);
}

Ptr<IList> TBaseObject::EnumProps() {
  auto list = Make<TArrayList>();
  AddPropRow(list.get(), "ObjectName", pkString, objectName_);
  AddPropRow(list.get(), "ClassName", pkString, GetClass());
  return list;
}

void TBaseObject::AddPropRow(IList* list, const std::string& name, PropKind kind, const Variant& value) {
  list->Add(Variant(NewParams({{accPropParams[0], name}, {accPropParams[1], int(kind)}, {accPropParams[2], value}})));
}

void TBaseObject::UnknownProperty(const std::string& method, const std::string& name) const {
  throw EIllegalArgumentException(GetClass(), method, "неизвестное свойство \"" + name + "\"");
}

bool TBaseObject::Equals(IObject* other) { return other == static_cast<IObject*>(this); }

std::string TBaseObject::ToString() { return objectName_.empty() ? GetClass() : objectName_; }

// Hashes the same IObject pointer that Equals compares. A class that overrides Equals must
// override this too, because the hashed containers compare only values whose hashes match.
std::size_t TBaseObject::HashCode() { return std::hash<const void*>()(static_cast<const IObject*>(this)); }

Ptr<IObject> TBaseObject::Clone() { throw ENotImplemented(GetClass(), "Clone", "объект не поддерживает копирование"); }

void TBaseObject::Finalize() {
  if (finalized_) return;
  // Set before DoFinalize runs, so a nested Finalize call returns at once instead of releasing
  // twice.
  finalized_ = true;
  accessor_ = nullptr;
  DoFinalize();
}

std::string TBaseObject::GetClass() const { return ClassNameOf(static_cast<const IObject*>(this)); }

void TBaseObject::SetPropsAccessor(Ptr<IObjectPropsAccessor> accessor) { accessor_ = std::move(accessor); }

}  // namespace vt
