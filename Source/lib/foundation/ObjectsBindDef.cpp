/*
 * Turns stored descriptions of binds into working binds and attaches them to objects. Record
 * adapters read the description columns and detail lists; TStdObjectsBind::Create makes a bind
 * from one description, with its controller connections and, recursively, its child binds. Objects
 * set on a bind are handed down to the children along their object paths, and connecting or
 * disconnecting a name is translated into the child's own names in the same way. The factory makes
 * binds by description name, and the controllers connect them directly or as aspects of an object.
 * A per-thread chain of description ids, shared by building and by aspect connection, stops
 * descriptions that lead back to themselves.
 */
#include "lib/foundation/ObjectsBindDef.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Looks in the manager the record itself belongs to, so references between descriptions stay
// within one manager; a record without a manager gives nil.
Ptr<ILayerEntityListEx> ListOfRecord(TRecordAdapter* r, const char* alias) {
  Ptr<ILayersEntityManager> m = ManagerOfRecord(r);
  return m ? m->GetEntities(alias) : nullptr;
}

bool MustFill(TRecordAdapter* r, const char* column) {
  TLayerEntityList* l = r->List();
  return l && l->FieldMustFill(column);
}

// The entity of the list of alias whose "ИД" is the column's value.
template <class T>
Ptr<T> RefByID(TRecordAdapter* r, const char* alias, const char* column, const char* getter) {
  // A column the record does not have counts as an empty reference.
  Variant key = r->HasAttribute(column) ? r->Get_AttributeValue(column) : Variant();
  if (!key.IsClear()) {
    Ptr<ILayerEntityListEx> list = ListOfRecord(r, alias);
    Ptr<IEntity> found;
    if (list && list->FindEntity("ИД", {key}, found) && found) return Query<T>(found);
  }
  // An empty reference and one that matches no record are treated alike: nil where the column may
  // stay empty, EUnresolvRef where it must be filled.
  if (key.IsClear() && !MustFill(r, column)) return nullptr;
  if (MustFill(r, column)) throw EUnresolvRef(r, getter, "не найдена запись по ссылке в колонке " + std::string(column));
  return nullptr;
}

// Child binds lead back to a bind: the names of the binds being built (or
// connected as aspects) on this thread.
thread_local std::vector<std::int64_t> tBuildChain;

// Holds an id in the chain for as long as the guard lives. If description 5 has child 7 and 7 has
// child 5, the chain is {5, 7} when 5 comes up again, and that raises instead of recursing without
// end. Two sibling children may share a description, because the first one's id is gone before the
// second is built. The name serves only the message.
struct ChainGuard {
  explicit ChainGuard(std::int64_t id, const std::string& name, const char* place) {
    if (std::find(tBuildChain.begin(), tBuildChain.end(), id) != tBuildChain.end())
      throw Exception(std::string(place) + ": соединение \"" + name + "\" подчинено самому себе");
    // Comes after the check: when the constructor throws, the destructor does not run, so an id
    // pushed earlier would stay in the chain for the rest of the thread.
    tBuildChain.push_back(id);
  }
  ~ChainGuard() { tBuildChain.pop_back(); }
};

// Compares without regard to case whether text begins with prefix; an empty prefix matches any
// text. The argument order matters, since the callers below use it in both directions.
bool StartsWithUpper(const std::string& text, const std::string& prefix) {
  const std::string t = UpperCase(text), p = UpperCase(prefix);
  return t.compare(0, p.size(), p) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Description entities.

class TBindTypesObjectNameDef : public TRecordAdapter, public virtual IBindTypesObjectNameDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "Имя"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
};

class TObjectsBindTypeDef : public TRecordAdapter, public virtual IObjectsBindTypeDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "Имя"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
  // The detail rows are those whose "ИДВидаСвязи" equals this record's "ИД". Callers get an empty
  // list instead of nil when there are none.
  Ptr<IList> Get_ObjectNames() override {
    Ptr<IList> l = names_.Get(this, kBindTypeObjectNameDefAlias, "ИДВидаСвязи", RecordText(this, "ИД"));
    return l ? l : Ptr<IList>(Make<TArrayList>());
  }

 protected:
  void DoFinalize() override {
    names_.Clear();
    TRecordAdapter::DoFinalize();
  }

 private:
  TDetailCache names_;
};

