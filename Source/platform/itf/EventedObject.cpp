/*
 * Routes named events of an object to controllers through one delegate per event. Connecting,
 * firing and replacing all go through the same lookup in points_, which matches names by their
 * folded form, and a delegate is made at the first connection. Aspects sit on top: they connect
 * their controllers to these same points, so finalizing lets the aspects disconnect before the
 * points are dropped. FireEvent stops early while the disable count is above zero.
 */
#include "platform/itf/EventedObject.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Compares identity by the address of the IInterface part. The interfaces here inherit it
// virtually, so pointers obtained through different faces of one object compare equal. Two nils
// also compare equal.
bool SameObjectEventedObject(const IInterface* a, const IInterface* b) {
  return dynamic_cast<const IInterface*>(a) == dynamic_cast<const IInterface*>(b);
}

}  // namespace

TEventedObject::Point* TEventedObject::find(const std::string& eventName) {
  // A name as it was connected is that point's (the folded keys are
  // unique): found without folding it.
  for (auto& p : points_)
    if (p.name == eventName) return &p;
  // An object with no points leaves here without taking the program-wide lock below.
  if (points_.empty()) return nullptr;
  // Other spellings by their folded form; the names asked are few (the
  // operation events of every record moved to among them), so each is
  // folded once for the program.
  static std::mutex lock;
  // Shared by all evented objects, which is why the lock is needed. It maps a spelling to its
  // folded key, not to a point, so an entry holds for any object.
  static std::unordered_map<std::string, std::string> folded;
  std::lock_guard<std::mutex> guard(lock);
  auto it = folded.find(eventName);
  if (it == folded.end()) {
    std::string key = FoldCase(eventName);
    // The map stops growing at 4096 spellings. A new spelling after that is folded again on each
    // call and not stored, while those already in the map are still answered from it.
    if (folded.size() >= 4096) {
      for (auto& p : points_)
        if (p.key == key) return &p;
      return nullptr;
    }
    it = folded.emplace(eventName, std::move(key)).first;
  }
  for (auto& p : points_)
    if (p.key == it->second) return &p;
  return nullptr;
}

Ptr<IControllerDelegate> TEventedObject::CreateDelegateForEvent(const std::string& eventName) {
  return Make<TControllerDelegate>(eventName, dkPlain);
}

void TEventedObject::setDelegate(const std::string& eventName, Ptr<IControllerDelegate> delegate) {
  if (auto* p = find(eventName)) {
    // Only the delegate changes: a point first connected as "Open" and later set as "OPEN" keeps
    // the name "Open" and its place in the list.
    p->delegate = std::move(delegate);
    return;
  }
  // Growing the vector can move the points, so a Point* obtained from find earlier must not be
  // used after this.
  points_.push_back({eventName, FoldCase(eventName), std::move(delegate)});
}

void TEventedObject::ConnectController(const std::string& eventName, const Ptr<IController>& controller) {
  if (!controller) throw EIllegalArgumentException(this, "ConnectController", "контроллер не задан");
  Ptr<IControllerDelegate> d;
  if (auto* p = find(eventName)) d = p->delegate;
  if (!d) {
    // An override refuses an event by returning nil. The throw comes before setDelegate, so a
    // refused name leaves no point behind.
    d = CreateDelegateForEvent(eventName);
    if (!d)
      throw EIllegalArgumentException(this, "ConnectController",
                                      "событие \"" + eventName + "\" не поддерживается");
    setDelegate(eventName, d);
  }
  d->AddListener(controller);
}

// The point and its delegate stay even when the last controller goes, so GetDelegateNames still
// lists the event.
void TEventedObject::DisconnectController(const std::string& eventName, const Ptr<IController>& controller) {
  if (auto* p = find(eventName))
    if (p->delegate) p->delegate->RemoveListener(controller);
}

void TEventedObject::FireEvent(const std::string& eventName, IParamValues* params) {
  // Events fired while disabled are dropped, not queued for the matching EnableEvents.
  if (disabled_ > 0) return;
  auto* p = find(eventName);
  if (!p || !p->delegate) return;
  Ptr<IControllerDelegate> d = p->delegate;  // the run keeps it alive
  Ptr<IParamValues> own;
  // own keeps the new bag alive until Perform returns; params is only a raw pointer to it.
  if (!params) params = (own = NewParams()).get();
  d->Perform(params);
}

Ptr<IControllerDelegate> TEventedObject::GetDelegate(const std::string& eventName) {
  auto* p = find(eventName);
  return p ? p->delegate : nullptr;
}

std::vector<std::string> TEventedObject::GetDelegateNames() {
  std::vector<std::string> names;
  for (auto& p : points_)
    if (p.delegate) names.push_back(p.name);
  return names;
}

