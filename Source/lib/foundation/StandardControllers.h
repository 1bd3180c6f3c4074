#pragma once
// The general-purpose controllers that descriptions and scripts use to glue
// objects together: reading and writing values at object paths, creating
// objects and parameter bags, choosing between two values, negating a value,
// running a controller for every item of a list, finalizing, refreshing and
// uncaching objects. InitModule_uControllersStd registers them (and the
// standard controllers of the neighbouring units: script runs, connections,
// events) by name in "System.Controllers", one shared instance per name.
//
// Every controller checks its required entries first (CheckRequiredParams
// with its class name): a missing one raises ERequiredParamMissing and
// nothing is written. The instances keep no state between calls.

#include <string>
#include <vector>

#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

// ---- Registered names ---------------------------------------------------------------------------

inline constexpr const char* kVariablesFactoryName = "КоллекцияПараметровКом";
inline constexpr const char* kParamValuesObjectName = "КоллекцияПараметров";

inline constexpr const char* kGetObjectControllerName = "Платформа.ПолучитьОбъект";
inline constexpr const char* kCreateObjectControllerName = "Платформа.СоздатьОбъект";
inline constexpr const char* kSetObjectControllerName = "Платформа.ЗаписатьОбъект";
inline constexpr const char* kSelectorControllerName = "Платформа.Селектор";
inline constexpr const char* kFinalizeObjectControllerName = "Платформа.ФинализироватьОбъект";
inline constexpr const char* kRefreshObjectControllerName = "Платформа.ОбновитьОбъект";
inline constexpr const char* kDestroyInCacheControllerName = "Платформа.УничтожитьОбъектВКэше";
inline constexpr const char* kCreateVariablesControllerName = "Платформа.СоздатьПараметрыКом";
inline constexpr const char* kCreateParamsControllerName = "Платформа.СоздатьПараметры";
inline constexpr const char* kStringsIteratorControllerName = "Платформа.ОбработатьКаждуюСтрокуВСписке";
inline constexpr const char* kNegationControllerName = "Платформа.КонтроллерОтрицания";
inline constexpr const char* kConnectControllerName = "Платформа.ПодключитьКонтроллер";
inline constexpr const char* kFireEventControllerName = "Платформа.ВызватьСобытиеУОбъекта";
inline constexpr const char* kDelayedEventControllerName = "Платформа.ВыполнитьПодключения";
inline constexpr const char* kConnectStdCallerControllerName = "Платформа.ПодключитьStdCaller";
inline constexpr const char* kDelayedConnectionClassName = "Платформа.Системные.ОтложенноеПодключение";

// ---- Objects at object paths --------------------------------------------------------------------

// "Платформа.ПолучитьОбъект": requires "ИсходныйОбъект" and "Маршрут";
// "Значение" := the value at the path "Маршрут" from "ИсходныйОбъект", read
// through "Аксессор" (an IPropsAccessor) when the bag holds a non-null one.
// As a value parser: the value at the path text from the object.
class TObjectSearcher : public TBaseObject, public virtual IController, public virtual IValueParser {
 public:
  void Perform(IParamValues* params) override;
  void ParseValue(const std::string& text, IInterface* source, Variant& value) override;
};

// "Платформа.ЗаписатьОбъект": requires "ИсходныйОбъект", "Маршрут" and
// "Значение"; writes "Значение" at the path into the object (through
// "Аксессор" when given).
class TSetValueInObject : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.СоздатьОбъект": "Объект" := the object the object factory makes
// under the text "ИмяОбъекта" (with the bag "ПараметрыИнициализации" when
// present; a factory that makes its objects only for an interface is asked
// through CreateObjectByItf), as IObject; a null interface when nothing (or no IObject) was
// made. Raises nothing for unknown names.
class TCreateObject : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---- Values -------------------------------------------------------------------------------------

// "Платформа.Селектор": requires "Условие", "ЗначениеЕслиДа",
// "ЗначениеЕслиНет"; "Результат" := the value of "ЗначениеЕслиДа" when
// "Условие" reads as true, else of "ЗначениеЕслиНет" (the other is not read).
class TSelectorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.КонтроллерОтрицания": as a controller, "Значение" := not
// "Значение" (read and written as booleans). As a converter of parameter
// mappings: the negation of the value (NegateValue).
class TBoolNegationConverter : public TBaseObject, public virtual IController, public virtual IValueConverter {
 public:
  void Perform(IParamValues* params) override;
  Variant Convert(const Variant& value) override;
};

// The negation of a value: logical for booleans (and texts that read as
// "true"/"false"), bitwise for integers (and texts holding an integer);
// null stays null, empty gives -1 (the negation of 0). Other values raise
// EVariantTypeCast.
Variant NegateValue(const Variant& value);

// ---- Object lifetime ----------------------------------------------------------------------------

// "Платформа.ФинализироватьОбъект": requires "Объект"; finalizes it when it
// is not null (an object that is no IObject: the interface cast error).
class TFinalizeObjectController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.ОбновитьОбъект": requires "Объект"; calls Refresh when it is
// an IRefreshable, otherwise does nothing.
class TRefreshObjectContoller : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.УничтожитьОбъектВКэше": requires "Кэш" and "ПутьВКэше". When
// the cache is not null and the value at the path in it is not null, the
// value is finalized (when it is an IObject) and the path set to null.
class TDestroyObjectInCacheController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---- Parameter bags -----------------------------------------------------------------------------

// "Платформа.СоздатьПараметрыКом": "Результат" := a new host variables
// object holding the variables of "ИсточникЗначений" (a host variables
// object) when that is present and not null.
class TCreateNewVariables : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.СоздатьПараметры": "Результат" := a new bag. With a source
// ("ИсточникЗначений", not null) and names (the comma text
// "ИменаПараметров"): the source's value of each name in order. Without
// names: a clone of a source bag, or every variable of a source variables
// object in index order. No source or a source of another kind: empty.
class TCreateNewParamValues : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.ОбработатьКаждуюСтрокуВСписке": requires "Строки",
// "Обработчик", "ИмяПараметраСтроки". The controller named "Обработчик" is
// created first (unknown: EControllerNotRegistered before any item); then,
// for each item of the comma text "Строки" in order, the text entry
// "ИмяПараметраСтроки" of the bag "Параметры" (a new empty bag when absent
// or null) is set to the item and the controller performed with that bag.
// The same bag serves every item.
class TStringsIteratorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---- Object creators ----------------------------------------------------------------------------

// Makes host variables objects: the object factory's
// "КоллекцияПараметровКом" hands out a new CoVariables object per creation.
// It answers ClassSupported only for the name it serves (given when made),
// so that names nobody registered stay unknown to the object factory.
class TVariablesFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  explicit TVariablesFactory(std::string name = kVariablesFactoryName) : name_(std::move(name)) {}
  bool ClassSupported(const std::string& className) override;
  // A new variables object; the bag is not used.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {name_}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }

 private:
  std::string name_;
};

// Registers, in this order: the factory "КоллекцияПараметровКом"; the
// parameter bag "КоллекцияПараметров" (a prototype: every creation makes a
// new empty bag); in "System.Controllers" one shared instance per standard
// controller name; and the class "Платформа.Системные.ОтложенноеПодключение"
// (a new delayed connection per creation).
void InitModule_uControllersStd();

}  // namespace vt
