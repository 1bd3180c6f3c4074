/*
 * Implements the general-purpose controllers that look up, set, create, refresh and finalize
 * objects, choose or negate values, build parameter bags and loop over strings, and registers them
 * by name with others defined elsewhere. Each Perform here first checks its bag through
 * CheckParams, then reads its inputs from the bag by entry name. Controllers that yield a result
 * write it back into that same bag, so the caller reads it there after the call. Optional object
 * entries go through ValueAsItf, which turns no value into nil but raises an error for an object
 * of the wrong kind.
 */
#include "lib/foundation/StandardControllers.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactoryByItf.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Bag entries.
constexpr const char* kSourceObject = "ИсходныйОбъект";
constexpr const char* kRoute = "Маршрут";
constexpr const char* kAccessor = "Аксессор";
constexpr const char* kValue = "Значение";
constexpr const char* kObjectName = "ИмяОбъекта";
constexpr const char* kInitParams = "ПараметрыИнициализации";
constexpr const char* kObject = "Объект";
constexpr const char* kCondition = "Условие";
constexpr const char* kIfTrue = "ЗначениеЕслиДа";
constexpr const char* kIfFalse = "ЗначениеЕслиНет";
constexpr const char* kCache = "Кэш";
constexpr const char* kCachePath = "ПутьВКэше";
constexpr const char* kValuesSource = "ИсточникЗначений";
constexpr const char* kParamNames = "ИменаПараметров";
constexpr const char* kStrings = "Строки";
constexpr const char* kHandler = "Обработчик";
constexpr const char* kStringParamName = "ИмяПараметраСтроки";
constexpr const char* kParams = "Параметры";

// The bag must be given; then the required entries (the framework's check).
void CheckParams(const char* place, IParamValues* params, const std::vector<std::string>& required) {
  if (!params) throw EIllegalArgumentException(place, "Perform", "не задан набор параметров");
  CheckRequiredParams(place, params, required);
}

// No value: empty, null or a nil interface.
bool IsNullValue(const Variant& v) { return v.IsClear() || (v.IsInterface() && !v.InterfaceRaw()); }

// The interface a value holds as T: nil for no value; the interface cast
// error when it holds something that is no T.
template <class T>
Ptr<T> ValueAsItf(const Variant& v, const char* itfName) {
  if (IsNullValue(v)) return nullptr;
  return QueryItf<T>(v.AsInterface(), itfName);
}

// The optional accessor of the path controllers.
Ptr<IPropsAccessor> AccessorOf(IParamValues* params) {
  // A missing entry and an entry without a value both give nil, and the path functions then run
  // without an accessor. Something else stored there raises the cast error instead of being
  // ignored.
  if (!params->CheckValue(kAccessor)) return nullptr;
  return ValueAsItf<IPropsAccessor>(params->Get_Value(kAccessor), "IPropsAccessor");
}

// Items of a comma text (none for an empty text).
std::vector<std::string> CommaItems(const std::string& text) {
  if (text.empty()) return {};
  return CommaTextToStrings(text);
}

}  // namespace

// ---- TObjectSearcher / TSetValueInObject / TCreateObject ----------------------------------------

void TObjectSearcher::Perform(IParamValues* params) {
  CheckParams("TObjectSearcher", params, {kSourceObject, kRoute});
  Ptr<IPropsAccessor> accessor = AccessorOf(params);
  // The found value goes into "Значение" and replaces whatever the caller had there. The local
  // accessor holds a reference during the walk, since the path function receives only a raw
  // pointer.
  params->Set_Value(kValue,
                    FindValueInObjects(params->Get_Value(kSourceObject), params->AsString(kRoute), accessor.get()));
}

void TObjectSearcher::ParseValue(const std::string& text, IInterface* source, Variant& value) {
  // Works without a bag: the source and the path come as arguments, and no accessor can be given.
  value = FindValueInObjects(Variant(source), text, nullptr);
}

void TSetValueInObject::Perform(IParamValues* params) {
  CheckParams("TSetValueInObject", params, {kSourceObject, kRoute, kValue});
  Ptr<IPropsAccessor> accessor = AccessorOf(params);
  SetValueInObjects(params->Get_Value(kSourceObject), params->AsString(kRoute), params->Get_Value(kValue),
                    accessor.get());
}

void TCreateObject::Perform(IParamValues* params) {
  // The empty list means that only the bag itself is demanded; a missing object name or missing
  // initialization bag is not refused here.
  CheckParams("TCreateObject", params, {});
  const std::string name = params->AsString(kObjectName);
  Ptr<IParamValues> init;
  if (params->CheckValue(kInitParams)) init = ValueAsItf<IParamValues>(params->Get_Value(kInitParams), "IParamValues");
  Ptr<IObject> obj = Query<IObject>(CreateObjectByItf(name, init.get()));
  // Stored as IObject, the interface TFinalizeObjectController asks for in this same entry, so one
  // bag can serve creation and later finalization.
  params->Set_Value(kObject, Variant(obj));
}

