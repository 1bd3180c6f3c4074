/*
 * Reads the stored description of a component's inner objects and applies it to live objects. The
 * record classes fetch columns by name and details through the entity manager; value strings are
 * turned into values by ReadValueString, which either takes the text as it is or looks an object
 * up in the named source. CustomizeComponent ties this together: it sets the properties, adds the
 * connection points, connects the listeners and then the aspects, and answers the connections
 * made. The caller needs that list to disconnect them later.
 */
#include "lib/foundation/CoreEntities.h"

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

Ptr<IComponentReplacementService> ComponentReplacementService() {
  return Query<IComponentReplacementService>(ObjectFactory().GetCustomization());
}

// ---------------------------------------------------------------------------
// Record helpers.

std::string RecordText(IEntity* record, const char* column) {
  // A nil record, an absent column and a cleared value all read as an empty string, so callers
  // cannot tell these cases apart.
  if (!record || !record->HasAttribute(column)) return std::string();
  Variant v = record->Get_AttributeValue(column);
  return v.IsClear() ? std::string() : v.AsString();
}

// Never raises on text that is not a number. " 12 " gives 12, "12abc" also gives 12 because stoi
// stops at the first foreign character, and "abc" or a number too large for int gives 0.
int RecordInt(IEntity* record, const char* column) {
  if (!record || !record->HasAttribute(column)) return 0;
  Variant v = record->Get_AttributeValue(column);
  if (v.IsClear()) return 0;
  if (v.IsString()) {
    const std::string t = Trim(v.AsString());
    if (t.empty()) return 0;
    try {
      return std::stoi(t);
    } catch (const std::exception&) {
      return 0;
    }
  }
  // Values beyond the range of int are narrowed here, unlike the string branch, which answers 0
  // for them.
  return static_cast<int>(v.AsInt64());
}

// Searches the detail layer anew on every call and keeps nothing. Without a manager or a detail
// list the answer is an empty list, so callers can loop over it without a nil test.
Ptr<IList> ReadDetailOfRecord(TRecordAdapter* record, const std::string& alias, const std::string& linkField) {
  Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
  Ptr<ILayerEntityListEx> detail = m ? m->GetEntities(alias) : nullptr;
  if (!detail) return Ptr<IList>(Make<TArrayList>());
  return detail->MatchList(linkField, RecordText(record, "ИД"));
}

// ---------------------------------------------------------------------------
// Property values.

std::string TPropertyValueDef::Get_PropertyName() { return RecordText(this, "ИмяСвойства"); }
void TPropertyValueDef::Set_PropertyName(const std::string& v) { Set_AttributeValue("ИмяСвойства", Variant(v)); }
std::string TPropertyValueDef::Get_Value() { return RecordText(this, "Значение"); }
void TPropertyValueDef::Set_Value(const std::string& v) { Set_AttributeValue("Значение", Variant(v)); }

Ptr<IEntity> TPropertyValueDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TPropertyValueDef>(this, buffer));
}

// ---------------------------------------------------------------------------
// Inner objects of a component.

std::string TObjectCompositionDef::Get_ChildObjectName() { return RecordText(this, "ИмяОбъекта"); }
void TObjectCompositionDef::Set_ChildObjectName(const std::string& v) { Set_AttributeValue("ИмяОбъекта", Variant(v)); }
std::string TObjectCompositionDef::Get_SourceName() { return RecordText(this, "ИмяИсточника"); }
void TObjectCompositionDef::Set_SourceName(const std::string& v) { Set_AttributeValue("ИмяИсточника", Variant(v)); }
std::string TObjectCompositionDef::Get_SourceString() { return RecordText(this, "СтрокаПолучения"); }
void TObjectCompositionDef::Set_SourceString(const std::string& v) {
  Set_AttributeValue("СтрокаПолучения", Variant(v));
}
int TObjectCompositionDef::Get_InitPriority() { return RecordInt(this, "Приоритет"); }
void TObjectCompositionDef::Set_InitPriority(int v) { Set_AttributeValue("Приоритет", Variant(v)); }
bool TObjectCompositionDef::Get_IsInternalObject() { return RecordInt(this, "ВнутреннийОбъект") != 0; }
void TObjectCompositionDef::Set_IsInternalObject(bool v) { Set_AttributeValue("ВнутреннийОбъект", Variant(v ? 1 : 0)); }

