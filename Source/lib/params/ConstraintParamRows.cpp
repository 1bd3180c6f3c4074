/*
 * Builds inspector rows for constraint parameters and keeps the binds that tie a parameter, the
 * model, to its row, the view. TCustomizeParamByModelController fills one row and, for a new row,
 * leaves an adapter in the bag; the collection and add controllers take that adapter, store a bind
 * in a cache and connect it. A bind has a cache of its own for the binds of its children, so the
 * caches follow the tree of parameters. The delete controllers find a bind by the same key,
 * disconnect it and then finalize it. An inactive parameter gets no adapter, and callers must test
 * for that.
 */
#include "lib/params/ConstraintParamRows.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/params/ConstraintParams.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"

namespace vt {

namespace {

std::string valueText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Does not check that the key is there; the callers run CheckRequiredParams on it first.
Ptr<IParamDescription> paramOfConstraintParamRows(IParamValues* params, const char* name) {
  return ItfCast<IParamDescription>(params->Get_Value(name), "IParamDescription");
}

// The extended inspector behind a view or a control value.
TParamsObjectInspectorEx* inspectorOf(const Variant& v) {
  // Raises instead of returning nil, so callers use the pointer directly, and some call this for
  // the check alone.
  TParamsObjectInspectorEx* insp = ObjectOf<TParamsObjectInspectorEx>(v);
  if (!insp) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс TParamsObjectInspectorEx");
  return insp;
}

// Both interfaces are required. The IsInterface test comes first, so a number or a text is
// answered with false and not converted.
bool isControlView(const Variant& v) {
  return v.IsInterface() && Query<IViewControl>(v.AsInterface()) && Query<IView>(v.AsInterface());
}

[[noreturn]] void noBind(const char* cls) { throw EBaseException(cls, "Perform", kNoParamViewBindMessage); }

// Some callers drop the returned definition and use the call as an early check, so that a missing
// definition raises before work is done.
Ptr<IObjectsBindDef> bindDef(const char* cls) {
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(kParamViewBindName);
  if (!def) noBind(cls);
  return def;
}

// This is where the binds of child parameters go. Gives nil when the bind does not offer IObject.
Ptr<IObjectCache> bindCacheOf(const Ptr<IObjectsBind>& bind) {
  auto access = Query<IObject>(bind);
  return access ? access->Get_PropValue("Кэш").AsItf<IObjectCache>() : nullptr;
}

// Stores, fills and connects a bind; a bind that does not connect raises.
void storeAndConnect(const char* cls, IObjectCache* cache, const Ptr<IObjectsBind>& bind, IParamDescription* param,
                     const Ptr<IInterface>& rowAdapter, const std::string& paramName) {
  cache->Put(DetailBindKey(paramName), Variant(Ptr<IInterface>(bind)), true);
  // Both ends must be in place before Connect. The bind is stored under DetailBindKey of the name,
  // the key the delete controllers compute again, so the two sides must keep using the same name.
  bind->Set_Obj("Модель", Ptr<IInterface>(param));
  bind->Set_Obj("Представление", rowAdapter);
  if (!bind->Connect()) noBind(cls);
}

void finalizeBind(const Ptr<IObjectsBind>& bind) {
  // Finalize is reached through IObject; a bind without that interface is left as it is.
  if (auto o = Query<IObject>(bind)) o->Finalize();
}

}  // namespace

void DeleteLayerParams(IParamDescription* param) {
  if (param) param->ClearChildParamsList();
}

void SetPropStyle(TProperty* row) {
  // A row without children keeps the style it has; rows with children are bold at level 0 and bold
  // italic below it.
  if (row->HasChildren()) row->NameFontStyle = row->Level == 0 ? fsBold : (fsBold | fsItalic);
  // Comes second on purpose: for an operator row the underline replaces the style chosen above.
  // Tab holds the parameter's name, which ends in this suffix for an operator child.
  if (row->Tab.find(".Ограничение") != std::string::npos) {
    row->NameColor = clBlue;
    row->NameFontStyle = fsUnderline;
  }
}

// ---- One row ----------------------------------------------------------------------

void TUpdateInspectorController::Perform(IParamValues* params) {
  // A missing view, or a value that is not a control view, is ignored; a control view over some
  // other control still raises in inspectorOf.
  if (!params->CheckValue("Представление")) return;
  const Variant v = params->Get_Value("Представление");
  if (!isControlView(v)) return;
  inspectorOf(v)->Refresh();
}

void TCustomizeParamByModelController::Perform(IParamValues* params) {
  CheckRequiredParams("TCustomizeParamByModelController", params, {"МодельПараметра"});
  Ptr<IParamDescription> param = paramOfConstraintParamRows(params, "МодельПараметра");
  // Returning here leaves "ПредставлениеПараметра" unset, which is how callers learn that there is
  // no row to bind.
  if (!param->Get_ActiveParam()) return;

  TParamsProperty* row = nullptr;
  bool isNew = false;
  TObjectInspector* insp = nullptr;
  // With "Объект" an existing row is filled again; without it a row is added to the view's
  // inspector. The steps below serve both cases, so they must also suit a row that already has
  // settings.
  if (ParamPresent(params, "Объект")) {
    row = ObjectOf<TParamsProperty>(params->Get_Value("Объект"));
    // The bag can hold a reference to a row that has since gone; it then resolves to nil and must
    // not be written to.
    if (!row) throw EVariantTypeCast("", "", "строка инспектора уже удалена");
    insp = row->Owner();
  } else {
    TParamsObjectInspectorEx* ex = inspectorOf(params->Get_Value("Представление"));
    insp = ex;
    row = ex->Properties().Add();
    isNew = true;
  }
  if (insp) insp->BeginUpdate();
  // Pairs BeginUpdate with EndUpdate on each way out, including an exception from a step below;
  // without it the inspector would stay in update mode. The pointer may be null when the row has
  // no owner.
  struct TEnd {
    TObjectInspector* i;
    ~TEnd() {
      if (i) i->EndUpdate();
    }
  } end{insp};

  const bool expandable = param->Get_Expandable();
  // The extended row has a flag of its own for child parameters; other rows use the general one.
  if (auto* ex = dynamic_cast<TParamsPropertyEx*>(row))
    ex->HasChildParams = expandable;
  else
    row->Expandable = expandable;
  row->Name = param->Get_DisplayName();
  row->Tab = param->Get_Name();
  std::string mask = param->Get_Mask();
  // Works on a copy, so the parameter keeps its mask: "00.00" there becomes "99.99" in the row.
  std::replace(mask.begin(), mask.end(), '0', '9');
  row->EditMask = mask;
  // A level or position in the bag wins over the parameter's own. BuildParam relies on this to
  // place rows by their depth in the walk.
  row->Level = ParamPresent(params, "Уровень") ? params->AsInteger("Уровень") : param->Get_Level();
  const int index = ParamPresent(params, "Позиция") ? params->AsInteger("Позиция") : param->Get_Position();
  // An index outside the list leaves the row where it is. When TAddParamToViewController finds 3
  // rows it asks for position 3; after the add there are 4, so 3 is valid and is the place the new
  // row already has.
  if (insp && index >= 0 && index < insp->Properties().Count()) insp->Properties().Move(row->Index(), index);
  row->ReadOnly = param->Get_ReadOnly();
  row->Collapsed = true;
  const int type = param->Get_ValueType();
  // Value types from 5 up are shown as kind 1 with a check box; the lower ones serve directly as
  // the row's kind. The calendar test below looks at the resulting kind, so type 4 gets the
  // calendar.
  if (type >= 5) {
    row->ValueKind = 1;
    row->EditStyle |= ebsCheck;
  } else {
    row->ValueKind = type;
  }
  // A handbook parameter whose mask has a dot, so a code in several parts, gets the check box
  // style as well.
  if (param->Get_IsHandBook() && param->Get_Mask().find('.') != std::string::npos) row->EditStyle |= ebsCheck;
  row->SetValueText(valueText(param->Get_Value()));
  if (param->Get_IsPickList()) {
    row->EditStyle |= ebsPickList;
    row->PickItems = CommaTextToStrings(param->Get_PickList());
  } else {
    // A row filled again may have been a pick list before, so the flag has to be cleared, not just
    // left unset.
    row->EditStyle &= ~static_cast<unsigned>(ebsPickList);
  }
  if (param->Get_IsHandBook()) row->EditStyle |= ebsEllipsis;
  if (row->ValueKind == 4) row->EditStyle |= ebsCalendar;

  if (isNew) {
    // Set for a new row alone: an existing row was handed in by the caller, so no adapter is
    // returned for it.
    params->Set_Value("ПредставлениеПараметра", Variant(Ptr<IInterface>(Make<TPropertyAccessAdapter>(row, false))));
    // A new row below a collapsed row stays hidden under it.
    if (row->Level >= 1 && insp)
      for (int i = row->Index(); i >= 0; --i) {
        // The walk starts at the new row itself, which cannot match because its level is not below
        // its own, and goes up to the nearest collapsed row of a lower level.
        TParamsProperty* above = insp->Properties().Items(i);
        if (above->Level < row->Level && above->Collapsed) {
          above->Collapsed = true;
          break;
        }
      }
  }
  // Runs last because it reads Level and Tab, which are set above.
  SetPropStyle(row);
}

// ---- A whole collection -------------------------------------------------------------

void TCustomizeParamsColletcionController::Perform(IParamValues* params) {
  CheckRequiredParams("TCustomizeParamsColletcionController", params, {"ПараметрыОграничений", "Представление"});
  auto collection = ItfCast<IConstraintParams>(params->Get_Value("ПараметрыОграничений"), "IConstraintParams");
  Ptr<IObjectCache> paramCache = collection->Get_PropertyValue("Кэш").AsItf<IObjectCache>();
  Ptr<IObjectCache> bindCache;
  // The cache is optional: with it binds are made for the rows, without it just rows are built.
  // The definition is checked here so that a missing one raises before the inspector changes.
  if (params->CheckValue("Кэш")) {
    bindCache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
    bindDef("TCustomizeParamsColletcionController");
  }
  // The parameters from the last name to the first.
  auto list = Make<TArrayList>();
  if (Ptr<IParamValues> values = paramCache ? paramCache->GetValues() : nullptr) {
    std::vector<std::string> names = values->GetNames();
    // Rows go in at position 0, where a later one pushes the earlier ones down, so the walk has to
    // run backwards to show names in order: C, B, A inserted at 0 read A, B, C.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      const Variant v = paramCache->Get(*it);
      if (v.IsInterface()) list->Add(v);
    }
  }
  // One bag serves the whole walk, so BuildParam must set or remove the keys that differ from row
  // to row before each build.
  Ptr<IParamValues> bag = NewParams({{"Представление", params->Get_Value("Представление")}});
  TObjectInspector* insp = inspectorOf(params->Get_Value("Представление"));
  insp->BeginUpdate();
  try {
    BuildParam(list.get(), bag.get(), bindCache.get(), 0, 0);
  } catch (...) {
    // The update is closed on failure too, and the exception goes on to the caller; rows built
    // before it stay in the inspector.
    insp->EndUpdate();
    throw;
  }
  insp->EndUpdate();
}

