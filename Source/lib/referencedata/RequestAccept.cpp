// The selection of requests to compare, the accept marks with the combined
// result of a record, and the acceptance of the marked changes into the
// handbook.

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/HandBookCommit.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestAdministrator.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Null becomes empty text here, so a cleared column and an empty one compare equal in each key
// test built on this helper.
std::string textOfRa(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// Null and text that is not a number both come back as 0. A caller that must tell "not decided"
// from "decided 0" therefore has to test IsClear first, as BuildRecordHistory and LoadRecursive
// do.
int intOfRa(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return static_cast<int>(v.AsInt64());
  } catch (const std::exception&) {
    return 0;
  }
}

// Reads a column from a given buffer without moving the dataset's current record. A missing column
// or NoBuffer gives Null, so optional columns can be asked for in a dataset that may lack them.
Variant bufValueRa(TStaticSet& d, const char* name, TRecordBuffer b) {
  TField* f = d.FindField(name);
  return f && b != NoBuffer ? f->GetBufValue(b) : Variant::Null();
}
std::string bufTextRa(TStaticSet& d, const char* name, TRecordBuffer b) { return textOfRa(bufValueRa(d, name, b)); }
// Writes straight into the column's sector, with no Edit or Post. A missing column, a column
// without a sector or NoBuffer makes the write a silent no-op, so a column that must be written
// has to be added to the dataset beforehand.
void setBufRa(TStaticSet& d, const char* name, TRecordBuffer b, const Variant& v) {
  TField* f = d.FindField(name);
  if (f && f->Sector() && b != NoBuffer) f->Sector()->SetBufVariant(b, v);
}

Ptr<TLayersManager> managerRa() {
  Ptr<TLayersManager> m = FindLayersManager();
  return m ? m : GetLayersManager();
}

Ptr<ILayer> newLayerRa(const std::string& alias) { return NCICreateLayer(alias); }

// Every buffer of the dataset whatever its filter and range, in view order.
std::vector<TRecordBuffer> allBuffersRa(TStaticSet& d) {
  // The caller's view is pushed first and popped on both ways out, so its filter and range survive
  // an exception. The result is a copy of the buffer list, which lets callers append, delete or
  // change the current record while they loop over it.
  d.PushView();
  std::vector<TRecordBuffer> out;
  try {
    d.ResetView(vrFilter | vrRange);
    out.assign(d.VisibleBuffers(), d.VisibleBuffers() + d.VisibleCount());
  } catch (...) {
    d.PopView();
    throw;
  }
  d.PopView();
  return out;
}

// A change record's identity: alias, caption key, natural key, account and
// number, compared as texts (Null and empty alike).
struct TChangeKeyRa {
  std::string alias, path, key, account, number;
  // With withRequest false the account and number are ignored, so the changes of all requests to
  // one record match. With it true, an empty account and number match just a change whose own pair
  // is empty, which is how the combined result of a record is found.
  bool Matches(TStaticSet& c, TRecordBuffer b, bool withRequest = true) const {
    if (bufTextRa(c, kNciAliasField, b) != alias || bufTextRa(c, kNciCaptionKeyField, b) != path ||
        bufTextRa(c, kNciNaturalKeyField, b) != key)
      return false;
    return !withRequest ||
           (bufTextRa(c, kNciFacialAccField, b) == account && bufTextRa(c, kNciRequestNumberField, b) == number);
  }
};

TRecordBuffer findChangeRa(TStaticSet& c, const TChangeKeyRa& k) {
  for (TRecordBuffer b : allBuffersRa(c))
    if (k.Matches(c, b)) return b;
  return NoBuffer;
}

// The account and number in the key play no part here. The combined result of the record is
// returned along with the requests' own changes, so a caller that wants the latter has to leave it
// out itself.
std::vector<TRecordBuffer> changesOfRa(TStaticSet& c, const TChangeKeyRa& k) {
  std::vector<TRecordBuffer> out;
  for (TRecordBuffer b : allBuffersRa(c))
    if (k.Matches(c, b, false)) out.push_back(b);
  return out;
}

// The field rows of a change record.
std::vector<TRecordBuffer> rowsOfRa(TStaticSet& rows, TStaticSet& c, TRecordBuffer change) {
  std::vector<TRecordBuffer> out;
  if (change == NoBuffer) return out;
  // The identity is rebuilt from the change itself, as a fallback for field rows that carry no
  // link.
  const TChangeKeyRa k{bufTextRa(c, kNciAliasField, change), bufTextRa(c, kNciCaptionKeyField, change),
                     bufTextRa(c, kNciNaturalKeyField, change), bufTextRa(c, kNciFacialAccField, change),
                     bufTextRa(c, kNciRequestNumberField, change)};
  // A field row names its change record; rows without the link go by keys.
  const std::string id = bufTextRa(c, "ID", change);
  for (TRecordBuffer b : allBuffersRa(rows)) {
    const std::string owner = bufTextRa(rows, "Изменение", b);
    // The link decides alone when it is filled: a row linked to 17 belongs to change 17 and to no
    // other, even if its five key texts match another change. The key comparison serves rows with
    // an empty link.
    if (!owner.empty() ? owner == id : k.Matches(rows, b)) out.push_back(b);
  }
  return out;
}

// Null means that the changes have no open field rows. Callers take it as "nothing to copy" and
// still update statuses, counts and decisions.
TStaticSet* rowsDataRa(ILayer* changes) {
  Ptr<ILayer> rows = NciAdminFieldRows(changes);
  TStaticSet* d = rows ? rows->GetData() : nullptr;
  return d && d->Active() ? d : nullptr;
}

// Field rows applied to a record buffer of the comparison (old or new values).
void applyToBufferRa(TStaticSet& h, TRecordBuffer row, TStaticSet& rows, const std::vector<TRecordBuffer>& fieldRows,
                   bool useOld) {
  // Values go in as text and the sector turns them into the column's type; a cleared value is
  // written as Null. With useOld the row returns to what it held before the change, otherwise it
  // shows the changed values.
  for (TRecordBuffer r : fieldRows) {
    TField* f = h.FindField(bufTextRa(rows, kNciFieldNameField, r));
    if (!f || !f->Sector()) continue;
    const Variant v = bufValueRa(rows, useOld ? kNciOldValueField : kNciValueField, r);
    try {
      f->Sector()->SetBufVariant(row, v.IsClear() ? Variant::Null() : Variant(v.AsString()));
    } catch (const std::exception&) {
      // A text the column cannot hold leaves the cell as it was.
    }
  }
}

// Finds a row of the comparison by record key, kind of change and request. Kind 1 with an empty
// account and number asks for the row that shows the combined result.
TRecordBuffer findRowRa(TStaticSet& h, const std::string& key, int kind, const std::string& account,
                      const std::string& number) {
  for (TRecordBuffer b : allBuffersRa(h)) {
    if (bufTextRa(h, kNciRecordKeyField, b) != key || intOfRa(bufValueRa(h, kNciChangeKindField, b)) != kind) continue;
    if (bufTextRa(h, kNciAdminAccountField, b) == account && bufTextRa(h, kNciRequestNumberField, b) == number) return b;
  }
  return NoBuffer;
}

