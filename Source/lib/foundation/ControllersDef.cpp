/*
 * Reads controller descriptions, their parameters and their parameter passing out of system-layer
 * records. Each list class resolves its columns to sectors once in InitSectors, and its record
 * classes read and write their own record buffer through those sectors, so a record works only
 * while its list lives. Links between layers go through an entity manager: the one of the record's
 * list, or else the process-wide source held in Sources. ResolveDefReference follows a reference
 * to a single entity, TDetailCache collects the details of a record, and both keep what they found
 * until it is outdated. InitModule_uControllersDef has to run before the lists can be created by
 * alias.
 */
#include "lib/foundation/ControllersDef.h"

#include <mutex>

#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/foundation/ControllerFactory.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

// ---------------------------------------------------------------------------
// The entity manager of system layers.

namespace {

// Process-wide hooks, both guarded by mu. An empty source means there is no manager, while an
// empty exists check means that every alias counts as present.
struct SourceState {
  std::mutex mu;
  TSystemEntitiesSource source;
  TSystemLayerExists exists;
};

SourceState& Sources() {
  static SourceState* s = [] {
    auto* st = new SourceState;  // never destroyed: resets may run at exit
    // The reset empties the hooks but keeps the object, so calls made after it still find a valid
    // mutex and simply see nothing set.
    RegisterGlobalReset([st] {
      std::lock_guard<std::mutex> g(st->mu);
      st->source = nullptr;
      st->exists = nullptr;
    });
    return st;
  }();
  return *s;
}

// The column has to exist: the answer of FieldByName is used unchecked, whereas OwnIdText tests
// what FindField gives.
TSector* ColumnOf(TStaticSet* ds, const char* name) { return ds->FieldByName(name)->Sector(); }

// The list of an adapter as its own class; raises once the list is gone.
template <class L>
L* OwnList(TRecordAdapter* record, const char* method) {
  // List() answers nil once the list is gone, and the cast gives nil for a list of another class
  // too. Both end in the exception instead of a read through a bad pointer.
  auto* l = dynamic_cast<L*>(record->List());
  if (!l) throw EBaseException(record, method, "список записи уничтожен");
  return l;
}

// Serves the text of an error, so it must not raise itself: a missing list, dataset or column
// gives an empty string.
std::string OwnIdText(TRecordAdapter* record) {
  TLayerEntityList* l = record->List();
  TSector* id = nullptr;
  if (l && l->DataSet())
    if (TField* f = l->DataSet()->FindField("ИД")) id = f->Sector();
  return id ? id->GetBufString(record->GetRecordBuffer()) : std::string();
}

}  // namespace

void SetSystemEntitiesSource(TSystemEntitiesSource source) {
  auto& s = Sources();
  std::lock_guard<std::mutex> g(s.mu);
  s.source = std::move(source);
  // Noted after the new source is in place and with the lock still held, so a reader that reacts
  // to the change cannot fetch the old source. For the same reason the notification must not call
  // back into SystemEntities on this thread: the mutex is not recursive.
  NoteSystemEntitiesChange();
}

Ptr<ILayersEntityManager> SystemEntities() {
  TSystemEntitiesSource source;
  {
    // Only the copy is made under the lock. The source runs after the lock is released, because it
    // is foreign code that may come back to these functions and would then deadlock.
    auto& s = Sources();
    std::lock_guard<std::mutex> g(s.mu);
    source = s.source;
  }
  return source ? source() : nullptr;
}

void SetSystemLayerExistsCheck(TSystemLayerExists check) {
  auto& s = Sources();
  std::lock_guard<std::mutex> g(s.mu);
  s.exists = std::move(check);
  NoteSystemEntitiesChange();
}

bool SystemLayerExists(const std::string& alias) {
  TSystemLayerExists exists;
  {
    // Copied under the lock and called outside it, as in SystemEntities.
    auto& s = Sources();
    std::lock_guard<std::mutex> g(s.mu);
    exists = s.exists;
  }
  return !exists || exists(alias);
}

