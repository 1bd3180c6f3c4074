/*
 * Gives controllers access to two inspector controls and their rows through named properties and
 * events. TParamsObjectInspectorView keeps a list of TParamsPropertyAdapter objects, and
 * finalizing one takes its row out of the inspector. TParamsObjectInspectorExView instead hands
 * out a TPropertiesAccessAdapter, which makes a TPropertyAccessAdapter for a row found by name.
 * Both kinds of row adapter keep the row pointer together with its life token and test the token
 * before use. Their CreateDelegateForEvent puts a closure into a handler slot of the row; the
 * closure packs the arguments into a bag, runs the delegate and, for events with an answer, reads
 * it back.
 */
#include "lib/screens/InspectorViews.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/screens/TreeViews.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kDisableLog = "$Платформа.DisableLog";

// Bits is a mask in the edit-style and option tables, but a plain number in the state table, whose
// entries must not be combined: mcsRequired is 9, not a pair of flags.
struct TToken {
  const char* Name;
  unsigned Bits;
};

const TToken kStates[] = {{"mcsUnchecked", 0}, {"mcsChecked", 1},    {"mcsLeftArrow", 2}, {"mcsUpArrow", 3},
                          {"mcsHorizontal", 4}, {"mcsVertical", 5},  {"mcsRightArrow", 6}, {"mcsDownArrow", 7},
                          {"mcsBullet", 8},     {"mcsRequired", 9}, {"mcsCancel", 10}};
const TToken kEditStyles[] = {{"ebsCheck", 1},       {"ebsPickList", 2},  {"ebsEllipsis", 4}, {"ebsUpDown", 8},
                              {"ebsCheckList", 16},  {"ebsAutoSearch", 32}, {"ebsEditList", 64}, {"ebsCalendar", 128},
                              {"ebsColorBox", 256}, {"ebsDrawList", 512}};
const TToken kOptions[] = {{"poUseDefault", 1}, {"poCheckType", 2}, {"poPickListNames", 4},
                           {"poMarkable", 8},   {"poLocked", 16},   {"poAccumulating", 32}};
// The position of a name is the number of its type, so ptMemo is 3. The bound 5 in ParseValueType
// and ValueTypeName must follow the length of this table.
const char* const kValueTypes[] = {"ptString", "ptInteger", "ptFloat", "ptMemo", "ptDate"};

// Writes a token list to a flag set: the tokens that stand enclosed in
// commas in the lower-cased value; a leading "-" removes them.
template <std::size_t N>
unsigned applyTokens(const std::string& value, unsigned current, const TToken (&table)[N]) {
  // Each name is searched together with its commas, so the list needs one at both ends too. With
  // the edit styles and current 2, ",ebsCheck,ebsEllipsis," collects 1 | 4 = 5 and gives 7;
  // "ebsCheck" without commas matches nothing and leaves 2.
  const std::string text = LowerCase(value);
  if (text.empty()) return current;
  unsigned bits = 0;
  for (const TToken& t : table)
    if (text.find("," + LowerCase(t.Name) + ",") != std::string::npos) bits |= t.Bits;
  // The value adds flags or removes them, but does not replace the set: "-,ebsPickList," on 7
  // clears 2 and gives 5. One leading minus governs the whole list. Reading text[0] relies on the
  // test for an empty text above.
  return text[0] == '-' ? current & ~bits : current | bits;
}

// The property names of the row adapters.
int lookupInspectorViews(const std::vector<std::pair<const char*, const char*>>& table, const std::string& name) {
  // The answer is a position in the table, which callers use as the number of a property. The
  // order of a table and the code that tests these numbers must therefore change together.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (SameText(name, table[i].first) || SameText(name, table[i].second)) return static_cast<int>(i);
  return -1;
}

// The position in a name table is added to this base, so "SplitSize", the third entry of the
// panel's table, maps to 2002.
constexpr int kOwnBaseInspectorViews = 2000;

Variant rowValue(TProperty* row) { return ObjectValue(static_cast<TTrackedObject*>(row)); }

// The row of an adapter that the adapter may still reach.
template <class T>
T* liveRow(T* row, const std::weak_ptr<void>& life) {
  // The token, not the pointer, tells whether the row still exists, so the pointer of a freed row
  // is not followed. An adapter made without a row has an empty token, which counts as expired as
  // well.
  return life.expired() ? nullptr : row;
}

[[noreturn]] void rowGone(const char* cls, const char* method) {
  throw EBaseException(cls, method, "строка инспектора уже удалена");
}

// The events of the panel's row adapter, in order.
const std::vector<std::string> kParamsRowEvents = {
    "ПолучитьРезультат", "РаскрытьСписок", "ЗакрытьСписок",    "ПолучитьСостояниеЧек",
    "УстановитьСостояниеЧек", "ПолучитьМетку", "УстановитьМетку", "ПолучитьЗначение",
    "УстановитьЗначение", "РедактироватьПоКлику", "Редактировать"};

// The events of the property access adapter, in order.
const std::vector<std::string> kAccessRowEvents = {
    "ПолучитьРезультат", "РаскрытьСписок",   "ЗакрытьСписок",      "ПолучитьСостояниеЧек",
    "УстановитьСостояниеЧек", "ПолучитьМетку", "УстановитьМетку",    "ПолучитьЗначение",
    "УстановитьЗначение", "РедактироватьПоКлику", "Редактировать", "СвернутьРазвернутьПараметры"};

