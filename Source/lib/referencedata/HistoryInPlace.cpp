/*
 * Shows a handbook's detail as it stood or would stand under change requests, by laying stored
 * change records on the records in memory. When a detail opens, its controller takes the view's
 * variables from the caption's context, loads the matching changes and lays them forwards
 * (pending) or backwards (accepted) through runOnDetailH, which silences the dataset's events
 * meanwhile. The status field written by these runs drives row colours; the copy of the records as
 * read, kept in the context, drives cell colours and hints. A save is refused while the view is
 * active. A separate controller carries renamed natural keys into stored requests.
 */
#include "lib/referencedata/HistoryInPlace.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/grid/Grid.h"
#include "platform/grid/Inspector.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kHistUnit = "uNormativeReferenceInfo";
constexpr const char* kHintController = "Платформа.Подсказки.ПоказатьПредупреждение";
constexpr const char* kRestrictionFilterController = "Платформа.Слои.ФормированиеДанных.ПрименитьФильтрПоОграничениям";
constexpr const char* kHeaderLinkField = "Заявка";
constexpr const char* kChangeLinkField = "Изменение";

// An empty value and an empty string read the same here, so callers that must tell null from blank
// test IsClear themselves, as NCIParamChanged does.
std::string textOfH(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// Text that is no number reads as 0, as an empty value does. Callers take 0 for a switch that is
// off, for an untouched status or for an undecided request, so bad data falls on that side instead
// of stopping a run.
int intOfH(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return static_cast<int>(v.AsInt64());
  } catch (const std::exception&) {
    return 0;
  }
}

Ptr<ILayer> layerOfH(const Variant& v) {
  if (v.IsClear() || !v.IsInterface()) return nullptr;
  return Query<ILayer>(v.AsInterface());
}

Variant layerValueH(ILayer* layer) { return Variant(Ptr<IInterface>(layer)); }

