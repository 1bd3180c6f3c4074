/*
 * Presents the records of a dataset as entity objects, one kept object per record, and creates
 * entity lists by name. A list writes a process-unique handle into a column of the record and maps
 * that handle to the entity and its buffer, so a later read of the record finds the same object.
 * Before the maps are used, reconcile compares the change stamp of the record store and finalizes
 * entities whose record went away. Adapters reach their list through a shared anchor that the list
 * sets to null when it ends, so an adapter may outlive it. Layer events drop the entity of the
 * current record through the refresh controller, and the factory at the end maps suffixed names to
 * registered list classes.
 */
#include "lib/foundation/EntityLists.h"

#include <atomic>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Handles of entities: unique in the process, so that a value copied with a
// record into another dataset never names a live entity of another list.
std::atomic<std::int64_t> gNextEntityHandle{1};

// An object that does not offer IObject has nothing to finalize and is passed over.
void FinalizeObject(const Ptr<IInterface>& p) {
  if (auto o = p.as<IObject>()) o->Finalize();
}


// The cast gives the address of the complete object, so one entity reached through different
// interface bases has one key. Raw interface pointers could differ for the same object.
const void* Identity(const IInterface* p) { return p ? dynamic_cast<const void*>(p) : nullptr; }

// During an insert the new record lives in the active buffer and is not the current one yet, so
// that buffer is taken instead.
TRecordBuffer CurrentOrNew(TStaticSet* ds) {
  if (!ds) return NoBuffer;
  return ds->State() == TDataSetState::dsInsert ? ds->ActiveBuffer() : ds->CurrentBuffer();
}

// The size test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the suffix.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Text of a value compared with a text given from outside.
bool ValueMatchesText(const Variant& v, const std::string& text) {
  // Empty text stands for null: it matches a clear value, and a clear value matches no other text.
  if (text.empty()) return v.IsClear();
  if (v.IsClear()) return false;
  // Numbers are compared by value, not by spelling; text that does not parse as a number matches
  // no numeric value.
  if (v.IsNumeric()) {
    double d;
    return TryTextToFloat(text, d) && d == v.AsDouble();
  }
  if (v.type() == VarType::Boolean) {
    return (v.AsBool() && (text == "1" || SameText(text, "true"))) ||
           (!v.AsBool() && (text == "0" || SameText(text, "false")));
  }
  // Other types compare as exact text, with case significant.
  return v.AsString() == text;
}

// Answers nil without a layer, a description or a field description, so callers test the result
// before they search it.
Ptr<ILayerFieldsDescription> FieldsOf(ILayer* layer) {
  if (!layer) return nullptr;
  Ptr<ILayerDescription> d = layer->GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

}  // namespace

// Reached from FindByKeyAs and FindEntityAs after a record was found: a missing record answers
// false, while a found entity of the wrong kind raises.
void ILayerEntityList::RaiseEntityItfMissing(const char* method) {
  throw EBaseException("TLayerEntityList", method, "Запрашиваемый интерфейс не поддерживается объектом");
}

// ---------------------------------------------------------------------------
// TBaseRecordAdapter

TBaseRecordAdapter::TBaseRecordAdapter(TStaticSet* dataSet, TRecordBuffer buffer)
    : dataSet_(dataSet), buf_(buffer == NoBuffer ? CurrentOrNew(dataSet) : buffer) {}

TBaseRecordAdapter::~TBaseRecordAdapter() = default;

// Column lookup with a cache keyed by the case-folded name. A miss is not cached, so a column
// added later is still found.
TSector* TBaseRecordAdapter::FindSector(const std::string& name) {
  TStaticSet* ds = DataSet();
  if (!ds) return nullptr;
  TRelation& rel = ds->Relation();
  std::string key = FoldCase(name);
  auto it = sectors_.find(key);
  if (it != sectors_.end()) {
    // The column is trusted while it is still the one at its place.
    const CachedSector& c = it->second;
    // The stored pointer is compared with the column now at that index and is not dereferenced
    // before they agree, so a stale pointer to a removed column does no harm. The index test must
    // come first to keep the access in range.
    if (c.index < rel.SectorCount() && &rel.Sector(c.index) == c.sector) return c.sector;
    sectors_.erase(it);
  }
  // The dataset field is asked first; a column of the relation that has no field of its own is
  // found by the second lookup.
  TSector* s = nullptr;
  if (TField* f = ds->FindField(name)) s = f->Sector();
  if (!s) s = rel.FindSector(name);
  if (s) sectors_[key] = CachedSector{s->Index(), s};
  return s;
}

Variant TBaseRecordAdapter::Get_AttributeValue(const std::string& name) {
  TStaticSet* ds = DataSet();
  if (!ds) return Variant::Null();
  // With a column found, a record that is gone reads as null instead of raising. Without one, the
  // field lookup below runs before the buffer test, so an unknown name raises even when the record
  // is gone.
  if (TSector* s = FindSector(name)) {
    if (!ds->Relation().BufferInUse(buf_)) return Variant::Null();
    return s->GetBufVariant(buf_);
  }
  // A field computed on read has no column of its own.
  TField* f = ds->FieldByName(name);
  if (!ds->Relation().BufferInUse(buf_)) return Variant::Null();
  return f->GetBufValue(buf_);
}

