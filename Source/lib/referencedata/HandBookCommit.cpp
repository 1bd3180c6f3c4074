/*
 * Records edits of a handbook layer as change records of a request. ConnectHandBookCommitBuilders
 * attaches one builder per save event; the builder replaces the layer's save queries with a single
 * query whose processor is THandBookLayerCommitProcessor. For each saved record, ProcessQuery
 * finds or creates its row in the changes layer, updates the field rows below it and mirrors the
 * status into the handbook's data. Finally it makes sure the owner records up the chain have
 * change rows too. The steps share the cursor of the changes dataset, so their order matters: the
 * field rows are those of the change record that is current.
 */
#include "lib/referencedata/HandBookCommit.h"

#include <vector>

#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kCommitProcessorClass = "THandBookLayerCommitProcessor";

// ---- Values of record buffers ------------------------------------------------------

Variant readNci(TStaticSet& data, const char* name, TRecordBuffer buffer) {
  // A missing column reads as Null, so callers treat "no such column" and "no value" alike.
  TField* f = data.FindField(name);
  return f ? f->GetBufValue(buffer) : Variant::Null();
}

std::string readTextNci(TStaticSet& data, const char* name, TRecordBuffer buffer) {
  const Variant v = readNci(data, name, buffer);
  return v.IsClear() ? std::string() : v.AsString();
}

// Writes straight into the buffer (the handbook's bookkeeping columns, not
// an edit of the record); nothing without the column.
void writeNci(TStaticSet& data, const char* name, TRecordBuffer buffer, const Variant& value) {
  TField* f = data.FindField(name);
  if (f && f->Sector()) f->Sector()->SetBufVariant(buffer, value);
}

// A cleared value counts as 0. Where 0 and "not set" must differ, the caller has to test IsClear
// first, as ProcessQuery does for the decision.
int intOfNci(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }

// An empty text stays an empty text here; the callers decide on Null themselves through
// ValueIsNull.
Variant textOrNullNci(const std::string& text) { return Variant(text); }

// ---- One record's processing ---------------------------------------------------------

struct TCommitRun {
  // A plain pointer: the caller must hold the layer for as long as the run is used, as
  // ProcessQuery does with its own reference.
  ILayer* handbook;
  TStaticSet& data;
  Ptr<ILayer> changesLayer;
  TStaticSet& changes;
  std::string alias;
  std::string ownerAlias;
  Ptr<ILayer> owner;
  std::string contextFields;
  // Field name to value reader. The same reader is asked for the new and the old buffer, which is
  // how the two states are compared.
  Ptr<TInterfaceMap> values;

  // Entries that are not query parameters are left out, so the callers need no null check.
  std::vector<std::pair<std::string, Ptr<IQueryParam>>> params() const {
    std::vector<std::pair<std::string, Ptr<IQueryParam>>> r;
    for (int i = 0; i < values->Count(); ++i)
      if (Ptr<IQueryParam> p = Query<IQueryParam>(values->ItemAt(i))) r.emplace_back(values->NameAt(i), p);
    return r;
  }

  // Notes are stored on the change record itself, so the history methods make no field rows for
  // them.
  static bool isNoteParam(const std::string& name) {
    return SameText(name, kNciRequestNoteField) || SameText(name, "_ПримечаниеАвтора");
  }

