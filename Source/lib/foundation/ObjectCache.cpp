/*
 * Stores values under names and finalizes the objects registered as internal when their name is
 * replaced or removed, or when the cache is cleared. values_ holds the named values, internal_
 * lists the objects the cache must finalize, and the owner sits in a field of its own with just a
 * Null under its name in values_. TInitCache creates an empty cache and writes it to a path.
 * TObjectCacheFiller then works through object descriptions by priority, resolves each source
 * against what is cached so far, puts the value and connects its event handlers, answering with
 * the connections it made.
 */
#include "lib/foundation/ObjectCache.h"

#include <set>
#include <unordered_map>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ObjectPaths.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Ptr<IObject> ObjectOf(const Variant& v) { return v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr; }

// Items are compared by their IObject pointer, as one object can be reached through several
// interfaces. The walk is linear, so Remove asks HoldsObject first.
int IndexOfObject(IList* list, IObject* obj) {
  if (!list || !obj) return -1;
  for (int i = 0; i < list->Count(); ++i)
    if (Query<IObject>(list->Get(i).AsInterface()).get() == obj) return i;
  return -1;
}

// The cache's list of internal objects (newest first) that also counts the
// objects it holds, whatever changes it: a put asks whether its object is
// there already without a walk of the list (a layer opened with a detail
// for each of its documents puts one bind a document into one cache). It
// keeps its items oldest first, so the put of a newest one at the front
// appends and does not move the whole list.
class TInternalObjectList : public TAbstractList {
 public:
  bool Holds(IObject* obj) const { return obj && counts_.count(obj) > 0; }

  int Count() override { return static_cast<int>(oldestFirst_.size()); }
  Variant Get(int index) override {
    if (index < 0 || index >= Count()) OutOfBounds("Get", index);
    // Index 0 means the newest item, which is the last one in the vector; slot does the
    // conversion.
    return oldestFirst_[slot(index)];
  }
  void Set(int index, const Variant& v) override {
    if (index < 0 || index >= Count()) OutOfBounds("Set", index);
    // The pointer is taken before the item is overwritten. Afterwards the old object may already
    // be gone, so forget uses it as a map key and must not dereference it.
    IObject* old = objectOf(oldestFirst_[slot(index)]);
    oldestFirst_[slot(index)] = v;
    forget(old);
    note(v);
  }
  int Add(const Variant& v) override {
    // The end of the list is the oldest place, hence the front of the vector, and the other items
    // shift by one. The returned index is the list's, not the vector's.
    oldestFirst_.insert(oldestFirst_.begin(), v);
    note(v);
    return Count() - 1;
  }
  void Insert(int index, const Variant& v) override {
    if (index < 0 || index > Count()) OutOfBounds("Insert", index);
    // Counting from the end maps the list position: with [a, b] stored the list reads b, a, and
    // Insert(1, c) stores [a, c, b], read as b, c, a. Index 0 is a plain append, and an index
    // equal to Count puts the item at the oldest place.
    oldestFirst_.insert(oldestFirst_.end() - index, v);
    note(v);
  }
  void Delete(int index) override {
    if (index < 0 || index >= Count()) OutOfBounds("Delete", index);
    IObject* old = objectOf(oldestFirst_[slot(index)]);
    oldestFirst_.erase(oldestFirst_.begin() + static_cast<long>(slot(index)));
    forget(old);
  }
  void Clear() override {
    oldestFirst_.clear();
    counts_.clear();
  }
  Ptr<IObject> Clone() override {
    // The copy is an ordinary list in the same newest-first order. It has no counts, so
    // HoldsObject answers false for it.
    return Make<TArrayList>(std::vector<Variant>(oldestFirst_.rbegin(), oldestFirst_.rend()));
  }

 protected:
  void DoFinalize() override { Clear(); }

 private:
  // With three items, index 0 gives 2 and index 2 gives 0. The index must be checked beforehand,
  // as an empty list or a too large index would wrap the unsigned result.
  std::size_t slot(int index) const { return oldestFirst_.size() - 1 - static_cast<std::size_t>(index); }
  static IObject* objectOf(const Variant& v) { return v.IsInterface() ? Query<IObject>(v.AsInterface()).get() : nullptr; }
  // Values that are not objects stay in the list uncounted. An object may be listed more than
  // once, so occurrences are counted, not just noted as present.
  void note(const Variant& v) {
    if (IObject* o = objectOf(v)) ++counts_[o];
  }
  void forget(IObject* o) {
    if (!o) return;
    auto it = counts_.find(o);
    // Holds tests for the key and not the number, so an entry has to be erased when its count
    // reaches zero.
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  }
  std::vector<Variant> oldestFirst_;
  // The keys are bare addresses that keep nothing alive. An entry left behind after its item is
  // gone could match a new object made at the same address.
  std::unordered_map<IObject*, int> counts_;
};

