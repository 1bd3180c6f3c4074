/*
 * Keeps the opened layers of one alias, each under a key made from the context values that change
 * what the layer reads. GetLayer looks up or opens the layer, then merges the inserted records of
 * layers with pending updates into the answer; SelectData builds on it and returns the record
 * adapters. Refresh drops the cached layers, and the next GetLayer rebuilds them on demand,
 * starting with the external layers. RefreshIfNeeded decides whether to do so by comparing the
 * table's latest update date and row count with the remembered ones. A separate controller empties
 * the caches of the factory, the layers manager and the project's LayersMan.
 */
#include "lib/layer/LayerCache.h"

#include <algorithm>
#include <array>
#include <exception>
#include <unordered_set>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerRowsTally.h"
#include "lib/handbooks/RecordMatch.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayerTexts.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SystemFields.h"
#include "platform/automation/Dispatch.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Context values other than "$Layer." ones that change what a layer reads.
constexpr std::array<const char*, 7> kKeyNames = {
    "$Version.ВерсияДанных",
    "$System.ИмяВнешнейБД",
    "$System.АлиасХранимогоСправочника",
    "ПоказыватьНеутвержденныеДокументыВСправочнике",
    "$BudgetRef",
    "$FacialAccRights.Disable",
    "$System.ЗаменаВнешнейБД",
};
// Names with this prefix are handled apart from kKeyNames: KeyOf cuts the prefix off and looks up
// the rest as a field name, so "$Layer.Foo" is tested as field "Foo".
constexpr std::string_view kLayerPrefix = "$Layer.";
constexpr const char* kIdColumn = "ID";

// The match is exact, case included. A context name that is neither listed here nor prefixed with
// "$Layer." is left out of the key, so contexts that differ only in such a name share one cached
// layer.
bool IsKeyName(const std::string& name) {
  return std::any_of(kKeyNames.begin(), kKeyNames.end(), [&](const char* n) { return name == n; });
}

// Pairs of (source column, target column) for the target layer's fields of
// role below 5 that both record stores have.
std::vector<std::pair<TSector*, TSector*>> CopyPlan(ILayer& target, TStaticSet& source) {
  // Columns are paired by name, so the two stores may order them differently. The pointers belong
  // to these two stores, so a plan must not be used with another pair.
  std::vector<std::pair<TSector*, TSector*>> plan;
  Ptr<ILayerDescription> d = target.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = target.GetData();
  if (!fields || !data) return plan;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetFieldRole() >= 5) continue;
    const std::string name = fields->GetFieldName();
    TSector* from = source.Relation().FindSector(name);
    TSector* to = data->Relation().FindSector(name);
    if (from && to) plan.emplace_back(from, to);
  }
  return plan;
}

// Texts of the "ID" column of every record of the store.
std::unordered_set<std::string> Ids(TStaticSet& data) {
  // The texts let callers skip records the store already holds. A store without the column gives
  // an empty set, and then nothing counts as already present.
  std::unordered_set<std::string> ids;
  TRelation& r = data.Relation();
  TSector* id = r.FindSector(kIdColumn);
  if (!id) return ids;
  for (int i = 0; i < r.RecordCount(); ++i) ids.insert(id->GetBufString(r.Buffer(i)));
  return ids;
}

// Appends a copy of a source record to the target's store as an unmodified
// record (merged records are never written by the target's save).
void CopyRecord(TStaticSet& target, TRecordBuffer from, const std::vector<std::pair<TSector*, TSector*>>& plan) {
  TRecordBuffer to = target.AppendBuffer(usUnmodified);
  for (auto& [s, t] : plan) s->CopyTo(from, *t, to);
}

// The condition the layer's constraint handlers give for a context (nil
// when none answered).
Ptr<IDocCondition> ConstraintCondition(ILayer& layer, const Ptr<IVariables>& context) {
  // The handlers get the event and the layer's context parameters in one bag and answer by putting
  // a value under kResultParam. A missing value, a value that is no interface and a null interface
  // all count as no answer.
  auto event = Make<TConditionEvent>(Ptr<IInterface>(&layer), context, 0);
  Ptr<IParamValues> bag = NewParams({{kConstraintsParam, Variant(Ptr<IInterface>(event.get()))},
                                     {kContextParam, Variant(layer.GetContextParams())}});
  layer.FireEvent(kGetLayerConstraintsEvent, bag.get());
  if (!bag->CheckValue(kResultParam)) return nullptr;
  Variant result = bag->Get_Value(kResultParam);
  if (!result.IsInterface() || !result.InterfaceRaw()) return nullptr;
  return QueryItf<IDocCondition>(result.AsInterface(), "IDocCondition");
}

}  // namespace