void TEventedObject::AddConnectionPoint(const std::string& pointName, const std::string& delegateName) {
  Ptr<IControllerDelegate> d;
  if (delegateName.empty() || delegateName == "TControllerDelegate") {
    d = Make<TControllerDelegate>(pointName, dkPlain);
  } else if (delegateName == "TDirectControllerDelegate") {
    d = Make<TDirectControllerDelegate>(pointName, dkPlain);
  } else {
    auto bag = NewParams({{"ИмяСобытия", pointName}});
    // A class that does not answer IControllerDelegate raises before points_ is touched, so the
    // previous delegate keeps serving the point.
    d = Query<IControllerDelegate>(ObjectFactory().CreateObject(delegateName, bag.get()));
    if (!d) throw EClassNotSupported(GetClass(), "AddConnectionPoint", delegateName);
  }
  // Listeners are copied in their order before the new delegate takes the place of the old one.
  // The old delegate is not cleared here.
  if (auto old = GetDelegate(pointName))
    for (int i = 0, n = old->ListenerCount(); i < n; ++i) d->AddListener(old->GetListener(i));
  setDelegate(pointName, d);
  // Declaring a point again, even in another case, replaces its delegate but adds no second row to
  // EnumConnectionPoints.
  std::string key = FoldCase(pointName);
  for (auto& n : extraPoints_)
    if (FoldCase(n) == key) return;
  extraPoints_.push_back(pointName);
}

void TEventedObject::AddConnectionPointRow(IList* list, const std::string& name) {
  list->Add(Variant(NewParams({{kConnectionPointName, name}})));
}

Ptr<IList> TEventedObject::EnumConnectionPoints() {
  auto list = Make<TArrayList>();
  for (auto& n : extraPoints_) AddConnectionPointRow(list.get(), n);
  return list;
}

void TEventedObject::ClearConnectionPoints() {
  // The points are taken out first, so code that reaches this object while listeners are being
  // cleared finds no points.
  auto points = std::move(points_);
  points_.clear();
  extraPoints_.clear();
  for (auto& p : points)
    if (p.delegate) p.delegate->ClearListeners();
}

void TEventedObject::AddAspect(const Ptr<IInterface>& aspect) {
  if (!aspect) throw EIllegalArgumentException(this, "AddAspect", "аспект не задан");
  for (auto& a : aspects_)
    if (SameObjectEventedObject(a.get(), aspect.get())) return;
  // Stored before connecting and taken off again if Connect throws, so a failed aspect does not
  // remain on the object. An object that is not an IAspect is just held.
  aspects_.push_back(aspect);
  if (auto a = Query<IAspect>(aspect)) {
    try {
      a->Connect(this);
    } catch (...) {
      aspects_.pop_back();
      throw;
    }
  }
}

void TEventedObject::RemoveAspect(const Ptr<IInterface>& aspect) {
  for (auto it = aspects_.begin(); it != aspects_.end(); ++it)
    if (SameObjectEventedObject(it->get(), aspect.get())) {
      // The argument may refer to the very element being erased, so this reference keeps the
      // aspect alive for Disconnect.
      Ptr<IInterface> kept = *it;
      aspects_.erase(it);
      if (auto a = Query<IAspect>(kept)) a->Disconnect(this);
      return;
    }
}

void TEventedObject::DoFinalize() {
  auto aspects = std::move(aspects_);
  aspects_.clear();
  // Aspects are disconnected in the reverse order of adding.
  for (auto it = aspects.rbegin(); it != aspects.rend(); ++it)
    if (auto a = Query<IAspect>(*it)) {
      try {
        a->Disconnect(this);
      } catch (...) {
        // Finalizing goes on: the object is being torn down.
      }
    }
  aspects.clear();
  // Must follow the aspects' Disconnect: DisconnectController looks the event up in points_ and
  // would find nothing if they were emptied earlier.
  auto points = std::move(points_);
  points_.clear();
  extraPoints_.clear();
  for (auto& p : points) {
    if (!p.delegate) continue;
    p.delegate->ClearListeners();
    if (auto obj = Query<IObject>(p.delegate)) obj->Finalize();
  }
  TBaseObject::DoFinalize();
}

// ---- TControllersAspect ----

void TControllersAspect::AddController(const std::string& eventName, Ptr<IController> controller) {
  if (!controller) throw EIllegalArgumentException(this, "AddController", "контроллер не задан");
  // Only records the pair. One added after Connect reaches the target at the next Connect.
  items_.emplace_back(eventName, std::move(controller));
}

void TControllersAspect::Connect(IEventedObject* target) {
  if (!target) return;
  std::size_t done = 0;
  try {
    // done counts the pairs already connected. If the third of four throws, done is 2 and the
    // handler undoes pairs 1 and 0, leaving out the one that failed.
    for (; done < items_.size(); ++done) target->ConnectController(items_[done].first, items_[done].second);
  } catch (...) {
    while (done > 0) {
      --done;
      target->DisconnectController(items_[done].first, items_[done].second);
    }
    throw;
  }
}

void TControllersAspect::Disconnect(IEventedObject* target) {
  if (!target) return;
  for (auto& [event, controller] : items_) target->DisconnectController(event, controller);
}

}  // namespace vt
