#pragma once
// Lock metadata: the five lock layers of "Платформа.Блокировки" read as
// entity lists (lock descriptions, their field and operation entries, the
// schemas and the locks of a schema), and the two factories through which
// a lock or a schema is obtained by name:
//   "System.Locks" ("ОписанияБлокировок"): a TSimpleLockInfo built from the
//     description whose "НаименованиеБлокировки" is the name;
//   "System.LockSchemas" ("Блокировки"): a TEntityBasedLockSchema built
//     from the schema whose "ИмяСхемы" is the name, its locks created by
//     name (through "System.Locks").
// Both build a new object on every request. The conditions of a lock are
// the handler connections of "Платформа.Компоненты.ОписаниеПодключенийОбработчиков"
// whose "ИДЗаголовка" is the lock's "ИД".

#include <string>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LockItf.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

inline constexpr const char* kLockDefsAlias = "Платформа.Блокировки.ОписанияБлокировок";
inline constexpr const char* kLockFieldDefsAlias = "Платформа.Блокировки.ОписаниеБлокировокПолей";
inline constexpr const char* kLockLayerDefsAlias = "Платформа.Блокировки.ОписаниеБлокировокОпераций";
inline constexpr const char* kLockSchemaDefsAlias = "Платформа.Блокировки.Схемы";
inline constexpr const char* kLockInSchemaDefsAlias = "Платформа.Блокировки.БлокировкиВСхеме";
inline constexpr const char* kLockSchemasFactoryName = "System.LockSchemas";
inline constexpr const char* kLockSchemasFactoryCaption = "Блокировки";
inline constexpr const char* kLocksFactoryName = "System.Locks";
inline constexpr const char* kLocksFactoryCaption = "ОписанияБлокировок";
inline constexpr const char* kLockNameColumn = "НаименованиеБлокировки";
inline constexpr const char* kLockSchemaNameColumn = "ИмяСхемы";

// ---------------------------------------------------------------------------
// Records.

class TLockMetaRec : public TRecordAdapter, public virtual ILockMetaRec {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetParentId() override;
  int GetId() override;
  std::string GetName() override;
  std::string GetNote() override;
  int GetOrder() override;
  Ptr<IList> GetFieldDetails() override;
  Ptr<IList> GetLayerDetails() override;
  Ptr<IList> GetBindDetails() override;
  std::string GetAlias() override;
};

class TLockFieldMetaRec : public TRecordAdapter, public virtual ILockFieldMetaRec {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetId() override;
  int GetLockCode() override;
  std::string GetFieldName() override;
  int GetLockType() override;
};

class TLockLayerMetaRec : public TRecordAdapter, public virtual ILockLayerMetaRec {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetPath() override;
  int GetId() override;
  int GetLockCode() override;
  int GetLayerAction() override;
  int GetLockType() override;
};

class TLockSchemaMetaRec : public TRecordAdapter, public virtual ILockSchemaMetaRec {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() override;
  Ptr<IList> GetLocks() override;
  Ptr<IList> GetLocksDef() override;
};

class TLockInSchemaMetaRec : public TRecordAdapter, public virtual ILockInSchemaMetaRec {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<ILockMetaRec> GetLock() override;
  Ptr<ILockSchemaMetaRec> GetSchema() override;
  int GetOrder() override;
};

// ---------------------------------------------------------------------------
// Lists: every column named is required (looked up when the list binds its
// columns), "Порядок" of the locks in a schema excepted.

// Ordered by "СсылкаНаСлой;Порядок".
class TLockMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TLockFieldMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TLockLayerMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TLockSchemaMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

class TLockInSchemaMetaRecList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// Factories. ClassSupported answers also for the described names (the
// object factory asks it, so that a lock or schema name creates the
// object); CreateObject builds it. GetChild answers a single-object
// factory of a new object, or raises "... под названием X отсутствует".

class TLockFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kLockDefsAlias; }
  std::string GetComponentNameAttribute() override { return kLockNameColumn; }
};

class TLockSchemaFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kLockSchemaDefsAlias; }
  std::string GetComponentNameAttribute() override { return kLockSchemaNameColumn; }
};

// The description of a lock name / the schema record of a schema name
// (nil when the list lacks it or the store has no such layer).
Ptr<ILockMetaRec> FindLockMetaRec(const std::string& name);
Ptr<ILockSchemaMetaRec> FindLockSchemaMetaRec(const std::string& name);

// The lock unit's registration: the five lists, the two factories and the
// two always-controllers.
void InitModule_ULocks();

}  // namespace vt