// The position found here is the case number in the CreateDelegateForEvent switches, so an event
// inserted in the middle of a list shifts the cases after it. The answer -1 sends the name to the
// base class.
int eventIndex(const std::vector<std::string>& events, const std::string& name) {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (SameText(events[i], name)) return static_cast<int>(i);
  return -1;
}

// A new bag is made for each call, so values left by one event do not show up in the next.
Ptr<IParamValues> rowBag(TProperty* row) { return NewParams({{"Объект", rowValue(row)}}); }

}  // namespace

// An unknown or empty token gives 0, the same number as mcsUnchecked, so the result does not show
// whether the token was known.
int ParseState(const std::string& token) {
  for (const TToken& t : kStates)
    if (SameText(token, t.Name)) return static_cast<int>(t.Bits);
  return 0;
}

unsigned ParseEditStyle(const std::string& value, unsigned current) { return applyTokens(value, current, kEditStyles); }

unsigned ParseOptions(const std::string& value, unsigned current) { return applyTokens(value, current, kOptions); }

// Unlike ParseState, this reports an unknown name, with -1, so that the caller can keep the type
// it had.
int ParseValueType(const std::string& token) {
  for (int i = 0; i < 5; ++i)
    if (SameText(token, kValueTypes[i])) return i;
  return -1;
}

// A number outside 0 to 4 gives an empty text instead of reading past the table.
std::string ValueTypeName(int type) { return type >= 0 && type < 5 ? kValueTypes[type] : ""; }

// ---------------------------------------------------------------------------
// TDelegateParamsPropertyEventWrapper

void TDelegateParamsPropertyEventWrapper::Perform(IParamValues* params) {
  // Only the closing of the pick list needs one joint answer from several listeners; the other
  // events go to the base class as they are.
  if (!SameText(Get_EventName(), "ЗакрытьСписок")) return TDirectControllerDelegate::Perform(params);
  // Returning before the bag is touched leaves "Обработано" absent, which the OnCloseUp closure
  // has to allow for.
  if (Get_Disabled()) return;
  params->SetAsBoolean("Обработано", false);
  for (const Ptr<IController>& c : Listeners()) {
    // Each listener gets its own copy, so a value it sets reaches neither the caller nor the next
    // listener; only a true "Обработано" is carried over. With the answers no, yes, no the third
    // copy already starts with true, but its false takes nothing back and the result stays true.
    // An earlier yes does not stop the later listeners.
    Ptr<IParamValues> copy = params->CloneBag();
    c->Perform(copy.get());
    if (copy->CheckValue("Обработано") && !copy->Get_Value("Обработано").IsNull() && copy->AsBoolean("Обработано"))
      params->SetAsBoolean("Обработано", true);
  }
}

// ---------------------------------------------------------------------------
// TParamsPropertyAdapter

TParamsPropertyAdapter::TParamsPropertyAdapter(TParamsProperty* row, IView* owner, const Ptr<IInterface>& model)
    : row_(row), rowLife_(row ? row->LifeToken() : std::weak_ptr<void>()), owner_(owner),
      model_(Query<IParamBase>(model)) {
  // The identifying name of a row is its Tab, which becomes the object name here; Name holds the
  // caption.
  if (row) Set_ObjectName(row->Tab);
}

// Because of this call, releasing the last reference to an adapter also takes its row out of the
// inspector.
TParamsPropertyAdapter::~TParamsPropertyAdapter() { Finalize(); }

TParamsProperty* TParamsPropertyAdapter::Property() const { return liveRow(row_, rowLife_); }

// The checked way to the row, for methods that have no answer without it: it raises where
// Property() gives nil.
TParamsProperty* TParamsPropertyAdapter::row() const {
  TParamsProperty* r = Property();
  if (!r) rowGone("TParamsPropertyAdapter", "Property");
  return r;
}

void TParamsPropertyAdapter::DoFinalize() {
  valueItems_.Clear();
  // When the row went before the adapter, nothing is removed and only the adapter's own references
  // are dropped.
  if (TParamsProperty* r = Property()) {
    TObjectInspector* insp = r->Owner();
    // Cleared before the removal, so that Property() already answers nil to whatever the removal
    // sets off; r keeps the pointer for the call itself.
    row_ = nullptr;
    if (insp) {
      insp->Properties().Remove(r);
      insp->Refresh();
    }
  }
  row_ = nullptr;
  model_ = nullptr;
  owner_ = nullptr;
  TEventedObject::DoFinalize();
}

int TParamsPropertyAdapter::MapPropName(const std::string& name) {
  if (SameText(name, "Свернуть") || SameText(name, "Collapsed")) return kOwnBaseInspectorViews;
  return TEventedObject::MapPropName(name);
}

Variant TParamsPropertyAdapter::Get_PropValue(const std::string&) { return Variant(); }

void TParamsPropertyAdapter::Set_PropValue(const std::string& name, const Variant& value) {
  if (SameText(name, "Свернуть") || SameText(name, "Collapsed")) return row()->SetCollapsed(value.AsBool());
  TEventedObject::Set_PropValue(name, value);
}

Ptr<IList> TParamsPropertyAdapter::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  // Property() is used rather than row(), so listing does not raise for a row that is gone:
  // "Свернуть" is still listed, with Null as its value.
  TParamsProperty* r = Property();
  AddPropRow(list.get(), "Свернуть", pkBoolean, r ? Variant(r->Collapsed) : Variant::Null());
  return list;
}