void TBaseRecordAdapter::Set_AttributeValue(const std::string& name, const Variant& value) {
  TStaticSet* ds = DataSet();
  // Writing is stricter than reading: a missing dataset or a freed record raises, since the value
  // would have nowhere to go.
  if (!ds || !ds->Relation().BufferInUse(buf_))
    throw EIllegalArgumentException(this, "Set_AttributeValue", "запись сущности больше не существует");
  TSector* s = FindSector(name);
  if (!s) {
    ds->FieldByName(name);  // raises naming an unknown field
    throw EIllegalArgumentException(this, "Set_AttributeValue", "поле \"" + name + "\" вычисляется и не записывается");
  }
  s->SetBufVariant(buf_, value);
}

bool TBaseRecordAdapter::IsNull(const std::string& name) {
  TStaticSet* ds = DataSet();
  // A record that is gone counts as null for every name, known or not.
  if (!ds || !ds->Relation().BufferInUse(buf_)) return true;
  if (TSector* s = FindSector(name)) return s->BufIsNull(buf_);
  // A computed field has no column to test, so its value is calculated and checked.
  return Get_AttributeValue(name).IsClear();
}

bool TBaseRecordAdapter::HasAttribute(const std::string& name) {
  TStaticSet* ds = DataSet();
  return ds && ds->FindField(name) != nullptr;
}

int TBaseRecordAdapter::MapPropName(const std::string& name) {
  TStaticSet* ds = DataSet();
  if (ds) {
    if (TField* f = ds->FindField(name)) return f->Index();
  }
  return TBaseObject::MapPropName(name);
}

Variant TBaseRecordAdapter::Get_PropValue(const std::string& name) {
  // A dataset field hides an object property of the same name. HasAttribute looks at fields, so a
  // column without a field goes on to the base class.
  if (HasAttribute(name)) return Get_AttributeValue(name);
  return TBaseObject::Get_PropValue(name);
}

void TBaseRecordAdapter::Set_PropValue(const std::string& name, const Variant& value) {
  if (HasAttribute(name)) return Set_AttributeValue(name, value);
  TBaseObject::Set_PropValue(name, value);
}

void TBaseRecordAdapter::DoFinalize() { sectors_.clear(); }

// ---------------------------------------------------------------------------
// TRecordAdapter

TRecordAdapter::TRecordAdapter(TLayerEntityList* list, TRecordBuffer buffer)
    : TBaseRecordAdapter(list ? list->DataSet() : nullptr, buffer), anchor_(list ? list->Anchor() : nullptr) {}

// No anchor is set here, which makes DataSet fall back to the dataset pointer given.
TRecordAdapter::TRecordAdapter(TStaticSet* dataSet, TRecordBuffer buffer) : TBaseRecordAdapter(dataSet, buffer) {}

TStaticSet* TRecordAdapter::DataSet() const {
  // With an anchor, the dataset is taken from the live list. Once the list has set the anchor to
  // null the answer is nil, and the accessors treat the record as gone.
  if (!anchor_) return TBaseRecordAdapter::DataSet();
  TLayerEntityList* l = *anchor_;
  return l ? l->DataSet() : nullptr;
}

Variant TRecordAdapter::Get_AttributeValue(const std::string& name) {
  Variant v = TBaseRecordAdapter::Get_AttributeValue(name);
  // A stored value is returned as it is. A null goes on to the detail lookup, which needs a layer
  // over layer data, an "ID" field and the field type tested below; otherwise the null itself is
  // the answer.
  if (!v.IsNull()) return v;
  TLayerEntityList* l = List();
  ILayer* layer = l ? l->GetLayer() : nullptr;
  if (!layer || !layer->FromLayerData() || !HasAttribute("ID")) return v;
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer);
  if (!fields || !fields->Find(name) || fields->GetFieldType() != 14) return v;
  TStaticSet* ds = DataSet();
  // The dataset is put on this entity's record before the detail is requested, so reading such an
  // attribute can move the current record. The base class getter is named explicitly to read the
  // stored "ID" without entering this override again.
  if (!ds->Locate("ID", TBaseRecordAdapter::Get_AttributeValue("ID"))) return v;
  Ptr<ILayer> detail = layer->GetDetail(name);
  if (!detail) return v;
  // A detail that offers IImplementator is answered by its implementator, any other by the layer
  // itself.
  if (auto face = detail.as<IImplementator>()) return face->GetImplementator();
  return Variant(static_cast<IInterface*>(detail.get()));
}

