/*
 * Exposes two tree controls to controllers by names: events, properties and property lists. When
 * an event is connected, CreateDelegateForEvent builds a delegate, puts a callback on the control
 * and keeps an undo for it. The callback packs the control's arguments into a bag, runs the
 * delegate and, where the control expects an answer, copies it back. Property access maps a
 * Russian or English name to a position, and names that are not the view's own go to TControlView.
 * The undos run when the view is finalized or destroyed.
 */
#include "lib/screens/TreeViews.h"

#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {


constexpr const char* kAllow = "РазрешитьДействие";
constexpr const char* kText = "Текст";

// A bag without an answer (a disabled delegate) allows.
bool allowed(IParamValues* bag) {
  const Variant v = bag->Get_Value(kAllow);
  // Only a value that reads as false refuses; a missing, empty or null answer allows.
  return !bag->CheckValue(kAllow) || v.IsEmpty() || v.IsNull() || v.AsBool();
}

Ptr<IParamValues> treeBag(TControl* sender, TTreeView::TTreeNode* node) {
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Объект", ObjectValue(sender));
  bag->Set_Value("Узел", ObjectValue(node));
  return bag;
}

// The position found is what the switch and kTreeStdEvents use to identify an event; -1 means the
// name is not in the table.
int indexOfName(const char* const* names, std::size_t count, const std::string& name) {
  for (std::size_t i = 0; i < count; ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Delegates

void TStdTreeViewEventWrapper::Perform(IParamValues* params) {
  // A disabled delegate leaves the bag untouched, so no answer appears in it and allowed() permits
  // the action.
  if (Get_Disabled() || !params) return;
  // The round starts from consent, and after that only false is ever written. If the first
  // listener refuses and the second writes true, params keeps false.
  params->Set_Value(kAllow, Variant(true));
  for (const Ptr<IController>& listener : Listeners()) {
    // Listeners write into their own copy, and only the two keys handled below are carried back to
    // params.
    Ptr<IParamValues> copy = params->CloneBag();
    listener->Perform(copy.get());
    if (copy->CheckValue(kAllow)) {
      const Variant v = copy->Get_Value(kAllow);
      if (!v.IsEmpty() && !v.IsNull() && !v.AsBool()) params->Set_Value(kAllow, Variant(false));
    }
    // Written back at once, so the next listener's copy already holds this text and the last
    // writer wins.
    if (copy->CheckValue(kText)) params->Set_Value(kText, Variant(copy->Get_Value(kText).AsString()));
  }
}

// ---------------------------------------------------------------------------
// TOwnEventsView

TOwnEventsView::~TOwnEventsView() { unhookAll(); }

void TOwnEventsView::DoFinalize() {
  // Hooks come off before the base class finalizes, while the view is still whole. The destructor
  // repeats the call, which then finds an empty list.
  unhookAll();
  TControlView::DoFinalize();
}

void TOwnEventsView::unhookAll() {
  // The list is taken out and emptied before the undos run, so each one runs once even if an undo
  // leads back here.
  auto undo = std::move(unhooks_);
  unhooks_.clear();
  for (auto& u : undo) u();
}

// ---------------------------------------------------------------------------
// Block tree

namespace {
// Both name arrays must keep the same order, because a position in either gives the same property
// number and selects the branch in the getter and setter.
const char* const kBlockProps[] = {"ВысотаБлоков", "ТекущийБлок"};
const char* const kBlockPropsEn[] = {"BlockHeight", "Selected"};
}  // namespace

TBlockTree* TBlockTreeView::Get_Obj() { return ViewControlAs<TBlockTree>(this, "TBlockTreeView"); }

std::vector<std::string> TBlockTreeView::EventNames() {
  return {"Клик", "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши", "ПеремещениеМыши"};
}

Ptr<IControllerDelegate> TBlockTreeView::CreateDelegateForEvent(const std::string& eventName) {
  // Only the click is hooked here; the mouse events listed in EventNames are left to the base
  // class.
  if (!SameText(eventName, "Клик")) return TControlView::CreateDelegateForEvent(eventName);
  TBlockTree* tree = Get_Obj();
  auto d = Make<TBlockClickEventWrapper>(eventName, 1);
  // The callback on the control holds this counted reference, so the delegate lives at least as
  // long as its hook.
  Ptr<TBlockClickEventWrapper> self = d;
  tree->OnBlockClick = [self](TControl* sender, TTreeView::TTreeNode* block) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Объект", ObjectValue(sender));
    bag->Set_Value("Блок", ObjectValue(block));
    bag->Set_Value("ИмяБлока", Variant(TTreeView::NodeText(block)));
    self->TControllerDelegate::Perform(bag.get());
  };
  // QPointer turns null when Qt destroys the widget, so the undo never keeps a dangling pointer to
  // a control that went before the view.
  QPointer<QWidget> w = tree->Widget();
  AddUnhook([w] {
    if (auto* t = dynamic_cast<TBlockTree*>(TControl::ExactOf(w.data()))) t->OnBlockClick = nullptr;
  });
  return d;
}

int TBlockTreeView::MapPropName(const std::string& name) {
  for (int i = 0; i < 2; ++i)
    if (SameText(name, kBlockProps[i]) || SameText(name, kBlockPropsEn[i])) return OwnPropId(i);
  return TControlView::MapPropName(name);
}

Variant TBlockTreeView::Get_PropValue(const std::string& name) {
  // Turns the property number back into a position: "Selected" maps to 2001, which gives 1.
  // Numbers of other properties match no branch and reach the base class.
  const int i = MapPropName(name) - OwnPropId(0);
  if (i == 0) return Variant(blockHeight_);
  if (i == 1) return ObjectValue(Get_Obj()->Selected());
  return TControlView::Get_PropValue(name);
}

void TBlockTreeView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = MapPropName(name) - OwnPropId(0);
  if (i == 0) {
    blockHeight_ = value.AsInt();
    return;
  }
  if (i == 1) {
    Get_Obj()->SetSelected(ObjectOf<TTreeView::TTreeNode>(value));
    return;
  }
  TControlView::Set_PropValue(name, value);
}

