/*
 * Two exported C functions, one editing the records of a handbook inside a change request, the
 * other accepting requests into the handbook itself. Each checks its raw arguments, packs them
 * into a plain struct or list, runs a worker inside WithHostLayersManager and turns exceptions
 * into an error text. An edit goes from the request header to its editor detail, changes records
 * there and ends in SaveRequest. An acceptance turns the requests into one in-memory change layer,
 * which the comparison marks and the stored handbook then applies. That layer is shared by both
 * steps, so marking has to come before accepting.
 */
#include "lib/referencedata/RequestEditEntry.h"

#include <exception>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/UserEdits.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestAdministrator.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

struct TRequestEdit {
  std::string alias;
  // A clear account means the request has none, which differs from account 0: the header search
  // then matches only a null account field.
  Variant account;
  long long number = 0;
  // Names and texts are parallel lists: entry i of one belongs to entry i of the other.
  std::vector<std::string> whereNames, whereTexts, setNames, setTexts;
  int action = vtRequestSet;
};

// The header of the request, appended (and saved) when there is none.
Ptr<ILayer> requestHeader(TLayersManager& manager, const TRequestEdit& e) {
  Ptr<ILayer> header;
  manager.CreateLayer(Variant(std::string(kNciHeaderLayer)), header);
  // The document editor opens its header for changes; its details follow.
  header->SetEditMode(1);
  header->Open(CoVariables::Create(), true);
  TStaticSet& d = *header->GetData();
  TField* number = d.FieldByName(kNciRequestNumberField);
  TField* account = d.FieldByName(kNciFacialAccField);
  for (d.First(); !d.Eof(); d.Next()) {
    if (number->IsNull() || number->AsLargeInt() != e.number) continue;
    // Number and account together identify a request. For number 5 without an account, a header 5
    // with account 12 is passed over.
    const bool sameAccount = e.account.IsClear() ? account->IsNull()
                                                 : !account->IsNull() && account->AsLargeInt() == e.account.AsInt64();
    if (!sameAccount) continue;
    const std::string alias = d.FieldByName(kNciLayerAliasField)->AsString();
    // The key is taken by a request for another handbook, so the call stops here rather than
    // appending a second header with the same number and account.
    if (alias != e.alias)
      throw Exception("заявка " + std::to_string(e.number) + " изменяет справочник " + alias + ", а не " + e.alias);
    // Returned with the found record current, as the caller goes straight on to take the editor
    // detail from it.
    return header;
  }
  // A layer without customizer services has nobody to object, so the append goes ahead.
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(header->GetCustomizer());
  if (services && !services->CanInsertRecords())
    throw Exception(std::string("в слой ") + kNciHeaderLayer + " добавлять записи нельзя");
  d.Append();
  try {
    SetNciField(d, kNciRequestNumberField, Variant(e.number));
    SetNciField(d, kNciLayerAliasField, Variant(e.alias));
    if (!e.account.IsClear()) SetNciField(d, kNciFacialAccField, e.account);
    d.Post();
  } catch (...) {
    // A failed field write or Post can leave the dataset in insert state; the half-filled record
    // is dropped before the error travels on.
    if (d.State() == TDataSetState::dsInsert) d.Cancel();
    throw;
  }
  // Committed before any handbook record is touched, so this happens even when the edit then finds
  // no matching record.
  header->Commit(false);
  return header;
}

// The editor's records the --where pairs name (all of them without pairs).
std::vector<TBookmark> matching(TLayersManager& manager, ILayer& editor, const TRequestEdit& e) {
  TStaticSet& d = *editor.GetData();
  // Fields and wanted values are resolved once, ahead of the scan, and reused for each row.
  std::vector<std::pair<TField*, Variant>> wanted;
  for (std::size_t i = 0; i < e.whereNames.size(); ++i) {
    Variant v;
    TField& f = UserFieldValue(manager, editor, e.alias, e.whereNames[i], e.whereTexts[i], v);
    wanted.emplace_back(&f, v);
  }
  // Bookmarks are collected first and acted on later, because the callers delete, undo or rewrite
  // rows and that must not disturb the scan.
  std::vector<TBookmark> out;
  for (d.First(); !d.Eof(); d.Next()) {
    bool all = true;
    for (const auto& [f, v] : wanted) {
      const Variant have = f->Value();
      // A clear wanted value matches only an empty field; otherwise the texts are compared, so "7"
      // matches "7" but not "07".
      if (v.IsClear() ? !have.IsClear() : (have.IsClear() || have.AsString() != v.AsString())) {
        all = false;
        break;
      }
    }
    if (all) out.push_back(d.GetBookmark());
  }
  return out;
}