ILayer* TRecordAdapter::Get_SourceObject() {
  TLayerEntityList* l = List();
  if (!l) return nullptr;
  // LocateEntityData knows the entities kept by the list. An adapter made by CreateRecordAdapter
  // is not among them, so the dataset is then positioned directly by the buffer.
  if (!l->LocateEntityData(Ptr<IInterface>(static_cast<IEntity*>(this)))) {
    TStaticSet* ds = l->DataSet();
    if (ds && ds->Active()) {
      ds->CheckBrowseMode();
      ds->SetCurrentBuffer(GetRecordBuffer());
    }
  }
  return l->GetLayer();
}

std::string TRecordAdapter::ToString() {
  TLayerEntityList* l = List();
  ILayer* layer = l ? l->GetLayer() : nullptr;
  if (!layer) return TBaseRecordAdapter::ToString();
  Ptr<ILayerDescription> desc = layer->GetDescription();
  TStaticSet* ds = l->DataSet();
  if (!desc || !ds) return TBaseRecordAdapter::ToString();
  // The text describes this entity's record: the layer is put on it first.
  Get_SourceObject();
  Ptr<ILayerFieldsDescription> fields = desc->GetFieldsDescription();
  std::string text;
  // Builds "label=value" pairs from the natural key fields, in the order of the key list. Two
  // fields labelled A and B with values 5 and x give "A=5,B=x," and, after the last comma is cut,
  // "A=5,B=x".
  for (const std::string& raw : CommaTextToStrings(desc->GetNaturalKeyStoreList())) {
    std::string name = Trim(raw);
    if (name.empty()) continue;
    // Find selects the field that GetFieldType then reports on, so the two calls must stay in this
    // order.
    bool reference = fields && fields->Find(name) && fields->GetFieldType() == 13;
    if (reference) {
      Ptr<ILayerCustomizer> c = layer->GetCustomizer();
      Ptr<ILinkedFieldKeyText> info = c ? Query<ILinkedFieldKeyText>(c->GetLinkedFieldInfo(name)) : nullptr;
      // A reference field without linked-field information raises, because its part of the key
      // text could not be built.
      if (!info)
        throw Exception(
            "TRecordAdapter.ToString->GetMappingKeysValuesDerefernce: в Layer.Customizer.GetLinkedFieldInfo "
            "требуется TLinkedFieldInfo");
      text += info->GetMappingKeysValuesText(*ds) + ",";
    } else {
      TField* f = ds->FieldByName(name);
      std::string shown = f->DisplayText();
      // The search restarts from the beginning after each cut, so a pair formed by joining the
      // remains goes too: "a@@@@b" ends as "ab", while "@@@" leaves a single "@".
      for (std::size_t p; (p = shown.find("@@")) != std::string::npos;) shown.erase(p, 2);
      text += f->DisplayLabel() + "=" + shown + ",";
    }
  }
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

Ptr<IList> TRecordAdapter::GetDetail(const std::string& detailAlias, const std::string& linkField,
                                     const std::string& key) {
  // Answers nil when there is no list, manager or detail list, which differs from the empty list
  // given when no record matches. The key is compared as text by MatchList.
  TLayerEntityList* l = List();
  Ptr<ILayersEntityManager> m = l ? l->GetManager() : nullptr;
  if (!m) return nullptr;
  Ptr<ILayerEntityListEx> detail = m->GetEntities(detailAlias);
  return detail ? detail->MatchList(linkField, key) : nullptr;
}

// The count does not fall back, so after the first change in the detail list this stays true for
// the life of that list. Without a manager the answer is false.
bool TRecordAdapter::DetailChanged(const std::string& detailAlias) {
  TLayerEntityList* l = List();
  Ptr<ILayersEntityManager> m = l ? l->GetManager() : nullptr;
  if (!m) return false;
  Ptr<ILayerEntityListEx> detail = m->GetEntities(detailAlias);
  return detail && detail->DataChangesCount() > 0;
}

// ---------------------------------------------------------------------------
// TLayerEntityList

TLayerEntityList::TLayerEntityList(ILayer* layer)
    : layer_(layer), anchor_(std::make_shared<TLayerEntityList*>(this)) {
  if (!layer_) throw EIllegalArgumentException("TLayerEntityList", "Create", "Layer = nil");
  dataSet_ = layer_->GetData();
  if (!dataSet_) throw EIllegalArgumentException("TLayerEntityList", "Create", "у слоя нет набора данных");
  // Looks the handle column up ahead of use. A dataset without it is accepted here; the error
  // comes when an entity has to be kept.
  EntitySector();
  // The controller must exist before connect, which hands it to the layer.
  refresh_ = Make<TRefreshRecordInEntityList>(this);
  connect();
}

TLayerEntityList::TLayerEntityList(TStaticSet* dataSet)
    : dataSet_(dataSet), anchor_(std::make_shared<TLayerEntityList*>(this)) {
  if (!dataSet_) throw EIllegalArgumentException("TLayerEntityList", "Create", "DataSet = nil");
  EntitySector();
  // There is no layer whose events could be followed, so connect is not called for a bare dataset.
  refresh_ = Make<TRefreshRecordInEntityList>(this);
}

TLayerEntityList::~TLayerEntityList() {
  *anchor_ = nullptr;
  // The layer may still hold the controller; once detached it no longer calls into this list.
  if (refresh_) refresh_->Detach();
  // The dataset may be gone already: the entities are let go untouched.
  for (auto& [h, held] : handles_) FinalizeObject(Ptr<IInterface>(held.entity));
}

void TLayerEntityList::Init() {
  // The flag is set before InitSectors runs, so a list call made from inside that method does not
  // start it again.
  if (inited_) return;
  inited_ = true;
  InitSectors(LayerAlias());
}

// Initialization waits for the first use because InitSectors is virtual: called from the
// constructor, it would not reach the subclass.
void TLayerEntityList::ensureInit() {
  if (!inited_) Init();
}

std::string TLayerEntityList::LayerAlias() { return layer_ ? layer_->GetAlias() : std::string(); }

// The base list needs no columns or index of its own; subclasses set theirs here.
void TLayerEntityList::InitSectors(const std::string&) {}

TSector* TLayerEntityList::EntitySector() {
  if (!dataSet_) return nullptr;
  TRelation& rel = dataSet_->Relation();
  // The same check as in FindSector: the remembered column counts while it is still the one at its
  // index, and is looked up again otherwise.
  if (entitySector_ && entitySectorIndex_ < rel.SectorCount() && &rel.Sector(entitySectorIndex_) == entitySector_)
    return entitySector_;
  entitySector_ = nullptr;
  if (TField* f = dataSet_->FindField(kEntityIndexField)) entitySector_ = f->Sector();
  if (!entitySector_) entitySector_ = rel.FindSector(kEntityIndexField);
  entitySectorIndex_ = entitySector_ ? entitySector_->Index() : -1;
  return entitySector_;
}

void TLayerEntityList::connect() {
  // A repeated call does nothing, so the controller is not connected twice to the same event.
  if (!layer_ || connected_) return;
  Ptr<IController> c(refresh_.get());
  layer_->ConnectController(kBeforeAcceptChangesEvent, c);
  layer_->ConnectController(kBeforeDeleteRecordEvent, c);
  connected_ = true;
}

void TLayerEntityList::disconnect() {
  if (!layer_ || !connected_) return;
  connected_ = false;
  Ptr<IController> c(refresh_.get());
  layer_->DisconnectController(kBeforeAcceptChangesEvent, c);
  layer_->DisconnectController(kBeforeDeleteRecordEvent, c);
}

Ptr<IController> TLayerEntityList::RefreshController() { return Ptr<IController>(refresh_.get()); }

// An entity stays valid while its buffer is in use, the column there still holds its handle and
// the record is not deleted. The handle test catches reuse: if buffer 5 was freed and given to
// another record, it no longer holds handle 12, and entity 12 is stale.
bool TLayerEntityList::heldValid(std::int64_t handle, const Held& h) {
  TSector* s = EntitySector();
  if (!s || !dataSet_->Relation().BufferInUse(h.buffer)) return false;
  if (s->BufIsNull(h.buffer) || s->GetBufInt64(h.buffer) != handle) return false;
  return dataSet_->UpdateStatusOf(h.buffer) != usDeleted;
}

// Entities whose record went away (freed, deleted, its values restored by a
// cancel) are finalized and dropped. Runs when the record store changed
// since the last look.
void TLayerEntityList::reconcile() {
  if (!dataSet_) return;
  TRelation& rel = dataSet_->Relation();
  // An unchanged stamp means no record moved since the last look, which spares a pass over all
  // kept entities on each access.
  if (stampValid_ && rel.ChangeStamp() == stamp_) return;
  // Stale handles are gathered first because release erases from the map being walked.
  std::vector<std::int64_t> stale;
  for (auto& [h, held] : handles_)
    if (!heldValid(h, held)) stale.push_back(h);
  // The column is left alone: the buffer may already belong to another record.
  for (std::int64_t h : stale) release(h, false);
  stamp_ = rel.ChangeStamp();
  stampValid_ = true;
}

void TLayerEntityList::release(std::int64_t handle, bool clearColumn) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  // The entry is moved out and both maps are cleaned before the entity is finalized, so the
  // reference stays alive to the end and a call back into the list no longer finds the entity.
  Held held = std::move(it->second);
  handles_.erase(it);
  byIdentity_.erase(Identity(held.entity.get()));
  if (clearColumn) {
    TSector* s = EntitySector();
    // The column is cleared only while it still carries this handle, so the handle of another
    // entity is not wiped.
    if (s && dataSet_->Relation().BufferInUse(held.buffer) && !s->BufIsNull(held.buffer) &&
        s->GetBufInt64(held.buffer) == handle)
      s->BufClear(held.buffer);
  }
  FinalizeObject(Ptr<IInterface>(held.entity));
}

