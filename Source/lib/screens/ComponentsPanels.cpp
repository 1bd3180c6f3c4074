/*
 * Turns stored descriptions of tool bars into a model of panels and elements, and the model into
 * views inside a layout container. The factories find a description by name and build the model.
 * The inject controller makes a view for each element, hands it the element's event delegates and
 * properties and places it; the removal controller takes the views out again, and a third one
 * swaps click handlers in the model. Injection and removal meet in an object cache, so both need
 * the same cache and the same panel and element names. The module routine at the end registers the
 * lot.
 */
#include "lib/screens/ComponentsPanels.h"

#include <algorithm>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kInjectName = "Платформа.Интерфейсы.ПанелиИнструментов.СоздатьПредставление";
constexpr const char* kReInjectName = "Платформа.Интерфейсы.ПанелиИнструментов.УдалитьПредставление";
constexpr const char* kReplaceName = "Платформа.Интерфейсы.ПанелиИнструментов.ПодменитьОбработчикКнопки";
// Ids of panels and elements are this base plus their position, so the third one has 6002.
constexpr int kPropBase = 6000;

// Walks the system list and stops at the first record whose name matches, letter case aside. The
// result is nil for an empty name, for a missing list, and for a matching record that is not of
// the wanted entity type.
template <class E>
Ptr<E> findByName(const char* alias, const std::string& name) {
  if (name.empty()) return nullptr;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e && SameText(RecordText(e.get(), "Name"), name)) return Query<E>(e);
  }
  return nullptr;
}

std::vector<std::string> names(const char* alias) {
  std::vector<std::string> out;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) out.push_back(RecordText(e.get(), "Name"));
  return out;
}

// Row first, then column (for columns below 1000).
template <class T>
void sortByPlace(std::vector<Ptr<T>>& items) {
  std::sort(items.begin(), items.end(), [](const Ptr<T>& a, const Ptr<T>& b) {
    // Y weighs a thousand times X: an item at row 1, column 2 against one at row 0, column 5 gives
    // 1000 - 3 = 997, so it comes later. Items at the same place compare as equal, and std::sort
    // promises no order among those.
    return (a->Get_Y() - b->Get_Y()) * 1000 + (a->Get_X() - b->Get_X()) < 0;
  });
}

// The key of a view in the cache. Injection stores under it and removal searches by it, so the
// form must be the same for both. Two elements of one name in one panel would share a view.
std::string keyOf(IComponentsPanel* panel, IComponentsPanelElement* element) {
  return panel->GetName() + "." + element->GetName();
}

// Gives nil when there is no such object or its control cannot hold others; Hang then leaves the
// control as it was.
TWinControl* fictiveForm() {
  auto holder = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  return holder ? dynamic_cast<TWinControl*>(holder->Get_Control()) : nullptr;
}

// Hangs a control on "FictiveForm" for the life of the object (also when
// the run ends with an error).
class TTemporaryParent {
 public:
  void Hang(TControl* c) {
    // A control that already has a parent is left alone, and control_ stays nil, so the destructor
    // never takes away a parent that was not set here.
    if (!c || c->Parent()) return;
    if (TWinControl* f = fictiveForm()) {
      c->SetParent(f);
      control_ = c;
    }
  }
  ~TTemporaryParent() {
    // Runs on each way out of the controller, exceptions included, which is why the class is used
    // as a local variable.
    if (control_) control_->SetParent(nullptr);
  }

 private:
  TControl* control_ = nullptr;
};

Ptr<IInterface> viewValue(const Ptr<IView>& view) { return Ptr<IInterface>(view); }

}  // namespace

// ---------------------------------------------------------------------------
// Descriptions.

Ptr<IList> TComponentsPanelEntity::GetComponentPanelElementsList() {
  Ptr<IList> l = GetDetail(kPanelElementsAlias, "ИдПанели", RecordText(this, "ИД"));
  // Gives an empty list instead of nil, so buildPanel can go straight to Count.
  return l ? l : Ptr<IList>(Make<TArrayList>());
}

