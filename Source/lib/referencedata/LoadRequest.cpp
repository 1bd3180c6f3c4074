/*
 * Lays the recorded changes of a request onto a handbook layer's data in memory, so that the
 * handbook shows what the request asks for. The load controller first brings in detail records
 * hidden by a changed link, then picks the change layer and the caption key and calls LoadRequest.
 * That adds the bookkeeping columns, ranges the change layer to the handbook, reads the field rows
 * of the requests involved and hands them to the user's view, which edits records in place, or the
 * administrator's, which gives a change its own row. The change layer is then left in the
 * handbook's context, where its details look for it.
 */
#include "lib/referencedata/LoadRequest.h"

#include <set>
#include <utility>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/HandBookCommit.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RecordStatus.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLoadUnit = "TLoadModifedHandBook";

// A null reads as an empty string, so null and "" count as equal wherever keys, accounts and
// numbers are compared through this function.
std::string textOfLr(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// A null reads as 0, so a record without a status or a number behaves as one holding 0.
int intOfLr(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }

// A caption that cannot be fetched counts as no caption. The loops that climb from caption to
// caption rely on this: they end at a null pointer instead of failing halfway.
Ptr<ILayer> captionOfLr(ILayer* layer) {
  if (!layer) return nullptr;
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ptr<TLayersManager> managerOfLr() {
  Ptr<TLayersManager> manager = FindLayersManager();
  return manager ? manager : GetLayersManager();
}

// Reads from the current record, so the cursor must stand on the right one first. A missing column
// gives Null rather than an error, which lets one piece of code serve change layers and handbooks
// with different sets of columns.
Variant valueLr(TStaticSet& data, const char* name) {
  TField* f = data.FindField(name);
  return f ? f->Value() : Variant::Null();
}

// The index is set only when it differs, so repeated calls with the same field list cost nothing.
void setIndexLr(TStaticSet& data, const std::string& index) {
  if (data.IndexFieldNames() != index) data.SetIndexFieldNames(index);
}

// Writes a bookkeeping column of a record without editing it.
void writeBufLr(TStaticSet& data, const char* name, TRecordBuffer buffer, const Variant& value) {
  // The value goes straight into the record buffer, so the data set does not enter the edit state
  // and the cursor stays where it is. A missing column or no buffer makes the call do nothing.
  TField* f = data.FindField(name);
  if (f && f->Sector() && buffer != NoBuffer) f->Sector()->SetBufVariant(buffer, value);
}

// Takes the next identifier of the generator "G_Shared". A layer whose customizer offers no
// generator raises, because the row about to be added would have no identifier.
std::int64_t nextIdLr(ILayer* handbook) {
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(handbook->GetCustomizer());
  if (!customizer) throw EBaseException(kLoadUnit, "CopyRecord", "у слоя нет настройщика с генератором");
  return customizer->GetGenValue("G_Shared", 1);
}

// The field rows of one change record: a range of the field-row layer.
struct TFieldRowsLr {
  Ptr<ILayer> layer;
  TStaticSet* data = nullptr;
  // Narrows the field rows to those of the change record the change layer stands on. The four
  // values follow the order of the index LoadRequest sets on this layer: alias, natural key,
  // caption key, caption context. Change one and the other must follow. The request is not part of
  // the range, so rows of several requests may remain in it.
  void Scope(TStaticSet& change) {
    if (!data) return;
    data->SetScope({Variant(textOfLr(valueLr(change, kNciAliasField))),
                    Variant(textOfLr(valueLr(change, kNciNaturalKeyField))),
                    Variant(textOfLr(valueLr(change, kNciCaptionKeyField))),
                    Variant(textOfLr(valueLr(change, kNciCaptionContextField)))});
  }
};

// The bag of one load.
struct TLoadRun {
  ILayer* h;
  TStaticSet& hd;
  TStaticSet& change;  // the change layer's data, on the change record R
  TFieldRowsLr rows;
  Ptr<ILayerFieldsDescription> fields;

  // The fields a field row may set: roles 1, 2 and 4 of the description.
  bool Settable(const std::string& name) {
    // Find moves the description to the named field and GetFieldRole then reads the role there, so
    // the two calls belong together. While the user's view loads, "ID" has role 3 and therefore
    // cannot be overwritten by a field row.
    if (!fields || !fields->Find(name)) return false;
    const int role = fields->GetFieldRole();
    return role == 1 || role == 2 || role == 4;
  }

  // The change's bookkeeping and its field values (new or old) into the
  // handbook's record being edited.
  void ApplyRecordRequest(const char* valueColumn) {
    // The handbook's record must already be in edit or insert state. The bookkeeping is copied
    // even when there are no field rows. Callers that want another status, such as the "not found"
    // one, must set it after this call, since it would be overwritten here.
    SetNciField(hd, kNciUpdateStatusField, valueLr(change, kNciStatusField));
    SetNciField(hd, kNciDetailCountField, valueLr(change, kNciDetailCountField));
    SetNciField(hd, kNciDecisionField, valueLr(change, kNciDecisionField));
    SetNciField(hd, kNciRequestNoteField, valueLr(change, kNciAuthorNoteField));
    SetNciField(hd, kNciRequestAdminNoteField, valueLr(change, kNciAdminNoteField));
    if (!rows.data) return;
    rows.Scope(change);
    TField* name = rows.data->FieldByName(kNciFieldNameField);
    TField* value = rows.data->FieldByName(valueColumn);
    // Rows of another request on the same record stay out (the
    // administrator's change layer holds several requests).
    TField* account = rows.data->FindField(kNciFacialAccField);
    TField* number = rows.data->FindField(kNciRequestNumberField);
    const Variant changeAccount = valueLr(change, kNciFacialAccField);
    const Variant changeNumber = valueLr(change, kNciRequestNumberField);
    // Reads the field rows by buffer and leaves their cursor alone. The range set above stays on;
    // the next change replaces it and LoadRequest cancels it at the end.
    for (int r = 0; r < rows.data->VisibleCount(); ++r) {
      const TRecordBuffer b = rows.data->VisibleBuffer(r);
      const std::string field = textOfLr(name->GetBufValue(b));
      if (!Settable(field) || !hd.FindField(field)) continue;
      // The comparison is made on text, so a request without an account matches only rows without
      // one. It is skipped when either side has no such column. Example: for a change of account
      // 12, number 7, a row of account 15, number 7 is passed over here.
      if (account && change.FindField(kNciFacialAccField) && textOfLr(account->GetBufValue(b)) != textOfLr(changeAccount))
        continue;
      if (number && change.FindField(kNciRequestNumberField) &&
          textOfLr(number->GetBufValue(b)) != textOfLr(changeNumber))
        continue;
      // A cleared value is written as Null, so a change that empties a field empties it in the
      // handbook too.
      const Variant v = value->GetBufValue(b);
      SetNciField(hd, field.c_str(), v.IsClear() ? Variant::Null() : v);
    }
  }

  // "ControlResult" of the current record of every caption up to the
  // header, and of the handbook's record being edited.
  void MarkConflict(int code, const std::string& text) {
    // Captions are marked through their buffers, so they do not enter the edit state, and inactive
    // or empty ones are passed over. The climb stops once the header layer itself has been marked.
    // The handbook's own record is written as a field, so it must be in edit or insert state.
    for (Ptr<ILayer> p = captionOfLr(h); p; p = captionOfLr(p.get())) {
      TStaticSet* pd = p->GetData();
      if (pd && pd->Active() && !pd->IsEmpty())
        writeBufLr(*pd, kNciControlResultField, pd->CurrentBuffer(), Variant(static_cast<long long>(code)));
      if (p->GetAlias() == kNciHeaderLayer) break;
    }
    SetNciField(hd, kNciControlResultField, Variant(static_cast<long long>(code)));
    SetNciField(hd, kNciControlMessageField, Variant("В слое:[" + h->GetAlias() + text));
  }
};

// Handles the change rows of one load in the administrator's view.
void loadAdministrator(TLoadRun& run, const std::vector<TRecordBuffer>& changes, int account, int number) {
  ILayer* h = run.h;
  TStaticSet& hd = run.hd;
  TStaticSet& c = run.change;
  // The stored rows as they were.
  Ptr<TLayersManager> manager = managerOfLr();
  // The copy must be filled before the loop below appends rows, or it would hold the request rows
  // as well. It is kept in the handbook's context and indexed by record key, so that a stored
  // record can be looked up by its key.
  Ptr<ILayer> copy;
  manager->CreateLayer(Variant(h->GetAlias()), 0, copy);
  copy->OpenEmpty();
  TStaticSet& cd = *copy->GetData();
  cd.PumpData(hd, usUnmodified);
  setIndexLr(cd, kNciRecordKeyField);
  h->GetContextParams()->SetValue(kNciSourceCopyVar, Variant(Ptr<IInterface>(copy)));

  const std::string typeKey = std::string(kNciRecordKeyField) + ";" + kNciChangeKindField;
  // The caption names one request (its account, its number or both): only
  // its changes are shown, each as a change of kind 1.
  const bool oneRequest = account != -1 || number != -1;
  // Walks saved buffers instead of the cursor, as the work on a change may move it. Setting the
  // current buffer first matters: valueLr and the field-row range both read the change layer's
  // current record.
  for (TRecordBuffer rb : changes) {
    c.SetCurrentBuffer(rb);
    const Variant rAccount = valueLr(c, kNciFacialAccField);
    const int rNumber = intOfLr(valueLr(c, kNciRequestNumberField));
    // One request: its account and its number both match (another
    // author's request may carry the same number).
    if (oneRequest) {
      // With -1 for the account the request is one without an account, not one of any account.
      // Example: account -1 and number 7 accept a change with no account and number 7, and skip
      // one of account 12 and number 7. Account 12 and number -1 accept any number of account 12.
      const bool accountMatches = account == -1 ? rAccount.IsClear() : (!rAccount.IsClear() && rAccount.AsInt64() == account);
      if (!accountMatches || (number != -1 && rNumber != number)) continue;
    }
    const int status = intOfLr(valueLr(c, kNciStatusField));
    const Variant key(textOfLr(valueLr(c, kNciNaturalKeyField)));
    // Stored rows carry change kind -1, written by LoadRequest before the load. Searching by key
    // and -1 finds the stored row and not a request row with the same key added earlier in this
    // loop.
    const bool stored = hd.Locate(typeKey, std::vector<Variant>{key, Variant(-1)});
    if (status != ncsAdded && stored) {
      // The search above left the cursor on the stored row, which is copied to a new row still in
      // insert state. The stored row keeps its values, and the change is laid on the copy.
      CopyRecord(h, hd, hd);
    } else {
      // A row without a stored original, or an addition, starts empty with a new identifier. Two
      // cases are conflicts with code 3: an addition whose key is already stored, and a
      // modification or deletion whose stored record is gone. An addition with a free key gets no
      // mark.
      hd.Append();
      SetNciField(hd, "ID", Variant(static_cast<long long>(nextIdLr(h))));
      SetNciField(hd, kNciRecordKeyField, key);
      if (stored) run.MarkConflict(3, kNciRecordPresentAdminMessage);
      else if (status != ncsAdded) run.MarkConflict(3, kNciRecordDeletedMessage);
    }
    try {
      SetNciField(hd, kNciRecordCaptionKeyField, valueLr(c, kNciCaptionKeyField));
      SetNciField(hd, kNciDetailCountField, valueLr(c, kNciDetailCountField));
      SetNciField(hd, kNciRequestAdminNoteField, valueLr(c, kNciAdminNoteField));
      SetNciField(hd, kNciRequestNoteField, valueLr(c, kNciAuthorNoteField));
      SetNciField(hd, kNciRecordContextField, valueLr(c, kNciCaptionContextField));
      // A deletion shows the old values, the ones the record had; other changes show the new ones.
      run.ApplyRecordRequest(status == ncsDeleted ? kNciOldValueField : kNciValueField);
      const int kind = intOfLr(valueLr(c, kNciChangeKindField));
      // For one request the kind is forced to 1 whatever the change record says. The step after
      // Post that looks for kind 2 therefore does nothing in that case.
      SetNciField(hd, kNciChangeKindField, Variant(static_cast<long long>(oneRequest ? 1 : kind)));
      // A request row names its request; a request without a personal
      // account still has its number (only the result row has neither).
      if (!rAccount.IsClear()) SetNciField(hd, kNciAdminAccountField, rAccount);
      SetNciField(hd, kNciRequestNumberField, valueLr(c, kNciRequestNumberField));
      // The status is read back from the handbook's row, where ApplyRecordRequest has just put it.
      // Rows that get "1" pass the filter LoadRequest sets at the end; rows with "0" are hidden by
      // it. Example: a modification of kind 2 in a load of several requests gets "0", while one of
      // kind 1 gets "1".
      const bool grouped = intOfLr(valueLr(hd, kNciUpdateStatusField)) == nusAdded || kind == 1;
      SetNciField(hd, kNciAutoGroupField, Variant(std::string(grouped || oneRequest ? "1" : "0")));
      SetNciField(hd, kNciAutoGroupCounterField, Variant(-1));
      SetNciField(hd, kNciChoiceField, Variant(true));
      hd.Post();
    } catch (...) {
      if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
      throw;
    }
    // A row of kind 2 sets the counter of the kind 1 row with the same key from -1 to 1. Only a
    // row added earlier can be found, so the order of the changes matters. The cursor is put back
    // afterwards.
    if (intOfLr(valueLr(hd, kNciChangeKindField)) == 2) {
      const TRecordBuffer keep = hd.CurrentBuffer();
      if (hd.Locate(std::string(kNciChangeKindField) + ";" + kNciRecordKeyField, std::vector<Variant>{Variant(1), key}))
        writeBufLr(hd, kNciAutoGroupCounterField, hd.CurrentBuffer(), Variant(1));
      hd.SetCurrentBuffer(keep);
    }
  }
  setIndexLr(hd, std::string(kNciRecordKeyField) + ";" + kNciChangeKindField + ";" + kNciAdminAccountField + ";" +
                     kNciRequestNumberField + ";" + kNciRecordContextField);
}

// The administrator's view keeps the rows that carry a change.
void finishAdministrator(TStaticSet& hd) {
  TField* status = hd.FindField(kNciUpdateStatusField);
  TField* count = hd.FindField(kNciDetailCountField);
  // Goes from the last row to the first, because deleting a row moves the ones after it and a
  // forward loop would skip some. A row stays when its status or its detail count is not 0, so a
  // record changed only in its details is kept.
  for (int r = hd.VisibleCount() - 1; r >= 0; --r) {
    const TRecordBuffer b = hd.VisibleBuffer(r);
    if (intOfLr(status->GetBufValue(b)) != 0 || (count && intOfLr(count->GetBufValue(b)) != 0)) continue;
    if (hd.SetCurrentBuffer(b)) hd.Delete();
  }
  // Marks the remaining rows as chosen through their buffers, without editing them.
  TField* choice = hd.FindField(kNciChoiceField);
  for (int r = 0; r < hd.VisibleCount(); ++r)
    if (choice && choice->Sector()) choice->Sector()->SetBufVariant(hd.VisibleBuffer(r), Variant(true));
}

// Handles the change rows of one load in the user's view.
void loadUser(TLoadRun& run, const std::vector<TRecordBuffer>& changes, TNCIDisableDatasetEvents& shadow,
              const std::string& contextFields) {
  TStaticSet& hd = run.hd;
  TStaticSet& c = run.change;
  for (TRecordBuffer rb : changes) {
    c.SetCurrentBuffer(rb);
    const int status = intOfLr(valueLr(c, kNciStatusField));
    const Variant key(textOfLr(valueLr(c, kNciNaturalKeyField)));
    // The branches below edit the current record, so this search must leave the cursor on the
    // record it finds. The caption context takes part in the search because one key may occur in
    // several contexts.
    const bool found = NCIFindKeyForHistory(hd, key, valueLr(c, kNciCaptionContextField));
    // Wraps a change to the found record: any failure cancels the edit and goes on to the caller,
    // so the data set is not left in edit state.
    auto editFound = [&](const std::function<void()>& body) {
      hd.Edit();
      try {
        body();
        hd.Post();
      } catch (...) {
        if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
        throw;
      }
    };
    auto appendNew = [&](const char* column) {
      hd.Append();
      try {
        SetNciField(hd, kNciRecordKeyField, key);
        SetNciField(hd, kNciRecordCaptionKeyField, valueLr(c, kNciCaptionKeyField));
        run.ApplyRecordRequest(column);
        hd.Post();
      } catch (...) {
        if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
        throw;
      }
      // Comes after Post, since it fills the empty fields of the current stored record through its
      // buffer. Values the request gave are already there and are not replaced.
      shadow.ProcessNewRecord();
    };
    if (status == ncsAdded) {
      if (found) {
        // The record the request wants to add already exists. It is marked with conflict code 2
        // and still takes the requested values, so no second row with the same key appears.
        editFound([&] {
          run.MarkConflict(2, kNciRecordPresentMessage);
          run.ApplyRecordRequest(kNciValueField);
        });
      } else {
        appendNew(kNciValueField);
      }
    } else if (status == ncsDeleted) {
      if (found) {
        // Only the status, the decision and the detail count are taken; the record keeps its
        // stored field values, which is what a deleted row should show.
        editFound([&] {
          SetNciField(hd, kNciUpdateStatusField, valueLr(c, kNciStatusField));
          SetNciField(hd, kNciDecisionField, valueLr(c, kNciDecisionField));
          SetNciField(hd, kNciDetailCountField, valueLr(c, kNciDetailCountField));
        });
      } else {
        // The record is already gone from the handbook, so it is rebuilt from the old values of
        // the request and stays visible as a deletion.
        appendNew(kNciOldValueField);
      }
    } else if (found) {
      editFound([&] { run.ApplyRecordRequest(kNciValueField); });
    } else {
      // The stored record of the change is gone: shown on a row of its own.
      try {
        // Unlike the other branches, a failure here does not stop the load: the inner handler
        // cancels the row, the outer one drops this change and the loop goes on with the next.
        hd.Append();
        try {
          SetNciField(hd, kNciRecordKeyField, key);
          SetNciField(hd, kNciRecordCaptionKeyField, valueLr(c, kNciCaptionKeyField));
          run.ApplyRecordRequest(kNciValueField);
          // These values follow ApplyRecordRequest on purpose, as it copies the change's own
          // status, which "not found" has to replace.
          SetNciField(hd, kNciControlResultField, Variant(3));
          SetNciField(hd, kNciControlMessageField, Variant(std::string(kNciRecordMissingMessage)));
          SetNciField(hd, kNciRecordContextField, Variant(NCIGetRecordContext(contextFields, hd)));
          SetNciField(hd, kNciUpdateStatusField, Variant(static_cast<long long>(nusNotFound)));
          if (TField* id = hd.FindField("ID"); id && id->IsNull())
            SetNciField(hd, "ID", Variant(static_cast<long long>(NciTakeTemporaryRecordID())));
          // The data set's own required flags are switched off during the load, so the flags saved
          // by the shadow are passed in to tell which empty fields need a zero.
          ZeroRequiredFields(hd, &shadow.RequiredFlags());
          hd.Post();
        } catch (...) {
          if (hd.State() != TDataSetState::dsBrowse) hd.Cancel();
          throw;
        }
        // Every caption up to the header shows the conflict.
        for (Ptr<ILayer> p = captionOfLr(run.h); p; p = captionOfLr(p.get())) {
          TStaticSet* pd = p->GetData();
          if (pd && pd->Active() && !pd->IsEmpty())
            writeBufLr(*pd, kNciControlResultField, pd->CurrentBuffer(), Variant(3));
          if (p->GetAlias() == kNciHeaderLayer) break;
        }
      } catch (const std::exception&) {
        // The change is skipped.
      }
    }
  }
}

}  // namespace

// ---- Columns ----------------------------------------------------------------------------

void NciAddHandbookColumns(ILayer* handbook, bool administrator) {
  // Adds the columns the load writes into. The last six exist only in the administrator's view;
  // code shared by both views looks some of them up with FindField and copes with their absence.
  TStaticSet* d = handbook ? handbook->GetData() : nullptr;
  if (!d) throw EIllegalArgumentException(kLoadUnit, "NciAddHandbookColumns", "не задан слой");
  NciAddDataSetField(*d, kNciRecordCaptionKeyField, TFieldType::ftString, 768);
  NciAddDataSetField(*d, kNciUpdateStatusField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciDetailCountField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciDecisionField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciRequestNoteField, TFieldType::ftString, 1024);
  NciAddDataSetField(*d, kNciRequestAdminNoteField, TFieldType::ftString, 1024);
  NciAddDataSetField(*d, kNciControlResultField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciControlMessageField, TFieldType::ftString, 1024);
  if (!administrator) return;
  NciAddDataSetField(*d, kNciChangeKindField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciAdminAccountField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciRequestNumberField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciAutoGroupField, TFieldType::ftString, 1);
  NciAddDataSetField(*d, kNciAutoGroupCounterField, TFieldType::ftInteger);
  NciAddDataSetField(*d, kNciChoiceField, TFieldType::ftBoolean);
}

// ---- Records ----------------------------------------------------------------------------

TRecordBuffer CopyRecord(ILayer* handbook, TStaticSet& dataSet, TStaticSet& source) {
  // Values are collected before Append because the source may be the same data set, as in
  // loadAdministrator, and Append moves the current record away. Fields are matched by name; those
  // without storage of their own or missing in the source are left out.
  std::vector<Variant> values;
  std::vector<TField*> targets;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* to = dataSet.Fields(i);
    TField* from = source.FindField(to->FieldName());
    if (!from || !to->Sector()) continue;
    targets.push_back(to);
    values.push_back(from->Value());
  }
  // Taken before Append, so a layer without a generator fails while the data set is still
  // untouched.
  const std::int64_t id = nextIdLr(handbook);
  dataSet.Append();
  try {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Read-only is lifted for the moment of writing, since a copy needs the protected fields as
      // well.
      const bool readOnly = targets[i]->ReadOnly();
      targets[i]->SetReadOnly(false);
      targets[i]->SetValue(values[i]);
      targets[i]->SetReadOnly(readOnly);
    }
    // Replaces the identifier copied from the source, which would otherwise occur twice. The row
    // is returned still in insert state: the caller must post or cancel it.
    SetNciField(dataSet, "ID", Variant(static_cast<long long>(id)));
  } catch (...) {
    dataSet.Cancel();
    throw;
  }
  return dataSet.ActiveBuffer();
}

