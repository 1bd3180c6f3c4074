#pragma once
// Delayed connections: connections of described controllers to objects that
// do not exist yet (a detail created later, its view, a dynamic object). A
// container keeps them and makes them when the object is created.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"

namespace vt {

struct IControllerConnectionDef;

// Kinds of delayed connections.
enum TDelayedConnectionKind : int {
  dckDynamicObject = 1,  // a dynamic object of a container of dynamic objects
  dckDetail = 2,         // a detail created by cascade
  dckDetailView = 3,     // the view of a detail
};

struct IDelayedConnection : virtual IInterface {
  // Detail path (or "*" for every one) the connection waits for.
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& name) = 0;
  // The rest of the object path, relative to the object created.
  virtual std::string Get_Path() = 0;
  virtual void Set_Path(const std::string& path) = 0;
  // The connection description.
  virtual Ptr<IControllerConnectionDef> Get_Connection() = 0;
  virtual void Set_Connection(const Ptr<IControllerConnectionDef>& connection) = 0;
  // Connects the description on the root object (caller source: the given
  // one, else the owner).
  virtual void Connect(const Ptr<IInterface>& root, const Ptr<IInterface>& owner,
                       const Ptr<IInterface>& callerSource) = 0;
  virtual int Get_Kind() = 0;
  virtual Ptr<IInterface> Get_CallerSource() = 0;
};

// An object that keeps delayed connections of some kinds.
struct IDelayedConnectionContainer : virtual IObject {
  // False when the container does not support the connection's kind.
  virtual bool AddDelayedConnectionOnEvent(const Ptr<IDelayedConnection>& connection) = 0;
  // Called when the awaited object is created; true when it connected.
  virtual bool PerformConnectionOnEvent(IParamValues* params, const Ptr<IDelayedConnection>& connection) = 0;
};

}  // namespace vt
