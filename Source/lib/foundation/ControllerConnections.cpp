/*
 * Connects controllers to the connection points of objects found by path, as a list of connection
 * descriptions asks. ConnectControllers wraps each controller in a TStdControllerCaller, which
 * moves parameter values and checks the call condition, and records the result as a
 * TControllerConnection that DisconnectControllers and ReconnectControllers work on later. A path
 * through a dynamic segment cannot be resolved at once, so HandleDynamicConnection leaves a
 * TDelayedConnection with a container, and its Connect later runs ConnectControllers again on the
 * real object. The descriptions may be records of a TControllerConnectionDefList or copies in
 * memory. The controllers near the end offer the same operations to events, with their arguments
 * in the parameter bag.
 */
#include "lib/foundation/ControllerConnections.h"

#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The position in this array plus one is the kind code that IsDynamicConnectionPath returns, so
// the order must agree with the dck constants.
constexpr const char* kDynamicWords[3] = {"ДинОбъект", "ДинДетализация", "ДинПредставлениеДетали"};

[[noreturn]] void raiseNoConnectionPoints(const std::string& path) {
  throw Exception("Объект \"" + path + "\" не поддерживает интерфейс подключения обработчиков");
}

bool matchesPrefix(const std::string& path, const std::string& prefix) {
  // Compares plain text, not path segments: the prefix "Слой" matches "Слой.Поле" and also
  // "Слой2". An empty prefix matches any path.
  return prefix.empty() || StartsWith(path, prefix);
}

// The connection points of the object at path from root; nil when the path
// yields null. A value without points raises.
Ptr<IConnectionPoints> targetAt(const Ptr<IInterface>& root, const std::string& path) {
  // A null root counts as an object not found, which callers treat as "no target yet", unlike an
  // existing object without connection points, which is an error.
  if (!root) return nullptr;
  Variant value = FindValueInObjects(Variant(root), path);
  if (value.IsClear()) return nullptr;
  Ptr<IConnectionPoints> points = FindHostForTarget(value);
  if (!points) raiseNoConnectionPoints(path);
  return points;
}

// The controller of a described connection.
Ptr<IController> createDescribedController(const std::string& name) {
  Ptr<IController> controller;
  // The object factory is asked first and the controller registry second, so a factory object
  // takes precedence over a registered controller of the same name.
  if (ObjectFactory().CreateObjectGetItf<IController>(name, controller)) return controller;
  try {
    controller = CreateController(name);
  } catch (const EControllerNotRegistered&) {
    // Turned into a null so that a name unknown to both places ends in the one EClassNotSupported
    // below; other errors of CreateController pass through.
    controller = nullptr;
  }
  if (!controller) throw EClassNotSupported(name);
  return controller;
}

Ptr<IList> newList() { return Make<TArrayList>(); }

// The interface T of a bag entry; nil when absent or not an object.
template <class T>
Ptr<T> itfOf(IParamValues* params, const char* name) {
  // A null bag reads like a bag without the entry.
  if (!params) return nullptr;
  const Variant v = params->Get_Value(name);
  return v.IsInterface() ? v.AsItf<T>() : nullptr;
}

}  // namespace

// ---- TStdControllerCaller -----------------------------------------------------

TStdControllerCaller::TStdControllerCaller(Ptr<IInterface> owner, Ptr<IController> controller,
                                           const std::string& mappingText)
    : TAbstractControllerCaller(std::move(controller), mappingText), owner_(std::move(owner)) {}

void TStdControllerCaller::SetConnDef(IControllerConnectionDef* def) {
  // Keeps a copy, so the caller does not depend on the lifetime of the description or on later
  // changes to it. A null def clears the stored one.
  connDef_ = def ? Ptr<IControllerConnectionDef>(Make<TControllerConnectionDefImpl>(def)) : nullptr;
}

// Chooses the object the path in sourceString starts from: the owner for an empty or container
// source, the object factory, or the event's bag. Other source names go to the base class. A true
// result means that the source was recognised, and the value itself may still be null; without an
// owner the container source gives false.
bool TStdControllerCaller::GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                                              const std::string& sourceString) {
  if (sourceName.empty() || sourceName == kSourceContainer) {
    if (!owner_) return false;
    value = FindValueInObjects(Variant(owner_), sourceString);
    return true;
  }
  if (sourceName == kSourceFactory) {
    value = FindValueInObjects(Variant(ObjectFactoryItf()), sourceString);
    return true;
  }
  if (sourceName == kSourceParams) {
    // A missing bag yields a null value but still counts as handled.
    value = params ? FindValueInObjects(Variant(Ptr<IParamValues>(params)), sourceString) : Variant();
    return true;
  }
  return TAbstractControllerCaller::GetValueFromSource(params, sourceName, value, sourceString);
}

