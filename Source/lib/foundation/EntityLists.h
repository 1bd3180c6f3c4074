#pragma once
// Record adapters and entity lists: one record of a layer's dataset seen as
// an entity (TBaseRecordAdapter, TRecordAdapter), one layer seen as the list
// of the entities of its records (TLayerEntityList and its indexed kinds),
// and the named factory "Vozadi.EntityListFactory" in which every metadata
// reader registers its list class under the alias of its system layer.
//
// The entity of a record is made once and kept with the record: the list
// writes a handle into the record's integer column "$EntityIndex" and keeps
// the entity in its own handle table. A handle is checked on every use (it
// must be one of this list's, for this very record), so values copied with
// a record into another dataset, or left behind by a cancelled insert or a
// reverted change, are never taken for an entity. Entities whose record
// went away are finalized.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/foundation/EntityItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

class TSector;
class TLayerEntityList;
class TRefreshRecordInEntityList;

// ---------------------------------------------------------------------------
// One record of a dataset as an entity. Attributes are the columns of the
// record store, read and written in the adapter's buffer whatever the
// dataset's cursor.
class TBaseRecordAdapter : public TBaseObject, public virtual IEntity {
 public:
  // buffer NoBuffer (-1): the dataset's current record at this moment.
  explicit TBaseRecordAdapter(TStaticSet* dataSet, TRecordBuffer buffer = -1);
  ~TBaseRecordAdapter() override;

  Variant Get_AttributeValue(const std::string& name) override;
  void Set_AttributeValue(const std::string& name, const Variant& value) override;
  Ptr<IInterface> Get_Metadata() override { return nullptr; }
  bool IsNull(const std::string& name) override;
  bool HasAttribute(const std::string& name) override;
  TRecordBuffer GetRecordBuffer() override { return buf_; }

  // Named properties are the attributes.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;

  // The dataset the adapter reads (nil once its list is gone).
  virtual TStaticSet* DataSet() const { return dataSet_; }
  // The column of an attribute (nil when the record store has none).
  TSector* FindSector(const std::string& name);

 protected:
  void DoFinalize() override;

 private:
  struct CachedSector {
    int index;
    TSector* sector;
  };
  TStaticSet* dataSet_;
  TRecordBuffer buf_;
  std::unordered_map<std::string, CachedSector> sectors_;  // folded name
};

// The adapter of a record of an entity list; every metadata reader's
// adapter class derives from it.
class TRecordAdapter : public TBaseRecordAdapter, public virtual IEntitySource {
 public:
  // buffer -1: the list dataset's current record.
  explicit TRecordAdapter(TLayerEntityList* list, TRecordBuffer buffer = -1);
  // An adapter without a list.
  TRecordAdapter(TStaticSet* dataSet, TRecordBuffer buffer);

  // The owning list; nil without one or once the list is gone.
  TLayerEntityList* List() const { return anchor_ ? *anchor_ : nullptr; }
  TStaticSet* DataSet() const override;

  // Null column of a detail field (type 14) of a layer kept in the common
  // layer-data table: the automation face of the layer's detail.
  Variant Get_AttributeValue(const std::string& name) override;
  // With a list: the natural-key text of the record.
  std::string ToString() override;
  ILayer* Get_SourceObject() override;

  // The entities of the detail alias whose link field holds key (empty
  // key: whose link field is null); nil without an entity manager.
  Ptr<IList> GetDetail(const std::string& detailAlias, const std::string& linkField, const std::string& key);
  // The detail alias's list has recorded changes.
  bool DetailChanged(const std::string& detailAlias);

 private:
  std::shared_ptr<TLayerEntityList*> anchor_;
};

// ---------------------------------------------------------------------------
// A layer (or a bare dataset) as a list of the entities of its records.
class TLayerEntityList : public TAbstractList, public virtual ILayerEntityListEx {
 public:
  using TAdapterCreator = std::function<Ptr<IEntity>(TLayerEntityList* list, TRecordBuffer buffer)>;

  // Over a layer (borrowed: the layer owns its list and finalizes it).
  explicit TLayerEntityList(ILayer* layer);
  // Over a bare dataset (no events, no description, no manager).
  explicit TLayerEntityList(TStaticSet* dataSet);
  ~TLayerEntityList() override;

