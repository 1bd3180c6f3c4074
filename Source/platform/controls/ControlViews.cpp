/*
 * Wraps a control so that scripts and other code reach its properties by Russian or English name
 * and its events by Russian name. Two tables drive this: a property name is turned into its
 * English key, which the getter and setter then compare exactly, and an event name is turned into
 * a kind that selects which handler slot of the control to replace. A fired handler packs its
 * arguments into a bag, passes it to the view's FireEvent and, for some events, copies the answer
 * back. The view keeps its wrappers so that finalizing or destroying it restores the replaced
 * handlers. The control may die first, so it is looked up again through a guarded widget pointer.
 */
#include "platform/controls/ControlViews.h"

#include "platform/controls/ObjectRefs.h"

#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// One row of an event table: the public name, matched with SameText, and the kind that Hook
// switches on.
struct TEventEntry {
  const char* name;
  TControlEventKind kind;
};

// The row order is the order in which EventNames lists the names. A form uses this table too, but
// CreateDelegateForEvent changes the kind of its two focus rows.
const TEventEntry kControlEvents[] = {
    {"Клик", ceClick},
    {"ДвойнойКлик", ceDblClick},
    {"НажатиеКнопкиМыши", ceMouseDown},
    {"ОтпусканиеКнопкиМыши", ceMouseUp},
    {"ПеремещениеМыши", ceMouseMove},
    {"НажатиеКнопки", ceKeyDown},
    {"ОтпусканиеКнопки", ceKeyUp},
    {"ПечатьСимвола", ceKeyPress},
    {"ПолучениеФокуса", ceEnter},
    {"ПотеряФокуса", ceExit},
    {"Изменение", ceChange},
    {"ИзменениеРазмеров", ceResize},
    {"Перетаскивание", ceDragOver},
    {"Бросание", ceDragDrop},
    {"НачалоПеретаскивания", ceStartDrag},
    {"ОкончаниеПеретаскивания", ceEndDrag},
    {"ВызовМеню", ceContextPopup},
};

// A form's focus events are its activation.
const TEventEntry kFormEvents[] = {
    {"ОтображениеФормы", ceFormShow},
    {"СкрытиеФормы", ceFormHide},
    {"ЗапросНаЗакрытие", ceFormCloseQuery},
    {"ЗакрытиеФормы", ceFormClose},
    {"ПриСоздании", ceFormCreate},
    {"ПриУдалении", ceFormDestroy},
};

// A property row. The English name doubles as the key that Get_PropValue and Set_PropValue test
// with ==, so its spelling here must match theirs exactly. The kind is used just for the listing
// in EnumProps.
struct TPropEntry {
  const char* ru;
  const char* en;
  PropKind kind;
};

// The position of a row is part of its identity: MapPropName answers 1000 plus the index, so
// inserting or moving a row changes the numbers of the rows after it. A new row also needs a
// branch in Get_PropValue, and one in Set_PropValue if it can be written.
const TPropEntry kProps[] = {
    {"Имя", "Name", pkString},
    {"Подпись", "Caption", pkString},
    {"Текст", "Text", pkString},
    {"Видимость", "Visible", pkBoolean},
    {"Доступность", "Enabled", pkBoolean},
    {"Подсказка", "Hint", pkString},
    {"ПоказыватьПодсказку", "ShowHint", pkBoolean},
    {"Выравнивание", "Align", pkString},
    {"Лево", "Left", pkInteger},
    {"Верх", "Top", pkInteger},
    {"Ширина", "Width", pkInteger},
    {"Высота", "Height", pkInteger},
    {"Тег", "Tag", pkInteger},
    {"Цвет", "Color", pkInteger},
    {"Курсор", "Cursor", pkInteger},
    {"Шрифт.Стиль", "Font.Style", pkInteger},
    {"Шрифт.Размер", "Font.Size", pkInteger},
    {"Ограничения.МинШирина", "Constraints.MinWidth", pkInteger},
    {"Ограничения.МинВысота", "Constraints.MinHeight", pkInteger},
    {"Ограничения.МаксШирина", "Constraints.MaxWidth", pkInteger},
    {"Ограничения.МаксВысота", "Constraints.MaxHeight", pkInteger},
    {"Control", "Control", pkObject},
};

}  // namespace

// ---------------------------------------------------------------------------
// Event wrappers

