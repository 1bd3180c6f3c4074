/*
 * Reads the rows of the five lock layers as typed records and builds lock and schema objects from
 * them by name. A name lookup searches a system entity list, and the record it finds is handed to
 * a newly made lock or schema object. Records reach one another by the text of "ИД": a schema
 * lists its link rows, and a link row finds its lock through the entity manager of its own record.
 * The module routine ties list classes to layer aliases, then publishes the factories and the
 * controllers; a static initializer hands that routine to the module registry.
 */
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/LockLayerCtrls.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/SelectLayerAtrDlg.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/Locks.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kIdColumn = "ИД";
// In field and operation entries this column points at the owning lock; in a row of a schema it
// points at the lock the schema uses.
constexpr const char* kLockIdColumn = "ИДБлокировки";
// The owner here depends on the layer: the schema for a lock in a schema, the lock for a handler
// connection.
constexpr const char* kHeaderIdColumn = "ИДЗаголовка";
constexpr const char* kOrderColumn = "Порядок";
constexpr const char* kLockTypeColumn = "ДействиеБлокировки";

// The records of alias whose "ИД" is the text (none for an empty text).
Ptr<IList> RecordsById(TRecordAdapter* record, const char* alias, const std::string& id) {
  // The list comes from the record's own entity manager, unlike the lookups by name below, which
  // go through SystemEntityList. A missing manager or list gives the same empty answer as an empty
  // id.
  Ptr<ILayersEntityManager> m = ManagerOfRecord(record);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
  if (!list || id.empty()) return Ptr<IList>(Make<TArrayList>());
  return list->MatchList(kIdColumn, id);
}

// The one record of alias with the "ИД" as interface T; raises the message
// (method method) for none or several.
template <class T>
Ptr<T> TheRecordById(TRecordAdapter* record, const char* alias, const std::string& id, const char* method,
                     const char* message) {
  Ptr<IList> found = RecordsById(record, alias, id);
  // Two records with one "ИД" are refused rather than the first one taken. A single record that
  // does not support T raises the same message as a missing one.
  Ptr<T> r = found && found->Count() == 1 ? found->Get(0).AsItf<T>() : nullptr;
  if (!r) throw EBaseException(record, method, message);
  return r;
}

void BindColumns(TStaticSet* data, std::initializer_list<const char*> columns) {
  // The field found is dropped on purpose: the lookup itself is the check, so a missing column
  // shows when the list is set up and not at some later read.
  for (const char* c : columns) data->FieldByName(c);
}

Ptr<IInterface> AsObject(IObject* obj) { return Ptr<IInterface>(static_cast<IInterface*>(obj)); }

}  // namespace

// ---------------------------------------------------------------------------
// Records.

int TLockMetaRec::GetParentId() { return RecordInt(this, "ИДВладельца"); }
// The getters of these records store nothing in the object; a call goes back to the row through
// RecordInt or RecordText.
int TLockMetaRec::GetId() { return RecordInt(this, kIdColumn); }
std::string TLockMetaRec::GetName() { return RecordText(this, kLockNameColumn); }
std::string TLockMetaRec::GetNote() { return RecordText(this, "Примечание"); }
int TLockMetaRec::GetOrder() { return RecordInt(this, kOrderColumn); }
Ptr<IList> TLockMetaRec::GetFieldDetails() { return ReadDetailOfRecord(this, kLockFieldDefsAlias, kLockIdColumn); }
Ptr<IList> TLockMetaRec::GetLayerDetails() { return ReadDetailOfRecord(this, kLockLayerDefsAlias, kLockIdColumn); }
// Conditions hang on the lock by "ИДЗаголовка", while field and operation entries use
// "ИДБлокировки", so the link columns of the three detail lists are not interchangeable.
Ptr<IList> TLockMetaRec::GetBindDetails() {
  return ReadDetailOfRecord(this, kHandlerConnectionDefAlias, kHeaderIdColumn);
}
std::string TLockMetaRec::GetAlias() { return RecordText(this, "АлиасСлоя"); }

int TLockFieldMetaRec::GetId() { return RecordInt(this, kIdColumn); }
int TLockFieldMetaRec::GetLockCode() { return RecordInt(this, kLockIdColumn); }
std::string TLockFieldMetaRec::GetFieldName() { return RecordText(this, "ПолеСлоя"); }
int TLockFieldMetaRec::GetLockType() { return RecordInt(this, kLockTypeColumn); }

std::string TLockLayerMetaRec::GetPath() { return RecordText(this, "ПутьКСлою"); }
int TLockLayerMetaRec::GetId() { return RecordInt(this, kIdColumn); }
int TLockLayerMetaRec::GetLockCode() { return RecordInt(this, kLockIdColumn); }
int TLockLayerMetaRec::GetLayerAction() { return RecordInt(this, "ДействиеСлоя"); }
int TLockLayerMetaRec::GetLockType() { return RecordInt(this, kLockTypeColumn); }

std::string TLockSchemaMetaRec::GetName() { return RecordText(this, kLockSchemaNameColumn); }