// The counterpart of GetValueFromSource for writing. The object factory has no branch here, so
// that source goes to the base class. Writing to an absent owner or bag does nothing.
void TStdControllerCaller::SetValueToSource(IParamValues* params, const std::string& sourceName, const Variant& value,
                                            const std::string& sourceString) {
  if (sourceName.empty() || sourceName == kSourceContainer) {
    if (owner_) SetValueInObjects(Variant(owner_), sourceString, value);
    return;
  }
  if (sourceName == kSourceParams) {
    if (!params) return;
    // A name with "." or "[" is a path into an object held by the bag, such as "Слой.Имя"; a plain
    // "Имя" is written as an entry of the bag itself.
    if (sourceString.find_first_of(".[") != std::string::npos)
      SetValueInObjects(Variant(Ptr<IParamValues>(params)), sourceString, value);
    else
      params->Set_Value(sourceString, value);
    return;
  }
  TAbstractControllerCaller::SetValueToSource(params, sourceName, value, sourceString);
}

Variant TStdControllerCaller::PrepareValue(const Variant& value, ICallerParamMappingDef* mapping) {
  const std::string converterName = mapping ? mapping->Get_Converter() : std::string();
  // A named converter replaces the base class preparation instead of adding to it. The converter
  // is obtained by name on each call, so nothing here carries its state from one value to the
  // next.
  if (converterName.empty()) return TAbstractControllerCaller::PrepareValue(value, mapping);
  Ptr<IValueConverter> converter = Query<IValueConverter>(CreateController(converterName));
  if (!converter)
    throw EBaseException(this, "PrepareValue",
                         "контроллер \"" + converterName + "\" не поддерживает интерфейс IValueConverter");
  return converter->Convert(value);
}

void TStdControllerCaller::DoFinalize() {
  // The owner and the description are released before the base class finalizes its own part.
  owner_ = nullptr;
  connDef_ = nullptr;
  TAbstractControllerCaller::DoFinalize();
}

// ---- TDelayedConnection -------------------------------------------------------

TDelayedConnection::TDelayedConnection(std::string name, Ptr<IDelayedConnectionContainer> container,
                                       Ptr<IInterface> callerSource, IControllerConnectionDef* description, int kind,
                                       const std::string& rest)
    : name_(std::move(name)),
      path_(rest),
      container_(container.get()),
      callerSource_(std::move(callerSource)),
      kind_(kind) {
  // The copy's path is cut down to the part after the dynamic segment, because Connect resolves it
  // from the dynamic object and not from the original root. The original description stays as it
  // was. Without a description connection_ stays null and Connect does nothing.
  if (description) {
    auto copy = Make<TControllerConnectionDefImpl>(description);
    copy->Set_ObjectPath(rest);
    connection_ = copy;
  }
}

void TDelayedConnection::Perform(IParamValues* params) {
  // Hands the event to the container, which gets this connection along with the bag. Connections
  // made for the dynamic object kind have no container, so for them this does nothing.
  if (container_) container_->PerformConnectionOnEvent(params, Ptr<IDelayedConnection>(this));
}

void TDelayedConnection::Connect(const Ptr<IInterface>& root, const Ptr<IInterface>& owner,
                                 const Ptr<IInterface>& callerSource) {
  // Runs the one stored description through the ordinary connecting code with the real object as
  // root. If the remaining path has a dynamic segment of its own, it is therefore delayed once
  // more, one level deeper. The callerSource argument, when given, becomes the owner of the new
  // caller in place of owner.
  if (!connection_) return;
  auto list = Make<TArrayList>();
  list->Add(Variant(connection_));
  ConnectControllers(root, callerSource ? callerSource : owner, list.get(), false, "");
}

