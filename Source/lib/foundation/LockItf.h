#pragma once
// Edit prohibitions (workflow, signatures, locks and rights): the lock
// objects a layer asks before a field is changed or a record inserted or
// deleted, the lock schema that orders them, the visitors that put one
// question to a schema, the conditions that say whether a lock is in force,
// and the records of the lock layers of "Платформа.Блокировки". The
// classes live in the lock unit of the workflow subsystem; other
// subsystems build locks and schemas through its constructors and cast to
// these interfaces by their GUIDs.
//
// Codes. Lock type ("ДействиеБлокировки"): 1 lock (forbidden), 2 unlock
// (permitted), 3 not set (the entry is ignored). Layer action
// ("ДействиеСлоя"): 1 insertion, 2 deletion, 3 every operation (insertion,
// deletion and change of fields), 4 change of fields. Any other value
// matches nothing.
//
// Paths. The main layer of a schema has the empty path; a detail reached
// through detail fields has their names joined by "." (Детализация,
// Детализация.Поддетализация). A full field name is the field name on the
// main layer and path "." name on a detail. An action's path is a pattern:
// "" only the main layer, a trailing "*" any detail path beginning with
// the rest (never the main layer), anything else only that very path.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

struct ILayer;

inline constexpr int kLockTypeLock = 1;
inline constexpr int kLockTypeUnlock = 2;
inline constexpr int kLockTypeNotSet = 3;
inline constexpr int kLayerActionInsert = 1;
inline constexpr int kLayerActionDelete = 2;
inline constexpr int kLayerActionAll = 3;
inline constexpr int kLayerActionModify = 4;

// The event of a lock's controllers object at which its conditions hang.
inline constexpr const char* kLockFiredEvent = "БлокировкаСработала";
// Bag entries of the lock conditions.
inline constexpr const char* kLockLayerParam = "Слой";
inline constexpr const char* kLockMainLayerParam = "ГлавныйСлой";
inline constexpr const char* kLockNoCacheParam = "ЗапретитьКэшированиеРезультата";

// The field part of a lock.
struct IFieldInfo : virtual IObject {
  // The full field name it speaks about.
  virtual std::string GetFieldName() = 0;
  virtual int GetLockType() = 0;
};

// The operation part of a lock.
struct IActionInfo : virtual IObject {
  virtual int GetLayerAction() = 0;
  virtual int GetLockType() = 0;
  // The path pattern of the layers it speaks about.
  virtual std::string GetPath() = 0;
};

// One lock: its field and operation entries and its conditions.
struct ILockInfo : virtual IObject {
  virtual std::string GetName() = 0;
  // Higher orders are asked first.
  virtual int GetOrder() = 0;
  // The alias of the main layer the lock is meant for; "" for any.
  virtual std::string GetAlias() = 0;
  virtual int GetFieldCount() = 0;
  virtual Ptr<IFieldInfo> GetField(int index) = 0;
  virtual int GetActionCount() = 0;
  virtual Ptr<IActionInfo> GetAction(int index) = 0;
  // The controllers object whose answer says whether the lock is in force
  // (an ILockController, or an evented object fired at
  // "БлокировкаСработала").
  virtual Ptr<IInterface> GetCtrls() = 0;
  virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
  // "" when the attribute was never set.
  virtual std::string GetAttribute(const std::string& name) = 0;
  // The field entry of a full field name (names compare exactly), or nil.
  virtual Ptr<IFieldInfo> FindFieldByName(const std::string& fullFieldName) = 0;
  // A new list of the action entries whose path equals the text exactly
  // (no pattern matching), in list order.
  virtual Ptr<IList> FindActionsByPath(const std::string& path) = 0;
  virtual void AddActionInfo(const Ptr<IActionInfo>& actionInfo) = 0;
  virtual void AddFieldInfo(const Ptr<IFieldInfo>& fieldInfo) = 0;
  virtual void RemoveActionInfo(const Ptr<IActionInfo>& actionInfo) = 0;
  virtual void RemoveFieldInfo(const Ptr<IFieldInfo>& fieldInfo) = 0;
};

// An ordered set of locks attached to a main layer.
struct ILockSchema : virtual IObject {
  virtual int GetLockCount() = 0;
  virtual Ptr<ILockInfo> GetLock(int index) = 0;
  // The schema's own lock list (not a copy), in decision order.
  virtual Ptr<IList> GetLocks() = 0;
  // order null (or empty): the lock's own order.
  virtual void AddLockInfo(const Ptr<ILockInfo>& lock, const Variant& order) = 0;
  virtual void RemoveLockInfo(const Ptr<ILockInfo>& lock) = 0;
};

// One question put to a schema.
struct ILockVisitor : virtual IObject {
  // Applies a lock in force; sets the result and stop when the lock decides.
  virtual void CheckLock(ILockInfo* lock, bool& stop) = 0;
  // Whether the lock speaks about the question at all.
  virtual bool IsUsedLock(ILockInfo* lock) = 0;
  virtual bool GetResult() = 0;
};

