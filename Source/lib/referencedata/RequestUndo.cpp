// The undo of what a request says about a record, and the two locks of a
// request's editor.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RequestEditor.h"
#include "lib/workflow/Locks.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// An empty variant and one that holds no interface both give null, so callers need a single null
// test.
Ptr<ILayer> layerOfRu(const Variant& v) {
  if (v.IsClear() || !v.IsInterface()) return nullptr;
  return Query<ILayer>(v.AsInterface());
}
// A failure while asking for the owner counts as having no owner, which lets a walk up the chain
// end quietly at that layer.
Ptr<ILayer> captionOfRu(ILayer* layer) {
  if (!layer) return nullptr;
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}
int intOfRu(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }
// Null and the empty string become equal here, and locateChange relies on that when it compares
// key parts.
std::string textOfRu(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// The change records hang on the layer's context under the history variable. Null means that no
// request is laid on this layer, and the undo then has no old values to restore.
Ptr<ILayer> changesOfRu(ILayer* layer) {
  Ptr<IVariables> c = layer ? layer->GetContextParams() : nullptr;
  return c && c->Has(kNciHistoryVar) ? layerOfRu(c->Value(kNciHistoryVar)) : nullptr;
}

// Switches the delegates of the listed events off, and on again when it
// goes (also when the undo fails).
class TEventsOff {
 public:
  TEventsOff(ILayer* layer, const std::string& names) {
    for (const std::string& raw : Split(names, ',')) {
      const std::string n = Trim(raw);
      if (n.empty()) continue;
      Ptr<IControllerDelegate> d = layer->GetDelegate(n);
      // Only delegates that were enabled are remembered. One that was already off stays off
      // afterwards, so a nested instance does not switch events back on while the outer one still
      // needs silence.
      if (d && !d->Get_Disabled()) {
        d->SetDisabled(true);
        off_.push_back(d);
      }
    }
  }
  ~TEventsOff() {
    for (const auto& d : off_) d->SetDisabled(false);
  }

 private:
  std::vector<Ptr<IControllerDelegate>> off_;
};

// The change record of the current record: alias, owner chain, key and
// context.
bool locateChange(TStaticSet& c, ILayer* layer) {
  // Besides answering whether a match exists, this moves c to the matching record; the callers
  // then delete it or read its field rows. Both data sets must be open, and the layer must stand
  // on the record in question.
  TStaticSet& d = *layer->GetData();
  auto text = [&](const char* n) { return d.FindField(n) ? textOfRu(d.FieldByName(n)->Value()) : std::string(); };
  const std::string alias = layer->GetAlias(), caption = text(kNciRecordCaptionKeyField),
                    key = text(kNciRecordKeyField), context = text(kNciRecordContextField);
  // Alias, caption key and natural key must all match. The context field is optional: when c has
  // none, the first three decide alone.
  TField* a = c.FieldByName(kNciAliasField);
  TField* ck = c.FieldByName(kNciCaptionKeyField);
  TField* k = c.FieldByName(kNciNaturalKeyField);
  TField* cx = c.FindField(kNciCaptionContextField);
  // The scan reads buffers and leaves the cursor alone until a match is found, so a failed search
  // does not move c. Only visible records are compared.
  for (int r = 0; r < c.VisibleCount(); ++r) {
    const TRecordBuffer b = c.VisibleBuffer(r);
    if (textOfRu(a->GetBufValue(b)) != alias || textOfRu(ck->GetBufValue(b)) != caption ||
        textOfRu(k->GetBufValue(b)) != key)
      continue;
    if (cx && !NciRequestContextFieldAdded() && textOfRu(cx->GetBufValue(b)) != context) continue;
    return c.SetCurrentBuffer(b);
  }
  return false;
}

void setUpdateStatus(TStaticSet& d, int value) {
  // The status goes straight into the current buffer, without Edit and Post. A missing field, a
  // field without a sector or the lack of a current record makes this do nothing.
  if (TField* f = d.FindField(kNciUpdateStatusField))
    if (f->Sector() && d.CurrentBuffer() != NoBuffer) f->Sector()->SetBufVariant(d.CurrentBuffer(), Variant(value));
}

}  // namespace

// ---- Undo ---------------------------------------------------------------------------------

