/*
 * Maps script-style property and event names onto the plain input controls. A name is first looked
 * up among the view's own names, Russian or control spelling alike; a name not found there goes on
 * to the base view, which is how inherited properties keep working. Item lists written to a list
 * box, combo box or button edit pass through one converter, so text and a reference to another
 * control work the same way. The check-list and button-edit views also install callbacks on their
 * control that pack the arguments into a parameter bag, run a delegate and read answers back, and
 * each registers an undo step for its callback.
 */
#include "lib/screens/EditViews.h"

#include <QFontMetrics>
#include <QIcon>
#include <QScrollBar>

#include "lib/foundation/ConditionEvents.h"
#include "platform/controls/FramerControl.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The position of a name in a table of Russian and control names; -1 when
// absent.
int lookupEditViews(const std::vector<std::pair<const char*, const char*>>& table, const std::string& name) {
  // Both spellings give the same index, and letter case is left to SameText. Callers use the index
  // as a case number and as an offset for the property number, so the order of a table is part of
  // its meaning.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (SameText(name, table[i].first) || SameText(name, table[i].second)) return static_cast<int>(i);
  return -1;
}

// Start of the number range for properties the views handle themselves; each view adds its own
// small offset. The ranges of different views overlap, so a number means something only together
// with its view.
constexpr int kOwnBaseEditViews = 2000;

// The nine events every list-like view offers, then the change event.
const std::vector<std::string> kInputEvents = {"Клик",          "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши",
                                               "ПеремещениеМыши", "ОтпусканиеКнопки",  "НажатиеКнопки",
                                               "ПечатьСимвола", "ДвойнойКлик",       "ВызовМеню"};

// Takes the list by value, so the shared constant list is not changed by the added name.
std::vector<std::string> withChange(std::vector<std::string> v) {
  v.push_back("Изменение");
  return v;
}

}  // namespace

// Returns a snapshot rather than a live link: later changes in the source control do not reach
// whoever took the items.
std::vector<std::string> ItemsOfValue(const Variant& value) {
  // An empty or null value means no items, so writing one to a list property clears the list.
  if (value.IsEmpty() || value.IsNull()) return {};
  // A string is parsed as comma text, so quotes keep a comma inside an item: а,"б, в" gives two
  // items.
  if (value.IsString()) return CommaTextToStrings(value.AsString());
  TControl* c = ObjectOf<TControl>(value);
  if (!c) return {};
  if (auto* lb = dynamic_cast<TListBox*>(c)) return lb->Items();
  if (auto* cb = dynamic_cast<TComboBox*>(c)) return cb->Items();
  if (auto* m = dynamic_cast<TMemo*>(c)) return m->Lines();
  // Reached only by a real control of some other kind. A value that yields no control has already
  // returned an empty list above.
  throw EBaseException("ItemsOfValue", "", "объект не содержит списка строк");
}

// ---------------------------------------------------------------------------
// Edit

std::vector<std::string> TEditView::EventNames() { return withChange(kInputEvents); }

// ---------------------------------------------------------------------------
// Memo

namespace {
// The position here is the case number in both the getter and the setter below. A new entry goes
// at the end together with a new case; inserted in the middle it would shift the others.
const std::vector<std::pair<const char*, const char*>> kMemoProps = {
    {"ПанелиПрокрутки", "ScrollBars"}, {"РазрешитьПереносСтроки", "WantReturns"},
    {"РазрешитьТабуляцию", "WantTabs"}, {"ПереноситьДлинныеСтроки", "WordWrap"},
    {"Текст", "Text"},                 {"PopupMenu", "PopupMenu"}};
// The index is a two-bit mask: 1 is the horizontal bar and 2 the vertical one, so 0 is neither and
// 3 is both. The order must not change.
const char* const kScrollWords[] = {"Нет", "Горизонтальная", "Вертикальная", "Обе"};
}  // namespace

std::vector<std::string> TMemoView::EventNames() { return withChange(kInputEvents); }

// Gives own properties 2000 plus their table index, for example 2003 for "WordWrap", whichever
// spelling is asked for.
int TMemoView::MapPropName(const std::string& name) {
  const int i = lookupEditViews(kMemoProps, name);
  return i >= 0 ? kOwnBaseEditViews + i : TControlView::MapPropName(name);
}

