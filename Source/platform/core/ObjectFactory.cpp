/*
 * Creates and finds objects by case-folded name, and keeps process-wide properties. A dynamic
 * factory maps names to creators, shared instances, prototypes or bound class factories. The
 * global factory combines such factories with its own prototypes, shared objects, class mappings
 * and "Caption.rest" names, trying them in a fixed order. It gathers what it needs under one mutex
 * and calls factories, finalizers and handlers after releasing it, because they may call back. The
 * property stores have their own mutexes, and contextual values set at run time win over those
 * from registered sources.
 */
#include "platform/core/ObjectFactory.h"

#include "platform/core/FactoryChanges.h"

#include <array>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// An object that does not offer IObject has nothing to finalize, so it is skipped and merely loses
// its reference.
void FinalizeObject(const Ptr<IInterface>& obj) {
  if (auto o = Query<IObject>(obj)) o->Finalize();
}

}  // namespace

// ---- TDynamicObjectFactory -------------------------------------------------

namespace {

// Counts every change of the entries of any name factory: a name found
// before is found again without folding it while nothing changed.
std::atomic<std::uint64_t> g_entryChanges{1};

// The names each thread found last, as they were asked (the same
// controllers and classes are asked for by name over and over).
struct TFoundName {
  // Compared with this and not dereferenced, so a slot may outlive the factory it names.
  const void* factory = nullptr;
  // Zero marks an unused slot: the shared count starts at 1 and rises, so such a slot cannot
  // match.
  std::uint64_t changes = 0;
  std::string asked;
  std::size_t at = 0;
};
constexpr std::size_t kFoundNames = 8;
thread_local std::array<TFoundName, kFoundNames> t_found;
thread_local std::size_t t_nextFound = 0;

}  // namespace

std::uint64_t FactoryEntryChanges() { return g_entryChanges.load(std::memory_order_acquire); }

// Answers a pointer into entries_ that holds until the next registration or removal, since either
// may move the entries. The remembered names are tried first, then the folded map. The change
// count is shared by all factories, so a registration in one of them makes the remembered names of
// the others stale too; that costs one more folded lookup and nothing else.
TDynamicObjectFactory::Entry* TDynamicObjectFactory::find(const std::string& className) {
  if (className.empty()) return nullptr;
  const std::uint64_t changes = g_entryChanges.load(std::memory_order_acquire);
  // A hit needs the exact spelling asked before, so "Form" and "FORM" occupy two slots although
  // both lead to the same entry.
  for (const TFoundName& f : t_found)
    if (f.factory == this && f.changes == changes && f.asked == className)
      return f.at < entries_.size() ? &entries_[f.at] : nullptr;
  thread_local std::string key;  // no allocation a lookup
  FoldCaseInto(className, key);
  auto it = byFolded_.find(key);
  if (it == byFolded_.end()) return nullptr;
  // The slots form a ring: after eight finds t_nextFound is 8, 8 % 8 is 0, and the ninth find
  // overwrites the oldest slot. Names that were not found are not remembered.
  TFoundName& f = t_found[t_nextFound++ % kFoundNames];
  f.factory = this;
  f.changes = changes;
  f.asked = className;
  f.at = it->second;
  return &entries_[it->second];
}

// The map is given entries_.size() before the entry is appended, which is the position it will
// take. With three entries a new name gets 3 and is pushed there. A name already at position 1
// keeps that position and its entry is replaced whole, including the spelling, so the order of the
// listed names does not change.
void TDynamicObjectFactory::put(Entry e) {
  g_entryChanges.fetch_add(1, std::memory_order_acq_rel);
  auto [it, added] = byFolded_.try_emplace(FoldCase(e.name), entries_.size());
  if (added)
    entries_.push_back(std::move(e));
  else
    entries_[it->second] = std::move(e);
}

// An entry made by the Register methods has exactly one of creator, instance, prototype and bound
// factory set. CreateObject and GetRegisteredNames tell the kinds apart by which one is filled, so
// a new way to register must keep to this.
void TDynamicObjectFactory::RegisterClass(const std::string& className, TCreator creator) {
  if (className.empty() || !creator)
    throw EIllegalArgumentException(this, "RegisterClass", "не задано имя класса или способ создания");
  put(Entry{className, std::move(creator), nullptr, nullptr});
}

void TDynamicObjectFactory::RegisterInstance(const std::string& className, Ptr<IInterface> instance) {
  if (className.empty() || !instance)
    throw EIllegalArgumentException(this, "RegisterInstance", "не задано имя класса или объект");
  put(Entry{className, nullptr, std::move(instance), nullptr});
}

void TDynamicObjectFactory::RegisterPrototype(const std::string& className, Ptr<IObject> prototype) {
  if (className.empty() || !prototype)
    throw EIllegalArgumentException(this, "RegisterPrototype", "не задано имя класса или прототип");
  put(Entry{className, nullptr, nullptr, std::move(prototype)});
}

