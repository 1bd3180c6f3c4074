/*
 * Puts a user's edits and deletions through the layer's checks before they reach its dataset. A
 * script's entity is followed from its adapter to the list, the layer and the record, and the
 * value then goes through WriteUserRecord, which checks all fields before it writes one. A
 * deletion asks CheckUserRecordDelete and then goes to DeleteEntity. The checks speak of the
 * layer's current record, so the cursor must stand on the right one first. A refusal is an
 * exception whose text the lock hook may supply.
 */
#include "lib/layer/UserEdits.h"

#include <atomic>

#include "lib/foundation/EntityLists.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

// Null until a hook is installed; atomic, so that installing it while another thread composes a
// refusal is no data race.
std::atomic<TUserLockRefusal> userLockRefusal{nullptr};

// The user lock's message for the current record, else the given one.
std::string RefusalText(ILayer& layer, const std::string& field, const std::string& otherwise) {
  // Loaded once, so that the pointer tested is also the pointer called.
  const TUserLockRefusal refusal = userLockRefusal.load();
  const std::string text = refusal ? refusal(layer, field) : std::string();
  return text.empty() ? otherwise : text;
}

}  // namespace

void SetUserLockRefusal(TUserLockRefusal refusal) { userLockRefusal.store(refusal); }

// Key fields that are null or absent from the data are skipped and the others are joined as "A,
// B". When they give no text the title becomes, say, "ID 15", or stays empty without an ID column.
// The walk leaves the cursor of the fields description at its end.
std::string RecordTitle(ILayer& layer) {
  std::string title;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet& data = *layer.GetData();
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (fields->GetFieldRole() != 1) continue;
      TField* f = data.FindField(fields->GetFieldName());
      if (!f || f->IsNull()) continue;
      title += (title.empty() ? "" : ", ") + f->DisplayText();
    }
  if (title.empty())
    if (TField* id = data.FindField("ID")) title = "ID " + id->AsString();
  return title;
}

namespace {

// The layer's own question about the field on its current record, as a
// grid asks it before an edit (a record locked by a user, a version shown
// read-only).
void checkRecordFieldChange(ILayer& layer, const std::string& alias, TField& field) {
  // Only a TLayer can be asked; any other ILayer passes this check.
  if (auto* asked = dynamic_cast<TLayer*>(&layer); asked && !asked->CanModifyField(field.FieldName(), true))
    throw Exception(RefusalText(layer, field.FieldName(),
                                "запись " + RecordTitle(layer) + " слоя " + alias + ": поле " + field.FieldName() +
                                    " изменять нельзя"));
}

}  // namespace

void CheckUserFieldChange(ILayer& layer, const std::string& alias, TField& field) {
  // This test comes first, so a system field is refused with its own message and the lock hook is
  // not consulted.
  CheckSettableField(layer, alias, field.FieldName());
  checkRecordFieldChange(layer, alias, field);
}

void WriteUserRecord(ILayer& layer, const std::string& alias, const std::vector<std::pair<TField*, Variant>>& changes,
                     bool settableChecked) {
  // All fields are checked before the record is touched, so a refusal of the last one leaves the
  // first ones unwritten too.
  for (const auto& change : changes)
    if (settableChecked)
      checkRecordFieldChange(layer, alias, *change.first);
    else
      CheckUserFieldChange(layer, alias, *change.first);
  TStaticSet& data = *layer.GetData();
  // True when this call opens the edit itself; it then also posts or cancels it. An edit or insert
  // begun by the caller stays open on both paths, and ending it is the caller's task.
  const bool own = data.State() != TDataSetState::dsEdit && data.State() != TDataSetState::dsInsert;
  if (own) data.Edit();
  try {
    // Fields the grid shows read-only are still the layer's stored data.
    for (const auto& [field, value] : changes) SetStoredValue(*field, value);
    if (own) data.Post();
  } catch (...) {
    // The state is asked again because Post may have left edit mode before it threw.
    if (own && (data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert)) data.Cancel();
    throw;
  }
}

void CheckUserRecordDelete(ILayer& layer, const std::string& alias) {
  // A customizer that does not offer these services raises no objection, and the deletion passes.
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(layer.GetCustomizer());
  if (services && !services->CanDeleteRecords())
    throw Exception(RefusalText(layer, "", "запись " + RecordTitle(layer) + " слоя " + alias + " удалять нельзя"));
}

void SetEntityAttributeByUser(IEntity& entity, const std::string& name, const Variant& value) {
  auto* adapter = dynamic_cast<TRecordAdapter*>(&entity);
  TLayerEntityList* list = adapter ? adapter->List() : nullptr;
  ILayer* layer = list ? list->GetLayer() : nullptr;
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  // Taken for an entity that is no record adapter, for a list without a layer, and for a list over
  // a dataset other than the layer's own data.
  if (!data || list->DataSet() != data) {
    entity.Set_AttributeValue(name, value);
    return;
  }
  TField& field = *data->FieldByName(name);  // an unknown name raises naming it
  // The record is written where the layer stands on it; the cursor goes
  // back to the record it was on (a script may be walking the data).
  const bool browsing = data->State() == TDataSetState::dsBrowse;
  // During an edit or insert no position is remembered, so none is restored below.
  const TRecordBuffer was = browsing ? data->CurrentBuffer() : NoBuffer;
  if (!list->LocateEntityData(Ptr<IInterface>(static_cast<IInterface*>(&entity))))
    throw Exception("запись сущности слоя " + layer->GetAlias() + " больше не существует");
  {
    TLayerEntityList::TKeepEntities keep(*list);
    WriteUserRecord(*layer, layer->GetAlias(), {{&field, value}});
  }
  // The cursor is moved only if it left the old record and that record's buffer is still in use,
  // since the write may have changed which records exist.
  if (was != NoBuffer && data->State() == TDataSetState::dsBrowse && data->CurrentBuffer() != was &&
      data->Relation().BufferInUse(was))
    data->SetCurrentBuffer(was);
}

void DeleteEntityByUser(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias) {
  Ptr<ILayerEntityListEx> list = EntityListHolding(entity, manager, alias);
  // LocateEntityData places the layer on the entity's record, which the check needs. When no list
  // holds the entity, the call goes straight to DeleteEntity.
  if (list && list->LocateEntityData(entity))
    if (ILayer* layer = list->GetLayer()) CheckUserRecordDelete(*layer, alias);
  DeleteEntity(entity, manager, alias);
}

}  // namespace vt