// The work of one SetAcceptFlagValue call.
struct TAcceptRunRa {
  ILayer* h;
  ILayer* c;
  TStaticSet& hd;
  TStaticSet& cd;
  // May be null, so each use below is guarded.
  TStaticSet* rows;
  std::string alias, path;

  // Recomputes the combined result from nothing: the earlier result is undone and emptied, then
  // built again from the changes accepted at this moment. Since nothing is adjusted step by step,
  // the order in which marks were set and cleared does not matter. A record without a combined
  // change is left alone.
  void BuildRecordHistory(const std::string& key) {
    const TRecordBuffer r = findChangeRa(cd, {alias, path, key, "", ""});
    if (r == NoBuffer) return;
    const TRecordBuffer resultRow = findRowRa(hd, key, 1, "", "");
    if (resultRow != NoBuffer) {
      // The old values have to be put back now, because the field rows they are read from are
      // deleted a few lines further down.
      if (rows) applyToBufferRa(hd, resultRow, *rows, rowsOfRa(*rows, cd, r), true);
      setBufRa(hd, kNciUpdateStatusField, resultRow, Variant(0));
      setBufRa(hd, kNciDetailCountField, resultRow, Variant(0));
    }
    // An empty source in mode 0 just deletes the result's field rows.
    if (rows) InsertFieldsHistory(*rows, {}, r, cd, 0);
    setBufRa(cd, kNciStatusField, r, Variant(0));
    setBufRa(cd, kNciDetailCountField, r, Variant(0));
    const Variant decision = bufValueRa(cd, kNciDecisionField, r);
    // An explicit 0 stops here and leaves the result with status 0, count 0 and no field rows. A
    // cleared decision does not stop the rebuild.
    if (!decision.IsClear() && intOfRa(decision) == 0) return;
    int status = 0, count = 0;
    std::vector<TRecordBuffer> accepted;
    // The search by record also returns the result change, which must not be counted among its own
    // sources.
    for (TRecordBuffer b : changesOfRa(cd, {alias, path, key, "", ""}))
      if (b != r && intOfRa(bufValueRa(cd, kNciDecisionField, b)) == kNciDecisionAccepted) accepted.push_back(b);
    // One accepted deletion outweighs the accepted edits. With an edit that has 2 changed details
    // and a deletion both accepted, the result is a deletion with count 0, and its field rows come
    // from the deletion alone.
    auto deletion = std::find_if(accepted.begin(), accepted.end(),
                                 [&](TRecordBuffer b) { return intOfRa(bufValueRa(cd, kNciStatusField, b)) == ncsDeleted; });
    if (deletion != accepted.end()) {
      status = ncsDeleted;
      if (rows) InsertFieldsHistory(*rows, rowsOfRa(*rows, cd, *deletion), r, cd, 0);
    } else {
      for (TRecordBuffer b : accepted) {
        const int s = intOfRa(bufValueRa(cd, kNciStatusField, b));
        const int n = intOfRa(bufValueRa(cd, kNciDetailCountField, b));
        // Edits count, and so do unchanged records with changed details; the rest is passed over.
        // An accepted edit with 2 details and an accepted unchanged record with 3 give status
        // ncsModified and count 5.
        if (s != ncsModified && !(s == ncsUnchanged && n > 0)) continue;
        status = ncsModified;
        count += n;
        // Mode 1 keeps the rows gathered from the changes accepted earlier in this loop, where
        // mode 0 would delete them.
        if (rows) InsertFieldsHistory(*rows, rowsOfRa(*rows, cd, b), r, cd, 1);
      }
    }
    setBufRa(cd, kNciStatusField, r, Variant(status));
    setBufRa(cd, kNciDetailCountField, r, Variant(count));
    if (resultRow != NoBuffer) {
      // The result's field rows were rewritten above, so they are looked up again. A deletion
      // shows the old values in the row, any other status the new ones.
      if (rows) applyToBufferRa(hd, resultRow, *rows, rowsOfRa(*rows, cd, r), status == ncsDeleted);
      setBufRa(hd, kNciUpdateStatusField, resultRow, Variant(status));
      setBufRa(hd, kNciDetailCountField, resultRow, Variant(count));
    }
  }
};

}  // namespace

// ---- Field rows ----------------------------------------------------------------------------

Ptr<ILayer> NciAdminFieldRows(ILayer* changes) {
  // The field rows travel in the context variables of the change layer, where NciComparisonChanges
  // puts them. Null is a normal answer and means that none were attached.
  if (!changes) return nullptr;
  Ptr<IVariables> context = changes->GetContextParams();
  if (!context || !context->Has(kNciFieldRowsDetail)) return nullptr;
  return context->Value(kNciFieldRowsDetail).AsItf<ILayer>();
}

void InsertFieldsHistory(TStaticSet& rows, const std::vector<TRecordBuffer>& source, TRecordBuffer targetChange,
                         TStaticSet& changes, int mode) {
  // Copies the source field rows to the target change. In mode 0 the target's rows are deleted
  // before the source is read, so the source must not contain rows of the target itself. The
  // callers here pass an empty list or the rows of another change.
  std::vector<TRecordBuffer> target = rowsOfRa(rows, changes, targetChange);
  if (mode == 0) {
    // Delete works on the current record, so each row is made current first; a row that cannot
    // become current is not deleted.
    for (TRecordBuffer b : target)
      if (rows.SetCurrentBuffer(b)) rows.Delete();
    target.clear();
  }
  std::map<std::string, TRecordBuffer> byName;
  // If a field name occurs twice, emplace keeps the first row. Rows appended below are added to
  // this map too, so a name repeated in the source does not get a second row.
  for (TRecordBuffer b : target) byName.emplace(bufTextRa(rows, kNciFieldNameField, b), b);
  // Values are read before any row is appended (appending may move buffers
  // of the view, never the values).
  struct TRow {
    std::string name;
    Variant value, old, status;
  };
  std::vector<TRow> from;
  for (TRecordBuffer b : source)
    from.push_back({bufTextRa(rows, kNciFieldNameField, b), bufValueRa(rows, kNciValueField, b),
                    bufValueRa(rows, kNciOldValueField, b), bufValueRa(rows, kNciStatusField, b)});
  for (const TRow& s : from) {
    auto it = byName.find(s.name);
    if (it == byName.end()) {
      const TRecordBuffer n = rows.AppendBuffer(usInserted);
      setBufRa(rows, kNciFieldNameField, n, Variant(s.name));
      setBufRa(rows, kNciValueField, n, s.value);
      setBufRa(rows, kNciOldValueField, n, s.old);
      setBufRa(rows, kNciStatusField, n, s.status.IsClear() ? Variant::Null() : Variant(s.status.AsString()));
      // The keys come from the target change, not from the source row. Rows copied to a combined
      // result thus carry its empty account and number rather than those of the request they came
      // from.
      for (const char* k : {kNciAliasField, kNciNaturalKeyField, kNciCaptionKeyField, kNciCaptionContextField,
                            kNciFacialAccField, kNciRequestNumberField})
        setBufRa(rows, k, n, bufValueRa(changes, k, targetChange));
      // With the link filled, rowsOfRa finds the new row by its change's ID and does not need the
      // key comparison.
      setBufRa(rows, "Изменение", n, bufValueRa(changes, "ID", targetChange));
      byName.emplace(s.name, n);
    } else if (mode == 1) {
      setBufRa(rows, kNciValueField, it->second, s.old);
    }
  }
  rows.CheckDataOrder();
}