Ptr<IList> TBlockTreeView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  AddPropRow(list.get(), "ТекущийБлок", pkObject, Get_PropValue("ТекущийБлок"));
  return list;
}

// ---------------------------------------------------------------------------
// Standard tree

namespace {

// Positions are the key to everything below: "СменаУзла" stands at 7 and is hooked by case 7.
// Inserting or moving a name means renumbering kTreeStdEvents and the switch in
// CreateDelegateForEvent.
const char* const kTreeEvents[] = {
    "Клик", "НажатиеКнопкиМыши", "ОтпусканиеКнопкиМыши", "ПеремещениеМыши", "ОтпусканиеКнопки", "НажатиеКнопки",
    "ПечатьСимвола", "СменаУзла", "ЗапросНаСменуУзла", "ЗакрытиеУзла", "ЗапросНаЗакрытиеУзла", "УдалениеУзла",
    "ИменениеТекстаУзла", "ЗапросНаРедактирование", "РаскрытиеУзла", "ЗапросНаРаскрытиеУзла", "ИндексКартинки",
    "ИндексКартинкиВыделенного", "ДвойнойКлик", "ВызовМеню", "ПрорисовкаДерева", "ПрорисовкаУзлаДерева",
    "БуксировкаУзла", "ПарковкаУзла"};

// Events served by the standard delegates, by their position above.
const std::pair<int, TControlEventKind> kTreeStdEvents[] = {
    {0, ceClick},    {1, ceMouseDown},  {2, ceMouseUp},      {3, ceMouseMove},    {4, ceKeyUp},    {5, ceKeyDown},
    {6, ceKeyPress}, {18, ceDblClick},  {19, ceContextPopup}, {22, ceDragOver}, {23, ceDragDrop}};

// Same order and length as kTreePropsEn, since MapPropName walks both with this array's size; the
// positions are also the case numbers of the getter and setter.
const char* const kTreeProps[] = {"РаскрытьВсеУзлы", "ЗадержкаПереключения", "КартинкиДляУзлов",
                                  "КартинкиСостояний", "Данные", "РежимБуксировки", "PopupMenu"};
const char* const kTreePropsEn[] = {"AutoExpand", "ChangeDelay", "Images", "StateImages",
                                    "Data", "DragMode", "PopupMenu"};

}  // namespace

