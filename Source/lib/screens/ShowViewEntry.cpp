/*
 * Builds views, screens and wizards by name for a host program and lends their controls to its
 * callback. The entry points check their arguments, then work inside WithHostLayersManager, where
 * a factory found in ObjectFactory() makes the object. The result leaves the lambda through rc,
 * captured by reference. A shown view is finalized after the callback returns or throws, so its
 * control is on loan only for that call. Errors caught at the outer level become a text in the
 * caller's buffer and an error code. VtShowNames sends names instead, building some views only to
 * see whether they make a control.
 */
#include "lib/screens/ShowViewEntry.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <set>
#include <string>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/MasterDlg.h"
#include "lib/screens/UserInterfacesDef.h"
#include "lib/screens/ViewDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// Descriptions are looked up here by "Наименование"; whether a row is found is how VtShowScreen
// tells a screen from a bare element.
constexpr const char* kInterfacesAlias = "Платформа.Интерфейсы.ОписаниеИнтерфейсов";

// The initial values of a screen over a layer.
Ptr<IParamValues> LayerScreenValues(const Ptr<ILayer>& layer) {
  Ptr<IParamValues> values = NewParams();
  values->Set_Value("Слой", Variant(Ptr<IInterface>(layer)));
  // A layer without data leaves "НаборДанных" unset; no null entry is stored. The cast goes by way
  // of IObject to fix which base the interface pointer is taken from.
  if (TStaticSet* data = layer->GetData())
    values->Set_Value("НаборДанных", Variant(static_cast<IInterface*>(static_cast<IObject*>(data))));
  return values;
}

// Runs the init pipeline of the user interface described under the view's
// name over a store of its values: "Представление" (the view) and the
// initial values. A name that describes no user interface runs nothing.
// (The user-interface object does the same when it is built; this serves
// the view shown alone.)
void RunScreenInit(const std::string& name, const Ptr<IView>& view, IParamValues* values) {
  auto ui = dynamic_cast<TRecordAdapter*>(FindDescription(kInterfacesAlias, "Наименование", name).get());
  if (!ui) return;
  Ptr<IList> steps = ui->GetDetail(kPipelineRowsAlias, "ИДЗаголовка", ui->Get_AttributeValue("ИД").AsString());
  if (!steps || steps->Count() == 0) return;
  // The steps work on a copy, so "Представление" is not added to the caller's values.
  Ptr<IParamValues> store = values ? values->CloneBag() : NewParams();
  store->Set_Value("Представление", Variant(Ptr<IInterface>(view)));
  auto pipeline = Make<TPipeline2>(steps.get(), Ptr<IInterface>(store));
  Ptr<IParamValues> bag = NewParams();
  pipeline->Perform(bag.get());
  pipeline->Finalize();
}

// The bindings of the elements that show a layer's data: the view's entry
// name in the bag and the registered controller that binds it (the view's
// finalization lets the data go again: the shown control may be gone by
// then).
struct TElementBinding {
  const char* Entry;
  const char* Connect;
};
const TElementBinding* ElementBindingOf(IView* view) {
  // Static, so the returned pointer stays valid after the call. A new kind of data element needs
  // an entry here and a cast below; without them ShowElementOverLayer answers -3 for it.
  static const TElementBinding grid = {"Грид", "Платформа.Слои.Грид.СвязатьСлойСГридом"};
  static const TElementBinding navigator = {"Навигатор", "Платформа.Представления.Навигатор.ПривязкаДанныхКСлою"};
  if (dynamic_cast<TCoolGridView*>(view)) return &grid;
  if (dynamic_cast<TDBNavigatorView*>(view)) return &navigator;
  return nullptr;
}

// A registered element over a layer: the element is built by its name and
// bound to the layer opened on the rows chosen through the element's own
// registered binding; -3 for an element that shows no layer's data.
int ShowElementOverLayer(TLayersManager& manager, const Ptr<IObjectFactory>& views, const std::string& name,
                         const std::string& layerAlias, const std::vector<std::string>& whereFields,
                         const std::vector<std::string>& whereValues, VtViewCallback callback, void* context) {
  Ptr<IView> view = Query<IView>(views->CreateObject(name, nullptr));
  auto vc = Query<IViewControl>(view);
  if (!view || !vc || !vc->Get_Control()) throw Exception(std::string("представление не создано: ") + name);
  auto finalize = [&] {
    if (auto o = Query<IObject>(view)) o->Finalize();
  };
  const TElementBinding* binding = ElementBindingOf(view.get());
  // Decided before OpenLayerWhere, so the layer is not opened for an element that cannot show it.
  if (!binding) {
    finalize();
    return -3;
  }
  int rc = 0;
  try {
    Ptr<ILayer> layer = OpenLayerWhere(manager, layerAlias, whereFields, whereValues);
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(binding->Entry, Variant(Ptr<IInterface>(view)));
    bag->Set_Value("Слой", Variant(Ptr<IInterface>(layer)));
    // The binding runs before the callback, so the host gets a control that is already bound to
    // the layer. A null callback still builds and binds the element and answers 0.
    CreateController(binding->Connect)->Perform(bag.get());
    rc = callback ? callback(vc->Get_Control(), name.c_str(), context) : 0;
  } catch (...) {
    finalize();
    throw;
  }
  finalize();
  return rc;
}

}  // namespace
}  // namespace vt