void TDelayedConnection::DoFinalize() {
  container_ = nullptr;
  callerSource_ = nullptr;
  connection_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---- Connecting ---------------------------------------------------------------

bool IsDynamicConnectionPath(const std::string& path, std::string& name, std::string& rest, int& kind,
                             std::string& containerPath) {
  // Splits a path at its first dynamic segment. "Слой.ДинОбъект[X].Поле" gives containerPath
  // "Слой", name "X", rest "Поле" and kind 1. The outputs are cleared first, so values left from
  // an earlier call cannot leak into the result.
  name.clear();
  rest.clear();
  kind = 0;
  containerPath.clear();
  // These two searches are a quick filter for ordinary paths. A dynamic word may also be part of a
  // longer name, so the loop below compares whole segments.
  if (path.find('[') == std::string::npos) return false;
  bool any = false;
  for (const char* w : kDynamicWords) any = any || path.find(w) != std::string::npos;
  if (!any) return false;
  std::string remainder = path;
  // Walks the segments from the left; those before the dynamic one are collected into
  // containerPath.
  while (!Trim(remainder).empty()) {
    std::string head, tail, index, segName;
    SplitPath(remainder, tail, head);
    SplitIndexedAttr(head, index, segName);
    if (Trim(segName).empty()) return false;
    for (int k = 0; k < 3; ++k)
      if (Trim(segName) == kDynamicWords[k]) {
        kind = k + 1;
        name = index;
        rest = tail;
        return true;
      }
    if (!containerPath.empty()) containerPath += '.';
    // A quoted segment holding a "." keeps its quotes in the joined path.
    const bool quote = head.find('.') != std::string::npos && head.find('[') == std::string::npos;
    containerPath += quote ? "\"" + head + "\"" : head;
    remainder = tail;
  }
  // The word occurred merely inside another name, so the path is ordinary and the collected prefix
  // is dropped.
  containerPath.clear();
  return false;
}

// Leaves a delayed connection with the container of the dynamic object. True means the description
// is dealt with and the calling code must not connect it directly. False is returned only with
// keepUnresolved, when the container cannot be found yet, so that the calling code may record the
// description for a later try; without that flag the same situation raises.
bool HandleDynamicConnection(int kind, const Ptr<IInterface>& root, const Ptr<IInterface>& owner,
                             IControllerConnectionDef* description, const std::string& containerPath,
                             const std::string& rest, const std::string& name, bool keepUnresolved) {
  const std::string objectPath = description ? description->Get_ObjectPath() : std::string();
  // A dynamic object waits in an IDynamicObjectsContainer, while the two detail kinds below wait
  // in an IDelayedConnectionContainer and are bound to an event.
  if (kind == dckDynamicObject) {
    Ptr<IDynamicObjectsContainer> found;
    if (!containerPath.empty()) {
      if (!root)
        throw Exception("Не возможно найти объект по пути " + containerPath +
                        " для отложенного подключения. Исходный объект отсутствует.");
      Variant v = FindValueInObjects(Variant(root), containerPath);
      found = v.IsInterface() ? v.AsItf<IDynamicObjectsContainer>() : nullptr;
      if (!found) {
        if (keepUnresolved) return false;
        throw Exception("Объект по пути " + containerPath + " не может быть контейнером для отложенных подключений");
      }
    }
    // A container named by the path goes first; when the path starts with the dynamic segment, the
    // owner is tried and then the root.
    Ptr<IDynamicObjectsContainer> target = found;
    if (!target) target = Query<IDynamicObjectsContainer>(owner);
    if (!target) target = Query<IDynamicObjectsContainer>(root);
    if (target)
      target->AddDelayedConnection(
          Make<TDelayedConnection>(name, nullptr, nullptr, description, dckDynamicObject, rest));
    return true;
  }

  Ptr<IInterface> object;
  // The object before the dynamic segment must already exist here and have connection points,
  // since the delayed connection is driven by one of its events.
  if (root) {
    Variant v = FindValueInObjects(Variant(root), containerPath);
    if (!v.IsClear()) {
      if (!FindHostForTarget(v)) raiseNoConnectionPoints(containerPath);
      object = v.AsInterface();
    }
  }
  if (!object) {
    if (keepUnresolved) return false;
    throw Exception("Не определён объект для отложенного подключения к объекту по пути: " + objectPath);
  }
  Ptr<IDelayedConnectionContainer> container = Query<IDelayedConnectionContainer>(object);
  if (!container)
    throw Exception("Объект по пути " + containerPath + " не может быть контейнером для отложенных подключений");
  // Any failure, including a refusal by the container, is raised again with the full object path
  // in front, because the inner message may not tell which description caused it.
  try {
    auto connection = Make<TDelayedConnection>(name, container, owner, description, kind, rest);
    if (!container->AddDelayedConnectionOnEvent(connection))
      throw Exception("Объектом не поддерживается указанный тип подключения");
  } catch (const std::exception& e) {
    throw Exception("Ошибка при отложенном подключении к объекту по пути: " + objectPath + "\r\n" + e.what());
  }
  return true;
}

// Connects the enabled descriptions in list order. The list is handed out before the loop and
// filled as it goes, so when a later description raises, the calling code still holds the
// connections made so far and can disconnect them.
void ConnectControllers(const Ptr<IInterface>& root, const Ptr<IInterface>& owner, IList* descriptions,
                        bool keepUnresolved, const std::string& prefix, Ptr<IList>& connections) {
  connections = newList();
  if (!descriptions) return;
  for (int i = 0, n = descriptions->Count(); i < n; ++i) {
    auto def = descriptions->Get(i).AsItf<IControllerConnectionDef>();
    // Items that are no connection description are skipped like disabled ones.
    if (!def || def->Get_Disabled()) continue;
    const std::string path = def->Get_ObjectPath();
    std::string name, rest, containerPath;
    int kind = 0;
    const bool dynamic = IsDynamicConnectionPath(path, name, rest, kind, containerPath);
    // Tested before the prefix, so the prefix does not limit dynamic descriptions that can be
    // delayed at once. These get no entry in connections, and DisconnectControllers does not reach
    // them through that list.
    if (dynamic && HandleDynamicConnection(kind, root, owner, def.get(), containerPath, rest, name, keepUnresolved))
      continue;
    if (!matchesPrefix(path, prefix)) continue;
    // A dynamic segment names no property: an unhandled dynamic description
    // is only kept for a later reconnection.
    Ptr<IConnectionPoints> target = dynamic ? nullptr : targetAt(root, path);
    // With keepUnresolved the entry is made even without a target, and ReconnectControllers can
    // attach it once the object exists.
    if (!target && !keepUnresolved) continue;

    Ptr<IController> controller = createDescribedController(def->Get_ControllerName());
    auto caller = Make<TStdControllerCaller>(owner, controller);
    if (auto obj = Query<IObject>(controller)) caller->Set_ObjectName(obj->Get_ObjectName());
    // The entry keeps the full original path, which later prefix tests and reconnections need.
    auto connection = Make<TControllerConnection>(target, Ptr<IController>(caller), path, def->Get_PointName());
    caller->AddParamsMapping(def->Get_ParamsMapping().get());
    const std::string condition = def->Get_Condition();
    if (!condition.empty()) caller->AddCondition(condition);
    // ReconnectControllers takes this description back from the caller to build the delayed
    // connection; ordinary paths need just the path and the point name.
    if (dynamic) caller->SetConnDef(def.get());
    // Connected last, when mapping and condition are in place, so an event cannot reach a
    // half-configured caller.
    if (target) target->ConnectController(def->Get_PointName(), Ptr<IController>(caller));
    connections->Add(Variant(Ptr<IControllerConnection>(connection)));
  }
}

Ptr<IList> ConnectControllers(const Ptr<IInterface>& root, const Ptr<IInterface>& owner, IList* descriptions,
                              bool keepUnresolved, const std::string& prefix) {
  // Here the list comes back as the result, so if a description raises, the calling code gets no
  // list of the connections already made.
  Ptr<IList> connections;
  ConnectControllers(root, owner, descriptions, keepUnresolved, prefix, connections);
  return connections;
}

// Detaches the connections whose path matches the prefix. With keepInList the entries stay without
// connection points, ready for ReconnectControllers; otherwise they are deleted.
void DisconnectControllers(IList* connections, bool keepInList, const std::string& prefix) {
  if (!connections) return;
  // The index advances only past entries that stay, since a deletion moves the next entry to
  // position i. With three entries and the first deleted, the former second is examined next at 0.
  for (int i = 0; i < connections->Count();) {
    auto c = connections->Get(i).AsItf<IControllerConnection>();
    if (!c || !matchesPrefix(c->Get_ObjectPath(), prefix)) {
      ++i;
      continue;
    }
    if (Ptr<IConnectionPoints> points = c->Get_ConnectionPoints())
      points->DisconnectController(c->Get_PointName(), c->Get_Controller());
    if (keepInList) {
      c->Set_ConnectionPoints(nullptr);
      ++i;
    } else {
      connections->Delete(i);
    }
  }
}

// Moves existing connections to the objects now found from root. The controllers are reused, so
// their mappings and conditions survive. With a null root the matching connections are merely
// detached and their entries kept.
void ReconnectControllers(const Ptr<IInterface>& root, IList* connections, const std::string& prefix) {
  if (!connections) return;
  for (int i = 0, n = connections->Count(); i < n; ++i) {
    auto c = connections->Get(i).AsItf<IControllerConnection>();
    if (!c) continue;
    const std::string path = c->Get_ObjectPath();
    if (!matchesPrefix(path, prefix)) continue;
    // The old object is released first; otherwise the controller would stay connected there and
    // answer events of both objects.
    if (Ptr<IConnectionPoints> points = c->Get_ConnectionPoints()) {
      points->DisconnectController(c->Get_PointName(), c->Get_Controller());
      c->Set_ConnectionPoints(nullptr);
    }
    if (!root) continue;
    std::string name, rest, containerPath;
    int kind = 0;
    if (IsDynamicConnectionPath(path, name, rest, kind, containerPath)) {
      auto caller = Query<IStdControllerCaller>(c->Get_Controller());
      // The description exists for callers made from a dynamic path, where ConnectControllers
      // stored it.
      Ptr<IControllerConnectionDef> def = caller ? caller->GetConnectionDef() : nullptr;
      if (HandleDynamicConnection(kind, root, caller ? caller->GetOwner() : nullptr, def.get(), containerPath, rest,
                                  name, false))
        continue;
    }
    Ptr<IConnectionPoints> target = targetAt(root, path);
    // The entry stays in the list without points, so a later call can try again.
    if (!target) continue;
    target->ConnectController(c->Get_PointName(), c->Get_Controller());
    c->Set_ConnectionPoints(target);
  }
}

// ---- Description lists --------------------------------------------------------

// TControllerConnectionDef

TControllerConnectionDefList* TControllerConnectionDef::Own() {
  // The record reads its fields through sectors that belong to the list, so a record outside such
  // a list cannot work. Init runs before a sector pointer is handed to an accessor.
  auto* l = dynamic_cast<TControllerConnectionDefList*>(List());
  if (!l) throw EBaseException(this, "Own", "запись не принадлежит списку описаний подключений");
  l->Init();
  return l;
}

std::string TControllerConnectionDef::Get_ObjectPath() { return Own()->objectPath->GetBufString(GetRecordBuffer()); }
void TControllerConnectionDef::Set_ObjectPath(const std::string& v) {
  Own()->objectPath->SetBufString(GetRecordBuffer(), v);
}
std::string TControllerConnectionDef::Get_PointName() { return Own()->pointName->GetBufString(GetRecordBuffer()); }
void TControllerConnectionDef::Set_PointName(const std::string& v) {
  Own()->pointName->SetBufString(GetRecordBuffer(), v);
}
std::string TControllerConnectionDef::Get_ControllerName() {
  return ResolveDefReference(this, Own()->controllerID, kControllerDefsAlias, "Get_ControllerName[ИД=", controllerRef_,
                             controllerKey_);
}
void TControllerConnectionDef::Set_ControllerName(const std::string&) {
  // The name is looked up through the controller reference held in the record, so it cannot be
  // written as text.
  throw ENotImplemented(static_cast<IEntity*>(this), "", "Set_ControllerName");
}
Ptr<IList> TControllerConnectionDef::Get_ParamsMapping() {
  // Finds the mappings whose "ИДПодключения" equals this record's id. When there are none the
  // result is a new empty list, not null, so callers may use it without a check.
  TControllerConnectionDefList* l = Own();
  Ptr<IList> list =
      mappings_.Get(this, kCallerParamMappingDefAlias, "ИДПодключения", l->id->GetBufString(GetRecordBuffer()));
  return list ? list : newList();
}
bool TControllerConnectionDef::Get_Disabled() {
  // This sector may be absent, as may those of priority and condition. Reading then gives a
  // default (enabled, 0, an empty string) and writing is ignored. Only values above 0 disable: 1
  // does, 0 and -1 do not.
  TSector* s = Own()->disabled;
  return s && s->GetBufInt64(GetRecordBuffer()) > 0;
}
void TControllerConnectionDef::Set_Disabled(bool v) {
  if (TSector* s = Own()->disabled) s->SetBufInteger(GetRecordBuffer(), v ? 1 : 0);
}
int TControllerConnectionDef::Get_Priority() {
  TSector* s = Own()->priority;
  return s ? s->GetBufInteger(GetRecordBuffer()) : 0;
}
void TControllerConnectionDef::Set_Priority(int v) {
  if (TSector* s = Own()->priority) s->SetBufInteger(GetRecordBuffer(), v);
}
std::string TControllerConnectionDef::Get_Condition() {
  TSector* s = Own()->condition;
  return s ? s->GetBufString(GetRecordBuffer()) : std::string();
}
void TControllerConnectionDef::Set_Condition(const std::string& v) {
  if (TSector* s = Own()->condition) s->SetBufString(GetRecordBuffer(), v);
}
void TControllerConnectionDef::DoFinalize() {
  // Drops the cached controller reference and mappings before the base class finalizes the record.
  controllerRef_ = nullptr;
  mappings_.Clear();
  TRecordAdapter::DoFinalize();
}

Ptr<IEntity> TControllerConnectionDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TControllerConnectionDef>(this, buffer);
}