// Works from the leaves up: children are built first, then their parent is inserted at the same
// position and pushes them down, so it ends above them. For parent A with child A1 at position 0,
// A1 goes in at 0, then A at 0 moves it to 1.
void TCustomizeParamsColletcionController::BuildParam(IList* list, IParamValues* bag, IObjectCache* bindCache,
                                                      int level, int position) {
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IParamDescription> param = list->Get(i).AsItf<IParamDescription>();
    if (!param) continue;
    Ptr<IObjectsBind> bind;
    // Created before the recursion because the binds of the children are stored in this bind's
    // cache, although the bind itself is connected last.
    if (bindCache) bind = TStdObjectsBind::Create(bindDef("TCustomizeParamsColletcionController").get());
    Ptr<IList> children = param->Get_ChildParamsList();
    if (children && children->Count() > 0) {
      bindDef("TCustomizeParamsColletcionController");
      Ptr<IObjectCache> childCache = bind ? bindCacheOf(bind) : nullptr;
      BuildParam(children.get(), bag, childCache.get(), level + 1, position);
    }
    // Must follow the recursion: the children share this bag and have left their own, deeper level
    // in it.
    bag->SetAsInteger("Уровень", level);
    if (position >= 0) bag->SetAsInteger("Позиция", position);
    bag->Set_Value("МодельПараметра", Variant(Ptr<IInterface>(param)));
    // An adapter left by the row before would otherwise be taken for this one when the parameter
    // is inactive and the builder sets nothing.
    bag->Remove("ПредставлениеПараметра");
    Ptr<IController> builder;
    // The factory is asked first, so a builder registered under this name takes the place of the
    // default one.
    ObjectFactory().CreateObjectGetItf<IController>(kCustomizeParamByModelControllerName, builder);
    if (!builder) builder = Make<TCustomizeParamByModelController>();
    builder->Perform(bag);
    // Three cases end without a stored bind: no cache was given, the builder returned no adapter,
    // or the parameter is not active.
    if (!bindCache || !bag->CheckValue("ПредставлениеПараметра") || !param->Get_ActiveParam()) {
      // A bind that is not stored goes with the binds of its children.
      if (bind) finalizeBind(bind);
      continue;
    }
    Ptr<IInterface> adapter = bag->Get_Value("ПредставлениеПараметра").AsInterface();
    // The key comes from the row's "Имя" as the adapter gives it, whereas CreateBind uses the
    // parameter's own name; lookups by parameter name need the two to agree.
    const std::string name = Query<IObject>(adapter)->Get_PropValue("Имя").AsString();
    storeAndConnect("TCustomizeParamsColletcionController", bindCache, bind, param.get(), adapter, name);
  }
}

