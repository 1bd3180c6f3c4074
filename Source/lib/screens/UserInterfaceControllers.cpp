// The named controllers of user interfaces and their registration.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/UserInterfacesStd.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace {

// An absent parameter becomes an empty string, so callers can pass optional layout properties on
// without a test of their own.
std::string OptionalText(IParamValues* params, const char* name) {
  return ParamPresent(params, name) ? params->Get_Value(name).AsString() : std::string();
}

// The container of "Подложка": the view taken as a layout container.
Ptr<ILayoutContainer> HostContainer(IParamValues* params, bool viewFirst) {
  const Variant v = params->Get_Value("Подложка");
  // The cast result is dropped; the call is there only to check that the value is a view before it
  // is taken as a container.
  if (viewFirst) ItfCast<IView>(v, "IView");
  return ItfCast<ILayoutContainer>(v, "ILayoutContainer");
}

// Gives the focus back to the widget that had it when the dialog opened.
class TFocusKeeper {
 public:
  // focusWidget is asked only when an application object exists; otherwise there is nothing to
  // restore.
  TFocusKeeper() : widget_(QApplication::instance() ? QApplication::focusWidget() : nullptr) {}
  ~TFocusKeeper() {
    // The QPointer is null if the widget was destroyed while the dialog was open, and then the
    // focus is left alone. Being a destructor, this also runs on early returns and exceptions.
    if (widget_) widget_->setFocus();
  }

 private:
  QPointer<QWidget> widget_;
};

Ptr<IDeveloperDialogs>& DialogsSlot() {
  // A function-local static is created on first use, so the slot works even when called during
  // static initialization of another module.
  static Ptr<IDeveloperDialogs> dialogs;
  return dialogs;
}

Ptr<IDeveloperDialogs> RequireDialogs(const char* caption) {
  Ptr<IDeveloperDialogs> d = DialogsSlot();
  // Raises when no dialogs have been set; the caption serves only the message.
  if (!d) throw Exception(std::string("Диалог \"") + caption + "\" недоступен: средства разработчика не загружены");
  return d;
}

}  // namespace

void SetDeveloperDialogs(Ptr<IDeveloperDialogs> dialogs) { DialogsSlot() = std::move(dialogs); }
Ptr<IDeveloperDialogs> DeveloperDialogs() { return DialogsSlot(); }

void TCreateAndInstallInterface::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateAndInstallInterface", params, {"ИмяИнтерфейса", "Подложка"});
  Ptr<ILayoutContainer> container = HostContainer(params, false);
  const std::string name = params->Get_Value("ИмяИнтерфейса").AsString();
  const std::string constraint = OptionalText(params, "СвойстваРаскладки");
  Ptr<IObjectCache> cache = ParamPresent(params, "Кэш") ? params->Get_Value("Кэш").AsItf<IObjectCache>() : nullptr;
  Ptr<IUserInterface> ui;
  // A cached interface is reused by name, and the initialization parameters are then not read. A
  // cached entry that yields no interface raises instead of being replaced by a new one.
  if (cache && cache->Contains(name)) {
    const Variant cached = cache->Get(name);
    if (cached.IsInterface()) ui = cached.AsItf<IUserInterface>();
    if (!ui) throw Exception("Не могу получить интерфейс с именем \"" + name + "\" из кэша");
  } else {
    Ptr<IParamValues> init =
        ParamPresent(params, "ПараметрыИнициализации") ? params->Get_Value("ПараметрыИнициализации").AsItf<IParamValues>() : nullptr;
    if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(name, ui, init.get()))
      throw Exception("Интерфейс с именем \"" + name + "\" не зарегистрирован");
    // Cached only after creation succeeded, so a failed name leaves no entry behind.
    if (cache) cache->Put(name, Variant(ui), true);
  }
  // The result is handed out before installation, so the caller's bag holds the interface even if
  // InstallToLayout raises.
  params->Set_Value("Интерфейс", Variant(ui));
  ui->InstallToLayout(container, constraint);
}

void TUninstallAndFreeInterface::Perform(IParamValues* params) {
  CheckRequiredParams("TUninstallAndFreeInterface", params, {"Владелец", "Подложка", "ПутьКИнтерфейсу"});
  const Variant owner = params->Get_Value("Владелец");
  const std::string path = params->Get_Value("ПутьКИнтерфейсу").AsString();
  Ptr<IUserInterface> ui = FindValueInObjects(owner, path).AsItf<IUserInterface>();
  // With no interface at the path there is nothing to undo, and the owner is not written to.
  if (!ui) return;
  // The order matters: the interface leaves the container while still alive, is then finalized,
  // and last the owner's reference is cleared so that the path no longer leads to a finalized
  // object.
  ui->Uninstall(HostContainer(params, true));
  ui->Finalize();
  SetValueInObjects(owner, path, Variant::Null());
}