  // Buffer a supplies the owner key, notes and counters, and b the natural key and context. For an
  // edit b is the old buffer: when key "A1" becomes "A2", the row is still filed under "A1", the
  // key the record was known by. After Post the new row is expected to be current.
  void initNewHistoryRecord(int status, TRecordBuffer a, TRecordBuffer b) {
    changes.Append();
    try {
      SetNciField(changes, kNciAliasField, Variant(alias));
      SetNciField(changes, kNciNaturalKeyField, Variant(readTextNci(data, kNciRecordKeyField, b)));
      SetNciField(changes, kNciCaptionKeyField, Variant(readTextNci(data, kNciRecordCaptionKeyField, a)));
      SetNciField(changes, kNciStatusField, Variant(static_cast<long long>(status)));
      SetNciField(changes, kNciAuthorNoteField, readNci(data, kNciRequestNoteField, a));
      SetNciField(changes, kNciAdminNoteField, readNci(data, kNciRequestAdminNoteField, a));
      SetNciField(changes, kNciDetailCountField, readNci(data, kNciDetailCountField, a));
      SetNciField(changes, kNciLayerVersionField, readNci(data, kNciLayerVersionField, a));
      if (!ownerAlias.empty()) SetNciField(changes, kNciCaptionAliasField, Variant(ownerAlias));
      if (!contextFields.empty())
        SetNciField(changes, kNciCaptionContextField, Variant(NCIGetRecordContext(contextFields, data, b)));
      changes.Post();
    } catch (...) {
      // Leaves the dataset out of insert mode before the error goes on, so the next record can be
      // processed.
      changes.Cancel();
      throw;
    }
  }

  // Rewrites the owner path in all loaded detail rows after a key change, level by level. With
  // ownerKey "A" and key "B" the details get "A;B"; a detail with its own key "C" passes "A;B;C"
  // to the rows below it.
  void updateLower(ILayer* layer, const std::string& key, const std::string& ownerKey) {
    const std::string captionKey = ownerKey.empty() ? key : ownerKey + ";" + key;
    Ptr<ILayerDescription> description = layer->GetDescription();
    Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
    TStaticSet* rows = fields ? fields->GetData() : nullptr;
    if (!rows) return;
    // The names are gathered first, so the description's rows are no longer being read when the
    // recursion starts.
    std::vector<std::string> details;
    for (int i = 0; i < rows->VisibleCount(); ++i) {
      const int type = intOfNci(rows->Value(i, "FieldType"));
      if ((type == 14 || type == 19) && intOfNci(rows->Value(i, "AGGREGATIONTYPE")) == 2)
        details.push_back(rows->Value(i, "FieldName").AsString());
    }
    for (const std::string& name : details) {
      Ptr<ILayer> detail = layer->GetDetail(name);
      TStaticSet* d = detail ? detail->GetData() : nullptr;
      // A detail that is not open has no rows in memory to rewrite, so it is passed over.
      if (!d || !d->Active()) continue;
      for (int r = 0; r < d->VisibleCount(); ++r) {
        const TRecordBuffer b = d->VisibleBuffer(r);
        writeNci(*d, kNciRecordCaptionKeyField, b, Variant(captionKey));
        const std::string own = readTextNci(*d, kNciRecordKeyField, b);
        // The detail's own details hang on its current record.
        if (d->SetCurrentBuffer(b)) updateLower(detail.get(), own, captionKey);
      }
    }
  }

  // The handbook record of buffer is the one whose details move with it.
  void updateRecord(int status, TRecordBuffer record) {
    changes.Edit();
    bool keyChanged = false;
    std::string newKey;
    try {
      SetNciField(changes, kNciStatusField, Variant(static_cast<long long>(status)));
      SetNciField(changes, kNciAuthorNoteField, readNci(data, kNciRequestNoteField, record));
      SetNciField(changes, kNciAdminNoteField, readNci(data, kNciRequestAdminNoteField, record));
      SetNciField(changes, kNciCaptionKeyField, Variant(readTextNci(data, kNciRecordCaptionKeyField, record)));
      if (status == ncsAdded && !contextFields.empty())
        SetNciField(changes, kNciCaptionContextField, Variant(NCIGetRecordContext(contextFields, data, record)));
      newKey = readTextNci(data, kNciRecordKeyField, record);
      TField* keyField = changes.FindField(kNciNaturalKeyField);
      // Only a record added in this request takes over a new natural key. A modified or deleted
      // one keeps the key it was filed under, which is how it stays tied to the existing handbook
      // record.
      if (status == ncsAdded && keyField && keyField->AsString() != newKey) {
        keyField->SetValue(Variant(newKey));
        keyChanged = true;
      }
      changes.Post();
    } catch (...) {
      changes.Cancel();
      throw;
    }
    if (keyChanged) {
      // GetDetail works from the current record, so the cursor is moved to the edited one for
      // updateLower and put back afterwards. The change row is already posted, and its caption key
      // gives the owner path.
      const TRecordBuffer keep = data.CurrentBuffer();
      if (data.SetCurrentBuffer(record)) {
        updateLower(handbook, newKey, readTextNci(changes, kNciCaptionKeyField, changes.CurrentBuffer()));
        if (keep != NoBuffer) data.SetCurrentBuffer(keep);
      }
    }
  }

