/*
 * Turns stored or in-memory layout descriptions into placed controls, and holds the layout
 * managers that do the placing. A layout row builds its items on demand. The constructor then
 * walks them, takes each control from a named source, applies its sizes, puts it on the container
 * and hands it to the container's manager with a constraint text. Containers recurse with their
 * own description and are laid out once filled. When a description holds areas, a
 * TAreaLayoutManager wraps the real manager, so that controls can later be added by area name.
 * Managers only collect controls in AddLayoutControl; their LayoutContainer does the positioning.
 */
#include "lib/screens/LayerLayouts.h"

#include <algorithm>
#include <cstdint>

#include <QWidget>

#include "lib/foundation/ControllersDef.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/SplitPanel.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

class TLayoutDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  // Records of this list are TLayoutDef, which is what lets ItemOfRow query a referenced container
  // layout for ILayoutDescription.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TLayoutDef>(this, buffer); }
};

class TLayoutItemDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  // Item rows stay plain records: TLayoutDef::Get_Items casts them to TDefRecord and copies their
  // columns into in-memory items.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TDefRecord>(this, buffer); }
};

// A column the list does not have and a null value give the same fallback, so callers see a single
// "not given" value.
int IntOr(TDefRecord* r, const char* column, int empty) {
  if (!r->HasAttribute(column) || r->IsNull(column)) return empty;
  return r->Get_AttributeValue(column).AsInt();
}

// The fallback -1.0 is the value SetSizesForControl treats as "no alignment given"; 0.0 is a real
// alignment.
double FloatOr(TDefRecord* r, const char* column) {
  if (!r->HasAttribute(column) || r->IsNull(column)) return -1.0;
  return r->Get_AttributeValue(column).AsDouble();
}

// The in-memory item of one item row.
Ptr<ILayoutDescriptionItem> ItemOfRow(TDefRecord* row) {
  auto item = Make<TLayoutItemFromRow>();
  // Kind 0 is a control, 1 a container, 2 an area. A row without a type gets 3, which the
  // constructors pass over, so it places nothing.
  item->Kind = IntOr(row, "ТипЭлемента", 3);
  item->Set_Name(row->Text("Имя"));
  item->Set_ControlClass(row->Text("КлассЭлемента"));
  item->Set_ControlSource(row->Text("Источник"));
  // This text later reaches the layout manager as the constraint, for example "NORTH" for a border
  // layout. Without a referenced record the item keeps the properties it was made with.
  if (auto prop = row->Reference("ИДСвойстваРаскладки", kLayoutPropsAlias, "Get_LayoutProperties"))
    item->Set_LayoutProperties(prop->Get_AttributeValue("ЗначениеСвойства").AsString());
  // For all six sizes -1 means "not given", while a stored 0 is a size and is applied.
  item->Set_MinWidth(IntOr(row, "МинимальнаяШирина", -1));
  item->Set_MinHeight(IntOr(row, "МинимальнаяВысота", -1));
  item->Set_MaxWidth(IntOr(row, "МаксимальнаяШирина", -1));
  item->Set_MaxHeight(IntOr(row, "МаксимальнаяВысота", -1));
  item->Set_PreferredWidth(IntOr(row, "РекомендуемаяШирина", -1));
  item->Set_PreferredHeight(IntOr(row, "РекомендуемаяВысота", -1));
  item->Set_AlignmentX(FloatOr(row, "ВыравниваниеПоГоризонтали"));
  item->Set_AlignmentY(FloatOr(row, "ВыравниваниеПоВертикали"));
  item->MultipleArea = IntOr(row, "МножественнаяОбласть", 0) != 0;
  if (item->Kind == 1) {
    // A container item gets a description even when its reference finds none: an empty one. With a
    // null one FillLayoutRecursive would return at once and give the nested container no manager.
    Ptr<ILayoutDescription> nested =
        Query<ILayoutDescription>(row->Reference("ИДРаскладкиКонтейнера", kLayoutsAlias, "Get_LayoutDescription"));
    item->Set_LayoutDescription(nested ? nested : Ptr<ILayoutDescription>(Make<TLayoutDescription>()));
  }
  return item;
}

// Row items are asked first because only their Kind can say 2 or 3. An in-memory item is a
// container or a control, so areas come from stored rows alone. An item of another class, or a
// null one, counts as 3.
int ItemKind(ILayoutDescriptionItem* item) {
  if (auto* r = dynamic_cast<TLayoutItemFromRow*>(item)) return r->Kind;
  if (auto* d = dynamic_cast<TLayoutDescriptionItem*>(item)) return d->IsContainer() ? 1 : 0;
  return 3;
}

// The name of a layout in messages: a layout row's "Имя", else nothing.
std::string LayoutName(ILayoutDescription* description) {
  auto* style = dynamic_cast<ILayoutStyle*>(description);
  return style ? style->Get_StyleName() : std::string();
}