// A layer whose caption cannot be read counts as one without a caption. The loops that climb from
// caption to caption end there instead of failing halfway up.
Ptr<ILayer> captionOfH(ILayer* layer) {
  if (!layer) return nullptr;
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ptr<TLayersManager> managerOfH() {
  Ptr<TLayersManager> m = FindLayersManager();
  return m ? m : GetLayersManager();
}

Ptr<ILayer> newLayerH(const std::string& alias) { return NCICreateLayer(alias); }

void finalizeH(const Ptr<ILayer>& layer) {
  if (layer)
    if (Ptr<IObject> o = layer.as<IObject>()) o->Finalize();
}

// NoBuffer reads the field's current value, another buffer reads that record without moving the
// dataset. A field the dataset lacks reads as Null, so a column that is absent and a column that
// is empty look alike to the callers.
Variant bufH(TStaticSet& d, const char* name, TRecordBuffer b) {
  TField* f = d.FindField(name);
  if (!f) return Variant::Null();
  return b == NoBuffer ? f->Value() : f->GetBufValue(b);
}
std::string bufTextH(TStaticSet& d, const char* name, TRecordBuffer b) { return textOfH(bufH(d, name, b)); }
// Writes straight into the record's buffer through the field's sector, with no Edit or Post, so it
// can fill records other than the current one. A missing field, a field without a sector or
// NoBuffer makes it do nothing.
void setBufH(TStaticSet& d, const char* name, TRecordBuffer b, const Variant& v) {
  TField* f = d.FindField(name);
  if (f && f->Sector() && b != NoBuffer) f->Sector()->SetBufVariant(b, v);
}

// Every buffer of the dataset whatever its filter and range, in view order.
std::vector<TRecordBuffer> allBuffersH(TStaticSet& d) {
  // The view is pushed and popped around the reading, on failure too, so the caller's filter and
  // range come back. The answer is a copy of the buffer list: callers delete and edit records
  // while they walk it, which a walk over the live view would not bear.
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

bool nonBlankH(IVariables* c, const char* name) { return c && c->Has(name) && !Trim(textOfH(c->Value(name))).empty(); }
// An absent variable counts as off. The switch for deleted records is read the other way in the
// two load routines below, where absence means shown.
bool switchOnH(IVariables* c, const char* name) { return c && c->Has(name) && intOfH(c->Value(name)) != 0; }

// A day value yyyymmdd of a text or a date value; 0 when it is none.
int dayOfH(const Variant& v) {
  if (v.IsClear()) return 0;
  int day = 0;
  if (TryStringToDateEx(Trim(v.AsString()), day)) return day;
  return 0;
}


// A change record saved by the handbook's commit names its request by its
// header only: the header's account and number complete it.
void completeFromHeadersH(TStaticSet& cd) {
  // Works in two passes: gather the headers of the changes that have no request number, read those
  // headers together, then fill the changes from them. Changes that already carry a number are
  // left as they are, and a change whose header is not found stays incomplete, so a filter by
  // request number drops it later.
  if (!cd.FindField(kHeaderLinkField) || !cd.FindField(kNciRequestNumberField)) return;
  // A set, because many changes share one request and its header needs reading just once.
  std::set<long long> wanted;
  for (TRecordBuffer b : allBuffersH(cd)) {
    const Variant h = bufH(cd, kHeaderLinkField, b);
    if (!h.IsClear() && bufH(cd, kNciRequestNumberField, b).IsClear()) wanted.insert(h.AsInt64());
  }
  if (wanted.empty()) return;
  Ptr<ILayer> headers = newLayerH(kNciHeaderLayer);
  headers->OpenEmpty();
  NCIPumpRowsByValues(headers.get(), "ID", std::vector<long long>(wanted.begin(), wanted.end()));
  TStaticSet& hd = *headers->GetData();
  std::map<long long, std::pair<Variant, Variant>> requestOf;
  for (TRecordBuffer b : allBuffersH(hd))
    if (!bufH(hd, "ID", b).IsClear())
      requestOf[bufH(hd, "ID", b).AsInt64()] = {bufH(hd, kNciFacialAccField, b), bufH(hd, kNciRequestNumberField, b)};
  for (TRecordBuffer b : allBuffersH(cd)) {
    const Variant h = bufH(cd, kHeaderLinkField, b);
    if (h.IsClear() || !bufH(cd, kNciRequestNumberField, b).IsClear()) continue;
    auto it = requestOf.find(h.AsInt64());
    if (it == requestOf.end()) continue;
    // The number is known to be empty at this point, the account is not: an account the change
    // already holds is kept.
    if (bufH(cd, kNciFacialAccField, b).IsClear()) setBufH(cd, kNciFacialAccField, b, it->second.first);
    setBufH(cd, kNciRequestNumberField, b, it->second.second);
  }
  finalizeH(headers);
}

// The field rows of the change records in memory, read by their link to
// the change record (rows saved with their change record carry no keys of
// their own: they take the change record's).
Ptr<ILayer> fieldRowsOfH(TStaticSet& cd) {
  Ptr<ILayer> rows = newLayerH(kNciFieldRowsLayer);
  rows->OpenEmpty();
  // Maps a change record's ID to its buffer, so that a field row can find its owner without moving
  // the current record of cd. Changes without an ID have no field rows to read.
  std::map<long long, TRecordBuffer> changeById;
  std::vector<long long> ids;
  for (TRecordBuffer b : allBuffersH(cd)) {
    const Variant id = bufH(cd, "ID", b);
    if (id.IsClear()) continue;
    ids.push_back(id.AsInt64());
    changeById[id.AsInt64()] = b;
  }
  if (!ids.empty()) NCIPumpRowsByValues(rows.get(), kChangeLinkField, ids);
  TStaticSet& fd = *rows->GetData();
  for (TRecordBuffer b : allBuffersH(fd)) {
    const Variant owner = bufH(fd, kChangeLinkField, b);
    auto it = changeById.find(owner.IsClear() ? 0 : owner.AsInt64());
    if (it == changeById.end()) continue;
    // Fills just the keys that are blank in the row, so what a row was stored with stays.
    // TNCIUpdateNaturalKey relies on the rows having these keys when it rewrites them.
    for (const char* k : {kNciFacialAccField, kNciRequestNumberField, kNciAliasField, kNciNaturalKeyField,
                          kNciCaptionKeyField, kNciCaptionContextField})
      if (bufTextH(fd, k, b).empty()) setBufH(fd, k, b, bufH(cd, k, it->second));
  }
  // Apply narrows the rows to one change with SetScope on the change's ID, so the index must be
  // the link to the change record. With another index the scope would compare the ID with some
  // other column.
  fd.CheckDataOrder();
  if (fd.IndexFieldNames() != kChangeLinkField) fd.SetIndexFieldNames(kChangeLinkField);
  return rows;
}

// A warning is a courtesy: when the hint controller is not registered or fails, the caller goes
// on. The time is passed on only when it is positive, otherwise the controller's own setting
// holds.
void showWarningH(const std::string& text, int ms = 0) {
  try {
    if (!ControllerRegistered(kHintController)) return;
    Ptr<IParamValues> bag = NewParams({{"Текст", Variant(text)}});
    if (ms > 0) bag->Set_Value("Время", Variant(ms));
    CreateController(kHintController)->Perform(bag.get());
  } catch (const std::exception&) {
  }
}

// The caption's key and the detail's key chain (top level first).
void captionKeysH(ILayer* detail, std::string& ownKey, std::string& chain) {
  // Both answers are emptied first, so a detail with no caption, or with a caption that has no
  // current record, gives two empty strings.
  ownKey.clear();
  chain.clear();
  Ptr<ILayer> caption = captionOfH(detail);
  if (!caption) return;
  bool first = true;
  // The walk climbs from the nearest caption, so each further key is put in front. With the
  // nearest caption's key C, its caption's key B and the top key A, ownKey is "C" and chain grows
  // from "C" to "B;C" to "A;B;C".
  for (Ptr<ILayer> p = caption; p; p = captionOfH(p.get())) {
    TStaticSet* pd = p->GetData();
    if (!pd || !pd->Active() || pd->IsEmpty() || !pd->FindField(kNciRecordKeyField)) break;
    const std::string key = textOfH(pd->FieldByName(kNciRecordKeyField)->Value());
    if (first) {
      ownKey = key;
      chain = key;
      first = false;
    } else {
      chain = key + ";" + chain;
    }
  }
}

// The name of the detail's link to its owner record (aggregation type 3).
std::string ownerLinkOfH(ILayer* layer) {
  // Takes the first field row with that aggregation type. An empty answer means that no such field
  // exists or the description is not open; the run then sets no owner on the records it appends.
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (!rows || !rows->Active() || !rows->FindField("AGGREGATIONTYPE")) return std::string();
  for (int i = 0; i < rows->VisibleCount(); ++i)
    if (intOfH(rows->Value(i, "AGGREGATIONTYPE")) == 3) return textOfH(rows->Value(i, "FieldName"));
  return std::string();
}

// One run of laying changes on a detail: the switches, the field rows and
// the event switch.
struct THistoryRun {
  // The layer and both datasets are borrowed: a run lives inside one call of runOnDetailH, which
  // works on them from start to end.
  ILayer* detail;
  TStaticSet& hd;
  TStaticSet& cd;
  Ptr<IVariables> context;
  // rows and rd are filled by runOnDetailH after the constructor. While rd is null, Apply sets the
  // status and lays no values.
  Ptr<ILayer> rows;
  TStaticSet* rd = nullptr;
  Ptr<ILayerFieldsDescription> fields;
  Ptr<ILayer> caption;
  std::string captionAlias, ownKey, chain;

  THistoryRun(ILayer* d, TStaticSet& h, TStaticSet& c) : detail(d), hd(h), cd(c) {
    context = d->GetContextParams();
    Ptr<ILayerDescription> description = d->GetDescription();
    fields = description ? description->GetFieldsDescription() : nullptr;
    caption = captionOfH(d);
    if (caption) captionAlias = caption->GetAlias();
    captionKeysH(d, ownKey, chain);
    // The filter and its hook are kept here, before the run switches filtering off and before
    // CaptionMatches may replace both. ClearRestriction puts these two back.
    ownFilterHook = h.OnFilterRecord();
    ownFilter = h.Filter();
    // A record appended under the caption belongs to its current record.
    if (caption) {
      TStaticSet* pd = caption->GetData();
      const std::string link = ownerLinkOfH(d);
      if (pd && pd->Active() && !pd->IsEmpty() && !link.empty() && h.FindField(link)) {
        ownerLink = link;
        // The owner is read once, when the run starts. Records appended later in the run all get
        // this ID, wherever the caption's current record is by then.
        ownerId = bufH(*pd, "ID", NoBuffer);
      }
    }
  }
  void SetOwner() {
    if (!ownerLink.empty()) SetNciField(hd, ownerLink.c_str(), ownerId);
  }
  std::string ownerLink;
  Variant ownerId;
  ~THistoryRun() {
    // A run may end by an exception in the middle of a change, with the detail still restricted to
    // one caption record. The destructor lifts that restriction, and swallows a failure in doing
    // so, because an exception leaving a destructor during unwinding would end the program.
    try {
      ClearRestriction();
    } catch (...) {
    }
    finalizeH(all);
  }

  // Find must come first: GetFieldRole takes no name and answers for the field that Find has just
  // reached. Roles other than 1, 2 and 4 are refused, so a change's field row for such a field is
  // passed over.
  bool Settable(const std::string& name) {
    if (!fields || !fields->Find(name)) return false;
    const int role = fields->GetFieldRole();
    return role == 1 || role == 2 || role == 4;
  }

  // Whether the change belongs to the detail's caption record; a change of
  // a caption the detail is not opened under restricts the detail to the
  // records of its caption record.
  bool CaptionMatches(TRecordBuffer change) {
    // Answers false in one case: the change was made under this same caption layer but for another
    // caption record. With the chain "A;B", a change with the caption key "B" or "A;B" is taken
    // and one with "C;B" is passed over. A change without a caption key is taken as it is.
    const std::string key = bufTextH(cd, kNciCaptionKeyField, change);
    if (key.empty()) return true;
    if (caption && SameText(captionAlias, bufTextH(cd, kNciCaptionAliasField, change)))
      return key == ownKey || CaptionNaturalKeyFits(key, chain);
    // The changes being laid were loaded for the detail's own alias, but the restriction needs the
    // change record of the caption, which has another alias. So it is sought among the changes of
    // the whole requests.
    TStaticSet& ad = AllChanges();
    const Variant id = bufH(cd, "ID", change);
    // The filter routine reads the current record of the set it is given, hence the Locate before
    // the call. When the change cannot be found there, it is laid without a restriction.
    if (id.IsClear() || !ad.Locate("ID", id)) return true;
    restricted = NCIFilterDetailForHistoryRecord(detail, ad);
    return true;
  }

  // The change records of every request of the changes, on first need.
  TStaticSet& AllChanges() {
    // Loaded once per run and kept until the destructor, as several changes may ask for it. The
    // headers are those of the changes in hand, so the set holds the other layers' changes of the
    // same requests as well.
    if (!all) {
      all = newLayerH(kNciChangesLayer);
      all->OpenEmpty();
      std::set<long long> headers;
      for (TRecordBuffer b : allBuffersH(cd))
        if (!bufH(cd, kHeaderLinkField, b).IsClear()) headers.insert(bufH(cd, kHeaderLinkField, b).AsInt64());
      if (!headers.empty()) NCIPumpRowsByValues(all.get(), kHeaderLinkField, std::vector<long long>(headers.begin(), headers.end()));
      completeFromHeadersH(*all->GetData());
    }
    return *all->GetData();
  }

  // The detail's own filter back after a change's restriction.
  void ClearRestriction() {
    // Called before each change is laid and again after the last one, so a restriction made for
    // one change does not hide the records of the next. Filtering stays off afterwards, as the run
    // itself works with it off.
    if (!restricted) return;
    restricted = false;
    hd.SetFiltered(false);
    hd.SetOnFilterRecord(ownFilterHook);
    hd.SetFilter(ownFilter);
  }

  Ptr<ILayer> all;
  bool restricted = false;
  TFilterRecordHook ownFilterHook;
  std::string ownFilter;

  // The status and the values of the change's field rows into the record
  // being edited.
  void Apply(TRecordBuffer change, int status, const char* valueColumn) {
    // The record must already be in edit or insert state. The status goes in first and does not
    // depend on field rows: a change that has none still marks its record.
    SetNciField(hd, kNsiHistStatusField, Variant(static_cast<long long>(status)));
    if (!rd) return;
    const Variant id = bufH(cd, "ID", change);
    if (id.IsClear()) return;
    // rd is shared by the whole run, so the scope set here is lifted on both ways out. Left in
    // place, it would hide the field rows of the next change.
    rd->SetScope({id});
    try {
      TField* name = rd->FieldByName(kNciFieldNameField);
      TField* value = rd->FieldByName(valueColumn);
      for (int r = 0; r < rd->VisibleCount(); ++r) {
        const TRecordBuffer b = rd->VisibleBuffer(r);
        const std::string field = textOfH(name->GetBufValue(b));
        // A field row may name a field that the layer no longer describes, or one that may not be
        // set; it is skipped and the remaining values are still laid.
        if (!Settable(field) || !hd.FindField(field)) continue;
        const Variant v = value->GetBufValue(b);
        SetNciField(hd, field.c_str(), v.IsClear() ? Variant::Null() : v);
      }
    } catch (...) {
      rd->CancelRange();
      throw;
    }
    rd->CancelRange();
  }

  int StatusOfCurrent() {
    TField* f = hd.FindField(kNsiHistStatusField);
    return f ? intOfH(f->Value()) : 0;
  }
  // The mark goes into the buffer without Edit and Post, so marking alone does not run the record
  // through posting. Apply, by contrast, sets the status as part of an edit.
  void MarkCurrent(int status) { setBufH(hd, kNsiHistStatusField, hd.CurrentBuffer(), Variant(static_cast<long long>(status))); }

  // Every caption up the chain whose current record is untouched becomes
  // modified; the walk stops at the first marked one.
  void MarkCaptions() {
    // From the nearest caption upwards, statuses 0, 0, 3, 0 become 2, 2, 3, 0: the third stops the
    // walk and keeps its own mark. A caption without the status field or without records stops it
    // too.
    for (Ptr<ILayer> p = caption; p; p = captionOfH(p.get())) {
      TStaticSet* pd = p->GetData();
      if (!pd || !pd->Active() || pd->IsEmpty()) break;
      TField* f = pd->FindField(kNsiHistStatusField);
      if (!f || intOfH(f->Value()) != 0) break;
      setBufH(*pd, kNsiHistStatusField, pd->CurrentBuffer(), Variant(2));
    }
  }

  // Takes the change from the current record of cd, so the loops make a change current before they
  // call this.
  bool Locate() { return NCILocateRecordForHistory(cd, detail); }

  // The body runs between Edit and Post. When either fails, the record is taken out of edit state
  // before the exception goes on, otherwise the next step would start on a half-edited record.
  void EditCurrent(const std::function<void()>& body) {
    hd.Edit();
    try {
      body();
      hd.Post();
    } catch (...) {
      if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
      throw;
    }
  }

  // Adds a record that the detail does not hold: the owner link ties it to the caption's current
  // record, the key comes from the change, the values from the column the caller names. The shadow
  // hears of the record only after a successful Post; a failed one is cancelled and the exception
  // goes on.
  void AppendFor(TRecordBuffer change, int status, const char* valueColumn, TNCIDisableDatasetEvents& shadow) {
    hd.Append();
    try {
      SetOwner();
      SetNciField(hd, kNciRecordKeyField, bufH(cd, kNciNaturalKeyField, change));
      Apply(change, status, valueColumn);
      hd.Post();
    } catch (...) {
      if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
      throw;
    }
    shadow.ProcessNewRecord();
  }
};

int acceptDayH(TStaticSet& cd, TRecordBuffer b) { return dayOfH(bufH(cd, "AcceptDate", b)); }
// A change without a readable time counts as 0 and so sorts as the oldest one.
double updateTimeH(TStaticSet& cd, TRecordBuffer b) {
  const Variant v = bufH(cd, "UpdateDate", b);
  if (v.IsClear()) return 0;
  try {
    return v.AsDate();
  } catch (const std::exception&) {
    return 0;
  }
}

// Prepares the detail for a run; answers the shadow (disabled) and calls
// the body; puts everything back whatever happens.
void runOnDetailH(ILayer* detail, ILayer* changes, bool backwards, const std::function<void(THistoryRun&, TNCIDisableDatasetEvents&, const std::vector<TRecordBuffer>&)>& body) {
  // With no changes to lay the routine leaves at once: the detail is not opened, gets no status
  // field and no copy is taken.
  TStaticSet* hdp = detail ? detail->GetData() : nullptr;
  TStaticSet* cdp = changes ? changes->GetData() : nullptr;
  if (!hdp || !cdp || !cdp->Active() || cdp->IsEmpty()) return;
  TStaticSet& hd = *hdp;
  TStaticSet& cd = *cdp;
  if (!hd.Active()) detail->OpenEmpty();
  NciAddDataSetField(hd, kNsiHistStatusField, TFieldType::ftInteger);
  Ptr<IVariables> context = detail->GetContextParams();
  // The records as read, before any change is laid on.
  if (!hd.IsEmpty() && context && !context->Has(kNsiHistCopyVar)) {
    // The copy is taken once per context. A second run finds it there and keeps it, because by
    // then the detail already shows the first run's changes and would no longer serve as the base
    // for comparison.
    Ptr<ILayer> copy = newLayerH(detail->GetAlias());
    copy->OpenEmpty();
    copy->GetData()->PumpData(hd, usUnmodified);
    context->SetValue(kNsiHistCopyVar, Variant(Ptr<IInterface>(copy)));
  }
  std::vector<TRecordBuffer> order = allBuffersH(cd);
  if (backwards) {
    // Undoing must start from the newest change. Take a value changed from 1 to 2 and later from 2
    // to 3: newest first lays the old values 2 and then 1, the right start; the other order would
    // end on 2.
    std::stable_sort(order.begin(), order.end(), [&](TRecordBuffer a, TRecordBuffer b) {
      const int da = acceptDayH(cd, a), db = acceptDayH(cd, b);
      if (da != db) return da > db;
      // Changes accepted on one day are told apart by their update time. Where that is equal too,
      // the stable sort keeps the order in which they were read.
      return updateTimeH(cd, a) > updateTimeH(cd, b);
    });
  } else {
    // Laying changes on goes oldest first, so that the latest value for a field is the one that
    // stays.
    std::stable_sort(order.begin(), order.end(),
                     [&](TRecordBuffer a, TRecordBuffer b) { return updateTimeH(cd, a) < updateTimeH(cd, b); });
  }
  // A rewound caption may name its record as it was stored: the detail is
  // read for that record first.
  if (captionOfH(detail)) NCIPumpUnchangedDetailForInPlace(detail, changes);
  NCIFillLayerFields(detail, backwards);
  NCICustomizeRequestData(changes, nullptr);
  // Built after the detail may have been read again above and before filtering is switched off
  // below: the constructor saves the filter and works out the caption's keys, and both must be
  // those of the detail in its final reading.
  THistoryRun run(detail, hd, cd);
  run.rows = fieldRowsOfH(cd);
  run.rd = run.rows->GetData();
  // The filter goes off for the run, so that a record it would hide can still be found and changed
  // instead of being appended a second time.
  hd.SetFiltered(false);
  auto shadow = std::make_unique<TNCIDisableDatasetEvents>(detail);
  shadow->Disable();
  // The mark stands in the context just while changes are being laid; putBack removes it on
  // success and on failure alike.
  if (context) context->SetValue(kNciLoadingVar, Variant(std::string("1")));
  // Both ways out call this before Calculate, so that calculation meets the dataset with its own
  // events and without the loading mark.
  auto putBack = [&] {
    shadow->Restore();
    shadow.reset();
    if (context) context->Remove(kNciLoadingVar);
  };
  try {
    body(run, *shadow, order);
    // What was laid is a view of the requests and no edit by the user: settling the updates in
    // memory leaves nothing of it pending for a later save.
    hd.CommitUpdates();
  } catch (...) {
    putBack();
    try {
      // The detail is calculated even after a failed run, since it may already hold part of the
      // changes. An error here is dropped, because the first one is what the caller must see.
      detail->Calculate();
    } catch (...) {
    }
    finalizeH(run.rows);
    throw;
  }
  // Undoing writes old values into records, which may then no longer meet the detail's
  // restrictions, so the filter by restrictions is applied again. This happens before putBack,
  // while the events are still silent, and a failure does not undo the run.
  if (backwards && ControllerRegistered(kRestrictionFilterController)) {
    try {
      CreateController(kRestrictionFilterController)->Perform(NewParams({{"Layer", layerValueH(detail)}}).get());
    } catch (const std::exception&) {
    }
  }
  putBack();
  detail->Calculate();
  // Without an entity manager there is no cache to refresh, and a failed refresh leaves the
  // finished view as it is.
  if (Ptr<ILayersEntityManager> entities = detail->GetEntityManager()) {
    try {
      entities->RefreshCache(detail->GetAlias());
    } catch (const std::exception&) {
    }
  }
  finalizeH(run.rows);
}

}  // namespace

// ---- Routines ------------------------------------------------------------------------

int NCIHistoryRowColor(int status) {
  // The statuses are those that the runs write into the records. 6 is the one LoadRequestsForLayer
  // gives to a pending change whose record the detail does not hold. An untouched record, status
  // 0, and unknown numbers get the plain button colour.
  switch (status) {
    case 1: return kNsiHistDeletedColor;
    case 2: return kNsiHistModifiedColor;
    case 3: return kNsiHistAddedColor;
    case 6: return kNsiHistAppendedColor;
    default: return clBtnFace;
  }
}

// Today and later days are no history. With today at 20240515, the value 20240514 makes the view
// active and 20240515 does not; a text that is no date reads as day 0 and does not either.
bool NCIHistoryDateViewActive(IVariables* context) {
  if (!nonBlankH(context, kNsiHistViewVar)) return false;
  const int day = dayOfH(context->Value(kNsiHistViewVar));
  return day > 0 && day < TodayIntDate();
}

// A variable that is present but blank does not switch the view on. The switches for what to show,
// and the list of requests to mark, do not switch it on by themselves.
bool NCIHistoryViewActive(IVariables* context) {
  if (!context) return false;
  return nonBlankH(context, kNsiHistRequestsVar) || nonBlankH(context, kNsiHistPreRequestsVar) ||
         nonBlankH(context, kNsiHistPreAppliedVar) || NCIHistoryDateViewActive(context);
}

// The view's day is written in every case, as Null when the source has none, so an earlier day
// does not linger in the target. The other variables are copied only when the source has them;
// otherwise the target keeps what it holds.
void NCIAssignContext(IVariables* target, IVariables* source, int mode) {
  if (!target || !source) return;
  target->SetValue(kNsiHistoryParam, Variant(mode));
  target->SetValue(kNsiHistViewVar, source->Has(kNsiHistViewVar) ? source->Value(kNsiHistViewVar) : Variant::Null());
  for (const char* name : {kNsiHistShowNewVar, kNsiHistShowAddedVar, kNsiHistShowDeletedVar, kNsiHistShowUpdatesVar,
                           kNsiHistDateToVar, kNsiHistRequestsVar, kNsiHistPreRequestsVar, kNsiHistPreAppliedVar,
                           kNsiHistMarkFromVar, kNsiHistExclusionsVar, kNsiHistMappingVar})
    if (source->Has(name)) target->SetValue(name, source->Value(name));
  target->Remove(kNciContextFieldsVar);
}

// Values are compared as text and presence counts too: an absent variable differs from an empty
// one. A null context is equal to one that has none of these names. The history mode, the
// exclusions and the mapping are not compared, so a difference in them alone reads as no change.
bool NCIParamChanged(IVariables* a, IVariables* b) {
  for (const char* name : {kNsiHistViewVar, kNsiHistShowUpdatesVar, kNsiHistShowNewVar, kNsiHistShowAddedVar,
                           kNsiHistShowDeletedVar, kNsiHistDateToVar, kNsiHistRequestsVar, kNsiHistPreRequestsVar,
                           kNsiHistPreAppliedVar, kNsiHistMarkFromVar}) {
    const bool inA = a && a->Has(name), inB = b && b->Has(name);
    if (inA != inB) return true;
    if (!inA) continue;
    const Variant va = a->Value(name), vb = b->Value(name);
    if (va.IsClear() != vb.IsClear() || textOfH(va) != textOfH(vb)) return true;
  }
  return false;
}

// True means that the filter for changed records may be used. Without the variable it may; "*"
// excludes all layers; otherwise the list is matched against the alias exactly, upper and lower
// case included.
bool NoFilterExclusion(const std::string& alias, IVariables* context) {
  if (!context || !context->Has(kNsiHistExclusionsVar)) return true;
  const std::string value = textOfH(context->Value(kNsiHistExclusionsVar));
  if (value == "*") return false;
  for (const std::string& item : CommaTextToStrings(value))
    if (item == alias) return false;
  return true;
}

// Gives "account,number", the form that NCIParseRequestList reads back: account 12 and number 345
// make "12,345", and a request without an account makes "'',345". It reads the header's current
// record, so the caller moves there first.
std::string GetRecordKey(TStaticSet& header) {
  // The header's own natural key holds its number only: the account comes
  // from its field, so that every key reads back as a pair.
  std::string number = bufTextH(header, kNciRequestNumberField, NoBuffer);
  if (number.empty()) number = bufTextH(header, kNciRecordKeyField, NoBuffer);
  const Variant account = bufH(header, kNciFacialAccField, NoBuffer);
  return (account.IsClear() ? std::string("''") : account.AsString()) + "," + number;
}

namespace {

// The limit of 18 characters keeps the number within 64 bits, so stoll cannot overflow. A leading
// minus is taken, a minus alone is not, and blanks or other signs make the text invalid.
bool parseIntH(const std::string& text, std::int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  out = std::stoll(text);
  return true;
}

}  // namespace

// Semicolons and commas count the same, so "12,345;'',678" becomes four items and two requests:
// number 345 with account 12, and number 678 without an account. An empty text is an empty list,
// while an odd count or a bad number raises.
std::vector<TNciListedRequest> NCIParseRequestList(const std::string& text) {
  std::vector<TNciListedRequest> out;
  std::string t = Trim(text);
  if (t.empty()) return out;
  std::replace(t.begin(), t.end(), ';', ',');
  std::vector<std::string> items = Split(t, ',', true, false);
  // A trailing separator leaves an empty last item.
  if (!items.empty() && items.back().empty() && items.size() % 2 == 1) items.pop_back();
  if (items.size() % 2 != 0)
    throw Exception("Список заявок НСИ должен состоять из пар «лицевой счёт, номер заявки»: " + text);
  for (std::size_t i = 0; i < items.size(); i += 2) {
    TNciListedRequest r;
    const std::string& account = items[i];
    // An empty item and either pair of quotes mean a request without an account. That is not the
    // same as account 0, which is why HasAccount is kept apart from the number.
    if (!account.empty() && account != "''" && account != "\"\"") {
      if (!parseIntH(account, r.Account))
        throw Exception("Неверный лицевой счёт в списке заявок НСИ: " + account);
      r.HasAccount = true;
    }
    if (!parseIntH(items[i + 1], r.Number))
      throw Exception("Неверный номер заявки в списке заявок НСИ: " + items[i + 1]);
    out.push_back(r);
  }
  return out;
}

// "12,345;'',678" gives ((FacialAccCls=12) AND (НомерЗаявки=345)) OR ((FacialAccCls is NULL) AND
// (НомерЗаявки=678)). The missing account needs its own form, since a comparison with NULL by "="
// matches nothing. An empty list gives an empty text.
std::string NCIGetRestrictionForRequestDetail(const std::string& requests) {
  std::string out;
  for (const TNciListedRequest& r : NCIParseRequestList(requests)) {
    if (!out.empty()) out += " OR ";
    out += r.HasAccount ? "((FacialAccCls=" + std::to_string(r.Account) + ")" : std::string("((FacialAccCls is NULL)");
    out += " AND (НомерЗаявки=" + std::to_string(r.Number) + "))";
  }
  return out;
}

// The part after the last semicolon is the caption's own key, what stands before it belongs to the
// captions above: "A;B" gives "B", and a key without a semicolon is returned whole.
std::string NCIGetSelfNaturalKeyForCaptionFromRC(const std::string& captionKey) {
  const std::size_t p = captionKey.rfind(';');
  return p == std::string::npos ? captionKey : captionKey.substr(p + 1);
}

// A change may have been stored with fewer caption levels than the detail now has, so the end of
// the chain is enough: for the chain "A;B;C" the keys "B;C" and "C" fit and "A;B" does not.
bool CaptionNaturalKeyFits(const std::string& recordCaptionKey, const std::string& keyChain) {
  if (recordCaptionKey == keyChain) return true;
  // This must come before the comparison: with a longer key the subtraction of the unsigned sizes
  // below would wrap round to a huge position.
  if (recordCaptionKey.size() >= keyChain.size()) return false;
  return keyChain.compare(keyChain.size() - recordCaptionKey.size(), recordCaptionKey.size(), recordCaptionKey) == 0;
}


// ---- Caption restriction ---------------------------------------------------------------------

namespace {

// One row of a layer's field description, read into plain values so that it can be sorted and
// searched after the layer is gone. In Id and LinkedField -1 stands for no value; in the other
// numbers 0 stands for an empty, unreadable or absent one.
struct TFieldRowH {
  long long Id = -1;
  std::string Name, LinkedName, ClsName;
  int Type = 0, Role = 0, Agg = 0, NaturalKey = 0;
  long long LinkedField = -1;
  int EnumRef = 0;
};

std::vector<TFieldRowH> fieldRowsOfLayerH(ILayer* layer) {
  std::vector<TFieldRowH> out;
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (!rows || !rows->Active()) return out;
  auto intAt = [&](int i, const char* name) -> long long {
    if (!rows->FindField(name)) return 0;
    const Variant v = rows->Value(i, name);
    try {
      return v.IsClear() ? 0 : v.AsInt64();
    } catch (const std::exception&) {
      return 0;
    }
  };
  auto textAt = [&](int i, const char* name) -> std::string {
    return rows->FindField(name) ? textOfH(rows->Value(i, name)) : std::string();
  };
  for (int i = 0; i < rows->VisibleCount(); ++i) {
    TFieldRowH r;
    r.Id = rows->Value(i, "ID").IsClear() ? -1 : intAt(i, "ID");
    r.Name = textAt(i, "FieldName");
    r.LinkedName = textAt(i, "LINKEDNAME");
    r.ClsName = Trim(textAt(i, "CLSNAME"));
    r.Type = static_cast<int>(intAt(i, "FieldType"));
    r.Role = static_cast<int>(intAt(i, "FieldRole"));
    r.Agg = static_cast<int>(intAt(i, "AGGREGATIONTYPE"));
    r.NaturalKey = static_cast<int>(intAt(i, "NATURALKEY"));
    r.LinkedField = rows->FindField("LINKEDFIELD") && !rows->Value(i, "LINKEDFIELD").IsClear() ? intAt(i, "LINKEDFIELD") : -1;
    r.EnumRef = static_cast<int>(intAt(i, "ENUMREF"));
    out.push_back(std::move(r));
  }
  return out;
}

// Lists the fields in which the layer itself stores the parts of its natural key. A key field of
// type 13 refers to another handbook and is replaced by the fields linked to it, one for each part
// of that handbook's key. If the key field Ref points to a handbook with the key Code, and RefCode
// is linked to Ref with the linked name Code, the list holds RefCode.
std::vector<std::string> keyStoreListH(ILayer* layer, int depth) {
  std::vector<std::string> out;
  // Handbooks may refer to each other in a circle, and this ends the descent. The empty answer
  // makes the level above take the reference field's own name.
  if (depth > 8) return out;
  std::vector<TFieldRowH> rows = fieldRowsOfLayerH(layer);
  std::vector<TFieldRowH> keys;
  for (const TFieldRowH& r : rows)
    if (r.NaturalKey > 0) keys.push_back(r);
  // The order matters: GetRestrictionsByCaption pairs the n-th field of this list with the n-th
  // value of a stored key. Equal key numbers keep the description's order.
  std::stable_sort(keys.begin(), keys.end(), [](const TFieldRowH& a, const TFieldRowH& b) { return a.NaturalKey < b.NaturalKey; });
  for (const TFieldRowH& k : keys) {
    if (k.Type != 13) {
      out.push_back(k.Name);
      continue;
    }
    std::vector<std::string> sub;
    if (!k.ClsName.empty()) {
      Ptr<ILayer> handbook = newLayerH(k.ClsName);
      sub = keyStoreListH(handbook.get(), depth + 1);
      finalizeH(handbook);
    }
    const bool linked = std::any_of(rows.begin(), rows.end(), [&](const TFieldRowH& r) { return r.LinkedField == k.Id; });
    if (sub.empty() || !linked) {
      out.push_back(k.Name);
      continue;
    }
    for (const std::string& name : sub) {
      auto it = std::find_if(rows.begin(), rows.end(),
                             [&](const TFieldRowH& r) { return r.LinkedField == k.Id && r.LinkedName == name; });
      // A part without a field of its own still takes its place in the list, under a name that
      // stands for "not found". Leaving it out would shift the parts after it onto wrong values.
      out.push_back(it != rows.end() ? it->Name : "[" + name + "_не_найдено]");
    }
  }
  return out;
}

std::string changeTextH(TStaticSet& cd, const char* name) { return bufTextH(cd, name, NoBuffer); }

std::string changeAboutH(TStaticSet& cd) {
  return "\r\nЗаявка НСИ: " + changeTextH(cd, kNciRequestNumberField) + "(" + changeTextH(cd, kNciFacialAccField) + ")" +
         "\r\nКод записи: " + changeTextH(cd, "КодЗаписи");
}

}  // namespace

std::vector<std::string> GetActualNaturalKeyStoreList(ILayer* layer) { return keyStoreListH(layer, 0); }

// Reads the current record of cd and may leave cd on another one, so callers that still need their
// place must set it again. When Applies is false there is nothing to restrict by; when Never is
// true no record can match; otherwise Values holds the fields and the texts they must have.
TNciCaptionRestriction GetRestrictionsByCaption(TStaticSet& cd, ILayer* layer) {
  TNciCaptionRestriction result;
  const std::string captionAlias = changeTextH(cd, kNciCaptionAliasField);
  const std::string captionKey = changeTextH(cd, kNciCaptionKeyField);
  if (captionAlias.empty() || !managerOfH()->LayerExistsNow(captionAlias)) return result;
  Ptr<ILayer> captionLayer = newLayerH(captionAlias);
  // There are several returns and throws below, and each level of the recursion opens its own
  // caption layer. The guard finalizes that layer on every way out.
  struct TFree {
    Ptr<ILayer> layer;
    ~TFree() { finalizeH(layer); }
  } freeCaption{captionLayer};
  // A caption key "A;B,1" is taken apart here: the own key is "B,1" with the values "B" and "1",
  // and the key of the caption above is "A", which must be the caption key of the record sought
  // below.
  const std::string ownKey = NCIGetSelfNaturalKeyForCaptionFromRC(captionKey);
  const std::vector<std::string> keyFields = GetActualNaturalKeyStoreList(captionLayer.get());
  const std::vector<std::string> keyValues = CommaTextToStrings(ownKey);
  const std::size_t semi = captionKey.rfind(';');
  const std::string parentKey = semi == std::string::npos ? std::string() : captionKey.substr(0, semi);
  // The caption's own change record in the same request.
  const std::string number = changeTextH(cd, kNciRequestNumberField);
  const std::string account = changeTextH(cd, kNciFacialAccField);
  TRecordBuffer found = NoBuffer;
  for (TRecordBuffer b : allBuffersH(cd)) {
    if (bufTextH(cd, kNciNaturalKeyField, b) == ownKey && bufTextH(cd, kNciAliasField, b) == captionAlias &&
        bufTextH(cd, kNciCaptionKeyField, b) == parentKey && bufTextH(cd, kNciRequestNumberField, b) == number &&
        bufTextH(cd, kNciFacialAccField, b) == account) {
      found = b;
      break;
    }
  }
  // The caption's own change is needed to learn under which record it stood. Without it the
  // detail's records cannot be assigned, so the result matches nothing, and the user gets a
  // warning naming the request and the key.
  if (found == NoBuffer) {
    showWarningH("В истории НСИ не найдено записи заголовка по слою " + captionAlias + "!" + changeAboutH(cd) +
                 "\r\nНК заголовка " + captionKey);
    result.Applies = true;
    result.Never = true;
    return result;
  }
  // The recursion works on the current record, so the caption's change must be current for it to
  // look one level further up.
  cd.SetCurrentBuffer(found);
  const TNciCaptionRestriction upper = GetRestrictionsByCaption(cd, captionLayer.get());
  // The recursion may have moved on to a higher caption's change. The place is set back because
  // the messages below take the request and the record code from the current record.
  cd.SetCurrentBuffer(found);
  const std::vector<TFieldRowH> rows = fieldRowsOfLayerH(layer);
  auto owner = std::find_if(rows.begin(), rows.end(), [](const TFieldRowH& r) { return r.Agg == 3; });
  if (owner == rows.end()) return result;
  result.Applies = true;
  auto add = [&](const TFieldRowH& r, std::string value) {
    // A stored key holds an enumeration's text while the detail's field holds its number, so the
    // text is translated before they are compared. If the store does not know the text or fails,
    // the text stays as it is.
    if (r.Type == 8 && r.EnumRef > 0) {
      try {
        const int v = managerOfH()->GetEnumStore().GetValue(r.EnumRef, value);
        if (v != -1) value = std::to_string(v);
      } catch (const std::exception&) {
      }
    }
    result.Values.emplace_back(r.Name, value);
  };
  for (const TFieldRowH& r : rows) {
    // Considers fields that reach the caption through the owner link and have role 1 or 2. The
    // loop fills them either from the caption's own key or from what the caption takes from above.
    if (r.LinkedField != owner->Id || (r.Role != 1 && r.Role != 2)) continue;
    auto at = std::find(keyFields.begin(), keyFields.end(), r.LinkedName);
    const std::size_t n = keyValues.size();
    if (at != keyFields.end()) {
      // The field's place in the key picks the value. With the stored key "A" there is one value:
      // the first key field gets "A", the second warns and gets an empty text, and a third raises,
      // since a gap that large suggests the layer's key has been changed since.
      const std::size_t i = static_cast<std::size_t>(at - keyFields.begin());
      if (i < n) {
        add(r, keyValues[i]);
      } else if (i == n) {
        showWarningH("Пустой натуральный ключ заголовка в записи истории НСИ по слою " + captionAlias + "!" +
                     changeAboutH(cd) + "\r\nРекомендуется задать обязательность для поля " + r.LinkedName);
        add(r, std::string());
      } else {
        throw EBaseException(kHistUnit, "GetRestrictionsByCaption",
                             "Ошибка при восстановлении контекста в слое " + captionAlias + changeAboutH(cd) +
                                 "\r\nВозможно, в слое менялся натуральный ключ");
      }
    } else if (upper.Applies && !upper.Never) {
      // The field is no part of the caption's own key, but the caption may itself take it from its
      // own caption. The value found one level up is then passed down under this layer's field
      // name.
      for (const auto& [name, value] : upper.Values)
        if (name == r.LinkedName) add(r, value);
    }
  }
  return result;
}

// True tells the caller that the detail's filter has been replaced and must be put back;
// THistoryRun keeps the earlier one for that. False leaves the detail's filter as it was.
bool NCIFilterDetailForHistoryRecord(ILayer* detail, TStaticSet& changes) {
  TStaticSet* hd = detail ? detail->GetData() : nullptr;
  if (!hd) return false;
  const TNciCaptionRestriction r = GetRestrictionsByCaption(changes, detail);
  if (!r.Applies) return false;
  std::vector<std::pair<TField*, std::string>> terms;
  bool never = r.Never;
  for (const auto& [name, value] : r.Values) {
    // A field that the dataset lacks cannot be compared, and ignoring it would let in records of
    // other captions. So the filter then takes no record.
    TField* f = hd->FindField(name);
    if (!f) {
      never = true;
      break;
    }
    terms.emplace_back(f, value);
  }
  hd->SetFilter("");
  // The hook is called long after this routine has returned, so it holds its own copies of the
  // terms. Values are compared as text, and an empty field equals an empty text.
  hd->SetOnFilterRecord([terms, never](TStaticSet&, TRecordBuffer b) {
    if (never) return false;
    for (const auto& [field, value] : terms) {
      const Variant v = field->GetBufValue(b);
      if ((v.IsClear() ? std::string() : v.AsString()) != value) return false;
    }
    return true;
  });
  hd->SetFiltered(true);
  return true;
}

namespace {

// Opens the change layer with the change records of the alias, completes
// them from their headers and keeps those the predicate takes.
void openChangesH(ILayer* detail, ILayer* changes, const std::function<bool(TStaticSet&, TRecordBuffer)>& keep) {
  if (!detail || !changes) throw EIllegalArgumentException(kHistUnit, "NCILoadRequestContentForLayerByList", "не задан слой");
  Ptr<IVariables> context = CoVariables::Create();
  // The alias is set as an equality restriction, so that the changes of other layers are not
  // opened at all. Everything finer is left to the predicate.
  context->SetValue(std::string("$Layer.") + kNciAliasField, Variant(detail->GetAlias()));
  context->SetValue(std::string("$Layer.") + kNciAliasField + ".Ограничение", Variant(std::string("=")));
  changes->Open(context, true);
  TStaticSet* cd = changes->GetData();
  if (!cd || !cd->Active()) return;
  // Must come before the predicate: a change saved by the commit has no number or account of its
  // own, and the test by request would drop it.
  completeFromHeadersH(*cd);
  for (TRecordBuffer b : allBuffersH(*cd))
    if (!keep(*cd, b) && cd->SetCurrentBuffer(b)) cd->Delete();
  // What was removed is gone from memory only.
  cd->CommitUpdates();
}

}  // namespace

// accepted chooses between changes with an acceptance date and those without one. withState
// further asks for a positive decision. A change that still has no request number after completion
// is dropped, as it cannot be matched with the list.
void NCILoadRequestContentForLayerByList(ILayer* detail, ILayer* changes, const std::string& requests, bool withState,
                                         bool accepted) {
  // Parsed before the change layer is opened, so a malformed list raises before anything is read.
  const std::vector<TNciListedRequest> listed = NCIParseRequestList(requests);
  openChangesH(detail, changes, [&](TStaticSet& cd, TRecordBuffer b) {
    if (bufH(cd, "AcceptDate", b).IsClear() == accepted) return false;
    if (withState && intOfH(bufH(cd, kNciDecisionField, b)) <= 0) return false;
    const Variant account = bufH(cd, kNciFacialAccField, b);
    const Variant number = bufH(cd, kNciRequestNumberField, b);
    if (number.IsClear()) return false;
    const std::int64_t n = number.AsInt64();
    for (const TNciListedRequest& r : listed) {
      if (r.Number != n) continue;
      // A request listed without an account matches just the changes without an account: number
      // 345 of account 12 is not taken for "'',345".
      if (r.HasAccount ? (!account.IsClear() && account.AsInt64() == r.Account) : account.IsClear()) return true;
    }
    return false;
  });
}

// The day itself is included. The second test drops changes without an acceptance day, which read
// as 0 and would otherwise pass when the day given is 0.
void NCILoadAcceptedChangesSince(ILayer* detail, ILayer* changes, int day) {
  openChangesH(detail, changes, [&](TStaticSet& cd, TRecordBuffer b) {
    return intOfH(bufH(cd, kNciDecisionField, b)) == kNciDecisionAccepted && acceptDayH(cd, b) >= day &&
           acceptDayH(cd, b) > 0;
  });
}

void LoadRequestForLayerBackwards(ILayer* detail, ILayer* changes, bool markOnly) {
  Ptr<IVariables> context = detail ? detail->GetContextParams() : nullptr;
  // The two defaults differ: added records are shown only when switched on, deleted ones unless
  // the switch is present and 0.
  const bool showAdded = switchOnH(context.get(), kNsiHistShowAddedVar);
  const bool showDeleted = !(context && context->Has(kNsiHistShowDeletedVar) && intOfH(context->Value(kNsiHistShowDeletedVar)) == 0);
  const int dateTo = nonBlankH(context.get(), kNsiHistDateToVar) ? dayOfH(context->Value(kNsiHistDateToVar)) : 0;
  runOnDetailH(detail, changes, true, [&](THistoryRun& run, TNCIDisableDatasetEvents& shadow, const std::vector<TRecordBuffer>& order) {
    TStaticSet& hd = run.hd;
    TStaticSet& cd = run.cd;
    for (TRecordBuffer change : order) {
      run.ClearRestriction();
      cd.SetCurrentBuffer(change);
      if (!run.CaptionMatches(change)) continue;
      const int status = intOfH(bufH(cd, kNciStatusField, change));
      // Marks a change accepted after the closing day of the view. Without a readable closing day
      // no change is late.
      const bool late = dateTo > 0 && acceptDayH(cd, change) > dateTo;
      // The records stay as they are and just get the change's status as their colour. The record
      // is found by its natural key alone, and a change without a record is passed over.
      if (markOnly) {
        if (hd.Locate(kNciRecordKeyField, Variant(bufTextH(cd, kNciNaturalKeyField, change)))) run.MarkCurrent(status);
        continue;
      }
      // Undoing a deletion brings the record back, from the old values of its field rows, as a
      // deletion leaves no new ones to show. When deleted records are not wanted, a record that is
      // found is removed, and its captions are not marked for it.
      if (status == ncsDeleted) {
        const bool found = run.Locate();
        bool applied = false;
        if (found && !showDeleted) {
          hd.Delete();
          continue;
        }
        if (found) {
          run.EditCurrent([&] { run.Apply(change, 1, kNciOldValueField); });
          applied = true;
        } else if (showDeleted) {
          run.AppendFor(change, 1, kNciOldValueField, shadow);
          applied = true;
        }
        if (applied && late) run.MarkCurrent(0);
      } else if (status == ncsAdded) {
        // Before the addition the record did not exist, so undoing it removes the record. With the
        // switch for added records on, it stays and is marked instead.
        if (run.Locate()) {
          if (!showAdded) {
            hd.Delete();
            continue;
          }
          // Changes come newest first, so a record that was added and later deleted already
          // carries 1 from its deletion. That mark is kept, as it tells the record's last state.
          if (!late && run.StatusOfCurrent() != 1) run.MarkCurrent(3);
        }
      } else {
        if (!run.Locate()) continue;
        if (!late) {
          // A deleted record keeps its mark 1 while older modifications are undone on it: its
          // values go further back, its colour does not.
          const int s = run.StatusOfCurrent() == 1 ? 1 : 2;
          run.EditCurrent([&] { run.Apply(change, s, kNciOldValueField); });
        }
      }
      if (status != ncsUnchanged) run.MarkCaptions();
    }
    run.ClearRestriction();
  });
}

void LoadRequestsForLayer(ILayer* detail, ILayer* changes) {
  Ptr<IVariables> context = detail ? detail->GetContextParams() : nullptr;
  // Pending additions are shown on request only, while pending deletions are shown unless the
  // switch is present and 0.
  const bool showNew = switchOnH(context.get(), kNsiHistShowNewVar);
  const bool showDeleted = !(context && context->Has(kNsiHistShowDeletedVar) && intOfH(context->Value(kNsiHistShowDeletedVar)) == 0);
  runOnDetailH(detail, changes, false, [&](THistoryRun& run, TNCIDisableDatasetEvents& shadow, const std::vector<TRecordBuffer>& order) {
    TStaticSet& hd = run.hd;
    TStaticSet& cd = run.cd;
    for (TRecordBuffer change : order) {
      run.ClearRestriction();
      cd.SetCurrentBuffer(change);
      if (!run.CaptionMatches(change)) continue;
      const int status = intOfH(bufH(cd, kNciStatusField, change));
      if (status == ncsDeleted) {
        const bool found = run.Locate();
        if (found && !showDeleted) {
          hd.Delete();
          continue;
        }
        // A pending deletion has not happened yet: the record is still in the detail, keeps its
        // values and just gets the mark. One that is missing is built from the old values, the new
        // ones being those of a record that is gone.
        if (found) run.MarkCurrent(1);
        else if (showDeleted) run.AppendFor(change, 1, kNciOldValueField, shadow);
      } else if (status == ncsAdded) {
        if (run.Locate()) run.MarkCurrent(3);
        else if (showNew) run.AppendFor(change, 3, kNciValueField, shadow);
      } else {
        if (!run.Locate()) {
          // A pending change of a record the detail does not hold: shown
          // from its new values, required fields given zeros.
          hd.Append();
          try {
            run.SetOwner();
            SetNciField(hd, kNciRecordKeyField, bufH(cd, kNciNaturalKeyField, change));
            run.Apply(change, 6, kNciValueField);
            // The hints and the cell colours look records up by ID, so a record built from a
            // change alone gets a temporary one unless the change brought its own.
            if (TField* id = hd.FindField("ID"); id && id->IsNull())
              SetNciField(hd, "ID", Variant(static_cast<long long>(NciTakeTemporaryRecordID())));
            // Required fields that the change does not mention would make Post refuse the record.
            // The flags come from the shadow, which holds them while the dataset's events are off.
            ZeroRequiredFields(hd, &shadow.RequiredFlags());
            hd.Post();
          } catch (const std::exception&) {
            // One change that cannot be shown must not lose the rest of the view, so the failed
            // record is cancelled and the loop goes on. Elsewhere in the run a failure ends it.
            if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
          }
          continue;
        }
        const int s = run.StatusOfCurrent() == 1 ? 1 : 2;
        run.EditCurrent([&] { run.Apply(change, s, kNciValueField); });
      }
      if (status != ncsUnchanged) run.MarkCaptions();
    }
    run.ClearRestriction();
  });
}

// Stored details are filed under the caption's stored values, but the caption may now show older
// or newer ones. The detail is then opened once more with the values from the caption's copy.
// False means that nothing was read again: no copy, no matching record or no differing value.
bool NCIPumpUnchangedDetailForInPlace(ILayer* detail, ILayer* changes) {
  Ptr<ILayer> caption = captionOfH(detail);
  if (!caption || !changes) return false;
  Ptr<IVariables> captionContext = caption->GetContextParams();
  if (!captionContext || !captionContext->Has(kNsiHistCopyVar)) return false;
  Ptr<ILayer> copy = layerOfH(captionContext->Value(kNsiHistCopyVar));
  TStaticSet* pd = caption->GetData();
  TStaticSet* cd = copy ? copy->GetData() : nullptr;
  if (!pd || !pd->Active() || pd->IsEmpty() || !cd || !cd->Active()) return false;
  const Variant id = bufH(*pd, "ID", NoBuffer);
  if (id.IsClear() || !cd->Locate("ID", id)) return false;
  Ptr<IVariables> own = detail->GetContextParams();
  if (!own) return false;
  Ptr<IVariables> fresh = CoVariables::Create();
  // Two separate copies of the context are needed: fresh gets the stored values for this one
  // reading, saved brings back the shown values after it.
  fresh->Assign(own.get());
  Ptr<IVariables> saved = CoVariables::Create();
  saved->Assign(own.get());
  bool replaced = false;
  for (int i = fresh->Count() - 1; i >= 0; --i) {
    const std::string name = fresh->NameAt(i);
    // Takes the parameters with a name after the prefix: "$Layer.Code" gives the field Code.
    // "$Layer" itself is passed over, and a name such as "$Layer.Code.Ограничение" leads to no
    // field and falls out below.
    if (name.compare(0, 6, "$Layer") != 0 || name.size() <= 7) continue;
    const std::string field = name.substr(7);
    TField* now = pd->FindField(field);
    TField* was = cd->FindField(field);
    if (!now || !was) continue;
    if (textOfH(now->Value()) == textOfH(was->Value())) continue;
    fresh->SetValue(name, was->Value());
    replaced = true;
  }
  // When the caption shows the same values as were stored, the records already read are the right
  // ones and a second opening would be wasted.
  if (!replaced) return false;
  // The history of the detail is laid by the caller: its own open handlers
  // stay out of this reading.
  std::vector<Ptr<IControllerDelegate>> quiet;
  for (const char* event : {kAfterOpenEvent, "ДобавлениеПараметровВКонтектСлоя"}) {
    Ptr<IControllerDelegate> d = detail->GetDelegate(event);
    // Just the delegates that are enabled are switched off and remembered. One that was already
    // disabled must not be enabled by the clean-up.
    if (d && !d->Get_Disabled()) {
      d->SetDisabled(true);
      quiet.push_back(d);
    }
  }
  auto loud = [&] {
    for (auto& d : quiet) d->SetDisabled(false);
  };
  try {
    detail->Open(fresh, true);
    detail->Calculate();
  } catch (...) {
    if (Ptr<IVariables> c = detail->GetContextParams()) c->Assign(saved.get());
    loud();
    throw;
  }
  // The opening used the stored values, but the rest of the program must see the caption's shown
  // ones. The context is asked for again after Open, and is restored before the handlers are
  // switched back on.
  if (Ptr<IVariables> c = detail->GetContextParams()) c->Assign(saved.get());
  loud();
  return true;
}

// ---- Controllers -----------------------------------------------------------------------

void TNCICreateInPlaceDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("Создание детализации с НСИ", params, {"Детализация", "Слой"});
  Ptr<ILayer> detail = layerOfH(params->Get_Value("Детализация"));
  if (!detail) return;
  Ptr<IVariables> context = detail->GetContextParams();
  if (context) context->SetValue(kNsiHistoryParam, Variant(2));
  if (TStaticSet* d = detail->GetData(); d && d->Active()) NciAddDataSetField(*d, kNsiHistStatusField, TFieldType::ftInteger);
  // A detail is re-opened with the family at every move of its caption: the
  // shared handlers are connected once.
  auto connectOnce = [&](const char* event, const Ptr<IController>& controller) {
    // Disconnecting first makes the connection happen once, however often the detail is prepared.
    // It works because the same controller object comes back each time; the colour controller,
    // which keeps the state of one grid, is sought by its type instead.
    detail->DisconnectController(event, controller);
    detail->ConnectController(event, controller);
  };
  // Connects itself to the detail's own event for creating details, so the preparation goes on
  // down to deeper levels by itself.
  connectOnce("СозданиеДетализации", Ptr<IController>(this));
  if (ParamPresent(params, "ИмяДетализации") && params->Get_Value("ИмяДетализации").AsString() != "Root") {
    // One colour controller per detail, however often it is prepared.
    bool coloured = false;
    if (Ptr<IControllerDelegate> d = detail->GetDelegate("ПослеНастройкиГрида"))
      for (int i = 0; i < d->ListenerCount() && !coloured; ++i)
        coloured = dynamic_cast<TUpdateStyleInPlaceController*>(d->GetListener(i).get()) != nullptr;
    if (!coloured)
      detail->ConnectController("ПослеНастройкиГрида", CreateController("НСИ.История.ОпределитьЦветаЗаписей"));
  }
  connectOnce(kAfterOpenEvent, CreateController("НСИ.История.ОткрытиеДанныхДетали"));
  connectOnce("ДоСохраненияИзменений", CreateController("НСИ.История.БлокироватьСохранениеДанных"));
}

