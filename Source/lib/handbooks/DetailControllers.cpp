/*
 * Implements the controllers that build and refresh the detail area of a layer editor, and a few
 * that serve workplace blocks and grid filtering. Each controller keeps no state: Perform reads
 * named entries from the parameter set and writes its answer back into the same set. The id of a
 * detail field links them: the creators store it in a tab or a tree node, and the current-detail
 * controllers turn it back into a layer through DetailOf. Refreshing follows cached detail binds
 * down to the one in use and reopens its layer. NewDetailController makes the instances by class
 * name.
 */
#include "lib/handbooks/DetailControllers.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/SplitPanel.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// LevelBindOf tries this path first and falls back to searching the children for the class name
// below.
constexpr const char* kLevelBindPath = "Элемент[Платформа.Интерфейсы.РедакторДокументов.СвязьУровняСоСлоем]";
constexpr const char* kLevelBindClass = "СвязьУровняСоСлоем";

// The control of a view entry (a view with a control face, or a control
// object); nil when there is none.
TControl* ViewControlOf(const Variant& v) {
  if (v.IsClear()) return nullptr;
  if (v.IsInterface()) {
    if (auto vc = Query<IViewControl>(v.AsInterface())) return vc->Get_Control();
    if (auto lc = Query<ILayoutControl>(v.AsInterface())) return lc->Get_Control();
  }
  // Reached also by an interface that offers neither control face. A value that is no control
  // object raises here, and that is turned into nil so that the caller decides whether it is an
  // error.
  try {
    return ObjectOf<TControl>(v);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// A missing control and a control of another type end in the same exception, because the cast of
// nil is nil. The result is therefore never nil.
template <class T>
T* EntryControl(IParamValues* params, const char* entry, const char* place) {
  auto* c = dynamic_cast<T*>(ViewControlOf(params->Get_Value(entry)));
  if (!c) throw EBaseException(place, "Perform", std::string("параметр \"") + entry + "\" не содержит нужного элемента");
  return c;
}

// Raises instead of returning nil, so callers use the layer without a check.
Ptr<ILayer> LayerOf(IParamValues* params, const char* entry, const char* place) {
  Ptr<ILayer> layer = params->Get_Value(entry).AsItf<ILayer>();
  if (!layer) throw EBaseException(place, "Perform", std::string("параметр \"") + entry + "\" не содержит слоя");
  return layer;
}

// An absent or empty entry counts as false, which makes flags such as "Обновление" optional.
bool BoolEntry(IParamValues* params, const char* entry) {
  if (!params->CheckValue(entry)) return false;
  const Variant v = params->Get_Value(entry);
  return !v.IsClear() && v.AsBool();
}

// A detail field of a layer description (field types 14 and 19).
struct TDetailField {
  // The id is what tabs and tree nodes carry; ClsName is compared with a layer alias in
  // TGetLayerRefAtLevel.
  int Id = 0;
  std::string Name, Label, ClsName;
  bool Hidden = false;
};

// The getters of the fields description answer for the current record of its dataset, so the loop
// moves that record and copies the values out. A missing description or an inactive dataset gives
// an empty list.
std::vector<TDetailField> DetailFieldsOf(const Ptr<ILayerDescription>& d) {
  std::vector<TDetailField> out;
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (!rows || !rows->Active()) return out;
  const TBookmark mark = rows->GetBookmark();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const int type = fields->GetFieldType();
    if (type != 14 && type != 19) continue;
    out.push_back({fields->GetId(), fields->GetFieldName(), fields->GetDisplayLabel(), fields->GetClsName(),
                   fields->GetHidden()});
  }
  // The dataset is shared with other users of the description, so its position is put back if the
  // bookmark still holds.
  if (mark != NoBuffer && rows->BookmarkValid(mark)) rows->GotoBookmark(mark);
  return out;
}

std::vector<TDetailField> DetailFieldsOf(ILayer& layer) { return DetailFieldsOf(layer.GetDescription()); }

bool NameInList(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
}

// Answers the first tab with exactly this caption, or -1. Tabs are matched by caption here, not by
// the field id they carry.
int TabOfCaption(TTabControl& tabs, const std::string& caption) {
  const std::vector<std::string> all = tabs.Tabs();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == caption) return static_cast<int>(i);
  return -1;
}

