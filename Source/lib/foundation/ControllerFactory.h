#pragma once
// The controller factory: the named factory "System.Controllers" of the
// object factory. Names registered by code answer their registration; any
// other name is looked up in the controller descriptions
// ("Платформа.Контроллеры.ОписаниеКонтроллеров") and built from its
// description: a pipeline (built once, then shared until Refresh) or a
// script controller (shared while its description asks the same).

#include <string>
#include <vector>

#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IControllerFactory : virtual IInterface {
  // The controller of the name; EControllerNotRegistered when there is none.
  virtual Ptr<IController> CreateController(const std::string& name) = 0;
};

// A factory whose objects are described by the records of a layer.
struct ILayerBasedFactory : virtual IInterface {
  // "АлиасСлоя": the alias of the describing layer.
  virtual std::string Get_LayerAlias() = 0;
  // "ИмяПоляИдентификатора": the column that names an object.
  virtual std::string Get_IdentFieldName() = 0;
};

inline constexpr const char* kControllersFactoryCaption = "Контроллеры";

class TControllerFactory : public TDynamicObjectFactory,
                           public virtual IControllerFactory,
                           public virtual IRefreshable,
                           public virtual ILayerBasedFactory {
 public:
  // A registered name, else a described one (GetChild).
  Ptr<IController> CreateController(const std::string& name) override;

  // The object of a registered name; else the factory of a described
  // controller: a pipeline is built, registered under the name and shared
  // from then on; a script controller is not registered: the one built for
  // the description's name, outputs and trace serves while they stay the
  // same and no one changed its outputs or trace (else one is built anew).
  // Raises EClassNotSupported (name) when the name is described nowhere
  // (or described as neither); errors of building a pipeline pass and
  // nothing is registered.
  Ptr<IInterface> GetChild(const std::string& name) override;
  // The registered names, then the names of every description in list
  // order.
  std::vector<std::string> GetSupportedClassNames() override;
  // Forgets the pipelines built from descriptions (names registered by
  // code since under such a name stay); their next request reads the
  // description again.
  void Refresh() override;

  std::string Get_LayerAlias() override;
  std::string Get_IdentFieldName() override;

  // Names registered by building pipelines, in the order they were built.
  const std::vector<std::string>& BuiltPipelineNames() const { return built_; }
  // Takes over the names another factory registers: each answers what the
  // other factory answers for it (a shared instance stays shared).
  void AdoptRegistrations(const Ptr<IObjectFactory>& other);

  // Registering a name by code takes it over from a built pipeline.
  void RegisterClass(const std::string& className, TCreator creator) override;
  void RegisterInstance(const std::string& className, Ptr<IInterface> instance) override;
  void RegisterPrototype(const std::string& className, Ptr<IObject> prototype) override;
  bool Unregister(const std::string& className) override;

 protected:
  void DoFinalize() override;

 private:
  void forgetBuilt(const std::string& name);
  Ptr<IController> describedController(const std::string& name, const std::vector<std::string>& outputs,
                                       bool trace);
  struct TDescribed {
    std::string Name;
    std::vector<std::string> Outputs;
    bool Trace = false;
    Ptr<IController> Controller;
  };
  std::vector<TDescribed> described_;  // script controllers built from descriptions
  std::vector<std::string> built_;
  std::vector<std::string> building_;  // pipelines being built (guards recursion)
};

// Makes "System.Controllers" a TControllerFactory (keeping what was
// registered in the factory it replaces) and sets the platform's controller
// resolver, so that CreateController finds described names whichever
// factory holds the name. Answers the factory.
Ptr<TControllerFactory> InstallControllerFactory();

// The TControllerFactory registered as "System.Controllers" (nil when the
// name holds another factory or none).
Ptr<TControllerFactory> RegisteredControllerFactory();

}  // namespace vt
