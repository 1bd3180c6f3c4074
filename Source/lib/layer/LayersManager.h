#pragma once
// The layers manager: the one process-wide object through which the system
// creates layers, finds layer identifiers by alias, reaches the data access
// of layers and reads the user options.
//
//   Ptr<TLayersManager> m = GetLayersManager(project);  // start-up on the first call
//   m->UseManager();
//   Ptr<ILayer> layer;
//   m->CreateLayer(Variant("НСИ.Организации"), layer);
//   ...
//   m->FreeManager();                                   // the last one destroys it
//
// The first GetLayersManager decides the system type, builds the manager
// (which runs every unit's registration routine in the fixed order of
// ModuleRegistry.h), publishes "ТипСистемы", binds the project, loads the
// properties layer "Платформа.Свойства" into the system properties and
// publishes the user options. The manager is registered in the object
// factory under "TLayersManager" (a singleton factory and a named object);
// later calls answer that one and ignore their project. A manager started
// only to list the layers (TManagerStart::Listing) leaves the properties
// layer and the block settings unread; a later full GetLayersManager reads
// them then.
//
// Modules built after the manager plug their parts in through
// LayersManagerHooks(): the system-layers entity manager, the data access,
// the standard handlers of every prototype, the condition controllers,
// applied types, the solver's and checker's caches. An unset hook leaves
// the part out.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/layer/AppliedTypes.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/foundation/ObjectCustomizerItf.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

class ILayerDataAccess;
class TQueryManager;
class TStaticSet;
class TLayerDescription;
class TLayersManager;
class TEnumStore;
struct ILayerAppliedType;
struct ILayerAppliedTypeDetail;
struct ILayerFieldsDescription;
struct IProject;
struct IDravoScriptExecutor;
struct ILayersMetadataCache;

// What a starting layers manager reads: everything, or what listing the
// layers needs (the alias index; no system properties, no block settings).
enum class TManagerStart { Full, Listing };

// Names the manager uses.
inline constexpr const char* kLayersManagerName = "TLayersManager";
inline constexpr const char* kLayersFactoryName = "System.Vozadi";
inline constexpr const char* kLayersFactoryCaption = "Слои";
inline constexpr const char* kQueryManagerObjectName = "TQueryManager";
// Named by LayersManager.h and PropertiesStoredInLayer.h alike: one
// definition, from whichever comes first.
#ifndef VT_PROPERTIES_LAYER_ALIAS_DEFINED
#define VT_PROPERTIES_LAYER_ALIAS_DEFINED
inline constexpr const char* kPropertiesLayerAlias = "Платформа.Свойства";
#endif
inline constexpr const char* kBlockDescriptorsAlias = "Платформа.ДескрипторыБлоков";
inline constexpr const char* kChildLayersAlias = "Платформа.Слои.ОписаниеПодключенияСлоевПотомков";
inline constexpr const char* kBudgetsLayerAlias = "Платформа.СправочникБюджетов";
// Bag entries of the layer factory.
inline constexpr const char* kLayerOptionsParam = "Опции";
inline constexpr const char* kCustomizeComponentParam = "$CustomizeComponent";
inline constexpr const char* kDataManagerParam = "МенеджерДанных";
// Option bit of CreateLayer that builds the layer anew over the prototype's
// description and asks for component customization.
inline constexpr int kCustomizeComponentOption = 128;

// ---------------------------------------------------------------------------
// Seams of the modules that come after the manager. Process-wide; they
// survive FreeGlobalVars.
// One data version of a layer as the versions helper keeps it.
struct TLayerDataVersion {
  int Number = 0;
  std::string Name;
  bool Current = false;
};