void RollBackRecord(ILayer* layer) {
  // Undoes the request for the current record only. An added or not-found record disappears
  // together with its change record; any other record gets its old values back, loses its change
  // record and ends as unchanged.
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty()) return;
  // Lives until the function returns or throws, so the listed events stay silent through the
  // deletions, the edit and the closing event as well.
  TEventsOff off(layer, kNciRollBackSilencedEvents);
  const int status = d->FindField(kNciUpdateStatusField) ? intOfRu(d->FieldByName(kNciUpdateStatusField)->Value()) : 0;
  Ptr<ILayer> changes = changesOfRu(layer);
  TStaticSet* c = changes ? changes->GetData() : nullptr;
  if (status == nusAdded) {
    // The record's change record goes with it, whatever state the load
    // left the record in.
    if (c && c->Active() && locateChange(*c, layer)) c->Delete();
    // This has to follow the removal of the change record: locateChange builds its search key from
    // the layer's current record, which is gone after this line.
    d->Delete();
    return;
  }
  if (status == nusNotFound) {
    if (c && c->Active() && locateChange(*c, layer)) c->Delete();
    d->Delete();
    return;
  }
  // Without a change record there is nothing to restore, and only the status at the end is reset.
  if (c && c->Active() && locateChange(*c, layer)) {
    Ptr<ILayer> rows = changes->GetDetail(kNciFieldRowsDetail);
    TStaticSet* f = rows ? rows->GetData() : nullptr;
    // Names and old values are copied out before the edit begins, so writing does not depend on
    // where the field rows stand. Rows ("A", 5) and ("B", null) put 5 back into A and clear B; if
    // a name occurs twice, the later row wins.
    std::vector<std::pair<std::string, Variant>> old;
    if (f && f->Active())
      for (int r = 0; r < f->VisibleCount(); ++r) {
        const TRecordBuffer b = f->VisibleBuffer(r);
        old.emplace_back(textOfRu(f->FieldByName(kNciFieldNameField)->GetBufValue(b)),
                         f->FieldByName(kNciOldValueField)->GetBufValue(b));
      }
    {
      // Dataset events are off only for the write itself. They are restored before the change
      // record is deleted and the closing event is fired.
      TNCIDisableDatasetEvents quiet(layer);
      quiet.Disable();
      d->Edit();
      try {
        for (const auto& [name, value] : old) {
          TField* field = d->FindField(name);
          if (!field) continue;  // a field the layer no longer has
          SetNciField(*d, name.c_str(), value);
        }
        // Marked in the same edit as the restored values, so both are posted or both are dropped.
        SetNciField(*d, kNciDecisionField, Variant(kNciDecisionCancelled));
        d->Post();
      } catch (...) {
        // Leaves edit mode and discards the half-restored values before the error goes on to the
        // caller.
        d->Cancel();
        throw;
      }
      // This is the data set's own state and differs from the request's status field: the row
      // counts as modified for the data set, while that field is set to unchanged at the end.
      d->SetUpdateStatus(usModified);
      quiet.Restore();
    }
    // The change record goes now: the save that follows stores its
    // removal before the editor's own save (whose guard would take back a
    // removal made during it).
    if (locateChange(*c, layer)) c->Delete();
    // Reached only when a change record was found; the branches that delete the whole record
    // return earlier and do not fire this event.
    layer->FireEvent("ПослеПринятияИзменений",
                     NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                {"НаборДанных", Variant(static_cast<IInterface*>(static_cast<IObject*>(d)))}})
                         .get());
  }
  setUpdateStatus(*d, nusUnchanged);
}

// The names of a layer's detail fields (types 14 and 19).
std::vector<std::string> RequestDetailFieldNames(ILayer* layer) {
  std::vector<std::string> out;
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* fd = fields ? fields->GetData() : nullptr;
  if (!fd || !fd->Active()) return out;
  // The description's getters answer for the current row of fd, so the loop has to move its
  // cursor. The bookmark puts it back for whoever else is using the same description.
  const TBookmark mark = fd->GetBookmark();
  for (fd->First(); !fd->Eof(); fd->Next())
    if (fields->GetFieldType() == 14 || fields->GetFieldType() == 19) out.push_back(fields->GetFieldName());
  fd->GotoBookmark(mark);
  return out;
}