void TLayerEntityList::releaseAll() {
  // The handles are copied because each release changes the map.
  std::vector<std::int64_t> all;
  all.reserve(handles_.size());
  for (auto& [h, held] : handles_) all.push_back(h);
  for (std::int64_t h : all) release(h, true);
}

TRecordBuffer TLayerEntityList::currentRecord() const { return CurrentOrNew(dataSet_); }

// Subclasses override this to give their own entity class; the kept and the unkept adapters are
// both made through it.
Ptr<IEntity> TLayerEntityList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TRecordAdapter>(this, buffer);
}

Ptr<IEntity> TLayerEntityList::CreateRecordAdapter(TRecordBuffer buffer) {
  ensureInit();
  return NewRecordAdapter(buffer);
}

Ptr<IEntity> TLayerEntityList::keep(TRecordBuffer buffer) {
  // The column is required before anything is made: without it the entity could not be found again
  // from its record.
  TSector* s = EntitySector();
  if (!s) throw EIllegalArgumentException(this, "GetCurrent", std::string("в наборе данных нет поля ") + kEntityIndexField);
  Ptr<IEntity> e = NewRecordAdapter(buffer);
  if (!e) return nullptr;
  std::int64_t h = gNextEntityHandle.fetch_add(1);
  handles_[h] = Held{e, buffer};
  byIdentity_[Identity(e.get())] = h;
  // The handle in the record is what later leads FindRecordEntity back to this entity.
  s->SetBufInteger(buffer, h);
  // The edit copy of the record carries the handle back on Post.
  if (dataSet_->State() == TDataSetState::dsEdit && dataSet_->CurrentBuffer() == buffer)
    s->SetBufInteger(dataSet_->ActiveBuffer(), h);
  // Writing the handle can change the stamp. Taking it again keeps this write from causing a
  // needless reconcile; EntityOf has already reconciled through FindRecordEntity.
  stamp_ = dataSet_->Relation().ChangeStamp();
  return e;
}

