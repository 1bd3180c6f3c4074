/*
 * Keeps the subscriptions of objects that fire events and calls the subscribers. A container holds
 * one point per event GUID; a sink joins a point through Advise, gets a cookie and leaves with
 * that cookie. Fire turns an event name into a DISPID and hands over to FireDispatch, which works
 * on a snapshot of the sinks. ConnectSink and DisconnectSink look the point up on a source object
 * first.
 */
#include "platform/automation/ConnectionPoints.h"

#include <algorithm>

namespace vt {

TConnectionPoint::TConnectionPoint(const TGuid& iid, const DispInterface* events) : iid_(iid), events_(events) {}

int TConnectionPoint::Advise(Ptr<IInterface> sink) {
  if (!sink) throw EOleException(kPointer, "ConnectionPoint", "Нет объекта для подключения");
  // A sink that answers only IDispatch is accepted just when the event interface has a
  // description, since such a sink can be reached by DISPID alone.
  bool ok = SupportsGuid(sink.get(), iid_) || (events_ && Query<IDispatch>(sink));
  if (!ok)
    throw EOleException(kCannotConnect, "ConnectionPoint",
                        "Объект " + ClassNameOf(sink.get()) + " не поддерживает интерфейс событий " +
                            InterfaceName(iid_));
  // The counter only grows, so the cookie of a removed sink does not come to mean a later one.
  int cookie = nextCookie_++;
  sinks_.push_back(Sink{cookie, std::move(sink)});
  return cookie;
}

void TConnectionPoint::Unadvise(int cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const Sink& s) { return s.cookie == cookie; });
  if (it == sinks_.end())
    throw EOleException(kNoConnection, "ConnectionPoint", "Нет подключения с номером " + std::to_string(cookie));
  sinks_.erase(it);
}

std::vector<Ptr<IInterface>> TConnectionPoint::Connections() {
  std::vector<Ptr<IInterface>> out;
  out.reserve(sinks_.size());
  for (auto& s : sinks_) out.push_back(s.sink);
  return out;
}

void TConnectionPoint::FireDispatch(DispId id, std::vector<AutoVariant> args) {
  std::optional<EOleException> first;
  // Connections() returns a copy holding its own references, so a sink may unadvise itself or
  // others during its call without upsetting the loop.
  for (auto& s : Connections()) {
    auto d = Query<IDispatch>(s);
    if (!d) continue;
    // Arguments go to the sink by reference; a fresh copy keeps what one sink writes into them
    // from reaching the next.
    std::vector<AutoVariant> copy = args;
    try {
      DispInvoke(d.get(), id, dispMethod, copy);
    } catch (const EOleException& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

void TConnectionPoint::Fire(std::string_view member, std::vector<AutoVariant> args) {
  const MemberDesc* m = events_ ? events_->FindMember(member) : nullptr;
  if (!m)
    throw EOleException(kUnknownName, "ConnectionPoint",
                        "Неизвестное событие \"" + std::string(member) + "\" (" + InterfaceName(iid_) + ")");
  FireDispatch(m->id, std::move(args));
}

Ptr<IConnectionPoint> TConnectionPointContainerImpl::FindConnectionPoint(const TGuid& iid) {
  return ConnectionPoint(iid);
}

std::vector<Ptr<IConnectionPoint>> TConnectionPointContainerImpl::EnumConnectionPoints() {
  return std::vector<Ptr<IConnectionPoint>>(points_.begin(), points_.end());
}

Ptr<TConnectionPoint> TConnectionPointContainerImpl::AddConnectionPoint(const TGuid& iid,
                                                                        const DispInterface* events) {
  // For a GUID already present the existing point is returned and the events argument is ignored.
  if (auto p = ConnectionPoint(iid)) return p;
  Ptr<TConnectionPoint> p(new TConnectionPoint(iid, events));
  points_.push_back(p);
  return p;
}

Ptr<TConnectionPoint> TConnectionPointContainerImpl::ConnectionPoint(const TGuid& iid) const {
  for (auto& p : points_)
    if (p->GetConnectionInterface() == iid) return p;
  return nullptr;
}

namespace {
Ptr<IConnectionPoint> PointOf(IInterface* source, const TGuid& iid) {
  auto c = Query<IConnectionPointContainer>(source);
  Ptr<IConnectionPoint> p = c ? c->FindConnectionPoint(iid) : nullptr;
  if (!p)
    throw EOleException(kNoConnection, ClassNameOf(source),
                        "Объект " + ClassNameOf(source) + " не посылает событий интерфейса " + InterfaceName(iid));
  return p;
}
}  // namespace

int ConnectSink(IInterface* source, const TGuid& iid, Ptr<IInterface> sink) {
  return PointOf(source, iid)->Advise(std::move(sink));
}

void DisconnectSink(IInterface* source, const TGuid& iid, int cookie) { PointOf(source, iid)->Unadvise(cookie); }

}  // namespace vt
