// Merging a layer buffer into a layer, and the internal grouping of a layer
// built on it.

#include <cmath>

#include "lib/behaviour/LayerBuffer.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr unsigned kOptionConstraintsLayerBufferMerge = 32;
constexpr const char* kRecordNumberController = "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя";

// A cleared value and an empty string count as the same blank, so the merge sees no difference
// between them and never rewrites one as the other.
bool IsBlankLayerBufferMerge(const Variant& v) { return v.IsClear() || (v.IsString() && v.StringRef().empty()); }
std::string TextLayerBufferMerge(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Selects the fields whose values are compared with a tolerance instead of exactly.
bool IsFloat(const TField* f) {
  return f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency;
}

// The rights of the target layer's customizer (merge flag 256).
class TMergeRights {
 public:
  // The customizer's edit mode wins when there is one; otherwise the layer's own mode is taken.
  // Modes 0 and 2 deny every change, insert and delete, whatever the finer rights say.
  explicit TMergeRights(ILayer& layer) : layer_(layer) {
    Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
    const int mode = customizer ? customizer->GetEditMode() : layer.GetEditMode();
    denied_ = mode == 0 || mode == 2;
    rights_ = Query<ILayerCustomizerServices>(customizer);
    Ptr<ILayerDescription> d = layer.GetDescription();
    fields_ = d ? d->GetFieldsDescription() : nullptr;
  }
  // The checks run from the general to the particular: a denied mode refuses at once, a field the
  // description does not list is allowed, then the customizer's services decide, and failing those
  // the layer itself. With nobody to ask the field may be changed.
  bool CanModify(const std::string& field) {
    if (denied_) return false;
    if (!fields_ || !fields_->Locate("FieldName", Variant(field), loCaseInsensitive)) return true;
    if (rights_) return rights_->CanModifyField(field, layer_.GetData(), true);
    if (auto* l = dynamic_cast<TLayer*>(&layer_)) return l->CanModifyField(field, true);
    return true;
  }
  // Without customizer services the edit mode alone decides about inserting and deleting.
  bool CanInsert() { return !denied_ && (!rights_ || rights_->CanInsertRecords()); }
  bool CanDelete() { return !denied_ && (!rights_ || rights_->CanDeleteRecords()); }

 private:
  ILayer& layer_;
  bool denied_ = false;
  Ptr<ILayerCustomizerServices> rights_;
  Ptr<ILayerFieldsDescription> fields_;
};

// Keys that the record-number controller numbers at save time: an empty one
// means a new record.
std::vector<bool> RecordNumberKeys(ILayer& layer, const std::vector<std::string>& keys) {
  std::vector<bool> result(keys.size(), false);
  // Walks the listeners of the before-save event and picks the controllers by their registered
  // name. A layer without that event gets all false, so a blank key there is looked up like any
  // other value.
  Ptr<IControllerDelegate> delegate = layer.GetDelegate(layerevents::kBeforeSave);
  if (!delegate) return result;
  for (int i = 0; i < delegate->ListenerCount(); ++i) {
    auto described = Query<IDescribedController>(delegate->GetListener(i));
    if (!described || !SameText(described->Get_RegisteredName(), kRecordNumberController)) continue;
    for (const auto& def : described->Get_ParamDefs()) {
      // Only a parameter given as a constant names a key field here; other kinds are passed over.
      if (def.Name != "ИмяПоля" || def.Kind != "Константа") continue;
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (SameText(keys[k], def.Value)) result[k] = true;
    }
  }
  return result;
}

// The fields are resolved once before the walk and not owned. Their values are read through these
// pointers for whichever record is current in each dataset.
struct TFieldPair {
  TField* target;
  TField* source;
};

}  // namespace

