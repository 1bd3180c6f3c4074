/*
 * Keeps lock definitions and decides from them whether a field or a record operation on a layer is
 * allowed. A lock pairs field and action entries with a condition, and a schema holds its locks in
 * descending order, running deferred set-up steps before its lists are read. VisitEnabledLocks
 * walks the schema through an iterator that passes over locks the visitor has no use for. For the
 * others it asks the condition, or reads an earlier answer from a cache string, and hands locks in
 * force to the visitor until one settles the result. Cache characters go by lock position, so they
 * hold only while the schema's order does.
 */
#include "lib/workflow/Locks.h"

#include <algorithm>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerDelegates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

Variant Itf(IInterface* p) { return Variant(p); }

// A value that was not set counts as false, so a controller that leaves its answer clear does not
// hold a lock in force.
bool BoolOf(const Variant& v) { return !v.IsClear() && v.AsBool(); }

// The alias of the main layer's description ("" without one).
std::string MainAlias(ILayer* mainLayer) {
  if (!mainLayer) return std::string();
  Ptr<ILayerDescription> d = mainLayer->GetDescription();
  return d ? d->GetAlias() : std::string();
}

// An entry speaks only if its operation is the asked one or the "all" one, its lock type is set
// and its path pattern covers the layer's path. An entry with the type not set has no opinion,
// which leaves the question to other entries and to later locks.
bool ActionSpeaksOf(IActionInfo& a, const std::string& path, int action) {
  const int layerAction = a.GetLayerAction();
  if (layerAction != action && layerAction != kLayerActionAll) return false;
  return a.GetLockType() != kLockTypeNotSet && CheckStarEndedStringMatch(a.GetPath(), path);
}

// Changing a field counts as the modify operation, so an entry for insert or delete alone has no
// say about fields.
bool FieldActionSpeaksOf(IActionInfo& a, const std::string& path) {
  const int layerAction = a.GetLayerAction();
  if (layerAction != kLayerActionAll && layerAction != kLayerActionModify) return false;
  return a.GetLockType() != kLockTypeNotSet && CheckStarEndedStringMatch(a.GetPath(), path);
}

}  // namespace

void WriteCacheText(TField& field, const std::string& text) { WriteStoredQuietly(field, Variant(text)); }

// ---------------------------------------------------------------------------
// Paths.

std::string AddToPath(const std::string& path, const std::string& name) {
  // An empty path is the main layer itself, so its details get their bare name: "" and "A" give
  // "A", then "A" and "B" give "A.B". No leading dot may appear, since paths are compared as text.
  return path.empty() ? name : path + "." + name;
}

// The star counts only as the last character and stands for any tail, an empty one included. "A.*"
// covers "A.B" (the first 2 characters agree) but not "A", which is shorter than the prefix; "A*"
// covers "A", "A.B" and also "AB". An empty pattern means the empty path only, and "*" does not
// cover the empty path, because that case falls through to the plain comparison.
bool CheckStarEndedStringMatch(const std::string& pattern, const std::string& path) {
  if (pattern.empty()) return path.empty();
  if (pattern.back() == '*' && !path.empty()) {
    const std::size_t n = pattern.size() - 1;
    return path.size() >= n && path.compare(0, n, pattern, 0, n) == 0;
  }
  return path == pattern;
}

// ---------------------------------------------------------------------------
// TSimpleLockInfo

TSimpleLockInfo::TSimpleLockInfo(std::string name, int order, const Ptr<IList>& fields, const Ptr<IList>& actions,
                                 Ptr<IInterface> ctrls)
    : fields_(fields), actions_(actions), ctrls_(std::move(ctrls)), name_(std::move(name)), order_(order) {
  // The lists are kept, not copied, so entries added to this lock later show up in the caller's
  // lists as well.
  if (!fields_ || !actions_ || !ctrls_) throw EBaseException("TSimpleLockInfo", "Create", "Неверные параметры!");
  buildIndex();
}