void TControllerConnectionDefList::InitSectors(const std::string& alias) {
  // Fills the sector pointers that the record accessors use. Sectors fetched with SectorByName are
  // used without a null test, whereas those from FindSector may be null and are tested at each
  // use.
  TLayerEntityList::InitSectors(alias);
  TRelation& rel = DataSet()->Relation();
  id = &rel.SectorByName("ИД");
  objectPath = &rel.SectorByName("ПутьКОбъекту");
  header = &rel.SectorByName("ИДЗаголовка");
  pointName = &rel.SectorByName("ИмяТочкиПодключения");
  controllerID = &rel.SectorByName("ИДКонтроллера");
  rel.SectorByName("Тип");
  disabled = rel.FindSector("Отключено");
  priority = rel.FindSector("ПриоритетПодключения");
  condition = rel.FindSector("Условие");
  objectName = rel.FindSector("ИмяОбъекта");
  // The priority may be part of the index only when its sector exists; otherwise the records are
  // ordered by header alone.
  DataSet()->SetIndexFieldNames(priority ? "ИДЗаголовка;-ПриоритетПодключения" : "ИДЗаголовка");
}

// ---- Run-time connection controllers ------------------------------------------

void TConnectToConnectionPointContoller::Perform(IParamValues* params) {
  const std::string place = "TConnectToConnectionPointContoller.Perform: ";
  // Connects a controller, named by type in the bag, to a point of the given object. Required
  // entries are checked before the controller is created, so a faulty request leaves nothing
  // behind.
  Ptr<IEventedObject> object = itfOf<IEventedObject>(params, "Объект");
  if (!object)
    throw Exception(place + "Не указан объект для подключения или он не поддерживает интерфейс IEventedObject");
  if (!params->CheckValue("ИмяТочкиПодключения"))
    throw Exception(place + "не задано имя точки поключения. Параметр \"ИмяТочкиПодключения\"");
  if (!params->CheckValue("ТипКонтроллера"))
    throw Exception(place + "не задан тип контроллера. Параметр \"ТипКонтроллера\"");
  Ptr<IInterface> owner = itfOf<IObject>(params, "Владелец");
  const std::string mapping = params->CheckValue("МаппингПараметров") ? params->AsString("МаппингПараметров") : "";
  Ptr<IController> controller = CreateController(params->AsString("ТипКонтроллера"));
  const bool hasCondition = params->CheckValue("УсловиеВызова");
  // A caller is wrapped around the controller only when there is a mapping or a condition to
  // apply; otherwise the controller is connected directly and the owner is not used.
  if (!mapping.empty() || hasCondition) {
    auto caller = Make<TStdControllerCaller>(owner, controller, mapping);
    if (hasCondition) caller->AddCondition(params->AsString("УсловиеВызова"));
    controller = caller;
  }
  object->ConnectController(params->AsString("ИмяТочкиПодключения"), controller);
}