// Presses a split button as a mouse would, at the button's own place.
void PressSplitButton(TSplitPane& pane) {
  TSplitPanel* panel = pane.SplitPanel();
  TSplitButton* button = panel ? panel->SplitButton() : nullptr;
  if (!button) return;
  button->MouseDown(mbLeft, 0, button->Left(), button->Top());
  button->MouseUp(mbLeft, 0, button->Left(), button->Top());
}

// The horizontal split panes among the control's parents, nearest first,
// whose split button points the given way.
std::vector<TSplitPane*> SplitPanesAbove(TControl* control, TSplitButtonType vector) {
  std::vector<TSplitPane*> out;
  // The search starts at the parent, so a control that is itself a split pane is not included. The
  // front of the result is the innermost pane and the back is the outermost.
  for (TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent()) {
    auto* pane = dynamic_cast<TSplitPane*>(p);
    if (!pane || pane->Orientation() != TSplitPane::HORIZONTAL_SPLIT || !pane->SplitPanel()) continue;
    if (pane->SplitPanel()->SplitButton()->Vector() == vector) out.push_back(pane);
  }
  return out;
}

// An unknown id is an error, whereas a known field whose detail layer is not available gives Null.
Variant DetailOf(ILayer& layer, int id) {
  for (const TDetailField& f : DetailFieldsOf(layer))
    if (f.Id == id) {
      Ptr<ILayer> detail = layer.GetDetail(f.Name);
      return detail ? Variant(Ptr<IInterface>(detail)) : Variant::Null();
    }
  throw Exception("Не найдена детализация слоя: ИД=" + std::to_string(id));
}

// ---- detail tabs --------------------------------------------------------------------

class TDetailsTabCreator : public TBaseObject, public virtual IController {
 public:
  // Works in three modes: creation adds the tabs and selects the first, an update brings the
  // existing tabs in line with the layer's list of visible ones, and a call with neither flag
  // empties the bar.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDetailsTabCreator", params, {"ПанельЗакладок", "Слой", "Создать", "Представление"});
    auto* tabs = EntryControl<TTabControl>(params, "ПанельЗакладок", "TDetailsTabCreator");
    // A bar that refuses a change now is left exactly as it is, in all three modes.
    if (!tabs->CanChange()) return;
    const bool create = BoolEntry(params, "Создать"), update = BoolEntry(params, "Обновление");
    if (!create && !update) {
      tabs->SetTabs({});
      // The handler is called by hand so that whoever shows the detail learns that no tab is left.
      if (tabs->OnChange) tabs->OnChange(tabs);
      OpenCollapsedItemsIfPossible(params->Get_Value("Представление").AsInterface());
      return;
    }
    Ptr<ILayer> layer = LayerOf(params, "Слой", "TDetailsTabCreator");
    auto* live = dynamic_cast<TLayer*>(layer.get());
    // Only a TLayer has such a list; another layer is treated as "*", which means no list. A lone
    // "-" means no tabs at all, and other text is a comma-separated list of field names.
    const std::string visible = live ? live->VisibleDetailTabs() : "*";
    if (Trim(visible) == "-") {
      tabs->SetTabs({});
      return;
    }
    const bool hasList = Trim(visible) != "*";
    std::vector<std::string> list;
    if (hasList)
      for (const std::string& n : Split(visible, ',', true, true)) list.push_back(Trim(n));
    int position = 0;
    bool currentRemoved = false, remembered = false;
    int replacement = 0;
    for (const TDetailField& f : DetailFieldsOf(*layer)) {
      const bool listed = hasList && NameInList(list, f.Name);
      // A hidden field still gets a tab when the list names it explicitly.
      if (f.Hidden && !listed) continue;
      const std::string caption = live ? live->ReplaceConstsInText(f.Label) : f.Label;
      // Here the list does not remove anything: a missing tab is inserted and an existing one is
      // kept, so repeating the call makes no duplicates.
      if (create || !hasList) {
        if (TabOfCaption(*tabs, caption) < 0) tabs->InsertTab(position, caption, Variant(f.Id));
        ++position;
        continue;
      }
      // An update with a list removes the unlisted tabs and inserts the missing ones in field
      // order. With fields A, B, C, the list "A,C" and tabs A, B, the tab of B is deleted and C is
      // inserted at position 1.
      const int at = TabOfCaption(*tabs, caption);
      if (!listed) {
        if (at >= 0) {
          // Compared before the deletion, since deleting a tab can change the current index.
          if (at == tabs->TabIndex()) currentRemoved = true;
          tabs->DeleteTab(at);
        }
        continue;
      }
      if (at < 0) tabs->InsertTab(position, caption, Variant(f.Id));
      ++position;
      // Remembers the last listed field before the removed current tab, or the first one after it
      // when none came before. With fields A, B, C where B was current and is removed, A is
      // remembered and C does not replace it.
      if (!currentRemoved || !remembered) {
        replacement = f.Id;
        remembered = true;
      }
    }
    if ((create || currentRemoved) && !tabs->Tabs().empty()) {
      tabs->SetTabIndex(0);
      if (tabs->OnChange) tabs->OnChange(tabs);
    }
    // Written only when the current tab was removed. The value is 0 if no listed field was met,
    // which TGetCurrentDetailByID reads as no detail.
    if (currentRemoved) params->Set_Value("ИДДетализации", Variant(replacement));
  }
};

