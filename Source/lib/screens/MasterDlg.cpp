/*
 * Runs step-by-step wizard dialogs: a wizard holds numbered steps, each with a screen and buttons,
 * and swaps them inside one modal window. The factory builds a wizard from stored description
 * rows, and controllers registered by name create it, show it, move it and add steps.
 * ShowMasterModal makes the window, moves to step 1 and waits for the modal result, while button
 * clicks come back as commands. Steps must exist by that first move, and they are found by number,
 * so numbers should run from 1 without gaps. Further controllers build wizards over a layer's
 * fields and fill a screen's parameter model.
 */
#include "lib/screens/MasterDlg.h"

#include <algorithm>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/screens/ViewStd.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/screens/ViewDef.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Layout.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// EnumConnectionPoints offers these names to whoever connects handlers, so an event newly fired by
// the wizard has to be added here to be listed.
const char* const kMasterEvents[] = {kMasterBeforeNextStep, kMasterAfterNextStep, kMasterBeforePrevStep,
                                     kMasterAfterPrevStep,  kMasterBeforeShow,    kMasterBeforeCancel,
                                     kMasterAfterCancel,    kMasterBeforeClose,   kMasterAfterClose,
                                     kMasterAddSysButtons,  kMasterBeforeFinish,  kMasterAfterFinish};

// A column with no value reads as 0, so the numeric getters of the description rows cannot tell an
// unset column from a stored 0.
int IntColumn(IEntity* record, const char* column) {
  const Variant v = record->Get_AttributeValue(column);
  return v.IsClear() ? 0 : v.AsInt();
}

// A detail list kept until its layer changes.
Ptr<IList> Detail(TRecordAdapter* record, Ptr<IList>& kept, const char* alias) {
  // An empty list is read again on every call, so rows added to a detail that had none are seen
  // even when DetailChanged reports nothing.
  if (!kept || kept->Count() == 0 || record->DetailChanged(alias)) {
    // The detail rows are those whose "ИДЗаголовка" equals this record's "ИД", passed as text.
    Ptr<IList> fresh = record->GetDetail(alias, "ИДЗаголовка", RecordText(record, "ИД"));
    // A missing detail becomes an empty list, so callers such as CreateObject can loop up to
    // Count() without a null check.
    kept = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  }
  return kept;
}

// Reads a parameter as the interface T. A value that is no interface and one that does not support
// T end in the same exception, so callers use the result without testing it.
template <class T>
Ptr<T> ItfParam(IParamValues* params, const char* name, const char* owner) {
  const Variant v = params->Get_Value(name);
  Ptr<T> p = v.IsInterface() ? v.AsItf<T>() : nullptr;
  if (!p) throw EVariantTypeCast(owner, "Perform", std::string("параметр \"") + name + "\": Interface not supported");
  return p;
}

// The bag carries both input and output: a controller writes its results into it, as when
// ShowMasterModal reads the modal result after the run.
void RunController(const std::string& name, IParamValues* bag) { CreateController(name)->Perform(bag); }

// A new button view named name with the caption.
Ptr<IView> NewButton(const IInterface* sender, const std::string& name, const std::string& caption) {
  Ptr<IView> button;
  if (!ObjectFactory().CreateObjectGetItf<IView>(kButtonViewName, button))
    throw EBaseException(sender, "LayoutBtns", "Не удалось создать кнопку");
  // The name goes on the view and, when there is one, on its control as well; the factory later
  // files the button in the step's store under the view's name.
  button->Set_Name(name);
  if (auto vc = Query<IViewControl>(button))
    if (TControl* c = vc->Get_Control()) c->SetName(name);
  SetValueInObjects(Variant(button), "Подпись", Variant(caption));
  return button;
}

// The views held by a button store.
std::vector<Ptr<IInterface>> StepButtonViews(const Ptr<IObjectCache>& buttons) {
  // Set_PropValue of a step can put any value into the button store, so entries that hold no live
  // interface are passed over here.
  std::vector<Ptr<IInterface>> out;
  Ptr<IParamValues> values = buttons ? buttons->GetValues() : nullptr;
  // A null store or null value set gives an empty list of names, so the loop simply does not run.
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
    const Variant v = values->Get_Value(name);
    if (v.IsInterface() && v.InterfaceRaw()) out.push_back(v.AsInterface());
  }
  return out;
}

// The buttons of a step, each through its layout control.
std::vector<Ptr<ILayoutControl>> StepButtons(const Ptr<IMasterDlgStep>& step) {
  // ShowStep and HideStep both take their buttons from here, so a button that is given a parent is
  // one that HideStep can also find. Entries without a layout control are left out silently.
  std::vector<Ptr<ILayoutControl>> out;
  Ptr<IObjectCache> buttons = step->GetButtons();
  Ptr<IParamValues> values = buttons ? buttons->GetValues() : nullptr;
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
    const Variant v = values->Get_Value(name);
    if (auto lc = v.IsInterface() ? v.AsItf<ILayoutControl>() : nullptr) out.push_back(lc);
  }
  return out;
}

}  // namespace

// ---- TMasterDlgStep -----------------------------------------------------------

TMasterDlgStep::TMasterDlgStep() : buttons_(Ptr<IObjectCache>(Make<TObjectCache>())) {}

TMasterDlgStep::~TMasterDlgStep() = default;

void TMasterDlgStep::DoFinalize() {
  TEventedObject::DoFinalize();
  // The step's screen and buttons are its own: they go with it.
  if (itf_) itf_->Finalize();
  // Each field is cleared after use, so a second pass finds nothing to finalize, and property
  // reads afterwards answer Null.
  itf_ = nullptr;
  if (buttons_) {
    // StepButtonViews returns references of its own, so the buttons stay alive through this walk
    // whatever happens to the store meanwhile.
    for (const auto& b : StepButtonViews(buttons_))
      if (auto o = Query<IObject>(b)) o->Finalize();
    buttons_->Clear();
    if (auto o = Query<IObject>(buttons_)) o->Finalize();
  }
  buttons_ = nullptr;
}

// The comparison is by pointer: setting the screen the step already holds must not finalize it,
// which can happen when TMasterDlgAddStep is run again for the same step.
void TMasterDlgStep::SetStepItf(const Ptr<IUserInterface>& v) {
  // A screen replaced by another goes with the step that held it.
  if (itf_ && itf_.get() != v.get()) itf_->Finalize();
  itf_ = v;
}

// The fixed names are tried first, ignoring letter case, so they hide a button of the same name.
// Other names are looked up among the buttons, and an unknown one gives Null rather than an error.
Variant TMasterDlgStep::Get_PropValue(const std::string& name) {
  if (SameText(name, "Интерфейс")) return itf_ ? Variant(itf_) : Variant::Null();
  if (SameText(name, "Имя")) return Variant(name_);
  if (SameText(name, "Номер")) return Variant(number_);
  if (SameText(name, "Помощь")) return Variant(help_);
  if (!buttons_ || !buttons_->Contains(name)) return Variant::Null();
  return buttons_->Get(name);
}

void TMasterDlgStep::Set_PropValue(const std::string& name, const Variant& value) {
  if (SameText(name, "Интерфейс")) {
    // A value that is not an interface leaves the step without a screen.
    itf_ = value.IsInterface() ? value.AsItf<IUserInterface>() : nullptr;
  } else if (SameText(name, "Имя")) {
    name_ = value.AsString();
  } else if (SameText(name, "Номер")) {
    number_ = value.AsInt();
  } else if (SameText(name, "Помощь")) {
    help_ = value.AsString();
  } else if (buttons_) {
    // A name that is none of the fixed ones is taken as a button's name, so a mistyped property
    // lands in the button store without any error.
    buttons_->Put(name, value, false);
  }
}

// Adds rows for the fixed properties only; buttons can be read by name through Get_PropValue but
// get no rows here.
Ptr<IList> TMasterDlgStep::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Интерфейс", pkInterface, itf_ ? Variant(itf_) : Variant::Null());
  AddPropRow(list.get(), "Имя", pkString, Variant(name_));
  AddPropRow(list.get(), "Номер", pkInteger, Variant(number_));
  AddPropRow(list.get(), "Помощь", pkString, Variant(help_));
  return list;
}

