#include "platform/itf/Controller.h"

#include <array>
#include <mutex>
#include <typeinfo>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

namespace {

struct RegistryState {
  std::mutex mu;
  TControllerResolver resolver;
};

RegistryState& State() {
  static RegistryState* s = [] {
    auto* st = new RegistryState;  // never destroyed: resets may run at exit
    RegisterGlobalReset([st] {
      std::lock_guard<std::mutex> g(st->mu);
      st->resolver = nullptr;
    });
    return st;
  }();
  return *s;
}

TControllerResolver CurrentResolver() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return s.resolver;
}

Ptr<TDynamicObjectFactory> RequireFactory(const char* method) {
  auto f = ControllerFactory();
  if (!f)
    throw EBaseException("ControllerFactory", method,
                         std::string("фабрика \"") + kControllersFactoryName + "\" не поддерживает регистрацию контроллеров");
  return f;
}

// The registry's name as a string made once (each lookup would make one).
const std::string& ControllersFactoryName() {
  static const std::string* name = new std::string(kControllersFactoryName);
  return *name;
}

// The object as a controller. The cast across the classes of an object
// costs more than finding it by name; for objects of one class it always
// lands at the same distance from the object, kept per class for the
// classes a thread met last.
Ptr<IController> AsController(IInterface* object) {
  if (!object) return nullptr;
  struct TCast {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool controller = false;
  };
  constexpr std::size_t kCasts = 8;
  thread_local std::array<TCast, kCasts> casts;
  thread_local std::size_t next = 0;
  const std::type_info* type = &typeid(*object);
  char* at = reinterpret_cast<char*>(object);
  for (const TCast& c : casts)
    if (c.type == type) return c.controller ? Ptr<IController>(reinterpret_cast<IController*>(at + c.offset)) : nullptr;
  IController* controller = dynamic_cast<IController*>(object);
  casts[next++ % kCasts] = {type, controller ? reinterpret_cast<char*>(controller) - at : 0, controller != nullptr};
  return Ptr<IController>(controller);
}

}  // namespace

Ptr<TDynamicObjectFactory> ControllerFactory() {
  State();  // the resolver reset is registered before the factory is used
  auto existing = ObjectFactory().GetFactory(kControllersFactoryName);
  if (existing) return Query<TDynamicObjectFactory>(existing);
  auto made = Make<TDynamicObjectFactory>();
  ObjectFactory().RegisterFactory(kControllersFactoryName, made);
  return made;
}

void RegisterController(const std::string& name, Ptr<IController> shared) {
  if (!shared) throw EIllegalArgumentException("", "RegisterController", "контроллер \"" + name + "\" не задан");
  RequireFactory("RegisterController")->RegisterInstance(name, shared);
}

void RegisterControllerPrototype(const std::string& name, Ptr<IObject> prototype) {
  if (!prototype || !Query<IController>(prototype))
    throw EIllegalArgumentException("", "RegisterControllerPrototype",
                                    "прототип контроллера \"" + name + "\" не задан или не является контроллером");
  RequireFactory("RegisterControllerPrototype")->RegisterPrototype(name, prototype);
}

bool UnregisterController(const std::string& name) {
  auto f = ControllerFactory();
  return f ? f->Unregister(name) : false;
}

bool ControllerRegistered(const std::string& name) {
  auto f = ObjectFactory().GetFactory(kControllersFactoryName);
  return f && f->ClassSupported(name);
}

void SetControllerResolver(TControllerResolver resolver) {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  s.resolver = std::move(resolver);
}

Ptr<IController> CreateController(const std::string& name) {
  State();
  if (auto f = ObjectFactory().GetFactory(ControllersFactoryName())) {
    // Each object is asked for its controller once.
    Ptr<IController> c;
    try {
      Ptr<IInterface> obj = f->CreateObject(name, nullptr);
      c = AsController(obj.get());
      // Names the factory does not register itself (built from
      // descriptions): the object itself or a child factory making it.
      if (!c) {
        if (!obj) obj = f->GetChild(name);
        c = Query<IController>(obj);
        if (!c)
          if (auto child = Query<IObjectFactory>(obj)) c = Query<IController>(child->CreateObject(name, nullptr));
      }
    } catch (const EClassNotSupported& e) {
      // The factory's own "unknown name"; errors about other names (a step
      // of a pipeline being built, say) pass on.
      if (e.ClassName() != name) throw;
      c = nullptr;
    }
    if (c) return c;
  }
  if (auto resolver = CurrentResolver())
    if (auto c = resolver(name)) return c;
  throw EControllerNotRegistered(name);
}

void CheckRequiredParams(const std::string& place, IParamValues* params, const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (!n.empty() && (!params || !params->CheckValue(n)))
      throw ERequiredParamMissing(place, "", "не задан обязательный параметр \"" + n + "\"");
}

void TAbstractValueParserController::Perform(IParamValues* params) {
  if (!params) return;
  std::string text = params->AsString(kParserValueParam);
  Ptr<IInterface> source;
  if (params->CheckValue(kParserSourceParam)) source = params->AsInterface(kParserSourceParam);
  Variant value;
  ParseValue(text, source.get(), value);
  params->Set_Value(kResultParam, value);
}

}  // namespace vt