class TDetailsBlockCreator : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TDetailsBlockCreator", params, {"ДеревоБлоков", "Слой", "Создать"});
    auto* tree = EntryControl<TBlockTree>(params, "ДеревоБлоков", "TDetailsBlockCreator");
    // Clearing is a call of its own and needs no usable layer; a filling call adds to the nodes
    // already there.
    if (!BoolEntry(params, "Создать")) {
      tree->ClearNodes();
      return;
    }
    Ptr<ILayer> layer = LayerOf(params, "Слой", "TDetailsBlockCreator");
    TTreeView::TTreeNode* first = nullptr;
    for (const TDetailField& f : DetailFieldsOf(*layer)) {
      // The field id becomes the node's data, from which TGetCurrentDetail finds the layer. Hidden
      // detail fields get a node too, unlike in the tabs.
      TTreeView::TTreeNode* node = tree->AddNode(nullptr, f.Label, f.Id);
      if (!first) first = node;
    }
    if (first) tree->SelectNode(first);
  }
};

// ---- the current detail ---------------------------------------------------------------

class TGetCurrentDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetCurrentDetail", params, {"Модель", "Блок"});
    QTreeWidgetItem* block = nullptr;
    const Variant b = params->Get_Value("Блок");
    if (!b.IsClear()) {
      Ptr<IObjectRef> ref = objrefs::RefOf(b, "TTreeNode");
      block = ref ? ref->Get_TreeNode() : nullptr;
    }
    // No selected block is a normal state: the answer is Null and the model is not even looked at.
    if (!block) {
      params->Set_Value("Детализация", Variant::Null());
      return;
    }
    Ptr<ILayer> layer = LayerOf(params, "Модель", "TGetCurrentDetail");
    params->Set_Value("Детализация", DetailOf(*layer, static_cast<int>(TTreeView::NodeData(block))));
  }
};

class TGetCurrentDetailByID : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetCurrentDetailByID", params, {"Модель", "ИДДетализации"});
    const Variant idValue = params->Get_Value("ИДДетализации");
    // Real ids start at 1 here; an empty value, 0 or a negative number means that no detail is
    // chosen.
    if (idValue.IsClear() || idValue.AsInt() < 1) {
      params->Set_Value("Детализация", Variant::Null());
      return;
    }
    Ptr<ILayer> layer = LayerOf(params, "Модель", "TGetCurrentDetailByID");
    params->Set_Value("Детализация", DetailOf(*layer, idValue.AsInt()));
  }
};

// ---- refreshing the current detail -------------------------------------------------

// The value at a path; Null when the path leads nowhere (an object without
// such an element or cache entry).
Variant FoundAt(const Variant& from, const std::string& path) {
  try {
    return FindValueInObjects(from, path);
  } catch (const std::exception&) {
    return Variant::Null();
  }
}

Ptr<IObjectsBind> BindAt(const Ptr<IObjectsBind>& from, const std::string& path) {
  if (!from) return nullptr;
  const Variant v = FoundAt(Variant(Ptr<IInterface>(from)), path);
  return v.IsInterface() ? v.AsItf<IObjectsBind>() : nullptr;
}