// The hooks are created on the first call and shared by the whole program through this reference.
// PrepareVersionParams has to be set before a layer that uses data versions is asked for with a
// context, since KeyOf throws otherwise.
TLayerCacheHooks& LayerCacheHooks() {
  static TLayerCacheHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------

void TLayerEntityManagerCacheThrowDownController::Perform(IParamValues*) {
  try {
    ObjectFactory().Refresh();
    if (Ptr<IRefreshable> m = ObjectFactory().GetObjectAs<IRefreshable>(kLayersEntityManagerName)) m->Refresh();
  } catch (...) {
    // Emptying the factory's caches never stops the caller.
  }
  // The layers manager reloads its descriptions. A failure is not taken
  // for success: stale descriptions would stay unnoticed. It is raised
  // after the library's LayersMan had its turn.
  std::exception_ptr failed;
  if (Ptr<TLayersManager> manager = FindLayersManager()) {
    try {
      manager->RefreshCache();
    } catch (...) {
      failed = std::current_exception();
    }
  }
  Ptr<IDispatch> layersMan = ProjectLayersManDispatch();
  if (!layersMan) {
    // The missing LayersMan is what gets raised below, so the earlier failure would be lost if it
    // were not logged here.
    if (failed) LogEvent("TLayerManagerCacheThrowDownController: обновление кэша менеджера слоёв не удалось", llError, 0);
    throw Exception(kNoLayersManMessage);
  }
  DispCall(layersMan.get(), "RefreshCache", {});
  if (failed) std::rethrow_exception(failed);
}

void InitModule_uLayerEntityControllers() {
  RegisterController(kCacheThrowDownController, Make<TLayerEntityManagerCacheThrowDownController>());
}

namespace {
// The constant exists for its initializer: the comma expression hands over the init routine during
// static initialization and then yields true. The controller itself is registered when that
// routine runs.
const bool kRoutineSetLayerCache =
    (SetModuleInitRoutine("uLayerEntityControllers", &InitModule_uLayerEntityControllers), true);
}  // namespace

// ---------------------------------------------------------------------------

void TRefreshLayerCacheController::Perform(IParamValues*) {
  // Runs when a connected unsaved layer saves or cancels its changes. The cached layers may hold
  // merged copies of its records, so they are dropped; GetLayer later removes the stub once the
  // layer has no updates pending.
  if (cache_) cache_->Refresh();
}

// ---------------------------------------------------------------------------

TLayerCache::TLayerCache(TLayersEntityManagerImpl* manager, TExternalLayersRef externalLayers, TLayerOptions options,
                         std::string alias)
    : manager_(manager),
      external_(externalLayers ? std::move(externalLayers) : std::make_shared<TExternalLayers>()),
      options_(options),
      alias_(std::move(alias)) {}

// An exception leaving a destructor would end the program, so a failure of the cleanup is
// swallowed here.
TLayerCache::~TLayerCache() {
  try {
    Finalize();
  } catch (...) {
  }
}

// The order matters: disconnect needs refresh_, so the layers are detached before the controller
// is finalized and released. The unsaved count is lowered by the list's size before the list is
// cleared, which undoes the +1 noted for each stub still in it. With manager_ null, CreateNewLayer
// throws from then on.
void TLayerCache::DoFinalize() {
  for (auto& stub : unsaved_) {
    if (Ptr<ILayer> layer = stub ? stub->GetLayer() : nullptr) disconnect(*layer);
  }
  NoteUnsavedLayers(-static_cast<int>(unsaved_.size()));
  unsaved_.clear();
  if (refresh_) {
    refresh_->Finalize();
    refresh_.reset();
  }
  layers_.clear();
  NoteSystemEntitiesChange();
  manager_ = nullptr;
  TBaseObject::DoFinalize();
}

// One controller, made on first use, serves all unsaved layers. Disconnect must pass the same
// object that was connected, so it is kept in refresh_.
Ptr<IController> TLayerCache::refreshController() {
  if (!refresh_) refresh_ = Make<TRefreshLayerCacheController>(this);
  return Ptr<IController>(refresh_.get());
}

void TLayerCache::disconnect(ILayer& layer) {
  if (!refresh_) return;
  Ptr<IController> c(refresh_.get());
  layer.DisconnectController(kAfterSaveChangesEvent, c);
  layer.DisconnectController(kAfterCancelChangesEvent, c);
}

// ---------------------------------------------------------------------------
// Keys

bool TLayerCache::facialAccClsLeftOut() {
  // True when the system list names this alias; KeyOf then drops "$Layer.FacialAccCls", and
  // contexts differing only in that value share one layer. Without a system manager or its list
  // the value stays in the key.
  Ptr<ILayersEntityManager> system = SystemLayersEntityManager();
  if (!system) return false;
  Ptr<ILayerEntityListEx> list = system->GetEntities(kGeneralizedFacialAccLayersAlias);
  if (!list) return false;
  // The alias is compared as a value, never spliced into a filter text.
  Ptr<IList> found = list->MatchList("АлиасСлоя", alias_);
  return found && found->Count() > 0;
}

Ptr<ILayer> TLayerCache::prototype() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) return nullptr;
  // With no prototype KeyOf still builds a key, but without the version preparation and without
  // asking for a base layer.
  try {
    return manager->GetLayerPrototype(Variant(alias_));
  } catch (const std::exception&) {
    // An alias the manager does not know is reported by InitLayer.
    return nullptr;
  }
}