Ptr<IParamValues> TDelegateStdEventWrapper::NewBag(TControl* sender) {
  // A fresh bag is made for each firing, so values changed by a listener do not leak into the next
  // event.
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Sender", ObjectValue(sender));
  // The view is absent from the bag once Unhook has cleared the pointer.
  if (view_) bag->SetAsInterface("View", static_cast<IView*>(view_));
  bag->SetAsString("Event", Get_EventName());
  return bag;
}

Ptr<TDelegateStdEventWrapper> TDelegateStdEventWrapper::CreateEx(const std::string& eventName, TControlView* view,
                                                                 TControlEventKind event) {
  // The view and the kind must be set before Hook runs, because Hook reads both to find the
  // control and the slot.
  auto d = Make<TDelegateStdEventWrapper>(eventName);
  d->view_ = view;
  d->event_ = event;
  d->Hook();
  return d;
}

Ptr<TDelegateStdWithVarParamEventWrapper> TDelegateStdWithVarParamEventWrapper::CreateEx(const std::string& eventName,
                                                                                         TControlView* view) {
  auto d = Make<TDelegateStdWithVarParamEventWrapper>(eventName);
  d->view_ = view;
  // The kind is fixed here instead of being passed in. The hooking itself is the shared Hook,
  // whose drag-over case copies "Accept" back.
  d->event_ = ceDragOver;
  d->Hook();
  return d;
}

Ptr<TDelegatePopupMenuEventWrapper> TDelegatePopupMenuEventWrapper::CreateEx(const std::string& eventName,
                                                                             TControlView* view) {
  auto d = Make<TDelegatePopupMenuEventWrapper>(eventName);
  d->view_ = view;
  // As with drag-over, the class fixes its own kind and relies on the matching case in Hook to
  // carry "Handled" back.
  d->event_ = ceContextPopup;
  d->Hook();
  return d;
}