  // Compares detail count and parameters as text. The first test covers a record whose deletion
  // was taken back: its change row says deleted while the data says unchanged. Answering false
  // sends ProcessQuery into the branch that removes that row.
  bool recordIsModified(TRecordBuffer newData, TRecordBuffer oldData) {
    if (NCILocateHistoryForRecordBuf(changes, handbook, newData) &&
        intOfNci(changes.FieldByName(kNciStatusField)->Value()) == ncsDeleted &&
        intOfNci(readNci(data, kNciUpdateStatusField, newData)) == nusUnchanged)
      return false;
    // A different number of details counts as a change of the record even when its own fields are
    // equal.
    if (readTextNci(data, kNciDetailCountField, newData) != readTextNci(data, kNciDetailCountField, oldData))
      return true;
    for (const auto& [name, p] : params())
      if (p->GetValueAsString(newData) != p->GetValueAsString(oldData)) return true;
    return false;
  }

  // Returns the field rows of the current change record, opening the detail empty on first use.
  // The layer is handed out through detail so that the caller holds it while using the returned
  // reference.
  TStaticSet& fieldRows(Ptr<ILayer>& detail) {
    detail = changesLayer->GetDetail(kNciFieldRowsDetail);
    TStaticSet* rows = detail ? detail->GetData() : nullptr;
    if (!rows) throw EBaseException(kCommitProcessorClass, "ProcessQuery", "у слоя заявок нет детализации полей");
    if (!rows->Active()) detail->OpenEmpty();
    return *rows;
  }

  // Keeps one row per changed field with the loaded and the latest value. A field loaded as 5 and
  // set to 7 gets old 5, value 7; set to 8 it becomes old 5, value 8; set back to 5 the two match
  // and the row is deleted. On insert every field is visited, and those without a value lose their
  // row again at once.
  void insRecModHistory(TRecordBuffer newData, TRecordBuffer oldData, bool inserted, TStaticSet& rows) {
    if (rows.IndexFieldNames() != kNciFieldNameField) rows.SetIndexFieldNames(kNciFieldNameField);
    for (const auto& [name, p] : params()) {
      if (isNoteParam(name)) continue;
      const std::string now = p->GetValueAsString(newData);
      const std::string before = p->GetValueAsString(oldData);
      // An insert has no earlier state to compare with, so equality is ignored there.
      if (!inserted && now == before) continue;
      bool added = false;
      // Reusing the row of an earlier edit keeps one row per field name and preserves its old
      // value and status.
      if (rows.Locate(kNciFieldNameField, Variant(name))) {
        rows.Edit();
      } else {
        rows.Append();
        rows.FieldByName(kNciFieldNameField)->SetValue(Variant(name));
      }
      try {
        // A row once marked added stays added through later edits; otherwise the field would look
        // like a change to an existing record.
        TField* status = rows.FieldByName(kNciStatusField);
        if (inserted)
          status->SetValue(Variant(static_cast<long long>(ncsAdded)));
        else if (intOfNci(status->Value()) != ncsAdded)
          status->SetValue(Variant(static_cast<long long>(ncsModified)));
        // A field of a record added in the request has no value as loaded:
        // its row keeps the latest value whatever the edits in between.
        added = intOfNci(status->Value()) == ncsAdded;
        TField* old = rows.FieldByName(kNciOldValueField);
        // The value as loaded stays through later edits.
        if (!added && old->IsNull() && !p->ValueIsNull(oldData)) old->SetValue(textOrNullNci(before));
        // Null is stored as Null and not as an empty text, so a cleared field can be told from one
        // holding "".
        rows.FieldByName(kNciValueField)->SetValue(p->ValueIsNull(newData) ? Variant::Null() : textOrNullNci(now));
        rows.Post();
      } catch (...) {
        rows.Cancel();
        throw;
      }
      // Edited back to the value as loaded: no change of this field. A field
      // of an added record goes only when it holds nothing.
      if (rows.FieldByName(kNciValueField)->AsString() == rows.FieldByName(kNciOldValueField)->AsString() &&
          (!added || inserted))
        rows.Delete();
    }
  }