void TCreateParamOnDescriptionController::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateParamOnDescriptionController", params, {"ИмяКомпонента", "ПараметрыОграничений"});
  auto collection = ItfCast<IConstraintParams>(params->Get_Value("ПараметрыОграничений"), "IConstraintParams");
  Ptr<IParamDescription> p = CreateAndCustomizeParam(collection.get(), params->AsString("ИмяКомпонента"));
  // The key is written even when no parameter was made, so the caller reads Null there instead of
  // an older value.
  params->Set_Value("Параметр", p ? Variant(Ptr<IInterface>(p)) : Variant::Null());
}

// ---- Rows and binds on demand ---------------------------------------------------------

Ptr<IInterface> TParamToViewControllerBase::CreateParamView(IParamDescription* param, const Variant& view,
                                                            int position, int level, bool withLevel) {
  // A bag of its own keeps these keys out of the caller's bag. Without a level in it the builder
  // falls back to the parameter's own level.
  Ptr<IParamValues> bag = NewParams({{"МодельПараметра", Variant(Ptr<IInterface>(param))},
                                     {"Представление", view},
                                     {"Позиция", Variant(position)}});
  if (withLevel) bag->SetAsInteger("Уровень", level);
  Make<TCustomizeParamByModelController>()->Perform(bag.get());
  // Nil means that the parameter is inactive and has no row; callers stop there and make no bind.
  if (!bag->CheckValue("ПредставлениеПараметра")) return nullptr;
  return bag->Get_Value("ПредставлениеПараметра").AsInterface();
}