// A layout row is the same layout wherever it is met (its "ИД"); a layout
// built in memory is itself.
std::string LayoutKey(ILayoutDescription* description) {
  // The prefixes keep the two sorts of key apart: a row with the id 12 gives "#12", a layout in
  // memory "@" and its address. Two record objects of the same row therefore share one key.
  if (auto* row = dynamic_cast<TDefRecord*>(description)) return "#" + row->IdText();
  // The cast to IInterface comes first so that the number is taken from one agreed base of the
  // object. It identifies the layout only while that object lives.
  return "@" + std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<IInterface*>(description)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout records.

Ptr<IList> TLayoutDef::Get_Items() {
  // The built items are reused until the detail list reports a change, so repeated calls return
  // the same item objects. A caller that alters them alters what the next caller gets.
  if (items_ && !DetailChanged(kLayoutItemsAlias)) return items_;
  auto items = Make<TArrayList>();
  Ptr<IList> rows = GetDetail(kLayoutItemsAlias, "ИДРаскладки", IdText());
  // Entries that are not TDefRecord are skipped. The cache is replaced only after the loop, so an
  // exception in ItemOfRow leaves the earlier items in place.
  for (int i = 0; rows && i < rows->Count(); ++i)
    if (auto* row = dynamic_cast<TDefRecord*>(rows->Get(i).AsInterface().get())) items->Add(Variant(ItemOfRow(row)));
  items_ = items;
  return items_;
}

// Follows the reference to the manager record and answers its name. A missing column, a null, an
// absent list or an unknown key all give an empty name, which then goes to CreateLayoutManager
// like any other.
std::string TLayoutDef::Get_LayoutManager() {
  Ptr<IEntity> m;
  if (HasAttribute("ИДРаскладчика") && !IsNull("ИДРаскладчика"))
    if (auto list = SystemEntityList(kLayoutManagersAlias)) list->FindByKey({Get_AttributeValue("ИДРаскладчика")}, m);
  return m ? m->Get_AttributeValue("Имя").AsString() : std::string();
}

// A stored layout cannot be changed through the description interface: these three throw.
// CloneDescription gives a separate TLayoutStyle to work on instead.
void TLayoutDef::Set_LayoutManager(const std::string&) { throw ENotImplemented(this, "Set_LayoutManager", ""); }
void TLayoutDef::Set_StyleVersion(int) { throw ENotImplemented(this, "Set_StyleVersion", ""); }
void TLayoutDef::Assign(ILayoutDescription*) { throw ENotImplemented(this, "Assign", ""); }

Ptr<ILayoutDescription> TLayoutDef::CloneDescription() {
  auto copy = Make<TLayoutStyle>();
  copy->Assign(this);
  // Name and version are set after Assign, so they hold whatever Assign brings over.
  copy->Set_StyleName(Get_StyleName());
  copy->Set_StyleVersion(100);
  return copy;
}

void TLayoutDef::DoFinalize() {
  items_ = nullptr;
  TDefRecord::DoFinalize();
}

// ---------------------------------------------------------------------------
// "System.LayoutsDef".

bool TLayoutDefFactory::ClassSupported(const std::string& className) {
  // The names registered with the base factory are answered first, without touching the stored
  // descriptions.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  if (!StoredDescriptionMayHold(kLayoutsAlias, "Имя", className)) return false;
  // A lookup that fails counts as "not supported", so an error in the store does not stop the
  // search for a class that has nothing to do with layouts. CreateObject has no such guard and
  // lets the error through.
  try {
    return static_cast<bool>(FindDescription(kLayoutsAlias, "Имя", className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TLayoutDefFactory::CreateObject(const std::string& className, IParamValues*) {
  return FindDescription(kLayoutsAlias, "Имя", className);
}

std::vector<std::string> TLayoutDefFactory::GetSupportedClassNames() {
  // Registered names come first, then the stored layout names. Nothing is filtered, so a name
  // present in both appears twice.
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : DescriptionNames(kLayoutsAlias, "Имя")) names.push_back(n);
  return names;
}

// ---------------------------------------------------------------------------
// The constructor.

void TLayoutConstructor::FillLayout(ILayoutContainer* container, const Ptr<ILayoutDescription>& description, bool force) {
  // The force flag concerns this outermost container only; FillContainerItem passes true for every
  // nested one.
  FillLayoutRecursive(container, description, force);
}

// No factory, a refusal by the factory and an empty result all end in the same exception, so
// callers may use the returned manager without a test.
Ptr<ILayoutManager> TLayoutConstructor::CreateLayoutManager(const std::string& name) {
  Ptr<ILayoutManager> m;
  if (!factory_ || !factory_->CreateLayoutManager(name, m) || !m)
    throw Exception("TLayoutConstructor.CreateLayoutManager: неизвестный раскладчик \"" + name + "\"");
  return m;
}

void TLayoutConstructor::FillLayoutRecursive(ILayoutContainer* container, const Ptr<ILayoutDescription>& description,
                                             bool force) {
  // A missing description or container is no error: nothing is filled and the container keeps the
  // manager it has.
  if (!description || !container) return;
  // The step is a local, so it spans the filling of this level and everything nested in it. A
  // layout reached again from inside itself meets its own key on the path, which is how endless
  // recursion is detected.
  TNestingPath::Step step(nesting_, LayoutKey(description.get()), LayoutName(description.get()));
  // Without force a manager already on the container stays and receives the new items. A new
  // manager gets its context parameters before the container sees it.
  if (force || !container->Get_LayoutManager()) {
    Ptr<ILayoutManager> m = CreateLayoutManager(description->Get_LayoutManager());
    m->SetContextParams(description->Get_ContextParams());
    container->Set_LayoutManager(m);
  }
  Ptr<IList> items = description->Get_Items();
  for (int i = 0; items && i < items->Count(); ++i)
    if (auto item = items->Get(i).AsItf<ILayoutDescriptionItem>()) FillLayoutItem(container, item);
}

// Only controls and containers are placed here. Areas (2) and unknown kinds (3) fall through
// silently; TAreaLayoutConstructor overrides this to take the areas.
void TLayoutConstructor::FillLayoutItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item) {
  const int kind = ItemKind(item.get());
  if (kind == 1) FillContainerItem(container, item);
  else if (kind == 0) FillControlItem(container, item);
}

// On return the control is set, or an exception was thrown. The adapter may still be null, and
// each caller decides what to wrap the control in. An item that is not an ILayoutControlItem asks
// with an empty source name and class.
void TLayoutConstructor::GetControlFormSource(ILayoutDescriptionItem* item, TControl*& control,
                                              Ptr<ILayoutControl>& adapter) {
  auto ci = dynamic_cast<ILayoutControlItem*>(item);
  const std::string sourceName = ci ? ci->Get_ControlSource() : std::string();
  const std::string cls = ci ? ci->Get_ControlClass() : std::string();
  Ptr<IControlSource> source = controls_ ? controls_->GetControlSource(sourceName) : nullptr;
  if (!source)
    throw Exception("TLayoutConstructor.GetControlFormSource: неизвестный источник элементов управления: " + sourceName);
  control = source->GetControl(item->Get_Name(), cls);
  if (!control)
    throw Exception("TLayoutConstructor.GetControlFormSource: не удалось получить элемент управления " +
                    item->Get_Name() + " из источника " + sourceName);
  adapter = source->GetControlLayoutAdapter(item->Get_Name(), cls);
}

void TLayoutConstructor::SetSizesForControl(ILayoutControl* control, ILayoutDescriptionItem* item) {
  // A size is one a control can have (a negative one is not given).
  for (int size : {item->Get_MinHeight(), item->Get_MinWidth(), item->Get_MaxHeight(), item->Get_MaxWidth(),
                   item->Get_PreferredHeight(), item->Get_PreferredWidth()})
    if (size > QWIDGETSIZE_MAX)
      throw Exception("Размер " + std::to_string(size) + " элемента раскладки \"" + item->Get_Name() +
                      "\" вне пределов 0.." + std::to_string(QWIDGETSIZE_MAX));
  if (item->Get_MinHeight() >= 0) control->Get_MinimumSize()->Set_Height(item->Get_MinHeight());
  if (item->Get_MinWidth() >= 0) control->Get_MinimumSize()->Set_Width(item->Get_MinWidth());
  if (item->Get_MaxHeight() >= 0) control->Get_MaximumSize()->Set_Height(item->Get_MaxHeight());
  if (item->Get_MaxWidth() >= 0) control->Get_MaximumSize()->Set_Width(item->Get_MaxWidth());
  if (item->Get_PreferredHeight() >= 0) control->Get_PreferredSize()->Set_Height(item->Get_PreferredHeight());
  if (item->Get_PreferredWidth() >= 0) control->Get_PreferredSize()->Set_Width(item->Get_PreferredWidth());
  // Only values above -1.0 are taken, so the "not given" of FloatOr leaves the control's own
  // alignment, while 0.0 overwrites it.
  if (item->Get_AlignmentX() > -1.0) control->Set_AlignmentX(item->Get_AlignmentX());
  if (item->Get_AlignmentY() > -1.0) control->Set_AlignmentY(item->Get_AlignmentY());
}

// The parent is set before the manager is told, because a manager may look at it: TToolBarLayout
// puts its dividers on the parent the control has at that moment.
void TLayoutConstructor::AddControl(ILayoutContainer* container, const Ptr<ILayoutControl>& control,
                                    const std::string& constraint) {
  auto* self = dynamic_cast<TWinControl*>(container->Get_Control());
  TControl* child = control->Get_Control();
  if (self && child && child->Parent() != self) child->SetParent(self);
  if (auto m = container->Get_LayoutManager()) m->AddLayoutControl(control, constraint);
}

void TLayoutConstructor::FillControlItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item) {
  TControl* control = nullptr;
  Ptr<ILayoutControl> adapter;
  GetControlFormSource(item.get(), control, adapter);
  // A source without an adapter of its own gets a plain one; the false makes it non-owning, so the
  // control does not go with the adapter.
  if (!adapter) adapter = Make<TLayoutControl>(control, false);
  SetSizesForControl(adapter.get(), item.get());
  AddControl(container, adapter, item->Get_LayoutProperties());
}

void TLayoutConstructor::FillContainerItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item) {
  TControl* control = nullptr;
  Ptr<ILayoutControl> adapter;
  GetControlFormSource(item.get(), control, adapter);
  Ptr<ILayoutContainer> nested = Query<ILayoutContainer>(adapter);
  auto* w = dynamic_cast<TWinControl*>(control);
  // Only a control without an adapter is wrapped here, and it must be a windowed TWinControl. An
  // adapter that exists but is no container leads to the exception below, even over a windowed
  // control.
  if (!adapter && w && control->Windowed()) nested = Make<TLayoutContainer>(w, false);
  if (!nested) {
    auto ci = dynamic_cast<ILayoutControlItem*>(item.get());
    throw Exception("TLayoutConstructor.FillContainerItem: класс " + (ci ? ci->Get_ControlClass() : std::string()) +
                    " не может являться контейнером");
  }
  SetSizesForControl(nested.get(), item.get());
  AddControl(container, nested, item->Get_LayoutProperties());
  auto ci = dynamic_cast<ILayoutContainerItem*>(item.get());
  // The nested container is already on its parent when its own items are filled. The true replaces
  // any manager it came with by the one its description names. DoLayout follows once all items are
  // in.
  FillLayoutRecursive(nested.get(), ci ? ci->Get_LayoutDescription() : nullptr, true);
  nested->DoLayout();
}

// ---------------------------------------------------------------------------
// Areas.

namespace {

// Searches depth first and stops at the first area. The nesting path guards this walk as it does
// the filling, since a layout that contains itself would otherwise recurse without end. Entries
// that are not layout items count as kind 3.
bool AreasExistIn(ILayoutDescription* description, TNestingPath& nesting) {
  if (!description) return false;
  TNestingPath::Step step(nesting, LayoutKey(description), LayoutName(description));
  Ptr<IList> items = description->Get_Items();
  for (int i = 0; items && i < items->Count(); ++i) {
    auto item = items->Get(i).AsItf<ILayoutDescriptionItem>();
    const int kind = item ? ItemKind(item.get()) : 3;
    if (kind == 2) return true;
    if (kind == 1)
      if (auto ci = Query<ILayoutContainerItem>(item); ci && AreasExistIn(ci->Get_LayoutDescription().get(), nesting))
        return true;
  }
  return false;
}

}  // namespace

bool AreasExist(ILayoutDescription* description) {
  TNestingPath nesting("Циклическое вложение раскладки");
  return AreasExistIn(description, nesting);
}

void TAreaLayoutManager::AddArea(const std::string& name, bool multiple, const std::string& constraint,
                                 ILayoutContainer* container, double incrementX, double incrementY) {
  // Area names are unique ignoring case: a second area of the same name replaces the first, whose
  // controls are taken out of their container.
  RemoveArea(name);
  Area a;
  a.name = name;
  a.multiple = multiple;
  a.constraint = constraint;
  Ptr<ILayoutManager> current = container->Get_LayoutManager();
  // Two cases. If this manager sits on the container itself, the area's controls must go to the
  // child manager, since this one would read the constraint as an area name. In a nested container
  // they go to that container's own manager.
  const bool owner = current.get() == static_cast<ILayoutManager*>(this);
  a.container = container;
  // The container that owns this manager is kept as a bare pointer: holding it would make the two
  // keep each other alive. Nested containers are held. InvalidateLayout relies on this difference.
  if (!owner) a.held = Ptr<ILayoutContainer>(container);
  a.manager = owner ? child_ : current;
  a.incX = incrementX;
  a.incY = incrementY;
  areas_.push_back(std::move(a));
}

void TAreaLayoutManager::RemoveArea(const std::string& name) {
  for (auto it = areas_.begin(); it != areas_.end(); ++it)
    if (SameText(it->name, name)) {
      clearArea(*it);
      areas_.erase(it);
      // Returning at once matters, as the erase has made the iterator invalid.
      return;
    }
}

std::vector<std::string> TAreaLayoutManager::AreaNames() const {
  std::vector<std::string> r;
  for (auto& a : areas_) r.push_back(a.name);
  return r;
}

void TAreaLayoutManager::removeFromArea(Area& a, const Ptr<ILayoutControl>& control) {
  // The control loses its parent only while it still sits on the area's container; one that was
  // moved elsewhere in the meantime stays where it is.
  if (TControl* c = control->Get_Control(); c && a.container && c->Parent() == a.container->Get_Control())
    c->SetParent(nullptr);
  if (a.manager) a.manager->RemoveLayoutControl(control);
  a.controls.erase(std::remove(a.controls.begin(), a.controls.end(), control), a.controls.end());
  if (a.container) a.container->DoLayout();
}

void TAreaLayoutManager::clearArea(Area& a) {
  while (!a.controls.empty()) removeFromArea(a, a.controls.back());
}

void TAreaLayoutManager::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& areaName) {
  for (auto& a : areas_) {
    if (!SameText(a.name, areaName)) continue;
    // An area that is not multiple holds one control: whatever is in it is removed before the new
    // one goes in.
    if (!a.multiple) clearArea(a);
    // The area's alignment is added to the control's own: a control at 0.2 in an area with 0.5
    // ends at 0.7. An area without an alignment carries -1.0 and changes nothing. The sum stays on
    // the control after it leaves the area.
    if (a.incX > 0) control->Set_AlignmentX(control->Get_AlignmentX() + a.incX);
    if (a.incY > 0) control->Set_AlignmentY(control->Get_AlignmentY() + a.incY);
    auto* w = a.container ? dynamic_cast<TWinControl*>(a.container->Get_Control()) : nullptr;
    // Parent first, then the manager, then the layout: DoLayout must find the control already on
    // the container and known to its manager.
    if (TControl* c = control->Get_Control(); c && w && c->Parent() != w) c->SetParent(w);
    if (a.manager) a.manager->AddLayoutControl(control, a.constraint);
    a.controls.push_back(control);
    if (a.container) a.container->DoLayout();
    return;
  }
  throw Exception("Область раскладки \"" + areaName + "\" не найдена");
}

