/*
 * Gives typed access to the records of assembly types, assemblies, versions and the links between
 * them. Record classes read and write named columns of their row and resolve a reference by
 * searching another list of the same entity manager for the key. The list classes set the index
 * columns and create the record objects. An assembly's tree joins two selections, its version
 * links and its links to subordinate assemblies, and deeper levels are built when a link is asked
 * for its items. A separate factory finds classification changes by name, and the module's
 * start-up function registers the lists and that factory.
 */
#include "lib/foundation/VersionsDef.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Goes through the record's own manager, so a reference is resolved among the lists the record
// belongs with. Nil when the record has no manager.
Ptr<ILayerEntityListEx> ListOf(TRecordAdapter& record, const char* alias) {
  Ptr<ILayersEntityManager> m = ManagerOfRecord(&record);
  return m ? m->GetEntities(alias) : nullptr;
}

// A selection by code: the filter "column=code" (an integer only).
Ptr<IList> SelectByCode(ILayersEntityManager* manager, const char* alias, const char* column, int code) {
  // Without a manager or a list the result is an empty list, not nil, because the tree's
  // constructor reads Count without a test.
  Ptr<ILayerEntityListEx> list = manager ? manager->GetEntities(alias) : nullptr;
  if (!list) return Ptr<IList>(Make<TArrayList>().get());
  return list->FilterList(std::string(column) + "=" + std::to_string(code));
}

bool HasColumn(TRecordAdapter& r, const char* name) { return r.HasAttribute(name); }
Variant Attr(TRecordAdapter& r, const char* name) { return r.Get_AttributeValue(name); }
// Null and Empty both read as 0. The code of an assembly without a type relies on this, as its
// type then adds nothing to the sum.
int Int(TRecordAdapter& r, const char* name) {
  Variant v = Attr(r, name);
  return v.IsClear() ? 0 : static_cast<int>(v.AsInt64());
}
std::string Str(TRecordAdapter& r, const char* name) {
  Variant v = Attr(r, name);
  return v.IsClear() ? std::string() : v.AsString();
}

// A record outside a list has no required columns, so its unresolved references give nil instead
// of raising.
bool MustFill(TRecordAdapter& r, const char* column) {
  TLayerEntityList* l = r.List();
  return l && l->FieldMustFill(column);
}

// A reference found by the key values in the list of alias; nil when
// nothing is found (EUnresolvRef naming the getter when the column is
// required).
template <class T>
Ptr<T> FindRef(TRecordAdapter& r, const char* alias, const std::vector<Variant>& keys, const char* column,
               const char* getter) {
  // One unset key is enough to treat the whole reference as unset, and the list is then not
  // searched.
  for (const Variant& k : keys)
    if (k.IsClear()) {
      if (MustFill(r, column)) throw EUnresolvRef(&r, getter, "не задана ссылка в колонке " + std::string(column));
      return nullptr;
    }
  Ptr<ILayerEntityListEx> list = ListOf(r, alias);
  Ptr<IEntity> found;
  if (list && list->FindByKey(keys, found) && found) return Query<T>(found);
  if (MustFill(r, column)) throw EUnresolvRef(&r, getter, "не найдена запись по ссылке в колонке " + std::string(column));
  return nullptr;
}