Ptr<ILayerEntityListEx> SystemEntityList(const std::string& alias) {
  // The check comes first, so the manager is not asked for a layer the store does not have.
  if (!SystemLayerExists(alias)) return nullptr;
  Ptr<ILayersEntityManager> m = SystemEntities();
  return m ? m->GetEntities(alias) : nullptr;
}

// A nil record, a record without a list and a list without a manager all fall back to the common
// source.
Ptr<ILayersEntityManager> ManagerOfRecord(TRecordAdapter* record) {
  TLayerEntityList* l = record ? record->List() : nullptr;
  Ptr<ILayersEntityManager> m = l ? l->GetManager() : nullptr;
  return m ? m : SystemEntities();
}

// The cache holds the entity and not its name, so a renamed description is answered with its new
// name without another lookup. cacheKey means something only while cache is set; callers need to
// keep the pair together and use it for one column of one record.
std::string ResolveDefReference(TRecordAdapter* record, TSector* column, const std::string& alias,
                                const std::string& messagePrefix, Ptr<IEntity>& cache, std::int64_t& cacheKey) {
  const TRecordBuffer buf = record->GetRecordBuffer();
  const bool isNull = column->BufIsNull(buf);
  if (isNull) {
    // A null reference drops the entity kept for an earlier key and then goes the way of a
    // reference that was not found.
    cache = nullptr;
  } else {
    const std::int64_t key = column->GetBufInt64(buf);
    // The kept entity serves only for the same key and while its state is still valid. With key 7
    // cached, a column changed to 9 causes a new search, and so does a record 7 that has become
    // invalid.
    if (!(cache && cacheKey == key && CheckEntityState(cache))) {
      cache = nullptr;
      Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
      Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
      Ptr<IEntity> found;
      if (list && list->FindByKey({Variant(static_cast<long long>(key))}, found) && found) {
        cache = found;
        cacheKey = key;
      }
    }
  }
  // Reached for a null column, a missing manager or list, and a key without a record. A column
  // that must be filled raises in each of these cases; otherwise the name is empty.
  if (!cache) {
    TLayerEntityList* own = record->List();
    if (own && own->FieldMustFill(column->Name()))
      throw EUnresolvRef(record, "", messagePrefix + OwnIdText(record) + "]");
    return std::string();
  }
  if (auto def = cache.as<IControllerDef>()) return def->Get_Name();
  if (auto param = cache.as<IControllerParamDef>()) return param->Get_Name();
  // An entity that offers neither interface is read by column name, so the layer referred to may
  // use another record class as long as it has this column.
  return cache->Get_AttributeValue(kControllerDefNameField).AsString();
}

// The alias, link field and key are not compared with those of the former call, so one cache
// object must serve one detail of one record. With rebuildOnChange false, the first list built is
// answered until Clear.
Ptr<IList> TDetailCache::Get(TRecordAdapter* record, const std::string& alias, const std::string& linkField,
                             const std::string& key, bool rebuildOnChange) {
  if (list_ && !rebuildOnChange) return list_;
  Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
  Ptr<ILayerEntityListEx> detail = m ? m->GetEntities(alias) : nullptr;
  // With the detail layer out of reach the list built earlier is still answered, or nil when there
  // was none.
  if (!detail) return list_;
  // Taken before the list is built: a change that comes in between leaves an older count here, and
  // the next call builds again instead of keeping a stale list.
  const int changes = detail->DataChangesCount();
  // Only an identity to compare, never dereferenced. The cast to IInterface comes first because,
  // with several bases, pointers to different parts of one object can differ.
  const void* source = static_cast<const void*>(static_cast<IInterface*>(detail.get()));
  if (list_ && source == source_ && changes == changes_) return list_;
  list_ = detail->MatchList(linkField, key);
  source_ = source;
  changes_ = changes;
  return list_;
}

