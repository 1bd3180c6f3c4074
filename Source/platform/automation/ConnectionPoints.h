#pragma once
// Connection points: an object that fires events keeps one connection point
// per event interface; sinks are advised and unadvised by interface GUID.
// A sink must answer the event interface's GUID (its C++ interface, or
// IGuidQuery); a dispatch object is also accepted for an event interface
// that has a dispatch description, and is then called through Invoke.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace vt {

struct IConnectionPoint : virtual IInterface {
  virtual TGuid GetConnectionInterface() = 0;
  // Connects a sink; answers its cookie (> 0). Raises EOleException
  // kCannotConnect when the sink does not support the event interface.
  virtual int Advise(Ptr<IInterface> sink) = 0;
  // Disconnects; raises EOleException kNoConnection for an unknown cookie.
  virtual void Unadvise(int cookie) = 0;
  // The connected sinks in advise order.
  virtual std::vector<Ptr<IInterface>> Connections() = 0;
};

struct IConnectionPointContainer : virtual IInterface {
  // Nil when the object fires no events of that interface.
  virtual Ptr<IConnectionPoint> FindConnectionPoint(const TGuid& iid) = 0;
  virtual std::vector<Ptr<IConnectionPoint>> EnumConnectionPoints() = 0;
};

class TConnectionPoint : public TInterfacedObject, public virtual IConnectionPoint {
 public:
  // events: the dispatch description of the event interface, when it has one.
  explicit TConnectionPoint(const TGuid& iid, const DispInterface* events = nullptr);

  TGuid GetConnectionInterface() override { return iid_; }
  int Advise(Ptr<IInterface> sink) override;
  void Unadvise(int cookie) override;
  std::vector<Ptr<IInterface>> Connections() override;
  int Count() const noexcept { return static_cast<int>(sinks_.size()); }

  // Calls f for every sink that supports the C++ event interface T, in
  // advise order; a sink advised or unadvised during the firing does not
  // change this round.
  template <class T, class F>
  void ForEach(F&& f) {
    for (auto& s : Connections())
      if (auto t = Query<T>(s)) f(t.get());
  }
  // Calls the event member by DISPID on every sink through IDispatch (sinks
  // that implement the event interface in C++ and through TDispatchImpl
  // included). The first failure is raised after all sinks have been called.
  void FireDispatch(DispId id, std::vector<AutoVariant> args);
  // The same by member name (looked up in the event description).
  void Fire(std::string_view member, std::vector<AutoVariant> args);

 private:
  struct Sink {
    int cookie;
    Ptr<IInterface> sink;
  };
  TGuid iid_;
  const DispInterface* events_;
  std::vector<Sink> sinks_;
  int nextCookie_ = 1;
};

// Mix-in implementation of IConnectionPointContainer.
class TConnectionPointContainerImpl : public virtual IConnectionPointContainer {
 public:
  Ptr<IConnectionPoint> FindConnectionPoint(const TGuid& iid) override;
  std::vector<Ptr<IConnectionPoint>> EnumConnectionPoints() override;

 protected:
  // Adds (or answers the existing) connection point of an event interface.
  Ptr<TConnectionPoint> AddConnectionPoint(const TGuid& iid, const DispInterface* events = nullptr);
  Ptr<TConnectionPoint> ConnectionPoint(const TGuid& iid) const;

 private:
  std::vector<Ptr<TConnectionPoint>> points_;
};

// Advises sink on the object's connection point of iid; raises
// EOleException (kNoConnection) when the object has no such point.
int ConnectSink(IInterface* source, const TGuid& iid, Ptr<IInterface> sink);
void DisconnectSink(IInterface* source, const TGuid& iid, int cookie);

}  // namespace vt