// Takes the control out of the first area that has it; a control in no area is ignored.
void TAreaLayoutManager::RemoveLayoutControl(const Ptr<ILayoutControl>& control) {
  for (auto& a : areas_)
    if (std::find(a.controls.begin(), a.controls.end(), control) != a.controls.end()) {
      removeFromArea(a, control);
      return;
    }
}

void TAreaLayoutManager::InvalidateLayout(ILayoutContainer* container) {
  if (child_) child_->InvalidateLayout(container);
  for (auto& a : areas_) clearArea(a);
  // The owner lets this manager go (or lays itself out anew): its areas
  // forget it, as nothing keeps it alive for them.
  TControl* control = container ? container->Get_Control() : nullptr;
  // The container is matched by address or by its control, because two adapters can stand for the
  // same control. Such an area keeps its name and manager, and the methods above test the
  // container before using it.
  for (auto& a : areas_)
    if (!a.held && a.container &&
        (a.container == container || (control && a.container->Get_Control() == control)))
      a.container = nullptr;
}

void TAreaLayoutManager::DoFinalize() {
  // The controls leave while the areas still have their managers and containers; only then are the
  // areas and the child manager dropped.
  for (auto& a : areas_) clearArea(a);
  areas_.clear();
  child_ = nullptr;
  TLayoutManager::DoFinalize();
}

