/*
 * Turns view descriptions into live views: it creates a composite's components, applies default
 * values, styles and settings to them, and arranges them by a layout description. Components are
 * matched to their descriptions by name through FindView, so BuildCompositeView has to name and
 * add them before style sheets or layouts can reach them. Property values of all kinds go through
 * SetPropValue, where a later write replaces an earlier one, so the order of the steps decides
 * which value wins. The factories at the end supply the controls, the views around them and the
 * layout managers.
 */
#include "lib/screens/ViewStd.h"

#include <map>

#include "lib/foundation/ControlSourceStd.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/ViewDef.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// Value strings.

Variant ParseValueString(const std::string& value, const Ptr<IInterface>& source) {
  // ">Фабрика:Представление(Имя)" asks the object made for its view.
  return ReadValueString(value, source, [](const std::string& word, const Ptr<IInterface>& object) {
    // Any other word leaves the object as it is. For this word the result is null when the object
    // has no IView.
    return SameText(word, "Представление") ? Ptr<IInterface>(Query<IView>(object)) : object;
  });
}

// ---------------------------------------------------------------------------
// The hidden form.

TWinControl* FictiveFormControl() {
  auto holder = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  return holder ? dynamic_cast<TWinControl*>(holder->Get_Control()) : nullptr;
}

// Lends the hidden form as a parent for the lifetime of this guard. A control that already has a
// parent is left alone, and control_ then stays null, so the destructor does not detach a control
// that this guard did not attach.
TFictiveParent::TFictiveParent(TControl* control) {
  if (!control || control->Parent()) return;
  TWinControl* form = FictiveFormControl();
  if (!form) return;
  control->SetParent(form);
  control_ = control;
}

TFictiveParent::~TFictiveParent() {
  if (control_) control_->SetParent(nullptr);
}

