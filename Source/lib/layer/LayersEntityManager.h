#pragma once
// Entity managers: the door through which code reaches the records of a
// layer as entities. A manager is asked by layer alias (any letter case)
// and answers with an opened layer standing as the entity list of that
// alias, with lists of entities selected by a context, or with opened
// layers kept for a context. Behind each alias it keeps one layer cache
// (LayerCache.h), so a layer is read once and shared until it is refreshed.
//
// Three managers live in a process: the system-layers entity manager
// (SystemLayersEntityManager(), through which every metadata reader reads
// system layers; the layers manager sets and clears it) and the named
// objects "LayersEntityManager" and "LayersEntityManagerCustomized"; a layer
// that no manager made gets a private one on first use.

#include <map>
#include <string>

#include "lib/layer/EntityManagerAnchor.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerItf.h"

namespace vt {

// What entity managers need of the layers manager: TLayersManager answers
// it. The layer is neither opened nor customized beyond its options.
struct IEntityManagerLayerSource : virtual IInterface {
  // A layer of the alias with the options (errors for an unknown alias pass).
  virtual Ptr<ILayer> CreateLayer(const std::string& alias, TLayerOptions options) = 0;
  // A system layer of the alias; nil when there is none.
  virtual Ptr<ILayer> CreateSystemLayer(const std::string& alias) = 0;
};

// The one-operation face of managers that can check their caches.
struct IRefreshIfNeeded : virtual IInterface {
  virtual void RefreshIfNeeded() = 0;
};

// Named objects and names.
inline constexpr const char* kLayersEntityManagerName = "LayersEntityManager";
inline constexpr const char* kLayersEntityManagerCustomizedName = "LayersEntityManagerCustomized";
inline constexpr const char* kLayersManagerClassName = "TLayersManager";
// Controller that applies block-descriptor extensions to a layer opened by
// the customized manager, and the event it is connected to.
inline constexpr const char* kApplyExtensionsController = "Платформа.ДескрипторыБлоков.ПрименитьРасширенияКСлою";
inline constexpr const char* kAfterOpenLayerDataEvent = "ПослеОткрытияДанныхСлоя";
// Options of the layers the two named managers create.
inline constexpr TLayerOptions kNamedManagersLayerOptions = 17;

// The layers manager of the process as a layer source: the object factory's
// named object "TLayersManager", else the instance its factory of that
// name hands out; nil when neither answers IEntityManagerLayerSource.
Ptr<IEntityManagerLayerSource> ProcessLayerSource();

// The base of entity managers: the layer source and the manager's own
// context values. GetEntities answers nil and Refresh does nothing here.
class TLayersEntityManager : public TBaseObject,
                             public virtual ILayersEntityManager,
                             public virtual IRefreshable,
                             public virtual IEntityManagerAnchored {
 public:
  // source nil: the process's layers manager, looked up at each use (the
  // layers manager holds the system-layers manager, so the manager must not
  // hold it back).
  TLayersEntityManager(Ptr<IEntityManagerLayerSource> source, Ptr<IVariables> context);
  ~TLayersEntityManager() override;

  // The anchor the layers this manager made keep (cleared when the manager
  // is finalized or destroyed).
  TEntityManagerAnchorRef GetAnchor() override { return anchor_; }

  Ptr<ILayerEntityListEx> GetEntities(const std::string&) override { return nullptr; }
  void Refresh() override {}

  Ptr<IVariables> Context() const { return context_; }
  // The layer source; raises when there is none.
  Ptr<IEntityManagerLayerSource> LayerSource();

 protected:
  void DoFinalize() override;

 private:
  Ptr<IEntityManagerLayerSource> source_;
  Ptr<IVariables> context_;
  TEntityManagerAnchorRef anchor_;
};

class TLayersEntityManagerImpl : public TLayersEntityManager, public virtual IRefreshIfNeeded {
 public:
  TLayersEntityManagerImpl(Ptr<IEntityManagerLayerSource> source = nullptr, Ptr<IVariables> context = nullptr,
                           TLayerOptions options = 0, bool customized = false);
  ~TLayersEntityManagerImpl() override;