// The level bind inside a bind: the one at its path, else the first child
// bind whose class names the level bind.
Ptr<IObjectsBind> LevelBindOf(const Ptr<IObjectsBind>& bind) {
  if (Ptr<IObjectsBind> b = BindAt(bind, kLevelBindPath)) return b;
  Ptr<IList> children = bind ? bind->Get_ChildObjectsBind() : nullptr;
  for (int i = 0; children && i < children->Count(); ++i) {
    Ptr<IObjectsBind> child = children->Get(i).AsItf<IObjectsBind>();
    auto object = Query<IObject>(child);
    // The class name has to contain the text, not equal it, so a longer class name that includes
    // it matches as well. The first such child wins.
    if (object && object->GetClass().find(kLevelBindClass) != std::string::npos) return child;
  }
  return nullptr;
}

class TRefreshCurrentDetail : public TBaseObject, public virtual IController {
 public:
  // Walks from the given bind down the chain of cached detail binds, then refreshes the bind it
  // stops at: a user interface kept there is notified, otherwise the layer is opened again between
  // a disconnect and a connect.
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRefreshCurrentDetail", params, {"Связь"});
    const Variant link = params->Get_Value("Связь");
    if (link.IsClear()) return;
    Ptr<IObjectsBind> top = link.AsItf<IObjectsBind>();
    if (!top) return;
    Ptr<IObjectsBind> level = LevelBindOf(top);
    // The walk starts at the level bind when there is one; the outer bind is kept in top for the
    // case that no detail is found below.
    Ptr<IObjectsBind> bind = level ? level : top;
    if (auto composite = Query<ICompositeView>(bind->Get_Obj("Представление"))) {
      // The level's view is the table editor inside a level bind, or the root element of a plain
      // bind. The entry stays untouched when that element is not a view.
      const Variant found = FoundAt(Variant(Ptr<IInterface>(composite)),
                                               level ? "Элемент[РедакторТаблицы]" : "Элемент[КорневойЭлемент]");
      if (found.IsInterface() && Query<IView>(found.AsInterface())) params->Set_Value("ПредставлениеУровня", found);
    }
    std::set<IObjectsBind*> passed;
    // The set of visited binds ends the walk if the links form a ring. A bind that is not
    // connected also ends it and becomes the one to refresh.
    while (bind->Connected() && passed.insert(bind.get()).second) {
      Ptr<IObjectsBind> next = BindAt(bind, "Кэш[СвязьДетали]");
      if (!next) {
        // The link to the next detail may sit in the cache of the bind itself or in that of its
        // level bind; the latter counts only while connected.
        Ptr<IObjectsBind> inner = LevelBindOf(bind);
        if (inner && inner->Connected()) next = BindAt(inner, "Кэш[СвязьДетали]");
      }
      if (!next) break;
      bind = next;
    }
    const Variant itf = FoundAt(Variant(Ptr<IInterface>(bind)), "Кэш[ИнтерфейсВДетализации]");
    // A detail shown by its own user interface refreshes itself, so no layer is reopened here.
    if (auto ui = itf.IsInterface() ? itf.AsItf<IUserInterface>() : nullptr) {
      ui->Notify();
      return;
    }
    // No detail was found below the level bind, so the outer bind is reconnected as a whole.
    if (level && bind.get() == level.get()) bind = top;
    Ptr<IVariables> given;
    // The caller's parameters describe the outer layer, so they are used only when that one is
    // reopened; a detail is opened with its own context.
    if (bind.get() == top.get() && params->CheckValue("Параметры")) given = params->Get_Value("Параметры").AsItf<IVariables>();
    if (bind->Connected()) bind->Disconnect();
    Ptr<ILayer> layer = Query<ILayer>(bind->Get_Obj("Модель"));
    if (!layer) throw EBaseException("TRefreshCurrentDetail", "Perform", "Слой не задан. Укажите слой на панели параметров");
    // The current context parameters are copied into a fresh set, which serves either as the
    // opening context or as the source of the column filters.
    Ptr<IVariables> context = CoVariables::Create();
    if (Ptr<IVariables> own = layer->GetContextParams()) context->Assign(own.get());
    if (Ptr<ILayersEntityManager> em = layer->GetEntityManager()) em->RefreshIfNeeded();
    if (given) {
      // The column filters in force override those in the caller's set, so a refresh does not drop
      // what the user has filtered. The caller's object itself is changed.
      for (const char* name : {"$Grid.ColumnFilters", "$Grid.ColumnFiltersStr"})
        if (context->Has(name)) given->SetValue(name, context->Value(name));
      layer->Open(given, true);
    } else {
      layer->Open(context, true);
    }
    bind->Connect();
  }
};