// Builds the cache key from a context. With withLayerValues false, no "$Layer." value enters it,
// which gives the key of the base layer. baseNeeded becomes -1 when a kept value belongs to a
// field of role 3 or 4 of a layer that is not calculated; GetLayer then fills the layer from the
// base instead of opening it by its own key.
Ptr<IVariables> TLayerCache::KeyOf(IVariables* context, bool withLayerValues, int* baseNeeded) {
  Ptr<IVariables> key = CoVariables::Create();
  Ptr<ILayer> proto = prototype();
  Ptr<ILayerDescription> description = proto ? proto->GetDescription() : nullptr;
  if (context && description && description->GetUseVersions()) {
    if (!LayerCacheHooks().PrepareVersionParams)
      throw Exception("TLayerCache.CreateKeyByContext: слой " + alias_ +
                      " использует версии данных, а PrepareVersionParams не задан");
    // Gets the caller's context itself, not a copy, and runs before the loop, so values it sets
    // there can still enter the key.
    LayerCacheHooks().PrepareVersionParams(*proto, *context);
  }
  if (baseNeeded) *baseNeeded = 0;
  if (!context) return key;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  const bool calculated = proto && proto->IsCalculatedLayer();
  for (int i = 0; i < context->Count(); ++i) {
    const std::string name = context->NameAt(i);
    if (name.compare(0, kLayerPrefix.size(), kLayerPrefix) != 0) {
      if (IsKeyName(name)) key->SetValue(name, context->ValueAt(i));
      continue;
    }
    if (SameText(name, "$Layer.FacialAccCls") && facialAccClsLeftOut()) continue;
    if (!withLayerValues || SameText(name, "$Layer.LayerRef")) continue;
    Variant value = context->ValueAt(i);
    // Interface values stay out of the key, so they cannot tell two cached layers apart.
    if (value.IsInterface()) continue;
    key->SetValue(name, value);
    if (baseNeeded && fields && !calculated && fields->Find(name.substr(kLayerPrefix.size()))) {
      const int role = fields->GetFieldRole();
      if (role == 3 || role == 4) *baseNeeded = -1;
    }
  }
  return key;
}

// A null key stands for the empty context and matches only the entry stored with a null key. The
// hash codes are compared first, and Equals settles a collision. The result points into layers_,
// so it must not be used after store or Refresh has changed the list.
TLayerCache::Entry* TLayerCache::find(TVariablesObject* key) {
  for (auto& e : layers_) {
    if (!e.key && !key) return &e;
    if (e.key && key && e.key->HashCode() == key->HashCode() && e.key->Equals(key)) return &e;
  }
  return nullptr;
}

// An entry with an equal key gets the new layer in place, so a key never stands twice in the list.
void TLayerCache::store(Ptr<TVariablesObject> key, const Ptr<ILayer>& layer) {
  NoteSystemEntitiesChange();
  if (Entry* e = find(key.get())) {
    e->layer = layer;
    return;
  }
  layers_.push_back({std::move(key), layer});
}