void TDelegateStdEventWrapper::Hook() {
  TControl* c = view_ ? view_->Get_Control() : nullptr;
  // Without a live control nothing is hooked and restore_ stays empty. The callers still return
  // the delegate.
  if (!c) return;
  widget_ = c->Widget();
  // The handlers stored in the control capture this reference, so the wrapper lives at least as
  // long as its handler is in place. Unhook ends that by putting the old handler back.
  Ptr<TDelegateStdEventWrapper> self(this);
  // The event goes through the view by name, not straight to this delegate. A handler that is
  // still called after Unhook finds view_ null and does nothing.
  auto fire = [self](IParamValues* bag) {
    if (self->view_) self->view_->FireEvent(self->Get_EventName(), bag);
  };
  auto* form = dynamic_cast<TCustomForm*>(c);
  // The handler in place now comes back when the hook goes.
  auto keep = [this, c](auto member) {
    // The old handler is copied, so keep must run before the new one is assigned. In the other
    // order restore_ would hold the hook itself and Unhook would put it back. The old handler is
    // only stored: the hook does not call it.
    auto old = c->*member;
    restore_ = [member, old](TControl* ctl) { ctl->*member = old; };
  };
  // The same for slots declared in TCustomForm. restore_ is given a plain TControl, so the form
  // type has to be recovered before the slot can be written.
  auto keepForm = [this, form](auto member) {
    auto old = form->*member;
    restore_ = [member, old](TControl* ctl) {
      if (auto* f = dynamic_cast<TCustomForm*>(ctl)) f->*member = old;
    };
  };
  // Kinds are grouped by handler signature. Within a group the slot is chosen through a pointer to
  // member, so one lambda serves them all.
  switch (event_) {
    case ceClick:
    case ceDblClick:
    case ceEnter:
    case ceExit:
    case ceChange:
    case ceResize:
    case ceStartDrag: {
      TNotifyEvent h = [self, fire](TControl* s) { fire(self->NewBag(s).get()); };
      // The last branch is reached by elimination and stands for ceStartDrag. A kind added to the
      // case labels above without its own test here would replace OnStartDrag.
      TNotifyEvent TControl::*member = event_ == ceClick      ? &TControl::OnClick
                                       : event_ == ceDblClick ? &TControl::OnDblClick
                                       : event_ == ceEnter    ? &TControl::OnEnter
                                       : event_ == ceExit     ? &TControl::OnExit
                                       : event_ == ceChange   ? &TControl::OnChange
                                       : event_ == ceResize   ? &TControl::OnResize
                                                              : &TControl::OnStartDrag;
      keep(member);
      c->*member = h;
      break;
    }
    case ceMouseDown:
    case ceMouseUp: {
      // The arguments come by value and nothing is read back, so a listener's changes to these
      // entries have no effect on the control.
      TMouseEvent h = [self, fire](TControl* s, TMouseButton b, unsigned shift, int x, int y) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->SetAsInteger("Button", b);
        bag->SetAsInteger("Shift", shift);
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        fire(bag.get());
      };
      TMouseEvent TControl::*member = event_ == ceMouseDown ? &TControl::OnMouseDown : &TControl::OnMouseUp;
      keep(member);
      c->*member = h;
      break;
    }
    case ceMouseMove:
      keep(&TControl::OnMouseMove);
      c->OnMouseMove = [self, fire](TControl* s, unsigned shift, int x, int y) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->SetAsInteger("Shift", shift);
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        fire(bag.get());
      };
      break;
    case ceKeyDown:
    case ceKeyUp: {
      TKeyEvent h = [self, fire](TControl* s, int& key, unsigned shift) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->SetAsInteger("Key", key);
        bag->SetAsInteger("Shift", shift);
        fire(bag.get());
        // The same bag is read after the listeners have run, because the key is a reference owned
        // by the caller. If nobody touched the entry, the original code comes back unchanged.
        key = bag->AsInteger("Key");
      };
      TKeyEvent TControl::*member = event_ == ceKeyDown ? &TControl::OnKeyDown : &TControl::OnKeyUp;
      keep(member);
      c->*member = h;
      break;
    }
    case ceKeyPress:
      keep(&TControl::OnKeyPress);
      c->OnKeyPress = [self, fire](TControl* s, char32_t& ch) {
        Ptr<IParamValues> bag = self->NewBag(s);
        // One code point becomes UTF-8 text, so the string may be longer than one byte: U+0416
        // gives two bytes.
        bag->SetAsString("Key", QString::fromUcs4(&ch, 1).toStdString());
        fire(bag.get());
        const QString k = QString::fromStdString(bag->AsString("Key"));
        // Just the first code point of the answer is used: "ab" yields 'a', and empty text yields
        // 0. Going through toUcs4 keeps a character outside the 16-bit range whole instead of
        // taking half of a surrogate pair.
        ch = k.isEmpty() ? 0 : k.toUcs4().value(0);
      };
      break;
    case ceDragOver:
      keep(&TControl::OnDragOver);
      c->OnDragOver = [self, fire](TControl* s, TControl* src, int x, int y, TDragState st, bool& accept) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->Set_Value("Source", ObjectValue(src));
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        bag->SetAsInteger("State", st);
        // The entry starts with the caller's value, so a listener that ignores it leaves the
        // decision as it was.
        bag->SetAsBoolean("Accept", accept);
        fire(bag.get());
        accept = bag->AsBoolean("Accept");
      };
      break;
    case ceDragDrop:
      keep(&TControl::OnDragDrop);
      c->OnDragDrop = [self, fire](TControl* s, TControl* src, int x, int y) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->Set_Value("Source", ObjectValue(src));
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        fire(bag.get());
      };
      break;
    case ceEndDrag:
      keep(&TControl::OnEndDrag);
      c->OnEndDrag = [self, fire](TControl* s, TControl* target, int x, int y) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->Set_Value("Target", ObjectValue(target));
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        fire(bag.get());
      };
      break;
    case ceContextPopup:
      keep(&TControl::OnContextPopup);
      c->OnContextPopup = [self, fire](TControl* s, int x, int y, bool& handled) {
        Ptr<IParamValues> bag = self->NewBag(s);
        bag->SetAsInteger("X", x);
        bag->SetAsInteger("Y", y);
        // Seeded with the incoming value for the same reason as "Accept": an untouched entry must
        // not alter the answer.
        bag->SetAsBoolean("Handled", handled);
        fire(bag.get());
        handled = bag->AsBoolean("Handled");
      };
      break;
    case ceFormShow:
    case ceFormHide:
    case ceFormActivate:
    case ceFormDeactivate:
    case ceFormCreate:
    case ceFormDestroy: {
      // A form event on a control that is no form hooks nothing and leaves restore_ empty, so a
      // later Unhook changes no handler.
      if (!form) break;
      TNotifyEvent h = [self, fire](TControl* s) { fire(self->NewBag(s).get()); };
      // The final branch stands for ceFormDestroy by elimination, so a kind added to this group
      // needs its own test before it.
      TNotifyEvent TCustomForm::*member = event_ == ceFormShow         ? &TCustomForm::OnShow
                                          : event_ == ceFormHide       ? &TCustomForm::OnHide
                                          : event_ == ceFormActivate   ? &TCustomForm::OnActivate
                                          : event_ == ceFormDeactivate ? &TCustomForm::OnDeactivate
                                          : event_ == ceFormCreate     ? &TCustomForm::OnCreate
                                                                       : &TCustomForm::OnDestroy;
      keepForm(member);
      form->*member = h;
      break;
    }
    case ceFormCloseQuery:
      if (form) keepForm(&TCustomForm::OnCloseQuery);
      if (form)
        form->OnCloseQuery = [self, fire](TControl* s, bool& can) {
          Ptr<IParamValues> bag = self->NewBag(s);
          // The form's own verdict goes in first and is read back after firing, so a form that may
          // close stays closable unless a listener writes False.
          bag->SetAsBoolean("CanClose", can);
          fire(bag.get());
          can = bag->AsBoolean("CanClose");
        };
      break;
    case ceFormClose:
      if (form) keepForm(&TCustomForm::OnClose);
      if (form)
        form->OnClose = [self, fire](TControl* s, TCloseAction& action) {
          Ptr<IParamValues> bag = self->NewBag(s);
          bag->SetAsInteger("Action", action);
          fire(bag.get());
          action = static_cast<TCloseAction>(bag->AsInteger("Action"));
        };
      break;
  }
}

