/*
 * Turns menu records of the system layers into live menu controls and lets controllers react to
 * clicks on their items. Setting "Имя" on the view finds the record by name, walks its sorted
 * items depth first, adds a control item for each and pairs it with an evented object stored under
 * a dotted key. The popup factory does the same with a fresh popup control, and the controllers
 * show such a menu at the cursor or hang it on grid columns. Lookups query records for the menu
 * interfaces, so the list classes registered by the module routine must be in place first.
 */
#include "lib/screens/MenuDef.h"

#include <QCursor>
#include <algorithm>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/screens/TreeViews.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kPropName = 5001;
constexpr int kPropItems = 5002;

// The first record of the list whose column equals the name as a whole,
// letter case ignored.
Ptr<IEntity> findByText(const char* alias, const char* column, const std::string& name) {
  // A missing list is tolerated: the loop condition tests the pointer, so the result is then nil.
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e && SameText(RecordText(e.get(), column), name)) return e;
  }
  return nullptr;
}

// Values keep the list's order, with duplicates and empty texts included; entries that are not
// entities are left out.
std::vector<std::string> columnValues(const char* alias, const char* column) {
  std::vector<std::string> out;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) out.push_back(RecordText(e.get(), column));
  return out;
}

// A value that holds no interface gives nil here, so the caller can treat the parameter as not
// given.
Ptr<IObject> controlViewParam(IParamValues* params, const char* name) {
  const Variant v = params->Get_Value(name);
  return v.IsInterface() ? v.AsItf<IObject>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Descriptions.

Ptr<IList> TMenuDef::GetItems() {
  if (!items_ || DetailChanged(kMenuItemDefsAlias)) {
    Ptr<IList> fresh = GetDetail(kMenuItemDefsAlias, "ИДМеню", RecordText(this, "ИД"));
    // An empty list stands in for a missing one, so callers get a list and the next call does not
    // fetch again until the layer changes.
    items_ = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  }
  return items_;
}

void TMenuDef::DoFinalize() {
  items_ = nullptr;
  TRecordAdapter::DoFinalize();
}

Ptr<IMenuDef> TMenuItemDef::GetSubMenu() {
  // A missing column and a null in it both mean an item without a submenu, so the search never
  // runs with a null key.
  if (!HasAttribute("ИДПодменю") || IsNull("ИДПодменю")) return nullptr;
  // The search goes through the manager this record belongs to, while FindMenuDef goes through the
  // system list.
  Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
  Ptr<ILayerEntityListEx> menus = m ? m->GetEntities(kMenuDefsAlias) : nullptr;
  Ptr<IEntity> found;
  if (menus) menus->FindEntity("ИД", {Get_AttributeValue("ИДПодменю")}, found);
  return Query<IMenuDef>(found);
}

// Gives the records IMenuDef, which FindMenuDef and GetSubMenu query for.
Ptr<IEntity> TMenuDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TMenuDef>(this, buffer));
}

// Gives the records IMenuItemDef; SortMenu drops entries that lack it.
Ptr<IEntity> TMenuItemDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TMenuItemDef>(this, buffer));
}

Ptr<IMenuDef> FindMenuDef(const std::string& name) {
  return Query<IMenuDef>(findByText(kMenuDefsAlias, "Название", name));
}

// An insertion sort: each item goes before the first one with a strictly greater position, or to
// the end if there is none. Positions 20, 10, 20, 15 grow as [20], [10, 20], [10, 20, 20], [10,
// 15, 20, 20], the later 20 staying behind the earlier one. A null list gives an empty result.
std::vector<Ptr<IMenuItemDef>> SortMenu(IList* items) {
  std::vector<Ptr<IMenuItemDef>> out;
  for (int i = 0; items && i < items->Count(); ++i) {
    auto item = items->Get(i).AsItf<IMenuItemDef>();
    if (!item) continue;
    const int pos = item->GetPosition();
    auto at = std::find_if(out.begin(), out.end(), [&](const Ptr<IMenuItemDef>& e) { return e->GetPosition() > pos; });
    out.insert(at, item);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The evented object of an item.

TMenuItemConnectionPoints::TMenuItemConnectionPoints(TMenuItem* item) : item_(item) {
  if (!item_) return;
  // The token is held weakly and expires with the item, so live() can tell a destroyed item
  // without touching the raw pointer.
  life_ = item_->LifeToken();
  // The handler captures this object by raw pointer, so it has to be taken off before the object
  // goes; Unhook does that.
  item_->OnClick = [this](TControl*) { OnClick(); };
}

TMenuItemConnectionPoints::~TMenuItemConnectionPoints() { Unhook(); }

// May run twice, from DoFinalize and again from the destructor: the first call clears item_, which
// makes live() false for the second.
void TMenuItemConnectionPoints::Unhook() {
  if (live()) item_->OnClick = nullptr;
  item_ = nullptr;
}

void TMenuItemConnectionPoints::DoFinalize() {
  Unhook();
  TEventedObject::DoFinalize();
}

Ptr<IList> TMenuItemConnectionPoints::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), "Клик");
  return list;
}

