#include "platform/itf/Controller.h"

#include <mutex>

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
  if (auto f = ObjectFactory().GetFactory(kControllersFactoryName)) {
    // Each object is asked for its controller once: the query is a cast
    // across the classes of the object, dearer than the lookup of the name.
    Ptr<IController> c;
    try {
      Ptr<IInterface> obj = f->CreateObject(name, nullptr);
      c = Query<IController>(obj);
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
