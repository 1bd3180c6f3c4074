/*
 * Keeps one cache of layers per alias and sends requests for entities and cached layers to it,
 * building the cache at the first request. Beside the caches it holds lists of layers registered
 * from outside; a cache shares the list of its alias, so a registration made before the cache
 * exists is not lost. New layers come from a layer source, either given or looked up in the object
 * factory, and are told which manager owns them. The process-wide system manager and two named
 * managers are set up here too. Finalizing drops the caches before the state they refer to.
 */
#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/layer/LayersEntityManager.h"

#include <algorithm>

#include "lib/foundation/EntityLists.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Both maps use this key, so aliases that differ only in letter case share one cache and one
// external list.
std::string KeyOfAlias(const std::string& alias) { return UpperCase(alias); }

// The first access also registers a global reset that empties the reference. The flag is a static,
// so the registration happens once however often the manager is asked for.
Ptr<ILayersEntityManager>& SystemManagerRef() {
  static Ptr<ILayersEntityManager> manager;
  static const bool registered = [] {
    RegisterGlobalReset([] { SystemManagerRef().reset(); });
    return true;
  }();
  (void)registered;
  return manager;
}

}  // namespace

// Prefers the layers manager already registered as an object and creates one through its factory
// only when there is none. Answers nil when neither way yields the interface.
Ptr<IEntityManagerLayerSource> ProcessLayerSource() {
  if (auto source = ObjectFactory().GetObjectAs<IEntityManagerLayerSource>(kLayersManagerClassName)) return source;
  if (Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayersManagerClassName))
    return Query<IEntityManagerLayerSource>(factory->CreateObject(kLayersManagerClassName, nullptr));
  return nullptr;
}

// ---------------------------------------------------------------------------

TLayersEntityManager::TLayersEntityManager(Ptr<IEntityManagerLayerSource> source, Ptr<IVariables> context)
    : source_(std::move(source)),
      context_(std::move(context)),
      anchor_(std::make_shared<TEntityManagerAnchor>(static_cast<ILayersEntityManager*>(this))) {}

// Repeats the clearing done in DoFinalize for a manager destroyed without having been finalized;
// the anchor is shared and may outlive it.
TLayersEntityManager::~TLayersEntityManager() { anchor_->Clear(); }

// A source found through the process is not stored but looked up again on each call. A manager
// built with a nil source can therefore exist before the layers manager is registered.
Ptr<IEntityManagerLayerSource> TLayersEntityManager::LayerSource() {
  Ptr<IEntityManagerLayerSource> s = source_ ? source_ : ProcessLayerSource();
  if (!s) throw Exception("TLayersEntityManager: не найден менеджер слоёв TLayersManager");
  return s;
}