Ptr<IList> TParamsPropertyAdapter::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const std::string& n : kParamsRowEvents) AddConnectionPointRow(list.get(), n);
  return list;
}

Ptr<IControllerDelegate> TParamsPropertyAdapter::CreateDelegateForEvent(const std::string& eventName) {
  const int i = eventIndex(kParamsRowEvents, eventName);
  if (i < 0) return TEventedObject::CreateDelegateForEvent(eventName);
  auto d = Make<TDelegateParamsPropertyEventWrapper>(kParamsRowEvents[static_cast<std::size_t>(i)], dkPlain);
  // Without a live row there is no slot to hook, so the connection raises here.
  TParamsProperty* r = row();
  // The row holds the delegate; the delegate holds nothing of the adapter.
  Ptr<IControllerDelegate> self = d;
  // A slot holds one handler, so hooking an event replaces what the row had there. The closures
  // receive the row as p and do not use row_, which DoFinalize sets to nil.
  switch (i) {
    case 0:
      r->OnGetResult = [self](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        // The bag starts with the row's current text, so if no listener changes "Результат" the
        // row gets the same text back.
        bag->SetAsString("Результат", text);
        self->Perform(bag.get());
        text = bag->Get_Value("Результат").AsString();
      };
      break;
    case 1:
      r->OnDropDown = [self](TProperty* p, TPickList* list) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->Set_Value("Список", ObjectValue(static_cast<TTrackedObject*>(list)));
        self->Perform(bag.get());
      };
      break;
    case 2:
      r->OnCloseUp = [self](TProperty* p, TPickList* list, int index) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->Set_Value("Список", ObjectValue(static_cast<TTrackedObject*>(list)));
        bag->SetAsInteger("Индекс", index);
        // The wrapper's Perform gives the listeners copies and writes their joint answer into this
        // bag, where the next statement reads it.
        self->Perform(bag.get());
        // A disabled delegate leaves no answer: not handled.
        return bag->CheckValue("Обработано") && !bag->Get_Value("Обработано").IsNull() && bag->AsBoolean("Обработано");
      };
      break;
    case 3: break;  // the row never asks it; fired by name only
    case 4:
      r->OnSetCheckState = [self](TProperty* p, int state) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsInteger("ИмяПараметра", state);
        self->Perform(bag.get());
      };
      break;
    case 5:
      r->OnGetMark = [self](TProperty* p, bool& mark) {
        Ptr<IParamValues> bag = rowBag(p);
        // The mark makes the same round trip as the text of the result event: the current value
        // goes in, and what the bag holds afterwards goes back through the reference.
        bag->SetAsBoolean("Значение", mark);
        self->Perform(bag.get());
        mark = bag->Get_Value("Значение").AsBool();
      };
      break;
    case 6:
      r->OnSetMark = [self](TProperty* p, bool mark) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsBoolean("Значение", mark);
        self->Perform(bag.get());
      };
      break;
    case 7:
      r->OnGetValue = [self](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsString("Текст", text);
        self->Perform(bag.get());
        text = bag->Get_Value("Текст").AsString();
      };
      break;
    case 8:
      r->OnSetValue = [self](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsString("ИмяПараметра", text);
        self->Perform(bag.get());
      };
      break;
    case 9:
      r->OnButtonClick = [self](TProperty* p) { self->Perform(rowBag(p).get()); };
      break;
    case 10:
      r->OnEdit = [self](TProperty* p) { self->Perform(rowBag(p).get()); };
      break;
  }
  return d;
}

Ptr<IView> TParamsPropertyAdapter::Get_Owner() { return Ptr<IView>(owner_); }
std::string TParamsPropertyAdapter::Get_Caption() { return row()->Name; }
// The caption is written straight into a field, so the inspector is told to refresh here;
// Set_Value, Set_Checked and Set_Index go through setters of the row and add no refresh of their
// own. A row without an owner is changed without one.
void TParamsPropertyAdapter::Set_Caption(const std::string& text) {
  row()->Name = text;
  if (row()->Owner()) row()->Owner()->Refresh();
}
std::string TParamsPropertyAdapter::Get_Name() { return row()->Tab; }
// Tab is also the key of FindParam and RemoveParam, so after a rename they must be given the new
// name. The object name is kept equal to it.
void TParamsPropertyAdapter::Set_Name(const std::string& text) {
  row()->Tab = text;
  Set_ObjectName(text);
}
std::string TParamsPropertyAdapter::Get_Value() { return row()->Value(); }
void TParamsPropertyAdapter::Set_Value(const std::string& text) { row()->SetValue(text); }
bool TParamsPropertyAdapter::Get_Checked() { return row()->Checked(); }
void TParamsPropertyAdapter::Set_Checked(bool v) { row()->SetChecked(v); }
int TParamsPropertyAdapter::Get_CheckState() { return row()->CheckState(); }
void TParamsPropertyAdapter::Set_CheckState(int v) { row()->SetCheckState(v); }
int TParamsPropertyAdapter::Get_Level() { return row()->Level; }
void TParamsPropertyAdapter::Set_Level(int v) {
  row()->Level = v;
  if (row()->Owner()) row()->Owner()->Refresh();
}
std::vector<std::string> TParamsPropertyAdapter::Get_PickList() { return row()->PickItems; }
int TParamsPropertyAdapter::Get_Index() { return row()->Index(); }
void TParamsPropertyAdapter::Set_Index(int v) { row()->SetIndex(v); }
bool TParamsPropertyAdapter::Get_Enabled() { return row()->Enabled; }
void TParamsPropertyAdapter::Set_Enabled(bool v) {
  row()->Enabled = v;
  if (row()->Owner()) row()->Owner()->Refresh();
}