void TAreaLayoutConstructor::FillLayout(ILayoutContainer* container, const Ptr<ILayoutDescription>& description,
                                        bool force) {
  // A layout without areas, or a null description, is filled in the ordinary way, so the
  // description is known to be set below this point.
  if (!AreasExist(description.get())) {
    TLayoutConstructor::FillLayout(container, description, force);
    return;
  }
  // Drops the reference on every way out, exceptions included, so that a later fill does not send
  // its controls to the manager of this one.
  struct Reset {
    Ptr<TAreaLayoutManager>& r;
    ~Reset() { r = nullptr; }
  } reset{filling_};
  // Without force an area manager already on the container is used again, and the new areas join
  // those it has.
  if (!force)
    if (auto* m = dynamic_cast<TAreaLayoutManager*>(container->Get_LayoutManager().get()))
      filling_ = Ptr<TAreaLayoutManager>(m);
  // Also reached without force when the container has no manager or an ordinary one, which is then
  // replaced. The manager named by the description becomes the child that does the real placing.
  if (force || !filling_) {
    Ptr<ILayoutManager> child = CreateLayoutManager(description->Get_LayoutManager());
    child->SetContextParams(description->Get_ContextParams());
    filling_ = Make<TAreaLayoutManager>();
    filling_->Init(child);
    container->Set_LayoutManager(filling_);
  }
  // Must be false: true would make FillLayoutRecursive replace the area manager just set by a
  // plain one.
  TLayoutConstructor::FillLayout(container, description, false);
}

