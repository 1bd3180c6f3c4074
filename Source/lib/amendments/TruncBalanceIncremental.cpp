// The basis of the balancing table kept right row by row: operation-data
// edits, removals, shown and hidden operations, direct basis edits, cancels
// and notes.

#include "lib/amendments/TruncBalanceIncremental.h"

#include <QDateTime>
#include <climits>
#include <functional>
#include <memory>

#include "lib/amendments/TruncBalance.h"
#include "lib/amendments/TruncBalanceGrid.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/layer/MoneyRounding.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {
namespace truncbalance {
// A named namespace: the unit is compiled together with its neighbours.
namespace incremental {

// Keeps the basis's change columns (a sum's name plus "Upd"), its "Count" of contributing rows and
// its notes in step with operation data, one row at a time. Most controllers take the layers from
// their parameters and the key and sum mappings from the manager, find the counterpart row by its
// key fields, and then add or subtract a difference or append a row. A flag kept in the manager
// stops one controller's writes from setting off the opposite controller. Small scope objects hold
// that flag, the filter, the controls and the events, so early returns and exceptions restore them
// in reverse order.
constexpr const char* kGuardPath = "Кэш[Редактируется]";
constexpr const char* kOperDataDetail = "ОписаниеОперации";
constexpr const char* kShowHide = "Показать_Скрыть";
// With 1 here a basis row may be deleted once its "Count" is 0, even if it has an ID.
constexpr const char* kInserted = "ЗаписьВставлена";
// countOneMore compares this field with "Count"; a basis without it gets no insertion mark from
// there.
constexpr const char* kFromNext = "CntRecFromNextBasis";
constexpr const char* kNote = "Примечание";

// Runs a clean-up on every way out.
struct TFinally {
  // Must not throw: a destructor is noexcept by default, so an exception from here would end the
  // program.
  std::function<void()> fn;
  ~TFinally() {
    if (fn) fn();
  }
};

// Takes the left-hand name of each mapping pair and drops pairs without one. The order is kept,
// because key names and key values are later matched by position.
std::vector<std::string> mappingNames(const std::string& mapping) {
  std::vector<std::string> out;
  for (const auto& item : BalanceMappingItems(mapping))
    if (!item.first.empty()) out.push_back(item.first);
  return out;
}

// Builds the field list for Locate: the names A and B give "A;B", and no names give an empty
// string.
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ";" : "") + names[i];
  return out;
}

Ptr<ILayer> layerEntry(IParamValues* params, const char* entry) {
  return ItfCast<ILayer>(params->Get_Value(entry), "ILayer");
}

// The layer itself must exist; a layer without a dataset ends the run with an exception naming the
// controller and the entry.
TStaticSet& dataOf(ILayer& layer, const char* place, const char* what) {
  TStaticSet* data = layer.GetData();
  if (!data) throw EStaticSetExpected(place, "Perform", what);
  return *data;
}

Ptr<ITruncBalanceManItf> managerEntry(IParamValues* params) {
  return ItfCast<ITruncBalanceManItf>(params->Get_Value("МенеджерТаблицы"), "ITruncBalanceManItf");
}

// Holds the guard of one run: taken when free (or always, with force),
// released on the way out.
class TGuardHold {
 public:
  // When the guard is already taken and force is false, held_ stays false, so the destructor
  // leaves the flag to the run that set it. Callers must test Held() and return when it is false.
  TGuardHold(Variant manager, bool force) : manager_(std::move(manager)) {
    if (!force && EditGuardSet(manager_)) return;
    SetEditGuard(manager_, true);
    held_ = true;
  }
  ~TGuardHold() {
    if (held_) SetEditGuard(manager_, false);
  }
  bool Held() const noexcept { return held_; }

 private:
  Variant manager_;
  bool held_ = false;
};

// The values of the named fields: the record's current ones, or those it
// holds in the store (before the edit in progress).
TSetctorsQueryParam keyValues(TStaticSet& data, const std::vector<std::string>& keys, bool stored) {
  // The constructor takes the highest index, not the size: two keys pass 1 and get two slots, no
  // keys pass -1 and get none.
  TSetctorsQueryParam values(static_cast<int>(keys.size()) - 1);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    TField* f = data.FieldByName(keys[i]);
    values.AddKeyValue(static_cast<int>(i), stored ? f->GetBufValue(data.CurrentBuffer()) : f->Value());
  }
  return values;
}

Variant storedValue(TStaticSet& data, const std::string& name) {
  return data.FieldByName(name)->GetBufValue(data.CurrentBuffer());
}