void TDelegateStdEventWrapper::Unhook() {
  // The control is found again from the guarded widget pointer, since it may have been destroyed
  // after the hook was set.
  TControl* c = TControl::ExactOf(widget_.data());
  // Cleared before the old handler returns, so that a copy of the hook still held or running
  // elsewhere no longer reaches the view.
  view_ = nullptr;
  // The function is moved to a local because running it overwrites the control's handler, and with
  // it drops that handler's reference to this wrapper. The function being executed must not depend
  // on a member of an object that could go away meanwhile.
  auto restore = std::move(restore_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly. A second
  // Unhook then finds neither widget nor handler and does nothing.
  restore_ = nullptr;
  widget_ = nullptr;
  // The handler the hook replaced comes back (nothing when the control is gone).
  if (c && restore) restore(c);
}

// ---------------------------------------------------------------------------
// TControlView

TControlView::TControlView(TControl* control, bool owning)
    : widget_(control ? control->Widget() : nullptr), owning_(owning), layout_(Make<TLayoutControl>(control, false)) {
  // The view starts under the control's name. Later, writing the "Name" property through the view
  // changes both.
  if (control) Set_ObjectName(control->Name());
}

// The wrappers hold a plain pointer to this view, so they must be unhooked before it goes. That
// also happens before an owned widget is deleted, so its destruction runs with the earlier
// handlers in place. The QPointer is null if the widget has already been destroyed, which prevents
// a second delete. After DoFinalize the list is empty and the loop does nothing.
TControlView::~TControlView() {
  for (auto& d : hooked_) d->Unhook();
  hooked_.clear();
  if (owning_ && widget_) delete widget_.data();
}

// Finalizing takes the hooks off while the view object still exists, before the base class
// finalizes. An owned control is not deleted here but in the destructor.
void TControlView::DoFinalize() {
  for (auto& d : hooked_) d->Unhook();
  hooked_.clear();
  TEventedObject::DoFinalize();
}

// Looked up on each call, because the QPointer clears itself when the widget is destroyed. Callers
// must test the result and should not keep it.
TControl* TControlView::Get_Control() { return TControl::ExactOf(widget_.data()); }

void TControlView::Refresh() {
  // QWidget::update schedules a repaint for the event loop and does not paint at once.
  if (widget_) widget_->update();
}

std::vector<std::string> TControlView::EventNames() {
  std::vector<std::string> out;
  // The test needs the live control: a form view offers 17 + 6 = 23 names, but only the 17 common
  // ones once its form is gone.
  const bool isForm = dynamic_cast<TCustomForm*>(Get_Control()) != nullptr;
  for (const auto& e : kControlEvents) out.push_back(e.name);
  if (isForm)
    for (const auto& e : kFormEvents) out.push_back(e.name);
  return out;
}

Ptr<IControllerDelegate> TControlView::CreateDelegateForEvent(const std::string& eventName) {
  const bool isForm = dynamic_cast<TCustomForm*>(Get_Control()) != nullptr;
  // The kind is written only on a match. The generic table parameter lets one lambda search both
  // arrays, whose lengths differ.
  auto find = [&](const auto& table, TControlEventKind& kind) {
    for (const auto& e : table)
      if (SameText(e.name, eventName)) {
        kind = e.kind;
        return true;
      }
    return false;
  };
  TControlEventKind kind{};
  bool known = find(kControlEvents, kind) || (isForm && find(kFormEvents, kind));
  // Unknown names and views without a control still get a delegate from the base class, one that
  // is tied to no control event.
  if (!known || !Get_Control()) return TEventedObject::CreateDelegateForEvent(eventName);
  // kFormEvents has no rows for activation, so the focus names are redirected here.
  // "ПолучениеФокуса" is found as ceEnter and, on a form, hooks OnActivate instead of OnEnter.
  if (isForm && kind == ceEnter) kind = ceFormActivate;
  if (isForm && kind == ceExit) kind = ceFormDeactivate;
  return HookStdEvent(eventName, kind);
}

// The kind picks the wrapper class, and each call makes a new wrapper that replaces whatever
// handler is in place at that moment.
Ptr<IControllerDelegate> TControlView::HookStdEvent(const std::string& eventName, TControlEventKind kind) {
  if (!Get_Control()) return TEventedObject::CreateDelegateForEvent(eventName);
  Ptr<TDelegateStdEventWrapper> d;
  if (kind == ceDragOver) d = TDelegateStdWithVarParamEventWrapper::CreateEx(eventName, this);
  else if (kind == ceContextPopup) d = TDelegatePopupMenuEventWrapper::CreateEx(eventName, this);
  else d = TDelegateStdEventWrapper::CreateEx(eventName, this, kind);
  // The view needs its own reference to find the wrapper again. Without this entry neither
  // DoFinalize nor the destructor would put the old handler back.
  hooked_.push_back(d);
  return d;
}

Ptr<IList> TControlView::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  // EventNames is virtual, so names added by a derived view are listed as well. Listing creates no
  // delegates and hooks nothing.
  for (const std::string& n : EventNames()) AddConnectionPointRow(list.get(), n);
  return list;
}