void TAreaLayoutConstructor::FillLayoutItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item) {
  if (ItemKind(item.get()) != 2) {
    TLayoutConstructor::FillLayoutItem(container, item);
    return;
  }
  if (!filling_) return;
  auto* row = dynamic_cast<TLayoutItemFromRow*>(item.get());
  // For an area the item's fields change their role: the layout properties are the constraint used
  // for whatever is added to it later, and the alignments are the increments. Only row items can
  // allow several controls.
  filling_->AddArea(item->Get_Name(), row && row->MultipleArea, item->Get_LayoutProperties(), container,
                    item->Get_AlignmentX(), item->Get_AlignmentY());
}

void TAreaLayoutConstructor::AddControl(ILayoutContainer* container, const Ptr<ILayoutControl>& control,
                                        const std::string& constraint) {
  auto* self = dynamic_cast<TWinControl*>(container->Get_Control());
  TControl* child = control->Get_Control();
  if (self && child && child->Parent() != self) child->SetParent(self);
  Ptr<ILayoutManager> m = container->Get_LayoutManager();
  // Items of the description itself carry constraints of the real manager, so they go to the
  // child. Given to the area manager, "NORTH" would be looked up as an area name and throw. Nested
  // containers have a manager of their own and take the other branch.
  if (filling_ && m.get() == static_cast<ILayoutManager*>(filling_.get())) {
    if (auto c = filling_->Get_ChildLayout()) c->AddLayoutControl(control, constraint);
  } else if (m) {
    m->AddLayoutControl(control, constraint);
  }
}

// ---------------------------------------------------------------------------
// Border layout.

void TBorderLayout::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  // An empty constraint means the center. The comparison is exact, so "north" is refused. A slot
  // holds one control, and a later one with the same constraint takes its place.
  static const std::pair<const char*, int> kSlots[] = {
      {"", Center}, {"CENTER", Center}, {"NORTH", North}, {"SOUTH", South}, {"EAST", East}, {"WEST", West},
      {"BEFORE_FIRST_LINE", FirstLine}, {"AFTER_LAST_LINE", LastLine}, {"BEFORE_LINE_BEGINS", LineStart},
      {"AFTER_LINE_ENDS", LineEnd}};
  for (auto& s : kSlots)
    if (constraint == s.first) {
      slots_[s.second] = control;
      return;
    }
  throw Exception("Не могу добавить элеамент раскладки, неизвестное ограничение \"" + constraint + "\"");
}