// On success the cursor stands on the row found, and callers edit that row directly. An empty key
// list is answered with false before any search, so it cannot match an arbitrary row. The values
// must be in the order of the keys.
bool locateKeys(TStaticSet& data, const std::vector<std::string>& keys, const TSetctorsQueryParam& values) {
  if (keys.empty()) return false;
  return data.Locate(joinNames(keys), values.Values());
}

// A dataset without the node field, or a row where it is null, counts as an ordinary row.
bool isFictive(TStaticSet& data) {
  TField* node = data.FindField(kAutoGroupDataField);
  if (!node || node->IsNull()) return false;
  return GetGroupNodeInfo(node->AsLargeInt(), gniFictive) != 0;
}

// On a grouped basis: past the group rows to the first real row.
void skipGroupRows(TStaticSet& data) {
  // Without the node field the dataset is not grouped, and the row found by the lookup is already
  // the real one.
  if (!data.FindField(kAutoGroupDataField)) return;
  while (!data.Eof() && isFictive(data)) data.Next();
}

// Engine writes: past the fields' read-only flags.
void put(TStaticSet& data, const std::string& name, const Variant& value) {
  SetStoredValue(*data.FieldByName(name), value);
}

// Goes through VarToFloat, so a null sum takes part in the arithmetic as 0.
double num(TStaticSet& data, const std::string& name) { return VarToFloat(data.FieldByName(name)->Value()); }
// A missing or null field reads as 0, and setInt skips a missing field. Together they let the
// counting code run on a dataset that lacks the bookkeeping columns.
int intOf(TStaticSet& data, const char* name) {
  TField* f = data.FindField(name);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}
void setNum(TStaticSet& data, const std::string& name, double v) { put(data, name, Variant(v)); }
void setInt(TStaticSet& data, const char* name, int v) {
  if (TField* f = data.FindField(name)) SetStoredValue(*f, Variant(v));
}

bool inEdit(const TStaticSet& data) {
  return data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert;
}

// A row the stored basis does not hold (added in memory, or marked so)
// goes when nothing counts into it any more.
void deleteWhenEmpty(TStaticSet& basis) {
  // Call this after the lowered "Count" has been posted, since the decision rests on the value now
  // in the row.
  if (intOf(basis, "Count") != 0) return;
  TField* id = basis.FindField("ID");
  // A row goes if it has no ID field, a null ID, or the insertion mark. A stored row with an ID
  // and no mark stays, even with "Count" 0.
  if ((id && id->IsNull()) || !id || intOf(basis, kInserted) == 1) basis.Delete();
}

// "ЗаписьВставлена" := 1 while the row holds only rows of the lower basis;
// then one more row counted.
void countOneMore(TStaticSet& basis) {
  // Compared before the increment: with 2 rows from the lower basis and "Count" 2 the mark is set
  // and "Count" becomes 3, while comparing afterwards (2 against 3) would miss it. With 1 and 2
  // the mark is left as it was. The row must already be in edit, and the caller posts it.
  if (basis.FindField(kFromNext) && intOf(basis, kFromNext) >= intOf(basis, "Count")) setInt(basis, kInserted, 1);
  setInt(basis, "Count", intOf(basis, "Count") + 1);
}

// Switches the basis's filter off for a run; on the way out it comes back
// as it was and the grouping parents of the current row open.
class TUnfiltered {
 public:
  // With the filter on, a row it hides could be missed by the lookup and appended a second time.
  // was_ remembers the state, so a dataset that was not filtered is not switched on the way out.
  explicit TUnfiltered(TStaticSet& data) : data_(data), was_(data.Filtered()) {
    if (was_) data_.SetFiltered(false);
  }
  ~TUnfiltered() {
    // Nothing may leave a destructor, least of all while another exception is unwinding, so a
    // failure to restore the filter or expand the parents is swallowed.
    try {
      if (was_) data_.SetFiltered(true);
      ExpandParents(data_);
    } catch (...) {
    }
  }

 private:
  TStaticSet& data_;
  bool was_;
};

// The operation owning operation data: its caption layer's "Показать_Скрыть".
bool operationShown(ILayer& operData) {
  // A missing caption layer, a closed dataset, and an absent or null flag all count as hidden.
  Ptr<ILayer> caption = operData.GetCaption();
  TStaticSet* c = caption ? caption->GetData() : nullptr;
  TField* f = c && c->Active() ? c->FindField(kShowHide) : nullptr;
  return f && !f->IsNull() && f->AsInteger() != 0;
}

