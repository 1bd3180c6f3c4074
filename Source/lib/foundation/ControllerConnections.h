#pragma once
// Controller connections: described controllers attached to the events of
// objects found along object paths from a root object. Each description
// becomes a standard caller (parameter mapping between the event's bag and
// the controller's bag, call condition, converters) connected to the
// target's event. Paths through "ДинОбъект[...]", "ДинДетализация[...]" or
// "ДинПредставлениеДетали[...]" name objects made later: they become
// delayed connections kept by a container and made when the object is
// created. Also the description lists of the system layers
// "Платформа.Компоненты.ОписаниеПодключенийОбработчиков" and
// "Платформа.Компоненты.ОписаниеПередачиПараметров", and the four run-time
// connection controllers.

#include <string>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/DelayedConnectionItf.h"
#include "lib/foundation/EntityLists.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {

// Source names of the standard caller.
inline constexpr const char* kSourceContainer = "Контейнер";
inline constexpr const char* kSourceFactory = "Фабрика";
inline constexpr const char* kSourceParams = "Параметры";

// The caller made for a connection description.
struct IStdControllerCaller : virtual IInterface {
  virtual Ptr<IController> GetInternalController() = 0;
  // The kept copy of the description (dynamic connections only), or nil.
  virtual Ptr<IControllerConnectionDef> GetConnectionDef() = 0;
  virtual Ptr<IInterface> GetOwner() = 0;
  virtual Ptr<IList> GetParamMapping() = 0;
};

// The framework's caller with the sources of connections:
//  - "" and "Контейнер": the object path (source string) read from or
//    written into the owner (no owner: no value, nothing written);
//  - "Фабрика": the object path read from the process-wide object factory;
//  - "Параметры": the object path read from the bag; written as a path
//    when the source string holds "." or "[", else as the bag's entry;
//  - other names: the framework's rules.
// A mapping with a converter name passes the value through the controller
// of that name, which must answer IValueConverter.
class TStdControllerCaller : public TAbstractControllerCaller, public virtual IStdControllerCaller {
 public:
  TStdControllerCaller(Ptr<IInterface> owner, Ptr<IController> controller, const std::string& mappingText = "");

  // Keeps a copy of the description.
  void SetConnDef(IControllerConnectionDef* def);

  Ptr<IController> GetInternalController() override { return GetController(); }
  Ptr<IControllerConnectionDef> GetConnectionDef() override { return connDef_; }
  Ptr<IInterface> GetOwner() override { return owner_; }
  Ptr<IList> GetParamMapping() override { return GetParamsMapping(); }

  bool GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                          const std::string& sourceString) override;
  void SetValueToSource(IParamValues* params, const std::string& sourceName, const Variant& value,
                        const std::string& sourceString) override;
  Variant PrepareValue(const Variant& value, ICallerParamMappingDef* mapping) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IInterface> owner_;
  Ptr<IControllerConnectionDef> connDef_;
};

// A container of dynamic objects: keeps delayed connections of kind 1 and
// makes them for a newly made object of a name.
struct IDynamicObjectsContainer : virtual IInterface {
  virtual void AddDelayedConnection(const Ptr<IDelayedConnection>& connection) = 0;
  virtual void PerformDelayedConnections(const std::string& name, const Ptr<IInterface>& object,
                                         const Ptr<IInterface>& owner) = 0;
};

// A connection waiting in its container for the object it is meant for.
// Performing it asks the container to make it (PerformConnectionOnEvent).
class TDelayedConnection : public TBaseObject, public virtual IController, public virtual IDelayedConnection {
 public:
  TDelayedConnection() = default;
  // description is copied with its object path replaced by rest.
  TDelayedConnection(std::string name, Ptr<IDelayedConnectionContainer> container, Ptr<IInterface> callerSource,
                     IControllerConnectionDef* description, int kind, const std::string& rest);

  void Perform(IParamValues* params) override;

  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& name) override { name_ = name; }
  std::string Get_Path() override { return path_; }
  void Set_Path(const std::string& path) override { path_ = path; }
  Ptr<IControllerConnectionDef> Get_Connection() override { return connection_; }
  void Set_Connection(const Ptr<IControllerConnectionDef>& connection) override { connection_ = connection; }
  // Connects the kept description on root (owner of the callers: the
  // caller source when given, else owner); the connections live as long
  // as the target object.
  void Connect(const Ptr<IInterface>& root, const Ptr<IInterface>& owner, const Ptr<IInterface>& callerSource) override;
  int Get_Kind() override { return kind_; }
  void Set_Kind(int kind) { kind_ = kind; }
  Ptr<IInterface> Get_CallerSource() override { return callerSource_; }
  Ptr<IDelayedConnectionContainer> Container() const { return Ptr<IDelayedConnectionContainer>(container_); }

 protected:
  void DoFinalize() override;

 private:
  std::string name_, path_;
  // Uncounted: the container keeps this connection (on its own event) and
  // runs it, so it outlives every run; counting it back would keep the two
  // alive for ever.
  IDelayedConnectionContainer* container_ = nullptr;
  Ptr<IInterface> callerSource_;
  Ptr<IControllerConnectionDef> connection_;
  int kind_ = 0;
};