bool TDynamicObjectFactory::Unregister(const std::string& className) {
  if (className.empty()) return false;
  auto it = byFolded_.find(FoldCase(className));
  if (it == byFolded_.end()) return false;
  // The count is raised once the name is known to exist, so asking to remove an unknown name
  // leaves the remembered lookups of all factories usable.
  g_entryChanges.fetch_add(1, std::memory_order_acq_rel);
  const std::size_t at = it->second;
  byFolded_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Erasing from the vector shifts the later entries down, and the map must follow. Removing
  // position 1 of four turns positions 2 and 3 into 1 and 2; without this step those names would
  // lead to their neighbours.
  for (auto& [name, pos] : byFolded_)
    if (pos > at) --pos;
  return true;
}

bool TDynamicObjectFactory::ClassSupported(const std::string& className) { return find(className) != nullptr; }

// An instance is handed out as the same object each time and a prototype as a fresh clone; both
// ignore params. A bound factory is asked by the registered spelling of the name, not by the
// spelling of the caller. An unknown name gives null rather than an exception.
Ptr<IInterface> TDynamicObjectFactory::CreateObject(const std::string& className, IParamValues* params) {
  auto* e = find(className);
  if (!e) return nullptr;
  // Copies: a creator may register further names and move the entries.
  if (e->instance) return e->instance;
  if (e->prototype) {
    Ptr<IObject> proto = e->prototype;
    return Ptr<IInterface>(proto->Clone());
  }
  if (e->factory) {
    // A class of a kind: the bound class factory makes it under the name.
    Ptr<IObjectFactory> f = e->factory;
    return f->CreateObject(e->name, params);
  }
  TCreator creator = e->creator;
  return creator ? creator(params) : nullptr;
}

// There is one class factory per root class, compared without regard to case, and a second one
// takes the place of the first. Names bound earlier by RegisterClassOfKind keep the factory stored
// in their entry.
void TDynamicObjectFactory::RegisterClassFactory(Ptr<TClassFactory> kindFactory) {
  if (!kindFactory || kindFactory->RootClass().empty())
    throw EIllegalArgumentException(this, "RegisterClassFactory", "фабрика классов не задаёт вид классов");
  for (auto& k : kinds_)
    if (SameText(k->RootClass(), kindFactory->RootClass())) {
      k = std::move(kindFactory);
      return;
    }
  kinds_.push_back(std::move(kindFactory));
}

// Finds the class factory of the kind and stores what its SelfCopy answers for className under the
// given name. An unknown kind and a SelfCopy that answers null end in the same exception, whose
// text joins both parts: kind "Report" and class "Sales" give "Report:Sales". Nothing is
// registered in that case.
void TDynamicObjectFactory::RegisterClassOfKind(const std::string& name, const std::string& kind,
                                                const std::string& className) {
  if (name.empty()) throw EIllegalArgumentException(this, "RegisterClassOfKind", "не задано имя класса");
  Ptr<TClassFactory> bound;
  for (auto& k : kinds_)
    if (SameText(k->RootClass(), kind)) bound = k->SelfCopy(className);
  if (!bound) throw EClassNotSupported(kind + ":" + className);
  put(Entry{name, nullptr, nullptr, nullptr, Ptr<IObjectFactory>(bound)});
}

std::vector<std::string> TDynamicObjectFactory::GetSupportedClassNames() {
  std::vector<std::string> r;
  r.reserve(entries_.size());
  for (auto& e : entries_) r.push_back(e.name);
  return r;
}

// The second field is "instance", "prototype" or "class", or the root class for a name bound to a
// class factory. The cast finds those bindings; an entry with a plain creator falls through to
// "class" with an empty class name.
std::vector<TDynamicObjectFactory::TRegisteredName> TDynamicObjectFactory::GetRegisteredNames() {
  std::vector<TRegisteredName> r;
  r.reserve(entries_.size());
  for (auto& e : entries_) {
    if (e.instance) {
      r.push_back({e.name, "instance", ClassNameOf(e.instance.get())});
    } else if (e.prototype) {
      r.push_back({e.name, "prototype", ClassNameOf(e.prototype.get())});
    } else if (auto* bound = dynamic_cast<TClassFactory*>(e.factory.get())) {
      r.push_back({e.name, bound->RootClass(), bound->BoundClass()});
    } else {
      r.push_back({e.name, "class", ""});
    }
  }
  return r;
}

