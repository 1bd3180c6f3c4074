/*
 * Maps names to the properties and events of a tab control. A property name is turned into its
 * position in a table, and that position picks the branch for reading, writing and numbering; a
 * name not in the table goes on to the base classes. Events work the same way: a position in the
 * event table selects either a standard hook or one of three handlers installed on the control
 * itself. Those handlers pack their arguments into a parameter bag, run the delegate and, where
 * the event expects an answer, read it back. The handlers are put back when the view is finalized.
 */
#include "lib/screens/TabControlView.h"

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {


using TNameTable = std::vector<std::pair<const char*, const char*>>;

// The order is a contract: MapPropName, Get_PropValue and Set_PropValue all use the position as
// the case number, so a new row belongs at the end, with its own case in both switches.
const TNameTable kTabProps = {
    {"Картинки", "Images"},         {"Многострочный", "MultiLine"},  {"МножественныйВыбор", "MultiSelect"},
    {"Стиль", "Style"},             {"ВысотаЗакладок", "TabHeight"}, {"ШиринаЗакладок", "TabWidth"},
    {"РасположениеЗакладок", "TabPosition"}, {"ТекущаяЗакладка", "TabIndex"}, {"Закладки", "Tabs"},
    {"ТекущийОбъект", "CurrentObject"},
};

// Accepts the first or the second name of a row. The result -1 tells callers to hand the name to a
// base class.
int lookup(const std::string& name) {
  for (std::size_t i = 0; i < kTabProps.size(); ++i)
    if (SameText(name, kTabProps[i].first) || SameText(name, kTabProps[i].second)) return static_cast<int>(i);
  return -1;
}

// CreateDelegateForEvent branches on these positions: 0 to 6 index kStdKinds, 7 to 9 have handlers
// of their own and 10 is hooked as ceEnter.
const std::vector<std::string> kTabEvents = {
    "ВызовМеню",           "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши",         "ПеремещениеМыши",
    "БуксировкаУзла",      "ПарковкаУзла",      "ПереключениеЗакладки",         "ЗапросНаПереключениеЗакладки",
    "ПолучениеИндексаКартинки", "ПрорисовкаЗакладки", "Ввод"};

// Runs parallel to the first seven names of kTabEvents, so position 6, "ПереключениеЗакладки",
// gives ceChange. Moving an entry in one table alone would hook the wrong event.
const TControlEventKind kStdKinds[] = {ceContextPopup, ceMouseDown, ceMouseUp, ceMouseMove,
                                       ceDragOver,     ceDragDrop,  ceChange};

const char* const kStyleWords[] = {"Закладки", "Кнопки", "ПлоскиеКнопки"};
const char* const kPositionWords[] = {"Вверху", "Внизу", "Слева", "Справа"};

// The position of a text in a word table; -1 when absent.
int wordIndex(const char* const* words, int count, const std::string& text) {
  for (int i = 0; i < count; ++i)
    if (text == words[i]) return i;
  return -1;
}

// The last line is ended too: tabs A and B give "A\r\nB\r\n", and no tabs give an empty text.
std::string tabLines(const std::vector<std::string>& tabs) {
  std::string out;
  for (const auto& t : tabs) out += t + "\r\n";
  return out;
}

}  // namespace

void TTCGetImageIndexEventWrapper::Perform(IParamValues* params) {
  if (Get_Disabled() || !params) return;
  for (const Ptr<IController>& c : Listeners()) {
    // The copy is taken from params inside the loop, after earlier answers were written back. If
    // the first controller answers 3, the second starts with 3 and may replace it with 5; other
    // values it sets on its copy do not reach params.
    Ptr<IParamValues> copy = params->CloneBag();
    c->Perform(copy.get());
    if (copy->CheckValue("ИндексКартинки")) params->SetAsInteger("ИндексКартинки", copy->AsInteger("ИндексКартинки"));
  }
}