// ---------------------------------------------------------------------------
// TParamsObjectInspectorView

namespace {
// The reading and writing methods test for positions 0 and 1 and take the remaining one as the
// split size, so a new entry needs a branch of its own in both.
const std::vector<std::pair<const char*, const char*>> kPanelProps = {
    {"ТолькоЧтение", "ReadOnly"}, {"Опции", "Options"}, {"РазмерРазделителя", "SplitSize"}};

struct TPanelEvent {
  const char* Name;
  int Kind;  // a control event, or -1: a plain delegate
};
const TPanelEvent kPanelEvents[] = {{"ДвойнойКлик", ceDblClick},
                                    {"НажатиеКнопкиМыши", ceMouseDown},
                                    {"ОтпусканиеКнопкиМыши", ceMouseUp},
                                    {"ПеремещениеМыши", ceMouseMove},
                                    {"ДобавлениеПараметра", -1},
                                    {"ДобавлениеПараметраСлой", -1},
                                    {"ДобавлениеПараметраКлассификатор", -1},
                                    {"ДобавлениеПараметраЦелое", -1},
                                    {"ДобавлениеПараметраДробное", -1},
                                    {"ДобавлениеПараметраСтрока", -1},
                                    {"ДобавлениеПараметраДата", -1},
                                    {"ДобавлениеПараметраФлаг", -1},
                                    {"ДобавлениеПараметраПикЛистРасш", -1},
                                    {"ДобавлениеПараметраФлагРасш", -1},
                                    {"ДобавлениеПараметраПеречисление", -1},
                                    {"УдалениеПараметра", -1}};
}  // namespace

TParamsObjectInspectorView::TParamsObjectInspectorView(TControl* control, bool owning) : TControlView(control, owning) {
  // Choosing a row focuses the inspector, then the row's editor.
  if (auto* insp = dynamic_cast<TParamsObjectInspector*>(control))
    insp->OnSelectProperty = [](TObjectInspector* i, TProperty* p) { i->FocusEditor(p); };
}

// Callers may hold references to the adapters that outlive the view, so the adapters must drop
// their pointer to it first.
TParamsObjectInspectorView::~TParamsObjectInspectorView() { forgetAdapters(); }

TParamsObjectInspector* TParamsObjectInspectorView::Get_Obj() {
  return ViewControlAs<TParamsObjectInspector>(this, "TParamsObjectInspectorView");
}

std::vector<std::string> TParamsObjectInspectorView::EventNames() {
  std::vector<std::string> names = TControlView::EventNames();
  for (const TPanelEvent& e : kPanelEvents) {
    // A name that the base class already lists is skipped, so the panel's table adds no
    // duplicates.
    bool known = false;
    for (const std::string& n : names) known = known || SameText(n, e.Name);
    if (!known) names.push_back(e.Name);
  }
  return names;
}

Ptr<IControllerDelegate> TParamsObjectInspectorView::CreateDelegateForEvent(const std::string& eventName) {
  for (const TPanelEvent& e : kPanelEvents) {
    if (!SameText(eventName, e.Name)) continue;
    // Mouse events are hooked to the control. The entries with -1 get a plain delegate that runs
    // when code fires the event by name, as RemoveParam does with "УдалениеПараметра".
    if (e.Kind >= 0) return HookStdEvent(e.Name, static_cast<TControlEventKind>(e.Kind));
    return Make<TDirectControllerDelegate>(e.Name, dkPlain);
  }
  return TControlView::CreateDelegateForEvent(eventName);
}

int TParamsObjectInspectorView::MapPropName(const std::string& name) {
  const int i = lookupInspectorViews(kPanelProps, name);
  return i >= 0 ? kOwnBaseInspectorViews + i : TControlView::MapPropName(name);
}

Variant TParamsObjectInspectorView::Get_PropValue(const std::string& name) {
  const int i = lookupInspectorViews(kPanelProps, name);
  if (i < 0) return TControlView::Get_PropValue(name);
  // The inspector is fetched only for the panel's own properties; names of the base class have
  // been passed on by now.
  TParamsObjectInspector* insp = Get_Obj();
  if (i == 0) return Variant(insp->ReadOnly());
  if (i == 1) return Variant(static_cast<int>(insp->Options()));
  return Variant(insp->SplitSize());
}

void TParamsObjectInspectorView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupInspectorViews(kPanelProps, name);
  if (i < 0) return TControlView::Set_PropValue(name, value);
  TParamsObjectInspector* insp = Get_Obj();
  if (i == 0) insp->SetReadOnly(value.AsBool());
  else if (i == 1) insp->SetOptions(static_cast<unsigned>(value.AsInt()));
  else insp->SetSplitSize(value.AsInt());
}

Ptr<IList> TParamsObjectInspectorView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  // Without a control the properties are still listed, but with Null, because reading them goes
  // through the inspector.
  const bool alive = Get_Control() != nullptr;
  AddPropRow(list.get(), "ТолькоЧтение", pkBoolean, alive ? Get_PropValue("ReadOnly") : Variant::Null());
  AddPropRow(list.get(), "Опции", pkInteger, alive ? Get_PropValue("Options") : Variant::Null());
  AddPropRow(list.get(), "РазмерРазделителя", pkInteger, alive ? Get_PropValue("SplitSize") : Variant::Null());
  return list;
}

