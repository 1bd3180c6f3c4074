#pragma once
// Controllers: the one-operation objects behind every named action, their
// process-wide registry "System.Controllers", the required-parameter check
// and the value-parser controller base.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"

namespace vt {

class TDynamicObjectFactory;

// A named action. Answers go into the same bag, as a rule under "Результат".
struct IController : virtual IInterface {
  virtual void Perform(IParamValues* params) = 0;
};

// Computes a value from a text for an object (formulas, value strings).
struct IValueParser : virtual IInterface {
  virtual void ParseValue(const std::string& text, IInterface* source, Variant& value) = 0;
};

// Converts one value into another (converters of parameter mappings).
struct IValueConverter : virtual IInterface {
  virtual Variant Convert(const Variant& value) = 0;
};

// Name of the controller registry in the object factory.
inline constexpr const char* kControllersFactoryName = "System.Controllers";

// The registry: the named factory "System.Controllers" of the object factory.
// Made (as a TDynamicObjectFactory) on first use when nobody registered one,
// and made again after FreeGlobalVars. Nil only when a factory registered
// under that name is not a TDynamicObjectFactory.
Ptr<TDynamicObjectFactory> ControllerFactory();

// One shared instance handed out for every request of the name.
void RegisterController(const std::string& name, Ptr<IController> shared);
// A cloneable prototype: every request gets a fresh copy.
void RegisterControllerPrototype(const std::string& name, Ptr<IObject> prototype);
bool UnregisterController(const std::string& name);
// True when the registry itself knows the name (the resolver is not asked).
bool ControllerRegistered(const std::string& name);

// Builds controllers for names the registry does not know (pipelines and
// script controllers from their descriptions); nil when it cannot.
using TControllerResolver = std::function<Ptr<IController>(const std::string& name)>;
void SetControllerResolver(TControllerResolver resolver);

// The controller of a name: the registered instance or a copy of the
// registered prototype, else what the resolver builds; raises
// EControllerNotRegistered otherwise. Names are compared ignoring case.
Ptr<IController> CreateController(const std::string& name);

// Raises ERequiredParamMissing ("place: не задан обязательный параметр
// "name"") for the first name the bag does not hold. A present entry with a
// null value counts as present; empty names are skipped.
void CheckRequiredParams(const std::string& place, IParamValues* params, const std::vector<std::string>& names);

// True when the bag holds the entry with a value (Null and Empty count as
// absent).
inline bool ParamPresent(IParamValues* params, const char* name) {
  return params->CheckValue(name) && !params->Get_Value(name).IsClear();
}

// The interface T of a value; a value without it fails as a failed interface
// cast ("Объект не поддерживает интерфейс " and what). With interfaceOnly a
// value that holds no interface at all fails the same way (else its own
// conversion error is raised).
template <class T>
Ptr<T> ItfCast(const Variant& v, const char* what, bool interfaceOnly = false) {
  Ptr<T> p = (!interfaceOnly || v.IsInterface()) ? v.AsItf<T>() : nullptr;
  if (!p) throw EVariantTypeCast("", "", std::string("Объект не поддерживает интерфейс ") + what);
  return p;
}

// Bag names of the value-parser convention.
inline constexpr const char* kParserValueParam = "Значение";
inline constexpr const char* kParserSourceParam = "ИсходныйОбъект";
inline constexpr const char* kResultParam = "Результат";

// A value parser that is also a controller: Perform reads the text from
// "Значение" and the object from "ИсходныйОбъект" (absent: none), calls
// ParseValue and writes the answer under "Результат".
class TAbstractValueParserController : public TBaseObject, public virtual IController, public virtual IValueParser {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