Ptr<IInterface> TDynamicObjectFactory::FindChild(const std::string& name) {
  // A registered name is created here with null params, so creators that are reachable as children
  // must accept null.
  if (find(name)) return CreateObject(name, nullptr);
  // A GetChild that asks FindChild again for the same name gets the
  // not-found answer instead of going round for ever.
  thread_local std::vector<std::pair<const TDynamicObjectFactory*, std::string>> asking;
  for (const auto& [factory, asked] : asking)
    if (factory == this && asked == name) return nullptr;
  // The list is kept per thread, so two threads asking for the same child do not hinder each
  // other. Going round looks like this: FindChild("A") calls GetChild("A"), which calls
  // FindChild("A") again and meets its own record.
  asking.emplace_back(this, name);
  // The destructor removes the record also when GetChild throws. If it stayed, later requests for
  // that name on this thread would be answered with null. Calls nest strictly, so the last record
  // is the one added here.
  struct Done {
    ~Done() { asking.pop_back(); }
  } done;
  return GetChild(name);
}

// Instances and prototypes held by the entries just lose a reference here; they are not finalized.
// Raising the count makes the positions remembered by find stale before the entries go.
void TDynamicObjectFactory::DoFinalize() {
  g_entryChanges.fetch_add(1, std::memory_order_acq_rel);
  entries_.clear();
  byFolded_.clear();
  kinds_.clear();
}

// ---- TSingletoneBasedFactory / TClassFactory --------------------------------

void TSingletoneBasedFactory::DoFinalize() {
  // The field is emptied before Finalize runs, so code called from there no longer meets the
  // object through instance_. An object that is not owned is released without being finalized.
  Ptr<IInterface> inst = std::move(instance_);
  instance_ = nullptr;
  if (owned_) FinalizeObject(inst);
}

// Requires a creator as well as the matching name, which is why CreateObject can call creator_
// without testing it again.
bool TClassFactory::ClassSupported(const std::string& className) {
  return static_cast<bool>(creator_) && SameText(className, className_);
}

Ptr<IInterface> TClassFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (!ClassSupported(className)) return nullptr;
  return creator_(params);
}

// The base class cannot be bound to another class name. A kind must override this to be usable
// with RegisterClassOfKind, which treats null as an unsupported class.
Ptr<TClassFactory> TClassFactory::SelfCopy(const std::string&) const { return nullptr; }

// ---- TObjectFactory ----------------------------------------------------------

struct TObjectFactory::Impl {
  // The key is the folded name and is unique among the factories. Caption keys are folded too, and
  // one factory may have several.
  struct FactoryEntry {
    std::string name, key;
    Ptr<IObjectFactory> factory;
    std::vector<std::string> captionKeys;
  };
  // An owned object is finalized when it is replaced by another, unregistered or dropped by Reset;
  // one that is not owned is just released.
  struct ObjectEntry {
    std::string name;
    Ptr<IInterface> obj;
    bool owned;
  };
  struct Handler {
    int id;
    std::function<void()> fn;
  };

  // Not recursive. Creating, finalizing or refreshing while it is held would deadlock as soon as
  // the called object asked this factory for anything, so methods copy pointers under it and make
  // those calls after unlocking.
  mutable std::mutex mu;
  std::vector<FactoryEntry> factories;                          // registration order
  // Holds the name of the factory and not a pointer. The mapping may therefore be made before the
  // factory is registered, and it follows a later replacement of that factory.
  std::unordered_map<std::string, std::string> classFactories;  // class key -> factory name
  // The map of objects has no order of its own, while listing, Refresh and Reset go by
  // registration order. Both containers must change together under mu.
  std::vector<std::string> objectOrder;                         // object keys, registration order
  std::unordered_map<std::string, ObjectEntry> objects;
  std::unordered_map<std::string, Ptr<IObject>> prototypes;
  Ptr<IComponentCustomization> customization;
  std::vector<Handler> handlers;
  int nextHandlerId = 1;

  // Callers hold mu.
  const FactoryEntry* factoryByKey(const std::string& key) const {
    for (auto& f : factories)
      if (f.key == key) return &f;
    return nullptr;
  }
  FactoryEntry* factoryByKey(const std::string& key) {
    for (auto& f : factories)
      if (f.key == key) return &f;
    return nullptr;
  }
  // When several factories share a caption, the one registered first answers.
  Ptr<IObjectFactory> factoryByCaptionKey(const std::string& key) const {
    for (auto& f : factories)
      for (auto& c : f.captionKeys)
        if (c == key) return f.factory;
    return nullptr;
  }

  // "Caption.rest" pairs of a name, longest caption first (captions may hold
  // dots themselves).
  std::vector<std::pair<Ptr<IObjectFactory>, std::string>> captionCandidates(const std::string& name) const {
    std::vector<std::pair<Ptr<IObjectFactory>, std::string>> r;
    // Walks the dots from right to left. "A.B.C" is tried as caption "A.B" with rest "C", then as
    // caption "A" with rest "B.C". A dot at position 0 ends the walk because the caption would be
    // empty, and a trailing dot is passed over because its rest is empty.
    for (auto pos = name.rfind('.'); pos != std::string::npos && pos > 0; pos = name.rfind('.', pos - 1)) {
      std::string rest = name.substr(pos + 1);
      if (!rest.empty())
        if (auto f = factoryByCaptionKey(FoldCase(std::string_view(name).substr(0, pos))))
          r.emplace_back(std::move(f), std::move(rest));
    }
    return r;
  }
};

