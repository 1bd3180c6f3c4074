/*
 * Turns toolbar descriptions kept as layer records into button views and places them on a target
 * view. The factory finds a description by name, and BuildButtonListHolder makes one control and
 * view per button record, sorts them and fills a holder. The holder keeps the views both in order
 * and by name, and offers itself through its "Объект" property. The controller fetches the holder
 * through that property and passes its views one at a time to the placing controller. Registration
 * of the entity lists, the factory and the controller must come before any of this is used by
 * name.
 */
#include "lib/screens/ToolBarDef.h"

#include <algorithm>

#include "lib/foundation/ControllersDef.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ButtonViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kPropItems = 5101;
constexpr int kPropObject = 5102;

// Scans the records in list order and stops at the first whose name matches. A missing list and an
// unknown name both give null, which BuildButtonListHolder turns into an error.
Ptr<IToolBarDef> findToolBarDef(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kToolBarDefsAlias);
  for (int i = 0; list && i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e && SameText(RecordText(e.get(), "Название"), name)) return Query<IToolBarDef>(e);
  }
  return nullptr;
}

}  // namespace

Ptr<IList> TToolBarDef::GetToolBarButtons() {
  // The detail list is fetched once and kept until DetailChanged reports a change in the button
  // records.
  if (!buttons_ || DetailChanged(kToolBarButtonDefsAlias)) {
    Ptr<IList> fresh = GetDetail(kToolBarButtonDefsAlias, "СсылкаНаПанельКнопок", RecordText(this, "ИД"));
    // An empty list stands in for a missing one, so callers do not get null and the next call does
    // not fetch again just because buttons_ is unset.
    buttons_ = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  }
  return buttons_;
}

void TToolBarDef::DoFinalize() {
  buttons_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// Records of this list are made as TToolBarDef, the type through which findToolBarDef reaches
// IToolBarDef.
Ptr<IEntity> TToolBarDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TToolBarDef>(this, buffer));
}

Ptr<IEntity> TToolBarButtonDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TToolBarButtonDef>(this, buffer));
}

// ---------------------------------------------------------------------------
// The holder.

TButtonListHolder::TButtonListHolder() : byName_(Make<TInterfaceMap>()) {}

// A null view is ignored. The map key is the view's name at this moment, so the name has to be set
// before the call, as BuildButtonListHolder does.
void TButtonListHolder::Add(const Ptr<IView>& view) {
  if (!view) return;
  buttons_.push_back(view);
  byName_->Put(view->Get_Name(), Ptr<IInterface>(view));
}

int TButtonListHolder::MapPropName(const std::string& name) {
  if (name == "Элемент") return kPropItems;
  if (name == "Объект") return kPropObject;
  return TEventedObject::MapPropName(name);
}

// "Элемент" hands out the map of views by name and "Объект" the holder itself, which is how
// TToolBarInjectController gets from a plain IObject to the typed holder.
Variant TButtonListHolder::Get_PropValue(const std::string& name) {
  if (name == "Элемент") return Variant(Ptr<IInterface>(static_cast<IObject*>(byName_.get())));
  if (name == "Объект") return Variant(Ptr<IInterface>(static_cast<IObject*>(this)));
  return TEventedObject::Get_PropValue(name);
}

Ptr<IList> TButtonListHolder::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Элемент", pkAccessor, Get_PropValue("Элемент"));
  AddPropRow(list.get(), "Объект", pkObject, Get_PropValue("Объект"));
  return list;
}

void TButtonListHolder::DoFinalize() {
  // Both the ordered list and the map refer to the views, so both are emptied to let them go.
  buttons_.clear();
  if (byName_) byName_->Clear();
  TEventedObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// The factory.

Ptr<TButtonListHolder> BuildButtonListHolder(const std::string& name, const char* method) {
  // The method argument serves only the error text, where it names the caller.
  Ptr<IToolBarDef> def = findToolBarDef(name);
  if (!def)
    throw EBaseException("TToolBarFactory", method,
                         "Не удалось получить описание панели кнопок [" + name + "]. Возможно оно не зарегистрировано.");
  auto holder = Make<TButtonListHolder>();
  holder->SetHintsOn(def->GetShowHint() != 0);
  std::vector<Ptr<TToolButtonView>> views;
  Ptr<IList> buttons = def->GetToolBarButtons();
  for (int i = 0; buttons && i < buttons->Count(); ++i) {
    auto b = buttons->Get(i).AsItf<IToolBarButtonDef>();
    // A record that is not a button description is skipped and the rest of the toolbar is still
    // built.
    if (!b) continue;
    auto* button = new TToolButton();
    button->SetCaption(b->GetText());
    button->SetHint(b->GetHint());
    button->SetImageIndex(b->GetImage());
    const int style = b->GetStyle();
    // A style outside the range from tbsButton to tbsDivider falls back to a plain button, so the
    // cast gets only values within the range.
    button->SetStyle(style >= tbsButton && style <= tbsDivider ? static_cast<TToolButtonStyle>(style) : tbsButton);
    button->SetDown(b->GetDown() != 0);
    // The tag carries the described index to the sort below, since the views no longer refer to
    // their records.
    button->SetTag(b->GetIndex());
    button->SetName(b->GetName());
    auto view = Make<TToolButtonView>(button, true);
    view->Set_Name(b->GetName());
    views.push_back(view);
  }
  // Ascending by tag: indexes 30, 10, 20 come out as 10, 20, 30. A fixed order needs distinct
  // indexes, because std::sort does not preserve the order of equal elements.
  std::sort(views.begin(), views.end(),
            [](const Ptr<TToolButtonView>& a, const Ptr<TToolButtonView>& b) {
              return a->Get_Control()->Tag() - b->Get_Control()->Tag() < 0;
            });
  // The holder is filled only after sorting, since Add appends and does not reorder.
  for (auto& v : views) holder->Add(Ptr<IView>(static_cast<IView*>(v.get())));
  return holder;
}

// Names known to the base class are created there; any other name is taken as a toolbar's name,
// and an unknown one raises. The parameters are not used for a toolbar, and each call builds a new
// holder with new buttons.
Ptr<IInterface> TToolBarFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return Ptr<IInterface>(static_cast<IObject*>(BuildButtonListHolder(className, "CreateObject").get()));
}