// ---- TMasterDlg ---------------------------------------------------------------

TMasterDlg::TMasterDlg()
    : steps_(Ptr<IStringKeyMap>(Make<TStringKeyMap>())), connections_(Ptr<IList>(Make<TArrayList>())) {
  auto cache = Make<TObjectCache>();
  // The wizard answers under "Мастер" without being counted by its own
  // store (the store would keep it alive for ever).
  cache->PutOwner("Мастер", static_cast<IMasterDlg*>(this));
  cache_ = Ptr<IObjectCache>(cache);
}

TMasterDlg::~TMasterDlg() {
  // The store can outlive the wizard, because the system buttons' click callers hold it as their
  // context. It must drop its uncounted pointer before that pointer goes stale, and the cast has
  // to give the same IMasterDlg pointer that the constructor put in.
  if (auto* cache = dynamic_cast<TObjectCache*>(cache_.get())) cache->ForgetOwner(static_cast<IMasterDlg*>(this));
}

void TMasterDlg::DoFinalize() {
  // Handlers are disconnected first, while the wizard, the views and the store they were connected
  // with still exist; the steps and their buttons go only after that.
  if (connections_) DisconnectControllers(connections_.get(), false);
  if (steps_) {
    for (const std::string& key : steps_->Keys())
      if (auto step = steps_->Get(key).AsItf<IObject>()) step->Finalize();
    steps_->Clear();
  }
  connections_ = nullptr;
  // The wizard is taken out of the store before the store is finalized, so that finalizing it
  // cannot reach back into the wizard.
  if (auto* cache = dynamic_cast<TObjectCache*>(cache_.get())) cache->ForgetOwner(static_cast<IMasterDlg*>(this));
  if (cache_) Query<IObject>(cache_)->Finalize();
  cache_ = nullptr;
  if (itf_) itf_->Finalize();
  itf_ = nullptr;
  // The button panel was found inside the window just finalized, so it is only released here, not
  // finalized on its own.
  btns_ = nullptr;
  onModal_ = nullptr;
  TEventedObject::DoFinalize();
}

// Values go straight into the named store, past Set_PropValue. An entry called "Заголовок"
// therefore does not alter the caption, and Get_PropValue still answers from the field. Null
// parameters leave the store as it is.
void TMasterDlg::Init(IParamValues* params) {
  if (params && cache_) cache_->PutAll(params);
}

void TMasterDlg::SetCurStep(int v) {
  // A number above the count is ignored silently: with 3 steps, 4 leaves the current step
  // unchanged. The value 0 means that no step is shown; keeping the number from going below it is
  // up to the caller.
  if (v <= GetCountSteps()) curStep_ = v;
}

// The map is keyed by step name, so a number needs a walk through all steps. The first match is
// returned, or null when there is none, which ShowStep and HideStep accept as nothing to do.
Ptr<IMasterDlgStep> TMasterDlg::GetStep(int number) {
  if (!steps_) return nullptr;
  for (const std::string& key : steps_->Keys()) {
    auto step = steps_->Get(key).AsItf<IMasterDlgStep>();
    if (step && step->GetStepNumber() == number) return step;
  }
  return nullptr;
}

// Makes a new bag on each call. Event handlers receive it as their parameters and may write
// answers into it, which is how ShowMasterModal gets position and size from the handlers of its
// first event.
Ptr<IParamValues> TMasterDlg::masterBag() {
  return NewParams({{"Мастер", Variant(Ptr<IMasterDlg>(this))}});
}

// Installs the step's screen into the window's frame through a controller, then moves the step's
// button controls onto the panel. HideStep undoes both.
void TMasterDlg::ShowStep(const Ptr<IMasterDlgStep>& step) {
  if (!step) return;
  const Variant window = itf_ ? Variant(itf_) : Variant::Null();
  const Variant frame = FindValueInObjects(window, "Фрейм");
  Ptr<IParamValues> bag = NewParams({{"Подложка", frame},
                                     {"Интерфейс", step->GetStepItf() ? Variant(step->GetStepItf()) : Variant::Null()},
                                     {"СвойстваРаскладки", Variant("Подложка")}});
  RunController(kInstallInterfaceName, bag.get());
  std::vector<Ptr<ILayoutControl>> buttons = StepButtons(step);
  if (!buttons.empty()) {
    // The panel is asked for only when the step has buttons, so a step without them can be shown
    // even if the panel offers no control.
    auto panel = Query<IViewControl>(btns_);
    if (!panel)
      throw EBaseException(this, "ShowStep", "Не удалось получить интерфейс IViewControl от fBtnsContainer");
    auto* parent = dynamic_cast<TWinControl*>(panel->Get_Control());
    // Left to right, so that the panel lists them in the order they show.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const Ptr<ILayoutControl>& x, const Ptr<ILayoutControl>& y) { return x->Get_Left() < y->Get_Left(); });
    for (const auto& b : buttons)
      if (TControl* c = b->Get_Control()) c->SetParent(parent);
  }
  // Written on every show, even when empty, so that the help text of the previous step does not
  // stay on screen.
  SetValueInObjects(window, "Фрейм.Элемент[Справка].Текст", Variant(step->GetHelpTxt()));
}

// Takes the screen out of the frame and the buttons off the panel without destroying them: the
// step still holds both, and ShowStep can put them back.
void TMasterDlg::HideStep(const Ptr<IMasterDlgStep>& step) {
  if (!step) return;
  const Variant window = itf_ ? Variant(itf_) : Variant::Null();
  Ptr<IParamValues> bag =
      NewParams({{"Подложка", FindValueInObjects(window, "Фрейм")},
                 {"Интерфейс", step->GetStepItf() ? Variant(step->GetStepItf()) : Variant::Null()}});
  RunController(kUninstallInterfaceName, bag.get());
  for (const auto& b : StepButtons(step))
    if (TControl* c = b->Get_Control()) c->SetParent(nullptr);
}

void TMasterDlg::NextStep() {
  // On the last step, or in a wizard without steps, the call returns before any event is fired, so
  // handlers see only moves that go ahead.
  if (GetCountSteps() == 0 || curStep_ >= GetCountSteps()) return;
  Ptr<IParamValues> bag = masterBag();
  FireEvent(kMasterBeforeNextStep, bag.get());
  // On the first move of a show the current step is 0 and there is nothing to take off the frame.
  if (curStep_ != 0) HideStep(GetStep(curStep_));
  SetCurStep(curStep_ + 1);
  // The step is looked up by its number. With steps numbered 1 and 3 the count is 2, so the second
  // move finds nothing for number 2, and the frame stays empty.
  Ptr<IMasterDlgStep> step = GetStep(curStep_);
  ShowStep(step);
  // The step is put into the bag only now: handlers of the event before the move get the wizard
  // alone, those of the event after it also get the step, or Null when the number has none.
  bag->Set_Value("Шаг", step ? Variant(step) : Variant::Null());
  FireEvent(kMasterAfterNextStep, bag.get());
}

// Going back from step 1 ends at 0 with an empty frame, from where NextStep shows step 1 again.
// The Back button as set up by TMasterDlgTuneSysBtns is disabled on step 1.
void TMasterDlg::PreviousStep() {
  if (curStep_ <= 0) return;
  Ptr<IParamValues> bag = masterBag();
  FireEvent(kMasterBeforePrevStep, bag.get());
  HideStep(GetStep(curStep_));
  SetCurStep(curStep_ - 1);
  if (curStep_ > 0) ShowStep(GetStep(curStep_));
  FireEvent(kMasterAfterPrevStep, bag.get());
}