// The cache makes its list as a TInternalObjectList, and only so.
bool HoldsObject(IList* list, IObject* obj) {
  // A null list gives a null cast, so the question can be asked before internal_ has been created.
  auto* counted = dynamic_cast<TInternalObjectList*>(list);
  return counted && counted->Holds(obj);
}

}  // namespace

TObjectCache::TObjectCache() : values_(NewParams()) {}

TObjectCache::~TObjectCache() {
  // A cache dropped without Finalize still finalizes its internal objects here; after Finalize,
  // DoFinalize has done so already.
  if (!Finalized()) Clear();
}

// ownerName_ keeps its text after the owner is dropped, so owner_ must be tested too; otherwise
// the name would still be treated as the owner's.
bool TObjectCache::isOwnerName(const std::string& name) const { return owner_ && SameText(name, ownerName_); }

void TObjectCache::PutOwner(const std::string& name, IInterface* owner) {
  // Whatever held the name is removed first, and finalized if internal. An owner put earlier under
  // another name is replaced, and that name then reads as unset.
  Remove(name);
  values_->Set_Value(name, Variant::Null());
  ownerName_ = name;
  owner_ = owner;
}

void TObjectCache::ForgetOwner(IInterface* owner) {
  // A cache that has been given another owner in the meantime keeps it.
  if (owner_ == owner) owner_ = nullptr;
}

void TObjectCache::Put(const std::string& name, const Variant& value, bool registerInternal) {
  // The old value goes before the new one is stored, so an internal object that held the name is
  // finalized at this point.
  Remove(name);
  values_->Set_Value(name, value);
  if (!registerInternal) return;
  Ptr<IObject> obj = ObjectOf(value);
  if (!obj) return;
  if (!internal_) internal_ = Ptr<IList>(Make<TInternalObjectList>());
  // Putting at the front keeps the newest first, the order in which Clear finalizes. An object put
  // under two names is listed once and so is finalized once by Clear.
  if (!HoldsObject(internal_.get(), obj.get())) internal_->Insert(0, Variant(obj));
}

void TObjectCache::PutAll(IParamValues* values) {
  if (!values) return;
  for (const std::string& name : values->GetNames()) {
    Remove(name);
    // The values are stored as not internal, so this call gives the cache no new objects to
    // finalize.
    Put(name, values->Get_Value(name), false);
  }
}

bool TObjectCache::Contains(const std::string& name) {
  if (isOwnerName(name)) return true;
  // Remove writes Null under a name and does not erase it, so an unset value has to count as
  // absent too.
  return values_->CheckValue(name) && !values_->Get_Value(name).IsClear();
}

Variant TObjectCache::Get(const std::string& name) {
  // The owner is answered from its own field, because values_ has Null under that name.
  if (isOwnerName(name)) return Variant(Ptr<IInterface>(owner_));
  return values_->CheckValue(name) ? values_->Get_Value(name) : Variant();
}

void TObjectCache::Remove(const std::string& name) {
  if (isOwnerName(name)) {
    // The owner is just let go: the cache does not finalize it.
    owner_ = nullptr;
    values_->Set_Value(name, Variant::Null());
    return;
  }
  if (!Contains(name)) return;
  Ptr<IObject> obj = ObjectOf(values_->Get_Value(name));
  // Whether an object is finalized depends on its being in internal_, not on how this particular
  // name was put.
  const int at = HoldsObject(internal_.get(), obj.get()) ? IndexOfObject(internal_.get(), obj.get()) : -1;
  if (at >= 0) {
    // The object leaves the list before Finalize runs, so a call back into the cache from there
    // does not find it as internal again; obj keeps it alive meanwhile.
    internal_->Delete(at);
    obj->Finalize();
  }
  values_->Set_Value(name, Variant::Null());
}

void TObjectCache::Clear() {
  if (internal_) {
    // References are copied out and the list emptied before the first Finalize, so objects that
    // call back into the cache cannot disturb the loop or be finalized by it twice. The newest go
    // first, while older objects they may use are still working.
    std::vector<Ptr<IObject>> objects;
    for (int i = 0; i < internal_->Count(); ++i)
      if (Ptr<IObject> o = Query<IObject>(internal_->Get(i).AsInterface())) objects.push_back(o);
    internal_->Clear();
    for (auto& o : objects) o->Finalize();
  }
  owner_ = nullptr;
  // The values are replaced last, so they can still be read by name during the finalizing above.
  // Unlike Remove, this drops the names as well.
  values_ = NewParams();
}