TObjectFactory::TObjectFactory() : impl_(new Impl) {}
// Reset runs first so that finalizers still have a working Impl to call back into.
TObjectFactory::~TObjectFactory() {
  Reset();
  delete impl_;
}

// Registering a known name again keeps its place in the order and the spelling first given,
// replaces the factory and drops all its earlier captions. The old factory is released after the
// lock, and it is not finalized.
void TObjectFactory::RegisterFactory(const std::string& name, Ptr<IObjectFactory> factory, const std::string& caption) {
  if (name.empty() || !factory)
    throw EIllegalArgumentException("TObjectFactory", "RegisterFactory", "не задано имя или фабрика");
  Ptr<IObjectFactory> old;
  g_entryChanges.fetch_add(1, std::memory_order_acq_rel);
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto key = FoldCase(name);
    auto* e = impl_->factoryByKey(key);
    if (e) {
      old = std::move(e->factory);
      e->factory = std::move(factory);
      e->captionKeys.clear();
    } else {
      impl_->factories.push_back({name, key, std::move(factory), {}});
      e = &impl_->factories.back();
    }
    if (!caption.empty()) e->captionKeys.push_back(FoldCase(caption));
  }
}

// Adds a caption beside the existing ones instead of replacing them. An empty caption or one
// already present changes nothing, while an unknown factory name is an error.
void TObjectFactory::SetFactoryCaption(const std::string& name, const std::string& caption) {
  if (caption.empty()) return;
  std::lock_guard<std::mutex> g(impl_->mu);
  auto* e = impl_->factoryByKey(FoldCase(name));
  if (!e) throw EIllegalArgumentException("TObjectFactory", "SetFactoryCaption", "фабрика \"" + name + "\" не зарегистрирована");
  auto key = FoldCase(caption);
  if (std::find(e->captionKeys.begin(), e->captionKeys.end(), key) == e->captionKeys.end())
    e->captionKeys.push_back(std::move(key));
}

// The captions go with the entry, but class mappings that name the factory remain. They lead
// nowhere until a factory of that name is registered again.
bool TObjectFactory::UnregisterFactory(const std::string& name) {
  Ptr<IObjectFactory> old;  // released outside the lock
  std::lock_guard<std::mutex> g(impl_->mu);
  auto key = FoldCase(name);
  auto& fs = impl_->factories;
  auto it = std::find_if(fs.begin(), fs.end(), [&](const Impl::FactoryEntry& f) { return f.key == key; });
  if (it == fs.end()) return false;
  g_entryChanges.fetch_add(1, std::memory_order_acq_rel);
  old = std::move(it->factory);
  fs.erase(it);
  return true;
}

Ptr<IObjectFactory> TObjectFactory::GetFactory(const std::string& name) const {
  std::lock_guard<std::mutex> g(impl_->mu);
  // The name as registered first (no folding: factories are asked for by
  // their own constant names on every controller found by name); keys are
  // unique, so an entry of that very name is the one its key finds.
  for (auto& f : impl_->factories)
    if (f.name == name) return f.factory;
  auto* e = impl_->factoryByKey(FoldCase(name));
  return e ? e->factory : nullptr;
}

std::vector<std::string> TObjectFactory::GetFactoryNames() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  std::vector<std::string> r;
  for (auto& f : impl_->factories) r.push_back(f.name);
  return r;
}

std::vector<std::string> TObjectFactory::GetObjectNames() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  std::vector<std::string> r;
  for (const auto& key : impl_->objectOrder)
    if (auto it = impl_->objects.find(key); it != impl_->objects.end()) r.push_back(it->second.name);
  return r;
}

void TObjectFactory::RegisterClassName(const std::string& className, const std::string& factoryName) {
  if (className.empty() || factoryName.empty())
    throw EIllegalArgumentException("TObjectFactory", "RegisterClassName", "не задано имя класса или фабрики");
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->classFactories[FoldCase(className)] = factoryName;
}

void TObjectFactory::UnregisterClassName(const std::string& className) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->classFactories.erase(FoldCase(className));
}

// A null object means removal. A name that is already taken keeps its place in the order and gets
// the new spelling, object and ownership.
void TObjectFactory::RegisterObject(const std::string& name, Ptr<IInterface> obj, bool owned) {
  if (name.empty()) throw EIllegalArgumentException("TObjectFactory", "RegisterObject", "не задано имя объекта");
  if (!obj) {
    UnregisterObject(name);
    return;
  }
  // Carries the replaced entry out of the locked block, so its finalizer runs with the mutex free.
  // Registering the same object again merely updates its ownership flag, and the comparison below
  // keeps it from being finalized while still in use.
  Impl::ObjectEntry old{};
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto key = FoldCase(name);
    auto it = impl_->objects.find(key);
    if (it != impl_->objects.end()) {
      old = std::move(it->second);
      it->second = {name, std::move(obj), owned};
    } else {
      impl_->objects.emplace(key, Impl::ObjectEntry{name, std::move(obj), owned});
      impl_->objectOrder.push_back(key);
    }
  }
  // The replaced object, when owned and not registered again, is finalized.
  if (old.obj && old.owned && !(old.obj == GetObject(name))) FinalizeObject(old.obj);
}