void ZeroRequiredFields(TStaticSet& dataSet, const std::vector<bool>* required) {
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* f = dataSet.Fields(i);
    // The passed flags are matched by field position and joined with the field's own flag; a field
    // beyond the end of the list uses its own flag alone. Example: with a list of 10 flags, field
    // 12 is judged by Required() only.
    const bool isRequired =
        required && static_cast<std::size_t>(i) < required->size() ? (*required)[i] || f->Required() : f->Required();
    if (!isRequired || !f->IsNull() || !f->Sector()) continue;
    // The validation handler is taken off while "0" is written, because a filler zero need not be
    // a value the handler accepts. It is put back on failure too.
    TFieldChangeHook validate = std::move(f->OnValidate);
    f->OnValidate = nullptr;
    try {
      f->SetAsString("0");
    } catch (...) {
      f->OnValidate = std::move(validate);
      throw;
    }
    f->OnValidate = std::move(validate);
  }
}

// ---- The shadow layer ----------------------------------------------------------------------

TNCIDisableDatasetEvents::TNCIDisableDatasetEvents(ILayer* handbook) : handbook_(handbook) {
  // The shadow is a second, empty layer built from the same description, with its helpers
  // connected and the context values copied. It works out the initial values of new records while
  // the handbook's own handlers are switched off. The handbook is held by plain pointer and must
  // outlive this object.
  if (!handbook) throw EIllegalArgumentException("TNCIDisableDatasetEvents", "Create", "не задан слой");
  data_ = handbook->GetData();
  if (!data_) throw EIllegalArgumentException("TNCIDisableDatasetEvents", "Create", "у слоя нет данных");
  Ptr<TLayersManager> manager = managerOfLr();
  manager->CreateLayer(handbook->GetDescription(), shadow_);
  if (LayersManagerHooks().ConnectHelpers) LayersManagerHooks().ConnectHelpers(*manager, *shadow_);
  shadow_->OpenEmpty();
  if (Ptr<IVariables> from = handbook->GetContextParams())
    if (Ptr<IVariables> to = shadow_->GetContextParams()) to->Assign(from.get());
}

