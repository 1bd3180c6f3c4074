#include "lib/layer/LayersManager.h"
#include "lib/layer/NearestAliases.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/dataset/FieldWrite.h"
#include "lib/layer/UnsetSlots.h"

#include "lib/layer/AppliedTypes.h"
#include "lib/layer/EnumStore.h"

#include <cstdio>

#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/ComponentReplacement.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/InitializationLibraries.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/text/NearestNames.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The index folds the aliases itself (UpperCase): the engine is not asked to.
constexpr const char* kAliasIndexQuery = "select ID, Alias as TextAlias from Vozadi";
// Whether the store holds a layer of the alias (as the index folds it).
constexpr const char* kAliasProbeQuery =
    "[PumpData] {select first 1 ID from Vozadi where Upper(Alias) = Upper(CAST(~pAlias AS VARCHAR(255)))}";
constexpr const char* kDBTypeQuery =
    "/*$T-*/ select case when '' is null then 1 else 0 end DBType from Single /*$T=*/";
constexpr const char* kLayerConditionsEvent = "ПолучениеОграниченийДляСлоя";

std::atomic<int>& prototypeCounter() {
  static std::atomic<int> counter{-10000};
  return counter;
}

// Copies every row of source into dest (fields matched by name) and leaves
// them unchanged rows.
void copyRows(TStaticSet& source, TStaticSet& dest) {
  std::vector<std::pair<TField*, TField*>> pairs;
  for (int i = 0; i < dest.FieldCount(); ++i) {
    TField* d = dest.Fields(i);
    if (d->Calculated()) continue;
    if (TField* s = source.FindField(d->FieldName())) pairs.emplace_back(s, d);
  }
  for (source.First(); !source.Eof(); source.Next()) {
    dest.Append();
    for (auto& [s, d] : pairs) SetStoredValue(*d, s->Value());
    dest.Post();
  }
  if (dest.CachedUpdates()) dest.CommitUpdates();
  dest.First();
}

Ptr<TStaticSet> copyDataSet(TStaticSet& source) {
  source.CancelRange();
  auto copy = Make<TStaticSet>();
  copy->AssignFields(source);
  copy->Open();
  copyRows(source, *copy);
  return copy;
}

void addIntegerField(TStaticSet& data, const std::string& name) {
  if (data.FindField(name)) return;
  const bool active = data.Active();
  if (active) data.Close();
  auto f = std::make_unique<TIntegerField>();
  f->SetFieldName(name);
  f->SetDisplayLabel(name);
  data.AddField(std::move(f));
}

std::int64_t currentBudgetID() {
  const std::string prop = SystemProperties::Get("Платформа.ТекущийБюджет");
  if (!Trim(prop).empty()) {
    try {
      return std::stoll(Trim(prop));
    } catch (const std::exception&) {
    }
  }
  return GetBudgetForCurrentUser();
}

}  // namespace

std::string NearestAliasesNote(TLayersManager& m, const std::string& alias) {
  // A hint only: the error it is added to stands whatever listing the
  // aliases runs into.
  std::vector<std::string> names;
  try {
    names = m.LayerAliases();
    if (LayersManagerHooks().RegisterLayerAliases)
      for (const std::string& a : LayersManagerHooks().RegisterLayerAliases()) names.push_back(a);
  } catch (const std::exception& e) {
    LogEvent(std::string("NearestAliasesNote: ") + e.what(), llDebug);
    return {};
  }
  for (const std::string& n : names)
    if (SameText(n, alias)) return {};
  const std::vector<std::string> near = NearestNames(alias, names);
  return near.empty() ? std::string() : "; ближайшие: " + Join(near, ", ");
}

TLayersManagerHooks& LayersManagerHooks() {
  static TLayersManagerHooks* hooks = [] {
    auto* h = new TLayersManagerHooks;
    // The standard handlers of every prototype (LayerHandlers.h).
    h->ConnectHelpers = [](TLayersManager&, ILayer& layer) { ConnectHelpers(layer); };
    h->ConnectFixedLineController = [](TLayersManager&, ILayer& layer) { ConnectFixedLineController(layer); };
    h->ConnectLayerHandlers = [](TLayersManager& m, ILayer& layer) { ConnectLayerHandlers(m, layer); };
    h->ConnectDetailController = [](TLayersManager&, ILayer& layer) {
      if (auto* own = dynamic_cast<TLayer*>(&layer)) own->ConnectDetailController();
    };
    // Applied types of the manager (LayersManagerAppliedTypes.cpp).
    h->ChangeAppliedTypes = [](TLayersManager& m, ILayerDescription& d, const std::string& context) {
      m.ChangeAppliedTypesInDescriptor(d, context);
    };
    // Component replacement and customization, settings layers of the
    // block descriptors (ComponentReplacement.h) and the extensions of
    // layer and field descriptions (LayerExtensions.h).
    h->InstallComponentCustomization = &InstallComponentCustomization;
    h->AddContextualPropertiesSources = &AddBlockSettingsSources;
    InstallLayerExtensions();
    return h;
  }();
  return *hooks;
}

// ---------------------------------------------------------------------------
// Start-up and end

TLayersManager::TLayersManager() = default;

TLayersManager::~TLayersManager() = default;

Ptr<TLayersManager> TLayersManager::Create() {
  Ptr<TLayersManager> m(new TLayersManager());
  try {
    m->construct();
  } catch (...) {
    // The manager is registered by now: a failed start-up must not leave a
    // half-built manager for the next caller.
    m->destroy(false);
    throw;
  }
  return m;
}