struct TLayersManagerHooks {
  // The system-layers entity manager of a new manager (unset: a
  // TSystemLayersEntityManager over the process's layers manager).
  std::function<Ptr<ILayersEntityManager>(TLayersManager& manager)> NewSystemLayersEntityManager;
  // The data access of ordinary and of system layers.
  std::function<std::shared_ptr<ILayerDataAccess>()> NewLayerDataAccess;
  std::function<std::shared_ptr<ILayerDataAccess>()> NewSystemLayerDataAccess;
  std::function<void(ILayerDataAccess& access)> RefreshSystemLayerDataAccess;
  // Opens a system layer made by CreateSystemLayer (the properties layer at
  // start-up). Unset: the layer's own Open.
  std::function<void(TLayersManager& manager, ILayer& layer)> OpenSystemLayer;
  // The handlers of every prototype, in this order.
  std::function<void(TLayersManager& manager, ILayer& layer)> ConnectHelpers;
  std::function<void(TLayersManager& manager, ILayer& layer)> ConnectFixedLineController;
  std::function<void(TLayersManager& manager, ILayer& layer)> ConnectLayerHandlers;
  // The detail controller of a layer the factory builds anew (option 128).
  std::function<void(TLayersManager& manager, ILayer& layer)> ConnectDetailController;
  // The condition controllers on "ПолучениеОграниченийДляСлоя" of a layer
  // over a given description (fields only) or of a system layer (fields
  // and budget).
  std::function<void(ILayer& layer, bool systemLayer)> ConnectConditionControllers;
  // Substitutes the applied types of a description copy for a context.
  std::function<void(TLayersManager& manager, ILayerDescription& description, const std::string& context)>
      ChangeAppliedTypes;
  // A register layer for an alias without identifier (nil: none), and
  // whether the alias is such a register.
  std::function<Ptr<ILayer>(TLayersManager& manager, const std::string& alias, int options)> CreateRegisterLayer;
  std::function<bool(const std::string& alias)> RegisterLayerSupported;
  // The aliases of all registers.
  std::function<std::vector<std::string>()> RegisterLayerAliases;
  // Builds and registers the prototype of a layer derived at run time from
  // an alias no stored layer has (such as "<form>.$Calc"); false when the
  // alias is no such layer.
  std::function<bool(TLayersManager& manager, const std::string& alias)> BuildDerivedLayer;
  // Adds the contextual-properties sources of the block descriptors.
  std::function<void(TLayersManager& manager)> AddContextualPropertiesSources;
  // Installs the component replacement and customization.
  std::function<void(TLayersManager& manager)> InstallComponentCustomization;
  // A new query manager was bound (enum store, checker).
  std::function<void(TLayersManager& manager, const Ptr<TQueryManager>& queryManager)> QueryManagerChanged;
  // RefreshCache of the solver, enum store, checker and database pool.
  std::function<void(TLayersManager& manager)> RefreshServices;
  // Drops the solver's calculation info of a layer.
  std::function<void(int layerId)> RemoveSolveInfo;
  // The data access of another database for the user (nil: no adapter).
  std::function<ILayerDataAccess*(TLayersManager& manager, const std::string& dbName, const std::string& login)>
      GetDataAccessAdapter;
  // The code of the source assembly of a layer's data version (-1 when the
  // version or its assembly is unknown).
  std::function<int(const std::string& alias, int version)> SourceAssemblyOfVersion;
  // The data versions of a layer, in the helper's order (unset: none).
  std::function<std::vector<TLayerDataVersion>(const std::string& alias)> DataVersionsOfLayer;
};
TLayersManagerHooks& LayersManagerHooks();

// ---------------------------------------------------------------------------
// The system-layers entity manager (SystemLayersEntityManager) is the one
// of LayersEntityManager.h: the manager publishes it at creation and
// finalizes and clears it when it goes.
class TLayersManager : public TBaseObject, public virtual IEntityManagerLayerSource {
 public:
  ~TLayersManager() override;

  // The start-up: builds the owned objects, registers the manager, runs the
  // registration table. Called by GetLayersManager.
  static Ptr<TLayersManager> Create();