TNCIDisableDatasetEvents::~TNCIDisableDatasetEvents() {
  // An exception leaving a destructor would end the program, so a failed restore is swallowed.
  // After an explicit Restore this call does nothing.
  try {
    Restore();
  } catch (...) {
  }
  if (shadow_)
    if (Ptr<IObject> o = shadow_.as<IObject>()) o->Finalize();
}

void TNCIDisableDatasetEvents::Disable() {
  // A second call must not run the code below: it would save the emptied handlers and cleared
  // flags over the real ones, and Restore would then bring back nothing.
  if (disabled_) return;
  Ptr<ILayerDescription> description = handbook_->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (fields && fields->Find("ID")) {
    idRole_ = fields->GetFieldRole();
    idRoleSaved_ = true;
    fields->SetFieldRole(3);
    if (TStaticSet* rows = fields->GetData()) rows->CheckBrowseMode();
  }
  // The shadow's copy of the description: its new records get no
  // identifier of the generator.
  Ptr<ILayerDescription> sd = shadow_->GetDescription();
  Ptr<ILayerFieldsDescription> sf = sd ? sd->GetFieldsDescription() : nullptr;
  if (sf && sf->Find("ID")) {
    sf->SetFieldRole(3);
    if (TStaticSet* rows = sf->GetData()) rows->CheckBrowseMode();
  }
  // Each setter returns the earlier handler, kept here for Restore. Without this step, every row
  // the load adds or edits would run the handbook's handlers as if a user were typing.
  operation_ = data_->SetOnOperation(nullptr);
  fieldChange_ = data_->SetOnFieldChange(nullptr);
  cursorMove_ = data_->SetOnCursorMove(nullptr);
  pump_ = data_->SetOnPumpRecord(nullptr);
  create_ = data_->SetOnCreateRecord(nullptr);
  const int n = data_->FieldCount();
  onChange_.assign(n, nullptr);
  onValidate_.assign(n, nullptr);
  required_.assign(n, false);
  // Required is cleared so that a row the request fills only partly can be posted. The flags are
  // kept by field position, for Restore and for ZeroRequiredFields.
  for (int i = 0; i < n; ++i) {
    TField* f = data_->Fields(i);
    onChange_[i] = std::move(f->OnChange);
    onValidate_[i] = std::move(f->OnValidate);
    f->OnChange = nullptr;
    f->OnValidate = nullptr;
    required_[i] = f->Required();
    f->SetRequired(false);
  }
  disabled_ = true;
}

