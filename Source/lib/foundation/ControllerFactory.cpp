#include "lib/foundation/ControllerFactory.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

bool SameName(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

// The controller an object of a factory stands for: the object itself or
// what its child factory makes.
Ptr<IController> ControllerOf(const Ptr<IInterface>& obj, const std::string& name) {
  if (auto c = Query<IController>(obj)) return c;
  if (auto f = Query<IObjectFactory>(obj)) return Query<IController>(f->CreateObject(name, nullptr));
  return nullptr;
}

// Resolves described names when "System.Controllers" is not a controller
// factory (a factory registered over it): an unregistered factory of its
// own keeps the pipelines it builds.
Ptr<TControllerFactory>& FallbackFactory() {
  static Ptr<TControllerFactory>* f = [] {
    auto* p = new Ptr<TControllerFactory>;  // never destroyed: resets may run at exit
    RegisterGlobalReset([p] { *p = nullptr; });
    return p;
  }();
  return *f;
}

Ptr<IController> ResolveDescribed(const std::string& name) {
  // A controller factory in place was asked by CreateController already.
  if (RegisteredControllerFactory()) return nullptr;
  Ptr<TControllerFactory>& f = FallbackFactory();
  if (!f) {
    f = Make<TControllerFactory>();
    // Refreshing the object factory forgets its pipelines too.
    ObjectFactory().AddRefreshHandler([] {
      if (Ptr<TControllerFactory> current = FallbackFactory()) current->Refresh();
    });
  }
  Ptr<TControllerFactory> factory = f;
  Ptr<IInterface> obj;
  try {
    obj = factory->GetChild(name);
  } catch (const EClassNotSupported& e) {
    if (e.ClassName() != name) throw;
    return nullptr;
  }
  return ControllerOf(obj, name);
}

// What ControllerDefsChanges watches: the lists the factory last read and
// the number of changes of the system entities' caches.
std::atomic<std::uint64_t> g_systemEntitiesChanges{0};
std::atomic<long> g_unsavedLayers{0};

struct TListState {
  const void* List = nullptr;
  const void* DataSet = nullptr;
  std::uint64_t Stamp = 0;
  int Changes = 0;
  std::uint64_t Unknown = 0;
  bool operator==(const TListState&) const = default;
};

struct TDefsState {
  std::uint64_t System = 0;
  TListState Defs, Params;
  bool operator==(const TDefsState&) const = default;
};

struct TDefsWatch {
  std::mutex mu;
  // The lists and their layers (held, so that a layer's data stays where
  // it was looked at; a layer gone from its cache is seen by the caches'
  // number).
  Ptr<ILayerEntityListEx> defs, params;
  Ptr<ILayer> defsLayer, paramsLayer;
  TDefsState last;
  std::uint64_t changes = 1;
  std::uint64_t unknown = 0;
};

TDefsWatch& DefsWatch() {
  static TDefsWatch* w = [] {
    auto* p = new TDefsWatch;  // never destroyed: resets may run at exit
    RegisterGlobalReset([p] {
      std::lock_guard<std::mutex> g(p->mu);
      p->defs = nullptr;
      p->params = nullptr;
      p->defsLayer = nullptr;
      p->paramsLayer = nullptr;
      ++p->changes;
    });
    return p;
  }();
  return *w;
}

TListState StateOf(const Ptr<ILayerEntityListEx>& list, const Ptr<ILayer>& layer, std::uint64_t& unknown) {
  TListState s;
  if (!list) return s;
  s.List = static_cast<const void*>(static_cast<IInterface*>(list.get()));
  TStaticSet* data = nullptr;
  bool gone = false;
  if (layer) {
    // A layer's list: the layer's data, while the layer lives and answers
    // the same list.
    Ptr<IObject> obj = Query<IObject>(layer);
    gone = (obj && obj->Finalized()) ||
           static_cast<IInterface*>(Query<ILayerEntityListEx>(layer->GetEntityList()).get()) !=
               static_cast<IInterface*>(list.get());
    if (!gone) data = layer->GetData();
  } else if (auto* own = dynamic_cast<TLayerEntityList*>(list.get())) {
    gone = own->Finalized();
    if (!gone) data = own->DataSet();  // a list over a bare dataset
  }
  if (gone || !data) {
    s.Unknown = ++unknown;
    return s;
  }
  s.DataSet = data;
  s.Stamp = data->Relation().ChangeStamp();
  s.Changes = list->DataChangesCount();
  return s;
}

}  // namespace