Ptr<IControllerDelegate> TMenuItemConnectionPoints::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, "Клик")) return Make<TControllerDelegate>("Клик");
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TMenuItemConnectionPoints::OnClick() {
  if (!live()) return;
  // The handlers may drop the last reference to this object.
  Ptr<TMenuItemConnectionPoints> self(this);
  FireEvent("Клик", NewParams().get());
}

// ---------------------------------------------------------------------------
// The menu view.

TMenuView::TMenuView(TControl* control, bool owning) : TControlView(control, owning) { Get_Obj(); }

TMenuControl* TMenuView::Get_Obj() { return ViewControlAs<TMenuControl>(this, "TMenuView"); }

// Names are matched exactly here, letter case included, unlike the event names compared with
// SameText.
int TMenuView::MapPropName(const std::string& name) {
  if (name == "Имя") return kPropName;
  if (name == "Элемент") return kPropItems;
  return TControlView::MapPropName(name);
}

Variant TMenuView::Get_PropValue(const std::string& name) {
  if (name == "Имя") return Variant(menuName_);
  // Null before the first build and again after finalization.
  if (name == "Элемент") return itemPoints_ ? Variant(Ptr<IInterface>(static_cast<IObject*>(itemPoints_.get()))) : Variant::Null();
  return TControlView::Get_PropValue(name);
}

void TMenuView::Set_PropValue(const std::string& name, const Variant& value) {
  if (name == "Элемент") throw EIllegalArgumentException(this, "Set_PropValue", "свойство \"Элемент\" только для чтения");
  if (name != "Имя") return TControlView::Set_PropValue(name, value);
  // The name is stored before the lookup, and a cleared value counts as an empty name. If no menu
  // is found, the items and the map of the last build stay as they were.
  menuName_ = value.IsClear() ? std::string() : value.AsString();
  Ptr<IMenuDef> def = FindMenuDef(menuName_);
  if (!def) throw EBaseException(this, "Set_PropValue", kMenuNotFound);
  CreateMenuByDef(def.get());
}

Ptr<IList> TMenuView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "Имя", pkString, Variant(menuName_));
  AddPropRow(list.get(), "Элемент", pkAccessor, Get_PropValue("Элемент"));
  return list;
}

void TMenuView::CreateMenuByDef(IMenuDef* def) {
  if (!def) return;
  TMenuControl* control = Get_Obj();
  // Each build fills a new map, so whoever holds the previous one keeps it unchanged.
  itemPoints_ = Make<TInterfaceMap>();
  std::vector<int> building;
  build(&control->Items(), def, "", building);
  // Called once, after the whole tree has been added; only a main menu is then attached to its
  // form.
  control->MenuChanged();
  if (auto* main = dynamic_cast<TMainMenuControl*>(control)) main->AttachToForm();
}

// Adds one menu level and recurses into submenus. If the item "A" opens a menu with the item "B",
// the map gets the keys "A" and "A.B".
void TMenuView::build(TMenuItem* parent, IMenuDef* def, const std::string& prefix, std::vector<int>& building) {
  const int id = def->GetId();
  // Only the path from the root down to this menu is tested. Two sibling items may open the same
  // menu, as its id is popped after each build, but a chain 1, 2, 1 finds 1 in [1, 2] and raises.
  if (std::find(building.begin(), building.end(), id) != building.end())
    throw EBaseException(this, "CreateMenuByDef", "Циклическая ссылка в описании меню \"" + def->GetName() + "\"");
  building.push_back(id);
  for (const Ptr<IMenuItemDef>& itemDef : SortMenu(def->GetItems().get())) {
    TMenuItem* item = parent->Add(itemDef->GetText());
    auto points = Make<TMenuItemConnectionPoints>(item);
    // This reference keeps the object alive once a later build has replaced the map.
    allPoints_.push_back(points);
    const std::string key = prefix + itemDef->GetName();
    itemPoints_->Put(key, Ptr<IInterface>(static_cast<IEventedObject*>(points.get())));
    if (Ptr<IMenuDef> sub = itemDef->GetSubMenu()) build(item, sub.get(), key + ".", building);
  }
  building.pop_back();
}

void TMenuView::DoFinalize() {
  // Finalizing takes the click handlers off, so it comes before the references are dropped and the
  // base class finalizes the view.
  for (auto& p : allPoints_) p->Finalize();
  allPoints_.clear();
  itemPoints_ = nullptr;
  TControlView::DoFinalize();
}

