// Keeping details in step with their caption: the controllers a caption
// connects to its details, the caption-side link lookup, the system fields
// a caption's save carries into its details' records, and the correction
// of detail link fields when header values change.

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/DetailControllers.h"
#include "lib/layer/DetailSystemFields.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerJoins.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Going through the one base type gives a layer the same pointer each time, which the search in
// the changed-details list relies on.
Variant layerValue(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }

// Returns 0 for "no identifier": closed or empty data, no ID field, or a null ID. Callers must not
// take 0 for a real record.
int currentId(TStaticSet& data) {
  TField* f = data.Active() ? data.FindField("ID") : nullptr;
  return f && !f->IsNull() && !data.IsEmpty() ? f->AsInteger() : 0;
}

// Link and system fields are read-only for the user; the caption fills
// them in all the same.
void forceValue(TField* f, const Variant& v) {
  // The field's own flag is kept and put back, also when the write throws, so a field that was
  // writable stays writable.
  const bool readOnly = f->ReadOnly();
  f->SetReadOnly(false);
  try {
    if (v.IsClear())
      f->Clear();
    else if (v.IsString())
      f->SetAsString(v.AsString());
    else
      f->SetValue(v);
  } catch (...) {
    f->SetReadOnly(readOnly);
    throw;
  }
  f->SetReadOnly(readOnly);
}

}  // namespace

// ---------------------------------------------------------------------------
// Positioning a caption

TCaptionPositioner::TCaptionPositioner(TStaticSet& data, int id) : data_(data) {
  // Already on the record: nothing is moved or disabled, and the destructor has nothing to undo.
  // The IsEmpty test matters for id 0, which currentId also returns for an empty set; without it,
  // empty data would pass as located.
  if (currentId(data) == id && !data.IsEmpty()) return;
  moved_ = true;
  bookmark_ = data.GetBookmark();
  // The move is temporary, so cursor-move listeners must not react to it, and controls must not
  // follow it.
  data.DisableEvents({ekCursorMove});
  data.DisableControls();
  // A failed search doesn't throw. The caller has to ask Located() and decide, since a caption
  // record being inserted may rightly not be found.
  located_ = data.Locate("ID", Variant(id));
}

TCaptionPositioner::~TCaptionPositioner() {
  if (!moved_) return;
  // An exception leaving a destructor would end the program, so a failed return is swallowed;
  // events and controls are then switched on again in any case.
  try {
    if (data_.BookmarkValid(bookmark_)) data_.GotoBookmark(bookmark_);
  } catch (...) {
  }
  data_.EnableEvents({ekCursorMove});
  data_.EnableControls();
}

// Splits a field into a comparison and its operand. A value of 42 gives "=" and "42"; a null gives
// "null" with "1" as a filler operand.
void GetStringFieldValue(TField& field, bool byOldValues, std::string& operation, std::string& value) {
  operation = "=";
  const Variant v = byOldValues ? field.OldValue() : field.Value();
  if (v.IsClear()) {
    value = "1";
    operation = "null";
  } else {
    value = v.AsString();
  }
}

// ---------------------------------------------------------------------------
// Caption-side link lookup

Ptr<IList> TLayer::FindDetailRefFields(ILayer& detail, int& recordId) {
  std::string name;
  // Fills both the detail's name and recordId, the identifier of the caption record it belongs to;
  // the caller uses the latter to position the caption.
  FindCurrentDetailName(&detail, recordId, name);
  if (name.empty())
    throw Exception(
        "TDetailNewRecordListener: внутренняя ошибка: не получилось найти текущую детализацию в списке детализаций "
        "заголовка");
  Ptr<ILayerFieldsDescription> fields = description_->GetFieldsDescription();
  // Moves the description's cursor to the detail's field; the type and linked name below are read
  // from that current field, so the order matters.
  fields->FindByName(name);
  const int type = fields->GetFieldType();
  const std::string linkName = fields->GetLinkedName();
  Ptr<ILayerDescription> detailDescription = detail.GetDescription();
  return FindDetailRefFields(*detailDescription, FindDetailRefName(*detailDescription, linkName, type), false);
}

// ---------------------------------------------------------------------------
// The controllers