Ptr<IObject> TObjectCache::Get_Objects(int index) {
  if (!internal_ || index < 0 || index >= internal_->Count())
    throw EIndexOutOfBoundsException(this, "Get_Objects", "индекс " + std::to_string(index) + " вне списка");
  return Query<IObject>(internal_->Get(index).AsInterface());
}

std::string TObjectCache::GetInternalObjectsName() {
  std::string out;
  if (!internal_) return out;
  for (int i = 0; i < internal_->Count(); ++i) {
    Ptr<IObject> o = Query<IObject>(internal_->Get(i).AsInterface());
    const std::string n = o ? o->Get_ObjectName() : std::string();
    // Objects without a name are skipped along with their separator: the names "b", "" and "a"
    // give "b;a".
    if (n.empty()) continue;
    if (!out.empty()) out += ";";
    out += n;
  }
  return out;
}

int TObjectCache::MapPropName(const std::string& name) {
  return values_->CheckValue(name) ? 1 : TBaseObject::MapPropName(name);
}

Variant TObjectCache::Get_PropValue(const std::string& name) { return Get(name); }

// Assigning a property replaces the value as Put does: an internal object that held the name is
// finalized, and the new value is not registered as internal.
void TObjectCache::Set_PropValue(const std::string& name, const Variant& value) { Put(name, value, false); }

Ptr<IList> TObjectCache::EnumProps() {
  auto list = Make<TArrayList>();
  for (const std::string& name : values_->GetNames()) {
    // The value is read through Get, so the owner's row shows the owner and not the Null stored
    // under its name.
    Ptr<IParamValues> row = NewParams({{accPropParams[0], Variant(Trim(name))},
                                       {accPropParams[1], Variant(int(pkVariant))},
                                       {accPropParams[2], Get(name)}});
    list->Add(Variant(row));
  }
  return Ptr<IList>(list);
}

