#pragma once
// User interfaces (screens) and the named controllers that create, place,
// remove, notify and inspect them.
//
// TStdUserInterface wraps any view; TDeclaredUserInterface is built from a
// description of "Платформа.Интерфейсы.ОписаниеИнтерфейсов": its view by
// name, its inner objects (object-cache filler), its own settings and its
// init pipeline, all while the view's control sits on "FictiveForm"; last
// "Платформа.Слои.Права.ПроверитьПраваГруппНаОперации" (when registered)
// hides and disables the controls its user may not use.
//
// Controllers (one shared instance each in "System.Controllers"):
//   "Платформа.Интерфейсы.СоздатьИВыложитьИнтерфейс"       ИмяИнтерфейса, Подложка,
//       [СвойстваРаскладки], [Кэш], [ПараметрыИнициализации] -> Интерфейс
//   "Платформа.Интерфейсы.УдалитьИнтерфейс"                Владелец, Подложка, ПутьКИнтерфейсу
//   "Платформа.Интерфейсы.ВыложитьИнтерфейс"               Интерфейс, Подложка, [СвойстваРаскладки]
//   "Платформа.Интерфейсы.УбратьИнтерфейс"                 Подложка, Интерфейс (may be Null)
//   "Платформа.Интерфейсы.УведомитьИнтерфейсОбИзменении"   Интерфейс
//   "Платформа.Интерфейсы.ПоказатьСтруктуруИнтерфейса"     Интерфейс
//   "Платформа.Интерфейсы.ПоказатьСвойстваОбъекта"         [ТипВыбора] (1), Объект (required with 1)

#include <string>

#include "lib/foundation/ObjectCache.h"
#include "lib/screens/UserInterfacesDef.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TStdUserInterface : public TEventedObject,
                          public virtual IUserInterface,
                          public virtual IRefreshable,
                          public virtual IInternalObjectsOwner {
 public:
  // ownsView: the cache finalizes the view with itself.
  TStdUserInterface(Ptr<IView> view, bool ownsView, IParamValues* initialValues);
  ~TStdUserInterface() override;

  // IUserInterface
  Ptr<IView> Get_View() override { return view_; }
  Variant Get_PropertyValue(const std::string& name) override { return Get_PropValue(name); }
  void Set_PropertyValue(const std::string& name, const Variant& value) override { Set_PropValue(name, value); }
  void Install(TWinControl* parent, TAlign align) override;
  void InstallToLayout(const Ptr<ILayoutContainer>& container, const std::string& layoutProps) override;
  void Uninstall(const Ptr<ILayoutContainer>& container) override;
  int ShowModal(const std::string& caption) override;
  void Notify() override;
  void Init(IParamValues* values) override;
  // IRefreshable
  void Refresh() override;
  // Whether the screen holds unsaved changes: the save button's
  // "ЕстьИзменения", else the screens of "Связь.Кэш[КэшИнтерфейсов]", else
  // the handlers of "ПолучитьНаличиеИзменений"; a false answer asks
  // "Модель.ЕстьИзменения" last. A probe that fails counts as no answer
  // (logged as a warning).
  bool UpdatesPending();
  // The view's layout control; raises when there is no view or it has none.
  Ptr<ILayoutControl> GetViewControl();
  // IInternalObjectsOwner
  Ptr<IList> GetInternalObjects() override;
  std::string GetInternalObjectsName() override;

  Ptr<IObjectCache> Cache() const { return cache_; }

  // Every name is a value of the cache; "ЕстьИзменения" reads UpdatesPending.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;
  void FireUi(const char* event);
  // Drops the cache; its entry of this screen is forgotten first.
  void dropCache();
  // The cache stops answering this screen (first thing a destructor does:
  // nothing may count a screen that is being destroyed).
  void forgetSelf();

  Ptr<IView> view_;
  Ptr<IObjectCache> cache_;
};

class TDeclaredUserInterface : public TStdUserInterface {
 public:
  // Builds the screen of the description; raises "Представление с именем
  // "V" не зарегистрировано" when its view cannot be made and "Не задано
  // представление интерфейса "N"" when the description names no view.
  static Ptr<TDeclaredUserInterface> New(const Ptr<IUserInterfaceDef>& def, IParamValues* initialValues);
  TDeclaredUserInterface(Ptr<IView> view, IParamValues* initialValues) : TStdUserInterface(std::move(view), true, initialValues) {}
  ~TDeclaredUserInterface() override { forgetSelf(); }

  std::string Name() const { return name_; }
  // The connections made while the screen was built.
  Ptr<IList> Connections() const { return connections_; }

 protected:
  void DoFinalize() override;

 private:
  void Build(const Ptr<IUserInterfaceDef>& def);
  Ptr<IList> connections_;
  std::string name_;
};

// The hidden form "FictiveForm" (nil when it is not registered).
TWinControl* FictiveFormOfFactory();

// Controller names.
inline constexpr const char* kCreateAndInstallInterfaceName = "Платформа.Интерфейсы.СоздатьИВыложитьИнтерфейс";
inline constexpr const char* kUninstallAndFreeInterfaceName = "Платформа.Интерфейсы.УдалитьИнтерфейс";
inline constexpr const char* kInstallInterfaceName = "Платформа.Интерфейсы.ВыложитьИнтерфейс";
inline constexpr const char* kUninstallInterfaceName = "Платформа.Интерфейсы.УбратьИнтерфейс";
inline constexpr const char* kNotifyInterfaceName = "Платформа.Интерфейсы.УведомитьИнтерфейсОбИзменении";
inline constexpr const char* kShowComponentsListName = "Платформа.Интерфейсы.ПоказатьСтруктуруИнтерфейса";
inline constexpr const char* kShowPropertyTreeName = "Платформа.Интерфейсы.ПоказатьСвойстваОбъекта";

class TCreateAndInstallInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TUninstallAndFreeInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TInstallInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TUninstallInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TNotifyUserInterface : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The developer dialogs behind the two inspection controllers. The
// administration tools register their forms here; without them the
// controllers refuse with a message naming the missing dialog.
struct IDeveloperDialogs : virtual IInterface {
  // "Структура интерфейса" over the objects (IObject); answers the modal
  // result.
  virtual int ShowComponentsList(const Ptr<IList>& objects) = 0;
  // "Свойства объекта" with the selection mode and the root object (nil:
  // none).
  virtual int ShowPropertyTree(int selectionMode, const Ptr<IObject>& root) = 0;
};
void SetDeveloperDialogs(Ptr<IDeveloperDialogs> dialogs);
Ptr<IDeveloperDialogs> DeveloperDialogs();

class TShowComponentsListController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TShowPropertyTreeController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uUserInterfacesStd();

}  // namespace vt