Ptr<IList> TParamsObjectInspectorView::CreateAdaptersList() { return Make<TArrayList>(); }

// The list is made on the first call and then kept. Code that must not create one on the way out,
// such as forgetAdapters, reads adapters_ directly.
Ptr<IList> TParamsObjectInspectorView::adapters() {
  if (!adapters_) adapters_ = CreateAdaptersList();
  return adapters_;
}

// The adapter goes into this view's list even when another view becomes its owner, which is why
// forgetAdapters has to ask each adapter whom it belongs to.
Ptr<IParamsPropertyItf> TParamsObjectInspectorView::AddParamtoList(TParamsProperty* row, const Ptr<IInterface>& model,
                                                                 const Ptr<IInterface>& ownerView) {
  auto owner = Query<IView>(ownerView);
  // The given view counts as owner only if it is also the view of a control. Otherwise, and when
  // none is given, the panel itself takes the part.
  if (!Query<IViewControl>(ownerView)) owner = nullptr;
  auto adapter = Make<TParamsPropertyAdapter>(row, owner ? owner.get() : static_cast<IView*>(this), model);
  Ptr<IParamsPropertyItf> itf = adapter;
  if (adapters()->Add(Variant(itf)) < 0)
    throw EBaseException("TParamsObjectInspectorView", "AddParamtoList",
                         "AddParamtoList: не могу добавить параметр в список" + adapter->Get_Name());
  return itf;
}

// Names are compared exactly, and the first match in list order wins, so of two rows with the same
// name only the earlier one is found. Entries that are not parameter adapters are passed over.
Ptr<IParamsPropertyItf> TParamsObjectInspectorView::FindParam(const std::string& name) {
  Ptr<IList> list = adapters();
  for (int i = 0; i < list->Count(); ++i) {
    auto a = list->Get(i).AsItf<IParamsPropertyItf>();
    if (a && a->Get_Name() == name) return a;
  }
  return nullptr;
}

bool TParamsObjectInspectorView::RemoveParam(const std::string& name) {
  Ptr<IList> list = adapters();
  for (int i = 0; i < list->Count(); ++i) {
    auto a = list->Get(i).AsItf<IParamsPropertyItf>();
    if (!a || !SameText(a->Get_Name(), name)) continue;
    // The event runs before anything is taken apart, so listeners can still read the row through
    // the adapter in "Параметр".
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(a)}});
    FireEvent("УдалениеПараметра", bag.get());
    // Drops the bag's reference to the adapter before the adapter is finalized; a still holds it
    // until the return.
    bag = nullptr;
    a->Finalize();
    // The position is looked up again because a listener of the event may have changed the list,
    // leaving i out of date. The method ends after one removal, so a second row of the same name
    // needs another call.
    list->Delete(list->IndexOf(Variant(a)));
    return true;
  }
  return false;
}

void TParamsObjectInspectorView::forgetAdapters() {
  if (!adapters_) return;
  // Adapters that belong to another view keep their owner; only the ones pointing to this view are
  // changed.
  for (int i = 0; i < adapters_->Count(); ++i)
    if (auto a = adapters_->Get(i).AsItf<IParamsPropertyItf>())
      if (auto* own = dynamic_cast<TParamsPropertyAdapter*>(a.get()))
        if (own->OwnedBy(static_cast<IView*>(this))) own->ForgetOwner();
}

void TParamsObjectInspectorView::DoFinalize() {
  // Comes before the clearing, since an adapter that is also held elsewhere survives it and could
  // no longer be reached through the list.
  forgetAdapters();
  // Adapters held by the list alone are destroyed here, and their destructors take the rows out of
  // the inspector. This therefore has to run before the base class finalizes the view.
  if (adapters_) adapters_->Clear();
  // The constructor put this handler on the control, which may live longer than the view, so it is
  // taken off again. The cast also covers a control that is already gone.
  if (auto* insp = dynamic_cast<TParamsObjectInspector*>(Get_Control())) insp->OnSelectProperty = nullptr;
  TControlView::DoFinalize();
}

// ---------------------------------------------------------------------------
// TPropertiesAccessAdapter

TPropertiesAccessAdapter::TPropertiesAccessAdapter(TParamsObjectInspectorEx* inspector)
    : inspector_(inspector ? inspector->Widget() : nullptr) {}

// The control is looked up from its widget on each call instead of being kept as a pointer. Nil
// means that the inspector is gone or is of another class, and callers test for it.
TParamsObjectInspectorEx* TPropertiesAccessAdapter::Inspector() const {
  return dynamic_cast<TParamsObjectInspectorEx*>(TControl::ExactOf(inspector_.data()));
}

// The property name is the Tab of a row. Null stands both for a name without a row and for an
// inspector that is gone.
Variant TPropertiesAccessAdapter::Get_PropValue(const std::string& name) {
  TParamsObjectInspectorEx* insp = Inspector();
  TParamsProperty* row = insp ? insp->Properties().FindByTab(name) : nullptr;
  if (!row) return Variant::Null();
  // Each reading makes a new adapter. It is made with owning false, so releasing it leaves the row
  // in the inspector.
  return Variant(Ptr<IInterface>(Make<TPropertyAccessAdapter>(row, false)));
}