class TObjectsBindDef : public TRecordAdapter, public virtual IObjectsBindDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "Имя"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
  std::int64_t Get_DefID() override { return RecordInt(this, "ИД"); }
  Ptr<IObjectsBindTypeDef> Get_BindType() override {
    return RefByID<IObjectsBindTypeDef>(this, kBindTypeDefAlias, "ИДВидаСвязи", "Get_BindType");
  }
  // References are read-only through these interfaces: the setter raises instead of silently
  // dropping the value.
  void Set_BindType(const Ptr<IObjectsBindTypeDef>&) override { throw ENotImplemented(this, "Set_BindType", ""); }
  Ptr<IList> Get_ControllerConnections() override {
    Ptr<IList> l = connections_.Get(this, kHandlerConnectionDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
    return l ? l : Ptr<IList>(Make<TArrayList>());
  }
  // Sorts into a new list on each call and leaves the cached detail list in its own order.
  // Priorities 1, 5, 5 come out as 5, 5, 1 with the two fives as they stood. The order matters
  // later, since children are built, connected and looked up by name in it.
  Ptr<IList> Get_ChildObjectsBind() override {
    Ptr<IList> l = children_.Get(this, kChildObjectsBindDefAlias, "ИДГлавнойСвязи", RecordText(this, "ИД"));
    if (!l) return Ptr<IList>(Make<TArrayList>());
    // Highest priority first, equal ones in list order.
    std::vector<std::pair<int, Variant>> items;
    for (int i = 0; i < l->Count(); ++i) {
      Ptr<IChildObjectsBindDef> c = l->Get(i).AsItf<IChildObjectsBindDef>();
      // An entry that does not answer IChildObjectsBindDef is kept, with priority 0.
      items.emplace_back(c ? c->Get_Priority() : 0, l->Get(i));
    }
    std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.first > b.first; });
    auto out = Make<TArrayList>();
    for (auto& it : items) out->Add(it.second);
    return Ptr<IList>(out);
  }

 protected:
  void DoFinalize() override {
    connections_.Clear();
    children_.Clear();
    TRecordAdapter::DoFinalize();
  }

 private:
  TDetailCache connections_, children_;
};

class TChildObjectPathDef : public TRecordAdapter, public virtual IChildObjectPathDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ObjectName() override { return RecordText(this, "ИмяОбъекта"); }
  void Set_ObjectName(const std::string& v) override { Set_AttributeValue("ИмяОбъекта", Variant(v)); }
  std::string Get_ObjectPath() override { return RecordText(this, "ПутьКОбъекту"); }
  void Set_ObjectPath(const std::string& v) override { Set_AttributeValue("ПутьКОбъекту", Variant(v)); }
};

class TChildObjectsBindDef : public TRecordAdapter, public virtual IChildObjectsBindDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IObjectsBindDef> Get_ChildBind() override {
    return RefByID<IObjectsBindDef>(this, kObjectsBindDefAlias, "ИДПодчиненнойСвязи", "Get_ChildBind");
  }
  void Set_ChildBind(const Ptr<IObjectsBindDef>&) override { throw ENotImplemented(this, "Set_ChildBind", ""); }
  Ptr<IList> Get_ObjectPaths() override {
    Ptr<IList> l = paths_.Get(this, kChildObjectPathDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
    return l ? l : Ptr<IList>(Make<TArrayList>());
  }
  int Get_Priority() override { return RecordInt(this, "Приоритет"); }

 protected:
  void DoFinalize() override {
    paths_.Clear();
    TRecordAdapter::DoFinalize();
  }

 private:
  TDetailCache paths_;
};

class TAspectConnectDef : public TRecordAdapter, public virtual IAspectConnectDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_IDCaption() override { return RecordInt(this, "ИДЗаголовка"); }
  void Set_IDCaption(int v) override { Set_AttributeValue("ИДЗаголовка", Variant(v)); }
  // Stricter than RefByID: a reference that is empty or finds nothing raises whether or not the
  // column must be filled. TConnectAspectsController relies on this and uses the result without a
  // nil test.
  Ptr<IObjectsBindDef> Get_Aspect() override {
    const std::string key = RecordText(this, "ИДАспекта");
    Ptr<ILayerEntityListEx> list = ListOfRecord(this, kObjectsBindDefAlias);
    Ptr<IEntity> found;
    if (list && !key.empty() && list->FindEntity("ИД", {Get_AttributeValue("ИДАспекта")}, found) && found)
      if (Ptr<IObjectsBindDef> d = Query<IObjectsBindDef>(found)) return d;
    throw EBaseException(this, "Get_Aspect", "Не удалось найти аспект " + key);
  }
  void Set_Aspect(const Ptr<IObjectsBindDef>&) override { throw ENotImplemented(this, "Set_Aspect", ""); }
  // Stored as a number: any value other than 0 reads as true, and the setter writes 0 or 1.
  bool Get_Disconnect() override { return RecordInt(this, "Отключено") != 0; }
  void Set_Disconnect(bool v) override { Set_AttributeValue("Отключено", Variant(v ? 1 : 0)); }
  int Get_Priority() override { return RecordInt(this, "ПриоритетПодключения"); }
  void Set_Priority(int v) override { Set_AttributeValue("ПриоритетПодключения", Variant(v)); }
  std::string Get_Context() override { return RecordText(this, "Контекст"); }
  Ptr<IList> Get_PropValues() override { return ReadDetailOfRecord(this, kPropertyValueDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_ConnectionPoints() override {
    return ReadDetailOfRecord(this, kHandlerConnectionDefAlias, "ИДЗаголовка");
  }
};

// An entity list that differs from its base only in the adapter it wraps a record in. E must be
// constructible from the list and a record buffer, which the adapters above inherit from
// TRecordAdapter.
template <class E>
class TDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Ptr<IEntity>(Make<E>(this, buffer)); }
};

