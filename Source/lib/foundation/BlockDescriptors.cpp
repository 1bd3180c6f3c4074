/*
 * Serves block descriptors, their blocks, dependencies, component replacements and component
 * extensions as entities over records of layers, and makes in-memory copies of the parts used to
 * set components up. The entity classes read columns when asked and fetch their lists as details
 * of the record. FilterByPropValues picks the entities whose conditions match the current
 * SystemProperties; the CreateIMap functions then key copies by component name and do no such
 * picking themselves, so a list has to be filtered before it is mapped. The factory at the end
 * finds a descriptor by its name, and InitModule_uBlockDescriptorsDefImpl ties the entity classes
 * to their aliases.
 */
#include "lib/foundation/BlockDescriptors.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Ptr<IList> Detail(TRecordAdapter* r, const char* alias, const char* link) { return ReadDetailOfRecord(r, alias, link); }

// Looks the descriptor up through the entity manager of the asking record. Null stands for an
// empty ID, no manager, no list or no match alike; the callers in this code turn it into an
// exception with their own text.
Ptr<IBlockDescriptorDef> DescriptorByID(TRecordAdapter* r, const Variant& id) {
  if (id.IsClear()) return nullptr;
  Ptr<ILayersEntityManager> m = ManagerOfRecord(r);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kBlockDescriptorDefAlias) : nullptr;
  Ptr<IEntity> found;
  if (list && list->FindEntity("ИД", {id}, found) && found) return Query<IBlockDescriptorDef>(found);
  return nullptr;
}

// A record without the column gives an empty Variant instead of reaching Get_AttributeValue, and
// DescriptorByID takes that as "no descriptor".
Variant Attr(TRecordAdapter* r, const char* column) {
  return r->HasAttribute(column) ? r->Get_AttributeValue(column) : Variant();
}

// An aspect connection kept in memory.
class TAspectConnectDefCopy : public TBaseObject, public virtual IAspectConnectDef {
 public:
  // The scalars, property values and connection points are taken over once, at construction, so
  // later changes of the source do not show here. The aspect itself is not copied: both objects
  // point to the same one.
  explicit TAspectConnectDefCopy(IAspectConnectDef* s)
      : caption_(s->Get_IDCaption()),
        aspect_(s->Get_Aspect()),
        disconnect_(s->Get_Disconnect()),
        priority_(s->Get_Priority()),
        context_(s->Get_Context()),
        values_(Make<TArrayList>()),
        points_(Make<TArrayList>()) {
    // A null list counts as an empty one, and items of another interface are skipped.
    Ptr<IList> v = s->Get_PropValues();
    for (int i = 0; v && i < v->Count(); ++i)
      if (auto p = v->Get(i).AsItf<IPropertyValueDef>())
        values_->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>(p->Get_PropertyName(), p->Get_Value()))));
    Ptr<IList> c = s->Get_ConnectionPoints();
    for (int i = 0; c && i < c->Count(); ++i)
      if (auto p = c->Get(i).AsItf<IControllerConnectionDef>())
        points_->Add(Variant(Ptr<IControllerConnectionDef>(Make<TControllerConnectionDefImpl>(p.get()))));
  }
  int Get_IDCaption() override { return caption_; }
  void Set_IDCaption(int v) override { caption_ = v; }
  Ptr<IObjectsBindDef> Get_Aspect() override { return aspect_; }
  // The aspect is fixed at construction; the caption, priority and disconnect flag can still be
  // changed.
  void Set_Aspect(const Ptr<IObjectsBindDef>&) override { throw ENotImplemented(this, "Set_Aspect", ""); }
  bool Get_Disconnect() override { return disconnect_; }
  void Set_Disconnect(bool v) override { disconnect_ = v; }
  int Get_Priority() override { return priority_; }
  void Set_Priority(int v) override { priority_ = v; }
  Ptr<IList> Get_PropValues() override { return values_; }
  std::string Get_Context() override { return context_; }
  Ptr<IList> Get_ConnectionPoints() override { return points_; }

 private:
  int caption_;
  Ptr<IObjectsBindDef> aspect_;
  bool disconnect_;
  int priority_;
  std::string context_;
  Ptr<IList> values_, points_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Entities.