// ---------------------------------------------------------------------------
// Layers

void TLayerCache::ensureInitialized() {
  if (initialized_) return;
  // Copies: AppendData may reach the manager, which shares the list.
  TExternalLayers stubs = *external_;
  // Stubs whose layer is gone are removed from the list shared with the manager, while the loop
  // below walks the copy and skips them itself.
  external_->erase(std::remove_if(external_->begin(), external_->end(),
                                  [](const Ptr<ILayerStub>& s) { return !s || s->LayerGone(); }),
                   external_->end());
  for (auto& stub : stubs) {
    if (!stub || stub->LayerGone()) continue;
    if (Ptr<ILayer> layer = stub->GetLayer()) AppendData(layer);
  }
  // Set last: if merging throws, the flag stays false and the next GetLayer tries again.
  initialized_ = true;
}

// Makes a layer in one of two ways. With a base, it starts empty, takes the caller's context and
// the base's records, and is narrowed by the constraints filter controller. Without one, it is
// opened with the key's values as its context. Neither way stores the layer; that is left to the
// caller.
Ptr<ILayer> TLayerCache::CreateNewLayer(IVariables* key, ILayer* base, IVariables* callerContext) {
  if (!manager_) throw Exception("TLayerCache.CreateNewLayer: кэш слоя " + alias_ + " уже освобождён");
  Ptr<ILayer> layer = manager_->InitLayer(alias_);
  if (base) {
    layer->OpenEmpty();
    if (callerContext) layer->GetContextParams()->Assign(callerContext);
    TStaticSet* to = layer->GetData();
    TStaticSet* from = base->GetData();
    if (to && from && from->Active()) {
      // The view is changed only for the pumping and must be put back on both paths, normal and
      // throwing. The records go in as unmodified, so they do not count as changes of the new
      // layer.
      to->PushView();
      try {
        to->ResetView(30);
        to->PumpData(*from, usUnmodified);
      } catch (...) {
        to->PopView();
        throw;
      }
      to->PopView();
    }
    Ptr<IParamValues> bag = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}});
    CreateController(kApplyConstraintsFilterController)->Perform(bag.get());
    return layer;
  }
  // The parameter below is set on a separate set of variables, so it does not become part of the
  // caller's key.
  Ptr<IVariables> context = CoVariables::Create();
  if (key) context->Assign(key);
  context->SetValue(kNoPostFilterParam, 1);
  layer->Open(context, true);
  return layer;
}

namespace {
// The connection of the layers manager, whose reads a cached layer's open
// and its statistics share (one transaction, one state of the database).
Ptr<TDatabase> managerDatabase() {
  Ptr<TLayersManager> m = FindLayersManager();
  Ptr<TQueryManager> qm = m ? m->GetQueryManager() : nullptr;
  return qm ? qm->Database() : nullptr;
}
}  // namespace

// Finds or creates the layer for a context, then brings it up to date with the unsaved layers. A
// null or empty context uses the null key. Suppose "$Layer.X" names a field of role 3: a request
// with X=5 opens and stores the base under a key without X, then fills a second layer from it; a
// later request with X=6 finds that base and fills its own layer without opening the base again.
Ptr<ILayer> TLayerCache::GetLayer(const Ptr<IVariables>& context) {
  const Ptr<TDatabase> db = managerDatabase();
  // Lives until the method returns, so opening the layers and loading the statistics below fall
  // under the same shared reads.
  TSharedReads sharing(db.get());
  ensureInitialized();
  Ptr<ILayer> answer;
  bool missed = false;
  if (context && context->Count() > 0) {
    int baseNeeded = 0;
    auto key = Make<TVariablesObject>(KeyOf(context.get(), true, &baseNeeded));
    if (Entry* e = find(key.get())) answer = e->layer;
    if (!answer) {
      missed = true;
      Ptr<ILayer> base;
      if (baseNeeded == -1) {
        auto baseKey = Make<TVariablesObject>(KeyOf(context.get(), false));
        if (Entry* e = find(baseKey.get())) base = e->layer;
        if (!base) {
          base = CreateNewLayer(baseKey->Variables().get());
          store(baseKey, base);
        }
        if (baseKey->Equals(key.get())) answer = base;
      }
      if (!answer) {
        answer = CreateNewLayer(key->Variables().get(), base.get(), context.get());
        store(key, answer);
      }
    }
  } else if (Entry* e = find(nullptr)) {
    answer = e->layer;
  } else {
    answer = CreateNewLayer(nullptr);
    store(nullptr, answer);
    missed = true;
  }
  // Has to come after store, because the statistics are taken through the first entry of layers_.
  if (missed && !statsLoaded_) LoadStatistics();

  // The merge runs on a cache hit too, since an unsaved layer may have gained records since the
  // last call. The index stays put after an erase because the next stub moves into the freed
  // place.
  for (std::size_t i = 0; i < unsaved_.size();) {
    Ptr<ILayer> layer = unsaved_[i] ? unsaved_[i]->GetLayer() : nullptr;
    if (!layer) {
      unsaved_.erase(unsaved_.begin() + static_cast<std::ptrdiff_t>(i));
      NoteUnsavedLayers(-1);
      continue;
    }
    if (layer->GetUpdatesPending()) {
      if (layer != answer) applyUnsaved(*answer, *layer);
      ++i;
    } else {
      disconnect(*layer);
      unsaved_.erase(unsaved_.begin() + static_cast<std::ptrdiff_t>(i));
      NoteUnsavedLayers(-1);
    }
  }
  return answer;
}