// ---- TSelectorController / TBoolNegationConverter -----------------------------------------------

void TSelectorController::Perform(IParamValues* params) {
  // Both alternatives must be present even though only the chosen one is read. With a true
  // condition "ЗначениеЕслиДа" is copied to the result as it is, without conversion.
  CheckParams("TSelectorController", params, {kCondition, kIfTrue, kIfFalse});
  const bool condition = params->AsBoolean(kCondition);
  params->Set_Value(kResultParam, params->Get_Value(condition ? kIfTrue : kIfFalse));
}

// Negates by type: logically for booleans, bit by bit for integers. An integer therefore does not
// become 0 or 1: 5 gives -6, 1 gives -2, and only -1 gives 0. Null stays null.
Variant NegateValue(const Variant& value) {
  switch (value.type()) {
    case VarType::Null:
      return value;
    case VarType::Empty:
      // Empty counts as the integer 0, whose bitwise negation is -1.
      return Variant(static_cast<std::int64_t>(-1));
    case VarType::Boolean:
      return Variant(!value.AsBool());
    case VarType::Integer:
      return Variant(~value.AsInt64());
    case VarType::String: {
      // The words are tried before the number, ignoring case and surrounding spaces. The result is
      // not text: " TRUE " gives the boolean false, and "5" gives the integer -6.
      const std::string t = Trim(value.StringRef());
      if (SameText(t, "true")) return Variant(false);
      if (SameText(t, "false")) return Variant(true);
      std::int64_t i;
      if (TryTextToInt64(t, i)) return Variant(~i);
      break;
    }
    default:
      break;
  }
  // Reached by text that is neither a boolean word nor an integer, and by every type without a
  // case above.
  throw EVariantTypeCast("TBoolNegationConverter", "Convert",
                         std::string("значение типа ") + VarTypeName(value.type()) + " нельзя отрицать");
}

void TBoolNegationConverter::Perform(IParamValues* params) {
  CheckParams("TBoolNegationConverter", params, {});
  // Negates in place and through a boolean, so the entry always ends up as a boolean; Convert
  // instead keeps the integer rules of NegateValue.
  params->SetAsBoolean(kValue, !params->AsBoolean(kValue));
}

Variant TBoolNegationConverter::Convert(const Variant& value) { return NegateValue(value); }

// ---- Object lifetime ----------------------------------------------------------------------------

void TFinalizeObjectController::Perform(IParamValues* params) {
  CheckParams("TFinalizeObjectController", params, {kObject});
  // No value means nothing to do, while an object that is no IObject raises the cast error. The
  // entry itself stays in the bag.
  if (auto obj = ValueAsItf<IObject>(params->Get_Value(kObject), "IObject")) obj->Finalize();
}

void TRefreshObjectContoller::Perform(IParamValues* params) {
  CheckParams("TRefreshObjectContoller", params, {kObject});
  const Variant v = params->Get_Value(kObject);
  if (IsNullValue(v)) return;
  // An object that cannot be refreshed is passed over silently, unlike the finalizing controller,
  // which raises an error for an unsuitable object.
  if (auto r = Query<IRefreshable>(v.AsInterface())) r->Refresh();
}

void TDestroyObjectInCacheController::Perform(IParamValues* params) {
  CheckParams("TDestroyObjectInCacheController", params, {kCache, kCachePath});
  const Variant cache = params->Get_Value(kCache);
  if (IsNullValue(cache)) return;
  const std::string path = params->AsString(kCachePath);
  const Variant cached = FindValueInObjects(cache, path);
  // Nothing cached means no write to the cache, so a second call for the same path ends here.
  if (IsNullValue(cached)) return;
  // A plain value, or an object without IObject, skips finalization but is still cleared below.
  if (cached.IsInterface())
    if (auto obj = Query<IObject>(cached.AsInterface())) obj->Finalize();
  // The place is set to null rather than removed. This comes after Finalize, so if Finalize
  // throws, the cache still holds the object.
  SetValueInObjects(cache, path, Variant::Null());
}

// ---- Parameter bags -----------------------------------------------------------------------------

void TCreateNewVariables::Perform(IParamValues* params) {
  CheckParams("TCreateNewVariables", params, {});
  // A new object is made on every call; without a source it is returned empty.
  Ptr<IVariables> result = CoVariables::Create();
  if (params->CheckValue(kValuesSource))
    if (auto source = ValueAsItf<IVariables>(params->Get_Value(kValuesSource), "IVariables"))
      result->Assign(source.get());
  params->Set_Value(kResultParam, Variant(result));
}

