#pragma once
// The layer cache of one alias: the opened layers an entity manager keeps
// for that alias, one per distinct context, so that a layer is read once
// and shared by every caller until something says it is stale.
//
// A context is reduced to a key that keeps only the values that change what
// is read: "$Version.ВерсияДанных", "$System.ИмяВнешнейБД",
// "$System.АлиасХранимогоСправочника",
// "ПоказыватьНеутвержденныеДокументыВСправочнике", "$BudgetRef",
// "$FacialAccRights.Disable", "$System.ЗаменаВнешнейБД" and every "$Layer."
// value (but "$Layer.LayerRef" and values holding an interface). The empty
// context has a key of its own, distinct from a context whose key came out
// empty.
//
// The cache also merges the records of layers registered from outside
// (AppendData), merges the inserted records of layers with unsaved changes
// (NotifyUnsavedChanges), and decides staleness from the largest UpdateDate
// and the row count of the layer's table.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerItf.h"
#include "platform/host/Variables.h"

namespace vt {

class TLayersEntityManagerImpl;
class TLayerCache;
class TVariablesObject;

// The stubs of the layers registered from outside for one alias; shared by
// the manager and the cache of that alias.
using TExternalLayers = std::vector<Ptr<ILayerStub>>;
using TExternalLayersRef = std::shared_ptr<TExternalLayers>;

// Context value that stops the layer's own filtering after a read made for
// the cache.
inline constexpr const char* kNoPostFilterParam = "$Filter.ОтключитьПостФильтрацию";
// Context value of a layer that keeps its filter text by context.
inline constexpr const char* kContextFilterParam = "$EntityManager.ФильтрПоКонтексту";
// Layer events.
inline constexpr const char* kAfterSaveChangesEvent = "ПослеСохраненияИзменений";
inline constexpr const char* kAfterCancelChangesEvent = "ПослеОтменыИзменений";
inline constexpr const char* kGetLayerConstraintsEvent = "ПолучениеОграниченийДляСлоя";
inline constexpr const char* kConstraintsParam = "ОписаниеОграничений";
inline constexpr const char* kContextParam = "Контекст";
// The system layer listing layers whose "$Layer.FacialAccCls" is left out
// of the cache key.
inline constexpr const char* kGeneralizedFacialAccLayersAlias = "Платформа.СлоиСОбобщеннымиЛицевымиСчетами";

// The controller that empties the caches of the process.
inline constexpr const char* kCacheThrowDownController = "Платформа.Слои.СброситьКэш";

// Seams of the cache. Process-wide; they survive FreeGlobalVars.
struct TLayerCacheHooks {
  // Completes a context in place with the data version a layer that uses
  // versions reads ("$Version.ВерсияДанных"); the data access fills it.
  // Unset: a layer using versions cannot be cached, and asking for one
  // raises naming the seam.
  std::function<void(ILayer& prototype, IVariables& context)> PrepareVersionParams;
};
TLayerCacheHooks& LayerCacheHooks();

// The error of the cache reset when the project offers no LayersMan.
inline constexpr const char* kNoLayersManMessage = "модуль TaxLayersLinear: не могу получить интерфейс ILayerMan";

// Empties every cache of the process: the object factory (and with it the
// system-layers entity manager) and the named object "LayersEntityManager"
// (their errors are swallowed), then the layers manager's descriptions
// (RefreshCache) and those of the LayersMan the manager's project offers.
// Raises kNoLayersManMessage when the project offers none; a failure of the
// manager's refresh is raised after the LayersMan was refreshed.
// Registered as "Платформа.Слои.СброситьКэш".
class TLayerEntityManagerCacheThrowDownController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// Registers the controller above in "System.Controllers".
void InitModule_uLayerEntityControllers();

// Refreshes its cache; connected to the save and cancel events of layers
// whose unsaved records were merged.
class TRefreshLayerCacheController : public TBaseObject, public virtual IController {
 public:
  explicit TRefreshLayerCacheController(TLayerCache* cache) : cache_(cache) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override { cache_ = nullptr; }

 private:
  TLayerCache* cache_;  // not counted: the cache owns the controller
};

class TLayerCache : public TBaseObject {
 public:
  // manager: the owning manager (not counted; the manager finalizes its
  // caches before it goes).
  TLayerCache(TLayersEntityManagerImpl* manager, TExternalLayersRef externalLayers, TLayerOptions options,
              std::string alias);
  ~TLayerCache() override;