void TLayersManager::construct() {
  auto& hooks = LayersManagerHooks();
  if (hooks.NewLayerDataAccess) layerAccess_ = hooks.NewLayerDataAccess();
  if (hooks.NewSystemLayerDataAccess) systemAccess_ = hooks.NewSystemLayerDataAccess();
  useCount_ = 0;

  auto self = Ptr<IInterface>(static_cast<IObject*>(this));
  ObjectFactory().RegisterFactory(kLayersManagerName, Make<TRefreshableSingletoneBasedLayersManagerFactory>(self));
  ObjectFactory().RegisterObject(kLayersManagerName, self, false);

  SetSystemLayersEntityManager(hooks.NewSystemLayersEntityManager ? hooks.NewSystemLayersEntityManager(*this)
                                                                  : NewSystemLayersEntityManager(nullptr));
  if (hooks.InstallComponentCustomization) hooks.InstallComponentCustomization(*this);
  refreshHandlerId_ = ObjectFactory().AddRefreshHandler(&SystemEntityManagerRefresh);
  // A field that fails its validation expression shows the message of its
  // applied type's variant for the current user's context.
  SetAppliedTypeByIDLookup([](int appliedTypeId) -> Ptr<ILayerAppliedTypeDetail> {
    Ptr<TLayersManager> m = FindLayersManager();
    return m ? m->GetLayerFieldType(appliedTypeId) : nullptr;
  });
  SetBudgetChangedHandler([](std::int64_t budget) {
    if (Ptr<TLayersManager> m = FindLayersManager()) m->UpdateCurrentBudget(budget);
  });

  // The controller factory reads descriptions only from a store that has
  // them (a store without them describes nothing).
  SetSystemLayerExistsCheck([](const std::string& alias) {
    Ptr<TLayersManager> m = FindLayersManager();
    return !m || !m->GetQueryManager() || m->LayerExists(alias);
  });
  RunModuleInitRoutines(
      [] {
        ObjectFactory().RegisterFactory(kLayersFactoryName, Make<TLayersFactory>());
        ObjectFactory().SetFactoryCaption(kLayersFactoryName, kLayersFactoryCaption);
      },
      [] { return GetSystemType(); });
  TInitializationLibraries libraries("");
  connectingHandlers_ = false;
  RunLastModuleInitRoutine();
}

void TLayersManager::FreeManager() {
  if (--useCount_ <= 0) destroy(true);
}

void TLayersManager::destroy(bool freeGlobals) {
  if (destroyed_) return;
  destroyed_ = true;
  Ptr<TLayersManager> keep(this);  // the registrations may hold the last references
  if (refreshHandlerId_ >= 0) ObjectFactory().RemoveRefreshHandler(refreshHandlerId_);
  refreshHandlerId_ = -1;
  if (ObjectFactory().GetObject(kLayersManagerName).get() == static_cast<IInterface*>(static_cast<IObject*>(this))) {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    ObjectFactory().UnregisterFactory(kLayersManagerName);
  }
  SetBudgetChangedHandler(nullptr);
  Finalize();
  if (freeGlobals) FreeGlobalVars();
}

void TLayersManager::DoFinalize() {
  dropPrototypes();
  layerAccess_.reset();
  systemAccess_.reset();
  if (baseDescription_) baseDescription_->Finalize();
  baseDescription_ = nullptr;
  dropDescriptions();
  const bool bound = static_cast<bool>(project_);
  project_ = nullptr;
  scriptExecutor_ = nullptr;
  aliases_.clear();
  aliasesLoaded_ = false;
  budgetsList_ = nullptr;
  SetMetadataCache(nullptr);
  metadataCache_ = nullptr;
  options_.Refresh();
  if (bound && GetProjectQueryManager() == queryManager_) {
    SetProjectQueryManager(nullptr);
    SetProjectItf(nullptr);
  }
  queryManager_ = nullptr;
  if (Ptr<ILayersEntityManager> em = SystemLayersEntityManager()) {
    SetSystemLayersEntityManager(nullptr);
    if (Ptr<IObject> o = Query<IObject>(em)) o->Finalize();
  }
  TBaseObject::DoFinalize();
}

void TLayersManager::SetProject(Ptr<IProject> project) {
  project_ = project;
  if (!project) return;
  Ptr<TQueryManager> own = ProjectQueryManager(project.get());
  if (!own || !own->Database())
    throw Exception("TLayersManager.SetProject: Не могу получить интерфейс IQueryManager");
  auto qm = Make<TQueryManager>(own->Database());
  qm->SetDialect(own->GetDialect());
  ObjectFactory().RegisterObject(kQueryManagerObjectName, qm, true);
  queryManager_ = qm;
  SetProjectItf(project);
  SetProjectQueryManager(qm);
  if (layerAccess_) layerAccess_->SetQueryManager(qm);
  if (systemAccess_) systemAccess_->SetQueryManager(qm);
  if (LayersManagerHooks().QueryManagerChanged) LayersManagerHooks().QueryManagerChanged(*this, qm);
  // A new database: the alias index and the type probe are read again
  // (rows of run-time prototypes stay).
  aliasesLoaded_ = false;
  dbType_ = -1;

  if (!IsServerKelv()) scriptExecutor_ = project->ScriptExecutor();
  if (IsDBCompatibilityOn()) {
    metadataCache_ = Make<TMetadataCache>();
    SetMetadataCache(metadataCache_);
  }
  bool showParams = false;
  const int level = GetLogLevelForCurrentUser(showParams);
  SetLayerLogLevel(level);
  SetLayerLogShowParams(showParams);
  options_.ReadSuppressCommitProgress();
}

Ptr<IProject> TLayersManager::Project() const { return project_; }
Ptr<TQueryManager> TLayersManager::GetQueryManager() const { return queryManager_; }

void TLayersManager::LoadSystemProperties() { options_.LoadSystemProperties(); }