Ptr<IEntity> TLayerEntityList::FindRecordEntity(TRecordBuffer buffer) {
  ensureInit();
  reconcile();
  TSector* s = EntitySector();
  if (!s || !dataSet_->Relation().BufferInUse(buffer) || s->BufIsNull(buffer)) return nullptr;
  auto it = handles_.find(s->GetBufInt64(buffer));
  // A copied record carries the handle of its source. If handle 7 belongs to buffer 3 and the copy
  // sits in buffer 9, the buffers differ and the copy gets nil, so EntityOf then makes it an
  // entity of its own.
  if (it == handles_.end() || it->second.buffer != buffer) return nullptr;
  return it->second.entity;
}

// Finds the kept entity or makes one; a buffer no longer in use gives nil and no new entity.
Ptr<IEntity> TLayerEntityList::EntityOf(TRecordBuffer buffer) {
  if (Ptr<IEntity> e = FindRecordEntity(buffer)) return e;
  if (!dataSet_->Relation().BufferInUse(buffer)) return nullptr;
  return keep(buffer);
}

Ptr<IEntity> TLayerEntityList::GetCurrent() {
  ensureInit();
  TRecordBuffer b = currentRecord();
  // No current record, as in an empty dataset, gives nil.
  if (b == NoBuffer) return nullptr;
  return EntityOf(b);
}

void TLayerEntityList::FreeCurrent() {
  // Nothing is dropped while keep_ is above zero or while a record is being inserted.
  if (!dataSet_ || keep_ > 0 || dataSet_->State() == TDataSetState::dsInsert) return;
  reconcile();
  TRecordBuffer b = dataSet_->CurrentBuffer();
  TSector* s = EntitySector();
  if (b == NoBuffer || !s || s->BufIsNull(b)) return;
  std::int64_t h = s->GetBufInt64(b);
  release(h, false);
  // The handle is wiped here, and during an edit also from the edit copy; otherwise Post would
  // bring the released handle back into the record.
  s->BufClear(b);
  if (dataSet_->State() == TDataSetState::dsEdit) s->BufClear(dataSet_->ActiveBuffer());
  stamp_ = dataSet_->Relation().ChangeStamp();
}

bool TLayerEntityList::FieldMustFill(const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer_);
  // Find selects the field that GetRequired reports on; an unknown field counts as not required.
  return fields && fields->Find(fieldName) && fields->GetRequired();
}

Ptr<ILayersEntityManager> ILayerEntityListEx::GetManager() {
  ILayer* layer = GetLayer();
  return layer ? layer->GetEntityManager() : nullptr;
}

int TLayerEntityList::Count() {
  ensureInit();
  return dataSet_ ? dataSet_->RecordCount() : 0;
}

Variant TLayerEntityList::Get(int index) {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException(this, "Get", "индекс " + std::to_string(index) + " вне списка");
  // Record numbers start at 1, so index 0 is record 1. The call leaves the dataset on that record.
  dataSet_->SetRecNo(index + 1);
  return Variant(GetCurrent());
}

void TLayerEntityList::Set(int, const Variant&) {
  throw EBaseException("TLayerEntityList", "Replace", "метод не реализован");
}

int TLayerEntityList::Add(const Variant& v) {
  // Insert raises in this class, so Add ends with its error; the return value matters just to a
  // subclass whose Insert succeeds.
  Insert(Count(), v);
  return -1;
}

