/*
 * Serves named properties and events of buttons, tool bars, status bars, grid tool buttons and a
 * data navigator, with property names in Russian or English. A view looks a property name up in
 * its own table; a hit is handled by table position, a miss goes on to a base view. Setters turn
 * texts into control values and throw EBaseException for texts they refuse. The tool button view
 * hooks its control's click on construction, the grid button view hooks an event when its delegate
 * is created, and both restore the old handlers on finalizing. The status bar and navigator views
 * keep state of their own and push it into the control.
 */
#include "lib/screens/ButtonViews.h"

#include <algorithm>
#include <charconv>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Objects travel as object values.
Variant refOf(TControl* p) { return ObjectValue(p); }
Variant refOf(TTrackedObject* p) { return ObjectValue(p); }

// Counterpart of refOf for incoming values; the tool bar uses it to get an image list back out of
// a property value.
template <class T>
T* fromRef(const Variant& v) {
  return ObjectOf<T>(v);
}

using TNameTable = std::vector<std::pair<const char*, const char*>>;

// The position of a name (Russian or control name) in a table; -1 when absent.
int lookup(const TNameTable& table, const std::string& name) {
  // The row number found here is what the property switches below use as their case label. Moving
  // a row in a table therefore moves the property to another case, and the switch has to change
  // with it.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (SameText(name, table[i].first) || SameText(name, table[i].second)) return static_cast<int>(i);
  return -1;
}

// Properties a view adds itself get ids from here on: base plus table position. For the tool
// button, "Нажата" is row 1 and so has id 3001.
constexpr int kOwnBase = 3000;

// The button's, status bar's and tool bar's events; the tool button adds
// its two switch events.
const std::vector<std::string> kBarEvents = {"Клик", "ВызовМеню", "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши",
                                             "ПеремещениеМыши"};
constexpr const char* kBeforeSwitch = "ДоПереключенияСостояния";
constexpr const char* kAfterSwitch = "ПослеПереключенияСостояния";

// Ordered by modal result: position i holds the text of result i + 1, so "Отмена" at position 1
// stands for 2.
const char* const kModalTexts[] = {"ОК", "Отмена", "Прервать", "Повторить", "Игнорировать", "Да", "Нет"};

// A whole decimal number with an optional sign (blanks around allowed).
bool tryInt(const std::string& text, int& value) {
  const std::string t = Trim(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // std::from_chars accepts a leading minus but no leading plus, so the plus is stepped over by
  // hand.
  if (first != last && *first == '+') ++first;
  auto r = std::from_chars(first, last, value);
  // The number has to reach the end of the trimmed text: "12" passes, "12a" stops early and fails.
  // An empty text fails on the first test, a lone "+" too, and a number too big for int comes back
  // with an error code.
  return first != last && r.ec == std::errc() && r.ptr == last;
}

// A text of the value; integers and other values are not texts.
bool isText(const Variant& v) { return v.IsString(); }

}  // namespace

// Compares letter for letter, unlike the property names, where SameText is used. "Да" sits at
// position 5 and gives 6. The -1 for an unknown text is what makes TButtonView::Set_PropValue
// throw.
int ModalResultOfText(const std::string& text) {
  // The listed form of result 1 is Latin "OK": it is read back as well.
  if (text == "OK") return 1;
  for (int i = 0; i < 7; ++i)
    if (text == kModalTexts[i]) return i + 1;
  return -1;
}

std::string ModalResultText(int result) {
  // Result 1 is answered apart from the table, because kModalTexts[0] is the Cyrillic spelling and
  // the listed form is the Latin one.
  if (result == 1) return "OK";
  if (result >= 2 && result <= 7) return kModalTexts[result - 1];
  return {};
}

unsigned ParseButtonSet(const std::string& text) {
  // The position of a word is the bit it sets, so the order must stay as it is. The words are in
  // lower case because the text is lowered before the search.
  static const char* const words[] = {"вначало", "предыдущая", "следующая", "вконец",     "вставка",
                                      "удаление", "редактирование", "сохранение", "отмена", "обновление"};
  // Commas at both ends let each word be searched for together with its separators, so a part of a
  // longer word does not match. "Вначало,вставка" becomes ",вначало,вставка," and sets bits 0 and
  // 4, which is 17. Unknown words are passed over, and a text without known words gives 0.
  const std::string t = "," + LowerCase(text) + ",";
  unsigned bits = 0;
  for (int i = 0; i < 10; ++i)
    if (t.find("," + std::string(words[i]) + ",") != std::string::npos) bits |= 1u << i;
  return bits;
}