// The stages have a fixed order, each working on what the one before left: preprocessing, undoing
// back to a day, laying the pending requests, marking the accepted ones, and last dropping the
// untouched records. All of them use one change layer, which is opened anew for each load.
void TNCIOpenInPlaceDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("Открытие данных детализации с НСИ", params, {"Слой"});
  Ptr<ILayer> detail = layerOfH(params->Get_Value("Слой"));
  if (!detail) return;
  Ptr<IVariables> context = detail->GetContextParams();
  // The caption decides what the view shows, so its variables are taken over before the test for
  // an active view. A top layer has no caption and keeps its own.
  if (Ptr<ILayer> caption = captionOfH(detail.get()))
    NCIAssignContext(context.get(), caption->GetContextParams().get(), 2);
  if (!NCIHistoryViewActive(context.get())) return;
  if (detail->IsCalculatedLayer()) return;
  TStaticSet* hd = detail->GetData();
  if (!hd) return;
  if (!hd->Active()) detail->OpenEmpty();
  NciAddDataSetField(*hd, kNsiHistStatusField, TFieldType::ftInteger);
  // Every record starts untouched.
  for (TRecordBuffer b : allBuffersH(*hd))
    if (bufH(*hd, kNsiHistStatusField, b).IsClear()) setBufH(*hd, kNsiHistStatusField, b, Variant(0));
  Ptr<ILayer> changes = newLayerH(kNciChangesLayer);
  struct TFree {
    Ptr<ILayer> layer;
    ~TFree() { finalizeH(layer); }
  } freeChanges{changes};

  // Preprocessing: accepted requests undone, pending ones laid on, their
  // marks cleared; the result is the base the next stages copy.
  if (context->Has(kNsiHistPreRequestsVar) || context->Has(kNsiHistPreAppliedVar)) {
    // Accepted requests are undone before pending ones are laid, so that the pending values end on
    // top.
    if (nonBlankH(context.get(), kNsiHistPreAppliedVar)) {
      NCILoadRequestContentForLayerByList(detail.get(), changes.get(), textOfH(context->Value(kNsiHistPreAppliedVar)),
                                          true, true);
      LoadRequestForLayerBackwards(detail.get(), changes.get(), false);
    }
    if (nonBlankH(context.get(), kNsiHistPreRequestsVar)) {
      NCILoadRequestContentForLayerByList(detail.get(), changes.get(), textOfH(context->Value(kNsiHistPreRequestsVar)),
                                          false, false);
      LoadRequestsForLayer(detail.get(), changes.get());
    }
    if (hd->FindField(kNsiHistStatusField)) {
      for (TRecordBuffer b : allBuffersH(*hd)) setBufH(*hd, kNsiHistStatusField, b, Variant(0));
    }
    // runOnDetailH takes a copy just when the context has none. Dropping this one makes the next
    // run copy the preprocessed records, so the hints compare with them and not with the records
    // as first read.
    if (Ptr<ILayer> copy = layerOfH(context->Value(kNsiHistCopyVar))) finalizeH(copy);
    context->Remove(kNsiHistCopyVar);
  }
  // Date history: the changes the administrator accepted on or after the
  // day are undone.
  if (NCIHistoryDateViewActive(context.get())) {
    NCILoadAcceptedChangesSince(detail.get(), changes.get(), dayOfH(context->Value(kNsiHistViewVar)));
    LoadRequestForLayerBackwards(detail.get(), changes.get(), false);
  }
  if (nonBlankH(context.get(), kNsiHistRequestsVar)) {
    NCILoadRequestContentForLayerByList(detail.get(), changes.get(), textOfH(context->Value(kNsiHistRequestsVar)),
                                        false, false);
    LoadRequestsForLayer(detail.get(), changes.get());
  }
  if (nonBlankH(context.get(), kNsiHistMarkFromVar)) {
    NCILoadRequestContentForLayerByList(detail.get(), changes.get(), textOfH(context->Value(kNsiHistMarkFromVar)),
                                        true, true);
    LoadRequestForLayerBackwards(detail.get(), changes.get(), true);
  }
  if (switchOnH(context.get(), kNsiHistShowUpdatesVar) && NoFilterExclusion(detail->GetAlias(), context.get())) {
    TField* status = hd->FindField(kNsiHistStatusField);
    // Relies on the statuses from the stages above: 0 means that no change has touched the record.
    // The deletions are settled in memory at once, otherwise a later save would find them pending.
    for (TRecordBuffer b : allBuffersH(*hd))
      if (status && intOfH(status->GetBufValue(b)) == 0 && hd->SetCurrentBuffer(b)) hd->Delete();
    hd->CommitUpdates();
  }
  hd->SetUpdateRecordTypes(11);
}