// The toolbar names are read from the layer on each call and follow the base's names, so the
// answer reflects the records as they are now.
std::vector<std::string> TToolBarFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayerEntityListEx> list = SystemEntityList(kToolBarDefsAlias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), "Название"));
  return names;
}

// Follows the same choice as CreateObject but without parameters, so asking twice for one toolbar
// gives two separate holders.
Ptr<IInterface> TToolBarFactory::GetChild(const std::string& name) {
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  return CreateObject(name, nullptr);
}

// ---------------------------------------------------------------------------
// The controller.

void TToolBarInjectController::Perform(IParamValues* params) {
  CheckRequiredParams("TToolBarInjectController", params, {"Источник", "Назначение"});
  Ptr<IController> place = CreateController("Платформа.Представления.ПоместитьПредставление");
  // A "Источник" or "Назначение" without the needed interface raises an error, whereas a missing
  // holder or placing controller below ends the call quietly.
  Ptr<IObject> source = params->Get_Value("Источник").AsItf<IObject>();
  if (!source) throw EVariantTypeCast("TToolBarInjectController", "Perform", "Источник: Interface not supported");
  Ptr<ICompositeView> target = params->Get_Value("Назначение").AsItf<ICompositeView>();
  if (!target) throw EVariantTypeCast("TToolBarInjectController", "Perform", "Назначение: Interface not supported");
  // The holder is asked for through the property, so the source may be any object whose "Объект"
  // leads to one.
  auto holder = Query<TButtonListHolder>(source->Get_PropValue("Объект").AsInterface());
  if (!place || !holder) return;
  // The bar settings apply only to a target that exposes a control, and that control must be a
  // TToolBar, otherwise an error is raised before any button is placed. A target without
  // IViewControl goes straight to the placing.
  if (auto vc = Query<IViewControl>(target)) {
    auto* bar = dynamic_cast<TToolBar*>(vc->Get_Control());
    if (!bar) throw EBaseException("TToolBarInjectController", "Perform", "Invalid class typecast");
    bar->SetShowHint(holder->HintsOn());
    bar->SetList(true);
  }
  // One bag serves all the buttons: the target is set once and only "Представление" is replaced
  // before each call, in the holder's sorted order.
  Ptr<IParamValues> bag = NewParams({{"Подложка", Variant(Ptr<IInterface>(target))}});
  for (const Ptr<IView>& view : holder->Buttons()) {
    bag->Set_Value("Представление", Variant(Ptr<IInterface>(view)));
    place->Perform(bag.get());
  }
}

// ---------------------------------------------------------------------------

void InitModule_UToolBarDef() {
  RegisterEntityListClass<TToolBarDefList>(kToolBarDefsAlias);
  RegisterEntityListClass<TToolBarButtonDefList>(kToolBarButtonDefsAlias);
  // This name and its caption are the path under which toolbars are requested from the object
  // factory.
  ObjectFactory().RegisterFactory("System.ToolBars", Make<TToolBarFactory>(), "ПанелиКнопок");
  // "System.ToolBars." and a set name reaches the factory as well.
  ObjectFactory().SetFactoryCaption("System.ToolBars", "System.ToolBars");
  RegisterController("Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок", Make<TToolBarInjectController>());
}

namespace {
// Runs during static initialization and hands the routine to the module registry; the comma
// expression merely gives the constant a value.
const bool kRoutineSetToolBarDef = (SetModuleInitRoutine("UToolBarDef", &InitModule_UToolBarDef), true);
}  // namespace

}  // namespace vt