// Builds the lock from its stored description. Records that do not offer the expected interface
// are passed over, and a missing detail list gives an empty one, so fields_ and actions_ are set
// in either case, as the other methods need.
TSimpleLockInfo::TSimpleLockInfo(ILockMetaRec* metaRec) {
  if (!metaRec) throw EBaseException("TSimpleLockInfo", "Create", "Неверные параметры!");
  name_ = metaRec->GetName();
  order_ = metaRec->GetOrder();
  alias_ = metaRec->GetAlias();
  auto fields = Make<TArrayList>();
  Ptr<IList> fieldRecs = metaRec->GetFieldDetails();
  for (int i = 0; fieldRecs && i < fieldRecs->Count(); ++i)
    if (auto f = fieldRecs->Get(i).AsItf<ILockFieldMetaRec>())
      fields->Add(Itf(Make<TSimpleFieldInfo>(f->GetFieldName(), f->GetLockType()).get()));
  auto actions = Make<TArrayList>();
  Ptr<IList> actionRecs = metaRec->GetLayerDetails();
  for (int i = 0; actionRecs && i < actionRecs->Count(); ++i)
    if (auto a = actionRecs->Get(i).AsItf<ILockLayerMetaRec>())
      actions->Add(Itf(Make<TSimpleActionInfo>(a->GetLayerAction(), a->GetLockType(), a->GetPath()).get()));
  fields_ = Ptr<IList>(fields);
  actions_ = Ptr<IList>(actions);
  auto ctrls = Make<TLockCtrls>();
  ctrls_ = Ptr<IInterface>(static_cast<IObject*>(ctrls.get()));
  // Marks the controllers object as made here, which lets DoFinalize finalize it; one passed in by
  // a caller must outlive this lock.
  ownsCtrls_ = true;
  // The conditions of the lock: its handler connections, made on its
  // controllers object. No owner: the callers would hold the object back.
  Ptr<IList> binds = metaRec->GetBindDetails();
  if (binds && binds->Count() > 0) ConnectControllers(ctrls_, nullptr, binds.get());
  buildIndex();
}

void TSimpleLockInfo::indexField(const Ptr<IFieldInfo>& field) {
  if (!field) return;
  // The first entry of a name stays in the index.
  index_.emplace(field->GetFieldName(), field);
}

// Rebuilds the name index from the list. An entry that is not an IFieldInfo raises here instead of
// failing at a later lookup.
void TSimpleLockInfo::buildIndex() {
  index_.clear();
  for (int i = 0; i < fields_->Count(); ++i) indexField(QueryOrRaise<IFieldInfo>(fields_->Get(i).AsInterface().get()));
}

Ptr<IFieldInfo> TSimpleLockInfo::GetField(int index) {
  return QueryOrRaise<IFieldInfo>(fields_->Get(index).AsInterface().get());
}

Ptr<IActionInfo> TSimpleLockInfo::GetAction(int index) {
  return QueryOrRaise<IActionInfo>(actions_->Get(index).AsInterface().get());
}

// An empty value removes the attribute, so empty values are not stored and an empty answer from
// GetAttribute means "not set". The vector itself is made on the first call, and names stay unique
// because an existing one is overwritten.
void TSimpleLockInfo::SetAttribute(const std::string& name, const std::string& value) {
  if (!attributes_) attributes_ = std::make_unique<std::vector<std::pair<std::string, std::string>>>();
  auto it = std::find_if(attributes_->begin(), attributes_->end(), [&](const auto& p) { return p.first == name; });
  if (value.empty()) {
    if (it != attributes_->end()) attributes_->erase(it);
  } else if (it != attributes_->end()) {
    it->second = value;
  } else {
    attributes_->emplace_back(name, value);
  }
}

std::string TSimpleLockInfo::GetAttribute(const std::string& name) {
  if (!attributes_) return std::string();
  for (const auto& p : *attributes_)
    if (p.first == name) return p.second;
  return std::string();
}