int TMasterDlg::ShowMasterModal() {
  Ptr<IParamValues> a = masterBag();
  // Fired before the window is made and before the first step is looked for, so handlers can still
  // add steps and put position, size, caption and border into the bag read below.
  FireEvent(kMasterBeforeShow, a.get());
  // The window is made on the first show and kept for later ones; DoFinalize is what ends it.
  if (!itf_) {
    Ptr<IUserInterface> window;
    if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(kMasterDlgInterfaceName, window))
      throw EBaseException(this, "ShowMasterModal",
                           std::string("Интерфейс \"") + kMasterDlgInterfaceName + "\" не найден");
    itf_ = window;
    const Variant panel = FindValueInObjects(Variant(itf_), "Фрейм.Элемент[ПанельУправления]");
    if (panel.IsClear() || (panel.IsInterface() && !panel.InterfaceRaw()))
      throw EBaseException(this, "ShowMasterModal", "Панель управления мастера не найдена");
    btns_ = panel.IsInterface() ? panel.AsItf<IView>() : nullptr;
    if (!btns_) throw EBaseException(this, "ShowMasterModal", "Панель управления не поддерживает интерфейс IView");
  }
  Ptr<IView> view = itf_->Get_View();
  auto vc = Query<IViewControl>(view);
  auto* form = vc ? dynamic_cast<TCustomForm*>(vc->Get_Control()) : nullptr;
  // Without a real form nothing can be shown, and the caller gets 0, the same value as for a show
  // that left no modal result.
  if (!form) return 0;
  // The form's close event fires "ДоЗакрытия" (the wizard is not held by
  // its own form: the handler goes with the show).
  TCloseEvent formClose = form->OnClose;
  form->OnClose = [this, formClose](TControl* sender, TCloseAction& action) {
    // The handler the form already had runs first, then the wizard's own event.
    if (formClose) formClose(sender, action);
    Ptr<IParamValues> bag = masterBag();
    FireEvent(kMasterBeforeClose, bag.get());
  };
  // Puts the form's own close handler back on every way out, exceptions included. Without it the
  // kept form would hold a lambda pointing at this wizard, and each further show would wrap the
  // previous one, firing the event several times.
  struct RestoreClose {
    TCustomForm* form;
    TCloseEvent handler;
    ~RestoreClose() { form->OnClose = handler; }
  } restoreClose{form, formClose};

  // Values left in the bag by handlers win for this show only; otherwise the offsets are 100 and
  // the rest comes from the wizard's fields, which are not changed.
  form->SetTop(ParamPresent(a.get(), "ОтступСверху") ? a->Get_Value("ОтступСверху").AsInt() : 100);
  form->SetLeft(ParamPresent(a.get(), "ОтступСлева") ? a->Get_Value("ОтступСлева").AsInt() : 100);
  form->SetCaption(ParamPresent(a.get(), "Заголовок") ? a->AsString("Заголовок") : caption_);
  form->SetHeight(ParamPresent(a.get(), "Высота") ? a->Get_Value("Высота").AsInt() : height_);
  form->SetWidth(ParamPresent(a.get(), "Ширина") ? a->Get_Value("Ширина").AsInt() : width_);
  const bool border = ParamPresent(a.get(), "Граница") ? a->Get_Value("Граница").AsBool() : sizeble_;
  // Only a window of fixed size needs a change; a resizable one keeps the border style its form
  // came with.
  if (!border) form->SetBorderStyle(bsSingle);
  // The layout runs after the size is set and before the step goes in, so the first screen is
  // installed into a frame already laid out.
  if (auto container = Query<ILayoutContainer>(view)) container->DoLayout();
  // The current step is 0 between shows, so this moves to step 1 and fires the step events as for
  // any other move.
  NextStep();
  // The last chance to act on the form before the modal run below, which returns only once the
  // window has closed.
  if (onModal_) onModal_(form);

  // From here the bag belongs to the modal run: it carries the form in and the result out, and the
  // events that follow receive this bag instead of the wizard's.
  a = NewParams({{"Форма", Variant(itf_)}});
  RunController("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьФормуМодально", a.get());
  const int result = a->CheckValue("МодальныйРезультат") ? a->Get_Value("МодальныйРезультат").AsInt() : 0;
  // Only the result 1 counts as finished; any other value, including the 0 used when no result was
  // left, is reported as cancelled.
  FireEvent(result == 1 ? kMasterAfterFinish : kMasterAfterCancel, a.get());
  // A window closed by its own button leaves the step in the frame: take
  // it off, so that the next show starts clean.
  if (curStep_ != 0) HideStep(GetStep(curStep_));
  curStep_ = 0;
  // Fired after the step is off the frame and the current step is 0, so its handlers find the
  // wizard ready for another show.
  FireEvent(kMasterAfterClose, a.get());
  return result;
}

// Common ending of Cancel and Ok, which differ only in the event and the name of the result. It
// does not close the window directly: it passes the result to a controller, and ShowMasterModal
// goes on when the modal run returns.
void TMasterDlg::Finish(const char* event, const char* result) {
  Ptr<IParamValues> bag = masterBag();
  FireEvent(event, bag.get());
  HideStep(GetStep(curStep_));
  // With the step already taken off and the number at 0, ShowMasterModal finds nothing left to
  // hide after the window closes.
  curStep_ = 0;
  Ptr<IView> view = itf_ ? itf_->Get_View() : nullptr;
  Ptr<IParamValues> modal =
      NewParams({{"Представление", view ? Variant(view) : Variant::Null()}, {"МодальныйРезультат", Variant(result)}});
  RunController("Платформа.Интерфейсы.МодальнаяФорма.УстановитьМодальныйРезультат", modal.get());
}

void TMasterDlg::Cancel() { Finish(kMasterBeforeCancel, "Отмена"); }

void TMasterDlg::Ok() { Finish(kMasterBeforeFinish, "ОК"); }

Ptr<IView> TMasterDlg::AddSysBtn(const std::string& name) {
  static const std::pair<const char*, const char*> kCaptions[] = {
      {kBtnOk, "Ок"}, {kBtnCancel, "Отмена"}, {kBtnNext, "Вперед>"}, {kBtnBack, "<Назад"}};
  std::string caption;
  // The names are compared exactly; one that is not in the table gives a button with an empty
  // caption.
  for (const auto& [n, c] : kCaptions)
    if (name == n) caption = c;
  return NewButton(this, name, caption);
}

// May be run again at any time: buttons already present stay, so one from a description row that
// has a system button's name takes that button's place.
void TMasterDlg::BuildSysButtons() {
  if (!steps_) return;
  // All steps are gone through, not just a new one, because a button's state can depend on the
  // number of steps. When a second step is added, step 1 stops being the last, so its Next must be
  // enabled and its Ok disabled.
  for (const std::string& key : steps_->Keys()) {
    auto step = steps_->Get(key).AsItf<IMasterDlgStep>();
    if (!step) continue;
    Ptr<IObjectCache> buttons = step->GetButtons();
    for (const char* name : {kBtnOk, kBtnCancel, kBtnNext, kBtnBack})
      if (!buttons->Contains(name)) buttons->Put(name, Variant(AddSysBtn(name)), false);
    Ptr<IParamValues> bag = masterBag();
    bag->Set_Value("Кнопки", Variant(buttons));
    bag->Set_Value("Шаг", Variant(step));
    // The bag holds what TMasterDlgTuneSysBtns requires: the buttons, the step and the wizard.
    // Placing and enabling the buttons is left to the event's handlers.
    FireEvent(kMasterAddSysButtons, bag.get());
  }
}

// Gives 1 to 5 for the fixed properties and 0 for any other name. The list repeats the one in
// Get_PropValue, so a new property has to go into both.
int TMasterDlg::MapPropName(const std::string& name) {
  const int i = IndexOfString(name, {"Шаг", "Заголовок", "Ширина", "Высота", "Изменяемый"});
  return i >= 0 ? i + 1 : 0;
}

Variant TMasterDlg::Get_PropValue(const std::string& name) {
  switch (IndexOfString(name, {"Шаг", "Заголовок", "Ширина", "Высота", "Изменяемый"})) {
    // "Шаг" answers with the whole map of steps, from which a single step is taken by its name.
    case 0: return steps_ ? Variant(steps_) : Variant::Null();
    case 1: return Variant(caption_);
    case 2: return Variant(width_);
    case 3: return Variant(height_);
    case 4: return Variant(sizeble_);
    default: break;
  }
  // Names that are not fixed are read from the store, so values given through Init or
  // Set_PropValue can be read back as properties of the wizard.
  if (!cache_ || !cache_->Contains(name)) return Variant::Null();
  const Variant v = cache_->Get(name);
  // An empty value is turned into Null, so callers have one form of "nothing" to deal with,
  // whether the name is unknown or holds no value.
  return v.IsEmpty() ? Variant::Null() : v;
}