// Only looks up and never creates. The context serves as the key as it stands, without KeyOf's
// selection, so a name that KeyOf would drop prevents a match here.
Ptr<ILayer> TLayerCache::FindLayer(const Ptr<IVariables>& context) {
  if (context && context->Count() > 0) {
    auto key = Make<TVariablesObject>(context);
    Entry* e = find(key.get());
    return e ? e->layer : nullptr;
  }
  Entry* e = find(nullptr);
  return e ? e->layer : nullptr;
}

// The context becomes the key unchanged, without KeyOf's selection. The layer is stored first
// because LoadStatistics needs an entry to read through.
void TLayerCache::PutLayer(const Ptr<IVariables>& context, const Ptr<ILayer>& layer) {
  store(context ? Make<TVariablesObject>(context) : nullptr, layer);
  if (!statsLoaded_) LoadStatistics();
}

// Merges a layer's records into the cached layer with the same key, creating an empty one if there
// is none. Records whose ID the target already has are skipped, so its own version wins. Without a
// manager no new target can be made and the source is passed over.
void TLayerCache::AppendData(const Ptr<ILayer>& source) {
  if (!source || !source->GetData()) return;
  auto key = Make<TVariablesObject>(KeyOf(source->GetContextParams().get(), true));
  Ptr<ILayer> target;
  if (Entry* e = find(key.get())) target = e->layer;
  if (!target) {
    if (!manager_) return;
    target = manager_->LayerSource()->CreateLayer(alias_, options_);
    if (!target) return;
    target->OpenEmpty();
    target->GetContextParams()->Assign(key->Variables().get());
    store(key, target);
  }
  // The source may itself be the cached layer; appending it to itself would grow the store being
  // read.
  if (target == source) return;
  TStaticSet& from = *source->GetData();
  TStaticSet& to = *target->GetData();
  if (!to.Active()) to.Open();
  auto plan = CopyPlan(*target, from);
  auto have = Ids(to);
  TRelation& r = from.Relation();
  TSector* id = r.FindSector(kIdColumn);
  const int count = r.RecordCount();
  for (int i = 0; i < count; ++i) {
    TRecordBuffer buf = r.Buffer(i);
    if (id && have.count(id->GetBufString(buf))) continue;
    CopyRecord(to, buf, plan);
  }
  // Records are appended at the end, so a store with index fields needs its order checked
  // afterwards.
  if (!to.IndexFieldNames().empty()) to.CheckDataOrder();
}