// Adds (sign 1) or takes out (sign -1) every row of source.
void moveRows(TStaticSet& source, TStaticSet& target, const std::string& keysMapping, const std::string& sumMapping,
              int sign) {
  // Source field N is moved into target field N+"Upd". With 100 in the target and 30 in the
  // source, sign 1 gives 130 and one more in "Count", sign -1 gives 70 and one less.
  const auto keys = mappingNames(keysMapping);
  const auto sums = mappingNames(sumMapping);
  TUnfiltered unfiltered(target);
  // Walks the source with its own cursor, which is left at the end.
  for (source.First(); !source.Eof(); source.Next()) {
    const TSetctorsQueryParam values = keyValues(source, keys, false);
    if (locateKeys(target, keys, values)) {
      target.Edit();
      for (const std::string& n : sums) setNum(target, n + "Upd", num(target, n + "Upd") + sign * num(source, n));
      setInt(target, "Count", intOf(target, "Count") + sign);
      target.Post();
      // Runs after the post, so that it sees the new "Count". A source row with no target row is
      // skipped when taking out, as there is nothing to subtract from.
      if (sign < 0) deleteWhenEmpty(target);
    } else if (sign > 0) {
      target.Append();
      for (const std::string& k : keys) put(target, k, source.FieldByName(k)->Value());
      for (const std::string& n : sums) setNum(target, n + "Upd", num(source, n));
      setInt(target, "Count", 1);
      // The mark lets deleteWhenEmpty remove this row again when its last contributor is taken
      // out.
      setInt(target, kInserted, 1);
      target.Post();
    }
  }
}

// Detaches the cursor-move notification and the controls of a dataset
// for a run.
class TQuiet {
 public:
  // Controls go off before events and come back after them, so the controls are refreshed only
  // when the cursor notification works again.
  TQuiet(TStaticSet& data, bool events) : data_(data), events_(events) {
    data_.DisableControls();
    if (events_) data_.DisableEvents({ekCursorMove});
  }
  ~TQuiet() {
    if (events_) data_.EnableEvents({ekCursorMove});
    data_.EnableControls();
  }

 private:
  TStaticSet& data_;
  bool events_;
};

// ---- Operation data into the basis ------------------------------------------------

class TGroupDataOperToBasisController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TGroupDataOperToBasisController";
    CheckRequiredParams(kClass, params, {"Базис", "ДанныеОперации", "МенеджерТаблицы"});
    TGuardHold guard(params->Get_Value("МенеджерТаблицы"), false);
    if (!guard.Held()) return;
    Ptr<ITruncBalanceManItf> man = managerEntry(params);
    Ptr<ILayer> basis = layerEntry(params, "Базис");
    Ptr<ILayer> oper = layerEntry(params, "ДанныеОперации");
    TStaticSet& b = dataOf(*basis, kClass, "Базис");
    TStaticSet& o = dataOf(*oper, kClass, "ДанныеОперации");
    // Lives longer than the TUnfiltered inside the two methods below, so the filter returns and
    // the parents expand while the controls are still detached.
    TQuiet quiet(b, true);
    // The rows of a hidden operation are not counted in the basis, so an edit of them must not
    // move it; showing the operation later adds their current values.
    if (!operationShown(*oper)) return;
    // The difference between old and new values can be read only while the record is still in edit
    // or insert. In other states nothing is changed.
    if (o.State() == TDataSetState::dsEdit)
      UpdateData(o, b, *man, man->Get_SumMapping(), man->Get_KeysMapping());
    else if (o.State() == TDataSetState::dsInsert)
      InsertData(o, b, man->Get_SumMapping(), man->Get_KeysMapping());
  }

  // Counts the new record into the basis row with the same keys, or opens a row for it that holds
  // just this record.
  static void InsertData(TStaticSet& o, TStaticSet& b, const std::string& sumMapping, const std::string& keysMapping) {
    const auto keys = mappingNames(keysMapping);
    const auto sums = mappingNames(sumMapping);
    TUnfiltered unfiltered(b);
    if (locateKeys(b, keys, keyValues(o, keys, false))) {
      skipGroupRows(b);
      b.Edit();
      for (const std::string& n : sums) setNum(b, n + "Upd", num(b, n + "Upd") + num(o, n));
      // Done inside the same edit as the sums, so that one post carries both.
      countOneMore(b);
      b.Post();
    } else {
      b.Append();
      for (const std::string& k : keys) put(b, k, o.FieldByName(k)->Value());
      for (const std::string& n : sums) setNum(b, n + "Upd", num(o, n));
      setInt(b, "Count", 1);
      setInt(b, kInserted, 1);
      b.Post();
    }
  }

  // Three cases. With the same keys and a row found, only the difference is added. With changed
  // keys, the old values leave the old row and the whole record goes into the new one. With the
  // same keys but no row, the whole record is grouped in. For a sum edited from 100 to 130 while
  // the key goes from A to B, A loses 100 and B gains 130.
  static void UpdateData(TStaticSet& o, TStaticSet& b, ITruncBalanceManItf& man, const std::string& sumMapping,
                         const std::string& keysMapping) {
    const auto keys = mappingNames(keysMapping);
    const auto sums = mappingNames(sumMapping);
    TUnfiltered unfiltered(b);
    const TSetctorsQueryParam now = keyValues(o, keys, false);
    // The keys before the edit point to the row that still contains the record's old sums.
    const TSetctorsQueryParam before = keyValues(o, keys, true);
    bool keyChanged = false;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (!(now.Values()[i] == before.Values()[i])) keyChanged = true;
    if (keyChanged && locateKeys(b, keys, before)) {
      skipGroupRows(b);
      b.Edit();
      for (const std::string& n : sums) {
        // The old row was built from the value before the edit, so that value, not the typed one,
        // has to come out. A null old value added nothing and is skipped.
        const Variant old = storedValue(o, n);
        if (!old.IsClear()) setNum(b, n + "Upd", num(b, n + "Upd") - VarToFloat(old));
      }
      b.Post();
    }
    // Searched again by the new keys, because the cursor may now stand on the row of the old ones.
    const bool found = locateKeys(b, keys, now);
    // A changed key takes this way even if the new row exists: that row has never contained the
    // record, so it needs the full sums and not a difference.
    if (!found || keyChanged) {
      // The record as it is being edited, alone: the store still holds the
      // values from before the edit.
      TStaticSet one;
      // Takes over the field structure of the operation data, so the mapping names hold for the
      // one-row copy as well.
      one.AssignFields(o);
      one.Open();
      one.Append();
      for (int i = 0; i < o.FieldCount(); ++i) {
        TField* from = o.Fields(i);
        // Calculated fields are worked out by the dataset and not stored, so they are not copied.
        if (from->Calculated()) continue;
        if (TField* to = one.FindField(from->FieldName())) SetStoredValue(*to, from->Value());
      }
      one.Post();
      // Besides the keys, including the manager's hidden ones, and the sums, the options ask for
      // "Count" as a sum of ones, so the single record adds 1, and pass on the update status of
      // the original record, which the copy does not have.
      const std::string options = "default=false;keys=" + GetKeysGroupMapping(keysMapping, man.Get_HiddenKeyFields()) +
                                  ";" + PrepareSumMapping(sumMapping) + ";Count=Sum(1);$updatestatus=" +
                                  std::to_string(o.UpdateStatus());
      b.GroupData(&one, options);
      // Leaves the basis on the row that received the record, wherever the grouping left the
      // cursor.
      locateKeys(b, keys, now);
      return;
    }
    // From here on the keys are unchanged and the row was found, so the record is already counted
    // and "Count" stays.
    skipGroupRows(b);
    b.Edit();
    // Adds new minus old: a column of 500 with a record edited from 100 to 130 becomes 500 + 130 -
    // 100 = 530.
    for (const std::string& n : sums)
      setNum(b, n + "Upd", num(b, n + "Upd") + num(o, n) - VarToFloat(storedValue(o, n)));
    b.Post();
  }
};