// Checks and prepares everything first (matching, field pairs, rights, views), then walks the
// buffer once and updates, inserts or deletes one target record per buffer record. A failure in
// the preparation therefore leaves the target's records untouched, while a failure in the walk
// stops it and keeps the records already posted.
void TLayerBuffer::GroupDataFromBuffer(const Ptr<ILayer>& layerPtr, int flags) {
  if (!layerPtr) throw EIllegalArgumentException("TLayerBuffer", "GroupDataFromBuffer", "не передан слой");
  // 1.
  if (data_->IsEmpty()) return;
  ILayer& layer = *layerPtr;
  TStaticSet* target = layer.GetData();
  if (!target) throw EIllegalArgumentException("TLayerBuffer", "GroupDataFromBuffer", "у слоя нет данных");

  const bool byId = flags & lbmById;
  int ops = flags & (lbmUpdate | lbmInsert | lbmDelete);
  // No operation bit means all three: flags of just lbmById update, insert and delete.
  if (ops == 0) ops = lbmUpdate | lbmInsert | lbmDelete;
  const bool canUpdate = ops & lbmUpdate, canInsert = ops & lbmInsert, canDelete = ops & lbmDelete;
  const bool askCustomizer = flags & lbmAskCustomizer;
  const bool deletedOnly = flags & lbmDeletedOnlyLookup;

  // 2. Matching.
  std::string index;
  // Without ID matching and without key names nothing can be looked up, so every unmarked record
  // counts as new.
  const bool hasKey = byId || !keyNames_.empty();
  if (byId) {
    if (!idField_) throw Exception("Выбрано сопоставление по ID, но в слое нет поля ID");
    index = "ID";
  } else if (!keyNames_.empty()) {
    for (const std::string& k : keyNames_)
      if (!target->FindField(k))
        throw Exception("TLayerBuffer::GroupDataFromBuffer: в слое-приёмнике не найдено ключевое поле " + k);
    // The key list is separated by commas but the index wants semicolons: "A,B" becomes "A;B".
    index = ReplaceAll(keys_, ",", ";");
  }

  // 3. Field pairs.
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fieldsDesc = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IVariables> context = layer.GetContextParams();
  const bool hasCaption = static_cast<bool>(layer.GetCaption());
  // An empty list of updatable fields is treated as no list, so it does not block every field.
  TNameList* updatable = updatableFields_ && updatableFields_->Count() > 0 ? updatableFields_.get() : nullptr;
  const bool star = updatable && updatable->Contains("*");
  std::vector<TFieldPair> pairs;
  for (int i = 0; i < target->FieldCount(); ++i) {
    TField* tf = target->Fields(i);
    TField* bf = data_->FindField(tf->FieldName());
    if (!bf || !tf->Sector()) continue;
    const std::string& name = tf->FieldName();
    // The matching fields stay out of the pairs, because the walk writes them itself by separate
    // rules.
    if (byId ? SameText(name, "ID")
             : std::any_of(keyNames_.begin(), keyNames_.end(), [&](const std::string& k) { return SameText(k, name); }))
      continue;
    // A field named in the list is taken at once and skips all the filters below. With "*" the
    // unnamed fields go on through those filters; without it they are dropped.
    if (updatable) {
      if (updatable->Contains(name)) {
        pairs.push_back({tf, bf});
        continue;
      }
      if (!star) continue;
    }
    if (hasCaption && context && context->Has("$Layer." + name)) continue;
    if (SameText(name, "LockCacheFieldForControllers") || SameText(name, "LockCacheField") ||
        name.find("$State") != std::string::npos)
      continue;
    if (systemFields_->Contains(name)) continue;
    // Locate leaves the description on this field, and GetFieldRole reads the role from there.
    // Roles below 3 pass, 4 passes only with lbmRole4 and 3 is refused; a field that is not
    // described passes.
    if (fieldsDesc && fieldsDesc->Locate("FieldName", Variant(name), loCaseInsensitive)) {
      const int role = fieldsDesc->GetFieldRole();
      if (!(role < 3 || (role == 4 && (flags & lbmRole4)))) continue;
    }
    pairs.push_back({tf, bf});
  }

  // 4. Every updatable field must exist on both sides.
  if (updatable && !(flags & lbmNoUpdatableCheck)) {
    std::vector<std::string> missing;
    // The "*" entry is no field name, so it is not looked for. All missing names are collected to
    // be reported in one message.
    for (const std::string& n : updatable->Items())
      if (n != "*" && (!target->FindField(n) || !data_->FindField(n))) missing.push_back(n);
    if (!missing.empty())
      throw Exception(
          "TLayerBuffer::GroupDataFromBuffer: в слое-приёмнике или в буфере отсутствуют следующие обновляемые поля: " +
          Join(missing, ",") + "\r\n" + "Либо скорректируйте список обновляемых полей, либо отключите проверку их наличия");
  }

  // 5. Record-number keys.
  std::vector<bool> numberKeys(keyNames_.size(), false);
  // The controllers matter only where a blank key could lead to an insert after a key lookup, so
  // the other modes leave all flags false.
  if (!byId && !keyNames_.empty() && !deletedOnly && canInsert) numberKeys = RecordNumberKeys(layer, keyNames_);

  std::unique_ptr<TMergeRights> rights;
  // A null pointer means that nobody is asked, and the walk then permits every change.
  if (askCustomizer) rights = std::make_unique<TMergeRights>(layer);

  // 6. The target's view.
  const unsigned savedOptions = target->Options();
  // The options are read before the view is pushed and changed, so that the guard below has the
  // caller's values to put back.
  target->PushView();
  struct TRestore {
    TStaticSet* target;
    unsigned options;
    bool constraintsOff;
    // Runs on a normal return and on an exception alike. Errors of PopView are swallowed, because
    // an exception leaving a destructor while another is in flight would end the process.
    ~TRestore() {
      if (constraintsOff) target->SetOptions(options);
      try {
        target->PopView();
      } catch (...) {
      }
    }
  } restore{target, savedOptions, (flags & lbmConstraintsOff) != 0};
  // Clears only the one bit and keeps the rest: options of 35 become 3.
  if (flags & lbmConstraintsOff) target->SetOptions(savedOptions & ~kOptionConstraintsLayerBufferMerge);
  target->ResetView(vrAll);
  // FindKey below takes its values in the order of this index, so the index and the key values
  // must list the fields alike. With no key the index is empty and FindKey is not called.
  target->SetIndexFieldNames(index);

  // Opens an edit only when none is open, so that changed keys and changed fields of one record
  // end in a single Post.
  auto editTarget = [&]() {
    if (target->State() != TDataSetState::dsEdit && target->State() != TDataSetState::dsInsert) target->Edit();
  };

  // 7. The walk.
  data_->PushView();
  struct TPop {
    TStaticSet* ds;
    // Declared after the target's guard, so it is destroyed first: the buffer's view goes back
    // before the target's.
    ~TPop() {
      try {
        ds->PopView();
      } catch (...) {
      }
    }
  } popBuffer{data_.get()};
  data_->ResetView(vrAll);

  for (data_->First(); !data_->Eof(); data_->Next()) {
    // Kept outside the try block so that the handler can still name the record by the keys
    // gathered so far.
    std::vector<Variant> keyValues;
    try {
      // A missing or null delete flag means an ordinary record.
      const bool marked = deleteField_ && !deleteField_->IsNull() && deleteField_->AsInteger() != 0;
      // a.
      if (marked) {
        // A marked record is skipped when deleting is off; it must not fall through and be taken
        // for an update or an insert.
        if (!canDelete) continue;
        // Only marked records with the source flag at 1 go on to the lookup, and the others are
        // dropped silently. One that has the flag but no key to find it by is an error, not a
        // skip.
        const bool isSrc = isSrcField_ && !isSrcField_->IsNull() && isSrcField_->AsInteger() == 1;
        if (isSrc && !hasKey)
          throw Exception(
              "В слое отсутствует натуральный ключ, удаление записи произвести невозможно. Используйте сопоставление "
              "по ID.");
        if (!isSrc) continue;
      }
      // b. Lookup.
      bool found = false;
      // When the lookup is left out, found stays false and an unmarked record goes straight to the
      // insert branch.
      if (hasKey && (!deletedOnly || marked)) {
        bool bySourceKeys = false;
        // A record whose key was edited in the buffer no longer matches by its current key, so the
        // original key is fetched through its source ID. If the key was 5 and is now 7, the target
        // is searched for 5 and then gets 7.
        if (!byId && !(flags & lbmNoSourceKeys) && hasSourceKeyMap_ && srcIdField_ && !srcIdField_->IsNull()) {
          auto it = sourceKeys_.find(srcIdField_->AsString());
          if (it != sourceKeys_.end()) {
            bySourceKeys = true;
            const Variant& original = it->second;
            std::vector<Variant> ov;
            for (int i = original.ArrayLow(); i <= original.ArrayHigh(); ++i) ov.push_back(original.At(i));
            keyValues = ov;
            found = target->FindKey(ov);
            if (found && canUpdate) {
              for (std::size_t k = 0; k < keyNames_.size(); ++k) {
                TField* tk = target->FieldByName(keyNames_[k]);
                Variant now = keyFields_[k] ? keyFields_[k]->Value() : Variant();
                if (tk->Value() == now) continue;
                // A key field that may not be changed keeps its old value; the other keys are
                // still written.
                if (rights && !rights->CanModify(keyNames_[k])) continue;
                editTarget();
                tk->SetValue(now);
              }
              // The keys as they are now name the record in errors.
              keyValues.clear();
              for (std::size_t k = 0; k < keyNames_.size(); ++k)
                keyValues.push_back(keyFields_[k] ? keyFields_[k]->Value() : Variant());
            }
          }
        }
        if (!bySourceKeys) {
          if (byId) {
            keyValues = {idField_->Value()};
            found = target->FindKey(keyValues);
          } else {
            bool isNew = false;
            for (std::size_t k = 0; k < keyNames_.size(); ++k) {
              Variant v = keyFields_[k] ? keyFields_[k]->Value() : Variant();
              // The default is applied before the blank test for numbered keys, so a numbered key
              // that has a default is looked up and does not make the record new.
              if (IsBlankLayerBufferMerge(v) && !keyDefaults_[k].empty()) v = Variant(keyDefaults_[k]);
              if (IsBlankLayerBufferMerge(v) && numberKeys[k]) isNew = true;
              keyValues.push_back(v);
            }
            // The search is skipped for a new record; otherwise a blank number could match an
            // existing target record that is blank too.
            found = !isNew && target->FindKey(keyValues);
          }
        }
      }

      if (found) {
        // c.
        if (marked) {
          // Without the right to delete, the record stays in the target and no error is raised.
          if (!rights || rights->CanDelete()) {
            // The key update above may have opened an edit on this record, so it is closed before
            // the delete.
            if (target->State() == TDataSetState::dsEdit || target->State() == TDataSetState::dsInsert)
              target->Post();
            target->Delete();
          }
          continue;
        }
        if (!canUpdate) {
          if (target->State() == TDataSetState::dsEdit) target->Post();
          continue;
        }
        // Opens the edit even when no field differs, so the found record is posted in any case.
        if (flags & lbmEditFound) editTarget();
        for (const TFieldPair& p : pairs) {
          Variant bv = p.source->Value();
          Variant tv = p.target->Value();
          bool change = false;
          if (IsBlankLayerBufferMerge(bv)) {
            // A blank in the buffer normally leaves the target's value alone. It erases only for
            // fields that FieldClears accepts, and only when there is something to erase.
            change = FieldClears(p.source->FieldName()) && !IsBlankLayerBufferMerge(tv);
          } else if (IsBlankLayerBufferMerge(tv)) {
            change = true;
          } else if (IsFloat(p.source)) {
            // Rounding noise must not count as a change: 0.1 + 0.2 against 0.3 differs by far less
            // than 1e-7 and leaves the record alone, while 1.0 against 1.001 is written.
            change = std::fabs(bv.AsDouble() - tv.AsDouble()) > 1e-7;
          } else {
            change = !(bv == tv);
          }
          if (!change) continue;
          // The right is asked only for a value that really differs; a refused field is skipped
          // and the others go on.
          if (rights && !rights->CanModify(p.target->FieldName())) continue;
          editTarget();
          p.target->SetValue(IsBlankLayerBufferMerge(bv) ? Variant::Null() : bv);
        }
        // No edit was opened if nothing differed, and then an unchanged record is not posted.
        if (target->State() == TDataSetState::dsEdit || target->State() == TDataSetState::dsInsert) target->Post();
      } else {
        // d.
        if (marked) throw Exception("Не найдена запись для удаления");
        // An unmatched record that may not be inserted is passed over without an error.
        if (!canInsert || (rights && !rights->CanInsert())) continue;
        target->Append();
        if (!byId) {
          // Uses the values of the lookup, so a default that stood in for a blank key is also what
          // gets stored.
          for (std::size_t k = 0; k < keyNames_.size() && k < keyValues.size(); ++k)
            if (!IsBlankLayerBufferMerge(keyValues[k])) target->FieldByName(keyNames_[k])->SetValue(keyValues[k]);
          // No lookup was made for this record, so its keys come straight from the buffer, without
          // defaults.
          if (keyValues.empty())
            for (std::size_t k = 0; k < keyNames_.size(); ++k)
              if (keyFields_[k] && !keyFields_[k]->IsNull())
                target->FieldByName(keyNames_[k])->SetValue(keyFields_[k]->Value());
        } else if (updatable && updatable->Contains("ID") && idField_ && !idField_->IsNull()) {
          // The buffer's ID is carried over only when the list of updatable fields names ID
          // itself; "*" alone is not enough.
          target->FieldByName("ID")->SetValue(idField_->Value());
        }
        // Blank values are left out so that the new record keeps what Append gave it; only fields
        // that FieldClears accepts are set to null explicitly.
        for (const TFieldPair& p : pairs) {
          Variant bv = p.source->Value();
          if (!IsBlankLayerBufferMerge(bv))
            p.target->SetValue(bv);
          else if (FieldClears(p.source->FieldName()))
            p.target->SetValue(Variant::Null());
        }
        target->Post();
      }
    } catch (const Exception& e) {
      // 8. The record that failed is named; neither dataset keeps a pending
      // edit (the target's half-written record is cancelled).
      if (data_->State() == TDataSetState::dsEdit || data_->State() == TDataSetState::dsInsert) data_->Cancel();
      if (target->State() == TDataSetState::dsEdit || target->State() == TDataSetState::dsInsert) target->Cancel();
      throw Exception(std::string("TLayerBuffer::GroupDataFromBuffer: ошибка при загрузке данных буфера в слой. ") +
                      "\r\n" + e.what() + "\r\n\r\n" + "Запись: " + recordText(keyValues));
    }
  }
}