std::vector<std::string> TTabControlView::EventNames() { return kTabEvents; }

void TTabControlView::DoFinalize() {
  // Comes before the base class finalizes, so that the handlers are put back before the base
  // starts its own clean-up.
  hooks_.RestoreAll();
  TControlCompositeView::DoFinalize();
}

Ptr<IControllerDelegate> TTabControlView::CreateDelegateForEvent(const std::string& eventName) {
  int at = -1;
  for (std::size_t i = 0; i < kTabEvents.size(); ++i)
    if (SameText(eventName, kTabEvents[i])) at = static_cast<int>(i);
  if (at < 0) return TControlCompositeView::CreateDelegateForEvent(eventName);
  if (at <= 6) return HookStdEvent(eventName, kStdKinds[at]);
  if (at == 10) return HookStdEvent(eventName, ceEnter);
  TTabControl* tabs = Get_Obj();
  if (at == 7) {
    auto d = Make<TTCChangingEventWrapper>(eventName);
    // The lambda captures this counted pointer by value, so the delegate lives as long as the
    // handler that calls it.
    Ptr<TTCChangingEventWrapper> self = d;
    hooks_.Replace<TTabControl, std::function<void(TControl*, bool&)>>(
        tabs, &TTabControl::OnChanging, [self](TControl* sender, bool& allow) {
          Ptr<IParamValues> bag = NewParams();
          bag->Set_Value("Объект", ObjectValue(sender));
          // The control's own value is the starting answer, and whatever the bag holds after
          // Perform goes back through the reference.
          bag->SetAsBoolean("РазрешитьДействие", allow);
          self->Perform(bag.get());
          allow = bag->AsBoolean("РазрешитьДействие");
        });
    return d;
  }
  if (at == 8) {
    auto d = Make<TTCGetImageIndexEventWrapper>(eventName, 1);
    Ptr<TTCGetImageIndexEventWrapper> self = d;
    hooks_.Replace<TTabControl, std::function<void(TControl*, int, int&)>>(
        tabs, &TTabControl::OnGetImageIndex, [self](TControl* sender, int tab, int& image) {
          Ptr<IParamValues> bag = NewParams();
          bag->Set_Value("Объект", ObjectValue(sender));
          bag->SetAsInteger("ИндексЗакладки", tab);
          self->Perform(bag.get());
          // No answer: the tab keeps its index.
          if (bag->CheckValue("ИндексКартинки")) image = bag->AsInteger("ИндексКартинки");
        });
    return d;
  }
  // Only position 9, the drawing of a tab, gets this far. Nothing is read back from the bag, as
  // this handler has no result to return.
  auto d = Make<TTCDrawTabEventWrapper>(eventName, 1);
  Ptr<TTCDrawTabEventWrapper> self = d;
  hooks_.Replace<TTabControl, std::function<void(TControl*, int, const TBounds&, bool)>>(
      tabs, &TTabControl::OnDrawTab, [self](TControl* sender, int tab, const TBounds& r, bool active) {
        Ptr<IParamValues> bag = NewParams();
        bag->Set_Value("Объект", ObjectValue(sender));
        bag->SetAsInteger("ИндексЗакладки", tab);
        bag->SetAsInteger("Область.Верх", r.Top);
        // Controllers receive edges, not sizes: Top 2 with Height 20 gives "Область.Низ" 22.
        bag->SetAsInteger("Область.Низ", r.Top + r.Height);
        bag->SetAsInteger("Область.Лево", r.Left);
        bag->SetAsInteger("Область.Право", r.Left + r.Width);
        bag->SetAsBoolean("ЗакладкаАктивна", active);
        self->Perform(bag.get());
      });
  return d;
}

int TTabControlView::MapPropName(const std::string& name) {
  const int i = lookup(name);
  // The identifiers follow the table, from 4000 to 4009; "ТекущаяЗакладка" at position 7 becomes
  // 4007. Reordering kTabProps would change them.
  return i >= 0 ? 4000 + i : TControlCompositeView::MapPropName(name);
}