void THandlerRestorer::RestoreAll() {
  // The list is moved out before it runs, so a second call finds nothing to undo. That matters
  // because views call this from DoFinalize and the destructor of the restorer calls it again.
  auto undo = std::move(undo_);
  undo_.clear();
  // The last hook first, so that the very first handler comes back.
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
}

// ---------------------------------------------------------------------------
// Button

namespace {
const TNameTable kButtonProps = {{"МодальныйРезультат", "ModalResult"}};
}

std::vector<std::string> TButtonView::EventNames() { return kBarEvents; }

int TButtonView::MapPropName(const std::string& name) {
  return lookup(kButtonProps, name) >= 0 ? kOwnBase : TControlView::MapPropName(name);
}

// Answers with the number of the modal result, while EnumProps lists the same property as text.
Variant TButtonView::Get_PropValue(const std::string& name) {
  if (lookup(kButtonProps, name) < 0) return TControlView::Get_PropValue(name);
  return Variant(Get_Obj()->ModalResult());
}

void TButtonView::Set_PropValue(const std::string& name, const Variant& value) {
  if (lookup(kButtonProps, name) < 0) return TControlView::Set_PropValue(name, value);
  // A value that is not a text is taken as the result number and passed on without a look at the
  // table; only texts go through ModalResultOfText.
  if (!isText(value)) {
    Get_Obj()->SetModalResult(value.AsInt());
    return;
  }
  const int r = ModalResultOfText(value.AsString());
  if (r < 0)
    throw EBaseException("TButtonView", "Set_PropValue",
                         "Неверное значение для свойства \"МодальныйРезультат\": " + value.AsString());
  Get_Obj()->SetModalResult(r);
}

Ptr<IList> TButtonView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  // Without a control the row is still listed, with Null as its value, since Get_Obj is not called
  // then.
  AddPropRow(list.get(), "МодальныйРезультат", pkString,
             Get_Control() ? Variant(ModalResultText(Get_Obj()->ModalResult())) : Variant::Null());
  return list;
}

// ---------------------------------------------------------------------------
// Tool button

namespace {
// Row order matches the cases of Get_PropValue and Set_PropValue: 0 style, 1 pressed state, and
// the last row is their default branch.
const TNameTable kToolButtonProps = {{"СтильКнопки", "Style"}, {"Нажата", "Down"}, {"ИндексКартинки", "ImageIndex"}};
// The position of a name is cast to TToolButtonStyle in Set_PropValue, so the names must stand in
// the order of that enumeration.
const char* const kToolButtonStyles[] = {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"};
}  // namespace

TToolButtonView::TToolButtonView(TControl* control, bool owning) : TControlView(control, owning) {
  TToolButton* b = Get_Obj();
  // The handler captures this, so it must come off the button before the view is gone; DoFinalize
  // and the destructor of hooks_ see to that. The handler that was there before is kept for the
  // restore and is not called from Clicked.
  hooks_.Replace<TControl, TNotifyEvent>(b, &TControl::OnClick, [this](TControl* s) { Clicked(s); });
}

void TToolButtonView::DoFinalize() {
  // The hooks are given back before the base view finalizes, so that a click arriving from then on
  // no longer reaches this view.
  hooks_.RestoreAll();
  TControlView::DoFinalize();
}

std::vector<std::string> TToolButtonView::EventNames() {
  std::vector<std::string> names = kBarEvents;
  names.push_back(kBeforeSwitch);
  names.push_back(kAfterSwitch);
  return names;
}

// These three events need no hook on the control here, because Clicked fires them by name. Other
// names are left to the base view.
Ptr<IControllerDelegate> TToolButtonView::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, "Клик")) return Make<TDirectControllerDelegate>(eventName, 1);
  if (SameText(eventName, kBeforeSwitch) || SameText(eventName, kAfterSwitch))
    return Make<TControllerDelegate>(eventName, 1);
  return TControlView::CreateDelegateForEvent(eventName);
}