// Merges only inserted records; edits and deletions in the unsaved layer are not carried over. A
// record must pass the target's filter and have an ID not yet present. GetLayer repeats this on
// each call, and the ID check is what keeps a second pass from adding the same record again.
void TLayerCache::applyUnsaved(ILayer& target, ILayer& unsaved) {
  TStaticSet* to = target.GetData();
  TStaticSet* from = unsaved.GetData();
  if (!to || !from || !to->Active()) return;
  auto plan = CopyPlan(target, *from);
  // Only the records the target's own constraints allow are merged.
  std::unique_ptr<TRecordMatchObjectByFilter> match;
  const std::string filter = GetFilterByContext(target);
  if (!filter.empty()) match = std::make_unique<TRecordMatchObjectByFilter>(*from, filter);
  auto have = Ids(*to);
  TSector* id = from->Relation().FindSector(kIdColumn);
  bool appended = false;
  for (const auto& entry : from->UpdateLog()) {
    if (entry.Kind != ukInserted) continue;
    if (match && !match->RecordMatch(entry.After)) continue;
    if (id) {
      std::string value = id->GetBufString(entry.After);
      if (have.count(value)) continue;
      // Noted at once, so that a second inserted record with the same ID in this log is skipped as
      // well.
      have.insert(value);
    }
    CopyRecord(*to, entry.After, plan);
    appended = true;
  }
  if (appended && !to->IndexFieldNames().empty()) to->CheckDataOrder();
}

void TLayerCache::NotifyUnsavedChanges(ILayerStub* stub) {
  if (!stub) return;
  Ptr<ILayerStub> s(stub);
  // A stub is listed once, so its controllers are connected once and the unsaved count rises by
  // one, however often it reports changes.
  if (std::find(unsaved_.begin(), unsaved_.end(), s) == unsaved_.end()) {
    unsaved_.push_back(s);
    NoteUnsavedLayers(1);
    if (Ptr<ILayer> layer = stub->GetLayer()) {
      Ptr<IController> c = refreshController();
      layer->ConnectController(kAfterSaveChangesEvent, c);
      layer->ConnectController(kAfterCancelChangesEvent, c);
    }
  }
  // Done for a known stub too: layers built earlier may hold copies of records that have changed
  // since.
  Refresh();
}

// ---------------------------------------------------------------------------
// Selection

std::string TLayerCache::GetFilterByContext(ILayer& layer) {
  Ptr<IVariables> params = layer.GetContextParams();
  // The text is remembered in the layer's own context parameters, even when empty, so the handlers
  // are not asked again while it stays there. Without parameters they are asked each time.
  if (params && params->Has(kContextFilterParam)) return params->Value(kContextFilterParam).AsString();
  Ptr<IDocCondition> condition = ConstraintCondition(layer, params);
  const std::string text = condition ? GetFilterText(condition.get()) : std::string();
  if (params) params->SetValue(kContextFilterParam, text);
  return text;
}

// Collects an adapter for each record the store currently shows, so a filter set by SelectData
// limits the result. The adapters are taken at the cursor, which is why the loop moves it;
// position and update state are restored on both paths. A store that is not active gives an empty
// list.
Ptr<IList> TLayerCache::gather(ILayer& layer) {
  Ptr<IList> out = Make<TArrayList>();
  Ptr<ILayerEntityListEx> list = Query<ILayerEntityListEx>(layer.GetEntityList());
  TStaticSet* data = layer.GetData();
  if (!list || !data || !data->Active()) return out;
  TBookmark bookmark = data->GetBookmark();
  data->BeginUpdate();
  try {
    for (data->First(); !data->Eof(); data->Next()) out->Add(Variant(list->GetCurrentRecordAdapter()));
  } catch (...) {
    if (data->BookmarkValid(bookmark)) data->GotoBookmark(bookmark);
    data->EndUpdate();
    throw;
  }
  if (data->BookmarkValid(bookmark)) data->GotoBookmark(bookmark);
  data->EndUpdate();
  return out;
}