namespace {

TControl* ControlOf(const Ptr<IInterface>& view) {
  auto vc = Query<IViewControl>(view);
  return vc ? vc->Get_Control() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Styles and values.

void TViewStyleInstaller::SetPropValue(const Ptr<IInterface>& target, const std::string& name,
                                       const Ptr<IInterface>& source, const std::string& value) {
  // A null target ends here as well, since it yields no IObject.
  auto obj = Query<IObject>(target);
  if (!obj) throw EIllegalArgumentException(this, "SetPropValue", "объект не поддерживает свойства");
  obj->Set_PropValue(name, ParseValueString(value, source));
}

void TViewStyleInstaller::SetDefaultValues(const Ptr<IInterface>& view, IViewDef* def) {
  if (!def) return;
  Ptr<IList> props = def->Get_Properties();
  for (int i = 0; props && i < props->Count(); ++i) {
    auto p = props->Get(i).AsItf<IComponentPropertyDef>();
    if (!p) continue;
    const std::string v = p->Get_DefaultValue();
    // A blank default means "not set": the property keeps the value the view was created with
    // instead of being overwritten by an empty string. No source is passed, so a default is read
    // without a view to refer to.
    if (!Trim(v).empty()) SetPropValue(view, p->Get_Name(), nullptr, v);
  }
}

void TViewStyleInstaller::SetViewSettings(const Ptr<IInterface>& view, IComponentSettingsDef* settings,
                                          const Ptr<IInterface>& source) {
  if (!settings) return;
  Ptr<IList> values = settings->Get_PropValues();
  for (int i = 0; values && i < values->Count(); ++i)
    if (auto row = values->Get(i).AsItf<IPropertyValueDef>())
      SetPropValue(view, row->Get_PropertyName(), source, row->Get_Value());
}

// Applies the style's values, inherited ones included, to the view and then the same style to each
// described child, descending as long as both the view and its description are composite. With a
// null def only the view's own values are set.
void TViewStyleInstaller::SetStyle(const Ptr<IInterface>& view, IViewDef* def, IViewStyleDef* style) {
  if (!style) return;
  // Keeps a control without a parent on the hidden form while its properties are being set. The
  // guard lasts to the end of the function, so it also covers the recursion into the children.
  TFictiveParent parent(ControlOf(view));
  Ptr<IList> values = style->Get_PropValuesWithInherited();
  for (int i = 0; values && i < values->Count(); ++i)
    if (auto row = values->Get(i).AsItf<IPropertyValueDef>())
      SetPropValue(view, row->Get_PropertyName(), nullptr, row->Get_Value());
  auto* composite = dynamic_cast<TControlCompositeView*>(view.get());
  auto* compositeDef = dynamic_cast<ICompositeViewDef*>(def);
  if (!composite || !compositeDef) return;
  Ptr<IList> children = compositeDef->Get_ChildViews();
  for (int i = 0; children && i < children->Count(); ++i) {
    auto c = children->Get(i).AsItf<IViewComponentDef>();
    if (!c) continue;
    if (Ptr<IView> child = composite->FindView(c->Get_Name())) SetStyle(child, c->Get_ComponentType().get(), style);
  }
}

namespace {

// Letter case is ignored and the first match in list order wins; null when the sheet has no such
// style.
Ptr<IViewStyleDef> FindStyleByName(const std::string& name, IViewStyleSheetDef* sheet) {
  Ptr<IList> styles = sheet->Get_Styles();
  for (int i = 0; styles && i < styles->Count(); ++i) {
    auto s = styles->Get(i).AsItf<IViewStyleDef>();
    if (s && SameText(s->Get_Name(), name)) return s;
  }
  return nullptr;
}

}  // namespace

// Each child receives values in three layers, from general to specific: the style named like its
// type, the style named in its own row, then its own settings. If the type style sets a colour to
// red, the row's style to blue and the settings to green, the child ends green. Without a sheet
// only the settings are applied.
void TViewStyleInstaller::SetStyleSheet(TControlCompositeView* view, ICompositeViewDef* def, IViewStyleSheetDef* sheet) {
  if (!view || !def) return;
  Ptr<IList> children = def->Get_ChildViews();
  for (int i = 0; children && i < children->Count(); ++i) {
    auto c = children->Get(i).AsItf<IViewComponentDef>();
    if (!c) continue;
    Ptr<IView> child = view->FindView(c->Get_Name());
    if (!child) continue;
    if (sheet) {
      Ptr<IViewDef> type = c->Get_ComponentType();
      if (type)
        if (auto s = FindStyleByName(type->Get_Name(), sheet)) SetStyle(child, type.get(), s.get());
      const std::string styleName = Trim(c->Get_StyleName());
      // The type may be null here; SetStyle then sets the child's own values and does not descend.
      if (!styleName.empty())
        if (auto s = FindStyleByName(styleName, sheet)) SetStyle(child, type.get(), s.get());
    }
    // Must stay last, so that a component's settings override both styles. The composite is passed
    // as the source against which the value strings are read.
    SetViewSettings(child, Query<IComponentSettingsDef>(c).get(), Ptr<IInterface>(static_cast<IView*>(view)));
  }
}

// ---------------------------------------------------------------------------
// Components.

void BuildCompositeView(ICompositeViewDef* def, TControlCompositeView* owner) {
  if (!def) throw EIllegalArgumentException("TCompositeViewConstructor", "BuildCompositeView", "Def = nil");
  if (!owner) throw EIllegalArgumentException("TCompositeViewConstructor", "BuildCompositeView", "Owner = nil");
  Ptr<IList> children = def->Get_ChildViews();
  for (int i = 0; children && i < children->Count(); ++i) {
    auto c = children->Get(i).AsItf<IViewComponentDef>();
    if (!c) continue;
    const std::string name = c->Get_Name();
    Ptr<IViewDef> type = c->Get_ComponentType();
    const std::string typeName = type ? type->Get_Name() : std::string();
    LogEvent("Создание представления " + name + "(" + typeName + ")", 2, 2);
    Ptr<IView> view;
    try {
      ObjectFactory().CreateObjectGetItf<IView>(typeName, view);
    } catch (const EClassNotSupported&) {
      view = nullptr;
    }
    bool standIn = false;
    if (!view) {
      // A component of a simple view whose class this build does not have
      // gets a hidden empty panel in its place, so that the layout finds
      // it and the rest of the screen still shows.
      if (!type || Query<ICompositeViewDef>(type)) throw Exception("Представление не найдено: " + typeName);
      LogEvent("Представление не найдено: " + typeName + "; вместо компонента " + name + " скрытая панель", llWarning, 2);
      auto* panel = new TPanel();
      panel->SetBevelOuter(bvNone);
      panel->SetBevelInner(bvNone);
      panel->SetCaption("");
      panel->SetVisible(false);
      view = Make<TControlCompositeView>(panel, true);
      standIn = true;
    }
    view->Set_Name(name);
    if (TControl* control = ControlOf(view)) control->SetName(name);
    owner->AddView(view);
    if (standIn) continue;
    Ptr<IComponentSettingsDef> settings = c->Get_ComponentSettings();
    Ptr<IList> listeners = settings ? settings->Get_Listeners() : nullptr;
    if (listeners && listeners->Count() > 0)
      ConnectControllers(Ptr<IInterface>(view), Ptr<IInterface>(static_cast<IView*>(owner)), listeners.get());
  }
}

// ---------------------------------------------------------------------------
// Layouts of views.

namespace {

// The child views of a composite view as a control source.
class TViewControlSource : public TBaseObject, public virtual IControlSource {
 public:
  // Holds a plain pointer, so the source must not be used after the view is gone.
  explicit TViewControlSource(TControlCompositeView* view) : view_(view) {}
  TControl* GetControl(const std::string& name, const std::string&) override {
    Ptr<IView> child = view_->FindView(name);
    return child ? ControlOf(child) : nullptr;
  }
  Ptr<ILayoutControl> GetControlLayoutAdapter(const std::string& name, const std::string&) override {
    Ptr<IView> child = view_->FindView(name);
    if (!child) return nullptr;
    // A composite child is wrapped as a container, so that a layout can treat it as a nested area;
    // any other child has to offer its own ILayoutControl, and null is returned when it does not.
    if (auto* w = dynamic_cast<TWinControl*>(ControlOf(child)); w && dynamic_cast<TControlCompositeView*>(child.get()))
      return Make<TLayoutContainer>(w, false);
    return Query<ILayoutControl>(child);
  }
  void SetStorage(const Ptr<IControlStorage>&) override {}

 private:
  TControlCompositeView* view_;
};

// New controls by class name, made through the object factory.
class TFactoryControlSource : public TControlDefaultFactory {
 public:
  TControl* CreateControlInstance(const std::string& className) override {
    Ptr<IInterface> obj = ObjectFactory().CreateObject(className);
    if (!obj) return nullptr;
    auto* holder = dynamic_cast<TControlHolder*>(obj.get());
    if (!holder) throw EIllegalArgumentException("TFactoryControlSource", "CreateControlInstance",
                                                 "объект " + className + " не является элементом управления");
    // Take hands the control over to the caller; the holder goes away when this function returns.
    return holder->Take();
  }
  TControl* GetControl(const std::string& displayName, const std::string& className) override {
    TControl* c = CreateControlInstance(className);
    if (!c) return nullptr;
    c->SetName(TransliterateText(displayName));
    // Holds for every control derived from TPanel: a panel made for a layout shows neither text
    // nor bevels, only what is placed on it.
    if (auto panel = dynamic_cast<TPanel*>(c)) {
      panel->SetCaption("");
      panel->SetBevelInner(bvNone);
      panel->SetBevelOuter(bvNone);
    }
    return c;
  }
};

}  // namespace

// Fills the view's container from the description and lays it out at once. The view has to be
// composite with a windowed control. A view that is itself a layout container is used directly;
// otherwise its control gets a new one.
void SetViewLayout(const Ptr<ILayoutDescription>& layout, const Ptr<IInterface>& view) {
  auto* composite = dynamic_cast<TControlCompositeView*>(view.get());
  auto* w = dynamic_cast<TWinControl*>(ControlOf(view));
  if (!composite || !w) throw EIllegalArgumentException("TViewLayoutConstructor", "SetViewLayout", "Представление не поддерживает раскладки");
  Ptr<ILayoutContainer> container = Query<ILayoutContainer>(view);
  if (!container) container = Make<TLayoutContainer>(w, false);
  // Drops what the current manager has worked out for this container before the new layout is
  // filled in.
  if (auto m = container->Get_LayoutManager()) m->InvalidateLayout(container.get());
  auto controls = Make<TLayoutControlsManager>();
  // The two names tell apart where a control comes from: "Представление" finds a component already
  // in the view, "Фабрика" makes a new control by class name.
  controls->RegisterControlSource("Представление", Make<TViewControlSource>(composite));
  controls->RegisterControlSource("Фабрика", Make<TFactoryControlSource>());
  auto factory = ObjectFactory().GetFactoryAs<ILayoutFactory>("System.Layouts");
  if (!factory) throw Exception("Фабрика раскладок \"System.Layouts\" не зарегистрирована");
  auto constructor = Make<TAreaLayoutConstructor>(factory, controls);
  constructor->FillLayout(container.get(), layout, true);
  container->DoLayout();
}

// ---------------------------------------------------------------------------
// Child factories of "System.Views".

Ptr<TClassFactory> TControlsFactory::SelfCopy(const std::string& className) const {
  // The class name is checked here, once: a copy bound to the class is returned, or null if it is
  // no control class. That is why ClassSupported can ignore its argument and only ask whether this
  // factory is bound; an unbound one supports nothing.
  if (!ControlClasses::IsControlClass(className)) return nullptr;
  return Make<TControlsFactory>(className);
}

bool TControlsFactory::ClassSupported(const std::string&) { return !BoundClass().empty(); }

Ptr<IInterface> TControlsFactory::CreateObject(const std::string&, IParamValues*) {
  if (BoundClass().empty()) return nullptr;
  TControl* c = ControlClasses::Create(BoundClass());
  // This exception type matters: BuildCompositeView catches it and may put a hidden panel in place
  // of the component, while a plain Exception would stop the whole screen.
  if (!c) throw EClassNotSupported(BoundClass());
  return Make<TControlHolder>(c);
}

namespace {
struct TViewClass {
  bool composite;
  TControlViewsFactory::TViewCreator creator;
};
std::map<std::string, TViewClass>& viewClasses() {
  // Built on first use, so view classes can be registered from any module's start-up, whatever the
  // order. The two built-in classes have no creator and are told apart by the composite flag.
  static std::map<std::string, TViewClass> classes = {{"TControlView", {false, nullptr}},
                                                      {"TControlCompositeView", {true, nullptr}}};
  return classes;
}
}  // namespace

void TControlViewsFactory::RegisterViewClass(const std::string& viewClass, bool composite, TViewCreator creator) {
  // Registering a name again replaces its entry, the built-in ones included.
  viewClasses()[viewClass] = {composite, creator};
}

bool TControlViewsFactory::IsViewClass(const std::string& viewClass) { return viewClasses().count(viewClass) > 0; }

Ptr<TClassFactory> TControlViewsFactory::SelfCopy(const std::string& className) const {
  if (!IsViewClass(className)) return nullptr;
  return Make<TControlViewsFactory>(className);
}

bool TControlViewsFactory::ClassSupported(const std::string&) { return !BoundClass().empty(); }

Ptr<IInterface> TControlViewsFactory::CreateObject(const std::string& className, IParamValues*) {
  auto k = viewClasses().find(BoundClass());
  if (k == viewClasses().end()) return nullptr;
  const TViewClass kind = k->second;
  // The control behind a view is registered under the view's name with a leading underscore: a
  // view "Поле" is built around the object "_Поле". Without the prefix the request would ask for
  // the view again rather than for its control.
  Ptr<IInterface> obj = ObjectFactory().CreateObject("_" + className);
  auto* holder = dynamic_cast<TControlHolder*>(obj.get());
  // Covers both a null object and one that is not a control holder.
  if (!holder) return nullptr;
  TControl* c = holder->Take();
  Ptr<TControlView> view;
  // A registered creator takes precedence over the composite flag, which only chooses between the
  // two standard classes.
  if (kind.creator) view = kind.creator(c);
  else if (kind.composite) view = Make<TControlCompositeView>(c, true);
  else view = Make<TControlView>(c, true);
  // Runs after construction for all three kinds, so a creator should return a view that has not
  // been initialised yet.
  view->Init();
  return Ptr<IInterface>(static_cast<IView*>(view.get()));
}

// ---------------------------------------------------------------------------
// "System.Layouts".

void TLayoutFactoryWrapper::RegisterLayoutManager(const std::string& name, Ptr<ILayoutManager> manager) {
  // The registered manager serves as a prototype, kept alive by the lambda; every request gets a
  // clone, so containers do not share one manager's state.
  RegisterClass(name, [manager](IParamValues*) -> Ptr<IInterface> { return manager->CloneManager(); });
}

bool TLayoutFactoryWrapper::CreateLayoutManager(const std::string& name, Ptr<ILayoutManager>& manager) {
  // The output is assigned in every case: a manager passed in by the caller is replaced by null
  // when the name is unknown or the object made is no layout manager, and the result is then
  // false.
  manager = TDynamicObjectFactory::ClassSupported(name) ? Query<ILayoutManager>(CreateObject(name, nullptr)) : nullptr;
  return static_cast<bool>(manager);
}

std::vector<std::string> TLayoutFactoryWrapper::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  // Names from the description layer follow those registered in code.
  for (auto& n : DescriptionNames(kLayoutManagersAlias, "Имя")) names.push_back(n);
  return names;
}

std::string TLayoutFactoryWrapper::GetComponentClassName() { return kLayoutManagersAlias; }

}  // namespace vt
