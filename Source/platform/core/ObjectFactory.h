#pragma once
// The process-wide object factory: named factories, named objects,
// prototypes and creation of objects by class name.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/ParamValues.h"

namespace vt {

// A named factory of the object factory.
struct IObjectFactory : virtual IInterface {
  virtual bool ClassSupported(const std::string& className) = 0;
  // The new (or shared) object for the name; nil when the factory cannot
  // make it.
  virtual Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) = 0;
  virtual std::vector<std::string> GetSupportedClassNames() = 0;
  // Object of a name the factory does not register itself ("Caption.rest"
  // reaches here with the rest); nil when none.
  virtual Ptr<IInterface> GetChild(const std::string& name) = 0;

  // Creates and asks for interface T; false (and out nil) when nothing was
  // made or the object lacks T.
  template <class T>
  bool CreateObjectGetItf(const std::string& className, Ptr<T>& out, IParamValues* params = nullptr) {
    out = Query<T>(CreateObject(className, params));
    return static_cast<bool>(out);
  }
};

// Replacement of component names and customization of created objects,
// installed into the object factory by the layers manager.
struct IComponentCustomization : virtual IInterface {
  // The class name to create in place of className (className itself when
  // nothing replaces it).
  virtual std::string ReplaceClassName(const std::string& className) = 0;
  virtual void Customize(const std::string& className, IInterface* obj, IParamValues* params) = 0;
};

using TCreator = std::function<Ptr<IInterface>(IParamValues* params)>;

// Registration side of a factory of registered names: a name with a creator
// (new object per creation), a shared instance, or a prototype copied on
// request. Registering a name again replaces it.
struct IClassRegistrator : virtual IInterface {
  virtual void RegisterClass(const std::string& className, TCreator creator) = 0;
  virtual void RegisterInstance(const std::string& className, Ptr<IInterface> instance) = 0;
  virtual void RegisterPrototype(const std::string& className, Ptr<IObject> prototype) = 0;
  virtual bool Unregister(const std::string& className) = 0;
};

// A factory of registered names as the registration routines see it.
struct IDynamicObjectFactory : virtual IObjectFactory {
  virtual Ptr<IClassRegistrator> GetClassRegistrator() = 0;
  // A registered name, else GetChild; nil when neither answers.
  virtual Ptr<IInterface> FindChild(const std::string& name) = 0;
};

class TClassFactory;

// Factory of registered names: each name with a creator (new object per
// creation), a shared instance, a prototype copied on request, or a class of
// a kind made by the kind's class factory bound to that class.
class TDynamicObjectFactory : public TBaseObject,
                              public virtual IDynamicObjectFactory,
                              public virtual IClassRegistrator {
 public:
  void RegisterClass(const std::string& className, TCreator creator) override;
  void RegisterInstance(const std::string& className, Ptr<IInterface> instance) override;
  void RegisterPrototype(const std::string& className, Ptr<IObject> prototype) override;
  bool Unregister(const std::string& className) override;
  Ptr<IClassRegistrator> GetClassRegistrator() override { return Ptr<IClassRegistrator>(this); }

  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override { return nullptr; }
  // The registered names in order with the way each is registered: Kind
  // "class" (a creator, a new object per creation), "instance" (one shared
  // object), "prototype" (a copy per creation) or, for a class of a kind,
  // that kind ("TControl", "TControlView"); ClassName is the instance's or
  // the prototype's class or the class a kind's name is bound to (empty for
  // a creator).
  struct TRegisteredName {
    std::string Name, Kind, ClassName;
  };
  std::vector<TRegisteredName> GetRegisteredNames();
  // A registered name, else GetChild.
  Ptr<IInterface> FindChild(const std::string& name) override;

  // A class factory that stands for the kind of classes named by its
  // RootClass (a later one of the same kind replaces it).
  void RegisterClassFactory(Ptr<TClassFactory> kindFactory);
  // Registers name as made by the kind's class factory bound to className
  // (its SelfCopy). Raises EClassNotSupported when no factory stands for the
  // kind or the kind has no class of that name.
  void RegisterClassOfKind(const std::string& name, const std::string& kind, const std::string& className);

 protected:
  void DoFinalize() override;

 private:
  struct Entry {
    std::string name;
    TCreator creator;
    Ptr<IInterface> instance;
    Ptr<IObject> prototype;
    Ptr<IObjectFactory> factory = nullptr;
  };
  Entry* find(const std::string& className);
  // Adds the entry, or replaces the one of the same name in any case.
  void put(Entry e);
  std::vector<Entry> entries_;  // in order of registration
  // The position in entries_ of each name, folded once at registration:
  // names equal but for case are one name.
  std::unordered_map<std::string, std::size_t> byFolded_;
  std::vector<Ptr<TClassFactory>> kinds_;
};