// Filters the cached layer's own store for the time of the gathering. That store is shared by
// everyone who got this layer, so its filter, position and update state must be back as they were
// before returning or throwing. With no condition the records are gathered as they stand.
Ptr<IList> TLayerCache::SelectData(const Ptr<IVariables>& context) {
  Ptr<ILayer> layer = GetLayer(context);
  Ptr<IDocCondition> condition = ConstraintCondition(*layer, context);
  TStaticSet* data = layer->GetData();
  if (!condition || !data || !data->Active()) return gather(*layer);
  const std::string filter = GetFilterText(condition.get());
  const std::string savedFilter = data->Filter();
  const bool savedFiltered = data->Filtered();
  TBookmark bookmark = data->GetBookmark();
  data->BeginUpdate();
  auto restore = [&] {
    // The filter is put back before the bookmark, since the remembered record may be hidden by the
    // temporary filter.
    data->SetFilter(savedFilter);
    data->SetFiltered(savedFiltered);
    if (data->BookmarkValid(bookmark)) data->GotoBookmark(bookmark);
    data->EndUpdate();
  };
  Ptr<IList> out;
  try {
    data->SetFilter(filter);
    data->SetFiltered(true);
    out = gather(*layer);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return out;
}

// ---------------------------------------------------------------------------
// Staleness

void TLayerCache::Refresh() {
  // Layers already handed out live on with their holders; the cache just forgets them. The unsaved
  // stubs and the statistics are kept, and clearing initialized_ makes the next GetLayer merge the
  // external layers again.
  layers_.clear();
  NoteSystemEntitiesChange();
  initialized_ = false;
}

// Takes the newest update date and the row count through the first cached layer. An empty cache or
// a calculated layer leaves the old figures untouched. For a layer data table only the rows of
// this layer's identifier count, otherwise the whole table does.
void TLayerCache::LoadStatistics() {
  if (layers_.empty()) return;
  Ptr<ILayer> layer = layers_.front().layer;
  if (!layer || layer->IsCalculatedLayer()) return;
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerCustomizer> customizer = layer->GetCustomizer();
  if (!d || !customizer) return;
  const std::string table = d->GetTableName();
  const bool layerData = IsTableOfLayerDataClass(table);
  try {
    Ptr<IInterface> qm = customizer->GetQueryManager();
    // A customizer without a query manager of its own reads through the
    // layers manager's.
    if (!qm)
      if (Ptr<TLayersManager> m = FindLayersManager()) qm = Ptr<IInterface>(m->GetQueryManager().get());
    if (!qm) return;
    // The layer's rows just read in the transaction that still runs (and
    // wrote nothing since) count what the statement would count.
    if (layerData)
      if (Ptr<TQueryManager> own = Query<TQueryManager>(qm))
        if (Ptr<TDatabase> db = own->Database()) {
          TDatabase::TReadTally tally;
          if (db->FindReadTally(LayerRowsTallyKey(SqlTableName(table), layer->GetLayerID()), tally)) {
            if (tally.HasLargest && tally.Largest != 0) lastUpdate_ = tally.Largest;
            recordCount_ = static_cast<int>(tally.Rows);
            statsLoaded_ = true;
            return;
          }
        }
    auto stats = Make<TStaticSet>();
    // The table name stands only as a checked identifier; the layer's
    // identifier is bound, so that one statement serves every layer.
    if (layerData) stats->GetSQLParams()->SetAsInteger("pStatsLayerRef", layer->GetLayerID());
    stats->SetSQL("[PumpData]{ SELECT max(UpdateDate) dt,count(*) cnt FROM " + SqlTableName(table) + " WHERE " +
                  (layerData ? "(LayerRef=~pStatsLayerRef)" : "(1=1)") + " }");
    stats->SetQueryManager(qm);
    stats->Open();
    if (stats->RecordCount() > 0 && stats->FieldCount() >= 2) {
      stats->First();
      const double date = stats->Fields(0)->IsNull() ? 0 : stats->Fields(0)->AsFloat();
      // With no rows max(UpdateDate) is null, and the earlier date is kept. If 12 rows drop to 0,
      // it is the count that shows the change.
      if (date != 0) lastUpdate_ = date;
      recordCount_ = stats->Fields(1)->AsInteger();
      statsLoaded_ = true;
    }
  } catch (const std::exception& e) {
    LogEvent("TLayerCache.GetLayerStats: " + alias_ + ": " + e.what(), llWarning, 0);
  }
}

// Without earlier figures there is nothing to compare, so the cache is dropped outright. Otherwise
// the old figures are copied first, because LoadStatistics overwrites the fields.
void TLayerCache::RefreshIfNeeded() {
  if (!statsLoaded_) {
    Refresh();
    return;
  }
  const double date = lastUpdate_;
  const int count = recordCount_;
  bool stale = false;
  try {
    LoadStatistics();
    // The small margin absorbs rounding in the floating-point date: 100.0 against 100.0000005 is
    // not stale, against 100.00001 it is. Any difference in count is enough alone, so deleted rows
    // are noticed even when the newest date stays the same.
    stale = date + 0.000001 < lastUpdate_ || count != recordCount_;
  } catch (...) {
    stale = true;
  }
  if (stale) Refresh();
}

}  // namespace vt