// ---- Colours --------------------------------------------------------------------------

namespace {

// While a grid draws, the row is given by the read buffer and not by the current record.
// SetReadBuffer answers the earlier buffer, so it is read by setting none and put back at once.
// Outside of drawing the current record serves.
TRecordBuffer drawnBufferH(TStaticSet& data) {
  const TRecordBuffer probe = data.SetReadBuffer(NoBuffer);
  data.SetReadBuffer(probe);
  if (probe != NoBuffer) return probe;
  return data.CurrentBuffer();
}

// Counts characters, not bytes, as the first byte of a UTF-8 character gives its length. For the
// Cyrillic letter with the bytes D0 96, D0 shifted right by 5 is 6, so two bytes are copied and
// one character is counted. With a width of 100 the break comes before the 101st character.
std::string wrapH(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    // A line break in the text starts the count again, so breaks are added only inside lines that
    // are too long themselves.
    if (text[i] == '\n') line = 0;
    else if (line == width) {
      out += "\r\n";
      line = 0;
    }
    out.append(text, i, n);
    if (text[i] != '\n') ++line;
    i += n;
  }
  return out;
}

}  // namespace

// The layer is reached through its stub, so the handlers on the grid do not keep it alive. Once it
// is gone they get null and leave the drawing alone.
Ptr<ILayer> TUpdateStyleInPlaceController::Layer() const {
  return stub_ && !stub_->LayerGone() ? stub_->GetLayer() : nullptr;
}

