#pragma once
// User-interface descriptions: the layer "Платформа.Интерфейсы.ОписаниеИнтерфейсов"
// read as entities (one row per screen, its details linked by
// "ИДЗаголовка"), the factories "System.UserInterfaces" (screens by their
// description name) and "System.KelvWorkplaces" (workplace descriptions of
// the remote-workplace edition), the lookup of the listener rows described
// for an inner object of a screen and the controller that connects them.
//
// The detail rows are read by the component entities of the foundation:
// the record answers IComponentSettingsDef for its own property values,
// listeners and aspects.

#include <string>

#include "lib/foundation/CoreEntities.h"
#include "lib/screens/ScreensItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kUserInterfacesAlias = "Платформа.Интерфейсы.ОписаниеИнтерфейсов";
inline constexpr const char* kKelvWorkplacesAlias = "Платформа.Интерфейсы.РабочиеМеста.ОписаниеРабочихМестКельв";
inline constexpr const char* kUiViewDefsAlias = "Платформа.Представления.ОписаниеПредставлений";
inline constexpr const char* kUiPipelineRowsAlias = "Платформа.Контроллеры.Конвейеры.ОписаниеСтруктурыКонвейера";
inline constexpr const char* kConnectToObjFromItfDefName = "Платформа.Интерфейсы.ПодключитьОбработчикиКОбъектуПоОписанию";

// One described user interface.
struct IUserInterfaceDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // Not supported (ENotImplemented).
  virtual Ptr<IList> Get_ConnectionPoints() = 0;
  // The inner objects (IObjectCompositionDef), kept while their layer is
  // unchanged.
  virtual Ptr<IList> Get_Properties() = 0;
  // The record itself as the settings of the screen.
  virtual Ptr<IComponentSettingsDef> Get_TypeSettings() = 0;
  // The view description (nil when "ИДПредставления" is null and may be);
  // EUnresolvRef when a mandatory reference does not resolve.
  virtual Ptr<IViewDef> Get_View() = 0;
  // Not supported (ENotImplemented).
  virtual void Set_View(const Ptr<IViewDef>& v) = 0;
  // The init pipeline rows (IPipelineControllerDef).
  virtual Ptr<IList> Get_InitPipeline() = 0;
  // The inner objects read anew on every call.
  virtual Ptr<IList> Get_InnerObjects() = 0;
};

class TUserInterfaceDef : public TRecordAdapter,
                          public virtual IUserInterfaceDef,
                          public virtual IComponentSettingsDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> Get_ConnectionPoints() override;
  Ptr<IList> Get_Properties() override;
  Ptr<IComponentSettingsDef> Get_TypeSettings() override { return Ptr<IComponentSettingsDef>(this); }
  Ptr<IViewDef> Get_View() override;
  void Set_View(const Ptr<IViewDef>& v) override;
  Ptr<IList> Get_InitPipeline() override;
  Ptr<IList> Get_InnerObjects() override;
  // IComponentSettingsDef
  Ptr<IList> Get_Listeners() override;
  Ptr<IList> Get_PropValues() override;
  Ptr<IList> Get_AspectList() override;
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }

 protected:
  void DoFinalize() override;

 private:
  // A detail list kept until its layer changes.
  struct Detail {
    Ptr<IList> list;
  };
  Ptr<IList> detail(Detail& d, const char* alias);
  Ptr<IViewDef> view_;
  Detail properties_, pipeline_, propValues_, listeners_, aspects_;
};

class TUserInterfacesDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// The description of a screen name (letter case ignored); nil when none.
Ptr<IUserInterfaceDef> FindUserInterfaceDef(const std::string& name);

// "System.UserInterfaces": declared user interfaces by description name.
class TUserInterfacesFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  // Nil when no description has the name.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  // Description source: layer and name column.
  std::string GetComponentClassName() override { return kUserInterfacesAlias; }
  std::string GetComponentNameAttribute() override { return "Наименование"; }
};

// "System.KelvWorkplaces": lists "ИмяРабочегоМестаКельв", creates by
// "Наименование" (the row itself).
class TKelvWorkplacesFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kKelvWorkplacesAlias; }
  std::string GetComponentNameAttribute() override { return "ИмяРабочегоМестаКельв"; }
};

// The listener rows described for the inner object of a screen
// description (nil when the object has no row or no settings); raises
// "Описание интерфейса с именем "I" не найдено".
Ptr<IList> FindConnectionsDef(const std::string& interfaceName, const std::string& objectName);

// "Платформа.Интерфейсы.ПодключитьОбработчикиКОбъектуПоОписанию".
class TConnectControllersToObjFromItfDef : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uUserInterfacesDef();

}  // namespace vt