Ptr<IFieldInfo> TSimpleLockInfo::FindFieldByName(const std::string& fullFieldName) {
  auto it = index_.find(fullFieldName);
  return it == index_.end() ? nullptr : it->second;
}

// Compares paths exactly: a star in an entry's path is plain text here, unlike in the visitors.
// The result is a new list, so changing it leaves the lock's own list as it was.
Ptr<IList> TSimpleLockInfo::FindActionsByPath(const std::string& path) {
  auto out = Make<TArrayList>();
  for (int i = 0; i < actions_->Count(); ++i) {
    Ptr<IActionInfo> a = GetAction(i);
    if (a->GetPath() == path) out->Add(actions_->Get(i));
  }
  return Ptr<IList>(out);
}

void TSimpleLockInfo::AddActionInfo(const Ptr<IActionInfo>& actionInfo) {
  actions_->Add(Itf(static_cast<IObject*>(actionInfo.get())));
}

void TSimpleLockInfo::AddFieldInfo(const Ptr<IFieldInfo>& fieldInfo) {
  // The list and the index must change together: FindFieldByName looks only in the index, while
  // GetField reads the list.
  fields_->Add(Itf(static_cast<IObject*>(fieldInfo.get())));
  indexField(fieldInfo);
}

// A null argument is raised inside the try, so it reaches the caller as the same EBaseException as
// a failed removal.
void TSimpleLockInfo::RemoveActionInfo(const Ptr<IActionInfo>& actionInfo) {
  try {
    if (!actionInfo) throw EIllegalArgumentException(this, "RemoveActionInfo", "ActionInfo = nil");
    actions_->Remove(Itf(static_cast<IObject*>(actionInfo.get())));
  } catch (const std::exception&) {
    throw EBaseException(this, "RemoveActionInfo", "Не удалось удалить объект ActionInfo из блокировки");
  }
}

void TSimpleLockInfo::RemoveFieldInfo(const Ptr<IFieldInfo>& fieldInfo) {
  try {
    if (!fieldInfo) throw EIllegalArgumentException(this, "RemoveFieldInfo", "FieldInfo = nil");
    // The list goes first, so that the search for a successor below cannot find the entry being
    // removed.
    fields_->Remove(Itf(static_cast<IObject*>(fieldInfo.get())));
    const std::string name = fieldInfo->GetFieldName();
    auto it = index_.find(name);
    // The index is touched only if it points at this very entry. With two entries named "A",
    // removing the second leaves the index alone, while removing the first makes the second the
    // one found by name.
    if (it != index_.end() && it->second == fieldInfo) {
      index_.erase(it);
      // The next entry of the same name takes its place.
      for (int i = 0; i < fields_->Count(); ++i) {
        Ptr<IFieldInfo> f = fields_->Get(i).AsItf<IFieldInfo>();
        if (f && f->GetFieldName() == name) {
          index_.emplace(name, f);
          break;
        }
      }
    }
  } catch (const std::exception&) {
    throw EBaseException(this, "RemoveFieldInfo", "Не удалось удалить объект FieldInfo из блокировки");
  }
}

