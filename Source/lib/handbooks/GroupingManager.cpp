/*
 * Lets a user edit the group rows of a grid and passes such an edit on to a handler for the
 * column. A manager takes over the dataset's operation hook and wraps the column events; an edit
 * on a group row is gathered in a bag per column, and once the row is posted an event is fired for
 * each bag, answered by the column's own handler or a default one. If a handler asks for it, the
 * group is then recomputed. The controllers at the end create and free the manager, sort a grouped
 * grid and build the value list of a column's filter.
 */
#include "lib/handbooks/GroupingManager.h"

#include <exception>

#include "lib/handbooks/RecordValueRedistributor.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kGroupingProp = "ПоляГруппировки";
constexpr const char* kGroupingPropLatin = "GroupingColumns";

// A closed or empty dataset has no current record to ask, so it answers false before any field is
// read.
bool isGroupRowNow(TStaticSet* ds) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  TField* f = ds->FindField(kAutoGroupDataField);
  return f && IsGroupRow(f->Value());
}

// Turns a parameter without a grid into an exception naming the calling controller, so the callers
// use the result without a null check; managerOf does the same for the manager.
TCoolGrid* gridOf(IParamValues* params, const char* place) {
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw EVariantTypeCast(place, "Perform", "параметр \"Грид\" не содержит грида");
  return grid;
}

Ptr<IGroupingManager> managerOf(IParamValues* params, const char* place) {
  Ptr<IGroupingManager> m = params->Get_Value("МенеджерГруппировки").AsItf<IGroupingManager>();
  if (!m) throw EVariantTypeCast(place, "Perform", "параметр \"МенеджерГруппировки\" не содержит менеджера группировок");
  return m;
}

}  // namespace

// ---- column wrappers --------------------------------------------------------

TColumnEventsWrapper::TColumnEventsWrapper(TColumn* column, TGroupHelperEx* manager)
    : column_(column),
      columnLife_(column->LifeToken()),
      manager_(manager),
      prevGetText_(std::move(column->OnGetText)),
      prevSetText_(std::move(column->OnSetText)),
      prevGetCheck_(std::move(column->OnGetCheckState)),
      prevSetCheck_(std::move(column->OnSetCheckState)) {
  // The earlier handlers were moved into the prev members by the initializer list, so they can be
  // replaced here and still be called. The lambdas hold this, so the wrapper has to live as long
  // as they are installed; the destructor puts the earlier handlers back.
  column->OnGetText = [this](TColumn*, std::string& text) { GetText(text); };
  column->OnSetText = [this](TColumn*, const std::string& text, bool& handled) { SetText(text, handled); };
  column->OnGetCheckState = [this](TColumn*, int& state) { GetCheckState(state); };
  column->OnSetCheckState = [this](TColumn*, int state) { SetCheckState(state); };
}

TColumnEventsWrapper::~TColumnEventsWrapper() {
  // The column can be destroyed before its wrapper. An expired token means column_ points nowhere
  // and there is nothing to give handlers back to.
  if (columnLife_.expired()) return;
  column_->OnGetText = std::move(prevGetText_);
  column_->OnSetText = std::move(prevSetText_);
  column_->OnGetCheckState = std::move(prevGetCheck_);
  column_->OnSetCheckState = std::move(prevSetCheck_);
}

bool TColumnEventsWrapper::onGroupRow() const {
  TStaticSet* ds = column_->Grid() ? column_->Grid()->DataSet() : nullptr;
  if (!ds) return false;
  TField* f = ds->FindField(kAutoGroupDataField);
  return f && IsGroupRow(f->Value());
}

void TColumnEventsWrapper::GetText(std::string& text) {
  // A group row without an aggregate in this column shows text only for the grouping columns down
  // to its own level. Grouped by A and B, a row of level 0 keeps A (position 0) and blanks B
  // (position 1); a row of level 1 keeps both. A column outside the grouping stays at position -1
  // and is blanked too. Columns with a summary skip this and show their value.
  if (onGroupRow() && column_->Summary.Kind == skNone) {
    TField* data = column_->Grid()->DataSet()->FindField(kAutoGroupDataField);
    const auto level = GetGroupNodeInfo(data->AsLargeInt(), gniLevel);
    const auto& grouping = column_->Grid()->GroupingList();
    int position = -1;
    for (std::size_t i = 0; i < grouping.size(); ++i)
      if (grouping[i].Column == column_) position = static_cast<int>(i);
    if (position < 0 || position > level) {
      text.clear();
      return;
    }
  }
  if (prevGetText_) {
    prevGetText_(column_, text);
  } else if (TField* f = column_->Field()) {
    text = f->DisplayText();
  }
}

