#pragma once
// Lock schemas and lock infos: the lock objects, the schema that keeps them
// in decision order, the conditions objects of a lock, the two visitors of
// a schema (field change; insertion or deletion) and the visit that puts
// one question to a schema. Other subsystems build locks and schemas with
// the constructors below and keep them through their interfaces.
//
// The decision: the first lock in schema order that is in force and speaks
// about the asked field or operation decides; its answer is permitted
// exactly when its lock type is not 1. Nothing deciding answers forbidden.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LockItf.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TField;

// Writes a lock cache text of a record straight into its store, in browse
// state the current record, in edit or insert the record being edited:
// nothing is marked changed, no event fires, a read-only field takes it.
void WriteCacheText(TField& field, const std::string& text);

// ---------------------------------------------------------------------------
// Paths.

// Path + "." + name, or name alone for the empty path.
std::string AddToPath(const std::string& path, const std::string& name);
// Whether the pattern speaks about the path: "" only "", a trailing "*"
// every non-empty path beginning with the rest, else only the same path.
// Case-sensitive.
bool CheckStarEndedStringMatch(const std::string& pattern, const std::string& path);

// ---------------------------------------------------------------------------
// Field and action entries.

class TSimpleFieldInfo : public TBaseObject, public virtual IFieldInfo {
 public:
  TSimpleFieldInfo(std::string fieldName, int lockType) : fieldName_(std::move(fieldName)), lockType_(lockType) {}
  std::string GetFieldName() override { return fieldName_; }
  int GetLockType() override { return lockType_; }

 private:
  std::string fieldName_;
  int lockType_;
};

class TSimpleActionInfo : public TBaseObject, public virtual IActionInfo {
 public:
  TSimpleActionInfo(int layerAction, int lockType, std::string path)
      : layerAction_(layerAction), lockType_(lockType), path_(std::move(path)) {}
  int GetLayerAction() override { return layerAction_; }
  int GetLockType() override { return lockType_; }
  std::string GetPath() override { return path_; }

 private:
  int layerAction_;
  int lockType_;
  std::string path_;
};

// ---------------------------------------------------------------------------
// One lock.
//
// The name index keeps, for each full field name, the first field entry of
// that name (names compare exactly, letter case included); removing that
// entry hands the name to the next entry of the same name, if any.
class TSimpleLockInfo : public TBaseObject, public virtual ILockInfo {
 public:
  // fields: IFieldInfo, actions: IActionInfo; raises "TSimpleLockInfo.Create:
  // Неверные параметры!" when a list or ctrls is missing.
  TSimpleLockInfo(std::string name, int order, const Ptr<IList>& fields, const Ptr<IList>& actions,
                  Ptr<IInterface> ctrls);
  // A lock from its description: entries in list order, a new TLockCtrls
  // with the description's handler connections connected.
  explicit TSimpleLockInfo(ILockMetaRec* metaRec);

  std::string GetName() override { return name_; }
  int GetOrder() override { return order_; }
  std::string GetAlias() override { return alias_; }
  int GetFieldCount() override { return fields_->Count(); }
  Ptr<IFieldInfo> GetField(int index) override;
  int GetActionCount() override { return actions_->Count(); }
  Ptr<IActionInfo> GetAction(int index) override;
  Ptr<IInterface> GetCtrls() override { return ctrls_; }
  // An empty value removes the name.
  void SetAttribute(const std::string& name, const std::string& value) override;
  std::string GetAttribute(const std::string& name) override;
  Ptr<IFieldInfo> FindFieldByName(const std::string& fullFieldName) override;
  Ptr<IList> FindActionsByPath(const std::string& path) override;
  void AddActionInfo(const Ptr<IActionInfo>& actionInfo) override;
  void AddFieldInfo(const Ptr<IFieldInfo>& fieldInfo) override;
  void RemoveActionInfo(const Ptr<IActionInfo>& actionInfo) override;
  void RemoveFieldInfo(const Ptr<IFieldInfo>& fieldInfo) override;

  bool HasAttributes() const { return attributes_ != nullptr; }

 protected:
  void DoFinalize() override;

 private:
  void buildIndex();
  void indexField(const Ptr<IFieldInfo>& field);

  std::unique_ptr<std::vector<std::pair<std::string, std::string>>> attributes_;
  Ptr<IList> fields_;
  Ptr<IList> actions_;
  Ptr<IInterface> ctrls_;
  bool ownsCtrls_ = false;
  std::map<std::string, Ptr<IFieldInfo>> index_;
  std::string name_;
  int order_ = 0;
  std::string alias_;
};

// ---------------------------------------------------------------------------
// The schema: locks in descending order of their orders; among equal
// orders the lock added last comes first.
class TEntityBasedLockSchema : public TEventedObject,
                               public virtual ILockSchema,
                               public virtual IInternalObjectsOwner {
 public:
  TEntityBasedLockSchema() = default;
  // Each lock of the list (ILockInfo) added with its own order, in list order.
  explicit TEntityBasedLockSchema(const Ptr<IList>& locks);
  // The locks of the schema's rows, each created by name through the object
  // factory and added with the row's order; raises "Не удалось создать
  // блокировку под именем X" for a name nothing creates.
  explicit TEntityBasedLockSchema(ILockSchemaMetaRec* schemaMetaRec);

  int GetLockCount() override {
    runDeferred();
    return locks_ ? locks_->Count() : 0;
  }
  Ptr<ILockInfo> GetLock(int index) override;
  Ptr<IList> GetLocks() override;
  void AddLockInfo(const Ptr<ILockInfo>& lock, const Variant& order) override;
  void RemoveLockInfo(const Ptr<ILockInfo>& lock) override;
  // One lock per distinct name, the first in schema order (a new list).
  Ptr<IList> GetInternalObjects() override;
  // The distinct lock names in schema order, one a line.
  std::string GetInternalObjectsName() override;

  // The order kept beside the lock at the index.
  int OrderAt(int index);

  // A step of a set-up that adds locks, run in the order given before the
  // schema is first asked or changed (a layer that is only read never pays
  // for locks whose addition depends on the user's rights). A step that
  // raises drops the steps after it and raises at that question and at
  // every later one.
  void Defer(std::function<void(ILockSchema&)> step);

 protected:
  void DoFinalize() override;

 private:
  void ensureLists();
  void runDeferred() {
    if ((!deferred_.empty() || deferredError_) && !runningDeferred_) runDeferredSteps();
  }
  void runDeferredSteps();
  Ptr<TArrayList> locks_;
  Ptr<TArrayList> orders_;
  std::vector<std::function<void(ILockSchema&)>> deferred_;
  std::exception_ptr deferredError_;  // of a step that raised
  bool runningDeferred_ = false;
};