void TNCIDisableDatasetEvents::Restore() {
  if (!disabled_) return;
  // Cleared first, so that a later call, such as the one from the destructor, does not move the
  // already emptied handlers back.
  disabled_ = false;
  if (idRoleSaved_) {
    Ptr<ILayerDescription> description = handbook_->GetDescription();
    Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
    if (fields && fields->Find("ID")) {
      fields->SetFieldRole(idRole_);
      if (TStaticSet* rows = fields->GetData()) rows->CheckBrowseMode();
    }
    idRoleSaved_ = false;
  }
  data_->SetOnOperation(std::move(operation_));
  data_->SetOnFieldChange(std::move(fieldChange_));
  data_->SetOnCursorMove(std::move(cursorMove_));
  data_->SetOnPumpRecord(std::move(pump_));
  data_->SetOnCreateRecord(std::move(create_));
  // Uses the smaller of the two counts, so a change in the number of fields since Disable cannot
  // lead past the end of either list. Matching is by position, so the order of the fields must not
  // change in between.
  const int n = std::min<int>(data_->FieldCount(), static_cast<int>(required_.size()));
  for (int i = 0; i < n; ++i) {
    TField* f = data_->Fields(i);
    f->OnChange = std::move(onChange_[i]);
    f->OnValidate = std::move(onValidate_[i]);
    f->SetRequired(required_[i]);
  }
  onChange_.clear();
  onValidate_.clear();
  required_.clear();
}