Ptr<IObjectsBind> TParamToViewControllerBase::CreateBind(IObjectCache* cache, IParamDescription* param,
                                                         const Ptr<IInterface>& rowAdapter) {
  // The concrete controller supplies its name, so an error from this shared step names the class
  // that was running. Both a missing definition and a failed Connect raise.
  const char* cls = OwnClass();
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(kParamViewBindName);
  if (!def) noBind(cls);
  Ptr<IObjectsBind> bind = TStdObjectsBind::Create(def.get());
  storeAndConnect(cls, cache, bind, param, rowAdapter, param->Get_Name());
  return bind;
}

void TAddParamToViewController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddParamToViewController", params, {"Параметр", "Представление", "Кэш"});
  Ptr<IParamDescription> param = paramOfConstraintParamRows(params, "Параметр");
  Variant view = params->Get_Value("Представление");
  // In the recursion below "Представление" holds the parent's row adapter, not a view, and the
  // real view travels in "Инспектор".
  if (!isControlView(view)) view = params->Get_Value("Инспектор");
  TParamsObjectInspectorEx* insp = inspectorOf(view);
  // The row count before the add is the index of the new last row. As children are added after
  // their parent, they follow it directly.
  const int position = insp->Properties().Count();
  Ptr<IInterface> adapter = CreateParamView(param.get(), view, position, 0, false);
  if (!adapter) return;
  auto cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
  // The bind must exist before the children are added, since its cache is handed to them as
  // theirs.
  Ptr<IObjectsBind> bind = CreateBind(cache.get(), param.get(), adapter);
  Ptr<IList> children = param->Get_ChildParamsList();
  if (!bind || !children) return;
  for (int i = 0; i < children->Count(); ++i) {
    Ptr<IParamDescription> child = children->Get(i).AsItf<IParamDescription>();
    if (!child) continue;
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(Ptr<IInterface>(child))},
                                       {"Владелец", Variant(Ptr<IInterface>(param))},
                                       {"Представление", Variant(adapter)},
                                       {"Кэш", Variant(Ptr<IInterface>(bindCacheOf(bind)))},
                                       {"Инспектор", view}});
    Make<TAddParamToViewController>()->Perform(bag.get());
  }
}