void TBorderLayout::RemoveLayoutControl(const Ptr<ILayoutControl>& control) {
  // The loop runs through every slot without stopping, since one control may have been added under
  // several constraints.
  for (auto& s : slots_)
    if (s == control) s = nullptr;
}

void TBorderLayout::InvalidateLayout(ILayoutContainer*) {
  for (auto& s : slots_) s = nullptr;
}

void TBorderLayout::DoFinalize() {
  for (auto& s : slots_) s = nullptr;
  TLayoutManager::DoFinalize();
}

namespace {

class TBorderPreferred : public TDimension {
 public:
  // A bare pointer, because the layout itself keeps this object in preferred_ and a reference back
  // would be a cycle. It must not be read after the layout is gone.
  explicit TBorderPreferred(TBorderLayout* owner) : owner_(owner) {}
  int Get_Width() override { return owner_->PreferredSum(true); }
  int Get_Height() override { return owner_->PreferredSum(false); }

 private:
  TBorderLayout* owner_;
};

}  // namespace

Ptr<TDimension> TBorderLayout::PrefferedLayoutSize(ILayoutContainer*) {
  // One object is enough: it stores no size and asks PreferredSum at each read, so it follows
  // later changes of the slots.
  if (!preferred_) preferred_ = Make<TBorderPreferred>(this);
  return preferred_;
}

// Width adds up the middle row, height the middle column. With a west of 50, a center of 100 and
// an east of 30 the width is 180. An empty slot or one without a preferred size adds nothing.
int TBorderLayout::PreferredSum(bool width) {
  static const int kAcross[] = {Center, West, East};
  static const int kDown[] = {Center, North, South};
  int sum = 0;
  for (int i : width ? kAcross : kDown)
    if (slots_[i]) {
      Ptr<TDimension> d = slots_[i]->Get_PreferredSize();
      sum += d ? (width ? d->Get_Width() : d->Get_Height()) : 0;
    }
  return sum;
}

void TBorderLayout::LayoutContainer(ILayoutContainer* container) {
  const bool ltr = container ? container->IsLeftToRight() : true;
  // The slot given by reading order wins over the compass one. The choice is made before
  // visibility is looked at, so a hidden first control leaves the side empty and does not bring in
  // the second.
  auto pick = [](const Ptr<ILayoutControl>& first, const Ptr<ILayoutControl>& second) {
    Ptr<ILayoutControl> c = first ? first : second;
    return c && c->Get_Visible() ? c : Ptr<ILayoutControl>();
  };
  Ptr<ILayoutControl> north = pick(slots_[FirstLine], slots_[North]);
  Ptr<ILayoutControl> south = pick(slots_[LastLine], slots_[South]);
  // From right to left the line's start is the right edge: a control added as "BEFORE_LINE_BEGINS"
  // then docks east.
  Ptr<ILayoutControl> west = pick(ltr ? slots_[LineStart] : slots_[LineEnd], slots_[West]);
  Ptr<ILayoutControl> east = pick(ltr ? slots_[LineEnd] : slots_[LineStart], slots_[East]);
  Ptr<ILayoutControl> center = slots_[Center] && slots_[Center]->Get_Visible() ? slots_[Center] : nullptr;
  // A preferred size that was never given keeps the current one.
  auto dockVertical = [](const Ptr<ILayoutControl>& c, TAlign align) {
    if (!c || !c->Get_Control()) return;
    c->Get_Control()->SetAlign(align);
    const int h = c->Get_PreferredSize()->Get_Height();
    // Only the height is set; the width is passed back as it is. The horizontal docking below does
    // the reverse.
    c->SetSize(c->Get_Width(), h > 0 ? h : c->Get_Height());
  };
  auto dockHorizontal = [](const Ptr<ILayoutControl>& c, TAlign align) {
    if (!c || !c->Get_Control()) return;
    c->Get_Control()->SetAlign(align);
    const int w = c->Get_PreferredSize()->Get_Width();
    c->SetSize(w > 0 ? w : c->Get_Width(), c->Get_Height());
  };
  dockVertical(north, alTop);
  dockVertical(south, alBottom);
  dockHorizontal(east, alRight);
  dockHorizontal(west, alLeft);
  // The center gets no size of its own: alClient takes the room the docked sides leave.
  if (center && center->Get_Control()) center->Get_Control()->SetAlign(alClient);
  // A container docked here has its size only now: it lays itself out again
  // (a tool bar sizes its buttons to its own height).
  for (const Ptr<ILayoutControl>& c : {north, south, east, west, center})
    if (Ptr<ILayoutContainer> nested = Query<ILayoutContainer>(c)) nested->DoLayout();
}

// ---------------------------------------------------------------------------
// Toolbar and cool-bar layouts.

void TToolBarLayout::InsertByAlignment(const Ptr<ILayoutControl>& control) {
  const double a = control->Get_AlignmentX();
  // Inserts before the first control with a greater alignment, so equal ones keep the order they
  // were added in. With 0.1, 0.5 and 0.5 present, 0.3 goes second and another 0.5 goes last.
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [a](const Ptr<ILayoutControl>& c) { return c->Get_AlignmentX() > a; });
  controls_.insert(it, control);
}

