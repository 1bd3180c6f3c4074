/*
 * Wraps a plain parameter bag so that single writes raise events while bulk changes stay silent.
 * Set_Value, and Set_PropValue through it, runs the changing handlers, stores what they left and
 * then reports the stored value. Remove, Clear, Assign and Clone work on the inner bag directly
 * and fire nothing.
 */
#include "lib/referencedata/EventedParamValues.h"

#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

TEventedParamValues::TEventedParamValues() : inner_(NewParams()) {}

// Inner() may have handed the bag out, so it is emptied and not just released; the values go even
// if someone still holds the bag.
void TEventedParamValues::DoFinalize() {
  if (inner_) inner_->Clear();
  TEventedObject::DoFinalize();
}

Variant TEventedParamValues::Get_Value(const std::string& name) { return inner_->Get_Value(name); }

// With 1 stored, writing 2 sends old 1 and new 2. If a handler puts 3 under the new value entry, 3
// is stored and the second event reports 3.
void TEventedParamValues::Set_Value(const std::string& name, const Variant& value) {
  const Variant before = inner_->CheckValue(name) ? inner_->Get_Value(name) : Variant();
  Ptr<IParamValues> changing = NewParams();
  changing->Set_Value(kParamNameEntry, Variant(name));
  changing->Set_Value(kParamOldValueEntry, before);
  changing->Set_Value(kParamNewValueEntry, value);
  FireEvent(kParamValueChangingEvent, changing.get());
  // Reads the value back from the event bag; using the argument here would lose a handler's
  // replacement.
  inner_->Set_Value(name, changing->Get_Value(kParamNewValueEntry));
  Ptr<IParamValues> changed = NewParams();
  changed->Set_Value(kParamNameEntry, Variant(name));
  changed->Set_Value(kParamValueEntry, inner_->Get_Value(name));
  FireEvent(kParamValueChangedEvent, changed.get());
}

bool TEventedParamValues::CheckValue(const std::string& name) { return inner_->CheckValue(name); }
bool TEventedParamValues::Remove(const std::string& name) { return inner_->Remove(name); }
std::vector<std::string> TEventedParamValues::GetNames() { return inner_->GetNames(); }
int TEventedParamValues::GetCount() { return inner_->GetCount(); }
void TEventedParamValues::Clear() { inner_->Clear(); }

// Null and the collection itself are ignored, leaving the values as they are.
void TEventedParamValues::Assign(IParamValues* source) {
  if (source && source != static_cast<IParamValues*>(this)) inner_->Assign(source);
}

Ptr<IParamValues> TEventedParamValues::CloneBag() { return Query<IParamValues>(Clone()); }

int TEventedParamValues::MapPropName(const std::string& name) { return TEventedObject::MapPropName(name); }

Variant TEventedParamValues::Get_PropValue(const std::string& name) { return Get_Value(name); }

void TEventedParamValues::Set_PropValue(const std::string& name, const Variant& value) { Set_Value(name, value); }

Ptr<IList> TEventedParamValues::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  // The names themselves, not their comma text split again: a name that
  // holds a comma stays one entry.
  for (const std::string& name : inner_->GetNames()) {
    AddPropRow(list.get(), name, static_cast<PropKind>(kEventedParamPropKind), inner_->Get_Value(name));
  }
  return list;
}

Ptr<IObject> TEventedParamValues::Clone() {
  auto copy = Make<TEventedParamValues>();
  // Filled through the inner bag, so copying raises no change events.
  copy->inner_->Assign(inner_.get());
  return copy;
}

Ptr<IList> TEventedParamValues::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kParamValueChangingEvent);
  AddConnectionPointRow(list.get(), kParamValueChangedEvent);
  return list;
}

std::string TEventedParamValues::ToString() { return inner_->GetNamesText(); }

Ptr<IControllerDelegate> TEventedParamValues::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kParamValueChangingEvent) || SameText(eventName, kParamValueChangedEvent))
    return Make<TDirectControllerDelegate>(eventName, dkPlain);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

Ptr<IObject> NewEventedParamValues() { return Make<TEventedParamValues>(); }

Ptr<TEventedParamValues> CloneEventedParamValues() {
  // A registered object of another type fails the query and leads to a fresh collection, just as a
  // missing one does.
  Ptr<IInterface> registered = ObjectFactory().GetObject(kEventedParamsObjectName);
  if (Ptr<TEventedParamValues> source = Query<TEventedParamValues>(registered))
    return Query<TEventedParamValues>(source->Clone());
  return Make<TEventedParamValues>();
}

}  // namespace vt