void TUpdateStyleInPlaceController::DoFinalize() {
  stub_ = nullptr;
  earlierHint_ = nullptr;
  TBaseObject::DoFinalize();
}

void TUpdateStyleInPlaceController::Perform(IParamValues* params) {
  CheckRequiredParams("Применение стиля в соответствии с изменениями", params, {"Грид", "Слой"});
  Ptr<ILayer> layer = layerOfH(params->Get_Value("Слой"));
  stub_ = layer ? layer->GetLayerStub() : nullptr;
  if (!layer || params->Get_Value("Грид").IsClear()) return;
  if (!NCIHistoryViewActive(layer->GetContextParams().get())) return;
  TCoolGrid* grid = nullptr;
  try {
    grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  } catch (const std::exception&) {
    grid = nullptr;
  }
  if (!grid) return;
  // The handlers hold the controller by this reference, so it lives as long as a column or the
  // grid may still call it.
  Ptr<TUpdateStyleInPlaceController> self(this);
  for (TColumn* column : grid->ActiveColumns()) {
    if (!column->Visible()) continue;
    column->OnGetDrawInfo = [self](TColumn* col, TCellDrawInfo& info) { self->CheckCellDrawInfo(col, info); };
    // The earlier hint is saved once. On a later call the columns already carry this controller's
    // handler, and saving that one would make the hint call itself without end.
    if (!hintSaved_) {
      earlierHint_ = column->OnGetHint;
      hintSaved_ = true;
    }
    column->OnGetHint = [self](TColumn* col, std::string& hint) { self->CheckCellHintInfo(col, hint); };
  }
  grid->OnDrawRecord = [self](TCoolGrid* g, TRecordDrawInfo& info) { self->DrawCellInfo(g, info); };
}