// ---- a user interface in a detail area ------------------------------------------

class TPutItfAsDetailView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TPutItfAsDetailView", params, {"Кэш", "ПутьВКэше", "Подложка"});
    const Variant cache = params->Get_Value("Кэш");
    const std::string path = params->Get_Value("ПутьВКэше").AsString();
    auto container = params->Get_Value("Подложка").AsItf<ILayoutContainer>();
    // The cache entry tells which interface occupies the area now. It is uninstalled, finalized
    // and erased before a new one is considered, so the cache does not keep a finalized object.
    const Variant old = FindValueInObjects(cache, path);
    if (auto ui = old.IsInterface() ? old.AsItf<IUserInterface>() : nullptr) {
      ui->Uninstall(container);
      ui->Finalize();
      SetValueInObjects(cache, path, Variant::Null());
    }
    // A call without a new interface ends here and thus serves to empty the area.
    if (!params->CheckValue("Интерфейс") || params->Get_Value("Интерфейс").IsClear()) return;
    auto ui = params->Get_Value("Интерфейс").AsItf<IUserInterface>();
    if (!ui) return;
    const std::string props =
        params->CheckValue("СвойстваРаскладки") ? params->Get_Value("СвойстваРаскладки").AsString() : std::string();
    ui->InstallToLayout(container, props);
    // Remembered under the same path so that the next call can find this interface and remove it.
    SetValueInObjects(cache, path, Variant(Ptr<IInterface>(ui)));
    // The area shows it at once, also when it was laid out before.
    if (container) container->DoLayout();
  }
};

// ---- is the current detail of a layer -------------------------------------------

class TGetLayerRefAtLevel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetLayerRefAtLevel", params, {"Объект", "АлиасСлоя", "АлиасСлояЗаголовка"});
    // Set before anything can fail: each early return below and each caught exception leaves this
    // answer in place.
    params->Set_Value("РезультатКонтроля", Variant(false));
    try {
      auto* tabs = dynamic_cast<TTabControl*>(ViewControlOf(params->Get_Value("Объект")));
      if (!tabs || tabs->TabIndex() < 0) return;
      // The tab's object is the detail field id that TDetailsTabCreator attached to it.
      const Variant id = tabs->TabObject(tabs->TabIndex());
      Ptr<TLayersManager> manager = FindLayersManager();
      if (!manager || id.IsClear()) return;
      Ptr<ILayer> caption;
      manager->CreateLayer(Variant(params->Get_Value("АлиасСлояЗаголовка").AsString()), 0, caption);
      if (!caption) return;
      Ptr<ILayerDescription> d;
      // The description supplied by the customizer takes precedence; the layer's own is used only
      // when there is none.
      if (auto ex = Query<ILayerCustomizerEx>(caption->GetCustomizer())) d = ex->GetDescription();
      if (!d) d = caption->GetDescription();
      const std::string alias = params->Get_Value("АлиасСлоя").AsString();
      // Both must agree: the field has the id of the current tab and its class name is the alias
      // asked about.
      for (const TDetailField& f : DetailFieldsOf(d))
        if (f.Id == id.AsInt() && SameText(f.ClsName, alias)) params->Set_Value("РезультатКонтроля", Variant(true));
    } catch (const std::exception&) {
      // The answer stays false.
    }
  }
};

class TCreateDetailsCascadeEvent : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCreateDetailsCascadeEvent", params, {"Детализация", "Представление", "Связь"});
    Ptr<ILayer> detail = params->Get_Value("Детализация").AsItf<ILayer>();
    if (!detail) return;
    Ptr<ILayer> master = detail->GetCaption();
    const Variant view = params->Get_Value("Представление");
    // The cast also covers a detail without a master layer, since the cast of nil is nil. A master
    // of another kind has no such event and is passed over.
    auto* live = dynamic_cast<TLayer*>(master.get());
    if (!live || view.IsClear()) return;
    live->OnCreateDetailView(*detail, view.AsInterface());
  }
};

// ---- split panes, the detail button, the count ----------------------------------