  // Writes a deleted record's contents as field rows: the old value is filled and the new one is
  // Null. Fields that were already Null get no row, since nothing is lost with them.
  void insRecDelHistory(TRecordBuffer oldData, TStaticSet& rows) {
    if (rows.IndexFieldNames() != kNciFieldNameField) rows.SetIndexFieldNames(kNciFieldNameField);
    for (const auto& [name, p] : params()) {
      if (isNoteParam(name) || p->ValueIsNull(oldData)) continue;
      if (rows.Locate(kNciFieldNameField, Variant(name))) {
        rows.Edit();
      } else {
        rows.Append();
        rows.FieldByName(kNciFieldNameField)->SetValue(Variant(name));
      }
      try {
        rows.FieldByName(kNciStatusField)->SetValue(Variant(static_cast<long long>(ncsDeleted)));
        rows.FieldByName(kNciValueField)->SetValue(Variant::Null());
        rows.FieldByName(kNciOldValueField)->SetValue(Variant(p->GetValueAsString(oldData)));
        rows.Post();
      } catch (...) {
        rows.Cancel();
        throw;
      }
    }
  }

  // The rows of the current change record that are not deleted.
  static int liveRows(TStaticSet& rows) {
    // Deleted rows are hidden just for the count and the previous filter is put back, as other
    // code reads the same dataset.
    const int kinds = rows.UpdateRecordTypes();
    rows.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
    const int n = rows.RecordCount();
    rows.SetUpdateRecordTypes(kinds);
    return n;
  }

  // Makes sure each owner on the path has a change row. For key "A;B" it looks for "B" below "A",
  // adds a row if none is found, then repeats with "A", whose prefix is empty, and stops. Existing
  // rows are left as they are. The call moves the cursor of changes, so it must come after all
  // work on the record's own row.
  void updateHigher(ILayer* layer, const std::string& ownerAliasHere, const std::string& key) {
    if (key.empty() || !layer) return;
    const std::size_t cut = key.rfind(';');
    const std::string own = cut == std::string::npos ? key : key.substr(cut + 1);
    std::string prefix = cut == std::string::npos ? std::string() : key.substr(0, cut);
    std::string nextAlias;
    // The path is followed only while there is both a further owner layer and a remaining prefix;
    // otherwise the prefix is dropped, which ends the recursion.
    Ptr<ILayer> next = captionOf(layer);
    if (next && cut != std::string::npos)
      nextAlias = next->GetAlias();
    else
      prefix.clear();
    const std::string three = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField;
    // The values must stand in the same order as the field names in three: alias, owner path, own
    // key.
    if (!changes.Locate(three, std::vector<Variant>{Variant(ownerAliasHere), Variant(prefix), Variant(own)})) {
      changes.Append();
      try {
        SetNciField(changes, kNciAliasField, Variant(ownerAliasHere));
        SetNciField(changes, kNciNaturalKeyField, Variant(own));
        SetNciField(changes, kNciCaptionKeyField, Variant(prefix));
        SetNciField(changes, kNciStatusField, Variant(static_cast<long long>(ncsModified)));
        // This note marks rows that were generated for an owner and not caused by an edit of it.
        SetNciField(changes, kNciAdminNoteField, Variant(std::string(kNciGeneratedRecordNote)));
        SetNciField(changes, kNciCaptionAliasField, Variant(nextAlias));
        TStaticSet* ownerData = layer->GetData();
        if (ownerData && ownerData->Active() && !ownerData->IsEmpty())
          SetNciField(changes, kNciLayerVersionField, readNci(*ownerData, kNciLayerVersionField, ownerData->CurrentBuffer()));
        changes.Post();
      } catch (...) {
        changes.Cancel();
        throw;
      }
    }
    if (!prefix.empty()) updateHigher(next.get(), nextAlias, prefix);
  }