class TSubtractSumOperDataFromBasis : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TSubtractSumOperDataFromBasis";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "Базис", "ДанныеОперации", "Событие"});
    // Declared first, so it is released last, after the filter and the update lock of the basis
    // are restored.
    TGuardHold guard(params->Get_Value("МенеджерТаблицы"), false);
    if (!guard.Held()) return;
    Ptr<ITruncBalanceManItf> man = managerEntry(params);
    Ptr<ILayer> oper = layerEntry(params, "ДанныеОперации");
    TStaticSet& b = dataOf(*layerEntry(params, "Базис"), kClass, "Базис");
    TStaticSet& o = dataOf(*oper, kClass, "ДанныеОперации");
    b.BeginUpdate();
    TFinally endUpdate{[&] { b.EndUpdate(); }};
    // A hidden operation has already been taken out of the basis; subtracting its record here
    // would count the removal twice.
    if (!operationShown(*oper)) return;
    const auto keys = mappingNames(man->Get_KeysMapping());
    const auto sums = mappingNames(man->Get_SumMapping());
    TUnfiltered unfiltered(b);
    if (!locateKeys(b, keys, keyValues(o, keys, false))) return;
    b.Edit();
    for (const std::string& n : sums) setNum(b, n + "Upd", num(b, n + "Upd") - num(o, n));
    setInt(b, "Count", intOf(b, "Count") - 1);
    b.Post();
    // Must follow the post, because it reads "Count" and may delete the current row.
    deleteWhenEmpty(b);
  }
};