// Goes in two steps: the member rows of the group give the panel ids, then the list of panels is
// walked for those ids. The result follows the order of the panel list, not of the member rows,
// and a panel named by two rows comes once. Rows without a panel id are passed over.
std::vector<Ptr<TComponentsPanelEntity>> TComponentsPanelsEntity::GetComponentsPanelList() {
  std::vector<Ptr<TComponentsPanelEntity>> out;
  Ptr<IList> members = GetDetail(kPanelGroupMembersAlias, "ИДГруппы", RecordText(this, "ИД"));
  std::vector<std::string> ids;
  for (int i = 0; members && i < members->Count(); ++i)
    if (auto m = members->Get(i).AsItf<IEntity>(); m && !m->IsNull("ИдПанели"))
      ids.push_back(RecordText(m.get(), "ИдПанели"));
  if (ids.empty()) return out;
  Ptr<ILayerEntityListEx> panels = SystemEntityList(kPanelsAlias);
  for (int i = 0; panels && i < panels->Count(); ++i) {
    auto p = panels->Get(i).AsItf<IEntity>();
    if (p && std::find(ids.begin(), ids.end(), RecordText(p.get(), "ИД")) != ids.end())
      if (auto e = Query<TComponentsPanelEntity>(p)) out.push_back(e);
  }
  return out;
}

// Wraps each record of the list in the entity class that buildModel asks for through findByName;
// the two lists below do the same for panels and elements.
Ptr<IEntity> TComponentsPanelsEntityList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TComponentsPanelsEntity>(this, buffer));
}
Ptr<IEntity> TComponentsPanelEntityList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TComponentsPanelEntity>(this, buffer));
}
Ptr<IEntity> TComponentsPanelElementsEntityList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TComponentsPanelElementsEntity>(this, buffer));
}

// ---------------------------------------------------------------------------
// The model.

Ptr<IControllerDelegate> TComponentsPanelElement::CreateDelegateForEvent(const std::string& eventName) {
  // An element accepts any event name, since it does not know the view it will become. The
  // delegates gathered here are handed to the view at injection.
  return Make<TDirectControllerDelegate>(eventName);
}

void TComponentsPanelElement::DoFinalize() {
  // The property values are let go before the base class finalizes, so that objects held in them
  // are not kept by a dead element.
  if (properties_) properties_->Clear();
  TEventedObject::DoFinalize();
}

// Names are compared exactly here, with letter case, and the id follows from the position. It
// changes when the list of components is replaced.
int TComponentsPanel::MapPropName(const std::string& name) {
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->GetName() == name) return kPropBase + static_cast<int>(i);
  return -1;
}

Variant TComponentsPanel::Get_PropValue(const std::string& name) {
  for (auto& c : components_)
    if (c->GetName() == name) return Variant(Ptr<IInterface>(c));
  return Variant::Null();
}

void TComponentsPanel::Set_PropValue(const std::string& name, const Variant& value) {
  // Just an interface value that is a panel element is accepted; a nil or a plain value throws, so
  // the list never gets an empty entry through this path.
  Ptr<IComponentsPanelElement> element = value.IsInterface() ? value.AsItf<IComponentsPanelElement>() : nullptr;
  if (!element) throw EBaseException(this, "Установка свойства", "Не верный тип свойства.");
  for (auto& c : components_)
    if (c->GetName() == name) {
      c = element;
      return;
    }
  // An unknown name appends. The element is not renamed to the property name: later searches go by
  // its own GetName.
  components_.push_back(element);
}

Ptr<IList> TComponentsPanel::EnumProps() {
  Ptr<IList> list = TBaseObject::EnumProps();
  for (auto& c : components_) AddPropRow(list.get(), c->GetName(), pkInterface, Variant(Ptr<IInterface>(c)));
  return list;
}

int TComponentsPanels::MapPropName(const std::string& name) {
  for (std::size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i]->GetName() == name) return kPropBase + static_cast<int>(i);
  return -1;
}

Variant TComponentsPanels::Get_PropValue(const std::string& name) {
  for (auto& p : panels_)
    if (p->GetName() == name) return Variant(Ptr<IInterface>(p));
  return Variant::Null();
}