void TDetailDataChangeListener::Run(IParamValues* params) {
  if (!layer_ || !params) return;
  Ptr<ILayer> detail = params->AsItf<ILayer>(kLayerParam);
  Ptr<IList> changed = layer_->GetChangedDetailsList();
  // The search before adding keeps a detail in the list once, however often its data changes.
  if (changed && detail && changed->IndexOf(layerValue(detail.get())) < 0) changed->Add(layerValue(detail.get()));
  // Fired on each change, also for a detail already listed. The event carries the caption layer,
  // not the detail.
  layer_->FireEvent("ДетальИзменена", NewParams({{kLayerParam, layerValue(layer_)}}).get());
}

// Copies the caption's link values into the new detail record. It finds the links and the owning
// caption record, moves the caption there, then fills the fields one by one.
void TDetailNewRecordListener::Run(IParamValues* params) {
  CheckRequiredParams("TDetailNewRecordListener", params, {kLayerParam});
  Ptr<ILayer> detail = params->AsItf<ILayer>(kLayerParam);
  if (!detail || !layer_) return;
  int id = 0;
  Ptr<IList> links = layer_->FindDetailRefFields(*detail, id);
  TStaticSet& caption = *layer_->GetData();
  // The lookup may give no identifier; the caption's current record is then taken as the owner.
  if (id == 0) id = currentId(caption);
  // The detail may belong to a caption record other than the current one, so link values must be
  // read after this move. The object's life covers the whole loop below.
  TCaptionPositioner at(caption, id);
  if (!at.Located())
    throw Exception("TDetailNewRecordListener: не удалось добавить запись в детализацию из-за отсутствия заголовка");
  TStaticSet* dd = detail->GetData();
  for (int i = 0; links && i < links->Count(); ++i) {
    Ptr<IDetailRefFieldInfo> link = DetailLinkAt(links.get(), i);
    TField* f = link && dd ? dd->FindField(link->GetFieldName()) : nullptr;
    if (!f) continue;
    if (link->GetSourceKind() == 0) {
      TField* s = caption.FindField(link->GetSourceName());
      if (!s) continue;
      if (!s->IsNull()) {
        // Written when the texts differ, so a field that already holds the link value is left
        // alone.
        if (f->AsString() != s->AsString()) forceValue(f, Variant(s->AsString()));
      } else if (!f->IsNull()) {
        // A null in the caption is carried over as well, otherwise the new record would keep a
        // link value its caption doesn't have.
        forceValue(f, Variant::Null());
      }
    } else if (f->AsString() != link->GetSourceName()) {
      // For other source kinds the source name is the literal to store: a name of "3" puts "3"
      // into the field.
      forceValue(f, Variant(link->GetSourceName()));
    }
  }
}

TDetalSetSystemFieldValueListener::TDetalSetSystemFieldValueListener(TLayer* layer)
    : TLayerRoleController(layer), source_(layer) {
  if (!layer || !layer->Get_IsVirtualDetail()) return;
  // Climbs past virtual layers. If the climb ends without a non-virtual one, source_ stays the
  // layer passed in.
  Ptr<ILayer> level = layer->GetCaption();
  while (level && level->Get_IsVirtualDetail()) level = level->GetCaption();
  if (level) source_ = level.get();  // captions outlive their details
}

void TDetalSetSystemFieldValueListener::Run(IParamValues* params) {
  CheckRequiredParams("TDetalSetSystemFieldValueListener", params, {kLayerParam});
  Ptr<ILayer> detail = params->AsItf<ILayer>(kLayerParam);
  TStaticSet* dd = detail ? detail->GetData() : nullptr;
  TStaticSet* src = source_ ? source_->GetData() : nullptr;
  if (!dd || !src || !src->Active()) return;
  std::vector<std::string> names(std::begin(kDocSystemFields), std::end(kDocSystemFields));
  // The sender field is optional, so it joins the list when the source has it.
  if (src->FindField(kSenderIdField)) names.emplace_back(kSenderIdField);
  for (const std::string& name : names) {
    TField* s = src->FindField(name);
    TField* d = dd->FindField(name);
    // A null in the source leaves the detail's own value in place, unlike the link fields, where a
    // null is copied. Values are carried as integers.
    if (s && d && !s->IsNull()) forceValue(d, Variant(s->AsInteger()));
  }
}