class TBlockDescriptorDef : public TRecordAdapter, public virtual IBlockDescriptorDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ID() override { return RecordText(this, "ИД"); }
  std::string Get_Name() override { return RecordText(this, "Имя"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
  std::string Get_Version() override { return RecordText(this, "Версия"); }
  Ptr<IList> Get_Replacements() override { return Detail(this, kComponentReplacementDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_Extensions() override { return Detail(this, kComponentExtensionDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_Dependencies() override { return Detail(this, kBlockDependencyDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_Blocks() override { return Detail(this, kBlockDefAlias, "ИДДескриптора"); }
  std::string Get_PropertiesClass() override { return RecordText(this, "СлойНастроек"); }
};

class TComponentReplacementDef : public TRecordAdapter, public virtual IComponentReplacementDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IList> Get_PropertyValues() override { return Detail(this, kPropertyValueDefAlias, "ИДЗаголовка"); }
  std::string Get_ComponentToReplace() override { return RecordText(this, "ИмяЗамещаемого"); }
  std::string Get_ReplacingComponent() override { return RecordText(this, "ИмяЗамещающего"); }
  bool Get_UseOldConnections() override { return RecordInt(this, "ИспользоватьСтарыеОбработчики") != 0; }
};

// One record plays three parts: the extension, the source of its system-type condition and the
// evented object description. That is why several getters here answer the same list under two
// names.
class TComponentExtensionDef : public TRecordAdapter,
                               public virtual IComponentExtensionDef,
                               public virtual IComponentExtensionFilterDef,
                               public virtual IEventedObjectDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "ИмяКомпонента"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("ИмяКомпонента", Variant(v)); }
  int Get_SystemType() override { return RecordInt(this, "ТипСистемы"); }
  Ptr<IList> Get_PropertyValues() override { return Detail(this, kPropertyValueDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_PropValues() override { return Get_PropertyValues(); }
  Ptr<IList> Get_ConnectionPoints() override { return Detail(this, kHandlerConnectionDefAlias, "ИДЗаголовка"); }
  Ptr<IList> Get_Listeners() override { return Get_ConnectionPoints(); }
  Ptr<IList> Get_AspectList() override { return Detail(this, kAspectConnectDefAlias, "ИДЗаголовка"); }
  // Null, not an empty list: callers must test it, unlike Get_Properties, which gives a new empty
  // list at each call.
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }
  Ptr<IList> Get_Properties() override { return Ptr<IList>(Make<TArrayList>()); }
  // The record is its own settings description, so CreateIMapOfComponentSettings passes the same
  // object to TComponentExtensionDefImpl as both extension and description.
  Ptr<IEventedObjectDef> Get_TypeSettings() override { return Ptr<IEventedObjectDef>(this); }
};

// Both ends of a dependency are descriptors found by ID. The getters raise when one can't be
// found, so their callers never get null.
class TBlockDependencyDef : public TRecordAdapter, public virtual IBlockDependencyDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  Ptr<IBlockDescriptorDef> Get_WhoDepends() override {
    if (auto d = DescriptorByID(this, Attr(this, "ИДЗаголовка"))) return d;
    throw EBaseException(this, "Get_WhoDepends", "Не могу получить зависимый блок");
  }
  Ptr<IBlockDescriptorDef> Get_OnWhoDepends() override {
    if (auto d = DescriptorByID(this, Attr(this, "ИДГлавного"))) return d;
    throw EBaseException(this, "Get_OnWhoDepends", "Не могу получить главный блок зависимости");
  }
  std::string Get_FirstVersion() override { return RecordText(this, "ВерсияГлавногоНачальная"); }
  std::string Get_LastVersion() override { return RecordText(this, "ВерсияГлавногоКонечная"); }
};

class TBlockDef : public TRecordAdapter, public virtual IBlockDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "НаименованиеБлока"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("НаименованиеБлока", Variant(v)); }
  int Get_Code() override { return RecordInt(this, "КодБлока"); }
  std::string Get_Namespace() override { return RecordText(this, "ПространствоИмен"); }
  std::string Get_Description() override { return RecordText(this, "Описание"); }
  Ptr<IBlockDescriptorDef> Get_Descriptor() override {
    if (auto d = DescriptorByID(this, Attr(this, "ИДДескриптора"))) return d;
    throw EBaseException(this, "Get_Descriptor", "Не могу получить дескриптор логического блока");
  }
};

// One list class serves the entity classes of this code: E only has to be an IEntity constructible
// from the owning list and a record buffer.
template <class E>
class TBlockList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Ptr<IEntity>(Make<E>(this, buffer)); }
};