void TComponentsPanels::Set_PropValue(const std::string& name, const Variant& value) {
  Ptr<IComponentsPanel> panel = value.IsInterface() ? value.AsItf<IComponentsPanel>() : nullptr;
  if (!panel) throw EBaseException(this, "Установка свойства", "Не верный тип свойства.");
  for (auto& p : panels_)
    if (p->GetName() == name) {
      p = panel;
      return;
    }
  // The event goes out for a newly added panel and not for a replacement, which has returned
  // above. The panel is already in the list, so a listener that looks into the model finds it.
  panels_.push_back(panel);
  Ptr<IParamValues> bag = NewParams({{"Модель", Variant(Ptr<IInterface>(static_cast<IComponentsPanels*>(this)))},
                                     {"Панель", Variant(Ptr<IInterface>(panel))}});
  FireEvent(kAfterInsertEvent, bag.get());
}

Ptr<IList> TComponentsPanels::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  for (auto& p : panels_) AddPropRow(list.get(), p->GetName(), pkInterface, Variant(Ptr<IInterface>(p)));
  return list;
}

Ptr<IList> TComponentsPanels::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  // Makes the customizing event visible as a point to connect to; CreateDelegateForEvent below
  // supplies the delegate for it.
  AddConnectionPointRow(list.get(), kCustomizeButtonEvent);
  return list;
}

Ptr<IControllerDelegate> TComponentsPanels::CreateDelegateForEvent(const std::string& eventName) {
  if (eventName == kCustomizeButtonEvent) return Make<TDirectControllerDelegate>(eventName);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TComponentsPanels::DoFinalize() {
  panels_.clear();
  TEventedObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// Factories.

namespace {

Ptr<TComponentsPanel> buildPanel(const std::string& name) {
  Ptr<TComponentsPanelEntity> def = findByName<TComponentsPanelEntity>(kPanelsAlias, name);
  // A missing description is an error here, whereas ClassSupported asks the same question and just
  // answers no.
  if (!def) throw Exception(kNoPanelDescription);
  auto panel = Make<TComponentsPanel>();
  panel->SetName(def->GetName());
  std::vector<Ptr<IComponentsPanelElement>> elements;
  Ptr<IList> rows = def->GetComponentPanelElementsList();
  for (int i = 0; i < rows->Count(); ++i) {
    auto row = Query<TComponentsPanelElementsEntity>(rows->Get(i).AsInterface());
    if (!row) continue;
    auto e = Make<TComponentsPanelElement>();
    // The index of the row becomes the column. The row number Y is not set here, so the index
    // decides the order in sortByPlace.
    e->Set_X(row->GetIndex());
    e->SetName(row->GetName());
    e->SetTypeName(kToolButtonViewName);
    // The values are only kept at this point. The names used here are the ones the inject
    // controller later passes to Set_PropValue of the view.
    Ptr<IParamValues> props = e->GetProperties();
    props->Set_Value("Caption", Variant(row->GetText()));
    props->Set_Value("Down", Variant(row->GetDown()));
    props->Set_Value("Hint", Variant(row->GetHint()));
    props->Set_Value("ImageIndex", Variant(row->GetImage()));
    props->Set_Value("Style", Variant(row->GetStyle()));
    elements.push_back(Ptr<IComponentsPanelElement>(static_cast<IComponentsPanelElement*>(e.get())));
  }
  sortByPlace(elements);
  panel->SetComponents(elements);
  return panel;
}

Ptr<TComponentsPanels> buildModel(const std::string& name) {
  Ptr<TComponentsPanelsEntity> group = findByName<TComponentsPanelsEntity>(kPanelGroupsAlias, name);
  if (!group) throw Exception(kNoPanelDescription);
  auto model = Make<TComponentsPanels>();
  model->SetName(group->GetName());
  std::vector<Ptr<IComponentsPanel>> panels;
  int x = 0;
  for (const auto& rec : group->GetComponentsPanelList()) {
    Ptr<IComponentsPanel> panel;
    // The panel is asked of the object factory by name instead of being built directly.
    // TComponentsPanelFactory then tries the classes registered with it before it turns to the
    // description.
    ObjectFactory().CreateObjectGetItf<IComponentsPanel>(rec->GetName(), panel);
    if (!panel) throw Exception(kNoPanelDescription);
    // Columns are numbered 0, 1, 2 in the order the group lists its panels, so panels of one row
    // keep that order when they are sorted.
    panel->Set_X(x++);
    panels.push_back(panel);
  }
  sortByPlace(panels);
  model->SetPanels(panels);
  return model;
}

}  // namespace

Ptr<IInterface> TComponentsPanelsFactory::CreateObject(const std::string& className, IParamValues* params) {
  // Registered classes go before stored groups, so a group with the name of such a class is not
  // reached. An unknown name ends in the exception of buildModel.
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return Ptr<IInterface>(static_cast<IComponentsPanels*>(buildModel(className).get()));
}

std::vector<std::string> TComponentsPanelsFactory::GetSupportedClassNames() {
  std::vector<std::string> out = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : names(kPanelGroupsAlias)) out.push_back(n);
  return out;
}

Ptr<IInterface> TComponentsPanelsFactory::GetChild(const std::string& name) {
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  return CreateObject(name, nullptr);
}

bool TComponentsPanelFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  try {
    // The answer is yes only if the name belongs to a record that can be used as a panel entity,
    // which is also what buildPanel needs.
    return static_cast<bool>(findByName<TComponentsPanelEntity>(kPanelsAlias, className));
  } catch (const std::exception&) {
    // An exception here would break the search for a name that some other factory may well supply,
    // so a store that cannot be read counts as "no".
    return false;
  }
}