Ptr<IList> TLockSchemaMetaRec::GetLocksDef() {
  return ReadDetailOfRecord(this, kLockInSchemaDefsAlias, kHeaderIdColumn);
}

// Resolves the link rows to lock records in the order GetLocksDef gives them; a lock linked twice
// appears twice. A link row that names no single lock makes GetLock raise, and then the whole call
// fails rather than returning a shorter list.
Ptr<IList> TLockSchemaMetaRec::GetLocks() {
  auto out = Make<TArrayList>();
  Ptr<IList> rows = GetLocksDef();
  for (int i = 0; rows && i < rows->Count(); ++i)
    if (auto row = rows->Get(i).AsItf<ILockInSchemaMetaRec>()) out->Add(Variant(AsObject(row->GetLock().get())));
  return Ptr<IList>(out);
}

// The lock is looked up anew on each call and the answer is never null: no match, or several,
// raises.
Ptr<ILockMetaRec> TLockInSchemaMetaRec::GetLock() {
  return TheRecordById<ILockMetaRec>(this, kLockDefsAlias, RecordText(this, kLockIdColumn), "GetLock",
                                     "Не удалось найти запись блокировки");
}

Ptr<ILockSchemaMetaRec> TLockInSchemaMetaRec::GetSchema() {
  return TheRecordById<ILockSchemaMetaRec>(this, kLockSchemaDefsAlias, RecordText(this, kHeaderIdColumn),
                                           "GetSchema", "Не удалось найти запись схемы блокировок");
}

// Gives the lock's place within this schema. With "Порядок" 5 here and 20 in the lock itself the
// answer is 5; with blanks here it is 20. HasAttribute is asked first so that a store without the
// column is not read for it.
int TLockInSchemaMetaRec::GetOrder() {
  // The column is optional; an empty value leaves the lock its own order.
  if (HasAttribute(kOrderColumn) && !Trim(RecordText(this, kOrderColumn)).empty()) return RecordInt(this, kOrderColumn);
  // This path has to find the lock record, so it can raise where the one above does not. A stored
  // 0 is a value, not an empty text, and does not lead here.
  return GetLock()->GetOrder();
}

// ---------------------------------------------------------------------------
// Lists.

Ptr<IEntity> TLockMetaRecList::NewRecordAdapter(TRecordBuffer buffer) {
  // Wraps a row in the typed record. Lookups such as FindEntityAs<ILockMetaRec> depend on it, as
  // they ask the list's items for that interface.
  return Ptr<IEntity>(Make<TLockMetaRec>(this, buffer));
}
void TLockMetaRecList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumns(DataSet(), {"СсылкаНаСлой", kLockNameColumn, "Примечание", kOrderColumn, "ИДВладельца", "АлиасСлоя"});
  // "СсылкаНаСлой" is bound above for this index although no getter of the record reads it. Locks
  // are grouped by that reference and ordered within the group by "Порядок".
  DataSet()->SetIndexFieldNames("СсылкаНаСлой;Порядок");
}

Ptr<IEntity> TLockFieldMetaRecList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TLockFieldMetaRec>(this, buffer));
}
void TLockFieldMetaRecList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumns(DataSet(), {kLockIdColumn, "ПолеСлоя", kLockTypeColumn});
}

Ptr<IEntity> TLockLayerMetaRecList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TLockLayerMetaRec>(this, buffer));
}
void TLockLayerMetaRecList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumns(DataSet(), {kLockIdColumn, "ДействиеСлоя", kLockTypeColumn, "ПутьКСлою"});
}

Ptr<IEntity> TLockSchemaMetaRecList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TLockSchemaMetaRec>(this, buffer));
}
void TLockSchemaMetaRecList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  BindColumns(DataSet(), {kLockSchemaNameColumn});
}

Ptr<IEntity> TLockInSchemaMetaRecList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TLockInSchemaMetaRec>(this, buffer));
}
void TLockInSchemaMetaRecList::InitSectors(const std::string& alias) {
  TIDIndexedLayerEntityList::InitSectors(alias);
  // "Порядок" is not bound here because TLockInSchemaMetaRec::GetOrder copes with its absence;
  // adding it would make the column required.
  BindColumns(DataSet(), {kLockIdColumn, kHeaderIdColumn});
}

// ---------------------------------------------------------------------------
// Factories.

Ptr<ILockMetaRec> FindLockMetaRec(const std::string& name) {
  // An empty name is answered with null without asking for the list. Errors raised while the list
  // is obtained pass through to the caller.
  Ptr<ILayerEntityListEx> list = name.empty() ? nullptr : SystemEntityList(kLockDefsAlias);
  Ptr<ILockMetaRec> found;
  if (!list || !list->FindEntityAs<ILockMetaRec>(kLockNameColumn, {Variant(name)}, found)) return nullptr;
  return found;
}

Ptr<ILockSchemaMetaRec> FindLockSchemaMetaRec(const std::string& name) {
  Ptr<ILayerEntityListEx> list = name.empty() ? nullptr : SystemEntityList(kLockSchemaDefsAlias);
  Ptr<ILockSchemaMetaRec> found;
  if (!list || !list->FindEntityAs<ILockSchemaMetaRec>(kLockSchemaNameColumn, {Variant(name)}, found)) return nullptr;
  return found;
}

