/*
 * Runs a screen: it wraps a view, keeps the screen's named objects in an object cache, and places,
 * removes and shows the view's control while firing events around each step. Property reads and
 * writes go to that cache, apart from the computed "ЕстьИзменения", which is worked out from
 * several sources. The declared variant makes its view by name and then fills the cache, connects
 * handlers and runs the init pipeline from a description. The connections it collects on the way
 * are undone first when the screen is finalized, while cache and view still exist.
 */
#include "lib/screens/UserInterfacesStd.h"

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Shared by EnumConnectionPoints and CreateDelegateForEvent, so an event added here is both listed
// and given a delegate.
const char* const kUiEvents[] = {kUiEventRefresh,         kUiEventBeforeInstall,  kUiEventAfterInstall,
                                 kUiEventBeforeUninstall, kUiEventAfterUninstall, kUiEventContentChanged,
                                 kUiEventAskUpdates};

bool IsUiEvent(const std::string& name) {
  for (const char* e : kUiEvents)
    if (SameText(name, e)) return true;
  return false;
}

void Warn(const std::string& place, const std::exception& e) {
  LogEvent(place + ": " + e.what(), llWarning);
}

// The value of a probe path; Null when the path fails (logged).
Variant Probe(const Variant& root, const std::string& path) {
  // Probed paths run through objects that a given screen may not have, so a failure is turned into
  // Null and the caller moves on to its next source.
  try {
    return FindValueInObjects(root, path);
  } catch (const std::exception& e) {
    Warn("TStdUserInterface.UpdatesPending", e);
    return Variant::Null();
  }
}

// The rights of the current user on the controls of a screen.
constexpr const char* kCheckOperationRightsName = "Платформа.Слои.Права.ПроверитьПраваГруппНаОперации";

// Tells "no answer" from a negative one: an empty variant or a nil interface is nothing, while a
// stored false is an answer.
bool Nothing(const Variant& v) { return v.IsClear() || (v.IsInterface() && !v.InterfaceRaw()); }

// A row of a property list: name, kind code and the current value.
void AddUiPropRow(IList* list, const std::string& name, int kind, const Variant& value) {
  auto row = Make<TParamValues>();
  row->Set_Value(accPropParams[0], Variant(name));
  row->Set_Value(accPropParams[1], Variant(kind));
  row->Set_Value(accPropParams[2], Variant(false));
  row->Set_Value("Value", value);
  list->Add(Variant(Ptr<IParamValues>(row)));
}

// While it lives, the control sits on "FictiveForm" (it must have no
// parent); the parent is set back to none at the end.
class TOnFictiveForm {
 public:
  explicit TOnFictiveForm(TControl* control) {
    // A control that already has a parent is left where it is. control_ is set only after this
    // object has placed the control itself, so the destructor does not detach one that someone
    // else placed.
    if (!control || control->Parent()) return;
    if (TWinControl* form = FictiveFormOfFactory()) {
      control->SetParent(form);
      control_ = control;
    }
  }
  ~TOnFictiveForm() {
    if (control_) control_->SetParent(nullptr);
  }

 private:
  TControl* control_ = nullptr;
};

}  // namespace

TWinControl* FictiveFormOfFactory() {
  // Null also results when the registered object's control is not a TWinControl, so callers test
  // the pointer before using it as a parent.
  auto holder = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  return holder ? dynamic_cast<TWinControl*>(holder->Get_Control()) : nullptr;
}

// ---------------------------------------------------------------------------
// TStdUserInterface

TStdUserInterface::TStdUserInterface(Ptr<IView> view, bool ownsView, IParamValues* initialValues)
    : view_(std::move(view)) {
  auto cache = Make<TObjectCache>();
  cache_ = Ptr<IObjectCache>(cache);
  // The screen answers under its own name without being counted by it.
  cache->PutOwner("Интерфейс", static_cast<IUserInterface*>(this));
  // A screen without a view still gets the entry, holding Null. The ownership flag lets the cache
  // finalize the view only when the screen was told it owns it.
  cache_->Put("Представление", view_ ? Variant(view_) : Variant::Null(), ownsView);
  if (initialValues) cache_->PutAll(initialValues);
}