TTreeView* TStdTreeView::Get_Obj() { return ViewControlAs<TTreeView>(this, "TStdTreeView"); }

std::vector<std::string> TStdTreeView::EventNames() {
  return std::vector<std::string>(std::begin(kTreeEvents), std::end(kTreeEvents));
}

Ptr<IControllerDelegate> TStdTreeView::CreateDelegateForEvent(const std::string& eventName) {
  // There are three routes: names outside the table go to the base class, those in kTreeStdEvents
  // to HookStdEvent, and the rest get a callback of their own in the switch.
  const int at = indexOfName(kTreeEvents, std::size(kTreeEvents), eventName);
  if (at < 0) return TControlView::CreateDelegateForEvent(eventName);
  for (const auto& e : kTreeStdEvents)
    if (e.first == at) return HookStdEvent(eventName, e.second);

  TTreeView* tree = Get_Obj();
  auto d = Make<TStdTreeViewEventWrapper>(eventName, 1);
  Ptr<TStdTreeViewEventWrapper> self = d;
  using Node = TTreeView::TTreeNode;
  // Events with nothing read back.
  auto changed = [self](TControl* s, Node* n) { self->Perform(treeBag(s, n).get()); };
  // Events whose answer is "РазрешитьДействие".
  auto allow = [self](TControl* s, Node* n, bool& a) {
    // The bag must outlive Perform, because the answer is read from it afterwards; a is always
    // assigned, true when nobody refused.
    Ptr<IParamValues> bag = treeBag(s, n);
    self->Perform(bag.get());
    a = allowed(bag.get());
  };
  std::function<void()> undo;
  QPointer<QWidget> w = tree->Widget();
  // Builds the undo for whichever event member it is given, finding the control again through the
  // widget when the undo runs.
  auto undoOf = [w](auto member) {
    return [w, member] {
      if (auto* t = dynamic_cast<TTreeView*>(TControl::ExactOf(w.data()))) t->*member = nullptr;
    };
  };
  // Each case sets the callback and its matching undo together; pairing them with different
  // members would leave a hook on the control after the view is gone.
  switch (at) {
    case 7: tree->OnNodeChange = changed; undo = undoOf(&TTreeView::OnNodeChange); break;
    case 8: tree->OnChanging = allow; undo = undoOf(&TTreeView::OnChanging); break;
    case 9: tree->OnCollapsed = changed; undo = undoOf(&TTreeView::OnCollapsed); break;
    case 10: tree->OnCollapsing = allow; undo = undoOf(&TTreeView::OnCollapsing); break;
    case 11: tree->OnDeletion = changed; undo = undoOf(&TTreeView::OnDeletion); break;
    case 12:
      tree->OnEdited = [self](TControl* s, Node* n, std::string& text) {
        Ptr<IParamValues> bag = treeBag(s, n);
        // The typed text goes in first, so listeners can see and replace it; the result returns to
        // the control through the reference.
        bag->Set_Value(kText, Variant(text));
        self->Perform(bag.get());
        // A delegate that ran nothing leaves the typed text.
        if (bag->CheckValue(kText)) text = bag->Get_Value(kText).AsString();
      };
      undo = undoOf(&TTreeView::OnEdited);
      break;
    case 13: tree->OnEditing = allow; undo = undoOf(&TTreeView::OnEditing); break;
    case 14: tree->OnExpanded = changed; undo = undoOf(&TTreeView::OnExpanded); break;
    case 15: tree->OnExpanding = allow; undo = undoOf(&TTreeView::OnExpanding); break;
    case 16: tree->OnGetImageIndex = changed; undo = undoOf(&TTreeView::OnGetImageIndex); break;
    case 17: tree->OnGetSelectedIndex = changed; undo = undoOf(&TTreeView::OnGetSelectedIndex); break;
    case 20:
      tree->OnCustomDraw = [self](TControl* s, const TBounds& r, bool& defaultDraw) {
        Ptr<IParamValues> bag = NewParams();
        bag->Set_Value("Объект", ObjectValue(s));
        bag->Set_Value("Область.Верх", Variant(r.Top));
        // The bag carries edges rather than sizes: Top 10 with Height 20 gives 30 here.
        bag->Set_Value("Область.Низ", Variant(r.Top + r.Height));
        bag->Set_Value("Область.Лево", Variant(r.Left));
        bag->Set_Value("Область.Право", Variant(r.Left + r.Width));
        self->Perform(bag.get());
        // A refusal from a controller switches the control's default drawing off; with no answer
        // it stays on.
        defaultDraw = allowed(bag.get());
      };
      undo = undoOf(&TTreeView::OnCustomDraw);
      break;
    case 21: tree->OnCustomDrawItem = allow; undo = undoOf(&TTreeView::OnCustomDrawItem); break;
    // Reached only if a name is added to the table without a case. It returns before AddUnhook,
    // which would otherwise store an empty function that throws when called.
    default: return TControlView::CreateDelegateForEvent(eventName);
  }
  AddUnhook(std::move(undo));
  return d;
}