namespace {

void cancelEveryDetail(ILayer* layer, bool cascade) {
  // Together with CancelDetailUpdates this forms a recursion down the detail layers. It ends at a
  // layer that is closed, empty or without detail fields.
  for (const std::string& name : RequestDetailFieldNames(layer))
    if (Ptr<ILayer> detail = layer->GetDetail(name)) CancelDetailUpdates(detail.get(), true, cascade);
}

}  // namespace

void CancelDetailUpdates(ILayer* layer, bool allRecords, bool cascade) {
  // With allRecords set, the whole layer is undone; otherwise only the current record is, with its
  // details under the condition below. An absent, closed or empty layer is left alone.
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty()) return;
  if (allRecords) {
    d->BeginUpdate();
    try {
      // Marks are collected first because RollBackRecord may delete the row it stands on, which
      // would upset a loop driven by Next. With rows 1, 2, 3 where 2 was added, three marks are
      // taken, row 2 vanishes at its turn and row 3 is still reached by its own mark.
      std::vector<TBookmark> marks;
      for (d->First(); !d->Eof(); d->Next()) marks.push_back(d->GetBookmark());
      for (const TBookmark m : marks) {
        if (!d->BookmarkValid(m) || !d->GotoBookmark(m)) continue;
        RollBackRecord(layer);
        // The second check tells whether the record survived its own undo. Only then are its
        // details undone, and in this mode that happens whatever cascade says.
        if (d->BookmarkValid(m) && d->GotoBookmark(m)) cancelEveryDetail(layer, cascade);
      }
    } catch (...) {
      // EndUpdate must match BeginUpdate on the failing path too, or the data set would stay in
      // its update state.
      d->EndUpdate();
      throw;
    }
    d->EndUpdate();
    return;
  }
  const int count = d->FindField(kNciDetailCountField) ? intOfRu(d->FieldByName(kNciDetailCountField)->Value()) : 0;
  const int status = d->FindField(kNciUpdateStatusField) ? intOfRu(d->FieldByName(kNciUpdateStatusField)->Value()) : 0;
  // A deleted record takes its details back even without cascade. With cascade off, a count of 3
  // and another status, only the record itself is undone; with cascade on and the same count, the
  // details go first.
  if ((cascade && count > 0) || status == nusDeleted) {
    // Work on the details may move this layer's cursor, and RollBackRecord acts on whichever
    // record is current, so the position is restored before it.
    const TBookmark mark = d->GetBookmark();
    cancelEveryDetail(layer, cascade);
    d->GotoBookmark(mark);
  }
  RollBackRecord(layer);
}

void TLayerDiscardUpdates::Perform(IParamValues* params) {
  // Made by name: the layer and the grid come with the parameters.
  if (!stub_) {
    // Parameters are read only while there is no stub. Later calls reuse the stored layer, grid
    // and cascade flag, and an instance built with a stub can be run with null parameters.
    CheckRequiredParams("TLayerDiscardUpdates", params, {"Слой"});
    Ptr<ILayer> layer = layerOfRu(params->Get_Value("Слой"));
    if (!layer) throw EBaseException(this, "Perform", kNciNoLayerMessage);
    stub_ = layer->GetLayerStub();
    if (params->CheckValue("Грид")) grid_ = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
    if (params->CheckValue("Каскадно")) cascade_ = params->AsBoolean("Каскадно") ? 1 : 0;
  }
  // The controller holds a stub and not the layer, so a menu item that outlives its layer ends
  // here without effect.
  if (!stub_ || stub_->LayerGone()) return;
  Ptr<ILayer> layer = stub_->GetLayer();
  if (!layer) return;
  CancelDetailUpdates(layer.get(), false, cascade_ != 0);
}

void TLayerDiscardUpdates::DoFinalize() {
  stub_ = nullptr;
  grid_ = nullptr;
}