void TInstallInterface::Perform(IParamValues* params) {
  CheckRequiredParams("TInstallInterface", params, {"Интерфейс", "Подложка"});
  Ptr<IUserInterface> ui = ItfCast<IUserInterface>(params->Get_Value("Интерфейс"), "IUserInterface");
  ui->InstallToLayout(HostContainer(params, true), OptionalText(params, "СвойстваРаскладки"));
}

void TUninstallInterface::Perform(IParamValues* params) {
  CheckRequiredParams("TUninstallInterface", params, {"Подложка", "Интерфейс"});
  const Variant v = params->Get_Value("Интерфейс");
  // A clear value means nothing is installed, so it ends quietly before the cast.
  if (v.IsClear()) return;
  ItfCast<IUserInterface>(v, "IUserInterface")->Uninstall(HostContainer(params, true));
}

void TNotifyUserInterface::Perform(IParamValues* params) {
  CheckRequiredParams("TNotifyUserInterface", params, {"Интерфейс"});
  ItfCast<IUserInterface>(params->Get_Value("Интерфейс"), "IUserInterface")->Notify();
}

void TShowComponentsListController::Perform(IParamValues* params) {
  CheckRequiredParams("TShowComponentsListController", params, {"Интерфейс"});
  // Created before the dialog opens, so that it records the earlier focus and restores it when
  // Perform ends.
  TFocusKeeper focus;
  Ptr<IDeveloperDialogs> dialogs = RequireDialogs("Структура интерфейса");
  Ptr<IObject> obj = params->Get_Value("Интерфейс").AsItf<IObject>();
  if (!obj) return;
  Ptr<IList> objects;
  // A user interface that owns internal objects shows those; any other object, or an owner that
  // gives no list, is shown as a list of one.
  if (Query<IUserInterface>(obj))
    if (auto owner = Query<IInternalObjectsOwner>(obj)) objects = owner->GetInternalObjects();
  if (!objects) {
    objects = Ptr<IList>(Make<TArrayList>());
    objects->Add(Variant(obj));
  }
  dialogs->ShowComponentsList(objects);
}

void TShowPropertyTreeController::Perform(IParamValues* params) {
  // The mode defaults to 1, the only one that demands "Объект"; in other modes the dialog may
  // receive a null root.
  const int mode = ParamPresent(params, "ТипВыбора") ? params->Get_Value("ТипВыбора").AsInt() : 1;
  if (mode == 1) CheckRequiredParams("TShowPropertyTreeController", params, {"Объект"});
  TFocusKeeper focus;
  Ptr<IDeveloperDialogs> dialogs = RequireDialogs("Свойства объекта");
  Ptr<IObject> root;
  if (ParamPresent(params, "Объект")) {
    const Variant v = params->Get_Value("Объект");
    // An interface value is used as it is, while a string is taken as a name for the factory to
    // create: a text value leads to a new object, not to a lookup of an existing one. Values of
    // other types leave the root null.
    if (v.IsInterface()) {
      root = v.AsItf<IObject>();
    } else if (v.IsString()) {
      const std::string name = v.AsString();
      if (!ObjectFactory().CreateObjectGetItf<IObject>(name, root))
        throw Exception("Невозможно создать объект \"" + name + "\"");
    }
  }
  dialogs->ShowPropertyTree(mode, root);
}

void InitModule_uUserInterfacesStd() {
  // One instance per name is registered here, so Perform should keep its working state in locals,
  // as the methods above do.
  RegisterController(kCreateAndInstallInterfaceName, Make<TCreateAndInstallInterface>());
  RegisterController(kUninstallAndFreeInterfaceName, Make<TUninstallAndFreeInterface>());
  RegisterController(kInstallInterfaceName, Make<TInstallInterface>());
  RegisterController(kUninstallInterfaceName, Make<TUninstallInterface>());
  RegisterController(kNotifyInterfaceName, Make<TNotifyUserInterface>());
  RegisterController(kShowComponentsListName, Make<TShowComponentsListController>());
  RegisterController(kShowPropertyTreeName, Make<TShowPropertyTreeController>());
}

namespace {
// Runs during static initialization and only hands over the routine; the controllers are
// registered when that routine is called. The comma expression just gives the constant a value.
const bool kRoutineSetUserInterfaceControllers = (SetModuleInitRoutine("uUserInterfacesStd", &InitModule_uUserInterfacesStd), true);
}

}  // namespace vt