Ptr<IList> TPropertiesAccessAdapter::EnumProps() {
  Ptr<IList> list = TBaseObject::EnumProps();
  if (TParamsObjectInspectorEx* insp = Inspector())
    for (int i = 0; i < insp->Properties().Count(); ++i) {
      TParamsProperty* row = insp->Properties().Items(i);
      // The list carries the row objects themselves, whereas Get_PropValue wraps a row in an
      // adapter.
      AddPropRow(list.get(), row->Tab, pkObject, rowValue(row));
    }
  return list;
}

// ---------------------------------------------------------------------------
// TPropertyAccessAdapter

namespace {
// The values are positions in kAccessProps, so both must keep the same order. For example,
// apEditMask is 10, and "EditMask" maps to 2010.
enum TAccessProp : int {
  apCaption, apName, apValue, apLevel, apPickList, apPosition, apEnabled, apChecked, apCheckState, apCollapsed,
  apEditMask, apEditStyle, apMultiCheckSet, apOptions, apReadOnly, apValueType, apInspector, apSelf,
};
const std::vector<std::pair<const char*, const char*>> kAccessProps = {
    {"Заголовок", "Caption"},     {"Имя", "Name"},
    {"Значение", "Value"},        {"Уровень", "Level"},
    {"ВыпадающийСписок", "PickList"}, {"Позиция", "Position"},
    {"Разрешен", "Enabled"},      {"Установлен", "Checked"},
    {"СостояниеМетки", "CheckState"}, {"Свернутый", "Collapsed"},
    {"Маска", "EditMask"},        {"СтильРедактирования", "EditStyle"},
    {"ХзЧтоЭто!!!", "MultiCheckSet"}, {"Опции", "Options"},
    {"Редактируемость", "ReadOnly"}, {"ТипЗначения", "ValueType"},
    {"Инспектор", "Inspector"},   {"Себя", "Self"}};

}  // namespace

// The inspector's widget is remembered apart from the row, so the destructor can reach the
// inspector without going through a row that may be gone.
TPropertyAccessAdapter::TPropertyAccessAdapter(TParamsProperty* row, bool owning)
    : row_(row), rowLife_(row ? row->LifeToken() : std::weak_ptr<void>()),
      inspector_(row && row->Owner() ? row->Owner()->Widget() : nullptr), owning_(owning) {
  if (row) Set_ObjectName(row->Tab);
}

// Only an owning adapter removes its row, and only while the life token says that the row still
// exists; a row removed by someone else is left alone.
TPropertyAccessAdapter::~TPropertyAccessAdapter() {
  // The row goes without the inspector's selection handler running.
  auto* insp = dynamic_cast<TObjectInspector*>(TControl::ExactOf(inspector_.data()));
  std::function<void(TObjectInspector*, TProperty*)> handler;
  // The exchange saves the handler and empties the slot in one step, so a selection change caused
  // by the removal finds nothing to call. The handler is put back at the end.
  if (insp) handler = std::exchange(insp->OnSelectProperty, nullptr);
  // An exception leaving a destructor would end the program. Swallowing it here also lets the code
  // go on to restore the selection handler.
  try {
    if (owning_)
      if (TParamsProperty* r = Property()) {
        if (insp) {
          insp->Properties().Remove(r);
          insp->Refresh();
        }
      }
  } catch (...) {
  }
  if (insp) insp->OnSelectProperty = std::move(handler);
}

TParamsProperty* TPropertyAccessAdapter::Property() const { return liveRow(row_, rowLife_); }

int TPropertyAccessAdapter::MapPropName(const std::string& name) {
  const int i = lookupInspectorViews(kAccessProps, name);
  return i >= 0 ? kOwnBaseInspectorViews + i : TEventedObject::MapPropName(name);
}

Variant TPropertyAccessAdapter::Get_PropValue(const std::string& name) {
  const int i = lookupInspectorViews(kAccessProps, name);
  // These four properties and unknown names (-1) go to the base class before the row is looked up,
  // so reading them does not raise the error for a deleted row.
  switch (i) {
    case apEditStyle:
    case apMultiCheckSet:
    case apOptions:
    case apValueType:
    case -1: return TEventedObject::Get_PropValue(name);
    default: break;
  }
  TParamsProperty* r = Property();
  if (!r) rowGone("TPropertyAccessAdapter", "Get_PropValue");
  switch (i) {
    case apCaption: return Variant(r->Name);
    case apName: return Variant(r->Tab);
    case apValue: return Variant(r->Value());
    case apLevel: return Variant(r->Level);
    // The choices travel as one text in comma form, which Set_PropValue splits into items again.
    case apPickList: return Variant(StringsToCommaText(r->PickItems));
    case apPosition: return Variant(r->Index());
    case apEnabled: return Variant(r->Enabled);
    case apChecked: return Variant(r->Checked());
    case apCheckState: return Variant(r->CheckState());
    case apCollapsed: return Variant(r->Collapsed);
    case apEditMask: return Variant(r->EditMask);
    // The read-only state, as the property list reports it.
    case apReadOnly: return Variant(r->ReadOnly);
    case apInspector: return ObjectValue(r->Owner());
    case apSelf: return rowValue(r);
    default: return TEventedObject::Get_PropValue(name);
  }
}