void TCreatePopupMenuItemAndButtonForDetail::Perform(IParamValues* params) {
  CheckRequiredParams("TCreatePopupMenuItemAndButtonForDetail", params, {"Грид", "Слой", "Представление"});
  Ptr<ILayer> layer = layerOfRu(params->Get_Value("Слой"));
  // The request's header layer gets no undo items; they belong to the handbook and its details.
  if (!layer || layer->GetAlias() == kNciHeaderLayer) return;
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) return;
  Ptr<IVariables> context = layer->GetContextParams();
  // A missing state reads as 0 through intOfRu, so a layer whose header state is absent, empty or
  // 0 gets no undo.
  if (!context || !context->Has(kNciHeaderStateVar) || intOfRu(context->Value(kNciHeaderStateVar)) == 0) return;
  grid_ = grid;
  plain_ = Make<TLayerDiscardUpdates>(layer->GetLayerStub(), 0, grid);
  TPopupMenu* menu = grid->PopupMenu();
  if (!menu) {
    // The menu made for a grid without one lives with this controller.
    menuHolder_ = std::make_shared<TPopupMenu>();
    menu = menuHolder_.get();
    grid->SetPopupMenu(menu);
  }
  // Items of the grid's own menu keep the controller; items of the menu it
  // made refer to it (the menu lives with the controller).
  Ptr<TCreatePopupMenuItemAndButtonForDetail> self(this);
  // If items of the menu made here held a counted reference, the controller would own the menu,
  // the menu its items and the items the controller, and none of them would be released.
  TCreatePopupMenuItemAndButtonForDetail* raw = this;
  std::function<void(TMenuItem*)> click;
  if (menuHolder_) click = [raw](TMenuItem* item) { raw->OnClick(item); };
  else click = [self](TMenuItem* item) { self->OnClick(item); };
  // Perform may run again for the same grid; the stored pointer keeps the handlers from being set
  // twice. An item already in the menu under this caption is reused and given this controller's
  // click.
  if (!plainItem_) {
    plainItem_ = menu->Items().Find(kNciUndoItem);
    if (!plainItem_) plainItem_ = menu->Items().Add(kNciUndoItem);
    TMenuItem* item = plainItem_;
    item->OnClick = [click, item](TControl*) { click(item); };
    // The handler holds a counted reference, so the controller lives at least as long as the grid
    // keeps this handler.
    grid->OnKeyUp = [self](TControl*, int& key, unsigned shift) {
      self->OnKeyUp(key, (shift & ssCtrl) != 0, (shift & ssShift) != 0);
    };
  }
  // Without detail fields cascading_ stays null, and the cascade checks elsewhere then fall back
  // to the plain undo.
  if (layer->GetDetailsCount() > 0) {
    cascading_ = Make<TLayerDiscardUpdates>(layer->GetLayerStub(), 1, grid);
    if (!cascadeItem_) {
      cascadeItem_ = menu->Items().Find(kNciUndoCascadeItem);
      if (!cascadeItem_) cascadeItem_ = menu->Items().Add(kNciUndoCascadeItem);
      TMenuItem* item = cascadeItem_;
      item->OnClick = [click, item](TControl*) { click(item); };
    }
  }
}

// ForSelection's callback carries no cascade flag, so the choice travels to OnBookmark in a
// member. It is cleared on success and on failure, so that it cannot leak into the next run.
void TCreatePopupMenuItemAndButtonForDetail::RunOverSelection(bool cascade) {
  if (!grid_) return;
  cascadeRequested_ = cascade ? 1 : 0;
  try {
    grid_->ForSelection([this](TStaticSet&) { OnBookmark(); });
  } catch (...) {
    cascadeRequested_ = 0;
    throw;
  }
  cascadeRequested_ = 0;
}

void TCreatePopupMenuItemAndButtonForDetail::OnClick(TMenuItem* item) {
  // The items share one handler and are told apart by caption.
  RunOverSelection(item && item->Caption() == kNciUndoCascadeItem && cascading_);
}

void TCreatePopupMenuItemAndButtonForDetail::OnKeyUp(int key, bool ctrl, bool shift) {
  // The keyboard route runs only the plain undo; details are cascaded from the menu item alone.
  if (ctrl && shift && (key == 90 || key == 122)) RunOverSelection(false);
}

void TCreatePopupMenuItemAndButtonForDetail::OnBookmark() {
  // Null parameters are fine here because both controllers were made with the layer's stub and do
  // not read them.
  if (cascadeRequested_ && cascading_) cascading_->Perform(nullptr);
  else if (plain_) plain_->Perform(nullptr);
}

void TCreatePopupMenuItemAndButtonForDetail::DoFinalize() {
  plain_ = nullptr;
  cascading_ = nullptr;
  // With grid_ cleared, a click or key that still arrives is stopped at the start of
  // RunOverSelection.
  grid_ = nullptr;
}

// ---- Natural-key lock -----------------------------------------------------------------------