void TMasterDlg::Set_PropValue(const std::string& name, const Variant& value) {
  // This list has no "Шаг", so the case numbers are one lower than in Get_PropValue: "Ширина" is 1
  // here and 2 there.
  switch (IndexOfString(name, {"Заголовок", "Ширина", "Высота", "Изменяемый"})) {
    case 0: caption_ = value.AsString(); return;
    case 1: width_ = value.AsInt(); return;
    case 2: height_ = value.AsInt(); return;
    case 3: sizeble_ = value.AsBool(); return;
    default: break;
  }
  if (cache_) cache_->Put(name, value, false);
}

Ptr<IList> TMasterDlg::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Шаг", pkAccessor, steps_ ? Variant(steps_) : Variant::Null());
  AddPropRow(list.get(), "Заголовок", pkString, Variant(caption_));
  AddPropRow(list.get(), "Ширина", pkInteger, Variant(width_));
  AddPropRow(list.get(), "Высота", pkInteger, Variant(height_));
  AddPropRow(list.get(), "Изменяемый", pkBoolean, Variant(sizeble_));
  return list;
}

Ptr<IList> TMasterDlg::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const char* e : kMasterEvents) AddConnectionPointRow(list.get(), e);
  return list;
}

Ptr<IControllerDelegate> TMasterDlg::CreateDelegateForEvent(const std::string& eventName) {
  // Every event of the wizard is served by the framework's delegate.
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// ---- Descriptions ---------------------------------------------------------------

std::string TMasterDlgBtnDef::Get_Name() { return RecordText(this, "ИмяКнопки"); }
void TMasterDlgBtnDef::Set_Name(const std::string& v) { Set_AttributeValue("ИмяКнопки", Variant(v)); }
std::string TMasterDlgBtnDef::Get_Caption() { return RecordText(this, "НадписьКнопки"); }
void TMasterDlgBtnDef::Set_Caption(const std::string& v) { Set_AttributeValue("НадписьКнопки", Variant(v)); }
int TMasterDlgBtnDef::Get_Width() { return IntColumn(this, "ШиринаКнопки"); }
void TMasterDlgBtnDef::Set_Width(int v) { Set_AttributeValue("ШиринаКнопки", Variant(v)); }
int TMasterDlgBtnDef::Get_Height() { return IntColumn(this, "ВысотаКнопки"); }
void TMasterDlgBtnDef::Set_Height(int v) { Set_AttributeValue("ВысотаКнопки", Variant(v)); }
int TMasterDlgBtnDef::Get_Left() { return IntColumn(this, "ОтступКнопкиСлева"); }
void TMasterDlgBtnDef::Set_Left(int v) { Set_AttributeValue("ОтступКнопкиСлева", Variant(v)); }
int TMasterDlgBtnDef::Get_Top() { return IntColumn(this, "ОтступКнопкиСверху"); }
void TMasterDlgBtnDef::Set_Top(int v) { Set_AttributeValue("ОтступКнопкиСверху", Variant(v)); }
Ptr<IList> TMasterDlgBtnDef::Get_Listeners() { return Detail(this, listeners_, kHandlerConnectionDefAlias); }
void TMasterDlgBtnDef::DoFinalize() {
  // The kept list is let go before the base class finalizes the record it was read for.
  listeners_ = nullptr;
  TRecordAdapter::DoFinalize();
}

Ptr<IUserInterfaceDef> TMasterDlgStepDef::Get_UserItfStep() {
  // A kept screen row that no longer passes the state check is dropped, and the lookup below runs
  // again.
  if (itf_ && !CheckEntityState(itf_)) itf_ = nullptr;
  if (!itf_ && HasAttribute("ИДИнтерфейса") && !IsNull("ИДИнтерфейса")) {
    // The screen is looked up through the manager this record belongs to, not through the
    // system-wide list used to find wizards.
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    Ptr<ILayerEntityListEx> screens = m ? m->GetEntities(kUserInterfacesAlias) : nullptr;
    Ptr<IEntity> found;
    if (screens) screens->FindByKey({Get_AttributeValue("ИДИнтерфейса")}, found);
    itf_ = Query<IUserInterfaceDef>(found);
  }
  // A missing screen is an error only when the list says the column must be filled. Otherwise null
  // is returned, and the caller has to test for it, as CreateObject does.
  if (!itf_) {
    TLayerEntityList* own = List();
    if (own && own->FieldMustFill("ИДИнтерфейса")) throw EUnresolvRef(this, "Get_UserItfStep", "");
  }
  return itf_;
}
void TMasterDlgStepDef::Set_UserItfStep(const Ptr<IUserInterfaceDef>&) {
  throw ENotImplemented(this, "Set_UserItfStep", "");
}
int TMasterDlgStepDef::Get_StepNumber() { return IntColumn(this, "НомерШага"); }
void TMasterDlgStepDef::Set_StepNumber(int v) { Set_AttributeValue("НомерШага", Variant(v)); }
std::string TMasterDlgStepDef::Get_StepName() { return RecordText(this, "ИмяШага"); }
void TMasterDlgStepDef::Set_StepName(const std::string& v) { Set_AttributeValue("ИмяШага", Variant(v)); }
std::string TMasterDlgStepDef::Get_StepHelp() { return RecordText(this, "ПомощьШага"); }
void TMasterDlgStepDef::Set_StepHelp(const std::string& v) { Set_AttributeValue("ПомощьШага", Variant(v)); }
Ptr<IList> TMasterDlgStepDef::Get_Buttons() { return Detail(this, buttons_, kMasterDlgBtnDefAlias); }
void TMasterDlgStepDef::DoFinalize() {
  itf_ = nullptr;
  buttons_ = nullptr;
  TRecordAdapter::DoFinalize();
}

std::string TMasterDlgDef::Get_Name() { return RecordText(this, "Наименование"); }
void TMasterDlgDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }
std::string TMasterDlgDef::Get_Caption() { return RecordText(this, "Надпись"); }
void TMasterDlgDef::Set_Caption(const std::string& v) { Set_AttributeValue("Надпись", Variant(v)); }
int TMasterDlgDef::Get_Height() { return IntColumn(this, "ВысотаОкнаМастера"); }
void TMasterDlgDef::Set_Height(int v) { Set_AttributeValue("ВысотаОкнаМастера", Variant(v)); }
int TMasterDlgDef::Get_Width() { return IntColumn(this, "ШиринаОкнаМастера"); }
void TMasterDlgDef::Set_Width(int v) { Set_AttributeValue("ШиринаОкнаМастера", Variant(v)); }
// The column is an integer; the factory takes only the value 1 as resizable.
int TMasterDlgDef::Get_Sizeble() { return IntColumn(this, "ИзменятьРазмерОкна"); }
void TMasterDlgDef::Set_Sizeble(int v) { Set_AttributeValue("ИзменятьРазмерОкна", Variant(v)); }
Ptr<IList> TMasterDlgDef::Get_Steps() { return Detail(this, steps_, kMasterDlgStepDefAlias); }
Ptr<IList> TMasterDlgDef::Get_Listeners() { return Detail(this, listeners_, kHandlerConnectionDefAlias); }
void TMasterDlgDef::DoFinalize() {
  steps_ = listeners_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// The factory casts rows to these concrete adapter classes, so each list must create its own kind:
// a row of another class would be skipped, or taken as a missing wizard.
Ptr<IEntity> TMasterDlgDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TMasterDlgDef>(this, buffer));
}
Ptr<IEntity> TMasterDlgStepDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TMasterDlgStepDef>(this, buffer));
}
Ptr<IEntity> TMasterDlgBtnDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TMasterDlgBtnDef>(this, buffer));
}

// ---- The factory ----------------------------------------------------------------

namespace {

// The wizard row of the name (letter case ignored); nil when none.
Ptr<IEntity> FindMasterRow(const std::string& name) {
  // The list may be null, which counts as having no rows; otherwise the first row with a matching
  // name is returned.
  Ptr<ILayerEntityListEx> list = SystemEntityList(kMasterDlgDefAlias);
  for (int i = 0; list && i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e && SameText(RecordText(e.get(), "Наименование"), name)) return e;
  }
  return nullptr;
}