Variant TMemoView::Get_PropValue(const std::string& name) {
  const int i = lookupEditViews(kMemoProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  TMemo* m = Get_Obj();
  switch (i) {
    case 0: {
      // Anything but "always off" counts as having the bar, so a bar that shows only when needed
      // is reported as present too.
      const bool h = m->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      const bool v = m->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      return Variant(kScrollWords[(h ? 1 : 0) + (v ? 2 : 0)]);
    }
    case 1: return Variant(wantReturns_);
    // Qt's flag says that Tab leaves the control, which is the opposite of this property, hence
    // the negation here and in the setter.
    case 2: return Variant(!m->tabChangesFocus());
    case 3: return Variant(m->WordWrap());
    case 4: {
      // Every line gets a line break, the last one included: lines "a" and "b" read as
      // "a\r\nb\r\n". The setter adds no line for a final break, so writing this text back gives
      // the same two lines.
      std::string text;
      for (const std::string& line : m->Lines()) text += line + "\r\n";
      return Variant(text);
    }
    default: return ObjectValue(m->PopupMenu());
  }
}

void TMemoView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupEditViews(kMemoProps, name);
  // Scroll bars are handled here only when given as a word; a value of another type is passed to
  // the base view under the same name.
  if (i < 0 || (i == 0 && !value.IsString())) return TControlView::Set_PropValue(name, value);
  TMemo* m = Get_Obj();
  switch (i) {
    case 0: {
      const std::string word = value.AsString();
      // The search stops at the first match. An unknown word raises before either policy is
      // touched, so a failed write leaves the bars as they were.
      int at = -1;
      for (int k = 0; k < 4 && at < 0; ++k)
        if (SameText(word, kScrollWords[k])) at = k;
      if (at < 0)
        throw Exception("Неверное значение свойства \"ПанелиПрокрутки\" для класса \"РедакторТекста\": " + word);
      // Unpacks the mask: "Вертикальная" is index 2, so 2 & 1 is 0 and the horizontal bar goes
      // off, while 2 & 2 is set and the vertical bar goes on.
      m->setHorizontalScrollBarPolicy(at & 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      m->setVerticalScrollBarPolicy(at & 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      break;
    }
    case 1: wantReturns_ = value.AsBool(); break;
    case 2: m->setTabChangesFocus(!value.AsBool()); break;
    case 3: m->SetWordWrap(value.AsBool()); break;
    case 4: {
      // Splits on "\r\n", a lone "\r" or a lone "\n". Empty lines in the middle are kept:
      // "a\r\n\r\nb" gives "a", "" and "b".
      std::vector<std::string> lines;
      std::string text = value.AsString(), line;
      for (std::size_t k = 0; k < text.size(); ++k) {
        const char ch = text[k];
        if (ch == '\r' || ch == '\n') {
          lines.push_back(line);
          line.clear();
          // Skips the second half of a "\r\n" pair, which would otherwise count as another break
          // and add an empty line.
          if (ch == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
        } else {
          line += ch;
        }
      }
      // Adds the last line when no break follows it. Text that ends in a break adds nothing here,
      // and empty text leaves the memo with no lines.
      if (!line.empty()) lines.push_back(line);
      m->SetLines(lines);
      break;
    }
    default:
      m->SetPopupMenu(ObjectOf<TPopupMenu>(value));
      break;
  }
}

// Appends to the base view's rows. Only two of the own properties are listed; the others can still
// be read and written by name.
Ptr<IList> TMemoView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "PopupMenu", pkObject, Get_PropValue("PopupMenu"));
  AddPropRow(list.get(), "Текст", pkString, Get_PropValue("Текст"));
  return list;
}

// ---------------------------------------------------------------------------
// List box

namespace {
const std::vector<std::pair<const char*, const char*>> kListProps = {
    {"Элементы", "Items"}, {"ТекстВыбранногоЭлемента", "SelectedString"}, {"ВыбранныйЭлемент", "ItemIndex"}};
}

std::vector<std::string> TListBoxView::EventNames() { return kInputEvents; }

// Walks the whole list, so it serves multiple selection too. The texts are joined as they are,
// without quoting, and no selection gives an empty string.
std::string TListBoxView::SelectedString() {
  TListBox* lb = Get_Obj();
  std::string text;
  for (int i = 0; i < lb->ItemCount(); ++i)
    if (lb->Selected(i)) text += lb->Item(i) + ",";
  // Drops the comma left after the last text; the test is needed because pop_back on an empty
  // string is undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

int TListBoxView::MapPropName(const std::string& name) {
  const int i = lookupEditViews(kListProps, name);
  return i >= 0 ? kOwnBaseEditViews + i : TControlView::MapPropName(name);
}

Variant TListBoxView::Get_PropValue(const std::string& name) {
  const int i = lookupEditViews(kListProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  // The property reads as the control itself, not as text. Another list view can take that value
  // as its items, since ItemsOfValue accepts a control.
  if (i == 0) return ObjectValue(Get_Control());
  if (i == 1) return Variant(SelectedString());
  return Variant(Get_Obj()->ItemIndex());
}

void TListBoxView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupEditViews(kListProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TListBox* lb = Get_Obj();
  if (i == 0) {
    // The items are copied out before the list is changed, so assigning a list its own reference
    // does not lose them when it is cleared.
    const std::vector<std::string> items = ItemsOfValue(value);
    // A check list is rebuilt entry by entry through AddCheckItem instead of the plain SetItems
    // used for other list boxes.
    if (auto* cl = dynamic_cast<TCheckListBox*>(lb)) {
      cl->ClearItems();
      for (const std::string& s : items) cl->AddCheckItem(s);
    } else {
      lb->SetItems(items);
    }
  } else if (i == 1) {
    // The texts of the selected items.
    const std::vector<std::string> wanted = CommaTextToStrings(value.AsString());
    // Sets every item one way or the other, so items not named lose their selection. Texts must
    // match exactly, letter case included; items with equal text are all selected, and a wanted
    // text that is not in the list is ignored.
    for (int k = 0; k < lb->ItemCount(); ++k)
      lb->SetSelected(k, std::find(wanted.begin(), wanted.end(), lb->Item(k)) != wanted.end());
  } else {
    lb->SetItemIndex(value.AsInt());
  }
}

Ptr<IList> TListBoxView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "Элементы", pkObject, Get_PropValue("Элементы"));
  AddPropRow(list.get(), "ТекстВыбранногоЭлемента", pkString, Get_PropValue("ТекстВыбранногоЭлемента"));
  AddPropRow(list.get(), "ВыбранныйЭлемент", pkInteger, Get_PropValue("ВыбранныйЭлемент"));
  return list;
}

// ---------------------------------------------------------------------------
// Check-box list

namespace {

// "КликЧек": the control's check click with the standard notify bag.
class TClickCheckDelegate : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
};

// Three-way state as a number: 0 unchecked, 1 checked, 2 partly checked. An index without an item
// gives 0, the same as unchecked.
int checkState(TCheckListBox* cl, int index) {
  auto* it = cl->item(index);
  if (!it) return 0;
  switch (it->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

}  // namespace

std::vector<std::string> TCheckBoxListView::EventNames() {
  std::vector<std::string> names = TListBoxView::EventNames();
  names.push_back("КликЧек");
  return names;
}

// The control has a single OnClickCheck slot, so creating this delegate replaces whatever was
// assigned there before.
Ptr<IControllerDelegate> TCheckBoxListView::CreateDelegateForEvent(const std::string& eventName) {
  if (!SameText(eventName, "КликЧек")) return TListBoxView::CreateDelegateForEvent(eventName);
  TCheckListBox* cl = Get_CheckObj();
  auto d = Make<TClickCheckDelegate>(eventName, 1);
  // The callback holds a counted reference that keeps the delegate alive while it is hooked. The
  // view is held as a bare pointer, so the callback must be unhooked before the view goes away.
  Ptr<TClickCheckDelegate> self = d;
  IView* view = this;
  cl->OnClickCheck = [self, view](TControl* sender) {
    // A new bag is made for each click, so values left by a handler do not carry over to the next
    // one.
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Sender", ObjectValue(sender));
    bag->Set_Value("View", Variant(view));
    bag->Set_Value("Event", Variant(self->Get_EventName()));
    self->Perform(bag.get());
  };
  // QPointer turns null when Qt destroys the widget. The unhook step therefore finds the control
  // again from the widget instead of keeping a control pointer that could dangle.
  QPointer<QWidget> w = cl->Widget();
  AddUnhook([w] {
    if (auto* c = dynamic_cast<TCheckListBox*>(TControl::ExactOf(w.data()))) c->OnClickCheck = nullptr;
  });
  return d;
}

int TCheckBoxListView::MapPropName(const std::string& name) {
  // Offsets 100 and 101 keep clear of the list box's own 2000 to 2002, which this view still
  // answers through its base.
  if (SameText(name, "ItemIndexChecked")) return kOwnBaseEditViews + 100;
  if (SameText(name, "ItemIndexState")) return kOwnBaseEditViews + 101;
  return TListBoxView::MapPropName(name);
}

Variant TCheckBoxListView::Get_PropValue(const std::string& name) {
  TCheckListBox* cl = Get_CheckObj();
  // Both extra properties describe the current item. With none current the index is negative, and
  // both read as 0 without asking the control about an item.
  const int current = cl->ItemIndex();
  if (SameText(name, "ItemIndexChecked")) return current < 0 ? Variant(0) : Variant(cl->Checked(current));
  if (SameText(name, "ItemIndexState")) return Variant(current < 0 ? 0 : checkState(cl, current));
  return TListBoxView::Get_PropValue(name);
}

Ptr<IList> TCheckBoxListView::EnumProps() {
  Ptr<IList> list = TListBoxView::EnumProps();
  AddPropRow(list.get(), "ItemIndexChecked", pkInteger, Get_PropValue("ItemIndexChecked"));
  AddPropRow(list.get(), "ItemIndexState", pkInteger, Get_PropValue("ItemIndexState"));
  return list;
}

// ---------------------------------------------------------------------------
// Button edit

namespace {
const std::pair<const char*, unsigned> kButtonEditTokens[] = {{"чек", ebsCheck},           {"выпадающийсписок", ebsPickList},
                                                              {"справочник", ebsEllipsis},  {"вверхниз", ebsUpDown},
                                                              {"списокчек", ebsCheckList}, {"календарь", ebsCalendar}};
// The position here becomes the event kind, 0 to 2, in CreateDelegateForEvent, which picks the
// callback slot by it.
const char* const kButtonEditEvents[] = {"ПолучитьЧекВСписке", "УстановитьЧекВСписке", "ЗакрытьСписок"};
}  // namespace

// Commas are put around the text so that only whole tokens match: "списокчек" becomes
// ",списокчек,", which does not contain ",чек,". Spaces are not trimmed, so a token with a space
// after its comma is not recognised. Unknown tokens are ignored.
unsigned ButtonEditStyleOfText(const std::string& value, unsigned current) {
  const std::string text = "," + LowerCase(value) + ",";
  for (const auto& [token, bit] : kButtonEditTokens)
    if (text.find("," + std::string(token) + ",") != std::string::npos) current |= bit;
  return current;
}

void TDelegateButtonEditEventWrapper::Perform(IParamValues* params) {
  if (!SameText(Get_EventName(), "ЗакрытьСписок")) return TDirectControllerDelegate::Perform(params);
  // Set before the disabled check, so the caller finds an answer in the bag even when no
  // controller runs.
  params->SetAsBoolean("Обработано", false);
  if (Get_Disabled()) return;
  for (const Ptr<IController>& c : Listeners()) {
    // The copy is taken inside the loop, so a later controller starts from the answers already
    // carried into the bag. Only a true "Обработано" is written back, so a later controller that
    // sets false cannot undo an earlier true.
    Ptr<IParamValues> copy = params->CloneBag();
    c->Perform(copy.get());
    if (copy->CheckValue("Обработано") && !copy->Get_Value("Обработано").IsNull() && copy->AsBoolean("Обработано"))
      params->SetAsBoolean("Обработано", true);
    // With several controllers the last copy that holds a "Текст" decides.
    if (copy->CheckValue("Текст")) params->Set_Value("Текст", copy->Get_Value("Текст"));
  }
}

std::vector<std::string> TButtonEditView::EventNames() {
  std::vector<std::string> names = TControlView::EventNames();
  for (const char* n : kButtonEditEvents) names.push_back(n);
  return names;
}

int TButtonEditView::MapPropName(const std::string& name) {
  if (SameText(name, "Стиль") || SameText(name, "EditStyle")) return kOwnBaseEditViews;
  if (SameText(name, "Items")) return kOwnBaseEditViews + 1;
  return TControlView::MapPropName(name);
}

// Only "Items" is read here; the style names go to the base view.
Variant TButtonEditView::Get_PropValue(const std::string& name) {
  if (SameText(name, "Items")) return Variant(StringsToCommaText(Get_Obj()->Items));
  return TControlView::Get_PropValue(name);
}

void TButtonEditView::Set_PropValue(const std::string& name, const Variant& value) {
  TButtonEdit* edit = Get_Obj();
  // A null style counts as empty text, which matches no token and so leaves the present buttons as
  // they are. Passing the current style in makes repeated writes add up: "чек" and then
  // "календарь" gives both buttons.
  if (SameText(name, "Стиль") || SameText(name, "EditStyle"))
    return edit->SetEditStyle(ButtonEditStyleOfText(value.IsNull() ? "" : value.AsString(), edit->EditStyle()));
  if (SameText(name, "Items")) {
    edit->Items = ItemsOfValue(value);
    return;
  }
  TControlView::Set_PropValue(name, value);
}

// Each of the three events has its own slot on the edit, and assigning it replaces the previous
// callback. Other event names go to the base view.
Ptr<IControllerDelegate> TButtonEditView::CreateDelegateForEvent(const std::string& eventName) {
  int kind = -1;
  for (int i = 0; i < 3; ++i)
    if (SameText(eventName, kButtonEditEvents[i])) kind = i;
  if (kind < 0) return TControlView::CreateDelegateForEvent(eventName);
  TButtonEdit* edit = Get_Obj();
  // The name is taken from the table, not from the caller, so the delegate carries the table's
  // spelling whatever letter case was asked for.
  auto d = Make<TDelegateButtonEditEventWrapper>(kButtonEditEvents[kind], dkPlain);
  Ptr<IControllerDelegate> self = d;
  // The arguments common to the three events. It captures nothing, so the callbacks can copy it
  // and use it after this method has returned.
  auto bagOf = [](TButtonEdit* e, TCheckListBox* list, int index) {
    return NewParams({{"Объект", ObjectValue(e)}, {"Список", ObjectValue(list)}, {"Индекс", Variant(index)}});
  };
  if (kind == 0) {
    edit->OnGetCheckState = [self, bagOf](TButtonEdit* e, TCheckListBox* list, int index, int& state) {
      Ptr<IParamValues> bag = bagOf(e, list, index);
      self->Perform(bag.get());
      // The state is not put into the bag beforehand, so a missing, empty or null answer can be
      // told apart and becomes 0.
      const Variant v = bag->CheckValue("Состояние") ? bag->Get_Value("Состояние") : Variant();
      state = v.IsEmpty() || v.IsNull() ? 0 : v.AsInt();
    };
  } else if (kind == 1) {
    // Here the state is input: it goes into the bag before the controllers run, and nothing is
    // read back.
    edit->OnSetCheckState = [self, bagOf](TButtonEdit* e, TCheckListBox* list, int index, int state) {
      Ptr<IParamValues> bag = bagOf(e, list, index);
      bag->SetAsInteger("Состояние", state);
      self->Perform(bag.get());
    };
  } else {
    // The text is applied whether or not the event was handled; the returned flag reports only
    // "Обработано". The wrapper sets that value before any controller runs, so it can be read here
    // even without listeners.
    edit->OnCloseUp = [self, bagOf](TButtonEdit* e, TCheckListBox* list, int index) {
      Ptr<IParamValues> bag = bagOf(e, list, index);
      self->Perform(bag.get());
      if (bag->CheckValue("Текст")) e->SetCaption(bag->Get_Value("Текст").AsString());
      return !bag->Get_Value("Обработано").IsNull() && bag->AsBoolean("Обработано");
    };
  }
  QPointer<QWidget> w = edit->Widget();
  // Captures the kind so that only the slot this delegate filled is cleared; callbacks of the
  // other two events stay in place.
  AddUnhook([w, kind] {
    auto* e = dynamic_cast<TButtonEdit*>(TControl::ExactOf(w.data()));
    if (!e) return;
    if (kind == 0) e->OnGetCheckState = nullptr;
    else if (kind == 1) e->OnSetCheckState = nullptr;
    else e->OnCloseUp = nullptr;
  });
  return d;
}

// ---------------------------------------------------------------------------
// Combo box

namespace {
const std::vector<std::pair<const char*, const char*>> kComboProps = {{"Элементы", "Items"},
                                                                       {"ИндексВыбранногоЭлемента", "ItemIndex"}};
}

// The common input events without mouse press, release and move, plus the change event.
std::vector<std::string> TComboBoxView::EventNames() {
  return {"Клик", "ОтпусканиеКнопки", "НажатиеКнопки", "ПечатьСимвола", "ДвойнойКлик", "ВызовМеню", "Изменение"};
}

int TComboBoxView::MapPropName(const std::string& name) {
  const int i = lookupEditViews(kComboProps, name);
  return i >= 0 ? kOwnBaseEditViews + i : TControlView::MapPropName(name);
}

Variant TComboBoxView::Get_PropValue(const std::string& name) {
  const int i = lookupEditViews(kComboProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  // As with the list box, reads as the control itself, so the value can be assigned to another
  // view's items.
  if (i == 0) return ObjectValue(Get_Control());
  return Variant(Get_Obj()->ItemIndex());
}

void TComboBoxView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupEditViews(kComboProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  // Replaces the whole list; an empty or null value leaves it without items.
  if (i == 0) Get_Obj()->SetItems(ItemsOfValue(value));
  else Get_Obj()->SetItemIndex(value.AsInt());
}

Ptr<IList> TComboBoxView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "Элементы", pkObject, Get_PropValue("Элементы"));
  AddPropRow(list.get(), "ИндексВыбранногоЭлемента", pkInteger, Get_PropValue("ИндексВыбранногоЭлемента"));
  return list;
}

// ---------------------------------------------------------------------------
// Picture button

namespace {
// Table order gives the case numbers below. The last entry, the layout, falls to the default
// branch in both the getter and the setter.
const std::vector<std::pair<const char*, const char*>> kButtonPropsEditViews = {
    {"ИндексКартинки", "ImageIndex"}, {"НаборКартинок", "Images"},    {"Плоская", "Flat"},
    {"АвтоРазмер", "AutoSize"},       {"Подпись", "Caption"},         {"Прозрачность", "Transparent"},
    {"ПоложениеГлифа", "Layout"}};
}

TSpeedButtonView::TSpeedButtonView(TControl* control, bool owning) : TControlView(control, owning) {
  imageIndex_ = -1;
  autoSize_ = false;
}

std::vector<std::string> TSpeedButtonView::EventNames() {
  return {"Клик", "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши", "ПеремещениеМыши"};
}

// The width is the icon size set on the button, not that of the picture, and counts only when
// there is an icon.
int TSpeedButtonView::GlyphWidth() {
  TSpeedButton* b = Get_Obj();
  return b->icon().isNull() ? 0 : b->iconSize().width();
}

// The index and the image list may be set in either order: the first write returns early and the
// second one shows the picture. A negative index or a missing list leaves the icon already on the
// button.
void TSpeedButtonView::updateGlyph() {
  TImageList* images = Images();
  if (imageIndex_ < 0 || !images) return;
  TSpeedButton* b = Get_Obj();
  b->setIcon(images->Icon(imageIndex_));
  b->setIconSize(QSize(images->Width(), images->Height()));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Comes after the icon and its size are set, because the width is computed from them.
  updateWidth();
}

// Fits the button to its caption: a caption 40 wide with a 16-wide glyph gives 40 + 16 + 5 = 61.
// With an empty caption or automatic sizing off the width is left alone, so switching it off keeps
// the last fitted width.
void TSpeedButtonView::updateWidth() {
  TSpeedButton* b = Get_Obj();
  if (b->Caption().empty() || !autoSize_) return;
  const int text = QFontMetrics(b->font()).horizontalAdvance(QString::fromStdString(b->Caption()));
  b->SetWidth(text + GlyphWidth() + 5);
}

int TSpeedButtonView::MapPropName(const std::string& name) {
  const int i = lookupEditViews(kButtonPropsEditViews, name);
  return i >= 0 ? kOwnBaseEditViews + i : TControlView::MapPropName(name);
}

Variant TSpeedButtonView::Get_PropValue(const std::string& name) {
  const int i = lookupEditViews(kButtonPropsEditViews, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  TSpeedButton* b = Get_Obj();
  switch (i) {
    case 0: return Variant(imageIndex_);
    case 1: return ObjectValue(Images());
    case 2: return Variant(b->Flat());
    case 3: return Variant(autoSize_);
    case 4: return Variant(b->Caption());
    // Transparent means that Qt does not fill the background, so the flag is negated on reading
    // and writing.
    case 5: return Variant(!b->autoFillBackground());
    default: return Variant(static_cast<int>(b->toolButtonStyle()));
  }
}

void TSpeedButtonView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupEditViews(kButtonPropsEditViews, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TSpeedButton* b = Get_Obj();
  switch (i) {
    case 0:
      imageIndex_ = value.AsInt();
      updateGlyph();
      break;
    case 1:
      // Kept as the object value: a list freed meanwhile reads as none.
      ObjectOf<TImageList>(value);
      // An empty value is stored as null. The list is looked up from this value on each use
      // through Images(), not kept as a pointer.
      images_ = value.IsClear() ? Variant::Null() : value;
      updateGlyph();
      break;
    case 2: b->SetFlat(value.AsBool()); break;
    case 3:
      autoSize_ = value.AsBool();
      updateWidth();
      break;
    case 4:
      b->SetCaption(value.AsString());
      updateWidth();
      break;
    case 5: b->setAutoFillBackground(!value.AsBool()); break;
    // The layout is a Qt tool button style given as its number. Showing a glyph sets the style to
    // text beside the icon, so a different layout has to be written after the image properties.
    default: b->setToolButtonStyle(static_cast<Qt::ToolButtonStyle>(value.AsInt())); break;
  }
}

// Lists four of the seven own properties after the base rows; the flat, transparency and layout
// settings are reached by name only.
Ptr<IList> TSpeedButtonView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "НаборКартинок", pkObject, Get_PropValue("НаборКартинок"));
  AddPropRow(list.get(), "ИндексКартинки", pkInteger, Get_PropValue("ИндексКартинки"));
  AddPropRow(list.get(), "АвтоРазмер", pkBoolean, Get_PropValue("АвтоРазмер"));
  AddPropRow(list.get(), "Подпись", pkString, Get_PropValue("Подпись"));
  return list;
}