// ---------------------------------------------------------------------------
// Copies.

TComponentReplacementDefImpl::TComponentReplacementDefImpl(IComponentReplacementDef* source)
    : replacing_(source->Get_ReplacingComponent()),
      useOld_(source->Get_UseOldConnections()),
      values_(CreateIMapOfPropertyValues(source->Get_PropertyValues().get())) {}

// Connections come from the extension, aspects and property values from the description. A null
// description leaves the latter two lists empty.
TComponentExtensionDefImpl::TComponentExtensionDefImpl(IComponentExtensionDef* extension,
                                                       IEventedObjectDef* description)
    : name_(extension->Get_Name()),
      points_(Make<TArrayList>()),
      aspects_(Make<TArrayList>()),
      values_(Make<TArrayList>()),
      init_(Make<TArrayList>()) {
  Ptr<IList> connections = extension->Get_ConnectionPoints();
  for (int i = 0; connections && i < connections->Count(); ++i) {
    auto c = connections->Get(i).AsItf<IControllerConnectionDef>();
    // Disabled connections are dropped here, so users of the copy need not test the flag.
    if (!c || c->Get_Disabled()) continue;
    // Connections to the kComponentInitPoint event are kept apart in init_; the others go to
    // points_. Within each list the source order stays.
    Variant copy(Ptr<IControllerConnectionDef>(Make<TControllerConnectionDefImpl>(c.get())));
    (SameText(c->Get_PointName(), kComponentInitPoint) ? init_ : points_)->Add(copy);
  }
  // Aspects marked as disconnected are left out, so the copies made here start with
  // Get_Disconnect() false.
  Ptr<IList> aspects = description ? description->Get_AspectList() : nullptr;
  for (int i = 0; aspects && i < aspects->Count(); ++i)
    if (auto a = aspects->Get(i).AsItf<IAspectConnectDef>())
      if (!a->Get_Disconnect()) aspects_->Add(Variant(Ptr<IAspectConnectDef>(Make<TAspectConnectDefCopy>(a.get()))));
  Ptr<IList> values = description ? description->Get_PropValues() : nullptr;
  for (int i = 0; values && i < values->Count(); ++i)
    if (auto p = values->Get(i).AsItf<IPropertyValueDef>())
      values_->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>(p->Get_PropertyName(), p->Get_Value()))));
}

// ---------------------------------------------------------------------------
// Filtering and maps.