// Normalizes the spelling for the exact comparisons that follow: "Лево" and "left" both give
// "Left". The empty result is what sends callers to the base class or, in a composite view, to the
// child views.
std::string TControlView::MapPropertyName(const std::string& name) {
  for (const auto& p : kProps)
    if (SameText(name, p.ru) || SameText(name, p.en)) return p.en;
  return {};
}

int TControlView::MapPropName(const std::string& name) {
  int i = 0;
  for (const auto& p : kProps) {
    // "Лево" is row 8 and so answers 1008. "Подпись" and "Текст" get different numbers, 1001 and
    // 1002, although both stand for the caption.
    if (SameText(name, p.ru) || SameText(name, p.en)) return 1000 + i;
    ++i;
  }
  return TEventedObject::MapPropName(name);
}

Variant TControlView::Get_PropValue(const std::string& name) {
  const std::string en = MapPropertyName(name);
  if (en.empty()) return TEventedObject::Get_PropValue(name);
  TControl* c = Get_Control();
  // A known property of a destroyed control is an error, not an empty value. Names unknown to the
  // table have already gone to the base class and do not need the control.
  if (!c) throw EBaseException("TControlView", "Get_PropValue", "элемент управления уже удалён");
  const TSizeConstraints k = c->Constraints();
  if (en == "Name") return Variant(c->Name());
  // Both names share one stored text, so writing either changes what the other reads.
  if (en == "Caption" || en == "Text") return Variant(c->Caption());
  if (en == "Visible") return Variant(c->Visible());
  if (en == "Enabled") return Variant(c->Enabled());
  if (en == "Hint") return Variant(c->Hint());
  if (en == "ShowHint") return Variant(c->ShowHint());
  if (en == "Align") return Variant(AlignName(c->Align()));
  if (en == "Left") return Variant(c->Left());
  if (en == "Top") return Variant(c->Top());
  if (en == "Width") return Variant(c->Width());
  if (en == "Height") return Variant(c->Height());
  if (en == "Tag") return Variant(c->Tag());
  if (en == "Color") return Variant(c->Color());
  if (en == "Cursor") return Variant(c->Cursor());
  if (en == "Font.Style") return Variant(c->FontStyle());
  if (en == "Font.Size") return Variant(c->FontSize());
  if (en == "Constraints.MinWidth") return Variant(k.MinWidth);
  if (en == "Constraints.MinHeight") return Variant(k.MinHeight);
  if (en == "Constraints.MaxWidth") return Variant(k.MaxWidth);
  if (en == "Constraints.MaxHeight") return Variant(k.MaxHeight);
  if (en == "Control") return ObjectValue(c);
  // Reached when MapPropertyName, which a derived class may override, gives a key that has no
  // branch above.
  return TEventedObject::Get_PropValue(name);
}