void TColumnEventsWrapper::SetText(const std::string& text, bool& handled) {
  // Has to run before the field is written below: the manager reads the field's present value as
  // the old one. An earlier handler, when there is one, takes over the writing and the handled
  // flag completely.
  if (onGroupRow()) manager_->SetTextInFictiveRecord(column_, text);
  if (prevSetText_) {
    prevSetText_(column_, text, handled);
    return;
  }
  if (TField* f = column_->Field()) {
    if (text.empty())
      f->Clear();
    else
      f->SetAsString(text);
    handled = true;
  }
}

void TColumnEventsWrapper::GetCheckState(int& state) {
  if (onGroupRow() && (column_->Options & coCheckBox)) {
    try {
      TField* f = column_->Field();
      TField* counter = f->DataSet()->FieldByName(kAutoGroupCounterField);
      const auto value = f->IsNull() ? 0 : f->AsLargeInt();
      // The group row's field holds the aggregate, compared here with the number of records in the
      // group. With a counter of 5, a value of 0 or null gives state 0, 5 gives 1, and 3 gives 8,
      // the partly checked case.
      state = value == 0 ? 0 : (value == counter->AsLargeInt() ? 1 : 8);
    } catch (const std::exception&) {
      throw Exception("Не удалось определить CheckState в фиктивной записи для поля " + column_->FieldName);
    }
    return;
  }
  if (prevGetCheck_) {
    prevGetCheck_(column_, state);
  } else if (TField* f = column_->Field()) {
    state = !f->IsNull() && f->AsBoolean() ? 1 : 0;
  } else {
    state = 0;
  }
}

void TColumnEventsWrapper::SetCheckState(int state) {
  if (onGroupRow()) manager_->SetCheckStateInFictiveRecord(column_, state);
  if (prevSetCheck_) {
    prevSetCheck_(column_, state);
  } else if (TField* f = column_->Field()) {
    f->SetAsInteger(state == 1 ? 1 : 0);
  }
  TStaticSet* ds = column_->Grid()->DataSet();
  // A check takes effect at once: posting leads to GroupOperation, which on a group row works off
  // the change just recorded by the manager.
  if (ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)) ds->Post();
}

// ---- the manager ------------------------------------------------------------

TGroupHelperEx::TGroupHelperEx(TCoolGrid* grid) : grid_(grid) {
  if (!grid || !grid->DataSet()) throw Exception("TGroupHelperEx: у грида нет набора данных");
  dataSet_ = Ptr<TStaticSet>(grid->DataSet());
  grouping_ = std::make_unique<TGroupHelper>();
  // The dataset's own hook is taken out before the helper is added, so that the helper does not
  // chain to it. GroupOperation then calls the two separately and can hold back either one.
  prevOperation_ = dataSet_->SetOnOperation(nullptr);
  auto sortHook = grid->OnSortByColumns;
  auto modifyHook = grid->OnModifyQuery;
  try {
    // With ghoValuesInFields the aggregates land in the group row's ordinary fields, which is
    // where the column wrappers read them from.
    grouping_->Add(grid, ghoValuesInFields);
  } catch (...) {
    // The dataset and the grid keep their own handlers.
    grouping_.reset();
    dataSet_->SetOnOperation(prevOperation_);
    grid->OnSortByColumns = std::move(sortHook);
    grid->OnModifyQuery = std::move(modifyHook);
    finalized_ = true;
    throw;
  }
  // Only the dataset hook of the helper is wanted here; whatever Add did to the grid's sort and
  // query hooks is undone. Sorting reaches the helper through TSortByColumnsWithGroup instead.
  grid->OnSortByColumns = std::move(sortHook);
  grid->OnModifyQuery = std::move(modifyHook);
  // SetOnOperation returns the hook it replaces, which at this point is the one in place after
  // Add. Keeping it lets GroupOperation forward to the helper.
  groupingOperation_ = dataSet_->SetOnOperation(
      [this](TStaticSet& ds, int operation, bool after) { GroupOperation(ds, operation, after); });
  for (TColumn* c : grid->ActiveColumns())
    if (!c->IsNodeColumn()) wrappers_[c->FieldName] = std::make_unique<TColumnEventsWrapper>(c, this);
  // The manager listens to its own event, so a changed group row is handled even if nobody else
  // connects.
  ConnectController(kChangeFictiveRecordEvent, Make<TSetValueInFictiveRecordExternal>(this));
}