  // Binds the host project: a new query manager over the project's
  // database (registered as "TQueryManager"), the script executor, the
  // metadata cache in database-compatibility mode, the log level and the
  // commit-progress switch. Nil only stores nil. Raises "TLayersManager.
  // SetProject: Не могу получить интерфейс IQueryManager" for a project
  // without a database.
  virtual void SetProject(Ptr<IProject> project);
  Ptr<IProject> Project() const;

  // Use count. FreeManager destroys the manager when the count falls to 0
  // (or below: a manager nobody used goes at the first FreeManager).
  void UseManager() { ++useCount_; }
  void FreeManager();
  int UseCount() const { return useCount_; }

  // Publishes user option 7 as "Debug.SenderSaveXML" and resets the cached
  // options 11 and 14.
  void LoadSystemProperties();

  // -- aliases
  // The identifier of an alias (any letter case), -1 when unknown. With
  // refresh a miss reads the table Vozadi again, keeping the rows of
  // prototypes registered at run time.
  int GetLayerIDByAlias(const std::string& alias, bool refresh);
  bool LayerExists(const std::string& alias) { return GetLayerIDByAlias(alias, true) != -1; }
  bool LayerExistsNow(const std::string& alias) { return GetLayerIDByAlias(alias, false) != -1; }
  // The aliases as stored, in the index's order (upper-cased alias).
  std::vector<std::string> LayerAliases();
  Ptr<IList> GetAllLayerAliases();

  // -- prototypes
  // Key: a string is an alias, anything else an identifier.
  Ptr<ILayer> GetPrototypeByID(const Variant& key);
  Ptr<ILayer> GetLayerPrototype(const Variant& key);
  void RegisterPrototype(const Ptr<ILayerDescription>& description, bool replace, bool connectHandlers,
                         Ptr<ILayer>& layer);
  // -10001, -10002 ... (process-wide).
  static int GenPrototypeID();
  int PrototypeCount() const { return static_cast<int>(prototypes_.size()); }

  // -- creating layers
  void CreateLayer(const Variant& key, Ptr<ILayer>& layer) { CreateLayer(key, 0, layer); }
  void CreateLayer(const Variant& key, int options, Ptr<ILayer>& layer);
  void CreateLayer(const Ptr<ILayerDescription>& description, Ptr<ILayer>& layer);
  // Nil (no error) for an unknown alias.
  void CreateSystemLayer(const Variant& key, Ptr<ILayer>& layer);
  // -- IEntityManagerLayerSource (the entity managers' way in)
  Ptr<ILayer> CreateLayer(const std::string& alias, TLayerOptions options) override;
  Ptr<ILayer> CreateSystemLayer(const std::string& alias) override;
  // The description rows of one layer as the description of all layers
  // holds them, applied types substituted when asked. Each layer's rows are
  // read on its first use (all of them at once only when something asked
  // for the description of all layers).
  Ptr<ILayerDescription> DescriptionCopy(int layerId, bool appliedTypes);
  // Copies of the description of all layers, read on first use (nil
  // without a database).
  Ptr<TStaticSet> GetLayersDescription();
  Ptr<TStaticSet> GetLayerFieldsDescription();

  // -- data access
  ILayerDataAccess* GetLayerAccess(ILayer& layer);
  // The other database a layer reads and saves through ("" for the
  // project's): the context's "$System.ИмяВнешнейБД", else the database
  // of the description's table, renamed by "$System.ЗаменаВнешнейБД"
  // (old=new pairs; names compared ignoring case).
  static std::string ExternalDbName(ILayer& layer);
  ILayerDataAccess* GetDataAccess(const std::string& dbName);
  ILayerDataAccess* LayerDataAccess() const { return layerAccess_.get(); }
  ILayerDataAccess* SystemDataAccess() const { return systemAccess_.get(); }
  Ptr<TQueryManager> GetQueryManager() const;
  // 1 on a server that takes the empty string for null, else 0; asked once.
  int DBType(const Ptr<TQueryManager>& queryManager = nullptr);

  // Drops every cache (prototypes, alias index, base description, budgets
  // list, variables, INI file ...) and publishes the user options again.
  void RefreshCache();