bool CheckPropValues(IList* propValues, const Variant& systemType) {
  // Starts true, so an empty or null list sets no condition and passes.
  bool properties = true;
  // Set when the list itself has a condition on the system type; the systemType argument is then
  // ignored.
  bool namesSystemType = false;
  for (int i = 0; propValues && i < propValues->Count(); ++i) {
    auto p = propValues->Get(i).AsItf<IPropertyValueDef>();
    if (!p) continue;
    if (p->Get_PropertyName() == "ТипСистемы") namesSystemType = true;
    // A property the system does not define reads as empty and rejects nothing. With A = "1" in
    // the system and B undefined, the conditions A = "1", B = "2" pass, while A = "0" fails
    // whatever the others say.
    const std::string current = SystemProperties::Get(p->Get_PropertyName());
    if (!(current.empty() || SameText(current, p->Get_Value()))) properties = false;
  }
  if (namesSystemType || systemType.IsClear()) return properties;
  // The system-type condition, when it applies, decides alone.
  const std::string type = SystemProperties::Get("ТипСистемы");
  // For 1 to 3 the result of the loop is dropped: with systemType 2 and the type "Кельв" the
  // answer is true even if a condition on another property failed. Other numbers, 0 included, fall
  // back to the loop's result.
  switch (systemType.AsInt()) {
    case 1:
      return type == "Толвар";
    case 2:
      return type == "Кельв";
    case 3:
      return type == "СерверКельв";
    default:
      return properties;
  }
}

// Returns a new list with the original items, in their order; the source list is not changed.
// Items that are not IFilteredComponentDef are left out.
Ptr<IList> FilterByPropValues(IList* entities) {
  auto out = Make<TArrayList>();
  for (int i = 0; entities && i < entities->Count(); ++i) {
    const Variant item = entities->Get(i);
    Ptr<IFilteredComponentDef> f = item.AsItf<IFilteredComponentDef>();
    if (!f) continue;
    Ptr<IEntity> e = item.AsItf<IEntity>();
    // Only the exact text "1" switches an item off. An item that is no entity has no such column
    // to read and counts as switched on.
    const std::string off = e ? RecordText(e.get(), "Отключить") : std::string();
    // Stays clear for items without a system-type filter, such as replacements, so that
    // CheckPropValues judges them by their properties alone.
    Variant systemType;
    if (auto ext = item.AsItf<IComponentExtensionFilterDef>()) systemType = Variant(ext->Get_SystemType());
    Ptr<IList> values = f->Get_PropertyValues();
    if (off != "1" && CheckPropValues(values.get(), systemType)) out->Add(item);
  }
  return Ptr<IList>(out);
}

// Removes the values that equal the system's current ones: they served as conditions and are not
// settings of the component. A value for a property the system leaves undefined passes
// CheckPropValues too but, unless empty, stays in the list as a real setting.
void DeleteFilterProperties(IList* propValues) {
  // Runs from the end because Delete shifts the items after it: going forward, deleting item 1 of
  // 3 would move item 2 into its place and the loop would step over it.
  for (int i = propValues ? propValues->Count() - 1 : -1; i >= 0; --i) {
    auto p = propValues->Get(i).AsItf<IPropertyValueDef>();
    if (p && SameText(p->Get_Value(), SystemProperties::Get(p->Get_PropertyName()))) propValues->Delete(i);
  }
}

Ptr<IStringKeyMap> CreateIMapOfPropertyValues(IList* propValues) {
  Ptr<IStringKeyMap> map(Make<TStringKeyMap>());
  for (int i = 0; propValues && i < propValues->Count(); ++i)
    if (auto p = propValues->Get(i).AsItf<IPropertyValueDef>())
      map->Put(p->Get_PropertyName(), Variant(Make<TStringValue>(p->Get_Value())));
  return map;
}

// Gathers several descriptions under one key, in the order they were added.
void AddElement(IStringKeyMap* map, const std::string& key, const Variant& description) {
  Ptr<IList> list = map->Get(key).AsItf<IList>();
  if (!list) {
    list = Ptr<IList>(Make<TArrayList>());
    map->Put(key, Variant(list));
  }
  // The list is filled after it was put in the map, with no second Put, so the map has to hold
  // this very list and not a copy.
  list->Add(description);
}

