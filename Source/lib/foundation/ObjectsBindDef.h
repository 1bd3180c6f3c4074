#pragma once
// Object binds built from their descriptions in the namespace
// "Платформа.Компоненты.Соединения": the description lists (bind types
// and their object names, binds, child binds and their object paths,
// aspect connections), the run-time bind TStdObjectsBind with its child
// binds, the factory "System.ObjectBinds" (a bind by its description's
// "Имя"; every lookup builds a new bind) and the four controllers that
// connect, disconnect and attach binds:
//   "Платформа.Компоненты.Соединения.УстановитьСоединение"  ("Связь", "ИменаОбъектов", "Объект0"...)
//   "Платформа.Компоненты.Соединения.РазорватьСоединение"   ("Связь")
//   "Платформа.Компоненты.Соединения.ПодключитьАспекты"     ("Аспекты", "Объект", "Владелец")
//   "Платформа.ПодключитьАспект"                             ("ИмяАспекта", "Объект", "СохранитьВладельца")
// A description whose child binds lead back to it is refused (raised
// naming the bind) instead of recursing without end.

#include <string>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/PropsAccessor.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

inline constexpr const char* kBindTypeDefAlias = "Платформа.Компоненты.Соединения.ОписаниеВидовСоединений";
inline constexpr const char* kBindTypeObjectNameDefAlias = "Платформа.Компоненты.Соединения.ОписаниеИменОбъектов";
inline constexpr const char* kObjectsBindDefAlias = "Платформа.Компоненты.Соединения.ОписаниеСоединений";
inline constexpr const char* kChildObjectsBindDefAlias = "Платформа.Компоненты.Соединения.ОписаниеПодчиненныхСоединений";
inline constexpr const char* kChildObjectPathDefAlias =
    "Платформа.Компоненты.Соединения.ОписаниеНастроекПодчиненныхСоединений";
inline constexpr const char* kObjectBindsFactoryName = "System.ObjectBinds";
inline constexpr const char* kObjectBindsFactoryCaption = "СоединенияОбъектов";
inline constexpr const char* kConnectAspectControllerName = "Платформа.ПодключитьАспект";
inline constexpr const char* kDisconnectObjectsControllerName = "Платформа.Компоненты.Соединения.РазорватьСоединение";
inline constexpr const char* kConnectObjectsControllerName = "Платформа.Компоненты.Соединения.УстановитьСоединение";
inline constexpr const char* kGetOwnerEvent = "ПолучитьВладельца";

struct IBindTypesObjectNameDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
};
struct IObjectsBindTypeDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual Ptr<IList> Get_ObjectNames() = 0;
};
struct IObjectsBindDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // Nil for a null reference; EUnresolvRef "Get_BindType" when the
  // required column names no record.
  virtual Ptr<IObjectsBindTypeDef> Get_BindType() = 0;
  // Raises ENotImplemented.
  virtual void Set_BindType(const Ptr<IObjectsBindTypeDef>& v) = 0;
  virtual Ptr<IList> Get_ControllerConnections() = 0;
  // Child-bind records, highest priority first.
  virtual Ptr<IList> Get_ChildObjectsBind() = 0;
  virtual std::int64_t Get_DefID() = 0;
};
struct IChildObjectsBindDef : virtual IInterface {
  virtual Ptr<IObjectsBindDef> Get_ChildBind() = 0;
  virtual void Set_ChildBind(const Ptr<IObjectsBindDef>& v) = 0;
  virtual Ptr<IList> Get_ObjectPaths() = 0;
  virtual int Get_Priority() = 0;
};
struct IAspectConnectDef : virtual IInterface {
  virtual int Get_IDCaption() = 0;
  virtual void Set_IDCaption(int v) = 0;
  // Raises "Не удалось найти аспект N" when no bind description has the "ИД".
  virtual Ptr<IObjectsBindDef> Get_Aspect() = 0;
  virtual void Set_Aspect(const Ptr<IObjectsBindDef>& v) = 0;
  virtual bool Get_Disconnect() = 0;
  virtual void Set_Disconnect(bool v) = 0;
  virtual int Get_Priority() = 0;
  virtual void Set_Priority(int v) = 0;
  virtual Ptr<IList> Get_PropValues() = 0;
  virtual std::string Get_Context() = 0;
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
};