void TLayersManager::loadPropertiesLayer() {
  Ptr<ILayer> layer;
  CreateSystemLayer(Variant(kPropertiesLayerAlias), layer);
  if (!layer) return;
  if (LayersManagerHooks().OpenSystemLayer)
    LayersManagerHooks().OpenSystemLayer(*this, *layer);
  else
    layer->Open(nullptr, false);
  TStaticSet* data = layer->GetData();
  if (!data) return;
  TField* key = data->FieldByName("Ключ");
  TField* value = data->FieldByName("Значение");
  for (data->First(); !data->Eof(); data->Next()) SystemProperties::Set(key->AsString(), value->AsString());
}

void TLayersManager::addContextualPropertiesSources() {
  if (!LayerExists(kBlockDescriptorsAlias)) return;
  if (LayersManagerHooks().AddContextualPropertiesSources)
    LayersManagerHooks().AddContextualPropertiesSources(*this);
  else
    WarnUnsetSlotOnce("LayersManagerHooks.AddContextualPropertiesSources",
                      "слои настроек дескрипторов блоков не дают контекстных свойств (нет модуля дескрипторов блоков)");
}

// ---------------------------------------------------------------------------
// Aliases

void TLayersManager::loadAliasIndex() {
  // Rows of prototypes registered at run time survive every reading.
  std::multimap<std::string, TAliasRow> kept;
  for (auto& [key, row] : aliases_)
    if (row.ID < 0) kept.emplace(key, row);
  aliases_.clear();
  if (queryManager_) {
    auto ds = Make<TStaticSet>();
    ds->SetQueryManager(queryManager_);
    ds->SetSQL(kAliasIndexQuery);
    ds->Open();
    TField* id = ds->FieldByName("ID");
    TField* text = ds->FieldByName("TextAlias");
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (text->IsNull() || text->AsString().empty()) continue;
      aliases_.emplace(UpperCase(text->AsString()), TAliasRow{id->AsInteger(), text->AsString()});
    }
    ds->Finalize();
    aliasesLoaded_ = true;
  }
  for (auto& [key, row] : kept)
    if (aliases_.find(key) == aliases_.end()) aliases_.emplace(key, row);
}