// Answers how many records were edited. Any action other than new, delete or undo falls through to
// the set branch, so the range check in the entry point matters.
int editInRequest(TLayersManager& manager, const TRequestEdit& e) {
  // Tested before requestHeader, which would otherwise append a request for an alias that does not
  // exist.
  if (!manager.LayerExistsNow(e.alias)) throw Exception("нет слоя " + e.alias);
  Ptr<ILayer> header = requestHeader(manager, e);
  Ptr<ILayer> editor = header->GetDetail(kNciEditorDetail);
  if (!editor) throw Exception("у заявки нет справочника");
  // The document editor loads the request as the editor's data is formed;
  // an editor that is not prepared gets it here.
  Ptr<IVariables> context = editor->GetContextParams();
  // The history variable in the editor's context shows that the request is already loaded; the
  // controller runs only without it.
  if (!context || !context->Has(kNciHistoryVar)) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(editor))}});
    CreateController(kNciLoadRequestController)->Perform(bag.get());
  }
  TStaticSet& d = *editor->GetData();
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(editor->GetCustomizer());
  int count = 0;
  if (e.action == vtRequestNew) {
    if (services && !services->CanInsertRecords())
      throw Exception("в слой " + e.alias + " в заявке " + std::to_string(e.number) + " добавлять записи нельзя");
    // Values are resolved before Append, so a bad field name or text fails with no record begun.
    std::vector<std::pair<TField*, Variant>> changes;
    for (std::size_t i = 0; i < e.setNames.size(); ++i) {
      Variant v;
      TField& f = UserFieldValue(manager, *editor, e.alias, e.setNames[i], e.setTexts[i], v);
      changes.emplace_back(&f, v);
    }
    d.Append();
    try {
      for (auto& [f, v] : changes) {
        const bool readOnly = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(readOnly);
      }
      d.Post();
    } catch (...) {
      if (d.State() == TDataSetState::dsInsert) d.Cancel();
      throw;
    }
    count = 1;
  } else {
    const std::vector<TBookmark> rows = matching(manager, *editor, e);
    if (e.action == vtRequestDelete) {
      // The checks run over the whole selection before the first deletion, so an exception from
      // one of them leaves no row deleted.
      for (const TBookmark m : rows)
        if (d.GotoBookmark(m)) CheckUserRecordDelete(*editor, e.alias);
      // Validity is tested again at each step: a bookmark lost to an earlier deletion is skipped
      // and not counted.
      for (const TBookmark m : rows)
        if (d.BookmarkValid(m) && d.GotoBookmark(m)) {
          d.Delete();
          ++count;
        }
    } else if (e.action == vtRequestUndo) {
      // Undo counts the same way: with three rows matched and one bookmark no longer valid, the
      // answer is 2.
      for (const TBookmark m : rows)
        if (d.BookmarkValid(m) && d.GotoBookmark(m)) {
          CancelDetailUpdates(editor.get(), false, false);
          ++count;
        }
    } else {
      for (const TBookmark m : rows) {
        if (!d.GotoBookmark(m)) continue;
        std::vector<std::pair<TField*, Variant>> changes;
        // The values are resolved with the cursor on the row to be written. An exception at a
        // later row ends the edit before SaveRequest is reached.
        for (std::size_t i = 0; i < e.setNames.size(); ++i) {
          Variant v;
          TField& f = UserFieldValue(manager, *editor, e.alias, e.setNames[i], e.setTexts[i], v);
          changes.emplace_back(&f, v);
        }
        WriteUserRecord(*editor, e.alias, changes);
        ++count;
      }
    }
  }
  // Nothing matched is not an error: the save is skipped and the caller gets 0.
  if (count == 0) return 0;
  SaveRequest(*header, *editor);
  return count;
}