bool TObjectFactory::UnregisterObject(const std::string& name) {
  Impl::ObjectEntry old{};
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto key = FoldCase(name);
    auto it = impl_->objects.find(key);
    if (it == impl_->objects.end()) return false;
    old = std::move(it->second);
    impl_->objects.erase(it);
    auto& order = impl_->objectOrder;
    order.erase(std::remove(order.begin(), order.end(), key), order.end());
  }
  // By now the name is gone from both containers, so a lookup made by the finalizer does not find
  // the object being finalized under it.
  if (old.owned) FinalizeObject(old.obj);
  return true;
}

// A registered object wins over any factory child. Otherwise "Forms.Main" asks the factory
// captioned "Forms" for its child "Main". A factory that answers null or throws a standard
// exception does not stop the search, and the next shorter caption is tried.
Ptr<IInterface> TObjectFactory::GetObject(const std::string& name) const {
  if (name.empty()) return nullptr;
  std::vector<std::pair<Ptr<IObjectFactory>, std::string>> candidates;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto it = impl_->objects.find(FoldCase(name));
    if (it != impl_->objects.end()) return it->second.obj;
    candidates = impl_->captionCandidates(name);
  }
  for (auto& [factory, rest] : candidates) {
    try {
      if (auto obj = factory->GetChild(rest)) return obj;
    } catch (const std::exception& e) {
      // A lookup answers nothing rather than raising; the fault goes to the log.
      LogEvent("ObjectFactory.GetObject: \"" + name + "\": " + e.what(), llWarning, 0);
    }
  }
  return nullptr;
}

void TObjectFactory::RegisterPrototype(const std::string& name, Ptr<IObject> prototype) {
  if (name.empty() || !prototype)
    throw EIllegalArgumentException("TObjectFactory", "RegisterPrototype", "не задано имя или прототип");
  // Declared before the lock guard on purpose: locals are destroyed in reverse order, so the mutex
  // is released first and the old prototype afterwards. Its destructor may then use this factory.
  Ptr<IObject> old;
  std::lock_guard<std::mutex> g(impl_->mu);
  auto& slot = impl_->prototypes[FoldCase(name)];
  old = std::move(slot);
  slot = std::move(prototype);
}

bool TObjectFactory::UnregisterPrototype(const std::string& name) {
  Ptr<IObject> old;
  std::lock_guard<std::mutex> g(impl_->mu);
  auto it = impl_->prototypes.find(FoldCase(name));
  if (it == impl_->prototypes.end()) return false;
  old = std::move(it->second);
  impl_->prototypes.erase(it);
  return true;
}

// The sources are tried in this order until one gives an object: a clone of the prototype, the
// factory mapped to the class, the factory bearing the class name, the other factories in
// registration order, and children by caption. Unlike GetObject, an exception from any of them
// reaches the caller.
Ptr<IInterface> TObjectFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (className.empty()) return nullptr;
  Ptr<IComponentCustomization> custom = GetCustomization();
  std::string name = className;
  if (custom) {
    // A replacement is used for every lookup below, while Customize still receives the name the
    // caller asked for. An empty replacement keeps the original name.
    std::string replaced = custom->ReplaceClassName(className);
    if (!replaced.empty()) name = std::move(replaced);
  }
  auto key = FoldCase(name);

  Ptr<IObject> prototype;
  Ptr<IObjectFactory> mapped, own;
  std::vector<Ptr<IObjectFactory>> scan;
  std::vector<std::pair<Ptr<IObjectFactory>, std::string>> candidates;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    auto p = impl_->prototypes.find(key);
    if (p != impl_->prototypes.end()) prototype = p->second;
    auto c = impl_->classFactories.find(key);
    if (c != impl_->classFactories.end())
      if (auto* f = impl_->factoryByKey(FoldCase(c->second))) mapped = f->factory;
    if (auto* f = impl_->factoryByKey(key)) own = f->factory;
    // Factories built around a single object are left out of the general scan. They can still be
    // reached through a class mapping, their own name or a caption.
    for (auto& f : impl_->factories)
      if (!dynamic_cast<TSingletoneBasedFactory*>(f.factory.get())) scan.push_back(f.factory);
    candidates = impl_->captionCandidates(name);
  }

  Ptr<IInterface> obj;
  if (prototype) obj = Ptr<IInterface>(prototype->Clone());
  // A mapped factory is asked without a ClassSupported test, since the mapping already says who
  // makes the class. If it answers null, the search goes on.
  if (!obj && mapped) obj = mapped->CreateObject(name, params);
  if (!obj && own && own->ClassSupported(name)) obj = own->CreateObject(name, params);
  for (auto& f : scan) {
    if (obj) break;
    // The mapped factory and the one of the same name have had their turn above, so they are not
    // asked twice.
    if (f != mapped && f != own && f->ClassSupported(name)) obj = f->CreateObject(name, params);
  }
  for (auto& [factory, rest] : candidates) {
    if (obj) break;
    obj = factory->GetChild(rest);
  }
  if (obj && custom) custom->Customize(className, obj.get(), params);
  return obj;
}