void TToolButtonView::Clicked(TControl* sender) {
  TToolButton* b = Get_Obj();
  // Builds a fresh bag for each event. The state entries are read from the button at the moment of
  // the call, so the bag of the last event shows what the button holds after the click listeners
  // have run.
  auto bag = [&](bool withState) {
    Ptr<IParamValues> p = NewParams();
    p->Set_Value("Объект", refOf(sender));
    if (withState) {
      p->SetAsBoolean("Состояние.Нажата", b->Down());
      p->SetAsBoolean("Состояние.НеНажата", !b->Down());
    }
    return p;
  };
  // Any style but the check style has no state to switch, so just the click is fired, with the
  // sender and no state entries.
  if (b->Style() != tbsCheck) {
    FireEvent("Клик", bag(false).get());
    return;
  }
  // Before the switch the state named "pressed" is the one to come.
  Ptr<IParamValues> before = NewParams();
  before->Set_Value("Объект", refOf(sender));
  before->SetAsBoolean("Состояние.Нажата", !b->Down());
  before->SetAsBoolean("Состояние.НеНажата", b->Down());
  // A check button fires three events in a fixed order: before the switch, click, after the
  // switch. Listeners may count on that order, and each event gets a bag of its own, so entries
  // written into one do not show up in the next.
  FireEvent(kBeforeSwitch, before.get());
  FireEvent("Клик", bag(false).get());
  FireEvent(kAfterSwitch, bag(true).get());
}

int TToolButtonView::MapPropName(const std::string& name) {
  const int i = lookup(kToolButtonProps, name);
  return i >= 0 ? kOwnBase + i : TControlView::MapPropName(name);
}