void TAddChildParamToViewController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddChildParamToViewController", params, {"Параметр", "Владелец", "Представление", "Кэш"});
  Ptr<IParamDescription> child = paramOfConstraintParamRows(params, "Параметр");
  Ptr<IParamDescription> owner = paramOfConstraintParamRows(params, "Владелец");
  // Tells the owner and then its ancestors, before a row is made. Each gets a new bag, so what one
  // handler writes does not reach the next, and "Родитель" stays the direct owner all the way up.
  for (Ptr<IParamDescription> p = owner; p; p = p->GetOwnerParam()) {
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(Ptr<IInterface>(child))},
                                       {"Родитель", Variant(Ptr<IInterface>(owner))}});
    if (auto e = Query<IEventedObject>(p)) e->FireEvent("ПередДобавлениемПодчиненногоПараметра", bag.get());
  }
  auto ownerRow = ItfCast<IObject>(params->Get_Value("Представление"), "TPropertyAccessAdapter");
  // Directly under the owner: with the owner at 4 the child goes to 5 and later rows move down.
  const int position = ownerRow->Get_PropValue("Позиция").AsInt() + 1;
  const Variant inspector = ownerRow->Get_PropValue("Инспектор");
  // Called for its check: a wrong inspector raises here, before a row is made.
  inspectorOf(inspector);
  Ptr<IInterface> adapter = CreateParamView(child.get(), inspector, position, child->Get_Level(), true);
  if (!adapter) return;
  auto cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
  Ptr<IObjectsBind> bind = CreateBind(cache.get(), child.get(), adapter);
  Ptr<IList> grandchildren = child->Get_ChildParamsList();
  if (!bind || !grandchildren) return;
  for (int i = 0; i < grandchildren->Count(); ++i) {
    Ptr<IParamDescription> g = grandchildren->Get(i).AsItf<IParamDescription>();
    if (!g) continue;
    // The child becomes the owner one level down, with its own adapter and its bind's cache, so
    // the next call places the row under the child and fires the event up the longer chain.
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(Ptr<IInterface>(g))},
                                       {"Владелец", Variant(Ptr<IInterface>(child))},
                                       {"Представление", Variant(adapter)},
                                       {"Кэш", Variant(Ptr<IInterface>(bindCacheOf(bind)))}});
    Make<TAddChildParamToViewController>()->Perform(bag.get());
  }
}