void TCreateNewParamValues::Perform(IParamValues* params) {
  CheckParams("TCreateNewParamValues", params, {});
  // The source may be a bag or a variables object, and the names, when given, limit what is
  // copied. With the names "A,B", a source holding A=1, B=2, C=3 gives a bag with A=1 and B=2.
  const Variant sourceValue = params->Get_Value(kValuesSource);
  Ptr<IParamValues> result;
  if (!IsNullValue(sourceValue)) {
    const std::vector<std::string> names = CommaItems(params->AsString(kParamNames));
    const Ptr<IInterface> source = sourceValue.AsInterface();
    // The bag is tried first, so an object offering both interfaces is treated as a bag.
    if (auto bag = Query<IParamValues>(source)) {
      if (names.empty()) {
        result = bag->CloneBag();
      } else {
        result = NewParams();
        for (const auto& n : names) result->Set_Value(n, bag->Get_Value(n));
      }
    } else if (auto vars = Query<IVariables>(source)) {
      result = NewParams();
      if (names.empty()) {
        const int count = vars->Count();
        for (int i = 0; i < count; ++i) result->Set_Value(vars->NameAt(i), vars->ValueAt(i));
      } else {
        for (const auto& n : names) result->Set_Value(n, vars->Value(n));
      }
    }
  }
  // Covers both no source and a source of some other kind: the caller gets an empty bag, not an
  // error.
  if (!result) result = NewParams();
  params->Set_Value(kResultParam, Variant(result));
}

void TStringsIteratorController::Perform(IParamValues* params) {
  CheckParams("TStringsIteratorController", params, {kStrings, kHandler, kStringParamName});
  // One handler serves all the items, so state it keeps in itself carries over from one item to
  // the next.
  Ptr<IController> handler = CreateController(params->AsString(kHandler));
  Ptr<IParamValues> bag;
  if (params->CheckValue(kParams)) bag = ValueAsItf<IParamValues>(params->Get_Value(kParams), "IParamValues");
  // A bag given in "Параметры" is used directly, not cloned: the handler's changes reach the
  // caller, and the string entry keeps the last item afterwards.
  if (!bag) bag = NewParams();
  const std::string paramName = params->AsString(kStringParamName);
  // The text is split once, before the first call, so a handler cannot alter the list being
  // walked. "a,b" gives two calls, an empty text none.
  for (const auto& item : CommaItems(params->AsString(kStrings))) {
    bag->SetAsString(paramName, item);
    // What the handler writes stays in the bag for the next item, which lets it accumulate a
    // result. An exception ends the loop, and the remaining items are not handled.
    handler->Perform(bag.get());
  }
}

// ---- TVariablesFactory --------------------------------------------------------------------------

bool TVariablesFactory::ClassSupported(const std::string& className) { return SameText(className, name_); }

Ptr<IInterface> TVariablesFactory::CreateObject(const std::string&, IParamValues*) {
  // Both arguments are ignored: each call gives a new, unfilled variables object.
  return Ptr<IInterface>(CoVariables::Create());
}

// ---- Registration -------------------------------------------------------------------------------

void InitModule_uControllersStd() {
  TObjectFactory& factory = ObjectFactory();
  factory.RegisterFactory(kVariablesFactoryName, Make<TVariablesFactory>());
  factory.RegisterPrototype(kParamValuesObjectName, Make<TParamValues>());

  // Each controller is registered as an instance made here, under the name constant that callers
  // use to request it.
  RegisterController(kGetObjectControllerName, Make<TObjectSearcher>());
  RegisterController(kCreateObjectControllerName, Make<TCreateObject>());
  RegisterController(kSetObjectControllerName, Make<TSetValueInObject>());
  RegisterController(kSelectorControllerName, Make<TSelectorController>());
  RegisterController(kPipeDefLoaderControllerName, Make<TPipeDefLoaderController>());
  RegisterController(kFinalizeObjectControllerName, Make<TFinalizeObjectController>());
  RegisterController(kExecDravoControllerName, Make<TExecDravoController>());
  RegisterController(kConnectControllerName, Make<TConnectToConnectionPointContoller>());
  RegisterController(kRefreshObjectControllerName, Make<TRefreshObjectContoller>());
  RegisterController(kDestroyInCacheControllerName, Make<TDestroyObjectInCacheController>());
  RegisterController(kCreateVariablesControllerName, Make<TCreateNewVariables>());
  RegisterController(kCreateParamsControllerName, Make<TCreateNewParamValues>());
  RegisterController(kStringsIteratorControllerName, Make<TStringsIteratorController>());
  RegisterController(kNegationControllerName, Make<TBoolNegationConverter>());
  RegisterController(kFireEventControllerName, Make<TFireEventController>());
  RegisterController(kDelayedEventControllerName, Make<TDelayedEventController>());
  RegisterController(kConnectStdCallerControllerName, Make<TConnectStdCallerController>());

  // Registered as a creation function, not an instance: each time it runs it makes a new
  // TDelayedConnection, ignoring the bag passed to it.
  ControllerFactory()->RegisterClass(kDelayedConnectionClassName,
                                     [](IParamValues*) -> Ptr<IInterface> { return Make<TDelayedConnection>(); });
}

}  // namespace vt