// A child bind of a bind.
struct IChildObjectsBind : virtual IInterface {
  virtual std::string BindClass() = 0;
  virtual Ptr<IObjectsBind> Bind() = 0;
  virtual Ptr<IList> ObjectPaths() = 0;
  // Every object path resolved from the owner and put into the child's
  // end (nil when it finds no object).
  virtual void CheckObjects(const Ptr<IInterface>& owner) = 0;
};

struct IObjectsBindConnections : virtual IInterface {
  virtual Ptr<IList> GetConnections() = 0;
};

// ---------------------------------------------------------------------------
// The run-time bind.

class TStdObjectsBind : public TAbstractObjectsBind,
                        public virtual IObjectsBindConnections,
                        public virtual IPropsAccessor,
                        public virtual IAspect {
 public:
  // Builds the bind of a description: its ends, its handler connections and
  // its child binds. Raises for a description whose child binds lead back
  // to it.
  static Ptr<TStdObjectsBind> Create(IObjectsBindDef* def);
  // The ends of the description's type only; Create builds the rest.
  explicit TStdObjectsBind(IObjectsBindDef* def);

  Ptr<IList> GetConnections() override { return connections_; }
  Ptr<IList> Get_ChildObjectsBind() override;

  // Attached to an object as its aspect, the bind answers that object as
  // its owner ("Объект") unless a handler of "ПолучитьВладельца" answers;
  // it does not keep the object alive. Detached (removed, or the object
  // finalized), it is finalized.
  using TAbstractObjectsBind::Connect;
  using TAbstractObjectsBind::Disconnect;
  void Connect(IEventedObject* target) override;
  void Disconnect(IEventedObject* target) override;
  Ptr<IInterface> Get_Obj(const std::string& name) override;
  void Set_Obj(const std::string& name, const Ptr<IInterface>& obj) override;

  // "Кэш" ("Cache"), "Элемент" ("Item"), "Объект" ("Owner").
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;
  // "Элемент": an accessor over the child binds (index, "Количество" or
  // the name of a child's description).
  Ptr<IPropsAccessor> ItemAccessor();
  using TAbstractObjectsBind::CheckOverridingAccessor;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;

 protected:
  void InternalConnect(const std::string& name) override;
  void InternalDisconnect(const std::string& name) override;
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  // Fires "ПолучитьВладельца"; the bag's entry under askedName, or empty.
  Variant askOwner(const std::string& askedName);
  void build(IObjectsBindDef* def);
  Ptr<IInterface> cache();
  Ptr<IList> connections_;
  Ptr<IList> childBinds_;  // IChildObjectsBind; nil without child binds
  Ptr<IInterface> cache_;
  IEventedObject* aspectOwner_ = nullptr;  // the object it is an aspect of
};

// Whether the context of an aspect connection allows it on this system:
// "" yes; otherwise "Ключ=Значение" pairs separated by ";", every named
// system property equal (case-sensitive) to its value. A piece without
// "=" (the empty piece after a trailing ";" too) refuses; pieces before a
// ";" are trimmed, the last is not.
bool IsAllowContext(const std::string& context);

// The factory "System.ObjectBinds".
class TObjectBindsFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  // A new bind of the description (EClassNotSupported when none).
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kObjectsBindDefAlias; }
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

// The bind description of a name (ignoring case), nil when none.
Ptr<IObjectsBindDef> FindObjectsBindDef(const std::string& name);

class TDisconnectObjectsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TConnectObjectsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TConnectAspectsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TConnectAspectSimple : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The six description lists, the factory and "Платформа.ПодключитьАспект".
void InitModule_uObjectsBindDef();
// The three bind controllers.
void InitModule_uObjectsBindStd();

}  // namespace vt