// Collects the connections of the wizard and of all its buttons in one list, which DoFinalize then
// disconnects in one go. A null list, as when nothing was connected, adds nothing.
void AppendConnections(IList* to, const Ptr<IList>& made) {
  for (int i = 0; made && i < made->Count(); ++i) to->Add(made->Get(i));
}

}  // namespace

bool TMasterDlgFactory::ClassSupported(const std::string& className) {
  // Names registered in the factory itself are answered before the stored descriptions are
  // touched.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  if (className.empty()) return false;
  // Asked for every name the object factory looks for: a store without the
  // wizards' descriptions supports nothing.
  if (!StoredDescriptionMayHold(kMasterDlgDefAlias, "Наименование", className)) return false;
  try {
    return static_cast<bool>(FindMasterRow(className));
  } catch (const std::exception&) {
    // An error while reading the descriptions counts as "not supported", so that asking about an
    // unrelated name does not fail because of the wizards' rows.
    return false;
  }
}

Ptr<IInterface> TMasterDlgFactory::GetChild(const std::string& name) {
  // The registered names only: the inherited lookup of what is not
  // registered comes back here.
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  return Ptr<IInterface>(static_cast<IObjectFactory*>(this));
}

Ptr<IInterface> TMasterDlgFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  if (className.empty()) throw Exception("Описание мастера отсутвует");
  auto* def = dynamic_cast<TMasterDlgDef*>(FindMasterRow(className).get());
  if (!def) throw Exception("Описание мастера отсутвует");
  auto master = Make<TMasterDlg>();
  // The counted reference is taken before anything can fail, so the wizard is still alive when the
  // handler below finalizes it.
  Ptr<IMasterDlg> result(master);
  try {
    master->SetCaption(def->Get_Caption());
    master->SetWidth(def->Get_Width());
    master->SetHeight(def->Get_Height());
    // The caller's values are in the store before any controller is connected with that store as
    // its context.
    master->Init(params);
    master->SetSizeble(def->Get_Sizeble() == 1);
    const Ptr<IInterface> self(static_cast<IMasterDlg*>(master.get()));
    Ptr<IList> connections = master->GetConnections();
    Ptr<IList> made;
    ConnectControllers(self, Ptr<IInterface>(master->Cache()), def->Get_Listeners().get(), false, "", made);
    AppendConnections(connections.get(), made);
    Ptr<IList> steps = def->Get_Steps();
    for (int i = 0; i < steps->Count(); ++i) {
      auto* row = dynamic_cast<TMasterDlgStepDef*>(steps->Get(i).AsItf<IEntity>().get());
      if (!row) continue;
      auto step = Make<TMasterDlgStep>();
      step->SetName(row->Get_StepName());
      step->SetStepNumber(row->Get_StepNumber());
      step->SetHelpTxt(row->Get_StepHelp());
      Ptr<IUserInterfaceDef> screen = row->Get_UserItfStep();
      // Here a step must have a screen, even where the description itself allows the column to
      // stay empty.
      if (!screen) throw Exception("Не найден интерфейс шага мастера: " + row->Get_StepName());
      const std::string screenName = screen->Get_Name();
      Ptr<IUserInterface> ui;
      if (!ObjectFactory().CreateObjectGetItf<IUserInterface>(screenName, ui))
        throw EBaseException(this, "LayoutUserItfStep", "Интерфейс с именем \"" + screenName + "\" не зарегистрирован");
      step->SetStepItf(ui);
      // The step joins the wizard before its buttons are made, so if a button fails, finalizing
      // the wizard also finalizes this step and its screen. The key is the step's name, so names
      // should differ within a wizard.
      master->GetSteps()->Put(step->GetName(), Variant(Ptr<IMasterDlgStep>(step)));
      Ptr<IList> buttons = row->Get_Buttons();
      for (int b = 0; b < buttons->Count(); ++b) {
        auto* btn = dynamic_cast<TMasterDlgBtnDef*>(buttons->Get(b).AsItf<IEntity>().get());
        if (!btn) continue;
        Ptr<IView> view = NewButton(this, btn->Get_Name(), btn->Get_Caption());
        auto lc = Query<ILayoutControl>(view);
        if (!lc) throw EBaseException(this, "LayoutBtns", "Не удалось получить интерфейс ILayoutControl от Btn");
        // The left offset also decides the order in which ShowStep hands the buttons to the panel.
        lc->SetPosition(btn->Get_Left(), btn->Get_Top());
        lc->SetSize(btn->Get_Width(), btn->Get_Height());
        step->GetButtons()->Put(view->Get_Name(), Variant(view), false);
        Ptr<IList> btnMade;
        ConnectControllers(Ptr<IInterface>(view), Ptr<IInterface>(master->Cache()), btn->Get_Listeners().get(),
                           false, "", btnMade);
        // Button connections are filed with the wizard's own, since a step keeps no list of them
        // to disconnect.
        AppendConnections(connections.get(), btnMade);
      }
    }
    // Comes last, when all steps are counted and the described buttons are in their stores: only
    // the missing system buttons are added, and handlers see the final number of steps.
    master->BuildSysButtons();
  } catch (...) {
    // Undoes whatever was built so far, including steps, screens and connections, before the error
    // goes on to the caller.
    master->Finalize();
    throw;
  }
  return Ptr<IInterface>(result);
}

// Adds the names of the stored wizards to the registered ones, in the order of the rows.
std::vector<std::string> TMasterDlgFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayerEntityListEx> list = SystemEntityList(kMasterDlgDefAlias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), "Наименование"));
  return names;
}

// ---- Controllers of wizards -----------------------------------------------------

void TMasterDlgCreate::Perform(IParamValues* params) {
  CheckRequiredParams("TMasterDlgCreate", params, {"ИмяМастера"});
  const std::string name = params->AsString("ИмяМастера");
  Ptr<IMasterDlg> master;
  try {
    if (!ObjectFactory().CreateObjectGetItf<IMasterDlg>(name, master) || !master)
      throw Exception("Мастер с именем \"" + name + "\" не зарегистрирован");
    // The wizard was created without parameters, so the caller's values are handed over by a
    // separate Init, after the description has been applied and the buttons built.
    if (ParamPresent(params, "Параметры"))
      master->Init(ItfParam<IParamValues>(params, "Параметры", "TMasterDlgCreate").get());
  } catch (...) {
    // A wizard that was created but could not be given its parameters is finalized here, and the
    // output is set to Null so that the caller does not pick up a dead wizard or an old value.
    if (master) master->Finalize();
    params->Set_Value("Мастер", Variant::Null());
    throw;
  }
  params->Set_Value("Мастер", Variant(master));
}