  // The layer for the context, created by the manager's InitLayer and
  // opened with the key's values when missing. Merges the external layers
  // first (once after each refresh) and the inserted records of the layers
  // with unsaved changes into the answer.
  Ptr<ILayer> GetLayer(const Ptr<IVariables>& context);
  // The layer stored under a key over the context as it stands; nothing is
  // created. Nil when not stored.
  Ptr<ILayer> FindLayer(const Ptr<IVariables>& context);
  // Stores the layer under a key over the context as it stands.
  void PutLayer(const Ptr<IVariables>& context, const Ptr<ILayer>& layer);
  const std::string& GetLayerAlias() const { return alias_; }
  // Merges the records of a layer registered from outside into the layer
  // of its context (made empty when missing): records whose "ID" the
  // target lacks are appended as unmodified records.
  void AppendData(const Ptr<ILayer>& source);
  // A new list of the entities of the records of the context's layer that
  // the layer's constraint conditions select (matched in memory; the
  // dataset's filter, filtered state and current record come back, also
  // when gathering fails).
  Ptr<IList> SelectData(const Ptr<IVariables>& context);
  // Keeps the stub's layer among the layers with unsaved changes (its save
  // and cancel refresh the cache), then refreshes the cache.
  void NotifyUnsavedChanges(ILayerStub* stub);
  void SetLayerOptions(TLayerOptions options) { options_ = options; }
  TLayerOptions GetLayerOptions() const { return options_; }
  // Drops every layer (layers used elsewhere live on); the statistics stay.
  void Refresh();
  // Refreshes when the layer's table changed since the statistics were
  // read (or when they never were).
  void RefreshIfNeeded();
  bool Initialized() const { return initialized_; }

  // Inspection.
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  bool StatisticsLoaded() const { return statsLoaded_; }
  double LastUpdateDate() const { return lastUpdate_; }
  int RecordCount() const { return recordCount_; }
  int UnsavedCount() const { return static_cast<int>(unsaved_.size()); }

  // The key of a context: a new variables object with the values that
  // count (see the header comment); layer values left out on request. For
  // a layer that uses versions the context is first completed with the
  // data version (LayerCacheHooks().PrepareVersionParams). baseNeeded, when
  // given, is set to -1 when a "$Layer." value names a field of role 3 or
  // 4 (read from a wider base layer and narrowed in memory), else 0.
  Ptr<IVariables> KeyOf(IVariables* context, bool withLayerValues, int* baseNeeded = nullptr);

  // The filter text of a layer's context: "$EntityManager.ФильтрПоКонтексту"
  // of its context when there, else the text of the condition its
  // constraint handlers give (stored there for the next time).
  static std::string GetFilterByContext(ILayer& layer);

 protected:
  void DoFinalize() override;
  // The layer for a key: InitLayer, then Open with the key's values and
  // "$Filter.ОтключитьПостФильтрацию" = 1. With a base layer: opened empty
  // with the caller's context, filled with the base layer's records and
  // narrowed by its constraint conditions in memory.
  virtual Ptr<ILayer> CreateNewLayer(IVariables* key, ILayer* base = nullptr, IVariables* context = nullptr);
  // Reads the largest UpdateDate and the row count of the table of the
  // first stored layer; a failing statement leaves the values as they were.
  virtual void LoadStatistics();

 private:
  struct Entry {
    Ptr<TVariablesObject> key;  // nil: the empty context
    Ptr<ILayer> layer;
  };
  Entry* find(TVariablesObject* key);
  void store(Ptr<TVariablesObject> key, const Ptr<ILayer>& layer);
  void ensureInitialized();
  void applyUnsaved(ILayer& target, ILayer& unsaved);
  void disconnect(ILayer& layer);
  bool facialAccClsLeftOut();
  Ptr<ILayer> prototype();
  Ptr<IList> gather(ILayer& layer);
  Ptr<IController> refreshController();

  TLayersEntityManagerImpl* manager_;
  TExternalLayersRef external_;
  TLayerOptions options_;
  std::string alias_;
  std::vector<Entry> layers_;
  std::vector<Ptr<ILayerStub>> unsaved_;
  Ptr<TRefreshLayerCacheController> refresh_;
  bool initialized_ = false;
  bool statsLoaded_ = false;
  double lastUpdate_ = 0;
  int recordCount_ = 0;
};

}  // namespace vt