Ptr<IInterface> TComponentsPanelFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return Ptr<IInterface>(static_cast<IComponentsPanel*>(buildPanel(className).get()));
}

std::vector<std::string> TComponentsPanelFactory::GetSupportedClassNames() {
  std::vector<std::string> out = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : names(kPanelsAlias)) out.push_back(n);
  return out;
}

Ptr<IInterface> TComponentsPanelFactory::GetChild(const std::string& name) {
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  return CreateObject(name, nullptr);
}

// ---------------------------------------------------------------------------
// Controllers.

bool CheckParent(TControl* control, TControl*& topmost) {
  // Cleared first, so that a caller does not read a leftover value after an early return.
  topmost = nullptr;
  if (!control || !control->Parent()) return false;
  for (TControl* c = control->Parent(); c; c = c->Parent()) topmost = c;
  return dynamic_cast<TCustomForm*>(topmost) != nullptr;
}

namespace {

// Fires "НастройкаКнопки" and copies the answers into the element's view
// properties.
void customizeComponentProps(TComponentsPanels* model, IComponentsPanelElement* element) {
  Ptr<IParamValues> bag = NewParams({{"Имя", Variant(element->GetName())}});
  // The answers are read from the bag as soon as FireEvent returns, so a listener has to write
  // them before it gives control back.
  model->FireEvent(kCustomizeButtonEvent, bag.get());
  static const std::pair<const char*, const char*> answers[] = {{"Текст", "Caption"},          {"Нажата", "Down"},
                                                                {"Хинт", "Hint"},             {"ИндексКартинки", "ImageIndex"},
                                                                {"Стиль", "Style"},           {"Видимость", "Visible"}};
  // An answer that was given overwrites the stored value; entries not answered leave it alone. The
  // change is made in the model element itself, so it is still there at a later injection of the
  // same model.
  Ptr<IParamValues> props = element->GetProperties();
  for (const auto& [entry, prop] : answers)
    if (bag->CheckValue(entry)) props->Set_Value(prop, bag->Get_Value(entry));
}

// Throws when the container parameter is no layout container, so the callers can use the result
// without a test.
Ptr<ILayoutContainer> containerOf(IParamValues* params) {
  auto c = params->Get_Value("Подложка").AsItf<ILayoutContainer>();
  if (!c) throw EVariantTypeCast("", "", "Подложка: Interface not supported");
  return c;
}

void takeOut(const Ptr<ILayoutContainer>& container, const Ptr<IInterface>& view) {
  auto lc = Query<ILayoutControl>(view);
  if (!lc) return;
  // The view is taken from three places: the parent control, the layout manager and the list of
  // the composite view. It is not destroyed and stays in the cache. A view that is no layout
  // control is left untouched.
  if (TControl* c = lc->Get_Control()) c->SetParent(nullptr);
  if (auto manager = container->Get_LayoutManager()) manager->RemoveLayoutControl(lc);
  if (auto composite = Query<ICompositeView>(container))
    if (auto v = Query<IView>(view)) composite->RemoveView(v);
}

}  // namespace