void TNCIDisableDatasetEvents::ProcessNewRecord() {
  TStaticSet* sd = shadow_ ? shadow_->GetData() : nullptr;
  if (!sd || data_->IsEmpty()) return;
  // The target buffer is remembered, and values are written only where it is null. Example: if the
  // shadow's new record starts with 5 in a field, a record with nothing there gets 5, and one
  // where the request put 7 keeps 7.
  const TRecordBuffer target = data_->CurrentBuffer();
  sd->Append();
  try {
    for (int i = 0; i < sd->FieldCount(); ++i) {
      TField* from = sd->Fields(i);
      if (from->IsNull()) continue;
      TField* to = data_->FindField(from->FieldName());
      if (!to || !to->Sector() || !to->Sector()->BufIsNull(target)) continue;
      to->Sector()->SetBufVariant(target, from->Value());
    }
  } catch (...) {
    sd->Cancel();
    throw;
  }
  // The shadow's record was needed only for its initial values. Dropping it keeps the shadow empty
  // for the next new record.
  sd->Cancel();
  // A temporary identifier is given only when neither the request nor the shadow supplied one.
  if (TField* id = data_->FindField("ID"); id && id->Sector() && id->Sector()->BufIsNull(target))
    id->Sector()->SetBufVariant(target, Variant(static_cast<long long>(NciTakeTemporaryRecordID())));
}

