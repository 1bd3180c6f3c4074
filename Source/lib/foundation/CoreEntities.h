#pragma once
// Component descriptions and their customization. A component built from
// data (a screen control, a bind, an object of a cache, an extended
// component) is customized from an evented-object description: property
// values written into it, extra connection points declared on it,
// controllers connected to its events and binds attached to it as aspects.
//
//   Ptr<IList> connections = CustomizeComponent(owner, component, def);
//   ... later: DisconnectControllers(connections.get(), false);
//
// The description lists of "Платформа.Компоненты.ОписаниеСтруктурыКомпонента"
// (inner objects of a component) and "Платформа.Компоненты.ОписаниеНастроекСвойств"
// (property values) and the one reader of value strings (ReadValueString).

#include <functional>
#include <string>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kObjectCompositionDefAlias = "Платформа.Компоненты.ОписаниеСтруктурыКомпонента";
inline constexpr const char* kPropertyValueDefAlias = "Платформа.Компоненты.ОписаниеНастроекСвойств";
inline constexpr const char* kHandlerConnectionDefAlias = "Платформа.Компоненты.ОписаниеПодключенийОбработчиков";
inline constexpr const char* kAspectConnectDefAlias = "Платформа.Компоненты.ОписаниеПодключенийАспектов";
inline constexpr const char* kConnectAspectsControllerName = "Платформа.Компоненты.Соединения.ПодключитьАспекты";

// One property value of a component: a property name (a dotted path into
// the component) and its value string.
struct IPropertyValueDef : virtual IInterface {
  virtual std::string Get_PropertyName() = 0;
  virtual void Set_PropertyName(const std::string& v) = 0;
  virtual std::string Get_Value() = 0;
  virtual void Set_Value(const std::string& v) = 0;
};

// A description that customizes an evented component.
struct IEventedObjectDef : virtual IInterface {
  // Handler connections (IControllerConnectionDef).
  virtual Ptr<IList> Get_Listeners() = 0;
  // Property values (IPropertyValueDef).
  virtual Ptr<IList> Get_PropValues() = 0;
  // Aspect connections (IAspectConnectDef).
  virtual Ptr<IList> Get_AspectList() = 0;
  // Extra connection points: entities with "ИмяДелегата" and
  // "ИмяТочкиПодключения"; may be nil.
  virtual Ptr<IList> Get_ExtConnectionPoints() = 0;
};

// One inner object of a component (read by the object-cache filler).
struct IObjectCompositionDef : virtual IInterface {
  virtual std::string Get_ChildObjectName() = 0;
  virtual void Set_ChildObjectName(const std::string& v) = 0;
  virtual std::string Get_SourceName() = 0;
  virtual void Set_SourceName(const std::string& v) = 0;
  virtual std::string Get_SourceString() = 0;
  virtual void Set_SourceString(const std::string& v) = 0;
  virtual int Get_InitPriority() = 0;
  virtual void Set_InitPriority(int v) = 0;
  virtual bool Get_IsInternalObject() = 0;
  virtual void Set_IsInternalObject(bool v) = 0;
};

// A property value kept in memory (copies outlive their lists).
class TPropertyValueDefImpl : public TBaseObject, public virtual IPropertyValueDef {
 public:
  TPropertyValueDefImpl(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
  std::string Get_PropertyName() override { return name_; }
  void Set_PropertyName(const std::string& v) override { name_ = v; }
  std::string Get_Value() override { return value_; }
  void Set_Value(const std::string& v) override { value_ = v; }

 private:
  std::string name_, value_;
};

// The component replacement and customization service of the layers
// manager (installed as the object factory's customization).
struct IComponentReplacementService : virtual IInterface {
  // Replaced name -> IComponentReplacementInfo.
  virtual Ptr<IStringKeyMap> GetReplacementInfo() = 0;
  // Component name -> list of its extensions (IEventedObjectDef).
  virtual Ptr<IStringKeyMap> GetCustomizationInfo() = 0;
  // The final name of a chain of replacements; useOldConnections keeps its
  // value when nothing replaces the name, else ends as the flag of the
  // last replacement applied.
  virtual std::string GetReplacementFor(const std::string& name, bool& useOldConnections) = 0;
  virtual void CustomizeObject(const std::string& name, const Ptr<IInterface>& object) = 0;
  virtual void CustomizeObjectEx(const std::string& replacedName, const std::string& replacingName,
                                 bool customizeReplaced, const Ptr<IInterface>& object) = 0;
};
// The service of the object factory's customization, nil when none.
Ptr<IComponentReplacementService> ComponentReplacementService();

// ---------------------------------------------------------------------------
// Description lists.

class TPropertyValueDef : public TRecordAdapter, public virtual IPropertyValueDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_PropertyName() override;
  void Set_PropertyName(const std::string& v) override;
  std::string Get_Value() override;
  void Set_Value(const std::string& v) override;
};

class TPropertyValueDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TObjectCompositionDef : public TRecordAdapter,
                              public virtual IObjectCompositionDef,
                              public virtual IEventedObjectDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ChildObjectName() override;
  void Set_ChildObjectName(const std::string& v) override;
  std::string Get_SourceName() override;
  void Set_SourceName(const std::string& v) override;
  std::string Get_SourceString() override;
  void Set_SourceString(const std::string& v) override;
  int Get_InitPriority() override;
  void Set_InitPriority(int v) override;
  bool Get_IsInternalObject() override;
  void Set_IsInternalObject(bool v) override;
  // Handler connections and property values are kept and rebuilt when
  // their lists change; aspects are read anew on every call.
  Ptr<IList> Get_Listeners() override;
  Ptr<IList> Get_PropValues() override;
  Ptr<IList> Get_AspectList() override;
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }

 protected:
  void DoFinalize() override;

 private:
  TDetailCache listeners_, propValues_;
};

class TObjectCompositionDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// The records of a detail alias whose link column holds the "ИД" of the
// record, read anew (an empty list without an entity manager).
Ptr<IList> ReadDetailOfRecord(TRecordAdapter* record, const std::string& alias, const std::string& linkField);
// Text, integer and presence of a column of a record.
std::string RecordText(IEntity* record, const char* column);
int RecordInt(IEntity* record, const char* column);

// ---------------------------------------------------------------------------
// Value strings.

// The one reader of the value strings of descriptions (component property
// values, view defaults, styles and settings):
//   "text"                      the text itself (trimmed);
//   ">Фабрика:Имя"              the object the object factory creates under
//                               the name; when it creates none, the value at
//                               that path from the object factory;
//   ">Фабрика:Слово(Имя)"       the object created under the name (it runs to
//                               the last ")"), asked for the interface of the
//                               word: "НативОбъект" the object as made,
//                               "Объект" IObject, others through the cast
//                               given (as made without one); for these,
//                               nothing made or not of the interface is an
//                               error;
//   ">Контейнер:Путь",
//   ">Представление:Путь"       the value at the path from the context;
//   ">Контроллер:Имя", ">Настройки:Имя", ">Реестр:Имя"
//                               the standard controller caller's sources.
// Malformed strings and unknown sources raise with the value text.
using TValueStringCast = std::function<Ptr<IInterface>(const std::string& word, const Ptr<IInterface>& object)>;
Variant ReadValueString(const std::string& text, const Ptr<IInterface>& context,
                        const TValueStringCast& cast = nullptr);

// The value parser of component property values (ReadValueString).
class TPropValueParser : public TAbstractValueParserController {
 public:
  void ParseValue(const std::string& text, IInterface* context, Variant& value) override;
};

// ---------------------------------------------------------------------------
// Customization routines.

// Writes every property value (parsed against the context) into the target
// at its property path; the first failing record stops with its error.
void SetObjectPropValues(const Variant& target, IList* propValues, const Ptr<IInterface>& context);
// Attaches the aspects of the description to the object through
// "Платформа.Компоненты.Соединения.ПодключитьАспекты"; answers the
// connections made (a new list, empty without aspects).
Ptr<IList> ConnectAspects(IEventedObjectDef* def, const Ptr<IInterface>& owner, const Ptr<IInterface>& object);
// Declares the extra connection points of the description on an evented
// object.
void AddConnectionPoints(const Ptr<IInterface>& object, IEventedObjectDef* def);
// Property values, extra points, handler connections and aspects, in this
// order; answers the connections made. A failure while attaching aspects
// detaches the handler connections made first.
Ptr<IList> CustomizeComponent(const Ptr<IInterface>& owner, const Ptr<IInterface>& component, IEventedObjectDef* def);

// Registers the two description lists.
void InitModule_uCoreEntitiesDef();

}  // namespace vt