// ---------------------------------------------------------------------------
// The factory.

Ptr<IInterface> TPopupMenuFactory::CreateObject(const std::string& className, IParamValues* params) {
  // A registered class takes precedence over a menu of the same name.
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  auto view = Make<TMenuView>(new TPopupMenuControl(), true);
  try {
    // This builds the menu. An unknown name or a submenu cycle raises here, and the view is
    // finalized before the exception passes on.
    view->Set_PropValue("Имя", Variant(className));
  } catch (...) {
    view->Finalize();
    throw;
  }
  return Ptr<IInterface>(static_cast<IView*>(view.get()));
}

std::vector<std::string> TPopupMenuFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : columnValues(kMenuDefsAlias, "Название")) names.push_back(n);
  return names;
}

Ptr<IInterface> TPopupMenuFactory::GetChild(const std::string& name) {
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  return CreateObject(name, nullptr);
}

// ---------------------------------------------------------------------------
// Controllers.

TMenuItem* PopupMenuAt(TPopupMenu& menu, int x, int y) {
  if (Query<IModalRunner>(Dialogs())) {
    menu.Popup(x, y);
    return nullptr;
  }
  // Runs before the choice is asked for, so that changes a handler makes to the menu are already
  // in place.
  if (menu.OnPopup) menu.OnPopup(menu.PopupComponent());
  TMenuItem* chosen = TrackPopupMenu(menu);
  if (chosen) chosen->Click();
  return chosen;
}

void TViewMenu::Perform(IParamValues* params) {
  CheckRequiredParams("TViewMenu", params, {"Меню"});
  Ptr<IViewControl> view = params->Get_Value("Меню").AsItf<IViewControl>();
  // A missing view gives a null control, so it ends in the same exception as a control of another
  // class.
  auto* control = dynamic_cast<TPopupMenuControl*>(view ? view->Get_Control() : nullptr);
  if (!control) throw EBaseException("TViewMenu", "Perform", "Invalid class typecast");
  // The cursor position is in screen coordinates, as PopupMenuAt expects.
  const QPoint at = QCursor::pos();
  PopupMenuAt(*control->Menu(), at.x(), at.y());
}

void TColumnContextMenuController::Perform(IParamValues* params) {
  CheckRequiredParams("TColumnContextMenuController", params, {"Грид", "Меню"});
  Ptr<IViewControl> gridView = params->Get_Value("Грид").AsItf<IViewControl>();
  auto* grid = dynamic_cast<TCoolGrid*>(gridView ? gridView->Get_Control() : nullptr);
  if (!grid) throw EBaseException("TColumnContextMenuController", "Perform", "Invalid class typecast");
  // A "Меню" without an interface is no error: the columns simply keep the menus they have.
  Ptr<IViewControl> menuView = controlViewParam(params, "Меню") ? params->Get_Value("Меню").AsItf<IViewControl>() : nullptr;
  if (!menuView) return;
  auto* control = dynamic_cast<TPopupMenuControl*>(menuView->Get_Control());
  if (!control) throw EBaseException("TColumnContextMenuController", "Perform", "Invalid class typecast");
  // The columns active at this moment all share the one menu object; the view's control still
  // provides it.
  for (TColumn* column : grid->ActiveColumns()) column->SetPopupMenu(control->Menu());
}

// ---------------------------------------------------------------------------

void RegisterMenuViews() {
  ControlClasses::RegisterIfAbsent("TMainMenuControl", [] { return static_cast<TControl*>(new TMainMenuControl()); });
  ControlClasses::RegisterIfAbsent("TPopupMenuControl", [] { return static_cast<TControl*>(new TPopupMenuControl()); });
}

void InitModule_uMenuDef() {
  RegisterEntityListClass<TMenuDefList>(kMenuDefsAlias);
  RegisterEntityListClass<TMenuItemDefList>(kMenuItemDefsAlias);
  ObjectFactory().RegisterFactory("System.PopupMenu", Make<TPopupMenuFactory>(), "КонтекстноеМеню");
  // "System.PopupMenu." and a menu name reaches the factory as well.
  ObjectFactory().SetFactoryCaption("System.PopupMenu", "System.PopupMenu");
}

void InitModule_UColCtxtMenu() {
  RegisterController("Платформа.Интерфейсы.Грид.ВызовКонтекстногоМенюКолонки", Make<TColumnContextMenuController>());
}

namespace {
// The comma expression stores the routine's address during static initialization; the routine
// itself is not called here.
const bool kMenuRoutineSet = (SetModuleInitRoutine("uMenuDef", &InitModule_uMenuDef), true);
const bool kColumnMenuRoutineSet = (SetModuleInitRoutine("UColCtxtMenu", &InitModule_UColCtxtMenu), true);
}  // namespace

}  // namespace vt