// Keyed by the component being replaced, with a single replacement as the value, not a list as in
// CreateIMapOfComponentSettings.
Ptr<IStringKeyMap> CreateIMapOfReplacementDefImpl(IList* replacements) {
  Ptr<IStringKeyMap> map(Make<TStringKeyMap>());
  for (int i = 0; replacements && i < replacements->Count(); ++i)
    if (auto r = replacements->Get(i).AsItf<IComponentReplacementDef>())
      map->Put(r->Get_ComponentToReplace(),
               Variant(Ptr<IComponentReplacementInfo>(Make<TComponentReplacementDefImpl>(r.get()))));
  return map;
}

Ptr<IStringKeyMap> CreateIMapOfComponentSettings(IList* extensions) {
  Ptr<IStringKeyMap> map(Make<TStringKeyMap>());
  for (int i = 0; extensions && i < extensions->Count(); ++i) {
    auto e = extensions->Get(i).AsItf<IComponentExtensionDef>();
    if (!e) continue;
    Ptr<IEventedObjectDef> description = e->Get_TypeSettings();
    auto copy = Make<TComponentExtensionDefImpl>(e.get(), description.get());
    // Must follow the filtering by system properties: on a list not filtered, conditions that
    // failed would stay among the values and pass for settings.
    DeleteFilterProperties(copy->Get_PropValues().get());
    // Several extensions may name the same component, so the value under a name is a list of
    // descriptions.
    AddElement(map.get(), e->Get_Name(), Variant(Ptr<IEventedObjectDef>(copy)));
  }
  return map;
}

// ---------------------------------------------------------------------------
// Factory.

namespace {
// Null when there is no descriptor list or no descriptor of that name. An exception from the store
// goes through to the caller.
Ptr<IEntity> FindDescriptor(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kBlockDescriptorDefAlias);
  Ptr<IEntity> found;
  if (!list || !list->FindEntity("Имя", {Variant(name)}, found)) return nullptr;
  return found;
}
}  // namespace

bool TBlockDescriptorsFactory::ClassSupported(const std::string& className) {
  // Classes registered in the base factory come first, here and in CreateObject. Both must keep
  // the same order, or a name known to both sources would be answered for one and created from the
  // other.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptors supports nothing.
  try {
    return static_cast<bool>(FindDescriptor(className));
  } catch (const std::exception&) {
    return false;
  }
}

// The object made for a descriptor's name is its entity in the system list; params play no part
// then. An unknown name gives null.
Ptr<IInterface> TBlockDescriptorsFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return Ptr<IInterface>(FindDescriptor(className));
}

// The registered classes come first, then the descriptor names in list order. A name present in
// both appears twice.
std::vector<std::string> TBlockDescriptorsFactory::GetSupportedClassNames() {
  std::vector<std::string> r = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kBlockDescriptorDefAlias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto d = list->Get(i).AsItf<IBlockDescriptorDef>()) r.push_back(d->Get_Name());
  return r;
}

// The alias decides which entity class wraps a record. DescriptorByID and the factory query the
// entities for IBlockDescriptorDef, so kBlockDescriptorDefAlias must stay tied to a class that
// implements it.
void InitModule_uBlockDescriptorsDefImpl() {
  RegisterEntityListClass<TBlockList<TBlockDescriptorDef>>(kBlockDescriptorDefAlias);
  RegisterEntityListClass<TBlockList<TComponentReplacementDef>>(kComponentReplacementDefAlias);
  RegisterEntityListClass<TBlockList<TBlockDef>>(kBlockDefAlias);
  RegisterEntityListClass<TBlockList<TBlockDependencyDef>>(kBlockDependencyDefAlias);
  RegisterEntityListClass<TBlockList<TComponentExtensionDef>>(kComponentExtensionDefAlias);
  ObjectFactory().RegisterFactory(kBlockDescriptorsFactoryName, Make<TBlockDescriptorsFactory>());
}

}  // namespace vt