void TLayerEntityList::Insert(int, const Variant&) {
  throw EBaseException("TLayerEntityList", "Insert", "метод не реализован");
}

void TLayerEntityList::Delete(int index) {
  // An index out of range is ignored here, while Get raises for it.
  if (index < 0 || index >= Count()) return;
  dataSet_->SetRecNo(index + 1);
  dataSet_->Delete();
}

void TLayerEntityList::Clear() {
  ensureInit();
  if (!dataSet_) return;
  if (dataSet_->Active()) {
    // Filter and range are lifted first, so the dataset is cleared without either of them.
    if (dataSet_->Filtered()) dataSet_->SetFiltered(false);
    if (dataSet_->HasRange()) dataSet_->CancelRange();
  }
  // Entities are released before the records are cleared, while their buffers can still be checked
  // and their columns wiped.
  releaseAll();
  if (dataSet_->Active()) dataSet_->Clear();
  // Forces the next reconcile to look even if the stamp happens to be equal.
  stampValid_ = false;
  ++changes_;
}

int TLayerEntityList::IndexOf(const Variant& v) {
  if (!v.IsInterface()) return -1;
  ensureInit();
  reconcile();
  // The search is by object identity, not by value: another adapter over the same record is not
  // found.
  auto id = byIdentity_.find(Identity(v.InterfaceRaw()));
  if (id == byIdentity_.end()) return -1;
  auto it = handles_.find(id->second);
  if (it == handles_.end()) return -1;
  // The index is the place among the visible records, so the entity of a record hidden by a filter
  // or range answers -1.
  const int n = dataSet_->VisibleCount();
  for (int i = 0; i < n; ++i)
    if (dataSet_->VisibleBuffer(i) == it->second.buffer) return i;
  return -1;
}

Ptr<IObject> TLayerEntityList::Clone() { throw ENotImplemented(this, "Clone", "список сущностей не копируется"); }

bool TLayerEntityList::FindByKey(const std::vector<Variant>& keys, Ptr<IEntity>& entity) {
  ensureInit();
  entity = nullptr;
  // The key is matched against the dataset's current index, which the indexed subclasses set in
  // InitSectors. A hit leaves the dataset on the found record.
  if (!dataSet_->FindKey(keys)) return false;
  entity = GetCurrent();
  return true;
}

bool TLayerEntityList::FindEntity(const std::string& fields, const std::vector<Variant>& values,
                                  Ptr<IEntity>& entity) {
  ensureInit();
  entity = nullptr;
  if (!dataSet_->Locate(fields, values, loCaseInsensitive)) return false;
  entity = GetCurrent();
  return true;
}

// Takes buffers rather than entities, so the filter or range that selected them can be lifted
// before entities are made. Records marked deleted are left out.
std::vector<TRecordBuffer> TLayerEntityList::visibleBuffers() const {
  std::vector<TRecordBuffer> r;
  const int n = dataSet_->VisibleCount();
  r.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TRecordBuffer b = dataSet_->VisibleBuffer(i);
    if (dataSet_->UpdateStatusOf(b) != usDeleted) r.push_back(b);
  }
  return r;
}

Ptr<IList> TLayerEntityList::collect(const std::vector<TRecordBuffer>& buffers) {
  auto list = Make<TArrayList>();
  for (TRecordBuffer b : buffers)
    if (Ptr<IEntity> e = EntityOf(b)) list->Add(Variant(e));
  return list;
}

Ptr<IList> TLayerEntityList::FilterList(const std::string& filter) {
  ensureInit();
  std::vector<TRecordBuffer> found;
  try {
    // The filter is in force just while the buffers are gathered. On success and on error alike it
    // is switched off and emptied, so a filter set earlier by a caller does not survive this call.
    dataSet_->SetFilter(filter);
    dataSet_->SetFiltered(true);
    found = visibleBuffers();
  } catch (...) {
    dataSet_->SetFiltered(false);
    dataSet_->SetFilter("");
    throw;
  }
  dataSet_->SetFiltered(false);
  dataSet_->SetFilter("");
  return collect(found);
}

Ptr<IList> TLayerEntityList::MatchList(const std::string& fieldName, const std::string& value) {
  ensureInit();
  // An unknown field raises here, even when the list has no records. The filter and the current
  // record stay untouched, and a filter or range already in force narrows the result.
  TField* f = dataSet_->FieldByName(fieldName);
  std::vector<TRecordBuffer> found;
  for (TRecordBuffer b : visibleBuffers())
    if (ValueMatchesText(f->GetBufValue(b), value)) found.push_back(b);
  return collect(found);
}

Ptr<IList> TLayerEntityList::ScopeList(const std::vector<Variant>& keys) {
  ensureInit();
  std::vector<TRecordBuffer> found;
  try {
    // The range lives until the buffers are gathered and is cancelled on both ways out, which also
    // removes a range set before the call.
    dataSet_->SetScope(keys);
    found = visibleBuffers();
  } catch (...) {
    dataSet_->CancelRange();
    throw;
  }
  dataSet_->CancelRange();
  return collect(found);
}

