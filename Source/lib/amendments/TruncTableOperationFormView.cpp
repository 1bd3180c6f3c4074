/*
 * Presents the operations form to the rest of the program through named properties and events. Its
 * constructor attaches the show, hide, delete, recalculate and double-click handlers. Showing,
 * hiding and double-clicking end in setFlag, which writes the flag into the grid's dataset and
 * fires an event when the value changed. Property calls pass the layer and the visible field list
 * on to the form, and names not known here go to TControlView.
 */
#include "lib/amendments/TruncTableOperationFormView.h"

#include "lib/foundation/ConditionEvents.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
constexpr const char* kFlagField = "Показать_Скрыть";
// Numbers that MapPropName gives for this class's own properties; the Russian and the English name
// of a property share one.
constexpr int kOpersList = 3000;
constexpr int kFldVisibleList = 3001;
const char* const kOperationEvents[] = {"ПоказатьОперации", "СкрытьОперации", "ДвойнойКлик", "УдалитьОперации",
                                        "ПересчитатьОперацию"};
}  // namespace

// With a control of another type no handler is attached. form_ keeps the widget so that unhook can
// look the form up again later.
TTruncTableOperationFormView::TTruncTableOperationFormView(TControl* control, bool owning)
    : TControlView(control, owning), form_(control ? control->Widget() : nullptr) {
  auto* form = dynamic_cast<TTruncTableOperationForm*>(control);
  if (!form) return;
  // The handlers hold the view weakly: the form may outlive it.
  TTruncTableOperationFormView* self = this;
  form->btnShowOpers->OnClick = [self](TControl*) { self->ShowOperations(true); };
  form->btnHideOpers->OnClick = [self](TControl*) { self->ShowOperations(false); };
  form->btnDelOper->OnClick = [self](TControl*) { self->DeleteOperation(); };
  form->btnRecalcOper->OnClick = [self](TControl*) { self->Recalculate(); };
  form->cgOperations->OnDblClick = [self](TControl*) { self->DoubleClick(); };
}

TTruncTableOperationFormView::~TTruncTableOperationFormView() { unhook(); }

// The handlers carry this view's address, so they must be gone before the view is. Both DoFinalize
// and the destructor call this; a second run only clears what is already clear. The move buttons
// keep the form's own handlers.
void TTruncTableOperationFormView::unhook() {
  auto* form = dynamic_cast<TTruncTableOperationForm*>(TControl::ExactOf(form_.data()));
  if (!form) return;
  for (TToolButton* b : {form->btnShowOpers, form->btnHideOpers, form->btnDelOper, form->btnRecalcOper})
    b->OnClick = nullptr;
  form->cgOperations->OnDblClick = nullptr;
}

// Unhooks first, so that no click reaches a view whose base part is already finalized.
void TTruncTableOperationFormView::DoFinalize() {
  unhook();
  TControlView::DoFinalize();
}

// Throws instead of returning null, which is why the callers use the result unchecked.
TTruncTableOperationForm* TTruncTableOperationFormView::Get_Obj() {
  auto* f = dynamic_cast<TTruncTableOperationForm*>(Get_Control());
  if (!f) throw EBaseException("TTruncTableOperationFormView", "Get_Obj", "Invalid class typecast");
  return f;
}

std::vector<std::string> TTruncTableOperationFormView::EventNames() {
  std::vector<std::string> names = TControlView::EventNames();
  for (const char* n : kOperationEvents) names.push_back(n);
  return names;
}

Ptr<IControllerDelegate> TTruncTableOperationFormView::CreateDelegateForEvent(const std::string& eventName) {
  // The match ignores case, but the delegate gets the spelling from the table.
  for (const char* n : kOperationEvents)
    if (SameText(eventName, n)) return Make<TDirectControllerDelegate>(n, dkPlain);
  return TControlView::CreateDelegateForEvent(eventName);
}

int TTruncTableOperationFormView::MapPropName(const std::string& name) {
  if (SameText(name, "СписокОпераций") || SameText(name, "OpersList")) return kOpersList;
  if (SameText(name, "СписокВидимыхПолей") || SameText(name, "FldVisibleList")) return kFldVisibleList;
  return TControlView::MapPropName(name);
}

Variant TTruncTableOperationFormView::Get_PropValue(const std::string& name) {
  if (SameText(name, "СписокОпераций") || SameText(name, "OpersList")) {
    const Ptr<ILayer>& layer = Get_Obj()->OpersList();
    return layer ? Variant(Ptr<IInterface>(layer)) : Variant::Null();
  }
  return TControlView::Get_PropValue(name);
}