Variant TToolButtonView::Get_PropValue(const std::string& name) {
  const int i = lookup(kToolButtonProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  TToolButton* b = Get_Obj();
  switch (i) {
    case 0: return Variant(static_cast<int>(b->Style()));
    case 1: return Variant(b->Down());
    default: return Variant(b->ImageIndex());
  }
}

void TToolButtonView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookup(kToolButtonProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TToolButton* b = Get_Obj();
  switch (i) {
    case 0: {
      int style = -1;
      // A text is first compared with the style names regardless of letter case: "tbscheck" gives
      // position 1. A text that is none of the names is left to AsInt, as is a value that is not a
      // text.
      if (isText(value)) {
        for (int k = 0; k < 5; ++k)
          if (SameText(value.AsString(), kToolButtonStyles[k])) style = k;
        if (style < 0) style = value.AsInt();
      } else {
        style = value.AsInt();
      }
      // The range is tested before the cast, so that no number outside the enumeration reaches
      // SetStyle.
      if (style < tbsButton || style > tbsDivider)
        throw EBaseException("TToolButtonView", "Set_PropValue", "неверный стиль кнопки: " + value.AsString());
      b->SetStyle(static_cast<TToolButtonStyle>(style));
      break;
    }
    case 1: b->SetDown(value.AsBool()); break;
    default: b->SetImageIndex(value.AsInt()); break;
  }
}

// ---------------------------------------------------------------------------
// Tool bar

namespace {
// Nine rows, 0 to 8; the switches name rows 0 to 7 and handle the last, "АвтоРазмер", in their
// default branch. A row added at the end would fall into that branch as well unless it gets a
// case.
const TNameTable kToolBarProps = {
    {"ВнутренниеБордюры", "EdgeBorders"},
    {"ПлоскиеКнопки", "Flat"},
    {"ШиринаКнопок", "ButtonWidth"},
    {"СтильВнутреннихБордюров", "EdgeStyle"},
    {"КартинкиДляКнопок", "Images"},
    {"ВЛинию", "List"},
    {"ПоказыватьПодписиКнопок", "ShowCaptions"},
    {"ПоказыватьПодсказки", "ShowHint"},
    {"АвтоРазмер", "AutoSize"},
};

// One word stands for a pair of edges, since the control keeps the inner and the outer edge apart
// while the property is a single text.
struct TEdgeStyleWord {
  const char* word;
  TEdgeStyle inner, outer;
};
const TEdgeStyleWord kEdgeStyles[] = {
    {"ДвойнойВогнутый", esLowered, esLowered}, {"Вогнутый", esNone, esLowered}, {"Выпуклый", esRaised, esNone},
    {"ДвойнойВыпуклый", esRaised, esRaised},   {"Канавка", esRaised, esLowered},
};

void SetEdgeStyle(TToolBar* bar, TEdgeStyle inner, TEdgeStyle outer) {
  bar->SetEdgeInner(inner);
  bar->SetEdgeOuter(outer);
}
}  // namespace

std::vector<std::string> TToolBarView::EventNames() { return kBarEvents; }

int TToolBarView::MapPropName(const std::string& name) {
  const int i = lookup(kToolBarProps, name);
  return i >= 0 ? kOwnBase + i : TControlCompositeView::MapPropName(name);
}

Variant TToolBarView::Get_PropValue(const std::string& name) {
  const int i = lookup(kToolBarProps, name);
  if (i < 0) return TControlCompositeView::Get_PropValue(name);
  TToolBar* bar = Get_Obj();
  switch (i) {
    case 0: return Variant(static_cast<int>(bar->EdgeBorders()));
    case 1: return Variant(bar->Flat());
    case 2: return Variant(bar->ButtonWidth());
    case 3:
      // Searches the table backwards, from the pair to the word: raised inside and lowered outside
      // gives "Канавка". A pair without a word, such as no edge on either side, gives the empty
      // text.
      for (const auto& e : kEdgeStyles)
        if (e.inner == bar->EdgeInner() && e.outer == bar->EdgeOuter()) return Variant(e.word);
      return Variant("");
    case 4: return Variant(refOf(bar->Images()));
    case 5: return Variant(bar->List());
    case 6: return Variant(bar->ShowCaptions());
    case 7: return Variant(bar->ShowHint());
    default: return Variant(bar->AutoSize());
  }
}

void TToolBarView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookup(kToolBarProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TToolBar* bar = Get_Obj();
  switch (i) {
    case 0: {
      // The words name the whole set of borders: a side left out is switched off, and a text
      // without known words clears all four. "вверху,слева" leaves ebTop and ebLeft. The commas at
      // the ends work as in ParseButtonSet, so blanks after a comma keep a word from matching.
      const std::string t = "," + LowerCase(value.AsString()) + ",";
      unsigned borders = 0;
      if (t.find(",вверху,") != std::string::npos) borders |= ebTop;
      if (t.find(",внизу,") != std::string::npos) borders |= ebBottom;
      if (t.find(",слева,") != std::string::npos) borders |= ebLeft;
      if (t.find(",справа,") != std::string::npos) borders |= ebRight;
      bar->SetEdgeBorders(borders);
      break;
    }
    case 1: bar->SetFlat(value.AsBool()); break;
    // The control takes width and height together, so the present height is passed back to keep it
    // unchanged.
    case 2: bar->SetButtonSize(value.AsInt(), bar->ButtonHeight()); break;
    case 3: {
      // Compared as written: any other text leaves no edges.
      const std::string t = value.AsString();
      // Both edges start as none, which is the result for a text outside the table.
      TEdgeStyle inner = esNone, outer = esNone;
      for (const auto& e : kEdgeStyles)
        if (t == e.word) inner = e.inner, outer = e.outer;
      SetEdgeStyle(bar, inner, outer);
      break;
    }
    case 4: bar->SetImages(fromRef<TImageList>(value)); break;
    case 5: bar->SetList(value.AsBool()); break;
    case 6: bar->SetShowCaptions(value.AsBool()); break;
    case 7: bar->SetShowHint(value.AsBool()); break;
    default: {
      int on = 0;
      // This property is read as a whole number, where 0 switches it off and any other number on.
      // A text that is not a number throws before the bar is touched.
      if (!tryInt(value.AsString(), on))
        throw EBaseException("TToolBarView", "Set_PropValue", "'" + value.AsString() + "' is not a valid integer value");
      bar->SetAutoSize(on != 0);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Status bar

namespace {
const TNameTable kStatusProps = {{"ЧислоПанелей", "PanelsCount"}, {"ТекстПанелей", "PanelsText"},
                                 {"РазмерыПанелей", "PanelsSize"}};

// With no '=' in the line, find returns npos and substr gives the whole line: the line is then all
// name, and lineValue is empty. Only the first '=' divides, so "1=a=b" has the name "1" and the
// value "a=b".
std::string lineName(const std::string& line) { return line.substr(0, line.find('=')); }
std::string lineValue(const std::string& line) {
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}
// The value of the line named name; false when there is none.
bool valueOf(const std::vector<std::string>& lines, const std::string& name, std::string& value) {
  for (const auto& l : lines)
    if (SameText(lineName(l), name)) {
      value = lineValue(l);
      return true;
    }
  // Here value is left as the caller set it; applyTexts relies on this and starts with an empty
  // text.
  return false;
}

// The method name is passed in just for the exception, so that the error names the caller.
int toInt(const std::string& text, const char* method) {
  int v = 0;
  if (!tryInt(text, v))
    throw EBaseException("TStatusBarView", method, "'" + text + "' is not a valid integer value");
  return v;
}

// The most panels a status bar holds, and the widest a panel is (the
// widest a widget is).
constexpr int kMaxPanels = 256;
constexpr int kMaxPanelWidth = 16777215;

// A size the bar can hold: from 0 to most.
int toSize(const std::string& text, const char* what, int most) {
  const int v = toInt(text, "Set_PropValue");
  // Only the upper bound throws. A negative number is returned as it is, and the callers that use
  // the number raise it to 0 with std::max.
  if (v > most)
    throw EBaseException("TStatusBarView", "Set_PropValue",
                         std::string(what) + " " + text + " вне пределов 0.." + std::to_string(most));
  return v;
}

// Merges the items of a comma text into name=value lines: a new name is
// appended, a known one gets the new value, an empty value deletes it.
void alterPanelsData(std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& item : CommaTextToStrings(text)) {
    const std::string name = lineName(item);
    // Searched afresh for each item, because push_back and erase invalidate iterators into the
    // vector.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return SameText(lineName(l), name); });
    if (it == lines.end()) {
      lines.push_back(item);
    } else if (lineValue(item).empty()) {
      lines.erase(it);
    } else {
      *it = lineName(*it) + "=" + lineValue(item);
    }
  }
}
}  // namespace

std::vector<std::string> TStatusBarView::EventNames() { return kBarEvents; }

int TStatusBarView::MapPropName(const std::string& name) {
  const int i = lookup(kStatusProps, name);
  return i >= 0 ? kOwnBase + i : TControlView::MapPropName(name);
}

// The count comes from the live bar, while texts and sizes come from the lines kept in the view.
// Before the first write of such lines the answer is an empty Variant.
Variant TStatusBarView::Get_PropValue(const std::string& name) {
  const int i = lookup(kStatusProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  switch (i) {
    case 0: return Variant(static_cast<int>(Get_Obj()->Panels().size()));
    case 1: return panelTexts_ ? Variant(StringsToCommaText(*panelTexts_)) : Variant();
    default: return panelSizes_ ? Variant(StringsToCommaText(*panelSizes_)) : Variant();
  }
}

void TStatusBarView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookup(kStatusProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TStatusBar* bar = Get_Obj();
  switch (i) {
    case 0: {
      // A number above kMaxPanels throws before a panel is added or removed; a negative one counts
      // as 0 and removes all panels.
      const int count = std::max(0, toSize(value.AsString(), "Число панелей", kMaxPanels));
      while (static_cast<int>(bar->Panels().size()) < count) bar->AddPanel("", 50);
      while (static_cast<int>(bar->Panels().size()) > count) bar->Panels().pop_back();
      // New panels start with no text and width 50. Lines written earlier for panels that did not
      // exist yet take effect here: with "3=x" kept, the fourth panel gets its text as soon as the
      // count reaches 4.
      applyTexts();
      applySizes();
      bar->update();
      break;
    }
    case 1:
      if (!panelTexts_) panelTexts_ = std::make_unique<std::vector<std::string>>();
      alterPanelsData(*panelTexts_, value.AsString());
      applyTexts();
      break;
    default: {
      // Every width is checked before any is kept.
      auto sizes = std::make_unique<std::vector<std::string>>(panelSizes_ ? *panelSizes_ : std::vector<std::string>());
      // The merge works on a copy. If toSize throws in the loop, the copy is dropped and
      // panelSizes_ keeps its earlier lines, so a refused text changes neither the view nor the
      // bar.
      alterPanelsData(*sizes, value.AsString());
      for (const auto& line : *sizes) toSize(lineValue(line), "Ширина панели", kMaxPanelWidth);
      panelSizes_ = std::move(sizes);
      applySizes();
      break;
    }
  }
}

void TStatusBarView::applyTexts() {
  if (!panelTexts_) return;
  TStatusBar* bar = Get_Obj();
  for (std::size_t p = 0; p < bar->Panels().size(); ++p) {
    // Starts empty for each panel, so a panel without a line has its text cleared. Deleting a line
    // thus blanks its panel. Panels are counted from 0.
    std::string text;
    valueOf(*panelTexts_, std::to_string(p), text);
    bar->SetPanelText(static_cast<int>(p), text);
  }
}

void TStatusBarView::applySizes() {
  if (!panelSizes_) return;
  TStatusBar* bar = Get_Obj();
  for (std::size_t p = 0; p < bar->Panels().size(); ++p) {
    // Unlike the texts, a panel without a line keeps the width it has.
    std::string width;
    if (valueOf(*panelSizes_, std::to_string(p), width))
      bar->Panels()[p].Width = std::max(0, toSize(width, "Ширина панели", kMaxPanelWidth));
  }
  // The widths are written straight into the panel fields, so the bar has to be told about the
  // change afterwards.
  bar->update();
}

Ptr<IList> TStatusBarView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  if (!Get_Control()) return list;
  AddPropRow(list.get(), "ЧислоПанелей", pkInteger, Get_PropValue("ЧислоПанелей"));
  // Texts and sizes are listed once they have been written; until then they have no lines to show.
  if (panelTexts_) AddPropRow(list.get(), "ТекстПанелей", pkString, Get_PropValue("ТекстПанелей"));
  if (panelSizes_) AddPropRow(list.get(), "РазмерыПанелей", pkString, Get_PropValue("РазмерыПанелей"));
  return list;
}

// ---------------------------------------------------------------------------
// Grid tool button

namespace {
const TNameTable kGridButtonProps = {{"Грид", "CoolGrid"},
                                     {"ФункцияКнопки", "ToolKind"},
                                     {"Датасет", "Dataset"},
                                     {"ЕстьИзменения", "UpdatesPending"}};
// The position is the key of CreateDelegateForEvent: 0 is the click, 1 to 6 pick a handler member,
// 7 is the after-save event. A change of order connects names to the wrong events.
const std::vector<std::string> kGridButtonEvents = {
    "Клик",           "ДоСохраненияДанных", "ДоПринятияИзменений", "ДоОтменыИзменений", "ПослеОтменыИзменений",
    "АварийнаяЗагрузка", "АварийноеСохранение", "ПослеСохраненияДанных"};

// A dataset given as an interface value; nil for Null or empty.
Ptr<TStaticSet> dataSetOf(const Variant& value, const char* viewClass) {
  // Null and empty both mean "no dataset" and give nil, which is how a property is cleared.
  // Anything else must be an interface value holding a TStaticSet, or the call throws with the
  // name of the view class.
  if (value.IsNull() || value.IsEmpty()) return nullptr;
  if (!value.IsInterface())
    throw EBaseException(viewClass, "Set_PropValue", "набор данных передаётся объектом, а не числом");
  auto ds = Ptr<TStaticSet>(dynamic_cast<TStaticSet*>(value.AsInterface().get()));
  if (!ds) throw EBaseException(viewClass, "Set_PropValue", "объект не является набором данных");
  return ds;
}
}  // namespace

TGridToolButton* TGridToolButtonView::Get_Obj() { return ViewControlAs<TGridToolButton>(this, "TGridToolButtonView"); }

void TGridToolButtonView::Init() {
  TControlView::Init();
  updatesPending_ = false;
}

void TGridToolButtonView::DoFinalize() {
  hooks_.RestoreAll();
  TControlView::DoFinalize();
}

std::vector<std::string> TGridToolButtonView::EventNames() { return kGridButtonEvents; }

// The hook on the button is set when the delegate is created, not when the view is, so an event
// nobody asked for keeps its original handler.
Ptr<IControllerDelegate> TGridToolButtonView::CreateDelegateForEvent(const std::string& eventName) {
  int at = -1;
  for (std::size_t i = 0; i < kGridButtonEvents.size(); ++i)
    if (SameText(eventName, kGridButtonEvents[i])) at = static_cast<int>(i);
  if (at < 0) return TControlView::CreateDelegateForEvent(eventName);
  TGridToolButton* b = Get_Obj();
  if (at == 7) {
    auto d = Make<TGridButtonEventWrapper>(eventName, 1);
    // The handler holds its own reference, which keeps the delegate alive for as long as the
    // button may call it.
    Ptr<TGridButtonEventWrapper> self = d;
    // The after-save event is handled apart because its handler has another signature: it also
    // receives the failure flag, which goes into the bag as "ФлагСбоя".
    hooks_.Replace<TGridToolButton, std::function<void(TControl*, bool)>>(
        b, &TGridToolButton::OnAfterSave, [self](TControl* sender, bool failed) {
          Ptr<IParamValues> bag = NewParams();
          bag->Set_Value("Объект", refOf(sender));
          bag->SetAsBoolean("ФлагСбоя", failed);
          self->Perform(bag.get());
        });
    return d;
  }
  if (at == 0) return HookStdEvent(eventName, ceClick);
  auto d = Make<TControllerDelegate>(eventName, 1);
  Ptr<TControllerDelegate> self = d;
  // One handler body serves the six plain events. The sender goes in under two names, and "Event"
  // tells a listener shared between events which of them it was called for.
  TNotifyEvent h = [self](TControl* sender) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Sender", refOf(sender));
    bag->Set_Value("Объект", refOf(sender));
    bag->SetAsString("Event", self->Get_EventName());
    self->Perform(bag.get());
  };
  // A pointer to member lets the switch choose the event while the hook is set in one place below.
  TNotifyEvent TGridToolButton::*member = nullptr;
  switch (at) {
    case 1: member = &TGridToolButton::OnBeforeSave; break;
    case 2: member = &TGridToolButton::OnBeforeApply; break;
    case 3: member = &TGridToolButton::OnBeforeCancel; break;
    case 4: member = &TGridToolButton::OnAfterCancel; break;
    case 5: member = &TGridToolButton::OnEmergencyLoad; break;
    default: member = &TGridToolButton::OnEmergencySave; break;
  }
  hooks_.Replace<TGridToolButton, TNotifyEvent>(b, member, h);
  return d;
}

int TGridToolButtonView::MapPropName(const std::string& name) {
  const int i = lookup(kGridButtonProps, name);
  return i >= 0 ? kOwnBase + i : TControlView::MapPropName(name);
}

Variant TGridToolButtonView::Get_PropValue(const std::string& name) {
  const int i = lookup(kGridButtonProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  TGridToolButton* b = Get_Obj();
  switch (i) {
    case 0: return Variant(refOf(b->Grid));
    case 1: return Variant(static_cast<int>(b->Command));
    // Of the linked datasets just the first is seen through this property; an empty list reads as
    // Null.
    case 2: return b->LinkedDataSets.empty() ? Variant::Null() : Variant(b->LinkedDataSets.front());
    default: return Variant(updatesPending_);
  }
}

void TGridToolButtonView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookup(kGridButtonProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TGridToolButton* b = Get_Obj();
  switch (i) {
    case 0: {
      // The grid is given as its view, not as the control: the value must offer IViewControl, and
      // the control behind it must be a TCoolGrid. Both are checked before the button is changed.
      auto vc = Query<IViewControl>(value.AsInterface());
      if (!vc) throw EBaseException("TGridToolButtonView", "Set_PropValue", "Interface not supported");
      auto* grid = dynamic_cast<TCoolGrid*>(vc->Get_Control());
      if (!grid) throw EBaseException("TGridToolButtonView", "Set_PropValue", "Invalid class typecast");
      b->Grid = grid;
      break;
    }
    case 1: b->Command = static_cast<TGridCommand>(value.AsInt()); break;
    case 2: {
      Ptr<TStaticSet> ds = dataSetOf(value, "TGridToolButtonView");
      // Replaces the first linked dataset and leaves further ones alone. The list gets its first
      // entry even when the value is Null, so a nil entry can stand there.
      if (b->LinkedDataSets.empty()) b->LinkedDataSets.push_back(ds);
      else b->LinkedDataSets.front() = ds;
      break;
    }
    default:
      // The view keeps a copy and passes it on to the button; Get_PropValue and EnumProps answer
      // from the copy.
      updatesPending_ = value.AsBool();
      b->UpdatesPending = updatesPending_;
      break;
  }
}

Ptr<IList> TGridToolButtonView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  if (!Get_Control()) return list;
  AddPropRow(list.get(), "ЕстьИзменения", pkBoolean, Variant(updatesPending_));
  AddPropRow(list.get(), "Грид", pkObject, Get_PropValue("Грид"));
  return list;
}

// ---------------------------------------------------------------------------
// Data navigator

namespace {
// The last row has no Russian name. lookup would match an empty name to it, which is why the
// property methods sort out empty names before the search.
const TNameTable kNavigatorProps = {{"ПлоскиеКнопки", "Flat"},
                                    {"РазрешенПоУмолчанию", "Enabled"},
                                    {"РазрешенныеКнопки", "EnabledButtons"},
                                    {"ЗапрещенныеКнопки", "DisabledButtons"},
                                    {"Кнопки", "VisibleButtons"},
                                    {"", "Dataset"}};
}  // namespace

TDBNavigatorView::TDBNavigatorView(TControl* control, bool owning) : TControlView(control, owning) {}

TDBNavigatorView::~TDBNavigatorView() {
  // dataSource_ exists once the dataset property has been written, so a navigator that never got a
  // dataset from this view is left alone. Otherwise it is cut loose from the dataset before the
  // view drops its reference.
  if (auto* nav = dynamic_cast<TDBNavigatorEx*>(Get_Control()); nav && dataSource_) nav->SetDataSet(nullptr);
}

TDBNavigatorEx* TDBNavigatorView::Get_Obj() { return ViewControlAs<TDBNavigatorEx>(this, "TDBNavigatorView"); }

TDataSource* TDBNavigatorView::dataSource() {
  // Made on first use; the view owns it and hands out a plain pointer.
  if (!dataSource_) dataSource_ = std::make_unique<TDataSource>();
  return dataSource_.get();
}

int TDBNavigatorView::MapPropName(const std::string& name) {
  const int i = name.empty() ? -1 : lookup(kNavigatorProps, name);
  return i >= 0 ? kOwnBase + i : TControlView::MapPropName(name);
}

Variant TDBNavigatorView::Get_PropValue(const std::string& name) {
  const int i = name.empty() ? -1 : lookup(kNavigatorProps, name);
  // Row 1, "РазрешенПоУмолчанию", has an id of its own in MapPropName, but its value is read and
  // written by the base view.
  if (i < 0 || i == 1) return TControlView::Get_PropValue(name);
  TDBNavigatorEx* nav = Get_Obj();
  switch (i) {
    case 0: return Variant(nav->Flat());
    case 2: return Variant(static_cast<int>(nav->EnabledButtons()));
    case 3: return Variant(static_cast<int>(nav->DisabledButtons()));
    case 4: return Variant(static_cast<int>(nav->VisibleButtons()));
    default: return dataSet_ ? Variant(dataSet_) : Variant::Null();
  }
}

void TDBNavigatorView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = name.empty() ? -1 : lookup(kNavigatorProps, name);
  if (i < 0 || i == 1) return TControlView::Set_PropValue(name, value);
  TDBNavigatorEx* nav = Get_Obj();
  switch (i) {
    case 0: nav->SetFlat(value.AsBool()); break;
    // The button sets are written as words and read back as bit masks: "вначало,вконец" is stored
    // as bits 0 and 3 and reads as 9.
    case 2: nav->SetEnabledButtons(ParseButtonSet(value.AsString())); break;
    case 3: nav->SetDisabledButtons(ParseButtonSet(value.AsString())); break;
    case 4: nav->SetVisibleButtons(ParseButtonSet(value.AsString())); break;
    default:
      // dataSet_ holds the reference that keeps the dataset alive, because the data source and the
      // navigator are given plain pointers. Null unlinks both.
      dataSet_ = dataSetOf(value, "TDBNavigatorView");
      dataSource()->SetDataSet(dataSet_.get());
      nav->SetDataSet(dataSet_.get());
      break;
  }
}

Ptr<IList> TDBNavigatorView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "Dataset", pkObject, Get_PropValue("Dataset"));
  return list;
}

}  // namespace vt