// Shows a view alone, with no layer and no init pipeline. A return inside the lambda leaves only
// the lambda, so rc carries -2 or the callback's answer to the end.
VT_EXPORT int VtShowView(void* project, int edition, const char* name, VtViewCallback callback, void* context,
                         char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) {
      CopyEntryError(error, errorSize, "no view name given");
      return -1;
    }
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views");
      if (!views) throw Exception("фабрика представлений \"System.Views\" не зарегистрирована");
      // An unknown name has an answer of its own, -2; a missing factory or a view without a
      // control throws and ends as -1.
      if (!views->ClassSupported(name)) {
        rc = -2;
        return;
      }
      Ptr<IView> view = Query<IView>(views->CreateObject(name, nullptr));
      auto vc = Query<IViewControl>(view);
      if (!view || !vc || !vc->Get_Control()) throw Exception(std::string("представление не создано: ") + name);
      try {
        rc = callback ? callback(vc->Get_Control(), name, context) : 0;
      } catch (...) {
        if (auto o = Query<IObject>(view)) o->Finalize();
        throw;
      }
      if (auto o = Query<IObject>(view)) o->Finalize();
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

VT_EXPORT int VtShowScreen(void* project, int edition, const char* name, const char* layerAlias,
                           const char* const* whereFields, const char* const* whereValues, int whereCount,
                           VtViewCallback callback, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name || !layerAlias || !*layerAlias) {
      CopyEntryError(error, errorSize, "no view name or layer alias given");
      return -1;
    }
    // The lists are checked before EntryTexts turns them into strings by whereCount.
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views");
      if (!views) throw Exception("фабрика представлений \"System.Views\" не зарегистрирована");
      if (!views->ClassSupported(name)) {
        rc = -2;
        return;
      }
      // A view that is no screen (no user interface describes it) has use
      // for the layer only when it shows data: an element that binds to it.
      if (!FindDescription(kInterfacesAlias, "Наименование", name)) {
        rc = ShowElementOverLayer(manager, views, name, layerAlias, EntryTexts(whereFields, whereCount),
                                  EntryTexts(whereValues, whereCount), callback, context);
        return;
      }
      // The layer is opened before the view is made, so a failure here leaves no view to finalize.
      Ptr<ILayer> layer =
          OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
      Ptr<IParamValues> values = LayerScreenValues(layer);
      Ptr<IView> view = Query<IView>(views->CreateObject(name, nullptr));
      auto vc = Query<IViewControl>(view);
      if (!view || !vc || !vc->Get_Control()) throw Exception(std::string("представление не создано: ") + name);
      try {
        // Runs inside the try block, so a failing init step still finalizes the view, and ahead of
        // the callback, so the host gets the screen with its init done.
        RunScreenInit(name, view, values.get());
        rc = callback ? callback(vc->Get_Control(), name, context) : 0;
      } catch (...) {
        if (auto o = Query<IObject>(view)) o->Finalize();
        throw;
      }
      if (auto o = Query<IObject>(view)) o->Finalize();
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