void TPropertyAccessAdapter::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = lookupInspectorViews(kAccessProps, name);
  // The inspector and the row itself cannot be assigned here; these two go to the base class
  // together with the unknown names.
  if (i < 0 || i == apInspector || i == apSelf) return TEventedObject::Set_PropValue(name, value);
  // Accepted and ignored before the row is looked up, so this assignment does not raise even when
  // the row is gone.
  if (i == apMultiCheckSet) return;
  TParamsProperty* r = Property();
  if (!r) rowGone("TPropertyAccessAdapter", "Set_PropValue");
  TObjectInspector* insp = r->Owner();
  // Branches that write a field leave by break and reach the refresh after the switch; those that
  // call a setter of the row return without it. A new branch that writes a field directly should
  // use break.
  switch (i) {
    case apCaption: r->Name = value.AsString(); break;
    case apName: r->Tab = value.AsString(); break;
    case apValue: r->SetValue(value.AsString()); return;
    case apLevel: r->Level = value.AsInt(); break;
    case apPickList: r->PickItems = CommaTextToStrings(value.AsString()); break;
    case apPosition: r->SetIndex(value.AsInt()); return;
    case apEnabled: r->Enabled = value.AsBool(); break;
    case apChecked: r->SetChecked(value.AsBool()); return;
    // Writing takes a token, while reading gives a number: "mcsCancel" sets state 10. Null and
    // unknown tokens set 0.
    case apCheckState: r->SetCheckState(ParseState(value.IsNull() ? "" : value.AsString())); return;
    case apCollapsed: r->SetCollapsed(value.AsBool()); return;
    case apEditMask: r->EditMask = value.AsString(); break;
    // Null becomes an empty text, which applyTokens treats as no change. Flags are cleared by a
    // list with a leading minus, not by an empty value.
    case apEditStyle: r->EditStyle = ParseEditStyle(value.IsNull() ? "" : value.AsString(), r->EditStyle); break;
    case apOptions: r->Options = ParseOptions(value.IsNull() ? "" : value.AsString(), r->Options); break;
    case apReadOnly: r->ReadOnly = value.AsBool(); break;
    case apValueType:
      // An unknown type name gives -1 and leaves the kind as it was. The test is t >= 0 because 0,
      // ptString, is a valid type.
      if (int t = ParseValueType(value.IsNull() ? "" : value.AsString()); t >= 0) r->ValueKind = t;
      break;
    default: break;
  }
  if (insp) insp->Refresh();
}

Ptr<IList> TPropertyAccessAdapter::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  TParamsProperty* r = Property();
  // A deleted row is no error when listing: the caller gets the base class's properties alone,
  // where reading a single one would raise.
  if (!r) return list;
  AddPropRow(list.get(), "Заголовок", pkString, Variant(r->Name));
  AddPropRow(list.get(), "Имя", pkString, Variant(r->Tab));
  AddPropRow(list.get(), "Значение", pkString, Variant(r->Value()));
  AddPropRow(list.get(), "Уровень", pkInteger, Variant(r->Level));
  AddPropRow(list.get(), "ВыпадающийСписок", pkString, Variant(StringsToCommaText(r->PickItems)));
  AddPropRow(list.get(), "Позиция", pkInteger, Variant(r->Index()));
  AddPropRow(list.get(), "Разрешен", pkBoolean, Variant(r->Enabled));
  AddPropRow(list.get(), "Установлен", pkBoolean, Variant(r->Checked()));
  AddPropRow(list.get(), "Свернутый", pkBoolean, Variant(r->Collapsed));
  AddPropRow(list.get(), "Маска", pkString, Variant(r->EditMask));
  AddPropRow(list.get(), "Редактируемость", pkBoolean, Variant(r->ReadOnly));
  AddPropRow(list.get(), "ТипЗначения", pkString, Variant(ValueTypeName(r->ValueKind)));
  AddPropRow(list.get(), "Себя", pkObject, rowValue(r));
  return list;
}

Ptr<IList> TPropertyAccessAdapter::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const std::string& n : kAccessRowEvents) AddConnectionPointRow(list.get(), n);
  return list;
}