void TComponentPanelsInjectController::Perform(IParamValues* params) {
  CheckRequiredParams(kInjectName, params, {"Модель", "Подложка"});
  Ptr<ICompositeView> composite = params->Get_Value("Подложка").AsItf<ICompositeView>();
  if (!composite) throw EVariantTypeCast("", "", "Подложка: Interface not supported");
  Ptr<ILayoutContainer> container = containerOf(params);
  auto obj = Query<IObject>(composite);
  TControl* control = container->Get_Control();
  // A container that is finalized, has no control or layout manager, or is not placed anywhere
  // ends the call quietly. This happens before the model is looked at, so a wrong model goes
  // unreported in that case.
  if ((obj && obj->Finalized()) || !control || !control->Parent() || !container->Get_LayoutManager()) return;
  auto model = params->Get_Value("Модель").AsItf<IComponentsPanels>();
  // The customizing event needs the concrete class. A model that is some other implementation of
  // IComponentsPanels still gets its buttons, but without the event.
  auto* modelObj = dynamic_cast<TComponentsPanels*>(model.get());
  if (!model) throw EVariantTypeCast("", "", "Модель: Interface not supported");
  Ptr<IObjectCache> cache;
  // The cache is optional. Without it each call makes new views, and the removal controller has
  // nothing to find them by.
  if (params->CheckValue("Кэш") && !params->Get_Value("Кэш").IsClear()) cache = params->Get_Value("Кэш").AsItf<IObjectCache>();

  TTemporaryParent temporary;
  TControl* topmost = nullptr;
  // The control has a parent, as tested above, so topmost is set here. If the outermost parent is
  // no form, it is hung on the fictive form until Perform ends.
  if (!CheckParent(control, topmost)) temporary.Hang(topmost);

  Ptr<IController> place = CreateController("Платформа.Представления.ПоместитьПредставление");
  // One bag serves all placements: the container entry stays and placeView replaces the view entry
  // each time.
  Ptr<IParamValues> bag = NewParams({{"Подложка", Variant(Ptr<IInterface>(composite))}});
  auto placeView = [&](const Ptr<IView>& view) {
    bag->Set_Value("Представление", Variant(viewValue(view)));
    place->Perform(bag.get());
  };
  // Counts over all panels and not per panel, since the removal controller numbers its separators
  // in the same way.
  int separators = 0;
  for (const Ptr<IComponentsPanel>& panel : model->GetPanels()) {
    for (const Ptr<IComponentsPanelElement>& element : panel->GetComponents()) {
      const std::string key = keyOf(panel.get(), element.get());
      // A cached view is placed again as it is. Its properties are not set and the customizing
      // event is not fired for it, so later changes to the element do not reach it. An entry that
      // is no view is passed over and not made anew.
      if (cache && cache->Contains(key)) {
        if (auto view = cache->Get(key).AsItf<IView>()) placeView(view);
        continue;
      }
      Ptr<IView> view;
      try {
        ObjectFactory().CreateObjectGetItf<IView>(element->GetTypeName(), view);
      } catch (const EClassNotSupported&) {
        // An unknown type is turned into nil, so that it ends in the same error as a factory that
        // returns nothing. That error is not caught here and stops the injection, unlike the
        // failures below.
        view = nullptr;
      }
      if (!view) throw Exception("Представление не найдено: " + element->GetTypeName());
      view->Set_Name(element->GetName());
      LogEvent("Создание представления " + element->GetName() + "(" + element->GetTypeName() +
                   ") в компонентной панели " + panel->GetName(),
               2, 2);
      // The delegates gathered in the model go to the view, so that handlers connected to the
      // element answer for the real button. This comes before the properties are set.
      if (auto* evented = dynamic_cast<TEventedObject*>(view.get()))
        for (const std::string& event : element->GetDelegateNames()) evented->TakeDelegate(event, element->GetDelegate(event));
      // Stored before the view is customized and placed, so a view is already known to the cache
      // should placing it fail.
      if (cache) cache->Put(key, Variant(viewValue(view)), true);
      // A failing handler or property is logged; the button keeps the
      // properties that could be set and is still named and placed.
      try {
        // Must run before the properties are read below, because the answers of the listeners are
        // written into them.
        if (modelObj) customizeComponentProps(modelObj, element.get());
      } catch (const std::exception& e) {
        LogEvent(std::string(kInjectName) + ": " + element->GetName() + ": " + e.what(), llWarning, 2);
      }
      Ptr<IParamValues> props = element->GetProperties();
      auto target = Query<IObject>(view);
      if (props && target)
        for (const std::string& n : props->GetNames()) try {
            target->Set_PropValue(n, props->Get_Value(n));
          } catch (const std::exception& e) {
            LogEvent(std::string(kInjectName) + ": " + element->GetName() + "." + n + ": " + e.what(), llWarning, 2);
          }
      // Set once more after the properties, so that view and control end up with the element's
      // name whatever a property did to it.
      view->Set_Name(element->GetName());
      if (TControl* c = Query<IViewControl>(view) ? Query<IViewControl>(view)->Get_Control() : nullptr)
        c->SetName(element->GetName());
      placeView(view);
    }
    // A separator follows each panel, the last one and empty ones included. Two panels with
    // buttons A, B and C give A, B, separator0, C, separator1.
    const std::string sepKey = "separator" + std::to_string(separators);
    Ptr<IView> separator;
    if (cache && cache->Contains(sepKey)) separator = cache->Get(sepKey).AsItf<IView>();
    if (!separator) {
      ObjectFactory().CreateObjectGetItf<IView>(kToolButtonViewName, separator);
      if (!separator) throw Exception(std::string("Представление не найдено: ") + kToolButtonViewName);
      // The separator is a tool button view that is disabled, so it takes up its place without
      // being clickable.
      Query<IObject>(separator)->Set_PropValue("Enabled", Variant(false));
      separator->Set_Name(sepKey);
      if (auto vc = Query<IViewControl>(separator)) vc->Get_Control()->SetName(sepKey);
      if (cache) cache->Put(sepKey, Variant(viewValue(separator)), true);
    }
    ++separators;
    placeView(separator);
  }
}