void TUpdateStyleInPlaceController::DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info) {
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  Ptr<ILayer> layer = Layer();
  if (!data || !layer || !data->FindField(kNsiHistStatusField)) return;
  // Asked at each drawing, because the handlers stay on the grid after the view has been switched
  // off in the layer's context.
  if (!NCIHistoryViewActive(layer->GetContextParams().get())) return;
  const TRecordBuffer b = drawnBufferH(*data);
  if (b == NoBuffer) return;
  info.Color = NCIHistoryRowColor(intOfH(data->FieldByName(kNsiHistStatusField)->GetBufValue(b)));
}

// False means that there is nothing to compare. Just the statuses 2 and 3 are compared, and the
// record must be in the copy under the same ID. copyText is the value before the run, rowText the
// value now shown; the search moves the copy's current record.
bool TUpdateStyleInPlaceController::CopyText(TColumn* column, std::string& copyText, std::string& rowText) {
  TStaticSet* data = column && column->Grid() ? column->Grid()->DataSet() : nullptr;
  Ptr<ILayer> layer = Layer();
  if (!data || !layer || !data->FindField(kNsiHistStatusField)) return false;
  Ptr<IVariables> context = layer->GetContextParams();
  if (!NCIHistoryViewActive(context.get()) || !context->Has(kNsiHistCopyVar)) return false;
  const TRecordBuffer b = drawnBufferH(*data);
  if (b == NoBuffer) return false;
  const int status = intOfH(data->FieldByName(kNsiHistStatusField)->GetBufValue(b));
  if (status != 2 && status != 3) return false;
  Ptr<ILayer> copy = layerOfH(context->Value(kNsiHistCopyVar));
  TStaticSet* cd = copy ? copy->GetData() : nullptr;
  TField* own = data->FindField(column->FieldName);
  if (!cd || !cd->Active() || !own || !cd->FindField(column->FieldName)) return false;
  const Variant id = bufH(*data, "ID", b);
  if (id.IsClear() || !cd->Locate("ID", id)) return false;
  TField* theirs = cd->FieldByName(column->FieldName);
  copyText = theirs->IsNull() ? std::string() : theirs->AsString();
  const Variant v = own->GetBufValue(b);
  rowText = v.IsClear() ? std::string() : v.AsString();
  return true;
}

void TUpdateStyleInPlaceController::CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info) {
  std::string copyText, rowText;
  if (CopyText(column, copyText, rowText) && copyText != rowText) info.Color = kNsiHistChangedCellColor;
}

void TUpdateStyleInPlaceController::CheckCellHintInfo(TColumn* column, std::string& hint) {
  // The column's earlier hint runs first, and the value from the copy is added below it after an
  // empty line, so neither replaces the other.
  if (earlierHint_) earlierHint_(column, hint);
  std::string copyText, rowText;
  if (!CopyText(column, copyText, rowText) || copyText == rowText) return;
  const std::string line = "Текущее значение: \r\n" + wrapH(copyText, 100);
  hint = hint.empty() ? line : hint + "\r\n\r\n" + line;
}

// ---- Saves and locks ---------------------------------------------------------------------

void TNCIBlockDetailUpdateSave::Perform(IParamValues* params) {
  CheckRequiredParams("Сохранение данных в режиме истории НСИ", params, {"Слой"});
  Ptr<ILayer> layer = layerOfH(params->Get_Value("Слой"));
  if (!layer || !NCIHistoryViewActive(layer->GetContextParams().get())) return;
  // The values in the detail belong to the view of the requests, not to the handbook, so its
  // changes are dropped before the warning is shown. With no active view the save goes on
  // untouched.
  layer->Rollback(false);
  showWarningH(kNsiHistSaveRefused, 10000);
}

void TNCILockHistoryInPlace::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params && params->CheckValue("Слой") ? layerOfH(params->Get_Value("Слой")) : nullptr;
  params->Set_Value("Результат", Variant(layer && NCIHistoryViewActive(layer->GetContextParams().get())));
}