TStdUserInterface::~TStdUserInterface() { dropCache(); }

void TStdUserInterface::forgetSelf() {
  // May be called repeatedly and after the cache is gone: the cast of a null pointer gives null
  // and nothing happens. The declared screen's destructor relies on this, since the base
  // destructor comes here again.
  if (auto* cache = dynamic_cast<TObjectCache*>(cache_.get())) cache->ForgetOwner(static_cast<IUserInterface*>(this));
}

void TStdUserInterface::dropCache() {
  // The order matters: others may hold the cache through Cache(), so it can outlive this release
  // and must not keep answering with this screen.
  forgetSelf();
  cache_ = nullptr;
}

void TStdUserInterface::Init(IParamValues* values) {
  if (values && cache_) cache_->PutAll(values);
}

void TStdUserInterface::FireUi(const char* event) {
  auto bag = Make<TParamValues>();
  bag->Set_Value("Интерфейс", Variant(Ptr<IUserInterface>(this)));
  FireEvent(event, bag.get());
}

// Raises with separate messages for a screen without a view and for a view without a layout
// control, so callers use the result without a test.
Ptr<ILayoutControl> TStdUserInterface::GetViewControl() {
  if (!view_)
    throw EBaseException("TStdUserInterface", "GetViewControl",
                         "Попытка получить интерфейс ILayoutControl у неописанного представления");
  auto control = Query<ILayoutControl>(view_);
  if (!control) throw Exception("TStdUserInterface.Install: представление не поддерживает интерфейс ILayoutControl");
  return control;
}

void TStdUserInterface::Install(TWinControl* parent, TAlign align) {
  // Fired before the view is looked up, so handlers of the first event have already run if
  // GetViewControl raises, and the closing event is then not fired.
  FireUi(kUiEventBeforeInstall);
  Ptr<ILayoutControl> lc = GetViewControl();
  if (TControl* c = lc->Get_Control()) {
    c->SetAlign(align);
    c->SetParent(parent);
  }
  // The view lays out its own content only after it has its parent and alignment, because both
  // decide the room it has.
  if (auto container = Query<ILayoutContainer>(lc)) container->DoLayout();
  FireUi(kUiEventAfterInstall);
}

void TStdUserInterface::InstallToLayout(const Ptr<ILayoutContainer>& container, const std::string& layoutProps) {
  FireUi(kUiEventBeforeInstall);
  Ptr<ILayoutControl> lc = GetViewControl();
  // The size is cleared before the manager sees the control, so the old size does not act as a
  // request in the new layout.
  lc->SetSize(0, 0);
  Ptr<ILayoutManager> manager = container ? container->Get_LayoutManager() : nullptr;
  // An area manager puts the control into its area's own container.
  if (container && !Query<IAreaLayoutManager>(manager))
    if (TControl* c = lc->Get_Control())
      if (auto* self = dynamic_cast<TWinControl*>(container->Get_Control()); self && c->Parent() != self)
        c->SetParent(self);
  // Reached after the parent is set, so an ordinary manager receives a control that already sits
  // in its container.
  if (manager) manager->AddLayoutControl(lc, layoutProps);
  // A container that lays nothing out is filled by the interface.
  else if (TControl* c = lc->Get_Control(); c && container)
    c->SetAlign(alClient);
  if (auto own = Query<ILayoutContainer>(lc)) own->DoLayout();
  FireUi(kUiEventAfterInstall);
}

void TStdUserInterface::Uninstall(const Ptr<ILayoutContainer>& container) {
  FireUi(kUiEventBeforeUninstall);
  Ptr<ILayoutControl> lc = GetViewControl();
  if (container) {
    // Detached here only when it sits directly on the container. A control that an area manager
    // moved into an inner container has another parent and is left to RemoveLayoutControl.
    if (TControl* c = lc->Get_Control(); c && c->Parent() == container->Get_Control()) c->SetParent(nullptr);
    if (auto manager = container->Get_LayoutManager()) manager->RemoveLayoutControl(lc);
  } else if (TControl* c = lc->Get_Control()) {
    // With no container given, the control is taken off whatever parent it has; ShowModal uses
    // this form.
    c->SetParent(nullptr);
  }
  FireUi(kUiEventAfterUninstall);
}