// Follows the sources of CreateObject, including the class name replacement, and must be changed
// together with it. A prototype, or a mapping to a registered factory, is enough for a yes without
// asking further.
bool TObjectFactory::ClassSupported(const std::string& className) const {
  if (className.empty()) return false;
  Ptr<IComponentCustomization> custom = GetCustomization();
  std::string name = className;
  if (custom) {
    std::string replaced = custom->ReplaceClassName(className);
    if (!replaced.empty()) name = std::move(replaced);
  }
  auto key = FoldCase(name);
  Ptr<IObjectFactory> mapped, own;
  std::vector<Ptr<IObjectFactory>> scan;
  std::vector<std::pair<Ptr<IObjectFactory>, std::string>> candidates;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->prototypes.count(key)) return true;
    auto c = impl_->classFactories.find(key);
    if (c != impl_->classFactories.end())
      if (auto* f = impl_->factoryByKey(FoldCase(c->second))) mapped = f->factory;
    if (auto* f = impl_->factoryByKey(key)) own = f->factory;
    for (auto& f : impl_->factories)
      if (!dynamic_cast<TSingletoneBasedFactory*>(f.factory.get())) scan.push_back(f.factory);
    candidates = impl_->captionCandidates(name);
  }
  if (mapped) return true;
  if (own && own->ClassSupported(name)) return true;
  for (auto& f : scan)
    if (f->ClassSupported(name)) return true;
  // A factory may know a child that it does not report as a class, so the child itself is
  // requested as a second try and then dropped.
  for (auto& [factory, rest] : candidates)
    if (factory->ClassSupported(rest) || factory->GetChild(rest)) return true;
  return false;
}

void TObjectFactory::SetCustomization(Ptr<IComponentCustomization> customization) {
  Ptr<IComponentCustomization> old;
  std::lock_guard<std::mutex> g(impl_->mu);
  old = std::move(impl_->customization);
  impl_->customization = std::move(customization);
}

Ptr<IComponentCustomization> TObjectFactory::GetCustomization() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->customization;
}

// Identifiers start at 1, which leaves 0 to say that an empty handler was not added. Reset drops
// the handlers and starts the numbering again, so an identifier is meaningful only until then.
int TObjectFactory::AddRefreshHandler(std::function<void()> handler) {
  if (!handler) return 0;
  std::lock_guard<std::mutex> g(impl_->mu);
  int id = impl_->nextHandlerId++;
  impl_->handlers.push_back({id, std::move(handler)});
  return id;
}

void TObjectFactory::RemoveRefreshHandler(int id) {
  std::lock_guard<std::mutex> g(impl_->mu);
  auto& hs = impl_->handlers;
  hs.erase(std::remove_if(hs.begin(), hs.end(), [id](const Impl::Handler& h) { return h.id == id; }), hs.end());
}

// Factories are refreshed first, then objects, the customization and finally the handlers. All of
// them are copied under the lock and called without it, so a handler may add or remove handlers;
// such a change takes effect at the next Refresh.
void TObjectFactory::Refresh() {
  std::vector<Ptr<IRefreshable>> targets;
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    for (auto& f : impl_->factories)
      if (auto r = Query<IRefreshable>(f.factory)) targets.push_back(r);
    for (auto& k : impl_->objectOrder) {
      auto it = impl_->objects.find(k);
      if (it == impl_->objects.end()) continue;
      auto r = Query<IRefreshable>(it->second.obj);
      if (!r) continue;
      // One object registered twice (or also a factory) refreshes once.
      if (std::none_of(targets.begin(), targets.end(), [&](const Ptr<IRefreshable>& t) { return t == r; }))
        targets.push_back(r);
    }
    if (auto r = Query<IRefreshable>(impl_->customization))
      if (std::none_of(targets.begin(), targets.end(), [&](const Ptr<IRefreshable>& t) { return t == r; }))
        targets.push_back(r);
    for (auto& h : impl_->handlers) handlers.push_back(h.fn);
  }
  for (auto& t : targets) t->Refresh();
  for (auto& h : handlers) h();
}