TGroupHelperEx::~TGroupHelperEx() {
  try {
    Finalize();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the handlers went back all the same
  }
}

void TGroupHelperEx::DoFinalize() {
  Finalize();
  TEventedObject::DoFinalize();
}

// Reached from the destructor, DoFinalize and TFreeGroupHelper, so it may be called more than
// once; the flag is set first and later calls return at once. Grouping is removed while the helper
// and the hooks still work, then the hooks go back, then the references are dropped. A failure
// while ungrouping is kept and rethrown only after all of that is done.
void TGroupHelperEx::Finalize() {
  if (finalized_) return;
  finalized_ = true;
  // Every handler goes back also when ungrouping fails.
  std::exception_ptr failure;
  try {
    if (grid_ && !grid_->GroupingList().empty()) grid_->SetGroupingText("");
  } catch (...) {
    failure = std::current_exception();
  }
  if (grouping_) grouping_->Delete(grouping_->GetCount() > 0 ? grouping_->GetCoolGrid(0) : nullptr);
  // A grid that went gave the dataset back its hooks from before the grid.
  if (dataSet_ && grid_) dataSet_->SetOnOperation(prevOperation_);
  grouping_.reset();
  wrappers_.clear();
  grid_ = nullptr;
  dataSet_ = nullptr;
  pending_ = nullptr;
  pendingOrder_.clear();
  handlers_.clear();
  ClearConnectionPoints();
  if (failure) std::rethrow_exception(failure);
}

std::string TGroupHelperEx::Get_GroupingColumns() { return grid_ ? grid_->GroupingText() : ""; }

void TGroupHelperEx::Set_GroupingColumns(const std::string& value) {
  if (grid_) grid_->SetGroupingText(value);
}

// A null handler removes the entry, and the column falls back to TSetValueInFictiveRecord. A
// second handler for the same field replaces the first.
void TGroupHelperEx::Set_ChangeFictiveValueHandler(const std::string& fieldName, Ptr<IController> handler) {
  if (handler)
    handlers_[fieldName] = std::move(handler);
  else
    handlers_.erase(fieldName);
}

Ptr<IController> TGroupHelperEx::Get_ChangeFictiveValueHandler(const std::string& fieldName) {
  auto it = handlers_.find(fieldName);
  return it == handlers_.end() ? nullptr : it->second;
}

// Both spellings of the property lead to the same number, and the getter and setter below accept
// both as well; other names are left to the base class.
int TGroupHelperEx::MapPropName(const std::string& name) {
  if (SameText(name, kGroupingProp) || SameText(name, kGroupingPropLatin)) return 1;
  return TEventedObject::MapPropName(name);
}

Variant TGroupHelperEx::Get_PropValue(const std::string& name) {
  if (SameText(name, kGroupingProp) || SameText(name, kGroupingPropLatin)) return Variant(Get_GroupingColumns());
  return TEventedObject::Get_PropValue(name);
}

void TGroupHelperEx::Set_PropValue(const std::string& name, const Variant& value) {
  if (SameText(name, kGroupingProp) || SameText(name, kGroupingPropLatin)) {
    Set_GroupingColumns(value.AsString());
    return;
  }
  TEventedObject::Set_PropValue(name, value);
}

Ptr<IList> TGroupHelperEx::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kChangeFictiveRecordEvent);
  return list;
}

Ptr<IControllerDelegate> TGroupHelperEx::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kChangeFictiveRecordEvent))
    return Make<TBoolResultControllerDelegate>(eventName, kRegroupAnswer, 1);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// Decides which of the two saved hooks sees an operation. The dataset's earlier hook gets the