// Called while an operation's record is being posted, the flag moves the
// rows only when the post changes it: a post of another field, or of the
// same flag again, must not count the operation's rows a second time. A new
// operation has no data yet. Outside a post the flag is taken as it stands.
bool flagChanged(TStaticSet& ol) {
  if (ol.State() == TDataSetState::dsInsert) return false;
  if (ol.State() != TDataSetState::dsEdit) return true;
  // Null and 0 are the same state: null to 0 is no change, 0 to 1 is one.
  auto flag = [](const Variant& v) { return v.IsClear() ? 0 : v.AsInt(); };
  return flag(storedValue(ol, kShowHide)) != flag(ol.FieldByName(kShowHide)->Value());
}

class TShowHideOpersToBasisController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TShowHideOpersToBasisController";
    CheckRequiredParams(kClass, params, {"СписокОпераций", "Базис", "МаппигКлючи", "МаппингСуммы", "МенеджерТаблицы"});
    Ptr<ILayer> list = layerEntry(params, "СписокОпераций");
    // Tested before the guard is taken, so a post that leaves the flag alone touches nothing.
    if (!flagChanged(dataOf(*list, kClass, "СписокОпераций"))) return;
    // Taken by force, so this run goes ahead even if the guard is already set.
    TGuardHold guard(params->Get_Value("МенеджерТаблицы"), true);
    Ptr<ILayer> basis = layerEntry(params, "Базис");
    TStaticSet& b = dataOf(*basis, kClass, "Базис");
    TStaticSet& ol = dataOf(*list, kClass, "СписокОпераций");
    TQuiet quietBasis(b, true);
    TQuiet quietList(ol, false);
    // Here both mappings come from the parameters and not from the manager, and the entry names
    // must be spelled exactly as in the required list.
    const std::string keys = params->Get_Value("МаппигКлючи").AsString();
    const std::string sums = params->Get_Value("МаппингСуммы").AsString();
    const Variant id = ol.FieldByName("ИД")->Value();
    // Operations are tied to a layer by alias; the alias of the description takes precedence over
    // the layer's own.
    const std::string alias = basis->GetDescription() ? basis->GetDescription()->GetAlias() : basis->GetAlias();
    // The record being posted is the operation itself (a Locate would post
    // it once more); otherwise it is looked up.
    if (ol.State() == TDataSetState::dsEdit) {
      // An operation that belongs to another layer must not move this basis.
      if (!SameText(ol.FieldByName("Слой_Алиас")->AsString(), alias)) return;
    } else if (!ol.Locate("ИД;Слой_Алиас", std::vector<Variant>{id, Variant(alias)})) {
      return;
    }
    Ptr<ILayer> detail = list->GetDetail(kOperDataDetail);
    TStaticSet* rows = detail ? detail->GetData() : nullptr;
    if (!rows || !rows->Active()) return;
    // Exactly 1 adds the rows; other values, null included, take them out.
    if (intOf(ol, kShowHide) == 1)
      moveRows(*rows, b, keys, sums, 1);
    else
      moveRows(*rows, b, keys, sums, -1);
  }
};

// ---- Basis edits into the operation ------------------------------------------------

// Asks the operation-data layer whether records may be added ("МожноВставить",
// answer "ВставкаРазрешена"; no answer allows).
bool insertAllowed(ILayer& layer) {
  // The bag carries the question and the answer: a handler of the event may put its decision into
  // it, and it is read back once the event returns.
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(&layer))}});
  layer.FireEvent("МожноВставить", bag.get());
  if (bag->CheckValue("ВставкаРазрешена")) return bag->Get_Value("ВставкаРазрешена").AsBool();
  return true;
}