namespace {

// Whether a link entry restricts the detail's rows: an entry with the
// filter flag, or the entry of the detail's reference field to the caption
// when that field is itself stored in the detail's table (a reference whose
// rows carry the caption's identifier in its own column, with no linked
// fields to carry it instead).
bool restricts(IDetailRefFieldInfo& link, ILayer& detail) {
  if (link.GetFilter()) return true;
  if (link.GetSourceKind() != 0) return false;
  Ptr<ILayerDescription> d = detail.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  // Find also moves the description to the field, and the checks below read that current field.
  if (!fields || !fields->Find(link.GetFieldName())) return false;
  return fields->GetFieldType() == 13 && fields->GetFieldRole() < 3 && !fields->IsLongField() &&
         !Trim(fields->GetDbName()).empty();
}

}  // namespace

// Puts the link restrictions into a context in one of two forms. For an existing caption record
// each restricting link becomes a pair of "$Layer." entries; for a record being inserted the links
// are joined into one "Condition" instead.
void TDetailConditionController::Run(IParamValues* params) {
  if (!layer_ || !params) return;
  Ptr<ILayer> detail = params->AsItf<ILayer>(kLayerParam);
  if (!detail) return;
  // A context passed in the parameters takes precedence over the detail's own, so the caller can
  // have another context filled.
  Ptr<IVariables> context = params->CheckValue(kLayerContextParam) ? params->AsItf<IVariables>(kLayerContextParam)
                                                                    : detail->GetContextParams();
  if (!context) return;
  TStaticSet& caption = *layer_->GetData();
  Ptr<IList> links;
  int id = 0;
  // With links supplied by the caller the lookup is skipped, and the current caption record is
  // taken as the owner.
  if (params->CheckValue(kLinkInfoParam)) {
    links = params->AsItf<IList>(kLinkInfoParam);
    id = currentId(caption);
  } else {
    links = layer_->FindDetailRefFields(*detail, id);
  }
  const bool byOld = params->CheckValue(kByOldValuesParam) && params->AsBoolean(kByOldValuesParam);
  const bool inserting = caption.State() == TDataSetState::dsInsert;
  TCaptionPositioner at(caption, id);
  // A record being inserted may have no identifier to find yet, and its link values are not read
  // below, so the failed search is accepted there.
  if (!inserting && !at.Located())
    throw Exception("TDetailConditionController: не удалось найти заголовочную запись для открытия детализации");
  if (inserting) {
    Ptr<IAdvancedConditionConstructor> cc = GetLayerConditionConstructor();
    // Starts from the condition the context already holds, so the link conditions are added to it
    // and don't replace it.
    Ptr<IDocCondition> condition = context->Value("Condition").IsInterface()
                                       ? context->Value("Condition").AsItf<IDocCondition>()
                                       : nullptr;
    bool any = false;
    for (int i = 0; links && i < links->Count(); ++i) {
      Ptr<IDetailRefFieldInfo> link = DetailLinkAt(links.get(), i);
      if (!link || !restricts(*link, *detail)) continue;
      // A link to a caption field is expressed by the detail's field alone, without the caption's
      // value; a literal link compares the field with its literal.
      Ptr<IDocCondition> c =
          link->GetSourceKind() == 0
              ? cc->Operation(11, {Variant(cc->FieldOperand(link->GetFieldName()))})
              : cc->Operation(1, {Variant(cc->FieldOperand(link->GetFieldName())), Variant(link->GetSourceName())});
      condition = condition ? cc->Operation(14, {Variant(condition), Variant(c)}) : c;
      any = true;
    }
    if (condition && (any || context->Has("Condition"))) context->SetValue("Condition", Variant(condition));
  } else {
    for (int i = 0; links && i < links->Count(); ++i) {
      Ptr<IDetailRefFieldInfo> link = DetailLinkAt(links.get(), i);
      if (!link || !restricts(*link, *detail)) continue;
      std::string operation = "=", value;
      // With caption ID 42, a link field "DocRef" reading "ID" gives "$Layer.DocRef" = "42" and
      // the restriction "="; a null ID gives "1" and "null".
      if (link->GetSourceKind() == 0) {
        TField* s = caption.FindField(link->GetSourceName());
        // A source field the caption's data doesn't have adds no entries, so that link puts no
        // restriction into the context.
        if (!s) continue;
        GetStringFieldValue(*s, byOld, operation, value);
      } else {
        value = link->GetSourceName();
      }
      context->SetValue("$Layer." + link->GetFieldName(), value);
      context->SetValue("$Layer." + link->GetFieldName() + ".Ограничение", operation);
    }
  }
  // FUID of a caption record that has none: the detail reads its rows
  // without one too.
  if (!detail->IsCalculatedLayer() && !context->Has("НеФильтроватьFUID")) {
    bool skip = false;
    Ptr<ILayerFieldsDescription> fields = layer_->GetDescription()->GetFieldsDescription();
    const std::string refName = params->AsString(kCaptionRefNameParam);
    // Find moves the description to the reference field, whose properties then decide whether the
    // FUID restriction is left out.
    if (!refName.empty() && fields && fields->Find(refName))
      skip = fields->GetAggregateType() != 2 && fields->GetReadOnly();
    if (!skip) {
      TField* fuid = caption.FindField("FUID");
      if (fuid && fuid->IsNull()) {
        // The same filler and operation pair that GetStringFieldValue gives for a null value.
        context->SetValue("$Layer.FUID", "1");
        context->SetValue("$Layer.FUID.Ограничение", "null");
      }
    }
  }
  if (layer_->GetDescription()->GetMultiBudget() && MultiBudgetSystemOn()) {
    TField* budget = caption.FindField("BudgetRef");
    // The entry is set even when the caption has no budget; 0 then stands for none.
    context->SetValue("$BudgetRef", budget && !budget->IsNull() ? budget->AsInteger() : 0);
  }
}