using TObjectsBindTypeDefList = TDefList<TObjectsBindTypeDef>;
using TBindTypesObjectNameDefList = TDefList<TBindTypesObjectNameDef>;
using TObjectsBindDefList = TDefList<TObjectsBindDef>;
using TChildObjectPathDefList = TDefList<TChildObjectPathDef>;
using TChildObjectsBindDefList = TDefList<TChildObjectsBindDef>;
using TAspectConnectDefList = TDefList<TAspectConnectDef>;

// Searches the system list, not the manager of some record, and answers nil both for an unknown
// name and when the list is not there. Callers decide whether that is an error.
Ptr<IObjectsBindDef> FindObjectsBindDef(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias);
  Ptr<IEntity> found;
  if (!list || !list->FindEntity("Имя", {Variant(name)}, found) || !found) return nullptr;
  return Query<IObjectsBindDef>(found);
}

// ---------------------------------------------------------------------------
// Child binds.

class TChildObjectsBind : public TBaseObject, public virtual IChildObjectsBind {
 public:
  TChildObjectsBind(Ptr<IObjectsBind> bind, std::string bindClass, Ptr<IList> paths)
      : bind_(std::move(bind)), class_(std::move(bindClass)), paths_(std::move(paths)) {}
  std::string BindClass() override { return class_; }
  Ptr<IObjectsBind> Bind() override { return bind_; }
  Ptr<IList> ObjectPaths() override { return paths_; }
  // Resolves every path from owner and sets the result in the child bind. A path that yields
  // nothing, or something that is not an IObject, sets nil, so an object from an earlier
  // connection does not linger in the child.
  void CheckObjects(const Ptr<IInterface>& owner) override {
    for (int i = 0; i < paths_->Count(); ++i) {
      Ptr<IChildObjectPathDef> p = paths_->Get(i).AsItf<IChildObjectPathDef>();
      if (!p) continue;
      const Variant v = FindValueInObjects(Variant(owner), p->Get_ObjectPath());
      Ptr<IObject> obj = v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr;
      bind_->Set_Obj(p->Get_ObjectName(), obj ? Ptr<IInterface>(obj) : nullptr);
    }
  }

 protected:
  // Only lets go of the bind; finalizing it is done by the owning TStdObjectsBind in its
  // DoFinalize.
  void DoFinalize() override {
    bind_ = nullptr;
    paths_ = nullptr;
  }

 private:
  Ptr<IObjectsBind> bind_;
  std::string class_;
  Ptr<IList> paths_;
};

// Lets a path pick a child bind by number or by the name of its description. It shares the owner's
// list instead of copying it, and that list may be nil when the bind has no children.
class TChildObjectsBindAccessor : public TBaseObject, public virtual IPropsAccessor {
 public:
  explicit TChildObjectsBindAccessor(Ptr<IList> children) : children_(std::move(children)) {}
  using TBaseObject::CheckOverridingAccessor;
  // Accepts any name; whether a child stands behind it is decided on reading.
  int MapPropName(const std::string&) override { return 1; }
  Variant Get_PropValue(const std::string& name) override {
    if (!children_) return Variant::Null();
    const int n = children_->Count();
    if (SameText(name, "Count") || SameText(name, "Количество")) return Variant(n);
    const std::string t = Trim(name);
    // Fewer than ten digits keep std::stoi within a 32-bit int. A name made of digits is taken as
    // a number only: with two children "5" gives null and is not looked up among the names.
    if (!t.empty() && t.size() < 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int idx = std::stoi(t);
      if (idx < n)
        if (auto c = children_->Get(idx).AsItf<IChildObjectsBind>()) return Variant(c->Bind());
      return Variant::Null();
    }
    // The first match wins, so among children with the same description name the one with the
    // highest priority is answered.
    for (int i = 0; i < n; ++i)
      if (auto c = children_->Get(i).AsItf<IChildObjectsBind>())
        if (SameText(c->BindClass(), name)) return Variant(c->Bind());
    return Variant::Null();
  }
  // Writes are ignored without an error; child binds come only from the description.
  void Set_PropValue(const std::string&, const Variant&) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  Ptr<IList> EnumProps() override {
    if (!children_) return nullptr;
    auto list = Make<TArrayList>();
    auto row = [&](const std::string& n, int type, const Variant& v) {
      list->Add(Variant(NewParams({{accPropParams[0], Variant(n)}, {accPropParams[1], Variant(type)}, {accPropParams[2], v}})));
    };
    row("Количество", pkInteger, Variant(children_->Count()));
    for (int i = 0; i < children_->Count(); ++i)
      if (auto c = children_->Get(i).AsItf<IChildObjectsBind>()) row(c->BindClass(), pkInterface, Variant(c->Bind()));
    return Ptr<IList>(list);
  }

 private:
  Ptr<IList> children_;
};

// ---------------------------------------------------------------------------
// The bind.

namespace {
// The end names come from the bind type. Nil is tolerated at each step because this runs in the
// constructor's base initializer, before any check in the constructor could; the result is then a
// bind without named ends.
std::vector<std::string> EndNames(IObjectsBindDef* def) {
  std::vector<std::string> r;
  Ptr<IObjectsBindTypeDef> type = def ? def->Get_BindType() : nullptr;
  Ptr<IList> names = type ? type->Get_ObjectNames() : nullptr;
  for (int i = 0; names && i < names->Count(); ++i)
    if (auto n = names->Get(i).AsItf<IBindTypesObjectNameDef>()) r.push_back(n->Get_Name());
  return r;
}
}  // namespace