// listed operations for every row, and the others only when the current record is not a group row.
// The helper's hook gets the calls before an operation, and those after it except for a post,
// which is handled here instead.
void TGroupHelperEx::GroupOperation(TStaticSet& ds, int operation, bool after) {
  static constexpr int kAlways[] = {1, 2, 6, 7, 10, 11, 13, 14, 15};
  const bool always = std::find(std::begin(kAlways), std::end(kAlways), operation) != std::end(kAlways);
  if (prevOperation_ && (always || !isGroupRowNow(&ds))) prevOperation_(ds, operation, after);
  if (!after) {
    if (groupingOperation_) groupingOperation_(ds, operation, after);
    return;
  }
  // Handlers may post member records while a group row is being processed. Those nested calls stop
  // here, otherwise each one would start another recomputation in the middle of the first.
  if (busy_) return;
  if (operation != dsoPost) {
    if (groupingOperation_) groupingOperation_(ds, operation, after);
    return;
  }
  busy_ = true;
  try {
    if (isGroupRowNow(&ds)) {
      // A group row is not a stored record, so its post must not leave a change to be saved.
      ds.SetUpdateStatus(usUnmodified);
      if (pending_ && pending_->GetCount() > 0) {
        try {
          ProcessChangesInFictiveRecord();
        } catch (...) {
          // The bags are dropped on failure too; otherwise the next post of a group row would
          // replay the old changes.
          pending_ = nullptr;
          pendingOrder_.clear();
          throw;
        }
        pending_ = nullptr;
        pendingOrder_.clear();
      }
    } else if (grouping_) {
      const int i = grouping_->IndexOfGrid(grid_);
      // A real record was posted, so its values may have changed the aggregates above it. With
      // refreshOnly set, the existing group rows are recomputed and not built anew.
      if (i >= 0) grouping_->PrepareTreePart(i, true);
    }
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

// Keeps one bag per field until the row is posted. A further edit of the same column finds the bag
// again and made stays false, so the caller does not overwrite the old value: changing 10 to 20
// and then to 30 leaves 10 as the old value and "30" as the new text. pendingOrder_ records the
// order in which the columns were first edited.
Ptr<IParamValues> TGroupHelperEx::changeBag(TColumn* column, bool& made) {
  if (!pending_) pending_ = NewParams();
  made = false;
  const Variant known = pending_->Get_Value(column->FieldName);
  if (Ptr<IParamValues> bag = known.AsItf<IParamValues>()) return bag;
  made = true;
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Колонка", ObjectValue(column));
  // The group row's stored record: the edit buffer is gone once the row is
  // posted, when the handlers run.
  bag->Set_Value("Запись", Variant(static_cast<long long>(dataSet_->CurrentBuffer())));
  pending_->Set_Value(column->FieldName, Variant(Ptr<IInterface>(bag)));
  pendingOrder_.push_back(column->FieldName);
  return bag;
}

void TGroupHelperEx::SetTextInFictiveRecord(TColumn* column, const std::string& text) {
  bool made = false;
  Ptr<IParamValues> bag = changeBag(column, made);
  if (made && column->Field()) bag->Set_Value("СтароеЗначение", column->Field()->Value());
  bag->Set_Value("НовоеЗначениеТекст", Variant(text));
}

void TGroupHelperEx::SetCheckStateInFictiveRecord(TColumn* column, int state) {
  bool made = false;
  Ptr<IParamValues> bag = changeBag(column, made);
  bag->Set_Value("НовоеЗначениеЧек", Variant(state == 1));
}

// Runs after the group row has been posted, with the cursor still on it. The handlers are free to
// move the cursor; it is put back at the end, whether they succeed or throw.
void TGroupHelperEx::ProcessChangesInFictiveRecord() {
  if (!pending_ || !dataSet_ || !grid_) return;
  TStaticSet& ds = *dataSet_;
  // A copy, because a handler that edits a group row again would append to pendingOrder_ during
  // the loops.
  const std::vector<std::string> names = pendingOrder_;
  for (const auto& name : names) {
    Ptr<IParamValues> bag = pending_->Get_Value(name).AsItf<IParamValues>();
    TColumn* column = grid_->ColumnByFieldName(name);
    // The new values of all columns are read before the first handler runs, since a handler can
    // move the cursor off the group row or change its fields.
    if (bag && column && column->Field()) bag->Set_Value("НовоеЗначение", column->Field()->Value());
  }
  const TBookmark saved = ds.GetBookmark();
  ds.BeginUpdate();
  ds.DisableEvents({ekCreateRecord});
  // Undoes the preparation. The cursor returns before EndUpdate, so the moves stay inside the
  // update, and only if the saved record still exists.
  const auto restore = [&] {
    ds.EnableEvents({ekCreateRecord});
    if (ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
    ds.EndUpdate();
  };
  try {
    bool regroup = false;
    for (const auto& name : names) {
      Ptr<IParamValues> bag = pending_->Get_Value(name).AsItf<IParamValues>();
      if (!bag) continue;
      FireEvent(kChangeFictiveRecordEvent, bag.get());
      const Variant answer = bag->Get_Value(kRegroupAnswer);
      // One positive answer is enough. The group is recomputed once after the last handler, not
      // once per changed column.
      if (!answer.IsClear() && answer.AsBool()) regroup = true;
    }
    if (regroup && grouping_) {
      // PrepareTreePart works on the group around the current record, so the cursor has to be back
      // on the edited group row first.
      if (ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
      const int i = grouping_->IndexOfGrid(grid_);
      if (i >= 0) grouping_->PrepareTreePart(i, true);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- controllers ------------------------------------------------------------

void TSetValueInFictiveRecordExternal::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueInFictiveRecordExternal", params, {"Колонка"});
  auto* column = ObjectOf<TColumn>(params->Get_Value("Колонка"));
  Ptr<IController> handler = column && manager_ ? manager_->Get_ChangeFictiveValueHandler(column->FieldName) : nullptr;
  // No handler was set for the column, or the manager is gone: the default controller gets the
  // same bag.
  if (!handler) handler = Make<TSetValueInFictiveRecord>();
  handler->Perform(params);
}

void TSetValueInFictiveRecord::Perform(IParamValues* params) {
  CheckRequiredParams("TSetValueInFictiveRecord", params, {"Колонка"});
  auto* column = ObjectOf<TColumn>(params->Get_Value("Колонка"));
  if (!column) throw EVariantTypeCast("TSetValueInFictiveRecord", "Perform", "параметр \"Колонка\" не содержит колонки");
  if (params->CheckValue("НовоеЗначениеТекст")) {
    // The text only tells whether the cell was emptied; what is passed on is the typed value read
    // from the field after the post. Empty text clears the values. Otherwise the column's summary
    // picks the way: none copies the value, a sum goes to DivSumByCount, and other kinds are
    // refused with an exception.
    if (!params->Get_Value("НовоеЗначениеТекст").AsString().empty()) {
      const Variant value = params->Get_Value("НовоеЗначение");
      if (column->Summary.Kind == skNone)
        TRecordValueRedistributor::CopyValue(column, value);
      else if (column->Summary.Kind == skSum)
        TRecordValueRedistributor::DivSumByCount(column, value);
      else
        throw Exception("TSetValueInFictiveRecordInTruncTable: тип группировки не поддерживается: " +
                        std::to_string(static_cast<int>(column->Summary.Kind)));
    } else {
      TRecordValueRedistributor::ClearValues(column);
    }
    // Read by ProcessChangesInFictiveRecord once the event has been fired; it leads to the
    // recomputation of the group.
    params->Set_Value(kRegroupAnswer, Variant(true));
  }
  if (params->CheckValue("НовоеЗначениеЧек"))
    TRecordValueRedistributor::CopyValue(column, Variant(params->Get_Value("НовоеЗначениеЧек").AsBool() ? 1LL : 0LL));
}

void TCreateGroupHelper::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateGroupHelper", params, {"Грид"});
  TCoolGrid* grid = gridOf(params, "TCreateGroupHelper");
  const unsigned options = grid->Options();
  // The grid is marked before the manager is built, and the mark is taken back by restoring the
  // whole saved option set if that fails.
  grid->SetOptions(options | cgoGroupingManager);
  TStaticSet* ds = grid->DataSet();
  const bool filtered = ds && ds->Filtered();
  Ptr<TGroupHelperEx> manager;
  try {
    // The grouping is set up on the unfiltered dataset. The filter is switched on again on both
    // ways out, but only if it was on before.
    if (ds && filtered) ds->SetFiltered(false);
    manager = Make<TGroupHelperEx>(grid);
  } catch (...) {
    // No manager: the grid is not marked as having one.
    grid->SetOptions(options);
    if (ds && filtered) ds->SetFiltered(true);
    throw;
  }
  if (ds && filtered) ds->SetFiltered(true);
  // The cast names the base through which the manager is converted to IInterface. The other
  // controllers expect it back under this same key.
  params->Set_Value("МенеджерГруппировки", Variant(Ptr<IInterface>(static_cast<IGroupingManager*>(manager.get()))));
}

void TFreeGroupHelper::Perform(IParamValues* params) {
  CheckRequiredParams("TFreeGroupHelper", params, {"Грид", "МенеджерГруппировки"});
  TCoolGrid* grid = gridOf(params, "TFreeGroupHelper");
  Ptr<IGroupingManager> manager = managerOf(params, "TFreeGroupHelper");
  grid->SetOptions(grid->Options() & ~cgoGroupingManager);
  // Finalizing here gives the hooks back at once, even if someone still holds a reference to the
  // manager.
  if (auto* m = dynamic_cast<TGroupHelperEx*>(manager.get())) m->Finalize();
}

void TSortByColumnsWithGroup::Perform(IParamValues* params) {
  CheckRequiredParams("TSortByColumnsWithGroup", params, {"Грид", "МенеджерГруппировки", "Индекс"});
  TCoolGrid* grid = gridOf(params, "TSortByColumnsWithGroup");
  Ptr<IGroupingManager> manager = managerOf(params, "TSortByColumnsWithGroup");
  // "Индекс" works in both directions: it brings the wanted sort fields in and takes the dataset's
  // resulting index fields out, which can differ because the helper sorts with the grouping in
  // mind.
  if (TGroupHelper* g = manager->GroupHelper()) g->GridSortByColumns(grid, params->Get_Value("Индекс").AsString());
  if (grid->DataSet()) params->Set_Value("Индекс", Variant(grid->DataSet()->IndexFieldNames()));
}

namespace {

// Two numbers compare by value, so 9 comes before 10; if either side is not a number, both compare
// as text.
int compareFilterValues(const Variant& a, const Variant& b) {
  double x = 0, y = 0;
  if (TryTextToFloat(a.AsString(), x) && TryTextToFloat(b.AsString(), y)) return x < y ? -1 : (x > y ? 1 : 0);
  return a.AsString().compare(b.AsString());
}

// The values a column's own filter chose: "(F=a,b)" or "(F in (a,b))".
std::vector<std::string> chosenValues(const std::string& filter, const std::string& field) {
  // Reads back the two forms a value filter can have. For the field F, "(F in ('a','b''c'))" gives
  // a and b'c: the outer quotes go and doubled quotes become single. Any other filter, such as a
  // custom condition, yields an empty list, so no value is shown as chosen.
  std::vector<std::string> out;
  if (filter.size() <= 1) return out;
  std::string inner;
  const std::string eq = "(" + field + "=";
  const std::string in = "(" + field + " in (";
  if (filter.size() > in.size() + 1 && filter.starts_with(in) && filter.ends_with("))"))
    inner = filter.substr(in.size(), filter.size() - in.size() - 2);
  else if (filter.size() > eq.size() && filter.starts_with(eq) && filter.back() == ')')
    inner = filter.substr(eq.size(), filter.size() - eq.size() - 1);
  else
    return out;
  for (auto& v : Split(inner, ',', true, false)) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = ReplaceAll(v.substr(1, v.size() - 2), "''", "'");
    out.push_back(v);
  }
  return out;
}

Ptr<IParamValues> filterItem(const std::string& caption, const std::string& value, bool chosen, bool fixed) {
  return NewParams({{kFilterItemCaption, Variant(caption)},
                    {kFilterItemValue, Variant(value)},
                    {kFilterItemChosen, Variant(chosen)},
                    {kFilterItemFixed, Variant(fixed)}});
}

}  // namespace

// Fills the list with the distinct values a column can be filtered by. The dataset itself is
// walked for this, under a temporary filter, so its filter, position and events are saved first
// and restored on success and on failure. A closed dataset leaves the list empty, an empty one
// gets just the fixed entries.
void TDropDownFilterOnGridWithGrouping::Perform(IParamValues* params) {
  CheckRequiredParams("TDropDownFilterOnGridWithGrouping", params, {"Объект", "Поле", "Список"});
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Объект"));
  if (!grid) throw EVariantTypeCast("TDropDownFilterOnGridWithGrouping", "Perform", "параметр \"Объект\" не содержит грида");
  Ptr<IList> list = params->Get_Value("Список").AsItf<IList>();
  if (!list) throw EVariantTypeCast("TDropDownFilterOnGridWithGrouping", "Perform", "параметр \"Список\" не содержит списка");
  const std::string fieldName = params->Get_Value("Поле").AsString();
  list->Clear();
  TStaticSet* ds = grid->DataSet();
  if (!ds || !ds->Active()) return;
  // Both entries are inserted at index 0, so the cancel entry, inserted last, ends up first,
  // followed by the custom one and then the values.
  const auto addFixed = [&] {
    list->Insert(0, Variant(Ptr<IInterface>(filterItem(kGridFilterCustomText, "", false, true))));
    list->Insert(0, Variant(Ptr<IInterface>(filterItem(kGridFilterCancelText, "", false, true))));
  };
  if (ds->IsEmpty()) {
    addFixed();
    return;
  }
  TField* field = ds->FieldByName(fieldName);
  TColumn* column = grid->ColumnByFieldName(fieldName);
  const TFilterRecordHook savedHook = ds->OnFilterRecord();
  const std::string savedText = ds->Filter();
  const bool savedFiltered = ds->Filtered();
  const TBookmark savedPos = ds->GetBookmark();
  ds->BeginUpdate();
  ds->DisableEvents({ekPumpRecord, ekCreateRecord});
  const auto restore = [&] {
    // The filter goes back before the position: the saved record may be a group row, which the
    // temporary filter hides.
    ds->SetOnFilterRecord(savedHook);
    ds->SetFilter(savedText);
    ds->SetFiltered(savedFiltered);
    if (ds->BookmarkValid(savedPos)) ds->GotoBookmark(savedPos);
    ds->EnableEvents({ekPumpRecord, ekCreateRecord});
    ds->EndUpdate();
  };
  try {
    // The hook returned here is not needed, as savedHook already holds it.
    TFilterRecordHook ignored;
    ShowOnlyRealRecord(*ds, ignored);
    std::string others;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
      TColumn* c = grid->Columns(i);
      // The column's own filter is left out, so the list also offers the values it hides at
      // present, while the filters of the other columns still narrow the list.
      if (SameText(c->FieldName, fieldName) || !(c->Title.Options & ctoFiltered)) continue;
      // In the form the grid itself reads it (a value, or a whole expression
      // in brackets as the grid's own filter list writes it).
      const std::string f = Trim(grid->ColumnFilterText(c));
      if (f.empty()) continue;
      // The brackets keep an "or" inside one filter from mixing with the next. Three filters a, b
      // and c become "((a) and (b)) and (c)".
      others = others.empty() ? f : "(" + others + ") and (" + f + ")";
    }
    ds->SetFilter(others);
    ds->SetFiltered(true);
    std::vector<std::pair<Variant, std::string>> values;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (field->IsNull()) continue;
      const Variant v = field->Value();
      const std::string text = field->AsString();
      if (text.empty()) continue;
      // Inserting at the lower bound keeps the values sorted while they are gathered, and a value
      // equal to the one found there is skipped. The display text is thus taken from the first
      // record with that value.
      auto at = std::lower_bound(values.begin(), values.end(), v, [](const auto& e, const Variant& x) {
        return compareFilterValues(e.first, x) < 0;
      });
      if (at != values.end() && compareFilterValues(at->first, v) == 0) continue;
      values.insert(at, {v, field->DisplayText()});
    }
    const std::vector<std::string> chosen = chosenValues(column ? column->Title.Filter : "", fieldName);
    for (auto& [value, display] : values) {
      const std::string text = value.AsString();
      // Compared as text, because the chosen values were parsed out of the filter string.
      const bool isChosen = std::find(chosen.begin(), chosen.end(), text) != chosen.end();
      list->Add(Variant(Ptr<IInterface>(filterItem(display, text, isChosen, false))));
    }
    addFixed();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  params->Set_Value("результат", Variant(true));
}

void InitModule_uAutoGroupOnGrid() {
  RegisterController("Платформа.Представления.Грид.Группировка.ПостроитьСписокЗначенийДляАвтоФильтра",
                     Make<TDropDownFilterOnGridWithGrouping>());
  RegisterController("Платформа.Представления.Грид.Группировка.СоздатьМенеджерГруппировок", Make<TCreateGroupHelper>());
  RegisterController("Платформа.Представления.Грид.Группировка.УдалитьМенеджерГруппировок", Make<TFreeGroupHelper>());
  RegisterController("Платформа.Представления.Грид.Группировка.СортировкаПоКолонкам", Make<TSortByColumnsWithGroup>());
}

namespace {
// The initializer runs during static initialization and hands over the init routine without an
// explicit call; the comma operator only supplies a value for the constant.
const bool kRoutineSetGroupingManager = (SetModuleInitRoutine("uAutoGroupOnGrid", &InitModule_uAutoGroupOnGrid), true);
}  // namespace

}  // namespace vt