int TStdUserInterface::ShowModal(const std::string& caption) {
  Ptr<ILayoutControl> lc = GetViewControl();
  auto* form = new TForm();
  int result = mrNone;
  try {
    form->SetCaption(caption);
    int height = lc->Get_Height(), width = lc->Get_Width();
    // The view's own size is only the fallback. If the layout manager prefers 640 by 480, those
    // numbers replace it.
    if (auto container = Query<ILayoutContainer>(view_))
      if (auto manager = container->Get_LayoutManager())
        if (auto size = manager->PrefferedLayoutSize(container.get())) {
          height = size->Get_Height();
          width = size->Get_Width();
        }
    form->SetBounds(100, 100, width, height);
    // Set after the bounds so that width and height apply to the client area; with bounds alone,
    // the frame and caption would take their space from the view.
    form->SetClientSize(width, height);
    Install(form, alClient);
    result = form->ShowModal();
  } catch (...) {
    // A failure while taking the view off is logged and not thrown, so the caller receives the
    // error that ended the dialog.
    try {
      Uninstall(nullptr);
    } catch (const std::exception& e) {
      Warn("TStdUserInterface.ShowModal", e);
    }
    FreeControl(form);
    throw;
  }
  // The view has to leave the form before the form is freed, because the screen goes on using its
  // control afterwards.
  Uninstall(nullptr);
  FreeControl(form);
  return result;
}

void TStdUserInterface::Refresh() { FireUi(kUiEventRefresh); }

void TStdUserInterface::Notify() { FireUi(kUiEventContentChanged); }

// The sources are asked in order, and known records that the save button gave a usable answer.
// Example: a button answering false sets known, so steps 2 and 3 are skipped, but step 4 still
// runs and a true from the model makes the result true. A button answering true ends the search at
// once.
bool TStdUserInterface::UpdatesPending() {
  const Variant self(Ptr<IUserInterface>(this));
  bool answer = false;
  bool known = false;
  // 1. The save button of the view.
  Variant v = Probe(self, "Представление.Элемент[Кнопка_Сохранение].ЕстьИзменения");
  if (!Nothing(v)) {
    try {
      answer = v.AsBool();
      known = true;
    } catch (const std::exception& e) {
      Warn("TStdUserInterface.UpdatesPending", e);
    }
  }
  if (!known) {
    // 2. The screens kept in the linked cache: final.
    Variant c = Probe(self, "Связь.Кэш[КэшИнтерфейсов]");
    if (!Nothing(c)) {
      if (auto cache = c.AsItf<IObjectCache>()) {
        bool last = false;
        try {
          Ptr<IParamValues> values = cache->GetValues();
          for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
            auto ui = values->Get_Value(name).AsItf<IUserInterface>();
            // The linked cache may hold objects other than screens; they are passed over.
            if (!ui) continue;
            // For a screen of this class the property runs its own UpdatesPending, so the question
            // goes down through nested screens. With answers false, true, false the loop stops at
            // the second and the result is true.
            last = ui->Get_PropertyValue("ЕстьИзменения").AsBool();
            if (last) break;
          }
        } catch (const std::exception& e) {
          Warn("TStdUserInterface.UpdatesPending", e);
        }
        // Returns even when false, so with a linked cache present neither the event handlers nor
        // the model are asked.
        return last;
      }
    }
    // 3. The handlers of the event.
    try {
      auto bag = Make<TParamValues>();
      FireEvent(kUiEventAskUpdates, bag.get());
      // Handlers answer through the result parameter of the bag. If none is connected or none sets
      // it, the value is nothing and the answer stays false.
      Variant r = bag->Get_Value(kResultParam);
      answer = !Nothing(r) && r.AsBool();
    } catch (const std::exception& e) {
      Warn("TStdUserInterface.UpdatesPending", e);
      answer = false;
    }
  }
  // 4. The model.
  if (!answer) {
    Variant m = Probe(self, "Модель.ЕстьИзменения");
    if (!Nothing(m)) {
      try {
        answer = m.AsBool();
      } catch (const std::exception& e) {
        Warn("TStdUserInterface.UpdatesPending", e);
      }
    }
  }
  return answer;
}

