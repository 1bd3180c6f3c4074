#pragma once
// Menus from descriptions: the menu layer (one record per menu) and the
// item layer (one record per item; an item may open another described menu
// as its submenu), the menu view that fills a main or popup menu from a
// description named by its property "Имя", the evented object behind every
// built item (event "Клик"), the factory "System.PopupMenu" (caption
// "КонтекстноеМеню") that hands out a ready popup-menu view by menu name,
// and the two controllers:
//
//   "Платформа.Представления.Меню.УстановитьКонтекстноеМеню"        Меню
//   "Платформа.Интерфейсы.Грид.ВызовКонтекстногоМенюКолонки"        Грид, Меню
//
// Controllers reach an item's click through the view's "Элемент": an object
// path names the view, then "Элемент[" + the item's key + "]"; a top-level
// item's key is its "Имя", an item of a submenu is keyed by the opening
// item's key, a dot and its own "Имя". A popup menu waits for the user
// through the dialog service (TrackPopupMenu).

#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/screens/ScreensItf.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/MenuControls.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kMenuDefsAlias = "Платформа.Представления.Меню.ОписаниеМеню";
inline constexpr const char* kMenuItemDefsAlias = "Платформа.Представления.Меню.ОписаниеЭлементовМеню";
inline constexpr const char* kMainMenuViewName = "Платформа.Представления.ГлавноеМеню";
inline constexpr const char* kPopupMenuViewName = "Платформа.Представления.КонтекстноеМеню";
inline constexpr const char* kMenuNotFound = "Не удалось получить описание меню. Возможно оно не зарегистрировано.";

struct IMenuDef;

struct IMenuItemDef : virtual IInterface {
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& v) = 0;
  virtual std::string GetMenuName() = 0;
  virtual void SetMenuName(const std::string& v) = 0;
  virtual std::string GetSubMenuName() = 0;
  virtual void SetSubMenuName(const std::string& v) = 0;
  virtual void SetPosition(int v) = 0;
  virtual int GetPosition() = 0;
  virtual void SetText(const std::string& v) = 0;
  virtual std::string GetText() = 0;
  // The menu of "ИДПодменю" (nil: empty or no such menu).
  virtual Ptr<IMenuDef> GetSubMenu() = 0;
  virtual int GetId() = 0;
  virtual int GetMenuId() = 0;
  virtual int GetSubMenuId() = 0;
};

struct IMenuDef : virtual IInterface {
  virtual void SetName(const std::string& v) = 0;
  virtual std::string GetName() = 0;
  // The items (IMenuItemDef), kept until the item layer changes.
  virtual Ptr<IList> GetItems() = 0;
  virtual int GetId() = 0;
};

class TMenuDef : public TRecordAdapter, public virtual IMenuDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  void SetName(const std::string& v) override { Set_AttributeValue("Название", Variant(v)); }
  std::string GetName() override { return RecordText(this, "Название"); }
  Ptr<IList> GetItems() override;
  int GetId() override { return RecordInt(this, "ИД"); }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> items_;
};

class TMenuItemDef : public TRecordAdapter, public virtual IMenuItemDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() override { return RecordText(this, "Имя"); }
  void SetName(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
  std::string GetMenuName() override { return RecordText(this, "ИмяМеню"); }
  void SetMenuName(const std::string& v) override { Set_AttributeValue("ИмяМеню", Variant(v)); }
  std::string GetSubMenuName() override { return RecordText(this, "ИмяПодменю"); }
  void SetSubMenuName(const std::string& v) override { Set_AttributeValue("ИмяПодменю", Variant(v)); }
  void SetPosition(int v) override { Set_AttributeValue("Позиция", Variant(v)); }
  int GetPosition() override { return RecordInt(this, "Позиция"); }
  void SetText(const std::string& v) override { Set_AttributeValue("Текст", Variant(v)); }
  std::string GetText() override { return RecordText(this, "Текст"); }
  Ptr<IMenuDef> GetSubMenu() override;
  int GetId() override { return RecordInt(this, "ИД"); }
  int GetMenuId() override { return RecordInt(this, "ИДМеню"); }
  int GetSubMenuId() override { return RecordInt(this, "ИДПодменю"); }
};

class TMenuDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TMenuItemDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// The menu description of the name (letter case ignored); nil when none.
Ptr<IMenuDef> FindMenuDef(const std::string& name);

// The items ordered by "Позиция", ascending; equal positions keep the
// incoming order.
std::vector<Ptr<IMenuItemDef>> SortMenu(IList* items);

// The evented object of one built item: fires "Клик" (a new empty bag) when
// the item is clicked. It does not own the item; once the item is gone it
// fires nothing.
class TMenuItemConnectionPoints : public TEventedObject {
 public:
  explicit TMenuItemConnectionPoints(TMenuItem* item);
  ~TMenuItemConnectionPoints() override;
  Ptr<IList> EnumConnectionPoints() override;
  TMenuItem* Item() const { return live() ? item_ : nullptr; }
  void OnClick();
  // Takes the item's click handler off.
  void Unhook();

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  bool live() const { return item_ && !life_.expired(); }
  TMenuItem* item_;
  std::weak_ptr<void> life_;
};

// The view over a menu control. "Имя" (read, write) builds the menu of that
// description under the items already there; "Элемент" (read only) maps the
// keys of the last build's items to their evented objects. The objects of
// earlier builds stay alive with the view, so that their items (still in
// the menu) click safely.
class TMenuView : public TControlView {
 public:
  TMenuView(TControl* control, bool owning);
  TMenuControl* Get_Obj();
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  // Builds the description's items under the menu's root item into a new
  // "Элемент" map; raises "Циклическая ссылка в описании меню "N"" for a
  // submenu chain that leads back to a menu being built.
  void CreateMenuByDef(IMenuDef* def);
  const std::string& MenuName() const { return menuName_; }
  Ptr<TInterfaceMap> ItemPoints() const { return itemPoints_; }

 protected:
  void DoFinalize() override;

 private:
  void build(TMenuItem* parent, IMenuDef* def, const std::string& prefix, std::vector<int>& building);
  std::string menuName_;
  Ptr<TInterfaceMap> itemPoints_;
  // Every item object this view has made, for the menu's life.
  std::vector<Ptr<TMenuItemConnectionPoints>> allPoints_;
};

// "System.PopupMenu": a new popup-menu view (no owner) whose "Имя" is the
// name asked for.
class TPopupMenuFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  // A registered child, else the view of the menu of that name.
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kMenuDefsAlias; }
  std::string GetComponentNameAttribute() override { return "Название"; }
};

class TViewMenu : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TColumnContextMenuController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Shows a popup menu at a screen point: an interactive run opens it there;
// a run without a screen asks the dialog service for the choice
// (TrackPopupMenu) and clicks the item chosen. The item clicked, nil when
// none (always nil in an interactive run, where the click comes later).
TMenuItem* PopupMenuAt(TPopupMenu& menu, int x, int y);

// The view registration's part: the two menu control classes (called by
// the layer views' routine).
void RegisterMenuViews();

void InitModule_uMenuDef();
void InitModule_UColCtxtMenu();

}  // namespace vt