// ---- The load --------------------------------------------------------------------------------

void LoadRequest(ILayer* handbook, ILayer* changesLayer, const std::string& captionKey) {
  if (!handbook || !changesLayer) throw EIllegalArgumentException(kLoadUnit, "LoadRequest", "не задан слой");
  TStaticSet* hdp = handbook->GetData();
  TStaticSet* cp = changesLayer->GetData();
  if (!hdp || !cp) throw EIllegalArgumentException(kLoadUnit, "LoadRequest", "у слоя нет данных");
  if (!cp->Active()) changesLayer->OpenEmpty();
  TStaticSet& hd = *hdp;
  TStaticSet& c = *cp;
  NCICustomizeRequestData(changesLayer, nullptr);
  // The presence of the change-kind column in the change layer is the only thing that selects the
  // administrator's view.
  const bool administrator = c.FindField(kNciChangeKindField) != nullptr;
  NciAddHandbookColumns(handbook, administrator);
  NCIFillLayerFields(handbook, false);
  const std::string contextFields = NCIGetLayerContextFields(handbook, false);

  // Every record starts unchanged.
  hd.CheckBrowseMode();
  // Status 0 means unchanged. In the administrator's view kind -1 marks the stored rows, and
  // loadAdministrator finds them by it, so this must run before the first change is laid on.
  TField* status = hd.FieldByName(kNciUpdateStatusField);
  TField* kind = hd.FindField(kNciChangeKindField);
  for (int r = 0; r < hd.VisibleCount(); ++r) {
    const TRecordBuffer b = hd.VisibleBuffer(r);
    status->Sector()->SetBufVariant(b, Variant(0));
    if (administrator && kind) kind->Sector()->SetBufVariant(b, Variant(-1));
  }
  setIndexLr(hd, administrator ? std::string(kNciRecordKeyField) + ";" + kNciChangeKindField + ";" + kNciAdminAccountField +
                                     ";" + kNciRequestNumberField + ";" + kNciRecordContextField
                               : std::string(kNciRecordKeyField) + ";" + kNciRecordContextField);
  NCISetIndexForRequestData(changesLayer, false);

  // -1 stands for "not given". If both stay -1, the administrator's view shows the changes of all
  // requests in range; if either is set, only those of that one request.
  int account = -1, number = -1;
  Ptr<ILayer> caption = captionOfLr(handbook);
  if (administrator && caption) {
    TStaticSet* pd = caption->GetData();
    if (pd && pd->Active() && !pd->IsEmpty()) {
      const Variant a = valueLr(*pd, kNciAdminAccountField), n = valueLr(*pd, kNciRequestNumberField);
      if (!a.IsClear()) account = static_cast<int>(a.AsInt64());
      if (!n.IsClear()) number = static_cast<int>(n.AsInt64());
    }
  }
  // A request not saved yet has no changes.
  if (caption) {
    // This exit comes before the loading mark and the range are set, so there is nothing to undo.
    TStaticSet* pd = caption->GetData();
    if (pd && (pd->State() == TDataSetState::dsInsert ||
               (pd->Active() && !pd->IsEmpty() && pd->UpdateStatusOf(pd->CurrentBuffer()) == usInserted)))
      return;
  }

  Ptr<IVariables> context = handbook->GetContextParams();
  // The mark is present in the context only while changes are being laid on. The exit for an empty
  // range and cleanUp below both remove it.
  context->SetValue(kNciLoadingVar, Variant(std::string("1")));
  c.SetScope({Variant(handbook->GetAlias()), Variant(captionKey)});
  if (c.VisibleCount() == 0) {
    c.CancelRange();
    context->Remove(kNciLoadingVar);
    return;
  }

  std::unique_ptr<TNCIDisableDatasetEvents> shadow;
  TFieldRowsLr rows;
  // Runs after success and after failure alike. The run works on a copy of the field-row holder,
  // but both point to the same data, so cancelling the range here covers it. The handlers come
  // back last.
  auto cleanUp = [&] {
    if (rows.data && rows.data->Active()) rows.data->CancelRange();
    c.CancelRange();
    context->Remove(kNciLoadingVar);
    if (shadow) {
      shadow->Restore();
      shadow.reset();
    }
  };
  try {
    // The buffers are gathered up front, because the code below moves the change layer's cursor
    // for each change.
    std::vector<TRecordBuffer> changes;
    for (int r = 0; r < c.VisibleCount(); ++r) changes.push_back(c.VisibleBuffer(r));
    // The field rows of every request the changes in range belong to (one
    // for the user; the administrator's change layer may hold several).
    std::vector<Ptr<INCIRequestID>> ids;
    std::set<std::pair<long long, int>> seen;
    for (TRecordBuffer b : changes) {
      c.SetCurrentBuffer(b);
      const Variant acc = valueLr(c, kNciFacialAccField);
      const int num = intOfLr(valueLr(c, kNciRequestNumberField));
      // A request is asked for once, however many changes it has; a missing account counts as -1.
      // Example: changes of (12, 7), (12, 7) and (none, 7) give two requests.
      if (seen.insert({acc.IsClear() ? -1 : acc.AsInt64(), num}).second) ids.push_back(Make<TNCIRequestID>(acc, num));
    }
    Ptr<ILayer> none;
    NCIGetRequestsContent(ids, kNciReadFieldRows, nullptr, rows.layer, none);
    rows.data = rows.layer->GetData();
    NCICustomizeRequestData(nullptr, rows.layer.get());
    // TFieldRowsLr::Scope passes its values in exactly this order of fields.
    setIndexLr(*rows.data, std::string(kNciAliasField) + ";" + kNciNaturalKeyField + ";" + kNciCaptionKeyField + ";" +
                               kNciCaptionContextField);

    Ptr<ILayerDescription> description = handbook->GetDescription();
    TLoadRun run{handbook, hd, c, rows, description ? description->GetFieldsDescription() : nullptr};
    if (administrator) {
      try {
        loadAdministrator(run, changes, account, number);
        finishAdministrator(hd);
      } catch (...) {
        // The filter is set on failure too, so that rows marked "0" and stored rows do not show up
        // after a broken load.
        hd.SetFilter(std::string(kNciAutoGroupField) + "='1'");
        hd.SetFiltered(true);
        throw;
      }
      hd.SetFilter(std::string(kNciAutoGroupField) + "='1'");
      hd.SetFiltered(true);
    } else {
      // Handlers and required flags must be off before the first change is laid on, and cleanUp
      // brings them back. The administrator's view does not use the shadow.
      shadow = std::make_unique<TNCIDisableDatasetEvents>(handbook);
      shadow->Disable();
      loadUser(run, changes, *shadow, contextFields);
      if (rows.data) rows.data->CancelRange();
      setIndexLr(hd, std::string(kNciRecordKeyField) + ";" + kNciRecordContextField);
    }
    hd.CommitUpdates();
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  // Runs after cleanUp, when the loading mark is gone and the handlers are in place again.
  if (Ptr<ILayersEntityManager> entities = handbook->GetEntityManager()) entities->RefreshCache(handbook->GetAlias());
}

// ---- Detail records hidden by a changed link ------------------------------------------------------

void NCIPumpUnchangedDetail(ILayer* detail) {
  // When a request changes a field that links a record to its details, the stored details still
  // carry the old value, and reading by the new one misses them. This rereads them by the old
  // value and adds them to the detail. It needs a caption that has a caption itself, and a change
  // layer in the caption's context.
  Ptr<ILayer> c = captionOfLr(detail);
  Ptr<ILayer> cc = captionOfLr(c.get());
  if (!c || !cc) return;
  Ptr<IVariables> cctx = c->GetContextParams();
  Ptr<ILayer> l = cctx && cctx->Has(kNciHistoryVar) ? cctx->Value(kNciHistoryVar).AsItf<ILayer>() : nullptr;
  TStaticSet* ld = l ? l->GetData() : nullptr;
  TStaticSet* cd = c->GetData();
  if (!ld || !ld->Active() || !cd || !cd->Active() || cd->IsEmpty()) return;
  // All replacements go into a copy of the context, so the detail's own link values stay as they
  // are.
  Ptr<IVariables> x = CoVariables::Create();
  if (Ptr<IVariables> dctx = detail->GetContextParams()) x->Assign(dctx.get());

  const std::string stepTwo = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField + ";" +
                              kNciCaptionContextField;
  if (!ld->FindField(kNciCaptionContextField)) return;
  setIndexLr(*ld, stepTwo);
  // The key stays empty when the upper caption has no caption of its own.
  std::string ownerKey;
  if (captionOfLr(cc.get())) {
    TStaticSet* ccd = cc->GetData();
    if (ccd && ccd->Active() && !ccd->IsEmpty()) ownerKey = textOfLr(valueLr(*ccd, kNciRecordKeyField));
  }
  // Looks for the change record of the caption's current record. Without one its link cannot have
  // been changed by the request, and the detail needs nothing.
  ld->SetScope({Variant(c->GetAlias()), Variant(ownerKey), Variant(textOfLr(valueLr(*cd, kNciRecordKeyField))),
                valueLr(*cd, kNciRecordContextField)});
  if (ld->VisibleCount() == 0) {
    ld->CancelRange();
    return;
  }
  bool replaced = false;
  if (Ptr<ILayer> fieldRows = l->GetDetail(kNciFieldRowsDetail)) {
    TStaticSet* fd = fieldRows->GetData();
    for (int r = 0; fd && fd->Active() && r < fd->VisibleCount(); ++r) {
      try {
        const std::string name = textOfLr(fd->Value(r, kNciFieldNameField));
        // Only fields the detail receives from its caption matter. Example: the request changes X
        // from 5 to 8; "$Layer.X" in the copy becomes 5 with the condition "=", and the details
        // stored under 5 are found. A change to a field that is not handed down replaces nothing.
        if (!x->Has("$Layer." + name)) continue;
        x->SetValue("$Layer." + name, fd->Value(r, kNciOldValueField));
        x->SetValue("$Layer." + name + ".Ограничение", Variant(std::string("=")));
        replaced = true;
      } catch (const std::exception&) {
      }
    }
  }
  ld->CancelRange();
  // Set as soon as the caption has a change record, even when no link value was replaced and the
  // function ends on the next line.
  detail->GetContextParams()->SetValue(kNciNoPostFilterVar, Variant(1));
  if (!replaced) return;

  // The second search goes from the caption record to the changes of its details, so it needs
  // another index. The first one is put back afterwards, before any later exit.
  setIndexLr(*ld, std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciCaptionAliasField + ";" +
                      kNciCaptionContextField);
  ld->SetScope({Variant(detail->GetAlias()), Variant(textOfLr(valueLr(*cd, kNciRecordKeyField))),
                Variant(c->GetAlias()), valueLr(*cd, kNciRecordContextField)});
  std::vector<std::string> keys;
  for (int r = 0; r < ld->VisibleCount(); ++r) {
    const int s = intOfLr(ld->Value(r, kNciStatusField));
    // An added record is not stored yet, so there is nothing to reread. A deleted one can be
    // rebuilt by LoadRequest from its old values. What remains are modified records, which would
    // be reported as missing if they were not brought in.
    if (s == ncsDeleted || s == ncsAdded) continue;
    keys.push_back("\"" + textOfLr(ld->Value(r, kNciNaturalKeyField)) + "\"");
  }
  ld->CancelRange();
  setIndexLr(*ld, stepTwo);
  if (keys.empty()) return;
  std::string list;
  // Gives a quoted list for the condition "in": the keys A and B become "A","B".
  for (const std::string& k : keys) list += (list.empty() ? "" : ",") + k;
  x->SetValue("$Layer.NaturalKey", Variant(list));
  x->SetValue("$Layer.NaturalKey.Ограничение", Variant(std::string("in")));
  // A clone is opened with the changed context, so the records already in the detail are not lost
  // by a second read.
  Ptr<ILayer> clone = Query<ILayer>(Query<IObject>(detail)->Clone());
  if (!clone) return;
  // The flag is up only while the clone opens, and both the normal and the failing path lower it.
  // A clone that fails to open leaves the detail as it was.
  NciSetPumpingUnchangedDetail(true);
  try {
    clone->Open(x, true);
  } catch (const std::exception&) {
    NciSetPumpingUnchangedDetail(false);
    return;
  }
  NciSetPumpingUnchangedDetail(false);
  TStaticSet* from = clone->GetData();
  TStaticSet* to = detail->GetData();
  if (from && to && from->Active() && !from->IsEmpty()) to->PumpData(*from, usUnmodified);
}

// ---- Controllers ------------------------------------------------------------------------------------

void TLoadModifedHandBook::Perform(IParamValues* params) {
  CheckRequiredParams("Загрузка измений в справочнике", params, {"Слой"});
  Ptr<ILayer> h = params->Get_Value("Слой").AsItf<ILayer>();
  if (!h) throw EIllegalArgumentException(kLoadUnit, "Perform", "\"Слой\" не является слоем");
  Ptr<ILayer> c = captionOfLr(h.get());
  if (!c) throw EIllegalArgumentException(kLoadUnit, "Perform", "у справочника нет заголовка: " + h->GetAlias());
  // Must come before LoadRequest: a modified record not yet in the detail when the changes are
  // laid on would be treated as missing.
  NCIPumpUnchangedDetail(h.get());
  Ptr<ILayer> changes;
  std::string key;
  if (c->GetAlias() != kNciHeaderLayer) {
    Ptr<IVariables> cctx = c->GetContextParams();
    changes = cctx && cctx->Has(kNciHistoryVar) ? cctx->Value(kNciHistoryVar).AsItf<ILayer>() : nullptr;
    TStaticSet* cd = c->GetData();
    if (cd && cd->Active() && !cd->IsEmpty()) {
      // Builds the chain of keys from the top record down. Example: details of a top record "A"
      // get the key "A"; details of a record "B" among them, whose caption key is "A", get "A;B".
      // Right under the header the key stays empty.
      key = textOfLr(valueLr(*cd, kNciRecordKeyField));
      const std::string prefix = textOfLr(valueLr(*cd, kNciRecordCaptionKeyField));
      if (!prefix.empty()) key = prefix + ";" + key;
    }
    TStaticSet* hd = h->GetData();
    if (hd && hd->Active()) {
      NciAddDataSetField(*hd, kNciRecordCaptionKeyField, TFieldType::ftString, 768);
      TField* f = hd->FieldByName(kNciRecordCaptionKeyField);
      // Each record read receives the chain, because the next level down takes its prefix from
      // this column.
      for (int r = 0; r < hd->VisibleCount(); ++r) f->Sector()->SetBufVariant(hd->VisibleBuffer(r), Variant(key));
    }
  } else {
    // Directly under the header, the change records come from the header's own detail. Deeper
    // levels take the layer that the level above left in its context.
    changes = c->GetDetail(kNciChangesDetail);
  }
  if (!changes) throw EBaseException(kLoadUnit, "Perform", kNciNoHistoryMessage);
  LoadRequest(h.get(), changes.get(), key);
  Ptr<IVariables> hctx = h->GetContextParams();
  if (Ptr<IVariables> cctx = c->GetContextParams()) {
    if (cctx->Has(kNciFilterOptionsVar)) hctx->SetValue(kNciFilterOptionsVar, cctx->Value(kNciFilterOptionsVar));
    if (cctx->Has(kNciSidePicturesVar)) hctx->SetValue(kNciSidePicturesVar, cctx->Value(kNciSidePicturesVar));
  }
  // Passes the change layer on: when a detail of this handbook is loaded, it looks for the layer
  // in this context.
  hctx->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes)));
}