void TSimpleLockInfo::DoFinalize() {
  index_.clear();
  attributes_.reset();
  // Only the controllers object the lock made itself: one handed in may be
  // shared (a registered condition).
  if (ownsCtrls_)
    if (auto o = Query<IObject>(ctrls_)) o->Finalize();
  ctrls_ = nullptr;
  fields_ = nullptr;
  actions_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// TEntityBasedLockSchema

TEntityBasedLockSchema::TEntityBasedLockSchema(const Ptr<IList>& locks) {
  // No order is given here, so each lock is placed by its own GetOrder.
  for (int i = 0; locks && i < locks->Count(); ++i)
    AddLockInfo(QueryOrRaise<ILockInfo>(locks->Get(i).AsInterface().get()), Variant::Null());
}

// Creates each lock by name through the object factory and places it by the order in the schema's
// row, which takes precedence over the lock's own. A lock that cannot be created ends the
// construction with an error, so no schema is left with some of its locks absent.
TEntityBasedLockSchema::TEntityBasedLockSchema(ILockSchemaMetaRec* schemaMetaRec) {
  ensureLists();
  Ptr<IList> rows = schemaMetaRec ? schemaMetaRec->GetLocksDef() : nullptr;
  for (int i = 0; rows && i < rows->Count(); ++i) {
    Ptr<ILockInSchemaMetaRec> row = QueryOrRaise<ILockInSchemaMetaRec>(rows->Get(i).AsInterface().get());
    const std::string name = row->GetLock()->GetName();
    Ptr<ILockInfo> lock;
    if (!ObjectFactory().CreateObjectGetItf<ILockInfo>(name, lock) || !lock)
      throw EBaseException("TEntityBasedLockSchema", "InitLocks", "Не удалось создать блокировку под именем " + name);
    AddLockInfo(lock, Variant(row->GetOrder()));
  }
}

void TEntityBasedLockSchema::ensureLists() {
  if (!locks_) locks_ = Make<TArrayList>();
  if (!orders_) orders_ = Make<TArrayList>();
}

// Puts off a set-up step until the schema is used: the methods that read or change the lock lists
// call runDeferred first. An empty function is ignored.
void TEntityBasedLockSchema::Defer(std::function<void(ILockSchema&)> step) {
  if (step) deferred_.push_back(std::move(step));
}

void TEntityBasedLockSchema::runDeferredSteps() {
  // A failed set-up stays failed: every later question raises its error
  // again rather than answering from the locks added before it.
  if (deferredError_) std::rethrow_exception(deferredError_);
  // The steps receive this schema and may call methods such as AddLockInfo that come back to
  // runDeferred, so the flag has to be up before the first step and down again on both ways out.
  runningDeferred_ = true;
  std::vector<std::function<void(ILockSchema&)>> steps;
  // The queue is emptied into a local vector first. A step that calls Defer then appends to
  // deferred_ without disturbing the vector being walked.
  steps.swap(deferred_);
  try {
    for (auto& step : steps) step(*this);
  } catch (...) {
    runningDeferred_ = false;
    deferredError_ = std::current_exception();
    throw;
  }
  runningDeferred_ = false;
  // Steps deferred while the others ran come after them.
  runDeferred();
}

Ptr<ILockInfo> TEntityBasedLockSchema::GetLock(int index) {
  runDeferred();
  ensureLists();
  return QueryOrRaise<ILockInfo>(locks_->Get(index).AsInterface().get());
}

Ptr<IList> TEntityBasedLockSchema::GetLocks() {
  runDeferred();
  ensureLists();
  return Ptr<IList>(locks_);
}

// An entry that is not a TIntegerValue counts as order 0.
int TEntityBasedLockSchema::OrderAt(int index) {
  runDeferred();
  ensureLists();
  Ptr<TIntegerValue> v = orders_->Get(index).AsItf<TIntegerValue>();
  return v ? static_cast<int>(v->Value()) : 0;
}

// Keeps locks_ and orders_ parallel and sorted from the highest order down, which is what gives a
// higher order the first say in a visit. With orders 30, 20, 10 a newcomer of 20 passes 30, stops
// at the old 20 and lands at index 1, so it is asked before its equal.
void TEntityBasedLockSchema::AddLockInfo(const Ptr<ILockInfo>& lock, const Variant& order) {
  if (!lock) throw EIllegalArgumentException(this, "AddLockInfo", "Lock = nil");
  runDeferred();
  ensureLists();
  const int value = order.IsClear() ? lock->GetOrder() : order.AsInt();
  // Before the first entry whose order is not greater: equal orders put
  // the newcomer first.
  int at = 0;
  while (at < orders_->Count() && OrderAt(at) > value) ++at;
  locks_->Insert(at, Itf(static_cast<IObject*>(lock.get())));
  orders_->Insert(at, Itf(static_cast<IObject*>(Make<TIntegerValue>(value).get())));
}

void TEntityBasedLockSchema::RemoveLockInfo(const Ptr<ILockInfo>& lock) {
  // Runs outside the try so that an error from a deferred step reaches the caller as it is, not
  // replaced by the removal message.
  if (lock) runDeferred();
  try {
    if (!lock) throw EIllegalArgumentException(this, "RemoveLockInfo", "Lock = nil");
    ensureLists();
    const int at = locks_->IndexOf(Itf(static_cast<IObject*>(lock.get())));
    // A lock the schema does not hold is no error; nothing changes.
    if (at < 0) return;
    // Both lists lose the same index, otherwise every later lock would be paired with a
    // neighbour's order.
    orders_->Delete(at);
    locks_->Delete(at);
  } catch (const std::exception&) {
    throw EBaseException(this, "RemoveLockInfo", "Не удалось удалить объект ILockInfo из схемы блокировок");
  }
}

// Gives one lock per name. Of several with the same name the first is kept, which is the one with
// the highest order.
Ptr<IList> TEntityBasedLockSchema::GetInternalObjects() {
  auto out = Make<TArrayList>();
  std::vector<std::string> seen;
  for (int i = 0; i < GetLockCount(); ++i) {
    Ptr<ILockInfo> lock = GetLock(i);
    const std::string name = lock->GetName();
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    out->Add(locks_->Get(i));
  }
  return Ptr<IList>(out);
}

// Lists the same distinct names in the same order as GetInternalObjects, each followed by a line
// break, the last one too.
std::string TEntityBasedLockSchema::GetInternalObjectsName() {
  std::string text;
  std::vector<std::string> seen;
  for (int i = 0; i < GetLockCount(); ++i) {
    const std::string name = GetLock(i)->GetName();
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    text += name + "\n";
  }
  return text;
}

void TEntityBasedLockSchema::DoFinalize() {
  deferred_.clear();
  deferredError_ = nullptr;
  locks_ = nullptr;
  orders_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// Conditions.

bool TLockControllerDelegate::IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) {
  noCache = false;
  // The answers are joined by "and", so it starts as true: one false makes the whole condition
  // false, and a delegate without listeners answers true.
  bool result = true;
  for (const Ptr<IController>& c : Listeners()) {
    if (Ptr<ILockController> lc = Query<ILockController>(c)) {
      // A condition is not asked once the answer is false.
      if (result) result = lc->IsBlocked(layer, mainLayer, noCache);
      continue;
    }
    // Plain controllers are performed always: they may do more than answer.
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(kLockLayerParam, Itf(layer));
    bag->Set_Value(kLockMainLayerParam, Itf(mainLayer));
    if (LayerLogLevel() < 4) bag->Set_Value(kDisableLogParam, Variant(true));
    c->Perform(bag.get());
    // Only a controller that has set a result takes part; one that leaves it out does not change
    // the answer.
    if (bag->CheckValue(kResultParam)) result = result && BoolOf(bag->Get_Value(kResultParam));
    if (bag->CheckValue(kLockNoCacheParam) && BoolOf(bag->Get_Value(kLockNoCacheParam))) noCache = true;
  }
  return result;
}

// The same check for callers that use a parameter bag. A disabled delegate writes no result at
// all, so the caller's preset value stands.
void TLockControllerDelegate::Perform(IParamValues* params) {
  if (Get_Disabled() || !params) return;
  Ptr<ILayer> main = params->Get_Value(kLockMainLayerParam).AsItf<ILayer>();
  Ptr<ILayer> layer = params->Get_Value(kLockLayerParam).AsItf<ILayer>();
  bool noCache = false;
  const bool blocked = IsBlocked(layer.get(), main.get(), noCache);
  params->Set_Value(kResultParam, Variant(blocked));
  if (noCache) params->Set_Value(kLockNoCacheParam, Variant(true));
}

bool TLockCtrls::IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) {
  // Without a delegate no condition was ever connected, and the lock is then not in force.
  if (!delegate_) return false;
  return delegate_->IsBlocked(layer, mainLayer, noCache);
}