void TControlView::Set_PropValue(const std::string& name, const Variant& value) {
  // Names outside the table go to the base class. A key without a branch below, such as "Control",
  // ends in the read-only exception.
  const std::string en = MapPropertyName(name);
  if (en.empty()) return TEventedObject::Set_PropValue(name, value);
  TControl* c = Get_Control();
  if (!c) throw EBaseException("TControlView", "Set_PropValue", "элемент управления уже удалён");
  // Constraints are written as a whole, so a copy is taken, one field changed and all four sent
  // back. Setting the minimum width to 200 thus keeps the other three limits.
  TSizeConstraints k = c->Constraints();
  if (en == "Name") {
    c->SetName(value.AsString());
    // The view's own name follows the control's. Otherwise FindView, which compares view names,
    // would keep finding it under the old one.
    Set_ObjectName(value.AsString());
  } else if (en == "Caption" || en == "Text") c->SetCaption(value.AsString());
  else if (en == "Visible") c->SetVisible(value.AsBool());
  else if (en == "Enabled") c->SetEnabled(value.AsBool());
  else if (en == "Hint") c->SetHint(value.AsString());
  else if (en == "ShowHint") c->SetShowHint(value.AsBool());
  else if (en == "Align") c->SetAlign(value.IsString() ? AlignOfName(value.AsString()) : static_cast<TAlign>(value.AsInt()));
  else if (en == "Left") c->SetLeft(value.AsInt());
  else if (en == "Top") c->SetTop(value.AsInt());
  else if (en == "Width") c->SetWidth(value.AsInt());
  else if (en == "Height") c->SetHeight(value.AsInt());
  else if (en == "Tag") c->SetTag(value.AsInt());
  else if (en == "Color") c->SetColor(value.AsInt());
  else if (en == "Cursor") c->SetCursor(value.AsInt());
  else if (en == "Font.Style") c->SetFontStyle(static_cast<unsigned>(value.AsInt()));
  else if (en == "Font.Size") c->SetFontSize(value.AsInt());
  else if (en == "Constraints.MinWidth") k.MinWidth = value.AsInt(), c->SetConstraints(k);
  else if (en == "Constraints.MinHeight") k.MinHeight = value.AsInt(), c->SetConstraints(k);
  else if (en == "Constraints.MaxWidth") k.MaxWidth = value.AsInt(), c->SetConstraints(k);
  else if (en == "Constraints.MaxHeight") k.MaxHeight = value.AsInt(), c->SetConstraints(k);
  else throw EBaseException("TControlView", "Set_PropValue", "свойство " + name + " только для чтения");
}

Ptr<IList> TControlView::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  const bool alive = Get_Control() != nullptr;
  // A destroyed control is listed with null values, since the getter would throw. The qualified
  // call skips overrides in derived classes, so the row shows the control's own property.
  for (const auto& p : kProps) AddPropRow(list.get(), p.ru, p.kind, alive ? TControlView::Get_PropValue(p.en) : Variant::Null());
  return list;
}

// ---------------------------------------------------------------------------
// TControlCompositeView