int TStdTreeView::MapPropName(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kTreeProps)); ++i)
    if (SameText(name, kTreeProps[i]) || SameText(name, kTreePropsEn[i])) return OwnPropId(i);
  return TControlView::MapPropName(name);
}

Variant TStdTreeView::Get_PropValue(const std::string& name) {
  const int i = MapPropName(name) - OwnPropId(0);
  // Names served by the base class fall outside 0 to 6 after the subtraction, so they are passed
  // on before the control is touched.
  if (i < 0 || i >= static_cast<int>(std::size(kTreeProps))) return TControlView::Get_PropValue(name);
  TTreeView* t = Get_Obj();
  switch (i) {
    case 0: return Variant(t->AutoExpand());
    case 1: return Variant(t->ChangeDelay());
    case 2: return ObjectValue(t->Images());
    case 3: return ObjectValue(t->StateImages());
    // Belongs to the selected node rather than the tree; with no selection it reads as 0.
    case 4: return Variant(t->Selected() ? TTreeView::NodeData(t->Selected()) : 0LL);
    case 5: return Variant(static_cast<int>(t->DragMode()));
    default: return ObjectValue(t->PopupMenu());
  }
}

void TStdTreeView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = MapPropName(name) - OwnPropId(0);
  if (i < 0 || i >= static_cast<int>(std::size(kTreeProps))) return TControlView::Set_PropValue(name, value);
  TTreeView* t = Get_Obj();
  switch (i) {
    case 0: t->SetAutoExpand(value.AsBool()); break;
    case 1: t->SetChangeDelay(value.AsInt()); break;
    case 2: t->SetImages(ObjectOf<TImageList>(value)); break;
    case 3: t->SetStateImages(ObjectOf<TImageList>(value)); break;
    case 4:
      // The data word of the selected node.
      if (t->Selected()) t->Selected()->setData(0, Qt::UserRole, QVariant::fromValue(value.AsInt64()));
      break;
    case 5: t->SetDragMode(static_cast<TDragMode>(value.AsInt())); break;
    default: t->SetPopupMenu(ObjectOf<TPopupMenu>(value)); break;
  }
}

Ptr<IList> TStdTreeView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  TTreeView* t = Get_Obj();
  AddPropRow(list.get(), "PopupMenu", pkObject, Get_PropValue("PopupMenu"));
  AddPropRow(list.get(), "КартинкиДляУзлов", pkObject, Get_PropValue("КартинкиДляУзлов"));
  AddPropRow(list.get(), "КартинкиСостояний", pkObject, Get_PropValue("КартинкиСостояний"));
  // Listed only while a node is selected, since otherwise the value would be just the placeholder
  // 0.
  if (t->Selected()) AddPropRow(list.get(), "Данные", pkVariant, Get_PropValue("Данные"));
  AddPropRow(list.get(), "РежимБуксировки", pkInteger, Get_PropValue("РежимБуксировки"));
  return list;
}

}  // namespace vt
