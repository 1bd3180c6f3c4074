/*
 * Carries out commands on views that come as bags of named parameters. A Perform checks that the
 * names it needs are there, takes its objects out of the bag as interfaces and acts on them in a
 * set order, for example finalizing a view before its cache entry is cleared. Controls without a
 * parent are put on a hidden form while they are finalized or taken apart. The menu commands build
 * a menu, wait in TrackPopupMenu and pass the clicked item's number through selected_ to "Индекс".
 */
#include "lib/screens/ViewControllers.h"

#include <QCursor>
#include <QMenu>

#include "lib/foundation/ObjectPaths.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

TWinControl* FictiveForm() {
  auto holder = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  return holder ? dynamic_cast<TWinControl*>(holder->Get_Control()) : nullptr;
}

// Puts a parentless control on "FictiveForm" for its lifetime.
class TOnFictive {
 public:
  explicit TOnFictive(TControl* c) {
    // A control that has a parent already is left where it is and control_ stays null, so the
    // destructor detaches only what was attached here. The same holds for a null control or when
    // there is no form.
    if (c && !c->Parent())
      if (TWinControl* f = FictiveForm()) {
        c->SetParent(f);
        control_ = c;
      }
  }
  ~TOnFictive() {
    if (control_) control_->SetParent(nullptr);
  }

 private:
  TControl* control_ = nullptr;
};

// Finalizes a view while its control sits on the hidden form.
void FinalizeView(const Ptr<IInterface>& view) {
  auto vc = Query<IViewControl>(view);
  TOnFictive onForm(vc ? vc->Get_Control() : nullptr);
  if (auto obj = Query<IObject>(view)) obj->Finalize();
}

TMenuItem* FindPath(TMenuItem& root, const std::string& path) {
  TMenuItem* item = &root;
  for (const std::string& part : Split(path, '.', false, false)) {
    item = item->Find(part);
    if (!item) return nullptr;
  }
  return item == &root ? nullptr : item;
}

// The entry "i" of a bag of numbered entries (empty text when absent).
bool Entry(IParamValues* bag, int i, std::string& text) {
  const std::string key = std::to_string(i);
  // A null bag has no entries, so an optional bag can be passed unchecked. On false the text is
  // left as it was.
  if (!bag || !bag->CheckValue(key)) return false;
  const Variant v = bag->Get_Value(key);
  // A cleared value still counts as an entry, with empty text, so a loop over the numbers goes on
  // past it.
  text = v.IsClear() ? std::string() : v.AsString();
  return true;
}

}  // namespace

TMenuItem* TrackPopupMenu(TPopupMenu& menu) {
  Ptr<IDialogs> d = Dialogs();
  if (Query<IModalRunner>(d)) {
    // exec blocks until the menu closes and gives null when nothing was chosen. It returns an
    // action, so the item is found again by comparing action pointers, parents before their
    // children.
    QAction* chosen = menu.Menu()->exec(QCursor::pos());
    std::function<TMenuItem*(TMenuItem&)> find = [&](TMenuItem& item) -> TMenuItem* {
      for (int i = 0; i < item.Count(); ++i) {
        if (item.Items(i)->Action() == chosen) return item.Items(i);
        if (TMenuItem* inner = find(*item.Items(i))) return inner;
      }
      return nullptr;
    };
    return chosen ? find(menu.Items()) : nullptr;
  }
  if (!d || d->MessageDlg("Меню", TMsgDlgType::Custom, mbOKCancel, "Выбор пункта меню") != mrOk) return nullptr;
  std::string path;
  if (!DialogTexts::Pop(path)) return nullptr;
  return FindPath(menu.Items(), path);
}

void TPlaceViewToCompositeView::Perform(IParamValues* params) {
  CheckRequiredParams("TPlaceViewToCompositeView", params, {"Представление", "Подложка"});
  if (params->Get_Value("Представление").IsClear() || params->Get_Value("Подложка").IsClear()) return;
  Ptr<IView> view = ItfCast<IView>(params->Get_Value("Представление"), "IView");
  Ptr<ILayoutControl> control = ItfCast<ILayoutControl>(params->Get_Value("Представление"), "ILayoutControl");
  Ptr<IView> host = ItfCast<IView>(params->Get_Value("Подложка"), "IView");
  Ptr<ILayoutContainer> container = ItfCast<ILayoutContainer>(params->Get_Value("Подложка"), "ILayoutContainer");
  const std::string constraint = ParamPresent(params, "СвойстваРаскладки") ? params->Get_Value("СвойстваРаскладки").AsString() : "";
  if (ParamPresent(params, "ИмяПредставления")) view->Set_Name(params->Get_Value("ИмяПредставления").AsString());
  control->SetSize(0, 0);
  Ptr<ILayoutManager> manager = container->Get_LayoutManager();
  // With an area layout manager the parent is not set here. Otherwise the control has to be a
  // child of the host's own control before the manager gets it.
  if (!Query<IAreaLayoutManager>(manager))
    if (TControl* c = control->Get_Control())
      if (auto* self = dynamic_cast<TWinControl*>(container->Get_Control()); self && c->Parent() != self)
        c->SetParent(self);
  if (manager) manager->AddLayoutControl(control, constraint);
  if (auto* composite = dynamic_cast<TControlCompositeView*>(host.get())) composite->AddView(view);
}