void TControlCompositeView::AddView(const Ptr<IView>& view) {
  if (!view) return;
  // Identity decides, not the name: the same object is entered once, while two views with equal
  // names are both kept.
  for (auto& v : views_)
    if (v.get() == view.get()) return;
  views_.push_back(view);
  // A control already inside this one (in an area's container) stays where
  // it is.
  if (auto vc = Query<IViewControl>(view); vc && vc->Get_Control())
    if (auto self = dynamic_cast<TWinControl*>(Get_Control())) {
      bool inside = false;
      // The walk climbs from the control's parent. For a button in a panel that lies in this
      // control it passes the panel, then meets self and stops, so the button stays in its panel.
      // Reaching the top without a match means the control is moved directly under self.
      for (TControl* p = vc->Get_Control()->Parent(); p && !inside; p = p->Parent()) inside = p == self;
      if (!inside) vc->Get_Control()->SetParent(self);
    }
}

void TControlCompositeView::RemoveView(const Ptr<IView>& view) {
  // Only the list entry goes. The control keeps its present parent, and a view that is not in the
  // list changes nothing.
  std::erase_if(views_, [&](const Ptr<IView>& v) { return v.get() == view.get(); });
}

Ptr<IView> TControlCompositeView::FindView(const std::string& name) const {
  // With equal names the view added first wins.
  for (auto& v : views_)
    if (SameText(v->Get_Name(), name)) return v;
  return nullptr;
}

Ptr<ILayoutContainer> TControlCompositeView::container() {
  // The container is made on first use, so views that never lay out children do not carry one. The
  // result is null when there is no windowed control, and callers have to check for that.
  if (!container_)
    if (auto* w = dynamic_cast<TWinControl*>(Get_Control())) container_ = Make<TLayoutContainer>(w, false);
  return container_;
}

Ptr<ILayoutManager> TControlCompositeView::Get_LayoutManager() {
  auto c = container();
  return c ? c->Get_LayoutManager() : nullptr;
}

void TControlCompositeView::Set_LayoutManager(const Ptr<ILayoutManager>& manager) {
  // Without a container the manager is dropped silently; the other layout calls below are likewise
  // skipped.
  if (auto c = container()) c->Set_LayoutManager(manager);
}

void TControlCompositeView::AddControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  if (auto c = container()) c->AddControl(control, constraint);
}

void TControlCompositeView::RemoveControl(const Ptr<ILayoutControl>& control) {
  if (auto c = container()) c->RemoveControl(control);
}

void TControlCompositeView::DoLayout() {
  if (auto c = container()) c->DoLayout();
}

bool TControlCompositeView::IsLeftToRight() {
  auto c = container();
  // Left to right is the answer when there is no container to ask.
  return !c || c->IsLeftToRight();
}

void TControlCompositeView::DoFinalize() {
  // The container and the child references are released before the base class unhooks the events
  // and finalizes the view.
  if (container_) container_->Finalize();
  container_ = nullptr;
  views_.clear();
  TControlView::DoFinalize();
}

int TControlCompositeView::MapPropName(const std::string& name) {
  const int id = TControlView::MapPropName(name);
  if (id >= 0 || !FindView(name)) return id;
  // One shared number for all child names. It tells that the name exists but not which child it
  // is, so the value has to be fetched by name.
  return 900000;
}

Variant TControlCompositeView::Get_PropValue(const std::string& name) {
  // Properties of the control win: a child named "Left" is not reachable this way, because the
  // name maps to the coordinate. Other names try the children, then the word below, then the base
  // class.
  if (MapPropertyName(name).empty()) {
    if (Ptr<IView> child = FindView(name)) return Variant(child);
    // "Элемент" answers the view itself, so that "Элемент[Имя]" reaches
    // the item of that name.
    if (SameText(name, "Элемент")) return Variant(Ptr<IView>(static_cast<IView*>(this)));
  }
  return TControlView::Get_PropValue(name);
}

Ptr<TControlView> NewControlView(TControl* control, bool owning) {
  // Both tests are needed for a composite view: the type that can hold children and a control that
  // reports itself windowed. A null control fails the cast before Windowed is called and gets a
  // plain view.
  if (dynamic_cast<TWinControl*>(control) && control->Windowed())
    return Make<TControlCompositeView>(control, owning);
  return Make<TControlView>(control, owning);
}

}  // namespace vt