void TNCIAddLockForInPlaceHistory::Perform(IParamValues* params) {
  if (!params || !params->CheckValue("СхемаБлокировок")) return;
  const Variant v = params->Get_Value("СхемаБлокировок");
  if (v.IsClear() || !v.IsInterface()) return;
  Ptr<ILockSchema> schema = Query<ILockSchema>(v.AsInterface());
  if (!schema) return;
  Ptr<ILockInfo> lock;
  try {
    lock = Query<ILockInfo>(ObjectFactory().CreateObject(kNsiHistLockName));
  } catch (const std::exception&) {
    return;
  }
  if (!lock) return;
  // The lock is looked for by its name, so calling this again on the same schema adds no second
  // one.
  for (int i = 0; i < schema->GetLockCount(); ++i)
    if (Ptr<ILockInfo> l = schema->GetLock(i); l && l->GetName() == lock->GetName()) return;
  schema->AddLockInfo(lock, Variant::Null());
}

void TNCIHistoryAssignParams::Perform(IParamValues* params) {
  constexpr const char* place = "НСИ.История.ПередатьПараметры";
  Ptr<IVariables> source;
  if (ParamPresent(params, "Заголовок"))
    if (Ptr<ILayer> l = layerOfH(params->Get_Value("Заголовок"))) source = l->GetContextParams();
  // The context given directly is read after the caption and replaces its context; the target
  // below follows the same rule with the layer.
  if (ParamPresent(params, "КонтекстИсточник"))
    if (Ptr<IVariables> c = Query<IVariables>(params->Get_Value("КонтекстИсточник").AsInterface())) source = c;
  if (!source)
    throw EBaseException("TNCIHistoryAssignParams", "Perform",
                         std::string("Не задан параметр заголовка или контекста-источника в контроллере ") + place);
  Ptr<IVariables> target;
  if (ParamPresent(params, "Слой"))
    if (Ptr<ILayer> l = layerOfH(params->Get_Value("Слой"))) target = l->GetContextParams();
  if (ParamPresent(params, "КонтекстЦель"))
    if (Ptr<IVariables> c = Query<IVariables>(params->Get_Value("КонтекстЦель").AsInterface())) target = c;
  if (!target)
    throw EBaseException("TNCIHistoryAssignParams", "Perform",
                         std::string("Не задан параметр слоя или контекста в контроллере ") + place);
  // A source that knows nothing of the history leaves the target alone. Otherwise the copying
  // would write a mode and an empty day into a context that has no use for them.
  if (!source->Has(kNsiHistoryParam) && !source->Has(kNsiHistViewVar) && !source->Has(kNsiHistRequestsVar)) return;
  const int mode = ParamPresent(params, "ВключитьИсторию") ? intOfH(params->Get_Value("ВключитьИсторию")) : 1;
  NCIAssignContext(target.get(), source.get(), mode);
}

void TNCIHistoryGetParamsConstraints::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIHistoryGetParamsConstraints", params, {"ПараметрыОграничений"});
  Ptr<IParamsConstraint> panel = params->Get_Value("ПараметрыОграничений").AsItf<IParamsConstraint>();
  if (!panel)
    throw EBaseException("TNCIHistoryGetParamsConstraints", "Perform", "не задана панель параметров ограничений");
  Ptr<IVariables> target;
  if (ParamPresent(params, "Слой"))
    if (Ptr<ILayer> l = layerOfH(params->Get_Value("Слой"))) target = l->GetContextParams();
  // Without a layer the values go into a new context and reach the caller through the result
  // alone. With a layer they are written into its own context.
  if (!target) target = CoVariables::Create();
  for (const char* name : {kNsiHistViewVar, kNsiHistDateToVar, kNsiHistRequestsVar, kNsiHistShowUpdatesVar,
                           kNsiHistShowNewVar, kNsiHistShowAddedVar}) {
    Ptr<IParamBase> p;
    panel->FindParam(name, p);
    if (p) target->SetValue(name, p->Get_Value());
  }
  params->Set_Value("Результат", Variant(Ptr<IInterface>(target)));
}

// ---- The refresh and the request picker ---------------------------------------------------

namespace {

constexpr const char* kHistLevelPath = "Элемент[Платформа.Интерфейсы.РедакторДокументов.СвязьУровняСоСлоем]";
constexpr const char* kConstraintResultController = "Платформа.ПараметрыОграничений.ПолучитьРезультат";
constexpr const char* kOldPanelController = "НСИ.История.ПолучитьПараметрыСоСтаройПанелиОграничений";

// The bind at a path: nil when the path leads nowhere; anything else than a
// bind there is a broken editor when broken is set.
Ptr<IObjectsBind> bindAtH(const Ptr<IObjectsBind>& from, const std::string& path, bool broken) {
  Variant v;
  try {
    v = FindValueInObjects(Variant(Ptr<IInterface>(from)), path);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (v.IsClear()) return nullptr;
  Ptr<IObjectsBind> bind = v.IsInterface() ? Query<IObjectsBind>(v.AsInterface()) : nullptr;
  if (!bind && broken) throw EBaseException("TNCIRefreshCurrentDetailInPlace", "Perform", kNciNoBindMessage);
  return bind;
}

}  // namespace

// Compares what the panel now asks for with the context of the deepest detail shown, and opens the
// top layer again only when they differ. The details then take the new values from their captions
// as they are opened again.
void TNCIRefreshCurrentDetailInPlace::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIRefreshCurrentDetailInPlace", params, {"Связь", "Параметры"});
  if (params->Get_Value("Параметры").IsClear()) return;
  // The panel's values: the standard result, else the old panel's reader.
  Ptr<IParamValues> bag = NewParams({{"ПараметрыОграничений", params->Get_Value("Параметры")}});
  try {
    CreateController(kConstraintResultController)->Perform(bag.get());
  } catch (const std::exception&) {
    CreateController(kOldPanelController)->Perform(bag.get());
  }
  Ptr<IVariables> given;
  if (bag->CheckValue("Результат")) {
    const Variant r = bag->Get_Value("Результат");
    if (r.IsInterface()) given = Query<IVariables>(r.AsInterface());
  }
  const Variant link = params->Get_Value("Связь");
  if (link.IsClear()) return;
  Ptr<IObjectsBind> top = link.IsInterface() ? Query<IObjectsBind>(link.AsInterface()) : nullptr;
  if (!top) throw EBaseException("TNCIRefreshCurrentDetailInPlace", "Perform", kNciNoBindMessage);
  Ptr<IObjectsBind> start = bindAtH(top, kHistLevelPath, true);
  if (!start) start = top;
  Ptr<IObjectsBind> current = start;
  // Follows the cached links down to the deepest connected detail. A link that leads back to
  // itself ends the walk, and the guard of 64 steps ends a longer circle.
  for (int guard = 0; guard < 64 && current->Connected(); ++guard) {
    Ptr<IObjectsBind> next = bindAtH(current, "Кэш[СвязьДетали]", false);
    if (!next || next.get() == current.get()) break;
    current = next;
  }
  // No detail is open below the start, so there is none to refresh and the layers are not read
  // again.
  if (current.get() == start.get() || current.get() == top.get()) return;
  Ptr<ILayer> shown = Query<ILayer>(current->Get_Obj("Модель"));
  if (!NCIParamChanged(shown ? shown->GetContextParams().get() : nullptr, given.get())) return;
  if (given) given->SetValue(kNsiHistoryParam, Variant(2));
  if (top->Connected()) top->Disconnect();
  Ptr<ILayer> layer = Query<ILayer>(top->Get_Obj("Модель"));
  if (!layer) throw EBaseException("TNCIRefreshCurrentDetailInPlace", "Perform", kNciNoLayerMessage);
  // The panel gives the history values only: the layer keeps the rest of
  // its context.
  Ptr<IVariables> context = CoVariables::Create();
  if (Ptr<IVariables> own = layer->GetContextParams()) context->Assign(own.get());
  if (given) context->Assign(given.get());
  TStaticSet* data = layer->GetData();
  // The controls are switched off while the data is replaced, and switched on again on failure
  // too, otherwise the grid would stay frozen after an error.
  if (data) data->DisableControls();
  try {
    layer->Open(context, true);
    top->Connect();
  } catch (...) {
    if (data) data->EnableControls();
    throw;
  }
  if (data) data->EnableControls();
}

void TNCIShowHandbookInPlace::Perform(IParamValues* params) {
  CheckRequiredParams("TNCIShowHandbookInPlace", params, {"Объект"});
  TProperty* property = ObjectOf<TProperty>(params->Get_Value("Объект"));
  if (!property) throw EBaseException("TNCIShowHandbookInPlace", "Perform", "не задано свойство панели параметров");
  Ptr<ILayer> headers = newLayerH(kNciHeaderLayer);
  struct TFree {
    Ptr<ILayer> layer;
    ~TFree() { finalizeH(layer); }
  } freeHeaders{headers};
  // Requests not accepted yet.
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ACCEPTDATE", Variant(0));
  context->SetValue("$Layer.ACCEPTDATE.Ограничение", Variant(std::string("NULL")));
  headers->Open(context, true);
  TStaticSet* hd = headers->GetData();
  if (hd && hd->Active() && hd->FindField("AcceptDate")) {
    // The opening asks for headers without an acceptance date; those that still come with one are
    // taken out of the list in memory, and the updates are settled so that no deletion of a header
    // is left pending.
    for (TRecordBuffer b : allBuffersH(*hd))
      if (!bufH(*hd, "AcceptDate", b).IsClear() && hd->SetCurrentBuffer(b)) hd->Delete();
    hd->CommitUpdates();
  }
  // The field for the marks must exist before the form opens, as the user's choice is read from it
  // afterwards.
  TfLayerHandbookForm::AddSelectionField(*headers);
  headers->Calculate();
  if (ParamPresent(params, "Фильтр") && hd) {
    hd->SetFilter(textOfH(params->Get_Value("Фильтр")));
    hd->SetFiltered(true);
  }
  // A result other than 1 leaves the list empty and the box unchecked, and both are still written
  // to the property below.
  int result = 0;
  {
    TfLayerHandbookForm form;
    form.btnMultiCheck->SetVisible(true);
    form.SetMultiSelect(true);
    result = form.ShowHandbookEx(headers, "Выбор заявки", nullptr);
  }
  std::string list;
  int state = mcsUnchecked;
  if (result == 1 && hd && hd->Active() && !hd->IsEmpty()) {
    TField* mark = hd->FindField(kSelectionField);
    int marked = 0;
    for (TRecordBuffer b : allBuffersH(*hd)) {
      if (!mark || (intOfH(mark->GetBufValue(b)) & 1) == 0) continue;
      hd->SetCurrentBuffer(b);
      // Two marked requests give a list such as "12,345;'',678", which NCIParseRequestList reads.
      // GetRecordKey works on the current record, hence the move before it.
      list += (list.empty() ? "" : ";") + GetRecordKey(*hd);
      ++marked;
    }
    // Confirming without a mark means the record on which the cursor stands. This relies on the
    // walk above moving the current record for marked rows only.
    if (marked == 0) list = GetRecordKey(*hd);
    // 4: several requests, shown as a list.
    state = marked > 1 ? 4 : mcsChecked;
  }
  params->Set_Value("Значение", Variant(list));
  property->SetCheckState(state);
  property->SetValueText(list);
}

// ---- Natural keys of stored requests -------------------------------------------------------