// ---- Accept marks -----------------------------------------------------------------------------

void SetAcceptFlagValue(ILayer* h, ILayer* c, const std::string& path, int value) {
  // Works on the current record of the handbook dataset, so the caller has to position it first.
  // Closed or empty data ends the call without an error.
  TStaticSet* hp = h ? h->GetData() : nullptr;
  TStaticSet* cp = c ? c->GetData() : nullptr;
  if (!hp || !cp || !hp->Active() || !cp->Active() || hp->IsEmpty()) return;
  TStaticSet& hd = *hp;
  TStaticSet& cd = *cp;
  TAcceptRunRa run{h, c, hd, cd, rowsDataRa(c), h->GetAlias(), path};
  const TRecordBuffer row = hd.CurrentBuffer();
  // The record's identity is copied out before the filter is switched off, so the later steps do
  // not depend on where the dataset then stands.
  const std::string key = bufTextRa(hd, kNciRecordKeyField, row);
  const std::string account = bufTextRa(hd, kNciAdminAccountField, row);
  const std::string number = bufTextRa(hd, kNciRequestNumberField, row);

  // The choice column's handler, the filter, the position and the controls
  // come back whatever happens.
  TField* choice = hd.FindField(kNciChoiceField);
  // The choice column gets an empty hook for the length of this call, so the marks written below
  // cannot run the column's own handler and re-enter this code.
  TFieldChangeHook handler;
  if (choice) std::swap(handler, choice->OnChange);
  const bool filtered = hd.Filtered();
  const TBookmark mark = hd.GetBookmark();
  hd.DisableControls();
  // The filter goes back before the position, because the bookmark has to be valid in the view the
  // user will see. The controls come on last, when the rest is in place.
  auto restore = [&] {
    if (choice) choice->OnChange = std::move(handler);
    hd.SetFiltered(filtered);
    if (mark != NoBuffer && hd.BookmarkValid(mark)) hd.GotoBookmark(mark);
    hd.EnableControls();
  };
  try {
    if (choice && intOfRa(bufValueRa(hd, kNciChoiceField, row)) != value) setBufRa(hd, kNciChoiceField, row, Variant(value != 0));
    hd.SetFiltered(false);
    bool rebuild = false;
    // An added record competes with no other change, so only the change of its own request takes
    // the decision and no combined result is rebuilt.
    if (intOfRa(bufValueRa(hd, kNciUpdateStatusField, row)) == nusAdded) {
      const TRecordBuffer change = findChangeRa(cd, {run.alias, path, key, account, number});
      if (change != NoBuffer) setBufRa(cd, kNciDecisionField, change, Variant(value));
    } else if (account.empty() && number.empty()) {
      // The result row or a row of the handbook's own data: every row and
      // every change of the record.
      bool from = false;
      for (TRecordBuffer b : allBuffersRa(hd)) {
        if (b == row) from = true;
        if (from && bufTextRa(hd, kNciRecordKeyField, b) == key) setBufRa(hd, kNciChoiceField, b, Variant(value != 0));
      }
      // The request is ignored in this search, so the decision reaches the changes of all requests
      // to the record and its combined result as well.
      for (TRecordBuffer b : changesOfRa(cd, {run.alias, path, key, "", ""}))
        setBufRa(cd, kNciDecisionField, b, Variant(value));
      rebuild = true;
    } else {
      const TRecordBuffer change = findChangeRa(cd, {run.alias, path, key, account, number});
      if (change != NoBuffer) setBufRa(cd, kNciDecisionField, change, Variant(value));
      // This is the result row's new choice and hides the bookmark of the same name; restore()
      // still uses the bookmark, which it captured outside this block.
      int mark = 0;
      if (value == kNciDecisionAccepted) {
        // Accepting one request's change also gives the combined result the decision 1. Without it
        // an earlier explicit 0 would stop BuildRecordHistory before it gathered the accepted
        // changes.
        const TRecordBuffer result = findChangeRa(cd, {run.alias, path, key, "", ""});
        if (result != NoBuffer) {
          setBufRa(cd, kNciDecisionField, result, Variant(1));
          rebuild = true;
        }
        mark = 1;
      } else {
        // After a rejection the result row stays marked while another request's change is still
        // accepted. With requests A and B accepted, rejecting A leaves the mark at 1, and
        // rejecting B as well brings it to 0.
        const std::vector<TRecordBuffer> all = changesOfRa(cd, {run.alias, path, key, "", ""});
        if (all.size() > 1) rebuild = true;
        for (TRecordBuffer b : all)
          if (!bufTextRa(cd, kNciFacialAccField, b).empty() || !bufTextRa(cd, kNciRequestNumberField, b).empty())
            if (intOfRa(bufValueRa(cd, kNciDecisionField, b)) == kNciDecisionAccepted) mark = 1;
      }
      const TRecordBuffer resultRow = findRowRa(hd, key, 1, "", "");
      if (resultRow != NoBuffer) setBufRa(hd, kNciChoiceField, resultRow, Variant(mark != 0));
    }
    if (rebuild) run.BuildRecordHistory(key);
    hd.CheckDataOrder();
    // Details are marked under the path of their owner, the keys joined with semicolons: path "A"
    // and key "B" give "A;B", an empty path gives just "B". LoadRecursive builds its detail keys
    // the same way, and the two must stay equal for changes to be found.
    ModifyDetailForCaption(h, c, value, path.empty() ? key : path + ";" + key);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Carries a decision down to the detail levels. It calls ModifyDetail, which calls
// SetAcceptFlagValue, which comes back here one level deeper, until a level has no detail fields
// or no rows left to change.
void ModifyDetailForCaption(ILayer* h, ILayer* c, int value, const std::string& path) {
  Ptr<ILayerDescription> description = h ? h->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return;
  // The names are collected before any detail is touched, so the walk over the description's
  // cursor is finished by the time the recursion starts.
  std::vector<std::string> names;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int type = fields->GetFieldType();
    // LoadRecursive picks its detail fields with the same test. If one changes and the other does
    // not, details could be marked but not applied, or the reverse.
    if ((type == 14 || type == 19) && fields->GetAggregateType() == 2) names.push_back(fields->GetFieldName());
  }
  for (const std::string& name : names) {
    Ptr<ILayer> detail;
    try {
      // A detail that cannot be opened is skipped, so one failing level does not undo the mark of
      // its owner.
      detail = h->GetDetail(name);
    } catch (const std::exception&) {
      detail = nullptr;
    }
    if (detail) ModifyDetail(detail.get(), c, value, path);
  }
}

void ModifyDetail(ILayer* d, ILayer* c, int value, const std::string& path) {
  TStaticSet* dd = d ? d->GetData() : nullptr;
  // A dataset without the change kind column is not a level of the comparison and has no marks to
  // set.
  if (!dd || !dd->Active() || !dd->FindField(kNciChangeKindField)) return;
  dd->DisableControls();
  try {
    for (TRecordBuffer b : allBuffersRa(*dd)) {
      // Rows of kind 2 are passed over because they are reached through the kind 1 row of their
      // record, whose marking covers the record's changes.
      if (intOfRa(bufValueRa(*dd, kNciChangeKindField, b)) != 1) continue;
      // The choice is read at the moment the row is reached, so a row already set while an earlier
      // one was handled is not processed again.
      if (intOfRa(bufValueRa(*dd, kNciChoiceField, b)) == value) continue;
      const bool filtered = dd->Filtered();
      // SetAcceptFlagValue works on the current record, so the filter is lifted to let a hidden
      // row become current. It is put back after each row, also on an exception.
      dd->SetFiltered(false);
      dd->SetCurrentBuffer(b);
      try {
        SetAcceptFlagValue(d, c, path, value);
      } catch (...) {
        dd->SetFiltered(filtered);
        throw;
      }
      dd->SetFiltered(filtered);
    }
  } catch (...) {
    dd->EnableControls();
    throw;
  }
  dd->EnableControls();
}

// ---- The comparison's change layer ------------------------------------------------------------

Ptr<ILayer> NciComparisonChanges(ILayer* headers) {
  // Loads the changes of the chosen requests with their field rows, sorts them by record, and
  // appends one combined change wherever at least two requests compete for the same record. The
  // field rows are attached to the returned layer's context.
  TStaticSet* hd = headers ? headers->GetData() : nullptr;
  if (!hd || !hd->Active()) throw EIllegalArgumentException("TRequestBuilder", "NciComparisonChanges", "не заданы заявки");
  // The change records of the headers and their field rows, read by their
  // links; a record saved without its request's account or number takes
  // them from its header.
  std::map<long long, std::pair<Variant, Variant>> requestOf;
  std::vector<long long> headerIds;
  for (TRecordBuffer b : allBuffersRa(*hd)) {
    const Variant id = bufValueRa(*hd, "ID", b);
    if (id.IsClear()) continue;
    headerIds.push_back(id.AsInt64());
    requestOf[id.AsInt64()] = {bufValueRa(*hd, kNciFacialAccField, b), bufValueRa(*hd, kNciRequestNumberField, b)};
  }
  Ptr<ILayer> changes = newLayerRa(kNciChangesLayer);
  changes->OpenEmpty();
  Ptr<ILayer> rows = newLayerRa(kNciFieldRowsLayer);
  rows->OpenEmpty();
  NCICustomizeRequestData(changes.get(), rows.get());
  if (!headerIds.empty()) NCIPumpRowsByValues(changes.get(), "Заявка", headerIds);
  TStaticSet& cd0 = *changes->GetData();
  std::map<long long, TRecordBuffer> changeById;
  std::vector<long long> changeIds;
  for (TRecordBuffer b : allBuffersRa(cd0)) {
    // A change without a request link is looked up as 0, so it normally finds no header and stays
    // as loaded.
    auto it = requestOf.find(bufValueRa(cd0, "Заявка", b).IsClear() ? 0 : bufValueRa(cd0, "Заявка", b).AsInt64());
    if (it != requestOf.end()) {
      // Only blanks are filled. This matters because an empty account and number mark the combined
      // result: a stored change left with both empty would be mistaken for one.
      if (bufValueRa(cd0, kNciFacialAccField, b).IsClear()) setBufRa(cd0, kNciFacialAccField, b, it->second.first);
      if (bufValueRa(cd0, kNciRequestNumberField, b).IsClear()) setBufRa(cd0, kNciRequestNumberField, b, it->second.second);
    }
    const Variant id = bufValueRa(cd0, "ID", b);
    if (id.IsClear()) continue;
    changeIds.push_back(id.AsInt64());
    changeById[id.AsInt64()] = b;
  }
  if (!changeIds.empty()) NCIPumpRowsByValues(rows.get(), "Изменение", changeIds);
  TStaticSet& fd0 = *rows->GetData();
  for (TRecordBuffer b : allBuffersRa(fd0)) {
    const Variant owner = bufValueRa(fd0, "Изменение", b);
    auto it = changeById.find(owner.IsClear() ? 0 : owner.AsInt64());
    if (it == changeById.end()) continue;
    // Blank keys of a field row are taken from the change it is linked to, and filled ones stay.
    // Afterwards the row can be matched by key as well as by link.
    for (const char* k : {kNciFacialAccField, kNciRequestNumberField, kNciAliasField, kNciNaturalKeyField,
                          kNciCaptionKeyField, kNciCaptionContextField})
      if (bufTextRa(fd0, k, b).empty()) setBufRa(fd0, k, b, bufValueRa(cd0, k, it->second));
  }
  cd0.CheckDataOrder();
  fd0.CheckDataOrder();
  TStaticSet& c = cd0;
  TStaticSet& f = fd0;
  NciAddDataSetField(c, kNciChangeKindField, TFieldType::ftInteger);
  // This is where NciAdminFieldRows looks for them, so marking and acceptance reach the field rows
  // through the change layer alone.
  changes->GetContextParams()->SetValue(kNciFieldRowsDetail, Variant(Ptr<IInterface>(rows)));

  // Group the change records by record.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<TRecordBuffer>> byRecord;
  for (TRecordBuffer b : allBuffersRa(c))
    byRecord[{bufTextRa(c, kNciAliasField, b), bufTextRa(c, kNciCaptionKeyField, b), bufTextRa(c, kNciNaturalKeyField, b)}]
        .push_back(b);
  for (auto& [record, list] : byRecord) {
    // Added records are not counted as competing. For an edit with 2 details, a deletion and an
    // added record under one key, competing is 2, status ncsDeleted and count 2. A deletion, once
    // seen, is not replaced by a later edit.
    int competing = 0, status = ncsUnchanged, count = 0;
    for (TRecordBuffer b : list) {
      const int s = intOfRa(bufValueRa(c, kNciStatusField, b));
      if (s == ncsAdded) continue;
      ++competing;
      if (s == ncsDeleted) status = ncsDeleted;
      else if (s == ncsModified && status != ncsDeleted) status = ncsModified;
      count += intOfRa(bufValueRa(c, kNciDetailCountField, b));
    }
    for (TRecordBuffer b : list) {
      const bool added = intOfRa(bufValueRa(c, kNciStatusField, b)) == ncsAdded;
      // A lone change keeps kind 1. Where two or more compete they become kind 2 and the combined
      // change appended below takes kind 1, so the acceptance, which filters on kind 1, applies
      // the combined change in place of the competing ones.
      setBufRa(c, kNciChangeKindField, b, Variant(added || competing < 2 ? 1 : 2));
    }
    if (competing < 2) continue;
    const TRecordBuffer first = list.front();
    const TRecordBuffer r = c.AppendBuffer(usInserted);
    setBufRa(c, "ID", r, Variant(static_cast<long long>(NciTakeTemporaryRecordID())));
    // The account and number are deliberately absent from this list. Left empty, they are what
    // identifies the record as a combined result in findChangeRa, SetAcceptFlagValue and
    // LinkedChange.
    for (const char* k : {kNciAliasField, kNciCaptionKeyField, kNciNaturalKeyField, kNciCaptionAliasField,
                          kNciCaptionContextField, kNciLayerVersionField, "Заявка", "КодЗаписи"})
      setBufRa(c, k, r, bufValueRa(c, k, first));
    // Until the administrator decides, the result is of the kind its
    // competing changes are (a deletion first); its field rows come with
    // the first decision.
    setBufRa(c, kNciStatusField, r, Variant(status));
    setBufRa(c, kNciDetailCountField, r, Variant(count));
    setBufRa(c, kNciChangeKindField, r, Variant(1));
  }
  c.CheckDataOrder();
  f.CheckDataOrder();
  return changes;
}

// Reads the stored change records afresh by ID and edits those whose decision or note differs, so
// that the rest of the comparison's working data does not reach the store. The answer is the
// number of records posted, 0 when there was nothing to save.
int NciSaveDecisions(ILayer* changes) {
  TStaticSet* cd = changes ? changes->GetData() : nullptr;
  if (!cd || !cd->Active()) return 0;
  // The decisions of the stored change records; the result changes of the
  // comparison (temporary identifiers) are not stored.
  std::map<long long, std::pair<Variant, Variant>> decided;
  for (TRecordBuffer b : allBuffersRa(*cd)) {
    const Variant id = bufValueRa(*cd, "ID", b);
    if (id.IsClear() || id.AsInt64() <= 0) continue;
    decided[id.AsInt64()] = {bufValueRa(*cd, kNciDecisionField, b), bufValueRa(*cd, kNciAdminNoteField, b)};
  }
  if (decided.empty()) return 0;
  std::vector<long long> ids;
  for (const auto& [id, d] : decided) ids.push_back(id);
  Ptr<ILayer> stored = newLayerRa(kNciChangesLayer);
  // Finalizes the temporary layer on every way out, including an exception from the load, an edit
  // or the commit.
  struct TFree {
    Ptr<ILayer> layer;
    ~TFree() {
      if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
    }
  } free{stored};
  stored->OpenEmpty();
  NCIPumpRowsByValues(stored.get(), "ID", ids);
  TStaticSet& sd = *stored->GetData();
  int written = 0;
  for (TRecordBuffer b : allBuffersRa(sd)) {
    auto it = decided.find(bufValueRa(sd, "ID", b).AsInt64());
    if (it == decided.end()) continue;
    const Variant decision = it->second.first, note = it->second.second;
    // Cleared and 0 are different decisions, though intOfRa gives 0 for both. If the store holds
    // Null and the administrator chose 0, the IsClear comparison differs and the record is
    // written.
    const bool sameDecision = bufValueRa(sd, kNciDecisionField, b).IsClear() == decision.IsClear() &&
                              intOfRa(bufValueRa(sd, kNciDecisionField, b)) == intOfRa(decision);
    const bool sameNote = bufTextRa(sd, kNciAdminNoteField, b) == (note.IsClear() ? std::string() : note.AsString());
    if (sameDecision && sameNote) continue;
    sd.SetCurrentBuffer(b);
    sd.Edit();
    SetNciField(sd, kNciDecisionField, decision.IsClear() ? Variant::Null() : Variant(intOfRa(decision)));
    if (!sameNote) SetNciField(sd, kNciAdminNoteField, note);
    sd.Post();
    ++written;
  }
  if (stored->GetUpdatesPending()) stored->Commit(false);
  return written;
}

// Runs the whole preparation: the selection becomes request headers, the headers become the change
// layer, and the handbook is opened with that layer in its context before the tree controller
// builds the comparison on it.
Ptr<ILayer> NciBuildComparison(const Variant& selection) {
  // A layer stands for the selection of all its records.
  Variant list = selection;
  if (Ptr<ILayer> found = selection.IsInterface() ? Query<ILayer>(selection.AsInterface()) : nullptr) {
    TStaticSet* fd = found->GetData();
    if (!fd || !fd->Active() || fd->IsEmpty()) throw Exception("Заявка не найдена");
    Ptr<IList> ids(Make<TArrayList>());
    // The records visible in the layer are taken, so its filter limits the selection. Records
    // without an ID are left out.
    for (int r = 0; r < fd->VisibleCount(); ++r)
      if (!fd->Value(r, "ID").IsClear()) ids->Add(Variant(fd->Value(r, "ID").AsInt64()));
    list = Variant(Ptr<IInterface>(ids));
  }
  Ptr<IParamValues> bag = NewParams({{"СписокДокументов", list}});
  CreateController(kNciSelectRequestsController)->Perform(bag.get());
  // An unusable selection shows itself by this value being absent, as TRequestBuilder leaves it
  // when it finds nothing; here it becomes an error for the user.
  if (!bag->CheckValue("СписокЗаявок")) throw Exception("Заявки не выбраны");
  const std::string alias = bag->Get_Value(kNciLayerAliasField).AsString();
  Ptr<ILayer> headers = bag->Get_Value("СписокЗаявок").AsItf<ILayer>();
  Ptr<ILayer> changes = NciComparisonChanges(headers.get());
  Ptr<ILayer> comparison = newLayerRa(alias);
  comparison->Open(CoVariables::Create(), true);
  // Must be set before the tree controller runs on the model. TApplayRequests later takes the
  // changes from the same variable.
  comparison->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes)));
  CreateController(kNciBuildTreeController)->Perform(NewParams({{"Модель", Variant(Ptr<IInterface>(comparison))}}).get());
  return comparison;
}