namespace {

// The names of the records of a list, after the names of the base factory.
std::vector<std::string> DescribedNames(std::vector<std::string> names, const char* alias, const char* column) {
  // The base names come first and the described ones are appended as they are: blanks and repeats
  // are not filtered out. A null list adds nothing, but an exception is not caught here, unlike in
  // ClassSupported.
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(alias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), column));
  return names;
}

}  // namespace

bool TLockFactory::ClassSupported(const std::string& className) {
  // Classes registered in the base factory win over a description of the same name. CreateObject
  // tests in the same order, so the two methods agree on what a name means.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // lock layers supports nothing.
  try {
    return static_cast<bool>(FindLockMetaRec(className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TLockFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<ILockMetaRec> rec = FindLockMetaRec(className);
  // A described lock is built from its record alone and params is not used. A name known neither
  // to the base nor to the layer gives null.
  return rec ? AsObject(Make<TSimpleLockInfo>(rec.get()).get()) : nullptr;
}

std::vector<std::string> TLockFactory::GetSupportedClassNames() {
  return DescribedNames(TDynamicObjectFactory::GetSupportedClassNames(), kLockDefsAlias, kLockNameColumn);
}

// Looks among the descriptions and not among the classes registered in the base. The new lock is
// wrapped in a single-object factory, so the caller receives a factory and not the lock itself.
Ptr<IInterface> TLockFactory::GetChild(const std::string& name) {
  Ptr<ILockMetaRec> rec = FindLockMetaRec(name);
  if (!rec) throw EBaseException(this, "GetChild", "Блокировка под названием " + name + " отсутствует");
  return Ptr<IInterface>(Make<TSingletoneBasedFactory>(AsObject(Make<TSimpleLockInfo>(rec.get()).get())).get());
}

bool TLockSchemaFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  try {
    // As with locks, an error in the store counts as "not supported", so that asking about an
    // unrelated name does not fail.
    return static_cast<bool>(FindLockSchemaMetaRec(className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TLockSchemaFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<ILockSchemaMetaRec> rec = FindLockSchemaMetaRec(className);
  // The schema object is built anew from the record, without params; an unknown name gives null,
  // whereas GetChild raises for it.
  return rec ? AsObject(Make<TEntityBasedLockSchema>(rec.get()).get()) : nullptr;
}

std::vector<std::string> TLockSchemaFactory::GetSupportedClassNames() {
  return DescribedNames(TDynamicObjectFactory::GetSupportedClassNames(), kLockSchemaDefsAlias, kLockSchemaNameColumn);
}

Ptr<IInterface> TLockSchemaFactory::GetChild(const std::string& name) {
  Ptr<ILockSchemaMetaRec> rec = FindLockSchemaMetaRec(name);
  if (!rec) throw EBaseException(this, "GetChild", "Схема блокировок под названием " + name + " отсутствует");
  return Ptr<IInterface>(Make<TSingletoneBasedFactory>(AsObject(Make<TEntityBasedLockSchema>(rec.get()).get())).get());
}

// ---------------------------------------------------------------------------

void InitModule_ULocks() {
  // Each alias must be paired with the list class whose records carry the matching interface,
  // because the lookups above query the records for it.
  RegisterEntityListClass<TLockMetaRecList>(kLockDefsAlias);
  RegisterEntityListClass<TLockFieldMetaRecList>(kLockFieldDefsAlias);
  RegisterEntityListClass<TLockLayerMetaRecList>(kLockLayerDefsAlias);
  RegisterEntityListClass<TLockSchemaMetaRecList>(kLockSchemaDefsAlias);
  RegisterEntityListClass<TLockInSchemaMetaRecList>(kLockInSchemaDefsAlias);
  ObjectFactory().RegisterFactory(kLockSchemasFactoryName, Make<TLockSchemaFactory>());
  ObjectFactory().SetFactoryCaption(kLockSchemasFactoryName, kLockSchemasFactoryCaption);
  ObjectFactory().RegisterFactory(kLocksFactoryName, Make<TLockFactory>());
  ObjectFactory().SetFactoryCaption(kLocksFactoryName, kLocksFactoryCaption);
  // The lock unit's controllers: those of layers, the two that are always,
  // or never, in force, then the after-post and natural-key ones.
  RegisterLockLayerControllersBefore();
  RegisterController(kAlwaysYesControllerName, Make<TAlwaysYesController>());
  RegisterController(kAlwaysNoControllerName, Make<TAlwaysNoController>());
  RegisterLockLayerControllersAfter();
  // Last: the attribute tree dialog the lock-schema editor opens.
  InitModule_uSelectLayerAtrDlg();
}

namespace {
// The constant exists for its initializer: the comma expression makes the call and then yields
// true, so the routine is handed over under "ULocks" while the statics of this unit are set up.
const bool kRoutineSetLockDefs = (SetModuleInitRoutine("ULocks", &InitModule_ULocks), true);
}  // namespace

}  // namespace vt
