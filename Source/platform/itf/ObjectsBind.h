#pragma once
// Object binds: a fixed set of named ends (objects) joined by controllers
// attached to events of objects reached from those ends. The base keeps
// the ends and the connected state; a derived bind says what connecting
// and disconnecting one end (or all of them: an empty name) does.
//
//   bind->Set_Obj("Слой", layer);     // any order
//   bind->Connect();                  // InternalConnect("")
//   bind->ReconnectObjects("Слой");   // InternalConnect("Слой") while connected
//   bind->Disconnect();               // InternalDisconnect("")
//
// Ends are named properties of the bind, so object paths start from them
// ("Слой.Детализация").
//
// Connecting everything fires "ПослеСоединения" once the ends are
// connected; disconnecting everything fires "ПередРазъединением" first
// (only while connected). Both bags are empty: a handler reads the ends
// from the bind.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Collections.h"
#include "platform/itf/EventedObject.h"

namespace vt {

struct IObjectsBind : virtual IInterface {
  // The names of the ends, in their order.
  virtual std::vector<std::string> ObjectNames() = 0;
  virtual Ptr<IInterface> Get_Obj(const std::string& name) = 0;
  // Puts an object in (nil empties the end); while connected the end is
  // reconnected.
  virtual void Set_Obj(const std::string& name, const Ptr<IInterface>& obj) = 0;
  // Connects everything; true when the bind is connected afterwards.
  virtual bool Connect() = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() = 0;
  // Reconnect / disconnect what hangs on one end (while connected).
  virtual void ReconnectObjects(const std::string& name) = 0;
  virtual void DisconnectObjects(const std::string& name) = 0;
  // Disconnects and empties every end.
  virtual void Clear() = 0;
  // A new list of the child binds (IChildObjectsBind); empty in the base.
  virtual Ptr<IList> Get_ChildObjectsBind() = 0;
};

// One object path of a child bind: which object of the parent (a dotted
// path from the parent bind) feeds which end of the child.
struct IChildObjectPathDef : virtual IInterface {
  virtual std::string Get_ObjectName() = 0;
  virtual void Set_ObjectName(const std::string& v) = 0;
  virtual std::string Get_ObjectPath() = 0;
  virtual void Set_ObjectPath(const std::string& v) = 0;
};

class TChildObjectPathDefImpl : public TBaseObject, public virtual IChildObjectPathDef {
 public:
  TChildObjectPathDefImpl(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  explicit TChildObjectPathDefImpl(IChildObjectPathDef* source)
      : name_(source->Get_ObjectName()), path_(source->Get_ObjectPath()) {}
  std::string Get_ObjectName() override { return name_; }
  void Set_ObjectName(const std::string& v) override { name_ = v; }
  std::string Get_ObjectPath() override { return path_; }
  void Set_ObjectPath(const std::string& v) override { path_ = v; }

 private:
  std::string name_, path_;
};

inline constexpr const char* kBindConnectedEvent = "ПослеСоединения";
inline constexpr const char* kBindDisconnectingEvent = "ПередРазъединением";

class TAbstractObjectsBind : public TEventedObject, public virtual IObjectsBind {
 public:
  explicit TAbstractObjectsBind(std::vector<std::string> objectNames);

  std::vector<std::string> ObjectNames() override;
  Ptr<IInterface> Get_Obj(const std::string& name) override;
  void Set_Obj(const std::string& name, const Ptr<IInterface>& obj) override;
  bool Connect() override;
  void Disconnect() override;
  bool Connected() override { return connected_; }
  void ReconnectObjects(const std::string& name) override;
  void DisconnectObjects(const std::string& name) override;
  void Clear() override;
  Ptr<IList> Get_ChildObjectsBind() override { return Ptr<IList>(Make<TArrayList>()); }

  // The ends are properties.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  // An empty name stands for every end.
  virtual void InternalConnect(const std::string& name) = 0;
  virtual void InternalDisconnect(const std::string& name) = 0;
  // The stored end (no owner lookups); nil when empty or unknown.
  Ptr<IInterface> StoredObj(const std::string& name);
  int EndIndex(const std::string& name) const;
  void DoFinalize() override;

 private:
  std::vector<std::pair<std::string, Ptr<IInterface>>> ends_;
  bool connected_ = false;
};

}  // namespace vt