TStdObjectsBind::TStdObjectsBind(IObjectsBindDef* def) : TAbstractObjectsBind(EndNames(def)) {}

Ptr<TStdObjectsBind> TStdObjectsBind::Create(IObjectsBindDef* def) {
  if (!def) throw EIllegalArgumentException("TStdObjectsBind", "Create", "описание соединения не задано");
  // Stays in force while build creates the children through this same function, which is how a
  // loop over several levels is noticed.
  ChainGuard guard(def->Get_DefID(), def->Get_Name(), "TStdObjectsBind.Create");
  Ptr<TStdObjectsBind> bind = Make<TStdObjectsBind>(def);
  try {
    bind->build(def);
  } catch (...) {
    // Connections made so far can refer back to the bind, so dropping the pointer alone would not
    // free it; finalizing breaks that tie before the error goes on.
    bind->Finalize();
    throw;
  }
  return bind;
}

// Connects the controllers first, then creates the children. The objects are not known yet at this
// point; they arrive later through Set_Obj.
void TStdObjectsBind::build(IObjectsBindDef* def) {
  Ptr<IInterface> self(static_cast<IObject*>(this));
  Ptr<IList> described = def->Get_ControllerConnections();
  connections_ = ConnectControllers(self, self, described.get(), true, "");
  if (!connections_) connections_ = Ptr<IList>(Make<TArrayList>());
  // Connections without an object path leave the kept list once they are made, so InternalConnect
  // and InternalDisconnect, which work from that list, do not touch them. Walking from the end
  // keeps the indices still to come valid after a Delete.
  for (int i = connections_->Count() - 1; i >= 0; --i)
    if (auto c = connections_->Get(i).AsItf<IControllerConnection>())
      if (Trim(c->Get_ObjectPath()).empty()) connections_->Delete(i);
  Ptr<IList> children = def->Get_ChildObjectsBind();
  if (children && children->Count() > 0) {
    // Made only when children are described; otherwise childBinds_ stays nil, which is why the
    // loops over it test it first.
    childBinds_ = Ptr<IList>(Make<TArrayList>());
    for (int i = 0; i < children->Count(); ++i) {
      Ptr<IChildObjectsBindDef> c = children->Get(i).AsItf<IChildObjectsBindDef>();
      if (!c) continue;
      Ptr<IObjectsBindDef> childDef = c->Get_ChildBind();
      if (!childDef) continue;
      Ptr<IObjectsBind> bind(TStdObjectsBind::Create(childDef.get()));
      auto paths = Make<TArrayList>();
      // The object paths of this child; the name hides the list of controller connections above.
      Ptr<IList> described = c->Get_ObjectPaths();
      for (int k = 0; described && k < described->Count(); ++k)
        if (auto p = described->Get(k).AsItf<IChildObjectPathDef>())
          paths->Add(Variant(Ptr<IChildObjectPathDef>(Make<TChildObjectPathDefImpl>(p.get()))));
      childBinds_->Add(Variant(Ptr<IChildObjectsBind>(
          Make<TChildObjectsBind>(bind, childDef->Get_Name(), Ptr<IList>(paths)))));
    }
  }
  Set_ObjectName(def->Get_Name());
}

// Gives a fresh list, so a caller adding or removing entries does not change the bind. The entries
// themselves are shared.
Ptr<IList> TStdObjectsBind::Get_ChildObjectsBind() {
  auto out = Make<TArrayList>();
  for (int i = 0; childBinds_ && i < childBinds_->Count(); ++i) out->Add(childBinds_->Get(i));
  return Ptr<IList>(out);
}

// Stores the object first, because the child paths are then resolved starting from this bind and
// must find the new object. With a child path "Список.Источник" for the name "Данные", setting
// "Список" reads "Список.Источник" here and sets what it finds as "Данные" in the child. A child
// of this same class repeats the step for its own children.
void TStdObjectsBind::Set_Obj(const std::string& name, const Ptr<IInterface>& obj) {
  TAbstractObjectsBind::Set_Obj(name, obj);
  Ptr<IInterface> self(static_cast<IObject*>(this));
  for (int i = 0; childBinds_ && i < childBinds_->Count(); ++i) {
    auto child = childBinds_->Get(i).AsItf<IChildObjectsBind>();
    if (!child) continue;
    Ptr<IList> paths = child->ObjectPaths();
    for (int k = 0; k < paths->Count(); ++k) {
      auto p = paths->Get(k).AsItf<IChildObjectPathDef>();
      // Here the path has to begin with the name that was set. InternalConnect and
      // InternalDisconnect test the other way round, that the reported name begins with the path.
      if (!p || !StartsWithUpper(p->Get_ObjectPath(), name)) continue;
      const Variant v = FindValueInObjects(Variant(self), p->Get_ObjectPath());
      Ptr<IObject> o = v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr;
      child->Bind()->Set_Obj(p->Get_ObjectName(), o ? Ptr<IInterface>(o) : nullptr);
    }
  }
}