Ptr<IList> TStdUserInterface::GetInternalObjects() {
  auto list = Make<TArrayList>();
  if (cache_)
    for (int i = 0; i < cache_->Get_Count(); ++i)
      if (Ptr<IObject> o = cache_->Get_Objects(i)) list->Add(Variant(o));
  // The screen is added last, after its cached objects, so the list has at least one element even
  // when the cache is gone.
  list->Add(Variant(Ptr<IUserInterface>(this)));
  return list;
}

// Joins the names of the cached values with commas and no spaces, as in "A,B"; without a cache the
// text is empty.
std::string TStdUserInterface::GetInternalObjectsName() {
  std::string text;
  Ptr<IParamValues> values = cache_ ? cache_->GetValues() : nullptr;
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
    if (!text.empty()) text += ",";
    text += name;
  }
  return text;
}

int TStdUserInterface::MapPropName(const std::string& name) {
  if (SameText(name, "ЕстьИзменения")) return 1;
  return 0;
}

Variant TStdUserInterface::Get_PropValue(const std::string& name) {
  // Tested ahead of the cache, so a value stored under this name does not hide the computed one,
  // and the name still answers after the cache is dropped.
  if (SameText(name, "ЕстьИзменения")) return Variant(UpdatesPending());
  if (!cache_) return Variant::Null();
  Variant v = cache_->Get(name);
  // A name the cache does not know comes back as Null and not as an empty variant, so reading an
  // unknown property does not raise here.
  return v.IsEmpty() ? Variant::Null() : v;
}

void TStdUserInterface::Set_PropValue(const std::string& name, const Variant& value) {
  // The last argument is the ownership flag: the cache does not take over finalizing a value set
  // from outside. Once the cache is dropped, writes are silently ignored.
  if (cache_) cache_->Put(name, value, false);
}

Ptr<IList> TStdUserInterface::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddUiPropRow(list.get(), "Элемент", 13, cache_ ? Variant(cache_) : Variant::Null());
  // Enumerating is not a passive read: it runs UpdatesPending, which may fire the event that asks
  // handlers for changes.
  AddUiPropRow(list.get(), "ЕстьИзменения", pkBoolean, Variant(UpdatesPending()));
  return list;
}

Ptr<IList> TStdUserInterface::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const char* e : kUiEvents) AddConnectionPointRow(list.get(), e);
  return list;
}