// One request to accept, identified like the header of an edit: a clear account matches only a
// null one.
struct TRequestRef {
  Variant account;
  long long number = 0;
};

// Compares the requests, marks every change accepted and accepts them into
// the handbook, saved. Answers the number of records changed.
int acceptRequests(TLayersManager& manager, const std::string& alias, const std::vector<TRequestRef>& requests) {
  if (!manager.LayerExistsNow(alias)) throw Exception("нет слоя " + alias);
  Ptr<ILayer> all;
  manager.CreateLayer(Variant(std::string(kNciHeaderLayer)), all);
  all->Open(CoVariables::Create(), true);
  TStaticSet& hd = *all->GetData();
  Ptr<IList> selected(Make<TArrayList>());
  // Each request has to be found before anything is compared or marked; one unknown request stops
  // the whole acceptance.
  for (const TRequestRef& r : requests) {
    bool found = false;
    for (hd.First(); !hd.Eof() && !found; hd.Next()) {
      TField* number = hd.FieldByName(kNciRequestNumberField);
      TField* account = hd.FieldByName(kNciFacialAccField);
      if (number->IsNull() || number->AsLargeInt() != r.number) continue;
      if (r.account.IsClear() ? !account->IsNull() : (account->IsNull() || account->AsLargeInt() != r.account.AsInt64()))
        continue;
      found = true;
      // The ID is read inside the loop, since Next runs once more before the loop condition sees
      // the match.
      selected->Add(Variant(hd.FieldByName("ID")->AsLargeInt()));
    }
    // Account 12 and number 5 are reported as "12,5", and number 5 without an account as ",5".
    if (!found)
      throw Exception("заявка " + (r.account.IsClear() ? std::string() : r.account.AsString()) + "," +
                      std::to_string(r.number) + " не найдена");
  }
  // The bag carries the identifiers in and the results out: the controller adds the header layer
  // and the alias read below.
  Ptr<IParamValues> bag = NewParams({{"СписокДокументов", Variant(Ptr<IInterface>(selected))}});
  CreateController(kNciSelectRequestsController)->Perform(bag.get());
  // A missing alias becomes an empty text, which cannot equal the requested one, so it is refused
  // too.
  const std::string requested = bag->CheckValue(kNciLayerAliasField) ? bag->Get_Value(kNciLayerAliasField).AsString() : "";
  if (requested != alias) throw Exception("заявки изменяют справочник " + requested + ", а не " + alias);
  Ptr<ILayer> headers = bag->Get_Value("СписокЗаявок").AsItf<ILayer>();
  Ptr<ILayer> changes = NciComparisonChanges(headers.get());

  // The administrator's comparison, every change marked accepted.
  Ptr<ILayer> comparison;
  manager.CreateLayer(Variant(alias), comparison);
  comparison->Open(CoVariables::Create(), true);
  // The tree controller finds the changes through this context variable, so it has to be set
  // before Perform.
  comparison->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes)));
  CreateController(kNciBuildTreeController)->Perform(NewParams({{"Модель", Variant(Ptr<IInterface>(comparison))}}).get());
  TStaticSet& cd = *comparison->GetData();
  // The row pointers are copied because the loop switches the filter, which can change the visible
  // list being walked.
  std::vector<TRecordBuffer> rows(cd.VisibleBuffers(), cd.VisibleBuffers() + cd.VisibleCount());
  for (TRecordBuffer b : rows) {
    const bool filtered = cd.Filtered();
    // With the filter off, a row can be made current even if it would be hidden; the previous
    // state is restored after each row.
    cd.SetFiltered(false);
    if (cd.SetCurrentBuffer(b)) SetAcceptFlagValue(comparison.get(), changes.get(), "", 1);
    cd.SetFiltered(filtered);
  }

  // The acceptance into the handbook as it is stored.
  Ptr<ILayer> handbook;
  // A second, freshly opened handbook takes the changes: the comparison also holds rows for
  // competing changes and cannot stand for the handbook's data.
  manager.CreateLayer(Variant(alias), handbook);
  handbook->Open(CoVariables::Create(), true);
  // The same change layer as above, now carrying the accept marks set through the comparison.
  handbook->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes)));
  CreateController(kNciAcceptRequestsController)->Perform(NewParams({{"Слой", Variant(Ptr<IInterface>(handbook))}}).get());
  TStaticSet& d = *handbook->GetData();
  // Counted before Commit, while the log still holds the updates made by the acceptance.
  const int applied = static_cast<int>(d.UpdateLog().size());
  handbook->Commit(false);
  // The handbook's save wrote the decisions; a handbook left as it was
  // (every change rejected) has no save to write them with.
  NciSaveDecisions(changes.get());
  for (const Ptr<ILayer>& l : {comparison, handbook, all})
    if (Ptr<IObject> o = Query<IObject>(l)) o->Finalize();
  return applied;
}

}  // namespace
}  // namespace vt

