/*
 * Ties a reference field to the handbook layer its values point into. NewReferenceHandbookLink
 * reads the fields description and builds the pairs of owner field and handbook field; the link
 * then opens the handbook through the owner's entity manager when it is first needed. Both layers
 * are held by stubs, so each use asks the stub for the layer again and copes with its absence.
 * LocateForStoredFields carries the key values of the owner's current record over to the
 * handbook's cursor.
 */
#include "lib/layer/ReferenceLink.h"

#include "lib/layer/LayerDescriptionItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
constexpr int kReferenceFieldType = 13;
constexpr int kRoleNotStored = 4;
}  // namespace

TReferenceHandbookLink::TReferenceHandbookLink(ILayer& owner, std::string fieldName, std::string alias,
                                               std::vector<THandbookFieldPair> pairs)
    : owner_(owner.GetLayerStub()), fieldName_(std::move(fieldName)), alias_(std::move(alias)), pairs_(std::move(pairs)) {}

void TReferenceHandbookLink::DoFinalize() {
  owner_.reset();
  source_.reset();
  TBaseObject::DoFinalize();
}

Ptr<ILayer> TReferenceHandbookLink::GetSourceLayer() {
  // A stub that no longer gives a layer counts as no cache, and the handbook is opened again.
  if (Ptr<ILayer> cached = source_ ? source_->GetLayer() : nullptr) return cached;
  Ptr<ILayer> owner = owner_ ? owner_->GetLayer() : nullptr;
  if (!owner)
    throw Exception("TReferenceHandbookLink.GetSourceLayer: слой поля " + fieldName_ + " уже уничтожен");
  Ptr<ILayersEntityManager> entities = owner->GetEntityManager();
  if (!entities)
    throw Exception("TReferenceHandbookLink.GetSourceLayer: у слоя " + owner->GetAlias() +
                    " нет менеджера сущностей, справочник " + alias_ + " не открыть");
  Ptr<ILayer> source = entities->GetCachedData(alias_, Variant::Null());
  if (!source)
    throw Exception("TReferenceHandbookLink.GetSourceLayer: справочник " + alias_ + " поля " + fieldName_ +
                    " слоя " + owner->GetAlias() + " не открыт");
  source_ = source->GetLayerStub();
  return source;
}

void TReferenceHandbookLink::Refresh() {
  // Dropped even when the owner is gone; otherwise GetSourceLayer could go on answering the old
  // handbook layer.
  source_.reset();
  Ptr<ILayer> owner = owner_ ? owner_->GetLayer() : nullptr;
  if (Ptr<ILayersEntityManager> entities = owner ? owner->GetEntityManager() : nullptr) entities->RefreshCache(alias_);
}

bool TReferenceHandbookLink::LocateForStoredFields() {
  Ptr<ILayer> owner = owner_ ? owner_->GetLayer() : nullptr;
  TStaticSet* data = owner ? owner->GetData() : nullptr;
  if (!data || !data->Active()) return false;
  std::vector<const THandbookFieldPair*> keys;
  std::vector<Variant> values;
  // Stays true when no key pair has a field in the owner's data, so that case also ends in false
  // before the handbook is opened.
  bool allNull = true;
  for (const THandbookFieldPair& pair : pairs_) {
    if (!pair.Key) continue;
    TField* field = data->FindField(pair.DataField);
    // A key field the owner's data lacks is left out of the search rather than raising, unlike a
    // missing handbook field below.
    if (!field) continue;
    const Variant value = field->Value();
    // One filled value is enough to search; the null ones beside it still take part as values.
    if (!value.IsNull() && !value.IsClear()) allNull = false;
    keys.push_back(&pair);
    values.push_back(value);
  }
  if (allNull) return false;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* handbook = source->GetData();
  if (!handbook || !handbook->Active()) return false;
  // Names and values run in parallel: pairs onto ID and Код give "ID;Код" with two values in that
  // order.
  std::string names;
  for (const THandbookFieldPair* pair : keys) {
    if (!handbook->FindField(pair->HandbookField))
      throw Exception("TReferenceHandbookLink.LocateForStoredFields: в справочнике " + alias_ + " нет поля " +
                      pair->HandbookField + " (связь поля " + pair->DataField + ")");
    if (!names.empty()) names += ";";
    names += pair->HandbookField;
  }
  return handbook->Locate(names, values, loCaseInsensitive);
}

Ptr<TReferenceHandbookLink> NewReferenceHandbookLink(ILayer& owner, const std::string& fieldName) {
  Ptr<ILayerDescription> description = owner.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Find comes first because the getters that follow read the field it found.
  if (!fields || !fields->Find(fieldName) || fields->GetFieldType() != kReferenceFieldType) return nullptr;
  const std::string name = fields->GetFieldName();
  const std::string alias = Trim(fields->GetSubTypeName());
  if (alias.empty()) throw Exception("Не определен слой-источник для разыменовки поля " + name);
  std::vector<THandbookFieldPair> pairs;
  // The reference field holds the handbook field its linked name gives.
  const std::string own = Trim(fields->GetLinkedName());
  // The reference field's own pair is always a key and stands first.
  pairs.push_back({name, own.empty() ? std::string("ID") : own, true});
  Ptr<IList> linked = fields->GetLinkedFieldList(name);
  for (int i = 0; linked && i < linked->Count(); ++i) {
    auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
    // A field without a linked name has no counterpart in the handbook, and the reference itself
    // already has its pair.
    if (!entry || Trim(entry->GetLinkedName()).empty() || SameText(entry->GetFieldName(), name)) continue;
    // A field of role 4 keeps its pair for GetFieldsInfo but takes no part in locating the record.
    pairs.push_back({entry->GetFieldName(), Trim(entry->GetLinkedName()), entry->GetFieldRole() != kRoleNotStored});
  }
  return Make<TReferenceHandbookLink>(owner, name, alias, std::move(pairs));
}

}  // namespace vt