  // Runs InitSectors once (construction cannot call the override); every
  // operation runs it when it has not run. New() does it at once.
  void Init();
  template <class L, class... Args>
  static Ptr<L> New(Args&&... args) {
    Ptr<L> list = Make<L>(std::forward<Args>(args)...);
    list->Init();
    return list;
  }

  TStaticSet* DataSet() const noexcept { return dataSet_; }
  TSector* EntitySector();  // the column "$EntityIndex" (nil when absent)

  // IList
  int Count() override;
  Variant Get(int index) override;
  void Set(int index, const Variant& v) override;     // raises
  int Add(const Variant& v) override;                 // raises (as Insert)
  void Insert(int index, const Variant& v) override;  // raises
  void Delete(int index) override;                    // deletes the record
  void Clear() override;
  int IndexOf(const Variant& v) override;
  Ptr<IObject> Clone() override;  // raises

  // ILayerEntityList
  bool FindByKey(const std::vector<Variant>& keys, Ptr<IEntity>& entity) override;
  bool FindEntity(const std::string& fields, const std::vector<Variant>& values, Ptr<IEntity>& entity) override;
  Ptr<IList> FilterList(const std::string& filter) override;
  Ptr<IList> MatchList(const std::string& fieldName, const std::string& value) override;
  Ptr<IList> ScopeList(const std::vector<Variant>& keys) override;
  int DataChangesCount() override { return changes_; }
  ILayer* GetLayer() override { return layer_; }

  // ILayerEntityListEx
  Ptr<IEntity> CreateRecordAdapter(TRecordBuffer buffer) override;
  bool LocateEntityData(const Ptr<IInterface>& entity) override;
  Ptr<IEntity> GetCurrentRecordAdapter() override { return GetCurrent(); }
  Ptr<IEntity> FindRecordEntity(TRecordBuffer buffer) override;

  // The entity of the current record (of the new record while inserting);
  // nil when there is none.
  virtual Ptr<IEntity> GetCurrent();
  // The entity of a record of the dataset, made and kept when missing.
  Ptr<IEntity> EntityOf(TRecordBuffer buffer);
  // Finalizes and drops the entity of the current record (not while a
  // record is being inserted, nor while a TKeepEntities of the list lives).
  void FreeCurrent();
  // While it lives, a record posted keeps its entity: a script that writes
  // an entity's attribute through the record's edit goes on holding the
  // same object.
  class TKeepEntities {
   public:
    explicit TKeepEntities(TLayerEntityList& list) : list_(list) { ++list_.keep_; }
    ~TKeepEntities() { --list_.keep_; }
    TKeepEntities(const TKeepEntities&) = delete;
    TKeepEntities& operator=(const TKeepEntities&) = delete;

   private:
    TLayerEntityList& list_;
  };
  // The Required flag of the field in the layer's description.
  bool FieldMustFill(const std::string& fieldName);
  // Adds one to DataChangesCount.
  void NoteDataChange() { ++changes_; }
  // The controller connected to the layer's events.
  Ptr<IController> RefreshController();
  // Number of entities the list keeps.
  int EntityCount() const { return static_cast<int>(handles_.size()); }

  // Anchor shared with the list's adapters; cleared when the list goes.
  const std::shared_ptr<TLayerEntityList*>& Anchor() const { return anchor_; }

 protected:
  // The class of the adapters (here TRecordAdapter).
  virtual Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer);
  // Hook in which a list looks its columns up.
  virtual void InitSectors(const std::string& alias);
  void DoFinalize() override;
  // The layer's alias ("" over a bare dataset).
  std::string LayerAlias();

 private:
  struct Held {
    Ptr<IEntity> entity;
    TRecordBuffer buffer;
  };
  void ensureInit();
  void reconcile();
  bool heldValid(std::int64_t handle, const Held& h);
  TRecordBuffer currentRecord() const;
  Ptr<IEntity> keep(TRecordBuffer buffer);
  void release(std::int64_t handle, bool detach);
  void releaseAll();
  Ptr<IList> collect(const std::vector<TRecordBuffer>& buffers);
  std::vector<TRecordBuffer> visibleBuffers() const;
  void connect();
  void disconnect();

  ILayer* layer_ = nullptr;
  TStaticSet* dataSet_ = nullptr;
  TSector* entitySector_ = nullptr;
  int entitySectorIndex_ = -1;
  bool inited_ = false;
  int changes_ = 0;
  std::uint64_t stamp_ = 0;
  bool stampValid_ = false;
  Ptr<TRefreshRecordInEntityList> refresh_;
  bool connected_ = false;
  int keep_ = 0;
  std::unordered_map<std::int64_t, Held> handles_;
  std::unordered_map<const void*, std::int64_t> byIdentity_;
  std::shared_ptr<TLayerEntityList*> anchor_;
};