template <class L>
void IndexOn(L& list, const char* order) {
  list.DataSet()->SetIndexFieldNames(order);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entities.

class TAssemblyTypeDef : public TRecordAdapter, public virtual IAssemblyTypeDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_Code() override { return Int(*this, "ТипСборки"); }
  void Set_Code(int v) override { Set_AttributeValue("ТипСборки", Variant(v)); }
  std::string Get_Name() override { return Str(*this, "Наименование"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Наименование", Variant(v)); }
};

// The code of an assembly is derived as type code * 1000 + number: type 2 with number 5 gives
// 2005. Both setters must rewrite КодСборки, because version links, subordinate links and
// references find the assembly by that column. Codes of different types stay apart as long as
// numbers lie between 0 and 999.
class TAssemblyDef : public TRecordAdapter, public virtual IAssemblyDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_Code() override { return Int(*this, "КодСборки"); }
  Ptr<IAssemblyTypeDef> Get_AssemblyType() override {
    return FindRef<IAssemblyTypeDef>(*this, kAssemblyTypesAlias, {Attr(*this, "ТипСборки")}, "ТипСборки",
                                     "Get_AssemblyType");
  }
  void Set_AssemblyType(const Ptr<IAssemblyTypeDef>& v) override {
    if (v) {
      Set_AttributeValue("ТипСборки", Variant(v->Get_Code()));
      Set_AttributeValue("КодСборки", Variant(v->Get_Code() * 1000 + Get_Number()));
    } else {
      Set_AttributeValue("ТипСборки", Variant::Null());
      // The bare number is also what Set_Number computes for an assembly without a type, so both
      // setters agree.
      Set_AttributeValue("КодСборки", Variant(Get_Number()));
    }
  }
  int Get_Number() override { return Int(*this, "НомерСборки"); }
  void Set_Number(int v) override {
    Set_AttributeValue("НомерСборки", Variant(v));
    // Reads the type's code from this record's own column and does not look up the type record, so
    // a number can be set before a type is chosen.
    Set_AttributeValue("КодСборки", Variant(Int(*this, "ТипСборки") * 1000 + v));
  }
  std::string Get_Note() override { return Str(*this, "Примечание"); }
  void Set_Note(const std::string& v) override { Set_AttributeValue("Примечание", Variant(v)); }
  Ptr<IList> Get_Versions() override {
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    const int changes = ChangesOf(m.get());
    // The tree is a snapshot of two selections, so it is rebuilt once the change counts of their
    // lists move. Until then callers get the same list object.
    if (!tree_ || changes != treeChanges_) {
      tree_ = Make<TVersionsInAssemblyTree>(m, Get_Code());
      treeChanges_ = changes;
    }
    return Ptr<IList>(tree_.get());
  }
  // Selected afresh at each call and limited to the assembly's own version links, while
  // Get_Versions also holds the links to subordinate assemblies.
  Ptr<IList> Get_SelfVersions() override {
    return SelectByCode(ManagerOfRecord(this).get(), kVersionsInAssembliesAlias, "КодСборки", Get_Code());
  }
  Ptr<IList> Get_Childs() override {
    return SelectByCode(ManagerOfRecord(this).get(), kSubordinateAssembliesAlias, "КодГлавнойСборки", Get_Code());
  }
  // The column is optional: without it reading gives an empty text and writing does nothing.
  std::string Get_Context() override { return HasColumn(*this, "Контекст") ? Str(*this, "Контекст") : ""; }
  void Set_Context(const std::string& v) override {
    if (HasColumn(*this, "Контекст")) Set_AttributeValue("Контекст", Variant(v));
  }

 protected:
  void DoFinalize() override {
    // Lets go of the cached tree before the base class finalizes the record itself.
    tree_ = nullptr;
    TRecordAdapter::DoFinalize();
  }

 private:
  static int ChangesOf(ILayersEntityManager* m) {
    if (!m) return 0;
    int sum = 0;
    // Folds both counts into one number. Counts 3 and 5 give 0 * 7919 + 3 + 1 = 4 and then 4 *
    // 7919 + 5 + 1 = 31682. The added 1 makes a list without changes differ from a list that is
    // absent, and the factor makes it matter which of the two lists changed.
    for (const char* alias : {kVersionsInAssembliesAlias, kSubordinateAssembliesAlias})
      if (Ptr<ILayerEntityListEx> l = m->GetEntities(alias)) sum = sum * 7919 + l->DataChangesCount() + 1;
    return sum;
  }
  Ptr<TVersionsInAssemblyTree> tree_;
  int treeChanges_ = -1;
};

class TVersionDef : public TRecordAdapter, public virtual IVersionDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ObjName() override { return Str(*this, "АлиасСлоя"); }
  void Set_ObjName(const std::string& v) override { Set_AttributeValue("АлиасСлоя", Variant(v)); }
  int Get_Number() override { return Int(*this, "НомерВерсии"); }
  void Set_Number(int v) override { Set_AttributeValue("НомерВерсии", Variant(v)); }
  std::string Get_Name() override { return Str(*this, "Название"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Название", Variant(v)); }
  bool Get_IsCurrentVersion() override {
    Variant v = Attr(*this, "ТекущаяВерсия");
    // Only the value 1 marks the current version; Null, Empty and other numbers mean no.
    return !v.IsClear() && v.AsInt64() == 1;
  }
  // Writes this record's column only. A caller that makes another version current has to reset the
  // former one itself.
  void Set_IsCurrentVersion(bool v) override { Set_AttributeValue("ТекущаяВерсия", Variant(v ? 1 : 0)); }
  Ptr<IAssemblyDef> Get_SourceAssembly() override {
    return FindRef<IAssemblyDef>(*this, kAssembliesAlias, {Attr(*this, "КодСборки")}, "КодСборки",
                                 "Get_SourceAssembly");
  }
  void Set_SourceAssembly(const Ptr<IAssemblyDef>& v) override {
    Set_AttributeValue("КодСборки", v ? Variant(v->Get_Code()) : Variant::Null());
  }
  // Hands out the raw value, not a text as an assembly does, and Null when the column does not
  // exist.
  Variant Get_Context() override { return HasColumn(*this, "Контекст") ? Attr(*this, "Контекст") : Variant::Null(); }
  void Set_Context(const Variant& v) override {
    if (HasColumn(*this, "Контекст")) Set_AttributeValue("Контекст", v);
  }
};

class TVersionInAssemblyDef : public TRecordAdapter, public virtual IVersionInAssemblyDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IAssemblyDef> Get_Assembly() override {
    return FindRef<IAssemblyDef>(*this, kAssembliesAlias, {Attr(*this, "КодСборки")}, "КодСборки", "Get_Assembly");
  }
  void Set_Assembly(const Ptr<IAssemblyDef>& v) override {
    Set_AttributeValue("КодСборки", v ? Variant(v->Get_Code()) : Variant::Null());
  }
  Ptr<IVersionDef> Get_Version() override {
    const Variant alias = Attr(*this, "АлиасСлоя");
    const Variant number = Attr(*this, "НомерВерсии");
    // A version is identified by alias and number together, so with either one unset there is
    // nothing to look for.
    const bool keysNull = alias.IsClear() || number.IsClear();
    if (!keysNull) {
      Ptr<ILayerEntityListEx> list = ListOf(*this, kVersionsAlias);
      Ptr<IEntity> found;
      // The key values follow the index order of the version list, АлиасСлоя and then НомерВерсии,
      // and are first brought to text and int.
      if (list && list->FindByKey({Variant(alias.AsString()), Variant(static_cast<int>(number.AsInt64()))}, found) &&
          found)
        return Query<IVersionDef>(found);
    }
    // АлиасСлоя alone decides whether a missing version is an error; whether НомерВерсии is
    // required is not asked.
    if (MustFill(*this, "АлиасСлоя")) {
      // If either key is unset, the message shows version -1 and no object name, even when the
      // other key is known. That way no unset value is converted.
      const std::string n = keysNull ? "-1" : std::to_string(number.AsInt64());
      const std::string a = keysNull ? "" : alias.AsString();
      throw EUnresolvRef(this, "Get_Version", "Не найдена версия " + n + " объекта " + a);
    }
    return nullptr;
  }
  // Both columns change together, so nil clears the whole key and Get_Version then skips its
  // search.
  void Set_Version(const Ptr<IVersionDef>& v) override {
    Set_AttributeValue("АлиасСлоя", v ? Variant(v->Get_ObjName()) : Variant::Null());
    Set_AttributeValue("НомерВерсии", v ? Variant(v->Get_Number()) : Variant::Null());
  }
};

// One record plays two parts: a link between a main and a subordinate assembly, and a node of the
// tree that stands for the subordinate one.
class TAssemblyTreeEntity : public TRecordAdapter, public virtual IAssemblyTreeDef, public virtual IVersionsTreeNode {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IAssemblyDef> Get_Parent() override {
    return FindRef<IAssemblyDef>(*this, kAssembliesAlias, {Attr(*this, "КодГлавнойСборки")}, "КодГлавнойСборки",
                                 "Get_Parent");
  }
  void Set_Parent(const Ptr<IAssemblyDef>& v) override {
    Set_AttributeValue("КодГлавнойСборки", v ? Variant(v->Get_Code()) : Variant::Null());
  }
  Ptr<IAssemblyDef> Get_Child() override {
    return FindRef<IAssemblyDef>(*this, kAssembliesAlias, {Attr(*this, "КодПодчиненнойСборки")},
                                 "КодПодчиненнойСборки", "Get_Child");
  }
  void Set_Child(const Ptr<IAssemblyDef>& v) override {
    Set_AttributeValue("КодПодчиненнойСборки", v ? Variant(v->Get_Code()) : Variant::Null());
  }
  // As a link of the assembly tree: the subordinate assembly's tree.
  std::string GetNodeKey() override { return std::to_string(Int(*this, "КодПодчиненнойСборки")); }
  // Builds a new tree at each call, one level deep. With links from 2005 to 3001 and from 3001 to
  // 3002, the node of the first link gives the versions of 3001 and the link to 3002, which builds
  // its own level when asked.
  Ptr<IList> GetNodeItems() override {
    return Ptr<IList>(Make<TVersionsInAssemblyTree>(ManagerOfRecord(this), Int(*this, "КодПодчиненнойСборки")).get());
  }
};

// ---------------------------------------------------------------------------
// Lists.

#define VT_KEYED_DEF_LIST(ListClass, EntityClass, Order)                                       \
  class ListClass : public TLayerEntityList {                                                 \
   public:                                                                                    \
    using TLayerEntityList::TLayerEntityList;                                                 \
                                                                                              \
   protected:                                                                                 \
    void InitSectors(const std::string& alias) override {                                     \
      TLayerEntityList::InitSectors(alias);                                                   \
      DataSet()->SetIndexFieldNames(Order);                                                   \
    }                                                                                         \
    Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override {                            \
      return Make<EntityClass>(this, buffer);                                                 \
    }                                                                                         \
  };

// The last argument names the index columns, set after the base class has done its own set-up.
// Callers of FindByKey must pass key values in this order. In the two link lists the leading
// column is the one that SelectByCode filters on.
VT_KEYED_DEF_LIST(TAssemblyTypeDefList, TAssemblyTypeDef, "ТипСборки")
VT_KEYED_DEF_LIST(TAssemblyDefList, TAssemblyDef, "КодСборки")
VT_KEYED_DEF_LIST(TVersionDefList, TVersionDef, "АлиасСлоя;НомерВерсии")
VT_KEYED_DEF_LIST(TVersionInAssemblyDefList, TVersionInAssemblyDef, "КодСборки;АлиасСлоя;НомерВерсии")
VT_KEYED_DEF_LIST(TAssemblyTreeDefList, TAssemblyTreeEntity, "КодГлавнойСборки;КодПодчиненнойСборки")

#undef VT_KEYED_DEF_LIST

// ---------------------------------------------------------------------------

TVersionsInAssemblyTree::TVersionsInAssemblyTree(Ptr<ILayersEntityManager> manager, int assemblyCode)
    : code_(assemblyCode) {
  // The two passes fix the order of the items: first the assembly's own version links, then the
  // links to subordinate assemblies. Nothing below a subordinate assembly is read here.
  for (const char* spec : {"v", "t"}) {
    const bool versions = spec[0] == 'v';
    Ptr<IList> part = SelectByCode(manager.get(), versions ? kVersionsInAssembliesAlias : kSubordinateAssembliesAlias,
                                   versions ? "КодСборки" : "КодГлавнойСборки", assemblyCode);
    for (int i = 0; i < part->Count(); ++i) Add(part->Get(i));
  }
}

namespace {
// The framework's iterator behind the decorator the tree hands out.
class TVersionsTreeIteratorDecor : public TBaseObject, public virtual IIterator {
 public:
  // Takes over the reference to the inner iterator, which must not be nil, as neither call tests
  // it.
  explicit TVersionsTreeIteratorDecor(Ptr<IIterator> inner) : inner_(std::move(inner)) {}
  bool HasNext() override { return inner_->HasNext(); }
  Variant Next() override { return inner_->Next(); }

 private:
  Ptr<IIterator> inner_;
};
}  // namespace

Ptr<IIterator> TVersionsInAssemblyTree::Iterator() {
  // The walk has to start from PlainIterator, because asking the tree for Iterator would lead
  // straight back here.
  auto walker = Make<TVersionsTreeIterator>(Ptr<IInterface>(static_cast<IList*>(this)), PlainIterator());
  return Ptr<IIterator>(Make<TVersionsTreeIteratorDecor>(Ptr<IIterator>(walker.get())).get());
}

// ---------------------------------------------------------------------------

Ptr<IInterface> TPacketClassificationChangeFactory::GetChild(const std::string& name) {
  // The records are looked up at each call, so a record added later is found without registering
  // anything again.
  Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kClassificationChangesAlias) : nullptr;
  Ptr<IEntity> found;
  // The first record whose Имя matches, ignoring letter case, wins and ends the loop, so of two
  // names that differ only in case the earlier one is used. A record with an unset name is passed
  // over.
  if (list) {
    for (int i = 0; i < list->Count() && !found; ++i) {
      Ptr<IEntity> e = list->Get(i).AsItf<IEntity>();
      Variant v = e ? e->Get_AttributeValue("Имя") : Variant();
      if (e && !v.IsClear() && SameText(v.AsString(), name)) found = e;
    }
  }
  // No manager, no list and no matching record all end in this one exception.
  if (!found)
    throw EBaseException(this, "GetChild",
                         "Описание пакетной смены классификаторов под названием " + name + " отсутствует");
  // The returned factory is built around the found record itself, not around a copy.
  return Ptr<IInterface>(Make<TSingletoneBasedFactory>(Ptr<IInterface>(found.get())).get());
}