// An empty name connects everything; any other name limits the work to connections and children
// concerned with it.
void TStdObjectsBind::InternalConnect(const std::string& name) {
  Ptr<IInterface> self(static_cast<IObject*>(this));
  try {
    if (connections_) ReconnectControllers(self, connections_.get(), name);
    for (int i = 0; childBinds_ && i < childBinds_->Count(); ++i) {
      auto child = childBinds_->Get(i).AsItf<IChildObjectsBind>();
      if (!child) continue;
      if (name.empty()) {
        // The child's objects have to be refreshed before it connects, or it would connect with
        // those it was given earlier.
        child->CheckObjects(self);
        child->Bind()->Connect();
        continue;
      }
      Ptr<IList> paths = child->ObjectPaths();
      for (int k = 0; k < paths->Count(); ++k) {
        auto p = paths->Get(k).AsItf<IChildObjectPathDef>();
        if (!p || !StartsWithUpper(name, p->Get_ObjectPath())) continue;
        // Swaps the path at the front for the child's own name and keeps the rest: with path
        // "Список.Источник" and child name "Данные", "Список.Источник.Поле" becomes "Данные.Поле".
        // The first matching path ends the search for this child.
        child->Bind()->ReconnectObjects(p->Get_ObjectName() + name.substr(p->Get_ObjectPath().size()));
        break;
      }
    }
  } catch (const std::exception& e) {
    // A failure undoes the whole connection, even when only one name was being connected, so the
    // bind is not left half connected. The text is saved before the cleanup; the new Exception
    // carries only that text, not the original type.
    const std::string message = e.what();
    InternalDisconnect("");
    throw Exception(message);
  }
}

// Mirrors InternalConnect, with the same meaning of an empty name and the same translation of
// names for the children.
void TStdObjectsBind::InternalDisconnect(const std::string& name) {
  if (connections_) DisconnectControllers(connections_.get(), true, name);
  for (int i = 0; childBinds_ && i < childBinds_->Count(); ++i) {
    auto child = childBinds_->Get(i).AsItf<IChildObjectsBind>();
    if (!child) continue;
    if (name.empty()) {
      child->Bind()->Disconnect();
      continue;
    }
    Ptr<IList> paths = child->ObjectPaths();
    for (int k = 0; k < paths->Count(); ++k) {
      auto p = paths->Get(k).AsItf<IChildObjectPathDef>();
      if (!p || !StartsWithUpper(name, p->Get_ObjectPath())) continue;
      child->Bind()->DisconnectObjects(p->Get_ObjectName() + name.substr(p->Get_ObjectPath().size()));
      break;
    }
  }
  // Runs for a partial disconnect too, so nothing held in the cache survives one. It comes last,
  // so the cache is still filled while controllers and children are being disconnected. A cache
  // that was never asked for is not created here.
  if (cache_)
    if (auto c = Query<IObjectCache>(cache_)) c->Clear();
}

// Whoever handles the event answers by putting a value into the bag under the asked name, and that
// answer wins over the remembered aspect owner. An empty result means that nobody answered, which
// callers take as the sign to fall back to the base class.
Variant TStdObjectsBind::askOwner(const std::string& askedName) {
  Ptr<IParamValues> bag = NewParams();
  FireEvent(kGetOwnerEvent, bag.get());
  if (bag->CheckValue(askedName)) return bag->Get_Value(askedName);
  if (aspectOwner_ && MapPropName(askedName) == 2003) return Variant(Ptr<IInterface>(aspectOwner_));
  return Variant();
}

// Only remembers the object; the controllers are connected by the Connect without arguments.
void TStdObjectsBind::Connect(IEventedObject* target) { aspectOwner_ = target; }

void TStdObjectsBind::Disconnect(IEventedObject* target) {
  // A call for another object, or one that comes after the owner was already forgotten, does
  // nothing. As the owner is cleared before Finalize, a repeated call from within finalizing ends
  // here.
  if (!target || target != aspectOwner_) return;
  // An aspect goes with its object: its connections hold callers that
  // refer back to the bind, which only finalizing lets go.
  aspectOwner_ = nullptr;
  Finalize();
}

// For "Объект" the owner is asked first, and only an answer that is an IEventedObject is taken;
// otherwise an end of that name stored in the base class is used.
Ptr<IInterface> TStdObjectsBind::Get_Obj(const std::string& name) {
  if (SameText(name, "Объект")) {
    const Variant v = askOwner("Объект");
    if (Ptr<IEventedObject> o = v.IsInterface() ? Query<IEventedObject>(v.AsInterface()) : nullptr)
      return Ptr<IInterface>(o);
  }
  return TAbstractObjectsBind::Get_Obj(name);
}

// Made on first need, which includes listing the properties. The object Make gives lives until the
// end of the statement, so cache_ holds its own reference before the temporary one goes.
Ptr<IInterface> TStdObjectsBind::cache() {
  if (!cache_) cache_ = Ptr<IInterface>(static_cast<IObject*>(Make<TObjectCache>().get()));
  return cache_;
}

Ptr<IPropsAccessor> TStdObjectsBind::ItemAccessor() {
  return Ptr<IPropsAccessor>(Make<TChildObjectsBindAccessor>(childBinds_));
}