class TSaveUpdateBasisToOperController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TSaveUpdateBasisToOperController";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "Базис"});
    const Variant manValue = params->Get_Value("МенеджерТаблицы");
    // Set when the basis is being changed by one of the other controllers; writing that change
    // back would count it in the operation again.
    if (EditGuardSet(manValue)) return;
    Ptr<ITruncBalanceManItf> man = managerEntry(params);
    TStaticSet& b = dataOf(*layerEntry(params, "Базис"), kClass, "Базис");
    // A group row stands for several rows and has no operation record of its own.
    if (isFictive(b)) return;
    // The check above has passed, so force only saves a second test. While the guard is held,
    // posting the operation data cannot make the grouping controller add the same sum to the
    // basis.
    TGuardHold guard(manValue, true);
    Ptr<ILayer> list = man->Get_OpersList();
    if (!list) return;
    TStaticSet& ol = dataOf(*list, kClass, "СписокОпераций");
    // Last() below moves the list, so the user's place is kept and restored on every return after
    // this point.
    const TBookmark here = ol.GetBookmark();
    ol.DisableControls();
    TFinally back{[&] {
      if (ol.BookmarkValid(here)) ol.GotoBookmark(here);
      ol.EnableControls();
    }};
    if (ol.IsEmpty()) return;
    ol.Last();
    if (intOf(ol, "ПодТипОперации") != 1) return;
    Ptr<ILayer> operData = list->GetDetail(kOperDataDetail);
    if (!operData || !operData->GetData()) return;
    const bool allowed = insertAllowed(*operData);
    TStaticSet& o = *operData->GetData();
    const auto keys = mappingNames(man->Get_KeysMapping());
    const auto sums = mappingNames(man->Get_SumMapping());
    o.BeginUpdate();
    // The view is pushed and then widened to all records, so that an existing record outside the
    // current view is found instead of duplicated. It is popped before the update lock ends.
    o.PushView();
    TFinally restore{[&] {
      o.PopView();
      o.EndUpdate();
    }};
    o.ResetView(vrAll);
    // The typed value minus the one before the edit: a column changed from 100 to 130 gives 30,
    // which is what the operation has to take up.
    auto diff = [&](const std::string& n) {
      return num(b, n + "Upd") - VarToFloat(inEdit(b) ? storedValue(b, n + "Upd") : b.FieldByName(n + "Upd")->Value());
    };
    if (locateKeys(o, keys, keyValues(b, keys, false))) {
      o.Edit();
      for (const std::string& n : sums) {
        const double d = diff(n);
        // Differences that round to zero are not written, so sums the user did not touch keep
        // their exact value.
        if (!SummaIsZero(d)) setNum(o, n, num(o, n) + d);
      }
      o.Post();
      return;
    }
    // Refused before anything is appended; the exception passes through the scope objects, which
    // restore the view, the list position and the guard.
    if (!allowed) {
      TField* name = ol.FindField("ИмяОперации");
      throw EBaseException(kClass, "Perform",
                           "операция \"" + (name ? name->AsString() : std::string()) +
                               "\" не допускает добавления записей, изменение базиса не сохранено");
    }
    o.Append();
    for (const std::string& k : keys) put(o, k, b.FieldByName(k)->Value());
    for (const std::string& n : sums) setNum(o, n, diff(n));
    // A basis row already in edit is posted by whoever opened it, and that post carries the new
    // count. Otherwise the row is opened and posted here.
    const bool editing = inEdit(b);
    if (!editing) b.Edit();
    countOneMore(b);
    if (!editing) b.Post();
    o.Post();
  }
};

class TBasisCommitUpdatesController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    Ptr<ILayer> layer = layerEntry(params, "Слой");
    if (!layer) return;
    if (TStaticSet* data = layer->GetData()) {
      data->ApplyUpdates(true);
      data->CommitUpdates();
    }
    // Fired after the commit, so handlers see accepted changes, and fired even when the layer has
    // no dataset.
    Ptr<IParamValues> bag = NewParams();
    layer->FireEvent("ПослеСохраненияИзменений", bag.get());
  }
};

// ---- Cancels ---------------------------------------------------------------------

// O's row counted into Bs.
void cancelInsertData(TStaticSet& o, TStaticSet& bs, const std::vector<std::string>& keys,
                      const std::vector<std::string>& sums) {
  // Used to bring back a deleted record: its sums and its place in "Count" return to the basis
  // row, or to a new marked row if that one has gone.
  if (locateKeys(bs, keys, keyValues(o, keys, false))) {
    bs.Edit();
    for (const std::string& n : sums) setNum(bs, n + "Upd", num(o, n) + num(bs, n + "Upd"));
    countOneMore(bs);
    bs.Post();
  } else {
    bs.Append();
    for (const std::string& k : keys) put(bs, k, o.FieldByName(k)->Value());
    for (const std::string& n : sums) setNum(bs, n + "Upd", num(o, n));
    setInt(bs, "Count", 1);
    setInt(bs, kInserted, 1);
    bs.Post();
  }
}