std::vector<std::string> TPacketClassificationChangeFactory::GetSupportedClassNames() {
  // The names known to the base class come first, followed by one name per record, without a check
  // for duplicates.
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  // Without a manager or a list the base names are still returned, whereas GetChild raises in that
  // case.
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kClassificationChangesAlias) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<IEntity> e = list->Get(i).AsItf<IEntity>()) names.push_back(e->Get_AttributeValue("Имя").AsString());
  return names;
}

// Ties each list class to the alias under which the lookups above fetch it. FindRef queries a
// found record for an interface such as IAssemblyDef, so a list has to create the matching record
// class.
void InitModule_uVersionsDef() {
  RegisterEntityListClass<TAssemblyTypeDefList>(kAssemblyTypesAlias);
  RegisterEntityListClass<TAssemblyDefList>(kAssembliesAlias);
  RegisterEntityListClass<TVersionDefList>(kVersionsAlias);
  RegisterEntityListClass<TVersionInAssemblyDefList>(kVersionsInAssembliesAlias);
  RegisterEntityListClass<TAssemblyTreeDefList>(kSubordinateAssembliesAlias);
  // The factory's methods fetch the entity manager when they are called, not at registration.
  ObjectFactory().RegisterFactory(kClassificationChangesFactoryName, Make<TPacketClassificationChangeFactory>(),
                                  kClassificationChangesCaption);
}

}  // namespace vt