// Makes "Элемент[Имя]" work: the path walk reads the raw list, then asks here for the accessor to
// continue with and gets the child-bind one, where the default would be plain list access by
// number. Without children the property reads as null and the walk ends before using it.
bool TStdObjectsBind::CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  if (MapPropName(name) != 2002) return false;
  accessor = ItemAccessor();
  return true;
}

void TStdObjectsBind::Set_PropValue(const std::string& name, const Variant& value) {
  TAbstractObjectsBind::Set_PropValue(name, value);
}

// Both spellings of a property share one code. askOwner, CheckOverridingAccessor and Get_PropValue
// compare against these numbers, so a change here has to be made there as well.
int TStdObjectsBind::MapPropName(const std::string& name) {
  if (SameText(name, "Кэш") || SameText(name, "Cache")) return 2001;
  if (SameText(name, "Элемент") || SameText(name, "Item")) return 2002;
  if (SameText(name, "Объект") || SameText(name, "Owner")) return 2003;
  return TAbstractObjectsBind::MapPropName(name);
}

Variant TStdObjectsBind::Get_PropValue(const std::string& name) {
  switch (MapPropName(name)) {
    case 2001:
      return Variant(cache());
    case 2002:
      // The raw list; a path step through "Элемент" goes on through the
      // child-bind accessor instead (CheckOverridingAccessor).
      return childBinds_ ? Variant(childBinds_) : Variant::Null();
    case 2003: {
      // Asked under the spelling the caller used, so a handler that fills only "Объект" is matched
      // by that name. Only an empty answer goes on to the base class.
      const Variant v = askOwner(name);
      if (!v.IsEmpty()) return v;
      return TAbstractObjectsBind::Get_PropValue(name);
    }
    default:
      return TAbstractObjectsBind::Get_PropValue(name);
  }
}

// Besides the base properties, lists the owner only when somebody answers for it. Calling this
// creates the cache if there was none.
Ptr<IList> TStdObjectsBind::EnumProps() {
  const Variant owner = askOwner("Объект");
  Ptr<IList> list = TAbstractObjectsBind::EnumProps();
  auto row = [&](const std::string& n, int type, const Variant& v) {
    list->Add(Variant(NewParams({{accPropParams[0], Variant(n)}, {accPropParams[1], Variant(type)}, {accPropParams[2], v}})));
  };
  row("Кэш", pkAccessor, Variant(cache()));
  row("Элемент", pkAccessor, Variant(ItemAccessor()));
  if (!owner.IsEmpty()) row("Объект", pkInterface, owner);
  return list;
}

Ptr<IList> TStdObjectsBind::EnumConnectionPoints() {
  Ptr<IList> list = TAbstractObjectsBind::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kGetOwnerEvent);
  return list;
}

// Counterpart of EnumConnectionPoints: the event announced there gets its delegate here, and
// askOwner fires it.
Ptr<IControllerDelegate> TStdObjectsBind::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kGetOwnerEvent))
    return Ptr<IControllerDelegate>(Make<TDirectControllerDelegate>(eventName, 10));
  return TAbstractObjectsBind::CreateDelegateForEvent(eventName);
}

// Disconnects while connections, children and cache still exist, and swallows errors so that the
// rest of the release is carried out in any case. The children and the cache are finalized
// explicitly because this bind made them; the base class comes last.
void TStdObjectsBind::DoFinalize() {
  try {
    Disconnect();
  } catch (...) {
  }
  for (int i = 0; childBinds_ && i < childBinds_->Count(); ++i)
    if (auto child = childBinds_->Get(i).AsItf<IChildObjectsBind>())
      if (auto o = Query<IObject>(child->Bind())) o->Finalize();
  childBinds_ = nullptr;
  connections_ = nullptr;
  if (cache_)
    if (auto o = Query<IObject>(cache_)) o->Finalize();
  cache_ = nullptr;
  aspectOwner_ = nullptr;
  TAbstractObjectsBind::DoFinalize();
}

// ---------------------------------------------------------------------------
// Context test.

bool IsAllowContext(const std::string& context) {
  // No context means no restriction. Otherwise every piece must hold: "A=1;B=2" is allowed only
  // when system property A is exactly "1" and B exactly "2".
  if (context.empty()) return true;
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  for (;;) {
    const auto semi = context.find(';', pos);
    if (semi == std::string::npos) {
      pieces.push_back(context.substr(pos));  // the last piece, untrimmed
      break;
    }
    pieces.push_back(Trim(context.substr(pos, semi - pos)));
    pos = semi + 1;
  }
  for (const std::string& p : pieces) {
    // Splits at the first "=", so the expected value may contain further ones. A piece without "="
    // refuses the whole context; that includes the empty last piece after a closing ";".
    const auto eq = p.find('=');
    if (eq == std::string::npos) return false;
    if (SystemProperties::Get(p.substr(0, eq)) != p.substr(eq + 1)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Factory.

bool TObjectBindsFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  try {
    return static_cast<bool>(FindObjectsBindDef(className));
  } catch (const std::exception&) {
    return false;
  }
}

// Classes registered in the base factory win over a description of the same name, and only they
// receive params. For a described bind each call builds a new one; an unknown name gives nil,
// while errors during building reach the caller.
Ptr<IInterface> TObjectBindsFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(className);
  if (!def) return nullptr;
  return Ptr<IInterface>(static_cast<IObject*>(TStdObjectsBind::Create(def.get()).get()));
}

std::vector<std::string> TObjectBindsFactory::GetSupportedClassNames() {
  std::vector<std::string> r = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto d = list->Get(i).AsItf<IObjectsBindDef>()) r.push_back(d->Get_Name());
  return r;
}