void NoteSystemEntitiesChange() { g_systemEntitiesChanges.fetch_add(1, std::memory_order_acq_rel); }

void NoteUnsavedLayers(int delta) {
  g_unsavedLayers.fetch_add(delta, std::memory_order_acq_rel);
  NoteSystemEntitiesChange();
}

std::uint64_t ControllerDefsChanges() {
  TDefsWatch& w = DefsWatch();
  std::lock_guard<std::mutex> g(w.mu);
  TDefsState now;
  now.System = g_systemEntitiesChanges.load(std::memory_order_acquire);
  now.Defs = StateOf(w.defs, w.defsLayer, w.unknown);
  now.Params = StateOf(w.params, w.paramsLayer, w.unknown);
  if (g_unsavedLayers.load(std::memory_order_acquire) != 0) now.Defs.Unknown = ++w.unknown;
  if (!(now == w.last)) {
    w.last = now;
    ++w.changes;
  }
  return w.changes;
}

void WatchControllerDefLists(const Ptr<ILayerEntityListEx>& defs, const Ptr<ILayerEntityListEx>& params) {
  TDefsWatch& w = DefsWatch();
  std::lock_guard<std::mutex> g(w.mu);
  w.defs = defs;
  w.params = params;
  w.defsLayer = Ptr<ILayer>(defs ? defs->GetLayer() : nullptr);
  w.paramsLayer = Ptr<ILayer>(params ? params->GetLayer() : nullptr);
}

Ptr<IController> TControllerFactory::CreateController(const std::string& name) {
  Ptr<IInterface> obj;
  try {
    obj = ClassSupported(name) ? CreateObject(name, nullptr) : GetChild(name);
  } catch (const EClassNotSupported& e) {
    if (e.ClassName() != name) throw;
  }
  if (auto c = ControllerOf(obj, name)) return c;
  throw EControllerNotRegistered(name);
}

Ptr<IInterface> TControllerFactory::GetChild(const std::string& name) {
  if (ClassSupported(name)) return CreateObject(name, nullptr);
  Ptr<IControllerDef> def;
  Ptr<ILayerEntityListEx> list;
  if (!name.empty())
    if ((list = SystemEntityList(kControllerDefsAlias)))
      list->FindEntityAs<IControllerDef>(kControllerDefNameField, {Variant(name)}, def);
  if (def) {
    if (auto pipelineDef = def.as<IPipelineDef>()) {
      // A pipeline whose steps lead back to itself would be built forever.
      if (SameName(building_, name))
        throw EPipelineCycleDefined(this, "GetChild", "конвейер \"" + name + "\" вызывает сам себя");
      building_.push_back(name);
      Ptr<TPipeline2> pipeline;
      try {
        Ptr<IList> steps = pipelineDef->Get_Controllers();
        pipeline = Make<TPipeline2>(steps.get(), nullptr);
      } catch (...) {
        building_.pop_back();
        throw;
      }
      building_.pop_back();
      TDynamicObjectFactory::RegisterInstance(name, pipeline);
      if (!SameName(built_, name)) built_.push_back(name);
      return Make<TSingletoneBasedFactory>(Ptr<IInterface>(pipeline));
    }
    if (auto scriptDef = def.as<IDravoControllerDef>()) {
      std::vector<std::string> outputs;
      if (Ptr<IList> params = scriptDef->Get_Params())
        for (int i = 0, n = params->Count(); i < n; ++i) {
          auto p = params->Get(i).AsItf<IControllerParamDef>();
          if (p && (p->Get_Direction() == mdOut || p->Get_Direction() == mdInOut)) outputs.push_back(p->Get_Name());
        }
      const std::string defName = scriptDef->Get_Name();
      const bool trace = scriptDef->Get_Trace() != 0;
      // The lists read, so that the engine's served calls see a change of
      // any description or parameter.
      Ptr<ILayerEntityListEx> paramList;
      if (Ptr<ILayersEntityManager> m = SystemEntities()) paramList = m->GetEntities(kControllerParamDefsAlias);
      WatchControllerDefLists(list, paramList);
      return Make<TSingletoneBasedFactory>(Ptr<IInterface>(describedController(defName, outputs, trace)));
    }
  }
  throw EClassNotSupported(name);
}