  // -- services
  Variant GetUserOption(int code, const Variant& param = Variant()) { return options_.GetUserOption(code, param); }
  TUserOptions& UserOptions() { return options_; }
  bool SuppressCommitProgress() const { return options_.SuppressCommitProgress(); }
  Variant Get_VariableValue(const std::string& name) { return options_.Get_VariableValue(name); }
  void Set_VariableValue(const std::string& name, const Variant& value) { options_.Set_VariableValue(name, value); }
  bool CheckVariable(const std::string& name) { return options_.CheckVariable(name); }
  // Raises "Сервер Драво не доступен" without one.
  Ptr<IDravoScriptExecutor> GetScriptExecutor();
  // A copy of the budgets the user may work with (nil unless the system
  // is multi-budget).
  Ptr<ILayer> GetBudgetsList();
  // The report dereference object over the project's report path provider
  // (ReportMapper.cpp): with a layer, in the context the layer passes to
  // related layers.
  Ptr<IInterface> GetMapper(ILayer* layer);
  void UpdateCurrentBudget(std::int64_t budgetID);
  // A new identifier of G_Shared.
  std::int64_t GenerateIdentifier();

  // True while the handlers of a prototype are being connected.
  bool ConnectingHandlers() const { return connectingHandlers_; }

  // -- enumerations (EnumStore.h): the store, made on first use over the
  // manager's query manager; RefreshCache clears its values.
  TEnumStore& GetEnumStore();

  // -- applied types (field type 21; LayersManagerAppliedTypes.cpp)
  // The variant of an applied type for a context ("-1": the current
  // user's), else the default variant (for a named context). Raises
  // "TLayersManager.GetFieldTypeFromCache: Не удалось найти контекст
  // прикладного типа '<alias>', контекст - <context>" when none fits.
  Ptr<ILayerAppliedTypeDetail> GetFieldTypeFromCache(int appliedTypeId, const std::string& context);
  Ptr<ILayerAppliedTypeDetail> GetLayerFieldType(int appliedTypeId) { return GetFieldTypeFromCache(appliedTypeId, "-1"); }
  // "ContextAlias", "Mask", "FieldSize", "RegExp", "FieldType", "Context"
  // of the user's variant; null for any other name.
  Variant GetAppliedTypeProperty(int appliedTypeId, const std::string& name);
  // 0 when no applied type has the alias.
  int GetAppliedTypeIDByName(const std::string& alias);
  std::string GetMaskForAppliedType(const std::string& alias, const std::string& context);
  // Substitutes the current field (type 21) / every field of type 21.
  void ChangeAppliedTypeInDescriptor(ILayerFieldsDescription& fields, const std::string& layerText,
                                     const std::string& context);
  void ChangeAppliedTypesInDescriptor(ILayerDescription& description, const std::string& context);
  // Puts substituted fields back to type 21 with their stored mask and
  // size; saved (made when nil) receives the rows as they were. Answers the
  // number of such fields.
  int RevertAppliedTypes(ILayerDescription& description, int layerId, Ptr<TStaticSet>* saved = nullptr);

 protected:
  TLayersManager();
  void DoFinalize() override;

 private:
  friend Ptr<TLayersManager> GetLayersManager(Ptr<IProject> project, TManagerStart start);
  friend class TLayersFactory;
  struct TAliasRow {
    int ID;
    std::string TextAlias;
  };

  void construct();
  void loadAliasIndex();
  Ptr<ILayer> addPrototype(int layerId);
  void addChildLayerFields(ILayerDescription& description);
  void connectPrototypeHandlers(ILayer& layer, bool handlers);
  // Finalizes and forgets every prototype.
  void dropPrototypes();
  // Reads the description of all layers once (nil without a database).
  TLayerDescription* baseDescription();
  void dropDescriptions();
  void loadPropertiesLayer();
  void addContextualPropertiesSources();
  // The start-up's reading of the system properties and of the block
  // settings as sources of contextual properties.
  void loadProperties();
  // Unregisters and finalizes; with freeGlobals also FreeGlobalVars.
  void destroy(bool freeGlobals);
  int resolveKey(const Variant& key, bool refresh);