namespace vt {
namespace {

// The title a user interface's settings give it ("Заголовок"), else empty.
std::string UserInterfaceCaption(const std::string& name) {
  auto ui = dynamic_cast<TRecordAdapter*>(FindDescription(kInterfacesAlias, "Наименование", name).get());
  if (!ui) return {};
  Ptr<IList> settings = ui->GetDetail(kPropertyValueDefAlias, "ИДЗаголовка", ui->Get_AttributeValue("ИД").AsString());
  for (int i = 0; settings && i < settings->Count(); ++i) {
    Ptr<IEntity> setting = settings->Get(i).AsItf<IEntity>();
    // Rows that are no entity or set another property are passed over; the first "Заголовок" row
    // decides, even when its value is empty.
    if (!setting || !SameText(setting->Get_AttributeValue("ИмяСвойства").AsString(), "Заголовок")) continue;
    std::string caption = Trim(setting->Get_AttributeValue("Значение").AsString());
    // Takes off one pair of quotes: the word Orders with quotes around it has 8 characters, and
    // substr(1, 6) leaves Orders. The size check keeps a lone quote character, which is front and
    // back at once, as it is.
    if (caption.size() >= 2 && caption.front() == '"' && caption.back() == '"') caption = caption.substr(1, caption.size() - 2);
    return caption;
  }
  return {};
}

// Whether the view of the name makes a control to show (a class name of
// an element, or a part that binds other views, makes none).
bool ViewMakesControl(IObjectFactory& views, const std::string& name) {
  // The view is built for real as the test; one that throws on the way counts as making no
  // control.
  try {
    Ptr<IInterface> made = views.CreateObject(name, nullptr);
    auto vc = Query<IViewControl>(made);
    TControl* control = Query<IView>(made) && vc ? vc->Get_Control() : nullptr;
    // QPointer turns null when the widget is destroyed, so the check further down can tell whether
    // finalizing the view and dropping both references already freed it. Checking earlier could
    // delete a widget that its view was still about to free.
    QPointer<QWidget> widget = control ? control->Widget() : nullptr;
    if (auto o = Query<IObject>(made)) o->Finalize();
    vc = nullptr;
    made = nullptr;
    // A control its view does not free goes here: nothing holds it.
    if (widget && !widget->parent()) delete widget.data();
    return control != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// The window caption a wizard's description gives it.
std::string WizardCaption(const std::string& name) {
  auto row = dynamic_cast<TRecordAdapter*>(FindDescription(kMasterDlgDefAlias, "Наименование", name).get());
  return row ? row->Get_AttributeValue("Надпись").AsString() : std::string();
}

}  // namespace
}  // namespace vt

// Here the callback runs in the middle of the modal show, through SetOnModal, not after the object
// is built. The call therefore blocks until the wizard's show ends.
VT_EXPORT int VtShowWizard(void* project, int edition, const char* name, const char* layerAlias,
                           const char* const* whereFields, const char* const* whereValues, int whereCount,
                           VtViewCallback callback, void* context, int* modalResult, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) {
      CopyEntryError(error, errorSize, "no wizard name given");
      return -1;
    }
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return -1;
    int rc = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      Ptr<IObjectFactory> wizards = ObjectFactory().GetFactory("System.MasterDlg");
      // Unlike a missing "System.Views", a missing wizard factory counts as an unknown name and
      // gives -2.
      if (!wizards || !wizards->ClassSupported(name)) {
        rc = -2;
        return;
      }
      Ptr<ILayer> layer;
      Ptr<IParamValues> values;
      // Without an alias, values stays null and the where lists, though already checked, are not
      // used.
      if (layerAlias && *layerAlias) {
        layer = OpenLayerWhere(manager, layerAlias, EntryTexts(whereFields, whereCount),
                               EntryTexts(whereValues, whereCount));
        values = LayerScreenValues(layer);
      }
      Ptr<IMasterDlg> master = Query<IMasterDlg>(wizards->CreateObject(name, values.get()));
      if (!master) throw Exception(std::string("мастер не создан: ") + name);
      try {
        // The lambda refers to rc, callback, name and context by reference, so it may run only
        // while this call lasts, as it does under ShowMasterModal. A master of another class gets
        // no callback, and rc stays 0.
        if (auto* dlg = dynamic_cast<TMasterDlg*>(master.get()))
          dlg->SetOnModal([&](TCustomForm* form) { rc = callback ? callback(form, name, context) : 0; });
        const int result = master->ShowMasterModal();
        // Written only when the show returned; after an error the caller's variable keeps its old
        // value.
        if (modalResult) *modalResult = result;
      } catch (...) {
        master->Finalize();
        throw;
      }
      master->Finalize();
    });
    return rc;
  } catch (const EBaseException& e) {
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.what());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}

// Sends user interfaces first, then wizards, then views. A factory that is not registered just
// leaves its group out.
VT_EXPORT int VtShowNames(void* project, int edition, VtShowNameSink sink, void* context, char* error,
                          int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      if (!sink) return;
      // The views the user interfaces show are parts of those screens.
      std::set<std::string> partViews;
      // This pass must come before the views, as it fills partViews. The names are case-folded, so
      // the later comparison ignores case.
      if (Ptr<IObjectFactory> screens = ObjectFactory().GetFactory("System.UserInterfaces"))
        for (const std::string& name : screens->GetSupportedClassNames()) {
          // The caption is a temporary that lives only for this call, so a sink that keeps the
          // text must copy it.
          sink(0, name.c_str(), UserInterfaceCaption(name).c_str(), context);
          if (auto ui = Query<IUserInterfaceDef>(FindDescription(kInterfacesAlias, "Наименование", name)))
            if (Ptr<IViewDef> view = ui->Get_View()) partViews.insert(FoldCase(view->Get_Name()));
        }
      if (Ptr<IObjectFactory> wizards = ObjectFactory().GetFactory("System.MasterDlg"))
        for (const std::string& name : wizards->GetSupportedClassNames())
          sink(2, name.c_str(), WizardCaption(name).c_str(), context);
      if (Ptr<IObjectFactory> views = ObjectFactory().GetFactory("System.Views")) {
        std::set<std::string> sent;
        for (const std::string& name : views->GetSupportedClassNames()) {
          // insert reports false for a name met before, so "Grid" and "GRID" are handled once, in
          // the first spelling.
          if (!sent.insert(FoldCase(name)).second) continue;
          // A view that is part of a user interface skips the description lookup and is tried
          // below as kind 3; a composite view goes as kind 1 without being built.
          const bool composite = !partViews.count(FoldCase(name)) &&
                                 Query<ICompositeViewDef>(FindDescription(kViewsAlias, "ИмяПредставления", name));
          if (composite) sink(1, name.c_str(), "", context);
          else if (ViewMakesControl(*views, name)) sink(3, name.c_str(), "", context);
        }
      }
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