Ptr<IControllerDelegate> TStdUserInterface::CreateDelegateForEvent(const std::string& eventName) {
  for (const char* e : kUiEvents)
    if (SameText(eventName, e)) return Make<TControllerDelegate>(e);
  // Names outside the screen's own events are left to the base class.
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TStdUserInterface::DoFinalize() {
  if (view_) {
    Ptr<ILayoutControl> lc = Query<ILayoutControl>(view_);
    TControl* control = lc ? lc->Get_Control() : nullptr;
    if (control && control->Parent()) {
      dropCache();
    } else {
      TOnFictiveForm onForm(control);
      TEventedObject::DoFinalize();
      dropCache();
    }
    view_ = nullptr;
  } else {
    TEventedObject::DoFinalize();
    dropCache();
  }
}

// ---------------------------------------------------------------------------
// TDeclaredUserInterface

Ptr<TDeclaredUserInterface> TDeclaredUserInterface::New(const Ptr<IUserInterfaceDef>& def,
                                                        IParamValues* initialValues) {
  if (!def) throw EIllegalArgumentException("TDeclaredUserInterface", "Create", "ADescription = nil");
  const std::string name = def->Get_Name();
  Ptr<IViewDef> viewDef = def->Get_View();
  const std::string viewName = viewDef ? viewDef->Get_Name() : std::string();
  if (viewName.empty()) throw Exception("Не задано представление интерфейса \"" + name + "\"");
  Ptr<IView> view;
  bool made = false;
  try {
    // A false result and EClassNotSupported lead to the same "not registered" message. Any other
    // exception from making the view passes through unchanged.
    made = ObjectFactory().CreateObjectGetItf<IView>(viewName, view);
  } catch (const EClassNotSupported&) {
    made = false;
  }
  if (!made)
    throw Exception("Представление с именем \"" + viewName + "\" не зарегистрировано");
  // The initial values enter the cache in the constructor, so they are already there when Build
  // creates the inner objects and connects handlers.
  auto ui = Make<TDeclaredUserInterface>(view, initialValues);
  ui->name_ = name;
  ui->Set_ObjectName(name);
  try {
    ui->Build(def);
  } catch (...) {
    // Nothing of the screen outlives the failure.
    try {
      // Finalizing also disconnects the handlers connected so far. An error raised here is logged,
      // so that the cause of the failed build is the one rethrown.
      ui->Finalize();
    } catch (const std::exception& e) {
      Warn("TDeclaredUserInterface.Create", e);
    }
    throw;
  }
  return ui;
}

// The stages build on each other: inner objects are put into the cache first, then the screen's
// own settings are applied, then the pipeline runs, so later stages can reach objects made by
// earlier ones.
void TDeclaredUserInterface::Build(const Ptr<IUserInterfaceDef>& def) {
  Ptr<ILayoutControl> lc = GetViewControl();
  // Lives to the end of the function, so the control has a parent through every stage and is taken
  // off again on return or on an exception.
  TOnFictiveForm onForm(lc->Get_Control());
  // Created before the first stage because append writes into it; append itself accepts a null
  // list.
  connections_ = Ptr<IList>(Make<TArrayList>());
  auto append = [this](const Ptr<IList>& made) {
    for (int i = 0; made && i < made->Count(); ++i) connections_->Add(made->Get(i));
  };
  // Inner objects.
  Ptr<IList> rows = def->Get_Properties();
  if (rows && rows->Count() > 0) {
    auto filler = Make<TObjectCacheFiller>();
    auto bag = Make<TParamValues>();
    bag->Set_Value("Кэш", Variant(cache_));
    bag->Set_Value("Описание", Variant(rows));
    // Asks the filler to leave existing entries alone, such as the view, the screen itself and the
    // initial values put there by the constructor.
    bag->Set_Value("ЗаменятьСуществующие", Variant(false));
    try {
      filler->Perform(bag.get());
    } catch (...) {
      // Kept, so that finalizing the failed screen disconnects them.
      append(bag->Get_Value("ПодключенияОбработчиков").AsItf<IList>());
      throw;
    }
    append(bag->Get_Value("ПодключенияОбработчиков").AsItf<IList>());
  }
  // Own settings.
  Ptr<IComponentSettingsDef> settings = def->Get_TypeSettings();
  if (settings) {
    Ptr<IInterface> self(static_cast<IUserInterface*>(this));
    // The screen is passed for both object arguments, since here it is the component being set up
    // and also the root of its own settings.
    append(CustomizeComponent(self, self, settings.get()));
  }
  // Init pipeline.
  Ptr<IList> init = def->Get_InitPipeline();
  if (init && init->Count() > 0) {
    auto pipeline = Make<TPipeline2>(init.get(), Ptr<IInterface>(static_cast<IUserInterface*>(this)));
    auto bag = Make<TParamValues>();
    pipeline->Perform(bag.get());
    // The pipeline is needed for this single run and is finalized at once instead of being kept
    // with the screen.
    pipeline->Finalize();
  }
  // The controls the current user may not use are hidden and disabled, once
  // the screen is complete (the check belongs to the layer controllers: a
  // process without them has no rights on operations).
  if (ControllerRegistered(kCheckOperationRightsName)) {
    auto bag = Make<TParamValues>();
    bag->Set_Value("Интерфейс", Variant(Ptr<IInterface>(static_cast<IUserInterface*>(this))));
    bag->Set_Value("Форма", Variant(Ptr<IInterface>(view_)));
    // Still part of Build, so an exception from the check makes New finalize the screen and fail.
    CreateController(kCheckOperationRightsName)->Perform(bag.get());
  }
}

void TDeclaredUserInterface::DoFinalize() {
  // Handlers are disconnected before the base class drops the cache and the view they may refer
  // to. The list is null when Build stopped before creating it, hence the test.
  if (connections_) DisconnectControllers(connections_.get(), false, "");
  connections_ = nullptr;
  TStdUserInterface::DoFinalize();
}

}  // namespace vt