// Empties the registry under the lock and finalizes afterwards, so finalizers see it already
// empty. Owned objects go before factories. Objects that are not owned, prototypes and the
// customization are not finalized; they are held in locals so that their release also happens
// outside the lock.
void TObjectFactory::Reset() {
  std::vector<Impl::FactoryEntry> factories;
  std::vector<Ptr<IInterface>> owned, unowned;
  std::unordered_map<std::string, Ptr<IObject>> prototypes;
  Ptr<IComponentCustomization> custom;
  std::vector<Impl::Handler> handlers;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    factories.swap(impl_->factories);
    for (auto& k : impl_->objectOrder) {
      auto it = impl_->objects.find(k);
      if (it == impl_->objects.end()) continue;
      (it->second.owned ? owned : unowned).push_back(std::move(it->second.obj));
    }
    impl_->objects.clear();
    impl_->objectOrder.clear();
    impl_->classFactories.clear();
    prototypes.swap(impl_->prototypes);
    custom = std::move(impl_->customization);
    impl_->customization = nullptr;
    handlers.swap(impl_->handlers);
    impl_->nextHandlerId = 1;
  }
  // Newest first: later registrations may depend on earlier ones.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) FinalizeObject(*it);
  for (auto it = factories.rbegin(); it != factories.rend(); ++it) FinalizeObject(Ptr<IInterface>(it->factory));
}

namespace {
TObjectFactory& TheFactory() {
  static TObjectFactory* f = [] {
    auto* r = new TObjectFactory;  // never destroyed: objects may outlive static destruction
    RegisterGlobalReset([r] { r->Reset(); });
    return r;
  }();
  return *f;
}
}  // namespace

TObjectFactory& ObjectFactory() { return TheFactory(); }

// ---- SystemProperties ----------------------------------------------------------

namespace {
struct SystemPropertyStore {
  std::mutex mu;
  std::unordered_map<std::string, std::string> values;  // folded name -> text
  std::atomic<std::uint64_t> changes{0};                 // raised under mu after each change
};
SystemPropertyStore& SysProps() {
  static SystemPropertyStore* s = [] {
    auto* r = new SystemPropertyStore;
    RegisterGlobalReset([r] {
      std::lock_guard<std::mutex> g(r->mu);
      r->values.clear();
      r->changes.fetch_add(1, std::memory_order_release);
    });
    return r;
  }();
  return *s;
}
}  // namespace

namespace SystemProperties {
// An unset name and one set to empty text both give an empty string; Has tells them apart.
std::string Get(const std::string& name) {
  // The same few names are asked over and over (a controller asks for the
  // system's type on every call): the last one's folded form is kept.
  thread_local std::string lastName, lastKey;
  if (name != lastName) {
    lastKey = FoldCase(name);
    lastName = name;
  }
  auto& s = SysProps();
  std::lock_guard<std::mutex> g(s.mu);
  auto it = s.values.find(lastKey);
  return it == s.values.end() ? std::string() : it->second;
}
void Set(const std::string& name, const std::string& value) {
  auto& s = SysProps();
  std::lock_guard<std::mutex> g(s.mu);
  s.values[FoldCase(name)] = value;
  // Raised even when the new text equals the old one, so a changed count means a write and not
  // necessarily a different value.
  s.changes.fetch_add(1, std::memory_order_release);
}
bool Has(const std::string& name) {
  auto& s = SysProps();
  std::lock_guard<std::mutex> g(s.mu);
  return s.values.count(FoldCase(name)) > 0;
}
void Clear() {
  auto& s = SysProps();
  std::lock_guard<std::mutex> g(s.mu);
  s.values.clear();
  s.changes.fetch_add(1, std::memory_order_release);
}
// Read without the mutex. Code that keeps a value should take this count before calling Get: a Set
// in between then leaves it with an older count, and it will ask again.
std::uint64_t Changes() { return SysProps().changes.load(std::memory_order_acquire); }
}  // namespace SystemProperties

// ---- ContextualProperties ------------------------------------------------------

namespace {
struct ContextualSources {
  std::mutex mu;
  std::vector<Ptr<IContextualPropertiesSource>> items;
  // Values set at run time: context name (upper case) -> name -> value.
  std::map<std::string, TContextualValues> set;
};
ContextualSources& CtxSources() {
  static ContextualSources* s = [] {
    auto* r = new ContextualSources;
    RegisterGlobalReset([r] {
      std::vector<Ptr<IContextualPropertiesSource>> old;
      std::lock_guard<std::mutex> g(r->mu);
      old.swap(r->items);
      r->set.clear();
    });
    return r;
  }();
  return *s;
}
// The pointer leads into the given list, so it is good only while the mutex is held; setValue
// copies the value before unlocking.
const Variant* findValue(const TContextualValues& values, const std::string& name) {
  for (const auto& [n, v] : values)
    if (SameText(n, name)) return &v;
  return nullptr;
}
// A known name keeps its first spelling and gets the new value. The comparison ignores case, so
// the list holds no two names differing just in case.
void putValue(TContextualValues& values, const std::string& name, const Variant& value) {
  for (auto& [n, v] : values)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  values.emplace_back(name, value);
}
// Looks under the named context first, then under the empty key, which holds the values set
// without a context. A value set for no context thus serves every context that has none of its
// own. When nothing is found, value is left untouched.
bool setValue(const std::string& contextName, const std::string& name, Variant& value) {
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  for (const std::string& key : {UpperCase(contextName), std::string()}) {
    auto it = s.set.find(key);
    if (it == s.set.end()) continue;
    if (const Variant* v = findValue(it->second, name)) {
      value = *v;
      return true;
    }
    // Without a context name the first key is already the empty one, so a second pass would search
    // the same list.
    if (key.empty()) break;
  }
  return false;
}
// Sources are called through this copy with the mutex free, so they may use the functions of
// ContextualProperties themselves.
std::vector<Ptr<IContextualPropertiesSource>> SourcesSnapshot() {
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  return s.items;
}
}  // namespace

