#pragma once
// Interfaces of entities and entity lists: one record of a layer seen as an
// entity (IEntity, made by a record adapter), one layer seen as a list of
// the entities of its records (ILayerEntityList and its extension).
// Light header: the object model and forward declarations only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Collections.h"

namespace vt {

class TStaticSet;
struct ILayer;
struct ILayersEntityManager;

// Handle of a record buffer (the same type as in the dataset).
using TRecordBuffer = std::int32_t;

// Name of the named factory of entity lists and the suffix of the names it
// creates lists under ("alias$Список").
inline constexpr const char* kEntityListFactoryName = "Vozadi.EntityListFactory";
inline constexpr const char* kEntityListSuffix = "$Список";
// Bag entry with the layer a list is created over (its ILayer).
inline constexpr const char* kEntityListLayerParam = "Слой";
// Layer events on which an entity list drops the entity of the record.
inline constexpr const char* kBeforeAcceptChangesEvent = "ДоПринятияИзменений";
inline constexpr const char* kBeforeDeleteRecordEvent = "ДоУдаленияЗаписи";

// One record seen as an object with named attributes.
struct IEntity : virtual IObject {
  // Value of the column in the entity's record (null for a null column).
  virtual Variant Get_AttributeValue(const std::string& name) = 0;
  // Writes straight into the record: no edit mode, no update status.
  virtual void Set_AttributeValue(const std::string& name, const Variant& value) = 0;
  // Always nil.
  virtual Ptr<IInterface> Get_Metadata() = 0;
  virtual bool IsNull(const std::string& name) = 0;
  // The dataset has a field of the name.
  virtual bool HasAttribute(const std::string& name) = 0;
  virtual TRecordBuffer GetRecordBuffer() = 0;
};

// An entity that knows the layer it came from.
struct IEntitySource : virtual IInterface {
  // The layer, positioned on the entity's record; nil without one. The
  // pointer is borrowed: valid while the layer lives.
  virtual ILayer* Get_SourceObject() = 0;
};

// Linked-field information of a reference field that can name the record
// it refers to: "name=value" pairs of the linked fields joined by ",", read
// on the dataset's current record (the natural-key text of an entity).
struct ILinkedFieldKeyText : virtual IInterface {
  virtual std::string GetMappingKeysValuesText(TStaticSet& data) = 0;
};

// A layer as a list of the entities of its records. The list operations
// (Count is the number of records, Get positions the dataset) come from
// IList; Insert, Set and Add are not supported.
struct ILayerEntityList : virtual IList {
  // FindKey on the dataset's current index; entity: the found record's.
  virtual bool FindByKey(const std::vector<Variant>& keys, Ptr<IEntity>& entity) = 0;
  // Locate, ignoring case; fields separated by ";".
  virtual bool FindEntity(const std::string& fields, const std::vector<Variant>& values, Ptr<IEntity>& entity) = 0;
  // A new list of the entities of the records that pass the dataset
  // filter expression. For values from outside use MatchList.
  virtual Ptr<IList> FilterList(const std::string& filter) = 0;
  // A new list of the entities of the records whose field holds the value
  // given as text ("" matches null). The value is compared, never parsed
  // as an expression.
  virtual Ptr<IList> MatchList(const std::string& fieldName, const std::string& value) = 0;
  // A new list of the entities in the key range of the current index.
  virtual Ptr<IList> ScopeList(const std::vector<Variant>& keys) = 0;
  // Grows by one per Clear and per accepted or deleted record; never falls.
  virtual int DataChangesCount() = 0;
  // The layer (borrowed, nil for a list over a bare dataset).
  virtual ILayer* GetLayer() = 0;
  ILayer* Get_Layer() { return GetLayer(); }

  // The found entity asked for interface T; raises when it lacks it.
  template <class T>
  bool FindByKeyAs(const std::vector<Variant>& keys, Ptr<T>& out) {
    Ptr<IEntity> e;
    out = nullptr;
    if (!FindByKey(keys, e)) return false;
    out = RequireEntityItf<T>(e, "FindByKey");
    return true;
  }
  template <class T>
  bool FindEntityAs(const std::string& fields, const std::vector<Variant>& values, Ptr<T>& out) {
    Ptr<IEntity> e;
    out = nullptr;
    if (!FindEntity(fields, values, e)) return false;
    out = RequireEntityItf<T>(e, "FindEntity");
    return true;
  }

 protected:
  template <class T>
  static Ptr<T> RequireEntityItf(const Ptr<IEntity>& e, const char* method) {
    Ptr<T> r = Query<T>(e);
    if (!r) RaiseEntityItfMissing(method);
    return r;
  }
  [[noreturn]] static void RaiseEntityItfMissing(const char* method);
};

struct ILayerEntityListEx : virtual ILayerEntityList {
  // A new adapter of the list's class over the buffer; not kept in the record.
  virtual Ptr<IEntity> CreateRecordAdapter(TRecordBuffer buffer) = 0;
  // Positions the dataset on the entity's record; false when it is not there.
  virtual bool LocateEntityData(const Ptr<IInterface>& entity) = 0;
  // The entity of the current record (made and kept on first use).
  virtual Ptr<IEntity> GetCurrentRecordAdapter() = 0;
  // The entity kept in a record, nil when none was made (nothing is made).
  virtual Ptr<IEntity> FindRecordEntity(TRecordBuffer buffer) = 0;
  // The entity manager of the list's layer (its GetEntityManager; nil
  // without a layer). Not a slot of the interface: a layer offers this list
  // face itself, and its own GetManager names the layers manager.
  Ptr<ILayersEntityManager> GetManager();
};

}  // namespace vt