void TComponentPanelsReInjectController::Perform(IParamValues* params) {
  CheckRequiredParams(kReInjectName, params, {"Модель", "Подложка"});
  Ptr<ILayoutContainer> container = containerOf(params);
  auto model = params->Get_Value("Модель").AsItf<IComponentsPanels>();
  if (!model) throw EVariantTypeCast("", "", "Модель: Interface not supported");
  Ptr<IObjectCache> cache;
  if (params->CheckValue("Кэш") && !params->Get_Value("Кэш").IsClear()) cache = params->Get_Value("Кэш").AsItf<IObjectCache>();
  // Without the cache the views cannot be found.
  if (!cache || model->GetPanels().empty()) return;
  TTemporaryParent temporary;
  // Here the container's own control is hung on the fictive form, and just when it has no parent
  // at all; the inject controller returns early in that case.
  temporary.Hang(container->Get_Control());
  int n = 0;
  for (const Ptr<IComponentsPanel>& panel : model->GetPanels()) {
    for (const Ptr<IComponentsPanelElement>& element : panel->GetComponents()) {
      const std::string key = keyOf(panel.get(), element.get());
      if (cache->Contains(key)) takeOut(container, cache->Get(key).AsInterface());
    }
    // Numbered by panel exactly as at injection. With fewer panels in the model than were
    // injected, the separators of the missing ones would stay in the container.
    const std::string sepKey = "separator" + std::to_string(n++);
    if (cache->Contains(sepKey)) takeOut(container, cache->Get(sepKey).AsInterface());
  }
}