// ---- TRequestBuilder ------------------------------------------------------------------------

namespace {

// The header identifier of one selected item: an integer, or an object
// answering "ID" (a parameter bag, variables or a layer on its record).
bool selectedIdRa(const Variant& item, long long& id) {
  // The number is read from trimmed text, so " 42 " gives 42, while Null, empty text or "abc" is
  // refused and leaves id untouched.
  auto integer = [&](const Variant& v) {
    if (v.IsClear()) return false;
    std::int64_t n = 0;
    if (!TryTextToInt64(Trim(v.AsString()), n)) return false;
    id = n;
    return true;
  };
  Ptr<IInterface> object;
  try {
    object = item.AsInterface();
  } catch (const std::exception&) {
    object = nullptr;
  }
  if (!object) return integer(item);
  // The first interface the object supports settles the answer. A parameter bag without "ID" is
  // refused and not tried as variables or as a layer.
  if (Ptr<IParamValues> p = Query<IParamValues>(object)) return p->CheckValue("ID") && integer(p->Get_Value("ID"));
  if (Ptr<IVariables> v = Query<IVariables>(object)) return v->Has("ID") && integer(v->Value("ID"));
  if (Ptr<ILayer> l = Query<ILayer>(object)) {
    TStaticSet* d = l->GetData();
    return d && d->Active() && !d->IsEmpty() && d->FindField("ID") && integer(d->FieldByName("ID")->Value());
  }
  return false;
}

}  // namespace