namespace {

constexpr const char* kDummyFieldMark = "<!--DUMMYFIELD-->";

// A change record's request, as text (account, number).
std::pair<std::string, std::string> requestOfH(TStaticSet& cd, TRecordBuffer b) {
  return {bufTextH(cd, kNciFacialAccField, b), bufTextH(cd, kNciRequestNumberField, b)};
}

// The rewrites are gathered here by buffer before the first is written. One change record may
// stand in both maps, when its own key and its caption's key change in the same save.
struct TKeyRewrite {
  std::map<TRecordBuffer, std::string> ownKey;      // change record -> new "НатуральныйКлюч"
  std::map<TRecordBuffer, std::string> captionKey;  // change record -> new "НатуральныйКлючЗаголовка"
};

// The change records under one (same request, caption alias = its alias,
// caption key = its full key), with the status of a deletion or addition
// carried only to records of the same status.
void rewriteChildrenH(TStaticSet& cd, const std::vector<TRecordBuffer>& all, TRecordBuffer parent,
                      const std::string& newFull, TKeyRewrite& out, int depth) {
  // Ends the descent if change records should name each other as captions in a circle.
  if (depth > 32) return;
  const std::string alias = bufTextH(cd, kNciAliasField, parent);
  const std::string own = bufTextH(cd, kNciNaturalKeyField, parent);
  const std::string captionAlias = bufTextH(cd, kNciCaptionAliasField, parent);
  // The key by which the children know their caption. It is built from the stored values, which
  // are not yet rewritten at any level, so the comparison with the children's stored caption keys
  // holds.
  const std::string oldFull = captionAlias.empty() ? own : bufTextH(cd, kNciCaptionKeyField, parent) + ";" + own;
  const auto request = requestOfH(cd, parent);
  const int status = intOfH(bufH(cd, kNciStatusField, parent));
  for (TRecordBuffer b : all) {
    if (b == parent || requestOfH(cd, b) != request) continue;
    if (bufTextH(cd, kNciCaptionAliasField, b) != alias || bufTextH(cd, kNciCaptionKeyField, b) != oldFull) continue;
    if ((status == ncsDeleted || status == ncsAdded) && intOfH(bufH(cd, kNciStatusField, b)) != status) continue;
    // With the caption key "A" and the own key B renamed to C, the old full key is "A;B". A child
    // stored under "A;B" gets "A;C", and the records under that child, with its own key D, go from
    // "A;B;D" to "A;C;D".
    out.captionKey[b] = newFull;
    rewriteChildrenH(cd, all, b, newFull + ";" + bufTextH(cd, kNciNaturalKeyField, b), out, depth + 1);
  }
}

}  // namespace

// Must run while the handbook's edits are still pending, since the old keys come from the cached
// values of modified records. It collects the renamed keys, reads the affected requests, works out
// the rewrites and then writes the change records and their field rows.
void TNCIUpdateNaturalKey::Perform(IParamValues* params) {
  CheckRequiredParams("Обновление натуральных ключей истории НСИ", params, {"Слой"});
  Ptr<ILayer> layer = layerOfH(params->Get_Value("Слой"));
  TStaticSet* hd = layer ? layer->GetData() : nullptr;
  if (!hd || !hd->Active() || !hd->FindField(kNciRecordKeyField)) return;
  const std::string alias = layer->GetAlias();
  // The keys that change in this save: old -> new, by the handbook's
  // pending modifications.
  std::map<std::string, std::string> renamed;
  TField* keyField = hd->FieldByName(kNciRecordKeyField);
  hd->PushView();
  try {
    // The view is opened fully for the walk, so that a modified record hidden by the grid's filter
    // is not missed, and put back afterwards.
    hd->ResetView(vrAll);
    for (int r = 0; r < hd->VisibleCount(); ++r) {
      const TRecordBuffer b = hd->VisibleBuffer(r);
      if (hd->UpdateStatusOf(b) != usModified) continue;
      const std::string now = textOfH(keyField->GetBufValue(b));
      const std::string was = textOfH(hd->GetCacheValue(keyField, b));
      if (!was.empty() && was != now) renamed[was] = now;
    }
  } catch (...) {
    hd->PopView();
    throw;
  }
  hd->PopView();
  if (renamed.empty()) return;

  // The handbook's change records, then every change record of their
  // requests (their details' records too), completed from the headers.
  Ptr<ILayer> own = newLayerH(kNciChangesLayer);
  struct TFree {
    std::vector<Ptr<ILayer>> layers;
    ~TFree() {
      for (auto& l : layers) finalizeH(l);
    }
  } free;
  free.layers.push_back(own);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue(std::string("$Layer.") + kNciAliasField, Variant(alias));
  context->SetValue(std::string("$Layer.") + kNciAliasField + ".Ограничение", Variant(std::string("=")));
  if (Ptr<IVariables> hc = layer->GetContextParams(); hc && hc->Has("$BudgetRef"))
    context->SetValue("$BudgetRef", hc->Value("$BudgetRef"));
  own->Open(context, true);
  TStaticSet* od = own->GetData();
  if (!od || !od->Active() || od->IsEmpty()) return;
  std::set<long long> headers;
  for (TRecordBuffer b : allBuffersH(*od))
    if (!bufH(*od, kHeaderLinkField, b).IsClear()) headers.insert(bufH(*od, kHeaderLinkField, b).AsInt64());
  if (headers.empty()) return;
  // The first reading holds the changes of this handbook alone. The changes of its details have
  // other aliases, so the requests are read whole in a second layer.
  Ptr<ILayer> changes = newLayerH(kNciChangesLayer);
  free.layers.push_back(changes);
  changes->OpenEmpty();
  NCIPumpRowsByValues(changes.get(), kHeaderLinkField, std::vector<long long>(headers.begin(), headers.end()));
  TStaticSet& cd = *changes->GetData();
  completeFromHeadersH(cd);
  // Settles what was filled in from the headers. From here on the pending updates stand for
  // rewritten keys alone, which the test for usModified further down depends on; the field rows
  // are settled for the same reason.
  cd.CommitUpdates();
  Ptr<ILayer> rows = fieldRowsOfH(cd);
  free.layers.push_back(rows);
  TStaticSet& fd = *rows->GetData();
  fd.CommitUpdates();

  // Every rewrite is worked out from the keys as stored, then written: two
  // records that exchange their keys never see each other's new key.
  const std::vector<TRecordBuffer> all = allBuffersH(cd);
  TKeyRewrite rewrite;
  std::set<std::pair<std::string, std::string>> swaps;
  for (TRecordBuffer b : all) {
    if (bufTextH(cd, kNciAliasField, b) != alias) continue;
    const int status = intOfH(bufH(cd, kNciStatusField, b));
    const bool accepted = !bufH(cd, "AcceptDate", b).IsClear();
    // An accepted deletion names a record that is gone; a pending
    // addition names a record that is not there yet.
    if ((status == ncsDeleted && accepted) || (status == ncsAdded && !accepted)) continue;
    const std::string was = bufTextH(cd, kNciNaturalKeyField, b);
    auto it = renamed.find(was);
    if (it == renamed.end()) continue;
    rewrite.ownKey[b] = it->second;
    // Without a caption the new key is the full key; otherwise the stored caption key goes in
    // front. If that caption is renamed in the same save, its own record handles the part above.
    const std::string captionAlias = bufTextH(cd, kNciCaptionAliasField, b);
    const std::string newFull = captionAlias.empty() ? it->second : bufTextH(cd, kNciCaptionKeyField, b) + ";" + it->second;
    rewriteChildrenH(cd, all, b, newFull, rewrite, 0);
    swaps.insert({was, it->second});
  }
  bool swapped = false;
  // A renamed to B and B renamed to A give the pairs (A, B) and (B, A). Finding a pair together
  // with its reverse tells that two records exchange their keys, which needs the two commits
  // below.
  for (const auto& [was, now] : swaps)
    if (swaps.count({now, was})) swapped = true;
  if (rewrite.ownKey.empty() && rewrite.captionKey.empty()) return;

  std::map<long long, TRecordBuffer> touched;
  // Edits and posts the record, unlike setBufH, so that the new key is pending for the commit. The
  // ID is noted for finding the field rows that follow.
  auto writeChange = [&](TRecordBuffer b, const char* field, const std::string& value) {
    cd.SetCurrentBuffer(b);
    cd.Edit();
    SetNciField(cd, field, Variant(value));
    cd.Post();
    const Variant id = bufH(cd, "ID", b);
    if (!id.IsClear()) touched[id.AsInt64()] = b;
  };
  for (const auto& [b, key] : rewrite.ownKey) writeChange(b, kNciNaturalKeyField, key);
  for (const auto& [b, key] : rewrite.captionKey) writeChange(b, kNciCaptionKeyField, key);
  // The field rows follow their change records.
  for (TRecordBuffer r : allBuffersH(fd)) {
    const Variant owner = bufH(fd, kChangeLinkField, r);
    auto it = touched.find(owner.IsClear() ? 0 : owner.AsInt64());
    if (it == touched.end()) continue;
    fd.SetCurrentBuffer(r);
    fd.Edit();
    // Both keys are copied from the change record after its rewriting, so a row is right whichever
    // of the two has changed.
    SetNciField(fd, kNciNaturalKeyField, bufH(cd, kNciNaturalKeyField, it->second));
    SetNciField(fd, kNciCaptionKeyField, bufH(cd, kNciCaptionKeyField, it->second));
    fd.Post();
  }
  // The change records are stored before their field rows, and nothing is sent when no update is
  // pending.
  if (changes->GetUpdatesPending()) changes->Commit(false);
  if (swapped) {
    // Two commits: the names marked first, then restored, so that no row
    // ever meets a twin of its new key with its old name.
    std::vector<TRecordBuffer> marked;
    for (TRecordBuffer r : allBuffersH(fd)) {
      if (fd.UpdateStatusOf(r) != usModified) continue;
      fd.SetCurrentBuffer(r);
      fd.Edit();
      SetNciField(fd, kNciFieldNameField, Variant(kDummyFieldMark + bufTextH(fd, kNciFieldNameField, r)));
      fd.Post();
      marked.push_back(r);
    }
    rows->Commit(false);
    const std::string mark = kDummyFieldMark;
    // The rows are found again by the mark in their names, since after the first commit they no
    // longer count as modified. A row "X" was stored as the mark followed by "X" and gets its
    // plain name back here.
    for (TRecordBuffer r : allBuffersH(fd)) {
      const std::string name = bufTextH(fd, kNciFieldNameField, r);
      if (name.compare(0, mark.size(), mark) != 0) continue;
      fd.SetCurrentBuffer(r);
      fd.Edit();
      SetNciField(fd, kNciFieldNameField, Variant(name.substr(mark.size())));
      fd.Post();
    }
  }
  // In the ordinary case this is the one commit of the field rows; after an exchange of keys it is
  // the second, which stores the restored names.
  if (rows->GetUpdatesPending()) rows->Commit(false);
}

// ---- Creators ------------------------------------------------------------------------------

Ptr<IObject> NewNCICreateInPlaceDetailController() { return Make<TNCICreateInPlaceDetailController>(); }
Ptr<IObject> NewNCIOpenInPlaceDetailController() { return Make<TNCIOpenInPlaceDetailController>(); }
Ptr<IObject> NewUpdateStyleInPlaceController() { return Make<TUpdateStyleInPlaceController>(); }
Ptr<IObject> NewNCIBlockDetailUpdateSave() { return Make<TNCIBlockDetailUpdateSave>(); }
Ptr<IObject> NewNCILockHistoryInPlace() { return Make<TNCILockHistoryInPlace>(); }
Ptr<IObject> NewNCIAddLockForInPlaceHistory() { return Make<TNCIAddLockForInPlaceHistory>(); }
Ptr<IObject> NewNCIHistoryAssignParams() { return Make<TNCIHistoryAssignParams>(); }
Ptr<IObject> NewNCIUpdateNaturalKey() { return Make<TNCIUpdateNaturalKey>(); }
Ptr<IObject> NewNCIHistoryGetParamsConstraints() { return Make<TNCIHistoryGetParamsConstraints>(); }
Ptr<IObject> NewNCIRefreshCurrentDetailInPlace() { return Make<TNCIRefreshCurrentDetailInPlace>(); }
Ptr<IObject> NewNCIShowHandbookInPlace() { return Make<TNCIShowHandbookInPlace>(); }

}  // namespace vt