// Builds a single description from the bag and passes it to ConnectControllers, so dynamic paths
// work here too. The description comes from "ОписаниеКонтроллера" or, without that, from the name
// in "ИмяКонтроллера".
void TConnectStdCallerController::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectStdCallerController", params, {"Объект", "ТочкаПодключения"});
  Ptr<IInterface> owner = itfOf<IInterface>(params, "Владелец");
  // The caller's description is not changed: the connection gets a copy.
  Ptr<TControllerConnectionDefImpl> def;
  if (params->CheckValue("ОписаниеКонтроллера")) {
    auto given = itfOf<IControllerConnectionDef>(params, "ОписаниеКонтроллера");
    if (!given)
      throw EIllegalArgumentException(this, "Perform",
                                      "параметр \"ОписаниеКонтроллера\" не является описанием подключения");
    def = Make<TControllerConnectionDefImpl>(given.get());
  } else {
    CheckRequiredParams("TConnectStdCallerController", params, {"ИмяКонтроллера"});
    def = Make<TControllerConnectionDefImpl>();
    def->Set_ControllerName(params->AsString("ИмяКонтроллера"));
  }
  // The point name always comes from the bag; path and condition replace those of the given
  // description only when the bag sets them.
  def->Set_PointName(params->AsString("ТочкаПодключения"));
  if (params->CheckValue("Путь")) def->Set_ObjectPath(params->AsString("Путь"));
  if (params->CheckValue("УсловиеВызова")) def->Set_Condition(params->AsString("УсловиеВызова"));
  // Raises for an unknown name before the mappings are handled. This instance serves the text
  // parser below, and ConnectControllers creates its own for the connection.
  Ptr<IController> controller = createDescribedController(def->Get_ControllerName());
  Ptr<IList> target = def->Get_ParamsMapping();
  // Ready mapping objects take precedence: when "Параметры" is set, the text in
  // "МаппингПараметров" is not read.
  if (params->CheckValue("Параметры")) {
    Ptr<IParamValues> bag = itfOf<IParamValues>(params, "Параметры");
    if (bag)
      for (const std::string& name : bag->GetNames()) {
        auto m = bag->Get_Value(name).AsItf<ICallerParamMappingDef>();
        if (!m)
          throw EIllegalArgumentException(this, "Perform",
                                          "элемент \"" + name + "\" не является описанием передачи параметра");
        target->Add(Variant(m));
      }
  } else if (params->CheckValue("МаппингПараметров")) {
    // The temporary caller serves as a parser for the mapping text; its items are then added to
    // the description.
    auto parser = Make<TAbstractControllerCaller>(controller, params->AsString("МаппингПараметров"));
    Ptr<IList> parsed = parser->GetParamsMapping();
    for (int i = 0, n = parsed->Count(); i < n; ++i) target->Add(parsed->Get(i));
  }
  auto list = Make<TArrayList>();
  list->Add(Variant(Ptr<IControllerConnectionDef>(def)));
  ConnectControllers(itfOf<IInterface>(params, "Объект"), owner, list.get(), true, "");
}