namespace {

// Whether the store may hold a layer of the alias: false only when a probe
// of one row says it holds none. A text the column cannot hold (not UTF-8,
// control characters) is not sent, nor is anything asked inside a bracket
// of updates of the manager's query manager (a refused statement would mark
// the save as failed): the index is then read as before, as it is when the
// probe fails.
bool StoreMayHaveAlias(const Ptr<TQueryManager>& queryManager, const std::string& alias) {
  if (!queryManager) return false;
  if (queryManager->UpdatesLevel() > 0 || !IsValidUtf8(alias) ||
      std::any_of(alias.begin(), alias.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return true;
  // No stored alias is longer than its column's 255 characters.
  const auto characters = std::count_if(alias.begin(), alias.end(), [](char c) { return (c & 0xC0) != 0x80; });
  if (alias.empty() || characters > 255) return false;
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(queryManager);
  ds->GetSQLParams()->SetAsString("pAlias", alias);
  ds->SetSQL(kAliasProbeQuery);
  bool found = true;
  try {
    ds->Open();
    found = ds->RecordCount() > 0;
  } catch (const std::exception& e) {
    LogEvent(std::string("TLayersManager: the alias probe failed, the index is read again: ") + e.what(), llDebug);
  }
  ds->Finalize();
  return found;
}

}  // namespace

int TLayersManager::GetLayerIDByAlias(const std::string& alias, bool refresh) {
  if (destroyed_) return -1;
  if (!aliasesLoaded_) loadAliasIndex();
  const std::string key = UpperCase(alias);
  auto it = aliases_.find(key);
  if (it != aliases_.end()) return it->second.ID;
  if (!refresh) return -1;
  // The index is read again only when the store has the alias now (added
  // since it was read): the factory asks for every name it makes.
  if (StoreMayHaveAlias(queryManager_, alias)) {
    loadAliasIndex();
    it = aliases_.find(key);
    if (it != aliases_.end()) return it->second.ID;
  }
  // A layer derived at run time is built on its first request, whatever
  // road asks for it.
  if (const auto& build = LayersManagerHooks().BuildDerivedLayer; build && build(*this, alias)) {
    it = aliases_.find(key);
    if (it != aliases_.end()) return it->second.ID;
  }
  return -1;
}

std::vector<std::string> TLayersManager::LayerAliases() {
  if (!aliasesLoaded_) loadAliasIndex();
  std::vector<std::string> out;
  out.reserve(aliases_.size());
  for (auto& [key, row] : aliases_) out.push_back(row.TextAlias);
  return out;
}

Ptr<IList> TLayersManager::GetAllLayerAliases() {
  auto list = Make<TArrayList>();
  for (auto& a : LayerAliases()) list->Add(Variant(a));
  return list;
}

int TLayersManager::resolveKey(const Variant& key, bool refresh) {
  if (key.IsString()) return GetLayerIDByAlias(key.AsString(), refresh);
  return key.AsInt();
}

// ---------------------------------------------------------------------------
// Prototypes

int TLayersManager::GenPrototypeID() { return --prototypeCounter(); }

Ptr<ILayer> TLayersManager::GetPrototypeByID(const Variant& key) {
  if (key.IsString()) {
    const std::string alias = key.AsString();
    for (auto& p : prototypes_) {
      Ptr<ILayerDescription> d = p->GetDescription();
      if (d && SameText(d->GetAlias(), alias)) return p;
    }
    return nullptr;
  }
  const int id = key.AsInt();
  for (auto& p : prototypes_)
    if (p->GetLayerID() == id) return p;
  return nullptr;
}

Ptr<ILayer> TLayersManager::GetLayerPrototype(const Variant& key) {
  if (Ptr<ILayer> p = GetPrototypeByID(key)) return p;
  int id;
  if (key.IsString()) {
    id = GetLayerIDByAlias(key.AsString(), true);
    if (id == -1)
      throw Exception("TLayersManager.AddPrototype: не найдено описание слоя \"" + key.AsString() + "\"" +
                      NearestAliasesNote(*this, key.AsString()));
  } else {
    id = key.AsInt();
  }
  return addPrototype(id);
}

TLayerDescription* TLayersManager::baseDescription() {
  if (!baseDescription_ && queryManager_) {
    auto base = Make<TLayerDescription>(true);
    base->DataSet().SetQueryManager(queryManager_);
    try {
      base->Open(-1);
    } catch (...) {
      base->DataSet().SetQueryManager(nullptr);
      throw;
    }
    base->DataSet().SetQueryManager(nullptr);
    baseDescription_ = base;
    dropDescriptions();
  }
  return baseDescription_.get();
}

namespace {

// The entry of the system layers' descriptions among the layers' own (no
// layer has this identifier: those made at run time count down from -1).
constexpr int kSystemDescriptionsKey = std::numeric_limits<int>::min();

// The descriptions of every system layer (their type's range), read as the
// description of all layers is and kept among the layers' own: dropped
// with them. Nil when they cannot be read (each layer is then read alone).
TLayerDescription* systemDescriptions(std::map<int, Ptr<TLayerDescription>>& kept,
                                      const Ptr<TQueryManager>& queryManager) {
  Ptr<TLayerDescription>& entry = kept[kSystemDescriptionsKey];
  if (!entry) {
    constexpr const char* kSystemLayers = "LayerType between 99000000 and 99999999";
    auto read = Make<TLayerDescription>(true);
    TStaticSet& ds = read->DataSet();
    TStaticSet& fields = read->Fields().DataSet();
    // The text of all layers (or of all their fields) ends with its table.
    auto restrict = [](TStaticSet& set, const char* table, const std::string& tail) {
      std::string sql = set.GetSQL();
      const std::size_t end = sql.rfind('}');
      if (end == std::string::npos || end < std::strlen(table) ||
          sql.compare(end - std::strlen(table), std::strlen(table), table) != 0)
        return false;
      set.SetSQL(sql.insert(end, tail));
      return true;
    };
    ds.SetQueryManager(queryManager);
    try {
      TLayerDescription::BuildQuery(ds, true);
      TLayerFieldsDescription::BuildQuery(fields, true, false);
      // The fields are reached from the system layers through the index of
      // their layer (a condition "in (select ...)" scans every field and
      // looks its layer up); the fields of one layer come in the same order
      // either way (the index keeps equal keys in the order of the rows).
      if (!restrict(ds, "Vozadi", std::string(" where ") + kSystemLayers) ||
          !restrict(fields, "LayerFields",
                    std::string(" join (select ID as SystemLayerID from Vozadi where ") + kSystemLayers +
                        ") SystemLayers on SystemLayers.SystemLayerID = LayerFields.RecordIndex"))
        throw Exception("the descriptions' texts changed");
      read->Open(-1);
    } catch (const std::exception& e) {
      LogEvent(std::string("TLayersManager: the system layers' descriptions are read one by one: ") + e.what(),
               llDebug);
      read->Finalize();
      // The first layer read alone then starts from a fresh extension cache.
      if (LayerDescriptionHooks().DropExtensionCache) LayerDescriptionHooks().DropExtensionCache();
      read = Make<TLayerDescription>(true);
      read->DataSet().Open();
      read->Fields().DataSet().Open();
    }
    read->DataSet().SetQueryManager(nullptr);
    entry = read;
  }
  return entry.get();
}

}  // namespace

void TLayersManager::dropDescriptions() {
  for (auto& [id, d] : layerDescriptions_) d->Finalize();
  layerDescriptions_.clear();
}

Ptr<ILayerDescription> TLayersManager::DescriptionCopy(int layerId, bool appliedTypes) {
  // A layer registered at run time has no stored rows: its prototype's
  // description is the one there is.
  if (layerId < 0)
    if (Ptr<ILayer> p = GetPrototypeByID(Variant(layerId)))
      if (Ptr<ILayerDescription> d = p->GetDescription()) return d->CloneDescription();
  TLayerDescription* source = baseDescription_.get();
  Ptr<TLayerDescription> notFound;
  if (!source && !queryManager_) {
    auto empty = Make<TLayerDescription>(true);
    empty->DataSet().Open();
    empty->Fields().DataSet().Open();
    baseDescription_ = empty;
    source = empty.get();
  }
  // A system layer's rows come from the descriptions of all system layers,
  // read together the first time one is asked for (a start asks for dozens
  // of them, each two statements of its own otherwise).
  if (!source && queryManager_ && layerDescriptions_.find(layerId) == layerDescriptions_.end())
    if (TLayerDescription* system = systemDescriptions(layerDescriptions_, queryManager_);
        system && system->DataSet().Locate("ID", Variant(layerId)))
      source = system;
  if (!source) {
    // The layer's own rows, read once, as the description of all layers
    // would hold them.
    Ptr<TLayerDescription>& one = layerDescriptions_[layerId];
    if (!one) {
      auto read = Make<TLayerDescription>(true);
      read->DataSet().SetQueryManager(queryManager_);
      try {
        read->OpenOneOfAll(layerId, layerDescriptions_.size() == 1);
      } catch (...) {
        read->DataSet().SetQueryManager(nullptr);
        layerDescriptions_.erase(layerId);
        throw;
      }
      read->DataSet().SetQueryManager(nullptr);
      one = read;
    }
    source = one.get();
    // A layer not found now may be added later: it is read again then.
    if (source->DataSet().RecordCount() == 0) {
      notFound = one;
      layerDescriptions_.erase(layerId);
    }
  }
  auto copy = Make<TLayerDescription>(*source, layerId);
  if (notFound) notFound->Finalize();
  if (appliedTypes && LayersManagerHooks().ChangeAppliedTypes)
    LayersManagerHooks().ChangeAppliedTypes(*this, *copy, "-1");
  if (copy->DataSet().RecordCount() == 0 && queryManager_) {
    // A layer added after the description of all layers was read.
    copy->DataSet().SetQueryManager(queryManager_);
    try {
      copy->Open(layerId);
    } catch (...) {
      copy->DataSet().SetQueryManager(nullptr);
      throw;
    }
    copy->DataSet().SetQueryManager(nullptr);
  }
  // A layer over no description would be an empty layer that reads and
  // writes nothing of its own.
  if (copy->DataSet().RecordCount() == 0)
    throw Exception("TLayersManager.AddPrototype: не найдено описание слоя с идентификатором " +
                    std::to_string(layerId));
  return copy;
}

void TLayersManager::connectPrototypeHandlers(ILayer& layer, bool handlers) {
  auto& hooks = LayersManagerHooks();
  if (hooks.ConnectHelpers) hooks.ConnectHelpers(*this, layer);
  if (hooks.ConnectFixedLineController) hooks.ConnectFixedLineController(*this, layer);
  // Described handlers are not connected to a prototype built while those
  // of another one are being connected (a described controller that makes
  // a layer); the inner build leaves the guard alone.
  if (handlers && hooks.ConnectLayerHandlers && !connectingHandlers_) {
    connectingHandlers_ = true;
    try {
      hooks.ConnectLayerHandlers(*this, layer);
    } catch (...) {
      connectingHandlers_ = false;
      throw;
    }
    connectingHandlers_ = false;
  }
}

Ptr<ILayer> TLayersManager::addPrototype(int layerId) {
  Ptr<ILayerDescription> description = DescriptionCopy(layerId, true);
  if (TStaticSet* ds = description->GetData()) ds->SetQueryManager(queryManager_);
  Ptr<ILayer> layer = TLayer::Create(description, 1, false);
  if (description->GetIsGeneralized()) addChildLayerFields(*layer->GetDescription());
  connectPrototypeHandlers(*layer, true);
  prototypes_.push_back(layer);
  return layer;
}

void TLayersManager::addChildLayerFields(ILayerDescription& description) {
  Ptr<ILayersEntityManager> em = SystemLayersEntityManager();
  if (!em) throw Exception("TLayersManager.AddPrototype: нет менеджера системных слоёв");
  Ptr<ILayer> children = em->GetCachedData(kChildLayersAlias, Variant());
  if (!children || !children->GetData())
    throw Exception(std::string("TLayersManager.AddPrototype: не удалось получить слой ") + kChildLayersAlias);
  TStaticSet& data = *children->GetData();
  const std::string alias = description.GetAlias();
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  // The rows of this layer are found by comparing values: the alias never
  // becomes part of a filter text.
  TField* parentField = data.FieldByName("АлиасСлоя");
  TField* childField = data.FieldByName("АлиасСлояПотомка");
  TField* keysField = data.FieldByName("Ключи");
  TField* mappingField = data.FieldByName("Маппинг");
  TField* filterField = data.FieldByName("Фильтр");
  const TBookmark mark = data.GetBookmark();
  for (data.First(); !data.Eof(); data.Next()) {
    if (parentField->AsString() != alias) continue;
    const std::string child = Trim(childField->AsString());
    std::string keys = Trim(keysField->AsString());
    std::string mapping = Trim(mappingField->AsString());
    const std::string filter = Trim(filterField->AsString());
    const bool editable = keys.empty() && mapping.empty();
    if (keys.empty()) keys = "ID," + description.GetFieldList();
    const std::string n = std::to_string(GetLayerIDByAlias(child, true));
    if (!mapping.empty()) mapping += ";";
    mapping += "LayerRef_" + n + "=" + n;
    fields->Append();
    fields->SetFieldName("LayerRef_" + n);
    fields->SetDisplayLabel("LayerRef_" + n);
    fields->SetFieldType(4);
    fields->SetFieldRole(3);
    fields->SetAggregateFunc("sum");
    // A double quote inside a part is written doubled, as the formula reads it.
    auto part = [](const std::string& text) { return "\"" + ReplaceAll(text, "\"", "\"\"") + "\""; };
    fields->SetFormula("ВзятьИзСингл(" + part(child) + "," + part(mapping) + "," + part(keys) + ",1," + part(filter) +
                       ",-1)");
    fields->SetFieldPosition(990000000);
    fields->SetWidth(90);
    fields->SetReadOnly(!editable);
    fields->Post();
  }
  data.GotoBookmark(mark);
}

void TLayersManager::RegisterPrototype(const Ptr<ILayerDescription>& description, bool replace, bool connectHandlers,
                                       Ptr<ILayer>& layer) {
  layer = nullptr;
  if (!description) throw EIllegalArgumentException("TLayersManager", "RegisterPrototype", "Description = nil");
  const int id = description->GetId();
  const std::string alias = description->GetAlias();
  for (const Variant& key : {Variant(id), Variant(alias)}) {
    Ptr<ILayer> found = GetPrototypeByID(key);
    if (!found) continue;
    if (!replace)
      throw Exception("TLayersManager.RegisterPrototype: прототип с идентификатором " + key.AsString() +
                      " уже зарегистрирован.");
    if (LayersManagerHooks().RemoveSolveInfo) LayersManagerHooks().RemoveSolveInfo(found->GetLayerID());
    std::erase(prototypes_, found);
  }
  Ptr<ILayer> created = TLayer::Create(description, 1, false);
  connectPrototypeHandlers(*created, connectHandlers);
  prototypes_.push_back(created);
  if (!aliasesLoaded_) loadAliasIndex();
  // The alias belongs to the new prototype from now on: a row left for the
  // replaced identifier would make the layer factory build that one again
  // (from a description nobody has).
  const std::string upper = UpperCase(alias);
  for (auto it = aliases_.begin(); it != aliases_.end();) {
    if (it->first == upper || it->second.ID == id) it = aliases_.erase(it);
    else ++it;
  }
  aliases_.emplace(upper, TAliasRow{id, alias});
  ObjectFactory().RegisterClassName(alias, kLayersFactoryName);
  layer = created;
}

// ---------------------------------------------------------------------------
// Creating layers

// The manager's connection, whose reads the making of a layer shares (see
// TDatabase::BeginSharedReads).
static Ptr<TDatabase> sharedReadsOf(const Ptr<TQueryManager>& qm) { return qm ? qm->Database() : nullptr; }

void TLayersManager::CreateLayer(const Variant& key, int options, Ptr<ILayer>& layer) {
  const Ptr<TDatabase> db = sharedReadsOf(queryManager_);
  TSharedReads sharing(db.get());
  std::string alias;
  if (key.IsString()) {
    alias = key.AsString();
  } else {
    Ptr<ILayer> proto = GetLayerPrototype(key);
    alias = proto->GetAlias();
  }
  Ptr<IParamValues> bag = NewParams();
  bag->SetAsInteger(kLayerOptionsParam, options);
  if (options & kCustomizeComponentOption) bag->SetAsInteger(kCustomizeComponentParam, 6);
  layer = nullptr;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer, bag.get()))
    throw EBaseException(static_cast<IObject*>(this), "CreateLayer",
                         "Не удалось создать слой: " + alias + NearestAliasesNote(*this, alias));
}