// ---------------------------------------------------------------------------
// Framer

namespace {
const std::vector<std::pair<const char*, const char*>> kFramerProps = {
    {"ПоказыватьЗаголовок", "Titlebar"}, {"ПоказыватьМеню", "Menubar"}, {"ПоказыватьПанельИнструментов", "Toolbars"}};
}

int TFramerView::MapPropName(const std::string& name) {
  const int i = lookupEditViews(kFramerProps, name);
  return i >= 0 ? kOwnBaseEditViews + i : TControlView::MapPropName(name);
}

Variant TFramerView::Get_PropValue(const std::string& name) {
  const int i = lookupEditViews(kFramerProps, name);
  auto* f = dynamic_cast<TFramerControl*>(Get_Control());
  // A control that is not a framer is no error here: even the three own names are then passed to
  // the base view. The setter does the same.
  if (i < 0 || !f) return TControlView::Get_PropValue(name);
  return Variant(i == 0 ? f->Titlebar() : i == 1 ? f->Menubar() : f->Toolbars());
}

void TFramerView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupEditViews(kFramerProps, name);
  auto* f = dynamic_cast<TFramerControl*>(Get_Control());
  if (i < 0 || !f) return TControlView::Set_PropValue(name, value);
  if (i == 0) f->SetTitlebar(value.AsBool());
  else if (i == 1) f->SetMenubar(value.AsBool());
  else f->SetToolbars(value.AsBool());
}

}  // namespace vt