// Answers one given object for every name it is asked.
class TSingletoneBasedFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  // With owned true the object is finalized together with the factory.
  explicit TSingletoneBasedFactory(Ptr<IInterface> instance, bool owned = false)
      : instance_(std::move(instance)), owned_(owned) {}
  bool ClassSupported(const std::string&) override { return static_cast<bool>(instance_); }
  Ptr<IInterface> CreateObject(const std::string&, IParamValues*) override { return instance_; }
  std::vector<std::string> GetSupportedClassNames() override { return {}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  Ptr<IInterface> Instance() const { return instance_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IInterface> instance_;
  bool owned_;
};

// Creates a new object of one class per request, passing the bag. A class
// factory may also stand for a kind of classes: RootClass names the kind and
// SelfCopy makes a factory of the same kind bound to one class of it (one
// class per copy).
class TClassFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  TClassFactory(std::string className, TCreator creator)
      : className_(std::move(className)), creator_(std::move(creator)) {}
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {className_}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
  // The kind of classes the factory stands for; empty for a factory of one
  // class only.
  virtual std::string RootClass() const { return {}; }
  // A factory of this kind bound to className; nil when the kind has no
  // class of that name.
  virtual Ptr<TClassFactory> SelfCopy(const std::string& className) const;
  // The class the factory is bound to (empty for an unbound kind factory).
  const std::string& BoundClass() const { return className_; }

 private:
  std::string className_;
  TCreator creator_;
};

class TObjectFactory {
 public:
  // Named factories.
  void RegisterFactory(const std::string& name, Ptr<IObjectFactory> factory, const std::string& caption = "");
  // Gives a factory a caption (a second call adds a second caption).
  void SetFactoryCaption(const std::string& name, const std::string& caption);
  bool UnregisterFactory(const std::string& name);
  Ptr<IObjectFactory> GetFactory(const std::string& name) const;  // nil when absent
  template <class T>
  Ptr<T> GetFactoryAs(const std::string& name) const {
    return Query<T>(GetFactory(name));
  }
  std::vector<std::string> GetFactoryNames() const;
  // A class name served by a named factory.
  void RegisterClassName(const std::string& className, const std::string& factoryName);
  void UnregisterClassName(const std::string& className);

  // Named process-wide objects. Owned objects are finalized when they are
  // unregistered or the factory is reset.
  void RegisterObject(const std::string& name, Ptr<IInterface> obj, bool owned = true);
  bool UnregisterObject(const std::string& name);
  // The names of the named objects, as registered, in registration order.
  std::vector<std::string> GetObjectNames() const;
  // The object of the name, or of "Caption.rest" through that factory's
  // GetChild; nil when absent. Never raises.
  Ptr<IInterface> GetObject(const std::string& name) const;
  template <class T>
  Ptr<T> GetObjectAs(const std::string& name) const {
    return Query<T>(GetObject(name));
  }

  // Prototypes: CreateObject answers a clone.
  void RegisterPrototype(const std::string& name, Ptr<IObject> prototype);
  bool UnregisterPrototype(const std::string& name);