// A list indexed on the layer's key fields (field role 1).
class TIndexedLayerEntityList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  void InitSectors(const std::string& alias) override;
};

// A list indexed on the column "ИД"; most metadata lists derive from it.
class TIDIndexedLayerEntityList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;
  TSector* IDSector() const { return id_; }

 protected:
  void InitSectors(const std::string& alias) override;

 private:
  TSector* id_ = nullptr;
};

// Drops the entity of the current record of its list and counts a change;
// connected to the layer's "ДоПринятияИзменений" and "ДоУдаленияЗаписи".
class TRefreshRecordInEntityList : public TBaseObject, public virtual IController {
 public:
  explicit TRefreshRecordInEntityList(TLayerEntityList* list) : list_(list) {}
  void Perform(IParamValues* params) override;
  void Detach() { list_ = nullptr; }

 private:
  TLayerEntityList* list_;
};

// ---------------------------------------------------------------------------
// Free operations.

// False for nil; true for an object that is no IObject; otherwise true
// while it is not finalized.
bool CheckEntityState(const Ptr<IInterface>& entity);
bool EntityListDataChanged(ILayerEntityList* list);
// The list of the alias that holds the entity: the entity's own list when
// its layer has that alias, else the manager's list of the alias (nil
// without one).
Ptr<ILayerEntityListEx> EntityListHolding(const Ptr<IInterface>& entity, ILayersEntityManager* manager,
                                          const std::string& alias);
// The layer of the alias takes the entity's record as changed (or deletes
// it) and commits it as a user's save. Nothing when the entity is not found.
void SaveEntity(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias);
void DeleteEntity(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias);

// ---------------------------------------------------------------------------
// Factory of entity lists.

// Makes the list of a layer (the bag's "Слой").
using TEntityListCreator = std::function<Ptr<ILayerEntityListEx>(ILayer* layer)>;

// "Vozadi.EntityListFactory": list classes registered under the aliases of
// their system layers. A list is created under alias + "$Список" with the
// bag {"Слой": the layer}; GetChild(alias + "$Список") answers the class
// factory of the alias (EClassNotSupported for any other name).
class TEntityListFactory : public TDynamicObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // Registered aliases with "$Список" appended.
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  // The registered alias of a name "alias$Список" ("" when the name has no
  // suffix or the alias is not registered).
  std::string AliasOf(const std::string& name);
  // True when a list class is registered for the alias.
  bool KnowsAlias(const std::string& alias);
  // Registers a list creator under an alias.
  void RegisterListClass(const std::string& alias, TEntityListCreator creator);
};

// The class factory of one list class: CreateObject takes the bag's
// "Слой" (an ILayer) and builds the list over it.
class TEntityListClassFactory : public TClassFactory {
 public:
  TEntityListClassFactory(const std::string& className, TEntityListCreator creator);
};

// A registered creator of list class L (constructed over the layer, then
// initialised).
template <class L>
TEntityListCreator EntityListCreator() {
  return [](ILayer* layer) -> Ptr<ILayerEntityListEx> { return TLayerEntityList::New<L>(layer); };
}

// The factory "Vozadi.EntityListFactory" of the object factory, made and
// registered on first use (nil when a factory of another class holds the
// name).
Ptr<TEntityListFactory> EntityListFactory();
// Registers list class L under the alias of its system layer.
template <class L>
void RegisterEntityListClass(const std::string& alias) {
  EntityListFactory()->RegisterListClass(alias, EntityListCreator<L>());
}
// Creates the list of a layer through the factory when it knows the alias,
// else nil.
Ptr<ILayerEntityListEx> CreateRegisteredEntityList(ILayer* layer, const std::string& alias);

// Registers "Vozadi.EntityListFactory" in the object factory.
void InitModule_LayerEntityAdapters();

}  // namespace vt