void TTruncTableOperationFormView::Set_PropValue(const std::string& name, const Variant& value) {
  if (SameText(name, "СписокОпераций") || SameText(name, "OpersList")) {
    Ptr<ILayer> layer = value.IsInterface() ? Query<ILayer>(value.AsInterface()) : nullptr;
    // A value that is not an interface, Null included, is refused just like an object without
    // ILayer, so the list cannot be emptied through this property.
    if (!layer)
      throw EIntfCastError("TTruncTableOperationFormView", "Set_PropValue",
                           "Интерфейс ILayer не поддерживается значением свойства \"" + name + "\"");
    return Get_Obj()->Set_OpersList(layer);
  }
  if (SameText(name, "СписокВидимыхПолей") || SameText(name, "FldVisibleList")) {
    // Null gives an empty list, which keeps all columns. The form reads the list when its first
    // layer is bound, so this property has to be set before the operations list. With
    // "ИмяОперации,НомерОперации" the other columns are hidden.
    Get_Obj()->FldVisibleList = CommaTextToStrings(value.IsNull() ? "" : value.AsString());
    return;
  }
  TControlView::Set_PropValue(name, value);
}

Ptr<IList> TTruncTableOperationFormView::EnumProps() {
  Ptr<IList> list = TControlView::EnumProps();
  // Without a control the row gets Null, because reading the property would throw in Get_Obj.
  AddPropRow(list.get(), "СписокОпераций", pkInterface, Get_Control() ? Get_PropValue("СписокОпераций") : Variant::Null());
  return list;
}

// Works on the record under the cursor, so callers position the dataset first.
void TTruncTableOperationFormView::setFlag(int value, const char* eventName) {
  TTruncTableOperationForm* form = Get_Obj();
  TStaticSet* data = form->cgOperations->DataSet();
  TField* flag = data->FieldByName(kFlagField);
  // Compared before the write, as afterwards the old value is gone. An empty flag counts as
  // changed even when 0 is written.
  const bool changed = flag->IsNull() || flag->AsInteger() != value;
  data->Edit();
  flag->SetAsInteger(value);
  data->Post();
  if (!changed) return;
  Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(form->OpersList()))}});
  FireEvent(eventName, bag.get());
}

// Without a selection every row gets the same flag. With one, the selected rows get the wanted
// flag and the rest the opposite: showing 2 selected of 5 rows first writes 0 to all 5, then 1 to
// the 2. A selected row that was already shown therefore changes twice and fires twice.
void TTruncTableOperationFormView::ShowOperations(bool show) {
  TTruncTableOperationForm* form = Get_Obj();
  TCoolGrid* grid = form->cgOperations;
  TStaticSet* data = grid->DataSet();
  if (!data) return;
  const TBookmark here = data->GetBookmark();
  data->DisableControls();
  data->DisableEvents({ekCursorMove});
  auto restore = [&] {
    data->GotoBookmark(here);
    data->EnableEvents({ekCursorMove});
    data->EnableControls();
  };
  try {
    const bool selection = grid->HasSelection();
    // Taken before the loop, which moves the cursor through the whole dataset.
    const std::vector<TBookmark> selected = selection ? grid->SelectedBookmarks() : std::vector<TBookmark>{};
    const int all = show ? (selection ? 0 : 1) : (selection ? 1 : 0);
    for (data->First(); !data->Eof(); data->Next()) setFlag(all, "ПоказатьОперации");
    for (TBookmark b : selected)
      if (data->GotoBookmark(b)) setFlag(show ? 1 : 0, "ДвойнойКлик");
  } catch (...) {
    // The cursor returns to its row while its events are still off, and the exception goes on to
    // the caller.
    restore();
    throw;
  }
  restore();
}

void TTruncTableOperationFormView::DoubleClick() {
  TStaticSet* data = Get_Obj()->cgOperations->DataSet();
  if (!data || data->IsEmpty()) return;
  TField* flag = data->FieldByName(kFlagField);
  // 1 becomes 0, while 0 and an empty flag become 1.
  setFlag(1 - (flag->IsNull() ? 0 : flag->AsInteger()), "ДвойнойКлик");
}

void TTruncTableOperationFormView::DeleteOperation() {
  TStaticSet* data = Get_Obj()->cgOperations->DataSet();
  // The record deleted last stays under the cursor until it moves.
  if (!data || data->IsEmpty() || data->UpdateStatus() == usDeleted) return;
  data->Delete();
}

// Calculates nothing itself: the handlers of the event get the operations layer in the bag and do
// the work.
void TTruncTableOperationFormView::Recalculate() {
  Ptr<IParamValues> bag = NewParams({{"СписокОпераций", Variant(Ptr<IInterface>(Get_Obj()->OpersList()))}});
  FireEvent("ПересчитатьОперацию", bag.get());
}

}  // namespace vt