class TCollapseParentSplitsIfNeeded : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TCollapseParentSplitsIfNeeded", params, {"ПредставлениеДетали"});
    const Variant v = params->Get_Value("ПредставлениеДетали");
    // An empty view is accepted quietly, but a value without a control face is an error.
    if (v.IsClear()) return;
    auto vc = v.IsInterface() ? v.AsItf<IViewControl>() : nullptr;
    if (!vc)
      throw EBaseException("TCollapseParentSplitsIfNeeded", "Perform",
                           "Не удалось получить интерфейс IViewControl у представления детали");
    TControl* control = vc->Get_Control();
    // Only a detail squeezed below 120 is acted on: a height of 119 goes on, 120 does not.
    if (!control || control->Height() >= 120) return;
    std::vector<TSplitPane*> panes = SplitPanesAbove(control, sbtTop);
    // The last entry is the outermost pane with an upward button, and only that one is pressed.
    if (!panes.empty()) PressSplitButton(*panes.back());
  }
};

class TChangeDetailButtonHint : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TChangeDetailButtonHint", params, {"ХинтЗаголовка", "ХинтДетали", "Кнопка"});
    auto* button = EntryControl<TToolButton>(params, "Кнопка", "TChangeDetailButtonHint");
    const bool down = button->Down();
    button->SetHint(params->Get_Value(down ? "ХинтДетали" : "ХинтЗаголовка").AsString());
    // The picture follows the same state as the hint, but it is optional: with an absent or empty
    // entry, or with -1, the button keeps its current one.
    const char* image = down ? "ИндексКартинкиДетализации" : "ИндексКартинкиЗаголовка";
    if (params->CheckValue(image) && !params->Get_Value(image).IsClear() && params->Get_Value(image).AsInt() != -1)
      button->SetImageIndex(params->Get_Value(image).AsInt());
  }
};

class TLayerDetailsCount : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TLayerDetailsCount", params, {"Слой"});
    Ptr<ILayer> layer = LayerOf(params, "Слой", "TLayerDetailsCount");
    // Hidden detail fields are counted as well, so the number can exceed that of the tabs shown.
    params->Set_Value("Результат", Variant(static_cast<int>(DetailFieldsOf(*layer).size())));
  }
};

// ---- workplace blocks ----------------------------------------------------------------

Ptr<ILayer> InterfacesOf(IParamValues* params, const char* place) {
  Ptr<ILayer> layer = LayerOf(params, "Модель", place);
  Ptr<ILayer> detail = layer->GetDetail("Интерфейсы");
  if (!detail || !detail->GetData()) throw EBaseException(place, "Perform", "у слоя нет детализации \"Интерфейсы\"");
  return detail;
}

class TInterfaceBlocksCreator : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TInterfaceBlocksCreator", params, {"Модель", "Селектор"});
    auto* tree = EntryControl<TBlockTree>(params, "Селектор", "TInterfaceBlocksCreator");
    Ptr<ILayer> detail = InterfacesOf(params, "TInterfaceBlocksCreator");
    TStaticSet& data = *detail->GetData();
    struct Row {
      long long Id, InterfaceId, Position;
      std::string Caption;
    };
    // Rows are grouped by the id of the interface they belong under; key 0 holds the top-level
    // rows.
    std::map<long long, std::vector<Row>> byParent;
    const TBookmark mark = data.GetBookmark();
    // A missing field and a null value both read as 0, which is how a row without a parent lands
    // at the top level.
    auto asInt = [](TField* f) { return f && !f->IsNull() ? f->AsVariant().AsInt64() : 0LL; };
    for (data.First(); !data.Eof(); data.Next())
      byParent[asInt(data.FindField("ИДЗаглавногоИнтерфейса"))].push_back(
          {asInt(data.FindField("ID")), asInt(data.FindField("ИДИнтерфейса")), asInt(data.FindField("Позиция")),
           data.FindField("Заголовок") ? data.FindField("Заголовок")->AsString() : std::string()});
    if (mark != NoBuffer && data.BookmarkValid(mark)) data.GotoBookmark(mark);
    // The sort is stable, so rows with equal positions keep their dataset order.
    for (auto& [parent, rows] : byParent)
      std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.Position < b.Position; });
    // The parents on the way down: an interface that is its own ancestor
    // stops the filling.
    std::set<long long> path;
    // Adds the rows of one parent and descends into each row's interface. With row 1 (interface
    // 10, parent 0) and row 2 (interface 20, parent 10), fill(0) adds node 1, fill(10) puts node 2
    // under it, and fill(20) finds no rows and returns.
    std::function<void(long long, TTreeView::TTreeNode*)> fill = [&](long long parent, TTreeView::TTreeNode* under) {
      auto it = byParent.find(parent);
      if (it == byParent.end()) return;
      if (!path.insert(parent).second)
        throw Exception("Интерфейсы рабочего места образуют цикл: ИДИнтерфейса=" + std::to_string(parent));
      for (const Row& r : it->second) {
        // The node carries the row's own id, not the interface id, because
        // TGetCurrentInterfaceName looks the row up by it.
        TTreeView::TTreeNode* node = tree->AddNode(under, r.Caption, r.Id);
        // Id 0 must not be followed, as it is the key of the top-level rows.
        if (r.InterfaceId != 0) fill(r.InterfaceId, node);
        tree->CollapseNode(node);
      }
      // Taken off the path on the way back, so one interface may appear in several branches; only
      // a repeat among its own ancestors is a cycle.
      path.erase(parent);
    };
    fill(0, nullptr);
  }
};