// ---------------------------------------------------------------------------
// Conditions.

// The delegate of "БлокировкаСработала" on a TLockCtrls: the lock is in
// force while every condition connected says so.
class TLockControllerDelegate : public TControllerDelegate, public virtual ILockController {
 public:
  explicit TLockControllerDelegate(std::string eventName, int kind = 4)
      : TControllerDelegate(std::move(eventName), kind) {}
  // Lock conditions are asked while the answer is still true; plain
  // controllers are performed always (bag "Слой", "ГлавныйСлой") and their
  // "Результат" joined in. With no condition connected: true.
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  // The event fired by name: the answer into "Результат", and
  // "ЗапретитьКэшированиеРезультата" = true when it must not be cached.
  void Perform(IParamValues* params) override;
};

// The usual controllers object of a lock: conditions hang at its event
// "БлокировкаСработала". Without any connected condition it is never in
// force.
class TLockCtrls : public TEventedObject, public virtual ILockController {
 public:
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  Ptr<TLockControllerDelegate> Delegate() const { return delegate_; }

 protected:
  // A TLockControllerDelegate, kept as the delegate in place of any earlier.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  Ptr<TLockControllerDelegate> delegate_;
};

// "Платформа.Блокировки.КонтроллерВсегдаДа": always in force.
class TAlwaysYesController : public TBaseObject, public virtual ILockController, public virtual IController {
 public:
  bool IsBlocked(ILayer*, ILayer*, bool&) override { return true; }
  void Perform(IParamValues* params) override;
};

// "Платформа.Блокировки.КонтроллерВсегдаНет": never in force.
class TAlwaysNoController : public TBaseObject, public virtual ILockController, public virtual IController {
 public:
  bool IsBlocked(ILayer*, ILayer*, bool&) override { return false; }
  void Perform(IParamValues* params) override;
};

// Whether a lock is in force for the current record of layer: an
// ILockController's answer, else the answer of "БлокировкаСработала" fired
// on an evented object, else not in force.
bool ExecuteControllers(ILayer* layer, ILayer* mainLayer, IInterface* ctrls, bool& noCache);

// ---------------------------------------------------------------------------
// Visitors.

// May the field (on the layer at path) be changed?
class TCanModifyFieldLockVisitor : public TBaseObject, public virtual ILockVisitor {
 public:
  TCanModifyFieldLockVisitor(std::string fieldName, std::string path)
      : fieldName_(std::move(fieldName)), path_(std::move(path)), fullName_(AddToPath(path_, fieldName_)) {}
  void CheckLock(ILockInfo* lock, bool& stop) override;
  bool IsUsedLock(ILockInfo* lock) override;
  bool GetResult() override { return result_; }

 private:
  // The field's name on the path, made once: every lock is asked by it.
  std::string fieldName_, path_, fullName_;
  bool result_ = false;
};

// May records of the layer at path be inserted (action 1) or deleted (2)?
class TCanInsertOrDeleteLockVisitor : public TBaseObject, public virtual ILockVisitor {
 public:
  TCanInsertOrDeleteLockVisitor(std::string path, int layerAction)
      : path_(std::move(path)), layerAction_(layerAction) {}
  void CheckLock(ILockInfo* lock, bool& stop) override;
  bool IsUsedLock(ILockInfo* lock) override;
  bool GetResult() override { return result_; }

 private:
  std::string path_;
  int layerAction_;
  bool result_ = false;
};

class TUsedLockIterator : public TBaseObject, public virtual IUsedLockIterator {
 public:
  TUsedLockIterator(Ptr<IList> locks, Ptr<ILockVisitor> visitor)
      : locks_(std::move(locks)), visitor_(std::move(visitor)) {}
  bool HasNext() override;
  Ptr<ILockInfo> Next() override { return current_; }
  int GetIndex() override { return index_; }

 private:
  Ptr<IList> locks_;
  Ptr<ILockVisitor> visitor_;
  int index_ = -1;
  Ptr<ILockInfo> current_;
};

// Puts the visitor's question to the schema for the current record of
// layer seen from mainLayer. cacheField (may be nil) keeps one character
// per lock of the schema: "X" not known, "E" in force, "D" not in force; a
// known character is used without asking the lock's conditions. The text
// is written back when it changed, the layer's data set is not empty, and
// the data set is browsing or the question is not about the current record.
bool VisitEnabledLocks(ILockSchema* schema, ILayer* layer, ILayer* mainLayer, TField* cacheField,
                       ILockVisitor* visitor, bool isCurrentRecord);

// Registered names.
inline constexpr const char* kAlwaysYesControllerName = "Платформа.Блокировки.КонтроллерВсегдаДа";
inline constexpr const char* kAlwaysNoControllerName = "Платформа.Блокировки.КонтроллерВсегдаНет";

}  // namespace vt