// Differs from CreateObject in two ways: it looks only at the descriptions, and it raises for an
// unknown name instead of giving nil.
Ptr<IInterface> TObjectBindsFactory::GetChild(const std::string& name) {
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(name);
  if (!def) throw EClassNotSupported(name);
  return Ptr<IInterface>(static_cast<IObject*>(TStdObjectsBind::Create(def.get()).get()));
}

// ---------------------------------------------------------------------------
// Controllers.

void TDisconnectObjectsController::Perform(IParamValues* params) {
  CheckRequiredParams("TDisconnectObjectsController", params, {"Связь"});
  Ptr<IObjectsBind> bind = params->Get_Value("Связь").AsItf<IObjectsBind>();
  // A value that is not a bind is passed over here, whereas TConnectObjectsController raises for
  // it.
  if (bind) bind->Disconnect();
}

void TConnectObjectsController::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectObjectsController", params, {"Связь"});
  Ptr<IObjectsBind> bind = params->Get_Value("Связь").AsItf<IObjectsBind>();
  if (!bind) throw Exception("TConnectObjectsController: параметр \"Связь\" не содержит соединения");
  if (params->CheckValue("ИменаОбъектов")) {
    // Names and objects are matched by position: with "Список,Панель" the parameter "Объект0" goes
    // to "Список" and "Объект1" to "Панель". A missing or empty entry leaves the object already
    // set in the bind; a value of some other kind than an object sets nil.
    const std::vector<std::string> names = CommaTextToStrings(params->Get_Value("ИменаОбъектов").AsString());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string entry = "Объект" + std::to_string(i);
      if (!params->CheckValue(entry)) continue;
      const Variant v = params->Get_Value(entry);
      if (v.IsClear()) continue;
      bind->Set_Obj(names[i], v.IsInterface() ? v.AsInterface() : nullptr);
    }
  }
  params->Set_Value("СоединениеУстановлено", Variant(bind->Connect()));
}

void TConnectAspectsController::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectAspectsController", params, {"Аспекты", "Объект"});
  Ptr<IList> aspects = params->Get_Value("Аспекты").AsItf<IList>();
  const Variant objectValue = params->Get_Value("Объект");
  Ptr<IInterface> object = objectValue.IsInterface() ? objectValue.AsInterface() : nullptr;
  // Without "Владелец" the object itself is the owner; the same holds when the parameter is there
  // but is not an interface value.
  Variant ownerValue = params->CheckValue("Владелец") ? params->Get_Value("Владелец") : objectValue;
  Ptr<IInterface> owner = ownerValue.IsInterface() ? ownerValue.AsInterface() : object;
  std::vector<Ptr<IObjectsBind>> built;
  try {
    for (int i = 0; aspects && i < aspects->Count(); ++i) {
      Ptr<IAspectConnectDef> a = aspects->Get(i).AsItf<IAspectConnectDef>();
      // Skips switched-off aspects and those whose context does not fit before anything is read or
      // created for them, so a broken reference in such a record does no harm.
      if (!a || a->Get_Disconnect() || !IsAllowContext(a->Get_Context())) continue;
      Ptr<IList> propValues = a->Get_PropValues();
      Ptr<IObjectsBindDef> def = a->Get_Aspect();
      Ptr<IObjectsBind> bind;
      if (!ObjectFactory().CreateObjectGetItf<IObjectsBind>(def->Get_Name(), bind) || !bind)
        throw Exception("TConnectAspectsController: не удалось создать соединение \"" + def->Get_Name() + "\"");
      if (Ptr<IEventedObject> target = Query<IEventedObject>(object))
        target->AddAspect(Ptr<IInterface>(Query<IEventedObject>(bind)));
      SetObjectPropValues(Variant(bind), propValues.get(), owner);
      Ptr<IList> points = a->Get_ConnectionPoints();
      // Connections without an object path concern the bind itself and are made before Connect, so
      // they are already in place while it connects. Those with a path are made afterwards, when
      // the bind's objects have been connected.
      auto own = Make<TArrayList>(), rest = Make<TArrayList>();
      for (int k = 0; points && k < points->Count(); ++k) {
        auto c = points->Get(k).AsItf<IControllerConnectionDef>();
        (c && Trim(c->Get_ObjectPath()).empty() ? own : rest)->Add(points->Get(k));
      }
      Ptr<IInterface> b(bind);
      ConnectControllers(b, b, own.get(), false, "");
      bind->Connect();
      built.push_back(bind);
      ConnectControllers(b, b, rest.get(), false, "");
      Ptr<IList> made = params->Get_Value("Подключения").AsItf<IList>();
      // All aspects add to one list: the first one creates it if the caller passed none, and an
      // existing list is extended, not replaced.
      if (!params->CheckValue("Подключения") || !made) {
        made = Ptr<IList>(Make<TArrayList>());
        params->Set_Value("Подключения", Variant(made));
      }
      if (auto withConnections = Query<IObjectsBindConnections>(bind))
        if (Ptr<IList> c = withConnections->GetConnections())
          for (int k = 0; k < c->Count(); ++k) made->Add(c->Get(k));
    }
  } catch (const std::exception& e) {
    // Aspects already connected by this call are finalized before the error goes on as an
    // Exception with the same text, so they do not stay active after a failed call.
    const std::string message = e.what();
    for (auto& b : built)
      if (auto o = Query<IObject>(b)) o->Finalize();
    throw Exception(message);
  }
}