// Makes the connections of the descriptions (list of
// IControllerConnectionDef, in order) on the objects found from root and
// answers them (a new list of IControllerConnection). Disabled descriptions
// are skipped; with a prefix only descriptions whose object path begins
// with it are taken. A target path that yields null is skipped, or with
// keepUnresolved kept as an unconnected connection. Dynamic paths become
// delayed connections. Errors leave the connections made so far connected;
// the list made so far is then lost to the caller (use the overload with
// an out list to keep it).
Ptr<IList> ConnectControllers(const Ptr<IInterface>& root, const Ptr<IInterface>& owner, IList* descriptions,
                              bool keepUnresolved = false, const std::string& prefix = "");
void ConnectControllers(const Ptr<IInterface>& root, const Ptr<IInterface>& owner, IList* descriptions,
                        bool keepUnresolved, const std::string& prefix, Ptr<IList>& connections);
// Disconnects the connections whose object path begins with prefix (all
// for ""); keepInList keeps them (without points) for reconnection,
// otherwise they are removed from the list.
void DisconnectControllers(IList* connections, bool keepInList, const std::string& prefix = "");
// Connects the connections again on the objects found from root.
void ReconnectControllers(const Ptr<IInterface>& root, IList* connections, const std::string& prefix = "");

// True when the path goes through a dynamic segment: name is its bracket
// index, rest the path after it, kind the dckXxx code and containerPath the
// segments before it (joined by ".").
bool IsDynamicConnectionPath(const std::string& path, std::string& name, std::string& rest, int& kind,
                             std::string& containerPath);
// Hands a dynamic description to its container; true when handled.
bool HandleDynamicConnection(int kind, const Ptr<IInterface>& root, const Ptr<IInterface>& owner,
                             IControllerConnectionDef* description, const std::string& containerPath,
                             const std::string& rest, const std::string& name, bool keepUnresolved);

// ---------------------------------------------------------------------------
// Description lists.

inline constexpr const char* kConnectionDefAlias = "Платформа.Компоненты.ОписаниеПодключенийОбработчиков";
inline constexpr const char* kCallerParamMappingDefAlias = "Платформа.Компоненты.ОписаниеПередачиПараметров";

class TControllerConnectionDefList;

// One connection description. "ИДКонтроллера" reads as the "Наименование"
// of the controller description it refers to.
class TControllerConnectionDef : public TRecordAdapter, public virtual IControllerConnectionDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_ObjectPath() override;
  void Set_ObjectPath(const std::string& v) override;
  std::string Get_PointName() override;
  void Set_PointName(const std::string& v) override;
  std::string Get_ControllerName() override;
  // Raises ENotImplemented.
  void Set_ControllerName(const std::string& v) override;
  // The mappings of the connection (the detail of
  // "Платформа.Компоненты.ОписаниеПередачиПараметров" through
  // "ИДПодключения"), kept and rebuilt when the detail changed; an empty
  // list without an entity manager.
  Ptr<IList> Get_ParamsMapping() override;
  // The three optional columns ("Отключено" > 0, "ПриоритетПодключения",
  // "Условие") read as false, 0 and "" when the layer lacks them; writing
  // them then does nothing.
  bool Get_Disabled() override;
  void Set_Disabled(bool v) override;
  int Get_Priority() override;
  void Set_Priority(int v) override;
  std::string Get_Condition() override;
  void Set_Condition(const std::string& v) override;

 protected:
  void DoFinalize() override;

 private:
  TControllerConnectionDefList* Own();
  Ptr<IEntity> controllerRef_;
  std::int64_t controllerKey_ = 0;
  TDetailCache mappings_;
};

// The list of "Платформа.Компоненты.ОписаниеПодключенийОбработчиков",
// ordered by "ИДЗаголовка", then by descending "ПриоритетПодключения".
// The optional column "ИмяОбъекта" names the object a connection belongs
// to ("Слои:" and the alias for the handlers of a layer, read by the
// layers manager when it builds a prototype); nil when the layer lacks it.
class TControllerConnectionDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;
  TSector *id = nullptr, *objectPath = nullptr, *header = nullptr, *pointName = nullptr, *controllerID = nullptr,
          *disabled = nullptr, *priority = nullptr, *condition = nullptr, *objectName = nullptr;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
  void InitSectors(const std::string& alias) override;
};

// One parameter mapping of a connection: the parameter-passing record of
// the description lists, linked through "ИДПодключения".
using TCallerParamMappingDef = TParamMappingDef;

// The list of "Платформа.Компоненты.ОписаниеПередачиПараметров".
class TCallerParamMappingDefList : public TParamMappingDefList {
 public:
  explicit TCallerParamMappingDefList(ILayer* layer) : TParamMappingDefList(layer, "ИДПодключения") {}
  explicit TCallerParamMappingDefList(TStaticSet* dataSet) : TParamMappingDefList(dataSet, "ИДПодключения") {}
};

// ---------------------------------------------------------------------------
// Run-time connection controllers.

// "Платформа.ПодключитьКонтроллер"
class TConnectToConnectionPointContoller : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "Платформа.ПодключитьStdCaller"
class TConnectStdCallerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "Платформа.ВыполнитьПодключения"
class TDelayedEventController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "Платформа.ВызватьСобытиеУОбъекта"
class TFireEventController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers the two description lists in "Vozadi.EntityListFactory" (the
// four controllers and "Платформа.Системные.ОтложенноеПодключение" are
// registered with the standard controllers).
void InitModule_ControllerConnections();

}  // namespace vt