Ptr<IList> TObjectCompositionDef::Get_Listeners() {
  // Kept by the record and built again when the detail layer changes. The empty list used in place
  // of nil is not kept, so the details appear as soon as the layer can be reached.
  Ptr<IList> l = listeners_.Get(this, kHandlerConnectionDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
  return l ? l : Ptr<IList>(Make<TArrayList>());
}
Ptr<IList> TObjectCompositionDef::Get_PropValues() {
  Ptr<IList> l = propValues_.Get(this, kPropertyValueDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
  return l ? l : Ptr<IList>(Make<TArrayList>());
}
Ptr<IList> TObjectCompositionDef::Get_AspectList() {
  // Not cached, unlike the listeners and property values, so there is nothing to clear for it in
  // DoFinalize.
  return ReadDetailOfRecord(this, kAspectConnectDefAlias, "ИДЗаголовка");
}
void TObjectCompositionDef::DoFinalize() {
  listeners_.Clear();
  propValues_.Clear();
  TRecordAdapter::DoFinalize();
}

Ptr<IEntity> TObjectCompositionDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TObjectCompositionDef>(this, buffer));
}

// ---------------------------------------------------------------------------
// Value strings.

namespace {

// Understands a bare name and the form word(name), where the word says which interface is wanted.
// "Объект(A.B)" splits into the word "Объект" and the name "A.B".
Variant readFactoryObject(const std::string& spec, const TValueStringCast& cast) {
  const std::size_t open = spec.find('(');
  if (open == std::string::npos) {
    LogEvent("Создание объекта " + spec, 2, 2);
    // A bare name is first taken whole as a registered name. Only when that creates nothing is it
    // followed as a path that starts at the object factory.
    if (Ptr<IInterface> made = ObjectFactory().CreateObject(spec)) return Variant(made);
    return FindValueInObjects(Variant(ObjectFactoryItf()), spec);
  }
  // The last closing parenthesis counts, so a name may contain parentheses itself: "Объект(A(1))"
  // gives the name "A(1)".
  const std::size_t close = spec.rfind(')');
  if (close == std::string::npos || close < open)
    throw Exception("Ошибка разбора строки: \"" + spec + "\" [отсутствует закрывающая скобка]");
  const std::string word = spec.substr(0, open);
  const std::string name = spec.substr(open + 1, close - open - 1);
  LogEvent("Создание объекта " + name, 2, 2);
  Ptr<IInterface> obj = ObjectFactory().CreateObject(name);
  // Answered before the nil test below, so this word passes on whatever the factory gave, nil
  // included, while the other words raise.
  if (SameText(word, "НативОбъект")) return Variant(obj);
  Ptr<IInterface> answer;
  if (SameText(word, "Объект")) answer = Query<IObject>(obj);
  else if (obj && cast) answer = cast(word, obj);
  else answer = obj;
  // Nil here means either that the factory made nothing or that the object made does not give the
  // wanted interface; both raise the same message.
  if (!answer)
    throw Exception("Ошибка разбора строки: \"" + spec + "\" [объект с именем \"" + name + "\" не зарегистрирован]");
  return Variant(answer);
}

}  // namespace

// Text that does not start with ">" is the value itself, trimmed and still a string: " 12 " gives
// "12". Otherwise it reads ">source:name", so ">Фабрика:Объект(A.B)" asks the source "Фабрика" for
// "Объект(A.B)". A literal therefore cannot begin with ">".
Variant ReadValueString(const std::string& text, const Ptr<IInterface>& context, const TValueStringCast& cast) {
  const std::string t = Trim(text);
  if (t.empty() || t[0] != '>') return Variant(t);
  const std::string rest = t.substr(1);
  // Split at the first colon, so further colons stay part of the name.
  const auto colon = rest.find(':');
  if (colon == std::string::npos) throw Exception("Неверный формат строки значения: " + text);
  const std::string source = rest.substr(0, colon);
  const std::string name = rest.substr(colon + 1);
  if (name.empty()) throw Exception("Не указано имя объекта в строке значения: " + text);
  // The case numbers are positions in this list. A new source goes at the end, or the cases have
  // to be renumbered with it.
  switch (IndexOfString(source, {"Фабрика", "Контейнер", "Представление", "Контроллер", "Настройки", "Реестр"})) {
    case 0: return readFactoryObject(name, cast);
    case 1:
    // Both sources follow the name as a path from the context object; without a context the search
    // starts from an empty value.
    case 2: return FindValueInObjects(context ? Variant(context) : Variant(), name);
    case 3:
    case 4:
    case 5: {
      Ptr<IObject> obj = Query<IObject>(context);
      // These sources are resolved by the controller caller, which takes its surroundings from a
      // parameter bag. The context and its object name are put there, the name being empty when
      // the context is not an IObject.
      Ptr<IParamValues> bag = NewParams({{"Объект", context ? Variant(context) : Variant()},
                                         {"ИмяОбъекта", Variant(obj ? obj->Get_ObjectName() : std::string())}});
      auto caller = Make<TStdControllerCaller>(nullptr, nullptr);
      Variant v;
      // A source that finds nothing gives an empty value and no error; the reset discards anything
      // left in v by the failed attempt.
      if (!caller->GetValueFromSource(bag.get(), source, v, name)) v = Variant();
      return v;
    }
    default:
      throw Exception("Неизвестный источник \"" + source + "\" в строке значения: " + text);
  }
}