void TEmptyDetailForNewDocController::Run(IParamValues* params) {
  if (!layer_ || !params) return;
  Ptr<IConditionEvent> event = params->AsItf<IConditionEvent>(kConditionEventParam);
  if (!event || event->Get_Mode() != 1) return;
  TStaticSet& caption = *layer_->GetData();
  // Counts as new both while it is being inserted and after it was posted but is still marked as
  // inserted.
  const bool newRecord = caption.State() == TDataSetState::dsInsert ||
                         (caption.Active() && !caption.IsEmpty() && caption.UpdateStatus() == usInserted);
  if (!newRecord) return;
  Ptr<IAdvancedConditionConstructor> cc = GetLayerConditionConstructor();
  // Both operands are constants, so the outcome doesn't depend on the row: with 1 against 2 the
  // detail reads none.
  params->Set_Value("Результат", Variant(cc->Operation(1, {Variant(1), Variant(2)})));
}

// Makes a new controller on each call; keeping one per role is left to the caller. A value outside
// the listed roles gives null.
Ptr<IController> NewStandardLayerController(TLayer& layer, TLayerControllerRole role) {
  switch (role) {
    case TLayerControllerRole::DetailChangeHook: return Make<TDetailDataChangeListener>(&layer);
    case TLayerControllerRole::DeleteCaption: return Make<TDeleteCaptionController>(&layer);
    case TLayerControllerRole::DetailNewRecordListener: return Make<TDetailNewRecordListener>(&layer);
    case TLayerControllerRole::DetailSystemFieldListener: return Make<TDetalSetSystemFieldValueListener>(&layer);
    case TLayerControllerRole::CaptionListener: return Make<TGetCaptionLayerListener>(&layer);
    case TLayerControllerRole::DetailCondition: return Make<TDetailConditionController>(&layer);
    case TLayerControllerRole::EmptyDetailForNewDocument: return Make<TEmptyDetailForNewDocController>(&layer);
    case TLayerControllerRole::ReferenceCorrect: return Make<TLayerReferenceCorrectController>(&layer);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// System fields carried into details on save

namespace {

// What a save wrote into unchanged detail records, to put back when the
// save fails.
class TDetailSyncUndo : public TBaseObject {
 public:
  // Old values of one record. The pointer holds the data set, but the buffer is a plain handle
  // that may be released meanwhile, so Restore checks that it is in use.
  struct TEntry {
    Ptr<TStaticSet> Data;
    TRecordBuffer Buffer;
    std::vector<std::pair<std::string, Variant>> Values;
  };
  std::vector<TEntry> Entries;

  void Restore() {
    // Goes backwards so the oldest values win when a record was logged twice: for a field changed
    // 1 to 2 to 3 the entries hold 1 and 2, and restoring 2 and then 1 ends at 1.
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
      if (!it->Data || !it->Data->Relation().BufferInUse(it->Buffer)) continue;
      for (const auto& [name, value] : it->Values)
        if (TField* f = it->Data->FindField(name))
          if (TSector* s = f->Sector()) s->SetBufVariant(it->Buffer, value);
    }
    Entries.clear();
  }
};

// Gets the owner's undo log, making it on first use. Processors with the same owner share it, so
// one Restore covers what all of them wrote.
TDetailSyncUndo& undoOf(TLayer& owner) {
  Ptr<IInterface>& state = owner.DetailSyncState();
  if (!dynamic_cast<TDetailSyncUndo*>(state.get())) state = Make<TDetailSyncUndo>();
  return *dynamic_cast<TDetailSyncUndo*>(state.get());
}

constexpr const char* kGeneratedQueryFailed =
    "Не удалось сохранить данные. Возможно, другой пользователь уже изменил или удалил сохраняемые данные.";

// One field the save changes: Param goes to the query generator, Value is written straight into
// record buffers.
struct TChangedParam {
  std::string Name;
  Ptr<IQueryParam> Param;
  Variant Value;  // the new value (Null for none)
};

// Works in two steps. The walk gathers identifiers and versions of unchanged records and remembers
// them, without touching their buffers; ApplyPending writes the values once the database updates
// have succeeded. Records with unsaved changes of their own get the values during the walk.
class TSystemFieldsWalk {
 public:
  TSystemFieldsWalk(std::vector<TChangedParam> changed, IUpdateQuery* query, TQueryRecordBuffer newData,
                    TQueryRecordBuffer oldData, bool versions, bool cachedOnly, TLayer* undoOwner)
      : changed_(std::move(changed)),
        query_(query),
        newData_(newData),
        oldData_(oldData),
        versions_(versions),
        cachedOnly_(cachedOnly),
        undoOwner_(undoOwner) {}

  // Lists with a comma after each item, grown in step so that positions match: records 5 and 8
  // with versions 2 and none give "5,8," and "2,0,". Versions stays empty without version control.
  std::string Ids, Versions;

  // Every record of a layer (details kept in another table).
  void RecordsOf(TLayer& layer) {
    TStaticSet& ds = *layer.GetData();
    ds.CheckBrowseMode();
    // The view is changed for the walk alone; PopView returns it on both the normal and the
    // failing path.
    ds.PushView();
    try {
      ds.ResetView(vrFilter);
      for (TRecordBuffer buf : buffers(ds)) {
        const int status = ds.UpdateStatusOf(buf);
        if (status == usDeleted) continue;
        if (status == usUnmodified) {
          if (!idNull(ds, buf)) collect(ds, buf);
          DetailsOf(layer, buf);
        } else {
          // A record with changes of its own gets the values in its buffer at once. It adds
          // nothing to the lists, so no generated update covers it, and its details are not
          // followed.
          write(ds, buf);
        }
      }
    } catch (...) {
      ds.PopView();
      throw;
    }
    ds.PopView();
  }

  // The details of a layer's record.
  void DetailsOf(TLayer& layer, TRecordBuffer record) {
    TStaticSet& ds = *layer.GetData();
    const TBookmark bm = ds.GetBookmark();
    ds.DisableEvents({ekCursorMove});
    try {
      // detailsOfCurrent works on the layer's current record, so the cursor has to be there first.
      // If the buffer can't be made current, the record is looked up by its identifier.
      if (!ds.SetCurrentBuffer(record)) ds.Locate("ID", Variant(idOf(ds, record)));
      detailsOfCurrent(layer);
    } catch (...) {
      if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
      ds.EnableEvents({ekCursorMove});
      throw;
    }
    if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
    ds.EnableEvents({ekCursorMove});
  }

  // Two passes over the current record's details. The first collects or writes the records it
  // meets and goes on below them; the second leaves the records' own fields alone and passes
  // through them to reach deeper details.
  void detailsOfCurrent(TLayer& layer) {
    const bool isVirtual = layer.Get_IsVirtualDetail();
    for (const std::string& name : names(layer.GetDetailsNamesText(isVirtual ? 32 : 2))) {
      Ptr<ILayer> detail = fetch(layer, name);
      if (!detail) {
        if (!cachedOnly_) break;  // the layer has no detail cache at all
        continue;
      }
      auto* dl = dynamic_cast<TLayer*>(detail.get());
      if (!dl || !detail->FromLayerData()) continue;
      // The generated update works for one table, so a detail kept elsewhere needs its own run. In
      // the cached mode the tables are not compared.
      if (!cachedOnly_ && !SameText(detail->GetDescription()->GetTableName(),
                                    layer.GetDescription()->GetTableName())) {
        // A detail in another table: all its records through a processor of its own.
        auto other = Make<TUpdateSystemFieldsDetailsProcessor>(dl, true, false);
        // Must be set before the run. The inner processor writes its records before the outer
        // updates are sent, so its old values have to be in the common log in case those fail.
        other->SetUndoOwner(undoOwner_);
        other->ProcessQuery(query_, newData_, oldData_);
        continue;
      }
      TStaticSet& dd = *detail->GetData();
      dd.CheckBrowseMode();
      dd.PushView();
      try {
        dd.ResetView(vrFilter);
        for (TRecordBuffer buf : buffers(dd)) {
          const int status = dd.UpdateStatusOf(buf);
          if (status == usDeleted) continue;
          // Three cases: an unchanged record with an identifier is collected and followed down; a
          // changed one with an identifier is written and goes no further; one without an
          // identifier is just followed down.
          const bool noId = idNull(dd, buf);
          const bool unmodified = status == usUnmodified;
          if (!noId && !unmodified) write(dd, buf);
          if (!(unmodified || noId)) continue;
          if (!noId) collect(dd, buf);
          DetailsOf(*dl, buf);
        }
      } catch (...) {
        dd.PopView();
        throw;
      }
      dd.PopView();
    }
    for (const std::string& name : names(layer.GetDetailsNamesText(isVirtual ? 2 : 16))) {
      Ptr<ILayer> detail = cachedOnly_ ? cached(layer, name) : layer.GetDetail(name, 0, false);
      // A cast of a null pointer gives null, so a detail that could not be obtained is skipped by
      // the same test.
      auto* dl = dynamic_cast<TLayer*>(detail.get());
      if (!dl) continue;
      TStaticSet& dd = *detail->GetData();
      dd.PushView();
      try {
        dd.ResetView(vrAll);
        for (TRecordBuffer buf : buffers(dd)) DetailsOf(*dl, buf);
      } catch (...) {
        dd.PopView();
        throw;
      }
      dd.PopView();
    }
  }

  // Writes the values into the unchanged records collected, after their
  // updates succeeded; the undo log of the owner keeps the old values.
  void ApplyPending() {
    TDetailSyncUndo& undo = undoOf(*undoOwner_);
    for (const auto& [data, buf] : pending_) {
      // Old values are read into the entry before write() replaces them.
      TDetailSyncUndo::TEntry entry{data, buf, {}};
      for (const TChangedParam& p : changed_)
        if (TField* f = data->FindField(p.Name))
          if (f->Sector()) entry.Values.emplace_back(p.Name, f->GetBufValue(buf));
      TField* rv = versions_ ? data->FindField("RVersion") : nullptr;
      if (rv && rv->Sector()) entry.Values.emplace_back("RVersion", rv->GetBufValue(buf));
      // Logged before the write, so a failure in the middle of it can still be undone.
      undo.Entries.push_back(entry);
      write(*data, buf);
      // Raises the version in the buffer by one: 4 becomes 5, and a null counts as 0 and becomes
      // 1. The list sent with the updates held the version from before this step.
      if (rv && rv->Sector()) {
        const Variant v = rv->GetBufValue(buf);
        rv->Sector()->SetBufInteger(buf, (v.IsClear() ? 0 : v.AsInt64()) + 1);
      }
      data->Relation().Touch();
    }
    pending_.clear();
  }

 private:
  // Splits at commas and drops empty items: "A,,B," gives "A" and "B". Spaces are kept as part of
  // a name.
  static std::vector<std::string> names(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
      if (c == ',') {
        if (!item.empty()) out.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    if (!item.empty()) out.push_back(item);
    return out;
  }
  // Takes a copy of the visible buffers, so the loops don't depend on positions in the view while
  // the walk moves cursors.
  static std::vector<TRecordBuffer> buffers(TStaticSet& ds) {
    std::vector<TRecordBuffer> out;
    const int n = ds.VisibleCount();
    for (int i = 0; i < n; ++i) out.push_back(ds.VisibleBuffer(i));
    return out;
  }
  // Data without an ID field counts as having no identifier.
  static bool idNull(TStaticSet& ds, TRecordBuffer buf) {
    TField* f = ds.FindField("ID");
    return !f || f->GetBufValue(buf).IsClear();
  }
  static int idOf(TStaticSet& ds, TRecordBuffer buf) {
    TField* f = ds.FindField("ID");
    const Variant v = f ? f->GetBufValue(buf) : Variant();
    return v.IsClear() ? 0 : v.AsInt();
  }
  // Looks up by the layer's current identifier, so the layer must already stand on the record
  // whose details are wanted.
  static Ptr<ILayer> cached(TLayer& layer, const std::string& name) {
    return layer.GetDetailByID(currentId(*layer.GetData()), name);
  }
  Ptr<ILayer> fetch(TLayer& layer, const std::string& name) {
    if (cachedOnly_) return cached(layer, name);
    if (!layer.HasDetailCache()) return nullptr;  // no detail was ever made: nothing to follow
    return layer.GetDetail(name, 0, false);
  }

  // Writes through the sector into the given buffer, so the record need not be current and no Edit
  // or Post takes place. Fields the data set lacks are passed over, which lets one list serve
  // details with different fields.
  void write(TStaticSet& ds, TRecordBuffer buf) {
    for (const TChangedParam& p : changed_)
      if (TField* f = ds.FindField(p.Name))
        if (TSector* s = f->Sector()) s->SetBufVariant(buf, p.Value);
  }
  // A null version is listed as "0", not left out, to keep both lists the same length.
  void collect(TStaticSet& ds, TRecordBuffer buf) {
    Ids += std::to_string(idOf(ds, buf)) + ",";
    if (versions_) {
      TField* rv = ds.FindField("RVersion");
      const Variant v = rv ? rv->GetBufValue(buf) : Variant();
      Versions += (v.IsClear() ? std::string("0") : v.AsString()) + ",";
    }
    pending_.emplace_back(Ptr<TStaticSet>(&ds), buf);
  }

  std::vector<TChangedParam> changed_;
  IUpdateQuery* query_;
  TQueryRecordBuffer newData_, oldData_;
  bool versions_, cachedOnly_;
  TLayer* undoOwner_;
  std::vector<std::pair<Ptr<TStaticSet>, TRecordBuffer>> pending_;
};

}  // namespace

// The layer is its own undo owner unless SetUndoOwner names another, as the walk does for details
// in other tables.
TUpdateSystemFieldsDetailsProcessor::TUpdateSystemFieldsDetailsProcessor(TLayer* layer, bool allRecords,
                                                                         bool cachedOnly)
    : layer_(layer), undoOwner_(layer), allRecords_(allRecords), cachedOnly_(cachedOnly) {}

// Null on both sides is no change and null on one side is; two set values are compared as text.
bool TUpdateSystemFieldsDetailsProcessor::IsParamChanged(IQueryParam* param, TQueryRecordBuffer newData,
                                                         TQueryRecordBuffer oldData) {
  if (param->ValueIsNull(newData)) return !param->ValueIsNull(oldData);
  if (param->ValueIsNull(oldData)) return true;
  return param->GetValueAsString(newData) != param->GetValueAsString(oldData);
}

// Carries the changed fields of a caption's save into its details: finds what changed, walks the
// details, runs the generated updates and then writes the buffers. It returns true also when there
// is nothing to do; a failure is reported by an exception.
bool TUpdateSystemFieldsDetailsProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                                       TQueryRecordBuffer oldData) {
  if (!layer_ || !query) return true;
  auto* fq = dynamic_cast<ITableRecordFieldsUpdateQuery*>(query);
  Ptr<TInterfaceMap> values = fq ? fq->FieldValues() : nullptr;
  if (!values) return true;
  TStaticSet& ds = *layer_->GetData();
  // Any non-empty value of the setting turns version checks off, as does data without an RVersion
  // field.
  const bool versions =
      SystemProperties::Get("Платформа.ОтключитьКонтрольАктуальностиДанных").empty() && ds.FindField("RVersion");

  std::vector<TChangedParam> changed;
  for (int i = 0; i < values->Count(); ++i) {
    Ptr<IQueryParam> p = Query<IQueryParam>(values->ItemAt(i));
    if (!p || !IsParamChanged(p.get(), newData, oldData)) continue;
    int size = 0;
    Variant v = p->ValueIsNull(newData) ? Variant::Null() : p->GetParamValue(newData, size);
    changed.push_back({p->Get_Name(), p, v});
  }
  if (changed.empty()) return true;

  TSystemFieldsWalk walk(changed, query, newData, oldData, versions, cachedOnly_, undoOwner_ ? undoOwner_ : layer_);
  Ptr<IParamValues> extra;
  if (allRecords_) {
    // The new values are passed to the generator as separate parameters just in the all-records
    // mode; otherwise it gets null.
    extra = NewParams();
    walk.RecordsOf(*layer_);
  } else {
    TField* idField = ds.FindField("ID");
    const Variant id = idField ? idField->GetBufValue(newData) : Variant();
    const TBookmark bm = ds.GetBookmark();
    // The walk starts from the current record, so the caption must stand on the one being saved;
    // its identifier is the fallback.
    if (!ds.SetCurrentBuffer(newData) && !id.IsClear()) ds.Locate("ID", id);
    try {
      walk.detailsOfCurrent(*layer_);
    } catch (...) {
      if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
      throw;
    }
    if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
  }
  // No unchanged record was found, so there is no update to send; records with their own changes
  // already got the values in the walk.
  if (walk.Ids.empty()) return true;
  std::string ids = walk.Ids, versionList = walk.Versions;
  // Cuts the comma after the last item: "5,8," becomes "5,8".
  ids.pop_back();
  if (!versionList.empty()) versionList.pop_back();

  auto changedMap = Make<TInterfaceMap>();
  for (const TChangedParam& p : changed) {
    changedMap->Put(p.Name, p.Param);
    if (extra) extra->Set_Value(p.Name, p.Value.IsClear() ? std::string() : p.Value.AsString());
  }
  auto& generate = DetailServiceHooks().GenerateModifySystemFieldsQuery;
  // Checked this late so that a save with no detail records to update works without the hook.
  if (!generate)
    throw Exception(
        "TUpdateSystemFieldsDetailsProcessor: построение запросов на изменение системных полей детализаций не "
        "подключено");
  Ptr<IList> queries = generate(*layer_, *changedMap, query, ids, versionList, extra.get());
  // Every generated update must succeed, else the caption's save fails:
  // the detail rows were not touched yet.
  for (int i = 0; queries && i < queries->Count(); ++i) {
    Ptr<IUpdateQuery> q = queries->Get(i).AsItf<IUpdateQuery>();
    if (!q || !q->CanProcessQuery(newData, oldData)) continue;
    Ptr<IUpdateQueryProcessor> processor = q->Get_Processor();
    if (!processor) continue;
    // A failed update stops the save unless the query itself says that failures are to be ignored.
    if (!processor->ProcessQuery(q.get(), newData, oldData) && q->Get_UpdateFailAction() != ufaIgnore)
      throw Exception(kGeneratedQueryFailed);
  }
  if (queries) queries->Clear();
  // Must stay after the loop: an exception above leaves the collected buffers with their old
  // values.
  walk.ApplyPending();
  return true;
}

void TLayer::RestoreDetailSystemFields() {
  // Puts back the logged values, then drops the log, so a second call does nothing.
  if (auto* undo = dynamic_cast<TDetailSyncUndo*>(detailSync_.get())) undo->Restore();
  detailSync_.reset();
}

}  // namespace vt