// Turns the selected items into an open layer of request headers. When there is no list, no usable
// identifier or no stored header, it returns quietly and leaves the bag without "СписокЗаявок",
// which the caller has to check.
void TRequestBuilder::Perform(IParamValues* params) {
  if (!params || !params->CheckValue("СписокДокументов")) return;
  Ptr<IList> list;
  try {
    list = Query<IList>(params->Get_Value("СписокДокументов").AsInterface());
  } catch (const std::exception&) {
    list = nullptr;
  }
  if (!list) return;
  // The identifiers reach the query as bound values.
  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
  std::vector<Variant> terms;
  for (int i = 0; i < list->Count(); ++i) {
    long long id = 0;
    // An item without a readable identifier is dropped and the rest of the selection goes on.
    if (!selectedIdRa(list->Get(i), id)) continue;
    terms.emplace_back(Ptr<IInterface>(cc->Operation(
        coEqual, {Variant(Ptr<IInterface>(cc->FieldOperand("ID"))), Variant(static_cast<long long>(id))})));
  }
  if (terms.empty()) return;
  // One identifier is used as a plain equality; three become an OR over three equalities.
  Ptr<IDocCondition> condition =
      terms.size() == 1 ? terms.front().AsItf<IDocCondition>() : cc->Operation(coOr, terms);
  Ptr<ILayer> headers = newLayerRa(kNciHeaderLayer);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("Condition", Variant(Ptr<IInterface>(condition)));
  headers->Open(context, true);
  TStaticSet& d = *headers->GetData();
  if (d.IsEmpty()) return;
  d.First();
  const std::string alias = d.FieldByName(kNciLayerAliasField)->AsString();
  TField* versionField = d.FindField(kNciVersionNumberField);
  // Here -1 stands for "the first header has no version", in which case no "ВерсияСлоя" is
  // answered.
  const long long version = versionField && !versionField->IsNull() ? versionField->AsLargeInt() : -1;
  for (d.First(); !d.Eof(); d.Next()) {
    if (d.FieldByName(kNciLayerAliasField)->AsString() != alias)
      throw EBaseException(this, kNciCompareMethod, kNciOneLayerMessage);
    // Versions 3, 3 and Null pass, while 3 followed by 4 is refused, since records of two layer
    // versions are not compared with each other.
    if (versionField && !versionField->IsNull() && versionField->AsLargeInt() != version)
      throw EBaseException(this, kNciCompareMethod, kNciOneVersionMessage);
  }
  d.First();
  // The answers are written after all headers passed the checks, so a refused selection leaves no
  // partial result in the bag.
  params->Set_Value("СписокЗаявок", Variant(Ptr<IInterface>(headers)));
  params->Set_Value(kNciLayerAliasField, Variant(alias));
  if (version != -1) params->Set_Value("ВерсияСлоя", Variant(version));
}