bool TLayerEntityList::LocateEntityData(const Ptr<IInterface>& entity) {
  if (!entity || !dataSet_ || !dataSet_->Active()) return false;
  ensureInit();
  reconcile();
  auto id = byIdentity_.find(Identity(entity.get()));
  if (id == byIdentity_.end()) return false;
  auto it = handles_.find(id->second);
  if (it == handles_.end()) return false;
  TRecordBuffer b = it->second.buffer;
  // The record being inserted is already the active one. Going on to CheckBrowseMode would end the
  // insert, so the answer is given before it.
  if (dataSet_->State() == TDataSetState::dsInsert && dataSet_->ActiveBuffer() == b) return true;
  dataSet_->CheckBrowseMode();
  return dataSet_->SetCurrentBuffer(b);
}

void TLayerEntityList::DoFinalize() {
  // Finalizing the list also empties its active dataset, because Clear deals with the records as
  // well as the entities. It runs before the anchor is set to null, so entities can still reach
  // the list while they are finalized.
  if (dataSet_) Clear();
  disconnect();
  if (refresh_) refresh_->Detach();
  *anchor_ = nullptr;
  TAbstractList::DoFinalize();
}

// ---------------------------------------------------------------------------

void TIndexedLayerEntityList::InitSectors(const std::string& alias) {
  // The index is made of the fields whose role is 1, in description order: names A and B collect
  // as "A;B;" and become "A;B" once the last separator is cut. Without such fields the index
  // string is empty.
  TLayerEntityList::InitSectors(alias);
  std::string names;
  if (Ptr<ILayerFieldsDescription> fields = FieldsOf(GetLayer())) {
    Ptr<IList> all = fields->GetEntityList("");
    const int n = all ? all->Count() : 0;
    for (int i = 0; i < n; ++i) {
      auto f = all->Get(i).AsItf<ILayerFieldDescription>();
      if (f && f->GetFieldRole() == 1) names += f->GetFieldName() + ";";
    }
  }
  if (!names.empty()) names.pop_back();
  DataSet()->SetIndexFieldNames(names);
}

void TIDIndexedLayerEntityList::InitSectors(const std::string& alias) {
  TLayerEntityList::InitSectors(alias);
  // FieldByName raises when the dataset has no "ИД" field, so such a list fails on first use. With
  // this index, FindByKey takes an "ИД" value as its key.
  id_ = DataSet()->FieldByName("ИД")->Sector();
  DataSet()->SetIndexFieldNames("ИД");
}

void TRefreshRecordInEntityList::Perform(IParamValues*) {
  // The list is nil after Detach, and a late event is then ignored.
  if (!list_) return;
  list_->FreeCurrent();
  // The change is counted even if the record had no entity, since readers of DataChangesCount
  // watch the data and not the entities.
  list_->NoteDataChange();
}

// ---------------------------------------------------------------------------

bool CheckEntityState(const Ptr<IInterface>& entity) {
  if (!entity) return false;
  auto obj = entity.as<IObject>();
  // An object that does not offer IObject cannot report its state and counts as usable.
  return !obj || !obj->Finalized();
}

bool EntityListDataChanged(ILayerEntityList* list) { return list && list->DataChangesCount() > 0; }

Ptr<ILayerEntityListEx> EntityListHolding(const Ptr<IInterface>& entity, ILayersEntityManager* manager,
                                          const std::string& alias) {
  // The entity's own list when its layer has that alias (the manager's
  // list, or another copy of the layer, such as one a script opened: its
  // change would otherwise be lost while the save reports success).
  if (auto* adapter = dynamic_cast<TRecordAdapter*>(entity.get()))
    if (TLayerEntityList* own = adapter->List())
      if (ILayer* layer = own->GetLayer(); layer && SameText(layer->GetAlias(), alias))
        return Ptr<ILayerEntityListEx>(static_cast<ILayerEntityListEx*>(own));
  // An entity that is not a record adapter, or whose own list has another alias, is looked for in
  // the manager's list.
  return manager ? manager->GetEntities(alias) : nullptr;
}

namespace {
void StoreEntity(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias, bool remove) {
  if (!entity || !manager) return;
  Ptr<ILayerEntityListEx> list = EntityListHolding(entity, manager, alias);
  // Delete and the status calls below act on the current record, so the entity must be located
  // first. An entity its list does not hold is left without any change or error.
  if (!list || !list->LocateEntityData(entity)) return;
  ILayer* layer = list->GetLayer();
  if (!layer) return;
  TStaticSet* ds = layer->GetData();
  if (remove) {
    ds->Delete();
  } else if (ds->CachedUpdates() && ds->UpdateStatus() == usUnmodified) {
    // Attribute writes go straight into the column and leave the status alone, so an unmodified
    // record is marked here before the commit. A record with another status, such as an inserted
    // one, keeps it.
    ds->SetUpdateStatus(usModified);
  }
  layer->Commit(false);
  ds->CheckDataOrder();
}
}  // namespace