// Returns 0 on success, otherwise what CopyEntryError gives. The applied count is optional and is
// written only on success.
VT_EXPORT int VtRequestAccept(void* project, int edition, const char* alias, const char* const* accounts,
                              const long long* numbers, int count, int* applied, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (count <= 0 || !numbers) return CopyEntryError(error, errorSize, "no request given");
    std::vector<TRequestRef> requests;
    for (int i = 0; i < count; ++i) {
      TRequestRef r;
      r.number = numbers[i];
      // A null array, a null entry and a blank text all mean a request without a personal account.
      const std::string acc = accounts && accounts[i] ? Trim(accounts[i]) : std::string();
      if (!acc.empty()) {
        std::int64_t n = 0;
        if (!TryTextToInt64(acc, n)) return CopyEntryError(error, errorSize, "bad personal account: " + acc);
        r.account = Variant(static_cast<long long>(n));
      }
      requests.push_back(r);
    }
    int n = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) { n = acceptRequests(m, alias, requests); });
    if (applied) *applied = n;
    return 0;
  } catch (const EBaseException& e) {
    // The bare message is preferred, with what() standing in when it is empty. Exceptions end here
    // because a C caller cannot handle them.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

// Where pairs choose the records for set, delete and undo, and no pairs means all records of the
// editor. A new record ignores them. The changed count is written only on success.
VT_EXPORT int VtRequestEditRecords(void* project, int edition, const char* alias, const char* account,
                                   long long number, const char* const* whereFields, const char* const* whereValues,
                                   int whereCount, const char* const* setFields, const char* const* setValues,
                                   int setCount, int action, int* changed, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // The helper is given the error buffer itself, so only the failure code is left to return.
    if (BadEntryFieldList(whereFields, whereValues, whereCount, error, errorSize)) return 1;
    if (BadEntryFieldList(setFields, setValues, setCount, error, errorSize)) return 1;
    // The range test relies on vtRequestSet being the lowest action value and vtRequestUndo the
    // highest.
    if (action < vtRequestSet || action > vtRequestUndo) return CopyEntryError(error, errorSize, "bad request action");
    // Delete and undo need no values, and any given with them are not used.
    if ((action == vtRequestSet || action == vtRequestNew) && setCount <= 0)
      return CopyEntryError(error, errorSize, "no field values to set");
    TRequestEdit e;
    e.alias = alias;
    e.number = number;
    e.action = action;
    const std::string acc = account ? Trim(account) : std::string();
    if (!acc.empty()) {
      std::int64_t n = 0;
      if (!TryTextToInt64(acc, n)) return CopyEntryError(error, errorSize, "bad personal account: " + acc);
      e.account = Variant(static_cast<long long>(n));
    }
    e.whereNames = EntryTexts(whereFields, whereCount);
    e.whereTexts = EntryTexts(whereValues, whereCount);
    e.setNames = EntryTexts(setFields, setCount);
    e.setTexts = EntryTexts(setValues, setCount);
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) { count = editInRequest(m, e); });
    if (changed) *changed = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