// ---- TApplayRequests ------------------------------------------------------------------------

namespace {

// The state of one acceptance. Its helpers read the change from the current record of the change
// dataset, so LoadRecursive has to make the change current before it calls them.
struct TApplyRunRa {
  TStaticSet& c;
  TStaticSet* rows;
  ILayer* changesLayer;
  // Filled by TApplayRequests::Perform before the recursion starts, because each link to a change
  // names this layer.
  int changesLayerId = 0;

  // The field rows of the current change record into the target's record
  // being edited.
  void ApplyRecordRequest(TStaticSet& target) {
    if (!rows) return;
    // The target must already be in edit or insert state; posting is left to the caller. Field
    // rows naming a column the target does not have are skipped.
    for (TRecordBuffer r : rowsOfRa(*rows, c, c.CurrentBuffer())) {
      TField* f = target.FindField(bufTextRa(*rows, kNciFieldNameField, r));
      if (!f) continue;
      const Variant v = bufValueRa(*rows, kNciValueField, r);
      if (v.IsClear())
        SetStoredValue(*f, Variant::Null());
      else
        SetStoredText(*f, v.AsString());
    }
  }

  // The change record this record's link points at: the change itself, or
  // for a combined result the first accepted change it combines.
  TRecordBuffer LinkedChange() {
    // A filled account or number means the change belongs to a request and can be linked directly.
    // A combined result has neither, so an accepted change behind it is searched for.
    const TRecordBuffer b = c.CurrentBuffer();
    if (!bufTextRa(c, kNciFacialAccField, b).empty() || !bufTextRa(c, kNciRequestNumberField, b).empty()) return b;
    for (TRecordBuffer x : changesOfRa(c, {bufTextRa(c, kNciAliasField, b), bufTextRa(c, kNciCaptionKeyField, b),
                                         bufTextRa(c, kNciNaturalKeyField, b), "", ""}))
      if (x != b && intOfRa(bufValueRa(c, kNciDecisionField, x)) == kNciDecisionAccepted) return x;
    return b;
  }

  // Links the handbook record on the left with the change on the right. It needs the ID of the
  // target's current record, so it does nothing while that is Null, and likewise when the change
  // has no positive ID. Versions are passed only where they are filled.
  void LinkRecordWithNRI(ILayer* layer, TStaticSet& target) {
    auto* t = dynamic_cast<TLayer*>(layer);
    TField* id = target.FindField("ID");
    if (!t || !id || id->IsNull()) return;
    const TRecordBuffer change = LinkedChange();
    const Variant changeId = bufValueRa(c, "ID", change);
    if (changeId.IsClear() || intOfRa(changeId) <= 0) return;
    Ptr<IVariables> link = CoVariables::Create();
    link->SetValue("LeftID", Variant(id->AsLargeInt()));
    link->SetValue("LeftLayer", Variant(static_cast<long long>(layer->GetLayerID())));
    if (TField* v = target.FindField(kNciLayerVersionField); v && !v->IsNull())
      link->SetValue("LeftVersion", Variant(v->AsLargeInt()));
    link->SetValue("RightID", Variant(changeId.AsInt64()));
    link->SetValue("RightLayer", Variant(static_cast<long long>(changesLayerId)));
    const Variant rv = bufValueRa(c, kNciLayerVersionField, change);
    if (!rv.IsClear()) link->SetValue("RightVersion", Variant(rv.AsInt64()));
    t->LinkRecord(link, kNciAppliedLinkType, 0, "");
  }