  // Creates an object by class name: the customization's replacement of the
  // name first; then a prototype (cloned), the factory the class name is
  // registered for, the factory registered under the name itself, the
  // factories whose ClassSupported answers (registration order; a singleton
  // factory answers only under its own name), "Caption.rest" through that
  // factory's GetChild. The customization's Customize sees every object
  // made. Nil when nobody can.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params = nullptr);
  // Creates and asks for interface T; false (and out nil) when nothing was
  // made or the object lacks T.
  template <class T>
  bool CreateObjectGetItf(const std::string& className, Ptr<T>& out, IParamValues* params = nullptr) {
    out = Query<T>(CreateObject(className, params));
    return static_cast<bool>(out);
  }
  bool ClassSupported(const std::string& className) const;

  // Component customization (optional extension).
  void SetCustomization(Ptr<IComponentCustomization> customization);
  Ptr<IComponentCustomization> GetCustomization() const;

  // Refresh: every factory and named object that is IRefreshable (the
  // customization too), then the refresh handlers in order of registration.
  int AddRefreshHandler(std::function<void()> handler);
  void RemoveRefreshHandler(int id);
  void Refresh();

  // Drops everything: owned objects and the named factories are finalized.
  void Reset();

  struct Impl;
  TObjectFactory();
  ~TObjectFactory();
  TObjectFactory(const TObjectFactory&) = delete;
  TObjectFactory& operator=(const TObjectFactory&) = delete;

 private:
  Impl* impl_;
};

TObjectFactory& ObjectFactory();

// System properties: texts by name, empty when unset.
namespace SystemProperties {
std::string Get(const std::string& name);
void Set(const std::string& name, const std::string& value);
bool Has(const std::string& name);
void Clear();
// A number that changes whenever a property is set or the properties are
// cleared: what was worked out from them holds while it stays the same.
std::uint64_t Changes();
}  // namespace SystemProperties

// Contextual properties: values by name that may differ per context. A
// context is a context name (a text), or an object of named values
// (IParamValues) that names its context by its text value "Контекст"; any
// other context, and none, names no context ("").
using TContextualValues = std::vector<std::pair<std::string, Variant>>;

// A source of contextual properties: a value by name and context.
struct IContextualPropertiesSource : virtual IInterface {
  virtual bool Lookup(const std::string& name, const Variant& context, Variant& value) = 0;
  virtual void Refresh() {}
  // Every property the source answers within the context, name -> value
  // (a source that cannot list answers none).
  virtual TContextualValues List(const Variant& context) {
    (void)context;
    return {};
  }
};

namespace ContextualProperties {
void AddSource(Ptr<IContextualPropertiesSource> source);
void RemoveSource(IContextualPropertiesSource* source);
// The context name of a context (see above).
std::string ContextName(const Variant& context);
// A value set within the context's name comes first, then one set without
// context, then the sources in order of addition (the first answer wins),
// else the default.
Variant Lookup(const std::string& name, const Variant& context, const Variant& defaultValue = Variant());
// Sets the value within the context's name (no context: for every
// context). Set values are the service's own: they stay over Refresh and
// go with Clear.
void Set(const std::string& name, const Variant& context, const Variant& value);
// Every property known within the context, each with the value Lookup
// gives it, in the order the names were first met (sources first, in
// order, then set values). Names are compared ignoring case.
TContextualValues List(const Variant& context);
void Refresh();
void Clear();
}  // namespace ContextualProperties

// The process-wide contextual-properties service as one object (what a
// script holds): the operations of ContextualProperties.
struct IContextualParams : virtual IInterface {
  virtual Variant GetValue(const std::string& name, const Variant& context, const Variant& defaultValue) = 0;
  virtual void SetValue(const std::string& name, const Variant& context, const Variant& value) = 0;
  virtual TContextualValues GetValues(const Variant& context) = 0;
  virtual void Refresh() = 0;
};
Ptr<IContextualParams> ContextualParamsService();

}  // namespace vt