Ptr<IControllerDelegate> TLockCtrls::CreateDelegateForEvent(const std::string& eventName) {
  // Keeps the delegate as its concrete type so that IsBlocked can ask it directly, without firing
  // an event. The delegate made last is the one asked.
  delegate_ = Make<TLockControllerDelegate>(eventName, 4);
  return Ptr<IControllerDelegate>(delegate_);
}

void TLockCtrls::DoFinalize() {
  delegate_ = nullptr;
  TEventedObject::DoFinalize();
}

void TAlwaysYesController::Perform(IParamValues* params) {
  if (params) params->Set_Value(kResultParam, Variant(true));
}

void TAlwaysNoController::Perform(IParamValues* params) {
  if (params) params->Set_Value(kResultParam, Variant(false));
}

// Asks a condition in one of two ways: directly if the object is an ILockController, otherwise by
// firing the lock event at it. An object that offers neither interface gives false, so its lock is
// not in force.
bool ExecuteControllers(ILayer* layer, ILayer* mainLayer, IInterface* ctrls, bool& noCache) {
  if (auto lc = Query<ILockController>(ctrls)) return lc->IsBlocked(layer, mainLayer, noCache);
  if (auto evented = Query<IConnectionPoints>(ctrls)) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(kLockLayerParam, Itf(layer));
    bag->Set_Value(kLockMainLayerParam, Itf(mainLayer));
    // Preset so that an event nobody answers reads as "not in force".
    bag->Set_Value(kResultParam, Variant(false));
    evented->FireEvent(kLockFiredEvent, bag.get());
    noCache = bag->CheckValue(kLockNoCacheParam) && BoolOf(bag->Get_Value(kLockNoCacheParam));
    return BoolOf(bag->Get_Value(kResultParam));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Visitors.

bool TCanModifyFieldLockVisitor::IsUsedLock(ILockInfo* lock) {
  if (!lock) return false;
  if (Ptr<IFieldInfo> f = lock->FindFieldByName(fullName_))
    if (f->GetLockType() != kLockTypeNotSet) return true;
  for (int i = 0, n = lock->GetActionCount(); i < n; ++i)
    if (FieldActionSpeaksOf(*lock->GetAction(i), path_)) return true;
  return false;
}

void TCanModifyFieldLockVisitor::CheckLock(ILockInfo* lock, bool& stop) {
  stop = false;
  if (!lock) return;
  // A field entry outranks the operation entries of the same lock.
  if (Ptr<IFieldInfo> f = lock->FindFieldByName(fullName_))
    if (f->GetLockType() != kLockTypeNotSet) {
      result_ = f->GetLockType() != kLockTypeLock;
      stop = true;
      return;
    }
  // Otherwise the last matching action of the lock wins.
  for (int i = 0, n = lock->GetActionCount(); i < n; ++i) {
    Ptr<IActionInfo> a = lock->GetAction(i);
    if (!FieldActionSpeaksOf(*a, path_)) continue;
    // Any set type other than the lock type allows the change. The loop goes on after a match, so
    // with an allowing entry followed by a locking one the result is false.
    result_ = a->GetLockType() != kLockTypeLock;
    stop = true;
  }
}

bool TCanInsertOrDeleteLockVisitor::IsUsedLock(ILockInfo* lock) {
  if (!lock) return false;
  for (int i = 0, n = lock->GetActionCount(); i < n; ++i)
    if (ActionSpeaksOf(*lock->GetAction(i), path_, layerAction_)) return true;
  return false;
}

void TCanInsertOrDeleteLockVisitor::CheckLock(ILockInfo* lock, bool& stop) {
  stop = false;
  if (!lock) return;
  // The first matching action of the lock wins.
  for (int i = 0, n = lock->GetActionCount(); i < n; ++i) {
    Ptr<IActionInfo> a = lock->GetAction(i);
    if (!ActionSpeaksOf(*a, path_, layerAction_)) continue;
    // Unlike the field check, this returns at once: with an allowing entry followed by a locking
    // one the operation stays allowed.
    result_ = a->GetLockType() != kLockTypeLock;
    stop = true;
    return;
  }
}

// Moves on to the next lock the visitor can use and keeps it in current_ and index_. Since the
// call itself advances, it must be made once per step; a second call in a row would skip a lock.
bool TUsedLockIterator::HasNext() {
  const int n = locks_ ? locks_->Count() : 0;
  for (int i = index_ + 1; i < n; ++i) {
    Ptr<ILockInfo> lock = QueryOrRaise<ILockInfo>(locks_->Get(i).AsInterface().get());
    if (visitor_ && visitor_->IsUsedLock(lock.get())) {
      index_ = i;
      current_ = lock;
      return true;
    }
  }
  // Parks the index at the end, so further calls keep answering false.
  index_ = n;
  current_ = nullptr;
  return false;
}

// ---------------------------------------------------------------------------
// The visit.

bool VisitEnabledLocks(ILockSchema* schema, ILayer* layer, ILayer* mainLayer, TField* cacheField,
                       ILockVisitor* visitor, bool isCurrentRecord) {
  if (!visitor) return false;
  // With no schema nothing is locked by it, and the visitor's initial result stands.
  if (!schema) return visitor->GetResult();
  const std::string read = cacheField ? cacheField->AsString() : std::string();
  std::string s = read;
  const int count = schema->GetLockCount();
  // A string shorter than the lock count cannot be matched to the locks, so all of it is dropped:
  // "ED" with 3 locks becomes "XXX". This also ensures that s[i] below stays within the string.
  if (static_cast<int>(s.size()) < count) s.assign(static_cast<std::size_t>(count), 'X');
  const std::string mainAlias = MainAlias(mainLayer);
  Ptr<TUsedLockIterator> it = Make<TUsedLockIterator>(schema->GetLocks(), Ptr<ILockVisitor>(visitor));
  while (it->HasNext()) {
    Ptr<ILockInfo> lock = it->Next();
    const std::size_t i = static_cast<std::size_t>(it->GetIndex());
    const std::string alias = lock->GetAlias();
    // A lock with an alias applies only under the main layer of that description; its character is
    // left as it was.
    if (!alias.empty() && alias != mainAlias) continue;
    bool inForce = false;
    if (s[i] == 'X') {
      bool noCache = false;
      inForce = ExecuteControllers(layer, mainLayer, lock->GetCtrls().get(), noCache);
      // Here 'E' means the lock's condition held and 'D' that it did not. A condition that asks
      // not to be cached leaves 'X', so it is asked again next time.
      if (!noCache) s[i] = inForce ? 'E' : 'D';
    } else {
      inForce = s[i] == 'E';
    }
    if (!inForce) continue;
    bool stop = false;
    visitor->CheckLock(lock.get(), stop);
    // The first lock in force that has a say decides. Locks after it are not asked and keep their
    // characters, so the string fills up only as far as visits have gone.
    if (stop) break;
  }
  if (cacheField) {
    TStaticSet* ds = cacheField->DataSet();
    // The string is stored only if it changed and there is a record to hold it. For the current
    // record the set must also be in browse state, so a check made during an edit or insert does
    // not write into it; the answers found then are used for this call only.
    if (ds && !(ds->Bof() && ds->Eof()) && (ds->State() == TDataSetState::dsBrowse || !isCurrentRecord) &&
        s != read)
      WriteCacheText(*cacheField, s);
  }
  return visitor->GetResult();
}

}  // namespace vt