void TLayersManager::CreateLayer(const Ptr<ILayerDescription>& description, Ptr<ILayer>& layer) {
  layer = nullptr;
  if (!description) throw EIllegalArgumentException("TLayersManager", "CreateLayer", "Description = nil");
  TStaticSet* rows = description->GetData();
  if (!rows || !rows->Active() || rows->RecordCount() == 0)
    throw EIllegalArgumentException("TLayersManager", "CreateLayer",
                                    "описание слоя пусто (" + description->GetAlias() + "): слой не создан");
  Ptr<ILayer> created = TLayer::Create(description->CloneDescription(), 0, false);
  if (LayersManagerHooks().ConnectConditionControllers) LayersManagerHooks().ConnectConditionControllers(*created, false);
  layer = created;
}

void TLayersManager::CreateSystemLayer(const Variant& key, Ptr<ILayer>& layer) {
  const Ptr<TDatabase> db = sharedReadsOf(queryManager_);
  TSharedReads sharing(db.get());
  layer = nullptr;
  const int id = resolveKey(key, true);
  if (id == -1) return;
  Ptr<ILayerDescription> description = DescriptionCopy(id, true);
  Ptr<ILayer> created = TLayer::Create(description, 1, true);
  if (LayersManagerHooks().ConnectConditionControllers) LayersManagerHooks().ConnectConditionControllers(*created, true);
  layer = created;
}