// Returns only after the window has closed, so the result is in the bag when the caller goes on.
void TMasterDlgShow::Perform(IParamValues* params) {
  CheckRequiredParams("TMasterDlgShow", params, {"Мастер"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TMasterDlgShow");
  params->SetAsInteger("МодальныйРезультат", master->ShowMasterModal());
}

void TMasterDlgCommandExec::Perform(IParamValues* params) {
  CheckRequiredParams("TMasterDlgCommandExec", params, {"Мастер", "Команда"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TMasterDlgCommandExec");
  const std::string command = params->AsString("Команда");
  // These names are the constants that TMasterDlgTuneSysBtns binds to the button clicks; a command
  // renamed in one place has to be renamed in the other.
  switch (IndexOfString(command, {"СледующийШаг", "ПредыдущийШаг", "Отмена", "Ок"})) {
    case 0: master->NextStep(); break;
    case 1: master->PreviousStep(); break;
    case 2: master->Cancel(); break;
    case 3: master->Ok(); break;
    default: throw Exception("Неверная команда мастера: " + command);
  }
}

// Serves the event fired by BuildSysButtons: places the system buttons of one step, sets which are
// enabled, and connects their clicks to wizard commands. It must stand being run again for the
// same step.
void TMasterDlgTuneSysBtns::Perform(IParamValues* params) {
  CheckRequiredParams("TMasterDlgTuneSysBtns", params, {"Кнопки", "Шаг", "Мастер"});
  Ptr<IObjectCache> buttons = ItfParam<IObjectCache>(params, "Кнопки", "TMasterDlgTuneSysBtns");
  Ptr<IMasterDlgStep> step = ItfParam<IMasterDlgStep>(params, "Шаг", "TMasterDlgTuneSysBtns");
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TMasterDlgTuneSysBtns");
  const int n = step->GetStepNumber(), count = master->GetCountSteps();
  struct Row {
    const char* name;
    int left;
    bool enabled;
    const char* command;
  };
  // With 3 steps, step 1 has Next but neither Back nor Ok, step 2 has Back and Next, and step 3
  // has Back and Ok. In a wizard of one step only Cancel and Ok are enabled.
  const Row rows[] = {{kBtnBack, 5, n != 1, "ПредыдущийШаг"},
                      {kBtnNext, 75, n != count, "СледующийШаг"},
                      {kBtnCancel, 145, true, "Отмена"},
                      {kBtnOk, 215, n == count, "Ок"}};
  // The caller reads "Мастер" from the wizard's named values (the wizard
  // is not counted by them, so the button does not keep its wizard).
  auto* dlg = dynamic_cast<TMasterDlg*>(master.get());
  Ptr<IInterface> context = dlg ? Ptr<IInterface>(dlg->Cache()) : Ptr<IInterface>(master);
  for (const Row& r : rows) {
    // A button absent from the store is skipped, so a step may do without some of them.
    if (!buttons->Contains(r.name)) continue;
    const Variant v = buttons->Get(r.name);
    Ptr<IView> button = v.IsInterface() ? v.AsItf<IView>() : nullptr;
    auto lc = Query<ILayoutControl>(button);
    if (!lc) continue;
    if (TControl* c = lc->Get_Control()) {
      c->SetVisible(true);
      c->SetEnabled(r.enabled);
    }
    lc->SetPosition(r.left, 12);
    // The width of 70 matches the offsets in the table: 5 + 70 = 75, then 145 and 215, so the
    // buttons stand side by side. Changing the width means changing the offsets too.
    lc->SetSize(70, 25);
    Ptr<IEventedObject> events = button->Get_EventedObject();
    if (!events) continue;
    // This runs again whenever the buttons are rebuilt, so earlier connections are dropped first
    // and a click does not gather several commands. Other connections of the button go with them.
    events->Get_ConnectionPoints()->ClearConnectionPoints();
    // On a click the wizard is taken from the context by the name "Мастер", and the command is
    // passed as a constant.
    events->ConnectController(
        "Клик", Make<TStdControllerCaller>(context, CreateController("Платформа.Мастера.ВыполнитьКоманду"),
                                           std::string("Мастер<Контейнер:Мастер,Команда<Константа:") + r.command));
  }
}

// Adds a step in code, or changes the one that already has this number.
void TMasterDlgAddStep::Perform(IParamValues* params) {
  CheckRequiredParams("TMasterDlgAddStep", params, {"Мастер", "Интерфейс", "Номер", "Имя"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TMasterDlgAddStep");
  Ptr<IUserInterface> ui = ItfParam<IUserInterface>(params, "Интерфейс", "TMasterDlgAddStep");
  const int number = params->Get_Value("Номер").AsInt();
  const std::string name = params->AsString("Имя");
  // The number, not the name, decides whether the step exists, because navigation goes by number.
  Ptr<IMasterDlgStep> step = master->GetStep(number);
  if (!step) {
    step = Ptr<IMasterDlgStep>(Make<TMasterDlgStep>());
    master->GetSteps()->Put(name, Variant(step));
  }
  step->SetName(name);
  step->SetStepNumber(number);
  // For an existing step this finalizes its former screen unless it is the same one.
  step->SetStepItf(ui);
  if (ParamPresent(params, "Помощь")) step->SetHelpTxt(params->AsString("Помощь"));
  // The number of steps may have changed, so the system buttons of all steps are gone through
  // again, not just those of this one.
  master->BuildSysButtons();
}

// ---- The layer-view wizard ------------------------------------------------------

namespace {

// The wizard property under which TSaveFieldsValue leaves the field values and TRestoreFieldsValue
// finds them.
constexpr const char* kFieldValuesName = "ЗначенияПолей";

// A group number of a position: a whole decimal number.
int GroupNumber(const std::string& text) {
  const std::string t = Trim(text);
  // One leading sign is allowed. An empty text or a sign alone leaves no digits and is refused
  // below.
  std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  bool digits = i < t.size();
  for (std::size_t k = i; k < t.size(); ++k) digits = digits && t[k] >= '0' && t[k] <= '9';
  // At most nine digits are let through, so the conversion cannot overflow: 999999999 still fits a
  // 32-bit int.
  if (!digits || t.size() - i > 9) throw Exception("Неверный номер группы полей: " + text);
  return std::stoi(t);
}

// A copy of the columns needed from one field description, so that rows can be sorted without
// moving the cursor of the description.
struct TFieldRow {
  int position, role, type;
  std::string name;
};

// The rows of a layer's field descriptions; the cursor of the shared
// description goes back to where it was, also after an error.
std::vector<TFieldRow> FieldRows(const Ptr<ILayer>& layer) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  std::vector<TFieldRow> rows;
  if (!fields) return rows;
  // An empty name means there is no row to return to: the description had no records or stood past
  // its end.
  const std::string current = fields->GetRecordCount() > 0 && !fields->GetEOF() ? fields->GetFieldName() : "";
  auto restore = [&] {
    if (!current.empty()) fields->Locate("FieldName", Variant(current));
  };
  try {
    for (fields->First(); !fields->GetEOF(); fields->Next())
      rows.push_back({fields->GetFieldPosition(), fields->GetFieldRole(), fields->GetFieldType(), fields->GetFieldName()});
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // Rows go by position, then role, then type. The stable sort keeps the order of the description
  // for rows equal in all three.
  std::stable_sort(rows.begin(), rows.end(), [](const TFieldRow& a, const TFieldRow& b) {
    if (a.position != b.position) return a.position < b.position;
    if (a.role != b.role) return a.role < b.role;
    return a.type < b.type;
  });
  return rows;
}

// Gives null both when nothing was saved and when the property holds something else: saving then
// starts a new set, while restoring reports an error.
Ptr<IParamValues> SavedValues(const Ptr<IMasterDlg>& master) {
  const Variant v = master->Get_PropValue(kFieldValuesName);
  return v.IsInterface() ? v.AsItf<IParamValues>() : nullptr;
}

}  // namespace

// Lists the fields of the asked groups. The group is the position divided by 10000000, so position
// 20000005 belongs to group 2. Groups keep the order of the request: "2,1" gives the fields of
// group 2 first, and a group named twice gives its fields twice.
void TSplitFieldsDef::Perform(IParamValues* params) {
  CheckRequiredParams("TSplitFieldsDef", params, {"Слой", "Позиция"});
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TSplitFieldsDef");
  std::vector<int> groups;
  for (const std::string& g : CommaTextToStrings(params->AsString("Позиция"))) groups.push_back(GroupNumber(g));
  const std::vector<TFieldRow> rows = FieldRows(layer);
  std::vector<std::string> names;
  for (int g : groups)
    for (const TFieldRow& r : rows)
      if (r.position / 10000000 == g && r.role != -1 && r.role != 0) names.push_back(r.name);
  params->SetAsString("СписокПолей", StringsToCommaText(names));
}

void TBuildViewByFields::Perform(IParamValues* params) {
  CheckRequiredParams("TBuildViewByFields", params, {"СписокПолей", "Слой", "Представление"});
  const std::vector<std::string> names = CommaTextToStrings(params->AsString("СписокПолей"));
  // An empty list of fields leaves the view untouched, rather than showing a grid with no columns.
  if (names.empty()) return;
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TBuildViewByFields");
  const Variant view = params->Get_Value("Представление");
  Ptr<ILayerDescription> description = layer->GetDescription();
  SetValueInObjects(view, "Представление.Элемент[ЗаголовокСлоя].Подпись",
                    Variant(description ? description->GetLayerName() : std::string()));
  const Variant gridValue = FindValueInObjects(view, "Представление.Элемент[Грид]");
  auto gridView = gridValue.IsInterface() ? gridValue.AsItf<IViewControl>() : nullptr;
  auto* grid = gridView ? dynamic_cast<TCoolGrid*>(gridView->Get_Control()) : nullptr;
  if (!grid) {
    // A view without the grid is reported to the user and does not raise an error, so the calling
    // controller goes on.
    ShowMessage("Нет грида!");
    return;
  }
  // The order matters: the data set comes first, then the layer's own customizing of the grid, and
  // only then are unwanted columns removed from the result.
  grid->SetDataSet(layer->GetData());
  if (auto services = Query<ILayerCustomizerServices>(layer->GetCustomizer())) services->CustomizeGrid(*grid);
  if (auto object = Query<IObject>(gridView)) {
    object->Set_PropValue("РазвернутыйВид", Variant(true));
    object->Set_PropValue("Размеры.ВысотаЗаголовков", Variant(0));
  }
  // Goes from the last column to the first because a deletion shifts the later ones: removing
  // column 1 of three turns column 2 into 1, and a forward walk would skip it. The columns left
  // keep the grid's order, not that of the list.
  for (int i = grid->ColumnCount() - 1; i >= 0; --i) {
    const std::string field = grid->Columns(i)->FieldName;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, field); }))
      grid->DeleteColumn(i);
  }
}

void TBuildLayerMaster::Perform(IParamValues* params) {
  CheckRequiredParams("TBuildLayerMaster", params, {"ПозицииШагов", "Мастер", "Слой"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TBuildLayerMaster");
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TBuildLayerMaster");
  // The steps are built over the layer's data, so a layer not yet open is opened without records.
  if (!layer->GetData() || !layer->GetData()->Active()) layer->OpenEmpty();
  // Each position ends with ";": the text after the last one is none.
  std::vector<std::string> positions = Split(params->AsString("ПозицииШагов"), ';');
  // "1,2;3;" splits into "1,2", "3" and an empty tail, which leaves two steps after the tail is
  // dropped.
  if (!positions.empty()) positions.pop_back();
  const std::vector<std::string> stepNames =
      ParamPresent(params, "ИменаШагов") ? CommaTextToStrings(params->AsString("ИменаШагов")) : std::vector<std::string>{};
  // One bag serves all rounds. The step controller requires "Интерфейс", which is not set here:
  // the controller that creates the view has to leave it in the bag first.
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(layer)}, {"Мастер", Variant(master)}});
  for (std::size_t n = 1; n <= positions.size(); ++n) {
    std::string name = "Шаг" + std::to_string(n);
    if (!stepNames.empty()) {
      // If names are given, there must be one for each position. The check is made as each step
      // comes up, so the steps before the gap have already been added when it fails.
      if (n > stepNames.size())
        throw EIndexOutOfBoundsException("TBuildLayerMaster", "Perform",
                                         "индекс списка вне границ (" + std::to_string(n - 1) + ")");
      name = stepNames[n - 1];
    }
    bag->SetAsString("Позиция", positions[n - 1]);
    bag->SetAsInteger("Номер", static_cast<int>(n));
    bag->SetAsString("Имя", name);
    RunController("Платформа.Мастера.МастерПредставленияСлоя.СозданиеПредставления", bag.get());
    RunController("Платформа.Мастера.ДобавитьШагМастера", bag.get());
  }
}

void TSaveFieldsValue::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveFieldsValue", params, {"Мастер", "Слой"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TSaveFieldsValue");
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TSaveFieldsValue");
  Ptr<IParamValues> saved = SavedValues(master);
  if (!saved) {
    saved = NewParams();
    // The set is put into the wizard while still empty; the values written below reach it through
    // the same reference, as they do when an earlier set is cleared and used again.
    master->Set_PropValue(kFieldValuesName, Variant(saved));
  } else {
    saved->Clear();
  }
  TStaticSet* data = layer->GetData();
  for (int i = 0; data && i < data->FieldCount(); ++i) {
    TField* f = data->Fields(i);
    // Values are kept as the text of the current record, so restoring them relies on each field
    // reading its own text back.
    const std::string text = f->AsString();
    // An empty value leaves no line, as in a name=value list.
    if (!text.empty() && !saved->CheckValue(f->FieldName())) saved->SetAsString(f->FieldName(), text);
  }
}