class TGetCurrentInterfaceName : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetCurrentInterfaceName", params, {"Модель", "Блок"});
    Ptr<IObjectRef> ref = objrefs::RefOf(params->Get_Value("Блок"), "TTreeNode");
    QTreeWidgetItem* block = ref ? ref->Get_TreeNode() : nullptr;
    // Without a selected block the search runs for id 0, and it ends in the exception below unless
    // a row has that id.
    const long long id = block ? TTreeView::NodeData(block) : 0;
    Ptr<ILayer> detail = InterfacesOf(params, "TGetCurrentInterfaceName");
    TStaticSet& data = *detail->GetData();
    const TBookmark mark = data.GetBookmark();
    Variant name;
    bool found = false;
    for (data.First(); !data.Eof() && !found; data.Next()) {
      TField* f = data.FindField("ID");
      if (f && !f->IsNull() && f->AsVariant().AsInt64() == id) {
        found = true;
        TField* n = data.FindField("ИмяИнтерфейса");
        // A row found without the name field still counts as found and gives Null.
        name = n ? n->AsVariant() : Variant::Null();
      }
    }
    if (mark != NoBuffer && data.BookmarkValid(mark)) data.GotoBookmark(mark);
    // Raised only after the dataset's position has been put back.
    if (!found) throw Exception("Не найден интерфейс на рабочем месте: ИД=" + std::to_string(id));
    params->Set_Value("ИмяИнтерфейса", name);
  }
};

// ---- name-space filter -----------------------------------------------------------------

TCoolGrid* GridUnderBind(const Ptr<IObjectsBind>& bind) {
  // Searches depth first for a bind whose view is a grid. Children are entered only under a
  // composite view, and the first grid met is the answer.
  if (!bind) return nullptr;
  Ptr<IInterface> view = bind->Get_Obj("Представление");
  if (auto vc = Query<IViewControl>(view))
    if (auto* grid = dynamic_cast<TCoolGrid*>(vc->Get_Control())) return grid;
  if (!Query<ICompositeView>(view)) return nullptr;
  Ptr<IList> children = bind->Get_ChildObjectsBind();
  for (int i = 0; children && i < children->Count(); ++i) {
    Variant entry = children->Get(i);
    TCoolGrid* grid = GridUnderBind(entry.AsItf<IObjectsBind>());
    entry = Variant();
    if (grid) return grid;
  }
  return nullptr;
}

class TSetNameSpaceFilter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TSetNameSpaceFilter", params, {"Фильтр", "Владелец", "ПутьКИнтерфейсу"});
    const Variant found =
        FindValueInObjects(params->Get_Value("Владелец"), params->Get_Value("ПутьКИнтерфейсу").AsString());
    auto ui = found.IsInterface() ? found.AsItf<IUserInterface>() : nullptr;
    if (!ui) return;
    Ptr<ILayer> layer = ui->Get_PropertyValue("Модель").AsItf<ILayer>();
    if (!layer) return;
    const std::string alias = layer->GetAlias();
    std::string field;
    // The field to filter by is the name attribute of a registered factory whose component class
    // equals the layer's alias. If several match, the last one counts; if none does, no filter is
    // set.
    for (const std::string& name : ObjectFactory().GetFactoryNames())
      if (auto naming = Query<ILayerBackedFactory>(ObjectFactory().GetFactory(name)))
        if (SameText(naming->GetComponentClassName(), alias)) field = naming->GetComponentNameAttribute();
    if (field.empty()) return;
    TCoolGrid* grid = GridUnderBind(ui->Get_PropertyValue("Связь").AsItf<IObjectsBind>());
    TStaticSet* data = grid ? grid->DataSet() : nullptr;
    if (!data) return;
    // The typed text stands inside a quoted pattern: its quotes are doubled.
    const std::string typed = ReplaceAll(params->Get_Value("Фильтр").AsString(), "\"", "\"\"");
    // For the field F and the typed text ab"c the filter is (F like "*ab""c*"), so the text may
    // stand anywhere in the value.
    data->SetFilter("(" + field + " like \"*" + typed + "*\")");
    data->SetFiltered(true);
  }
};

}  // namespace