  // For type 19 the class name is the name of a column in the current record, and that column
  // holds the alias, so two records of one level can have details of different layers. For other
  // types the class name is the alias itself.
  static std::string GetDetailAlias(ILayerFieldsDescription& field, TStaticSet& data) {
    if (field.GetFieldType() == 19) {
      TField* f = data.FindField(field.GetClsName());
      return f ? textOfRa(f->Value()) : std::string();
    }
    return field.GetClsName();
  }

  void LoadRecursive(const std::string& ownerKey, ILayer* layer, bool perRecord);
};

// The new instance shares the entity manager of the original, if there is one, and starts empty.
Ptr<ILayer> secondInstanceRa(ILayer* layer) {
  Ptr<ILayer> second = newLayerRa(layer->GetAlias());
  if (Ptr<ILayersEntityManager> entities = layer->GetEntityManager()) second->Set_EntityManager(Ptr<IInterface>(entities));
  second->OpenEmpty();
  return second;
}

void copyContextRa(ILayer* from, ILayer* to) {
  Ptr<IVariables> a = from->GetContextParams(), b = to->GetContextParams();
  if (a && b) b->Assign(a.get());
}

// Applies one level of changes, those with this layer's alias and the given owner key, then goes
// down into the details of each record found. The top level has an empty key. With perRecord, each
// record is loaded, changed and committed in an instance of its own; otherwise the edits stay in
// the given layer for its own save.
void TApplyRunRa::LoadRecursive(const std::string& ownerKey, ILayer* layer, bool perRecord) {
  Ptr<ILayer> second = perRecord ? secondInstanceRa(layer) : nullptr;
  if (second) copyContextRa(layer, second.get());
  ILayer* target = second ? second.get() : layer;
  TStaticSet& own = *layer->GetData();
  const std::string contextFields = NCIGetLayerContextFields(layer, false);
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  std::vector<std::string> details;
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetAggregateType() == 2 && (fields->GetFieldType() == 14 || fields->GetFieldType() == 19))
        details.push_back(fields->GetFieldName());
  const std::string alias = layer->GetAlias();
  std::vector<TRecordBuffer> mine;
  // The list of buffers ignores the dataset's filter, so the filter is applied by hand here.
  // Without that test the competing changes would be applied along with their combined result. The
  // list is fixed before the recursion moves the current record.
  for (TRecordBuffer b : allBuffersRa(c))
    if (bufTextRa(c, kNciAliasField, b) == alias && bufTextRa(c, kNciCaptionKeyField, b) == ownerKey &&
        (!c.Filtered() || c.RecordPasses(b)))
      mine.push_back(b);
  for (TRecordBuffer change : mine) {
    c.SetCurrentBuffer(change);
    // A handbook without context fields is searched by natural key alone; with them the search
    // also takes the context from the current change record.
    bool found = contextFields.empty() ? own.Locate(kNciRecordKeyField, Variant(bufTextRa(c, kNciNaturalKeyField, change)))
                                       : NCILocateRecordForHistorySilent(c, layer, contextFields);
    TStaticSet* td = target->GetData();
    if (second) {
      if (found) {
        TField* id = own.FindField("ID");
        if (!id || id->IsNull()) throw EBaseException("TApplayRequests", "LoadRecursive", kNciPerRecordNoIdMessage);
        const std::string idText = id->AsString();
        Ptr<IVariables> context = CoVariables::Create();
        context->Assign(layer->GetContextParams().get());
        // The second instance inherits the layer's context and is narrowed to the one record.
        // Anything but exactly one loaded record stops the acceptance, so an edit cannot land on a
        // different record.
        context->SetValue("$Layer.ID", Variant(id->AsLargeInt()));
        second->Open(context, true);
        td = second->GetData();
        if (!td || td->RecordCount() != 1) {
          char text[512];
          std::snprintf(text, sizeof text, kNciPerRecordCountMessage, idText.c_str());
          throw EBaseException("TApplayRequests", "LoadRecursive", text);
        }
        td->First();
      } else {
        // A record not in the handbook leaves the second instance empty, which drops the previous
        // change's record. The context is copied again after that, so an added record is created
        // under the same conditions as in the original layer.
        second->OpenEmpty();
        copyContextRa(layer, second.get());
        td = second->GetData();
      }
    }
    TStaticSet& t = *td;
    const Variant decision = bufValueRa(c, kNciDecisionField, change);
    // A cleared or 0 decision skips this block but not the details below, which carry decisions of
    // their own.
    if (!decision.IsClear() && intOfRa(decision) != 0) {
      switch (intOfRa(bufValueRa(c, kNciStatusField, change))) {
        case ncsDeleted:
          if (found) {
            // The link has to come before the deletion, while the record's ID can still be read.
            // Clearing found afterwards keeps the code from going down into the details of a
            // deleted record.
            LinkRecordWithNRI(target, t);
            t.Delete();
            found = false;
          }
          break;
        case ncsModified:
          if (found) {
            LinkRecordWithNRI(target, t);
            t.Edit();
            try {
              ApplyRecordRequest(t);
              t.Post();
            } catch (...) {
              // Cancel takes the record out of edit state before the error goes on, so that the
              // layer is not left with a half-applied change.
              if (t.State() != TDataSetState::dsBrowse) t.Cancel();
              throw;
            }
            setBufRa(c, kNciControlResultField, change, Variant(1));
          }
          break;
        case ncsAdded:
          // If the key already exists in the handbook, the addition is passed over: nothing is
          // overwritten, and the change gets no control mark.
          if (!found) {
            t.Append();
            try {
              // The change's key goes into the record's natural key, never
              // into whatever field comes first.
              if (TField* k = t.FindField(kNciRecordKeyField)) SetStoredText(*k, bufTextRa(c, kNciNaturalKeyField, change));
              // Field rows are applied after the natural key, so one that names the key column has
              // the last word.
              ApplyRecordRequest(t);
              // An ID that arrived with the field rows is kept. A missing one is asked from the
              // layer's customizer, if it offers this.
              if (TField* id = t.FindField("ID"); id && id->IsNull()) {
                Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(target->GetCustomizer());
                if (customizer) customizer->FillID(t);
              }
              t.Post();
            } catch (...) {
              if (t.State() != TDataSetState::dsBrowse) t.Cancel();
              throw;
            }
            // Here the link follows Post, unlike the edit and the deletion, because the record has
            // to be stored with its ID first.
            LinkRecordWithNRI(target, t);
            setBufRa(c, kNciControlResultField, change, Variant(1));
            found = true;
          }
          break;
        case 4:
          // Status 4 brings no field values of its own to write here; the record is only linked to
          // the change.
          if (found) LinkRecordWithNRI(target, t);
          break;
        default:
          break;
      }
    }
    // Details are visited when the record is in the handbook, including one added just now, and
    // the change counts at least one changed detail.
    if (found && !details.empty() && intOfRa(bufValueRa(c, kNciDetailCountField, change)) > 0 && !t.IsEmpty()) {
      setBufRa(t, kNciControlResultField, t.CurrentBuffer(), Variant(1));
      const std::string key = bufTextRa(c, kNciNaturalKeyField, change);
      const std::string detailKey = ownerKey.empty() ? key : ownerKey + ";" + key;
      for (const std::string& name : details) {
        // Find puts the description's cursor back on this field. The recursion for the previous
        // detail may have moved it, and GetDetailAlias reads the field under the cursor.
        if (!fields || !fields->Find(name)) continue;
        const std::string detailAlias = GetDetailAlias(*fields, t);
        if (detailAlias.empty()) continue;
        try {
          // A trial creation: an alias for which no layer can be made drops this detail and does
          // not end the acceptance.
          Ptr<ILayer> probe = newLayerRa(detailAlias);
          (void)probe;
        } catch (const std::exception&) {
          continue;
        }
        bool any = false;
        // Checked first so that a detail level is not opened when no change is recorded for it
        // under this owner.
        for (TRecordBuffer b : allBuffersRa(c))
          if (bufTextRa(c, kNciAliasField, b) == detailAlias && bufTextRa(c, kNciCaptionKeyField, b) == detailKey) any = true;
        if (!any) continue;
        Ptr<ILayer> detail;
        try {
          detail = target->GetDetail(name);
        } catch (const std::exception&) {
          detail = nullptr;
        }
        // The detail is taken from the instance being edited, so in per-record mode it belongs to
        // the second instance. It is processed with perRecord off, and the commit below is left to
        // the owning record.
        if (detail) LoadRecursive(detailKey, detail.get(), false);
        c.SetCurrentBuffer(change);
      }
    }
    if (second) second->Commit(false);
  }
}