// Hooks the row in the same way as TParamsPropertyAdapter does, but some bag keys differ: a check
// state is under "Состояние" and a mark under "ПроверяемоеЗначение". A controller has to use the
// keys of the adapter it is connected to.
Ptr<IControllerDelegate> TPropertyAccessAdapter::CreateDelegateForEvent(const std::string& eventName) {
  const int i = eventIndex(kAccessRowEvents, eventName);
  if (i < 0) return TEventedObject::CreateDelegateForEvent(eventName);
  TParamsProperty* r = Property();
  if (!r) rowGone("TPropertyAccessAdapter", "CreateDelegateForEvent");
  auto d = Make<TDelegatePropertyEventWrapper>(kAccessRowEvents[static_cast<std::size_t>(i)], dkPlain);
  Ptr<IControllerDelegate> self = d;
  // Puts the log flag into the bags of the check-state and text queries while the log level is
  // below 5: level 4 sets it, level 5 does not.
  auto quiet = [](IParamValues* bag) {
    if (LayerLogLevel() < 5) bag->SetAsBoolean(kDisableLog, true);
  };
  switch (i) {
    case 0:
      r->OnGetResult = [self](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsString("Результат", text);
        self->Perform(bag.get());
        text = bag->Get_Value("Результат").AsString();
      };
      break;
    case 1:
      r->OnDropDown = [self](TProperty* p, TPickList* list) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->Set_Value("Список", ObjectValue(static_cast<TTrackedObject*>(list)));
        self->Perform(bag.get());
      };
      break;
    case 2:
      r->OnCloseUp = [self](TProperty* p, TPickList* list, int index) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->Set_Value("Список", ObjectValue(static_cast<TTrackedObject*>(list)));
        bag->SetAsInteger("Индекс", index);
        // Set beforehand, so the key exists even when no listener answers. The return below
        // therefore needs no CheckValue, only the test for Null.
        bag->SetAsBoolean("Обработано", false);
        self->Perform(bag.get());
        return !bag->Get_Value("Обработано").IsNull() && bag->AsBoolean("Обработано");
      };
      break;
    case 3:
      r->OnGetCheckState = [self, quiet](TProperty* p, int& state) {
        Ptr<IParamValues> bag = rowBag(p);
        // The state the row passes in is the default: a bag that no listener changes hands the
        // same number back.
        bag->SetAsInteger("Состояние", state);
        quiet(bag.get());
        self->Perform(bag.get());
        state = bag->Get_Value("Состояние").AsInt();
      };
      break;
    case 4:
      r->OnSetCheckState = [self](TProperty* p, int state) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsInteger("Состояние", state);
        self->Perform(bag.get());
      };
      break;
    case 5:
      r->OnGetMark = [self](TProperty* p, bool& mark) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsBoolean("ПроверяемоеЗначение", mark);
        self->Perform(bag.get());
        mark = bag->Get_Value("ПроверяемоеЗначение").AsBool();
      };
      break;
    case 6:
      r->OnSetMark = [self](TProperty* p, bool mark) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsBoolean("ПроверяемоеЗначение", mark);
        self->Perform(bag.get());
      };
      break;
    case 7:
      r->OnGetValue = [self, quiet](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsString("Текст", text);
        quiet(bag.get());
        self->Perform(bag.get());
        text = bag->Get_Value("Текст").AsString();
      };
      break;
    case 8:
      r->OnSetValue = [self](TProperty* p, std::string& text) {
        Ptr<IParamValues> bag = rowBag(p);
        bag->SetAsString("Текст", text);
        self->Perform(bag.get());
        // The text is a reference, so a listener can correct the value being set, and the row goes
        // on with what the bag holds now.
        text = bag->Get_Value("Текст").AsString();
      };
      break;
    case 9:
      r->OnButtonClick = [self](TProperty* p) { self->Perform(rowBag(p).get()); };
      break;
    case 10:
      r->OnEdit = [self](TProperty* p) { self->Perform(rowBag(p).get()); };
      break;
    case 11:
      r->OnCollapse = [self](TProperty* p, int kind) {
        // Controllers hear only of kind 2; any other kind ends here, before the inspector's update
        // is begun.
        if (kind != 2) return;
        TObjectInspector* insp = p->Owner();
        // BeginUpdate and EndUpdate must stay paired. If a listener raises, the catch ends the
        // update and passes the error on; without it the inspector would stay in its update state.
        // The owner is read once, so both calls reach the same inspector.
        if (insp) insp->BeginUpdate();
        try {
          self->Perform(rowBag(p).get());
        } catch (...) {
          if (insp) insp->EndUpdate();
          throw;
        }
        if (insp) insp->EndUpdate();
      };
      break;
  }
  return d;
}

// ---------------------------------------------------------------------------
// TParamsObjectInspectorExView

TParamsObjectInspectorExView::TParamsObjectInspectorExView(TControl* control, bool owning)
    : TControlView(control, owning) {
  // Choosing a row focuses its editor.
  if (auto* insp = dynamic_cast<TParamsObjectInspectorEx*>(control))
    insp->OnSelectProperty = [](TObjectInspector* i, TProperty* p) { i->FocusEditor(p); };
}

TParamsObjectInspectorEx* TParamsObjectInspectorExView::Get_Obj() {
  return ViewControlAs<TParamsObjectInspectorEx>(this, "TParamsObjectInspectorExView");
}

int TParamsObjectInspectorExView::MapPropName(const std::string& name) {
  if (SameText(name, "Параметры") || SameText(name, "Properties")) return kOwnBaseInspectorViews;
  return TControlView::MapPropName(name);
}

Variant TParamsObjectInspectorExView::Get_PropValue(const std::string& name) {
  if (!SameText(name, "Параметры") && !SameText(name, "Properties")) return TControlView::Get_PropValue(name);
  // Made on the first reading and then reused, so all readers of "Параметры" share one adapter.
  // EnumProps asks for it only while there is a control, and otherwise lists Null.
  if (!propertiesAdapter_) propertiesAdapter_ = Make<TPropertiesAccessAdapter>(Get_Obj());
  return Variant(Ptr<IInterface>(propertiesAdapter_));
}

Ptr<IList> TParamsObjectInspectorExView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "Параметры", pkInterface, Get_Control() ? Get_PropValue("Параметры") : Variant::Null());
  return list;
}

void TParamsObjectInspectorExView::DoFinalize() {
  // Only the view's reference is dropped. A caller may still hold the adapter, which looks the
  // inspector up anew each time and gives Null for its rows when it finds none.
  propertiesAdapter_ = nullptr;
  // Takes the constructor's selection handler off, because the control may go on living without
  // this view.
  if (auto* insp = dynamic_cast<TParamsObjectInspectorEx*>(Get_Control())) insp->OnSelectProperty = nullptr;
  TControlView::DoFinalize();
}

}  // namespace vt