void TComponentPanelsReplaceController::Perform(IParamValues* params) {
  CheckRequiredParams("TComponentPanelsReplaceController", params, {"Панель", "Представление", "Кнопка", "НовыйОбработчик"});
  // The mapping may be left out; the new caller then gets an empty text.
  const std::string mapping = params->CheckValue("МаппингПараметров") && !params->Get_Value("МаппингПараметров").IsClear()
                                  ? params->Get_Value("МаппингПараметров").AsString()
                                  : std::string();
  auto model = params->Get_Value("Панель").AsItf<IComponentsPanels>();
  if (!model) throw EVariantTypeCast("", "", "Панель: Interface not supported");
  const std::string button = params->Get_Value("Кнопка").AsString();
  const std::string handler = params->Get_Value("НовыйОбработчик").AsString();
  Ptr<IInterface> owner = params->Get_Value("Представление").AsInterface();
  for (const Ptr<IComponentsPanel>& panel : model->GetPanels())
    for (const Ptr<IComponentsPanelElement>& element : panel->GetComponents()) {
      // The search goes on after a hit, so buttons of the same name in several panels each get the
      // new handler. The name must match exactly, and no match leaves the model as it was.
      if (element->GetName() != button) continue;
      Ptr<IControllerDelegate> click = element->GetDelegate("Клик");
      if (!click) continue;
      Ptr<IController> found;
      for (int i = 0; i < click->ListenerCount() && !found; ++i) {
        Ptr<IController> l = click->GetListener(i);
        // Just the first listener of this class is taken as the standard handler; other listeners
        // of the click stay connected.
        if (auto o = Query<IObject>(l); o && o->GetClass() == "TStdControllerCaller") found = l;
      }
      // A click without a standard handler gets no new one: this controller replaces and does not
      // add.
      if (!found) continue;
      // The new controller is created before the old listener is removed, so an exception from
      // CreateController leaves the button with its old handler.
      Ptr<IController> controller = CreateController(handler);
      auto caller = Make<TStdControllerCaller>(owner, controller, mapping);
      click->RemoveListener(found);
      click->AddListener(Ptr<IController>(static_cast<IController*>(caller.get())));
    }
}

// ---------------------------------------------------------------------------

void InitModule_uComponentsPanels() {
  // The list classes decide which entity type the records get; findByName and buildPanel query for
  // exactly these types and would find nothing without them.
  RegisterEntityListClass<TComponentsPanelsEntityList>(kPanelGroupsAlias);
  RegisterEntityListClass<TComponentsPanelEntityList>(kPanelsAlias);
  RegisterEntityListClass<TComponentsPanelElementsEntityList>(kPanelElementsAlias);
  ObjectFactory().RegisterFactory("Платформа.ПанелиИнструментов", Make<TComponentsPanelsFactory>(),
                                  "Платформа.Интерфейсы.ПанелиИнструментов");
  ObjectFactory().SetFactoryCaption("Платформа.ПанелиИнструментов", "Платформа.ПанелиИнструментов");
  // This factory is needed by the one above as well, since buildModel asks the object factory for
  // each panel by name.
  ObjectFactory().RegisterFactory("Платформа.ПанельИнструментов", Make<TComponentsPanelFactory>());
  ObjectFactory().SetFactoryCaption("Платформа.ПанельИнструментов", "Платформа.ПанельИнструментов");
  RegisterController(kInjectName, Make<TComponentPanelsInjectController>());
  RegisterController(kReInjectName, Make<TComponentPanelsReInjectController>());
  RegisterController(kReplaceName, Make<TComponentPanelsReplaceController>());
}

namespace {
// The constant exists for its side effect: while it is initialized at program start, the comma
// expression hands over the routine. The routine itself runs later, when the module registry calls
// it.
const bool kRoutineSet = (SetModuleInitRoutine("uComponentsPanels", &InitModule_uComponentsPanels), true);
}  // namespace

}  // namespace vt