namespace ContextualProperties {
// The same object is added once, judged by its address. The order of adding matters: in Lookup the
// first source that knows a name wins.
void AddSource(Ptr<IContextualPropertiesSource> source) {
  if (!source) return;
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  for (auto& it : s.items)
    if (it.get() == source.get()) return;
  s.items.push_back(std::move(source));
}
void RemoveSource(IContextualPropertiesSource* source) {
  Ptr<IContextualPropertiesSource> old;
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  for (auto it = s.items.begin(); it != s.items.end(); ++it)
    if (it->get() == source) {
      old = std::move(*it);
      s.items.erase(it);
      return;
    }
}
// Text or another plain value is its own name. For an object, the name is the plain value of its
// parameter "Контекст". A clear context, an object without that parameter, or a parameter that is
// clear or an object gives an empty name, which leads to the general values.
std::string ContextName(const Variant& context) {
  if (context.IsClear()) return {};
  if (!context.IsInterface()) return context.AsString();
  if (auto bag = Query<IParamValues>(context.AsInterface())) {
    const Variant name = bag->CheckValue("Контекст") ? bag->Get_Value("Контекст") : Variant();
    if (!name.IsClear() && !name.IsInterface()) return name.AsString();
  }
  return {};
}
// Values set at run time come first, then the sources, then the default. A value set here as clear
// still counts as found and hides the sources and the default. Sources receive the whole context,
// not merely its name.
Variant Lookup(const std::string& name, const Variant& context, const Variant& defaultValue) {
  Variant v;
  if (setValue(ContextName(context), name, v)) return v;
  for (auto& src : SourcesSnapshot())
    if (src->Lookup(name, context, v)) return v;
  return defaultValue;
}
void Set(const std::string& name, const Variant& context, const Variant& value) {
  if (name.empty()) throw EIllegalArgumentException("ContextualProperties", "Set", "не задано имя свойства");
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  putValue(s.set[UpperCase(ContextName(context))], name, value);
}
// Collects the names first and then asks Lookup for each, so the list shows the same values and
// precedence as single requests. A name known in several places appears once, in the spelling met
// first: sources, then general values, then those of the context.
TContextualValues List(const Variant& context) {
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    for (const auto& known : names)
      if (SameText(known, n)) return;
    names.push_back(n);
  };
  for (auto& src : SourcesSnapshot())
    for (const auto& entry : src->List(context)) add(entry.first);
  {
    auto& s = CtxSources();
    std::lock_guard<std::mutex> g(s.mu);
    for (const std::string& key : {std::string(), UpperCase(ContextName(context))}) {
      auto it = s.set.find(key);
      if (it != s.set.end())
        for (const auto& entry : it->second) add(entry.first);
    }
  }
  // The lock had to end with the block above, because Lookup takes the same mutex again.
  TContextualValues out;
  out.reserve(names.size());
  for (const auto& n : names) out.emplace_back(n, Lookup(n, context));
  return out;
}
void Refresh() {
  for (auto& src : SourcesSnapshot()) src->Refresh();
}
void Clear() {
  std::vector<Ptr<IContextualPropertiesSource>> old;
  auto& s = CtxSources();
  std::lock_guard<std::mutex> g(s.mu);
  old.swap(s.items);
  s.set.clear();
}
}  // namespace ContextualProperties

namespace {
class TContextualParams : public TBaseObject, public virtual IContextualParams {
 public:
  Variant GetValue(const std::string& name, const Variant& context, const Variant& defaultValue) override {
    return ContextualProperties::Lookup(name, context, defaultValue);
  }
  void SetValue(const std::string& name, const Variant& context, const Variant& value) override {
    ContextualProperties::Set(name, context, value);
  }
  TContextualValues GetValues(const Variant& context) override { return ContextualProperties::List(context); }
  void Refresh() override { ContextualProperties::Refresh(); }
};
}  // namespace

Ptr<IContextualParams> ContextualParamsService() {
  // One object for the process; it keeps nothing of its own.
  static Ptr<IContextualParams>* service = new Ptr<IContextualParams>(Make<TContextualParams>());
  return *service;
}

}  // namespace vt