void SaveEntity(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias) {
  StoreEntity(entity, manager, alias, false);
}

void DeleteEntity(const Ptr<IInterface>& entity, ILayersEntityManager* manager, const std::string& alias) {
  StoreEntity(entity, manager, alias, true);
}

// ---------------------------------------------------------------------------
// Factory

std::string TEntityListFactory::AliasOf(const std::string& name) {
  // Turns "X$Список" into "X" when X is registered. A name without the suffix and an unregistered
  // alias both give an empty string, which callers read as not supported.
  if (!EndsWith(name, kEntityListSuffix)) return {};
  std::string alias = name.substr(0, name.size() - std::string(kEntityListSuffix).size());
  return TDynamicObjectFactory::ClassSupported(alias) ? alias : std::string();
}

// Only list names: the bare alias belongs to the layer factory, which the
// object factory would otherwise never reach for a system layer with a list.
bool TEntityListFactory::ClassSupported(const std::string& className) { return !AliasOf(className).empty(); }

Ptr<IInterface> TEntityListFactory::CreateObject(const std::string& className, IParamValues* params) {
  std::string alias = AliasOf(className);
  if (alias.empty()) return nullptr;
  // Classes are registered under the bare alias, so the base method gets the name without the
  // suffix.
  return TDynamicObjectFactory::CreateObject(alias, params);
}

bool TEntityListFactory::KnowsAlias(const std::string& alias) {
  // Takes the bare alias, unlike ClassSupported, which accepts names with the suffix.
  return TDynamicObjectFactory::ClassSupported(alias);
}

std::vector<std::string> TEntityListFactory::GetSupportedClassNames() {
  std::vector<std::string> r = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : r) n += kEntityListSuffix;
  return r;
}

Ptr<IInterface> TEntityListFactory::GetChild(const std::string& name) {
  std::string alias = AliasOf(name);
  if (alias.empty()) throw EClassNotSupported("TEntityListFactory", "GetChild", name);
  // The returned factory holds a reference to this one, so it can still create lists after the
  // caller has let go of the parent.
  Ptr<TEntityListFactory> self(this);
  return Make<TClassFactory>(name, [self, alias](IParamValues* params) {
    // The base method is named explicitly: the override expects a suffixed name and would answer
    // nil for the bare alias.
    return self->TDynamicObjectFactory::CreateObject(alias, params);
  });
}

void TEntityListFactory::RegisterListClass(const std::string& alias, TEntityListCreator creator) {
  // An empty creator is refused at registration instead of failing when the first list is created.
  if (!creator) throw EIllegalArgumentException(this, "RegisterListClass", "не задан класс списка");
  RegisterClass(alias, [creator](IParamValues* params) -> Ptr<IInterface> {
    Ptr<ILayer> layer = params ? params->Get_Value(kEntityListLayerParam).AsItf<ILayer>() : nullptr;
    // A missing layer raises here, while TEntityListClassFactory answers nil in the same case.
    if (!layer)
      throw EIllegalArgumentException("TEntityListFactory", "CreateObject",
                                      std::string("не задан параметр \"") + kEntityListLayerParam + "\"");
    return Ptr<IInterface>(creator(layer.get()));
  });
}

TEntityListClassFactory::TEntityListClassFactory(const std::string& className, TEntityListCreator creator)
    : TClassFactory(className, [creator](IParamValues* params) -> Ptr<IInterface> {
        Ptr<ILayer> layer = params ? params->Get_Value(kEntityListLayerParam).AsItf<ILayer>() : nullptr;
        if (!layer || !creator) return nullptr;
        return Ptr<IInterface>(creator(layer.get()));
      }) {}

Ptr<TEntityListFactory> EntityListFactory() {
  // The factory is made and registered on first use, and later calls get the registered one. A
  // factory of another class under this name gives nil.
  Ptr<IObjectFactory> f = ObjectFactory().GetFactory(kEntityListFactoryName);
  if (f) return Query<TEntityListFactory>(f);
  auto made = Make<TEntityListFactory>();
  ObjectFactory().RegisterFactory(kEntityListFactoryName, Ptr<IObjectFactory>(made.get()));
  return made;
}

Ptr<ILayerEntityListEx> CreateRegisteredEntityList(ILayer* layer, const std::string& alias) {
  if (!layer) return nullptr;
  Ptr<TEntityListFactory> f = EntityListFactory();
  std::string name = alias + kEntityListSuffix;
  // A layer alias without a registered list class is an ordinary case and answers nil, with no
  // error.
  if (!f || !f->ClassSupported(name)) return nullptr;
  Ptr<IParamValues> bag = NewParams({{kEntityListLayerParam, Variant(static_cast<IInterface*>(layer))}});
  return Query<ILayerEntityListEx>(f->CreateObject(name, bag.get()));
}

// The call is made for its side effect: it registers the factory under its name.
void InitModule_LayerEntityAdapters() { EntityListFactory(); }

}  // namespace vt