// A condition of a lock.
struct ILockController : virtual IObject {
  // Whether the lock is in force for the current record of layer seen from
  // mainLayer; noCache set to true asks the caller not to cache the answer.
  virtual bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) = 0;
};

// Walks the locks of a schema that a visitor reports as used.
struct IUsedLockIterator : virtual IObject {
  // Advances to the next used lock; false when none is left.
  virtual bool HasNext() = 0;
  virtual Ptr<ILockInfo> Next() = 0;
  // The index of the current lock in the schema's list.
  virtual int GetIndex() = 0;
};

// ---------------------------------------------------------------------------
// Records of the lock layers.

// "Платформа.Блокировки.ОписанияБлокировок".
struct ILockMetaRec : virtual IObject {
  virtual int GetParentId() = 0;  // "ИДВладельца"
  virtual int GetId() = 0;        // "ИД"
  virtual std::string GetName() = 0;  // "НаименованиеБлокировки"
  virtual std::string GetNote() = 0;  // "Примечание"
  virtual int GetOrder() = 0;         // "Порядок"
  // New lists: the field entries, the operation entries and the handler
  // connections of the lock.
  virtual Ptr<IList> GetFieldDetails() = 0;
  virtual Ptr<IList> GetLayerDetails() = 0;
  virtual Ptr<IList> GetBindDetails() = 0;
  virtual std::string GetAlias() = 0;  // "АлиасСлоя"
};

// "Платформа.Блокировки.ОписаниеБлокировокПолей".
struct ILockFieldMetaRec : virtual IObject {
  virtual int GetId() = 0;
  virtual int GetLockCode() = 0;          // "ИДБлокировки"
  virtual std::string GetFieldName() = 0;  // "ПолеСлоя"
  virtual int GetLockType() = 0;          // "ДействиеБлокировки"
};

// "Платформа.Блокировки.ОписаниеБлокировокОпераций".
struct ILockLayerMetaRec : virtual IObject {
  virtual std::string GetPath() = 0;  // "ПутьКСлою"
  virtual int GetId() = 0;
  virtual int GetLockCode() = 0;    // "ИДБлокировки"
  virtual int GetLayerAction() = 0;  // "ДействиеСлоя"
  virtual int GetLockType() = 0;    // "ДействиеБлокировки"
};

// "Платформа.Блокировки.Схемы".
struct ILockSchemaMetaRec : virtual IObject {
  virtual std::string GetName() = 0;  // "ИмяСхемы"
  // A new list of the lock descriptions (ILockMetaRec) of the schema's rows.
  virtual Ptr<IList> GetLocks() = 0;
  // A new list of the schema's rows themselves (ILockInSchemaMetaRec).
  virtual Ptr<IList> GetLocksDef() = 0;
};

// "Платформа.Блокировки.БлокировкиВСхеме".
struct ILockInSchemaMetaRec : virtual IObject {
  // The one lock description of the row; raises "Не удалось найти запись
  // блокировки" for none or several.
  virtual Ptr<ILockMetaRec> GetLock() = 0;
  // The one schema of the row; raises "Не удалось найти запись схемы
  // блокировок" for none or several.
  virtual Ptr<ILockSchemaMetaRec> GetSchema() = 0;
  // The row's "Порядок", else (no column, empty value) the lock's own.
  virtual int GetOrder() = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IFieldInfo, "{3C1B7E52-96A4-4F0D-8E21-5A7D0C4B19E3}")
VT_INTERFACE_ID(vt::IActionInfo, "{8F4E2A17-0B6C-4D93-A5E8-1C7F9B3D6A24}")
VT_INTERFACE_ID(vt::ILockInfo, "{D2A95C60-7E31-4B8F-9C04-6E1A8F2B57D9}")
VT_INTERFACE_ID(vt::ILockSchema, "{5B8D1F34-C2E7-4A69-B0F3-9D6C4E2A81B7}")
VT_INTERFACE_ID(vt::ILockVisitor, "{A47C3E98-1D5B-4F26-8B7A-0E9F3C6D25B1}")
VT_INTERFACE_ID(vt::ILockController, "{E61F0B2D-4A8C-4E57-93D1-7B2C5A9E08F6}")
VT_INTERFACE_ID(vt::IUsedLockIterator, "{29D6A8C1-5F3E-4B70-A9C2-8E4D1B7F36A5}")
VT_INTERFACE_ID(vt::ILockMetaRec, "{7A3E5C19-B84D-4F02-9E6A-C1D8B2F470E3}")
VT_INTERFACE_ID(vt::ILockFieldMetaRec, "{B5C2E87A-3D19-4A6F-8C05-E7A9D1F36B42}")
VT_INTERFACE_ID(vt::ILockLayerMetaRec, "{0E9B4D72-A6C5-4183-B7F9-2D5E8C1A3F60}")
VT_INTERFACE_ID(vt::ILockSchemaMetaRec, "{C83F6A05-2B9E-4D71-A4C8-F60B3E9D5127}")
VT_INTERFACE_ID(vt::ILockInSchemaMetaRec, "{4D7E1B93-F05A-4C28-B6E3-9A2C7F1E84D0}")
