#pragma once
// Evented objects: named events (connection points), each served by a
// delegate that the object makes when the first controller is connected to
// the event; aspects; events switched off and on.

#include <string>
#include <vector>

#include "platform/core/Collections.h"
#include "platform/itf/Delegates.h"

namespace vt {

// Entry name of a row of EnumConnectionPoints.
inline constexpr const char* kConnectionPointName = "Name";

// The connection points of an object: the events controllers connect to.
// Event names are compared ignoring case.
struct IConnectionPoints : virtual IInterface {
  // Connects the controller to the event, making the event's delegate
  // (CreateDelegateForEvent) when the event has none yet.
  virtual void ConnectController(const std::string& eventName, const Ptr<IController>& controller) = 0;
  // Removes one connection of the controller; nothing when not connected.
  virtual void DisconnectController(const std::string& eventName, const Ptr<IController>& controller) = 0;
  // Performs the event's delegate with the bag (a nil bag: a new empty
  // one). Nothing happens when the event has no delegate or events are
  // switched off.
  virtual void FireEvent(const std::string& eventName, IParamValues* params) = 0;
  virtual Ptr<IControllerDelegate> GetDelegate(const std::string& eventName) = 0;
  // Names of the events that have a delegate, in order of creation.
  virtual std::vector<std::string> GetDelegateNames() = 0;
  // Declares an extra point served by a delegate: empty delegate name (or
  // "TControllerDelegate" / "TDirectControllerDelegate") gives the
  // framework's delegate, any other name an object the object factory
  // creates under it (bag {"ИмяСобытия": point name}) that must answer
  // IControllerDelegate (EClassNotSupported otherwise). Controllers already
  // connected to the point move to the new delegate.
  virtual void AddConnectionPoint(const std::string& pointName, const std::string& delegateName) = 0;
  // The points the object offers: one bag {"Name": point} each.
  virtual Ptr<IList> EnumConnectionPoints() = 0;
  // Drops every delegate (every controller disconnected) and extra point.
  virtual void ClearConnectionPoints() = 0;
};

struct IEventedObject : virtual IConnectionPoints {
  virtual Ptr<IConnectionPoints> Get_ConnectionPoints() = 0;
  // Aspects live as long as the object (or until removed). An aspect that
  // answers IAspect is connected when added and disconnected when removed
  // or when the object is finalized. Adding one twice keeps one.
  virtual void AddAspect(const Ptr<IInterface>& aspect) = 0;
  virtual void RemoveAspect(const Ptr<IInterface>& aspect) = 0;
  virtual int AspectCount() = 0;
  // Nesting switch: FireEvent does nothing until every DisableEvents is
  // matched by EnableEvents.
  virtual void DisableEvents() = 0;
  virtual void EnableEvents() = 0;
  virtual bool EventsDisabled() = 0;
};

// A group of connections attached to an object together.
struct IAspect : virtual IInterface {
  virtual void Connect(IEventedObject* target) = 0;
  virtual void Disconnect(IEventedObject* target) = 0;
};

class TEventedObject : public TBaseObject, public virtual IEventedObject {
 public:
  TEventedObject() = default;

  void ConnectController(const std::string& eventName, const Ptr<IController>& controller) override;
  void DisconnectController(const std::string& eventName, const Ptr<IController>& controller) override;
  void FireEvent(const std::string& eventName, IParamValues* params) override;
  Ptr<IControllerDelegate> GetDelegate(const std::string& eventName) override;
  std::vector<std::string> GetDelegateNames() override;
  void AddConnectionPoint(const std::string& pointName, const std::string& delegateName) override;
  // The base lists the extra points of AddConnectionPoint; objects append
  // their own events after calling it.
  Ptr<IList> EnumConnectionPoints() override;
  void ClearConnectionPoints() override;

  Ptr<IConnectionPoints> Get_ConnectionPoints() override { return Ptr<IConnectionPoints>(this); }
  void AddAspect(const Ptr<IInterface>& aspect) override;
  void RemoveAspect(const Ptr<IInterface>& aspect) override;
  int AspectCount() override { return static_cast<int>(aspects_.size()); }
  void DisableEvents() override { ++disabled_; }
  void EnableEvents() override {
    if (disabled_ > 0) --disabled_;
  }
  bool EventsDisabled() override { return disabled_ > 0; }

  // Serves the event by a delegate made elsewhere (shared with its maker):
  // the controllers connected to it run when this object fires the event.
  void TakeDelegate(const std::string& eventName, Ptr<IControllerDelegate> delegate) {
    if (delegate) setDelegate(eventName, std::move(delegate));
  }

  // Appends a row {"Name": name} to a point list (for EnumConnectionPoints
  // overrides).
  static void AddConnectionPointRow(IList* list, const std::string& name);

 protected:
  TEventedObject(const TEventedObject& o) : IInterface(), TBaseObject(o) {}
  // The delegate of an event, made when the first controller is connected.
  // The base makes a TControllerDelegate (kind dkPlain).
  virtual Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName);
  // Disconnects the aspects and drops them and every delegate.
  void DoFinalize() override;

 private:
  struct Point {
    std::string name, key;
    Ptr<IControllerDelegate> delegate;
  };
  Point* find(const std::string& eventName);
  void setDelegate(const std::string& eventName, Ptr<IControllerDelegate> delegate);
  std::vector<Point> points_;
  std::vector<std::string> extraPoints_;
  std::vector<Ptr<IInterface>> aspects_;
  int disabled_ = 0;
};

// An aspect made of (event, controller) pairs connected to the target as a
// group and disconnected together.
class TControllersAspect : public TBaseObject, public virtual IAspect {
 public:
  void AddController(const std::string& eventName, Ptr<IController> controller);
  void Connect(IEventedObject* target) override;
  void Disconnect(IEventedObject* target) override;

 protected:
  void DoFinalize() override { items_.clear(); }

 private:
  std::vector<std::pair<std::string, Ptr<IController>>> items_;
};

}  // namespace vt