void TToolBarLayout::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  // Makes a divider whose button belongs to its adapter (true). It has the control's alignment,
  // and equal alignments keep their order, so inserting it just before or just after the control
  // places it on that side.
  auto divider = [&control]() {
    auto* b = new TToolButton();
    TControl* c = control->Get_Control();
    b->SetName((c ? c->Name() : std::string()) + "_divider");
    b->SetStyle(tbsDivider);
    if (c && c->Parent()) b->SetParent(c->Parent());
    auto lc = Make<TLayoutControl>(b, true);
    lc->Set_AlignmentX(control->Get_AlignmentX());
    lc->Get_MinimumSize()->Set_Width(0);
    // LayoutContainer takes the width from the preferred size, so on a horizontal bar a divider is
    // 8 wide.
    lc->Get_PreferredSize()->Set_Width(8);
    return Ptr<ILayoutControl>(lc);
  };
  if (SameText(constraint, "DIVIDER_BEFORE")) InsertByAlignment(divider());
  InsertByAlignment(control);
  if (SameText(constraint, "DIVIDER_AFTER")) InsertByAlignment(divider());
}

void TToolBarLayout::RemoveLayoutControl(const Ptr<ILayoutControl>& control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TToolBarLayout::LayoutContainer(ILayoutContainer* container) {
  auto* bar = container ? dynamic_cast<TToolBar*>(container->Get_Control()) : nullptr;
  if (!bar) throw EVariantTypeCast("TToolBarLayout", "LayoutContainer", "контейнер не является панелью инструментов");
  // Takes every child off the bar, from the last one down because each removal shortens the list.
  // They are put back further below in the order of controls_.
  for (int i = bar->ControlCount() - 1; i >= 0; --i) bar->Controls(i)->SetParent(nullptr);
  const TAlign align = bar->Align();
  const bool vertical = align == alLeft || align == alRight;
  for (auto& c : controls_) {
    // On a bar docked left or right every control gets the bar's button size, and its preferred
    // size is not used.
    if (vertical) c->SetSize(bar->ButtonWidth(), bar->ButtonHeight());
    else {
      // Each control keeps its own height, the preferred one when given (the
      // bar keeps it within its room).
      const int h = c->Get_PreferredSize()->Get_Height();
      c->SetSize(c->Get_PreferredSize()->Get_Width(), h > 0 ? h : c->Get_Height());
    }
    c->SetPosition(0, 0);
  }
  // Our bar shows its children in the order they were put on it.
  for (auto& c : controls_)
    if (TControl* ctl = c->Get_Control()) ctl->SetParent(bar);
  // The bar keeps its size across the change: docked aside for a moment it
  // would take its parent's height (or width) and keep it when docked back.
  const int width = bar->Width(), height = bar->Height();
  bar->SetAlign(align == alTop || align == alBottom ? alLeft : alTop);
  bar->SetAlign(align);
  if (align == alTop || align == alBottom) bar->SetHeight(height);
  else if (align == alLeft || align == alRight) bar->SetWidth(width);
  // Docked left or right the buttons keep the height given above.
  if (align == alTop || align == alBottom) {
    // The buttons get what is left of the client height after 4 and another 2 for each edge drawn.
    // A client height of 30 with both edges gives 30 - 4 - 2 - 2 = 22.
    int height = bar->ClientHeight() - 4;
    if (bar->EdgeBorders() & ebTop) height -= 2;
    if (bar->EdgeBorders() & ebBottom) height -= 2;
    bar->SetButtonSize(bar->ButtonWidth(), height);
  }
}

void TCoolBarLayout::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  // The vertical alignment serves as a mark here: LayoutContainer reads 1.0 or more as the flag it
  // hands to AddBand. The order of the bands depends on the horizontal alignment alone.
  if (constraint == "BREAK_LAYOUT") control->Set_AlignmentY(1.0);
  InsertByAlignment(control);
}

void TCoolBarLayout::LayoutContainer(ILayoutContainer* container) {
  auto* bar = container ? dynamic_cast<TCoolBar*>(container->Get_Control()) : nullptr;
  if (!bar) throw EVariantTypeCast("TCoolBarLayout", "LayoutContainer", "контейнер не является расширенной панелью");
  auto& bands = bar->Bands();
  while (!bands.empty()) {
    // The control is released before its band is removed, since the band is the only thing here
    // that leads to it.
    if (bands.back().Control) bands.back().Control->SetParent(nullptr);
    bands.pop_back();
  }
  for (auto& c : controls_) {
    TControl* ctl = c->Get_Control();
    if (!ctl || !ctl->Windowed()) throw EVariantTypeCast("TCoolBarLayout", "LayoutContainer", "элемент не является окном");
    TCoolBand& band = bar->AddBand(ctl, "", c->Get_AlignmentY() >= 1.0);
    const int w = c->Get_PreferredSize()->Get_Width();
    // A preferred width that was not given leaves the band with the width AddBand chose.
    if (w > 0) band.Width = w;
  }
}

// ---------------------------------------------------------------------------
// Split-pane layout.