Ptr<ILayer> TLayersManager::CreateLayer(const std::string& alias, TLayerOptions options) {
  Ptr<ILayer> layer;
  CreateLayer(Variant(alias), static_cast<int>(options), layer);
  return layer;
}

Ptr<ILayer> TLayersManager::CreateSystemLayer(const std::string& alias) {
  Ptr<ILayer> layer;
  CreateSystemLayer(Variant(alias), layer);
  return layer;
}

Ptr<TStaticSet> TLayersManager::GetLayersDescription() {
  TLayerDescription* base = baseDescription();
  if (!base) return nullptr;
  return copyDataSet(base->DataSet());
}

Ptr<TStaticSet> TLayersManager::GetLayerFieldsDescription() {
  TLayerDescription* base = baseDescription();
  if (!base) return nullptr;
  return copyDataSet(base->Fields().DataSet());
}

// ---------------------------------------------------------------------------
// Data access

std::string TLayersManager::ExternalDbName(ILayer& layer) {
  std::string dbName;
  Ptr<IVariables> context = layer.GetContextParams();
  if (context && context->Has("$System.ИмяВнешнейБД")) dbName = context->Value("$System.ИмяВнешнейБД").AsString();
  if (dbName.empty())
    if (Ptr<ILayerDescription> d = layer.GetDescription()) dbName = d->GetDbName();
  if (context && context->Has("$System.ЗаменаВнешнейБД")) {
    for (const std::string& pair : Split(context->Value("$System.ЗаменаВнешнейБД").AsString(), ',', true, true)) {
      auto eq = pair.find('=');
      if (eq == std::string::npos) continue;
      if (SameText(Trim(pair.substr(0, eq)), dbName)) {
        dbName = Trim(pair.substr(eq + 1));
        break;
      }
    }
  }
  return dbName;
}

ILayerDataAccess* TLayersManager::GetLayerAccess(ILayer& layer) {
  const std::string dbName = ExternalDbName(layer);
  if (dbName.empty()) return layerAccess_.get();
  return GetDataAccess(dbName);
}

ILayerDataAccess* TLayersManager::GetDataAccess(const std::string& dbName) {
  Ptr<IRightInfo> rights = project_ ? project_->RightInfo() : nullptr;
  if (!rights)
    throw Exception(
        "TLayersManager::GetLayerAccess: Ошибка при получении интерфейса IRightInfo от LayersManager::Project");
  ILayerDataAccess* access = nullptr;
  if (LayersManagerHooks().GetDataAccessAdapter)
    access = LayersManagerHooks().GetDataAccessAdapter(*this, dbName, rights->Login());
  if (!access)
    throw Exception(
        "TLayersManager::GetLayerAccess: Невозможно создать адаптер (возможно отсутствует регистрация "
        "пользователей для удаленной базы)!");
  return access;
}