// Writes the decisions of a comparison's change layer with the save of the
// handbook they were accepted into, before its transaction closes.
class TNciSaveDecisionsOnSave : public TBaseObject, public virtual IController {
 public:
  // Keeps the stub and not the layer itself, and asks LayerGone before each use, because the
  // comparison may be closed before the handbook is saved.
  explicit TNciSaveDecisionsOnSave(ILayer* changes) : changes_(changes->GetLayerStub()) {}
  void Perform(IParamValues*) override {
    if (!changes_ || changes_->LayerGone()) return;
    if (Ptr<ILayer> changes = changes_->GetLayer()) NciSaveDecisions(changes.get());
  }
  bool Serves(ILayer* changes) const {
    return changes_ && !changes_->LayerGone() && changes_->GetLayer().get() == changes;
  }

 private:
  Ptr<ILayerStub> changes_;
};

constexpr const char* kBeforeCloseEventRa = "ПередЗакрытиемТранзакции";

// Connects the decisions' writer to the handbook's save once per change layer.
void saveDecisionsWithRa(ILayer* layer, ILayer* changes) {
  // Accepting twice into the same handbook would otherwise add a second listener for the same
  // changes. Listeners that serve another change layer do not count.
  if (Ptr<IControllerDelegate> d = layer->GetDelegate(kBeforeCloseEventRa))
    for (int i = 0; i < d->ListenerCount(); ++i)
      if (auto* w = dynamic_cast<TNciSaveDecisionsOnSave*>(d->GetListener(i).get()); w && w->Serves(changes)) return;
  layer->ConnectController(kBeforeCloseEventRa, Make<TNciSaveDecisionsOnSave>(changes));
}

}  // namespace

// Applies the accepted changes to the handbook layer in "Слой", whose context must hold either a
// request or a comparison's change layer. Without "ПодокументнаяОбработка" set to true the edits
// stay in that layer, and the decisions are stored when it is saved.
void TApplayRequests::Perform(IParamValues* params) {
  CheckRequiredParams("Принятие заявок", params, {"Слой"});
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EIllegalArgumentException("TApplayRequests", "Perform", "\"Слой\" не является слоем");
  Ptr<IVariables> context = layer->GetContextParams();
  Ptr<ILayer> history = context && context->Has(kNciHistoryVar) ? context->Value(kNciHistoryVar).AsItf<ILayer>() : nullptr;
  if (!history) throw EBaseException("TApplayRequests", "Perform", kNciNoHistoryMessage);
  // The request layer holds the change records as its detail; the
  // comparison keeps the change layer itself.
  Ptr<ILayer> changes = history->GetAlias() == kNciChangesLayer ? history : history->GetDetail(kNciChangesDetail);
  TStaticSet* cd = changes ? changes->GetData() : nullptr;
  if (!cd || !cd->Active()) throw EBaseException("TApplayRequests", "Perform", kNciNoHistoryMessage);
  const bool perRecord = params->CheckValue("ПодокументнаяОбработка") &&
                         !params->Get_Value("ПодокументнаяОбработка").IsClear() &&
                         params->Get_Value("ПодокументнаяОбработка").AsBool();
  // The column has to exist before the run, since setBufRa passes silently over a missing one and
  // the marks of applied changes would be lost.
  NciAddDataSetField(*cd, kNciControlResultField, TFieldType::ftInteger);
  TApplyRunRa run{*cd, rowsDataRa(changes.get()), changes.get()};
  run.changesLayerId = managerRa()->GetLayerIDByAlias(kNciChangesLayer, false);
  const std::string index = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField + ";" +
                            kNciFacialAccField + ";" + kNciRequestNumberField;
  const std::string oldIndex = cd->IndexFieldNames();
  const std::string oldFilter = cd->Filter();
  const bool oldFiltered = cd->Filtered();
  // The filter is switched off before its text is replaced, so the old text is not evaluated
  // half-way, and it is switched on again only if it was on and not empty. The index is set back
  // just when it differs.
  auto restore = [&] {
    cd->CancelRange();
    cd->SetFiltered(false);
    cd->SetFilter(oldFilter);
    cd->SetFiltered(oldFiltered && !oldFilter.empty());
    if (cd->IndexFieldNames() != oldIndex) cd->SetIndexFieldNames(oldIndex);
  };
  try {
    cd->SetIndexFieldNames(index);
    // Only a comparison has this column. A single request lacks it, so no filter is set and its
    // changes are all considered.
    if (cd->FindField(kNciChangeKindField)) {
      char filter[128];
      std::snprintf(filter, sizeof filter, "%s = %d", kNciChangeKindField, 1);
      cd->SetFilter(filter);
      cd->SetFiltered(true);
    }
    // The decisions' writer is connected after this call, so an acceptance that fails part-way
    // does not add it to the handbook's save.
    run.LoadRecursive("", layer.get(), perRecord);
    // The decisions go into the stored requests with the handbook's save.
    saveDecisionsWithRa(layer.get(), changes.get());
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

Ptr<IObject> NewRequestBuilder() { return Make<TRequestBuilder>(); }
Ptr<IObject> NewApplayRequests() { return Make<TApplayRequests>(); }

}  // namespace vt