// Estimates how much height the table leaves free and opens one collapsed pane for each 180 of it.
// A view without a control face is an error, while a view without the expected editor or grid is
// left alone.
void OpenCollapsedItemsIfPossible(const Ptr<IInterface>& view) {
  auto vc = Query<IViewControl>(view);
  if (!vc)
    throw EBaseException("TDetailsTabCreator", "OpenCollapsedItemsIfPossible",
                         "Не удалось получить интерфейс IViewControl у представления");
  auto* control = dynamic_cast<TWinControl*>(vc->Get_Control());
  if (!control) return;
  // The view may be the table editor itself or contain it.
  TControl* editor = SameText(control->Name(), "РедакторТаблицы") ? control : control->FindControl("РедакторТаблицы");
  auto* editorWin = dynamic_cast<TWinControl*>(editor);
  auto* grid = dynamic_cast<TCoolGrid*>(editorWin ? editorWin->FindControl("Грид") : nullptr);
  if (!grid) return;
  // An inactive or missing dataset counts as zero rows, which leaves the most free height.
  const int records = grid->DataSet() && grid->DataSet()->Active() ? grid->DataSet()->RecordCount() : 0;
  const int r = records * grid->RowHeight(), h = control->Height();
  if (r + 40 >= h + 20) return;
  // With a height of 600 and 10 rows of 20, r is 200 and (600 - 200 - 65) / 180 gives 1, so one
  // pane is opened. With a height of 300 the division gives 0 and nothing happens.
  const int n = (h - r - 65) / 180;
  if (n <= 0) return;
  // The panes are collected before the first press, so a press that turns a button round does not
  // disturb the choice. They are opened from the innermost outwards, no more than there are.
  std::vector<TSplitPane*> panes = SplitPanesAbove(control, sbtBottom);
  for (int i = 0; i < std::min<int>(n, static_cast<int>(panes.size())); ++i) PressSplitButton(*panes[static_cast<std::size_t>(i)]);
}

// The name must match exactly, including case. Each call makes a new instance; nil is treated as
// an empty name and raises like any unknown class.
Ptr<IController> NewDetailController(const char* className) {
  const std::string c = className ? className : "";
  if (c == "TDetailsTabCreator") return Make<TDetailsTabCreator>();
  if (c == "TDetailsBlockCreator") return Make<TDetailsBlockCreator>();
  if (c == "TGetCurrentDetail") return Make<TGetCurrentDetail>();
  if (c == "TGetCurrentDetailByID") return Make<TGetCurrentDetailByID>();
  if (c == "TRefreshCurrentDetail") return Make<TRefreshCurrentDetail>();
  if (c == "TPutItfAsDetailView") return Make<TPutItfAsDetailView>();
  if (c == "TGetLayerRefAtLevel") return Make<TGetLayerRefAtLevel>();
  if (c == "TCreateDetailsCascadeEvent") return Make<TCreateDetailsCascadeEvent>();
  if (c == "TCollapseParentSplitsIfNeeded") return Make<TCollapseParentSplitsIfNeeded>();
  if (c == "TChangeDetailButtonHint") return Make<TChangeDetailButtonHint>();
  if (c == "TLayerDetailsCount") return Make<TLayerDetailsCount>();
  if (c == "TInterfaceBlocksCreator") return Make<TInterfaceBlocksCreator>();
  if (c == "TGetCurrentInterfaceName") return Make<TGetCurrentInterfaceName>();
  if (c == "TSetNameSpaceFilter") return Make<TSetNameSpaceFilter>();
  throw EClassNotSupported(c);
}

}  // namespace vt