int TLayersManager::DBType(const Ptr<TQueryManager>& queryManager) {
  if (dbType_ < 0) {
    Ptr<TQueryManager> qm = queryManager ? queryManager : queryManager_;
    if (!qm) throw Exception("TLayersManager.DBType: Не могу получить интерфейс IQueryManager");
    auto ds = Make<TStaticSet>();
    ds->SetQueryManager(qm);
    ds->SetSQL(kDBTypeQuery);
    ds->Open();
    ds->First();
    dbType_ = ds->FieldByName("DBType")->AsInteger();
    ds->Finalize();
  }
  return dbType_;
}

void TLayersManager::dropPrototypes() {
  // Prototypes are finalized before they are let go: binds attached to a
  // prototype as its aspects refer back to it through their connections.
  // Layers made of them keep their own copies of the handlers.
  for (const Ptr<ILayer>& p : std::exchange(prototypes_, {}))
    if (Ptr<IObject> o = Query<IObject>(p)) o->Finalize();
}

void TLayersManager::RefreshCache() {
  dropPrototypes();
  if (enumStore_) enumStore_->ClearCache();
  appliedTypes_ = nullptr;
  appliedTypeContexts_.clear();
  appliedTypeContextsMade_ = false;
  if (LayersManagerHooks().RefreshServices) LayersManagerHooks().RefreshServices(*this);
  aliasesLoaded_ = false;
  ContextualProperties::Refresh();
  if (baseDescription_) baseDescription_->Finalize();
  baseDescription_ = nullptr;
  dropDescriptions();
  if (systemAccess_ && LayersManagerHooks().RefreshSystemLayerDataAccess)
    LayersManagerHooks().RefreshSystemLayerDataAccess(*systemAccess_);
  budgetsList_ = nullptr;
  options_.Refresh();
  if (project_ && IsDBCompatibilityOn()) {
    metadataCache_ = Make<TMetadataCache>();
    SetMetadataCache(metadataCache_);
  }
  LoadSystemProperties();
}

// ---------------------------------------------------------------------------
// Services

TEnumStore& TLayersManager::GetEnumStore() {
  if (!enumStore_) enumStore_ = Make<TEnumStore>();
  enumStore_->SetQueryManager(queryManager_);
  return *enumStore_;
}

Ptr<IDravoScriptExecutor> TLayersManager::GetScriptExecutor() {
  if (!scriptExecutor_) throw Exception("Сервер Драво не доступен");
  return scriptExecutor_;
}

std::int64_t TLayersManager::GenerateIdentifier() { return vt::GenerateIdentifier(); }

Ptr<ILayer> TLayersManager::GetBudgetsList() {
  if (!MultiBudgetSystemOn()) return nullptr;
  if (!budgetsList_) {
    Ptr<IRightInfo> rights = project_ ? project_->RightInfo() : nullptr;
    const bool all = AllBudgetsAllowed(rights.get());
    Ptr<ILayer> list;
    CreateLayer(Variant(kBudgetsLayerAlias), list);
    TStaticSet& data = *list->GetData();
    addIntegerField(data, "IDExt");
    list->Open(nullptr, false);
    const std::int64_t current = currentBudgetID();
    data.First();
    while (!data.Eof()) {
      const std::int64_t id = data.FieldByName("ID")->AsLargeInt();
      if (!all && !BudgetAllowed(rights.get(), id)) {
        // With cached updates the deleted record stays under the cursor
        // until it moves.
        data.Delete();
        if (data.CachedUpdates()) data.Next();
        continue;
      }
      data.Edit();
      SetStoredValue(*data.FieldByName("IDExt"), Variant(static_cast<long long>(id)));
      TField* cur = data.FieldByName("CURRENTBUDGET");
      TField* idField = data.FieldByName("ID");
      // The engine's own write of the identifier (read-only to the user).
      if (cur->AsInteger() == 1) {
        SetStoredValue(*idField, Variant(0));
        if (current != -1) SetStoredValue(*cur, Variant(0));
      } else if (data.FieldByName("BUDGETLEVEL")->AsInteger() == -1) {
        SetStoredValue(*idField, Variant(-1));
      }
      if (idField->AsLargeInt() == current) SetStoredValue(*cur, Variant(1));
      data.Post();
      data.Next();
    }
    if (data.CachedUpdates()) data.CommitUpdates();
    budgetsList_ = list;
  }
  Ptr<ILayer> copy;
  CreateLayer(Variant(GetLayerIDByAlias(kBudgetsLayerAlias, true)), copy);
  TStaticSet& data = *copy->GetData();
  addIntegerField(data, "IDExt");
  copy->OpenEmpty();
  // The rows are copies, not new records: no identifiers are generated.
  data.DisableEvents();
  try {
    copyRows(*budgetsList_->GetData(), data);
  } catch (...) {
    data.EnableEvents();
    throw;
  }
  data.EnableEvents();
  data.SetQueryManager(nullptr);
  return copy;
}

void TLayersManager::UpdateCurrentBudget(std::int64_t budgetID) {
  if (!budgetsList_ || !budgetsList_->GetData()) return;
  TStaticSet& data = *budgetsList_->GetData();
  if (data.Locate("CURRENTBUDGET", Variant(1))) {
    data.Edit();
    SetStoredValue(*data.FieldByName("CURRENTBUDGET"), Variant(0));
    data.Post();
  }
  if (data.Locate("ID", Variant(static_cast<long long>(budgetID)))) {
    data.Edit();
    SetStoredValue(*data.FieldByName("CURRENTBUDGET"), Variant(1));
    data.Post();
  }
  if (data.CachedUpdates()) data.CommitUpdates();
}

// ---------------------------------------------------------------------------
// Factories

bool TLayersFactory::ClassSupported(const std::string& className) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) return false;
  if (m->GetLayerIDByAlias(className, true) != -1) return true;
  return LayersManagerHooks().RegisterLayerSupported && LayersManagerHooks().RegisterLayerSupported(className);
}