// ---------------------------------------------------------------------------
// Controller descriptions.

TControllerDefList* TControllerDef::Own() { return OwnList<TControllerDefList>(this, "Own"); }

std::string TControllerDef::Get_Name() { return Own()->name->GetBufString(GetRecordBuffer()); }
void TControllerDef::Set_Name(const std::string& v) { Own()->name->SetBufString(GetRecordBuffer(), v); }
int TControllerDef::Get_Trace() { return Own()->trace->GetBufInteger(GetRecordBuffer()); }
std::int64_t TControllerDef::Get_ID() { return Own()->IDSector()->GetBufInt64(GetRecordBuffer()); }

Ptr<IList> TControllerDef::Get_Params() {
  return params_.Get(this, kControllerParamDefsAlias, "ИДКонтроллера", std::to_string(Get_ID()));
}

// The kept details are released before the base part is finalized; a derived class clears its own
// and then calls this one.
void TControllerDef::DoFinalize() {
  params_.Clear();
  TRecordAdapter::DoFinalize();
}

Ptr<IList> TPipelineDef::Get_Controllers() {
  return steps_.Get(this, kPipelineStepDefsAlias, "ИДЗаголовка", std::to_string(Get_ID()));
}

void TPipelineDef::DoFinalize() {
  steps_.Clear();
  TControllerDef::DoFinalize();
}

void TControllerDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  name = ColumnOf(DataSet(), "Наименование");
  kind = ColumnOf(DataSet(), "Вид");
  trace = ColumnOf(DataSet(), "Отладка");
}

// Picks the record class from the stored kind: 1 gives a pipeline, 2 a script controller, and null
// or, say, 5 the plain description. The class is fixed when the adapter is made, so a later change
// of the column does not turn an existing adapter into another kind.
Ptr<IEntity> TControllerDefList::NewRecordAdapter(TRecordBuffer buffer) {
  // The kind sector is read right here, before any adapter exists, so the sectors must have been
  // resolved first.
  Init();
  const int k = kind->BufIsNull(buffer) ? 0 : kind->GetBufInteger(buffer);
  if (k == cdkPipeline) return Make<TPipelineDef>(this, buffer);
  if (k == cdkScript) return Make<TDravoControllerDef>(this, buffer);
  return Make<TControllerDef>(this, buffer);
}

// ---------------------------------------------------------------------------
// Parameter descriptions.

TControllerParamDefList* TControllerParamDef::Own() { return OwnList<TControllerParamDefList>(this, "Own"); }

std::string TControllerParamDef::Get_Name() { return Own()->name->GetBufString(GetRecordBuffer()); }
void TControllerParamDef::Set_Name(const std::string& v) { Own()->name->SetBufString(GetRecordBuffer(), v); }
std::string TControllerParamDef::Get_ParamType() { return Own()->type->GetBufString(GetRecordBuffer()); }
void TControllerParamDef::Set_ParamType(const std::string& v) { Own()->type->SetBufString(GetRecordBuffer(), v); }

// Normalizes on reading only: after Set_Direction(7) the column holds 7 and this answers 2.
int TControllerParamDef::Get_Direction() {
  const int v = Own()->direction->GetBufInteger(GetRecordBuffer());
  return v == mdIn || v == mdOut ? v : mdInOut;
}
void TControllerParamDef::Set_Direction(int v) { Own()->direction->SetBufInteger(GetRecordBuffer(), v); }

std::string TControllerParamDef::Get_DefaultValue() { return Own()->defaultValue->GetBufString(GetRecordBuffer()); }
void TControllerParamDef::Set_DefaultValue(const std::string& v) {
  Own()->defaultValue->SetBufString(GetRecordBuffer(), v);
}
bool TControllerParamDef::Get_Required() { return Own()->required->GetBufInteger(GetRecordBuffer()) != 0; }
void TControllerParamDef::Set_Required(bool v) { Own()->required->SetBufInteger(GetRecordBuffer(), v ? 1 : 0); }

void TControllerParamDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  controllerID = ColumnOf(DataSet(), "ИДКонтроллера");
  name = ColumnOf(DataSet(), "Наименование");
  type = ColumnOf(DataSet(), "Тип");
  direction = ColumnOf(DataSet(), "Направление");
  defaultValue = ColumnOf(DataSet(), "ПоУмолчанию");
  required = ColumnOf(DataSet(), "Обязательный");
}

Ptr<IEntity> TControllerParamDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TControllerParamDef>(this, buffer);
}

// ---------------------------------------------------------------------------
// Parameter-passing descriptions.

TParamMappingDefList* TParamMappingDef::Own() { return OwnList<TParamMappingDefList>(this, "Own"); }

// The ID in the error text is that of this passing record, not of the parameter it failed to find:
// for record 15 the text is "Get_ParamName[ИД=15]".
std::string TParamMappingDef::Get_ParamName() {
  return ResolveDefReference(this, Own()->paramID, kControllerParamDefsAlias, "Get_ParamName[ИД=", paramRef_,
                             paramKey_);
}
// The name belongs to the parameter description that the reference leads to, so there is no column
// of this record to store it in.
void TParamMappingDef::Set_ParamName(const std::string&) { throw ENotImplemented(this, "", "Set_ParamName"); }

std::string TParamMappingDef::Get_SourceName() { return Own()->sourceName->GetBufString(GetRecordBuffer()); }
void TParamMappingDef::Set_SourceName(const std::string& v) { Own()->sourceName->SetBufString(GetRecordBuffer(), v); }
std::string TParamMappingDef::Get_SourceString() { return Own()->sourceString->GetBufString(GetRecordBuffer()); }
void TParamMappingDef::Set_SourceString(const std::string& v) {
  Own()->sourceString->SetBufString(GetRecordBuffer(), v);
}

int TParamMappingDef::Get_Direction() {
  const int v = Own()->direction->GetBufInteger(GetRecordBuffer());
  return v == mdIn || v == mdOut ? v : mdInOut;
}
void TParamMappingDef::Set_Direction(int v) { Own()->direction->SetBufInteger(GetRecordBuffer(), v); }
std::string TParamMappingDef::Get_Converter() { return Own()->converter->GetBufString(GetRecordBuffer()); }
void TParamMappingDef::Set_Converter(const std::string& v) { Own()->converter->SetBufString(GetRecordBuffer(), v); }

void TParamMappingDef::DoFinalize() {
  paramRef_ = nullptr;
  TRecordAdapter::DoFinalize();
}

void TParamMappingDefList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  // The one column whose name is not fixed: it comes from the constructor, so linkField_ must name
  // a column of the dataset.
  link = ColumnOf(DataSet(), linkField_.c_str());
  paramID = ColumnOf(DataSet(), "ИДПараметра");
  sourceName = ColumnOf(DataSet(), "ИмяИсточника");
  sourceString = ColumnOf(DataSet(), "СтрокаИсточника");
  direction = ColumnOf(DataSet(), "Направление");
  converter = ColumnOf(DataSet(), "ИмяКонвертера");
}

Ptr<IEntity> TParamMappingDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TParamMappingDef>(this, buffer);
}

// ---------------------------------------------------------------------------
// Registration.

void InitModule_uControllersDef() {
  InstallControllerFactory();
  RegisterEntityListClass<TControllerDefList>(kControllerDefsAlias);
  RegisterEntityListClass<TControllerParamDefList>(kControllerParamDefsAlias);
  RegisterEntityListClass<TPipelineControllerDefList>(kPipelineStepDefsAlias);
  RegisterEntityListClass<TPipelineParamsPassDefList>(kPipelineParamsPassDefsAlias);
}

}  // namespace vt