std::vector<std::string> TControllerFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kControllerDefsAlias))
    for (int i = 0, n = list->Count(); i < n; ++i)
      if (auto def = list->Get(i).AsItf<IControllerDef>()) names.push_back(def->Get_Name());
  return names;
}

Ptr<IController> TControllerFactory::describedController(const std::string& name,
                                                         const std::vector<std::string>& outputs, bool trace) {
  // The controller built for the same name, outputs and trace serves again
  // while no one changed it (its outputs and trace are what the
  // description asks): a script controller keeps nothing of a call but a
  // spare variables object, which a nested call does without.
  for (auto it = described_.begin(); it != described_.end(); ++it) {
    if (it->Name != name) continue;
    auto* dravo = dynamic_cast<TDravoController*>(it->Controller.get());
    if (dravo && it->Outputs == outputs && it->Trace == trace && dravo->OutputNames() == outputs &&
        dravo->Trace() == trace)
      return it->Controller;
    described_.erase(it);
    break;
  }
  Ptr<IController> controller = CreateDravoController(name, outputs, trace);
  constexpr std::size_t kDescribedKept = 256;
  if (described_.size() >= kDescribedKept) described_.erase(described_.begin());
  described_.push_back(TDescribed{name, outputs, trace, controller});
  return controller;
}

void TControllerFactory::Refresh() {
  described_.clear();
  NoteSystemEntitiesChange();
  std::vector<std::string> built;
  built.swap(built_);
  for (const auto& name : built) TDynamicObjectFactory::Unregister(name);
}

std::string TControllerFactory::Get_LayerAlias() { return kControllerDefsAlias; }
std::string TControllerFactory::Get_IdentFieldName() { return kControllerDefNameField; }

void TControllerFactory::AdoptRegistrations(const Ptr<IObjectFactory>& other) {
  if (!other || static_cast<IInterface*>(other.get()) == static_cast<IInterface*>(static_cast<IObjectFactory*>(this)))
    return;
  for (const auto& name : other->GetSupportedClassNames()) {
    if (name.empty() || ClassSupported(name)) continue;
    Ptr<IObjectFactory> source = other;
    TDynamicObjectFactory::RegisterClass(
        name, [source, name](IParamValues* params) { return source->CreateObject(name, params); });
  }
}

void TControllerFactory::forgetBuilt(const std::string& name) {
  built_.erase(std::remove_if(built_.begin(), built_.end(), [&](const std::string& n) { return SameText(n, name); }),
               built_.end());
}

void TControllerFactory::RegisterClass(const std::string& className, TCreator creator) {
  TDynamicObjectFactory::RegisterClass(className, std::move(creator));
  forgetBuilt(className);
}

void TControllerFactory::RegisterInstance(const std::string& className, Ptr<IInterface> instance) {
  TDynamicObjectFactory::RegisterInstance(className, std::move(instance));
  forgetBuilt(className);
}

void TControllerFactory::RegisterPrototype(const std::string& className, Ptr<IObject> prototype) {
  TDynamicObjectFactory::RegisterPrototype(className, std::move(prototype));
  forgetBuilt(className);
}

bool TControllerFactory::Unregister(const std::string& className) {
  forgetBuilt(className);
  return TDynamicObjectFactory::Unregister(className);
}

void TControllerFactory::DoFinalize() {
  described_.clear();
  built_.clear();
  building_.clear();
  TDynamicObjectFactory::DoFinalize();
}

Ptr<TControllerFactory> RegisteredControllerFactory() {
  return ObjectFactory().GetFactoryAs<TControllerFactory>(kControllersFactoryName);
}

Ptr<TControllerFactory> InstallControllerFactory() {
  Ptr<IObjectFactory> existing = ObjectFactory().GetFactory(kControllersFactoryName);
  Ptr<TControllerFactory> factory = Query<TControllerFactory>(existing);
  if (factory) {
    ObjectFactory().SetFactoryCaption(kControllersFactoryName, kControllersFactoryCaption);
  } else {
    factory = Make<TControllerFactory>();
    factory->AdoptRegistrations(existing);
    ObjectFactory().RegisterFactory(kControllersFactoryName, factory, kControllersFactoryCaption);
  }
  SetControllerResolver(ResolveDescribed);
  return factory;
}

}  // namespace vt