Ptr<IInterface> TLayersFactory::CreateObject(const std::string& className, IParamValues* params) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) return nullptr;
  const int options = params && params->CheckValue(kLayerOptionsParam) ? params->AsInteger(kLayerOptionsParam) : 0;
  Ptr<ILayersEntityManager> entityManager =
      params && params->CheckValue(kDataManagerParam) ? params->AsItf<ILayersEntityManager>(kDataManagerParam)
                                                      : nullptr;
  int id = -1;
  {
    const std::string text = Trim(className);
    std::size_t used = 0;
    bool numeric = false;
    try {
      id = std::stoi(text, &used);
      numeric = !text.empty() && used == text.size();
    } catch (const std::exception&) {
    }
    if (!numeric) id = m->GetLayerIDByAlias(className, true);
  }
  if (id == -1) {
    if (Ptr<ILayer> p = m->GetPrototypeByID(Variant(className))) {
      id = p->GetLayerID();
    } else if (LayersManagerHooks().CreateRegisterLayer) {
      if (Ptr<ILayer> reg = LayersManagerHooks().CreateRegisterLayer(*m, className, options)) return reg;
    }
  }
  if (id == -1) throw Exception("Слой не найден: " + className + NearestAliasesNote(*m, className));
  Ptr<ILayer> layer;
  if (options & kCustomizeComponentOption) {
    Ptr<ILayer> proto = m->GetLayerPrototype(Variant(id));
    Ptr<TLayer> fresh = TLayer::Create(proto->GetDescription()->CloneDescription(), static_cast<TLayerOptions>(options));
    if (entityManager) fresh->Set_EntityManager(entityManager);
    if (LayersManagerHooks().ConnectDetailController)
      LayersManagerHooks().ConnectDetailController(*m, *fresh);
    else
      WarnUnsetSlotOnce("LayersManagerHooks.ConnectDetailController",
                        "слой, построенный заново по описанию, идёт без контроллера исправления ссылок детализаций");
    if (LayersManagerHooks().ConnectHelpers) LayersManagerHooks().ConnectHelpers(*m, *fresh);
    layer = fresh;
  } else {
    Ptr<ILayer> proto = m->GetLayerPrototype(Variant(id));
    layer = TLayer::Create(proto, entityManager);
    layer->Customize(static_cast<TLayerOptions>(options));
  }
  if (auto* made = dynamic_cast<TLayer*>(layer.get()))
    if (Ptr<IList> customizers = made->GetCustomizers())
      customizers->Add(Variant(Ptr<IInterface>(static_cast<IObjectCustomizer*>(Make<TLayerViewsCustomizer>(options).get()))));
  return layer;
}

std::vector<std::string> TLayersFactory::GetSupportedClassNames() {
  std::vector<std::string> names;
  if (Ptr<TLayersManager> m = FindLayersManager()) names = m->LayerAliases();
  if (LayersManagerHooks().RegisterLayerAliases)
    for (const std::string& alias : LayersManagerHooks().RegisterLayerAliases()) names.push_back(alias);
  return names;
}

void TLayerViewsCustomizer::Customize(const Ptr<IInterface>& object) {
  if (applied_) return;
  Ptr<ILayer> layer = Query<ILayer>(object);
  if (!layer)
    throw EIllegalArgumentException("TLayerViewsCustomizer", "Customize",
                                    "Расширяемый объект должен поддерживать интерфейс ILayer");
  layer->Customize(static_cast<TLayerOptions>(options_ & 0xFF));
  if (Ptr<ILayerCustomizer> c = layer->GetCustomizer()) c->SetEditMode(1);
  if (TStaticSet* data = layer->GetData()) data->SetUpdateRecordTypes(rtAll);
  applied_ = true;
}

void TLayersFactory::Clear() {
  if (Ptr<TLayersManager> m = FindLayersManager()) m->RefreshCache();
}

void TRefreshableSingletoneBasedLayersManagerFactory::Refresh() {
  if (Ptr<TLayersManager> m = Query<TLayersManager>(Instance())) m->RefreshCache();
}

// ---------------------------------------------------------------------------
// Entry points

Ptr<TLayersManager> FindLayersManager() {
  if (Ptr<TLayersManager> m = ObjectFactory().GetObjectAs<TLayersManager>(kLayersManagerName)) return m;
  if (auto f = ObjectFactory().GetFactoryAs<TSingletoneBasedFactory>(kLayersManagerName))
    return Query<TLayersManager>(f->Instance());
  return nullptr;
}

void TLayersManager::loadProperties() {
  const Ptr<TDatabase> db = sharedReadsOf(queryManager_);
  TSharedReads sharing(db.get());
  propertiesPending_ = false;
  loadPropertiesLayer();
  LoadSystemProperties();
  addContextualPropertiesSources();
}

Ptr<TLayersManager> GetLayersManager(Ptr<IProject> project, TManagerStart start) {
  if (Ptr<TLayersManager> m = FindLayersManager()) {
    if (m->propertiesPending_ && start == TManagerStart::Full) m->loadProperties();
    return m;
  }
  DecideSystemType();
  Ptr<TLayersManager> m = TLayersManager::Create();
  const std::string typeName = SystemTypeName(GetSystemType());
  if (!typeName.empty()) SystemProperties::Set(kSystemTypeProperty, typeName);
  try {
    m->SetProject(project);
  } catch (...) {
    // Registered already: take it out again, so that no later caller gets
    // a manager without a query manager.
    m->destroy(false);
    throw;
  }
  if (start == TManagerStart::Listing)
    m->propertiesPending_ = true;
  else
    m->loadProperties();
  return m;
}

void DoneLayersManager() {
  if (Ptr<TLayersManager> m = FindLayersManager()) m->FreeManager();
}

bool LayerExists(const std::string& alias) { return GetLayersManager(nullptr)->LayerExistsNow(alias); }

}  // namespace vt