namespace {

Ptr<ILayerDescription> descriptionOfAlias(const std::string& alias) {
  // No manager or no prototype gives a null description, and the lock builder passes over such a
  // layer.
  Ptr<TLayersManager> m = FindLayersManager();
  Ptr<ILayer> proto = m ? m->GetLayerPrototype(Variant(alias)) : nullptr;
  return proto ? proto->GetDescription() : nullptr;
}

void addLocksByDescr(ILayerDescription* description, const std::string& prefix, ILockInfo& lock,
                     const std::string& ownAlias, std::set<std::string>& visited) {
  // Adds a lock for each natural-key field and then goes down into the details, extending the
  // prefix. For a layer with key "A,B" and a detail field D whose layer has key K, the locks are
  // A, B and D.K.
  if (!description) return;
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  for (const std::string& raw : Split(description->GetNaturalKeyList(false), ',')) {
    const std::string n = Trim(raw);
    if (n.empty()) continue;
    lock.AddFieldInfo(Make<TSimpleFieldInfo>(prefix + n, kLockTypeLock));
    // Find also makes n the current field, which is why type and handler name can be read right
    // after it. For type 13 or a field with a handler, the linked fields are locked too, so the
    // key cannot be changed through them.
    if (fields && fields->Find(n) && (fields->GetFieldType() == 13 || !fields->GetHandlerName().empty())) {
      Ptr<IList> linked = fields->GetLinkedFieldList(n);
      for (int i = 0; linked && i < linked->Count(); ++i)
        if (Ptr<ILayerFieldsDescription> fd = Query<ILayerFieldsDescription>(linked->Get(i).AsInterface()))
          lock.AddFieldInfo(Make<TSimpleFieldInfo>(prefix + fd->GetFieldName(), kLockTypeLock));
    }
  }
  // Gathered before the recursion, because a layer nested in itself may walk the same fields
  // description and move its cursor.
  std::vector<std::pair<std::string, std::string>> details;
  TStaticSet* fd = fields ? fields->GetData() : nullptr;
  if (fd && fd->Active()) {
    const TBookmark mark = fd->GetBookmark();
    for (fd->First(); !fd->Eof(); fd->Next())
      if (fields->GetFieldType() == 14) details.emplace_back(fields->GetFieldName(), fields->GetSubTypeName());
    fd->GotoBookmark(mark);
  }
  for (const auto& [name, alias] : details) {
    // Take layer X with key K and a detail F of class X. The top pass records "X=F" and descends;
    // below, the pair is already known and the descent stops, leaving locks on K and F.K.
    if (alias == ownAlias) {
      // A layer nested in itself: each pair of class and field once.
      if (!visited.insert(alias + "=" + name).second) continue;
    }
    Ptr<ILayerDescription> dd = descriptionOfAlias(alias);
    addLocksByDescr(dd.get(), prefix + name + ".", lock, ownAlias, visited);
  }
}

}  // namespace

void AddLocksByDescr(ILayerDescription* description, const std::string& prefix, ILockInfo& lock) {
  std::set<std::string> visited;
  addLocksByDescr(description, prefix, lock, description ? description->GetAlias() : std::string(), visited);
}

void TCreateLockForNCINaturalKey::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateLockForNCINaturalKey", params, {"Модель", "Слой"});
  Ptr<ILayer> layer = layerOfRu(params->Get_Value("Слой"));
  if (!layer) throw EBaseException(this, "Perform", kNciNoLayerMessage);
  auto ctrls = Make<TLockCtrls>();
  // The lock itself only lists fields; this controller answers, from the layer's record, whether
  // they are really blocked.
  ctrls->ConnectController("БлокировкаСработала", Make<TForNCIRecordsLockController>());
  Ptr<ILockInfo> lock(Make<TSimpleLockInfo>(kNciNaturalKeyLock, kNciLockOrder, Ptr<IList>(Make<TArrayList>()),
                                            Ptr<IList>(Make<TArrayList>()), Ptr<IInterface>(ctrls)));
  Ptr<ILayerDescription> description = layer->GetDescription();
  AddLocksByDescr(description.get(), std::string(), *lock);
  Ptr<IList> list(Make<TArrayList>());
  list->Add(Variant(Ptr<IInterface>(lock)));
  // The result is handed back through the parameters, where TAddLockForNCINaturalKey picks it up.
  params->Set_Value("СписокБлокировок", Variant(Ptr<IInterface>(list)));
}