// --- Internal grouping of a layer --------------------------------------------------------------

void PerformLayerGroupDataInternal(const Ptr<ILayer>& layer, const std::string& mapping) {
  // Groups the layer's records in place. A work set computes the groups, each under the smallest
  // ID of its members, and the buffer takes over those results and marks the remaining records for
  // deletion. If records 1 and 3 form one group and 2 another, 1 and 2 survive and 3 is deleted by
  // the final merge.
  if (!layer || !layer->GetData()) throw EIllegalArgumentException("", "PerformLayerGroupDataInternal", "нет слоя");
  TStaticSet* layerData = layer->GetData();
  // 1.
  auto buffer = Make<TLayerBuffer>(layer, 0);
  // 2. Targets of the mapping are written even when they are system fields.
  TNameList& system = buffer->SystemFieldList();
  // Counts down because RemoveAt shifts the later entries.
  for (int i = system.Count(); i-- > 0;)
    if (mapping.find(system.At(i) + "=") != std::string::npos) system.RemoveAt(i);
  // 3.
  std::string m = mapping;
  {
    // Case-insensitive replacement of the placeholder.
    std::string lower = m;
    // Lowering byte by byte keeps the length, so a position found in the lowered copy is valid in
    // the mapping too. With keys "A,B" the text "keys=%LayerNKFields%" becomes "keys=A,B".
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string ph = "%layernkfields%";
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; (at = lower.find(ph, pos)) != std::string::npos; pos = at + ph.size())
      out += m.substr(pos, at - pos) + buffer->GetKeys();
    out += m.substr(pos);
    m = out;
  }
  // 4.
  TStaticSet* bds = buffer->GetStaticSet();
  // The marker field is added while the dataset is closed, and before the work set copies the
  // fields, so both sets have it.
  bds->Close();
  TField* minId = AddFieldToDataSet<TIntegerField>(*bds, "__minID__");
  bds->Open();
  (void)minId;
  // 5. Every record must have an ID of its own.
  auto w = Make<TStaticSet>();
  w->AssignFields(*bds);
  for (int i = 0; i < w->FieldCount(); ++i) {
    // The work set holds partly filled rows, such as just an ID and a count, so required and
    // read-only are switched off.
    w->Fields(i)->SetRequired(false);
    w->Fields(i)->SetReadOnly(false);
  }
  w->Open();
  {
    layerData->PushView();
    struct TPop {
      TStaticSet* ds;
      ~TPop() {
        try {
          ds->PopView();
        } catch (...) {
        }
      }
    } pop{layerData};
    layerData->ResetView(vrAll);
    w->GroupData(layerData, "keys=ID; default=false; ID=ID; __minID__=count(ID);");
    // Here the marker field serves as a counter: two records with ID 7 give one row with 2, which
    // the filter shows. The final merge by ID relies on each ID being unique and filled.
    w->SetFilter("(__minID__>1) or (ID is NULL)");
    w->SetFiltered(true);
    const bool bad = w->RecordCount() > 0;
    w->SetFiltered(false);
    if (bad)
      throw Exception(
          "ILayerBuffer: В переданных данных есть записи с повторяющимися или незаполненными ID. Внутренняя "
          "группировка невозможна");
    // The same work set is used again for the real grouping, so the rows of the check must go
    // first.
    w->EmptyDataSet();
    // 6.
    w->GroupData(layerData, m + "; ID=min(ID);");
    // 7.
    bds->GroupData(layerData, "keys=*; default=true; insert=true; __IsSrc__=1;");
  }
  // 8.
  bds->GroupData(w.get(), "keys=ID; default=true; __minID__=1;");
  // 9.
  bds->SetFilter("__minID__<>1 or __minID__ is NULL");
  // Shows only the records that did not receive the marker 1 from a group, so the delete flag is
  // set on just those. The NULL test is needed because comparing NULL with <> does not give true.
  bds->SetFiltered(true);
  bds->GroupData(nullptr, "_DeleteRecord_=1");
  bds->SetFiltered(false);
  bds->SetFilter("");
  // 10.
  buffer->GroupDataFromBuffer(layer, lbmById);
}

}  // namespace vt
