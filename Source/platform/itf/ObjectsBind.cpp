/*
 * Holds a fixed list of named ends and a connected flag, and leaves the actual joining to the
 * InternalConnect and InternalDisconnect of a derived bind. Changing an end while connected runs
 * disconnect, store and connect for that end. The ends are also exposed as properties, ahead of
 * those of the base. Full connects and disconnects are wrapped in events, with the flag set so
 * that handlers see a definite state.
 */
#include "platform/itf/ObjectsBind.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

TAbstractObjectsBind::TAbstractObjectsBind(std::vector<std::string> objectNames) {
  for (auto& n : objectNames) ends_.emplace_back(std::move(n), nullptr);
}

std::vector<std::string> TAbstractObjectsBind::ObjectNames() {
  std::vector<std::string> r;
  for (auto& e : ends_) r.push_back(e.first);
  return r;
}

int TAbstractObjectsBind::EndIndex(const std::string& name) const {
  // Names match ignoring case, and the first match wins if a name was given twice.
  for (std::size_t i = 0; i < ends_.size(); ++i)
    if (SameText(ends_[i].first, name)) return static_cast<int>(i);
  return -1;
}

Ptr<IInterface> TAbstractObjectsBind::StoredObj(const std::string& name) {
  const int i = EndIndex(name);
  return i < 0 ? nullptr : ends_[static_cast<std::size_t>(i)].second;
}

Ptr<IInterface> TAbstractObjectsBind::Get_Obj(const std::string& name) { return StoredObj(name); }

void TAbstractObjectsBind::Set_Obj(const std::string& name, const Ptr<IInterface>& obj) {
  const int i = EndIndex(name);
  if (i < 0) throw EIllegalArgumentException(this, "Set_Obj", "у соединения нет объекта \"" + name + "\"");
  // The old object must still be stored here, so that InternalDisconnect can reach what it was
  // joined to.
  if (connected_) InternalDisconnect(name);
  ends_[static_cast<std::size_t>(i)].second = obj;
  if (connected_) InternalConnect(name);
}

bool TAbstractObjectsBind::Connect() {
  if (connected_) Disconnect();
  InternalConnect("");
  // Set only after InternalConnect returns, so a throw there leaves the bind unconnected, and
  // before the event, so handlers see Connected() as true.
  connected_ = true;
  try {
    Ptr<IParamValues> bag = NewParams();
    FireEvent(kBindConnectedEvent, bag.get());
  } catch (...) {
    // A handler that fails leaves nothing half connected.
    InternalDisconnect("");
    connected_ = false;
    throw;
  }
  return true;
}

void TAbstractObjectsBind::Disconnect() {
  if (connected_) {
    // Cleared before the event although the ends are still joined: a handler that calls Set_Obj
    // now just stores the object, without reconnecting it.
    connected_ = false;
    // The destructor runs InternalDisconnect after the event, also when a handler throws.
    struct TDisconnectAll {
      TAbstractObjectsBind* self;
      ~TDisconnectAll() { self->InternalDisconnect(""); }
    } last{this};
    Ptr<IParamValues> bag = NewParams();
    FireEvent(kBindDisconnectingEvent, bag.get());
    return;
  }
  // Runs even when not connected, with no event fired, so a derived InternalDisconnect has to
  // accept having nothing to undo.
  InternalDisconnect("");
}

void TAbstractObjectsBind::ReconnectObjects(const std::string& name) {
  if (connected_) InternalConnect(name);
}

void TAbstractObjectsBind::DisconnectObjects(const std::string& name) {
  if (connected_) InternalDisconnect(name);
}

void TAbstractObjectsBind::Clear() {
  Disconnect();
  for (auto& e : ends_) e.second = nullptr;
}

int TAbstractObjectsBind::MapPropName(const std::string& name) {
  const int i = EndIndex(name);
  // Ends get numbers from 1000 in their order, so the third end is 1002. An end hides a base
  // property of the same name.
  return i >= 0 ? 1000 + i : TEventedObject::MapPropName(name);
}

Variant TAbstractObjectsBind::Get_PropValue(const std::string& name) {
  const int i = EndIndex(name);
  if (i < 0) return TEventedObject::Get_PropValue(name);
  Ptr<IInterface> obj = Get_Obj(name);
  // An empty end reads as an empty Variant here, while EnumProps lists it as Null.
  return obj ? Variant(obj) : Variant();
}

void TAbstractObjectsBind::Set_PropValue(const std::string& name, const Variant& value) {
  if (EndIndex(name) < 0) return TEventedObject::Set_PropValue(name, value);
  // Any value that is not an interface empties the end.
  Set_Obj(name, value.IsInterface() ? value.AsInterface() : nullptr);
}

Ptr<IList> TAbstractObjectsBind::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  for (auto& e : ends_) AddPropRow(list.get(), e.first, pkInterface, e.second ? Variant(e.second) : Variant::Null());
  return list;
}

Ptr<IList> TAbstractObjectsBind::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kBindConnectedEvent);
  AddConnectionPointRow(list.get(), kBindDisconnectingEvent);
  return list;
}

void TAbstractObjectsBind::DoFinalize() {
  // Releases the ends without calling InternalDisconnect or firing the event, so the objects are
  // no longer reachable through the bind once this has run.
  for (auto& e : ends_) e.second = nullptr;
  TEventedObject::DoFinalize();
}

}  // namespace vt