void TAddLockForNCINaturalKey::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLockForNCINaturalKey", params, {"Модель", "Слой"});
  // Run on the same parameters, so the list it stores there can be read back below and its locks
  // added to the schema.
  Make<TCreateLockForNCINaturalKey>()->Perform(params);
  Ptr<ILockSchema> schema = Query<ILockSchema>(params->Get_Value("Модель").AsInterface());
  Ptr<IList> list = params->AsItf<IList>("СписокБлокировок");
  if (!schema) throw EBaseException(this, "Perform", "параметр \"Модель\" не содержит схемы блокировок");
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<ILockInfo> lock = list->Get(i).AsItf<ILockInfo>()) schema->AddLockInfo(lock, Variant());
}

bool TForNCIRecordsLockController::IsBlocked(ILayer* layer) {
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty()) return false;
  // A record still being inserted, or inserted and not yet saved, keeps its key editable.
  if (d->State() == TDataSetState::dsInsert || d->UpdateStatus() == usInserted) return false;
  // With a change record the key belongs to the request; without one the
  // record exists outside it. Either way (the record is not new) the key
  // stays.
  return true;
}

bool TForNCIRecordsLockController::IsBlocked(ILayer* layer, ILayer*, bool& noCache) {
  // The answer depends on the current record and its state, so a cached one could be wrong after a
  // move or a save.
  noCache = true;
  return IsBlocked(layer);
}

void TForNCIRecordsLockController::Perform(IParamValues* params) {
  if (!params) return;
  Ptr<ILayer> layer = layerOfRu(params->Get_Value("Слой"));
  params->Set_Value("Результат", Variant(IsBlocked(layer.get())));
  params->Set_Value("ЗапретитьКэшированиеРезультата", Variant(true));
}

bool TNCILockRecordsForAcceptedRequest::IsBlocked(ILayer* layer) {
  Ptr<ILayer> top(layer);
  // Climbs to the outermost owner, since the dates that close a request are looked for there and
  // not in the detail being edited.
  for (Ptr<ILayer> p = captionOfRu(layer); p; p = captionOfRu(p.get())) top = p;
  TStaticSet* d = top ? top->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty()) return false;
  // One filled date is enough to block. A field the top layer lacks counts as not filled.
  for (const char* name : {kNciAcceptDateField, kNciRejectDateField})
    if (TField* f = d->FindField(name); f && !f->IsNull()) return true;
  return false;
}

bool TNCILockRecordsForAcceptedRequest::IsBlocked(ILayer* layer, ILayer*, bool&) { return IsBlocked(layer); }

void TNCILockRecordsForAcceptedRequest::Perform(IParamValues* params) {
  if (!params) return;
  Ptr<ILayer> layer = layerOfRu(params->Get_Value("Слой"));
  params->Set_Value("Результат", Variant(IsBlocked(layer.get())));
}

// ---- Side picture of a row ------------------------------------------------------------------

void TGetSideImageRecordIndex::Perform(IParamValues* params) {
  if (!params) return;
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  TStaticSet* d = grid ? grid->DataSet() : nullptr;
  // The tests run in order, so the field is looked up only in an open, non-empty set. Without a
  // decision, neither index nor hint is written and the caller's values stay.
  TField* f = d && d->Active() && !d->IsEmpty() ? d->FindField(kNciDecisionField) : nullptr;
  if (!f || f->IsNull()) return;
  switch (f->AsInteger()) {
    case kNciDecisionAccepted:
      params->Set_Value("Индекс", Variant(1));
      params->Set_Value("Хинт", Variant(std::string("Принята")));
      break;
    case kNciDecisionRejected:
      params->Set_Value("Индекс", Variant(0));
      params->Set_Value("Хинт", Variant(std::string("Отклонена")));
      break;
    // Other decisions share index 0 with a rejected one; only the empty hint tells them apart.
    default:
      params->Set_Value("Индекс", Variant(0));
      params->Set_Value("Хинт", Variant(std::string()));
      break;
  }
}

Ptr<IObject> NewGetSideImageRecordIndex() { return Make<TGetSideImageRecordIndex>(); }
Ptr<IObject> NewCreatePopupMenuItemAndButtonForDetail() { return Make<TCreatePopupMenuItemAndButtonForDetail>(); }
Ptr<IObject> NewLayerDiscardUpdates() { return Make<TLayerDiscardUpdates>(); }

}  // namespace vt