  // The owner layer, none for the request header.
  static Ptr<ILayer> captionOf(ILayer* layer) {
    // A layer that throws when asked for its owner is treated as having none, and the request
    // header does not count as an owner. Either way the walk upwards ends here.
    Ptr<ILayer> caption;
    try {
      caption = layer->GetCaption();
    } catch (const std::exception&) {
      return nullptr;
    }
    if (!caption || caption->GetAlias() == kNciHeaderLayer) return nullptr;
    return caption;
  }
};

}  // namespace

// ---- THandBookLayerCommitProcessor ---------------------------------------------------------

THandBookLayerCommitProcessor::THandBookLayerCommitProcessor(Ptr<ILayerStub> stub) : stub_(std::move(stub)) {}

void THandBookLayerCommitProcessor::DoFinalize() {
  stub_ = nullptr;
  TBaseObject::DoFinalize();
}

// Turns one saved record into changes of the request. It returns true when the record is dealt
// with and throws when the layer, its data or the changes layer is missing. Branches that return
// early leave the owners untouched; the others end in updateHigher.
bool THandBookLayerCommitProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                                 TQueryRecordBuffer oldData) {
  // The query can outlive the layer, so the layer is reached through its stub and held in a local
  // reference for the whole call.
  Ptr<ILayer> handbook = stub_ && !stub_->LayerGone() ? stub_->GetLayer() : nullptr;
  if (!handbook) throw EBaseException(kCommitProcessorClass, "ProcessQuery", kNciLayerGoneMessage);
  auto* q = dynamic_cast<INCIRecordFieldsUpdateQuery*>(query);
  if (!q) throw EIllegalArgumentException(kCommitProcessorClass, "ProcessQuery", "запрос не является запросом заявки");
  TStaticSet* data = handbook->GetData();
  if (!data) throw EBaseException(kCommitProcessorClass, "ProcessQuery", "у слоя нет данных");

  Ptr<ILayer> owner = TCommitRun::captionOf(handbook.get());
  const std::string ownerAlias = owner ? owner->GetAlias() : std::string();
  const std::string contextFields = NCIGetLayerContextFields(handbook.get());
  Ptr<IVariables> context = handbook->GetContextParams();
  Ptr<ILayer> changesLayer =
      context && context->Has(kNciHistoryVar) ? context->Value(kNciHistoryVar).AsItf<ILayer>() : nullptr;
  if (!changesLayer || !changesLayer->GetData())
    throw EBaseException(kCommitProcessorClass, "ProcessQuery", kNciNoHistoryMessage);
  TStaticSet& changes = *changesLayer->GetData();
  if (!changes.Active()) changesLayer->OpenEmpty();
  // Filled by position, so the arguments must follow the order in which TCommitRun declares its
  // fields.
  TCommitRun run{handbook.get(), *data, changesLayer, changes, handbook->GetAlias(), ownerAlias, owner, contextFields,
                 q->FieldValues()};

  const int mode = q->Get_Mode();
  if (mode == ncmModify || mode == ncmInsert) {
    NCISetIndexForRequestData(changesLayer.get(), true);
    // A cancelled decision overrides the mode: the record then counts as neither inserted nor
    // modified and falls into the branch that withdraws its change row.
    const Variant decision = readNci(*data, kNciDecisionField, newData);
    const bool cancelled = !decision.IsClear() && intOfNci(decision) == kNciDecisionCancelled;
    const bool inserted = !cancelled && mode == ncmInsert;
    const bool modified = !cancelled && !inserted && run.recordIsModified(newData, oldData);
    if (inserted) {
      writeNci(*data, kNciRecordContextField, newData, Variant(NCIGetRecordContext(contextFields, *data, newData)));
      if (NCILocateHistoryForRecordBuf(changes, handbook.get(), newData))
        throw Exception(std::string(kNciDuplicateKeyMessage) + "\"" + run.alias + "\":\r\n" +
                        readTextNci(*data, kNciRecordKeyField, newData));
      run.initNewHistoryRecord(ncsAdded, newData, newData);
    } else if (modified) {
      // Searched by the old buffer because the edit may have changed the key. If nothing is found,
      // a new row is made, and it is then the current one for the lines below.
      if (!NCILocateHistoryForRecordBuf(changes, handbook.get(), oldData))
        run.initNewHistoryRecord(ncsModified, newData, oldData);
      // An added record stays added however often it is edited; a row kept as unchanged for its
      // details becomes modified again.
      const int status = intOfNci(changes.FieldByName(kNciStatusField)->Value());
      run.updateRecord(status == ncsUnchanged ? ncsModified : status, newData);
    } else {
      // Nothing to record. A leftover deleted row of a record that is unchanged again is removed,
      // and a cancelled decision also resets the record's status and clears the decision.
      if (intOfNci(readNci(*data, kNciUpdateStatusField, newData)) == nusUnchanged &&
          NCILocateHistoryForRecordBuf(changes, handbook.get(), newData) &&
          intOfNci(changes.FieldByName(kNciStatusField)->Value()) == ncsDeleted)
        changes.Delete();
      if (cancelled) {
        if (NCILocateHistoryForRecordBuf(changes, handbook.get(), newData)) changes.Delete();
        writeNci(*data, kNciUpdateStatusField, newData, Variant(static_cast<long long>(nusUnchanged)));
        writeNci(*data, kNciDecisionField, newData, Variant::Null());
      }
      return true;
    }
    Ptr<ILayer> detail;
    TStaticSet& rows = run.fieldRows(detail);
    run.insRecModHistory(newData, oldData, inserted, rows);
    // The status follows what is left: with field rows the change stands. Without them, a row with
    // a nonzero detail count stays as unchanged, and one with no details is deleted.
    if (TCommitRun::liveRows(rows) > 0) {
      writeNci(*data, kNciUpdateStatusField, newData, changes.FieldByName(kNciStatusField)->Value());
    } else if (intOfNci(changes.FieldByName(kNciDetailCountField)->Value()) != 0) {
      changes.Edit();
      changes.FieldByName(kNciStatusField)->SetValue(Variant(static_cast<long long>(ncsUnchanged)));
      changes.Post();
      writeNci(*data, kNciUpdateStatusField, newData, Variant(static_cast<long long>(nusUnchanged)));
    } else {
      changes.Delete();
      writeNci(*data, kNciUpdateStatusField, newData, Variant(static_cast<long long>(nusUnchanged)));
    }
  } else if (mode == ncmDelete) {
    NCISetIndexForRequestData(changesLayer.get(), true);
    // Again searched by the old buffer. An earlier edit or insert in the same request already has
    // a row, and its status decides what the deletion means.
    if (!NCILocateHistoryForRecordBuf(changes, handbook.get(), oldData))
      run.initNewHistoryRecord(ncsDeleted, newData, oldData);
    const int status = intOfNci(changes.FieldByName(kNciStatusField)->Value());
    if (status == ncsAdded) {
      // Added in this request: nothing of it remains.
      changes.Delete();
    } else if (status == ncsModified && intOfNci(readNci(*data, kNciUpdateStatusField, newData)) == nusNotFound) {
      changes.Delete();
      return true;
    } else {
      // updateRecord leaves the natural key alone for a deletion, so the row still names the
      // record that is to go.
      run.updateRecord(ncsDeleted, newData);
      Ptr<ILayer> detail;
      TStaticSet& rows = run.fieldRows(detail);
      run.insRecDelHistory(oldData, rows);
      writeNci(*data, kNciUpdateStatusField, newData, Variant(static_cast<long long>(nusDeleted)));
    }
  } else {
    throw EIllegalArgumentException(kCommitProcessorClass, "ProcessQuery", "неизвестный режим " + std::to_string(mode));
  }
  // Last on purpose, since it moves the cursor of changes off this record's row.
  if (owner) run.updateHigher(owner.get(), ownerAlias, readTextNci(*data, kNciRecordCaptionKeyField, newData));
  return true;
}