// Connects an aspect without building a bind: the connections are made straight from the
// description, with the parameter bag as the root, so object paths in it start from parameter
// names such as "Объект". Child descriptions are handled by running the same controller again on a
// bag of their own.
void TConnectAspectSimple::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectAspectSimple", params, {"ИмяАспекта", "Объект"});
  std::string name = params->Get_Value("ИмяАспекта").AsString();
  if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
    bool useOld = false;
    // The replacement is made before the lookup, so the description and the error text both use
    // the new name. The useOld answer is not evaluated.
    name = service->GetReplacementFor(name, useOld);
  }
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(name);
  if (!def) throw Exception("Не могу получить описание аспекта \"" + name + "\"");
  // Protects the recursion over the child descriptions below, using the same chain as
  // TStdObjectsBind::Create.
  ChainGuard guard(def->Get_DefID(), def->Get_Name(), "Платформа.ПодключитьАспект");
  Ptr<IInterface> root(params);
  Ptr<IList> described = def->Get_ControllerConnections();
  Ptr<IList> made;
  if (params->CheckValue("СохранитьВладельца") && params->Get_Value("СохранитьВладельца").AsBool()) {
    const Variant o = params->Get_Value("Объект");
    Ptr<IInterface> owner = o.IsInterface() ? Ptr<IInterface>(Query<IObject>(o.AsInterface())) : nullptr;
    made = ConnectControllers(root, owner, described.get(), false, "");
  } else {
    made = ConnectControllers(root, nullptr, described.get(), false, "");
  }
  if (!made) made = Ptr<IList>(Make<TArrayList>());
  // Set before the children are handled; their connections are added to this same list afterwards,
  // so the caller sees them without a second Set_Value.
  params->Set_Value("Подключения", Variant(made));
  Ptr<IList> children = def->Get_ChildObjectsBind();
  for (int i = 0; children && i < children->Count(); ++i) {
    auto c = children->Get(i).AsItf<IChildObjectsBindDef>();
    Ptr<IObjectsBindDef> childDef = c ? c->Get_ChildBind() : nullptr;
    if (!childDef) continue;
    // A separate bag keeps the child's "Подключения" from overwriting the parent's. It carries
    // only the name and the object, so "СохранитьВладельца" does not pass down and children are
    // connected without an owner.
    Ptr<IParamValues> bag = NewParams({{"ИмяАспекта", Variant(childDef->Get_Name())}, {"Объект", params->Get_Value("Объект")}});
    Make<TConnectAspectSimple>()->Perform(bag.get());
    if (Ptr<IList> more = bag->Get_Value("Подключения").AsItf<IList>())
      for (int k = 0; k < more->Count(); ++k) made->Add(more->Get(k));
  }
}

// Ties each alias to the list class whose adapters answer the description interfaces used above,
// so a new kind of description needs its line here. The factory and the simple aspect controller
// read their descriptions through these lists.
void InitModule_uObjectsBindDef() {
  RegisterEntityListClass<TObjectsBindTypeDefList>(kBindTypeDefAlias);
  RegisterEntityListClass<TObjectsBindDefList>(kObjectsBindDefAlias);
  RegisterEntityListClass<TBindTypesObjectNameDefList>(kBindTypeObjectNameDefAlias);
  RegisterEntityListClass<TChildObjectPathDefList>(kChildObjectPathDefAlias);
  RegisterEntityListClass<TChildObjectsBindDefList>(kChildObjectsBindDefAlias);
  RegisterEntityListClass<TAspectConnectDefList>(kAspectConnectDefAlias);
  ObjectFactory().RegisterFactory(kObjectBindsFactoryName, Make<TObjectBindsFactory>());
  ObjectFactory().SetFactoryCaption(kObjectBindsFactoryName, kObjectBindsFactoryCaption);
  RegisterController(kConnectAspectControllerName, Make<TConnectAspectSimple>());
}

// Registers the controllers that work on finished binds. The simple aspect controller belongs to
// the other function, so both have to run before all four are available.
void InitModule_uObjectsBindStd() {
  RegisterController(kDisconnectObjectsControllerName, Make<TDisconnectObjectsController>());
  RegisterController(kConnectObjectsControllerName, Make<TConnectObjectsController>());
  RegisterController(kConnectAspectsControllerName, Make<TConnectAspectsController>());
}

}  // namespace vt