void RollBackRecord(TStaticSet& bs, TStaticSet& o, const std::string& keysMapping, const std::string& sumMapping) {
  const auto keys = mappingNames(keysMapping);
  const auto sums = mappingNames(sumMapping);
  TUnfiltered unfiltered(bs);
  // The kind of pending change decides the rollback: a modification gives back its difference, an
  // insertion its whole sums and one in "Count", and a deletion is counted in again.
  const int status = o.UpdateStatus();
  TSetctorsQueryParam now(static_cast<int>(keys.size()) - 1), old(static_cast<int>(keys.size()) - 1);
  bool keysChanged = false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Variant c = o.FieldByName(keys[i])->Value();
    const Variant p = o.GetCacheValue(keys[i]);
    now.AddKeyValue(static_cast<int>(i), c);
    old.AddKeyValue(static_cast<int>(i), p);
    // A null cached key is not taken as a change of key.
    if (!p.IsClear() && !(p == c)) keysChanged = true;
  }
  if (status == usModified && keysChanged && locateKeys(bs, keys, old)) {
    bs.Edit();
    for (const std::string& n : sums) setNum(bs, n + "Upd", num(bs, n + "Upd") + num(o, n));
    bs.Post();
  }
  if (locateKeys(bs, keys, now)) {
    skipGroupRows(bs);
    bs.Edit();
    // With unchanged keys, a cached 100 edited to 130 gives c = 30, so a column of 530 returns to
    // 500. An inserted 40 gives c = 40. For a deleted record c stays 0, and its sums come back
    // through cancelInsertData.
    for (const std::string& n : sums) {
      double c = 0;
      if (status == usModified)
        c = keysChanged ? num(o, n) : num(o, n) - VarToFloat(o.GetCacheValue(n));
      else if (status == usInserted)
        c = num(o, n);
      setNum(bs, n + "Upd", num(bs, n + "Upd") - c);
    }
    bs.Post();
    // A modified record was counted before its edit and remains counted, so only an undone
    // insertion lowers "Count" and may empty the row.
    if (status == usInserted) {
      bs.Edit();
      setInt(bs, "Count", intOf(bs, "Count") - 1);
      bs.Post();
      deleteWhenEmpty(bs);
    }
    if (status == usDeleted) cancelInsertData(o, bs, keys, sums);
  } else if (status == usDeleted) {
    // The basis row may have been deleted along with its last record; it is then appended anew.
    cancelInsertData(o, bs, keys, sums);
  }
}

class TCancelRecordInsModDel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TCancelRecordInsModDel";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "Базис", "ДанныеОперации", "Событие"});
    TGuardHold guard(params->Get_Value("МенеджерТаблицы"), false);
    if (!guard.Held()) return;
    Ptr<ITruncBalanceManItf> man = managerEntry(params);
    Ptr<ILayer> oper = layerEntry(params, "ДанныеОперации");
    TStaticSet& bs = dataOf(*layerEntry(params, "Базис"), kClass, "Базис");
    TStaticSet& o = dataOf(*oper, kClass, "ДанныеОперации");
    bs.BeginUpdate();
    TFinally endUpdate{[&] { bs.EndUpdate(); }};
    if (!operationShown(*oper)) return;
    // The operation record must still hold its pending values and update status here, because the
    // rollback is worked out from them.
    RollBackRecord(bs, o, man->Get_KeysMapping(), man->Get_SumMapping());
  }
};

// ---- Notes -------------------------------------------------------------------------

// Is there a note operation whose data still take records; the list stays
// on the last note operation.
bool IsExistNoteOper(ILayer& list) {
  // The caller has to make sure that the list has a dataset.
  TStaticSet& ol = *list.GetData();
  bool found = false;
  TBookmark last{};
  ol.PushView();
  try {
    ol.SetIndexFieldNames("ТипОперации;НомерОперации");
    // Type 4 with numbers from 0 up, sorted by number, so Last() gives the note operation with the
    // highest number.
    ol.SetRange({Variant(4), Variant(0)}, {Variant(4), Variant(INT_MAX)});
    if (!ol.IsEmpty()) {
      ol.Last();
      found = true;
      last = ol.GetBookmark();
    }
  } catch (...) {
    // The view is popped on the failing path too, otherwise the list would stay cut down to note
    // operations.
    ol.PopView();
    throw;
  }
  ol.PopView();
  if (!found) return false;
  // The bookmark was taken inside the narrowed view; going to it after the pop puts the full list
  // on that operation, whose detail is asked next.
  ol.GotoBookmark(last);
  Ptr<ILayer> detail = list.GetDetail(kOperDataDetail);
  return detail && insertAllowed(*detail);
}

void CreateOper(TStaticSet& ol, const std::string& alias, const Variant& requestId, TStaticSet& descriptions) {
  // The first operation gets number 0; later ones get the last row's number plus one, so a last
  // row numbered 7 gives 8.
  int number = 0;
  if (!ol.IsEmpty()) {
    ol.Last();
    number = ol.FieldByName("НомерОперации")->AsInteger() + 1;
  }
  ol.Append();
  put(ol, "Заявка_ИД", requestId);
  put(ol, "НомерОперации", Variant(number));
  put(ol, "ТипОперации", Variant(4));
  put(ol, "Слой_Алиас", Variant(alias));
  put(ol, kShowHide, Variant(1));
  ol.FieldByName("ИмяОперации")
      ->SetValue(Variant("Примечание " + QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss").toStdString()));
  if (!descriptions.Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(4), Variant(alias)},
                           loCaseInsensitive))
    throw EBaseException("TSaveNoteBasisToOperController", "CreateOper",
                         "внутренняя ошибка: нет описания операции типа 4 для слоя " + alias);
  TField* dataLayer = ol.FindField("СлойОписания");
  TField* described = descriptions.FindField("СлойОписания");
  // Filled from the operation's description only while empty, so a value already set in the new
  // record is kept.
  if (dataLayer && described && dataLayer->IsNull()) SetStoredValue(*dataLayer, described->AsVariant());
  ol.Post();
}