void TSplitPaneLayout::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  // The order carries meaning: the first four names are the first component, odd places are the
  // main ones, and 0, 1, 4 and 5 lie side by side. "RIGHT_MAIN" is 5: second component, main,
  // VERTICAL_SPLIT. A name moved here changes the tests below.
  static const char* const kNames[] = {"LEFT", "LEFT_MAIN", "TOP", "TOP_MAIN",
                                       "RIGHT", "RIGHT_MAIN", "BOTTOM", "BOTTOM_MAIN"};
  int at = -1;
  for (int i = 0; i < 8 && at < 0; ++i)
    if (SameText(constraint, kNames[i])) at = i;
  if (at < 0) throw Exception("Не могу добавить элемент раскладки, неизвестное ограничение \"" + constraint + "\"");
  if (at < 4) first_ = control;
  else second_ = control;
  // The first component becomes the client, so LayoutContainer gives the fixed size to the second
  // one.
  if (constraint == "LEFT_MAIN" || constraint == "TOP_MAIN") client_ = 0;
  if (at % 2 == 1) hasMain_ = true;
  const bool sideBySide = at == 0 || at == 1 || at == 4 || at == 5;
  // Each call sets the orientation, so the constraint added last decides it for both components.
  orientation_ = sideBySide ? TSplitPane::VERTICAL_SPLIT : TSplitPane::HORIZONTAL_SPLIT;
}

void TSplitPaneLayout::RemoveLayoutControl(const Ptr<ILayoutControl>& control) {
  if (first_ == control) first_ = nullptr;
  if (second_ == control) second_ = nullptr;
}

void TSplitPaneLayout::InvalidateLayout(ILayoutContainer*) {
  first_ = nullptr;
  second_ = nullptr;
  // Without this reset LayoutContainer would return at once and the components added next would
  // not be arranged.
  laidOut_ = false;
}

void TSplitPaneLayout::DoFinalize() {
  first_ = nullptr;
  second_ = nullptr;
  TLayoutManager::DoFinalize();
}

void TSplitPaneLayout::LayoutContainer(ILayoutContainer* container) {
  // The pane is arranged once. A repeated pass would set the fixed component back to its preferred
  // size and move the bar with it.
  if (laidOut_) return;
  auto* pane = container ? dynamic_cast<TSplitPane*>(container->Get_Control()) : nullptr;
  if (!pane) throw EVariantTypeCast("TSplitPaneLayout", "LayoutContainer", "Invalid class typecast");
  // The arrangement needs both components: until then the pane stays as it
  // is and is not counted as laid out.
  TControl* left = first_ ? first_->Get_Control() : nullptr;
  TControl* right = second_ ? second_->Get_Control() : nullptr;
  if (!left || !right) return;
  if (!left->Windowed() || !right->Windowed())
    throw EVariantTypeCast("TSplitPaneLayout", "LayoutContainer", "Invalid class typecast");
  pane->SetShowButton(hasMain_);
  pane->SetOrientation(orientation_);
  pane->setClientComponent(client_);
  pane->setLeftComponent(left);
  pane->setRightComponent(right);
  // The component that is not the client keeps a size of its own: the preferred one where it is
  // above 0, else the current one, for width and height separately.
  const Ptr<ILayoutControl>& fixed = client_ == 1 ? first_ : second_;
  if (fixed) {
    Ptr<TDimension> pref = fixed->Get_PreferredSize();
    const int w = pref && pref->Get_Width() > 0 ? pref->Get_Width() : fixed->Get_Width();
    const int h = pref && pref->Get_Height() > 0 ? pref->Get_Height() : fixed->Get_Height();
    fixed->SetSize(w, h);
    if (TControl* c = fixed->Get_Control()) {
      // Works on a copy of the constraints, so the limits other than the two minimums stay as they
      // were. A minimum that was not given is negative and becomes 0.
      TSizeConstraints k = c->Constraints();
      Ptr<TDimension> min = fixed->Get_MinimumSize();
      k.MinHeight = min ? std::max(0, min->Get_Height()) : 0;
      k.MinWidth = min ? std::max(0, min->Get_Width()) : 0;
      c->SetConstraints(k);
    }
  }
  TSplitPanel* bar = pane->SplitPanel();
  const int size = hasMain_ ? 9 : 6;
  if (orientation_ == TSplitPane::VERTICAL_SPLIT) {
    // Read after the fixed component has been sized, so the bar follows the new width: a left
    // component 200 wide puts it at 201.
    bar->SetLeft(left->Width() + 1);
    bar->SetWidth(size);
  } else {
    bar->SetTop(left->Height() + 1);
    bar->SetHeight(size);
  }
  if (hasMain_) bar->SplitButton()->SetVisible(true);
  // Set last, so that a pass that stopped early or threw is tried again at the next layout.
  laidOut_ = true;
}

// ---------------------------------------------------------------------------

void InitModule_uLayerLayouts() {
  RegisterEntityListClass<TLayoutDefList>(kLayoutsAlias);
  RegisterEntityListClass<TLayoutItemDefList>(kLayoutItemsAlias);
  RegisterEntityListClass<TIndexedLayerEntityList>(kLayoutManagersAlias);
  RegisterEntityListClass<TIndexedLayerEntityList>(kLayoutPropsAlias);
  ObjectFactory().RegisterFactory("System.LayoutsDef", Make<TLayoutDefFactory>());
}

namespace {
// The constant exists for its initializer, which hands over the routine while static objects are
// set up; the comma supplies the value. The registrations themselves happen when the routine is
// called, not here.
const bool kRoutineSetLayerLayouts = (SetModuleInitRoutine("uLayerLayouts", &InitModule_uLayerLayouts), true);
}

}  // namespace vt