void TPropValueParser::ParseValue(const std::string& text, IInterface* context, Variant& value) {
  // No cast is passed, so in a factory string words other than "Объект" and "НативОбъект" answer
  // the created object unchanged.
  value = ReadValueString(text, Ptr<IInterface>(context));
}

// ---------------------------------------------------------------------------
// Customization.

void SetObjectPropValues(const Variant& target, IList* propValues, const Ptr<IInterface>& context) {
  if (!propValues) return;
  // Properties are set in list order, each value being read just before it is assigned. An error
  // in one ends the loop, and the properties set before it keep their new values.
  auto parser = Make<TPropValueParser>();
  const int n = propValues->Count();
  for (int i = 0; i < n; ++i) {
    Ptr<IPropertyValueDef> def = propValues->Get(i).AsItf<IPropertyValueDef>();
    if (!def) continue;
    Variant value;
    parser->ParseValue(def->Get_Value(), context.get(), value);
    SetValueInObjects(target, def->Get_PropertyName(), value);
  }
}

// The work is done by a controller that gets the aspects, object and owner in a bag and leaves its
// connections there under "Подключения". Without aspects it is not even created, so a component
// without them does not need it registered. The answer is never nil, which CustomizeComponent
// relies on.
Ptr<IList> ConnectAspects(IEventedObjectDef* def, const Ptr<IInterface>& owner, const Ptr<IInterface>& object) {
  auto result = Make<TArrayList>();
  Ptr<IList> aspects = def ? def->Get_AspectList() : nullptr;
  if (!aspects || aspects->Count() == 0) return Ptr<IList>(result);
  Ptr<IParamValues> bag = NewParams({{"Аспекты", Variant(aspects)},
                                     {"Объект", object ? Variant(object) : Variant()},
                                     {"Владелец", owner ? Variant(owner) : Variant()}});
  CreateController(kConnectAspectsControllerName)->Perform(bag.get());
  if (bag->CheckValue("Подключения"))
    if (Ptr<IList> made = bag->Get_Value("Подключения").AsItf<IList>())
      for (int i = 0; i < made->Count(); ++i) result->Add(made->Get(i));
  return Ptr<IList>(result);
}

void AddConnectionPoints(const Ptr<IInterface>& object, IEventedObjectDef* def) {
  Ptr<IEventedObject> evented = Query<IEventedObject>(object);
  // Objects that do not support events are passed over silently, so a description may list points
  // for them without harm.
  if (!evented || !def) return;
  Ptr<IList> points = def->Get_ExtConnectionPoints();
  if (!points || points->Count() == 0) return;
  for (int i = 0; i < points->Count(); ++i) {
    Ptr<IEntity> e = points->Get(i).AsItf<IEntity>();
    if (!e) continue;
    evented->AddConnectionPoint(RecordText(e.get(), "ИмяТочкиПодключения"), RecordText(e.get(), "ИмяДелегата"));
  }
}

// The answer holds the listener connections first and the aspect connections after them. Without a
// description nothing is touched and the list is empty.
Ptr<IList> CustomizeComponent(const Ptr<IInterface>& owner, const Ptr<IInterface>& component, IEventedObjectDef* def) {
  if (!def) return Ptr<IList>(Make<TArrayList>());
  // Property strings are resolved against the owner, not the component, so a container path in
  // them starts at the owner.
  SetObjectPropValues(component ? Variant(component) : Variant(), def->Get_PropValues().get(), owner);
  AddConnectionPoints(component, def);
  Ptr<IList> listeners = def->Get_Listeners();
  Ptr<IList> connections = ConnectControllers(component, owner, listeners.get(), false, "");
  if (!connections) connections = Ptr<IList>(Make<TArrayList>());
  Ptr<IList> aspects;
  try {
    aspects = ConnectAspects(def, owner, component);
  } catch (const std::exception& e) {
    // When the aspects fail the caller gets no list, so the listener connections must be dropped
    // here or nobody could disconnect them. Properties and connection points already set are not
    // rolled back.
    DisconnectControllers(connections.get(), true);
    // Only the text is carried over: callers see a plain Exception whatever type was raised.
    throw Exception(e.what());
  }
  for (int i = 0; i < aspects->Count(); ++i) connections->Add(aspects->Get(i));
  return connections;
}

void InitModule_uCoreEntitiesDef() {
  RegisterEntityListClass<TObjectCompositionDefList>(kObjectCompositionDefAlias);
  RegisterEntityListClass<TPropertyValueDefList>(kPropertyValueDefAlias);
}

}  // namespace vt