void TSendLayerVersionToDetailLayer::Perform(IParamValues* params) {
  CheckRequiredParams("Добавление ограничения по версии", params, {"ОписаниеПередачи"});
  Ptr<IAssignParamsEvent> event = params->Get_Value("ОписаниеПередачи").AsItf<IAssignParamsEvent>();
  if (!event) throw EIllegalArgumentException("TSendLayerVersionToDetailLayer", "Perform", "нет описания передачи");
  Ptr<ILayer> sender = Query<ILayer>(event->Get_Sender());
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!sender || !dest) return;
  TStaticSet* d = sender->GetData();
  // Without a current record the receiving parameters stay as they are. With one whose version is
  // empty, Null is sent, which replaces a value left from an earlier record.
  if (!d || !d->Active() || d->IsEmpty()) return;
  TField* f = d->FieldByName(kNciVersionNumberField);
  dest->SetValue("$Version.ВерсияДанных", f->IsNull() ? Variant::Null() : Variant(static_cast<long long>(f->AsInteger())));
}

Ptr<IObject> NewLoadModifedHandBook() { return Make<TLoadModifedHandBook>(); }
Ptr<IObject> NewSendLayerVersionToDetailLayer() { return Make<TSendLayerVersionToDetailLayer>(); }

}  // namespace vt