Variant TTabControlView::Get_PropValue(const std::string& name) {
  const int i = lookup(name);
  if (i < 0) return TControlCompositeView::Get_PropValue(name);
  TTabControl* t = Get_Obj();
  switch (i) {
    case 0: return ObjectValue(t->Images());
    case 1: return Variant(t->MultiLine());
    case 2: return Variant(t->MultiSelect());
    // Read as the ordinal, while EnumProps lists the word for it.
    case 3: return Variant(static_cast<int>(t->Style()));
    case 4: return Variant(t->TabHeight());
    case 5: return Variant(t->TabWidth());
    case 6: return Variant(static_cast<int>(t->TabPosition()));
    case 7: return Variant(t->TabIndex());
    case 8: return Variant(tabLines(t->Tabs()));
    default:
      // Position 9, the current tab's object. Without a parent or a selected tab there is nothing
      // to ask for, so the answer is Null.
      if (!t->Parent() || t->TabIndex() < 0) return Variant::Null();
      return t->TabObject(t->TabIndex());
  }
}

void TTabControlView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookup(name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TTabControl* t = Get_Obj();
  switch (i) {
    case 0: t->SetImages(ObjectOf<TImageList>(value)); break;
    case 1: t->SetMultiLine(value.AsBool()); break;
    case 2: t->SetMultiSelect(value.AsBool()); break;
    case 3: {
      // Words are compared exactly, so "Кнопки" gives 1. A number skips the table, which leaves w
      // at -1.
      const int w = value.IsString() ? wordIndex(kStyleWords, 3, value.AsString()) : -1;
      // Other values go to the control as they are (the ordinal).
      t->SetStyle(static_cast<TTabStyle>(w >= 0 ? w : value.AsInt()));
      break;
    }
    case 4: t->SetTabHeight(value.AsInt()); break;
    case 5: t->SetTabWidth(value.AsInt()); break;
    case 6: {
      const int w = value.IsString() ? wordIndex(kPositionWords, 4, value.AsString()) : -1;
      t->SetTabPosition(static_cast<TTabPosition>(w >= 0 ? w : value.AsInt()));
      break;
    }
    case 7: t->SetTabIndex(value.AsInt()); break;
    case 8: t->SetTabs(CommaTextToStrings(value.AsString())); break;
    default:
      // With no tab selected the value is dropped silently.
      if (t->TabIndex() >= 0) t->SetTabObject(t->TabIndex(), value);
      break;
  }
}

Ptr<IList> TTabControlView::EnumProps() {
  Ptr<IList> list = TControlCompositeView::EnumProps();
  // A view whose control is absent or of another type still lists the base's rows.
  TTabControl* t = dynamic_cast<TTabControl*>(Get_Control());
  if (!t) return list;
  const int style = static_cast<int>(t->Style());
  const int position = static_cast<int>(t->TabPosition());
  // The range check guards the array access, because Set_PropValue can store an ordinal that has
  // no word; such a style is listed as an empty text.
  AddPropRow(list.get(), "Стиль", pkString, Variant(style >= 0 && style < 3 ? kStyleWords[style] : ""));
  AddPropRow(list.get(), "РасположениеЗакладок", pkString,
             Variant(position >= 0 && position < 4 ? kPositionWords[position] : ""));
  AddPropRow(list.get(), "Картинки", pkObject, ObjectValue(t->Images()));
  // The tab texts and the current object are listed only for a control that has a parent, the same
  // condition under which Get_PropValue returns the object.
  if (t->Parent()) {
    AddPropRow(list.get(), "Закладки", pkString, Variant(tabLines(t->Tabs())));
    if (t->TabIndex() >= 0) AddPropRow(list.get(), "ТекущийОбъект", pkObject, t->TabObject(t->TabIndex()));
  }
  return list;
}

}  // namespace vt