void TDelParamToViewController::Perform(IParamValues* params) {
  CheckRequiredParams("TDelParamToViewController", params, {"Параметр", "Кэш"});
  Ptr<IParamDescription> param = paramOfConstraintParamRows(params, "Параметр");
  auto cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
  // A parameter whose bind was never stored is refused by name.
  const std::string key = DetailBindKey(param->Get_Name());
  // The key is tested before Get, and a value that is not a bind also ends as nil, so both cases
  // raise the same error.
  Ptr<IObjectsBind> bind = cache->Contains(key) ? cache->Get(key).AsItf<IObjectsBind>() : nullptr;
  if (!bind)
    throw EBaseException("TDelParamToViewController", "Perform",
                         "Связь параметра \"" + param->Get_Name() + "\" с его строкой не найдена");
  // The bind is disconnected before it is finalized, so that it no longer links parameter and row
  // when it is shut down.
  bind->Disconnect();
  finalizeBind(bind);
}

void TDisconnectFinalizeBindForChildController::Perform(IParamValues* params) {
  CheckRequiredParams("TDisconnectFinalizeBindForChildController", params, {"Параметр", "Владелец", "Кэш"});
  Ptr<IParamDescription> param = paramOfConstraintParamRows(params, "Параметр");
  auto cache = ItfCast<IObjectCache>(params->Get_Value("Кэш"), "IObjectCache");
  const std::string key = DetailBindKey(param->Get_Name());
  // Unlike in TDelParamToViewController, a child without a stored bind is accepted in silence, so
  // the call can be repeated or made for a child that had no row.
  if (!cache->Contains(key)) return;
  Ptr<IObjectsBind> bind = cache->Get(key).AsItf<IObjectsBind>();
  if (!bind) return;
  bind->Disconnect();
  finalizeBind(bind);
}

void TDelChildParamToViewController::Perform(IParamValues* params) {
  CheckRequiredParams("TDelChildParamToViewController", params, {"Параметр", "Владелец", "Представление"});
  paramOfConstraintParamRows(params, "Параметр");
  paramOfConstraintParamRows(params, "Владелец");
}

void TSetValueParamLayerPickListController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueParamLayerPickListController", params, {"Параметр", "Текст"});
  Ptr<IParamDescription> param = paramOfConstraintParamRows(params, "Параметр");
  // Read before the inherited step, which may change the value; afterwards the old one could not
  // be compared.
  const Variant before = param->Get_Value();
  TSetValueParamPickListController::Perform(params);
  const Variant after = param->Get_Value();
  // The second test catches a change between clear and an empty string, which have the same text.
  // The child parameters belong to the layer chosen before, so they are dropped when the value
  // changes and kept when the same layer is picked again.
  if (valueText(before) != valueText(after) || before.IsClear() != after.IsClear()) DeleteLayerParams(param.get());
  // With no layer chosen the row is collapsed, provided the bag names a row that still exists.
  if (after.IsNull() || valueText(after).empty())
    if (ParamPresent(params, "Объект"))
      if (TProperty* row = ObjectOf<TProperty>(params->Get_Value("Объект"))) row->SetCollapsed(true);
}

}  // namespace vt