  std::vector<Ptr<ILayer>> prototypes_;
  std::shared_ptr<ILayerDataAccess> layerAccess_;
  std::shared_ptr<ILayerDataAccess> systemAccess_;
  Ptr<IProject> project_;
  Ptr<IDravoScriptExecutor> scriptExecutor_;
  Ptr<TQueryManager> queryManager_;
  int useCount_ = 0;
  bool connectingHandlers_ = false;
  // Alias index: upper-cased alias -> rows (first one wins).
  std::multimap<std::string, TAliasRow> aliases_;
  bool aliasesLoaded_ = false;
  int dbType_ = -1;
  Ptr<TLayerDescription> baseDescription_;
  // Descriptions of single layers read before that of all layers was.
  std::map<int, Ptr<TLayerDescription>> layerDescriptions_;
  Ptr<ILayer> budgetsList_;
  Ptr<ILayersMetadataCache> metadataCache_;
  TUserOptions options_;
  int refreshHandlerId_ = -1;
  bool destroyed_ = false;
  bool propertiesPending_ = false;  // started for listing only
  Ptr<TEnumStore> enumStore_;
  Ptr<ILayerAppliedType> appliedTypes_;
  std::map<std::string, Ptr<ILayerAppliedTypeDetail>> appliedTypeContexts_;
  bool appliedTypeContextsMade_ = false;
  void loadAppliedTypes();
};

// The layer factory "System.Vozadi": every alias with an identifier, made
// from its prototype, and the alias of exactly one accounting register.
// Bag: "Опции" (options, 0 without), "МенеджерДанных" (the entity manager
// of the new layer). Every layer it makes carries a TLayerViewsCustomizer
// with its options in its customizers list. Its components are the
// records of "Платформа.Слои.ОписанияСлоев" named by "АлиасСлоя".
class TLayersFactory : public TBaseObject, public virtual IObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // The aliases of all layers and of all registers.
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  std::string GetComponentClassName() override { return "Платформа.Слои.ОписанияСлоев"; }
  std::string GetComponentNameAttribute() override { return "АлиасСлоя"; }
  // The factory's clear operation: RefreshCache of the manager.
  void Clear();
};

// Travels with every layer the layer factory makes: applied once, it
// customizes the layer with the options it was made with, puts the layer
// into edit mode 1 and lets its dataset show records of every update kind.
class TLayerViewsCustomizer : public TBaseObject, public virtual IObjectCustomizer {
 public:
  explicit TLayerViewsCustomizer(int options) : options_(options) {}
  // Raises "Расширяемый объект должен поддерживать интерфейс ILayer" for
  // anything that is not a layer.
  void Customize(const Ptr<IInterface>& object) override;
  bool Applied() const { return applied_; }

 private:
  int options_ = 0;
  bool applied_ = false;
};

// The factory under which the manager is registered as "TLayersManager";
// its Refresh is the manager's RefreshCache.
class TRefreshableSingletoneBasedLayersManagerFactory : public TSingletoneBasedFactory,
                                                        public virtual IRefreshable {
 public:
  explicit TRefreshableSingletoneBasedLayersManagerFactory(Ptr<IInterface> manager)
      : TSingletoneBasedFactory(std::move(manager), false) {}
  void Refresh() override;
};

// The manager, made (with the project) on the first call; one started for
// Listing (its aliases, the identifiers of layers) reads no properties.
Ptr<TLayersManager> GetLayersManager(Ptr<IProject> project = nullptr, TManagerStart start = TManagerStart::Full);
// The manager when one exists, else nil (makes nothing).
Ptr<TLayersManager> FindLayersManager();
// FreeManager of the existing manager (the facade's Done); nothing without one.
void DoneLayersManager();
// LayerExistsNow of the manager.
bool LayerExists(const std::string& alias);

}  // namespace vt