// Tells the container that the named dynamic object now exists, passing the object and the owner
// for the connections waiting under that name.
void TDelayedEventController::Perform(IParamValues* params) {
  CheckRequiredParams("TDelayedEventController", params, {"Объект", "ИмяДинОбъекта", "Контейнер"});
  Ptr<IInterface> owner = itfOf<IInterface>(params, "Владелец");
  auto container = itfOf<IDynamicObjectsContainer>(params, "Контейнер");
  if (!container) throw Exception(GetClass() + ": контейнер не поддерживает отложенных подключений");
  container->PerformDelayedConnections(params->AsString("ИмяДинОбъекта"), itfOf<IInterface>(params, "Объект"), owner);
}

void TFireEventController::Perform(IParamValues* params) {
  CheckRequiredParams("TFireEventController", params, {"Объект", "ИмяСобытия"});
  Ptr<IParamValues> bag = params->CheckValue("Параметры") ? itfOf<IParamValues>(params, "Параметры") : nullptr;
  // Handlers get an empty bag rather than null when no parameters were given.
  if (!bag) bag = NewParams();
  // Tests for null alone, so any other value of "Вызвать", even 0 or False, lets the event fire.
  if (params->Get_Value("Вызвать").IsClear()) return;
  if (auto object = itfOf<IEventedObject>(params, "Объект"))
    object->Get_ConnectionPoints()->FireEvent(params->AsString("ИмяСобытия"), bag.get());
}

// ---- Registration -------------------------------------------------------------

void InitModule_ControllerConnections() {
  // Get_ParamsMapping asks for its mappings by the second alias, so both list classes have to be
  // registered before connection records are read.
  RegisterEntityListClass<TControllerConnectionDefList>(kConnectionDefAlias);
  RegisterEntityListClass<TCallerParamMappingDefList>(kCallerParamMappingDefAlias);
}

}  // namespace vt