void TLayersEntityManager::DoFinalize() {
  // Layers made by this manager see it gone from now on.
  anchor_->Clear();
  source_.reset();
  context_.reset();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------

TLayersEntityManagerImpl::TLayersEntityManagerImpl(Ptr<IEntityManagerLayerSource> source, Ptr<IVariables> context,
                                                   TLayerOptions options, bool customized)
    : TLayersEntityManager(std::move(source), std::move(context)), options_(options), customized_(customized) {}

// Refresh has to come before Finalize, which drops the caches it works on. Exceptions stop here
// because one leaving a destructor would end the process.
TLayersEntityManagerImpl::~TLayersEntityManagerImpl() {
  try {
    Refresh();
    Finalize();
  } catch (...) {
  }
}

void TLayersEntityManagerImpl::DoFinalize() {
  // The caches go first: they hold plain references back to the manager.
  auto caches = std::move(caches_);
  // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
  // Finalizing from the local copy means that a cache reaching back to the manager does not
  // disturb the loop.
  caches_.clear();
  for (auto& [alias, cache] : caches) cache->Finalize();
  external_.clear();
  TLayersEntityManager::DoFinalize();
}

// The external list may already exist from RegisterExternalLayer and is then handed to the new
// cache. The cache gets a plain pointer to this manager and the alias as first spelled by a
// caller; later spellings find the same cache.
Ptr<TLayerCache> TLayersEntityManagerImpl::CacheOf(const std::string& alias) {
  const std::string key = KeyOfAlias(alias);
  auto it = caches_.find(key);
  if (it != caches_.end()) return it->second;
  TExternalLayersRef& external = external_[key];
  if (!external) external = std::make_shared<TExternalLayers>();
  auto cache = Make<TLayerCache>(this, external, options_, alias);
  caches_[key] = cache;
  return cache;
}

// Unlike CacheOf this never creates a cache, so refreshing or registering under an unused alias
// does not build one.
Ptr<TLayerCache> TLayersEntityManagerImpl::FindCache(const std::string& alias) const {
  auto it = caches_.find(KeyOfAlias(alias));
  return it == caches_.end() ? nullptr : it->second;
}

int TLayersEntityManagerImpl::ExternalLayerCount(const std::string& alias) const {
  auto it = external_.find(KeyOfAlias(alias));
  return it == external_.end() || !it->second ? 0 : static_cast<int>(it->second->size());
}

// With both contexts present a new object is filled, the manager's own context last, so neither
// original is altered. With only one, that very object is passed on, not a copy. A variant that
// holds no interface counts as no context.
Ptr<IVariables> TLayersEntityManagerImpl::CacheContext(const Variant& context) {
  Ptr<IVariables> given = context.IsInterface() ? context.AsItf<IVariables>() : nullptr;
  Ptr<IVariables> own = Context();
  if (given && own) {
    Ptr<IVariables> merged = CoVariables::Create();
    merged->Assign(given.get());
    merged->Assign(own.get());
    return merged;
  }
  return given ? given : own;
}

Ptr<ILayerEntityListEx> TLayersEntityManagerImpl::GetEntities(const std::string& alias) {
  Ptr<ILayer> layer = CacheOf(alias)->GetLayer(Context());
  return layer ? Query<ILayerEntityListEx>(layer->GetEntityList()) : nullptr;
}

Ptr<IList> TLayersEntityManagerImpl::SelectEntities(const std::string& alias, const Variant& context) {
  return CacheOf(alias)->SelectData(CacheContext(context));
}

Ptr<ILayer> TLayersEntityManagerImpl::GetCachedData(const std::string& alias, const Variant& context) {
  return CacheOf(alias)->GetLayer(CacheContext(context));
}

// Searches by the given context alone, just as PutDataToCache stores by it; SelectEntities and
// GetCachedData add the manager's own context first.
Ptr<ILayer> TLayersEntityManagerImpl::FindCachedData(const std::string& alias, const Variant& context) {
  Ptr<IVariables> given = context.IsInterface() ? context.AsItf<IVariables>() : nullptr;
  return CacheOf(alias)->FindLayer(given);
}

void TLayersEntityManagerImpl::PutDataToCache(const std::string& alias, const Variant& context,
                                              const Ptr<ILayer>& layer) {
  Ptr<IVariables> given = context.IsInterface() ? context.AsItf<IVariables>() : nullptr;
  CacheOf(alias)->PutLayer(given, layer);
}

void TLayersEntityManagerImpl::RefreshCache(const std::string& alias) {
  if (Ptr<TLayerCache> cache = FindCache(alias)) cache->Refresh();
}

void TLayersEntityManagerImpl::Refresh() {
  for (auto& [alias, cache] : caches_) cache->Refresh();
  TLayersEntityManager::Refresh();
}

void TLayersEntityManagerImpl::RefreshIfNeeded() {
  // Copies: a refresh may run handlers that reach the manager.
  std::vector<Ptr<TLayerCache>> caches;
  for (auto& [alias, cache] : caches_) caches.push_back(cache);
  // The copied pointers also keep each cache alive during its refresh. A cache that a handler adds
  // meanwhile is not part of this round.
  for (auto& cache : caches) cache->RefreshIfNeeded();
}

// A stub without a layer is ignored, since the alias that selects the cache comes from the layer.
void TLayersEntityManagerImpl::NotifyUnsavedChanges(ILayerStub* stub) {
  Ptr<ILayer> layer = stub ? stub->GetLayer() : nullptr;
  if (!layer) return;
  CacheOf(layer->GetAlias())->NotifyUnsavedChanges(stub);
}

// Lists a stub once per alias and holds a reference to it. The list is filled even when no cache
// exists yet, because CacheOf later gives that same list to the cache.
void TLayersEntityManagerImpl::RegisterExternalLayer(ILayerStub* stub) {
  Ptr<ILayer> layer = stub ? stub->GetLayer() : nullptr;
  if (!layer) return;
  const std::string alias = layer->GetAlias();
  const std::string key = KeyOfAlias(alias);
  TExternalLayersRef& external = external_[key];
  if (!external) external = std::make_shared<TExternalLayers>();
  // The same object by its one stub interface: compared as pointers of one
  // type, not through the identity cast of every listed stub (a layer opened
  // with a detail a document registers each of them here).
  if (std::find_if(external->begin(), external->end(), [stub](const Ptr<ILayerStub>& s) { return s.get() == stub; }) ==
      external->end())
    external->push_back(Ptr<ILayerStub>(stub));
  // Only an initialized cache takes the layer's data at once, and it does so for a stub that was
  // already listed too.
  if (Ptr<TLayerCache> cache = FindCache(alias); cache && cache->Initialized()) cache->AppendData(layer);
}

// Raises instead of answering nil, so callers may use the layer unchecked. The owner is set before
// the controller is connected; in a customized manager that controller then runs on the event
// after the layer's data is opened.
Ptr<ILayer> TLayersEntityManagerImpl::InitLayer(const std::string& alias) {
  Ptr<ILayer> layer = LayerSource()->CreateLayer(alias, options_);
  if (!layer) throw Exception("TLayersEntityManager: не удалось создать слой " + alias);
  layer->SetOwnerEntityManager(Ptr<IInterface>(static_cast<ILayersEntityManager*>(this)));
  if (customized_) layer->ConnectController(kAfterOpenLayerDataEvent, CreateController(kApplyExtensionsController));
  return layer;
}

// System layers are created without options and get no extensions controller.
Ptr<ILayer> TSystemLayersEntityManager::InitLayer(const std::string& alias) {
  Ptr<ILayer> layer = LayerSource()->CreateSystemLayer(alias);
  if (!layer) throw Exception("TSystemLayersEntityManager: не удалось создать системный слой " + alias);
  layer->SetOwnerEntityManager(Ptr<IInterface>(static_cast<ILayersEntityManager*>(this)));
  return layer;
}

// ---------------------------------------------------------------------------

Ptr<ILayersEntityManager> NewSystemLayersEntityManager(Ptr<IEntityManagerLayerSource> source) {
  // The temporary from Make lives until the end of the expression, so the interface pointer takes
  // its own reference before the first one is released.
  return Ptr<ILayersEntityManager>(Make<TSystemLayersEntityManager>(std::move(source)).get());
}

Ptr<ILayersEntityManager> SystemLayersEntityManager() { return SystemManagerRef(); }

void SetSystemLayersEntityManager(Ptr<ILayersEntityManager> manager) {
  SystemManagerRef() = std::move(manager);
  // Noted after the swap, so whoever reacts to the change already finds the new manager.
  NoteSystemEntitiesChange();
}

void SystemEntityManagerRefresh() {
  // Asked by interface: a manager that does not offer IRefreshable is passed over silently.
  if (auto r = Query<IRefreshable>(SystemManagerRef())) r->Refresh();
}

// The two named managers differ only in the customized flag. Both get a nil source and context, so
// their layer source is looked up at first use and not during module start.
void InitModule_LayersEntityManager() {
  auto plain = Make<TLayersEntityManagerImpl>(nullptr, nullptr, kNamedManagersLayerOptions, false);
  auto customized = Make<TLayersEntityManagerImpl>(nullptr, nullptr, kNamedManagersLayerOptions, true);
  ObjectFactory().RegisterObject(kLayersEntityManagerName, Ptr<IInterface>(static_cast<ILayersEntityManager*>(plain.get())));
  ObjectFactory().RegisterObject(kLayersEntityManagerCustomizedName,
                                 Ptr<IInterface>(static_cast<ILayersEntityManager*>(customized.get())));
  EntityListFactory();
  // Each call makes a separate manager with default settings; the layer passed in does not
  // influence it.
  LayerServiceHooks().NewOwnEntityManager = [](ILayer&) -> Ptr<ILayersEntityManager> {
    return Ptr<ILayersEntityManager>(Make<TLayersEntityManagerImpl>().get());
  };
}

}  // namespace vt