void TRemoveViewFromCompositeView::Perform(IParamValues* params) {
  if (!ParamPresent(params, "Представление")) return;
  CheckRequiredParams("TRemoveViewFromCompositeView", params, {"Подложка"});
  Ptr<IView> view = ItfCast<IView>(params->Get_Value("Представление"), "IView");
  Ptr<ILayoutControl> control = ItfCast<ILayoutControl>(params->Get_Value("Представление"), "ILayoutControl");
  Ptr<IView> host = ItfCast<IView>(params->Get_Value("Подложка"), "IView");
  Ptr<ILayoutContainer> container = ItfCast<ILayoutContainer>(params->Get_Value("Подложка"), "ILayoutContainer");
  TControl* hostControl = container->Get_Control();
  auto takeOut = [&] {
    if (TControl* c = control->Get_Control()) c->SetParent(nullptr);
    if (auto manager = container->Get_LayoutManager()) manager->RemoveLayoutControl(control);
  };
  if (hostControl && hostControl->Parent()) {
    if (auto* composite = dynamic_cast<TControlCompositeView*>(host.get())) composite->RemoveView(view);
    takeOut();
  } else {
    // A host without a parent is put on the hidden form while takeOut runs; leaving the block
    // detaches it again.
    TOnFictive onForm(hostControl);
    takeOut();
  }
}

void TConnectViewToModel::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectViewToModel", params, {"Представление", "Модель", "Связь"});
  Ptr<IObjectsBind> bind = ItfCast<IObjectsBind>(params->Get_Value("Связь"), "IObjectsBind");
  bind->Set_Obj("Представление", Ptr<IInterface>(ItfCast<IObject>(params->Get_Value("Представление"), "IObject")));
  bind->Set_Obj("Модель", Ptr<IInterface>(ItfCast<IObject>(params->Get_Value("Модель"), "IObject")));
  bind->Connect();
}

void TFinalizeViewController::Perform(IParamValues* params) {
  CheckRequiredParams("TFinalizeViewController", params, {"Представление"});
  // "Объект" acts as a switch: its value is not used, but without it nothing is finalized and the
  // cache is left alone.
  if (!ParamPresent(params, "Объект")) return;
  FinalizeView(params->Get_Value("Представление").AsInterface());
  if (params->CheckValue("Кэш") && params->CheckValue("ПутьВКэше"))
    SetValueInObjects(params->Get_Value("Кэш"), params->Get_Value("ПутьВКэше").AsString(), Variant::Null());
}

void TDestroyViewInCacheController::Perform(IParamValues* params) {
  CheckRequiredParams("TDestroyViewInCacheController", params, {"Кэш", "ПутьВКэше"});
  const Variant cache = params->Get_Value("Кэш");
  if (cache.IsClear()) return;
  const std::string path = params->Get_Value("ПутьВКэше").AsString();
  const Variant value = FindValueInObjects(cache, path);
  if (value.IsClear()) return;
  Ptr<IInterface> itf = value.AsInterface();
  // Anything other than a view stays in the cache untouched.
  if (!Query<IView>(itf)) return;
  FinalizeView(itf);
  SetValueInObjects(cache, path, Variant::Null());
}

void TShowPopupMenuForStrings::Perform(IParamValues* params) {
  CheckRequiredParams("TShowPopupMenuForStrings", params, {"СписокИмен"});
  // The controller may be performed again; without the reset a cancelled menu would report the
  // previous choice.
  selected_ = -1;
  Ptr<IParamValues> names = params->Get_Value("СписокИмен").AsItf<IParamValues>();
  TPopupMenu menu;
  std::string caption;
  // Numbers start at 0 and the first gap ends the list: keys 0, 1 and 3 give two items.
  for (int i = 0; Entry(names.get(), i, caption); ++i) {
    TMenuItem* item = menu.Items().Add(caption);
    item->Tag = i;
    item->OnClick = [this, item](TControl*) { OnClickMenuItem(item); };
  }
  // Click runs OnClick, which puts the item's Tag in selected_; with no choice it stays -1.
  if (TMenuItem* chosen = TrackPopupMenu(menu)) chosen->Click();
  ProcessMessages();
  params->Set_Value("Индекс", Variant(selected_));
}

void TShowPopupMenuEx::Perform(IParamValues* params) {
  CheckRequiredParams("TShowPopupMenuEx", params, {"СписокИмен"});
  selected_ = -1;
  Ptr<IParamValues> names = params->Get_Value("СписокИмен").AsItf<IParamValues>();
  Ptr<IParamValues> groups =
      ParamPresent(params, "НастройкаГрупп") ? params->Get_Value("НастройкаГрупп").AsItf<IParamValues>() : nullptr;
  TPopupMenu menu;
  std::string caption;
  for (int i = 0; Entry(names.get(), i, caption); ++i) {
    std::string group;
    // With group "Файл" and caption "Открыть" the path is "Файл.Открыть": an item "Файл" holding
    // "Открыть". A missing or empty group leaves the item on the top level, unless its caption has
    // dots of its own.
    std::string path = Entry(groups.get(), i, group) && !group.empty() ? group + "." : std::string();
    path += caption;
    TMenuItem* current = &menu.Items();
    for (const std::string& part : Split(path, '.', false, false)) {
      TMenuItem* next = current->Find(part);
      // Existing items are reused, so names of one group share it, and when two names give the
      // same path the later number wins.
      current = next ? next : current->Add(part);
    }
    current->Tag = i;
    current->OnClick = [this, current](TControl*) { OnClickMenuItem(current); };
  }
  if (TMenuItem* chosen = TrackPopupMenu(menu)) chosen->Click();
  ProcessMessages();
  params->Set_Value("Индекс", Variant(selected_));
}

}  // namespace vt