  // The layer the alias's cache holds for the manager's own context, as its
  // entity list.
  Ptr<ILayerEntityListEx> GetEntities(const std::string& alias) override;
  // The entities the constraint conditions select for the cache context
  // (the given context, when it is a variables object, merged with the
  // manager's own).
  Ptr<IList> SelectEntities(const std::string& alias, const Variant& context) override;
  // The stub's layer joins the alias's external layers (once) and, when the
  // alias's cache is initialised, its records are merged at once.
  void RegisterExternalLayer(ILayerStub* stub) override;
  void NotifyUnsavedChanges(ILayerStub* stub) override;
  Ptr<ILayer> GetCachedData(const std::string& alias, const Variant& context) override;
  // Refreshes the alias's cache when there is one; makes none.
  void RefreshCache(const std::string& alias) override;
  Ptr<ILayer> FindCachedData(const std::string& alias, const Variant& context) override;
  void PutDataToCache(const std::string& alias, const Variant& context, const Ptr<ILayer>& layer) override;
  void RefreshIfNeeded() override;
  // Refreshes every cache.
  void Refresh() override;

  // A new layer of the alias for a cache: created through the layer source
  // with the manager's options, owned by this manager; the customized
  // manager connects the block-descriptor extensions to its opening.
  virtual Ptr<ILayer> InitLayer(const std::string& alias);

  TLayerOptions GetLayerOptions() const { return options_; }
  bool Customized() const { return customized_; }
  // The cache of the alias, made when missing.
  Ptr<TLayerCache> CacheOf(const std::string& alias);
  // The cache of the alias, nil when none was made.
  Ptr<TLayerCache> FindCache(const std::string& alias) const;
  // Stubs registered from outside for the alias (empty when none).
  int ExternalLayerCount(const std::string& alias) const;

 protected:
  // Empties the caches map, then the base's part.
  void DoFinalize() override;
  // The cache context: see SelectEntities.
  Ptr<IVariables> CacheContext(const Variant& context);

 private:
  std::map<std::string, Ptr<TLayerCache>> caches_;        // upper-cased alias
  std::map<std::string, TExternalLayersRef> external_;  // upper-cased alias
  TLayerOptions options_;
  bool customized_;
};

// The manager of system layers: its layers are system layers.
class TSystemLayersEntityManager : public TLayersEntityManagerImpl {
 public:
  explicit TSystemLayersEntityManager(Ptr<IEntityManagerLayerSource> source = nullptr)
      : TLayersEntityManagerImpl(std::move(source), nullptr, 0, false) {}
  // Raises "TSystemLayersEntityManager: не удалось создать системный слой "
  // + alias when the source has no such system layer.
  Ptr<ILayer> InitLayer(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// The process-wide system-layers entity manager.

// A new system-layers manager over the source (nil: the process's layers
// manager, looked up at each use). The layers manager makes it at its
// creation and publishes it with SetSystemLayersEntityManager.
Ptr<ILayersEntityManager> NewSystemLayersEntityManager(Ptr<IEntityManagerLayerSource> source = nullptr);
// The published manager; nil while none is.
Ptr<ILayersEntityManager> SystemLayersEntityManager();
// Publishes a manager (nil clears). The layers manager finalizes the old
// one itself before it clears it; FreeGlobalVars clears it too.
void SetSystemLayersEntityManager(Ptr<ILayersEntityManager> manager);
// Refreshes the published manager (the object factory's refresh handler).
void SystemEntityManagerRefresh();

// The registration routine of the unit: the named managers
// "LayersEntityManager" and "LayersEntityManagerCustomized" (options 17,
// the second customized), the factory "Vozadi.EntityListFactory", and the
// private manager of layers that no manager made.
void InitModule_LayersEntityManager();

}  // namespace vt