// A note record with the same keys just gets the new text and "Count" stays. A new record is one
// more contributor to the basis row and is counted there.
void InsertRecord(TStaticSet& bs, TStaticSet& notes, const std::vector<std::string>& keys) {
  if (locateKeys(notes, keys, keyValues(bs, keys, false))) {
    notes.Edit();
    put(notes, kNote, bs.FieldByName(kNote)->Value());
  } else {
    notes.Append();
    for (const std::string& k : keys) put(notes, k, bs.FieldByName(k)->Value());
    put(notes, kNote, bs.FieldByName(kNote)->Value());
    // The basis row is being edited: its post carries these.
    const bool editing = inEdit(bs);
    if (!editing) bs.Edit();
    countOneMore(bs);
    if (!editing) bs.Post();
  }
  // Both branches leave the note record in edit or insert, and this one post ends either.
  notes.Post();
}

class TSaveNoteBasisToOperController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    constexpr const char* kClass = "TSaveNoteBasisToOperController";
    CheckRequiredParams(kClass, params, {"МенеджерТаблицы", "Базис"});
    // Held while the note record is posted, so controllers that respect the guard do not count
    // that record into the basis as well.
    TGuardHold guard(params->Get_Value("МенеджерТаблицы"), false);
    if (!guard.Held()) return;
    Ptr<ITruncBalanceManItf> man = managerEntry(params);
    Ptr<ILayer> basis = layerEntry(params, "Базис");
    TStaticSet& bs = dataOf(*basis, kClass, "Базис");
    Ptr<ILayer> list = man->Get_OpersList();
    if (!list) return;
    TStaticSet& ol = dataOf(*list, kClass, "СписокОпераций");
    ol.BeginUpdate();
    TFinally endUpdate{[&] { ol.EndUpdate(); }};
    // Either way the list ends on a note operation: the last existing one, or the one just made.
    // The detail below has to be fetched after this.
    if (!IsExistNoteOper(*list)) {
      Ptr<ILayer> request = man->Get_Correction();
      Ptr<ILayer> descriptions = man->Get_OpersDescription();
      const std::string alias = basis->GetDescription() ? basis->GetDescription()->GetAlias() : basis->GetAlias();
      CreateOper(ol, alias, dataOf(*request, kClass, "Поправка").FieldByName("ИД")->Value(),
                 dataOf(*descriptions, kClass, "ОперацииПоСлоям"));
    }
    Ptr<ILayer> notes = list->GetDetail(kOperDataDetail);
    if (!notes) return;
    InsertRecord(bs, dataOf(*notes, kClass, kOperDataDetail), mappingNames(man->Get_KeysMapping()));
  }
};

class TRefreshNoteFieldController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRefreshNoteFieldController", params, {"МенеджерТаблицы"});
    ApplyNote(*managerEntry(params));
  }
};

}  // namespace incremental

bool EditGuardSet(const Variant& manager) {
  const Variant v = FindValueInObjects(manager, incremental::kGuardPath);
  // An unset value and a blank string are settled here, before the conversion to a boolean, so a
  // manager whose guard was never written counts as free.
  if (v.IsClear()) return false;
  if (v.IsString() && Trim(v.AsString()).empty()) return false;
  return v.AsBool();
}

void SetEditGuard(const Variant& manager, bool value) { SetValueInObjects(manager, incremental::kGuardPath, Variant(value)); }

}  // namespace truncbalance

// Names are compared exactly, and a new controller needs its own line here. The classes have no
// fields: the state of a run lives in locals and in the manager.
Ptr<IController> MakeTruncBalanceIncrementalController(const std::string& className) {
  using namespace truncbalance::incremental;
  if (className == "TGroupDataOperToBasisController") return Make<TGroupDataOperToBasisController>();
  if (className == "TSubtractSumOperDataFromBasis") return Make<TSubtractSumOperDataFromBasis>();
  if (className == "TShowHideOpersToBasisController") return Make<TShowHideOpersToBasisController>();
  if (className == "TSaveUpdateBasisToOperController") return Make<TSaveUpdateBasisToOperController>();
  if (className == "TBasisCommitUpdatesController") return Make<TBasisCommitUpdatesController>();
  if (className == "TCancelRecordInsModDel") return Make<TCancelRecordInsModDel>();
  if (className == "TSaveNoteBasisToOperController") return Make<TSaveNoteBasisToOperController>();
  if (className == "TRefreshNoteFieldController") return Make<TRefreshNoteFieldController>();
  return nullptr;
}

}  // namespace vt