void TObjectCache::DoFinalize() {
  // The cache lets go of its objects before the base class finalizes.
  Clear();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// Filler.

namespace {

// Substitutes every "%name%" with the text at the path name in the cache.
// Each name is substituted once per source string: a value that brings a
// placeholder of a name already substituted back would loop, and raises.
std::string PrepareSourceString(const std::string& source, IObjectCache* cache) {
  std::string s = source;
  std::set<std::string> done;
  for (;;) {
    // The search starts over on the rewritten text, so placeholders brought in by a value are
    // resolved too: with a = "%b%/x" and b = "y", "%a%" becomes "%b%/x" and then "y/x". A single
    // '%' without a partner ends the work and stays in the text.
    const auto a = s.find('%');
    if (a == std::string::npos) break;
    const auto b = s.find('%', a + 1);
    if (b == std::string::npos) break;
    const std::string name = s.substr(a + 1, b - a - 1);
    if (!done.insert(FoldCase(name)).second)
      throw Exception("TObjectCacheFiller: подстановка параметра \"" + name +
                      "\" снова приводит к нему самому: " + source);
    const Variant v = FindValueInObjects(Variant(Ptr<IInterface>(cache)), name);
    // Values are not converted: a number or an unset value raises as well.
    if (!v.IsString())
      throw Exception("Параметр с именем \"" + name +
                      "\" не содержит строкового значения, и не может быть использован в подстановке");
    const std::string text = v.AsString();
    const std::string placeholder = "%" + name + "%";
    std::string out;
    std::size_t pos = 0;
    // One pass replaces all exact occurrences, so "%x%-%x%" with x = "5" gives "5-5". The pass
    // reads s and writes to out, so inserted text is not scanned again here, and a value
    // containing its own placeholder cannot trap this loop; the next round raises for it.
    for (;;) {
      const auto at = s.find(placeholder, pos);
      if (at == std::string::npos) {
        out += s.substr(pos);
        break;
      }
      out += s.substr(pos, at - pos) + text;
      pos = at + placeholder.size();
    }
    s = std::move(out);
  }
  return s;
}

void AppendAll(IList* to, IList* from) {
  if (!to || !from) return;
  for (int i = 0; i < from->Count(); ++i) to->Add(from->Get(i));
}

}  // namespace

void TObjectCacheFiller::Perform(IParamValues* params) {
  CheckRequiredParams("TObjectCacheFiller", params, {"Кэш", "Описание", "ЗаменятьСуществующие"});
  Ptr<IObjectCache> cache = params->Get_Value("Кэш").AsItf<IObjectCache>();
  if (!cache) throw Exception("TObjectCacheFiller: параметр \"Кэш\" не содержит кэша объектов");
  Ptr<IList> description = params->Get_Value("Описание").AsItf<IList>();
  const bool replace = params->Get_Value("ЗаменятьСуществующие").AsBool();

  // Highest priority first; equal priorities keep their order.
  std::vector<Ptr<IObjectCompositionDef>> sorted;
  // Runs parallel to sorted: both get their insert at the same position.
  std::vector<int> priorities;
  for (int i = 0; description && i < description->Count(); ++i) {
    Ptr<IObjectCompositionDef> def = description->Get(i).AsItf<IObjectCompositionDef>();
    if (!def) continue;
    const int p = def->Get_InitPriority();
    // A row goes before the first one with a strictly lower priority, or at the end. Priorities 5,
    // 1, 5 build up as [5], [5, 1], [5, 5, 1], with the second 5 after the first.
    std::size_t at = sorted.size();
    for (std::size_t k = 0; k < priorities.size(); ++k)
      if (priorities[k] < p) {
        at = k;
        break;
      }
    sorted.insert(sorted.begin() + static_cast<long>(at), def);
    priorities.insert(priorities.begin() + static_cast<long>(at), p);
  }

  auto connections = Make<TArrayList>();
  // The owner in this method is the cache itself: container paths start from it, and handlers are
  // connected with it as their owner.
  Ptr<IInterface> owner(static_cast<IObject*>(cache.get()));
  // The connections are answered also when a row fails: their callers hold
  // the cache, so the caller must be able to undo those made before.
  struct TAnswer {
    IParamValues* params;
    Ptr<IList> connections;
    // Running in a destructor, this covers the normal end and an exception alike. The parameter
    // checks above come earlier, so when they raise, the answer is not set.
    ~TAnswer() { params->Set_Value("ПодключенияОбработчиков", Variant(connections)); }
  } answer{params, Ptr<IList>(connections)};
  for (auto& def : sorted) {
    const std::string name = def->Get_ChildObjectName();
    Ptr<IEventedObjectDef> evented = Query<IEventedObjectDef>(def);
    // A name holding an unset value counts as missing and is filled even without replacement.
    if (replace || !cache->Contains(name)) {
      // A constant is taken as written: its placeholders are not resolved.
      const int source = IndexOfString(def->Get_SourceName(), {"Константа", "Контейнер", "Параметры", "Фабрика"});
      // Placeholders are resolved against the cache as it stands now, so a row can refer to
      // objects put by rows of higher priority, or by earlier rows of the same one.
      const std::string prepared =
          source == 0 ? def->Get_SourceString() : PrepareSourceString(def->Get_SourceString(), cache.get());
      Variant value;
      // The cases are positions in the list of source names above, so the two must be changed
      // together. A name outside the list ends in the default branch.
      switch (source) {
        case 0:
          value = Variant(def->Get_SourceString());
          break;
        case 1:
          value = FindValueInObjects(Variant(owner), prepared);
          break;
        case 2:
          value = FindValueInObjects(Variant(Ptr<IInterface>(params)), prepared);
          break;
        case 3:
          value = FindValueInObjects(Variant(ObjectFactoryItf()), prepared);
          break;
        default:
          throw Exception("TObjectCacheFiller: источник объектов с именем \"" + def->Get_SourceName() +
                          "\" не поддерживается");
      }
      cache->Put(name, value, def->Get_IsInternalObject());
      Ptr<IObject> obj = ObjectOf(value);
      if (obj && evented) {
        // A newly put object is customized in full, after it has been stored, so it can already be
        // found in the cache under its name.
        Ptr<IList> made = CustomizeComponent(owner, Ptr<IInterface>(obj), evented.get());
        AppendAll(connections.get(), made.get());
      }
    } else {
      Ptr<IObject> obj = ObjectOf(cache->Get(name));
      if (obj && evented) {
        // An object that was in the cache already is not customized again; just its listeners are
        // connected, and those connections are answered too.
        Ptr<IList> listeners = evented->Get_Listeners();
        Ptr<IList> made = ConnectControllers(Ptr<IInterface>(obj), owner, listeners.get(), false, "");
        AppendAll(connections.get(), made.get());
      }
    }
  }
}

void TInitCache::Perform(IParamValues* params) {
  CheckRequiredParams("TInitCache", params, {"Владелец", "ПутьККэшу"});
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  // The local reference ends with this method, so the cache lives on through the place the path
  // leads to. It starts empty, and its owner is not set here.
  SetValueInObjects(params->Get_Value("Владелец"), params->Get_Value("ПутьККэшу").AsString(), Variant(cache));
}

void InitModule_uObjectCache() { RegisterController(kInitCacheControllerName, Make<TInitCache>()); }

}  // namespace vt