// ---- TCreateCommitQueryForLayer ------------------------------------------------------------

void TCreateCommitQueryForLayer::Perform(IParamValues* params) {
  TSaveBag bag = TakeSaveBag(params, "TCreateCommitQueryForLayer");
  // Fetched before the bag is cleared below, so that the natural key query survives the
  // replacement of the other queries.
  const Variant keyQuery =
      bag.queries->CheckValue(kNaturalKeyQueryName) ? bag.queries->Get_Value(kNaturalKeyQueryName) : Variant();
  auto q = Make<TNCIRecordFieldsUpdateQuery>("");
  q->Set_AskCanProcess(false);
  q->Set_Processor(Make<THandBookLayerCommitProcessor>(bag.layer->GetLayerStub()));
  q->Set_Priority(kMainQueryPriority);
  q->Set_Note(kInsertQueryNote + bag.layer->GetAlias());
  q->Set_UpdateFailAction(ufaFail);
  q->Set_RowsExpected(1);
  q->Set_Mode(mode_);
  // Whatever earlier builders put in is dropped, leaving the change-recording query to stand in
  // for the ordinary save.
  bag.queries->Clear();
  bag.queries->Set_Value(kMainQueryName, Variant(Ptr<IUpdateQuery>(q)));
  if (!keyQuery.IsClear()) bag.queries->Set_Value(kNaturalKeyQueryName, keyQuery);

  // A deletion sets no key, so the natural key work is limited to inserts and edits.
  const bool keyed = mode_ == ncmModify || mode_ == ncmInsert;
  std::vector<std::string> keyFields;
  Ptr<ILayerFieldsDescription> fields = bag.description->GetFieldsDescription();
  Ptr<TInterfaceMap> values = q->FieldValues();
  if (fields) {
    // Only saved, non-blob fields with role 1, 2 or 4 that also exist in the dataset are tracked,
    // plus the request note. The key check looks at each field, tracked or not, and gathers its
    // names in keyFields.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const std::string name = fields->GetFieldName();
      const int role = fields->GetFieldRole();
      const bool written = (role == 1 || role == 2 || role == 4) && fields->GetSaveIntoDB() && !fields->IsBlobField();
      if ((written || SameText(name, kNciRequestNoteField)) && bag.data->FindField(name))
        values->Put(name, Make<TSectorQueryParam>(*bag.data, name));
      if (keyed) CheckFieldForNaturalKey(bag.layer.get(), fields.get(), keyFields);
    }
  }
  // The note is a column of the dataset, not always of the description.
  if (!values->Contains(kNciRequestNoteField) && bag.data->FindField(kNciRequestNoteField))
    values->Put(kNciRequestNoteField, Make<TSectorQueryParam>(*bag.data, kNciRequestNoteField));
  // Attached only if the description has a natural key and the layer's options do not switch the
  // check off. The last argument tells an edit from an insert.
  if (keyed && !bag.description->GetNaturalKeyList(false).empty() &&
      !(bag.layer->GetLayerOptions() & kLayerOptionNoNaturalKeyCheck))
    AttachNaturalKeyCheck(q.get(), bag.layer.get(), keyFields, mode_ == ncmModify);
}

// Each event gets its own builder because the mode is fixed when the builder is made. A null layer
// is refused before anything is connected.
void ConnectHandBookCommitBuilders(ILayer* layer) {
  if (!layer) throw EIllegalArgumentException("TCreateCommitQueryForLayer", "Connect", "не задан слой");
  layer->ConnectController(kModifyQueriesEvent, Make<TCreateCommitQueryForLayer>(ncmModify));
  layer->ConnectController(kInsertQueriesEvent, Make<TCreateCommitQueryForLayer>(ncmInsert));
  layer->ConnectController(kDeleteQueriesEvent, Make<TCreateCommitQueryForLayer>(ncmDelete));
}

}  // namespace vt