void TRestoreFieldsValue::Perform(IParamValues* params) {
  CheckRequiredParams("TRestoreFieldsValue", params, {"Мастер", "Слой"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TRestoreFieldsValue");
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TRestoreFieldsValue");
  Ptr<IParamValues> saved = SavedValues(master);
  if (!saved) throw EBaseException("TRestoreFieldsValue", "TRestoreFieldsValue", "Нет списка сохраненных значений полей");
  TStaticSet* data = layer->GetData();
  for (int i = 0; data && i < data->FieldCount(); ++i) {
    TField* f = data->Fields(i);
    // Saving leaves out empty values, so a name not in the set means the field was empty, and a
    // field filled since then is emptied again.
    const std::string value = saved->CheckValue(f->FieldName()) ? saved->AsString(f->FieldName()) : std::string();
    // Fields that already hold the saved text are not written, so restoring an untouched record
    // marks nothing as changed.
    if (value == f->AsString()) continue;
    // A field the user cannot change (the engine's notes on the record, as
    // the lock caches) is given back in its store, marking nothing changed.
    if (f->ReadOnly())
      WriteStoredQuietly(*f, Variant(value));
    else
      f->SetAsString(value);
  }
}

void TShowMasterMenu::Perform(IParamValues* params) {
  CheckRequiredParams("TShowMasterMenu", params, {"Мастер", "Слой"});
  Ptr<IMasterDlg> master = ItfParam<IMasterDlg>(params, "Мастер", "TShowMasterMenu");
  Ptr<ILayer> layer = ItfParam<ILayer>(params, "Слой", "TShowMasterMenu");
  // The keys are the numbers of the menu items, and the choice comes back in the same bag under
  // "Индекс".
  params->Set_Value("СписокИмен", Variant(NewParams({{"0", Variant("Редактировать")}, {"1", Variant("Добавить")}})));
  RunController("Платформа.Представления.Меню.СоздатьИПоказатьМенюРасширенное", params);
  const int index = params->CheckValue("Индекс") ? params->Get_Value("Индекс").AsInt() : -1;
  TStaticSet* data = layer->GetData();
  // Editing needs a record, so an empty data set gets a new one whichever item was chosen.
  if (index != 1 && data && !data->IsEmpty())
    data->Edit();
  else if (data)
    data->Append();
  // The data set is already in edit or insert state here, so the wizard's steps open on a record
  // that can be changed.
  master->ShowMasterModal();
}

// ---- Registration ---------------------------------------------------------------

// ---- The parameter model of a screen ---------------------------------------------

namespace {

// Stands above the two names built from it, because objects of one source file are initialised in
// the order they are written.
const std::string kParamPrefix = "Платформа.ПараметрыОграничений.";
const std::string kChooseFolderName = kParamPrefix + "Параметр.ВызватьДиалогВыбораПапок";
const std::string kChooseFileName = kParamPrefix + "Параметр.ВызватьДиалогВыбораФайла";

// A lookup can come back with no value or with a null interface; both count as not found.
bool Missing(const Variant& v) { return v.IsClear() || (v.IsInterface() && !v.InterfaceRaw()); }

}  // namespace

// Creates one constraint parameter from the bag's values and adds it to the screen's model, either
// at the top level or under another parameter.
void TAddParamInModel::Perform(IParamValues* params) {
  CheckRequiredParams("TAddParamInModel", params, {"Представление", "Имя", "Идентификатор"});
  Ptr<IConstraintParams> model = ItfCast<IConstraintParams>(
      FindValueInObjects(params->Get_Value("Представление"), "МодельПараметров"), "IConstraintParams");
  const std::string kind = params->CheckValue("Тип") ? params->Get_Value("Тип").AsString() : "";
  // A flag has a prototype of its own; every other kind starts from the empty one and is shaped by
  // the switch below.
  const std::string prototype = kind == "Флаг" ? kFlagParamPrototype : kEmptyParamPrototype;
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(
      FindValueInObjects(Variant(ObjectFactoryItf()), std::string(kFactoryObjectProp) + "[" + prototype + "]"),
      "IParamDescription");
  param->Set_Name(params->AsString("Идентификатор"));
  param->Set_DisplayName(params->AsString("Имя"));
  if (ParamPresent(params, "Маска")) param->Set_Mask(params->AsString("Маска"));
  param->Set_ReadOnly(ParamPresent(params, "ТолькоЧтение") && params->Get_Value("ТолькоЧтение").AsBool());
  // Folder, file, list and unknown kinds stay with this type; only the numeric, date and flag
  // branches change it.
  param->Set_ValueType(pvtNone);
  // One input with two uses: the file mask for the kind "Файл" and the list of choices for the
  // kind "Список".
  const std::string extension = ParamPresent(params, "Расширение") ? params->AsString("Расширение") : "";
  // Connects the parameter's choose event to a dialog controller, with the model as the context
  // that the mapping works against.
  auto choose = [&](const std::string& controller, const char* mapping) {
    auto events = ItfCast<IConnectionPoints>(Variant(param), "IConnectionPoints");
    events->ConnectController(kParamChooseEvent, Make<TStdControllerCaller>(Ptr<IInterface>(model),
                                                                            CreateController(controller), mapping));
  };
  switch (IndexOfString(kind, {"Целое", "Вещественное", "Дата", "Флаг", "Папка", "Файл", "Список"})) {
    case 0: param->Set_ValueType(pvtInteger); break;
    case 1: param->Set_ValueType(pvtFloat); break;
    case 2:
      param->Set_ValueType(pvtDate);
      param->Set_PropertyValue("ЭтоСписок", Variant(true));
      // Set after the caller's "Маска", so a date always gets this mask.
      param->Set_Mask("99/99/9999");
      break;
    case 3: param->Set_ValueType(pvtFlag); break;
    case 4:
      param->Set_PropertyValue("ЭтоСправочник", Variant(true));
      choose(kChooseFolderName, "Значение>Параметры:Значение");
      break;
    case 5:
      param->Set_PropertyValue("ЭтоСправочник", Variant(true));
      // The mask is left in the parameter's own context, where TEditButtonClickFileController
      // reads it as the dialog's filter.
      param->Get_Context()->SetValue("МаскаФайлов", Variant(extension));
      // Unlike the folder mapping, this one also hands over the parameter itself, which the file
      // controller needs to get at the mask.
      choose(kChooseFileName, "Параметр<Параметры:Параметр,Значение>Параметры:Значение");
      break;
    case 6:
      param->Set_PropertyValue("ЭтоСписок", Variant(true));
      param->Set_PickList(extension);
      break;
    default: break;
  }
  // The value is given last, when the type, mask and list of choices are already in place.
  if (ParamPresent(params, "Значение")) param->Set_Value(params->Get_Value("Значение"));
  // The owner is looked up in the model by its identifier, so a parent parameter has to be added
  // before its children.
  if (ParamPresent(params, "Владелец")) {
    Ptr<IParamDescription> owner = ItfCast<IParamDescription>(
        model->Get_PropertyValue(params->AsString("Владелец")), "IParamDescription");
    owner->AddChildParam(param);
  } else {
    model->AddParam(param);
  }
}

void TInitConnectViewToModelParam::Perform(IParamValues* params) {
  CheckRequiredParams("TInitConnectViewToModelParam", params, {"Представление"});
  const Variant view = params->Get_Value("Представление");
  const Variant model = FindValueInObjects(view, "МодельПараметров");
  if (Missing(model))
    throw EBaseException(this, "Perform", "Не найдена модель параметров \"МодельПараметров\"");
  Ptr<IViewControl> panel = ItfCast<IViewControl>(
      FindValueInObjects(view, "Представление.Элемент[ПанельПараметров]"), "IViewControl");
  const Variant link = FindValueInObjects(view, "СвязьПараметров");
  if (Missing(link))
    throw EBaseException(this, "Perform", "Не найдена связь модели и панели \"СвязьПараметров\"");
  TControl* control = panel->Get_Control();
  TWinControl* parent = control ? control->Parent() : nullptr;
  // Returns the panel to its former parent on every way out, also when one of the controllers
  // below throws. The parent is read before the panel is moved.
  struct TRestoreParent {
    TControl* control;
    TWinControl* parent;
    ~TRestoreParent() {
      if (control) control->SetParent(parent);
    }
  } restore{control, parent};
  if (control) control->SetParent(FictiveFormControl());
  Ptr<IParamValues> bag = NewParams({{"ПараметрыОграничений", model}});
  RunController(kParamPrefix + "ИнициализацияПараметров", bag.get());
  // The same bag goes on to the linking run, which takes the model under another name; the model
  // is initialised before the panel is linked to it.
  bag->Set_Value("Связь", link);
  bag->Set_Value("Модель", model);
  bag->Set_Value("Представление", Variant(panel));
  RunController("Платформа.Представления.СвязатьСМоделью", bag.get());
}

void TEditButtonClickFolderController::Perform(IParamValues* params) {
  std::string folder;
  // The value is written in either case: the chosen folder, or an empty string when the dialog was
  // cancelled.
  params->Set_Value("Значение", Variant(SelectDirectory("", folder) ? folder : std::string()));
}

void TEditButtonClickFileController::Perform(IParamValues* params) {
  CheckRequiredParams("TEditButtonClickFileController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  Ptr<IVariables> context = param->Get_Context();
  TOpenDialog dialog;
  // Without a context the dialog opens with an empty filter.
  dialog.Filter = context ? context->Value("МаскаФайлов").AsString() : "";
  params->Set_Value("Значение", Variant(dialog.Execute() ? dialog.FileName : std::string()));
}

// Connects everything above to the platform: the list classes that give rows their adapters, the
// factory that makes wizards by name, and the controllers.
void InitModule_uMasterDlg() {
  RegisterEntityListClass<TMasterDlgDefList>(kMasterDlgDefAlias);
  RegisterEntityListClass<TMasterDlgStepDefList>(kMasterDlgStepDefAlias);
  RegisterEntityListClass<TMasterDlgBtnDefList>(kMasterDlgBtnDefAlias);
  ObjectFactory().RegisterFactory("System.MasterDlg", Make<TMasterDlgFactory>(), "Мастера");
  const std::string m = "Платформа.Мастера.";
  const std::string v = m + "МастерПредставленияСлоя.";
  RegisterController(m + "СоздатьМастерПоИмени", Make<TMasterDlgCreate>());
  RegisterController(m + "ПоказатьМастер", Make<TMasterDlgShow>());
  // The click connections in TMasterDlgTuneSysBtns ask for this controller by its full name,
  // written out there, so the two must stay equal.
  RegisterController(m + "ВыполнитьКоманду", Make<TMasterDlgCommandExec>());
  RegisterController(m + "НастроитьСистемныеКнопки", Make<TMasterDlgTuneSysBtns>());
  // TBuildLayerMaster runs this controller by its full name for each step it builds.
  RegisterController(m + "ДобавитьШагМастера", Make<TMasterDlgAddStep>());
  RegisterController(v + "РазделениеОписанияПолей", Make<TSplitFieldsDef>());
  RegisterController(v + "ПостроитьПредставлениеПоПолям", Make<TBuildViewByFields>());
  RegisterController(v + "СоздатьМастерСлоя", Make<TBuildLayerMaster>());
  RegisterController(v + "СохранитьЗначенияПолей", Make<TSaveFieldsValue>());
  RegisterController(v + "ВосстановитьЗначенияПолей", Make<TRestoreFieldsValue>());
  RegisterController(v + "ПоказатьМастерРедактированияСлоя", Make<TShowMasterMenu>());
  RegisterController(kParamPrefix + "Параметр.ДобавитьПараметрВМодель", Make<TAddParamInModel>());
  RegisterController(kParamPrefix + "ИнициализацияИСвязьМоделиИПредставленияПараметров",
                     Make<TInitConnectViewToModelParam>());
  // Registered under the same constants that TAddParamInModel uses to connect the choose event, so
  // the names cannot drift apart.
  RegisterController(kChooseFolderName, Make<TEditButtonClickFolderController>());
  RegisterController(kChooseFileName, Make<TEditButtonClickFileController>());
}

namespace {
// The constant exists only for its initializer: the comma expression makes the call while globals
// are being set up, then yields true.
const bool kRoutineSetMasterDlg = (SetModuleInitRoutine("uMasterDlg", &InitModule_uMasterDlg), true);
}

}  // namespace vt
